// hold_file FILE MARKER PROGRAM [ARGUMENT...]
//
// Holds FILE open with no sharing, as another program may, while PROGRAM
// runs; PROGRAM's standard output is passed on line by line, and the file
// is let go right after the line MARKER. The exit status is PROGRAM's
// (125 when FILE cannot be held or PROGRAM cannot start). Nothing of its
// own goes to standard output, so what it prints is PROGRAM's log.
#include <windows.h>

#include <cstdio>
#include <string>

#include "child_program.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: hold_file FILE MARKER PROGRAM [ARGUMENT...]\n");
        return 125;
    }
    HANDLE held = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: cannot hold %s (error %lu)\n", argv[1], GetLastError());
        return 125;
    }
    PROCESS_INFORMATION child;
    HANDLE output = nullptr;
    if (!child_program::start(argc, argv, 3, child, output, "hold_file")) return 125;
    const std::string marker = argv[2];
    child_program::pass_lines(output, [&](const std::string& line) {
        if (held != INVALID_HANDLE_VALUE && line == marker) {
            CloseHandle(held);
            held = INVALID_HANDLE_VALUE;
        }
        return true;
    });
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    return static_cast<int>(child_program::wait_for(child));
}

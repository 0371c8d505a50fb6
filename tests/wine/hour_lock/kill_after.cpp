// kill_after MARKER MILLISECONDS PROGRAM [ARGUMENT...]
//
// Runs PROGRAM with its standard output passed on line by line, and ends
// it with TerminateProcess MILLISECONDS after the line MARKER, as a crash
// or the task manager would: whatever it was doing stops there. Exit
// status 0 when PROGRAM was ended so, PROGRAM's own status when it ended
// first, 125 when it could not start.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "child_program.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: kill_after MARKER MILLISECONDS PROGRAM [ARGUMENT...]\n");
        return 125;
    }
    const std::string marker = argv[1];
    DWORD delay = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    PROCESS_INFORMATION child;
    HANDLE output = nullptr;
    if (!child_program::start(argc, argv, 3, child, output, "kill_after")) return 125;
    bool marked = false;
    child_program::pass_lines(output, [&](const std::string& line) {
        marked = line == marker;
        return !marked;
    });
    if (marked && WaitForSingleObject(child.hProcess, delay) == WAIT_TIMEOUT) {
        TerminateProcess(child.hProcess, 137);
        child_program::wait_for(child);
        return 0;
    }
    return static_cast<int>(child_program::wait_for(child));
}

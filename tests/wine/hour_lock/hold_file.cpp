// hold_file FILE MARKER PROGRAM [ARGUMENT...]
//
// Holds FILE open with no sharing, as another program may, while PROGRAM
// runs; PROGRAM's standard output is passed on line by line, and the file
// is let go right after the line MARKER. The exit status is PROGRAM's
// (125 when FILE cannot be held or PROGRAM cannot start). Nothing of its
// own goes to standard output, so what it prints is PROGRAM's log.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One argument quoted for the child's command line the way its runtime
// splits it again: backslashes double only before a quote.
void append_quoted(std::string& line, const char* argument) {
    line += '"';
    size_t backslashes = 0;
    for (const char* c = argument; *c != '\0'; ++c) {
        if (*c == '\\') {
            ++backslashes;
            continue;
        }
        line.append(*c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        line += *c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
}

bool write_all(HANDLE out, const char* bytes, size_t count) {
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(out, bytes, static_cast<DWORD>(count), &written, nullptr) || written == 0) return false;
        bytes += written;
        count -= written;
    }
    return true;
}

}  // namespace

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

    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE from_child = nullptr, to_us = nullptr;
    if (!CreatePipe(&from_child, &to_us, &inheritable, 0) ||
        !SetHandleInformation(from_child, HANDLE_FLAG_INHERIT, 0)) {
        std::fprintf(stderr, "hold_file: no pipe (error %lu)\n", GetLastError());
        return 125;
    }
    std::string command;
    for (int i = 3; i < argc; ++i) {
        if (i > 3) command += ' ';
        append_quoted(command, argv[i]);
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = to_us;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
        std::fprintf(stderr, "hold_file: cannot start %s (error %lu)\n", argv[3], GetLastError());
        return 125;
    }
    CloseHandle(to_us);  // the pipe ends when the child's copy closes

    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const std::string marker = argv[2];
    std::string pending;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(from_child, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        pending.append(chunk, got);
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            write_all(out, pending.data(), end + 1);
            if (held != INVALID_HANDLE_VALUE && pending.compare(0, end, marker) == 0 && end == marker.size()) {
                CloseHandle(held);
                held = INVALID_HANDLE_VALUE;
            }
            pending.erase(0, end + 1);
        }
    }
    write_all(out, pending.data(), pending.size());
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 125;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return static_cast<int>(status);
}

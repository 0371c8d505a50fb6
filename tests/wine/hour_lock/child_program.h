// What the hour file's Windows test programs share: starting a program
// with its standard output in a pipe of ours, and passing that output on
// line by line.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace child_program {

// One argument quoted for the child's command line the way its runtime
// splits it again: backslashes double only before a quote.
inline void append_quoted(std::string& line, const char* argument) {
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

inline bool write_all(HANDLE out, const char* bytes, size_t count) {
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(out, bytes, static_cast<DWORD>(count), &written, nullptr) || written == 0) return false;
        bytes += written;
        count -= written;
    }
    return true;
}

// Starts argv[first..count) with its standard output going to `output`
// (the read end, ours); false, with a line on standard error, when it
// cannot.
inline bool start(int count, char** argv, int first, PROCESS_INFORMATION& child, HANDLE& output, const char* us) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE to_us = nullptr;
    if (!CreatePipe(&output, &to_us, &inheritable, 0) || !SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0)) {
        std::fprintf(stderr, "%s: no pipe (error %lu)\n", us, GetLastError());
        return false;
    }
    std::string command;
    for (int i = first; i < count; ++i) {
        if (i > first) command += ' ';
        append_quoted(command, argv[i]);
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = to_us;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    child = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
        std::fprintf(stderr, "%s: cannot start %s (error %lu)\n", us, argv[first], GetLastError());
        return false;
    }
    CloseHandle(to_us);  // the pipe ends when the child's copy closes
    return true;
}

// Passes the child's output on line by line until it ends; each whole
// line is given to on_line first, which returns false to stop reading.
template <class OnLine>
void pass_lines(HANDLE output, OnLine on_line) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string pending;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(output, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        pending.append(chunk, got);
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            write_all(out, pending.data(), end + 1);
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!on_line(line)) {
                write_all(out, pending.data(), pending.size());
                return;
            }
        }
    }
    write_all(out, pending.data(), pending.size());
}

// The child's exit status once it has ended.
inline DWORD wait_for(PROCESS_INFORMATION& child) {
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 125;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return status;
}

}  // namespace child_program

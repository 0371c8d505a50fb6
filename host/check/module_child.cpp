#include "module_child.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// One message a line: "S" stage, "L" output, "W" error output, "E" the status at the end.
std::string message(char kind, const std::string& text) {
    std::string out(1, kind);
    out += text;
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i] == '\n' || out[i] == '\r') out[i] = '?';
    out += '\n';
    return out;
}

class StreamReport : public ChildReport {
public:
    explicit StreamReport(std::function<void(const std::string&)> send) : send_(std::move(send)) {}
    void stage(const char* name) override { send_(message('S', name)); }
    void line(const std::string& text, bool error) override { send_(message(error ? 'W' : 'L', text)); }

private:
    std::function<void(const std::string&)> send_;
};

// Reads the child's messages as they come.
class MessageReader {
public:
    void feed(const char* bytes, size_t size) {
        pending_.append(bytes, size);
        size_t end;
        while ((end = pending_.find('\n')) != std::string::npos) {
            std::string text = pending_.substr(1, end > 0 ? end - 1 : 0);
            char kind = end > 0 ? pending_[0] : '?';
            pending_.erase(0, end + 1);
            if (kind == 'S') stage = text;
            else if (kind == 'L' || kind == 'W') outcome.lines.push_back({text, kind == 'W'});
            else if (kind == 'E') {
                finished = true;
                outcome.status = std::atoi(text.c_str());
            }
        }
    }
    ChildOutcome outcome;
    std::string stage = "start";
    bool finished = false;

private:
    std::string pending_;
};

}  // namespace

int run_here(const ChildWork& work, std::vector<ChildLine>& out) {
    struct Collect : ChildReport {
        std::vector<ChildLine>& lines;
        explicit Collect(std::vector<ChildLine>& to) : lines(to) {}
        void stage(const char*) override {}
        void line(const std::string& text, bool error) override { lines.push_back({text, error}); }
    } report(out);
    return work(report);
}

#if defined(_WIN32)

namespace {

LONG WINAPI end_with_exception_code(EXCEPTION_POINTERS* exception) {
    // Without the detach notifications ExitProcess would send into the
    // module that just faulted.
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

std::string quoted(const std::string& argument) {
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"') out += '\\';
        out += c;
    }
    if (!argument.empty() && argument.back() == '\\') out += '\\';
    return out + "\"";
}

}  // namespace

// A fault in the child ends it at once, before the search for a handler:
// Wine takes seconds to get to the unhandled-exception filter. Only
// hardware faults: software exceptions keep their own handlers.
LONG WINAPI end_at_fault(EXCEPTION_POINTERS* exception) {
    switch (exception->ExceptionRecord->ExceptionCode) {
        case EXCEPTION_ACCESS_VIOLATION:
        case EXCEPTION_ILLEGAL_INSTRUCTION:
        case EXCEPTION_PRIV_INSTRUCTION:
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_STACK_OVERFLOW:
        case EXCEPTION_IN_PAGE_ERROR:
        case EXCEPTION_DATATYPE_MISALIGNMENT:
            return end_with_exception_code(exception);
        default:
            return EXCEPTION_CONTINUE_SEARCH;
    }
}

int serve_as_child(const ChildWork& work) {
    SetUnhandledExceptionFilter(end_with_exception_code);
    AddVectoredExceptionHandler(1, end_at_fault);
    StreamReport report([](const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    });
    int status = work(report);
    std::string end = message('E', std::to_string(status));
    std::fwrite(end.data(), 1, end.size(), stdout);
    std::fflush(stdout);
    return status;
}

ChildOutcome run_in_child(const ChildWork&, const std::vector<std::string>& child_args, int timeout_seconds) {
    MessageReader reader;
    char program[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string command = quoted(program);
    for (const std::string& arg : child_args) command += " " + quoted(arg);

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
        reader.outcome.status = 1;
        reader.outcome.failure = "could not be checked: no pipe (error " + std::to_string(GetLastError()) + ")";
        return reader.outcome;
    }
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child = {};
    std::fflush(stdout);
    std::fflush(stderr);
    BOOL started = CreateProcessA(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child);
    DWORD start_error = GetLastError();
    CloseHandle(write_end);
    if (!started) {
        CloseHandle(read_end);
        reader.outcome.status = 1;
        reader.outcome.failure = "could not be checked: no child process (error " + std::to_string(start_error) + ")";
        return reader.outcome;
    }
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout_seconds) * 1000;
    bool timed_out = false;
    char buffer[4096];
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr)) break;   // the child has gone
        if (available > 0) {
            DWORD got = 0;
            if (!ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
            reader.feed(buffer, got);
            continue;
        }
        if (GetTickCount64() > deadline) {
            timed_out = true;
            TerminateProcess(child.hProcess, 1);
            break;
        }
        WaitForSingleObject(child.hProcess, 5);
    }
    CloseHandle(read_end);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    ChildOutcome outcome = reader.outcome;
    if (reader.finished && !timed_out) return outcome;
    outcome.status = 1;
    char text[160];
    if (timed_out)
        std::snprintf(text, sizeof text, "timed out in %s (after %d s)", reader.stage.c_str(), timeout_seconds);
    else if (code >= 0xC0000000u)
        std::snprintf(text, sizeof text, "crashed in %s (exception 0x%08lX)", reader.stage.c_str(), code);
    else
        std::snprintf(text, sizeof text, "ended in %s (exit status %lu)", reader.stage.c_str(), code);
    outcome.failure = text;
    return outcome;
}

#else

int serve_as_child(const ChildWork& work) {
    std::vector<ChildLine> lines;
    int status = run_here(work, lines);
    for (const ChildLine& line : lines) std::fprintf(line.error ? stderr : stdout, "%s\n", line.text.c_str());
    return status;
}

namespace {

void write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        done += static_cast<size_t>(wrote);
    }
}

}  // namespace

ChildOutcome run_in_child(const ChildWork& work, const std::vector<std::string>&, int timeout_seconds) {
    MessageReader reader;
    int channel[2];
    if (pipe(channel) != 0) {
        reader.outcome.status = 1;
        reader.outcome.failure = std::string("could not be checked: no pipe (") + std::strerror(errno) + ")";
        return reader.outcome;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        close(channel[0]);
        close(channel[1]);
        reader.outcome.status = 1;
        reader.outcome.failure = std::string("could not be checked: no child process (") + std::strerror(errno) + ")";
        return reader.outcome;
    }
    if (pid == 0) {
        close(channel[0]);
        signal(SIGPIPE, SIG_DFL);
        int fd = channel[1];
        StreamReport report([fd](const std::string& text) { write_all(fd, text); });
        int status = work(report);
        write_all(fd, message('E', std::to_string(status)));
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
    }
    close(channel[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    bool timed_out = false;
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd wanted = {channel[0], POLLIN, 0};
        int ready = poll(&wanted, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        ssize_t got = read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        reader.feed(buffer, static_cast<size_t>(got));
    }
    close(channel[0]);
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    ChildOutcome outcome = reader.outcome;
    if (reader.finished && !timed_out && WIFEXITED(wait_status)) return outcome;
    outcome.status = 1;
    if (timed_out)
        outcome.failure = "timed out in " + reader.stage + " (after " + std::to_string(timeout_seconds) + " s)";
    else if (WIFSIGNALED(wait_status))
        outcome.failure = "crashed in " + reader.stage + " (signal " + std::to_string(WTERMSIG(wait_status)) + ")";
    else
        outcome.failure = "ended in " + reader.stage + " (exit status " + std::to_string(WEXITSTATUS(wait_status)) + ")";
    return outcome;
}

#endif

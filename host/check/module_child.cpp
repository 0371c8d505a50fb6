#include "module_child.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>

#include "host/core/core.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// The address space the checked child may take beyond what it holds when
// it starts (natively; on Windows its job's limit of committed memory).
constexpr unsigned long long CHILD_MEMORY_LIMIT = 2ull << 30;
// A child that faults when it cannot get this much more has run out of
// memory: a module that allocates until it gets nothing fails its next
// allocation far below it.
constexpr size_t OUT_OF_MEMORY_PROBE = 64u << 20;

const char OUT_OF_MEMORY_MESSAGE[] = "M\n";

// The most of a report check reads: a child (or what it started) that
// writes on is ended there.
constexpr size_t MAX_REPORT_BYTES = 64u << 20;
// What is read of the pipe once the child has ended: what it wrote before,
// not what a process it started may go on writing.
constexpr size_t MAX_DRAINED_BYTES = 1u << 20;

// One message a line: "S" stage, "L" output, "W" error output, "E" the
// status at the end, "M" the child ran out of memory.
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
        received_ += size;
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
            } else if (kind == 'M') {
                out_of_memory = true;
            }
        }
    }
    // The failure of a child that did not finish.
    std::string failure(bool timed_out, int timeout_seconds, const std::string& ending) const {
        if (out_of_memory) return "ran out of memory in " + stage;
        if (flooded()) return "wrote more than " + std::to_string(MAX_REPORT_BYTES >> 20) + " MiB of report in " + stage;
        if (timed_out) return "timed out in " + stage + " (after " + std::to_string(timeout_seconds) + " s)";
        return ending;
    }
    ChildOutcome outcome;
    std::string stage = "start";
    bool finished = false;
    bool out_of_memory = false;
    bool flooded() const { return received_ > MAX_REPORT_BYTES; }

private:
    std::string pending_;
    size_t received_ = 0;
};

std::string printed_flood_failure(const std::string& stage) {
    return "printed more than " + std::to_string(MAX_REPORT_BYTES >> 20) + " MiB in " + stage;
}

}  // namespace

std::vector<std::string> printed_lines(const ChildOutcome& outcome, const std::string& name) {
    constexpr size_t MAX_QUOTED_LINES = 8;
    std::vector<std::string> lines;
    size_t at = 0, quoted = 0;
    const std::string& text = outcome.printed;
    while (at < text.size() && lines.size() < MAX_QUOTED_LINES) {
        size_t end = text.find('\n', at);
        // A last line the kept bytes cut is quoted as far as it was kept.
        if (end == std::string::npos) end = text.size();
        lines.push_back(name + ": printed: " + excerpt(text.substr(at, end - at)));
        at = std::min(text.size(), end + 1);
        quoted = at;
    }
    if (outcome.printed_bytes > quoted)
        lines.push_back(name + ": printed " + std::to_string(outcome.printed_bytes - quoted) + " bytes more");
    return lines;
}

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

// The child's end of the report pipe, named to it by the parent in this
// variable of its environment; its standard output and error are the
// output pipe, where module code prints.
const char REPORT_HANDLE_VARIABLE[] = "PANEL_HOST_CHILD_REPORT";
HANDLE report_handle = INVALID_HANDLE_VALUE;

void send(const char* bytes, size_t size) {
    DWORD wrote = 0;
    for (size_t done = 0; done < size; done += wrote)
        if (!WriteFile(report_handle, bytes + done, static_cast<DWORD>(size - done), &wrote, nullptr) || wrote == 0) return;
}

void report_out_of_memory() { send(OUT_OF_MEMORY_MESSAGE, sizeof OUT_OF_MEMORY_MESSAGE - 1); }

LONG WINAPI end_with_exception_code(EXCEPTION_POINTERS* exception) {
    // Without the detach notifications ExitProcess would send into the
    // module that just faulted.
    std::fflush(stdout);
    void* probe = VirtualAlloc(nullptr, OUT_OF_MEMORY_PROBE, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    if (probe == nullptr)
        report_out_of_memory();
    else
        VirtualFree(probe, 0, MEM_RELEASE);
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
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
    char value[32] = "";
    DWORD length = GetEnvironmentVariableA(REPORT_HANDLE_VARIABLE, value, sizeof value);
    SetEnvironmentVariableA(REPORT_HANDLE_VARIABLE, nullptr);   // nothing the module starts inherits the name
    if (length == 0 || length >= sizeof value) return 2;         // not started by run_in_child
    report_handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoull(value, nullptr, 10)));
    SetUnhandledExceptionFilter(end_with_exception_code);
    AddVectoredExceptionHandler(1, end_at_fault);
    StreamReport report([](const std::string& text) { send(text.data(), text.size()); });
    int status = 1;
    try {
        status = work(report);
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        report_out_of_memory();
        TerminateProcess(GetCurrentProcess(), 1);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::string end = message('E', std::to_string(status));
    send(end.data(), end.size());
    return status;
}

ChildOutcome run_in_child(const ChildWork&, const std::vector<std::string>& child_args, int timeout_seconds) {
    MessageReader reader;
    char program[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), child_args.begin(), child_args.end());
    std::string command = windows_command_line(argv);

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr, output_read = nullptr, output_write = nullptr;
    // Room for what a child writes while the loop below waits between looks.
    if (!CreatePipe(&read_end, &write_end, &inherit, 1u << 20)) {
        reader.outcome.status = 1;
        reader.outcome.failure = "could not be checked: no pipe (error " + std::to_string(GetLastError()) + ")";
        return reader.outcome;
    }
    if (!CreatePipe(&output_read, &output_write, &inherit, 1u << 16)) {
        CloseHandle(read_end);
        CloseHandle(write_end);
        reader.outcome.status = 1;
        reader.outcome.failure = "could not be checked: no pipe (error " + std::to_string(GetLastError()) + ")";
        return reader.outcome;
    }
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output_write;
    startup.hStdError = output_write;
    ChildProcess child;
    std::fflush(stdout);
    std::fflush(stderr);
    // An inherited handle has the same value in the child.
    std::string handle_value = std::to_string(reinterpret_cast<std::uintptr_t>(write_end));
    SetEnvironmentVariableA(REPORT_HANDLE_VARIABLE, handle_value.c_str());
    bool started = start_child_process(program, command, nullptr, startup, CHILD_MEMORY_LIMIT, child);
    SetEnvironmentVariableA(REPORT_HANDLE_VARIABLE, nullptr);
    CloseHandle(write_end);
    CloseHandle(output_write);
    if (!started) {
        CloseHandle(output_read);
        CloseHandle(read_end);
        reader.outcome.status = 1;
        reader.outcome.failure = "could not be checked: no child process (error " + std::to_string(child.start_error) + ")";
        return reader.outcome;
    }
    // The limit covers the whole child: a pipe it closed, or one a process
    // it started holds open, ends no wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    bool timed_out = false;
    char buffer[65536];
    // Keeps the first of the child's printing, counts the rest.
    auto read_output = [&]() {
        DWORD available = 0, got = 0;
        if (output_read == nullptr) return false;
        if (!PeekNamedPipe(output_read, nullptr, 0, nullptr, &available, nullptr)) {
            CloseHandle(output_read);   // every writer has gone
            output_read = nullptr;
            return false;
        }
        if (available == 0 || !ReadFile(output_read, buffer, sizeof buffer, &got, nullptr) || got == 0) return false;
        std::string& kept = reader.outcome.printed;
        kept.append(buffer, std::min(static_cast<size_t>(got), CHILD_OUTPUT_KEPT - kept.size()));
        reader.outcome.printed_bytes += got;
        return true;
    };
    auto read_waiting = [&]() {
        bool printed = read_output();
        DWORD available = 0, got = 0;
        if (!PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) || available == 0) return printed;
        if (!ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) || got == 0) return printed;
        reader.feed(buffer, got);
        return true;
    };
    while (!reader.flooded() && reader.outcome.printed_bytes <= MAX_REPORT_BYTES) {
        if (std::chrono::steady_clock::now() >= deadline) {
            timed_out = true;
            break;
        }
        if (child_has_ended(child)) {
            for (size_t drained = 0; drained < MAX_DRAINED_BYTES && read_waiting(); drained += sizeof buffer) {
            }
            break;
        }
        DWORD available = 0;
        if (!PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr)) break;   // every writer has gone
        bool printed = read_output();
        if (available > 0)
            read_waiting();
        else if (!printed)
            child_has_ended(child, 5);
    }
    bool printed_flood = reader.outcome.printed_bytes > MAX_REPORT_BYTES;
    bool ended_late = false;
    DWORD code = finish_child_process(child, timed_out ? std::chrono::steady_clock::now() : deadline, ended_late);
    timed_out = timed_out || ended_late;
    // What the child printed before it ended, within the bound.
    for (size_t drained = 0; drained < MAX_DRAINED_BYTES && read_output(); drained += sizeof buffer) {
    }
    if (output_read != nullptr) CloseHandle(output_read);
    CloseHandle(read_end);
    ChildOutcome outcome = reader.outcome;
    if (reader.finished && !timed_out && !reader.out_of_memory && !reader.flooded()) return outcome;
    outcome.status = 1;
    char text[160];
    if (code >= 0xC0000000u)
        std::snprintf(text, sizeof text, "crashed in %s (exception 0x%08lX)", reader.stage.c_str(), code);
    else
        std::snprintf(text, sizeof text, "ended in %s (exit status %lu)", reader.stage.c_str(), code);
    outcome.failure = printed_flood ? printed_flood_failure(reader.stage) : reader.failure(timed_out, timeout_seconds, text);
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

int report_fd = -1;   // the child's end of the report pipe

// A fatal signal in the child: says first whether memory had run out.
void on_fatal_signal(int signal_number) {
    void* probe = mmap(nullptr, OUT_OF_MEMORY_PROBE, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED) {
        ssize_t ignored = write(report_fd, OUT_OF_MEMORY_MESSAGE, sizeof OUT_OF_MEMORY_MESSAGE - 1);
        (void)ignored;
    } else {
        munmap(probe, OUT_OF_MEMORY_PROBE);
    }
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// The child's bounds: CHILD_MEMORY_LIMIT more address space than it holds
// now, and its faults told apart from running out of memory.
void limit_child(int fd) {
    report_fd = fd;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long long pages = 0;
        if (std::fscanf(statm, "%llu", &pages) == 1) {
            rlim_t limit = static_cast<rlim_t>(pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) + CHILD_MEMORY_LIMIT);
            rlimit bound = {limit, limit};
            setrlimit(RLIMIT_AS, &bound);
        }
        std::fclose(statm);
    }
    handle_fault_signals(on_fatal_signal);
}

}  // namespace

ChildOutcome run_in_child(const ChildWork& work, const std::vector<std::string>&, int timeout_seconds) {
    MessageReader reader;
    int channel[2], output[2];
    if (pipe(channel) != 0) {
        reader.outcome.status = 1;
        reader.outcome.failure = std::string("could not be checked: no pipe (") + std::strerror(errno) + ")";
        return reader.outcome;
    }
    if (pipe(output) != 0) {
        close(channel[0]);
        close(channel[1]);
        reader.outcome.status = 1;
        reader.outcome.failure = std::string("could not be checked: no pipe (") + std::strerror(errno) + ")";
        return reader.outcome;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    DescendantGuard guard;   // until the child and all it started are ended
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {channel[0], channel[1], output[0], output[1]}) close(fd);
        reader.outcome.status = 1;
        reader.outcome.failure = std::string("could not be checked: no child process (") + std::strerror(errno) + ")";
        return reader.outcome;
    }
    if (pid == 0) {
        enter_own_process_group(parent);
        close(channel[0]);
        close(output[0]);
        // Module code's printing goes to the output channel, unbuffered so
        // that a fault after it loses none of it.
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        close(output[1]);
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        signal(SIGPIPE, SIG_DFL);
        int fd = channel[1];
        limit_child(fd);
        StreamReport report([fd](const std::string& text) { write_all(fd, text); });
        int status = 1;
        try {
            status = work(report);
        } catch (const std::bad_alloc&) {
            write_all(fd, OUT_OF_MEMORY_MESSAGE);
            _exit(1);
        }
        write_all(fd, message('E', std::to_string(status)));
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
    }
    place_in_own_process_group(pid);
    close(channel[1]);
    close(output[1]);
    int output_fd = output[0];
    // The limit covers the whole child: a pipe it closed, or one a process
    // it forked holds open, ends no wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    bool timed_out = false;
    char buffer[65536];
    // Keeps the first of the child's printing, counts the rest; closed at its end.
    auto read_output = [&]() {
        ssize_t got = read(output_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) return true;
        if (got <= 0) {
            close(output_fd);
            output_fd = -1;
            return false;
        }
        std::string& kept = reader.outcome.printed;
        kept.append(buffer, std::min(static_cast<size_t>(got), CHILD_OUTPUT_KEPT - kept.size()));
        reader.outcome.printed_bytes += static_cast<unsigned long long>(got);
        return true;
    };
    // Reads what waits in the report and the output, waiting at most
    // milliseconds; false at the report's end or with nothing come.
    auto read_some = [&](int milliseconds) {
        pollfd wanted[2] = {{channel[0], POLLIN, 0}, {output_fd, POLLIN, 0}};
        int ready = poll(wanted, output_fd >= 0 ? 2 : 1, milliseconds);
        if (ready < 0 && errno == EINTR) return true;
        if (ready <= 0) return false;
        bool more = false;
        if (output_fd >= 0 && (wanted[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) more = read_output();
        if ((wanted[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return more;
        ssize_t got = read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) return true;
        if (got <= 0) return false;
        reader.feed(buffer, static_cast<size_t>(got));
        return true;
    };
    bool report_open = true;
    while (!reader.flooded() && reader.outcome.printed_bytes <= MAX_REPORT_BYTES) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        if (child_has_ended(pid)) {
            for (size_t drained = 0; drained < MAX_DRAINED_BYTES && read_some(0); drained += sizeof buffer) {
            }
            break;
        }
        pollfd wanted[2] = {{report_open ? channel[0] : -1, POLLIN, 0}, {output_fd, POLLIN, 0}};
        int ready = poll(wanted, 2, static_cast<int>(std::min<long long>(left.count(), 20)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        if (output_fd >= 0 && wanted[1].revents != 0) read_output();
        if (!report_open || wanted[0].revents == 0) continue;
        ssize_t got = read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got > 0) reader.feed(buffer, static_cast<size_t>(got));
        // The report's end: nothing more will come of it, but the child is
        // still waited for (within the deadline) as its output is read.
        else if (output_fd < 0) break;
        else report_open = false;
    }
    bool printed_flood = reader.outcome.printed_bytes > MAX_REPORT_BYTES;
    close(channel[0]);
    if (output_fd >= 0) close(output_fd);
    bool ended_late = false;
    int wait_status = finish_child_process(pid, timed_out ? std::chrono::steady_clock::now() : deadline, ended_late);
    timed_out = timed_out || ended_late;
    ChildOutcome outcome = reader.outcome;
    if (reader.finished && !timed_out && !reader.out_of_memory && !reader.flooded() && WIFEXITED(wait_status))
        return outcome;
    outcome.status = 1;
    std::string ending;
    if (WIFSIGNALED(wait_status))
        ending = "crashed in " + reader.stage + " (signal " + std::to_string(WTERMSIG(wait_status)) + ")";
    else
        ending = "ended in " + reader.stage + " (exit status " + std::to_string(WEXITSTATUS(wait_status)) + ")";
    outcome.failure = printed_flood ? printed_flood_failure(reader.stage) : reader.failure(timed_out, timeout_seconds, ending);
    return outcome;
}

#endif

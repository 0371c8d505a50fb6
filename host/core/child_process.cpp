#include "child_process.h"

#include <algorithm>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#endif

#if !defined(_WIN32)
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

std::string windows_command_line(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& arg : argv) {
        if (!line.empty()) line += ' ';
        if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
            line += arg;
            continue;
        }
        line += '"';
        size_t backslashes = 0;
        for (char c : arg) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

#if defined(_WIN32)

bool start_child_process(const std::string& program, std::string command_line, const char* folder,
                         _STARTUPINFOA& startup, unsigned long long memory_limit, ChildProcess& child) {
    child = ChildProcess{};
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        // The system ends the job's processes when its last handle closes, which also covers a
        // host that dies without calling finish_child_process.
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (memory_limit != 0) {
            limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
            // Where SIZE_T has 32 bits, a larger limit would be cut to its low bits, so it is held
            // at the greatest value instead.
            limits.ProcessMemoryLimit = static_cast<SIZE_T>(std::min<unsigned long long>(memory_limit, SIZE_MAX));
        }
        if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            CloseHandle(job);
            job = nullptr;
        }
    }
    PROCESS_INFORMATION started = {};
    // Suspended, the child can't start anything before it is in the job.
    if (!CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, folder,
                        &startup, &started)) {
        // Read before CloseHandle, which may change the last error.
        child.start_error = GetLastError();
        if (job != nullptr) CloseHandle(job);
        return false;
    }
    // Where jobs do not nest (older systems inside a job), the process alone.
    if (job != nullptr && !AssignProcessToJobObject(job, started.hProcess)) {
        CloseHandle(job);
        job = nullptr;
    }
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    child.process = started.hProcess;
    child.job = job;
    return true;
}

bool child_has_ended(const ChildProcess& child, unsigned long milliseconds) {
    // A failed wait also counts as ended, so a caller that polls doesn't go on forever.
    return WaitForSingleObject(child.process, milliseconds) != WAIT_TIMEOUT;
}

unsigned long finish_child_process(ChildProcess& child, ChildDeadline deadline, bool& timed_out) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A deadline already past gives 0, a single look without waiting.
    timed_out = !child_has_ended(child, static_cast<DWORD>(std::max<long long>(0, left.count())));
    // The job is ended even when the process finished in time, because processes it started may
    // still run.
    if (child.job != nullptr)
        TerminateJobObject(child.job, 1);
    else if (timed_out)
        TerminateProcess(child.process, 1);
    // Ending is asynchronous; a process that will not end is not waited for without end.
    WaitForSingleObject(child.process, 10000);
    DWORD code = 0;
    GetExitCodeProcess(child.process, &code);
    CloseHandle(child.process);
    if (child.job != nullptr) CloseHandle(child.job);
    child = ChildProcess{};
    return code;
}

#else

namespace {

const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// A number written in decimal at out; past its last digit.
char* put_number(char* out, long value) {
    char digits[24];
    int count = 0;
    do digits[count++] = static_cast<char>('0' + value % 10);
    while ((value /= 10) > 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

// The state letter and parent of a process from /proc/PID/stat; false
// once it is gone.
bool read_process(long pid, char& state, long& parent) {
    char path[48] = "/proc/";
    char* end = put_number(path + 6, pid);
    const char tail[] = "/stat";
    for (size_t i = 0; i < sizeof tail; ++i) end[i] = tail[i];
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[1024];
    ssize_t size = read(fd, text, sizeof text - 1);
    close(fd);
    if (size <= 0) return false;
    // "PID (NAME) S PPID ...": the name may hold anything, so from its last ')'.
    ssize_t at = size;
    while (at > 0 && text[at - 1] != ')') --at;
    if (at == 0 || at + 3 >= size) return false;
    state = text[at + 1];
    parent = 0;
    for (at += 3; at < size && text[at] >= '0' && text[at] <= '9'; ++at) parent = parent * 10 + (text[at] - '0');
    return true;
}

// One look at every process: each child of this one is killed, or reaped
// once it has ended; whatever it leaves behind becomes this one's child
// (it is their reaper) for the next look. Only children are signalled, as
// their ids stay theirs until reaped here. True when there were any.
bool end_children_once(pid_t self) {
    int dir = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    bool found = false;
    alignas(8) char entries[4096];
    long got;
    while ((got = syscall(SYS_getdents64, dir, entries, sizeof entries)) > 0) {
        for (long at = 0; at < got;) {
            // struct linux_dirent64: inode, offset, record length, type, name.
            unsigned short length;
            __builtin_memcpy(&length, entries + at + 16, sizeof length);
            const char* name = entries + at + 19;
            at += length;
            long pid = 0;
            for (const char* c = name; pid >= 0 && *c != '\0'; ++c)
                pid = *c >= '0' && *c <= '9' ? pid * 10 + (*c - '0') : -1;
            if (pid <= 0) continue;   // not a process
            char state = 0;
            long parent = 0;
            if (!read_process(pid, state, parent) || parent != self) continue;
            found = true;
            if (state == 'Z' || state == 'X')
                waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
            else
                kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
    close(dir);
    return found;
}

void end_everything_then_host(int signal_number) {
    end_descendants();
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal_number, &plain, nullptr);
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, signal_number);
    sigprocmask(SIG_UNBLOCK, &own, nullptr);
    raise(signal_number);
}

}  // namespace

DescendantGuard::DescendantGuard() {
    prctl(PR_GET_CHILD_SUBREAPER, &was_reaper_);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    for (int i = 0; i < 3; ++i) {
        struct sigaction ending = {};
        ending.sa_handler = end_everything_then_host;
        sigfillset(&ending.sa_mask);   // one ending at a time
        if (sigaction(ENDING_SIGNALS[i], nullptr, &saved_[i]) != 0 || saved_[i].sa_handler == SIG_IGN) continue;
        installed_[i] = sigaction(ENDING_SIGNALS[i], &ending, nullptr) == 0;
    }
}

DescendantGuard::~DescendantGuard() {
    for (int i = 0; i < 3; ++i)
        if (installed_[i]) sigaction(ENDING_SIGNALS[i], &saved_[i], nullptr);
    prctl(PR_SET_CHILD_SUBREAPER, was_reaper_);
}

void end_descendants() {
    pid_t self = getpid();
    // A process killed takes a moment to end; one that does not within
    // about ten seconds is left.
    timespec start = {}, now = {}, pause = {0, 1000000};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (end_children_once(self)) {
        nanosleep(&pause, nullptr);
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec > 10) return;
    }
}

void enter_own_process_group(pid_t parent) {
    setpgid(0, 0);
    for (int signal_number : ENDING_SIGNALS) {
        struct sigaction current = {};
        if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == end_everything_then_host) {
            current.sa_handler = SIG_DFL;
            sigaction(signal_number, &current, nullptr);
        }
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(125);   // the parent died before the line above
}

void place_in_own_process_group(pid_t child) { setpgid(child, child); }

bool child_has_ended(pid_t child) {
    siginfo_t info = {};
    // WNOWAIT leaves the child to be reaped later, which keeps its pid from being used again. With
    // WNOHANG, si_pid stays 0 while the child runs.
    while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
        if (errno != EINTR) return true;   // not ours to wait for: nothing to wait for
    }
    return info.si_pid == child;
}

int finish_child_process(pid_t child, ChildDeadline deadline, bool& timed_out) {
    timed_out = false;
    auto pause = std::chrono::milliseconds(1);
    while (!child_has_ended(child)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            timed_out = true;
            break;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    // The child's group first, while its id still names the group; then
    // the child itself, and what it left behind wherever it went.
    kill(-child, SIGKILL);
    if (timed_out) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    end_descendants();
    return status;
}

#endif

/*
 * Starts child processes on Windows, sets up their process groups elsewhere, and ends them
 * together with what they started. On Windows start_child_process fills a ChildProcess whose
 * handles finish_child_process closes. Elsewhere the caller forks, the child calls
 * enter_own_process_group and the parent place_in_own_process_group. finish_child_process comes
 * last on either side, since it gives up the handles or reaps the pid.
 */
#include "child_process.h"

#include <algorithm>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#endif

#if !defined(_WIN32)
#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

void enter_own_process_group(pid_t parent) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after prctl; a changed parent id shows that
    // it died earlier. The caller must take parent before the fork.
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
        // The pauses run 1, 2, 4, 8, 16 and then 20 ms, so short runs are noticed quickly and long
        // ones cost little.
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    // The child is not reaped yet, so its group id still names its group:
    // what it forked ends with it.
    kill(-child, SIGKILL);
    // Reaches the child itself should it not be in a group of its own.
    if (timed_out) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

#endif

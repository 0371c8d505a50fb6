// The host's child processes (check's checked child, test's runs) are
// ended whole: on Windows each runs in a job object that ends all of it when
// the job closes, with the host at the latest; natively the host is the
// reaper of all it leaves behind, and ends every process descended from
// it, whatever group or session it made, at the child's end, at its
// deadline and when SIGINT, SIGTERM or SIGHUP end the host. No wait for
// one is without a deadline.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#if defined(_WIN32)
struct _STARTUPINFOA;   // windows.h stays out: its names clash with the host's
#else
#include <csignal>
#include <sys/types.h>
#endif

using ChildDeadline = std::chrono::steady_clock::time_point;

// A Windows command line that the C runtime's parser splits back into
// exactly argv: an argument with no blank or quote (and not empty) as it
// is, any other in quotes, a quote in it as \", and backslashes doubled
// only where a quote follows them. (Plain text in both builds.)
std::string windows_command_line(const std::vector<std::string>& argv);

#if defined(_WIN32)

struct ChildProcess {
    void* process = nullptr;   // HANDLEs
    void* job = nullptr;       // null when the job could not be made: then only the process is ended
    unsigned long start_error = 0;
};

// Starts program suspended, puts it in a job of its own that ends all of
// it when closed (memory_limit bytes of committed memory per process, 0 for
// none), then lets it run. False with start_error set when it did not start.
bool start_child_process(const std::string& program, std::string command_line, const char* folder,
                         _STARTUPINFOA& startup, unsigned long long memory_limit, ChildProcess& child);

// True once the process has ended, waiting at most milliseconds.
bool child_has_ended(const ChildProcess& child, unsigned long milliseconds = 0);

// Waits for the process until the deadline, then ends the whole job
// (timed_out when the process was still running) and closes it; the exit code.
unsigned long finish_child_process(ChildProcess& child, ChildDeadline deadline, bool& timed_out);

#else

// Held by the parent from before the fork until the child is finished:
// the host is the reaper of whatever the child leaves behind (so a process
// that made a session of its own is still found), and SIGINT, SIGTERM or
// SIGHUP (unless the host was started ignoring it) end every process
// descended from the host before they end it.
class DescendantGuard {
public:
    DescendantGuard();
    ~DescendantGuard();
    DescendantGuard(const DescendantGuard&) = delete;
    DescendantGuard& operator=(const DescendantGuard&) = delete;

private:
    struct sigaction saved_[3];
    bool installed_[3] = {};
    int was_reaper_ = 0;
};

// Ends and reaps every process descended from this one, waiting about ten
// seconds at most. Safe in a signal handler: it allocates nothing.
void end_descendants();

// In the child, right after the fork: a process group of its own, the
// signals' own dispositions back, and killed should the parent die first.
void enter_own_process_group(pid_t parent);

// In the parent, right after the fork: the same group, whichever runs first.
void place_in_own_process_group(pid_t child);

// True once the child has ended (not yet reaped).
bool child_has_ended(pid_t child);

// Waits for the child until the deadline (timed_out when it was still
// running), ends and reaps it and everything descended from the host; the
// child's wait status.
int finish_child_process(pid_t child, ChildDeadline deadline, bool& timed_out);

#endif

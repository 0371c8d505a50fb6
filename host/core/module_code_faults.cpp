#include "module_code_faults.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>

#include "text.h"
#else
#include <dlfcn.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

RunningCode running_module_code;

namespace {

bool exits_reported = false;

// Appends text to buffer at used, leaving room for the NUL.
void append(char* buffer, size_t size, size_t& used, const char* text) {
    for (; text != nullptr && *text != '\0' && used + 1 < size; ++text) buffer[used++] = *text;
    buffer[used] = '\0';
}

#if !defined(_WIN32)

// A number in decimal digits, without the C library.
const char* decimal(int number, char* digits) {
    char reversed[12];
    int n = 0;
    unsigned value = static_cast<unsigned>(number);
    do {
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && n < 11);
    int i = 0;
    while (n > 0) digits[i++] = reversed[--n];
    digits[i] = '\0';
    return digits;
}

// Ends the process at once, past the exit routines below: the host's own
// end, never taken for one module code asked for.
[[noreturn]] void end_process(int status) {
    for (;;) syscall(SYS_exit_group, status);
}

void write_line(const char* line) {
    size_t length = 0;
    while (line[length] != '\0') ++length;
    for (size_t written = 0; written < length;) {
        ssize_t n = write(STDERR_FILENO, line + written, length - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
}

// Only write(2) and exit_group(2): the fault may have left the C library's
// locks and the heap in any state.
void on_fault(int number) {
    char digits[12];
    char cause[32] = "signal ";
    size_t used = 7;
    append(cause, sizeof cause, used, decimal(number, digits));
    char line[512];
    if (!module_code_fault_line(line, sizeof line, cause)) {
        signal(number, SIG_DFL);
        raise(number);
        return;
    }
    write_line(line);
    end_process(3);
}

// Module code ending the process: reported as a fault is, status 3. from_exit:
// by exit or quick_exit, which are never called in a signal handler, so
// the log written so far may be flushed first.
void module_ended_process(int status, bool from_exit) {
    char line[512];
    char digits[12];
    char what[64] = "";
    size_t used = 0;
    append(what, sizeof what, used, "ended the process (exit status ");
    append(what, sizeof what, used, decimal(status & 0xFF, digits));
    append(what, sizeof what, used, ")");
    if (!module_code_line(line, sizeof line, what)) return;
    if (from_exit) std::fflush(stdout);
    write_line(line);
    end_process(3);
}

template <class Routine>
Routine next_routine(const char* name) {
    return reinterpret_cast<Routine>(dlsym(RTLD_NEXT, name));
}

#endif

}  // namespace

namespace {

// "MODULE!GAUGE (ID): " or "MODULE: " of the code running now.
void running_code_name(char* buffer, size_t size, size_t& used) {
    buffer[0] = '\0';
    append(buffer, size, used, running_module_code.module->c_str());
    if (running_module_code.gauge != nullptr) {
        append(buffer, size, used, "!");
        append(buffer, size, used, running_module_code.gauge->c_str());
        append(buffer, size, used, " (");
        append(buffer, size, used, running_module_code.id->c_str());
        append(buffer, size, used, ")");
    }
    append(buffer, size, used, ": ");
}

}  // namespace

bool module_code_line(char* buffer, size_t size, const char* what) {
    if (running_module_code.routine == nullptr || size == 0) return false;
    size_t used = 0;
    running_code_name(buffer, size, used);
    append(buffer, size, used, what);
    append(buffer, size, used, " in ");
    append(buffer, size, used, running_module_code.routine);
    append(buffer, size, used, "\n");
    return true;
}

bool module_code_fault_line(char* buffer, size_t size, const char* cause) {
    if (running_module_code.routine == nullptr || size == 0) return false;
    size_t used = 0;
    running_code_name(buffer, size, used);
    append(buffer, size, used, "crashed in ");
    append(buffer, size, used, running_module_code.routine);
    append(buffer, size, used, " (");
    append(buffer, size, used, cause);
    append(buffer, size, used, ")\n");
    return true;
}

void handle_fault_signals(void (*handler)(int)) {
#if !defined(_WIN32)
    // Static because the system goes on using this memory after the function returns.
    static char alternate_stack[64 * 1024];
    stack_t stack = {};
    stack.ss_sp = alternate_stack;
    stack.ss_size = sizeof alternate_stack;
    sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(number, &action, nullptr);
#else
    (void)handler;
#endif
}

void report_module_code_faults() {
#if !defined(_WIN32)
    handle_fault_signals(on_fault);
#endif
    exits_reported = true;
}

bool module_exits_reported() { return exits_reported; }

#if defined(_WIN32)

namespace {

// Module code ending the process: reported, status 3, with nothing more
// of the module run (no detach notifications).
void module_ended_process(unsigned status) {
    char what[64], line[512];
    std::snprintf(what, sizeof what, "ended the process (exit status %u)", status);
    if (!module_code_line(line, sizeof line, what)) return;
    std::fflush(stdout);
    std::fputs(line, stderr);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
}

[[noreturn]] void __cdecl module_exit(int status) {
    module_ended_process(static_cast<unsigned>(status));
    std::exit(status);
}

[[noreturn]] void __cdecl module_quick_exit(int status) {
    module_ended_process(static_cast<unsigned>(status));
    std::_Exit(status);
}

[[noreturn]] void WINAPI module_exit_process(UINT status) {
    module_ended_process(status);
    ExitProcess(status);
}

bool same_name(const std::string& a, const char* b) { return lower_case(a) == lower_case(b); }

}  // namespace

void* module_exit_routine(const std::string& library, const std::string& routine) {
    if (same_name(library, "msvcrt.dll") && routine == "exit") return reinterpret_cast<void*>(module_exit);
    if (same_name(library, "msvcrt.dll") && (routine == "_exit" || routine == "_Exit"))
        return reinterpret_cast<void*>(module_quick_exit);
    if (same_name(library, "kernel32.dll") && routine == "ExitProcess") return reinterpret_cast<void*>(module_exit_process);
    return nullptr;
}

#endif

#if !defined(_WIN32)

// The process's exit routines, interposed: the program exports them
// (host/command_line/CMakeLists.txt), so a module binds these before the C
// library's. Module code that ends the process while it runs is reported;
// any other caller gets the C library's routine. A module that makes the
// system call itself is beyond them. (Declared noreturn by the C library.)
extern "C" {

void exit(int status) noexcept {
    if (exits_reported) module_ended_process(status, true);
    static auto next = next_routine<void (*)(int)>("exit");
    if (next != nullptr) next(status);
    end_process(status);
}

void quick_exit(int status) noexcept {
    if (exits_reported) module_ended_process(status, true);
    static auto next = next_routine<void (*)(int)>("quick_exit");
    if (next != nullptr) next(status);
    end_process(status);
}

void _exit(int status) {
    if (exits_reported) module_ended_process(status, false);
    end_process(status);
}

void _Exit(int status) noexcept {
    if (exits_reported) module_ended_process(status, false);
    end_process(status);
}

}

#endif

void report_unbalanced_call(long bytes) {
    char cause[96];
    std::snprintf(cause, sizeof cause, "the stack %ld bytes off: is it declared GAUGE_CALL?", bytes);
    char line[512];
    if (module_code_fault_line(line, sizeof line, cause)) {
        std::fflush(stdout);
        std::fputs(line, stderr);
    }
    std::fflush(stderr);
#if defined(_WIN32)
    std::_Exit(3);
#else
    end_process(3);
#endif
}

// Which module code runs now, kept where a fault handler can read it
// without allocating: a fault in a gauge routine is then one line naming
// the module, the gauge and the routine.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// The names are only read when a fault is reported: entering code for
// each of many gauges then reads nothing of theirs.
struct RunningCode {
    const std::string* module = nullptr;   // the module's name
    const std::string* gauge = nullptr;    // the gauge's title; null for module init and deinit
    const std::string* id = nullptr;       // the placed gauge's id
    const char* routine = nullptr;         // "update", "install", "module init" ...
};

// What runs now, read by the fault handler. Written in place around each
// call: through a call of its own, every entry waited for its argument.
extern RunningCode running_module_code;

// Around every call into module code; the strings must outlive the call.
// Returns what ran before, for leave_module_code.
inline RunningCode enter_module_code(const RunningCode& now) {
    RunningCode before = running_module_code;
    running_module_code = now;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return before;
}
inline void leave_module_code(const RunningCode& before) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    running_module_code = before;
}

// "MODULE!GAUGE (ID): crashed in ROUTINE (CAUSE)", or "MODULE: crashed in
// ROUTINE (CAUSE)" outside a gauge, with its line end, into buffer; false
// when no module code runs. Safe in a signal handler.
bool module_code_fault_line(char* buffer, size_t size, const char* cause);

// "MODULE!GAUGE (ID): WHAT in ROUTINE" (or "MODULE: ..."), as above.
bool module_code_line(char* buffer, size_t size, const char* what);

// From now on: module code calling exit, _exit, _Exit or quick_exit
// (on Windows msvcrt's exit and _exit, and ExitProcess) writes "MODULE:
// ended the process (exit status N) in ROUTINE" on standard error and ends
// the process with status 3; natively a fault signal in module code writes
// the fault line and ends it the same way. A fault or an exit anywhere
// else is left to the system, as before.
void report_module_code_faults();

// Whether module code ending the process is reported (since
// report_module_code_faults).
bool module_exits_reported();

#if defined(_WIN32)
// The host's stand-in for a routine ending the process that a module
// imports (msvcrt's exit and _exit, kernel32's ExitProcess), bound in its
// place at load while exits are reported; null for any other routine.
void* module_exit_routine(const std::string& library, const std::string& routine);
#endif

// Natively, from now on: every fault signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) runs handler on a stack of its own, so that a stack
// overflow is caught too. Nothing on Windows.
void handle_fault_signals(void (*handler)(int));

// The stack pointer where it is read, on 32-bit Windows; 0 elsewhere. A
// routine of the module's declared without GAUGE_CALL there leaves the
// stack as many bytes off as its arguments took (it does not pop them).
[[gnu::always_inline]] inline std::uintptr_t stack_pointer_now() {
#if defined(_WIN32) && !defined(_WIN64)
    std::uintptr_t at;
    __asm__ volatile("movl %%esp, %0" : "=r"(at) : : "memory");
    return at;
#else
    return 0;
#endif
}

// Ends the process, status 3, with "MODULE!GAUGE (ID): ROUTINE left the
// stack N bytes off: is it declared GAUGE_CALL?": nothing the host does
// after such a call can be trusted.
[[noreturn]] void report_unbalanced_call(long bytes);

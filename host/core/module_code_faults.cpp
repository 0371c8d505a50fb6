/*
 * Turns the record of the module code now running into one line of text and ends the process with
 * status 3. Two paths lead there: a fault signal, which arrives in on_fault, and
 * report_unbalanced_call, which runs as ordinary code. Both take their line from
 * module_code_fault_line, which reads the shared running_module_code that the header's enter and
 * leave functions keep. Signals reach on_fault only after report_module_code_faults has run, and
 * on Windows that call installs nothing.
 */
#include "module_code_faults.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#if !defined(_WIN32)
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#endif

RunningCode running_module_code;

namespace {

// Appends text to buffer at used, leaving room for the NUL.
void append(char* buffer, size_t size, size_t& used, const char* text) {
    for (; text != nullptr && *text != '\0' && used + 1 < size; ++text) buffer[used++] = *text;
    buffer[used] = '\0';
}

#if !defined(_WIN32)

// Digits come out last first, so they are collected reversed and copied back: 10 is gathered as
// "01" and returned as "10". digits needs room for 12 characters.
const char* signal_number(int signal_number, char* digits) {
    char reversed[12];
    int n = 0;
    unsigned value = static_cast<unsigned>(signal_number);
    do {
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && n < 11);
    int i = 0;
    while (n > 0) digits[i++] = reversed[--n];
    digits[i] = '\0';
    return digits;
}

// Only write(2) and _exit(2): the fault may have left the C library's
// locks and the heap in any state.
void on_fault(int number) {
    char digits[12];
    char cause[32] = "signal ";
    // The 7 characters of "signal " are already in place, so the number goes over its NUL.
    size_t used = 7;
    append(cause, sizeof cause, used, signal_number(number, digits));
    char line[512];
    if (!module_code_fault_line(line, sizeof line, cause)) {
        // No module code was running: the default action is restored and the signal raised again.
        // SA_NODEFER leaves the signal unblocked here, so it takes effect at once.
        signal(number, SIG_DFL);
        raise(number);
        return;
    }
    size_t length = 0;
    while (line[length] != '\0') ++length;
    // write may take only part of the line, so the rest is offered again until it is out or a
    // write fails.
    for (size_t written = 0; written < length;) {
        ssize_t n = write(STDERR_FILENO, line + written, length - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    _exit(3);
}

#endif

}  // namespace

bool module_code_fault_line(char* buffer, size_t size, const char* cause) {
    // A null routine is the mark for no module code. When it is set, module must be set too, and
    // id whenever gauge is, as both are followed unchecked.
    if (running_module_code.routine == nullptr || size == 0) return false;
    size_t used = 0;
    buffer[0] = '\0';
    append(buffer, size, used, running_module_code.module->c_str());
    if (running_module_code.gauge != nullptr) {
        append(buffer, size, used, "!");
        append(buffer, size, used, running_module_code.gauge->c_str());
        append(buffer, size, used, " (");
        append(buffer, size, used, running_module_code.id->c_str());
        append(buffer, size, used, ")");
    }
    append(buffer, size, used, ": crashed in ");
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
}

void report_unbalanced_call(long bytes) {
    char cause[96];
    std::snprintf(cause, sizeof cause, "the stack %ld bytes off: is it declared GAUGE_CALL?", bytes);
    char line[512];
    if (module_code_fault_line(line, sizeof line, cause)) {
        // _Exit flushes no streams, so what the host has already printed is pushed out first and
        // stays ahead of the message.
        std::fflush(stdout);
        std::fputs(line, stderr);
    }
    std::fflush(stderr);
    std::_Exit(3);
}

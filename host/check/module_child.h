// Work on one module file in a child process of its own, so that a crash
// of the loader or of module code ends the child and not the program: the
// crash becomes a line naming the stage the child had reached. Natively
// the child is a fork; on Windows it is panel-host.exe itself, started
// with the arguments that make it serve as the child.
#pragma once

#include <functional>
#include <string>
#include <vector>

// What the work tells the process that waits for it.
class ChildReport {
public:
    virtual ~ChildReport() = default;
    // Before each stage that may fail: "load", "module init", "install"...
    virtual void stage(const char* name) = 0;
    // An output line (error: one for standard error).
    virtual void line(const std::string& text, bool error = false) = 0;
};

using ChildWork = std::function<int(ChildReport& report)>;

struct ChildLine {
    std::string text;
    bool error = false;
};

struct ChildOutcome {
    std::vector<ChildLine> lines;   // as the work reported them
    int status = 0;                 // the work's result; 1 when it did not finish
    std::string failure;            // "crashed in install (signal 11)"; empty when it finished
    // What the child wrote on its standard output and error (module code's
    // printing), apart from the report: its first CHILD_OUTPUT_KEPT bytes,
    // and how many there were in all.
    std::string printed;
    unsigned long long printed_bytes = 0;
};

constexpr size_t CHILD_OUTPUT_KEPT = 4096;

// The child's printing as the report quotes it: "NAME: printed: LINE" for
// its first lines, each an excerpt (control bytes as \xNN), and a last
// line with how much more there was; nothing when it printed nothing.
std::vector<std::string> printed_lines(const ChildOutcome& outcome, const std::string& name);

// Runs work in a child process and waits for it (at most timeout_seconds).
// The report comes over a channel of its own: what module code prints
// goes to another (ChildOutcome::printed), and can never pass for a line
// of the report.
// child_args are the program's arguments that make a Windows child run the
// same work (through serve_as_child); natively they are not used.
ChildOutcome run_in_child(const ChildWork& work, const std::vector<std::string>& child_args, int timeout_seconds = 60);

// In a Windows child: runs work, reporting to the parent on standard
// output; a fault ends the process with the exception code. Returns the
// work's status.
int serve_as_child(const ChildWork& work);

// Runs work in this process; its lines go to out, its stages nowhere.
int run_here(const ChildWork& work, std::vector<ChildLine>& out);

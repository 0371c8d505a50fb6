// The scenario room, as the rooms above use it: the script language (this
// header), its one command table (script_commands.h, which the renderer
// and the viewer bind their commands into) and `test` (test_runner.h).
// Other rooms include this header only.
//
// Scenario scripts: one command a line, '#' starts a comment, arguments
// separated by blanks; an argument in double quotes keeps its blanks (\"
// and \\ escape). The runner drives a panel and writes what it shows.
#pragma once

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/core/core.h"
#include "script_commands.h"
#include "test_runner.h"

struct ScriptLine {
    std::string file;
    int number = 0;
    std::vector<std::string> words;
};

// Splits one line into words; false with a reason on an unterminated quote
// or a bad escape.
bool split_script_line(const std::string& text, std::vector<std::string>& words, std::string* error);

// Runs script lines on a panel: each line's command is looked up in the
// table of script_commands.h and carried out by its handler.
class ScenarioRunner {
public:
    // show lines go to out, or into the panel's log when out is null.
    ScenarioRunner(Panel& panel, std::FILE* out);

    // The platform stand-ins' faults; without it "fault" is refused.
    void set_fault_handler(std::function<bool(const std::string& name)> handler) { fault_ = std::move(handler); }
    // The handlers of picture and window rows, from the room that meets
    // their need; each is called with owner, which must outlive the lines
    // run. A name that is no such row is a mistake of the host: logic_error.
    void bind(std::span<const ScriptBinding> bindings, void* owner);
    // Drops the handlers owner bound.
    void unbind(const void* owner);
    // Takes the cycles of "cycle N" instead of running them at once (the
    // viewer paces them); null: run them at once.
    void set_cycle_pacer(std::function<void(int count)> pacer) { pacer_ = std::move(pacer); }
    // The rows of a need without a handler here.
    std::vector<std::string> unbound(ScriptNeeds needs) const;

    // Runs a whole file; false after printing "FILE:LINE: message" to stderr.
    bool run_file(const std::string& path);
    bool run_text(const std::string& file_name, const std::string& text);
    bool run_line(const ScriptLine& line, std::string* error);

    // For the handlers.
    Panel& panel() { return panel_; }
    // A line of output: to out, or into the log.
    void print(const std::string& text);
    void run_cycles(int count);
    const std::function<bool(const std::string&)>& fault_handler() const { return fault_; }
    // The gauge the left button went down on by the last click, and the
    // key switch's position then, until release lets go.
    struct LeftButton {
        std::string pressed_id;
        int key_at_press = 0;
    };
    LeftButton& left_button() { return left_button_; }

private:
    static size_t index_of(const ScriptCommand& row);

    struct Bound {
        ScriptHandler handler = nullptr;
        void* owner = nullptr;
    };

    Panel& panel_;
    std::FILE* out_;
    LeftButton left_button_;
    std::function<bool(const std::string&)> fault_;
    std::function<void(int)> pacer_;
    std::vector<Bound> bound_;   // by row of script_commands()
};

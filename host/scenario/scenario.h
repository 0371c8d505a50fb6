// Scenario scripts: one command a line, '#' starts a comment, arguments
// separated by blanks; an argument in double quotes keeps its blanks (\"
// and \\ escape). The runner drives a panel and writes what it shows.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/core/panel.h"
#include "host/core/text.h"   // the language's numbers: parse_int, parse_number

struct ScriptLine {
    std::string file;
    int number = 0;
    std::vector<std::string> words;
};

// Splits one line into words; false with a reason on an unterminated quote
// or a bad escape.
bool split_script_line(const std::string& text, std::vector<std::string>& words, std::string* error);

class ScenarioRunner {
public:
    using Command = std::function<bool(const ScriptLine& line, std::string* error)>;

    // show lines go to out, or into the panel's log when out is null.
    ScenarioRunner(Panel& panel, std::FILE* out);

    // The platform stand-ins' faults; without it "fault" is refused.
    void set_fault_handler(std::function<bool(const std::string& name)> handler) { fault_ = std::move(handler); }
    // Further commands (the renderer's "png", say).
    void add_command(const std::string& name, Command command) { extra_[name] = std::move(command); }

    // Runs a whole file; false after printing "FILE:LINE: message" to stderr.
    bool run_file(const std::string& path);
    bool run_text(const std::string& file_name, const std::string& text);
    bool run_line(const ScriptLine& line, std::string* error);

private:
    bool place(const ScriptLine& line, std::string* error);
    PlacedGauge* gauge_named(const std::string& id, std::string* error);

    Panel& panel_;
    std::FILE* out_;
    // The gauge the left button went down on by the last click, and the
    // key switch's position then, until release lets go.
    std::string pressed_id_;
    int key_at_press_ = 0;
    std::function<bool(const std::string&)> fault_;
    std::map<std::string, Command> extra_;
};

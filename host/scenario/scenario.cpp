/*
 * Splits scenario scripts into words and carries their lines out on a panel. run_file reads a
 * script, run_text goes through its lines, and run_line looks up the first word in the command
 * table and calls the handler held at the same index in bound_. Panel commands work from
 * construction on; picture and window commands are refused until an owner binds them. A script
 * stops at its first failing line, whose reason goes to stderr.
 */
#include "scenario.h"

#include <sstream>
#include <stdexcept>

#include "host/core/core.h"

bool split_script_line(const std::string& text, std::vector<std::string>& words, std::string* error) {
    words.clear();
    std::string word;
    // in_word tells an empty word from none, so "" yields an empty argument. Quotes may open
    // inside a word: ab"c d" is the single word abc d.
    bool in_word = false, quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // A backslash is special only inside quotes; elsewhere it is an ordinary character.
            if (c == '\\') {
                if (i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
                    word += text[++i];
                } else {
                    if (error) *error = "only \\\" and \\\\ may be escaped inside quotes";
                    return false;
                }
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        // Also ends the line in the middle of a word: a#b leaves a, which is stored after the
        // loop.
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else if (c == '"') {
            quoted = in_word = true;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quoted) {
        if (error) *error = "unterminated quote";
        return false;
    }
    if (in_word) words.push_back(word);
    return true;
}

ScenarioRunner::ScenarioRunner(Panel& panel, std::FILE* out) : panel_(panel), out_(out) {
    // The panel rows carry their own handlers; the others wait to be bound.
    for (const ScriptCommand& row : script_commands()) bound_.push_back({row.handler, nullptr});
}

bool ScenarioRunner::run_file(const std::string& path) {
    std::string text, error;
    if (!read_input_file(path, "the script", text, &error)) {
        // Flushed first so that the output so far comes before the message when both go to one
        // terminal.
        if (out_ != nullptr) std::fflush(out_);
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return run_text(path, text);
}

bool ScenarioRunner::run_text(const std::string& file_name, const std::string& text) {
    std::istringstream lines(text);
    std::string raw;
    ScriptLine line;
    line.file = file_name;
    while (std::getline(lines, raw)) {
        // Blank and comment lines count too, so the number is the line's place in the file.
        ++line.number;
        std::string error;
        if (!split_script_line(raw, line.words, &error) || (!line.words.empty() && !run_line(line, &error))) {
            if (out_ != nullptr) std::fflush(out_);
            std::fprintf(stderr, "%s:%d: %s\n", file_name.c_str(), line.number, error.c_str());
            return false;
        }
    }
    return true;
}

// row must be an element of the table itself, not a copy, for the pointer difference to be its
// index.
size_t ScenarioRunner::index_of(const ScriptCommand& row) {
    return static_cast<size_t>(&row - script_commands().data());
}

// A later binding of the same command replaces the earlier one. When a name is refused, the
// bindings before it in the span remain.
void ScenarioRunner::bind(std::span<const ScriptBinding> bindings, void* owner) {
    for (const ScriptBinding& binding : bindings) {
        const ScriptCommand* row = find_script_command(binding.name);
        if (row == nullptr || row->needs == ScriptNeeds::panel)
            throw std::logic_error(std::string("no picture or window command ") + binding.name + " to bind");
        bound_[index_of(*row)] = {binding.handler, owner};
    }
}

void ScenarioRunner::unbind(const void* owner) {
    // Panel rows have a null owner, so without the second test a null argument would drop their
    // handlers.
    for (Bound& bound : bound_)
        if (bound.owner == owner && owner != nullptr) bound = {};
}

std::vector<std::string> ScenarioRunner::unbound(ScriptNeeds needs) const {
    std::vector<std::string> names;
    std::span<const ScriptCommand> rows = script_commands();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].needs == needs && bound_[i].handler == nullptr) names.push_back(rows[i].name);
    return names;
}

void ScenarioRunner::print(const std::string& text) {
    if (out_ == nullptr) return panel_.log().add(text);
    std::fprintf(out_, "%s\n", text.c_str());
    std::fflush(out_);
}

void ScenarioRunner::run_cycles(int count) {
    if (pacer_)
        pacer_(count);
    else
        panel_.cycle(count);
}

// The line must have at least one word and error must not be null. A known command without a
// handler gets the same message as an unknown one.
bool ScenarioRunner::run_line(const ScriptLine& line, std::string* error) {
    const std::string& name = line.words[0];
    const ScriptCommand* row = find_script_command(name);
    if (row == nullptr || bound_[index_of(*row)].handler == nullptr)
        return *error = "unknown command " + excerpt(name), false;
    const Bound& bound = bound_[index_of(*row)];
    return bound.handler(ScriptCall{*row, line, line.words, *this, bound.owner, error});
}

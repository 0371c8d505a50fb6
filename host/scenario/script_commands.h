// The script commands: one table of every command the scenario language
// has, in every host. A row gives the command's name, its usage line (what
// "usage: " shows after a wrong line, forms apart by " | "), what it needs
// beyond a panel, and its handler.
//
//   panel    the row's own handler carries it out, in every host;
//   picture  the renderer's PanelDrawing binds the handler (the native
//            panel-host draws; panel-host.exe does not, and refuses such a
//            script before it runs);
//   window   the viewer binds it (ScriptPlayer, Viewer): it plays only in
//            panel-host view --script.
//
// A runner without the handler of a row says "unknown command NAME", as
// for a name in no row. Every row is here, in both builds, so that a host
// can tell a command it lacks from a mistake.
//
// Adding a command: its row in SCRIPT_COMMANDS (script_commands.cpp) and its
// handler, a plain function. A panel row names its handler there; a
// picture or window row leaves it null, and the room that meets the need
// names the handler in its ScriptBinding array (PanelDrawing's, the
// player's or the viewer's). Then its row in docs/scenario-scripts.md, in
// the same order (a test holds the two together).
//
// A handler checks its words, says why it refuses (call.usage() for a
// wrong count), and keeps nothing of the call past its return.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

class ScenarioRunner;
struct ScriptLine;

enum class ScriptNeeds : unsigned char { panel, picture, window };

struct ScriptCommand;

// One line being carried out. The handler returns false after putting the
// reason in *error; the runner adds "FILE:LINE: ".
struct ScriptCall {
    const ScriptCommand& command;
    const ScriptLine& line;
    const std::vector<std::string>& words;   // the line's words, the command's name first
    ScenarioRunner& runner;
    void* owner;                             // what bound the handler; null for a panel row
    std::string* error;

    // "usage: " and the row's usage line; false.
    bool usage() const;
    bool fail(std::string why) const {
        *error = std::move(why);
        return false;
    }
};

using ScriptHandler = bool (*)(const ScriptCall& call);

struct ScriptCommand {
    const char* name;
    const char* usage;
    ScriptNeeds needs;
    ScriptHandler handler;   // a panel row's; null for the rows another room binds
};

// A handler another room gives a picture or window row, by the row's name.
struct ScriptBinding {
    const char* name;
    ScriptHandler handler;
};

// Every row, in the order the documentation lists them.
std::span<const ScriptCommand> script_commands();
// The row named name, or null.
const ScriptCommand* find_script_command(std::string_view name);

const char* needs_name(ScriptNeeds needs);

// The first line of a script whose command needs need: its number and
// name. False when there is none, or the script cannot be read (left to
// the run to report).
bool first_line_needing(const std::string& script, ScriptNeeds need, int& number, std::string& name);

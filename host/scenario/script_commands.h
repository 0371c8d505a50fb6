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

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/core.h"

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

// expect-picture's words: the gauge pinned (empty: the whole panel), the
// PNG file as written (ending in .png), and the most a channel may differ
// by in a pixel that agrees (0 to 255).
struct PictureExpectation {
    std::string gauge;
    std::string file;
    int tolerance = 0;
};
// False with the reason (the usage line, or what is wrong).
bool parse_picture_expectation(const std::vector<std::string>& words, PictureExpectation& expectation,
                               std::string* error);
// While this is 1 in the environment (what panel-host test --update sets
// for its runs), expect-picture writes the picture it finds missing or
// different instead of failing.
constexpr const char* UPDATE_PICTURES_VARIABLE = "PANEL_HOST_UPDATE_PICTURES";
// A pinned picture's file: the largest picture drawn, uncompressed, and its chunks.
constexpr ReadBound PICTURE_FILE_BOUND = {static_cast<std::uint64_t>(PLACED_PICTURE_MAX_PIXELS) * 4 + (16u << 20),
                                          "a picture file"};
// Where a picture file named in a script lies: beside the script when relative.
std::string picture_beside(const std::string& script, const std::string& file);

// What `test` looks for in a script before it runs: the pictures its
// expect-picture lines name (as picture_beside finds them) and the texts of
// its expect-warning lines.
struct ScriptExpectations {
    std::vector<std::string> pictures;
    std::vector<std::string> warnings;
};
ScriptExpectations script_expectations(const std::string& script, const std::string& text);

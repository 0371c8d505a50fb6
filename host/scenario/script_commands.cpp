/*
 * Holds the script command table, the handlers of its panel rows, and helpers that scan a script
 * without running it. A handler checks its words, converts them, and acts on the panel it reaches
 * through the call's runner; a false return, with the reason in the call's error, ends the script.
 * click and release share the runner's left button: the one notes the gauge and key position that
 * the other checks and clears. The scanning helpers split lines with the runner's own function, so
 * both see the same words and line numbers.
 */
#include "script_commands.h"

#include <cstring>
#include <filesystem>
#include <sstream>

#include "host/core/core.h"
#include "scenario.h"

// Returns false so that a handler can refuse a line in one statement.
bool ScriptCall::usage() const {
    *error = std::string("usage: ") + command.usage;
    return false;
}

namespace {

// Both limits fit an int, so a number checked against them as long long loses nothing in the cast
// that follows.
constexpr long long COORDINATE_MAX = 1000000;
constexpr long long CYCLES_MAX = 100000000;

// value is left alone on failure, and the reason is already in the call's error.
bool coordinate(const ScriptCall& call, const std::string& text, int& value) {
    long long parsed;
    if (!parse_int(text, parsed) || parsed < -COORDINATE_MAX || parsed > COORDINATE_MAX)
        return call.fail("bad coordinate " + excerpt(text));
    value = static_cast<int>(parsed);
    return true;
}

// On null the reason has been set, so callers just return false.
PlacedGauge* gauge_named(const ScriptCall& call, const std::string& id) {
    PlacedGauge* gauge = call.runner.panel().find_gauge(id);
    if (gauge == nullptr) call.fail("no gauge named " + excerpt(id) + " is placed");
    return gauge;
}

// Takes param and its text off the end first; the number of arguments left then tells which
// optional numbers were given. Two are ID and name, four add X Y, five W and six H. Three are
// refused, since X needs a Y.
bool place(const ScriptCall& call) {
    std::vector<std::string> args(call.words.begin() + 1, call.words.end());
    PlaceRequest request;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "param") {
            // In "ID M!G param TEXT" param is argument 2 of 4, so 2 + 2 matches the size. A text
            // with blanks must be quoted to stay one word.
            if (i + 2 != args.size()) return call.fail("param takes exactly one TEXT, the last argument");
            request.parameter = args[i + 1];
            args.resize(i);
            break;
        }
    }
    if (args.size() != 2 && args.size() != 4 && args.size() != 5 && args.size() != 6) return call.usage();
    request.id = args[0];
    size_t bang = args[1].find('!');
    // The first '!' divides the name and neither side may be empty. A later one stays with the
    // gauge: A!B!C is module A, gauge B!C.
    if (bang == std::string::npos || bang == 0 || bang + 1 == args[1].size())
        return call.fail("expected MODULE!GAUGE, got " + excerpt(args[1]));
    request.module = args[1].substr(0, bang);
    request.gauge = args[1].substr(bang + 1);
    // Filled just as far as arguments were given; the size tests below keep the rest from being
    // read. Request fields without an argument keep their defaults.
    long long numbers[4];
    for (size_t i = 2; i < args.size(); ++i) {
        if (!parse_int(args[i], numbers[i - 2]) || numbers[i - 2] < -COORDINATE_MAX || numbers[i - 2] > COORDINATE_MAX)
            return call.fail("bad number " + excerpt(args[i]));
    }
    if (args.size() >= 4) {
        request.x = static_cast<int>(numbers[0]);
        request.y = static_cast<int>(numbers[1]);
    }
    if (args.size() >= 5) request.width = static_cast<int>(numbers[2]);
    if (args.size() == 6) request.height = static_cast<int>(numbers[3]);
    return call.runner.panel().place(request, call.error) != nullptr;
}

bool set(const ScriptCall& call) {
    const std::vector<std::string>& w = call.words;
    if (w.size() != 3) return call.usage();
    long long token;
    double value;
    // The range is tested before the cast, so -1 or 0x100000000 is refused instead of wrapping
    // round to another token.
    if (!parse_int(w[1], token) || token < 0 || token > 0xFFFFFFFFll) return call.fail("bad token " + excerpt(w[1]));
    if (!parse_number(w[2], value)) return call.fail("bad value " + excerpt(w[2]));
    call.runner.panel().tokens().set(static_cast<u32>(token), value);
    return true;
}

bool cycle(const ScriptCall& call) {
    const std::vector<std::string>& w = call.words;
    long long count = 1;
    // parse_int has to come first, as it fills the count that the range tests read. Zero is
    // accepted.
    if (w.size() > 2 || (w.size() == 2 && (!parse_int(w[1], count) || count < 0 || count > CYCLES_MAX)))
        return call.usage();
    // Goes through the runner and not straight to the panel, so that a cycle pacer can take the
    // count over.
    call.runner.run_cycles(static_cast<int>(count));
    return true;
}

// click and drag: the left button goes down on a gauge, or moves held.
bool pointer_event(const ScriptCall& call, int event) {
    const std::vector<std::string>& w = call.words;
    if (w.size() != 4) return call.usage();
    int x, y;
    PlacedGauge* gauge = gauge_named(call, w[1]);
    // Evaluation stops at the first failure, so the message is about the first bad argument.
    if (gauge == nullptr || !coordinate(call, w[2], x) || !coordinate(call, w[3], y)) return false;
    // Noted after all arguments have passed, so a refused click leaves the button as it was. The
    // key's position must be read before the event below, which may turn the key; release needs
    // the position from before the press.
    if (event == MOUSE_LEFT_PRESS) {
        call.runner.left_button().pressed_id = w[1];
        call.runner.left_button().key_at_press = key_switch_position(call.runner.panel().tokens());
    }
    call.runner.panel().pointer_event(*gauge, x, y, event);
    return true;
}

bool click(const ScriptCall& call) { return pointer_event(call, MOUSE_LEFT_PRESS); }
bool drag(const ScriptCall& call) { return pointer_event(call, MOUSE_LEFT_DRAG); }

// The left button comes up: a key the press turned to START springs back.
bool release(const ScriptCall& call) {
    const std::vector<std::string>& w = call.words;
    if (w.size() != 2) return call.usage();
    // Looked up only so that a gauge that is not placed gets its own message before the button is
    // considered.
    if (gauge_named(call, w[1]) == nullptr) return false;
    ScenarioRunner::LeftButton& button = call.runner.left_button();
    // The latest click counts: after clicks on A and then B, releasing A is refused.
    if (button.pressed_id != w[1]) return call.fail("the left button is not down on " + excerpt(w[1]) + " (click it first)");
    // Clearing the id makes a second release without a new click fail.
    button.pressed_id.clear();
    Panel& panel = call.runner.panel();
    // Compares the key before the press with the key now. The panel is told of the release only
    // when the key springs back.
    if (key_springs_back(button.key_at_press, key_switch_position(panel.tokens())))
        panel.trigger_key_event(KEY_EVENT_STARTER_RELEASED, 0);
    return true;
}

bool kill(const ScriptCall& call) {
    if (call.words.size() != 2) return call.usage();
    return call.runner.panel().kill(call.words[1], call.error);
}

bool unload(const ScriptCall& call) {
    if (call.words.size() != 2) return call.usage();
    return call.runner.panel().unload_module(call.words[1], call.error);
}

bool show(const ScriptCall& call) {
    if (call.words.size() != 2) return call.usage();
    PlacedGauge* gauge = gauge_named(call, call.words[1]);
    if (gauge == nullptr) return false;
    // The lines go through print, so they land in the output file or the panel's log like other
    // script output.
    for (const std::string& text : call.runner.panel().show(*gauge)) call.runner.print(text);
    return true;
}

// A line of its own in the output, for scripts that tell a story.
bool echo(const ScriptCall& call) {
    std::string text;
    // Words are joined by single blanks, so unquoted runs of blanks shrink to one while quoted
    // ones survive. A bare echo prints an empty line.
    for (size_t i = 1; i < call.words.size(); ++i) text += (i > 1 ? " " : "") + call.words[i];
    call.runner.print(text);
    return true;
}

// Logs every service call the gauges make from here on, or no more.
bool trace(const ScriptCall& call) {
    const std::vector<std::string>& w = call.words;
    if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return call.usage();
    call.runner.panel().set_call_trace(w[1] == "on");
    return true;
}

bool fault(const ScriptCall& call) {
    if (call.words.size() != 2) return call.usage();
    // Empty unless the host has set one. "none" is passed on like any other name, so its meaning
    // lies with the handler.
    const auto& handler = call.runner.fault_handler();
    if (!handler) return call.fail("this host has no platform stand-ins to fail");
    if (!handler(call.words[1])) return call.fail("unknown fault " + excerpt(call.words[1]));
    return true;
}

// Read by `test`, which fails a scenario on a gauge's warning that no such
// line expects, and on such a line that no warning met.
bool expect_warning(const ScriptCall& call) {
    // Running the line just checks its form, the same form that script_expectations accepts when
    // it collects the warnings.
    if (call.words.size() != 2) return call.usage();
    if (call.words[1].empty()) return call.fail("expect-warning needs some text of the warning");
    return true;
}

using enum ScriptNeeds;

// A row's position is also its index in the runner's bound_, and a null handler marks a row that
// waits for bind. Names must be unique, because the lookup returns the first match and a second
// row of that name would never be reached.
constexpr ScriptCommand SCRIPT_COMMANDS[] = {
    {.name = "place", .usage = "place ID MODULE!GAUGE [X Y [W [H]]] [param TEXT]", .needs = panel, .handler = place},
    {.name = "set", .usage = "set TOKEN VALUE", .needs = panel, .handler = set},
    {.name = "cycle", .usage = "cycle [N]", .needs = panel, .handler = cycle},
    {.name = "click", .usage = "click ID X Y", .needs = panel, .handler = click},
    {.name = "drag", .usage = "drag ID X Y", .needs = panel, .handler = drag},
    {.name = "release", .usage = "release ID", .needs = panel, .handler = release},
    {.name = "kill", .usage = "kill ID", .needs = panel, .handler = kill},
    {.name = "unload", .usage = "unload MODULE", .needs = panel, .handler = unload},
    {.name = "show", .usage = "show ID", .needs = panel, .handler = show},
    {.name = "echo", .usage = "echo TEXT...", .needs = panel, .handler = echo},
    {.name = "trace", .usage = "trace on | trace off", .needs = panel, .handler = trace},
    {.name = "fault", .usage = "fault NAME | fault none", .needs = panel, .handler = fault},
    {.name = "expect-warning", .usage = "expect-warning TEXT", .needs = panel, .handler = expect_warning},
    // The renderer's (PanelDrawing).
    {.name = "png", .usage = "png FILE", .needs = picture, .handler = nullptr},
    {.name = "darkness", .usage = "darkness day|dusk|night|X", .needs = picture, .handler = nullptr},
    {.name = "expect-picture", .usage = "expect-picture FILE [TOLERANCE] | expect-picture ID FILE [TOLERANCE]",
     .needs = picture, .handler = nullptr},
    // The viewer's: ScriptPlayer's, then Viewer's.
    {.name = "hold", .usage = "hold ID X Y N", .needs = window, .handler = nullptr},
    {.name = "sweep", .usage = "sweep ID X1 Y1 X2 Y2 N", .needs = window, .handler = nullptr},
    {.name = "await", .usage = "await TEXT [N]", .needs = window, .handler = nullptr},
    {.name = "screenshot", .usage = "screenshot FILE", .needs = window, .handler = nullptr},
    {.name = "quit", .usage = "quit", .needs = window, .handler = nullptr},
    {.name = "frame", .usage = "frame FILE", .needs = window, .handler = nullptr},
    {.name = "frames", .usage = "frames", .needs = window, .handler = nullptr},
};

}  // namespace

// The span covers the static table itself, so pointers from find_script_command can be turned into
// indices against it.
std::span<const ScriptCommand> script_commands() { return SCRIPT_COMMANDS; }

// The match is exact, including case; an unknown name gives null.
const ScriptCommand* find_script_command(std::string_view name) {
    for (const ScriptCommand& row : SCRIPT_COMMANDS)
        if (name == row.name) return &row;
    return nullptr;
}

const char* needs_name(ScriptNeeds needs) {
    // Leaving out a default lets a compiler warn when a need is added without a name here.
    switch (needs) {
    case ScriptNeeds::panel: return "panel";
    case ScriptNeeds::picture: return "picture";
    case ScriptNeeds::window: return "window";
    }
    return "?";
}

namespace {

// Each line of a script that has words, with its number; stops when visit
// says so.
void for_each_line(const std::string& text, const std::function<bool(int, const std::vector<std::string>&)>& visit) {
    std::istringstream lines(text);
    std::string raw, error;
    std::vector<std::string> words;
    for (int number = 1; std::getline(lines, raw); ++number) {
        // A line that cannot be split is passed over without a report, but still counted, so the
        // numbers agree with the runner's.
        if (!split_script_line(raw, words, &error) || words.empty()) continue;
        if (!visit(number, words)) return;
    }
}

// A bare ".png" has no name before the ending and does not count; neither does ".PNG".
bool ends_with_png(const std::string& file) { return file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0; }

}  // namespace

bool first_line_needing(const std::string& script, ScriptNeeds need, int& number, std::string& name) {
    std::string text, error;
    // An unreadable script gives false just as one without such a line does, and the reason is
    // dropped. number and name are set only when the result is true.
    if (!read_input_file(script, "the script", text, &error)) return false;
    bool found = false;
    for_each_line(text, [&](int at, const std::vector<std::string>& words) {
        const ScriptCommand* row = find_script_command(words[0]);
        // Here true means go on to the next line; a command missing from the table is passed over.
        if (row == nullptr || row->needs != need) return true;
        number = at, name = words[0], found = true;
        return false;
    });
    return found;
}

bool parse_picture_expectation(const std::vector<std::string>& words, PictureExpectation& expectation,
                               std::string* error) {
    // FILE ends in .png, which tells ID FILE from FILE TOLERANCE.
    size_t count = words.size();
    // words still begins with the command itself, so 2 to 4 words are 1 to 3 arguments. The lookup
    // cannot give null, as the row stands in the table above.
    if (count < 2 || count > 4) return *error = std::string("usage: ") + find_script_command("expect-picture")->usage, false;
    // "expect-picture a.png 5" has three words but the last is no picture, so it reads as file and
    // tolerance. "expect-picture ID a.png" also has three and names a gauge.
    bool gauge = count == 4 || (count == 3 && ends_with_png(words[2]));
    expectation.gauge = gauge ? words[1] : "";
    expectation.file = words[gauge ? 2 : 1];
    expectation.tolerance = 0;
    if (!ends_with_png(expectation.file)) return *error = "expected a FILE.png, got " + excerpt(expectation.file), false;
    // A tolerance is there when one word follows the file: the fourth with a gauge, the third
    // without. Otherwise it stays 0.
    if (count == (gauge ? 4u : 3u)) {
        long long tolerance;
        if (!parse_int(words[count - 1], tolerance) || tolerance < 0 || tolerance > 255)
            return *error = "the tolerance is a channel difference from 0 to 255, got " + excerpt(words[count - 1]), false;
        expectation.tolerance = static_cast<int>(tolerance);
    }
    return true;
}

std::string picture_beside(const std::string& script, const std::string& file) {
    std::filesystem::path path(file);
    // A relative file is taken from the script's folder, not the current one: "../b.png" in
    // "tests/a.txt" becomes "tests/../b.png", which normalises to "b.png".
    if (path.is_absolute()) return file;
    // The script's own path is the user's, taken from where the host was started.
    return user_path((std::filesystem::path(script).parent_path() / path).lexically_normal().string());
}

// text is the script's content, while script is its path, needed to resolve the pictures.
// Expectations are kept in line order, repeats included.
ScriptExpectations script_expectations(const std::string& script, const std::string& text) {
    ScriptExpectations found;
    for_each_line(text, [&](int, const std::vector<std::string>& words) {
        PictureExpectation picture;
        std::string error;
        // Malformed expectations are left out of the result and their reason is dropped.
        if (words[0] == "expect-picture" && parse_picture_expectation(words, picture, &error))
            found.pictures.push_back(picture_beside(script, picture.file));
        else if (words[0] == "expect-warning" && words.size() == 2 && !words[1].empty())
            found.warnings.push_back(words[1]);
        // Going on after a match collects the whole script, unlike first_line_needing, which stops
        // at its first.
        return true;
    });
    return found;
}

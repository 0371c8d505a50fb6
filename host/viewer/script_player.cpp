/*
 * Plays a script in step with the panel's update cycles. load_text splits the text into lines and
 * starts the play; before_cycle, called ahead of each cycle, then spends the cycles owed, ends a
 * hold or sweep, settles an await, and only after that hands further lines to the runner. The
 * runner calls back into the static handlers, which find their player through call.owner and leave
 * behind the state that before_cycle acts on. An error ends the play through fail.
 */
#include "script_player.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "host/core/core.h"

namespace {

// The limits keep the narrowing to int exact and a sweep's end minus its start well within int.
bool parse_coordinate(const std::string& text, int& value) {
    long long parsed;
    if (!parse_int(text, parsed) || parsed < -1000000 || parsed > 1000000) return false;
    value = static_cast<int>(parsed);
    return true;
}

bool parse_cycles(const std::string& text, long long& value) {
    return parse_int(text, value) && value >= 0 && value <= 100000000;
}

}  // namespace

const ScriptBinding ScriptPlayer::COMMANDS[] = {
    {.name = "hold", .handler = hold},
    {.name = "sweep", .handler = sweep},
    {.name = "await", .handler = await},
    {.name = "screenshot", .handler = screenshot},
    {.name = "quit", .handler = quit},
};

ScriptPlayer::ScriptPlayer(ScenarioRunner& runner, Panel& panel, PointerInput& pointer)
    : runner_(runner), panel_(panel), pointer_(pointer) {
    runner_.bind(COMMANDS, this);
    // Lines run outside a play (a test's own) take their cycles at once.
    runner_.set_cycle_pacer([this](int count) {
        // In a play the count is only noted, and before_cycle spends it one cycle at a time.
        if (playing())
            pending_cycles_ = count;
        else
            panel_.cycle(count);
    });
}

// The runner holds this player twice, as the commands' owner and inside the pacer, so both must
// go, and the runner must outlive the player.
ScriptPlayer::~ScriptPlayer() {
    runner_.unbind(this);
    runner_.set_cycle_pacer(nullptr);
}

void ScriptPlayer::load_text(const std::string& name, const std::string& text) {
    name_ = name;
    lines_.clear();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines_.push_back(line);
    next_line_ = 0;
    // Both marks start at the log's present end, so an await can't be met by lines logged before
    // this play.
    command_from_ = previous_from_ = panel_.log().lines().size();
    pending_cycles_ = 0;
    awaiting_ = pointer_held_ = sweeping_ = false;
    error_.clear();
    state_ = State::playing;
}

void ScriptPlayer::fail(const ScriptLine& line, const std::string& why) {
    error_ = line.file + ":" + std::to_string(line.number) + ": " + why;
    state_ = State::failed;
    if (pointer_held_) pointer_.release();
    pointer_held_ = sweeping_ = awaiting_ = false;
}

// Hold takes a gauge, a point and a cycle count; sweep has a second point before the count. Every
// word is checked before the press, so a bad line sends no event. In a play, a count of 0 presses
// and releases with no cycle between.
bool ScriptPlayer::start_pointer(const ScriptCall& call, bool sweep) {
    const std::vector<std::string>& w = call.words;
    if (w.size() != (sweep ? 7u : 5u)) return call.usage();
    PlacedGauge* gauge = panel_.find_gauge(w[1]);
    if (gauge == nullptr) return call.fail("no gauge named " + excerpt(w[1]) + " is placed");
    long long cycles;
    if (!parse_coordinate(w[2], from_x_) || !parse_coordinate(w[3], from_y_)) return call.fail("bad coordinate");
    if (sweep && (!parse_coordinate(w[4], to_x_) || !parse_coordinate(w[5], to_y_))) return call.fail("bad coordinate");
    if (!parse_cycles(w.back(), cycles)) return call.fail("bad cycle count " + w.back());
    pointer_.press(*gauge, from_x_, from_y_);
    pointer_held_ = true;
    sweeping_ = sweep;
    sweep_cycles_ = cycles;
    sweep_step_ = 0;
    pending_cycles_ = cycles;
    return true;
}

bool ScriptPlayer::hold(const ScriptCall& call) { return static_cast<ScriptPlayer*>(call.owner)->start_pointer(call, false); }

bool ScriptPlayer::sweep(const ScriptCall& call) { return static_cast<ScriptPlayer*>(call.owner)->start_pointer(call, true); }

bool ScriptPlayer::await(const ScriptCall& call) {
    ScriptPlayer& player = *static_cast<ScriptPlayer*>(call.owner);
    const std::vector<std::string>& w = call.words;
    long long limit = DEFAULT_AWAIT_CYCLES;
    if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && !parse_cycles(w[2], limit))) return call.usage();
    player.awaiting_ = true;
    player.awaited_ = w[1];
    // The search starts where the log stood before the preceding command, so a line which that
    // command logged at once still counts. The min covers a log that has become shorter since.
    player.await_from_ = std::min(player.previous_from_, player.panel_.log().lines().size());
    player.await_left_ = limit;
    player.await_line_ = call.line;
    return true;
}

bool ScriptPlayer::screenshot(const ScriptCall& call) {
    ScriptPlayer& player = *static_cast<ScriptPlayer*>(call.owner);
    if (call.words.size() != 2) return call.usage();
    if (!player.screenshot_) return call.fail("this viewer takes no screenshots");
    return player.screenshot_(call.words[1], call.error);
}

bool ScriptPlayer::quit(const ScriptCall& call) {
    if (call.words.size() != 1) return call.usage();
    static_cast<ScriptPlayer*>(call.owner)->state_ = State::quit;
    return true;
}

void ScriptPlayer::before_cycle() {
    if (state_ != State::playing) return;
    for (;;) {
        if (pending_cycles_ > 0) {
            --pending_cycles_;
            if (sweeping_ && sweep_cycles_ > 0) {
                ++sweep_step_;
                // A sweep from 10 to 50 over 4 cycles drags to 20, 30, 40 and 50.
                double share = double(sweep_step_) / double(sweep_cycles_);
                pointer_.drag_to(static_cast<int>(std::lround(from_x_ + (to_x_ - from_x_) * share)),
                                 static_cast<int>(std::lround(from_y_ + (to_y_ - from_y_) * share)));
            }
            return;
        }
        if (pointer_held_) {
            // Needed for a sweep of 0 cycles, which took no steps; otherwise the pointer is
            // already there.
            if (sweeping_) pointer_.drag_to(to_x_, to_y_);
            pointer_.release();
            pointer_held_ = sweeping_ = false;
        }
        if (awaiting_) {
            const std::vector<std::string>& log = panel_.log().lines();
            for (size_t i = await_from_; i < log.size(); ++i) {
                if (log[i].find(awaited_) != std::string::npos) {
                    awaiting_ = false;
                    break;
                }
            }
            if (awaiting_) {
                await_from_ = log.size();
                // A limit of 10 lets ten cycles pass and fails at the eleventh look; a limit of 0
                // fails at the first.
                if (await_left_-- <= 0) {
                    fail(await_line_, "no event log line with \"" + awaited_ + "\" came");
                    return;
                }
                return;   // this cycle is spent waiting
            }
        }
        if (next_line_ >= lines_.size()) {
            state_ = State::finished;
            return;
        }
        ScriptLine line;
        line.file = name_;
        line.number = static_cast<int>(++next_line_);
        std::string error;
        if (!split_script_line(lines_[next_line_ - 1], line.words, &error)) {
            fail(line, error);
            return;
        }
        if (line.words.empty()) continue;
        // Lines without words were skipped above, so they don't move the marks that await searches
        // from.
        previous_from_ = command_from_;
        command_from_ = panel_.log().lines().size();
        if (!runner_.run_line(line, &error)) {
            fail(line, error);
            return;
        }
        if (state_ != State::playing) return;
    }
}

// Plays a scenario script in the viewer, paced by its update cycles: a
// `cycle N` takes N of the viewer's cycles (18 a second, or faster at a
// higher speed), so a demonstration can be watched; every other command of
// the host's scripts runs as `run` runs it. The viewer adds:
//
//   hold ID X Y N                press at pixel X, Y of gauge ID, hold for N
//                                cycles (areas that answer repeats repeat), release
//   sweep ID X1 Y1 X2 Y2 N       press at X1, Y1, move to X2, Y2 over N
//                                cycles (levers follow), release
//   await TEXT [N]               wait until an event log line containing TEXT
//                                appears, at most N cycles (default 2160,
//                                two minutes), else the script fails; lines
//                                the command before it logged count too
//   screenshot FILE              writes the panel as it stands as a PNG
//   quit                         ends the script and closes the viewer
//
// and whatever commands the viewer adds of its own (set_command).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/scenario/scenario.h"
#include "pointer_input.h"

constexpr long long DEFAULT_AWAIT_CYCLES = 2160;

class ScriptPlayer {
public:
    enum class State { idle, playing, finished, failed, quit };
    using Screenshot = std::function<bool(const std::string& path, std::string* error)>;

    ScriptPlayer(ScenarioRunner& runner, Panel& panel, PointerInput& pointer);

    void load_text(const std::string& name, const std::string& text);
    void set_screenshot(Screenshot screenshot) { screenshot_ = std::move(screenshot); }
    // A command of the viewer's own: its words (the name first); false with
    // the reason fails the script.
    using Command = std::function<bool(const std::vector<std::string>& words, std::string* error)>;
    void set_command(const std::string& name, Command command) { commands_[name] = std::move(command); }

    // Before each update cycle: runs the script up to the next command that
    // takes cycles. When this leaves it finished, failed or quit, the cycle
    // is no longer the script's.
    void before_cycle();

    State state() const { return state_; }
    bool playing() const { return state_ == State::playing; }
    // "FILE:LINE: message" after a failure.
    const std::string& error() const { return error_; }

private:
    bool run_line(const ScriptLine& line, std::string* error);
    bool start_pointer(const ScriptLine& line, std::string* error);
    void fail(const ScriptLine& line, const std::string& why);

    ScenarioRunner& runner_;
    Panel& panel_;
    PointerInput& pointer_;
    Screenshot screenshot_;
    std::map<std::string, Command> commands_;
    std::string name_;
    std::vector<std::string> lines_;
    size_t next_line_ = 0;
    // The event log's length when the running command began, and when the
    // one before it did.
    size_t command_from_ = 0, previous_from_ = 0;
    State state_ = State::idle;
    std::string error_;

    long long pending_cycles_ = 0;   // owed by the running command
    // await
    bool awaiting_ = false;
    std::string awaited_;
    size_t await_from_ = 0;
    long long await_left_ = 0;
    ScriptLine await_line_;
    // hold and sweep
    bool pointer_held_ = false;
    bool sweeping_ = false;
    int from_x_ = 0, from_y_ = 0, to_x_ = 0, to_y_ = 0;
    long long sweep_cycles_ = 0, sweep_step_ = 0;
};

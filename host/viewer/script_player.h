// Plays a scenario script in the viewer, paced by its update cycles: a
// `cycle N` takes N of the viewer's cycles (18 a second, or faster at a
// higher speed), so a demonstration can be watched; every other command
// runs through the runner as `run` runs it. The player binds the window
// commands hold, sweep, await, screenshot and quit into the runner
// (script_commands.h has their usage); the viewer binds frame and frames.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/scenario/scenario.h"
#include "pointer_input.h"

constexpr long long DEFAULT_AWAIT_CYCLES = 2160;

class ScriptPlayer {
public:
    enum class State { idle, playing, finished, failed, quit };
    using Screenshot = std::function<bool(const std::string& path, std::string* error)>;

    // Binds its commands into runner and paces its cycles until it goes.
    ScriptPlayer(ScenarioRunner& runner, Panel& panel, PointerInput& pointer);
    ~ScriptPlayer();
    ScriptPlayer(const ScriptPlayer&) = delete;
    ScriptPlayer& operator=(const ScriptPlayer&) = delete;

    void load_text(const std::string& name, const std::string& text);
    // What screenshot FILE writes; without it the command fails.
    void set_screenshot(Screenshot screenshot) { screenshot_ = std::move(screenshot); }

    // Before each update cycle: runs the script up to the next command that
    // takes cycles. When this leaves it finished, failed or quit, the cycle
    // is no longer the script's.
    void before_cycle();

    State state() const { return state_; }
    bool playing() const { return state_ == State::playing; }
    // "FILE:LINE: message" after a failure.
    const std::string& error() const { return error_; }

private:
    static const ScriptBinding COMMANDS[];
    static bool hold(const ScriptCall& call);
    static bool sweep(const ScriptCall& call);
    static bool await(const ScriptCall& call);
    static bool screenshot(const ScriptCall& call);
    static bool quit(const ScriptCall& call);
    bool start_pointer(const ScriptCall& call, bool sweep);
    void fail(const ScriptLine& line, const std::string& why);

    ScenarioRunner& runner_;
    Panel& panel_;
    PointerInput& pointer_;
    Screenshot screenshot_;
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

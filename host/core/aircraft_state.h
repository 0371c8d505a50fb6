// What the host's key events do to its token variables: a small model of
// the aircraft, enough for every event the gauges send to have the effect
// a pilot expects.
#pragma once

#include <vector>

#include "token_table.h"

struct KeyEventInfo {
    u32 id;
    const char* effect;
};

// Every key event this system sends, with what it does.
const std::vector<KeyEventInfo>& known_key_events();

// Applies the event; false when the event is not one the model knows
// (it is then only logged).
bool apply_key_event(TokenTable& tokens, u32 key_event, u32 value);

// The key switch (token 132): 0 off, 1 and 2 one magneto, 3 both, 4 start.
constexpr int KEY_SWITCH_BOTH = 3, KEY_SWITCH_START = 4;
// START is spring-loaded, as on a real key: when the starter is let go
// (the start key of the keyboard comes up, or the mouse button that turned
// the key to START), the host sends this event, one step towards off, and
// the key comes back to BOTH.
constexpr u32 KEY_EVENT_STARTER_RELEASED = 0x10062;
int key_switch_position(const TokenTable& tokens);
// Whether letting go now springs the key back: it is at START, and it was
// not when the press that is let go began (so a key already held at START
// by something else stays there).
inline bool key_springs_back(int position_at_press, int position_now) {
    return position_now == KEY_SWITCH_START && position_at_press != KEY_SWITCH_START;
}

// Trim travel of the model: one step per trim event, held within range.
constexpr double TRIM_STEP = 0.01;
constexpr double TRIM_LIMIT = 0.45;

// The live aircraft: what the host runs every update cycle while no script
// plays (a script keeps the tokens it sets).
//
// - The clock: tokens 3, 4 and 5 are the local hour, minute and second,
//   one second every CYCLES_PER_SECOND cycles from the time it was set.
// - The engine stops, and stays stopped, with the mixture at idle cut-off,
//   both magnetos off, or the fuel selector at OFF once the fuel in the
//   lines is used; only the starter, with a magneto on, fuel and mixture,
//   starts it again.
class LiveAircraft {
public:
    static constexpr int CYCLES_PER_SECOND = 18;
    static constexpr int SECONDS_PER_DAY = 24 * 60 * 60;
    static constexpr double MIXTURE_CUT_OFF = 16383.0 * 0.02;   // leaner than this, no fuel reaches the cylinders
    static constexpr int FUEL_LINE_CYCLES = 4 * CYCLES_PER_SECOND;   // what the lines hold, selector at OFF

    // The clock's time, seconds after midnight.
    void set_clock(int seconds_of_day);
    int clock() const { return seconds_; }
    // Before each update cycle.
    void before_cycle(TokenTable& tokens);
    // Why the engine last stopped ("" while it runs or never ran here).
    const char* stop_reason() const { return stop_reason_; }

private:
    int seconds_ = 0;
    int cycle_in_second_ = 0;
    bool clock_shown_ = false;      // tokens 3 to 5 hold the time
    int fuel_left_ = FUEL_LINE_CYCLES;
    const char* stop_reason_ = "";
};

// The engine's speed while no script plays: running, it settles towards a
// speed set by the throttle (and a lean mixture), approaching it
// exponentially; stopped, it runs down, and is then left alone. Within one
// step of token 135 (token 154's speed / 65535) of its target it takes the
// target and holds it, so an engine nobody touches keeps its tachometer
// still.
class EngineModel {
public:
    static constexpr double IDLE_RPM = 650.0, FULL_RPM = 2550.0;
    static constexpr double SETTLE_SECONDS = 0.9;   // how quickly the speed follows
    static constexpr double LEVER_FULL = 16383.0;

    // Before each update cycle, after LiveAircraft::before_cycle. Off (a
    // script plays) or stopped and still, the speed is whatever token 135
    // was set to; set from elsewhere while it turns, it goes on from there.
    void before_cycle(TokenTable& tokens, bool on);
    double rpm() const { return rpm_; }
    // The speed the throttle and mixture ask of a running engine.
    static double target_rpm(const TokenTable& tokens);

private:
    double rpm_ = 0.0;
    bool spinning_ = false;   // running, or running down after a stop
};

// The machine's local time, seconds after midnight.
int local_seconds_of_day();
// "HH:MM:SS" (or "HH:MM") as seconds after midnight; false otherwise.
bool parse_clock(const char* text, int& seconds_of_day);

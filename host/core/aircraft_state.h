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

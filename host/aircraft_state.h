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

// Trim travel of the model: one step per trim event, held within range.
constexpr double TRIM_STEP = 0.01;
constexpr double TRIM_LIMIT = 0.45;

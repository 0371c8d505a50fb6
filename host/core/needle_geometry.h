// How the host turns a needle's value into an angle. Angles are degrees
// clockwise from straight up on the gauge (12 o'clock).
//
// With a table: each row's target, seen from the needle's place, gives the
// row's angle (kept in the row's host_angle); a value between two rows
// turns the needle linearly between their angles, the short way round; a
// value beyond the first or last row holds the needle at that row. A table
// in degrees round a circle (its rows turn the needle by as many degrees as
// their values change, as a card's or a knob's do) does not stop at its end
// rows: values past them go on round, between the last row and the first
// row one turn on, so a card whose rows run 270 .. 0 still turns for 300.
// Without a table the value is the angle itself, in degrees.
//
// Sliders and moving images move their pictures by whole placed pixels,
// as drawing_rules.h says; the renderer draws by these and `show` gives them.
#pragma once

#include "framework/gauge_records.h"
#include "placed_gauge.h"

// Keeps each row's angle in its host_angle, as seen from the needle's place.
void prepare_needle_table(Element* needle);
double needle_angle_for(Element* needle, double value);
// The same angle from the rows' angles as prepare_needle_table kept them:
// no row is looked at again (a cycle turns every needle).
double prepared_needle_angle(Element* needle, double value);
double angle_towards(PixelPoint from, PixelPoint to);

// turn_limit is the most the needle turns in one update, in degrees; 0
// leaves it unlimited.
double limit_turn(double current, double target, u32 turn_limit);

struct PixelShift {
    int x = 0, y = 0;
};
// How far a slider's picture lies from its place, in the gauge's placed
// pixels (a version-610 slider does not move).
PixelShift slider_shift(const PlacedGauge& gauge, const ElementState& state);
// How far a moving image's strip is moved under its window, in pixels of
// the placed strip.
PixelShift strip_shift(const ElementState& state);

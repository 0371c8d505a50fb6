// Paints and parts shared by the module art files.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "canvas.h"

namespace paint {
constexpr Rgb transparent = rgb(0x000000);  // what the host may leave out
constexpr Rgb dark = rgb(0x101010);         // the darkest visible paint
constexpr Rgb panel = rgb(0x3C3F44);
constexpr Rgb panel_light = rgb(0x5A5E64);
constexpr Rgb panel_dark = rgb(0x26282C);
constexpr Rgb radio = rgb(0x2A2C30);
constexpr Rgb white = rgb(0xEEEEE6);
constexpr Rgb grey = rgb(0x9A9EA4);
constexpr Rgb metal = rgb(0xC8CCD0);
constexpr Rgb metal_dark = rgb(0x6E7378);
constexpr Rgb red = rgb(0xC8281E);
constexpr Rgb amber = rgb(0xFFB020);
constexpr Rgb green = rgb(0x30C040);
constexpr Rgb blue = rgb(0x3070F0);
}  // namespace paint

// A point at distance r from (cx, cy) in the direction of a clock hand:
// 0 degrees up, growing clockwise.
Point polar(double cx, double cy, double r, double clock_degrees);

// A panel plate with a raised edge.
void plate(Canvas& c, int x, int y, int w, int h, Rgb face);
void screw(Canvas& c, double cx, double cy, double r);

// Text centred in a box, in the largest of the two fonts that fits, on one
// line or split at a space onto two; ArtError when nothing fits.
void label_in_box(Canvas& c, int x, int y, int w, int h, std::string_view text, Rgb colour);

// A toggle switch seen from the front: the nut, and the bat pointing up or
// down from it, `length` long.
void toggle_switch(Canvas& c, double cx, double cy, double nut_radius, double length, bool up);

// A round knob with grip ridges; the two phases set the ridges half a
// step apart, so that a click seems to turn the knob.
void ridged_knob(Canvas& c, double cx, double cy, double r, int phase, Rgb body);

// A round knob with a white index line towards clock_degrees.
void pointer_knob(Canvas& c, double cx, double cy, double r, double clock_degrees, Rgb body);

// A round lamp lens in its bezel, dim or lit.
void lamp(Canvas& c, double cx, double cy, double r, Rgb colour, bool lit);

// A mechanical click: a sharp transient, then a ringing burst that decays
// fast, then silence; `samples` bytes in all. Deterministic for a seed.
std::vector<std::uint8_t> click_samples(std::size_t samples, double ring_hz, double decay_samples,
                                        std::uint32_t seed);

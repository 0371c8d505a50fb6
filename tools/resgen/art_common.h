// Paints and parts shared by the module art files.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "canvas.h"

namespace paint {
constexpr Rgb transparent = rgb(0x000000);  // what the host leaves out
constexpr Rgb dark = rgb(0x0C0C0C);         // black that shows
constexpr Rgb dial = rgb(0x151617);         // instrument faces
constexpr Rgb panel = rgb(0x3C3F44);
constexpr Rgb panel_light = rgb(0x5A5E64);
constexpr Rgb panel_dark = rgb(0x26282C);
constexpr Rgb radio = rgb(0x2A2C30);
constexpr Rgb white = rgb(0xF2F2EC);
constexpr Rgb grey = rgb(0x9A9EA4);
constexpr Rgb metal = rgb(0xC8CCD0);
constexpr Rgb metal_dark = rgb(0x6E7378);
constexpr Rgb red = rgb(0xD8281E);
constexpr Rgb amber = rgb(0xFFB020);
constexpr Rgb green = rgb(0x2EC44A);
constexpr Rgb blue = rgb(0x3A78F0);
// Markings as the panel's post lights show them at night.
constexpr Rgb night_glow = rgb(0xFFB870);
}  // namespace paint

// Sizes of the labels and figures, in pixels.
namespace type {
constexpr TextStyle tiny{7, true};
constexpr TextStyle small{8, true};
constexpr TextStyle label{9, true};
constexpr TextStyle normal{11, true};
}  // namespace type

// A point at distance r from (cx, cy) in the direction of a clock hand:
// 0 degrees up, growing clockwise.
Point polar(double cx, double cy, double r, double clock_degrees);

// A panel plate: a face that darkens a little downwards, a raised edge.
void plate(Canvas& c, int x, int y, int w, int h, Rgb face);
// A raised (or, sunk = true, recessed) bezel of width t round a box.
void bezel(Canvas& c, double x, double y, double w, double h, double t, double radius, bool sunk);
void screw(Canvas& c, double cx, double cy, double r, double slot_degrees = 45);
// The face of a radio in the stack: dark, shaded top to bottom only (so
// that parts cut from it match wherever they sit along it), its edge, and
// the four screws that hold it in the rack.
void radio_face(Canvas& c, int w, int h);
// A recessed display window, near black inside.
void display_window(Canvas& c, double x, double y, double w, double h);

// Text centred in a box, at the largest size up to `largest` that fits, on
// one line or split at a space onto two; ArtError when nothing fits.
void label_in_box(Canvas& c, int x, int y, int w, int h, std::string_view text, Rgb colour,
                  TextStyle largest = type::label);

// A toggle switch seen from the front: the nut, and the bat pointing up or
// down from it, `length` long, with its shadow on the plate.
void toggle_switch(Canvas& c, double cx, double cy, double nut_radius, double length, bool up);

// A round knob with a knurled rim; the two phases set the knurls half a
// step apart and the index a little further on, so that a click seems to
// turn the knob. The index points towards index_degrees at phase 0.
void ridged_knob(Canvas& c, double cx, double cy, double r, int phase, Rgb body, double index_degrees = 0,
                 Rgb index = paint::white);

// A round knob with a white index line towards clock_degrees.
void pointer_knob(Canvas& c, double cx, double cy, double r, double clock_degrees, Rgb body);

// A round lamp lens in its bezel, dim or lit, with an optional letter.
void lamp(Canvas& c, double cx, double cy, double r, Rgb colour, bool lit, std::string_view letter = {});

// A key's bow, turned towards clock_degrees about the lock at (cx, cy):
// a broad flat head reaching `reach` out, `width` across, with its shadow.
void key_bow(Canvas& c, double cx, double cy, double clock_degrees, double reach, double width);

// A key switch's lock face: a tick and a name (OFF, R, L, BOTH, START; the
// last in red) at each of the five stops, and the chrome-ringed cylinder.
struct KeyLock {
    double x, y;                  // the cylinder's centre
    const double* stops;          // five clock angles, off first
    const double* name_radius;    // where each stop's name sits
    double tick_inner, tick_outer;
    double ring;                  // the chrome ring's radius
};
void key_lock_face(Canvas& c, const KeyLock& lock);

// A mechanical click: a sharp transient, then a ringing burst that decays
// fast, then silence; `samples` bytes in all. Deterministic for a seed.
std::vector<std::uint8_t> click_samples(std::size_t samples, double ring_hz, double decay_samples,
                                        std::uint32_t seed);

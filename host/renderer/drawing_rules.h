// What the renderer makes of an element's draw_flags, and which way a
// needle's bitmap points. Gauge artwork is drawn to these rules.
//
// 0x40000000 hidden: the element itself is not drawn; its children are
//     drawn all the same. The radio gauges hide single links of their
//     chains (a knob picture, a lamp) while the links after them must show.
// 0x1 transparent: pure black (0, 0, 0) pixels of the element's bitmap are
//     not drawn, so whatever lies beneath shows there: the panel behind a
//     root's corners, the face behind an overlay, needle or slider. Art
//     that must show black uses a near black such as (8, 8, 8); overlays
//     are drawn on pure black. A string with 0x1 does not paint a black
//     paper.
// 0x2 erase: the element is drawn afresh over what lies beneath it in every
//     cycle. A gauge drawn again has its root put back wherever its
//     children drew before they are drawn, so bitmaps need nothing more; a string paints its box with paper_colour
//     before its text (unless 0x1 leaves a black paper out).
// 0x4 luminous: lit by the panel lights (token 10). In a dark cockpit
//     (Lighting::darkness above 0) every element is dimmed by the darkness,
//     except luminous ones while the panel lights are on, which keep their
//     own colours. In daylight (darkness 0, the default) nothing changes.
// 0x80 turned from the module's bitmap (needles): the needle is turned and
//     scaled in one step from its full-size bitmap, so a gauge placed at
//     another size keeps the needle's detail; without it the needle turns
//     the host's placed-size picture. Both sample bilinearly with alpha
//     coverage, so every needle has smooth edges.
// 0x4000 smooth scaling (static images, icons, sliders): at a placed size
//     other than the bitmap's, the pictures are resampled from the module's
//     bitmaps by area averaging instead of the host's nearest-pixel copy.
// 0x8000 blank draws nothing (strings): while the text has no character
//     other than blanks the element is not drawn at all, paper included,
//     so a readout that is switched off leaves no box behind.
//
// Needle bitmaps point from the pivot along +x (to the right) at rest,
// except a bitmap at least twice as tall as it is wide, which points up
// (-y). The host's needle angle is clockwise from straight up, so a
// right-pointing bitmap is drawn turned by angle - 90 degrees and an
// up-pointing one by the angle itself. The pivot pixel's centre sits on
// the centre of the place pixel.
//
// Moving images: the strip is seen through its window picture (the
// bitmap after the strip's), placed at the element's place; the window is
// a stencil: the strip shows where the window's pixels are not pure black
// and nothing is drawn where they are; the window's own colours are never
// drawn. The strip moves by (value - min) / (max - min), held to 0..1,
// times (strip size - window size), whole pixels: at min its top-left
// corner is at the window's, at max its bottom-right corner is at the
// window's. A range of 0 (min equal to max) does not move it.
//
// Icons show picture index = value (truncated, held to 0..count - 1; with
// selector_mode 1 the value is first scaled so that selector_range selects
// the last picture). Sliders move by value x scale bitmap pixels along each
// axis, scaled with the gauge. Strings: see text.h for the face and
// layout; the font's pixel size is 0.8 of the box height, smaller if
// char_capacity digits would not fit across the box.
#pragma once

#include "framework/gauge_abi.h"

constexpr u32 DRAW_TRANSPARENT = 0x1;
constexpr u32 DRAW_ERASE = 0x2;
constexpr u32 DRAW_LUMINOUS = 0x4;
constexpr u32 DRAW_TURN_FROM_BITMAP = 0x80;
constexpr u32 DRAW_SMOOTH_SCALING = 0x4000;
constexpr u32 DRAW_BLANK_NOTHING = 0x8000;

// True when a needle bitmap of this size points up at rest (else right).
constexpr bool needle_points_up(int width, int height) { return height >= 2 * width; }

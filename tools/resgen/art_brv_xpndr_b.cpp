// Artwork of the transponder module: the face, the second picture of the
// digit knobs, the reply lamp and the power knob at on (24-bit).
//
// The icons replace part of the face, so each is cut from the face drawn
// without its moving parts, with the part drawn in its other state. The
// face coordinates below are where the gauge places its elements. The host
// draws the code digits without paper, white, over the face's windows.
#include <cmath>

#include "art.h"
#include "art_common.h"

namespace {

constexpr int face_w = 479, face_h = 119;
constexpr Point knob_corners[] = {{166, 55}, {243, 55}, {319, 55}, {394, 55}};
constexpr int digit_x[] = {170, 245, 324, 396};
constexpr int digit_box = 30;
// The windows, bezel included, end above the knob pictures, whose offsets
// from their digits differ, so that one knob picture fits all four knobs.
constexpr int window_top = 23, window_bottom = 52;
constexpr Point lamp_corner{43, 13};
constexpr Point power_corner{50, 49};
constexpr double knob_r = 13;
constexpr double power_off_angle = 213, power_on_angle = 279;

Point knob_centre(Point corner) { return {corner.x + 16, corner.y + 15}; }
Point power_centre() { return {power_corner.x + 18.5, power_corner.y + 18.5}; }

void base(Canvas& c) {
    radio_face(c, face_w, face_h);
    c.text(300, 15, "TRANSPONDER", paint::white, type::label);
    c.text(380, 15, "ATC", paint::grey, type::label);

    // Reply lamp, ident button, power knob and its stops.
    c.text_centred(53, 40, "REPLY", paint::grey, type::tiny);
    bezel(c, 103, 9, 32, 19, 2, 3, false);
    c.rounded_rect(105, 11, 28, 15, 2, [](Point p) { return mix(rgb(0x5A5E64), rgb(0x34373C), (p.y - 11) / 15); });
    c.text_centred(119, 18.5, "IDT", paint::white, type::small);
    c.text_centred(28, 62, "ON", paint::white, type::small);
    c.text_centred(45, 104, "OFF", paint::white, type::small);
    for (double a : {power_off_angle, power_on_angle}) {
        Point in = polar(power_centre().x, power_centre().y, 17, a);
        Point out = polar(power_centre().x, power_centre().y, 21, a);
        c.line(in.x, in.y, out.x, out.y, 2, paint::white);
    }

    // One display window per code digit.
    for (int x : digit_x) display_window(c, x - 1, window_top, digit_box + 2, window_bottom - window_top);
    c.text_centred(digit_x[0] - 14, 40, "CODE", paint::grey, type::tiny);
    for (Point corner : knob_corners) {
        Point k = knob_centre(corner);
        c.text_centred(corner.x - 7, k.y + 17, "-", paint::grey, type::label);
        c.text_centred(corner.x + 39, k.y + 17, "+", paint::grey, type::label);
    }
}

void digit_knob(Canvas& c, Point corner, int phase) {
    Point k = knob_centre(corner);
    ridged_knob(c, k.x, k.y, knob_r, phase, rgb(0x5A5E64));
}

void reply_lamp(Canvas& c, bool lit) { lamp(c, lamp_corner.x + 10, lamp_corner.y + 10, 9.5, paint::amber, lit, "R"); }

void power_knob(Canvas& c, bool on) {
    pointer_knob(c, power_centre().x, power_centre().y, 14, on ? power_on_angle : power_off_angle, rgb(0x4A4E54));
}

void face(Canvas& c, const BitmapRequest&) {
    base(c);
    for (Point corner : knob_corners) digit_knob(c, corner, 0);
    reply_lamp(c, false);
    power_knob(c, false);
}

// The one knob picture serves all four knobs; their surroundings match.
void knob_turned(Canvas& c, const BitmapRequest&) {
    c.set_origin(int(knob_corners[3].x), int(knob_corners[3].y));
    base(c);
    digit_knob(c, knob_corners[3], 1);
}

void reply_lamp_lit(Canvas& c, const BitmapRequest&) {
    c.set_origin(int(lamp_corner.x), int(lamp_corner.y));
    base(c);
    reply_lamp(c, true);
}

void power_on(Canvas& c, const BitmapRequest&) {
    c.set_origin(int(power_corner.x), int(power_corner.y));
    base(c);
    power_knob(c, true);
}

const ArtRegistration registrations[] = {
    {"xpndr_face", face},
    {"xpndr_knob_turned", knob_turned},
    {"xpndr_reply_lamp_lit", reply_lamp_lit},
    {"xpndr_power_on", power_on},
};

}  // namespace

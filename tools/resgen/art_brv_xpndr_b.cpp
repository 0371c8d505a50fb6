// Artwork of the transponder module: the face, the second picture of the
// digit knobs, the reply lamp and the power knob at on (24-bit).
//
// The icons replace part of the face, so each is cut from the face drawn
// without its moving parts, with the part drawn in its other state. The
// face coordinates below are where the gauge places its elements.
#include <cmath>

#include "art.h"
#include "art_common.h"

namespace {

constexpr int face_w = 479, face_h = 119;
constexpr Point knob_corners[] = {{166, 55}, {243, 55}, {319, 55}, {394, 55}};
constexpr int digit_x[] = {170, 245, 324, 396};
constexpr int digit_y = 27;
constexpr Point lamp_corner{43, 13};
constexpr Point power_corner{50, 49};
constexpr double knob_r = 12.5;
constexpr double power_off_angle = 213, power_on_angle = 279;

Point knob_centre(Point corner) { return {corner.x + 16, corner.y + 15}; }
Point power_centre() { return {power_corner.x + 18.5, power_corner.y + 18.5}; }

void base(Canvas& c) {
    plate(c, 0, 0, face_w, face_h, paint::radio);
    c.bevel(3, 3, face_w - 6, face_h - 6, shade(paint::radio, 0.6), shade(paint::radio, 1.4));
    for (Point p : {Point{9, 9}, Point{face_w - 9.0, 9}, Point{9, face_h - 9.0}, Point{face_w - 9.0, face_h - 9.0}})
        screw(c, p.x, p.y, 3.5);
    c.text(270, 10, "TRANSPONDER", paint::white);

    // Reply lamp bezel, ident button, power knob labels.
    c.text(68, 20, "REPLY", paint::grey, Font::small);
    c.rect(105, 11, 28, 15, paint::metal_dark);
    c.bevel(105, 11, 28, 15, paint::metal, paint::panel_dark);
    c.text_centred(119, 18.5, "IDT", paint::white, Font::small);
    c.text_centred(30, 64, "ON", paint::white);
    c.text_centred(46, 102, "OFF", paint::white);
    for (double a : {power_off_angle, power_on_angle}) {
        Point in = polar(power_centre().x, power_centre().y, 17, a);
        Point out = polar(power_centre().x, power_centre().y, 21, a);
        c.line(in.x, in.y, out.x, out.y, 2, paint::white);
    }

    // Code windows on one dark glass band, so that every knob has the same
    // surroundings (the knob pictures reach up to the band): the host draws
    // the digits on black paper.
    c.rect(160, 21, 276, 37, paint::dark);
    for (int x : digit_x) {
        c.rect(x - 2, digit_y - 2, 34, 2, paint::panel_dark);
        c.rect(x - 2, digit_y, 2, 54 - digit_y, paint::panel_dark);
        c.rect(x + 30, digit_y, 2, 54 - digit_y, paint::panel_dark);
    }
    for (Point corner : knob_corners) {
        Point k = knob_centre(corner);
        c.text_centred(k.x - 24, k.y + 20, "-", paint::grey);
        c.text_centred(k.x + 24, k.y + 20, "+", paint::grey);
    }
}

void digit_knob(Canvas& c, Point corner, int phase) {
    Point k = knob_centre(corner);
    ridged_knob(c, k.x, k.y, knob_r, phase, paint::metal_dark);
}

void reply_lamp(Canvas& c, bool lit) { lamp(c, lamp_corner.x + 10, lamp_corner.y + 10, 9, paint::amber, lit); }

void power_knob(Canvas& c, bool on) {
    pointer_knob(c, power_centre().x, power_centre().y, 14, on ? power_on_angle : power_off_angle, paint::metal_dark);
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

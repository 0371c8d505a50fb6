// Artwork of the ADF module (24-bit): the radio's face, knob and mode knob
// pictures; the indicator's face, card, pointer, knob, card ring and fixed
// overlay, each in a day set and a lit night set (the panel-light set).
//
// Radio icons replace part of the face, so each is cut from the face drawn
// without its moving parts. Indicator needles, rings and the overlay stand
// on black.
//
// The card is a needle turned by the host through the gauge's table, whose
// rows put heading 0 towards the bottom, 90 to the right, 180 to the top and
// 270 to the left of the pivot. Drawn with the rule the tachometer needle
// implies (the picture's +x axis points at the table's target), heading h
// must sit at clock angle h - 90 on the card picture: 090 at the top of the
// unturned picture, so that the heading set always reads at the top. The
// bearing pointer has no table and is drawn pointing up.
#include <cmath>
#include <string>

#include "art.h"
#include "art_common.h"

namespace {

// ---- Radio ------------------------------------------------------------------

constexpr int radio_w = 479, radio_h = 204;
constexpr int digit_x[] = {189, 226, 264};
constexpr int digit_y = 42;
constexpr Point knob_corners[] = {{123, 88}, {212, 88}, {294, 88}};  // hundreds, tens, units
constexpr double knob_r = 18;
constexpr Point mode_corner{56, 144};
constexpr double mode_x = 56 + 28.5, mode_y = 144 + 27;
constexpr double mode_angles[] = {254, 287, 347};  // off, position 1, position 2

Point knob_centre(Point corner) { return {corner.x + 22.5, corner.y + 22}; }

void radio_base(Canvas& c) {
    plate(c, 0, 0, radio_w, radio_h, paint::radio);
    c.bevel(3, 3, radio_w - 6, radio_h - 6, shade(paint::radio, 0.6), shade(paint::radio, 1.4));
    for (Point p : {Point{9, 9}, Point{radio_w - 9.0, 9}, Point{9, radio_h - 9.0}, Point{radio_w - 9.0, radio_h - 9.0}})
        screw(c, p.x, p.y, 3.5);
    c.text(30, 20, "ADF", paint::white, Font::normal, 2);
    c.text(360, 52, "KHZ", paint::white);

    c.rect(176, 33, 130, 48, paint::dark);
    for (int x : digit_x) {
        c.rect(x - 2, digit_y - 2, 34, 2, paint::panel_dark);
        c.rect(x - 2, digit_y + 30, 34, 2, paint::panel_dark);
        c.rect(x - 2, digit_y, 2, 30, paint::panel_dark);
        c.rect(x + 30, digit_y, 2, 30, paint::panel_dark);
    }
    for (Point corner : knob_corners) {
        Point k = knob_centre(corner);
        c.text_centred(k.x - 26, k.y + 28, "-", paint::grey);
        c.text_centred(k.x + 26, k.y + 28, "+", paint::grey);
    }
    // The mode knob's stops, named at their click areas.
    c.text_centred(43, 183, "OFF", paint::white, Font::small);
    c.text_centred(46, 159, "ADF", paint::white, Font::small);
    c.text_centred(77, 139, "BFO", paint::white, Font::small);
    for (double a : mode_angles) {
        Point in = polar(mode_x, mode_y, 21, a), out = polar(mode_x, mode_y, 25, a);
        c.line(in.x, in.y, out.x, out.y, 2, paint::white);
    }
}

void digit_knob(Canvas& c, Point corner, int phase) {
    Point k = knob_centre(corner);
    ridged_knob(c, k.x, k.y, knob_r, phase, paint::metal_dark);
}

void mode_knob(Canvas& c, int position) { pointer_knob(c, mode_x, mode_y, 19, mode_angles[position], paint::metal_dark); }

void radio_face(Canvas& c, const BitmapRequest&) {
    radio_base(c);
    for (Point corner : knob_corners) digit_knob(c, corner, 0);
    mode_knob(c, 0);
}

// The one knob picture serves the three knobs; their surroundings match.
void radio_knob_turned(Canvas& c, const BitmapRequest&) {
    c.set_origin(int(knob_corners[2].x), int(knob_corners[2].y));
    radio_base(c);
    digit_knob(c, knob_corners[2], 1);
}

template <int Position>
void radio_mode(Canvas& c, const BitmapRequest&) {
    c.set_origin(int(mode_corner.x), int(mode_corner.y));
    radio_base(c);
    mode_knob(c, Position);
}

// ---- Indicator ----------------------------------------------------------------

constexpr double dial_x = 126, dial_y = 128;

struct Set {
    Rgb ink;    // markings
    Rgb paper;  // card and dial
};
constexpr Set day{paint::white, rgb(0x1A1A1C)};
constexpr Set night{rgb(0xFFA040), rgb(0x1E1612)};

void indicator_face(Canvas& c, const Set& s) {
    c.fill(paint::panel_dark);
    c.disc(dial_x, dial_y, 121, paint::metal_dark);
    c.disc(dial_x, dial_y, 116, s.paper);
    for (int a = 0; a < 360; a += 45) {
        Point in = polar(dial_x, dial_y, 106, a), out = polar(dial_x, dial_y, 114, a);
        c.line(in.x, in.y, out.x, out.y, 2.5, s.ink);
    }
    for (Point p : {Point{10, 10}, Point{242, 10}, Point{10, 242}, Point{242, 242}}) screw(c, p.x, p.y, 4);
    // The heading knob's recess, lower left.
    c.disc(26, 224, 24, paint::dark);
    c.text_centred(58, 240, "HDG", s.ink, Font::small);
    c.text_centred(190, 243, "ADF", s.ink);
}

// Heading h sits at clock angle h - 90 (see the top of the file).
void card(Canvas& c, const BitmapRequest& r, const Set& s) {
    double cx = r.width / 2.0 - 1, cy = r.height / 2.0 - 1;  // the pivot, 102, 102
    c.disc(cx + 0.5, cy + 0.5, 100, s.paper);
    const char* names[] = {"N", "3", "6", "E", "12", "15", "S", "21", "24", "W", "30", "33"};
    for (int h = 0; h < 360; h += 5) {
        double a = h - 90.0;
        double len = h % 30 == 0 ? 12 : h % 10 == 0 ? 8 : 5;
        Point in = polar(cx + 0.5, cy + 0.5, 99 - len, a), out = polar(cx + 0.5, cy + 0.5, 99, a);
        c.line(in.x, in.y, out.x, out.y, h % 10 == 0 ? 2 : 1, s.ink);
        if (h % 30 == 0) {
            Point at = polar(cx + 0.5, cy + 0.5, 76, a);
            c.text_rotated(at.x, at.y, a, names[h / 30], h % 90 == 0 ? paint::amber : s.ink, Font::normal, 2);
        }
    }
}

// Arrow head at the top, pivot (7, 76), tail at the bottom.
void pointer(Canvas& c, const BitmapRequest& r, const Set& s) {
    double cx = r.width / 2.0;
    Rgb colour = mix(s.ink, paint::amber, 0.5);
    c.polygon({{cx, 0}, {double(r.width), 22}, {0, 22}}, colour);
    c.rect(int(cx) - 2, 20, 4, r.height - 30, colour);
    c.polygon({{cx - 2, r.height - 12.0}, {cx + 2, r.height - 12.0}, {double(r.width) - 1, double(r.height)},
               {cx, r.height - 5.0}, {1, double(r.height)}},
              colour);
    c.disc(7.5, 76.5, 5, paint::metal_dark);
}

// Knob with its index along +x (its table turns it with the card).
void knob(Canvas& c, const BitmapRequest&, const Set& s) {
    ridged_knob(c, 25.5, 25.5, 22, 0, paint::metal_dark);
    c.line(30, 25.5, 45, 25.5, 3, s.ink);
}

// The ring stays still over the card: the lubber mark at the top and the
// 45-degree marks; transparent inside.
void ring(Canvas& c, const BitmapRequest&, const Set& s) {
    double cx = dial_x - 23, cy = dial_y - 27;
    c.ring(cx, cy, 103, 100.5, paint::metal_dark);
    c.polygon({{cx, cy - 86}, {cx - 6, cy - 100}, {cx + 6, cy - 100}}, paint::amber);
    for (int a = 45; a < 360; a += 45) {
        Point p = polar(cx, cy, 97, a);
        c.disc(p.x, p.y, 2, s.ink);
    }
}

// A small placard on the upper left of the bezel.
void fixed_overlay(Canvas& c, const BitmapRequest&) {
    c.rect(2, 4, 30, 13, paint::metal);
    c.bevel(2, 4, 30, 13, paint::white, paint::metal_dark);
    c.text_centred(17, 10.5, "ADF", paint::dark);
}

const ArtRegistration registrations[] = {
    {"adf_radio_face", radio_face},
    {"adf_radio_knob_turned", radio_knob_turned},
    {"adf_radio_mode_1", radio_mode<1>},
    {"adf_radio_mode_2", radio_mode<2>},
    {"adf_face", [](Canvas& c, const BitmapRequest&) { indicator_face(c, day); }},
    {"adf_face_night", [](Canvas& c, const BitmapRequest&) { indicator_face(c, night); }},
    {"adf_card", [](Canvas& c, const BitmapRequest& r) { card(c, r, day); }},
    {"adf_card_night", [](Canvas& c, const BitmapRequest& r) { card(c, r, night); }},
    {"adf_pointer", [](Canvas& c, const BitmapRequest& r) { pointer(c, r, day); }},
    {"adf_pointer_night", [](Canvas& c, const BitmapRequest& r) { pointer(c, r, night); }},
    {"adf_knob", [](Canvas& c, const BitmapRequest& r) { knob(c, r, day); }},
    {"adf_knob_night", [](Canvas& c, const BitmapRequest& r) { knob(c, r, night); }},
    {"adf_card_ring", [](Canvas& c, const BitmapRequest& r) { ring(c, r, day); }},
    {"adf_card_ring_night", [](Canvas& c, const BitmapRequest& r) { ring(c, r, night); }},
    {"adf_fixed_overlay", fixed_overlay},
};

}  // namespace

// Artwork of the ADF module (24-bit): the radio's face, knob and mode knob
// pictures; the indicator's face, card, pointer, knob, card ring and fixed
// overlay, in a day set and a night set (the set the panel lights select,
// drawn as lit from within: dark faces, markings glowing warm).
//
// Radio icons replace part of the face, so each is cut from the face drawn
// without its moving parts. Indicator needles, rings and the overlay stand
// on black.
//
// The card is a needle the host turns through the gauge's table: a value's
// angle is the direction of its row's target from the needle's place,
// linear between rows, held at the first row's above 270. The 206 x 206
// picture is square, so it points along +x at rest and is drawn turned by
// that angle less 90 degrees. A mark drawn at clock angle a on the picture
// is then seen at a + angle - 90, so heading h, which must read under the
// lubber line at the top when the card is set to h, sits at 90 - angle(h):
// 270 degrees from the top of the picture for heading 0, 90 for 180. The
// headings past the table's last row (271 to 359) take the rest of the
// circle evenly. The bearing pointer has no table (its value is its angle)
// and, twice as tall as wide, is drawn pointing up.
#include <cmath>
#include <iterator>
#include <string>

#include "art.h"
#include "art_common.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// ---- Radio ------------------------------------------------------------------

constexpr int radio_w = 479, radio_h = 204;
constexpr Point knob_corners[] = {{123, 88}, {212, 88}, {294, 88}};  // hundreds, tens, units
constexpr double knob_r = 18.5;
constexpr Point mode_corner{56, 144};
constexpr double mode_x = 56 + 28.5, mode_y = 144 + 27;
constexpr double mode_angles[] = {254, 287, 347};  // off, position 1, position 2

Point knob_centre(Point corner) { return {corner.x + 22.5, corner.y + 22}; }

void radio_base(Canvas& c) {
    radio_face(c, radio_w, radio_h);
    c.text(28, 34, "ADF", paint::white, {20, true});
    c.text(28, 50, "RECEIVER", paint::grey, type::small);

    // The frequency window; the host writes each digit at the left of its
    // box, white on the window's black.
    display_window(c, 180, 36, 116, 42);
    c.text(306, 62, "kHz", paint::white, type::normal);
    c.text_centred(238, 30, "FREQUENCY", paint::grey, type::tiny);
    for (Point corner : knob_corners) {
        Point k = knob_centre(corner);
        c.text_centred(corner.x - 6, k.y + 20, "-", paint::grey, type::label);
        c.text_centred(corner.x + 51, k.y + 20, "+", paint::grey, type::label);
    }
    c.text_centred(knob_centre(knob_corners[0]).x, 146, "100", paint::grey, type::tiny);
    c.text_centred(knob_centre(knob_corners[1]).x, 146, "10", paint::grey, type::tiny);
    c.text_centred(knob_centre(knob_corners[2]).x, 146, "1", paint::grey, type::tiny);

    // The mode knob's stops, named at their click areas.
    c.text_centred(40, 187, "OFF", paint::white, type::small);
    c.text_centred(40, 159, "ADF", paint::white, type::small);
    c.text_centred(80, 138, "BFO", paint::white, type::small);
    for (double a : mode_angles) {
        Point in = polar(mode_x, mode_y, 21, a), out = polar(mode_x, mode_y, 26, a);
        c.line(in.x, in.y, out.x, out.y, 2, paint::white);
    }
    c.text_centred(128, 186, "MODE", paint::grey, type::tiny);

    // The right side: volume and test, for the look of the set.
    pointer_knob(c, 420, 110, 17, 200, rgb(0x4A4E54));
    c.text_centred(420, 142, "VOL", paint::grey, type::tiny);
    bezel(c, 396, 40, 48, 20, 2, 3, false);
    c.rounded_rect(398, 42, 44, 16, 2, [](Point p) { return mix(rgb(0x5A5E64), rgb(0x34373C), (p.y - 42) / 16); });
    c.text_centred(420, 50, "TEST", paint::white, type::tiny);
}

void digit_knob(Canvas& c, Point corner, int phase) {
    Point k = knob_centre(corner);
    ridged_knob(c, k.x, k.y, knob_r, phase, rgb(0x5A5E64));
}

void mode_knob(Canvas& c, int position) { pointer_knob(c, mode_x, mode_y, 19, mode_angles[position], rgb(0x4A4E54)); }

void radio_face_picture(Canvas& c, const BitmapRequest&) {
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

// The card needles' place and the centre of its pixel, where the card turns.
constexpr int card_place_x = 126, card_place_y = 128;
constexpr double dial_x = card_place_x + 0.5, dial_y = card_place_y + 0.5;

struct Row {
    int x, y;
    double value;
};
constexpr Row card_table[] = {{7, 125, 270}, {127, 0, 180}, {250, 125, 90}, {126, 243, 0}};

double row_angle(const Row& r) {
    return std::atan2(r.x - card_place_x, -(r.y - card_place_y)) * 180.0 / pi;
}

// The host's angle for a card value within the table, 0 to 270.
double card_angle(double value) {
    double angle = row_angle(card_table[0]);
    if (value >= card_table[0].value) return angle;
    for (std::size_t i = 0; i + 1 < std::size(card_table); ++i) {
        double step = std::remainder(row_angle(card_table[i + 1]) - row_angle(card_table[i]), 360.0);
        double high = card_table[i].value, low = card_table[i + 1].value;
        if (value >= low) return angle + step * (value - high) / (low - high);
        angle += step;
    }
    return angle;
}

// Clock angle on the unturned card picture of the mark for heading h.
double card_mark_angle(double h) {
    if (h <= 270) return 90 - card_angle(h);
    double at_270 = 90 - card_angle(270), at_360 = 90 - card_angle(0) + 360;
    return at_270 + (at_360 - at_270) * (h - 270) / 90;
}

struct Set {
    Rgb ink;      // markings
    Rgb glow;     // their halo at night; the paper at day
    Rgb paper;    // card and dial
    Rgb bezel;    // the case
    Rgb pointer;
    Rgb lubber;
    bool night;
};
constexpr Set day{paint::white, rgb(0x181818), rgb(0x181818), rgb(0x2C2E32), rgb(0xF4E27A), rgb(0xFF8A20), false};
constexpr Set night{paint::night_glow, rgb(0x4A2A14), rgb(0x140E0B), rgb(0x1C1714), rgb(0xFFC060), rgb(0xFF7A30),
                    true};

// Text that glows at night: a dim halo round the figure.
void glowing_text(Canvas& c, const Set& s, double cx, double cy, double degrees, std::string_view text, TextStyle style) {
    if (s.night)
        for (Point d : {Point{-1, 0}, Point{1, 0}, Point{0, -1}, Point{0, 1}})
            c.text_rotated(cx + d.x, cy + d.y, degrees, text, s.glow, style);
    c.text_rotated(cx, cy, degrees, text, s.ink, style);
}

void glowing_line(Canvas& c, const Set& s, Point a, Point b, double width) {
    if (s.night) c.line(a.x, a.y, b.x, b.y, width + 2.2, s.glow);
    c.line(a.x, a.y, b.x, b.y, width, s.ink);
}

void indicator_face(Canvas& c, const Set& s) {
    // A square case with rounded corners, screwed to the panel.
    c.set_matte(paint::panel_dark);
    c.rounded_rect(0, 0, 252, 252, 20, [&](Point p) { return mix(shade(s.bezel, 1.6), shade(s.bezel, 0.6), p.y / 252); });
    c.set_matte({});
    c.rounded_rect(2, 2, 248, 248, 18, s.bezel);
    for (Point p : {Point{14, 14}, Point{238, 14}, Point{14, 238}, Point{238, 238}}) screw(c, p.x, p.y, 5);
    // The dial opening: a bezel ring round the card.
    c.shape(0, 0, 252, 252, [](Point p) { return disc_distance(p, dial_x, dial_y, 116); },
            [&](Point p) { return mix(shade(s.bezel, 0.5), shade(s.bezel, 1.8), std::clamp((p.y - 12) / 232, 0.0, 1.0)); });
    c.disc(dial_x, dial_y, 112, shade(s.bezel, 0.8));
    c.disc(dial_x, dial_y, 104, s.paper);
    // The heading knob's recess, lower left, and the legends.
    c.disc(26.5, 224.5, 25, shade(s.bezel, 0.45));
    c.disc(26.5, 224.5, 23.5, rgb(0x0E0E0F));
    glowing_text(c, s, 64, 243, 0, "HDG", type::small);
    glowing_text(c, s, 214, 243, 0, "ADF", type::label);
}

void card(Canvas& c, const BitmapRequest& r, const Set& s) {
    // The pivot (102, 102) of the 206 x 206 picture.
    double cx = r.width / 2.0 - 0.5, cy = r.height / 2.0 - 0.5;
    c.disc(cx, cy, 99.5, s.paper);
    const char* names[] = {"N", "3", "6", "E", "12", "15", "S", "21", "24", "W", "30", "33"};
    for (int h = 0; h < 360; h += 5) {
        double a = card_mark_angle(h);
        bool ten = h % 10 == 0, thirty = h % 30 == 0;
        double inner = thirty ? 79 : ten ? 84 : 89;
        glowing_line(c, s, polar(cx, cy, inner, a), polar(cx, cy, 98.5, a), ten ? 2.0 : 1.2);
    }
    for (int h = 0; h < 360; h += 30) {
        double a = card_mark_angle(h);
        bool cardinal = h % 90 == 0;
        Point at = polar(cx, cy, cardinal ? 66 : 67, a);
        glowing_text(c, s, at.x, at.y, a, names[h / 30], cardinal ? TextStyle{19, true} : TextStyle{15, true});
    }
}

// Arrow head at the top, pivot (7, 76), tail at the bottom, on black.
void pointer(Canvas& c, const BitmapRequest& r, const Set& s) {
    double cx = r.width / 2.0, h = r.height;
    Rgb body = s.pointer, edge = shade(s.pointer, 0.6);
    // A long arrow to the station; the tail is a plain bar with a crosspiece,
    // so that head and tail are told apart at a glance.
    c.polygon({{cx, 0.5}, {cx + 6.5, 26}, {cx + 2, 22}, {cx + 2, 76}, {cx - 2, 76}, {cx - 2, 22}, {cx - 6.5, 26}},
              [&](Point p) { return p.x < cx ? body : edge; });
    c.polygon({{cx - 1.6, 76}, {cx + 1.6, 76}, {cx + 1.6, h - 1}, {cx - 1.6, h - 1}},
              [&](Point p) { return p.x < cx ? body : edge; });
    c.rect(int(cx) - 5, int(h) - 14, 10, 3, edge);
    c.disc(7.5, 76.5, 5.5, shade(s.bezel, 1.3));
    c.disc(7.5, 76.5, 2.2, shade(s.pointer, 0.5));
}

// The heading knob, its index along +x (the knob table turns it with the card).
void knob(Canvas& c, const BitmapRequest&, const Set& s) {
    ridged_knob(c, 25.5, 25.5, 22.5, 0, s.night ? rgb(0x3A3430) : rgb(0x5A5E64), 90, s.night ? s.ink : paint::white);
}

// Stays still over the card: a narrow rim, the lubber mark at the top and
// marks every 45 degrees; transparent inside and out. Its picture lies at
// (23, 27) on the face, so the card's centre is at (103.5, 101.5) on it.
void ring(Canvas& c, const BitmapRequest&, const Set& s) {
    double cx = dial_x - 23, cy = dial_y - 27;
    c.set_matte(s.paper);
    c.ring(cx, cy, 101.5, 99, shade(s.bezel, 1.4));
    c.polygon({{cx, cy - 84}, {cx - 6.5, cy - 100}, {cx + 6.5, cy - 100}}, s.lubber);
    for (int a = 45; a < 360; a += 45) {
        Point tip = polar(cx, cy, 91, a), left = polar(cx, cy, 100, a - 2.2), right = polar(cx, cy, 100, a + 2.2);
        c.polygon({tip, left, right}, a % 90 == 0 ? s.lubber : s.ink);
    }
}

// A small nameplate riveted to the case at its upper left.
void fixed_overlay(Canvas& c, const BitmapRequest&) {
    c.set_matte(rgb(0x2C2E32));
    c.rounded_rect(14, 16, 30, 14, 2, [](Point p) { return mix(rgb(0xD8DCE0), rgb(0x8A8E94), (p.y - 16) / 14); });
    c.set_matte({});
    c.text_centred(29, 23, "ADF", rgb(0x202226), type::small);
    c.disc(17, 23, 1.2, rgb(0x5A5E64));
    c.disc(41, 23, 1.2, rgb(0x5A5E64));
}

const ArtRegistration registrations[] = {
    {"adf_radio_face", radio_face_picture},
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

// Artwork of the panel utility module: the four window toggles, the trim
// wheel, the fuel selector, the starter key switch, the flaps lever and the
// magnetic compass.
//
// Pictures that replace part of a plate (wheel frames, selector and key
// positions) are complete: they are cut from the plate drawn without its
// moving part, so they look the same whether or not the host lets the plate
// show through black. Sliders (trim indicator, flaps lever) stand on black.
#include <algorithm>
#include <cmath>
#include <string>

#include "art.h"
#include "art_common.h"

namespace {

// ---- Window toggles: small buttons with a symbol --------------------------

void button(Canvas& c, const BitmapRequest& r) {
    plate(c, 0, 0, r.width, r.height, paint::panel);
    c.bevel(1, 1, r.width - 2, r.height - 2, shade(paint::panel, 1.6), shade(paint::panel, 0.5));
}

void toggle_yoke(Canvas& c, const BitmapRequest& r) {
    button(c, r);
    double cx = r.width / 2.0, top = r.height * 0.22, bar = r.height * 0.45;
    double horn = r.width * 0.33;
    // Column, yoke bar, and the two horns.
    c.rect(int(cx) - 2, int(bar), 4, int(r.height * 0.3), paint::metal_dark);
    c.line(cx - horn, bar, cx + horn, bar, 4, paint::metal);
    c.line(cx - horn, bar, cx - horn, top, 4, paint::metal);
    c.line(cx + horn, bar, cx + horn, top, 4, paint::metal);
    c.disc(cx, bar, 4, paint::red);
    label_in_box(c, 2, int(r.height * 0.8), r.width - 4, int(r.height * 0.18), r.label, paint::white);
}

void toggle_gps(Canvas& c, const BitmapRequest& r) {
    button(c, r);
    label_in_box(c, 2, 2, r.width - 4, r.height - 4, r.label.empty() ? "GPS" : r.label, paint::green);
}

void toggle_down(Canvas& c, const BitmapRequest& r) {
    button(c, r);
    double cx = r.width / 2.0;
    c.rect(int(cx) - 2, 3, 4, r.height / 2, paint::white);
    c.polygon({{cx - 6, r.height / 2.0}, {cx + 6, r.height / 2.0}, {cx, r.height - 3.0}}, paint::white);
}

void toggle_compass(Canvas& c, const BitmapRequest& r) {
    button(c, r);
    double cx = r.width / 2.0, cy = r.height / 2.0, rad = std::min(r.width, r.height) / 2.0 - 2.5;
    c.disc(cx, cy, rad, paint::white);
    c.ring(cx, cy, rad, rad - 1, paint::metal_dark);
    c.polygon({{cx, cy - rad + 1.5}, {cx + 2.2, cy}, {cx - 2.2, cy}}, paint::red);
    c.polygon({{cx, cy + rad - 1.5}, {cx + 2.2, cy}, {cx - 2.2, cy}}, paint::metal_dark);
}

// ---- Trim wheel ------------------------------------------------------------

constexpr int wheel_x = 29, wheel_w = 10, track_x = 39, track_w = 8;

void trim_base(Canvas& c, int w, int h) {
    plate(c, 0, 0, w, h, paint::panel);
    c.text_centred(14, 8, "DN", paint::white, Font::small);
    c.text_centred(14, h - 8.0, "UP", paint::white, Font::small);
    c.text_rotated(14, h / 2.0, 90, "TRIM", paint::white);
    c.rect(wheel_x - 1, 2, wheel_w + 2, h - 4, paint::dark);
    c.rect(track_x, 2, track_w, h - 4, paint::panel_dark);
    for (int i = -4; i <= 4; ++i) c.rect(track_x + 5, h / 2 + i * 12, 3, 1, i == 0 ? paint::amber : paint::grey);
}

void trim_wheel(Canvas& c, int h, int frame) {
    // Ridges every 8 pixels, 2 pixels further on each frame; rounded shading
    // from the middle of the wheel towards its edges.
    for (int y = 3; y < h - 3; ++y) {
        double edge = std::abs(y - h / 2.0) / (h / 2.0);
        Rgb body = shade(rgb(0x4A4D52), 1.2 - 0.6 * edge);
        bool ridge = ((y + 2 * frame) % 8) < 2;
        c.rect(wheel_x, y, wheel_w, 1, ridge ? shade(body, 0.45) : body);
    }
}

void trim_housing(Canvas& c, const BitmapRequest& r) { trim_base(c, r.width, r.height); }

template <int Frame>
void trim_frame(Canvas& c, const BitmapRequest& r) {
    trim_base(c, r.width, r.height);
    trim_wheel(c, r.height, Frame);
}

void trim_indicator(Canvas& c, const BitmapRequest& r) {
    c.polygon({{0, r.height / 2.0}, {double(r.width), -0.01}, {double(r.width), r.height + 0.01}}, paint::amber);
}

// ---- Fuel selector: a handle turning about the plate's centre --------------

constexpr Point fuel_corner{10, 16};
constexpr double fuel_cx = 50, fuel_cy = 50;
constexpr double fuel_angles[] = {225, 315, 45};  // off, left, right

void fuel_base(Canvas& c) {
    plate(c, 0, 0, 100, 100, paint::panel);
    c.text_centred(12, 8, "LEFT", paint::white, Font::small);
    c.text_centred(88, 8, "RIGHT", paint::white, Font::small);
    c.text_centred(12, 92, "OFF", paint::red, Font::small);
    c.text_centred(64, 92, "FUEL", paint::white);
    c.disc(fuel_cx, fuel_cy, 30, paint::panel_dark);
    for (double a : fuel_angles) {
        Point in = polar(fuel_cx, fuel_cy, 30, a), out = polar(fuel_cx, fuel_cy, 38, a);
        c.line(in.x, in.y, out.x, out.y, 2, a == 225 ? paint::red : paint::white);
    }
}

void fuel_handle(Canvas& c, int position) {
    double a = fuel_angles[position];
    Point tip = polar(fuel_cx, fuel_cy, 31, a), tail = polar(fuel_cx, fuel_cy, 12, a + 180);
    Point left = polar(fuel_cx, fuel_cy, 8, a - 90), right = polar(fuel_cx, fuel_cy, 8, a + 90);
    c.disc(fuel_cx, fuel_cy, 11, paint::metal_dark);
    c.polygon({tip, right, tail, left}, rgb(0xB8281E));
    c.line(fuel_cx, fuel_cy, tip.x, tip.y, 2, paint::white);
}

void fuel_plate(Canvas& c, const BitmapRequest&) {
    fuel_base(c);
    c.disc(fuel_cx, fuel_cy, 11, paint::metal_dark);
}

template <int Position>
void fuel_selector(Canvas& c, const BitmapRequest&) {
    c.set_origin(int(fuel_corner.x), int(fuel_corner.y));
    fuel_base(c);
    fuel_handle(c, Position);
}

// ---- Starter key switch: the key turns about (40, 40) through five stops ---

constexpr Point key_corner{22, 20};
constexpr double key_x = 40, key_y = 40;
constexpr double key_stops[] = {-70, -35, 0, 35, 70};
constexpr const char* key_names[] = {"OFF", "R", "L", "BOTH", "START"};

void starter_base(Canvas& c) {
    plate(c, 0, 0, 81, 76, paint::panel);
    for (int i = 0; i < 5; ++i) {
        Point in = polar(key_x, key_y, 18, key_stops[i]), out = polar(key_x, key_y, 21, key_stops[i]);
        c.line(in.x, in.y, out.x, out.y, 1.5, paint::white);
        Point at = polar(key_x, key_y, 28, key_stops[i]);
        c.text_centred(at.x, at.y, key_names[i], i == 4 ? paint::red : paint::white, Font::small);
    }
    c.disc(key_x, key_y, 16, paint::metal_dark);
    c.ring(key_x, key_y, 16, 14.5, paint::grey);
    c.disc(key_x, key_y, 12, paint::panel_dark);
    c.text_centred(key_x, 68, "IGNITION", paint::white, Font::small);
}

void starter_key(Canvas& c, int stop) {
    double a = key_stops[stop];
    Point tip = polar(key_x, key_y, 16, a), tail = polar(key_x, key_y, 10, a + 180);
    c.line(tail.x, tail.y, tip.x, tip.y, 9, paint::metal);
    c.line(tail.x, tail.y, tip.x, tip.y, 4, rgb(0xE0E3E6));
    Point hole = polar(key_x, key_y, 11, a);
    c.disc(hole.x, hole.y, 1.8, paint::metal_dark);
    c.disc(key_x, key_y, 3.5, paint::metal_dark);
}

void starter_plate(Canvas& c, const BitmapRequest&) { starter_base(c); }

// The key picture reaches past the plate; outside it stays black.
template <int Stop>
void starter_position(Canvas& c, const BitmapRequest&) {
    c.set_origin(int(key_corner.x), int(key_corner.y));
    starter_base(c);
    starter_key(c, Stop);
}

// ---- Flaps lever ------------------------------------------------------------

// The lever's grip is the top 14 rows of its picture, which the host places
// at y 130 with the flaps up and about 90 pixels higher fully down.
constexpr int flaps_up_y = 137, flaps_full_y = 47;

void flaps_slot(Canvas& c, const BitmapRequest& r) {
    plate(c, 0, 0, r.width, r.height, paint::panel);
    c.text_centred(r.width / 2.0, 7, r.label.empty() ? "FLAPS" : r.label, paint::white);
    int slot_x = r.width / 2 - 4;
    c.rect(slot_x, 16, 8, r.height - 18, paint::dark);
    const char* marks[] = {"UP", "10", "20", "FULL"};
    for (int i = 0; i < 4; ++i) {
        int y = flaps_up_y + (flaps_full_y - flaps_up_y) * i / 3;
        c.rect(slot_x - 12, y, 9, 1, paint::white);
        c.text_centred(slot_x - 26, y, marks[i], paint::white, Font::small);
    }
}

void flaps_lever(Canvas& c, const BitmapRequest& r) {
    double cx = r.width / 2.0;
    c.rect(int(cx) - 2, 12, 4, r.height - 12, paint::metal);
    int w = 34, x = int(cx - w / 2.0);
    c.rect(x, 1, w, 13, paint::white);
    c.bevel(x, 1, w, 13, rgb(0xFFFFFF), paint::grey, 2);
    c.rect(x + 4, 7, w - 8, 1, paint::grey);
}

// ---- Magnetic compass -------------------------------------------------------

constexpr int card_x = 22, card_y = 41, window_w = 75, window_h = 30;

void compass_housing(Canvas& c, const BitmapRequest& r) {
    c.fill(paint::panel_dark);
    c.disc(r.width / 2.0, 58, 56, rgb(0x303236));
    c.rect(6, 58, r.width - 12, r.height - 60, rgb(0x303236));
    c.rect(card_x - 3, card_y - 3, window_w + 6, window_h + 6, paint::metal_dark);
    c.rect(card_x, card_y, window_w, window_h, paint::dark);
    // Lubber line above and below the window, on the window's middle.
    double mid = card_x + window_w / 2.0;
    c.line(mid, card_y - 10, mid, card_y - 2, 2, paint::amber);
    c.line(mid, card_y + window_h + 1, mid, card_y + window_h + 8, 2, paint::amber);
    // Correction card.
    c.rect(18, 86, r.width - 36, 26, rgb(0xE6E2D4));
    c.text(21, 89, "FOR N  30 60 E", paint::dark, Font::small);
    c.text(21, 96, "STR 0  29 59 90", paint::dark, Font::small);
    c.text(21, 104, "  COMPASS", paint::dark, Font::small);
    screw(c, 10, 10, 3);
    screw(c, r.width - 10.0, 10, 3);
}

// The card runs opposite to the heading (the gauge shows 360 - heading
// between x_min 0 and x_max 360), so with the window's left edge at
// (360 - heading) * (strip width - window width) / 360 the heading under
// the lubber line is the one printed at the window's middle; headings grow
// to the left, as on a real card seen from behind.
void compass_card(Canvas& c, const BitmapRequest& r) {
    c.fill(rgb(0x1A1A1C));
    double per_degree = double(r.width - window_w) / 360.0;
    auto x_of = [&](int heading) { return window_w / 2.0 + (360 - heading) * per_degree; };
    const char* names[] = {"N", "3", "6", "E", "12", "15", "S", "21", "24", "W", "30", "33"};
    for (int h = -60; h <= 420; h += 5) {
        double x = x_of(h);
        if (x < -10 || x > r.width + 10) continue;
        int wrapped = ((h % 360) + 360) % 360;
        bool ten = wrapped % 10 == 0;
        c.rect(int(std::floor(x)), ten ? r.height - 10 : r.height - 6, 1, ten ? 10 : 6, paint::white);
        if (wrapped % 30 == 0) {
            bool cardinal = wrapped % 90 == 0;
            c.text_centred(x + 0.5, 9, names[wrapped / 30], cardinal ? paint::amber : paint::white, Font::normal,
                           cardinal ? 2 : 1);
        }
    }
}

void compass_window(Canvas& c, const BitmapRequest&) { c.fill(paint::metal); }

const ArtRegistration registrations[] = {
    {"toggle_yoke_icon", toggle_yoke},
    {"toggle_gps_icon", toggle_gps},
    {"toggle_down_icon", toggle_down},
    {"toggle_compass_icon", toggle_compass},
    {"trim_housing", trim_housing},
    {"trim_wheel_0", trim_frame<0>},
    {"trim_wheel_1", trim_frame<1>},
    {"trim_wheel_2", trim_frame<2>},
    {"trim_wheel_3", trim_frame<3>},
    {"trim_indicator", trim_indicator},
    {"fuel_plate", fuel_plate},
    {"fuel_selector_off", fuel_selector<0>},
    {"fuel_selector_left", fuel_selector<1>},
    {"fuel_selector_right", fuel_selector<2>},
    {"starter_plate", starter_plate},
    {"starter_key_off", starter_position<0>},
    {"starter_key_right", starter_position<1>},
    {"starter_key_left", starter_position<2>},
    {"starter_key_both", starter_position<3>},
    {"starter_key_start", starter_position<4>},
    {"flaps_slot", flaps_slot},
    {"flaps_lever", flaps_lever},
    {"compass_housing", compass_housing},
    {"compass_card", compass_card},
    {"compass_window", compass_window},
};

}  // namespace

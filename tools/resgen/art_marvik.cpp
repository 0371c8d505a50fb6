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

constexpr double pi = 3.14159265358979323846;

// ---- Window toggles: small push buttons with a symbol ------------------------

void button(Canvas& c, const BitmapRequest& r) {
    double w = r.width, h = r.height;
    c.set_matte(paint::panel_dark);
    c.rounded_rect(0, 0, w, h, std::min(w, h) * 0.18, [h](Point p) { return mix(rgb(0x8A8E94), rgb(0x1A1C20), p.y / h); });
    c.set_matte({});
    c.rounded_rect(1, 1, w - 2, h - 2, std::min(w, h) * 0.14,
                   [h](Point p) { return mix(rgb(0x4E5258), rgb(0x303338), p.y / h); });
}

void toggle_yoke(Canvas& c, const BitmapRequest& r) {
    button(c, r);
    double cx = r.width / 2.0, bar = r.height * 0.42, top = r.height * 0.18;
    double horn = r.width * 0.3;
    // The control wheel: column, the yoke's bar and its two horns.
    c.rect(int(cx) - 2, int(bar), 5, int(r.height * 0.28), rgb(0x8A8E94));
    c.line(cx - horn, bar, cx + horn, bar, 5, rgb(0x1E2024));
    c.line(cx - horn, bar, cx - horn - 1, top, 5, rgb(0x1E2024));
    c.line(cx + horn, bar, cx + horn + 1, top, 5, rgb(0x1E2024));
    c.line(cx - horn, bar, cx + horn, bar, 2.5, rgb(0x5A5E64));
    c.cone_disc(cx, bar, 4.5, rgb(0xB0B4BA), 0.4);
    label_in_box(c, 2, int(r.height * 0.74), r.width - 4, int(r.height * 0.24), r.label, paint::white, type::small);
}

void toggle_gps(Canvas& c, const BitmapRequest& r) {
    button(c, r);
    label_in_box(c, 1, 2, r.width - 2, r.height - 4, r.label.empty() ? "GPS" : r.label, paint::green, {7, true});
}

// A window below the panel: an arrow pointing down.
void toggle_down(Canvas& c, const BitmapRequest& r) {
    button(c, r);
    double cx = r.width / 2.0;
    c.rect(int(cx) - 1, 4, 3, int(r.height * 0.4), paint::white);
    c.polygon({{cx - 5.5, r.height * 0.52}, {cx + 6.5, r.height * 0.52}, {cx + 0.5, r.height - 3.5}}, paint::white);
}

void toggle_compass(Canvas& c, const BitmapRequest& r) {
    button(c, r);
    double cx = r.width / 2.0, cy = r.height / 2.0, rad = std::min(r.width, r.height) / 2.0 - 2.5;
    c.disc(cx, cy, rad, rgb(0xE8E6DC));
    c.ring(cx, cy, rad, rad - 1, rgb(0x5A5E64));
    c.polygon({{cx, cy - rad + 1.5}, {cx + 2.2, cy}, {cx - 2.2, cy}}, paint::red);
    c.polygon({{cx, cy + rad - 1.5}, {cx + 2.2, cy}, {cx - 2.2, cy}}, rgb(0x2A2C30));
}

// ---- Trim wheel ------------------------------------------------------------------

// The wheel's edge shows through a slot; the indicator slides beside it
// from (39, 60) by the trim value times 130 pixels.
constexpr int wheel_x = 29, wheel_w = 10, track_x = 39, track_w = 8;
constexpr double indicator_centre = 62;  // at trim 0

void trim_base(Canvas& c, int w, int h) {
    plate(c, 0, 0, w, h, paint::panel);
    c.text_centred(14, 9, "NOSE", paint::white, type::tiny);
    c.text_centred(14, 17, "DN", paint::white, type::tiny);
    c.text_centred(14, h - 9.0, "UP", paint::white, type::tiny);
    c.text_rotated(14, h / 2.0, 90, "TRIM", paint::white, type::label);
    bezel(c, wheel_x - 2, 1, wheel_w + 4, h - 2, 1.5, 2, true);
    c.rect(wheel_x, 3, wheel_w, h - 6, rgb(0x0E0E10));
    c.rect(track_x + 1, 2, track_w - 1, h - 4, paint::panel_dark);
    // The take-off mark where the indicator sits at neutral trim.
    for (int i = -4; i <= 4; ++i) {
        double y = indicator_centre + i * 13;
        c.line(track_x + 4, y, track_x + 7, y, 1, i == 0 ? paint::white : paint::grey);
    }
    c.rect(track_x + 1, int(indicator_centre) - 3, 2, 6, rgb(0x2EC44A));
}

// The wheel seen edge-on: ridges at equal steps round the rim appear
// closer together towards the ends, and each frame turns the wheel a
// quarter of a ridge on, so that the four frames roll.
void trim_wheel(Canvas& c, int h, int frame) {
    double cy = h / 2.0, radius = h / 2.0 - 3;
    constexpr double step = 10.0;
    for (int y = 3; y < h - 3; ++y) {
        double s = std::clamp((y + 0.5 - cy) / radius, -1.0, 1.0);
        double facing = std::sqrt(1 - s * s);
        c.rect(wheel_x, y, wheel_w, 1, shade(rgb(0x505458), 0.35 + 0.85 * facing));
    }
    for (double a = -90 + frame * step / 4; a < 90; a += step) {
        double y = cy + radius * std::sin(a * pi / 180.0);
        double facing = std::cos(a * pi / 180.0);
        c.line(wheel_x + 0.5, y, wheel_x + wheel_w - 0.5, y, 0.6 + 1.2 * facing, shade(rgb(0x1A1B1E), 1.0));
        c.line(wheel_x + 0.5, y + 0.9 + facing, wheel_x + wheel_w - 0.5, y + 0.9 + facing, 0.5 + 0.5 * facing,
               shade(rgb(0x80848A), 0.5 + 0.6 * facing));
    }
}

void trim_housing(Canvas& c, const BitmapRequest& r) { trim_base(c, r.width, r.height); }

template <int Frame>
void trim_frame(Canvas& c, const BitmapRequest& r) {
    trim_base(c, r.width, r.height);
    trim_wheel(c, r.height, Frame);
}

void trim_indicator(Canvas& c, const BitmapRequest& r) {
    c.polygon({{0, r.height / 2.0}, {double(r.width), -0.01}, {double(r.width), r.height + 0.01}}, paint::white);
}

// ---- Fuel selector: a handle turning about the plate's centre --------------------

constexpr Point fuel_corner{10, 16};
constexpr double fuel_cx = 50, fuel_cy = 50;
constexpr double fuel_angles[] = {225, 315, 45};  // off, left (and both), right

void fuel_base(Canvas& c) {
    plate(c, 0, 0, 100, 100, paint::panel);
    c.text_centred(15, 9, "LEFT", paint::white, type::small);
    c.text_centred(85, 9, "RIGHT", paint::white, type::small);
    c.text_centred(14, 91, "OFF", paint::red, type::small);
    c.text_centred(70, 91, "FUEL", paint::white, type::normal);
    for (double a : fuel_angles) {
        Point in = polar(fuel_cx, fuel_cy, 31, a), out = polar(fuel_cx, fuel_cy, 40, a);
        c.line(in.x, in.y, out.x, out.y, 3, a == 225 ? paint::red : paint::white);
    }
    c.cone_disc(fuel_cx, fuel_cy, 30, rgb(0x5A5E64), 0.25);
    c.ring(fuel_cx, fuel_cy, 30, 28.8, rgb(0x202226));
    for (Point p : {Point{7, 50}, Point{93, 50}}) screw(c, p.x, p.y, 3);
}

void fuel_handle(Canvas& c, int position) {
    double a = fuel_angles[position];
    // A tapering pointer handle, broad at the hub, with a white line to its tip.
    Point tip = polar(fuel_cx, fuel_cy, 33, a), tail = polar(fuel_cx, fuel_cy, 15, a + 180);
    Point left = polar(fuel_cx, fuel_cy, 9, a - 90), right = polar(fuel_cx, fuel_cy, 9, a + 90);
    Point tail_left = polar(tail.x, tail.y, 5, a - 90), tail_right = polar(tail.x, tail.y, 5, a + 90);
    Point shadow{2, 3};
    c.darken(fuel_cx - 40, fuel_cy - 40, fuel_cx + 44, fuel_cy + 44,
             [&](Point p) {
                 Point q{p.x - shadow.x, p.y - shadow.y};
                 return polygon_distance(q, {tip, right, tail_right, tail_left, left}) / 2.0;
             },
             0.5);
    c.polygon({tip, right, tail_right, tail_left, left}, [&](Point p) {
        double along = ((p.x - fuel_cx) * std::sin(a * pi / 180) - (p.y - fuel_cy) * std::cos(a * pi / 180));
        double across = ((p.x - fuel_cx) * std::cos(a * pi / 180) + (p.y - fuel_cy) * std::sin(a * pi / 180)) / 9.0;
        return shade(rgb(0xB8281E), 1.15 - 0.35 * across - 0.004 * along);
    });
    Point mark = polar(fuel_cx, fuel_cy, 30, a);
    c.line(fuel_cx, fuel_cy, mark.x, mark.y, 1.8, paint::white);
    c.cone_disc(fuel_cx, fuel_cy, 5, rgb(0x9A9EA4), 0.4);
}

void fuel_plate(Canvas& c, const BitmapRequest&) {
    fuel_base(c);
    c.cone_disc(fuel_cx, fuel_cy, 5, rgb(0x9A9EA4), 0.4);
}

template <int Position>
void fuel_selector(Canvas& c, const BitmapRequest&) {
    c.set_origin(int(fuel_corner.x), int(fuel_corner.y));
    fuel_base(c);
    fuel_handle(c, Position);
}

// ---- Starter key switch: the key turns about (40, 40) through five stops ------

constexpr Point key_corner{22, 20};
constexpr double key_x = 40.5, key_y = 40.5;
// START sits closer in and higher than the others so that it stays whole
// inside the 81-pixel plate.
constexpr double key_stops[] = {-64, -32, 0, 32, 58};
constexpr double key_name_radius[] = {27.5, 26, 24.5, 27.5, 25.5};

void starter_base(Canvas& c) {
    plate(c, 0, 0, 81, 76, paint::panel);
    key_lock_face(c, {key_x, key_y, key_stops, key_name_radius, 17, 19.5, 16});
    c.text_centred(key_x, 68, "IGNITION", paint::white, type::small);
}

void starter_plate(Canvas& c, const BitmapRequest&) { starter_base(c); }

// The key picture reaches past the plate; outside it stays black.
template <int Stop>
void starter_position(Canvas& c, const BitmapRequest&) {
    c.set_origin(int(key_corner.x), int(key_corner.y));
    starter_base(c);
    key_bow(c, key_x, key_y, key_stops[Stop], 15, 9.5);
}

// ---- Flaps lever ------------------------------------------------------------------

// The lever's grip is the top 14 rows of its picture, which the host places
// at y 130 with the flaps up and 90 pixels higher at 16383 (full).
constexpr double flaps_place_y = 130, flaps_scale = -0.0054931, flaps_grip_centre = 7;
double flaps_grip_y(double value) { return flaps_place_y + flaps_grip_centre + value * flaps_scale; }

void flaps_slot(Canvas& c, const BitmapRequest& r) {
    plate(c, 0, 0, r.width, r.height, paint::panel);
    c.text_centred(r.width / 2.0, 8, r.label.empty() ? "FLAPS" : r.label, paint::white, type::label);
    double slot_x = r.width / 2.0 - 4;
    bezel(c, slot_x - 2, 15, 12, r.height - 16, 2, 3, true);
    c.rounded_rect(slot_x, 17, 8, r.height - 18, 2, rgb(0x0E0E10));
    const char* marks[] = {"UP", "10", "20", "FULL"};
    for (int i = 0; i < 4; ++i) {
        double y = std::round(flaps_grip_y(16383.0 * i / 3)) + 0.5;
        c.line(slot_x - 13, y, slot_x - 4, y, 1.4, paint::white);
        c.line(slot_x + 12, y, slot_x + 21, y, 1.4, paint::white);
        c.text_centred(slot_x - 24, y, marks[i], paint::white, type::small);
    }
}

void flaps_lever(Canvas& c, const BitmapRequest& r) {
    c.set_matte(paint::panel);
    double cx = r.width / 2.0;
    c.rect(int(cx) - 2, 12, 4, r.height - 12, rgb(0x9A9EA4));
    c.rect(int(cx) - 1, 12, 1, r.height - 12, rgb(0xD4D8DC));
    // A flat white grip shaped like a small wing, as flap handles are.
    double w = 36, x = cx - w / 2;
    c.polygon({{x, 2}, {x + w, 2}, {x + w - 3, 13}, {x + 3, 13}}, [](Point p) {
        return mix(rgb(0xFAFAF6), rgb(0x9A9C9A), std::clamp((p.y - 2) / 11.0, 0.0, 1.0));
    });
    c.line(x + 5, 7.5, x + w - 5, 7.5, 1, rgb(0x8A8C8A));
}

// ---- Magnetic compass -------------------------------------------------------------

constexpr int card_x = 22, card_y = 41, window_w = 75, window_h = 30;
// The window's middle column, where the lubber line stands.
constexpr int lubber_column = window_w / 2;
// The lubber line covers the card's graduations, below its figures.
constexpr int lubber_top = 14;

void compass_housing(Canvas& c, const BitmapRequest& r) {
    double w = r.width;
    c.set_matte(paint::panel_dark);
    // The case: a black body with a rounded top, on its mounting plate.
    c.rounded_rect(2, 2, w - 4, r.height - 4, 14, [&](Point p) { return mix(rgb(0x3A3C40), rgb(0x141516), p.y / r.height); });
    c.set_matte({});
    c.rounded_rect(5, 5, w - 10, r.height - 10, 11, [&](Point p) { return mix(rgb(0x26282A), rgb(0x18191A), p.y / r.height); });
    screw(c, 12, 12, 3.5);
    screw(c, w - 12, 12, 3.5);
    // The window: a chrome bezel round the glass the card turns behind.
    bezel(c, card_x - 5, card_y - 5, window_w + 10, window_h + 10, 3, 7, false);
    c.rounded_rect(card_x - 2, card_y - 2, window_w + 4, window_h + 4, 5, rgb(0x0E0F10));
    // The lubber line, seen through the gap the window leaves for it.
    c.rect(card_x + lubber_column, card_y + lubber_top, 1, window_h - lubber_top + 2, rgb(0xFF8A20));
    c.polygon({{card_x + lubber_column - 3.0, card_y - 5.0}, {card_x + lubber_column + 4.0, card_y - 5.0},
               {card_x + lubber_column + 0.5, card_y - 1.0}},
              rgb(0xFF8A20));
    // Deviation card.
    c.rounded_rect(16, 84, w - 32, 28, 2, rgb(0xE6E2D4));
    const char* rows[][5] = {{"FOR", "N", "30", "60", "E"}, {"STR", "0", "28", "59", "91"}};
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col)
            c.text_centred(27 + col * 16, 92 + row * 10, rows[row][col], rgb(0x202022), type::tiny);
}

// The card runs opposite to the heading: the gauge gives 360 - heading
// between x_min 0 and x_max 360, and the host moves the strip's left edge
// (360 - heading) / 360 of the way from the window's left edge to the
// window's right edge at the strip's right edge, 576 pixels in all. The
// window's middle column (37) then shows strip column 37 + (360 - heading)
// x 1.6, so each heading is printed there: headings grow to the left, as on
// a real card seen from behind.
constexpr double strip_travel = 651 - window_w;
double card_x_of(double heading) { return lubber_column + 0.5 + (360 - heading) * strip_travel / 360.0; }

// The card is not lit by the panel lights: at night it is dimmed with the
// rest of the panel, so it is drawn for the most contrast the dimming
// leaves, pure white on a card as black as may still show (pure black is
// see-through), in heavy figures and graduations.
void compass_card(Canvas& c, const BitmapRequest& r) {
    c.fill(rgb(0x080808));
    const Rgb ink = rgb(0xFFFFFF);
    const char* names[] = {"N", "3", "6", "E", "12", "15", "S", "21", "24", "W", "30", "33"};
    for (int h = -30; h <= 390; h += 5) {
        double x = card_x_of(h);
        if (x < -10 || x > r.width + 10) continue;
        int wrapped = ((h % 360) + 360) % 360;
        bool ten = wrapped % 10 == 0, thirty = wrapped % 30 == 0;
        double top = thirty ? 15 : ten ? 17 : 21;
        c.line(x, top, x, r.height + 1, thirty ? 2.4 : ten ? 2.0 : 1.4, ink);
        if (thirty) {
            bool cardinal = wrapped % 90 == 0;
            c.text_centred(x, 7.5, names[wrapped / 30], ink, cardinal ? TextStyle{16, true} : TextStyle{14, true});
        }
    }
}

// Rounded like the glass, and with a gap one column wide over the card's
// graduations, where the lubber line on the housing shows in front.
void compass_window(Canvas& c, const BitmapRequest& r) {
    c.rounded_rect(0, 0, r.width, r.height, 4, paint::metal);
    c.clear_rect(lubber_column, lubber_top, 1, r.height - lubber_top);
}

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

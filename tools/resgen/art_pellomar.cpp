// Artwork of the engine control module: the panel-light and GPS switches,
// the ignition key, the throttle and mixture levers, and its click.
//
// Switch and key pictures are complete (surround included), so they look
// the same whether or not the host lets the background show through black.
// The lever knobs slide, so they stand on black.
#include <algorithm>
#include <string>

#include "art.h"
#include "art_common.h"

namespace {

// Panel-light (36 x 36) and GPS (22 x 42) switch plates.
void switch_plate(Canvas& c, const BitmapRequest& r) {
    plate(c, 0, 0, r.width, r.height, paint::panel);
    int label_h = 9;
    c.rect(2, label_h, r.width - 4, r.height - label_h - 2, paint::panel_dark);
    label_in_box(c, 1, 1, r.width - 2, label_h - 1, r.label, paint::white);
}

void switch_picture(Canvas& c, const BitmapRequest& r, bool on) {
    switch_plate(c, r);
    double mount_h = r.height - 9;
    double nut = std::min<double>(r.width, mount_h) * 0.2;
    toggle_switch(c, r.width / 2.0, 9 + mount_h / 2.0, nut, mount_h * 0.32, on);
}

// Ignition key: the key turns clockwise about (32, 42) through five stops.
constexpr double key_x = 32, key_y = 42;
constexpr double key_stops[] = {-70, -35, 0, 35, 70};
constexpr const char* key_names[] = {"OFF", "R", "L", "BOTH", "START"};

void ignition_surround(Canvas& c, const BitmapRequest& r) {
    plate(c, 0, 0, r.width, r.height, paint::panel);
    for (int i = 0; i < 5; ++i) {
        Point tick_in = polar(key_x, key_y, 17, key_stops[i]), tick_out = polar(key_x, key_y, 20, key_stops[i]);
        c.line(tick_in.x, tick_in.y, tick_out.x, tick_out.y, 1.5, paint::white);
        Point at = polar(key_x, key_y, 26, key_stops[i]);
        c.text_centred(at.x, at.y, key_names[i], i == 4 ? paint::red : paint::white, Font::small);
    }
    c.disc(key_x, key_y, 16, paint::metal_dark);
    c.ring(key_x, key_y, 16, 14.5, paint::grey);
    c.disc(key_x, key_y, 12, paint::panel_dark);
    label_in_box(c, 2, r.height - 9, r.width - 4, 7, r.label, paint::white);
}

void ignition_key(Canvas& c, const BitmapRequest& r, int stop) {
    ignition_surround(c, r);
    double a = key_stops[stop];
    // The bow is a broad flat bar through the lock, pointing at the stop.
    Point tip = polar(key_x, key_y, 15, a), tail = polar(key_x, key_y, 9, a + 180);
    c.line(tail.x, tail.y, tip.x, tip.y, 9, paint::metal);
    c.line(tail.x, tail.y, tip.x, tip.y, 4, rgb(0xE0E3E6));
    Point hole = polar(key_x, key_y, 10, a);
    c.disc(hole.x, hole.y, 1.8, paint::metal_dark);
    c.disc(key_x, key_y, 3.5, paint::metal_dark);
}

// Levers: a slot with marks; the knob is a slider that stands on black.
struct Lever {
    int top_mark_y, bottom_mark_y;  // where the knob's grip sits at the two ends
    const char* top;
    const char* bottom;
};

constexpr Lever throttle{31, 94, "FULL", "IDLE"};
constexpr Lever mixture{47, 96, "RICH", "LEAN"};

void lever_slot(Canvas& c, const BitmapRequest& r, const Lever& lever) {
    plate(c, 0, 0, r.width, r.height, paint::panel);
    int slot_x = r.width / 2 - 5;
    c.rect(slot_x, 8, 10, r.height - 16, paint::dark);
    c.frame(slot_x - 1, 7, 12, r.height - 14, paint::panel_dark);
    for (int i = 0; i <= 8; ++i) {
        int y = lever.top_mark_y + (lever.bottom_mark_y - lever.top_mark_y) * i / 8;
        c.rect(slot_x - 8, y, i % 4 == 0 ? 6 : 3, 1, paint::white);
    }
    c.text_centred(slot_x / 2.0 - 2, lever.top_mark_y - 8, lever.top, paint::white, Font::small);
    c.text_centred(slot_x / 2.0 - 2, lever.bottom_mark_y + 8, lever.bottom, paint::white, Font::small);
    if (!r.label.empty()) {
        double cx = slot_x + 10 + (r.width - slot_x - 10) / 2.0;
        if (text_width(r.label, Font::normal) > r.height - 20)
            throw ArtError("label \"" + r.label + "\" does not fit along the slot");
        c.text_rotated(cx, r.height / 2.0, 90, r.label, paint::white);
    }
}

void lever_knob(Canvas& c, const BitmapRequest& r, Rgb colour) {
    double cx = r.width / 2.0;
    c.rect(int(cx) - 3, 20, 6, r.height - 20, paint::metal);
    c.rect(int(cx) - 3, 20, 2, r.height - 20, paint::white);
    int w = r.width / 2 + 2, h = 24, x = int(cx - w / 2.0);
    c.rect(x, 2, w, h, colour);
    c.bevel(x, 2, w, h, shade(colour, 1.7), shade(colour, 0.5), 2);
    for (int gy = 8; gy < h; gy += 5) c.rect(x + 4, gy, w - 8, 1, shade(colour, 0.6));
}

std::vector<std::uint8_t> rocker_click() { return click_samples(1234, 1900.0, 80.0, 0xC1A55u); }

const ArtRegistration registrations[] = {
    {"plsw_plate", switch_plate},
    {"plsw_off", [](Canvas& c, const BitmapRequest& r) { switch_picture(c, r, false); }},
    {"plsw_on", [](Canvas& c, const BitmapRequest& r) { switch_picture(c, r, true); }},
    {"gpsw_plate", switch_plate},
    {"gpsw_off", [](Canvas& c, const BitmapRequest& r) { switch_picture(c, r, false); }},
    {"gpsw_on", [](Canvas& c, const BitmapRequest& r) { switch_picture(c, r, true); }},
    {"ignition_surround", ignition_surround},
    {"ignition_key_off", [](Canvas& c, const BitmapRequest& r) { ignition_key(c, r, 0); }},
    {"ignition_key_right", [](Canvas& c, const BitmapRequest& r) { ignition_key(c, r, 1); }},
    {"ignition_key_left", [](Canvas& c, const BitmapRequest& r) { ignition_key(c, r, 2); }},
    {"ignition_key_both", [](Canvas& c, const BitmapRequest& r) { ignition_key(c, r, 3); }},
    {"ignition_key_start", [](Canvas& c, const BitmapRequest& r) { ignition_key(c, r, 4); }},
    {"throttle_slot", [](Canvas& c, const BitmapRequest& r) { lever_slot(c, r, throttle); }},
    {"throttle_knob", [](Canvas& c, const BitmapRequest& r) { lever_knob(c, r, rgb(0x2A2C30)); }},
    {"mixture_slot", [](Canvas& c, const BitmapRequest& r) { lever_slot(c, r, mixture); }},
    {"mixture_knob", [](Canvas& c, const BitmapRequest& r) { lever_knob(c, r, rgb(0xB02018)); }},
    {"rocker_click", rocker_click},
};

}  // namespace

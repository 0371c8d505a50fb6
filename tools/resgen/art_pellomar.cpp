// Artwork of the engine control module: the panel-light and GPS switches,
// the ignition key, the throttle and mixture levers, and its click.
//
// Switch and key pictures are complete (surround included), so they look
// the same whether or not the host lets the background show through black.
// The lever knobs slide, so they stand on black.
#include <algorithm>
#include <cmath>
#include <string>

#include "art.h"
#include "art_common.h"

namespace {

void rounded_plate(Canvas& c, double w, double h) {
    c.set_matte(paint::panel_dark);
    c.rounded_rect(0, 0, w, h, 3.5, [h](Point p) { return mix(rgb(0x6A6E74), rgb(0x1E2024), p.y / h); });
    c.set_matte({});
    c.rounded_rect(1, 1, w - 2, h - 2, 2.5, [h](Point p) { return mix(rgb(0x45484E), rgb(0x33363A), p.y / h); });
}

// Panel-light (36 x 36) and GPS (22 x 42) switch plates.
constexpr int label_h = 10;

void switch_plate(Canvas& c, const BitmapRequest& r) {
    rounded_plate(c, r.width, r.height);
    c.rect(3, 2, r.width - 6, label_h - 1, rgb(0x202226));
    label_in_box(c, 3, 2, r.width - 6, label_h - 1, r.label, paint::white, type::small);
}

void switch_picture(Canvas& c, const BitmapRequest& r, bool on) {
    switch_plate(c, r);
    double mount_h = r.height - label_h;
    double nut = std::min<double>(r.width, mount_h) * 0.22;
    toggle_switch(c, r.width / 2.0, label_h + mount_h / 2.0, nut, mount_h * 0.32, on);
}

// Ignition key: the key turns clockwise about (32.5, 42) through five stops.
constexpr double key_x = 32.5, key_y = 42;
constexpr double key_stops[] = {-64, -32, 0, 32, 64};
constexpr double key_name_radius[] = {27, 25, 24, 28, 27};

void ignition_surround(Canvas& c, const BitmapRequest& r) {
    rounded_plate(c, r.width, r.height);
    key_lock_face(c, {key_x, key_y, key_stops, key_name_radius, 16.5, 19, 15.5});
    label_in_box(c, 3, r.height - 10, r.width - 6, 9, r.label, paint::white, type::tiny);
}

void ignition_key(Canvas& c, const BitmapRequest& r, int stop) {
    ignition_surround(c, r);
    key_bow(c, key_x, key_y, key_stops[stop], 15, 9);
}

// Levers: a slot with marks; the knob is a slider that stands on black.
// Its grip is rows 4 to 26 of the knob picture, centred on row 15.
constexpr double grip_top = 4, grip_h = 22, grip_centre = grip_top + grip_h / 2;

struct Lever {
    double place_y, scale;  // the slider's place and y_scale
    double plate_h;         // the slot plate's height: the knob's picture does not give it
    const char* top;
    const char* bottom;
    Rgb knob;
};

constexpr Lever throttle{80, -0.003845, 167, "FULL", "IDLE", rgb(0x2A2C30)};
constexpr Lever mixture{84, -0.00299, 159, "RICH", "LEAN", rgb(0xB02018)};

// The slot runs from slot_margin below the plate's top to as far above its
// bottom.
constexpr double slot_margin = 8;

// Where the grip's centre sits at a lever value (0 to 16383).
double grip_y(const Lever& lever, double value) { return lever.place_y + grip_centre + value * lever.scale; }

void lever_slot(Canvas& c, const BitmapRequest& r, const Lever& lever) {
    if (r.height != lever.plate_h)
        throw ArtError("the slot plate is " + std::to_string(r.height) + " pixels high, its knob is drawn for " +
                       std::to_string(int(lever.plate_h)));
    plate(c, 0, 0, r.width, r.height, paint::panel);
    double slot_x = r.width / 2.0 - 5;
    bezel(c, slot_x - 2, slot_margin - 2, 14, r.height - 2 * slot_margin + 4, 2, 3, true);
    c.rounded_rect(slot_x, slot_margin, 10, r.height - 2 * slot_margin, 2, rgb(0x0E0E10));
    double top = grip_y(lever, 16383), bottom = grip_y(lever, 0);
    for (int i = 0; i <= 8; ++i) {
        double y = std::round(top + (bottom - top) * i / 8) + 0.5;
        c.line(slot_x - (i % 4 == 0 ? 12 : 8), y, slot_x - 4, y, 1.2, paint::white);
    }
    // Clear of the grip, whichever end it stands at.
    c.text_centred(slot_x / 2.0 - 1, top - grip_h / 2 - 5, lever.top, paint::white, type::tiny);
    c.text_centred(slot_x / 2.0 - 1, bottom + grip_h / 2 + 5, lever.bottom, paint::white, type::tiny);
    if (!r.label.empty()) {
        double cx = slot_x + 10 + (r.width - slot_x - 10) / 2.0;
        TextStyle style = type::label;
        if (text_width(r.label, style) > r.height - 24)
            throw ArtError("label \"" + r.label + "\" does not fit along the slot");
        c.text_rotated(cx, r.height / 2.0, 90, r.label, paint::white, style);
    }
}

void lever_knob(Canvas& c, const BitmapRequest& r, const Lever& lever) {
    Rgb colour = lever.knob;
    c.set_matte(paint::panel);
    double cx = r.width / 2.0;
    // The shaft runs down the slot from the grip and ends inside it with
    // the lever at its lowest.
    int shaft_top = int(grip_top + grip_h - 2), shaft_end = int(lever.plate_h - slot_margin - lever.place_y) - 4;
    c.rect(int(cx) - 3, shaft_top, 6, shaft_end - shaft_top, rgb(0x9A9EA4));
    c.rect(int(cx) - 2, shaft_top, 2, shaft_end - shaft_top, rgb(0xD4D8DC));
    c.rect(int(cx) + 2, shaft_top, 1, shaft_end - shaft_top, rgb(0x5A5E64));
    c.rounded_rect(cx - 3, shaft_end - 2, 6, 4, 2, rgb(0x6A6E74));
    // The grip: a broad handle, round across, ridged for the fingers.
    double w = 40, x = cx - w / 2;
    c.rounded_rect(x, grip_top, w, grip_h, 6, [=](Point p) {
        double v = (p.y - grip_top) / grip_h;
        return shade(colour, 1.75 - 1.3 * v + 0.25 * std::exp(-std::pow((v - 0.25) / 0.12, 2)));
    });
    for (double gy = grip_top + 6; gy < grip_top + grip_h - 3; gy += 3.5)
        c.line(x + 6, gy, x + w - 6, gy, 0.9, shade(colour, 0.55));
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
    {"throttle_knob", [](Canvas& c, const BitmapRequest& r) { lever_knob(c, r, throttle); }},
    {"mixture_slot", [](Canvas& c, const BitmapRequest& r) { lever_slot(c, r, mixture); }},
    {"mixture_knob", [](Canvas& c, const BitmapRequest& r) { lever_knob(c, r, mixture); }},
    {"rocker_click", rocker_click},
};

}  // namespace

// Artwork of the default panel's windows (24-bit backgrounds): the main
// panel's face, the pedestal, the compass's bracket, the GPS unit's face
// and the yoke. The gauges sit over them where panels/default/panel.cfg
// places them; the faces mark those places with recesses and labels.
#include <algorithm>
#include <cmath>

#include "art.h"
#include "art_common.h"

namespace {

// A recess a group of instruments sits in.
void recess(Canvas& c, int x, int y, int w, int h) {
    c.rounded_rect(x, y, w, h, 6, [=](Point p) { return mix(rgb(0x2C2F34), rgb(0x35383D), (p.y - y) / h); });
    bezel(c, x, y, w, h, 2, 6, true);
}

void corner_screws(Canvas& c, int w, int h, double inset) {
    for (Point p : {Point{inset, inset}, Point{w - inset, inset}, Point{inset, h - inset}, Point{w - inset, h - inset}})
        screw(c, p.x, p.y, 4.5);
}

void main_panel(Canvas& c, const BitmapRequest& r) {
    int w = r.width, h = r.height;
    plate(c, 0, 0, w, h, paint::panel);
    // The glareshield's edge over the top.
    c.gradient_rect(0, 0, w, 12, rgb(0x1C1D20), rgb(0x2A2C30));
    // Where the instruments, switches and radios sit.
    recess(c, 12, 14, 268, 268);
    recess(c, 284, 22, 152, 156);
    recess(c, 12, 290, 410, 78);
    recess(c, 516, 124, 496, 470);
    c.text_centred(216, 286 - 0.0 + 94, "LIGHTS", paint::white, type::label);
    c.text_centred(478, 20, "WINDOWS", paint::grey, type::tiny);
    c.text_centred(478, 180, "POWER", paint::grey, type::tiny);
    c.text_centred(764, 118, "AVIONICS", paint::white, type::label);
    c.text_centred(360, 376, "ENGINE", paint::white, type::label);
    // The aircraft's data plate, bottom left.
    bezel(c, 24, 500, 220, 70, 2, 4, false);
    c.rounded_rect(26, 502, 216, 66, 3, [](Point p) { return mix(rgb(0xC8C2B0), rgb(0xA8A290), (p.y - 502) / 66); });
    c.text_centred(134, 522, "LIGHT SINGLE", rgb(0x26282C), type::normal);
    c.text_centred(134, 540, "NORMAL CATEGORY", rgb(0x26282C), type::small);
    c.text_centred(134, 556, "MANEUVERS LIMITED", rgb(0x26282C), type::tiny);
    corner_screws(c, w, h, 8);
}

void pedestal(Canvas& c, const BitmapRequest& r) {
    int w = r.width, h = r.height;
    plate(c, 0, 0, w, h, rgb(0x33363B));
    recess(c, 24, 8, 88, 154);
    recess(c, 128, 6, 120, 158);
    recess(c, 266, 24, 132, 130);
    // The console's ribs to the right.
    for (int x = 440; x < w - 40; x += 18) c.rect(x, 20, 6, h - 40, rgb(0x2A2C31));
    c.text_centred(w - 120.0, h - 16.0, "PEDESTAL", paint::grey, type::small);
    corner_screws(c, w, h, 8);
}

void compass_bracket(Canvas& c, const BitmapRequest& r) {
    int w = r.width, h = r.height;
    c.rounded_rect(0, 0, w, h, 8, [h](Point p) { return mix(rgb(0x33363B), rgb(0x1F2024), p.y / h); });
    bezel(c, 1, 1, w - 2, h - 2, 2, 7, false);
    for (Point p : {Point{8, 8}, Point{w - 8.0, 8}}) screw(c, p.x, p.y, 3);
}

void gps_face(Canvas& c, const BitmapRequest& r) {
    int w = r.width, h = r.height;
    radio_face(c, w, h);
    c.text(16, 22, "GPS", paint::white, type::normal);
    c.text(52, 22, "NAVIGATOR", paint::grey, type::label);
    // The screen: a moving map with the track ahead.
    double sx = 100, sy = 34, sw = w - 200.0, sh = h - 68.0;
    display_window(c, sx, sy, sw, sh);
    c.rounded_rect(sx + 2, sy + 2, sw - 4, sh - 4, 2, [=](Point p) { return mix(rgb(0x16302A), rgb(0x0E2420), (p.y - sy) / sh); });
    double cx = sx + sw / 2, cy = sy + sh * 0.72;
    for (double ring : {40.0, 80.0}) c.ring(cx, cy, ring, ring - 1, rgb(0x3C6E5C));
    c.line(cx, cy, cx + 30, sy + 14, 2, rgb(0xE040E0));
    c.line(cx - 70, sy + 30, cx - 20, sy + 70, 1.5, rgb(0x6090D0));
    c.polygon({{cx, cy - 8}, {cx + 6, cy + 6}, {cx, cy + 2}, {cx - 6, cy + 6}}, paint::white);
    c.text(sx + 8, sy + 16, "TRK 042", paint::green, type::small);
    c.text(sx + sw - 58, sy + 16, "GS 105", paint::green, type::small);
    c.text(sx + 8, sy + sh - 8, "DTK 045", paint::green, type::small);
    // The keys either side and the knob.
    const char* left[] = {"NRST", "OBS", "MSG", "FPL"};
    const char* right[] = {"DIR", "MENU", "CLR", "ENT"};
    for (int i = 0; i < 4; ++i) {
        double y = sy + 6 + i * (sh - 12) / 4;
        for (int side = 0; side < 2; ++side) {
            double x = side == 0 ? 22 : w - 78.0;
            bezel(c, x, y, 56, 26, 2, 3, false);
            c.rounded_rect(x + 2, y + 2, 52, 22, 2, [=](Point p) { return mix(rgb(0x50545A), rgb(0x34373C), (p.y - y) / 26); });
            c.text_centred(x + 28, y + 13, side == 0 ? left[i] : right[i], paint::white, type::small);
        }
    }
    ridged_knob(c, w - 50.0, h - 18.0, 11, 0, rgb(0x3A3D42));
}

void yoke(Canvas& c, const BitmapRequest& r) {
    int w = r.width, h = r.height;
    // The cabin floor and the panel's lower edge behind the yoke.
    c.gradient_rect(0, 0, w, h, rgb(0x2A2C30), rgb(0x16171A));
    double cx = w / 2.0, bar = h * 0.46, horn_x = w * 0.36;
    // The column into the panel.
    c.rounded_rect(cx - 14, bar, 28, h - bar, 4, [=](Point p) { return mix(rgb(0x8A8E94), rgb(0x4A4E54), std::abs(p.x - cx) / 14); });
    // The wheel: its bar and two horns, black with a worn grip.
    c.line(cx - horn_x, bar, cx + horn_x, bar, 22, rgb(0x1E2024));
    for (int side : {-1, 1}) {
        double x = cx + side * horn_x;
        c.line(x, bar, x + side * 8, h * 0.1, 26, rgb(0x1E2024));
        c.line(x + side * 2, bar - 10, x + side * 8, h * 0.14, 8, rgb(0x34373C));
    }
    c.line(cx - horn_x, bar, cx + horn_x, bar, 8, rgb(0x34373C));
    // The hub with its emblem.
    c.disc(cx, bar, 26, rgb(0x26282C));
    c.cone_disc(cx, bar, 22, rgb(0xA8ACB2), 0.4);
    c.text_centred(cx, bar, "LS", rgb(0x26282C), type::normal);
    // Trim of the switches on the left horn.
    c.disc(cx - horn_x - 4, h * 0.2, 4, paint::red);
}

const ArtRegistration registrations[] = {
    {"panel_main_face", main_panel},
    {"panel_pedestal", pedestal},
    {"panel_compass_bracket", compass_bracket},
    {"panel_gps_face", gps_face},
    {"panel_yoke", yoke},
};

}  // namespace

// Artwork of the tachometer module: the dial, the hour-meter drum strips
// and their windows, the needle (8-bit).
//
// The dial's graduations are laid out from the same eight rows the gauge
// gives the host, turned the way the host turns the needle: each row's
// target seen from the needle's place gives the angle of its figure, and
// between rows the angle goes linearly, so the needle points at the figure
// of the speed it shows. The strips follow the host's moving images: the
// strip's top in the window at y_min, its bottom at y_max.
#include <cmath>
#include <iterator>
#include <string>

#include "art.h"
#include "art_common.h"

namespace {

constexpr double pi = 3.14159265358979323846;
// The needle's place, and its pixel's centre where the pivot sits.
constexpr int place_x = 71, place_y = 71;
constexpr double hub_x = place_x + 0.5, hub_y = place_y + 0.5;

struct Row {
    int x, y;
    double rpm;
};
constexpr Row table[] = {{24, 103, 0},   {15, 77, 500},   {22, 42, 1000},  {50, 18, 1500},
                         {88, 17, 2000}, {118, 40, 2500}, {127, 73, 3000}, {115, 107, 3500}};

double row_angle(const Row& r) { return std::atan2(r.x - place_x, -(r.y - place_y)) * 180.0 / pi; }

// Clock angle (0 up, clockwise) of the needle at rpm, as the host turns it.
double clock_angle(double rpm) {
    double angle = row_angle(table[0]);
    if (rpm <= table[0].rpm) return angle;
    for (std::size_t i = 0; i + 1 < std::size(table); ++i) {
        double step = std::remainder(row_angle(table[i + 1]) - row_angle(table[i]), 360.0);
        if (rpm <= table[i + 1].rpm) return angle + step * (rpm - table[i].rpm) / (table[i + 1].rpm - table[i].rpm);
        angle += step;
    }
    return angle;
}

constexpr int drum_x[] = {44, 53, 62, 71, 80, 89};
constexpr int drum_y = 95, drum_w = 8, drum_h = 12;
constexpr Rgb dial_black = rgb(0x141516);

void face(Canvas& c, const BitmapRequest&) {
    // Round: the corners stay transparent; the rim's edge is smoothed
    // against the panel.
    c.set_matte(paint::panel);
    c.shape(0, 0, 143, 143, [](Point p) { return disc_distance(p, hub_x, hub_y, 71.2); },
            [](Point p) {
                double t = std::clamp((p.y - (hub_y - 71)) / 142.0, 0.0, 1.0);
                return mix(rgb(0x8C9096), rgb(0x2C2E32), t);
            });
    c.set_matte({});
    c.shape(0, 0, 143, 143, [](Point p) { return disc_distance(p, hub_x, hub_y, 68.4); },
            [](Point p) {
                double t = std::clamp((p.y - (hub_y - 68)) / 136.0, 0.0, 1.0);
                return mix(rgb(0x1E2022), rgb(0x7A7E84), t);
            });
    c.shape(0, 0, 143, 143, [](Point p) { return disc_distance(p, hub_x, hub_y, 66.6); },
            [](Point p) {
                double d = std::hypot(p.x - hub_x, p.y - hub_y) / 66.6;
                return mix(rgb(0x202224), dial_black, std::clamp(d, 0.0, 1.0));
            });

    // Green arc for the normal range.
    c.arc(hub_x, hub_y, 65.6, 62.2, clock_angle(2100), clock_angle(2700), paint::green);

    for (int rpm = 0; rpm <= 3500; rpm += 100) {
        bool major = rpm % 500 == 0;
        double a = clock_angle(rpm);
        Point in = polar(hub_x, hub_y, major ? 53.5 : 57.5, a), out = polar(hub_x, hub_y, 63.5, a);
        c.line(in.x, in.y, out.x, out.y, major ? 2.3 : 1.1, paint::white);
        if (major) {
            // The two ends stand a little out, clear of the hour meter.
            Point at = polar(hub_x, hub_y, rpm == 0 || rpm == 3500 ? 44.5 : 42.0, a);
            c.text_centred(at.x, at.y, std::to_string(rpm / 100), paint::white, {12, true});
        }
    }
    // The red line at the top of the normal range.
    Point red_in = polar(hub_x, hub_y, 53.5, clock_angle(2700)), red_out = polar(hub_x, hub_y, 65.8, clock_angle(2700));
    c.line(red_in.x, red_in.y, red_out.x, red_out.y, 2.6, paint::red);
    // Below the hub, where the needle passes only at the lowest speeds.
    c.text_centred(hub_x, 85, "RPM X 100", paint::white, {7.5, true});

    // Hour meter: the drums turn behind these windows, a decimal point
    // between the units and the tenths.
    int left = drum_x[0], right = drum_x[5] + drum_w;
    bezel(c, left - 2.5, drum_y - 2.5, right - left + 5, drum_h + 5, 1.5, 2, true);
    c.rect(left - 1, drum_y - 1, right - left + 2, drum_h + 2, paint::dark);
    c.rect(drum_x[4] - 1, drum_y + drum_h - 2, 1, 2, paint::white);
    c.text_centred(hub_x, drum_y + drum_h + 9, "HOURS", paint::grey, {7, true});

    c.cone_disc(hub_x, hub_y, 6.5, rgb(0x4A4E54), 0.5);
    c.disc(hub_x, hub_y, 3, rgb(0x2A2C30));
}

// Digits 0 to 9 and 0 again, 12 pixels each.
void digit_strip(Canvas& c, const BitmapRequest& r, Rgb ink, Rgb paper) {
    c.fill(paper);
    for (int i = 0; i * drum_h < r.height; ++i)
        c.text_centred(r.width / 2.0, i * drum_h + drum_h / 2.0, std::to_string(i % 10), ink, {11, true});
}

// Slanted bands, 12 pixels a period so that the strip's two ends show the
// same picture and the wrap from 1800 to 0 does not jump.
void running_strip(Canvas& c, const BitmapRequest& r) {
    constexpr int samples = 4;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            int lit = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    double u = x + (sx + 0.5) / samples, v = y + (sy + 0.5) / samples;
                    if (std::fmod(v + u * 0.75, 12.0) < 6.0) ++lit;
                }
            c.plot(x, y, mix(rgb(0x1A1A1A), paint::white, double(lit) / (samples * samples)));
        }
}

// The window a strip is seen through: non-black everywhere, so that all of
// it shows the strip.
void window(Canvas& c, const BitmapRequest&) { c.fill(paint::metal); }

// Points along +x from the pivot (10, 10): a white pointer, a short tail
// and the hub, on transparent black.
void needle(Canvas& c, const BitmapRequest& r) {
    double y = 10.5, pivot = 10.5, tip = r.width - 0.5;
    c.polygon({{pivot, y - 2.0}, {tip - 9, y - 1.1}, {tip, y}, {tip - 9, y + 1.1}, {pivot, y + 2.0}}, paint::white);
    // The counterweight behind the pivot is dark, so that the eye finds
    // the pivot at the hub.
    c.polygon({{1.0, y - 2.0}, {pivot, y - 2.4}, {pivot, y + 2.4}, {1.0, y + 2.0}}, rgb(0x3A3C40));
    c.disc(pivot, y, 2.5, rgb(0x8A8E94));
    c.disc(pivot - 0.4, y - 0.4, 1.2, rgb(0xC4C8CC));
}

const ArtRegistration registrations[] = {
    {"tach_face", face},
    {"hour_digits_white", [](Canvas& c, const BitmapRequest& r) { digit_strip(c, r, paint::white, rgb(0x141414)); }},
    {"hour_digits_black", [](Canvas& c, const BitmapRequest& r) { digit_strip(c, r, rgb(0x141414), paint::white); }},
    {"hour_running_strip", running_strip},
    {"hour_window", window},
    {"tach_needle", needle},
};

}  // namespace

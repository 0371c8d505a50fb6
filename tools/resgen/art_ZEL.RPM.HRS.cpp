// Artwork of the tachometer module: the dial, the hour-meter drum strips
// and their windows, the needle (8-bit).
//
// The dial's figures sit where the needle's table sends the needle, so the
// ticks are laid out from the same eight rows the gauge gives the host.
// Strips assume the host shows y_min with the strip's top in the window and
// y_max with its bottom.
#include <cmath>
#include <string>

#include "art.h"
#include "art_common.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double hub_x = 71, hub_y = 71;

struct Row {
    double x, y, rpm;
};
constexpr Row table[] = {{24, 103, 0},   {15, 77, 500},   {22, 42, 1000},  {50, 18, 1500},
                         {88, 17, 2000}, {118, 40, 2500}, {127, 73, 3000}, {115, 107, 3500}};

// Clock angle (0 up, clockwise) of the needle at rpm, between table rows.
double clock_angle(double rpm) {
    auto angle_of = [](const Row& r) {
        return std::atan2(r.x - hub_x, -(r.y - hub_y)) * 180.0 / pi;
    };
    double previous = angle_of(table[0]);
    for (std::size_t i = 0; i + 1 < std::size(table); ++i) {
        double a = previous, b = angle_of(table[i + 1]);
        while (b < a) b += 360;  // the dial runs clockwise
        if (rpm <= table[i + 1].rpm || i + 2 == std::size(table)) {
            double t = (rpm - table[i].rpm) / (table[i + 1].rpm - table[i].rpm);
            return a + (b - a) * t;
        }
        previous = b;
    }
    return previous;
}

constexpr int drum_x[] = {44, 53, 62, 71, 80, 89};
constexpr int drum_y = 95, drum_w = 8, drum_h = 12;

void face(Canvas& c, const BitmapRequest&) {
    c.fill(paint::panel_dark);
    c.disc(hub_x, hub_y, 70, paint::metal_dark);
    c.disc(hub_x, hub_y, 67, paint::dark);

    // Green arc for cruise, red line at the top of the range.
    for (double rpm = 2100; rpm <= 2700; rpm += 5) {
        Point p = polar(hub_x, hub_y, 62, clock_angle(rpm));
        c.disc(p.x, p.y, 2.2, paint::green);
    }
    Point red_in = polar(hub_x, hub_y, 55, clock_angle(2700)), red_out = polar(hub_x, hub_y, 66, clock_angle(2700));
    c.line(red_in.x, red_in.y, red_out.x, red_out.y, 2.5, paint::red);

    for (int rpm = 0; rpm <= 3500; rpm += 100) {
        bool major = rpm % 500 == 0;
        double a = clock_angle(rpm);
        Point in = polar(hub_x, hub_y, major ? 54 : 58, a), out = polar(hub_x, hub_y, 64, a);
        c.line(in.x, in.y, out.x, out.y, major ? 2.0 : 1.0, paint::white);
        if (major) {
            Point at = polar(hub_x, hub_y, 44, a);
            c.text_centred(at.x, at.y, std::to_string(rpm / 100), paint::white, Font::normal);
        }
    }
    c.text_centred(hub_x, 44, "RPM", paint::white);
    c.text_centred(hub_x, 53, "X100", paint::grey, Font::small);

    // Hour meter: the drums turn behind these windows.
    c.rect(drum_x[0] - 2, drum_y - 2, drum_x[5] + drum_w - drum_x[0] + 4, drum_h + 4, paint::metal_dark);
    c.rect(drum_x[0] - 1, drum_y - 1, drum_x[5] + drum_w - drum_x[0] + 2, drum_h + 2, paint::dark);
    c.text_centred(hub_x, drum_y + drum_h + 8, "HOURS", paint::grey, Font::small);
    c.disc(hub_x, hub_y, 5, paint::metal_dark);
}

// Digits 0 to 9 and 0 again, 12 pixels each.
void digit_strip(Canvas& c, const BitmapRequest& r, Rgb ink, Rgb paper) {
    c.fill(paper);
    for (int i = 0; i * 12 < r.height; ++i)
        c.text_centred(r.width / 2.0, i * 12 + 6, std::to_string(i % 10), ink);
}

void running_strip(Canvas& c, const BitmapRequest& r) {
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) c.plot(x, y, ((x + y) / 3) % 2 ? paint::white : paint::red);
}

// The window a strip is seen through: non-black everywhere, so that all of
// it shows the strip.
void window(Canvas& c, const BitmapRequest&) { c.fill(paint::metal); }

// Drawn pointing along +x from the pivot (10, 10).
void needle(Canvas& c, const BitmapRequest& r) {
    double y = 10.5, tip = r.width - 1.0;
    c.polygon({{2, y - 1.6}, {tip - 6, y - 1.0}, {tip, y}, {tip - 6, y + 1.0}, {2, y + 1.6}}, paint::white);
    c.disc(10.5, y, 2.5, paint::metal_dark);
}

const ArtRegistration registrations[] = {
    {"tach_face", face},
    {"hour_digits_white", [](Canvas& c, const BitmapRequest& r) { digit_strip(c, r, paint::white, paint::dark); }},
    {"hour_digits_black", [](Canvas& c, const BitmapRequest& r) { digit_strip(c, r, paint::dark, paint::white); }},
    {"hour_running_strip", running_strip},
    {"hour_window", window},
    {"tach_needle", needle},
};

}  // namespace

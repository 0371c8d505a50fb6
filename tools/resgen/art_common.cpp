#include "art_common.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace {
constexpr double pi = 3.14159265358979323846;
}

Point polar(double cx, double cy, double r, double clock_degrees) {
    double a = clock_degrees * pi / 180.0;
    return {cx + r * std::sin(a), cy - r * std::cos(a)};
}

void plate(Canvas& c, int x, int y, int w, int h, Rgb face) {
    c.rect(x, y, w, h, face);
    c.bevel(x, y, w, h, shade(face, 1.45), shade(face, 0.55));
}

void screw(Canvas& c, double cx, double cy, double r) {
    c.disc(cx, cy, r, paint::metal_dark);
    c.disc(cx - r * 0.15, cy - r * 0.15, r * 0.75, paint::grey);
    c.line(cx - r * 0.6, cy + r * 0.6, cx + r * 0.6, cy - r * 0.6, std::max(1.0, r * 0.3), paint::metal_dark);
}

void label_in_box(Canvas& c, int x, int y, int w, int h, std::string_view text, Rgb colour) {
    if (text.empty()) return;
    std::size_t space = text.find(' ');
    for (Font font : {Font::normal, Font::small}) {
        int line_h = text_height(font);
        if (text_width(text, font) <= w && line_h <= h) {
            c.text_centred(x + w / 2.0, y + h / 2.0, text, colour, font);
            return;
        }
        if (space != std::string_view::npos) {
            // Split at the space nearest the middle.
            std::size_t best = space;
            for (std::size_t i = space; i != std::string_view::npos; i = text.find(' ', i + 1))
                if (std::abs(int(i) * 2 - int(text.size())) < std::abs(int(best) * 2 - int(text.size()))) best = i;
            std::string_view a = text.substr(0, best), b = text.substr(best + 1);
            int gap = font == Font::normal ? 2 : 1;
            if (std::max(text_width(a, font), text_width(b, font)) <= w && 2 * line_h + gap <= h) {
                double mid = y + h / 2.0;
                c.text_centred(x + w / 2.0, mid - (line_h + gap) / 2.0, a, colour, font);
                c.text_centred(x + w / 2.0, mid + (line_h + gap) / 2.0, b, colour, font);
                return;
            }
        }
    }
    throw ArtError("label \"" + std::string(text) + "\" does not fit in " + std::to_string(w) + " x " +
                   std::to_string(h) + " pixels");
}

void toggle_switch(Canvas& c, double cx, double cy, double nut_radius, double length, bool up) {
    // Hex nut, then the bat: wide at the root, a round tip at the end.
    std::vector<Point> nut;
    for (int i = 0; i < 6; ++i) nut.push_back(polar(cx, cy, nut_radius, 30 + 60 * i));
    c.polygon(nut, paint::metal_dark);
    c.disc(cx, cy, nut_radius * 0.7, paint::grey);
    double dir = up ? -1 : 1;
    double tip_y = cy + dir * length;
    double root = nut_radius * 0.45, tip = nut_radius * 0.6;
    c.polygon({{cx - root, cy}, {cx + root, cy}, {cx + tip * 0.7, tip_y}, {cx - tip * 0.7, tip_y}}, paint::metal);
    c.disc(cx, tip_y, tip, paint::metal);
    c.disc(cx - tip * 0.3, tip_y - tip * 0.3, tip * 0.45, paint::white);
    c.line(cx + root * 0.5, cy + dir * 2, cx + tip * 0.4, tip_y - dir * tip, std::max(1.0, root * 0.4),
           paint::metal_dark);
}

void ridged_knob(Canvas& c, double cx, double cy, double r, int phase, Rgb body) {
    constexpr int ridges = 12;
    c.disc(cx, cy, r, shade(body, 0.6));
    for (int i = 0; i < ridges; ++i) {
        double a = (i + (phase ? 0.5 : 0.0)) * 360.0 / ridges;
        Point p = polar(cx, cy, r - 1.2, a);
        c.disc(p.x, p.y, std::max(1.0, r * 0.16), shade(body, 1.2));
    }
    c.shaded_disc(cx, cy, r * 0.78, shade(body, 1.35), shade(body, 0.8));
    // An index dot makes the turn unmistakable.
    Point dot = polar(cx, cy, r * 0.55, phase ? 30.0 : 0.0);
    c.disc(dot.x, dot.y, std::max(1.0, r * 0.12), paint::white);
}

void pointer_knob(Canvas& c, double cx, double cy, double r, double clock_degrees, Rgb body) {
    c.disc(cx, cy, r, shade(body, 0.55));
    c.shaded_disc(cx, cy, r * 0.88, shade(body, 1.3), shade(body, 0.75));
    Point from = polar(cx, cy, r * 0.15, clock_degrees), to = polar(cx, cy, r * 0.92, clock_degrees);
    c.line(from.x, from.y, to.x, to.y, std::max(1.5, r * 0.16), paint::white);
}

void lamp(Canvas& c, double cx, double cy, double r, Rgb colour, bool lit) {
    c.disc(cx, cy, r, paint::metal_dark);
    c.ring(cx, cy, r, r - 1, paint::grey);
    double lens = r * 0.78;
    if (lit) {
        c.disc(cx, cy, lens, colour);
        c.disc(cx - lens * 0.3, cy - lens * 0.3, lens * 0.35, mix(colour, paint::white, 0.7));
    } else {
        c.disc(cx, cy, lens, shade(colour, 0.3));
        c.disc(cx - lens * 0.3, cy - lens * 0.3, lens * 0.25, shade(colour, 0.5));
    }
}

std::vector<std::uint8_t> click_samples(std::size_t samples, double ring_hz, double decay_samples,
                                        std::uint32_t seed) {
    constexpr double rate = 22050.0;
    std::vector<std::uint8_t> out(samples, 128);
    std::uint32_t noise_state = seed;
    auto noise = [&] {
        noise_state = noise_state * 1664525u + 1013904223u;
        return double(noise_state >> 8) / double(1u << 24) * 2.0 - 1.0;
    };
    // The transient: a few hard samples of alternating sign.
    const double transient[] = {0.95, -0.8, 0.6, -0.45, 0.3};
    std::size_t burst_end = std::min<std::size_t>(samples, std::size_t(decay_samples * 7));
    for (std::size_t i = 0; i < burst_end; ++i) {
        double v = i < std::size(transient) ? transient[i] : 0.0;
        double env = std::exp(-double(i) / decay_samples);
        v += env * (0.55 * std::sin(2 * pi * ring_hz * i / rate) + 0.35 * noise());
        // Fade the tail to true silence.
        if (i + 32 > burst_end) v *= double(burst_end - i) / 32.0;
        out[i] = std::uint8_t(std::clamp(std::lround(128 + 127 * std::clamp(v, -1.0, 1.0)), 1L, 255L));
    }
    return out;
}

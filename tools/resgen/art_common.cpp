/*
 * Draws the parts that the instrument pictures share, such as faces, windows, screws, knobs,
 * switches, lamps and locks, and makes the samples of a click sound. The drawing functions change
 * only the canvas they are given and keep nothing between calls; origin and matte stay as the
 * caller set them. Round parts place their points with polar and are painted back to front, shadow
 * first, so the order of the calls inside each function matters. Coordinates are canvas pixels
 * with y growing downwards, and angles are clock degrees.
 */
#include "art_common.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace {
constexpr double pi = 3.14159265358979323846;
}

// Clock angles start at the top and run clockwise: with r 10, 0 gives (cx, cy - 10) and 90 gives
// (cx + 10, cy). The minus before the cosine is there because y grows downwards.
Point polar(double cx, double cy, double r, double clock_degrees) {
    double a = clock_degrees * pi / 180.0;
    return {cx + r * std::sin(a), cy - r * std::cos(a)};
}

void plate(Canvas& c, int x, int y, int w, int h, Rgb face) {
    c.gradient_rect(x, y, w, h, shade(face, 1.1), shade(face, 0.9));
    c.bevel(x, y, w, h, shade(face, 1.5), shade(face, 0.55));
}

// Paints only a frame of thickness t. A point's distance is the larger of its distance to the
// outer outline and the negated distance to the inner one, so the middle stays untouched for the
// caller to fill. A sunk frame is dark at the top and light at the bottom, a raised one the
// reverse.
void bezel(Canvas& c, double x, double y, double w, double h, double t, double radius, bool sunk) {
    Rgb top = sunk ? rgb(0x141518) : rgb(0x9A9EA6), bottom = sunk ? rgb(0x6A6E76) : rgb(0x2A2C30);
    c.shape(x, y, x + w, y + h,
            [=](Point p) {
                return std::max(rounded_rect_distance(p, x, y, w, h, radius),
                                -rounded_rect_distance(p, x + t, y + t, w - 2 * t, h - 2 * t, std::max(0.0, radius - t)));
            },
            [=](Point p) { return mix(top, bottom, std::clamp((p.y - y) / std::max(h, 1.0), 0.0, 1.0)); });
}

void screw(Canvas& c, double cx, double cy, double r, double slot_degrees) {
    c.darken(cx - r - 2, cy - r - 2, cx + r + 3, cy + r + 3,
             [=](Point p) { return disc_distance(p, cx + 0.8, cy + 1.0, r) / 1.5; }, 0.45);
    c.disc(cx, cy, r, rgb(0x55595E));
    c.cone_disc(cx, cy, r - 0.7, rgb(0x9DA1A6), 0.35);
    Point a = polar(cx, cy, r * 0.8, slot_degrees), b = polar(cx, cy, r * 0.8, slot_degrees + 180);
    c.line(a.x, a.y, b.x, b.y, std::max(1.0, r * 0.32), rgb(0x3A3D42));
}

void radio_face(Canvas& c, int w, int h) {
    c.gradient_rect(0, 0, w, h, rgb(0x34373C), rgb(0x222428));
    c.bevel(0, 0, w, h, rgb(0x6A6E74), rgb(0x101114));
    c.bevel(1, 1, w - 2, h - 2, rgb(0x46494E), rgb(0x18191C));
    // Screw centres sit 10 pixels in from both edges, so on a 479 x 119 face the last is at (469,
    // 109).
    for (Point p : {Point{10, 10}, Point{w - 10.0, 10}, Point{10, h - 10.0}, Point{w - 10.0, h - 10.0}})
        screw(c, p.x, p.y, 4);
}

// The box given is the dark glass; the bezel reaches 2 pixels beyond it on each side, and
// neighbours must leave room for that. A window ending at y 52 has its bezel end at 54.
void display_window(Canvas& c, double x, double y, double w, double h) {
    bezel(c, x - 2, y - 2, w + 4, h + 4, 2, 3, true);
    c.rounded_rect(x, y, w, h, 1.5, [=](Point p) { return mix(rgb(0x0A0A0B), rgb(0x161718), (p.y - y) / h); });
}

// Tries sizes from the largest down to 6 in half steps and takes the first that fits, one line
// before two at each size, so a larger two-line setting beats a smaller single line. A label
// without a space can only shrink. Empty text draws nothing; text that fits at no size throws.
void label_in_box(Canvas& c, int x, int y, int w, int h, std::string_view text, Rgb colour, TextStyle largest) {
    if (text.empty()) return;
    std::size_t space = text.find(' ');
    for (double size = largest.size; size >= 6.0; size -= 0.5) {
        TextStyle style{size, largest.bold};
        double cap = cap_height(style);
        if (text_width(text, style) <= w && cap + 2 <= h) {
            c.text_centred(x + w / 2.0, y + h / 2.0, text, colour, style);
            return;
        }
        if (space == std::string_view::npos) continue;
        // Split at the space nearest the middle.
        std::size_t best = space;
        // Doubling the index compares it with the full length without halving. In a 12-character
        // label with spaces at 3 and 7 the scores are 6 and 2, so 7 wins; on a tie the earlier
        // space stays.
        for (std::size_t i = space; i != std::string_view::npos; i = text.find(' ', i + 1))
            if (std::abs(int(i) * 2 - int(text.size())) < std::abs(int(best) * 2 - int(text.size()))) best = i;
        std::string_view first = text.substr(0, best), second = text.substr(best + 1);
        // A cap height of 8 gives a gap of 3: the line centres lie 5.5 above and below the middle,
        // and the box must be at least 20 high.
        double gap = std::max(1.0, std::round(cap * 0.35));
        if (std::max(text_width(first, style), text_width(second, style)) <= w && 2 * cap + gap + 1 <= h) {
            double mid = y + h / 2.0;
            c.text_centred(x + w / 2.0, mid - (cap + gap) / 2.0, first, colour, style);
            c.text_centred(x + w / 2.0, mid + (cap + gap) / 2.0, second, colour, style);
            return;
        }
    }
    throw ArtError("label \"" + std::string(text) + "\" does not fit in " + std::to_string(w) + " x " +
                   std::to_string(h) + " pixels");
}

// The lever runs from (cx, cy) to a ball length pixels above or below; length must not be zero,
// since the shading divides by it.
void toggle_switch(Canvas& c, double cx, double cy, double nut_radius, double length, bool up) {
    double dir = up ? -1 : 1;
    double tip_y = cy + dir * length;
    double root = nut_radius * 0.42, tip = nut_radius * 0.62;
    // The bat's shadow falls down and to the right.
    c.darken(cx - nut_radius * 1.6, std::min(cy, tip_y) - tip * 2, cx + nut_radius * 2.2,
             std::max(cy, tip_y) + tip * 3,
             [=](Point p) {
                 return (segment_distance(p, {cx + 1.5, cy + 2.0}, {cx + 2.5, tip_y + 3.0}) - tip) / 2.0;
             },
             0.45);
    // Washer and hex nut, lit from the upper left.
    c.disc(cx, cy, nut_radius * 1.18, rgb(0x4A4E54));
    std::vector<Point> nut;
    for (int i = 0; i < 6; ++i) nut.push_back(polar(cx, cy, nut_radius, 30 + 60 * i));
    c.polygon(nut, [=](Point p) {
        double t = std::clamp(((p.x - cx) + (p.y - cy)) / (2.4 * nut_radius) + 0.5, 0.0, 1.0);
        return mix(rgb(0xC4C8CE), rgb(0x54585E), t);
    });
    c.disc(cx, cy, nut_radius * 0.62, rgb(0x3A3D42));
    // The bat: a chrome cylinder narrowing to a ball, shaded across.
    auto chrome = [=](Point p) {
        // The half width grows from root at the nut to tip at the ball; numerator and denominator
        // change sign together, so one formula serves both lever directions. The highlight peaks
        // at u = -0.3, left of the middle, with a light of 1.25.
        double half = root + (tip - root) * std::clamp((p.y - cy) / (tip_y - cy), 0.0, 1.0);
        double u = (p.x - cx) / std::max(half, 0.5);
        double light = 0.5 + 0.75 * std::exp(-std::pow((u + 0.3) / 0.38, 2)) - 0.25 * std::max(0.0, u);
        return shade(rgb(0xB8BCC2), std::clamp(light, 0.35, 1.35));
    };
    c.polygon({{cx - root, cy}, {cx + root, cy}, {cx + tip * 0.8, tip_y}, {cx - tip * 0.8, tip_y}}, chrome);
    c.shape(cx - tip, tip_y - tip, cx + tip, tip_y + tip, [=](Point p) { return disc_distance(p, cx, tip_y, tip); },
            [=](Point p) {
                double d = std::hypot(p.x - (cx - tip * 0.35), p.y - (tip_y - tip * 0.35)) / (tip * 1.6);
                return mix(rgb(0xFAFAFA), rgb(0x5C6066), std::clamp(d, 0.0, 1.0));
            });
}

void ridged_knob(Canvas& c, double cx, double cy, double r, int phase, Rgb body, double index_degrees, Rgb index_paint) {
    constexpr int ridges = 18;
    c.darken(cx - r - 3, cy - r - 3, cx + r + 4, cy + r + 5,
             [=](Point p) { return disc_distance(p, cx + 1.2, cy + 1.8, r) / 2.0; }, 0.5);
    c.disc(cx, cy, r, shade(body, 0.5));
    double offset = phase ? 0.5 : 0.0;
    for (int i = 0; i < ridges; ++i) {
        // Ridges stand 20 degrees apart, and a nonzero phase shifts them by half that, 10 degrees,
        // so that two pictures shown in turn look like a turning knob.
        double a = (i + offset) * 360.0 / ridges;
        Point in = polar(cx, cy, r * 0.8, a), out = polar(cx, cy, r - 0.6, a);
        // Lit from the upper left: the ridges there catch more light.
        double light = 1.0 + 0.45 * std::cos((a + 45) * pi / 180.0);
        c.line(in.x, in.y, out.x, out.y, std::max(1.0, r * 0.13), shade(body, light));
    }
    c.cone_disc(cx, cy, r * 0.78, shade(body, 1.15), 0.3);
    c.ring(cx, cy, r * 0.78, r * 0.74, shade(body, 0.6));
    // The index turns with the knurls, far enough to see.
    double index = index_degrees + (phase ? 40.0 : 0.0);
    Point from = polar(cx, cy, r * 0.3, index), to = polar(cx, cy, r * 0.68, index);
    c.line(from.x, from.y, to.x, to.y, std::max(1.2, r * 0.12), index_paint);
}

// The bar reaches equally far to both sides, so only the white line, drawn last and on one side of
// the centre, tells which end points at clock_degrees.
void pointer_knob(Canvas& c, double cx, double cy, double r, double clock_degrees, Rgb body) {
    c.darken(cx - r - 3, cy - r - 3, cx + r + 4, cy + r + 5,
             [=](Point p) { return disc_distance(p, cx + 1.2, cy + 1.8, r) / 2.0; }, 0.5);
    c.disc(cx, cy, r, shade(body, 0.55));
    c.cone_disc(cx, cy, r * 0.9, shade(body, 1.1), 0.3);
    // A raised bar across the knob carries the index.
    Point a = polar(cx, cy, r * 0.85, clock_degrees), b = polar(cx, cy, r * 0.85, clock_degrees + 180);
    c.line(a.x + 0.8, a.y + 1.2, b.x + 0.8, b.y + 1.2, r * 0.5, shade(body, 0.55));
    c.line(a.x, a.y, b.x, b.y, r * 0.45, shade(body, 1.3));
    Point from = polar(cx, cy, r * 0.2, clock_degrees), to = polar(cx, cy, r * 0.92, clock_degrees);
    c.line(from.x, from.y, to.x, to.y, std::max(1.5, r * 0.14), paint::white);
}

// Rim, dark gap and lens are stacked in that order, each covering the middle of the one before.
void lamp(Canvas& c, double cx, double cy, double r, Rgb colour, bool lit, std::string_view letter) {
    if (lit) {
        // The glow spills onto the bezel.
        c.shape(cx - r, cy - r, cx + r, cy + r, [=](Point p) { return disc_distance(p, cx, cy, r); },
                [=](Point p) {
                    // Full glow holds to 0.6 of the radius and fades to grey at the edge. The lens
                    // hides the inner part, so the visible rim starts already about 0.4 of the way
                    // to grey.
                    double d = std::hypot(p.x - cx, p.y - cy) / r;
                    return mix(mix(colour, paint::white, 0.35), rgb(0x3A3C40), std::clamp((d - 0.6) / 0.4, 0.0, 1.0));
                });
    } else {
        c.cone_disc(cx, cy, r, rgb(0x8A8E94), 0.4);
    }
    double lens = r * 0.76;
    c.disc(cx, cy, lens + 0.8, rgb(0x202226));
    if (lit) {
        c.shape(cx - lens, cy - lens, cx + lens, cy + lens, [=](Point p) { return disc_distance(p, cx, cy, lens); },
                [=](Point p) {
                    double d = std::hypot(p.x - cx, p.y - cy) / lens;
                    return mix(mix(colour, paint::white, 0.75), colour, std::clamp(d * 1.1, 0.0, 1.0));
                });
    } else {
        c.shape(cx - lens, cy - lens, cx + lens, cy + lens, [=](Point p) { return disc_distance(p, cx, cy, lens); },
                [=](Point p) {
                    double d = std::hypot(p.x - (cx - lens * 0.3), p.y - (cy - lens * 0.3)) / (lens * 1.6);
                    return mix(shade(colour, 0.5), shade(colour, 0.18), std::clamp(d, 0.0, 1.0));
                });
        c.disc(cx - lens * 0.35, cy - lens * 0.35, lens * 0.22, mix(shade(colour, 0.5), paint::white, 0.35));
    }
    if (!letter.empty()) {
        // The letter scales with the lens but never below size 6: radius 11 gives a lens of 8.36
        // and size 10. It is dark on a lit lens and brighter than the glass on an unlit one.
        TextStyle style{std::max(6.0, std::round(lens * 1.15)), true};
        c.text_centred(cx, cy, letter, lit ? shade(colour, 0.35) : shade(colour, 0.75), style);
    }
}

// The key's bow: a broad flat head across the lock, pointing at the stop.
void key_bow(Canvas& c, double cx, double cy, double clock_degrees, double reach, double width) {
    Point tip = polar(cx, cy, reach, clock_degrees), tail = polar(cx, cy, reach * 0.35, clock_degrees + 180);
    double half = width / 2;
    c.darken(std::min(tip.x, tail.x) - width, std::min(tip.y, tail.y) - width, std::max(tip.x, tail.x) + width + 3,
             std::max(tip.y, tail.y) + width + 3,
             [=](Point p) { return (segment_distance(p, {tail.x + 1.5, tail.y + 2}, {tip.x + 1.5, tip.y + 2}) - half) / 1.5; },
             0.5);
    double a = clock_degrees * pi / 180.0;
    Point across{std::cos(a), std::sin(a)};  // perpendicular to the key, on the canvas
    auto metal = [=](Point p) {
        // u runs from -1 to 1 across the bow, so width must not be zero. With the key at 0 degrees
        // the left edge gets a light of 1.2 and the right edge 0.5.
        double u = ((p.x - cx) * across.x + (p.y - cy) * across.y) / half;
        double light = 1.0 + 0.35 * -u - 0.15 * u * u;
        return shade(rgb(0xB4B8BE), light);
    };
    c.shape(std::min(tip.x, tail.x) - half, std::min(tip.y, tail.y) - half, std::max(tip.x, tail.x) + half,
            std::max(tip.y, tail.y) + half, [=](Point p) { return segment_distance(p, tail, tip) - half; }, metal);
    c.line(tail.x, tail.y, tip.x, tip.y, 1.2, rgb(0xE4E6E8));
    Point hole = polar(cx, cy, reach * 0.72, clock_degrees);
    c.disc(hole.x, hole.y, half * 0.4, rgb(0x303236));
    c.cone_disc(cx, cy, half * 0.45, rgb(0x6A6E74), 0.4);
}

// Builds unsigned 8-bit samples around 128, which is silence, for a rate of 22050 Hz: hard
// transient, then a decaying ring mixed with noise. The noise depends only on the seed, so equal
// arguments give equal samples.
std::vector<std::uint8_t> click_samples(std::size_t samples, double ring_hz, double decay_samples,
                                        std::uint32_t seed) {
    constexpr double rate = 22050.0;
    std::vector<std::uint8_t> out(samples, 128);
    std::uint32_t noise_state = seed;
    auto noise = [&] {
        noise_state = noise_state * 1664525u + 1013904223u;
        // The top 24 bits of the state become a value from -1 up to just below 1.
        return double(noise_state >> 8) / double(1u << 24) * 2.0 - 1.0;
    };
    // The transient: a few hard samples of alternating sign.
    const double transient[] = {0.95, -0.8, 0.6, -0.45, 0.3};
    // After seven decay lengths the envelope is below 0.001, so the rest stays at 128. The fade
    // below adds 32 to the index instead of subtracting it from the end, which would wrap for
    // bursts shorter than 32 samples.
    std::size_t burst_end = std::min<std::size_t>(samples, std::size_t(decay_samples * 7));
    for (std::size_t i = 0; i < burst_end; ++i) {
        double v = i < std::size(transient) ? transient[i] : 0.0;
        double env = std::exp(-double(i) / decay_samples);
        v += env * (0.55 * std::sin(2 * pi * ring_hz * i / rate) + 0.35 * noise());
        // Fade the tail to true silence.
        if (i + 32 > burst_end) v *= double(burst_end - i) / 32.0;
        // Maps -1, 0 and 1 to 1, 128 and 255. The limits are long because lround returns long and
        // clamp needs one type.
        out[i] = std::uint8_t(std::clamp(std::lround(128 + 127 * std::clamp(v, -1.0, 1.0)), 1L, 255L));
    }
    return out;
}

// The order of names must match the stops and name radii in the lock, and the last, START, is red.
// Marks come first and the lock's discs after, from large to small, so ring must exceed 5. The key
// itself is not drawn here.
void key_lock_face(Canvas& c, const KeyLock& lock) {
    static constexpr const char* names[] = {"OFF", "R", "L", "BOTH", "START"};
    for (int i = 0; i < 5; ++i) {
        Point in = polar(lock.x, lock.y, lock.tick_inner, lock.stops[i]);
        Point out = polar(lock.x, lock.y, lock.tick_outer, lock.stops[i]);
        c.line(in.x, in.y, out.x, out.y, 1.4, i == 4 ? paint::red : paint::white);
        Point at = polar(lock.x, lock.y, lock.name_radius[i], lock.stops[i]);
        c.text_centred(at.x, at.y, names[i], i == 4 ? paint::red : paint::white, type::tiny);
    }
    c.cone_disc(lock.x, lock.y, lock.ring, rgb(0xA0A4AA), 0.35);
    c.disc(lock.x, lock.y, lock.ring - 3.5, rgb(0x1C1D20));
    c.cone_disc(lock.x, lock.y, lock.ring - 5, rgb(0x4A4E54), 0.3);
}

/*
 * Every smooth shape reduces to a bounding box and a signed distance function. for_covered_pixels
 * measures that distance at the pixel centres inside the box, turns it into coverage and hands
 * each covered pixel to blend, which paints, or to the shading step in darken. Whole-pixel fills
 * skip coverage and write the colour as given, so they can also store pure black. Callers work in
 * art coordinates: the origin is subtracted to find a pixel and added back to evaluate a distance
 * or paint. Origin and matte act only on drawing done after they are set.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr Rgb black{};
// What a blend that would come out pure black becomes instead.
constexpr Rgb least_visible = rgb(0x010101);

// Rounds to nearest and saturates, so brightening cannot wrap: 200 * 1.75 = 350 gives 255.
std::uint8_t clamp_channel(double v) { return std::uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// Below this a smooth edge does not reach into a matted pixel at all.
constexpr double matte_threshold = 0.12;

}  // namespace

Rgb mix(Rgb a, Rgb b, double t) {
    Rgb out{clamp_channel(a.r + (b.r - a.r) * t), clamp_channel(a.g + (b.g - a.g) * t),
            clamp_channel(a.b + (b.b - a.b) * t)};
    // Dark blends can round to zero: black to 0x010101 at t = 0.3 gives 0.3, hence 0. Left so,
    // blend would take the painted pixel for an empty one. The rule also holds at t = 0, where a
    // black a comes out as 0x010101 unless b is black too.
    if (out == black && !(a == black && b == black)) out = least_visible;
    return out;
}

Rgb shade(Rgb c, double f) {
    Rgb out{clamp_channel(c.r * f), clamp_channel(c.g * f), clamp_channel(c.b * f)};
    // Black input is lifted to 0x101010 as well, so callers that must keep empty pixels empty have
    // to skip them first, as darken does.
    if (out == black) out = rgb(0x101010);
    return out;
}

double disc_distance(Point p, double cx, double cy, double r) { return std::hypot(p.x - cx, p.y - cy) - r; }

double segment_distance(Point p, Point a, Point b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    // Clamping the projection to 0..1 measures past the ends to the end points, which gives lines
    // their round caps. A segment of no length measures to a and avoids dividing by zero.
    double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

double polygon_distance(Point p, const std::vector<Point>& points) {
    double nearest = 1e18;
    bool inside = false;
    // j trails i and starts at the last point, so the closing edge is included.
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Point& a = points[i];
        const Point& b = points[j];
        nearest = std::min(nearest, segment_distance(p, a, b));
        // Even-odd test: each edge crossed to the right of p flips inside. Comparing with > at
        // both ends counts a shared corner once and skips level edges, so b.y - a.y is not zero in
        // the division.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside ? -nearest : nearest;
}

double rounded_rect_distance(Point p, double x, double y, double w, double h, double radius) {
    // Capped at half the shorter side, so an oversized radius gives fully round ends.
    radius = std::min({radius, w / 2, h / 2});
    double qx = std::abs(p.x - (x + w / 2)) - (w / 2 - radius);
    double qy = std::abs(p.y - (y + h / 2)) - (h / 2 - radius);
    // The first term measures outside the inner rectangle, the second inside it. For a 10 x 10
    // square with radius 2, the centre has qx = qy = -3 and gives 0 - 3 - 2 = -5.
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(std::size_t(width) * height, fill) {}

void Canvas::blend(int px, int py, Rgb c, double coverage) {
    if (coverage <= 0.0 || px < 0 || py < 0 || px >= width_ || py >= height_) return;
    Rgb& d = pixels_[std::size_t(py) * width_ + px];
    // Black paint erases. Mixing towards it would leave dark greys that count as painted, so the
    // pixel is cleared whole or left alone.
    if (c == black) {
        if (coverage >= 0.5) d = black;
        return;
    }
    // An empty pixel has no colour to blend with, so the matte stands in: at coverage 0.25 the
    // result is three quarters matte.
    if (d == black) {
        if (matte_) {
            if (coverage >= matte_threshold) d = mix(*matte_, c, std::min(coverage, 1.0));
        } else if (coverage >= 0.5) {
            d = c;
        }
        return;
    }
    d = coverage >= 1.0 ? c : mix(d, c, coverage);
}

void Canvas::plot(int x, int y, Rgb c) {
    int px = x - origin_x_, py = y - origin_y_;
    if (px < 0 || py < 0 || px >= width_ || py >= height_) return;
    pixels_[std::size_t(py) * width_ + px] = c;
}

void Canvas::fill(Rgb c) { std::fill(pixels_.begin(), pixels_.end(), c); }

void Canvas::rect(int x, int y, int w, int h, Rgb c) {
    // Clipping leaves an empty range for a rectangle off the canvas or with a size of zero or
    // less, so nothing is drawn.
    int x0 = std::max(x - origin_x_, 0), y0 = std::max(y - origin_y_, 0);
    int x1 = std::min(x + w - origin_x_, width_), y1 = std::min(y + h - origin_y_, height_);
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px) pixels_[std::size_t(py) * width_ + px] = c;
}

void Canvas::clear_rect(int x, int y, int w, int h) { rect(x, y, w, h, black); }

void Canvas::clear_disc(double cx, double cy, double r) {
    for (int py = 0; py < height_; ++py)
        for (int px = 0; px < width_; ++px) {
            double x = px + origin_x_ + 0.5, y = py + origin_y_ + 0.5;
            if (std::hypot(x - cx, y - cy) <= r) pixels_[std::size_t(py) * width_ + px] = black;
        }
}

void Canvas::frame(int x, int y, int w, int h, Rgb c, int t) {
    rect(x, y, w, t, c);
    rect(x, y + h - t, w, t, c);
    rect(x, y, t, h, c);
    rect(x + w - t, y, t, h, c);
}

void Canvas::bevel(int x, int y, int w, int h, Rgb light, Rgb dark, int t) {
    // The light strips stop t short of the far ends, so the top right and bottom left corners stay
    // dark.
    rect(x, y + h - t, w, t, dark);
    rect(x + w - t, y, t, h, dark);
    rect(x, y, w - t, t, light);
    rect(x, y, t, h - t, light);
}

void Canvas::gradient_rect(int x, int y, int w, int h, Rgb top, Rgb bottom) {
    // Dividing by h - 1 lets the last row reach bottom exactly; a single row takes top.
    for (int row = 0; row < h; ++row) rect(x, y + row, w, 1, mix(top, bottom, h > 1 ? double(row) / (h - 1) : 0.0));
}

template <class Visit>
void Canvas::for_covered_pixels(double x0, double y0, double x1, double y1, const Distance& distance, Visit&& visit) {
    // Pixels outside these bounds are never visited, so a caller's box must hold the whole shape
    // or it is cut off.
    int px0 = std::max(int(std::floor(x0)) - 1 - origin_x_, 0);
    int py0 = std::max(int(std::floor(y0)) - 1 - origin_y_, 0);
    int px1 = std::min(int(std::ceil(x1)) + 1 - origin_x_, width_);
    int py1 = std::min(int(std::ceil(y1)) + 1 - origin_y_, height_);
    for (int py = py0; py < py1; ++py)
        for (int px = px0; px < px1; ++px) {
            Point p{px + origin_x_ + 0.5, py + origin_y_ + 0.5};
            // An edge through the pixel centre covers half; half a pixel further in is full,
            // further out nothing. Halving the distance, as a soft shadow does, spreads the fade
            // over two pixels.
            double coverage = std::clamp(0.5 - distance(p), 0.0, 1.0);
            if (coverage > 0.0) visit(px, py, p, coverage);
        }
}

void Canvas::shape(double x0, double y0, double x1, double y1, const Distance& distance, const Paint& paint) {
    for_covered_pixels(x0, y0, x1, y1, distance,
                       [&](int px, int py, Point p, double coverage) { blend(px, py, paint(p), coverage); });
}

void Canvas::shape(double x0, double y0, double x1, double y1, const Distance& distance, Rgb c) {
    shape(x0, y0, x1, y1, distance, [c](Point) { return c; });
}

void Canvas::disc(double cx, double cy, double r, Rgb c) {
    shape(cx - r, cy - r, cx + r, cy + r, [=](Point p) { return disc_distance(p, cx, cy, r); }, c);
}

void Canvas::ring(double cx, double cy, double r_outer, double r_inner, Rgb c) {
    shape(cx - r_outer, cy - r_outer, cx + r_outer, cy + r_outer,
          [=](Point p) {
              double d = std::hypot(p.x - cx, p.y - cy);
              // The larger distance wins, so a point must be inside the outer circle and outside
              // the inner one. With radii 10 and 8, d = 9 gives -1 and d = 7 gives 1.
              return std::max(d - r_outer, r_inner - d);
          },
          c);
}

void Canvas::shaded_disc(double cx, double cy, double r, Rgb light, Rgb dark) {
    shape(cx - r, cy - r, cx + r, cy + r, [=](Point p) { return disc_distance(p, cx, cy, r); },
          [=](Point p) {
              // Position along the down-right diagonal, -1 to 1 across the disc; the centre gets
              // an even mix. The floor of 0.5 avoids dividing by zero.
              double along = ((p.x - cx) + (p.y - cy)) / std::sqrt(2.0) / std::max(r, 0.5);
              return mix(light, dark, std::clamp((along + 1) / 2, 0.0, 1.0));
          });
}

void Canvas::cone_disc(double cx, double cy, double r, Rgb base, double contrast) {
    shape(cx - r, cy - r, cx + r, cy + r, [=](Point p) { return disc_distance(p, cx, cy, r); },
          [=](Point p) {
              // Clock angle: 0 is up and it grows clockwise, as y runs downwards. With contrast
              // 0.4 the factor is 1.4 at the upper left and 0.96 at the lower right.
              double a = std::atan2(p.x - cx, -(p.y - cy));
              // Brightest towards the upper left, with the sheen of a turned
              // surface repeating across it.
              double f = 1.0 + contrast * (0.55 * std::cos(a + pi / 4) + 0.45 * std::cos(2 * a + pi / 2));
              return shade(base, f);
          });
}

void Canvas::line(double x0, double y0, double x1, double y1, double width, Rgb c) {
    double half = width / 2;
    Point a{x0, y0}, b{x1, y1};
    shape(std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half, std::max(y0, y1) + half,
          [=](Point p) { return segment_distance(p, a, b) - half; }, c);
}

void Canvas::polygon(const std::vector<Point>& points, const Paint& paint) {
    // Also guards points[0] below against an empty list.
    if (points.size() < 3) return;
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const Point& p : points) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    shape(x0, y0, x1, y1, [&points](Point p) { return polygon_distance(p, points); }, paint);
}

void Canvas::polygon(const std::vector<Point>& points, Rgb c) {
    polygon(points, [c](Point) { return c; });
}

void Canvas::rounded_rect(double x, double y, double w, double h, double radius, const Paint& paint) {
    shape(x, y, x + w, y + h, [=](Point p) { return rounded_rect_distance(p, x, y, w, h, radius); }, paint);
}

void Canvas::rounded_rect(double x, double y, double w, double h, double radius, Rgb c) {
    rounded_rect(x, y, w, h, radius, [c](Point) { return c; });
}

void Canvas::arc(double cx, double cy, double r_outer, double r_inner, double from, double to, Rgb c) {
    std::vector<Point> band;
    // About one step a degree, at least two, so the curve is made of short chords: 0 to 90 gives
    // 90 steps and 182 points.
    int steps = std::max(2, int(std::ceil((to - from) / 1.0)));
    auto at = [&](double r, double clock) {
        double a = clock * pi / 180.0;
        return Point{cx + r * std::sin(a), cy - r * std::cos(a)};
    };
    for (int i = 0; i <= steps; ++i) band.push_back(at(r_outer, from + (to - from) * i / steps));
    // The inner edge runs backwards so that the outline closes without crossing itself.
    for (int i = steps; i >= 0; --i) band.push_back(at(r_inner, from + (to - from) * i / steps));
    polygon(band, c);
}

void Canvas::darken(double x0, double y0, double x1, double y1, const Distance& distance, double amount) {
    for_covered_pixels(x0, y0, x1, y1, distance, [&](int px, int py, Point, double coverage) {
        Rgb& d = pixels_[std::size_t(py) * width_ + px];
        // Overlapping shadows multiply, and shade keeps even full darkening from turning painted
        // pixels into empty ones.
        if (d != black) d = shade(d, 1.0 - amount * coverage);
    });
}

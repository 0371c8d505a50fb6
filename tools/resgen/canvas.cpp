#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint8_t clamp_channel(double v) { return std::uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// Distance from p to the segment a-b.
double segment_distance(Point p, Point a, Point b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

Rgb mix(Rgb a, Rgb b, double t) {
    return {clamp_channel(a.r + (b.r - a.r) * t), clamp_channel(a.g + (b.g - a.g) * t),
            clamp_channel(a.b + (b.b - a.b) * t)};
}

Rgb shade(Rgb c, double f) {
    Rgb out{clamp_channel(c.r * f), clamp_channel(c.g * f), clamp_channel(c.b * f)};
    if (out == Rgb{}) out = rgb(0x101010);
    return out;
}

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(std::size_t(width) * height, fill) {}

void Canvas::plot(int x, int y, Rgb c) {
    int px = x - origin_x_, py = y - origin_y_;
    if (px < 0 || py < 0 || px >= width_ || py >= height_) return;
    pixels_[std::size_t(py) * width_ + px] = c;
}

void Canvas::fill(Rgb c) { std::fill(pixels_.begin(), pixels_.end(), c); }

void Canvas::rect(int x, int y, int w, int h, Rgb c) {
    int x0 = std::max(x - origin_x_, 0), y0 = std::max(y - origin_y_, 0);
    int x1 = std::min(x + w - origin_x_, width_), y1 = std::min(y + h - origin_y_, height_);
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px) pixels_[std::size_t(py) * width_ + px] = c;
}

void Canvas::frame(int x, int y, int w, int h, Rgb c, int t) {
    rect(x, y, w, t, c);
    rect(x, y + h - t, w, t, c);
    rect(x, y, t, h, c);
    rect(x + w - t, y, t, h, c);
}

void Canvas::bevel(int x, int y, int w, int h, Rgb light, Rgb dark, int t) {
    rect(x, y + h - t, w, t, dark);
    rect(x + w - t, y, t, h, dark);
    rect(x, y, w - t, t, light);
    rect(x, y, t, h - t, light);
}

void Canvas::gradient_rect(int x, int y, int w, int h, Rgb top, Rgb bottom) {
    for (int row = 0; row < h; ++row) rect(x, y + row, w, 1, mix(top, bottom, h > 1 ? double(row) / (h - 1) : 0.0));
}

template <class Inside>
void Canvas::cover(double x0, double y0, double x1, double y1, Rgb c, Inside inside) {
    int px0 = std::max(int(std::floor(x0)) - origin_x_, 0);
    int py0 = std::max(int(std::floor(y0)) - origin_y_, 0);
    int px1 = std::min(int(std::ceil(x1)) - origin_x_ + 1, width_);
    int py1 = std::min(int(std::ceil(y1)) - origin_y_ + 1, height_);
    for (int py = py0; py < py1; ++py)
        for (int px = px0; px < px1; ++px)
            if (inside(Point{px + origin_x_ + 0.5, py + origin_y_ + 0.5}))
                pixels_[std::size_t(py) * width_ + px] = c;
}

void Canvas::disc(double cx, double cy, double r, Rgb c) {
    cover(cx - r, cy - r, cx + r, cy + r, c, [&](Point p) {
        double dx = p.x - cx, dy = p.y - cy;
        return dx * dx + dy * dy <= r * r;
    });
}

void Canvas::ring(double cx, double cy, double r_outer, double r_inner, Rgb c) {
    cover(cx - r_outer, cy - r_outer, cx + r_outer, cy + r_outer, c, [&](Point p) {
        double dx = p.x - cx, dy = p.y - cy, d2 = dx * dx + dy * dy;
        return d2 <= r_outer * r_outer && d2 >= r_inner * r_inner;
    });
}

void Canvas::shaded_disc(double cx, double cy, double r, Rgb light, Rgb dark) {
    // Four bands are enough to read as a round, lit surface.
    constexpr int bands = 4;
    for (int band = 0; band < bands; ++band) {
        Rgb c = mix(light, dark, double(band) / (bands - 1));
        double lo = -r + 2 * r * band / bands, hi = -r + 2 * r * (band + 1) / bands;
        cover(cx - r, cy - r, cx + r, cy + r, c, [&](Point p) {
            double dx = p.x - cx, dy = p.y - cy;
            double along = (dx + dy) / std::sqrt(2.0);
            return dx * dx + dy * dy <= r * r && along >= lo && (along < hi || band == bands - 1);
        });
    }
}

void Canvas::line(double x0, double y0, double x1, double y1, double width, Rgb c) {
    double half = width / 2;
    Point a{x0, y0}, b{x1, y1};
    cover(std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half,
          std::max(y0, y1) + half, c, [&](Point p) { return segment_distance(p, a, b) <= half; });
}

void Canvas::polygon(const std::vector<Point>& points, Rgb c) {
    if (points.size() < 3) return;
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const Point& p : points) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    cover(x0, y0, x1, y1, c, [&](Point p) {
        bool inside = false;
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const Point& a = points[i];
            const Point& b = points[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside;
    });
}

void Canvas::text(int x, int y, std::string_view s, Rgb c, Font font, int scale) {
    int columns = glyph_columns(font), rows = glyph_rows_count(font);
    for (char ch : s) {
        const std::uint8_t* glyph = glyph_rows(ch, font);
        if (glyph == nullptr) throw ArtError(std::string("the font has no character '") + ch + "'");
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < columns; ++col)
                if (glyph[row] & (1 << (columns - 1 - col)))
                    rect(x + col * scale, y + row * scale, scale, scale, c);
        x += (columns + 1) * scale;
    }
}

void Canvas::text_centred(double cx, double cy, std::string_view s, Rgb c, Font font, int scale) {
    text(int(std::lround(cx - text_width(s, font, scale) / 2.0)),
         int(std::lround(cy - text_height(font, scale) / 2.0)), s, c, font, scale);
}

void Canvas::text_rotated(double cx, double cy, double degrees, std::string_view s, Rgb c, Font font,
                          int scale) {
    double a = degrees * 3.14159265358979323846 / 180.0, ca = std::cos(a), sa = std::sin(a);
    double left = -text_width(s, font, scale) / 2.0, top = -text_height(font, scale) / 2.0;
    auto place = [&](double u, double v) { return Point{cx + u * ca - v * sa, cy + u * sa + v * ca}; };
    int columns = glyph_columns(font), rows = glyph_rows_count(font);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::uint8_t* glyph = glyph_rows(s[i], font);
        if (glyph == nullptr) throw ArtError(std::string("the font has no character '") + s[i] + "'");
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < columns; ++col) {
                if (!(glyph[row] & (1 << (columns - 1 - col)))) continue;
                double u = left + (double(i) * (columns + 1) + col) * scale, v = top + row * scale;
                // A little overlap so that neighbouring cells leave no gaps once turned.
                polygon({place(u - 0.1, v - 0.1), place(u + scale + 0.1, v - 0.1),
                         place(u + scale + 0.1, v + scale + 0.1), place(u - 0.1, v + scale + 0.1)},
                        c);
            }
    }
}

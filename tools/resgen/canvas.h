// A small RGB drawing surface for the generated pictures.
//
// Pure black (0, 0, 0) is "nothing here": the host may leave such pixels
// out, so a canvas starts pure black and visible paint is never pure black.
// Shapes have smooth edges, from their distance to each pixel centre, and
// blend into what is painted already; where they meet pure black the edge
// stays hard (a pixel is taken when at least half covered), unless a matte
// says what colour the picture will lie over, so that no dark fringe shows
// round an overlay and the host's own smoothing of turned needles works on
// clean edges.
//
// Drawing uses "art coordinates": set_origin() says which art point canvas
// pixel (0, 0) shows, so a picture that replaces part of a larger face can
// draw the face in the face's own coordinates and keep only its window.
// Pixel (x, y) covers art x..x+1, y..y+1; its centre is (x + 0.5, y + 0.5).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    constexpr bool operator==(const Rgb&) const = default;
};

constexpr Rgb rgb(std::uint32_t hex) {
    return {std::uint8_t(hex >> 16), std::uint8_t(hex >> 8), std::uint8_t(hex)};
}

// t = 0 gives a, t = 1 gives b; never pure black unless both are.
Rgb mix(Rgb a, Rgb b, double t);
// Brightness times f, clamped; never turns a colour into pure black.
Rgb shade(Rgb c, double f);

struct Point {
    double x = 0;
    double y = 0;
};

// Thrown by drawing code that cannot do what a manifest asks (a label that
// does not fit, a character the font lacks, a missing font).
struct ArtError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Liberation Sans at a size in pixels (the em square), bold or regular.
struct TextStyle {
    double size = 10;
    bool bold = true;
};

// Signed distance from a point to a shape's edge: negative inside.
using Distance = std::function<double(Point)>;
// The colour a shape paints at a point (for shading).
using Paint = std::function<Rgb(Point)>;

class Canvas {
public:
    Canvas(int width, int height, Rgb fill = {});

    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }

    void set_origin(int x, int y) { origin_x_ = x; origin_y_ = y; }
    // The colour the picture will lie over, for edges that meet pure black;
    // none keeps such edges hard.
    void set_matte(std::optional<Rgb> matte) { matte_ = matte; }

    // Whole-pixel fills, in art coordinates, clipped to the canvas.
    void plot(int x, int y, Rgb c);
    void fill(Rgb c);
    void rect(int x, int y, int w, int h, Rgb c);
    void frame(int x, int y, int w, int h, Rgb c, int thickness = 1);
    // Raised (or sunk) edge: light on top and left, dark on bottom and right.
    void bevel(int x, int y, int w, int h, Rgb light, Rgb dark, int thickness = 1);
    void gradient_rect(int x, int y, int w, int h, Rgb top, Rgb bottom);
    // Back to pure black (the host leaves it out), with a hard edge.
    void clear_rect(int x, int y, int w, int h);
    void clear_disc(double cx, double cy, double r);

    // Smooth shapes.
    void shape(double x0, double y0, double x1, double y1, const Distance& distance, const Paint& paint);
    void shape(double x0, double y0, double x1, double y1, const Distance& distance, Rgb c);
    void disc(double cx, double cy, double r, Rgb c);
    void ring(double cx, double cy, double r_outer, double r_inner, Rgb c);
    // A disc lit from the upper left: light to dark across the diagonal.
    void shaded_disc(double cx, double cy, double r, Rgb light, Rgb dark);
    // A disc lit from above: a cone of light and shade turning about the
    // centre, as on brushed metal.
    void cone_disc(double cx, double cy, double r, Rgb base, double contrast);
    void line(double x0, double y0, double x1, double y1, double width, Rgb c);
    void polygon(const std::vector<Point>& points, Rgb c);
    void polygon(const std::vector<Point>& points, const Paint& paint);
    void rounded_rect(double x, double y, double w, double h, double radius, Rgb c);
    void rounded_rect(double x, double y, double w, double h, double radius, const Paint& paint);
    // A band between two radii from one clock angle to another (0 up,
    // clockwise, from < to).
    void arc(double cx, double cy, double r_outer, double r_inner, double from, double to, Rgb c);
    // Darkens what is painted under a shape by up to `amount` (0..1), for
    // shadows; pure black stays as it is.
    void darken(double x0, double y0, double x1, double y1, const Distance& distance, double amount);

    // Text with its pen starting at (x, baseline).
    void text(double x, double baseline, std::string_view s, Rgb c, TextStyle style);
    // Text centred on (cx, cy): across by its advance, up and down by the
    // capital height.
    void text_centred(double cx, double cy, std::string_view s, Rgb c, TextStyle style);
    // The same, turned clockwise by degrees about (cx, cy).
    void text_rotated(double cx, double cy, double degrees, std::string_view s, Rgb c, TextStyle style);

private:
    // Paints coverage (0..1) of colour c at canvas pixel px, py.
    void blend(int px, int py, Rgb c, double coverage);
    // Calls visit(px, py, coverage) for each canvas pixel that a shape with
    // this distance covers within the bounds x0, y0 .. x1, y1 (with a pixel
    // of margin for the smooth edge).
    template <class Visit>
    void for_covered_pixels(double x0, double y0, double x1, double y1, const Distance& distance, Visit&& visit);

    int width_;
    int height_;
    int origin_x_ = 0;
    int origin_y_ = 0;
    std::optional<Rgb> matte_;
    std::vector<Rgb> pixels_;
};

// Signed distances of the plain shapes, for building others.
double disc_distance(Point p, double cx, double cy, double r);
double segment_distance(Point p, Point a, Point b);
double polygon_distance(Point p, const std::vector<Point>& points);
double rounded_rect_distance(Point p, double x, double y, double w, double h, double radius);

// Font metrics, in pixels. Unknown characters throw ArtError.
double text_width(std::string_view s, TextStyle style);
double cap_height(TextStyle style);
bool font_has_glyph(char c);

// A small RGB drawing surface for the generated pictures. Shapes are
// sampled at pixel centres with no smoothing, so flat artwork keeps few
// colours and quantises exactly to a palette.
//
// Drawing uses "art coordinates": set_origin() says which art point canvas
// pixel (0, 0) shows, so a picture that replaces part of a larger face can
// draw the face in the face's own coordinates and keep only its window.
#pragma once

#include <cstdint>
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

// t = 0 gives a, t = 1 gives b.
Rgb mix(Rgb a, Rgb b, double t);
// Brightness times f, clamped; never turns a colour into pure black,
// which the host may treat as transparent.
Rgb shade(Rgb c, double f);

struct Point {
    double x = 0;
    double y = 0;
};

// Thrown by drawing code that cannot do what a manifest asks (a label that
// does not fit, a character the font lacks).
struct ArtError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Font { small, normal };  // 3 x 5 and 5 x 7 glyphs

class Canvas {
public:
    Canvas(int width, int height, Rgb fill = {});

    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }

    void set_origin(int x, int y) { origin_x_ = x; origin_y_ = y; }

    // All of these take art coordinates and clip to the canvas.
    void plot(int x, int y, Rgb c);
    void fill(Rgb c);
    void rect(int x, int y, int w, int h, Rgb c);
    void frame(int x, int y, int w, int h, Rgb c, int thickness = 1);
    // Raised (or sunk) edge: light on top and left, dark on bottom and right.
    void bevel(int x, int y, int w, int h, Rgb light, Rgb dark, int thickness = 1);
    void gradient_rect(int x, int y, int w, int h, Rgb top, Rgb bottom);
    void disc(double cx, double cy, double r, Rgb c);
    void ring(double cx, double cy, double r_outer, double r_inner, Rgb c);
    // A disc lit from the upper left: light to dark across the diagonal.
    void shaded_disc(double cx, double cy, double r, Rgb light, Rgb dark);
    void line(double x0, double y0, double x1, double y1, double width, Rgb c);
    void polygon(const std::vector<Point>& points, Rgb c);

    // Text with its top-left corner at (x, y).
    void text(int x, int y, std::string_view s, Rgb c, Font font = Font::normal, int scale = 1);
    // Text centred on (cx, cy).
    void text_centred(double cx, double cy, std::string_view s, Rgb c, Font font = Font::normal,
                      int scale = 1);
    // Text centred on (cx, cy), turned clockwise by degrees.
    void text_rotated(double cx, double cy, double degrees, std::string_view s, Rgb c,
                      Font font = Font::normal, int scale = 1);

private:
    template <class Inside>
    void cover(double x0, double y0, double x1, double y1, Rgb c, Inside inside);

    int width_;
    int height_;
    int origin_x_ = 0;
    int origin_y_ = 0;
    std::vector<Rgb> pixels_;
};

// Font metrics, and whether a character can be drawn (lower case draws as
// upper case).
bool font_has_glyph(char c);
int text_width(std::string_view s, Font font, int scale = 1);
int text_height(Font font, int scale = 1);

// Bits of one glyph row, the leftmost pixel in the highest used bit; null
// when the font lacks the character.
const std::uint8_t* glyph_rows(char c, Font font);
int glyph_columns(Font font);
int glyph_rows_count(Font font);

// The renderer's pixel buffers and the few operations it composes pictures
// with. Pixels are premultiplied RGBA, 8 bits a channel, packed 0xAABBGGRR
// (memory order R, G, B, A) like the host's Picture, so that a COLORREF
// (0x00BBGGRR) is a pixel once its alpha byte is set.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/core/core.h"

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    // Each row as runs to skip (left out), copy (opaque) or blend, when
    // index_runs has described the pixels as they are now; a resize drops
    // it. Pictures that are drawn often are indexed once.
    struct Run {
        int x = 0, length = 0;
        bool opaque = false;
    };
    std::vector<Run> runs;
    std::vector<int> row_first_run;   // height + 1 entries
    bool indexed = false;
    long long opaque_pixels = 0;      // in the opaque runs, once indexed

    // Grows the buffer only when it must, so a steady size never allocates.
    void resize(int w, int h);
    void fill(std::uint32_t pixel);
    void index_runs();
    // Calls visit(start, end, opaque) for each run of row y (indexed)
    // clipped to columns [from, to), left to right.
    template <class Visit>
    void each_run(int y, int from, int to, Visit&& visit) const {
        const Run* run = runs.data() + row_first_run[static_cast<size_t>(y)];
        const Run* last = runs.data() + row_first_run[static_cast<size_t>(y) + 1];
        for (; run != last; ++run) {
            int start = run->x > from ? run->x : from, end = run->x + run->length < to ? run->x + run->length : to;
            if (start < end) visit(start, end, run->opaque);
        }
    }
    bool empty() const { return width <= 0 || height <= 0; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    std::uint32_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
    const std::uint32_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    int right() const { return x + width; }
    int bottom() const { return y + height; }
};

inline Rect intersect(const Rect& a, const Rect& b) {
    int x = a.x > b.x ? a.x : b.x, y = a.y > b.y ? a.y : b.y;
    int right = a.right() < b.right() ? a.right() : b.right(), bottom = a.bottom() < b.bottom() ? a.bottom() : b.bottom();
    return {x, y, right > x ? right - x : 0, bottom > y ? bottom - y : 0};
}
// The smallest rectangle holding both (an empty one adds nothing).
Rect bounding(const Rect& a, const Rect& b);
inline bool same_rect(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline bool contains(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}
inline long long area_of(const Rect& rect) { return static_cast<long long>(rect.width) * rect.height; }

// The cells of a grid of size-pixel cells (from 0, 0) that a rectangle
// inside the grid meets, first to last column and row.
struct CellSpan {
    int left, top, right, bottom;
    long long count() const { return static_cast<long long>(right - left + 1) * (bottom - top + 1); }
};
inline CellSpan cells_of(const Rect& rect, int size) {
    return {rect.x / size, rect.y / size, (rect.right() - 1) / size, (rect.bottom() - 1) / size};
}

// Indexes image as opaque where cover (indexed, drawn at 0, 0 beneath
// everything else in image) has opaque runs, and to blend everywhere
// else: exact, as drawing over a picture never takes cover away. Does
// nothing when cover is not indexed or not the image's size.
void index_runs_covered_by(Image& image, const Image& cover);

// Fills the part of rect inside the image.
void fill_rect(Image& image, const Rect& rect, std::uint32_t pixel);

constexpr std::uint32_t OPAQUE_BLACK = 0xFF000000u;

// A COLORREF (0x00BBGGRR) as an opaque pixel.
inline std::uint32_t colorref_pixel(std::uint32_t colorref) { return (colorref & 0x00FFFFFFu) | 0xFF000000u; }
// A colour written 0xRRGGBB (panel.cfg's) as an opaque pixel.
inline std::uint32_t rgb_pixel(std::uint32_t rrggbb) {
    return (rrggbb >> 16 & 0xFF) | (rrggbb & 0xFF00) | (rrggbb & 0xFF) << 16 | 0xFF000000u;
}

// Source over destination, both premultiplied.
inline std::uint32_t blend_over(std::uint32_t source, std::uint32_t destination) {
    std::uint32_t alpha = source >> 24;
    if (alpha == 255) return source;
    if (alpha == 0) return destination;
    std::uint32_t keep = 255 - alpha;
    std::uint32_t rb = (destination & 0x00FF00FFu) * keep + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    std::uint32_t ga = ((destination >> 8) & 0x00FF00FFu) * keep + 0x00800080u;
    ga = (ga + ((ga >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return source + rb + ga;
}

// Colour channels times level/256, alpha kept: a premultiplied pixel seen
// in less light.
inline std::uint32_t dim_pixel(std::uint32_t pixel, std::uint32_t level) {
    std::uint32_t rb = (((pixel & 0x00FF00FFu) * level) >> 8) & 0x00FF00FFu;
    std::uint32_t g = (((pixel & 0x0000FF00u) * level) >> 8) & 0x0000FF00u;
    return (pixel & 0xFF000000u) | rb | g;
}

// Each of count source pixels over its destination pixel, dimmed first
// when level is below 256: per pixel as blend_over and dim_pixel, several
// at a time where the processor can.
void blend_row(std::uint32_t* to, const std::uint32_t* from, int count, std::uint32_t level = 256);

// Source pixels [from, to) of a row onto the destination's: copied where
// opaque in full light, else blended (dimmed first below full light).
inline void put_row(std::uint32_t* to_row, const std::uint32_t* from_row, int from, int to, bool opaque,
                    std::uint32_t level) {
    if (to <= from) return;
    if (opaque && level >= 256)
        std::memcpy(to_row + from, from_row + from, static_cast<size_t>(to - from) * sizeof *from_row);
    else
        blend_row(to_row + from, from_row + from, to - from, level);
}

// A picture as premultiplied pixels. With black_transparent, pure black
// (0, 0, 0) becomes fully transparent; every other pixel stays opaque.
void premultiply(const Picture& picture, bool black_transparent, Image& out);

// Resamples a premultiplied image to an exact size, each target pixel the
// area-weighted mean of the source pixels under it: no dropped or doubled
// rows, and keyed-out edges come out partly covered.
void resample_area(const Image& source, int width, int height, Image& out);

// Draws source with its top-left at x, y, clipped to clip and to the
// destination; level below 256 dims it (see dim_pixel).
void draw_image(Image& destination, const Image& source, int x, int y, const Rect& clip, std::uint32_t level = 256);

// What a later draw will cover whatever lies beneath: the opaque runs of
// an indexed picture with its top-left at x, y of the destination. The
// *_under operations leave those pixels alone and draw the others exactly
// as their plain forms would; with no cover they are the plain forms.
struct Cover {
    const Image* image = nullptr;
    int x = 0, y = 0;
};
void fill_rect_under(Image& image, const Rect& rect, std::uint32_t pixel, const Cover& cover);
// Whether cover's opaque runs hide every pixel of source (indexed) drawn
// with its top-left at x, y: a draw under the cover would write nothing.
bool hidden_under(const Image& source, int x, int y, const Cover& cover);
void draw_image_under(Image& destination, const Image& source, int x, int y, const Rect& clip, std::uint32_t level,
                      const Cover& cover);

// A needle's turn, in the gauge's bitmap pixels: the needle picture turned
// clockwise by degrees about its pivot, the pivot on place, the result
// scaled by scale_x, scale_y onto the destination. The source holds the
// needle picture at source_scale_x, source_scale_y of its bitmap size (1
// for the module's own bitmap, the gauge's scale for the placed picture);
// pivot and place are pixel centres. Every target pixel is a bilinear
// sample of the premultiplied source (transparent beyond its edges), so
// edges come out partly covered. The result goes into out (grown only when
// it must) with its top-left at origin_x, origin_y of the destination.
struct Turn {
    double degrees = 0.0;
    double pivot_x = 0.0, pivot_y = 0.0;
    double place_x = 0.0, place_y = 0.0;
    double scale_x = 1.0, scale_y = 1.0;
    double source_scale_x = 1.0, source_scale_y = 1.0;
};
void turn_image(const Image& source, const Turn& turn, Image& out, int& origin_x, int& origin_y);

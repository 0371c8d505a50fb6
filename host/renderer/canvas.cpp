/*
 * Paints and reshapes images of 32-bit pixels, red in the low byte and alpha in the top one, with
 * colour premultiplied by alpha. An image may carry an index of runs, which tells row by row what
 * is opaque and what must be blended; drawing uses it as a shortcut and blends whole rows without
 * it. The opaque runs also let one image act as a cover, so that what lies beneath them is neither
 * filled nor drawn. Image::resize drops the index while the other pixel writers here leave it as
 * it is, so indexing belongs after the last change to the pixels.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr double PI = 3.14159265358979323846;

// A weighted sum of pixels in doubles, so that rounding happens once, in pack, and not for every
// source cell added.
struct Channels {
    double r = 0, g = 0, b = 0, a = 0;

    void add(std::uint32_t pixel, double weight) {
        r += (pixel & 0xFF) * weight;
        g += (pixel >> 8 & 0xFF) * weight;
        b += (pixel >> 16 & 0xFF) * weight;
        a += (pixel >> 24) * weight;
    }
    std::uint32_t pack() const {
        auto channel = [](double value) {
            long rounded = std::lround(value);
            return static_cast<std::uint32_t>(std::clamp(rounded, 0L, 255L));
        };
        // Alpha is rounded first because it is the upper limit for the three colours below.
        std::uint32_t alpha = channel(a);
        // Premultiplied colour never exceeds its alpha.
        auto colour = [&](double value) { return std::min(channel(value), alpha); };
        return colour(r) | colour(g) << 8 | colour(b) << 16 | alpha << 24;
    }
};

// The source cells one target cell covers along an axis, with their share.
struct Span {
    // weights[i] is the share of cell first + i; the shares of one span add up to 1, apart from
    // rounding.
    int first = 0;
    std::vector<double> weights;
};

// Shrinking 3 cells to 2 gives a step of 1.5: target 0 covers cell 0 whole and half of cell 1,
// with weights 2/3 and 1/3, and target 1 gets 1/3 of cell 1 and 2/3 of cell 2. When enlarging by a
// whole factor, each target cell lies within one source cell and takes its value unchanged.
std::vector<Span> area_spans(int source_size, int target_size) {
    std::vector<Span> spans(static_cast<size_t>(target_size));
    double step = double(source_size) / target_size;
    for (int t = 0; t < target_size; ++t) {
        double from = t * step, to = (t + 1) * step;
        int first = static_cast<int>(std::floor(from));
        // The ceiling less one leaves out a cell that the span merely touches at its end; the
        // minimum keeps a rounding error in the last span from reaching past the source.
        int last = std::min(source_size - 1, static_cast<int>(std::ceil(to)) - 1);
        Span& span = spans[static_cast<size_t>(t)];
        span.first = first;
        for (int s = first; s <= last; ++s) {
            double covered = std::min<double>(to, s + 1) - std::max<double>(from, s);
            span.weights.push_back(std::max(0.0, covered) / step);
        }
    }
    return spans;
}

// Two channels at a time: 0x00AA00GG and 0x00BB00RR lanes; w of 256.
inline std::uint32_t lerp_pixel(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    // With w from 0 to 256 a lane's sum is at most 255 * 256, which fits its 16 bits, so nothing
    // carries into the neighbouring channel. For example 100 and 200 at w 64 give (19200 + 12800)
    // >> 8 = 125.
    std::uint32_t rb = ((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8 & 0x00FF00FFu;
    // These lanes were shifted down by 8 before the multiplication, so the result already sits in
    // the green and alpha bytes and needs the mask but no shift.
    std::uint32_t ga = ((a >> 8 & 0x00FF00FFu) * (256 - w) + (b >> 8 & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ga;
}

// Sample positions in fixed point, 32 bits of fraction: a row of samples
// steps by adding, and each sample's cell and weights are shifts.
constexpr double FIXED_ONE = 4294967296.0;

// The bilinear sample of source at fixed-point x, y (pixel centres at
// whole numbers): transparent beyond the edges.
inline std::uint32_t bilinear_fixed(const Image& source, std::int64_t x, std::int64_t y) {
    // The shift rounds down for negative positions too: 2.25 is cell 2 with weight 64, and -0.25
    // is cell -1 with weight 192 towards column 0.
    int x0 = static_cast<int>(x >> 32), y0 = static_cast<int>(y >> 32);
    // Cell -1 still blends with the first column or row, and the last cell with the transparency
    // after it, which softens the edges by one pixel.
    if (x0 < -1 || y0 < -1 || x0 >= source.width || y0 >= source.height) return 0;
    // The fraction times 256, rounded: 0 to 256.
    auto wx = static_cast<std::uint32_t>(((static_cast<std::uint64_t>(x) & 0xFFFFFFFFu) * 256 + 0x80000000u) >> 32);
    auto wy = static_cast<std::uint32_t>(((static_cast<std::uint64_t>(y) & 0xFFFFFFFFu) * 256 + 0x80000000u) >> 32);
    std::uint32_t t00, t10, t01, t11;
    if (x0 >= 0 && y0 >= 0 && x0 + 1 < source.width && y0 + 1 < source.height) {
        const std::uint32_t* top = source.row(y0) + x0;
        // Rows lie exactly width pixels apart, without padding, so the texel below is one width
        // further on.
        const std::uint32_t* bottom = top + source.width;
#if defined(__SSE2__)
        // The four texels a channel to a 16-bit lane, each lerp per channel
        // (a * (256 - w) + b * w) >> 8 as lerp_pixel's.
        __m128i texels = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)));
        const __m128i zero = _mm_setzero_si128();
        // Turned images are largely empty around the artwork; four zero texels would blend to zero
        // anyway, so this skips the arithmetic without changing the result.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(texels, zero)) == 0xFFFF) return 0;
        // The arguments run from the highest lane to the lowest: the low four lanes, holding the
        // first texel, get 256 - w, and the high four, holding the second, get w.
        auto w_lanes = [](std::uint32_t w) {
            auto keep = static_cast<short>(256 - w), take = static_cast<short>(w);
            return _mm_set_epi16(take, take, take, take, keep, keep, keep, keep);
        };
        __m128i across = w_lanes(wx);
        // A product is at most 255 * 256 = 65280, and so is the sum of a weighted pair, so the low
        // 16 bits are the exact value as long as the shifts after it are unsigned.
        __m128i upper = _mm_mullo_epi16(_mm_unpacklo_epi8(texels, zero), across);
        __m128i lower = _mm_mullo_epi16(_mm_unpackhi_epi8(texels, zero), across);
        // Moving the register down by 8 bytes puts the right texel's lanes over the left one's, so
        // the addition completes the horizontal blend.
        upper = _mm_srli_epi16(_mm_add_epi16(upper, _mm_srli_si128(upper, 8)), 8);
        lower = _mm_srli_epi16(_mm_add_epi16(lower, _mm_srli_si128(lower, 8)), 8);
        // The two blended rows become the halves of one register, and the same weighting and
        // folding now runs vertically.
        __m128i both = _mm_mullo_epi16(_mm_unpacklo_epi64(upper, lower), w_lanes(wy));
        both = _mm_srli_epi16(_mm_add_epi16(both, _mm_srli_si128(both, 8)), 8);
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(both, zero)));
#else
        t00 = top[0], t10 = top[1], t01 = bottom[0], t11 = bottom[1];
#endif
    } else {
        auto texel = [&](int tx, int ty) -> std::uint32_t {
            if (tx < 0 || ty < 0 || tx >= source.width || ty >= source.height) return 0;
            return source.pixels[static_cast<size_t>(ty) * source.width + tx];
        };
        t00 = texel(x0, y0), t10 = texel(x0 + 1, y0);
        t01 = texel(x0, y0 + 1), t11 = texel(x0 + 1, y0 + 1);
    }
    // With SSE2 only samples at the edge get here, since the interior branch has already returned.
    if ((t00 | t10 | t01 | t11) == 0) return 0;
    return lerp_pixel(lerp_pixel(t00, t10, wx), lerp_pixel(t01, t11, wx), wy);
}

}  // namespace

// Blends count pixels of from over to, dimmed by level out of 256; 256 or more means undimmed. The
// vector loop takes whole groups of four and the plain loops finish the rest, or do the whole row
// where SSE2 is not available.
void blend_row(std::uint32_t* to, const std::uint32_t* from, int count, std::uint32_t level) {
    int i = 0;
#if defined(__SSE2__)
    // Four pixels at a time, a channel to a 16-bit lane: each channel of
    // blend_over is source + (d * keep + 128 + ((d * keep + 128) >> 8)) >> 8
    // and of dim_pixel c * level >> 8 (alpha kept), exactly as there.
    const __m128i zero = _mm_setzero_si128();
    // Adding 128 and then the value's own high byte before the last shift divides by 255 with
    // rounding, using no division. For d 200 and keep 127, 25400 + 128 = 25528, plus its high byte
    // 99 is 25627, and >> 8 gives 100, where 25400 / 255 is 99.6.
    const __m128i half = _mm_set1_epi16(128);
    const __m128i alpha_mask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i all_255 = _mm_set1_epi16(255);
    const short dim = static_cast<short>(level >= 256 ? 256 : level);
    // The 256 in the alpha lanes cancels against the shift by 8, so dimming darkens the colour
    // without letting more of the destination through.
    const __m128i dim_lanes = _mm_set_epi16(256, dim, dim, dim, 256, dim, dim, dim);
    auto keep_lanes = [&](__m128i source_alpha_words) {
        // Each pixel's alpha (bits 48..63 of its 64-bit half) in all four lanes.
        __m128i a = _mm_shufflelo_epi16(source_alpha_words, _MM_SHUFFLE(3, 3, 3, 3));
        a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
        return _mm_sub_epi16(all_255, a);
    };
    // The largest sum is 255 * 255 + 128 + 254 = 65407, still within an unsigned 16-bit lane.
    auto over = [&](__m128i d, __m128i k) {
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, k), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    for (; i + 4 <= count; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        __m128i s_low = _mm_unpacklo_epi8(s, zero), s_high = _mm_unpackhi_epi8(s, zero);
        if (level < 256) {
            s_low = _mm_srli_epi16(_mm_mullo_epi16(s_low, dim_lanes), 8);
            s_high = _mm_srli_epi16(_mm_mullo_epi16(s_high, dim_lanes), 8);
            // s is packed again because the sum below adds the source itself, which has to be the
            // dimmed one.
            s = _mm_packus_epi16(s_low, s_high);
        }
        __m128i d_low = over(_mm_unpacklo_epi8(d, zero), keep_lanes(s_low));
        __m128i d_high = over(_mm_unpackhi_epi8(d, zero), keep_lanes(s_high));
        // Whole 32-bit additions do not carry between channels as long as the source is
        // premultiplied: a colour is then at most its alpha a, and the kept destination adds at
        // most 255 - a.
        __m128i blended = _mm_add_epi32(s, _mm_packus_epi16(d_low, d_high));
        // A transparent source leaves the destination as it is.
        __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(s, alpha_mask), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, blended)));
    }
#endif
    if (level >= 256)
        for (; i < count; ++i) to[i] = blend_over(from[i], to[i]);
    else
        for (; i < count; ++i) to[i] = blend_over(dim_pixel(from[i], level), to[i]);
}

// Negative sizes become 0. The pixel vector grows but never shrinks, so an image can be reused
// without allocating; pixels.size() may therefore exceed width * height, and old values remain
// until the caller overwrites them.
void Image::resize(int w, int h) {
    width = std::max(0, w);
    height = std::max(0, h);
    size_t needed = static_cast<size_t>(width) * height;
    if (pixels.size() < needed) pixels.resize(needed);
    indexed = false;
}

void Image::fill(std::uint32_t pixel) {
    if (empty()) return;
    if (pixel == 0) {
        std::memset(pixels.data(), 0, static_cast<size_t>(width) * height * sizeof pixel);
        return;
    }
    // One row is filled by value and then copied to the others.
    std::fill_n(pixels.data(), width, pixel);
    for (int y = 1; y < height; ++y) std::memcpy(row(y), row(0), static_cast<size_t>(width) * sizeof pixel);
}

// Splits each row into opaque runs and runs to blend, leaving fully transparent pixels out. Runs
// of row y are those from row_first_run[y] up to row_first_run[y + 1], which is why that array has
// one entry more than there are rows.
void Image::index_runs() {
    // Opaque stretches shorter than this are blended with their neighbours.
    constexpr int SHORTEST_COPY = 16;
    runs.clear();
    row_first_run.assign(static_cast<size_t>(height) + 1, 0);
    for (int y = 0; y < height; ++y) {
        row_first_run[static_cast<size_t>(y)] = static_cast<int>(runs.size());
        const std::uint32_t* line = row(y);
        int x = 0;
        while (x < width) {
#if defined(__SSE2__)
            // Four transparent pixels at a time: turned needles are mostly that.
            const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
            while (x + 4 <= width &&
                   _mm_movemask_epi8(_mm_cmpeq_epi32(
                       _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x)), alpha),
                       _mm_setzero_si128())) == 0xFFFF)
                x += 4;
#endif
            while (x < width && line[x] >> 24 == 0) ++x;
            int end = x;
            while (end < width && line[end] >> 24 != 0) ++end;
            // blend_from is the first pixel of this visible stretch not yet in a run. With 5
            // translucent, 20 opaque and 3 translucent pixels the result is three runs of 5, 20
            // and 3; were 10 opaque instead, the whole stretch of 18 would become one blended run.
            int blend_from = x;
            for (int i = x; i < end;) {
                if (line[i] >> 24 != 255) {
                    ++i;
                    continue;
                }
                int j = i;
                while (j < end && line[j] >> 24 == 255) ++j;
                if (j - i >= SHORTEST_COPY) {
                    if (i > blend_from) runs.push_back({blend_from, i - blend_from, false});
                    runs.push_back({i, j - i, true});
                    blend_from = j;
                }
                i = j;
            }
            // What follows the last long opaque run, or the whole stretch if it had none, is
            // blended.
            if (end > blend_from) runs.push_back({blend_from, end - blend_from, false});
            x = end;
        }
    }
    row_first_run[static_cast<size_t>(height)] = static_cast<int>(runs.size());
    opaque_pixels = 0;
    for (const Run& run : runs)
        if (run.opaque) opaque_pixels += run.length;
    indexed = true;
}

// An empty rectangle adds nothing; without the early returns its position would still stretch the
// result.
Rect bounding(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.right(), b.right()) - x, std::max(a.bottom(), b.bottom()) - y};
}

// Gives image the opaque runs of cover and marks everything between them as blended, transparent
// pixels included. The pixels of image are not examined, so it has to be opaque wherever cover is.
// If cover has no index or another size, image keeps the state it had.
void index_runs_covered_by(Image& image, const Image& cover) {
    if (!cover.indexed || cover.width != image.width || cover.height != image.height) return;
    image.runs.clear();
    image.row_first_run.resize(static_cast<size_t>(image.height) + 1);
    for (int y = 0; y < image.height; ++y) {
        image.row_first_run[static_cast<size_t>(y)] = static_cast<int>(image.runs.size());
        int x = 0;
        for (int r = cover.row_first_run[static_cast<size_t>(y)]; r < cover.row_first_run[static_cast<size_t>(y) + 1]; ++r) {
            const Image::Run& run = cover.runs[static_cast<size_t>(r)];
            if (!run.opaque) continue;
            // In a row 100 wide with the cover opaque from 30 to 59, this makes a blended run of
            // 30, the opaque run of 30, and a blended run of 40 at column 60.
            if (run.x > x) image.runs.push_back({x, run.x - x, false});
            image.runs.push_back(run);
            x = run.x + run.length;
        }
        if (x < image.width) image.runs.push_back({x, image.width - x, false});
    }
    image.row_first_run[static_cast<size_t>(image.height)] = static_cast<int>(image.runs.size());
    image.opaque_pixels = cover.opaque_pixels;
    image.indexed = true;
}

// Replaces the pixels and does not blend, so a translucent value is stored as it is; parts outside
// the image are cut off.
void fill_rect(Image& image, const Rect& rect, std::uint32_t pixel) {
    Rect area = intersect(rect, {0, 0, image.width, image.height});
    if (area.empty()) return;
    std::fill_n(image.row(area.y) + area.x, area.width, pixel);
    for (int y = area.y + 1; y < area.bottom(); ++y)
        std::memcpy(image.row(y) + area.x, image.row(area.y) + area.x, static_cast<size_t>(area.width) * sizeof pixel);
}

// Every pixel is made opaque, which leaves its colour already premultiplied. With
// black_transparent, exact black becomes 0, while a near black such as 0x010101 stays opaque.
void premultiply(const Picture& picture, bool black_transparent, Image& out) {
    out.resize(picture.width, picture.height);
    // Both lengths are checked because out may keep a longer vector from earlier use and the
    // picture may hold fewer pixels than out.
    for (size_t i = 0; i < picture.pixels.size() && i < out.pixels.size(); ++i) {
        std::uint32_t pixel = picture.pixels[i] | 0xFF000000u;
        out.pixels[i] = black_transparent && (pixel & 0x00FFFFFFu) == 0 ? 0 : pixel;
    }
}

// Averages the source area under each target pixel. The colours are premultiplied, so transparent
// pixels add no colour of their own. out is resized before source is read, so the two must be
// different images.
void resample_area(const Image& source, int width, int height, Image& out) {
    out.resize(width, height);
    if (source.empty() || out.empty()) {
        out.fill(0);
        return;
    }
    // The spans depend on one axis each, so they are worked out once and combined for every pixel.
    std::vector<Span> columns = area_spans(source.width, width), rows = area_spans(source.height, height);
    for (int y = 0; y < height; ++y) {
        const Span& row = rows[static_cast<size_t>(y)];
        for (int x = 0; x < width; ++x) {
            const Span& column = columns[static_cast<size_t>(x)];
            Channels sum;
            for (size_t j = 0; j < row.weights.size(); ++j) {
                const std::uint32_t* line = source.row(row.first + static_cast<int>(j));
                for (size_t i = 0; i < column.weights.size(); ++i)
                    sum.add(line[column.first + static_cast<int>(i)], row.weights[j] * column.weights[i]);
            }
            out.row(y)[x] = sum.pack();
        }
    }
}

void draw_image(Image& destination, const Image& source, int x, int y, const Rect& clip, std::uint32_t level) {
    // Clipping to the clip, the destination and the placed source at once keeps both row reads and
    // row writes in range, also for a negative x or y.
    Rect area = intersect(intersect(clip, {0, 0, destination.width, destination.height}),
                          {x, y, source.width, source.height});
    if (area.empty()) return;
    if (source.indexed) {
        for (int row = area.y; row < area.bottom(); ++row) {
            const std::uint32_t* from = source.row(row - y);
            std::uint32_t* to = destination.row(row) + x;
            source.each_run(row - y, area.x - x, area.right() - x,
                            [&](int start, int end, bool opaque) { put_row(to, from, start, end, opaque, level); });
        }
        return;
    }
    for (int row = area.y; row < area.bottom(); ++row)
        put_row(destination.row(row) + x, source.row(row - y), area.x - x, area.right() - x, false, level);
}

namespace {

// The opaque runs of a cover on one destination row, walked left to
// right: stretches asked for in order along the row each cost only the
// runs they pass.
class CoverRow {
public:
    // A cover without an image or an index, or a row outside it, leaves both pointers null, so
    // uncovered then passes every stretch through whole.
    CoverRow(const Cover& cover, int row) {
        const Image* image = cover.image;
        int line = row - cover.y;
        if (image == nullptr || !image->indexed || line < 0 || line >= image->height) return;
        next_ = image->runs.data() + image->row_first_run[static_cast<size_t>(line)];
        end_ = image->runs.data() + image->row_first_run[static_cast<size_t>(line) + 1];
        // Runs count columns from the image's own left edge; the shift turns them into destination
        // columns.
        shift_ = cover.x;
    }
    // Calls draw(from, to) for the stretches of [from, to) the cover leaves
    // uncovered; from at least the last call's.
    template <class Draw>
    void uncovered(int from, int to, Draw&& draw) {
        // With the cover opaque from 10 to 19, a request for 5 to 30 draws 5 to 10, moves from to
        // 20 and then draws 20 to 30, the ends being exclusive.
        while (from < to) {
            while (next_ != end_ && (!next_->opaque || shift_ + next_->x + next_->length <= from)) ++next_;
            // The run is not passed here: it starts at or after this stretch's end and may still
            // cover the next one.
            if (next_ == end_ || shift_ + next_->x >= to) break;
            int start = shift_ + next_->x;
            if (start > from) draw(from, start);
            from = start + next_->length;
        }
        if (from < to) draw(from, to);
    }

private:
    const Image::Run* next_ = nullptr;
    const Image::Run* end_ = nullptr;
    int shift_ = 0;
};

}  // namespace

// True when no run of source shows outside the cover's opaque runs, so drawing it can be skipped.
// Blended parts of the cover hide nothing, and a missing index on either side gives false, meaning
// it has to be drawn. There is no clip: runs beyond the destination's edges count as showing.
bool hidden_under(const Image& source, int x, int y, const Cover& cover) {
    if (!source.indexed || cover.image == nullptr || !cover.image->indexed) return false;
    for (int row = 0; row < source.height; ++row) {
        bool shown = false;
        // The cover is looked up by destination row, hence row + y.
        CoverRow covered(cover, row + y);
        source.each_run(row, 0, source.width, [&](int start, int end, bool) {
            covered.uncovered(x + start, x + end, [&](int, int) { shown = true; });
        });
        if (shown) return false;
    }
    return true;
}

// Works like fill_rect but leaves the pixels beneath the cover's opaque runs untouched, so they
// hold old values until the cover itself is drawn.
void fill_rect_under(Image& image, const Rect& rect, std::uint32_t pixel, const Cover& cover) {
    Rect area = intersect(rect, {0, 0, image.width, image.height});
    for (int y = area.y; y < area.bottom(); ++y) {
        std::uint32_t* line = image.row(y);
        CoverRow(cover, y).uncovered(area.x, area.right(), [&](int from, int to) { std::fill(line + from, line + to, pixel); });
    }
}

void draw_image_under(Image& destination, const Image& source, int x, int y, const Rect& clip, std::uint32_t level,
                      const Cover& cover) {
    if (cover.image == nullptr || !cover.image->indexed) {
        draw_image(destination, source, x, y, clip, level);
        return;
    }
    Rect area = intersect(intersect(clip, {0, 0, destination.width, destination.height}),
                          {x, y, source.width, source.height});
    for (int row = area.y; row < area.bottom(); ++row) {
        // Both rows indexed by source column.
        const std::uint32_t* from = source.row(row - y);
        std::uint32_t* to = destination.row(row) + x;
        CoverRow covered(cover, row);
        // Runs come in source columns and the cover works in destination columns, so x is added
        // for the lookup and taken off again for the row pointers. They must arrive from left to
        // right, as CoverRow does not step back.
        auto put = [&](int start, int end, bool opaque) {
            covered.uncovered(start + x, end + x, [&](int a, int b) { put_row(to, from, a - x, b - x, opaque, level); });
        };
        if (!source.indexed) {
            put(area.x - x, area.right() - x, false);
            continue;
        }
        source.each_run(row - y, area.x - x, area.right() - x, put);
    }
}

// Turns source about its pivot and puts the pivot at the target place. out is sized to just hold
// the result, and origin_x, origin_y say where its top left pixel belongs in the target. Each
// target pixel is traced back to a source position, which leaves no holes. source and out must be
// different images, and the scales must not be zero.
void turn_image(const Image& source, const Turn& turn, Image& out, int& origin_x, int& origin_y) {
    double radians = turn.degrees * PI / 180.0;
    double c = std::cos(radians), s = std::sin(radians);
    // Pivot and place name pixels, so the half moves them to the pixel's centre before scaling.
    double pivot_u = (turn.pivot_x + 0.5) * turn.source_scale_x, pivot_v = (turn.pivot_y + 0.5) * turn.source_scale_y;
    double place_x = (turn.place_x + 0.5) * turn.scale_x, place_y = (turn.place_y + 0.5) * turn.scale_y;

    // Where the source's corners land bounds the target.
    double low_x = 1e30, low_y = 1e30, high_x = -1e30, high_y = -1e30;
    // Bit 0 of corner selects the right edge and bit 1 the bottom one; dividing by the source
    // scale brings both axes to common units before the rotation.
    for (int corner = 0; corner < 4; ++corner) {
        double bx = ((corner & 1 ? source.width : 0) - pivot_u) / turn.source_scale_x;
        double by = ((corner & 2 ? source.height : 0) - pivot_v) / turn.source_scale_y;
        double tx = place_x + (bx * c - by * s) * turn.scale_x;
        double ty = place_y + (bx * s + by * c) * turn.scale_y;
        low_x = std::min(low_x, tx), high_x = std::max(high_x, tx);
        low_y = std::min(low_y, ty), high_y = std::max(high_y, ty);
    }
    // The extra pixel on each side leaves room for the soft edge, which reaches half a source
    // pixel beyond the artwork.
    origin_x = static_cast<int>(std::floor(low_x)) - 1;
    origin_y = static_cast<int>(std::floor(low_y)) - 1;
    out.resize(static_cast<int>(std::ceil(high_x)) + 1 - origin_x, static_cast<int>(std::ceil(high_y)) + 1 - origin_y);

    // Source position of a target pixel centre, affine in the target pixel.
    double du_dx = turn.source_scale_x * c / turn.scale_x, du_dy = turn.source_scale_x * s / turn.scale_y;
    double dv_dx = -turn.source_scale_y * s / turn.scale_x, dv_dy = turn.source_scale_y * c / turn.scale_y;
    double start_x = origin_x + 0.5 - place_x, start_y = origin_y + 0.5 - place_y;
    auto fixed = [](double value) { return static_cast<std::int64_t>(std::floor(value * FIXED_ONE + 0.5)); };
    std::int64_t step_u = fixed(du_dx), step_v = fixed(dv_dx);
    for (int y = 0; y < out.height; ++y) {
        double dy = start_y + y;
        // Each row starts afresh from doubles, so the rounding of the fixed-point steps adds up
        // along one row at most.
        double u = pivot_u + start_x * du_dx + dy * du_dy;
        double v = pivot_v + start_x * dv_dx + dy * dv_dy;
        std::uint32_t* line = out.row(y);
        // Only columns whose samples can reach the source are sampled (a
        // sample left of -0.5 or beyond the size plus 0.5 is transparent),
        // with a margin; u and v still step through every column, so each
        // sample is the same.
        int first = 0, last = out.width;
        // Solves low <= start + step * x <= high for x and narrows first and last to it. A start
        // of -10, a step of 0.5 and a size of 100 give 16 to 224, widened to first 14 and last 227
        // if the row is that long.
        auto reach = [&](double start, double step, int size) {
            constexpr double SLACK = 2.0;
            double low = -SLACK, high = size + SLACK;
            // The coordinate is constant along this row, so the row is either kept whole or
            // dropped, and a division by zero is avoided.
            if (step == 0.0) {
                if (!(start >= low && start <= high)) last = 0;
                return;
            }
            double a = (low - start) / step, b = (high - start) / step;
            if (a > b) std::swap(a, b);
            // A tiny step can give a quotient too large for an int, so the comparison with the
            // width comes before the cast.
            if (a > first) first = a >= out.width ? out.width : static_cast<int>(a) - 2;
            if (b < last) last = b < 0 ? 0 : static_cast<int>(b) + 3;
        };
        reach(u, du_dx, source.width);
        reach(v, dv_dx, source.height);
        first = std::clamp(first, 0, out.width);
        // Keeping last at or above first makes the two fills and the sampled part cover the row
        // exactly once, even when nothing is sampled.
        last = std::clamp(last, first, out.width);
        // The columns outside have to be cleared, since resize may have left pixels of an earlier
        // turn there.
        std::fill(line, line + first, 0u);
        std::fill(line + last, line + out.width, 0u);
        // Pixel centres are at half steps of u, v: a sample's cell is the
        // one its position less a half falls in.
        std::int64_t su = fixed(u + first * du_dx - 0.5), sv = fixed(v + first * dv_dx - 0.5);
        for (int x = first; x < last; ++x, su += step_u, sv += step_v) line[x] = bilinear_fixed(source, su, sv);
    }
}

/*
 * Serialises a finished canvas as a Windows bitmap, and 8-bit samples as a WAV file. encode_dib
 * writes the header, the palette and the rows; for 8 bits it first has quantise reduce the picture
 * to a palette and one index per pixel, with median_cut choosing colours when there are too many.
 * bmp_file only puts a file header before those bytes, so it must be given the palette size the
 * DIB really holds. Multi-byte numbers go through put16 and put32, low byte first.
 */
#include "encode.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

namespace {

// Bits above the low 16 are dropped.
void put16(Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The array type accepts only four-letter literals; the terminating zero is not written.
void put_tag(Bytes& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(tag[i]));
}

// Packs to 0xRRGGBB, so pure black is key 0 and comes first in an ordered map.
std::uint32_t key(Rgb c) { return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b; }
Rgb colour(std::uint32_t k) { return rgb(k); }

// A distinct colour and the number of pixels that have it.
struct Weighted {
    Rgb c;
    std::uint64_t count;
};

int channel(Rgb c, int i) { return i == 0 ? c.r : i == 1 ? c.g : c.b; }

// Splits colours into at most `boxes` groups, each becoming one palette entry.
std::vector<Rgb> median_cut(std::vector<Weighted> colours, int boxes) {
    struct Box {
        std::size_t begin, end;
    };
    // Boxes are half-open ranges of colours. Sorting within one range leaves the others valid. The
    // list must not be empty, since the mean below divides by a box's pixel count.
    std::vector<Box> work{{0, colours.size()}};
    auto spread = [&](const Box& b, int& widest) {
        int best = -1;
        for (int ch = 0; ch < 3; ++ch) {
            int lo = 255, hi = 0;
            for (std::size_t i = b.begin; i < b.end; ++i) {
                lo = std::min(lo, channel(colours[i].c, ch));
                hi = std::max(hi, channel(colours[i].c, ch));
            }
            // Strictly greater, so ties go to red, then green.
            if (hi - lo > best) best = hi - lo, widest = ch;
        }
        return best;
    };
    while (int(work.size()) < boxes) {
        // Split the box with the widest channel range.
        int chosen = -1, chosen_channel = 0, chosen_spread = 0;
        for (std::size_t i = 0; i < work.size(); ++i) {
            // A single colour cannot be split.
            if (work[i].end - work[i].begin < 2) continue;
            int ch = 0, s = spread(work[i], ch);
            if (s > chosen_spread) chosen = int(i), chosen_channel = ch, chosen_spread = s;
        }
        // Each box is down to one colour, so the palette may be shorter than asked for.
        if (chosen < 0) break;
        // A copy, because work[chosen] is overwritten before b.end is used for the second half.
        Box b = work[chosen];
        std::sort(colours.begin() + b.begin, colours.begin() + b.end, [&](const Weighted& x, const Weighted& y) {
            return channel(x.c, chosen_channel) < channel(y.c, chosen_channel);
        });
        std::uint64_t total = 0, running = 0;
        for (std::size_t i = b.begin; i < b.end; ++i) total += colours[i].count;
        std::size_t cut = b.begin + 1;
        // Cuts at the median pixel rather than the median colour: counts 5, 1, 1, 1 total 8, and
        // the first already reaches half, so it stands alone. Stopping before the last colour
        // keeps both halves non-empty.
        for (std::size_t i = b.begin; i + 1 < b.end; ++i) {
            running += colours[i].count;
            cut = i + 1;
            if (running * 2 >= total) break;
        }
        work[chosen] = {b.begin, cut};
        work.push_back({cut, b.end});
    }
    std::vector<Rgb> palette;
    for (const Box& b : work) {
        std::array<std::uint64_t, 3> sum{};
        std::uint64_t n = 0;
        for (std::size_t i = b.begin; i < b.end; ++i) {
            for (int ch = 0; ch < 3; ++ch) sum[ch] += std::uint64_t(channel(colours[i].c, ch)) * colours[i].count;
            n += colours[i].count;
        }
        // Mean weighted by pixels; adding n / 2 rounds to nearest. Three pixels of 10 and one of
        // 20 give (50 + 2) / 4 = 13.
        Rgb mean{std::uint8_t((sum[0] + n / 2) / n), std::uint8_t((sum[1] + n / 2) / n),
                 std::uint8_t((sum[2] + n / 2) / n)};
        // Averages of very dark colours can round to black, which is kept for empty pixels.
        palette.push_back(mean == Rgb{} ? rgb(0x010101) : mean);
    }
    return palette;
}

}  // namespace

// Indices are single bytes, so palette_size must not exceed 256.
Indexed quantise(const Canvas& canvas, int palette_size) {
    std::map<std::uint32_t, std::uint64_t> counts;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) ++counts[key(canvas.at(x, y))];

    Indexed out;
    std::map<std::uint32_t, std::uint8_t> lookup;
    // Few enough colours are kept exactly, in key order, which puts pure black, if present, at
    // entry 0.
    if (int(counts.size()) <= palette_size) {
        for (const auto& [k, n] : counts) {
            lookup[k] = std::uint8_t(out.palette.size());
            out.palette.push_back(colour(k));
        }
    } else {
        // Black gets entry 0 to itself and stays out of the averaging, so empty pixels remain
        // exactly black however many there are.
        bool has_black = counts.count(0) != 0;
        std::vector<Weighted> colours;
        for (const auto& [k, n] : counts)
            if (k != 0) colours.push_back({colour(k), n});
        if (has_black) out.palette.push_back(Rgb{});
        std::vector<Rgb> rest = median_cut(colours, palette_size - (has_black ? 1 : 0));
        out.palette.insert(out.palette.end(), rest.begin(), rest.end());
        for (const auto& [k, n] : counts) {
            if (k == 0) {
                lookup[k] = 0;
                continue;
            }
            Rgb c = colour(k);
            std::size_t best = has_black ? 1 : 0;
            long best_d = -1;
            // Starting past black keeps dark painted colours from being mapped to empty.
            for (std::size_t i = has_black ? 1 : 0; i < out.palette.size(); ++i) {
                long dr = c.r - out.palette[i].r, dg = c.g - out.palette[i].g, db = c.b - out.palette[i].b;
                // Squared differences weighted by how strongly the eye sees each channel: an error
                // of 10 costs 400 in green, 300 in red and 200 in blue. On a tie the lower entry
                // stays.
                long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (best_d < 0 || d < best_d) best_d = d, best = i;
            }
            lookup[k] = std::uint8_t(best);
        }
    }
    out.indices.reserve(std::size_t(canvas.width()) * canvas.height());
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) out.indices.push_back(lookup[key(canvas.at(x, y))]);
    return out;
}

Bytes encode_dib(const Canvas& canvas, int bits, int palette_size) {
    if (bits != 8 && bits != 24) throw std::invalid_argument("bits must be 8 or 24");
    int w = canvas.width(), h = canvas.height();
    // Bitmap rows are padded to a multiple of four bytes: 33 pixels take 36 bytes at 8 bits, and
    // 99 become 100 at 24.
    std::uint32_t stride = (std::uint32_t(w) * (bits / 8) + 3) & ~3u;
    int colours = bits == 8 ? palette_size : 0;

    Bytes out;
    out.reserve(40 + colours * 4 + stride * h);
    put32(out, 40);              // biSize
    put32(out, std::uint32_t(w));
    put32(out, std::uint32_t(h));  // positive: bottom-up rows
    put16(out, 1);               // biPlanes
    put16(out, std::uint32_t(bits));
    put32(out, 0);               // BI_RGB
    put32(out, stride * h);
    put32(out, 2835);            // 72 dots per inch
    put32(out, 2835);
    put32(out, std::uint32_t(colours));  // biClrUsed
    put32(out, 0);                       // biClrImportant

    if (bits == 8) {
        Indexed indexed = quantise(canvas, palette_size);
        // Unused entries are filled with black so that the table keeps the length given in
        // biClrUsed, on which the pixel offset in bmp_file also depends. Entries are stored blue
        // first.
        for (int i = 0; i < palette_size; ++i) {
            Rgb c = i < int(indexed.palette.size()) ? indexed.palette[i] : Rgb{};
            out.insert(out.end(), {c.b, c.g, c.r, 0});
        }
        // The last canvas row goes first, to match the positive height in the header.
        for (int y = h - 1; y >= 0; --y) {
            const std::uint8_t* row = &indexed.indices[std::size_t(y) * w];
            out.insert(out.end(), row, row + w);
            out.resize(out.size() + (stride - w), 0);
        }
    } else {
        for (int y = h - 1; y >= 0; --y) {
            for (int x = 0; x < w; ++x) {
                Rgb c = canvas.at(x, y);
                out.insert(out.end(), {c.b, c.g, c.r});
            }
            out.resize(out.size() + (stride - 3 * std::uint32_t(w)), 0);
        }
    }
    return out;
}

Bytes bmp_file(const Bytes& dib, int palette_size) {
    Bytes out;
    out.reserve(14 + dib.size());
    out.push_back('B');
    out.push_back('M');
    put32(out, std::uint32_t(14 + dib.size()));
    put32(out, 0);  // reserved
    // Offset of the pixels from the start of the file: 14 + 40 + 4 * 256 = 1078 for a full
    // palette. A 24-bit DIB has no table and needs palette_size 0.
    put32(out, std::uint32_t(14 + 40 + 4 * palette_size));
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// Layout: "RIFF" L "WAVE", then "fmt " with the 16-byte PCM format, then,
// when asked for, "fact" with the 4-byte sample count, then "data". With
// 1234 samples that is 12 + 24 + 12 + 1242 = 1290 bytes with the fact
// chunk and 1278 without. The 16-byte format (no cbSize) is what makes the
// 1290 of the engine control module's click; readers that take the format
// as a WAVEFORMATEX see the first bytes of "fact" as cbSize, which PCM
// ignores.
Bytes wave_file(const std::vector<std::uint8_t>& samples, bool fact_chunk) {
    constexpr std::uint32_t rate = 22050;
    std::uint32_t data_bytes = std::uint32_t(samples.size());
    // RIFF chunks start on even offsets. The pad byte counts in the RIFF length but not in the
    // data chunk's own length.
    std::uint32_t padded = data_bytes + (data_bytes & 1);
    // Leaves out the first eight bytes, the tag and this length: 1234 samples with the fact chunk
    // give 4 + 24 + 12 + 1242 = 1282.
    std::uint32_t riff_length = 4 + (8 + 16) + (fact_chunk ? 8 + 4 : 0) + (8 + padded);

    Bytes out;
    out.reserve(8 + riff_length);
    put_tag(out, "RIFF");
    put32(out, riff_length);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);     // PCM
    put16(out, 1);     // mono
    put32(out, rate);
    put32(out, rate);  // bytes per second: one byte a sample
    put16(out, 1);     // block alignment
    put16(out, 8);     // bits per sample
    if (fact_chunk) {
        put_tag(out, "fact");
        put32(out, 4);
        put32(out, data_bytes);  // sample frames
    }
    put_tag(out, "data");
    put32(out, data_bytes);
    out.insert(out.end(), samples.begin(), samples.end());
    // Unsigned 8-bit samples rest at 0x80, so the pad byte is silence even to a reader that plays
    // it.
    if (data_bytes & 1) out.push_back(0x80);
    return out;
}

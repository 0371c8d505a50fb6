// String elements' text: the face a gauge names is drawn with Liberation
// Sans (metric-compatible with the Windows sans faces the gauges name),
// bold for weights of 600 and up, regular below, rasterised by FreeType
// with 8-bit coverage. Glyphs are rendered once per size and kept.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "canvas.h"

struct Glyph {
    bool loaded = false;
    int width = 0, height = 0;
    int left = 0, top = 0;         // bitmap offset from the pen on the baseline (top: up)
    int advance_64 = 0;            // pen advance in 1/64 pixel
    std::vector<std::uint8_t> coverage;
};

class FontLibrary;

// One face at one pixel size, with its glyph cache.
class SizedFont {
public:
    int ascender() const { return ascender_; }
    int descender() const { return descender_; }  // positive: below the baseline
    int pixel_size() const { return pixel_size_; }
    const Glyph& glyph(unsigned char code);
    // Pen advance of the text in 1/64 pixel.
    int advance_64(const char* text);

private:
    friend class FontLibrary;
    void* face_ = nullptr;         // FT_Face
    int pixel_size_ = 0;
    int ascender_ = 0, descender_ = 0;
    std::array<Glyph, 256> glyphs_;
};

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The shared library the renderer uses unless it is given another.
    static FontLibrary& shared();

    // The face for a Windows weight at a pixel size; null when the font
    // files cannot be found or read.
    SizedFont* font(int weight, int pixel_size);
    // The file a weight is drawn with (empty when none was found).
    std::string file_for(int weight) const;
    // Folders searched for the font files, in order.
    static std::vector<std::string> search_folders();

private:
    void* library_ = nullptr;      // FT_Library
    struct Entry {
        bool bold;
        int pixel_size;
        std::unique_ptr<SizedFont> font;
    };
    std::vector<Entry> entries_;
};

// DrawText's single-line layout: horizontal by the flags' low bits (0 left,
// 1 centred, 2 right), vertical by 0x4 (centred) or 0x8 (bottom), else top;
// the line is ascender plus descender high. Text is clipped to the box.
void draw_text(Image& destination, const Rect& box, const char* text, SizedFont& font, std::uint32_t ink,
               std::uint32_t layout_flags);
// The same text laid out in box, drawn shifted by dx, dy and clipped to clip
// too (in the destination's pixels): a gauge's string drawn onto the panel.
void draw_text(Image& destination, const Rect& box, const char* text, SizedFont& font, std::uint32_t ink,
               std::uint32_t layout_flags, int dx, int dy, const Rect& clip);

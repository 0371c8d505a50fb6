/*
 * Finds the font files, rasterises characters through FreeType and blends single lines of text
 * into an image. FontLibrary opens a face for a weight class and pixel size and keeps it;
 * SizedFont renders a character on first use and keeps its coverage; draw_text measures the line
 * to align it and then blends its glyphs. Pen positions stay in 1/64 pixel until a glyph is
 * placed, so rounding does not add up along the line. Lookups fill these caches without a lock, so
 * threads must not share a library unguarded.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr int BOLD_FROM_WEIGHT = 600;

const char* file_name(bool bold) { return bold ? "LiberationSans-Bold.ttf" : "LiberationSans-Regular.ttf"; }

// Scales alpha and colour alike, which keeps the ink premultiplied for blend_over: 0xFF0000FF at
// coverage 128 becomes 0x80000080.
std::uint32_t covered(std::uint32_t ink, std::uint32_t coverage) {
    if (coverage >= 255) return ink;
    std::uint32_t alpha = (ink >> 24) * coverage / 255;
    std::uint32_t r = (ink & 0xFF) * coverage / 255, g = (ink >> 8 & 0xFF) * coverage / 255;
    std::uint32_t b = (ink >> 16 & 0xFF) * coverage / 255;
    return r | g << 8 | b << 16 | alpha << 24;
}

}  // namespace

// The reference stays good as long as the font, because glyphs_ is a fixed array that does not
// move.
const Glyph& SizedFont::glyph(unsigned char code) {
    Glyph& glyph = glyphs_[code];
    if (glyph.loaded) return glyph;
    // Set before loading, so a character that fails is not tried again; it stays empty with no
    // advance.
    glyph.loaded = true;
    auto face = static_cast<FT_Face>(face_);
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return glyph;
    // The slot belongs to the face and is overwritten by the next load, so what is needed is
    // copied out.
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.advance_64 = static_cast<int>(slot->advance.x);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // Such a glyph keeps its advance but has no size: it takes up room and draws nothing.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return glyph;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
    // pitch, the distance between bitmap rows, may differ from the width. The copy is packed, so
    // draw_text can step by glyph.width.
    for (int y = 0; y < glyph.height; ++y)
        std::copy_n(bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch, glyph.width,
                    glyph.coverage.begin() + static_cast<std::ptrdiff_t>(y) * glyph.width);
    return glyph;
}

int SizedFont::advance_64(const char* text) {
    int total = 0;
    // The cast keeps bytes above 127 from becoming negative indices where char is signed.
    for (const char* c = text; *c != '\0'; ++c) total += glyph(static_cast<unsigned char>(*c)).advance_64;
    return total;
}

FontLibrary::FontLibrary() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0) library_ = library;
}

// SizedFont does not close its face, so it is done here, and before the library, which would
// release its remaining faces itself.
FontLibrary::~FontLibrary() {
    for (Entry& entry : entries_)
        if (entry.font->face_ != nullptr) FT_Done_Face(static_cast<FT_Face>(entry.font->face_));
    entries_.clear();
    if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

FontLibrary& FontLibrary::shared() {
    static FontLibrary library;
    return library;
}

std::vector<std::string> FontLibrary::search_folders() {
    std::vector<std::string> folders;
    // The variable names one folder, searched ahead of the system's; an empty value counts as
    // unset.
    if (const char* set = std::getenv("PANEL_HOST_FONTS"); set != nullptr && *set != '\0') folders.push_back(set);
    folders.push_back("/usr/share/fonts/truetype/liberation2");
    folders.push_back("/usr/share/fonts/truetype/liberation");
    return folders;
}

std::string FontLibrary::file_for(int weight) const {
    bool bold = weight >= BOLD_FROM_WEIGHT;
    for (const std::string& folder : search_folders()) {
        std::filesystem::path path = std::filesystem::path(folder) / file_name(bold);
        std::error_code error;
        // The error_code form makes an unreadable folder count as no file instead of throwing.
        if (std::filesystem::is_regular_file(path, error)) return path.string();
    }
    return {};
}

SizedFont* FontLibrary::font(int weight, int pixel_size) {
    bool bold = weight >= BOLD_FROM_WEIGHT;
    // Entries are found by weight class and clamped size, so weights 700 and 900 share one. The
    // pointer handed out survives later growth of entries_, since the vector moves the unique_ptr
    // and not the font.
    pixel_size = std::clamp(pixel_size, 1, 1000);
    for (Entry& entry : entries_)
        if (entry.bold == bold && entry.pixel_size == pixel_size) return entry.font->face_ != nullptr ? entry.font.get() : nullptr;
    // Failures are kept too, so a missing font is looked for once.
    auto sized = std::make_unique<SizedFont>();
    std::string path = file_for(weight);
    FT_Face face = nullptr;
    if (library_ != nullptr && !path.empty() &&
        FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), 0, &face) == 0) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) == 0) {
            sized->face_ = face;
            sized->pixel_size_ = pixel_size;
            // FreeType's metrics are in 1/64 pixel and are rounded up so that no row is lost: an
            // ascender of 724 gives 787 / 64 = 12. Its descender is negative below the baseline,
            // hence the sign change: -170 gives 233 / 64 = 3.
            sized->ascender_ = static_cast<int>((face->size->metrics.ascender + 63) / 64);
            sized->descender_ = static_cast<int>((-face->size->metrics.descender + 63) / 64);
        } else {
            FT_Done_Face(face);
        }
    }
    entries_.push_back({bold, pixel_size, std::move(sized)});
    return entries_.back().font->face_ != nullptr ? entries_.back().font.get() : nullptr;
}

void draw_text(Image& destination, const Rect& box, const char* text, SizedFont& font, std::uint32_t ink,
               std::uint32_t layout_flags) {
    draw_text(destination, box, text, font, ink, layout_flags, 0, 0, box);
}

void draw_text(Image& destination, const Rect& box, const char* text, SizedFont& font, std::uint32_t ink,
               std::uint32_t layout_flags, int dx, int dy, const Rect& within) {
    // Glyphs are cut to this rectangle, which lies within the destination, so the pixel loop needs
    // no bounds test.
    Rect clip = intersect(intersect({box.x + dx, box.y + dy, box.width, box.height}, within),
                          {0, 0, destination.width, destination.height});
    if (clip.empty() || *text == '\0') return;
    int width_64 = font.advance_64(text);
    int pen_64;
    // In a box at x 10 and 100 wide, centred text of 40 pixels starts at 640 + (6400 - 2560) / 2 =
    // 2560, pixel 40. The value 3 is laid out like 0.
    switch (layout_flags & 0x3) {
        case 1: pen_64 = box.x * 64 + (box.width * 64 - width_64) / 2; break;
        case 2: pen_64 = box.right() * 64 - width_64; break;
        default: pen_64 = box.x * 64; break;
    }
    int line = font.ascender() + font.descender();
    int top = (layout_flags & 0x4) != 0 ? box.y + (box.height - line) / 2
              : (layout_flags & 0x8) != 0 ? box.bottom() - line
                                          : box.y;
    int baseline = top + font.ascender();
    for (const char* c = text; *c != '\0'; ++c) {
        const Glyph& glyph = font.glyph(static_cast<unsigned char>(*c));
        // Adding 32 rounds the pen to the nearest pixel for positions that are not negative. The
        // shift is added after rounding, so moved text keeps the letter spacing it has unmoved.
        int gx = (pen_64 + 32) / 64 + glyph.left + dx, gy = baseline - glyph.top + dy;
        Rect area = intersect(clip, {gx, gy, glyph.width, glyph.height});
        for (int y = area.y; y < area.bottom(); ++y) {
            const std::uint8_t* from = glyph.coverage.data() + static_cast<size_t>(y - gy) * glyph.width + (area.x - gx);
            std::uint32_t* to = destination.row(y) + area.x;
            for (int x = 0; x < area.width; ++x)
                if (from[x] != 0) to[x] = blend_over(covered(ink, from[x]), to[x]);
        }
        pen_64 += glyph.advance_64;
    }
}

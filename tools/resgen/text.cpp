// Text in the pictures: Liberation Sans through FreeType, the face the host
// draws the gauges' strings with. The font is required, never replaced by
// another: the same font files give the same pictures on every build.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "canvas.h"

namespace {

constexpr const char* font_folder = "/usr/share/fonts/truetype/liberation2";
constexpr double pi = 3.14159265358979323846;

// Both faces live as long as the process and are shared by all the functions below. Size,
// transform and the loaded glyph are state on the face itself, so each function calls `at` first
// and clears the transform before measuring or placing upright glyphs.
class Faces {
public:
    // Built on first use. The constructor stores a failure in `error_` instead of throwing,
    // because a static whose constructor throws would be built again on the next call.
    static Faces& get() {
        static Faces faces;
        return faces;
    }

    // The face at a size; throws ArtError when the fonts cannot be had.
    FT_Face at(TextStyle style) {
        // After a failed start the faces may be null, so this check comes before any FreeType
        // call.
        if (!error_.empty()) throw ArtError(error_);
        FT_Face face = style.bold ? bold_ : regular_;
        // Sizes are in 1/64 units, and at 72 dpi one point is one pixel: 12.5 becomes 800. The
        // size stays on the shared face until the next call for the same weight.
        if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(style.size * 64)), 72, 72) != 0)
            throw ArtError("the font cannot be set to " + std::to_string(style.size) + " pixels");
        return face;
    }

    // A character other than space must be ASCII and present in both weights, so the answer holds
    // whichever style is drawn.
    bool has(char c) {
        if (!error_.empty()) throw ArtError(error_);
        unsigned char code = static_cast<unsigned char>(c);
        return c == ' ' || (code >= 0x20 && code < 0x7F && FT_Get_Char_Index(regular_, code) != 0 &&
                            FT_Get_Char_Index(bold_, code) != 0);
    }

private:
    Faces() {
        if (FT_Init_FreeType(&library_) != 0) {
            error_ = "FreeType cannot be started";
            return;
        }
        regular_ = open("LiberationSans-Regular.ttf");
        // Skipped after a failure, so `error_` keeps naming the first font that could not be
        // opened.
        if (error_.empty()) bold_ = open("LiberationSans-Bold.ttf");
    }

    FT_Face open(const char* name) {
        std::string path = std::string(font_folder) + "/" + name;
        FT_Face face = nullptr;
        if (!std::filesystem::exists(path) || FT_New_Face(library_, path.c_str(), 0, &face) != 0) {
            error_ = "the font " + path + " is missing or unreadable (Debian package fonts-liberation2)";
            return nullptr;
        }
        return face;
    }

    FT_Library library_ = nullptr;
    FT_Face regular_ = nullptr;
    FT_Face bold_ = nullptr;
    std::string error_;
};

// Index 0 is FreeType's missing glyph. Each byte is looked up as one character code; the cast
// keeps bytes above 0x7F from turning negative where char is signed.
FT_UInt glyph_index(FT_Face face, char c) {
    FT_UInt index = FT_Get_Char_Index(face, static_cast<unsigned char>(c));
    if (index == 0 && c != ' ') throw ArtError(std::string("the font has no character '") + c + "'");
    return index;
}

// Upright text is hinted onto the pixel grid; turned text is not.
constexpr FT_Int32 upright_load = FT_LOAD_DEFAULT;
constexpr FT_Int32 turned_load = FT_LOAD_NO_HINTING;

// Sums the glyph advances without kerning, as the drawing loops do, so measured and drawn widths
// agree when `load` matches. Advances of 448 and 512 give 960 / 64 = 15 pixels; an empty string
// gives 0.
double advance(FT_Face face, std::string_view s, FT_Int32 load) {
    FT_Set_Transform(face, nullptr, nullptr);
    long total = 0;
    for (char c : s) {
        if (FT_Load_Glyph(face, glyph_index(face, c), load) != 0)
            throw ArtError(std::string("the font cannot load '") + c + "'");
        total += face->glyph->advance.x;
    }
    return total / 64.0;
}

}  // namespace

double text_width(std::string_view s, TextStyle style) { return advance(Faces::get().at(style), s, upright_load); }

// Measured from the baseline to the top of a hinted 'H'.
double cap_height(TextStyle style) {
    FT_Face face = Faces::get().at(style);
    FT_Set_Transform(face, nullptr, nullptr);
    if (FT_Load_Glyph(face, glyph_index(face, 'H'), upright_load) != 0) throw ArtError("the font cannot load 'H'");
    return face->glyph->metrics.horiBearingY / 64.0;
}

bool font_has_glyph(char c) { return Faces::get().has(c); }

void Canvas::text(double x, double baseline, std::string_view s, Rgb c, TextStyle style) {
    FT_Face face = Faces::get().at(style);
    FT_Set_Transform(face, nullptr, nullptr);
    // Whole pixels: the hinted glyphs then sit crisply on the grid.
    long pen_x = std::lround(x) - origin_x_, pen_y = std::lround(baseline) - origin_y_;
    // The pen adds up in 1/64 pixel and is rounded afresh for each glyph, so rounding errors do
    // not build up along the line.
    long pen_64 = pen_x * 64;
    for (char ch : s) {
        if (FT_Load_Glyph(face, glyph_index(face, ch), upright_load | FT_LOAD_RENDER) != 0)
            throw ArtError(std::string("the font cannot draw '") + ch + "'");
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& b = g->bitmap;
        // `bitmap_top` counts upwards from the baseline, hence the subtraction: baseline 20 and
        // top 9 put the first row at 11.
        int left = int(std::lround(pen_64 / 64.0)) + g->bitmap_left, top = int(pen_y) - g->bitmap_top;
        // Each byte is coverage from 0 to 255, scaled to 0 to 1 for `blend`. Rows are `pitch`
        // bytes apart, which need not equal the width.
        for (unsigned row = 0; row < b.rows; ++row)
            for (unsigned col = 0; col < b.width; ++col)
                blend(left + int(col), top + int(row), c, b.buffer[row * b.pitch + col] / 255.0);
        pen_64 += g->advance.x;
    }
}

// Centres on the capitals' height, ignoring descenders: with cy 50 and capitals 10 high, the
// baseline is 55.
void Canvas::text_centred(double cx, double cy, std::string_view s, Rgb c, TextStyle style) {
    text(cx - text_width(s, style) / 2.0, cy + cap_height(style) / 2.0, s, c, style);
}

void Canvas::text_rotated(double cx, double cy, double degrees, std::string_view s, Rgb c, TextStyle style) {
    FT_Face face = Faces::get().at(style);
    // Measured unhinted, as the glyphs are drawn below; `text_width` uses hinted advances and
    // could put the line off centre.
    double width = advance(face, s, turned_load);
    FT_Set_Transform(face, nullptr, nullptr);
    if (FT_Load_Glyph(face, glyph_index(face, 'H'), turned_load) != 0) throw ArtError("the font cannot load 'H'");
    double cap = face->glyph->metrics.horiBearingY / 64.0;

    double a = degrees * pi / 180.0, ca = std::cos(a), sa = std::sin(a);
    // Along the baseline, and from the capitals' top down to the baseline,
    // on the canvas (y down).
    Point along{ca, sa}, down{-sa, ca};
    // Steps back half the width along the line and half a capital down to the baseline. At 90
    // degrees, width 40 and capitals 10 start the pen at the centre plus (-5, -20).
    Point pen{cx - origin_x_ - along.x * width / 2 + down.x * cap / 2,
              cy - origin_y_ - along.y * width / 2 + down.y * cap / 2};
    // FreeType's y grows upwards: a clockwise turn on the canvas.
    FT_Matrix turn{FT_Fixed(std::lround(ca * 65536)), FT_Fixed(std::lround(sa * 65536)),
                   FT_Fixed(std::lround(-sa * 65536)), FT_Fixed(std::lround(ca * 65536))};
    for (char ch : s) {
        // The whole pixels place the bitmap and FreeType renders the fraction into it. Floor keeps
        // the fraction from going negative: -2.25 splits into -3 and 0.75, a delta of 48.
        double ix = std::floor(pen.x), iy = std::floor(pen.y);
        FT_Vector delta{FT_Pos(std::lround((pen.x - ix) * 64)), FT_Pos(std::lround(-(pen.y - iy) * 64))};
        FT_Set_Transform(face, &turn, &delta);
        if (FT_Load_Glyph(face, glyph_index(face, ch), turned_load | FT_LOAD_RENDER) != 0)
            throw ArtError(std::string("the font cannot draw '") + ch + "'");
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& b = g->bitmap;
        int left = int(ix) + g->bitmap_left, top = int(iy) - g->bitmap_top;
        for (unsigned row = 0; row < b.rows; ++row)
            for (unsigned col = 0; col < b.width; ++col)
                blend(left + int(col), top + int(row), c, b.buffer[row * b.pitch + col] / 255.0);
        // The advance comes back turned; take the upright one along the line.
        FT_Set_Transform(face, nullptr, nullptr);
        // This load overwrites the glyph slot that `g` and `b` refer to, so it must follow the
        // blending.
        FT_Load_Glyph(face, glyph_index(face, ch), turned_load);
        double step = face->glyph->advance.x / 64.0;
        pen.x += along.x * step;
        pen.y += along.y * step;
    }
    FT_Set_Transform(face, nullptr, nullptr);
}

/*
 * Fits a placeholder's label into its box and paints both. The text is split at its first '!' into
 * names, the names are wrapped at their pieces, and font sizes are tried downwards until the lines
 * fit; painting then centres those lines inside the outline. Measuring and drawing ask the shared
 * font library for the same weight and size, so the widths measured are the widths drawn. Advances
 * come in 1/64 pixel, hence the factor 64 on pixel widths.
 */
#include "placeholder_label.h"

#include <algorithm>

#include "text.h"

namespace {

// Pieces a label may wrap after: words, and pieces of a name ending in
// '_', '-', '/', '\\' or '.'.
std::vector<std::string> label_pieces(const std::string& text) {
    // "a_b c.gau" gives "a_", "b ", "c." and "gau". A blank that finds no piece begun is dropped,
    // so a run of blanks counts as one.
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        if (c == ' ') {
            if (!piece.empty()) pieces.push_back(piece + ' ');
            piece.clear();
            continue;
        }
        piece += c;
        if (c == '_' || c == '-' || c == '/' || c == '\\' || c == '.') pieces.push_back(piece), piece.clear();
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

std::string without_trailing_blank(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The lines of a text wrapped at its pieces to width pixels; a piece wider
// than that on its own line is left whole (the caller shortens it).
void wrap_label(const std::string& text, SizedFont& font, int width, std::vector<std::string>& lines) {
    std::string line;
    for (const std::string& piece : label_pieces(text)) {
        std::string longer = line + piece;
        // The closing blank is left out of the width because it is stripped when the line is
        // stored. An empty line takes its first piece unmeasured, so a piece that is too wide
        // never pushes an empty line ahead of itself.
        if (!line.empty() && font.advance_64(without_trailing_blank(longer).c_str()) > width * 64) {
            lines.push_back(without_trailing_blank(line));
            line = piece;
        } else {
            line = longer;
        }
    }
    if (!line.empty()) lines.push_back(without_trailing_blank(line));
}

// A line cut to width pixels, ending in "..." when anything was cut.
std::string shortened(const std::string& line, SizedFont& font, int width) {
    if (font.advance_64(line.c_str()) <= width * 64) return line;
    std::string cut = line;
    while (!cut.empty() && font.advance_64((cut + "...").c_str()) > width * 64) cut.pop_back();
    // When not even one character fits beside the dots the line becomes empty.
    return cut.empty() ? std::string() : cut + "...";
}

constexpr int LABEL_LARGEST = 14, LABEL_SMALLEST = 6;

}  // namespace

PlaceholderLabel placeholder_label(const std::string& text, int width, int height) {
    PlaceholderLabel label;
    if (width <= 0 || height <= 0) return label;
    size_t bang = text.find('!');
    // Without a '!' bang is npos, and substr then takes the whole text as the one name.
    std::vector<std::string> names{text.substr(0, bang)};
    if (bang != std::string::npos) names.push_back(text.substr(bang + 1));
    // The first size tried is half the height, held between the two limits: a height of 20 starts
    // at 10, 40 at 14 and 8 at 6. The loop therefore runs at least once, and font is set when it
    // ends without a fit.
    SizedFont* font = nullptr;
    // The largest size at which every line fits, wrapped where names break.
    for (int size = std::min(LABEL_LARGEST, std::max(LABEL_SMALLEST, height / 2)); size >= LABEL_SMALLEST; --size) {
        font = FontLibrary::shared().font(700, size);
        if (font == nullptr) return label;
        label.pixel_size = size;
        label.lines.clear();
        for (const std::string& name : names) wrap_label(name, *font, width, label.lines);
        bool fits = static_cast<int>(label.lines.size()) * (font->ascender() + font->descender()) <= height;
        // Wrapping leaves an overwide piece whole, so the line count alone does not prove a fit.
        for (const std::string& line : label.lines) fits = fits && font->advance_64(line.c_str()) <= width * 64;
        if (fits) return label;
    }
    // At the smallest size, what still does not fit ends in "...".
    size_t room = static_cast<size_t>(std::max(1, height / std::max(1, font->ascender() + font->descender())));
    // room is at least 1, so back() has a line to mark. The dots go on before the width cut below,
    // which shortens the marked line again if they made it too wide.
    if (label.lines.size() > room) {
        label.lines.resize(room);
        label.lines.back() += "...";
    }
    for (std::string& line : label.lines) line = shortened(line, *font, width);
    return label;
}

void paint_placeholder(Image& image, const PanelPlaceholder& placeholder, int origin_x, int origin_y, std::uint32_t level) {
    // From screen pixels to the image's own.
    Rect box{placeholder.area.x - origin_x, placeholder.area.y - origin_y, placeholder.area.width, placeholder.area.height};
    std::uint32_t edge = dim_pixel(rgb_pixel(0xE0A030), level);
    fill_rect(image, box, edge);
    // Covers all but a one-pixel rim of the fill before it, which leaves the outline.
    fill_rect(image, {box.x + 1, box.y + 1, box.width - 2, box.height - 2}, dim_pixel(rgb_pixel(0x202226), level));
    Rect inside{box.x + 2, box.y + 2, box.width - 4, box.height - 4};
    PlaceholderLabel label = placeholder_label(placeholder.label, inside.width, inside.height);
    SizedFont* font = label.lines.empty() ? nullptr : FontLibrary::shared().font(700, label.pixel_size);
    if (font == nullptr) return;
    int line_height = font->ascender() + font->descender();
    // Centres the block of lines: two lines of 12 in a height of 30 start 3 pixels down. One line
    // higher than the space starts above it, so the rows are cut to inside to keep text off the
    // outline.
    int top = inside.y + (inside.height - static_cast<int>(label.lines.size()) * line_height) / 2;
    for (size_t i = 0; i < label.lines.size(); ++i) {
        Rect row{inside.x, top + static_cast<int>(i) * line_height, inside.width, line_height};
        draw_text(image, intersect(row, inside), label.lines[i].c_str(), *font, edge, 0x1);
    }
}

/*
 * Draws help, the token table, the event log, tooltips, status lines and outlines as boxes and
 * text into one image. begin() sizes that image and clears what the last frame drew; everything
 * drawn afterwards is noted in drawn_, which tells the next begin() where to clear. Wrapped text
 * goes through spans_, a list shared by several methods, so spans have to be used before the next
 * wrap replaces them. The spans point into the caller's text and hold no copy of it.
 */
#include "overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "flight_controls.h"
#include "pointer_input.h"

namespace {

// The text size of a window of 1024 by 768; size_for() scales from it.
constexpr int FONT_PIXELS = 14;
constexpr std::uint32_t PAPER = overlay_colour(0x1C1F24), BORDER = overlay_colour(0x6A7380),
                        INK = overlay_colour(0xE8E8E8), DIM_INK = overlay_colour(0x9AA3AD),
                        KEY_INK = overlay_colour(0xFFD060), SELECTED = overlay_colour(0x34506E),
                        TIP_PAPER = overlay_colour(0xFFF6C8), TIP_INK = overlay_colour(0x202020);

}  // namespace

// Fonts are chosen at once, so text can be measured before the first begin().
Overlay::Overlay(FontLibrary& fonts) : fonts_(fonts) { use_size(FONT_PIXELS); }

// Without a bold font the regular one stands in. Without either, the line height still comes from
// the pixel size, so layouts keep a height above zero while line() draws nothing.
void Overlay::use_size(int pixels) {
    font_ = fonts_.font(400, pixels);
    bold_ = fonts_.font(700, pixels);
    if (bold_ == nullptr) bold_ = font_;
    line_height_ = font_ != nullptr ? font_->ascender() + font_->descender() + 3 : pixels + 4;
}

void Overlay::begin(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (width != image_.width || height != image_.height) {
        image_.resize(width, height);
        image_.fill(0);
    } else {
        // The image has kept its size and these areas were clipped to it, so the fills stay
        // inside. Clearing only them spares the rest of the image.
        for (const Rect& area : drawn_)
            for (int y = area.y; y < area.bottom(); ++y)
                std::fill(image_.row(y) + area.x, image_.row(y) + area.right(), 0u);
    }
    // Emptied only after the loop above has used it; from here it gathers this frame's areas.
    drawn_.clear();
    size_for(image_.width, image_.height);
}

void Overlay::drawing(const Rect& area) {
    Rect clipped = intersect(area, {0, 0, image_.width, image_.height});
    if (clipped.empty()) return;
    // Text goes inside its box, drawn before it: mostly nothing new.
    for (const Rect& known : drawn_) {
        // An area wholly inside a known one adds nothing. Areas that overlap in part are both
        // kept, and their common pixels are merely cleared twice.
        Rect common = intersect(known, clipped);
        if (common.width == clipped.width && common.height == clipped.height) return;
    }
    drawn_.push_back(clipped);
}

void Overlay::size_for(int width, int height) {
    // The text grows and shrinks with the window, from 10 to 28 pixels.
    double scale = std::min(width / 1024.0, height / 768.0);
    // The tighter side decides: 1536 by 1152 gives 1.5 and 21 pixels, while 512 by 768 gives 0.5
    // and 7, raised to 10.
    int pixels = std::clamp(static_cast<int>(std::lround(FONT_PIXELS * scale)), 10, 28);
    // The fonts are looked up only when the size changes, or again while there is none yet.
    if (pixels == scaled_ && font_ != nullptr) return;
    scaled_ = pixels;
    use_size(scaled_);
}

void Overlay::box(const Rect& rect, std::uint32_t colour, std::uint32_t border) {
    Rect area = intersect(rect, {0, 0, image_.width, image_.height});
    drawing(area);
    for (int y = area.y; y < area.bottom(); ++y) {
        // The border is tested against the whole rectangle, not the clipped one, so a box partly
        // outside the image gets no false border where the image cuts it.
        bool edge_row = y == rect.y || y == rect.bottom() - 1;
        std::uint32_t* row = image_.row(y);
        for (int x = area.x; x < area.right(); ++x)
            row[x] = edge_row || x == rect.x || x == rect.right() - 1 ? border : colour;
    }
}

int Overlay::text_width(const char* text, bool bold) {
    SizedFont* font = bold ? bold_ : font_;
    // The advance is in 64ths of a pixel and is rounded up: 65 of them need 2 pixels.
    return font != nullptr ? (font->advance_64(text) + 63) / 64 : 0;
}

void Overlay::line(int x, int y, int width, const char* text, std::uint32_t ink, bool bold) {
    SizedFont* font = bold ? bold_ : font_;
    if (font == nullptr) return;
    // The full line is noted rather than the width of the text, so whatever is drawn within it is
    // cleared next frame.
    drawing({x, y, width, line_height_});
    draw_text(image_, {x, y, width, line_height_}, text, *font, ink, 0x24);
}

void Overlay::line(int x, int y, int width, const Span& span, std::uint32_t ink, bool bold) {
    char text[512];
    // A span has no closing zero, so it is copied to get one. More than 511 bytes are cut off.
    int length = std::min<int>(span.length, sizeof text - 1);
    std::memcpy(text, span.text, static_cast<size_t>(length));
    text[length] = '\0';
    line(x, y, width, text, ink, bold);
}

int Overlay::text_width(const Span& span, bool bold) {
    char text[512];
    // Cut at the same 511 bytes as in line(), so the width measured is that of the text drawn.
    int length = std::min<int>(span.length, sizeof text - 1);
    std::memcpy(text, span.text, static_cast<size_t>(length));
    text[length] = '\0';
    return text_width(text, bold);
}

// Fills each line with as many words as fit and adds the lines to the list, which is not cleared
// here; the count returned is of the new ones alone. With room for five equal characters "aa bb
// cc" becomes "aa bb" and "cc", and the result is 2.
int Overlay::wrap(const char* text, int width, bool bold, std::vector<Span>& lines) {
    int count = 0;
    const char* start = text;   // of the line being filled
    const char* end = text;     // of its last word that fits
    while (*start == ' ') ++start;
    end = start;
    for (const char* at = start;;) {
        const char* word_end = at;
        while (*word_end != '\0' && *word_end != ' ') ++word_end;
        // Measured from the line's start each time, so the blanks between the words are counted.
        Span longer{start, static_cast<int>(word_end - start)};
        // The first word of a line is taken even when it is too wide. Otherwise the line would end
        // empty and the loop would not get on; such a word gets a line of its own.
        if (end != start && text_width(longer, bold) > width) {
            // The line closes at the last word that fitted, and the word just measured opens the
            // next one, without the blanks before it.
            lines.push_back({start, static_cast<int>(end - start)});
            ++count;
            start = at;
        }
        end = word_end;
        if (*word_end == '\0') break;
        at = word_end;
        while (*at == ' ') ++at;
        // Only blanks were left, so they make no further line.
        if (*at == '\0') break;
    }
    // Empty text still gives one span, of length 0, so the count is at least 1.
    lines.push_back({start, static_cast<int>(end - start)});
    return count + 1;
}

void Overlay::help(const char* title, const std::vector<std::string>& window_names, double cycles_per_second) {
    std::vector<HelpRow>& rows = help_rows_;
    rows.clear();
    // The rows hold pointers, so the title, the window names and the rate buffer below have to
    // stay in place until the last line is drawn.
    rows.push_back({"", title, INK, true, false, 0, 0, 0, 0});
    rows.push_back({"", "Mouse: click and hold gauges, drag levers; drag a window by its background, x closes it.", DIM_INK,
                    false, false, 0, 0, 0, 0});
    // Bindings with an empty label are left out of the help.
    for (const KeyBinding& binding : key_bindings())
        if (binding.label[0] != '\0') rows.push_back({binding.label, binding.what, INK, false, true, 0, 0, 0, 0});
    for (const std::string& name : window_names) rows.push_back({"", name.c_str(), DIM_INK, false, true, 0, 0, 0, 0});
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.1f update cycles a second", cycles_per_second);
    rows.push_back({"", rate, DIM_INK, false, false, 0, 0, 0, 0});

    // One column at the window's text size if it fits, else two, else
    // smaller text.
    int columns = 1, column_width = 0, label_width = 0, height = 0;
    bool fits = false;
    // Tries each size from the window's own down to 8, one column before two, and stops at the
    // first that fits.
    for (int size = scaled_; size >= 8 && !fits; --size) {
        use_size(size);
        int margin = line_height_ / 2 + 4;
        label_width = 0;
        // Measured anew for each size, because the widths change with the font.
        for (const HelpRow& row : rows)
            if (row.label[0] != '\0') label_width = std::max(label_width, text_width(row.label, true));
        label_width += line_height_;
        for (columns = 1; columns <= 2 && !fits; ++columns) {
            // A column is at most 680 pixels at the base size, else its share of the image: with a
            // margin of 14, two columns in 1024 pixels get (1024 - 28 - 16) / 2 = 490 each.
            column_width = std::min(680 * size / FONT_PIXELS, (image_.width - 2 * margin - 16) / columns);
            // Too narrow: the text would get less room than the labels.
            if (column_width < label_width * 2) continue;
            // Emptied for each try, since the rows keep indexes into this list and the drawing
            // below uses those of the try that fitted.
            spans_.clear();
            int total = 0;
            for (HelpRow& row : rows) {
                row.first = static_cast<int>(spans_.size());
                row.count = wrap(row.text, column_width - (row.indented ? label_width : 0), row.heading, spans_);
                total += row.count;
            }
            // Rows fill the first column, then the second.
            int per_column = (total + columns - 1) / columns, column = 0, y = 0, tallest = 0;
            for (HelpRow& row : rows) {
                // A row is not split between columns. The test of y keeps a very tall row from
                // leaving the first column empty, and the last column takes all that remains,
                // however long.
                if (column + 1 < columns && y > 0 && y + row.count > per_column) {
                    tallest = std::max(tallest, y);
                    ++column;
                    y = 0;
                }
                row.column = column;
                row.y = y;
                y += row.count;
            }
            tallest = std::max(tallest, y);
            height = tallest * line_height_ + 2 * margin;
            fits = height <= image_.height - 8;
            // Leaves before the loop adds one to columns, which the width below still needs.
            if (fits) break;
        }
        if (fits) break;
    }
    if (!fits) {
        // Nothing is drawn, but the trials changed the fonts, so the window's size is put back.
        use_size(scaled_);
        return;   // a window too small to read anything in
    }
    int margin = line_height_ / 2 + 4;
    int width = columns * column_width + (columns - 1) * 16 + 2 * margin;
    Rect area{std::max(0, (image_.width - width) / 2), std::max(0, (image_.height - height) / 2), width, height};
    box(area, PAPER, BORDER);
    for (const HelpRow& row : rows) {
        int x = area.x + margin + row.column * (column_width + 16);
        int y = area.y + margin + row.y * line_height_;
        int indent = row.indented ? label_width : 0;
        // The label stands beside the first line of its text only; further lines go below it with
        // the same indent.
        if (row.label[0] != '\0') line(x, y, label_width, row.label, KEY_INK, true);
        for (int i = 0; i < row.count; ++i) {
            line(x + indent, y, column_width - indent, spans_[static_cast<size_t>(row.first + i)], row.ink, row.heading);
            y += line_height_;
        }
    }
    // The help may have shrunk the text; what is drawn after it in this frame expects the window's
    // size.
    use_size(scaled_);
}

void Overlay::inspector(const TokenInspector& inspector, Panel& panel) {
    const std::vector<u32>& rows = inspector.rows();
    int margin = line_height_ / 2 + 4;
    int width = std::min(image_.width - 16, 760 * scaled_ / FONT_PIXELS);
    // Room for 24 lines at most, less in a low window.
    int height = std::min(image_.height - 16, 24 * line_height_ + 2 * margin);
    Rect area{std::max(0, (image_.width - width) / 2), std::max(0, (image_.height - height) / 2), width, height};
    box(area, PAPER, BORDER);
    int x = area.x + margin, inner = width - 2 * margin;
    int y = area.y + margin;
    spans_.clear();
    int heading = wrap("Tokens (Up/Down choose, digits name a token, Enter edits, Esc closes)", inner, true, spans_);
    // Drawn at once, because lines_of() below replaces the spans.
    for (int i = 0; i < heading; ++i) {
        line(x, y, inner, spans_[static_cast<size_t>(i)], INK, true);
        y += line_height_;
    }
    y += 2;
    // Columns: number, type, value, then the role, wrapped.
    int number_w = text_width("00000") + line_height_ / 2, type_w = text_width("f64") + line_height_ / 2;
    int value_w = text_width("-2147483648 (0xFFFFFFFF)") / 2 + line_height_;
    int role_x = number_w + type_w + value_w;
    // The last line of the box is kept for the input field or the status.
    int bottom = area.bottom() - margin - line_height_ - 4;
    // Rows around the selection, as many as fit with their roles wrapped.
    TokenTable& tokens = panel.tokens();
    // Leaves the role's spans in spans_, so only the row asked for last can be drawn from them.
    auto lines_of = [&](int i) {
        spans_.clear();
        return wrap(TokenInspector::role_of(rows[static_cast<size_t>(i)]), inner - role_x, false, spans_);
    };
    int count = static_cast<int>(rows.size());
    // The selection is brought into the list's range; with no rows both ends are 0, and the later
    // checks of count keep them from being used.
    int first = std::clamp(inspector.selected(), 0, std::max(0, count - 1)), last = first;
    int used = count > 0 ? lines_of(first) : 0;
    int room = std::max(1, (bottom - y) / line_height_);
    // Takes one row below and one above in turn until neither fits, so the selection stays near
    // the middle; at an end of the list the other side takes the room left. With roles of one
    // line, room for 10 and row 20 of 100 selected, rows 16 to 25 are shown.
    for (bool grew = true; grew;) {
        grew = false;
        if (last + 1 < count && used + lines_of(last + 1) <= room) used += lines_of(++last), grew = true;
        if (first > 0 && used + lines_of(first - 1) <= room) used += lines_of(--first), grew = true;
    }
    char text[160];
    for (int i = first; i <= last && count > 0; ++i) {
        u32 token = rows[static_cast<size_t>(i)];
        // Called again right before drawing, since the search above left the spans of another row.
        int role_lines = lines_of(i);
        // Before the texts, which the filled box would otherwise cover.
        if (i == inspector.selected()) box({area.x + 4, y, width - 8, role_lines * line_height_}, SELECTED, SELECTED);
        std::snprintf(text, sizeof text, "%5u", token);
        line(x, y, number_w, text, KEY_INK);
        line(x + number_w, y, type_w, token_type_name(tokens.type_of(token)), DIM_INK);
        // An f64 is printed as a decimal number, other types as an integer with the 32 bits in
        // hex.
        if (tokens.type_of(token) == TokenValueType::f64)
            std::snprintf(text, sizeof text, "%.6g", tokens.get(token));
        else
            std::snprintf(text, sizeof text, "%lld (0x%X)", static_cast<long long>(tokens.get(token)), tokens.get_u32(token));
        line(x + number_w + type_w, y, value_w, text, INK);
        for (int row = 0; row < role_lines; ++row) {
            line(x + role_x, y, inner - role_x, spans_[static_cast<size_t>(row)], DIM_INK);
            y += line_height_;
        }
    }
    // The foot line has a fixed place, however many rows were drawn.
    y = area.bottom() - margin - line_height_;
    switch (inspector.mode()) {
        // The underscore at the end marks where the next typed character goes.
        case TokenInspector::Mode::token_number: std::snprintf(text, sizeof text, "Token: %s_", inspector.field()); break;
        case TokenInspector::Mode::value:
            std::snprintf(text, sizeof text, "Token %u value: %s_", inspector.selected_token(), inspector.field());
            break;
        default: std::snprintf(text, sizeof text, "%s", inspector.status()); break;
    }
    line(x, y, inner, text, KEY_INK, true);
}

void Overlay::log_pane(const std::vector<std::string>& lines, int scroll, int window_height) {
    Rect area{image_.width - LOG_PANE_WIDTH, 0, LOG_PANE_WIDTH, window_height};
    box(area, PAPER, BORDER);
    int x = area.x + 10;
    line(x, 4, LOG_PANE_WIDTH - 20, "Event log", INK, true);
    int rows = std::max(0, (window_height - line_height_ - 12) / line_height_);
    int last = static_cast<int>(lines.size()) - 1 - std::max(0, scroll);
    int y = window_height - 6 - line_height_;
    // Drawn from the bottom upwards, newest first, until the rows or the lines run out.
    for (int i = last; i >= 0 && rows > 0; --i, --rows) {
        line(x, y, LOG_PANE_WIDTH - 20, lines[static_cast<size_t>(i)].c_str(), INK);
        y -= line_height_;
    }
}

// Gives the box for a text and leaves its wrapped lines in spans_, where text_box() picks them up.
// The bottom is given rather than the top because the height is known only after wrapping.
Rect Overlay::text_box_area(const char* text, int left, int bottom, int most_width, int bound_width, int bound_height) {
    int pad = line_height_ / 3 + 3;
    spans_.clear();
    int count = wrap(text, std::max(1, most_width - 2 * pad), false, spans_);
    int widest = 0;
    for (const Span& span : spans_) widest = std::max(widest, text_width(span));
    int width = std::min(most_width, widest + 2 * pad), height = count * line_height_ + 6;
    // Pushed inside the bounds. The inner max keeps the upper limit from going below 0 when the
    // box is larger than the bounds, as clamp needs its limits in order.
    left = std::clamp(left, 0, std::max(0, bound_width - width));
    int top = std::clamp(bottom - height, 0, std::max(0, bound_height - height));
    return {left, top, width, height};
}

void Overlay::text_box(const char* text, int left, int bottom, int most_width, std::uint32_t paper,
                       std::uint32_t ink) {
    // This also fills spans_ for the loop below, so nothing may wrap text in between.
    Rect area = text_box_area(text, left, bottom, most_width, image_.width, image_.height);
    box(area, paper, paper == TIP_PAPER ? TIP_INK : BORDER);
    int pad = line_height_ / 3 + 3, y = area.y + 3;
    for (const Span& span : spans_) {
        line(area.x + pad, y, area.width - 2 * pad, span, ink);
        y += line_height_;
    }
}

void Overlay::tooltip(int x, int y, const PlacedGauge& gauge, const Rect& gauge_area) {
    char text[192];
    format_tooltip(gauge, text, sizeof text);
    tooltip(x, y, text, gauge_area);
}

void Overlay::area_outline(const Rect& rect, std::uint32_t colour) {
    // Two pixels, but one where the rectangle is under four across or down, so opposite edges do
    // not run into each other while there is room.
    int thick = std::min({2, rect.width / 2, rect.height / 2});
    if (thick <= 0) thick = 1;
    // Each edge noted on its own: a frame composes again only those pixels.
    const Rect edges[] = {{rect.x, rect.y, rect.width, thick},
                          {rect.x, rect.bottom() - thick, rect.width, thick},
                          {rect.x, rect.y + thick, thick, rect.height - 2 * thick},
                          {rect.right() - thick, rect.y + thick, thick, rect.height - 2 * thick}};
    for (const Rect& edge : edges) {
        // An edge outside the image is skipped, as are the side edges of a rectangle too low to
        // have any between top and bottom.
        Rect area = intersect(edge, {0, 0, image_.width, image_.height});
        if (area.empty()) continue;
        drawing(area);
        for (int y = area.y; y < area.bottom(); ++y) std::fill(image_.row(y) + area.x, image_.row(y) + area.right(), colour);
    }
}

void Overlay::tooltip(int x, int y, const char* text, const Rect& gauge_area) {
    int most = std::max(40, image_.width - 16);
    // Only the height is wanted here; the position passed in does not affect it.
    int height = text_box_area(text, 0, 0, most, image_.width, image_.height).height;
    constexpr int GAP = 4;
    int bottom;
    // Below the gauge if there is room, else above it, so that the tip does not hide what it
    // explains. A gauge ending at 700 with a tip 30 high needs 734 pixels and stays below in an
    // image of 768.
    if (gauge_area.bottom() + GAP + height <= image_.height)
        bottom = gauge_area.bottom() + GAP + height;
    else if (gauge_area.y - GAP - height >= 0)
        bottom = gauge_area.y - GAP;
    else
        bottom = y + 20 + height <= image_.height ? y + 20 + height : y - 4;   // by the pointer
    text_box(text, x + 14, bottom, most, TIP_PAPER, TIP_INK);
}

// Even corners lie left and odd ones right; 0 and 1 are at the bottom, 2 and 3 at the top.
Rect Overlay::status_area(const char* text, int corner, int width, int height) {
    constexpr int MARGIN = 6;
    // The size asked about may differ from the image's, and the text has to be measured as it
    // would be drawn there. The fonts stay at that size afterwards.
    size_for(width, height);
    int most = std::max(40, width - 2 * MARGIN);
    // The first pass only measures: the right and top corners need the width and height before
    // they can be placed.
    Rect area = text_box_area(text, MARGIN, height - MARGIN, most, width, height);
    int left = corner % 2 == 0 ? MARGIN : width - MARGIN - area.width;
    int bottom = corner < 2 ? height - MARGIN : MARGIN + area.height;
    return text_box_area(text, left, bottom, most, width, height);
}

// The first corner that covers nothing is taken, in the order 0 to 3; failing that, the one with
// the fewest covered pixels, the lower number on a tie. Where areas overlap, their common pixels
// count once for each.
int Overlay::clearest_corner(const char* text, int width, int height, const std::vector<Rect>& areas) {
    int best = 0;
    long long least = -1;
    for (int corner = 0; corner < 4; ++corner) {
        Rect box = status_area(text, corner, width, height);
        long long covered = 0;
        for (const Rect& area : areas) {
            Rect common = intersect(box, area);
            if (!common.empty()) covered += static_cast<long long>(common.width) * common.height;
        }
        if (covered == 0) return corner;
        if (least < 0 || covered < least) least = covered, best = corner;
    }
    return best;
}

void Overlay::status(const char* text, int corner) {
    if (text == nullptr || text[0] == '\0') return;
    Rect area = status_area(text, corner, image_.width, image_.height);
    // The 12 is twice the margin in status_area(), so the text wraps here just as it did when the
    // area was measured.
    text_box(text, area.x, area.bottom(), std::max(40, image_.width - 12), PAPER, INK);
}

void Overlay::close_box(int x, int y, int side) {
    box({x, y, side, side}, PAPER, BORDER);
    // A cross, two pixels thick, inside a margin of a quarter.
    int margin = std::max(2, side / 4);
    // Both strokes are drawn row by row: with side 16 the margin is 4, and the first row sets
    // pixels 4 and 5 for one stroke, 11 and 10 for the other.
    for (int i = margin; i < side - margin; ++i) {
        for (int thick = 0; thick < 2; ++thick) {
            for (int px : {x + i + thick, x + side - 1 - i - thick}) {
                int py = y + i;
                // box() clips for itself, but these pixels are written directly and need their own
                // check.
                if (px >= 0 && py >= 0 && px < image_.width && py < image_.height) image_.row(py)[px] = INK;
            }
        }
    }
}

void Overlay::outline(const Rect& area, std::uint32_t colour) {
    if (area.width <= 0 || area.height <= 0) return;
    // Four thin boxes: the inside stays clear, so the panel shows through.
    const Rect edges[] = {{area.x, area.y, area.width, 1},
                          {area.x, area.bottom() - 1, area.width, 1},
                          {area.x, area.y, 1, area.height},
                          {area.right() - 1, area.y, 1, area.height}};
    // Each side is noted by itself, so the next begin() clears four thin strips and not the whole
    // inside.
    for (const Rect& edge : edges) box(edge, colour, colour);
}

void Overlay::tag(int x, int y, int most_width, const char* text, bool strong) {
    // The 6 is the 3 pixels left free on each side of the text. A limit under 8 counts as 8.
    int width = std::min(text_width(text, strong) + 6, std::max(8, most_width));
    int height = line_height_;
    // A tag near the right or bottom side is moved back into the image, not cut.
    x = std::clamp(x, 0, std::max(0, image_.width - width));
    y = std::clamp(y, 0, std::max(0, image_.height - height));
    box({x, y, width, height}, strong ? SELECTED : PAPER, strong ? KEY_INK : BORDER);
    line(x + 3, y + 1, width - 6, text, strong ? INK : DIM_INK, strong);
}

void Overlay::choice_list(const char* title, const std::vector<std::string>& rows, int selected) {
    int width = text_width(title, true);
    for (const std::string& row : rows) width = std::max(width, text_width(row.c_str()));
    width = std::min(width + 16, std::max(40, image_.width - 20));
    // Two lines are taken off the height, one of them for the title, and at least one row is
    // shown.
    int fit = std::max(1, (image_.height - 20) / line_height_ - 2);
    int count = std::min<int>(fit, static_cast<int>(rows.size()));
    // Keeps the chosen row in the middle where it can: with 100 rows and 20 shown, row 50 starts
    // the list at 40, but row 95 starts it at 80, the last start that fills it.
    int first = std::clamp(selected - count / 2, 0, std::max(0, static_cast<int>(rows.size()) - count));
    int height = (count + 1) * line_height_ + 8;
    int x = (image_.width - width) / 2, y = (image_.height - height) / 2;
    box({x, y, width, height}, PAPER, BORDER);
    line(x + 8, y + 4, width - 16, title, INK, true);
    for (int i = 0; i < count; ++i) {
        int row_y = y + 4 + (i + 1) * line_height_;
        bool chosen = first + i == selected;
        // Drawn before the row's text, as the filled bar would cover it.
        if (chosen) box({x + 2, row_y, width - 4, line_height_}, SELECTED, SELECTED);
        line(x + 8, row_y, width - 16, rows[static_cast<size_t>(first + i)].c_str(), chosen ? KEY_INK : INK);
    }
}

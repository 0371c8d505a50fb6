// The viewer's overlays, drawn in window pixels over the panel: the help,
// the token inspector, the event log pane, the help-text tooltip and the
// status line. Boxes are opaque and everything outside them is clear, so
// the picture reads the same as straight or premultiplied alpha.
//
// Text is sized with the window (a 1024 x 768 window has 14-pixel text)
// and wrapped at spaces to the boxes, which stay inside the window; the
// help takes two columns, and smaller text, where one does not fit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/renderer/renderer.h"
#include "token_editor.h"

constexpr int LOG_PANE_WIDTH = 380;

// An opaque colour from 0xRRGGBB.
constexpr std::uint32_t overlay_colour(std::uint32_t rrggbb) {
    return (rrggbb >> 16 & 0xFF) | (rrggbb & 0xFF00) | (rrggbb & 0xFF) << 16 | 0xFF000000u;
}

class Overlay {
public:
    explicit Overlay(FontLibrary& fonts = FontLibrary::shared());

    // A clear picture of the window's size, the text sized for it. Only
    // what the last draw covered is cleared, unless the size changed.
    void begin(int width, int height);
    int line_height() const { return line_height_; }
    const Image& image() const { return image_; }
    // What was drawn since begin, in pixels of the picture: outside these
    // rectangles (none inside another; they may overlap) it is clear.
    const std::vector<Rect>& drawn() const { return drawn_; }
    bool fonts_missing() const { return font_ == nullptr; }

    void help(const char* title, const std::vector<std::string>& window_names, double cycles_per_second);
    void inspector(const TokenInspector& inspector, Panel& panel);
    // The newest lines at the bottom, scroll lines up from the newest.
    void log_pane(const std::vector<std::string>& lines, int scroll, int window_height);
    // The gauge's name and help text id, by the pointer at x, y but clear
    // of the gauge (its area in window pixels): below it, else above it,
    // else below the pointer.
    void tooltip(int x, int y, const PlacedGauge& gauge, const Rect& gauge_area);
    // The same with a text of the caller's.
    void tooltip(int x, int y, const char* text, const Rect& gauge_area);
    // A click area's outline, two pixels wide inside rect.
    void area_outline(const Rect& rect, std::uint32_t colour);
    // The status box in a corner of the window: 0 bottom left, 1 bottom
    // right, 2 top left, 3 top right.
    void status(const char* text, int corner = 0);
    // Where that box goes in a window of width x height, drawing nothing.
    Rect status_area(const char* text, int corner, int width, int height);
    // The corner where that box covers none of the areas (gauges, say),
    // the first of them in corner order; else where it covers the least.
    int clearest_corner(const char* text, int width, int height, const std::vector<Rect>& areas);
    // A panel window's close box, in window pixels.
    void close_box(int x, int y, int side);
    // Layout mode: a one-pixel frame round area (of a gauge or window), and
    // its line in a small box at x, y, cut at most_width.
    void outline(const Rect& area, std::uint32_t colour);
    void tag(int x, int y, int most_width, const char* text, bool strong);
    // A list to choose from, centred: the rows round selected that fit.
    void choice_list(const char* title, const std::vector<std::string>& rows, int selected);

    // A piece of a text: one of its lines once wrapped.
    struct Span {
        const char* text;
        int length;
    };
    // The text broken at spaces into lines no wider than width (a word
    // wider than that stands alone on its line), added to lines; how many.
    // The spans point into text.
    int wrap(const char* text, int width, bool bold, std::vector<Span>& lines);

private:
    void use_size(int pixels);
    void box(const Rect& rect, std::uint32_t colour, std::uint32_t border);
    void line(int x, int y, int width, const char* text, std::uint32_t ink, bool bold = false);
    void line(int x, int y, int width, const Span& span, std::uint32_t ink, bool bold = false);
    int text_width(const char* text, bool bold = false);
    int text_width(const Span& span, bool bold = false);
    // Lines of text in a box of the given width with its bottom left corner
    // at left, bottom, held inside the window; where it goes.
    Rect text_box_area(const char* text, int left, int bottom, int most_width, int bound_width, int bound_height);
    void text_box(const char* text, int left, int bottom, int most_width, std::uint32_t paper, std::uint32_t ink);
    // The text's size for a window of width x height.
    void size_for(int width, int height);
    // Notes an area about to be drawn on.
    void drawing(const Rect& area);

    FontLibrary& fonts_;
    SizedFont* font_ = nullptr;
    SizedFont* bold_ = nullptr;
    int line_height_ = 18;
    int scaled_ = 14;            // the text's pixel size for this window
    // Kept between draws, so that a steady overlay allocates nothing.
    struct HelpRow {
        const char* label;
        const char* text;
        std::uint32_t ink;
        bool heading, indented;
        int first, count;        // its lines in spans_
        int column, y;           // where they go, y in lines
    };
    std::vector<HelpRow> help_rows_;
    std::vector<Span> spans_;
    Image image_;
    std::vector<Rect> drawn_;
};

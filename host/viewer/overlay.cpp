#include "overlay.h"

#include <algorithm>
#include <cstdio>

#include "flight_controls.h"
#include "pointer_input.h"

namespace {

constexpr int FONT_PIXELS = 14;
constexpr std::uint32_t PAPER = overlay_colour(0x1C1F24), BORDER = overlay_colour(0x6A7380),
                        INK = overlay_colour(0xE8E8E8), DIM_INK = overlay_colour(0x9AA3AD),
                        KEY_INK = overlay_colour(0xFFD060), SELECTED = overlay_colour(0x34506E),
                        TIP_PAPER = overlay_colour(0xFFF6C8), TIP_INK = overlay_colour(0x202020);

}  // namespace

Overlay::Overlay(FontLibrary& fonts) : fonts_(fonts) {
    font_ = fonts_.font(400, FONT_PIXELS);
    bold_ = fonts_.font(700, FONT_PIXELS);
    if (bold_ == nullptr) bold_ = font_;
    if (font_ != nullptr) line_height_ = font_->ascender() + font_->descender() + 3;
}

void Overlay::begin(int width, int height) {
    image_.resize(std::max(1, width), std::max(1, height));
    image_.fill(0);
}

void Overlay::box(const Rect& rect, std::uint32_t colour, std::uint32_t border) {
    Rect area = intersect(rect, {0, 0, image_.width, image_.height});
    for (int y = area.y; y < area.bottom(); ++y) {
        bool edge_row = y == rect.y || y == rect.bottom() - 1;
        std::uint32_t* row = image_.row(y);
        for (int x = area.x; x < area.right(); ++x)
            row[x] = edge_row || x == rect.x || x == rect.right() - 1 ? border : colour;
    }
}

int Overlay::text_width(const char* text, bool bold) {
    SizedFont* font = bold ? bold_ : font_;
    return font != nullptr ? (font->advance_64(text) + 63) / 64 : 0;
}

void Overlay::line(int x, int y, int width, const char* text, std::uint32_t ink, bool bold) {
    SizedFont* font = bold ? bold_ : font_;
    if (font != nullptr) draw_text(image_, {x, y, width, line_height_}, text, *font, ink, 0x24);
}

void Overlay::help(const char* title, const std::vector<std::string>& window_names, double cycles_per_second) {
    const std::vector<KeyBinding>& bindings = key_bindings();
    int rows = 4 + static_cast<int>(window_names.size());
    for (const KeyBinding& binding : bindings)
        if (binding.label[0] != '\0') ++rows;
    int width = 620, height = rows * line_height_ + 24;
    Rect area{std::max(0, (image_.width - width) / 2), std::max(0, (image_.height - height) / 2), width, height};
    box(area, PAPER, BORDER);
    int x = area.x + 14, y = area.y + 10;
    line(x, y, width - 28, title, INK, true);
    y += line_height_ + 4;
    line(x, y, width - 28, "Mouse: click and hold gauges, drag levers; drag a window by its background, x closes it.", DIM_INK);
    y += line_height_;
    for (const KeyBinding& binding : bindings) {
        if (binding.label[0] == '\0') continue;
        line(x, y, 170, binding.label, KEY_INK, true);
        line(x + 175, y, width - 28 - 175, binding.what, INK);
        y += line_height_;
    }
    char text[160];
    for (size_t i = 0; i < window_names.size(); ++i) {
        line(x + 175, y, width - 28 - 175, window_names[i].c_str(), DIM_INK);
        y += line_height_;
    }
    std::snprintf(text, sizeof text, "%.1f update cycles a second", cycles_per_second);
    line(x, y + 4, width - 28, text, DIM_INK);
}

void Overlay::inspector(const TokenInspector& inspector, Panel& panel) {
    const std::vector<u32>& rows = inspector.rows();
    constexpr int SHOWN = 18;
    int width = 600, height = (SHOWN + 3) * line_height_ + 20;
    Rect area{std::max(0, (image_.width - width) / 2), std::max(0, (image_.height - height) / 2), width, height};
    box(area, PAPER, BORDER);
    int x = area.x + 12, y = area.y + 8;
    line(x, y, width - 24, "Tokens  (Up/Down choose, digits name a token, Enter edits, Esc closes)", INK, true);
    y += line_height_ + 2;
    int first = std::clamp(inspector.selected() - SHOWN / 2, 0, std::max(0, static_cast<int>(rows.size()) - SHOWN));
    char text[160];
    for (int i = first; i < std::min<int>(static_cast<int>(rows.size()), first + SHOWN); ++i) {
        u32 token = rows[static_cast<size_t>(i)];
        TokenTable& tokens = panel.tokens();
        if (i == inspector.selected()) box({area.x + 4, y, width - 8, line_height_}, SELECTED, SELECTED);
        std::snprintf(text, sizeof text, "%5u", token);
        line(x, y, 50, text, KEY_INK);
        line(x + 56, y, 36, token_type_name(tokens.type_of(token)), DIM_INK);
        if (tokens.type_of(token) == TokenType::f64)
            std::snprintf(text, sizeof text, "%.6g", tokens.get(token));
        else
            std::snprintf(text, sizeof text, "%lld (0x%X)", static_cast<long long>(tokens.get(token)), tokens.get_u32(token));
        line(x + 96, y, 130, text, INK);
        line(x + 232, y, width - 24 - 232, TokenInspector::role_of(token), DIM_INK);
        y += line_height_;
    }
    y = area.bottom() - line_height_ - 8;
    switch (inspector.mode()) {
        case TokenInspector::Mode::token_number: std::snprintf(text, sizeof text, "Token: %s_", inspector.field()); break;
        case TokenInspector::Mode::value:
            std::snprintf(text, sizeof text, "Token %u value: %s_", inspector.selected_token(), inspector.field());
            break;
        default: std::snprintf(text, sizeof text, "%s", inspector.status()); break;
    }
    line(x, y, width - 24, text, KEY_INK, true);
}

void Overlay::log_pane(const std::vector<std::string>& lines, int scroll, int window_height) {
    Rect area{image_.width - LOG_PANE_WIDTH, 0, LOG_PANE_WIDTH, window_height};
    box(area, PAPER, BORDER);
    int x = area.x + 10;
    line(x, 4, LOG_PANE_WIDTH - 20, "Event log", INK, true);
    int rows = std::max(0, (window_height - line_height_ - 12) / line_height_);
    int last = static_cast<int>(lines.size()) - 1 - std::max(0, scroll);
    int y = window_height - 6 - line_height_;
    for (int i = last; i >= 0 && rows > 0; --i, --rows) {
        line(x, y, LOG_PANE_WIDTH - 20, lines[static_cast<size_t>(i)].c_str(), INK);
        y -= line_height_;
    }
}

void Overlay::tooltip(int x, int y, const PlacedGauge& gauge) {
    char text[160];
    format_tooltip(gauge, text, sizeof text);
    int width = text_width(text) + 14, height = line_height_ + 6;
    int left = std::clamp(x + 14, 0, std::max(0, image_.width - width));
    int top = y + 20 + height <= image_.height ? y + 20 : std::max(0, y - height - 4);
    box({left, top, width, height}, TIP_PAPER, TIP_INK);
    line(left + 7, top + 3, width - 14, text, TIP_INK);
}

void Overlay::status(const char* text) {
    if (text == nullptr || text[0] == '\0') return;
    int width = text_width(text) + 16, height = line_height_ + 6;
    Rect area{6, image_.height - height - 6, width, height};
    box(area, PAPER, BORDER);
    line(area.x + 8, area.y + 3, width - 16, text, INK);
}

void Overlay::close_box(int x, int y, int side) {
    box({x, y, side, side}, PAPER, BORDER);
    // A cross, two pixels thick, inside a margin of a quarter.
    int margin = std::max(2, side / 4);
    for (int i = margin; i < side - margin; ++i) {
        for (int thick = 0; thick < 2; ++thick) {
            for (int px : {x + i + thick, x + side - 1 - i - thick}) {
                int py = y + i;
                if (px >= 0 && py >= 0 && px < image_.width && py < image_.height) image_.row(py)[px] = INK;
            }
        }
    }
}

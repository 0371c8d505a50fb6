// The box drawn in place of a gauge whose module is missing: a dark box,
// an outline and a label naming what is missing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"
#include "host/panel_files/panel_files.h"

// A placeholder's label, MODULE above GAUGE, in the largest size from 14
// pixels down to 6 at which every line fits width x height (names wrap
// after '_', '-', '/', '\\', '.' and between words); at 6 what still does
// not fit is cut and ends in "...". No lines when no font is found.
struct PlaceholderLabel {
    int pixel_size = 0;
    std::vector<std::string> lines;
};
PlaceholderLabel placeholder_label(const std::string& text, int width, int height);

// Draws the placeholder into image, whose pixel 0, 0 is screen pixel
// origin_x, origin_y, dimmed to level (256: daylight).
void paint_placeholder(Image& image, const PanelPlaceholder& placeholder, int origin_x, int origin_y, std::uint32_t level);

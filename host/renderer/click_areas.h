// The click areas of the shown gauges, for an author to see where they lie
// against the pictures: outlined on the panel picture (render --areas) or
// on the window (the viewer's area overlay), each named by what it does.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"
#include "host/core/core.h"

struct ClickAreaBox {
    Rect area;                    // panel pixels, scaled with the gauge
    const PlacedGauge* gauge;
    const MouseRect* rect;
    u32 help_text_id;             // its group's, 0 when none
};

// Every click area of the live, shown gauges, in placement order (into
// boxes, whose room is kept: a steady overlay allocates nothing).
void panel_click_areas(const Panel& panel, std::vector<ClickAreaBox>& boxes);
std::vector<ClickAreaBox> panel_click_areas(const Panel& panel);
// What an area does and its help id: "key 0x1020B, help id 0xA0DE", or
// "handler marvik+0x1A40, ..." (an offset in the module's image).
std::string click_area_label(const ClickAreaBox& box);
// The outline colour of an area (straight RGBA, opaque): by what it
// answers, presses, repeats or drags.
std::uint32_t click_area_colour(const MouseRect& rect);
// Each area outlined in image, where panel pixel x, y is image pixel x - origin_x, y - origin_y (PanelPainter's).
void outline_click_areas(Image& image, const std::vector<ClickAreaBox>& boxes, int origin_x = 0, int origin_y = 0);
// The panel's picture with its click areas outlined, to a PNG file.
bool write_click_areas_png(const std::string& path, const Image& picture, int origin_x, int origin_y,
                           const Panel& panel, std::string* error);

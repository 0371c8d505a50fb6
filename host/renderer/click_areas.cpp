/*
 * Turns the mouse lists of the shown gauges into pixel boxes on the panel, and names, colours and
 * outlines those boxes. The boxes are collected first; labels and outlines are then made from them
 * alone. A box points at its gauge and mouse list entry instead of copying them, so it must not be
 * used after either is gone.
 */
#include "click_areas.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "host/core/core.h"
#include "panel_image.h"
#include "png_file.h"

namespace {

// Swaps red and blue, as a pixel holds red in its low byte: 0x40A0FF becomes 0xFFFFA040.
constexpr std::uint32_t rgba(std::uint32_t rrggbb) {
    return (rrggbb >> 16 & 0xFF) | (rrggbb & 0xFF00) | (rrggbb & 0xFF) << 16 | 0xFF000000u;
}

void outline(Image& image, const Rect& rect, std::uint32_t colour) {
    Rect clipped = intersect(rect, {0, 0, image.width, image.height});
    for (int y = clipped.y; y < clipped.bottom(); ++y) {
        std::uint32_t* row = image.row(y);
        // Edges are compared with the unclipped rectangle, so one running off the image gets no
        // false edge along the border.
        bool edge = y == rect.y || y == rect.bottom() - 1;
        for (int x = clipped.x; x < clipped.right(); ++x)
            if (edge || x == rect.x || x == rect.right() - 1) row[x] = colour;
    }
}

}  // namespace

std::vector<ClickAreaBox> panel_click_areas(const Panel& panel) {
    std::vector<ClickAreaBox> boxes;
    panel_click_areas(panel, boxes);
    return boxes;
}

void panel_click_areas(const Panel& panel, std::vector<ClickAreaBox>& boxes) {
    boxes.clear();
    for (const auto& placed : panel.gauges()) {
        const PlacedGauge& gauge = *placed;
        if (gauge.killed || !gauge.mouse_active || gauge.mouse_list == nullptr || !gauge_shown(panel, gauge)) continue;
        double sx = gauge.scale_x(), sy = gauge.scale_y();
        // Starts at 0 for each gauge, so areas listed before its first group start have no help
        // id.
        u32 help = 0;
        for (size_t i = 0; i < MAX_MOUSE_RECTS; ++i) {
            const MouseRect& rect = gauge.mouse_list[i];
            if (rect.entry_type == MOUSE_LIST_END) break;
            if (rect.entry_type == MOUSE_GROUP_START) help = rect.help_text_id;
            if (rect.entry_type != MOUSE_CLICK_AREA) continue;
            // The pixels area_at finds it at.
            auto edge = [](double at) { return static_cast<int>(std::ceil(at)); };
            // Rounding both edges up makes neighbouring areas meet without overlap: x 3, width 5
            // at scale 1.5 spans 4.5 to 12, giving pixels 5 to 11.
            int left = edge(rect.area.x * sx), top = edge(rect.area.y * sy);
            int right = edge((rect.area.x + rect.area.width) * sx), bottom = edge((rect.area.y + rect.area.height) * sy);
            // An area scaled down may hold no whole pixel: 0.25 to 0.75 rounds to 1 and 1.
            if (right <= left || bottom <= top) continue;
            boxes.push_back({{gauge.x + left, gauge.y + top, right - left, bottom - top}, &gauge, &rect, help});
        }
    }
}

std::string click_area_label(const ClickAreaBox& box) {
    char text[160];
    int used;
    const MouseRect& rect = *box.rect;
    if (rect.on_click != nullptr) {
        auto at = reinterpret_cast<std::uintptr_t>(rect.on_click);
        const ModuleFile* module = box.gauge->module;
        // The offset from the image's base stays the same wherever the module is loaded; a handler
        // outside its code gets its plain address.
        if (module != nullptr && module->image().holds_code(reinterpret_cast<const void*>(at)))
            used = std::snprintf(text, sizeof text, "handler %s+0x%" PRIXPTR, module->name().c_str(), at - module->image().base());
        else
            used = std::snprintf(text, sizeof text, "handler at 0x%" PRIXPTR, at);
    } else if (rect.key_event != 0) {
        used = std::snprintf(text, sizeof text, "key 0x%X", rect.key_event);
    } else {
        used = std::snprintf(text, sizeof text, "no event");
    }
    // snprintf returns the untruncated length, so a long module name could put the next write past
    // the buffer; held to 159, that write has room only for the terminator.
    if (used < 0 || static_cast<size_t>(used) >= sizeof text) used = static_cast<int>(sizeof text) - 1;
    if (box.help_text_id != 0)
        std::snprintf(text + used, sizeof text - static_cast<size_t>(used), ", help id 0x%X", box.help_text_id);
    else
        std::snprintf(text + used, sizeof text - static_cast<size_t>(used), ", no help id");
    return text;
}

std::uint32_t click_area_colour(const MouseRect& rect) {
    // Drag is tested first, so an area that also repeats gets the drag colour.
    if ((rect.event_mask & MOUSE_LEFT_DRAG) != 0) return rgba(0x40A0FF);     // follows the pointer
    if ((rect.event_mask & MOUSE_LEFT_REPEAT) != 0) return rgba(0xFFD020);   // repeats while held
    return rgba(0xFF30C0);
}

void outline_click_areas(Image& image, const std::vector<ClickAreaBox>& boxes, int origin_x, int origin_y) {
    for (const ClickAreaBox& box : boxes) {
        Rect area = box.area;
        area.x -= origin_x;
        area.y -= origin_y;
        outline(image, area, click_area_colour(*box.rect));
    }
}

bool write_click_areas_png(const std::string& path, const Image& picture, int origin_x, int origin_y,
                           const Panel& panel, std::string* error) {
    // Drawn on a copy, leaving the caller's picture without outlines.
    Image outlined = picture;
    outline_click_areas(outlined, panel_click_areas(panel), origin_x, origin_y);
    return write_png(path, outlined, error);
}

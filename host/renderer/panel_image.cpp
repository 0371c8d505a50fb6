#include "panel_image.h"

#include <algorithm>
#include <climits>

namespace {

std::uint32_t rgb_pixel(std::uint32_t rrggbb) {
    return (rrggbb >> 16 & 0xFF) | (rrggbb & 0xFF00) | (rrggbb & 0xFF) << 16 | 0xFF000000u;
}

Rect window_rect(const PanelWindowConfig& window) {
    return {window.x, window.y, window.width.value_or(0), window.height.value_or(0)};
}

bool configured(const PanelConfig* config, s32 window_id) {
    if (config == nullptr) return window_id == 0;
    return std::any_of(config->windows.begin(), config->windows.end(),
                       [&](const PanelWindowConfig& window) { return window.ident == window_id; });
}

}  // namespace

bool gauge_shown(const Panel& panel, const PlacedGauge& gauge) {
    return gauge.window_id == 0 || panel.window_shown(gauge.window_id);
}

Lighting panel_lighting(Panel& panel, const PanelConfig* config) {
    Lighting lighting;
    lighting.darkness = config != nullptr ? config->darkness : 0.0;
    lighting.panel_lights = panel.tokens().get(10) != 0.0;
    return lighting;
}

void PanelPainter::paint_gauges(Panel& panel, s32 window_id, const PanelConfig* config, bool redraw,
                                const Lighting& lighting) {
    for (const auto& owned : panel.gauges()) {
        PlacedGauge& gauge = *owned;
        bool here = window_id == INT_MIN ? !configured(config, gauge.window_id) && gauge.window_id != 0
                                         : gauge.window_id == window_id;
        if (!here || !gauge_shown(panel, gauge)) continue;
        const Image* drawn = redraw ? nullptr : renderer_.image_of(gauge);
        if (drawn == nullptr || drawn->width != gauge.width || drawn->height != gauge.height)
            drawn = &renderer_.draw(gauge, lighting);
        draw_image(image_, *drawn, gauge.x - origin_x_, gauge.y - origin_y_, {0, 0, image_.width, image_.height});
    }
}

const Image& PanelPainter::paint(Panel& panel, const PanelConfig* config, bool redraw) {
    alive_.clear();
    for (const auto& owned : panel.gauges()) alive_.push_back(owned.get());
    renderer_.keep_only(alive_);

    // The extent: every configured window and every shown gauge.
    long long left = LLONG_MAX, top = LLONG_MAX, right = LLONG_MIN, bottom = LLONG_MIN;
    auto cover = [&](const Rect& rect) {
        if (rect.empty()) return;
        left = std::min<long long>(left, rect.x), top = std::min<long long>(top, rect.y);
        right = std::max<long long>(right, rect.right()), bottom = std::max<long long>(bottom, rect.bottom());
    };
    if (config != nullptr)
        for (const PanelWindowConfig& window : config->windows) cover(window_rect(window));
    for (const PlacedGauge* gauge : alive_)
        if (gauge_shown(panel, *gauge)) cover({gauge->x, gauge->y, gauge->width, gauge->height});
    if (left == LLONG_MAX) left = top = 0, right = bottom = 1;
    // Cut to the bounds of any picture the host makes, however far apart
    // the windows and gauges lie.
    right = std::min<long long>(right, left + PLACED_SIDE_MAX);
    bottom = std::min<long long>({bottom, top + PLACED_SIDE_MAX, top + PLACED_PICTURE_MAX_PIXELS / (right - left)});
    origin_x_ = static_cast<int>(left);
    origin_y_ = static_cast<int>(top);
    image_.resize(static_cast<int>(right - left), static_cast<int>(bottom - top));

    Lighting lighting = panel_lighting(panel, config);
    std::uint32_t level = lighting.darkness > 0.0 ? static_cast<std::uint32_t>(256 * (1.0 - lighting.darkness)) : 256;
    auto area_of = [&](const PanelWindowConfig& window) {
        return Rect{window.x - origin_x_, window.y - origin_y_, window.width.value_or(0), window.height.value_or(0)};
    };
    auto paint_window = [&](const PanelWindowConfig& window) {
        fill_rect(image_, area_of(window), dim_pixel(rgb_pixel(window.background), level));
    };

    // Black where the first main window does not cover.
    Rect main_area;
    if (config != nullptr)
        for (const PanelWindowConfig& window : config->windows)
            if (window.main() && main_area.empty()) main_area = intersect(area_of(window), {0, 0, image_.width, image_.height});
    if (main_area.empty()) {
        image_.fill(OPAQUE_BLACK);
    } else {
        fill_rect(image_, {0, 0, image_.width, main_area.y}, OPAQUE_BLACK);
        fill_rect(image_, {0, main_area.bottom(), image_.width, image_.height - main_area.bottom()}, OPAQUE_BLACK);
        fill_rect(image_, {0, main_area.y, main_area.x, main_area.height}, OPAQUE_BLACK);
        fill_rect(image_, {main_area.right(), main_area.y, image_.width - main_area.right(), main_area.height}, OPAQUE_BLACK);
    }

    if (config != nullptr)
        for (const PanelWindowConfig& window : config->windows)
            if (window.main()) paint_window(window);
    paint_gauges(panel, 0, config, redraw, lighting);
    if (config != nullptr) {
        for (const PanelWindowConfig& window : config->windows) {
            if (window.main() || !panel.window_shown(window.ident)) continue;
            paint_window(window);
            paint_gauges(panel, window.ident, config, redraw, lighting);
        }
    }
    paint_gauges(panel, INT_MIN, config, redraw, lighting);
    return image_;
}

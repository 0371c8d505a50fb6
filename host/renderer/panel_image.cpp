#include "panel_image.h"

#include <algorithm>
#include <climits>

#include "text.h"

namespace {

std::uint32_t rgb_pixel(std::uint32_t rrggbb) {
    return (rrggbb >> 16 & 0xFF) | (rrggbb & 0xFF00) | (rrggbb & 0xFF) << 16 | 0xFF000000u;
}

Rect rect_of(const ScreenRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

std::uint32_t darkness_level(double darkness) {
    return darkness > 0.0 ? static_cast<std::uint32_t>(256 * (1.0 - std::min(darkness, 1.0))) : 256;
}

// A gauge whose module is missing: a dark box, an outline and its name.
void paint_placeholder(Image& image, const PanelPlaceholder& placeholder, int origin_x, int origin_y, std::uint32_t level) {
    Rect box{placeholder.area.x - origin_x, placeholder.area.y - origin_y, placeholder.area.width, placeholder.area.height};
    std::uint32_t edge = dim_pixel(rgb_pixel(0xE0A030), level);
    fill_rect(image, box, edge);
    fill_rect(image, {box.x + 1, box.y + 1, box.width - 2, box.height - 2}, dim_pixel(rgb_pixel(0x202226), level));
    int size = std::clamp(box.height / 4, 7, 14);
    if (SizedFont* font = FontLibrary::shared().font(700, size)) {
        Rect inside{box.x + 2, box.y + 2, box.width - 4, box.height - 4};
        std::string name = placeholder.label;
        size_t bang = name.find('!');
        // Module above gauge, each centred, clipped to the box.
        Rect top = inside, bottom = inside;
        top.height = inside.height / 2;
        bottom.y += top.height;
        bottom.height -= top.height;
        draw_text(image, top, name.substr(0, bang).c_str(), *font, edge, 0x1 | 0x8);
        if (bang != std::string::npos) draw_text(image, bottom, name.substr(bang + 1).c_str(), *font, edge, 0x1);
    }
}

}  // namespace

bool gauge_shown(const Panel& panel, const PlacedGauge& gauge) { return panel.gauge_shown(gauge); }

Lighting panel_lighting(Panel& panel, const PanelConfig* config, s32 window_id) {
    Lighting lighting;
    lighting.darkness = config != nullptr ? config->darkness : 0.0;
    lighting.panel_lights = panel.tokens().get(10) != 0.0;
    if (config != nullptr && window_id != 0)
        if (const PanelWindowConfig* window = window_of(*config, window_id); window != nullptr && window->no_luminous)
            lighting.panel_lights = false;
    return lighting;
}

bool window_covers(const PanelWindowConfig& window, int x, int y) {
    return x >= window.screen.x && x < window.screen.x + window.screen.width && y >= window.screen.y &&
           y < window.screen.y + window.screen.height;
}

void PanelPainter::paint_gauge(Panel& panel, PlacedGauge& gauge, const PanelConfig* config, bool redraw) {
    if (!gauge_shown(panel, gauge)) return;
    const Image* drawn = redraw ? nullptr : renderer_.image_of(gauge);
    if (drawn == nullptr || drawn->width != gauge.width || drawn->height != gauge.height)
        drawn = &renderer_.draw(gauge, panel_lighting(panel, config, gauge.window_id));
    draw_image(image_, *drawn, gauge.x - origin_x_, gauge.y - origin_y_, {0, 0, image_.width, image_.height});
}

const Image& PanelPainter::background_of(const PanelConfig& config, size_t index) {
    if (backgrounds_.size() != config.windows.size()) backgrounds_.assign(config.windows.size(), {});
    const PanelWindowConfig& window = config.windows[index];
    Background& kept = backgrounds_[index];
    if (kept.source != &window.background || kept.image.width != window.screen.width ||
        kept.image.height != window.screen.height) {
        kept.source = &window.background;
        Image full;
        premultiply(window.background, false, full);
        resample_area(full, window.screen.width, window.screen.height, kept.image);
    }
    return kept.image;
}

void PanelPainter::paint_window(Panel& panel, const PanelConfig& config, size_t index, bool redraw) {
    const PanelWindowConfig& window = config.windows[index];
    std::uint32_t level = darkness_level(config.darkness);
    Rect area = rect_of(window.screen);
    area.x -= origin_x_;
    area.y -= origin_y_;
    fill_rect(image_, area, dim_pixel(rgb_pixel(window.fill_colour()), level));
    if (!window.background.empty())
        draw_image(image_, background_of(config, index), area.x, area.y, {0, 0, image_.width, image_.height}, level);
    if (auto found = by_window_.find(window.ident); found != by_window_.end())
        for (PlacedGauge* gauge : found->second) paint_gauge(panel, *gauge, &config, redraw);
    for (const PanelPlaceholder& placeholder : window.placeholders)
        paint_placeholder(image_, placeholder, origin_x_, origin_y_, level);
}

const Image& PanelPainter::paint(Panel& panel, const PanelConfig* config, bool redraw) {
    alive_.clear();
    for (auto& [id, gauges] : by_window_) gauges.clear();
    unnamed_.clear();
    for (const auto& owned : panel.gauges()) alive_.push_back(owned.get());
    renderer_.keep_only(alive_);

    if (config != nullptr) {
        origin_x_ = origin_y_ = 0;
        image_.resize(std::clamp(config->screen_width, 1, PLACED_SIDE_MAX), std::clamp(config->screen_height, 1, PLACED_SIDE_MAX));
        image_.fill(OPAQUE_BLACK);
        for (const auto& owned : panel.gauges()) {
            auto found = by_window_.find(owned->window_id);
            if (found != by_window_.end())
                found->second.push_back(owned.get());
            else if (window_of(*config, owned->window_id) != nullptr)
                by_window_[owned->window_id].push_back(owned.get());
            else
                unnamed_.push_back(owned.get());
        }
        for (size_t index : config->paint_order) {
            const PanelWindowConfig& window = config->windows[index];
            if (window.main() || panel.window_shown(window.ident)) paint_window(panel, *config, index, redraw);
        }
        for (PlacedGauge* gauge : unnamed_) paint_gauge(panel, *gauge, config, redraw);
        return image_;
    }

    // The extent of the shown gauges.
    long long left = LLONG_MAX, top = LLONG_MAX, right = LLONG_MIN, bottom = LLONG_MIN;
    for (const PlacedGauge* gauge : alive_) {
        if (!gauge_shown(panel, *gauge) || gauge->width <= 0 || gauge->height <= 0) continue;
        left = std::min<long long>(left, gauge->x), top = std::min<long long>(top, gauge->y);
        right = std::max<long long>(right, gauge->x + gauge->width);
        bottom = std::max<long long>(bottom, gauge->y + gauge->height);
    }
    if (left == LLONG_MAX) left = top = 0, right = bottom = 1;
    // Cut to the bounds of any picture the host makes, however far apart
    // the windows and gauges lie.
    right = std::min<long long>(right, left + PLACED_SIDE_MAX);
    bottom = std::min<long long>({bottom, top + PLACED_SIDE_MAX, top + PLACED_PICTURE_MAX_PIXELS / (right - left)});
    origin_x_ = static_cast<int>(left);
    origin_y_ = static_cast<int>(top);
    image_.resize(static_cast<int>(right - left), static_cast<int>(bottom - top));
    image_.fill(OPAQUE_BLACK);
    for (const auto& owned : panel.gauges()) paint_gauge(panel, *owned, nullptr, redraw);
    return image_;
}

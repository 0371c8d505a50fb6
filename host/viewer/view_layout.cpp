/*
 * Converts between window pixels and panel pixels for a picture centred in an area, and finds the
 * gauge at a panel pixel. The two directions round opposite ways, down towards the panel and up
 * towards the window, so a panel pixel leads to the first window pixel that leads back to it. The
 * gauge search walks windows and gauges against the painting order, so the first hit is the one
 * seen on top.
 */
#include "view_layout.h"

#include <algorithm>

#include "host/panel_files/panel_files.h"

namespace {

// Without a configuration, window 0 is the one window that counts as configured.
bool configured(const PanelConfig* config, s32 window_id) {
    if (config == nullptr) return window_id == 0;
    return window_of(*config, window_id) != nullptr;
}

bool on_gauge(const PlacedGauge& gauge, int x, int y) {
    return x >= gauge.x && x < gauge.x + gauge.width && y >= gauge.y && y < gauge.y + gauge.height;
}

// The last gauge painted at x, y among those of one window.
PlacedGauge* top_gauge(const Panel& panel, int x, int y, bool (*in_group)(const PlacedGauge&, s32, const PanelConfig*),
                       s32 window_id, const PanelConfig* config) {
    const auto& gauges = panel.gauges();
    for (auto it = gauges.rbegin(); it != gauges.rend(); ++it) {
        PlacedGauge& gauge = **it;
        if (in_group(gauge, window_id, config) && gauge_shown(panel, gauge) && on_gauge(gauge, x, y)) return &gauge;
    }
    return nullptr;
}

bool in_window(const PlacedGauge& gauge, s32 window_id, const PanelConfig*) { return gauge.window_id == window_id; }

bool in_unnamed_window(const PlacedGauge& gauge, s32, const PanelConfig* config) {
    return gauge.window_id != 0 && !configured(config, gauge.window_id);
}

}  // namespace

ViewLayout ViewLayout::fit(int picture_width, int picture_height, int origin_x, int origin_y, const ViewRect& area) {
    ViewLayout layout;
    layout.picture_width = std::max(1, picture_width);
    layout.picture_height = std::max(1, picture_height);
    layout.origin_x = origin_x;
    layout.origin_y = origin_y;
    int width = std::max(1, area.width), height = std::max(1, area.height);
    int shown_width, shown_height;
    fit_screen({layout.picture_width, layout.picture_height}, width, height, shown_width, shown_height);
    layout.shown = {area.x + (width - shown_width) / 2, area.y + (height - shown_height) / 2, shown_width, shown_height};
    return layout;
}

void ViewLayout::window_to_panel_unclipped(int window_x, int window_y, int& panel_x, int& panel_y) const {
    // Floor division, so that pixels left of or above the picture map below 0.
    auto map = [](long long offset, long long picture, long long shown) {
        // With a picture 100 wide shown at 200, offset 3 gives 300 / 200 = 1, and offset -1 gives
        // -(299 / 200) = -1, where plain division would give 0, a pixel inside the picture.
        long long scaled = offset * picture;
        return static_cast<int>(scaled >= 0 ? scaled / shown : -((-scaled + shown - 1) / shown));
    };
    panel_x = origin_x + map(window_x - shown.x, picture_width, shown.width);
    panel_y = origin_y + map(window_y - shown.y, picture_height, shown.height);
}

bool ViewLayout::window_to_panel(int window_x, int window_y, int& panel_x, int& panel_y) const {
    if (!shown.contains(window_x, window_y)) return false;
    window_to_panel_unclipped(window_x, window_y, panel_x, panel_y);
    return true;
}

void ViewLayout::panel_to_window(int panel_x, int panel_y, int& window_x, int& window_y) const {
    // The first window pixel that maps to the panel pixel.
    auto map = [](long long offset, long long picture, long long shown) {
        // With a picture 100 wide shown at 250, panel pixel 1 gives (250 + 99) / 100 = 3; window
        // pixel 2 still maps back to panel pixel 0.
        long long scaled = offset * shown;
        return static_cast<int>(scaled >= 0 ? (scaled + picture - 1) / picture : -(-scaled / picture));
    };
    window_x = shown.x + map(panel_x - origin_x, picture_width, shown.width);
    window_y = shown.y + map(panel_y - origin_y, picture_height, shown.height);
}

PlacedGauge* gauge_at(const Panel& panel, const PanelConfig* config, int x, int y) {
    if (config == nullptr) return top_gauge(panel, x, y, in_window, 0, config);
    // Gauges of windows the configuration does not name are painted last, so they are tried first.
    if (PlacedGauge* gauge = top_gauge(panel, x, y, in_unnamed_window, 0, config)) return gauge;
    for (auto it = config->paint_order.rbegin(); it != config->paint_order.rend(); ++it) {
        const PanelWindowConfig& window = config->windows[*it];
        if (!window.main() && !panel.window_shown(window.ident)) continue;
        if (PlacedGauge* gauge = top_gauge(panel, x, y, in_window, window.ident, config)) return gauge;
        // A window that covers the point ends the search even where it has no gauge, so a click
        // cannot reach a gauge hidden beneath it.
        if (window_covers(window, x, y)) return nullptr;
    }
    return nullptr;
}

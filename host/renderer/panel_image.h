// The whole panel as one picture: the panel windows that are shown, each
// with its background and its gauges at their screen pixels.
//
// With a configuration the picture is the screen the panel was laid out
// on: black, then each shown window in painting order (zorder, then
// number; the main panel is always shown) with its background colour, its
// background bitmap stretched over the window, its gauges in placement
// order and the placeholders of gauges whose module is missing; gauges of
// windows the configuration does not name (placed by a script) last.
// Without a configuration there is only the main panel, without a
// background of its own: the picture spans its gauges.
#pragma once

#include <unordered_map>

#include "canvas.h"
#include "gauge_renderer.h"
#include "host/panel.h"
#include "host/panel_config.h"

bool gauge_shown(const Panel& panel, const PlacedGauge& gauge);
// The panel lights (token 10) and the configuration's darkness; in a
// window with no_luminous=1 nothing is lit.
Lighting panel_lighting(Panel& panel, const PanelConfig* config, s32 window_id = 0);
// A shown window is painted there (paint order): whether a point of the
// screen falls on its area.
bool window_covers(const PanelWindowConfig& window, int x, int y);

class PanelPainter {
public:
    explicit PanelPainter(GaugeRenderer& renderer) : renderer_(renderer) {}

    // The panel as it stands. With redraw every shown gauge is drawn again
    // from its elements first; otherwise each one's last drawn image is
    // used (a gauge never drawn is drawn now).
    const Image& paint(Panel& panel, const PanelConfig* config, bool redraw = true);
    // Panel pixel x, y is image pixel x - origin_x, y - origin_y.
    int origin_x() const { return origin_x_; }
    int origin_y() const { return origin_y_; }

private:
    void paint_gauge(Panel& panel, PlacedGauge& gauge, const PanelConfig* config, bool redraw);
    void paint_window(Panel& panel, const PanelConfig& config, size_t index, bool redraw);
    const Image& background_of(const PanelConfig& config, size_t index);

    GaugeRenderer& renderer_;
    Image image_;
    std::vector<const PlacedGauge*> alive_;
    std::unordered_map<s32, std::vector<PlacedGauge*>> by_window_;
    std::vector<PlacedGauge*> unnamed_;
    // Each window's background at its screen size, made once.
    struct Background {
        const Picture* source = nullptr;
        Image image;
    };
    std::vector<Background> backgrounds_;
    int origin_x_ = 0, origin_y_ = 0;
};

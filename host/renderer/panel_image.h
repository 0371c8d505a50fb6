// The whole panel as one picture: the main panel and the panel windows
// that are shown, each gauge at its x, y.
//
// The picture spans every configured window, shown or not, and every gauge
// that is shown, so its size stays put while windows open and close; what
// no shown window covers is black. The main panel (ident 0) is painted
// first, then the shown windows in configuration order over it, each with
// its background and then its gauges in placement order. A gauge is shown
// when it sits in the main panel (window_id 0) or in a window that is
// shown; gauges of windows the configuration does not name are painted
// last. Without a configuration there is only the main panel, without a
// background of its own: the panel spans its gauges.
#pragma once

#include "canvas.h"
#include "gauge_renderer.h"
#include "host/panel.h"
#include "host/panel_config.h"

bool gauge_shown(const Panel& panel, const PlacedGauge& gauge);
// The panel lights (token 10) and the configuration's darkness.
Lighting panel_lighting(Panel& panel, const PanelConfig* config);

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
    void paint_gauges(Panel& panel, s32 window_id, const PanelConfig* config, bool redraw, const Lighting& lighting);

    GaugeRenderer& renderer_;
    Image image_;
    std::vector<const PlacedGauge*> alive_;
    int origin_x_ = 0, origin_y_ = 0;
};

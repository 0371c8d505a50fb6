// The renderer wired to a panel: every shown gauge is drawn at its draw in
// every update cycle, and the script command `png FILE` writes the whole
// panel as it stands.
#pragma once

#include <string>

#include "gauge_renderer.h"
#include "host/panel.h"
#include "host/panel_config.h"
#include "host/scenario.h"
#include "panel_image.h"

class PanelDrawing {
public:
    // config may be null (a panel without a configuration); it must outlive this.
    PanelDrawing(Panel& panel, const PanelConfig* config);
    ~PanelDrawing();
    PanelDrawing(const PanelDrawing&) = delete;
    PanelDrawing& operator=(const PanelDrawing&) = delete;

    void add_commands(ScenarioRunner& runner);
    // The panel as it stands, every shown gauge drawn afresh.
    const Image& paint() { return painter_.paint(panel_, config_, true); }
    bool write_png_file(const std::string& path, std::string* error);

    GaugeRenderer& renderer() { return renderer_; }
    PanelPainter& painter() { return painter_; }

private:
    Panel& panel_;
    const PanelConfig* config_;
    GaugeRenderer renderer_;
    PanelPainter painter_{renderer_};
};

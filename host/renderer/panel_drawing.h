// The renderer wired to a panel: every shown gauge is drawn at its draw in
// every update cycle. It carries out the script commands that need a
// picture (script_commands.h): `png FILE` writes the whole panel as it
// stands, `darkness day|dusk|night|X` sets the cockpit's darkness (the
// configuration's [Lighting] darkness) from then on, and `expect-picture`
// compares the panel or a gauge with a PNG file beside the script.
#pragma once

#include <string>

#include "gauge_renderer.h"
#include "host/core/core.h"
#include "host/panel_files/panel_files.h"
#include "host/scenario/scenario.h"
#include "panel_image.h"

// The darkness of the times of day the viewer's night key steps through
// and `darkness` names.
struct TimeOfDay {
    const char* name;
    double darkness;
};
constexpr TimeOfDay TIMES_OF_DAY[] = {{"day", 0.0}, {"dusk", 0.5}, {"night", 0.75}};
// "day", "dusk", "night" or a number from 0 to 1; false otherwise.
bool parse_darkness(const std::string& text, double& darkness);

// Two pictures compared, pixel by pixel, as PNG files hold them (straight
// alpha): a pixel differs when a channel differs by more than tolerance,
// or when it lies in one picture only.
struct PictureComparison {
    long long differing = 0;   // pixels
    int largest = 0;           // the largest channel difference (255 outside the other picture)
    Image diff;                // opaque: the expected picture faint, what differs red
};
PictureComparison compare_pictures(const Image& expected, const Image& actual, int tolerance);

class PanelDrawing {
public:
    // config may be null (a panel without a configuration); it must outlive
    // this. The darkness command changes its darkness.
    PanelDrawing(Panel& panel, PanelConfig* config);
    ~PanelDrawing();
    PanelDrawing(const PanelDrawing&) = delete;
    PanelDrawing& operator=(const PanelDrawing&) = delete;

    // Binds the picture commands into runner; this must outlive its runs.
    void add_commands(ScenarioRunner& runner);
    // The panel as it stands, every shown gauge drawn afresh.
    const Image& paint() { return painter_.paint(panel_, config_, true); }
    bool write_png_file(const std::string& path, std::string* error);
    // The gauge's picture as it stands, drawn afresh if it changed.
    const Image& gauge_picture(PlacedGauge& gauge);

    PanelConfig* config() { return config_; }
    GaugeRenderer& renderer() { return renderer_; }
    PanelPainter& painter() { return painter_; }

private:
    Panel& panel_;
    PanelConfig* config_;
    GaugeRenderer renderer_;
    PanelPainter painter_{renderer_};
    // The painter's looks_key at the cycle it was found in.
    unsigned long long looks_cycle_ = 0;
    unsigned long long looks_ = 0;
};

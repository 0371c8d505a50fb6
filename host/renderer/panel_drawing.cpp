#include "panel_drawing.h"

#include "host/host_paths.h"
#include "png_file.h"

PanelDrawing::PanelDrawing(Panel& panel, const PanelConfig* config) : panel_(panel), config_(config) {
    panel_.set_draw_hook([this](PlacedGauge& gauge) {
        if (gauge_shown(panel_, gauge)) renderer_.draw(gauge, panel_lighting(panel_, config_, gauge.window_id));
    });
}

PanelDrawing::~PanelDrawing() { panel_.set_draw_hook(nullptr); }

void PanelDrawing::add_commands(ScenarioRunner& runner) {
    runner.add_command("png", [this](const ScriptLine& line, std::string* error) {
        if (line.words.size() != 2) return *error = "usage: png FILE", false;
        return write_png_file(user_path(line.words[1]), error);
    });
}

bool PanelDrawing::write_png_file(const std::string& path, std::string* error) {
    return write_png(path, paint(), error);
}

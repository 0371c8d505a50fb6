#include "panel_drawing.h"

#include "host/core/host_paths.h"
#include "host/core/text.h"
#include "png_file.h"

bool parse_darkness(const std::string& text, double& darkness) {
    for (const TimeOfDay& time : TIMES_OF_DAY)
        if (text == time.name) return darkness = time.darkness, true;
    double value;
    if (!parse_number(text, value) || !(value >= 0.0 && value <= 1.0)) return false;
    darkness = value;
    return true;
}

PanelDrawing::PanelDrawing(Panel& panel, PanelConfig* config) : panel_(panel), config_(config) {
    panel_.set_draw_hook([this](PlacedGauge& gauge) {
        if (gauge_shown(panel_, gauge)) renderer_.draw(gauge, painter_.lighting_of(panel_, config_, gauge));
    });
    panel_.set_draw_prefetch_hook([this](const PlacedGauge& gauge, int step) { renderer_.prefetch(gauge, step); });
}

PanelDrawing::~PanelDrawing() {
    panel_.set_draw_hook(nullptr);
    panel_.set_draw_prefetch_hook(nullptr);
}

void PanelDrawing::add_commands(ScenarioRunner& runner) {
    runner.add_command("png", [this](const ScriptLine& line, std::string* error) {
        if (line.words.size() != 2) return *error = "usage: png FILE", false;
        return write_png_file(user_path(line.words[1]), error);
    });
    runner.add_command("darkness", [this](const ScriptLine& line, std::string* error) {
        double darkness;
        if (line.words.size() != 2) return *error = "usage: darkness day|dusk|night|X", false;
        if (!parse_darkness(line.words[1], darkness))
            return *error = "darkness is day, dusk, night or a number from 0 to 1, got " + excerpt(line.words[1]), false;
        if (config_ == nullptr) return *error = "darkness needs a panel configuration (--panel)", false;
        config_->darkness = darkness;
        return true;
    });
}

bool PanelDrawing::write_png_file(const std::string& path, std::string* error) {
    return write_png(path, paint(), error);
}

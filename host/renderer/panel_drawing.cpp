#include "panel_drawing.h"

#include "host/core/core.h"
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
        if (gauge_shown(panel_, gauge))
            renderer_.update(gauge, painter_.lighting_of(panel_, config_, gauge), panel_.cycles_begun());
    });
    panel_.set_draw_prefetch_hook([this](const PlacedGauge& gauge, int step) { renderer_.prefetch(gauge, step); });
}

PanelDrawing::~PanelDrawing() {
    panel_.set_draw_hook(nullptr);
    panel_.set_draw_prefetch_hook(nullptr);
}

namespace {

PanelDrawing& drawing_of(const ScriptCall& call) { return *static_cast<PanelDrawing*>(call.owner); }

bool png(const ScriptCall& call) {
    if (call.words.size() != 2) return call.usage();
    return drawing_of(call).write_png_file(user_path(call.words[1]), call.error);
}

bool darkness(const ScriptCall& call) {
    double darkness;
    if (call.words.size() != 2) return call.usage();
    if (!parse_darkness(call.words[1], darkness))
        return call.fail("darkness is day, dusk, night or a number from 0 to 1, got " + excerpt(call.words[1]));
    PanelConfig* config = drawing_of(call).config();
    if (config == nullptr) return call.fail("darkness needs a panel configuration (--panel)");
    config->darkness = darkness;
    return true;
}

constexpr ScriptBinding PICTURE_COMMANDS[] = {
    {.name = "png", .handler = png},
    {.name = "darkness", .handler = darkness},
};

}  // namespace

void PanelDrawing::add_commands(ScenarioRunner& runner) { runner.bind(PICTURE_COMMANDS, this); }

bool PanelDrawing::write_png_file(const std::string& path, std::string* error) {
    return write_png(path, paint(), error);
}

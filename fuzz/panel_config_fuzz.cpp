// Panel configuration files on hostile text: parsed or refused with a
// "NAME:LINE: reason" message, and every gauge read names its place.
#include <cstdint>
#include <string>

#include "host/panel_files/panel_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t length) {
    if (length > (1u << 20)) return 0;
    std::string text(reinterpret_cast<const char*>(input), length);
    PanelConfig config;
    std::string error;
    if (!parse_panel_config(text, "fuzz.cfg", config, &error)) {
        if (error.rfind("fuzz.cfg", 0) != 0) __builtin_trap();
        return 0;
    }
    for (const PanelWindowConfig& window : config.windows)
        for (const PanelGaugeLine& gauge : window.gauges) {
            if (gauge.module.empty() || gauge.gauge.empty()) __builtin_trap();
            if (panel_gauge_id(window, gauge).empty()) __builtin_trap();
        }
    return 0;
}

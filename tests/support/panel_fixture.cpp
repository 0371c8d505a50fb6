#include "panel_fixture.h"

#include "platform/standin/standin_control.h"

namespace {

void log_to(void* context, const char* line) { static_cast<EventLog*>(context)->add(line); }

}  // namespace

PanelFixture::PanelFixture() {
    standin_clear_faults();
    standin_set_log_sink(log_to, &log);
    standin_set_data_folder(PANEL_HOST_DATA_DIR);
    // Static, since the destructor leaves the window registered and its address must outlive the
    // fixture.
    static int main_window;
    standin_register_window("FS98MAIN", &main_window);
    panel.set_modules_folder(GAUGE_MODULES_DIR);
    panel.set_cycle_start_hook([] { standin_begin_cycle(); });
    runner.set_fault_handler([](const std::string& name) { return standin_set_fault_by_name(name.c_str()); });
}

PanelFixture::~PanelFixture() {
    // The sink points at log, which is destroyed right after this body.
    standin_set_log_sink(nullptr, nullptr);
    standin_clear_faults();
}

void PanelFixture::run(const std::string& script) {
    // A failed ASSERT returns from run alone; the calling test body carries on.
    ASSERT_TRUE(runner.run_text("test", script)) << "script failed: " << script;
}

std::vector<std::string> PanelFixture::take_output() {
    std::vector<std::string> lines = log.lines();
    log.clear();
    return lines;
}

PanelConfig parsed(const std::string& text) {
    PanelConfig config;
    std::string error;
    EXPECT_TRUE(parse_panel_config(text, "panel.cfg", config, &error)) << error;
    return config;
}

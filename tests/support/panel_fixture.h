// A panel for the suites: the built modules, the stand-ins wired to its
// log, and scripts run from text. Each fixture starts with no faults.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/panel.h"
#include "host/panel_files/panel_config.h"
#include "host/scenario/scenario.h"

// A field of a module record, copied out. The records are packed at 4
// bytes, so a field that is 8 bytes natively (a pointer, an f64) may be
// misaligned and must not be bound to a reference, as EXPECT_EQ would.
template <class T>
T packed_value(T field) {
    return field;
}

// A panel.cfg's text read as "panel.cfg"; a parse error fails the test.
PanelConfig parsed(const std::string& text);

class PanelFixture : public ::testing::Test {
protected:
    PanelFixture();
    ~PanelFixture() override;

    // Runs script lines; fails the test on a script error.
    void run(const std::string& script);
    // The log lines (and show lines) since the last call, then forgets them.
    std::vector<std::string> take_output();

    EventLog log;
    Panel panel{log};
    ScenarioRunner runner{panel, nullptr};

private:
    std::vector<std::string> shown_;
};

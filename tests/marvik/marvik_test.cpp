// What the scenario scripts cannot see: the click handlers' results, and
// the module's lifecycle routines, which the host never calls for a
// version-700 gauge.
#include <string>
#include <vector>

#include "tests/support/panel_fixture.h"

namespace {

// These tests place marvik gauges on the fixture's panel and then call the function pointers in
// their headers directly, so that return values and lifecycle effects can be checked. Script text
// given to run() places and kills gauges. placed() then looks a gauge up by its id, and the tests
// follow its header to the click areas and lifecycle routines. Results are read back from the
// panel's windows, tokens, elements and draw hook, and from the fixture's collected output.
class MarvikTest : public PanelFixture {
protected:
    PlacedGauge& placed(const std::string& id) {
        PlacedGauge* gauge = panel.find_gauge(id);
        EXPECT_NE(gauge, nullptr) << id;
        return *gauge;
    }
};

struct ToggleCase {
    const char* place;
    s32 window_id;
};

// The handler's result follows the window's new state: the first click shows it and returns 1, the
// second hides it and returns 0.
TEST_F(MarvikTest, ToggleClickHandsBackTheHostsResult) {
    const ToggleCase cases[] = {
        {"place t marvik!ToggleYoke param \"-3\"", -3},
        {"place t marvik!ToggleGPS", 225},
        {"place t marvik!ToggleDown", 50},
        {"place t marvik!ToggleCompass", 75},
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.place);
        run(c.place);
        // Looked up afresh in each round, because the kill that ends a round takes the gauge, and
        // the id "t" is used again.
        MouseRect& area = placed("t").header->click_areas[1];
        ASSERT_EQ(area.entry_type, MOUSE_CLICK_AREA);
        PixelPoint position{1, 1};
        EXPECT_EQ(area.on_click(&position, MOUSE_LEFT_PRESS), 1);
        EXPECT_TRUE(panel.window_shown(c.window_id));
        EXPECT_EQ(area.on_click(&position, MOUSE_LEFT_PRESS), 0);
        EXPECT_FALSE(panel.window_shown(c.window_id));
        run("kill t");
    }
}

TEST_F(MarvikTest, StarterRightAreaReturnsOne) {
    run("place key marvik!start");
    MouseRect& right = placed("key").header->click_areas[2];
    PixelPoint position{60, 30};
    EXPECT_EQ(right.on_click(&position, MOUSE_LEFT_PRESS), 1);
    panel.tokens().set(132, 3);
    EXPECT_EQ(right.on_click(&position, MOUSE_LEFT_PRESS), 1);
    // Output is taken only after both clicks, so this also fixes the order of the two events and
    // rules out a third.
    EXPECT_EQ(take_output(), (std::vector<std::string>{"key 0x10063 0", "key 0x102B0 0"}));
}

// Every header names one set of routines, and each routine forwards the
// root of "TrimVmove", the first gauge in Linkage, from whichever header.
TEST_F(MarvikTest, EveryHeadersLifecycleDrivesTheFirstGaugesTree) {
    run("place trim marvik!TrimVmove\nplace gps marvik!ToggleGPS");
    PlacedGauge& trim = placed("trim");
    PlacedGauge& gps = placed("gps");
    std::vector<std::string> drawn;
    panel.set_draw_hook([&](PlacedGauge& gauge) { drawn.push_back(gauge.id); });
    std::vector<GaugeHeader*> headers = trim.module->gauges();
    ASSERT_EQ(headers.size(), 9u);
    EXPECT_EQ(headers[0], trim.header);

    for (size_t i = 0; i < headers.size(); ++i) {
        GaugeHeader* h = headers[i];
        SCOPED_TRACE(h->title);
        EXPECT_EQ(packed_value(h->on_query), packed_value(headers[0]->on_query));
        EXPECT_EQ(packed_value(h->on_install), packed_value(headers[0]->on_install));
        EXPECT_EQ(packed_value(h->on_initialize), packed_value(headers[0]->on_initialize));
        EXPECT_EQ(packed_value(h->on_update), packed_value(headers[0]->on_update));
        EXPECT_EQ(packed_value(h->on_generate), packed_value(headers[0]->on_generate));
        EXPECT_EQ(packed_value(h->on_draw), packed_value(headers[0]->on_draw));
        EXPECT_EQ(packed_value(h->on_kill), packed_value(headers[0]->on_kill));

        // The kill must come first, since the tree is already installed from placing or from the
        // round before. Query and install then rebuild it for the checks below.
        h->on_kill();
        EXPECT_FALSE(trim.installed);
        EXPECT_TRUE(gps.installed);
        h->on_query();
        h->on_install(trim.module->handle());
        ASSERT_TRUE(trim.installed);
        ASSERT_EQ(trim.elements.size(), 3u);
        h->on_initialize();

        // A different value for each header, 0.01 for the first up to 0.09 for the ninth, so a
        // value left from the round before cannot pass.
        double trim_value = 0.01 * static_cast<double>(i + 1);
        panel.tokens().set(783, trim_value);
        h->on_update();
        EXPECT_EQ(trim.elements[2].value_y, trim_value);
        h->on_generate(0xDEADBEEF);
        // Emptied here so that only what on_draw itself draws is compared.
        drawn.clear();
        h->on_draw();
        EXPECT_EQ(drawn, std::vector<std::string>{"trim"});
    }
    // Nine kills and installs later, the other gauge still has its single element.
    EXPECT_EQ(gps.elements.size(), 1u);
}

}  // namespace

// A steady cycle of the viewer on the whole default panel, with every
// overlay up, allocates nothing: the panel's cycle and picture, and what
// the viewer adds around them (controls, engine model, pointer, a script
// waiting, help, inspector, log pane, tooltip, status line).
#include <gtest/gtest.h>


#include "host/panel_files/panel_config.h"
#include "host/renderer/panel_drawing.h"
#include "host/viewer/flight_controls.h"
#include "host/viewer/overlay.h"
#include "host/viewer/pointer_input.h"
#include "host/viewer/script_player.h"
#include "host/viewer/token_editor.h"
#include "tests/support/allocation_count.h"
#include "tests/support/panel_fixture.h"

namespace {

class SteadyViewerTest : public PanelFixture {};

TEST_F(SteadyViewerTest, ACycleWithEveryOverlayUpAllocatesNothing) {
    PanelConfig config;
    std::string error;
    ASSERT_TRUE(read_panel_config(DEFAULT_PANEL_FILE, config, &error)) << error;
    ASSERT_TRUE(place_panel(panel, config, &error)) << error;
    PanelDrawing drawing(panel, &config);
    PointerInput pointer(panel);
    FlightControls controls(panel, &config);
    TokenInspector inspector(panel);
    ScriptPlayer player(runner, panel, pointer);
    Overlay overlay;
    std::vector<std::string> windows = {"Compass (id 75)", "Pedestal (id 50)"};
    player.load_text("wait", "await \"never seen\" 100000\n");
    inspector.open();
    controls.act(ViewAction::engine_start, 0);
    controls.act(ViewAction::throttle, 40);
    PlacedGauge* lever = panel.find_gauge("w00g21");
    ASSERT_NE(lever, nullptr);
    pointer.hover(lever, 40, 100);

    auto cycle = [&] {
        player.before_cycle();
        controls.before_cycle();
        pointer.before_cycle();
        panel.cycle(1);
        drawing.painter().paint(panel, &config, false);
        overlay.begin(1620, 700);
        overlay.log_pane(log.lines(), 0, 700);
        overlay.status(controls.status());
        overlay.help("keys", windows, 18.0);
        overlay.inspector(inspector, panel);
        if (const PlacedGauge* tip = pointer.tooltip_due()) overlay.tooltip(300, 300, *tip, {tip->x, tip->y, tip->width, tip->height});
    };
    // Pictures, glyphs and buffers are made once; the tachometer's needle
    // settles at the engine's speed (a needle grows its turned picture while
    // it reaches new extents).
    for (int i = 0; i < 18 * 12; ++i) cycle();
    ASSERT_TRUE(player.playing());
    ASSERT_EQ(pointer.help_text_due(), 0xAB6Cu);
    long long before = allocations_so_far();
    for (int i = 0; i < 60; ++i) cycle();
    EXPECT_EQ(allocations_so_far() - before, 0);
}

}  // namespace

// What the kept picture must redraw that nothing else in the suites
// changes: a string's ink colour on its own, a root element hidden, and a
// gauge changed twice between two paints (several cycles a frame). Each
// kept picture is compared with one a renderer starting from nothing makes.
#include <gtest/gtest.h>

#include <memory>

#include "host/core/aircraft_state.h"
#include "host/panel_files/panel_config.h"
#include "host/renderer/panel_drawing.h"
#include "tests/support/panel_fixture.h"

namespace {

class RedrawTest : public PanelFixture {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(read_panel_config(DEFAULT_PANEL_FILE, config, &error)) << error;
        ASSERT_TRUE(place_panel(panel, config, &error)) << error;
        drawing = std::make_unique<PanelDrawing>(panel, &config);
        panel.tokens().set(773, 1.0);   // the radios show their digits
        panel.cycle(2);
        drawing->painter().paint(panel, &config, false);
    }

    PlacedGauge& gauge(const char* id) {
        PlacedGauge* found = panel.find_gauge(id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }

    // The kept picture, painted now, against a fresh one.
    ::testing::AssertionResult matches_a_fresh_render() {
        const Image& kept = drawing->painter().paint(panel, &config, false);
        GaugeRenderer fresh_renderer;
        PanelPainter fresh_painter(fresh_renderer);
        const Image& fresh = fresh_painter.paint(panel, &config, true);
        if (kept.width != fresh.width || kept.height != fresh.height) return ::testing::AssertionFailure() << "size";
        long long differing = 0;
        int first_x = -1, first_y = -1;
        for (int y = 0; y < kept.height; ++y)
            for (int x = 0; x < kept.width; ++x)
                if (kept.at(x, y) != fresh.at(x, y) && differing++ == 0) first_x = x, first_y = y;
        if (differing == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << differing << " pixels differ, the first at " << first_x << ", " << first_y;
    }

    PanelConfig config;
    std::unique_ptr<PanelDrawing> drawing;
};

TEST_F(RedrawTest, AStringsInkColourChangingAloneIsDrawn) {
    PlacedGauge& transponder = gauge("w00g04");
    v700::StringElement* digit = nullptr;
    for (ElementState& state : transponder.elements)
        if (state.element->kind == ELEMENT_STRING && (state.element->draw_flags & ELEMENT_HIDDEN) == 0 && digit == nullptr)
            digit = element_record<v700::StringElement>(state.element);
    ASSERT_NE(digit, nullptr);
    u32 ink = digit->ink_colour;
    digit->ink_colour = ink ^ 0x00FFFFFFu;
    panel.cycle(1);
    EXPECT_TRUE(matches_a_fresh_render());
    digit->ink_colour = ink;   // the module's data outlives this panel
    panel.cycle(1);
    EXPECT_TRUE(matches_a_fresh_render()) << "and back";
}

TEST_F(RedrawTest, AHiddenRootIsNotDrawnWhileItsChildrenAre) {
    PlacedGauge& tachometer = gauge("w00g01");
    Element* root = tachometer.elements.front().element;
    auto clear_share = [&] {
        const Image* image = drawing->renderer().image_of(tachometer);
        if (image == nullptr) return -1.0;
        long long clear = 0;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) clear += image->at(x, y) >> 24 == 0;
        return double(clear) / (double(image->width) * image->height);
    };
    EXPECT_LT(clear_share(), 0.5) << "the dial face covers the gauge";
    root->draw_flags |= ELEMENT_HIDDEN;
    panel.cycle(1);
    EXPECT_TRUE(matches_a_fresh_render());
    // Only the drums and the needle are left over a clear picture.
    EXPECT_GT(clear_share(), 0.7);
    root->draw_flags &= ~ELEMENT_HIDDEN;
    panel.cycle(1);
    EXPECT_TRUE(matches_a_fresh_render()) << "shown again";
    EXPECT_LT(clear_share(), 0.5);
}

// A gauge drawn in the cycle is drawn again at the paint when the records
// it shares with its module changed in between (no cycle since).
TEST_F(RedrawTest, RecordsChangedAfterTheCycleAreDrawnAtThePaint) {
    for (const char* id : {"w00g01", "w00g04"}) {
        SCOPED_TRACE(id);
        Element* root = gauge(id).elements.front().element;
        panel.cycle(1);
        root->draw_flags |= ELEMENT_HIDDEN;
        EXPECT_TRUE(matches_a_fresh_render());
        root->draw_flags &= ~ELEMENT_HIDDEN;
        EXPECT_TRUE(matches_a_fresh_render()) << "shown again";
    }
}

// Levers and needles moved twice between frames leave nothing of the
// first move behind.
TEST_F(RedrawTest, AGaugeChangedTwiceBetweenTwoPaintsLeavesNothingOfItsFirstChange) {
    struct Case {
        u32 token;
        double first, second, third;
    } cases[] = {
        {330, 0.0, 8000.0, 16383.0},        // the flaps lever
        {128, 16383.0, 6000.0, 0.0},        // the throttle
        {135, 0.0, 30000.0, 10000.0},       // the tachometer's needle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("token " + std::to_string(c.token));
        panel.tokens().set(c.token, c.first);
        panel.cycle(1);
        ASSERT_TRUE(matches_a_fresh_render());
        panel.tokens().set(c.token, c.second);
        panel.cycle(1);
        panel.tokens().set(c.token, c.third);
        panel.cycle(1);
        EXPECT_TRUE(matches_a_fresh_render());
    }
}

}  // namespace

namespace {

// An engine idling untouched: once its speed has settled the panel changes
// only when the hour meter's running drum moves a pixel (its value moves
// every cycle, a pixel every 15), and only there.
TEST_F(RedrawTest, AnIdlingPanelChangesOnlyWhereAndWhenTheHourMeterMoves) {
    LiveAircraft live;
    EngineModel engine;
    ASSERT_TRUE(apply_key_event(panel.tokens(), 0x102B0, 0));   // the starter
    ASSERT_TRUE(apply_key_event(panel.tokens(), 0x10062, 0));   // let go, at BOTH
    auto cycle = [&] {
        live.before_cycle(panel.tokens());
        engine.before_cycle(panel.tokens(), true);
        panel.cycle(1);
        return drawing->painter().paint(panel, &config, false);
    };
    for (int i = 0; i < 18 * 12; ++i) cycle();
    ASSERT_EQ(panel.tokens().get(421), 1.0) << "running";
    const PlacedGauge& tach = gauge("w00g01");
    int changed = 0;
    constexpr int CYCLES = 90;
    for (int i = 0; i < CYCLES; ++i) {
        cycle();
        const std::vector<Rect>& rects = drawing->painter().changed_rects();
        if (!rects.empty()) ++changed;
        for (const Rect& r : rects)
            ASSERT_TRUE(r.x >= tach.x && r.y >= tach.y && r.right() <= tach.x + tach.width &&
                        r.bottom() <= tach.y + tach.height)
                << "cycle " << i << ": " << r.x << ", " << r.y << " " << r.width << "x" << r.height;
    }
    EXPECT_GE(changed, 1) << "the running drum turns";
    EXPECT_LE(changed, CYCLES / 15 + 1);
    EXPECT_TRUE(matches_a_fresh_render());
}

}  // namespace

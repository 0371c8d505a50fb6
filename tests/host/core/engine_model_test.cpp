// The live engine comes to rest: within one step of token 135 of its
// target it takes the target and holds, so an untouched panel's
// tachometer is still.
#include <gtest/gtest.h>

#include <cmath>

#include "host/core/aircraft_state.h"
#include "tests/support/panel_fixture.h"

namespace {

// Drives an engine model and a placed panel through one shared token store and checks that the
// speed settles exactly. The fixture steps the live aircraft, then the engine, then the panel, so
// gauges see the speed of the same cycle. One test walks the levers through a chain of settings;
// the other watches a tachometer needle. Both must start the engine first and let it settle before
// comparing.
constexpr u32 TOKEN_THROTTLE = 128, TOKEN_MIXTURE = 130, TOKEN_ENGINE_SPEED = 135, TOKEN_FULL_SPEED = 154,
              TOKEN_ENGINE_RUNNING = 421;
constexpr u32 EVENT_STARTER = 0x102B0, EVENT_KEY_TOWARDS_OFF = 0x10062;
// Enough for the slowest change the levers ask (idle to full, or from rest
// to idle) to settle, at 18 cycles a second.
constexpr int SETTLE_CYCLES = 18 * 12;

class EngineModelTest : public PanelFixture {
protected:
    void cycles(int count) {
        for (int i = 0; i < count; ++i) {
            live.before_cycle(panel.tokens());
            engine.before_cycle(panel.tokens(), true);
            panel.cycle(1);
        }
    }
    // A failed assertion here leaves only this helper; the calling test carries on.
    void start() {
        ASSERT_TRUE(apply_key_event(panel.tokens(), EVENT_STARTER, 0));
        ASSERT_TRUE(apply_key_event(panel.tokens(), EVENT_KEY_TOWARDS_OFF, 0));   // the key let go, at BOTH
    }
    // Scales a speed to the token's whole steps, 65535 at full speed: half of full speed gives
    // 32767.5, rounded to 32768.
    double token_for(double rpm) { return std::round(rpm / panel.tokens().get(TOKEN_FULL_SPEED) * 65535.0); }

    LiveAircraft live;
    EngineModel engine;
};

TEST_F(EngineModelTest, TheSpeedTakesItsTargetAndHoldsItExactly) {
    ASSERT_GT(panel.tokens().get(TOKEN_FULL_SPEED), 0.0);
    start();
    struct Case {
        const char* what;
        double throttle, mixture;
        bool running;
    } cases[] = {
        {"idle from rest", 0, 16383, true},
        {"full throttle", 16383, 16383, true},
        {"a third of the throttle", 5461, 16383, true},
        {"leaned, losing power", 5461, 2048, true},
        {"back to idle", 0, 16383, true},
        {"stopped, run down", 0, 16383, false},
    };
    // The cases run in order on one engine, each beginning at the speed the last one left. The
    // stopped case comes last because nothing in the loop starts the engine again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel.tokens().set(TOKEN_THROTTLE, c.throttle);
        panel.tokens().set(TOKEN_MIXTURE, c.mixture);
        if (!c.running) panel.tokens().set(TOKEN_ENGINE_RUNNING, 0.0);
        double target = c.running ? EngineModel::target_rpm(panel.tokens()) : 0.0;
        cycles(SETTLE_CYCLES);
        ASSERT_EQ(panel.tokens().get(TOKEN_ENGINE_RUNNING), c.running ? 1.0 : 0.0);
        EXPECT_EQ(engine.rpm(), target);
        EXPECT_EQ(panel.tokens().get(TOKEN_ENGINE_SPEED), token_for(target));
        // Forty more cycles catch a speed that touches its target and then drifts or hunts around
        // it.
        for (int i = 0; i < 40; ++i) {
            cycles(1);
            ASSERT_EQ(panel.tokens().get(TOKEN_ENGINE_SPEED), token_for(target)) << "cycle " << i << " after settling";
        }
    }
}

TEST_F(EngineModelTest, AnIdlingTachometerComesToAStill) {
    PlaceRequest request;
    request.id = "tach";
    request.module = "ZEL.RPM.HRS";
    request.gauge = "Halcor2K_Drennics_RPM";
    std::string error;
    PlacedGauge* tach = panel.place(request, &error);
    ASSERT_NE(tach, nullptr) << error;
    ElementState* needle = nullptr;
    for (ElementState& state : tach->elements)
        if (state.kind() == ELEMENT_NEEDLE) needle = &state;
    ASSERT_NE(needle, nullptr);
    // One cycle before the start gives the needle its angle for a stopped engine, the baseline for
    // the check that it moved.
    cycles(1);
    double at_rest = needle->needle_angle;
    start();
    cycles(SETTLE_CYCLES);
    double angle = needle->needle_angle;
    // Without this, a needle that never moved would pass the stillness loop.
    EXPECT_NE(angle, at_rest) << "the needle shows the idle speed";
    for (int i = 0; i < 60; ++i) {
        cycles(1);
        ASSERT_EQ(needle->needle_angle, angle) << "cycle " << i << " after settling";
    }
}

}  // namespace

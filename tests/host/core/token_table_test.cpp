/*
 * Checks how a TokenTable stores values under token numbers and hands them to a gauge's ModuleVar,
 * and how key events change those values. read_into picks the value by token_id, so that is set
 * before the call. The event tests keep one table throughout, and each step builds on the last.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/core/aircraft_state.h"
#include "host/core/token_table.h"

namespace {

TEST(TokenTable, IntegerTokensReachTheGaugeInTheFirstFourBytes) {
    TokenTable tokens;
    tokens.set(38, 0x7777);
    ModuleVar var{.token_id = 38};
    // Fills the buffer with 0xEE first, so the zero expected at byte 4 can come only from
    // read_into.
    std::memset(var.current, 0xEE, sizeof var.current);
    tokens.read_into(&var);
    EXPECT_EQ(module_var_u32(&var), 0x7777u);
    EXPECT_EQ(var.current[4], 0);  // the rest is cleared
    tokens.set(307, -1);
    var.token_id = 307;
    tokens.read_into(&var);
    EXPECT_EQ(module_var_s32(&var), -1);
}

TEST(TokenTable, FloatTokensAndUnknownTokensHoldAnF64) {
    TokenTable tokens;
    tokens.set(14, 1.0000001);
    ModuleVar var{.token_id = 14};
    tokens.read_into(&var);
    EXPECT_EQ(module_var_f64(&var), 1.0000001);
    tokens.set(99999, 2.5);
    var.token_id = 99999;
    tokens.read_into(&var);
    EXPECT_EQ(module_var_f64(&var), 2.5);
}

TEST(AircraftState, KeySwitchStepsMoveMagnetosStarterAndEngine) {
    TokenTable tokens;
    // Rows run in order: 0x10063 steps the position up and stops at 4, 0x10062 steps it down and
    // stops at 0. The starter is 1 at position 4 alone; running stays 1 until position 0.
    struct { u32 event; double position, m1, m2, starter, running; } steps[] = {
        {0x10063, 1, 1, 0, 0, 0}, {0x10063, 2, 0, 1, 0, 0}, {0x10063, 3, 1, 1, 0, 0},
        {0x10063, 4, 1, 1, 1, 1}, {0x10063, 4, 1, 1, 1, 1}, {0x10062, 3, 1, 1, 0, 1},
        {0x10062, 2, 0, 1, 0, 1}, {0x10062, 1, 1, 0, 0, 1}, {0x10062, 0, 0, 0, 0, 0},
        {0x10062, 0, 0, 0, 0, 0}, {0x102B0, 4, 1, 1, 1, 1},
    };
    for (auto s : steps) {
        ASSERT_TRUE(apply_key_event(tokens, s.event, 0));
        EXPECT_EQ(tokens.get(132), s.position);
        EXPECT_EQ(tokens.get(399), s.m1);
        EXPECT_EQ(tokens.get(400), s.m2);
        EXPECT_EQ(tokens.get(401), s.starter);
        EXPECT_EQ(tokens.get(421), s.running);
    }
}

TEST(AircraftState, EveryListedEventHasAnEffectAndOthersAreOnlyLogged) {
    TokenTable tokens;
    for (const KeyEventInfo& event : known_key_events()) EXPECT_TRUE(apply_key_event(tokens, event.id, 0)) << event.id;
    EXPECT_FALSE(apply_key_event(tokens, 0x12345, 0));
    apply_key_event(tokens, 0x100B3, 0x1200);
    EXPECT_EQ(tokens.get_u32(38), 0x1200u);
    // A hundred repeats must end exactly on TRIM_LIMIT, not add up past it.
    for (int i = 0; i < 100; ++i) apply_key_event(tokens, 0x1004F, 0);
    EXPECT_DOUBLE_EQ(tokens.get(783), TRIM_LIMIT);
}

}  // namespace

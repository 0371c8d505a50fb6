#include <gtest/gtest.h>

#include <cmath>

#include "host/core/needle_geometry.h"

namespace {

// A needle at 50,50 with rows straight left (0), up (100) and right (200).
struct Needle {
    NonlinearityEntry rows[3] = {{{10, 50}, 0.0, 0}, {{50, 10}, 100.0, 0}, {{90, 50}, 200.0, 0}};
    // angle_table points into this same object, so a copy of a Needle would still read the rows of
    // the first one.
    v610::NeedleElement record{.header = {.kind = ELEMENT_NEEDLE, .place = {50, 50}},
                               .angle_table = rows,
                               .angle_table_rows = 3};
    Element* element() { return &record.header; }
};

TEST(NeedleGeometry, AnglesComeFromEachRowsTargetSeenFromPlace) {
    Needle needle;
    struct { double value, angle; } cases[] = {
        {0.0, -90.0}, {100.0, 0.0}, {200.0, 90.0},   // on the rows
        {50.0, -45.0}, {150.0, 45.0},                // linear between them
        {-30.0, -90.0}, {900.0, 90.0},               // held at the end rows
    };
    for (auto c : cases) EXPECT_NEAR(needle_angle_for(needle.element(), c.value), c.angle, 1e-9) << c.value;
    // The lookups above work without this call, which stores each row's angle in its host_angle.
    prepare_needle_table(needle.element());
    EXPECT_NEAR(needle.rows[2].host_angle, 90.0, 1e-9);
}

TEST(NeedleGeometry, DecreasingTablesAndTheShortWayRound) {
    Needle needle;
    // Rows from down-left to down-right through the top, values falling.
    needle.rows[0] = {{10, 90}, 300.0, 0};
    needle.rows[1] = {{50, 10}, 200.0, 0};
    needle.rows[2] = {{90, 90}, 100.0, 0};
    EXPECT_NEAR(needle_angle_for(needle.element(), 300.0), -135.0, 1e-9);
    // Halfway between -135 and 0. The row at -135 could also be called 225, but the turn to the
    // top goes the short way, through -67.5 and not 112.5.
    EXPECT_NEAR(needle_angle_for(needle.element(), 250.0), -67.5, 1e-9);
    EXPECT_NEAR(needle_angle_for(needle.element(), 100.0), 135.0, 1e-9);
    EXPECT_NEAR(needle_angle_for(needle.element(), 50.0), 135.0, 1e-9);
}

TEST(NeedleGeometry, ACardInDegreesGoesOnRoundPastItsEndRows) {
    // A card at 50,50 whose rows run 270 (left) .. 0 (down), as the ADF's do.
    NonlinearityEntry card[4] = {{{10, 50}, 270.0, 0}, {{50, 10}, 180.0, 0}, {{90, 50}, 90.0, 0}, {{50, 90}, 0.0, 0}};
    v610::NeedleElement record{.header = {.kind = ELEMENT_NEEDLE, .place = {50, 50}}, .angle_table = card,
                               .angle_table_rows = 4};
    // 315 lies 45 past the 270 row, so the card turns on from -90 to -135. Values outside 0 to 360
    // wrap first: -45 reads as 315, and 405 as 45, halfway between 180 and 90.
    struct { double value, angle; } cases[] = {
        {0.0, 180.0}, {90.0, 90.0}, {270.0, -90.0},   // on the rows
        {315.0, -135.0}, {359.0, -179.0},             // round past the 270 row towards 0 again
        {360.0, 180.0}, {-45.0, -135.0}, {405.0, 135.0},
    };
    for (auto c : cases) {
        double angle = needle_angle_for(&record.header, c.value);
        // The remainder drops whole turns, so 180 and -180 count as the same direction.
        EXPECT_NEAR(std::remainder(angle - c.angle, 360.0), 0.0, 1e-9) << c.value << " gave " << angle;
    }
}

TEST(NeedleGeometry, WithoutATableTheValueIsTheAngle) {
    Needle needle;
    needle.record.angle_table = nullptr;
    needle.record.angle_table_rows = 0;
    EXPECT_EQ(needle_angle_for(needle.element(), 37.5), 37.5);
}

TEST(NeedleGeometry, TurnLimitCapsEachUpdate) {
    // With a limit of 6, a turn from 0 to 20 stops at 6 and one from 10 to -20 at 4, while 13 is
    // near enough to 10 to be reached. A limit of 0 means no limit.
    EXPECT_EQ(limit_turn(0.0, 20.0, 6), 6.0);
    EXPECT_EQ(limit_turn(10.0, -20.0, 6), 4.0);
    EXPECT_EQ(limit_turn(10.0, 13.0, 6), 13.0);
    EXPECT_EQ(limit_turn(0.0, 170.0, 0), 170.0);
}

}  // namespace

// A cycle turns needles from the rows' angles kept at install: the same
// angles as seen from the rows' targets, for plain, falling and circular
// tables, in and beyond their rows' span.
TEST(NeedleGeometry, PreparedAnglesGiveWhatTheTargetsGive) {
    NonlinearityEntry plain[3] = {{{10, 50}, 0.0, 0}, {{50, 10}, 100.0, 0}, {{90, 50}, 200.0, 0}};
    NonlinearityEntry falling[3] = {{{10, 90}, 300.0, 0}, {{50, 10}, 200.0, 0}, {{90, 90}, 100.0, 0}};
    NonlinearityEntry card[4] = {{{10, 50}, 270.0, 0}, {{50, 10}, 180.0, 0}, {{90, 50}, 90.0, 0}, {{50, 90}, 0.0, 0}};
    struct { NonlinearityEntry* rows; u32 count; } tables[] = {{plain, 3}, {falling, 3}, {card, 4}};
    for (auto table : tables) {
        v610::NeedleElement record{.header = {.kind = ELEMENT_NEEDLE, .place = {50, 50}}, .angle_table = table.rows,
                                   .angle_table_rows = table.count};
        prepare_needle_table(&record.header);
        for (double value = -400.0; value <= 800.0; value += 12.5)
            EXPECT_NEAR(prepared_needle_angle(&record.header, value), needle_angle_for(&record.header, value), 1e-9)
                << table.rows[0].at_value << " table at " << value;
        EXPECT_EQ(prepared_needle_angle(&record.header, NAN), needle_angle_for(&record.header, NAN));
    }
    // The kept angles are what it reads: a row's target is not looked at again.
    v610::NeedleElement record{.header = {.kind = ELEMENT_NEEDLE, .place = {50, 50}}, .angle_table = plain,
                               .angle_table_rows = 3};
    prepare_needle_table(&record.header);
    plain[1].target = {90, 50};
    EXPECT_NEAR(prepared_needle_angle(&record.header, 100.0), 0.0, 1e-9);
}

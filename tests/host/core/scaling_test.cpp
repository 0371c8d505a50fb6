// A gauge placed at a size other than its bitmap's: each axis scales by
// its own factor, and sizes round to the nearest pixel.
#include <gtest/gtest.h>

#include "tests/support/panel_fixture.h"

namespace {

class ScalingTest : public PanelFixture {
protected:
    PlacedGauge& placed(const std::string& line) {
        run(line);
        return *panel.gauges().back();
    }
};

struct Size {
    int width, height;
    bool operator==(const Size&) const = default;
};
Size size_of(const Picture& picture) { return {picture.width, picture.height}; }
void PrintTo(const Size& size, std::ostream* out) { *out << size.width << "x" << size.height; }

TEST_F(ScalingTest, EveryPictureTakesEachAxisFactorAndRounds) {
    // The tachometer (143 x 143) at 97 x 150: across by 0.678, down by
    // 1.049. Drum strips 8 x 132 become 5.43 x 138.46, their windows 8 x 12
    // 5.43 x 12.59, the needle 66 x 13 44.77 x 13.64.
    PlacedGauge& tach = placed("place tach \"ZEL.RPM.HRS!Halcor2K_Drennics_RPM\" 0 0 97 150");
    ASSERT_EQ(tach.elements.size(), 8u);
    EXPECT_EQ(size_of(tach.elements[0].picture), (Size{97, 150}));
    EXPECT_EQ(tach.elements[0].host_picture.head.size.x, 97);
    EXPECT_EQ(tach.elements[0].host_picture.head.size.y, 150);
    for (size_t drum = 1; drum <= 6; ++drum) {
        const ElementState& state = tach.elements[drum];
        ASSERT_EQ(state.kind(), ELEMENT_MOVING_IMAGE);
        ASSERT_EQ(state.pictures.size(), 2u);
        EXPECT_EQ(size_of(state.pictures[0]), (Size{5, 138})) << "drum " << drum;
        EXPECT_EQ(size_of(state.pictures[1]), (Size{5, 13})) << "drum " << drum << "'s window";
    }
    ASSERT_EQ(tach.elements[7].kind(), ELEMENT_NEEDLE);
    EXPECT_EQ(size_of(tach.elements[7].picture), (Size{45, 14}));
}

TEST_F(ScalingTest, APlacedSizeRoundsAndEveryPictureOfASwitchHasIt) {
    // The landing switch is 33 x 56: 50 across alone keeps the aspect,
    // 84.85 down; 66 x 28 doubles across and halves down.
    struct Case {
        const char* size;
        Size placed;
    } cases[] = {{"50", {50, 85}}, {"66 28", {66, 28}}, {"20 37", {20, 37}}};
    int n = 0;
    for (const Case& c : cases) {
        std::string id = "s" + std::to_string(n++);
        PlacedGauge& gauge =
            placed("place " + id + " \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\" 0 0 " + c.size);
        EXPECT_EQ((Size{gauge.width, gauge.height}), c.placed) << c.size;
        ASSERT_EQ(gauge.elements.size(), 2u);
        EXPECT_EQ(size_of(gauge.elements[0].picture), c.placed) << c.size;
        ASSERT_EQ(gauge.elements[1].pictures.size(), 2u);
        for (const Picture& picture : gauge.elements[1].pictures) EXPECT_EQ(size_of(picture), c.placed) << c.size;
    }
}

TEST_F(ScalingTest, ClickAreasTakeEachAxisFactor) {
    // The trim wheel (51 x 122) at 102 x 61: across by 2, down by 0.5. Its
    // areas, 30..50 across, are rows 0..60 (upper) and 61..121 (lower) of
    // the bitmap: placed, 60..100 across, 0..30 and 30.5..60.5 down, so
    // placed row 30 lies between them.
    PlacedGauge& trim = placed("place trim marvik!TrimVmove 0 0 102 61");
    struct Case {
        int x, y;
        s32 shape;  // the area's pointer shape: 1 upper, 2 lower, 0 none
    } cases[] = {
        {60, 0, 1},  {59, 0, 0},  {99, 29, 1}, {100, 10, 0}, {80, 30, 0},
        {80, 31, 2}, {99, 60, 2}, {80, 61, 0}, {59, 45, 0},  {100, 45, 0},
    };
    for (const Case& c : cases) {
        const MouseRect* area = panel.area_at(trim, c.x, c.y, MOUSE_LEFT_PRESS);
        EXPECT_EQ(area != nullptr ? area->pointer_shape : 0, c.shape) << "at " << c.x << ", " << c.y;
    }
    // And a press goes where area_at says.
    run("click trim 80 45\nclick trim 80 30\nclick trim 80 29");
    EXPECT_EQ(take_output(), (std::vector<std::string>{"key 0x1004F 0", "key 0x10047 0"}));
}

TEST_F(ScalingTest, ASwitchAreaShorterThanItsBitmapScalesDown) {
    // The carburettor-heat switch is 50 x 58 with its area 50 x 54; at
    // 100 x 29 the area covers placed rows 0 to 26 only.
    placed("place carb \"VORNAK_CARB_HT_SW!VORNAK CARB HT SW TOLVANE\" 0 0 100 29");
    run("click carb 99 26\nclick carb 50 27\nclick carb 100 5");
    EXPECT_EQ(take_output(), (std::vector<std::string>{"key 0x10023 0"}));
}

}  // namespace

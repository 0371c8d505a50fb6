#include <gtest/gtest.h>

#include <tuple>

#include "tests/support/panel_fixture.h"

namespace {

class PanelTest : public PanelFixture {
protected:
    std::string place_error(const std::string& module, const std::string& gauge, const std::string& id = "g") {
        PlaceRequest request;
        request.id = id;
        request.module = module;
        request.gauge = gauge;
        std::string error;
        EXPECT_EQ(panel.place(request, &error), nullptr);
        return error;
    }
};

const char* const landing = "VORNAK LNDG LT SW TOLVANE";

TEST_F(PanelTest, BadPlacementsSayWhy) {
    EXPECT_EQ(place_error("NO_SUCH_MODULE", landing), "no module file " GAUGE_MODULES_DIR "/NO_SUCH_MODULE.gau");
    EXPECT_NE(place_error(GAUGE_MODULES_DIR "/libFSSound.so", "x").find("is not a gauge module"), std::string::npos);
    EXPECT_EQ(place_error("VORNAK_L_LIGHT_SW", "NO SUCH GAUGE"),
              "module VORNAK_L_LIGHT_SW has no gauge titled \"NO SUCH GAUGE\" (its gauges: \"VORNAK LNDG LT SW TOLVANE\")");
    run("place g \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\"");
    EXPECT_EQ(place_error("VORNAK_L_LIGHT_SW", landing), "a gauge named g is already placed");
}

TEST_F(PanelTest, PicturesAreInstalledAtThePlacedSize) {
    run("place g \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\" 0 0 66\n"
        "place h \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\" 0 0 33 20");
    PlacedGauge* big = panel.find_gauge("g");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->width, 66);
    EXPECT_EQ(big->height, 112);
    EXPECT_EQ(big->elements[0].host_picture.head.size.x, 66);
    EXPECT_EQ(big->elements[0].host_picture.head.size.y, 112);
    EXPECT_EQ(big->elements[1].pictures.size(), 2u);
    EXPECT_EQ(panel.find_gauge("h")->elements[0].host_picture.head.size.y, 20);
}

// Pictures are decoded once a module, bitmap and size: two switch modules'
// plates (one bitmap id, one size, their own labels) stay their own, and
// one plate at one width and two heights is two pictures. The origin a
// renderer shares pictures by tells them apart the same way.
TEST_F(PanelTest, APictureIsSharedOnlyByOneModulesBitmapAtOneSize) {
    run("place land \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\"\n"
        "place nav \"VORNAK_NAV_LT_SW!VORNAK NAV LT SW TOLVANE\"\n"
        "place low \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\" 0 0 33 20\n"
        "place again \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\"");
    const Picture& land = panel.find_gauge("land")->elements[0].picture;
    const Picture& nav = panel.find_gauge("nav")->elements[0].picture;
    const Picture& low = panel.find_gauge("low")->elements[0].picture;
    const Picture& again = panel.find_gauge("again")->elements[0].picture;
    ASSERT_EQ(std::tie(land.width, land.height), std::tie(nav.width, nav.height));
    EXPECT_TRUE(land.pixels != nav.pixels) << "each module's own plate";
    EXPECT_EQ(std::tie(low.width, low.height), std::make_tuple(33, 20));
    EXPECT_NE(land.origin, 0u);
    EXPECT_EQ(again.origin, land.origin) << "one module's bitmap at one size";
    EXPECT_NE(nav.origin, land.origin);
    EXPECT_NE(low.origin, land.origin);
    // Held once: the gauges showing it hold the one picture, and an icon's
    // list of pictures once for all of them.
    EXPECT_EQ(&again, &land);
    const SharedPictures& land_icons = panel.find_gauge("land")->elements[1].pictures;
    ASSERT_EQ(land_icons.size(), 2u);
    EXPECT_EQ(panel.find_gauge("again")->elements[1].pictures.data(), land_icons.data());
    EXPECT_NE(panel.find_gauge("low")->elements[1].pictures.data(), land_icons.data());
    EXPECT_NE(panel.find_gauge("nav")->elements[1].pictures.data(), land_icons.data());
}

TEST_F(PanelTest, KillWithdrawsTheClickAreasAndUnloadWaitsForIt) {
    run("place g \"VORNAK_PRIMER!VORNAK PRIMER SW TOLVANE\"");
    std::string error;
    EXPECT_FALSE(panel.unload_module("VORNAK_PRIMER", &error));
    EXPECT_EQ(error, "module VORNAK_PRIMER still has gauge g placed");
    run("kill g\nunload VORNAK_PRIMER");
    EXPECT_EQ(panel.find_module("VORNAK_PRIMER"), nullptr);
}

// Gauge code may kill or place gauges while a cycle runs (here the draw
// hook stands in for it): a killed gauge is not updated again, one placed
// waits for the next cycle.
TEST_F(PanelTest, AGaugeKilledDuringACycleIsSkippedAndOnePlacedWaitsForTheNext) {
    run("place a \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\"\n"
        "place b \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\"\n"
        "place c \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\"");
    std::vector<std::string> drawn;
    bool changed = false;
    panel.set_draw_hook([&](PlacedGauge& gauge) {
        drawn.push_back(gauge.id);
        if (changed) return;
        changed = true;
        std::string error;
        EXPECT_TRUE(panel.kill("b", &error)) << error;
        PlaceRequest request;
        request.id = "d";
        request.module = "VORNAK_L_LIGHT_SW";
        request.gauge = landing;
        EXPECT_NE(panel.place(request, &error), nullptr) << error;
    });
    panel.cycle(1);
    EXPECT_EQ(drawn, (std::vector<std::string>{"a", "c"}));
    drawn.clear();
    panel.cycle(1);
    EXPECT_EQ(drawn, (std::vector<std::string>{"a", "c", "d"}));
    panel.set_draw_hook(nullptr);
    EXPECT_EQ(panel.find_gauge("b"), nullptr);
}

// What a killed gauge held is free again: its id, and its share of the
// pixels all the gauges placed may hold.
TEST_F(PanelTest, AKilledGaugeGivesBackItsIdAndItsShareOfThePictures) {
    const char* const big = "marvik!ToggleYoke 0 0 4096 4096";
    run(std::string("place a ") + big + "\nplace b " + big);
    PlaceRequest third;
    third.id = "c";
    third.module = "marvik";
    third.gauge = "ToggleYoke";
    third.width = third.height = 4096;
    std::string error;
    EXPECT_EQ(panel.place(third, &error), nullptr);
    EXPECT_NE(error.find("the pictures of the gauges placed would hold"), std::string::npos) << error;
    run("kill a");
    EXPECT_EQ(panel.find_gauge("a"), nullptr);
    run(std::string("place c ") + big + "\nkill c\nplace a marvik!ToggleYoke");
    EXPECT_NE(panel.find_gauge("a"), nullptr);
    EXPECT_NE(panel.find_gauge("b"), nullptr);
    EXPECT_EQ(panel.find_gauge("c"), nullptr);
}

// A text gauge's code writes its text every cycle: only a text that
// differs from the one before moves the gauge's stamp, so a paint can skip
// a radio whose digits stay.
TEST_F(PanelTest, AGaugesStampMovesOnlyWhenItsTextChanged) {
    run("place adf brv_adf!adf_radio\ncycle 3");
    PlacedGauge* adf = panel.find_gauge("adf");
    ASSERT_NE(adf, nullptr);
    ASSERT_TRUE(adf->has_text);
    unsigned long long settled = adf->state_stamp;
    run("cycle 5");
    EXPECT_EQ(adf->state_stamp, settled) << "the same digits again";
    run("click adf 330 100\ncycle");
    EXPECT_NE(adf->state_stamp, settled) << "new digits";
    settled = adf->state_stamp;
    run("cycle 2");
    EXPECT_EQ(adf->state_stamp, settled);
}

// A painter that found every gauge current at some stamp looks again only
// at the gauges the panel says were stamped since: all of them, or it is
// told that the panel no longer knows.
TEST_F(PanelTest, ThePanelNamesTheGaugesStampedSinceAStamp) {
    run("place adf brv_adf!adf_radio\n"
        "place l \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\"\n"
        "place r \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\"\ncycle 3");
    PlacedGauge* adf = panel.find_gauge("adf");
    ASSERT_NE(adf, nullptr);
    unsigned long long since = Panel::stamps_issued();
    std::span<const Panel::StampedGauge> moved;
    ASSERT_TRUE(panel.stamped_since(since, moved));
    EXPECT_TRUE(moved.empty()) << "a steady panel";

    run("click adf 330 100\ncycle");
    ASSERT_TRUE(panel.stamped_since(since, moved));
    ASSERT_FALSE(moved.empty());
    for (const Panel::StampedGauge& entry : moved) {
        EXPECT_EQ(entry.gauge, adf);
        EXPECT_GT(entry.stamp, since);
    }
    EXPECT_EQ(moved.back().stamp, adf->state_stamp);

    // Far more moves than a panel of three gauges keeps.
    std::string clicks;
    for (int i = 0; i < 100; ++i) clicks += "click adf 330 100\ncycle\n";
    run(clicks);
    EXPECT_FALSE(panel.stamped_since(since, moved)) << "some were forgotten";
    unsigned long long recent = Panel::stamps_issued();
    run("click adf 330 100\ncycle");
    ASSERT_TRUE(panel.stamped_since(recent, moved));
    EXPECT_EQ(moved.size(), 1u);

    recent = Panel::stamps_issued();
    run("kill l");
    EXPECT_FALSE(panel.stamped_since(recent, moved)) << "a kill forgets them all";
    EXPECT_EQ(panel.position_of(*panel.find_gauge("r")), 1u);
    ASSERT_TRUE(panel.stamped_since(Panel::stamps_issued(), moved));
    EXPECT_TRUE(moved.empty());
}

}  // namespace

// The built tachometer on a panel, with hour files a script cannot write:
// a short file, and the meter's full wrap.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hour_file_helpers.h"
#include "host/core/needle_geometry.h"
#include "tests/support/panel_fixture.h"

namespace {

constexpr const char* place_tachometer = "place t ZEL.RPM.HRS!Halcor2K_Drennics_RPM";

// What `show` reports, by role.
struct Shown {
    double running = 0, tenths = 0, units = 0, tens = 0, hundreds = 0, thousands = 0, needle = 0;

    std::string reading() const {
        char text[64];
        std::snprintf(text, sizeof text, "%d%d%d%d.%d", int(thousands) / 6, int(hundreds) / 6, int(tens) / 6,
                      int(units) / 6, int(tenths) / 108);
        return text;
    }
};

class TachometerPanelTest : public PanelFixture {
protected:
    Shown show() {
        take_output();
        run("show t");
        std::vector<double> values;
        for (const std::string& line : take_output()) {
            size_t at = line.find("value=");
            if (at == std::string::npos) continue;
            std::string value = line.substr(at + 6);
            size_t comma = value.find(',');
            values.push_back(std::stod(comma == std::string::npos ? value : value.substr(comma + 1)));
        }
        Shown shown;
        if (values.size() != 7) {
            ADD_FAILURE() << "show gave " << values.size() << " values";
            return shown;
        }
        shown = {values[0], values[1], values[2], values[3], values[4], values[5], values[6]};
        return shown;
    }

    double needle_angle() { return panel.find_gauge("t")->elements.at(7).needle_angle; }

    ScratchFolder folder;
};

TEST_F(TachometerPanelTest, AnEightByteFileGivesTwoDrumsAndMinusOneForTheRest) {
    write_file("Halcor1.dat", le32({12, 30}));
    run(place_tachometer);
    run("cycle");
    Shown shown = show();
    EXPECT_EQ(shown.thousands, 12);
    EXPECT_EQ(shown.hundreds, 30);
    EXPECT_EQ(shown.tens, -1);
    EXPECT_EQ(shown.units, -1);
    EXPECT_EQ(shown.tenths, -1);
}

// `show` gives what the drums drew at the start of the last cycle.
TEST_F(TachometerPanelTest, TheMeterWrapsFrom9999_9To0000_0) {
    write_file("Halcor1.dat", le32({54, 54, 54, 54, 972}));
    run(place_tachometer);
    run("set 421 1\ncycle");
    EXPECT_EQ(show().reading(), "9999.9");
    run("cycle 107");
    Shown before = show();
    EXPECT_EQ(before.reading(), "9999.9");
    EXPECT_EQ(before.units, 59);
    EXPECT_EQ(before.tenths, 1079);
    run("cycle");
    Shown after = show();
    EXPECT_EQ(after.reading(), "0000.0");
    EXPECT_EQ(after.units, 0);
    EXPECT_EQ(after.tenths, 0);
    EXPECT_EQ(read_file("Halcor1.dat"), le32({0, 0, 0, 0, 1}));
}

// What a run ended right after the save of a roll count leaves: the count
// and the units drum one step short of it. The next run keeps the step.
TEST_F(TachometerPanelTest, ARunEndedAtTheLastCountOfTheHourKeepsTheHour) {
    write_file("Halcor1.dat", le32({0, 0, 0, 59, 1080}));
    run(place_tachometer);
    run("cycle");
    EXPECT_EQ(show().reading(), "0010.0");
}

TEST_F(TachometerPanelTest, ARunEndedDuringTheRollCountsOnToTheWholeHour) {
    write_file("Halcor1.dat", le32({0, 0, 0, 1, 1008}));
    run(place_tachometer);
    run("set 421 1\ncycle 73");
    EXPECT_EQ(read_file("Halcor1.dat"), le32({0, 0, 0, 6, 1}));
}

// The table's rows and turn_limit reach the host: from 0 rpm the needle
// turns 6 degrees an update until it points at the 2000 rpm row's target.
TEST_F(TachometerPanelTest, TheNeedleTurnsSixDegreesAnUpdateToItsTableRow) {
    run(place_tachometer);
    run("cycle");
    double at_zero = needle_angle();
    EXPECT_NEAR(at_zero, angle_towards({71, 71}, {24, 103}), 1e-9);
    run("set 135 " + std::to_string(65535.0 * 2000.0 / 2700.0) + "\ncycle");
    EXPECT_NEAR(needle_angle(), at_zero + 6.0, 1e-9);
    run("cycle 30");
    EXPECT_NEAR(show().needle, 2000.0, 1e-6);
    EXPECT_NEAR(needle_angle(), angle_towards({71, 71}, {88, 17}), 1e-6);
}

}  // namespace

// Panel configurations in the simulator's format: what a panel.cfg says
// and where its windows sit on the screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/panel_files/panel_config.h"
#include "tests/support/files.h"
#include "tests/support/panel_fixture.h"

namespace {

PanelConfig parsed(const std::string& text) {
    PanelConfig config;
    std::string error;
    EXPECT_TRUE(parse_panel_config(text, "panel.cfg", config, &error)) << error;
    return config;
}

TEST(PanelConfigTest, ReadsTheListedWindowsAndTheirKeys) {
    PanelConfig config = parsed(
        "// a panel\n"
        "[Window Titles]\n"
        "Window00=Main panel   // the first\n"
        "window01=Compass\n"
        "Window03=After the gap\n"
        "[Window00]\n"
        "FILE=Panel.bmp\n"
        "size_mm=400 ; and a comment\n"
        "gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 10, 20\n"
        "[WINDOW01]\n"
        "Ident=75\n"
        "visible=1\n"
        "position=2\n"
        "window_pos=0.25, 0.5\n"
        "window_size=0.5,0.25\n"
        "window_size_ratio=1.5\n"
        "background_color=16,32,48\n"
        "no_luminous=1\n"
        "nomenu=1\n"
        "sizeable=1\n"
        "zorder=3\n"
        "child_3d=1\n"
        "gauge03=marvik!Wiskey, 5, 6, 118\n"
        "[Window02]\n"
        "size_mm=10,10\n"
        "[Window03]\n"
        "size_mm=10,10\n"
        "[Views]\n"
        "eyepoint=1\n"
        "[Lighting]\n"
        "darkness=0.25\n");
    ASSERT_EQ(config.windows.size(), 2u) << "Window00 and Window01: the windows until the first gap";
    const PanelWindowConfig& main = config.windows[0];
    EXPECT_TRUE(main.main()) << "Window00 without an ident is the main panel";
    EXPECT_EQ(main.title, "Main panel");
    EXPECT_EQ(main.file, "Panel.bmp");
    EXPECT_EQ(main.size_mm_width, 400);
    EXPECT_FALSE(main.size_mm_height.has_value());
    EXPECT_EQ(main.position, 7) << "bottom centre when absent";
    ASSERT_EQ(main.gauges.size(), 1u);
    EXPECT_EQ(main.gauges[0].gauge, "VORNAK LNDG LT SW TOLVANE");
    EXPECT_EQ(main.gauges[0].line, 9);

    const PanelWindowConfig& compass = config.windows[1];
    EXPECT_EQ(compass.ident, 75);
    EXPECT_TRUE(compass.visible);
    EXPECT_EQ(compass.title, "Compass");
    EXPECT_EQ(compass.position, 2);
    EXPECT_EQ(compass.pos_x, 0.25);
    EXPECT_EQ(compass.pos_y, 0.5);
    EXPECT_EQ(compass.size_x, 0.5);
    EXPECT_EQ(compass.size_y, 0.25);
    EXPECT_EQ(compass.size_ratio, 1.5);
    EXPECT_EQ(compass.background_color, 0x102030u);
    EXPECT_TRUE(compass.no_luminous);
    EXPECT_TRUE(compass.nomenu);
    EXPECT_TRUE(compass.sizeable);
    EXPECT_EQ(compass.zorder, 3);
    ASSERT_EQ(compass.ignored.size(), 1u);
    EXPECT_EQ(compass.ignored[0], (std::pair<std::string, int>{"child_3d", 22}));
    ASSERT_EQ(compass.gauges.size(), 1u);
    EXPECT_EQ(panel_gauge_id(compass, compass.gauges[0]), "w01g03");
    EXPECT_DOUBLE_EQ(config.darkness, 0.25);

    // What is left alone, each once, at its line.
    std::string notes;
    for (const std::string& note : config.notes) notes += note + "\n";
    EXPECT_EQ(notes,
              "panel.cfg:5: Window3 comes after a gap in [Window Titles]: not loaded\n"
              "panel.cfg:22: key child_3d is not used by this host\n"
              "panel.cfg:24: [Window02] is not listed in [Window Titles]: not loaded\n"
              "panel.cfg:26: [Window03] is not listed in [Window Titles]: not loaded\n"
              "panel.cfg:28: [Views] is not used by this host\n");
}

TEST(PanelConfigTest, GaugeLineFields) {
    struct Case {
        const char* line;
        int x, y;
        std::optional<int> width, height;
        std::optional<std::string> parameter;
    } cases[] = {
        {"m!g, 1, 2", 1, 2, {}, {}, {}},
        {"m!g,1,2,30", 1, 2, 30, {}, {}},
        {"m!g, 1, 2, 30, 40", 1, 2, 30, 40, {}},
        {"m!g, 1, 2, 30, 40, 12", 1, 2, 30, 40, std::string("12")},
        {"m!g, -5, 2, , , 7, with, commas", -5, 2, {}, {}, std::string("7, with, commas")},
        {"m!g, 1, 2, 30, 40,", 1, 2, 30, 40, std::string("")},
        {"m!g, 1, 2, 30, 40, 12 // the yoke", 1, 2, 30, 40, std::string("12")},
    };
    for (const Case& c : cases) {
        PanelConfig config = parsed(std::string("[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=9,9\ngauge00=") +
                                    c.line + "\n");
        ASSERT_EQ(config.windows.at(0).gauges.size(), 1u) << c.line;
        const PanelGaugeLine& gauge = config.windows[0].gauges[0];
        EXPECT_EQ(gauge.module, "m") << c.line;
        EXPECT_EQ(gauge.gauge, "g") << c.line;
        EXPECT_EQ(gauge.x, c.x) << c.line;
        EXPECT_EQ(gauge.y, c.y) << c.line;
        EXPECT_EQ(gauge.width, c.width) << c.line;
        EXPECT_EQ(gauge.height, c.height) << c.line;
        EXPECT_EQ(gauge.parameter, c.parameter) << c.line;
    }
}

TEST(PanelConfigTest, MalformedLinesNameTheirLine) {
    // Each case follows "[Window Titles]\nWindow00=M\nWindow01=N\n[Window00]\n" (lines 1 to 4).
    struct Case {
        const char* lines;
        int line;
    } cases[] = {
        {"gauge00=nobang, 1, 2", 5},
        {"gauge00=m!g, 1", 5},
        {"gauge00=m!g, x, 2", 5},
        {"gauge00=m!g, 1, 2, 0", 5},
        {"ident=sev-enty", 5},
        {"visible=yes", 5},
        {"size_mm=0", 5},
        {"size_mm=10,20,30", 5},
        {"position=9", 5},
        {"position=100,20", 5},
        {"window_pos=0.5", 5},
        {"window_size=0,0.5", 5},
        {"window_size_ratio=-1", 5},
        {"background_color=102030", 5},
        {"background_color=1,2,256", 5},
        {"zorder=top", 5},
        {"no_luminous=yes", 5},
        {"file=", 5},
        {"\nposition=1\nposition=2", 7},
        {"gauge00=m!g, 1, 2\ngauge00=m!g, 3, 4", 6},
        {"just words", 5},
        {"[Windowette]", 5},
        {"[Window01", 5},
        {"[Window00]", 5},
        {"size_mm=9,9\n[Window01]\nident=7\n[Window02]\nident=7\n[Window01]", 10},
        {"ident=4\n[Window01]\nsize_mm=9,9\n\nident=4", 9},
        {"size_mm=9,9", 3},   // Window01 has no section: named at its title
    };
    for (const Case& c : cases) {
        PanelConfig config;
        std::string error;
        std::string text = std::string("[Window Titles]\nWindow00=M\nWindow01=N\n[Window00]\n") + c.lines + "\n";
        EXPECT_FALSE(parse_panel_config(text, "p.cfg", config, &error)) << c.lines;
        EXPECT_EQ(error.rfind("p.cfg:" + std::to_string(c.line) + ": ", 0), 0u) << c.lines << " -> " << error;
    }
    PanelConfig config;
    std::string error;
    EXPECT_FALSE(parse_panel_config("[Lighting]\ndarkness=2\n", "p.cfg", config, &error));
    EXPECT_FALSE(parse_panel_config("[Window Titles]\nWindow00=M\nWindow00=N\n[Window00]\nsize_mm=9,9\n", "p.cfg", config, &error));
    EXPECT_EQ(error.rfind("p.cfg:3: ", 0), 0u) << error;
}

// --- Where windows sit on the screen --------------------------------------

class PanelLayoutTest : public PanelFixture {
protected:
    // One window with the given keys on a 1000 x 800 screen.
    ScreenRect window_at(const std::string& keys) {
        PanelConfig config;
        config.screen_width = 1000;
        config.screen_height = 800;
        std::string error;
        EXPECT_TRUE(parse_panel_config("[Window Titles]\nWindow00=M\n[Window00]\n" + keys, "p.cfg", config, &error)) << error;
        EXPECT_TRUE(place_panel(panel, config, &error)) << error;
        return config.windows.empty() ? ScreenRect{} : config.windows[0].screen;
    }
};

TEST_F(PanelLayoutTest, PositionCodesAnchorTheWindowOnTheScreen) {
    // size_mm in pixels of a 1024-wide screen, scaled to 1000: 200 x 100 -> 195 x 98.
    const ScreenRect expected[] = {
        {0, 0, 195, 98},     {402, 0, 195, 98},   {805, 0, 195, 98},
        {0, 351, 195, 98},   {402, 351, 195, 98}, {805, 351, 195, 98},
        {0, 702, 195, 98},   {402, 702, 195, 98}, {805, 702, 195, 98},
    };
    for (int code = 0; code < 9; ++code) {
        ScreenRect got = window_at("size_mm=200,100\nposition=" + std::to_string(code) + "\n");
        const ScreenRect& want = expected[code];
        EXPECT_EQ(std::tie(got.x, got.y, got.width, got.height), std::tie(want.x, want.y, want.width, want.height))
            << "position=" << code;
    }
    ScreenRect absent = window_at("size_mm=200,100\n");
    EXPECT_EQ(std::tie(absent.x, absent.y), std::tie(expected[7].x, expected[7].y)) << "7 when absent";
}

TEST_F(PanelLayoutTest, WindowPosAndWindowSizeAreFractionsOfTheScreen) {
    struct Case {
        const char* keys;
        ScreenRect want;
    } cases[] = {
        {"size_mm=200,100\nwindow_size=0.5,0.25\nposition=0\n", {0, 0, 500, 200}},
        {"size_mm=200,100\nwindow_pos=0.1,0.2\nposition=8\n", {100, 160, 195, 98}},   // window_pos wins
        {"size_mm=200,100\nwindow_pos=0.1,0.2\nwindow_size=0.3,0.4\n", {100, 160, 300, 320}},
        {"size_mm=200,100\nwindow_size_ratio=2\nposition=0\n", {0, 0, 391, 195}},
        {"size_mm=200\nwindow_size=0.4,0.5\nposition=0\n", {0, 0, 400, 400}},   // H follows the window's shape
    };
    for (const Case& c : cases) {
        ScreenRect got = window_at(c.keys);
        EXPECT_EQ(std::tie(got.x, got.y, got.width, got.height), std::tie(c.want.x, c.want.y, c.want.width, c.want.height))
            << c.keys;
    }
    PanelConfig config;
    std::string error;
    ASSERT_TRUE(parse_panel_config("[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=200\n", "p.cfg", config, &error));
    EXPECT_FALSE(place_panel(panel, config, &error)) << "no height to take";
    EXPECT_EQ(error.rfind("p.cfg:3: ", 0), 0u) << error;
}

}  // namespace

namespace {

// A panel.cfg saved by an editor that starts files with a UTF-8
// byte-order mark and ends lines with CR alone reads as any other.
TEST(PanelConfigTest, AByteOrderMarkAndCarriageReturnsAreNoText) {
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("panel_config_bom-" + std::to_string(getpid()) + ".cfg");
    write_file(file, "\xEF\xBB\xBF[Window Titles]\rWindow00=Main\r[Window00]\rsize_mm=100,50\r");
    PanelConfig config;
    std::string error;
    EXPECT_TRUE(read_panel_config(file.string(), config, &error)) << error;
    std::filesystem::remove(file);
    ASSERT_EQ(config.windows.size(), 1u);
    EXPECT_EQ(config.windows[0].title, "Main");
    EXPECT_EQ(config.windows[0].size_mm_height, 50);
}

}  // namespace

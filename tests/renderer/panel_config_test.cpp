// Panel configurations: what a file says, what it places, which windows the
// panel picture shows, and the png command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "host/panel_config.h"
#include "host/renderer/panel_drawing.h"
#include "tests/support/panel_fixture.h"

namespace {

PanelConfig parsed(const std::string& text) {
    PanelConfig config;
    std::string error;
    EXPECT_TRUE(parse_panel_config(text, "panel.cfg", config, &error)) << error;
    return config;
}

TEST(PanelConfigTest, ReadsWindowsAndTheirGauges) {
    PanelConfig config = parsed(
        "// a panel\n"
        "[Window Titles]\n"
        "Window00=Main panel\n"
        "Window01=Compass\n"
        "[Window00]\n"
        "ident=MAIN_PANEL\n"
        "size=400,300\n"
        "gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 10, 20\n"
        "[WINDOW01]\n"
        "Ident=75\n"
        "visible=1\n"
        "position=500, 40\n"
        "background=102030\n"
        "file=compass.bmp\n"
        "gauge03=marvik!Wiskey, 5, 6, 118\n"
        "[Lighting]\n"
        "darkness=0.25\n");
    ASSERT_EQ(config.windows.size(), 2u);
    const PanelWindowConfig& main = config.windows[0];
    EXPECT_TRUE(main.main());
    EXPECT_EQ(main.title, "Main panel");
    EXPECT_EQ(main.width, 400);
    EXPECT_EQ(main.height, 300);
    ASSERT_EQ(main.gauges.size(), 1u);
    EXPECT_EQ(main.gauges[0].gauge, "VORNAK LNDG LT SW TOLVANE");
    const PanelWindowConfig& compass = config.windows[1];
    EXPECT_EQ(compass.ident, 75);
    EXPECT_TRUE(compass.visible);
    EXPECT_EQ(compass.title, "Compass");
    EXPECT_EQ(compass.x, 500);
    EXPECT_EQ(compass.y, 40);
    EXPECT_EQ(compass.background, 0x102030u);
    EXPECT_FALSE(compass.width.has_value());
    ASSERT_EQ(compass.gauges.size(), 1u);
    EXPECT_EQ(panel_gauge_id(compass, compass.gauges[0]), "w01g03");
    EXPECT_DOUBLE_EQ(config.darkness, 0.25);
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
    };
    for (const Case& c : cases) {
        PanelConfig config = parsed(std::string("[Window00]\ngauge00=") + c.line + "\n");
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
    const char* cases[] = {
        "gauge00=nobang, 1, 2",
        "gauge00=m!g, 1",
        "gauge00=m!g, x, 2",
        "gauge00=m!g, 1, 2, 0",
        "ident=seventy",
        "visible=yes",
        "size=10",
        "size=0,10",
        "position=1,2,3",
        "background=red",
        "gauge00=m!g, 1, 2\ngauge00=m!g, 3, 4",
        "just words",
    };
    for (const char* lines : cases) {
        PanelConfig config;
        std::string error;
        EXPECT_FALSE(parse_panel_config(std::string("[Window00]\n") + lines + "\n", "p.cfg", config, &error)) << lines;
        EXPECT_EQ(error.rfind("p.cfg:", 0), 0u) << error;
    }
    PanelConfig config;
    std::string error;
    EXPECT_FALSE(parse_panel_config("[Window01]\nident=7\n[Window02]\nident=7\n", "p.cfg", config, &error));
    EXPECT_FALSE(parse_panel_config("[Lighting]\ndarkness=2\n", "p.cfg", config, &error));
    EXPECT_FALSE(parse_panel_config("[Windowette]\n", "p.cfg", config, &error));
}

class PanelPictureTest : public PanelFixture {
protected:
    // The landing-light switch (33 x 56) on a 100 x 80 main panel and the
    // strobe switch in window 7, which starts hidden, to the right of it.
    void SetUp() override {
        config = parsed(
            "[Window00]\nsize=100,80\nbackground=204060\n"
            "gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 10, 10\n"
            "[Window01]\nident=7\nposition=120,0\nsize=50,70\nbackground=806040\n"
            "gauge00=VORNAK_STROBE_LT_SW!VORNAK STROBE LT SW TOLVANE, 5, 5\n");
        std::string error;
        ASSERT_TRUE(place_panel(panel, config, &error)) << error;
        drawing = std::make_unique<PanelDrawing>(panel, &config);
    }

    PanelConfig config;
    std::unique_ptr<PanelDrawing> drawing;
};

TEST_F(PanelPictureTest, ShowsTheWindowsThatAreShown) {
    run("cycle\n");
    PlacedGauge* strobe = panel.find_gauge("w01g00");
    ASSERT_NE(strobe, nullptr);
    EXPECT_EQ(strobe->window_id, 7);
    EXPECT_EQ(strobe->x, 125);

    const Image& hidden = drawing->paint();
    EXPECT_EQ(hidden.width, 170);
    EXPECT_EQ(hidden.height, 80);
    EXPECT_EQ(hidden.at(5, 5), 0xFF604020u) << "the main panel's background";
    EXPECT_EQ(hidden.at(121, 1), OPAQUE_BLACK) << "a hidden window leaves black";
    EXPECT_EQ(hidden.at(105, 75), OPAQUE_BLACK) << "outside every window";

    panel.panel_window_toggle(7);
    const Image& shown = drawing->paint();
    EXPECT_EQ(shown.at(121, 1), 0xFF406080u);
    const Image* strobe_image = drawing->renderer().image_of(*strobe);
    ASSERT_NE(strobe_image, nullptr);
    int opaque = 0;
    for (int y = 0; y < strobe->height; ++y)
        for (int x = 0; x < strobe->width; ++x) {
            std::uint32_t pixel = strobe_image->at(x, y);
            if (pixel >> 24 != 255) continue;
            ++opaque;
            EXPECT_EQ(shown.at(125 + x, 5 + y), pixel);
        }
    EXPECT_GT(opaque, 0);
}

TEST_F(PanelPictureTest, PngCommandWritesThePanel) {
    std::filesystem::path file = std::filesystem::temp_directory_path() / "panel_picture_test.png";
    std::filesystem::remove(file);
    drawing->add_commands(runner);
    run("cycle\npng " + file.string() + "\n");
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in.good());
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head + 1), 3), "PNG");
    auto be32 = [&](int at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
    EXPECT_EQ(be32(16), 170);
    EXPECT_EQ(be32(20), 80);
    std::filesystem::remove(file);

    EXPECT_FALSE(runner.run_text("test", "png\n"));
    EXPECT_FALSE(runner.run_text("test", "png /no/such/folder/x.png\n"));
}

class DefaultPanelTest : public PanelFixture {};

TEST_F(DefaultPanelTest, PlacesEveryGaugeOfEveryModule) {
    PanelConfig config;
    std::string error;
    ASSERT_TRUE(read_panel_config(DEFAULT_PANEL_FILE, config, &error)) << error;
    ASSERT_TRUE(place_panel(panel, config, &error)) << error;
    EXPECT_EQ(panel.gauges().size(), 27u);
    std::set<s32> idents;
    for (const PanelWindowConfig& window : config.windows) idents.insert(window.ident);
    EXPECT_EQ(idents, (std::set<s32>{0, 12, 50, 75, 225}));
    std::set<std::string> titles;
    for (const auto& gauge : panel.gauges()) titles.insert(gauge->module->name() + "!" + gauge->header->title);
    EXPECT_EQ(titles.size(), 27u);
    // The yoke toggle opens the window its parameter names.
    PlacedGauge* yoke = nullptr;
    for (const auto& gauge : panel.gauges())
        if (std::string(gauge->header->title) == "ToggleYoke") yoke = gauge.get();
    ASSERT_NE(yoke, nullptr);
    take_output();
    panel.pointer_event(*yoke, 5, 5, MOUSE_LEFT_PRESS);
    EXPECT_EQ(take_output(), std::vector<std::string>{"window 12 1"});
}

}  // namespace

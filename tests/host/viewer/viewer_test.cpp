// The viewer's pieces that need no display or sound device: where a window
// pixel lands on the panel, what the pointer sends to the click areas, the
// sound mixing, the keyboard's controls, the token inspector and the pacing
// of scripts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/panel_files/panel_config.h"
#include "host/panel_files/screen_shape.h"
#include "host/renderer/panel_drawing.h"
#include "host/viewer/flight_controls.h"
#include "host/viewer/layout_mode.h"
#include "host/viewer/overlay.h"
#include "host/viewer/pointer_input.h"
#include "host/viewer/script_player.h"
#include "host/renderer/click_areas.h"
#include "host/viewer/token_editor.h"
#include "host/viewer/tooltip_names.h"
#include "host/viewer/view_layout.h"
#include "host/viewer/wave_mixer.h"
#include "host/viewer/window_mover.h"
#include "tests/support/bmp_file.h"
#include "tests/support/files.h"
#include "tests/support/panel_fixture.h"

namespace {

// Compares whole lines, so "key 0x1020B 0" does not count a line that merely contains it.
int count_lines(const std::vector<std::string>& lines, const std::string& wanted) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), wanted));
}

// Keeps the log's order and drops lines of other kinds, such as "window 75 1", so a test can
// compare the key events alone. Searching backwards from position 0 can match at the line's start
// and nowhere else, which makes it a prefix test.
std::vector<std::string> key_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> keys;
    for (const std::string& line : lines)
        if (line.rfind("key ", 0) == 0) keys.push_back(line);
    return keys;
}

// --- Window pixels to panel pixels -------------------------------------

TEST(ViewLayoutTest, FitsThePictureKeepingItsShapeAndMapsPixelsAsPlacedPicturesScale) {
    struct Case {
        int picture_w, picture_h, area_w, area_h;
        ViewRect shown;
    };
    // The picture takes the smaller of the two scales and what is left over is split between both
    // sides. In the third case 150/200 = 0.75 is smaller than 100/100, so 200 x 100 becomes 150 x
    // 75; 25 rows are left and 12 of them go above, the half rounded down.
    const Case cases[] = {
        {200, 100, 400, 200, {0, 0, 400, 200}},     // twice the size
        {200, 100, 400, 400, {0, 100, 400, 200}},   // bands above and below
        {200, 100, 150, 100, {0, 12, 150, 75}},     // smaller, bands
        {200, 100, 600, 100, {200, 0, 200, 100}},   // bands left and right
    };
    for (const Case& c : cases) {
        ViewLayout layout = ViewLayout::fit(c.picture_w, c.picture_h, 0, 0, {0, 0, c.area_w, c.area_h});
        EXPECT_EQ(layout.shown.x, c.shown.x) << c.area_w << "x" << c.area_h;
        EXPECT_EQ(layout.shown.y, c.shown.y) << c.area_w << "x" << c.area_h;
        EXPECT_EQ(layout.shown.width, c.shown.width) << c.area_w << "x" << c.area_h;
        EXPECT_EQ(layout.shown.height, c.shown.height) << c.area_w << "x" << c.area_h;
        // Every panel pixel has a first window pixel that maps back to it.
        for (int px = 0; px < c.picture_w; px += 7) {
            // Half the column is a valid row because the picture is twice as wide as it is high:
            // the last column tried, 196, gives row 98 of 100. The step of 7 keeps the loop short
            // while it still meets odd and even pixels.
            int wx, wy, back_x, back_y;
            layout.panel_to_window(px, px / 2, wx, wy);
            if (!layout.window_to_panel(wx, wy, back_x, back_y)) continue;   // a shrunk picture drops some
            // At the picture's own size or larger the way there and back must be exact. Shrunk,
            // several panel pixels share a window pixel, so coming back one pixel off is allowed.
            EXPECT_LE(std::abs(back_x - px), c.picture_w > c.shown.width ? 1 : 0);
        }
    }
}

TEST(ViewLayoutTest, MapsThroughTheOriginAndKeepsPointsOutsideForDrags) {
    // A picture 300 x 100 whose top-left is panel pixel (-50, 20), shown at
    // half size from window pixel 10, 10.
    ViewLayout layout = ViewLayout::fit(300, 100, -50, 20, {10, 10, 150, 50});
    // The mapping takes off the window offset, scales, then adds the origin. Window pixel 159, 59
    // is 149, 49 into the shown picture, which doubles to 298, 98, and with the origin -50, 20
    // gives panel pixel 248, 118.
    int px, py;
    ASSERT_TRUE(layout.window_to_panel(10, 10, px, py));
    EXPECT_EQ(px, -50);
    EXPECT_EQ(py, 20);
    ASSERT_TRUE(layout.window_to_panel(159, 59, px, py));   // each window pixel covers two
    EXPECT_EQ(px, 248);
    EXPECT_EQ(py, 118);
    // The right edge is exclusive: the picture starts at 10 and is 150 wide, so 159 is its last
    // column and 160 the first one outside.
    EXPECT_FALSE(layout.window_to_panel(160, 30, px, py));
    EXPECT_FALSE(layout.window_to_panel(9, 30, px, py));
    // Left of the picture the mapping goes on below the origin, rounding down.
    layout.window_to_panel_unclipped(9, 9, px, py);
    // One window pixel left of and above the picture is two panel pixels: -50 - 2 = -52 and 20 - 2
    // = 18. A drag that leaves the picture so keeps getting usable coordinates.
    EXPECT_EQ(px, -52);
    EXPECT_EQ(py, 18);
}

// --- The shape of the panel's screen ------------------------------------

// 4:3 unless the main panel is sized to the whole screen and its bitmap,
// else its size_mm=W,H, says otherwise.
TEST(ScreenShapeTest, IsFourByThreeUnlessTheMainPanelFillsTheScreenWithAnotherShape) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("screen_shape_test-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "Art");
    write_file(folder / "Art" / "Wide.bmp", bmp(32, 18, std::vector<std::uint32_t>(32 * 18, 0x404040)));
    write_file(folder / "broken.bmp", "BM not a bitmap");
    struct Case {
        const char* why;
        const char* main;   // the [Window00] lines
        int width, height;
    } cases[] = {
        {"the bitmap's shape, found without regard to case", "window_size=1.0,1.0\nfile=art\\wide.bmp\nsize_mm=200,120\n", 32, 18},
        {"size_mm's, without a bitmap", "window_size=1,1\nsize_mm=200,120\n", 200, 120},
        {"size_mm's, the bitmap unreadable", "window_size=1,1\nfile=broken.bmp\nsize_mm=300,100\n", 300, 100},
        {"the first file_WIDTH= without file=", "window_size=1,1\nfile_1024=Art/Wide.bmp\n", 32, 18},
        {"within a hundredth of the whole screen", "window_size=0.995,1.01\nsize_mm=200,120\n", 200, 120},
        {"nothing to take a shape from", "window_size=1,1\n", 4, 3},
        {"not the whole screen", "window_size=1.0,0.9\nsize_mm=200,120\n", 4, 3},
        {"the width alone keeps the window's shape", "window_size=1.0\nsize_mm=200,120\n", 4, 3},
        {"sized by its bitmap", "file=art/wide.bmp\n", 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        write_file(folder / "panel.cfg", std::string("[Window Titles]\nWindow00=Main\nWindow01=Other\n[Window00]\n") + c.main +
                                             "[Window01]\nident=75\nwindow_size=1,1\nsize_mm=100,10\n");
        PanelConfig config;
        std::string error;
        ASSERT_TRUE(read_panel_config(folder.string(), config, &error)) << error;
        ScreenShape shape = panel_screen_shape(config);
        EXPECT_EQ(shape.width, c.width);
        EXPECT_EQ(shape.height, c.height);
    }
    fs::remove_all(folder);
}

TEST(ScreenShapeTest, TheFittedScreenIsTheLargestOfItsShapeInsideTheArea) {
    struct Case {
        ScreenShape shape;
        int width, height, fitted_width, fitted_height;
    } cases[] = {
        {{4, 3}, 1920, 1080, 1440, 1080}, {{4, 3}, 1280, 1024, 1280, 960}, {{4, 3}, 1366, 768, 1024, 768},
        {{4, 3}, 800, 600, 800, 600},     {{16, 9}, 1024, 768, 1024, 576}, {{4, 3}, 1001, 1, 1, 1},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        fit_screen(c.shape, c.width, c.height, w, h);
        EXPECT_EQ(w, c.fitted_width) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.fitted_height) << c.width << "x" << c.height;
    }
}

namespace fs = std::filesystem;

// --- The layout mode ----------------------------------------------------

// A main panel of 400 x 240 units on an 800 x 480 screen (2 pixels a unit),
// a loaded switch and another maker's gauge (a placeholder), and a window
// of its own over it.
class LayoutModeTest : public PanelFixture {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("layout_mode_test-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        write_file(folder / "panel.cfg", TEXT);
        std::string error;
        ASSERT_TRUE(mode.open((folder / "panel.cfg").string(), &error)) << error;
        place();
    }
    void TearDown() override { fs::remove_all(folder); }
    // As the viewer does after each edit.
    void place() {
        for (std::string id : ids()) panel.kill(id, nullptr);
        placed = mode.edit().config();
        placed.screen_width = 800;
        placed.screen_height = 480;
        PlacePanelOptions options;
        options.placeholders = true;
        options.print_warnings = false;
        std::string error;
        ASSERT_TRUE(place_panel(panel, placed, &error, options)) << error;
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> list;
        for (const auto& gauge : panel.gauges()) list.push_back(gauge->id);
        return list;
    }
    std::string line_of(const std::string& id) { return mode.edit().line_text(mode.edit().gauge(id)->line); }
    // A press, a drag and a release, in screen pixels.
    bool drag(int x, int y, int dx, int dy, bool shift = false) {
        if (!mode.press(panel, placed, x, y, LAYOUT_HANDLE_PIXELS)) return false;
        mode.drag_to(x + dx / 2, y + dy / 2, shift);
        mode.drag_to(x + dx, y + dy, shift);
        std::string status;
        bool done = mode.release(&status);
        if (done) place();
        return done;
    }

    static constexpr const char* TEXT =
        "[Window Titles]\n"
        "Window00=Main\n"
        "Window01=Clock\n"
        "[Window00]\n"
        "size_mm=400,240\n"
        "window_size=1.0,1.0\n"
        "window_pos=0,0\n"
        "gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 20, 20\n"
        "gauge01=OTHER_MAKER!Clock, 300, 100, 40, 40   ; theirs\n"
        "[Window01]\n"
        "ident=75\n"
        "visible=1\n"
        "size_mm=100,60\n"
        "window_pos=0.5,0.5\n"
        "window_size=0.25,0.25\n"
        "gauge00=OTHER_MAKER!Clock, 0, 10, 20, 20\n";
    fs::path folder;
    LayoutMode mode;
    PanelConfig placed;
};

// What a press takes: the gauge on top, its bottom-right corner, a
// window's edge or body; the main panel's bare body is nothing to drag.
TEST_F(LayoutModeTest, APressTakesTheGaugeItsCornerAWindowsEdgeOrBody) {
    using Part = LayoutMode::Part;
    const struct {
        int x, y;
        Part part;
        const char* id;
        int edges;
        bool window_only = false;
    } cases[] = {
        {610, 210, Part::gauge, "w00g01", 0},          // the placeholder: 600, 200 to 680, 280
        {677, 277, Part::gauge_corner, "w00g01", 0},
        {45, 45, Part::gauge, "w00g00", 0},            // the switch, loaded, at 40, 40
        {500, 300, Part::window_body, "", 0},          // the window: 400, 240 to 600, 360
        {598, 300, Part::window_edge, "", LayoutMode::EDGE_RIGHT},
        {401, 359, Part::window_edge, "", LayoutMode::EDGE_LEFT | LayoutMode::EDGE_BOTTOM},
        {200, 400, Part::none, "", 0},
        {2, 300, Part::window_edge, "", LayoutMode::EDGE_LEFT},   // the main panel is sized by its edges
        // The window's clock: 400, 260 to 440, 300, along its left edge, which comes first.
        {420, 280, Part::gauge, "w01g00", 0},
        {402, 280, Part::window_edge, "", LayoutMode::EDGE_LEFT},
        {420, 280, Part::window_body, "", 0, true},   // Ctrl: the window its gauges cover
    };
    for (const auto& c : cases) {
        LayoutMode::Target target = mode.target_at(panel, placed, c.x, c.y, LAYOUT_HANDLE_PIXELS, c.window_only);
        EXPECT_EQ(target.part, c.part) << c.x << ", " << c.y;
        EXPECT_EQ(target.id, c.id) << c.x << ", " << c.y;
        EXPECT_EQ(target.edges, c.edges) << c.x << ", " << c.y;
    }
}

// A gauge dragged moves by the pixels over its window's pixels a unit, the
// grid snapping it when on; its corner sizes it, Shift keeping its shape;
// a window's body sets window_pos and its edge window_size; the arrows
// nudge; each is one step of undo, which restores the bytes.
TEST_F(LayoutModeTest, DragsAndNudgesEditTheLinesInTheWindowsOwnUnits) {
    const std::string before = mode.edit().bytes();
    ASSERT_TRUE(drag(610, 210, 31, -20));   // 15.5 units right: rounded to 16
    EXPECT_EQ(line_of("w00g01"), "gauge01=OTHER_MAKER!Clock, 316, 90, 40, 40   ; theirs");
    std::vector<LayoutMode::Outline> outlines;
    mode.outlines(panel, placed, outlines);
    auto found = std::find_if(outlines.begin(), outlines.end(), [](const auto& o) { return o.selected; });
    ASSERT_NE(found, outlines.end());
    EXPECT_EQ(found->area.x, 632) << "drawn where the file now places it";
    EXPECT_EQ(found->label, "Window00 gauge01: OTHER_MAKER!Clock, 316, 90, 40, 40");

    ASSERT_TRUE(drag(711, 259, 40, 10));             // the corner, at 712, 260 now
    EXPECT_EQ(line_of("w00g01"), "gauge01=OTHER_MAKER!Clock, 316, 90, 60, 45   ; theirs");
    std::string status;
    ASSERT_TRUE(mode.undo(&status));
    place();
    ASSERT_TRUE(drag(711, 259, 40, 10, true));       // Shift: the shape kept, the wider change leads
    EXPECT_EQ(line_of("w00g01"), "gauge01=OTHER_MAKER!Clock, 316, 90, 60, 60   ; theirs");

    // The switch has no size in its line: its corner gives it the size it is placed at, changed.
    PlacedGauge* sw = panel.find_gauge("w00g00");
    ASSERT_NE(sw, nullptr);
    int sw_w = sw->width / 2, sw_h = sw->height / 2;
    ASSERT_TRUE(drag(sw->x + sw->width - 1, sw->y + sw->height - 1, 20, 0));
    EXPECT_EQ(line_of("w00g00"), "gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 20, 20, " +
                                     std::to_string(sw_w + 10) + ", " + std::to_string(sw_h));

    mode.toggle_snap();
    ASSERT_TRUE(drag(640, 200, 14, 9));              // 7 and 4.5 units: 323, 95 snapped to 320, 100
    EXPECT_EQ(line_of("w00g01"), "gauge01=OTHER_MAKER!Clock, 320, 100, 60, 60   ; theirs");
    mode.toggle_snap();
    ASSERT_TRUE(mode.nudge(-1, 10, &status));
    EXPECT_EQ(line_of("w00g01"), "gauge01=OTHER_MAKER!Clock, 319, 110, 60, 60   ; theirs");
    place();

    // The window: its body moves it (fractions of the 800 x 480 screen), its right edge sizes it.
    ASSERT_TRUE(drag(450, 300, -80, 48));
    EXPECT_EQ(mode.edit().line_text(mode.edit().window(1)->pos_line), "window_pos=0.4,0.6");
    ASSERT_TRUE(drag(519, 350, 100, 0));              // its right edge, now at 520
    EXPECT_EQ(mode.edit().line_text(mode.edit().window(1)->size_line), "window_size=0.375,0.25");
    EXPECT_EQ(mode.edit().line_text(mode.edit().window(1)->pos_line), "window_pos=0.4,0.6");

    // A press that does not move edits nothing.
    EXPECT_FALSE(drag(640, 230, 0, 0));
    while (mode.edit().can_undo()) ASSERT_TRUE(mode.undo(&status));
    EXPECT_EQ(mode.edit().bytes(), before);
}

// Delete removes the selected gauge's line, Insert's choice adds one in
// the window under the pointer, in its units; undo and redo step through.
TEST_F(LayoutModeTest, AGaugeIsRemovedAndAddedInTheWindowUnderThePointer) {
    std::string status;
    EXPECT_FALSE(mode.remove_selected(&status)) << "nothing selected";
    ASSERT_TRUE(mode.press(panel, placed, 610, 210, LAYOUT_HANDLE_PIXELS));
    mode.release(&status);
    ASSERT_TRUE(mode.remove_selected(&status));
    EXPECT_EQ(status, "Window00 gauge01 removed");
    EXPECT_EQ(mode.edit().gauge("w00g01"), nullptr);
    place();
    // In the window (400, 240 on the screen, 2 pixels a unit there too): unit 30, 20.
    ASSERT_TRUE(mode.add(placed, "VORNAK_STROBE_LT_SW", "VORNAK STROBE LT SW TOLVANE", 460, 280, &status)) << status;
    EXPECT_EQ(mode.selected(), "w01g01");
    EXPECT_EQ(line_of("w01g01"), "gauge01=VORNAK_STROBE_LT_SW!VORNAK STROBE LT SW TOLVANE, 30, 20");
    EXPECT_EQ(mode.edit().gauge("w01g01")->line, mode.edit().gauge("w01g00")->line + 1) << "after the window's last";
    place();
    EXPECT_NE(panel.find_gauge("w01g01"), nullptr);
    ASSERT_TRUE(mode.undo(&status));
    ASSERT_TRUE(mode.undo(&status));
    EXPECT_EQ(mode.edit().bytes(), std::string(TEXT));
    ASSERT_TRUE(mode.redo(&status));
    EXPECT_EQ(mode.edit().gauge("w00g01"), nullptr);

    std::vector<std::string> choices = module_gauge_list(panel);
    EXPECT_NE(std::find(choices.begin(), choices.end(), "VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE"), choices.end());
    // By module file, each module's gauges in its own order.
    EXPECT_TRUE(std::is_sorted(choices.begin(), choices.end(), [](const std::string& a, const std::string& b) {
        return a.substr(0, a.find('!')) < b.substr(0, b.find('!'));
    }));
}

// --- Which gauge is under a point --------------------------------------

class GaugeAtTest : public PanelFixture {
protected:
    // Lays a 120 x 100 window over the top left corner of the 300 x 200 main panel, so that it
    // covers the landing switch at 10, 10 but not the strobe switch at 200, 10. Parsing has to
    // come before placing, which puts the gauges on the panel under ids made of window and gauge
    // number, such as w01g00. A fatal failure here keeps the test body from running.
    void SetUp() override {
        std::string error;
        // At 1024 wide the windows' pixels are the screen's.
        ASSERT_TRUE(parse_panel_config("[Window Titles]\nWindow00=Main\nWindow01=Nav\n"
                                       "[Window00]\n"
                                       "ident=0\n"
                                       "size_mm=300,200\n"
                                       "position=0\n"
                                       "gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 10, 10\n"
                                       "gauge01=VORNAK_STROBE_LT_SW!VORNAK STROBE LT SW TOLVANE, 200, 10\n"
                                       "[Window01]\n"
                                       "ident=75\n"
                                       "visible=1\n"
                                       "position=0\n"
                                       "size_mm=120,100\n"
                                       "gauge00=VORNAK_NAV_LT_SW!VORNAK NAV LT SW TOLVANE, 60, 50\n",
                                       "panel.cfg", config, &error))
            << error;
        ASSERT_TRUE(place_panel(panel, config, &error)) << error;
    }
    // Stays alive for the whole test because hit testing and window moving work on it after SetUp,
    // and the mover changes its window positions and paint order.
    PanelConfig config;
};

// The points are chosen against the layout in SetUp. 65, 55 is 5, 5 into the nav switch; 15, 15 is
// inside the landing switch and also inside the window above it; 205, 15 is beyond that window's
// 120 columns; 250, 150 is bare main panel.
TEST_F(GaugeAtTest, AShownWindowCoversThePanelBeneathItAndAHiddenOneDoesNot) {
    PlacedGauge* nav = panel.find_gauge("w01g00");
    PlacedGauge* landing = panel.find_gauge("w00g00");
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(gauge_at(panel, &config, 65, 55), nav);
    // The window's background hides the landing switch under it.
    EXPECT_EQ(gauge_at(panel, &config, 15, 15), nullptr);
    EXPECT_EQ(gauge_at(panel, &config, 205, 15), panel.find_gauge("w00g01"));
    EXPECT_EQ(gauge_at(panel, &config, 250, 150), nullptr);
    // Takes the window's ident from the configuration, 75, and not its index, 1. With the window
    // hidden the same two points swap their answers.
    panel.panel_window_toggle(75);
    EXPECT_EQ(gauge_at(panel, &config, 15, 15), landing);
    EXPECT_EQ(gauge_at(panel, &config, 65, 55), nullptr);
}

// A window dragged by its background takes its gauges along, stays on the
// screen, comes to the front; the main panel stays put.
TEST_F(GaugeAtTest, ADraggedWindowCarriesItsGaugesAndStaysOnTheScreen) {
    PlacedGauge* nav = panel.find_gauge("w01g00");
    ASSERT_NE(nav, nullptr);
    // The answer is an index into config.windows: 1 for the window in front, 0 for the main panel,
    // and -1 where neither lies.
    ASSERT_EQ(window_at(panel, config, 65, 55), 1);
    EXPECT_EQ(window_at(panel, config, 250, 150), 0);
    EXPECT_EQ(window_at(panel, config, 900, 700), -1);
    // Taken while the window stands at 0, 0, so these are also the gauge's offsets within its
    // window. The check after the second drag relies on that.
    int nav_x = nav->x, nav_y = nav->y;

    WindowMover mover(panel, config);
    // The first argument is the window's index, the others the screen point where it is taken hold
    // of. A drag moves the window by the distance from that point: 410 - 10 = 400 and 310 - 10 =
    // 300.
    mover.grab(1, 10, 10);
    ASSERT_TRUE(mover.dragging());
    // The last entry in the paint order is painted over the others, so taking hold of a window is
    // enough to bring it to the front, before it has moved at all.
    EXPECT_EQ(config.paint_order.back(), 1u);
    mover.drag_to(410, 310);   // 400 right, 300 down
    EXPECT_EQ(config.windows[1].screen.x, 400);
    EXPECT_EQ(config.windows[1].screen.y, 300);
    EXPECT_EQ(nav->x, nav_x + 400);
    EXPECT_EQ(nav->y, nav_y + 300);
    // The nav switch went from 60, 50 to 460, 350, so this point is again 5, 5 into it. Hit
    // testing must use the moved position, and the spot the window left must show the main panel's
    // switch once more.
    EXPECT_EQ(gauge_at(panel, &config, 465, 355), nav);
    EXPECT_EQ(gauge_at(panel, &config, 15, 15), panel.find_gauge("w00g00")) << "uncovered";
    // Past the screen's edges it stops at them, whole.
    mover.drag_to(5000, -5000);
    // The limit applies to the window's whole rectangle: far to the right its right edge meets the
    // screen's, and far up its top stops at row 0. The gauge keeps its offset, so it is moved by
    // the limited distance and not by the pointer's.
    EXPECT_EQ(config.windows[1].screen.x, config.screen_width - config.windows[1].screen.width);
    EXPECT_EQ(config.windows[1].screen.y, 0);
    EXPECT_EQ(nav->x - config.windows[1].screen.x, nav_x);
    mover.release();
    EXPECT_FALSE(mover.dragging());

    // Closed while carried (its key), the drag ends where it was.
    mover.grab(1, config.windows[1].screen.x, 0);
    panel.panel_window_toggle(75);
    mover.drag_to(0, 0);
    EXPECT_FALSE(mover.dragging());
    // The window was grabbed at its own left edge, so a drag still alive would have carried it to
    // column 0 with the pointer. Any other column shows that closing it ended the drag before the
    // move was applied.
    EXPECT_NE(config.windows[1].screen.x, 0);
    // The main panel is never taken.
    mover.grab(0, 10, 10);
    EXPECT_FALSE(mover.dragging());
    // The main panel also stays put when the move is asked for directly, without a mover.
    move_window(panel, config, 0, 50, 50);
    EXPECT_EQ(config.windows[0].screen.x, 0);
}

// --- The pointer ---------------------------------------------------------

class PointerTest : public PanelFixture {
protected:
    // Bound to the fixture's panel, which exists by now because the base class is constructed
    // before this member.
    PointerInput pointer{panel};

    // One round is what a viewer cycle does for the pointer: first the waiting repeats and moves
    // are sent, then the panel updates. Tests that count cycles depend on this order, since a
    // repeat due in a cycle is logged within that same round.
    void cycles(int count) {
        for (int i = 0; i < count; ++i) {
            pointer.before_cycle();
            panel.cycle(1);
        }
    }
};

TEST_F(PointerTest, APlainAreaTakesThePressOnceHoweverLongItIsHeld) {
    run("place l \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\" 0 0\ncycle 1");
    // Empties the log, so the lines taken at the end come from the pointer and not from placing
    // the gauge.
    take_output();
    pointer.press(*panel.find_gauge("l"), 10, 10);
    // Well past the repeat delay: the step area in the player's hold test has sent three repeats
    // within 14 cycles. A missing repeat here is therefore due to the kind of area and not to too
    // short a wait.
    cycles(40);
    pointer.release();
    std::vector<std::string> out = take_output();
    EXPECT_EQ(key_lines(out), std::vector<std::string>{"key 0x1020B 0"});
    EXPECT_EQ(pointer.repeats_sent(), 0);
}

// The press sends its event at once and does not count as a repeat. The first repeat comes when
// the delay is complete and the others follow at the fixed interval, so after the silent delay
// less one cycle, 1 + 2 intervals bring exactly three: at the delay, one interval later and two
// intervals later.
TEST_F(PointerTest, AHeldStepAreaRepeatsAfterTheDelayWhileThePointerStaysOnIt) {
    run("place t marvik!TrimVmove 0 0\ncycle 1");
    take_output();
    PlacedGauge& trim = *panel.find_gauge("t");
    pointer.press(trim, 35, 10);   // the upper half
    EXPECT_EQ(key_lines(take_output()).size(), 1u);
    cycles(REPEAT_DELAY_CYCLES - 1);
    EXPECT_TRUE(key_lines(take_output()).empty());
    cycles(1 + 2 * REPEAT_EVERY_CYCLES);
    EXPECT_EQ(key_lines(take_output()), std::vector<std::string>(3, "key 0x10047 0"));
    // Slid onto the lower half: that area was not pressed, nothing repeats.
    pointer.drag_to(35, 80);
    cycles(3 * REPEAT_EVERY_CYCLES);
    EXPECT_TRUE(key_lines(take_output()).empty());
    pointer.release();
    // A full delay and an interval after the release leave time for a repeat to show up if letting
    // go had not ended the press.
    cycles(REPEAT_DELAY_CYCLES + REPEAT_EVERY_CYCLES);
    EXPECT_TRUE(key_lines(take_output()).empty());
    EXPECT_EQ(pointer.repeats_sent(), 3);
}

TEST_F(PointerTest, ALeverFollowsTheLatestPointerOncePerCycleAndStopsAtItsAreasEnds) {
    run("place p pellomar!THRT 0 0\ncycle 1");
    take_output();
    PlacedGauge& lever = *panel.find_gauge("p");
    // The slot's travel is rows 9 to 131 of the lever's 167; its area starts at row 24.
    pointer.press(lever, 40, 120);
    // A lever reacts to the press itself, before any cycle has run. That line is taken out here so
    // that the counts below hold moves alone.
    std::vector<std::string> pressed = key_lines(take_output());
    ASSERT_EQ(pressed.size(), 1u) << "the lever takes the press";
    // Three moves within one cycle: only the last is sent.
    pointer.drag_to(40, 110);
    pointer.drag_to(40, 100);
    pointer.drag_to(40, 90);
    cycles(1);
    run("drag p 40 90");   // what the script sends for the same place
    std::vector<std::string> moved = key_lines(take_output());
    // One line is the pointer's and one the script's. Comparing them spares the test from writing
    // down the lever's value for row 90, and ties both ways of moving a lever to the same result.
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0], moved[1]);
    EXPECT_EQ(pointer.moves_sent(), 1);
    // Far above the lever: held at the area's top row, which still sets it.
    pointer.drag_to(40, -500);
    cycles(1);
    // The pointer at row -500 is brought back to row 24, the first of the lever's area, so the
    // script's drag to that row must log the same event.
    run("drag p 40 24");
    moved = key_lines(take_output());
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0], moved[1]);
    // A move still pending goes out with the release.
    pointer.drag_to(40, 100);
    pointer.release();
    // No cycle runs between the move and the release, so this line can only come from the release.
    // Without it the lever would stay short of where the hand let go.
    EXPECT_EQ(key_lines(take_output()).size(), 1u);
}

TEST_F(PointerTest, ShapesAndHelpTextFollowTheAreaAndGaugeUnderThePointer) {
    run("place k pellomar!IGNS 0 0\nplace s marvik!start 600 0\nplace p pellomar!THRT 100 0\ncycle 1");
    PlacedGauge& key = *panel.find_gauge("k");
    PlacedGauge& lever = *panel.find_gauge("p");
    struct Case {
        PlacedGauge* gauge;
        int x, y, shape;
    };
    const Case cases[] = {
        {&key, 10, 20, 2},          // the key's left half turns it towards off
        {&key, 40, 20, 1},          // the right half towards start
        {&key, 2, 2, POINTER_SHAPE_NONE},   // on the gauge, outside its areas
        {&lever, 40, 100, 5},
        {nullptr, 0, 0, POINTER_SHAPE_NONE},
    };
    for (const Case& c : cases) {
        pointer.hover(c.gauge, c.x, c.y);
        EXPECT_EQ(pointer.pointer_shape(), c.shape) << c.x << "," << c.y;
    }
    pointer.hover(&lever, 40, 100);
    cycles(HELP_AFTER_CYCLES - 1);
    EXPECT_EQ(pointer.help_text_due(), 0u);
    cycles(1);
    EXPECT_EQ(pointer.help_text_due(), 0xAB6Cu);
    EXPECT_STREQ(help_text_name(0xAB6C), "Throttle");
    // Pressed: no help, and the shape stays the pressed area's off the gauge.
    pointer.press(lever, 40, 100);
    EXPECT_EQ(pointer.help_text_due(), 0u);
    pointer.hover(nullptr, 0, 0);
    EXPECT_EQ(pointer.pointer_shape(), 5);
    pointer.release();
    // The same id on two gauges names neither.
    EXPECT_EQ(gauge_help_text_id(key), 0xAB4Du);
    EXPECT_EQ(help_text_name(0xAB4D), nullptr);
}

// The key switch is spring-loaded at START: the button that turned it there
// comes up, and the key steps back to BOTH; nothing else springs.
TEST_F(PointerTest, LetGoAfterTurningTheKeyToStartItSpringsBackToBoth) {
    run("place s marvik!start 0 0\nplace i pellomar!IGNS 100 0\ncycle 1");
    struct Case {
        const char* why;
        const char* gauge;
        int x, y, key_before, held_cycles;
        std::vector<std::string> keys;   // the press's, its repeats' and the release's
        int key_after;
    };
    // Token 132 holds the key's position, 3 at BOTH and 4 at START. Event 0x10063 turns it one
    // step up, 0x10062 one step down and 0x102B0 straight to START. Held from 2, the press gives
    // 3, the first repeat 4, and the release brings it back to 3. The last case begins at 4 and
    // stays there, because that press did not turn the key.
    const Case cases[] = {
        {"start's right half at BOTH", "s", 60, 30, 3, 0, {"key 0x102B0 0", "key 0x10062 0"}, 3},
        {"the ignition key's right half", "i", 40, 40, 3, 0, {"key 0x10063 0", "key 0x10062 0"}, 3},
        {"held from one magneto, repeating into START", "i", 40, 40, 2, REPEAT_DELAY_CYCLES,
         {"key 0x10063 0", "key 0x10063 0", "key 0x10062 0"}, 3},
        {"not at START: nothing springs", "s", 60, 30, 1, 0, {"key 0x10063 0"}, 2},
        {"the left half, from START", "s", 10, 30, 4, 0, {"key 0x10062 0"}, 3},
        {"at START already, a press outside the areas", "i", 2, 2, 4, 0, {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case sets the starting position itself, so the cases do not depend on their order.
        // The log is emptied after that, which leaves the press, its repeats and the release.
        run("set 132 " + std::to_string(c.key_before));
        take_output();
        pointer.press(*panel.find_gauge(c.gauge), c.x, c.y);
        cycles(c.held_cycles);
        pointer.release();
        EXPECT_EQ(key_lines(take_output()), c.keys);
        EXPECT_EQ(panel.tokens().get(132), c.key_after);
    }
    // Running, the engine runs on at BOTH.
    EXPECT_EQ(panel.tokens().get(421), 1.0);
}

TEST_F(PointerTest, ATooltipNamesTheGaugeAndItsHelpId) {
    run("place k pellomar!IGNS 0 0\nplace s marvik!start 600 0\nplace p pellomar!THRT 100 0\nplace c marvik!Wiskey 300 0\n"
        "place l \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\" 400 0\nplace y marvik!ToggleYoke 500 0");
    struct Case {
        const char* id;
        const char* text;
    } cases[] = {
        {"k", "Magnetos key (pellomar!IGNS), help id 0xAB4D"},
        {"s", "Ignition key (marvik!start), help id 0xAB45"},
        {"p", "Throttle (pellomar!THRT), help id 0xAB6C"},
        {"c", "Magnetic compass (marvik!Wiskey), help id 0xAB77"},
        {"l", "Landing lights switch (VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE), no help id"},
        {"y", "Yoke window switch (marvik!ToggleYoke), no help id"},
    };
    for (const Case& c : cases) {
        char text[160];
        format_tooltip(*panel.find_gauge(c.id), text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    // Due once the pointer has rested on the gauge, whatever its areas.
    pointer.hover(panel.find_gauge("c"), 5, 5);
    cycles(HELP_AFTER_CYCLES);
    EXPECT_EQ(pointer.tooltip_due(), panel.find_gauge("c"));
}

// A window hidden under the pointer takes its gauges' tooltips with it.
TEST_F(PointerTest, ATooltipGoesWithItsWindow) {
    run("place c marvik!Wiskey 0 0");
    PlacedGauge* compass = panel.find_gauge("c");
    // No configuration is loaded in this fixture, so the gauge is tied to window 75 by hand. The
    // first toggle then shows that window, which the assertion confirms before the hover begins.
    compass->window_id = 75;
    panel.panel_window_toggle(75);
    ASSERT_TRUE(gauge_shown(panel, *compass));
    pointer.hover(compass, 5, 5);
    cycles(HELP_AFTER_CYCLES);
    EXPECT_EQ(pointer.tooltip_due(), compass);
    panel.panel_window_toggle(75);
    // No cycle and no pointer movement comes between hiding the window and asking, so the answer
    // has to follow the window's state at once.
    EXPECT_EQ(pointer.tooltip_due(), nullptr);
}

TEST_F(PointerTest, AGaugeKilledWhileHeldIsLetGo) {
    run("place t marvik!TrimVmove 0 0\ncycle 1");
    pointer.press(*panel.find_gauge("t"), 35, 10);
    // The gauge disappears while the pointer holds it, without a release. The next cycles must let
    // go of it before a repeat falls due, since there is no longer a gauge to send it to; hence no
    // repeats and no leftover shape.
    run("kill t");
    cycles(REPEAT_DELAY_CYCLES + REPEAT_EVERY_CYCLES);
    EXPECT_FALSE(pointer.held());
    EXPECT_EQ(pointer.pointer_shape(), POINTER_SHAPE_NONE);
    EXPECT_EQ(pointer.repeats_sent(), 0);
}

// --- Overlays on the default panel ----------------------------------------

// At 1024 x 768 the window's pixels are the panel's.
class DefaultPanelOverlayTest : public PanelFixture {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(read_panel_config(DEFAULT_PANEL_FILE, config, &error)) << error;
        ASSERT_TRUE(place_panel(panel, config, &error)) << error;
        overlay.begin(1024, 768);
    }
    static Rect area_of(const PlacedGauge& gauge) { return {gauge.x, gauge.y, gauge.width, gauge.height}; }
    // The overlay's pixels inside an area that are not clear.
    long long drawn_in(const Rect& area) const {
        long long drawn = 0;
        const Image& image = overlay.image();
        for (int y = area.y; y < area.bottom(); ++y)
            for (int x = area.x; x < area.right(); ++x) drawn += image.row(y)[x] != 0;
        return drawn;
    }
    long long drawn_anywhere() const { return drawn_in({0, 0, overlay.image().width, overlay.image().height}); }
    PanelConfig config;
    Overlay overlay;
};

// A tooltip lies clear of the gauge it names: the tachometer's, asked for
// at its middle, leaves its hour digits readable; so at its foot and on
// the pedestal at the screen's foot, where there is no room below.
TEST_F(DefaultPanelOverlayTest, ATooltipLiesClearOfItsGauge) {
    for (const char* id : {"w00g01", "w00g05", "w02g00", "w00g04"}) {
        SCOPED_TRACE(id);
        PlacedGauge* gauge = panel.find_gauge(id);
        ASSERT_NE(gauge, nullptr);
        for (int part : {1, 2, 3}) {
            overlay.begin(1024, 768);
            Rect area = area_of(*gauge);
            overlay.tooltip(area.x + area.width / 2, area.y + area.height * part / 4, *gauge, area);
            EXPECT_GT(drawn_anywhere(), 100);
            EXPECT_EQ(drawn_in(area), 0) << "the tooltip covers its gauge";
        }
    }
}

// The status box goes to the first corner where it hides no gauge: the
// trim's setting is not shown over the trim indicator at the bottom left.
TEST_F(DefaultPanelOverlayTest, TheStatusBoxHidesNoGaugeWhereACornerIsFree) {
    std::vector<Rect> areas;
    for (const auto& gauge : panel.gauges())
        if (gauge_shown(panel, *gauge)) areas.push_back(area_of(*gauge));
    PlacedGauge* trim = panel.find_gauge("w02g00");
    ASSERT_NE(trim, nullptr);
    int corner = overlay.clearest_corner("Trim -0.10", 1024, 768, areas);
    Rect box = overlay.status_area("Trim -0.10", corner, 1024, 768);
    EXPECT_TRUE(intersect(box, area_of(*trim)).empty()) << "corner " << corner;
    for (const Rect& area : areas) EXPECT_TRUE(intersect(box, area).empty());
    overlay.status("Trim -0.10", corner);
    EXPECT_GT(drawn_in(box), 0);
    EXPECT_EQ(drawn_anywhere(), drawn_in(box));
    // Nothing in the way: the bottom left.
    EXPECT_EQ(overlay.clearest_corner("Trim -0.10", 1024, 768, {}), 0);
}

// --- Sound ---------------------------------------------------------------

std::vector<std::uint8_t> riff(const std::vector<std::uint8_t>& samples, std::uint32_t rate = 22050,
                               bool odd_extra_chunk = false) {
    // Builds a mono 8-bit wave file in memory. The parts are appended in file order: the RIFF
    // header, an optional extra chunk, the format and then the samples, with the total size filled
    // in last.
    std::vector<std::uint8_t> out;
    // RIFF numbers are stored low byte first: 22050, which is 0x5622, becomes 22 56 00 00.
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto tag = [&](const char* name) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(name[i]));
    };
    tag("RIFF");
    // A placeholder for the size, which is not known until the samples have been appended.
    put32(0);
    tag("WAVE");
    if (odd_extra_chunk) {
        tag("LIST");
        // The chunk's size is 3 but it takes up 4 bytes, since RIFF chunks start at even offsets
        // and the pad byte is not counted. A reader that skipped just 3 would look for the next
        // tag one byte too early.
        put32(3);
        out.insert(out.end(), {1, 2, 3, 0});   // and its pad byte
    }
    tag("fmt ");
    // The 16 bytes of a plain PCM format: tag 1, one channel, samples a second, bytes a second,
    // bytes a frame and bits a sample. With one byte a frame both rates are the same number.
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate);
    put16(1);
    put16(8);
    tag("data");
    put32(static_cast<std::uint32_t>(samples.size()));
    out.insert(out.end(), samples.begin(), samples.end());
    // The RIFF size leaves out the tag and the size field itself. With 100 samples and no extra
    // chunk the file has 12 + 24 + 8 + 100 = 144 bytes, so 136 is written at offset 4.
    std::uint32_t size = static_cast<std::uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &size, 4);
    return out;
}

TEST(WaveTest, ReadsTheRiffFilesTheStandInsHandOver) {
    std::vector<std::uint8_t> samples(100, 200);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool readable;
        std::uint32_t data_bytes;
    };
    // Loses 40 of its 100 sample bytes while the data chunk's header still says 100. The parser
    // must report the 60 that are there, or the mixer would read past the end.
    std::vector<std::uint8_t> truncated = riff(samples);
    truncated.resize(truncated.size() - 40);
    std::vector<std::uint8_t> no_format = riff(samples);
    // Offset 12 is the first chunk's tag, after RIFF, the size and WAVE. Renamed, the format chunk
    // becomes an unknown one to be skipped, and samples without a format are refused.
    std::memcpy(no_format.data() + 12, "junk", 4);
    std::vector<Case> cases = {
        {"plain", riff(samples), true, 100},
        {"a padded odd chunk before fmt", riff(samples, 22050, true), true, 100},
        {"data cut short", truncated, true, 60},
        {"no fmt chunk", no_format, false, 0},
        {"not RIFF", std::vector<std::uint8_t>(64, 0), false, 0},
    };
    for (const Case& c : cases) {
        WaveFormat format;
        const std::uint8_t* data = nullptr;
        std::uint32_t bytes = 0;
        bool read = parse_riff_wave(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), format, data, bytes);
        EXPECT_EQ(read, c.readable) << c.name;
        // After a refusal the format and the data pointer mean nothing, so the remaining checks
        // are left out.
        if (!read) continue;
        EXPECT_EQ(bytes, c.data_bytes) << c.name;
        EXPECT_TRUE(format.playable()) << c.name;
        EXPECT_EQ(format.rate, 22050u) << c.name;
    }
}

TEST(WaveMixerTest, PlaysAWaveAtTheDeviceRateToItsEnd) {
    WaveMixer mixer(44100, 4, 1.0);
    // 8-bit samples have their silence at 128, so 228 is (228 - 128) / 128 = 0.78, clearly above
    // the 0.5 that counts as sounding below. 441 frames at 22050 a second last 20 ms, which is 882
    // frames at the device's 44100.
    std::vector<std::uint8_t> wave = riff(std::vector<std::uint8_t>(441, 228));   // 20 ms at +0.78
    ASSERT_TRUE(mixer.play_riff(wave.data(), static_cast<std::uint32_t>(wave.size()), 1));
    // The mixer writes left and right in turn, two floats a frame. 1000 frames are more than the
    // wave's 882, so a single call plays it out and frees its voice.
    std::vector<float> out(2 * 1000);
    mixer.mix(out.data(), 1000);
    int sounding = 0;
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FLOAT_EQ(out[2 * i], out[2 * i + 1]);
        if (out[2 * i] > 0.5f) ++sounding;
    }
    EXPECT_NEAR(sounding, 882, 2);   // twice the frames at twice the rate
    EXPECT_EQ(mixer.voices_playing(), 0);
    // A fire-and-forget wave outlives the cycle it started in.
    mixer.play_riff(wave.data(), static_cast<std::uint32_t>(wave.size()), 1);
    // play_riff names no buffer, so the start of cycle 2 leaves the voice alone. The buffer sounds
    // of the next test do end when a new cycle starts.
    mixer.cycle_started(2);
    EXPECT_EQ(mixer.voices_playing(), 1);
}

TEST(WaveMixerTest, ABufferHasOneSoundWhichEndsWithTheCycleOrAStop) {
    WaveMixer mixer(22050, 4, 1.0);
    WaveFormat format;
    format.tag = 1;
    format.channels = 2;
    format.rate = 22050;
    format.block_align = 4;
    format.bits = 16;
    std::vector<std::int16_t> stereo(2 * 2000, 30000);
    // The mixer tells sounds apart by the buffer's address, so these two variables serve as
    // identities and their values play no part.
    int buffer_a = 0, buffer_b = 0;
    // The size is in bytes: 4000 samples of two bytes make 8000. The last argument is the cycle in
    // which the buffer asked for its sound.
    mixer.play(&buffer_a, format, stereo.data(), static_cast<std::uint32_t>(stereo.size() * 2), 5);
    mixer.play(&buffer_a, format, stereo.data(), static_cast<std::uint32_t>(stereo.size() * 2), 5);
    EXPECT_EQ(mixer.voices_playing(), 1) << "played again, the buffer cuts its own sound off";
    mixer.play(&buffer_b, format, stereo.data(), static_cast<std::uint32_t>(stereo.size() * 2), 5);
    EXPECT_EQ(mixer.voices_playing(), 2);
    mixer.stop(&buffer_b);
    EXPECT_EQ(mixer.voices_playing(), 1);
    // The start of cycle 5 keeps the sound, as it was asked for in that cycle. Not renewed by
    // cycle 6, it ends there.
    mixer.cycle_started(5);
    EXPECT_EQ(mixer.voices_playing(), 1);
    mixer.cycle_started(6);
    EXPECT_EQ(mixer.voices_playing(), 0);
    // Unplayable formats are refused; a full pool gives up its oldest voice.
    WaveFormat odd = format;
    odd.bits = 24;
    // Two channels of three bytes, so the format agrees with itself and is refused for its 24 bits
    // alone.
    odd.block_align = 6;
    EXPECT_FALSE(mixer.play(nullptr, odd, stereo.data(), 600, 6));
    // Without a buffer the sounds do not replace one another, so six plays meet a pool of four.
    // Each is accepted, and the count stays at four because the oldest voices give way.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(mixer.play(nullptr, format, stereo.data(), static_cast<std::uint32_t>(stereo.size() * 2), 6));
    EXPECT_EQ(mixer.voices_playing(), 4);
    // Loud voices together are held to full scale.
    std::vector<float> out(2 * 64);
    // Each voice is at 30000 / 32768 = 0.92, so four together come to about 3.7 and must be cut to
    // 1.0.
    mixer.mix(out.data(), 64);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
}

// --- The keyboard's controls ---------------------------------------------

class ControlsTest : public PanelFixture {
protected:
    // The compass window has no visible line and starts hidden, while the pedestal starts open.
    // The window test depends on this, because its first toggles open the one and close the other.
    // The titles are what the status line shows.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(parse_panel_config("[Window Titles]\nWindow00=Main\nWindow01=Compass\nWindow02=Pedestal\n"
                                       "[Window00]\nident=0\nsize_mm=100,100\n"
                                       "[Window01]\nident=75\nsize_mm=10,10\n"
                                       "[Window02]\nident=50\nvisible=1\nsize_mm=10,10\n",
                                       "panel.cfg", config, &error));
        ASSERT_TRUE(place_panel(panel, config, &error));
    }
    void cycles(int count) {
        for (int i = 0; i < count; ++i) {
            controls.before_cycle();
            panel.cycle(1);
        }
    }
    PanelConfig config;
    // Constructed while config is still empty; SetUp parses into the same object afterwards, so
    // the address handed over here stays good.
    FlightControls controls{panel, &config};
};

TEST_F(ControlsTest, LeversMoveThroughTheirKeyEventsAndStayInTheirTravel) {
    // 25 steps of 5% would be 125%, so the last five must leave the lever at its full travel,
    // 16383.
    for (int i = 0; i < 25; ++i) controls.act(ViewAction::throttle, 5);
    EXPECT_EQ(panel.tokens().get(128), 16383.0);
    controls.act(ViewAction::throttle, -100);
    EXPECT_EQ(panel.tokens().get(128), 0.0);
    controls.act(ViewAction::mixture, -5);
    std::vector<std::string> keys = key_lines(take_output());
    // The events carry the lever's new position: 5% of 16383 is 819, and the mixture going down
    // from full to 95% gives 15564.
    EXPECT_EQ(keys.front(), "key 0x100A1 819");
    EXPECT_EQ(keys.back(), "key 0x100ED 15564");
    EXPECT_STREQ(controls.status(), "Mixture 95%");
}

TEST_F(ControlsTest, TheEngineStartsRunsUpWithTheThrottleAndStopsWithTheKey) {
    controls.act(ViewAction::engine_start, 0);
    EXPECT_EQ(panel.tokens().get(421), 1.0);
    // The panel runs 18 cycles a second, so this is six seconds for the engine to settle at its
    // idle speed.
    cycles(18 * 6);
    double idle = controls.engine_rpm();
    EXPECT_NEAR(idle, 650.0, 10.0);
    // The token holds the speed as a share of 2700 turns, with 65535 for the whole: 650 turns give
    // about 15777.
    EXPECT_NEAR(panel.tokens().get(135), idle / 2700.0 * 65535.0, 1.0);
    controls.act(ViewAction::throttle, 100);
    cycles(18 * 6);
    EXPECT_NEAR(controls.engine_rpm(), 2550.0, 15.0);
    take_output();
    controls.act(ViewAction::engine_stop, 0);
    // The starter was never let go in this test, so the key is still at START, position 4, and
    // reaching off takes four single steps down.
    EXPECT_EQ(key_lines(take_output()), std::vector<std::string>(4, "key 0x10062 0"));
    EXPECT_EQ(panel.tokens().get(421), 0.0);
    cycles(18 * 8);
    EXPECT_EQ(controls.engine_rpm(), 0.0);
    EXPECT_EQ(panel.tokens().get(135), 0.0);
    // Stopped and still, the engine speed is whoever sets it; so it is while
    // a script plays, engine running or not.
    panel.tokens().set(135, 30000);
    cycles(3);
    EXPECT_EQ(panel.tokens().get(135), 30000.0);
    controls.set_engine_model(false);
    controls.act(ViewAction::engine_start, 0);
    cycles(3);
    // With the model switched off, starting the engine still sends its events but no longer drives
    // the speed token, so the value set by hand survives.
    EXPECT_EQ(panel.tokens().get(135), 30000.0);
}

TEST_F(ControlsTest, TheStartKeyHoldsTheStarterAndLettingGoSpringsTheKeyBackToBoth) {
    controls.act(ViewAction::engine_start, 0);
    // The repeat sends the start event a second time and the key stays at 4. It must not count as
    // a second press, or one release would not be enough.
    controls.act(ViewAction::engine_start, 0);   // the keyboard's repeat while held
    EXPECT_EQ(panel.tokens().get(132), 4.0);
    EXPECT_TRUE(controls.starter_released());
    EXPECT_FALSE(controls.starter_released()) << "up once";
    EXPECT_EQ(key_lines(take_output()), (std::vector<std::string>{"key 0x102B0 0", "key 0x102B0 0", "key 0x10062 0"}));
    EXPECT_EQ(panel.tokens().get(132), 3.0);
    EXPECT_EQ(panel.tokens().get(401), 0.0) << "the starter let go";
    EXPECT_EQ(panel.tokens().get(421), 1.0) << "the engine runs on both magnetos";
    // Turned off START while the key was down: nothing springs.
    controls.act(ViewAction::engine_start, 0);
    // One step down takes the key from START to BOTH while the keyboard key is still held. The
    // release must look at where the key is now; stepping down blindly would leave it on one
    // magneto.
    panel.trigger_key_event(0x10062, 0);
    take_output();
    EXPECT_FALSE(controls.starter_released());
    EXPECT_TRUE(key_lines(take_output()).empty());
}

TEST_F(ControlsTest, HeadingBearingMarkersLightsAndWindows) {
    controls.act(ViewAction::heading, -15);
    EXPECT_EQ(panel.tokens().get(83), 345.0);
    controls.act(ViewAction::heading, 15);
    EXPECT_EQ(panel.tokens().get(83), 0.0);
    controls.act(ViewAction::bearing, -5);
    EXPECT_EQ(panel.tokens().get(39), 355.0);
    // Each passage is the next beacon for three seconds.
    for (int beacon = 1; beacon <= 4; ++beacon) {
        controls.act(ViewAction::marker, 0);
        EXPECT_EQ(panel.tokens().get(354), (beacon - 1) % 3 + 1);
        cycles(MARKER_CYCLES - 1);
        EXPECT_NE(panel.tokens().get(354), 0.0);
        cycles(1);
        EXPECT_EQ(panel.tokens().get(354), 0.0);
    }
    take_output();
    controls.act(ViewAction::panel_lights, 0);
    EXPECT_EQ(panel.tokens().get(10), 1.0);
    controls.act(ViewAction::window, 1);
    controls.act(ViewAction::window, 2);
    controls.act(ViewAction::window, 3);   // no third window: nothing
    std::vector<std::string> expected = {"key 0x100D6 0", "window 75 1", "window 50 0"};
    EXPECT_EQ(take_output(), expected);
    EXPECT_STREQ(controls.status(), "The panel has no window for 3");
    // Shift and a digit: the windows in the file's order, the main panel first.
    struct Shifted {
        int key;
        std::vector<std::string> log;
        const char* status;
    } shifted[] = {
        {1, {}, "The main panel is always shown"},
        {2, {"window 75 0"}, "Compass closed"},
        {3, {"window 50 1"}, "Pedestal open"},
        {4, {}, "The panel has no window for Shift+4"},
    };
    for (const Shifted& c : shifted) {
        controls.act(ViewAction::window_in_order, c.key);
        EXPECT_EQ(take_output(), c.log) << c.key;
        EXPECT_STREQ(controls.status(), c.status);
    }
}

// A window marked nomenu=1 has no key and no line in the help: the keys
// after it count on past it, with and without Shift.
TEST(WindowKeysTest, ANomenuWindowHasNoKeyAndNoHelpLine) {
    PanelConfig config;
    std::string error;
    ASSERT_TRUE(parse_panel_config("[Window Titles]\nWindow00=Main\nWindow01=Overlay\nWindow02=Compass\nWindow03=Notes\n"
                                   "[Window00]\nident=MAIN_PANEL\nsize_mm=100,100\n"
                                   "[Window01]\nident=MINIPANEL\nnomenu=1\nvisible=1\nsize_mm=10,10\n"
                                   "[Window02]\nident=75\nsize_mm=10,10\n"
                                   "[Window03]\nsize_mm=10,10\n",
                                   "panel.cfg", config, &error))
        << error;
    struct Case {
        int number;
        bool shifted;
        int window;   // index, -1 for none
    } cases[] = {
        {1, true, 0}, {2, true, 2}, {3, true, 3}, {4, true, -1},
        {1, false, 2}, {2, false, 3}, {3, false, -1}, {0, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window_for_key(&config, c.number, c.shifted), c.window) << (c.shifted ? "Shift+" : "") << c.number;
    EXPECT_EQ(window_key_lines(config), (std::vector<std::string>{"Shift+1: Main (the main panel)",
                                                                  "1 or Shift+2: Compass (id 75)",
                                                                  "2 or Shift+3: Notes (no ident)"}));

    // Past nine windows: the ninth after the main panel has its digit only.
    std::string text = "[Window Titles]\n";
    for (int i = 0; i <= 10; ++i) text += "Window" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "=W" + std::to_string(i) + "\n";
    for (int i = 0; i <= 10; ++i)
        text += "[Window" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "]\nident=" + std::to_string(i == 0 ? 0 : 100 + i) +
                "\nsize_mm=10,10\n";
    PanelConfig many;
    ASSERT_TRUE(parse_panel_config(text, "panel.cfg", many, &error)) << error;
    std::vector<std::string> lines = window_key_lines(many);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[8], "8 or Shift+9: W8 (id 108)");
    EXPECT_EQ(lines[9], "9: W9 (id 109)");
    EXPECT_EQ(window_for_key(&many, 9, false), 9);
}

TEST_F(ControlsTest, TheSimulatorsKeysAndTheViewersOwnAreBound) {
    struct Case {
        const char* key;
        bool ctrl, shift;
        ViewAction action;
        int argument;
    } cases[] = {
        {"F1", false, false, ViewAction::throttle, -100},  {"F2", false, false, ViewAction::throttle, -5},
        {"F3", false, false, ViewAction::throttle, 5},     {"F4", false, false, ViewAction::throttle, 100},
        {"F5", false, false, ViewAction::flaps, -100},     {"F6", false, false, ViewAction::flaps, -1},
        {"F7", false, false, ViewAction::flaps, 1},        {"F8", false, false, ViewAction::flaps, 100},
        {"F1", true, true, ViewAction::mixture, -100},     {"F2", true, true, ViewAction::mixture, -5},
        {"F3", true, true, ViewAction::mixture, 5},        {"F4", true, true, ViewAction::mixture, 100},
        {"Keypad 7", false, false, ViewAction::trim, -1},  {"Keypad 1", false, false, ViewAction::trim, 1},
        {"H", false, false, ViewAction::help, 0},          {"/", false, true, ViewAction::help, 0},
        {"E", false, false, ViewAction::log_pane, 0},
    };
    for (const Case& c : cases) {
        int found = 0;
        // Looks through the whole table instead of stopping at the first match. None found means
        // the key is unbound, and two would mean that one key press has two meanings.
        for (const KeyBinding& binding : key_bindings()) {
            if (std::string(binding.key) != c.key || binding.ctrl != c.ctrl || binding.shift != c.shift) continue;
            ++found;
            EXPECT_EQ(binding.action, c.action) << c.key;
            EXPECT_EQ(binding.argument, c.argument) << c.key;
        }
        EXPECT_EQ(found, 1) << c.key << (c.ctrl ? " with Ctrl+Shift" : "");
    }
}

TEST_F(ControlsTest, TheFlapsMoveInSteps) {
    struct Step {
        int argument;
        double flaps;
        const char* status;
    } steps[] = {
        {1, 5461, "Flaps 10"},   {1, 10922, "Flaps 20"}, {1, 16383, "Flaps full"}, {1, 16383, "Flaps full"},
        {-1, 10922, "Flaps 20"}, {-100, 0, "Flaps up"},  {-1, 0, "Flaps up"},      {100, 16383, "Flaps full"},
    };
    for (const Step& step : steps) {
        controls.act(ViewAction::flaps, step.argument);
        EXPECT_EQ(panel.tokens().get(330), step.flaps) << step.status;
        EXPECT_STREQ(controls.status(), step.status);
    }
}

// --- The live aircraft -------------------------------------------------------

TEST(LiveClockTest, TakesATimeOfDay) {
    struct Case {
        const char* text;
        bool good;
        int seconds;
    } cases[] = {
        {"12:00:00", true, 43200}, {"07:05", true, 25500}, {"23:59:59", true, 86399}, {"0:00:01", true, 1},
        {"24:00:00", false, 0},    {"12:60:00", false, 0}, {"12:00:60", false, 0},   {"noon", false, 0},
        {"12:00:00x", false, 0},   {"", false, 0},         {"12", false, 0},
    };
    for (const Case& c : cases) {
        int seconds = -1;
        EXPECT_EQ(parse_clock(c.text, seconds), c.good) << c.text;
        if (c.good) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
}

TEST_F(ControlsTest, TheLiveClockKeepsTheTimeOfDayAndAScriptKeepsItsOwn) {
    // Two seconds before midnight, so that seconds, minutes and hours all roll over within the
    // test. The first cycle shows this time, 17 more complete its second, the 19th moves on, and
    // another 18 reach midnight: 37 cycles in all.
    controls.live().set_clock(23 * 3600 + 59 * 60 + 58);
    auto time = [&] {
        TokenTable& tokens = panel.tokens();
        return std::vector<double>{tokens.get(3), tokens.get(4), tokens.get(5)};
    };
    cycles(1);
    EXPECT_EQ(time(), (std::vector<double>{23, 59, 58}));
    cycles(17);
    EXPECT_EQ(time(), (std::vector<double>{23, 59, 58})) << "18 cycles a second";
    cycles(1);
    EXPECT_EQ(time(), (std::vector<double>{23, 59, 59}));
    cycles(18);
    EXPECT_EQ(time(), (std::vector<double>{0, 0, 0})) << "midnight";
    EXPECT_EQ(panel.tokens().get(1), 37.0) << "token 1 counts cycles";
    controls.set_engine_model(false);
    panel.tokens().set(5, 42.0);
    // More than two seconds' worth of cycles. The same switch that stops the engine model leaves
    // the time tokens to the script, so the 42 stays.
    cycles(40);
    EXPECT_EQ(panel.tokens().get(5), 42.0);
}

TEST_F(ControlsTest, TheEngineStopsWhenItShouldAndOnlyTheStarterStartsItAgain) {
    TokenTable& tokens = panel.tokens();
    struct Case {
        const char* why;
        std::function<void()> stop, undo;
        int cycles_to_stop;
        const char* news;
    } cases[] = {
        {"idle cut-off", [&] { controls.act(ViewAction::mixture, -100); },
         [&] { controls.act(ViewAction::mixture, 100); }, 1, "Engine stopped: mixture at idle cut-off"},
        {"a lean mixture is not cut-off", [&] { tokens.set(130, LiveAircraft::MIXTURE_CUT_OFF); },
         [&] { tokens.set(130, 16383); }, 0, nullptr},
        {"the first magneto off: it runs on the second", [&] { tokens.set(399, 0.0); }, [&] { tokens.set(399, 1.0); }, 0,
         nullptr},
        {"the second magneto off: it runs on the first", [&] { tokens.set(400, 0.0); }, [&] { tokens.set(400, 1.0); }, 0,
         nullptr},
        {"both magnetos off", [&] { tokens.set(399, 0.0), tokens.set(400, 0.0); },
         [&] { tokens.set(399, 1.0), tokens.set(400, 1.0); }, 1, "Engine stopped: both magnetos off"},
        {"the key off", [&] { controls.act(ViewAction::engine_stop, 0); },
         [&] { panel.trigger_key_event(0x10063, 0), panel.trigger_key_event(0x10063, 0),
               panel.trigger_key_event(0x10063, 0); }, 1, "Engine stopped: the key is off"},
        {"the fuel selector at OFF", [&] { panel.trigger_key_event(0x101A3, 0); },
         [&] { panel.trigger_key_event(0x101A6, 0); }, LiveAircraft::FUEL_LINE_CYCLES,
         "Engine stopped: no fuel: the selector is at OFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        controls.act(ViewAction::engine_start, 0);
        controls.starter_released();
        cycles(36);
        ASSERT_EQ(tokens.get(421), 1.0);
        ASSERT_GT(controls.engine_rpm(), 500.0);
        controls.take_news();
        c.stop();
        if (c.news == nullptr) {
            cycles(36);
            EXPECT_EQ(tokens.get(421), 1.0) << "runs on";
            c.undo();
            continue;
        }
        cycles(c.cycles_to_stop - 1);
        EXPECT_EQ(tokens.get(421), c.cycles_to_stop > 1 ? 1.0 : tokens.get(421)) << "the lines still hold fuel";
        cycles(1);
        EXPECT_EQ(tokens.get(421), 0.0);
        const char* news = controls.take_news();
        EXPECT_STREQ(news != nullptr ? news : "", c.news);
        // Put right, it stays stopped and runs down.
        c.undo();
        cycles(18 * 8);
        EXPECT_EQ(tokens.get(421), 0.0);
        EXPECT_EQ(controls.engine_rpm(), 0.0);
        EXPECT_EQ(controls.take_news(), nullptr);
    }
    // Cranking at idle cut-off does not start it; the mixture coming back
    // while the starter still turns it does.
    controls.act(ViewAction::mixture, -100);
    controls.act(ViewAction::engine_start, 0);
    cycles(3);
    EXPECT_EQ(tokens.get(421), 0.0);
    controls.act(ViewAction::mixture, 100);
    cycles(1);
    EXPECT_EQ(tokens.get(421), 1.0);
    controls.starter_released();
    // A stopped engine uses no fuel: the selector turned to OFF while it
    // stands, started again long after, it runs on what the lines hold.
    controls.act(ViewAction::mixture, -100);
    cycles(1);
    ASSERT_EQ(tokens.get(421), 0.0);
    panel.trigger_key_event(0x101A3, 0);
    cycles(LiveAircraft::FUEL_LINE_CYCLES * 2);
    controls.act(ViewAction::mixture, 100);
    controls.act(ViewAction::engine_start, 0);
    controls.starter_released();
    cycles(LiveAircraft::FUEL_LINE_CYCLES - 1);
    EXPECT_EQ(tokens.get(421), 1.0) << "the lines kept their fuel while it stood";
    cycles(1);
    EXPECT_EQ(tokens.get(421), 0.0);
}

// Token 5, the hour meter's gate, is the clock's second: the meter counts
// only in the second the engine last stood at, 18 updates a minute.
TEST_F(ControlsTest, TheHourMeterCountsOneHourAnHourOnTheLiveClock) {
    run("place t ZEL.RPM.HRS!Halcor2K_Drennics_RPM 0 0");
    PlacedGauge& tachometer = *panel.find_gauge("t");
    // The tenths drum as it last drew, a cycle behind the count.
    auto tenths = [&] { return static_cast<int>(tachometer.elements[2].value_y); };
    controls.live().set_clock(10 * 3600);
    cycles(5);   // cycles 0 to 4 in 10:00:00, stopped
    int before = tenths();
    controls.act(ViewAction::engine_start, 0);
    controls.starter_released();
    // 1080 cycles are one minute of 18 cycles a second. The engine starts before cycle 5, so of
    // the 18 cycles in 10:00:00 it runs in 13, and the other seconds of the minute add nothing.
    cycles(1080 - 5);   // through 10:00:59
    EXPECT_EQ((tenths() - before + 1080) % 1080, 13) << "the rest of 10:00:00, from cycle 5 to 17";
    // 18 cycles for the second 10:01:00 and two more, because the drum shows the count one cycle
    // late.
    cycles(20);
    EXPECT_EQ((tenths() - before + 1080) % 1080, 13 + 18) << "and all of 10:01:00";
}

TEST_F(ControlsTest, TheNightKeyStepsDayDuskNightAndTheDarknessCommandSetsAnyDarkness) {
    struct Step {
        double from;
        const char* to;
    } steps[] = {{0.0, "dusk"}, {0.5, "night"}, {0.75, "day"}, {0.3, "dusk"}, {0.9, "day"}};
    for (const Step& step : steps) EXPECT_STREQ(next_time_of_day(step.from).name, step.to) << step.from;

    PanelDrawing drawing(panel, &config);
    drawing.add_commands(runner);
    // Takes the same way as a script file's line: the splitter first, then the runner, which finds
    // the command that the drawing has added to it.
    auto line = [&](const std::string& text, std::string* error) {
        ScriptLine script;
        script.file = "s";
        EXPECT_TRUE(split_script_line(text, script.words, error));
        return runner.run_line(script, error);
    };
    std::string error;
    for (auto [text, darkness] : {std::pair{"darkness night", 0.75}, {"darkness 0.3", 0.3}, {"darkness day", 0.0}}) {
        ASSERT_TRUE(line(text, &error)) << error;
        EXPECT_EQ(config.darkness, darkness) << text;
    }
    // parse_number takes "nan" as a number, so the command's own range check has to refuse it. The
    // last good line set the darkness to 0, and a refused one must leave it there.
    for (const char* bad : {"darkness 1.5", "darkness -0.1", "darkness nan", "darkness evening", "darkness"}) {
        EXPECT_FALSE(line(bad, &error)) << bad;
        EXPECT_EQ(config.darkness, 0.0);
    }
    // Without a configuration there is no darkness to set.
    PanelDrawing bare(panel, nullptr);
    // A runner of its own, because the fixture's already has the darkness command of the drawing
    // that does have a configuration.
    ScenarioRunner other(panel, nullptr);
    bare.add_commands(other);
    ScriptLine script{"s", 1, {"darkness", "dusk"}};
    EXPECT_FALSE(other.run_line(script, &error));
    EXPECT_EQ(error, "darkness needs a panel configuration (--panel)");
}

// --- The token inspector -------------------------------------------------

class InspectorTest : public PanelFixture {
protected:
    TokenInspector inspector{panel};
};

TEST_F(InspectorTest, NamesAnyTokenAndSetsItInItsOwnType) {
    inspector.open();
    // Digits typed while no value is being edited begin a token number. The first Enter selects
    // that token and the second opens its value for editing.
    inspector.text("38");
    EXPECT_EQ(inspector.mode(), TokenInspector::Mode::token_number);
    inspector.key(TokenInspector::Key::enter);
    EXPECT_EQ(inspector.selected_token(), 38u);
    inspector.key(TokenInspector::Key::enter);
    EXPECT_STREQ(inspector.field(), "4608");   // the present value, 0x1200
    inspector.text("0x7700");                  // typing replaces it
    inspector.key(TokenInspector::Key::enter);
    EXPECT_EQ(panel.tokens().get_u32(38), 0x7700u);
    // The value was typed in hexadecimal and is reported in decimal: 0x7700 is 30464.
    EXPECT_STREQ(inspector.status(), "token 38 = 30464");
    // A token the host does not know gets a row of its own.
    size_t known = inspector.rows().size();
    inspector.text("999");
    inspector.key(TokenInspector::Key::enter);
    EXPECT_EQ(inspector.rows().size(), known + 1);
    EXPECT_EQ(inspector.selected_token(), 999u);
    inspector.key(TokenInspector::Key::enter);
    // Enter puts the present value in the field and backspace takes it away, so the minus sign
    // stands alone. That is no number, and the token must keep its 0.
    inspector.key(TokenInspector::Key::backspace);
    inspector.text("-");
    inspector.key(TokenInspector::Key::enter);
    EXPECT_STREQ(inspector.status(), "bad value -");
    EXPECT_EQ(panel.tokens().get(999), 0.0);
    // Escape leaves an edit first, then the inspector.
    inspector.text("5");
    inspector.key(TokenInspector::Key::escape);
    EXPECT_TRUE(inspector.is_open());
    inspector.key(TokenInspector::Key::escape);
    EXPECT_FALSE(inspector.is_open());
}

// --- Scripts in the viewer -------------------------------------------------

class PlayerTest : public PanelFixture {
protected:
    PointerInput pointer{panel};
    // Declared after the pointer because it is handed a reference to it; members are constructed
    // in the order of their declaration.
    ScriptPlayer player{runner, panel, pointer};

    // Runs viewer cycles as the viewer does until the script stops playing
    // (at most limit); the number of cycles that ran.
    int play(int limit = 1000) {
        int ran = 0;
        while (ran < limit) {
            // The player goes first, since its commands press and drag through the pointer. The
            // pointer then sends what is due, and the panel's cycle follows.
            player.before_cycle();
            // Left before the panel runs, so the pass in which the script ends is not counted as a
            // cycle.
            if (!player.playing()) break;
            pointer.before_cycle();
            panel.cycle(1);
            ++ran;
        }
        return ran;
    }
};

TEST_F(PlayerTest, ACycleCommandTakesThatManyViewerCycles) {
    player.load_text("demo", "place l \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\" 0 0\n"
                             "cycle 5\n"
                             "click l 5 5\n"
                             "cycle\n"
                             "set 83 90\n");
    // 5 cycles and then 1, the default without a number. The other commands take none: they run in
    // the same pass as the cycle command that follows or as the script's end.
    EXPECT_EQ(play(), 6);
    EXPECT_EQ(player.state(), ScriptPlayer::State::finished);
    EXPECT_EQ(panel.tokens().get(1), 6.0);
    EXPECT_EQ(panel.tokens().get(83), 90.0);
    EXPECT_EQ(count_lines(take_output(), "key 0x1020B 0"), 1);
}

TEST_F(PlayerTest, HoldRepeatsAndSweepDragsThroughThePointer) {
    player.load_text("demo", "place t marvik!TrimVmove 0 0\n"
                             "place p pellomar!THRT 100 0\n"
                             "hold t 35 10 14\n"
                             "sweep p 40 120 40 30 4\n"
                             "show p\n");
    // 14 cycles of holding and 4 of sweeping, one move in each. The sweep starts with a press at
    // row 120 and its moves end at row 30.
    EXPECT_EQ(play(), 18);
    std::vector<std::string> keys = key_lines(take_output());
    // The press and three repeats, then the lever's press and four moves.
    ASSERT_EQ(keys.size(), 9u);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "key 0x10047 0"), 4);
    EXPECT_EQ(pointer.moves_sent(), 4);
    EXPECT_FALSE(pointer.held());
}

TEST_F(PlayerTest, AwaitWaitsForALogLineAndFailsWhenNoneComes) {
    player.load_text("wait", "place l \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\" 0 0\n"
                             "await \"key 0x1020B\" 30\n"
                             "quit\n");
    // 10 of the 30 cycles allowed, with nobody clicking, so the script must still be waiting. The
    // click is then made from outside the script, and reaching quit shows that the await saw it.
    EXPECT_EQ(play(10), 10);
    EXPECT_TRUE(player.playing());
    run("click l 5 5");
    play();
    EXPECT_EQ(player.state(), ScriptPlayer::State::quit);

    // The same text is already in the log from the click above. It must not satisfy this await,
    // which therefore runs out after its three cycles.
    player.load_text("wait", "await \"key 0x1020B\" 3\n");
    EXPECT_EQ(play(), 3);
    EXPECT_EQ(player.state(), ScriptPlayer::State::failed);
    EXPECT_EQ(player.error(), "wait:1: no event log line with \"key 0x1020B\" came");
}

// Await also sees what the command before it logged, such as the key
// springing back at the end of a hold; not what came before that.
TEST_F(PlayerTest, AwaitAlsoSeesTheLinesOfTheCommandBeforeIt) {
    player.load_text("spring", "place s marvik!start 0 0\nset 132 3\nhold s 60 30 2\nawait \"key 0x10062\" 1\nquit\n");
    play();
    EXPECT_EQ(player.state(), ScriptPlayer::State::quit) << player.error();
    // The switch placed by the first script is still there. The cycle command between hold and
    // await moves the starting point past the spring-back, so this time the line is too old to
    // count.
    player.load_text("older", "set 132 3\nhold s 60 30 2\ncycle 1\nawait \"key 0x10062\" 2\n");
    play();
    EXPECT_EQ(player.state(), ScriptPlayer::State::failed);
}

// The renderer and the player bind every picture and window command but
// the viewer's own two, which only its window carries out.
TEST_F(PlayerTest, TheDrawingAndThePlayerBindTheirCommands) {
    PanelDrawing drawing(panel, nullptr);
    drawing.add_commands(runner);
    EXPECT_EQ(runner.unbound(ScriptNeeds::picture), std::vector<std::string>{});
    EXPECT_EQ(runner.unbound(ScriptNeeds::window), (std::vector<std::string>{"frame", "frames"}));
    ScenarioRunner other{panel, nullptr};
    {
        ScriptPlayer gone{other, panel, pointer};
        EXPECT_EQ(other.unbound(ScriptNeeds::window).size(), 2u);
    }
    EXPECT_EQ(other.unbound(ScriptNeeds::window).size(), 7u) << "a player gone lets its commands go";
}

TEST_F(PlayerTest, AScriptErrorNamesItsLine) {
    player.load_text("broken", "cycle 1\n# fine\nhold nobody 1 1 3\n");
    play();
    EXPECT_EQ(player.state(), ScriptPlayer::State::failed);
    // The comment is counted as a line, so the number agrees with what an editor shows for the
    // file.
    EXPECT_EQ(player.error(), "broken:3: no gauge named nobody is placed");
    player.load_text("broken", "screenshot x.png\n");
    play();
    // Loading again clears the earlier failure, and the message is about the new text's first
    // line.
    EXPECT_EQ(player.error(), "broken:1: this viewer takes no screenshots");
}

}  // namespace

TEST(TooltipTableTest, ReadsIdTextLinesAndNamesEveryLineLeftOut) {
    TooltipTable table = parse_tooltip_table("# the trim wheel's names\n"
                                             "0xE0A1=Trim wheel\r\n"
                                             "\n"
                                             "  0XE0a2 =  Trim indicator  \n"
                                             "57505=Rudder trim\n"
                                             "Trim wheel\n"
                                             "0xE0G1=Bad digit\n"
                                             "0=Nothing\n"
                                             "0x1FFFFFFFF=Too wide\n"
                                             "0xE0A4=\n"
                                             "0xE0A1=Trim wheel, the later line\n",
                                             "avionics_extra.tooltips");
    std::map<u32, std::string> names = {
        {0xE0A1, "Trim wheel, the later line"}, {0xE0A2, "Trim indicator"}, {57505, "Rudder trim"}};
    EXPECT_EQ(table.names, names);
    std::vector<std::string> problems = {
        "avionics_extra.tooltips:6: not ID=Text",
        "avionics_extra.tooltips:7: \"0xE0G1\" is no help id (0x1 to 0xFFFFFFFF, or decimal)",
        "avionics_extra.tooltips:8: \"0\" is no help id (0x1 to 0xFFFFFFFF, or decimal)",
        "avionics_extra.tooltips:9: \"0x1FFFFFFFF\" is no help id (0x1 to 0xFFFFFFFF, or decimal)",
        "avionics_extra.tooltips:10: help id 0xE0A4 has no text",
    };
    EXPECT_EQ(table.problems, problems);
    EXPECT_EQ(tooltip_table_path("/kit/Gauges/avionics_extra.gau"), "/kit/Gauges/avionics_extra.tooltips");
}

// A module shipped with MODULE.tooltips beside it: the author's name for a
// help id comes first; an id the table leaves out, and a module without a
// table, keep the host's names.
TEST_F(PointerTest, ATooltipTakesTheAuthorsNameFromTheTableBesideTheModule) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("tooltip_table_test-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(fs::path(panel.modules_folder()) / "pellomar.gau", folder / "pellomar.gau");
    write_file(folder / "pellomar.tooltips", "0xAB4D=Left and right magnetos\n0xAB6C=\n");
    run("place k " + (folder / "pellomar.gau").string() + "!IGNS 0 0\nplace p " + (folder / "pellomar.gau").string() +
        "!THRT 100 0\nplace c marvik!Wiskey 300 0");
    TooltipNames names(panel);
    struct Case {
        const char* id;
        const char* text;
    } cases[] = {
        {"k", "Left and right magnetos (pellomar!IGNS), help id 0xAB4D"},
        {"p", "Throttle (pellomar!THRT), help id 0xAB6C"},
        {"c", "Magnetic compass (marvik!Wiskey), help id 0xAB77"},
    };
    for (const Case& c : cases) {
        const PlacedGauge& gauge = *panel.find_gauge(c.id);
        char text[160];
        format_tooltip(gauge, text, sizeof text, names.name(gauge.module, gauge_help_text_id(gauge)));
        EXPECT_STREQ(text, c.text);
    }
    ASSERT_EQ(names.tables().size(), 2u);
    EXPECT_EQ(names.tables().at((folder / "pellomar.gau").string()).problems,
              std::vector<std::string>{(folder / "pellomar.tooltips").string() + ":2: help id 0xAB6C has no text"});
    fs::remove_all(folder);
}

// Each outline is exactly the pixels its area answers at, the gauge scaled
// by a fraction; each is named by its event or handler and its help id.
TEST_F(PointerTest, EveryClickAreaIsOutlinedWhereItAnswersAndNamedByWhatItDoes) {
    run("place l \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\" 10 20 50\nplace k pellomar!IGNS 200 0 77 53\n"
        "place t pellomar!THRT 400 0");
    std::vector<ClickAreaBox> boxes = panel_click_areas(panel);
    ASSERT_GE(boxes.size(), 3u);
    std::set<const PlacedGauge*> outlined;
    for (const ClickAreaBox& box : boxes) {
        const PlacedGauge& gauge = *box.gauge;
        outlined.insert(&gauge);
        SCOPED_TRACE(gauge.id + " " + click_area_label(box));
        const Rect& a = box.area;
        auto answers = [&](int x, int y) { return panel.area_at(gauge, x - gauge.x, y - gauge.y, 0) == box.rect; };
        for (int x = a.x; x < a.right(); ++x) {
            EXPECT_TRUE(answers(x, a.y) && answers(x, a.bottom() - 1)) << x;
            EXPECT_FALSE(answers(x, a.y - 1) || answers(x, a.bottom())) << x;
        }
        for (int y = a.y; y < a.bottom(); ++y) {
            EXPECT_TRUE(answers(a.x, y) && answers(a.right() - 1, y)) << y;
            EXPECT_FALSE(answers(a.x - 1, y) || answers(a.right(), y)) << y;
        }
    }
    EXPECT_EQ(outlined.size(), 3u);
    EXPECT_EQ(click_area_label(boxes.front()).rfind("handler VORNAK_L_LIGHT_SW+0x", 0), 0u) << click_area_label(boxes.front());
    MouseRect sends_key{};
    sends_key.entry_type = MOUSE_CLICK_AREA;
    sends_key.key_event = 0x1020B;
    EXPECT_EQ(click_area_label({{}, boxes.front().gauge, &sends_key, 0xA0DE}), "key 0x1020B, help id 0xA0DE");
    auto ignition = std::find_if(boxes.begin(), boxes.end(), [&](const ClickAreaBox& box) { return box.gauge->id == "k"; });
    ASSERT_NE(ignition, boxes.end());
    std::string label = click_area_label(*ignition);
    EXPECT_EQ(label.rfind("handler pellomar+0x", 0), 0u) << label;
    EXPECT_NE(label.find(", help id 0xAB4D"), std::string::npos) << label;
    // A killed gauge and a hidden window's have none outlined.
    run("kill t");
    panel.find_gauge("k")->window_id = 75;
    for (const ClickAreaBox& box : panel_click_areas(panel)) EXPECT_EQ(box.gauge->id, "l");
}

// Panel folders as pictures: a panel.cfg and its background bitmaps
// rendered, hidden windows, and the default panel.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <climits>
#include <set>

#include "host/panel_files/panel_config.h"
#include "host/renderer/panel_drawing.h"
#include "host/renderer/panel_image.h"
#include "host/renderer/text.h"
#include "tests/support/bmp_file.h"
#include "tests/support/files.h"
#include "tests/support/panel_fixture.h"

namespace fs = std::filesystem;

namespace {

// --- A panel folder, rendered -------------------------------------------------

struct Rgba {
    // Stays 0 x 0 with no pixels when the file can't be read, so a test has to check the size
    // before it calls at().
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;   // 0xRRGGBB
    // Pixels lie row by row from the top left. Neither coordinate is checked, so x and y must be
    // inside the picture.
    std::uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Decodes a PNG through libpng's simplified API. The size and pixels are filled in after both
// libpng steps have succeeded, so a missing or broken file gives back the empty picture and never
// a half-read one.
Rgba read_png(const fs::path& path) {
    Rgba picture;
    png_image image{};
    // libpng wants a zeroed structure with its version set before the first read call.
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return picture;
    // Has to stand between the two read calls: it asks libpng to convert whatever the file holds
    // to three 8-bit channels, and PNG_IMAGE_SIZE below works out the buffer from it.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    // A row stride of 0 in the read above means tightly packed rows, so the bytes can be walked in
    // threes with no padding to skip. The bytes C0, 00, 00 become 0xC00000.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) picture.pixels.push_back(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    return picture;
}

// Gives each test a panel folder of its own on disk, with a cfg that has a shown main window, a
// shown corner window and a hidden one. Tests may overwrite its files, since SetUp writes them
// anew for the next test.
class PanelFolderTest : public PanelFixture {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("panel_folder_test-" + std::to_string(::getpid()));
        // Clears what an earlier run with the same process id may have left if it ended before
        // TearDown.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The main panel: four colour bands of a 4 x 2 24-bit picture.
        write_file(folder / "face.bmp", bmp(4, 2, {0xC00000, 0x00C000, 0x0000C0, 0xC0C000,
                                                   0x00C0C0, 0xC000C0, 0x808080, 0x404040}));
        // A window in the top right corner: an 8-bit picture, two colours.
        std::vector<std::uint32_t> indices(16 * 8, 0);
        // Sets the right half of each row to palette index 1 and leaves the left half at 0, so the
        // two halves show whether the palette and the row direction are read properly.
        for (int y = 0; y < 8; ++y)
            for (int x = 8; x < 16; ++x) indices[static_cast<size_t>(y) * 16 + x] = 1;
        write_file(folder / "Corner.BMP", bmp(16, 8, indices, {0x203040, 0xF0E0D0}));
        write_file(folder / "panel.cfg",
                   "[Window Titles]\n"
                   "Window00=Main panel\n"
                   "Window01=Corner\n"
                   "Window02=Hidden\n"
                   "\n"
                   "[Window00]\n"
                   "file=face.bmp\n"
                   "size_mm=400\n"                 // 400 x 200 units, from the picture's shape
                   "window_size=0.5,0.5\n"         // 512 x 384 pixels
                   "window_pos=0.25,0.25\n"        // at 256, 192
                   "gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 100, 50\n"
                   "gauge01=nosuch!thing, 300, 20, 50, 40\n"
                   "gauge02=nosuch!other, 300, 120, 50, 40\n"
                   "\n"
                   "[Window01]\n"
                   "file=corner.bmp\n"             // matched without regard to case
                   "ident=7\n"
                   "visible=1\n"
                   "position=2\n"
                   "window_size_ratio=4\n"         // 64 x 32 pixels
                   "\n"
                   "[Window02]\n"
                   "ident=9\n"
                   "size_mm=100,100\n"
                   "position=0\n"
                   "background_color=10,200,30\n"
                   "gauge00=VORNAK_STROBE_LT_SW!VORNAK STROBE LT SW TOLVANE, 5, 5\n");
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(PanelFolderTest, RendersBackgroundsScaledGaugesAndPlaceholders) {
    PanelConfig config;
    std::string error;
    // The folder itself is passed here and the reader finds panel.cfg in it. The strict test below
    // passes the file's path instead, so both ways are covered.
    ASSERT_TRUE(read_panel_config(folder.string(), config, &error)) << error;
    // The warning about missing modules goes to stderr while the panel is placed, so the capture
    // has to start before place_panel.
    testing::internal::CaptureStderr();
    PlacePanelOptions placing;
    placing.placeholders = true;
    ASSERT_TRUE(place_panel(panel, config, &error, placing)) << error;
    std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings, (folder / "panel.cfg").string() + ":12: warning: module nosuch is not in " GAUGE_MODULES_DIR
                        ": its gauges are drawn as placeholders\n")
        << "one warning per missing module";

    // Window coordinates times 512/400 across and 384/200 down.
    PlacedGauge* landing = panel.find_gauge("w00g00");
    ASSERT_NE(landing, nullptr);
    // The gauge stands at 100, 50 in the cfg: 100 * 1.28 = 128 and 50 * 1.92 = 96, added to the
    // window's corner at 256, 192. Its size is rounded to the nearest pixel: 33 * 1.28 = 42.24
    // gives 42, and 56 * 1.92 = 107.52 gives 108.
    EXPECT_EQ(std::tie(landing->x, landing->y, landing->width, landing->height),
              std::make_tuple(256 + 128, 192 + 96, 42, 108));   // 33 x 56 scaled

    PanelDrawing drawing(panel, &config);
    // Must come before the script below, which uses the png command.
    drawing.add_commands(runner);
    fs::path png = folder / "panel.png";
    // The cycle comes first so that the gauges have been updated once by the time the picture is
    // written.
    run("cycle\npng " + png.string() + "\n");
    Rgba shot = read_png(png);
    // An ASSERT, because at() checks no bounds: an unreadable PNG has width 0 and must end the
    // test here.
    ASSERT_EQ(shot.width, DEFAULT_SCREEN_WIDTH);
    ASSERT_EQ(shot.height, DEFAULT_SCREEN_HEIGHT);
    EXPECT_EQ(shot.at(10, 500), 0x000000u) << "no window there";
    // The background stretched: each source pixel a 128 x 192 block.
    EXPECT_EQ(shot.at(256 + 10, 192 + 10), 0xC00000u);
    // Column 3 of the top row is the fourth colour listed in SetUp, and the next check, column 2
    // of the bottom row, is the seventh. Together they show that the picture is neither mirrored
    // nor upside down.
    EXPECT_EQ(shot.at(256 + 128 * 3 + 60, 192 + 10), 0xC0C000u);
    EXPECT_EQ(shot.at(256 + 128 * 2 + 60, 192 + 192 + 100), 0x808080u);
    // The 8-bit window at the top right, 16 x 8 pictures times 4.
    EXPECT_EQ(shot.at(1024 - 64 + 5, 5), 0x203040u);
    EXPECT_EQ(shot.at(1024 - 5, 30), 0xF0E0D0u);
    // The corner window is 64 pixels wide, so its left edge is at 960. This point, at 954, is just
    // outside it.
    EXPECT_EQ(shot.at(1024 - 70, 5), 0x000000u);
    // The switch's picture where it is placed.
    const Image* switch_image = drawing.renderer().image_of(*landing);
    // The renderer holds a picture for this gauge because the png command above drew it.
    ASSERT_NE(switch_image, nullptr);
    int same = 0, opaque = 0;
    for (int y = 0; y < landing->height; ++y)
        for (int x = 0; x < landing->width; ++x) {
            std::uint32_t pixel = switch_image->at(x, y);
            // Pixels that are partly or fully clear let the background through, so the screenshot
            // need not hold their colour. Opaque ones must come through unchanged.
            if (pixel >> 24 != 255) continue;
            ++opaque;
            // An Image pixel has alpha in the top byte and red in the lowest, while the PNG was
            // read as 0xRRGGBB, so red and blue change places: 0xFF0000C0 becomes 0xC00000.
            std::uint32_t rgb = (pixel & 0xFF) << 16 | (pixel & 0xFF00) | (pixel >> 16 & 0xFF);
            same += shot.at(landing->x + x, landing->y + y) == rgb;
        }
    // Keeps the next check from passing on nothing. The gauge covers 42 * 108 = 4536 pixels, and
    // if none were opaque, same and opaque would both be 0.
    EXPECT_GT(opaque, 1000);
    EXPECT_EQ(same, opaque);
    // The placeholders: an amber edge round a dark box, 64 x 77 at their place.
    ASSERT_EQ(config.windows[0].placeholders.size(), 2u);
    const ScreenRect& box = config.windows[0].placeholders[0].area;
    // From 300, 20, 50, 40 in the cfg: 300 * 1.28 = 384, 20 * 1.92 = 38.4 gives 38, 50 * 1.28 =
    // 64, and 40 * 1.92 = 76.8 gives 77.
    EXPECT_EQ(std::tie(box.x, box.y, box.width, box.height), std::make_tuple(256 + 384, 192 + 38, 64, 77));
    EXPECT_EQ(shot.at(box.x, box.y + 40), 0xE0A030u);
    EXPECT_EQ(shot.at(box.x + box.width - 1, box.y + 40), 0xE0A030u);
    EXPECT_EQ(shot.at(box.x + 3, box.y + 3), 0x202226u);
    // The hidden window shows nothing, its gauge neither.
    EXPECT_EQ(shot.at(5, 5), 0x000000u);
    // The gauge of the hidden window is still placed and can be found by its id. It just has no
    // picture, since its window was never shown.
    EXPECT_EQ(drawing.renderer().image_of(*panel.find_gauge("w02g00")), nullptr);
}

// With the default options, where placeholders are not asked for, the same folder fails to place
// at its first missing module instead of warning.
TEST_F(PanelFolderTest, RunStaysStrictAboutMissingModules) {
    PanelConfig config;
    std::string error;
    ASSERT_TRUE(read_panel_config((folder / "panel.cfg").string(), config, &error)) << error;
    EXPECT_FALSE(place_panel(panel, config, &error));
    EXPECT_EQ(error.rfind((folder / "panel.cfg").string() + ":12: ", 0), 0u) << error;
}

TEST_F(PanelFolderTest, ABackgroundThatIsNotThereOrNotABitmapNamesItsLine) {
    for (const char* bytes : {"", "BMnot a bitmap at all, just words standing where the header should be"}) {
        // SetUp wrote a good picture here, so it has to go first. It is written back just for the
        // pass that has bytes to write, and the other pass runs with no file at all.
        fs::remove(folder / "face.bmp");
        if (bytes[0] != '\0') write_file(folder / "face.bmp", bytes);
        PanelConfig config;
        std::string error;
        // Reading the cfg succeeds in both passes: a bad background is no error of the cfg.
        ASSERT_TRUE(read_panel_config(folder.string(), config, &error)) << error;
        // A warning at its line; the window, sized by size_mm and window_size, opens without it.
        Panel fresh(log);
        // Each pass places into a Panel of its own, so nothing placed in the first pass is still
        // there in the second.
        fresh.set_modules_folder(panel.modules_folder());
        PlacePanelOptions placing;
        // Needed because the cfg still names the module nosuch, and without placeholders
        // place_panel would fail on that before the background could be judged.
        placing.placeholders = true;
        EXPECT_TRUE(place_panel(fresh, config, &error, placing)) << error;
        ASSERT_FALSE(config.warnings.empty());
        EXPECT_EQ(config.warnings[0].rfind((folder / "panel.cfg").string() + ":7: warning: the background ", 0), 0u)
            << config.warnings[0];
        ASSERT_EQ(config.windows.at(0).section, "Window00");
        EXPECT_EQ(config.windows[0].background, nullptr);
    }
}

// --- See-through backgrounds --------------------------------------------------

// An overlay in the style of an airliner's panel.cfg: a window of pure
// black colour over the whole screen with one gauge, and a window whose
// bitmap is pure black on its left half, over a main panel of colour bands.
TEST_F(PanelFolderTest, PureBlackBackgroundsShowWhatLiesBeneath) {
    // Two pixels side by side, pure black on the left and a colour on the right. Stretched over
    // the window, each one fills half of it.
    write_file(folder / "glass.bmp", bmp(2, 1, {0x000000, 0x305070}));
    // Replaces the panel.cfg that SetUp wrote, so the missing modules are gone and the panel can
    // be placed without placeholders.
    write_file(folder / "panel.cfg",
               "[Window Titles]\nWindow00=Main panel\nWindow01=Overlay\nWindow02=Glass\n"
               "[Window00]\nfile=face.bmp\nsize_mm=400\nwindow_size=0.5,0.5\nwindow_pos=0.25,0.25\n"
               "gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 100, 50\n"
               "[Window01]\nBackground_color=0,0,0\nsize_mm=1600,1200\nposition=4\nvisible=1\nnomenu=1\n"
               "ident=301\nalpha_blend=1.0\n"
               "gauge00=VORNAK_STROBE_LT_SW!VORNAK STROBE LT SW TOLVANE, 500, 400\n"
               "[Window02]\nfile=glass.bmp\nident=302\nvisible=1\nwindow_pos=0.25,0.25\nwindow_size=0.25,0.25\n");
    PanelConfig config;
    std::string error;
    ASSERT_TRUE(read_panel_config(folder.string(), config, &error)) << error;
    ASSERT_TRUE(place_panel(panel, config, &error)) << error;
    const PanelWindowConfig& main = config.windows[0];
    const PanelWindowConfig& overlay = config.windows[1];
    const PanelWindowConfig& glass = config.windows[2];
    // With no window_size, the 1600 x 1200 units are taken as pixels. position=4 centres them on
    // the 1024 x 768 screen: (1024 - 1600) / 2 = -288 and (768 - 1200) / 2 = -216.
    ASSERT_EQ(std::tie(overlay.screen.x, overlay.screen.y, overlay.screen.width, overlay.screen.height),
              std::make_tuple(-288, -216, 1600, 1200)) << "over the whole screen";
    PlacedGauge* strobe = panel.find_gauge("w01g00");
    ASSERT_NE(strobe, nullptr);
    // The window's corner plus the gauge's place: -288 + 500 = 212 and -216 + 400 = 184. The main
    // panel starts at 256, 192, so the gauge begins outside it.
    ASSERT_EQ(std::tie(strobe->x, strobe->y), std::make_tuple(212, 184)) << "over the main panel's edge";
    PanelDrawing drawing(panel, &config);
    // The token and the single cycle are repeated for the second panel below. Change one and the
    // other must follow, or the pictures will differ for the wrong reason.
    run("set 11 1\ncycle\n");
    const Image shot = drawing.paint();
    // Drops the alpha byte and swaps red and blue, so a painted pixel can be compared with
    // 0xRRGGBB.
    auto rgb = [&](int x, int y) {
        std::uint32_t pixel = shot.at(x, y);
        return (pixel & 0xFF) << 16 | (pixel & 0xFF00) | (pixel >> 16 & 0xFF);
    };
    EXPECT_EQ(rgb(256 + 128 * 3 + 60, 192 + 10), 0xC0C000u) << "the main panel under the overlay";
    EXPECT_EQ(rgb(256 + 128 * 2 + 60, 192 + 192 + 100), 0x808080u);
    EXPECT_EQ(rgb(10, 500), 0x000000u) << "the screen under the overlay";
    // The glass is 256 x 192 at the main panel's corner, so its black half is 128 pixels wide. A
    // point 10 pixels in shows the main panel's first band, and one 200 pixels in shows the
    // glass's own right half.
    EXPECT_EQ(rgb(256 + 10, 192 + 10), 0xC00000u) << "the main panel through the glass's black";
    EXPECT_EQ(rgb(256 + 200, 192 + 10), 0x305070u) << "the glass's own colour";

    // The same picture as with no overlay and its gauge placed on the main
    // panel at the same pixels: the overlay adds its gauge and nothing else.
    write_file(folder / "bare.cfg",
               "[Window Titles]\nWindow00=Main panel\nWindow01=Glass\n"
               "[Window00]\nfile=face.bmp\nsize_mm=400\nwindow_size=0.5,0.5\nwindow_pos=0.25,0.25\n"
               "gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 100, 50\n"
               "[Window01]\nfile=glass.bmp\nident=302\nvisible=1\nwindow_pos=0.25,0.25\nwindow_size=0.25,0.25\n");
    PanelConfig bare;
    ASSERT_TRUE(read_panel_config((folder / "bare.cfg").string(), bare, &error)) << error;
    EventLog other_log;
    Panel other(other_log);
    other.set_modules_folder(GAUGE_MODULES_DIR);
    ASSERT_TRUE(place_panel(other, bare, &error)) << error;
    PlaceRequest request;
    request.id = "strobe";
    // The module, place and size are read back from the gauge the overlay placed, so the two
    // gauges cover exactly the same pixels at the same scale.
    request.module = strobe->module->name();
    request.gauge = "VORNAK STROBE LT SW TOLVANE";
    request.x = strobe->x;
    request.y = strobe->y;
    request.width = strobe->width;
    request.height = strobe->height;
    ASSERT_NE(other.place(request, &error), nullptr) << error;
    other.tokens().set(11, 1);
    other.cycle(1);
    PanelDrawing other_drawing(other, &bare);
    const Image& expected = other_drawing.paint();
    // The loop below indexes both pictures by one counter, so their lengths have to agree first.
    ASSERT_EQ(expected.pixels.size(), shot.pixels.size());
    size_t differ = 0;
    for (size_t i = 0; i < shot.pixels.size(); ++i) differ += shot.pixels[i] != expected.pixels[i];
    EXPECT_EQ(differ, 0u);
    // Two equal pictures could both lack the gauge. The point 210, 184 is just left of the gauge
    // on bare screen, so the gauge's centre must differ from it.
    EXPECT_NE(shot.at(strobe->x + strobe->width / 2, strobe->y + strobe->height / 2), shot.at(210, 184))
        << "the overlay's gauge is drawn";

    // A pointer goes where it sees: through what is see-through.
    EXPECT_FALSE(window_covers(overlay, 10, 500));
    EXPECT_TRUE(window_covers(main, 300, 300));
    EXPECT_FALSE(window_covers(glass, 256 + 10, 192 + 10));
    EXPECT_TRUE(window_covers(glass, 256 + 200, 192 + 10));
}

// --- Hidden windows ------------------------------------------------------------

class HiddenWindowTest : public PanelFixture {
protected:
    // Window01 has no visible=1, so it starts hidden with its gauge already placed. The tests open
    // it by its ident, 7.
    void SetUp() override {
        config = parsed(
            "[Window Titles]\nWindow00=Main\nWindow01=Lights\n"
            "[Window00]\nsize_mm=100,80\nposition=0\n"
            "[Window01]\nident=7\nsize_mm=100,80\nposition=0\n"
            "gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 5, 5\n");
        std::string error;
        ASSERT_TRUE(place_panel(panel, config, &error)) << error;
        drawing = std::make_unique<PanelDrawing>(panel, &config);
    }

    // Declared before drawing, which holds its address, so that drawing is destroyed first.
    PanelConfig config;
    std::unique_ptr<PanelDrawing> drawing;
};

TEST_F(HiddenWindowTest, ItsGaugesAreNeitherUpdatedDrawnNorClickedUntilShown) {
    PlacedGauge* landing = panel.find_gauge("w01g00");
    ASSERT_NE(landing, nullptr);
    // Token 14 feeds the value of the gauge's element 1. Three cycles with it set would show
    // value=1 if the hidden gauge were updated.
    run("set 14 1\ncycle 3\n");
    EXPECT_EQ(panel.show(*landing).front(), "elem 0 static hidden=0 lit=0");
    EXPECT_EQ(panel.show(*landing).at(1), "elem 1 icon hidden=0 value=0 lit=0") << "not updated while hidden";
    EXPECT_EQ(drawing->renderer().image_of(*landing), nullptr) << "not drawn";
    // Empties the output collected so far, so that the next check sees nothing but what the click
    // causes.
    take_output();
    EXPECT_FALSE(panel.pointer_event(*landing, 15, 20, MOUSE_LEFT_PRESS));
    EXPECT_EQ(take_output(), std::vector<std::string>{}) << "not clicked";

    panel.panel_window_toggle(7);
    // The token was set while the window was hidden and isn't set again: one cycle after showing
    // is enough for the gauge to catch up.
    run("cycle\n");
    EXPECT_EQ(panel.show(*landing).at(1), "elem 1 icon hidden=0 value=1 lit=0") << "resumed";
    EXPECT_NE(drawing->renderer().image_of(*landing), nullptr);
    take_output();
    EXPECT_TRUE(panel.pointer_event(*landing, 15, 20, MOUSE_LEFT_PRESS));
    std::vector<std::string> clicked = take_output();
    ASSERT_FALSE(clicked.empty());
    // Looks at the last entry alone, as the click may put other output before the key event.
    EXPECT_EQ(clicked.back(), "key 0x1020C 0");
}

// --- Windows over windows, by ident, and their lights -----------------------------

class PanelWindowsPictureTest : public PanelFixture {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("panel_windows_test-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Parses the text, places it and builds a drawing on the result, in that order. Each test
    // calls it once and before shot(), which depends on the png command added here.
    void lay_out(const std::string& text, bool placeholders = false) {
        config = parsed(text);
        std::string error;
        PlacePanelOptions placing;
        placing.placeholders = placeholders;
        // Catches the warnings that placeholders bring, and the text is then dropped to keep the
        // test's output quiet.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(place_panel(panel, config, &error, placing)) << error;
        testing::internal::GetCapturedStderr();
        drawing = std::make_unique<PanelDrawing>(panel, &config);
        drawing->add_commands(runner);
    }
    // Runs a cycle before each picture, so a window toggled between two calls shows up in the
    // second. The same file is written over each time.
    Rgba shot() {
        fs::path png = folder / "shot.png";
        run("cycle\npng " + png.string() + "\n");
        return read_png(png);
    }

    fs::path folder;
    PanelConfig config;
    std::unique_ptr<PanelDrawing> drawing;
};

TEST_F(PanelWindowsPictureTest, AHigherZorderLiesOverALowerOneWhateverTheirOrder) {
    lay_out("[Window Titles]\nWindow00=Main\nWindow01=High\nWindow02=Low\n"
            "[Window00]\nsize_mm=100,100\nposition=0\nbackground_color=0,200,0\n"
            "[Window01]\nident=1\nvisible=1\nwindow_pos=0,0\nsize_mm=50,50\nbackground_color=200,0,0\nzorder=2\n"
            "[Window02]\nident=2\nvisible=1\nwindow_pos=0.02,0.02\nsize_mm=50,50\nbackground_color=0,0,200\nzorder=1\n");
    Rgba picture = shot();
    // Window01 covers 0 to 50 and Window02 starts at about 20, 15, so both hold this point. By
    // file order alone Window02 would lie on top. The colour 200 is 0xC8.
    EXPECT_EQ(picture.at(30, 30), 0xC80000u) << "Window01's zorder 2 over Window02's 1";
    EXPECT_EQ(picture.at(60, 60), 0x0000C8u) << "Window02 where Window01 does not reach";
    EXPECT_EQ(picture.at(90, 90), 0x00C800u) << "the main panel beneath both";
}

TEST_F(PanelWindowsPictureTest, WindowsSharingAnIdentShowAndHideTogether) {
    lay_out("[Window Titles]\nWindow00=Main\nWindow01=GPS\nWindow02=GPS small\n"
            "[Window00]\nsize_mm=100,100\nposition=0\nbackground_color=0,200,0\n"
            "[Window01]\nident=GPS_PANEL\nwindow_pos=0.5,0\nsize_mm=40,40\nbackground_color=200,0,0\n"
            "[Window02]\nident=225\nwindow_pos=0.5,0.5\nsize_mm=40,40\nbackground_color=0,0,200\n"
            "gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 0, 0, 20, 20\n");
    Rgba closed = shot();
    EXPECT_EQ(closed.at(512 + 5, 5), 0x000000u);
    EXPECT_EQ(closed.at(512 + 30, 384 + 30), 0x000000u);
    // One toggle by number must open both windows, the one that gives its ident as GPS_PANEL and
    // the one that gives 225.
    panel.panel_window_toggle(225);
    Rgba open = shot();
    EXPECT_EQ(open.at(512 + 30, 30), 0xC80000u);
    // The gauge takes the first 20 x 20 pixels of the window, so 30, 30 is plain background.
    EXPECT_EQ(open.at(512 + 30, 384 + 30), 0x0000C8u) << "beside its gauge";
    // The gauge is drawn in its own window only, not again with the other.
    PlacedGauge* landing = panel.find_gauge("w02g00");
    ASSERT_NE(landing, nullptr);
    // The ident fits two windows here, so the gauge's own id has to settle which of them it
    // belongs to.
    EXPECT_EQ(window_of(config, landing->id, landing->window_id), &config.windows[2]);
    EXPECT_NE(drawing->renderer().image_of(*landing), nullptr);
}

TEST_F(PanelWindowsPictureTest, NoLuminousDarkensTheMainPanelsLightsToo) {
    lay_out("[Window Titles]\nWindow00=Main\nWindow01=Lit\n"
            "[Window00]\nsize_mm=100,100\nno_luminous=1\n"
            "[Window01]\nident=3\nsize_mm=100,100\n");
    run("set 10 1\n");
    // The main panel gives no ident and is asked for as 0. Token 10 is on, so its own no_luminous
    // is what keeps its lights dark.
    EXPECT_FALSE(panel_lighting(panel, &config, 0).panel_lights) << "the main panel says no_luminous=1";
    EXPECT_TRUE(panel_lighting(panel, &config, 3).panel_lights);
}

TEST_F(PanelWindowsPictureTest, EachOfTwoWindowsSharingAnIdentKeepsItsOwnLights) {
    lay_out("[Window Titles]\nWindow00=Main\nWindow01=Dark\nWindow02=Lit\n"
            "[Window00]\nsize_mm=100,100\n"
            "[Window01]\nident=9\nsize_mm=100,100\nno_luminous=1\n"
            "gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 0, 0\n"
            "[Window02]\nident=9\nsize_mm=100,100\n"
            "gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 0, 0\n");
    run("set 10 1\n");
    // Asked by gauge and not by ident, since 9 stands for both windows and couldn't tell the dark
    // one from the lit one.
    EXPECT_FALSE(panel_lighting(panel, &config, *panel.find_gauge("w01g00")).panel_lights);
    EXPECT_TRUE(panel_lighting(panel, &config, *panel.find_gauge("w02g00")).panel_lights);
}

TEST(PlaceholderLabelTest, ModuleAndGaugeFitTheBoxWrappedOrSmallerAndAreCutOnlyWithAnEllipsis) {
    struct Case {
        const char* label;
        int width, height;
        bool whole;               // every character shown, no "..."
    } cases[] = {
        {"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE", 60, 73, true},
        {"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE", 116, 36, true},
        {"Maker\\Overhead!OH_CPT", 36, 36, true},
        {"fs9gps!gps_500", 196, 196, true},
        {"VORNAK_LIGHTS_AND_SWITCHES_PACK!VORNAK LNDG LT SW TOLVANE", 20, 8, false},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ!x", 30, 60, false},
    };
    for (const Case& c : cases) {
        PlaceholderLabel label = placeholder_label(c.label, c.width, c.height);
        SizedFont* font = FontLibrary::shared().font(700, label.pixel_size);
        // Without a font there is nothing to measure the lines with, so the test is skipped rather
        // than failed.
        if (font == nullptr) GTEST_SKIP() << "no font to measure with";
        ASSERT_FALSE(label.lines.empty()) << c.label;
        EXPECT_LE(static_cast<int>(label.lines.size()) * (font->ascender() + font->descender()), c.height) << c.label;
        std::string joined;
        for (const std::string& line : label.lines) {
            // advance_64 counts in 64ths of a pixel, hence the box's width times 64.
            EXPECT_LE(font->advance_64(line.c_str()), c.width * 64) << c.label << ": " << line;
            joined += line;
        }
        std::string label_text = c.label;
        if (c.whole) {
            // Nothing lost: the lines are the names, broken where they may be.
            std::string wanted;
            // The label may be broken at "!" and at spaces, and those characters can vanish at a
            // break, so they are left out of both sides. "fs9gps!gps_500" is compared as
            // "fs9gpsgps_500".
            for (char ch : label_text)
                if (ch != '!' && ch != ' ') wanted += ch;
            std::string got;
            for (char ch : joined)
                if (ch != ' ') got += ch;
            EXPECT_EQ(got, wanted) << c.width << "x" << c.height;
        } else {
            EXPECT_NE(joined.find("..."), std::string::npos) << c.label << ": " << joined;
        }
    }
}

TEST_F(PanelWindowsPictureTest, APlaceholderShowsItsLabelInsideItsBox) {
    lay_out("[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=1024,768\nposition=0\n"
            "gauge00=Maker\\Overhead!OH_CPT, 10, 10, 40, 40\n",
            true);
    Rgba picture = shot();
    EXPECT_EQ(picture.at(10, 10), 0xE0A030u) << "the edge";
    int ink = 0;
    // The box runs from 10 to 49, and 12 to 47 leaves out two pixels on each side, so the amber
    // edge isn't counted as ink. That leaves 36 x 36 pixels for the label.
    for (int y = 12; y < 48; ++y)
        for (int x = 12; x < 48; ++x) ink += picture.at(x, y) != 0x202226u;
    EXPECT_GT(ink, 40) << "the label's letters";
}

// --- The default panel ---------------------------------------------------------

class DefaultPanelTest : public PanelFixture {};

TEST_F(DefaultPanelTest, PlacesEveryGaugeOfEveryModuleOnBackgroundsAtTheirOwnSize) {
    PanelConfig config;
    std::string error;
    ASSERT_TRUE(read_panel_config(DEFAULT_PANEL_FILE, config, &error)) << error;
    // An empty list here means that the reader had nothing to remark on in the default panel's
    // file.
    EXPECT_EQ(config.notes, std::vector<std::string>{}) << "every key is one the host reads";
    ASSERT_TRUE(place_panel(panel, config, &error)) << error;
    EXPECT_EQ(panel.gauges().size(), 27u);
    std::set<s32> idents;
    for (const PanelWindowConfig& window : config.windows) {
        idents.insert(window.ident);
        EXPECT_TRUE(window.background) << window.section << " has a background";
        EXPECT_GE(window.screen.x, 0) << window.section;
        EXPECT_GE(window.screen.y, 0) << window.section;
        EXPECT_LE(window.screen.x + window.screen.width, DEFAULT_SCREEN_WIDTH) << window.section;
        EXPECT_LE(window.screen.y + window.screen.height, DEFAULT_SCREEN_HEIGHT) << window.section;
    }
    // A set, so windows that share an ident count once. The main panel is the 0.
    EXPECT_EQ(idents, (std::set<s32>{0, 12, 50, 75, 225}));
    std::set<std::string> titles;
    for (const auto& gauge : panel.gauges()) {
        titles.insert(gauge->module->name() + "!" + gauge->header->title);
        // The yoke toggle is the one gauge allowed a size other than its natural one.
        if (std::string(gauge->header->title) != "ToggleYoke") {
            EXPECT_EQ(std::tie(gauge->width, gauge->height), std::tie(gauge->natural_width, gauge->natural_height))
                << gauge->id << " at its bitmaps' size";
        }
    }
    // As many different module and title pairs as there are gauges, so no gauge is placed twice.
    EXPECT_EQ(titles.size(), 27u);
    // The yoke toggle opens the window its parameter names.
    PlacedGauge* yoke = nullptr;
    for (const auto& gauge : panel.gauges())
        if (std::string(gauge->header->title) == "ToggleYoke") yoke = gauge.get();
    ASSERT_NE(yoke, nullptr);
    take_output();
    panel.pointer_event(*yoke, 5, 5, MOUSE_LEFT_PRESS);
    // The click must cause this and nothing else: the window with ident 12, one of those listed
    // above, is opened.
    EXPECT_EQ(take_output(), std::vector<std::string>{"window 12 1"});
}

}  // namespace

// Panel configurations in the simulator's format: what a panel.cfg says,
// where its windows sit on the screen, what it places and how a panel
// folder (panel.cfg and its background bitmaps) comes out in a picture.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "host/panel_config.h"
#include "host/renderer/panel_drawing.h"
#include "tests/support/panel_fixture.h"

namespace fs = std::filesystem;

namespace {

// Uses EXPECT, not ASSERT, because a function that returns a value cannot hold a fatal assertion.
// After a failed parse the test goes on with whatever config holds, so callers check sizes before
// they index.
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
    // Fatal, because the references below index both windows. Window03 is listed but Window02 is
    // not, so the list ends after two entries.
    ASSERT_EQ(config.windows.size(), 2u) << "Window00 and Window01: the windows until the first gap";
    const PanelWindowConfig& main = config.windows[0];
    EXPECT_TRUE(main.main()) << "Window00 without an ident is the main panel";
    EXPECT_EQ(main.title, "Main panel");
    EXPECT_EQ(main.file, "Panel.bmp");
    EXPECT_EQ(main.size_mm_width, 400);
    // A single number in size_mm gives the width and leaves the height empty rather than zero, so
    // that placing can work it out later from the picture or the window's shape.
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
    // Exact comparison is sound here because 0.25, 0.5 and 1.5 have exact binary forms. A value
    // such as 0.1 would need a tolerance.
    EXPECT_EQ(compass.pos_x, 0.25);
    EXPECT_EQ(compass.pos_y, 0.5);
    EXPECT_EQ(compass.size_x, 0.5);
    EXPECT_EQ(compass.size_y, 0.25);
    EXPECT_EQ(compass.size_ratio, 1.5);
    // Decimal red, green and blue packed into one number: 16, 32, 48 are 0x10, 0x20, 0x30, which
    // makes 0x102030.
    EXPECT_EQ(compass.background_color, 0x102030u);
    EXPECT_TRUE(compass.no_luminous);
    EXPECT_TRUE(compass.nomenu);
    EXPECT_TRUE(compass.sizeable);
    EXPECT_EQ(compass.zorder, 3);
    ASSERT_EQ(compass.ignored.size(), 1u);
    // An unused key is kept with its line, 22, and also gives a note below; it does not make the
    // parse fail.
    EXPECT_EQ(compass.ignored[0], (std::pair<std::string, int>{"child_3d", 22}));
    ASSERT_EQ(compass.gauges.size(), 1u);
    // The id takes its numbers from the keys, not from the place in the list: this is the window's
    // first and single gauge, yet gauge03 makes it g03.
    EXPECT_EQ(panel_gauge_id(compass, compass.gauges[0]), "w01g03");
    EXPECT_DOUBLE_EQ(config.darkness, 0.25);

    // What is left alone, each once, at its line.
    std::string notes;
    for (const std::string& note : config.notes) notes += note + "\n";
    // Comparing the joined text pins the wording, the order by line and the absence of further
    // notes, all in one check.
    EXPECT_EQ(notes,
              "panel.cfg:5: Window3 comes after a gap in [Window Titles]: not loaded\n"
              "panel.cfg:22: key child_3d is not used by this host\n"
              "panel.cfg:24: [Window02] is not listed in [Window Titles]: not loaded\n"
              "panel.cfg:26: [Window03] is not listed in [Window Titles]: not loaded\n"
              "panel.cfg:28: [Views] is not used by this host\n");
}

TEST(PanelConfigTest, GaugeLineFields) {
    // An empty optional means the field was absent or blank. The parameter tells two cases apart:
    // no fifth comma leaves it unset, while a fifth comma with nothing after it gives an empty
    // string. Everything after that comma belongs to the parameter, so "7, with, commas" keeps its
    // own commas, but a trailing // comment is cut off first.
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
        // The fixed size_mm=9,9 is there to make a complete window, so that each case varies
        // nothing but the gauge line.
        PanelConfig config = parsed(std::string("[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=9,9\ngauge00=") +
                                    c.line + "\n");
        // at() throws if the parse left no window, where plain indexing would be undefined. The
        // size check then guards gauges[0] below.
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
        // The screen size is set before parsing, so the parser has to leave these two fields as it
        // finds them. Every call places onto the fixture's one panel, which means place_panel must
        // also work on a panel that has been used before.
        PanelConfig config;
        config.screen_width = 1000;
        config.screen_height = 800;
        std::string error;
        EXPECT_TRUE(parse_panel_config("[Window Titles]\nWindow00=M\n[Window00]\n" + keys, "p.cfg", config, &error)) << error;
        EXPECT_TRUE(place_panel(panel, config, &error)) << error;
        // The checks above do not stop the function, so an empty list after a failed parse must
        // not be indexed. An all-default rectangle comes back instead.
        return config.windows.empty() ? ScreenRect{} : config.windows[0].screen;
    }
};

// Codes run row by row from the top left: column is code % 3, row is code / 3. For code 5 that is
// column 2, row 1, so x is 1000 - 195 = 805 and y is (800 - 98) / 2 = 351. Both directions use the
// width's scale, 1000 / 1024: 100 units high become 97.66, rounded to 98.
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

// Fractions are taken of 1000 x 800, so 0.1, 0.2 is 100, 160. window_size replaces the size from
// size_mm, and window_size_ratio multiplies it before rounding: 200 * 2 * 1000 / 1024 is 390.6, so
// 391, where doubling the rounded 195 would give 390.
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
    // Parsing accepts a lone width because a picture or window_size may still supply the height.
    // With neither, placing is the step that fails, and it names the [Window00] line, 3.
    EXPECT_FALSE(place_panel(panel, config, &error)) << "no height to take";
    EXPECT_EQ(error.rfind("p.cfg:3: ", 0), 0u) << error;
}

// --- A panel folder, rendered -------------------------------------------------

void put16(std::string& out, unsigned value) {
    // Low byte first, the byte order BMP files use whatever machine runs the test.
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}
void put32(std::string& out, unsigned value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A BMP file: 24-bit, or 8-bit with the palette given; pixels row by row
// from the top, as 0xRRGGBB or palette indices.
std::string bmp(int width, int height, const std::vector<std::uint32_t>& pixels, const std::vector<std::uint32_t>& palette = {}) {
    int bits = palette.empty() ? 24 : 8;
    // BMP rows are padded to a multiple of four bytes: five 24-bit pixels take 15 bytes, so the
    // stride is 16.
    int stride = (width * bits / 8 + 3) & ~3;
    std::string out = "BM";
    // Pixels start after the 14-byte file header, the 40-byte info header and four bytes per
    // palette colour: 54 for a 24-bit picture, 62 for one with two colours.
    unsigned offset = 14 + 40 + static_cast<unsigned>(palette.size()) * 4;
    put32(out, offset + stride * height);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, width);
    // A positive height means the rows are stored bottom up, which is why the pixel loop below
    // starts at the last row.
    put32(out, height);
    put16(out, 1);
    put16(out, bits);
    // The six remaining header fields. Index 4 is the number of palette colours; zero in the
    // others means, among other things, no compression, for which the image size may also be left
    // at zero.
    for (int i = 0; i < 6; ++i) put32(out, i == 4 ? static_cast<unsigned>(palette.size()) : 0);
    // Written low byte first, 0xRRGGBB comes out as blue, green, red and a zero byte, just the
    // layout of a palette entry.
    for (std::uint32_t colour : palette) put32(out, colour);
    for (int y = height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            // pixels must hold width * height values, since nothing here checks the index. In the
            // 8-bit case the value is a palette index and is written as one byte.
            std::uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            if (bits == 8) {
                row += static_cast<char>(p);
            } else {
                row += static_cast<char>(p & 0xFF);
                row += static_cast<char>(p >> 8 & 0xFF);
                row += static_cast<char>(p >> 16 & 0xFF);
            }
        }
        row.resize(static_cast<size_t>(stride), '\0');
        out += row;
    }
    return out;
}

void write_file(const fs::path& path, const std::string& bytes) {
    // Binary mode keeps bytes that look like line ends unchanged in bitmaps. The stream closes on
    // return, so the file is complete before a test reads it.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

struct Rgba {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;   // 0xRRGGBB
    // No bounds check: make sure of the picture's size before asking for a pixel.
    std::uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Any failure returns a picture of size 0 x 0, because width and height are set after the last
// step that can fail. The caller's size check therefore also catches a missing or broken file.
Rgba read_png(const fs::path& path) {
    Rgba picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return picture;
    // Has to come after the begin call, which sets the format found in the file, and before
    // PNG_IMAGE_SIZE, which works out the buffer from it. RGB gives three bytes per pixel, as the
    // loop below expects.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) picture.pixels.push_back(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    return picture;
}

class PanelFolderTest : public PanelFixture {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        // Clearing it first removes leftovers of an earlier process that had the same id.
        folder = fs::temp_directory_path() / ("panel_folder_test-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The main panel: four colour bands of a 4 x 2 24-bit picture.
        write_file(folder / "face.bmp", bmp(4, 2, {0xC00000, 0x00C000, 0x0000C0, 0xC0C000,
                                                   0x00C0C0, 0xC000C0, 0x808080, 0x404040}));
        // A window in the top right corner: an 8-bit picture, two colours.
        std::vector<std::uint32_t> indices(16 * 8, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 8; x < 16; ++x) indices[static_cast<size_t>(y) * 16 + x] = 1;
        // The name on disk differs in case from the corner.bmp in the configuration, so the window
        // gets its background only if the lookup ignores case.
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
    ASSERT_TRUE(read_panel_config(folder.string(), config, &error)) << error;
    testing::internal::CaptureStderr();
    PlacePanelOptions placing;
    // Turns a missing module from an error into a warning plus drawn boxes.
    // RunStaysStrictAboutMissingModules places the same folder without it and must fail.
    placing.placeholders = true;
    ASSERT_TRUE(place_panel(panel, config, &error, placing)) << error;
    std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings, (folder / "panel.cfg").string() + ":12: warning: module nosuch is not in " GAUGE_MODULES_DIR
                        ": its gauges are drawn as placeholders\n")
        << "one warning per missing module";

    // Window coordinates times 512/400 across and 384/200 down.
    PlacedGauge* landing = panel.find_gauge("w00g00");
    ASSERT_NE(landing, nullptr);
    // The window is 400 x 200 units shown on 512 x 384 pixels, so the scales are 1.28 and 1.92.
    // Position 100, 50 becomes 128, 96 from the window's corner, and 33 x 56 becomes 42.24 x
    // 107.52, rounded to 42 x 108.
    EXPECT_EQ(std::tie(landing->x, landing->y, landing->width, landing->height),
              std::make_tuple(256 + 128, 192 + 96, 42, 108));   // 33 x 56 scaled

    PanelDrawing drawing(panel, &config);
    drawing.add_commands(runner);
    fs::path png = folder / "panel.png";
    run("cycle\npng " + png.string() + "\n");
    Rgba shot = read_png(png);
    // Fatal, because the pixel reads below have no bounds check.
    ASSERT_EQ(shot.width, DEFAULT_SCREEN_WIDTH);
    ASSERT_EQ(shot.height, DEFAULT_SCREEN_HEIGHT);
    EXPECT_EQ(shot.at(10, 500), 0x000000u) << "no window there";
    // The background stretched: each source pixel a 128 x 192 block.
    EXPECT_EQ(shot.at(256 + 10, 192 + 10), 0xC00000u);
    EXPECT_EQ(shot.at(256 + 128 * 3 + 60, 192 + 10), 0xC0C000u);
    EXPECT_EQ(shot.at(256 + 128 * 2 + 60, 192 + 192 + 100), 0x808080u);
    // The 8-bit window at the top right, 16 x 8 pictures times 4.
    EXPECT_EQ(shot.at(1024 - 64 + 5, 5), 0x203040u);
    EXPECT_EQ(shot.at(1024 - 5, 30), 0xF0E0D0u);
    // The corner window is 64 pixels wide and starts at x = 960. This pixel, at 954, lies just
    // outside it and must stay black.
    EXPECT_EQ(shot.at(1024 - 70, 5), 0x000000u);
    // The switch's picture where it is placed.
    const Image* switch_image = drawing.renderer().image_of(*landing);
    ASSERT_NE(switch_image, nullptr);
    int same = 0, opaque = 0;
    for (int y = 0; y < landing->height; ++y)
        for (int x = 0; x < landing->width; ++x) {
            std::uint32_t pixel = switch_image->at(x, y);
            // Pixels that are not fully opaque let the background through, so their colour in the
            // shot differs from the gauge's own picture. They are left out of the comparison.
            if (pixel >> 24 != 255) continue;
            ++opaque;
            // The gauge's picture keeps red in the low byte and blue in the third, the reverse of
            // Rgba, so the two are swapped before comparing.
            std::uint32_t rgb = (pixel & 0xFF) << 16 | (pixel & 0xFF00) | (pixel >> 16 & 0xFF);
            same += shot.at(landing->x + x, landing->y + y) == rgb;
        }
    // Without this, a picture with no opaque pixel would pass the next check as 0 == 0. The whole
    // area is 42 * 108 = 4536 pixels.
    EXPECT_GT(opaque, 1000);
    EXPECT_EQ(same, opaque);
    // The placeholders: an amber edge round a dark box, 64 x 77 at their place.
    ASSERT_EQ(config.windows[0].placeholders.size(), 2u);
    const ScreenRect& box = config.windows[0].placeholders[0].area;
    EXPECT_EQ(std::tie(box.x, box.y, box.width, box.height), std::make_tuple(256 + 384, 192 + 38, 64, 77));
    EXPECT_EQ(shot.at(box.x, box.y + 40), 0xE0A030u);
    EXPECT_EQ(shot.at(box.x + box.width - 1, box.y + 40), 0xE0A030u);
    EXPECT_EQ(shot.at(box.x + 3, box.y + 3), 0x202226u);
    // The hidden window shows nothing, its gauge neither.
    EXPECT_EQ(shot.at(5, 5), 0x000000u);
    // The gauge is placed although its window is hidden, so find_gauge has it. What it lacks is a
    // picture.
    EXPECT_EQ(drawing.renderer().image_of(*panel.find_gauge("w02g00")), nullptr);
}

TEST_F(PanelFolderTest, RunStaysStrictAboutMissingModules) {
    PanelConfig config;
    std::string error;
    // The path of the file itself is given here, while other tests give the folder;
    // read_panel_config takes both.
    ASSERT_TRUE(read_panel_config((folder / "panel.cfg").string(), config, &error)) << error;
    EXPECT_FALSE(place_panel(panel, config, &error));
    EXPECT_EQ(error.rfind((folder / "panel.cfg").string() + ":12: ", 0), 0u) << error;
}

TEST_F(PanelFolderTest, ABackgroundThatIsNotThereOrNotABitmapNamesItsLine) {
    // Two rounds: the empty string stands for no file at all, the other starts with the BM
    // signature but has no valid header after it.
    for (const char* bytes : {"", "BMnot a bitmap at all, just words standing where the header should be"}) {
        fs::remove(folder / "face.bmp");
        if (bytes[0] != '\0') write_file(folder / "face.bmp", bytes);
        PanelConfig config;
        std::string error;
        // Reading succeeds in both rounds, because a background is first opened when the panel is
        // placed.
        ASSERT_TRUE(read_panel_config(folder.string(), config, &error)) << error;
        EXPECT_FALSE(place_panel(panel, config, &error));
        EXPECT_EQ(error.rfind((folder / "panel.cfg").string() + ":7: ", 0), 0u) << error;
    }
}

// --- Hidden windows ------------------------------------------------------------

class HiddenWindowTest : public PanelFixture {
protected:
    void SetUp() override {
        // Window01 has no visible key and so starts hidden. Its ident, 7, is what the test later
        // passes to show it.
        config = parsed(
            "[Window Titles]\nWindow00=Main\nWindow01=Lights\n"
            "[Window00]\nsize_mm=100,80\nposition=0\n"
            "[Window01]\nident=7\nsize_mm=100,80\nposition=0\n"
            "gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 5, 5\n");
        std::string error;
        ASSERT_TRUE(place_panel(panel, config, &error)) << error;
        // Built after placing and given the address of the config member, so config is declared
        // before drawing and is destroyed after it.
        drawing = std::make_unique<PanelDrawing>(panel, &config);
    }

    PanelConfig config;
    std::unique_ptr<PanelDrawing> drawing;
};

TEST_F(HiddenWindowTest, ItsGaugesAreNeitherUpdatedDrawnNorClickedUntilShown) {
    PlacedGauge* landing = panel.find_gauge("w01g00");
    ASSERT_NE(landing, nullptr);
    // The changed value would turn the icon to 1 at an update, as it does once the window is
    // shown. Three cycles with the icon still at 0 prove that the gauge is skipped.
    run("set 14 1\ncycle 3\n");
    EXPECT_EQ(panel.show(*landing).front(), "elem 0 static hidden=0");
    EXPECT_EQ(panel.show(*landing).at(1), "elem 1 icon hidden=0 value=0") << "not updated while hidden";
    EXPECT_EQ(drawing->renderer().image_of(*landing), nullptr) << "not drawn";
    // Empties the collected output, so that the next take_output shows what the click alone
    // caused.
    take_output();
    EXPECT_FALSE(panel.pointer_event(*landing, 15, 20, MOUSE_LEFT_PRESS));
    EXPECT_EQ(take_output(), std::vector<std::string>{}) << "not clicked";

    // Takes the window's ident, not its number in the section name, which is 1.
    panel.panel_window_toggle(7);
    run("cycle\n");
    EXPECT_EQ(panel.show(*landing).at(1), "elem 1 icon hidden=0 value=1") << "resumed";
    EXPECT_NE(drawing->renderer().image_of(*landing), nullptr);
    take_output();
    EXPECT_TRUE(panel.pointer_event(*landing, 15, 20, MOUSE_LEFT_PRESS));
    std::vector<std::string> clicked = take_output();
    // back() on an empty vector is undefined, so an empty result has to stop the test here. Only
    // the last line is compared; others may come before it.
    ASSERT_FALSE(clicked.empty());
    EXPECT_EQ(clicked.back(), "key 0x1020C 0");
}

// --- The default panel ---------------------------------------------------------

class DefaultPanelTest : public PanelFixture {};

TEST_F(DefaultPanelTest, PlacesEveryGaugeOfEveryModuleOnBackgroundsAtTheirOwnSize) {
    PanelConfig config;
    std::string error;
    ASSERT_TRUE(read_panel_config(DEFAULT_PANEL_FILE, config, &error)) << error;
    EXPECT_EQ(config.notes, std::vector<std::string>{}) << "every key is one the host reads";
    ASSERT_TRUE(place_panel(panel, config, &error)) << error;
    // Together with the count of distinct titles below, this shows that no gauge is placed twice:
    // 27 placed and 27 different.
    EXPECT_EQ(panel.gauges().size(), 27u);
    std::set<s32> idents;
    for (const PanelWindowConfig& window : config.windows) {
        // Being a set, this shows which idents occur, not how many windows there are.
        idents.insert(window.ident);
        EXPECT_FALSE(window.background.empty()) << window.section << " has a background";
        EXPECT_GE(window.screen.x, 0) << window.section;
        EXPECT_GE(window.screen.y, 0) << window.section;
        EXPECT_LE(window.screen.x + window.screen.width, DEFAULT_SCREEN_WIDTH) << window.section;
        EXPECT_LE(window.screen.y + window.screen.height, DEFAULT_SCREEN_HEIGHT) << window.section;
    }
    EXPECT_EQ(idents, (std::set<s32>{0, 12, 50, 75, 225}));
    std::set<std::string> titles;
    for (const auto& gauge : panel.gauges()) {
        // The module name is part of the entry, so gauges with the same title in two modules would
        // count as two.
        titles.insert(gauge->module->name() + "!" + gauge->header->title);
        // The yoke toggle is left out of the size check; the other gauges must come out unscaled.
        if (std::string(gauge->header->title) != "ToggleYoke") {
            EXPECT_EQ(std::tie(gauge->width, gauge->height), std::tie(gauge->natural_width, gauge->natural_height))
                << gauge->id << " at its bitmaps' size";
        }
    }
    EXPECT_EQ(titles.size(), 27u);
    // The yoke toggle opens the window its parameter names.
    PlacedGauge* yoke = nullptr;
    for (const auto& gauge : panel.gauges())
        if (std::string(gauge->header->title) == "ToggleYoke") yoke = gauge.get();
    ASSERT_NE(yoke, nullptr);
    // Drops what placing may have written, so that the exact comparison below sees the click's
    // output alone.
    take_output();
    panel.pointer_event(*yoke, 5, 5, MOUSE_LEFT_PRESS);
    // 12 is among the idents checked above, so the toggle refers to a window this panel really
    // has. The click must cause this one line and nothing more.
    EXPECT_EQ(take_output(), std::vector<std::string>{"window 12 1"});
}

}  // namespace

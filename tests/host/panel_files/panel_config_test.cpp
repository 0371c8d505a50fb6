// Panel configurations in the simulator's format: what a panel.cfg says
// and where its windows sit on the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "host/panel_files/panel_config.h"
#include "tests/support/bmp_file.h"
#include "tests/support/files.h"
#include "tests/support/panel_fixture.h"

namespace fs = std::filesystem;

namespace {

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
    // Titles are given for 00, 01 and 03, so loading stops at the missing 02 although [Window02]
    // and [Window03] both have sections with sizes. ASSERT is used because the two indexed
    // accesses below need both windows to be there.
    ASSERT_EQ(config.windows.size(), 2u) << "Window00 and Window01: the windows until the first gap";
    const PanelWindowConfig& main = config.windows[0];
    EXPECT_TRUE(main.main()) << "Window00 without an ident is the main panel";
    EXPECT_EQ(main.title, "Main panel");
    EXPECT_EQ(main.file, "Panel.bmp");
    // The text is "400 ; and a comment": ';' begins a comment just as "//" does, and what remains
    // is a width with no height. The height is then empty rather than 0, which lets placement tell
    // "not given" from a number.
    EXPECT_EQ(main.size_mm_width, 400);
    EXPECT_FALSE(main.size_mm_height.has_value());
    EXPECT_EQ(main.position, 7) << "bottom centre when absent";
    ASSERT_EQ(main.gauges.size(), 1u);
    EXPECT_EQ(main.gauges[0].gauge, "VORNAK LNDG LT SW TOLVANE");
    // Each gauge keeps the line it was written on, so that an error found later, when its module
    // is loaded, can still point into the file.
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
    // R, G and B are packed with red in the high byte: 16, 32, 48 are 0x10, 0x20, 0x30, hence
    // 0x102030.
    EXPECT_EQ(compass.background_color, 0x102030u);
    EXPECT_TRUE(compass.no_luminous);
    EXPECT_TRUE(compass.nomenu);
    EXPECT_TRUE(compass.sizeable);
    EXPECT_EQ(compass.zorder, 3);
    ASSERT_EQ(compass.ignored.size(), 1u);
    // An unused key inside a loaded window is recorded twice: here with its line for code that
    // wants the data, and below as a note for the reader.
    EXPECT_EQ(compass.ignored[0], (std::pair<std::string, int>{"child_3d", 22}));
    ASSERT_EQ(compass.gauges.size(), 1u);
    // The id is built from the numbers in the section and the key, not from positions in the
    // vectors. This gauge is the first in its list, yet gauge03 of Window01 gives w01g03, so
    // leaving out another line does not rename it.
    EXPECT_EQ(panel_gauge_id(compass, compass.gauges[0]), "w01g03");
    EXPECT_DOUBLE_EQ(config.darkness, 0.25);

    // What is left alone, each once, at its line.
    std::string notes;
    // Notes are joined into one string so that a single comparison checks their text, their count
    // and their order by line.
    for (const std::string& note : config.notes) notes += note + "\n";
    EXPECT_EQ(config.warnings, std::vector<std::string>{"panel.cfg:5: warning: Window3 comes after a gap in [Window Titles]: not loaded"});
    EXPECT_EQ(notes,
              "panel.cfg:22: key child_3d is not used by this host\n"
              "panel.cfg:24: [Window02] is not listed in [Window Titles]: not loaded\n"
              "panel.cfg:26: [Window03] is not listed in [Window Titles]: not loaded\n"
              "panel.cfg:28: [Views] is not used by this host\n");
}

// After X and Y come an optional width, height and parameter, split at commas. The parameter takes
// the whole rest of the line, so "7, with, commas" keeps its commas. An empty width or height
// reads as absent, while a comma after the height gives a parameter that is present but empty:
// std::string("") and {} are different results here.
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
        // at(0) throws when no window opened, which the test framework reports as a failure of
        // this test. The plain index on the next line relies on that check and on the gauge count.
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

// The warning at a line, or "" when there is none.
std::string warning_at(const PanelConfig& config, const std::string& name, int line) {
    for (const std::string& warning : config.warnings)
        if (warning.rfind(name + ":" + std::to_string(line) + ": warning: ", 0) == 0) return warning;
    // An empty result contains none of the phrases the caller looks for, so a missing warning
    // fails the same check as a wrong one.
    return "";
}

// The reader's rule for bad input: one odd line costs that line or key and gives a warning at its
// number, while parsing goes on and later windows still open. The table pairs each kind of bad
// line with the part of the message that must appear.
TEST(PanelConfigTest, OddLinesAreWarningsAtTheirLineAndTheRestOpens) {
    // Each case follows "[Window Titles]\nWindow00=M\nWindow01=N\n[Window00]\n" (lines 1 to 4)
    // and comes before a [Window01] that opens.
    struct Case {
        const char* lines;
        int line;
        const char* says;         // in the warning
    } cases[] = {
        {"gauge00=nobang, 1, 2", 5, "gauge00: expected MODULE!GAUGE"},
        {"gauge00=m!g, 1", 5, "gauge00: a gauge needs X and Y"},
        {"gauge00=m!g, x, 2", 5, "bad gauge position"},
        {"gauge00=m!g, 1, 2, 0", 5, "bad gauge size"},
        {"ident=sev-enty", 5, "ident is a window id"},
        {"visible=yes", 5, "visible is 0 or 1, got yes: the key is ignored"},
        {"size_mm=0", 5, "size_mm is W[,H]"},
        {"size_mm=10,20,30", 5, "size_mm is W[,H]"},
        {"position=9", 5, "position is 0 to 8"},
        {"position=100,20", 5, "position is 0 to 8"},
        {"window_pos=0.5", 5, "window_pos is X,Y"},
        {"window_size=0,0.5", 5, "window_size is W[,H]"},
        {"window_size_ratio=-1", 5, "window_size_ratio is"},
        // Decimals only: no hex, no infinity, no exponent without digits.
        {"window_size_ratio=0x1p0", 5, "window_size_ratio is"},
        {"window_pos=inf,0", 5, "window_pos is X,Y"},
        {"window_size=1e,1", 5, "window_size is W[,H]"},
        {"background_color=102030", 5, "background_color is R,G,B"},
        {"background_color=1,2,256", 5, "background_color is R,G,B"},
        {"zorder=top", 5, "zorder is a whole number"},
        {"no_luminous=yes", 5, "no_luminous is 0 or 1"},
        {"file=", 5, "file names the window's background bitmap"},
        {"\nposition=1\nposition=2", 7, "position is given twice in [Window00] (first at line 6): the key is ignored"},
        {"gauge00=m!g, 1, 2\ngauge00=m!g, 3, 4", 6, "gauge00 appears twice in [Window00]: this one is left out"},
        // A key out of the rising order is looked for among every key before it.
        {"gauge00=m!g, 1, 2\ngauge03=m!g, 1, 2\ngauge01=m!g, 1, 2\ngauge03=m!g, 3, 4", 8, "gauge03 appears twice in [Window00]"},
        {"just words", 5, "a line that is not KEY=VALUE, skipped: just words"},
        {"Instrument Lighting", 5, "skipped: Instrument Lighting"},
        {"# [VCockpit08]", 5, "a line starting with # is no comment here, skipped: # [VCockpit08]"},
        {"#gauge00=m!g, 1, 2", 5, "skipped: #gauge00=m!g, 1, 2"},
        {"[Windowette]", 5, "a window section is [WindowNN], got [Windowette]: its keys up to the next section are ignored"},
        {"[Window01", 5, "a section name without its closing ], skipped: [Window01"},
        {"[Window00]", 5, "[Window00] appears twice (first at line 4)"},
        {"size_mm=9,9\n[Window01]\nident=7\n[Window02]\nident=7\n[Window01]", 10, "[Window01] appears twice (first at line 6)"},
        {"size_mm=9,9\nident=MAIN_PANEL\n[Window01]\nsize_mm=9,9\nident=0", 9, "[Window01] is a second main panel (ident 0, as [Window00] at line 6)"},
        {"gauge00=/usr/lib/x!g, 1, 2", 5, "gauge00: module /usr/lib/x is an absolute path, outside the modules folder"},
        {"gauge00=\\FS\\x!g, 1, 2", 5, "gauge00: module \\FS\\x is an absolute path, outside the modules folder"},
        {"gauge00=C:\\FS\\Gauges\\x!g, 1, 2", 5, "is a drive letter, outside the modules folder"},
        {"gauge00=Maker\\..\\..\\x!g, 1, 2", 5, "is a \"..\" part, outside the modules folder: nothing is loaded"},
        {"gauge00=../x!g, 1, 2", 5, "a placeholder stands in its place"},
        {"file_1024=", 5, "file_1024 names a background bitmap, got nothing"},
        {"\nfile_800=a.bmp\nfile_800=b.bmp", 7, "file_800 is given twice"},
    };
    for (const Case& c : cases) {
        PanelConfig config;
        std::string error;
        // Many cases leave [Window00] without a size, so it does not open. The [Window01] added at
        // the end has one, and that is what lets parsing succeed in those cases.
        std::string text = std::string("[Window Titles]\nWindow00=M\nWindow01=N\n[Window00]\n") + c.lines +
                           "\n[Window01]\nsize_mm=9,9\n";
        EXPECT_TRUE(parse_panel_config(text, "p.cfg", config, &error)) << c.lines << " -> " << error;
        // A partial match is enough, so a case may name just the part of the message it is about.
        // On failure the whole list of warnings is printed, which shows whether the text or the
        // line number was off.
        EXPECT_NE(warning_at(config, "p.cfg", c.line).find(c.says), std::string::npos)
            << c.lines << " ->\n" << ::testing::PrintToString(config.warnings);
        // The window after the odd line opens (unless the case is about its section).
        bool opened = false;
        // The title N belongs to Window01 alone, so finding it shows that the reader recovered
        // after the odd line.
        for (const PanelWindowConfig& window : config.windows) opened = opened || window.title == "N";
        // Cases that write their own "[Window01]" are excused, since the appended section is then
        // a repeat. The unclosed "[Window01" does not contain that text and is not excused: the
        // proper section after it has to open.
        EXPECT_TRUE(opened || std::string(c.lines).find("[Window01]") != std::string::npos) << c.lines;
    }
    // What a skipped line or key leaves: the first of twice, the default of a bad one.
    PanelConfig config = parsed("[Window Titles]\nWindow00=M\nWindow00=N\n[Window00]\nsize_mm=9,9\nposition=1\n"
                                "position=2\nvisible=yes\nzorder=top\nsize_mm=4,4\nInstrument Lighting\nident=GPS_PANEL\n");
    // Repeated keys keep the first value: M over N, position 1 over 2, size 9,9 over 4,4. A value
    // that can't be read leaves the default, as zorder stays 0 after "top".
    ASSERT_EQ(config.windows.size(), 1u);
    const PanelWindowConfig& window = config.windows[0];
    EXPECT_EQ(window.title, "M");
    EXPECT_EQ(window.position, 1);
    EXPECT_EQ(window.zorder, 0);
    EXPECT_EQ(window.size_mm_width, 9);
    // GPS_PANEL stands for 225. It is on the last line, after "Instrument Lighting", so reading it
    // shows that the skipped line did not end the section.
    EXPECT_EQ(window.ident, 225) << "the key after a skipped line is read";
    EXPECT_EQ(config.warnings.size(), 6u) << ::testing::PrintToString(config.warnings);
    // A modules path outside the folder keeps its line, marked.
    config = parsed("[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=9,9\n"
                    "gauge00=../../Other Aircraft/panel/DLLs/FMGS!FMGS1, 1, 2\n");
    // The gauge line stays in the list with the reason in "outside". Placement needs the entry to
    // put a placeholder at its position, and the mark to know that no module is to be loaded for
    // it.
    ASSERT_EQ(config.windows.at(0).gauges.size(), 1u);
    EXPECT_EQ(config.windows[0].gauges[0].outside, "a \"..\" part");
    // A gauge key is checked within its window: each window may have gauge00.
    config = parsed("[Window Titles]\nWindow00=M\nWindow01=N\n[Window00]\nsize_mm=9,9\ngauge00=m!g, 1, 2\n"
                    "gauge01=m!g, 1, 2\n[Window01]\nsize_mm=9,9\ngauge01=m!g, 1, 2\ngauge00=m!g, 3, 4\n");
    // Both windows hold a gauge00 and a gauge01, the second in falling order. A duplicate check
    // that ran over the whole file, or that took a lower number for a repeat, would drop gauges
    // from the second window.
    ASSERT_EQ(config.windows.size(), 2u);
    EXPECT_EQ(config.windows[1].gauges.size(), 2u) << ::testing::PrintToString(config.warnings);
    // Keys are told apart as written: gauge1 is not gauge01.
    config = parsed("[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=9,9\ngauge01=m!g, 1, 2\ngauge1=m!g, 3, 4\n");
    // Duplicates are found by the text of the key, not by its number, so both lines are kept
    // although each means 1.
    EXPECT_EQ(config.windows.at(0).gauges.size(), 2u) << ::testing::PrintToString(config.warnings);
    // Without a window that opens, the file is refused, its warnings said.
    std::string error;
    // Refusal and warnings are separate results. The call returns false with the reason in error,
    // and config still carries the warning about darkness=2, so a caller can show both.
    EXPECT_FALSE(parse_panel_config("[Lighting]\ndarkness=2\n", "p.cfg", config, &error));
    EXPECT_EQ(error, "p.cfg: only [Lighting]: no 2D panel windows");
    EXPECT_NE(warning_at(config, "p.cfg", 2).find("darkness is a number from 0 to 1"), std::string::npos);
}

// A fraction of many digits is the double nearest it, whatever the x87
// precision of the program reading it.
TEST(PanelConfig, DecimalsReadAsTheNearestDouble) {
    // The first fraction lies a hair above 0.6836 and must still read as the double written
    // 0.6836. The darkness value is the exact decimal expansion of the double 0.1. Reading at a
    // wider precision and then rounding again can land one step away from the nearest double.
    // "-.25" and "1.5e0" show that a missing leading digit and a complete exponent are accepted.
    PanelConfig config = parsed("[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=9,9\n"
                                "window_pos=0.6836000000000000000000000000001,-.25\nwindow_size_ratio=1.5e0\n"
                                "[Lighting]\ndarkness=0.1000000000000000055511151231257827021181583404541015625\n");
    ASSERT_EQ(config.windows.size(), 1u);
    // EXPECT_EQ is deliberate: EXPECT_DOUBLE_EQ accepts values up to 4 units in the last place
    // apart and would hide the rounding error this test is for.
    EXPECT_EQ(config.windows[0].pos_x, std::optional<double>(0.6836));
    EXPECT_EQ(config.windows[0].pos_y, std::optional<double>(-0.25));
    EXPECT_EQ(config.windows[0].size_ratio, std::optional<double>(1.5));
    EXPECT_EQ(config.darkness, 0.1);
}

// --- Files in the style real aircraft ship ------------------------------------

// CRLF line ends, Latin-1 bytes in comments, keys in any case, blanks and
// tabs around '=' and ',', trailing commas, empty fields, negative
// positions, comments after values, a typo real files carry, keys and
// sections of other simulators, gaps and a listed window with no section.
const char* const REAL_STYLE =
    "// Panel pour le Cessna \xE9t\xE9 2004 \xA9 somebody\r\n"
    "[Window Titles]\r\n"
    "Window00=Main Panel\r\n"
    "Window01 = Radio Stack\r\n"
    "Window02=GPS\r\n"
    "Window03=GPS small\r\n"
    "Window04=Overhead\r\n"
    "Window05=Lost one\r\n"
    "Window06=Mini panel\r\n"
    "Window08=After the gap\r\n"
    "\r\n"
    "[Window00]\r\n"
    "BACKGROUND_COLOR=0,0,0\r\n"
    "size_mm=1024,768\r\n"
    "windowsize_ratio=1.000 \r\n"
    "position=7\r\n"
    "VISIBLE=1\r\n"
    "ident=MAIN_PANEL\r\n"
    "\r\n"
    "gauge00=Maker\\Overhead!OH_CPT,  0,0,\r\n"
    "gauge01=maker-gauges/vtol!ipc, 5, 6, 221,,FO\r\n"
    "gauge02= Maker\\pedestal!Trim ,\t-12 , 400 , 60 , 80   // trim wheel\r\n"
    "gauge03=fs9gps!gps_500, 10, 20, 221,,FO ; \xB0 the captain's\r\n"
    "\r\n"
    "[Window01]\r\n"
    "Background_Color=16,16,16,\r\n"
    "size_mm=200,300\r\n"
    "window_size=0.25\r\n"
    "window_pos= 0.75 , 0.10,\r\n"
    "ident = radio_stack_panel\r\n"
    "visible=0\r\n"
    "gauge00=Maker\\Pedestal!Radio, 0, 0\r\n"
    "\r\n"
    "[Window02]\r\n"
    "file=gps.bmp\r\n"
    "file_1024=gps_1024.bmp\r\n"
    "ident=IDENT_GPS_PANEL\r\n"
    "alpha_blend=0.75\r\n"
    "\r\n"
    "[Window03]\r\n"
    "size_mm=100,60\r\n"
    "ident=GPS_PANEL\r\n"
    "\r\n"
    "[Window04]\r\n"
    "size_mm=300,100\r\n"
    "ident=OVERHEAD_SWITCHES\r\n"
    "sizeable=1\r\n"
    "\r\n"
    "[Window06]\r\n"
    "background_color=40,40,40\r\n"
    "position=0\r\n"
    "visible=0\r\n"
    "ident=MINI_CONTROLS_PANEL\r\n"
    "\r\n"
    "[Window08]\r\n"
    "size_mm=10,10\r\n"
    "\r\n"
    "[Vcockpit01]\r\n"
    "Background_color=0,0,0\r\n"
    "size_mm=512,512\r\n"
    "visible=0\r\n"
    "pixel_size=512,512\r\n"
    "texture=$panel_vc\r\n"
    "gauge00=fs9gps!gps_500, 0,0,512,512\r\n"
    "\r\n"
    "[VCockpit02]\r\n"
    "texture=$misc\r\n"
    "child_3d=1\r\n"
    "\r\n"
    "[Views]\r\n"
    "VIEW_FORWARD_DIR=0.000, 0.000, 0.000\r\n"
    "view/dir=1\r\n"
    "\r\n"
    "[Default View]\r\n"
    "X=0\r\n"
    "\r\n"
    "[Color]\r\n"
    "Day=255,255,255\r\n"
    "Type=SPECIAL\r\n";

TEST(PanelConfigTest, ReadsAFileInTheStyleRealAircraftShip) {
    PanelConfig config = parsed(REAL_STYLE);
    // Window05 is listed without a section and Window06 has no size: the rest open.
    std::vector<std::string> sections;
    for (const PanelWindowConfig& window : config.windows) sections.push_back(window.section);
    // A title without a section and a number without a title behave differently. Window05 is
    // listed but has no section: it is skipped and the list goes on to Window06. Number 07 has no
    // title line, and that gap ends the list, so Window08 is not loaded although it has a section
    // and a size.
    EXPECT_EQ(sections, (std::vector<std::string>{"Window00", "Window01", "Window02", "Window03", "Window04"}));

    const PanelWindowConfig& main = config.windows[0];
    EXPECT_TRUE(main.main());
    EXPECT_EQ(main.title, "Main Panel");
    EXPECT_TRUE(main.visible);
    EXPECT_EQ(main.background_color, 0u);
    ASSERT_EQ(main.gauges.size(), 4u);
    // Modules in subfolders of the modules folder, a lone '/' no comment.
    EXPECT_EQ(main.gauges[0].module, "Maker\\Overhead");
    EXPECT_EQ(main.gauges[0].gauge, "OH_CPT");
    EXPECT_EQ(std::tie(main.gauges[0].x, main.gauges[0].y), std::make_tuple(0, 0));
    // Compare with a comma after the height, which gives an empty parameter: the comma here ends
    // Y, so the empty field after it is the width and reads as absent.
    EXPECT_FALSE(main.gauges[0].width.has_value()) << "0,0, is X, Y and an empty W";
    EXPECT_EQ(main.gauges[1].module, "maker-gauges/vtol");
    EXPECT_EQ(main.gauges[1].gauge, "ipc");
    EXPECT_EQ(main.gauges[1].width, 221);
    EXPECT_EQ(main.gauges[2].module, "Maker\\pedestal");
    // Blanks and tabs around the commas belong to no field: "Trim ,\t-12 " gives the title "Trim"
    // and the number -12.
    EXPECT_EQ(main.gauges[2].gauge, "Trim");
    EXPECT_EQ(std::tie(main.gauges[2].x, main.gauges[2].y), std::make_tuple(-12, 400));
    EXPECT_EQ(main.gauges[2].height, 80);
    EXPECT_EQ(main.gauges[3].width, 221);
    EXPECT_FALSE(main.gauges[3].height.has_value()) << "221,,FO: the height keeps the shape";
    // An empty height must still use up its place. Were it skipped, "FO" would move into the
    // height's field and be read as a size.
    EXPECT_EQ(main.gauges[3].parameter, std::string("FO"));

    const PanelWindowConfig& radios = config.windows[1];
    // Ident names match in any case: "radio_stack_panel" gives 50, as its capitals would.
    EXPECT_EQ(radios.ident, 50);
    EXPECT_EQ(radios.background_color, 0x101010u);
    EXPECT_EQ(radios.size_x, 0.25);
    EXPECT_FALSE(radios.size_y.has_value()) << "one value: the width";
    EXPECT_EQ(std::tie(radios.pos_x, radios.pos_y), std::make_tuple(std::optional<double>(0.75), std::optional<double>(0.10)));

    EXPECT_EQ(config.windows[2].ident, 225);
    ASSERT_EQ(config.windows[2].screen_files.size(), 1u);
    // The number in the key file_1024 becomes the least screen width for that bitmap. The plain
    // file= is kept apart from this list as the choice for narrower screens.
    EXPECT_EQ(config.windows[2].screen_files[0].min_width, 1024);
    EXPECT_EQ(config.windows[2].screen_files[0].file, "gps_1024.bmp");
    EXPECT_EQ(config.windows[3].ident, 225) << "two windows may share an ident";
    // Addresses are compared, not contents. Windows 2 and 3 both have ident 225, and a lookup has
    // to give the first one in file order.
    EXPECT_EQ(window_of(config, 225), &config.windows[2]);
    EXPECT_FALSE(config.windows[4].has_ident) << "an ident name the simulator does not know";
    // Without a known ident the window must not fall back to its own number 4, or a toggle meant
    // for ident 4 would open it.
    EXPECT_NE(config.windows[4].ident, 4);

    EXPECT_EQ(config.warnings,
              (std::vector<std::string>{
                  "panel.cfg:8: warning: Window05 is listed but has no [Window05]: not loaded",
                  "panel.cfg:10: warning: Window8 comes after a gap in [Window Titles]: not loaded",
                  "panel.cfg:46: warning: ident OVERHEAD_SWITCHES is no ident name the simulator knows: the window "
                  "answers to no toggle gauge",
                  "panel.cfg:49: warning: [Window06] has no size (no file=, size_mm= or window_size=): not shown"}));
    std::string notes;
    for (const std::string& note : config.notes) notes += note + "\n";
    // Sections the host does not use give one note at their header and none for their keys:
    // child_3d in [VCockpit02] is not mentioned, while alpha_blend inside a loaded window is.
    // "windowsize_ratio" is treated as an unknown key and is not taken for window_size_ratio.
    EXPECT_EQ(notes,
              "panel.cfg:15: key windowsize_ratio is not used by this host\n"
              "panel.cfg:38: key alpha_blend is not used by this host\n"
              "panel.cfg:42: [Window03] has the ident of [Window02] (line 37): a toggle of 225 shows and hides both\n"
              "panel.cfg:55: [Window08] is not listed in [Window Titles]: not loaded\n"
              "panel.cfg:58: [Vcockpit01] is not used by this host\n"
              "panel.cfg:66: [VCockpit02] is not used by this host\n"
              "panel.cfg:70: [Views] is not used by this host\n"
              "panel.cfg:74: [Default View] is not used by this host\n"
              "panel.cfg:77: [Color] is not used by this host\n");
}

// The numbered names count up from a base: MAIN_PANEL_ALT1 to 9 are 1 to 9, and MISC_POPUP_1 to 10
// are 260 to 269, so popup 3 is 262. An IDENT_ prefix may stand before a name, and a plain number
// is taken as it is.
TEST(PanelConfigTest, IdentNamesAreTheSimulatorsNumbers) {
    struct Case {
        const char* name;
        s32 ident;
    } cases[] = {
        {"MAIN_PANEL", 0},           {"MAIN_PANEL_ALT1", 1},      {"main_panel_alt9", 9},
        {"THROTTLE_PANEL", 10},      {"RADIO_STACK_PANEL", 50},   {"COMPASS_PANEL", 75},
        {"MINI_CONTROLS_PANEL", 100}, {"ANNUNCIATOR_PANEL", 125}, {"ANNUNCIATOR2_PANEL", 150},
        {"IFR_MAIN_PANEL", 175},     {"COLLECTIVE_PANEL", 200},   {"GPS_PANEL", 225},
        {"Overhead_Panel", 250},     {"PARKING_BRAKE_PANEL", 251}, {"FLAPS_TRIM_PANEL", 252},
        {"FUEL_PANEL", 253},         {"ELECTRICAL_PANEL", 254},   {"TRIM_PANEL", 255},
        {"LANDING_GEAR_PANEL", 256}, {"MISC_POPUP_1", 260},       {"misc_popup_10", 269},
        {"IDENT_GPS_PANEL", 225},    {"ident_misc_popup_3", 262}, {"10", 10},
    };
    for (const Case& c : cases) {
        // The name under test goes on Window01 while Window00 has no ident. Window00 then gives up
        // the main panel when the name is MAIN_PANEL, so that case gives no warning about a second
        // main panel.
        PanelConfig config = parsed(std::string("[Window Titles]\nWindow00=M\nWindow01=W\n[Window00]\nsize_mm=9,9\n"
                                                "[Window01]\nsize_mm=9,9\nident=") + c.name + "\n");
        ASSERT_EQ(config.windows.size(), 2u) << c.name;
        // has_ident is checked apart from the number because 0 is a real ident, the main panel's,
        // and can't also mean "none".
        EXPECT_TRUE(config.windows[1].has_ident) << c.name;
        EXPECT_EQ(config.windows[1].ident, c.ident) << c.name;
        EXPECT_EQ(config.warnings, std::vector<std::string>{}) << c.name;
    }
    // These sit just outside what is accepted: one past the last ALT and the last popup number, a
    // name without its _PANEL ending, the prefix with nothing after it, and a name run together.
    // Each costs the window its ident and gives one warning, but the window still opens.
    for (const char* unknown : {"MAIN_PANEL_ALT10", "MISC_POPUP_11", "GPS", "IDENT_", "MINIPANEL"}) {
        PanelConfig config = parsed(std::string("[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=9,9\nident=") + unknown + "\n");
        EXPECT_FALSE(config.windows.at(0).has_ident) << unknown;
        EXPECT_EQ(config.warnings.size(), 1u) << unknown;
        EXPECT_EQ(config.warnings.at(0).rfind("panel.cfg:5: warning: ident ", 0), 0u) << unknown;
    }
    // Only of the windows the panel lists: not of a section it leaves out, nor of one after a gap.
    PanelConfig config = parsed("[Window Titles]\nWindow00=M\nWindow02=Gap\n[Window00]\nsize_mm=9,9\n"
                                "[Window01]\nsize_mm=9,9\nident=MINIPANEL\n[Window02]\nsize_mm=9,9\nident=OTHER\n");
    EXPECT_EQ(config.warnings, std::vector<std::string>{"panel.cfg:3: warning: Window2 comes after a gap in [Window Titles]: not loaded"});
}

// A window without an ident gets a private number, INT32_MIN + 1 plus its window number: Window01
// gets INT32_MIN + 2. These lie far below the idents a file gives here, so the window can be
// looked up without answering to one of them. The main panel's ident 0 goes to a window that
// claims it, and to Window00 when none does.
TEST(PanelConfigTest, TheMainPanel) {
    struct Case {
        const char* windows;      // after [Window Titles] listing Window00..Window02
        s32 idents[3];
    } cases[] = {
        // Window00 without an ident is the main panel when no window claims it.
        {"[Window00]\nsize_mm=9,9\n[Window01]\nsize_mm=9,9\n[Window02]\nsize_mm=9,9\nident=5\n", {0, INT32_MIN + 2, 5}},
        // A window that says MAIN_PANEL is; Window00 without one is not then.
        {"[Window00]\nsize_mm=9,9\n[Window01]\nsize_mm=9,9\nident=MAIN_PANEL\n[Window02]\nsize_mm=9,9\n",
         {INT32_MIN + 1, 0, INT32_MIN + 3}},
    };
    for (const Case& c : cases) {
        PanelConfig config = parsed(std::string("[Window Titles]\nWindow00=A\nWindow01=B\nWindow02=C\n") + c.windows);
        ASSERT_EQ(config.windows.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(config.windows[i].ident, c.idents[i]) << c.windows << " window " << i;
    }
}

// The refusal lists what the file does contain, so that its reader sees why nothing opened.
// Neighbouring cockpit sections are joined into a range, as 01 to 03 are. Sections that exist but
// can't open count as well: [Window00] without a title list, or one with a title but no size.
TEST(PanelConfigTest, APanelWithoutTwoDimensionalWindowsSaysWhatItHas) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"[VCockpit01]\nsize_mm=512,512\n[VCockpit02]\n[VCockpit03]\n[Views]\nx=1\n",
         "p.cfg: only [VCockpit01]..[VCockpit03], [Views]: no 2D panel windows"},
        {"// nothing at all\n", "p.cfg: no sections: no 2D panel windows"},
        {"[Window00]\nsize_mm=9,9\n[VCockpit01]\n",
         "p.cfg: only [Window00], [VCockpit01]: no 2D panel windows"},
        {"[Window Titles]\nWindow00=M\n[Window00]\nvisible=1\n",
         "p.cfg: only [Window Titles], [Window00]: no 2D panel windows"},
        // Each name once, as first written, whatever its case.
        {"[Window00]\n[WINDOW00]\n[VCockpit01]\n[Window02]\n[window00]\n[window2]\n",
         "p.cfg: only [Window00], [VCockpit01], [Window02], [window2]: no 2D panel windows"},
    };
    for (const Case& c : cases) {
        PanelConfig config;
        std::string error;
        EXPECT_FALSE(parse_panel_config(c.text, "p.cfg", config, &error)) << c.text;
        // The whole message is compared. In the last case [WINDOW00] and [window00] fold into the
        // first spelling, while [window2] stays apart from [Window02], because names are compared
        // as text without regard to case and not by number.
        EXPECT_EQ(error, c.error);
    }
}

// --- Where windows sit on the screen --------------------------------------

class PanelLayoutTest : public PanelFixture {
protected:
    // One window with the given keys on a 1000 x 800 screen.
    ScreenRect window_at(const std::string& keys) {
        PanelConfig config;
        // The screen size goes in before parsing and is used by place_panel after it, so parsing
        // must leave these two fields as they are.
        config.screen_width = 1000;
        config.screen_height = 800;
        std::string error;
        // ASSERT macros return without a value and can't be used in a function that returns a
        // rectangle. A failure here is therefore recorded and the function carries on.
        EXPECT_TRUE(parse_panel_config("[Window Titles]\nWindow00=M\n[Window00]\n" + keys, "p.cfg", config, &error)) << error;
        EXPECT_TRUE(place_panel(panel, config, &error)) << error;
        // Because the checks above don't stop the function, the window list may be empty here. An
        // empty rectangle is returned then, rather than indexing into nothing.
        return config.windows.empty() ? ScreenRect{} : config.windows[0].screen;
    }
};

// The codes run row by row: code / 3 is top, middle or bottom and code % 3 is left, centre or
// right. One scale from the width serves both sides: 200 * 1000 / 1024 = 195.3 gives 195 and 100 *
// 1000 / 1024 = 97.7 gives 98. Code 8 then sits at 1000 - 195 = 805 and 800 - 98 = 702. Scaling
// the height by 800 / 768 instead would give 104.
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

// Fractions are taken of the 1000 x 800 screen: a window_size of 0.5,0.25 is 500 x 200, and a
// window_pos of 0.1,0.2 is 100, 160. The ratio multiplies before rounding: 200 * 2 * 1000 / 1024 =
// 390.6 gives 391, where doubling the rounded 195 would give 390. With a width alone the size_mm
// shape sets the height: 500 * 100 / 200 = 250.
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
        {"size_mm=200,100\nwindow_size=0.5,0.25\nwindow_size_ratio=2\nposition=0\n", {0, 0, 500, 200}},   // no effect
        {"size_mm=200,100\nwindow_size=0.5\nposition=0\n", {0, 0, 500, 250}},   // the width; the shape kept
        {"size_mm=200,100,\nwindow_size=0.5,0.25,\nwindow_pos=0.1,0.2,\n", {100, 160, 500, 200}},   // trailing commas
    };
    for (const Case& c : cases) {
        ScreenRect got = window_at(c.keys);
        EXPECT_EQ(std::tie(got.x, got.y, got.width, got.height), std::tie(c.want.x, c.want.y, c.want.width, c.want.height))
            << c.keys;
    }
    PanelConfig config;
    std::string error;
    // Each of these gives a width and nothing to take a height from. Parsing accepts them, since a
    // size key is present; whether the size is complete is found out by place_panel, which knows
    // what the background could add.
    for (const char* keys : {"size_mm=200\n", "window_size=0.5\n", "size_mm=200\nwindow_size=0.5\n"}) {
        // Beside a window that opens, the one without a height is left out; alone, nothing opens.
        ASSERT_TRUE(parse_panel_config(std::string("[Window Titles]\nWindow00=M\nWindow01=N\n[Window00]\n") + keys +
                                           "[Window01]\nsize_mm=9,9\n",
                                       "p.cfg", config, &error));
        EXPECT_TRUE(place_panel(panel, config, &error)) << keys << error;
        ASSERT_EQ(config.windows.size(), 1u) << keys;
        EXPECT_EQ(config.windows[0].section, "Window01");
        // Window01 moves from index 1 to index 0 when Window00 is removed, so a lookup table built
        // during parsing has to be rebuilt. The private number still comes from the section name:
        // Window01 keeps INT32_MIN + 2.
        EXPECT_EQ(window_of(config, INT32_MIN + 2), &config.windows[0]) << "the index follows";
        ASSERT_EQ(config.warnings.size(), 1u) << keys;
        EXPECT_EQ(config.warnings[0].rfind("p.cfg:4: warning: [Window00] ", 0), 0u) << config.warnings[0];
        EXPECT_NE(config.warnings[0].find(": not shown"), std::string::npos) << config.warnings[0];
        ASSERT_TRUE(parse_panel_config(std::string("[Window Titles]\nWindow00=M\n[Window00]\n") + keys, "p.cfg", config, &error));
        // Leaving out the last window turns a warning into a failure. The error stays general, and
        // the reason for each window remains in the warnings.
        EXPECT_FALSE(place_panel(panel, config, &error)) << keys << ": no height to take";
        EXPECT_EQ(error, "p.cfg: no 2D panel window can be laid out (the warnings say why)");
        EXPECT_EQ(config.warnings.at(0).rfind("p.cfg:3: warning: [Window00] ", 0), 0u) << config.warnings[0];
    }
}

// --- A panel folder and a modules folder ---------------------------------------

// A scratch folder with a modules folder of copies of the built modules
// and a panel folder; each test writes the panel.cfg it needs.
class PanelFolderFilesTest : public PanelFixture {
protected:
    void SetUp() override {
        // The process id in the name keeps test programs that run at the same time out of each
        // other's folders. What an earlier process with the same id may have left behind is
        // removed before the folders are made.
        root = fs::temp_directory_path() / ("panel_files_test-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Gauges" / "Maker");
        fs::create_directories(root / "Panel");
        panel.set_modules_folder((root / "Gauges").string());
    }
    void TearDown() override { fs::remove_all(root); }

    void add_module(const std::string& built, const std::string& as) {
        // "as" is a path below Gauges with its extension, and its subfolder must exist already:
        // SetUp makes Maker. copy_file with its default options throws when the target exists, so
        // a module can't silently replace another.
        fs::copy_file(fs::path(GAUGE_MODULES_DIR) / (built + ".gau"), root / "Gauges" / as);
    }
    // Reads and places the panel; the error when it fails.
    std::string placed(const std::string& text, int screen_width = 1024, bool placeholders = false, int screen_height = 768) {
        // Every call starts from a new PanelConfig, so a test may place several times without old
        // windows or warnings showing up. The config is a member because tests look at its
        // warnings and rectangles after the call. An empty result means success; otherwise it is
        // the message of the step that failed first.
        write_file(root / "Panel" / "panel.cfg", text);
        config = PanelConfig{};
        config.screen_width = screen_width;
        config.screen_height = screen_height;
        std::string error;
        PlacePanelOptions placing;
        placing.placeholders = placeholders;
        if (!read_panel_config((root / "Panel").string(), config, &error)) return error;
        if (!place_panel(panel, config, &error, placing)) return error;
        return "";
    }
    std::string cfg() const { return (root / "Panel" / "panel.cfg").string(); }
    // This takes the route a gauge takes, through the services table, which is stricter than
    // calling panel_window_toggle on the panel itself. Tests below depend on the difference.
    s32 toggle_from_a_gauge(u32 id) { return host_services_table()->panel_window_toggle(id); }

    fs::path root;
    PanelConfig config;
};

const char* const LANDING = "VORNAK LNDG LT SW TOLVANE";

// One file, Maker/Overhead.gau, is named once with a backslash and once with a slash and other
// capitals. Both have to come down to the same loaded module, or its code and state would exist
// twice.
TEST_F(PanelFolderFilesTest, ModulesInSubfoldersLoadAndClickWhateverTheCaseOfTheirNames) {
    add_module("VORNAK_L_LIGHT_SW", "Maker/Overhead.gau");
    ASSERT_EQ(placed(std::string("[Window Titles]\r\nWindow00=Main\r\n[Window00]\r\nsize_mm=200,100\r\n") +
                     "gauge00=Maker\\Overhead!" + LANDING + ", 0, 0\r\n" +
                     "gauge01=maker/OVERHEAD!" + LANDING + ", 50, 0\r\n"),
              "");
    PlacedGauge* first = panel.find_gauge("w00g00");
    PlacedGauge* second = panel.find_gauge("w00g01");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->module, second->module) << "one module, named two ways";
    EXPECT_EQ(first->module->name(), "Maker/Overhead") << "named as it is on disk";
    // Output gathered while loading is thrown away here, so that what is read after the click
    // comes from the cycle and the click.
    take_output();
    run("cycle\n");
    EXPECT_TRUE(panel.pointer_event(*first, 10, 20, MOUSE_LEFT_PRESS));
    std::vector<std::string> clicked = take_output();
    // back() on an empty vector is undefined, so the test must stop here when the click gave no
    // output.
    ASSERT_FALSE(clicked.empty());
    EXPECT_EQ(clicked.back().rfind("key 0x1020", 0), 0u) << clicked.back();
}

TEST_F(PanelFolderFilesTest, TwoModulesDifferingOnlyInCaseAreAnErrorNamingBoth) {
    add_module("VORNAK_L_LIGHT_SW", "Maker/Pedestal.gau");
    add_module("VORNAK_L_LIGHT_SW", "Maker/pedestal.gau");
    for (bool placeholders : {false, true}) {
        std::string error = placed(std::string("[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=200,100\n") +
                                       "gauge00=MAKER\\PEDESTAL!" + LANDING + ", 0, 0\n",
                                   1024, placeholders);
        EXPECT_EQ(error.rfind(cfg() + ":5: ", 0), 0u) << error;
        EXPECT_NE(error.find("Maker/Pedestal.gau"), std::string::npos) << error;
        EXPECT_NE(error.find("Maker/pedestal.gau"), std::string::npos) << error;
        EXPECT_TRUE(panel.gauges().empty());
    }
}

TEST_F(PanelFolderFilesTest, ModuleNamesThatLeaveTheModulesFolderAreWarningsAndPlaceholdersAndLoadNothing) {
    // A real module beside the modules folder: none of these may reach it.
    add_module("VORNAK_L_LIGHT_SW", "VORNAK_L_LIGHT_SW.gau");
    fs::copy_file(fs::path(GAUGE_MODULES_DIR) / "VORNAK_L_LIGHT_SW.gau", root / "outside.gau");
    // The two paths with ".." would both arrive at outside.gau in the scratch folder, from Gauges
    // and from Gauges/Maker. The third is its full path and the fourth has a drive letter. The
    // file really exists, so a load that slipped through would succeed and show in the module
    // count.
    for (const std::string& module : std::vector<std::string>{"../outside", "Maker\\..\\..\\outside", (root / "outside").string(), "C:outside"}) {
        for (bool placeholders : {false, true}) {
            // A new Panel for each round starts with no modules and no gauges, so the counts of 1
            // below belong to this round's gauge00 alone.
            Panel fresh(log);
            fresh.set_modules_folder((root / "Gauges").string());
            write_file(root / "Panel" / "panel.cfg", "[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=200,100\ngauge00=" +
                                                         std::string("VORNAK_L_LIGHT_SW!") + LANDING + ", 0, 0\ngauge01=" + module +
                                                         "!" + LANDING + ", 10, 20, 30, 40\n");
            config = PanelConfig{};
            std::string error;
            PlacePanelOptions placing;
            placing.placeholders = placeholders;
            ASSERT_TRUE(read_panel_config((root / "Panel").string(), config, &error, false)) << error;
            ASSERT_TRUE(place_panel(fresh, config, &error, placing)) << module << ": " << error;
            ASSERT_EQ(config.warnings.size(), 1u) << module;
            EXPECT_EQ(config.warnings[0].rfind(cfg() + ":6: warning: gauge01: module " + module + " is ", 0), 0u)
                << config.warnings[0];
            ASSERT_EQ(fresh.modules().size(), 1u) << module << ": the first line's module alone";
            EXPECT_EQ(fresh.modules()[0]->name(), "VORNAK_L_LIGHT_SW");
            EXPECT_EQ(fresh.gauges().size(), 1u);
            // The placeholder is recorded whether or not the option is set, since the outer loop
            // runs both. A path out of the folder is a warning in either mode, unlike a title the
            // module lacks, which is an error without the option.
            ASSERT_EQ(config.windows[0].placeholders.size(), 1u);
            EXPECT_EQ(config.windows[0].placeholders[0].label, module + "!" + LANDING);
        }
    }
}

TEST_F(PanelFolderFilesTest, ATitleTheModuleLacksIsAPlaceholderWherePlaceholdersAreDrawn) {
    add_module("VORNAK_L_LIGHT_SW", "VORNAK_L_LIGHT_SW.gau");
    const std::string text = "[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=200,100\n"
                             "gauge00=VORNAK_L_LIGHT_SW!NO SUCH TITLE, 0, 0\n";
    std::string error = placed(text, 1024, true);
    EXPECT_EQ(error, "");
    ASSERT_EQ(config.warnings.size(), 1u);
    // The module loads but has no such title. With placeholders on this is a warning that lists
    // the titles it does have, and the window keeps a placeholder in that gauge's place.
    EXPECT_EQ(config.warnings[0].rfind(cfg() + ":5: warning: module VORNAK_L_LIGHT_SW has no gauge titled \"NO SUCH TITLE\" (its gauges: ", 0), 0u)
        << config.warnings[0];
    EXPECT_EQ(config.windows[0].placeholders.size(), 1u);
    // run stays strict.
    error = placed(text, 1024, false);
    // The same fault without placeholders ends placement. The text has the same file and line but
    // no "warning: " in front of the message.
    EXPECT_EQ(error.rfind(cfg() + ":5: module VORNAK_L_LIGHT_SW has no gauge titled", 0), 0u) << error;
}

// Windows 1 and 3 share ident 225 by its two spellings, and Window02 has none. The test goes from
// a click on a gauge to the windows that open, then tries the numbers Window02 must not answer to.
TEST_F(PanelFolderFilesTest, ToggleGaugesOpenTheWindowsTheirIdentNamesGiveAndNoOther) {
    add_module("marvik", "marvik.gau");
    ASSERT_EQ(placed("[Window Titles]\nWindow00=Main\nWindow01=GPS\nWindow02=No ident\nWindow03=GPS small\n"
                     "[Window00]\nsize_mm=200,100\nident=MAIN_PANEL\n"
                     "gauge00=marvik!ToggleGPS, 0, 0\ngauge01=marvik!ToggleCompass, 30, 0\n"
                     "[Window01]\nsize_mm=50,50\nident=GPS_PANEL\nvisible=0\n"
                     "[Window02]\nsize_mm=50,50\nvisible=0\n"
                     "[Window03]\nsize_mm=20,20\nident=IDENT_GPS_PANEL\nvisible=0\n"),
              "");
    take_output();
    run("cycle\n");
    take_output();
    EXPECT_TRUE(panel.pointer_event(*panel.find_gauge("w00g00"), 5, 5, MOUSE_LEFT_PRESS));
    // One toggle opens both windows of ident 225 but is reported once, by ident and new state.
    EXPECT_EQ(take_output(), std::vector<std::string>{"window 225 1"});
    EXPECT_TRUE(panel.window_shown(225)) << "both windows of ident 225";
    // No window has the compass's ident: nothing opens, the gauge gets 0.
    EXPECT_TRUE(panel.pointer_event(*panel.find_gauge("w00g01"), 5, 5, MOUSE_LEFT_PRESS));
    EXPECT_EQ(take_output(), std::vector<std::string>{"window 75 none"});
    // A result of 0 means either "now shut" or "no such window". The output tells them apart:
    // "window 75 none" here, "window 225 0" at the end of the test.
    EXPECT_EQ(toggle_from_a_gauge(75), 0);
    EXPECT_FALSE(panel.window_shown(75));
    // A window without an ident does not answer to its own number.
    take_output();
    EXPECT_EQ(toggle_from_a_gauge(2), 0);
    EXPECT_EQ(take_output(), std::vector<std::string>{"window 2 none"});
    // Nor to the number the host keeps it under; the host's own toggle names it by its section.
    const PanelWindowConfig* unnamed = &config.windows[2];
    ASSERT_EQ(unnamed->section, "Window02");
    // The private number is negative and goes through as u32 with the same bits. Coming from a
    // gauge it has to be refused, even though the window is stored under it.
    EXPECT_EQ(toggle_from_a_gauge(static_cast<u32>(unnamed->ident)), 0);
    EXPECT_FALSE(panel.window_shown(unnamed->ident));
    take_output();
    // The same number given straight to the panel does open the window. The output says Window02
    // rather than the private number, which would mean nothing to a reader.
    EXPECT_EQ(panel.panel_window_toggle(static_cast<u32>(unnamed->ident)), 1);
    EXPECT_EQ(take_output(), std::vector<std::string>{"window Window02 1"});
    EXPECT_EQ(toggle_from_a_gauge(225), 0) << "shut again";
    EXPECT_EQ(take_output(), std::vector<std::string>{"window 225 0"});
}

// The opposite of the test above, where 75 belonged to no window and gave 0. With no configuration
// there is no list to check against, so the toggle is taken at its word and returns 1.
TEST_F(PanelFolderFilesTest, EveryWindowToggleOfAnEmptyPanelStillOpensAWindow) {
    // Without a panel configuration the scripts name the windows they toggle.
    EXPECT_EQ(toggle_from_a_gauge(75), 1);
    EXPECT_EQ(take_output(), std::vector<std::string>{"window 75 1"});
}

TEST_F(PanelFolderFilesTest, BackgroundsAreFoundWithoutRegardToCaseAndDecodedOnce) {
    // The pixel vector holds width times height values, 4 * 2 = 8. The two bitmaps differ in width
    // so that a check on the width alone tells which one was chosen.
    write_file(root / "Panel" / "Face.BMP", bmp(4, 2, std::vector<std::uint32_t>(8, 0x102030)));
    write_file(root / "Panel" / "wide.bmp", bmp(8, 2, std::vector<std::uint32_t>(16, 0x405060)));
    ASSERT_EQ(placed("[Window Titles]\nWindow00=Main\nWindow01=Copy\nWindow02=Wide\n"
                     "[Window00]\nfile=face.bmp\n"
                     "[Window01]\nFILE=FACE.bmp\nident=5\n"
                     "[Window02]\nfile=face.bmp\nfile_1024=WIDE.bmp\nfile_1600=nowhere.bmp\nident=6\n"),
              "");
    ASSERT_TRUE(config.windows[0].background);
    // Equal pointers, not equal pixels: face.bmp and FACE.bmp both lead to Face.BMP and must share
    // one decoded picture.
    EXPECT_EQ(config.windows[0].background, config.windows[1].background) << "one file, one picture";
    ASSERT_TRUE(config.windows[2].background);
    // The bound in the key is inclusive: a screen of exactly 1024 already takes file_1024.
    EXPECT_EQ(config.windows[2].background->width, 8) << "file_1024 on a 1024-wide screen";
    // Narrower than 1024: file=; wider than 1600: a file that is not there.
    ASSERT_EQ(placed(read_file(cfg()), 800), "");
    EXPECT_EQ(config.windows[2].background, config.windows[0].background);
    // The window goes without its bitmap and, with nothing else to give its size, is left out.
    ASSERT_EQ(placed(read_file(cfg()), 1600), "");
    ASSERT_EQ(config.windows.size(), 2u);
    ASSERT_EQ(config.warnings.size(), 2u);
    EXPECT_EQ(config.warnings[0].rfind(cfg() + ":13: warning: the background ", 0), 0u) << config.warnings[0];
    EXPECT_NE(config.warnings[0].find("nowhere.bmp is not there"), std::string::npos) << config.warnings[0];
    EXPECT_EQ(config.warnings[1].rfind(cfg() + ":10: warning: [Window02] has no size", 0), 0u) << config.warnings[1];
}

// window_size's width alone keeps the window's shape: size_mm=W,H's where
// given, the background's only without it.
TEST_F(PanelFolderFilesTest, AWidthAloneTakesTheShapeOfSizeMmBeforeTheBackgroundsShape) {
    write_file(root / "Panel" / "face.bmp", bmp(4, 2, std::vector<std::uint32_t>(8, 0x102030)));
    struct Case {
        const char* keys;
        int width, height;
    } cases[] = {
        {"file=face.bmp\nsize_mm=100,100\nwindow_size=0.5\n", 512, 512},
        {"file=face.bmp\nsize_mm=100\nwindow_size=0.5\n", 512, 256},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(placed(std::string("[Window Titles]\nWindow00=Main\n[Window00]\n") + c.keys), "") << c.keys;
        ASSERT_EQ(config.windows.size(), 1u);
        EXPECT_EQ(config.windows[0].screen.width, c.width) << c.keys;
        EXPECT_EQ(config.windows[0].screen.height, c.height) << c.keys;
    }
}

// The bound applies to the pictures at the size they are drawn, not to the files: the 2 x 2 bitmap
// comes to 4096 * 4096 pixels, 16 Mpx, in a window that fills the screen.
TEST_F(PanelFolderFilesTest, AllBackgroundsTogetherHaveOneBound) {
    // One small bitmap, each window of its own size on a 4096 x 4096
    // screen: about 16 Mpx each where it is drawn.
    write_file(root / "Panel" / "face.bmp", bmp(2, 2, std::vector<std::uint32_t>(4, 0x102030)));
    auto windows = [](int count, bool same_size) {
        std::string text = "[Window Titles]\n";
        // The "0" is fixed in the name, so the count must stay at 10 or less for the numbers to
        // have two digits.
        for (int n = 0; n < count; ++n) text += "Window0" + std::to_string(n) + "=W\n";
        for (int n = 0; n < count; ++n) {
            char size[32];
            // Different sizes shrink the width by a hundredth per window: 1.00, 0.99, 0.98, 0.97,
            // 0.96. The first four come to 3.94 * 16 = 63.04 Mpx, just under 64, and the fifth
            // brings 78.4. With 1 Mpx taken as a million pixels the fourth would already pass the
            // bound.
            std::snprintf(size, sizeof size, "%.2f", same_size ? 1.0 : 1.0 - n * 0.01);
            text += "[Window0" + std::to_string(n) + "]\nfile=face.bmp\nident=" + std::to_string(n + 1) +
                    "\nwindow_size=" + size + ",1\n";
        }
        return text;
    };
    // Counted per window these would be 8 * 16 = 128 Mpx, twice the bound. They pass because
    // picture and size are the same, so one scaled copy serves all eight.
    EXPECT_EQ(placed(windows(8, true), 4096, false, 4096), "") << "eight windows drawing one picture at one size count it once";
    std::string error = placed(windows(5, false), 4096, false, 4096);
    EXPECT_NE(error.find("the backgrounds come to more than 64 Mpx"), std::string::npos) << error;
    EXPECT_EQ(error.rfind(cfg() + ":23: [Window04] ", 0), 0u) << "the window that passes the bound: " << error;
}

}  // namespace

namespace {

// A panel.cfg saved by an editor that starts files with a UTF-8
// byte-order mark and ends lines with CR alone reads as any other.
TEST(PanelConfigTest, AByteOrderMarkAndCarriageReturnsAreNoText) {
    // This test goes through a real file and read_panel_config, because the mark and the line ends
    // belong to the bytes on disk. The path names the file itself, where the tests above give the
    // panel's folder; both are accepted.
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("panel_config_bom-" + std::to_string(getpid()) + ".cfg");
    // If the three mark bytes stayed in the text, the first line would not begin with '[' and the
    // title list would be lost. If CR alone did not end a line, the whole file would be one line.
    write_file(file, "\xEF\xBB\xBF[Window Titles]\rWindow00=Main\r[Window00]\rsize_mm=100,50\r");
    PanelConfig config;
    std::string error;
    EXPECT_TRUE(read_panel_config(file.string(), config, &error)) << error;
    // The file is removed before the ASSERT below, which would leave the function early on failure
    // and leave the file behind. The config has been read by then and no longer needs it.
    std::filesystem::remove(file);
    ASSERT_EQ(config.windows.size(), 1u);
    EXPECT_EQ(config.windows[0].title, "Main");
    // The last value is followed by a CR alone, so 50 shows that the line end is not taken as part
    // of the number.
    EXPECT_EQ(config.windows[0].size_mm_height, 50);
}

}  // namespace

// panel.cfg edited and saved: every byte no edit touches stays, each edit
// changes only its lines, undo restores the bytes, and a save is whole or
// not at all and never overwrites someone else's changes unasked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/panel_files/panel_edit.h"
#include "platform/standin/standin_control.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

// Drives PanelEdit through open, edit, undo, redo and save, and compares the resulting bytes with
// exact expected text. The PanelEditTest cases work in memory: they open the fixtures where they
// lie or a small panel built by panel_with, and they do not save. The PanelEditFiles cases do
// save, so each gets its own temporary folder and works on a copy, which leaves the fixtures as
// they were. raw_lines and difference turn two whole texts into the lines that changed, which is
// how an edit is shown to have touched nothing else. Write faults are switched on outside any
// PanelEdit object, so they are cleared before and after each PanelEditFiles case.
const fs::path fixtures = PANEL_FIXTURES_DIR;

// Lines with their line ends, as the file holds them.
std::vector<std::string> raw_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        // Steps onto the LF of a CRLF pair so that both bytes end one line. Without it the LF
        // would be counted as an empty line of its own.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lines.push_back(text.substr(begin, i + 1 - begin));
        begin = i + 1;
    }
    // A last line without a line end is kept too; joining the result gives back the whole text.
    if (begin < text.size()) lines.push_back(text.substr(begin));
    return lines;
}

// The one run of lines two texts differ in: what it was and what it is.
struct Difference {
    std::vector<std::string> was, is;
};

// Strips the equal lines at the start, then the equal lines at the end, and returns what remains
// of each text.
Difference difference(const std::string& before, const std::string& after) {
    std::vector<std::string> a = raw_lines(before), b = raw_lines(after);
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    // The tail is counted only within the lines the head has not taken. With A, A before and A, A,
    // A after, head is 2 and no line of the first text is left, so tail stays 0 and the result is
    // nothing was, one A is. Without the limit the two counts would overlap and the first range
    // would end before it begins.
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    return {{a.begin() + head, a.end() - tail}, {b.begin() + head, b.end() - tail}};
}

using Lines = std::vector<std::string>;

// Opens a panel from memory under the name panel.cfg. It uses EXPECT because the ASSERT macros
// return without a value and so cannot stand in a function that returns something; after a failure
// here the test goes on with the edit as it is.
PanelEdit opened(const std::string& text) {
    PanelEdit edit;
    std::string error;
    EXPECT_TRUE(edit.open_bytes(text, "panel.cfg", "panel.cfg", &error)) << error;
    return edit;
}

// A panel of one window around the given lines of Window00, LF ends.
std::string panel_with(const std::string& lines) {
    return "[Window Titles]\nWindow00=Main\nWindow01=Other\n\n[Window00]\nsize_mm=1000,1000\n" + lines +
           "\n[Window01]\nsize_mm=100,100\n";
}

// The fixtures, in the styles of real panel files.
const char* const fixture_folders[] = {"airliner", "piston_latin1", "two_systems"};

class PanelEditFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's name keep apart test processes that run at the same time.
        // A folder left behind under the same name is removed first, because the tests compare the
        // complete list of files in it.
        folder_ = fs::temp_directory_path() / ("panel_edit_test-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        standin_clear_faults();
    }
    void TearDown() override {
        standin_clear_faults();
        std::error_code ignored;
        // Gives the owner write access again after the read-only test. The error_code form is
        // needed because some tests end with no panel.cfg directly in this folder: the link test
        // keeps its files in subfolders and another test deletes the file. The throwing form would
        // raise an exception there.
        fs::permissions(folder_ / "panel.cfg", fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder_, ignored);
    }
    // The fixture's panel.cfg copied into the test's folder; its bytes.
    std::string copy(const std::string& fixture) {
        // Overwriting must be allowed, since a test may copy one fixture after another into the
        // same folder.
        fs::copy_file(fixtures / fixture / "panel.cfg", folder_ / "panel.cfg", fs::copy_options::overwrite_existing);
        return read_file(folder_ / "panel.cfg");
    }
    // Lists the folder's direct entries only. They are sorted because a directory iterator gives
    // them in no set order, and the tests compare the list with a fixed one.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    fs::path folder_;
};

TEST(PanelEditTest, AnUntouchedFileComesBackByteForByte) {
    for (const char* folder : fixture_folders) {
        SCOPED_TRACE(folder);
        std::string original = read_file(fixtures / folder / "panel.cfg");
        ASSERT_FALSE(original.empty());
        PanelEdit edit;
        std::string error;
        ASSERT_TRUE(edit.open((fixtures / folder).string(), &error)) << error;
        EXPECT_EQ(edit.bytes(), original);
        EXPECT_FALSE(edit.modified());
        // Moving a gauge to where it is changes nothing, and is no step.
        const PanelGaugeLine& first = edit.config().windows[0].gauges[0];
        ASSERT_TRUE(edit.move_gauge(panel_gauge_id(edit.config().windows[0], first), first.x, first.y, &error)) << error;
        EXPECT_EQ(edit.bytes(), original);
        EXPECT_FALSE(edit.can_undo());
    }
}

TEST_F(PanelEditFiles, AnUntouchedFileIsNotWritten) {
    for (const char* fixture : fixture_folders) {
        SCOPED_TRACE(fixture);
        std::string original = copy(fixture);
        PanelEdit edit;
        std::string error;
        ASSERT_TRUE(edit.open(folder_.string(), &error)) << error;
        // The save must report that there was nothing to write, which is a result of its own,
        // apart from saved and failed.
        EXPECT_EQ(edit.save(&error), PanelSaveResult::unchanged) << error;
        EXPECT_EQ(read_file(folder_ / "panel.cfg"), original);
        EXPECT_EQ(names(), Lines{"panel.cfg"}) << "no backup, no temporary file";
    }
}

// Each edit of each fixture changes its own lines and no other byte.
TEST(PanelEditTest, EachEditChangesOnlyItsLines) {
    struct Case {
        const char* fixture;
        std::function<bool(PanelEdit&, std::string*)> edit;
        // Whole lines with their line ends. An empty was stands for an added line, an empty is for
        // a removed one.
        Lines was, is;
    };
    // The number after g in an id is the number in the gauge's key, so w00g07 is the line gauge07.
    // New lines are expected to copy their neighbours: the key's case, its indent, the spacing
    // round the equals sign and commas, and the line end. A number whose value stays the same
    // keeps its spelling, as in window_size=1.0,1.0, where only the second number becomes 0.9.
    const Case cases[] = {
        {"airliner", [](PanelEdit& e, std::string* why) { return e.move_gauge("w00g07", 710, 520, why); },
         {"gauge07=marvik!ToggleGPS, 700, 500\r\n"}, {"gauge07=marvik!ToggleGPS, 710, 520\r\n"}},
        {"airliner", [](PanelEdit& e, std::string* why) { return e.size_gauge("w00g06", 40, 40, why); },
         {"gauge06=marvik!Wiskey, 1560, 1100     // the standby compass, off the edge\r\n"},
         {"gauge06=marvik!Wiskey, 1560, 1100, 40, 40     // the standby compass, off the edge\r\n"}},
        {"airliner",
         [](PanelEdit& e, std::string* why) { return e.add_gauge(0, "marvik", "Wiskey", 5, 6, 50, 50, nullptr, why); },
         {}, {"gauge08=marvik!Wiskey, 5, 6, 50, 50\r\n"}},
        {"airliner", [](PanelEdit& e, std::string* why) { return e.remove_gauge("w00g03", why); },
         {"gauge03=../../Other Aircraft/panel/DLLs/FMGS!FMGS1, 1000, 40, 300, 200\r\n"}, {}},
        {"airliner", [](PanelEdit& e, std::string* why) { return e.move_window(1, 0.25, 0.1, why); },
         {}, {"window_pos=0.25,0.1\r\n"}},
        {"airliner", [](PanelEdit& e, std::string* why) { return e.size_window(0, 1, 0.9, why); },
         {"window_size=1.0,1.0\r\n"}, {"window_size=1.0,0.9\r\n"}},
        // Padding keeps the column; a trailing comma's field takes the number.
        {"piston_latin1", [](PanelEdit& e, std::string* why) { return e.move_gauge("w00g00", 5, 1300, why); },
         {"Gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE,   20,  300\n"},
         {"Gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE,    5, 1300\n"}},
        {"piston_latin1", [](PanelEdit& e, std::string* why) { return e.size_gauge("w00g02", 30, 20, why); },
         {"Gauge02=marvik!ToggleGPS,\t600,\t130,\n"}, {"Gauge02=marvik!ToggleGPS,\t600,\t130,\t30,\t20\n"}},
        {"piston_latin1", [](PanelEdit& e, std::string* why) { return e.size_gauge("w00g03", 80, 90, why); },
         {"Gauge03=marvik!Wiskey, 700, 20, , , MAIN     ; le compas de secours\n"},
         {"Gauge03=marvik!Wiskey, 700, 20, 80, 90, MAIN     ; le compas de secours\n"}},
        {"piston_latin1", [](PanelEdit& e, std::string* why) { return e.move_gauge("w00g04", 810, 130, why); },
         {"Gauge04=marvik!ToggleYoke, 800, 130, 50, 50, #1\n"}, {"Gauge04=marvik!ToggleYoke, 810, 130, 50, 50, #1\n"}},
        {"piston_latin1",
         [](PanelEdit& e, std::string* why) { return e.add_gauge(0, "marvik", "Wiskey", 1, 2, {}, {}, nullptr, why); },
         {}, {"Gauge05=marvik!Wiskey, 1, 2\n"}},
        {"piston_latin1",
         [](PanelEdit& e, std::string* why) { return e.add_gauge(2, "marvik", "ToggleGPS", 3, 4, {}, {}, nullptr, why); },
         {}, {"\tgauge00=marvik!ToggleGPS,3,4\n"}},
        {"piston_latin1", [](PanelEdit& e, std::string* why) { return e.remove_gauge("w01g00", why); },
         {"\tgauge00=marvik!Wiskey,6,6\n"}, {}},
        // The file's style of window_pos: three decimals, ", ".
        {"piston_latin1", [](PanelEdit& e, std::string* why) { return e.move_window(1, 0.5, 0.125, why); },
         {"Window_pos=0.450, 0.020\n"}, {"Window_pos=0.500, 0.125\n"}},
        {"piston_latin1", [](PanelEdit& e, std::string* why) { return e.move_window(2, 0.1, 0.2, why); },
         {}, {"Window_pos=0.100, 0.200\n"}},
        {"two_systems", [](PanelEdit& e, std::string* why) { return e.move_gauge("w00g00", 11, 20, why); },
         {"GAUGE00 = marvik!Wiskey , 10 , 20 , 64 , 64\r\n"}, {"GAUGE00 = marvik!Wiskey , 11 , 20 , 64 , 64\r\n"}},
        {"two_systems", [](PanelEdit& e, std::string* why) { return e.move_gauge("w00g01", 101, 21, why); },
         {"GAUGE01 = marvik!ToggleGPS , 100 , 20\r"}, {"GAUGE01 = marvik!ToggleGPS , 101 , 21\r"}},
        // After the last gauge key, the unreadable and the repeated ones too.
        {"two_systems",
         [](PanelEdit& e, std::string* why) { return e.add_gauge(0, "marvik", "Wiskey", 7, 8, {}, {}, nullptr, why); },
         {}, {"GAUGE03 = marvik!Wiskey , 7 , 8\r\n"}},
        {"two_systems", [](PanelEdit& e, std::string* why) { return e.move_window(0, 0.0, 0.25, why); },
         {"WINDOW_POS = 0.0, 0.0\r\n"}, {"WINDOW_POS = 0.0, 0.25\r\n"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.fixture) + ": " + (test.was.empty() ? std::string() : test.was[0]) +
                     (test.is.empty() ? std::string() : test.is[0]));
        // A fresh edit for each case, so that one case's changes cannot show up in the next one's
        // difference.
        PanelEdit edit;
        std::string error;
        ASSERT_TRUE(edit.open((fixtures / test.fixture).string(), &error)) << error;
        std::string before = edit.bytes();
        ASSERT_TRUE(test.edit(edit, &error)) << error;
        Difference changed = difference(before, edit.bytes());
        EXPECT_EQ(changed.was, test.was);
        EXPECT_EQ(changed.is, test.is);
        // A single undo must be enough, also where the edit wrote two numbers into the line.
        ASSERT_TRUE(edit.undo());
        EXPECT_EQ(edit.bytes(), before) << "undo restores the bytes";
    }
}

// How one gauge line's numbers change, the rest of it kept.
TEST(PanelEditTest, AGaugeLineKeepsItsSpacingAndItsTrailingText) {
    struct Case {
        const char* line;
        int x, y;
        // Left empty, the line's size fields stay as they are: missing ones are not added, and 30,
        // 40 with a trailing comma keeps both the numbers and the comma.
        std::optional<int> width, height;
        const char* edited;
    };
    // Two or more spaces before a number count as padding and shrink or grow to hold the column: "
    // 10" becomes "    5" and "  200" becomes " 1000", each still five characters wide. A single
    // space is only a separator, so " 10" becomes " 9". The +10 keeps its sign because the new x
    // is also 10 and the field is not rewritten.
    const Case cases[] = {
        {"gauge00=a!b, 10, 20", 30, 40, {}, {}, "gauge00=a!b, 30, 40"},
        {"gauge00=a!b,10,20", 30, 40, 5, 6, "gauge00=a!b,30,40,5,6"},
        {"gauge00=a!b,   10,  200 // c", 5, 1000, {}, {}, "gauge00=a!b,    5, 1000 // c"},
        {"gauge00=a!b, +10, 20", 10, 30, {}, {}, "gauge00=a!b, +10, 30"},
        {"gauge00=a!b, 10, 20,", 10, 20, 50, 60, "gauge00=a!b, 10, 20, 50, 60"},
        {"gauge00=a!b, 10, 20, 100", 10, 20, 100, 80, "gauge00=a!b, 10, 20, 100, 80"},
        {"gauge00=a!b, 10, 20, 30, 40,", 1, 2, {}, {}, "gauge00=a!b, 1, 2, 30, 40,"},
        {"Gauge07 = a!b , 10 , 20 , 30 , 40 , #1", 11, 20, 31, 40, "Gauge07 = a!b , 11 , 20 , 31 , 40 , #1"},
        {"gauge00=a!b, 10, 20, 30, 40, param, with, commas ; note", 9, 20, 30, 41,
         "gauge00=a!b, 9, 20, 30, 41, param, with, commas ; note"},
        {"gauge00=a!b, -10, 20", -5, 20, {}, {}, "gauge00=a!b, -5, 20"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.line);
        PanelEdit edit = opened(panel_with(std::string(test.line) + "\n"));
        std::string error;
        // The line with a capital G is the one whose key is Gauge07. It is the only gauge in its
        // window and still has the id w00g07, so the id follows the key and not the position in
        // the list.
        ASSERT_TRUE(edit.set_gauge(test.line[0] == 'G' ? "w00g07" : "w00g00", test.x, test.y, test.width, test.height, &error))
            << error;
        EXPECT_EQ(edit.line_text(7), test.edited);
    }
}

TEST(PanelEditTest, WindowLinesAreWrittenInTheFilesStyle) {
    struct Case {
        const char* lines;           // Window00's
        bool size;
        double a, b;
        const char* line;            // what Window00 then holds
        // Line number in the whole file, counted from one. The six lines of panel_with's header
        // put the first given line at 7, so 8 means a line inserted after it.
        int at;
    };
    // Decimals and separator come from the numbers already there. With 0.000, 0.700 three decimals
    // are the least, so 0.25 becomes 0.250, and 0.12346 is rounded to four, 0.1235. A missing
    // window_size borrows the ", " of window_pos. With no such line to copy, the new one goes in
    // before the first gauge. -0.00001 rounds to zero and is written as 0, without a minus sign.
    const Case cases[] = {
        {"window_pos=0.6836,0\n", false, 0.25, 0.1, "window_pos=0.25,0.1", 7},
        {"window_pos=0.000, 0.700\n", false, 0.25, 0.12346, "window_pos=0.250, 0.1235", 7},
        {"window_size=0.5\n", true, 0.5, 0.3, "window_size=0.5,0.3", 7},
        {"window_pos=0.1, 0.1\n", true, 0.5, 0.25, "window_size=0.5, 0.25", 8},
        {"position=2\ngauge00=a!b, 1, 2\n", false, -0.5, 1, "window_pos=-0.5,1", 8},
        {"window_pos=0.25,0.5\n", false, -0.00001, 0.5, "window_pos=0,0.5", 7},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.lines);
        PanelEdit edit = opened(panel_with(test.lines));
        std::string error;
        ASSERT_TRUE(test.size ? edit.size_window(0, test.a, test.b, &error) : edit.move_window(0, test.a, test.b, &error))
            << error;
        EXPECT_EQ(edit.line_text(test.at), test.line);
    }
}

TEST(PanelEditTest, ANewLineAtTheEndOfAFileWithoutALineEnd) {
    std::string text = "[Window Titles]\r\nWindow00=Main\r\n[Window00]\r\nsize_mm=100,100\r\ngauge00=a!b, 1, 2";
    PanelEdit edit = opened(text);
    std::string error, id;
    ASSERT_TRUE(edit.add_gauge(0, "c", "d", 3, 4, {}, {}, &id, &error)) << error;
    EXPECT_EQ(id, "w00g01");
    // The file's CRLF goes in front of the new line, not after it: the old last line gets the end
    // it lacked, and the file still ends without one.
    EXPECT_EQ(edit.bytes(), text + "\r\ngauge01=c!d, 3, 4");
    ASSERT_TRUE(edit.remove_gauge("w00g00", &error)) << error;
    // Removing gauge00 takes its line end along and does not renumber gauge01, so the id handed
    // out above stays valid.
    EXPECT_EQ(edit.bytes(), "[Window Titles]\r\nWindow00=Main\r\n[Window00]\r\nsize_mm=100,100\r\ngauge01=c!d, 3, 4");
    ASSERT_TRUE(edit.undo() && edit.undo());
    EXPECT_EQ(edit.bytes(), text);
}

TEST(PanelEditTest, UndoAndRedoRestoreTheBytesStepByStep) {
    std::string original = read_file(fixtures / "two_systems" / "panel.cfg");
    PanelEdit edit;
    std::string error;
    ASSERT_TRUE(edit.open((fixtures / "two_systems").string(), &error)) << error;
    // Holds the bytes after each step, with the opened file at index 0. Four edits follow, so the
    // list ends with five states.
    std::vector<std::string> states = {edit.bytes()};
    ASSERT_TRUE(edit.move_gauge("w00g00", 1, 2, &error)) << error;
    states.push_back(edit.bytes());
    ASSERT_TRUE(edit.add_gauge(1, "marvik", "Wiskey", 5, 5, 10, 10, nullptr, &error)) << error;
    states.push_back(edit.bytes());
    // Only the first of the two lines with this key goes. The pointer is checked for null before
    // the next line reads through it.
    ASSERT_TRUE(edit.remove_gauge("w00g01", &error)) << error;
    ASSERT_NE(edit.gauge("w00g01"), nullptr);
    EXPECT_EQ(edit.gauge("w00g01")->gauge, "ToggleYoke") << "the key's second line, passed over before, is read now";
    states.push_back(edit.bytes());
    // Position and size are set in one call and must count as one step; otherwise the undo loop
    // would be out of step with states from its first round.
    ASSERT_TRUE(edit.set_window(1, std::make_pair(0.5, 0.5), std::make_pair(0.4, 0.1), &error)) << error;
    states.push_back(edit.bytes());
    // Undo number i must lead from states[i] to states[i - 1]. The loop ends at states[0], after
    // which there is nothing more to undo.
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(edit.undo());
        EXPECT_EQ(edit.bytes(), states[i - 1]) << "undo " << i;
    }
    EXPECT_FALSE(edit.undo());
    EXPECT_EQ(edit.bytes(), original);
    EXPECT_FALSE(edit.modified());
    for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(edit.redo());
        EXPECT_EQ(edit.bytes(), states[i]) << "redo " << i;
    }
    EXPECT_FALSE(edit.redo());
    // A new edit after an undo drops what could have been redone.
    ASSERT_TRUE(edit.undo());
    // At this point the bytes are those of states[3], the last step having been undone. The new
    // edit branches off there, so undoing it must return to states[3], the last but one, and not
    // to states[4].
    ASSERT_TRUE(edit.move_gauge("w00g00", 3, 3, &error)) << error;
    EXPECT_FALSE(edit.can_redo());
    ASSERT_TRUE(edit.undo());
    EXPECT_EQ(edit.bytes(), states[states.size() - 2]);
}

TEST(PanelEditTest, AnEditThatCannotBeMadeLeavesTheBytes) {
    // The x of gauge01 is not a number, so that line is not read as a gauge and its id is refused
    // just like one that does not occur.
    const std::string text = panel_with("gauge00=a!b, 1, 2\ngauge01=a!b, x, 2\n");
    struct Case {
        std::function<bool(PanelEdit&, std::string*)> edit;
        const char* said;
    };
    // A comma in a gauge's name would run into the fields after it, and // would turn the rest of
    // the line into a comment, so both are refused. A window size of 0.00001 is refused as well,
    // although a position that small is accepted and written as 0.
    const Case cases[] = {
        {[](PanelEdit& e, std::string* why) { return e.move_gauge("w00g09", 1, 1, why); }, "no gauge w00g09"},
        {[](PanelEdit& e, std::string* why) { return e.move_gauge("w00g01", 1, 1, why); }, "no gauge w00g01"},
        {[](PanelEdit& e, std::string* why) { return e.remove_gauge("w02g00", why); }, "no gauge w02g00"},
        {[](PanelEdit& e, std::string* why) { return e.size_gauge("w00g00", 0, 5, why); }, "a size is 1 to"},
        {[](PanelEdit& e, std::string* why) { return e.move_gauge("w00g00", 2000000, 5, why); }, "a position is"},
        {[](PanelEdit& e, std::string* why) { return e.add_gauge(0, "a", "b, c", 1, 1, {}, {}, nullptr, why); },
         "holds a byte"},
        {[](PanelEdit& e, std::string* why) { return e.add_gauge(0, "a//x", "b", 1, 1, {}, {}, nullptr, why); },
         "a comment"},
        {[](PanelEdit& e, std::string* why) { return e.add_gauge(0, "a", "b // c", 1, 1, {}, {}, nullptr, why); },
         "a comment"},
        {[](PanelEdit& e, std::string* why) { return e.add_gauge(7, "a", "b", 1, 1, {}, {}, nullptr, why); },
         "no window 7"},
        {[](PanelEdit& e, std::string* why) { return e.move_window(0, 5, 0, why); }, "window_pos is X,Y"},
        {[](PanelEdit& e, std::string* why) { return e.size_window(0, 0.00001, 0.5, why); }, "window_size is W,H"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.said);
        PanelEdit edit = opened(text);
        std::string error;
        EXPECT_FALSE(test.edit(edit, &error));
        // Only a part of the message is compared, enough to show that the edit was refused for the
        // expected reason.
        EXPECT_NE(error.find(test.said), std::string::npos) << error;
        EXPECT_EQ(edit.bytes(), text);
        EXPECT_FALSE(edit.can_undo());
    }
}

TEST_F(PanelEditFiles, TheFirstSaveKeepsTheOldFileOnce) {
    std::string original = copy("airliner");
    PanelEdit edit;
    std::string error;
    ASSERT_TRUE(edit.open(folder_.string(), &error)) << error;
    ASSERT_TRUE(edit.move_gauge("w00g00", 41, 41, &error)) << error;
    ASSERT_EQ(edit.save(&error), PanelSaveResult::saved) << error;
    std::string first = read_file(folder_ / "panel.cfg");
    EXPECT_EQ(first, edit.bytes());
    EXPECT_EQ(read_file(folder_ / "panel.cfg.bak"), original);
    // Modified is measured against the last save, not against the file as first opened.
    EXPECT_FALSE(edit.modified());
    ASSERT_TRUE(edit.move_gauge("w00g00", 42, 42, &error)) << error;
    ASSERT_EQ(edit.save(&error), PanelSaveResult::saved) << error;
    EXPECT_EQ(read_file(folder_ / "panel.cfg"), edit.bytes());
    EXPECT_EQ(read_file(folder_ / "panel.cfg.bak"), original) << "the file as the session found it";
    EXPECT_EQ(names(), (Lines{"panel.cfg", "panel.cfg.bak"}));
    // Saving after undoing everything writes the original back.
    ASSERT_TRUE(edit.undo() && edit.undo());
    // The undo steps outlive a save. Two undos lead back past both saves, so the bytes differ from
    // the file on disk again and there is something to write.
    ASSERT_EQ(edit.save(&error), PanelSaveResult::saved) << error;
    EXPECT_EQ(read_file(folder_ / "panel.cfg"), original);
}

TEST_F(PanelEditFiles, AFileChangedOnDiskIsNotOverwrittenUnasked) {
    std::string original = copy("piston_latin1");
    PanelEdit edit;
    std::string error;
    // Opened by the file's own path here; the other tests name the folder that holds it.
    ASSERT_TRUE(edit.open((folder_ / "panel.cfg").string(), &error)) << error;
    ASSERT_TRUE(edit.move_gauge("w00g01", 1, 1, &error)) << error;
    std::string theirs = original + "\n// another editor was here\n";
    write_file(folder_ / "panel.cfg", theirs);
    EXPECT_TRUE(edit.changed_on_disk());
    // The refusal comes before anything is written: the other editor's text stays and no backup
    // appears.
    EXPECT_EQ(edit.save(&error), PanelSaveResult::changed_on_disk);
    EXPECT_NE(error.find("changed on disk since it was read"), std::string::npos) << error;
    EXPECT_EQ(read_file(folder_ / "panel.cfg"), theirs);
    EXPECT_EQ(names(), Lines{"panel.cfg"});
    // Asked: written, and what it replaced kept.
    ASSERT_EQ(edit.save(&error, true), PanelSaveResult::saved) << error;
    EXPECT_EQ(read_file(folder_ / "panel.cfg"), edit.bytes());
    EXPECT_EQ(read_file(folder_ / "panel.cfg.bak"), theirs);
    EXPECT_FALSE(edit.changed_on_disk());
    // A file removed since counts as changed.
    fs::remove(folder_ / "panel.cfg");
    // Gives the save something to write. It must still refuse and must not bring the deleted file
    // back.
    ASSERT_TRUE(edit.move_gauge("w00g01", 2, 2, &error)) << error;
    EXPECT_EQ(edit.save(&error), PanelSaveResult::changed_on_disk);
    EXPECT_FALSE(fs::exists(folder_ / "panel.cfg"));
}

// A full disk: the write of the backup or of the file stops short. The
// file stays whole as it was, and nothing is left beside it.
TEST_F(PanelEditFiles, AFailedWriteLeavesTheOldFileWhole) {
    std::string original = copy("airliner");
    PanelEdit edit;
    std::string error;
    ASSERT_TRUE(edit.open(folder_.string(), &error)) << error;
    ASSERT_TRUE(edit.move_gauge("w00g00", 41, 41, &error)) << error;
    standin_set_fault(StandinFault::disk_full, true);
    // No backup exists yet, so this save needs two writes. Neither a partial backup nor a
    // temporary file may remain.
    EXPECT_EQ(edit.save(&error), PanelSaveResult::failed);
    EXPECT_NE(error.find("is the disk full?"), std::string::npos) << error;
    EXPECT_EQ(read_file(folder_ / "panel.cfg"), original);
    EXPECT_EQ(names(), Lines{"panel.cfg"});
    // A failed save must leave the edit marked as unsaved, so that it can be tried again.
    EXPECT_TRUE(edit.modified());

    // The backup made, the file's own write fails.
    standin_set_fault(StandinFault::disk_full, false);
    // This successful save creates the backup. The next one has no backup to make, so the fault
    // then strikes the write of panel.cfg itself.
    ASSERT_EQ(edit.save(&error), PanelSaveResult::saved) << error;
    // Copied before the next move, because bytes() follows the edits and would no longer match the
    // file on disk.
    std::string saved = edit.bytes();
    ASSERT_TRUE(edit.move_gauge("w00g00", 42, 42, &error)) << error;
    standin_set_fault(StandinFault::disk_full, true);
    EXPECT_EQ(edit.save(&error), PanelSaveResult::failed);
    EXPECT_EQ(read_file(folder_ / "panel.cfg"), saved);
    EXPECT_EQ(read_file(folder_ / "panel.cfg.bak"), original);
    EXPECT_EQ(names(), (Lines{"panel.cfg", "panel.cfg.bak"}));
    standin_set_fault(StandinFault::disk_full, false);
    // The same object saves once there is room again, without being reopened and with its edit
    // intact.
    EXPECT_EQ(edit.save(&error), PanelSaveResult::saved) << error;
    EXPECT_EQ(read_file(folder_ / "panel.cfg"), edit.bytes());
}

TEST_F(PanelEditFiles, AReadOnlyFileIsNotWritten) {
    std::string original = copy("two_systems");
    PanelEdit edit;
    std::string error;
    ASSERT_TRUE(edit.open(folder_.string(), &error)) << error;
    ASSERT_TRUE(edit.move_gauge("w00g00", 1, 1, &error)) << error;
    // Replaces the permissions with read for everyone and write for no one. On POSIX systems
    // renaming another file over this one asks for write access to the folder only, so the file's
    // own mode would not stop such a replacement; the save is expected to refuse and to say why.
    fs::permissions(folder_ / "panel.cfg", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(edit.save(&error), PanelSaveResult::failed);
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_EQ(read_file(folder_ / "panel.cfg"), original);
    EXPECT_EQ(names(), Lines{"panel.cfg"});
}

// A panel.cfg that is a link: the file it names is written, the link stays.
TEST_F(PanelEditFiles, ALinkedFileIsWrittenWhereTheLinkLeads) {
    fs::create_directories(folder_ / "shared");
    fs::copy_file(fixtures / "airliner" / "panel.cfg", folder_ / "shared" / "panel.cfg");
    fs::create_directories(folder_ / "aircraft");
    // A relative target is resolved from the folder the link is in, so this leads from aircraft to
    // shared beside it.
    fs::create_symlink("../shared/panel.cfg", folder_ / "aircraft" / "panel.cfg");
    PanelEdit edit;
    std::string error;
    ASSERT_TRUE(edit.open((folder_ / "aircraft").string(), &error)) << error;
    ASSERT_TRUE(edit.remove_gauge("w00g00", &error)) << error;
    ASSERT_EQ(edit.save(&error), PanelSaveResult::saved) << error;
    // Had the save put a new file at the link's path, aircraft would now hold an ordinary file and
    // shared the old text. The backup also belongs beside the real file.
    EXPECT_TRUE(fs::is_symlink(folder_ / "aircraft" / "panel.cfg"));
    EXPECT_EQ(read_file(folder_ / "shared" / "panel.cfg"), edit.bytes());
    EXPECT_TRUE(fs::exists(folder_ / "shared" / "panel.cfg.bak"));
}

TEST_F(PanelEditFiles, TheSavedFileKeepsItsPermissions) {
    copy("airliner");
    // Mode 0640, which differs from the usual 0644 of a new file. A save that puts a newly created
    // file in place must carry the old mode over, or this comparison would fail.
    fs::permissions(folder_ / "panel.cfg", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    PanelEdit edit;
    std::string error;
    ASSERT_TRUE(edit.open(folder_.string(), &error)) << error;
    ASSERT_TRUE(edit.move_gauge("w00g00", 1, 1, &error)) << error;
    ASSERT_EQ(edit.save(&error), PanelSaveResult::saved) << error;
    EXPECT_EQ(fs::status(folder_ / "panel.cfg").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace

// Panel folders through the program: a real-style panel.cfg renders with
// its odd lines as warnings at their lines, and check-panel lists every
// fault of a folder with its line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/core/text.h"
#include "tests/support/bmp_file.h"
#include "tests/support/files.h"
#include "tests/support/own_data_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs the real host program as a child process and judges it by its exit status, its two output
// streams and the files it leaves. run_host starts it inside a scratch folder that the fixture
// makes for each test; line_holding and said_at then tie a message to the panel.cfg line it is
// about, so no line number of the airliner fixture is written here. The check and render tests
// only read that fixture, while the layout tests edit a copy and compare it with the bytes kept
// from before. In these tests status 0 is success, 1 is check-panel with findings, and 2 is a
// usage error or a refused edit.
struct Outcome {
    // The exit code, or 128 plus the signal number when a signal ended the child: an abort (signal
    // 6) shows as 134, so it can't pass for one of the program's own 0, 1 or 2.
    int status = -1;
    std::string out, err;
};

// Relative paths in args are resolved against folder, since the child changes into it before the
// program starts. The output goes to files rather than pipes, so a child that prints a great deal
// can't block on a full pipe while the parent waits.
Outcome run_host(const std::vector<std::string>& args, const fs::path& folder) {
    fs::path out = folder / "host.out", err = folder / "host.err";
    pid_t pid = fork();
    if (pid == 0) {
        // 126 for a folder that can't be entered and 127 below for a program that can't be started
        // keep a broken setup apart from the statuses the tests expect.
        if (chdir(folder.c_str()) != 0) _exit(126);
        int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Truncated on each run, so a second run in the same folder doesn't leave the tail of a
        // longer first output behind.
        int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out_fd, 1), dup2(err_fd, 2);
        // execv takes pointers to non-const char. The strings they point into belong to args and
        // outlive the vector's use, because the call either replaces the process or ends in _exit.
        std::vector<char*> argv = {const_cast<char*>(PANEL_HOST_PROGRAM)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // The range stops one short of the end to leave out the closing null pointer, from which
        // no std::string can be made. Being called after the fork, it can change the environment
        // or folder of the child only.
        use_own_data_folder(std::vector<std::string>(argv.begin(), argv.end() - 1), folder);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the stream buffers
        // copied from the test process, which would otherwise run or be written a second time.
        _exit(127);
    }
    int status = 0;
    // The wait comes before the files are read, so both are complete by then.
    waitpid(pid, &status, 0);
    Outcome outcome;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = read_file(out);
    outcome.err = read_file(err);
    return outcome;
}

// A closing newline adds no empty last line, and empty text gives no lines at all, so the size of
// the result is the number of messages. A carriage return before the newline stays on its line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The number of the first line of file that holds text.
int line_holding(const fs::path& file, const std::string& text) {
    std::vector<std::string> lines = lines_of(read_file(file));
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return static_cast<int>(i + 1);
    // Marks the test as failed but lets it go on. The 0 returned is no valid line, as counting
    // starts at 1, so a said_at with it finds nothing in output numbered from 1.
    ADD_FAILURE() << text << " is not in " << file;
    return 0;
}

// The line of output that opens with "FILE:LINE: ", or "".
std::string said_at(const std::string& output, const std::string& file, int line) {
    // file must be spelled as the program prints it, which follows the path it was given: relative
    // for a relative argument, absolute for an absolute one. When a line has several messages,
    // only the first is returned.
    for (const std::string& said : lines_of(output))
        if (said.rfind(file + ":" + std::to_string(line) + ": ", 0) == 0) return said;
    return "";
}

// Gives each test an empty folder of its own and the path of the airliner fixture, which these
// tests leave as it is.
class PanelCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process number and the test's name keep tests that run at the same time in separate
        // processes out of each other's folders.
        folder_ = fs::temp_directory_path() / ("panel_commands_test-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // A failed test leaves its folder behind, with host.out, host.err and the files it wrote,
        // to be looked at.
        if (!HasFailure()) fs::remove_all(folder_);
    }

    const fs::path airliner_ = fs::path(PANEL_FIXTURES_DIR) / "airliner";
    fs::path folder_;
};

// What the airliner fixture's odd lines are said to be, by a text of the line.
struct Expected {
    // Must occur first on the line meant, as line_holding stops at the first line that has it.
    const char* line;         // found in the file
    // Looked for anywhere in the message, so it may stop before a part that depends on the
    // machine, such as the folder after "is not in".
    const char* says;
};
// Used for both commands: render says these on stderr and still succeeds, check-panel says them on
// stdout and ends with 1. A changed wording has to be changed here once.
const Expected AIRLINER_WARNINGS[] = {
    {"gauge03=../../Other Aircraft", "warning: gauge03: module ../../Other Aircraft/panel/DLLs/FMGS is a \"..\" part, "
                                     "outside the modules folder: nothing is loaded from there, a placeholder stands in its place"},
    {"gauge04=Airliner_EFIS", "warning: module Airliner_EFIS is not in "},
    {"gauge05=marvik!NoSuchGauge", "warning: module marvik has no gauge titled \"NoSuchGauge\""},
    {"ident=MINIPANEL", "warning: ident MINIPANEL is no ident name the simulator knows"},
    {"Instrument Lighting", "warning: a line that is not KEY=VALUE, skipped: Instrument Lighting"},
    {"# [VCockpit08]", "warning: a line starting with # is no comment here, skipped: # [VCockpit08]"},
};

TEST_F(PanelCommandsTest, AnAirlinerStylePanelRendersWithItsOddLinesAsWarningsAtTheirLines) {
    const fs::path cfg = airliner_ / "panel.cfg";
    Outcome outcome = run_host({"render", "--verbose", "--panel", cfg.string(), "-o", "airliner.png"}, folder_);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(fs::is_regular_file(folder_ / "airliner.png"));
    for (const Expected& expected : AIRLINER_WARNINGS) {
        std::string said = said_at(outcome.err, cfg.string(), line_holding(cfg, expected.line));
        EXPECT_NE(said.find(expected.says), std::string::npos) << expected.line << ":\n" << outcome.err;
    }
    // --verbose still lists the keys left alone, the overlay's alpha_blend among them.
    EXPECT_NE(said_at(outcome.err, cfg.string(), line_holding(cfg, "alpha_blend=1.0")).find("key alpha_blend is not used"),
              std::string::npos)
        << outcome.err;
    // No window goes by a number of the host's own.
    EXPECT_EQ(outcome.err.find("-214748"), std::string::npos) << outcome.err;
}

TEST_F(PanelCommandsTest, CheckPanelListsEveryFaultOfTheAirlinerInLineOrder) {
    const fs::path cfg = airliner_ / "panel.cfg";
    // The folder is given, not the file, yet the messages carry the path of the panel.cfg in it.
    // The findings are the command's result and go to stdout, so stderr has to stay empty.
    Outcome outcome = run_host({"check-panel", airliner_.string()}, folder_);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    for (const Expected& expected : AIRLINER_WARNINGS) {
        std::string said = said_at(outcome.out, cfg.string(), line_holding(cfg, expected.line));
        EXPECT_NE(said.find(expected.says), std::string::npos) << expected.line << ":\n" << outcome.out;
    }
    EXPECT_NE(said_at(outcome.out, cfg.string(), line_holding(cfg, "gauge06=marvik!Wiskey, 1560"))
                  .find("warning: gauge06 marvik!Wiskey at 1560,1100, 119x123 in the window's 1600x1200: it reaches "
                        "past the edge of [Window00]"),
              std::string::npos)
        << outcome.out;
    std::vector<int> numbers;
    // Skips the path and the colon after it, and atoi stops at the next colon: for
    // "/x/panel.cfg:12: warning" it skips 12 + 1 characters and reads 12. Equal neighbours count
    // as sorted, so one line may have two findings.
    for (const std::string& line : lines_of(outcome.out)) numbers.push_back(std::atoi(line.c_str() + cfg.string().size() + 1));
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << outcome.out;
}

TEST_F(PanelCommandsTest, CheckPanelGivesEachFaultOfABrokenFolderAtItsLine) {
    // Each case: a panel.cfg (its Window00 a sound main panel on lines 1 to 5) and what check-panel says,
    // each line's start and, after a |, what it ends in.
    const std::string main = "[Window Titles]\nWindow00=Main\nWindow01=Other\n[Window00]\nsize_mm=400,300\n";
    struct Case {
        const char* what;
        std::string text;
        // Empty for a panel without faults. The entry for the panel with no 2D window starts with
        // a space instead of a number, because that message is about the whole file.
        std::vector<std::string> says;   // the lines, after "panel.cfg:"
    } cases[] = {
        {"a clean panel", main + "gauge00=marvik!ToggleGPS, 10, 10\n[Window01]\nsize_mm=50,50\nident=GPS_PANEL\n", {}},
        {"a line skipped", main + "size_mm\n[Window01]\nsize_mm=50,50\n",
         {"6: warning: a line that is not KEY=VALUE, skipped: size_mm"}},
        {"a size that cannot be read", main + "[Window01]\nsize_mm=fifty\n",
         {"6: warning: [Window01] has no size (no file=, size_mm= or window_size=): not shown",
          "7: warning: size_mm is W[,H], whole numbers from 1 to 1000000, got fifty: the key is ignored"}},
        {"a size without a height", main + "[Window01]\nwindow_size=0.5\n",
         {"6: warning: [Window01] window_size gives only the width, and neither size_mm=W,H nor a background gives the "
          "shape: not shown"}},
        {"a missing bitmap", main + "[Window01]\nfile=Nowhere.bmp\nsize_mm=50,50\n",
         {"7: warning: the background |Nowhere.bmp is not there: [Window01] is drawn without it"}},
        {"a bitmap that is none", main + "[Window01]\nfile=words.bmp\nsize_mm=50,50\n",
         {"7: warning: the background |words.bmp: shorter than a bitmap header: [Window01] is drawn without it"}},
        {"a module not found, each line", main + "gauge00=Nosuch!A, 0, 0\ngauge01=nosuch!B, 50, 0\n[Window01]\nsize_mm=50,50\n",
         {"6: warning: module Nosuch is not in ", "7: warning: module nosuch is not in "}},
        {"a title not found", main + "gauge00=marvik!Wisky, 0, 0\n[Window01]\nsize_mm=50,50\n",
         {"6: warning: module marvik has no gauge titled \"Wisky\" (its gauges: "}},
        {"a module outside the modules folder", main + "gauge00=../gauges/marvik!Wiskey, 0, 0\n[Window01]\nsize_mm=50,50\n",
         {"6: warning: gauge00: module ../gauges/marvik is a \"..\" part, outside the modules folder"}},
        {"an unknown ident", main + "[Window01]\nsize_mm=50,50\nident=MINIPANEL\n",
         {"8: warning: ident MINIPANEL is no ident name the simulator knows"}},
        {"gauges outside their window", main + "gauge00=marvik!ToggleGPS, 390, 10\ngauge01=marvik!ToggleGPS, 500, 500\n"
                                               "[Window01]\nsize_mm=50,50\n",
         {"6: warning: gauge00 marvik!ToggleGPS at 390,10, ", "7: warning: gauge01 marvik!ToggleGPS at 500,500, "}},
        {"no 2D window", "[VCockpit01]\nsize_mm=512,512\n", {" only [VCockpit01]: no 2D panel windows"}},
    };
    // Starts with a bitmap's two letters but is only 41 bytes long, less than the 14 + 40 bytes of
    // the usual headers, so it is refused for its length and not for its first bytes.
    write_file(folder_ / "words.bmp", "BMwords where a bitmap's header should be");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path panel = folder_ / "panel";
        // Made anew for each case, so nothing from the case before can add or hide a finding.
        fs::remove_all(panel);
        fs::create_directories(panel);
        write_file(panel / "panel.cfg", c.text);
        fs::copy_file(folder_ / "words.bmp", panel / "words.bmp");
        Outcome outcome = run_host({"check-panel", "panel"}, folder_);
        std::vector<std::string> lines = lines_of(outcome.out);
        if (c.says.empty()) {
            EXPECT_EQ(outcome.out, "panel/panel.cfg: ok\n");
            EXPECT_EQ(outcome.status, 0);
            // A clean panel still prints its one "ok" line, which the count below would take for a
            // finding too many.
            continue;
        }
        EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
        // Stops here when the counts differ: an unexpected extra finding is a failure too, and the
        // loop below indexes says by the lines of the output.
        ASSERT_EQ(lines.size(), c.says.size()) << outcome.out;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Without a bar, find gives npos and substr(0, npos) is the whole text, so only the
            // start is compared. For "7: warning: the background |Nowhere.bmp is not there..." the
            // line must start with the first part and end with the second; the folder printed
            // between them is left unchecked.
            size_t bar = c.says[i].find('|');
            std::string start = "panel/panel.cfg:" + c.says[i].substr(0, bar);
            EXPECT_EQ(lines[i].rfind(start, 0), 0u) << lines[i];
            if (bar != std::string::npos) {
                std::string end = c.says[i].substr(bar + 1);
                // The length is compared first, because the subtraction is unsigned: a line
                // shorter than end would wrap round to a huge position and compare would throw.
                EXPECT_TRUE(lines[i].size() >= end.size() && lines[i].compare(lines[i].size() - end.size(), end.size(), end) == 0)
                    << lines[i];
            }
        }
    }
    // A folder without a panel.cfg.
    fs::create_directories(folder_ / "empty");
    Outcome outcome = run_host({"check-panel", "empty"}, folder_);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "empty: a panel folder holds a panel.cfg; this one has none\n");
    // A missing argument is a usage error, 2, and not a finding, 1.
    EXPECT_EQ(run_host({"check-panel"}, folder_).status, 2) << "no panel: the usage";
}

TEST_F(PanelCommandsTest, WarningsAreBoundedInLengthAndInNumberAndTheWindowStillOpens) {
    // A line of 15 MiB is quoted in part; a size past the bound is ignored.
    const std::string long_word(15u << 20, 'x');
    std::string text = "[Window Titles]\nWindow00=Main\nWindow01=Huge\n[Window00]\nsize_mm=100,100\n" + long_word +
                       "\n[Window01]\nsize_mm=100000000,10\nsize_mm=10,10\n";
    for (int i = 0; i < 200; ++i) text += "stray " + std::to_string(i) + "\n";
    write_file(folder_ / "odd.cfg", text);
    write_file(folder_ / "ok.script", "cycle 1\n");
    Outcome outcome = run_host({"run", "--panel", "odd.cfg", "ok.script"}, folder_);
    // Only the first 1000 characters go into a failure message, in case the quoting fails and
    // stderr holds all 15 MiB.
    EXPECT_EQ(outcome.status, 0) << outcome.err.substr(0, 1000);
    std::vector<std::string> lines = lines_of(outcome.err);
    // 202 findings in all: the long line, the size and 200 stray lines. run prints the first 50
    // and one closing line that counts the other 202 - 50 = 152.
    ASSERT_EQ(lines.size(), 51u) << outcome.err.substr(0, 1000);
    EXPECT_EQ(lines[0], "odd.cfg:6: warning: a line that is not KEY=VALUE, skipped: " +
                            std::string(QUOTED_TEXT_MAX_BYTES, 'x') + "...");
    EXPECT_EQ(lines[1].rfind("odd.cfg:8: warning: size_mm is W[,H], whole numbers from 1 to 1000000", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "odd.cfg:10: warning: a line that is not KEY=VALUE, skipped: stray 0") << "the next size_mm is taken";
    EXPECT_EQ(lines[50], "odd.cfg: warning: 152 more (panel-host check-panel odd.cfg lists them all)");
    Outcome checked = run_host({"check-panel", "odd.cfg"}, folder_);
    EXPECT_EQ(checked.status, 1);
    std::vector<std::string> all = lines_of(checked.out);
    // check-panel has no such bound: all 202 come out, with no closing count.
    ASSERT_EQ(all.size(), 202u);
    EXPECT_EQ(all.back(), "odd.cfg:209: warning: a line that is not KEY=VALUE, skipped: stray 199");
}

}  // namespace

// render without --screen lays a panel out on the screen it was made for:
// 768 high in its shape, which is 4:3 unless the main panel covers the
// whole screen with artwork of another shape; --screen wins.
TEST_F(PanelCommandsTest, RenderTakesThePanelsOwnScreenUnlessOneIsGiven) {
    // An empty screen leaves the choice to the panel. 1600 x 900 over the whole screen gives 768 *
    // 1600 / 900 = 1365.3, so 1365 across; with window_size giving only the width, the screen
    // stays 4:3 and 1024 across.
    struct Case {
        const char* what;
        const char* main_window;
        std::vector<std::string> screen;
        int width, height;
    };
    const Case cases[] = {
        {"a 4:3 panel", "size_mm=1024,768\n", {}, 1024, 768},
        {"a wide panel on the whole screen", "size_mm=1600,900\nwindow_size=1.0,1.0\n", {}, 1365, 768},
        {"a wide window of its own width", "size_mm=1600,900\nwindow_size=1.0\n", {}, 1024, 768},
        {"a wide panel given a screen", "size_mm=1600,900\nwindow_size=1.0,1.0\n", {"--screen", "800x600"}, 800, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(folder_ / "panel.cfg", std::string("[Window Titles]\nWindow00=Main\n[Window00]\n") + c.main_window);
        std::vector<std::string> args = {"render", "--panel", "panel.cfg", "-o", "shot.png"};
        args.insert(args.end(), c.screen.begin(), c.screen.end());
        Outcome outcome = run_host(args, folder_);
        // Has to stop the test on failure: the shot.png of the case before is still in the folder
        // and would be measured instead.
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        // A PNG's width and height are the first fields of its header.
        std::string png = read_file(folder_ / "shot.png");
        // The height's last byte is at 23, after 8 bytes of signature, 4 of length, 4 of chunk
        // name and 4 of width.
        ASSERT_GE(png.size(), 24u);
        // Reads four bytes, highest first: 00 00 05 55 is 5 * 256 + 85 = 1365. The cast to u_char
        // matters where char is signed, as a byte from 0x80 up would otherwise set all the bits
        // above it.
        auto field = [&](size_t at) {
            return int(u_char(png[at])) << 24 | int(u_char(png[at + 1])) << 16 | int(u_char(png[at + 2])) << 8 |
                   int(u_char(png[at + 3]));
        };
        EXPECT_EQ(field(16), c.width);
        EXPECT_EQ(field(20), c.height);
    }
}

// layout edits a panel.cfg from the command line: only the edited lines
// change, the modules need not be there, and an edit that cannot be made
// leaves the file untouched.
class LayoutCommandTest : public PanelCommandsTest {
protected:
    // The base goes first because it sets folder_ and empties it. The edits go to a copy, so the
    // fixture the other tests read stays the same, and original_ is taken before any command runs.
    void SetUp() override {
        PanelCommandsTest::SetUp();
        fs::create_directories(folder_ / "aircraft");
        fs::copy_file(airliner_ / "panel.cfg", folder_ / "aircraft" / "panel.cfg");
        original_ = read_file(cfg());
    }
    fs::path cfg() const { return folder_ / "aircraft" / "panel.cfg"; }
    // The original with one line's text replaced (line ends kept).
    std::string with(const std::string& was, const std::string& is) const {
        std::string text = original_;
        // Replaces the first occurrence only. A text that isn't there fails the test and returns
        // the original, since replace at npos would throw.
        size_t at = text.find(was);
        EXPECT_NE(at, std::string::npos) << was;
        return at == std::string::npos ? text : text.replace(at, was.size(), is);
    }
    std::string original_;
};

TEST_F(LayoutCommandTest, MovesAndSizesAGaugeChangingOnlyItsLine) {
    // w00g07 is gauge07 of Window00. Both options name the same gauge and end up in one rewritten
    // line, reported once.
    Outcome outcome = run_host({"layout", "aircraft", "--move", "w00g07", "710", "520", "--size", "64", "64"}, folder_);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    // Looked up after the edit, which rewrites the line in place and so leaves its number as it
    // was.
    const int line = line_holding(cfg(), "gauge07=");
    EXPECT_EQ(outcome.out, "aircraft/panel.cfg:" + std::to_string(line) +
                               ": w00g07: gauge07=marvik!ToggleGPS, 710, 520, 64, 64\n"
                               "aircraft/panel.cfg: saved (the file before it is panel.cfg.bak)\n");
    // The whole file is compared, with the \r\n in the searched text, so a changed line end or a
    // touched neighbour would show.
    EXPECT_EQ(read_file(cfg()), with("gauge07=marvik!ToggleGPS, 700, 500\r\n", "gauge07=marvik!ToggleGPS, 710, 520, 64, 64\r\n"));
    EXPECT_EQ(read_file(folder_ / "aircraft" / "panel.cfg.bak"), original_);

    // The same again changes nothing and writes nothing.
    fs::remove(folder_ / "aircraft" / "panel.cfg.bak");
    std::string edited = read_file(cfg());
    // Without --size the 64, 64 already in the line has to stay, so this move to the place it has
    // leaves the file the same. The backup was deleted just before, so finding none afterwards
    // shows that nothing was saved.
    outcome = run_host({"layout", cfg().string(), "--move", "w00g07", "710", "520"}, folder_);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find(cfg().string() + ": unchanged\n"), std::string::npos) << outcome.out;
    EXPECT_EQ(read_file(cfg()), edited);
    EXPECT_FALSE(fs::exists(folder_ / "aircraft" / "panel.cfg.bak"));
}

TEST_F(LayoutCommandTest, AddsRemovesAndPlacesWindowsInOneGo) {
    // The same window goes by Window02, w02 and 2 here, and the edits to it must meet in one
    // section. The added gauge takes the next free number there, 01 after gauge00, while removing
    // w00g05 leaves the later gauges of Window00 their numbers.
    Outcome outcome = run_host({"layout", "aircraft", "--add", "Window02", "marvik!Wiskey", "100", "20", "--remove", "w00g05",
                                "--size", "w00g03", "310", "210", "--window-pos", "w02", "0.5", "0.75", "--window-size", "2",
                                "0.5", "0.25"},
                               folder_);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::string expected = with("gauge00=brv_xpndr_b!xpndr, 10, 10\r\n",
                                "window_pos=0.5,0.75\r\nwindow_size=0.5,0.25\r\ngauge00=brv_xpndr_b!xpndr, 10, 10\r\n"
                                "gauge01=marvik!Wiskey, 100, 20\r\n");
    // Applied on top of the text with Window02's new lines. The size of w00g03 goes from 300, 200
    // to 310, 210 with its position 1000, 40 kept, and the removed gauge's line goes together with
    // its line end.
    for (auto [was, is] : {std::make_pair("gauge05=marvik!NoSuchGauge, 500, 500, 100, 100\r\n", ""),
                           std::make_pair("FMGS1, 1000, 40, 300, 200\r\n", "FMGS1, 1000, 40, 310, 210\r\n")})
        expected.replace(expected.find(was), std::string(was).size(), is);
    EXPECT_EQ(read_file(cfg()), expected);
    for (const char* said : {": w02g01: gauge01=marvik!Wiskey, 100, 20\n", "aircraft/panel.cfg: w00g05 removed\n",
                             ": w00g03: gauge03=../../Other Aircraft/panel/DLLs/FMGS!FMGS1, 1000, 40, 310, 210\n",
                             ": window_pos=0.5,0.75\n", ": window_size=0.5,0.25\n"})
        EXPECT_NE(outcome.out.find(said), std::string::npos) << said << " in\n" << outcome.out;
}

TEST_F(LayoutCommandTest, AnEditThatCannotBeMadeLeavesTheFileUntouched) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // The second case pairs a good --move with a bad --remove: neither is carried out, so one edit
    // that fails holds back the others given with it.
    const Case cases[] = {
        {{"--move", "w00g99", "1", "1"}, "aircraft/panel.cfg: no gauge w00g99 in the panel\n"},
        {{"--move", "w00g00", "1", "1", "--remove", "w00g99"}, "aircraft/panel.cfg: no gauge w00g99 in the panel\n"},
        {{"--add", "w44", "marvik!Wiskey", "1", "1"}, "aircraft/panel.cfg: no window 44 in the panel\n"},
        {{"--add", "w00", "marvik", "1", "1"}, "panel-host: --add takes MODULE!GAUGE, got marvik\n"},
        {{"--window-pos", "w00", "9", "0"}, "window_pos is X,Y from -4 to 4"},
        {{"--move", "w00g00", "1"}, "usage:"},
        {{"--move", "w00g00", "x", "1"}, "usage:"},
        {{"--shove", "w00g00", "1", "1"}, "usage:"},
        {{}, "usage:"},
    };
    for (const Case& test : cases) {
        std::vector<std::string> args = {"layout", "aircraft"};
        args.insert(args.end(), test.args.begin(), test.args.end());
        SCOPED_TRACE(test.says);
        Outcome outcome = run_host(args, folder_);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.err.find(test.says), std::string::npos) << outcome.err;
        // Not even the good edit of a mixed command may be reported, as nothing was saved.
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(read_file(cfg()), original_);
        EXPECT_FALSE(fs::exists(folder_ / "aircraft" / "panel.cfg.bak"));
    }
}

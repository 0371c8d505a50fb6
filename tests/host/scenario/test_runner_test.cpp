// panel-host test: the diff it shows and how it judges a folder of
// scenarios, run through the built panel-host.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <signal.h>
#include <unistd.h>

#include "host/scenario/test_runner.h"
#include "tests/support/processes.h"

namespace fs = std::filesystem;

namespace {

TEST(UnifiedDiff, HunksWithContextAndTheMissingLineFeed) {
    struct Case {
        const char* expected;
        const char* actual;
        const char* diff;   // after the two header lines
    } cases[] = {
        {"a\nb\n", "a\nb\n", nullptr},
        // One line changed among others: three lines of context each side.
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n", "1\n2\n3\n4\nX\n6\n7\n8\n9\n",
         "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+X\n 6\n 7\n 8\n"},
        // Lines added at the end and at the start of an empty expectation.
        {"a\n", "a\nb\nc\n", "@@ -1 +1,3 @@\n a\n+b\n+c\n"},
        {"", "a\n", "@@ -0,0 +1 @@\n+a\n"},
        {"a\n", "", "@@ -1 +0,0 @@\n-a\n"},
        // Changes more than six lines apart are two hunks, closer ones one.
        {"a\n1\n2\n3\n4\n5\n6\n7\nb\n", "A\n1\n2\n3\n4\n5\n6\n7\nB\n",
         "@@ -1,4 +1,4 @@\n-a\n+A\n 1\n 2\n 3\n@@ -6,4 +6,4 @@\n 5\n 6\n 7\n-b\n+B\n"},
        {"a\n1\n2\n3\n4\n5\n6\nb\n", "A\n1\n2\n3\n4\n5\n6\nB\n",
         "@@ -1,8 +1,8 @@\n-a\n+A\n 1\n 2\n 3\n 4\n 5\n 6\n-b\n+B\n"},
        // The same last line with and without its line feed.
        {"a\nb", "a\nb\n", "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
    };
    for (const Case& c : cases) {
        std::string diff = unified_diff(c.expected, c.actual, "want", "got");
        if (c.diff == nullptr)
            EXPECT_EQ(diff, "");
        else
            EXPECT_EQ(diff, std::string("--- want\n+++ got\n") + c.diff) << "expected: " << c.expected;
    }
}

class ScenarioFolderTest : public ::testing::Test {
protected:
    fs::path folder = fs::temp_directory_path() / ("scenario-folder-" + std::to_string(getpid()) + "-" +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ScenarioTestOptions options;

    ScenarioFolderTest() {
        fs::remove_all(folder);
        fs::create_directories(folder / "cases");
        options.program = PANEL_HOST_PROGRAM;
        options.run_args = {"--modules", GAUGE_MODULES_DIR, "--data", PANEL_HOST_DATA_DIR};
        options.scratch = (folder / "scratch").string();
    }
    ~ScenarioFolderTest() override { fs::remove_all(folder); }

    void write(const std::string& name, const std::string& text) { std::ofstream(folder / "cases" / name) << text; }

    // Runs the folder; the report's lines.
    std::string run_folder(int& status) {
        std::FILE* out = std::tmpfile();
        status = run_scenario_tests({(folder / "cases").string()}, options, out);
        std::rewind(out);
        std::string report;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) report.append(buffer, n);
        std::fclose(out);
        return report;
    }
};

const char* const landing_click =
    "place land \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\"\nclick land 5 5\n";

TEST_F(ScenarioFolderTest, EachScenarioIsJudgedAndTheLastLineCounts) {
    write("pass.script", "echo hello\n");
    write("pass.expected", "hello\n");
    write("differs.script", "echo hello\n");
    write("differs.expected", "goodbye\n");
    write("unpaired.script", "echo hello\n");
    // The arguments and the exit status a scenario expects beside it: a
    // script error stops the run with status 2; the paths in NAME.args are
    // taken from the scenario's folder (`--data .` is that folder, without
    // a Sound folder; first.part a script run before NAME.script).
    write("status.script", "echo before\nfrobnicate\n");
    write("status.expected", "before\n");
    write("status.status", "2\n");
    write("args.script", "place adf brv_adf!adf_radio\n");
    write("args.args", "--data .\nfirst.part\n");
    write("first.part", "echo first\n");
    write("args.expected", "first\nfssound load 0\n");
    write("wrong_status.script", "echo fine\n");
    write("wrong_status.expected", "fine\n");
    write("wrong_status.status", "2\n");
    int status = -1;
    std::string report = run_folder(status);
    EXPECT_EQ(status, 1);
    for (std::string line : {"PASS @pass.script\n", "FAIL @differs.script\n", "-goodbye\n+hello\n",
                             "FAIL @unpaired.script\n  no unpaired.expected beside it\n", "PASS @status.script\n",
                             "PASS @args.script\n", "FAIL @wrong_status.script\n  exit status 0, expected 2\n"}) {
        if (size_t at = line.find('@'); at != std::string::npos) line.replace(at, 1, (folder / "cases/").generic_string());
        EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
    }
    EXPECT_TRUE(report.ends_with("\n3 passed, 3 failed\n")) << report;
}

TEST_F(ScenarioFolderTest, WithoutStandInsTheirLinesAreLeftOutAndNativeOnlyScenariosSkipped) {
    write("click.script", landing_click);
    write("click.expected", "key 0x1020B 0\n");   // the stand-in's "playsound Click2 ..." left out
    // As the stand-ins see it: their lines are left out of the expected text too.
    write("whole.script", landing_click);
    write("whole.expected", "playsound Click2 0x40005 1\nkey 0x1020B 0\n");
    write("fault.script", "# native-only: a stand-in fault\nfault playsound\n");
    write("fault.expected", "");
    int status = -1;
    options.standins = false;
    std::string report = run_folder(status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_TRUE(report.ends_with("\n2 passed, 0 failed, 1 skipped\n")) << report;

    options.standins = true;
    report = run_folder(status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(report.find("\n+playsound Click2 "), std::string::npos) << report;
    EXPECT_TRUE(report.ends_with("\n2 passed, 1 failed\n")) << report;
}

// The folders of PANEL_HOST_MODULES and PANEL_HOST_DATA, relative to where
// test was started, are found by its runs, which start in folders of
// their own.
TEST_F(ScenarioFolderTest, TheVariablesFoldersAreTakenFromWhereTestStarted) {
    write("placed.script", "place primer VORNAK_PRIMER!\"VORNAK PRIMER SW TOLVANE\"\necho placed\n");
    write("placed.expected", "placed\n");
    auto quoted = [](const std::string& text) { return "'" + text + "'"; };
    std::string command = "cd " + quoted(folder.string()) +
                          " && PANEL_HOST_MODULES=" + quoted(fs::relative(GAUGE_MODULES_DIR, folder).string()) +
                          " PANEL_HOST_DATA=" + quoted(fs::relative(PANEL_HOST_DATA_DIR, folder).string()) + " " +
                          quoted(PANEL_HOST_PROGRAM) + " test --scratch scratch cases 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) report.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << report;
    EXPECT_EQ(report, "PASS cases/placed.script\n1 passed, 0 failed\n");
}

// A pinned picture: missing, it fails with what was drawn written; --update
// writes it and names it; it then passes and what the failure left is gone;
// a gauge drawn otherwise fails with the count and the largest difference
// and the actual and diff pictures beside it, passes within a tolerance,
// and --update writes it again. Without drawing the scenario is skipped.
TEST_F(ScenarioFolderTest, PinnedPicturesAreComparedWrittenOnFailureAndUpdated) {
    const std::string place = "place land \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\" 10 20\ncycle\n";
    write("pinned.script", place + "expect-picture land switch.png\nexpect-picture panel.png\n");
    write("pinned.expected", "");
    fs::path cases = folder / "cases";
    auto exists = [&](const char* name) { return fs::exists(cases / name); };
    int status = -1;
    std::string report = run_folder(status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(report.find("no switch.png beside the script: wrote switch.actual.png (panel-host test --update writes "
                          "switch.png)"),
              std::string::npos)
        << report;
    EXPECT_TRUE(exists("switch.actual.png"));

    options.update_pictures = true;
    report = run_folder(status);
    EXPECT_EQ(status, 0) << report;
    std::string shown = (folder / "cases").generic_string() + "/";
    EXPECT_NE(report.find("  wrote " + shown + "switch.png (it was missing)\n  wrote " + shown +
                          "panel.png (it was missing)\n"),
              std::string::npos)
        << report;
    EXPECT_TRUE(exists("switch.png") && exists("panel.png"));
    EXPECT_FALSE(exists("switch.actual.png")) << "what the failure left is out of date";

    options.update_pictures = false;
    report = run_folder(status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(report.find("wrote"), std::string::npos) << report;

    // The switch clicked on: its own picture and the panel's differ.
    write("pinned.script", place + "click land 5 5\ncycle\nexpect-picture land switch.png\n");
    write("pinned.expected", "playsound Click2 0x40005 1\nkey 0x1020B 0\n");
    report = run_folder(status);
    EXPECT_EQ(status, 1);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(report, found,
                                  std::regex("pinned.script:5: gauge land differs from switch.png: ([0-9]+) pixels "
                                             "differ, by up to ([0-9]+) \\(tolerance 0\\); wrote switch.actual.png "
                                             "and switch.diff.png")))
        << report;
    int largest = std::stoi(found[2]);
    EXPECT_GT(std::stoll(found[1]), 0);
    EXPECT_GT(largest, 0);
    EXPECT_LE(largest, 255);
    EXPECT_TRUE(exists("switch.actual.png") && exists("switch.diff.png"));

    write("pinned.script", place + "click land 5 5\ncycle\nexpect-picture land switch.png " + std::to_string(largest) + "\n");
    report = run_folder(status);
    EXPECT_EQ(status, 0) << "within the tolerance:\n" << report;
    EXPECT_FALSE(exists("switch.actual.png") || exists("switch.diff.png"));

    write("pinned.script", place + "click land 5 5\ncycle\nexpect-picture land switch.png\n");
    options.update_pictures = true;
    report = run_folder(status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("  wrote " + shown + "switch.png (it differed)\n"), std::string::npos) << report;
    options.update_pictures = false;
    EXPECT_EQ((run_folder(status), status), 0);

    // Placed at twice the size: the sizes are named, and every pixel past
    // the pinned picture differs.
    write("pinned.script", "place land \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\" 10 20 66\nclick land 5 5\ncycle\n"
                           "expect-picture land switch.png 255\n");
    report = run_folder(status);
    EXPECT_EQ(status, 1);
    ASSERT_TRUE(std::regex_search(report, found,
                                  std::regex("gauge land differs from switch.png \\(gauge land is 66x112 pixels, "
                                             "switch.png 33x56\\): ([0-9]+) pixels differ, by up to 255 \\(tolerance 255\\)")))
        << report;
    EXPECT_GE(std::stoll(found[1]), 66 * 112 - 33 * 56);
    for (const char* name : {"switch.actual.png", "switch.diff.png"}) fs::remove(cases / name);

    options.pictures = false;
    report = run_folder(status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("SKIP " + shown + "pinned.script (expect-picture: pictures are compared by the native "
                          "panel-host)\n"),
              std::string::npos)
        << report;
}

// A gauge's warning fails its scenario unless expected, and an expected
// one that never comes fails it too.
TEST_F(ScenarioFolderTest, AGaugeWarningFailsUnlessTheScenarioExpectsIt) {
    options.run_args = {"--modules", BROKEN_MODULES_DIR, "--data", PANEL_HOST_DATA_DIR};
    const std::string overflow = "place g broken_string_overflow!broken\ncycle 2\n";
    write("unexpected.script", overflow);
    write("expected.script", "expect-warning \"wrote past its 4 characters\"\n" + overflow);
    write("other.script", "expect-warning \"bitmap 500 is missing\"\n" + overflow);
    write("absent.script", "expect-warning \"wrote past\"\nplace g broken_no_click_areas_700!broken\ncycle 2\n");
    for (const char* name : {"unexpected", "expected", "other", "absent"}) write(std::string(name) + ".expected", "");
    int status = -1;
    std::string report = run_folder(status);
    EXPECT_EQ(status, 1);
    const std::string warning = "panel-host: warning: gauge g: a string hook wrote past its 4 characters";
    const std::string shown = (folder / "cases").generic_string() + "/";
    for (std::string line : {"FAIL @unexpected.script\n  a warning the scenario does not expect (expect-warning TEXT): " +
                                 warning + "\n",
                             std::string("PASS @expected.script\n"),
                             "FAIL @other.script\n  a warning the scenario does not expect (expect-warning TEXT): " +
                                 warning + "\n  no warning holds \"bitmap 500 is missing\" (expect-warning)\n",
                             std::string("FAIL @absent.script\n  no warning holds \"wrote past\" (expect-warning)\n")}) {
        line.replace(line.find('@'), 1, shown);
        EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
    }
}

TEST_F(ScenarioFolderTest, ARunThatGoesOnTooLongIsEndedAndNothingFoundFails) {
    write("endless.script", "place tach \"ZEL.RPM.HRS!Halcor2K_Drennics_RPM\"\ncycle 100000000\n");
    write("endless.expected", "");
    options.timeout_seconds = 1;
    int status = -1;
    std::string report = run_folder(status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(report.find("still running after 1 s: ended"), std::string::npos) << report;

    fs::remove_all(folder / "cases");
    fs::create_directories(folder / "cases");
    report = run_folder(status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(report.find("no .script file in it"), std::string::npos) << report;
    EXPECT_TRUE(report.ends_with("0 passed, 1 failed\n")) << report;
}

// What a folder holds, file by file, with each file's text.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = fs::relative(entry.path(), folder).generic_string();
        std::ifstream in(entry.path());
        found[name] = entry.is_directory() ? "(folder)" : std::string(std::istreambuf_iterator<char>(in), {});
    }
    return found;
}

// test makes its scratch folders new and removes only those: a --scratch
// folder holding files named as the scenario's folder and outputs would be
// keeps every one, whether the scenarios pass or fail.
TEST_F(ScenarioFolderTest, AScratchFolderThatHoldsFilesKeepsThem) {
    struct Case {
        const char* expected;   // hours.expected
        int status;
        bool folder_kept;       // the scenario's own scratch folder is left to look at
    } cases[] = {
        {"hello\n", 0, false},
        {"goodbye\n", 1, true},
    };
    write("hours.script", "echo hello\n");
    fs::path scratch = options.scratch;
    for (const Case& c : cases) {
        write("hours.expected", c.expected);
        fs::remove_all(scratch);
        fs::create_directories(scratch / "hours" / "data");
        for (const char* name : {"hours/logbook.txt", "hours/data/Halcor1.dat", "hours.out", "hours.err", "output"})
            std::ofstream(scratch / name) << "the user's " << name << "\n";
        auto before = contents(scratch);
        int status = -1;
        std::string report = run_folder(status);
        EXPECT_EQ(status, c.status) << report;
        auto after = contents(scratch);
        for (const auto& [name, text] : before) EXPECT_EQ(after[name], text) << name;
        EXPECT_EQ(after.size() > before.size(), c.folder_kept) << report;
        EXPECT_EQ(report.find("scratch folders: " + scratch.string() + "\n") != std::string::npos, c.folder_kept)
            << report;
    }
}

// Without --scratch the folders are made in a folder of test's own in the
// temporary folder: gone when all passed, kept and named when any failed.
TEST_F(ScenarioFolderTest, WithoutAScratchFolderItsOwnIsRemovedOrNamed) {
    fs::path temporary = folder / "temporary";
    fs::create_directories(temporary);
    const char* was = std::getenv("TMPDIR");
    std::string kept = was != nullptr ? was : "";
    setenv("TMPDIR", temporary.c_str(), 1);
    options.scratch.clear();
    write("one.script", "echo hello\n");
    write("one.expected", "hello\n");
    int status = -1;
    std::string report = run_folder(status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_TRUE(fs::is_empty(temporary)) << report;

    write("one.expected", "goodbye\n");
    report = run_folder(status);
    if (was != nullptr)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(status, 1);
    size_t named = report.find("scratch folders: " + temporary.string() + "/panel-host-test.");
    ASSERT_NE(named, std::string::npos) << report;
    size_t end = report.find('\n', named);
    fs::path own = report.substr(named + 17, end - named - 17);
    ASSERT_TRUE(fs::is_directory(own)) << own;
    // The run's output is kept with it, in the scenario's own folder.
    bool output_kept = false;
    for (const auto& entry : fs::directory_iterator(own))
        output_kept = output_kept || std::ifstream(entry.path() / "output").good();
    EXPECT_TRUE(output_kept) << report;
}

// What a run's gauges start ends with the run: test ends every process it left.
TEST_F(ScenarioFolderTest, WhatARunForkedEndsWithIt) {
    write("forks.script", "place f runaway_forks!runaway\necho placed\n");
    write("forks.args", "--modules " RUNAWAY_MODULES "\n");
    write("forks.expected", "placed\n");
    std::string pid_file = (folder / "forked.pid").string();
    setenv("RUNAWAY_PID_FILE", pid_file.c_str(), 1);
    int status = -1;
    std::string report = run_folder(status);
    unsetenv("RUNAWAY_PID_FILE");
    EXPECT_EQ(status, 0) << report;
    int pid = 0;
    ASSERT_TRUE(std::ifstream(pid_file) >> pid) << report;
    bool ended = ended_soon(pid);
    EXPECT_TRUE(ended) << "the process the run's gauge forked, " << pid << ", outlived it";
    if (!ended) kill(pid, SIGKILL);
}

}  // namespace

/*
 * Checks the commands scripts are made of: their errors, the binding of rows from outside, lookup
 * by name, the search for a line that needs a picture, and the written table. Several tests walk
 * script_commands(), so a new row is checked there without an edit here. Errors are seen in two
 * ways: run_text() prints them to standard error with the script's name and line number, while
 * run_line() hands back the bare text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "host/scenario/script_commands.h"
#include "tests/support/panel_fixture.h"

namespace {

class ScriptCommandsTest : public PanelFixture {
protected:
    // Runs one line; its error, or "" when it ran.
    std::string error_of(const std::vector<std::string>& words) {
        ScriptLine line{"test", 1, words};
        std::string error;
        return runner.run_line(line, &error) ? "" : error;
    }
};

TEST_F(ScriptCommandsTest, ErrorsNameTheLine) {
    struct { const char* script; const char* error; } cases[] = {
        {"cycle\nfrobnicate 1\n", "test:2: unknown command frobnicate"},
        {"set 14\n", "test:1: usage: set TOKEN VALUE"},
        {"set 14 one\n", "test:1: bad value one"},
        {"click nobody 1 2\n", "test:1: no gauge named nobody is placed"},
        {"fault gremlins\n", "test:1: unknown fault gremlins"},
        {"place a MODULE_ONLY\n", "test:1: expected MODULE!GAUGE, got MODULE_ONLY"},
    };
    for (auto& c : cases) {
        testing::internal::CaptureStderr();
        // This must not be an ASSERT: returning here would leave the capture of standard error
        // open.
        EXPECT_FALSE(runner.run_text("test", c.script));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.error) + "\n");
    }
}

// A wrong line of any panel command shows the row's usage line.
TEST_F(ScriptCommandsTest, AWrongLineShowsItsRowsUsage) {
    for (const ScriptCommand& row : script_commands()) {
        if (row.needs != ScriptNeeds::panel || std::string(row.name) == "echo") continue;   // echo takes any words
        // The name and nine numbers are more words than any of these rows takes, so each fails on
        // its form before it acts.
        std::vector<std::string> words(10, "9");
        words[0] = row.name;
        EXPECT_EQ(error_of(words), std::string("usage: ") + row.usage) << row.name;
    }
}

// A row whose need nothing here meets is as unknown as a name in no row;
// bound, it runs, and it is unknown again once its owner lets go.
TEST_F(ScriptCommandsTest, PictureAndWindowRowsRunOnlyOnceBound) {
    EXPECT_EQ(error_of({"png", "x.png"}), "unknown command png");
    EXPECT_EQ(error_of({"hold", "g", "1", "1", "1"}), "unknown command hold");
    EXPECT_EQ(runner.unbound(ScriptNeeds::panel), std::vector<std::string>{});

    static int calls = 0;
    constexpr ScriptBinding bindings[] = {
        {.name = "png", .handler = [](const ScriptCall& call) { return ++*static_cast<int*>(call.owner), true; }},
    };
    // The address of calls serves twice: the handler gets it as its owner and counts through it,
    // and unbind() uses it to find what to let go.
    runner.bind(bindings, &calls);
    EXPECT_EQ(error_of({"png", "x.png"}), "");
    EXPECT_EQ(calls, 1);
    // png now has a handler, so only the other picture rows remain, in order.
    EXPECT_EQ(runner.unbound(ScriptNeeds::picture), (std::vector<std::string>{"darkness", "expect-picture"}));
    runner.unbind(&calls);
    EXPECT_EQ(error_of({"png", "x.png"}), "unknown command png");

    // Only picture and window rows are bound from outside.
    constexpr ScriptBinding wrong[] = {{.name = "set", .handler = bindings[0].handler}};
    constexpr ScriptBinding unknown[] = {{.name = "frobnicate", .handler = bindings[0].handler}};
    EXPECT_THROW(runner.bind(wrong, &calls), std::logic_error);
    EXPECT_THROW(runner.bind(unknown, &calls), std::logic_error);
}

TEST_F(ScriptCommandsTest, NamesAreFoundAndUnique) {
    for (const ScriptCommand& row : script_commands()) {
        // Comparing addresses also catches a repeated name: the lookup returns one row, so the
        // other would fail.
        EXPECT_EQ(find_script_command(row.name), &row) << row.name;
        EXPECT_EQ(row.handler != nullptr, row.needs == ScriptNeeds::panel) << row.name;
    }
    EXPECT_EQ(find_script_command("frobnicate"), nullptr);
    // The start of a name is not enough to find png.
    EXPECT_EQ(find_script_command("pn"), nullptr);
}

// What panel-host.exe refuses a script by: its first line needing a picture.
TEST(ScriptNeedsTest, TheFirstLineNeedingAPictureIsFound) {
    // The process number keeps test runs going on at the same time from sharing a file.
    std::filesystem::path script =
        std::filesystem::temp_directory_path() / ("needs_test." + std::to_string(getpid()) + ".script");
    std::ofstream(script) << "# png here is a comment\necho \"png\"\ncycle 2\n  darkness night\npng out.png\n";
    int number = 0;
    std::string name;
    EXPECT_TRUE(first_line_needing(script.string(), ScriptNeeds::picture, number, name));
    EXPECT_EQ(number, 4);
    EXPECT_EQ(name, "darkness");
    EXPECT_FALSE(first_line_needing(script.string(), ScriptNeeds::window, number, name));
    std::filesystem::remove(script);
    EXPECT_FALSE(first_line_needing(script.string(), ScriptNeeds::picture, number, name)) << "left to the run";
}

// A table cell has to write a bar as a backslash and a bar; this takes out each such backslash, so
// a\|b becomes a|b.
std::string unescaped(std::string cell) {
    for (size_t at; (at = cell.find("\\|")) != std::string::npos;) cell.erase(at, 1);
    return cell;
}

// docs/scenario-scripts.md's table lists the rows in order: each first
// cell the usage line's forms in code, " / " apart, then the need.
TEST(ScriptCommandsDoc, TheTableListsEveryRowWithItsUsageAndNeed) {
    std::ifstream doc(SCENARIO_SCRIPTS_DOC);
    ASSERT_TRUE(doc) << SCENARIO_SCRIPTS_DOC;
    std::vector<std::string> listed, rows;
    bool in_table = false;
    for (std::string line; std::getline(doc, line);) {
        if (line.rfind("| command | needs |", 0) == 0) in_table = true;
        if (!in_table) continue;
        if (line.rfind("|", 0) != 0) break;
        // Passes over the heading and the rule beneath it, which do not open with code.
        if (line.rfind("| `", 0) != 0) continue;
        // "| `FORM` / `FORM` | NEED | effect |"
        size_t forms_end = line.find("` | ");
        ASSERT_NE(forms_end, std::string::npos) << line;
        // Skips the three characters before the first form and stops at the backquote that closes
        // the last. For `a` / `b` this leaves a` / `b, which the next line turns into a | b, the
        // way a usage line separates its forms.
        std::string forms = unescaped(line.substr(3, forms_end - 3));
        for (size_t at; (at = forms.find("` / `")) != std::string::npos;) forms.replace(at, 5, " | ");
        size_t need_end = line.find(" | ", forms_end + 4);
        listed.push_back(forms + " (" + line.substr(forms_end + 4, need_end - forms_end - 4) + ")");
    }
    for (const ScriptCommand& row : script_commands())
        rows.push_back(std::string(row.usage) + " (" + needs_name(row.needs) + ")");
    // Comparing whole lists makes a missing, extra or misplaced row fail, as well as a wrong one.
    EXPECT_EQ(listed, rows);
}

}  // namespace

// The built mixture lever's trace file, which a scenario cannot look at:
// where it goes, what it gets, and that it is opened at every drag.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/panel_fixture.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class MixtureTraceTest : public PanelFixture {
protected:
    MixtureTraceTest() {
        std::string pattern = (fs::temp_directory_path() / "mixture-trace-XXXXXX").string();
        folder = mkdtemp(pattern.data()) != nullptr ? pattern : "";
        trace = folder / "trace.txt";
        setenv("MIXTURE_TRACE_FILE", trace.c_str(), 1);
    }
    ~MixtureTraceTest() override {
        unsetenv("MIXTURE_TRACE_FILE");
        if (!folder.empty()) fs::remove_all(folder);
    }

    static std::string contents(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder;
    fs::path trace;
};

TEST_F(MixtureTraceTest, EveryDragOpensTheTraceEvenWithoutALine) {
    ASSERT_FALSE(folder.empty());
    run("place m pellomar!MIXT");
    take_output();
    run("drag m 10 118");   // d 0: nothing to send or trace
    EXPECT_EQ(take_output(), Lines{});
    EXPECT_TRUE(fs::exists(trace));
    EXPECT_EQ(contents(trace), "");
}

// Placed 318 high, each step of d is worth 79; lines go to the end of what
// the file holds, for d 1 to 103 only.
TEST_F(MixtureTraceTest, LinesAreAppendedWithinTheTracedRange) {
    ASSERT_FALSE(folder.empty());
    std::ofstream(trace) << "earlier\n";
    run("place m pellomar!MIXT 0 0 182 318");
    take_output();
    struct Drag {
        int y;
        const char* key_line;    // null: nothing sent
        const char* trace_line;  // null: no line
    };
    const Drag drags[] = {
        {276, "key 0x100ED 79", "1 => 79.000000\n"},
        {174, "key 0x100ED 8137", "103 => 8137.000000\n"},
        {173, "key 0x100ED 8216", nullptr},
        {154, "key 0x100ED 9717", nullptr},
        {153, nullptr, nullptr},
        {277, nullptr, nullptr},
    };
    std::string expected = "earlier\n";
    for (const Drag& drag : drags) {
        SCOPED_TRACE(drag.y);
        run("drag m 10 " + std::to_string(drag.y));
        EXPECT_EQ(take_output(), drag.key_line != nullptr ? Lines{drag.key_line} : Lines{});
        if (drag.trace_line != nullptr) expected += drag.trace_line;
        EXPECT_EQ(contents(trace), expected);
    }
}

// Placed 200 high, a step of d is worth 158 / (200 / 159) = 125.61: the
// line keeps the value's fraction, the event sends it truncated.
TEST_F(MixtureTraceTest, TheLineKeepsTheFractionTheEventDrops) {
    ASSERT_FALSE(folder.empty());
    run("place m pellomar!MIXT 0 0 91 200");
    take_output();
    run("drag m 10 158");   // d 1
    run("drag m 10 109");   // d 50
    run("drag m 10 56");    // d 103
    EXPECT_EQ(take_output(), (Lines{"key 0x100ED 125", "key 0x100ED 6280", "key 0x100ED 12937"}));
    EXPECT_EQ(contents(trace), "1 => 125.610000\n50 => 6280.500000\n103 => 12937.830000\n");
}

TEST_F(MixtureTraceTest, AnUnopenableTraceStillSendsTheEvent) {
    ASSERT_FALSE(folder.empty());
    fs::path unreachable = folder / "no-such-folder" / "trace.txt";
    setenv("MIXTURE_TRACE_FILE", unreachable.c_str(), 1);
    run("place m pellomar!MIXT");
    take_output();
    run("drag m 10 26");
    EXPECT_EQ(take_output(), Lines{"key 0x100ED 14536"});
    EXPECT_FALSE(fs::exists(unreachable.parent_path()));
}

TEST_F(MixtureTraceTest, WithoutTheSettingTheTraceIsInTheCurrentFolder) {
    ASSERT_FALSE(folder.empty());
    unsetenv("MIXTURE_TRACE_FILE");
    fs::path before = fs::current_path();
    fs::current_path(folder);
    run("place m pellomar!MIXT");
    run("drag m 10 26");
    fs::current_path(before);
    EXPECT_EQ(contents(folder / "MIXTURE.TXT"), "92 => 14536.000000\n");
}

}  // namespace

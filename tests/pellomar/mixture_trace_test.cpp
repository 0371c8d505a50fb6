// The built mixture lever's trace file, which a scenario cannot look at:
// where it goes, what it gets, that it is opened at every drag, that it is
// never anything but a regular file, and that a full disk never leaves
// half a line in it.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/non_regular_files.h"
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

// A FIFO, a folder, a socket or a device node where the trace goes, or at
// the end of a link there: the drag neither opens nor waits on it (a
// FIFO's open would block the panel for good), writes nothing, still
// sends its event, and leaves it as it was.
TEST_F(MixtureTraceTest, WhatIsNoRegularFileIsNeverWritten) {
    ASSERT_FALSE(folder.empty());
    run("place m pellomar!MIXT");
    take_output();
    // A drag that blocks on a FIFO ends the test program instead of hanging it.
    alarm(60);
    for (const NotAFile& kind : not_files()) {
        for (bool through_link : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (through_link ? " behind a link" : ""));
            fs::remove_all(trace);
            fs::remove_all(folder / "thing");
            fs::path made_at = through_link ? folder / "thing" : trace;
            if (!kind.make(made_at.c_str())) {
                ASSERT_TRUE(kind.may_be_refused) << "cannot make " << kind.name;
                continue;
            }
            if (through_link) fs::create_symlink(made_at, trace);
            run("drag m 10 26");
            EXPECT_EQ(take_output(), Lines{"key 0x100ED 14536"});
            EXPECT_TRUE(still_there(kind, made_at.c_str()));
            if (kind.type == S_IFDIR) {
                EXPECT_TRUE(fs::is_empty(made_at));
            }
        }
    }
    alarm(0);
}

// A write the disk cuts short (the stand-in's disk-full fault writes half
// of it): the line is cut back off, the event still goes, and the next
// line, with room again, follows the last whole one.
TEST_F(MixtureTraceTest, AFullDiskLeavesNoHalfLine) {
    ASSERT_FALSE(folder.empty());
    std::ofstream(trace) << "earlier\n";
    run("place m pellomar!MIXT");
    take_output();
    run("fault disk-full\ndrag m 10 26\ndrag m 10 50");
    EXPECT_EQ(take_output(), (Lines{"key 0x100ED 14536", "key 0x100ED 10744"}));
    EXPECT_EQ(contents(trace), "earlier\n");
    run("fault none\ndrag m 10 116");
    EXPECT_EQ(contents(trace), "earlier\n2 => 316.000000\n");
}

// The same on a file system that really fills up: a tmpfs of 64 KiB,
// mounted in a mount namespace of a child of the test's own, where the
// test may make one. Each line is 18 bytes, which 64 KiB does not divide,
// so the last one meets the end of the room.
TEST_F(MixtureTraceTest, AFullFileSystemEndsTheTraceWithAWholeLine) {
    ASSERT_FALSE(folder.empty());
    fs::path room = folder / "room";
    fs::create_directory(room);
    run("place m pellomar!MIXT");
    take_output();
    constexpr int CANNOT_MOUNT = 77;
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        int spaces = CLONE_NEWNS | (geteuid() == 0 ? 0 : CLONE_NEWUSER);
        if (unshare(spaces) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", room.c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(CANNOT_MOUNT);
        setenv("MIXTURE_TRACE_FILE", (room / "trace.txt").c_str(), 1);
        const std::string line = "50 => 7900.000000\n";  // d 50, 158 a step
        std::uintmax_t size = 0;
        for (int stalled = 0; stalled < 20;) {
            if (!runner.run_text("fill", "drag m 10 68")) _exit(2);
            std::uintmax_t now = fs::file_size(room / "trace.txt");
            stalled = now == size ? stalled + 1 : 0;
            size = now;
        }
        std::string text = contents(room / "trace.txt");
        bool whole = !text.empty() && text.size() % line.size() == 0 && text.size() > 60000;
        for (size_t at = 0; whole && at < text.size(); at += line.size())
            whole = text.compare(at, line.size(), line) == 0;
        _exit(whole ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == CANNOT_MOUNT)
        GTEST_SKIP() << "no tmpfs can be mounted here; AFullDiskLeavesNoHalfLine covers the short write";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the full trace does not end in a whole line (or is not full of them)";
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

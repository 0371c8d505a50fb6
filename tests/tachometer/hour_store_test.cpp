// The hour store on its own: what a load takes from the file, saves that
// fail, files a save must not replace (unreadable, read-only, behind a
// link, no regular file), the temporary files saves left, the order of
// save and roll step, a saver killed mid-run, the lock another process
// holds, and two savers at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "hour_file_helpers.h"
#include "hour_store.h"
#include "platform/file_replace.h"
#include "platform/standin/standin_control.h"
#include "tests/support/non_regular_files.h"

namespace {

namespace fs = std::filesystem;

using Counters = std::array<s32, HOUR_FILE_INTEGERS>;

Counters counters() { return {drum_thousands, drum_hundreds, drum_tens, drum_units, tenths_count}; }

void set_counters(const Counters& c) {
    drum_thousands = c[0];
    drum_hundreds = c[1];
    drum_tens = c[2];
    drum_units = c[3];
    tenths_count = c[4];
}

constexpr Counters untouched = {7, 13, 19, 25, 31};

class HourStoreTest : public ::testing::Test {
protected:
    HourStoreTest() {
        // A load that reads a file lifts whatever hold an earlier test left.
        hour_file_load();
        fs::remove(HOUR_FILE_NAME);
        set_counters(untouched);
        spin_count = engine_running = gate_now = gate_mark = 0;
    }

    ScratchFolder folder;
};

struct LoadCase {
    const char* name;
    std::optional<std::string> file;  // none: no hour file
    Counters loaded;
    std::string file_after;
};

TEST_F(HourStoreTest, LoadTakesTheFileAsItIs) {
    const LoadCase cases[] = {
        {"no file: created for 0000.1", std::nullopt, {0, 0, 0, 0, 108}, le32({0, 0, 0, 0, 108})},
        {"20 bytes", le32({6, 12, 18, 24, 500}), {6, 12, 18, 24, 500}, le32({6, 12, 18, 24, 500})},
        {"any integers are taken", le32({-5, 61, 0x7FFFFFFF, 3, 1080}), {-5, 61, 0x7FFFFFFF, 3, 1080},
         le32({-5, 61, 0x7FFFFFFF, 3, 1080})},
        {"an integer cut short", le32({6, 12}) + "\x05", {6, 12, -1, -1, -1}, le32({6, 12}) + "\x05"},
        {"empty", "", {-1, -1, -1, -1, -1}, ""},
        {"bytes after the twentieth", le32({1, 2, 3, 4, 5, 99}), {1, 2, 3, 4, 5}, le32({1, 2, 3, 4, 5, 99})},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(HOUR_FILE_NAME);
        if (c.file) write_file(HOUR_FILE_NAME, *c.file);
        set_counters(untouched);
        hour_file_load();
        EXPECT_EQ(counters(), c.loaded);
        EXPECT_EQ(read_file(HOUR_FILE_NAME), c.file_after);
        EXPECT_EQ(temporary_files(), std::set<std::string>{});
    }
}

// The hour file names a file in a folder that is not there: nothing can
// be created beside it, not even the lock.
TEST_F(HourStoreTest, ALoadThatCanNeitherOpenNorCreateKeepsTheCounters) {
    fs::create_symlink("missing/real.dat", HOUR_FILE_NAME);
    hour_file_load();
    EXPECT_EQ(counters(), untouched);
    EXPECT_TRUE(fs::is_symlink(HOUR_FILE_NAME));
    EXPECT_FALSE(fs::exists("missing"));
}

// The name the next save's temporary file takes.
std::string next_temporary_name() {
    return std::string(HOUR_FILE_NAME) + "." + std::to_string(getpid()) + "." +
           std::to_string(hour_file_saves_made + 1) + ".tmp";
}

struct Obstacle {
    const char* name;
    std::function<void()> put_in_place;
    bool hour_file_is_a_folder;
    bool temporary_name_taken;  // what holds the temporary file's name stays
};

// After a failed save the hour file still holds the previous 20 bytes, the
// counters are not touched, and counting goes on.
TEST_F(HourStoreTest, AFailedSaveLeavesThePreviousFileAndTheCounters) {
    const Obstacle obstacles[] = {
        {"a folder holds the temporary file's name",
         [] { fs::create_directories(fs::path(next_temporary_name()) / "blocker"); }, false, true},
        {"a FIFO holds the temporary file's name", [] { ASSERT_EQ(mkfifo(next_temporary_name().c_str(), 0600), 0); },
         false, true},
        {"a link holds the temporary file's name",
         [] { fs::create_symlink("/dev/full", next_temporary_name()); }, false, true},
        {"a file holds the temporary file's name",
         [] { write_file(next_temporary_name().c_str(), "a killed save's, of a process numbered as this one"); },
         false, true},
        {"the disk fills up", [] { standin_set_fault(StandinFault::disk_full, true); }, false, false},
        {"the hour file cannot be replaced",
         [] {
             fs::remove(HOUR_FILE_NAME);
             fs::create_directories(fs::path(HOUR_FILE_NAME) / "blocker");
         },
         true, false},
    };
    const Counters previous = {6, 12, 18, 24, 500};
    for (const Obstacle& obstacle : obstacles) {
        SCOPED_TRACE(obstacle.name);
        fs::remove_all(HOUR_FILE_NAME);
        set_counters(previous);
        ASSERT_TRUE(hour_file_save());
        const std::string obstacle_name = next_temporary_name();
        obstacle.put_in_place();
        set_counters({0, 6, 12, 18, 977});

        EXPECT_FALSE(hour_file_save());
        standin_clear_faults();
        EXPECT_EQ(counters(), (Counters{0, 6, 12, 18, 977}));
        if (obstacle.hour_file_is_a_folder) {
            EXPECT_TRUE(fs::is_directory(HOUR_FILE_NAME));
        } else {
            EXPECT_EQ(read_file(HOUR_FILE_NAME), le32({6, 12, 18, 24, 500}));
        }
        // A temporary file of the save's own making is not left behind;
        // what held its name is left to the one it belongs to.
        EXPECT_EQ(temporary_files(),
                  obstacle.temporary_name_taken ? std::set<std::string>{obstacle_name} : std::set<std::string>{});
        hours_accrue(1.0, 0.0);
        EXPECT_EQ(counters(), (Counters{0, 6, 12, 18, 978}));
        if (!obstacle.hour_file_is_a_folder) {
            EXPECT_EQ(read_file(HOUR_FILE_NAME), le32({0, 6, 12, 18, 978}));
        }
        fs::remove_all(obstacle_name);
    }
}

// 1234.4 hours, as the file holds them.
const std::string stored_hours = le32({6, 12, 18, 24, 432});

void count(int updates) {
    for (int i = 0; i < updates; ++i) hours_accrue(1.0, 0.0);
}

struct Unreadable {
    const char* name;
    std::function<void()> put_in_place;
    std::function<bool()> still_there;
};

// The hour file is there but the load cannot read it: the gauge counts on
// from where it stood and saves nothing, so the stored hours survive. A
// read that fails is no short file: the hours behind it are kept.
TEST_F(HourStoreTest, AnExistingFileTheLoadCannotReadIsNeverReplaced) {
    auto folder_or_link = [] {
        return fs::is_directory(fs::symlink_status(HOUR_FILE_NAME)) || fs::is_symlink(fs::symlink_status(HOUR_FILE_NAME));
    };
    const Unreadable cases[] = {
        {"a folder of that name", [] { fs::create_directories(fs::path(HOUR_FILE_NAME) / "inside"); }, folder_or_link},
        {"a link to itself", [] { fs::create_symlink(HOUR_FILE_NAME, HOUR_FILE_NAME); }, folder_or_link},
        {"a file whose read fails once open",
         [] { write_file(HOUR_FILE_NAME, stored_hours), standin_set_fault(StandinFault::read_error, true); },
         [] { return read_file(HOUR_FILE_NAME) == stored_hours; }},
    };
    for (const Unreadable& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(HOUR_FILE_NAME);
        c.put_in_place();
        set_counters({0, 0, 0, 0, 0});
        hour_file_load();
        standin_clear_faults();
        EXPECT_EQ(counters(), (Counters{0, 0, 0, 0, 0}));
        count(300);
        EXPECT_EQ(counters(), (Counters{0, 0, 0, 0, 300}));
        EXPECT_FALSE(hour_file_save());
        EXPECT_TRUE(c.still_there());
        EXPECT_EQ(temporary_files(), std::set<std::string>{});
    }
}

// Saves made by `updates` counting updates.
int saves_in(int updates) {
    int saves = 0;
    for (int i = 0; i < updates; ++i)
        if (hours_count(1.0, 0.0) && hour_file_save()) ++saves;
    return saves;
}

// A FIFO, a folder, a socket or a device node at the hour file's name, or
// at the end of a link there, is no hour file: the load neither opens nor
// waits on it (a FIFO's open would block the panel for good), every save
// is held, the counters count on, and it is still there as it was, with
// no temporary file beside it.
TEST_F(HourStoreTest, WhatIsNoRegularFileIsNeitherOpenedNorReplaced) {
    // A load that blocks on a FIFO ends the test program instead of hanging it.
    alarm(60);
    for (const NotAFile& kind : not_files()) {
        for (bool through_link : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (through_link ? " behind a link" : ""));
            fs::remove_all(HOUR_FILE_NAME);
            fs::remove_all("elsewhere");
            fs::create_directory("elsewhere");
            const char* made_at = through_link ? "elsewhere/thing" : HOUR_FILE_NAME;
            if (!kind.make(made_at)) {
                ASSERT_TRUE(kind.may_be_refused) << "cannot make " << kind.name;
                continue;
            }
            if (through_link) fs::create_symlink("elsewhere/thing", HOUR_FILE_NAME);

            set_counters({0, 0, 0, 0, 0});
            hour_file_load();
            EXPECT_EQ(counters(), (Counters{0, 0, 0, 0, 0}));
            EXPECT_EQ(saves_in(50), 0);
            EXPECT_EQ(counters(), (Counters{0, 0, 0, 0, 50}));

            EXPECT_TRUE(still_there(kind, made_at));
            if (through_link) {
                EXPECT_TRUE(fs::is_symlink(HOUR_FILE_NAME));
            }
            EXPECT_EQ(temporary_files(), std::set<std::string>{});
            EXPECT_EQ(temporary_files("elsewhere/thing"), std::set<std::string>{});
        }
    }
    alarm(0);
    // A regular file in its place: read, and every count saved again.
    fs::remove_all(HOUR_FILE_NAME);
    write_file(HOUR_FILE_NAME, stored_hours);
    hour_file_load();
    EXPECT_EQ(saves_in(50), 50);
    EXPECT_EQ(read_file(HOUR_FILE_NAME), le32({6, 12, 18, 24, 482}));
}

// A file this process may write but not read. Root reads everything, so
// there the load and the counting run in a child that has given up root.
TEST_F(HourStoreTest, AFileWithoutReadPermissionKeepsItsBytes) {
    write_file(HOUR_FILE_NAME, stored_hours);
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        if (geteuid() == 0 && (chown(".", nobody, nobody) != 0 || chown(HOUR_FILE_NAME, nobody, nobody) != 0 ||
                               setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(2);
        if (chmod(HOUR_FILE_NAME, 0200) != 0) _exit(2);
        set_counters({0, 0, 0, 0, 0});
        hour_file_load();
        count(300);
        _exit(counters() == Counters{0, 0, 0, 0, 300} ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot make a file this process cannot read";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the counters did not count on from 0";
    fs::permissions(HOUR_FILE_NAME, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read_file(HOUR_FILE_NAME), stored_hours);
    EXPECT_EQ(temporary_files(), std::set<std::string>{});
}

// The hold lasts until a load reads the file: from then on every count is
// saved again.
TEST_F(HourStoreTest, ALaterLoadThatReadsTheFileLiftsTheHold) {
    fs::create_directory(HOUR_FILE_NAME);
    hour_file_load();
    count(5);
    fs::remove(HOUR_FILE_NAME);
    count(5);
    EXPECT_FALSE(fs::exists(HOUR_FILE_NAME)) << "a held save created the file";

    write_file(HOUR_FILE_NAME, stored_hours);
    hour_file_load();
    EXPECT_EQ(counters(), (Counters{6, 12, 18, 24, 432}));
    count(1);
    EXPECT_EQ(read_file(HOUR_FILE_NAME), le32({6, 12, 18, 24, 433}));
}

// Read-only is the owner's word that the file must stay as it is. The load
// reads it; saves leave it, and resume once it may be written again.
TEST_F(HourStoreTest, AReadOnlyFileIsReadButNotReplaced) {
    write_file(HOUR_FILE_NAME, stored_hours);
    fs::permissions(HOUR_FILE_NAME, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    hour_file_load();
    EXPECT_EQ(counters(), (Counters{6, 12, 18, 24, 432}));
    count(50);
    EXPECT_EQ(tenths_count, 482);
    EXPECT_EQ(read_file(HOUR_FILE_NAME), stored_hours);
    EXPECT_EQ(temporary_files(), std::set<std::string>{});

    fs::permissions(HOUR_FILE_NAME, fs::perms::owner_write, fs::perm_options::add);
    count(1);
    EXPECT_EQ(read_file(HOUR_FILE_NAME), le32({6, 12, 18, 24, 483}));
}

struct LinkCase {
    const char* name;
    std::function<void()> make_link;  // Halcor1.dat, ending at elsewhere/real.dat
    bool target_exists;
};

// A link is followed: the load reads the file it ends at, and saves replace
// that file in its own folder, the link left as it was. A temporary file a
// killed save left beside the target goes at the load.
TEST_F(HourStoreTest, ALinkIsFollowedToTheFileItNames) {
    const LinkCase cases[] = {
        {"relative", [] { fs::create_symlink("elsewhere/real.dat", HOUR_FILE_NAME); }, true},
        {"absolute", [] { fs::create_symlink(fs::absolute("elsewhere/real.dat"), HOUR_FILE_NAME); }, true},
        {"through a second link",
         [] {
             fs::create_symlink("real.dat", "elsewhere/middle.dat");
             fs::create_symlink("elsewhere/middle.dat", HOUR_FILE_NAME);
         },
         true},
        {"to a file not yet there", [] { fs::create_symlink("elsewhere/real.dat", HOUR_FILE_NAME); }, false},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("elsewhere");
        fs::remove(HOUR_FILE_NAME);
        fs::create_directory("elsewhere");
        if (c.target_exists) write_file("elsewhere/real.dat", stored_hours);
        write_file("elsewhere/real.dat.tmp", "left by a killed save of an earlier version");
        write_file("elsewhere/real.dat.77.5.tmp", le32({6, 12}));
        c.make_link();
        const fs::path link_target = fs::read_symlink(HOUR_FILE_NAME);

        set_counters(untouched);
        hour_file_load();
        Counters loaded = c.target_exists ? Counters{6, 12, 18, 24, 432} : Counters{0, 0, 0, 0, 108};
        EXPECT_EQ(counters(), loaded);
        EXPECT_EQ(temporary_files("elsewhere/real.dat"), std::set<std::string>{});
        count(3);
        loaded[4] += 3;
        EXPECT_EQ(read_file("elsewhere/real.dat"), le32({loaded[0], loaded[1], loaded[2], loaded[3], loaded[4]}));
        ASSERT_TRUE(fs::is_symlink(HOUR_FILE_NAME));
        EXPECT_EQ(fs::read_symlink(HOUR_FILE_NAME), link_target);
        EXPECT_EQ(temporary_files("elsewhere/real.dat"), std::set<std::string>{});
        EXPECT_TRUE(fs::exists("elsewhere/real.dat.lock")) << "the lock is not beside the file the link names";
        EXPECT_EQ(temporary_files(), std::set<std::string>{});
    }
}

// Saves killed between their write and their rename leave their
// temporary files, this version's (the process's number and the save's)
// and an earlier one's (one fixed name): the load removes them all, whole
// or not, and leaves the hour file and every other name alone.
TEST_F(HourStoreTest, ALoadRemovesTheTemporaryFilesKilledSavesLeft) {
    const std::set<std::string> left = {"Halcor1.dat.tmp", "Halcor1.dat.4711.1.tmp", "Halcor1.dat.4711.2.tmp",
                                        "Halcor1.dat.12.300000.tmp"};
    const std::set<std::string> others = {"Halcor1.dat.1.tmp", "Halcor1.dat.a.1.tmp", "Halcor1.dat.4711.1.tmp.x",
                                          "Halcor1.dat.backup", "Halcor1.dat..tmp", "Halcor1.dat.1.2.3.tmp"};
    write_file(HOUR_FILE_NAME, stored_hours);
    for (const std::string& name : left) write_file(name.c_str(), name == "Halcor1.dat.4711.2.tmp" ? "" : stored_hours);
    for (const std::string& name : others) write_file(name.c_str(), le32({0, 0, 0, 0, 5}));
    hour_file_load();
    EXPECT_EQ(counters(), (Counters{6, 12, 18, 24, 432}));
    EXPECT_EQ(temporary_files(), others);
    EXPECT_EQ(read_file(HOUR_FILE_NAME), stored_hours);
    EXPECT_EQ(fs::file_size(HOUR_FILE_LOCK_NAME), 0u);
}

// Where a file cannot be replaced in one step, a save deletes the hour
// file once its temporary file is whole and then renames that: a save
// killed between the two leaves the temporary file alone. A whole one (20
// bytes) takes the place of a missing or short hour file; any other is
// removed and the hour file read as it is.
TEST_F(HourStoreTest, AWholeTemporaryFileTakesTheMissingOrShortHourFilesPlace) {
    struct Left {
        const char* name;
        std::optional<std::string> hour_file;
        std::vector<std::pair<std::string, std::string>> temporary;  // name, bytes
        Counters loaded;
    };
    const std::string earlier = HOUR_FILE_EARLIER_TEMP_NAME, own = "Halcor1.dat.4711.9.tmp";
    const std::string other = "Halcor1.dat.815.3.tmp";
    const Left cases[] = {
        {"no hour file", std::nullopt, {{own, le32({6, 12, 18, 24, 433})}}, {6, 12, 18, 24, 433}},
        {"no hour file, an earlier version's", std::nullopt, {{earlier, le32({6, 12, 18, 24, 433})}},
         {6, 12, 18, 24, 433}},
        {"a short hour file", le32({6, 12}), {{own, le32({6, 12, 18, 24, 433})}}, {6, 12, 18, 24, 433}},
        {"an empty hour file", "", {{own, le32({6, 12, 18, 24, 433})}}, {6, 12, 18, 24, 433}},
        {"a whole hour file", stored_hours, {{own, le32({6, 12, 18, 24, 433})}}, {6, 12, 18, 24, 432}},
        {"no hour file and a short temporary file", std::nullopt, {{own, le32({6, 12})}}, {0, 0, 0, 0, 108}},
        {"no hour file and a long temporary file", std::nullopt, {{own, le32({6, 12, 18, 24, 433, 1})}},
         {0, 0, 0, 0, 108}},
        // Saves of two processes: the one with the higher reading is the
        // newer, whatever the names' order.
        {"no hour file, two whole ones", std::nullopt,
         {{own, le32({6, 12, 18, 24, 433})}, {other, le32({6, 12, 18, 30, 2})}, {earlier, le32({6, 12, 18, 24, 1})}},
         {6, 12, 18, 30, 2}},
        {"no hour file, two whole ones the other way", std::nullopt,
         {{other, le32({6, 12, 18, 24, 433})}, {own, le32({6, 12, 18, 30, 2})}}, {6, 12, 18, 30, 2}},
        {"no hour file, a whole one and a short one", std::nullopt,
         {{own, le32({6, 12, 18, 24, 433})}, {other, le32({54, 54})}}, {6, 12, 18, 24, 433}},
    };
    for (const Left& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(HOUR_FILE_NAME);
        if (c.hour_file) write_file(HOUR_FILE_NAME, *c.hour_file);
        for (const auto& [name, bytes] : c.temporary) write_file(name.c_str(), bytes);
        set_counters(untouched);
        hour_file_load();
        EXPECT_EQ(counters(), c.loaded);
        EXPECT_EQ(read_file(HOUR_FILE_NAME), le32({c.loaded[0], c.loaded[1], c.loaded[2], c.loaded[3], c.loaded[4]}));
        EXPECT_EQ(temporary_files(), std::set<std::string>{});
    }
}

// The load's new file takes the place only while nothing is there.
TEST_F(HourStoreTest, PlacingANewFileNeverReplacesOne) {
    write_file("new.dat", "new");
    write_file("there.dat", "there");
    EXPECT_EQ(platform_place_new_file("new.dat", "there.dat"), 0);
    EXPECT_EQ(read_file("there.dat"), "there");
    EXPECT_EQ(read_file("new.dat"), "new");
    EXPECT_NE(platform_place_new_file("new.dat", "free.dat"), 0);
    EXPECT_EQ(read_file("free.dat"), "new");
    EXPECT_FALSE(fs::exists("new.dat"));
}

// The count that reaches 1080 is saved before its roll step, so the file
// lags one units step; the carry waits for the tenths drum's hook.
TEST_F(HourStoreTest, TheCountIsSavedBeforeTheRollStepAndCarriedAtTheHook) {
    set_counters({0, 0, 0, 59, 1079});
    hours_accrue(1.0, 0.0);
    EXPECT_EQ(counters(), (Counters{0, 0, 0, 60, 1080}));
    EXPECT_EQ(read_file(HOUR_FILE_NAME), le32({0, 0, 0, 59, 1080}));

    EXPECT_EQ(tenths_drum_callback(nullptr), 0.0);
    EXPECT_EQ(counters(), (Counters{0, 0, 6, 0, 0}));
    hours_accrue(1.0, 0.0);
    EXPECT_EQ(read_file(HOUR_FILE_NAME), le32({0, 0, 6, 0, 1}));
}

// A run that ends right after the save of a roll count (990, 1008, ...,
// 1080), before that count's roll step, loses nothing: the next run loads
// the file and, a tenths-drum hook and an update a cycle as the host does
// them, reaches the state a run that went on would have reached.
TEST_F(HourStoreTest, ARunEndedRightAfterTheSaveOfARollCountKeepsItsStep) {
    auto cycle = [] {
        tenths_drum_callback(nullptr);
        hours_accrue(1.0, 0.0);
    };
    for (s32 roll_count = 990; roll_count <= 1080; roll_count += 18) {
        for (s32 units_before : {0, 54}) {
            SCOPED_TRACE(testing::Message() << "count " << roll_count << ", units drum from " << units_before);
            const Counters start = {6, 12, 18, units_before, 972};
            set_counters(start);
            for (s32 n = 972; n < roll_count - 1; ++n) cycle();
            const Counters before = counters();
            cycle();  // counts roll_count and saves it
            for (int n = 0; n < 120; ++n) cycle();
            const Counters went_on = counters();

            set_counters(before);
            cycle();
            ASSERT_EQ(read_file(HOUR_FILE_NAME), le32({before[0], before[1], before[2], before[3], roll_count}));
            set_counters(untouched);  // the run ends; the next one loads
            hour_file_load();
            for (int n = 0; n < 120; ++n) cycle();
            EXPECT_EQ(counters(), went_on);
        }
    }
}

TEST_F(HourStoreTest, CountersOffTheirStepsNeverCarry) {
    set_counters({59, -1, 66, 61, 1081});
    EXPECT_EQ(tenths_drum_callback(nullptr), 1081.0);
    EXPECT_EQ(counters(), (Counters{59, -1, 66, 61, 1081}));
}

// A child saves in a loop, each save five equal integers, and is killed
// with SIGKILL at a different moment each round: the file is always 20
// bytes and loads as one whole save.
TEST_F(HourStoreTest, AKilledSaverLeavesAWholeFile) {
    set_counters({0, 0, 0, 0, 0});
    ASSERT_TRUE(hour_file_save());
    s32 highest = 0;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            for (s32 n = 1;; ++n) {
                set_counters({n, n, n, n, n});
                hour_file_save();
            }
        }
        usleep(3000 + 1700 * round);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        EXPECT_EQ(fs::file_size(HOUR_FILE_NAME), 20u);
        set_counters(untouched);
        hour_file_load();
        EXPECT_EQ(temporary_files(), std::set<std::string>{}) << "the killed save's temporary file is still there";
        Counters loaded = counters();
        EXPECT_TRUE(std::all_of(loaded.begin(), loaded.end(), [&](s32 v) { return v == loaded[0] && v >= 0; }))
            << loaded[0] << " " << loaded[1] << " " << loaded[2] << " " << loaded[3] << " " << loaded[4];
        highest = std::max(highest, loaded[0]);
    }
    EXPECT_GT(highest, 0) << "the children never got a save done";
}

// Another process, as a second host on the same folder is. It starts
// from this one's memory but holds none of its locks (record locks are the
// process's own), so it first forgets the lock it thinks it has. `body`
// writes its findings to `report`; `go_on` waits for the word of this
// process that the child may go on (what run_in_another_process's
// `between` does first).
struct OtherProcess {
    std::string report;
    std::function<void()> go_on;
};

std::string run_in_another_process(const std::function<void(OtherProcess&)>& body,
                                   const std::function<void()>& between = [] {}) {
    int to_parent[2], to_child[2];
    if (pipe(to_parent) != 0 || pipe(to_child) != 0) return "no pipe";
    pid_t child = fork();
    if (child == 0) {
        close(to_parent[0]);
        close(to_child[1]);
        hour_file_let_go();
        OtherProcess other;
        other.go_on = [&] {
            if (write(to_parent[1], other.report.data(), other.report.size()) < 0) _exit(1);
            other.report.clear();
            char word;
            if (read(to_child[0], &word, 1) != 1) _exit(1);
        };
        body(other);
        if (write(to_parent[1], other.report.data(), other.report.size()) < 0) _exit(1);
        _exit(0);
    }
    close(to_parent[1]);
    close(to_child[0]);
    signal(SIGPIPE, SIG_IGN);  // a child that has ended hears nothing
    std::string text;
    char chunk[256];
    ssize_t got;
    // The first part of the report ends where the child waits: it has
    // nothing more to say until it hears from this process.
    fcntl(to_parent[0], F_SETFL, O_NONBLOCK);
    for (int tries = 0; tries < 200; ++tries) {
        while ((got = read(to_parent[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
        if (got == 0 || text.find("waiting\n") != std::string::npos) break;
        usleep(10000);
    }
    between();
    if (write(to_child[1], "g", 1) < 0) {
        // It had ended already.
    }
    close(to_child[1]);
    fcntl(to_parent[0], F_SETFL, 0);
    while ((got = read(to_parent[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
    close(to_parent[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "the child failed\n";
    return text;
}

std::string describe(const Counters& c) {
    return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + " " +
           std::to_string(c[3]) + " " + std::to_string(c[4]);
}

// Loads, counts 50 and says what came of it: the counters loaded, the
// saves made and the warnings given so far.
void load_and_count(OtherProcess& other, std::vector<std::string>& warnings) {
    set_counters({0, 0, 0, 0, 0});
    hour_file_load();
    other.report += "loaded " + describe(counters()) + "\n";
    other.report += "saved " + std::to_string(saves_in(50)) + " of 50\n";
    for (const std::string& warning : warnings) other.report += "warning: " + warning + "\n";
    warnings.clear();
}

void collect_warning(void* warnings, const char* line) { static_cast<std::vector<std::string>*>(warnings)->push_back(line); }

const std::string other_host_warning =
    "ZEL.RPM.HRS: the engine hours counted here are not saved: another host is counting in ";

// The first process to load the hour file holds its lock; a second one
// reads the hours, says once that another host is counting there and its
// own hours are not saved, and never writes the file or a temporary file,
// at this load or a later one.
TEST_F(HourStoreTest, ASecondProcessReadsTheHoursButNeverWritesThem) {
    write_file(HOUR_FILE_NAME, stored_hours);
    hour_file_load();
    const std::string where = fs::absolute(HOUR_FILE_NAME).string();
    std::string report = run_in_another_process([](OtherProcess& other) {
        std::vector<std::string> warnings;
        standin_set_warning_sink(collect_warning, &warnings);
        load_and_count(other, warnings);
        load_and_count(other, warnings);
    });
    EXPECT_EQ(report, "loaded 6 12 18 24 432\nsaved 0 of 50\nwarning: " + other_host_warning + where +
                          "\nloaded 6 12 18 24 432\nsaved 0 of 50\n");
    EXPECT_EQ(read_file(HOUR_FILE_NAME), stored_hours);
    EXPECT_EQ(temporary_files(), std::set<std::string>{});
    EXPECT_EQ(fs::file_size(HOUR_FILE_LOCK_NAME), 0u);
    // This one still counts into it.
    EXPECT_EQ(saves_in(5), 5);
    EXPECT_EQ(read_file(HOUR_FILE_NAME), le32({6, 12, 18, 24, 437}));
}

// The lock goes when the module is unloaded (or the process ends): from
// then on this process saves nothing, and the next load, here or in the
// other process, takes it and counts on from the file.
TEST_F(HourStoreTest, TheLockGoesWithTheModuleAndTheNextLoadTakesIt) {
    write_file(HOUR_FILE_NAME, stored_hours);
    hour_file_load();
    std::string report = run_in_another_process(
        [](OtherProcess& other) {
            std::vector<std::string> warnings;
            standin_set_warning_sink(collect_warning, &warnings);
            load_and_count(other, warnings);
            other.report += "waiting\n";
            other.go_on();
            load_and_count(other, warnings);
        },
        [] { hour_file_let_go(); });
    const std::string where = fs::absolute(HOUR_FILE_NAME).string();
    EXPECT_EQ(report, "loaded 6 12 18 24 432\nsaved 0 of 50\nwarning: " + other_host_warning + where +
                          "\nwaiting\nloaded 6 12 18 24 432\nsaved 50 of 50\n");
    EXPECT_EQ(read_file(HOUR_FILE_NAME), le32({6, 12, 18, 24, 482}));
    EXPECT_EQ(saves_in(5), 0) << "saves went on after the lock was let go";

    hour_file_load();
    EXPECT_EQ(counters(), (Counters{6, 12, 18, 24, 482}));
    EXPECT_EQ(saves_in(5), 5);
    report = run_in_another_process([](OtherProcess& other) {
        std::vector<std::string> warnings;
        standin_set_warning_sink(collect_warning, &warnings);
        load_and_count(other, warnings);
    });
    EXPECT_NE(report.find("saved 0 of 50"), std::string::npos) << report;
}

// Where the lock cannot be had at all (its file is a folder here; a file
// system without locks is the same), the hours are counted and saved as
// they were before there was a lock, and nothing is said.
TEST_F(HourStoreTest, WhereNoLockCanBeHadTheHoursAreStillSaved) {
    hour_file_let_go();
    fs::remove(HOUR_FILE_LOCK_NAME);
    write_file(HOUR_FILE_NAME, stored_hours);
    fs::create_directory(HOUR_FILE_LOCK_NAME);
    std::vector<std::string> warnings;
    standin_set_warning_sink(collect_warning, &warnings);
    hour_file_load();
    standin_set_warning_sink(nullptr, nullptr);
    EXPECT_EQ(saves_in(5), 5);
    EXPECT_EQ(read_file(HOUR_FILE_NAME), le32({6, 12, 18, 24, 437}));
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_TRUE(fs::is_directory(HOUR_FILE_LOCK_NAME));
}

// Two processes saving at once without the lock between them (each
// believes it holds it), each save five equal integers: every save is made,
// and a reader meanwhile only ever finds a whole file of one save, never
// an empty or a short one.
TEST_F(HourStoreTest, TwoSaversAtOnceOnlyEverPutAWholeFileInPlace) {
    set_counters({0, 0, 0, 0, 0});
    ASSERT_TRUE(hour_file_save());
    pid_t savers[2];
    for (int i = 0; i < 2; ++i) {
        savers[i] = fork();
        ASSERT_NE(savers[i], -1);
        if (savers[i] == 0) {
            int failed = 0;
            for (s32 n = 1; n <= 4000; ++n) {
                s32 value = (i + 1) * 1000000 + n;
                set_counters({value, value, value, value, value});
                if (!hour_file_save()) ++failed;
            }
            _exit(std::min(failed, 255));
        }
    }
    int reads = 0, torn = 0;
    std::string example;
    int statuses[2] = {-1, -1};
    bool ended[2] = {false, false};
    while (!ended[0] || !ended[1]) {
        for (int i = 0; i < 2; ++i) {
            int status = 0;
            if (!ended[i] && waitpid(savers[i], &status, WNOHANG) == savers[i]) {
                ended[i] = true;
                statuses[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        std::string bytes = read_file(HOUR_FILE_NAME);
        ++reads;
        bool whole = bytes.size() == 20 && bytes.compare(0, 4, bytes, 4, 4) == 0 &&
                     bytes.compare(0, 4, bytes, 8, 4) == 0 && bytes.compare(0, 4, bytes, 12, 4) == 0 &&
                     bytes.compare(0, 4, bytes, 16, 4) == 0;
        if (!whole) {
            ++torn;
            if (example.empty()) example = std::to_string(bytes.size()) + " bytes";
        }
    }
    EXPECT_EQ(torn, 0) << torn << " of " << reads << " reads found no whole save, the first " << example;
    EXPECT_EQ(statuses[0], 0) << "saves of the first saver failed";
    EXPECT_EQ(statuses[1], 0) << "saves of the second saver failed";
    EXPECT_EQ(temporary_files(), std::set<std::string>{});
}

}  // namespace

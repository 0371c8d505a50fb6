// Hostile inputs handed to the panel-host program itself: each one is one
// clear line on standard error and exit status 2, within a bounded time
// and memory, never a hang, an abort or gigabytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/core/input_file.h"
#include "host/core/text.h"
#include "host/core/panel.h"
#include "tests/support/files.h"
#include "tests/support/own_data_folder.h"
#include "tests/support/non_regular_files.h"

namespace fs = std::filesystem;

namespace {

constexpr double SECONDS_ALLOWED = 20;
// In KiB, the unit Linux gives ru_maxrss in: 524288, or 512 MiB.
constexpr long MEMORY_ALLOWED_KB = 512 * 1024;

struct Outcome {
    int status = -1;           // -1: killed at the deadline
    long peak_kb = 0;          // the largest resident size it reached
    std::string out, err;
};

// Runs panel-host in folder; address_space_kb > 0 caps its address space.
Outcome run_host(const std::vector<std::string>& args, const fs::path& folder, long address_space_kb = 0) {
    Outcome outcome;
    fs::path out = folder / "host.out", err = folder / "host.err";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        int null = open("/dev/null", O_RDONLY);
        int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null, 0), dup2(out_fd, 1), dup2(err_fd, 2);
        if (address_space_kb > 0) {
            rlimit limit{rlim_t(address_space_kb) * 1024, rlim_t(address_space_kb) * 1024};
            setrlimit(RLIMIT_AS, &limit);
        }
        std::vector<char*> argv = {const_cast<char*>(PANEL_HOST_PROGRAM)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        use_own_data_folder(std::vector<std::string>(argv.begin(), argv.end() - 1), folder);
        execv(argv[0], argv.data());
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(SECONDS_ALLOWED);
    int status = 0;
    rusage usage{};
    for (;;) {
        pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (status != -1) outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.peak_kb = usage.ru_maxrss;
    outcome.out = read_file(out);
    outcome.err = read_file(err);
    return outcome;
}

// Gives each test a fresh folder holding one sound script and one sound panel, so that in a case
// that pairs a good file with a bad one, the bad one alone is at fault.
class BadInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's name keep test programs running at the same time out of
        // each other's folders.
        folder_ = fs::temp_directory_path() / ("bad_input_test-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "folder");
        // Here panel.cfg is itself a folder: the name is found, but it is no regular file.
        fs::create_directories(folder_ / "folder_panel" / "panel.cfg");
        // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang until
        // the deadline.
        ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0644), 0);
        write_file(folder_ / "ok.script", "cycle 1\n");
        write_file(folder_ / "ok.cfg", "[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=100,100\n");
    }
    void TearDown() override {
        // After a failure the folder stays, with the inputs and the captured output in it.
        if (!HasFailure()) fs::remove_all(folder_);
    }

    fs::path folder_;
};

struct BadCase {
    const char* what;
    std::vector<std::string> args;
    std::string message;   // what standard error holds, on one line
};

TEST_F(BadInputTest, EachIsOneLineAndStatus2InBoundedTimeAndMemory) {
    const std::string yoke = "place y marvik!ToggleYoke";
    write_file(folder_ / "nul.script", "cycle 1\ncycle 1\ncy" + std::string(1, '\0') + "cle 1\n");
    write_file(folder_ / "nul.cfg", "[Window00]\nsize_mm=100,100\n\n; " + std::string(1, '\0') + "\n");
    write_file(folder_ / "wide.script", "cycle 1\n" + yoke + " 0 0 100000 100000\n");
    write_file(folder_ / "tall.script", yoke + " 0 0 10 9000\n");
    write_file(folder_ / "many_pixels.script", yoke + " 0 0 5000 5000\n");
    write_file(folder_ / "panel_full.script", "place a marvik!ToggleYoke 0 0 4096 4096\n"
                                              "place b marvik!ToggleYoke 0 0 4096 4096\n"
                                              "place c marvik!ToggleYoke 0 0 4096 4096\n");
    write_file(folder_ / "wide.cfg", "[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=100,100\n"
                                  "gauge00=marvik!ToggleYoke, 0, 0, 23000, 23000\n");
    // Sparse: as large as the limit allows and one byte more, in no time.
    write_file(folder_ / "huge.script", "");
    fs::resize_file(folder_ / "huge.script", INPUT_FILE_MAX_BYTES + 1);
    // A line of 15 MiB is quoted in part (panel.cfg lines: panel_commands_test); CR alone ends lines too.
    const std::string long_word(15u << 20, 'x');
    write_file(folder_ / "long.script", "cycle 1\n" + long_word + "\n");
    write_file(folder_ / "cr.script", "cycle 1\rcycle 1\rfrobnicate\r");
    write_file(folder_ / "long_module.script", "place a " + long_word + "!gauge\n");
    const std::string quoted = std::string(QUOTED_TEXT_MAX_BYTES, 'x') + "...";

    const std::string side = "a side may be at most " + std::to_string(PLACED_SIDE_MAX) + " pixels";
    const BadCase cases[] = {
        {"a folder as the script", {"run", "folder"}, "folder: not a regular file"},
        {"a folder as the panel, without a panel.cfg", {"run", "--panel", "folder", "ok.script"},
         "folder: a panel folder holds a panel.cfg; this one has none"},
        {"a folder as the panel.cfg", {"run", "--panel", "folder_panel", "ok.script"},
         "folder_panel/panel.cfg: not a regular file"},
        {"a device as the script", {"run", "/dev/zero"}, "/dev/zero: not a regular file"},
        {"a device as the rendered panel", {"render", "--panel", "/dev/zero", "-o", "x.png"},
         "/dev/zero: not a regular file"},
        {"a FIFO as the script", {"run", "fifo"}, "fifo: not a regular file"},
        {"a FIFO as a later script", {"run", "ok.script", "fifo"}, "fifo: not a regular file"},
        {"no such script", {"run", "missing.script"}, "missing.script: cannot read the script"},
        {"a script past the size limit", {"run", "huge.script"},
         "huge.script: larger than 16 MiB, the most an input file may hold"},
        {"a NUL byte in a script", {"run", "nul.script"}, "nul.script:3: a NUL byte: this is not a text file"},
        {"a NUL byte in a panel", {"run", "--panel", "nul.cfg", "ok.script"},
         "nul.cfg:4: a NUL byte: this is not a text file"},
        {"a placed side too wide", {"run", "wide.script"},
         "wide.script:2: gauge \"ToggleYoke\" placed at 100000x100000: " + side},
        {"a placed side too tall", {"run", "tall.script"}, "tall.script:1: gauge \"ToggleYoke\" placed at 10x9000: " + side},
        {"a placed picture too large", {"run", "many_pixels.script"},
         "many_pixels.script:1: gauge \"ToggleYoke\" placed at 5000x5000: a picture may hold at most " +
             std::to_string(PLACED_PICTURE_MAX_PIXELS) + " pixels"},
        {"a panel's pictures too large together", {"run", "panel_full.script"},
         "panel_full.script:3: gauge \"ToggleYoke\" placed at 4096x4096: the pictures of the gauges placed would hold"},
        {"a configured gauge too large", {"run", "--panel", "wide.cfg", "ok.script"},
         "wide.cfg:5: gauge \"ToggleYoke\" placed at 23000x23000: " + side},
        {"a line of 15 MiB in a script", {"run", "long.script"}, "long.script:2: unknown command " + quoted + "\n"},
        {"lines ended by CR alone", {"run", "cr.script"}, "cr.script:3: unknown command frobnicate\n"},
        {"a module name of 15 MiB", {"run", "long_module.script"}, "long_module.script:1: no module file "},
        {"a screen too small", {"render", "--screen", "10x10", "-o", "x.png"}, "panel-host: --screen takes WIDTHxHEIGHT"},
    };
    for (const BadCase& bad : cases) {
        SCOPED_TRACE(bad.what);
        Outcome outcome = run_host(bad.args, folder_);
        EXPECT_EQ(outcome.status, 2) << outcome.err;
        EXPECT_EQ(outcome.err.rfind(bad.message, 0), 0u) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err.substr(0, 1000);
        EXPECT_LT(outcome.err.size(), 400u) << outcome.err.substr(0, 1000);
        EXPECT_LT(outcome.peak_kb, MEMORY_ALLOWED_KB);
    }
}

// Whatever stands at the name of a sound, a background bitmap, a
// panel.cfg or a script, the host reads only a regular file within its
// kind's bound: anything else is one line naming the file, never a wait
// (a FIFO) or a read without end (a device) or of a gigabyte.
TEST_F(BadInputTest, EachFileReadIsARegularFileWithinItsBound) {
    struct Role {
        const char* what;
        std::string file;                // where the odd thing stands, in the folder
        std::vector<std::string> args;
        int status;                      // a sound or bitmap refused leaves the run going
        std::string said;                // after "FILE: "
    };
    const fs::path sound = fs::path("D") / "Sound" / "vessa_switch.wav";
    const Role roles[] = {
        {"sound", sound.string(), {"run", "--data", "D", "radio.script"}, 0, ": the sound is not loaded"},
        {"bitmap", "bg_panel/bg.bmp", {"run", "--panel", "bg_panel", "ok.script"}, 0, "is drawn without it"},
        {"panel.cfg", "cfg_panel/panel.cfg", {"run", "--panel", "cfg_panel", "ok.script"}, 2, ""},
        {"script", "odd.script", {"run", "odd.script"}, 2, ""},
    };
    struct Kind {
        const char* name;
        std::function<bool(const fs::path&)> make;   // false: it cannot be made here
        std::string refused;
    };
    std::vector<Kind> kinds;
    for (const NotAFile& odd : not_files()) {
        std::string name = odd.name;
        if (name == "a device node") name = "a device";
        kinds.push_back({odd.name, [odd](const fs::path& at) { return odd.make(at.c_str()); },
                         "not a regular file (" + name + ")"});
    }
    kinds.push_back({"a link to a device", [](const fs::path& at) { return symlink("/dev/zero", at.c_str()) == 0; },
                     "not a regular file (a device)"});
    // Sparse: a gigabyte on disk in no time, refused by its size alone.
    kinds.push_back({"a file of 1 GiB",
                     [](const fs::path& at) {
                         write_file(at, "");
                         fs::resize_file(at, std::uintmax_t(1) << 30);
                         return true;
                     },
                     "larger than "});
    write_file(folder_ / "radio.script", "place r brv_adf!adf_radio 0 0\n");
    auto fresh = [&] {
        fs::remove_all(folder_ / "D"), fs::remove_all(folder_ / "bg_panel"), fs::remove_all(folder_ / "cfg_panel");
        fs::remove_all(folder_ / "odd.script");
        fs::create_directories(folder_ / "D" / "Sound");
        fs::create_directories(folder_ / "bg_panel");
        fs::create_directories(folder_ / "cfg_panel");
        write_file(folder_ / "bg_panel" / "panel.cfg", "[Window Titles]\nWindow00=Main\n[Window00]\nfile=bg.bmp\nsize_mm=100,80\nwindow_size=1.0,1.0\n");
    };
    for (const Role& role : roles) {
        // What the run takes with nothing at the name: a refusal reads
        // nothing more, far less than the 16 MiB the least bound allows.
        fresh();
        const long peak_allowed_kb = run_host(role.args, folder_).peak_kb + 8 * 1024;
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + " as the " + role.what);
            fresh();
            fs::path odd = folder_ / role.file;
            if (!kind.make(odd)) {
                ASSERT_STREQ(kind.name, "a device node") << "cannot make it at " << odd;
                continue;
            }
            Outcome outcome = run_host(role.args, folder_);
            ASSERT_NE(outcome.status, -1) << "still going after " << SECONDS_ALLOWED << " s";
            EXPECT_EQ(outcome.status, role.status) << outcome.err;
            EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err.substr(0, 1000);
            // Named as found: the sound under the data folder, the bitmap
            // by the panel file's line, the others as given.
            size_t named = outcome.err.find(role.file + ": " + kind.refused);
            EXPECT_NE(named, std::string::npos) << outcome.err.substr(0, 1000);
            if (named != std::string::npos && !role.said.empty()) {
                EXPECT_NE(outcome.err.find(role.said, named), std::string::npos) << outcome.err;
            }
            EXPECT_LT(outcome.peak_kb, peak_allowed_kb) << "read what it refused";
        }
    }
}

// What no bound foresees still ends in one line and status 2: here a
// placement within the bounds in an address space too small for it.
TEST_F(BadInputTest, RunningOutOfMemoryIsOneLineAndStatus2) {
    // AddressSanitizer's shadow memory alone is more than the cap, and how
    // its failure reads depends on where it ran out.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer needs more address space";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "a sanitizer needs more address space";
#endif
#endif
    write_file(folder_ / "large.script", "place y marvik!ToggleYoke 0 0 4096 4096\n");
    Outcome outcome = run_host({"run", "large.script"}, folder_, 96 * 1024);
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    EXPECT_EQ(outcome.err, "panel-host: out of memory\n");
}

}  // namespace

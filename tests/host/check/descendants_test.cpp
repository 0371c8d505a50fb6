// What module code starts under check and test ends with the host's work,
// however that ends: the child's end, its deadline, or SIGINT, SIGTERM or
// SIGHUP to the host. The forking modules write the id of the process
// they leave waiting; a plain fork stays in the child's process group, a
// setsid fork is an orphan in a session of its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/check/check.h"
#include "host/check/module_child.h"
#include "tests/support/processes.h"

namespace fs = std::filesystem;

namespace {

class DescendantsTest : public testing::Test {
protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "descendants_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        folder = name;
        pid_file = (folder / "forked.pid").string();
    }
    void TearDown() override {
        if (forked > 0 && !ended_soon(forked)) kill(forked, SIGKILL);
        fs::remove_all(folder);
    }

    // The id the module wrote, waiting for it; 0 when none came.
    int forked_pid() {
        for (int tries = 0; tries < 600 && forked == 0; ++tries) {
            std::ifstream in(pid_file);
            if (!(in >> forked)) {
                forked = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        return forked;
    }

    // panel-host started with args, its output in files of the folder,
    // ending signals at their defaults whatever the test was started with.
    pid_t start_host(const std::vector<std::string>& args, bool then_wait) {
        pid_t host = fork();
        if (host == 0) {
            setenv("RUNAWAY_PID_FILE", pid_file.c_str(), 1);
            if (then_wait) setenv("RUNAWAY_THEN_WAIT", "1", 1);
            for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) signal(signal_number, SIG_DFL);
            std::string out = (folder / "host.out").string(), err = (folder / "host.err").string();
            if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) _exit(126);
            std::vector<char*> argv = {const_cast<char*>(PANEL_HOST_PROGRAM)};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return host;
    }

    // The host's wait status; -1 (and the host killed) when it ran on.
    static int wait_for(pid_t host) {
        int status = 0;
        for (int tries = 0; tries < 1200; ++tries) {
            if (waitpid(host, &status, WNOHANG) == host) return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(host, SIGKILL);
        waitpid(host, &status, 0);
        return -1;
    }

    std::string host_output() const {
        std::ifstream in(folder / "host.out");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The host's arguments for a command on a module: check the file, or
    // test a scenario that places its gauge.
    std::vector<std::string> arguments(const std::string& command, const std::string& module,
                                       const std::vector<std::string>& options = {}) {
        std::string path = std::string(CRASHING_MODULES "/") + module + ".gau";
        if (command == "check") return {"check", path};
        fs::create_directories(folder / "cases");
        std::ofstream(folder / "cases/forks.script") << "place f " << module << "!runaway\necho placed\n";
        std::ofstream(folder / "cases/forks.args") << "--modules " CRASHING_MODULES "\n";
        std::ofstream(folder / "cases/forks.expected") << "placed\n";
        fs::create_directories(folder / "scratch");
        std::vector<std::string> args = {"test", "--scratch", (folder / "scratch").string()};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back((folder / "cases").string());
        return args;
    }

    fs::path folder;
    std::string pid_file;
    int forked = 0;
};

// The host is signalled while the module's init waits: it ends by that
// signal, and what the module forked is gone.
TEST_F(DescendantsTest, ASignalToTheHostEndsWhatTheModuleStarted) {
    struct Case {
        const char* command;
        const char* module;
        int signal_number;
    } cases[] = {
        {"check", "runaway_forks", SIGINT},
        {"check", "runaway_forks_setsid", SIGINT},
        {"check", "runaway_forks_setsid", SIGTERM},
        {"check", "runaway_forks_setsid", SIGHUP},
        {"test", "runaway_forks", SIGINT},
        {"test", "runaway_forks_setsid", SIGINT},
        {"test", "runaway_forks_setsid", SIGHUP},
    };
    for (const Case& c : cases) {
        std::string row = std::string(c.command) + " " + c.module + " " + strsignal(c.signal_number);
        fs::remove(pid_file);
        forked = 0;
        pid_t host = start_host(arguments(c.command, c.module), true);
        ASSERT_GT(forked_pid(), 0) << row << ": the module wrote no id";
        kill(host, c.signal_number);
        int status = wait_for(host);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << row << ": wait status " << status;
        EXPECT_TRUE(ended_soon(forked)) << row << ": the process the module forked, " << forked << ", outlived the host";
        if (!ended_soon(forked)) kill(forked, SIGKILL);
    }
}

// Without a signal: what the module forked ends with the child, whether
// the child finished or was ended at its deadline (test's --timeout;
// check's limit through the call check makes, as its 60 s are too long to
// wait for here).
TEST_F(DescendantsTest, WhatTheModuleStartedEndsWithTheChildAndAtTheDeadline) {
    struct Case {
        const char* command;
        const char* module;
        bool then_wait;   // init waits: the deadline ends the child
    } cases[] = {
        {"check", "runaway_forks_setsid", false},
        {"test", "runaway_forks_setsid", false},
        {"test", "runaway_forks", true},
        {"test", "runaway_forks_setsid", true},
    };
    for (const Case& c : cases) {
        std::string row = std::string(c.command) + " " + c.module + (c.then_wait ? " at the deadline" : " at its end");
        fs::remove(pid_file);
        fs::remove_all(folder / "scratch");
        forked = 0;
        pid_t host = start_host(arguments(c.command, c.module, {"--timeout", "2"}), c.then_wait);
        int status = wait_for(host);
        ASSERT_GT(forked_pid(), 0) << row << ": the module wrote no id";
        ASSERT_TRUE(WIFEXITED(status)) << row << ": wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), c.then_wait ? 1 : 0) << row << "\n" << host_output();
        if (c.then_wait) {
            EXPECT_NE(host_output().find("still running after 2 s: ended"), std::string::npos)
                << row << "\n" << host_output();
        }
        EXPECT_TRUE(ended_soon(forked)) << row << ": the process the module forked, " << forked << ", outlived the host";
    }
    for (const char* module : {"runaway_forks", "runaway_forks_setsid"}) {
        fs::remove(pid_file);
        forked = 0;
        setenv("RUNAWAY_PID_FILE", pid_file.c_str(), 1);
        setenv("RUNAWAY_THEN_WAIT", "1", 1);
        std::string path = std::string(CRASHING_MODULES "/") + module + ".gau";
        ChildOutcome outcome = run_in_child(
            [&](ChildReport& report) {
                ModuleCheck result = check_module_file(path, [&](const char* stage) { report.stage(stage); });
                return result.clean ? 0 : 1;
            },
            {}, 2);
        unsetenv("RUNAWAY_THEN_WAIT");
        unsetenv("RUNAWAY_PID_FILE");
        EXPECT_EQ(outcome.failure, "timed out in module init (after 2 s)") << module;
        ASSERT_GT(forked_pid(), 0) << module << ": the module wrote no id";
        EXPECT_TRUE(ended_soon(forked)) << module << ": the process it forked, " << forked << ", outlived the check";
    }
}

}  // namespace

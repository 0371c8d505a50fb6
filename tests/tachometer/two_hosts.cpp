// two_hosts ROUNDS SEED FOLDER HOST [ARGUMENT...]
//
// (SEED 0: one from the clock; the seed used is printed first.)
// Two panel hosts counting engine hours into one data folder, as a pilot
// who opens the viewer twice (or runs `test` while the viewer flies) has
// them, ended by kill -9 at random moments. HOST [ARGUMENT...] starts one
// (`panel-host`, or `wine panel-host.exe`); each gets `run --data FOLDER
// SCRIPT`. For every way of ending the pair, ROUNDS times: the first host
// starts, and once it counts the second starts; the second must say once,
// on standard error, that another host is counting there and its own
// hours are not saved (the first must say nothing). All the while the
// hour file is read as fast as it can be: it must always be 20 bytes, and
// its reading (in counts) never lower than the last one read. Once the
// first host is gone, the second, running on, must not replace the file.
// After each round the file must be whole and no lower than before; at
// the end a run that only loads leaves no temporary file. Exit status 0
// when every check held, 1 with a line for each that failed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const WARNING = "the engine hours counted here are not saved: another host is counting in ";

std::vector<std::string> host_command;
fs::path folder;
int failures = 0;

void fail(const std::string& what) {
    std::fprintf(stderr, "two_hosts: %s\n", what.c_str());
    ++failures;
}

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

struct Host {
    pid_t pid = -1;
    int out = -1, err = -1;
    std::string out_text, err_text;
    bool ended = false;
    int status = 0;
};

Host start(const fs::path& script) {
    Host host;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        fail("no pipe");
        return host;
    }
    host.pid = fork();
    if (host.pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
        std::vector<std::string> words = host_command;
        for (const char* word : {"run", "--data"}) words.push_back(word);
        words.push_back(folder.string());
        words.push_back(script.string());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    host.out = out[0];
    host.err = err[0];
    fcntl(host.out, F_SETFL, O_NONBLOCK);
    fcntl(host.err, F_SETFL, O_NONBLOCK);
    return host;
}

// The reading of the hour file's five integers in counts, 1080 an hour.
std::int64_t reading_of(const std::string& bytes) {
    std::int32_t v[5];
    std::memcpy(v, bytes.data(), sizeof v);
    return (v[0] / 6 * 1000LL + v[1] / 6 * 100LL + v[2] / 6 * 10LL + v[3] / 6) * 1080 + v[4];
}

std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The outside reader: what every read of the hour file found so far.
struct Watch {
    std::int64_t last = -1;
    long reads = 0;
    bool bad = false;  // one failure a round is enough
    std::string round;

    void look() {
        std::error_code error;
        if (!fs::exists(folder / "Halcor1.dat", error)) {
            if (last >= 0 && !bad) {
                bad = true;
                fail(round + ": the hour file was gone");
            }
            return;
        }
        std::string bytes = read_whole(folder / "Halcor1.dat");
        ++reads;
        if (bytes.size() != 20) {
            if (!bad) fail(round + ": a read found the hour file " + std::to_string(bytes.size()) + " bytes long");
            bad = true;
            return;
        }
        std::int64_t reading = reading_of(bytes);
        if (reading < last && !bad) {
            bad = true;
            fail(round + ": the reading went down from " + std::to_string(last) + " to " + std::to_string(reading) +
                 " counts");
        }
        if (reading > last) last = reading;
    }
};

Watch watch;

void drain(int fd, std::string& text) {
    char chunk[4096];
    ssize_t got;
    while (fd >= 0 && (got = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
}

// Reads what the hosts print and the hour file until `done` or `seconds`
// have passed; false at the time limit.
template <class Done>
bool pump(std::vector<Host*> hosts, double seconds, Done done) {
    double until = now() + seconds;
    while (!done()) {
        if (now() > until) return false;
        std::vector<pollfd> fds;
        for (Host* host : hosts)
            for (int fd : {host->out, host->err})
                if (fd >= 0) fds.push_back({fd, POLLIN, 0});
        poll(fds.data(), fds.size(), 1);
        for (Host* host : hosts) {
            drain(host->out, host->out_text);
            drain(host->err, host->err_text);
            if (!host->ended && waitpid(host->pid, &host->status, WNOHANG) == host->pid) host->ended = true;
        }
        watch.look();
    }
    return true;
}

void end(Host& host) {
    if (!host.ended) {
        kill(host.pid, SIGKILL);
        waitpid(host.pid, &host.status, 0);
        host.ended = true;
    }
    drain(host.out, host.out_text);
    drain(host.err, host.err_text);
    close(host.out);
    close(host.err);
    host.out = host.err = -1;
}

// The warning lines in `text`: one naming the hour file (as the host
// spells its folder) and ending there, in a bare line feed.
int warnings_in(const std::string& text) {
    int count = 0;
    for (size_t at = text.find(WARNING); at != std::string::npos; at = text.find(WARNING, at + 1)) {
        size_t end = text.find('\n', at);
        const std::string ending = "Halcor1.dat";
        if (end != std::string::npos && end >= ending.size() && text.compare(end - ending.size(), ending.size(), ending) == 0)
            ++count;
    }
    return count;
}

std::int64_t stored_reading(const std::string& why) {
    std::string bytes = read_whole(folder / "Halcor1.dat");
    if (bytes.size() != 20) {
        fail(why + ": the hour file is " + std::to_string(bytes.size()) + " bytes long");
        return -1;
    }
    return reading_of(bytes);
}

ino_t hour_file_inode() {
    struct stat info;
    return stat((folder / "Halcor1.dat").c_str(), &info) == 0 ? info.st_ino : 0;
}

// How a round ends the pair.
enum class Ending {
    first_then_second,   // the first killed; the second runs on a while, then killed
    second_then_first,   // the second killed; the first counts on a while, then killed
    both_at_once,
    second_ends_itself,  // the second runs its script out, then the first is killed
};

struct Way {
    const char* name;
    Ending ending;
};

constexpr Way WAYS[] = {
    {"the first killed, the second running on", Ending::first_then_second},
    {"the second killed, the first counting on", Ending::second_then_first},
    {"both killed at once", Ending::both_at_once},
    {"the second ending by itself", Ending::second_ends_itself},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: two_hosts ROUNDS SEED FOLDER HOST [ARGUMENT...]\n");
        return 2;
    }
    int rounds = std::atoi(argv[1]);
    unsigned seed = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    if (seed == 0) seed = static_cast<unsigned>(time(nullptr));
    std::printf("seed %u\n", seed);
    std::fflush(stdout);
    std::mt19937 random(seed);
    folder = fs::absolute(argv[3]);
    for (int i = 4; i < argc; ++i) host_command.push_back(argv[i]);
    signal(SIGPIPE, SIG_IGN);
    fs::remove_all(folder);
    fs::create_directories(folder / "scripts");
    const char* place = "place t ZEL.RPM.HRS!Halcor2K_Drennics_RPM\n";
    const fs::path counting = folder / "scripts" / "count.script", short_run = folder / "scripts" / "short.script",
                   load = folder / "scripts" / "load.script";
    std::ofstream(counting) << place << "set 421 1\necho counting\ncycle 100000000\n";
    std::ofstream(short_run) << place << "set 421 1\necho counting\ncycle 2000\necho done\n";
    std::ofstream(load) << place << "cycle\n";

    std::int64_t before = -1;
    for (const Way& way : WAYS) {
        for (int round = 1; round <= rounds; ++round) {
            watch.round = std::string(way.name) + ", round " + std::to_string(round);
            watch.bad = false;
            const std::string& name = watch.round;
            auto counts = [](Host& host) { return [&host] { return host.out_text.find("counting\n") != std::string::npos || host.ended; }; };
            Host first = start(counting);
            if (!pump({&first}, 120, counts(first)) || first.ended) {
                fail(name + ": the first host never counted:\n" + first.err_text);
                end(first);
                continue;
            }
            Host second = start(way.ending == Ending::second_ends_itself ? short_run : counting);
            // The warning comes at the load, before the script's echo.
            pump({&first, &second}, 120, [&] { return warnings_in(second.err_text) > 0 || counts(second)(); });
            drain(second.err, second.err_text);
            if (warnings_in(second.err_text) == 0) fail(name + ": the second host gave no warning:\n" + second.err_text);
            std::uniform_int_distribution<int> milliseconds(0, 400);
            pump({&first, &second}, milliseconds(random) / 1000.0, [] { return false; });
            switch (way.ending) {
                case Ending::first_then_second: {
                    end(first);
                    ino_t inode = hour_file_inode();
                    std::string bytes = read_whole(folder / "Halcor1.dat");
                    pump({&second}, 0.3 + milliseconds(random) / 1000.0, [] { return false; });
                    if (second.ended) fail(name + ": the second host ended by itself:\n" + second.err_text);
                    if (hour_file_inode() != inode || read_whole(folder / "Halcor1.dat") != bytes)
                        fail(name + ": the second host replaced the hour file once the first was gone");
                    end(second);
                    break;
                }
                case Ending::second_then_first:
                    end(second);
                    pump({&first}, milliseconds(random) / 1000.0, [] { return false; });
                    end(first);
                    break;
                case Ending::both_at_once:
                    end(first);
                    end(second);
                    break;
                case Ending::second_ends_itself:
                    if (!pump({&first, &second}, 120, [&] { return second.ended; }))
                        fail(name + ": the second host's short run did not end");
                    if (!WIFEXITED(second.status) || WEXITSTATUS(second.status) != 0 ||
                        second.out_text.find("done\n") == std::string::npos)
                        fail(name + ": the second host's run failed:\n" + second.err_text);
                    end(second);
                    end(first);
                    break;
            }
            if (warnings_in(second.err_text) > 1) fail(name + ": the second host warned more than once");
            if (warnings_in(first.err_text) != 0) fail(name + ": the first host warned:\n" + first.err_text);
            std::int64_t after = stored_reading(name);
            if (after < before)
                fail(name + ": the reading went down from " + std::to_string(before) + " to " + std::to_string(after));
            if (after > before) before = after;
        }
    }

    // A run that loads takes the hours on and clears what killed saves left.
    Host last = start(load);
    pump({&last}, 120, [&] { return last.ended; });
    end(last);
    if (!WIFEXITED(last.status) || WEXITSTATUS(last.status) != 0) fail("the last run failed:\n" + last.err_text);
    if (stored_reading("after the last run") < before) fail("the last run lowered the reading");
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("Halcor1.dat.", 0) == 0 && name != "Halcor1.dat.lock") fail("left beside the hour file: " + name);
    }
    std::printf("%d ways of ending, %d rounds each: %ld reads of the hour file, the reading up to %lld counts, %d failed checks\n",
                static_cast<int>(std::size(WAYS)), rounds, watch.reads, static_cast<long long>(before), failures);
    return failures == 0 ? 0 : 1;
}

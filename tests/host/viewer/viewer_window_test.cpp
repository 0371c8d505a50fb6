// panel-host view as a person meets it, run as its own process: under a
// private Xvfb server, worked with xdotool, its event log and screenshot
// read back; without a display; without a sound device; and heard through
// SDL's file-writing sound driver.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/core/module_file.h"
#include "host/core/panel.h"
#include "tests/support/bmp_file.h"
#include "tests/support/files.h"
#include "tests/support/own_data_folder.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int WINDOW_SCALE = 2;           // the test panel is 200 x 120 on a 400 x 240 window, its screen
constexpr int SWITCH_X = 40, SWITCH_Y = 30;
constexpr u32 SWITCH_OFF = 8192, SWITCH_ON = 8195;

// A process of the test's own, with its output in files.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { stop(); }

    // env: "NAME=VALUE" sets, "NAME" unsets. keep_fd stays open in the child.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& folder,
               const std::string& name, int keep_fd = -1) {
        out_ = folder / (name + ".out");
        err_ = folder / (name + ".err");
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
        std::vector<std::string> changes = env;
        bool data_set = std::any_of(env.begin(), env.end(), [](const std::string& e) { return e.rfind("PANEL_HOST_DATA", 0) == 0; });
        if (std::string own = data_set ? "" : own_data_folder(argv, folder); !own.empty())
            changes.push_back("PANEL_HOST_DATA=" + own);
        for (const std::string& change : changes) {
            std::string key = change.substr(0, change.find('='));
            std::erase_if(environment, [&](const std::string& e) { return e.compare(0, key.size() + 1, key + "=") == 0; });
            if (change.find('=') != std::string::npos) environment.push_back(change);
        }
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0) _exit(126);
            int null = open("/dev/null", O_RDONLY);
            int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(null, 0);
            dup2(out, 1);
            dup2(err, 2);
            for (int fd = 3; fd < 256; ++fd)
                if (fd != keep_fd) close(fd);
            std::vector<char*> args, envp;
            for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
            envp.push_back(nullptr);
            execvpe(args[0], args.data(), envp.data());
            _exit(127);
        }
        return true;
    }

    // The exit status, or -1 when it had to be killed after the timeout.
    int wait(double seconds) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (pid_ > 0) {
            int status = 0;
            pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > deadline) {
                stop();
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

    std::string out() const { return read_file(out_); }
    std::string err() const { return read_file(err_); }

private:
    pid_t pid_ = 0;
    fs::path out_, err_;
};

struct Picture32 {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* at(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

bool read_png(const fs::path& path, Picture32& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    image.format = PNG_FORMAT_RGBA;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) != 0;
}

std::uint32_t rgb_at(const Picture32& shot, int x, int y) {
    const std::uint8_t* pixel = shot.at(x, y);
    return static_cast<std::uint32_t>(pixel[0] << 16 | pixel[1] << 8 | pixel[2]);
}

// What Xvfb's screen shows now, from the XWD image -fbdir keeps it in.
bool read_screen(const fs::path& path, Picture32& picture) {
    std::string data = read_file(path);
    if (data.size() < 100) return false;
    auto bytes = reinterpret_cast<const unsigned char*>(data.data());
    auto field = [&](int i) {
        const unsigned char* p = bytes + 4 * i;
        return static_cast<std::uint32_t>(p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]);
    };
    std::uint32_t header = field(0), width = field(4), height = field(5), lsb_first = field(7) == 0;
    std::uint32_t bits = field(11), line = field(12), colours = field(19);
    if (bits != 32 || field(14) != 0xFF0000u || field(15) != 0xFF00u || field(16) != 0xFFu) return false;
    size_t start = header + static_cast<size_t>(colours) * 12;
    if (data.size() < start + static_cast<size_t>(line) * height) return false;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.rgba.assign(static_cast<size_t>(width) * height * 4, 0xFF);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = bytes + start + static_cast<size_t>(y) * line + x * 4;
            std::uint32_t value = lsb_first ? static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16)
                                            : static_cast<std::uint32_t>(p[1] << 16 | p[2] << 8 | p[3]);
            std::uint8_t* out = picture.rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
            out[0] = static_cast<std::uint8_t>(value >> 16);
            out[1] = static_cast<std::uint8_t>(value >> 8);
            out[2] = static_cast<std::uint8_t>(value);
        }
    }
    return true;
}

// The pixels of a that differ from b's at x, y on; where the first is.
long long differing(const Picture32& a, const Picture32& b, int x, int y, std::string* first) {
    long long count = 0;
    for (int py = 0; py < a.height; ++py)
        for (int px = 0; px < a.width; ++px)
            if ((x + px >= b.width || y + py >= b.height || rgb_at(a, px, py) != rgb_at(b, x + px, y + py)) &&
                count++ == 0)
                *first = std::to_string(px) + ", " + std::to_string(py);
    return count;
}

class ViewerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("viewer_window_test-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::copy_file(fs::path(VIEWER_TEST_DATA) / "landing_panel.cfg", folder_ / "landing_panel.cfg");
    }
    void TearDown() override {
        xvfb_.stop();
        if (!HasFailure()) fs::remove_all(folder_);
    }

    // A display of our own; Xvfb names its number once it takes connections.
    // With screen_file its screen is kept in folder_/Xvfb_screen0 (XWD).
    void start_display(const std::string& size = "1024x768", bool screen_file = false) {
        int pipe_fds[2];
        ASSERT_EQ(pipe(pipe_fds), 0);
        std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0", size + "x24",
                                         "-nolisten", "tcp"};
        if (screen_file) argv.insert(argv.end(), {"-fbdir", folder_.string()});
        ASSERT_TRUE(xvfb_.start(argv, {}, folder_, "xvfb", pipe_fds[1]));
        close(pipe_fds[1]);
        std::string number;
        pollfd ready{pipe_fds[0], POLLIN, 0};
        char c;
        while (poll(&ready, 1, 15000) > 0 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(pipe_fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start: " << xvfb_.err();
        display_ = ":" + number;
    }

    std::vector<std::string> viewer_env(const std::string& audio_driver) const {
        std::vector<std::string> env = {"DISPLAY=" + display_, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                        "PANEL_HOST_MODULES=" GAUGE_MODULES_DIR};
        env.push_back(audio_driver.empty() ? "SDL_AUDIODRIVER" : "SDL_AUDIODRIVER=" + audio_driver);
        return env;
    }

    int xdotool(const std::vector<std::string>& args, std::string* out = nullptr) {
        Process tool;
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        if (!tool.start(argv, {"DISPLAY=" + display_}, folder_, "xdotool")) return -1;
        int status = tool.wait(30);
        if (out != nullptr) *out = tool.out();
        return status;
    }

    // Waits until the viewer's log (or with errors, its standard error)
    // holds text at least count times.
    bool await_output(const Process& viewer, const std::string& text, int count = 1, double seconds = 30,
                      bool errors = false) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (occurrences(errors ? viewer.err() : viewer.out(), text) >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    static int occurrences(const std::string& in, const std::string& text) {
        int found = 0;
        for (size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + 1)) ++found;
        return found;
    }

    // The switch's pixels in a screenshot of the test panel: how many of
    // those where its two pictures differ show the on picture, and how many
    // the off one.
    void count_switch_pixels(const fs::path& screenshot, int& on, int& off, int& differing) {
        Picture32 shot;
        ASSERT_TRUE(read_png(screenshot, shot)) << screenshot;
        ASSERT_EQ(shot.width, 200 * WINDOW_SCALE);
        ASSERT_EQ(shot.height, 120 * WINDOW_SCALE);
        std::string error;
        std::unique_ptr<ModuleFile> module =
            ModuleFile::open(std::string(GAUGE_MODULES_DIR) + "/VORNAK_L_LIGHT_SW.gau", &error);
        ASSERT_NE(module, nullptr) << error;
        std::optional<Picture> off_picture = load_bitmap(module->handle(), SWITCH_OFF, &error);
        std::optional<Picture> on_picture = load_bitmap(module->handle(), SWITCH_ON, &error);
        ASSERT_TRUE(off_picture && on_picture) << error;
        on = off = differing = 0;
        auto rgb = [](std::uint32_t pixel) { return pixel & 0xFFFFFFu; };
        for (int y = 0; y < on_picture->height; ++y) {
            for (int x = 0; x < on_picture->width; ++x) {
                std::uint32_t a = rgb(off_picture->at(x, y)), b = rgb(on_picture->at(x, y));
                // Pure black is see-through in the switch's pictures.
                if (a == b || a == 0 || b == 0) continue;
                ++differing;
                // The switch is placed at twice its size, each pixel doubled.
                const std::uint8_t* shown = shot.at((SWITCH_X + x) * WINDOW_SCALE, (SWITCH_Y + y) * WINDOW_SCALE);
                std::uint32_t pixel = shown[0] | shown[1] << 8 | shown[2] << 16;
                on += pixel == b;
                off += pixel == a;
            }
        }
    }

    fs::path folder_;
    Process xvfb_;
    std::string display_;
};

TEST_F(ViewerWindowTest, PressingTheLandingLightSwitchInTheWindowSendsItsEventAndShowsItsOtherPicture) {
    start_display();
    write_file(folder_ / "press.script",
               "screenshot before.png\n"
               "await \"key 0x1020B\" 900\n"
               "await \"key 0x100D6\" 900\n"
               "cycle 2\n");
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--panel", "landing_panel.cfg", "--script", "press.script",
                              "--screenshot", "after.png", "--exit-after-script", "--window-size", "400x240"},
                             viewer_env("dummy"), folder_, "viewer"));
    std::string window;
    ASSERT_EQ(xdotool({"search", "--sync", "--onlyvisible", "--name", "^panel-host view"}, &window), 0);
    window = window.substr(0, window.find('\n'));
    // The viewer runs its script, so its window is laid out.
    ASSERT_TRUE(await_output(viewer, "before.png", 1, 30, true)) << viewer.err();
    // The middle of the switch, in window pixels: panel pixels times the
    // window's scale.
    int x = (SWITCH_X + 15) * WINDOW_SCALE, y = (SWITCH_Y + 20) * WINDOW_SCALE;
    EXPECT_EQ(xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"}), 0);
    // And the panel lights from the keyboard.
    EXPECT_EQ(xdotool({"key", "l"}), 0);
    ASSERT_EQ(viewer.wait(90), 0) << viewer.err();

    std::string log = viewer.out();
    EXPECT_NE(log.find("playsound Click2 0x40005 1\nkey 0x1020B 0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("key 0x100D6 0\n"), std::string::npos) << log;
    int on, off, differing;
    count_switch_pixels(folder_ / "before.png", on, off, differing);
    EXPECT_GT(differing, 20);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(off, differing);
    count_switch_pixels(folder_ / "after.png", on, off, differing);
    EXPECT_EQ(on, differing);
    EXPECT_EQ(off, 0);
}

// The key is turned to START with the start key held, and by the mouse
// held on the key's right half: each time it springs back to BOTH when let
// go. Then night falls with the night key, and the panel lights light only
// what they light.
TEST_F(ViewerWindowTest, TheKeySpringsBackFromStartWhenLetGoAndTheNightKeyDarkensThePanel) {
    start_display();
    fs::copy_file(fs::path(VIEWER_TEST_DATA) / "key_panel.cfg", folder_ / "key_panel.cfg");
    write_file(folder_ / "night.script", "screenshot start.png\nawait \"key 0x100D6\" 1800\ncycle 2\n");
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--panel", "key_panel.cfg", "--script", "night.script", "--screenshot",
                              "night.png", "--exit-after-script", "--window-size", "400x240", "--mute"},
                             viewer_env(""), folder_, "viewer"));
    std::string window;
    ASSERT_EQ(xdotool({"search", "--sync", "--onlyvisible", "--name", "^panel-host view"}, &window), 0);
    window = window.substr(0, window.find('\n'));
    ASSERT_EQ(xdotool({"windowfocus", "--sync", window}), 0);
    ASSERT_TRUE(await_output(viewer, "start.png", 1, 30, true)) << viewer.err();

    // The start key: START while it is held, BOTH once it comes up.
    ASSERT_EQ(xdotool({"keydown", "s"}), 0);
    ASSERT_TRUE(await_output(viewer, "key 0x102B0 0\n")) << viewer.out();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(occurrences(viewer.out(), "key 0x10062"), 0) << "held, the key stays at START";
    ASSERT_EQ(xdotool({"keyup", "s"}), 0);
    ASSERT_TRUE(await_output(viewer, "key 0x10062 0\n")) << viewer.out();

    // The mouse on the key's right half (at BOTH it turns the key to
    // START), held, then let go: window pixels are twice the panel's.
    int x = (10 + 60) * WINDOW_SCALE, y = (20 + 30) * WINDOW_SCALE;
    ASSERT_EQ(xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "mousedown", "1"}), 0);
    ASSERT_TRUE(await_output(viewer, "key 0x102B0 0\n", 2)) << viewer.out();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(occurrences(viewer.out(), "key 0x10062"), 1) << "held, the key stays at START";
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    ASSERT_TRUE(await_output(viewer, "key 0x10062 0\n", 2)) << viewer.out();

    // Dusk, night, and the panel lights on.
    ASSERT_EQ(xdotool({"key", "n", "n", "l"}), 0);
    ASSERT_EQ(viewer.wait(90), 0) << viewer.err();
    std::string log = viewer.out();
    EXPECT_NE(log.find("key 0x102B0 0\nkey 0x10062 0\nkey 0x102B0 0\nkey 0x10062 0\nkey 0x100D6 0\n"), std::string::npos)
        << log;

    // At night (darkness 0.75) the panel's background is at a quarter of
    // its colour 32, 64, 96; the landing-light switch, lit by the panel
    // lights, shows its own off picture, each pixel doubled; the one in the
    // window the lights do not light (no_luminous) is at a quarter too.
    Picture32 shot;
    ASSERT_TRUE(read_png(folder_ / "night.png", shot));
    ASSERT_EQ(shot.width, 200 * WINDOW_SCALE);
    const std::uint8_t* background = shot.at(120 * WINDOW_SCALE, 110 * WINDOW_SCALE);
    EXPECT_EQ(background[0], 0x20 / 4);
    EXPECT_EQ(background[1], 0x40 / 4);
    EXPECT_EQ(background[2], 0x60 / 4);
    std::string error;
    std::unique_ptr<ModuleFile> module =
        ModuleFile::open(std::string(GAUGE_MODULES_DIR) + "/VORNAK_L_LIGHT_SW.gau", &error);
    ASSERT_NE(module, nullptr) << error;
    std::optional<Picture> off_picture = load_bitmap(module->handle(), SWITCH_OFF, &error);
    ASSERT_TRUE(off_picture) << error;
    int lit = 0, unlit = 0, bright = 0;
    for (int py = 0; py < off_picture->height; ++py) {
        for (int px = 0; px < off_picture->width; ++px) {
            std::uint32_t own = off_picture->at(px, py) & 0xFFFFFFu;
            if (own == 0 || (own & 0xFF) + (own >> 8 & 0xFF) + (own >> 16) < 120) continue;   // see-through, or dark
            ++bright;
            const std::uint8_t* shown = shot.at((140 + px) * WINDOW_SCALE, (30 + py) * WINDOW_SCALE);
            lit += static_cast<std::uint32_t>(shown[0] | shown[1] << 8 | shown[2] << 16) == own;
            // The unlit window's switch, at 100 + 2, 6 + 2 in panel pixels.
            const std::uint8_t* dark = shot.at((102 + px) * WINDOW_SCALE, (8 + py) * WINDOW_SCALE);
            bool quarter = true;
            for (int c = 0; c < 3; ++c) quarter = quarter && std::abs(dark[c] - int(own >> (8 * c) & 0xFF) / 4) <= 1;
            unlit += quarter;
        }
    }
    EXPECT_GT(bright, 50);
    EXPECT_EQ(lit, bright);
    EXPECT_EQ(unlit, bright);
}

// A pilot drags a panel window by its background: its switch goes with
// it and is pressed at its new place; the window's close box closes it.
TEST_F(ViewerWindowTest, AWindowIsDraggedByItsBackgroundAndClosedByItsCloseBox) {
    start_display();
    fs::copy_file(fs::path(VIEWER_TEST_DATA) / "window_panel.cfg", folder_ / "window_panel.cfg");
    write_file(folder_ / "window.script",
               "screenshot start.png\n"
               "await \"key 0x1020B\" 1800\n"
               "screenshot moved.png\n"
               "await \"window 75 0\" 1800\n"
               "cycle 2\n");
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--panel", "window_panel.cfg", "--script", "window.script",
                              "--screenshot", "closed.png", "--exit-after-script", "--window-size", "400x240", "--mute"},
                             viewer_env(""), folder_, "viewer"));
    std::string window;
    ASSERT_EQ(xdotool({"search", "--sync", "--onlyvisible", "--name", "^panel-host view"}, &window), 0);
    window = window.substr(0, window.find('\n'));
    // The viewer runs its script, so its window is laid out.
    ASSERT_TRUE(await_output(viewer, "start.png", 1, 30, true)) << viewer.err();
    // The window covers 20, 12 to 180, 132 of the 400 x 240 screen, its
    // switch 60, 16 to 126, 128. Taken left of the switch and carried 200
    // right and 80 down: at 220, 92, the switch at 260, 96.
    ASSERT_EQ(xdotool({"mousemove", "--window", window, "30", "100", "mousedown", "1", "mousemove", "--window", window,
                       "130", "140", "mousemove", "--window", window, "230", "180", "mouseup", "1"}),
              0);
    ASSERT_EQ(xdotool({"mousemove", "--window", window, "290", "136", "click", "1"}), 0);
    ASSERT_TRUE(await_output(viewer, "key 0x1020B 0\n")) << viewer.out();
    EXPECT_EQ(occurrences(viewer.out(), "key "), 1) << "the drag pressed nothing";
    // The close box, in the window's top right corner.
    ASSERT_EQ(xdotool({"mousemove", "--window", window, "370", "102", "click", "1"}), 0);
    ASSERT_EQ(viewer.wait(90), 0) << viewer.err();
    EXPECT_NE(viewer.out().find("window 75 0\n"), std::string::npos) << viewer.out();

    auto colour = [](const Picture32& shot, int x, int y) {
        const std::uint8_t* pixel = shot.at(x, y);
        return pixel[0] << 16 | pixel[1] << 8 | pixel[2];
    };
    constexpr int MAIN = 0x204060, WINDOW = 0x604020;
    Picture32 moved, closed;
    ASSERT_TRUE(read_png(folder_ / "moved.png", moved));
    ASSERT_TRUE(read_png(folder_ / "closed.png", closed));
    ASSERT_EQ(moved.width, 400);
    EXPECT_EQ(colour(moved, 30, 100), MAIN) << "the window has left its place";
    EXPECT_EQ(colour(moved, 230, 180), WINDOW) << "for its new one";
    EXPECT_EQ(colour(moved, 379, 211), WINDOW);
    EXPECT_EQ(colour(moved, 219, 180), MAIN);
    EXPECT_EQ(colour(closed, 230, 180), MAIN) << "closed";
}

// The default panel on a wide and a nearly square desktop: the viewer lays
// it out on the largest 4:3 screen the window holds, centred, the margins
// one plain colour; inside them the frame is what render draws on a
// screen of that size. A click at the middle of a click area, found from
// where the frame shows the panel, reaches that area, in the main panel
// and in the pedestal below it.
TEST_F(ViewerWindowTest, TheDefaultPanelIsWholeAndCentredInAnyWindowAndClickedWhereItIsDrawn) {
    struct Case {
        int width, height;
        int screen_x, screen_y, screen_width, screen_height;
    } cases[] = {
        {1920, 1080, 240, 0, 1440, 1080},
        {1280, 1024, 0, 32, 1280, 960},
    };
    for (const Case& c : cases) {
        std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        xvfb_.stop();
        start_display(size);
        fs::remove_all(folder_ / "view-data");
        fs::remove_all(folder_ / "render-data");
        fs::create_directories(folder_ / "view-data");
        fs::create_directories(folder_ / "render-data");
        write_file(folder_ / "default.script",
                   "cycle 36\n"
                   "frame frame.png\n"
                   "await \"key 0x1020B\" 1800\n"
                   "await \"key 0x101A5\" 1800\n"
                   "cycle 2\n");
        // The pointer away from the panel, in the margin: no tooltip comes up.
        ASSERT_EQ(xdotool({"mousemove", "0", "0"}), 0);
        Process viewer;
        ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--data", "view-data", "--script", "default.script",
                                  "--exit-after-script", "--window-size", size, "--mute"},
                                 viewer_env(""), folder_, "viewer"));
        std::string window;
        ASSERT_EQ(xdotool({"search", "--sync", "--onlyvisible", "--name", "^panel-host view"}, &window), 0);
        window = window.substr(0, window.find('\n'));
        ASSERT_TRUE(await_output(viewer, "frame.png", 1, 30, true)) << viewer.err();

        Picture32 frame;
        ASSERT_TRUE(read_png(folder_ / "frame.png", frame));
        ASSERT_EQ(frame.width, c.width);
        ASSERT_EQ(frame.height, c.height);
        // The panel's screen is where the frame is not the surround's colour.
        std::uint32_t surround = rgb_at(frame, 0, 0);
        int left = frame.width, top = frame.height, right = -1, bottom = -1;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if (rgb_at(frame, x, y) != surround)
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        EXPECT_EQ(left, c.screen_x);
        EXPECT_EQ(top, c.screen_y);
        EXPECT_EQ(right + 1 - left, c.screen_width);
        EXPECT_EQ(bottom + 1 - top, c.screen_height);
        if (c.screen_x == 0 && c.screen_y == 0) ADD_FAILURE() << "the case has no margin to look at";

        // The clicks, at panel pixels of the 1024 x 768 layout scaled to
        // the screen the frame shows: the landing-light switch (its middle,
        // 15, 20, at 20, 300) and the fuel selector's upper left area (its
        // middle, 10, 25, at 280, 35 in the pedestal, which starts at 598).
        double scale = (right + 1 - left) / 1024.0;
        auto click = [&](double panel_x, double panel_y) {
            int x = left + static_cast<int>(std::lround(panel_x * scale));
            int y = top + static_cast<int>(std::lround(panel_y * scale));
            return xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
        };
        ASSERT_EQ(click(20 + 15, 300 + 20), 0);
        ASSERT_TRUE(await_output(viewer, "key 0x1020B")) << viewer.out();
        ASSERT_EQ(click(280 + 10, 598 + 35 + 25), 0);
        ASSERT_EQ(viewer.wait(90), 0) << viewer.err();
        EXPECT_NE(viewer.out().find("key 0x101A5"), std::string::npos) << viewer.out();

        // What render draws on a screen of the fitted size, at the same cycle.
        Process render;
        ASSERT_TRUE(render.start({PANEL_HOST, "render", "--data", "render-data", "--screen",
                                  std::to_string(c.screen_width) + "x" + std::to_string(c.screen_height), "--cycles",
                                  "37", "-o", "render.png"},
                                 viewer_env(""), folder_, "render"));
        ASSERT_EQ(render.wait(60), 0) << render.err();
        Picture32 drawn;
        ASSERT_TRUE(read_png(folder_ / "render.png", drawn));
        ASSERT_EQ(drawn.width, c.screen_width);
        ASSERT_EQ(drawn.height, c.screen_height);
        long long differing = 0;
        int first_x = -1, first_y = -1;
        for (int y = 0; y < drawn.height; ++y)
            for (int x = 0; x < drawn.width; ++x)
                if (rgb_at(drawn, x, y) != rgb_at(frame, c.screen_x + x, c.screen_y + y) && differing++ == 0)
                    first_x = x, first_y = y;
        EXPECT_EQ(differing, 0) << "the first at " << first_x << ", " << first_y;
        viewer.stop();
    }
}

// The pointer rests on the switch until its tooltip shows; a window that
// opens over the switch takes the tooltip away, though the pointer has
// not moved.
TEST_F(ViewerWindowTest, ATooltipGoesWhenAWindowOpensOverItsGauge) {
    start_display();
    fs::copy_file(fs::path(VIEWER_TEST_DATA) / "cover_panel.cfg", folder_ / "cover_panel.cfg");
    write_file(folder_ / "cover.script",
               "screenshot start.png\n"
               "await \"key 0x100D6\" 1800\n"
               "frame shown.png\n"
               "await \"window 80 1\" 1800\n"
               "cycle 2\n"
               "frame covered.png\n"
               "cycle 2\n");
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--panel", "cover_panel.cfg", "--script", "cover.script",
                              "--exit-after-script", "--window-size", "400x240", "--mute"},
                             viewer_env(""), folder_, "viewer"));
    std::string window;
    ASSERT_EQ(xdotool({"search", "--sync", "--onlyvisible", "--name", "^panel-host view"}, &window), 0);
    window = window.substr(0, window.find('\n'));
    ASSERT_EQ(xdotool({"windowfocus", "--sync", window}), 0);
    ASSERT_TRUE(await_output(viewer, "start.png", 1, 30, true)) << viewer.err();
    int x = (SWITCH_X + 15) * WINDOW_SCALE, y = (SWITCH_Y + 20) * WINDOW_SCALE;
    ASSERT_EQ(xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));   // 10 cycles and more
    ASSERT_EQ(xdotool({"key", "l"}), 0);
    ASSERT_TRUE(await_output(viewer, "shown.png", 1, 30, true)) << viewer.err();
    ASSERT_EQ(xdotool({"key", "1"}), 0);
    ASSERT_EQ(viewer.wait(90), 0) << viewer.err();
    constexpr std::uint32_t TIP_PAPER = 0xFFF6C8;
    auto tip_pixels = [&](const char* name) {
        Picture32 shot;
        EXPECT_TRUE(read_png(folder_ / name, shot)) << name;
        int count = 0;
        for (int py = 0; py < shot.height; ++py)
            for (int px = 0; px < shot.width; ++px) count += rgb_at(shot, px, py) == TIP_PAPER;
        return count;
    };
    EXPECT_GT(tip_pixels("shown.png"), 200) << "the tooltip is up";
    EXPECT_EQ(tip_pixels("covered.png"), 0) << "and gone under the window";
}

// --screen sets the screen's shape outright: a 16:9 screen in an 800 x 600
// window is 800 x 450, centred, and the window's size is its own.
TEST_F(ViewerWindowTest, TheScreenOptionSetsTheShapeTheWindowHolds) {
    start_display();
    write_file(folder_ / "shape.script", "cycle 2\nframe frame.png\ncycle 2\n");
    ASSERT_EQ(xdotool({"mousemove", "0", "0"}), 0);
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--panel", "landing_panel.cfg", "--script", "shape.script",
                              "--exit-after-script", "--screen", "1600x900", "--window-size", "800x600", "--mute"},
                             viewer_env(""), folder_, "viewer"));
    ASSERT_EQ(viewer.wait(90), 0) << viewer.err();
    Picture32 frame;
    ASSERT_TRUE(read_png(folder_ / "frame.png", frame));
    ASSERT_EQ(frame.width, 800);
    ASSERT_EQ(frame.height, 600);
    constexpr std::uint32_t BACKGROUND = 0x604020;
    std::uint32_t surround = rgb_at(frame, 0, 0);
    EXPECT_NE(surround, BACKGROUND);
    for (int y : {0, 74, 525, 599}) EXPECT_EQ(rgb_at(frame, 400, y), surround) << y;
    for (int y : {75, 300, 524}) EXPECT_EQ(rgb_at(frame, 2, y), BACKGROUND) << y;
}

// A frame asked for by a script's last line, or just before its quit, is
// written before the window closes, as the window showed it.
TEST_F(ViewerWindowTest, AFrameAskedForLastIsWrittenBeforeTheWindowCloses) {
    start_display();
    ASSERT_EQ(xdotool({"mousemove", "0", "0"}), 0);
    struct Case {
        const char* name;
        const char* script;
        bool exit_after_script;
    } cases[] = {
        {"last", "cycle 2\nframe last.png\n", true},
        {"quit", "cycle 2\nframe quit.png\nquit\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = std::string(c.name) + ".script";
        write_file(folder_ / script, c.script);
        std::vector<std::string> args = {PANEL_HOST, "view", "--panel", "landing_panel.cfg", "--script", script,
                                         "--window-size", "400x240", "--mute"};
        if (c.exit_after_script) args.push_back("--exit-after-script");
        Process viewer;
        ASSERT_TRUE(viewer.start(args, viewer_env(""), folder_, "viewer"));
        ASSERT_EQ(viewer.wait(90), 0) << viewer.err();
        Picture32 frame;
        ASSERT_TRUE(read_png(folder_ / (std::string(c.name) + ".png"), frame)) << viewer.err();
        ASSERT_EQ(frame.width, 400);
        ASSERT_EQ(frame.height, 240);
        constexpr std::uint32_t BACKGROUND = 0x604020;
        EXPECT_EQ(rgb_at(frame, 300, 100), BACKGROUND);
    }
}

// Resized, the window shows the same screen again at the largest fit,
// centred, and a click lands where the frame shows the switch.
TEST_F(ViewerWindowTest, AResizedWindowShowsTheScreenAtItsLargestFitAgain) {
    start_display();
    write_file(folder_ / "resize.script",
               "screenshot start.png\n"
               "await \"key 0x100D6\" 1800\n"
               "frame resized.png\n"
               "await \"key 0x1020B\" 1800\n"
               "cycle 2\n");
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--panel", "landing_panel.cfg", "--script", "resize.script",
                              "--exit-after-script", "--window-size", "400x240", "--mute"},
                             viewer_env(""), folder_, "viewer"));
    std::string window;
    ASSERT_EQ(xdotool({"search", "--sync", "--onlyvisible", "--name", "^panel-host view"}, &window), 0);
    window = window.substr(0, window.find('\n'));
    ASSERT_EQ(xdotool({"windowfocus", "--sync", window}), 0);
    ASSERT_TRUE(await_output(viewer, "start.png", 1, 30, true)) << viewer.err();
    // 300 x 300: the 5:3 screen (200 x 120 laid out at 400 x 240) is shown
    // at 300 x 180, 60 pixels down.
    ASSERT_EQ(xdotool({"windowsize", "--sync", window, "300", "300"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(xdotool({"key", "l"}), 0);
    ASSERT_TRUE(await_output(viewer, "resized.png", 1, 30, true)) << viewer.err();
    // The switch's middle, panel pixel 55, 50, at 1.5 window pixels each.
    ASSERT_EQ(xdotool({"mousemove", "--window", window, std::to_string(55 * 3 / 2), std::to_string(60 + 50 * 3 / 2),
                       "click", "1"}),
              0);
    ASSERT_EQ(viewer.wait(90), 0) << viewer.err();
    Picture32 frame;
    ASSERT_TRUE(read_png(folder_ / "resized.png", frame));
    ASSERT_EQ(frame.width, 300);
    ASSERT_EQ(frame.height, 300);
    constexpr std::uint32_t BACKGROUND = 0x604020;
    std::uint32_t surround = rgb_at(frame, 150, 0);
    EXPECT_NE(surround, BACKGROUND);
    EXPECT_EQ(rgb_at(frame, 150, 59), surround);
    EXPECT_EQ(rgb_at(frame, 299, 60), BACKGROUND);
    EXPECT_EQ(rgb_at(frame, 200, 239), BACKGROUND);
    EXPECT_EQ(rgb_at(frame, 200, 240), surround);
}

// The frame counts a script's `frames` prints: presented, pixels and
// rectangles uploaded, in the order printed.
struct FrameCounts {
    long long frames = 0, pixels = 0, rects = 0;
};
std::vector<FrameCounts> frame_counts(const std::string& err) {
    std::vector<FrameCounts> counts;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        FrameCounts c;
        if (std::sscanf(line.c_str(), "panel-host view: %lld frames presented, %lld pixels uploaded in %lld rectangles",
                        &c.frames, &c.pixels, &c.rects) == 3)
            counts.push_back(c);
    }
    return counts;
}

// The status box shows in the frame after the key that set it (not three
// seconds later) and is gone once its three seconds are over.
TEST_F(ViewerWindowTest, TheStatusBoxShowsAtOnceAfterAKeyAndGoesAfterItsDeadline) {
    start_display();
    write_file(folder_ / "status.script",
               "screenshot start.png\n"
               "await \"key 0x100D6\" 1800\n"
               "frame shown.png\n"
               "cycle 72\n"
               "frame gone.png\n"
               "cycle 2\n");
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--panel", "landing_panel.cfg", "--script", "status.script",
                              "--exit-after-script", "--window-size", "400x240", "--mute"},
                             viewer_env(""), folder_, "viewer"));
    std::string window;
    ASSERT_EQ(xdotool({"search", "--sync", "--onlyvisible", "--name", "^panel-host view"}, &window), 0);
    window = window.substr(0, window.find('\n'));
    ASSERT_EQ(xdotool({"windowfocus", "--sync", window}), 0);
    ASSERT_TRUE(await_output(viewer, "start.png", 1, 30, true)) << viewer.err();
    ASSERT_EQ(xdotool({"key", "l"}), 0);
    ASSERT_EQ(viewer.wait(90), 0) << viewer.err();
    Picture32 shown, gone;
    ASSERT_TRUE(read_png(folder_ / "shown.png", shown)) << viewer.err();
    ASSERT_TRUE(read_png(folder_ / "gone.png", gone)) << viewer.err();
    ASSERT_EQ(shown.width, 400);
    // Inside the box's border at the bottom left, left of its text.
    constexpr std::uint32_t PAPER = 0x1C1F24, BACKGROUND = 0x604020;
    EXPECT_EQ(rgb_at(shown, 8, 240 - 10), PAPER);
    EXPECT_EQ(rgb_at(gone, 8, 240 - 10), BACKGROUND);
    EXPECT_EQ(rgb_at(shown, 300, 100), BACKGROUND);
}

// Another host counting into the data folder's hour file (the test holds
// its lock, as that host would): the viewer says so once on standard error
// and in its status box, and writes no hour file of its own.
TEST_F(ViewerWindowTest, AnotherHostCountingTheHoursIsSaidOnStandardErrorAndInTheStatus) {
    start_display();
    fs::create_directories(folder_ / "data");
    int lock = open((folder_ / "data" / "Halcor1.dat.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct flock first_byte = {};
    first_byte.l_type = F_WRLCK;
    first_byte.l_whence = SEEK_SET;
    first_byte.l_len = 1;
    ASSERT_EQ(fcntl(lock, F_SETLK, &first_byte), 0);
    write_file(folder_ / "hours.script", "frame shown.png\ncycle 72\nframe gone.png\ncycle 2\n");
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--data", "data", "--script", "hours.script", "--exit-after-script",
                              "--window-size", "400x240", "--mute"},
                             viewer_env(""), folder_, "viewer"));
    ASSERT_EQ(viewer.wait(90), 0) << viewer.err();
    close(lock);
    const std::string warning =
        "panel-host view: ZEL.RPM.HRS: the engine hours counted here are not saved: another host is counting in " +
        (folder_ / "data" / "Halcor1.dat").string() + "\n";
    size_t at = viewer.err().find(warning);
    EXPECT_NE(at, std::string::npos) << viewer.err();
    EXPECT_EQ(viewer.err().find(warning, at + 1), std::string::npos) << "said more than once";
    EXPECT_FALSE(fs::exists(folder_ / "data" / "Halcor1.dat"));
    Picture32 shown, gone;
    ASSERT_TRUE(read_png(folder_ / "shown.png", shown)) << viewer.err();
    ASSERT_TRUE(read_png(folder_ / "gone.png", gone)) << viewer.err();
    constexpr std::uint32_t PAPER = 0x1C1F24;
    EXPECT_EQ(rgb_at(shown, 8, 240 - 10), PAPER);
    EXPECT_NE(rgb_at(gone, 8, 240 - 10), PAPER);
}

// A still panel presents no frame and uploads nothing; a lever that moves
// uploads only what changed of it.
TEST_F(ViewerWindowTest, AStillPanelPresentsNothingAndAMovingLeverUploadsOnlyItsRectangle) {
    start_display();
    fs::copy_file(fs::path(VIEWER_TEST_DATA) / "levers_panel.cfg", folder_ / "levers_panel.cfg");
    write_file(folder_ / "still.script",
               "cycle 18\n"
               "frames\n"
               "cycle 90\n"
               "frames\n"
               "sweep w00g00 40 150 40 40 30\n"
               "frames\n");
    // The pointer is away from the window, so no tooltip comes up.
    ASSERT_EQ(xdotool({"mousemove", "0", "0"}), 0);
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--panel", "levers_panel.cfg", "--script", "still.script",
                              "--exit-after-script", "--window-size", "300x200", "--mute"},
                             viewer_env(""), folder_, "viewer"));
    ASSERT_EQ(viewer.wait(90), 0) << viewer.err();
    std::vector<FrameCounts> counts = frame_counts(viewer.err());
    ASSERT_EQ(counts.size(), 3u) << viewer.err();
    EXPECT_EQ(counts[1].frames, counts[0].frames) << "90 still cycles";
    EXPECT_EQ(counts[1].pixels, counts[0].pixels);
    EXPECT_EQ(counts[1].rects, counts[0].rects);
    // The throttle's 91 x 167 pixels at most, a frame, while it moves.
    long long frames = counts[2].frames - counts[1].frames, pixels = counts[2].pixels - counts[1].pixels;
    EXPECT_GT(frames, 5);
    EXPECT_GT(pixels, 0);
    EXPECT_LE(pixels, frames * 91 * 167);
    EXPECT_LT(pixels, frames * 300 * 200 / 4) << "far less than the panel";
}

// A frame is composed a piece at a time (a lever moved, a status box and
// a tooltip come and gone), and the window's surface updated only there:
// the frame is the one composed whole after the window was laid out
// again, and the screen shows what the pieces since made of it; at the
// panel's own size and scaled in a larger window.
TEST_F(ViewerWindowTest, AFrameComposedPieceByPieceIsTheWholeFrameAndTheScreenShowsIt) {
    fs::copy_file(fs::path(VIEWER_TEST_DATA) / "levers_panel.cfg", folder_ / "levers_panel.cfg");
    write_file(folder_ / "pieces.script",
               "await \"key 0x100D6\" 1800\n"
               "cycle 72\n"
               "sweep w00g00 40 150 40 40 30\n"
               "cycle 2\n"
               "frame pieces.png\n"
               "await \"key 0x100D6\" 1800\n"
               "cycle 72\n"
               "frame whole.png\n"
               "cycle 2\n"
               "sweep w00g00 40 40 40 150 30\n"
               "cycle 2\n"
               "frame moved.png\n"
               "cycle 1800\n");
    for (int width : {300, 450}) {
        int height = width * 2 / 3;
        SCOPED_TRACE(width);
        xvfb_.stop();
        start_display("640x480", true);
        ASSERT_EQ(xdotool({"mousemove", "0", "0"}), 0);
        Process viewer;
        ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--panel", "levers_panel.cfg", "--script", "pieces.script",
                                  "--window-size", "300x200", "--mute"},
                                 viewer_env(""), folder_, "viewer"));
        std::string window;
        ASSERT_EQ(xdotool({"search", "--sync", "--onlyvisible", "--name", "^panel-host view"}, &window), 0);
        window = window.substr(0, window.find('\n'));
        ASSERT_EQ(xdotool({"windowfocus", "--sync", window}), 0);
        auto resize = [&](int w, int h) {
            ASSERT_EQ(xdotool({"windowsize", "--sync", window, std::to_string(w), std::to_string(h)}), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        };
        if (width != 300) resize(width, height);
        ASSERT_EQ(xdotool({"key", "l"}), 0);
        ASSERT_TRUE(await_output(viewer, "pieces.png", 1, 30, true)) << viewer.err();
        // The pointer comes and goes: no tooltip is left for the lever the sweep let go of.
        ASSERT_EQ(xdotool({"mousemove", "--window", window, "5", "5"}), 0);
        ASSERT_EQ(xdotool({"mousemove", "0", "0"}), 0);
        // Away and back: laid out again, the window is composed whole.
        resize(width - 40, height + 10);
        resize(width, height);
        ASSERT_EQ(xdotool({"key", "l"}), 0);
        ASSERT_TRUE(await_output(viewer, "moved.png", 1, 30, true)) << viewer.err();
        Picture32 screen, pieces, whole, moved;
        ASSERT_TRUE(read_screen(folder_ / "Xvfb_screen0", screen));
        std::string geometry;
        ASSERT_EQ(xdotool({"getwindowgeometry", "--shell", window}, &geometry), 0);
        int x = -1, y = -1;
        std::istringstream lines(geometry);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("X=", 0) == 0) x = std::stoi(line.substr(2));
            if (line.rfind("Y=", 0) == 0) y = std::stoi(line.substr(2));
        }
        viewer.stop();
        ASSERT_TRUE(read_png(folder_ / "pieces.png", pieces));
        ASSERT_TRUE(read_png(folder_ / "whole.png", whole));
        ASSERT_TRUE(read_png(folder_ / "moved.png", moved));
        ASSERT_EQ(whole.width, width);
        ASSERT_EQ(whole.height, height);
        ASSERT_EQ(pieces.width, width);
        std::string first;
        EXPECT_EQ(differing(pieces, whole, 0, 0, &first), 0) << "the first at " << first;
        ASSERT_GE(x, 0) << geometry;
        EXPECT_GT(differing(moved, whole, 0, 0, &first), 1000) << "the lever is down again";
        EXPECT_EQ(differing(moved, screen, x, y, &first), 0) << "the first at " << first;
    }
}

// F8 puts the flaps full down, which moves the lever's picture; F5 brings
// them up again, the picture as it was.
TEST_F(ViewerWindowTest, F8MovesTheFlapsAndF5BringsThemBack) {
    start_display();
    fs::copy_file(fs::path(VIEWER_TEST_DATA) / "levers_panel.cfg", folder_ / "levers_panel.cfg");
    // The panel lights' key marks each step in the log; they light nothing by day.
    write_file(folder_ / "flaps.script",
               "screenshot up.png\n"
               "await \"key 0x100D6\" 1800\n"
               "cycle 2\n"   // the gauges take the token at their next update
               "screenshot down.png\n"
               "await \"key 0x100D6\" 1800\n"
               "cycle 2\n");
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--panel", "levers_panel.cfg", "--script", "flaps.script",
                              "--screenshot", "back.png", "--exit-after-script", "--window-size", "300x200", "--mute"},
                             viewer_env(""), folder_, "viewer"));
    std::string window;
    ASSERT_EQ(xdotool({"search", "--sync", "--onlyvisible", "--name", "^panel-host view"}, &window), 0);
    window = window.substr(0, window.find('\n'));
    ASSERT_EQ(xdotool({"windowfocus", "--sync", window}), 0);
    ASSERT_TRUE(await_output(viewer, "up.png", 1, 30, true)) << viewer.err();
    ASSERT_EQ(xdotool({"key", "F8", "l"}), 0);
    ASSERT_TRUE(await_output(viewer, "down.png", 1, 30, true)) << viewer.err();
    ASSERT_EQ(xdotool({"key", "F5", "l"}), 0);
    ASSERT_EQ(viewer.wait(90), 0) << viewer.err();
    Picture32 up, down, back;
    ASSERT_TRUE(read_png(folder_ / "up.png", up));
    ASSERT_TRUE(read_png(folder_ / "down.png", down));
    ASSERT_TRUE(read_png(folder_ / "back.png", back));
    ASSERT_EQ(up.width, 300);
    // The flaps gauge: 90 x 142 at 150, 20.
    int moved = 0, elsewhere = 0;
    for (int y = 0; y < up.height; ++y)
        for (int x = 0; x < up.width; ++x)
            if (rgb_at(up, x, y) != rgb_at(down, x, y)) (x >= 150 && x < 240 && y >= 20 && y < 162 ? moved : elsewhere)++;
    EXPECT_GT(moved, 300);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(back.rgba, up.rgba) << "flaps up again";
}

// Flown without a script: the mixture at idle cut-off stops the engine,
// the mixture coming back does not start it, the starter does. Ctrl+Q then
// writes the panel where --screenshot says.
TEST_F(ViewerWindowTest, IdleCutOffStopsTheEngineAndOnlyTheStarterStartsItAgain) {
    start_display();
    fs::copy_file(fs::path(VIEWER_TEST_DATA) / "levers_panel.cfg", folder_ / "levers_panel.cfg");
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--panel", "levers_panel.cfg", "--screenshot", "quit.png",
                              "--window-size", "300x200", "--mute"},
                             viewer_env(""), folder_, "viewer"));
    std::string window;
    ASSERT_EQ(xdotool({"search", "--sync", "--onlyvisible", "--name", "^panel-host view"}, &window), 0);
    window = window.substr(0, window.find('\n'));
    ASSERT_EQ(xdotool({"windowfocus", "--sync", window}), 0);
    const std::string STOPPED = "Engine stopped: mixture at idle cut-off";
    auto start_engine = [&](int times) {
        ASSERT_EQ(xdotool({"keydown", "s"}), 0);
        ASSERT_TRUE(await_output(viewer, "key 0x102B0 0\n", times)) << viewer.out();
        ASSERT_EQ(xdotool({"keyup", "s"}), 0);
        ASSERT_TRUE(await_output(viewer, "key 0x10062 0\n", times)) << viewer.out();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    };
    start_engine(1);
    ASSERT_EQ(xdotool({"key", "ctrl+shift+F1"}), 0);
    ASSERT_TRUE(await_output(viewer, STOPPED, 1, 30, true)) << viewer.err();
    // Full rich again, a second, and cut-off again: it had not started.
    ASSERT_EQ(xdotool({"key", "ctrl+shift+F4"}), 0);
    ASSERT_TRUE(await_output(viewer, "key 0x100ED 16383\n")) << viewer.out();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_EQ(xdotool({"key", "ctrl+shift+F1"}), 0);
    ASSERT_TRUE(await_output(viewer, "key 0x100ED 0\n", 2)) << viewer.out();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(occurrences(viewer.err(), "Engine stopped"), 1) << viewer.err();
    // Rich, the starter, and cut-off: it ran again.
    ASSERT_EQ(xdotool({"key", "ctrl+shift+F4"}), 0);
    ASSERT_TRUE(await_output(viewer, "key 0x100ED 16383\n", 2)) << viewer.out();
    start_engine(2);
    ASSERT_EQ(xdotool({"key", "ctrl+shift+F1"}), 0);
    ASSERT_TRUE(await_output(viewer, STOPPED, 2, 30, true)) << viewer.err();
    ASSERT_EQ(xdotool({"key", "ctrl+q"}), 0);
    ASSERT_EQ(viewer.wait(60), 0) << viewer.err();
    Picture32 shot;
    ASSERT_TRUE(read_png(folder_ / "quit.png", shot)) << viewer.err();
    EXPECT_EQ(shot.width, 300);
}

TEST_F(ViewerWindowTest, WithoutADisplayItSaysSoAndExitsWithStatus2) {
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--panel", "landing_panel.cfg"},
                             {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, folder_, "viewer"));
    EXPECT_EQ(viewer.wait(30), 2);
    EXPECT_NE(viewer.err().find("panel-host view: no display to open a window on"), std::string::npos) << viewer.err();
    EXPECT_EQ(viewer.out(), "");
}

// The viewer reads its panel and script as run does: a folder or a FIFO is
// refused at once, before a window opens.
TEST_F(ViewerWindowTest, APanelOrScriptThatIsNoRegularFileIsRefusedWithStatus2) {
    start_display();
    fs::create_directories(folder_ / "folder");
    ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0644), 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--panel", "folder"}, "folder: a panel folder holds a panel.cfg; this one has none"},
        {{"--panel", "fifo"}, "fifo: not a regular file"},
        {{"--panel", "landing_panel.cfg", "--script", "fifo"}, "fifo: not a regular file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {PANEL_HOST, "view", "--mute"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Process viewer;
        ASSERT_TRUE(viewer.start(argv, viewer_env(""), folder_, "viewer"));
        EXPECT_EQ(viewer.wait(30), 2) << c.message;
        EXPECT_NE(viewer.err().find(c.message), std::string::npos) << viewer.err();
    }
}

TEST_F(ViewerWindowTest, WithoutASoundDeviceTheDefaultPanelFliesSilentlyAndWritesOnlyInItsDataFolder) {
    start_display();
    write_file(folder_ / "fly.script",
               "click w00g07 15 20\n"
               "drag w00g22 45 26\n"
               "cycle 18\n");
    fs::create_directories(folder_ / "data");
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--data", "data", "--script", "fly.script", "--exit-after-script",
                              "--speed", "4"},
                             viewer_env("no-such-sound-driver"), folder_, "viewer"));
    ASSERT_EQ(viewer.wait(90), 0) << viewer.err();
    // The hour file and the mixture trace go to the data folder, nothing to the folder it was started from.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder_)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"landing_panel.cfg", "fly.script", "viewer.out", "viewer.err", "xvfb.out",
                                          "xvfb.err", "data"}));
    EXPECT_TRUE(fs::exists(folder_ / "data" / "Halcor1.dat"));
    EXPECT_TRUE(fs::exists(folder_ / "data" / "MIXTURE.TXT"));
    EXPECT_NE(viewer.err().find("panel-host view: no audio device"), std::string::npos) << viewer.err();
    EXPECT_NE(viewer.err().find("18 cycles in"), std::string::npos) << viewer.err();
    // The switch still "plays" its click; only nobody hears it.
    EXPECT_NE(viewer.out().find("playsound Click2 0x40005 1\nkey 0x1020B 0\n"), std::string::npos) << viewer.out();
}

TEST_F(ViewerWindowTest, TheClickIsHeardUnlessMuted) {
    start_display();
    write_file(folder_ / "click.script",
               "cycle 2\n"
               "click w00g00 15 20\n"
               "cycle 12\n");
    for (bool mute : {false, true}) {
        SCOPED_TRACE(mute ? "muted" : "sounding");
        fs::path sound = folder_ / (mute ? "muted.raw" : "sound.raw");
        std::vector<std::string> args = {PANEL_HOST, "view", "--panel", "landing_panel.cfg", "--script",
                                         "click.script", "--exit-after-script"};
        if (mute) args.push_back("--mute");
        std::vector<std::string> env = viewer_env("disk");
        env.push_back("SDL_DISKAUDIOFILE=" + sound.string());
        Process viewer;
        ASSERT_TRUE(viewer.start(args, env, folder_, "viewer"));
        ASSERT_EQ(viewer.wait(90), 0) << viewer.err();
        EXPECT_NE(viewer.out().find("playsound Click2 0x40005 1\n"), std::string::npos);
        if (mute) {
            EXPECT_FALSE(fs::exists(sound)) << "muted, the viewer opens no sound device";
            continue;
        }
        // The device takes 32-bit float stereo; the click rings well above silence.
        std::string samples = read_file(sound);
        float peak = 0.0f;
        for (size_t i = 0; i + 4 <= samples.size(); i += 4) {
            float value;
            std::memcpy(&value, samples.data() + i, 4);
            peak = std::max(peak, std::fabs(value));
        }
        EXPECT_GT(samples.size(), 4u * 2 * 4410) << "at least a tenth of a second was written";
        EXPECT_GT(peak, 0.3f);
    }
}

}  // namespace

// --watch: the switch is turned on, then its module rebuilt with its
// pictures the other way round is copied over the file the viewer flies:
// the new module shows at once, still on (so its off picture, the old
// one's on). Then a rebuild cut short halfway: the viewer says why and
// keeps the module it has.
TEST_F(ViewerWindowTest, AWatchedModuleRebuiltShowsItsNewPictureAndKeepsTheSwitchAndABrokenOneKeepsTheOld) {
    start_display();
    fs::path modules = folder_ / "modules", module = modules / "VORNAK_L_LIGHT_SW.gau";
    fs::create_directories(modules);
    fs::copy_file(fs::path(GAUGE_MODULES_DIR) / "VORNAK_L_LIGHT_SW.gau", module);
    write_file(folder_ / "reload.script",
               "click w00g00 30 40\n"
               "await \"key 0x1020B\" 900\n"
               "cycle 2\n"
               "screenshot on.png\n"
               "await \"reloaded VORNAK_L_LIGHT_SW\" 900\n"
               "cycle 2\n"
               "screenshot reloaded.png\n"
               "await \"reload of VORNAK_L_LIGHT_SW failed\" 900\n"
               "cycle 2\n");
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--watch", "--modules", modules.string(), "--panel", "landing_panel.cfg",
                              "--script", "reload.script", "--screenshot", "broken.png", "--exit-after-script",
                              "--window-size", "400x240"},
                             viewer_env("dummy"), folder_, "viewer"));
    ASSERT_TRUE(await_output(viewer, "on.png", 1, 30, true)) << viewer.err();
    // As a build writes it: over the file, in place.
    {
        std::ifstream rebuilt(RELOAD_SWITCH_MODULE, std::ios::binary);
        std::ofstream over(module, std::ios::binary | std::ios::trunc);
        over << rebuilt.rdbuf();
    }
    ASSERT_TRUE(await_output(viewer, "reloaded.png", 1, 30, true)) << viewer.err();
    std::string whole = read_file(module);
    write_file(module, whole.substr(0, whole.size() / 2));
    ASSERT_EQ(viewer.wait(90), 0) << viewer.err();

    EXPECT_NE(viewer.err().find("Reloaded VORNAK_L_LIGHT_SW"), std::string::npos) << viewer.err();
    EXPECT_NE(viewer.err().find("reloading VORNAK_L_LIGHT_SW failed, the old one runs on: "), std::string::npos)
        << viewer.err();
    int on, off, differing;
    count_switch_pixels(folder_ / "on.png", on, off, differing);
    EXPECT_GT(differing, 20);
    EXPECT_EQ(on, differing);
    for (const char* shot : {"reloaded.png", "broken.png"}) {
        count_switch_pixels(folder_ / shot, on, off, differing);
        EXPECT_EQ(off, differing) << shot;
        EXPECT_EQ(on, 0) << shot;
    }
}

// The panel.cfg changed while watched: the panel is laid out anew with
// the switch still on; a panel.cfg that cannot be read keeps the last one.
TEST_F(ViewerWindowTest, AWatchedPanelFileChangedIsLaidOutAgainAndABrokenOneKeepsTheLast) {
    start_display();
    write_file(folder_ / "reload.script",
               "click w00g00 30 40\n"
               "await \"key 0x1020B\" 900\n"
               "cycle 2\n"
               "screenshot before.png\n"
               "await \"reloaded panel\" 900\n"
               "cycle 2\n"
               "screenshot after.png\n"
               "await \"reload of panel failed\" 900\n"
               "cycle 2\n");
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--watch", "--panel", "landing_panel.cfg", "--script", "reload.script",
                              "--screenshot", "broken.png", "--exit-after-script", "--window-size", "400x240"},
                             viewer_env("dummy"), folder_, "viewer"));
    ASSERT_TRUE(await_output(viewer, "before.png", 1, 30, true)) << viewer.err();
    std::string text = read_file(folder_ / "landing_panel.cfg");
    const std::string was = "background_color=96,64,32";
    size_t colour = text.find(was);
    ASSERT_NE(colour, std::string::npos);
    write_file(folder_ / "landing_panel.cfg", text.replace(colour, was.size(), "background_color=32,96,64"));
    ASSERT_TRUE(await_output(viewer, "after.png", 1, 30, true)) << viewer.err();
    write_file(folder_ / "landing_panel.cfg", "[Window Titles]\nWindow00=Main panel\n");
    ASSERT_EQ(viewer.wait(90), 0) << viewer.err();

    EXPECT_NE(viewer.err().find("reloading the panel failed, the old one stays: "), std::string::npos) << viewer.err();
    struct Shot {
        const char* file;
        std::uint8_t red, green, blue;
    } shots[] = {{"before.png", 96, 64, 32}, {"after.png", 32, 96, 64}, {"broken.png", 32, 96, 64}};
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.file);
        Picture32 picture;
        ASSERT_TRUE(read_png(folder_ / shot.file, picture));
        const std::uint8_t* corner = picture.at(4, 4);
        EXPECT_EQ(corner[0], shot.red);
        EXPECT_EQ(corner[1], shot.green);
        EXPECT_EQ(corner[2], shot.blue);
        int on, off, differing;
        count_switch_pixels(folder_ / shot.file, on, off, differing);
        EXPECT_EQ(on, differing);
    }
}

// view --areas outlines the click areas where render --areas draws them,
// in the same colours.
TEST_F(ViewerWindowTest, TheAreaOverlayOutlinesTheClickAreasAsRenderAreasDrawsThem) {
    start_display();
    for (bool areas : {false, true}) {
        Process render;
        std::vector<std::string> argv = {PANEL_HOST, "render", "--panel", "landing_panel.cfg", "--screen", "400x240",
                                         "-o", areas ? "render_areas.png" : "render.png"};
        if (areas) argv.push_back("--areas");
        ASSERT_TRUE(render.start(argv, viewer_env("dummy"), folder_, "render"));
        ASSERT_EQ(render.wait(60), 0) << render.err();
    }
    write_file(folder_ / "areas.script", "cycle 2\nframe areas.png\ncycle 2\n");
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--areas", "--panel", "landing_panel.cfg", "--script", "areas.script",
                              "--exit-after-script", "--window-size", "400x240"},
                             viewer_env("dummy"), folder_, "viewer"));
    ASSERT_EQ(viewer.wait(90), 0) << viewer.err();
    Picture32 plain, outlined, frame;
    ASSERT_TRUE(read_png(folder_ / "render.png", plain));
    ASSERT_TRUE(read_png(folder_ / "render_areas.png", outlined));
    ASSERT_TRUE(read_png(folder_ / "areas.png", frame));
    ASSERT_EQ(frame.width, outlined.width);
    ASSERT_EQ(frame.height, outlined.height);
    int drawn = 0, matched = 0;
    for (int y = 0; y < outlined.height; ++y) {
        for (int x = 0; x < outlined.width; ++x) {
            if (std::memcmp(plain.at(x, y), outlined.at(x, y), 3) == 0) continue;
            ++drawn;
            matched += std::memcmp(frame.at(x, y), outlined.at(x, y), 3) == 0;
        }
    }
    // The switch's one area, its outline all round.
    EXPECT_GT(drawn, 100);
    EXPECT_EQ(matched, drawn);
}

// A watched background bitmap written anew shows at once.
TEST_F(ViewerWindowTest, AWatchedBackgroundBitmapWrittenAnewShows) {
    start_display();
    write_file(folder_ / "bitmap_panel.cfg",
               "[Window Titles]\nWindow00=Main panel\n\n[Window00]\nident=MAIN_PANEL\nsize_mm=200,120\n"
               "window_size=1.0,1.0\nwindow_pos=0,0\nfile=back.bmp\n"
               "gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 40, 30\n");
    write_file(folder_ / "back.bmp", bmp(200, 120, std::vector<std::uint32_t>(200 * 120, 0x50A028)));
    write_file(folder_ / "bitmap.script",
               "cycle 2\nscreenshot before.png\nawait \"reloaded panel\" 900\ncycle 2\n");
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--watch", "--panel", "bitmap_panel.cfg", "--script", "bitmap.script",
                              "--screenshot", "after.png", "--exit-after-script", "--window-size", "400x240"},
                             viewer_env("dummy"), folder_, "viewer"));
    ASSERT_TRUE(await_output(viewer, "before.png", 1, 30, true)) << viewer.err();
    write_file(folder_ / "back.bmp", bmp(200, 120, std::vector<std::uint32_t>(200 * 120, 0xA02850)));
    ASSERT_EQ(viewer.wait(90), 0) << viewer.err();
    struct Shot {
        const char* file;
        std::uint8_t red, green, blue;
    } shots[] = {{"before.png", 0x50, 0xA0, 0x28}, {"after.png", 0xA0, 0x28, 0x50}};
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.file);
        Picture32 picture;
        ASSERT_TRUE(read_png(folder_ / shot.file, picture));
        ASSERT_EQ(picture.width, 400);
        const std::uint8_t* corner = picture.at(4, 4);
        EXPECT_EQ(corner[0], shot.red);
        EXPECT_EQ(corner[1], shot.green);
        EXPECT_EQ(corner[2], shot.blue);
    }
}

// A designer lays the panel out in a window resized after it opened: a
// gauge dragged by N window pixels moves by the panel's units the screen
// rule gives (window pixels to screen pixels as the picture is shown, then
// to the window's own units), and saving writes that line alone, every
// other byte kept. A file someone changed meanwhile is written over only
// when Ctrl+S is pressed again.
TEST_F(ViewerWindowTest, AGaugeDraggedInTheLayoutModeIsSavedWhereTheScreenRulePlacesIt) {
    start_display();
    const std::string before =
        "// Landing light panel\r\n"
        "; caf\xE9 banner, wrapped\r\n"
        ";   onto a second line\r\n"
        "[Window Titles]\r\n"
        "Window00=Main panel\r\n"
        "\r\n"
        "[Window00]\r\n"
        "ident=MAIN_PANEL\r\n"
        "size_mm=200,120\r\n"
        "window_size=1.0,1.0\r\n"
        "window_pos=0,0\r\n"
        "background_color=96,64,32\r\n"
        "gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE,  40,  30 // left\r\n"
        "\r\n"
        "[Views]\r\n"
        "Eyepoint=0,0,0\r\n";
    auto with_line = [&](const std::string& numbers) {
        std::string text = before;
        std::string old = ",  40,  30 // left";
        return text.replace(text.find(old), old.size(), numbers);
    };
    write_file(folder_ / "layout_panel.cfg", before);
    Process viewer;
    ASSERT_TRUE(viewer.start({PANEL_HOST, "view", "--panel", "layout_panel.cfg", "--layout", "--window-size", "400x240",
                              "--mute"},
                             viewer_env(""), folder_, "viewer"));
    std::string window;
    ASSERT_EQ(xdotool({"search", "--sync", "--onlyvisible", "--name", "^panel-host view"}, &window), 0);
    window = window.substr(0, window.find('\n'));
    ASSERT_EQ(xdotool({"windowfocus", "--sync", window}), 0);
    ASSERT_TRUE(await_output(viewer, "layout mode: layout_panel.cfg", 1, 30, true)) << viewer.err();
    // The 400 x 240 screen (200 x 120 units, 2 screen pixels each) shown in
    // 600 x 400: at 600 x 360, 20 pixels down, 1.5 window pixels a screen pixel.
    ASSERT_EQ(xdotool({"windowsize", "--sync", window, "600", "400"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Taken at unit 50, 40 (inside the switch, clear of its corner) and
    // carried 60 right and 30 down: 40 and 20 screen pixels, 20 and 10 units.
    ASSERT_EQ(xdotool({"mousemove", "--window", window, "150", "140", "mousedown", "1", "mousemove", "--window", window,
                       "180", "155", "mousemove", "--window", window, "210", "170", "mouseup", "1"}),
              0);
    ASSERT_EQ(xdotool({"key", "ctrl+s"}), 0);
    ASSERT_TRUE(await_output(viewer, "Saved layout_panel.cfg", 1, 30, true)) << viewer.err();
    EXPECT_EQ(read_file(folder_ / "layout_panel.cfg"), with_line(",  60,  40 // left"));
    EXPECT_EQ(read_file(folder_ / "layout_panel.cfg.bak"), before);
    EXPECT_EQ(occurrences(viewer.out(), "key "), 0) << "no click reached the switch";

    // Nudged one unit right while someone else changes the file: the save
    // is refused until asked again.
    ASSERT_EQ(xdotool({"key", "Right"}), 0);
    const std::string theirs = with_line(",  60,  40 // left") + "; theirs\r\n";
    write_file(folder_ / "layout_panel.cfg", theirs);
    ASSERT_EQ(xdotool({"key", "ctrl+s"}), 0);
    ASSERT_TRUE(await_output(viewer, "changed on disk", 1, 30, true)) << viewer.err();
    EXPECT_EQ(read_file(folder_ / "layout_panel.cfg"), theirs);
    ASSERT_EQ(xdotool({"key", "ctrl+s"}), 0);
    ASSERT_TRUE(await_output(viewer, "Saved layout_panel.cfg", 2, 30, true)) << viewer.err();
    EXPECT_EQ(read_file(folder_ / "layout_panel.cfg"), with_line(",  61,  40 // left"));
    // Quitting with an unsaved edit asks first; Y saves it, then quits.
    ASSERT_EQ(xdotool({"key", "Left", "ctrl+q", "y"}), 0);
    ASSERT_EQ(viewer.wait(30), 0) << viewer.err();
    EXPECT_EQ(read_file(folder_ / "layout_panel.cfg"), with_line(",  60,  40 // left"));
}

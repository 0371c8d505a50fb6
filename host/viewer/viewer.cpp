/*
 * Opens an SDL window on a panel and keeps it running: one loop waits for events until the next
 * cycle is due, runs the cycles that are due, and draws a frame when something shown has changed.
 * Input goes to the layout mode, the token inspector, the key bindings or the pointer, and these
 * act on the panel. Painting the panel reports changed rectangles, which are gathered until a
 * frame scales them, lays the overlays over them and copies them to the window's surface. The
 * drawing and the controls hold the address of the one configuration, so a reload assigns into it.
 */
#include "viewer.h"

#include <SDL.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "audio_output.h"
#include "flight_controls.h"
#include "host/core/core.h"
#include "host/panel_files/panel_files.h"
#include "host/renderer/renderer.h"
#include "host/scenario/scenario.h"
#include "layout_mode.h"
#include "overlay.h"
#include "platform/standin/standin_control.h"
#include "pointer_input.h"
#include "script_player.h"
#include "token_editor.h"
#include "tooltip_names.h"
#include "view_layout.h"
#include "window_mover.h"

const char* const VIEW_USAGE =
    "       panel-host view [--modules DIR] [--data DIR] [--panel FOLDER|FILE] [--script FILE] [--speed X] [--mute]\n"
    "                       [--screenshot FILE] [--exit-after-script] [--screen WxH] [--window-size WxH] [--log-pane]\n"
    "                       [--clock HH:MM:SS] [--watch] [--areas] [--verbose] [--layout]\n";

namespace {

constexpr double CYCLES_PER_SECOND = 18.0;
// At 18 cycles a second a cycle lasts about 56 ms, so four of them make up a delay of about 222
// ms; run() counts what lies beyond that as behind and drops it.
constexpr int MAX_CATCH_UP = 4;              // cycles run at once before falling behind is given up
constexpr double MIN_PRESENT_SECONDS = 1.0 / 60.0;
constexpr Uint32 STATUS_MILLISECONDS = 3000;
constexpr Uint32 WATCH_MILLISECONDS = 1000;   // how often --watch looks at the files
constexpr Uint32 SURROUND = 0x18191C;   // 0xRRGGBB

// The format is handed to fprintf with one string argument, so text from elsewhere goes in as the
// detail with "%s" as the format; a percent sign in it then does no harm. Flushing stdout first
// keeps the two streams in order when they go to the same place.
void say(const char* format, const char* detail) {
    std::fflush(stdout);
    std::fprintf(stderr, "panel-host view: ");
    std::fprintf(stderr, format, detail);
    std::fputc('\n', stderr);
}

// The stand-ins' reports: into the event log, and the DirectSound ones
// to the sound output too.
struct PlatformLines {
    EventLog* log;
    AudioOutput* audio;
};

void platform_line(void* context, const char* line) {
    auto* lines = static_cast<PlatformLines*>(context);
    lines->log->add(line);
    lines->audio->platform_line(line);
}

// The pointer shapes: 5 a hand, 1 and 2 an arrow up (more) and down (less);
// and the viewer's own, over a window that can be dragged.
constexpr int POINTER_SHAPE_MOVE = -2;

// Owns the cursors and remembers the shape last asked for. A cursor SDL could not make stays null,
// and show then falls back to the default one.
class Cursors {
public:
    Cursors() {
        hand_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
        move_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL);
        up_ = arrow(true);
        down_ = arrow(false);
    }
    ~Cursors() {
        for (SDL_Cursor* cursor : {hand_, up_, down_, move_})
            if (cursor != nullptr) SDL_FreeCursor(cursor);
    }
    // The shape is remembered even when the default cursor stands in for it, so SDL is called only
    // when the shape changes, though this runs on each pointer move.
    void show(int shape) {
        if (shape == shown_) return;
        shown_ = shape;
        SDL_Cursor* cursor = shape == 5 ? hand_ : shape == 1 ? up_ : shape == 2 ? down_ : shape == POINTER_SHAPE_MOVE ? move_ : nullptr;
        SDL_SetCursor(cursor != nullptr ? cursor : SDL_GetDefaultCursor());
    }

private:
    // Draws a white arrow with a black edge, pixel by pixel. In the upward form the head grows
    // from 1 pixel wide in row 1 to 17 in row 9, and the shaft is 7 wide in rows 10 to 19. Rows 0
    // and 20 stay free for the edge.
    static SDL_Cursor* arrow(bool up) {
        constexpr int SIZE = 21, MIDDLE = 10;
        auto inside = [](int x, int y) {
            if (x < 0 || y < 0 || x >= SIZE || y >= SIZE) return false;
            if (y >= 1 && y <= 9) return std::abs(x - MIDDLE) <= y - 1;
            return y >= 10 && y <= 19 && std::abs(x - MIDDLE) <= 3;
        };
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, SIZE, SIZE, 32, SDL_PIXELFORMAT_ARGB8888);
        if (surface == nullptr) return nullptr;
        for (int y = 0; y < SIZE; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < SIZE; ++x) {
                // The downward arrow is the same shape read from the bottom: row 0 takes shape row
                // 20.
                int sy = up ? y : SIZE - 1 - y;
                bool in = inside(x, sy);
                // An edge pixel lies outside the shape with a pixel of it directly beside, above
                // or below. What is neither shape nor edge stays 0, fully transparent.
                bool edge = !in && (inside(x - 1, sy) || inside(x + 1, sy) || inside(x, sy - 1) || inside(x, sy + 1));
                row[x] = in ? 0xFFFFFFFFu : edge ? 0xFF000000u : 0u;
            }
        }
        SDL_Cursor* cursor = SDL_CreateColorCursor(surface, MIDDLE, MIDDLE);
        SDL_FreeSurface(surface);
        return cursor;
    }

    SDL_Cursor* hand_ = nullptr;
    SDL_Cursor* up_ = nullptr;
    SDL_Cursor* down_ = nullptr;
    SDL_Cursor* move_ = nullptr;
    int shown_ = POINTER_SHAPE_NONE;
};

// One axis of the picture scaled to its shown size, filtered as a
// texture's linear filter is: shown pixel i takes picture pixels first[i]
// and second[i], weight[i] 256ths of the second.
struct ScaleAxis {
    std::vector<int> first, second, weight;

    void fit(int picture, int shown) {
        first.resize(static_cast<size_t>(shown));
        second.resize(static_cast<size_t>(shown));
        weight.resize(static_cast<size_t>(shown));
        for (int i = 0; i < shown; ++i) {
            // Pixel centres are matched. With 4 picture pixels shown as 8, shown pixel 1 lies at
            // 1.5 * 4 / 8 - 0.5 = 0.25, so it takes pixel 0 and 64 / 256 of pixel 1. Shown pixel 0
            // lies at -0.25, which is clamped to pixel 0 without a blend.
            double at = (i + 0.5) * picture / shown - 0.5;
            int pixel = static_cast<int>(std::floor(at));
            double part = at - pixel;
            if (pixel < 0) pixel = 0, part = 0.0;
            if (pixel >= picture - 1) pixel = picture - 1, part = 0.0;
            first[static_cast<size_t>(i)] = pixel;
            second[static_cast<size_t>(i)] = std::min(pixel + 1, picture - 1);
            weight[static_cast<size_t>(i)] = static_cast<int>(std::lround(part * 256.0));
        }
    }
    // The shown pixels [begin, end) that take any of picture pixels [from, to).
    void shown_range(int from, int to, int& begin, int& end) const {
        // Both lists ascend, which the binary searches need. With 4 pixels shown as 8, first is 0
        // 0 0 1 1 2 2 3 and second is 1 1 1 2 2 3 3 3, so picture pixels [2, 3) give shown pixels
        // [3, 7). When the picture is shrunk the range can be empty, as some pixels are then taken
        // by none.
        begin = static_cast<int>(std::lower_bound(second.begin(), second.end(), from) - second.begin());
        end = static_cast<int>(std::lower_bound(first.begin(), first.end(), to) - first.begin());
    }
};

// Blends the four bytes separately, alpha among them, and rounds to the nearest: from 0 to 255 at
// weight 64 gives (16320 + 128) >> 8 = 64. A weight of 256, which the rounding in ScaleAxis::fit
// can produce, gives b exactly.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, int weight) {
    if (a == b || weight == 0) return a;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int from = static_cast<int>(a >> shift & 0xFF), to = static_cast<int>(b >> shift & 0xFF);
        out |= static_cast<std::uint32_t>((from * (256 - weight) + to * weight + 128) >> 8) << shift;
    }
    return out;
}

// The area of scaled (the picture at its shown size) taken again from the picture.
void scale_area(const Image& picture, const ScaleAxis& columns, const ScaleAxis& rows, Image& scaled, const Rect& area) {
    // Each pixel is blended across in the upper and in the lower picture row, and then down
    // between the two results. The area is counted in pixels of scaled, not of the window, because
    // the axes are indexed from the picture's shown left and top edge.
    for (int y = area.y; y < area.bottom(); ++y) {
        const std::uint32_t* upper = picture.row(rows.first[static_cast<size_t>(y)]);
        const std::uint32_t* lower = picture.row(rows.second[static_cast<size_t>(y)]);
        int down = rows.weight[static_cast<size_t>(y)];
        std::uint32_t* out = scaled.row(y);
        for (int x = area.x; x < area.right(); ++x) {
            int left = columns.first[static_cast<size_t>(x)], right = columns.second[static_cast<size_t>(x)];
            int across = columns.weight[static_cast<size_t>(x)];
            out[x] = mix(mix(upper[left], upper[right], across), mix(lower[left], lower[right], across), down);
        }
    }
}

// Overlay pixel over frame pixel, straight alpha.
std::uint32_t over(std::uint32_t pixel, std::uint32_t under) {
    // The frame pixel beneath is taken as opaque and the result is opaque too. White at alpha 128
    // over black gives (255 * 128 + 127) / 255 = 128 in each colour.
    std::uint32_t alpha = pixel >> 24;
    if (alpha == 0xFF) return pixel;
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        std::uint32_t top = pixel >> shift & 0xFF, bottom = under >> shift & 0xFF;
        out |= (top * alpha + bottom * (255 - alpha) + 127) / 255 << shift;
    }
    return out;
}

// Takes the lowest free number. The width of three is a minimum, so after 999 comes
// screenshot-1000.png; if all the numbers up to 9999 are in use, the last name tried is returned.
std::string next_screenshot_name() {
    char name[64];
    for (int n = 1; n < 10000; ++n) {
        std::snprintf(name, sizeof name, "screenshot-%03d.png", n);
        std::error_code error;
        if (!std::filesystem::exists(user_path(name), error)) break;
    }
    return name;
}

// Holds one viewing session from start to the closing figures. The options and the event log
// belong to the caller and must outlive it. The order of the members matters, because they are
// destroyed in reverse: the script player goes before the runner it was given, and the parts made
// on the panel go before the panel.
class Viewer {
public:
    Viewer(const ViewOptions& options, EventLog& log) : options_(options), log_(log) {}
    ~Viewer();
    int run();

private:
    bool start(std::string* error);
    void handle(const SDL_Event& event);
    void key(const SDL_KeyboardEvent& event);
    void pointer_at(int window_x, int window_y);
    void press_at(int window_x, int window_y);
    // A shown panel window other than the main panel: dragged and closed.
    bool movable(int index) const { return index >= 0 && !config_.windows[static_cast<size_t>(index)].main(); }
    ViewRect close_box(int index) const;
    // The window less the log pane: where the panel's screen is fitted.
    ViewRect panel_area() const;
    void relayout();
    void run_cycle();
    // The panel as it stands; what changed in the picture is kept for the
    // next frame's upload.
    void paint_panel();
    // Whether anything a frame shows changed since the last one.
    bool frame_due();
    void present();
    // The window's area in frame_ composed again from the surround, the
    // picture and the overlays.
    void compose(const Rect& area);
    void window_size(int& width, int& height) const { SDL_GetWindowSize(window_, &width, &height); }
    // What the overlays would show now, as text: a frame is due when it
    // differs from the last frame's.
    const std::string& overlay_key();
    void draw_overlay();
    bool status_shown() const;
    // The frame counts so far, to standard error.
    void report_frames(const char* when);
    void set_status(const char* text);
    // The corner where the status box covers the least of the shown gauges.
    int status_corner();
    // An area of panel pixels in window pixels.
    Rect window_area(int x, int y, int width, int height) const;
    Rect window_area(const PlacedGauge& gauge) const { return window_area(gauge.x, gauge.y, gauge.width, gauge.height); }
    // Looks again at what is under a pointer that stayed put while windows
    // opened or closed over it, or gauges came and went.
    void refresh_hover();
    // A module's word for the user (another host counting the hours): on
    // standard error and in the status.
    static void module_warning(void* viewer, const char* line);
    bool screenshot(const std::string& path, std::string* error);
    void script_ended();
    // The script commands of the window itself (script_commands.h).
    static const ScriptBinding COMMANDS[];
    static bool frame(const ScriptCall& call);
    static bool frames(const ScriptCall& call);
    // The configuration laid out on the window and its gauges placed.
    // start's parts: the size the window opens at and the window, the folder of
    // module copies (--watch), and what flies the panel once placed.
    void opening_size(int& width, int& height) const;
    bool open_window(std::string* error);
    bool make_copies_folder(std::string* error);
    void make_parts(const std::string& script_text);
    bool place_config(PanelConfig& config, std::string* error);
    // --watch: the files the panel is made from, looked at once a second;
    // what changed is loaded again, and said in the status.
    struct FileStamp {
        // The inode is part of the stamp so that a file replaced by another under the same name
        // counts as changed even when time and size agree.
        long long mtime = -1, size = -1, inode = -1;   // -1: no such file
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stamp_of(const std::string& path);
    enum class Made { module, tooltips, panel };
    struct WatchedFile {
        Made what;
        // What watch() hands to reload_module; empty for the panel's own files.
        std::string module;    // the module's name
        FileStamp stamp;
    };
    std::map<std::string, WatchedFile> watched_files() const;
    void watch();
    bool reload_panel(std::string* error);
    // The tooltip of a gauge: its names, and with the areas shown the area under the pointer.
    void tooltip_text(const PlacedGauge& gauge, char* text, size_t size);
    // The layout mode (layout_mode.h): on and off, its events (true when
    // taken), the panel placed again from the edited file, its overlay.
    void toggle_layout();
    bool layout_event(const SDL_Event& event);
    bool layout_key(const SDL_KeyboardEvent& event);
    void layout_place();
    void layout_overlay_key(std::string& key);
    void layout_draw();
    int layout_handle() const;

    const ViewOptions& options_;
    EventLog& log_;
    // The sound outlives the panel: gauges closing with it still stop their sounds.
    AudioOutput audio_;
    PlatformLines platform_lines_{&log_, &audio_};
    Panel panel_{log_};
    PanelConfig config_;
    std::unique_ptr<ScenarioRunner> runner_;
    std::unique_ptr<PanelDrawing> drawing_;
    PointerInput pointer_{panel_};
    std::unique_ptr<FlightControls> controls_;
    TokenInspector inspector_{panel_};
    std::unique_ptr<ScriptPlayer> player_;
    std::unique_ptr<WindowMover> mover_;
    int hover_window_ = -1;   // the window under the pointer, an index into config_.windows
    LayoutMode layout_mode_;
    bool layout_on_ = false;
    // D, Ctrl+Q or closing the window with unsaved edits asks first: Y saves, N goes on without.
    enum class LayoutAsk { none, leave, quit } layout_asked_ = LayoutAsk::none;
    std::string layout_hover_;             // the gauge under the pointer
    bool layout_overwrite_asked_ = false;  // the file changed on disk: Ctrl+S again overwrites
    std::vector<std::string> layout_choices_;   // Insert's list
    int layout_chosen_ = -1;               // in it; -1: the list is closed
    std::vector<LayoutMode::Outline> layout_outlines_;
    Overlay overlay_;
    TooltipNames tooltip_names_{panel_};
    bool areas_ = false;
    std::vector<ClickAreaBox> area_boxes_;   // as the overlay key last found them
    // --watch: the files as last looked at, where module copies go, and the
    // configuration as read (placing lays it out), to go back to.
    std::map<std::string, WatchedFile> watched_;
    Uint32 next_watch_ = 0;
    std::string copies_folder_;
    PanelConfig config_as_read_;

    SDL_Window* window_ = nullptr;
    // The window as the last frame showed it: a frame composes again only
    // what changed, and puts only that in the window's surface.
    Image frame_;
    // The picture at its shown size, when that is not its own (a resized window).
    Image scaled_;
    ScaleAxis scale_columns_, scale_rows_;
    // What the next frame takes again of the panel picture: all of it, or
    // the rectangles the painter composed again since the last frame.
    bool upload_all_ = true;
    std::vector<Rect> pending_rects_;
    bool window_changed_ = true;           // resized, exposed, laid out again
    std::vector<Rect> damage_;             // window pixels composed again this frame
    std::vector<SDL_Rect> updates_;
    // Set while the window has no surface, so that a run of failing frames says so once.
    bool surface_failed_ = false;
    std::string overlay_key_;
    std::string shown_overlay_;            // the overlays of the last frame, as overlay_key() gives them
    std::vector<Rect> overlay_rects_;      // where the overlays of the last frame drew
    // The box around overlay_rects_; compose() looks for overlay pixels inside it and nowhere
    // else.
    Rect overlay_bounds_;
    std::string frame_shot_;               // the next frame goes to this PNG too
    std::unique_ptr<Cursors> cursors_;
    ViewLayout layout_;
    // The painter's image, not owned here; it is taken again from the painter after each paint.
    const Image* picture_ = nullptr;

    bool running_ = true;
    // What run() returns: it becomes 2 when a screenshot asked for on the command line cannot be
    // written, or when the script fails under --exit-after-script.
    int status_code_ = 0;
    bool help_ = false;
    bool log_pane_ = false;
    int log_scroll_ = 0;
    int mouse_x_ = -1, mouse_y_ = -1;
    bool mouse_in_window_ = false;
    char status_[160] = "";
    Uint32 status_until_ = 0;
    int status_corner_ = 0;                // Overlay::status's corner
    // What the pointer was last found over was found with these: a window
    // shown or hidden, or gauges placed or killed, call for a new look.
    unsigned long long hover_windows_ = 0, hover_gauges_ = 0;
    std::vector<std::string> window_names_;

    long long cycles_ = 0, behind_ = 0;   // cycles run, and not run in time
    double busy_total_ = 0.0, busy_longest_ = 0.0;   // seconds in cycles
    double frame_total_ = 0.0;                       // seconds drawing frames
    long long frames_ = 0;
    long long pixels_uploaded_ = 0, rects_uploaded_ = 0;
    Uint64 started_ = 0;
    // The rate the help shows. It stands at the nominal rate until run() has measured its first
    // full second.
    double measured_rate_ = CYCLES_PER_SECOND;
    Uint64 rate_window_start_ = 0;
    long long rate_window_cycles_ = 0;
};

Viewer::~Viewer() {
    // The warning sink was given this object as its context, so it is taken out before anything
    // here is torn down.
    standin_set_warning_sink(nullptr, nullptr);
    // The window goes first; then, in the members' order, the panel closes
    // (its gauges may still stop their sounds) before the sound device.
    cursors_.reset();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    // A loaded library keeps its file's pages when the name goes.
    if (!copies_folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(copies_folder_, ignored);
    }
}

const ScriptBinding Viewer::COMMANDS[] = {
    {.name = "frame", .handler = frame},
    {.name = "frames", .handler = frames},
};

// Only notes the file name. A noted name makes frame_due() true, and present() writes the PNG once
// that frame is composed; a second frame command before then replaces the first name.
bool Viewer::frame(const ScriptCall& call) {
    if (call.words.size() != 2) return call.usage();
    static_cast<Viewer*>(call.owner)->frame_shot_ = call.words[1];
    return true;
}

bool Viewer::frames(const ScriptCall& call) {
    if (call.words.size() != 1) return call.usage();
    static_cast<Viewer*>(call.owner)->report_frames("");
    return true;
}

// Each step rests on the ones before it: the sinks and the cycle hook are in place before gauges
// are placed, the window is open before the configuration is laid out on its real size, and a
// first picture is painted before relayout fits it. On false the error is filled in, and the
// destructor clears away what was already opened.
bool Viewer::start(std::string* error) {
    panel_.set_modules_folder(options_.modules);
    // Runs as each panel cycle starts. The platform begins its cycle first, so the number then
    // handed to the sound output is that of the new cycle.
    panel_.set_cycle_start_hook([this] {
        host_platform_begin_cycle();
        audio_.cycle_started(standin_cycle());
    });
    standin_set_log_sink(platform_line, &platform_lines_);
    standin_set_warning_sink(module_warning, this);

    if (!read_panel_config(options_.panel_file, config_, error)) return false;
    if (options_.verbose)
        for (const std::string& note : config_.notes) say("%s", note.c_str());
    // The script is read before anything opens, so a bad one stops the viewer at once.
    std::string script_text;
    if (!options_.script.empty() && !read_input_file(options_.script, "the script", script_text, error)) return false;
    // A missing sound device is reported but does not stop the viewer, unlike the failures around
    // it.
    if (!options_.mute) {
        std::string why;
        if (!audio_.open(&why)) say("no audio device (%s): the panel stays silent", why.c_str());
    }
    if (!open_window(error)) return false;
    if (options_.watch && !make_copies_folder(error)) return false;
    // Copied before placing, because place_config writes the fitted screen size into the
    // configuration it is given. reload_panel returns to this copy when a new panel cannot be
    // placed.
    config_as_read_ = config_;
    if (!place_config(config_, error)) return false;
    window_names_ = window_key_lines(config_);
    areas_ = options_.areas;
    make_parts(script_text);

    picture_ = &drawing_->painter().paint(panel_, &config_, false);
    cursors_ = std::make_unique<Cursors>();
    // SDL can start with text input switched on. It stays off until the inspector opens, so that
    // the letter keys used as commands do not arrive as typed text as well.
    SDL_StopTextInput();
    relayout();
    if (options_.layout) toggle_layout();
    if (overlay_.fonts_missing())
        say("%s", "the help and the log pane have no text: Liberation Sans (fonts-liberation2) was not found");
    // The stamps are taken after the gauges are placed, since the list is made from the modules
    // the panel has by then.
    if (options_.watch) {
        watched_ = watched_files();
        next_watch_ = SDL_GetTicks() + WATCH_MILLISECONDS;
    }
    return true;
}

void Viewer::opening_size(int& width, int& height) const {
    // The panel's screen has its design shape, and is the largest of that
    // shape the window's panel area holds: the gauges are placed at the
    // size they are shown.
    ScreenShape shape = options_.screen_width > 0 ? ScreenShape{options_.screen_width, options_.screen_height}
                                                  : panel_screen_shape(config_);
    width = options_.window_width;
    height = options_.window_height;
    // A size from --window-size is used as it stands. A default size, or one taken from --screen,
    // is shrunk to fit the display but not enlarged.
    if (width <= 0 || height <= 0) {
        if (options_.screen_width > 0) {
            width = options_.screen_width;
            height = options_.screen_height;
        } else {
            default_screen(shape, width, height);
        }
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            // Leaves a margin of 5 percent across and 10 percent down, and counts the log pane in
            // the width. Without the pane, a 1900x900 panel on a usable area of 1000x800 gets the
            // factor 950 / 1900 = 0.5, the smaller of the two, and opens at 950x450.
            double fit = std::min({1.0, usable.w * 0.95 / (width + (options_.log_pane ? LOG_PANE_WIDTH : 0)),
                                   usable.h * 0.9 / height});
            width = std::max(320, static_cast<int>(width * fit));
            height = std::max(200, static_cast<int>(height * fit));
        }
    }
    // Added after the fitting, and on top of a size given by --window-size too, so that the
    // panel's own area keeps the size worked out above.
    if (options_.log_pane) width += LOG_PANE_WIDTH;
}

bool Viewer::open_window(std::string* error) {
    int width = 0, height = 0;
    opening_size(width, height);
    log_pane_ = options_.log_pane;
    std::string title = "panel-host view: " + std::filesystem::path(options_.panel_file).filename().string();
    if (!options_.script.empty()) title += " + " + std::filesystem::path(options_.script).filename().string();
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE);
    // The comma fills in the error and then returns false; the other early returns that report
    // through error in this way read the same.
    if (window_ == nullptr) return *error = std::string("cannot open a window: ") + SDL_GetError(), false;
    // Frames go to the window's own surface, a rectangle at a time. On X11
    // SDL would otherwise back that surface with a texture it draws whole
    // on every update, which without a GPU costs more than all the rest.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver != nullptr && std::strcmp(driver, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The first call makes the surface, and SDL looks at the hint at that point, so the hint has
    // to be set before it.
    if (SDL_GetWindowSurface(window_) == nullptr)
        return *error = std::string("cannot draw in the window: ") + SDL_GetError(), false;
    return true;
}

// --watch loads modules from copies, so that a build can write the files meanwhile.
bool Viewer::make_copies_folder(std::string* error) {
    std::error_code failed;
    // The process id keeps the folders of two viewers running at once apart. The folder has to be
    // known to the panel before place_config, which brings the modules in, and the destructor
    // removes it with its contents.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path(failed) / ("panel-host-view-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder, failed);
    if (failed) return *error = "cannot make a folder for the module copies: " + failed.message(), false;
    copies_folder_ = folder.string();
    panel_.set_module_copies(copies_folder_);
    return true;
}

// What flies the placed panel: the script runner and its commands, the
// drawing, the controls, the window mover and the script player.
void Viewer::make_parts(const std::string& script_text) {
    // The runner comes first because the drawing, the script player and the viewer all bind their
    // commands into it. The script is loaded last, when the commands and the screenshot writer it
    // may use are in place.
    runner_ = std::make_unique<ScenarioRunner>(panel_, stdout);
    if (auto faults = host_platform_fault_handler()) runner_->set_fault_handler(faults);
    drawing_ = std::make_unique<PanelDrawing>(panel_, &config_);
    drawing_->add_commands(*runner_);
    controls_ = std::make_unique<FlightControls>(panel_, &config_);
    // A negative clock means that none was given, and the local time of day is used.
    controls_->live().set_clock(options_.clock >= 0 ? options_.clock : local_seconds_of_day());
    mover_ = std::make_unique<WindowMover>(panel_, config_);
    player_ = std::make_unique<ScriptPlayer>(*runner_, panel_, pointer_);
    player_->set_screenshot([this](const std::string& path, std::string* why) { return screenshot(path, why); });
    runner_->bind(COMMANDS, this);
    if (!options_.script.empty()) player_->load_text(options_.script, script_text);
}

// Works on whichever configuration it is handed: start passes the viewer's own, while reload_panel
// first tries a fresh one. The fitted screen size is written into it before the gauges are placed,
// because their places depend on that size.
bool Viewer::place_config(PanelConfig& config, std::string* error) {
    ScreenShape shape = options_.screen_width > 0 ? ScreenShape{options_.screen_width, options_.screen_height}
                                                  : panel_screen_shape(config);
    // Laid out on the window as it is, which a window manager may have sized otherwise.
    ViewRect area = panel_area();
    fit_screen(shape, area.width, area.height, config.screen_width, config.screen_height);
    PlacePanelOptions placing;
    placing.placeholders = true;
    return place_panel(panel_, config, error, placing);
}

Viewer::FileStamp Viewer::stamp_of(const std::string& path) {
    // A file that cannot be looked at gives a stamp of -1 throughout. Two such stamps are equal,
    // so a file that stays missing is no change.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return {};
    // Seconds and nanoseconds are joined into one number, so two writes within the same second
    // still differ where the file system keeps finer times.
    return {static_cast<long long>(status.st_mtim.tv_sec) * 1000000000ll + status.st_mtim.tv_nsec,
            static_cast<long long>(status.st_size), static_cast<long long>(status.st_ino)};
}

std::map<std::string, Viewer::WatchedFile> Viewer::watched_files() const {
    std::map<std::string, WatchedFile> files;
    auto add = [&](const std::string& path, Made what, const std::string& module) {
        if (path.empty()) return;
        // Keyed by path, so a background picture shared by two windows is looked at once. If one
        // path is added for two purposes, the later one stands.
        WatchedFile& file = files[user_path(path)];
        file.what = what;
        file.module = module;
    };
    for (const auto& module : panel_.modules()) {
        const std::string& source = panel_.module_source(*module);
        add(source, Made::module, module->name());
        // Listed whether or not the file exists: its stamp is then -1, and creating the table
        // later counts as a change.
        add(tooltip_table_path(source), Made::tooltips, module->name());
    }
    add(config_.path, Made::panel, "");
    for (const PanelWindowConfig& window : config_.windows) add(window.background_file, Made::panel, "");
    for (auto& [path, file] : files) file.stamp = stamp_of(path);
    return files;
}

// Compares the stamps now with those kept, sorts the changes into modules, panel and tooltip
// tables, and reloads in that order. The pointer and the window mover are let go before any
// reload, and the pointer is placed again afterwards, so that neither holds on to a gauge that has
// been closed.
void Viewer::watch() {
    std::map<std::string, WatchedFile> now = watched_files();
    std::vector<std::string> modules;
    bool panel = false, tooltips = false;
    for (const auto& [path, file] : now) {
        auto before = watched_.find(path);
        // A path not seen at the last look is not a change: it is listed because something loaded
        // since then uses it.
        if (before == watched_.end() || before->second.stamp == file.stamp) continue;
        // The missing stamp is still kept as the last one seen, so the file differs from it when
        // it comes back and is reloaded then.
        if (file.stamp.size < 0) continue;   // gone for now: a build writing it anew
        if (file.what == Made::module) modules.push_back(file.module);
        else if (file.what == Made::tooltips) tooltips = true;
        else panel = true;
    }
    if (modules.empty() && !panel && !tooltips) {
        watched_ = std::move(now);
        return;
    }
    // What the pointer holds and carries is let go: its gauges may go.
    mover_->release();
    pointer_.release();
    pointer_.leave();
    hover_window_ = -1;
    std::string said, failures;
    // Each reload is a line of the event log too, where a script can await it.
    auto reloaded = [&](const std::string& what, const std::string& logged) {
        said += (said.empty() ? "" : ", ") + what;
        log_.add("reloaded " + logged);
    };
    auto failed = [&](const std::string& what, const std::string& logged, const std::string& why) {
        failures += (failures.empty() ? "" : "; ") + what + ": " + why;
        // The event log gets the first line of the reason; a reason without a line break goes in
        // whole.
        log_.add("reload of " + logged + " failed: " + why.substr(0, why.find('\n')));
    };
    for (const std::string& module : modules) {
        std::string why;
        // Kept only to be compared after a failure: the same address means the old module is still
        // there. It must not be followed, as the module it pointed to may have gone.
        const ModuleFile* before = panel_.find_module(module);
        if (panel_.reload_module(module, &why))
            reloaded(module, module);
        else if (panel_.find_module(module) == before)
            failed("reloading " + module + " failed, the old one runs on", module, why);
        else
            failed("reloading " + module + " failed halfway", module, why);
    }
    // Done after the modules, so that the gauges placed anew come from modules already reloaded.
    if (panel) {
        std::string why;
        if (reload_panel(&why))
            reloaded("the panel", "panel");
        else
            failed("reloading the panel failed, the old one stays", "panel", why);
    }
    // A reloaded module drops the cached tables as well, although its own table file may be
    // unchanged.
    if (tooltips || !modules.empty()) tooltip_names_.forget();
    if (tooltips && said.empty() && failures.empty()) said = "the tooltip names";
    // A failed reload is tried again only when its file changes again.
    watched_ = watched_files();
    // The list is made again because the panel may now use other files, but files already listed
    // keep the stamp taken before the reload. A file written while the reload ran therefore still
    // differs at the next look.
    for (auto& [path, file] : now)
        if (auto kept = watched_.find(path); kept != watched_.end()) kept->second.stamp = file.stamp;
    upload_all_ = true;
    window_changed_ = true;
    if (mouse_in_window_) pointer_at(mouse_x_, mouse_y_);
    std::string text = said.empty() ? "" : "Reloaded " + said;
    if (!failures.empty()) text += (text.empty() ? "" : "; ") + failures;
    // The whole reason on standard error; the status has room for its start.
    say("%s", text.c_str());
    std::string first = text.substr(0, text.find('\n'));
    set_status(first.c_str());
}

// Swaps the panel for the one now in the file, or puts the old one back. The file is read before
// anything is closed, so one that cannot be read costs nothing. After that the old gauges go, the
// new ones are placed, and a failure there clears what was placed and places the configuration as
// last read.
bool Viewer::reload_panel(std::string* error) {
    PanelConfig fresh;
    if (!read_panel_config(options_.panel_file, fresh, error)) return false;
    std::vector<std::pair<s32, bool>> shown;
    for (const PanelWindowConfig& window : config_.windows)
        if (!window.main()) shown.emplace_back(window.ident, panel_.window_shown(window.ident));
    auto kill_all = [&] {
        // The ids are copied before the first kill, because closing gauges alters the list being
        // walked. They are closed in reverse order of that list.
        std::vector<std::string> ids;
        for (const auto& gauge : panel_.gauges()) ids.push_back(gauge->id);
        for (auto id = ids.rbegin(); id != ids.rend(); ++id) panel_.kill(*id, nullptr);
    };
    auto restore_windows = [&] {
        // Checked against config_ as it stands when this is called, the new one or the old one put
        // back, so a window that is no longer named is passed over.
        for (const auto& [ident, on] : shown)
            if (config_.window_index.count(ident) != 0) panel_.set_window_shown(ident, on);
    };
    kill_all();
    // A copy from before the layout, kept for going back to at a later reload.
    PanelConfig read = fresh;
    if (!place_config(fresh, error)) {
        kill_all();
        config_ = config_as_read_;
        std::string again;
        if (!place_config(config_, &again)) *error += "; the old panel cannot be placed again either: " + again;
        restore_windows();
        return false;
    }
    // Assigned into the same object, because the drawing and the controls hold its address.
    config_ = std::move(fresh);
    config_as_read_ = std::move(read);
    restore_windows();
    window_names_ = window_key_lines(config_);
    picture_ = &drawing_->painter().paint(panel_, &config_, true);
    relayout();
    return true;
}

void Viewer::tooltip_text(const PlacedGauge& gauge, char* text, size_t size) {
    format_tooltip(gauge, text, size, tooltip_names_.name(gauge.module, gauge_help_text_id(gauge)));
    if (!areas_) return;
    int px, py;
    if (!layout_.window_to_panel(mouse_x_, mouse_y_, px, py)) return;
    const MouseRect* under = panel_.area_at(gauge, px - gauge.x, py - gauge.y, 0);
    for (const ClickAreaBox& box : area_boxes_) {
        // The area is matched by address, not by place or size, so two areas lying on the same
        // spot are still told apart.
        if (box.rect != under) continue;
        size_t used = std::strlen(text);
        // Appended in the room that is left and cut there if it is too long; the first part stays
        // whole.
        std::snprintf(text + used, size - used, "; area %s", click_area_label(box).c_str());
        return;
    }
}

ViewRect Viewer::panel_area() const {
    int width = 0, height = 0;
    window_size(width, height);
    ViewRect area{0, 0, width, height};
    // In a window too narrow to leave the panel more than 100 pixels beside the pane, the panel
    // keeps the full width and the pane is drawn over it.
    if (log_pane_ && width > LOG_PANE_WIDTH + 100) area.width -= LOG_PANE_WIDTH;
    return area;
}

// Fits the last painted picture into the present window, so a paint must have come first. It
// composes nothing itself: window_changed_ makes the next frame scale and compose the whole window
// again.
void Viewer::relayout() {
    ViewRect area = panel_area();
    layout_ = ViewLayout::fit(picture_->width, picture_->height, drawing_->painter().origin_x(),
                              drawing_->painter().origin_y(), area);
    window_changed_ = true;
    // What is under the pointer has moved with the panel, and the gauges under the status box.
    if (mouse_in_window_ && cursors_ != nullptr) pointer_at(mouse_x_, mouse_y_);
    if (status_shown()) status_corner_ = status_corner();
}

// Empty text leaves the present message standing, so callers pass on whatever status they were
// given without looking at it. The corner is chosen here and again in relayout, not at each frame,
// which keeps the box still while it is shown.
void Viewer::set_status(const char* text) {
    if (text == nullptr || text[0] == '\0') return;
    std::snprintf(status_, sizeof status_, "%s", text);
    status_until_ = SDL_GetTicks() + STATUS_MILLISECONDS;
    status_corner_ = status_corner();
}

Rect Viewer::window_area(int x, int y, int width, int height) const {
    int left, top, right, bottom;
    layout_.panel_to_window(x, y, left, top);
    // The size is the distance between two converted edges, not a scaled size, so neighbouring
    // areas meet without gap or overlap. At 2.5 window pixels to one, panel pixels 0 and 1 become
    // 0 to 3 and 3 to 5.
    layout_.panel_to_window(x + width, y + height, right, bottom);
    return {left, top, right - left, bottom - top};
}

int Viewer::status_corner() {
    if (window_ == nullptr || status_[0] == '\0') return 0;
    int width = 0, height = 0;
    window_size(width, height);
    // A status box reports a setting a gauge shows: it should not hide it,
    // nor any other where a corner is free (bottom left first).
    std::vector<Rect> areas;
    for (const auto& gauge : panel_.gauges())
        if (!gauge->killed && gauge_shown(panel_, *gauge)) areas.push_back(window_area(*gauge));
    // Nor the log pane, which would hide it.
    if (log_pane_) areas.push_back({width - LOG_PANE_WIDTH, 0, LOG_PANE_WIDTH, height});
    for (const PanelWindowConfig& window : config_.windows)
        if (window.main() || panel_.window_shown(window.ident))
            for (const PanelPlaceholder& box : window.placeholders)
                areas.push_back(window_area(box.area.x, box.area.y, box.area.width, box.area.height));
    return overlay_.clearest_corner(status_, width, height, areas);
}

// Does nothing until one of the panel's two change counters has moved. While a gauge is pressed or
// a window is dragged, the change is marked as seen without a look, because letting the button go
// calls pointer_at anyway.
void Viewer::refresh_hover() {
    if (panel_.windows_changes() == hover_windows_ && panel_.gauge_list_generation() == hover_gauges_) return;
    if (mouse_in_window_ && !pointer_.held() && !mover_->dragging()) pointer_at(mouse_x_, mouse_y_);
    hover_windows_ = panel_.windows_changes();
    hover_gauges_ = panel_.gauge_list_generation();
}

void Viewer::module_warning(void* viewer, const char* line) {
    say("%s", line);
    // The context is the viewer that start registered with the sink.
    static_cast<Viewer*>(viewer)->set_status(line);
}

// Shown from the moment it is set until its deadline has passed.
bool Viewer::status_shown() const { return status_[0] != '\0' && !SDL_TICKS_PASSED(SDL_GetTicks(), status_until_); }

void Viewer::paint_panel() {
    const Image& picture = drawing_->painter().paint(panel_, &config_, false);
    picture_ = &picture;
    // A picture of another size or origin no longer fits the layout, so the layout is made again
    // and the whole picture is taken for the next frame.
    if (picture.width != layout_.picture_width || picture.height != layout_.picture_height ||
        drawing_->painter().origin_x() != layout_.origin_x || drawing_->painter().origin_y() != layout_.origin_y) {
        relayout();
        upload_all_ = true;
    }
    // With the whole picture already due, single rectangles would add nothing.
    if (upload_all_) return;
    const std::vector<Rect>& changed = drawing_->painter().changed_rects();
    // Added to those still waiting, because several paints can fall between two frames and the
    // painter is asked only for the changes of the latest one.
    pending_rects_.insert(pending_rects_.end(), changed.begin(), changed.end());
    // Many small pieces (several cycles between frames) go up as one.
    constexpr size_t MOST_RECTS = 32;
    if (pending_rects_.size() > MOST_RECTS) {
        Rect all;
        for (const Rect& rect : pending_rects_) all = bounding(all, rect);
        pending_rects_.assign(1, all);
    }
}

// Paints first, so the PNG shows the panel as it now stands. It holds the picture at its own size,
// without surround or overlays; the frame command writes the window instead. The changes found by
// this paint stay noted for the next frame.
bool Viewer::screenshot(const std::string& name, std::string* error) {
    paint_panel();
    std::string path = user_path(name);
    if (!write_png(path, *picture_, error)) return false;
    std::fflush(stdout);
    std::fprintf(stderr, "panel-host view: screenshot %s\n", path.c_str());
    return true;
}

// In window pixels, 2 in from the window's top right corner, and of the same size at any zoom. The
// index is used unchecked, so callers ask movable() first.
ViewRect Viewer::close_box(int index) const {
    const ScreenRect& area = config_.windows[static_cast<size_t>(index)].screen;
    int right, top;
    layout_.panel_to_window(area.x + area.width, area.y, right, top);
    // On the screen, where it can be clicked, also for a window partly off it.
    right = std::min(right, layout_.shown.x + layout_.shown.width);
    top = std::max(top, layout_.shown.y);
    return {right - CLOSE_BOX_PIXELS - 2, top + 2, CLOSE_BOX_PIXELS, CLOSE_BOX_PIXELS};
}

// The one place that works out what lies under the pointer: moves, presses, releases, reloads and
// layout changes all come through here. It brings the hovered gauge, the hovered window and the
// cursor up to date together, and feeds a drag that is under way.
void Viewer::pointer_at(int window_x, int window_y) {
    mouse_x_ = window_x;
    mouse_y_ = window_y;
    if (layout_on_) return;   // the layout mode takes the pointer (layout_event)
    int px, py;
    // A window being carried has the pointer to itself. Positions outside the picture are passed
    // on too, so the drag goes on when the pointer leaves the panel.
    if (mover_->dragging()) {
        layout_.window_to_panel_unclipped(window_x, window_y, px, py);
        mover_->drag_to(px, py);
        hover_window_ = mover_->index();
        cursors_->show(POINTER_SHAPE_MOVE);
        return;
    }
    PlacedGauge* gauge = nullptr;
    hover_window_ = -1;
    if (layout_.window_to_panel(window_x, window_y, px, py)) {
        gauge = gauge_at(panel_, &config_, px, py);
        hover_window_ = window_at(panel_, config_, px, py);
    }
    pointer_.hover(gauge, gauge != nullptr ? px - gauge->x : 0, gauge != nullptr ? py - gauge->y : 0);
    // The drag goes to the gauge that was pressed, which need not be the one now under the
    // pointer, and in that gauge's own pixels. These can be negative or beyond its size.
    if (PlacedGauge* pressed = pointer_.pressed_gauge()) {
        layout_.window_to_panel_unclipped(window_x, window_y, px, py);
        pointer_.drag_to(px - pressed->x, py - pressed->y);
    }
    int shape = pointer_.pointer_shape();
    // Off the click areas a window is taken by its background.
    if (shape == POINTER_SHAPE_NONE && !pointer_.held() && movable(hover_window_) &&
        !close_box(hover_window_).contains(window_x, window_y))
        shape = POINTER_SHAPE_MOVE;
    cursors_->show(shape);
}

// Tries three things in turn: the close box, which is drawn over the gauges; a click area that
// takes a left press; and carrying the window. A spot on a gauge without such an area therefore
// drags the window under it.
void Viewer::press_at(int window_x, int window_y) {
    // Brings hover_window_ up to date for this position before it is used below.
    pointer_at(window_x, window_y);
    int px, py;
    if (!layout_.window_to_panel(window_x, window_y, px, py)) return;
    if (movable(hover_window_) && close_box(hover_window_).contains(window_x, window_y)) {
        const PanelWindowConfig& window = config_.windows[static_cast<size_t>(hover_window_)];
        panel_.panel_window_toggle(static_cast<u32>(window.ident));
        set_status((window_name(window) + " closed").c_str());
        // Another window or gauge may lie under the pointer now that this one is closed.
        pointer_at(window_x, window_y);
        return;
    }
    PlacedGauge* gauge = gauge_at(panel_, &config_, px, py);
    if (gauge != nullptr && panel_.area_at(*gauge, px - gauge->x, py - gauge->y, MOUSE_LEFT_PRESS) != nullptr) {
        pointer_.press(*gauge, px - gauge->x, py - gauge->y);
        cursors_->show(pointer_.pointer_shape());
    } else if (movable(hover_window_)) {
        mover_->grab(static_cast<size_t>(hover_window_), px, py);
        pointer_.leave();   // no tooltip while a window is carried
        cursors_->show(POINTER_SHAPE_MOVE);
    }
}

// The open inspector gets a key first, then Escape closes the help, and only then are the key
// bindings searched.
void Viewer::key(const SDL_KeyboardEvent& event) {
    SDL_Keycode code = event.keysym.sym;
    Uint16 mods = event.keysym.mod;
    bool ctrl = (mods & KMOD_CTRL) != 0, shift = (mods & KMOD_SHIFT) != 0, alt = (mods & KMOD_ALT) != 0;
    if (inspector_.is_open()) {
        using Key = TokenInspector::Key;
        bool used = true;
        switch (code) {
            case SDLK_UP: inspector_.key(Key::up); break;
            case SDLK_DOWN: inspector_.key(Key::down); break;
            case SDLK_PAGEUP: inspector_.key(Key::page_up); break;
            case SDLK_PAGEDOWN: inspector_.key(Key::page_down); break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER: inspector_.key(Key::enter); set_status(inspector_.status()); break;
            case SDLK_ESCAPE: inspector_.key(Key::escape); break;
            case SDLK_BACKSPACE: inspector_.key(Key::backspace); break;
            default: used = false; break;
        }
        // Escape may have closed the inspector just now; text input goes off with it.
        if (!inspector_.is_open()) SDL_StopTextInput();
        // Everything but the function keys and Ctrl+Q belongs to the inspector.
        bool passes = (code >= SDLK_F1 && code <= SDLK_F12) || (ctrl && code == SDLK_q);
        // F12 gets past here to the bindings below, while a plain letter stops: it reaches the
        // inspector separately, as a text event.
        if (used || !passes) return;
    }
    if (code == SDLK_ESCAPE) {
        help_ = false;
        return;
    }
    for (const KeyBinding& binding : key_bindings()) {
        // Ctrl and Shift have to match the binding exactly, so the same key can mean something
        // else with Shift, and a key pressed with Alt matches nothing.
        if (SDL_GetKeyFromName(binding.key) != code || binding.ctrl != ctrl || binding.shift != shift || alt) continue;
        // A held key repeats only what moves by steps.
        bool steps = binding.action == ViewAction::throttle || binding.action == ViewAction::mixture ||
                     binding.action == ViewAction::heading || binding.action == ViewAction::bearing ||
                     binding.action == ViewAction::trim;
        // Returns instead of looking further, so a held toggle such as the help does not flicker
        // at the repeat rate.
        if (event.repeat != 0 && !steps) return;
        switch (binding.action) {
            case ViewAction::help: help_ = !help_; break;
            case ViewAction::log_pane:
                log_pane_ = !log_pane_;
                log_scroll_ = 0;
                relayout();
                break;
            case ViewAction::inspector:
                inspector_.open();
                // Characters arrive as SDL_TEXTINPUT events from here on, and handle passes them
                // to the inspector.
                SDL_StartTextInput();
                break;
            case ViewAction::screenshot: {
                std::string path = next_screenshot_name(), error;
                char text[160];
                if (screenshot(path, &error))
                    std::snprintf(text, sizeof text, "Screenshot %s", path.c_str());
                else
                    std::snprintf(text, sizeof text, "Screenshot failed: %s", error.c_str());
                set_status(text);
                break;
            }
            case ViewAction::quit: running_ = false; break;
            case ViewAction::click_areas:
                areas_ = !areas_;
                set_status(areas_ ? "Click areas shown" : "Click areas hidden");
                break;
            case ViewAction::layout_mode: toggle_layout(); break;
            case ViewAction::time_of_day: {
                const TimeOfDay* next = &next_time_of_day(config_.darkness);
                config_.darkness = next->darkness;
                char text[96];
                // Makes the first letter a capital, which holds for names that begin with a small
                // ASCII letter: 'd' is 100, and 100 - 97 + 65 = 68 is 'D'.
                std::snprintf(text, sizeof text, "%c%s (darkness %.2g)", next->name[0] - 'a' + 'A', next->name + 1,
                              next->darkness);
                set_status(text);
                break;
            }
            default:
                // Whatever the viewer does not do itself goes to the flight controls, and their
                // status line tells the outcome.
                controls_->act(binding.action, binding.argument);
                set_status(controls_->status());
                break;
        }
        return;
    }
}

void Viewer::handle(const SDL_Event& event) {
    // The layout mode sees each event first; one it does not take goes on as usual, so resizing
    // and exposure keep working in it.
    if (layout_on_ && layout_event(event)) return;
    switch (event.type) {
        case SDL_QUIT: running_ = false; break;
        case SDL_WINDOWEVENT:
            // SDL sends this event for resizes by the user and by the program alike, so one case
            // covers both.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                relayout();
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                window_changed_ = true;
            } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
                mouse_in_window_ = false;
                pointer_.leave();
            } else if (event.window.event == SDL_WINDOWEVENT_ENTER) {
                mouse_in_window_ = true;
            }
            break;
        case SDL_MOUSEMOTION:
            mouse_in_window_ = true;
            pointer_at(event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT) break;
            press_at(event.button.x, event.button.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT) break;
            // Both are let go before the pointer is looked up again, so pointer_at finds what is
            // under it now instead of continuing the drag.
            mover_->release();
            pointer_.release();
            pointer_at(event.button.x, event.button.y);
            break;
        case SDL_MOUSEWHEEL:
            // A wheel step moves 3 lines. The upper bound is held at 0 for an empty log, because
            // clamp needs its bounds in order.
            if (log_pane_) log_scroll_ = std::clamp(log_scroll_ + event.wheel.y * 3, 0,
                                                    std::max(0, static_cast<int>(log_.lines().size()) - 1));
            break;
        case SDL_KEYDOWN: key(event.key); break;
        case SDL_KEYUP:
            // The starter is held with its key: letting go springs the key back.
            for (const KeyBinding& binding : key_bindings())
                if (binding.action == ViewAction::engine_start && SDL_GetKeyFromName(binding.key) == event.key.keysym.sym &&
                    controls_->starter_released())
                    set_status(controls_->status());
            break;
        case SDL_TEXTINPUT:
            if (inspector_.is_open()) inspector_.text(event.text.text);
            break;
        default: break;
    }
}

int Viewer::layout_handle() const {
    // A corner or edge is taken as near in window pixels whatever the zoom.
    int shown = std::max(1, layout_.shown.width);
    // Turns the window distance into panel pixels, rounded up: with the picture twice as wide as
    // it is shown, the distance doubles. It stays at least 2, so a handle can still be hit in an
    // enlarged picture.
    return std::max(2, (LAYOUT_HANDLE_PIXELS * layout_.picture_width + shown - 1) / shown);
}

void Viewer::toggle_layout() {
    if (layout_on_) {
        // Leaving keeps the edit open inside layout_mode_, so coming back goes on with the unsaved
        // changes and does not read the file again. The questions and the Insert list are dropped.
        layout_on_ = false;
        layout_asked_ = LayoutAsk::none;
        layout_overwrite_asked_ = false;
        layout_chosen_ = -1;
        set_status(layout_mode_.edit().modified() ? "Layout mode left: the changes are not saved (D and Ctrl+S save them)"
                                                  : "Layout mode left");
        if (mouse_in_window_) pointer_at(mouse_x_, mouse_y_);
        return;
    }
    std::string error;
    // Noted before open is called, since is_open() is meant to tell a first entry from a return: a
    // return leaves the gauges running as they were.
    bool opening = !layout_mode_.is_open();
    if (opening && !layout_mode_.open(options_.panel_file, &error)) {
        say("layout mode: %s", error.c_str());
        set_status(("No layout mode: " + error).c_str());
        return;
    }
    layout_on_ = true;
    // Nothing is held or pointed at while the panel stands still.
    pointer_.release();
    pointer_.leave();
    mover_->release();
    hover_window_ = -1;
    if (cursors_ != nullptr) cursors_->show(POINTER_SHAPE_NONE);
    // What is drawn and taken is the file as the edit read it, even one changed since the panel was placed.
    if (opening) layout_place();
    say("layout mode: %s", layout_mode_.edit().name().c_str());
    set_status("Layout mode: drag gauges and windows, Ctrl+S saves, D leaves");
}

void Viewer::layout_place() {
    // The windows shown stay shown; the gauges start again where the file now puts them.
    std::vector<std::pair<s32, bool>> shown;
    for (const PanelWindowConfig& window : config_.windows)
        if (!window.main()) shown.emplace_back(window.ident, panel_.window_shown(window.ident));
    pointer_.leave();
    std::vector<std::string> ids;
    // The ids are copied first, because killing a gauge changes the list.
    for (const auto& gauge : panel_.gauges()) ids.push_back(gauge->id);
    for (const std::string& id : ids) panel_.kill(id, nullptr);
    PanelConfig next = layout_mode_.edit().config();
    // Darkness and screen size belong to the running view and are not taken from the edited file,
    // so an edit changes neither the light nor the scale.
    next.darkness = config_.darkness;
    next.screen_width = config_.screen_width;
    next.screen_height = config_.screen_height;
    config_ = std::move(next);
    PlacePanelOptions placing;
    placing.placeholders = true;
    // Placing happens again after each edit, and its warnings would be repeated each time.
    placing.print_warnings = false;
    std::string error;
    // A failure is shown but does not end the mode; the next edit or undo places the panel again.
    if (!place_panel(panel_, config_, &error, placing)) {
        say("%s", error.c_str());
        set_status(error.c_str());
    }
    for (const auto& [ident, on] : shown)
        if (config_.window_index.count(ident) != 0) panel_.set_window_shown(ident, on);
    window_names_ = window_key_lines(config_);
    picture_ = &drawing_->painter().paint(panel_, &config_, true);
    upload_all_ = true;
}

// True means the event is used up, false hands it on to handle. Mouse motion, buttons and keys are
// mostly kept here, so that no gauge is pressed while the panel is laid out.
bool Viewer::layout_event(const SDL_Event& event) {
    int px = 0, py = 0;
    std::string status;
    switch (event.type) {
        case SDL_MOUSEMOTION: {
            mouse_in_window_ = true;
            mouse_x_ = event.motion.x;
            mouse_y_ = event.motion.y;
            // Unclipped, because a gauge or window may be dragged past the edge of the picture.
            layout_.window_to_panel_unclipped(mouse_x_, mouse_y_, px, py);
            bool over = layout_mode_.dragging();
            if (over) {
                layout_mode_.drag_to(px, py, (SDL_GetModState() & KMOD_SHIFT) != 0);
            } else {
                LayoutMode::Target target = layout_mode_.target_at(panel_, config_, px, py, layout_handle(),
                                                                   (SDL_GetModState() & KMOD_CTRL) != 0);
                over = target.part != LayoutMode::Part::none;
                layout_hover_ = target.id;
            }
            cursors_->show(over ? POINTER_SHAPE_MOVE : POINTER_SHAPE_NONE);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
            // While the Insert list is open a press does nothing, but it is still used up and
            // reaches no gauge.
            if (event.button.button == SDL_BUTTON_LEFT && layout_chosen_ < 0) {
                layout_.window_to_panel_unclipped(event.button.x, event.button.y, px, py);
                bool window_only = (SDL_GetModState() & KMOD_CTRL) != 0;
                if (layout_mode_.press(panel_, config_, px, py, layout_handle(), window_only) &&
                    !layout_mode_.selected().empty())
                    set_status(layout_mode_.gauge_label(layout_mode_.selected()).c_str());
            }
            return true;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT) return true;
            layout_.window_to_panel_unclipped(event.button.x, event.button.y, px, py);
            // The place of the release is applied first, so the result does not depend on a motion
            // event having arrived for that last spot.
            layout_mode_.drag_to(px, py, (SDL_GetModState() & KMOD_SHIFT) != 0);
            if (layout_mode_.release(&status)) layout_place();
            set_status(status.c_str());
            return true;
        case SDL_KEYDOWN: return layout_key(event.key);
        case SDL_QUIT:
            // With nothing to save the event goes back to handle, which quits at once.
            if (!layout_mode_.edit().modified()) return false;
            layout_asked_ = LayoutAsk::quit;
            set_status("The layout is not saved: Y saves it and quits, N quits without saving, Esc stays");
            return true;
        default: return false;
    }
}

// Keys are read in one of three states: the Insert list is open, a question about unsaved changes
// waits for its answer, or neither. An edit made in the first or last state runs through to the
// end, where the panel is placed again.
bool Viewer::layout_key(const SDL_KeyboardEvent& event) {
    SDL_Keycode code = event.keysym.sym;
    Uint16 mods = event.keysym.mod;
    bool ctrl = (mods & KMOD_CTRL) != 0, shift = (mods & KMOD_SHIFT) != 0;
    std::string status;
    bool edited = false;
    if (layout_chosen_ >= 0) {
        // Insert's list: the arrows choose, Enter adds under the pointer, Esc closes.
        int last = static_cast<int>(layout_choices_.size()) - 1;
        if (code == SDLK_UP || code == SDLK_DOWN || code == SDLK_PAGEUP || code == SDLK_PAGEDOWN) {
            int step = code == SDLK_UP ? -1 : code == SDLK_DOWN ? 1 : code == SDLK_PAGEUP ? -10 : 10;
            layout_chosen_ = std::clamp(layout_chosen_ + step, 0, std::max(0, last));
        } else if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && layout_chosen_ <= last) {
            const std::string& chosen = layout_choices_[static_cast<size_t>(layout_chosen_)];
            // An entry is split at its first '!': "A!B" gives A and B. Were there none, bang + 1
            // would wrap to 0 and both parts would be the whole entry.
            size_t bang = chosen.find('!');
            int px = 0, py = 0;
            layout_.window_to_panel_unclipped(mouse_x_, mouse_y_, px, py);
            edited = layout_mode_.add(config_, chosen.substr(0, bang), chosen.substr(bang + 1), px, py, &status);
            layout_chosen_ = -1;
        } else if (code == SDLK_ESCAPE || code == SDLK_INSERT) {
            layout_chosen_ = -1;
        }
    } else if (layout_asked_ != LayoutAsk::none) {
        LayoutAsk asked = layout_asked_;
        // Cleared before the answer is looked at, so any key settles the question. Y goes on if
        // the save succeeds, N goes on without saving, and other keys stay in the mode.
        layout_asked_ = LayoutAsk::none;
        bool go = code == SDLK_n;
        if (code == SDLK_y) {
            // Saves without leave to overwrite. If the file has changed on disk this fails, the
            // mode stays, and the next Ctrl+S is the one that may overwrite.
            go = layout_mode_.save(false, &status);
            layout_overwrite_asked_ = !go && layout_mode_.edit().changed_on_disk();
            say("%s", status.c_str());
            set_status(status.c_str());
        }
        if (go && asked == LayoutAsk::quit) running_ = false;
        if (go && asked == LayoutAsk::leave) toggle_layout();
        if (code != SDLK_y && !go) set_status("Still in the layout mode");
        return true;
    } else if ((code == SDLK_d && !ctrl && !shift) || (code == SDLK_q && ctrl)) {
        LayoutAsk ask = code == SDLK_d ? LayoutAsk::leave : LayoutAsk::quit;
        if (layout_mode_.edit().modified()) {
            layout_asked_ = ask;
            status = ask == LayoutAsk::leave
                         ? "The layout is not saved: Y saves it and leaves, N leaves without saving, Esc stays"
                         : "The layout is not saved: Y saves it and quits, N quits without saving, Esc stays";
        } else if (ask == LayoutAsk::leave) {
            toggle_layout();
            return true;
        } else {
            running_ = false;
            return true;
        }
    } else if (code == SDLK_s && ctrl) {
        // On a file changed on disk, the first Ctrl+S fails and sets the flag, and the second
        // passes it on as leave to overwrite. A successful save clears it again.
        bool saved = layout_mode_.save(layout_overwrite_asked_, &status);
        layout_overwrite_asked_ = !saved && layout_mode_.edit().changed_on_disk();
        say("%s", status.c_str());
    } else if ((code == SDLK_z && ctrl && !shift) || (code == SDLK_y && ctrl) || (code == SDLK_z && ctrl && shift)) {
        // Ctrl+Z undoes; Ctrl+Y and Ctrl+Shift+Z both reach the redo.
        edited = code == SDLK_z && !shift ? layout_mode_.undo(&status) : layout_mode_.redo(&status);
    } else if (code == SDLK_LEFT || code == SDLK_RIGHT || code == SDLK_UP || code == SDLK_DOWN) {
        int step = shift ? 10 : 1;
        int dx = code == SDLK_LEFT ? -step : code == SDLK_RIGHT ? step : 0;
        int dy = code == SDLK_UP ? -step : code == SDLK_DOWN ? step : 0;
        edited = layout_mode_.nudge(dx, dy, &status);
    } else if (code == SDLK_DELETE || code == SDLK_BACKSPACE) {
        edited = layout_mode_.remove_selected(&status);
    } else if (code == SDLK_INSERT) {
        // The list is made at the first Insert and kept from then on; only an empty one is asked
        // for again.
        if (layout_choices_.empty()) layout_choices_ = module_gauge_list(panel_);
        if (layout_choices_.empty())
            status = "No modules in " + panel_.modules_folder() + " to add a gauge of";
        else
            layout_chosen_ = 0;
    } else if (code == SDLK_g && !ctrl) {
        layout_mode_.toggle_snap();
        status = layout_mode_.snap() ? "Grid snap on (10 units)" : "Grid snap off";
    } else if (code == SDLK_ESCAPE) {
        layout_mode_.select("");
        help_ = false;
    } else {
        // The viewer's own keys (help, log pane, screenshot, quit) still work; nothing flies.
        bool viewer_key = code == SDLK_h || code == SDLK_SLASH || code == SDLK_e ||
                          code == SDLK_F12;
        return !viewer_key;
    }
    if (edited) layout_place();
    set_status(status.c_str());
    return true;
}

// Writes the outlines in window pixels, so a change of zoom alters the key as much as an edit
// does. It also fills layout_outlines_, which layout_draw reads, so the key has to be made before
// the drawing.
void Viewer::layout_overlay_key(std::string& key) {
    layout_mode_.outlines(panel_, config_, layout_outlines_);
    char text[64];
    key.append("layout ").append(layout_mode_.snap() ? "grid" : "free").append("\n");
    for (const LayoutMode::Outline& outline : layout_outlines_) {
        Rect area = window_area(outline.area.x, outline.area.y, outline.area.width, outline.area.height);
        std::snprintf(text, sizeof text, "%d %d %d %d %d ", area.x, area.y, area.width, area.height, outline.selected ? 1 : 0);
        key.append(text).append(outline.label).append("\n");
    }
    if (layout_chosen_ >= 0) key.append("choose ").append(std::to_string(layout_chosen_)).append("\n");
    if (mouse_in_window_) key.append("over ").append(layout_hover_).append("\n");
}

void Viewer::layout_draw() {
    constexpr std::uint32_t WINDOW_EDGE = overlay_colour(0x50C8FF), GAUGE_EDGE = overlay_colour(0xFFD060),
                            SELECTED_EDGE = overlay_colour(0xFF5050);
    // The list is as overlay_key() found it this frame.
    const LayoutMode::Outline* chosen = nullptr;
    const LayoutMode::Outline* hovered = nullptr;
    std::string hover_label = mouse_in_window_ && !layout_hover_.empty() ? layout_mode_.gauge_label(layout_hover_) : "";
    for (const LayoutMode::Outline& outline : layout_outlines_) {
        // An outline is matched to the hovered gauge by its label; if two carry the same label,
        // the later one is taken.
        if (!outline.window && !hover_label.empty() && outline.label == hover_label) hovered = &outline;
        Rect area = window_area(outline.area.x, outline.area.y, outline.area.width, outline.area.height);
        overlay_.outline(area, outline.selected ? SELECTED_EDGE : outline.window ? WINDOW_EDGE : GAUGE_EDGE);
        if (outline.selected) chosen = &outline;
        // A window's line at its top-left inside; a gauge's across its top, cut at its width.
        overlay_.tag(area.x + 1, area.y + 1, outline.window ? area.width - 2 : std::max(area.width - 2, 24),
                     outline.label.c_str(), false);
    }
    // The gauge under the pointer and the selected one show their lines
    // whole, above them (below where no room is).
    for (const LayoutMode::Outline* whole : {hovered, chosen}) {
        // When the hovered gauge is also the selected one, the first turn is skipped, and its line
        // is drawn once, in the selected style.
        if (whole == nullptr || (whole == hovered && hovered == chosen)) continue;
        Rect area = window_area(whole->area.x, whole->area.y, whole->area.width, whole->area.height);
        int y = area.y - overlay_.line_height() >= 0 ? area.y - overlay_.line_height() : area.bottom();
        // A width of over a million pixels, so that the line is in effect not cut.
        overlay_.tag(area.x, y, 1 << 20, whole->label.c_str(), whole == chosen);
    }
    if (layout_chosen_ >= 0)
        overlay_.choice_list("Insert a gauge: Up / Down choose, Enter adds it under the pointer, Esc closes",
                             layout_choices_, layout_chosen_);
}

// Called by run_cycle in the cycle in which the script stops playing. A failure leaves the window
// open to be looked at, unless --exit-after-script was given; then the viewer ends with code 2.
void Viewer::script_ended() {
    ScriptPlayer::State state = player_->state();
    if (state == ScriptPlayer::State::failed) {
        say("%s", player_->error().c_str());
        set_status(player_->error().c_str());
        if (options_.exit_after_script) {
            status_code_ = 2;
            running_ = false;
        }
        return;
    }
    bool ends = state == ScriptPlayer::State::quit || options_.exit_after_script;
    // A script that merely finishes has its screenshot written too, though the window then stays
    // open.
    if (!options_.screenshot.empty() && (ends || state == ScriptPlayer::State::finished)) {
        std::string error;
        if (!screenshot(options_.screenshot, &error)) {
            say("%s", error.c_str());
            status_code_ = 2;
            running_ = false;
            return;
        }
    }
    if (ends && !frame_shot_.empty()) {
        // A frame the script asked for last is shown and written before the window closes.
        refresh_hover();
        paint_panel();
        present();
    }
    if (ends) running_ = false;
    set_status("The script has ended");
}

// The order within a cycle is fixed: script, flight controls, pointer, then the panel, so that
// what the first three set is in place when the gauges run.
void Viewer::run_cycle() {
    if (player_->playing()) {
        player_->before_cycle();
        if (!player_->playing()) {
            script_ended();
            // When the script ends the viewer, the cycle is left unrun and uncounted.
            if (!running_) return;
        }
    }
    // The engine model rests while a script plays and comes back in the very cycle in which the
    // script ends.
    controls_->set_engine_model(!player_->playing());
    controls_->before_cycle();
    if (const char* news = controls_->take_news()) {
        say("%s", news);
        set_status(news);
    }
    pointer_.before_cycle();
    panel_.cycle(1);
    ++cycles_;
    ++rate_window_cycles_;
}

// What is drawn over the picture has to be written into this text, or a change in it brings no new
// frame. Building it also refreshes area_boxes_ and layout_outlines_, which the drawing then uses.
// An empty key means that there is nothing to draw.
const std::string& Viewer::overlay_key() {
    std::string& key = overlay_key_;
    key.clear();
    char text[400];
    int width = 0, height = 0;
    window_size(width, height);
    // The same condition stands in draw_overlay, and the two must agree, or the key describes
    // something that is not drawn. The close box below follows the same rule.
    const PlacedGauge* tip = mouse_in_window_ && !help_ && !inspector_.is_open() ? pointer_.tooltip_due() : nullptr;
    if (tip != nullptr) {
        Rect area = window_area(*tip);
        int used = std::snprintf(text, sizeof text, "tip %d %d %d %d %d %d ", mouse_x_, mouse_y_, area.x, area.y,
                                 area.width, area.height);
        // The word and six numbers take at most 76 characters, so used stays far below the 400 of
        // the buffer and the room left over does not wrap.
        tooltip_text(*tip, text + used, sizeof text - static_cast<size_t>(used));
        key.append(text).append("\n");
    }
    if (areas_) {
        // Where the areas are now, in window pixels.
        panel_click_areas(panel_, area_boxes_);
        key.append("areas");
        for (const ClickAreaBox& box : area_boxes_) {
            Rect area = window_area(box.area.x, box.area.y, box.area.width, box.area.height);
            std::snprintf(text, sizeof text, " %d,%d,%d,%d", area.x, area.y, area.width, area.height);
            key.append(text);
        }
        key.append("\n");
    }
    if (status_shown()) key.append("status ").append(1, char('0' + status_corner_)).append(status_).append("\n");
    // The window is asked for again because a gauge or a script may have closed it since the
    // pointer was last looked up.
    if (mouse_in_window_ && !help_ && !inspector_.is_open() && movable(hover_window_) &&
        panel_.window_shown(config_.windows[static_cast<size_t>(hover_window_)].ident)) {
        ViewRect box = close_box(hover_window_);
        std::snprintf(text, sizeof text, "close %d %d %d\n", box.x, box.y, box.width);
        key.append(text);
    }
    if (layout_on_) layout_overlay_key(key);
    if (log_pane_) {
        // The number of lines stands for the log's contents, which keeps the key short however
        // long the log grows.
        std::snprintf(text, sizeof text, "log %zu %d\n", log_.lines().size(), log_scroll_);
        key.append(text);
    }
    if (help_) {
        // One decimal, as small swings in the measured rate would otherwise call for a new frame
        // each second.
        std::snprintf(text, sizeof text, "help %.1f\n", measured_rate_);
        key.append(text);
    }
    if (inspector_.is_open()) {
        std::snprintf(text, sizeof text, "inspector %d %d %s %s\n", inspector_.selected(),
                      static_cast<int>(inspector_.mode()), inspector_.field(), inspector_.status());
        key.append(text);
        for (u32 token : inspector_.rows()) {
            // Seventeen digits tell any two different doubles apart, so the smallest change in a
            // token's value brings a new frame.
            std::snprintf(text, sizeof text, "%.17g ", panel_.tokens().get(token));
            key.append(text);
        }
    }
    if (!key.empty()) {
        // Overlays are placed by the window's size, so a resize counts as a change, but only when
        // there is something to draw.
        std::snprintf(text, sizeof text, "size %dx%d", width, height);
        key.append(text);
    }
    return key;
}

// Runs right after overlay_key, whose lists of areas and outlines it draws. What is drawn later is
// meant to lie on top, and the tooltip comes last.
void Viewer::draw_overlay() {
    int width = 0, height = 0;
    window_size(width, height);
    overlay_.begin(width, height);
    if (layout_on_) layout_draw();
    const PlacedGauge* tip = mouse_in_window_ && !help_ && !inspector_.is_open() ? pointer_.tooltip_due() : nullptr;
    if (mouse_in_window_ && !help_ && !inspector_.is_open() && movable(hover_window_) &&
        panel_.window_shown(config_.windows[static_cast<size_t>(hover_window_)].ident)) {
        ViewRect box = close_box(hover_window_);
        overlay_.close_box(box.x, box.y, box.width);
    }
    if (areas_)
        for (const ClickAreaBox& box : area_boxes_)
            overlay_.area_outline(window_area(box.area.x, box.area.y, box.area.width, box.area.height),
                                  click_area_colour(*box.rect));
    if (log_pane_) overlay_.log_pane(log_.lines(), log_scroll_, height);
    if (status_shown()) overlay_.status(status_, status_corner_);
    if (help_) overlay_.help("panel-host view: keys", window_names_, measured_rate_);
    if (inspector_.is_open()) overlay_.inspector(inspector_, panel_);
    if (tip != nullptr) {
        char text[320];
        tooltip_text(*tip, text, sizeof text);
        overlay_.tooltip(mouse_x_, mouse_y_, text, window_area(*tip));
    }
}

// The cheap flags are tested first, so the overlay text is built only when none of them already
// calls for a frame.
bool Viewer::frame_due() {
    return upload_all_ || !pending_rects_.empty() || window_changed_ || !frame_shot_.empty() ||
           overlay_key() != shown_overlay_;
}

// Builds the area in three layers: the surround, the picture, and the overlays blended on top. It
// writes straight into the rows of frame_, so the area must lie inside it; present cuts each one
// to the window first.
void Viewer::compose(const Rect& area) {
    const std::uint32_t surround = overlay_colour(SURROUND);
    const ViewRect& shown = layout_.shown;
    bool own_size = shown.width == picture_->width && shown.height == picture_->height;
    const Image& source = own_size ? *picture_ : scaled_;
    // Held to the source's own size as well as to the shown rectangle, so the copy below cannot
    // read beyond a row.
    Rect inside = intersect(area, intersect({shown.x, shown.y, shown.width, shown.height},
                                            {shown.x, shown.y, source.width, source.height}));
    for (int y = area.y; y < area.bottom(); ++y) {
        std::uint32_t* row = frame_.row(y);
        if (inside.empty() || y < inside.y || y >= inside.bottom()) {
            std::fill(row + area.x, row + area.right(), surround);
            continue;
        }
        std::fill(row + area.x, row + inside.x, surround);
        // Window pixels become source pixels by taking off the shown corner: with the picture
        // shown from x = 100, window column 120 copies source column 20.
        std::memcpy(row + inside.x, source.row(y - shown.y) + (inside.x - shown.x),
                    static_cast<size_t>(inside.width) * sizeof *row);
        std::fill(row + inside.right(), row + area.right(), surround);
    }
    const Image& overlay = overlay_.image();
    Rect covered = intersect(intersect(area, overlay_bounds_), {0, 0, overlay.width, overlay.height});
    for (int y = covered.y; y < covered.bottom(); ++y) {
        std::uint32_t* row = frame_.row(y);
        const std::uint32_t* top = overlay.row(y);
        // Most overlay pixels are empty, so fully transparent ones are passed over before any
        // blending.
        for (int x = covered.x; x < covered.right(); ++x)
            if (top[x] >> 24 != 0) row[x] = over(top[x], row[x]);
    }
}

// A frame: what changed (the picture's changed rectangles, at its shown
// size, and where the overlays were and are) is composed again in the
// frame and put in the window's surface, and only that is updated.
void Viewer::present() {
    // Fetched anew each time, because SDL makes another surface when the window is resized and the
    // old pointer is then no longer good.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
        if (!surface_failed_) say("cannot draw in the window: %s", SDL_GetError());
        surface_failed_ = true;
        // The next frame that does get a surface has to compose everything, since the pieces noted
        // so far are dropped here. The flag also keeps frame_due() true, so the attempt is
        // repeated.
        upload_all_ = true;
        pending_rects_.clear();
        window_changed_ = false;
        frame_shot_.clear();
        return;
    }
    surface_failed_ = false;
    const Rect window{0, 0, surface->w, surface->h};
    const Rect picture{0, 0, picture_->width, picture_->height};
    const ViewRect& shown = layout_.shown;
    bool own_size = shown.width == picture.width && shown.height == picture.height;
    // A whole frame also makes the scaling tables again; the partial frames after it rely on those
    // tables and on what scaled_ and frame_ already hold.
    bool whole = upload_all_ || window_changed_ || frame_.width != window.width || frame_.height != window.height;
    damage_.clear();
    if (whole) {
        frame_.resize(window.width, window.height);
        if (!own_size) {
            scaled_.resize(shown.width, shown.height);
            scale_columns_.fit(picture.width, shown.width);
            scale_rows_.fit(picture.height, shown.height);
            scale_area(*picture_, scale_columns_, scale_rows_, scaled_, {0, 0, shown.width, shown.height});
        }
        damage_.push_back(window);
    } else {
        for (const Rect& piece : pending_rects_) {
            Rect rect = intersect(piece, picture);
            if (rect.empty()) continue;
            if (!own_size) {
                // Scaled, a picture pixel reaches the shown pixels that take it.
                Rect scaled;
                int end;
                scale_columns_.shown_range(rect.x, rect.right(), scaled.x, end);
                scaled.width = end - scaled.x;
                scale_rows_.shown_range(rect.y, rect.bottom(), scaled.y, end);
                scaled.height = end - scaled.y;
                // When the picture is shown smaller, a thin change can fall between the pixels
                // that are taken, and then nothing in the window changes.
                if (scaled.empty()) continue;
                scale_area(*picture_, scale_columns_, scale_rows_, scaled_, scaled);
                rect = scaled;
            }
            // Moved from picture or scaled pixels to window pixels, which is how damage_ is
            // counted.
            damage_.push_back({rect.x + shown.x, rect.y + shown.y, rect.width, rect.height});
        }
    }
    upload_all_ = false;
    pending_rects_.clear();
    window_changed_ = false;

    // The overlays are drawn again only when they changed.
    const std::string& key = overlay_key();
    if (key != shown_overlay_) {
        // The old places are composed again so that the picture returns where an overlay has gone
        // or moved; the new places follow once they are drawn. A whole frame covers both already.
        if (!whole) damage_.insert(damage_.end(), overlay_rects_.begin(), overlay_rects_.end());
        overlay_rects_.clear();
        if (!key.empty()) {
            draw_overlay();
            overlay_rects_ = overlay_.drawn();
        }
        overlay_bounds_ = {};
        for (const Rect& rect : overlay_rects_) overlay_bounds_ = bounding(overlay_bounds_, rect);
        if (!whole) damage_.insert(damage_.end(), overlay_rects_.begin(), overlay_rects_.end());
        shown_overlay_ = key;
    }
    // Many small pieces go as one.
    constexpr size_t MOST_RECTS = 48;
    if (damage_.size() > MOST_RECTS) {
        Rect all;
        for (const Rect& rect : damage_) all = bounding(all, rect);
        damage_.assign(1, all);
    }

    updates_.clear();
    // Some surfaces have to be locked while their pixels are written; for the others nothing is
    // locked, and nothing is unlocked below.
    bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
    for (Rect& area : damage_) {
        // Overlays and outlines can reach beyond the window, and writing there would run outside
        // the frame and the surface.
        area = intersect(area, window);
        if (area.empty()) continue;
        compose(area);
        // frame_ holds bytes in the order red, green, blue, alpha, while the window's surface has
        // whatever format the display uses, so the pixels are converted and not merely copied.
        SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_RGBA32, frame_.row(area.y) + area.x,
                          frame_.width * 4, surface->format->format,
                          static_cast<Uint8*>(surface->pixels) + static_cast<ptrdiff_t>(area.y) * surface->pitch +
                              area.x * surface->format->BytesPerPixel,
                          surface->pitch);
        updates_.push_back({area.x, area.y, area.width, area.height});
        pixels_uploaded_ += static_cast<long long>(area.width) * area.height;
        ++rects_uploaded_;
    }
    if (locked) SDL_UnlockSurface(surface);
    if (!updates_.empty() && SDL_UpdateWindowSurfaceRects(window_, updates_.data(), static_cast<int>(updates_.size())) != 0)
        say("cannot update the window: %s", SDL_GetError());
    if (!frame_shot_.empty()) {
        // The window as this frame shows it, overlays and all.
        std::string path = user_path(frame_shot_), error;
        // Written from frame_, which still holds the parts of the window this frame did not touch,
        // so the PNG is complete even when little changed.
        if (!write_png(path, frame_, &error))
            say("%s", error.c_str());
        else
            say("frame %s", path.c_str());
        // Cleared after a failure too; otherwise the name would bring a new frame and a new
        // attempt without end.
        frame_shot_.clear();
    }
    ++frames_;
}

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User and system time together, for the process as a whole and so for its threads as well,
    // which lets the share of a core printed at the end go above 100 percent.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

void Viewer::report_frames(const char* when) {
    std::fflush(stdout);
    std::fprintf(stderr, "panel-host view: %s%lld frames presented, %lld pixels uploaded in %lld rectangles\n", when,
                 frames_, pixels_uploaded_, rects_uploaded_);
}

// Starts the viewer and loops until something clears running_. Each pass handles events, runs the
// cycles that are due, looks at the watched files and draws if need be. The sleep is in the wait
// for events, which lasts until the next cycle at most, so an idle viewer uses little time.
// Returns 2 when the start fails.
int Viewer::run() {
    std::string error;
    if (!start(&error)) {
        say("%s", error.c_str());
        return 2;
    }
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    auto now = [&] { return static_cast<double>(SDL_GetPerformanceCounter()) / frequency; };
    started_ = SDL_GetPerformanceCounter();
    rate_window_start_ = started_;
    double cpu_started = cpu_seconds();
    present();
    double next_cycle = now(), last_present = -1.0;
    while (running_) {
        // The --speed factor holds only while the script plays; afterwards the panel goes back to
        // 18 cycles a second.
        double rate = CYCLES_PER_SECOND * (player_->playing() ? options_.speed : 1.0);
        double wait = next_cycle - now();
        SDL_Event event;
        bool changed = false;
        // Rounded up to whole milliseconds: a wait of 55.2 ms sleeps 56, since 55 would wake too
        // early and go round once for nothing. A cycle already due only polls.
        if (SDL_WaitEventTimeout(&event, wait > 0.0 ? static_cast<int>(std::ceil(wait * 1000.0)) : 0) != 0) {
            handle(event);
            while (running_ && SDL_PollEvent(&event) != 0) handle(event);
            changed = true;
        }
        if (!running_) break;
        int due = 0;
        // The panel is held still while it is laid out.
        if (layout_on_) next_cycle = now() + 1.0 / rate;
        // running_ is tested again because a cycle can end the viewer through its script. In the
        // layout mode next_cycle has just been moved ahead, so no cycle runs, but the loop still
        // wakes at the cycle rate.
        while (running_ && now() >= next_cycle && due < MAX_CATCH_UP) {
            double begun = now();
            run_cycle();
            double busy = now() - begun;
            busy_total_ += busy;
            busy_longest_ = std::max(busy_longest_, busy);
            // Counted from the time the cycle was due and not from now, so small delays are made
            // up and the average rate holds.
            next_cycle += 1.0 / rate;
            ++due;
            changed = true;
        }
        // Still late after the cycles above. At 18 a second, 0.2 s late counts 1 + 3 = 4 cycles as
        // behind, and the next one is due a full cycle from now.
        if (double late = now() - next_cycle; late >= 0.0) {
            // Too far behind: those cycles are not made up.
            behind_ += 1 + static_cast<long long>(late * rate);
            next_cycle = now() + 1.0 / rate;
        }
        Uint64 counter = SDL_GetPerformanceCounter();
        if (counter - rate_window_start_ >= frequency) {
            // Measured over the time that really passed, which is a little more than a second: 19
            // cycles in 1.05 s give 18.1.
            measured_rate_ = rate_window_cycles_ * double(frequency) / double(counter - rate_window_start_);
            rate_window_start_ = counter;
            rate_window_cycles_ = 0;
        }
        if (!running_) break;
        if (options_.watch && SDL_TICKS_PASSED(SDL_GetTicks(), next_watch_)) {
            watch();
            next_watch_ = SDL_GetTicks() + WATCH_MILLISECONDS;
            changed = true;
        }
        // Events and cycles may change the picture; a still panel presents nothing.
        if (changed) {
            // The pointer is looked up again before painting, because the cycles just run may have
            // opened, closed or replaced what lies under it.
            refresh_hover();
            paint_panel();
        }
        double at = now();
        // At most 60 frames a second. A frame held back loses nothing: the noted rectangles and
        // flags stay, and a later pass of the loop draws them.
        if (at - last_present >= MIN_PRESENT_SECONDS && frame_due()) {
            present();
            frame_total_ += now() - at;
            // The time at which the frame began, so the spacing runs from start to start and
            // drawing time does not add to it.
            last_present = at;
        }
    }
    if (!options_.screenshot.empty() && options_.script.empty()) {
        // Without a script the panel is written as it was left.
        if (!screenshot(options_.screenshot, &error)) {
            say("%s", error.c_str());
            status_code_ = 2;
        }
    }
    double seconds = double(SDL_GetPerformanceCounter() - started_) / frequency;
    double cpu = cpu_seconds() - cpu_started;
    std::fflush(stdout);
    std::fprintf(stderr, "panel-host view: %lld cycles in %.1f s (%.1f a second)", cycles_, seconds,
                 seconds > 0.0 ? cycles_ / seconds : 0.0);
    if (cycles_ > 0)
        std::fprintf(stderr, "; a cycle took %.2f ms on average, %.2f ms at most, a frame %.2f ms", busy_total_ * 1000.0 / cycles_,
                     busy_longest_ * 1000.0, frames_ > 0 ? frame_total_ * 1000.0 / frames_ : 0.0);
    if (behind_ > 0) std::fprintf(stderr, "; it fell %lld cycles behind the rate asked for", behind_);
    std::fprintf(stderr, "; CPU %.1f ms a second (%.1f%% of a core); %lld frames presented (%.1f a second), %lld pixels uploaded in %lld rectangles\n",
                 seconds > 0.0 ? cpu * 1000.0 / seconds : 0.0, seconds > 0.0 ? cpu * 100.0 / seconds : 0.0, frames_,
                 seconds > 0.0 ? frames_ / seconds : 0.0, pixels_uploaded_, rects_uploaded_);
    return status_code_;
}

// A desktop to show the window on. SDL would fall back to drawing
// offscreen where there is none, which nobody would see: only the desktop
// drivers are tried, unless SDL_VIDEODRIVER names one.
bool open_display(std::string* why) {
    // Only events are started here. The video part is started separately below, once it is settled
    // which driver to ask for.
    if (SDL_Init(SDL_INIT_EVENTS) != 0) return *why = SDL_GetError(), false;
    if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen != nullptr && *chosen != '\0') {
        // A driver named in the environment is tried alone; if it fails, nothing else is tried in
        // its place.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        return *why = SDL_GetError(), false;
    }
    *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    const struct {
        const char* variable;
        const char* driver;
    } desktops[] = {{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}};
    // The first desktop that opens is taken, X11 before Wayland when both are set. If none does,
    // why holds the last failure, or says that neither variable is set.
    for (const auto& desktop : desktops) {
        const char* set = std::getenv(desktop.variable);
        if (set == nullptr || *set == '\0') continue;
        // SDL reads the hint when the video part starts, so it has to come before that call.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, desktop.driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        *why = std::string(desktop.variable) + "=" + set + ": " + SDL_GetError();
    }
    return false;
}

}  // namespace

// Reads the options from left to right into what the caller has already filled in as defaults; a
// repeated option keeps its last value. After a failure the options before the faulty one have
// been stored.
bool parse_view_options(const std::vector<std::string>& args, ViewOptions& options, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option that needs a value but stands last matches none of the cases that take one,
        // and ends up reported as unknown.
        bool has_value = i + 1 < args.size();
        if ((arg == "--modules" || arg == "--data" || arg == "--panel" || arg == "--script" || arg == "--screenshot") &&
            has_value) {
            std::string& target = arg == "--modules" ? options.modules
                                  : arg == "--data"  ? options.data
                                  : arg == "--panel" ? options.panel_file
                                  : arg == "--script" ? options.script
                                                      : options.screenshot;
            target = args[++i];
        } else if (arg == "--speed" && has_value) {
            double speed;
            // Written as a negated comparison so that a NaN, which compares false with everything,
            // is turned down too.
            if (!parse_number(args[++i], speed) || !(speed > 0.0) || speed > 1000.0)
                return fail("--speed takes a number above 0, at most 1000");
            options.speed = speed;
        } else if ((arg == "--window-size" || arg == "--screen") && has_value) {
            long long width, height;
            if (!parse_dimensions(args[++i], width, height) ||
                width < 64 || height < 64 || width > 16384 || height > 16384)
                return fail(arg + " takes WIDTHxHEIGHT, 64 to 16384 each");
            (arg == "--screen" ? options.screen_width : options.window_width) = static_cast<int>(width);
            (arg == "--screen" ? options.screen_height : options.window_height) = static_cast<int>(height);
        } else if (arg == "--clock" && has_value) {
            if (!parse_clock(args[++i].c_str(), options.clock)) return fail("--clock takes HH:MM:SS, a time of day");
        } else if (arg == "--mute") {
            options.mute = true;
        } else if (arg == "--exit-after-script") {
            options.exit_after_script = true;
        } else if (arg == "--watch") {
            options.watch = true;
        } else if (arg == "--areas") {
            options.areas = true;
        } else if (arg == "--log-pane") {
            options.log_pane = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--layout") {
            options.layout = true;
        } else {
            return fail("unknown option " + arg);
        }
    }
    // Checked after the loop, so that the two options may come in either order.
    if (options.exit_after_script && options.script.empty()) return fail("--exit-after-script needs --script");
    return true;
}

int view_command(const std::vector<std::string>& args, const std::string& modules, const std::string& data,
                 const std::string& default_panel) {
    ViewOptions options;
    options.modules = modules;
    options.data = data;
    // The defaults go in before the arguments are read, so an option given on the command line
    // replaces them.
    options.panel_file = default_panel;
    std::string error;
    if (!parse_view_options(args, options, &error)) {
        std::fprintf(stderr, "panel-host view: %s\nusage:\n%s", error.c_str(), VIEW_USAGE);
        return 2;
    }
    for (std::string* path : {&options.modules, &options.data}) *path = user_path(*path);
    std::string why;
    if (!enter_data_folder(options.data, &why)) {
        std::fprintf(stderr, "panel-host view: %s\n", why.c_str());
        return 2;
    }
    if (!open_display(&why)) {
        std::fprintf(stderr,
                     "panel-host view: no display to open a window on (%s); set DISPLAY, or run it under xvfb-run\n",
                     why.c_str());
        // The events part may already be running when no display opens, so SDL is shut down on
        // this way out too.
        SDL_Quit();
        return 2;
    }
    EventLog log;
    log.stream_to(stdout);
    host_platform_open(log, options.data);
    int status;
    {
        // The inner block ends the viewer before the platform and SDL are closed, because its
        // destructor still closes gauges, cursors and the window. The log is declared outside the
        // block and outlives it.
        Viewer viewer(options, log);
        status = viewer.run();
    }
    host_platform_close();
    SDL_Quit();
    return status;
}

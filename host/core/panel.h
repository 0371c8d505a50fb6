// The panel host's core: the loaded modules, the placed gauges, the token
// variables and panel windows, and the lifecycle, update cycle and pointer
// dispatch that drive the gauges as the simulator's panel system would.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "event_log.h"
#include "framework/host_services.h"
#include "module_file.h"
#include "placed_gauge.h"
#include "token_table.h"

// What placing gauges may make the host hold, so that no script or panel
// file can make it run out of memory: a side of any picture (a placed
// gauge, or one of its bitmaps scaled to the placed size), the pixels of
// one such picture, and the pixels of all of them, over every gauge placed.
constexpr int PLACED_SIDE_MAX = 8192;
constexpr long long PLACED_PICTURE_MAX_PIXELS = 16ll << 20;
constexpr long long PANEL_PICTURES_MAX_PIXELS = 64ll << 20;
// A gauge's click-area list is read no further than this.
constexpr size_t MAX_MOUSE_RECTS = 1024;

struct PlaceRequest {
    std::string id;
    std::string module;           // module name (file name without .gau) or a path to a .gau
    std::string gauge;            // the gauge's title
    int x = 0, y = 0;
    std::optional<int> width, height;   // in units that scale_x, scale_y turn into pixels
    double scale_x = 1.0, scale_y = 1.0;  // pixels per unit (a panel window's coordinates)
    std::optional<std::string> parameter;
    int window_id = 0;
    bool install_only = false;    // stop after install (version 610: query and install)
};

class Panel {
public:
    explicit Panel(EventLog& log);
    ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // The panel whose services the modules reach (the newest one alive).
    static Panel* current();

    void set_modules_folder(const std::string& folder) { modules_folder_ = folder; }
    const std::string& modules_folder() const { return modules_folder_; }

    // What every panel asks of a module file before any of its code runs
    // (the command line gives check's record checks): its defect lines,
    // none when it may be loaded. Unset: nothing is asked.
    using ModuleVetting = std::function<std::vector<std::string>(ModuleFile& module)>;
    static void set_module_vetting(ModuleVetting vetting);

    ModuleFile* load_module(const std::string& module, std::string* error);
    // Each module is loaded from a copy made in folder (empty: from its
    // own file), so that a build may overwrite the file while it is loaded.
    void set_module_copies(const std::string& folder) { module_copies_ = folder; }
    // The file a loaded module was loaded from, the copy's original.
    const std::string& module_source(const ModuleFile& module) const;
    // The module loaded again from its file (a fresh copy, vetted), its
    // gauges killed and placed again as they were (at their scale, and at
    // their places in the list): the tokens stay. False with the reason,
    // the old module still in place, when the file cannot be loaded or lacks
    // a gauge placed from it; false too, naming what was lost, when the new
    // one's init or a gauge's placing fails after the swap.
    bool reload_module(const std::string& module, std::string* error);
    const std::vector<std::unique_ptr<ModuleFile>>& modules() const { return modules_; }
    bool unload_module(const std::string& module, std::string* error);
    ModuleFile* find_module(const std::string& name) const;
    // The module is loaded or its file is there to load.
    bool module_available(const std::string& module) const;

    PlacedGauge* place(const PlaceRequest& request, std::string* error);
    // Room for this many gauges beyond those placed, asked for before a
    // panel file places them all: the lists and the id map grow once.
    void reserve_gauges(size_t more);
    PlacedGauge* find_gauge(const std::string& id) const;
    const std::vector<std::unique_ptr<PlacedGauge>>& gauges() const { return gauges_; }
    // Changes whenever a gauge is placed or killed, to a number no panel
    // had before: what is kept per gauge elsewhere needs looking over only then.
    unsigned long long gauge_list_generation() const { return gauge_list_generation_; }
    // Moves whenever any gauge's state_stamp does, on any panel.
    static unsigned long long stamps_issued();
    // A gauge of this panel whose stamp moved, and the stamp it moved to.
    struct StampedGauge {
        unsigned long long stamp;
        PlacedGauge* gauge;
    };
    // The gauges of this panel whose stamps moved after `since` (a value of
    // stamps_issued), in that order, a gauge once for each move; false when
    // the panel no longer keeps them all, and since a gauge was killed.
    bool stamped_since(unsigned long long since, std::span<const StampedGauge>& moved) const;
    // Where a gauge is in gauges().
    size_t position_of(const PlacedGauge& gauge) const;
    // Moves whenever a window is shown or hidden.
    unsigned long long windows_changes() const { return windows_changes_; }

    // N update cycles: the tick, then every live gauge that is shown, in
    // placement order. Gauges of hidden windows wait until shown again.
    void cycle(int count = 1);
    // How many cycles have begun: within one, only gauge code runs between
    // two draws.
    unsigned long long cycles_begun() const { return cycles_begun_; }
    // A pointer event at placed pixel x, y of a gauge; true when an area
    // took it. A gauge in a hidden window takes none.
    bool pointer_event(PlacedGauge& gauge, int x, int y, u32 event_bits);
    // The click area a pointer event at placed pixel x, y would reach: the
    // first active one in list order that contains the point and answers
    // event_bits (0: any area); null when none. Dispatches nothing.
    const MouseRect* area_at(const PlacedGauge& gauge, int x, int y, u32 event_bits) const;
    bool kill(const std::string& id, std::string* error);

    // One line per element, depth first: "elem N KIND hidden=H value=V",
    // then a needle's angle, a slider's or moving image's offset in pixels,
    // and whether a luminous element is lit (docs/scenario-scripts.md).
    std::vector<std::string> show(const PlacedGauge& gauge) const;

    TokenTable& tokens() { return tokens_; }
    EventLog& log() { return log_; }

    // Panel windows: shown state per window id.
    bool window_shown(s32 id) const;
    // In the main panel (window 0) or in a window that is shown.
    bool gauge_shown(const PlacedGauge& gauge) const { return gauge.window_id == 0 || window_shown(gauge.window_id); }
    void set_window_shown(s32 id, bool shown) { window_entry(id) = shown, ++windows_changes_; }
    // A panel configuration names its windows: from then on only those ids
    // name a window, and a toggle of another finds none.
    void set_window_ids(std::vector<s32> ids);
    bool has_window(s32 id) const;
    // The windows of a panel file that have no ident, by their section
    // ("Window05"): no toggle gauge reaches them, whatever number it
    // passes, and the log names them so.
    void set_windows_without_ident(std::unordered_map<s32, std::string> names) { unnamed_windows_ = std::move(names); }
    bool toggle_reaches(s32 id) const { return has_window(id) && unnamed_windows_.count(id) == 0; }
    // "75", or the section of a window without an ident.
    std::string window_name(s32 id) const;

    // Called for each gauge's draw in every cycle (the renderer).
    void set_draw_hook(std::function<void(PlacedGauge&)> hook) { draw_hook_ = std::move(hook); }
    // Called a few gauges ahead of the draw of a gauge whose renderer slot
    // says it is likely drawn, at steps 0 to DRAW_PREFETCH_STEPS - 1, each
    // closer: the renderer asks for the memory its draw will read.
    static constexpr int DRAW_PREFETCH_STEPS = 4;
    void set_draw_prefetch_hook(std::function<void(const PlacedGauge&, int step)> hook) {
        draw_prefetch_hook_ = std::move(hook);
    }
    // Called at the start of every cycle, after the tick (the platform stand-ins).
    void set_cycle_start_hook(std::function<void()> hook) { cycle_start_hook_ = std::move(hook); }

    // Every service call a gauge makes goes to the log as a "call ..." line
    // while this is on (host_services.cpp writes them).
    void set_call_trace(bool on) { call_trace_ = on; }
    bool call_trace() const { return call_trace_; }
    // The gauge whose code runs now; null between calls.
    const PlacedGauge* active_gauge() const { return active_; }

    // The host operations, as the services table calls them.
    void element_list_query(Element* root);
    void element_list_install(Element* root, ModuleHandle module_instance);
    void element_list_initialize(Element* root);
    void element_list_update(Element* root);
    void element_list_generate(Element* root, u32 phase);
    void element_list_plot(Element* root);
    void element_list_kill(Element* root);
    void mouse_list_install(MouseRect* first, GaugeHeader* header, PixelPoint* size);
    void mouse_list_register(MouseRect* first, GaugeHeader* header);
    void mouse_list_unregister(MouseRect* first, GaugeHeader* header);
    s32 panel_window_toggle(u32 window_id);
    void trigger_key_event(u32 key_event, u32 value);
    void initialize_var(ModuleVar* var);
    void lookup_var(ModuleVar* var);

private:
    // The file a module name stands for in the modules folder (an absolute
    // path, as check and inspect give, is the file itself); empty with the
    // reason when there is none.
    std::string module_path(const std::string& module, std::string* name, std::string* error) const;
    PlacedGauge* gauge_for(Element* root);
    // The file opened (from a copy, with copies on) and vetted; null with the reason.
    std::unique_ptr<ModuleFile> open_vetted(const std::string& source, const std::string& name, std::string* error);
    // Module init.
    bool bind_module(ModuleFile& file, std::string* error);
    void bind_host_fields(PlacedGauge& gauge);
    void clear_host_fields(PlacedGauge& gauge);
    bool size_pictures(PlacedGauge& gauge, std::string& why) const;
    void install_elements(PlacedGauge& gauge, ModuleHandle module_instance);
    void refresh_elements(PlacedGauge& gauge);
    // Moves the stamp when a text buffer differs from what it last held.
    void note_texts(PlacedGauge& gauge);
    // What a refresh obtains of a state's values.
    struct ElementValues {
        double value, value_x, value_y, needle_angle;
    };
    void refresh_element(PlacedGauge& gauge, ElementState& state, ElementValues& now);
    void release_elements(PlacedGauge& gauge);
    void service(PlacedGauge& gauge, s32 code, HostWord extra);
    // Code 12 and kill, its trees released; it stays in the list.
    void retire(PlacedGauge& gauge);
    // Null when the module has no such bitmap.
    std::shared_ptr<const Picture> placed_picture(ModuleHandle module, u32 bitmap_id, double scale_x, double scale_y);
    void update_gauge(PlacedGauge& gauge);
    // Moves the gauge's state_stamp, and notes which gauge it was.
    void stamp(PlacedGauge& gauge);

    // Runs gauge code for one instance: its host-owned fields bound to it,
    // routine named for a fault report.
    template <class Call>
    void with_gauge(PlacedGauge& gauge, const char* routine, Call&& call);
    // Module deinit, named the same way, then the file is let go.
    void release_module(ModuleFile& module);
    // Once per module and bitmap: a picture an element needs is not there.
    void warn_missing_picture(const PlacedGauge& gauge, u32 bitmap_id);

    EventLog& log_;
    TokenTable tokens_;
    std::string modules_folder_ = ".";
    mutable CaselessFolders module_files_;   // the modules folder's listings
    std::vector<std::unique_ptr<ModuleFile>> modules_;
    // find_module's answers by the name asked for, kept until a module is
    // loaded or let go: every panel line asks, and a key is made per module.
    mutable std::unordered_map<std::string, ModuleFile*> found_modules_;
    std::string module_copies_;
    std::map<const ModuleFile*, std::string> module_sources_;
    std::vector<std::unique_ptr<PlacedGauge>> gauges_;
    std::unordered_map<std::string, PlacedGauge*> by_id_;
    long long pictures_total_ = 0;     // picture_pixels over the gauges placed
    unsigned long long gauge_list_generation_ = 0;
    // The gauges stamped after stamped_from_, oldest first: a painter that
    // found every gauge current at some stamp looks again only at these.
    // Held to about twice the gauges, dropping the older half at a time,
    // and emptied when a gauge is killed.
    std::vector<StampedGauge> stamped_;
    unsigned long long stamped_from_ = 0;
    bool closing_ = false;   // the panel is closing: no one asks what was stamped
    // Each gauge's position is written again only when asked for after a kill.
    mutable bool positions_stale_ = false;
    int cycling_ = 0;
    // Gauges killed during a cycle: kept until it ends, marked killed, so
    // the cycle skips them without looking them up.
    std::vector<std::unique_ptr<PlacedGauge>> killed_in_cycle_;
    // Bitmaps at placed sizes for the gauges placed next; held to a
    // quarter of what the gauges may hold themselves.
    PictureCache pictures_{PANEL_PICTURES_MAX_PIXELS / 4};
    // Shown or hidden, by id in order: looked up for every run of a window's
    // gauges, and a flat list stays in cache where a hash map's nodes did not.
    std::vector<std::pair<s32, bool>> windows_;
    bool& window_entry(s32 id);
    unsigned long long windows_changes_ = 0;   // a window shown or hidden
    struct LastWindow {
        s32 id = 0;
        unsigned long long changes = ~0ull;     // none asked for yet
        bool shown = false;
    };
    mutable LastWindow last_window_;
    std::optional<std::vector<s32>> window_ids_;   // in order, each once
    std::unordered_map<s32, std::string> unnamed_windows_;
    std::function<void(PlacedGauge&)> draw_hook_;
    std::function<void(const PlacedGauge&, int)> draw_prefetch_hook_;
    std::function<void()> cycle_start_hook_;
    unsigned long long cycles_begun_ = 0;
    std::vector<PlacedGauge*> cycle_order_;   // kept between cycles: no allocation once warm
    PlacedGauge* active_ = nullptr;
    // Whose host-owned fields the records point at (bind_host_fields).
    const PlacedGauge* bound_ = nullptr;
    unsigned long long bound_generation_ = 0;
    bool call_trace_ = false;
    std::set<std::pair<std::string, u32>> missing_pictures_;
    Panel* previous_current_ = nullptr;
};

// The services table every module gets; its operations reach Panel::current().
HostServices* host_services_table();

// Loads the bitmap resource of a module as a picture; nullopt when missing.
std::optional<Picture> load_bitmap(ModuleHandle module, u32 bitmap_id, std::string* error = nullptr);
// The size a bitmap resource of the module declares, its bits not decoded; nullopt when missing or bad.
std::optional<DibSize> bitmap_size(ModuleHandle module, u32 bitmap_id);

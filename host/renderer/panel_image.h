// The whole panel as one picture: the panel windows that are shown, each
// with its background and its gauges at their screen pixels.
//
// With a configuration the picture is the screen the panel was laid out
// on: black, then each shown window in painting order (zorder, then
// number; the main panel is always shown) with its background, its gauges
// in placement order and the placeholders of gauges whose module is
// missing; gauges of windows the configuration does not name (placed by a
// script) last. A window's background is its bitmap stretched over it,
// else its background colour; pure black (0, 0, 0) in either is
// see-through: what lies beneath (the windows under it, else the screen)
// shows there, and the window's gauges are drawn over that. Without a
// configuration there is only the main panel, without a background of its
// own: the picture spans its gauges.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "canvas.h"
#include "changed_rects.h"
#include "gauge_renderer.h"
#include "host/core/core.h"
#include "host/panel_files/panel_files.h"
#include "placeholder_label.h"

bool gauge_shown(const Panel& panel, const PlacedGauge& gauge);

// The panel lights (token 10) and the configuration's darkness; in a
// window with no_luminous=1 nothing is lit.
Lighting panel_lighting(Panel& panel, const PanelConfig* config, s32 window_id = 0);
// The lighting of the window a gauge sits in (windows may share an ident).
Lighting panel_lighting(Panel& panel, const PanelConfig* config, const PlacedGauge& gauge);
// Whether a shown window shows at a point of the screen (paint order): the
// point is on its area and its background is not see-through there, so a
// pointer there is the window's, not what lies beneath.
bool window_covers(const PanelWindowConfig& window, int x, int y);
// Whether a window's background colour (0xRRGGBB) is see-through.
constexpr bool see_through(std::uint32_t rrggbb) { return (rrggbb & 0xFFFFFFu) == 0; }

// The picture is kept between paints and only what changed is composed
// again, each gauge drawn straight into it (GaugeRenderer::compose), back
// to front, clipped to the rectangle: the part of each gauge its draws changed, the
// rectangles of gauges shown, hidden, moved or resized, and of windows
// shown, hidden, moved or given another background, colour or
// placeholders. The whole picture is composed again
// when the screen, the darkness, the painting order, the configuration or
// the gauges placed change. A rectangle is composed exactly as the whole
// picture would be there, so the result is the same pixel for pixel.
class PanelPainter {
public:
    explicit PanelPainter(GaugeRenderer& renderer);

    // How many changed rectangles a paint composes one by one; past that,
    // or past a few hundred that cover a quarter of the picture, it
    // composes the grid's tiles they meet.
    void set_rectangle_limit(size_t limit) { changes_.set_limit(limit); }

    // The panel as it stands. Every shown gauge whose picture changed is
    // drawn again first; with redraw every shown gauge is drawn afresh and
    // the whole picture composed.
    const Image& paint(Panel& panel, const PanelConfig* config, bool redraw = true);
    // The gauge's lighting, as panel_lighting gives it; its window is looked
    // up once while the gauges placed, the configuration and its window_id stay.
    Lighting lighting_of(Panel& panel, const PanelConfig* config, const PlacedGauge& gauge);
    // A number that moves, to one no painter had, whenever lighting_of could
    // give another gauge's lighting than before (a gauge's own window_id
    // aside): the darkness, the panel lights, the configuration, its windows.
    unsigned long long looks_key(Panel& panel, const PanelConfig* config);
    // Panel pixel x, y is image pixel x - origin_x, y - origin_y.
    int origin_x() const { return origin_x_; }
    int origin_y() const { return origin_y_; }
    // The rectangles the last paint composed again, in image pixels (none
    // inside another; they may overlap): outside them the picture is as the
    // paint before left it (empty: nothing changed). A viewer uploads only these.
    const std::vector<Rect>& changed_rects() const { return changes_.rects(); }
    // What the last paint composed again, bounded (empty: nothing changed).
    const Rect& changed_area() const { return changed_area_; }
    // Pixels the last paint composed again (overlapping rectangles counted twice).
    long long composed_pixels() const { return composed_pixels_; }
    // Background pictures kept at the sizes drawn: only those the windows
    // of the configuration last painted show (a reloaded one's replace them).
    size_t backgrounds_kept() const { return backgrounds_.size(); }

private:
    struct GaugeRecord {
        const PlacedGauge* gauge = nullptr;
        s32 window_id = 0;
        bool shown = false;
        Rect rect;                          // in image pixels
        GaugeRenderer::Drawn drawn;         // what it was found current at (shown gauges)
    };
    // What every gauge's lighting and the renderer's records depend on.
    // Not the panel: painting another is a change of the gauges placed.
    struct Looks {
        const PanelConfig* config = nullptr;
        double darkness = 0.0;
        bool lights_on = false;
        unsigned long long window_key = 0;
        unsigned long long marks = 0;
        bool operator==(const Looks&) const = default;
    };
    void refresh_lighting(Panel& panel, const PanelConfig* config);
    struct WindowRecord {
        bool shown = false;
        Rect extent;                        // the window and its placeholders, in image pixels
        Rect screen;
        const void* background = nullptr;
        int background_width = 0, background_height = 0;
        std::uint32_t fill = 0;
        std::uint64_t placeholders = 0;     // a digest of their labels and areas
    };

    void sort_gauges(Panel& panel, const PanelConfig* config);
    void lay_out(Panel& panel, const PanelConfig* config);
    bool same_gauges(Panel& panel) const;
    WindowRecord window_record(Panel& panel, const PanelConfig& config, size_t index) const;
    GaugeRecord gauge_record(const PlacedGauge& gauge, bool shown) const;

    // What is painted, in painting order, and a uniform grid over the
    // image listing the items that meet each cell: a rectangle is composed
    // from the items of its cells only. Made again when a window or gauge
    // is shown, hidden, moved, placed or killed.
    struct Item {
        enum Kind { WINDOW, GAUGE, PLACEHOLDER } kind = WINDOW;
        Rect area;                          // in image pixels
        size_t window = 0;                  // WINDOW, PLACEHOLDER: index in the configuration
        size_t placeholder = 0;             // PLACEHOLDER: index in its window's
        const PlacedGauge* gauge = nullptr;
        bool opaque = false;                // WINDOW: nothing of it is see-through
    };
    void build_index(Panel& panel, const PanelConfig* config);
    void add_item(const Item& item);

    // A rectangle is composed from the layers that reach into it, in
    // painting order.
    struct Layer {
        enum Kind { FILL, PICTURE, GAUGE, PLACEHOLDER } kind = FILL;
        Rect clip;
        std::uint32_t colour = 0;
        const Image* image = nullptr;       // PICTURE: the picture; GAUGE: its cover, or null
        int x = 0, y = 0;
        std::uint32_t level = 256;
        const PlacedGauge* gauge = nullptr;
        const PanelPlaceholder* placeholder = nullptr;
    };
    // Windows and gauges looked over before a paint composes: what changed
    // added to the changes, each shown gauge drawn again where it must be.
    bool note_windows(Panel& panel, const PanelConfig* config, bool whole);
    struct Walk {
        bool redraw = false;          // every shown gauge drawn afresh
        bool whole = false;           // the whole picture is composed again
        bool windows_differ = false;  // a window was shown, hidden or moved
        bool looks_same = false;      // Looks as at the last paint
    };
    void walk_gauges(Panel& panel, const PanelConfig* config, const Walk& walk);
    // Whether another look now would find the gauge current.
    bool look_at(Panel& panel, const PanelConfig* config, size_t index, const Walk& walk);

    void compose_changes(const PanelConfig* config);
    void compose(const PanelConfig* config, const Rect& rect);
    void pick_items(const Rect& rect);
    void collect_layers(const PanelConfig* config, const Rect& rect);
    void draw_layers();
    void collect_window(const PanelConfig& config, size_t index, const Rect& rect);
    void collect_gauge(const Item& item, const Rect& rect);
    void collect_placeholder(const PanelPlaceholder& placeholder, std::uint32_t level, const Rect& rect);
    struct Background;
    Background& background_of(const PanelConfig& config, size_t index);
    void forget_unnamed_backgrounds(const PanelConfig* config);

    GaugeRenderer& renderer_;
    Image image_;
    std::unordered_map<size_t, std::vector<PlacedGauge*>> by_window_;   // by index into the windows
    std::vector<PlacedGauge*> unnamed_;
    // Each background picture at each screen size it is drawn at, made once.
    struct Background {
        std::shared_ptr<const Picture> source;   // held, so its address names it alone
        Image image;
        bool opaque = false;                // nothing of it is see-through
        bool named = false;                 // forget_unnamed_backgrounds' mark
    };
    struct BackgroundKey {
        const Picture* source;
        int width, height;
        bool operator==(const BackgroundKey& other) const {
            return source == other.source && width == other.width && height == other.height;
        }
    };
    struct BackgroundHash {
        size_t operator()(const BackgroundKey& key) const {
            return std::hash<const void*>()(key.source) ^ (static_cast<size_t>(key.width) * 0x9E3779B1u + key.height);
        }
    };
    std::unordered_map<BackgroundKey, Background, BackgroundHash> backgrounds_;
    Image placeholder_;                     // one placeholder, drawn to be copied
    std::vector<Layer> layers_;
    int origin_x_ = 0, origin_y_ = 0;

    std::vector<Item> items_;
    bool index_stale_ = true;
    int index_cell_ = 0;                      // the index's cell size, in pixels
    int index_columns_ = 0, index_rows_ = 0;
    std::vector<std::uint32_t> cell_start_;   // items of cell c: cell_items_[cell_start_[c] .. cell_start_[c + 1])
    std::vector<std::uint32_t> cell_items_;
    std::vector<std::uint32_t> large_items_;   // in no cell: looked at for every rectangle
    std::vector<std::uint32_t> cell_fill_;     // build_index's scratch
    std::vector<std::uint64_t> wanted_;        // a bit per item, while a rectangle is composed
    std::vector<std::uint32_t> picked_;        // the items a rectangle is composed from
    std::vector<const PlacedGauge*> alive_;

    // What the windows kept in the gauges' slots were found for (lighting_of).
    unsigned long long window_key_ = 0;
    const Panel* window_panel_ = nullptr;
    unsigned long long window_generation_ = 0;
    const PanelConfig* window_config_ = nullptr;
    const PanelWindowConfig* window_data_ = nullptr;
    size_t window_count_ = 0;
    // What looks_key was last found from (no marks: stamps tell those).
    Looks looks_seen_;
    unsigned long long looks_key_ = 0;
    // Token 10 as last read, and the token table's changes then.
    const Panel* lights_panel_ = nullptr;
    unsigned long long lights_changes_ = 0;
    bool lights_on_ = false;

    // The picture as last composed.
    bool composed_ = false;
    Looks composed_looks_;
    // After the last walk over the gauges (all of them or those stamped),
    // another would have found each current (or not shown); what could
    // change that, as it stood then.
    bool walk_settled_ = false;
    unsigned long long walked_stamps_ = 0, walked_records_ = 0, walked_windows_ = 0;
    const Panel* composed_panel_ = nullptr;
    unsigned long long composed_generation_ = 0;
    const PanelConfig* composed_config_ = nullptr;
    std::uint32_t composed_level_ = 256;
    std::vector<size_t> composed_order_;
    std::vector<GaugeRecord> composed_gauges_;
    std::vector<WindowRecord> composed_windows_;
    ChangedRects changes_;
    Rect changed_area_;
    long long composed_pixels_ = 0;
};

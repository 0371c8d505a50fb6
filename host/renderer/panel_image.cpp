#include "panel_image.h"

#include <algorithm>
#include <climits>
#include <span>

#include "placeholder_label.h"

namespace {

Rect rect_of(const ScreenRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

std::uint32_t darkness_level(double darkness) {
    return darkness > 0.0 ? static_cast<std::uint32_t>(256 * (1.0 - std::min(darkness, 1.0))) : 256;
}

}  // namespace

bool gauge_shown(const Panel& panel, const PlacedGauge& gauge) { return panel.gauge_shown(gauge); }

namespace {

// lights_on: token 10 is not 0.
Lighting lighting_in(bool lights_on, const PanelConfig* config, const PanelWindowConfig* window) {
    Lighting lighting;
    lighting.darkness = config != nullptr ? config->darkness : 0.0;
    lighting.panel_lights = lights_on && (window == nullptr || !window->no_luminous);
    return lighting;
}

bool panel_lights_on(Panel& panel) { return panel.tokens().get(10) != 0.0; }

}  // namespace

Lighting panel_lighting(Panel& panel, const PanelConfig* config, s32 window_id) {
    return lighting_in(panel_lights_on(panel), config, config != nullptr ? window_of(*config, window_id) : nullptr);
}

Lighting panel_lighting(Panel& panel, const PanelConfig* config, const PlacedGauge& gauge) {
    return lighting_in(panel_lights_on(panel), config, config != nullptr ? window_of(*config, gauge.id, gauge.window_id) : nullptr);
}

namespace {
unsigned long long last_window_key = 0;
}

void PanelPainter::refresh_lighting(Panel& panel, const PanelConfig* config) {
    if (config != nullptr &&
        (&panel != window_panel_ || panel.gauge_list_generation() != window_generation_ || config != window_config_ ||
         config->windows.data() != window_data_ || config->windows.size() != window_count_)) {
        window_panel_ = &panel;
        window_generation_ = panel.gauge_list_generation();
        window_config_ = config;
        window_data_ = config->windows.data();
        window_count_ = config->windows.size();
        window_key_ = ++last_window_key;
    }
    // The panel lights, read again only once a token was written.
    if (&panel != lights_panel_ || panel.tokens().changes() != lights_changes_) {
        lights_panel_ = &panel;
        lights_changes_ = panel.tokens().changes();
        lights_on_ = panel_lights_on(panel);
    }
}

Lighting PanelPainter::lighting_of(Panel& panel, const PanelConfig* config, const PlacedGauge& gauge) {
    refresh_lighting(panel, config);
    if (config == nullptr) return lighting_in(lights_on_, nullptr, nullptr);
    PlacedGauge::RendererSlot& slot = gauge.renderer;
    if (slot.window_key != window_key_ || slot.window_id != gauge.window_id) {
        slot.window = window_of(*config, gauge.id, gauge.window_id);
        slot.window_key = window_key_;
        slot.window_id = gauge.window_id;
    }
    return lighting_in(lights_on_, config, static_cast<const PanelWindowConfig*>(slot.window));
}

namespace {
unsigned long long last_looks_key = 0;
}

unsigned long long PanelPainter::looks_key(Panel& panel, const PanelConfig* config) {
    refresh_lighting(panel, config);
    Looks now{config, config != nullptr ? config->darkness : 0.0, lights_on_, window_key_, 0};
    if (looks_key_ == 0 || !(now == looks_seen_)) {
        looks_seen_ = now;
        looks_key_ = ++last_looks_key;
    }
    return looks_key_;
}

bool window_covers(const PanelWindowConfig& window, int x, int y) {
    const ScreenRect& area = window.screen;
    if (x < area.x || x >= area.x + area.width || y < area.y || y >= area.y + area.height) return false;
    const Picture* background = window.background.get();
    if (background == nullptr) return !see_through(window.fill_colour());
    if (background->empty()) return false;   // drawn as nothing
    // The bitmap's pixel under the point, as stretched over the window.
    int u = static_cast<int>(static_cast<long long>(x - area.x) * background->width / area.width);
    int v = static_cast<int>(static_cast<long long>(y - area.y) * background->height / area.height);
    return (background->at(u, v) & 0x00FFFFFFu) != 0;
}

namespace {

std::uint64_t digest(std::uint64_t hash, const void* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<const unsigned char*>(bytes)[i]) * 0x100000001B3ull;
    return hash;
}

bool window_painted(const Panel& panel, const PanelWindowConfig& window) {
    return window.main() || panel.window_shown(window.ident);
}

// The index's cells are smaller where the gauges are many: a cell then
// still holds a few items, and a small change is composed from those, not
// from every gauge of a crowded 32-pixel square. The largest size between
// these at which items spread evenly would be no more than ITEMS_A_CELL
// to a cell.
constexpr int INDEX_CELL_MIN = 8, INDEX_CELL_MAX = 32;
constexpr long long ITEMS_A_CELL = 8;
// A rectangle of more layers than this asks for the gauges' memory ahead.
constexpr size_t LAYERS_AHEAD = 16;
// Items over more cells than this are not listed in the cells.
constexpr long long LARGE_ITEM_CELLS = 64;
}  // namespace

void PanelPainter::sort_gauges(Panel& panel, const PanelConfig* config) {
    for (auto& [id, gauges] : by_window_) gauges.clear();
    unnamed_.clear();
    if (config == nullptr) return;
    // By the window each sits in: windows may share an ident.
    for (const auto& owned : panel.gauges()) {
        if (const PanelWindowConfig* window = window_of(*config, owned->id, owned->window_id))
            by_window_[static_cast<size_t>(window - config->windows.data())].push_back(owned.get());
        else
            unnamed_.push_back(owned.get());
    }
}

void PanelPainter::lay_out(Panel& panel, const PanelConfig* config) {
    if (config != nullptr) {
        origin_x_ = origin_y_ = 0;
        image_.resize(std::clamp(config->screen_width, 1, PLACED_SIDE_MAX), std::clamp(config->screen_height, 1, PLACED_SIDE_MAX));
        return;
    }
    // The extent of the shown gauges.
    long long left = LLONG_MAX, top = LLONG_MAX, right = LLONG_MIN, bottom = LLONG_MIN;
    for (const auto& owned : panel.gauges()) {
        const PlacedGauge* gauge = owned.get();
        if (!gauge_shown(panel, *gauge) || gauge->width <= 0 || gauge->height <= 0) continue;
        left = std::min<long long>(left, gauge->x), top = std::min<long long>(top, gauge->y);
        right = std::max<long long>(right, gauge->x + gauge->width);
        bottom = std::max<long long>(bottom, gauge->y + gauge->height);
    }
    if (left == LLONG_MAX) left = top = 0, right = bottom = 1;
    // Cut to the bounds of any picture the host makes, however far apart
    // the windows and gauges lie.
    right = std::min<long long>(right, left + PLACED_SIDE_MAX);
    bottom = std::min<long long>({bottom, top + PLACED_SIDE_MAX, top + PLACED_PICTURE_MAX_PIXELS / (right - left)});
    origin_x_ = static_cast<int>(left);
    origin_y_ = static_cast<int>(top);
    image_.resize(static_cast<int>(right - left), static_cast<int>(bottom - top));
}

bool PanelPainter::same_gauges(Panel& panel) const {
    const auto& gauges = panel.gauges();
    if (gauges.size() != composed_gauges_.size()) return false;
    for (size_t i = 0; i < gauges.size(); ++i)
        if (gauges[i].get() != composed_gauges_[i].gauge) return false;
    return true;
}

PanelPainter::WindowRecord PanelPainter::window_record(Panel& panel, const PanelConfig& config, size_t index) const {
    const PanelWindowConfig& window = config.windows[index];
    WindowRecord record;
    record.shown = window_painted(panel, window);
    record.screen = rect_of(window.screen);
    record.screen.x -= origin_x_;
    record.screen.y -= origin_y_;
    record.extent = record.screen;
    record.background = window.background.get();
    record.background_width = window.background ? window.background->width : 0;
    record.background_height = window.background ? window.background->height : 0;
    record.fill = window.fill_colour();
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const PanelPlaceholder& placeholder : window.placeholders) {
        Rect box = rect_of(placeholder.area);
        box.x -= origin_x_;
        box.y -= origin_y_;
        record.extent = bounding(record.extent, box);
        hash = digest(hash, &box, sizeof box);
        hash = digest(hash, placeholder.label.data(), placeholder.label.size() + 1);
    }
    record.placeholders = hash;
    return record;
}

PanelPainter::GaugeRecord PanelPainter::gauge_record(const PlacedGauge& gauge, bool shown) const {
    GaugeRecord record;
    record.gauge = &gauge;
    record.window_id = gauge.window_id;
    record.shown = shown;
    record.rect = {gauge.x - origin_x_, gauge.y - origin_y_, gauge.width, gauge.height};
    return record;
}

PanelPainter::PanelPainter(GaugeRenderer& renderer) : renderer_(renderer) { renderer_.set_keep_pictures(false); }

PanelPainter::Background& PanelPainter::background_of(const PanelConfig& config, size_t index) {
    // Windows showing one bitmap at one size share its picture at that size.
    const PanelWindowConfig& window = config.windows[index];
    BackgroundKey key{window.background.get(), window.screen.width, window.screen.height};
    auto found = backgrounds_.find(key);
    if (found != backgrounds_.end()) return found->second;
    Background& kept = backgrounds_[key];
    kept.source = window.background;
    Image full;
    premultiply(*window.background, true, full);
    resample_area(full, window.screen.width, window.screen.height, kept.image);
    kept.image.index_runs();
    size_t count = static_cast<size_t>(kept.image.width) * kept.image.height;
    kept.opaque = std::all_of(kept.image.pixels.begin(), kept.image.pixels.begin() + static_cast<std::ptrdiff_t>(count),
                              [](std::uint32_t pixel) { return pixel >> 24 == 255; });
    return kept;
}

void PanelPainter::forget_unnamed_backgrounds(const PanelConfig* config) {
    // A configuration read again names new pictures: the old ones, and
    // the sizes no window shows any more, go. Hidden windows keep theirs.
    if (backgrounds_.empty()) return;
    for (auto& [key, kept] : backgrounds_) kept.named = false;
    if (config != nullptr)
        for (const PanelWindowConfig& window : config->windows) {
            if (!window.background) continue;
            auto found = backgrounds_.find({window.background.get(), window.screen.width, window.screen.height});
            if (found != backgrounds_.end()) found->second.named = true;
        }
    std::erase_if(backgrounds_, [](const auto& entry) { return !entry.second.named; });
}

void PanelPainter::add_item(const Item& item) {
    if (intersect(item.area, {0, 0, image_.width, image_.height}).empty()) return;
    items_.push_back(item);
}

void PanelPainter::build_index(Panel& panel, const PanelConfig* config) {
    sort_gauges(panel, config);
    forget_unnamed_backgrounds(config);
    items_.clear();
    auto add_gauges = [&](const auto& gauges) {
        for (const auto& gauge : gauges) {
            if (!gauge_shown(panel, *gauge)) continue;
            Item item;
            item.kind = Item::GAUGE;
            item.gauge = &*gauge;
            item.area = {gauge->x - origin_x_, gauge->y - origin_y_, gauge->width, gauge->height};
            add_item(item);
        }
    };
    if (config == nullptr) {
        add_gauges(panel.gauges());
    } else {
        for (size_t index : config->paint_order) {
            const PanelWindowConfig& window = config->windows[index];
            if (!window_painted(panel, window)) continue;
            Item item;
            item.kind = Item::WINDOW;
            item.window = index;
            item.opaque = window.background ? background_of(*config, index).opaque : !see_through(window.fill_colour());
            item.area = {window.screen.x - origin_x_, window.screen.y - origin_y_, window.screen.width, window.screen.height};
            add_item(item);
            if (auto found = by_window_.find(index); found != by_window_.end()) add_gauges(found->second);
            for (size_t n = 0; n < window.placeholders.size(); ++n) {
                const PanelPlaceholder& placeholder = window.placeholders[n];
                Item box;
                box.kind = Item::PLACEHOLDER;
                box.window = index;
                box.placeholder = n;
                box.area = {placeholder.area.x - origin_x_, placeholder.area.y - origin_y_, placeholder.area.width,
                            placeholder.area.height};
                add_item(box);
            }
        }
        add_gauges(unnamed_);
    }

    // Counted, then filled: each cell's items in painting order.
    index_cell_ = INDEX_CELL_MAX;
    long long pixels = area_of({0, 0, image_.width, image_.height});
    while (index_cell_ > INDEX_CELL_MIN &&
           static_cast<long long>(index_cell_) * index_cell_ * static_cast<long long>(items_.size()) > ITEMS_A_CELL * pixels)
        index_cell_ /= 2;
    const int cell_size = index_cell_;
    index_columns_ = (image_.width + cell_size - 1) / cell_size;
    index_rows_ = (image_.height + cell_size - 1) / cell_size;
    size_t cells = static_cast<size_t>(index_columns_) * index_rows_;
    cell_start_.assign(cells + 1, 0);
    auto each_cell = [&](const Rect& area, auto&& visit) {
        CellSpan cells = cells_of(intersect(area, {0, 0, image_.width, image_.height}), cell_size);
        for (int row = cells.top; row <= cells.bottom; ++row)
            for (int column = cells.left; column <= cells.right; ++column)
                visit(static_cast<size_t>(row) * index_columns_ + column);
    };
    // Items over many cells (windows, mostly) are listed once, for every
    // rectangle: however many windows a panel has, the grid stays small.
    large_items_.clear();
    auto large = [&](const Item& item) {
        return cells_of(intersect(item.area, {0, 0, image_.width, image_.height}), cell_size).count() > LARGE_ITEM_CELLS;
    };
    for (size_t i = 0; i < items_.size(); ++i) {
        if (large(items_[i]))
            large_items_.push_back(static_cast<std::uint32_t>(i));
        else
            each_cell(items_[i].area, [&](size_t cell) { ++cell_start_[cell + 1]; });
    }
    for (size_t cell = 0; cell < cells; ++cell) cell_start_[cell + 1] += cell_start_[cell];
    cell_items_.resize(cell_start_[cells]);
    std::vector<std::uint32_t>& next = cell_fill_;
    next.assign(cell_start_.begin(), cell_start_.end() - 1);
    for (size_t i = 0; i < items_.size(); ++i)
        if (!large(items_[i]))
            each_cell(items_[i].area, [&](size_t cell) { cell_items_[next[cell]++] = static_cast<std::uint32_t>(i); });
    wanted_.assign((items_.size() + 63) / 64, 0);
    index_stale_ = false;
}

void PanelPainter::collect_gauge(const Item& item, const Rect& rect) {
    const Rect& area = item.area;
    Rect piece = intersect(area, rect);
    if (piece.empty()) return;
    Layer layer;
    layer.kind = Layer::GAUGE;
    layer.clip = piece;
    layer.gauge = item.gauge;
    layer.image = renderer_.cover_of(*item.gauge);
    layer.x = area.x;
    layer.y = area.y;
    layers_.push_back(layer);
}

void PanelPainter::collect_window(const PanelConfig& config, size_t index, const Rect& rect) {
    const PanelWindowConfig& window = config.windows[index];
    Rect area = rect_of(window.screen);
    area.x -= origin_x_;
    area.y -= origin_y_;
    Rect inside = intersect(area, rect);
    if (inside.empty()) return;
    Layer layer;
    layer.clip = inside;
    layer.level = darkness_level(config.darkness);
    if (window.background) {
        layer.kind = Layer::PICTURE;
        layer.image = &background_of(config, index).image;
        layer.x = area.x;
        layer.y = area.y;
        layers_.push_back(layer);
    } else if (!see_through(window.fill_colour())) {
        layer.kind = Layer::FILL;
        layer.colour = dim_pixel(rgb_pixel(window.fill_colour()), layer.level);
        layers_.push_back(layer);
    }
}

void PanelPainter::collect_placeholder(const PanelPlaceholder& placeholder, std::uint32_t level, const Rect& rect) {
    Rect piece = intersect({placeholder.area.x - origin_x_, placeholder.area.y - origin_y_, placeholder.area.width,
                           placeholder.area.height},
                          rect);
    if (piece.empty()) return;
    Layer layer;
    layer.kind = Layer::PLACEHOLDER;
    layer.clip = piece;
    layer.level = level;
    layer.placeholder = &placeholder;
    layers_.push_back(layer);
}

void PanelPainter::pick_items(const Rect& rect) {
    // The items of the rectangle's cells, each once, in painting order.
    // An item over several cells is met once: its bit says it was.
    picked_.clear();
    auto pick = [&](std::uint32_t item) {
        std::uint64_t bit = std::uint64_t{1} << (item % 64);
        if ((wanted_[item / 64] & bit) != 0) return;
        wanted_[item / 64] |= bit;
        picked_.push_back(item);
    };
    CellSpan cells = cells_of(rect, index_cell_);
    for (int row = cells.top; row <= cells.bottom; ++row)
        for (int column = cells.left; column <= cells.right; ++column) {
            size_t cell = static_cast<size_t>(row) * index_columns_ + column;
            for (std::uint32_t i = cell_start_[cell]; i < cell_start_[cell + 1]; ++i) pick(cell_items_[i]);
        }
    for (std::uint32_t item : large_items_)
        if (!intersect(items_[item].area, rect).empty()) pick(item);
    for (std::uint32_t item : picked_) wanted_[item / 64] = 0;
    std::sort(picked_.begin(), picked_.end());
}

void PanelPainter::collect_layers(const PanelConfig* config, const Rect& rect) {
    // Nothing painted before the last window that covers the rectangle
    // and has nothing see-through shows there.
    size_t first = 0;
    bool covered = false;
    for (size_t k = picked_.size(); k-- > 0 && !covered;) {
        const Item& item = items_[picked_[k]];
        if (item.kind == Item::WINDOW && item.opaque && contains(item.area, rect)) first = k, covered = true;
    }
    layers_.clear();
    if (!covered) {
        Layer black;
        black.kind = Layer::FILL;
        black.clip = rect;
        black.colour = OPAQUE_BLACK;
        layers_.push_back(black);
    }
    std::uint32_t level = config != nullptr ? darkness_level(config->darkness) : 256;
    for (size_t k = first; k < picked_.size(); ++k) {
        Item& item = items_[picked_[k]];
        switch (item.kind) {
            case Item::WINDOW: collect_window(*config, item.window, rect); break;
            case Item::GAUGE: collect_gauge(item, rect); break;
            case Item::PLACEHOLDER:
                collect_placeholder(config->windows[item.window].placeholders[item.placeholder], level, rect);
                break;
        }
    }
}

void PanelPainter::draw_layers() {
    // What the topmost gauge covers opaquely is its own pixel whatever lies
    // beneath: the layers under it are drawn only around that.
    Cover cover;
    if (!layers_.empty() && layers_.back().kind == Layer::GAUGE)
        cover = {layers_.back().image, layers_.back().x, layers_.back().y};
    // Many gauges, each drawn from records and pictures that lie apart:
    // asked for a step of the renderer's at a time, each step closer.
    bool ahead = layers_.size() > LAYERS_AHEAD;
    auto ask = [&](size_t k, int step) {
        if (k < layers_.size() && layers_[k].kind == Layer::GAUGE) renderer_.prefetch_compose(*layers_[k].gauge, step);
    };
    for (size_t i = 0; i < layers_.size(); ++i) {
        if (ahead)
            for (int step = 0; step < Panel::DRAW_PREFETCH_STEPS; ++step) ask(i + (LAYERS_AHEAD >> (step + 1)), step);
        const Layer& layer = layers_[i];
        Cover under = i + 1 < layers_.size() ? cover : Cover{};
        switch (layer.kind) {
            case Layer::FILL:
                fill_rect_under(image_, layer.clip, layer.colour, under);
                break;
            case Layer::PICTURE:
                draw_image_under(image_, *layer.image, layer.x, layer.y, layer.clip, layer.level, under);
                break;
            case Layer::GAUGE:
                // Straight onto the panel, over what lies beneath: its
                // pixels are written here and nowhere else.
                renderer_.compose(*layer.gauge, image_, layer.x, layer.y, layer.clip);
                break;
            case Layer::PLACEHOLDER: {
                // Drawn on its own over the piece wanted, then copied: the
                // same pixels as drawn in place, clipped.
                const Rect& piece = layer.clip;
                placeholder_.resize(piece.width, piece.height);
                paint_placeholder(placeholder_, *layer.placeholder, piece.x + origin_x_, piece.y + origin_y_, layer.level);
                draw_image_under(image_, placeholder_, piece.x, piece.y, piece, 256, under);
                break;
            }
        }
    }
}

void PanelPainter::compose(const PanelConfig* config, const Rect& rect) {
    pick_items(rect);
    collect_layers(config, rect);
    draw_layers();
}

bool PanelPainter::note_windows(Panel& panel, const PanelConfig* config, bool whole) {
    if (config == nullptr) {
        composed_windows_.clear();
        composed_order_.clear();
        return false;
    }
    bool differ = false;
    composed_windows_.resize(config->windows.size());
    for (size_t i = 0; i < config->windows.size(); ++i) {
        WindowRecord now = window_record(panel, *config, i);
        WindowRecord& was = composed_windows_[i];
        if (!whole && (now.shown != was.shown || !same_rect(now.extent, was.extent) ||
                       !same_rect(now.screen, was.screen) || now.background != was.background ||
                       now.background_width != was.background_width ||
                       now.background_height != was.background_height || now.fill != was.fill ||
                       now.placeholders != was.placeholders)) {
            if (was.shown) changes_.add(was.extent);
            if (now.shown) changes_.add(now.extent);
            index_stale_ = true;
            differ = true;
        }
        was = now;
    }
    if (composed_order_ != config->paint_order) composed_order_ = config->paint_order;
    return differ;
}

bool PanelPainter::look_at(Panel& panel, const PanelConfig* config, size_t i, const Walk& walk) {
    PlacedGauge& gauge = *panel.gauges()[i];
    GaugeRecord now = gauge_record(gauge, panel.gauge_shown(gauge));
    GaugeRecord& was = composed_gauges_[i];
    bool current = true;
    if (now.shown) {
        bool found = walk.looks_same && was.gauge == &gauge && was.drawn.stamp != 0 &&
                     was.drawn.stamp == gauge.state_stamp && was.window_id == now.window_id &&
                     was.rect.width == now.rect.width && was.rect.height == now.rect.height &&
                     GaugeRenderer::epoch_of(was.drawn.kind) == was.drawn.epoch;
        if (found) {
            now.drawn = was.drawn;
        } else {
            if (walk.redraw) renderer_.mark_changed(gauge);
            Lighting lighting = lighting_of(panel, config, gauge);
            if (!renderer_.known_current(gauge, lighting)) renderer_.update(gauge, lighting);
            now.drawn = renderer_.drawn_from(gauge);
            // One the renderer did not draw at this stamp is looked at again.
            current = now.drawn.stamp != 0 && now.drawn.stamp == gauge.state_stamp &&
                      GaugeRenderer::epoch_of(now.drawn.kind) == now.drawn.epoch;
        }
    }
    if (!walk.whole && (now.shown != was.shown || now.window_id != was.window_id || !same_rect(now.rect, was.rect))) {
        if (was.shown) changes_.add(was.rect);
        if (now.shown) changes_.add(now.rect);
        index_stale_ = true;
    }
    was = now;
    return current;
}

void PanelPainter::walk_gauges(Panel& panel, const PanelConfig* config, const Walk& walk) {
    // While no kind's records or window moved since a walk that found
    // every gauge current, each still is, and in its place (gauges move
    // only with their windows), unless its stamp moved: then only the
    // gauges the panel says were stamped since are looked at, and when
    // none was, a steady panel is not walked at all.
    composed_gauges_.resize(panel.gauges().size());
    bool only_stamps = walk.looks_same && !walk.whole && !walk.windows_differ && walk_settled_ &&
                       renderer_.records_changes() == walked_records_ && panel.windows_changes() == walked_windows_;
    bool settled = only_stamps && Panel::stamps_issued() == walked_stamps_;
    std::span<const Panel::StampedGauge> stamped;
    bool some = only_stamps && !settled && panel.stamped_since(walked_stamps_, stamped);
    // Every gauge looked at would be found current by another look now.
    bool all_current = true;
    constexpr size_t AHEAD = 16;
    if (some) {
        // The gauge, and where it is, then its record.
        for (size_t k = 0; k < stamped.size(); ++k) {
            if (k + AHEAD < stamped.size()) {
                const PlacedGauge& ahead = *stamped[k + AHEAD].gauge;
                prefetch_bytes(&ahead, GAUGE_HOT_BYTES);
                prefetch_line(&ahead.position);
            }
            if (k + AHEAD / 2 < stamped.size())
                prefetch_line(&composed_gauges_[panel.position_of(*stamped[k + AHEAD / 2].gauge)]);
            all_current &= look_at(panel, config, panel.position_of(*stamped[k].gauge), walk);
        }
    } else if (!settled) {
        for (size_t i = 0; i < panel.gauges().size(); ++i) {
            if (i + AHEAD < panel.gauges().size()) prefetch_line(panel.gauges()[i + AHEAD].get());
            // One whose stamp moved is looked at further, through its slot.
            if (i + AHEAD / 2 < panel.gauges().size()) {
                const PlacedGauge& ahead = *panel.gauges()[i + AHEAD / 2];
                if (ahead.state_stamp != composed_gauges_[i + AHEAD / 2].drawn.stamp)
                    prefetch_bytes(&ahead, GAUGE_HOT_BYTES);
            }
            all_current &= look_at(panel, config, i, walk);
        }
    }
    if (!settled) walk_settled_ = all_current;
    walked_stamps_ = Panel::stamps_issued();
    walked_records_ = renderer_.records_changes();
    walked_windows_ = panel.windows_changes();
}

void PanelPainter::compose_changes(const PanelConfig* config) {
    changed_area_ = {};
    composed_pixels_ = 0;
    // A gauge's picture was drawn long before on a large panel, and its
    // record and rows have left the cache: asked for two rectangles ahead,
    // the record, and one ahead, through it, the rows.
    const std::vector<Rect>& rects = changes_.rects();
    bool hinted = changes_.hinted();
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect& rect = rects[i];
        if (hinted) {
            if (i + 2 < rects.size()) changes_.prefetch(i + 2, 0);
            if (i + 1 < rects.size()) changes_.prefetch(i + 1, 1);
        }
        compose(config, rect);
        changed_area_ = bounding(changed_area_, rect);
        composed_pixels_ += area_of(rect);
    }
}

const Image& PanelPainter::paint(Panel& panel, const PanelConfig* config, bool redraw) {
    // The renderer forgets killed gauges only when the list changed.
    bool list_changed = &panel != composed_panel_ || panel.gauge_list_generation() != composed_generation_;
    if (list_changed) {
        alive_.clear();
        for (const auto& owned : panel.gauges()) alive_.push_back(owned.get());
        renderer_.keep_only(alive_);
    }
    int was_width = image_.width, was_height = image_.height, was_x = origin_x_, was_y = origin_y_;
    lay_out(panel, config);
    std::uint32_t level = config != nullptr ? darkness_level(config->darkness) : 256;
    Walk walk;
    walk.redraw = redraw;
    walk.whole = redraw || !composed_ || config != composed_config_ || image_.width != was_width ||
                 image_.height != was_height || origin_x_ != was_x || origin_y_ != was_y || level != composed_level_ ||
                 (list_changed && !same_gauges(panel)) ||
                 (config != nullptr && (config->paint_order != composed_order_ ||
                                        config->windows.size() != composed_windows_.size()));

    changes_.begin(image_.width, image_.height);
    if (walk.whole) {
        changes_.add({0, 0, image_.width, image_.height});
        index_stale_ = true;
    }
    // Windows shown, hidden or moved: the gauges in them with them.
    walk.windows_differ = note_windows(panel, config, walk.whole);
    // Each shown gauge drawn again where it changed, unless the renderer
    // knows its picture is as a draw would make it (drawn in the cycle,
    // nothing changed since); the damages of all the draws come after.
    renderer_.begin_paint();
    // What a gauge's lighting and its renderer's records are told from: while
    // they stay, a gauge found current by the last paint, at the state stamp
    // and with the records it had then, still is. Such a gauge is told from
    // its first line and the painter's record alone.
    refresh_lighting(panel, config);
    Looks looks{config, config != nullptr ? config->darkness : 0.0, lights_on_, window_key_, renderer_.marks()};
    walk.looks_same = !redraw && !list_changed && looks == composed_looks_;
    walk_gauges(panel, config, walk);
    renderer_.end_paint();
    renderer_.take_damages([&](const PlacedGauge& gauge, const Rect& damage, const Image* cover) {
        if (walk.whole || !panel.gauge_shown(gauge)) return;
        int x = gauge.x - origin_x_, y = gauge.y - origin_y_;
        changes_.add({x + damage.x, y + damage.y, damage.width, damage.height}, {cover, x, y});
    });
    changes_.finish();
    composed_ = true;
    // Marks made by this paint's own draws are part of what it found.
    looks.marks = renderer_.marks();
    composed_looks_ = looks;
    composed_panel_ = &panel;
    composed_generation_ = panel.gauge_list_generation();
    composed_config_ = config;
    composed_level_ = level;

    // Items hold their gauges' pictures: a gauge placed where a killed one
    // was in memory is another gauge, with pictures of its own.
    if (list_changed) index_stale_ = true;
    if (index_stale_ && !changes_.rects().empty()) build_index(panel, config);
    compose_changes(config);
    return image_;
}

#include "panel_image.h"

#include <algorithm>
#include <climits>
#include <span>

#include "text.h"

namespace {

std::uint32_t rgb_pixel(std::uint32_t rrggbb) {
    return (rrggbb >> 16 & 0xFF) | (rrggbb & 0xFF00) | (rrggbb & 0xFF) << 16 | 0xFF000000u;
}

Rect rect_of(const ScreenRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

std::uint32_t darkness_level(double darkness) {
    return darkness > 0.0 ? static_cast<std::uint32_t>(256 * (1.0 - std::min(darkness, 1.0))) : 256;
}

// Pieces a label may wrap after: words, and pieces of a name ending in
// '_', '-', '/', '\\' or '.'.
std::vector<std::string> label_pieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        if (c == ' ') {
            if (!piece.empty()) pieces.push_back(piece + ' ');
            piece.clear();
            continue;
        }
        piece += c;
        if (c == '_' || c == '-' || c == '/' || c == '\\' || c == '.') pieces.push_back(piece), piece.clear();
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

std::string without_trailing_blank(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The lines of a text wrapped at its pieces to width pixels; a piece wider
// than that on its own line is left whole (the caller shortens it).
void wrap_label(const std::string& text, SizedFont& font, int width, std::vector<std::string>& lines) {
    std::string line;
    for (const std::string& piece : label_pieces(text)) {
        std::string longer = line + piece;
        if (!line.empty() && font.advance_64(without_trailing_blank(longer).c_str()) > width * 64) {
            lines.push_back(without_trailing_blank(line));
            line = piece;
        } else {
            line = longer;
        }
    }
    if (!line.empty()) lines.push_back(without_trailing_blank(line));
}

// A line cut to width pixels, ending in "..." when anything was cut.
std::string shortened(const std::string& line, SizedFont& font, int width) {
    if (font.advance_64(line.c_str()) <= width * 64) return line;
    std::string cut = line;
    while (!cut.empty() && font.advance_64((cut + "...").c_str()) > width * 64) cut.pop_back();
    return cut.empty() ? std::string() : cut + "...";
}

constexpr int LABEL_LARGEST = 14, LABEL_SMALLEST = 6;

// A gauge whose module is missing: a dark box, an outline and its label.
void paint_placeholder(Image& image, const PanelPlaceholder& placeholder, int origin_x, int origin_y, std::uint32_t level) {
    Rect box{placeholder.area.x - origin_x, placeholder.area.y - origin_y, placeholder.area.width, placeholder.area.height};
    std::uint32_t edge = dim_pixel(rgb_pixel(0xE0A030), level);
    fill_rect(image, box, edge);
    fill_rect(image, {box.x + 1, box.y + 1, box.width - 2, box.height - 2}, dim_pixel(rgb_pixel(0x202226), level));
    Rect inside{box.x + 2, box.y + 2, box.width - 4, box.height - 4};
    PlaceholderLabel label = placeholder_label(placeholder.label, inside.width, inside.height);
    SizedFont* font = label.lines.empty() ? nullptr : FontLibrary::shared().font(700, label.pixel_size);
    if (font == nullptr) return;
    int line_height = font->ascender() + font->descender();
    int top = inside.y + (inside.height - static_cast<int>(label.lines.size()) * line_height) / 2;
    for (size_t i = 0; i < label.lines.size(); ++i) {
        Rect row{inside.x, top + static_cast<int>(i) * line_height, inside.width, line_height};
        draw_text(image, intersect(row, inside), label.lines[i].c_str(), *font, edge, 0x1);
    }
}

}  // namespace

PlaceholderLabel placeholder_label(const std::string& text, int width, int height) {
    PlaceholderLabel label;
    if (width <= 0 || height <= 0) return label;
    size_t bang = text.find('!');
    std::vector<std::string> names{text.substr(0, bang)};
    if (bang != std::string::npos) names.push_back(text.substr(bang + 1));
    SizedFont* font = nullptr;
    // The largest size at which every line fits, wrapped where names break.
    for (int size = std::min(LABEL_LARGEST, std::max(LABEL_SMALLEST, height / 2)); size >= LABEL_SMALLEST; --size) {
        font = FontLibrary::shared().font(700, size);
        if (font == nullptr) return label;
        label.pixel_size = size;
        label.lines.clear();
        for (const std::string& name : names) wrap_label(name, *font, width, label.lines);
        bool fits = static_cast<int>(label.lines.size()) * (font->ascender() + font->descender()) <= height;
        for (const std::string& line : label.lines) fits = fits && font->advance_64(line.c_str()) <= width * 64;
        if (fits) return label;
    }
    // At the smallest size, what still does not fit ends in "...".
    size_t room = static_cast<size_t>(std::max(1, height / std::max(1, font->ascender() + font->descender())));
    if (label.lines.size() > room) {
        label.lines.resize(room);
        label.lines.back() += "...";
    }
    for (std::string& line : label.lines) line = shortened(line, *font, width);
    return label;
}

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

bool contains(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}

bool same_rect(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::uint64_t digest(std::uint64_t hash, const void* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<const unsigned char*>(bytes)[i]) * 0x100000001B3ull;
    return hash;
}

bool window_painted(const Panel& panel, const PanelWindowConfig& window) {
    return window.main() || panel.window_shown(window.ident);
}

long long area_of(const Rect& rect) { return static_cast<long long>(rect.width) * rect.height; }

// Cells of the index and tiles of the changed area: small enough that a
// needle's change composes little more than itself, large enough that a
// cell holds a useful share of a gauge.
constexpr int CELL = 32;
// The cells of a grid of size-pixel cells that a rectangle inside the
// image meets, first to last column and row.
struct CellSpan {
    int left, top, right, bottom;
    long long count() const { return static_cast<long long>(right - left + 1) * (bottom - top + 1); }
};
CellSpan cells_of(const Rect& rect, int size) {
    return {rect.x / size, rect.y / size, (rect.right() - 1) / size, (rect.bottom() - 1) / size};
}
// The index's cells are smaller where the gauges are many: a cell then
// still holds a few items, and a small change is composed from those, not
// from every gauge of a crowded 32-pixel square. The largest size between
// these at which items spread evenly would be no more than ITEMS_A_CELL
// to a cell.
constexpr int INDEX_CELL_MIN = 8, INDEX_CELL_MAX = CELL;
constexpr long long ITEMS_A_CELL = 8;
// Items over more cells than this are not listed in the cells.
constexpr long long LARGE_ITEM_CELLS = 64;
// Changed rectangles kept as a list up to this many; more become tiles.
// A list composes only what changed, where a tile composes all it holds;
// but each rectangle is composed on its own, and past some thousands the
// tiles of a full screen cost less. So they do sooner when the rectangles
// cover much of the picture: then tiles compose little more than they do,
// and what two rectangles share only once.
constexpr size_t DIRTY_LIST_MAX = 4096;
constexpr size_t DIRTY_LIST_SHORT = 256;
// Changed rectangles over more cells than this are looked at for every
// rectangle added, not listed in the cells.
constexpr long long LARGE_DIRTY_CELLS = 64;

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

PanelPainter::PanelPainter(GaugeRenderer& renderer) : renderer_(renderer), rectangle_limit_(DIRTY_LIST_MAX) {}

void PanelPainter::add_dirty(const Rect& rect) { add_dirty(rect, DirtyHint{}); }

void PanelPainter::add_dirty(const Rect& rect, const DirtyHint& hint) {
    Rect image{0, 0, image_.width, image_.height};
    Rect piece = intersect(rect, image);
    if (piece.empty()) return;
    if (dirty_tiles_) return mark_tiles(piece);
    if (dirty_cells_.size() != static_cast<size_t>(grid_columns_) * grid_rows_) {
        dirty_cells_.clear();
        dirty_cells_.resize(static_cast<size_t>(grid_columns_) * grid_rows_);
    }
    // Joined with a kept rectangle when the two overlap or touch, and
    // joining them adds no more than their overlap; again, as the joined
    // one may join others. Those that touch it lie in the cells of the
    // piece grown by a pixel.
    enum class Met { apart, joined, inside };
    auto meet = [&](std::uint32_t index) {
        if (dirty_met_[index] == dirty_look_) return Met::apart;
        dirty_met_[index] = dirty_look_;
        Rect& kept = dirty_[index];
        if (kept.empty()) return Met::apart;
        if (contains(kept, piece)) return Met::inside;
        Rect both = bounding(kept, piece);
        if (!contains(piece, kept) && area_of(both) > area_of(kept) + area_of(piece) - area_of(intersect(kept, piece)))
            return Met::apart;
        piece = both;
        dirty_area_ -= area_of(kept);
        kept = {};
        --dirty_kept_;
        return Met::joined;
    };
    for (Met met = Met::joined; met == Met::joined;) {
        met = Met::apart;
        ++dirty_look_;
        for (size_t i = 0; i < large_dirty_.size() && met == Met::apart; ++i) met = meet(large_dirty_[i]);
        Rect near = intersect({piece.x - 1, piece.y - 1, piece.width + 2, piece.height + 2}, image);
        CellSpan cells = cells_of(near, CELL);
        for (int row = cells.top; row <= cells.bottom && met == Met::apart; ++row)
            for (int column = cells.left; column <= cells.right && met == Met::apart; ++column) {
                const std::vector<std::uint32_t>& listed = dirty_cells_[static_cast<size_t>(row) * grid_columns_ + column];
                for (size_t i = 0; i < listed.size() && met == Met::apart; ++i) met = meet(listed[i]);
            }
        if (met == Met::inside) return;
    }
    auto index = static_cast<std::uint32_t>(dirty_.size());
    dirty_.push_back(piece);
    dirty_hints_.push_back(hint);
    dirty_met_.push_back(0);
    ++dirty_kept_;
    dirty_area_ += area_of(piece);
    note_dirty_cells(index);
    bool wide = dirty_kept_ > DIRTY_LIST_SHORT && dirty_area_ * 4 > area_of(image);
    if (dirty_kept_ <= rectangle_limit_ && !wide) return;
    dirty_tiles_ = true;
    tiles_.assign(static_cast<size_t>(grid_columns_) * grid_rows_, 0);
    for (const Rect& kept : dirty_)
        if (!kept.empty()) mark_tiles(kept);
    clear_dirty();
}

void PanelPainter::prefetch_hinted(size_t index, int step) const {
    const DirtyHint& hint = dirty_hints_[index];
    if (hint.image == nullptr) return;
    const Image& image = *hint.image;
    if (step == 0) {
        prefetch_bytes(&image, sizeof image);
        return;
    }
    // The runs of the rows the rectangle crosses.
    const Rect& rect = dirty_[index];
    int first = std::max(rect.y - hint.y, 0), last = std::min(rect.bottom() - hint.y, image.height);
    if (first >= last || !image.indexed) return;
    prefetch_bytes(image.row_first_run.data() + first, static_cast<size_t>(last - first + 1) * sizeof(int));
    prefetch_bytes(image.runs.data(), std::min<size_t>(image.runs.size() * sizeof(Image::Run), 256));
}

void PanelPainter::note_dirty_cells(std::uint32_t index) {
    const Rect& rect = dirty_[index];
    CellSpan cells = cells_of(rect, CELL);
    if (cells.count() > LARGE_DIRTY_CELLS) {
        large_dirty_.push_back(index);
        return;
    }
    for (int row = cells.top; row <= cells.bottom; ++row)
        for (int column = cells.left; column <= cells.right; ++column) {
            size_t cell = static_cast<size_t>(row) * grid_columns_ + column;
            if (dirty_cells_[cell].empty()) dirty_cells_used_.push_back(cell);
            dirty_cells_[cell].push_back(index);
        }
}

void PanelPainter::clear_dirty() {
    dirty_.clear();
    dirty_hints_.clear();
    dirty_met_.clear();
    large_dirty_.clear();
    for (size_t cell : dirty_cells_used_) dirty_cells_[cell].clear();
    dirty_cells_used_.clear();
    dirty_kept_ = 0;
    dirty_area_ = 0;
}

void PanelPainter::mark_tiles(const Rect& rect) {
    CellSpan cells = cells_of(rect, CELL);
    for (int row = cells.top; row <= cells.bottom; ++row)
        std::fill_n(tiles_.begin() + static_cast<std::ptrdiff_t>(row) * grid_columns_ + cells.left,
                    cells.right - cells.left + 1, std::uint8_t{1});
}

// Each row's runs of changed tiles, a run joined with the one of the
// same columns in the row above.
void PanelPainter::tiles_to_rects() {
    dirty_.clear();
    dirty_hints_.clear();
    open_runs_.clear();
    for (int row = 0; row < grid_rows_; ++row) {
        next_runs_.clear();
        const std::uint8_t* tiles = tiles_.data() + static_cast<size_t>(row) * grid_columns_;
        for (int column = 0; column < grid_columns_;) {
            if (tiles[column] == 0) {
                ++column;
                continue;
            }
            int end = column;
            while (end < grid_columns_ && tiles[end] != 0) ++end;
            Rect run = intersect({column * CELL, row * CELL, (end - column) * CELL, CELL}, {0, 0, image_.width, image_.height});
            auto above = std::find_if(open_runs_.begin(), open_runs_.end(), [&](size_t i) {
                return dirty_[i].x == run.x && dirty_[i].width == run.width;
            });
            if (above != open_runs_.end()) {
                dirty_[*above].height += run.height;
                next_runs_.push_back(*above);
            } else {
                next_runs_.push_back(dirty_.size());
                dirty_.push_back(run);
            }
            column = end;
        }
        std::swap(open_runs_, next_runs_);
    }
}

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

void PanelPainter::add_item(const Item& item) {
    if (intersect(item.area, {0, 0, image_.width, image_.height}).empty()) return;
    items_.push_back(item);
}

void PanelPainter::build_index(Panel& panel, const PanelConfig* config) {
    sort_gauges(panel, config);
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

void PanelPainter::collect_gauge(Item& item, const Rect& rect) {
    const Rect& area = item.area;
    Rect piece = intersect(area, rect);
    if (piece.empty()) return;
    if (item.image == nullptr) item.image = renderer_.image_of(*item.gauge);
    if (const Image* drawn = item.image) {
        Layer layer;
        layer.kind = Layer::PICTURE;
        layer.clip = piece;
        layer.image = drawn;
        layer.x = area.x;
        layer.y = area.y;
        layer.gauge = true;
        layers_.push_back(layer);
    }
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

void PanelPainter::compose(const PanelConfig* config, const Rect& rect) {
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

    // What the topmost gauge covers opaquely is its own pixel whatever lies
    // beneath: the layers under it are drawn only around that.
    Cover cover;
    if (!layers_.empty() && layers_.back().gauge) cover = {layers_.back().image, layers_.back().x, layers_.back().y};
    for (size_t i = 0; i < layers_.size(); ++i) {
        const Layer& layer = layers_[i];
        Cover under = i + 1 < layers_.size() ? cover : Cover{};
        switch (layer.kind) {
            case Layer::FILL:
                fill_rect_under(image_, layer.clip, layer.colour, under);
                break;
            case Layer::PICTURE:
                draw_image_under(image_, *layer.image, layer.x, layer.y, layer.clip, layer.level, under);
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
    grid_columns_ = (image_.width + CELL - 1) / CELL;
    grid_rows_ = (image_.height + CELL - 1) / CELL;
    std::uint32_t level = config != nullptr ? darkness_level(config->darkness) : 256;
    bool whole = redraw || !composed_ || config != composed_config_ || image_.width != was_width ||
                 image_.height != was_height || origin_x_ != was_x || origin_y_ != was_y || level != composed_level_ ||
                 (list_changed && !same_gauges(panel)) ||
                 (config != nullptr && (config->paint_order != composed_order_ ||
                                        config->windows.size() != composed_windows_.size()));

    clear_dirty();
    dirty_tiles_ = false;
    if (whole) {
        add_dirty({0, 0, image_.width, image_.height});
        index_stale_ = true;
    }
    bool windows_differ = false;   // shown, hidden or moved: the gauges in them with them
    if (config != nullptr) {
        composed_windows_.resize(config->windows.size());
        for (size_t i = 0; i < config->windows.size(); ++i) {
            WindowRecord now = window_record(panel, *config, i);
            WindowRecord& was = composed_windows_[i];
            if (!whole && (now.shown != was.shown || !same_rect(now.extent, was.extent) ||
                           !same_rect(now.screen, was.screen) || now.background != was.background ||
                           now.background_width != was.background_width ||
                           now.background_height != was.background_height || now.fill != was.fill ||
                           now.placeholders != was.placeholders)) {
                if (was.shown) add_dirty(was.extent);
                if (now.shown) add_dirty(now.extent);
                index_stale_ = true;
                windows_differ = true;
            }
            was = now;
        }
        if (composed_order_ != config->paint_order) composed_order_ = config->paint_order;
    } else {
        composed_windows_.clear();
        composed_order_.clear();
    }
    // Each shown gauge drawn again where it changed, unless the renderer
    // knows its picture is as a draw would make it (drawn in the cycle,
    // nothing changed since); the damages of all the draws come after.
    renderer_.begin_paint();
    composed_gauges_.resize(panel.gauges().size());
    // What a gauge's lighting and its renderer's records are told from: while
    // they stay, a gauge found current by the last paint, at the state stamp
    // and with the records it had then, still is. Such a gauge is told from
    // its first line and the painter's record alone.
    refresh_lighting(panel, config);
    Looks looks{config, config != nullptr ? config->darkness : 0.0, lights_on_, window_key_, renderer_.marks()};
    bool looks_same = !redraw && !list_changed && looks == composed_looks_;
    // While no kind's records or window moved since a walk that found
    // every gauge current, each still is, and in its place (gauges move
    // only with their windows), unless its stamp moved: then only the
    // gauges the panel says were stamped since are looked at, and when
    // none was, a steady panel is not walked at all.
    bool only_stamps = looks_same && !whole && !windows_differ && walk_settled_ &&
                       composed_gauges_.size() == panel.gauges().size() &&
                       renderer_.records_changes() == walked_records_ && panel.windows_changes() == walked_windows_;
    bool settled = only_stamps && Panel::stamps_issued() == walked_stamps_;
    std::span<const Panel::StampedGauge> stamped;
    bool some = only_stamps && !settled && panel.stamped_since(walked_stamps_, stamped);
    // Every gauge looked at would be found current by another look now.
    bool all_current = true;
    auto look_at = [&](size_t i) {
        PlacedGauge& gauge = *panel.gauges()[i];
        GaugeRecord now = gauge_record(gauge, panel.gauge_shown(gauge));
        GaugeRecord& was = composed_gauges_[i];
        if (now.shown) {
            bool current = looks_same && was.gauge == &gauge && was.drawn.stamp != 0 &&
                           was.drawn.stamp == gauge.state_stamp && was.window_id == now.window_id &&
                           was.rect.width == now.rect.width && was.rect.height == now.rect.height &&
                           GaugeRenderer::epoch_of(was.drawn.kind) == was.drawn.epoch;
            if (current) {
                now.drawn = was.drawn;
            } else {
                if (redraw) renderer_.mark_changed(gauge);
                Lighting lighting = lighting_of(panel, config, gauge);
                if (!renderer_.known_current(gauge, lighting)) renderer_.draw(gauge, lighting);
                now.drawn = renderer_.drawn_from(gauge);
                // One the renderer did not draw at this stamp is looked at again.
                if (now.drawn.stamp == 0 || now.drawn.stamp != gauge.state_stamp ||
                    GaugeRenderer::epoch_of(now.drawn.kind) != now.drawn.epoch)
                    all_current = false;
            }
        }
        if (!whole && (now.shown != was.shown || now.window_id != was.window_id || !same_rect(now.rect, was.rect))) {
            if (was.shown) add_dirty(was.rect);
            if (now.shown) add_dirty(now.rect);
            index_stale_ = true;
        }
        was = now;
    };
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
            look_at(panel.position_of(*stamped[k].gauge));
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
            look_at(i);
        }
    }
    if (!settled) walk_settled_ = all_current;
    walked_stamps_ = Panel::stamps_issued();
    walked_records_ = renderer_.records_changes();
    walked_windows_ = panel.windows_changes();
    renderer_.take_damages([&](const PlacedGauge& gauge, const Rect& damage, const Image& picture) {
        if (whole || !panel.gauge_shown(gauge)) return;
        int x = gauge.x - origin_x_, y = gauge.y - origin_y_;
        add_dirty({x + damage.x, y + damage.y, damage.width, damage.height}, {&picture, x, y});
    });
    // Those joined into others are dropped, the rest kept in the order added.
    if (dirty_tiles_) {
        tiles_to_rects();
    } else {
        size_t kept = 0;
        for (size_t i = 0; i < dirty_.size(); ++i)
            if (!dirty_[i].empty()) dirty_[kept] = dirty_[i], dirty_hints_[kept++] = dirty_hints_[i];
        dirty_.resize(kept);
        dirty_hints_.resize(kept);
    }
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
    if (index_stale_ && !dirty_.empty()) build_index(panel, config);
    changed_area_ = {};
    composed_pixels_ = 0;
    // A gauge's picture was drawn long before on a large panel, and its
    // record and rows have left the cache: asked for two rectangles ahead,
    // the record, and one ahead, through it, the rows.
    bool hinted = dirty_hints_.size() == dirty_.size();
    for (size_t i = 0; i < dirty_.size(); ++i) {
        const Rect& rect = dirty_[i];
        if (hinted) {
            if (i + 2 < dirty_.size()) prefetch_hinted(i + 2, 0);
            if (i + 1 < dirty_.size()) prefetch_hinted(i + 1, 1);
        }
        compose(config, rect);
        changed_area_ = bounding(changed_area_, rect);
        composed_pixels_ += area_of(rect);
    }
    return image_;
}

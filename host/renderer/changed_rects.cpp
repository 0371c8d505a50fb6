#include "changed_rects.h"

#include <algorithm>

#include "host/core/core.h"

namespace {

// Past this many rectangles they become tiles sooner when they cover much
// of the picture. A list composes only what changed, where a tile composes
// all it holds; but each rectangle is composed on its own, and past some
// thousands the tiles of a full screen cost less: then tiles compose little
// more than the rectangles do, and what two rectangles share only once.
constexpr size_t LIST_SHORT = 256;
// Rectangles over more cells than this are looked at for every rectangle
// added, not listed in the cells.
constexpr long long LARGE_CELLS = 64;

}  // namespace

void ChangedRects::begin(int width, int height) {
    width_ = width;
    height_ = height;
    columns_ = (width + TILE - 1) / TILE;
    rows_ = (height + TILE - 1) / TILE;
    clear();
    tiled_ = false;
}

void ChangedRects::add(const Rect& rect) { add(rect, Hint{}); }

void ChangedRects::add(const Rect& rect, const Hint& hint) {
    Rect image{0, 0, width_, height_};
    Rect piece = intersect(rect, image);
    if (piece.empty()) return;
    if (tiled_) return mark_tiles(piece);
    if (cells_.size() != static_cast<size_t>(columns_) * rows_) {
        cells_.clear();
        cells_.resize(static_cast<size_t>(columns_) * rows_);
    }
    // Joined with a kept rectangle when the two overlap or touch, and
    // joining them adds no more than their overlap; again, as the joined
    // one may join others. Those that touch it lie in the cells of the
    // piece grown by a pixel.
    enum class Met { apart, joined, inside };
    auto meet = [&](std::uint32_t index) {
        if (met_[index] == look_) return Met::apart;
        met_[index] = look_;
        Rect& kept = rects_[index];
        if (kept.empty()) return Met::apart;
        if (contains(kept, piece)) return Met::inside;
        Rect both = bounding(kept, piece);
        if (!contains(piece, kept) && area_of(both) > area_of(kept) + area_of(piece) - area_of(intersect(kept, piece)))
            return Met::apart;
        piece = both;
        area_ -= area_of(kept);
        kept = {};
        --kept_;
        return Met::joined;
    };
    for (Met met = Met::joined; met == Met::joined;) {
        met = Met::apart;
        ++look_;
        for (size_t i = 0; i < large_.size() && met == Met::apart; ++i) met = meet(large_[i]);
        Rect near = intersect({piece.x - 1, piece.y - 1, piece.width + 2, piece.height + 2}, image);
        CellSpan cells = cells_of(near, TILE);
        for (int row = cells.top; row <= cells.bottom && met == Met::apart; ++row)
            for (int column = cells.left; column <= cells.right && met == Met::apart; ++column) {
                const std::vector<std::uint32_t>& listed = cells_[static_cast<size_t>(row) * columns_ + column];
                for (size_t i = 0; i < listed.size() && met == Met::apart; ++i) met = meet(listed[i]);
            }
        if (met == Met::inside) return;
    }
    auto index = static_cast<std::uint32_t>(rects_.size());
    rects_.push_back(piece);
    hints_.push_back(hint);
    met_.push_back(0);
    ++kept_;
    area_ += area_of(piece);
    note_cells(index);
    bool wide = kept_ > LIST_SHORT && area_ * 4 > area_of(image);
    if (kept_ <= limit_ && !wide) return;
    tiled_ = true;
    tiles_.assign(static_cast<size_t>(columns_) * rows_, 0);
    for (const Rect& kept : rects_)
        if (!kept.empty()) mark_tiles(kept);
    clear();
}

void ChangedRects::finish() {
    if (tiled_) return tiles_to_rects();
    size_t kept = 0;
    for (size_t i = 0; i < rects_.size(); ++i)
        if (!rects_[i].empty()) rects_[kept] = rects_[i], hints_[kept++] = hints_[i];
    rects_.resize(kept);
    hints_.resize(kept);
}

void ChangedRects::prefetch(size_t index, int step) const {
    const Hint& hint = hints_[index];
    if (hint.image == nullptr) return;
    const Image& image = *hint.image;
    if (step == 0) {
        prefetch_bytes(&image, sizeof image);
        return;
    }
    // The runs of the rows the rectangle crosses.
    const Rect& rect = rects_[index];
    int first = std::max(rect.y - hint.y, 0), last = std::min(rect.bottom() - hint.y, image.height);
    if (first >= last || !image.indexed) return;
    prefetch_bytes(image.row_first_run.data() + first, static_cast<size_t>(last - first + 1) * sizeof(int));
    prefetch_bytes(image.runs.data(), std::min<size_t>(image.runs.size() * sizeof(Image::Run), 256));
}

void ChangedRects::note_cells(std::uint32_t index) {
    const Rect& rect = rects_[index];
    CellSpan cells = cells_of(rect, TILE);
    if (cells.count() > LARGE_CELLS) {
        large_.push_back(index);
        return;
    }
    for (int row = cells.top; row <= cells.bottom; ++row)
        for (int column = cells.left; column <= cells.right; ++column) {
            size_t cell = static_cast<size_t>(row) * columns_ + column;
            if (cells_[cell].empty()) cells_used_.push_back(cell);
            cells_[cell].push_back(index);
        }
}

void ChangedRects::clear() {
    rects_.clear();
    hints_.clear();
    met_.clear();
    large_.clear();
    for (size_t cell : cells_used_) cells_[cell].clear();
    cells_used_.clear();
    kept_ = 0;
    area_ = 0;
}

void ChangedRects::mark_tiles(const Rect& rect) {
    CellSpan cells = cells_of(rect, TILE);
    for (int row = cells.top; row <= cells.bottom; ++row)
        std::fill_n(tiles_.begin() + static_cast<std::ptrdiff_t>(row) * columns_ + cells.left,
                    cells.right - cells.left + 1, std::uint8_t{1});
}

// Each row's runs of changed tiles, a run joined with the one of the
// same columns in the row above.
void ChangedRects::tiles_to_rects() {
    rects_.clear();
    hints_.clear();
    open_runs_.clear();
    for (int row = 0; row < rows_; ++row) {
        next_runs_.clear();
        const std::uint8_t* tiles = tiles_.data() + static_cast<size_t>(row) * columns_;
        for (int column = 0; column < columns_;) {
            if (tiles[column] == 0) {
                ++column;
                continue;
            }
            int end = column;
            while (end < columns_ && tiles[end] != 0) ++end;
            Rect run = intersect({column * TILE, row * TILE, (end - column) * TILE, TILE}, {0, 0, width_, height_});
            auto above = std::find_if(open_runs_.begin(), open_runs_.end(), [&](size_t i) {
                return rects_[i].x == run.x && rects_[i].width == run.width;
            });
            if (above != open_runs_.end()) {
                rects_[*above].height += run.height;
                next_runs_.push_back(*above);
            } else {
                next_runs_.push_back(rects_.size());
                rects_.push_back(run);
            }
            column = end;
        }
        std::swap(open_runs_, next_runs_);
    }
}

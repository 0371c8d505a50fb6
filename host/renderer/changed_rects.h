// The rectangles of a kept picture that a paint composes again, merged as
// they are added: a list of rectangles, none inside another, overlapping
// or touching ones joined where that adds little; past a limit of them
// (fewer when they cover much of the picture), the tiles of a grid they
// meet. A grid over the picture lists the rectangles near each cell, so a
// new one is compared only with those near it.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"

class ChangedRects {
public:
    // Tiles of the changed area: small enough that a needle's change
    // composes little more than itself.
    static constexpr int TILE = 32;
    // Changed rectangles kept as a list up to this many by default.
    static constexpr size_t LIST_MAX = 4096;

    // A gauge's damage names the gauge's picture and where it lies: the
    // picture composing reads first, asked for a little ahead.
    struct Hint {
        const Image* image = nullptr;
        int x = 0, y = 0;
    };

    ChangedRects() = default;
    void set_limit(size_t limit) { limit_ = limit; }

    // Starts a list over a picture of width x height, empty.
    void begin(int width, int height);
    // The part of rect inside the picture.
    void add(const Rect& rect, const Hint& hint);
    void add(const Rect& rect);
    // Ends the list: those joined into others dropped, the rest in the
    // order added, or the tiles marked as rectangles.
    void finish();

    const std::vector<Rect>& rects() const { return rects_; }
    // Asks for what composing rectangle index reads first: step 0 its
    // picture's record, 1 through it the rows it crosses.
    void prefetch(size_t index, int step) const;
    // Every rectangle has its hint (none are tiles).
    bool hinted() const { return hints_.size() == rects_.size(); }

private:
    void note_cells(std::uint32_t index);
    void clear();
    void mark_tiles(const Rect& rect);
    void tiles_to_rects();

    int width_ = 0, height_ = 0;
    int columns_ = 0, rows_ = 0;
    size_t limit_ = LIST_MAX;
    std::vector<Rect> rects_;
    std::vector<Hint> hints_;   // beside rects_, while it holds rectangles, not tiles
    // While a paint adds them: the rectangles in each cell (by index; one
    // joined into another is left empty there), those over many cells
    // listed apart, the cells that list any, and the last look each
    // rectangle was met in.
    std::vector<std::vector<std::uint32_t>> cells_;
    std::vector<std::uint32_t> large_;
    std::vector<size_t> cells_used_;
    std::vector<std::uint32_t> met_;
    std::uint32_t look_ = 0;
    size_t kept_ = 0;          // rectangles not joined into another
    long long area_ = 0;       // their pixels, what they share counted for each
    bool tiled_ = false;
    std::vector<std::uint8_t> tiles_;
    std::vector<size_t> open_runs_, next_runs_;   // tiles_to_rects: the runs that may grow down
};

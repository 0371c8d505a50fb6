// Pictures as the host keeps them: RGBA, 8 bits a channel, row by row from
// the top. Decoded from a module's bitmap resources and scaled to the size
// a gauge is placed at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    int source_bits = 0;                 // 8 or 24, as the resource holds it
    int palette_size = 0;                // 8-bit resources only
    std::vector<std::uint32_t> pixels;   // 0xAABBGGRR in memory order R, G, B, A
    // A number given once, when a PictureCache made the picture from a
    // module's bitmap at a size; copies keep it, so whoever prepares
    // pictures for drawing can share them by it without reading a pixel.
    // 0: made otherwise (decoded, scaled or set by hand), shared by nothing.
    std::uint64_t origin = 0;

    bool empty() const { return width == 0 || height == 0; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Decodes a DIB as Windows keeps bitmap resources (BITMAPINFOHEADER,
// palette, bits; no file header). 8- and 24-bit uncompressed only.
std::optional<Picture> decode_dib(const void* bytes, std::uint32_t size, std::string* error = nullptr);

// The width and height a DIB declares, checked as decode_dib checks them,
// without decoding its bits.
struct DibSize {
    int width = 0, height = 0;
};
std::optional<DibSize> dib_size(const void* bytes, std::uint32_t size, std::string* error = nullptr);

// Decodes a .bmp file: the file header ("BM", the offset of the bits),
// then a DIB as decode_dib reads it.
std::optional<Picture> decode_bmp_file(const void* bytes, std::size_t size, std::string* error = nullptr);

// Nearest-neighbour scaling to an exact size.
Picture scale_picture(const Picture& source, int width, int height);

// Pictures made once and handed to every gauge that shows the same one: by
// owner (a module), bitmap id and size, each given an origin no other
// picture made in the process has. What it holds is bounded; past the
// bound it starts afresh, pictures handed out staying valid.
class PictureCache {
public:
    explicit PictureCache(long long max_pixels) : max_pixels_(max_pixels) {}

    // The kept picture, else make's (nullopt: none, not kept).
    std::shared_ptr<const Picture> get(const void* owner, std::uint32_t id, int width, int height,
                                       const std::function<std::optional<Picture>()>& make);
    // Forgets every picture of an owner (a module unloaded: its handle may come back).
    void forget(const void* owner);
    long long pixels() const { return pixels_; }

private:
    struct Key {
        const void* owner;
        std::uint32_t id;
        int width, height;
        bool operator==(const Key& other) const {
            return owner == other.owner && id == other.id && width == other.width && height == other.height;
        }
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    std::unordered_map<Key, std::shared_ptr<const Picture>, KeyHash> kept_;
    long long max_pixels_;
    long long pixels_ = 0;
};

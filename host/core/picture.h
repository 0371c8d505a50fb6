// Pictures as the host keeps them: RGBA, 8 bits a channel, row by row from
// the top. Decoded from a module's bitmap resources and scaled to the size
// a gauge is placed at.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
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

// A picture held, never changed once made, shared by whatever holds a copy:
// the gauges that show one bitmap at one size hold its pixels once. Null
// reads as the empty picture.
class SharedPicture {
public:
    SharedPicture() = default;
    SharedPicture(Picture picture) : shared_(std::make_shared<const Picture>(std::move(picture))) {}
    SharedPicture(std::shared_ptr<const Picture> picture) : shared_(std::move(picture)) {}

    const Picture& operator*() const { return shared_ != nullptr ? *shared_ : empty_picture(); }
    const Picture* operator->() const { return &**this; }
    operator const Picture&() const { return **this; }

private:
    static const Picture& empty_picture();
    std::shared_ptr<const Picture> shared_;
};

// The pictures of an icon or a moving image, held as SharedPicture holds
// one, in a single pointer: every gauge that shows the same pictures in the
// same order can hold one list (PictureCache::share). Empty by default.
class SharedPictures {
public:
    SharedPictures() = default;
    SharedPictures(std::vector<SharedPicture> pictures);
    SharedPictures(std::initializer_list<SharedPicture> pictures) : SharedPictures(std::vector<SharedPicture>(pictures)) {}
    SharedPictures(const SharedPictures& other) noexcept : body_(other.body_) {
        if (body_ != nullptr) body_->references.fetch_add(1, std::memory_order_relaxed);
    }
    SharedPictures(SharedPictures&& other) noexcept : body_(other.body_) { other.body_ = nullptr; }
    SharedPictures& operator=(SharedPictures other) noexcept {
        std::swap(body_, other.body_);
        return *this;
    }
    ~SharedPictures() { clear(); }

    void clear() noexcept;
    size_t size() const { return body_ != nullptr ? body_->pictures.size() : 0; }
    bool empty() const { return size() == 0; }
    const SharedPicture* data() const { return body_ != nullptr ? body_->pictures.data() : nullptr; }
    const SharedPicture* begin() const { return data(); }
    const SharedPicture* end() const { return data() + size(); }
    const SharedPicture& operator[](size_t n) const { return body_->pictures[n]; }
    const SharedPicture& front() const { return body_->pictures.front(); }

private:
    struct Body {
        std::atomic<long> references{1};
        std::vector<SharedPicture> pictures;
    };
    Body* body_ = nullptr;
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
    // One list for the same pictures in the same order, made from pictures
    // this cache keeps; a list holding any other is made afresh.
    SharedPictures share(const std::vector<SharedPicture>& pictures);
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
    // The lists shared, by the pictures they hold, in order.
    struct ListHash {
        std::size_t operator()(const std::vector<const Picture*>& pictures) const;
    };
    std::unordered_map<std::vector<const Picture*>, SharedPictures, ListHash> lists_;
    long long max_pixels_;
    long long pixels_ = 0;
};

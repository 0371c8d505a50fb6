/*
 * Checks and decodes 8- and 24-bit uncompressed DIBs into RGBA pictures, scales them, and keeps
 * the results so that gauges can share one copy. Header checks sit in read_layout, which runs
 * before a size is reported or a pixel is read; a .bmp file is first reduced to a plain DIB and
 * then takes the same path. PictureCache calls back for a picture it lacks, stamps it with an
 * origin and hands it out by shared pointer, so emptying the cache leaves pictures in use alive.
 * Its lists of pictures are keyed by address, which holds because each kept list owns the pictures
 * its key points at.
 */
#include "picture.h"

#include <atomic>
#include <cstring>

namespace {

// The top byte is widened before its shift: as a plain int, a value of 128 or more shifted by 24
// would reach the sign bit.
std::uint32_t read_u32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t read_u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t rgba(unsigned r, unsigned g, unsigned b) { return r | g << 8 | b << 16 | 0xFF000000u; }

// Always returns false, so a bool function can return it directly; those returning an optional
// discard it with a comma and give nullopt.
bool fail(std::string* error, const char* message) {
    if (error != nullptr) *error = message;
    return false;
}

// What a DIB's header declares, once it has been checked against the bytes.
struct DibLayout {
    int width = 0, height = 0;
    bool bottom_up = true;
    std::uint16_t bits = 0;
    std::uint32_t header_size = 0, palette_size = 0;
    std::uint64_t stride = 0;
};

constexpr std::uint32_t CORE_HEADER_SIZE = 12;
const char* const CORE_HEADER_REFUSED = "bitmaps with the 12-byte core header are not supported";

// The order of the checks matters: each field is read only once size is known to cover it, and the
// 12-byte header is refused before the 40-byte test so that it gets its own message. The layout is
// filled in only after every check has passed, so on failure it keeps its defaults.
bool read_layout(const unsigned char* bytes, std::uint32_t size, DibLayout& layout, std::string* error) {
    if (bytes == nullptr || size < 4) return fail(error, "shorter than a bitmap header");
    std::uint32_t header_size = read_u32(bytes);
    if (header_size == CORE_HEADER_SIZE) return fail(error, CORE_HEADER_REFUSED);
    if (size < 40) return fail(error, "shorter than a bitmap header");
    if (header_size < 40 || header_size > size) return fail(error, "bad bitmap header size");
    // Wide enough that the top-down sign comes off even at INT32_MIN.
    std::int64_t width = static_cast<std::int32_t>(read_u32(bytes + 4));
    std::int64_t height = static_cast<std::int32_t>(read_u32(bytes + 8));
    std::uint16_t bits = read_u16(bytes + 14);
    std::uint32_t compression = read_u32(bytes + 16);
    std::uint32_t colours_used = read_u32(bytes + 32);
    if (compression != 0) return fail(error, "compressed bitmaps are not supported");
    if (bits != 8 && bits != 24) return fail(error, "only 8- and 24-bit bitmaps are supported");
    // A positive height means the last row is stored first. The sign is noted here because the
    // next line drops it; a height of zero is refused just after.
    layout.bottom_up = height > 0;
    if (height < 0) height = -height;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return fail(error, "bad bitmap dimensions");

    // An 8-bit bitmap that declares 0 colours has the full 256; a 24-bit one is taken to have no
    // palette, whatever it declares.
    std::uint32_t palette_size = bits == 8 ? (colours_used != 0 ? colours_used : 256) : 0;
    if (palette_size > 256) return fail(error, "palette larger than 256 colours");
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, stored as 16.
    std::uint64_t stride = (std::uint64_t(width) * bits / 8 + 3) & ~std::uint64_t(3);
    // Summed in 64 bits, since a header size near the 32-bit limit would otherwise wrap and pass
    // the test below.
    std::uint64_t needed = header_size + std::uint64_t(palette_size) * 4 + stride * std::uint64_t(height);
    if (needed > size) return fail(error, "the bitmap's bits run past its end");
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);
    layout.bits = bits;
    layout.header_size = header_size;
    layout.palette_size = palette_size;
    layout.stride = stride;
    return true;
}

}  // namespace

std::optional<DibSize> dib_size(const void* data, std::uint32_t size, std::string* error) {
    DibLayout layout;
    if (!read_layout(static_cast<const unsigned char*>(data), size, layout, error)) return std::nullopt;
    return DibSize{layout.width, layout.height};
}

std::optional<Picture> decode_dib(const void* data, std::uint32_t size, std::string* error) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    DibLayout layout;
    if (!read_layout(bytes, size, layout, error)) return std::nullopt;
    int width = layout.width, height = layout.height, bits = layout.bits;
    bool bottom_up = layout.bottom_up;
    std::uint32_t palette_size = layout.palette_size;
    std::uint64_t palette_bytes = std::uint64_t(palette_size) * 4, stride = layout.stride;

    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.source_bits = bits;
    picture.palette_size = static_cast<int>(palette_size);
    picture.pixels.resize(static_cast<size_t>(width) * height);
    const unsigned char* palette = bytes + layout.header_size;
    const unsigned char* rows = palette + palette_bytes;
    for (int y = 0; y < height; ++y) {
        // Output runs from the top, so for a bottom-up bitmap of height 3, y = 0 reads stored row
        // 2.
        const unsigned char* row = rows + stride * (bottom_up ? height - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t colour;
            if (bits == 8) {
                unsigned index = row[x];
                // Pixel bytes are not covered by the header checks: an index past a short palette
                // becomes opaque black instead of reading beyond the entries. Entries are stored
                // blue, green, red, hence the reversed order.
                const unsigned char* entry = index < palette_size ? palette + index * 4 : nullptr;
                colour = entry != nullptr ? rgba(entry[2], entry[1], entry[0]) : rgba(0, 0, 0);
            } else {
                const unsigned char* p = row + x * 3;
                colour = rgba(p[2], p[1], p[0]);
            }
            picture.pixels[static_cast<size_t>(y) * width + x] = colour;
        }
    }
    return picture;
}

std::optional<Picture> decode_bmp_file(const void* data, std::size_t size, std::string* error) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    constexpr std::size_t FILE_HEADER = 14;
    if (bytes == nullptr || size < FILE_HEADER + 4 || bytes[0] != 'B' || bytes[1] != 'M')
        return fail(error, "not a BMP file"), std::nullopt;
    // decode_dib takes a 32-bit size, so this keeps the casts below from cutting the length short.
    if (size > 0xFFFFFFFFu) return fail(error, "too large for a BMP file"), std::nullopt;
    std::uint32_t header_size = read_u32(bytes + FILE_HEADER);
    if (header_size == CORE_HEADER_SIZE) return fail(error, CORE_HEADER_REFUSED), std::nullopt;
    if (size < FILE_HEADER + 40) return fail(error, "shorter than a bitmap header"), std::nullopt;
    std::uint32_t bits_at = read_u32(bytes + 10);
    std::uint16_t bits = read_u16(bytes + FILE_HEADER + 14);
    std::uint32_t colours_used = read_u32(bytes + FILE_HEADER + 32);
    if (header_size < 40 || header_size > size - FILE_HEADER) return fail(error, "bad bitmap header size"), std::nullopt;
    if (bits == 8 && colours_used > 256) return fail(error, "palette larger than 256 colours"), std::nullopt;
    std::uint64_t palette_bytes = bits == 8 ? std::uint64_t(colours_used != 0 ? colours_used : 256) * 4 : 0;
    // Where the bits start if nothing lies between them and the palette: with a 40-byte header and
    // 256 colours, 14 + 40 + 1024 = 1078. An offset of 0 in the file header is read as this same
    // place.
    std::uint64_t packed_at = FILE_HEADER + header_size + palette_bytes;
    if (packed_at > size) return fail(error, "the bitmap's palette runs past the end of the file"), std::nullopt;
    if (bits_at == packed_at || bits_at == 0)
        return decode_dib(bytes + FILE_HEADER, static_cast<std::uint32_t>(size - FILE_HEADER), error);
    // Bits elsewhere than right after the palette: lay them out as a DIB.
    if (bits_at < packed_at) return fail(error, "the bitmap's bits start inside its header or palette"), std::nullopt;
    if (bits_at > size) return fail(error, "the bitmap's bits start past the end of the file"), std::nullopt;
    // Header and palette are copied first and the bits appended, which closes the gap, as
    // decode_dib looks for the bits directly after the palette. The checks above keep both ranges
    // inside the file.
    std::vector<unsigned char> dib(bytes + FILE_HEADER, bytes + packed_at);
    dib.insert(dib.end(), bytes + bits_at, bytes + size);
    return decode_dib(dib.data(), static_cast<std::uint32_t>(dib.size()), error);
}

const Picture& SharedPicture::empty_picture() {
    static const Picture empty;
    return empty;
}

// An empty list allocates nothing and keeps a null body. Otherwise the new body's count already
// starts at 1, for this holder.
SharedPictures::SharedPictures(std::vector<SharedPicture> pictures) {
    if (pictures.empty()) return;
    body_ = new Body;
    body_->pictures = std::move(pictures);
}

void SharedPictures::clear() noexcept {
    // fetch_sub returns the count before the decrement, so 1 means this was the last holder. The
    // acquire-release order makes other holders' use of the body finish before it is deleted.
    if (body_ != nullptr && body_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete body_;
    body_ = nullptr;
}

Picture scale_picture(const Picture& source, int width, int height) {
    // An unchanged size gives a plain copy, origin included; a scaled picture has other pixels, so
    // its origin is set to 0 below.
    if (width == source.width && height == source.height) return source;
    Picture scaled;
    scaled.width = width > 0 ? width : 0;
    scaled.height = height > 0 ? height : 0;
    scaled.source_bits = source.source_bits;
    scaled.palette_size = source.palette_size;
    scaled.origin = 0;
    scaled.pixels.resize(static_cast<size_t>(scaled.width) * scaled.height);
    if (source.empty()) return scaled;
    for (int y = 0; y < scaled.height; ++y) {
        // Rounds down, so the result stays below source.height: scaling 2 rows to 4 reads rows 0,
        // 0, 1, 1. The product is taken in 64 bits to avoid overflow.
        int sy = static_cast<int>(static_cast<long long>(y) * source.height / scaled.height);
        for (int x = 0; x < scaled.width; ++x) {
            int sx = static_cast<int>(static_cast<long long>(x) * source.width / scaled.width);
            scaled.pixels[static_cast<size_t>(y) * scaled.width + x] = source.at(sx, sy);
        }
    }
    return scaled;
}

std::size_t PictureCache::KeyHash::operator()(const Key& key) const {
    std::size_t hash = std::hash<const void*>()(key.owner);
    for (std::uint64_t field : {std::uint64_t(key.id), std::uint64_t(std::uint32_t(key.width)), std::uint64_t(std::uint32_t(key.height))})
        hash = (hash ^ field) * 0x100000001B3ull + (hash >> 29);
    return hash;
}

// When make gives nothing, null is returned and nothing is remembered, so the next request calls
// make again. A picture larger than the whole bound is handed out but not kept.
std::shared_ptr<const Picture> PictureCache::get(const void* owner, std::uint32_t id, int width, int height,
                                                 const std::function<std::optional<Picture>()>& make) {
    Key key{owner, id, width, height};
    if (auto found = kept_.find(key); found != kept_.end()) return found->second;
    std::optional<Picture> made = make();
    if (!made) return nullptr;
    // Unique over every cache in the process, whichever thread made it.
    static std::atomic<std::uint64_t> last_origin{0};
    made->origin = ++last_origin;
    long long size = static_cast<long long>(made->pixels.size());
    // Room is made by dropping everything, not by picking entries. The lists go too, as they hold
    // references that would keep the dropped pictures in memory.
    if (pixels_ + size > max_pixels_) {
        kept_.clear();
        lists_.clear();
        pixels_ = 0;
    }
    auto picture = std::make_shared<const Picture>(std::move(*made));
    if (size <= max_pixels_) {
        kept_.emplace(key, picture);
        pixels_ += size;
    }
    return picture;
}

std::size_t PictureCache::ListHash::operator()(const std::vector<const Picture*>& pictures) const {
    std::size_t hash = pictures.size();
    for (const Picture* picture : pictures) hash = (hash ^ std::hash<const void*>()(picture)) * 0x100000001B3ull + (hash >> 29);
    return hash;
}

SharedPictures PictureCache::share(const std::vector<SharedPicture>& pictures) {
    // Only lists of pictures kept here: a list kept would otherwise hold
    // a picture the cache let go of.
    std::vector<const Picture*> key;
    key.reserve(pictures.size());
    for (const SharedPicture& picture : pictures) {
        // A null SharedPicture also ends here, since it reads as the empty picture, whose origin
        // is 0.
        if (picture->origin == 0 || static_cast<long long>(picture->pixels.size()) > max_pixels_) return SharedPictures(pictures);
        key.push_back(&*picture);
    }
    // The key is moved from only when it is inserted; if the list is already there, the stored one
    // is returned and its reference count goes up.
    auto [kept, added] = lists_.try_emplace(std::move(key));
    if (added) kept->second = SharedPictures(pictures);
    return kept->second;
}

// All lists are dropped, whichever owner they belong to, since keys do not record owners; share
// builds them again on demand. pixels_ is lowered with each erased picture so that it stays the
// sum over kept_.
void PictureCache::forget(const void* owner) {
    lists_.clear();
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (it->first.owner == owner) {
            pixels_ -= static_cast<long long>(it->second->pixels.size());
            it = kept_.erase(it);
        } else {
            ++it;
        }
    }
}

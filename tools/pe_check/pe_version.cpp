// The version resource: a tree of nodes, each a length, a value length, a
// type, a UTF-16 key and a value, then its children, every part on a
// 4-byte boundary of the resource. The root is "VS_VERSION_INFO" with the
// fixed file information as its value; "StringFileInfo" holds string
// tables, each of "key" = "value" strings.
#include <algorithm>

#include "pe_image.h"

namespace {

constexpr std::uint32_t FIXED_INFO_SIGNATURE = 0xFEEF04BD;
constexpr std::size_t FIXED_INFO_BYTES = 52;
constexpr int MAX_DEPTH = 3;   // root, StringFileInfo, string table, then strings

struct Node {
    std::string key;
    std::vector<std::uint8_t> value;
    bool text = false;
    std::vector<Node> children;
};

class VersionReader {
public:
    explicit VersionReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    // The node at offset, within end; its children up to its own length.
    Node node(std::size_t at, std::size_t end, int depth) const {
        std::size_t length = u16(at, end);
        if (length < 6 || length > end - at) throw PeError("the version resource's node lengths disagree");
        end = at + length;
        std::size_t value_length = u16(at + 2, end);
        Node read;
        read.text = u16(at + 4, end) == 1;
        std::size_t cursor = at + 6;
        for (;; cursor += 2) {
            std::uint16_t unit = u16(cursor, end);
            if (unit == 0) break;
            read.key += unit < 0x80 ? char(unit) : '?';
        }
        cursor = std::min(aligned(cursor + 2), end);
        // A text value's length counts characters (some writers count
        // bytes: it is held to the node); a binary one's bytes.
        std::size_t value_bytes = read.text ? std::min(value_length * 2, end - cursor) : value_length;
        if (value_bytes > end - cursor) throw PeError("a version value runs past its node");
        read.value.assign(bytes_.begin() + std::ptrdiff_t(cursor), bytes_.begin() + std::ptrdiff_t(cursor + value_bytes));
        cursor = aligned(cursor + value_bytes);
        while (cursor + 6 <= end) {
            if (depth >= MAX_DEPTH) throw PeError("the version resource nests too deep");
            Node child = node(cursor, end, depth + 1);
            cursor = aligned(cursor + u16(cursor, end));
            read.children.push_back(std::move(child));
        }
        return read;
    }

    static std::uint32_t u32_of(const std::vector<std::uint8_t>& bytes, std::size_t at) {
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
               std::uint32_t(bytes[at + 3]) << 24;
    }

private:
    std::uint16_t u16(std::size_t at, std::size_t end) const {
        if (at + 2 > end || at + 2 > bytes_.size()) throw PeError("the version resource is cut short");
        return std::uint16_t(bytes_[at] | bytes_[at + 1] << 8);
    }
    static std::size_t aligned(std::size_t at) { return (at + 3) & ~std::size_t(3); }

    const std::vector<std::uint8_t>& bytes_;
};

std::string text_of(const std::vector<std::uint8_t>& value) {
    std::string text;
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
        std::uint16_t unit = std::uint16_t(value[i] | value[i + 1] << 8);
        if (unit == 0) break;
        text += unit < 0x80 ? char(unit) : '?';
    }
    return text;
}

}  // namespace

const std::string* PeVersion::find(const std::string& key) const {
    for (const auto& [name, value] : strings)
        if (name == key) return &value;
    return nullptr;
}

std::optional<PeVersion> version_of(const PeImage& image) {
    const PeResource* resource = nullptr;
    for (const PeResource& candidate : image.resources)
        if (candidate.type == resource_id(PE_RESOURCE_VERSION)) resource = resource == nullptr ? &candidate : resource;
    if (resource == nullptr) return std::nullopt;
    VersionReader reader(resource->data);
    Node root = reader.node(0, resource->data.size(), 0);
    if (root.key != "VS_VERSION_INFO") throw PeError("the version resource is not a VS_VERSION_INFO");
    if (root.value.size() < FIXED_INFO_BYTES || VersionReader::u32_of(root.value, 0) != FIXED_INFO_SIGNATURE)
        throw PeError("the version resource has no fixed file information");
    PeVersion version;
    auto split = [&](std::size_t at, std::uint16_t* words) {
        std::uint32_t high = VersionReader::u32_of(root.value, at), low = VersionReader::u32_of(root.value, at + 4);
        words[0] = std::uint16_t(high >> 16), words[1] = std::uint16_t(high), words[2] = std::uint16_t(low >> 16),
        words[3] = std::uint16_t(low);
    };
    split(8, version.file_version);
    split(16, version.product_version);
    for (const Node& block : root.children) {
        if (block.key != "StringFileInfo") continue;
        for (const Node& table : block.children)
            for (const Node& string : table.children) version.strings.emplace_back(string.key, text_of(string.value));
    }
    return version;
}

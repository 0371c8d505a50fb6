/*
 * Turns the bytes of a PE32 image into a PeImage. The headers and the section table come first,
 * because the directory readers translate addresses in the image to file offsets through the
 * sections kept in the Reader. One Reader serves the whole parse: it checks each access against
 * the file and spends a shared budget, so work done for one table leaves less for the next. The
 * directory readers append to one PeImage, and a PeError on the way means that no partial image is
 * returned.
 */
#include "pe_image.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

constexpr std::uint16_t PE32_MAGIC = 0x10B;
constexpr std::uint16_t FILE_IS_DLL = 0x2000;
constexpr std::uint32_t DIRECTORY_EXPORT = 0, DIRECTORY_IMPORT = 1, DIRECTORY_RESOURCE = 2, DIRECTORY_DEBUG = 6,
                        DIRECTORY_TLS = 9;
constexpr std::uint32_t ENTRY_CODE_BYTES = 16;
constexpr std::uint32_t HIGH_BIT = 0x80000000u;
// Bounds on walks through tables the file itself sizes.
constexpr std::uint32_t MAX_ENTRIES = 65536;
// Directories at depths 0 and 1 lead to further directories, those at depth 2 to data.
constexpr int MAX_RESOURCE_DEPTH = 3;
// Tables may point into each other (entries sharing one data entry or one
// directory, imports sharing a thunk list): every byte read and every byte
// kept is charged against a budget proportional to the file, so such an
// image costs no more work and memory than a few readings of its bytes.
constexpr std::uint64_t WORK_PER_BYTE = 4, WORK_BASE = 65536;
// The most read_file takes; the modules are a small fraction of it.
constexpr std::uintmax_t MAX_FILE_BYTES = 64u << 20;

// parse fills this by position, so a change in the order of the fields must be made there too.
struct Section {
    std::uint32_t virtual_address, virtual_size, raw_offset, raw_size;
};

// Holds a reference to the caller's bytes, which must outlive it. The budget is mutable so that
// const reads can spend it; a file of 1000 bytes starts with 4 * 1000 + 65536 = 69536 units.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& bytes)
        : bytes_(bytes), budget_(WORK_PER_BYTE * bytes.size() + WORK_BASE) {}

    // Spends units of the budget (bytes read or kept); a PeError past it.
    void charge(std::uint64_t units) const {
        // Compared before subtracting: the budget is unsigned and would wrap round to a huge
        // value.
        if (units > budget_) throw PeError("the image's tables repeat each other past what its size allows");
        budget_ -= units;
    }

    std::uint8_t u8(std::uint64_t offset) const { return bytes_[check(offset, 1)]; }
    std::uint16_t u16(std::uint64_t offset) const {
        std::size_t at = check(offset, 2);
        return std::uint16_t(bytes_[at] | bytes_[at + 1] << 8);
    }
    std::uint32_t u32(std::uint64_t offset) const {
        std::size_t at = check(offset, 4);
        // Each byte is widened before its shift; as a plain int, a byte of 0x80 or more shifted by
        // 24 would not fit.
        return std::uint32_t(bytes_[at]) | std::uint32_t(bytes_[at + 1]) << 8 | std::uint32_t(bytes_[at + 2]) << 16 |
               std::uint32_t(bytes_[at + 3]) << 24;
    }
    // Reads up to a zero byte. A name of 4096 characters still passes, one more throws, and a name
    // cut off by the end of the file fails in u8.
    std::string text(std::uint64_t offset) const {
        std::string out;
        for (std::uint64_t at = offset;; ++at) {
            char c = char(u8(at));
            if (c == '\0') return out;
            if (out.size() >= 4096) throw PeError("a name has no end");
            out += c;
        }
    }
    // A size of 0 gives an empty vector, even at the very end of the file.
    std::vector<std::uint8_t> slice(std::uint64_t offset, std::uint32_t size) const {
        std::size_t at = check(offset, size);
        return {bytes_.begin() + std::ptrdiff_t(at), bytes_.begin() + std::ptrdiff_t(at + size)};
    }

    // The file offset of an address in the loaded image.
    std::uint64_t at_rva(std::uint32_t rva, std::uint32_t size = 1) const {
        for (const Section& section : sections) {
            // The larger size decides which section owns the address, so one in a section's
            // zero-filled tail is reported as not backed by the file, not as outside the sections.
            std::uint32_t span = std::max(section.virtual_size, section.raw_size);
            // The difference is compared, since virtual_address + span could overflow 32 bits; the
            // first test keeps the subtraction from wrapping.
            if (rva >= section.virtual_address && rva - section.virtual_address < span) {
                std::uint64_t into = rva - section.virtual_address;
                // With a section at 0x1000, raw_offset 0x400 and raw_size 0x200, four bytes at
                // 0x1010 give offset 0x410, while four at 0x11FE would end at 0x202 and throw.
                if (into + size > section.raw_size)
                    throw PeError("address 0x" + hex(rva) + " is not backed by the file");
                return std::uint64_t(section.raw_offset) + into;
            }
        }
        throw PeError("address 0x" + hex(rva) + " lies in no section");
    }

    static std::string hex(std::uint32_t value) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%X", value);
        return buffer;
    }

    // Must be filled before the first at_rva, which otherwise finds no section and throws.
    std::vector<Section> sections;

private:
    std::size_t check(std::uint64_t offset, std::uint64_t size) const {
        // The size is held against what remains after offset, so a huge offset or size cannot
        // overflow a sum.
        if (offset > bytes_.size() || size > bytes_.size() - offset)
            throw PeError("the file ends before offset " + std::to_string(offset + size));
        charge(size);
        return std::size_t(offset);
    }
    const std::vector<std::uint8_t>& bytes_;
    mutable std::uint64_t budget_;
};

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Joins two tables: each name is filed under the function slot its index gives, then each slot in
// use becomes an export numbered base + slot. With base 5, slot 2 is ordinal 7.
void read_exports(const Reader& in, std::uint32_t rva, PeImage& image) {
    std::uint64_t directory = in.at_rva(rva, 40);
    std::uint32_t base = in.u32(directory + 16), functions = in.u32(directory + 20), names = in.u32(directory + 24);
    // The limit also keeps the table sizes below within 32 bits.
    if (functions > MAX_ENTRIES || names > functions) throw PeError("the export directory is implausible");
    // An empty table's address is not translated, since it need not lie in a section.
    std::uint64_t addresses = functions ? in.at_rva(in.u32(directory + 28), functions * 4) : 0;
    std::uint64_t name_table = names ? in.at_rva(in.u32(directory + 32), names * 4) : 0;
    std::uint64_t name_ordinals = names ? in.at_rva(in.u32(directory + 36), names * 2) : 0;
    // Charged before the allocation, whose size comes from the file.
    in.charge(std::uint64_t(functions) * sizeof(std::string));
    std::vector<std::string> name_of(functions);
    for (std::uint32_t i = 0; i < names; ++i) {
        std::uint16_t index = in.u16(name_ordinals + i * 2);
        if (index >= functions) throw PeError("an export name points past the function table");
        name_of[index] = in.text(in.at_rva(in.u32(name_table + i * 4)));
    }
    // A zero address marks an unused ordinal. It is skipped without shifting the numbers of those
    // after it.
    for (std::uint32_t i = 0; i < functions; ++i)
        if (in.u32(addresses + i * 4) != 0) {
            in.charge(sizeof(PeExport) + name_of[i].size());
            image.exports.push_back({base + i, name_of[i]});
        }
}

// Two nested walks: 20-byte descriptors, one for each library, up to one whose fields read here
// are all zero, and within each the 4-byte thunks up to a zero.
void read_imports(const Reader& in, std::uint32_t rva, PeImage& image) {
    std::uint64_t descriptor = in.at_rva(rva, 20);
    for (std::uint32_t n = 0;; ++n, descriptor += 20) {
        if (n >= MAX_ENTRIES) throw PeError("the import directory has no end");
        std::uint32_t lookup = in.u32(descriptor), name = in.u32(descriptor + 12), bound = in.u32(descriptor + 16);
        if (lookup == 0 && name == 0 && bound == 0) return;
        std::string library = in.text(in.at_rva(name));
        // Some linkers leave the lookup table out; the address table then holds the same entries
        // in the file.
        std::uint64_t thunk = in.at_rva(lookup != 0 ? lookup : bound, 4);
        for (std::uint32_t k = 0;; ++k, thunk += 4) {
            if (k >= MAX_ENTRIES) throw PeError("the imports of " + library + " have no end");
            std::uint32_t entry = in.u32(thunk);
            if (entry == 0) break;
            PeImport import{library, std::nullopt, ""};
            // 0x80000001 is ordinal 1; without the high bit the entry is the address of a two-byte
            // hint and a name.
            if (entry & HIGH_BIT)
                import.ordinal = std::uint16_t(entry & 0xFFFF);
            else
                import.name = in.text(in.at_rva(entry, 3) + 2);  // after the hint
            // Each import keeps its own copy of the library's name, so its length is charged every
            // time.
            in.charge(sizeof(PeImport) + library.size() + import.name.size());
            image.imports.push_back(import);
        }
    }
}

// The entry point's first bytes, fewer where its section's file data ends.
std::vector<std::uint8_t> read_entry_code(const Reader& in, std::uint32_t rva) {
    for (const Section& section : in.sections) {
        if (rva < section.virtual_address || rva - section.virtual_address >= section.raw_size) continue;
        // An entry point 0x1F8 into a section with 0x200 bytes of file data gives 8 bytes, not 16.
        std::uint32_t available = std::min(ENTRY_CODE_BYTES, section.raw_size - (rva - section.virtual_address));
        return in.slice(in.at_rva(rva, available), available);
    }
    throw PeError("the entry point 0x" + Reader::hex(rva) + " lies in no section's file data");
}

// With the high bit set, the rest of the field is an offset from the start of the resource section
// to a counted UTF-16 string; otherwise its low 16 bits are the id.
PeResourceName resource_name(const Reader& in, std::uint64_t section, std::uint32_t field) {
    if (!(field & HIGH_BIT)) return resource_id(field & 0xFFFF);
    std::uint64_t at = section + (field & ~HIGH_BIT);
    std::uint16_t length = in.u16(at);
    std::string text;
    for (std::uint16_t i = 0; i < length; ++i) {
        std::uint16_t unit = in.u16(at + 2 + i * 2u);
        text += unit < 0x80 ? char(unit) : '?';
    }
    // An empty text is how PeResourceName marks a numeric id, so this name would pass for id 0.
    if (text.empty()) throw PeError("a resource has an empty name");
    return resource_text(text);
}

// Type, name, language: three levels of directories, then the data entries.
void read_resource_level(const Reader& in, std::uint64_t section, std::uint32_t offset, int depth, PeResource path,
                         PeImage& image) {
    std::uint64_t directory = section + offset;
    // The named entries and then the numbered ones follow the 16-byte header without a gap, so one
    // loop takes both.
    std::uint32_t count = std::uint32_t(in.u16(directory + 12)) + in.u16(directory + 14);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t entry = directory + 16 + i * 8u;
        std::uint32_t name_field = in.u32(entry), target = in.u32(entry + 4);
        in.charge(sizeof(PeResource) + path.type.text.size() + path.name.text.size());
        PeResource here = path;
        if (depth == 0) here.type = resource_name(in, section, name_field);
        if (depth == 1) here.name = resource_name(in, section, name_field);
        if (depth == 2) here.language = name_field & 0xFFFF;
        bool subdirectory = (target & HIGH_BIT) != 0;
        // This also ends the recursion when a directory points back to itself or to a parent.
        if (subdirectory != (depth + 1 < MAX_RESOURCE_DEPTH)) throw PeError("the resource tree is malformed");
        if (subdirectory) {
            read_resource_level(in, section, target & ~HIGH_BIT, depth + 1, here, image);
        } else {
            std::uint64_t data_entry = section + target;
            // Unlike target, which counts from the start of the section, this is an address in the
            // image and needs at_rva.
            std::uint32_t data_rva = in.u32(data_entry), size = in.u32(data_entry + 4);
            here.data = in.slice(in.at_rva(data_rva, size), size);
            if (image.resources.size() >= MAX_ENTRIES) throw PeError("too many resources");
            // slice has already charged the data, so only the record and its names are added.
            in.charge(sizeof(PeResource) + here.type.text.size() + here.name.text.size());
            image.resources.push_back(std::move(here));
        }
    }
}

// The symbol table's size and the sections' names: a name "/N" is the
// string at N of the string table after the symbols, which only an image
// that keeps its symbols has.
void read_symbols_and_section_names(const Reader& in, std::uint64_t coff, std::uint64_t table,
                                    std::uint16_t section_count, PeImage& image) {
    std::uint32_t symbols_at = in.u32(coff + 8);
    image.symbol_count = in.u32(coff + 12);
    // A symbol record takes 18 bytes: ten symbols at 0x1000 put the strings at 0x10B4.
    std::uint64_t strings_at = std::uint64_t(symbols_at) + std::uint64_t(image.symbol_count) * 18;
    for (std::uint16_t i = 0; i < section_count; ++i) {
        // The field is padded with zeros, but a name of exactly 8 characters has no terminator.
        std::vector<std::uint8_t> raw = in.slice(table + i * 40u, 8);
        std::string name(raw.begin(), std::find(raw.begin(), raw.end(), std::uint8_t(0)));
        if (name.size() > 1 && name[0] == '/' && symbols_at != 0 &&
            std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            // At most seven digits fit after the slash, so stoul cannot overflow.
            std::uint64_t at = strings_at + std::stoul(name.substr(1));
            name = in.text(at);
        }
        in.charge(name.size());
        image.section_names.push_back(name);
    }
}

}  // namespace

// An id never equals a string: id 16 and the text "16" differ.
bool PeResourceName::operator==(const PeResourceName& other) const {
    return text.empty() == other.text.empty() && (text.empty() ? id == other.id : upper(text) == upper(other.text));
}

PeImage PeImage::parse(const std::vector<std::uint8_t>& bytes) {
    Reader in(bytes);
    if (in.u16(0) != 0x5A4D) throw PeError("no MZ header");
    std::uint32_t pe = in.u32(0x3C);
    if (in.u32(pe) != 0x00004550) throw PeError("no PE signature");
    PeImage image;
    std::uint64_t coff = pe + 4;
    image.machine = in.u16(coff);
    std::uint16_t section_count = in.u16(coff + 2), optional_size = in.u16(coff + 16);
    image.is_dll = (in.u16(coff + 18) & FILE_IS_DLL) != 0;
    std::uint64_t optional = coff + 20;
    if (in.u16(optional) != PE32_MAGIC) throw PeError("not a PE32 (32-bit) image");
    std::uint32_t directory_count = in.u32(optional + 92);
    // A directory past the declared count or the optional header's size reads as {0, 0}, the same
    // as an absent one.
    auto directory = [&](std::uint32_t index) -> std::pair<std::uint32_t, std::uint32_t> {
        if (index >= directory_count || 96 + index * 8 + 8 > optional_size) return {0, 0};
        return {in.u32(optional + 96 + index * 8), in.u32(optional + 100 + index * 8)};
    };
    std::uint64_t table = optional + optional_size;
    for (std::uint16_t i = 0; i < section_count; ++i) {
        std::uint64_t header = table + i * 40u;
        in.sections.push_back({in.u32(header + 12), in.u32(header + 8), in.u32(header + 20), in.u32(header + 16)});
    }
    read_symbols_and_section_names(in, coff, table, section_count, image);
    image.has_debug_directory = directory(DIRECTORY_DEBUG).first != 0 && directory(DIRECTORY_DEBUG).second != 0;
    image.entry_point = in.u32(optional + 16);
    if (image.entry_point != 0) image.entry_code = read_entry_code(in, image.entry_point);
    image.has_tls_directory = directory(DIRECTORY_TLS).first != 0;
    if (auto [rva, size] = directory(DIRECTORY_EXPORT); rva != 0 && size != 0) read_exports(in, rva, image);
    if (auto [rva, size] = directory(DIRECTORY_IMPORT); rva != 0 && size != 0) read_imports(in, rva, image);
    if (auto [rva, size] = directory(DIRECTORY_RESOURCE); rva != 0 && size != 0) {
        // The tree's own offsets are added to this file offset.
        std::uint64_t section = in.at_rva(rva, 16);
        read_resource_level(in, section, 0, 0, PeResource{}, image);
    }
    return image;
}

PeImage PeImage::read_file(const std::string& path) {
    // A directory, FIFO or device is never opened; a file is read only up to the limit.
    std::error_code failed;
    std::filesystem::file_status status = std::filesystem::status(path, failed);
    if (failed || !std::filesystem::exists(status)) throw PeError("no such file");
    if (!std::filesystem::is_regular_file(status)) throw PeError("not a regular file");
    std::uintmax_t size = std::filesystem::file_size(path, failed);
    if (failed || size > MAX_FILE_BYTES) throw PeError("larger than " + std::to_string(MAX_FILE_BYTES >> 20) + " MiB");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw PeError("cannot be read");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The file may have shrunk since its size was taken; the unread rest would be parsed as zeros.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return parse(bytes);
}

// The pointer leads into resources and holds only while the image lives and that vector is
// unchanged.
const PeResource* PeImage::find_resource(const PeResourceName& type, const PeResourceName& name) const {
    for (const PeResource& resource : resources)
        if (resource.type == type && resource.name == name) return &resource;
    return nullptr;
}

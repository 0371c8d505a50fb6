// Corrupted copies of a Windows module for the Wine check tests:
//   pe_corrupt MODULE.gau POINTERS OUT_DIR MOVED RANDOM SEED
// POINTERS holds check --pointers lines ("NAME: 0xOFFSET FIELD", the
// offset from the image's start). Writes up to MOVED copies with one
// pointer each moved 256 MiB away (spread over the walk's order), and
// RANDOM copies with random bytes of .data changed and, in half of them,
// one pointer redirected near where it pointed. Prints one line per copy:
// "moved COPY FIELD" or "random COPY".
//   pe_corrupt --no-relocations MODULE.gau COPY.gau
// writes a copy whose relocation table is emptied: sound at its preferred
// base, wrong anywhere else.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// address and size describe the section once loaded, file_offset and file_size its bytes in the
// file. The two sizes can differ, so code that edits the file must stay within the smaller one.
struct Section {
    std::uint32_t address, size, file_offset, file_size;
    std::string name;
};

// Gives 0 where the bytes would run past the end, so damaged or short input is never read out of
// range; callers can't tell that from a stored 0. memcpy is used because the offset need not be
// aligned.
std::uint32_t u32_at(const std::vector<char>& bytes, size_t at) {
    std::uint32_t value = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

std::uint16_t u16_at(const std::vector<char>& bytes, size_t at) {
    std::uint16_t value = 0;
    if (at + 2 <= bytes.size()) std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

// Walks from the value at 0x3C to the PE header and from there to the section table, which follows
// the 4-byte signature, the 20-byte file header and the optional header. With the header at 0x80
// and an optional header of 0xE0 bytes the table starts at 0x178.
std::vector<Section> sections_of(const std::vector<char>& bytes) {
    std::vector<Section> sections;
    std::uint32_t nt = u32_at(bytes, 0x3C);
    std::uint16_t count = u16_at(bytes, nt + 6);
    std::uint16_t optional_size = u16_at(bytes, nt + 20);
    size_t table = nt + 24 + optional_size;
    // Entries are 40 bytes each; one that isn't wholly in the file ends the walk, whatever the
    // count says.
    for (std::uint16_t i = 0; i < count && table + 40 * (i + 1) <= bytes.size(); ++i) {
        size_t at = table + 40 * i;
        Section s;
        // A name of the full 8 characters has no terminating zero, hence the bounded length.
        s.name.assign(bytes.data() + at, strnlen(bytes.data() + at, 8));
        s.size = u32_at(bytes, at + 8);
        s.address = u32_at(bytes, at + 12);
        s.file_size = u32_at(bytes, at + 16);
        s.file_offset = u32_at(bytes, at + 20);
        sections.push_back(s);
    }
    return sections;
}

// The file offset of the 4 bytes at this offset from the image's start, or 0.
size_t file_offset_of(const std::vector<Section>& sections, std::uint32_t rva) {
    // All 4 bytes must lie in data the file really holds. With a section at 0x3000 whose data
    // starts at 0x1200 in the file, 0x3010 gives 0x1210. The result 0 can stand for failure
    // because the file's own header is there.
    for (const Section& s : sections)
        if (rva >= s.address && rva + 4 <= s.address + std::min(s.size, s.file_size)) return s.file_offset + (rva - s.address);
    return 0;
}

// Without a slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole path is kept.
// Only a final .gau is cut, so ZEL.RPM.HRS.gau keeps its inner dots and matches the names in the
// pointer list.
std::string module_name(const std::string& path) {
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gau") == 0) name.resize(name.size() - 4);
    return name;
}

bool write_file(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--no-relocations") == 0) {
        std::ifstream in(argv[2], std::ios::binary);
        std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
        bool emptied = false;
        for (const Section& s : sections_of(bytes))
            if (s.name == ".reloc" && size_t(s.file_offset) + s.file_size <= bytes.size()) {
                // The bytes are zeroed in place, so the section, its size and every offset after
                // it stay as they were. Without a .reloc section nothing is written and the exit
                // status is 1.
                std::fill(bytes.begin() + s.file_offset, bytes.begin() + s.file_offset + s.file_size, 0);
                emptied = true;
            }
        return emptied && write_file(argv[3], bytes) ? 0 : 1;
    }
    if (argc != 7) {
        std::fputs("usage: pe_corrupt MODULE.gau POINTERS OUT_DIR MOVED RANDOM SEED\n", stderr);
        return 2;
    }
    std::string source = argv[1], out_dir = argv[3];
    int moved_count = std::atoi(argv[4]), random_count = std::atoi(argv[5]);
    // Base 0 lets the seed be decimal or 0x hexadecimal. The numbers are drawn with % and not with
    // a standard distribution, whose results differ between libraries, so one seed always gives
    // the same copies.
    std::mt19937 random(static_cast<std::uint32_t>(std::strtoul(argv[6], nullptr, 0)));
    std::ifstream in(source, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<Section> sections = sections_of(bytes);
    std::string name = module_name(source);

    // Holds the place in the file, already translated, so the loops below can write there
    // directly.
    struct Field {
        size_t file_offset;
        std::string name;
    };
    std::vector<Field> fields;
    std::ifstream pointers(argv[2]);
    for (std::string line; std::getline(pointers, line);) {
        // The list may cover several modules; lines of the others are passed over.
        if (line.rfind(name + ": 0x", 0) != 0) continue;
        // Skips the name and ": ", leaving "0xOFFSET FIELD", which is split at the first blank.
        std::string rest = line.substr(name.size() + 2);
        size_t blank = rest.find(' ');
        auto rva = static_cast<std::uint32_t>(std::stoul(rest.substr(0, blank), nullptr, 16));
        size_t at = file_offset_of(sections, rva);
        std::string field = rest.substr(blank + 1);
        // Keeps only what follows the last ": " in the field's text.
        size_t colon = field.rfind(": ");
        if (colon != std::string::npos) field = field.substr(colon + 2);
        if (at == 0) {
            std::fprintf(stderr, "%s: %s lies in no section's file data\n", name.c_str(), field.c_str());
            return 1;
        }
        fields.push_back({at, field});
    }
    // Also guards the code below, which takes a remainder by the number of fields.
    if (fields.empty()) {
        std::fprintf(stderr, "%s: no pointer fields listed\n", name.c_str());
        return 1;
    }

    size_t moved = std::min<size_t>(static_cast<size_t>(moved_count), fields.size());
    for (size_t k = 0; k < moved; ++k) {
        // Spreads the choice evenly: with 10 fields and 4 copies it takes 0, 2, 5 and 7. As moved
        // is at most the number of fields, none is taken twice.
        const Field& field = fields[k * fields.size() / moved];
        std::vector<char> copy = bytes;
        std::uint32_t value = u32_at(copy, field.file_offset) + 0x10000000u;
        std::memcpy(copy.data() + field.file_offset, &value, 4);
        std::string copy_name = name + ".moved" + std::to_string(k);
        if (!write_file(out_dir + "/" + copy_name + ".gau", copy)) return 1;
        std::printf("moved %s %s\n", copy_name.c_str(), field.name.c_str());
    }

    const Section* data = nullptr;
    for (const Section& s : sections)
        if (s.name == ".data") data = &s;
    if (data == nullptr || data->file_size == 0) {
        std::fprintf(stderr, "%s: no .data section\n", name.c_str());
        return 1;
    }
    // Limits the changes to bytes that are both in the file and part of the loaded section.
    size_t data_size = std::min(data->size, data->file_size);
    for (int k = 0; k < random_count; ++k) {
        std::vector<char> copy = bytes;
        // Makes 1 to 8 changes; two may hit the same byte.
        for (int changes = 1 + static_cast<int>(random() % 8); changes > 0; --changes)
            copy[data->file_offset + random() % data_size] = static_cast<char>(random());
        if (random() % 2 == 0) {
            const Field& field = fields[random() % fields.size()];
            // The shift runs from -0x4000 to +0x3FFF. The pointer is read from the copy, after the
            // random bytes were written, so a change that hit it is carried along.
            std::uint32_t value = u32_at(copy, field.file_offset) + static_cast<std::uint32_t>(random() % 0x8000) - 0x4000u;
            std::memcpy(copy.data() + field.file_offset, &value, 4);
        }
        std::string copy_name = name + ".random" + std::to_string(k);
        if (!write_file(out_dir + "/" + copy_name + ".gau", copy)) return 1;
        // Printed only once the copy is written, so each line names a file that was made.
        std::printf("random %s\n", copy_name.c_str());
    }
    return 0;
}

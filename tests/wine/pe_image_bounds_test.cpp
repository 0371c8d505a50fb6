// Images whose tables point into each other: the PE reader's work and
// memory stay within a few times the file's size, so a small file cannot
// make it read or keep gigabytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pe_check/pe_image.h"

namespace {

constexpr std::uint32_t SECTION_RVA = 0x1000, SECTION_OFFSET = 0x200, HIGH_BIT = 0x80000000u;
constexpr std::uint32_t DIRECTORY_IMPORT = 1, DIRECTORY_RESOURCE = 2;

void put16(std::vector<std::uint8_t>& bytes, size_t at, std::uint32_t value) {
    if (bytes.size() < at + 2) bytes.resize(at + 2);
    bytes[at] = std::uint8_t(value), bytes[at + 1] = std::uint8_t(value >> 8);
}
void put32(std::vector<std::uint8_t>& bytes, size_t at, std::uint32_t value) {
    put16(bytes, at, value & 0xFFFF);
    put16(bytes, at + 2, value >> 16);
}

// A PE32 DLL of one section at SECTION_RVA holding section, with one data
// directory pointing at the section's start.
std::vector<std::uint8_t> dll_with(std::uint32_t directory, const std::vector<std::uint8_t>& section) {
    std::vector<std::uint8_t> bytes(SECTION_OFFSET);
    put16(bytes, 0, 0x5A4D);
    put32(bytes, 0x3C, 0x40);
    put32(bytes, 0x40, 0x00004550);
    const size_t coff = 0x44, optional = coff + 20, table = optional + 224;
    put16(bytes, coff, 0x14C);
    put16(bytes, coff + 2, 1);
    put16(bytes, coff + 16, 224);
    put16(bytes, coff + 18, 0x2102);
    put16(bytes, optional, 0x10B);
    put32(bytes, optional + 92, 16);
    put32(bytes, optional + 96 + directory * 8, SECTION_RVA);
    put32(bytes, optional + 100 + directory * 8, std::uint32_t(section.size()));
    auto size = std::uint32_t(section.size());
    put32(bytes, table + 8, size);
    put32(bytes, table + 12, SECTION_RVA);
    put32(bytes, table + 16, size);
    put32(bytes, table + 20, SECTION_OFFSET);
    bytes.insert(bytes.end(), section.begin(), section.end());
    return bytes;
}

// A resource tree in which every type entry names one name directory, its
// entries one language directory, and its entries one data entry of
// data_size bytes.
std::vector<std::uint8_t> resource_tree(std::uint32_t types, std::uint32_t names, std::uint32_t languages,
                                        std::uint32_t data_size) {
    std::vector<std::uint8_t> section;
    const std::uint32_t name_directory = 16 + types * 8, language_directory = name_directory + 16 + names * 8;
    const std::uint32_t data_entry = language_directory + 16 + languages * 8, data = data_entry + 16;
    auto directory = [&](std::uint32_t at, std::uint32_t count, std::uint32_t target) {
        put16(section, at + 14, count);
        for (std::uint32_t i = 0; i < count; ++i) {
            put32(section, at + 16 + i * 8, i + 1);
            put32(section, at + 20 + i * 8, target);
        }
    };
    directory(0, types, HIGH_BIT | name_directory);
    directory(name_directory, names, HIGH_BIT | language_directory);
    directory(language_directory, languages, data_entry);
    put32(section, data_entry, SECTION_RVA + data);
    put32(section, data_entry + 4, data_size);
    section.resize(data + data_size, 0xA5);
    return section;
}

// An import directory of libraries descriptors, each naming one library and
// one list of imports by ordinal.
std::vector<std::uint8_t> import_table(std::uint32_t libraries, std::uint32_t imports) {
    std::vector<std::uint8_t> section;
    const std::uint32_t name = (libraries + 1) * 20, thunks = name + 16;
    for (std::uint32_t i = 0; i < libraries; ++i) {
        put32(section, i * 20, SECTION_RVA + thunks);
        put32(section, i * 20 + 12, SECTION_RVA + name);
    }
    put32(section, libraries * 20 + 16, 0);   // the terminating descriptor
    const std::string library = "KERNEL32.dll";
    section.resize(name + 16, 0);
    std::copy(library.begin(), library.end(), section.begin() + name);
    for (std::uint32_t i = 0; i < imports; ++i) put32(section, thunks + i * 4, HIGH_BIT | (i + 1));
    put32(section, thunks + imports * 4, 0);
    return section;
}

TEST(PeImageBounds, AnImageWithoutSharingReadsWhole) {
    PeImage resources = PeImage::parse(dll_with(DIRECTORY_RESOURCE, resource_tree(2, 3, 1, 100)));
    ASSERT_EQ(resources.resources.size(), 6u);
    EXPECT_EQ(resources.resources[5].data, std::vector<std::uint8_t>(100, 0xA5));
    PeImage imports = PeImage::parse(dll_with(DIRECTORY_IMPORT, import_table(2, 300)));
    ASSERT_EQ(imports.imports.size(), 600u);
    EXPECT_EQ(imports.imports[599].library, "KERNEL32.dll");
    EXPECT_EQ(imports.imports[599].ordinal, 300);
}

TEST(PeImageBounds, TablesThatRepeatEachOtherPastTheFileAreAnError) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> image;
    };
    const Case cases[] = {
        // Unbounded, 56000 copies of 50 KB: about 2.8 GB from some 110 KB.
        {"entries sharing one data entry", dll_with(DIRECTORY_RESOURCE, resource_tree(8, 1, 7000, 50000))},
        // 49 million entries visited, no resource at all.
        {"entries sharing directories", dll_with(DIRECTORY_RESOURCE, resource_tree(7000, 7000, 0, 0))},
        // 30 million imports from some 100 KB.
        {"libraries sharing one list of imports", dll_with(DIRECTORY_IMPORT, import_table(3000, 10000))},
    };
    for (const Case& c : cases) {
        try {
            PeImage::parse(c.image);
            ADD_FAILURE() << c.what << ": read without error";
        } catch (const PeError& error) {
            EXPECT_NE(std::string(error.what()).find("past what its size allows"), std::string::npos)
                << c.what << ": " << error.what();
        }
    }
}

}  // namespace

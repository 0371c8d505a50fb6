/*
 * Reads the module's file from disk again and turns its symbol table into the set of addresses, in
 * the loaded image, where functions start. Of the two versions of function_entries one is
 * compiled: COFF symbols on Windows, ELF symbol sections elsewhere. Both check offsets and counts
 * taken from the file with within before read_at copies a structure out. When no function is found
 * the answer is nullopt, not an empty set.
 */
#include "function_entries.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "host/core/core.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <elf.h>
#include <link.h>
#endif

namespace {

constexpr ReadBound MODULE_FILE_BOUND = {256u << 20, "a module file"};

// The module's file as it is on disk; empty when it cannot be read.
std::vector<unsigned char> file_bytes(const std::string& path) {
    // A failed read gives an empty vector, which the first within in function_entries turns down.
    std::string bytes;
    if (!read_checked_file(path, path, "it", MODULE_FILE_BOUND, bytes, nullptr)) return {};
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// count records of size bytes at offset lie inside the file.
bool within(const std::vector<unsigned char>& bytes, std::uint64_t offset, std::uint64_t count, std::uint64_t size) {
    // Dividing first keeps count * size from overflowing, and comparing offset first keeps the
    // subtraction from wrapping. In 100 bytes, one 18-byte record at 90 fails only the last test:
    // 18 exceeds the 10 left.
    return size != 0 && count <= bytes.size() / size && offset <= bytes.size() && count * size <= bytes.size() - offset;
}

template <class T>
T read_at(const std::vector<unsigned char>& bytes, std::uint64_t offset) {
    // Copied, since an offset in the file need not be aligned for T. The caller has checked the
    // range with within.
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

}  // namespace

#if defined(_WIN32)

std::optional<std::set<std::uintptr_t>> function_entries(const ModuleFile& module) {
    std::vector<unsigned char> bytes = file_bytes(module.path());
    if (!within(bytes, 0, 1, sizeof(IMAGE_DOS_HEADER))) return std::nullopt;
    auto dos = read_at<IMAGE_DOS_HEADER>(bytes, 0);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || !within(bytes, dos.e_lfanew, 1, sizeof(IMAGE_NT_HEADERS32)))
        return std::nullopt;
    auto nt = read_at<IMAGE_NT_HEADERS32>(bytes, dos.e_lfanew);
    const IMAGE_FILE_HEADER& file = nt.FileHeader;
    // The optional header's size comes from the file, so the 32-bit layout read above also finds
    // the sections of a 64-bit DLL.
    std::uint64_t sections_at = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + file.SizeOfOptionalHeader;
    if (nt.Signature != IMAGE_NT_SIGNATURE || file.PointerToSymbolTable == 0 || file.NumberOfSymbols == 0 ||
        !within(bytes, file.PointerToSymbolTable, file.NumberOfSymbols, IMAGE_SIZEOF_SYMBOL) ||
        !within(bytes, sections_at, file.NumberOfSections, sizeof(IMAGE_SECTION_HEADER)))
        return std::nullopt;
    auto base = reinterpret_cast<std::uintptr_t>(module.handle());
    std::set<std::uintptr_t> entries;
    for (DWORD i = 0; i < file.NumberOfSymbols; ++i) {
        auto symbol = read_at<IMAGE_SYMBOL>(bytes, file.PointerToSymbolTable + std::uint64_t(i) * IMAGE_SIZEOF_SYMBOL);
        // Section numbers count from 1; zero and negative ones mark symbols that lie in no
        // section.
        if (ISFCN(symbol.Type) && symbol.SectionNumber > 0 && symbol.SectionNumber <= file.NumberOfSections) {
            auto section = read_at<IMAGE_SECTION_HEADER>(
                bytes, sections_at + std::uint64_t(symbol.SectionNumber - 1) * sizeof(IMAGE_SECTION_HEADER));
            // The value is relative to its section: base 0x10000000, section 0x1000 and value 0x20
            // give 0x10001020.
            entries.insert(base + section.VirtualAddress + symbol.Value);
        }
        // Auxiliary records fill slots of the same table: after a symbol at 5 with two of them,
        // the next is at 8.
        i += symbol.NumberOfAuxSymbols;
    }
    if (entries.empty()) return std::nullopt;
    return entries;
}

#else

std::optional<std::set<std::uintptr_t>> function_entries(const ModuleFile& module) {
    std::vector<unsigned char> bytes = file_bytes(module.path());
    if (!within(bytes, 0, 1, sizeof(ElfW(Ehdr)))) return std::nullopt;
    auto header = read_at<ElfW(Ehdr)>(bytes, 0);
    // The loop below steps by sizeof(ElfW(Shdr)), so a file with another entry size is refused.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_shentsize != sizeof(ElfW(Shdr)) ||
        !within(bytes, header.e_shoff, header.e_shnum, sizeof(ElfW(Shdr))))
        return std::nullopt;
    std::set<std::uintptr_t> entries;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        auto section = read_at<ElfW(Shdr)>(bytes, header.e_shoff + std::uint64_t(i) * sizeof(ElfW(Shdr)));
        if (section.sh_type != SHT_SYMTAB || section.sh_entsize != sizeof(ElfW(Sym))) continue;
        std::uint64_t count = section.sh_size / sizeof(ElfW(Sym));
        // A table that runs past the file's end is skipped, and later sections are still looked
        // at.
        if (!within(bytes, section.sh_offset, count, sizeof(ElfW(Sym)))) continue;
        for (std::uint64_t n = 0; n < count; ++n) {
            auto symbol = read_at<ElfW(Sym)>(bytes, section.sh_offset + n * sizeof(ElfW(Sym)));
            unsigned type = ELF64_ST_TYPE(symbol.st_info);
            if ((type == STT_FUNC || type == STT_GNU_IFUNC) && symbol.st_shndx != SHN_UNDEF && symbol.st_value != 0)
                entries.insert(module.image().base() + symbol.st_value);
        }
    }
    if (entries.empty()) return std::nullopt;
    return entries;
}

#endif

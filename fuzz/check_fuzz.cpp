// check's walk over a module's records, on copies of the real modules
// with their records' bytes changed: the data of .data and .data.rel.ro
// and the addends of the relocations that fill pointers there. The walk
// names what it finds outside the module and never reads there.
//
// The copies are of the plain native build's modules (build/native, or
// $FUZZ_CHECK_MODULES): a module built with the sanitizer carries the
// sanitizer's own table of its globals in its data, which its load-time
// code trusts. Only the walk runs, which runs no module code: module init
// and install, which check goes on to run, may fault on records like these
// by design (check runs them in a child process).
#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/core/module_file.h"
#include "host/check/record_walk.h"

namespace fs = std::filesystem;

namespace {

struct Module {
    std::string name;
    std::vector<char> bytes;
    std::vector<size_t> data;      // file offsets of the records' bytes
    std::vector<size_t> addends;   // file offsets of the addends that fill pointers there
};

std::vector<Module> modules;
fs::path scratch;

template <class T>
bool read_at(const std::vector<char>& bytes, size_t offset, T& value) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof value) return false;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return true;
}

// The sections of a 64-bit ELF shared object that hold the records.
bool locate(Module& m) {
    Elf64_Ehdr header;
    if (!read_at(m.bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return false;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (size_t i = 0; i < sections.size(); ++i)
        if (!read_at(m.bytes, header.e_shoff + i * sizeof(Elf64_Shdr), sections[i])) return false;
    if (header.e_shstrndx >= sections.size()) return false;
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    std::vector<const Elf64_Shdr*> records;
    const Elf64_Shdr* relocations = nullptr;
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_name >= names.sh_size || names.sh_offset + section.sh_name >= m.bytes.size()) return false;
        std::string name(m.bytes.data() + names.sh_offset + section.sh_name);
        if (name == ".data" || name == ".data.rel.ro") records.push_back(&section);
        if (name == ".rela.dyn") relocations = &section;
    }
    auto in_records = [&](Elf64_Addr address) {
        for (const Elf64_Shdr* s : records)
            if (address >= s->sh_addr && address < s->sh_addr + s->sh_size) return true;
        return false;
    };
    for (const Elf64_Shdr* s : records)
        for (size_t i = 0; i < s->sh_size; ++i) m.data.push_back(s->sh_offset + i);
    if (relocations != nullptr)
        for (size_t at = relocations->sh_offset; at + sizeof(Elf64_Rela) <= relocations->sh_offset + relocations->sh_size;
             at += sizeof(Elf64_Rela)) {
            Elf64_Rela rela;
            if (!read_at(m.bytes, at, rela)) return false;
            if (ELF64_R_TYPE(rela.r_info) == R_X86_64_RELATIVE && in_records(rela.r_offset))
                m.addends.push_back(at + offsetof(Elf64_Rela, r_addend));
        }
    return !m.data.empty();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* from = std::getenv("FUZZ_CHECK_MODULES");
    fs::path folder = from != nullptr ? fs::path(from) : fs::path(FUZZ_CHECK_PLAIN_MODULES);
    char made[] = "/tmp/check_fuzz.XXXXXX";
    if (mkdtemp(made) == nullptr) return 1;
    scratch = made;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& path = entry.path();
        if (path.extension() == ".so") {
            // The libraries a module binds, found beside it.
            fs::create_symlink(fs::absolute(path), scratch / path.filename(), ec);
        } else if (path.extension() == ".gau") {
            std::ifstream in(path, std::ios::binary);
            Module m{path.stem().string(), std::vector<char>(std::istreambuf_iterator<char>(in), {}), {}, {}};
            if (locate(m)) modules.push_back(std::move(m));
        }
    }
    if (modules.empty()) {
        std::fprintf(stderr, "check fuzzer: no plain native modules in %s (build the native preset first)\n",
                     folder.c_str());
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t length) {
    if (length < 1 || length > 1 + 5 * 64) return 0;
    const Module& base = modules[input[0] % modules.size()];
    std::vector<char> bytes = base.bytes;
    // Five bytes a change: a position among the data bytes and the addends' bytes, and the new byte.
    const size_t positions = base.data.size() + 8 * base.addends.size();
    for (size_t at = 1; at + 5 <= length; at += 5) {
        std::uint32_t choice;
        std::memcpy(&choice, input + at, 4);
        size_t position = choice % positions;
        size_t offset = position < base.data.size() ? base.data[position]
                                                    : base.addends[(position - base.data.size()) / 8] + position % 8;
        bytes[offset] = static_cast<char>(input[at + 4]);
    }
    fs::path path = scratch / (base.name + ".gau");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string error;
    std::unique_ptr<ModuleFile> module = ModuleFile::open(path.string(), &error);
    if (module == nullptr) return 0;
    RecordWalk walk = walk_module_records(*module);
    // The real modules, unchanged, are sound.
    if (length < 6 && !walk.sound()) __builtin_trap();
    return 0;
}

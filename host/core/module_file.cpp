#include "module_file.h"

#include "module_code_faults.h"
#include "text.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#if defined(_WIN32)
#include <windows.h>
#include <mmsystem.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace {

#if !defined(_WIN32)
// A Windows DLL starts with "MZ" and has "PE\0\0" where that header points.
bool is_windows_module(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    unsigned char head[64] = {}, signature[4] = {};
    bool pe = std::fread(head, 1, sizeof head, file) == sizeof head && head[0] == 'M' && head[1] == 'Z';
    if (pe) {
        long at = head[60] | head[61] << 8 | head[62] << 16 | static_cast<long>(head[63] & 0x7F) << 24;
        pe = std::fseek(file, at, SEEK_SET) == 0 && std::fread(signature, 1, 4, file) == 4 &&
             std::memcmp(signature, "PE\0\0", 4) == 0;
    }
    std::fclose(file);
    return pe;
}

// The machine names a refusal gives, by ELF e_machine.
std::string elf_machine_name(unsigned machine) {
    switch (machine) {
        case EM_386: return "i386";
        case EM_X86_64: return "x86-64";
        case EM_ARM: return "arm";
        case EM_AARCH64: return "aarch64";
        case EM_RISCV: return "riscv";
        case EM_PPC: return "ppc";
        case EM_PPC64: return "ppc64";
        case EM_MIPS: return "mips";
        case EM_S390: return "s390";
        case EM_SPARCV9: return "sparc64";
        case EM_LOONGARCH: return "loongarch";
        default: return "machine " + std::to_string(machine);
    }
}

#if defined(__x86_64__)
constexpr unsigned OWN_MACHINE = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned OWN_MACHINE = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned OWN_MACHINE = EM_386;
#else
constexpr unsigned OWN_MACHINE = EM_NONE;   // not checked
#endif

// Why an ELF file cannot be handed to the loader, read from its headers
// alone; empty when it can, or when it is no ELF file (the loader says
// what it is not). The loader maps a file's segments as its program
// headers describe them and then touches them: a segment past the file's
// end is a bus error inside dlopen, so a file cut short is refused here.
std::string elf_problem(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "";
    std::string problem;
    ElfW(Ehdr) header = {};
    size_t got = std::fread(&header, 1, sizeof header, file);
    long end = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    auto read_at = [&](std::uint64_t at, void* to, size_t size) {
        return std::fseek(file, static_cast<long>(at), SEEK_SET) == 0 && std::fread(to, 1, size, file) == size;
    };
    auto past_end = [&](std::uint64_t at, std::uint64_t size) {
        return at > static_cast<std::uint64_t>(end) || size > static_cast<std::uint64_t>(end) - at;
    };
    auto cut_short = [&](const std::string& what, std::uint64_t ends) {
        return "it is cut short: " + what + " ends at byte " + std::to_string(ends) + ", the file at byte " +
               std::to_string(end);
    };
    if (got < EI_NIDENT || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || end < 0) {
        std::fclose(file);
        return "";
    }
    bool ours_class = header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32);
    bool little = header.e_ident[EI_DATA] == ELFDATA2LSB;
    // e_machine lies at the same offset in both classes, in the file's own byte order.
    const auto* raw = reinterpret_cast<const unsigned char*>(&header);
    unsigned machine = got >= 20 ? (little ? raw[18] | raw[19] << 8 : raw[18] << 8 | raw[19]) : EM_NONE;
    if (OWN_MACHINE != EM_NONE && (machine != OWN_MACHINE || !ours_class || !little)) {
        std::string bits = header.e_ident[EI_CLASS] == ELFCLASS32 ? " (32-bit)" : "";
        problem = "built for " + elf_machine_name(machine) + (machine == OWN_MACHINE ? bits : "") + ", not " +
                  elf_machine_name(OWN_MACHINE);
    } else if (got < sizeof header) {
        problem = cut_short("its ELF header", sizeof header);
    } else if (header.e_type != ET_DYN) {
        problem = "it is not a shared library (ELF type " + std::to_string(header.e_type) + ")";
    } else if (header.e_phnum == 0 || header.e_phentsize != sizeof(ElfW(Phdr))) {
        problem = "its program headers are damaged";
    } else if (past_end(header.e_phoff, std::uint64_t(header.e_phnum) * sizeof(ElfW(Phdr)))) {
        problem = cut_short("its program header table", header.e_phoff + std::uint64_t(header.e_phnum) * sizeof(ElfW(Phdr)));
    } else if (header.e_shoff != 0 && past_end(header.e_shoff, std::uint64_t(header.e_shnum) * header.e_shentsize)) {
        problem = cut_short("its section header table", header.e_shoff + std::uint64_t(header.e_shnum) * header.e_shentsize);
    } else {
        for (unsigned i = 0; i < header.e_phnum && problem.empty(); ++i) {
            ElfW(Phdr) segment = {};
            if (!read_at(header.e_phoff + i * sizeof segment, &segment, sizeof segment)) {
                problem = "its program headers cannot be read";
            } else if ((segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC) &&
                       past_end(segment.p_offset, segment.p_filesz)) {
                problem = cut_short("its segment " + std::to_string(i), segment.p_offset + segment.p_filesz);
            } else if (segment.p_type == PT_LOAD && segment.p_filesz > segment.p_memsz) {
                problem = "its segment " + std::to_string(i) + " holds more of the file than of memory";
            }
        }
    }
    std::fclose(file);
    return problem;
}
#endif

#if defined(_WIN32)
// A routine a mapped module imports: by name, or by ordinal when name is
// empty; slot is the entry of its import address table the loader binds.
struct ImportedRoutine {
    std::string name;
    WORD ordinal = 0;
    DWORD* slot = nullptr;
};

// Walks the import table of a mapped module, reading only what lies inside
// its image: library(NAME) for each library it imports (false: skip its
// routines), then routine(LIBRARY, ROUTINE) for each (false: stop).
void walk_imports(HMODULE module, const std::function<bool(const std::string&)>& library,
                  const std::function<bool(const std::string&, const ImportedRoutine&)>& routine) {
    ModuleImage image = ModuleImage::of(module);
    auto base = reinterpret_cast<std::uintptr_t>(module);
    auto at = [&](DWORD rva, size_t size) -> const void* {
        const void* address = reinterpret_cast<const void*>(base + rva);
        return image.holds(address, size) ? address : nullptr;
    };
    auto text_at = [&](DWORD rva) -> std::string {
        const char* text = static_cast<const char*>(at(rva, 1));
        return text != nullptr ? std::string(text, strnlen(text, image.readable_from(text))) : "";
    };
    const auto* dos = static_cast<const IMAGE_DOS_HEADER*>(at(0, sizeof(IMAGE_DOS_HEADER)));
    const auto* nt = dos != nullptr ? static_cast<const IMAGE_NT_HEADERS32*>(at(dos->e_lfanew, sizeof(IMAGE_NT_HEADERS32))) : nullptr;
    DWORD imports = nt != nullptr ? nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress : 0;
    for (DWORD descriptor = imports; descriptor != 0; descriptor += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* entry = static_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(descriptor, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
        if (entry == nullptr || entry->Name == 0) break;
        std::string name = text_at(entry->Name);
        if (name.empty()) break;
        if (!library(name)) continue;
        DWORD thunks = entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk;
        for (DWORD i = 0;; ++i) {
            const auto* hint = static_cast<const IMAGE_THUNK_DATA32*>(at(thunks + i * sizeof(IMAGE_THUNK_DATA32), sizeof(IMAGE_THUNK_DATA32)));
            if (hint == nullptr || hint->u1.Ordinal == 0) break;
            ImportedRoutine found;
            found.slot = static_cast<DWORD*>(
                const_cast<void*>(at(entry->FirstThunk + i * sizeof(IMAGE_THUNK_DATA32), sizeof(IMAGE_THUNK_DATA32))));
            if (IMAGE_SNAP_BY_ORDINAL32(hint->u1.Ordinal))
                found.ordinal = static_cast<WORD>(IMAGE_ORDINAL32(hint->u1.Ordinal));
            else
                found.name = text_at(hint->u1.AddressOfData + offsetof(IMAGE_IMPORT_BY_NAME, Name));
            if (!routine(name, found)) return;
        }
    }
}

std::string load_error_text(DWORD code);

// The loader's codes for a file that is no DLL it can map.
bool not_a_dll(DWORD code) {
    return code == ERROR_BAD_EXE_FORMAT || code == ERROR_INVALID_EXE_SIGNATURE ||
           code == ERROR_EXE_MACHINE_TYPE_MISMATCH || code == ERROR_EXE_MARKED_INVALID || code == ERROR_BAD_FORMAT;
}

// Why the loader refused a module whose imports it could not bind: the
// first library of its import table that is missing or no DLL, or that
// lacks a routine the module imports from it, read from the module mapped without
// binding anything or running any of its code. Empty when every import
// is there (a library of a library is missing, say).
std::string missing_import(const std::string& full_path) {
    HMODULE unbound = LoadLibraryExA(full_path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (unbound == nullptr) return "";
    std::string reason;
    HMODULE loaded = nullptr;
    walk_imports(
        unbound,
        [&](const std::string& library) {
            loaded = GetModuleHandleA(library.c_str());
            if (loaded != nullptr) return true;
            // Mapped as an image, not run: a file there that is no DLL is
            // named as such, not as missing.
            HMODULE found = LoadLibraryExA(library.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
            if (found != nullptr) return FreeLibrary(found), false;
            DWORD code = GetLastError();
            if (code == ERROR_MOD_NOT_FOUND || code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
                reason = library + ", which it imports, is missing";
            else if (not_a_dll(code))
                reason = library + ", which it imports, cannot be loaded (not a valid DLL)";
            else
                reason = library + ", which it imports, cannot be loaded: " + load_error_text(code);
            return false;
        },
        [&](const std::string& library, const ImportedRoutine& routine) {
            if (routine.name.empty() && GetProcAddress(loaded, MAKEINTRESOURCEA(routine.ordinal)) == nullptr)
                reason = library + " does not export ordinal " + std::to_string(routine.ordinal) + ", which it imports";
            else if (!routine.name.empty() && GetProcAddress(loaded, routine.name.c_str()) == nullptr)
                reason = library + " does not export " + routine.name + ", which it imports";
            return reason.empty();
        });
    FreeLibrary(unbound);
    return reason;
}

// The module's imports of the routines that end the process bound to the
// host's (module_exit_routine), so that module code ending it is reported.
void bind_exit_routines(HMODULE module) {
    walk_imports(
        module, [](const std::string&) { return true; },
        [](const std::string& library, const ImportedRoutine& routine) {
            void* ours = routine.name.empty() ? nullptr : module_exit_routine(library, routine.name);
            DWORD old = 0;
            if (ours != nullptr && routine.slot != nullptr &&
                VirtualProtect(routine.slot, sizeof *routine.slot, PAGE_READWRITE, &old)) {
                *routine.slot = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(ours));
                VirtualProtect(routine.slot, sizeof *routine.slot, old, &old);
            }
            return true;
        });
}

// The system's text for an error code, on one line.
std::string system_message(DWORD code) {
    char text[256] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    for (char& c : message)
        if (c == '\r' || c == '\n') c = ' ';
    return (message.empty() ? "" : message + " ") + "(error " + std::to_string(code) + ")";
}
// Why the loader refused a module, for the codes a module file gives it;
// the system's own text for the rest. Its texts hold placeholders ("%1")
// that only the loader's own dialogs fill in.
std::string load_error_text(DWORD code) {
    const char* text = nullptr;
    switch (code) {
        case ERROR_BAD_EXE_FORMAT: text = "not a 32-bit Windows DLL"; break;
        case ERROR_EXE_MACHINE_TYPE_MISMATCH: text = "built for another machine, not a 32-bit x86 Windows DLL"; break;
        case ERROR_INVALID_EXE_SIGNATURE: text = "not a Windows DLL"; break;
        case ERROR_DLL_INIT_FAILED: text = "its entry routine refused to load it"; break;
        case ERROR_MOD_NOT_FOUND: text = "a library it imports, or one of theirs, is missing"; break;
        case ERROR_PROC_NOT_FOUND: text = "a library it imports lacks a routine it imports"; break;
        case ERROR_NOACCESS: text = "the loader faulted reading it"; break;
        default: break;
    }
    if (text != nullptr) return std::string(text) + " (error " + std::to_string(code) + ")";
    std::string message = system_message(code), filled;
    for (size_t at = 0, next; at < message.size(); at = next + 2) {
        next = message.find("%1", at);
        filled.append(message, at, next == std::string::npos ? std::string::npos : next - at);
        if (next == std::string::npos) break;
        filled += "the file";
    }
    return filled;
}
#endif

// Null with the reason on failure, the file left out of it.
void* load_library(const std::string& path, std::string* why) {
    // Always by a full path: a bare name would send the loader down its
    // search path (the program's folder, the library path) to another file.
    std::error_code failed;
    std::string full = std::filesystem::absolute(path, failed).string();
    if (failed) full = path;
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(full.c_str());
    if (module != nullptr && module_exits_reported()) bind_exit_routines(module);
    if (module == nullptr) {
        DWORD code = GetLastError();
        std::string missing = code == ERROR_MOD_NOT_FOUND || code == ERROR_PROC_NOT_FOUND ? missing_import(full) : "";
        *why = "cannot load: " + (missing.empty() ? load_error_text(code) : missing);
    }
    return module;
#else
    std::string refused = elf_problem(full);
    if (!refused.empty()) {
        *why = "cannot load: " + refused;
        return nullptr;
    }
    void* module = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr && is_windows_module(path)) {
        *why = "cannot load: it is a Windows module (a PE DLL); run it with panel-host.exe under Wine";
        return nullptr;
    }
    if (module == nullptr) {
        // The loader's text names the file itself first when the fault is the file's own.
        const char* loader_text = dlerror();
        std::string text = loader_text != nullptr ? loader_text : "";
        if (text.rfind(full + ": ", 0) == 0) text.erase(0, full.size() + 2);
        *why = "cannot load: " + (text.empty() ? std::string("unknown error") : text);
    }
    return module;
#endif
}

void* find_symbol(void* module, const char* name) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
    return dlsym(module, name);
#endif
}

void unload_library(void* module) {
#if defined(_WIN32)
    // An asynchronous click a switch started from its own resources is still
    // being read by the sound thread: stop it before the module's memory goes.
    PlaySoundA(nullptr, nullptr, 0);
    FreeLibrary(static_cast<HMODULE>(module));
#else
    dlclose(module);
#endif
}

}  // namespace

void ModuleImage::add(std::uintptr_t begin, std::uintptr_t end, unsigned access) {
    // Empty ranges are dropped, so callers can pass clipped pieces without testing them. The rest
    // stay sorted by start, which holds and readable_from depend on: they walk upwards once and
    // take a later start for a gap.
    if (end <= begin) return;
    ranges_.push_back({begin, end, access});
    std::sort(ranges_.begin(), ranges_.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
}

bool ModuleImage::holds(const void* address, size_t size, unsigned access) const {
    auto at = reinterpret_cast<std::uintptr_t>(address);
    // Null and empty records are refused, and so is a size that would wrap past the top of the
    // address space and make the end look lower than the start.
    if (at == 0 || size == 0 || at + size < at) return false;
    std::uintptr_t end = at + size;
    // Adjacent ranges that all allow the access hold a record between them.
    for (const Range& range : ranges_) {
        // at is the first byte not yet covered. With ranges 0x1000-0x2000 (read) and 0x2000-0x3000
        // (read and write), a record of 0x20 bytes at 0x1FF0 is covered to 0x2000 by the first and
        // finished by the second. Asked for write access, it fails at the first.
        if (range.end <= at) continue;
        if (range.begin > at || (range.access & access) != access) return false;
        at = range.end;
        if (at >= end) return true;
    }
    return false;
}

// Counts the bytes that can be read in one unbroken run from address, across adjacent ranges; 0
// when address itself lies outside them. Callers use it to bound a search for a string's NUL.
size_t ModuleImage::readable_from(const void* address) const {
    auto at = reinterpret_cast<std::uintptr_t>(address);
    std::uintptr_t start = at;
    for (const Range& range : ranges_) {
        if (range.end <= at) continue;
        if (range.begin > at || (range.access & read) == 0) break;
        at = range.end;
    }
    return at - start;
}

#if defined(_WIN32)

// The sections the loader mapped, as the image's own headers describe them.
ModuleImage ModuleImage::of(void* handle) {
    ModuleImage image;
    if (handle == nullptr) return image;
    auto base = reinterpret_cast<std::uintptr_t>(handle);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // The offset is limited before it is followed. A handle that fails these tests gives an image
    // without ranges, which holds nothing, so later checks against it fail.
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew <= 0 || dos->e_lfanew > 0x10000) return image;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return image;
    DWORD image_size = nt->OptionalHeader.SizeOfImage;
    DWORD header_size = std::min<DWORD>(nt->OptionalHeader.SizeOfHeaders, image_size);
    image.base_ = base;
    image.add(base, base + header_size, read);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections && i < 96; ++i, ++section) {
        // A section may give its size in memory as 0; its size in the file stands in then.
        DWORD size = section->Misc.VirtualSize != 0 ? section->Misc.VirtualSize : section->SizeOfRawData;
        DWORD begin = section->VirtualAddress;
        if (begin < header_size || begin >= image_size) continue;
        // Clipped by what is left of the image rather than by adding first, which could overflow:
        // with an image of 0x5000, a section at 0x4000 of size 0x3000 ends at 0x5000.
        DWORD end = begin + std::min<DWORD>(size, image_size - begin);
        DWORD flags = section->Characteristics;
        unsigned access = ((flags & IMAGE_SCN_MEM_READ) ? read : 0) | ((flags & IMAGE_SCN_MEM_WRITE) ? write : 0) |
                          ((flags & IMAGE_SCN_MEM_EXECUTE) ? execute : 0);
        image.add(base + begin, base + end, access);
    }
    return image;
}

#else

// The loaded segments of the object the handle names; the part made read
// only after relocation (RELRO) is not writable.
ModuleImage ModuleImage::of(void* handle) {
    ModuleImage image;
    link_map* map = nullptr;
    // The link map gives the load address and name by which the callback recognises this object
    // among all those loaded. On failure the image stays empty.
    if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return image;
    struct Search {
        const link_map* map;
        ModuleImage* image;
    } search{map, &image};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* search = static_cast<Search*>(data);
            // Both address and name must match. Returning 0 goes on to the next object, and the 1
            // after the segments are added ends the search.
            if (info->dlpi_addr != search->map->l_addr || info->dlpi_name == nullptr ||
                search->map->l_name == nullptr || std::strcmp(info->dlpi_name, search->map->l_name) != 0)
                return 0;
            ModuleImage& image = *search->image;
            std::uintptr_t relro_begin = 0, relro_end = 0;
            // The RELRO range is looked up in a pass of its own, since its header may come after
            // the segment it cuts into.
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type == PT_GNU_RELRO) {
                    relro_begin = info->dlpi_addr + segment.p_vaddr;
                    relro_end = relro_begin + segment.p_memsz;
                }
            }
            image.base_ = info->dlpi_addr;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD) continue;
                unsigned access = ((segment.p_flags & PF_R) ? read : 0) | ((segment.p_flags & PF_W) ? write : 0) |
                                  ((segment.p_flags & PF_X) ? execute : 0);
                std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr, end = begin + segment.p_memsz;
                // A writable segment is split in three around the RELRO part. For a segment
                // 0x3000-0x5000 with RELRO 0x3000-0x4000, the first piece is empty and dropped,
                // the second loses write access and the third keeps it. An ImportTable in the
                // protected part is thus refused by the bounds check, where writing to it would
                // fault.
                if ((access & write) != 0 && relro_end > relro_begin && relro_begin < end && relro_end > begin) {
                    image.add(begin, std::max(begin, relro_begin), access);
                    image.add(std::max(begin, relro_begin), std::min(end, relro_end), access & ~unsigned(write));
                    image.add(std::min(end, relro_end), end, access);
                } else {
                    image.add(begin, end, access);
                }
            }
            return 1;
        },
        &search);
    return image;
}

#endif

std::string module_name_of(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gau") == 0) name.resize(name.size() - 4);
    return name;
}

namespace {

bool ends_in_gau(const std::string& name) { return name.size() > 4 && lower_case(name.substr(name.size() - 4)) == ".gau"; }

}  // namespace

std::string module_key(const std::string& module) {
    if (std::filesystem::path(module).is_absolute()) return module_key(module_name_of(module));
    std::string key;
    for (const std::string& segment : name_segments(module)) key.append(key.empty() ? "" : "/").append(lower_case(segment));
    if (ends_in_gau(key)) key.resize(key.size() - 4);
    return key;
}

bool find_module_file(CaselessFolders& folders, const std::string& modules_folder, const std::string& module,
                      std::string& path, std::string& name, std::string* error) {
    std::string problem = escaping_name_problem(module);
    if (!problem.empty()) {
        if (error != nullptr) *error = "module " + module + " is " + problem + ": modules are named inside the modules folder";
        return false;
    }
    std::string file = ends_in_gau(module) ? module : module + ".gau";
    std::string why;
    if (!folders.find(modules_folder, file, path, &why)) {
        if (error != nullptr) *error = why.find(" is not there") != std::string::npos ? "no module file " + path : why;
        return false;
    }
#if defined(_WIN32)
    // One separator in every message naming it: the folder's own.
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    // Known by its path in the folder, as on disk, without ".gau".
    size_t folder = modules_folder.size();
    if (folder != 0 && modules_folder.back() != '/' && modules_folder.back() != '\\') ++folder;
    name = path.substr(std::min(path.size(), folder));
    if (ends_in_gau(name)) name.resize(name.size() - 4);
    return true;
}

std::unique_ptr<ModuleFile> ModuleFile::open(const std::string& path, std::string* error, std::string* why,
                                             const std::string& name) {
    auto fail = [&](const std::string& message, const std::string& reason) -> std::unique_ptr<ModuleFile> {
        if (error != nullptr) *error = message;
        if (why != nullptr) *why = reason;
        return nullptr;
    };
    std::error_code ignored;
    std::filesystem::file_status status = std::filesystem::status(path, ignored);
    if (std::filesystem::is_directory(status)) return fail(path + " is a folder, not a module file", "a folder, not a module file");
    if (!std::filesystem::is_regular_file(status))
        return fail("no module file " + path, std::filesystem::exists(status) ? "not a regular file" : "no such file");
    std::string known = name.empty() ? module_name_of(path) : name;
    // The loader maps the file and runs its start: a fault there is the
    // module's, reported as one in its code is.
    std::string reason;
    RunningCode before = enter_module_code({&known, nullptr, nullptr, "load"});
    void* handle = load_library(path, &reason);
    leave_module_code(before);
    if (handle == nullptr) return fail(path + ": " + reason, reason);
    std::unique_ptr<ModuleFile> module(new ModuleFile);
    module->path_ = path;
    module->name_ = known;
    module->handle_ = handle;
    module->image_ = ModuleImage::of(handle);
    module->linkage_ = static_cast<ModuleLinkage*>(find_symbol(handle, "Linkage"));
    module->import_table_ = static_cast<ImportTableRecord*>(find_symbol(handle, "ImportTable"));
    if (module->linkage_ == nullptr || module->import_table_ == nullptr) {
        std::string missing = module->linkage_ == nullptr ? "Linkage" : "ImportTable";
        return fail(path + " is not a gauge module: it does not export " + missing,
                    "not a gauge module: it does not export " + missing);
    }
    return module;
}

std::string linkage_bounds_problem(const ModuleFile& module) {
    const ModuleImage& image = module.image();
    const ModuleLinkage* linkage = module.linkage();
    // Only the part before the gauge list is checked as a whole. The list's length is not known
    // yet, so its entries are checked one by one below.
    if (!image.holds(linkage, offsetof(ModuleLinkage, gauge_headers))) return "Linkage does not lie wholly inside the module";
    if (!aligned_for<ModuleLinkage>(linkage))
        return "Linkage is not aligned to " + std::to_string(alignof(ModuleLinkage)) + " bytes";
    // Write access is asked for as well, because bind stores the services pointer in this record.
    if (!image.holds(module.import_table(), sizeof(ImportTableRecord), ModuleImage::read | ModuleImage::write))
        return "ImportTable does not lie wholly inside the module's writable data";
    if (!aligned_for<ImportTableRecord>(module.import_table()))
        return "ImportTable is not aligned to " + std::to_string(alignof(ImportTableRecord)) + " bytes";
    for (size_t i = 0; i < MAX_GAUGES_PER_MODULE; ++i) {
        if (!image.holds(&linkage->gauge_headers[i], sizeof(GaugeHeader*)))
            return "Linkage's gauge list runs out of the module";
        // The first null ends the list. One without a null within the limit passes here and is
        // refused by bind, which counts the entries. The headers pointed to are not checked in
        // this function.
        if (linkage->gauge_headers[i] == nullptr) break;
    }
    // Both routines are optional, so null is accepted; any other value must point into executable
    // memory before bind or release calls it.
    if (linkage->module_init != nullptr && !image.holds_code(reinterpret_cast<const void*>(linkage->module_init)))
        return "Linkage's module_init points outside the module's code";
    if (linkage->module_deinit != nullptr && !image.holds_code(reinterpret_cast<const void*>(linkage->module_deinit)))
        return "Linkage's module_deinit points outside the module's code";
    return "";
}

bool ModuleFile::bind(HostServices* services, std::string* error) {
    char reason[160] = "";
    // The bounds come first because the tests after it read both records. A refused module has
    // neither its table written nor its module_init run.
    std::string outside = linkage_bounds_problem(*this);
    if (!outside.empty())
        std::snprintf(reason, sizeof reason, "%s", outside.c_str());
    else if (linkage_->module_id != LINKAGE_MODULE_ID)
        std::snprintf(reason, sizeof reason, "module id is 0x%X, not 0x13", linkage_->module_id);
    else if (import_table_->table_id != IMPORT_TABLE_ID)
        std::snprintf(reason, sizeof reason, "import table id is 0x%X, not 0x0F", import_table_->table_id);
    else if (gauges().size() == MAX_GAUGES_PER_MODULE)
        std::snprintf(reason, sizeof reason, "gauge list has no null end within %zu entries",
                      MAX_GAUGES_PER_MODULE);
    if (reason[0] != '\0') {
        if (error != nullptr) *error = path_ + " is not a gauge module: " + reason;
        return false;
    }
    // The table must be in place before module_init runs, as the module may call the services from
    // there.
    import_table_->services = services;
    if (linkage_->module_init != nullptr) linkage_->module_init();
    bound_ = true;
    return true;
}

void ModuleFile::release() {
    if (bound_ && linkage_->module_deinit != nullptr) linkage_->module_deinit();
    // Clearing the flag makes a second call do nothing, so the destructor can follow an explicit
    // release without running module_deinit twice.
    bound_ = false;
}

ModuleFile::~ModuleFile() {
    // module_deinit lies in the library, so it has to run before the unload takes its code away.
    release();
    if (handle_ != nullptr) unload_library(handle_);
}

std::vector<GaugeHeader*> ModuleFile::gauges() const {
    std::vector<GaugeHeader*> headers;
    for (size_t i = 0; i < MAX_GAUGES_PER_MODULE; ++i) {
        // Each slot is checked before it is read, and the list ends at a null, at the module's
        // edge or at the limit. A full result therefore means that no null was found, which is
        // what bind tests for. The returned pointers themselves are unchecked.
        if (!image_.holds(&linkage_->gauge_headers[i], sizeof(GaugeHeader*)) || linkage_->gauge_headers[i] == nullptr)
            break;
        GaugeHeader* header = linkage_->gauge_headers[i];   // by value: the packed entry may be misaligned
        headers.push_back(header);
    }
    return headers;
}

// Returns the first gauge whose title matches exactly, case included, or null. A header that lies
// outside the module, is misaligned or has no title is passed over.
GaugeHeader* ModuleFile::find_gauge(const std::string& title) const {
    for (GaugeHeader* header : gauges()) {
        // Only a title that ends inside the module is compared.
        if (!image_.holds(header, sizeof(GaugeHeader)) || !aligned_for<GaugeHeader>(header) || header->title == nullptr)
            continue;
        // The title's NUL must be readable too, hence more than title.size() bytes. For "Fuel" 5
        // bytes are needed and compared, so "Fuel2" does not match.
        size_t room = image_.readable_from(header->title);
        // strncmp stops at the title's end: the bytes after it belong to other records.
        if (room > title.size() && std::strncmp(header->title, title.c_str(), title.size() + 1) == 0) return header;
    }
    return nullptr;
}

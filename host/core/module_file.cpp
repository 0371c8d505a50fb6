#include "module_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>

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
#endif

#if defined(_WIN32)
// Why the loader refused a module whose imports it could not bind: the
// first library of its import table that is missing, or that lacks a
// routine the module imports from it, read from the module mapped without
// binding anything or running any of its code. Empty when every import
// is there (a library of a library is missing, say).
std::string missing_import(const std::string& full_path) {
    HMODULE unbound = LoadLibraryExA(full_path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (unbound == nullptr) return "";
    ModuleImage image = ModuleImage::of(unbound);
    auto base = reinterpret_cast<std::uintptr_t>(unbound);
    auto at = [&](DWORD rva, size_t size) -> const void* {
        const void* address = reinterpret_cast<const void*>(base + rva);
        return image.holds(address, size) ? address : nullptr;
    };
    auto text_at = [&](DWORD rva) -> std::string {
        const char* text = static_cast<const char*>(at(rva, 1));
        return text != nullptr ? std::string(text, strnlen(text, image.readable_from(text))) : "";
    };
    std::string reason;
    const auto* dos = static_cast<const IMAGE_DOS_HEADER*>(at(0, sizeof(IMAGE_DOS_HEADER)));
    const auto* nt = dos != nullptr ? static_cast<const IMAGE_NT_HEADERS32*>(at(dos->e_lfanew, sizeof(IMAGE_NT_HEADERS32))) : nullptr;
    DWORD imports = nt != nullptr ? nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress : 0;
    for (DWORD descriptor = imports; descriptor != 0 && reason.empty(); descriptor += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* entry = static_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(descriptor, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
        if (entry == nullptr || entry->Name == 0) break;
        std::string library = text_at(entry->Name);
        if (library.empty()) break;
        HMODULE loaded = GetModuleHandleA(library.c_str());
        if (loaded == nullptr) {
            HMODULE found = LoadLibraryExA(library.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
            if (found == nullptr) reason = library + ", which it imports, is missing";
            else FreeLibrary(found);
            continue;
        }
        DWORD thunks = entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk;
        for (DWORD thunk = thunks; thunk != 0 && reason.empty(); thunk += sizeof(IMAGE_THUNK_DATA32)) {
            const auto* slot = static_cast<const IMAGE_THUNK_DATA32*>(at(thunk, sizeof(IMAGE_THUNK_DATA32)));
            if (slot == nullptr || slot->u1.Ordinal == 0) break;
            if (IMAGE_SNAP_BY_ORDINAL32(slot->u1.Ordinal)) {
                WORD ordinal = static_cast<WORD>(IMAGE_ORDINAL32(slot->u1.Ordinal));
                if (GetProcAddress(loaded, MAKEINTRESOURCEA(ordinal)) == nullptr)
                    reason = library + " does not export ordinal " + std::to_string(ordinal) + ", which it imports";
            } else {
                std::string name = text_at(slot->u1.AddressOfData + offsetof(IMAGE_IMPORT_BY_NAME, Name));
                if (!name.empty() && GetProcAddress(loaded, name.c_str()) == nullptr)
                    reason = library + " does not export " + name + ", which it imports";
            }
        }
    }
    FreeLibrary(unbound);
    return reason;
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
    if (module == nullptr) {
        DWORD code = GetLastError();
        std::string missing = code == ERROR_MOD_NOT_FOUND || code == ERROR_PROC_NOT_FOUND ? missing_import(full) : "";
        *why = "cannot load: " + (missing.empty() ? system_message(code) : missing);
    }
    return module;
#else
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
    if (end <= begin) return;
    ranges_.push_back({begin, end, access});
    std::sort(ranges_.begin(), ranges_.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
}

bool ModuleImage::holds(const void* address, size_t size, unsigned access) const {
    auto at = reinterpret_cast<std::uintptr_t>(address);
    if (at == 0 || size == 0 || at + size < at) return false;
    std::uintptr_t end = at + size;
    // Adjacent ranges that all allow the access hold a record between them.
    for (const Range& range : ranges_) {
        if (range.end <= at) continue;
        if (range.begin > at || (range.access & access) != access) return false;
        at = range.end;
        if (at >= end) return true;
    }
    return false;
}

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
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew <= 0 || dos->e_lfanew > 0x10000) return image;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return image;
    DWORD image_size = nt->OptionalHeader.SizeOfImage;
    DWORD header_size = std::min<DWORD>(nt->OptionalHeader.SizeOfHeaders, image_size);
    image.base_ = base;
    image.add(base, base + header_size, read);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections && i < 96; ++i, ++section) {
        DWORD size = section->Misc.VirtualSize != 0 ? section->Misc.VirtualSize : section->SizeOfRawData;
        DWORD begin = section->VirtualAddress;
        if (begin < header_size || begin >= image_size) continue;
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
    if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return image;
    struct Search {
        const link_map* map;
        ModuleImage* image;
    } search{map, &image};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* search = static_cast<Search*>(data);
            if (info->dlpi_addr != search->map->l_addr || info->dlpi_name == nullptr ||
                search->map->l_name == nullptr || std::strcmp(info->dlpi_name, search->map->l_name) != 0)
                return 0;
            ModuleImage& image = *search->image;
            std::uintptr_t relro_begin = 0, relro_end = 0;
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
    if (!std::filesystem::is_regular_file(path, ignored))
        return fail("no module file " + path,
                    std::filesystem::exists(path, ignored) ? "not a regular file" : "no such file");
    std::string reason;
    void* handle = load_library(path, &reason);
    if (handle == nullptr) return fail(path + ": " + reason, reason);
    std::unique_ptr<ModuleFile> module(new ModuleFile);
    module->path_ = path;
    module->name_ = name.empty() ? module_name_of(path) : name;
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
    if (!image.holds(linkage, offsetof(ModuleLinkage, gauge_headers))) return "Linkage does not lie wholly inside the module";
    if (!aligned_for<ModuleLinkage>(linkage))
        return "Linkage is not aligned to " + std::to_string(alignof(ModuleLinkage)) + " bytes";
    if (!image.holds(module.import_table(), sizeof(ImportTableRecord), ModuleImage::read | ModuleImage::write))
        return "ImportTable does not lie wholly inside the module's writable data";
    if (!aligned_for<ImportTableRecord>(module.import_table()))
        return "ImportTable is not aligned to " + std::to_string(alignof(ImportTableRecord)) + " bytes";
    for (size_t i = 0; i < MAX_GAUGES_PER_MODULE; ++i) {
        if (!image.holds(&linkage->gauge_headers[i], sizeof(GaugeHeader*)))
            return "Linkage's gauge list runs out of the module";
        if (linkage->gauge_headers[i] == nullptr) break;
    }
    if (linkage->module_init != nullptr && !image.holds_code(reinterpret_cast<const void*>(linkage->module_init)))
        return "Linkage's module_init points outside the module's code";
    if (linkage->module_deinit != nullptr && !image.holds_code(reinterpret_cast<const void*>(linkage->module_deinit)))
        return "Linkage's module_deinit points outside the module's code";
    return "";
}

bool ModuleFile::bind(HostServices* services, std::string* error) {
    char reason[160] = "";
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
    import_table_->services = services;
    if (linkage_->module_init != nullptr) linkage_->module_init();
    bound_ = true;
    return true;
}

void ModuleFile::release() {
    if (bound_ && linkage_->module_deinit != nullptr) linkage_->module_deinit();
    bound_ = false;
}

ModuleFile::~ModuleFile() {
    release();
    if (handle_ != nullptr) unload_library(handle_);
}

std::vector<GaugeHeader*> ModuleFile::gauges() const {
    std::vector<GaugeHeader*> headers;
    for (size_t i = 0; i < MAX_GAUGES_PER_MODULE; ++i) {
        if (!image_.holds(&linkage_->gauge_headers[i], sizeof(GaugeHeader*)) || linkage_->gauge_headers[i] == nullptr)
            break;
        GaugeHeader* header = linkage_->gauge_headers[i];   // by value: the packed entry may be misaligned
        headers.push_back(header);
    }
    return headers;
}

GaugeHeader* ModuleFile::find_gauge(const std::string& title) const {
    for (GaugeHeader* header : gauges()) {
        // Only a title that ends inside the module is compared.
        if (!image_.holds(header, sizeof(GaugeHeader)) || !aligned_for<GaugeHeader>(header) || header->title == nullptr)
            continue;
        size_t room = image_.readable_from(header->title);
        // strncmp stops at the title's end: the bytes after it belong to other records.
        if (room > title.size() && std::strncmp(header->title, title.c_str(), title.size() + 1) == 0) return header;
    }
    return nullptr;
}

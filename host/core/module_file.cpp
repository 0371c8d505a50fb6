#include "module_file.h"

#include <algorithm>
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

void* load_library(const std::string& path, std::string* error) {
    // Always by a full path: a bare name would send the loader down its
    // search path (the program's folder, the library path) to another file.
    std::error_code failed;
    std::string full = std::filesystem::absolute(path, failed).string();
    if (failed) full = path;
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(full.c_str());
    if (module == nullptr && error != nullptr)
        *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return module;
#else
    void* module = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr && error != nullptr && is_windows_module(path)) {
        *error = "cannot load " + path + ": it is a Windows module (a PE DLL); run it with panel-host.exe under Wine";
        return nullptr;
    }
    if (module == nullptr && error != nullptr) {
        const char* why = dlerror();
        *error = "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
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

std::unique_ptr<ModuleFile> ModuleFile::open(const std::string& path, std::string* error) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) {
        if (error != nullptr) *error = "no module file " + path;
        return nullptr;
    }
    void* handle = load_library(path, error);
    if (handle == nullptr) return nullptr;
    std::unique_ptr<ModuleFile> module(new ModuleFile);
    module->path_ = path;
    module->name_ = module_name_of(path);
    module->handle_ = handle;
    module->image_ = ModuleImage::of(handle);
    module->linkage_ = static_cast<ModuleLinkage*>(find_symbol(handle, "Linkage"));
    module->import_table_ = static_cast<ImportTableRecord*>(find_symbol(handle, "ImportTable"));
    if (module->linkage_ == nullptr || module->import_table_ == nullptr) {
        if (error != nullptr)
            *error = path + " is not a gauge module: it does not export " +
                     (module->linkage_ == nullptr ? "Linkage" : "ImportTable");
        return nullptr;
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

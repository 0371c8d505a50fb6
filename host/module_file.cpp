/*
 * Loads a gauge module through the platform's library loader and reaches it through two exported
 * records. A module is opened first, then bound, which checks the records, gives it the host's
 * services and runs its init. Release runs its deinit once per successful bind, and the destructor
 * releases before it unloads, because the records and gauge headers are reached through the loaded
 * library.
 */
#include "module_file.h"

#include <cstring>
#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

void* load_library(const std::string& path, std::string* error) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr && error != nullptr)
        *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return module;
#else
    // RTLD_NOW makes an unresolved function fail here rather than at its first call. RTLD_LOCAL
    // keeps the module's exports out of the lookup for other libraries, which matters because each
    // module exports the same two names.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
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
    FreeLibrary(static_cast<HMODULE>(module));
#else
    dlclose(module);
#endif
}

}  // namespace

std::string module_name_of(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    // The match is case-sensitive, and a file called just ".gau" keeps its name: "x/Fuel.gau"
    // gives "Fuel", while "Fuel.GAU" stays whole.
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
    module->linkage_ = static_cast<ModuleLinkage*>(find_symbol(handle, "Linkage"));
    module->import_table_ = static_cast<ImportTableRecord*>(find_symbol(handle, "ImportTable"));
    // The object already owns the handle, so returning null here unloads the library through the
    // destructor; bound_ is still false, so no deinit runs.
    if (module->linkage_ == nullptr || module->import_table_ == nullptr) {
        if (error != nullptr)
            *error = path + " is not a gauge module: it does not export " +
                     (module->linkage_ == nullptr ? "Linkage" : "ImportTable");
        return nullptr;
    }
    return module;
}

bool ModuleFile::bind(HostServices* services, std::string* error) {
    char reason[160] = "";
    // The ids are tested before the gauge list is walked. The walk stops at 64 entries, so a count
    // of 64 means that no null was found among them, and a module can hold at most 63 gauges.
    if (linkage_->module_id != LINKAGE_MODULE_ID)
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
    // The services pointer must be in place before init, which may already call the host through
    // it.
    import_table_->services = services;
    if (linkage_->module_init != nullptr) linkage_->module_init();
    bound_ = true;
    return true;
}

void ModuleFile::release() {
    if (bound_ && linkage_->module_deinit != nullptr) linkage_->module_deinit();
    // Clearing the flag makes a second release, such as the destructor's, do nothing.
    bound_ = false;
}

ModuleFile::~ModuleFile() {
    release();
    if (handle_ != nullptr) unload_library(handle_);
}

std::vector<GaugeHeader*> ModuleFile::gauges() const {
    std::vector<GaugeHeader*> headers;
    for (size_t i = 0; i < MAX_GAUGES_PER_MODULE && linkage_->gauge_headers[i] != nullptr; ++i)
        headers.push_back(linkage_->gauge_headers[i]);
    return headers;
}

// Titles must match exactly. Headers without a title are passed over, and the first of two equal
// titles wins.
GaugeHeader* ModuleFile::find_gauge(const std::string& title) const {
    for (GaugeHeader* header : gauges())
        if (header->title != nullptr && title == header->title) return header;
    return nullptr;
}

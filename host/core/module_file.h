// A gauge module file loaded into the host: its handle, the memory its
// image occupies, and the two records it exports, checked and bound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/module_linkage.h"
#include "host_paths.h"

constexpr size_t MAX_GAUGES_PER_MODULE = 64;

// The address ranges a loaded module occupies, with what each allows.
// Everything the host reads of a module's records must lie wholly inside
// them: a pointer in a module's data is not trusted until it does.
class ModuleImage {
public:
    static constexpr unsigned read = 1, write = 2, execute = 4;

    // The image of a loaded module (natively its loaded segments, on
    // Windows its sections); empty when the handle names none.
    static ModuleImage of(void* handle);

    // The size bytes at address lie inside ranges that allow access.
    bool holds(const void* address, size_t size, unsigned access = read) const;
    // Code of the module starts at address.
    bool holds_code(const void* address) const { return holds(address, 1, execute); }
    // Bytes readable from address onwards without leaving the image (0: address outside).
    size_t readable_from(const void* address) const;

    std::uintptr_t base() const { return base_; }
    bool empty() const { return ranges_.empty(); }

private:
    struct Range {
        std::uintptr_t begin, end;
        unsigned access;
    };
    void add(std::uintptr_t begin, std::uintptr_t end, unsigned access);
    std::uintptr_t base_ = 0;
    std::vector<Range> ranges_;   // sorted, not overlapping
};

// A record of type T may be read in place at address: it sits on the
// boundary its layout asks for (4 bytes for the packed records).
template <class T>
bool aligned_for(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address) % alignof(T) == 0;
}

class ModuleFile {
public:
    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    // Loads the file (a path: a bare file name is the file in the current
    // folder, never one the loader finds on its search path) and finds
    // Linkage and ImportTable; nothing of the module runs but the loader's
    // own start of the library. Null on failure, with a one-line message
    // naming the file in *error, and the reason alone in *why (for callers
    // that name the module themselves). A library it imports that is
    // missing, or lacks what it imports, is named. name is what the module
    // is known by (default: module_name_of(path)).
    static std::unique_ptr<ModuleFile> open(const std::string& path, std::string* error, std::string* why = nullptr,
                                            const std::string& name = "");

    // Checks that the two records lie inside the module and their ids,
    // writes the services table and calls module init.
    bool bind(HostServices* services, std::string* error);
    // Module deinit; the file stays loaded until destruction.
    void release();

    const std::string& path() const { return path_; }
    const std::string& name() const { return name_; }   // the file name without ".gau"
    ModuleHandle handle() const { return handle_; }
    const ModuleImage& image() const { return image_; }
    ModuleLinkage* linkage() const { return linkage_; }
    ImportTableRecord* import_table() const { return import_table_; }

    // The gauge headers up to the null end (at most MAX_GAUGES_PER_MODULE),
    // or up to an entry that does not lie inside the module.
    std::vector<GaugeHeader*> gauges() const;
    GaugeHeader* find_gauge(const std::string& title) const;

private:
    ModuleFile() = default;
    std::string path_, name_;
    ModuleHandle handle_ = nullptr;
    ModuleImage image_;
    ModuleLinkage* linkage_ = nullptr;
    ImportTableRecord* import_table_ = nullptr;
    bool bound_ = false;
};

// The module name a path names: its file name without the ".gau" extension.
std::string module_name_of(const std::string& path);

// A module named as a panel line or a script names it: NAME, DIR\NAME or
// DIR/NAME (".gau" optional), always inside the modules folder, matched
// without regard to case. Natively as under Windows, "Maker\Pedestal" and
// "maker/pedestal.gau" are one module: this is the key that says so.
std::string module_key(const std::string& module);
// The file such a name stands for in the modules folder, and the name
// the module is then known by ("Maker/Pedestal"). False with the reason
// when it climbs out of the folder, is not there ("no module file PATH"),
// or matches two files differing only in case.
bool find_module_file(CaselessFolders& folders, const std::string& modules_folder, const std::string& module,
                      std::string& path, std::string& name, std::string* error);

// The first reason Linkage or ImportTable cannot be read in place (not
// wholly inside the module, a gauge list running out of it, init or
// deinit outside its code); empty when both can.
std::string linkage_bounds_problem(const ModuleFile& module);

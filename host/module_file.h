// A gauge module file loaded into the host: its handle and the two
// records it exports, checked and bound.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/module_linkage.h"

constexpr size_t MAX_GAUGES_PER_MODULE = 64;

class ModuleFile {
public:
    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    // Loads the file and finds Linkage and ImportTable; nothing of the
    // module runs. Null with a one-line reason on failure.
    static std::unique_ptr<ModuleFile> open(const std::string& path, std::string* error);

    // Checks the ids, writes the services table and calls module init.
    bool bind(HostServices* services, std::string* error);
    // Module deinit; the file stays loaded until destruction.
    void release();

    const std::string& path() const { return path_; }
    const std::string& name() const { return name_; }   // the file name without ".gau"
    ModuleHandle handle() const { return handle_; }
    ModuleLinkage* linkage() const { return linkage_; }
    ImportTableRecord* import_table() const { return import_table_; }

    // The gauge headers up to the null end (at most MAX_GAUGES_PER_MODULE).
    std::vector<GaugeHeader*> gauges() const;
    GaugeHeader* find_gauge(const std::string& title) const;

private:
    ModuleFile() = default;
    std::string path_, name_;
    ModuleHandle handle_ = nullptr;
    ModuleLinkage* linkage_ = nullptr;
    ImportTableRecord* import_table_ = nullptr;
    bool bound_ = false;
};

// The module name a path names: its file name without the ".gau" extension.
std::string module_name_of(const std::string& path);

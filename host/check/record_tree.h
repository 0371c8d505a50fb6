// A module's records as a tree of named fields, built once and printed as
// text or JSON by inspect. Host-owned fields are left out; a pointer field
// becomes the record it names, inline, or null; a callback true or false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/core.h"

struct RecordNode {
    enum class Kind { object, list, integer, real, boolean, text, null };
    Kind kind = Kind::null;
    std::string name;                 // the field name inside an object
    long long integer = 0;
    double real = 0;
    bool boolean = false;
    bool hex = false;                 // an id or bit set: text shows it in hex
    std::string text;
    std::vector<RecordNode> children;

    RecordNode& add(RecordNode child);
};

RecordNode record_object(const std::string& name = "");
RecordNode record_list(const std::string& name);
RecordNode record_integer(const std::string& name, long long value, bool hex = false);
RecordNode record_real(const std::string& name, double value);
RecordNode record_boolean(const std::string& name, bool value);
RecordNode record_text(const std::string& name, const std::string& value);
RecordNode record_null(const std::string& name);

// What the host learns of a version-610 gauge only by installing it: the
// module variables it binds and the click areas it attaches.
struct InstalledDeclarations {
    std::vector<ModuleVar*> bound_vars;
    MouseRect* mouse_list = nullptr;
    // The background bitmap's size in pixels (the gauge's size when placed
    // without one); 0 when it has none.
    int width_px = 0, height_px = 0;
};

RecordNode describe_module(const ModuleFile& module,
                           const std::vector<InstalledDeclarations>& installed_per_gauge);

std::string record_to_json(const RecordNode& node);
std::string record_to_text(const RecordNode& node);

// Walk limits for records read in place, shared with check.
constexpr size_t MAX_CHILDREN = 256;
constexpr size_t MAX_FAILURE_ROWS = 256;
constexpr size_t MAX_MOUSE_ENTRIES = 256;
constexpr size_t MAX_TABLE_ROWS = 256;
constexpr size_t MAX_TREE_ELEMENTS = 4096;

// Where the host finds its modules and its data folder (the simulator's
// folder, against which the sound library resolves "Sound\..." paths).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// The folders --modules and --data stand for when not given:
// $PANEL_HOST_MODULES, else the gauges folder beside the program's
// (../gauges); $PANEL_HOST_DATA, else ../host-data. When that folder is
// missing, *problem says so and names the option and the variable.
std::string default_modules_folder(const char* program_path, std::string* problem = nullptr);
std::string default_data_folder(const char* program_path, std::string* problem = nullptr);

// The gauges run with the data folder as the current directory: the
// simulator's modules open their files (the hour file, the mixture trace)
// relative to the simulator's folder, its current directory. Remembers the
// folder the host was started from first. False with the reason when the
// folder cannot be entered.
bool enter_data_folder(const std::string& data_folder, std::string* error);
// A path the user gave (scripts, panels, pictures, module files), taken
// relative to the folder the host was started from; absolute ones as
// they are.
std::string user_path(const std::string& path);

// Files found by name without regard to case, as on the simulator's file
// system: each folder is listed once and its names kept in a hash, so any
// number of lookups stays linear in the files there are.
class CaselessFolders {
public:
    // The entry `relative` names under root, its segments separated by '/' or
    // '\', each matched without regard to case. False with the reason when
    // a segment is not there or two entries of a folder differ only in case.
    // The path found is root and the segments as on disk, joined by '/'.
    // *entry, when asked for, is the same for every name that finds the
    // same file, and differs otherwise, while this object lives.
    bool find(const std::string& root, const std::string& relative, std::string& found, std::string* error,
              const void** entry = nullptr);

private:
    struct Listing {
        std::unordered_map<std::string, std::string> names;   // lower case -> as on disk
        std::unordered_map<std::string, std::string> clashes; // lower case -> a second name
    };
    const Listing& listing(const std::string& folder);
    std::unordered_map<std::string, Listing> listings_;
};

// The segments of a name, split at '/' and '\', empty and "." segments left out.
std::vector<std::string> name_segments(const std::string& name);

// The reason a relative name (a module's "DIR\NAME", a bitmap's) is not one
// that stays inside its folder: an absolute path, a drive letter or a ".."
// segment; empty when it stays.
std::string escaping_name_problem(const std::string& name);

// A data folder of a test's own for a host it starts. Tests run side by
// side, and hosts on one data folder share its hour file, which only the
// first of them counts into: the others say so on standard error.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

// For a host started with argv in folder: unless the command line names a
// data folder or $PANEL_HOST_DATA does, FOLDER/own-data, made to hold the
// sounds of the build's own data folder (beside the program, ../host-data)
// and hours of its own; empty when the host keeps what it was given.
inline std::string own_data_folder(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    if (argv.empty() || fs::path(argv[0]).filename() != "panel-host" || getenv("PANEL_HOST_DATA") != nullptr) return "";
    for (const std::string& arg : argv)
        if (arg == "--data") return "";
    std::error_code ignored;
    fs::path shared = fs::absolute(argv[0], ignored).parent_path() / ".." / "host-data";
    fs::path own = fs::absolute(folder, ignored) / "own-data";
    fs::create_directories(own, ignored);
    if (fs::is_directory(shared / "Sound", ignored) && !fs::exists(own / "Sound", ignored))
        fs::copy(shared / "Sound", own / "Sound", fs::copy_options::recursive, ignored);
    return own.string();
}

// The same, set in the started host's own process before its exec.
inline void use_own_data_folder(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
    std::string own = own_data_folder(argv, folder);
    if (!own.empty()) setenv("PANEL_HOST_DATA", own.c_str(), 1);
}

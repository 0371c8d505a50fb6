/*
 * Picks the default folders for modules and data: an environment variable wins, then a folder
 * beside the program's own, then the current folder.
 */
#include "host_paths.h"

#include <cstdlib>
#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

fs::path program_folder(const char* program_path) {
    std::error_code error;
#if defined(_WIN32)
    char module_path[MAX_PATH] = "";
    DWORD length = GetModuleFileNameA(nullptr, module_path, sizeof module_path);
    // A length equal to the buffer size means the path was cut short, so it counts as a failure
    // and program_path is used instead.
    fs::path self = length > 0 && length < sizeof module_path ? fs::path(module_path) : fs::path();
    if (self.empty()) error = std::make_error_code(std::errc::no_such_file_or_directory);
#else
    fs::path self = fs::read_symlink("/proc/self/exe", error);
#endif
    if (error) self = fs::absolute(program_path != nullptr ? program_path : ".", error);
    return self.parent_path();
}

std::string first_existing(const char* variable, const fs::path& beside, const fs::path& fallback) {
    // A variable that is set is taken as it stands, without checking that the folder exists; an
    // empty one counts as unset.
    if (const char* set = std::getenv(variable); set != nullptr && *set != '\0') return set;
    std::error_code error;
    if (fs::is_directory(beside, error)) return beside.string();
    return fallback.string();
}

}  // namespace

std::string default_modules_folder(const char* program_path) {
    return first_existing("PANEL_HOST_MODULES", program_folder(program_path) / ".." / "gauges", ".");
}

std::string default_data_folder(const char* program_path) {
    return first_existing("PANEL_HOST_DATA", program_folder(program_path) / ".." / "host-data", ".");
}

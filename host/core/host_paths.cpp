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
    fs::path self = length > 0 && length < sizeof module_path ? fs::path(module_path) : fs::path();
    if (self.empty()) error = std::make_error_code(std::errc::no_such_file_or_directory);
#else
    fs::path self = fs::read_symlink("/proc/self/exe", error);
#endif
    if (error) self = fs::absolute(program_path != nullptr ? program_path : ".", error);
    return self.parent_path();
}

// The variable's folder, else the folder beside the program, which must
// be there: never the current folder in its place, where the gauges would
// write their files.
std::string variable_or_beside(const char* variable, const char* program_path, const char* folder, const char* what,
                               const char* option, std::string* problem) {
    if (const char* set = std::getenv(variable); set != nullptr && *set != '\0') return set;
    fs::path beside = program_folder(program_path) / ".." / folder;
    std::error_code error;
    if (!fs::is_directory(beside, error) && problem != nullptr) {
        fs::path relative = fs::path("..") / folder;
        *problem = std::string("the ") + what + " folder " + relative.make_preferred().string() +
                   " beside the program is missing (" + beside.lexically_normal().make_preferred().string() +
                   "); give one with " + option + " DIR or the environment variable " + variable;
    }
    return beside.string();
}

// The folder the host was started from, once known.
fs::path& start_folder() {
    static fs::path folder;
    return folder;
}

}  // namespace

std::string default_modules_folder(const char* program_path, std::string* problem) {
    return variable_or_beside("PANEL_HOST_MODULES", program_path, "gauges", "modules", "--modules", problem);
}

std::string default_data_folder(const char* program_path, std::string* problem) {
    return variable_or_beside("PANEL_HOST_DATA", program_path, "host-data", "data", "--data", problem);
}

std::string user_path(const std::string& path) {
    if (path.empty()) return path;
    fs::path given(path);
    if (given.is_absolute()) return path;
    std::error_code error;
    if (start_folder().empty()) start_folder() = fs::current_path(error);
    if (error) return path;
    return (start_folder() / given).lexically_normal().string();
}

bool enter_data_folder(const std::string& data_folder, std::string* error) {
    std::error_code code;
    if (start_folder().empty()) start_folder() = fs::current_path(code);
    fs::path folder = user_path(data_folder);
    if (!fs::is_directory(folder, code)) {
        if (error != nullptr) *error = data_folder + ": the data folder is not there";
        return false;
    }
    fs::current_path(folder, code);
    if (code) {
        if (error != nullptr) *error = data_folder + ": cannot enter the data folder: " + code.message();
        return false;
    }
    return true;
}

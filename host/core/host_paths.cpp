/*
 * Finds the folders the host works in and turns given names into real paths. The modules and data
 * folders come from an environment variable or from beside the program; enter_data_folder then
 * makes the data folder the process's current one, which changes what a relative path means. For
 * that reason the starting folder is remembered at the first call that needs it, and user_path
 * resolves against it. Names below a root go through CaselessFolders, which matches them segment
 * by segment without regard to case and refuses ambiguous ones.
 */
#include "host_paths.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "text.h"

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
    // A length equal to the buffer size means the path was cut off, so it counts as a failure and
    // takes the fallback below.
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
    // A variable that is set is returned without checking that the folder exists; an empty one
    // counts as unset.
    if (const char* set = std::getenv(variable); set != nullptr && *set != '\0') return set;
    fs::path beside = program_folder(program_path) / ".." / folder;
    std::error_code error;
    // The path is returned even when the folder is missing, and problem is untouched when it is
    // there, so a caller should pass an empty string and look at it afterwards.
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
    // Recorded before the current folder changes. user_path records it too, but returns early for
    // an absolute path, so without this line an absolute data folder would later be taken for the
    // starting folder.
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

std::vector<std::string> name_segments(const std::string& name) {
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        std::string segment = name.substr(start, end - start);
        // Doubled separators and "." vanish, so "a//b/./c" gives a, b and c. A ".." is kept, and
        // find then reports it as not there, since directory_iterator does not list it.
        if (!segment.empty() && segment != ".") segments.push_back(std::move(segment));
        start = end + 1;
    }
    return segments;
}

const CaselessFolders::Listing& CaselessFolders::listing(const std::string& folder) {
    auto found = listings_.find(folder);
    if (found != listings_.end()) return found->second;
    // The entry is made before the folder is read, so an unreadable folder is remembered as empty,
    // and a file added after the first look is not seen.
    Listing& listing = listings_[folder];
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error), end; !error && it != end;
         it.increment(error)) {
        // The name after the last separator, without parsing the path again
        // into parts where paths are narrow: a folder may hold many files.
#if defined(_WIN32)
        std::string name = it->path().filename().string();
#else
        const std::string& path = it->path().native();
        std::string name = path.substr(path.find_last_of('/') + 1);
#endif
        // try_emplace leaves name unmoved when the key is already there, so it can still go into
        // clashes.
        auto [at, added] = listing.names.try_emplace(lower_case(name), std::move(name));
        if (!added) listing.clashes.emplace(at->first, std::move(name));
    }
    return listing;
}

bool CaselessFolders::find(const std::string& root, const std::string& relative, std::string& found, std::string* error,
                           const void** entry) {
    auto join = [](const std::string& folder, const std::string& name) {
        return folder.empty() ? name : folder.back() == '/' || folder.back() == '\\' ? folder + name : folder + "/" + name;
    };
    // Rebuilt with the spelling on disk: root "/data" and "Pics\ALT.BMP" give "/data/pics/alt.bmp"
    // if that is how the names are stored.
    found = root;
    std::vector<std::string> segments = name_segments(relative);
    for (size_t i = 0; i < segments.size(); ++i) {
        const Listing& names = listing(found);
        std::string key = lower_case(segments[i]);
        auto match = names.names.find(key);
        if (match == names.names.end()) {
            // The rest as given, so the message names the whole path.
            for (size_t rest = i; rest < segments.size(); ++rest) found = join(found, segments[rest]);
            if (error != nullptr) *error = found + " is not there";
            return false;
        }
        if (auto clash = names.clashes.find(key); clash != names.clashes.end()) {
            if (error != nullptr)
                *error = join(found, match->second) + " and " + join(found, clash->second) +
                         " differ only in case: which one is meant?";
            return false;
        }
        found = join(found, match->second);
        // Two spellings of one name give the same address. Earlier segments set it too, so after a
        // failure it may point at a folder on the way, and an empty relative leaves it alone.
        if (entry != nullptr) *entry = &*match;
    }
    return true;
}

std::string escaping_name_problem(const std::string& name) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return "an absolute path";
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return "a drive letter";
    // Segment by segment in place: every gauge line of a panel asks.
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        // A whole segment of two dots is what counts: "a/../b" is refused, while "a..b" passes.
        if (end - start == 2 && name.compare(start, 2, "..") == 0) return "a \"..\" part";
        start = end + 1;
    }
    return "";
}

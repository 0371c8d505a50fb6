// A folder of a benchmark's own, made in the system's temporary folder and
// entered for the run, then left and removed with what is in it: what the
// gauges write there (the hour meters' files) stays out of the caller's
// folder, and a run cut off before it removes the folder leaves it among
// the system's temporary files.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

class ScratchFolder {
public:
    // name: the start of the folder's name; ok() tells whether it was made.
    explicit ScratchFolder(const std::string& name) {
        std::string pattern = (std::filesystem::temp_directory_path() / (name + ".XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        folder_ = std::filesystem::absolute(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    ~ScratchFolder() { leave(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool ok() const { return !folder_.empty(); }
    // Back where the run started, the folder removed.
    void leave() {
        if (folder_.empty()) return;
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
        folder_.clear();
    }

private:
    std::filesystem::path folder_, previous_;
};

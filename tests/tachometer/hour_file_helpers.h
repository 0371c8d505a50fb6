// A fresh current directory per test (the hour file is opened by bare
// name) and the file's bytes, built and read.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>

class ScratchFolder {
public:
    ScratchFolder() : previous_(std::filesystem::current_path()) {
        std::string name = (std::filesystem::temp_directory_path() / "tachometer_test.XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "no scratch folder";
        path_ = name;
        std::filesystem::current_path(path_);
    }
    ~ScratchFolder() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    std::filesystem::path previous_, path_;
};

// Little-endian 32-bit integers, as the hour file holds them.
inline std::string le32(std::initializer_list<std::int32_t> values) {
    std::string bytes;
    for (std::int32_t value : values)
        for (int b = 0; b < 4; ++b) bytes += static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * b));
    return bytes;
}

inline void write_file(const char* path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary files beside the hour file (or beside `file`): every entry
// whose name is the file's own followed by more, but its lock.
inline std::set<std::string> temporary_files(const std::string& file = "Halcor1.dat") {
    std::filesystem::path path(file);
    std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string name = path.filename().string();
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string other = entry.path().filename().string();
        if (other.size() > name.size() && other.compare(0, name.size(), name) == 0 && other != name + ".lock")
            found.insert(other);
    }
    return found;
}

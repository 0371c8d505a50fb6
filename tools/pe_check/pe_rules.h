// What the checks of a Windows file share: library names compared without
// regard to case, the libraries every Windows has, and little-endian reads
// of fields whose place the caller has already bounded.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

inline std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Windows' own libraries, which every Windows has; anything else (a
// compiler runtime DLL, say) would keep the file from loading there.
inline bool windows_own(const std::string& library) {
    static const std::set<std::string> own = {"kernel32.dll", "msvcrt.dll", "user32.dll", "winmm.dll"};
    return own.count(lower(library)) != 0;
}

inline std::uint16_t le16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint16_t(bytes[at] | bytes[at + 1] << 8);
}

inline std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

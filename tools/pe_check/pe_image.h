// A 32-bit Windows image (PE32 DLL or program) read from its bytes: what it
// exports, what it imports from which library, and its resources. Built
// for the build machine, so the Windows modules can be checked without
// running them. Every offset and length is checked against the file: a
// malformed image is a PeError, never a read outside the bytes. Its
// messages say what is wrong, not which file: the caller names that.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct PeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct PeExport {
    std::uint32_t ordinal = 0;
    std::string name;  // empty: exported by ordinal only
};

struct PeImport {
    std::string library;          // as the image names it ("FSSound.dll")
    std::optional<std::uint16_t> ordinal;  // set: bound by ordinal
    std::string name;             // set when bound by name
};

// A resource type or name: a numeric id, or a string (compared without
// regard to case, as Windows does).
struct PeResourceName {
    std::uint32_t id = 0;
    std::string text;  // non-empty: a string name
    bool operator==(const PeResourceName& other) const;
};

struct PeResource {
    PeResourceName type, name;
    std::uint32_t language = 0;
    std::vector<std::uint8_t> data;
};

struct PeImage {
    std::uint16_t machine = 0;      // 0x14C for 32-bit x86
    bool is_dll = false;
    std::vector<PeExport> exports;  // in ordinal order
    std::vector<PeImport> imports;  // in the image's order
    std::vector<PeResource> resources;
    std::uint32_t entry_point = 0;        // AddressOfEntryPoint, an address in the image; 0: none
    std::vector<std::uint8_t> entry_code;  // the first bytes there (up to 16, as far as the file holds them)
    bool has_tls_directory = false;        // a TLS directory is where the loader finds TLS callbacks
    // What a stripped image lacks: the COFF symbol table, a debug
    // directory, and sections of debug data (.debug_*, .stab*).
    std::uint32_t symbol_count = 0;
    bool has_debug_directory = false;
    std::vector<std::string> section_names;   // long names resolved where the string table allows

    static PeImage parse(const std::vector<std::uint8_t>& bytes);
    static PeImage read_file(const std::string& path);

    // The first resource of that type and name, any language.
    const PeResource* find_resource(const PeResourceName& type, const PeResourceName& name) const;
};

// The version resource (type 16), as Explorer's Properties show it: the
// fixed file and product versions and the strings of its string tables
// ("FileDescription", "FileVersion", ...; non-ASCII characters as '?').
struct PeVersion {
    std::uint16_t file_version[4] = {}, product_version[4] = {};
    std::vector<std::pair<std::string, std::string>> strings;
    const std::string* find(const std::string& key) const;
};
// Null when the image has no version resource; a PeError when it has a
// malformed one.
std::optional<PeVersion> version_of(const PeImage& image);

inline PeResourceName resource_id(std::uint32_t id) { return {id, ""}; }
inline PeResourceName resource_text(const std::string& text) { return {0, text}; }
constexpr std::uint32_t PE_RESOURCE_BITMAP = 2, PE_RESOURCE_VERSION = 16;

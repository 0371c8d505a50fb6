// gauge-pe-check: what the simulator's loader will make of a Windows file,
// read without running it. For each FILE, one line "FILE: ok", or one line
// per fault "FILE: fault"; exit status 1 when any file has a fault.
//
//   NAME.gau      a gauge module: a 32-bit DLL exporting exactly Linkage and
//                 ImportTable, by name; its entry point the framework's entry
//                 routine (no start-up code) and no TLS directory; binding
//                 nothing but Windows' own libraries, FSSound.dll by
//                 ordinals 1, 7 and 14 and dsound.dll by ordinal 1; every
//                 bitmap an uncompressed DIB that holds its pixels
//   FSSound.dll   the sound library: the modules' ordinals 1, 7 and 14
//                 exported without names, Windows' own libraries only
//   both          stripped (no symbol table, no debug data) and carrying a
//                 version resource with a file version and a description
//   other .dll, .exe
//                 32-bit x86, Windows' own libraries only
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pe_image.h"
#include "pe_rules.h"

namespace {

std::string import_text(const PeImport& import) {
    return import.library + (import.ordinal ? " ordinal " + std::to_string(*import.ordinal) : " " + import.name);
}

void check_module(const PeImage& image, std::vector<std::string>& faults) {
    if (!image.is_dll) faults.push_back("not a DLL");
    std::multiset<std::string> names;
    for (const PeExport& entry : image.exports) names.insert(entry.name.empty() ? "ordinal " + std::to_string(entry.ordinal) : entry.name);
    if (names != std::multiset<std::string>{"ImportTable", "Linkage"}) {
        std::string list;
        for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
        faults.push_back("exports " + (list.empty() ? std::string("nothing") : list) +
                         "; a module exports exactly Linkage and ImportTable");
    }
    const std::vector<std::uint8_t> entry_routine = {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC2, 0x0C, 0x00};
    if (image.entry_code.size() < entry_routine.size() ||
        !std::equal(entry_routine.begin(), entry_routine.end(), image.entry_code.begin()))
        faults.push_back("its entry point is not the framework's entry routine (start-up code would run at load)");
    if (image.has_tls_directory) faults.push_back("has a TLS directory (callbacks would run at load)");
    for (const PeImport& import : image.imports) {
        std::string library = lower(import.library);
        bool allowed = windows_own(library) ||
                       (library == "fssound.dll" && import.ordinal && (*import.ordinal == 1 || *import.ordinal == 7 || *import.ordinal == 14)) ||
                       (library == "dsound.dll" && import.ordinal && *import.ordinal == 1);
        if (!allowed) faults.push_back("imports " + import_text(import));
    }
    for (const PeResource& resource : image.resources) {
        if (!(resource.type == resource_id(PE_RESOURCE_BITMAP))) continue;
        std::string which = "bitmap " + (resource.name.text.empty() ? std::to_string(resource.name.id) : resource.name.text);
        const std::vector<std::uint8_t>& dib = resource.data;
        if (dib.size() < 40 || le32(dib, 0) != 40) {
            faults.push_back(which + " is not a DIB with a 40-byte header");
            continue;
        }
        std::uint32_t width = le32(dib, 4), height = le32(dib, 8), compression = le32(dib, 16);
        std::uint32_t bits = le16(dib, 14), colours = le32(dib, 32);
        if (compression != 0 || (bits != 8 && bits != 24)) {
            faults.push_back(which + " is not an uncompressed 8- or 24-bit picture");
            continue;
        }
        if (bits == 8 && colours == 0) colours = 256;
        std::uint64_t stride = (std::uint64_t(width) * bits / 8 + 3) & ~std::uint64_t(3);
        if (std::int32_t(height) <= 0 || width == 0 || dib.size() < 40 + std::uint64_t(colours) * 4 + stride * height)
            faults.push_back(which + " is cut short or has no size");
    }
}

void check_sound_library(const PeImage& image, std::vector<std::string>& faults) {
    if (!image.is_dll) faults.push_back("not a DLL");
    std::set<std::uint32_t> ordinals;
    for (const PeExport& entry : image.exports) {
        ordinals.insert(entry.ordinal);
        if (!entry.name.empty()) faults.push_back("exports " + entry.name + " by name; the library's operations have none");
    }
    for (std::uint32_t wanted : {1u, 7u, 14u})
        if (!ordinals.count(wanted)) faults.push_back("does not export ordinal " + std::to_string(wanted));
}

// What a file that ships to pilots carries: no symbols or debug data to
// weigh it down, and a version Explorer's Properties show.
void check_release(const PeImage& image, std::vector<std::string>& faults) {
    if (image.symbol_count != 0) faults.push_back("has a symbol table (link it stripped)");
    if (image.has_debug_directory) faults.push_back("has a debug directory");
    for (const std::string& name : image.section_names)
        if (name.rfind(".debug", 0) == 0 || name.rfind(".stab", 0) == 0) {
            faults.push_back("carries debug data (section " + name + ")");
            break;
        }
    std::optional<PeVersion> version;
    try {
        version = version_of(image);
    } catch (const PeError& error) {
        faults.push_back(error.what());
        return;
    }
    if (!version) {
        faults.push_back("has no version resource");
        return;
    }
    const std::uint16_t* file = version->file_version;
    if (file[0] == 0 && file[1] == 0 && file[2] == 0 && file[3] == 0) faults.push_back("its version resource has no file version");
    const std::string* description = version->find("FileDescription");
    if (description == nullptr || description->empty()) faults.push_back("its version resource has no description");
}

std::vector<std::string> check(const std::filesystem::path& path) {
    std::vector<std::string> faults;
    PeImage image;
    try {
        image = PeImage::read_file(path.string());
    } catch (const std::exception& error) {
        return {error.what()};
    }
    if (image.machine != 0x14C) faults.push_back("not a 32-bit x86 image");
    std::string extension = lower(path.extension().string());
    if (extension == ".gau") {
        check_module(image, faults);
        check_release(image, faults);
        return faults;
    }
    if (lower(path.filename().string()) == "fssound.dll") {
        check_sound_library(image, faults);
        check_release(image, faults);
    }
    for (const PeImport& import : image.imports)
        if (!windows_own(import.library)) faults.push_back("imports " + import_text(import));
    return faults;
}

}  // namespace

const char* const usage_text = "usage: gauge-pe-check FILE.gau|FILE.dll|FILE.exe...\n";
const char* const help_text =
    "Reads each 32-bit Windows file without running it and prints \"FILE: ok\" or one\n"
    "\"FILE: fault\" line per fault; the exit status is 1 when any file has one.\n"
    "  NAME.gau     a gauge module: exports exactly Linkage and ImportTable, no start-up\n"
    "               code, Windows' own libraries only (FSSound.dll ordinals 1, 7, 14 and\n"
    "               dsound.dll ordinal 1 besides), whole uncompressed bitmaps;\n"
    "               stripped, with a version resource\n"
    "  FSSound.dll  the sound library: ordinals 1, 7 and 14 without names; stripped, with a\n"
    "               version resource\n"
    "  other        32-bit x86, Windows' own libraries only\n";

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text, stdout);
            std::fputs(help_text, stdout);
            return 0;
        }
        if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "gauge-pe-check: unknown option %s\n%s", arg.c_str(), usage_text);
            return 2;
        }
        files.push_back(arg);
    }
    if (files.empty()) {
        std::fputs(usage_text, stderr);
        return 2;
    }
    int status = 0;
    for (const std::string& file : files) {
        std::vector<std::string> faults = check(file);
        if (faults.empty()) std::printf("%s: ok\n", file.c_str());
        for (const std::string& fault : faults) std::printf("%s: %s\n", file.c_str(), fault.c_str());
        if (!faults.empty()) status = 1;
    }
    return status;
}

// gauge-resgen: draws and encodes the bitmaps and waves a module's manifest
// lists, and writes the two ways a module carries them: a resource script
// for windres (Windows) and a C++ resource directory (native modules).
//
//   gauge-resgen --manifest FILE.res --out-dir DIR --native-source FILE.cpp --rc FILE.rc
//   gauge-resgen --list-art      the drawings a manifest may name, bitmaps then waves
//   gauge-resgen --help
//
// Outputs are rewritten only when their content changes, so an unchanged
// picture does not rebuild the module.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "encode.h"
#include "manifest.h"
#include "picture_files.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    std::string manifest, out_dir, native_source, rc;
    std::string depfile;   // optional: the files read, for the build tool
};

struct Resource {
    std::string file_name;  // in the output directory
    bool bitmap = false;
    std::string name;       // waves named by letters
    int id = 0;
    Bytes file;             // the .bmp or .wav
    Bytes native;           // what Windows keeps: the DIB, or the whole wave
};

struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const char* const usage_text =
    "usage: gauge-resgen --manifest FILE.res --out-dir DIR --native-source FILE.cpp --rc FILE.rc [--depfile FILE.d]\n"
    "       gauge-resgen --list-art\n";

void usage_error(const std::string& problem) { std::fprintf(stderr, "gauge-resgen: %s\n%s", problem.c_str(), usage_text); }

bool parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string* slot = arg == "--manifest"        ? &o.manifest
                            : arg == "--out-dir"       ? &o.out_dir
                            : arg == "--native-source" ? &o.native_source
                            : arg == "--rc"            ? &o.rc
                            : arg == "--depfile"       ? &o.depfile
                                                       : nullptr;
        if (slot == nullptr) return usage_error("unknown argument \"" + arg + "\""), false;
        if (i + 1 >= argc) return usage_error(arg + " needs a value"), false;
        *slot = argv[++i];
    }
    if (o.manifest.empty() || o.out_dir.empty() || o.native_source.empty() || o.rc.empty())
        return usage_error("--manifest, --out-dir, --native-source and --rc are all required"), false;
    return true;
}

// The files a manifest reads, as a make rule for the native source: the
// build tool learns them from here, so a picture file the manifest names
// and cannot find is resgen's FILE:LINE and not the build tool's.
std::string depfile_rule(const Options& options, const Manifest& manifest) {
    auto escaped = [](const std::string& path) {
        std::string out;
        for (char c : path) {
            if (c == ' ' || c == '#' || c == '\\') out += '\\';
            if (c == '$') out += '$';
            out += c;
        }
        return out;
    };
    std::string rule = escaped(options.native_source) + ": " + escaped(fs::absolute(manifest.path).string());
    for (const BitmapEntry& e : manifest.bitmaps)
        if (e.art == nullptr) rule += " \\\n  " + escaped(fs::absolute(e.file).string());
    for (const WaveEntry& e : manifest.waves)
        if (e.art == nullptr) rule += " \\\n  " + escaped(fs::absolute(e.file).string());
    return rule + "\n";
}

// Writes only when the content differs, through a temporary file so that an
// interrupted run leaves no half-written output behind.
void write_if_changed(const fs::path& path, const std::string& content) {
    {
        std::ifstream old(path, std::ios::binary);
        if (old) {
            std::string existing((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
            if (existing == content) return;
        }
    }
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), std::streamsize(content.size()));
        if (!out) throw ToolError("cannot write " + temporary.string());
    }
    fs::rename(temporary, path, ec);
    if (ec) throw ToolError("cannot replace " + path.string() + ": " + ec.message());
}

// A path as it may stand in a // comment: no control characters, and no
// backslash that could continue the comment onto the next line.
std::string comment_safe(const std::string& path) {
    std::string out;
    for (char c : path) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c == '\\' ? '/' : c;
    return out;
}

std::string as_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::vector<Resource> build(const Manifest& manifest) {
    std::vector<Resource> resources;
    for (const BitmapEntry& e : manifest.bitmaps) {
        Canvas canvas(e.width, e.height);
        std::string at = manifest.path + ":" + std::to_string(e.line) + ": ";
        try {
            if (e.art == nullptr) {
                canvas = read_bitmap_file(e.file);
                if (canvas.width() != e.width || canvas.height() != e.height)
                    throw ArtError(e.file + " is " + std::to_string(canvas.width()) + " x " +
                                   std::to_string(canvas.height()) + " pixels, not " + std::to_string(e.width) +
                                   " x " + std::to_string(e.height));
            } else {
                e.art(canvas, BitmapRequest{e.id, e.width, e.height, e.label});
            }
        } catch (const ArtError& error) {
            throw ManifestError(at + (e.art == nullptr ? std::string() : "art \"" + e.art_name + "\": ") + error.what());
        }
        Resource r;
        r.bitmap = true;
        r.id = e.id;
        r.file_name = std::to_string(e.id) + ".bmp";
        r.native = encode_dib(canvas, e.bits, e.palette_size);
        r.file = bmp_file(r.native, e.palette_size);
        resources.push_back(std::move(r));
    }
    for (const WaveEntry& e : manifest.waves) {
        if (e.art == nullptr) {
            Resource r;
            r.name = e.name;
            r.id = e.id;
            r.file_name = (e.name.empty() ? std::to_string(e.id) : e.name) + ".wav";
            try {
                r.file = read_wave_file(e.file);
            } catch (const ArtError& error) {
                throw ManifestError(manifest.path + ":" + std::to_string(e.line) + ": " + error.what());
            }
            r.native = r.file;
            resources.push_back(std::move(r));
            continue;
        }
        std::vector<std::uint8_t> samples = e.art();
        if (samples.empty())
            throw ManifestError(manifest.path + ":" + std::to_string(e.line) + ": art \"" + e.art_name +
                                "\" made no samples");
        Resource r;
        r.name = e.name;
        r.id = e.id;
        r.file_name = (e.name.empty() ? std::to_string(e.id) : e.name) + ".wav";
        r.file = wave_file(samples, e.fact_chunk);
        r.native = r.file;
        resources.push_back(std::move(r));
    }
    return resources;
}

// FNV-1a over every resource, so that the script changes whenever any file
// it names does (the build cannot see into the files a script names).
std::uint64_t content_hash(const std::vector<Resource>& resources) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto feed = [&](unsigned char c) { h = (h ^ c) * 0x100000001b3ull; };
    for (const Resource& r : resources) {
        for (char c : r.file_name) feed(static_cast<unsigned char>(c));
        for (std::uint8_t b : r.file) feed(b);
    }
    return h;
}

std::string rc_quoted(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\"\"";
        else out += c;
    }
    return out + "\"";
}

std::string rc_script(const Manifest& manifest, const std::vector<Resource>& resources, const fs::path& dir) {
    std::ostringstream out;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(content_hash(resources)));
    out << "// Generated by resgen from " << comment_safe(manifest.path) << "; do not edit.\n"
        << "// Content " << hash << ".\n";
    for (const Resource& r : resources) {
        std::string key = r.name.empty() ? std::to_string(r.id) : r.name;
        out << key << (r.bitmap ? " BITMAP " : " WAVE ") << rc_quoted((dir / r.file_name).string()) << "\n";
    }
    return out.str();
}

// Bytes as a C++ string literal body: printable characters as they are,
// others as octal escapes, as short as the following character allows.
void put_literal(std::ostringstream& out, const Bytes& bytes) {
    constexpr std::size_t line_width = 160;
    std::string line;
    auto flush = [&] {
        out << "    \"" << line << "\"\n";
        line.clear();
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = bytes[i];
        bool next_is_octal_digit = i + 1 < bytes.size() && bytes[i + 1] >= '0' && bytes[i + 1] <= '7';
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"' && c != '?') {
            line += char(c);
        } else {
            char escape[5];
            if (next_is_octal_digit) std::snprintf(escape, sizeof escape, "\\%03o", c);
            else std::snprintf(escape, sizeof escape, "\\%o", c);
            line += escape;
        }
        if (line.size() >= line_width) flush();
    }
    if (!line.empty() || bytes.empty()) flush();
}

std::string native_source(const Manifest& manifest, const std::vector<Resource>& resources) {
    std::ostringstream out;
    out << "// Generated by resgen from " << comment_safe(manifest.path) << "; do not edit.\n"
        << "#include \"platform/standin/native_resource_directory.h\"\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < resources.size(); ++i) {
        out << "// " << resources[i].file_name << "\n"
            << "alignas(4) const unsigned char resource_" << i << "[] =\n";
        put_literal(out, resources[i].native);
        out << "    ;\n\n";
    }
    out << "const NativeResourceEntry entries[] = {\n";
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        if (r.bitmap)
            out << "    {nullptr, 2, nullptr, " << r.id;
        else if (r.name.empty())
            out << "    {\"WAVE\", 0, nullptr, " << r.id;
        else
            out << "    {\"WAVE\", 0, \"" << r.name << "\", 0";
        out << ", resource_" << i << ", " << r.native.size() << "},\n";
    }
    out << "};\n\n}  // namespace\n\n"
        << "extern \"C\" __attribute__((visibility(\"default\"))) const NativeResourceDirectory "
           "gauge_resource_directory = {\n"
        << "    NATIVE_RESOURCE_MAGIC, " << resources.size() << ", entries};\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage_text, stdout);
        std::fputs("Draws the bitmaps and waves a module's manifest lists into DIR and writes the\n"
                   "resource script windres embeds (--rc) and the resource directory a native module\n"
                   "compiles (--native-source). --list-art lists the drawings a manifest may name.\n",
                   stdout);
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--list-art") {
        for (const std::string& name : bitmap_art_names()) std::printf("bitmap %s\n", name.c_str());
        for (const std::string& name : wave_art_names()) std::printf("wave %s\n", name.c_str());
        return 0;
    }
    Options options;
    if (!parse_options(argc, argv, options)) return 2;
    try {
        Manifest manifest = read_manifest(options.manifest);
        std::vector<Resource> resources = build(manifest);

        std::error_code ec;
        fs::path dir = fs::absolute(options.out_dir, ec);
        if (ec) throw ToolError("bad output directory " + options.out_dir);
        dir = dir.lexically_normal();
        fs::create_directories(dir, ec);
        if (ec) throw ToolError("cannot create " + dir.string() + ": " + ec.message());

        for (const Resource& r : resources) write_if_changed(dir / r.file_name, as_string(r.file));
        write_if_changed(options.rc, rc_script(manifest, resources, dir));
        write_if_changed(options.native_source, native_source(manifest, resources));
        if (!options.depfile.empty()) write_if_changed(options.depfile, depfile_rule(options, manifest));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gauge-resgen: %s\n", error.what());
        return 1;
    }
    return 0;
}

// gauge-resgen with `bitmap ... file "PATH"` and `wave ... file "PATH"`:
// the pixels of the author's own bitmap reach the module's DIB at the
// manifest's depth, a wave goes in byte for byte, paths are the manifest's
// folder's, and every file it cannot use stops it with the manifest's line
// and what is wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

void put16(Bytes& b, std::uint32_t v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void put32(Bytes& b, std::uint32_t v) {
    b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
}
// Reads little-endian, the inverse of put32. Each byte is widened to 32 bits before its shift, as
// a plain byte would promote to signed int and `<< 24` could reach the sign bit. Nothing checks
// the range: at + 3 must lie inside b.
std::uint32_t get32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// A w x h bitmap file whose pixel (x, y) is colour(x, y): 24 bits, or 8
// with the given palette (colour then indexes it through red).
Bytes bitmap_file(int w, int h, int bits, bool top_down, const std::vector<Rgb>& palette = {}) {
    // Each pixel gets its own colour, so a swapped row, column or channel shows up. The sums are
    // cut to a byte, which holds for x up to 4 and y up to 3; beyond that the colours wrap.
    auto colour = [](int x, int y) { return Rgb{std::uint8_t(40 + 50 * x), std::uint8_t(30 + 60 * y), 200}; };
    // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits take 9 bytes and get a
    // stride of 12, at 8 bits they take 3 and get 4.
    std::uint32_t stride = (std::uint32_t(w) * (bits / 8) + 3) & ~3u;
    std::uint32_t pixels_at = 14 + 40 + std::uint32_t(palette.size()) * 4;
    Bytes b = {'B', 'M'};
    put32(b, pixels_at + stride * h);
    put32(b, 0);
    put32(b, pixels_at);
    put32(b, 40);
    put32(b, std::uint32_t(w));
    // A negative height, stored as its two's complement, is how the format marks rows that run
    // from the top down.
    put32(b, std::uint32_t(top_down ? -h : h));
    put16(b, 1);
    put16(b, std::uint32_t(bits));
    put32(b, 0);
    put32(b, stride * h);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, std::uint32_t(palette.size()));
    put32(b, 0);
    for (const Rgb& c : palette) b.insert(b.end(), {c.b, c.g, c.r, 0});
    for (int row = 0; row < h; ++row) {
        // The first row stored is y = 0 when top-down and y = h - 1 when bottom-up, so both files
        // show the same picture.
        int y = top_down ? row : h - 1 - row;
        for (int x = 0; x < w; ++x) {
            // An 8-bit pixel is a palette index taken from its position, so the palette must not
            // be empty. With three colours, (0, 0) is 0, (1, 0) is 1 and (1, 1) is 2.
            if (bits == 8) b.push_back(std::uint8_t((x + y) % palette.size()));
            else b.insert(b.end(), {colour(x, y).b, colour(x, y).g, colour(x, y).r});
        }
        b.resize(b.size() + (stride - std::uint32_t(w) * (bits / 8)), 0);
    }
    return b;
}

// A mono 8-bit wave of four samples, whose chunks can be swapped to put the data before its
// format.
Bytes wave_file(std::uint16_t format, bool data_first = false) {
    Bytes fmt = {'f', 'm', 't', ' '};
    put32(fmt, 16);
    put16(fmt, format);
    put16(fmt, 1);
    put32(fmt, 11025);
    put32(fmt, 11025);
    put16(fmt, 1);
    put16(fmt, 8);
    Bytes data = {'d', 'a', 't', 'a'};
    put32(data, 4);
    data.insert(data.end(), {0x80, 0x90, 0x70, 0x80});
    Bytes b = {'R', 'I', 'F', 'F'};
    // The RIFF length leaves out its own eight-byte header: 4 for WAVE, 24 for the fmt chunk and
    // 12 for the data chunk make 40, in a file of 48 bytes.
    put32(b, std::uint32_t(4 + fmt.size() + data.size()));
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    const Bytes& first = data_first ? data : fmt;
    const Bytes& second = data_first ? fmt : data;
    b.insert(b.end(), first.begin(), first.end());
    b.insert(b.end(), second.begin(), second.end());
    return b;
}

void write(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // resgen is started.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
void write(const fs::path& path, const std::string& text) { write(path, Bytes(text.begin(), text.end())); }
Bytes read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ResgenFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test has a folder of its own name, emptied first so that output left by an earlier
        // run cannot satisfy a check.
        dir = fs::path(SCRATCH_DIR) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir / "elsewhere");
    }
    // Runs resgen on the manifest text from another folder than the
    // manifest's; its standard error is kept in `errors`.
    int run(const std::string& manifest) {
        write(dir / "module" / "m.res", manifest);
        // The working folder is `elsewhere`, so a relative art path resolved against it instead of
        // the manifest's folder would find nothing. The paths stand in single quotes for the shell
        // and must not contain one.
        std::string command = "cd '" + (dir / "elsewhere").string() + "' && '" RESGEN "' --manifest '" +
                              (dir / "module" / "m.res").string() + "' --out-dir '" + (dir / "out").string() +
                              "' --native-source '" + (dir / "out.cpp").string() + "' --rc '" +
                              (dir / "out.rc").string() + "' 2>'" + (dir / "errors").string() + "'";
        int status = std::system(command.c_str());
        Bytes e = read(dir / "errors");
        errors.assign(e.begin(), e.end());
        // A resgen ended by a signal gives -1, which matches neither the 0 nor the 1 the tests
        // expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Pixel (x, y) of an output bitmap, from its DIB's rows bottom-up.
    Rgb pixel(int id, int x, int y) {
        Bytes file = read(dir / "out" / (std::to_string(id) + ".bmp"));
        // The 14-byte file header is dropped, so the offsets below count from the DIB's own
        // header: width at 4, height at 8, depth at 14, colours used at 32.
        Bytes dib(file.begin() + 14, file.end());
        std::uint32_t w = get32(dib, 4), h = get32(dib, 8), bits = dib[14], colours = get32(dib, 32);
        std::uint32_t stride = (w * (bits / 8) + 3) & ~3u;
        // Row y = 0 is stored last. In a 3 x 2 bitmap of 24 bits without a palette it starts at 40
        // + 12 * 1 = 52. The header must state its palette's size, since the pixels are found by
        // skipping that many entries.
        std::size_t row = 40 + colours * 4 + std::size_t(stride) * (h - 1 - y);
        if (bits == 8) {
            // Palette entries are four bytes in the order blue, green, red, unused, hence the
            // reversed reads.
            std::size_t entry = 40 + 4 * std::size_t(dib[row + x]);
            return {dib[entry + 2], dib[entry + 1], dib[entry]};
        }
        std::size_t at = row + 3 * std::size_t(x);
        return {dib[at + 2], dib[at + 1], dib[at]};
    }
    fs::path dir;
    std::string errors;
};

TEST_F(ResgenFiles, TheBitmapsPixelsReachTheModuleAtTheManifestsDepthWhicheverWayItsRowsRun) {
    write(dir / "module/art/bottom_up.bmp", bitmap_file(3, 2, 24, false));
    write(dir / "module/art/top_down.bmp", bitmap_file(3, 2, 24, true));
    std::vector<Rgb> palette = {{10, 20, 30}, {200, 100, 50}, {0, 0, 0}};
    write(dir / "module/art/indexed.bmp", bitmap_file(3, 2, 8, true, palette));
    ASSERT_EQ(run("bitmap 10 3 2 24 file \"art/bottom_up.bmp\"\n"
                  "bitmap 11 3 2 8:16 file \"art/top_down.bmp\"\n"
                  "bitmap 12 3 2 24 file \"art/indexed.bmp\"\n"),
              0)
        << errors;
    // Both depths are compared exactly; pixel() looks an 8-bit output's colour up in its palette,
    // so the order of that palette does not matter.
    for (int id : {10, 11})
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(pixel(id, x, y), (Rgb{std::uint8_t(40 + 50 * x), std::uint8_t(30 + 60 * y), 200}))
                    << "bitmap " << id << " at " << x << "," << y;
    EXPECT_EQ(pixel(12, 0, 0), palette[0]);
    EXPECT_EQ(pixel(12, 1, 0), palette[1]);
    EXPECT_EQ(pixel(12, 1, 1), palette[2]);  // pure black stays transparent black
}

TEST_F(ResgenFiles, AWaveGoesInByteForByte) {
    Bytes wave = wave_file(1);
    write(dir / "module/sounds/click.wav", wave);
    ASSERT_EQ(run("wave CLICK3 file \"sounds/click.wav\"\n"), 0) << errors;
    EXPECT_EQ(read(dir / "out/CLICK3.wav"), wave);
}

TEST_F(ResgenFiles, AFileItCannotUseStopsItAtTheManifestsLine) {
    Bytes rle = bitmap_file(3, 2, 24, false);
    // Byte 30 is the low byte of the header's compression field, 14 + 16 bytes in.
    rle[30] = 1;
    Bytes short_pixels = bitmap_file(3, 2, 24, false);
    // Each row ends in three bytes of padding, so cutting five also takes two bytes of real pixel
    // data.
    short_pixels.resize(short_pixels.size() - 5);
    Bytes stray_index = bitmap_file(3, 2, 8, false, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    // The last row is 4 bytes, three indices and one of padding, so this is its first pixel; the
    // palette has only entries 0 to 2.
    stray_index[stray_index.size() - 4] = 200;
    Bytes past_end = wave_file(1);
    // The RIFF length goes from 40 to 255, while only 40 bytes follow it.
    past_end[4] = 0xFF;
    struct Case {
        const char* file;
        Bytes bytes;
        const char* line;
        const char* said;
    };
    const Case cases[] = {
        {"a.bmp", bitmap_file(4, 2, 24, false), "bitmap 1 3 2 24 file \"a.bmp\"", "is 4 x 2 pixels, not 3 x 2"},
        {"a.bmp", rle, "bitmap 1 3 2 24 file \"a.bmp\"", "compressed"},
        {"a.bmp", short_pixels, "bitmap 1 3 2 24 file \"a.bmp\"", "is cut short"},
        {"a.bmp", stray_index, "bitmap 1 3 2 24 file \"a.bmp\"", "names palette colour 200 of 3"},
        {"a.bmp", Bytes{'P', 'K', 3, 4}, "bitmap 1 3 2 24 file \"a.bmp\"", "not a Windows bitmap file"},
        {"a.bmp", {}, "bitmap 1 3 2 24 file \"missing.bmp\"", "cannot read"},
        {"a.bmp", {}, "bitmap 1 3 2 24 file a.bmp", "after \"file\" comes the file's path in double quotes"},
        {"a.wav", wave_file(3), "wave CLICK file \"a.wav\"", "not PCM (format 3)"},
        {"a.wav", wave_file(1, true), "wave CLICK file \"a.wav\"", "its data chunk comes before the fmt chunk"},
        {"a.wav", past_end, "wave CLICK file \"a.wav\"", "its RIFF length runs past the end of the file"},
        {"a.wav", wave_file(1), "wave CLICK file \"a.wav\" fact", "or wave NAME_OR_ID file \"PATH\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " -> " + c.said);
        fs::remove_all(dir / "module");
        // Empty bytes mean that no file is written. The folder was cleared just before, so no
        // earlier case's file can stand in for it.
        if (!c.bytes.empty()) write(dir / "module" / c.file, c.bytes);
        EXPECT_EQ(run(std::string("# a comment first\n") + c.line + "\n"), 1);
        // The comment put first makes the faulty line the second, so a line number that skipped
        // comments or counted from 0 would fail here.
        EXPECT_NE(errors.find("m.res:2: "), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
    }
}

// What a manifest's ART may name, for authors without the tool's sources.
TEST(ResgenArt, ListsTheDrawingsAManifestMayNameByKind) {
    std::string command = "'" RESGEN "' --list-art";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string listing;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) listing += buffer;
    // pclose waits for the tool and returns its status, so it comes after the pipe has been read
    // to its end.
    EXPECT_EQ(pclose(pipe), 0);
    for (const char* line : {"bitmap switch_plate\n", "bitmap rocker_on\n", "wave switch_click\n", "wave rocker_click\n"})
        EXPECT_NE(listing.find(line), std::string::npos) << line;
    // switch_plate is listed as a bitmap above, so finding it here too would mean that the kinds
    // are mixed up.
    EXPECT_EQ(listing.find("wave switch_plate\n"), std::string::npos);
}

}  // namespace

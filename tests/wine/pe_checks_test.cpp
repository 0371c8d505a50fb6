// The Windows build's files as the simulator's loader sees them: what each
// .gau exports and binds, and the resources its manifest promises. Read
// with our own PE reader, without running anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "host/core/module_file.h"
#include "tools/pe_check/pe_image.h"
#include "tools/pe_check/pe_rules.h"
#include "tools/pe_check/windows_imports.h"

namespace fs = std::filesystem;

namespace {

// Both roots are compiled in through macros that must expand to string literals; the one below
// relies on the compiler joining adjacent literals. File paths in the tests are given relative to
// them.
const fs::path windows_build = GAUGE_WINDOWS_BUILD_DIR;
const fs::path resources = GAUGE_SOURCE_DIR "/resources";

// How a module makes its sound. The value decides which library the module may, and must, bind:
// sound_library needs fssound.dll, direct_sound needs dsound.dll, and wave_playback needs
// PlaySoundA from winmm.dll. A silent module may have none of these.
enum class Sound { silent, wave_playback, sound_library, direct_sound };

struct ModuleCase {
    const char* module;
    Sound sound;
    // Everything the module imports, "library!name" or "library#ordinal"
    // (the library in lower case), in any order: what its own code calls.
    const char* imports;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ModuleCase.
// Without it a failing case would be shown as the raw bytes of the struct instead of the module's
// name.
void PrintTo(const ModuleCase& module, std::ostream* out) { *out << module.module; }

// This table drives both the WindowsModule tests and, through shipped_dlls, the ShippedDll tests.
// A module that starts or stops calling a Windows function needs its list changed here, since the
// lists are compared for equality and not just for inclusion. Names go without ".gau", which the
// users of the table append.
const ModuleCase fourteen_modules[] = {
    {"VORNAK_CARB_HT_SW", Sound::silent, ""},
    {"VORNAK_L_LIGHT_SW", Sound::wave_playback, "winmm.dll!PlaySoundA"},
    {"VORNAK_STROBE_LT_SW", Sound::wave_playback, "winmm.dll!PlaySoundA"},
    {"VORNAK_PRIMER", Sound::silent, ""},
    {"VORNAK_PANEL_LT_SW", Sound::silent, ""},
    {"VORNAK_NAV_LT_SW", Sound::wave_playback, "winmm.dll!PlaySoundA"},
    {"VORNAK_TAXI_LT_SW", Sound::wave_playback, "winmm.dll!PlaySoundA"},
    {"VORNAK_BEACON_LT_SW", Sound::wave_playback, "winmm.dll!PlaySoundA"},
    {"pellomar", Sound::direct_sound,
     "dsound.dll#1 kernel32.dll!FindResourceA kernel32.dll!LoadResource kernel32.dll!LockResource "
     "kernel32.dll!SizeofResource kernel32.dll!GetProcessHeap kernel32.dll!HeapAlloc kernel32.dll!HeapFree "
     "kernel32.dll!GetEnvironmentVariableA kernel32.dll!GetFileAttributesA kernel32.dll!CreateFileA "
     "kernel32.dll!GetFileType kernel32.dll!SetLastError kernel32.dll!GetLastError kernel32.dll!SetFilePointer "
     "kernel32.dll!WriteFile kernel32.dll!SetEndOfFile kernel32.dll!CloseHandle user32.dll!FindWindowA "
     "user32.dll!MessageBoxA"},
    {"brv_xpndr_b", Sound::sound_library, "fssound.dll#1 fssound.dll#7 fssound.dll#14 user32.dll!wvsprintfA"},
    {"ZEL.RPM.HRS", Sound::silent,
     "kernel32.dll!MoveFileExA kernel32.dll!MoveFileA kernel32.dll!DeleteFileA kernel32.dll!FlushFileBuffers "
     "kernel32.dll!GetFileAttributesA kernel32.dll!GetLastError kernel32.dll!SetLastError kernel32.dll!CreateFileA "
     "kernel32.dll!GetFileType kernel32.dll!ReadFile kernel32.dll!WriteFile kernel32.dll!CloseHandle "
     "kernel32.dll!DeviceIoControl kernel32.dll!WideCharToMultiByte kernel32.dll!FindFirstFileA "
     "kernel32.dll!FindNextFileA kernel32.dll!FindClose kernel32.dll!GetCurrentProcessId "
     "kernel32.dll!GetFullPathNameA kernel32.dll!LockFile kernel32.dll!UnlockFile kernel32.dll!GetStdHandle"},
    {"marvik", Sound::silent, ""},
    {"brv_audio_omi", Sound::sound_library, "fssound.dll#1 fssound.dll#7 fssound.dll#14"},
    {"brv_adf", Sound::sound_library, "fssound.dll#1 fssound.dll#7 fssound.dll#14 user32.dll!wvsprintfA"},
};

// Both sides are lowered because a library's name may be spelt in any case in an import table:
// asking for "FSSound.dll" also finds "fssound.dll". The result is empty when the module does not
// bind the library.
std::vector<PeImport> imports_from(const PeImage& image, const std::string& library) {
    std::vector<PeImport> found;
    for (const PeImport& import : image.imports)
        if (lower(import.library) == lower(library)) found.push_back(import);
    return found;
}

// Imports by name carry no ordinal and are left out, and a repeated ordinal appears once. A caller
// that must rule out either has to check the number of imports as well.
std::set<unsigned> ordinals_of(const std::vector<PeImport>& imports) {
    std::set<unsigned> ordinals;
    for (const PeImport& import : imports)
        if (import.ordinal) ordinals.insert(*import.ordinal);
    return ordinals;
}

// An import bound by ordinal has an empty name, so a non-empty one marks a binding by name.
bool any_named(const std::vector<PeImport>& imports) {
    return std::any_of(imports.begin(), imports.end(), [](const PeImport& import) { return !import.name.empty(); });
}

// A file of the Windows build, or a skip (a failure where CI is set, since
// CI builds both targets before it tests).
#define READ_WINDOWS_FILE(image, path)                                                                   \
    if (!fs::exists(path)) {                                                                             \
        if (std::getenv("CI") != nullptr) FAIL() << "no " << (path) << ": CI builds the windows preset"; \
        GTEST_SKIP() << "no Windows build: " << (path) << " is missing (cmake --preset windows)";      \
    }                                                                                                    \
    image = PeImage::read_file((path).string())

// --- a manifest, as tools/resgen reads it: "bitmap ID W H BITS ..." and
// "wave NAME_OR_ID ..." lines ---

struct DeclaredBitmap {
    // The palette is the number of colour table entries the bitmap must state: 0 unless it has 8
    // bits a pixel.
    std::uint32_t id, width, height, bits, palette;
    // Counted from 1, so that a failure can point to the manifest's line as "file:line".
    int line;
};
struct DeclaredWave {
    // Either a numeric id or a text name, as the resource directory itself tells them apart; the
    // two never match each other.
    PeResourceName name;
    int line;
};
struct Declarations {
    std::vector<DeclaredBitmap> bitmaps;
    std::vector<DeclaredWave> waves;
};

// Looks one level below the resources folder and gives back an empty path if no folder has the
// manifest. The ".res" is appended as text because replace_extension would cut a dotted name:
// "ZEL.RPM.HRS" would become "ZEL.RPM.res".
fs::path manifest_of(const std::string& module) {
    for (const auto& folder : fs::directory_iterator(resources))
        if (fs::exists(folder.path() / (module + ".res"))) return folder.path() / (module + ".res");
    return {};
}

// Lines that start with any other word, and blank ones, are passed over but still counted. A
// manifest that cannot be opened gives empty lists, which the caller notices by the lack of
// bitmaps. A bitmap field that is not a number makes std::stoul throw, which fails the test.
Declarations read_declarations(const fs::path& manifest) {
    Declarations declared;
    std::ifstream in(manifest);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::istringstream words(text);
        std::string kind, first;
        words >> kind >> first;
        if (kind == "bitmap") {
            DeclaredBitmap bitmap{};
            std::string bits;
            words >> bitmap.width >> bitmap.height >> bits;
            bitmap.id = std::uint32_t(std::stoul(first));
            // std::stoul stops at the first character that is no digit, so "8:16" gives 8 here and
            // the part after the colon is read separately below.
            bitmap.bits = std::uint32_t(std::stoul(bits));
            size_t colon = bits.find(':');
            // Only 8-bit bitmaps have a palette here: "24" gives 0, a plain "8" gives the full
            // 256, and "8:16" gives 16.
            bitmap.palette = bitmap.bits != 8 ? 0 : colon == std::string::npos ? 256 : std::uint32_t(std::stoul(bits.substr(colon + 1)));
            bitmap.line = line;
            declared.bitmaps.push_back(bitmap);
        } else if (kind == "wave") {
            // A name made of digits alone is a numeric id: "12" becomes id 12, while "12a" stays
            // text. The check for an empty word is needed because all_of is true of an empty
            // range, and std::stoul would then throw.
            bool numeric = !first.empty() && std::all_of(first.begin(), first.end(), ::isdigit);
            declared.waves.push_back({numeric ? resource_id(std::uint32_t(std::stoul(first))) : resource_text(first), line});
        }
    }
    return declared;
}

// Each test gets a fresh fixture, so the module is read and parsed anew for each one and no test
// can see another's changes.
class WindowsModule : public ::testing::TestWithParam<ModuleCase> {
protected:
    void SetUp() override {
        // The macro returns from the function it stands in, so it must be used directly in a
        // function returning void. When it skips or fails here, gtest does not run the test's
        // body, which can therefore count on a parsed image.
        READ_WINDOWS_FILE(image, windows_build / "gauges" / (std::string(GetParam().module) + ".gau"));
    }
    PeImage image;
};

// 0x14C is the PE machine code for the 32-bit x86. The names are gathered in a multiset so that a
// name exported twice fails, as does an additional export with or without a name.
TEST_P(WindowsModule, IsA32BitDllExportingExactlyLinkageAndImportTableByName) {
    EXPECT_EQ(image.machine, 0x14C);
    EXPECT_TRUE(image.is_dll);
    std::multiset<std::string> names;
    for (const PeExport& entry : image.exports) names.insert(entry.name);
    EXPECT_EQ(names, (std::multiset<std::string>{"ImportTable", "Linkage"}));
}

// This is the wide rule, by library; the exact functions are compared in
// ImportsExactlyWhatItsCodeCalls. A sound library is allowed only to the modules whose table entry
// says they use it.
TEST_P(WindowsModule, BindsOnlyWindowsOwnLibrariesAndItsSound) {
    for (const PeImport& import : image.imports) {
        std::string library = lower(import.library);
        bool allowed = windows_own(library) || (library == "fssound.dll" && GetParam().sound == Sound::sound_library) ||
                       (library == "dsound.dll" && GetParam().sound == Sound::direct_sound);
        EXPECT_TRUE(allowed) << "imports " << (import.name.empty() ? "an ordinal" : import.name) << " from " << import.library;
    }
}

// The check runs both ways: a module of another sound kind must not bind the library at all.
TEST_P(WindowsModule, RadioModulesBindTheSoundLibraryByOrdinals1_7_14AndNoName) {
    std::vector<PeImport> sound = imports_from(image, "FSSound.dll");
    if (GetParam().sound != Sound::sound_library) {
        EXPECT_TRUE(sound.empty());
        return;
    }
    EXPECT_EQ(ordinals_of(sound), (std::set<unsigned>{1, 7, 14}));
    // The set above hides a repeated ordinal and leaves out imports by name, so the count is what
    // shows that there are three bindings and no more.
    EXPECT_EQ(sound.size(), 3u);
    EXPECT_FALSE(any_named(sound));
}

TEST_P(WindowsModule, TheEngineModuleBindsDirectSoundCreateByOrdinal1) {
    std::vector<PeImport> direct_sound = imports_from(image, "dsound.dll");
    if (GetParam().sound != Sound::direct_sound) {
        EXPECT_TRUE(direct_sound.empty());
        return;
    }
    // Fatal, because the lines below index the first element.
    ASSERT_EQ(direct_sound.size(), 1u);
    EXPECT_EQ(direct_sound[0].ordinal, std::optional<std::uint16_t>(1));
    EXPECT_TRUE(direct_sound[0].name.empty());
}

TEST_P(WindowsModule, ExactlyTheSoundingSwitchesImportPlaySoundA) {
    std::vector<PeImport> multimedia = imports_from(image, "winmm.dll");
    bool plays = std::any_of(multimedia.begin(), multimedia.end(),
                             [](const PeImport& import) { return import.name == "PlaySoundA"; });
    // Comparing two booleans catches both mistakes: a sounding switch that lost its call, and any
    // other module that gained one.
    EXPECT_EQ(plays, GetParam().sound == Sound::wave_playback);
}

// The loader calls the entry point for every notification. It is the
// module's own entry routine, `mov eax, 1; ret 12` (success, the three
// stdcall arguments popped), not the toolchain's start-up code; and with no
// TLS directory there are no TLS callbacks to run either.
TEST_P(WindowsModule, EntryPointIsTheEntryRoutineReturningSuccessAndNothingRunsBesideIt) {
    const std::vector<std::uint8_t> entry_routine = {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC2, 0x0C, 0x00};
    // A DLL may have an entry point of 0, meaning that it has none and the loader calls nothing;
    // here one is required.
    ASSERT_NE(image.entry_point, 0u);
    // Fatal, because std::equal below reads as many bytes from the entry code as the routine has.
    // Only that beginning is compared; whatever follows the return does not matter.
    ASSERT_GE(image.entry_code.size(), entry_routine.size());
    EXPECT_TRUE(std::equal(entry_routine.begin(), entry_routine.end(), image.entry_code.begin()))
        << "the entry point's code is not the entry routine";
    EXPECT_FALSE(image.has_tls_directory);
}

// Exactly what the module's code calls and nothing of a compiler runtime:
// no start-up or exit calls, no LoadLibraryA, GetProcAddress or
// VirtualProtect.
TEST_P(WindowsModule, ImportsExactlyWhatItsCodeCalls) {
    // Each import is written as the table writes it, for example "dsound.dll#1" or
    // "kernel32.dll!ReadFile". Only the library is lowered; a function's name must match in case.
    // With multisets, a function imported twice and listed once is a difference too.
    std::multiset<std::string> imported;
    for (const PeImport& import : image.imports)
        imported.insert(lower(import.library) + (import.ordinal ? "#" + std::to_string(*import.ordinal) : "!" + import.name));
    std::multiset<std::string> expected;
    std::istringstream words(GetParam().imports);
    for (std::string word; words >> word;) expected.insert(word);
    EXPECT_EQ(imported, expected);
}

// Goes from the manifest to the image: each declared resource must be there and agree with its
// declaration. A resource in the image that the manifest does not declare is not reported.
TEST_P(WindowsModule, CarriesEveryResourceItsManifestDeclares) {
    fs::path manifest = manifest_of(GetParam().module);
    ASSERT_FALSE(manifest.empty()) << "no resources/*/" << GetParam().module << ".res";
    Declarations declared = read_declarations(manifest);
    // Each module has to declare at least one bitmap. Without this, a manifest that could not be
    // read would pass with nothing compared.
    EXPECT_FALSE(declared.bitmaps.empty());
    for (const DeclaredBitmap& bitmap : declared.bitmaps) {
        SCOPED_TRACE(manifest.filename().string() + ":" + std::to_string(bitmap.line));
        const PeResource* found = image.find_resource(resource_id(PE_RESOURCE_BITMAP), resource_id(bitmap.id));
        ASSERT_NE(found, nullptr) << "bitmap " << bitmap.id << " is missing";
        const std::vector<std::uint8_t>& dib = found->data;
        // The info header takes 40 bytes, and the fields read below all lie within them.
        ASSERT_GE(dib.size(), 40u);
        EXPECT_EQ(le32(dib, 0), 40u) << "not a BITMAPINFOHEADER";
        EXPECT_EQ(le32(dib, 4), bitmap.width);
        // A positive height means rows stored from the bottom up. A bitmap stored from the top
        // down has a negative height, which would not equal the declared one.
        EXPECT_EQ(le32(dib, 8), bitmap.height);
        EXPECT_EQ(le16(dib, 14), bitmap.bits);
        EXPECT_EQ(le32(dib, 16), 0u) << "compressed";
        // The count must be written out. Windows takes 0 in an 8-bit bitmap to mean 256 colours,
        // but this comparison does not accept it for a declared 256.
        EXPECT_EQ(le32(dib, 32), bitmap.palette) << "palette size";
        // Rows are padded to a multiple of four bytes: 10 pixels of 24 bits take 30 bytes, and (30
        // + 3) with the low two bits cleared is 32.
        std::uint64_t stride = (std::uint64_t(bitmap.width) * bitmap.bits / 8 + 3) & ~std::uint64_t(3);
        // Header, four bytes for each palette entry, then the rows. An 8-bit bitmap of 10 by 5
        // with 256 colours needs 40 + 1024 + 12 * 5 = 1124 bytes; more is accepted, since data may
        // be padded at its end.
        EXPECT_GE(dib.size(), 40 + bitmap.palette * 4 + stride * bitmap.height) << "the pixels are cut short";
    }
    for (const DeclaredWave& wave : declared.waves) {
        SCOPED_TRACE(manifest.filename().string() + ":" + std::to_string(wave.line));
        // Waves are stored under a resource type named by the text "WAVE", unlike bitmaps, whose
        // type is a predefined number.
        const PeResource* found = image.find_resource(resource_text("WAVE"), wave.name);
        ASSERT_NE(found, nullptr) << "wave " << (wave.name.text.empty() ? std::to_string(wave.name.id) : wave.name.text)
                                  << " is missing";
        const std::vector<std::uint8_t>& riff = found->data;
        // The signature, the size and the form type take 12 bytes, which the lines below read.
        ASSERT_GE(riff.size(), 12u);
        EXPECT_EQ(std::string(riff.begin(), riff.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(riff.begin() + 8, riff.begin() + 12), "WAVE");
        // The size field leaves out the first eight bytes, so a RIFF of 100 bytes says 92. Adding
        // 8ull makes the sum 64 bits wide, so a huge size cannot wrap round and pass.
        EXPECT_LE(le32(riff, 4) + 8ull, riff.size()) << "the RIFF is cut short";
    }
}

// What a shipped DLL holds beside its code: no symbol table or debug data,
// and a version resource of version 1.0.0 whose description names each of
// the given words.
void expect_released(const PeImage& image, const std::vector<std::string>& named) {
    EXPECT_EQ(image.symbol_count, 0u) << "a symbol table";
    EXPECT_FALSE(image.has_debug_directory);
    // rfind with position 0 matches only at the start of the name, so ".debug_info" fails and a
    // name with ".debug" further on does not.
    for (const std::string& section : image.section_names)
        EXPECT_TRUE(section.rfind(".debug", 0) != 0 && section.rfind(".stab", 0) != 0) << "debug data: " << section;
    std::optional<PeVersion> version = version_of(image);
    // A fatal assertion in a helper leaves only the helper, not the test that called it. Both
    // callers call it last, so nothing runs on after a failure.
    ASSERT_TRUE(version.has_value()) << "no version resource";
    // The numeric version has four 16-bit parts, so 1.0.0 is 1, 0, 0, 0. The texts checked below
    // are stored apart from it and could disagree.
    const std::vector<std::uint16_t> one = {1, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint16_t>(version->file_version, version->file_version + 4), one);
    EXPECT_EQ(std::vector<std::uint16_t>(version->product_version, version->product_version + 4), one);
    for (const char* key : {"FileVersion", "ProductVersion"}) {
        ASSERT_NE(version->find(key), nullptr) << key;
        EXPECT_EQ(*version->find(key), "1.0.0") << key;
    }
    const std::string* description = version->find("FileDescription");
    ASSERT_NE(description, nullptr) << "no FileDescription";
    // A plain search for the word, case and all; it may also match inside a longer word.
    for (const std::string& word : named) EXPECT_NE(description->find(word), std::string::npos) << *description << " lacks " << word;
}

// The titles come from the native build of the same module, so a gauge
// added to a module and left out of its description is caught.
TEST_P(WindowsModule, IsStrippedAndItsVersionResourceNamesEveryGauge) {
    std::string error;
    // The native module is opened only for its gauge headers; the checks on the release are made
    // on the Windows image.
    std::unique_ptr<ModuleFile> native =
        ModuleFile::open(std::string(GAUGE_MODULES_DIR) + "/" + GetParam().module + ".gau", &error);
    ASSERT_NE(native, nullptr) << error;
    std::vector<std::string> titles;
    for (GaugeHeader* header : native->gauges()) titles.push_back(header->title);
    // With no titles, the search of the description would have nothing to look for and would pass.
    EXPECT_FALSE(titles.empty());
    expect_released(image, titles);
}

// gtest allows only letters, digits and underscores in a parameter's name, so "ZEL.RPM.HRS"
// becomes "ZEL_RPM_HRS". The names must also stay distinct after the change.
INSTANTIATE_TEST_SUITE_P(Fourteen, WindowsModule, ::testing::ValuesIn(fourteen_modules),
                         [](const ::testing::TestParamInfo<ModuleCase>& info) {
                             std::string name = info.param.module;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// Ours, and the test build whose three operations are __cdecl.
class WindowsSoundLibrary : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowsSoundLibrary, ExportsTheModulesOrdinalsAndTheHostsWithoutNames) {
    PeImage image;
    READ_WINDOWS_FILE(image, windows_build / GetParam());
    std::set<unsigned> ordinals;
    // Exports are looked at by ordinal, since that is how the modules bind them; a name on any of
    // them is an error even when its ordinal is right.
    for (const PeExport& entry : image.exports) {
        ordinals.insert(entry.ordinal);
        EXPECT_TRUE(entry.name.empty()) << "ordinal " << entry.ordinal << " is named " << entry.name;
    }
    EXPECT_EQ(ordinals, (std::set<unsigned>{1, 7, 14, 100, 101}));
    std::vector<PeImport> multimedia = imports_from(image, "winmm.dll");
    EXPECT_TRUE(std::any_of(multimedia.begin(), multimedia.end(),
                            [](const PeImport& import) { return import.name == "PlaySoundA"; }));
}

// Linked like a module: its own entry routine, no start-up code, and
// nothing but the Windows calls its code makes.
TEST_P(WindowsSoundLibrary, EntryPointIsTheEntryRoutineAndItImportsOnlyWhatItCalls) {
    PeImage image;
    READ_WINDOWS_FILE(image, windows_build / GetParam());
    const std::vector<std::uint8_t> entry_routine = {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC2, 0x0C, 0x00};
    ASSERT_GE(image.entry_code.size(), entry_routine.size());
    EXPECT_TRUE(std::equal(entry_routine.begin(), entry_routine.end(), image.entry_code.begin()))
        << "the entry point's code is not the entry routine";
    EXPECT_FALSE(image.has_tls_directory);
    // An import by ordinal would enter the set with nothing after the "!" and so make the
    // comparison fail. Being a set, it does not notice a function imported twice.
    std::set<std::string> imported;
    for (const PeImport& import : image.imports) imported.insert(lower(import.library) + "!" + import.name);
    EXPECT_EQ(imported, (std::set<std::string>{"kernel32.dll!CloseHandle", "kernel32.dll!CreateFileA",
                                               "kernel32.dll!GetFileAttributesA", "kernel32.dll!GetFileSize",
                                               "kernel32.dll!GetFileType", "kernel32.dll!GetLastError",
                                               "kernel32.dll!GetModuleFileNameA",
                                               "kernel32.dll!GetProcessHeap", "kernel32.dll!HeapAlloc",
                                               "kernel32.dll!HeapFree", "kernel32.dll!ReadFile",
                                               "winmm.dll!PlaySoundA"}));
}

INSTANTIATE_TEST_SUITE_P(BothConventions, WindowsSoundLibrary,
                         ::testing::Values("bin/FSSound.dll", "test-modules/fssound-cdecl/FSSound.dll"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The name follows from the position in the list above, so the two
                             // paths must keep their order. A third would also be called "cdecl",
                             // and gtest refuses duplicate names.
                             return std::string(info.index == 0 ? "stdcall" : "cdecl");
                         });

// Only the library in bin is held to this; the __cdecl build under test-modules is for tests and
// is left out.
TEST(WindowsSoundLibraryShipped, IsStrippedAndVersioned) {
    PeImage image;
    READ_WINDOWS_FILE(image, windows_build / "bin" / "FSSound.dll");
    expect_released(image, {"sound library"});
}

// What is shipped to the simulator runs on its oldest systems: every
// import is one both Windows 95 (with DirectX) and NT 4 export, or the
// radio modules' sound library.
class ShippedDll : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedDll, ImportsOnlyWhatWindows95AndNT4BothExport) {
    PeImage image;
    READ_WINDOWS_FILE(image, windows_build / GetParam());
    for (const PeImport& import : image.imports) {
        // The ordinal is tested for presence before it is read. An import of the sound library by
        // name, or by another ordinal, gets no exemption and has to be found in the table of old
        // Windows imports, like the rest.
        bool sound_library = lower(import.library) == "fssound.dll" && import.ordinal &&
                             (*import.ordinal == 1 || *import.ordinal == 7 || *import.ordinal == 14);
        EXPECT_TRUE(sound_library || old_windows_import(import) != nullptr)
            << import.library << " " << (import.ordinal ? "ordinal " + std::to_string(*import.ordinal) : import.name)
            << " is not in tools/pe_check/windows_imports.h";
    }
}

// Paths are relative to the Windows build: the sound library and then each module of the table,
// fifteen in all. A module added to the table is covered here without further change.
std::vector<std::string> shipped_dlls() {
    std::vector<std::string> files = {"bin/FSSound.dll"};
    for (const ModuleCase& module : fourteen_modules) files.push_back(std::string("gauges/") + module.module + ".gau");
    return files;
}

INSTANTIATE_TEST_SUITE_P(Fifteen, ShippedDll, ::testing::ValuesIn(shipped_dlls()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // stem drops the folder and only the last extension, so
                             // "gauges/ZEL.RPM.HRS.gau" gives "ZEL.RPM.HRS", whose dots then
                             // become underscores.
                             std::string name = fs::path(info.param).stem().string();
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST(WindowsHost, NeedsNothingButWindowsOwnLibraries) {
    for (const char* file : {"bin/panel-host.exe", "bin/FSSound.dll"}) {
        PeImage image;
        // The macro's return ends the whole test, so if the first file is missing the second is
        // not looked at.
        READ_WINDOWS_FILE(image, windows_build / file);
        for (const PeImport& import : image.imports) EXPECT_TRUE(windows_own(import.library)) << file << ": " << import.library;
    }
}

// Damaged images are errors with a reason, never reads past the bytes.
TEST(PeImageReading, DamagedImagesAreErrors) {
    // One real module serves as the sample. It is first parsed undamaged, so that an error further
    // down comes from the damage and not from the file.
    const fs::path module = windows_build / "gauges" / "brv_adf.gau";
    PeImage intact;
    READ_WINDOWS_FILE(intact, module);
    ASSERT_FALSE(intact.resources.empty());
    std::ifstream in(module, std::ios::binary);
    // The additional parentheses round the first iterator keep the compiler from taking this line
    // for the declaration of a function.
    const std::vector<std::uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The DOS header keeps the offset of the PE signature at 0x3C; the damages below are placed
    // from there.
    const std::uint32_t pe = le32(good, 0x3C);
    // Writes the value in the file's little-endian order, lowest byte first. It does not check the
    // position, so all four bytes must lie within the vector.
    auto put32 = [](std::vector<std::uint8_t>& bytes, size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(value >> (8 * i));
    };
    struct Damage {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> apply;
        // Part of the message the parser must give, so that a damage caught by some unrelated
        // check does not count as caught.
        const char* reason;
    };
    // The signature (4 bytes) and the file header (20) put the optional header at pe + 24. In a
    // PE32 file its first two bytes are the format's magic number, 0x20B for 64-bit images; the
    // entry point's address is at + 16, and the first data directory, the export table's, at + 96.
    // Cutting at pe + 30 leaves six bytes of the optional header.
    const Damage damages[] = {
        {"no MZ", [](auto& bytes) { bytes[0] = 'X'; }, "no MZ header"},
        {"header offset past the end", [&](auto& bytes) { put32(bytes, 0x3C, 0xFFFFFFF0u); }, "the file ends"},
        {"64-bit optional header", [&](auto& bytes) { bytes[pe + 24] = 0x0B, bytes[pe + 25] = 0x02; }, "not a PE32"},
        {"export table nowhere", [&](auto& bytes) { put32(bytes, pe + 24 + 96, 0x7FFFFFF0u); }, "lies in no section"},
        {"entry point nowhere", [&](auto& bytes) { put32(bytes, pe + 24 + 16, 0x7FFFFFF0u); }, "the entry point"},
        {"cut in half", [](auto& bytes) { bytes.resize(bytes.size() / 2); }, ""},
        {"cut inside the headers", [&](auto& bytes) { bytes.resize(pe + 30); }, "the file ends"},
    };
    for (const Damage& damage : damages) {
        // Each damage is done to a fresh copy, so they do not add up.
        std::vector<std::uint8_t> bytes = good;
        damage.apply(bytes);
        try {
            PeImage::parse(bytes);
            // Reached only if parse returned, that is, if the damage went unnoticed.
            ADD_FAILURE() << damage.what << ": read without error";
        } catch (const PeError& error) {
            EXPECT_NE(std::string(error.what()).find(damage.reason), std::string::npos) << damage.what << ": " << error.what();
        }
    }
}

}  // namespace

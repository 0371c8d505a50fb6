// A module copied out of the build binds the libraries beside it, or
// fails to load: never the build's own copies. Each load runs in a child
// process, so that no library loaded by one case serves the next.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path build_gauges = fs::canonical(GAUGE_MODULES_DIR);
const char* const PLATFORM_LIBRARY = "libpanel_platform.so";
const char* const SOUND_LIBRARY = "libFSSound.so";

struct LoadResult {
    bool loaded = false;
    std::string error;
    std::vector<fs::path> objects;  // every object in the process after the load
};

int collect_object(dl_phdr_info* info, size_t, void* out) {
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
        static_cast<std::string*>(out)->append(info->dlpi_name).append("\n");
    return 0;
}

// dlopen(file) in a child; its verdict and loaded objects come back as
// lines: "1" or "0 ERROR", then one path per line.
LoadResult load_in_child(const fs::path& file) {
    int channel[2];
    if (pipe(channel) != 0) throw std::runtime_error("pipe");
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        close(channel[0]);
        std::string report;
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr) {
            report = "1\n";
        } else {
            std::string error = dlerror();
            std::replace(error.begin(), error.end(), '\n', ' ');
            report = "0 " + error + "\n";
        }
        dl_iterate_phdr(collect_object, &report);
        for (size_t done = 0; done < report.size();) {
            ssize_t wrote = write(channel[1], report.data() + done, report.size() - done);
            if (wrote <= 0) _exit(2);
            done += size_t(wrote);
        }
        _exit(0);
    }
    close(channel[1]);
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = read(channel[0], chunk, sizeof chunk)) > 0;) text.append(chunk, size_t(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) throw std::runtime_error("the child failed");
    LoadResult result;
    size_t line_end = text.find('\n');
    result.loaded = text[0] == '1';
    if (!result.loaded) result.error = text.substr(2, line_end - 2);
    for (size_t at = line_end + 1; at < text.size();) {
        size_t end = text.find('\n', at);
        result.objects.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return result;
}

bool inside(const fs::path& file, const fs::path& folder) {
    std::error_code error;
    fs::path real = fs::canonical(file, error);
    return !error && real.parent_path() == folder;
}

class CopiedOut : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "module-search-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = fs::canonical(pattern);
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder, error);
    }
    fs::path copy(const std::string& name) {
        fs::copy_file(build_gauges / name, folder / name, fs::copy_options::overwrite_existing);
        return folder / name;
    }
    // Nothing the load brought in may come from the build's folder.
    void expect_nothing_from_the_build(const LoadResult& result) {
        for (const fs::path& object : result.objects)
            EXPECT_FALSE(inside(object, build_gauges)) << object << " was bound from the build folder";
    }
    void expect_loaded_from_copy(const LoadResult& result, const std::string& name) {
        bool found = std::any_of(result.objects.begin(), result.objects.end(),
                                 [&](const fs::path& object) { return inside(object, folder) && object.filename() == name; });
        EXPECT_TRUE(found) << name << " beside the copy was not bound";
    }
    fs::path folder;
};

std::vector<std::string> built_modules() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(build_gauges))
        if (entry.path().extension() == ".gau") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The radio module needs the sound library, which needs the platform
// library: with any of them missing beside it, the load fails.
TEST_F(CopiedOut, AModuleWithoutItsLibrariesBesideItDoesNotLoad) {
    struct Case {
        const char* file;
        std::vector<const char*> beside;
        const char* missing;
    };
    const Case cases[] = {
        {"brv_adf.gau", {}, SOUND_LIBRARY},
        {"brv_adf.gau", {SOUND_LIBRARY}, PLATFORM_LIBRARY},
        {"VORNAK_L_LIGHT_SW.gau", {}, PLATFORM_LIBRARY},
        {SOUND_LIBRARY, {}, PLATFORM_LIBRARY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
        for (const char* name : c.beside) copy(name);
        LoadResult result = load_in_child(copy(c.file));
        EXPECT_FALSE(result.loaded);
        EXPECT_NE(result.error.find(c.missing), std::string::npos) << result.error;
        expect_nothing_from_the_build(result);
    }
}

TEST_F(CopiedOut, AModuleBindsTheLibrariesBesideItsCopy) {
    copy(PLATFORM_LIBRARY);
    copy(SOUND_LIBRARY);
    LoadResult result = load_in_child(copy("brv_adf.gau"));
    ASSERT_TRUE(result.loaded) << result.error;
    expect_loaded_from_copy(result, SOUND_LIBRARY);
    expect_loaded_from_copy(result, PLATFORM_LIBRARY);
    expect_nothing_from_the_build(result);
}

// Every module, alone and then with the two libraries beside it: it binds
// nothing of the build's, whether or not it needs anything.
TEST_F(CopiedOut, NoModuleReachesIntoTheBuildFolder) {
    std::vector<std::string> modules = built_modules();
    ASSERT_GE(modules.size(), 14u);
    for (const std::string& module : modules) {
        SCOPED_TRACE(module);
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
        expect_nothing_from_the_build(load_in_child(copy(module)));
        copy(PLATFORM_LIBRARY);
        copy(SOUND_LIBRARY);
        LoadResult beside = load_in_child(folder / module);
        EXPECT_TRUE(beside.loaded) << beside.error;
        expect_nothing_from_the_build(beside);
    }
}

}  // namespace

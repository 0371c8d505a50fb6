// The input reader: what a script or panel file reads as, and its size
// limit to the byte.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/core/input_file.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

TEST(InputFile, ByteOrderMarkAndLineEnds) {
    struct Case {
        const char* file;
        const char* read;
    } cases[] = {
        {"\xEF\xBB\xBF" "cycle 1\n", "cycle 1\n"},
        {"cycle 1\rcycle 2\r", "cycle 1\ncycle 2\n"},
        {"cycle 1\r\ncycle 2\r\n", "cycle 1\ncycle 2\n"},
        {"a\r\r\nb\n\rc", "a\n\nb\n\nc"},
        // A mark anywhere else is text, and a part of one is no mark.
        {"a\n\xEF\xBB\xBF" "b\n", "a\n\xEF\xBB\xBF" "b\n"},
        {"\xEF\xBB" "a", "\xEF\xBB" "a"},
        {"\xEF\xBB\xBF", ""},
    };
    fs::path file = fs::temp_directory_path() / ("input_file_test-" + std::to_string(getpid()));
    for (const Case& c : cases) {
        write_file(file, c.file);
        std::string text, error;
        ASSERT_TRUE(read_input_file(file.string(), "the script", text, &error)) << error;
        EXPECT_EQ(text, c.read) << c.file;
    }
    fs::remove(file);
}

// Exactly the limit is read; one byte more is not.
TEST(InputFile, TheSizeLimitToTheByte) {
    fs::path file = fs::temp_directory_path() / ("input_file_limit-" + std::to_string(getpid()));
    write_file(file, std::string(INPUT_FILE_MAX_BYTES - 1, '#') + "\n");
    std::string text, error;
    EXPECT_TRUE(read_input_file(file.string(), "the script", text, &error)) << error;
    EXPECT_EQ(text.size(), INPUT_FILE_MAX_BYTES);
    fs::resize_file(file, INPUT_FILE_MAX_BYTES + 1);
    EXPECT_FALSE(read_input_file(file.string(), "the script", text, &error));
    EXPECT_EQ(error, file.string() + ": larger than 16 MiB, the most an input file may hold");
    fs::remove(file);
}

// A link to a regular file is read as the file; a link to anything else
// is refused by what it leads to, as that thing itself is.
TEST(InputFile, ALinkIsReadAsWhatItLeadsTo) {
    fs::path folder = fs::temp_directory_path() / ("input_file_links-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    write_file(folder / "real.script", "cycle 1\n");
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_symlink("real.script", folder / "to_real");
    fs::create_symlink("fifo", folder / "to_fifo");
    fs::create_symlink("nowhere", folder / "to_nothing");
    std::string text, error;
    EXPECT_TRUE(read_input_file((folder / "to_real").string(), "the script", text, &error)) << error;
    EXPECT_EQ(text, "cycle 1\n");
    EXPECT_FALSE(read_input_file((folder / "to_fifo").string(), "the script", text, &error));
    EXPECT_EQ(error, (folder / "to_fifo").string() + ": not a regular file (a FIFO)");
    EXPECT_FALSE(read_input_file((folder / "to_nothing").string(), "the script", text, &error));
    EXPECT_EQ(error, (folder / "to_nothing").string() + ": cannot read the script");
    fs::remove_all(folder);
}

}  // namespace

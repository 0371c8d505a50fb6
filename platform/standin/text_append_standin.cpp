// Appending a line natively: one write, cut back off the file when a full
// disk stops it short.
#include "../text_append.h"

#include "regular_file.h"

using namespace standin_files;

s32 platform_append_text(const char* path, const char* text, u32 length) {
    struct stat info;
    if (stat(path, &info) == 0 ? !S_ISREG(info.st_mode) : errno != ENOENT) return 0;
    int fd = open_regular(path, O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (fd < 0) return 0;
    bool whole = true;
    if (length > 0) {
        ssize_t written = write_once(fd, text, length);
        whole = written == static_cast<ssize_t>(length);
        // The end is where this write left the file; the text began the
        // bytes it wrote before that.
        if (!whole && written > 0) {
            off_t end = lseek(fd, 0, SEEK_CUR);
            if (end >= written && ftruncate(fd, end - written) != 0) whole = false;
        }
    }
    close(fd);
    return whole ? 1 : 0;
}

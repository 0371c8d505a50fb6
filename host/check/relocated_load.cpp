#include "relocated_load.h"

#if defined(_WIN32)
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "check.h"
#include "record_walk.h"
#include "host/core/core.h"

namespace {

// The preferred base and size of a DLL file's image; 0 when unreadable.
std::pair<std::uintptr_t, DWORD> preferred_place(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[4096] = {};
    in.read(head, sizeof head);
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, head, sizeof dos);
    // The sign of e_lfanew is tested before the cast, as a negative offset would turn into a huge
    // one. An offset of 128 plus the 248 bytes of the 32-bit headers needs at least 376 bytes
    // read.
    if (in.gcount() < static_cast<std::streamsize>(sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0 ||
        static_cast<size_t>(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > static_cast<size_t>(in.gcount()))
        return {0, 0};
    IMAGE_NT_HEADERS32 nt;
    std::memcpy(&nt, head + dos.e_lfanew, sizeof nt);
    if (nt.Signature != IMAGE_NT_SIGNATURE) return {0, 0};
    return {nt.OptionalHeader.ImageBase, nt.OptionalHeader.SizeOfImage};
}

}  // namespace

std::vector<std::string> relocated_defects(const std::string& path, const std::vector<std::string>& known,
                                           const std::function<void(const char*)>& stage) {
    std::vector<std::string> lines;
    auto [base, size] = preferred_place(path);
    if (base == 0 || size == 0) return lines;
    char temp[MAX_PATH];
    if (GetTempPathA(sizeof temp, temp) == 0) return lines;
    std::error_code failed;
    std::filesystem::path folder = std::filesystem::path(temp) /
                                   ("panel-host-check." + std::to_string(GetCurrentProcessId()) + "." +
                                    std::to_string(GetTickCount()));
    std::filesystem::create_directories(folder, failed);
    // The file name is kept because known lines are matched as whole text and begin with the
    // module's name.
    std::filesystem::path copy = folder / std::filesystem::path(path).filename();
    if (failed || !std::filesystem::copy_file(path, copy, failed)) {
        std::filesystem::remove_all(folder, failed);
        return lines;
    }
    // Null when the range is already in use, which serves as well: the base comparison below
    // decides whether the copy really moved.
    void* taken = VirtualAlloc(reinterpret_cast<void*>(base), size, MEM_RESERVE, PAGE_NOACCESS);
    std::string error;
    stage("load at another base");
    std::unique_ptr<ModuleFile> file = ModuleFile::open(copy.string(), &error);
    stage("records");
    const char* const mark = " (loaded at another base than its own)";
    if (file == nullptr) {
        lines.push_back(printable(module_name_of(path)) + ": cannot be loaded at another base: " + printable(error));
    } else if (file->image().base() != base) {
        for (const std::string& line : module_record_defects(*file))
            if (std::find(known.begin(), known.end(), line) == known.end()) lines.push_back(line + mark);
    }
    // Let go before the folder is removed, since Windows refuses to delete a DLL's file while it
    // is loaded.
    file.reset();
    if (taken != nullptr) VirtualFree(taken, 0, MEM_RELEASE);
    std::filesystem::remove_all(folder, failed);
    return lines;
}


#endif

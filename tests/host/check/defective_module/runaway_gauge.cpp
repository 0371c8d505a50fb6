// A version-610 module whose init never gives back what it takes, built
// five ways: RUNAWAY_CLOSES_REPORT closes every file it did not open (on
// Windows every pipe; the report pipe among them) and then waits for ever;
// RUNAWAY_FORKS starts a process that waits for ever and returns,
// RUNAWAY_FORKS_SETSID the same from a process that made a session of its
// own and ended, so no group kill reaches it and it is an orphan (natively
// only; with $RUNAWAY_PID_FILE set each writes that process's id there,
// and with $RUNAWAY_THEN_WAIT set init then waits for ever);
// RUNAWAY_ALLOCATES allocates until it is stopped; RUNAWAY_FLOODS writes
// without end: natively into the report pipe (every pipe it did not
// open), on Windows on its standard output. Its records are sound, so
// check runs its init and has to end it.
#include "framework/host_calls.h"
#include "framework/module_exports.h"

#include <cstdint>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#endif

extern GaugeHeader runaway_header;

static v610::StaticImageElement background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 4096, .owner = &runaway_header, .draw_flags = 0x1},
};
static Element* root = &background.header;

[[maybe_unused]] static void wait_for_ever() {
    for (;;) {
#if defined(_WIN32)
        Sleep(1000);
#else
        pause();
#endif
    }
}

#if !defined(_WIN32)
[[maybe_unused]] static void write_pid(pid_t pid) {
    if (const char* file = std::getenv("RUNAWAY_PID_FILE")) {
        if (std::FILE* out = std::fopen(file, "w")) {
            std::fprintf(out, "%d\n", static_cast<int>(pid));
            std::fclose(out);
        }
    }
}
#endif

// Every block kept reachable, so that no allocation can be left out.
[[maybe_unused]] static void* volatile held = nullptr;

// The null store that ends an allocation without end is the fault under
// test: the undefined-behaviour sanitizer leaves it to the signal.
__attribute__((no_sanitize("undefined"))) static void GAUGE_CALL runaway_init(void) {
#if defined(RUNAWAY_CLOSES_REPORT)
#if defined(_WIN32)
    for (std::uintptr_t value = 4; value < 4096; value += 4)
        if (GetFileType(reinterpret_cast<HANDLE>(value)) == FILE_TYPE_PIPE) CloseHandle(reinterpret_cast<HANDLE>(value));
#else
    for (int fd = 3; fd < 1024; ++fd) close(fd);
#endif
    wait_for_ever();
#elif (defined(RUNAWAY_FORKS) || defined(RUNAWAY_FORKS_SETSID)) && !defined(_WIN32)
    pid_t pid = fork();
    if (pid == 0) {
#if defined(RUNAWAY_FORKS_SETSID)
        setsid();
        pid_t grandchild = fork();
        if (grandchild != 0) {
            write_pid(grandchild);
            _exit(0);
        }
#endif
        wait_for_ever();
    }
#if defined(RUNAWAY_FORKS_SETSID)
    waitpid(pid, nullptr, 0);   // its id is written once init returns
#else
    write_pid(pid);
#endif
    if (std::getenv("RUNAWAY_THEN_WAIT") != nullptr) wait_for_ever();
#elif defined(RUNAWAY_FLOODS)
    static char junk[4096];
    for (char& c : junk) c = 'x';
    for (;;) {
#if defined(_WIN32)
        DWORD wrote = 0;
        if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), junk, sizeof junk, &wrote, nullptr)) wait_for_ever();
#else
        static int pipes[1024], count = 0;
        for (int fd = 3; count == 0 && fd < 1024; ++fd) {
            struct stat what;
            if (fstat(fd, &what) == 0 && S_ISFIFO(what.st_mode)) pipes[count++] = fd;
        }
        for (int i = 0; i < count; ++i)
            if (write(pipes[i], junk, sizeof junk) < 0) wait_for_ever();
#endif
    }
#elif defined(RUNAWAY_ALLOCATES)
    for (;;) {
        void** block = static_cast<void**>(std::malloc(1 << 20));
        *block = held;   // no check: a null block faults, as a careless module's would
        held = block;
    }
#endif
}
static void GAUGE_CALL nothing(void) {}
static void GAUGE_CALL nothing_install(ModuleHandle) {}
static void GAUGE_CALL nothing_phase(u32) {}

GaugeHeader runaway_header = {
    .format_version = GAUGE_VERSION_610,
    .title = "runaway",
    .root_slot = &root,
    .on_query = nothing,
    .on_install = nothing_install,
    .on_initialize = nothing,
    .on_update = nothing,
    .on_generate = nothing_phase,
    .on_draw = nothing,
    .on_kill = nothing,
    .width_mm = 30,
};

GAUGE_MODULE_LINKAGE_WITH(runaway_init, nothing, &runaway_header)

// The Win32 platform: the modules call the real services. The host adds
// what the simulator would have: its main window (class "FS98MAIN", which
// the engine control module looks for), a pilot who answers every message
// box at once, and the sound library's reports in the event log.
#include "host/core/core.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/windows/fssound_standin/fssound_host.h"

namespace {

EventLog* panel_log = nullptr;
HWND main_window = nullptr;
HHOOK box_hook = nullptr;
HMODULE sound_library = nullptr;
FssoundSetLogSink sound_set_log_sink = nullptr;

void __stdcall log_sound_call(void* context, const char* line) { static_cast<EventLog*>(context)->add(line); }

// A message box is answered with OK as soon as it comes up, and its text
// logged as "message TEXT" (as the native stand-in does).
LRESULT CALLBACK answer_message_boxes(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wparam);
        char class_name[16] = "";
        GetClassNameA(box, class_name, sizeof class_name);
        if (std::strcmp(class_name, "#32770") == 0) {
            char text[1024] = "";
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            if (panel_log != nullptr) panel_log->add(std::string("message ") + text);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(box_hook, code, wparam, lparam);
}

void open_main_window() {
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "FS98MAIN";
    RegisterClassA(&window_class);
    // Never shown: it only has to be found.
    main_window = CreateWindowExA(0, "FS98MAIN", "panel-host", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                  640, 480, nullptr, nullptr, window_class.hInstance, nullptr);
    if (main_window == nullptr)
        std::fprintf(stderr, "panel-host: cannot create the FS98MAIN window (error %lu)\n", GetLastError());
}

// The sound library the radio modules bind, found where the loader will
// find it for them (beside the program first). Kept loaded to the end: a
// click may still be playing from its memory.
void open_sound_library(const std::string& data_folder) {
    sound_library = LoadLibraryA("FSSound.dll");
    if (sound_library == nullptr) return;
    sound_set_log_sink = reinterpret_cast<FssoundSetLogSink>(
        reinterpret_cast<void*>(GetProcAddress(sound_library, MAKEINTRESOURCEA(FSSOUND_ORDINAL_SET_LOG_SINK))));
    auto set_folder = reinterpret_cast<FssoundSetDataFolder>(
        reinterpret_cast<void*>(GetProcAddress(sound_library, MAKEINTRESOURCEA(FSSOUND_ORDINAL_SET_DATA_FOLDER))));
    if (sound_set_log_sink != nullptr) sound_set_log_sink(log_sound_call, panel_log);
    if (set_folder != nullptr) set_folder(data_folder.c_str());
}

// A fault in gauge code ends the run with a line saying where, instead of
// a debugger or a dialog nobody answers.
LONG WINAPI report_fault(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    char cause[32], line[512];
    std::snprintf(cause, sizeof cause, "exception 0x%08lX", record->ExceptionCode);
    if (module_code_fault_line(line, sizeof line, cause)) {
        std::fflush(stdout);
        std::fputs(line, stderr);
        std::fflush(stderr);
        ExitProcess(3);
    }
    char module_name[MAX_PATH] = "?";
    HMODULE module = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(record->ExceptionAddress), &module))
        GetModuleFileNameA(module, module_name, sizeof module_name);
    std::fflush(stdout);
    std::fprintf(stderr, "panel-host: exception 0x%08lX at %p in %s\n", record->ExceptionCode,
                 record->ExceptionAddress, module_name);
    std::fflush(stderr);
    ExitProcess(3);
}

// For tests: the x87 precision control the process runs with, as a 3D
// driver (24 bits), Windows (53) or this program's C start-up (64) leaves
// it, set before any module is loaded. The modules' f64 arithmetic must
// not depend on it.
void set_x87_precision() {
    const char* wanted = std::getenv("PANEL_HOST_X87_PRECISION");
    if (wanted == nullptr || *wanted == '\0') return;
    unsigned short precision_bits;
    if (std::strcmp(wanted, "24") == 0) {
        precision_bits = 0x000;
    } else if (std::strcmp(wanted, "53") == 0) {
        precision_bits = 0x200;
    } else if (std::strcmp(wanted, "64") == 0) {
        precision_bits = 0x300;
    } else {
        std::fprintf(stderr, "panel-host: PANEL_HOST_X87_PRECISION must be 24, 53 or 64, not \"%.40s\"\n", wanted);
        std::exit(2);
    }
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control = static_cast<unsigned short>((control & ~0x300) | precision_bits);
    __asm__ volatile("fldcw %0" : : "m"(control));
}

// For tests: the whole x87 control word the modules are called with
// (PANEL_HOST_X87_CONTROL=0xNNNN, set after the precision), which every
// module call must leave as it found it. It is looked at again at the
// start of every cycle and once the last module is gone; a word changed
// ends the run as a fault in gauge code does (exit status 3).
bool control_held = false;
unsigned short held_control = 0;

void set_x87_control() {
    const char* wanted = std::getenv("PANEL_HOST_X87_CONTROL");
    if (wanted == nullptr || *wanted == '\0') return;
    char* end = nullptr;
    bool hexadecimal = std::strncmp(wanted, "0x", 2) == 0 && std::isxdigit(static_cast<unsigned char>(wanted[2]));
    unsigned long value = hexadecimal ? std::strtoul(wanted + 2, &end, 16) : 0x10000;
    if (end == wanted + 2 || end == nullptr || *end != '\0' || value > 0xFFFF) {
        std::fprintf(stderr, "panel-host: PANEL_HOST_X87_CONTROL must be 0x0000 to 0xFFFF, not \"%.40s\"\n", wanted);
        std::exit(2);
    }
    unsigned short control = static_cast<unsigned short>(value);
    __asm__ volatile("fldcw %0" : : "m"(control));
    __asm__ volatile("fnstcw %0" : "=m"(held_control));  // as the processor keeps it
    control_held = true;
}

void check_x87_control(const char* when) {
    if (!control_held) return;
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    if (control == held_control) return;
    std::fflush(stdout);
    std::fprintf(stderr, "panel-host: module code left the x87 control word at 0x%04X, not 0x%04X (found %s)\n",
                 control, held_control, when);
    std::fflush(stderr);
    ExitProcess(3);
}

// For every command: output with plain line ends, so that logs compare
// byte for byte with the native host's; no error dialogs.
struct ProcessSetup {
    ProcessSetup() {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
        SetUnhandledExceptionFilter(report_fault);
        set_x87_precision();
        set_x87_control();
    }
} process_setup;

}  // namespace

void host_platform_open(EventLog& log, const std::string& data_folder) {
    panel_log = &log;
    box_hook = SetWindowsHookExA(WH_CBT, answer_message_boxes, nullptr, GetCurrentThreadId());
    open_main_window();
    open_sound_library(data_folder);
}

void host_platform_close() {
    check_x87_control("after the last module");
    if (sound_set_log_sink != nullptr) sound_set_log_sink(nullptr, nullptr);
    if (main_window != nullptr) DestroyWindow(main_window);
    main_window = nullptr;
    if (box_hook != nullptr) UnhookWindowsHookEx(box_hook);
    box_hook = nullptr;
    panel_log = nullptr;
}

// The window's messages, so that it stays answerable: at the first cycle,
// then once both 16 cycles and 20 ms have passed since the last time.
// Under Wine asking for them costs a round trip to the window server and
// a yield of the processor, far more than a cycle of a quiet panel: a run
// as fast as it goes asks about 50 times a second, however many cycles
// that is, and one whose cycles are slow (a save each, at the simulator's
// pace) every 16 cycles. Nothing waits on them: the window is never shown,
// and message boxes run their own loops.
constexpr unsigned CYCLES_PER_MESSAGE_PUMP = 16;
constexpr DWORD TICKS_PER_MESSAGE_PUMP = 20;

void host_platform_begin_cycle() {
    check_x87_control("at the start of a cycle");
    // Both as though the last pump were long enough ago: the first cycle pumps.
    static unsigned cycles = CYCLES_PER_MESSAGE_PUMP - 1;
    static DWORD last_pump = GetTickCount() - TICKS_PER_MESSAGE_PUMP;
    if (++cycles < CYCLES_PER_MESSAGE_PUMP) return;
    DWORD now = GetTickCount();
    if (now - last_pump < TICKS_PER_MESSAGE_PUMP) return;   // unsigned: a wrap of the count is a step like another
    cycles = 0;
    last_pump = now;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

std::function<bool(const std::string&)> host_platform_fault_handler() { return {}; }

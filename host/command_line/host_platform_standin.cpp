// The native platform: the stand-ins, which report to the log and fail
// on request.
#include "host/core/core.h"

#include "platform/standin/standin_control.h"

namespace {

// Only its address matters: it serves as the non-null handle of the main window.
int main_window;

void log_to_panel(void* context, const char* line) { static_cast<EventLog*>(context)->add(line); }

}  // namespace

// The log is held by address, so it must outlive the matching host_platform_close, which clears
// the sink.
void host_platform_open(EventLog& log, const std::string& data_folder) {
    standin_set_log_sink(log_to_panel, &log);
    standin_set_data_folder(data_folder.c_str());
    standin_register_window("FS98MAIN", &main_window);
}

void host_platform_close() {
    standin_register_window("FS98MAIN", nullptr);
    standin_set_log_sink(nullptr, nullptr);
}

void host_platform_begin_cycle() { standin_begin_cycle(); }

// Returning a callable tells the caller that faults can be requested here.
std::function<bool(const std::string&)> host_platform_fault_handler() {
    return [](const std::string& name) { return standin_set_fault_by_name(name.c_str()); };
}

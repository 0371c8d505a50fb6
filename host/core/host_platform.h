// What `panel-host run` needs of the platform under the modules. The
// native build drives the stand-ins (their log, faults, cycle clock and
// registered windows); the Win32 build leaves the modules to the real
// services and hooks up only what it must: the "FS98MAIN" window, message
// boxes and our own sound library. CMake picks one implementation.
#pragma once

#include <functional>
#include <string>

#include "event_log.h"

// Before the first module loads: platform reports go to the log, and the
// sound library resolves its relative paths against data_folder.
void host_platform_open(EventLog& log, const std::string& data_folder);
// After the last module is gone.
void host_platform_close();
// At the start of every update cycle.
void host_platform_begin_cycle();
// The `fault` command's handler; empty where there is nothing to fail.
std::function<bool(const std::string& name)> host_platform_fault_handler();

// Where the host finds its modules and its data folder (the simulator's
// folder, against which the sound library resolves "Sound\..." paths).
#pragma once

#include <string>

// --modules, else $PANEL_HOST_MODULES, else the build's gauges folder next
// to the program, else the current folder.
std::string default_modules_folder(const char* program_path);
// --data, else $PANEL_HOST_DATA, else the data folder next to the program.
std::string default_data_folder(const char* program_path);

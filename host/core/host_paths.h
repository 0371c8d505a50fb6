// Where the host finds its modules and its data folder (the simulator's
// folder, against which the sound library resolves "Sound\..." paths).
#pragma once

#include <string>

// --modules, else $PANEL_HOST_MODULES, else the build's gauges folder next
// to the program, else the current folder.
std::string default_modules_folder(const char* program_path);
// --data, else $PANEL_HOST_DATA, else the data folder next to the program.
std::string default_data_folder(const char* program_path);

// The gauges run with the data folder as the current directory: the
// simulator's modules open their files (the hour file, the mixture trace)
// relative to the simulator's folder, its current directory. Remembers the
// folder the host was started from first. False with the reason when the
// folder cannot be entered.
bool enter_data_folder(const std::string& data_folder, std::string* error);
// A path the user gave (scripts, panels, pictures, module files), taken
// relative to the folder the host was started from; absolute ones as
// they are.
std::string user_path(const std::string& path);

// Where the host finds its modules and its data folder (the simulator's
// folder, against which the sound library resolves "Sound\..." paths).
#pragma once

#include <string>

// The folders --modules and --data stand for when not given:
// $PANEL_HOST_MODULES, else the gauges folder beside the program's
// (../gauges); $PANEL_HOST_DATA, else ../host-data. When that folder is
// missing, *problem says so and names the option and the variable.
std::string default_modules_folder(const char* program_path, std::string* problem = nullptr);
std::string default_data_folder(const char* program_path, std::string* problem = nullptr);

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

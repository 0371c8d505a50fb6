// Win32 check: the DLL loaded a second time, a copy of it, with its
// preferred base taken, so that the loader applies its relocations and the
// walk reads the records as they then are: the simulator may load it
// anywhere, and a wrong relocation table shows only there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#if defined(_WIN32)
// The defect lines of the relocated copy that known does not hold, each
// marked as the relocated copy's; stage hears "load at another base".
std::vector<std::string> relocated_defects(const std::string& path, const std::vector<std::string>& known,
                                           const std::function<void(const char*)>& stage);
#endif

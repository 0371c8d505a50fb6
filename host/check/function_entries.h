// Where a module says its functions start, so that a callback can be held
// to a function's first instruction and not merely to its code: natively
// the symbol table of its file, on Windows the COFF symbols the DLL
// carries. Nothing when the file has no such table (stripped).
#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "host/core/core.h"

std::optional<std::set<std::uintptr_t>> function_entries(const ModuleFile& module);

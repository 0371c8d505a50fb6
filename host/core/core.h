// The panel core, as the rooms above it use it. It owns the panel: module
// files and their records, the host services, the lifecycle driver,
// pointer dispatch, the token table and the aircraft model, pictures, the
// checked input reader, the text helpers, paths, the bounded child process
// and the one-line report of a fault in module code. It offers:
//   panel.h, placed_gauge.h    the panel, its gauges and their states
//   module_file.h              a module loaded, its records and images
//   record_bounds.h            reading a module's records within bounds
//   picture.h                  decoded bitmaps
//   needle_geometry.h          needle angles, slider and strip offsets
//   aircraft_state.h           the aircraft model behind the tokens
//   input_file.h               checked, bounded reads of files
//   text.h                     trim, case, numbers, hex, quoting outside text
//   host_paths.h               the modules and data folders
//   host_platform.h            the hooks a build's platform start-up fills
//   child_process.h            a bounded child process (check, test)
//   module_code_faults.h       which module code runs, and its fault line
// Other rooms include this header only.
#pragma once

#include "aircraft_state.h"
#include "child_process.h"
#include "host_paths.h"
#include "host_platform.h"
#include "input_file.h"
#include "module_code_faults.h"
#include "module_file.h"
#include "needle_geometry.h"
#include "panel.h"
#include "picture.h"
#include "placed_gauge.h"
#include "record_bounds.h"
#include "text.h"

// The engine-hour store: the counters the six drums show, the accrual step
// of every update, and the hour file that keeps the counters between runs.
#pragma once

#include "framework/gauge_records.h"

// Counters, module-wide, shared by every placed tachometer. The digit drums
// count 6 to a digit, the tenths drum 108 to a tenth (1080 to an hour).
extern s32 drum_thousands;
extern s32 drum_hundreds;
extern s32 drum_tens;
extern s32 drum_units;
extern s32 tenths_count;
extern s32 spin_count;

// The accrual step's memory of the last update.
extern s32 engine_running;
extern s32 gate_now;
extern s32 gate_mark;

// The file is opened by bare name, so it lives in the current directory.
// Saves go to the temporary file first and then replace the hour file.
constexpr const char* HOUR_FILE_NAME = "Halcor1.dat";
constexpr const char* HOUR_FILE_TEMP_NAME = "Halcor1.dat.tmp";
constexpr int HOUR_FILE_INTEGERS = 5;
constexpr int HOUR_FILE_BYTES = 4 * HOUR_FILE_INTEGERS;

// Takes the five stored counters from the file, creating it with
// 0, 0, 0, 0, 108 when it cannot be opened. A file that can be neither
// opened nor created leaves the counters as they are.
void hour_file_load(void);

// Stores the five counters; false when the hour file is still the previous
// one. The counters are never changed.
bool hour_file_save(void);

// Truncates `path` and writes the five integers to it: the plain way, with
// nothing to protect the previous contents.
bool hour_file_write(const char* path, const s32 (&values)[HOUR_FILE_INTEGERS]);

// One update's accrual, after the engine-running and gate variables have
// been refreshed: the count (and its save), then the units drum's roll.
void hours_accrue(f64 engine_running_value, f64 gate_value);

// The two halves of hours_accrue, around the save: whether this update
// counts (tenths_count already advanced if so), and the units roll step.
bool hours_count(f64 engine_running_value, f64 gate_value);
void hours_roll_units(void);

// The drums' y hooks. The tenths drum's hook also wraps the count and
// carries from drum to drum; the running drum's wraps the spin count.
f64 GAUGE_CALL tenths_drum_callback(ModuleVar* ignored);
f64 GAUGE_CALL running_drum_callback(ModuleVar* ignored);
f64 GAUGE_CALL units_drum_callback(ModuleVar* ignored);
f64 GAUGE_CALL tens_drum_callback(ModuleVar* ignored);
f64 GAUGE_CALL hundreds_drum_callback(ModuleVar* ignored);
f64 GAUGE_CALL thousands_drum_callback(ModuleVar* ignored);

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

// The file is opened by bare name, so it lives in the current directory
// (or wherever a symbolic link of that name points). Saves go to a
// temporary file beside it (its name with ".tmp" added) and then replace it.
constexpr const char* HOUR_FILE_NAME = "Halcor1.dat";
constexpr const char* HOUR_FILE_TEMP_NAME = "Halcor1.dat.tmp";
constexpr int HOUR_FILE_INTEGERS = 5;
constexpr int HOUR_FILE_BYTES = 4 * HOUR_FILE_INTEGERS;
constexpr unsigned HOUR_PATH_CAPACITY = 1024;

// Takes the five stored counters from the file, creating it with
// 0, 0, 0, 0, 108 only when nothing is there; an existing file is never
// replaced here. A file that can be neither read nor created leaves the
// counters as they are; one that is there but cannot be read (or is no
// regular file: a folder, FIFO, device or socket, or a link to one) also
// holds every save until a later load reads it. A temporary file left by
// a killed save is removed, or, when it is whole and the hour file gone or
// short, takes the hour file's place first. A file saved at a roll count
// gets the roll step its save came before.
void hour_file_load(void);

// Stores the five counters; false when the hour file is still the previous
// one (saves held, the file read-only, or a write or rename that failed).
// The counters are never changed.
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

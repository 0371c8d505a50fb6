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

// Temporary files made by this load of the module, the last one's number:
// with the process's, each save's temporary file has a name no other save,
// here or in another process, writes.
extern u32 hour_file_saves_made;

// The accrual step's memory of the last update.
extern s32 engine_running;
extern s32 gate_now;
extern s32 gate_mark;

// The file is opened by bare name, so it lives in the current directory
// (or wherever a symbolic link of that name points). Each save writes a
// temporary file of its own beside it (its name with ".PID.N.tmp" added:
// this process's number and the save's) and then replaces it with that,
// so only a whole file is ever renamed into place. One process at a time
// counts into the file: the first load takes the lock of a companion file
// beside it (its name with ".lock" added, left there empty) and holds it
// until the module is unloaded or the process ends; a process that finds
// the lock held reads the hours, says once on standard error that another
// host is counting there, and never writes the file or a temporary one.
// Earlier versions saved through one fixed temporary name, which a load
// still clears.
constexpr const char* HOUR_FILE_NAME = "Halcor1.dat";
constexpr const char* HOUR_FILE_LOCK_NAME = "Halcor1.dat.lock";
constexpr const char* HOUR_FILE_EARLIER_TEMP_NAME = "Halcor1.dat.tmp";
constexpr int HOUR_FILE_INTEGERS = 5;
constexpr int HOUR_FILE_BYTES = 4 * HOUR_FILE_INTEGERS;
constexpr unsigned HOUR_PATH_CAPACITY = 1024;

// Takes the lock (when this process does not hold it yet) and the five
// stored counters from the file, creating it with 0, 0, 0, 0, 108 only
// when nothing is there; an existing file is never replaced here. A file
// that can be neither read nor created leaves the counters as they are;
// one that is there but cannot be read (or is no regular file: a folder,
// FIFO, device or socket, or a link to one) also holds every save until a
// later load reads it, as does the lock held by another process (until a
// later load takes it). The temporary files left by killed saves are
// removed, or, when the hour file is gone or short, the whole one with the
// highest reading takes its place first. A file saved at a roll count gets
// the roll step its save came before. Where no lock can be had at all (a
// file system without locks) the hours are counted and saved as before.
void hour_file_load(void);

// Stores the five counters; false when the hour file is still the previous
// one (saves held, the file read-only, or a write or rename that failed).
// The counters are never changed.
bool hour_file_save(void);

// Lets the lock go (the module is unloaded): every save is held until a
// load takes it again.
void hour_file_let_go(void);

// Writes the five integers to a new file at `path`; false, with anything
// already at `path` left as it is, when there is one.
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

// Engine hours: counted while the engine runs, carried from drum to drum
// when the tenths drum is drawn, and kept in "Halcor1.dat" as five raw
// little-endian integers.
#include "hour_store.h"

#include <cstdio>

#include "framework/host_values.h"
#include "platform/file_replace.h"

s32 drum_thousands = 0;
s32 drum_hundreds = 0;
s32 drum_tens = 0;
s32 drum_units = 0;
s32 tenths_count = 0;
s32 spin_count = 0;

s32 engine_running = 0;
s32 gate_now = 0;
s32 gate_mark = 0;

static constexpr s32 NEW_FILE_COUNTERS[HOUR_FILE_INTEGERS] = {0, 0, 0, 0, 108};

static constexpr s32 DIGIT = 6;             // digit-drum units per digit
static constexpr s32 DIGIT_WRAP = 10 * DIGIT;
static constexpr s32 HOUR_COUNTS = 1080;    // tenths-drum counts per hour
static constexpr s32 ROLL_START = 972;      // the units drum rolls above this
static constexpr s32 ROLL_STEP = 18;        // counts per roll step
static constexpr s32 SPIN_WRAP = 1800;

// Counters may come from a damaged file with any value, so additions wrap
// as the 32-bit machine's do instead of overflowing.
static s32 wrapping_add(s32 value, s32 step) {
    return static_cast<s32>(static_cast<u32>(value) + static_cast<u32>(step));
}

// Once the end of the file (or an error) has been met, this integer and
// every later one read as -1.
static s32 read_s32(std::FILE* file, bool& ended) {
    u8 bytes[4];
    if (!ended && std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) ended = true;
    if (ended) return -1;
    return static_cast<s32>(u32{bytes[0]} | u32{bytes[1]} << 8 | u32{bytes[2]} << 16 | u32{bytes[3]} << 24);
}

// Writes all 20 bytes and closes the file; a full disk may show only at
// the close, so its result counts too.
static bool write_and_close(std::FILE* file, const s32 (&values)[HOUR_FILE_INTEGERS]) {
    u8 bytes[HOUR_FILE_BYTES];
    for (int i = 0; i < HOUR_FILE_INTEGERS; ++i) {
        u32 value = static_cast<u32>(values[i]);
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<u8>(value >> (8 * b));
    }
    bool written = std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
    bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool hour_file_write(const char* path, const s32 (&values)[HOUR_FILE_INTEGERS]) {
    std::FILE* file = std::fopen(path, "wb");
    return file != nullptr && write_and_close(file, values);
}

// Where the hour file really is: a symbolic link is followed, so that a
// save replaces the file it names, in that file's own folder, and the
// temporary file sits beside it. False for a link loop or a path too long.
struct HourPath {
    char file[HOUR_PATH_CAPACITY];
    char temp[HOUR_PATH_CAPACITY + sizeof ".tmp"];
};

static bool hour_path(HourPath& path) {
    if (platform_follow_link(HOUR_FILE_NAME, path.file, sizeof path.file) == 0) return false;
    std::snprintf(path.temp, sizeof path.temp, "%s.tmp", path.file);
    return true;
}

// Set while the hour file is there but the last load could not read it
// (locked by another program, no permission, not a file): a save would put
// this run's counts over hours it never saw. The next load that reads the
// file clears it.
static bool saves_held = false;

// The hour file is rewritten at every count: truncating it in place would
// leave a short file (and -1 hours for good) after a crash, a kill or a
// full disk between the truncate and the last byte. The new contents go to
// a temporary file that then replaces the hour file in one step, so the
// hour file always holds either the previous 20 bytes or the new ones.
// A file marked read-only is left alone, as a truncating open would.
static bool hour_file_replace(const s32 (&values)[HOUR_FILE_INTEGERS]) {
    HourPath path;
    if (!hour_path(path) || platform_file_read_only(path.file) != 0) return false;
    std::FILE* file = std::fopen(path.temp, "wb");
    if (file == nullptr) return false;
    if (write_and_close(file, values) && platform_replace_file(path.temp, path.file) != 0) return true;
    std::remove(path.temp);
    return false;
}

// A new hour file appears whole or not at all, and never over a file that
// turned up since the check.
static void hour_file_create(const HourPath& path) {
    std::FILE* file = std::fopen(path.temp, "wb");
    if (file == nullptr) return;
    if (write_and_close(file, NEW_FILE_COUNTERS) && platform_place_new_file(path.temp, path.file) != 0) return;
    std::remove(path.temp);
}

void hour_file_load(void) {
    HourPath path;
    if (!hour_path(path)) {
        saves_held = true;
        return;
    }
    // A save killed between its write and its rename leaves its temporary
    // file; the hour file itself is whole either way.
    std::remove(path.temp);
    if (platform_file_missing(path.file) != 0) hour_file_create(path);
    std::FILE* file = std::fopen(path.file, "rb");
    if (file == nullptr) {
        saves_held = platform_file_missing(path.file) == 0;
        return;
    }
    bool ended = false;
    s32 values[HOUR_FILE_INTEGERS];
    for (s32& value : values) value = read_s32(file, ended);
    bool unreadable = std::ferror(file) != 0;
    std::fclose(file);
    // The end of a short file reads as -1; a read error is no end of the
    // file, and the hours behind it are kept.
    saves_held = unreadable;
    if (unreadable) return;
    drum_thousands = values[0];
    drum_hundreds = values[1];
    drum_tens = values[2];
    drum_units = values[3];
    tenths_count = values[4];
}

bool hour_file_save(void) {
    if (saves_held) return false;
    const s32 values[HOUR_FILE_INTEGERS] = {drum_thousands, drum_hundreds, drum_tens, drum_units, tenths_count};
    return hour_file_replace(values);
}

bool hours_count(f64 engine_running_value, f64 gate_value) {
    if (engine_running_value > 0.0) {
        engine_running = 1;
        gate_now = truncate_to_s32(gate_value);
        spin_count = wrapping_add(spin_count, 1);
    } else {
        engine_running = 0;
        gate_mark = truncate_to_s32(gate_value);
    }
    if (engine_running != 1 || gate_now != gate_mark) return false;
    tenths_count = wrapping_add(tenths_count, 1);
    return true;
}

// During the last tenth of the hour the units drum moves one unit every 18
// counts, six units (one digit) in all, ending at 1080.
void hours_roll_units(void) {
    if (engine_running == 1 && gate_now == gate_mark && tenths_count > ROLL_START && tenths_count % ROLL_STEP == 0)
        drum_units = wrapping_add(drum_units, 1);
}

// Every count is saved at once, before the roll step of the same update:
// the stored units lag one step behind during the roll.
void hours_accrue(f64 engine_running_value, f64 gate_value) {
    if (hours_count(engine_running_value, gate_value)) hour_file_save();
    hours_roll_units();
}

// Equality tests only: a drum off its steps (-1 from a short file) never
// carries. Only the units drum rolls; the others jump a whole digit.
f64 GAUGE_CALL tenths_drum_callback(ModuleVar*) {
    if (tenths_count == HOUR_COUNTS) tenths_count = 0;
    if (drum_units == DIGIT_WRAP) {
        drum_tens = wrapping_add(drum_tens, DIGIT);
        drum_units = 0;
    }
    if (drum_tens == DIGIT_WRAP) {
        drum_hundreds = wrapping_add(drum_hundreds, DIGIT);
        drum_tens = 0;
    }
    if (drum_hundreds == DIGIT_WRAP) {
        drum_thousands = wrapping_add(drum_thousands, DIGIT);
        drum_hundreds = 0;
    }
    if (drum_thousands == DIGIT_WRAP) drum_thousands = 0;
    return tenths_count;
}

f64 GAUGE_CALL running_drum_callback(ModuleVar*) {
    if (spin_count >= SPIN_WRAP) spin_count = 0;
    return spin_count;
}

f64 GAUGE_CALL units_drum_callback(ModuleVar*) { return drum_units; }
f64 GAUGE_CALL tens_drum_callback(ModuleVar*) { return drum_tens; }
f64 GAUGE_CALL hundreds_drum_callback(ModuleVar*) { return drum_hundreds; }
f64 GAUGE_CALL thousands_drum_callback(ModuleVar*) { return drum_thousands; }

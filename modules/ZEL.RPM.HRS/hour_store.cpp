// Engine hours: counted while the engine runs, carried from drum to drum
// when the tenths drum is drawn, and kept in "Halcor1.dat" as five raw
// little-endian integers.
#include "hour_store.h"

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

static void encode(const s32 (&values)[HOUR_FILE_INTEGERS], u8 (&bytes)[HOUR_FILE_BYTES]) {
    for (int i = 0; i < HOUR_FILE_INTEGERS; ++i) {
        u32 value = static_cast<u32>(values[i]);
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<u8>(value >> (8 * b));
    }
}

// The integers a file's first bytes hold. Once the end of the file has
// been met, the integer cut short by it and every later one read as -1.
static void decode(const u8* bytes, u32 length, s32 (&values)[HOUR_FILE_INTEGERS]) {
    for (u32 i = 0; i < HOUR_FILE_INTEGERS; ++i) {
        const u8* at = bytes + 4 * i;
        values[i] = 4 * i + 4 > length ? -1
                                       : static_cast<s32>(u32{at[0]} | u32{at[1]} << 8 | u32{at[2]} << 16 |
                                                          u32{at[3]} << 24);
    }
}

bool hour_file_write(const char* path, const s32 (&values)[HOUR_FILE_INTEGERS]) {
    u8 bytes[HOUR_FILE_BYTES];
    encode(values, bytes);
    return platform_write_file(path, bytes, sizeof bytes) != 0;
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
    u32 length = 0;
    for (; path.file[length] != '\0'; ++length) path.temp[length] = path.file[length];
    static constexpr char SUFFIX[] = ".tmp";
    for (u32 i = 0; i < sizeof SUFFIX; ++i) path.temp[length + i] = SUFFIX[i];
    return true;
}

// Set while the hour file is there but the last load could not read it
// (locked by another program, no permission, not a regular file): a save
// would put this run's counts over hours it never saw. Also set when a
// save that could not replace the file in one step lost the file before
// its rename: the temporary file is then the only copy, for the next load
// to take. The next load that reads the file clears it.
static bool saves_held = false;

// The hour file is rewritten at every count: truncating it in place would
// leave a short file (and -1 hours for good) after a crash, a kill or a
// full disk between the truncate and the last byte. The new contents go to
// a temporary file that then replaces the hour file, so the hour file
// holds either the previous 20 bytes or the new ones; where the system
// cannot replace a file in one step, the hour file is deleted only once
// the temporary file is whole on disk, and the load takes that file when
// the hour file is gone. Only a regular file is replaced; one marked
// read-only is left alone, as a truncating open would.
static bool hour_file_replace(const s32 (&values)[HOUR_FILE_INTEGERS]) {
    HourPath path;
    if (!hour_path(path)) return false;
    s32 kind = platform_path_kind(path.file);
    if (kind != PLATFORM_PATH_FILE && kind != PLATFORM_PATH_NOTHING) return false;
    if (hour_file_write(path.temp, values) && platform_replace_file(path.temp, path.file) != 0) return true;
    if (platform_path_kind(path.file) == PLATFORM_PATH_NOTHING &&
        platform_path_kind(path.temp) == PLATFORM_PATH_FILE) {
        saves_held = true;
        return false;
    }
    platform_remove_file(path.temp);
    return false;
}

// A new hour file appears whole or not at all, and never over a file that
// turned up since the check.
static void hour_file_create(const HourPath& path) {
    if (hour_file_write(path.temp, NEW_FILE_COUNTERS) && platform_place_new_file(path.temp, path.file) != 0) return;
    platform_remove_file(path.temp);
}

// A temporary file left by a save: killed between its write and its
// rename, it is removed, since the hour file itself is whole. A whole one
// (20 bytes) where the hour file is gone or short is the newest save (one
// killed between deleting the hour file and its rename, where a file
// cannot be replaced in one step) and takes the hour file's place.
static void settle_temporary_file(const HourPath& path) {
    if (platform_path_kind(path.temp) == PLATFORM_PATH_NOTHING) return;
    u8 bytes[HOUR_FILE_BYTES + 1];
    u32 temp_length = 0, file_length = 0;
    if (platform_read_file(path.temp, bytes, sizeof bytes, &temp_length) == PLATFORM_READ_DONE &&
        temp_length == HOUR_FILE_BYTES) {
        s32 kind = platform_path_kind(path.file);
        bool short_file = kind == PLATFORM_PATH_FILE &&
                          platform_read_file(path.file, bytes, sizeof bytes, &file_length) == PLATFORM_READ_DONE &&
                          file_length < HOUR_FILE_BYTES;
        if ((kind == PLATFORM_PATH_NOTHING || short_file) && platform_replace_file(path.temp, path.file) != 0) return;
    }
    platform_remove_file(path.temp);
}

// A file whose count is a roll count was saved before that count's roll
// step (every save is): a units drum one step short of it gets the step,
// which the saving run took only in memory. One off its steps is left.
static void take_the_saved_counts_roll_step(void) {
    if (tenths_count <= ROLL_START || tenths_count > HOUR_COUNTS || tenths_count % ROLL_STEP != 0) return;
    s32 steps_before = (tenths_count - ROLL_START) / ROLL_STEP - 1;
    if (drum_units >= 0 && drum_units < DIGIT_WRAP && drum_units % DIGIT == steps_before)
        drum_units = wrapping_add(drum_units, 1);
}

void hour_file_load(void) {
    HourPath path;
    if (!hour_path(path)) {
        saves_held = true;
        return;
    }
    settle_temporary_file(path);
    if (platform_path_kind(path.file) == PLATFORM_PATH_NOTHING) hour_file_create(path);
    u8 bytes[HOUR_FILE_BYTES];
    u32 length = 0;
    s32 read = platform_read_file(path.file, bytes, sizeof bytes, &length);
    // A file that cannot be read (or is no regular file) holds the saves; a
    // missing one that could not be created does not. The end of a short
    // file reads as -1; a read error is no end of the file, and the hours
    // behind it are kept.
    saves_held = read == PLATFORM_READ_REFUSED;
    if (read != PLATFORM_READ_DONE) return;
    s32 values[HOUR_FILE_INTEGERS];
    decode(bytes, length, values);
    drum_thousands = values[0];
    drum_hundreds = values[1];
    drum_tens = values[2];
    drum_units = values[3];
    tenths_count = values[4];
    take_the_saved_counts_roll_step();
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
// the stored units lag one step behind during the roll, which the load
// makes up.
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

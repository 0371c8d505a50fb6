// Engine hours: counted while the engine runs, carried from drum to drum
// when the tenths drum is drawn, and kept in "Halcor1.dat" as five raw
// little-endian integers, by one process at a time.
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
    return platform_create_file(path, bytes, sizeof bytes) != 0;
}

// Where the hour file really is: a symbolic link is followed, so that a
// save replaces the file it names, in that file's own folder, and the
// temporary files and the lock sit beside it. False for a link loop or a
// path too long.
struct HourPath {
    char file[HOUR_PATH_CAPACITY];
    char lock[HOUR_PATH_CAPACITY + sizeof ".lock"];
};

static constexpr u32 SUFFIX_CAPACITY = 32;  // ".PID.N.tmp", both 32-bit

static void append(char* out, u32& at, const char* text) {
    for (u32 i = 0; text[i] != '\0'; ++i) out[at++] = text[i];
    out[at] = '\0';
}

static void append_number(char* out, u32& at, u32 number) {
    char digits[10];
    u32 count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0) out[at++] = digits[--count];
    out[at] = '\0';
}

static bool hour_path(HourPath& path) {
    if (platform_follow_link(HOUR_FILE_NAME, path.file, sizeof path.file) == 0) return false;
    u32 length = 0;
    append(path.lock, length, path.file);
    append(path.lock, length, ".lock");
    return true;
}

u32 hour_file_saves_made = 0;

static void temporary_name(const HourPath& path, char (&temp)[HOUR_PATH_CAPACITY + SUFFIX_CAPACITY]) {
    u32 length = 0;
    append(temp, length, path.file);
    append(temp, length, ".");
    append_number(temp, length, platform_process_id());
    append(temp, length, ".");
    append_number(temp, length, ++hour_file_saves_made);
    append(temp, length, ".tmp");
}

static bool digits_then(const char*& at, char end) {
    const char* from = at;
    while (*at >= '0' && *at <= '9') ++at;
    return at != from && *at++ == end;
}

static bool is_tmp(const char* at) { return at[0] == 't' && at[1] == 'm' && at[2] == 'p' && at[3] == '\0'; }

// Whether `candidate` is a temporary file of the hour file at `file`: its
// name with ".tmp" (an earlier version's) or ".PID.N.tmp" added.
static bool is_temporary_name(const char* file, const char* candidate) {
    for (; *file != '\0'; ++file, ++candidate)
        if (*file != *candidate) return false;
    if (*candidate++ != '.') return false;
    return is_tmp(candidate) || (digits_then(candidate, '.') && digits_then(candidate, '.') && is_tmp(candidate));
}

// Set while the hour file is there but the last load could not read it
// (locked by another program, no permission, not a regular file): a save
// would put this run's counts over hours it never saw. Also set when a
// save that could not replace the file in one step lost the file before
// its rename: the temporary file is then the only copy, for the next load
// to take. The next load that reads the file clears it. Set too while
// another process holds the lock, and once the lock is let go.
static bool saves_held = false;

// The lock on the companion file, as this process last asked for it.
enum HourLock : s32 {
    LOCK_NOT_ASKED,
    LOCK_HELD,
    LOCK_NONE,       // no lock can be had there: counting goes on without it
    LOCK_ELSEWHERE,  // another process counts into the file
};
static s32 lock_state = LOCK_NOT_ASKED;
static HostWord lock_handle = 0;
static char locked_path[sizeof HourPath::lock];
static bool warned = false;

static bool same_text(const char* a, const char* b) {
    for (; *a == *b; ++a, ++b)
        if (*a == '\0') return true;
    return false;
}

// Kept from the first load on; a link that now ends at another file has
// that file's lock taken instead, and a lock file removed since is made and
// locked again (or found held by whoever made it).
static void take_the_lock(const HourPath& path) {
    if (lock_state == LOCK_HELD) {
        if (same_text(locked_path, path.lock) && platform_lock_is_at(lock_handle, path.lock) != 0) return;
        platform_unlock_file(lock_handle);
    }
    s32 result = platform_lock_file(path.lock, &lock_handle);
    lock_state = result == PLATFORM_LOCK_TAKEN ? LOCK_HELD : result == PLATFORM_LOCK_HELD_ELSEWHERE ? LOCK_ELSEWHERE
                                                                                                   : LOCK_NONE;
    u32 length = 0;
    if (lock_state == LOCK_HELD) append(locked_path, length, path.lock);
}

static void warn_of_the_other_host(const HourPath& path) {
    if (warned) return;
    warned = true;
    char full[HOUR_PATH_CAPACITY];
    char line[HOUR_PATH_CAPACITY + 128];
    u32 length = 0;
    append(line, length, "ZEL.RPM.HRS: the engine hours counted here are not saved: another host is counting in ");
    append(line, length, platform_full_path(path.file, full, sizeof full) != 0 ? full : path.file);
    platform_warn(line);
}

void hour_file_let_go(void) {
    if (lock_state == LOCK_HELD) platform_unlock_file(lock_handle);
    lock_state = LOCK_NOT_ASKED;
    warned = false;
    saves_held = true;
}

// The hour file is rewritten at every count: truncating it in place would
// leave a short file (and -1 hours for good) after a crash, a kill or a
// full disk between the truncate and the last byte. The new contents go to
// a temporary file of this save's own that then replaces the hour file, so
// the hour file holds either the previous 20 bytes or the new ones, even
// with another process saving at the same time; where the system cannot
// replace a file in one step, the hour file is deleted only once the
// temporary file is whole on disk, and the load takes that file when the
// hour file is gone. Only a regular file is replaced; one marked read-only
// is left alone, as a truncating open would. A temporary name something
// already holds is left to it (the next save takes another): only a file
// this save made is ever renamed or removed.
static bool hour_file_replace(const s32 (&values)[HOUR_FILE_INTEGERS]) {
    HourPath path;
    if (!hour_path(path)) return false;
    s32 kind = platform_path_kind(path.file);
    if (kind != PLATFORM_PATH_FILE && kind != PLATFORM_PATH_NOTHING) return false;
    char temp[HOUR_PATH_CAPACITY + SUFFIX_CAPACITY];
    temporary_name(path, temp);
    if (!hour_file_write(temp, values)) return false;
    if (platform_replace_file(temp, path.file) != 0) return true;
    if (platform_path_kind(path.file) == PLATFORM_PATH_NOTHING && platform_path_kind(temp) == PLATFORM_PATH_FILE) {
        saves_held = true;
        return false;
    }
    platform_remove_file(temp);
    return false;
}

// A new hour file appears whole or not at all, and never over a file that
// turned up since the check.
static void hour_file_create(const HourPath& path) {
    char temp[HOUR_PATH_CAPACITY + SUFFIX_CAPACITY];
    temporary_name(path, temp);
    if (hour_file_write(temp, NEW_FILE_COUNTERS) && platform_place_new_file(temp, path.file) == 0)
        platform_remove_file(temp);
}

// The reading of five stored integers, in counts, to tell the newest of
// several saves; any integers give some number.
static long long reading_of(const s32 (&values)[HOUR_FILE_INTEGERS]) {
    long long digits = values[0] / 6 * 1000LL + values[1] / 6 * 100LL + values[2] / 6 * 10LL + values[3] / 6;
    return digits * 1080 + values[4];
}

// The temporary files beside the hour file, and the whole one (20 bytes)
// with the highest reading among them.
struct LeftFiles {
    const HourPath* path;
    bool whole_found;
    long long highest;
    char newest[HOUR_PATH_CAPACITY + SUFFIX_CAPACITY];
};

static void weigh_left_file(void* context, const char* candidate) {
    LeftFiles& left = *static_cast<LeftFiles*>(context);
    // No save of ours made a name longer than the room for it.
    u32 length = 0;
    while (candidate[length] != '\0') ++length;
    if (length >= sizeof left.newest || !is_temporary_name(left.path->file, candidate)) return;
    u8 bytes[HOUR_FILE_BYTES + 1];
    if (platform_read_file(candidate, bytes, sizeof bytes, &length) != PLATFORM_READ_DONE || length != HOUR_FILE_BYTES)
        return;
    s32 values[HOUR_FILE_INTEGERS];
    decode(bytes, length, values);
    long long reading = reading_of(values);
    if (left.whole_found && reading <= left.highest) return;
    left.whole_found = true;
    left.highest = reading;
    u32 at = 0;
    append(left.newest, at, candidate);
}

static void remove_left_file(void* context, const char* candidate) {
    if (is_temporary_name(static_cast<LeftFiles*>(context)->path->file, candidate)) platform_remove_file(candidate);
}

// The temporary files left by saves: killed between their write and their
// rename, they are removed, since the hour file itself is whole. Where the
// hour file is gone or short, the newest whole one is a save killed between
// deleting the hour file and its rename (where a file cannot be replaced
// in one step), and takes the hour file's place first.
static void settle_temporary_files(const HourPath& path) {
    LeftFiles left = {.path = &path, .whole_found = false, .highest = 0, .newest = ""};
    platform_find_longer_names(path.file, weigh_left_file, &left);
    if (left.whole_found) {
        u8 bytes[HOUR_FILE_BYTES];
        u32 file_length = 0;
        s32 kind = platform_path_kind(path.file);
        bool short_file = kind == PLATFORM_PATH_FILE &&
                          platform_read_file(path.file, bytes, sizeof bytes, &file_length) == PLATFORM_READ_DONE &&
                          file_length < HOUR_FILE_BYTES;
        if (kind == PLATFORM_PATH_NOTHING || short_file) platform_replace_file(left.newest, path.file);
    }
    platform_find_longer_names(path.file, remove_left_file, &left);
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
    take_the_lock(path);
    bool counting_here = lock_state != LOCK_ELSEWHERE;
    if (counting_here) {
        settle_temporary_files(path);
        if (platform_path_kind(path.file) == PLATFORM_PATH_NOTHING) hour_file_create(path);
    } else {
        warn_of_the_other_host(path);
    }
    u8 bytes[HOUR_FILE_BYTES];
    u32 length = 0;
    s32 read = platform_read_file(path.file, bytes, sizeof bytes, &length);
    // A file that cannot be read (or is no regular file) holds the saves; a
    // missing one that could not be created does not. The end of a short
    // file reads as -1; a read error is no end of the file, and the hours
    // behind it are kept.
    saves_held = !counting_here || read == PLATFORM_READ_REFUSED;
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

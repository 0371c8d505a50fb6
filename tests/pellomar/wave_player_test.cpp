// The click player against the DirectSound stand-in. Waves reach it as the
// resources of a fake module: this program, which exports a resource
// directory of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "modules/pellomar/wave_player.h"
#include "platform/standin/native_resource_directory.h"
#include "platform/standin/standin_control.h"

extern "C" std::uint32_t standin_dsound_live_devices(void);
extern "C" std::uint32_t standin_dsound_live_buffers(void);

namespace {

using Bytes = std::vector<u8>;

void put_u32(Bytes& bytes, u32 value) {
    // Lowest byte first, as RIFF stores numbers: 22050 is 0x5622 and becomes 22 56 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<u8>(value >> (8 * i)));
}

// One chunk: tag, length, payload and the pad byte of an odd length.
Bytes chunk(const char* tag, const Bytes& payload, u32 length) {
    Bytes bytes(tag, tag + 4);
    put_u32(bytes, length);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    // The pad byte is not counted in the length field: three payload bytes give a stored length of
    // 3 but a chunk of 8 + 3 + 1 = 12 bytes.
    if (payload.size() % 2 == 1) bytes.push_back(0);
    return bytes;
}
Bytes chunk(const char* tag, const Bytes& payload) {
    return chunk(tag, payload, static_cast<u32>(payload.size()));
}

Bytes riff(const std::vector<Bytes>& chunks) {
    Bytes body;
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes bytes = {'R', 'I', 'F', 'F'};
    // The length counts "WAVE" and the chunks but not the first eight bytes, so the 1290-byte
    // click stores 1282.
    put_u32(bytes, static_cast<u32>(4 + body.size()));
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E'});
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// PCM, one channel, 22050 per second, 8 bits: the click's format.
Bytes pcm_format(size_t length = 16) {
    Bytes bytes = {1, 0, 1, 0};
    put_u32(bytes, 22050);
    put_u32(bytes, 22050);
    bytes.insert(bytes.end(), {1, 0, 8, 0});
    // Cutting from the end drops whole fields: 14 bytes lose the bits per sample, and 12 lose the
    // block alignment as well.
    bytes.resize(length, 0);
    return bytes;
}

Bytes samples(size_t count) {
    Bytes bytes(count);
    // Values run from 128 to 191 and repeat after 64 samples. Since 617 is no multiple of 64, a
    // second half filled from the start of the wave instead of its middle would be noticed.
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<u8>(128 + (i * 7) % 64);
    return bytes;
}

// 1234 is 0x04D2, the number the "fact" chunk below holds as D2 04 00 00.
const Bytes click_samples = samples(1234);

// The module's click: "fmt ", "fact", "data"; 1290 bytes.
Bytes click_wave() { return riff({chunk("fmt ", pcm_format()), chunk("fact", {0xD2, 4, 0, 0}), chunk("data", click_samples)}); }

// The fake module's resources: one wave, 30000, of a type the test picks.
Bytes resource_bytes;
// Data and size stay empty until use_wave() fills them, which SetUp does before each test.
NativeResourceEntry resource_entry = {"WAVE", 0, nullptr, CLICK_WAVE_ID, nullptr, 0};

}  // namespace

extern "C" {
// Kept outside the unnamed namespace, which would give it internal linkage and so hide it from a
// lookup by name in the program.
NativeResourceDirectory gauge_resource_directory = {NATIVE_RESOURCE_MAGIC, 1, &resource_entry};
}

namespace {

// One sound as the audio sink received it. The samples are copied, so they can be compared after
// the call that delivered them.
struct Heard {
    Bytes samples;
    u32 bits;   // bits per sample of the format handed over
};

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        standin_clear_faults();
        standin_set_log_sink(&PlayerTest::collect, this);
        standin_set_audio_sink(&PlayerTest::hear, this);
        standin_register_window("FS98MAIN", &main_window);
        use_wave(click_wave());
        // A null name yields the handle of the running program itself, so its own exported symbols
        // serve as the module's.
        module = dlopen(nullptr, RTLD_NOW);
        ASSERT_NE(module, nullptr);
    }

    void TearDown() override {
        // The object goes first, as its buffers belong to the device that the loops below close.
        // Those loops run down counts that a failed test may have left above zero.
        sound_object_destroy(object);
        while (click_sound_starts > 0) click_sound_finish();
        while (sound_device_users > 0) sound_device_close();
        EXPECT_EQ(sound_device, nullptr);
        EXPECT_EQ(standin_dsound_live_devices(), 0u);
        EXPECT_EQ(standin_dsound_live_buffers(), 0u);
        // This searches the log of the whole test, since take_log() empties only the other list.
        for (const std::string& line : lines)
            EXPECT_EQ(line.rfind("dsound dead", 0), std::string::npos) << "a released handle was used";
        // The sinks hold a pointer to this fixture, which is destroyed after the test, so they
        // must be detached here.
        standin_set_log_sink(nullptr, nullptr);
        standin_set_audio_sink(nullptr, nullptr);
        standin_clear_faults();
        dlclose(module);
    }

    static void collect(void* self, const char* line) {
        auto* test = static_cast<PlayerTest*>(self);
        test->lines.push_back(line);
        test->fresh.push_back(line);
    }
    static void hear(void* self, const void* format, const void* data, std::uint32_t bytes) {
        const u8* first = static_cast<const u8*>(data);
        const u8* f = static_cast<const u8*>(format);
        // Bytes 14 and 15 of the format, low byte first: 8, 0 gives 8. A null format counts as 0
        // bits.
        u32 bits = f != nullptr ? f[14] | f[15] << 8 : 0;
        static_cast<PlayerTest*>(self)->heard.push_back({Bytes(first, first + bytes), bits});
    }

    static void use_wave(Bytes wave, const char* type = "WAVE") {
        // The bytes move into a global because the entry keeps only a pointer to them, and the
        // player reads them long after this call. The data pointer must therefore be taken after
        // the move.
        resource_bytes = std::move(wave);
        resource_entry.type_name = type;
        resource_entry.data = resource_bytes.data();
        resource_entry.size = static_cast<u32>(resource_bytes.size());
    }

    // Log lines since the last call.
    std::vector<std::string> take_log() {
        std::vector<std::string> taken;
        taken.swap(fresh);
        return taken;
    }

    void open_device() {
        // Opening logs the window search and the device's creation. These lines are dropped so
        // that a test's expected log begins with its own buffers.
        ASSERT_EQ(sound_device_open(&main_window, module), 0);
        take_log();
    }

    // Only its address matters here: it stands in for a window handle.
    int main_window = 0;
    ModuleHandle module = nullptr;
    // TearDown destroys whatever is left here, so a test that destroys it early must also set it
    // to null.
    SoundObject* object = nullptr;
    // The first list keeps the whole test's log, the second only what came since the last
    // take_log().
    std::vector<std::string> lines, fresh;
    std::vector<Heard> heard;
};

using Log = std::vector<std::string>;

// The log of the fill of buffer N: one lock of the whole wave at 0, and the
// regions handed back.
Log filled(int n, u32 first = 1234, u32 second = 0) {
    // The two region sizes add up to the 1234 bytes locked: 1234 and 0 normally, 617 and 617 when
    // the lock is split.
    return {"dsound lock " + std::to_string(n) + " 0 1234",
            "dsound unlock " + std::to_string(n) + " " + std::to_string(first) + " " + std::to_string(second)};
}

// The left side is taken by value, so shared constants such as the log below are never changed by
// joining.
Log operator+(Log a, const Log& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes data_chunk_for_guard() { return chunk("data", click_samples); }

const Log started = Log{"findwindow FS98MAIN", "dsound create 0"} + filled(0);

TEST_F(PlayerTest, BusySingleBufferDropsTheClick) {
    open_device();
    object = sound_object_create(CLICK_WAVE_ID, 1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(sound_object_play(object, 0), 0);
    EXPECT_EQ(take_log(), filled(0) + Log{"dsound play 0"});

    // No new cycle has begun, so the only buffer is still playing. The click is refused without a
    // stop or a rewind, and the sound under way goes on.
    EXPECT_EQ(sound_object_play(object, 0), SOUND_FAILURE);
    EXPECT_EQ(take_log(), Log{});
    EXPECT_EQ(object->current_buffer, 0u);

    standin_begin_cycle();
    EXPECT_EQ(sound_object_play(object, 0), 0);
    EXPECT_EQ(take_log(), Log{"dsound play 0"});
    // A sound played to its end leaves the cursor at the start again.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].samples, click_samples);
    EXPECT_EQ(heard[1].samples, click_samples);
    EXPECT_EQ(heard[0].bits, 8u);
}

TEST_F(PlayerTest, ThreeBuffersPlayInTurnAndTheFourthCutsOffTheOldest) {
    open_device();
    object = sound_object_create(CLICK_WAVE_ID, 3);
    ASSERT_NE(object, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sound_object_play(object, 0), 0);
    // A single fill for three buffers: the second and third are duplicates made when the object
    // was created.
    EXPECT_EQ(take_log(), (filled(0) + Log{"dsound play 0", "dsound play 1", "dsound play 2"}));
    EXPECT_EQ(object->current_buffer, 2u);

    // Cut off half way, and rewound before it plays again from the start.
    EXPECT_EQ(sound_object_play(object, 0), 0);
    // The turn wraps from buffer 2 to buffer 0, which is still playing and so has to be stopped
    // and rewound first.
    EXPECT_EQ(take_log(), (Log{"dsound stop 0", "dsound position 0 0", "dsound play 0"}));
    EXPECT_EQ(object->current_buffer, 0u);
    // Duplicates share the samples of buffer 0.
    ASSERT_EQ(heard.size(), 4u);
    for (const Heard& sound : heard) EXPECT_EQ(sound.samples, click_samples);
}

TEST_F(PlayerTest, LoopingIsOnlyForASingleBuffer) {
    open_device();
    object = sound_object_create(CLICK_WAVE_ID, 3);
    ASSERT_NE(object, nullptr);
    // The refusal comes before anything reaches a buffer: the log shows only the fill from
    // creation.
    EXPECT_EQ(sound_object_play(object, SOUND_PLAY_LOOPING), SOUND_FAILURE);
    EXPECT_EQ(take_log(), filled(0));
    EXPECT_TRUE(heard.empty());

    SoundObject* single = sound_object_create(CLICK_WAVE_ID, 1);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(sound_object_play(single, SOUND_PLAY_LOOPING), 0);
    EXPECT_EQ(take_log(), filled(3) + Log{"dsound play 3"});
    // TearDown knows only the fixture's own object, so this one must be released here.
    sound_object_destroy(single);
}

TEST_F(PlayerTest, DuplicationFailureLoadsEachBufferAfresh) {
    open_device();
    // Set before the object is created, because that is when the duplicates are made.
    standin_set_fault(StandinFault::dsound_duplicate, true);
    object = sound_object_create(CLICK_WAVE_ID, 3);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(standin_dsound_live_buffers(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sound_object_play(object, 0), 0);
    EXPECT_EQ(take_log(), (filled(0) + filled(1) + filled(2) + Log{"dsound play 0", "dsound play 1", "dsound play 2"}));
    for (const Heard& sound : heard) EXPECT_EQ(sound.samples, click_samples);
}

TEST_F(PlayerTest, LostBufferIsRestoredAndRefilledOnce) {
    open_device();
    object = sound_object_create(CLICK_WAVE_ID, 1);
    ASSERT_NE(object, nullptr);
    // Set only after creation, so the buffer was filled once and then lost its contents.
    standin_set_fault(StandinFault::dsound_lost, true);
    u32 status = 0;
    ASSERT_EQ(ds_buffer_get_status(object->buffers[0], &status), 0);
    EXPECT_EQ(status & SOUND_STATUS_LOST, SOUND_STATUS_LOST);

    EXPECT_EQ(sound_object_play(object, 0), 0);
    standin_begin_cycle();
    EXPECT_EQ(sound_object_play(object, 0), 0);
    // The first fill belongs to creation and the second to the first play, which restores the
    // buffer. The second play finds it intact and fills nothing.
    EXPECT_EQ(take_log(), (filled(0) + filled(0) + Log{"dsound play 0", "dsound play 0"}));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].samples, click_samples) << "the restored buffer was not refilled";
    EXPECT_EQ(heard[1].samples, click_samples);
}

TEST_F(PlayerTest, WaveWithoutValidFormatCreatesNoBuffer) {
    // Twelve bytes end before the block alignment, so the format is too short to use even though
    // the samples are whole.
    use_wave(riff({chunk("fmt ", pcm_format(12)), chunk("data", click_samples)}));
    open_device();
    EXPECT_EQ(sound_object_create(CLICK_WAVE_ID, 1), nullptr);
    EXPECT_EQ(sound_buffer_load(sound_device, CLICK_WAVE_ID), nullptr);
    EXPECT_EQ(standin_dsound_live_buffers(), 0u);
}

TEST_F(PlayerTest, AbsentThingsFailWithoutHarm) {
    // Checked before open_device(), while there is no device to create a buffer on.
    EXPECT_EQ(sound_object_create(CLICK_WAVE_ID, 1), nullptr) << "no device";
    EXPECT_EQ(sound_object_play(nullptr, 0), SOUND_FAILURE);
    EXPECT_EQ(sound_object_stop(nullptr), SOUND_FAILURE);
    EXPECT_EQ(sound_object_next_buffer(nullptr), nullptr);
    sound_object_destroy(nullptr);
    u8 byte = 0;
    EXPECT_EQ(sound_buffer_fill(nullptr, &byte, 1), SOUND_FAILURE);

    open_device();
    object = sound_object_create(CLICK_WAVE_ID, 1);
    ASSERT_NE(object, nullptr);
    // With a real buffer, a null source and a zero length are each refused on their own.
    EXPECT_EQ(sound_buffer_fill(object->buffers[0], nullptr, 1), SOUND_FAILURE);
    EXPECT_EQ(sound_buffer_fill(object->buffers[0], &byte, 0), SOUND_FAILURE);
}

// A lock may come back in two regions (as one across the end of the ring
// does); the second is filled from where the first left off.
TEST_F(PlayerTest, ASplitLockIsFilledFromBothRegions) {
    open_device();
    standin_set_fault(StandinFault::dsound_split_lock, true);
    object = sound_object_create(CLICK_WAVE_ID, 1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(sound_object_play(object, 0), 0);
    EXPECT_EQ(take_log(), filled(0, 617, 617) + Log{"dsound play 0"});
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].samples, click_samples);
}

// The "fmt " chunk need hold no more than 14 bytes. Here it is the last
// chunk, ending at a page that may not be read: nothing may read past it.
TEST_F(PlayerTest, AFourteenByteFormatIsReadNoFurther) {
    const Bytes wave = riff({data_chunk_for_guard(), chunk("fmt ", pcm_format(14))});
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounded up to whole pages, with one more page mapped behind as the guard. With 4096-byte
    // pages the 1276-byte wave gets a span of 4096 and starts at offset 2820.
    const size_t span = (wave.size() + page - 1) / page * page;
    void* mapped = mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    u8* guard = static_cast<u8*>(mapped) + span;
    ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
    // The wave's last byte lies right before the guard page, so reading even one byte too many
    // ends the test program.
    u8* placed = guard - wave.size();
    std::memcpy(placed, wave.data(), wave.size());
    // Set by hand, because use_wave() would move the bytes into an ordinary vector with no guard
    // behind it.
    resource_entry.data = placed;
    resource_entry.size = static_cast<u32>(wave.size());

    open_device();
    object = sound_object_create(CLICK_WAVE_ID, 1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(sound_object_play(object, 0), 0);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].samples, click_samples);
    EXPECT_EQ(heard[0].bits, 8u) << "bits per sample follow from the block alignment";
    // Destroyed while the wave is still mapped, and set to null so that TearDown does not destroy
    // it again.
    sound_object_destroy(object);
    object = nullptr;
    munmap(mapped, span + page);
}

// --- the device and the start/finish lifecycle ---

TEST_F(PlayerTest, CloseWithoutOpenDoesNothing) {
    // A close with no user must leave the count at 0. Were it to fall to -1, the open below would
    // not bring it to 1.
    sound_device_close();
    EXPECT_EQ(sound_device_users, 0);
    EXPECT_EQ(sound_device, nullptr);

    open_device();
    sound_device_close();
    sound_device_close();
    EXPECT_EQ(sound_device_users, 0);
    EXPECT_EQ(standin_dsound_live_devices(), 0u);
}

TEST_F(PlayerTest, SecondOpenSharesTheDevice) {
    open_device();
    SoundDevice* first = sound_device;
    ASSERT_EQ(sound_device_open(&main_window, module), 0);
    EXPECT_EQ(sound_device, first);
    // An empty log means that the second open neither searched for the window nor created a
    // device; it only added a user.
    EXPECT_EQ(take_log(), Log{}) << "a second device was created";
    sound_device_close();
    EXPECT_EQ(sound_device, first);
    sound_device_close();
    EXPECT_EQ(sound_device, nullptr);
}

TEST_F(PlayerTest, TwoStartFinishCyclesReleaseEverything) {
    // The second round must log exactly what the first did, creation and fill included, which
    // shows that finishing left nothing behind to be reused.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        click_sound_start(module);
        EXPECT_EQ(take_log(), started);
        ASSERT_NE(click_sound, nullptr);
        EXPECT_EQ(sound_device_users, 1);
        click_sound_play();
        EXPECT_EQ(take_log(), Log{"dsound play 0"});

        click_sound_finish();
        // The click was still playing, so finishing stops and rewinds it before letting it go.
        EXPECT_EQ(take_log(), (Log{"dsound stop 0", "dsound position 0 0"}));
        EXPECT_EQ(click_sound, nullptr);
        EXPECT_EQ(sound_device, nullptr);
        EXPECT_EQ(sound_device_users, 0);
        EXPECT_EQ(standin_dsound_live_buffers(), 0u);
    }
}

// One way for starting to fail. The expected creation line differs, because a refused cooperative
// level comes only after the device was created successfully.
struct StartFailure {
    const char* name;
    StandinFault fault;
    const char* create_line;
};

// GoogleTest calls this to print a parameter; without it, a failure would show the struct's raw
// bytes.
void PrintTo(const StartFailure& c, std::ostream* out) { *out << c.name; }

class StartFailureTest : public PlayerTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartFailureTest, WarnsOnceAndClicksStaySilent) {
    standin_set_fault(GetParam().fault, true);
    click_sound_start(module);
    // The whole log is compared, so a second message box or an attempt to fill a buffer would fail
    // here.
    EXPECT_EQ(take_log(), (Log{"findwindow FS98MAIN", GetParam().create_line, "messagebox caption=\"\" style=0x30",
                               "message Can't initialize DirectSound"}));
    EXPECT_EQ(click_sound, nullptr);
    EXPECT_EQ(sound_device, nullptr);
    EXPECT_EQ(sound_device_users, 0);
    // Matters most for the refused cooperative level, where a device did exist and had to be
    // released again.
    EXPECT_EQ(standin_dsound_live_devices(), 0u);
    click_sound_play();
    click_sound_finish();
    EXPECT_EQ(take_log(), Log{});
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Faults, StartFailureTest,
                         ::testing::Values(StartFailure{"NoDevice", StandinFault::dsound_create, "dsound create 0x88780078"},
                                           StartFailure{"CooperativeLevelRefused", StandinFault::dsound_cooperative,
                                                        "dsound create 0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second PLSW gauge shares the running player; the player ends with the
// last gauge, and extra finishes do nothing.
TEST_F(PlayerTest, SecondStartSharesThePlayerUntilTheLastFinish) {
    click_sound_start(module);
    click_sound_start(module);
    // Two starts, but one window search, one device and one fill.
    EXPECT_EQ(take_log(), started);
    SoundObject* shared = click_sound;
    ASSERT_NE(shared, nullptr);

    // One start is still open, so the same object stays and can still be played.
    click_sound_finish();
    EXPECT_EQ(click_sound, shared);
    click_sound_play();
    EXPECT_EQ(take_log(), Log{"dsound play 0"});

    click_sound_finish();
    EXPECT_EQ(take_log(), (Log{"dsound stop 0", "dsound position 0 0"}));
    EXPECT_EQ(click_sound, nullptr);
    EXPECT_EQ(sound_device, nullptr);
    EXPECT_EQ(standin_dsound_live_devices(), 0u);

    // With no start left, both calls must do nothing and log nothing.
    click_sound_finish();
    click_sound_play();
    EXPECT_EQ(take_log(), Log{});
}

// --- reading the wave ---

struct ParseCase {
    const char* name;
    Bytes wave;
    u32 resource_size;     // 0: the whole wave
    bool parses;
    // Both offsets are those of the payload, eight bytes past the chunk's tag.
    size_t format_offset;  // where the outputs point when it parses
    size_t data_offset;
    u32 data_size;
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

// Overwrites any four bytes, not just a length: the cases below also use it at 0 and 8 to spoil
// the "RIFF" and "WAVE" tags. The wave is a copy, so the original stays whole.
Bytes with_length(Bytes wave, size_t at, u32 length) {
    for (int i = 0; i < 4; ++i) wave[at + i] = static_cast<u8>(length >> (8 * i));
    return wave;
}

const Bytes fmt_chunk = chunk("fmt ", pcm_format());
const Bytes data_chunk = chunk("data", click_samples);

std::vector<ParseCase> parse_cases() {
    const Bytes wave = click_wave();   // fmt at 12, fact at 36, data at 48
    // With the click's layout, the length fields lie at 16, 40 and 52. A data length of 1235 is
    // one more than the 1234 bytes left from offset 56. The length 0xFFFFFFF4 added to 44 in 32
    // bits would wrap round to 32 and send the walk backwards, so it must be rejected first. In
    // the odd chunk's case, "LIST" fills 36 to 48 with its pad, which puts the samples at 56
    // again.
    return {
        {"FactChunkSkipped", wave, 0, true, 20, 56, 1234},
        {"DataBeforeFormat", riff({data_chunk, fmt_chunk}), 0, true, 12 + 1242 + 8, 20, 1234},
        {"OddChunkPadSkipped", riff({fmt_chunk, chunk("LIST", {1, 2, 3}), data_chunk}), 0, true, 20, 36 + 12 + 8, 1234},
        {"TwelveByteFormat", riff({chunk("fmt ", pcm_format(12)), data_chunk}), 0, false, 0, 0, 0},
        {"NoData", riff({fmt_chunk, chunk("fact", {0, 0, 0, 0})}), 0, false, 0, 0, 0},
        {"NoFormat", riff({data_chunk}), 0, false, 0, 0, 0},
        {"NotRiff", with_length(wave, 0, 0x46464958), 0, false, 0, 0, 0},
        {"NotWave", with_length(wave, 8, 0x49564126), 0, false, 0, 0, 0},
        {"ShorterThanTheHeader", wave, 11, false, 0, 0, 0},
        // The walk is bounded by the resource's own size.
        {"ResourceEndsInsideData", wave, 1000, false, 0, 0, 0},
        {"ResourceEndsBeforeData", wave, 48, false, 0, 0, 0},
        {"ResourceEndsInsideChunkHeader", wave, 52, false, 0, 0, 0},
        {"FormatRunsPastResource", with_length(wave, 16, 0x7FFFFFF0), 0, false, 0, 0, 0},
        {"DataRunsPastResource", with_length(wave, 52, 1235), 0, false, 0, 0, 0},
        {"ChunkLengthNearFourGigabytes", with_length(wave, 40, 0xFFFFFFF4), 0, false, 0, 0, 0},
    };
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, FindsFormatAndData) {
    const ParseCase& c = GetParam();
    const u32 size = c.resource_size != 0 ? c.resource_size : static_cast<u32>(c.wave.size());
    const void* format = nullptr;
    const u8* data = nullptr;
    u32 data_size = 0;
    s32 result = wave_parse(c.wave.data(), size, &format, &data, &data_size);
    // On failure only the result is checked; nothing is asked of the outputs.
    if (!c.parses) {
        EXPECT_EQ(result, SOUND_FAILURE);
        return;
    }
    ASSERT_EQ(result, 0);
    // The outputs point into the caller's own bytes, so they are good only as long as the wave is.
    EXPECT_EQ(format, c.wave.data() + c.format_offset);
    EXPECT_EQ(data, c.wave.data() + c.data_offset);
    EXPECT_EQ(data_size, c.data_size);
}

INSTANTIATE_TEST_SUITE_P(Waves, ParseTest, ::testing::ValuesIn(parse_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaveParse, OmittedOutputsEndTheWalkEarly) {
    // Only the size wanted: "data" is enough, the missing "fmt " is not looked for.
    Bytes wave = riff({data_chunk});
    u32 size = 0;
    // A null output means that part is not wanted. The walk ends once all the wanted parts are
    // found.
    EXPECT_EQ(wave_parse(wave.data(), static_cast<u32>(wave.size()), nullptr, nullptr, &size), 0);
    EXPECT_EQ(size, 1234u);
    // Only the format wanted: a damaged "data" chunk after it is never read.
    Bytes damaged = with_length(click_wave(), 52, 0xFFFFFF00);
    const void* format = nullptr;
    // "fmt " comes first in the click, so the walk is over before it meets the bad length at 52.
    EXPECT_EQ(wave_parse(damaged.data(), static_cast<u32>(damaged.size()), &format, nullptr, nullptr), 0);
    EXPECT_EQ(format, damaged.data() + 20);
}

TEST_F(PlayerTest, ResourceLookupTakesWaveThenWavAndItsReportedSize) {
    const u8* data = nullptr;
    u32 size = 0;
    EXPECT_EQ(wave_resource_get(module, CLICK_WAVE_ID, nullptr, &data, &size), 0);
    EXPECT_EQ(size, 1234u);

    use_wave(click_wave(), "WAV");
    EXPECT_EQ(wave_resource_get(module, CLICK_WAVE_ID, nullptr, &data, &size), 0);

    use_wave(click_wave(), "SOUND");
    // Neither of the two accepted type names, so the lookup fails although the id and the bytes
    // are right.
    EXPECT_EQ(wave_resource_get(module, CLICK_WAVE_ID, nullptr, &data, &size), SOUND_FAILURE);
    // Puts the accepted type back, so that the next failure is due to the wrong id alone.
    use_wave(click_wave());
    EXPECT_EQ(wave_resource_get(module, CLICK_WAVE_ID + 1, nullptr, &data, &size), SOUND_FAILURE);

    // The bytes run on, but the resource is only as long as its size says.
    resource_entry.size = 1000;
    // The data would run to 1290, past the reported 1000, so the lookup fails instead of returning
    // a shortened wave.
    EXPECT_EQ(wave_resource_get(module, CLICK_WAVE_ID, nullptr, &data, &size), SOUND_FAILURE);
}

}  // namespace

#include "audio_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/standin/standin_control.h"

namespace {

constexpr int DEVICE_RATE = 44100;

// "dsound play N" and "dsound stop N": the number, or -1.
int buffer_number(const char* line, const char* prefix) {
    std::size_t length = std::strlen(prefix);
    if (std::strncmp(line, prefix, length) != 0) return -1;
    char* end = nullptr;
    long number = std::strtol(line + length, &end, 10);
    // Something must be parsed and nothing may follow it: "dsound play 12" gives 12, "dsound play
    // 12x" and the bare prefix give -1. The upper bound keeps the cast within int.
    return end != line + length && *end == '\0' && number >= 0 && number < 1 << 30 ? static_cast<int>(number) : -1;
}

// The sound libraries under SDL report every driver they try and fail on
// standard error; the viewer says in one line what came of it.
class QuietStandardError {
public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = dup(2);
        int null = open("/dev/null", O_WRONLY);
        // Without a saved copy there would be no way back, so standard error then stays as it is.
        if (saved_ >= 0 && null >= 0) dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~QuietStandardError() {
        // Flushed while descriptor 2 still leads to /dev/null, so leftover text is dropped there.
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, 2);
            ::close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

AudioOutput::~AudioOutput() { close(); }

bool AudioOutput::open(std::string* why) {
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (why != nullptr) *why = SDL_GetError();
        return false;
    }
    subsystem_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = DEVICE_RATE;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 512;
    wanted.callback = fill;
    wanted.userdata = this;
    // Must exist before the device opens: the callback uses mixer_ without a check.
    mixer_ = std::make_unique<WaveMixer>(DEVICE_RATE);
    // SDL converts to whatever the device really takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ == 0) {
        // Copied before close(), whose SDL calls may replace the error text.
        if (why != nullptr) *why = SDL_GetError();
        close();
        return false;
    }
    standin_set_audio_sink(sink, this);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioOutput::close() {
    if (device_ != 0) {
        // The sink goes first so that no new wave arrives; closing the device then ends the
        // callback, and only after that may the mixer go.
        standin_set_audio_sink(nullptr, nullptr);
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
    }
    mixer_.reset();
}

void AudioOutput::sink(void* context, const void* format, const void* samples, std::uint32_t bytes) {
    auto* self = static_cast<AudioOutput*>(context);
    if (self->device_ == 0) return;
    std::uint32_t cycle = standin_cycle();
    SDL_LockAudioDevice(self->device_);
    if (format == nullptr) {
        self->mixer_->play_riff(samples, bytes, cycle);
    } else {
        WaveFormat parsed;
        if (parse_wave_format(format, 16, parsed)) self->mixer_->play(format, parsed, samples, bytes, cycle);
        // platform_line() does not limit a play number to the table, so it is checked here: buffer
        // 300 still plays but is not filed.
        if (self->next_buffer_ >= 0 && self->next_buffer_ < MAX_BUFFERS) self->buffer_keys_[self->next_buffer_] = format;
    }
    self->next_buffer_ = -1;
    SDL_UnlockAudioDevice(self->device_);
}

void AudioOutput::platform_line(const char* line) {
    if (device_ == 0 || line == nullptr) return;
    if (int played = buffer_number(line, "dsound play "); played >= 0) {
        next_buffer_ = played;
    } else if (int stopped = buffer_number(line, "dsound stop "); stopped >= 0 && stopped < MAX_BUFFERS) {
        SDL_LockAudioDevice(device_);
        mixer_->stop(buffer_keys_[stopped]);
        SDL_UnlockAudioDevice(device_);
    }
}

void AudioOutput::cycle_started(std::uint32_t cycle) {
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    mixer_->cycle_started(cycle);
    SDL_UnlockAudioDevice(device_);
}

void AudioOutput::fill(void* context, Uint8* stream, int length) {
    auto* self = static_cast<AudioOutput*>(context);
    // length counts bytes and a frame is two floats, so 4096 bytes are 512 frames. SDL already
    // holds the device lock during the callback.
    self->mixer_->mix(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}

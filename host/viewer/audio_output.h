// The viewer's sound device: SDL audio playing what the platform stand-ins
// hand to their audio sink, mixed by a WaveMixer. Without a device the
// viewer stays silent and works on.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "wave_mixer.h"

class AudioOutput {
public:
    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the default output and becomes the stand-ins' audio sink;
    // false with the reason when there is no device.
    bool open(std::string* why);
    void close();
    bool active() const { return device_ != 0; }

    // A line the stand-ins logged: "dsound play N" names the buffer whose
    // wave comes next, "dsound stop N" silences it.
    void platform_line(const char* line);
    // An update cycle has started (after the stand-ins were told).
    void cycle_started(std::uint32_t cycle);

private:
    static void sink(void* context, const void* format, const void* samples, std::uint32_t bytes);
    static void fill(void* context, Uint8* stream, int length);

    static constexpr int MAX_BUFFERS = 256;

    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
    std::unique_ptr<WaveMixer> mixer_;
    // DirectSound buffers by their stand-in number: the format record each
    // last played with, which tells their waves apart.
    const void* buffer_keys_[MAX_BUFFERS] = {};
    int next_buffer_ = -1;
};

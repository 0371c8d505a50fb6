// The viewer's sound: the waves the platform stand-ins play, mixed for one
// output device. Waves arrive as the stand-ins hand them over (a whole
// RIFF file, or a "fmt " payload and its PCM bytes), are converted at once
// to the device's rate (the source may be freed right after), and play to
// their end unless cut off.
//
// The DirectSound stand-in's rules carry over: a buffer's sound is one
// voice, so playing a buffer again cuts its previous sound off; a stopped
// buffer falls silent; and as the stand-in counts a buffer as playing only
// until the next update cycle starts, its sound ends there too.
//
// Nothing here touches a device or a lock: the owner serialises the calls
// (mix runs on the audio thread). Voices come from a fixed pool, so a
// play or a mix never allocates.
#pragma once

#include <cstdint>
#include <vector>

struct WaveFormat {
    std::uint16_t tag = 0;          // 1: PCM
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;         // frames a second
    std::uint16_t block_align = 0;  // bytes a frame
    std::uint16_t bits = 0;         // 8 (unsigned) or 16 (signed)

    bool playable() const;
};

// A "fmt " payload (at least the 16 bytes of a PCM format).
bool parse_wave_format(const void* bytes, std::uint32_t size, WaveFormat& format);
// A whole RIFF/WAVE file: its format and its data chunk.
bool parse_riff_wave(const void* bytes, std::uint32_t size, WaveFormat& format, const std::uint8_t*& data,
                     std::uint32_t& data_bytes);

class WaveMixer {
public:
    // rate: the device's frames a second; voices of at most max_seconds each.
    WaveMixer(std::uint32_t rate, int voice_count = 16, double max_seconds = 2.0);

    // A wave starts. key names the DirectSound buffer it plays from (its
    // sound replaces the buffer's last one), or null for a fire-and-forget
    // wave. False when the wave is not one it can play.
    bool play(const void* key, const WaveFormat& format, const void* samples, std::uint32_t bytes,
              std::uint32_t cycle);
    bool play_riff(const void* bytes, std::uint32_t size, std::uint32_t cycle);
    // The buffer stopped.
    void stop(const void* key);
    // An update cycle starts: buffers played in earlier cycles stop.
    void cycle_started(std::uint32_t cycle);
    void stop_all();

    // Adds the voices into frames of interleaved stereo floats (out is
    // overwritten), advancing them.
    void mix(float* out, int frames);

    int voices_playing() const;
    std::uint32_t rate() const { return rate_; }

private:
    struct Voice {
        bool active = false;
        const void* key = nullptr;
        std::uint32_t cycle = 0;
        std::uint32_t length = 0, position = 0;
        std::uint64_t started = 0;   // play order, for stealing the oldest
        float* samples = nullptr;    // mono, at the device rate
    };
    Voice* free_voice();

    std::uint32_t rate_;
    std::uint32_t capacity_;
    std::vector<float> pool_;
    std::vector<Voice> voices_;
    std::uint64_t plays_ = 0;
};

/*
 * Turns PCM waves into mono float samples at the output rate and sums the sounding ones into
 * stereo blocks. A RIFF file is first split into its format and its samples, then takes the same
 * path as a bare wave: play resamples it into one voice's slice of the shared pool, and mix reads
 * on from where that voice last stopped. The active flag ties the calls together: play sets it,
 * while running out, a stop or a new cycle clears it and frees the slice for another wave.
 */
#include "wave_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One full-scale voice peaks at 0.8; two in step would reach 1.6, which mix clamps to 1.
constexpr float GAIN = 0.8f;

std::uint16_t read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// One frame of the source as a mono sample in -1..1.
float source_frame(const WaveFormat& format, const std::uint8_t* data, std::uint32_t frame) {
    const std::uint8_t* at = data + static_cast<std::size_t>(frame) * format.block_align;
    float sum = 0.0f;
    for (int channel = 0; channel < format.channels; ++channel) {
        // Unsigned 8-bit silence is 128: 0 becomes -1, 128 becomes 0 and 255 about 0.99.
        if (format.bits == 8)
            sum += (static_cast<float>(at[channel]) - 128.0f) / 128.0f;
        else
            sum += static_cast<float>(static_cast<std::int16_t>(read16(at + channel * 2))) / 32768.0f;
    }
    return sum / static_cast<float>(format.channels);
}

}  // namespace

// play and source_frame rely on these limits: a nonzero block_align to divide by, a step above
// zero, and samples that fill the frame exactly, as 2 channels of 16 bits fill 4 bytes.
bool WaveFormat::playable() const {
    return tag == 1 && channels >= 1 && channels <= 8 && (bits == 8 || bits == 16) && rate >= 1000 &&
           rate <= 384000 && block_align == channels * (bits / 8);
}

bool parse_wave_format(const void* bytes, std::uint32_t size, WaveFormat& format) {
    if (bytes == nullptr || size < 16) return false;
    auto p = static_cast<const std::uint8_t*>(bytes);
    format.tag = read16(p);
    format.channels = read16(p + 2);
    format.rate = read32(p + 4);
    format.block_align = read16(p + 12);
    format.bits = read16(p + 14);
    return true;
}

bool parse_riff_wave(const void* bytes, std::uint32_t size, WaveFormat& format, const std::uint8_t*& data,
                     std::uint32_t& data_bytes) {
    auto p = static_cast<const std::uint8_t*>(bytes);
    if (p == nullptr || size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
    // The RIFF size may claim more than there is: the bytes given bound it.
    std::uint32_t end = std::min<std::uint64_t>(size, std::uint64_t(read32(p + 4)) + 8);
    bool have_format = false;
    data = nullptr;
    data_bytes = 0;
    std::uint32_t at = 12;
    while (at + 8 <= end) {
        std::uint32_t chunk = read32(p + at + 4);
        std::uint32_t body = at + 8;
        // A data chunk claiming 1000 bytes with 56 left is cut to those 56 and can still play.
        std::uint32_t available = std::min<std::uint32_t>(chunk, end - body);
        if (std::memcmp(p + at, "fmt ", 4) == 0)
            have_format = parse_wave_format(p + body, available, format);
        else if (std::memcmp(p + at, "data", 4) == 0 && data == nullptr)
            data = p + body, data_bytes = available;
        // Compared by subtraction, since body + chunk could wrap around 32 bits and send the walk
        // backwards.
        if (chunk > end - body) break;
        at = body + chunk + (chunk & 1);   // chunks are word aligned
    }
    return have_format && data != nullptr;
}

WaveMixer::WaveMixer(std::uint32_t rate, int voice_count, double max_seconds)
    : rate_(rate), capacity_(static_cast<std::uint32_t>(std::max(1.0, max_seconds * rate))) {
    voice_count = std::max(1, voice_count);
    pool_.assign(static_cast<std::size_t>(capacity_) * voice_count, 0.0f);
    voices_.resize(static_cast<std::size_t>(voice_count));
    for (int i = 0; i < voice_count; ++i) voices_[i].samples = pool_.data() + static_cast<std::size_t>(i) * capacity_;
}

// Takes the first idle voice, or else the one with the lowest start number, whose sound is cut
// off.
WaveMixer::Voice* WaveMixer::free_voice() {
    Voice* oldest = &voices_.front();
    for (Voice& voice : voices_) {
        if (!voice.active) return &voice;
        if (voice.started < oldest->started) oldest = &voice;
    }
    return oldest;
}

bool WaveMixer::play(const void* key, const WaveFormat& format, const void* samples, std::uint32_t bytes,
                     std::uint32_t cycle) {
    if (!format.playable() || samples == nullptr) return false;
    std::uint32_t frames = bytes / format.block_align;
    if (frames == 0) return false;
    Voice* voice = nullptr;
    // Null keys are not looked up, so keyless waves can overlap.
    if (key != nullptr)
        for (Voice& candidate : voices_)
            if (candidate.active && candidate.key == key) voice = &candidate;
    if (voice == nullptr) voice = free_voice();

    // Linear interpolation to the device rate.
    auto data = static_cast<const std::uint8_t*>(samples);
    // Source frames per output sample: 22050 Hz into 44100 gives 0.5, so 100 frames become 200
    // samples, unless capacity_ cuts them short.
    double step = double(format.rate) / rate_;
    auto length = static_cast<std::uint32_t>(std::min<double>(capacity_, std::ceil(frames / step)));
    for (std::uint32_t i = 0; i < length; ++i) {
        double at = i * step;
        auto first = static_cast<std::uint32_t>(at);
        float share = static_cast<float>(at - first);
        // For i = 3 and step 0.5, at is 1.5, halfway between frames 1 and 2. Past the last frame
        // both reads hold it instead of running off the data.
        float a = source_frame(format, data, std::min(first, frames - 1));
        float b = source_frame(format, data, std::min(first + 1, frames - 1));
        voice->samples[i] = a + (b - a) * share;
    }
    voice->active = true;
    voice->key = key;
    voice->cycle = cycle;
    voice->length = length;
    voice->position = 0;
    voice->started = ++plays_;
    return true;
}

bool WaveMixer::play_riff(const void* bytes, std::uint32_t size, std::uint32_t cycle) {
    WaveFormat format;
    const std::uint8_t* data;
    std::uint32_t data_bytes;
    return parse_riff_wave(bytes, size, format, data, data_bytes) && play(nullptr, format, data, data_bytes, cycle);
}

void WaveMixer::stop(const void* key) {
    for (Voice& voice : voices_)
        if (voice.active && key != nullptr && voice.key == key) voice.active = false;
}

// A keyed voice started in cycle 7 survives a call with 7 and ends at 8; keyless ones play on.
void WaveMixer::cycle_started(std::uint32_t cycle) {
    for (Voice& voice : voices_)
        if (voice.active && voice.key != nullptr && voice.cycle != cycle) voice.active = false;
}

void WaveMixer::stop_all() {
    for (Voice& voice : voices_) voice.active = false;
}

void WaveMixer::mix(float* out, int frames) {
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
    for (Voice& voice : voices_) {
        if (!voice.active) continue;
        // With 100 samples left and 512 frames asked, this voice adds to the first 100 only.
        std::uint32_t count = std::min<std::uint32_t>(static_cast<std::uint32_t>(frames), voice.length - voice.position);
        const float* from = voice.samples + voice.position;
        for (std::uint32_t i = 0; i < count; ++i) {
            out[2 * i] += from[i] * GAIN;
            out[2 * i + 1] += from[i] * GAIN;
        }
        voice.position += count;
        if (voice.position >= voice.length) voice.active = false;
    }
    // Clamped only after the voices are summed, so that opposite peaks cancel first.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

int WaveMixer::voices_playing() const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

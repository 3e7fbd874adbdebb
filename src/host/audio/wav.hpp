#pragma once
// Length and format of a WAV clip read from its RIFF headers alone, so the engine knows how long
// a clip sounds without an audio device.

#include <cstdint>
#include <optional>
#include <string>

namespace host {

struct WavInfo {
    int sampleRate = 0;    ///< frames per second
    int channels = 0;      ///< interleaved samples per frame
    int bitsPerSample = 0; ///< 8, 16, 24, 32 (PCM) or 32 (IEEE float)
    int64_t frames = 0;    ///< whole frames present in the file
    double seconds = 0.0;  ///< frames / sampleRate
};

/// Reads the "fmt " and "data" chunks of a RIFF/WAVE file; other chunks are skipped, odd-sized
/// chunks are followed by their pad byte. Accepts PCM 8/16/24/32-bit and IEEE float 32-bit,
/// also when wrapped in WAVE_FORMAT_EXTENSIBLE. The RIFF size field is not trusted: chunks are
/// read up to the real end of the file.
/// A "data" chunk whose size runs past the end of the file is clamped to the bytes present
/// (as players do with files cut short while being written); a trailing partial frame is not
/// counted.
/// Returns nullopt for a missing, truncated or malformed file; then `*error` (when given) holds
/// a one-line reason starting with the path. Never reads outside the file.
std::optional<WavInfo> readWavInfo(const std::string& path, std::string* error = nullptr);

} // namespace host

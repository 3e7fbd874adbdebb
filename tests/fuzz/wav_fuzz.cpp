// A sound clip: readWavInfo on a file holding the input. It must either refuse it with a reason
// that starts with the path or give a length that agrees with the format it read.

#include <cmath>
#include <cstdint>

#include "fuzz_support.hpp"
#include "host/audio/wav.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzz::writeScratch("clip.wav", fuzz::asText(data, size));
    std::string error;
    std::optional<host::WavInfo> info = host::readWavInfo(path, &error);
    if (!info) {
        if (error.rfind(path, 0) != 0)
            fuzz::fail("the reason does not start with the path: " + error);
        return 0;
    }
    if (info->sampleRate <= 0 || info->channels <= 0 || info->frames < 0)
        fuzz::fail("an accepted clip has no rate, no channels or a negative length");
    int bytesPerFrame = info->channels * (info->bitsPerSample / 8);
    if (bytesPerFrame <= 0 || info->frames * bytesPerFrame > static_cast<int64_t>(size))
        fuzz::fail("an accepted clip has more frames than the file has bytes");
    double seconds = static_cast<double>(info->frames) / info->sampleRate;
    if (!std::isfinite(info->seconds) || std::abs(info->seconds - seconds) > 1e-9 * (1.0 + seconds))
        fuzz::fail("the length in seconds disagrees with frames / rate");
    return 0;
}

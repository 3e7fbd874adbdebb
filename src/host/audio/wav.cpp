/*
 * Reads the sample format and length of a WAV file from its headers, without loading the samples.
 * readWavInfo() checks the 12-byte RIFF header, then walks the chunks until it has one "fmt " and
 * one "data" chunk, in either order. parseFormat() validates the format fields, and the frame
 * count and duration follow from the data size. Each failure ends the walk with an empty result
 * and a reason that names the path.
 */
#include "host/audio/wav.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace host {
namespace {

constexpr uint16_t kFormatPcm = 0x0001;
constexpr uint16_t kFormatFloat = 0x0003;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kMaxSampleRateHz = 1'000'000; // above this the header is garbage
constexpr uint64_t kBasicFmtBytes = 16;
constexpr uint64_t kExtensibleFmtBytes = 40; // basic + cbSize, valid bits, mask, sub-format GUID

// Built from single bytes, so neither the host's byte order nor the buffer's alignment matters.
uint16_t le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t le32(const unsigned char* p) {
    // Each byte is widened before the shift: a top byte of 0x80 or more shifted by 24 would not
    // fit a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool isPrintableId(const unsigned char* p) {
    return std::all_of(p, p + 4, [](unsigned char c) { return c >= 0x20 && c <= 0x7E; });
}

// A four-byte id quoted for an error text; bytes that are not printable become '?'.
std::string quoteId(const unsigned char* p) {
    std::string s = "\"";
    for (int i = 0; i < 4; ++i)
        s += (p[i] >= 0x20 && p[i] <= 0x7E) ? static_cast<char>(p[i]) : '?';
    return s + "\"";
}

// The array length of 5 is four id characters plus the terminator, so an id of another length does
// not compile; the terminator is not compared.
bool idIs(const unsigned char* p, const char (&id)[5]) {
    return std::equal(p, p + 4, reinterpret_cast<const unsigned char*>(id));
}

// Bounds-checked reads at absolute offsets; `size` is the real file size in bytes.
class FileReader {
public:
    FileReader(const std::string& path, uint64_t size) : in_(path, std::ios::binary), size_(size) {}
    bool isOpen() const { return in_.is_open(); }
    uint64_t size() const { return size_; }
    bool read(uint64_t offset, unsigned char* dst, uint64_t count) {
        // Written as a subtraction because offset + count could wrap around. The first test must
        // come first, as it keeps size_ - offset from going below zero.
        if (offset > size_ || count > size_ - offset) return false;
        // A short read leaves the stream in a failed state, in which seekg() would do nothing.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(reinterpret_cast<char*>(dst), static_cast<std::streamsize>(count));
        return in_.gcount() == static_cast<std::streamsize>(count);
    }

private:
    std::ifstream in_;
    uint64_t size_;
};

struct Format {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
};

// Checks a "fmt " chunk body (at least 16 bytes, `bytes` of them present in `body`).
std::optional<Format> parseFormat(const unsigned char* body, uint64_t bytes, std::string& why) {
    uint16_t tag = le16(body);
    const uint16_t channels = le16(body + 2);
    const uint32_t rate = le32(body + 4);
    const uint16_t blockAlign = le16(body + 12);
    const uint16_t bits = le16(body + 14);
    if (tag == kFormatExtensible) {
        // Must precede the read at offset 24, which lies beyond a basic 16-byte body. The caller
        // passes at most 40 bytes, so a longer chunk also counts as 40 here.
        if (bytes < kExtensibleFmtBytes) {
            why = "extensible \"fmt \" chunk is " + std::to_string(bytes) +
                  " bytes, expected at least " + std::to_string(kExtensibleFmtBytes);
            return std::nullopt;
        }
        // Offset 24 is the 16 basic bytes plus 2 for cbSize, 2 for the valid bits and 4 for the
        // mask. From here on the tag is treated like a plain one.
        tag = le16(body + 24); // the sub-format GUID starts with the plain format tag
    }
    if (tag != kFormatPcm && tag != kFormatFloat) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%04X", tag);
        why = std::string("unsupported sample format ") + hex + " (expected PCM or IEEE float)";
        return std::nullopt;
    }
    if (tag == kFormatPcm && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        why = "unsupported PCM sample size " + std::to_string(bits) +
              " bits (expected 8, 16, 24 or 32)";
        return std::nullopt;
    }
    if (tag == kFormatFloat && bits != 32) {
        why = "unsupported float sample size " + std::to_string(bits) + " bits (expected 32)";
        return std::nullopt;
    }
    if (channels == 0) {
        why = "channel count is 0";
        return std::nullopt;
    }
    if (rate == 0 || rate > kMaxSampleRateHz) {
        why = "sample rate " + std::to_string(rate) + " Hz is out of range (1.." +
              std::to_string(kMaxSampleRateHz) + ")";
        return std::nullopt;
    }
    // 16-bit stereo gives 2 * (16 / 8) = 4 bytes. Both factors are above 0 after the checks before
    // this, so the later division by the frame size cannot be by zero.
    const int frameBytes = channels * (bits / 8);
    if (blockAlign != frameBytes) {
        why = "block align is " + std::to_string(blockAlign) + ", expected " +
              std::to_string(frameBytes) + " for " + std::to_string(channels) + " channel(s) of " +
              std::to_string(bits) + " bits";
        return std::nullopt;
    }
    return Format{static_cast<int>(rate), channels, bits};
}

} // namespace

std::optional<WavInfo> readWavInfo(const std::string& path, std::string* error) {
    // Every failure leaves through here; error may be null, and it is left untouched on success.
    auto fail = [&](const std::string& why) -> std::optional<WavInfo> {
        if (error) *error = path + ": " + why;
        return std::nullopt;
    };

    std::error_code ec;
    // Also turns away directories and missing paths, so the size taken next is that of a regular
    // file.
    if (!std::filesystem::is_regular_file(path, ec)) return fail("cannot open file");
    const uint64_t fileSize = std::filesystem::file_size(path, ec);
    if (ec) return fail("cannot open file");
    FileReader file(path, fileSize);
    if (!file.isOpen()) return fail("cannot open file");

    std::array<unsigned char, 12> riff{};
    if (!file.read(0, riff.data(), riff.size())) {
        return fail("file is " + std::to_string(fileSize) +
                    " bytes, too short for a RIFF/WAVE header (12 bytes)");
    }
    if (!idIs(riff.data(), "RIFF")) {
        return fail("not a RIFF file (starts with " + quoteId(riff.data()) + ")");
    }
    if (!idIs(riff.data() + 8, "WAVE")) {
        return fail("RIFF form type is " + quoteId(riff.data() + 8) + ", expected \"WAVE\"");
    }

    std::optional<Format> format;
    std::optional<uint64_t> dataBytes;
    uint64_t pos = riff.size();
    // Stops once both chunks are known, so whatever follows them is not examined.
    while (pos < fileSize && !(format && dataBytes)) {
        std::array<unsigned char, 8> header{};
        if (!file.read(pos, header.data(), header.size())) {
            return fail("chunk header at byte " + std::to_string(pos) +
                        " is cut off by the end of the file");
        }
        // Checked before the length is used, since a bad id means that the walk is no longer at a
        // chunk boundary.
        if (!isPrintableId(header.data())) {
            return fail("garbage chunk id " + quoteId(header.data()) + " at byte " +
                        std::to_string(pos));
        }
        const uint64_t body = pos + header.size();
        const uint64_t chunkBytes = le32(header.data() + 4);
        if (idIs(header.data(), "fmt ") && !format) {
            if (chunkBytes < kBasicFmtBytes) {
                return fail("\"fmt \" chunk is " + std::to_string(chunkBytes) +
                            " bytes, expected at least " + std::to_string(kBasicFmtBytes));
            }
            std::array<unsigned char, kExtensibleFmtBytes> fmt{};
            // Longer format chunks are legal; the first 40 bytes are all that parseFormat() looks
            // at.
            const uint64_t wanted = std::min<uint64_t>(chunkBytes, fmt.size());
            // The read goes first: its success proves that body lies within the file, so the
            // subtraction cannot wrap. The second test catches a long chunk whose first 40 bytes
            // are present but whose rest is not.
            if (!file.read(body, fmt.data(), wanted) || chunkBytes > fileSize - body) {
                return fail("\"fmt \" chunk runs past the end of the file");
            }
            std::string why;
            format = parseFormat(fmt.data(), wanted, why);
            if (!format) return fail(why);
        } else if (idIs(header.data(), "data") && !dataBytes) {
            // A data chunk that claims more than the file holds is shortened, not refused: 1000
            // bytes claimed with 600 left counts as 600.
            dataBytes = std::min(chunkBytes, fileSize - std::min(body, fileSize));
        } else if (chunkBytes > fileSize - std::min(body, fileSize)) {
            // Repeated "fmt " and "data" chunks also come this way and are skipped, but they must
            // fit in the file.
            return fail("chunk " + quoteId(header.data()) + " at byte " + std::to_string(pos) +
                        " runs past the end of the file");
        }
        // Chunks start at even offsets, so an odd length has a pad byte: 5 bytes advance by 6. The
        // claimed length is used even for a shortened data chunk, which puts pos past the end and
        // finishes the loop.
        pos = body + chunkBytes + (chunkBytes & 1);
    }
    if (!format) return fail("no \"fmt \" chunk");
    if (!dataBytes) return fail("no \"data\" chunk");

    WavInfo info;
    info.sampleRate = format->sampleRate;
    info.channels = format->channels;
    info.bitsPerSample = format->bitsPerSample;
    const uint64_t frameBytes = static_cast<uint64_t>(info.channels) * (info.bitsPerSample / 8);
    // Whole frames only: 10 bytes at 4 per frame give 2. At 44100 Hz, 176400 such bytes are 44100
    // frames, or 1 second.
    info.frames = static_cast<int64_t>(*dataBytes / frameBytes);
    info.seconds = static_cast<double>(info.frames) / info.sampleRate;
    return info;
}

} // namespace host

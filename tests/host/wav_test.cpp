/*
 * Builds WAV files byte by byte in memory, writes them to a temporary folder and checks what
 * host::readWavInfo reports for each. Small helpers nest inside one another: a Fmt becomes a fmt
 * body, bodies become chunks, and chunks are wrapped in a RIFF header. Well-formed files must give
 * the exact format and frame count, while broken ones must give no result and an error text that
 * says why. Further tests cut and corrupt a good file, where either outcome is accepted as long as
 * it is consistent. The last test reads the sound files in the content folder instead of generated
 * ones.
 */
#include "host/audio/wav.hpp"

#include "support/temp_dir.hpp"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

#ifdef TOSSARO_CONTENT_DIR
// The build passes the content folder in as a macro. Only the last test reads it; the others make
// their own files.
constexpr const char* kContentDir = TOSSARO_CONTENT_DIR;
#else
constexpr const char* kContentDir = "/work/main/content"; // scratch builds outside the repo
#endif

// Format tags as the WAV header stores them. An extensible header carries the real tag, PCM or
// float, further on in its subformat field.
constexpr uint16_t kPcm = 1;
constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;

// ---- A tiny RIFF writer: chunks are given whole, so tests can also write broken ones. ----

std::string le16(uint32_t v) {
    // The braces build a string of exactly two chars, so zero bytes are kept. Bits above the low
    // 16 are dropped: 22050 is 0x5622 and gives 0x22, 0x56.
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
// Low half first, so the four bytes come out little-endian: 44100 (0xAC44) gives 44 AC 00 00.
std::string le32(uint32_t v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// A chunk with its true size and the pad byte an odd size needs.
std::string chunk(const std::string& id, const std::string& body) {
    // The size field counts the body alone, neither the 8-byte header nor the pad. A 5-byte body
    // declares 5 but takes up 8 + 5 + 1 = 14 bytes.
    std::string c = id + le32(static_cast<uint32_t>(body.size())) + body;
    if (body.size() % 2) c += '\0';
    return c;
}

// A chunk header claiming `declaredBytes` followed by whatever body is given (no padding).
std::string rawChunk(const std::string& id, uint32_t declaredBytes, const std::string& body) {
    return id + le32(declaredBytes) + body;
}

// The RIFF size counts "WAVE" and the chunks but not the 8 bytes before them, so riff("") is a
// 12-byte file that declares 4.
std::string riff(const std::string& chunks) {
    return "RIFF" + le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

// Header fields for one test file. The defaults describe mono 16-bit PCM at 22050 Hz, so
// fmtBody({}) is a valid header and a case spells out only what it changes, up to its last changed
// field.
struct Fmt {
    Fmt(uint16_t tag = kPcm, uint16_t channels = 1, uint32_t rate = 22050, uint16_t bits = 16,
        std::optional<uint16_t> blockAlign = {}, uint16_t subFormat = kPcm)
        : tag(tag), channels(channels), rate(rate), bits(bits), blockAlign(blockAlign),
          subFormat(subFormat) {}
    uint16_t tag;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    std::optional<uint16_t> blockAlign; // empty: channels * bits / 8
    uint16_t subFormat;                 // used when tag is extensible
};

std::string fmtBody(const Fmt& f) {
    // The derived value uses integer division: stereo 16-bit gives 4, but 12-bit mono gives 1 and
    // 4-bit mono gives 0. Cases with such sizes therefore pass their own block align.
    const uint16_t align = f.blockAlign.value_or(static_cast<uint16_t>(f.channels * f.bits / 8));
    std::string b = le16(f.tag) + le16(f.channels) + le32(f.rate) + le32(f.rate * align) +
                    le16(align) + le16(f.bits);
    // The extension adds 24 bytes to the basic 16. The 22 counts what follows it: 2 valid bits, 4
    // channel mask, 2 subformat tag and the 14 bytes that complete the subformat id. The explicit
    // length 14 is needed because the literal contains zero bytes, which would otherwise end the
    // string early.
    if (f.tag == kExtensible) {
        b += le16(22) + le16(f.bits) + le32(0) + le16(f.subFormat) +
             std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    return b;
}

// Fills the samples with a fixed, varying pattern (11, 48, 85, ...) rather than silence, the same
// on every run.
std::string dataBytes(size_t count) {
    std::string d(count, '\0');
    for (size_t i = 0; i < count; ++i)
        d[i] = static_cast<char>(i * 37 + 11);
    return d;
}

// Bytes in one frame, meaning one sample for every channel: stereo 24-bit gives 6. It ignores an
// explicit blockAlign, so it suits well-formed layouts only.
int frameBytes(const Fmt& f) {
    return f.channels * f.bits / 8;
}

std::string wavFile(const Fmt& f, int64_t frames) {
    return riff(chunk("fmt ", fmtBody(f)) + chunk("data", dataBytes(frames * frameBytes(f))));
}

// Each write gets a new numbered name, so a test can write many files without one replacing
// another.
class WavTest : public ::testing::Test {
protected:
    std::string write(const std::string& bytes) {
        return dir_.write("clip" + std::to_string(count_++) + ".wav", bytes).string();
    }
    testing_support::TempDir dir_;
    int count_ = 0;
};

// ---- Well-formed files ----

TEST_F(WavTest, ReadsFormatAndLengthOfEachSupportedLayout) {
    struct Case {
        const char* name;
        Fmt fmt;
        int64_t frames;
    };
    // The expected values come from the same Fmt that built the file. 4001 mono 8-bit frames make
    // an odd data size, so that file ends in a pad byte that must not count as a frame. Zero
    // frames is still a valid file, with a length of 0 seconds.
    const Case cases[] = {
        {"mono 16-bit", {kPcm, 1, 22050, 16}, 22050},
        {"stereo 16-bit", {kPcm, 2, 44100, 16}, 1000},
        {"mono 8-bit, odd data size", {kPcm, 1, 8000, 8}, 4001},
        {"stereo 24-bit", {kPcm, 2, 48000, 24}, 480},
        {"six channels 32-bit", {kPcm, 6, 96000, 32}, 96},
        {"stereo float", {kFloat, 2, 44100, 32}, 44100},
        {"extensible PCM", {kExtensible, 1, 11025, 16, {}, kPcm}, 300},
        {"extensible float", {kExtensible, 2, 32000, 32, {}, kFloat}, 64},
        {"no frames", {kPcm, 1, 22050, 16}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto info = host::readWavInfo(write(wavFile(c.fmt, c.frames)), &error);
        ASSERT_TRUE(info) << error;
        EXPECT_EQ(info->sampleRate, static_cast<int>(c.fmt.rate));
        EXPECT_EQ(info->channels, c.fmt.channels);
        EXPECT_EQ(info->bitsPerSample, c.fmt.bits);
        EXPECT_EQ(info->frames, c.frames);
        EXPECT_DOUBLE_EQ(info->seconds, static_cast<double>(c.frames) / c.fmt.rate);
    }
}

TEST_F(WavTest, SkipsChunksItDoesNotNeed) {
    const Fmt fmt{kPcm, 2, 44100, 16};
    const std::string fmtChunk = chunk("fmt ", fmtBody(fmt));
    // 250 stereo 16-bit frames of 4 bytes each, 1000 bytes in all. Every case below must report
    // these 250 frames, so counting the 8-byte second data chunk as well would show up as 252.
    const std::string data = chunk("data", dataBytes(250 * 4));
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"unknown chunks before data",
         riff(chunk("JUNK", std::string(28, '\0')) + fmtChunk +
              chunk("LIST", "INFOISFT" + le32(4) + "test") + chunk("fact", le32(250)) + data)},
        {"data before fmt", riff(data + fmtChunk)},
        {"garbage after data is never read", riff(fmtChunk + data) + "\x01\x02\x03"},
        {"fmt with an empty extension", riff(chunk("fmt ", fmtBody(fmt) + le16(0)) + data)},
        {"second data chunk ignored", riff(fmtChunk + data + chunk("data", dataBytes(8)))},
        {"RIFF size of zero, as streaming writers leave it",
         "RIFF" + le32(0) + "WAVE" + fmtChunk + data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto info = host::readWavInfo(write(c.file), &error);
        ASSERT_TRUE(info) << error;
        EXPECT_EQ(info->frames, 250);
        EXPECT_EQ(info->channels, 2);
    }
}

TEST_F(WavTest, OddSizedChunksAreFollowedByAPadByte) {
    const Fmt mono8{kPcm, 1, 8000, 8};
    // Without the pad byte after "JUNK" the next header would read as "\0fmt".
    const std::string oddBeforeFmt =
        riff(chunk("JUNK", "abcde") + chunk("fmt ", fmtBody(mono8)) + chunk("data", dataBytes(7)));
    // Odd data then another chunk: the pad byte is not a frame.
    const std::string oddData =
        riff(chunk("fmt ", fmtBody(mono8)) + chunk("data", dataBytes(7)) + chunk("LIST", "INFO"));
    // One frame is one byte here, so a pad byte taken for audio would give 8 instead of 7.
    for (const std::string& file : {oddBeforeFmt, oddData}) {
        std::string error;
        const auto info = host::readWavInfo(write(file), &error);
        ASSERT_TRUE(info) << error;
        EXPECT_EQ(info->frames, 7);
    }
}

// A data chunk cut short (a file truncated while written) keeps the whole frames present.
TEST_F(WavTest, DataRunningPastTheEndIsClampedToTheBytesPresent) {
    const Fmt stereo16{kPcm, 2, 22050, 16};
    struct Case {
        const char* name;
        uint32_t declaredBytes;
        size_t presentBytes;
        int64_t frames;
    };
    // A frame is 4 bytes, and the expected count is the bytes present divided by 4, rounded down:
    // 23 bytes hold 5 whole frames and 3 bytes left over. A header with no audio behind it still
    // parses, with 0 frames.
    const Case cases[] = {
        {"declared 1000 frames, 10 present", 4000, 40, 10},
        {"size left at the streaming placeholder", 0xFFFFFFFFu, 400, 100},
        {"a partial last frame is dropped", 4000, 23, 5},
        {"header only", 4000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The data chunk goes through rawChunk because chunk would write the true size and hide
        // the mismatch under test.
        const std::string file = riff(chunk("fmt ", fmtBody(stereo16)) +
                                      rawChunk("data", c.declaredBytes, dataBytes(c.presentBytes)));
        std::string error;
        const auto info = host::readWavInfo(write(file), &error);
        ASSERT_TRUE(info) << error;
        EXPECT_EQ(info->frames, c.frames);
    }
}

// ---- Broken files ----

TEST_F(WavTest, BrokenFilesAreRejectedWithAReason) {
    // A valid fmt chunk of 8 + 16 = 24 bytes. Behind the 12-byte RIFF header it ends at byte 36,
    // which is the offset the last case expects in its message.
    const std::string fmt16 = chunk("fmt ", fmtBody({}));
    const std::string data = chunk("data", dataBytes(20));
    auto withFmt = [&](const Fmt& f) { return riff(chunk("fmt ", fmtBody(f)) + data); };
    struct Case {
        const char* name;
        std::string file;
        const char* reason;
    };
    // Each reason is a fragment of the expected message, so the cases also pin which check rejects
    // the file. The 18-byte extensible header, for instance, stops right after its extension size
    // field and has no subformat to read.
    const Case cases[] = {
        {"empty", "", "too short"},
        {"three bytes", "RIF", "too short"},
        {"big-endian RIFX", "RIFX" + le32(4) + "WAVE" + fmt16 + data, "not a RIFF file"},
        {"text file", "hello, this is not audio", "not a RIFF file"},
        {"RIFF of another kind", "RIFF" + le32(4) + "AVI " + fmt16 + data, "expected \"WAVE\""},
        {"nothing after the RIFF header", riff(""), "no \"fmt \" chunk"},
        {"truncated chunk header", riff("fmt "), "cut off"},
        {"truncated fmt", riff(rawChunk("fmt ", 16, fmtBody({}).substr(0, 10))),
         "\"fmt \" chunk runs past"},
        {"fmt too small", riff(rawChunk("fmt ", 14, fmtBody({}).substr(0, 14)) + data),
         "at least 16"},
        {"no data chunk", riff(fmt16 + chunk("LIST", "INFO")), "no \"data\" chunk"},
        {"no fmt chunk", riff(data), "no \"fmt \" chunk"},
        {"ADPCM", withFmt({2, 1, 22050, 4, 256}), "unsupported sample format 0x0002"},
        {"12-bit PCM", withFmt({kPcm, 1, 22050, 12, 2}), "unsupported PCM sample size 12"},
        {"64-bit float", withFmt({kFloat, 1, 22050, 64}), "unsupported float sample size 64"},
        {"extensible ADPCM", withFmt({kExtensible, 1, 22050, 16, {}, 2}),
         "unsupported sample format"},
        {"extensible fmt too short",
         riff(chunk("fmt ", fmtBody({kExtensible}).substr(0, 18)) + data), "extensible"},
        {"zero channels", withFmt({kPcm, 0, 22050, 16}), "channel count is 0"},
        {"zero sample rate", withFmt({kPcm, 1, 0, 16}), "sample rate 0"},
        {"absurd sample rate", withFmt({kPcm, 1, 0xFFFFFFF0u, 16}), "out of range"},
        {"block align disagrees", withFmt({kPcm, 2, 22050, 16, 2}), "block align is 2, expected 4"},
        {"binary chunk id",
         riff(fmt16 + rawChunk(std::string("\x00\x01\xFE\x7F", 4), 4, "abcd") + data),
         "garbage chunk id"},
        {"chunk before data runs past the end", riff(fmt16 + rawChunk("LIST", 5000, "INFO")),
         "\"LIST\" at byte 36 runs past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.file);
        std::string error;
        EXPECT_FALSE(host::readWavInfo(path, &error));
        // Searching backwards from position 0 can match only at the start, so this requires the
        // message to begin with the file's path.
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(host::readWavInfo(path)); // no error text wanted
    }
}

TEST_F(WavTest, MissingFileOrFolderCannotBeOpened) {
    // The second path is the temporary folder itself: it exists, yet must be refused with the same
    // message as an absent file.
    for (const std::string& path : {(dir_.path() / "absent.wav").string(), dir_.str()}) {
        std::string error;
        EXPECT_FALSE(host::readWavInfo(path, &error));
        EXPECT_NE(error.find("cannot open file"), std::string::npos) << error;
    }
}

// Run under the address sanitizer: any read outside the file's bytes fails the test.
TEST_F(WavTest, CutOrCorruptedFilesNeverCrash) {
    const Fmt fmt{kPcm, 2, 22050, 16};
    // The odd-sized JUNK and LIST bodies put pad bytes between the headers. The data header ends
    // at byte 70 and 160 sample bytes follow, 230 in all.
    const std::string good = riff(chunk("JUNK", "abc") + chunk("fmt ", fmtBody(fmt)) +
                                  chunk("LIST", "INFOx") + chunk("data", dataBytes(40 * 4)));
    // A damaged file may still parse, so both outcomes pass. A result must not claim more audio
    // than the file has bytes, and a refusal must come with a message.
    auto check = [&](const std::string& bytes) {
        std::string error;
        const auto info = host::readWavInfo(write(bytes), &error);
        if (info) {
            EXPECT_GE(info->frames, 0);
            EXPECT_LE(info->frames * info->channels * (info->bitsPerSample / 8),
                      static_cast<int64_t>(bytes.size()));
        } else {
            EXPECT_FALSE(error.empty());
        }
    };
    // Tries every shorter length, from an empty file to one byte short, while the RIFF size keeps
    // its original value.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        check(good.substr(0, cut));
    }
    // The fixed seed makes every run produce the same files, so a failing round number can be
    // reproduced. The state carries on between rounds, while each round starts again from the good
    // file.
    uint32_t lcg = 12345;
    for (int round = 0; round < 500; ++round) {
        std::string bad = good;
        for (int flips = 0; flips < 3; ++flips) {
            lcg = lcg * 1664525u + 1013904223u;
            // Dropping the low 8 bits avoids the weakest part of this kind of generator, whose low
            // bits repeat quickly. Positions 0 to 79 cover all the headers and the first 10 sample
            // bytes.
            const size_t at = (lcg >> 8) % 80; // the header region, where the sizes live
            lcg = lcg * 1664525u + 1013904223u;
            bad[at] = static_cast<char>(lcg >> 24);
        }
        SCOPED_TRACE("corruption round " + std::to_string(round));
        check(bad);
    }
}

// ---- The game's own clips ----

TEST(WavContentTest, CommittedSoundsParseAndHaveTheirLengths) {
    struct Clip {
        const char* name;
        double seconds;
    };
    const Clip clips[] = {
        {"swipe.wav", 0.3},       {"collision1.wav", 0.25}, {"collision2.wav", 0.25},
        {"collision3.wav", 0.25}, {"ss.wav", 0.4},          {"win.wav", 1.6},
        {"knife.wav", 0.35},      {"bgm.wav", 12.0},        {"click.wav", 0.05},
        {"music1.wav", 6.0},      {"music2.wav", 6.0},
    };
    // Scales with the clip: swipe.wav may be 0.06 s off its 0.3 s, and bgm.wav 2.4 s off its 12 s.
    constexpr double kTolerance = 0.2;            // relative
    // Mono 16-bit at 22050 Hz takes 44100 bytes a second, so the listed 27.45 seconds need about
    // 1.21 million bytes and the budget leaves room for roughly 36 seconds.
    constexpr uintmax_t kBudgetBytes = 1'600'000; // all clips together
    const std::filesystem::path dir = std::filesystem::path(kContentDir) / "sound";
    uintmax_t total = 0;
    for (const Clip& clip : clips) {
        SCOPED_TRACE(clip.name);
        const std::string path = (dir / clip.name).string();
        std::string error;
        const auto info = host::readWavInfo(path, &error);
        ASSERT_TRUE(info) << error;
        EXPECT_EQ(info->sampleRate, 22050);
        EXPECT_EQ(info->channels, 1);
        EXPECT_EQ(info->bitsPerSample, 16);
        EXPECT_NEAR(info->seconds, clip.seconds, kTolerance * clip.seconds);
        // Adds the size on disk, headers and other chunks included, not just the audio.
        total += std::filesystem::file_size(path);
    }
    EXPECT_LT(total, kBudgetBytes);
}

} // namespace

// Synthesises the game's sound effects and music and writes them as WAV files.
// Usage: make_sounds <output dir>
// Output is 16-bit PCM mono at 22050 Hz and byte-identical on every run: noise comes from a
// fixed-seed xorshift generator and nothing depends on the clock. Standard C++ only, so the
// tool builds without the game libraries.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRateHz = 22050;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kMaxPartialHz = 0.45 * kRateHz; // partials above this would alias

using Buffer = std::vector<double>; // mono samples, full scale = 1.0

size_t samplesFor(double seconds) {
    return static_cast<size_t>(std::lround(seconds * kRateHz));
}
double timeOf(size_t index) {
    return static_cast<double>(index) / kRateHz;
}
double midiHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// xorshift32: the only source of noise, seeded per sound so each file is reproducible alone.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    double white() { // uniform in [-1, 1)
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t state_;
};

// Trapezoidal state-variable filter: stays stable while the cutoff moves every sample.
class Svf {
public:
    struct Out {
        double low, band, high;
    };
    Out process(double x, double cutoffHz, double q) {
        const double g = std::tan(kPi * std::min(cutoffHz, 0.49 * kRateHz) / kRateHz);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = x - ic2_;
        const double v1 = a1 * ic1_ + a2 * v3;
        const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        return {v2, v1, x - k * v1 - v2};
    }

private:
    double ic1_ = 0.0, ic2_ = 0.0;
};

// ---- Oscillators: functions of frequency and time since the note began (seconds). ----

double sine(double hz, double t) {
    return std::sin(kTwoPi * hz * t);
}

// Band-limited triangle from its odd harmonics.
double triangle(double hz, double t) {
    double sum = 0.0;
    for (int k = 1; k * hz < kMaxPartialHz && k <= 15; k += 2) {
        const double sign = (k / 2) % 2 == 0 ? 1.0 : -1.0;
        sum += sign * std::sin(kTwoPi * k * hz * t) / (k * k);
    }
    return sum * 8.0 / (kPi * kPi);
}

// Square with its upper harmonics rolled off: round and mellow rather than buzzy.
double softSquare(double hz, double t) {
    double sum = 0.0;
    for (int k = 1; k * hz < kMaxPartialHz && k <= 15; k += 2) {
        sum += std::sin(kTwoPi * k * hz * t) / k * std::exp(-(k - 1) / 5.0);
    }
    return sum;
}

// Struck bell: slightly inharmonic partials, the higher ones dying away first.
double bell(double hz, double t) {
    static constexpr double kRatio[] = {1.0, 2.0, 3.01, 4.16, 5.43};
    static constexpr double kGain[] = {1.0, 0.45, 0.2, 0.18, 0.1};
    static constexpr double kDecayPerS[] = {7.0, 11.0, 15.0, 22.0, 30.0};
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) {
        if (kRatio[i] * hz >= kMaxPartialHz) break;
        sum += kGain[i] * std::exp(-kDecayPerS[i] * t) * std::sin(kTwoPi * kRatio[i] * hz * t);
    }
    return sum;
}

// Music box tine: a pure tone with a brief bright second partial at the strike.
double tine(double hz, double t) {
    double s = std::sin(kTwoPi * hz * t);
    if (2.0 * hz < kMaxPartialHz) s += 0.3 * std::exp(-t * 25.0) * std::sin(kTwoPi * 2.0 * hz * t);
    return s;
}

// ---- Notes ----

struct Voice {
    std::function<double(double hz, double t)> wave;
    double attackS = 0.01;
    double decayS = 0.5; // time constant of the fall from peak to the sustain level
    double sustain = 0.5;
    double releaseS = 0.2;
    double detune = 0.0; // relative pitch of a second copy for a gentle chorus; 0 = none
};

struct Note {
    double startS;
    double holdS; // key-down time; the release comes after it
    double midi;
    double gain;
};

double envelope(const Voice& v, double holdS, double t) {
    const double attack = t < v.attackS ? 0.5 - 0.5 * std::cos(kPi * t / v.attackS) : 1.0;
    const double body = v.sustain + (1.0 - v.sustain) * std::exp(-t / v.decayS);
    double release = 1.0;
    if (t >= holdS) release = 0.5 + 0.5 * std::cos(kPi * std::min(1.0, (t - holdS) / v.releaseS));
    return attack * body * release;
}

// Adds a note; with `wrap` the tail past the end continues at the start (for seamless loops),
// otherwise it is cut.
void play(Buffer& out, const Voice& v, const Note& n, bool wrap = false) {
    const double hz = midiHz(n.midi);
    const size_t start = samplesFor(n.startS);
    const size_t length = samplesFor(n.holdS + v.releaseS);
    for (size_t i = 0; i < length; ++i) {
        size_t at = start + i;
        if (at >= out.size()) {
            if (!wrap) break;
            at %= out.size();
        }
        const double t = timeOf(i);
        double s = v.wave(hz, t);
        if (v.detune != 0.0) s = 0.5 * (s + v.wave(hz * (1.0 + v.detune), t));
        out[at] += n.gain * envelope(v, n.holdS, t) * s;
    }
}

struct Step {
    double beat;
    double beats;
    double midi;
};

// Turns a beat list into notes; `legato` is the fraction of each step the key is held.
void playSteps(Buffer& out, const Voice& v, const std::vector<Step>& steps, double bpm, double gain,
               double legato, bool wrap = false) {
    const double beatS = 60.0 / bpm;
    for (const Step& s : steps) {
        play(out, v, {s.beat * beatS, s.beats * beatS * legato, s.midi, gain}, wrap);
    }
}

// ---- Finishing ----

void removeDc(Buffer& b) {
    double x1 = 0.0, y1 = 0.0;
    for (double& s : b) {
        const double y = s - x1 + 0.995 * y1;
        x1 = s;
        y1 = y;
        s = y;
    }
}

void normalize(Buffer& b, double peak) {
    double max = 0.0;
    for (double s : b)
        max = std::max(max, std::abs(s));
    if (max > 0.0) {
        for (double& s : b)
            s *= peak / max;
    }
}

// Raised-cosine fades; the last sample ends exactly at zero.
void fade(Buffer& b, double inS, double outS) {
    const size_t in = std::min(b.size(), samplesFor(inS));
    const size_t out = std::min(b.size(), samplesFor(outS));
    for (size_t i = 0; i < in; ++i)
        b[i] *= 0.5 - 0.5 * std::cos(kPi * i / in);
    for (size_t i = 0; i < out; ++i) {
        b[b.size() - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * i / out);
    }
}

// One-shot effects: no DC, level set by peak, no clicks at either end.
Buffer finishOneShot(Buffer b, double peak, double fadeInS, double fadeOutS) {
    removeDc(b);
    normalize(b, peak);
    fade(b, fadeInS, fadeOutS);
    return b;
}

// ---- Effects ----

Buffer swipe() {
    constexpr double kLengthS = 0.3;
    constexpr double kPeakAtS = 0.06; // quick rise, longer fall
    Buffer b(samplesFor(kLengthS));
    Noise noise(0x51A7E001u);
    Svf filter, filter2;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = timeOf(i);
        const double u = t / kLengthS;
        // Centre frequency rises to its top just after the loudness peak, then sinks a little.
        const double sweep = u < 0.3 ? u / 0.3 : 1.0 - 0.6 * (u - 0.3) / 0.7;
        const double cutoffHz = 350.0 * std::pow(8.0, sweep);
        const double level = t < kPeakAtS
                                 ? std::pow(t / kPeakAtS, 2.0)
                                 : std::pow(1.0 - (t - kPeakAtS) / (kLengthS - kPeakAtS), 2.0);
        const double band = filter.process(noise.white(), cutoffHz, 1.6).band;
        b[i] = level * filter2.process(band, cutoffHz, 1.2).band;
    }
    return finishOneShot(std::move(b), 0.7, 0.002, 0.01);
}

struct ThudParams {
    double lengthS;
    double startHz; // pitch at impact, falling towards endHz
    double endHz;
    double clickHz; // centre of the noise click
    uint32_t seed;
};

Buffer thud(const ThudParams& p) {
    Buffer b(samplesFor(p.lengthS));
    Noise noise(p.seed);
    Svf clickFilter;
    double phase = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = timeOf(i);
        const double hz = p.endHz + (p.startHz - p.endHz) * std::exp(-t / 0.035);
        phase += kTwoPi * hz / kRateHz;
        // The second harmonic keeps the thud audible on small phone speakers.
        const double tone = std::sin(phase) + 0.35 * std::sin(2.0 * phase);
        const double body =
            std::tanh(1.5 * tone) / std::tanh(1.5) * std::exp(-t / (0.28 * p.lengthS));
        const double click =
            clickFilter.process(noise.white(), p.clickHz, 0.9).band * std::exp(-t / 0.007);
        b[i] = 0.8 * body + 0.9 * click;
    }
    return finishOneShot(std::move(b), 0.75, 0.001, 0.015);
}

Buffer sparkle() {
    Buffer b(samplesFor(0.4));
    const Voice chime{bell, 0.002, 10.0, 1.0, 0.05};
    play(b, chime, {0.0, 0.3, 84.0, 0.8});   // C6
    play(b, chime, {0.09, 0.26, 91.0, 1.0}); // G6
    return finishOneShot(std::move(b), 0.7, 0.001, 0.04);
}

Buffer fanfare() {
    Buffer b(samplesFor(1.6));
    const Voice lead{softSquare, 0.008, 0.25, 0.5, 0.12};
    const Voice chord{
        [](double hz, double t) { return 0.6 * softSquare(hz, t) + 0.6 * triangle(hz, t); },
        0.02,
        0.6,
        0.6,
        0.35,
        0.003};
    const Voice bass{triangle, 0.02, 0.8, 0.5, 0.35};
    const Voice chime{bell, 0.002, 10.0, 1.0, 0.2};
    const double arpeggio[] = {72.0, 76.0, 79.0, 84.0}; // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i)
        play(b, lead, {0.11 * i, 0.09, arpeggio[i], 0.5});
    for (double note : {72.0, 76.0, 79.0, 84.0})
        play(b, chord, {0.5, 0.75, note, 0.28});
    play(b, bass, {0.5, 0.75, 48.0, 0.5});  // C3
    play(b, chime, {0.5, 0.8, 88.0, 0.25}); // E6 glint on the chord
    return finishOneShot(std::move(b), 0.7, 0.002, 0.05);
}

Buffer knife() {
    static constexpr double kRatio[] = {1.0, 2.31, 3.73, 5.18, 6.42, 8.09};
    static constexpr double kGain[] = {0.9, 0.7, 0.55, 0.4, 0.3, 0.25};
    static constexpr double kDecayPerS[] = {9.0, 13.0, 17.0, 23.0, 29.0, 37.0};
    constexpr double kBaseHz = 740.0;
    Buffer b(samplesFor(0.35));
    Noise noise(0x6B41FEu);
    Svf hiss;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = timeOf(i);
        double s = 0.0;
        for (int p = 0; p < 6; ++p) {
            const double hz = kBaseHz * kRatio[p];
            // A copy 0.4 % sharp makes each partial shimmer like a struck blade.
            s += kGain[p] * std::exp(-kDecayPerS[p] * t) * (sine(hz, t) + sine(hz * 1.004, t));
        }
        s += 1.2 * hiss.process(noise.white(), 3500.0, 0.8).high * std::exp(-t / 0.004);
        b[i] = s;
    }
    return finishOneShot(std::move(b), 0.7, 0.0005, 0.03);
}

Buffer click() {
    Buffer b(samplesFor(0.05));
    Noise noise(0xC11C4u);
    Svf tick;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = timeOf(i);
        b[i] = sine(2000.0, t) * std::exp(-t / 0.006) +
               0.3 * sine(900.0, t) * std::exp(-t / 0.012) +
               0.5 * tick.process(noise.white(), 4000.0, 1.0).band * std::exp(-t / 0.002);
    }
    return finishOneShot(std::move(b), 0.6, 0.0008, 0.005);
}

// A soft poof and a falling two-note "uh-oh": the attempt is over, without sounding harsh.
Buffer miss() {
    constexpr double kLengthS = 0.45;
    Buffer b(samplesFor(kLengthS));
    Noise noise(0x9055F00Du);
    Svf poof;
    const Voice sigh{triangle, 0.006, 0.25, 0.0, 0.12};
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = timeOf(i);
        // Air pushed out: low-passed noise whose cutoff falls as the puff spreads.
        const double cutoffHz = 200.0 + 2200.0 * std::exp(-t / 0.05);
        b[i] = 0.9 * poof.process(noise.white(), cutoffHz, 0.7).low * std::exp(-t / 0.06);
    }
    play(b, sigh, {0.05, 0.12, 67.0, 0.35}); // G4
    play(b, sigh, {0.17, 0.22, 62.0, 0.35}); // D4
    return finishOneShot(std::move(b), 0.6, 0.002, 0.05);
}

// A rope cut: a short rising swish of air, then a bright snip and the slack rope's falling twang.
Buffer cut() {
    constexpr double kLengthS = 0.28;
    constexpr double kSnipAtS = 0.07; // end of the swish, where the blade meets the rope
    Buffer b(samplesFor(kLengthS));
    Noise noise(0xC07C07u);
    Svf air, snip;
    double phase = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = timeOf(i);
        double s = 0.0;
        if (t < kSnipAtS) {
            const double u = t / kSnipAtS;
            s += 0.6 * u * u * air.process(noise.white(), 1200.0 + 3800.0 * u, 1.4).band;
        }
        if (t >= kSnipAtS) {
            const double k = t - kSnipAtS;
            // The snip: a high click of filtered noise and a short metallic ping.
            s += 1.1 * snip.process(noise.white(), 5200.0, 1.2).band * std::exp(-k / 0.004);
            s += 0.35 * sine(3100.0, k) * std::exp(-k / 0.012);
            // The twang: a low tone sliding down as the cut ends spring apart.
            const double hz = 180.0 + 260.0 * std::exp(-k / 0.03);
            phase += kTwoPi * hz / kRateHz;
            s += 0.5 * std::sin(phase) * std::exp(-k / 0.06);
        }
        b[i] = s;
    }
    return finishOneShot(std::move(b), 0.7, 0.002, 0.03);
}

// ---- Music ----

// 6 bars of 3/4 at 90 bpm = exactly 12 s. Rendered circularly, so every tail that runs past
// the end sounds again at the start; the loop is then turned to begin on a rising zero crossing.
Buffer backgroundLoop() {
    constexpr double kBpm = 90.0;
    constexpr double kBeatsPerBar = 3.0;
    constexpr int kBars = 6;
    const double barS = kBeatsPerBar * 60.0 / kBpm;
    Buffer b(samplesFor(kBars * barS));

    const Voice pad{[](double hz, double t) { return sine(hz, t) + 0.2 * triangle(hz, t); },
                    0.5,
                    3.0,
                    0.7,
                    0.6,
                    0.002};
    const Voice bass{triangle, 0.02, 1.0, 0.4, 0.3};
    const Voice melody{
        [](double hz, double t) { return triangle(hz, t) + 0.3 * sine(2.0 * hz, t); }, 0.012, 0.45,
        0.15, 0.25};

    // C, Am, F, G, C, G: the last bar leads back into the first.
    const double chords[kBars][3] = {{60, 64, 67}, {57, 60, 64}, {57, 60, 65},
                                     {59, 62, 67}, {60, 64, 67}, {59, 62, 67}};
    const double roots[kBars] = {48, 45, 41, 43, 48, 43};
    for (int bar = 0; bar < kBars; ++bar) {
        for (double note : chords[bar])
            play(b, pad, {bar * barS, barS, note, 0.12}, true);
        play(b, bass, {bar * barS, barS * 0.9, roots[bar], 0.2}, true);
    }
    // C major pentatonic (C D E G A).
    const std::vector<Step> tune = {
        {0, 1, 76},    {1, 1, 79},      {2, 1, 81},  {3, 1.5, 79}, {4.5, 0.5, 76}, {5, 1, 74},
        {6, 1, 72},    {7, 1, 74},      {8, 1, 76},  {9, 2, 74},   {11, 1, 67},    {12, 1, 76},
        {13, 0.5, 79}, {13.5, 0.5, 81}, {14, 1, 84}, {15, 1, 81},  {16, 1, 79},    {17, 1, 74},
    };
    playSteps(b, melody, tune, kBpm, 0.28, 0.9, true);

    normalize(b, 0.5);
    size_t start = 1;
    while (start < b.size() && !(b[start - 1] < 0.0 && b[start] >= 0.0))
        ++start;
    if (start < b.size())
        std::rotate(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(start), b.end());
    return b;
}

// A music box in G major pentatonic, 100 bpm: two bars and a held last note.
Buffer musicBoxTune() {
    constexpr double kBpm = 100.0;
    Buffer b(samplesFor(6.0));
    const Voice box{tine, 0.003, 0.6, 0.0, 0.3};
    const Voice pad{sine, 0.3, 2.0, 0.6, 0.5, 0.002};
    const Voice bass{sine, 0.02, 0.8, 0.3, 0.4};
    const std::vector<Step> tune = {
        {0, 0.5, 83}, {0.5, 0.5, 86}, {1, 0.5, 83}, {1.5, 0.5, 81}, {2, 1, 79},
        {3, 0.5, 76}, {3.5, 0.5, 79}, {4, 0.5, 81}, {4.5, 0.5, 83}, {5, 1, 88},
        {6, 0.5, 86}, {6.5, 0.5, 83}, {7, 1, 81},   {8, 1.5, 79},
    };
    playSteps(b, box, tune, kBpm, 0.35, 1.0);
    playSteps(b, pad,
              {{0, 4, 67},
               {0, 4, 71},
               {4, 2, 67},
               {4, 2, 72},
               {6, 2, 66},
               {6, 2, 69},
               {8, 1.5, 67},
               {8, 1.5, 71}},
              kBpm, 0.1, 1.0);
    playSteps(b, bass, {{0, 4, 43}, {4, 2, 48}, {6, 2, 50}, {8, 1.5, 43}}, kBpm, 0.25, 0.95);
    return finishOneShot(std::move(b), 0.6, 0.005, 0.4);
}

// A soft square lead over a walking triangle bass in D major pentatonic, 120 bpm, 3 bars.
Buffer walkingTune() {
    constexpr double kBpm = 120.0;
    Buffer b(samplesFor(6.0));
    const Voice lead{softSquare, 0.015, 0.4, 0.45, 0.2};
    const Voice pad{[](double hz, double t) { return sine(hz, t) + 0.15 * triangle(hz, t); },
                    0.25,
                    2.0,
                    0.6,
                    0.4,
                    0.0025};
    const Voice bass{triangle, 0.01, 0.3, 0.5, 0.1};
    const std::vector<Step> tune = {
        {0, 1, 78},   {1, 0.5, 81},   {1.5, 0.5, 83}, {2, 1, 81}, {3, 1, 78},
        {4, 1.5, 76}, {5.5, 0.5, 74}, {6, 1, 76},     {7, 1, 71}, {8, 1, 69},
        {9, 0.5, 71}, {9.5, 0.5, 74}, {10, 1.6, 74},
    };
    playSteps(b, lead, tune, kBpm, 0.3, 0.85);
    // D | Bm G | A D
    playSteps(b, pad,
              {{0, 4, 62},
               {0, 4, 66},
               {0, 4, 69},
               {4, 2, 59},
               {4, 2, 62},
               {4, 2, 66},
               {6, 2, 59},
               {6, 2, 62},
               {6, 2, 67},
               {8, 2, 61},
               {8, 2, 64},
               {8, 2, 69},
               {10, 1.6, 62},
               {10, 1.6, 66},
               {10, 1.6, 69}},
              kBpm, 0.09, 1.0);
    playSteps(b, bass,
              {{0, 1, 50},
               {1, 1, 57},
               {2, 1, 54},
               {3, 1, 57},
               {4, 1, 47},
               {5, 1, 54},
               {6, 1, 43},
               {7, 1, 50},
               {8, 1, 45},
               {9, 1, 52},
               {10, 1.6, 50}},
              kBpm, 0.3, 0.85);
    return finishOneShot(std::move(b), 0.6, 0.005, 0.3);
}

// ---- Output ----

void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

bool writeWav(const std::filesystem::path& path, const Buffer& samples) {
    constexpr uint32_t kBytesPerSample = 2;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * kBytesPerSample);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, kRateHz);
    put32(out, kRateHz * kBytesPerSample);
    put16(out, kBytesPerSample);
    put16(out, 16);
    out += "data";
    put32(out, dataBytes);
    for (double s : samples) {
        const long q = std::clamp(std::lround(s * 32767.0), -32767L, 32767L);
        put16(out, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(q))));
    }
    std::ofstream file(path, std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds <output dir>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "make_sounds: cannot create %s: %s\n", dir.c_str(),
                     ec.message().c_str());
        return 1;
    }

    struct Clip {
        const char* name;
        std::function<Buffer()> make;
    };
    const Clip clips[] = {
        {"swipe.wav", swipe},
        {"collision1.wav",
         [] {
             return thud({0.25, 150.0, 62.0, 1500.0, 0xB0771E01u});
         }},
        {"collision2.wav",
         [] {
             return thud({0.22, 220.0, 90.0, 2600.0, 0xB0771E02u});
         }},
        {"collision3.wav",
         [] {
             return thud({0.3, 115.0, 46.0, 900.0, 0xB0771E03u});
         }},
        {"ss.wav", sparkle},
        {"win.wav", fanfare},
        {"knife.wav", knife},
        {"bgm.wav", backgroundLoop},
        {"click.wav", click},
        {"miss.wav", miss},
        {"music1.wav", musicBoxTune},
        {"music2.wav", walkingTune},
        {"cut.wav", cut},
    };
    for (const Clip& clip : clips) {
        const Buffer samples = clip.make();
        if (!writeWav(dir / clip.name, samples)) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", (dir / clip.name).c_str());
            return 1;
        }
        std::printf("%-15s %6.3f s\n", clip.name, timeOf(samples.size()));
    }
    return 0;
}

#pragma once
// Device services: vibration, the system language and a seeded random source.

#include <cstdint>
#include <string>

namespace host {

class Trace;

/// A small, fully specified generator (PCG32), so random sequences are the same on every
/// platform and standard library.
class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    uint32_t next();
    /// Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive);
    /// Uniform float in [0, 1).
    float unit();

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

class Device {
public:
    void setTrace(Trace* trace) { trace_ = trace; }

    /// One short vibration. Recorded (count and trace); the window build also drives SDL haptics.
    void vibrate();
    int vibrationCount() const { return vibrations_; }

    /// BCP 47 tag such as "en", "zh-CN", "zh-Hant".
    const std::string& language() const { return language_; }
    void setLanguage(std::string tag) { language_ = std::move(tag); }
    /// Chinese, Chinese (Simplified) or Chinese (Traditional): any tag whose language is "zh".
    bool isChinese() const;

    Random& random() { return random_; }

private:
    Trace* trace_ = nullptr;
    int vibrations_ = 0;
    std::string language_ = "en";
    Random random_;
};

} // namespace host

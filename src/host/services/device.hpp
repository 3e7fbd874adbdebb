#pragma once
// Device services: vibration, the system language and a seeded random source.

#include <cstdint>
#include <string>

struct _SDL_Haptic; // SDL's haptic device, kept opaque here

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
    Device() = default;
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    void setTrace(Trace* trace) { trace_ = trace; }

    /// Lets vibrate() reach the hardware: the first SDL haptic device rumbles, or, without one,
    /// an info line "Vibrate" is logged. Off by default, so headless runs and their traces are
    /// the same on every machine. Turning it off closes the haptic device.
    void enableHardware(bool on);
    bool hardwareEnabled() const { return hardware_; }
    /// True while a haptic device is open (hardware enabled and one was found).
    bool hasHaptics() const { return haptic_ != nullptr; }

    /// One short vibration. Always recorded (count and trace line); see enableHardware.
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
    bool hardware_ = false;
    bool hapticSubsystem_ = false; // SDL_INIT_HAPTIC taken by enableHardware
    _SDL_Haptic* haptic_ = nullptr;
    int vibrations_ = 0;
    std::string language_ = "en";
    Random random_;
};

} // namespace host

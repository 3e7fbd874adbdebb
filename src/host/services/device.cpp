/*
 * Supplies repeatable random numbers, vibration and the language test. Vibrations are counted and
 * traced first and reach SDL or the browser just when hardware is enabled, which keeps recorded
 * runs independent of the machine.
 */
#include "host/services/device.hpp"

#include <cctype>
#include <string>

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "host/log.hpp"
#include "host/services/trace.hpp"

namespace host {

void Random::reseed(uint64_t seed) {
    state_ = 0;
    // The increment must be odd for the generator to run through its full period. The shift loses
    // the seed's top bit, which the XOR into the state below brings back.
    inc_ = (seed << 1u) | 1u;
    next();
    state_ += 0x853c49e6748fea9bULL ^ seed;
    next();
}

uint32_t Random::next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // The mask turns a shift by 32, undefined for 32 bits, into 0 when rot is 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Subtracting in 64 bits avoids overflow for bounds such as INT_MIN and INT_MAX.
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps the distribution exactly uniform.
    uint32_t limit = static_cast<uint32_t>(-span) % span;
    // limit is 2^32 modulo span. For a span of 10 it is 6, leaving 4294967290 accepted values, a
    // multiple of 10.
    uint32_t r;
    do {
        r = next();
    } while (r < limit);
    return static_cast<int>(minInclusive + static_cast<int64_t>(r % span));
}

float Random::unit() {
    // A float holds 24 bits exactly, so the largest result is 16777215/16777216 and never rounds
    // up to 1.
    return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f);
}

namespace {
constexpr float kRumbleStrength = 0.5f; // 0..1
constexpr Uint32 kRumbleMilliseconds = 120;
} // namespace

Device::~Device() {
    enableHardware(false);
}

void Device::enableHardware(bool on) {
    if (on == hardware_) return;
    hardware_ = on;
    if (!on) {
        // The device must be closed before its subsystem is shut down.
        if (haptic_) SDL_HapticClose(haptic_);
        haptic_ = nullptr;
        if (hapticSubsystem_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
        hapticSubsystem_ = false;
        return;
    }
    hapticSubsystem_ = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    // hardware_ stays true without a device, so vibrate() still goes on to its fallbacks.
    if (!hapticSubsystem_ || SDL_NumHaptics() < 1) return;
    haptic_ = SDL_HapticOpen(0);
    if (haptic_ && SDL_HapticRumbleInit(haptic_) != 0) {
        log::warning(std::string("Vibration: the haptic device cannot rumble (") + SDL_GetError() +
                     ")");
        SDL_HapticClose(haptic_);
        haptic_ = nullptr;
    }
}

void Device::vibrate() {
    ++vibrations_;
    if (trace_) trace_->vibrate();
    if (!hardware_) return;
    if (haptic_ && SDL_HapticRumblePlay(haptic_, kRumbleStrength, kRumbleMilliseconds) == 0) return;
#ifdef __EMSCRIPTEN__
    // A phone's browser vibrates through the page (where it lets the page).
    if (EM_ASM_INT({ return navigator.vibrate && navigator.vibrate($0) ? 1 : 0; },
                   kRumbleMilliseconds))
        return;
#endif
    log::info("Vibrate");
}

bool Device::isChinese() const {
    if (language_.size() < 2) return false;
    bool zh = std::tolower(static_cast<unsigned char>(language_[0])) == 'z' &&
              std::tolower(static_cast<unsigned char>(language_[1])) == 'h';
    // The separator test accepts "zh-CN" but not a longer language code such as "zho".
    return zh && (language_.size() == 2 || language_[2] == '-' || language_[2] == '_');
}

} // namespace host

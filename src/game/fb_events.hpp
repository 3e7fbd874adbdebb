#pragma once
// Names of the analytics app events that the game reports, their parameter
// keys, and the number format used in their parameter texts.

#include <string>

namespace tossaro {

/// Event names of the game's own analytics events.
struct FBEventName {
    FBEventName() = delete;
    static constexpr const char* TimeDuration = "fb_mobile_level_time_duration";
    static constexpr const char* SkipLevel = "fb_mobile_skip_level";
    static constexpr const char* ScreenShot = "fb_mobile_screenshot";
};

/// Parameter keys of the game's own analytics events.
struct FBEventParameterName {
    FBEventParameterName() = delete;
    static constexpr const char* Duration = "fb_time";
    static constexpr const char* Skip = "fb_skip";
    static constexpr const char* SS = "fb_ss";
};

/// The level-achieved event and its parameter are names the analytics service itself defines.
inline constexpr const char* kLevelAchievedEvent = "fb_mobile_level_achieved";
inline constexpr const char* kLevelParameter = "fb_level";

/// A 32-bit float in its general decimal form with up to 7 significant digits and no trailing
/// zeros: 42.5 -> "42.5", 1/3 -> "0.3333333", 1e-5 -> "1E-05", 12345678 -> "1.234568E+07".
std::string generalFloatText(float value);

} // namespace tossaro

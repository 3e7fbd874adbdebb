#include "game/fb_events.hpp"

#include <cmath>
#include <cstdio>

namespace tossaro {

std::string generalFloatText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.0f) return "0"; // also for -0
    // %G switches to the exponent form below 1E-04 and from 1E+07 on, and drops trailing zeros.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(value));
    return buffer;
}

} // namespace tossaro

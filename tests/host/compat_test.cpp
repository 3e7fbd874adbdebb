// The stand-in for floating-point std::from_chars (the browser build's library has none) reads
// what the standard one reads, stops where it stops and refuses what it refuses.
#include "host/compat.hpp"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// Runs each listed text through fromCharsByStrtod and std::from_chars, as float and as double, and
// compares error code, stopping point and value. The name labels the test and the text is the
// input, whose end is found with strlen. The build running this needs a standard library with
// floating-point from_chars.
struct Case {
    const char* name;
    const char* text;
};

class FromCharsByStrtod : public testing::TestWithParam<Case> {};

template <class T> void expectSameAsStandard(const char* text) {
    const char* last = text + std::strlen(text);
    // Both start from the same marker, so a value written despite an error shows up.
    T ours = T(-7), standard = T(-7);
    auto a = host::detail::fromCharsByStrtod(text, last, ours);
    auto b = std::from_chars(text, last, standard);
    EXPECT_EQ(a.ec, b.ec) << text;
    EXPECT_EQ(a.ptr - text, b.ptr - text) << text;
    if (a.ec == std::errc() && b.ec == std::errc()) {
        // NaN compares unequal to itself, so EXPECT_EQ would fail on a correct result.
        if (std::isnan(standard))
            EXPECT_TRUE(std::isnan(ours)) << text;
        else
            EXPECT_EQ(ours, standard) << text;
    } else {
        EXPECT_EQ(ours, T(-7)) << text << ": a refused text leaves the value alone";
    }
}

TEST_P(FromCharsByStrtod, MatchesTheStandardOne) {
    expectSameAsStandard<float>(GetParam().text);
    expectSameAsStandard<double>(GetParam().text);
}

// GoogleTest accepts letters, digits and underscores in these names, and they must be unique, so a
// text such as "-3.5" cannot serve as its own name.
INSTANTIATE_TEST_SUITE_P(
    Texts, FromCharsByStrtod,
    testing::Values(Case{"integer", "42"}, Case{"negative", "-3.5"}, Case{"fraction", ".25"},
                    Case{"exponent", "1e3"}, Case{"trailing_text", "12px"},
                    Case{"trailing_dot", "7."}, Case{"exponent_without_digits", "2e"},
                    Case{"infinity", "inf"}, Case{"not_a_number", "nan"}, Case{"empty", ""},
                    Case{"minus_only", "-"}, Case{"plus_sign", "+1"}, Case{"leading_space", " 1"},
                    Case{"hexadecimal", "0x10"}, Case{"letters", "abc"},
                    Case{"too_large", "1e400"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace

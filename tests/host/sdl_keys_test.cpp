// The keys the game hears from SDL: the digit row drives the sound test panel, the keypad does
// not; the letters and keys the game uses come through, everything else is dropped.

#include <gtest/gtest.h>

#include <SDL.h>

#include <optional>

#include "host/loop/sdl_platform.hpp"

namespace {

using host::Key;

TEST(SdlKeys, OnlyTheDigitRowGivesDigitsAndOtherKeysAreDropped) {
    struct Case {
        SDL_Keycode sdl;
        std::optional<Key> key;
    };
    const Case cases[] = {
        {SDLK_1, Key::Num1},       {SDLK_4, Key::Num4},        {SDLK_7, Key::Num7},
        {SDLK_KP_1, std::nullopt}, {SDLK_KP_4, std::nullopt},  {SDLK_KP_7, std::nullopt},
        {SDLK_8, std::nullopt},    {SDLK_r, Key::R},           {SDLK_c, Key::C},
        {SDLK_SPACE, Key::Space},  {SDLK_ESCAPE, Key::Escape}, {SDLK_a, std::nullopt},
        {SDLK_LEFT, Key::Left},    {SDLK_RIGHT, Key::Right},   {SDLK_UP, Key::Up},
        {SDLK_DOWN, Key::Down},    {SDLK_RETURN, Key::Enter},  {SDLK_KP_ENTER, Key::Enter},
        {SDLK_TAB, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.sdl));
        EXPECT_EQ(host::keyFromSdl(c.sdl), c.key);
    }
}

} // namespace

// With the device language Chinese, no English word is left on any text the player can see:
// every Text widget of a level (start menu, HUD, option menu, win card, quit question, message)
// and of the final scene. The game's name is the one word allowed. (The house advert's words
// are checked with the advert service.)

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "game/quit_dialog.hpp"
#include "real_game.hpp"

namespace {

using namespace real;

const std::set<std::string> kAllowedWords = {"Tossaro"};

/// Runs of ASCII letters in a text.
std::vector<std::string> asciiWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char ch : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(ch))) {
            word += ch;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

class ChineseTexts : public RealGame {
public:
    /// Every Text of the scene, shown or hidden, with its English words other than the allowed.
    std::vector<std::string> englishLeft() {
        std::vector<std::string> found;
        for (const auto& o : engine().objects())
            if (auto* t = o->getComponent<host::Text>())
                for (const std::string& w : asciiWords(t->text))
                    if (!kAllowedWords.count(w)) found.push_back(o->path() + ": " + w);
        return found;
    }
    /// Shows every part of a level's screen once: menu, quit question, win card, a message.
    void showEverything() {
        startAndWaitForPlay();
        click(*ui().SettingButton);
        session->runFrames(20);
        click(*ui().Confirm);
        pressKey(host::Key::Escape);
        ASSERT_TRUE(tossaro::QuitDialog::IsOpen());
        pressKey(host::Key::Escape);
        gm().ScreenshotTaken(true);
        gm().CountCheck() = gm().checkCount;
        session->runFrames(30);
    }
    int textsWith(const std::string& needle) {
        int n = 0;
        for (const auto& o : engine().objects())
            if (auto* t = o->getComponent<host::Text>();
                t && t->text.find(needle) != std::string::npos)
                ++n;
        return n;
    }
};

TEST_F(ChineseTexts, NoEnglishWordIsLeftOnALevelScreen) {
    for (const char* level : {"level01", "level15"}) {
        SCOPED_TRACE(level);
        open(level, "zh-CN");
        EXPECT_EQ(englishLeft(), std::vector<std::string>{}) << "on the start menu";
        showEverything();
        EXPECT_EQ(englishLeft(), std::vector<std::string>{});
        EXPECT_EQ(textsWith("要退出游戏吗"), 1);
    }
}

TEST_F(ChineseTexts, TheSameWalkFindsTheEnglishTextsOnAnEnglishDevice) {
    open("level01", "en");
    EXPECT_EQ(textsWith("Tap to start"), 1);
    EXPECT_EQ(textsWith("LEVEL"), 1);
    showEverything();
    EXPECT_EQ(textsWith("Quit the game?"), 1);
    EXPECT_EQ(textsWith("Screenshot saved"), 1);
    EXPECT_EQ(textsWith("Perfect!"), 1);
}

TEST_F(ChineseTexts, NoEnglishWordIsLeftOnTheFinalScene) {
    for (const char* language : {"zh-CN", "zh-TW"}) {
        SCOPED_TRACE(language);
        open("final", language);
        session->runFrames(2);
        pressKey(host::Key::Escape);
        EXPECT_EQ(englishLeft(), std::vector<std::string>{});
    }
}

} // namespace

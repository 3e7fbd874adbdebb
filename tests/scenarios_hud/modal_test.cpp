// Modals of the level screen on the game's own content: while the option menu, the quit
// question or the win card is open no swipe throws and the level does not start under it; the
// Escape key closes the menu first, then opens and closes the quit question.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/quit_dialog.hpp"
#include "real_game.hpp"
#include "support/scene_list.hpp"

namespace {

using namespace real;
using tossaro::QuitDialog;

class Modal : public RealGame {
public:
    QuitDialog& quit() { return *QuitDialog::instance; }
    host::Vec3 throwablePosition() { return gm().GOHolder.back()->position(); }
    bool menuOnScreen() {
        return ui().SettingMenu->anchoredPosition.y < GameManager::kOptionClosed.y * 0.5f;
    }
};

TEST_F(Modal, OnLevel1TheHintEventDoesNotStartPlayUnderTheOptionMenu) {
    open("level01");
    tap();
    // The start menu slides away; the hint's event comes later.
    ASSERT_TRUE(
        session->runUntil([&] { return ui().InitMenu->anchoredPosition.x < -1199.0f; }, 300));
    ASSERT_FALSE(gm().IsTutShowed());
    click(*ui().SettingButton);
    ASSERT_TRUE(gm().optionMenuOpen);

    ASSERT_TRUE(session->runUntil([&] { return gm().IsTutShowed(); }, 300))
        << "the hint animation calls its event";
    EXPECT_FALSE(gm().IsStarted()) << "play waits for the menu to close";
    session->runFrames(10);
    host::Vec3 before = throwablePosition();
    recordedSwipe();
    session->runFrames(60);
    EXPECT_EQ(count(clips(), "swipe"), 0);
    EXPECT_NEAR(throwablePosition().x, before.x, 0.01f);

    ASSERT_TRUE(menuOnScreen());
    click(*ui().Confirm);
    EXPECT_TRUE(gm().IsStarted());
    EXPECT_FALSE(gm().optionMenuOpen);
    recordedSwipe();
    session->runFrames(30);
    EXPECT_EQ(count(clips(), "swipe"), 1) << "after the menu the same swipe throws";
}

struct ModalCase {
    const char* name;
    std::function<void(Modal&)> openModal;
};

TEST_F(Modal, NoSwipeThrowsUnderAnyModal) {
    const ModalCase cases[] = {
        {"option menu", [](Modal& t) { t.click(*t.ui().SettingButton); }},
        {"quit question", [](Modal& t) { t.pressKey(host::Key::Escape); }},
        // A Bottle level spawns its next bottle on the platform when the first check counts,
        // right under the win card.
        {"win card",
         [](Modal& t) {
             t.gm().CountCheck() = t.gm().checkCount;
             t.session->runFrames(40);
             ASSERT_EQ(t.gm().GOHolder.size(), 2u);
             ASSERT_TRUE(t.gm().CanThrow());
         }},
    };
    for (const ModalCase& c : cases) {
        SCOPED_TRACE(c.name);
        open("level10");
        startAndWaitForPlay();
        c.openModal(*this);
        ASSERT_TRUE(gm().ModalOpen());
        host::Vec3 before = throwablePosition();
        recordedSwipe();
        session->runFrames(60);
        EXPECT_EQ(count(clips(), "swipe"), 0);
        EXPECT_NEAR(throwablePosition().x, before.x, 0.01f);
        EXPECT_NEAR(throwablePosition().y, before.y, 0.05f);
    }
}

TEST_F(Modal, ClosingTheQuitQuestionOnTheStartMenuDoesNotStartTheLevel) {
    open("level10");
    pressKey(host::Key::Escape);
    ASSERT_TRUE(quit().shown());
    click(*quit().no);
    EXPECT_FALSE(quit().shown());
    EXPECT_TRUE(gm().DoOnce) << "the release on No is not the start tap";
    EXPECT_TRUE(gm().GOHolder.empty());
    session->runFrames(5);
    tap();
    EXPECT_FALSE(gm().DoOnce);
    EXPECT_EQ(gm().GOHolder.size(), 1u);
}

TEST_F(Modal, EscapeClosesTheMenuFirstThenOpensAndClosesTheQuitQuestion) {
    const std::string tenth = testing_support::shippedSceneAt(10); // level 10 of the run
    open(tenth);
    startAndWaitForPlay();
    host::Engine& e = engine();

    // With the menu open and another level browsed, Escape only closes the menu.
    gm().commonData->levels[9] = true;
    click(*ui().SettingButton);
    session->runFrames(20); // the menu slides in
    click(*ui().NextLevel);
    ASSERT_EQ(gm().levelNum, 11);
    pressKey(host::Key::Escape);
    session->runFrames(20);
    EXPECT_FALSE(gm().optionMenuOpen);
    EXPECT_FALSE(menuOnScreen());
    EXPECT_FALSE(quit().shown());
    EXPECT_EQ(e.activeSceneName(), tenth) << "Escape cancels the browsing";
    EXPECT_EQ(gm().levelNum, 10);
    EXPECT_TRUE(gm().IsStarted());

    pressKey(host::Key::Escape);
    EXPECT_TRUE(quit().shown());
    pressKey(host::Key::Escape);
    EXPECT_FALSE(quit().shown());
    EXPECT_FALSE(e.quitRequested());

    pressKey(host::Key::Escape);
    click(*quit().yes);
    EXPECT_TRUE(e.quitRequested());
}

TEST_F(Modal, TheFinalSceneAsksBeforeQuittingToo) {
    open("final");
    pressKey(host::Key::Escape);
    ASSERT_NE(QuitDialog::instance.get(), nullptr);
    EXPECT_TRUE(quit().shown());
    click(*quit().yes);
    EXPECT_TRUE(engine().quitRequested());
}

} // namespace

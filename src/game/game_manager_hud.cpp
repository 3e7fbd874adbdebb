// The level controller's HUD operations: binding the widgets, the level
// titles, the option menu, the two switches, the white flash of the win and
// the screenshot button.

#include <optional>
#include <string>

#include "game/fb_events.hpp"
#include "game/game_manager.hpp"
#include "game/screenshot_handler.hpp"
#include "game/ui_texts.hpp"
#include "host/hot.hpp"
#include "host/loop/engine.hpp"
#include "host/services/analytics.hpp"
#include "host/services/device.hpp"
#include "host/store/settings_store.hpp"
#include "host/ui/tween.hpp"

namespace tossaro {

// Connects the HUD's buttons to the controller and keeps its texts, pictures and overlays in step
// with the controller's state. UIBind attaches the handlers and sets levelNum to the loaded scene;
// from then on levelNum is the level shown in the option menu, and closing the menu loads it if it
// differs from sceneBuildIndex. Switch presses go through flipSwitch into the settings store and
// commonData, from which Toggle picks the pictures. Messages and flashes run as sequences over
// several frames, so they fetch the widgets again after each wait.
void GameManager::UIBind() {
    UIHolder* ui = uiHolder.get();
    bool chinese = engine().device().isChinese();
    if (ui && ui->MainTitle) ui->MainTitle->text = "Tossaro";
    if (ui && ui->skipText) ui->skipText->text = chinese ? "跳过" : "SKIP";

    if (ui) {
        // Through a handle: a handler never runs on a controller that is gone.
        host::Ref<GameManager> self(this);
        // A button the level lacks is skipped. The inner lambda copies the handle, because the
        // outer reference to self ends with UIBind while the handler stays with the button.
        auto attach = [&self](const host::Ref<host::Button>& button,
                              void (GameManager::*handler)()) {
            if (host::Button* b = button.get())
                b->addHandler([self, handler] {
                    if (GameManager* gm = self.get()) (gm->*handler)();
                });
        };
        attach(ui->FinishLevel, &GameManager::NextLevel);
        attach(ui->Skip, &GameManager::SkipLevel);
        attach(ui->SettingButton, &GameManager::ShowOption);
        attach(ui->Confirm, &GameManager::HideOption);
        attach(ui->LastLevel, &GameManager::LastScene);
        attach(ui->NextLevel, &GameManager::NextScene);
        attach(ui->Vibrate, &GameManager::VibrateToggle);
        attach(ui->Sound, &GameManager::SoundToggle);
        attach(ui->ScreenShot, &GameManager::TakeScreenShot);
        attach(ui->Restart, &GameManager::Restart);
        attach(ui->Assist, &GameManager::AssistToggle);
    }

    levelNum = sceneBuildIndex;
    if (ui && ui->levelNumber) ui->levelNumber->text = std::to_string(levelNum);
    if (ui && ui->levelText) ui->levelText->text = std::to_string(levelNum);
    ShowSubTitle();
}

// Looks the scene name up in the title table, in the device's language. Without a widget or a
// table nothing is written.
void GameManager::showTitle(const std::string& name, const host::Ref<host::Text>& widget) {
    host::Text* text = widget.get();
    if (!text || !levelNames) return;
    // No matching row leaves the text the level data gave the widget.
    if (std::optional<std::string> title = levelNames->titleOf(name, engine().device().isChinese()))
        text->text = *title;
}

void GameManager::ShowSubTitle() {
    if (UIHolder* ui = uiHolder.get()) showTitle(sceneName, ui->SubTitle);
}

void GameManager::ShowDes() {
    if (UIHolder* ui = uiHolder.get()) showTitle(sceneName, ui->Description);
}

// Used while browsing, when the title wanted is that of another scene than the loaded one. The
// index is checked before the cast result is used, so a negative or too large number leaves the
// old title.
void GameManager::ShowDes(int32_t buildIndex) {
    const auto& scenes = engine().content().scenes();
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= scenes.size()) return;
    std::optional<std::string> name =
        sceneNameFromStoredPath(scenes[static_cast<size_t>(buildIndex)].storedPath);
    if (!name) return;
    if (UIHolder* ui = uiHolder.get()) showTitle(*name, ui->Description);
}

void GameManager::ShowOption() {
    UIHolder* ui = uiHolder.get();
    if (ui && ui->SettingMenu)
        engine().tweens().play(
            host::TweenSystem::moveTo(ui->SettingMenu.get(), kOptionOpen, kOptionSlideSeconds));
    ShowDes();
    // The forward button is white only if the shown level is finished, the same condition under
    // which NextScene moves on.
    showForward(levelFinished(levelNum));
    showFinishedMark();
    // Throwables ignore the pointer while the menu is open.
    isStarted = false;
    optionMenuOpen = true;
}

void GameManager::HideOption() {
    UIHolder* ui = uiHolder.get();
    if (ui && ui->SettingMenu)
        engine().tweens().play(
            host::TweenSystem::moveTo(ui->SettingMenu.get(), kOptionClosed, kOptionSlideSeconds));
    // Level numbers are build indices, so levelNum can be passed on as it is. Opened in scene 3
    // and browsed to 5, the menu loads scene 5; still at 3, it loads nothing.
    if (levelNum != sceneBuildIndex) engine().loadScene(levelNum);
    isStarted = true;
    doubleCheck = false;
    optionMenuOpen = false;
}

void GameManager::CancelOption() {
    // Must come before HideOption: with levelNum equal to sceneBuildIndex again, the comparison
    // there finds no browsed level to load.
    levelNum = sceneBuildIndex;
    if (UIHolder* ui = uiHolder.get(); ui && ui->levelNumber)
        ui->levelNumber->text = std::to_string(levelNum);
    HideOption();
}

void GameManager::showFinishedMark() {
    if (UIHolder* ui = uiHolder.get(); ui && ui->levelFinishedMark)
        ui->levelFinishedMark->setActive(levelFinished(levelNum));
}

// Flips the stored value, not the shared one, then copies the result to the shared flag: a stored
// 1 becomes 0 and the flag false. A null flag still lets the setting change.
void GameManager::flipSwitch(const char* key, bool* shared) {
    host::SettingsStore& store = engine().settings();
    int32_t stored = store.get(key);
    // Any value other than 0 or 1 is left alone.
    if (stored != 0 && stored != 1) return;
    bool on = stored == 0;
    store.set(key, on ? 1 : 0);
    if (shared) *shared = on;
}

void GameManager::VibrateToggle() {
    flipSwitch("Vibrate", commonData ? &commonData->VibrateOn : nullptr);
}

void GameManager::SoundToggle() {
    flipSwitch("Sound", commonData ? &commonData->soundOn : nullptr);
}

void GameManager::AssistToggle() {
    bool before = AssistMode();
    flipSwitch("Assist", commonData ? &commonData->assistOn : nullptr);
    // Equal values mean that nothing was switched, as without commonData or with a stored value
    // other than 0 or 1, so no message is due.
    if (AssistMode() == before) return;
    // The switch's picture alone does not say what changed: a line says how to aim now.
    ShowMessage((AssistMode() ? ui_text::kAssistOn : ui_text::kAssistOff)
                    .in(engine().device().isChinese()));
}

void GameManager::TakeScreenShot() {
    engine().analytics().logEvent(
        FBEventName::ScreenShot, 1.0,
        {{FBEventParameterName::SS, "Take ScreenShot " + std::to_string(sceneBuildIndex)}});
    ScreenshotHandler::TakeScreenshot_Static(kScreenshotWidth, kScreenshotHeight);
}

// Draws what the previous call recorded, then records the current settings at the end. If a press
// turns sound off before this frame's call, this call still draws "on" and stores false, and the
// next one draws "off".
HOST_HOT void GameManager::Toggle() {
    UIHolder* ui = uiHolder.get();
    if (!ui || !commonData) return;
    auto show = [](const host::Ref<host::Button>& button, host::Ref<host::Image>& image,
                   const std::string& picture) {
        if (!button) return;
        // The cached image is looked up again when it is gone or belongs to another object than
        // the button.
        if (!image || &image->gameObject() != &button->gameObject())
            image = button->gameObject().getComponent<host::Image>();
        if (image && image->sprite != picture) image->sprite = picture;
    };
    // The button handlers run before the updates of their frame: what a press changed shows
    // from the next frame on.
    if (!shownKnown) {
        shownVibrateOn = commonData->VibrateOn;
        shownSoundOn = commonData->soundOn;
        shownAssistOn = commonData->assistOn;
        shownKnown = true;
    }
    // Without both picture names the assist button keeps the sprite it has.
    const bool assistPictures = !ui->AssistOn.empty() && !ui->AssistOff.empty();
    // Skipped only while every picture is still there to have kept what it was given.
    auto kept = [](const host::Ref<host::Button>& button, const host::Ref<host::Image>& image) {
        return !button || (image && &image->gameObject() == &button->gameObject());
    };
    // Has to be worked out before the drawn flags are overwritten below, or it would compare the
    // new values with themselves.
    bool same = drawnKnown && drawnVibrateOn == shownVibrateOn && drawnSoundOn == shownSoundOn &&
                drawnAssistOn == shownAssistOn && kept(ui->Vibrate, vibrateImage) &&
                kept(ui->Sound, soundImage) && (!assistPictures || kept(ui->Assist, assistImage));
    drawnVibrateOn = shownVibrateOn;
    drawnSoundOn = shownSoundOn;
    drawnAssistOn = shownAssistOn;
    drawnKnown = true;
    if (!same) {
        show(ui->Vibrate, vibrateImage, shownVibrateOn ? ui->VibreteOn : ui->VibreteOff);
        show(ui->Sound, soundImage, shownSoundOn ? ui->SoundOn : ui->SoundOff);
        if (assistPictures)
            show(ui->Assist, assistImage, shownAssistOn ? ui->AssistOn : ui->AssistOff);
    }
    shownVibrateOn = commonData->VibrateOn;
    shownSoundOn = commonData->soundOn;
    shownAssistOn = commonData->assistOn;
}

// Each step blends from the current colour, not from a fixed start, so the fade to transparent
// white is quick at first. With the default 0.02 and 10, progress grows by 0.002 a step, about 500
// steps, yet less than a tenth of the original difference remains after 50. smoothness must be
// above zero for the loop to end.
host::Sequence GameManager::FlashWhite() {
    float progress = 0.0f;
    float increment = smoothness / duration;
    const host::Color white{1.0f, 1.0f, 1.0f, 0.0f};
    while (progress < 1.0f) {
        UIHolder* ui = uiHolder.get();
        if (ui && ui->FlashWhite) {
            host::Color c = ui->FlashWhite->color;
            ui->FlashWhite->color = host::lerp(c, white, progress);
        }
        progress += increment;
        co_await host::waitSeconds(smoothness);
    }
}

void GameManager::ScreenshotTaken(bool saved) {
    bool chinese = engine().device().isChinese();
    if (saved) startSequence(cameraFlash());
    ShowMessage((saved ? ui_text::kScreenshotSaved : ui_text::kScreenshotFailed).in(chinese));
}

void GameManager::ShowMessage(const std::string& message) {
    UIHolder* ui = uiHolder.get();
    if (!ui || !ui->Message) return;
    ui->Message->text = message;
    // Raising the token outdates earlier timers. With messages at 0 s and 1 s, the first timer
    // wakes at 1.6 s, finds a newer token and stops; the second hides the text at 2.6 s.
    ui->Message->gameObject().setActive(true);
    // Only the newest message hides its widget.
    startSequence(hideMessageLater(++messageToken_));
}

host::Sequence GameManager::hideMessageLater(uint64_t token) {
    co_await host::waitSeconds(kMessageSeconds);
    if (token != messageToken_) co_return;
    if (UIHolder* ui = uiHolder.get(); ui && ui->Message)
        ui->Message->gameObject().setActive(false);
}

// Fades the alpha linearly from 0.9 to 0 over kCameraFlashSeconds; halfway, at 0.175 s, it is
// 0.45.
host::Sequence GameManager::cameraFlash() {
    UIHolder* ui = uiHolder.get();
    if (!ui || !ui->FlashWhite) co_return;
    ui->FlashWhite->gameObject().setActive(true);
    ui->FlashWhite->setEnabled(true);
    const host::Color start{1.0f, 1.0f, 1.0f, 0.9f};
    float elapsed = 0.0f;
    while (elapsed < kCameraFlashSeconds) {
        if (UIHolder* u = uiHolder.get(); u && u->FlashWhite) {
            host::Color c = start;
            c.a = start.a * (1.0f - elapsed / kCameraFlashSeconds);
            u->FlashWhite->color = c;
        }
        co_await host::nextFrame();
        elapsed += engine().clock().deltaTime();
    }
    // The loop ends on the first frame past the limit without drawing it, so the last faint white
    // is cleared here.
    if (UIHolder* u = uiHolder.get(); u && u->FlashWhite) u->FlashWhite->color.a = 0.0f;
}

} // namespace tossaro

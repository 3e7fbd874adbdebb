// The level controller's HUD operations: binding the widgets, the switch
// pictures and the white flash of the win.

#include "game/game_manager.hpp"

#include "host/loop/engine.hpp"
#include "host/services/device.hpp"

namespace tossaro {

void GameManager::UIBind() {
    UIHolder* ui = uiHolder.get();
    bool chinese = engine().device().isChinese();
    if (ui && ui->MainTitle) ui->MainTitle->text = "Tossaro";
    if (ui && ui->skipText) ui->skipText->text = chinese ? "跳过" : "SKIP";
    levelNum = sceneBuildIndex;
    if (ui && ui->levelNumber) ui->levelNumber->text = std::to_string(levelNum);
    if (ui && ui->levelText) ui->levelText->text = std::to_string(levelNum);
}

void GameManager::Toggle() {
    UIHolder* ui = uiHolder.get();
    if (!ui || !commonData) return;
    auto show = [](const host::Ref<host::Button>& button, const std::string& picture) {
        if (!button) return;
        if (host::Image* image = button->gameObject().getComponent<host::Image>()) image->sprite = picture;
    };
    show(ui->Vibrate, commonData->VibrateOn ? ui->VibreteOn : ui->VibreteOff);
    show(ui->Sound, commonData->soundOn ? ui->SoundOn : ui->SoundOff);
}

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

} // namespace tossaro

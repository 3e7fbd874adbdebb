/*
 * Binds each widget reference and sprite name of the HUD record to a content key spelled exactly
 * like its member; there is no other logic here.
 */
#include "game/ui_holder.hpp"

#include "host/content/fields.hpp"

namespace tossaro {

void UIHolder::visit(host::Fields& f) {
    // There is no require() call in this method, so nothing here insists that a widget is present;
    // code that uses a reference has to test it first.
    f.field("InitMenu", InitMenu);
    f.field("SettingMenu", SettingMenu);
    f.field("FinishMenu", FinishMenu);
    f.field("ProgressUI", ProgressUI);
    f.field("SettingGO", SettingGO);
    f.field("SettingButton", SettingButton);
    f.field("StartButton", StartButton);
    f.field("FinishLevel", FinishLevel);
    f.field("NextLevel", NextLevel);
    f.field("LastLevel", LastLevel);
    f.field("Vibrate", Vibrate);
    f.field("Sound", Sound);
    f.field("Confirm", Confirm);
    f.field("Skip", Skip);
    f.field("ScreenShot", ScreenShot);
    f.field("MainTitle", MainTitle);
    f.field("SubTitle", SubTitle);
    f.field("Description", Description);
    f.field("levelText", levelText);
    f.field("levelNumber", levelNumber);
    f.field("levelDes", levelDes);
    f.field("progressValue", progressValue);
    f.field("formLevel", formLevel);
    f.field("toLevel", toLevel);
    // These four are sprite names held as plain strings, not references. A key that is respelled
    // here must be respelled in the content too.
    f.field("VibreteOn", VibreteOn);
    f.field("VibreteOff", VibreteOff);
    f.field("SoundOn", SoundOn);
    f.field("SoundOff", SoundOff);
    f.field("FlashWhite", FlashWhite);
    f.field("BGImage", BGImage);
    f.field("skipText", skipText);
    f.field("Restart", Restart);
    f.field("WellDone", WellDone);
    // One key covers the whole list, and its order counts: first star to last.
    f.field("Stars", Stars);
    f.field("levelFinishedMark", levelFinishedMark);
    f.field("toLevelGoal", toLevelGoal);
    f.field("Message", Message);
    f.field("Assist", Assist);
    f.field("AssistOn", AssistOn);
    f.field("AssistOff", AssistOff);
}

} // namespace tossaro

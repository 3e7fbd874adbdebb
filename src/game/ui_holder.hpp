#pragma once
// The record of a level's HUD widgets, found by the level controller.

#include <string>
#include <vector>

#include "host/scene/component.hpp"
#include "host/scene/game_object.hpp"
#include "host/ui/widgets.hpp"

namespace tossaro {

class UIHolder final : public host::Component {
public:
    host::Ref<host::RectWidget> InitMenu;
    host::Ref<host::RectWidget> SettingMenu;
    host::Ref<host::RectWidget> FinishMenu;
    host::Ref<host::GameObject> ProgressUI;
    host::Ref<host::GameObject> SettingGO;
    host::Ref<host::Button> SettingButton;
    host::Ref<host::Button> StartButton;
    host::Ref<host::Button> FinishLevel;
    host::Ref<host::Button> NextLevel;
    host::Ref<host::Button> LastLevel;
    host::Ref<host::Button> Vibrate;
    host::Ref<host::Button> Sound;
    host::Ref<host::Button> Confirm;
    host::Ref<host::Button> Skip;
    host::Ref<host::Button> ScreenShot;
    host::Ref<host::Text> MainTitle;
    host::Ref<host::Text> SubTitle;
    host::Ref<host::Text> Description;
    host::Ref<host::Text> levelText;
    host::Ref<host::Text> levelNumber;
    host::Ref<host::Text> levelDes;
    host::Ref<host::Image> progressValue;
    host::Ref<host::Text> formLevel;
    host::Ref<host::Text> toLevel;
    std::string VibreteOn; // pictures (sprite names)
    std::string VibreteOff;
    std::string SoundOn;
    std::string SoundOff;
    host::Ref<host::Image> FlashWhite;
    host::Ref<host::Image> BGImage;
    host::Ref<host::Text> skipText;

    // Widgets of the player's feedback; each may be absent from a level's HUD.
    host::Ref<host::Button> Restart;                // restarts the level (like the R key)
    host::Ref<host::Text> WellDone;                 // the win card's line, by the stars earned
    std::vector<host::Ref<host::GameObject>> Stars; // the win card's stars, first to last
    host::Ref<host::GameObject> levelFinishedMark;  // option menu: the shown level is finished
    host::Ref<host::GameObject> toLevelGoal;        // progress bar: shown after the last level
    host::Ref<host::Text> Message;                  // a short message ("Screenshot saved")
    host::Ref<host::Button> Assist;                 // option menu: the tap-aiming switch
    std::string AssistOn;                           // its pictures (sprite names)
    std::string AssistOff;

    void visit(host::Fields& f) override;
};

} // namespace tossaro

#pragma once
// The Escape key and the quit question. Escape closes an open option menu first (staying in
// the level); with nothing open it shows "Quit the game?"; Escape again, or No, closes the
// question; Yes asks the engine to end the run. While the question shows it is modal: its dim
// layer takes the clicks, no swipe throws and the level does not start under it.

#include "host/scene/component.hpp"
#include "host/scene/game_object.hpp"
#include "host/ui/widgets.hpp"

namespace tossaro {

class QuitDialog final : public host::Component {
public:
    /// The question of the loaded scene (set on creation); empty when the scene has none.
    static host::Ref<QuitDialog> instance;

    host::Ref<host::GameObject> panel; // shown while the question is open
    host::Ref<host::Text> question;
    host::Ref<host::Text> yesLabel;
    host::Ref<host::Text> noLabel;
    host::Ref<host::Button> yes;
    host::Ref<host::Button> no;

    void visit(host::Fields& f) override;
    void onCreate() override;
    void onDestroy() override;
    void update() override;

    void Open();
    void Close();
    /// Yes: the run ends after this frame.
    void Quit();
    bool shown() const;
    /// Whether the loaded scene's question is open.
    static bool IsOpen();

private:
    void show(bool on);
};

} // namespace tossaro

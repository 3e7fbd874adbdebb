/*
 * Decides what the Escape key does and runs the question about quitting. The panel's active state
 * is the record of whether the question is open: Open() and Close() set it through show(), and
 * shown() and the static IsOpen() read it back. Creation fills in the texts, wires the two buttons
 * and hides the panel. Other code reaches the scene's dialog through the static handle, which is
 * set on creation and cleared on destruction.
 */
#include "game/quit_dialog.hpp"

#include "game/game_manager.hpp"
#include "game/ui_texts.hpp"
#include "host/content/fields.hpp"
#include "host/hot.hpp"
#include "host/loop/engine.hpp"
#include "host/services/ads.hpp"

namespace tossaro {

host::Ref<QuitDialog> QuitDialog::instance;

void QuitDialog::visit(host::Fields& f) {
    f.field("panel", panel);
    f.field("question", question);
    f.field("yesLabel", yesLabel);
    f.field("noLabel", noLabel);
    f.field("yes", yes);
    f.field("no", no);
    f.require(panel != nullptr, "panel", "the quit question needs its panel");
}

void QuitDialog::onCreate() {
    instance = host::Ref<QuitDialog>(this);
    bool chinese = engine().device().isChinese();
    if (host::Text* t = question.get()) t->text = ui_text::kQuitQuestion.in(chinese);
    if (host::Text* t = yesLabel.get()) t->text = ui_text::kQuitYes.in(chinese);
    if (host::Text* t = noLabel.get()) t->text = ui_text::kQuitNo.in(chinese);
    // The button handlers keep a Ref and test it at each click, so they do nothing when the dialog
    // can no longer be reached.
    host::Ref<QuitDialog> self(this);
    if (host::Button* b = yes.get())
        b->addHandler([self] {
            if (QuitDialog* d = self.get()) d->Quit();
        });
    if (host::Button* b = no.get())
        b->addHandler([self] {
            if (QuitDialog* d = self.get()) {
                d->Close();
                // The release that closed the question must not also start the level.
                d->engine().input().consumePointer();
            }
        });
    // Hides the panel whatever state the content gave it, so that the question starts closed.
    show(false);
}

void QuitDialog::onDestroy() {
    // A newer dialog may have taken over the handle by now; clearing it without this test would
    // make IsOpen() miss that one.
    if (instance.get() == this) instance.reset();
}

bool QuitDialog::shown() const {
    host::GameObject* p = panel.get();
    return p && p->activeSelf();
}

HOST_HOT bool QuitDialog::IsOpen() {
    QuitDialog* d = instance.get();
    return d && d->shown();
}

void QuitDialog::show(bool on) {
    if (host::GameObject* p = panel.get()) p->setActive(on);
}

void QuitDialog::Open() {
    show(true);
    // A press that began before the question opened must not throw once it closes.
    if (GameManager* gm = GameManager::Instance.get()) gm->DoubleCheck() = false;
}

void QuitDialog::Close() {
    show(false);
    // Open() cleared the flag only for presses from before the question; this covers those made
    // while it was showing.
    if (GameManager* gm = GameManager::Instance.get()) gm->DoubleCheck() = false;
}

void QuitDialog::Quit() {
    engine().requestQuit();
}

HOST_HOT void QuitDialog::update() {
    host::Engine& e = engine();
    // The order of the checks below sets the priority of the key: an open question, then an
    // advert, then the option menu, and last a new question. Each branch returns, so one press
    // does one thing.
    if (!e.input().keyPressed(host::Key::Escape)) return;
    if (shown()) {
        Close();
        return;
    }
    // An advert on screen keeps the keys to itself.
    if (e.ads().overlayShown()) return;
    if (GameManager* gm = GameManager::Instance.get(); gm && gm->optionMenuOpen) {
        gm->CancelOption();
        return;
    }
    Open();
}

} // namespace tossaro

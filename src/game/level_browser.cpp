/*
 * Lets the player page through the levels one at a time and start the shown one. levelNum is the
 * state everything hangs on: the first-frame setup chooses it, the back and forward handlers move
 * it, and each of these ends in show(), which updates the widgets from it. The finished flags in
 * the Common record and the length of the scene list together bound how far it can go.
 */
#include "game/level_browser.hpp"

#include <algorithm>

#include "game/game_manager.hpp"
#include "host/content/fields.hpp"
#include "host/loop/engine.hpp"

namespace tossaro {

void LevelBrowser::visit(host::Fields& f) {
    f.field("data", data);
    f.field("levelNames", levelNames);
    f.field("back", back);
    f.field("forward", forward);
    f.field("play", play);
    f.field("number", number);
    f.field("title", title);
    f.field("finishedMark", finishedMark);
    f.require(data != nullptr, "data", "the level browser needs the Common record");
}

int32_t LevelBrowser::levelCount() const {
    if (!data) return 0;
    // Only levels that the scene list holds: the final scene is not one.
    int32_t inList = engine().content().countScenesContaining("GameManager");
    // The smaller count wins: with 30 flags but 25 listed level scenes the answer is 25.
    return std::max(0, std::min(static_cast<int32_t>(data->levels.size()), inList));
}

bool LevelBrowser::finished(int32_t level) const {
    // Levels count from 1 and the flags from 0, so level 3 reads levels[2]. A level outside the
    // flags, or a missing record, counts as unfinished.
    return data && level >= 1 && level <= static_cast<int32_t>(data->levels.size()) &&
           data->levels[static_cast<size_t>(level - 1)];
}

void LevelBrowser::onFirstFrame() {
    levelNum = 1;
    // Searches downward so that the highest finished level wins even with gaps below it: with 1, 2
    // and 5 finished it opens on 5. With none finished it stays on 1.
    for (int32_t k = levelCount(); k >= 1; --k)
        if (finished(k)) {
            levelNum = k;
            break;
        }
    // The handlers hold a Ref and look the browser up at each click, so a click does nothing once
    // the Ref yields no browser.
    host::Ref<LevelBrowser> self(this);
    auto attach = [&self](const host::Ref<host::Button>& button, void (LevelBrowser::*handler)()) {
        if (host::Button* b = button.get())
            b->addHandler([self, handler] {
                if (LevelBrowser* lb = self.get()) (lb->*handler)();
            });
    };
    attach(back, &LevelBrowser::Back);
    attach(forward, &LevelBrowser::Forward);
    attach(play, &LevelBrowser::Play);
    show();
}

void LevelBrowser::Back() {
    levelNum = std::max(levelNum - 1, 1);
    show();
}

void LevelBrowser::Forward() {
    // The shown level must itself be finished: with levels 1 to 4 finished, 5 can be shown but not
    // passed.
    if (levelNum < levelCount() && finished(levelNum)) ++levelNum;
    show();
}

void LevelBrowser::Play() {
    // The check matters when levelCount() is 0: levelNum is still 1 then, and nothing may load.
    if (levelNum >= 1 && levelNum <= levelCount()) engine().loadScene(levelNum);
}

void LevelBrowser::show() {
    host::Engine& e = engine();
    if (host::Text* t = number.get()) t->text = std::to_string(levelNum);
    if (host::Text* t = title.get(); t && levelNames) {
        const auto& scenes = e.content().scenes();
        // levelNum indexes the scene list directly, without the minus one that the flags need.
        if (levelNum >= 0 && static_cast<size_t>(levelNum) < scenes.size())
            if (auto name = levelNames->titleOf(scenes[static_cast<size_t>(levelNum)].name,
                                                e.device().isChinese()))
                t->text = *name;
    }
    if (host::GameObject* mark = finishedMark.get()) mark->setActive(finished(levelNum));
    // The same condition as in Forward(), so the colour tells whether a press will move on; change
    // the two together.
    if (host::Button* b = forward.get())
        if (auto* image = b->gameObject().getComponent<host::Image>())
            image->color = levelNum < levelCount() && finished(levelNum)
                               ? GameManager::kForwardAllowed
                               : GameManager::kForwardBlocked;
}

} // namespace tossaro

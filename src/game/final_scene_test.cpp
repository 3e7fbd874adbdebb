/*
 * Fills the closing scene's texts in Chinese or English and, on replay, resets progress and starts
 * again at build index 1.
 */
#include "game/final_scene_test.hpp"

#include "host/content/fields.hpp"
#include "host/loop/engine.hpp"
#include "host/store/settings_store.hpp"

namespace tossaro {

void FinalSceneTest::visit(host::Fields& f) {
    f.field("data", data);
    f.field("GameOverText", GameOverText);
    f.field("ToBeContinued", ToBeContinued);
}

void FinalSceneTest::onFirstFrame() {
    bool chinese = engine().device().isChinese();
    if (host::Text* t = GameOverText.get()) t->text = chinese ? kGameOverChinese : kGameOverEnglish;
    if (host::Text* t = ToBeContinued.get())
        t->text = chinese ? kToBeContinuedChinese : kToBeContinuedEnglish;
}

void FinalSceneTest::Replay() {
    // Resets the entries but keeps the array's length, because levels index it by build index
    // minus one.
    if (data) data->levels.assign(data->levels.size(), false);
    // Unlike finishing a level, the replay lowers the stored progress on purpose.
    engine().settings().set("LevelIndex", 1);
    engine().loadScene(1);
}

} // namespace tossaro

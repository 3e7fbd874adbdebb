/*
 * Picks one of two content strings by the device language and writes it once, at creation, so a
 * later change of language does not reach the text.
 */
#include "game/localized_text.hpp"

#include "host/content/fields.hpp"
#include "host/loop/engine.hpp"
#include "host/scene/game_object.hpp"
#include "host/ui/widgets.hpp"

namespace tossaro {

void LocalizedText::visit(host::Fields& f) {
    f.field("english", english);
    f.field("chinese", chinese);
    // The Text has no field of its own, so its absence is reported under "english".
    f.require(gameObject().getComponent<host::Text>() != nullptr, "english",
              "needs a Text on the same object");
}

void LocalizedText::onCreate() {
    if (host::Text* t = gameObject().getComponent<host::Text>())
        t->text = engine().device().isChinese() ? chinese : english;
}

} // namespace tossaro

/*
 * Asks the device for its language once, on the first frame, and writes nothing when no text
 * widget is bound.
 */
#include "game/tutorial.hpp"

#include "host/content/fields.hpp"
#include "host/loop/engine.hpp"

namespace tossaro {

void Tutorial::visit(host::Fields& f) {
    f.field("blackBoardText", blackBoardText);
}

void Tutorial::onFirstFrame() {
    if (host::Text* text = blackBoardText.get())
        text->text = engine().device().isChinese() ? kChineseText : kEnglishText;
}

} // namespace tossaro

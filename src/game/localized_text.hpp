#pragma once
// A fixed text of the content in both languages: writes the English or the Chinese text into
// the Text on the same object when it is created, by the device language.

#include <string>

#include "host/scene/component.hpp"

namespace tossaro {

class LocalizedText final : public host::Component {
public:
    std::string english;
    std::string chinese;

    void visit(host::Fields& f) override;
    void onCreate() override;
};

} // namespace tossaro

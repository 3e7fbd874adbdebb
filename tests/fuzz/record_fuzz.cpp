// A record: the input replaces the shipped record its "type" names (Common when it names none
// of them) in a copy of the content; the boot scene, a level and the final scene then read it.

#include <cstdint>

#include <nlohmann/json.hpp>

#include "fuzz_support.hpp"

namespace {

constexpr const char* kRecords[] = {"Common", "LevelNames", "Sheet1"};
constexpr int kFrames = 3;

std::string recordFileFor(std::string_view text) {
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_object()) {
        auto type = doc.find("type");
        if (type != doc.end() && type->is_string())
            for (const char* name : kRecords)
                if (type->get<std::string>() == name) return name;
    }
    return "Common";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::asText(data, size);
    std::string file = "record/" + recordFileFor(text) + ".json";
    fuzz::replace(file, text);
    {
        tossaro::Session session(fuzz::sessionConfig());
        for (const char* scene : {"boot", "level02", "final"}) {
            session.openScene(scene);
            session.runFrames(kFrames);
        }
    }
    fuzz::restore(file);
    return 0;
}

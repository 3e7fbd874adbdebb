#pragma once
// The shipped scene list read without an engine: which scene the run opens at a build index.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

/// The name of the shipped scene at this build index (a level's number is its build index).
inline std::string shippedSceneAt(size_t buildIndex) {
    std::ifstream in(std::string(TOSSARO_CONTENT_DIR) + "/scenes.json");
    const nlohmann::json list = nlohmann::json::parse(in);
    return std::filesystem::path(list.at("scenes").at(buildIndex).get<std::string>())
        .stem()
        .string();
}

/// The level scenes of the shipped scene list in run order, read without an engine (for test
/// parameters, which are needed while the test program starts up).
inline std::vector<std::string> shippedLevelScenes() {
    std::ifstream in(std::string(TOSSARO_CONTENT_DIR) + "/scenes.json");
    const nlohmann::json list = nlohmann::json::parse(in);
    std::vector<std::string> out;
    for (const auto& path : list.at("scenes")) {
        std::string name = std::filesystem::path(path.get<std::string>()).stem().string();
        if (name.rfind("level", 0) == 0) out.push_back(name);
    }
    return out;
}

} // namespace testing_support

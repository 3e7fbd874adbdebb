#pragma once
// The shipped scene list read without an engine: which scene the run opens at a build index.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

/// The name of the shipped scene at this build index (a level's number is its build index).
inline std::string shippedSceneAt(size_t buildIndex) {
    std::ifstream in(std::string(TOSSARO_CONTENT_DIR) + "/scenes.json");
    const nlohmann::json list = nlohmann::json::parse(in);
    return std::filesystem::path(list.at("scenes").at(buildIndex).get<std::string>())
        .stem()
        .string();
}

} // namespace testing_support

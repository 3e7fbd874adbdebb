#pragma once
// Reading a run's trace in tests: the JSON lines of one kind, in order.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

/// The trace lines (from line `from` on) whose "kind" is `kind`, parsed.
inline std::vector<nlohmann::json> traceLinesOfKind(const std::vector<std::string>& lines,
                                                    const std::string& kind, size_t from = 0) {
    std::vector<nlohmann::json> out;
    for (size_t i = from; i < lines.size(); ++i) {
        nlohmann::json j = nlohmann::json::parse(lines[i]);
        if (j["kind"] == kind) out.push_back(std::move(j));
    }
    return out;
}

} // namespace testing_support

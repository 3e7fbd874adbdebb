#pragma once
// A parsed template file. Only the loader and the engine look inside.

#include <nlohmann/json.hpp>
#include <string>

namespace host {

class TemplateAsset {
public:
    std::string name;
    std::string file;      // for error messages
    nlohmann::json root;   // the object tree
    float rotation = 0.0f; // the root's own rotation, degrees
};

} // namespace host

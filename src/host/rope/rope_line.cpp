#include "host/rope/rope_line.hpp"

#include "host/content/fields.hpp"
#include "host/scene/game_object.hpp"

namespace host {

void RopeLine::visit(Fields& f) {
    f.field("width", width);
    f.field("sortingOrder", sortingOrder);
}

void RopeLine::update() {}

void RopeLine::addLink(GameObject* link) {
    if (link) links_.emplace_back(link);
}

void RopeLine::split(const std::string&, bool) {}

void RopeLine::collectChildren() {}

void RopeLine::rebuildPoints() {}

} // namespace host

#include "props/saw.hpp"

#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"

namespace tossaro {

void Saw::visit(host::Fields& f) {
    f.field("cutBacon", cutBacon);
    f.require(cutBacon != nullptr, "cutBacon", "a Saw needs the cut pieces to spawn");
    f.field("cutPos", cutPos);
}

void Saw::onTriggerEnter(host::Collider& other) {
    host::GameObject& link = other.gameObject();
    if (link.tag != "rope2D" || isCollided) return;
    isCollided = true;
    host::Vec3 at = link.position();
    // A link always hangs below its chain-link object; a lone tagged body goes by itself.
    host::GameObject* chain = link.parent();
    if (!chain) host::log::warning("Saw cut \"" + link.path() + "\", which has no parent object");
    engine().destroy(chain ? chain : &link);
    engine().instantiate(cutBacon, at, 0.0f);
}

} // namespace tossaro

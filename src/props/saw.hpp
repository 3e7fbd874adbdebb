#pragma once
// A saw that cuts the bacon: the first chain link that enters it replaces the
// whole chain-link object with a copy of `cutBacon`. Once a saw has cut, no saw
// cuts again until an end sensor clears the shared flag; the flag belongs to the
// program run, not to a level, and no reset of an attempt clears it.
//
// Only host headers here: the end sensor of the game library reads the flag
// without linking the props.

#include "host/content/fields.hpp"
#include "host/scene/component.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

class Saw final : public host::Component {
public:
    host::Prefab cutBacon;              // level data: the cut pieces that replace the bacon
    host::Ref<host::GameObject> cutPos; // level data; no behaviour reads it

    /// A saw has cut; shared by all saws of every level for the whole run. Cleared by EndCheck.
    inline static bool isCollided = false;

    void visit(host::Fields& f) override;
    void onTriggerEnter(host::Collider& other) override;
};

} // namespace tossaro

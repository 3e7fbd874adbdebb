/*
 * Pairs each of the engine's own component classes with a name in the shared registry that types()
 * returns. The names are strings spelled apart from the C++ types, so renaming a class leaves its
 * registered name as it was. Components that code attaches directly by type, such as the rope
 * builder's RopeTethers and RopeLine, are not in this list.
 */
#include "host/register.hpp"

#include "host/audio/sound_source.hpp"
#include "host/content/type_registry.hpp"
#include "host/draw/animation.hpp"
#include "host/draw/camera.hpp"
#include "host/draw/renderers.hpp"
#include "host/draw/trail.hpp"
#include "host/physics/components.hpp"
#include "host/softbody/soft_body.hpp"
#include "host/ui/canvas.hpp"
#include "host/ui/widgets.hpp"

namespace host {

void registerHostTypes() {
    TypeRegistry& t = types();
    t.component<Rigidbody>("Rigidbody");
    t.component<CircleCollider>("CircleCollider");
    t.component<BoxCollider>("BoxCollider");
    t.component<PolygonCollider>("PolygonCollider");
    t.component<HingeJoint>("HingeJoint");
    t.component<SpringJoint>("SpringJoint");
    t.component<DistanceJoint>("DistanceJoint");
    t.component<Camera>("Camera");
    t.component<SpriteRenderer>("SpriteRenderer");
    t.component<LineRenderer>("LineRenderer");
    t.component<TrailRenderer>("TrailRenderer");
    t.component<Animation>("Animation");
    t.component<SoftBody>("SoftBody");
    t.component<SoundSource>("SoundSource");
    t.component<RectWidget>("RectWidget");
    t.component<Image>("Image");
    t.component<Text>("Text");
    t.component<Button>("Button");
    t.component<Canvas>("Canvas");
}

} // namespace host

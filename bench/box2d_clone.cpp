#include "box2d_clone.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace bench {
namespace {

// Box2D lists put the newest item first; copying them oldest first keeps the creation order, and
// with it the proxy and solver order, of the source world.
template <class T> std::vector<T*> oldestFirst(T* newest) {
    std::vector<T*> items;
    for (T* item = newest; item; item = item->GetNext())
        items.push_back(item);
    std::reverse(items.begin(), items.end());
    return items;
}

} // namespace

std::unique_ptr<b2World> cloneWorld(b2World& from) {
    auto to = std::make_unique<b2World>(from.GetGravity());
    to->SetAllowSleeping(from.GetAllowSleeping());
    to->SetWarmStarting(from.GetWarmStarting());
    to->SetContinuousPhysics(from.GetContinuousPhysics());
    to->SetSubStepping(from.GetSubStepping());

    std::unordered_map<const b2Body*, b2Body*> copyOf;
    for (b2Body* b : oldestFirst(from.GetBodyList())) {
        b2BodyDef bd;
        bd.type = b->GetType();
        bd.position = b->GetPosition();
        bd.angle = b->GetAngle();
        bd.linearDamping = b->GetLinearDamping();
        bd.angularDamping = b->GetAngularDamping();
        bd.allowSleep = b->IsSleepingAllowed();
        bd.awake = b->IsAwake();
        bd.fixedRotation = b->IsFixedRotation();
        bd.bullet = b->IsBullet();
        bd.enabled = b->IsEnabled();
        bd.gravityScale = b->GetGravityScale();
        b2Body* c = to->CreateBody(&bd);
        for (b2Fixture* f : oldestFirst(b->GetFixtureList())) {
            b2FixtureDef fd;
            fd.shape = f->GetShape(); // cloned by CreateFixture
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.restitutionThreshold = f->GetRestitutionThreshold();
            fd.density = f->GetDensity();
            fd.isSensor = f->IsSensor();
            fd.filter = f->GetFilterData();
            c->CreateFixture(&fd);
        }
        // The engine sets the mass apart from the densities. The velocities go last: moving the
        // centre of mass of a spinning body changes its (centre of mass) velocity.
        if (bd.type == b2_dynamicBody) {
            b2MassData md;
            b->GetMassData(&md);
            c->SetMassData(&md);
        }
        c->SetLinearVelocity(b->GetLinearVelocity());
        c->SetAngularVelocity(b->GetAngularVelocity());
        copyOf[b] = c;
    }

    for (b2Joint* j : oldestFirst(from.GetJointList())) {
        b2Body* a = copyOf.at(j->GetBodyA());
        b2Body* b = copyOf.at(j->GetBodyB());
        if (j->GetType() == e_revoluteJoint) {
            auto* r = static_cast<b2RevoluteJoint*>(j);
            b2RevoluteJointDef d;
            d.bodyA = a;
            d.bodyB = b;
            d.collideConnected = j->GetCollideConnected();
            d.localAnchorA = r->GetLocalAnchorA();
            d.localAnchorB = r->GetLocalAnchorB();
            d.referenceAngle = r->GetReferenceAngle();
            d.enableLimit = r->IsLimitEnabled();
            d.lowerAngle = r->GetLowerLimit();
            d.upperAngle = r->GetUpperLimit();
            d.enableMotor = r->IsMotorEnabled();
            d.motorSpeed = r->GetMotorSpeed();
            d.maxMotorTorque = r->GetMaxMotorTorque();
            to->CreateJoint(&d);
        } else if (j->GetType() == e_distanceJoint) {
            auto* s = static_cast<b2DistanceJoint*>(j);
            b2DistanceJointDef d;
            d.bodyA = a;
            d.bodyB = b;
            d.collideConnected = j->GetCollideConnected();
            d.localAnchorA = s->GetLocalAnchorA();
            d.localAnchorB = s->GetLocalAnchorB();
            d.length = s->GetLength();
            d.minLength = s->GetMinLength();
            d.maxLength = s->GetMaxLength();
            d.stiffness = s->GetStiffness();
            d.damping = s->GetDamping();
            to->CreateJoint(&d);
        } else {
            throw std::runtime_error("cannot copy joint type " + std::to_string(j->GetType()));
        }
    }
    // A step of zero length finds the contact pairs, which the source world already has, without
    // moving anything; otherwise the first timed step would pay for the whole broad phase. The
    // pairs can be a few fewer than the source's, whose enlarged boxes lag behind the bodies.
    to->Step(0.0f, 8, 3); // the engine's iterations
    return to;
}

} // namespace bench

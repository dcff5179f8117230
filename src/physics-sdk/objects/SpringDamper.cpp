/*
 * Forwards a scene object's spring and damper calls to an effector in the scene core, which holds
 * the anchor points and the nine tuning values. Setters take the scene write guard first and
 * return without a change when it is not locked; getters read straight through. Two things stay on
 * this side: the actors last accepted by setBodies, which writeDescriptor hands back, and the
 * object's entry in the name table. The destructor undoes both ties, to the scene core and to the
 * name table.
 */
#include "physics-sdk/objects/SpringDamper.h"

#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SceneObjectCore.h"
#include "physics-sdk/public/SceneInterfaces.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"

namespace vireo::physicssdk {
namespace {

constexpr const char* kSpringDamperParamName = "name";

} // namespace

// The effector leaves its scene core before its reference is released, so the core's step cannot
// reach it afterwards. An effector that belongs to no scene core skips the removal and is just
// released.
SpringDamperObject::~SpringDamperObject() {
    if (m_core != nullptr) {
        if (m_core->scene != nullptr) {
            m_core->scene->removeEffector(m_core);
        }
        m_core->release();
        m_core = nullptr;
    }
    // The table is written only when an entry exists; passing null removes it.
    if (getObjectName(nameKey()) != nullptr) {
        setObjectName(nameKey(), nullptr);
    }
}

// The points are read from the core, since the bodies may have moved since setBodies. The
// descriptor's name is left as the caller had it.
void SpringDamperObject::writeDescriptor(SpringDamperDescriptor& out) const {
    SpringDamperSettings settings;
    m_core->saveToDescriptor(settings);
    out.point0 = settings.worldAnchor0;
    out.point1 = settings.worldAnchor1;
    // The order here fixes the meaning of each descriptor index: springValues[1] is the rest
    // distance and springValues[3] the largest compression force, for example. It must match the
    // order creation reads them in.
    const float spring[kSpringDamperSpringValueCount] = {
        settings.compressSaturateDistance, settings.restDistance, settings.stretchSaturateDistance,
        settings.maxCompressForce, settings.maxStretchForce};
    const float damper[kSpringDamperDamperValueCount] = {
        settings.compressSaturateVelocity, settings.stretchSaturateVelocity, settings.maxCompressDamping,
        settings.maxStretchDamping};
    for (uint32_t i = 0; i < kSpringDamperSpringValueCount; ++i) {
        out.springValues[i] = spring[i];
    }
    for (uint32_t i = 0; i < kSpringDamperDamperValueCount; ++i) {
        out.damperValues[i] = damper[i];
    }
    out.actor0 = m_actors[0];
    out.actor1 = m_actors[1];
}

// Both actors are checked before anything is written, so a refusal of the second one also leaves
// the first attachment as it was.
void SpringDamperObject::setBodies(PhysicsActor* actor0, const Vector3& point0, PhysicsActor* actor1,
                                   const Vector3& point1) {
    constexpr const char* kOperation = "PhysicsSpringDamper::setBodies";
    VIREO_SCENE_WRITE_GUARD(guard, *this, kOperation);
    if (!guard.isLocked()) {
        return;
    }
    PhysicsActor* const actors[2] = {actor0, actor1};
    RigidBodyCore* bodies[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        // A null actor keeps a null body, which ties that end to the world.
        if (actors[i] == nullptr) {
            continue;
        }
        // This comes before the body lookup, so that the body's scene core is compared only for
        // actors of this scene.
        if (actors[i]->getScene() != m_scene) {
            VIREO_REFUSE_ARGUMENT(kOperation, "the actor belongs to another scene");
            return;
        }
        bodies[i] = api::sceneBodyOf(actors[i]->getBodyCore());
        // The effector pushes its bodies inside its own scene core's step; a body another scene core
        // steps (on its own thread) would be written from two.
        if (bodies[i] != nullptr && bodies[i]->bodyScene != m_core->scene) {
            VIREO_REFUSE_ARGUMENT(kOperation, "the actor is simulated in a compartment");
            return;
        }
    }
    // The core receives bodies, while the actors are kept beside it because writeDescriptor must
    // return actors and the core's settings carry none.
    m_core->setBodies(bodies[0], point0, bodies[1], point1);
    m_actors[0] = actor0;
    m_actors[1] = actor1;
}

void SpringDamperObject::setLinearSpring(float compressSaturateDistance, float restDistance,
                                         float stretchSaturateDistance, float maxCompressForce,
                                         float maxStretchForce) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsSpringDamper::setLinearSpring");
    if (!guard.isLocked()) {
        return;
    }
    m_core->setLinearSpring(compressSaturateDistance, restDistance, stretchSaturateDistance, maxCompressForce,
                            maxStretchForce);
}

// No guard is taken here or in getLinearDamper: the values come directly from the core.
void SpringDamperObject::getLinearSpring(float& compressSaturateDistance, float& restDistance,
                                         float& stretchSaturateDistance, float& maxCompressForce,
                                         float& maxStretchForce) const {
    m_core->getLinearSpring(compressSaturateDistance, restDistance, stretchSaturateDistance, maxCompressForce,
                            maxStretchForce);
}

void SpringDamperObject::setLinearDamper(float compressSaturateSpeed, float stretchSaturateSpeed,
                                         float maxCompressDamping, float maxStretchDamping) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsSpringDamper::setLinearDamper");
    if (!guard.isLocked()) {
        return;
    }
    m_core->setLinearDamper(compressSaturateSpeed, stretchSaturateSpeed, maxCompressDamping,
                            maxStretchDamping);
}

void SpringDamperObject::getLinearDamper(float& compressSaturateSpeed, float& stretchSaturateSpeed,
                                         float& maxCompressDamping, float& maxStretchDamping) const {
    m_core->getLinearDamper(compressSaturateSpeed, stretchSaturateSpeed, maxCompressDamping,
                            maxStretchDamping);
}

void SpringDamperObject::setName(const char* name) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsSpringDamper::setName");
    if (!guard.isLocked()) {
        return;
    }
    // The table entry is made first and the debugger then receives the same string under the same
    // key, so both know the object by one identity.
    setObjectName(nameKey(), name);
    objectDebuggerLink()->sendString(name, nameKey(), false, kSpringDamperParamName, kSpringDamperDebugGroup);
}

const char* SpringDamperObject::getName() const {
    return getObjectName(nameKey());
}

} // namespace vireo::physicssdk

/*
 * Keeps the cloths of one scene in an unordered pointer array and destroys them when they are
 * released or when the registry goes. While registered as the scene core's cloth client, the
 * registry is driven by that core's step, publish and shape-release calls. A step finishes each
 * phase for the whole array before the next one starts, and cloths flagged kClothStatic sit out
 * every phase but are still published. Each cloth stores its own array position, so adding and
 * releasing must keep that index in line with the array.
 */
#include "physics-sdk/cloth/SceneClothRegistry.h"

#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/scenecore/SceneCore.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// The allocation tag of a cloth object.
constexpr int32_t kPhysicsTagCloth = 310;

} // namespace

SceneClothRegistry::SceneClothRegistry(SceneCore* scene) : m_scene(scene) {
    if (m_scene != nullptr && m_scene->clothClient == nullptr) {
        m_scene->clothClient = this;
    }
}

// The client slot is cleared only if it still points here, because the constructor leaves a slot
// taken by another registry alone. Cloths go from the back of the array, so no other cloth has to
// move.
SceneClothRegistry::~SceneClothRegistry() {
    if (m_scene != nullptr && m_scene->clothClient == this) {
        m_scene->clothClient = nullptr;
    }
    while (m_cloths.size() != 0) {
        releaseCloth(getCloth(m_cloths.size() - 1));
    }
}

Vector3 SceneClothRegistry::getGravity() const {
    return m_scene != nullptr ? m_scene->getGravity() : Vector3{0.0f, 0.0f, 0.0f};
}

CoreCloth* SceneClothRegistry::createCloth(const CoreClothDescriptor& descriptor) {
    if ((descriptor.flags & kClothRefused) != 0) {
        return nullptr;
    }
    // The current size is the slot that pushBack fills below, so the index is right from
    // construction. The cloth joins the array only after its set-up succeeds; each failure path
    // deletes it first.
    auto* cloth = sdkNew<CoreCloth>(kPhysicsTagCloth, this, m_cloths.size());
    if (cloth == nullptr) {
        return nullptr;
    }
    if (!cloth->loadFromDescriptor(descriptor)) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "a cloth could not be set up from its descriptor");
        sdkDelete(cloth);
        return nullptr;
    }
    if (!m_cloths.pushBack(cloth)) {
        sdkDelete(cloth);
        return nullptr;
    }
    return cloth;
}

void SceneClothRegistry::releaseCloth(CoreCloth* cloth) {
    if (cloth == nullptr) {
        return;
    }
    void** begin = m_cloths.begin();
    const uint32_t n = m_cloths.size();
    for (uint32_t i = 0; i < n; ++i) {
        if (begin[i] == cloth) {
            // The last cloth fills the gap and takes over its index: releasing slot 1 of A, B, C,
            // D leaves A, D, C with D at index 1. Array order and indices therefore change on
            // release. A pointer that is not in the array falls through the loop and is left
            // untouched.
            begin[i] = begin[n - 1];
            static_cast<CoreCloth*>(begin[i])->registryIndex = i;
            m_cloths.popBack();
            cloth->releaseBroadphaseProxy();
            sdkDelete(cloth);
            return;
        }
    }
}

void SceneClothRegistry::step(float dt) {
    m_stepLength = dt;
    const uint32_t n = m_cloths.size();
    // Gathering does not ask whether a cloth sleeps, unlike prediction, sweep and iteration below.
    for (uint32_t i = 0; i < n; ++i) {
        CoreCloth* cloth = getCloth(i);
        if ((cloth->flags & kClothStatic) == 0) {
            cloth->gatherNearbyShapes();
        }
    }
    uint32_t largestIterations = 0;
    for (uint32_t i = 0; i < n; ++i) {
        CoreCloth* cloth = getCloth(i);
        largestIterations =
            cloth->constraintIterations > largestIterations ? cloth->constraintIterations : largestIterations;
        if (cloth->hasCore()) {
            // A cloth with a rigid core takes its own road in place of prediction, sweep and iteration.
            if ((cloth->flags & kClothStatic) == 0) {
                cloth->coreStep(dt);
            }
        } else if ((cloth->flags & kClothStatic) == 0 && !cloth->isSleeping()) {
            cloth->predict(dt);
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        CoreCloth* cloth = getCloth(i);
        if ((cloth->flags & kClothStatic) == 0 && !cloth->isSleeping()) {
            cloth->sweepPhase();
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        CoreCloth* cloth = getCloth(i);
        if ((cloth->flags & kClothStatic) != 0 || cloth->isSleeping()) {
            continue;
        }
        const uint32_t iterations =
            cloth->constraintIterations < largestIterations ? cloth->constraintIterations : largestIterations;
        for (uint32_t k = 0; k < iterations; ++k) {
            cloth->iterate(dt);
        }
    }
    // Sleeping cloths and cloths with a core are finished too; only static ones are skipped.
    for (uint32_t i = 0; i < n; ++i) {
        CoreCloth* cloth = getCloth(i);
        if ((cloth->flags & kClothStatic) == 0) {
            cloth->finish(dt);
        }
    }
}

void SceneClothRegistry::publishResults() {
    for (uint32_t i = 0; i < m_cloths.size(); ++i) {
        CoreCloth* cloth = getCloth(i);
        cloth->publishResults();
        if (cloth->broadphaseProxy == nullptr) {
            cloth->createBroadphaseProxy();
        } else {
            cloth->updateBroadphaseProxy();
        }
    }
}

void SceneClothRegistry::onShapeReleased(ShapeCore* shape) {
    for (uint32_t i = 0; i < m_cloths.size(); ++i) {
        CoreCloth* cloth = getCloth(i);
        cloth->dropCoreShape(shape);
        cloth->detachFromShape(shape);
        // Particles keep plain pointers to the shape holding them, so each match is cleared here,
        // together with its contact and hold flags. Particles held by another shape keep theirs.
        for (ClothParticle& p : cloth->particles) {
            if (p.heldShape == shape) {
                p.heldShape = nullptr;
                p.flags &= ~(kParticleInContact | kParticleHeld | kParticleHeldRigidly);
            }
        }
        cloth->removeNearbyShape(shape);
    }
}

} // namespace vireo::physicssdk

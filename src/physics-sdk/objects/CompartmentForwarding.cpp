// The compartments' share of the scene's settings: after the scene applied a setting to its primary scene
// core, the matching forwarder repeats it on the compartments' scene cores (the actor compartments unless
// said otherwise) and answers how many it reached. The queries' share lives with the scene's queries.
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/objects/Compartment.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "physics-sdk/scenecore/SceneCore.h"

namespace vireo::physicssdk {

namespace {

// Runs apply on the scene core of every compartment (actorsOnly: of every actor compartment); the count.
template <typename Apply> uint32_t forwardEach(const CompartmentList& list, bool actorsOnly, Apply apply) {
    uint32_t reached = 0;
    for (uint32_t i = 0; i < list.getCount(); ++i) {
        SceneCompartment* compartment = list.at(i);
        SceneCore* core = compartment->getLowLevelScene();
        // A compartment without a scene core is passed over and not counted. With an actor
        // compartment, a cloth compartment and an actor compartment that has no core, the answer
        // is 2, or 1 when actorsOnly is set.
        if (core == nullptr || (actorsOnly && compartment->getType() != kCompartmentTypeActors)) {
            continue;
        }
        apply(*core);
        ++reached;
    }
    return reached;
}

} // namespace

uint32_t CompartmentList::forwardGravity() {
    // The value is read back from the scene, so a call made before the scene stored its new
    // gravity would spread the old one.
    Vector3 gravity;
    scene->getGravity(gravity);
    return forwardEach(*this, false, [&](SceneCore& core) { core.setGravity(gravity); });
}

uint32_t CompartmentList::forwardGroupCollisionFlag(uint16_t group1, uint16_t group2, bool enable) {
    return forwardEach(*this, false,
                       [&](SceneCore& core) { core.setGroupCollisionFlag(group1, group2, enable); });
}

uint32_t CompartmentList::forwardActorGroupPairFlags(uint16_t group1, uint16_t group2, uint32_t pairFlags) {
    return forwardEach(*this, true,
                       [&](SceneCore& core) { core.setGroupPairFlags(group1, group2, pairFlags); });
}

uint32_t CompartmentList::forwardGroupPairWeights(uint16_t group1, uint16_t group2,
                                                  const GroupPairWeights& weights) {
    return forwardEach(*this, true, [&](SceneCore& core) {
        core.setDominancePair(group1, group2, weights.first, weights.second);
    });
}

uint32_t CompartmentList::forwardShapeEventInterface(void* events) {
    return forwardEach(*this, true, [&](SceneCore& core) { core.setShapeEventInterface(events); });
}

uint32_t CompartmentList::forwardPairEventInterface(void* events) {
    return forwardEach(*this, true, [&](SceneCore& core) { core.setPairEventInterface(events); });
}

uint32_t CompartmentList::forwardLowLevelInterfaceC(void* value) {
    return forwardEach(*this, true, [&](SceneCore& core) { core.setLowLevelInterfaceC(value); });
}

uint32_t CompartmentList::forwardUserNotify(SceneStepNotifier* notifier) {
    uint32_t reached = 0;
    // The notifier lives in the stepper, not in the scene core, so forwardEach does not fit here.
    // What counts is having a stepper; the scene core is not looked at.
    for (uint32_t i = 0; i < getCount(); ++i) {
        if (at(i)->getType() == kCompartmentTypeActors && at(i)->getStepper() != nullptr) {
            at(i)->getStepper()->stepNotifier = notifier;
            ++reached;
        }
    }
    return reached;
}

uint32_t CompartmentList::forwardCreateMaterial(const MaterialCoreDescriptor& descriptor) {
    // The test is on the highest index in use, so a mark equal to the limit still lets one more
    // material in. That one may get index limit + 1, which is the number the message names.
    if (highestMaterialIndex > kCompartmentMaterialIndexLimit) {
        reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                           "createMaterial: the compartments hold materials up to index %u",
                           kCompartmentMaterialIndexLimit + 1);
        return 0;
    }
    return forwardEach(*this, true, [&](SceneCore& core) {
        uint16_t index = 0;
        // Each core picks its own index and the mark follows the largest of them. A core that
        // could not create the material leaves the mark alone but still counts as reached.
        if (core.createMaterial(descriptor, index) != nullptr && index > highestMaterialIndex) {
            highestMaterialIndex = index;
        }
    });
}

uint32_t CompartmentList::forwardReleaseMaterial(uint16_t index) {
    const uint32_t reached = forwardEach(*this, true, [&](SceneCore& core) {
        // Material 0 is kept in every core, though the cores asked to release it are still
        // counted.
        if (MaterialCore* material = core.getMaterial(index); material != nullptr && index != 0) {
            core.releaseMaterial(material);
        }
    });
    // Only releasing the highest index lowers the mark, and by one step: with a mark of 5,
    // releasing 3 leaves 5, and releasing 5 then gives 4.
    if (reached != 0 && index == highestMaterialIndex && highestMaterialIndex != 0) {
        --highestMaterialIndex;
    }
    return reached;
}

uint32_t CompartmentList::forwardLoadMaterial(uint16_t index, const MaterialCoreDescriptor& descriptor) {
    const uint32_t reached = forwardEach(*this, true, [&](SceneCore& core) {
        // Loading overwrites a material that exists and creates none; a core without one at this
        // index is counted all the same.
        if (MaterialCore* material = core.getMaterial(index)) {
            material->loadDescriptor(descriptor);
        }
    });
    // The mark rises even when no core was reached, so the limit in forwardCreateMaterial also
    // takes account of indices that were only loaded.
    if (index > highestMaterialIndex) {
        highestMaterialIndex = index;
    }
    return reached;
}

} // namespace vireo::physicssdk

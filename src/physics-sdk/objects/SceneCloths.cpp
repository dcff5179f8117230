// The scene's cloths: creation on the scene core the descriptor's compartment and flags choose, release,
// and the letting go of every cloth when the scene goes.
#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/cloth/SceneClothRegistry.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/ClothObject.h"
#include "physics-sdk/objects/Compartment.h"
#include "physics-sdk/objects/CompartmentMirrorManager.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ClothDescriptor.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

// The SDK parameter whose square root is the default sleep speed of a cloth.
constexpr uint32_t kParamDefaultSleepSpeedSquared = 2;

// The simulation's creation record of a descriptor that passed its rules. The device-compartment bit has
// chosen the scene core already and is not the simulation's.
void clothCoreDescriptorOf(const ClothDescriptor& d, CoreClothDescriptor& out) {
    // Fields not assigned below keep these defaults, so this has to come first.
    out.setToDefault();
    out.kind = kClothKindCloth;
    out.clothMesh = &d.mesh->getCore()->data();
    out.softBodyMesh = nullptr;
    out.globalPose = d.worldPose;
    out.thickness = d.scalar1;
    out.selfCollisionThickness = d.scalar2;
    out.density = d.scalar3;
    out.bendingStiffness = d.scalar4;
    out.stretchingStiffness = d.scalar5;
    out.tetherScale = d.scalar6;
    out.damping = d.scalar7;
    out.friction = d.scalar8;
    out.pressure = d.scalar9;
    out.tearFactor = d.scalar10;
    out.collisionResponseCoefficient = d.scalar11;
    out.attachmentResponseCoefficient = d.scalar12;
    out.attachmentTearFactor = d.scalar13;
    out.reservedParamA = d.scalar14;
    out.reservedParamB = d.scalar15;
    out.dragDistance = d.scalar16;
    out.solverIterations = d.iterationCount;
    out.hierarchicalIterations = static_cast<uint32_t>(d.integerValue);
    out.externalAcceleration = d.vector1;
    out.windAcceleration = d.vector2;
    out.wakeUpCounter = d.wakeCountdown;
    out.sleepLinearVelocity = d.scalar17;
    out.receiveBuffers = d.meshData;
    out.clothSplitBuffer = d.secondRecord;
    out.collisionGroup = d.collisionGroup;
    // The size is the destination's, so the descriptor's mask must hold at least as many bytes.
    std::memcpy(out.groupsMask, d.filterMask, sizeof(out.groupsMask));
    out.validBounds = d.validBounds;
    out.relativeGridSpacing = d.scalar19;
    // Only the low 16 bits of the word survive the cast.
    out.reservedHalfWord = static_cast<int16_t>(d.word18);
    out.flags = d.flags & ~kClothFlagDeviceCompartment;
}

} // namespace

float SdkScene::defaultClothSleepSpeed() const {
    const float squared = m_root != nullptr ? m_root->getParameter(kParamDefaultSleepSpeedSquared) : 0.0f;
    // A missing root, a zero or a negative parameter gives 0, so the square root never sees a
    // negative number. A parameter of 0.25 gives a speed of 0.5.
    return squared > 0.0f ? std::sqrt(squared) : 0.0f;
}

SceneClothRegistry* SdkScene::clothRegistryOf(SceneCore* core) {
    SceneCompartment* compartment = nullptr;
    CompartmentList& compartments = m_extension.compartments();
    // For the scene's own scene core the loop does not run at all, and the compartment stays null,
    // which also means no mirror below.
    for (uint32_t i = 0; core != m_lowLevelScene && i < compartments.getCount(); ++i) {
        if (compartments.at(i)->getLowLevelScene() == core) {
            compartment = compartments.at(i);
        }
    }
    // Set on each call, because releaseAll clears the listener and a cloth may be made after that.
    m_clothRegistries.listenToSceneCore(m_lowLevelScene);
    SceneClothRegistry* registry = m_clothRegistries.registryFor(core, compartment, defaultClothSleepSpeed());
    // A cloth compartment's cloths collide with copies of the primary scene's shapes in their cells; the
    // mirror is set before the first cloth is made, which sizes its nearby-shape list by it.
    if (registry != nullptr && compartment != nullptr && registry->getMirror() == nullptr &&
        registry->getClothCount() == 0) {
        // Reached once for a registry at most while it has a mirror: a registry that already has
        // one, or already has cloths, keeps what it has.
        registry->setMirror(m_extension.mirrors().clothMirrorOf(compartment));
    }
    return registry;
}

PhysicsCloth* SdkScene::createCloth(const ClothDescriptor& descriptor) {
    // The order matters: isValid is asked before the mesh pointer is followed.
    if (!descriptor.isValid() || descriptor.mesh->getCore() == nullptr) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::createCloth: the cloth descriptor is invalid");
        return nullptr;
    }
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::createCloth", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return nullptr;
    }
    // Code 2 from the routing for a compartment that cannot take the cloth.
    SceneCore* core = m_extension.compartments().routeCloth(descriptor.compartment, descriptor.flags);
    // A null scene core from the routing ends here too, since registryFor returns null for it.
    SceneClothRegistry* registry = clothRegistryOf(core);
    if (registry == nullptr) {
        return nullptr;
    }
    CoreClothDescriptor state;
    clothCoreDescriptorOf(descriptor, state);
    // The cloth is built in three steps that can fail: the simulation's cloth, the object over it
    // and its place in the list. Each failure undoes the earlier steps in reverse order, so the
    // object goes before the core it was built on.
    CoreCloth* clothCore = registry->createCloth(state);
    if (clothCore == nullptr) {
        return nullptr;
    }
    auto* cloth = sdkNew<ClothObject>(kPhysicsTagClothObject, clothCore, this, descriptor.flags);
    if (cloth == nullptr) {
        registry->releaseCloth(clothCore);
        return nullptr;
    }
    // Stored as PhysicsCloth*, because readers cast the list's untyped entries back to that type.
    // Storing the ClothObject address could give them a different one.
    if (!m_cloths.pushBack(static_cast<PhysicsCloth*>(cloth))) {
        sdkDelete(cloth);
        registry->releaseCloth(clothCore);
        return nullptr;
    }
    // None of the steps from here on has a failure path, so the mesh reference below is counted
    // only for a cloth that is really created.
    clothCore->ownerSlots[0] = static_cast<PhysicsCloth*>(cloth);
    cloth->setSceneWriteLock(m_writeLock);
    cloth->setSceneIdentity(m_userData);
    setObjectName(clothCore, descriptor.name);
    cloth->userData = descriptor.userData;
    cloth->setCompartment(descriptor.compartment);
    cloth->setClothMesh(descriptor.mesh);
    ++descriptor.mesh->internal.referenceCount;
    // Sent last, so that whoever is notified finds the cloth listed and fully set up.
    notifyChange({kSceneChangeClothCreated, static_cast<PhysicsCloth*>(cloth)});
    return cloth;
}

void SdkScene::releaseCloth(PhysicsCloth* cloth) {
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::releaseCloth", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return;
    }
    bool listed = false;
    for (uint32_t i = 0; i < m_cloths.size() && !listed; ++i) {
        // Only addresses are compared, so a pointer that is not in the list is ignored without
        // being followed.
        listed = m_cloths.at(i) == cloth;
    }
    if (listed) {
        destroyCloth(cloth);
    }
}

// Takes no write lock itself; releaseCloth calls it with the lock held.
void SdkScene::destroyCloth(PhysicsCloth* cloth) {
    // Sent first, while the cloth and its core are still whole.
    notifyChange({kSceneChangeClothReleased, cloth});
    auto* object = static_cast<ClothObject*>(cloth);
    CoreCloth* core = object->getCore();
    // Gives back the reference taken by createCloth; the test keeps the count from passing below
    // zero.
    if (PhysicsClothMesh* mesh = object->getClothMesh();
        mesh != nullptr && mesh->internal.referenceCount != 0) {
        --mesh->internal.referenceCount;
    }
    // The mirrors must drop the core before the next line releases it.
    m_extension.mirrors().forgetCloth(core);
    core->registry->releaseCloth(core);
    m_cloths.removeSwapLast(cloth, nullptr);
    sdkDelete(object);
}

// Works from the end of the list. The loop ends because destroyCloth takes one entry out on each
// pass.
void SdkScene::releaseCloths() {
    while (m_cloths.size() != 0) {
        destroyCloth(static_cast<PhysicsCloth*>(m_cloths.at(m_cloths.size() - 1)));
    }
    m_cloths.release();
    // The registries go after the cloths, since destroyCloth releases each core through its
    // registry.
    m_clothRegistries.releaseAll();
}

} // namespace vireo::physicssdk

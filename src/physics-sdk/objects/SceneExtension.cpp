/*
 * Brackets a scene step with the work of its compartments and mirrors, and times it. beginStep
 * starts the compartments and endStep finishes the mirror work; a scene flag decides which of the
 * two runs the mirrors' postStepSync. startStepTimers has to come before stopFetchTimer and
 * endStep, since both turn a stored start time into a duration. Releases of actors and shapes also
 * pass through here, so that the mirrors, and for actors the other compartments' scene cores, drop
 * them.
 */
#include "physics-sdk/objects/SceneExtension.h"

#include "physics-sdk/objects/RemoteDebuggerLink.h"

#include "physics-sdk/foundation/ProfileClock.h"

#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"

namespace vireo::physicssdk {

namespace {

// The records' indices in storage order, and their names.
constexpr uint32_t kExtensionRecordIndices[kTimingRecordCount] = {
    1, kTimingRecordFetch, kTimingRecordStep, 2, 3, 4, 5};
// Names follow storage position, not record index, so this table and the one above must be
// reordered together. Index 2, for example, sits at position 3 and is named "scene: compartments".
constexpr const char* kExtensionRecordNames[kTimingRecordCount] = {
    "scene: simulate", "scene: fetch",  "scene: step",   "scene: compartments",
    "scene: mirrors",  "scene: paging", "scene: queries"};
constexpr const char* kExtensionZoneNames[kExtensionZoneCount] = {
    "extension: begin step",    "extension: end step", "extension: actor release",
    "extension: shape release", "extension: mirrors",  "extension: compartments",
    "extension: forwarding",    "extension: fetch",    "extension: paging update"};

uint64_t extensionNow() {
    return profileClockNow();
}

} // namespace

SceneExtension::SceneExtension() {
    m_zones.setZoneCount(kExtensionZoneCount);
    for (uint32_t i = 0; i < kExtensionZoneCount; ++i) {
        m_zones.nameZone(kExtensionZoneNames[i], i);
    }
    for (uint32_t i = 0; i < kTimingRecordCount; ++i) {
        m_records[i].name = kExtensionRecordNames[i];
    }
}

// Searches the index table and returns the record at the matching position, or null for an
// unlisted index. The timer methods use the result unchecked because the fetch and step indices
// are both in the table.
TimingRecord* SceneExtension::getTimingRecord(uint32_t index) {
    for (uint32_t i = 0; i < kTimingRecordCount; ++i) {
        if (kExtensionRecordIndices[i] == index) {
            return &m_records[i];
        }
    }
    return nullptr;
}

void SceneExtension::startStepTimers() {
    getTimingRecord(kTimingRecordFetch)->valid = 0;
    getTimingRecord(kTimingRecordStep)->valid = 0;
    // Both timers hold a start time for now; stopping one overwrites it with the elapsed time.
    m_fetchTimer = m_stepTimer = extensionNow();
}

void SceneExtension::stopFetchTimer() {
    TimingRecord* record = getTimingRecord(kTimingRecordFetch);
    // Only the first stop after a start counts. With a start at 100 and a stop at 130 the timer
    // becomes 30; a second subtraction at 150 would turn it into 120.
    if (record->valid == 0) {
        m_fetchTimer = extensionNow() - m_fetchTimer;
        record->valid = 1;
    }
}

void SceneExtension::attachScene(SdkScene* scene) {
    m_scene = scene;
    m_compartments.attachScene(scene);
    m_compartments.setPagingTarget(&m_mirrors);
    m_mirrors.attachScene(scene);
}

SceneCompartment* SceneExtension::createCompartment(const CompartmentDescriptor& descriptor) {
    SceneCompartment* compartment = m_compartments.create(descriptor);
    // A failed creation returns null to the caller without the mirrors hearing of it.
    if (compartment != nullptr) {
        m_mirrors.onCompartmentCreated(compartment);
    }
    return compartment;
}

void SceneExtension::releaseActorFromCompartments(PhysicsActor* actor) {
    ScopedProfileZone zone(m_zones, kExtensionZoneActorRelease);
    m_mirrors.forgetActor(actor);
    // A null actor yields a null shape list, which ends the loop before getShapeCount is called on
    // it.
    PhysicsShape* const* shapes = actor != nullptr ? actor->getShapes() : nullptr;
    for (uint32_t i = 0; shapes != nullptr && i < actor->getShapeCount(); ++i) {
        tellCompartmentObjects(shapes[i]);
    }
}

void SceneExtension::releaseShapeFromCompartments(PhysicsShape* shape) {
    ScopedProfileZone zone(m_zones, kExtensionZoneShapeRelease);
    m_mirrors.forgetShape(shape);
}

// Runs before the actor's release, while its shapes and their scene-core shapes still exist.
void SceneExtension::tellCompartmentObjects(PhysicsShape* shape) {
    if (m_compartments.getCount() != 0 && m_scene != nullptr && shape != nullptr) {
        dropShapeFromCompartments(m_scene->lowLevelShapeOf(shape));
    }
}

void SceneExtension::dropShapeFromCompartments(ShapeCore* shape) {
    for (uint32_t i = 0; shape != nullptr && i < m_compartments.getCount(); ++i) {
        SceneCore* scene = m_compartments.at(i)->getLowLevelScene();
        // The shape's own scene core tells its objects when it releases the shape.
        if (scene != nullptr && scene != shape->scene) {
            scene->onShapeReleased(shape);
        }
    }
}

// Without an attached scene this is false, so endStep takes the joining path.
bool SceneExtension::compartmentsStepSynchronously() const {
    return m_scene != nullptr && (m_scene->getFlags() & kSceneFlagSynchronousCompartments) != 0;
}

void SceneExtension::beginStep(float stepSize, uint32_t stepCount, float elapsed) {
    ScopedProfileZone zone(m_zones, kExtensionZoneBeginStep);
    m_mirrors.preStep();
    if (m_compartments.getCount() != 0) {
        m_compartments.startAllSteps(stepSize, stepCount, elapsed);
    }
    // beginStep and endStep each test the flag, so it must not change between them: cleared
    // midway, postStepSync would run twice; set midway, it would not run and the compartments
    // would not be joined.
    if (compartmentsStepSynchronously()) {
        m_mirrors.postStepSync();
    }
}

void SceneExtension::endStep() {
    if (compartmentsStepSynchronously()) {
        m_mirrors.dropUnreferenced();
        m_mirrors.applyBoundsChanges();
    } else {
        ScopedProfileZone zone(m_zones, kExtensionZoneEndStep);
        if (m_compartments.getCount() != 0) {
            // The join comes first so that the mirror work below starts after the compartment
            // steps started in beginStep.
            m_compartments.joinAllSteps();
        }
        m_mirrors.processQueuedCells();
        m_mirrors.dropUnreferenced();
        m_mirrors.applyBoundsChanges();
        m_mirrors.postStepSync();
        clearMirrorStepFlag();
    }
    m_stepTimer = extensionNow() - m_stepTimer;
    getTimingRecord(kTimingRecordStep)->valid = 1;
}

void SceneExtension::announceCompartments(bool linkChildren) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (link->isConnected()) {
        m_compartments.announceAll(*link, linkChildren);
    }
}

// Adds bits to those already set, so 0x1 followed by 0x4 leaves 0x5. A null record is passed
// straight back, which lets a caller wrap a lookup that may fail.
MirrorRecord* markMirrorChanged(MirrorRecord* record, uint32_t bits) {
    if (record != nullptr) {
        record->changeMask |= bits;
    }
    return record;
}

} // namespace vireo::physicssdk

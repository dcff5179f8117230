#pragma once
// The part of a scene around its compartments: the compartment list, the mirror manager that copies
// primary-scene shapes into them, its own nine profiling zones, the fetch and step timers with their
// timing records, and the points of the step where compartments are started (beginStep), joined
// (endStep) and fetched (fetchCompartments), with the mirror passes around them.

#include "physics-sdk/objects/Compartment.h"
#include "physics-sdk/objects/CompartmentMirrorManager.h"
#include "physics-sdk/objects/SceneProfileZones.h"

#include <cstdint>

namespace vireo::physicssdk {

class SceneCore;
class SdkScene;
class ShapeCore;

// The extension's zones.
inline constexpr uint32_t kExtensionZoneCount = 9;
inline constexpr uint32_t kExtensionZoneBeginStep = 0;
inline constexpr uint32_t kExtensionZoneEndStep = 1;
inline constexpr uint32_t kExtensionZoneActorRelease = 2;
inline constexpr uint32_t kExtensionZoneShapeRelease = 3;
inline constexpr uint32_t kExtensionZonePagingUpdate = 8;
// The indices of the seven timing records, in storage order; 0 carries the fetch timer, 16 the step timer.
inline constexpr uint32_t kTimingRecordCount = 7;
inline constexpr uint32_t kTimingRecordFetch = 0;
inline constexpr uint32_t kTimingRecordStep = 16;
// The float word every timing record starts with.
inline constexpr float kTimingRecordInitialValue = 1.0f;

struct TimingRecord {
    const char* name = nullptr;
    uint32_t valid = 0;
    uint32_t words[3] = {0, 0, 0};
    float value = kTimingRecordInitialValue;
};

// An object whose state its compartment mirrors carry: the change bits its mirror copies at the next
// synchronisation.
struct MirrorRecord {
    uint32_t changeMask = 0;
};

class SceneExtension {
public:
    SceneExtension();
    SceneExtension(const SceneExtension&) = delete;
    SceneExtension& operator=(const SceneExtension&) = delete;

    // The list records the scene and the mirror manager (its paging target); the manager the scene.
    void attachScene(SdkScene* scene);
    SdkScene* getScene() const { return m_scene; }
    // The record of index 0, 1, 2 to 5 or 16; null for any other index.
    TimingRecord* getTimingRecord(uint32_t index);
    // Both timers start now and both records become invalid.
    void startStepTimers();
    // Once a step (while the fetch record is invalid): the fetch timer becomes the time since the start.
    void stopFetchTimer();
    // The mirror's pre-step pass, then every compartment's step starts (zone 0); compartments stepped
    // synchronously are synchronised with their mirrors at once.
    void beginStep(float stepSize, uint32_t stepCount, float elapsed);
    // Joins the compartments' steps and runs the mirror's passes (zone 1; only the drop and bounds passes
    // when the compartments step synchronously); then the step timer becomes the time since the start
    // and its record valid.
    void endStep();
    // The scene fetch's part: every compartment's step results and reports.
    void fetchCompartments() { m_compartments.fetchAll(); }
    // A new compartment is registered with the mirror manager.
    SceneCompartment* createCompartment(const CompartmentDescriptor& descriptor);
    // The actor's copies leave every compartment (zone 2), then the simulation objects of every
    // compartment's scene core drop each of its shapes (their shape-removal operations); the shape's
    // copies leave every compartment (zone 3).
    void releaseActorFromCompartments(PhysicsActor* actor);
    void releaseShapeFromCompartments(PhysicsShape* shape);
    // A shape of the scene's object core is about to go on its own (its scene-core shape still exists):
    // the simulation objects of every compartment's scene core but its own drop it.
    void dropShapeFromCompartments(ShapeCore* shape);
    void registerEffectorGroup(void* object) { m_mirrors.registerEffectorGroup(object); }
    void unregisterEffectorGroup(void* object) { m_mirrors.unregisterEffectorGroup(object); }
    void queueBoundsChanged(void* object) { m_mirrors.queueBoundsChanged(object); }
    void clearMirrorStepFlag() { m_mirrors.clearStepFlag(); }
    // The scene's destructor: every copy goes while the compartments are still there.
    void destroyMirrors() { m_mirrors.teardown(); }
    CompartmentMirrorManager& mirrors() { return m_mirrors; }
    // The actor compartments, which the scene's queries, settings and enumerations continue into after
    // its primary scene core.
    uint32_t getCompartmentCount() const { return m_compartments.actorCompartmentCount(); }
    // The scene core of actor compartment index (below getCompartmentCount).
    SceneCore* getCompartmentScene(uint32_t index) const { return m_compartments.actorSceneAt(index); }
    // Only while a debugger is connected.
    void announceCompartments(bool linkChildren);
    void withdrawCompartments() { m_compartments.withdrawAll(); }
    CompartmentList& compartments() { return m_compartments; }
    const CompartmentList& compartments() const { return m_compartments; }
    uint64_t fetchTicks() const { return m_fetchTimer; }
    uint64_t stepTicks() const { return m_stepTimer; }
    ProfileZoneTable& zones() { return m_zones; }

private:
    // The objects of every compartment's scene core other than the shape's own drop the shape.
    void tellCompartmentObjects(PhysicsShape* shape);
    // Scene flag kSceneFlagSynchronousCompartments.
    bool compartmentsStepSynchronously() const;

    ProfileZoneTable m_zones;
    uint64_t m_fetchTimer = 0;
    uint64_t m_stepTimer = 0;
    TimingRecord m_records[kTimingRecordCount];
    SdkScene* m_scene = nullptr;
    CompartmentList m_compartments{*this};
    CompartmentMirrorManager m_mirrors;
};

// ORs bits into the object's mirror record and answers it; null (nothing changed) for an object that is
// not mirrored.
MirrorRecord* markMirrorChanged(MirrorRecord* record, uint32_t bits);

} // namespace vireo::physicssdk

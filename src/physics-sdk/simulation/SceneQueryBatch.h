#pragma once
// A batch of scene queries recorded as compact records in one word buffer and run later in one go: at
// once on the calling thread, or as one background job on the scene's task scheduler. Every answer goes
// to the batch's SceneQueryReport with the user value recorded with its query; an answer of
// kQueryReportAbort stops the batch. The scene core creates batches (createQueryBatch), lists them and
// destroys those still listed when it goes.
//
// A record is five header words (kind, user value, shape-type mask, groups, groups-mask filter) and the
// kind's payload, back to back in the buffer:
//   kind 0  raycast, any hit          13 words: ray, max distance, cache
//   kind 1  raycast, closest hit      14 words: ray, max distance, cache, hint flags
//   kind 2  raycast, all hits         13 words: ray, max distance, hint flags
//   kind 3-6  sphere, world box, oriented box, capsule overlaps anything: 9, 11, 20, 12 words
//   kind 7-10 the shapes overlapping them: 9, 11, 20, 12 words
//   kind 11 shapes inside planes      6 + 4n words: n, then n planes (normal, d)
//   kind 12 oriented-box sweep        24 words: box, motion, sweep flags
//   kind 13 capsule sweep             16 words: capsule, motion, sweep flags
// A pointer (the groups-mask filter, a raycast cache) takes one word: its index in the batch's pointer
// table, or kQueryBatchNoPointer.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/simulation/SceneQueries.h"
#include "physics-sdk/simulation/SceneTaskScheduler.h"

#include <cstdint>

namespace vireo::physicssdk {

class SceneQueryBatchJob;

// Record kinds, in the order of the recording operations.
enum class QueryBatchKind : uint32_t {
    RaycastAny = 0,
    RaycastClosest = 1,
    RaycastAll = 2,
    SphereAny = 3,
    MinMaxBoxAny = 4,
    OrientedBoxAny = 5,
    CapsuleAny = 6,
    SphereShapes = 7,
    MinMaxBoxShapes = 8,
    OrientedBoxShapes = 9,
    CapsuleShapes = 10,
    PlanesShapes = 11,
    OrientedBoxSweep = 12,
    CapsuleSweep = 13,
};
inline constexpr uint32_t kQueryBatchKindCount = 14;
inline constexpr uint32_t kQueryBatchHeaderWords = 5;
inline constexpr uint32_t kQueryBatchPlaneWords = 4;
inline constexpr uint32_t kQueryBatchNoPointer = 0xFFFFFFFFu;
// The words of a record of the kind (a planes record: of no plane; each plane adds kQueryBatchPlaneWords).
uint32_t queryBatchRecordWords(QueryBatchKind kind);

// A report answer that stops the batch after this query.
inline constexpr uint32_t kQueryReportAbort = 2;
inline constexpr uint32_t kQueryReportContinue = 0;

// Where a batch's answers go, each with the user value recorded with its query.
class SceneQueryReport {
public:
    virtual ~SceneQueryReport() = default;
    virtual uint32_t onResult(uint32_t userValue, bool result) = 0;
    // hasHit 1 with the hit, or 0 with null.
    virtual uint32_t onRaycastHit(uint32_t userValue, uint32_t hasHit, const RaycastHit* hit) = 0;
    virtual uint32_t onShapes(uint32_t userValue, uint32_t count, void* const* shapes) = 0;
    virtual uint32_t onSweepHits(uint32_t userValue, uint32_t count, const SweepHit* hits) = 0;
};

// Execution modes: on the calling thread, or as a background job.
inline constexpr uint32_t kQueryBatchImmediate = 0;
inline constexpr uint32_t kQueryBatchBackground = 1;

struct SceneQueryBatchDescriptor {
    SceneQueryReport* report = nullptr;
    uint32_t executionMode = kQueryBatchImmediate;
    // The scheduler the application installed for the scene (null: none), and the scene's own with the
    // number of its worker threads.
    SceneTaskScheduler* userScheduler = nullptr;
    SceneTaskScheduler* ownScheduler = nullptr;
    uint32_t ownWorkerCount = 0;
};

// Memory tags of a batch and of its background job.
inline constexpr int32_t kPhysicsTagQueryBatch = 0;
inline constexpr int32_t kPhysicsTagQueryBatchJob = 0;

class SceneQueryBatch final : public SceneListedBatch {
public:
    SceneQueryBatch(SceneCore& scene, const SceneQueryBatchDescriptor& descriptor);
    // Waits for a pending job to finish, then frees it and the buffer.
    ~SceneQueryBatch() override;
    SceneQueryBatch(const SceneQueryBatch&) = delete;
    SceneQueryBatch& operator=(const SceneQueryBatch&) = delete;
    void destroyListed() override;

    // ---- recording: nothing while a job is pending; the answers come only through the report ----
    bool queueRaycastAny(const Ray& ray, float maxDistance, ShapeCore** cache, uint32_t userValue,
                         uint32_t shapeTypes, uint32_t groups, const GroupMask* groupFilterMask);
    bool queueRaycastClosest(const Ray& ray, float maxDistance, ShapeCore** cache, uint32_t hintFlags,
                             uint32_t userValue, uint32_t shapeTypes, uint32_t groups,
                             const GroupMask* groupFilterMask);
    bool queueRaycastAll(const Ray& ray, float maxDistance, uint32_t hintFlags, uint32_t userValue,
                         uint32_t shapeTypes, uint32_t groups, const GroupMask* groupFilterMask);
    bool queueSphereAny(const BoundingSphere& sphere, uint32_t userValue, uint32_t shapeTypes,
                        uint32_t groups, const GroupMask* groupFilterMask);
    bool queueMinMaxBoxAny(const MinMaxBox& box, uint32_t userValue, uint32_t shapeTypes, uint32_t groups,
                           const GroupMask* groupFilterMask);
    bool queueOrientedBoxAny(const OrientedBox& box, uint32_t userValue, uint32_t shapeTypes, uint32_t groups,
                             const GroupMask* groupFilterMask);
    bool queueCapsuleAny(const simulation::CapsuleVolume& capsule, uint32_t userValue, uint32_t shapeTypes,
                         uint32_t groups, const GroupMask* groupFilterMask);
    bool queueSphereShapes(const BoundingSphere& sphere, uint32_t userValue, uint32_t shapeTypes,
                           uint32_t groups, const GroupMask* groupFilterMask);
    bool queueMinMaxBoxShapes(const MinMaxBox& box, uint32_t userValue, uint32_t shapeTypes, uint32_t groups,
                              const GroupMask* groupFilterMask);
    bool queueOrientedBoxShapes(const OrientedBox& box, uint32_t userValue, uint32_t shapeTypes,
                                uint32_t groups, const GroupMask* groupFilterMask);
    bool queueCapsuleShapes(const simulation::CapsuleVolume& capsule, uint32_t userValue, uint32_t shapeTypes,
                            uint32_t groups, const GroupMask* groupFilterMask);
    bool queuePlanesShapes(uint32_t planeCount, const Plane* planes, uint32_t userValue, uint32_t shapeTypes,
                           uint32_t groups, const GroupMask* groupFilterMask);
    bool queueOrientedBoxSweep(const OrientedBox& box, const Vector3& motion, uint32_t sweepFlags,
                               uint32_t userValue, uint32_t shapeTypes, uint32_t groups,
                               const GroupMask* groupFilterMask);
    bool queueCapsuleSweep(const simulation::CapsuleVolume& capsule, const Vector3& motion,
                           uint32_t sweepFlags, uint32_t userValue, uint32_t shapeTypes, uint32_t groups,
                           const GroupMask* groupFilterMask);

    // ---- running ----
    // Nothing while a job is pending. Mode 0 runs the batch at once; otherwise the application's scheduler,
    // else the scene's own, gets a job that runs it (the scene's own without workers: warning 206 and the
    // batch runs at once; a job that cannot be allocated: the batch runs at once).
    void execute();
    // True when no job is pending; else waits for the job (without block only a poll): false while it has
    // not finished, true once it did (the job freed).
    bool finish(bool block);
    // Runs every record against the scene and empties the buffer (its storage kept).
    void run();

    uint32_t wordCount() const { return m_commands.count; }
    bool hasPendingJob() const { return m_pendingJob != nullptr; }

private:
    uint32_t* reserveRecord(QueryBatchKind kind, uint32_t words, uint32_t userValue, uint32_t shapeTypes,
                            uint32_t groups, const GroupMask* groupFilterMask);
    uint32_t pointerWord(const void* pointer);
    const void* pointerOf(uint32_t word) const;
    // The record at words[0]: its answer to the report; advances by its size.
    uint32_t runRecord(const uint32_t* words, uint32_t& size);

    SceneQueryBatchJob* m_pendingJob = nullptr;
    SceneCore& m_scene;
    SceneQueryBatchDescriptor m_descriptor;
    GrowableArray m_commands;
    PointerArray m_pointers;
};

// A new batch bound to the scene and listed in it; null when it cannot be allocated.
SceneQueryBatch* createQueryBatch(SceneCore& scene, const SceneQueryBatchDescriptor& descriptor);
// Unlists and destroys the batch; null is ignored.
void releaseQueryBatch(SceneCore& scene, SceneQueryBatch* batch);

} // namespace vireo::physicssdk

#pragma once
// The scene core's queries against the shapes it holds: raycasts (any hit, every hit, the closest hit,
// each against the exact shapes or their world bounds only), overlap queries of a sphere, a world box, an
// oriented box and a capsule (is anything there, or every shape handed over in batches), the shapes whose
// bounds lie within a set of planes, and sweeps of an oriented box or a capsule (the first touch, or
// every touch in batches). The candidates come from the scene's two pruners (static slot 0, dynamic slot
// 1); each query filters them and runs the shape kinds' own tests (SimpleShapes.h).
//
// Every query takes a shape-type mask (kQueryStaticShapes, kQueryDynamicShapes), a 32-bit group mask that
// the pruners match against each shape's group mask word, and optionally a 128-bit groups-mask filter that
// every candidate's own mask must pass through the scene's filter (evaluateGroupMaskFilter). A query
// never changes the scene; each takes its own scratch, so several may run at once on different threads
// while nothing writes the scene.

#include "physics-sdk/collision/Pruner.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/BoundingSphere.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeSweep.h"
#include "physics-sdk/simulation/BoxUtilities.h"
#include "physics-sdk/simulation/RaycastHit.h"

#include <cstdint>

namespace vireo::physicssdk {

class ActorCore;
class ShapeCore;

// ---- common settings ----

// Shape-type mask bits: the shapes of static actors, the shapes of bodies.
inline constexpr uint32_t kQueryStaticShapes = 0x1;
inline constexpr uint32_t kQueryDynamicShapes = 0x2;
inline constexpr uint32_t kQueryAllShapes = kQueryStaticShapes | kQueryDynamicShapes;
// A ray direction whose squared length differs from 1 by this much or more is refused (code 1).
inline constexpr float kQueryUnitDirectionTolerance = 1.0e-3f;
// A shape with this flag is invisible to every raycast.
inline constexpr uint32_t kShapeFlagRaycastExcluded = 0x40;
// The batch size of an overlap or all-hits sweep given a count of 0.
inline constexpr uint32_t kQueryDefaultBatchSize = 64;
// The default of the process-wide stack budget of query buffers, in bytes: a buffer the query makes
// itself goes on the stack when twice its size fits, else to the SDK allocator.
inline constexpr uint32_t kQueryDefaultStackBudget = 4096;
// Memory tag of a query buffer taken from the SDK allocator.
inline constexpr int32_t kPhysicsTagQueryBuffer = 0;

void setQueryStackBudget(uint32_t bytes);
uint32_t getQueryStackBudget();

// ---- raycasts ----

// Receives the hits of an all-hits raycast one by one; true asks for more.
class RaycastReport {
public:
    virtual ~RaycastReport() = default;
    virtual bool onHit(const RaycastHit& hit) = 0;
};

// True when a shape is hit within maxDistance (kUnlimitedValue: no limit). The cache, when given, holds a
// shape to try first and receives the shape hit, or null. False, code 1, for a direction not of unit
// length.
bool raycastAnyShape(SceneCore& scene, const Ray& ray, uint32_t shapeTypes, uint32_t groups,
                     float maxDistance, const GroupMask* groupFilterMask, ShapeCore** cache);
// Every shape hit, each handed to the report (when given) with shape and distance set, until the report
// answers false; the number of hits. 0, code 1, for a direction not of unit length.
uint32_t raycastAllShapes(SceneCore& scene, const Ray& ray, RaycastReport* report, uint32_t shapeTypes,
                          uint32_t groups, float maxDistance, uint32_t hintFlags,
                          const GroupMask* groupFilterMask);
// The nearest hit into hit (its shape flag set even without a hit) and the user-facing shape hit, or
// null. The cache as for raycastAnyShape.
void* raycastClosestShape(SceneCore& scene, const Ray& ray, uint32_t shapeTypes, RaycastHit& hit,
                          uint32_t groups, float maxDistance, uint32_t hintFlags,
                          const GroupMask* groupFilterMask, ShapeCore** cache);
// The same against the shapes' world bounds: the hit point is the ray's entry into the bounds (the origin
// when it starts inside) and the distance its distance from the origin.
bool raycastAnyBounds(SceneCore& scene, const Ray& ray, uint32_t shapeTypes, uint32_t groups,
                      float maxDistance, const GroupMask* groupFilterMask);
uint32_t raycastAllBounds(SceneCore& scene, const Ray& ray, RaycastReport* report, uint32_t shapeTypes,
                          uint32_t groups, float maxDistance, uint32_t hintFlags,
                          const GroupMask* groupFilterMask);
void* raycastClosestBounds(SceneCore& scene, const Ray& ray, uint32_t shapeTypes, RaycastHit& hit,
                           uint32_t groups, float maxDistance, uint32_t hintFlags,
                           const GroupMask* groupFilterMask);

// The entry distance of the ray into the box within maxDistance (0 when the origin is inside); false
// when the ray misses it there.
bool rayEntersBounds(const Ray& ray, const MinMaxBox& bounds, float maxDistance, float& entry);

// ---- overlaps ----

// Receives a batch of user-facing shapes; true asks for more.
class ShapeOverlapReport {
public:
    virtual ~ShapeOverlapReport() = default;
    virtual bool onShapes(uint32_t count, void* const* shapes) = 0;
};

// The shapes whose bounds touch the volume and (with exact) whose own test says they overlap it, left out
// those of actors with kActorFlagNoCollision and those failing the groups-mask filter. They fill the
// buffer (the caller's of count entries, or one of count, 64 for 0, that the query makes); each full
// batch, and the last one, goes to the report until it answers false. Without a report only the first
// batch is filled. The number of shapes handed over.
uint32_t overlapSphereShapes(SceneCore& scene, const BoundingSphere& sphere, uint32_t shapeTypes,
                             uint32_t count, void** buffer, ShapeOverlapReport* report, uint32_t groups,
                             const GroupMask* groupFilterMask, bool exact);
uint32_t overlapMinMaxBoxShapes(SceneCore& scene, const MinMaxBox& box, uint32_t shapeTypes, uint32_t count,
                                void** buffer, ShapeOverlapReport* report, uint32_t groups,
                                const GroupMask* groupFilterMask, bool exact);
uint32_t overlapOrientedBoxShapes(SceneCore& scene, const OrientedBox& box, uint32_t shapeTypes,
                                  uint32_t count, void** buffer, ShapeOverlapReport* report, uint32_t groups,
                                  const GroupMask* groupFilterMask, bool exact);
uint32_t overlapCapsuleShapes(SceneCore& scene, const simulation::CapsuleVolume& capsule, uint32_t shapeTypes,
                              uint32_t count, void** buffer, ShapeOverlapReport* report, uint32_t groups,
                              const GroupMask* groupFilterMask, bool exact);
// The shapes that touch the world bounds of a shape of a scene core (this one's or another's): those of
// overlapMinMaxBoxShapes with the shape's world bounds as the box, the shape itself left out. With exact,
// each candidate's own test against that box.
uint32_t overlapShapesE(SceneCore& scene, ShapeCore& volume, uint32_t shapeTypes, uint32_t count,
                        void** buffer, ShapeOverlapReport* report, uint32_t groups,
                        const GroupMask* groupFilterMask, bool exact);
// The shapes whose bounds the pruners keep against the planes (each kept on its side dot(n, p) + d <= 0),
// by bounds only and with no actor-flag check, batched as above.
uint32_t overlapPlanesShapes(SceneCore& scene, uint32_t planeCount, const Plane* planes, uint32_t shapeTypes,
                             uint32_t count, void** buffer, ShapeOverlapReport* report, uint32_t groups,
                             const GroupMask* groupFilterMask);
// True at the first shape that passes every filter of the all-shapes queries and whose own test
// overlaps the volume.
bool overlapSphereAny(SceneCore& scene, const BoundingSphere& sphere, uint32_t shapeTypes, uint32_t groups,
                      const GroupMask* groupFilterMask);
bool overlapMinMaxBoxAny(SceneCore& scene, const MinMaxBox& box, uint32_t shapeTypes, uint32_t groups,
                         const GroupMask* groupFilterMask);
bool overlapOrientedBoxAny(SceneCore& scene, const OrientedBox& box, uint32_t shapeTypes, uint32_t groups,
                           const GroupMask* groupFilterMask);
bool overlapCapsuleAny(SceneCore& scene, const simulation::CapsuleVolume& capsule, uint32_t shapeTypes,
                       uint32_t groups, const GroupMask* groupFilterMask);

// ---- triangles of static meshes ----

// World-space triangles, appended.
using WorldTriangleList = RecordArray<TriangleVertices, kPhysicsTagQueryBuffer>;

// The triangles of the static triangle-mesh shapes that the world box touches (every mesh shape of a
// static actor whose world bounds overlap the box, through its mesh's collision tree) appended to out in
// world space; the size of out. A triangle that cannot be appended ends the collection.
uint32_t collectMeshTriangles(SceneCore& scene, const MinMaxBox& box, WorldTriangleList& out);

// ---- sweeps ----

// Sweep flags.
inline constexpr uint32_t kSceneSweepStatics = 0x1;
inline constexpr uint32_t kSceneSweepDynamics = 0x2;
inline constexpr uint32_t kSceneSweepReserved = 0x4; // warned about (206); the sweep goes on
inline constexpr uint32_t kSceneSweepAllHits = 0x8;  // every hit in batches, not the first one
inline constexpr uint32_t kSceneSweepSortAndShorten = 0x20;
inline constexpr uint32_t kSceneSweepBoundsPretest = 0x40;
// A feature index a pair test has not set.
inline constexpr uint32_t kSweepFeatureNone = 0xFFFFFFFFu;

// Receives sweep hits: in all-hits mode each batch (true asks for more), in first-hit mode the one hit.
class SweepBatchReport {
public:
    virtual ~SweepBatchReport() = default;
    virtual bool onHits(uint32_t count, const SweepHit* hits) = 0;
};

// What a scene sweep takes beside the volume and the motion. sweepShape and userData are copied into
// every hit; count and hits are the batch buffer (all hits) or the one hit written without a report
// (first hit); candidates, when given, replace the pruner query (their PrunerObject pointers).
struct SceneSweepArguments {
    uint32_t flags = kSceneSweepStatics | kSceneSweepDynamics;
    void* userData = nullptr;
    uint32_t count = 0;
    SweepHit* hits = nullptr;
    SweepBatchReport* report = nullptr;
    uint32_t groups = 0xFFFFFFFFu;
    const GroupMask* groupFilterMask = nullptr;
    const ActorCore* ignoredActor = nullptr;
    PhysicsShape* sweepShape = nullptr;
    const PrunerResults* candidates = nullptr;
};

// The box or capsule moved by motion against the shapes of the scene: the number of hits (0 or 1 in
// first-hit mode). In all-hits mode every batch is handed to the report, the final partial one too, and
// counted; without a report the first batch is filled and counted. A zero motion answers 0 at once.
uint32_t sweepOrientedBox(SceneCore& scene, const OrientedBox& box, const Vector3& motion,
                          const SceneSweepArguments& arguments);
uint32_t sweepCapsule(SceneCore& scene, const simulation::CapsuleVolume& capsule, const Vector3& motion,
                      const SceneSweepArguments& arguments);

} // namespace vireo::physicssdk

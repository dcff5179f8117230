// The scene core's raycasts and overlap queries over its pruners and its shapes' own tests, and the triangles
// of its static meshes under a box.

#include "physics-sdk/simulation/SceneQueries.h"
#include "physics-sdk/simulation/SceneQueryCandidates.h"

#include "physics-sdk/collision/PrunerListKernels.h"
#include "physics-sdk/collision/PruningManager.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/simulation/MeshSweeps.h"
#include "physics-sdk/simulation/SimpleShapes.h"
#include "physics-sdk/simulation/TriangleMeshShape.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vireo::physicssdk {

using scenequery::queryActorExcluded;
using scenequery::QueryBatchBuffer;
using scenequery::queryPassesMaskFilter;
using scenequery::queryShapeOf;
using scenequery::querySlots;

namespace {

// Relaxed order is enough for this value, because it is one independent number and no other data
// is published through it.
std::atomic<uint32_t> g_queryStackBudget{kQueryDefaultStackBudget};

// Gates the public raycasts before they touch the scene. The check compares the squared length
// with 1, so a length of 1.001 counts as a deviation of about 0.002. A NaN direction fails the
// comparison and is reported as well. Unit length matters because rayEntersBounds returns a ray
// parameter, and that equals a distance only for a unit direction.
bool queryDirectionIsUnit(const Ray& ray, const char* operation) {
    if (std::fabs(ray.direction.lengthSquared() - 1.0f) < kQueryUnitDirectionTolerance) {
        return true;
    }
    reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                       "%s: the ray direction is not of unit length", operation);
    return false;
}

// ---- raycasts ----

// What the raycast callbacks share.
struct RayQueryContext {
    SceneCore* scene;
    Ray ray;
    float maxDistance;
    uint32_t hintFlags;
    // Handed to queryPassesMaskFilter for each candidate.
    const GroupMask* filter;
    // The shape already tested ahead of the traversal, or null. rayCandidate skips it so that it
    // is not tested or found a second time.
    ShapeCore* cached;
    // Used by rayAllCallback only. When it is null, the hits are just counted.
    RaycastReport* report;
    RaycastHit* hit;
    // Holds a SimulationShape pointer, and rayAny and rayClosest cast it back to exactly that
    // type. Storing a pointer to another class of the hierarchy here would break those casts.
    void* found;
    // The closest search's limit as a squared distance, or kUnlimitedValue for no limit. The other
    // two searches leave it at zero and don't read it.
    float best;
    uint32_t count;
    // Selects the world bounds instead of the shape's own raycast, and keeps the closest search
    // from shortening its traversal.
    bool bounds;
};

// The filter shared by the three callbacks: returns null for an object to pass over, whether it
// has no shape, is the cached one, carries the raycast exclusion flag or fails the mask filter. It
// runs before any geometry is tested.
SimulationShape* rayCandidate(PrunerObject* object, const RayQueryContext& context) {
    SimulationShape* shape = queryShapeOf(object);
    if (shape == nullptr || shape == context.cached || shape->hasAnyFlag(kShapeFlagRaycastExcluded) ||
        !queryPassesMaskFilter(*context.scene, context.filter, *shape)) {
        return nullptr;
    }
    return shape;
}

// The ray's entry into the shape's world bounds within maxDistance, as a bounds hit.
bool rayBoundsHit(SimulationShape& shape, const Ray& ray, float maxDistance, RaycastHit& hit) {
    // An origin inside the bounds gives an entry of 0, so the impact point is then the origin
    // itself.
    MinMaxBox bounds;
    shape.getWorldBounds(bounds);
    float entry = 0.0f;
    if (!rayEntersBounds(ray, bounds, maxDistance, entry)) {
        return false;
    }
    // Clears whatever the caller's hit held, so that only the members named in the flags below
    // carry a result.
    hit = RaycastHit{};
    hit.shape = shape.interfaceObject;
    // The impact is direction * entry + origin, built in place. From origin (1,0,0) along (1,0,0)
    // with an entry of 2 it is (3,0,0).
    ray.direction.scaledInto(hit.impactPoint, entry).addInPlace(ray.origin);
    hit.distance = entry;
    hit.flags = kHitShape | kHitImpact | kHitDistance;
    return true;
}

// The one place where bounds and exact queries part. The length is an argument and not read from
// the context because the closest search tests candidates to a shrinking reach. In bounds mode the
// hint flags and firstHit have no effect.
bool rayHitsShape(SimulationShape& shape, const RayQueryContext& context, float maxDistance,
                  uint32_t hintFlags, bool firstHit, RaycastHit& hit) {
    if (context.bounds) {
        return rayBoundsHit(shape, context.ray, maxDistance, hit);
    }
    return shape.raycast(context.ray, maxDistance, hintFlags, hit, firstHit);
}

// One hit settles the query, so no hint flags are asked for, the shape may settle for its first
// hit, and the stop code ends the traversal. The hit itself is dropped and only the shape is kept.
uint32_t rayAnyCallback(PrunerObject* object, float*, void* user) {
    auto& context = *static_cast<RayQueryContext*>(user);
    SimulationShape* shape = rayCandidate(object, context);
    if (shape == nullptr) {
        return 0;
    }
    RaycastHit hit;
    if (!rayHitsShape(*shape, context, context.maxDistance, 0, true, hit)) {
        return 0;
    }
    context.found = shape;
    return kRaycastStop;
}

// The hit's squared distance from the origin: from the impact when there is one, else the distance.
float rayHitSquaredDistance(const RaycastHit& hit, const Ray& ray) {
    // Impact takes precedence over distance when both flags are set. A hit with neither gets
    // kUnlimitedValue, which the strict comparison in rayClosestCallback rejects when the search
    // itself has no limit.
    if ((hit.flags & kHitImpact) != 0) {
        return hit.impactPoint.squaredDistanceTo(ray.origin);
    }
    if ((hit.flags & kHitDistance) != 0) {
        return hit.distance * hit.distance;
    }
    return kUnlimitedValue;
}

// Tests each candidate to the full length, since an earlier hit must not hide later ones. Hits
// reach the report in traversal order, not sorted by distance.
uint32_t rayAllCallback(PrunerObject* object, float*, void* user) {
    auto& context = *static_cast<RayQueryContext*>(user);
    SimulationShape* shape = rayCandidate(object, context);
    if (shape == nullptr) {
        return 0;
    }
    RaycastHit hit;
    if (!rayHitsShape(*shape, context, context.maxDistance, context.hintFlags, false, hit)) {
        return 0;
    }
    // Counted before the report is asked, so the hit on which the report stops the query is part
    // of the returned number.
    ++context.count;
    // With an impact point present, the distance is derived from it, so the two agree in what the
    // report receives.
    if ((hit.flags & kHitImpact) != 0) {
        hit.distance = std::sqrt(hit.impactPoint.squaredDistanceTo(context.ray.origin));
    }
    hit.shape = shape->interfaceObject;
    hit.flags |= kHitShape | kHitDistance;
    if (context.report != nullptr && !context.report->onHit(hit)) {
        return kRaycastStop;
    }
    return 0;
}

// The ray length a candidate is tested to while best is the search value (squared distance).
float rayReach(float best) {
    // The unlimited marker is passed through unchanged because it is not a squared length.
    // Otherwise a best of 25 gives a reach of 5.
    return best == kUnlimitedValue ? best : std::sqrt(best);
}

// Keeps the nearest hit so far. With best at 100 a candidate is tested to 10; a hit 6 away squares
// to 36, which becomes the new best, and the traversal is told 6. The context works in squared
// distances, while the traversal's distance is a plain length.
uint32_t rayClosestCallback(PrunerObject* object, float* distance, void* user) {
    auto& context = *static_cast<RayQueryContext*>(user);
    SimulationShape* shape = rayCandidate(object, context);
    if (shape == nullptr) {
        return 0;
    }
    RaycastHit hit;
    const float reach = rayReach(context.best);
    if (!rayHitsShape(*shape, context, reach, context.hintFlags, false, hit)) {
        return 0;
    }
    const float squared = rayHitSquaredDistance(hit, context.ray);
    // Written as a negated less-than so that a NaN distance is rejected too. An equal distance
    // also loses, so the first shape found at a given distance stays.
    if (!(squared < context.best)) {
        return 0;
    }
    *context.hit = hit;
    context.hit->shape = shape->interfaceObject;
    context.hit->flags |= kHitShape | kHitDistance;
    context.best = squared;
    context.found = shape;
    // The smaller best still limits the later candidates through rayReach, even though the pruners
    // go on with the length they started with.
    if (context.bounds) {
        // The bounds search does not shorten the traversal.
        return 0;
    }
    *distance = std::sqrt(squared);
    return kRaycastDistanceChanged;
}

// Value initialisation zeroes the members not set here, so report, hit, cached and found start
// null and the count starts at 0. The closest search must still set hit and best itself before it
// traverses.
RayQueryContext rayContext(SceneCore& scene, const Ray& ray, float maxDistance, uint32_t hintFlags,
                           const GroupMask* filter, bool bounds) {
    RayQueryContext context{};
    context.scene = &scene;
    context.ray = ray;
    context.maxDistance = maxDistance;
    context.hintFlags = hintFlags;
    context.filter = filter;
    context.bounds = bounds;
    return context;
}

// Runs one callback over the pruners. The length is separate from the context's maxDistance
// because rayClosest may start with a shorter one after a hit on its cached shape. The scratch is
// released only after the traversal has returned.
void rayTraverse(SceneCore& scene, RayQueryContext& context, PrunerRaycastCallback callback,
                 uint32_t shapeTypes, uint32_t groups, float maxDistance) {
    QueryScratch scratch;
    const PrunerRay ray{context.ray.origin, context.ray.direction};
    scene.pruningManager.raycast(scratch, callback, &context, ray, maxDistance, groups,
                                 querySlots(shapeTypes));
    scratch.release();
}

// Tries the cached shape first, since a hit there answers the query with no traversal and leaves
// the cache as it was. After a miss the cache is overwritten with the shape the traversal found,
// or with null when it found none.
bool rayAny(SceneCore& scene, const Ray& ray, uint32_t shapeTypes, uint32_t groups, float maxDistance,
            const GroupMask* filter, ShapeCore** cache, bool bounds) {
    RayQueryContext context = rayContext(scene, ray, maxDistance, 0, filter, bounds);
    if (cache != nullptr && *cache != nullptr) {
        auto* cached = static_cast<SimulationShape*>(*cache);
        RaycastHit hit;
        if (rayHitsShape(*cached, context, maxDistance, 0, true, hit)) {
            return true;
        }
        // The shape has just missed over the full length, so the traversal need not test it again.
        context.cached = cached;
    }
    rayTraverse(scene, context, &rayAnyCallback, shapeTypes, groups, maxDistance);
    if (cache != nullptr) {
        *cache = static_cast<SimulationShape*>(context.found);
    }
    return context.found != nullptr;
}

// Returns the number of hits, including the one on which the report ended the query.
uint32_t rayAll(SceneCore& scene, const Ray& ray, RaycastReport* report, uint32_t shapeTypes, uint32_t groups,
                float maxDistance, uint32_t hintFlags, const GroupMask* filter, bool bounds) {
    RayQueryContext context = rayContext(scene, ray, maxDistance, hintFlags, filter, bounds);
    context.report = report;
    rayTraverse(scene, context, &rayAllCallback, shapeTypes, groups, maxDistance);
    return context.count;
}

// Finds the nearest hit and returns the shape's interface object, while the cache receives the
// core shape. The hit is written directly by the callback through the context, so the caller's hit
// must not be read or changed by anything else while the traversal runs.
void* rayClosest(SceneCore& scene, const Ray& ray, uint32_t shapeTypes, RaycastHit& hit, uint32_t groups,
                 float maxDistance, uint32_t hintFlags, const GroupMask* filter, ShapeCore** cache,
                 bool bounds) {
    RayQueryContext context = rayContext(scene, ray, maxDistance, hintFlags, filter, bounds);
    context.hit = &hit;
    // Resetting the shape first means that a search that finds nothing leaves a null shape in the
    // hit, matching the null return value.
    hit.shape = nullptr;
    hit.flags = kHitShape;
    // Moves the limit into squared terms, except for the unlimited marker, which rayReach has to
    // recognise unchanged. A maxDistance of 10 starts best at 100.
    context.best = maxDistance == kUnlimitedValue ? kUnlimitedValue : maxDistance * maxDistance;
    if (cache != nullptr && *cache != nullptr) {
        auto* cached = static_cast<SimulationShape*>(*cache);
        RaycastHit first;
        // The distance is requested on top of the caller's hints because it seeds best. A cached
        // hit without it is not used as the starting result.
        if (rayHitsShape(*cached, context, maxDistance, hintFlags | kHitDistance, false, first) &&
            (first.flags & kHitDistance) != 0) {
            hit = first;
            hit.shape = cached->interfaceObject;
            hit.flags |= kHitShape;
            context.best = first.distance * first.distance;
            context.found = cached;
        }
        // Set after a hit as well as after a miss: the cached shape's result is already in hit and
        // best, so it has nothing more to add.
        context.cached = cached;
    }
    // A cached hit shortens the traversal from the start. With a limit of 10 and a cached hit at
    // 4, best is 16 and the pruners search to 4, where only a strictly nearer shape can replace
    // it.
    rayTraverse(scene, context, &rayClosestCallback, shapeTypes, groups, rayReach(context.best));
    auto* shape = static_cast<SimulationShape*>(context.found);
    if (cache != nullptr) {
        *cache = shape;
    }
    if (shape == nullptr) {
        return nullptr;
    }
    // Taken from best, so the distance is filled in the same way whether the winner came from the
    // cache or the traversal, and whether its test gave an impact or only a distance.
    hit.distance = std::sqrt(context.best);
    return shape->interfaceObject;
}

// ---- overlaps ----

// Hands the candidates that pass the test to the report in batches; the number handed over.
template <typename Accept>
uint32_t overlapBatches(const PrunerResults& candidates, uint32_t count, void** buffer,
                        ShapeOverlapReport* report, Accept accept) {
    // The batch's capacity decides how many shapes are handed over at a time. With a capacity of 4
    // and 10 accepted shapes, the report is called with 4, 4 and 2, and the result is 10.
    QueryBatchBuffer<void*> batch(buffer, count);
    // With no storage to gather into, nothing is tested or reported.
    if (batch.data() == nullptr) {
        return 0;
    }
    uint32_t total = 0;
    uint32_t filled = 0;
    for (uint32_t i = 0; i < candidates.size(); ++i) {
        SimulationShape* shape = queryShapeOf(static_cast<PrunerObject*>(candidates.at(i)));
        // accept runs only on a real shape, so the callers' tests may take a reference without
        // checking.
        if (shape == nullptr || !accept(*shape)) {
            continue;
        }
        batch.data()[filled++] = shape->interfaceObject;
        if (filled < batch.capacity()) {
            continue;
        }
        total += filled;
        filled = 0;
        // Without a report the first full batch ends the query, because filling it again would
        // overwrite shapes the caller has not seen. A report that returns false ends it too, and
        // the batch it was just given stays in the total.
        if (report == nullptr || !report->onShapes(batch.capacity(), batch.data())) {
            return total;
        }
    }
    // Hands over the last, partly filled batch. Its return value has nothing left to stop. When
    // the accepted shapes fill the batches exactly, filled is 0 and the report gets no empty call.
    if (filled != 0) {
        total += filled;
        if (report != nullptr) {
            report->onShapes(filled, batch.data());
        }
    }
    return total;
}

// The candidates of a volume query, then every shape the volume's filters accept.
template <typename Gather, typename Test>
uint32_t overlapShapes(SceneCore& scene, uint32_t shapeTypes, uint32_t count, void** buffer,
                       ShapeOverlapReport* report, uint32_t groups, const GroupMask* filter, bool exact,
                       Gather gather, Test test) {
    // The candidates are held until overlapBatches returns, since it reads them between calls to
    // the report.
    QueryScratch scratch;
    PrunerResults candidates;
    gather(scratch, candidates, querySlots(shapeTypes), groups);
    const uint32_t total = overlapBatches(candidates, count, buffer, report, [&](SimulationShape& shape) {
        // The shape's own test comes last, so it runs only for shapes that passed both filters,
        // and only if exact asks for it. Without exact, the pruners' answer is taken as it is.
        return !queryActorExcluded(shape) && queryPassesMaskFilter(scene, filter, shape) &&
               (!exact || test(shape));
    });
    candidates.release();
    scratch.release();
    return total;
}

// Answers only whether some shape overlaps, so it needs no batch or report and always applies the
// shape's own test. The loop ends through found rather than by returning, so that both releases
// below are reached.
template <typename Gather, typename Test>
bool overlapAny(SceneCore& scene, uint32_t shapeTypes, uint32_t groups, const GroupMask* filter,
                Gather gather, Test test) {
    QueryScratch scratch;
    PrunerResults candidates;
    gather(scratch, candidates, querySlots(shapeTypes), groups);
    bool found = false;
    for (uint32_t i = 0; i < candidates.size() && !found; ++i) {
        SimulationShape* shape = queryShapeOf(static_cast<PrunerObject*>(candidates.at(i)));
        found = shape != nullptr && !queryActorExcluded(*shape) &&
                queryPassesMaskFilter(scene, filter, *shape) && test(*shape);
    }
    candidates.release();
    scratch.release();
    return found;
}

// The pruners' candidates of each volume.
auto overlapGatherSphere(SceneCore& scene, const BoundingSphere& sphere) {
    // The volume is captured by value because the lambda outlives this function's parameters. The
    // scene is captured by reference and must stay alive until the lambda has run.
    return [&scene, sphere](QueryScratch& scratch, PrunerResults& out, uint32_t slots, uint32_t groups) {
        scene.pruningManager.overlapSphere(scratch, out, Sphere{sphere.centre, sphere.radius}, slots, groups);
    };
}
auto overlapGatherBox(SceneCore& scene, const MinMaxBox& box) {
    return [&scene, box](QueryScratch& scratch, PrunerResults& out, uint32_t slots, uint32_t groups) {
        scene.pruningManager.overlapAabb(scratch, out, box, slots, groups);
    };
}
auto overlapGatherOrientedBox(SceneCore& scene, const OrientedBox& box) {
    return [&scene, box](QueryScratch& scratch, PrunerResults& out, uint32_t slots, uint32_t groups) {
        // The pruners take the box as a SweepBox, so it is converted here, while the shape tests
        // keep using the original oriented box.
        SweepBox query;
        SweepBox::fromOrientedBox(query, box);
        scene.pruningManager.overlapOrientedBox(scratch, out, query, slots, groups);
    };
}
auto overlapGatherCapsule(SceneCore& scene, const simulation::CapsuleVolume& capsule) {
    return [&scene, capsule](QueryScratch& scratch, PrunerResults& out, uint32_t slots, uint32_t groups) {
        // The volume's two end points become the segment of the pruners' capsule, with the radius
        // unchanged.
        const Capsule query{Segment{capsule.ends[0], capsule.ends[1]}, capsule.radius};
        scene.pruningManager.overlapCapsule(scratch, out, query, slots, groups);
    };
}

// ---- triangles of static meshes ----

// Appends the world triangles of the indices the mesh shape reports.
class MeshTriangleCollector final : public MeshTriangleReport {
public:
    MeshTriangleCollector(TriangleMeshShape& shape, WorldTriangleList& out) : m_shape(shape), m_out(out) {}
    // Turns each index into world corners and appends the triangle. This method cannot tell the
    // mesh to stop, so after a failed append the flag turns further calls into no-ops.
    void reportTriangles(uint32_t count, const uint32_t* indices) override {
        for (uint32_t i = 0; i < count && !failed; ++i) {
            Vector3 corners[3];
            m_shape.worldTriangle(indices[i], corners);
            TriangleVertices triangle;
            triangle.set(corners[0], corners[1], corners[2]);
            failed = !m_out.pushBack(triangle);
        }
    }
    // Set when the list could not take a triangle. collectMeshTriangles reads it after each mesh
    // to decide whether to go on.
    bool failed = false;

private:
    TriangleMeshShape& m_shape;
    WorldTriangleList& m_out;
};

} // namespace

void setQueryStackBudget(uint32_t bytes) {
    g_queryStackBudget.store(bytes, std::memory_order_relaxed);
}

uint32_t getQueryStackBudget() {
    return g_queryStackBudget.load(std::memory_order_relaxed);
}

// Clips the ray against the three pairs of faces and keeps the overlap of the intervals. From the
// origin along +x, a box from 2 to 4 in x that spans 0 in y and z gives an interval of 2 to 4, so
// entry is 2. Starting nearest at 0 drops what lies behind the ray and makes the entry 0 from
// inside. entry is written only on success.
bool rayEntersBounds(const Ray& ray, const MinMaxBox& bounds, float maxDistance, float& entry) {
    float nearest = 0.0f;
    float farthest = maxDistance;
    for (int axis = 0; axis < 3; ++axis) {
        const float o = ray.origin[axis];
        const float d = ray.direction[axis];
        const float lo = bounds.minimum[axis];
        const float hi = bounds.maximum[axis];
        // A ray parallel to this axis never crosses its faces, so it only has to start between
        // them. Handling it apart also avoids 0 / 0 when the origin lies exactly on a face.
        if (d == 0.0f) {
            if (o < lo || o > hi) {
                return false;
            }
            continue;
        }
        float t0 = (lo - o) / d;
        float t1 = (hi - o) / d;
        // A negative direction meets the high face first. From x = 6 along -x, the box from 2 to 4
        // gives 4 and 2, which must be swapped before they narrow the interval.
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        nearest = std::max(nearest, t0);
        farthest = std::min(farthest, t1);
        // The strict comparison lets a ray that only touches an edge or passes through a box of
        // zero thickness count as a hit.
        if (nearest > farthest) {
            return false;
        }
    }
    entry = nearest;
    return true;
}

// With a rejected direction the cache keeps its value, because rayAny is not reached.
bool raycastAnyShape(SceneCore& scene, const Ray& ray, uint32_t shapeTypes, uint32_t groups,
                     float maxDistance, const GroupMask* groupFilterMask, ShapeCore** cache) {
    if (!queryDirectionIsUnit(ray, "raycastAnyShape")) {
        return false;
    }
    return rayAny(scene, ray, shapeTypes, groups, maxDistance, groupFilterMask, cache, false);
}

uint32_t raycastAllShapes(SceneCore& scene, const Ray& ray, RaycastReport* report, uint32_t shapeTypes,
                          uint32_t groups, float maxDistance, uint32_t hintFlags,
                          const GroupMask* groupFilterMask) {
    if (!queryDirectionIsUnit(ray, "raycastAllShapes")) {
        return 0;
    }
    return rayAll(scene, ray, report, shapeTypes, groups, maxDistance, hintFlags, groupFilterMask, false);
}

// A rejected direction returns null before rayClosest resets anything, so hit and cache then keep
// what the caller had in them.
void* raycastClosestShape(SceneCore& scene, const Ray& ray, uint32_t shapeTypes, RaycastHit& hit,
                          uint32_t groups, float maxDistance, uint32_t hintFlags,
                          const GroupMask* groupFilterMask, ShapeCore** cache) {
    if (!queryDirectionIsUnit(ray, "raycastClosestShape")) {
        return nullptr;
    }
    return rayClosest(scene, ray, shapeTypes, hit, groups, maxDistance, hintFlags, groupFilterMask, cache,
                      false);
}

// Passes no cache, so each bounds query goes straight to the traversal.
bool raycastAnyBounds(SceneCore& scene, const Ray& ray, uint32_t shapeTypes, uint32_t groups,
                      float maxDistance, const GroupMask* groupFilterMask) {
    if (!queryDirectionIsUnit(ray, "raycastAnyBounds")) {
        return false;
    }
    return rayAny(scene, ray, shapeTypes, groups, maxDistance, groupFilterMask, nullptr, true);
}

uint32_t raycastAllBounds(SceneCore& scene, const Ray& ray, RaycastReport* report, uint32_t shapeTypes,
                          uint32_t groups, float maxDistance, uint32_t hintFlags,
                          const GroupMask* groupFilterMask) {
    if (!queryDirectionIsUnit(ray, "raycastAllBounds")) {
        return 0;
    }
    return rayAll(scene, ray, report, shapeTypes, groups, maxDistance, hintFlags, groupFilterMask, true);
}

void* raycastClosestBounds(SceneCore& scene, const Ray& ray, uint32_t shapeTypes, RaycastHit& hit,
                           uint32_t groups, float maxDistance, uint32_t hintFlags,
                           const GroupMask* groupFilterMask) {
    if (!queryDirectionIsUnit(ray, "raycastClosestBounds")) {
        return nullptr;
    }
    return rayClosest(scene, ray, shapeTypes, hit, groups, maxDistance, hintFlags, groupFilterMask, nullptr,
                      true);
}

// The sphere serves twice: copied into the gather step for the pruners, and by reference in the
// shape test, which runs only when exact is set and only during this call.
uint32_t overlapSphereShapes(SceneCore& scene, const BoundingSphere& sphere, uint32_t shapeTypes,
                             uint32_t count, void** buffer, ShapeOverlapReport* report, uint32_t groups,
                             const GroupMask* groupFilterMask, bool exact) {
    return overlapShapes(scene, shapeTypes, count, buffer, report, groups, groupFilterMask, exact,
                         overlapGatherSphere(scene, sphere),
                         [&](SimulationShape& shape) { return shape.overlapSphere(sphere); });
}

uint32_t overlapMinMaxBoxShapes(SceneCore& scene, const MinMaxBox& box, uint32_t shapeTypes, uint32_t count,
                                void** buffer, ShapeOverlapReport* report, uint32_t groups,
                                const GroupMask* groupFilterMask, bool exact) {
    return overlapShapes(scene, shapeTypes, count, buffer, report, groups, groupFilterMask, exact,
                         overlapGatherBox(scene, box),
                         [&](SimulationShape& shape) { return shape.overlapMinMaxBox(box); });
}

uint32_t overlapOrientedBoxShapes(SceneCore& scene, const OrientedBox& box, uint32_t shapeTypes,
                                  uint32_t count, void** buffer, ShapeOverlapReport* report, uint32_t groups,
                                  const GroupMask* groupFilterMask, bool exact) {
    return overlapShapes(scene, shapeTypes, count, buffer, report, groups, groupFilterMask, exact,
                         overlapGatherOrientedBox(scene, box),
                         [&](SimulationShape& shape) { return shape.overlapOrientedBox(box); });
}

uint32_t overlapCapsuleShapes(SceneCore& scene, const simulation::CapsuleVolume& capsule, uint32_t shapeTypes,
                              uint32_t count, void** buffer, ShapeOverlapReport* report, uint32_t groups,
                              const GroupMask* groupFilterMask, bool exact) {
    return overlapShapes(scene, shapeTypes, count, buffer, report, groups, groupFilterMask, exact,
                         overlapGatherCapsule(scene, capsule),
                         [&](SimulationShape& shape) { return shape.overlapCapsule(capsule); });
}

// Uses the volume's world bounds as the query, so even an exact result means that a shape overlaps
// that box, not the volume's own surface.
uint32_t overlapShapesE(SceneCore& scene, ShapeCore& volume, uint32_t shapeTypes, uint32_t count,
                        void** buffer, ShapeOverlapReport* report, uint32_t groups,
                        const GroupMask* groupFilterMask, bool exact) {
    MinMaxBox box;
    volume.getWorldBounds(box);
    // The test runs for every candidate, since it also leaves the volume out.
    return overlapShapes(
        scene, shapeTypes, count, buffer, report, groups, groupFilterMask, true, overlapGatherBox(scene, box),
        [&](SimulationShape& shape) { return &shape != &volume && (!exact || shape.overlapMinMaxBox(box)); });
}

// There is no test of the shapes themselves here: the pruners' cull against the planes decides,
// followed by the mask filter.
uint32_t overlapPlanesShapes(SceneCore& scene, uint32_t planeCount, const Plane* planes, uint32_t shapeTypes,
                             uint32_t count, void** buffer, ShapeOverlapReport* report, uint32_t groups,
                             const GroupMask* groupFilterMask) {
    QueryScratch scratch;
    PrunerResults candidates;
    scene.pruningManager.cull(scratch, candidates, planes, planeCount, false, false, querySlots(shapeTypes),
                              groups);
    const uint32_t total = overlapBatches(candidates, count, buffer, report, [&](SimulationShape& shape) {
        return queryPassesMaskFilter(scene, groupFilterMask, shape);
    });
    candidates.release();
    scratch.release();
    return total;
}

bool overlapSphereAny(SceneCore& scene, const BoundingSphere& sphere, uint32_t shapeTypes, uint32_t groups,
                      const GroupMask* groupFilterMask) {
    return overlapAny(scene, shapeTypes, groups, groupFilterMask, overlapGatherSphere(scene, sphere),
                      [&](SimulationShape& shape) { return shape.overlapSphere(sphere); });
}

bool overlapMinMaxBoxAny(SceneCore& scene, const MinMaxBox& box, uint32_t shapeTypes, uint32_t groups,
                         const GroupMask* groupFilterMask) {
    return overlapAny(scene, shapeTypes, groups, groupFilterMask, overlapGatherBox(scene, box),
                      [&](SimulationShape& shape) { return shape.overlapMinMaxBox(box); });
}

bool overlapOrientedBoxAny(SceneCore& scene, const OrientedBox& box, uint32_t shapeTypes, uint32_t groups,
                           const GroupMask* groupFilterMask) {
    return overlapAny(scene, shapeTypes, groups, groupFilterMask, overlapGatherOrientedBox(scene, box),
                      [&](SimulationShape& shape) { return shape.overlapOrientedBox(box); });
}

bool overlapCapsuleAny(SceneCore& scene, const simulation::CapsuleVolume& capsule, uint32_t shapeTypes,
                       uint32_t groups, const GroupMask* groupFilterMask) {
    return overlapAny(scene, shapeTypes, groups, groupFilterMask, overlapGatherCapsule(scene, capsule),
                      [&](SimulationShape& shape) { return shape.overlapCapsule(capsule); });
}

// Appends to the list without clearing it, so the returned size includes triangles that were there
// before the call.
uint32_t collectMeshTriangles(SceneCore& scene, const MinMaxBox& box, WorldTriangleList& out) {
    Vector3 centre;
    box.centerInto(centre);
    Matrix3x3 identity;
    identity.setIdentity();
    OrientedBox query;
    // The mesh query takes an oriented box, so the same box is restated as a centre and half
    // extents with identity axes. An x range of 2 to 6 becomes centre 4 and half extent 2.
    query.set(centre,
              Vector3{0.5f * (box.maximum.x - box.minimum.x), 0.5f * (box.maximum.y - box.minimum.y),
                      0.5f * (box.maximum.z - box.minimum.z)},
              identity);
    for (uint32_t a = 0; a < scene.liveActors.size(); ++a) {
        auto* actor = static_cast<ActorCore*>(scene.liveActors.at(a));
        if (!actor->isStatic()) {
            continue;
        }
        for (uint32_t s = 0; s < actor->shapes.size(); ++s) {
            auto* shape = static_cast<ShapeCore*>(actor->shapes.at(s));
            // The kind check must stay ahead of the cast to TriangleMeshShape below, which is
            // unchecked.
            if (shape == nullptr || shape->removed != 0 ||
                shape->getKind() != static_cast<uint32_t>(kShapeTriangleMesh)) {
                continue;
            }
            MinMaxBox bounds;
            shape->getWorldBounds(bounds);
            // Skips meshes whose world bounds miss the box, so their triangles are not searched.
            if (!aabbTouchesBounds(box, bounds)) {
                continue;
            }
            auto& mesh = static_cast<TriangleMeshShape&>(*shape);
            MeshTriangleCollector collector(mesh, out);
            mesh.overlapBoxTriangles(query, kBoxTrianglesWorldSpace, collector);
            // Once an append has failed, the remaining meshes are left out and the list holds only
            // part of the triangles. The return value alone does not tell this apart from a
            // complete result.
            if (collector.failed) {
                return out.size();
            }
        }
    }
    return out.size();
}

} // namespace vireo::physicssdk

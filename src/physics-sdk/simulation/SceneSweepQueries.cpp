// The scene core's sweeps of an oriented box or a capsule: the candidates under the swept path, filtered
// and tested through the shape kinds' own sweeps, for the first touch or every touch in batches.

#include "physics-sdk/collision/PrunerListKernels.h"
#include "physics-sdk/collision/PruningManager.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/simulation/MeshSweeps.h"
#include "physics-sdk/simulation/SceneQueries.h"
#include "physics-sdk/simulation/SceneQueryCandidates.h"

#include <algorithm>
#include <cmath>

namespace vireo::physicssdk {

using scenequery::queryActorExcluded;
using scenequery::QueryBatchBuffer;
using scenequery::queryPassesMaskFilter;
using scenequery::queryShapeOf;

namespace {

// The volume being swept, with the shape kinds' sweep test for it.
struct SweepVolume {
    // 0 makes test() sweep the box, any other value the capsule; the member not selected is never
    // read.
    uint32_t kind;
    BoxSweepQuery box;
    CapsuleSweepQuery capsule;

    bool test(ShapeCore& shape, const Vector3& motion, SweepHit& hit) const {
        return kind == 0 ? shape.sweepBox(box, motion, hit) : shape.sweepCapsule(capsule, motion, hit);
    }
};
// test() compares kind with a literal 0, so the box value has to stay 0.
constexpr uint32_t kSweepVolumeBox = 0;
constexpr uint32_t kSweepVolumeCapsule = 1;

// Decides whether a candidate is left out before its shape test. The null check has to come first,
// as the later conditions read through the pointer; a null pretest turns the bounds check off.
bool sweepSkips(const SimulationShape* shape, const SceneCore& scene, const SceneSweepArguments& arguments,
                const MinMaxBox* pretest) {
    if (shape == nullptr || queryActorExcluded(*shape) || shape->getOwner() == arguments.ignoredActor ||
        !queryPassesMaskFilter(scene, arguments.groupFilterMask, *shape) || shape->triggerBits() != 0) {
        return true;
    }
    // A shape with a body counts as dynamic, one without as static. This matters for candidates
    // given by the caller, which no pruner slot selection has sifted.
    const uint32_t wanted = shape->body != nullptr ? kSceneSweepDynamics : kSceneSweepStatics;
    if ((arguments.flags & wanted) == 0) {
        return true;
    }
    if (pretest != nullptr) {
        MinMaxBox bounds;
        const_cast<SimulationShape*>(shape)->getWorldBounds(bounds);
        return !aabbTouchesBounds(*pretest, bounds);
    }
    return false;
}

// The oriented box around the volume moved along the whole motion.
void sweepPathBounds(const OrientedBox& volume, const Vector3& motion, SweepBox& out) {
    // Works on a copy, because normalizing overwrites the vector and hands back its old length:
    // motion (0, 3, 4) gives direction (0, 0.6, 0.8) and length 5.
    Vector3 direction = motion;
    const float length = direction.normalizeReturnLength();
    OrientedBox path;
    OrientedBox::sweptBounds(path, volume, direction, length);
    SweepBox::fromOrientedBox(out, path);
}

// The world box around the volume at the start and at the end of the motion: the pre-test's bounds (a
// world box keeps the test exact against the unbounded boxes of planes).
void sweepPretestBounds(const OrientedBox& volume, const Vector3& motion, MinMaxBox& out) {
    Vector3 reach{0.0f, 0.0f, 0.0f};
    for (int axis = 0; axis < 3; ++axis) {
        float r = 0.0f;
        for (int k = 0; k < 3; ++k) {
            // Sums the half-size along one world axis from the absolute rotation row and the
            // extents. Extents (1, 1, 1) turned 45 degrees about z reach 0.707 + 0.707 = 1.414
            // along x.
            r += std::fabs(volume.rotation.m[3 * axis + k]) * volume.extents[k];
        }
        *reach.componentAt(axis) = r;
    }
    Vector3 end;
    volume.centre.addInto(end, motion);
    for (int axis = 0; axis < 3; ++axis) {
        // The motion may run backwards, hence min and max: centre 2, motion -5 and reach 1 give
        // end -3 and the range -4 to 3.
        const float a = volume.centre[axis];
        const float b = end[axis];
        *out.minimum.componentAt(axis) = std::min(a, b) - reach[axis];
        *out.maximum.componentAt(axis) = std::max(a, b) + reach[axis];
    }
}

// Clears what an earlier candidate or the caller left in the slot. The feature indices start as
// none, so a shape test that sets no feature reports none.
void sweepPrepareHit(SweepHit& hit) {
    hit = SweepHit{};
    hit.triangleIndex = kSweepFeatureNone;
    hit.faceIndex = kSweepFeatureNone;
}

void sweepFillUserWords(SweepHit& hit, const ShapeCore& shape, const SceneSweepArguments& arguments) {
    hit.hitShape = static_cast<PhysicsShape*>(shape.interfaceObject);
    hit.sweepShape = arguments.sweepShape;
    hit.userData = arguments.userData;
}

// Reports touches in candidate order, not by distance. With capacity 4 and 10 touches the report
// gets 4, 4 and 2 and the result is 10; without a report the sweep ends at the first full batch
// and returns 4.
uint32_t sweepAllHits(SceneCore& scene, const SweepVolume& volume, const Vector3& motion,
                      const PrunerResults& candidates, const SceneSweepArguments& arguments,
                      const MinMaxBox* pretest) {
    // A count of 0 gives kQueryDefaultBatchSize entries, so a hits array passed with count 0 must
    // have room for that many.
    QueryBatchBuffer<SweepHit> batch(arguments.hits, arguments.count);
    if (batch.data() == nullptr) {
        return 0;
    }
    uint32_t total = 0;
    uint32_t filled = 0;
    for (uint32_t i = 0; i < candidates.size(); ++i) {
        SimulationShape* shape = queryShapeOf(static_cast<PrunerObject*>(candidates.at(i)));
        if (sweepSkips(shape, scene, arguments, pretest)) {
            continue;
        }
        // The slot is claimed only by the increment below, so a miss leaves it to the next
        // candidate.
        SweepHit& hit = batch.data()[filled];
        sweepPrepareHit(hit);
        if (!volume.test(*shape, motion, hit)) {
            continue;
        }
        sweepFillUserWords(hit, *shape, arguments);
        if (++filled < batch.capacity()) {
            continue;
        }
        total += filled;
        filled = 0;
        if (arguments.report == nullptr || !arguments.report->onHits(batch.capacity(), batch.data())) {
            return total;
        }
    }
    // The last, partial batch is counted and handed over as well.
    if (filled != 0) {
        total += filled;
        if (arguments.report != nullptr) {
            arguments.report->onHits(filled, batch.data());
        }
    }
    return total;
}

// The candidates front to back along the motion: by the dot product of the motion with each shape's
// world position, equal keys in their first order.
void sweepSortCandidates(PrunerResults& candidates, const Vector3& motion) {
    struct Keyed {
        float key;
        void* object;
    };
    const uint32_t n = candidates.size();
    auto* keyed =
        static_cast<Keyed*>(physicsAllocate(sizeof(Keyed) * (n != 0 ? n : 1), kPhysicsTagQueryBuffer));
    // Without memory the order stays as it was. sweepFirstHit still finds the nearest touch, as it
    // compares fractions whatever the order; it may only shorten the motion later.
    if (keyed == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        auto* shape = static_cast<ShapeCore*>(static_cast<PrunerObject*>(candidates.at(i))->owner);
        // queryShapeOf filters later, so objects without an owner are still here and get key 0.
        // The unnormalized motion scales all keys alike: with motion (2, 0, 0), x = 3 gives 6 and
        // x = -1 gives -2.
        keyed[i].key = shape != nullptr ? motion.dot(shape->getGlobalPose()->translation) : 0.0f;
        keyed[i].object = candidates.at(i);
    }
    std::stable_sort(keyed, keyed + n, [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (uint32_t i = 0; i < n; ++i) {
        candidates.begin()[i] = keyed[i].object;
    }
    physicsFree(keyed);
}

// Goes through every candidate even when sorted, because a shape's position does not tell where
// its surface is touched. When shortening, fractions are held as distances: with motion length 10,
// a hit at 0.5 becomes 5 and cuts the working motion to 5; a later hit at 0.4 of that is distance
// 2, and the result is 2 / 10 = 0.2.
uint32_t sweepFirstHit(SceneCore& scene, const SweepVolume& volume, const OrientedBox& volumeBox,
                       const Vector3& motion, PrunerResults& candidates, const SceneSweepArguments& arguments,
                       MinMaxBox* pretest) {
    const bool shorten = (arguments.flags & kSceneSweepSortAndShorten) != 0;
    if (shorten) {
        sweepSortCandidates(candidates, motion);
    }
    SweepHit best;
    best.fraction = kUnlimitedValue;
    const ShapeCore* bestShape = nullptr;
    Vector3 working = motion;
    for (uint32_t i = 0; i < candidates.size(); ++i) {
        SimulationShape* shape = queryShapeOf(static_cast<PrunerObject*>(candidates.at(i)));
        if (sweepSkips(shape, scene, arguments, pretest)) {
            continue;
        }
        SweepHit hit;
        sweepPrepareHit(hit);
        if (!volume.test(*shape, working, hit)) {
            continue;
        }
        if (shorten) {
            hit.fraction *= working.length();
            if (pretest != nullptr) {
                // Every hit narrows the pre-test to the motion it was tested against.
                sweepPretestBounds(volumeBox, working, *pretest);
            }
        }
        // On equal fractions the earlier candidate stays; a NaN fraction is dropped as well.
        if (!(hit.fraction < best.fraction)) {
            continue;
        }
        best = hit;
        bestShape = shape;
        if (shorten) {
            working.normalize();
            working.scaleInPlace(best.fraction);
        }
    }
    if (bestShape == nullptr) {
        return 0;
    }
    if (shorten) {
        best.fraction /= motion.length();
    }
    sweepFillUserWords(best, *bestShape, arguments);
    // The report takes precedence over the hits array, and its answer is ignored, as nothing
    // follows. The array needs room for one hit; count is not looked at.
    if (arguments.report != nullptr) {
        arguments.report->onHits(1, &best);
    } else if (arguments.hits != nullptr) {
        *arguments.hits = best;
    }
    return 1;
}

// volumeBox must enclose the swept volume: it picks the candidates and feeds the pre-test, while
// volume does the exact test. Too small a box would lose touches.
uint32_t sweepRun(SceneCore& scene, const SweepVolume& volume, const OrientedBox& volumeBox,
                  const Vector3& motion, const SceneSweepArguments& arguments) {
    if ((arguments.flags & kSceneSweepReserved) != 0) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "scene sweep: flag 0x4 is reserved and has no effect");
    }
    // Without a direction there is no path, so even a volume already touching a shape gets 0.
    if (motion.x == 0.0f && motion.y == 0.0f && motion.z == 0.0f) {
        return 0;
    }
    SweepBox path;
    sweepPathBounds(volumeBox, motion, path);
    QueryScratch scratch;
    PrunerResults candidates;
    if (arguments.candidates != nullptr) {
        // Copied, so that sorting does not reorder the caller's list. arguments.groups is not
        // applied to these candidates, only in the pruner query below.
        for (uint32_t i = 0; i < arguments.candidates->size(); ++i) {
            candidates.pushBack(arguments.candidates->at(i));
        }
    } else {
        const uint32_t slots = arguments.flags & (kSceneSweepStatics | kSceneSweepDynamics);
        scene.pruningManager.overlapOrientedBox(scratch, candidates, path, slots, arguments.groups);
    }
    MinMaxBox pretestBounds;
    sweepPretestBounds(volumeBox, motion, pretestBounds);
    MinMaxBox* pretest = (arguments.flags & kSceneSweepBoundsPretest) != 0 ? &pretestBounds : nullptr;
    const uint32_t result =
        (arguments.flags & kSceneSweepAllHits) != 0
            ? sweepAllHits(scene, volume, motion, candidates, arguments, pretest)
            : sweepFirstHit(scene, volume, volumeBox, motion, candidates, arguments, pretest);
    candidates.release();
    scratch.release();
    return result;
}

} // namespace

uint32_t sweepOrientedBox(SceneCore& scene, const OrientedBox& box, const Vector3& motion,
                          const SceneSweepArguments& arguments) {
    SweepVolume volume{};
    volume.kind = kSweepVolumeBox;
    volume.box.box = box;
    return sweepRun(scene, volume, box, motion, arguments);
}

uint32_t sweepCapsule(SceneCore& scene, const simulation::CapsuleVolume& capsule, const Vector3& motion,
                      const SceneSweepArguments& arguments) {
    SweepVolume volume{};
    volume.kind = kSweepVolumeCapsule;
    volume.capsule.capsule = Capsule{Segment{capsule.ends[0], capsule.ends[1]}, capsule.radius};
    // The box only selects candidates; the touch itself is tested with the capsule.
    OrientedBox enclosing;
    capsuleEnclosingBox(enclosing, volume.capsule.capsule);
    return sweepRun(scene, volume, enclosing, motion, arguments);
}

} // namespace vireo::physicssdk

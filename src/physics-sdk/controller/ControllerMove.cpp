// Controller moves: a displacement split into an up pass (its upward part, plus the step offset when the
// character moves sideways), a side pass (without its up component) and a down pass (its downward part,
// plus as much of the step as the up pass climbed), each a collide-and-slide loop of sweeps against the
// touched-geometry cache. Slopes steeper than the slope limit make the move run again in a constrained
// mode in which contacts cannot push the character up.
#include "physics-sdk/controller/Controller.h"
#include "physics-sdk/controller/ControllerManager.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/public/SceneInterfaces.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// The response mirrors the sweep direction about the contact plane.
constexpr float kReflectFactor = 2.0f;
// The smallest normal up component that the side and down checks treat as a slope.
constexpr float kSlopeFloor = 1.0e-4f;
// Extra iterations of a down pass whose first contact is another controller.
constexpr uint32_t kObstacleBonusIterations = 9;

// The other controllers of the manager as obstacles: scratch storage of this call.
class MoveObstacleLists {
public:
    MoveObstacleLists(const ControllerCore& mover, uint32_t activeGroups, BoxObstacles& boxesOut,
                      CapsuleObstacles& capsulesOut);
    ~MoveObstacleLists() { freeScratch(m_block); }
    MoveObstacleLists(const MoveObstacleLists&) = delete;
    MoveObstacleLists& operator=(const MoveObstacleLists&) = delete;

private:
    // One block holds four arrays of n entries each: boxes, capsules, the cores of the boxes and
    // the cores of the capsules. The views handed out point into it, so they die with this object.
    void* m_block = nullptr;
};

// Fills both views from the manager's controllers. The views are emptied first, so an early
// return, on no manager, no controllers or no memory, leaves the move running without controller
// obstacles rather than with stale pointers.
MoveObstacleLists::MoveObstacleLists(const ControllerCore& mover, uint32_t activeGroups,
                                     BoxObstacles& boxesOut, CapsuleObstacles& capsulesOut) {
    boxesOut = BoxObstacles{};
    capsulesOut = CapsuleObstacles{};
    const ControllerManager* manager = mover.manager;
    const uint32_t n = manager != nullptr ? manager->controllerCount() : 0;
    if (n == 0) {
        return;
    }
    // Sized for the worst case in either direction, since n controllers could turn out to be boxes
    // only or capsules only.
    const size_t bytes =
        size_t(n) * (sizeof(ExtendedBox) + sizeof(CapsuleObstacle) + 2 * sizeof(ControllerCore*));
    m_block = allocateScratch(bytes, kScratchFlagsCallScratch);
    if (m_block == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for the obstacles of %u controllers", n);
        return;
    }
    // The records come before the pointer arrays, so that each array starts at an address that
    // suits its element type.
    auto* boxes = static_cast<ExtendedBox*>(m_block);
    auto* capsules = reinterpret_cast<CapsuleObstacle*>(boxes + n);
    auto* boxCores = reinterpret_cast<ControllerCore**>(capsules + n);
    ControllerCore** capsuleCores = boxCores + n;
    uint32_t boxCount = 0;
    uint32_t capsuleCount = 0;
    for (uint32_t i = 0; i < n; ++i) {
        ControllerCore* other = manager->coreAt(i);
        // The mover must not collide with itself, and a controller without a shape has no group to
        // test and is left out too.
        const PhysicsShape* shape = other != &mover ? other->firstShape() : nullptr;
        if (shape == nullptr || other->interactionMode == kInteractionExclude) {
            continue;
        }
        // The group number picks one bit of activeGroups, wrapped to 32 bits: group 33 gives 33 &
        // 31 = 1 and so tests bit 1.
        if (other->interactionMode == kInteractionUseGroup &&
            (activeGroups & (1u << (static_cast<uint32_t>(shape->group()) & 31u))) == 0) {
            continue;
        }
        if (other->kind == kControllerKindBox) {
            other->worldBounds(boxes[boxCount]);
            boxCores[boxCount++] = other;
        } else if (other->kind == kControllerKindCapsule) {
            const auto* capsule = static_cast<const CapsuleController*>(other);
            // The height is the distance between the two end centres, without the radius. At an up
            // coordinate of 5 with height 2, the segment runs from 4 to 6 and the radius reaches
            // beyond both ends. The segment is laid along the mover's up axis.
            const double half = capsule->getHeight() * 0.5;
            CapsuleObstacle& obstacle = capsules[capsuleCount];
            obstacle.start = other->position;
            obstacle.end = other->position;
            obstacle.start.at(mover.upAxis) -= half;
            obstacle.end.at(mover.upAxis) += half;
            obstacle.radius = capsule->getRadius();
            capsuleCores[capsuleCount++] = other;
        }
    }
    if (boxCount != 0) {
        boxesOut = BoxObstacles{boxes, boxCores, boxCount};
    }
    if (capsuleCount != 0) {
        capsulesOut = CapsuleObstacles{capsules, capsuleCores, capsuleCount};
    }
}

Vector3 moveComponentwiseMaximum(const Vector3& a, const Vector3& b, const Vector3& c) {
    Vector3 out = a;
    return out.maximize(b).maximize(c);
}

// Whether the normal is a slope the side and down passes treat as too steep to stand on: kSlopeFloor <=
// n[u] < slope limit with a y component that is not 0.
bool moveIsSteepSlope(const Vector3& n, uint32_t upAxis, float slopeLimit) {
    // With a limit of 0.7, an up component of 0.5 is a steep slope, 0.8 is ground to stand on, and
    // 0 (a vertical wall) or a negative value (an overhang) is neither.
    const float up = n[static_cast<int>(upAxis)];
    return kSlopeFloor <= up && up < slopeLimit && n.y != 0.0f;
}

} // namespace

// ---- one move ----

void ControllerCore::move(ControllerVolume& volume, const Vector3& displacement, uint32_t activeGroups,
                          float minimumDistance, uint32_t& flagsOut, float sharpness,
                          const uint32_t* groupsMask) {
    // Read through the cached slot on every move, so a query object installed or replaced later is used.
    SweepQueryUtility* utility = getCachedSdkSlot();
    // Without a query object nothing can be swept: position, actor and flagsOut stay as they were.
    if (utility == nullptr) {
        return;
    }
    ControllerSweepTest& sweep = sweepTest;
    // The sweep state outlives the move, so the settings are copied in again each time and a
    // change made between two moves takes effect here.
    sweep.utility = utility;
    sweep.debugRender = manager != nullptr ? manager->debugRender() : nullptr;
    sweep.skinWidth = skinWidth;
    sweep.stepOffset = stepOffset;
    sweep.upAxis = upAxis;
    sweep.slopeHandlingOn = slopeHandlingOn;
    sweep.slopeLimit = slopeLimit;
    sweep.refreshDynamicGeometry = true;

    MoveContext context{scene, this, {}, {}, activeGroups, minimumDistance, groupsMask};
    // The constructor writes the two obstacle views into the context declared above. The object
    // has to stay a named local, because its destructor frees the storage that both runs of
    // moveCharacter read.
    const MoveObstacleLists obstacles(*this, activeGroups, context.boxObstacles, context.capsuleObstacles);

    sweep.constrainedPass = false;
    // The start serves three later steps: the second run begins from it, a negative sharpness
    // returns to it, and the actor is moved only if the position differs from it.
    const ExtendedVector3 start = volume.position;
    sweep.moveCharacter(context, volume, displacement, flagsOut);
    // The second run repeats the whole displacement from the start, so nothing the first run did
    // to the position survives. The first run may return before it writes flagsOut; the second has
    // no such early return and always writes it.
    if (sweep.needsConstrainedPass) {
        sweep.constrainedPass = true;
        volume.position = start;
        sweep.moveCharacter(context, volume, displacement, flagsOut);
        sweep.constrainedPass = false;
    }
    // A negative sharpness makes the move a trial: the collisions still end up in flagsOut, but
    // the position goes back, so the actor stays where it is.
    if (sharpness < 0.0f) {
        volume.position = start;
    }
    position = volume.position;
    const Vector3 moved = start.relativeTo(position);
    if (moved.lengthSquared() != 0.0f && m_actor != nullptr) {
        m_actor->moveToPosition(position.toFloats());
    }
    filteredPosition = position;
    // Only the up coordinate is smoothed. With s = 0.25, a filteredUp of 1.0 and a new up
    // coordinate of 2.0, the result is 0.75 * 1.0 + 0.25 * 2.0 = 1.25. From s = 1 on, the filtered
    // position is the real one.
    const float s = std::fabs(sharpness);
    if (s < 1.0f) {
        filteredUp = (1.0 - s) * filteredUp + s * position[upAxis];
        filteredPosition.at(upAxis) = filteredUp;
    }
    reportedPosition = filteredPosition;
}

// ---- passes ----

void ControllerSweepTest::moveCharacter(const MoveContext& context, ControllerVolume& volume,
                                        const Vector3& d, uint32_t& flagsOut) {
    const int u = static_cast<int>(upAxis);
    // Cleared at the start of each run and set by the slope checks below; move reads it right
    // after the first run.
    needsConstrainedPass = false;
    const double h0 = volume.position[upAxis];
    uint32_t flags = 0;
    // No step is added while the character moves up, or in the constrained run, where it would
    // lift the character onto the slope.
    float step = (d[u] > 0.0f || constrainedPass) ? 0.0f : stepOffset;

    Vector3 up{0.0f, 0.0f, 0.0f};
    Vector3 down{0.0f, 0.0f, 0.0f};
    // With y up, d = (3, -2, 0) and a step of 0.5, the up pass gets (0, 0.5, 0), the side pass (3,
    // 0, 0) and the down pass (0, -2, 0), which becomes (0, -2.5, 0) once the step is taken back.
    if (d[u] < 0.0f) {
        *down.componentAt(u) = d[u];
    } else {
        *up.componentAt(u) = d[u];
    }
    Vector3 side = d;
    *side.componentAt(u) = 0.0f;
    Vector3 probe{0.0f, 0.0f, 0.0f};
    bool canStep = false;
    if (!side.isZero() && step > 0.0f) {
        *up.componentAt(u) += step;
        // Capsules get a probe one radius long in the sideways direction; for a box it stays zero
        // and canStep stays false.
        if (volume.kind == kVolumeCapsule) {
            probe = side;
            probe.normalize().scaleInPlace(volume.radius);
        }
    }

    // Gathers geometry once ahead of the passes. collideAndSlide asks again with the bounds of
    // each sweep, so the passes do not rely on this box alone.
    ExtendedBox prefetch;
    volume.sweptBounds(*this, prefetch, volume.position, moveComponentwiseMaximum(side, up, down));
    updateTouchedGeometry(context, volume, prefetch);

    // Skipping the up pass loses no upward motion, because the constrained run is requested only
    // when d[u] <= 0.
    if (!constrainedPass) {
        passIndex = kPassUp;
        reportsOn = true;
        uint32_t collisions = 0;
        // With a single iteration the up pass stops at its first contact and does not slide along
        // a ceiling.
        if (collideAndSlide(context, volume, up, 1, &collisions, false) && collisions != 0) {
            flags = kCollisionUp;
            // A ceiling that stops a step of 0.5 after 0.2 leaves step = 0.2, so the down pass
            // takes back only what was really climbed.
            step = minFloat(step, static_cast<float>(volume.position[upAxis] - h0));
        }
    }

    passIndex = kPassSide;
    // The constrained run repeats sweeps whose contacts were already reported, so reports stay off
    // from here to its end, slideDown included.
    reportsOn = !constrainedPass;
    const ExtendedVector3 p1 = volume.position;
    uint32_t collisions = 0;
    // collideAndSlide returns before clearing this flag when its displacement is zero, so it is
    // cleared here as well; otherwise an older contact could pass for one of this pass.
    hitWorldGeometry = false;
    if (collideAndSlide(context, volume, side, maxIterations, &collisions, false) && collisions != 0) {
        flags |= kCollisionSides;
        if (slopeHandlingOn && hitWorldGeometry && d[u] <= 0.0f &&
            moveIsSteepSlope(lastWorldNormal, upAxis, slopeLimit)) {
            needsConstrainedPass = true;
            // Takes back the height gained by sliding up the slope but keeps the sideways
            // progress.
            volume.position.at(upAxis) = p1[upAxis];
        }
    }

    // Looks one radius ahead and then down by the step. If the way ahead is free and the fall
    // meets nothing, or a surface within the slope limit, canStep keeps the steep contact of the
    // down pass, such as the edge of a stair, from forcing the constrained run.
    if (!probe.isZero() && !needsConstrainedPass) {
        const bool reports = reportsOn;
        reportsOn = false;
        const ExtendedVector3 p2 = volume.position;
        uint32_t probeHits = 0;
        if (collideAndSlide(context, volume, probe, 1, &probeHits, false) && probeHits == 0) {
            Vector3 fall{0.0f, 0.0f, 0.0f};
            *fall.componentAt(u) = -step;
            uint32_t fallHits = 0;
            if (collideAndSlide(context, volume, fall, 1, &fallHits, false)) {
                canStep = fallHits == 0 || lastWorldNormal[u] >= slopeLimit;
            }
        }
        // The probe is only a question, so the position and the report switch are restored before
        // the down pass.
        volume.position = p2;
        reportsOn = reports;
    }

    passIndex = kPassDown;
    const ExtendedVector3 p3 = volume.position;
    collisions = 0;
    // The step was added only for a sideways move, so it is taken back under the same condition.
    if (!side.isZero()) {
        *down.componentAt(u) -= step;
    }
    hitWorldGeometry = false;
    // One iteration keeps the character from sliding on ordinary ground. If the first contact is
    // another controller, the bonus allows up to 1 + 9 = 10 sweeps, so that it can slide off.
    if (collideAndSlide(context, volume, down, 1, &collisions, true) && collisions != 0) {
        flags |= kCollisionDown;
        if (slopeHandlingOn && hitWorldGeometry && d[u] <= 0.0f && !canStep &&
            moveIsSteepSlope(lastWorldNormal, upAxis, slopeLimit)) {
            needsConstrainedPass = true;
            if (!constrainedPass) {
                return;
            }
            // In the constrained run the drop onto the steep slope is undone here, and slideDown
            // below makes the descent instead.
            volume.position.at(upAxis) = p3[upAxis];
        }
    }

    // Wider than moveIsSteepSlope: an up component from 0 up to kSlopeFloor also counts here, as
    // does a normal whose y is 0.
    if (slopeHandlingOn && hitWorldGeometry && d[u] <= 0.0f && !canStep && 0.0f <= lastWorldNormal[u] &&
        lastWorldNormal[u] < slopeLimit) {
        needsConstrainedPass = true;
        if (!constrainedPass) {
            return;
        }
        slideDown(context, volume, d, h0);
    }
    flagsOut = flags;
}

// The constrained pass's slide down a slope too steep to stand on: as far as the displacement fell and
// the up pass climbed, in small sweeps.
void ControllerSweepTest::slideDown(const MoveContext& context, ControllerVolume& volume, const Vector3& d,
                                    double h0) {
    const int u = static_cast<int>(upAxis);
    // Keeps slide directions at unit length, so the slope does not shorten the distance left at
    // each contact. It is cleared again below, because slideDirection serves the other passes too.
    normaliseSlide = true;
    const float climbed = static_cast<float>(volume.position[upAxis] - h0);
    // With d[u] = -0.3 and 0.1 climbed, the slide covers 0.4; a position below h0 adds nothing.
    const float fall = std::fabs(d[u]) + maxFloat(0.0f, climbed);
    MoveContext sliding = context;
    // A minimum distance above the fall would end the loop before its first sweep. With a fall of
    // 0.01 and 10 iterations it drops to 0.001, in a copy, so the caller's context keeps its own
    // value.
    if (context.minimumDistance > fall) {
        sliding.minimumDistance = fall / static_cast<float>(maxIterations);
    }
    Vector3 direction{0.0f, 0.0f, 0.0f};
    *direction.componentAt(u) = -fall;
    collideAndSlide(sliding, volume, direction, maxIterations, nullptr, false);
    normaliseSlide = false;
}

// ---- collide and slide ----

Vector3 ControllerSweepTest::slideDirection(const Vector3& normal, const Vector3& dir) const {
    // Mirrors dir about the contact plane and then removes the part along the normal, which leaves
    // the motion along the plane. For dir (0.6, -0.8, 0) on ground (0, 1, 0), r is (0.6, 0.8, 0)
    // and the result (0.6, 0, 0). Its length of 0.6 shortens the rest of the move unless
    // normaliseSlide is set.
    Vector3 m = normal;
    if (constrainedPass) {
        // Contacts cannot push the character up.
        *m.componentAt(static_cast<int>(upAxis)) = 0.0f;
        // A slope normal (0.8, 0.6, 0) with y up becomes (1, 0, 0): the slope now acts as a
        // vertical wall.
        m.normalize();
    }
    Vector3 mirrored;
    m.scaledInto(mirrored, kReflectFactor * m.dot(dir));
    Vector3 r;
    dir.subtractInto(r, mirrored);
    r.normalize();
    Vector3 normalPart;
    m.scaledInto(normalPart, r.dot(m));
    Vector3 t;
    r.subtractInto(t, normalPart);
    if (normaliseSlide) {
        t.normalize();
    }
    return t;
}

// Sweeps towards a target, stops short of each contact and bends the rest of the way along the
// surface. The result says whether a sweep was made, not whether something was hit; that is the
// count's part. A zero displacement returns false and leaves the count untouched, so callers set
// it to 0 beforehand.
bool ControllerSweepTest::collideAndSlide(const MoveContext& context, ControllerVolume& volume,
                                          const Vector3& d, uint32_t iterations, uint32_t* collisionCountOut,
                                          bool obstacleBonus) {
    if (d.isZero()) {
        return false;
    }
    hitWorldGeometry = false;
    ExtendedVector3 current = volume.position;
    ExtendedVector3 target = current.plus(d);
    uint32_t count = 0;
    bool ran = false;
    while (iterations > 0) {
        --iterations;
        const Vector3 motion = target.relativeTo(current);
        ExtendedBox bounds;
        volume.sweptBounds(*this, bounds, current, motion);
        // Has to precede the sweep, since findClosestHit sees only the records gathered for these
        // bounds.
        updateTouchedGeometry(context, volume, bounds);
        const float length = motion.length();
        // A motion of length 0 has no direction: the target is reached.
        if (context.minimumDistance > length || length == 0.0f) {
            break;
        }
        Vector3 dir;
        motion.dividedInto(dir, length);
        // A slide that no longer advances along the original displacement ends the loop, which
        // keeps the mover from bouncing back and forth in a corner.
        if (!(dir.dot(d) > 0.0f)) {
            break;
        }
        ran = true;

        SweptContact contact{};
        // The search reaches one skin width past the target, so a surface just behind it still
        // stops the mover at the proper gap.
        contact.distance = skinWidth + length;
        if (!findClosestHit(contact, volume, current, dir)) {
            current = target;
            break;
        }
        // The kinds below kTouchedMesh are the boxes and capsules of other controllers. This test
        // also decides how the record's user pointer is cast in the two report methods.
        if (contact.touched->kind >= kTouchedMesh) {
            hitWorldGeometry = true;
            lastWorldNormal = contact.normal;
            if (reportsOn) {
                context.core->reportShapeHit(contact, dir, length);
            }
        } else {
            if (reportsOn) {
                context.core->reportControllerHit(contact);
            }
            if (obstacleBonus && count == 0) {
                iterations += kObstacleBonusIterations;
            }
        }
        ++count;
        // Stops one skin width before the surface: with a skin of 0.1 and a hit at 0.7, the mover
        // advances 0.6. When it is already within the skin it stays put and only changes
        // direction.
        if (contact.distance > skinWidth) {
            Vector3 advance;
            dir.scaledInto(advance, contact.distance - skinWidth);
            current = current.plus(advance);
        }
        const Vector3 slide = slideDirection(contact.normal, dir);
        // The distance not yet travelled is spent along the slide. With 0.4 left and a slide of
        // length 0.6, the new target lies 0.24 away.
        const double rest = target.minus(current).length();
        target = ExtendedVector3{current.x + slide.x * rest, current.y + slide.y * rest,
                                 current.z + slide.z * rest};
    }
    if (collisionCountOut != nullptr) {
        *collisionCountOut = count;
    }
    volume.position = current;
    return ran;
}

// ---- reports ----

void ControllerCore::reportShapeHit(const SweptContact& contact, const Vector3& direction, float length) {
    if (report == nullptr || contact.touched == nullptr) {
        return;
    }
    // The cast holds only for scene records, whose user pointer is a shape; collideAndSlide calls
    // this for those kinds alone.
    const ShapeHitReport hit{controller(),       static_cast<PhysicsShape*>(contact.touched->user),
                             contact.worldPoint, contact.normal,
                             direction,          length};
    report->onShapeHit(hit);
}

void ControllerCore::reportControllerHit(const SweptContact& contact) {
    if (report == nullptr || contact.touched == nullptr) {
        return;
    }
    // For a controller obstacle the user pointer is the other controller's core, so this must not
    // be called for a scene record.
    auto* other = static_cast<ControllerCore*>(contact.touched->user);
    const ControllerHitReport hit{controller(), other->controller()};
    report->onControllerHit(hit);
}

} // namespace vireo::physicssdk

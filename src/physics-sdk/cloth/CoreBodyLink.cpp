/*
 * Fits the shapes of a rigid body around a set of particles and turns strong contacts on that body
 * into a push. attach binds a shape and marks its actor's contact pairs; from then on pollImpulse
 * weighs the forces of those pairs, while fitToParticles recentres the particles, sizes one shape
 * or a whole compound, moves the body and ends in updateMass. Particles are kept relative to the
 * body, so the shift taken out of them is added to its pose. Rest offsets last from one fit to the
 * next and are dropped by attach and detach.
 */
#include "physics-sdk/cloth/CoreBodyLink.h"

#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/ClothUtilities.h"
#include "physics-sdk/foundation/cooking/MassProperties.h"
#include "physics-sdk/lowlevel/dynamics/JointMath.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/PairInteraction.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapeTypes.h"
#include "physics-sdk/simulation/BoxShape.h"
#include "physics-sdk/simulation/SimpleShapes.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// A contact impulse on the core above this (squared in the link) pushes the cloth.
constexpr float kCoreDefaultImpulseThreshold = 1.0f;
// Half extents are raised to this share of their sum, so a flat cloth keeps a little depth.
constexpr float kCoreFlatRaise = 1.0e-6f;
// A compound's cells are at least this share of the largest extent deep on every axis.
constexpr float kCoreCompoundFlatFraction = 0.1f;
// The refresh reasons a new core gives its contact pairs.
constexpr uint32_t kCoreRefreshReasons = 0x1 | 0x2 | 0x8;
constexpr float kPi = 3.14159265358979f;

// The stride counts bytes, not elements, so the positions may sit inside larger records.
Vector3& strided(Vector3* base, uint32_t i, uint32_t stride) {
    return *reinterpret_cast<Vector3*>(reinterpret_cast<uint8_t*>(base) + size_t(i) * stride);
}
const Vector3& strided(const Vector3* base, uint32_t i, uint32_t stride) {
    return *reinterpret_cast<const Vector3*>(reinterpret_cast<const uint8_t*>(base) + size_t(i) * stride);
}

// The kinds that coreShapeVolume has a formula for. updateMass skips the others, so they add
// neither volume nor inertia.
bool coreFitsKind(uint32_t kind) {
    return kind == uint32_t(kShapeSphere) || kind == uint32_t(kShapeBox) || kind == uint32_t(kShapeCapsule);
}

float boxCentre(const MinMaxBox& box, int axis) {
    return 0.5f * (box.minimum[axis] + box.maximum[axis]);
}

float* component(Vector3& v, int axis) {
    return axis == 0 ? &v.x : axis == 1 ? &v.y : &v.z;
}

// A box that took in no point still has its minimum above its maximum. A single point gives equal
// corners and counts as filled, hence <= and not <.
bool boxHasPoints(const MinMaxBox& box) {
    return box.minimum.x <= box.maximum.x && box.minimum.y <= box.maximum.y && box.minimum.z <= box.maximum.z;
}

// The volume of a core shape and its principal moments per unit mass about its own centre (in its frame).
float coreShapeVolume(const ShapeCore& shape, Vector3& momentsPerMass) {
    switch (int32_t(shape.getKind())) {
    case kShapeSphere: {
        const float r = shape.getSphereRadius();
        const float i = 0.4f * r * r;
        momentsPerMass.set(i, i, i);
        return 4.0f / 3.0f * kPi * r * r * r;
    }
    case kShapeBox: {
        Vector3 h;
        shape.getBoxHalfExtents(h);
        // The usual (b^2 + c^2) / 12 holds for full edges; with half extents the divisor becomes
        // 3. A cube of edge 2 has h = 1 and gives 2/3 either way.
        momentsPerMass.set((h.y * h.y + h.z * h.z) / 3.0f, (h.x * h.x + h.z * h.z) / 3.0f,
                           (h.x * h.x + h.y * h.y) / 3.0f);
        return 8.0f * h.x * h.y * h.z;
    }
    case kShapeCapsule: {
        // A cylinder of length l along the shape's y axis with a half ball at either end.
        const float r = shape.getCapsuleRadius();
        const float l = 2.0f * shape.getCapsuleHalfHeight();
        const float cylinder = kPi * r * r * l;
        // The two half balls together have the volume of one whole ball.
        const float ball = 4.0f / 3.0f * kPi * r * r * r;
        const float total = cylinder + ball;
        if (!(total > 0.0f)) {
            momentsPerMass.setZero();
            return 0.0f;
        }
        const float axial = (cylinder * 0.5f * r * r + ball * 0.4f * r * r) / total;
        // Each half ball has its centroid 3r/8 beyond the cylinder's end. Moving its moment from
        // there to the capsule's centre leaves 2/5 r^2 + l^2/4 + 3lr/8 per unit mass.
        const float across = (cylinder * (l * l / 12.0f + r * r / 4.0f) +
                              ball * (0.4f * r * r + l * l / 4.0f + 3.0f * l * r / 8.0f)) /
                             total;
        momentsPerMass.set(across, axial, across);
        return total;
    }
    default:
        momentsPerMass.setZero();
        return 0.0f;
    }
}

} // namespace

CoreBodyLink::CoreBodyLink()
    : impulseThresholdSquared(kCoreDefaultImpulseThreshold * kCoreDefaultImpulseThreshold) {
    particleBounds.clearToEmpty();
}

bool CoreBodyLink::attach(ShapeCore* core, float impulseThreshold, float push, float deformation) {
    ActorCore* actor = core != nullptr ? core->getOwner() : nullptr;
    // A shape without an owner is refused before anything is written, so an earlier link stays as
    // it was.
    if (actor == nullptr) {
        return false;
    }
    shape = core;
    if (RigidBodyCore* body = actor->getBody()) {
        body->setStateFlag(kBodyStateNotifyContacts);
    }
    // The contact pairs are listed by the actor's shapes.
    for (uint32_t i = 0; i < actor->shapes.size(); ++i) {
        // All shapes are marked, not just the bound one, because checkImpulse later reads the
        // pairs of each.
        static_cast<ShapeCore*>(actor->shapes.at(i))->markPairs(kCoreRefreshReasons, nullptr, &isContactPair);
    }
    // Stored squared so that checkImpulse can compare squared lengths without a square root.
    impulseThresholdSquared = impulseThreshold * impulseThreshold;
    pushDistance = push;
    maxDeformation = deformation;
    pushVector.setZero();
    coolDown = 0;
    // An empty list makes the next constrainParticles call record the particles as they then
    // stand, so offsets from a former link never pull on them.
    restOffsets.clear();
    return true;
}

void CoreBodyLink::detach() {
    shape = nullptr;
    restOffsets.clear();
    coolDown = 0;
}

ActorCore* CoreBodyLink::getActor() const {
    return shape != nullptr ? shape->getOwner() : nullptr;
}

bool CoreBodyLink::isCompound() const {
    const ActorCore* actor = getActor();
    return actor != nullptr && actor->shapes.size() > 1;
}

// In a compound a sibling counts as the core too, since a contact may land on a sub-shape other
// than the bound one.
bool CoreBodyLink::isCoreShape(const ShapeCore* candidate) const {
    if (shape == nullptr || candidate == nullptr) {
        return false;
    }
    return candidate == shape || (isCompound() && candidate->getOwner() == getActor());
}

RigidBodyCore* CoreBodyLink::getCoreBody() const {
    return shape != nullptr ? shape->body : nullptr;
}

// An unlinked core answers false: the question is whether a linked shape's actor has no body to
// move.
bool CoreBodyLink::lacksBody() const {
    if (shape == nullptr) {
        return false;
    }
    ActorCore* actor = getActor();
    return actor == nullptr || actor->getBody() == nullptr;
}

// push is written only when triggered comes back true. The countdown starts in the triggering call
// itself: a cool-down of 3 drops to 2 at once, the next two calls merely count down, and the third
// tests the contacts again.
void CoreBodyLink::pollImpulse(float dt, bool& triggered, Vector3& push) {
    triggered = false;
    if (coolDown == 0 && checkImpulse(dt)) {
        coolDown = kCoreImpulseCoolDown;
        triggered = true;
        push = pushVector;
    }
    if (coolDown > 0) {
        --coolDown;
    }
}

// Picks the single strongest touching pair over all shapes of the actor, rather than summing them,
// and leaves the result in pushVector for pollImpulse to hand out.
bool CoreBodyLink::checkImpulse(float dt) {
    ActorCore* actor = getActor();
    if (actor == nullptr) {
        return false;
    }
    float largest = 0.0f;
    Vector3 force{0.0f, 0.0f, 0.0f};
    const PairInteraction* chosen = nullptr;
    for (uint32_t s = 0; s < actor->shapes.size(); ++s) {
        const ShapeElement& element = static_cast<const ShapeCore*>(actor->shapes.at(s))->element;
        for (uint32_t i = 0; i < element.pairs.size(); ++i) {
            const PairInteraction* pair = PairInteraction::fromElement(element.pairs.at(i));
            if (pair == nullptr || pair->kind > 2 || !pair->hasTouch(kTouchFound)) {
                continue;
            }
            // The normal and the tangential sums together (the sign is settled below).
            const Vector3 f = clothAdd(pair->force0(), pair->force1());
            const float ff = clothLengthSq(f);
            // Starting from 0 with a strict test means a pair without force is never chosen, so
            // the vector normalised below has a length. Among equal forces the first one found
            // stays.
            if (ff > largest) {
                largest = ff;
                force = f;
                chosen = pair;
            }
        }
    }
    // Force times dt is the impulse, and both sides are squared. With a threshold of 1 and a dt of
    // 0.02, the force has to exceed 50.
    if (chosen == nullptr || !(impulseThresholdSquared < largest * dt * dt)) {
        return false;
    }
    MinMaxBox coreBounds;
    shape->getWorldBounds(coreBounds);
    // The core may stand on either side of the pair, so the partner is whichever shape is not the
    // core's.
    ShapeCore* other = isCoreShape(chosen->shapes[0]) ? chosen->shapes[1] : chosen->shapes[0];
    if (other != nullptr) {
        MinMaxBox otherBounds;
        other->getWorldBounds(otherBounds);
        const Vector3 away{boxCentre(coreBounds, 0) - boxCentre(otherBounds, 0),
                           boxCentre(coreBounds, 1) - boxCentre(otherBounds, 1),
                           boxCentre(coreBounds, 2) - boxCentre(otherBounds, 2)};
        // The summed force may point either way. It is flipped when it opposes the line from the
        // other shape's box centre to the core's, so the push leads away from what was hit.
        if (clothDot(force, away) < 0.0f) {
            force = clothScale(force, -1.0f);
        }
    }
    // The strength of the hit only decides whether there is a push; its length is pushDistance.
    pushVector = clothScale(clothUnit(force), pushDistance);
    return true;
}

// Keeps each particle within maxDeformation of its rest offset, where 0 turns the limit off.
// centreShift must be the shift the caller has just taken out of the positions. Both early exits
// leave particleBounds alone, so the caller's box stays valid.
void CoreBodyLink::constrainParticles(Vector3* positions, uint32_t count, uint32_t stride,
                                      const Vector3& centreShift) {
    if (maxDeformation == 0.0f) {
        return;
    }
    // A first call or a changed particle count records the present positions as the rest shape and
    // limits nothing; pulling starts with the next call.
    if (restOffsets.size() != count) {
        if (!restOffsets.resize(count, Vector3{0.0f, 0.0f, 0.0f})) {
            restOffsets.clear();
            return;
        }
        for (uint32_t i = 0; i < count; ++i) {
            restOffsets[i] = strided(positions, i, stride);
        }
        return;
    }
    particleBounds.clearToEmpty();
    const float limitSq = maxDeformation * maxDeformation;
    for (uint32_t i = 0; i < count; ++i) {
        Vector3& x = strided(positions, i, stride);
        // The rest offsets follow the recentring. Otherwise the shift itself would look like
        // deformation and drag the particles back.
        restOffsets[i] = clothSub(restOffsets[i], centreShift);
        const Vector3 v = clothSub(restOffsets[i], x);
        const float vv = clothLengthSq(v);
        if (vv > limitSq) {
            const float length = std::sqrt(vv);
            // Moves x towards its rest offset until exactly maxDeformation remains. At distance 5
            // with a limit of 2, the factor is 3/5 and the particle ends 2 away.
            x = clothMadd(x, v, (length - maxDeformation) / length);
        }
        particleBounds.includePoint(x);
    }
}

// Rewrites the positions in place, relative to their new box centre. With no particles or no
// linked shape it reports done and changes nothing.
int32_t CoreBodyLink::fitToParticles(Vector3* positions, uint32_t count, uint32_t stride, float thickness) {
    if (count == 0 || shape == nullptr) {
        return kCoreFitDone;
    }
    particleBounds.clearToEmpty();
    for (uint32_t i = 0; i < count; ++i) {
        particleBounds.includePoint(strided(positions, i, stride));
    }
    const Vector3 c{boxCentre(particleBounds, 0), boxCentre(particleBounds, 1), boxCentre(particleBounds, 2)};
    for (uint32_t i = 0; i < count; ++i) {
        Vector3& x = strided(positions, i, stride);
        // What is subtracted here goes back into the body's position at the end, turned by its
        // rotation, so the particles keep their place in the world when a body exists.
        x = clothSub(x, c);
    }
    particleBounds.minimum = clothSub(particleBounds.minimum, c);
    particleBounds.maximum = clothSub(particleBounds.maximum, c);
    constrainParticles(positions, count, stride, c);
    // The size is taken after constrainParticles, which may have pulled outliers in and rebuilt
    // the bounds.
    Vector3 h = clothScale(clothSub(particleBounds.maximum, particleBounds.minimum), 0.5f);
    h = clothAdd(h, Vector3{thickness, thickness, thickness});
    // Half extents of (1, 1, 0) give 2e-6, which replaces the zero depth and keeps the shape's
    // volume above zero.
    const float m = (h.x + h.y + h.z) * kCoreFlatRaise;
    h.set(h.x > m ? h.x : m, h.y > m ? h.y : m, h.z > m ? h.z : m);
    // The stored bounds become symmetric about the origin, matching a single shape whose local
    // pose is reset below.
    particleBounds.minimum = clothScale(h, -1.0f);
    particleBounds.maximum = h;
    if (isCompound()) {
        fitCompound(positions, count, stride, thickness);
    } else {
        switch (int32_t(shape->getKind())) {
        case kShapeBox:
            static_cast<BoxShape*>(shape)->setDimensions(h);
            break;
        case kShapeCapsule:
            static_cast<CapsuleShape*>(shape)->setRadius((h.y + h.x) * 0.5f);
            static_cast<CapsuleShape*>(shape)->setHeight(h.y);
            break;
        case kShapeSphere:
            // The mean of the three half extents: (3, 2, 1) gives a radius of 2.
            static_cast<SphereShape*>(shape)->setRadius((h.x + h.y + h.z) / 3.0f);
            break;
        default:
            break;
        }
        shape->setLocalPosition(Vector3{0.0f, 0.0f, 0.0f});
        shape->setLocalOrientation(Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
    }
    ActorCore* actor = getActor();
    RigidBodyCore* body = actor != nullptr ? actor->getBody() : nullptr;
    // The shapes are already fitted at this point; without a body there is just no pose to move
    // and no mass to spread.
    if (body == nullptr) {
        return kCoreFitNoMass;
    }
    const RigidPose& pose = body->getPose();
    body->setGlobalPosition(clothAdd(pose.position, rotateByQuaternion(pose.rotation, c)));
    return updateMass();
}

// Needs an actor with a body, which fitToParticles has checked. The first pass over the shapes
// finds the total volume and the centre of mass, and the second sums the inertia about that
// centre, so the two cannot be merged.
int32_t CoreBodyLink::updateMass() {
    ActorCore* actor = getActor();
    RigidBodyCore* body = actor->getBody();
    // The scene core's actors keep no density: the body keeps its mass over the new shapes.
    const float mass = body->inverseMass > 0.0f ? 1.0f / body->inverseMass : 0.0f;
    float volume = 0.0f;
    Vector3 weighted{0.0f, 0.0f, 0.0f};
    bool anyShape = false;
    for (uint32_t i = 0; i < actor->shapes.size(); ++i) {
        const auto* s = static_cast<const ShapeCore*>(actor->shapes.at(i));
        if (!coreFitsKind(s->getKind())) {
            continue;
        }
        anyShape = true;
        Vector3 moments;
        const float v = coreShapeVolume(*s, moments);
        volume += v;
        // Weights each position by volume: volumes 1 at x = 0 and 3 at x = 4 put the centre at x =
        // 3.
        weighted = clothMadd(weighted, s->localPose.position, v);
    }
    if (!anyShape) {
        return kCoreFitNoShapes;
    }
    // A body with an inverse mass of 0 ends here too, with its mass data left as it was.
    if (!(mass > 0.0f) || !(volume > 0.0f) || !std::isfinite(volume)) {
        return kCoreFitNoMass;
    }
    const Vector3 centre = clothScale(weighted, 1.0f / volume);
    const float density = mass / volume;
    Matrix3x3 tensor;
    tensor.setZeroMatrix();
    for (uint32_t i = 0; i < actor->shapes.size(); ++i) {
        const auto* s = static_cast<const ShapeCore*>(actor->shapes.at(i));
        if (!coreFitsKind(s->getKind())) {
            continue;
        }
        Vector3 moments;
        const float m = density * coreShapeVolume(*s, moments);
        Matrix3x3 rotation;
        rotation.fromQuaternion(s->localPose.rotation);
        Matrix3x3 own;
        // The moments hold in the shape's own frame, so they are turned into the actor's frame
        // before being summed. The point inertia that follows accounts for the shape's distance
        // from the common centre.
        rotateDiagonalTensor(clothScale(moments, m), rotation, own);
        tensor.addInPlace(own);
        addPointInertia(tensor, clothSub(s->localPose.position, centre), m);
    }
    Vector3 principal{1.0f, 1.0f, 1.0f};
    Matrix3x3 axes;
    axes.setIdentity();
    diagonalizeInertia(tensor, principal, axes);
    // A principal moment of 0 would give an infinite inverse. It is stored as 0 instead, which
    // means no turning about that axis.
    Vector3 inverse{1.0f / principal.x, 1.0f / principal.y, 1.0f / principal.z};
    inverse.set(std::isfinite(inverse.x) ? inverse.x : 0.0f, std::isfinite(inverse.y) ? inverse.y : 0.0f,
                std::isfinite(inverse.z) ? inverse.z : 0.0f);
    body->setInverseMass(1.0f / mass);
    body->setInverseInertia(inverse);
    RigidPose frame;
    // The inverse inertia is just three numbers along the principal axes, so the mass frame has to
    // carry those axes as its rotation, with the centre of mass as its origin.
    Quaternion::fromMatrix3x3(frame.rotation, axes);
    frame.position = centre;
    body->setMassLocalPose(frame);
    return kCoreFitDone;
}

// Chooses a cube edge so that about subShapes cubes fill the extents, then counts the cells per
// axis. Extents (4, 2, 1) with 8 sub-shapes have volume 8, so the edge is 1 and the counts are 5,
// 3 and 2 before any cap.
void CoreBodyLink::compoundCells(const Vector3& extents, uint32_t subShapes, float minimumExtent, float& edge,
                                 uint32_t (&cells)[3]) {
    cells[0] = cells[1] = cells[2] = 1;
    const float floorExtent = minimumExtent > 0.0f && std::isfinite(minimumExtent) ? minimumExtent : 0.0f;
    Vector3 e = extents;
    const float largest = std::fmax(e.x, std::fmax(e.y, e.z));
    // Raising thin axes affects the edge alone. Without it, a flat spread would have zero volume
    // and no usable edge.
    const float least = std::fmax(largest * kCoreCompoundFlatFraction, floorExtent);
    e.set(std::fmax(e.x, least), std::fmax(e.y, least), std::fmax(e.z, least));
    edge = std::cbrt(e.x * e.y * e.z / float(subShapes > 0 ? subShapes : 1));
    if (!(edge > 0.0f) || !std::isfinite(edge)) {
        // Nothing to lay cells over: one cell of the extents' size.
        edge = std::isfinite(largest) && largest > 0.0f ? largest : (floorExtent > 0.0f ? floorExtent : 1.0f);
        return;
    }
    // Few sub-shapes over a long thin spread would make many cells: the edge grows until they fit.
    for (uint32_t attempt = 0; attempt < 8; ++attempt) {
        uint64_t total = 1;
        for (int axis = 0; axis < 3; ++axis) {
            // Counts from the true extents, so a flat axis gets one cell. The extra 1 makes room
            // for the point on the far side: 2 / 1 needs indices 0, 1 and 2.
            const double n = std::trunc(double(extents[axis]) / double(edge)) + 1.0;
            // The cap is applied while the count is still a double, because casting a value beyond
            // the integer's range is undefined.
            cells[axis] = n < double(kCoreCompoundMaxCells) ? uint32_t(n) : kCoreCompoundMaxCells;
            total *= cells[axis];
        }
        if (total <= kCoreCompoundMaxCells) {
            return;
        }
        // Cells fall with the cube of the edge, so the cube root of the excess is the growth
        // needed: 8 times too many gives a factor of 2.02. The extra 1% helps against truncation
        // holding the count above the cap.
        edge *= std::cbrt(float(total) / float(kCoreCompoundMaxCells)) * 1.01f;
    }
    // If eight rounds were not enough, one cell as wide as the largest extent takes all particles.
    cells[0] = cells[1] = cells[2] = 1;
    edge = std::fmax(extents.x, std::fmax(extents.y, extents.z));
}

// Sorts the particles into a grid of cells, gives each filled cell a centre and half sizes, and
// then hands cells to the sub-shapes so that they spread out. The positions must already be
// relative to the body, since the centres become local positions.
void CoreBodyLink::fitCompound(const Vector3* positions, uint32_t count, uint32_t stride,
                               float minimumExtent) {
    ActorCore* actor = getActor();
    if (actor == nullptr || count == 0) {
        return;
    }
    ClothArray<ShapeCore*> subShapes;
    for (uint32_t i = 0; i < actor->shapes.size(); ++i) {
        auto* s = static_cast<ShapeCore*>(actor->shapes.at(i));
        // Other kinds in the compound keep their size and pose, though updateMass still weighs a
        // capsule.
        if (s->getKind() == uint32_t(kShapeSphere) || s->getKind() == uint32_t(kShapeBox)) {
            subShapes.pushBack(s);
        }
    }
    const uint32_t n = subShapes.size();
    if (n == 0) {
        return;
    }
    MinMaxBox b;
    b.clearToEmpty();
    for (uint32_t i = 0; i < count; ++i) {
        b.includePoint(strided(positions, i, stride));
    }
    float m = 0.0f;
    uint32_t cells[3];
    compoundCells(clothSub(b.maximum, b.minimum), n, minimumExtent, m, cells);
    const float half = 0.5f * m;
    const uint32_t total = cells[0] * cells[1] * cells[2];
    cellBoxes.clear();
    // If the storage cannot be had, the sub-shapes keep their former fit.
    if (!cellBoxes.resize(total, MinMaxBox{}) || !cellCentres.resize(total, Vector3{0.0f, 0.0f, 0.0f}) ||
        !cellHalfSizes.resize(total, Vector3{0.0f, 0.0f, 0.0f})) {
        return;
    }
    for (MinMaxBox& box : cellBoxes) {
        box.clearToEmpty();
    }
    const auto cellOf = [&](const Vector3& p, int axis) {
        const float t = std::trunc((p[axis] - b.minimum[axis]) / m);
        const uint32_t k = t > 0.0f ? uint32_t(t) : 0;
        // Rounding in the division must not carry a point past the last cell, or the index would
        // leave the array.
        return k < cells[axis] ? k : cells[axis] - 1;
    };
    for (uint32_t i = 0; i < count; ++i) {
        const Vector3& p = strided(positions, i, stride);
        // x runs fastest, then y, then z. With counts (5, 3, 2), cell (4, 2, 1) is 4 + 10 + 15 =
        // 29, the last of 30.
        cellBoxes[cellOf(p, 0) + cellOf(p, 1) * cells[0] + cellOf(p, 2) * cells[0] * cells[1]].includePoint(
            p);
    }
    // Per axis, every line of cells along it shares out the line's span among its non-empty cells.
    const uint32_t strideOf[3] = {1, cells[0], cells[0] * cells[1]};
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (uint32_t j = 0; j < cells[v]; ++j) {
            for (uint32_t i = 0; i < cells[u]; ++i) {
                const uint32_t base = i * strideOf[u] + j * strideOf[v];
                float smallest = INFINITY, largest = -INFINITY;
                int64_t first = -1, last = -1;
                for (uint32_t k = 0; k < cells[axis]; ++k) {
                    const MinMaxBox& box = cellBoxes[base + k * strideOf[axis]];
                    if (!boxHasPoints(box)) {
                        continue;
                    }
                    smallest = std::fmin(smallest, box.minimum[axis]);
                    largest = std::fmax(largest, box.maximum[axis]);
                    first = first < 0 ? int64_t(k) : first;
                    last = int64_t(k);
                }
                for (uint32_t k = 0; k < cells[axis]; ++k) {
                    const uint32_t c = base + k * strideOf[axis];
                    const MinMaxBox& box = cellBoxes[c];
                    if (!boxHasPoints(box)) {
                        continue;
                    }
                    // All filled cells on the line get the same half size along it: half the
                    // line's span, but no more than half an edge.
                    const float spread = 0.5f * (largest - smallest);
                    *component(cellHalfSizes[c], axis) = spread < half ? spread : half;
                    float centre = boxCentre(box, axis);
                    // The end cells are set against the outermost particles, so a full-size
                    // shape's face meets them. With edge 1 and a lowest particle at 0.2, the first
                    // centre is 0.7. A lone filled cell keeps the middle of its own box.
                    if (first != last && int64_t(k) == first) {
                        centre = box.minimum[axis] + half;
                    } else if (first != last && int64_t(k) == last) {
                        centre = box.maximum[axis] - half;
                    }
                    *component(cellCentres[c], axis) = centre;
                }
            }
        }
    }
    // Centres stay inside the particles' box less half a cell (and around the core's origin).
    MinMaxBox clamp;
    for (int axis = 0; axis < 3; ++axis) {
        float lo = b.minimum[axis] + half, hi = b.maximum[axis] - half;
        // A spread narrower than one edge would turn the limits round, so both become its middle.
        if (lo > hi) {
            lo = hi = 0.5f * (b.minimum[axis] + b.maximum[axis]);
        }
        *component(clamp.minimum, axis) = std::fmin(lo, 0.0f);
        *component(clamp.maximum, axis) = std::fmax(hi, 0.0f);
    }
    for (uint32_t c = 0; c < cellBoxes.size();) {
        if (!boxHasPoints(cellBoxes[c])) {
            // The last cell fills the gap in all three arrays, which must stay in step. c does not
            // advance, because the moved cell has yet to be tested.
            cellBoxes[c] = cellBoxes.back();
            cellCentres[c] = cellCentres.back();
            cellHalfSizes[c] = cellHalfSizes.back();
            cellBoxes.popBack();
            cellCentres.popBack();
            cellHalfSizes.popBack();
            continue;
        }
        for (int axis = 0; axis < 3; ++axis) {
            float* x = component(cellCentres[c], axis);
            *x = std::fmin(std::fmax(*x, clamp.minimum[axis]), clamp.maximum[axis]);
        }
        ++c;
    }
    // Farthest-point choice: each sub-shape takes the cell farthest from the cells already taken. A cell
    // of coincident particles has no size of its own: the sub-shape keeps half the minimum extent.
    const float leastHalf =
        minimumExtent > 0.0f && std::isfinite(minimumExtent) ? 0.5f * minimumExtent : 0.0f;
    cellDistances.clear();
    cellDistances.resize(cellCentres.size(), 0.0f);
    for (uint32_t i = 0; i < n; ++i) {
        ShapeCore* s = subShapes[i];
        // With more sub-shapes than filled cells, the surplus ones gather at the middle of the
        // particles' box and keep their size.
        if (cellCentres.empty()) {
            s->setLocalPosition(Vector3{boxCentre(b, 0), boxCentre(b, 1), boxCentre(b, 2)});
            continue;
        }
        // The first sub-shape takes cell 0, as no distances exist yet. On equal distances the
        // lower index stays.
        uint32_t f = 0;
        if (i > 0) {
            for (uint32_t j = 1; j < cellDistances.size(); ++j) {
                f = cellDistances[j] > cellDistances[f] ? j : f;
            }
        }
        for (uint32_t j = 0; j < cellCentres.size(); ++j) {
            const float d = clothLengthSq(clothSub(cellCentres[f], cellCentres[j]));
            // Holds the squared distance to the nearest cell taken so far, so the largest entry is
            // the cell worst covered. This has to run before the removal below, while
            // cellCentres[f] is still the chosen cell.
            cellDistances[j] = i == 0 ? d : std::fmin(cellDistances[j], d);
        }
        Vector3 sizes = cellHalfSizes[f];
        sizes.set(std::fmax(sizes.x, leastHalf), std::fmax(sizes.y, leastHalf),
                  std::fmax(sizes.z, leastHalf));
        s->setLocalPosition(cellCentres[f]);
        if (s->getKind() == uint32_t(kShapeSphere)) {
            static_cast<SphereShape*>(s)->setRadius((sizes.x + sizes.y + sizes.z) / 3.0f);
        } else {
            static_cast<BoxShape*>(s)->setDimensions(sizes);
        }
        s->setLocalOrientation(Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
        // Removing the taken cell keeps two sub-shapes from sharing it. The distances move along
        // with the other arrays so that an index means the same cell in all four.
        cellBoxes[f] = cellBoxes.back();
        cellCentres[f] = cellCentres.back();
        cellHalfSizes[f] = cellHalfSizes.back();
        cellDistances[f] = cellDistances.back();
        cellBoxes.popBack();
        cellCentres.popBack();
        cellHalfSizes.popBack();
        cellDistances.popBack();
    }
}

} // namespace vireo::physicssdk

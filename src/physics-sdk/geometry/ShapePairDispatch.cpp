/*
 * Sorts a pair of shapes into a pair class and runs the contact routine or overlap test that its
 * two kinds select from flat tables. The constructor fills the tables, and the two getters and
 * installTriggerTest share one function-local dispatch, so entries written at start-up are what
 * later lookups read. A null contact entry makes classifyPair leave the pair to the low level, so
 * filling a slot can change a pair's class as well as its routine. dispatchContacts and
 * testTrigger put their shapes in kind order before the lookup, because slots are filled lower
 * kind first.
 */
#include "physics-sdk/geometry/ShapePairDispatch.h"

#include "physics-sdk/geometry/ActorCore.h"
#include "physics-sdk/geometry/SceneCore.h"
#include "physics-sdk/geometry/SdkParameterTable.h"
#include "physics-sdk/geometry/ShapeCore.h"
#include "physics-sdk/geometry/ShapeTypes.h"
#include "physics-sdk/geometry/ShapeWorldRecords.h"
#include "physics-sdk/geometry/TriggerPairs.h"
#include "physics-sdk/geometry/primitives/DistanceTests.h"
#include "physics-sdk/geometry/primitives/OverlapTests.h"

#include <utility>

namespace vireo::physicssdk {

namespace {

// ---- the SDK's own contact routines ----
// Wheels and triangle meshes generate their contacts in their own kinds' routines; until a kind brings
// its routine the pair is dispatched here and produces no contacts.
void wheelContacts(ShapeCore*, ShapeCore*, void*, void*) {}
void meshContacts(ShapeCore*, ShapeCore*, void*, void*) {}
void wheelMeshContacts(ShapeCore*, ShapeCore*, void*, void*) {}
void convexMeshContacts(ShapeCore*, ShapeCore*, void*, void*) {}
void meshMeshContacts(ShapeCore*, ShapeCore*, void*, void*) {}

// ---- trigger overlap tests of the primitive kinds ----

Sphere worldSphereOf(ShapeCore* shape) {
    Sphere out;
    sphereShapeWorldSphere(*shape, out);
    return out;
}

// The world box with its axes as rows (the primitive tests' form: axes times an offset is the offset in
// the box's frame).
OrientedBox worldBoxOf(ShapeCore* shape) {
    OrientedBox box;
    boxShapeWorldBox(*shape, box);
    // The copy supplies centre and extents. Its rotation is then written from box, so the
    // transpose never reads the matrix it is writing.
    OrientedBox out = box;
    box.rotation.transposeInto(out.rotation);
    return out;
}

Capsule worldCapsuleOf(ShapeCore* shape) {
    Capsule out;
    capsuleShapeWorldCapsule(*shape, out);
    return out;
}

// Left squared so that the tests compare against a squared radius and need no square root.
float squaredDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Touching counts as overlap: radii 1 and 2 with centres 3 apart give 9 <= 9.
bool sphereSphereTrigger(ShapeCore* a, ShapeCore* b, void*, void*) {
    const Sphere sa = worldSphereOf(a);
    const Sphere sb = worldSphereOf(b);
    const float r = sa.radius + sb.radius;
    return squaredDistance(sa.centre, sb.centre) <= r * r;
}

// The sphere is the lower kind, so testTrigger's ordering guarantees that a is the sphere and b
// the box. The casts behind the world records rely on that.
bool sphereBoxTrigger(ShapeCore* a, ShapeCore* b, void*, void*) {
    const Sphere s = worldSphereOf(a);
    const OrientedBox box = worldBoxOf(b);
    return pointBoxSquaredDistance(s.centre, box.centre, box.rotation, box.extents, nullptr) <=
           s.radius * s.radius;
}

bool sphereCapsuleTrigger(ShapeCore* a, ShapeCore* b, void*, void*) {
    const Sphere s = worldSphereOf(a);
    const Capsule c = worldCapsuleOf(b);
    Vector3 direction;
    c.segment.computeDirection(direction);
    const float length = direction.length();
    const float r = s.radius + c.radius;
    // A capsule whose end points coincide has no direction to normalise, and 1 / length would
    // divide by zero. It is tested as a sphere at its first point instead.
    if (length <= 0.0f) {
        return squaredDistance(s.centre, c.segment.first) <= r * r;
    }
    // The segment distance takes a unit direction and the length apart, so the length is measured
    // before the direction is scaled.
    direction.scaleInPlace(1.0f / length);
    return pointSegmentSquaredDistance(c.segment.first, direction, length, s.centre) <= r * r;
}

bool boxBoxTrigger(ShapeCore* a, ShapeCore* b, void*, void*) {
    const OrientedBox ba = worldBoxOf(a);
    const OrientedBox bb = worldBoxOf(b);
    // The argument order differs between the boxes: centre then extents for the first, extents
    // then centre for the second.
    return overlapBoxBox(ba.centre, ba.extents, ba.rotation, bb.extents, bb.centre, bb.rotation, true);
}

bool boxCapsuleTrigger(ShapeCore* a, ShapeCore* b, void*, void*) {
    const OrientedBox box = worldBoxOf(a);
    const Capsule c = worldCapsuleOf(b);
    return segmentBoxSquaredDistance(c.segment, box.centre, box.rotation, box.extents, nullptr, nullptr) <=
           c.radius * c.radius;
}

// Two capsules overlap when their core segments come within the sum of the radii, which reduces
// the test to one segment distance.
bool capsuleCapsuleTrigger(ShapeCore* a, ShapeCore* b, void*, void*) {
    const Capsule ca = worldCapsuleOf(a);
    const Capsule cb = worldCapsuleOf(b);
    const float r = ca.radius + cb.radius;
    return segmentSegmentSquaredDistance(ca.segment, cb.segment, nullptr, nullptr) <= r * r;
}

// Planes, convex meshes, triangle meshes and heightfields test their overlaps in their own kinds' code;
// until a kind brings its test, its trigger pairs report no overlap.
bool kindTriggerPending(ShapeCore*, ShapeCore*, void*, void*) {
    return false;
}

bool meshMeshTrigger(ShapeCore*, ShapeCore*, void*, void*) {
    return false;
}

bool isSpecialMesh(const ShapeCore& shape) {
    const MeshDispatchData* mesh = meshDispatchDataOf(shape);
    return mesh != nullptr && mesh->specialDispatch == kMeshSpecialDispatch;
}

} // namespace

// The kind is checked before the cast because the geometry object is mesh data for triangle meshes
// only. A mesh shape with no geometry object also gives null, and callers then treat it like any
// other kind.
const MeshDispatchData* meshDispatchDataOf(const ShapeCore& shape) {
    if (shape.getKind() != static_cast<uint32_t>(kShapeTriangleMesh)) {
        return nullptr;
    }
    return static_cast<const MeshDispatchData*>(shape.getGeometry());
}

// Slots not named here stay null from the member initialisers. The helpers don't sort their
// arguments, so the lower kind must come first: a triangle mesh (kind 6) against itself lands in
// slot 10 * 6 + 6 = 66.
ShapePairDispatch::ShapePairDispatch() {
    const auto contact = [this](int32_t lower, int32_t higher, ContactRoutine routine) {
        contactRoutines[shapePairSlot(lower, higher)] = routine;
    };
    contact(kShapePlane, kShapeWheel, wheelContacts);
    contact(kShapePlane, kShapeTriangleMesh, meshContacts);
    contact(kShapeSphere, kShapeWheel, wheelContacts);
    contact(kShapeSphere, kShapeTriangleMesh, meshContacts);
    contact(kShapeBox, kShapeWheel, wheelContacts);
    contact(kShapeBox, kShapeTriangleMesh, meshContacts);
    contact(kShapeCapsule, kShapeWheel, wheelContacts);
    contact(kShapeCapsule, kShapeTriangleMesh, meshContacts);
    // From here the wheel is the lower kind, so it moves to the first argument.
    contact(kShapeWheel, kShapeConvex, wheelContacts);
    contact(kShapeWheel, kShapeTriangleMesh, wheelMeshContacts);
    contact(kShapeWheel, kShapeHeightfield, wheelMeshContacts);
    contact(kShapeConvex, kShapeTriangleMesh, convexMeshContacts);
    contact(kShapeTriangleMesh, kShapeTriangleMesh, meshMeshContacts);

    const auto trigger = [this](int32_t lower, int32_t higher, TriggerTest test) {
        triggerTests[shapePairSlot(lower, higher)] = test;
    };
    // Plane against plane, wheel or heightfield gets no entry here, and testTrigger reports
    // nothing for a null entry.
    for (int32_t other : {kShapeSphere, kShapeBox, kShapeCapsule, kShapeConvex, kShapeTriangleMesh}) {
        trigger(kShapePlane, other, kindTriggerPending);
    }
    trigger(kShapeSphere, kShapeSphere, sphereSphereTrigger);
    trigger(kShapeSphere, kShapeBox, sphereBoxTrigger);
    trigger(kShapeSphere, kShapeCapsule, sphereCapsuleTrigger);
    trigger(kShapeBox, kShapeBox, boxBoxTrigger);
    trigger(kShapeBox, kShapeCapsule, boxCapsuleTrigger);
    trigger(kShapeCapsule, kShapeCapsule, capsuleCapsuleTrigger);
    for (int32_t lower : {kShapeSphere, kShapeBox, kShapeCapsule}) {
        for (int32_t higher : {kShapeConvex, kShapeTriangleMesh, kShapeHeightfield}) {
            trigger(lower, higher, kindTriggerPending);
        }
    }
    trigger(kShapeConvex, kShapeConvex, kindTriggerPending);
    trigger(kShapeConvex, kShapeHeightfield, kindTriggerPending);
    trigger(kShapeTriangleMesh, kShapeTriangleMesh, meshMeshTrigger);

    // Indexed by the kind of the shape that meets the special mesh, not by a pair slot.
    meshSpecialRoutines[kShapeWheel] = wheelMeshContacts;
    meshSpecialRoutines[kShapeTriangleMesh] = meshMeshContacts;
}

// The checks run from strongest to weakest: collision filtering, then triggers, then wheels, then
// the contact table. A trigger wheel is therefore a trigger pair and never reaches the contact
// classes.
uint32_t ShapePairDispatch::classifyPair(const ShapeCore& a, const ShapeCore& b) const {
    if (a.scene == nullptr || !a.scene->shouldCollide(a, b)) {
        return kPairClassNone;
    }
    if (a.triggerBits() != 0 || b.triggerBits() != 0) {
        return kPairClassTrigger;
    }
    const uint32_t kindA = a.getKind();
    const uint32_t kindB = b.getKind();
    // Wheels skip the table, so a wheel pair never goes to the low level even where its slot is
    // null.
    if (kindA == static_cast<uint32_t>(kShapeWheel) || kindB == static_cast<uint32_t>(kShapeWheel)) {
        return kPairClassSdkContacts;
    }
    // Equal kinds keep a as the lower, the same tie rule as the swap in dispatchContacts.
    const ShapeCore* lower = kindA <= kindB ? &a : &b;
    const ShapeCore* higher = kindA <= kindB ? &b : &a;
    if (contactRoutines[shapePairSlot(lower->getKind(), higher->getKind())] == nullptr) {
        return kPairClassLowLevel;
    }
    const MeshDispatchData* meshLower = meshDispatchDataOf(*lower);
    const MeshDispatchData* meshHigher = meshDispatchDataOf(*higher);
    // True when both shapes are meshes or neither is. The special-dispatch word matters only when
    // exactly one is a mesh.
    if ((meshLower == nullptr) == (meshHigher == nullptr)) {
        return kPairClassSdkContacts;
    }
    const MeshDispatchData* mesh = meshLower != nullptr ? meshLower : meshHigher;
    const ShapeCore* other = meshLower != nullptr ? higher : lower;
    // A special mesh has no contact routine for this other kind, so its own query chooses between
    // a linked pair and the low level. dispatchContacts would do nothing for such a pair.
    if (mesh->specialDispatch == kMeshSpecialDispatch && meshSpecialRoutines[other->getKind()] == nullptr) {
        return mesh->meshQuery() ? kPairClassLinked : kPairClassLowLevel;
    }
    return kPairClassSdkContacts;
}

// The two words pass through untouched to the routine chosen.
void ShapePairDispatch::dispatchContacts(ShapeCore* a, ShapeCore* b, void* word1, void* word2) const {
    if (a->getKind() > b->getKind()) {
        std::swap(a, b);
    }
    const ContactRoutine routine = contactRoutines[shapePairSlot(a->getKind(), b->getKind())];
    if (routine == nullptr) {
        return;
    }
    const bool specialA = isSpecialMesh(*a);
    const bool specialB = isSpecialMesh(*b);
    const bool oneMeshA = meshDispatchDataOf(*a) != nullptr && meshDispatchDataOf(*b) == nullptr;
    const bool oneMeshB = meshDispatchDataOf(*b) != nullptr && meshDispatchDataOf(*a) == nullptr;
    // One special mesh against a non-mesh replaces the table's routine with the one for the other
    // shape's kind. When there is none the pair makes no contacts here; it does not fall back to
    // the table's routine.
    if ((oneMeshA && specialA) || (oneMeshB && specialB)) {
        const ShapeCore* other = oneMeshA ? b : a;
        if (const ContactRoutine special = meshSpecialRoutines[other->getKind()]) {
            special(a, b, word1, word2);
        }
        return;
    }
    routine(a, b, word1, word2);
}

void ShapePairDispatch::testTrigger(TriggerPairRecord& pair) const {
    ShapeCore* a = pair.shapes[0];
    ShapeCore* b = pair.shapes[1];
    if (a->getKind() > b->getKind()) {
        std::swap(a, b);
    }
    // Two triggers are tested against each other only when the SDK parameter is non-zero. The
    // check comes before the overlap test, so a disabled pair costs no geometry work.
    if (a->triggerBits() != 0 && b->triggerBits() != 0 &&
        getSdkParameter(kSdkParameterTriggerTriggerPairs) == 0.0f) {
        return;
    }
    const TriggerTest test = triggerTests[shapePairSlot(a->getKind(), b->getKind())];
    if (test == nullptr || !test(a, b, pair.transforms, &pair)) {
        return;
    }
    // Puts a trigger first in the record: a plain sphere meeting a trigger box is recorded as box,
    // sphere. When both are triggers the kind order stays.
    if (a->triggerBits() == 0) {
        std::swap(a, b);
    }
    // Without buffers the overlap is dropped. The sleep flags follow the swapped order, so each
    // one belongs to the shape in the same position.
    if (pair.buffers != nullptr) {
        pair.buffers->append(TriggerRecord{a, b, static_cast<uint8_t>(shapeActorAsleep(a) ? 1 : 0),
                                           static_cast<uint8_t>(shapeActorAsleep(b) ? 1 : 0)});
    }
}

namespace {
// Both hooks are null until set, which means no scratch.
ContactScratchHooks g_contactScratchHooks;
} // namespace

void setContactScratchHooks(const ContactScratchHooks& hooks) {
    g_contactScratchHooks = hooks;
}

const ContactScratchHooks& getContactScratchHooks() {
    return g_contactScratchHooks;
}

// Built on the first call, so start-up code in other translation units can install entries
// whatever the order of static initialisation.
ShapePairDispatch& getShapePairDispatchForInstall() {
    static ShapePairDispatch dispatch;
    return dispatch;
}

const ShapePairDispatch& getShapePairDispatch() {
    return getShapePairDispatchForInstall();
}

// Overwrites the slot exactly as given. Kinds passed higher first would land in a slot that
// testTrigger does not read, since it sorts them.
void installTriggerTest(int32_t lower, int32_t higher, TriggerTest test) {
    getShapePairDispatchForInstall().triggerTests[shapePairSlot(lower, higher)] = test;
}

// Packs the low 16 bits of second above the low 16 bits of first, so indices that differ by 65536
// hash alike. Order matters: (1, 2) packs to 0x00020001 and (2, 1) to 0x00010002.
int32_t hashShapeIndexPair(uint32_t first, uint32_t second) {
    // Thomas Wang's integer hash on a signed word: additions wrap, right shifts are arithmetic.
    int32_t k = static_cast<int32_t>((second << 16) | (first & 0xFFFFu));
    // The sum is made unsigned because signed overflow is undefined in C++.
    const auto wrapAdd = [](int32_t x, uint32_t y) {
        return static_cast<int32_t>(static_cast<uint32_t>(x) + y);
    };
    k = wrapAdd(k, ~(static_cast<uint32_t>(k) << 15));
    k ^= k >> 10;
    k = wrapAdd(k, static_cast<uint32_t>(k) << 3);
    k ^= k >> 6;
    k = wrapAdd(k, ~(static_cast<uint32_t>(k) << 11));
    k ^= k >> 16;
    return k;
}

// Copies the highest set bit into every lower position, then adds one. The result is strictly
// above x: 5 becomes 7 and gives 8, while 8 becomes 15 and gives 16. Zero gives 1, and an x with
// its top bit set wraps to 0.
uint32_t nextPowerOfTwoAbove(uint32_t x) {
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x + 1;
}

} // namespace vireo::physicssdk

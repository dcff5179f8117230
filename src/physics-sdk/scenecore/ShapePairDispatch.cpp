/*
 * Sorts a pair of shapes into a pair class and runs the contact routine or trigger test its two
 * kinds call for, looked up in tables indexed by the lower kind and then the higher. One shared
 * dispatch is built on first use: its constructor enters routines that yield no contacts and tests
 * that report no overlap, then lets the installed fill write over them. classifyPair tells which
 * path suits a pair, while dispatchContacts and testTrigger sort the two kinds again themselves,
 * so shapes may arrive in either order. The scratch hooks and the hash helpers at the end stand
 * apart from the tables.
 */
#include "physics-sdk/scenecore/ShapePairDispatch.h"

#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapeTypes.h"
#include "physics-sdk/scenecore/TriggerPairs.h"

#include <atomic>
#include <utility>

namespace vireo::physicssdk {

namespace {

// Holds the installed fill for dispatches constructed later; null means none has been installed.
std::atomic<ShapePairTablesFill> g_shapePairTablesFill{nullptr};

// Constructed on the first call, which may come before or after installShapePairTables; the
// constructor and that function each run the fill so that both orders end with filled tables.
ShapePairDispatch& theShapePairDispatch() {
    static ShapePairDispatch dispatch;
    return dispatch;
}

// ---- the SDK's own contact routines ----
// Wheels and triangle meshes generate their contacts in their own kinds' routines; until a kind brings
// its routine the pair is dispatched here and produces no contacts.
void wheelContacts(ShapeCore*, ShapeCore*, void*, void*) {}
void meshContacts(ShapeCore*, ShapeCore*, void*, void*) {}
void wheelMeshContacts(ShapeCore*, ShapeCore*, void*, void*) {}
void convexMeshContacts(ShapeCore*, ShapeCore*, void*, void*) {}
void meshMeshContacts(ShapeCore*, ShapeCore*, void*, void*) {}

// ---- trigger overlap tests ----
// The simulation library's fill (installShapePairTables) brings the tests of every solid kind.
// Until a kind brings its test, its trigger pairs report no overlap.
bool kindTriggerPending(ShapeCore*, ShapeCore*, OverlapPairCache*, PairTestScratch*) {
    return false;
}

bool meshMeshTrigger(ShapeCore*, ShapeCore*, OverlapPairCache*, PairTestScratch*) {
    return false;
}

bool isSpecialMesh(const ShapeCore& shape) {
    const MeshDispatchData* mesh = meshDispatchDataOf(shape);
    return mesh != nullptr && mesh->specialDispatch == kMeshSpecialDispatch;
}

} // namespace

// The cast is unchecked, so the kind test has to come first: another kind's geometry is not a
// MeshDispatchData.
const MeshDispatchData* meshDispatchDataOf(const ShapeCore& shape) {
    if (shape.getKind() != static_cast<uint32_t>(kShapeTriangleMesh)) {
        return nullptr;
    }
    return static_cast<const MeshDispatchData*>(shape.getGeometry());
}

// A contact slot left null has a meaning of its own: classifyPair gives such a pair to the low
// level unless a wheel is in it. Sphere (1) against wheel (4) fills slot 14, while sphere against
// box, slot 12, stays null here.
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
    contact(kShapeWheel, kShapeConvex, wheelContacts);
    contact(kShapeWheel, kShapeTriangleMesh, wheelMeshContacts);
    contact(kShapeWheel, kShapeHeightfield, wheelMeshContacts);
    contact(kShapeConvex, kShapeTriangleMesh, convexMeshContacts);
    contact(kShapeTriangleMesh, kShapeTriangleMesh, meshMeshContacts);

    const auto trigger = [this](int32_t lower, int32_t higher, TriggerTest test) {
        triggerTests[shapePairSlot(lower, higher)] = test;
    };
    // Trigger slots that neither these lists nor the fill sets stay null, and testTrigger takes
    // null as no overlap.
    for (int32_t other : {kShapeSphere, kShapeBox, kShapeCapsule, kShapeConvex, kShapeTriangleMesh}) {
        trigger(kShapePlane, other, kindTriggerPending);
    }
    for (int32_t lower : {kShapeSphere, kShapeBox, kShapeCapsule}) {
        for (int32_t higher : {kShapeConvex, kShapeTriangleMesh, kShapeHeightfield}) {
            trigger(lower, higher, kindTriggerPending);
        }
    }
    trigger(kShapeConvex, kShapeConvex, kindTriggerPending);
    trigger(kShapeConvex, kShapeHeightfield, kindTriggerPending);
    trigger(kShapeTriangleMesh, kShapeTriangleMesh, meshMeshTrigger);

    // Indexed by the kind of the shape that meets a special mesh, not by a pair slot.
    meshSpecialRoutines[kShapeWheel] = wheelMeshContacts;
    meshSpecialRoutines[kShapeTriangleMesh] = meshMeshContacts;
    // Runs last so that the fill's entries replace the ones above instead of being overwritten by
    // them.
    if (const ShapePairTablesFill fill = g_shapePairTablesFill.load(std::memory_order_acquire)) {
        fill(*this);
    }
}

// The order of the tests decides the class: filtering comes before triggers, and triggers before
// any contact class, so a wheel that touches a trigger shape gives a trigger pair. A shape a
// without a scene collides with nothing.
uint32_t ShapePairDispatch::classifyPair(const ShapeCore& a, const ShapeCore& b) const {
    if (a.scene == nullptr || !a.scene->shouldCollide(a, b)) {
        return kPairClassNone;
    }
    if (a.triggerBits() != 0 || b.triggerBits() != 0) {
        return kPairClassTrigger;
    }
    const uint32_t kindA = a.getKind();
    const uint32_t kindB = b.getKind();
    // Wheels are settled before the table is read, since wheel against wheel (slot 44) has no
    // entry from the constructor and would otherwise go to the low level.
    if (kindA == static_cast<uint32_t>(kShapeWheel) || kindB == static_cast<uint32_t>(kShapeWheel)) {
        return kPairClassSdkContacts;
    }
    const ShapeCore* lower = kindA <= kindB ? &a : &b;
    const ShapeCore* higher = kindA <= kindB ? &b : &a;
    if (contactRoutines[shapePairSlot(lower->getKind(), higher->getKind())] == nullptr) {
        return kPairClassLowLevel;
    }
    const MeshDispatchData* meshLower = meshDispatchDataOf(*lower);
    const MeshDispatchData* meshHigher = meshDispatchDataOf(*higher);
    // True when both shapes are meshes or neither is; the special-dispatch word matters only when
    // exactly one is a mesh.
    if ((meshLower == nullptr) == (meshHigher == nullptr)) {
        return kPairClassSdkContacts;
    }
    const MeshDispatchData* mesh = meshLower != nullptr ? meshLower : meshHigher;
    const ShapeCore* other = meshLower != nullptr ? higher : lower;
    // A special mesh keeps the SDK's contacts only against a kind with a special routine. With the
    // constructor's entries, a special mesh against a box becomes a linked pair if meshQuery says
    // so and a low-level pair if not.
    if (mesh->specialDispatch == kMeshSpecialDispatch && meshSpecialRoutines[other->getKind()] == nullptr) {
        return mesh->meshQuery() ? kPairClassLinked : kPairClassLowLevel;
    }
    return kPairClassSdkContacts;
}

void ShapePairDispatch::dispatchContacts(ShapeCore* a, ShapeCore* b, void* word1, void* word2) const {
    // Routines expect the lower kind first, and the table is filled only for that order.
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
    // A special mesh against a non-mesh uses the special table alone. If that kind has no entry
    // there, nothing runs; the ordinary routine is not a fallback.
    if ((oneMeshA && specialA) || (oneMeshB && specialB)) {
        const ShapeCore* other = oneMeshA ? b : a;
        if (const ContactRoutine special = meshSpecialRoutines[other->getKind()]) {
            special(a, b, word1, word2);
        }
        return;
    }
    routine(a, b, word1, word2);
}

// Sorts the shapes by kind for the test, then reorders them for the report. The pair's own cache
// goes to the test, so what it learns carries over to the next step.
void ShapePairDispatch::testTrigger(TriggerPairRecord& pair) const {
    ShapeCore* a = pair.shapes[0];
    ShapeCore* b = pair.shapes[1];
    if (a->getKind() > b->getKind()) {
        std::swap(a, b);
    }
    // Two trigger shapes are tested against each other only while the SDK parameter is nonzero.
    if (a->triggerBits() != 0 && b->triggerBits() != 0 &&
        getSdkParameter(kSdkParameterTriggerTriggerPairs) == 0.0f) {
        return;
    }
    const TriggerTest test = triggerTests[shapePairSlot(a->getKind(), b->getKind())];
    if (test == nullptr || !test(a, b, &pair.cache, nullptr)) {
        return;
    }
    // The record names a trigger shape first. For a trigger box (2) and a solid sphere (1), the
    // kind sort put the sphere first and this swap puts the box back in front; if both are
    // triggers, the lower kind stays first.
    if (a->triggerBits() == 0) {
        std::swap(a, b);
    }
    if (pair.buffers != nullptr) {
        pair.buffers->append(TriggerRecord{a, b, static_cast<uint8_t>(shapeActorAsleep(a) ? 1 : 0),
                                           static_cast<uint8_t>(shapeActorAsleep(b) ? 1 : 0)});
    }
}

namespace {
ContactScratchHooks g_contactScratchHooks;
} // namespace

void setContactScratchHooks(const ContactScratchHooks& hooks) {
    g_contactScratchHooks = hooks;
}

const ContactScratchHooks& getContactScratchHooks() {
    return g_contactScratchHooks;
}

const ShapePairDispatch& getShapePairDispatch() {
    return theShapePairDispatch();
}

// Installing null stops later dispatches from being filled but leaves the entries already written
// in the shared one.
void installShapePairTables(ShapePairTablesFill fill) {
    if (g_shapePairTablesFill.load(std::memory_order_acquire) == fill) {
        return;
    }
    // Stored before the shared dispatch is touched. If that dispatch is first constructed by the
    // call below, its constructor runs the fill and the call runs it again, so a fill must give
    // the same tables when repeated.
    g_shapePairTablesFill.store(fill, std::memory_order_release);
    if (fill != nullptr) {
        fill(theShapePairDispatch());
    }
}

// Only the low 16 bits of each index enter the key, and order counts: (1, 2) gives the key 0x20001
// and (2, 1) gives 0x10002.
int32_t hashShapeIndexPair(uint32_t first, uint32_t second) {
    // Thomas Wang's integer hash on a signed word: additions wrap, right shifts are arithmetic.
    int32_t k = static_cast<int32_t>((second << 16) | (first & 0xFFFFu));
    // Adds as unsigned because overflow of a signed addition is undefined.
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

// Copies the highest set bit into every lower place and adds one, so the result is strictly above
// x: 5 becomes 7 and then 8, while 8 becomes 15 and then 16. Zero gives 1, and an x with its top
// bit set wraps to 0.
uint32_t nextPowerOfTwoAbove(uint32_t x) {
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x + 1;
}

} // namespace vireo::physicssdk

#pragma once
// What kind of pair two shapes form when the pair manager meets them: whether they collide at all, form a
// trigger pair, take the SDK's own contact routine (point-contact pairs) or the low level's; the contact
// routine and trigger overlap test of each pair of shape kinds (indexed 10 x lower kind + higher kind);
// the per-step turn of trigger overlaps into enter, stay and leave reports; and the registration of pairs
// that need swept collision.
//
// Pair classes: 0 the SDK's contact routine (a point-contact pair), 1 the low level's contacts (a
// contact-constraint pair), 2 a linked pair over a special mesh, 3 a trigger pair, 5 no collision.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class SceneCore;
class ShapeCore;
class TriggerPairBuffers;
struct PairTestScratch;

inline constexpr uint32_t kPairClassSdkContacts = 0;
inline constexpr uint32_t kPairClassLowLevel = 1;
inline constexpr uint32_t kPairClassLinked = 2;
inline constexpr uint32_t kPairClassTrigger = 3;
inline constexpr uint32_t kPairClassNone = 5;

// Trigger statuses (also the shape's trigger bits that ask for them).
inline constexpr uint32_t kTriggerEnter = 1;
inline constexpr uint32_t kTriggerLeave = 2;
inline constexpr uint32_t kTriggerStay = 4;

// The special-dispatch word of a triangle mesh's data that sends its pairs to the special routines.
inline constexpr uint32_t kMeshSpecialDispatch = 255;

// What the dispatch reads of a triangle-mesh shape's mesh data (its geometry object): the special-dispatch
// word and the mesh query.
class MeshDispatchData {
public:
    virtual ~MeshDispatchData() = default;
    // Whether a special mesh's pairs become linked pairs.
    virtual bool meshQuery() const { return false; }
    uint32_t specialDispatch = 0;
};
// The mesh data of a triangle-mesh shape (kind 6; its geometry object), or null for any other kind.
const MeshDispatchData* meshDispatchDataOf(const ShapeCore& shape);

using ContactRoutine = void (*)(ShapeCore* lower, ShapeCore* higher, void* word1, void* word2);
// What an overlap test of a trigger pair keeps between steps: a hull polygon that separated the pair last
// time (kind 0), a ball inside the hull around witness whose radius is the float in cachedIndex (kind 1),
// or a hull triangle the other volume touched (kind 2).
inline constexpr int32_t kCacheSeparatingPolygon = 0;
inline constexpr int32_t kCacheWitnessInside = 1;
inline constexpr int32_t kCacheTouchingTriangle = 2;
struct OverlapPairCache {
    Vector3 witness{0.0f, 0.0f, 0.0f};
    uint32_t cachedIndex = 0;
    int32_t cacheKind = kCacheSeparatingPolygon;
};

// An overlap test of the table: the shapes in (lower kind, higher kind) order, the pair's cache and the
// caller's scratch; either pointer may be null, and the test then uses a fresh one of its own.
using TriggerTest = bool (*)(ShapeCore* lower, ShapeCore* higher, OverlapPairCache* cache,
                             PairTestScratch* scratch);

inline constexpr uint32_t kShapeKindSlots = 10;
constexpr uint32_t shapePairSlot(uint32_t lower, uint32_t higher) {
    return kShapeKindSlots * lower + higher;
}

// What a trigger test is given: the two shapes, the pair's cached transforms, its overlap cache and the
// buffers its overlap goes to.
struct TriggerPairRecord {
    ShapeCore* shapes[2] = {nullptr, nullptr};
    void* transforms = nullptr;
    TriggerPairBuffers* buffers = nullptr;
    OverlapPairCache cache;
};

class ShapePairDispatch {
public:
    ShapePairDispatch();
    virtual ~ShapePairDispatch() = default;

    uint32_t classifyPair(const ShapeCore& a, const ShapeCore& b) const;
    void dispatchContacts(ShapeCore* a, ShapeCore* b, void* word1, void* word2) const;
    // Appends a trigger record to the pair's current overlaps when the shapes overlap.
    void testTrigger(TriggerPairRecord& pair) const;

    ContactRoutine contactRoutines[kShapeKindSlots * kShapeKindSlots] = {};
    TriggerTest triggerTests[kShapeKindSlots * kShapeKindSlots] = {};
    ContactRoutine meshSpecialRoutines[kShapeKindSlots] = {};
};

// The scratch that a scene's contact routines share (their second word), made by the library that
// installs the routines: each scene's pair manager makes one when it first runs them and destroys it with
// itself. Without hooks the routines get none.
struct ContactScratchHooks {
    void* (*create)() = nullptr;
    void (*destroy)(void* scratch) = nullptr;
};
void setContactScratchHooks(const ContactScratchHooks& hooks);
const ContactScratchHooks& getContactScratchHooks();

// The SDK's one dispatch.
const ShapePairDispatch& getShapePairDispatch();

// Lets the simulation library fill in the contact routines and overlap tests of its shape kinds: fill runs
// on the SDK's one dispatch now and on every dispatch constructed later. Installing the same fill again
// changes nothing.
using ShapePairTablesFill = void (*)(ShapePairDispatch& dispatch);
void installShapePairTables(ShapePairTablesFill fill);

int32_t hashShapeIndexPair(uint32_t first, uint32_t second);
uint32_t nextPowerOfTwoAbove(uint32_t x);

} // namespace vireo::physicssdk

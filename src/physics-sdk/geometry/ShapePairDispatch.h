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
using TriggerTest = bool (*)(ShapeCore* lower, ShapeCore* higher, void* transforms, void* pair);

inline constexpr uint32_t kShapeKindSlots = 10;
constexpr uint32_t shapePairSlot(uint32_t lower, uint32_t higher) {
    return kShapeKindSlots * lower + higher;
}

// What a trigger test is given: the two shapes, the pair's cached transforms and the buffers its overlap
// goes to.
struct TriggerPairRecord {
    ShapeCore* shapes[2] = {nullptr, nullptr};
    void* transforms = nullptr;
    TriggerPairBuffers* buffers = nullptr;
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
// Sets the trigger test of a pair of kinds (lower kind first); the library above installs the tests of
// its kinds at start-up.
void installTriggerTest(int32_t lower, int32_t higher, TriggerTest test);
// The same dispatch as the shape kinds' library fills its contact routines and trigger tests at start-up
// (installSimulationShapeKinds), before any scene steps.
ShapePairDispatch& getShapePairDispatchForInstall();

int32_t hashShapeIndexPair(uint32_t first, uint32_t second);
uint32_t nextPowerOfTwoAbove(uint32_t x);

} // namespace vireo::physicssdk

#pragma once
// What every pair's contact store offers: the abstract base of the two store classes. A pair record owns
// one store for as long as its two shapes' bounds overlap. The store is the sink its kernel reports
// contacts to, keeps the pair's contacts from one step to the next, writes the pair's contact rows and
// hands its contact points out as handles. ContactManifold (friction patches, for pairs without per-point
// data) and PointContactStore (one persistent record per point, for pairs with the per-point flag) derive
// from it; the pair record takes one of them from the scene's pool of its class, constructs it with
// itself as owner and resets it, and gives it back with destroy(0).
//
// The virtual operations in slot order: addContact (the sink's), destroy, reset, discardModifications,
// update, writeRows, contactPointCount, buildHandles, handleAt, clearContacts.

#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include <cstdint>

namespace vireo::physicssdk {

class CollisionObject;
class LowLevelBody;
class PairRecord;
struct ConstraintRowBuffer;
struct ShapePose;
struct ThreadContext;

// destroy's flag: after the destructor, also give the memory back through the layer's free hook.
inline constexpr uint32_t kContactStoreFreeMemory = 1u << 0;

class ContactStore : public ContactSink {
public:
    virtual ~ContactStore() = default;
    ContactStore(const ContactStore&) = delete;
    ContactStore& operator=(const ContactStore&) = delete;

    // Runs the destructor; with kContactStoreFreeMemory also frees the object (stores taken from the
    // scene's pools are destroyed with 0 and go back to their pool).
    virtual void destroy(uint32_t flags) = 0;
    // Prepares the store for its owner: the owner's two shapes, every contact and handle forgotten.
    virtual void reset() = 0;
    // Drops the user's modifications and the handles: for a pair whose update is skipped in a step.
    virtual void discardModifications() = 0;
    // The pair's narrow phase of this step through the kernel; the kernel's touching answer.
    virtual bool update(NarrowPhaseFunction kernel, ThreadContext& context, PairCacheRef& pairCache) = 0;
    // The pair's contact rows at the two shapes' poses; the count of rows hooked to impulse records that
    // the caller sizes its per-step array of hooked rows from. The two bodies are passed through by the
    // caller; a store may ignore them.
    virtual uint32_t writeRows(ConstraintRowBuffer& rows, float timeStep, const ShapePose& poseA,
                               const ShapePose& poseB, LowLevelBody* bodyA, LowLevelBody* bodyB) = 0;
    // After the island's solve, with the rows writeRows wrote: a store whose rows start from the impulses
    // of the last step keeps them. Keeps nothing by default.
    virtual void keepImpulses(const ConstraintRowBuffer& rows) { (void)rows; }
    // Starts loading (without waiting) the store's own contact arrays, which update and writeRows read, so
    // that the stores of many pairs load side by side rather than one after another. Loads nothing by
    // default.
    virtual void prefetchContacts() const {}
    // The contact points of the last update, one handle each in buildHandles.
    virtual uint32_t contactPointCount() const = 0;
    // One handle value per contact point into out; a second call in the same step answers the same values.
    virtual void buildHandles(LowLevelHandle* out) = 0;
    // The handle object of point index (the store class's own handle type), or null when the index is at
    // or past the count of handles built since the store last dropped them.
    virtual void* handleAt(uint32_t index) = 0;
    // The owner pair left the active set: its contacts and handles are forgotten; 0.
    virtual uint32_t clearContacts() = 0;

    PairRecord* owner = nullptr;
    CollisionObject* shapeA = nullptr; // the owner's two shapes, in the owner's order
    CollisionObject* shapeB = nullptr;
    float bounceThreshold = 0; // relative normal velocities below it bounce with the restitution
    // Advances whenever the store drops its handles: a registry entry made for an older generation names
    // no point of this store.
    uint32_t handleGeneration = 0;

protected:
    // Stores the owner and copies its scene's bounce threshold.
    explicit ContactStore(PairRecord& shapePair);
    // Copies the owner's two shapes.
    void copyOwnerShapes();
};

} // namespace vireo::physicssdk

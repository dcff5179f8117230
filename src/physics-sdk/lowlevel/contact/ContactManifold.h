#pragma once
// The contacts of one touching pair of collision objects, kept between steps: the pair's contact manager.
//
// Every update runs the pair's contact function, which reports points grouped into contact patches of up to
// four points sharing a normal. The manifold then keeps persistent friction patches, one per distinct normal,
// each holding up to two friction anchors fixed in both bodies' frames. A friction patch survives while both
// bodies still agree on its normal, its anchors have not drifted apart along it by more than the contact
// distance (or kFrictionAnchorNormalSlack, when larger) and the solver has not found it sliding; otherwise it
// is dropped or re-anchored. A patch also keeps its points' normal impulses of the last solve
// (keepImpulses), and the next step's rows at the same points start from them. The row writers
// (ContactRowWriters.cpp) turn the patches into constraint rows, and the contact-report interface reads the
// points back through ContactPointEntry records.
//
// Shape 0 is the pair's object A and shape 1 its object B, whatever order the contact function takes them
// in: with the pair's swapped bit the function gets (B, A), and its normals and feature ids are turned back.
// A normal points from shape 1 towards shape 0 (a positive normal impulse pushes shape 0 along it).

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/PairRecord.h"
#include "physics-sdk/lowlevel/contact/ContactPersistence.h"
#include "physics-sdk/lowlevel/contact/ContactStore.h"
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace vireo::physicssdk {

class CollisionObject;
class LowLevelBody;
struct ShapePose;
struct ShapePoseCache;

// Two contact normals belong to one patch when their dot product exceeds this cosine (about 2.6 degrees).
inline constexpr float kContactNormalGroupingCosine = kNormalMatchCosine;
inline constexpr uint32_t kContactPatchMostPoints = 4;
inline constexpr uint32_t kFrictionPatchMostAnchors = 2;
inline constexpr uint32_t kContactFeedbackGroupRecords = 6;
// A friction patch keeps the normal impulses of this many of its contact points for the next step.
inline constexpr uint32_t kFrictionPatchKeptPoints = 16;
// A contact point starts from a kept point's impulse when it lies within this distance of it in both
// bodies' frames (the nearest such point, each kept point given once).
inline constexpr float kContactWarmStartMatchDistance = 0.02f;
// A friction patch's anchors still hold when they have drifted apart along the normal by at most the
// pair's contact distance or this, whichever is larger: resting bodies move by far less in a step, and
// with no contact distance no anchor could survive otherwise.
inline constexpr float kFrictionAnchorNormalSlack = 0.01f;

// ---- the row writers' constants ----
// The share of a contact's penetration (beyond the contact distance) the normal rows remove per step.
inline constexpr float kContactBiasFactor = 0.8f;
// Relative sliding velocities with a squared length at or below this give no tangent direction: the
// friction rows take two fixed perpendiculars of the normal instead.
inline constexpr float kContactTangentMinSquaredSpeed = 1e-10f;
// The row-per-point writer's fixed tangents lie in the y-z plane when |n.z| exceeds this, else in the x-y
// plane, so the plane never holds the normal.
inline constexpr float kContactTangentPlaneSplit = 0.7071067811865476f;
// A contact whose surfaces slid past each other faster than this (metres per second) when the step began
// takes the pair's dynamic friction, a slower one the static friction: well above the creep of a contact
// that static friction holds, and below the speed a slide from rest reaches within a few steps.
inline constexpr float kContactKineticSpeed = 0.01f;
// A compact block counts its rows in bytes: above this many contact patches (x 4 points) the manifold
// writes the row-per-point rows.
inline constexpr uint32_t kContactCompactMostPatches = 63;

// The states of a friction patch between updates and row writing.
inline constexpr uint8_t kFrictionPatchRowsWritten = 0;
inline constexpr uint8_t kFrictionPatchTouched = 1; // by the last update
inline constexpr uint8_t kFrictionPatchStale =
    2; // untouched since the last row writing: the next update drops it

// Up to four points of one normal, as the contact function reported them.
struct ContactPatch {
    Vector3 normal;                          // world
    ContactPatch* next = nullptr;            // the next contact patch of the same friction patch
    uint32_t pointCount = 0;                 // 1 to 4
    Vector3 points[kContactPatchMostPoints]; // world
    float separations[kContactPatchMostPoints];
    uint32_t featuresA[kContactPatchMostPoints]; // of shape 0
    uint32_t featuresB[kContactPatchMostPoints]; // of shape 1
};

// The persistent friction state of one normal: the anchors, each the same material point in body 0's and
// in body 1's frame, and the normal in both frames. The solver tells it when its friction limit was reached.
class FrictionPatch final : public ConstraintFeedback {
public:
    FrictionPatch() = default;
    FrictionPatch(const FrictionPatch& other);
    FrictionPatch& operator=(const FrictionPatch& other);

    void markSliding() override { sliding = 1; }
    // A friction row that reached its limit marks the patch sliding.
    void receive(const GenericRow& row) override;

    Vector3 anchors[kFrictionPatchMostAnchors][2]{}; // [anchor][body]
    Vector3 bodyNormals[2]{};                        // the normal in body 0's and body 1's frame
    Vector3 worldNormal{0, 0, 0};                    // refreshed each update
    ContactPatch* contactPatches = nullptr;          // this update's contact patches of the normal
    uint8_t anchorCount = 0;
    uint8_t state = kFrictionPatchTouched;
    uint8_t sliding = 0;

    // What the patch keeps of the last solve for the next step's normal rows to start from: the contact
    // points of its normal rows (in body 0's and in body 1's frame) with the normal impulses they ended
    // with. The friction rows start from nothing each step.
    Vector3 keptPoints[kFrictionPatchKeptPoints][2]{};
    float keptImpulses[kFrictionPatchKeptPoints]{};
    uint8_t keptCount = 0;
    // Where the rows written for the patch this step begin in the row buffer, their form and how many
    // normal rows they hold.
    uint8_t rowsCompact = 0;
    uint32_t rowsOffset = 0;
    uint32_t rowsNormalCount = 0;
};

// What the solver reports of one contact point: its normal impulse after the finishing pass.
class ContactPointFeedback final : public ConstraintFeedback {
public:
    // Keeps the accumulated impulse, the one the finishing pass leaves (the position recovery taken out).
    void reportImpulses(float unbiasedImpulse, float accumulatedImpulse) override;
    // A row-per-point normal row reports through its row.
    void receive(const GenericRow& row) override;

    float impulse = 0;
    uint8_t unused = 1; // 1 until a row writer hands the record to a row
};

// The records of one contact patch's points (record k for point k).
struct ContactFeedbackGroup {
    ContactPointFeedback records[kContactFeedbackGroupRecords];
};

class ContactManifold;

// One contact point as the contact-report interface sees it.
class ContactPointEntry {
public:
    ContactPointEntry() = default;
    ContactPointEntry(ContactManifold* owner, LowLevelHandle pointHandle, uint32_t pointIndex)
        : manifold(owner), handle(pointHandle), index(pointIndex) {}
    virtual ~ContactPointEntry() = default;
    ContactPointEntry(const ContactPointEntry&) = default;
    ContactPointEntry& operator=(const ContactPointEntry&) = default;

    // The point and the rotation taking the x axis onto the normal, in body i's frame (in the world when
    // shape i has no body).
    virtual void pointFrame(int bodyIndex, Vector3& point, Quaternion& rotation) const;
    // (separation + the pair's contact distance, 0, 0): the distance of the two surfaces.
    virtual Vector3 separation() const;
    virtual uint32_t featureA() const;
    virtual uint32_t featureB() const;
    // (the point's reported impulse, 0, 0) when feedback was asked for and is valid this step, else zero.
    virtual Vector3 normalImpulse() const;
    virtual float staticFriction() const;
    virtual float dynamicFriction() const;
    virtual float restitution() const;
    virtual float bodyWeight0() const;
    virtual float bodyWeight1() const;
    // The bodies of the two shapes, null for a shape without one.
    virtual LowLevelBody* body0() const;
    virtual LowLevelBody* body1() const;
    virtual bool feedbackRequested() const;
    virtual Vector3 zeroVector() const { return Vector3{0, 0, 0}; }
    virtual float largestFloat() const { return kCoordinateMax; }

    ContactManifold* manifold = nullptr;
    LowLevelHandle handle = 0;
    uint32_t index = 0; // contact patch index x 8 + point index

private:
    const ContactPatch& patch() const;
    uint32_t pointInPatch() const { return index & 7; }
};

// The manifold's arrays: data, capacity, count. reserve takes exactly the new capacity from the layer's
// hooks, copies the elements over and constructs the new slots (so polymorphic records get their
// interface, feedback records impulse 0 and the byte 1); callers grow to 2 x capacity + 1 when full.
template <typename Element> struct ContactRecordArray {
    Element* data = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;

    void reserve(uint32_t newCapacity) {
        if (newCapacity <= capacity) {
            return;
        }
        auto* grown =
            static_cast<Element*>(lowLevelAllocate(sizeof(Element) * newCapacity, __FILE__, __LINE__));
        for (uint32_t i = 0; i < count; ++i) {
            new (&grown[i]) Element(data[i]);
        }
        for (uint32_t i = count; i < newCapacity; ++i) {
            new (&grown[i]) Element();
        }
        lowLevelFree(data, __FILE__, __LINE__);
        data = grown;
        capacity = newCapacity;
    }
    // A slot at the end, grown to 2 x capacity + 1 when full.
    Element& append() {
        if (count == capacity) {
            reserve(2 * capacity + 1);
        }
        return data[count++];
    }
    void release() {
        lowLevelFree(data, __FILE__, __LINE__);
        data = nullptr;
        capacity = 0;
        count = 0;
    }
    Element& operator[](uint32_t i) { return data[i]; }
    const Element& operator[](uint32_t i) const { return data[i]; }
};

using ContactPatchArray = ContactRecordArray<ContactPatch>;
using ContactPointEntryArray = ContactRecordArray<ContactPointEntry>;
using ContactFeedbackGroupArray = ContactRecordArray<ContactFeedbackGroup>;

struct FrictionPatchArray : ContactRecordArray<FrictionPatch> {
    // A copy of element i; the last element takes its place.
    FrictionPatch removeSwap(uint32_t i) {
        FrictionPatch removed(data[i]);
        data[i] = data[count - 1];
        --count;
        return removed;
    }
};

// The earlier name of the contact stores' base.
using ContactManifoldBase = ContactStore;

class ContactManifold final : public ContactStore {
public:
    // For the pair: its two shapes and its scene's bounce threshold, every array empty.
    explicit ContactManifold(PairRecord& shapePair);
    // Frees the four arrays through the layer's hooks.
    ~ContactManifold() override;

    // ---- the pair's contact manager ----
    // Resets the manifold for a newly set-up pair; true.
    bool startUp();
    // New contacts at this pass's poses (through the cache) with the pair's contact function and contact
    // distance; returns the function's touching byte (0 when the pair has no function).
    uint8_t update(ShapePoseCache& cache, void* resultArea);
    // The pair did not move: last update's contacts stand, so their friction patches count as touched again.
    void keep();
    // The pair left the active set: every contact is forgotten.
    void deactivate();
    // The pair's rows: the compact writer when the pair's compact-manager bit is set, else the
    // row-per-point writer. Returns the writer's count.
    uint32_t addRows(ConstraintRowBuffer& buffer, float dt, const ShapePose& pose0, const ShapePose& pose1,
                     LowLevelBody* a, LowLevelBody* b) {
        return writeRows(buffer, dt, pose0, pose1, a, b);
    }

    // ---- the store's operations ----
    void destroy(uint32_t flags) override;
    bool update(NarrowPhaseFunction kernel, ThreadContext& context, PairCacheRef& pairCache) override;
    void discardModifications() override { keep(); }
    uint32_t writeRows(ConstraintRowBuffer& buffer, float dt, const ShapePose& pose0, const ShapePose& pose1,
                       LowLevelBody* a, LowLevelBody* b) override;
    // Every patch whose rows writeRows wrote into the buffer keeps the impulses they ended the solve with.
    void keepImpulses(const ConstraintRowBuffer& buffer) override;
    void prefetchContacts() const override;
    uint32_t contactPointCount() const override { return pointCount; }
    void buildHandles(LowLevelHandle* out) override { buildPointHandles(out); }
    // The point's ContactPointEntry, or null past the entries built in this step.
    void* handleAt(uint32_t index) override;
    uint32_t clearContacts() override;

    // ---- the manifold ----
    // Shapes refreshed from the pair, every count 0, swapped from the pair's flags.
    void reset() override;
    // Every count 0.
    void clear();
    void clearEntries() { entries.count = 0; }

    // Called by the contact function for each point, in the function's order of the two shapes.
    void addContactPoint(const Vector3& point, const Vector3& normal, float separation, uint32_t featureA,
                         uint32_t featureB);
    // The manifold is its pair's contact sink.
    void addContact(const Vector3& point, const Vector3& normal, float separation, uint32_t featureA,
                    uint32_t featureB) override {
        addContactPoint(point, normal, separation, featureA, featureB);
    }
    // The friction patch of the world normal, appended when none agrees with it in body 0's frame.
    FrictionPatch& findOrCreateFrictionPatch(const Vector3& worldNormal, const ShapePose& pose0,
                                             const ShapePose& pose1);
    // Anchors the patch at up to two world points and clears its sliding flag.
    void setPatchAnchors(FrictionPatch& patch, const Vector3* const* points, uint32_t count,
                         const ShapePose& pose0, const ShapePose& pose1);
    // Runs the contact function at the two poses (shape 0's, shape 1's) and regroups the friction patches;
    // returns the function's byte.
    uint8_t updateContacts(NarrowPhaseFunction narrowPhase, const ShapePose& pose0, const ShapePose& pose1,
                           const NarrowPhaseContext& context);
    // One handle per contact point into out (pointCount entries). Entries made in this step are reused;
    // otherwise each point is registered on the world's list (see ExternalEntries.h).
    void buildPointHandles(LowLevelHandle* out);
    ContactPointEntry& entryAt(uint32_t i) { return entries[i]; }

    // ---- the row writers (ContactRowWriters.cpp) ----
    // One normal row per point and two friction rows per anchor; returns the points given a feedback record.
    uint32_t writePointRows(ConstraintRowBuffer& buffer, float dt, const ShapePose& pose0,
                            const ShapePose& pose1, LowLevelBody* a, LowLevelBody* b);
    // One compact block per friction patch (the row-per-point rows past 63 contact patches); returns the
    // points given a feedback record for which a body wants force reports.
    uint32_t writeCompactRows(ConstraintRowBuffer& buffer, float dt, const ShapePose& pose0,
                              const ShapePose& pose1, LowLevelBody* a, LowLevelBody* b);

    FrictionPatchArray frictionPatches;
    ContactPatchArray contactPatches;
    uint32_t pointCount = 0;
    ContactFeedbackGroupArray feedbackGroups;
    uint8_t swapped = 0;
    ContactPointEntryArray entries;
    // The generation of the world's registered entries the entries were made in.
    uint32_t entriesGeneration = 0;

private:
    void validateFrictionPatches(const ShapePose& pose0, const ShapePose& pose1, float contactDistance);
    void groupContactPatches(const ShapePose& pose0, const ShapePose& pose1);
};

} // namespace vireo::physicssdk

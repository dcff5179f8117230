#pragma once
// Two collision objects the broad phase found close: the contact function chosen for their geometry kinds,
// the contact manager that keeps their contacts between steps, flags and the stamps that let the pair update
// skip pairs whose objects did not change. Pair records are type-7 records of the scene's pair pool.

#include "physics-sdk/lowlevel/BitSet.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/LowLevelList.h"
#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"

#include <cstdint>

namespace vireo::physicssdk {

class CollisionObject;
class ContactManifold;
class ContactStore;
class LowLevelBody;
class LowLevelScene;
class PointContactStore;
class ShapeRecord;
struct ShapePose;
struct ThreadContext;

// Flag bits of a pair.
inline constexpr uint32_t kPairFlagSwitch0 = 1u << 0;
inline constexpr uint32_t kPairFlagFeedback = 1u << 1; // contact impulse feedback requested
inline constexpr uint32_t kPairFlagSwitch2 = 1u << 2;
inline constexpr uint32_t kPairFlagCompactManager = 1u << 3; // set exactly when bit 2 is clear
inline constexpr uint32_t kPairFlagTouching = 1u << 4;
inline constexpr uint32_t kPairFlagWasTouching = 1u << 5;
inline constexpr uint32_t kPairFlagActive = 1u << 6;
inline constexpr uint32_t kPairFlagSwapped = 1u << 7;  // objects swapped so A has the lower kind
inline constexpr uint32_t kPairFlagExcluded = 1u << 8; // takes no part in islands or rows
inline constexpr uint32_t kPairFlagFeedbackValid = 1u << 9;

// The same bits by what the contact stores make of them.
inline constexpr uint32_t kPairWantsImpulses = kPairFlagFeedback;
// The pair keeps a PointContactStore (one record per contact point), else a ContactManifold.
inline constexpr uint32_t kPairPerPointContacts = kPairFlagSwitch2;
inline constexpr uint32_t kPairPatchContacts = kPairFlagCompactManager;
inline constexpr uint32_t kPairTouching = kPairFlagTouching;
// The pair's shapes are in the opposite order from the one its kernel takes.
inline constexpr uint32_t kPairFlipped = kPairFlagSwapped;
// The update prepared one impulse record per contact.
inline constexpr uint32_t kPairImpulseHoldersReady = kPairFlagFeedbackValid;

// The defaults of a pair's contact distance and contact force threshold.
inline constexpr float kDefaultPairContactDistance = 0.01f;
inline constexpr float kDefaultPairForceThreshold = 3.402823466e38f;

// What a pair is set up from, 16 words. The parameter words are moved into the record's parameters as their
// names say.
struct PairDescriptor {
    uint32_t kind = 0;
    uint32_t userValue = 0;
    LowLevelHandle objectA = 0;
    LowLevelHandle objectB = 0;
    float dynamicFriction = 0; // parameter 2
    float staticFriction = 0;  // parameter 1
    float restitution = 0;     // parameter 3
    uint32_t reserved = 0;
    uint32_t switch0 = 0;                                // flag bit 0
    uint32_t feedback = 0;                               // flag bit 1: contact impulse feedback
    uint32_t switch2 = 0;                                // flag bit 2: the row-per-point contact manager
    float contactDistance = kDefaultPairContactDistance; // parameter 4
    float forceThreshold = kDefaultPairForceThreshold;   // parameter 5
    uint32_t excluded = 0;                               // flag bit 8: no part in islands or rows
    float scaleA = 1.0f;                                 // the body weights of the rows
    float scaleB = 1.0f;
};
static_assert(sizeof(PairDescriptor) == 16 * 4, "the pair descriptor is 16 words");

// The bytes of one contact manager record (a contact manifold or a point contact store, whichever is larger)
// in the scene's two record pools, and the destruction the pools run on records still live when the scene
// goes.
uint32_t contactManagerRecordBytes();
void destroyContactManagerRecord(void* record);

class PairRecord {
public:
    PairRecord(LowLevelScene* owner, uint32_t poolIndex) : scene(owner), index(poolIndex), link(this) {}
    virtual ~PairRecord() = default;
    PairRecord(const PairRecord&) = delete;
    PairRecord& operator=(const PairRecord&) = delete;

    uint32_t poolIndex() const { return index; }
    LowLevelHandle handle() const;

    // Resolves the objects, copies parameters and switches, chooses the contact function, links into the
    // owning body's pair list and starts a contact manager; the manager's answer.
    bool setUp(const PairDescriptor& descriptor);
    // Unlinks, gives the contact manager back and returns the record to the pair pool; the pool's answer.
    uint32_t release();
    void activate();
    void deactivate();
    void objects(CollisionObject*& a, CollisionObject*& b) const;
    // The body whose pair list holds the record: B's, or A's when it has the lower index or B has none.
    LowLevelBody* owningBody() const;
    // Whether a body moved or an object or shape changed since the contacts were computed.
    bool needsNewContacts() const;
    // The pair's part of the pair update on the thread's context: new contacts when needed, else the old
    // ones kept and the user's modifications dropped; a change of the touching state sets the pair's bit in
    // changed and counts a gained or a lost touch.
    void update(ThreadContext& context, BitSet& changed, uint32_t& gained, uint32_t& lost);

    // Passed to the contact manager: the points of the last contact update, and one handle per point for
    // the contact-report interface (pointCount entries).
    uint32_t contactPointCount() const;
    void buildContactPointHandles(LowLevelHandle* out);

    bool switch0() const { return (flags & kPairFlagSwitch0) != 0; }
    bool feedbackRequested() const { return (flags & kPairFlagFeedback) != 0; }
    bool switch2() const { return (flags & kPairFlagSwitch2) != 0; }
    bool touching() const { return (flags & kPairFlagTouching) != 0; }
    bool active() const { return (flags & kPairFlagActive) != 0; }
    bool excluded() const { return (flags & kPairFlagExcluded) != 0; }
    bool addsRows() const { return touching() && active() && !excluded(); }
    void setStaticFriction(float value) { params[0] = value; }
    void setDynamicFriction(float value) { params[1] = value; }
    void setContactDistance(float value) { params[3] = value; }
    void setForceThreshold(float value) { params[4] = value; }
    float forceThreshold() const { return params[4]; }
    float bodyWeightA() const { return scaleA; }
    void setBodyWeightA(float value) { scaleA = value; }
    // The pair's constant kind word.
    uint32_t kindWord() const { return 0x40000000u; }

    // The pair's parameters: parameter 1 static friction, 2 dynamic friction, 3 restitution, 4 contact
    // distance, 5 the contact force threshold.
    float staticFriction() const { return params[0]; }
    float dynamicFriction() const { return params[1]; }
    float restitution() const { return params[2]; }
    float contactDistance() const { return params[3]; }
    // What the contact stores read: the two friction coefficients (static, dynamic), the two bodies'
    // participations in the rows (their body weights), the distance within which a contact counts as the
    // one of the last step, and the offset added to each kernel separation. Both are the contact distance:
    // the patch store adds it to every separation too, so both stores let a resting contact settle at the
    // same depth, where the kernel keeps reporting the same points and their rows push no more.
    float friction1() const { return params[0]; }
    float friction2() const { return params[1]; }
    float participationA() const { return scaleA; }
    float participationB() const { return scaleB; }
    float matchDistance() const { return params[3]; }
    float separationOffset() const { return params[3]; }

    // The pair's store by its class: the manifold of a pair without the per-point flag, the point store of
    // one with it; null for the other class.
    ContactManifold* manifold() const;
    PointContactStore* pointStore() const;

    LowLevelScene* scene;
    uint32_t index;
    CollisionObject* objectA = nullptr;
    CollisionObject* objectB = nullptr;
    uint32_t lastChangeStamp = 0;
    uint32_t lastDynamicsStamp = 0;
    float params[5] = {0, 0, 0, kDefaultPairContactDistance, kDefaultPairForceThreshold};
    LowLevelListNode link; // in the owning body's pair list
    NarrowPhaseFunction narrowPhase = nullptr;
    ContactStore* contactManager = nullptr; // the pair's contact store
    float scaleA = 1.0f;                    // body weight of object A's body in the rows
    float scaleB = 1.0f;                    // body weight of object B's body
    uint32_t flags = kPairFlagCompactManager;
    PairCacheRef contactCache; // what the pair's kernel keeps between updates
    // Where the handle generation of the record's next store starts: past every generation its earlier
    // stores issued handles in, so a handle of an earlier pair in this record never resolves.
    uint32_t nextHandleGeneration = 0;
    uint32_t userValue = 0;

private:
    void linkIntoOwningBody();
};

} // namespace vireo::physicssdk

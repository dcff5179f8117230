#pragma once
// A pair interaction: the two shapes and actors a pair joins, its actor pair, scene and pair manager, its
// kind, flag word and the refresh reasons it was marked with since its last refresh. Actors and shapes
// mark their pairs when a setting that filtering or contact generation reads changes; the pair manager
// refreshes them.
//
// Pairs of kinds 1 and 2 own one low-level contact constraint between the two shapes (their collision
// objects, each placed on its body): the low level finds and solves its contact points; the pair creates
// and refreshes it, applies surface materials per contact point, runs the user's contact modification and
// writes the contact reports (ContactPairs.cpp). The report flags, the active counting and the constraint's
// activity are ContactReports.cpp's.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"

#include <cstdint>

namespace vireo::physicssdk {

class ActorCore;
class ShapeCore;
class SceneCore;
class PairManager;
struct ActorPair;
struct MaterialCoreDescriptor;

inline constexpr uint32_t kPairKindPointContact = 0;
inline constexpr uint32_t kPairKindContactConstraint = 1;
inline constexpr uint32_t kPairKindLinked = 2;
inline constexpr uint32_t kPairKindInterfaceOnly = 3;
inline constexpr uint32_t kPairKindJoint = 4;
// The highest kind word of a pair record; elements of higher kinds belong to other records.
inline constexpr uint32_t kPairKindHighest = 5;

// Refresh reasons.
inline constexpr uint32_t kRefreshShapeFilter = 1;          // group, group mask or invalidated shapes
inline constexpr uint32_t kRefreshGroupMask = 2;            // the actor's group mask word
inline constexpr uint32_t kRefreshPairSetting = 2;          // a body's pair setting
inline constexpr uint32_t kRefreshMaterial = 4;             // the shape's material
inline constexpr uint32_t kRefreshActorFilter = 19;         // the actor's flags or collision group
inline constexpr uint32_t kRefreshShapeFlags = 35;          // the shape's flag word
inline constexpr uint32_t kRefreshDominance = 64;           // the actor's dominance group
inline constexpr uint32_t kRefreshSkinWidth = 128;          // the shape's skin width
inline constexpr uint32_t kRefreshKinematic = 11;           // a body switched between kinematic and dynamic
inline constexpr uint32_t kRefreshEverything = 0xFFFFFFFFu; // every reason: a new interaction's first refresh

// Flag word bits.
inline constexpr uint32_t kPairFlagTriangleMaterial0 = 0x1; // shape 0 has per-triangle materials
inline constexpr uint32_t kPairFlagTriangleMaterial1 = 0x2; // shape 1 has per-triangle materials
inline constexpr uint32_t kPairFlagFrameMaterial = 0x4;     // the directional (frame) material path
inline constexpr uint32_t kPairFlagNoMaterialValues = 0x8;  // the constraint carries no friction
inline constexpr uint32_t kPairFlagRestricted = 0x10;       // friction only along the first component
inline constexpr uint32_t kPairFlagTouchMark = 0x20;        // touching mark of a point-contact pair
inline constexpr uint32_t kPairFlagMaterialPass = 0x40;     // the pair takes the per-point material pass
inline constexpr uint32_t kPairFlagReportForces = 0x80;
inline constexpr uint32_t kPairFlagReportPoints = 0x100;
inline constexpr uint32_t kPairFlagReportPointForces = 0x200;
inline constexpr uint32_t kPairFlagNoPointConstraints = 0x400;
inline constexpr uint32_t kPairFlagContactModify = 0x800;
inline constexpr uint32_t kPairFlagWantsNotification = 0x1000;
inline constexpr uint32_t kPairFlagSweptContacts = 0x2000;
inline constexpr uint32_t kPairFlagTouchSeen = 0x8000;
inline constexpr uint32_t kPairFlagKinematic0 = 0x10000;
inline constexpr uint32_t kPairFlagKinematic1 = 0x20000;
inline constexpr uint32_t kPairFlagDisabled = 0x40000;
inline constexpr uint32_t kPairFlagFilterRefreshed = 0x80000;
// Any of the report bits.
inline constexpr uint32_t kPairReportMask = 0x2FC0;

// Touch-state bits of a pair with a contact constraint.
inline constexpr uint32_t kTouchFound = 0x1;
inline constexpr uint32_t kTouchActivityRequest = 0x2;
inline constexpr uint32_t kTouchConstraintResting = 0x4; // deactivated: no points to apply or report
inline constexpr uint32_t kTouchCheckPending = 0x8;
inline constexpr uint32_t kTouchRecreate = 0x10;

// The force sums of one pair for one step.
struct PairForceRecord {
    Vector3 sums[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    uint32_t stamp = 0;
};

// What the pair lists of shapes and actors hold: the element part of a record, whose kind word says what
// the element is part of. PairInteraction::fromElement turns an element back into its pair interaction.
class PairElement {
public:
    PairElement() = default;
    virtual ~PairElement() = default;
    PairElement(const PairElement&) = delete;
    PairElement& operator=(const PairElement&) = delete;

    uint32_t kind = kPairKindContactConstraint;
};

class PairInteraction : public PairElement {
public:
    PairInteraction() = default;
    ~PairInteraction() override;
    PairInteraction(const PairInteraction&) = delete;
    PairInteraction& operator=(const PairInteraction&) = delete;

    // The pair interaction an element of a pair list is part of, null for a null element and for kinds
    // above 5: kinds 0 to 3 and 5 are interactions built on the element, kind 4 a joint pair whose
    // interaction part follows its element (here the joint interaction is itself built on PairInteraction).
    static PairInteraction* fromElement(void* element);
    // The element the pair lists hold for this interaction.
    PairElement* asElement() { return this; }

    void markRefresh(uint32_t reason) {
        refreshReasons |= reason;
        ++markCount;
    }
    bool involvesActor(const ActorCore* actor) const { return actors[0] == actor || actors[1] == actor; }
    bool involvesShape(const ShapeCore* shape) const { return shapes[0] == shape || shapes[1] == shape; }
    bool hasFlag(uint32_t bits) const { return (flags & bits) != 0; }
    void setFlag(uint32_t bits) { flags |= bits; }
    void clearFlag(uint32_t bits) { flags &= ~bits; }
    void setFlagTo(uint32_t bits, bool on) { on ? setFlag(bits) : clearFlag(bits); }
    bool hasTouch(uint32_t bits) const { return (touchState & bits) != 0; }
    void setTouch(uint32_t bits) { touchState |= bits; }
    void clearTouch(uint32_t bits) { touchState &= ~bits; }

    // ---- the contact-constraint level (kinds 1 and 2) ----
    // The base record over the two shapes (their actors from the shapes' owners), the actor pair and the
    // pair manager, with the given kind; no constraint, both touch stamps -1, no touch bits.
    void initKindOneLevel(ShapeCore* shape0, ShapeCore* shape1, ActorPair* pairOfActors, PairManager* owner,
                          uint32_t pairKind);
    // Fills the descriptor from the pair's flags, shapes and groups and creates the constraint in the
    // scene's low-level scene (0 kept on failure), then its activity and the after-create hook.
    void createContactConstraint();
    void recreateContactConstraint();
    void ensureContactConstraint();
    void setActivityRequest(bool on);
    void releaseContactConstraint();
    // The pending refresh reasons: report flags, parameter writes, recreation or activity, lost touch.
    void refresh();
    void onRestCheck();
    // Per-point materials and the user's contact modification over the constraint's points. Inline, as
    // every pair is asked twice a step and most (without the material pass, or resting) have none.
    void applyMaterials() {
        if (contactConstraint != 0 && hasFlag(kPairFlagMaterialPass) && !hasTouch(kTouchConstraintResting)) {
            applyMaterialsToPoints();
        }
    }
    // applyMaterials' work once the pair has a material pass to run.
    void applyMaterialsToPoints();
    // The constraint's points to the actor pair's contact stream and the forces to the actor pair.
    void reportContacts();
    // Each point of the contact constraint (none while it rests) with its world position, its world normal
    // (the first axis of its frame on the first body) and its separation less the two skin widths.
    using ContactPointVisitor = void (*)(void* context, const Vector3& position, const Vector3& normal,
                                         float separation);
    void visitContactPoints(ContactPointVisitor visit, void* context) const;
    void applyFrameMaterial(LowLevelHandle point, const MaterialCoreDescriptor& material0,
                            const MaterialCoreDescriptor& material1);
    bool anyActorAwake() const;
    // Tells the pair manager the pair stopped touching.
    void reportTouchLost();

    // ---- reports (ContactReports.cpp) ----
    void refreshReportFlags(uint32_t dirty);
    void updateActiveCount();
    // Both sides may rest: each has no body, is asleep, or is kinematic with its rest word set.
    bool bothSidesMayRest() const;
    void updateConstraintActivity();
    void reactivateConstraint();
    void enterRefreshList();
    bool leaveRefreshList();
    // The force record for this step (made when missing), both sums zeroed and stamped with the scene's
    // step; the actor pair's stream reset when it holds an older step's report; the flag word.
    uint32_t prepareForceRecord();
    Vector3 force0() const;
    Vector3 force1() const;
    void addForce0(const Vector3& value);
    void addForce1(const Vector3& value);
    // The pair's material indices (the second in the high 16 bits).
    uint32_t materialKey() const;

    // Whether the pair may enter the pair manager's report list.
    virtual bool admitReports() const { return true; }
    // Run after each creation of the contact constraint.
    virtual void afterConstraintCreated() {}

    ShapeCore* shapes[2] = {nullptr, nullptr};
    ActorCore* actors[2] = {nullptr, nullptr};
    ActorPair* actorPair = nullptr;
    SceneCore* scene = nullptr;
    PairManager* manager = nullptr;
    uint32_t flags = 0;
    uint32_t refreshReasons = 0;
    uint32_t markCount = 0;
    PairForceRecord* forceRecord = nullptr;
    uint8_t counted = 0;
    // The material indices the constraint was last refreshed with.
    uint32_t constraintMaterialKey = 0;

    LowLevelHandle contactConstraint = 0;
    int32_t touchStartStamp = -1;
    int32_t touchEndStamp = -1;
    uint32_t touchState = 0;
};

using PairFilter = bool (*)(const PairInteraction& pair);

// The standard contact-pair filter: every kind but joint pairs.
inline bool isContactPair(const PairInteraction& pair) {
    return pair.kind != kPairKindJoint;
}
inline bool isAnyPair(const PairInteraction&) {
    return true;
}
inline bool isJointPair(const PairInteraction& pair) {
    return pair.kind == kPairKindJoint;
}

// Scale of the constraint's offset into its scaled offset, and the match radius scale of persistent point
// contacts.
inline constexpr float kConstraintOffsetScale = 0.5f;
// A reported separation above 0 and below this is reported as 0.
inline constexpr float kReportSeparationSnap = 1e-4f;

} // namespace vireo::physicssdk

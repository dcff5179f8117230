#pragma once
// Contact points a user reads and changes before the solve. Each handle value the scene issues for a point
// of a PointContactStore resolves to a ContactPointHandle inside that store. Reading answers from the
// persistent contact and the owner pair's values; the first write promotes the contact to a
// ModifiedContact, which carries its own copy of every value, and from then on the contact's row is
// written from the modified record. Modifications and handles last for the current step: the store's next
// update, reset, clearContacts or discardModifications drops them, and a handle value used after that
// resolves to null (resolveContactPoint checks the point's index against the store's handle count and the
// generation the registry entry was made in against the store's).
//
// A point of a pair's patch store (ContactManifold) resolves to its ContactPointEntry: it answers the
// point, its normal, separation, features and normal impulse, and the pair's own values for the rest, and
// it takes no changes (a pair whose points are changed keeps a PointContactStore).
//
// The scene's registry of points belongs to one dynamics step, which clears it before it solves: a handle
// value lasts until the next dynamics step, and a store asked for its handles again after that registers
// its points anew (its handle objects, and a point store's modifications, stay).

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/contact/ContactArray.h"
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include <cstdint>
#include <new>

namespace vireo::physicssdk {

class ContactPointEntry;
class LowLevelScene;
class PointContactStore;
struct PersistentContact;

// A position and a rotation in one body's frame (in the world when the shape has no body).
struct ContactLocalPose {
    Vector3 position;
    Quaternion rotation;
};

// Receives the impulse the solver applied through a contact row: normal, then along the frame's y and z
// axes, summed over the step's solve. The row writer zeroes it when it hooks a row to it.
class ImpulseHolder final : public ConstraintFeedback {
public:
    void receive(const GenericRow& row) override;
    Vector3 impulse() const { return Vector3{values[0], values[1], values[2]}; }
    void clear() { values[0] = values[1] = values[2] = 0.0f; }

    float values[3] = {0.0f, 0.0f, 0.0f};
};

// A contact a user changed through its handle: every value the row is written from.
struct ModifiedContact {
    ContactLocalPose localPoseA; // the anchor on body A and the contact frame, in A's frame
    ContactLocalPose localPoseB;
    float separation;
    float drift1;
    float drift2;
    Vector3 userVector; // the user's own; nothing in this layer reads it
    float friction1;
    float friction1Second;
    float friction2;
    float friction2Second;
    float restitution;
    float maxImpulse;
    float minImpulse;
    float participationA;
    float participationB;
    uint8_t perDirectionFriction; // the row carries a second value of each friction coefficient
    uint8_t ignored;              // no row
    ImpulseHolder holder;
};

// The modifiedIndex of a handle whose contact is not promoted.
inline constexpr int32_t kContactNotPromoted = -1;

class ContactPointHandle {
public:
    ContactPointHandle() = default;
    ContactPointHandle(PointContactStore* owner, LowLevelHandle value, PersistentContact* point)
        : store(owner), handleValue(value), contact(point) {}
    virtual ~ContactPointHandle() = default;

    // Getters answer from the modified record once promoted; setters promote first.
    virtual ContactLocalPose getLocalPoseA() const;
    virtual void setLocalPoseA(const ContactLocalPose& pose);
    virtual ContactLocalPose getLocalPoseB() const;
    virtual void setLocalPoseB(const ContactLocalPose& pose);
    // (separation, drift1, drift2).
    virtual Vector3 getSeparationAndDrift() const;
    virtual void setSeparationAndDrift(const Vector3& values);
    virtual Vector3 getUserVector() const;
    virtual void setUserVector(const Vector3& value);
    virtual float getMinImpulse() const;
    virtual void setMinImpulse(float value);
    virtual float getMaxImpulse() const;
    virtual void setMaxImpulse(float value);
    virtual float getFriction1() const;
    virtual void setFriction1(float value);
    virtual float getFriction1Second() const;
    virtual void setFriction1Second(float value);
    virtual float getFriction2() const;
    virtual void setFriction2(float value);
    virtual float getFriction2Second() const;
    virtual void setFriction2Second(float value);
    virtual float getRestitution() const;
    virtual void setRestitution(float value);
    virtual uint8_t getPerDirectionFriction() const;
    virtual void setPerDirectionFriction(uint8_t value);
    virtual float getParticipationA() const;
    virtual void setParticipationA(float value);
    virtual float getParticipationB() const;
    virtual void setParticipationB(float value);
    // The impulse the last solve applied: the modified record's once promoted; otherwise the contact's
    // impulse record when the owner asked for impulses, else zero.
    virtual Vector3 getAppliedImpulse() const;
    // No row for the contact this step.
    virtual void ignore();
    virtual uint32_t getFeatureA() const;
    virtual uint32_t getFeatureB() const;
    // The owner's impulses-wanted flag, 0 or 1.
    virtual uint32_t getImpulsesWanted() const;
    // The handles of the owner pair's two shapes.
    virtual void getShapes(LowLevelHandle& shapeA, LowLevelHandle& shapeB) const;

    PointContactStore* store = nullptr;
    LowLevelHandle handleValue = 0;
    int32_t modifiedIndex = kContactNotPromoted; // else the index in the store's modified array
    PersistentContact* contact = nullptr;

private:
    const ModifiedContact* modifiedRecord() const;
    // The modified record, the contact promoted first when it is not yet.
    ModifiedContact& promoted();
};

template <> struct ContactSlotInit<ImpulseHolder> {
    static void construct(ImpulseHolder* slot) { new (slot) ImpulseHolder(); }
};
// Only the embedded holder is constructed; the other fields are written when the slot is taken.
template <> struct ContactSlotInit<ModifiedContact> {
    static void construct(ModifiedContact* slot) { new (&slot->holder) ImpulseHolder(); }
};
template <> struct ContactSlotInit<ContactPointHandle> {
    static void construct(ContactPointHandle* slot) { new (slot) ContactPointHandle(); }
};

// The point a contact-point handle value names, in whichever store its pair keeps: the handle object of a
// point store or the entry of a patch store, exactly one of them set.
struct ResolvedContactPoint {
    ContactPointHandle* handle = nullptr;
    ContactPointEntry* entry = nullptr;

    bool found() const { return handle != nullptr || entry != nullptr; }
};

// The point of a contact-point handle value of the scene; nothing for a value of another type or scene,
// past the registry, of a pair that is gone, or of a point whose store has dropped its handles or entries
// since the value was issued.
ResolvedContactPoint resolveContactPoint(LowLevelScene& scene, LowLevelHandle handle);
// The handle object of a point-store point (resolveContactPoint's handle): null also for a patch point.
ContactPointHandle* resolveContactPointHandle(LowLevelScene& scene, LowLevelHandle handle);

} // namespace vireo::physicssdk

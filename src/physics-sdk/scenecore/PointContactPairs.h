#pragma once
// Point-contact pairs (kind 0): pairs whose contact points come from the SDK's own collision routines. The
// pair keeps the step's points, matches them against the previous step's persistent contacts in both
// bodies' mass frames (so friction anchors survive), and keeps one low-level point constraint per
// persistent contact. Points that involve a wheel go straight to the contact stream.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/scenecore/PairInteraction.h"
#include "physics-sdk/scenecore/TriggerPairs.h"

#include <cstdint>

namespace vireo::physicssdk {

struct ContactPointRecord {
    ShapeCore* shapeA; // on the same body as the pair's shape 0
    ShapeCore* shapeB;
    Vector3 point;
    Vector3 normal; // oriented for A
    float separation;
    int32_t extraA;
    int32_t extraB;
    uint16_t featureA;
    uint16_t featureB;
};

struct PointConstraintEntry {
    ShapeCore* shapeA;
    ShapeCore* shapeB;
    Vector3 point;
    Vector3 localPointA;
    Vector3 localPointB;
    Vector3 normalA;
    Vector3 normalB;
    float targetSeparation;
    float tangential[2];
    Quaternion frame; // contact frame in the world: x the normal, y and z the friction directions
    float coefficients[4];
    float combined;
    int32_t featureA;
    int32_t featureB;
    LowLevelHandle handle;
    uint8_t active;
    uint8_t restricted;
    uint8_t noAnchor;
};

// The state byte's value after the wheel path took a point.
inline constexpr uint8_t kPointPairWheelPath = 2;
// The smallest cosine between a persistent contact's normal and a new point's for them to match.
inline constexpr float kPointMatchNormalDot = 0.99f;

class PointContactPair final : public PairInteraction {
public:
    PointContactPair(ShapeCore* shape0, ShapeCore* shape1, ActorPair* pairOfActors, PairManager* owner);
    ~PointContactPair() override;

    void addContactPoint(ShapeCore* shape, ShapeCore* other, float separation, const Vector3& point,
                         const Vector3& normal, uint32_t feature, uint32_t otherFeature, int32_t extra = -1,
                         int32_t otherExtra = -1);
    void buildPointConstraints();
    void matchPointConstraints();
    void syncPointConstraints();
    void releaseInactivePointConstraints();
    void releasePointConstraints();
    void refreshPointPair();
    void reportPointContacts();
    // The step's finishing work: match or rebuild, synchronise, and forget the step's points.
    void finishStep();
    // The pair's part of the scene's interaction pass: the finishing work, then the release pass that
    // drops the entries not met again and clears the active marks for the next match (a pair that got no
    // point keeps no entry and no low-level point). Answers whether a point came since the last pass (the
    // touch seen flag, which the scene clears once it has counted the touch).
    bool finishInteractionPass();
    // A point of a pair with a wheel: the wheel records it against the other shape.
    void forwardWheelContact(ShapeCore* shape, ShapeCore* other, const Vector3& point, const Vector3& normal,
                             uint32_t feature, uint32_t otherFeature, int32_t extra, int32_t otherExtra);
    // The low-level rows of the pair's wheels go.
    void releaseWheelRows();

    RecordArray<PointConstraintEntry> pointConstraints;
    RecordArray<ContactPointRecord> contactPoints;
    uint8_t stateByte = 0;
    uint8_t secondByte = 255;

private:
    void localForm(const ContactPointRecord& record, Vector3& localA, Vector3& localB, Vector3& normalA,
                   Vector3& normalB) const;
};

} // namespace vireo::physicssdk

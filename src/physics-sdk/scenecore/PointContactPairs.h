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

// The triangles an exact sphere query of a sphere-mesh pair found, with the inputs it ran with: the
// sphere's world centre and radius, the mesh shape's world pose and collision model, both shapes' placement
// stamps. The object layer's touching test of the pair runs that query before the step's contact routine,
// which runs it again on the same inputs: while every input is unchanged, bit for bit, the routine takes
// the kept list (the same triangles in the same order) once.
struct SphereMeshTouch {
    const void* model = nullptr; // null while no list is kept
    Matrix3x4 meshPose;
    Vector3 centre{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    uint32_t stamps[2] = {0, 0}; // the sphere's, then the mesh's
};

// Whether the kept list's inputs are, bit for bit, the ones given.
bool sphereMeshTouchMatches(const SphereMeshTouch& kept, const void* model, const Matrix3x4& meshPose,
                            const Vector3& centre, float radius, uint32_t sphereStamp, uint32_t meshStamp);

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
    // A sphere-mesh pair's kept query (SphereMeshTouch) and its triangles.
    SphereMeshTouch sphereMeshTouch;
    RecordArray<uint32_t> sphereMeshTriangles;

private:
    void localForm(const ContactPointRecord& record, Vector3& localA, Vector3& localB, Vector3& normalA,
                   Vector3& normalB) const;
};

} // namespace vireo::physicssdk

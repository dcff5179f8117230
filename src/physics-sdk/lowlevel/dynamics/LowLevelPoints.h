#pragma once
// Point constraints: one persistent contact between two bodies (null for a side without a body), held by
// a dynamics world, whose contact points the SDK finds itself. Each is anchored by a local frame on either
// body whose x axis is the contact normal (pointing from the second body to the first), and keeps the
// position errors its owner writes before each step: the separation along the normal and the drift of the
// two anchors along the frame's other axes. Every step it writes one point-friction row (the normal and
// both friction directions) as a point store's contact does, the errors taken off within the step, and it
// keeps the impulse that row applied: normal, then along the frame's second and third axes.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/LowLevelPointEntryPoints.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelJoints.h"

#include <cstdint>

namespace vireo::physicssdk {

// The handle type of point constraints.
inline constexpr uint32_t kLowLevelTypePoint = 16;

class LowLevelPoint : public PointFrictionJoint {
public:
    LowLevelPoint(DynamicsWorld* world, uint32_t index);

    // Takes every value of the record and links the point to one of its bodies.
    void loadFromRecord(const LowLevelPointRecord& record);
    void unlink(ObjectPool<LowLevelPoint, DynamicsWorld>& pool) { unlinkJoint(*this, pool); }
    // The row of the step, its biases the errors divided by dt; nothing for an unusable dt.
    uint32_t buildRows(ConstraintRowBuffer& buffer, float dt, uint32_t& rowCounter) override;
    uint32_t handleType() const override { return kLowLevelTypePoint; }

    // The local frame on either body (side 0 or 1).
    void setFrame(uint32_t side, const RigidPose& frame);
    RigidPose getFrame(uint32_t side) const;
    // The impulse the last solve applied: normal, then along the frame's second and third axes.
    Vector3 appliedImpulse() const;

    float getFloat(uint32_t property) const;
    void setFloat(uint32_t property, float value);
    Vector3 getVector(uint32_t property) const;
    void setVector(uint32_t property, const Vector3& value);
    int32_t getInt(uint32_t property) const;
    void setInt(uint32_t property, int32_t value);

    RigidPose frames[2] = {};
    Vector3 separation{0, 0, 0}; // separation, first drift, second drift
    Vector3 userVector{0, 0, 0};
    uint8_t restricted = 0;   // the drifts are not followed: friction holds no anchor
    uint8_t reportOption = 0; // the owner wants the point's impulses reported
};

} // namespace vireo::physicssdk

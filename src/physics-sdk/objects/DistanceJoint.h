#pragma once
// The distance joint (type 6): the distance between the two attachment points (the local anchors) kept
// under an upper bound, over a lower bound, or pulled towards a target by a spring, as its flag word
// switches them on. It has no operations of its own: its settings go in through applyDescriptor and come
// back through writeDescriptor, both from and to a DistanceJointDescriptor.

#include "physics-sdk/objects/JointObject.h"

#include <cstdint>

namespace vireo::physicssdk {

// distanceFlags bits, handed to the core unchanged: the upper bound, the lower bound, the spring.
inline constexpr uint32_t kDistanceJointFlagMax = 1;
inline constexpr uint32_t kDistanceJointFlagMin = 2;
inline constexpr uint32_t kDistanceJointFlagSpring = 4;
// The colour of the line between the two attachment points.
inline constexpr uint32_t kDistanceJointColour = 0xF0F0F0;

struct DistanceJointDescriptor : JointDescriptor {
    DistanceJointDescriptor() : JointDescriptor(kJointTypeDistance) {}

    void setToDefault() override;
    // Both bounds at least 0; with exactly the two bound bits set (no spring) the upper bound not below
    // the lower one; spring stiffness and damping at least 0 (a NaN fails each); then the common rules.
    bool isValid() const override;

    float maxDistance = 0.0f;
    float minDistance = 0.0f;
    SpringRecord spring;
    uint32_t distanceFlags = 0;
};

// The PhysicsJoint operations and nothing more.
class PhysicsDistanceJoint : public PhysicsJoint {};

class DistanceJointImpl final : public JointFront<PhysicsDistanceJoint> {
public:
    using JointFront<PhysicsDistanceJoint>::JointFront;

    // Refused (code 1) for another kind's descriptor, as every kind refuses (see PhysicsJoint).
    void applyDescriptor(const JointDescriptor& descriptor) override;
    // The bounds, the spring and the flags as the core holds them, then the common fields.
    void writeDescriptor(JointDescriptor& out) const override;

    // The kind's object (create) and, in order, the three flag bits, the upper and lower bounds and the
    // spring's stiffness, damping and target (as 0 with zeroValues).
    void mirrorKind(bool create, bool zeroValues, bool includeCommon) override;
    // The limit planes, then a line between the two world attachment points while the SDK parameter of
    // the joint frames or of the joint axis is not 0.
    void visualize(RenderBuffer& buffer) const override;

    // The distance record from a descriptor.
    static void fillRecord(const DistanceJointDescriptor& descriptor, DistanceCoreRecord& out);
};

// The factory's distance joint: null when the memory or the core cannot be had.
PhysicsJoint* createDistanceJointObject(JointSceneCore& sceneCore, const DistanceJointDescriptor& descriptor);

} // namespace vireo::physicssdk

#pragma once
// The distance joint (type 6) behind the public face's descriptor and interface
// (public/PhysicsDistanceJoint.h): the distance between the two attachment points (the local anchors) kept
// under an upper bound, over a lower bound, or pulled towards a target by a spring, as its flag word switches
// them on. It has no operations of its own: its settings go in through applyDescriptor and come
// back through writeDescriptor, both from and to a DistanceJointDescriptor.

#include "physics-sdk/objects/JointObject.h"
#include "physics-sdk/public/PhysicsDistanceJoint.h"

#include <cstdint>

namespace vireo::physicssdk {

// The colour of the line between the two attachment points.
inline constexpr uint32_t kDistanceJointColour = 0xF0F0F0;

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

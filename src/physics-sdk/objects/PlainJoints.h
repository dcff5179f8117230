#pragma once
// The five joint kinds that carry nothing beyond the common JointDescriptor (types 0, 2, 4, 5 and 8): their
// whole setting is the two local frames, the break thresholds, the solver settings and the joint flags,
// and the type only selects the constraint the core builds from them. They add no operations to
// PhysicsJoint; applyDescriptor and writeDescriptor take a JointDescriptor of the kind's type.

#include "physics-sdk/objects/JointObject.h"

#include <cstdint>

namespace vireo::physicssdk {

// Allocation tags of the plain joint objects.
inline constexpr int32_t kPhysicsTagPlainJoint0 = 68;
inline constexpr int32_t kPhysicsTagPlainJoint2 = 71;
inline constexpr int32_t kPhysicsTagPlainJoint4 = 73;
inline constexpr int32_t kPhysicsTagPlainJoint5 = 74;
inline constexpr int32_t kPhysicsTagPlainJoint8 = 75;
// The colour of the axis drawn by the plain kinds.
inline constexpr uint32_t kPlainJointAxisColour = 0xFFFFFF;

class PhysicsPlainJoint0 : public PhysicsJoint {};
class PhysicsPlainJoint2 : public PhysicsJoint {};
class PhysicsPlainJoint4 : public PhysicsJoint {};
class PhysicsPlainJoint5 : public PhysicsJoint {};
class PhysicsPlainJoint8 : public PhysicsJoint {};

// What a plain kind draws after its limit planes while the SDK parameter of the joint axis is not 0.
enum class PlainJointDrawing {
    None,         // the limit planes only
    Arrow,        // an arrow from the anchor along the axis
    CrossAndLine, // the anchor cross and a line through the anchor along the axis
    CrossAndRay,  // the anchor cross and a line from the anchor along the axis
};

// True for the types this family builds.
bool isPlainJointType(int32_t type);

template <class Interface> class PlainJointImpl final : public JointFront<Interface> {
public:
    PlainJointImpl(void* jointUserData, JointSceneCore* owningSceneCore, const char* classText,
                   PlainJointDrawing drawing);

    // A descriptor of the kind's type (any descriptor class: only the common fields are read).
    void applyDescriptor(const JointDescriptor& descriptor) override;
    void writeDescriptor(JointDescriptor& out) const override { this->saveCommonToDescriptor(out); }

    // The common mirror (includeCommon) and the kind's object (create); no kind values.
    void mirrorKind(bool create, bool zeroValues, bool includeCommon) override;
    void visualize(RenderBuffer& buffer) const override;

private:
    const char* m_classText;
    PlainJointDrawing m_drawing;
};

// The factory's plain joint of the descriptor's type: null for another type, or when the memory or the
// core cannot be had.
PhysicsJoint* createPlainJointObject(JointSceneCore& sceneCore, const JointDescriptor& descriptor);

} // namespace vireo::physicssdk

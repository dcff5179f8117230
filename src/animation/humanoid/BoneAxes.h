#pragma once
// Bone axes: the joint frame of a skeleton node that carries human values (the avatar's JointFrame record:
// pre- and post-rotation, per-axis signs, limits, length and rotation form), the mapping between a node's
// local rotation and its three normalised values (avatar/JointRotation.h: jointDofToRotation and
// jointRotationToDof), the node-level helpers of the human solver, and the set-up that derives a frame from
// the skeleton's rest pose and a row of the fixed human tables.
//
// A node without a frame maps its values through the rotation tangent (x, y, z over w).

#include "animation/avatar/AvatarRecords.h"
#include "animation/evaluation/SkeletonPose.h"

#include <cstdint>

namespace vireo {

using BoneAxes = JointFrame;

// Degrees to radians.
inline constexpr float kBoneAxesDegreesToRadians = 3.14159265358979f / 180.0f;
// Below this distance a node and its reference node coincide: the frame keeps its fixed axes.
inline constexpr float kBoneAxesCoincidentDistance = 1e-6f;

// One row of the fixed human tables that a bone's axes are set up from.
struct BoneAxesTableRow {
    float lowerLimitDegrees[3];
    float upperLimitDegrees[3];
    float signs[3];
    Float4 baseRotation;
    Float4 hint;
    // 0: the direction to the reference node; 1, 2, 3: the fixed primary, third and secondary axes; -1, -2
    // and any other value further fixed axes.
    int32_t axisSelector;
    uint32_t kind;
};

// The frame of the node, or null when it has none.
const BoneAxes* findNodeBoneAxes(const Skeleton& skeleton, int32_t node);
// normalizeQuaternionFast(rotation (x) postRotation) and with conj(postRotation); the rotation as given
// for a node without a frame.
Float4 applyPostRotation(const Skeleton& skeleton, int32_t node, const Float4& rotation);
Float4 removePostRotation(const Skeleton& skeleton, int32_t node, const Float4& rotation);
// The node's local rotation from values through its frame, or from the values as a rotation tangent.
void setNodeRotationFromValues(const Skeleton& skeleton, BonePoseArray& local, const Float4& values,
                               int32_t node);
Float4 getNodeValuesFromRotation(const Skeleton& skeleton, const BonePoseArray& local, int32_t node);

// Derives node's frame from the global rest pose and row; reference is the node it points to (-1 for
// none), mirrored flips the signs and base rotation for the second hand, lengthFactor scales the length.
// Nothing for a node without a frame. Coincident node and reference keep the fixed axes and length 0,
// never a NaN frame.
void setUpBoneAxes(Skeleton& skeleton, const BonePoseArray& global, const BoneAxesTableRow& row, int32_t node,
                   int32_t reference, bool mirrored, float lengthFactor);

} // namespace vireo

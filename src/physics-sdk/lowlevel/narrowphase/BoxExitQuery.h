#pragma once
// Where a point inside an axis-aligned box leaves it when it moves along a direction: the contact
// routines of boxes against height surfaces measure a surface vertex that pokes into a box by the travel
// that carries it back out through the box's bottom.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

// The face numbers boxExitQuery answers: 2 k for the face at the maximum of axis k, 2 k + 1 for the one at
// its minimum (the order of the box face planes, +x, -x, +y, -y, +z, -z).
inline constexpr int32_t kBoxExitNone = -1;

// The face through which the point (box space, strictly between boxMinimum and boxMaximum) leaves the box
// when it moves along direction (box space), with depth the distance travelled to it. kBoxExitNone, depth
// untouched, when the point is not strictly inside, the direction has no length or is not finite, or it
// does not run into the solid side of the triangle plane (box space; the side its normal points away from).
int32_t boxExitQuery(const Vector3& boxMinimum, const Vector3& boxMaximum, const Vector3& point,
                     const Vector3& direction, const Plane& trianglePlane, float& depth);

} // namespace vireo::physicssdk

#pragma once
// The rotation helper that lies with the particle code and serves others too (the physics integration
// builds fixed orientations with it).

#include "math/Quaternion.h"
#include "math/Vector.h"

namespace vireo {

// The rotation by angle (radians) about axis: (axis sin(h), cos(h)) with h = angle / 2, each step rounded
// to single precision. The axis is used as given, so the result is a unit quaternion only for a unit axis.
// The result is written to out, which is returned.
Quaternion& axisAngleToQuaternion(Quaternion& out, const Vector3& axis, float angle);

} // namespace vireo

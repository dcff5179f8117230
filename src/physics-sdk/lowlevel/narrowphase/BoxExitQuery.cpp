/*
 * Picks the face of an axis-aligned box that an inside point reaches first: on each axis the gap
 * to the side ahead is divided by the direction's component, and the smallest quotient wins.
 */
#include "physics-sdk/lowlevel/narrowphase/BoxExitQuery.h"

#include <cmath>

namespace vireo::physicssdk {

int32_t boxExitQuery(const Vector3& boxMinimum, const Vector3& boxMaximum, const Vector3& point,
                     const Vector3& direction, const Plane& trianglePlane, float& depth) {
    const float length = direction.length();
    // The comparisons are negated so that a NaN length or dot product is refused as well.
    if (!(length > 0.0f) || !std::isfinite(length) || !(trianglePlane.normal.dot(direction) < 0.0f)) {
        return kBoxExitNone;
    }
    int32_t face = kBoxExitNone;
    float travel = 0.0f;
    for (int k = 0; k < 3; ++k) {
        if (!(point[k] > boxMinimum[k] && point[k] < boxMaximum[k])) {
            return kBoxExitNone;
        }
        const float d = direction[k];
        if (d == 0.0f) {
            continue;
        }
        const float t = d > 0.0f ? (boxMaximum[k] - point[k]) / d : (boxMinimum[k] - point[k]) / d;
        if (face == kBoxExitNone || t < travel) {
            travel = t;
            face = d > 0.0f ? 2 * k : 2 * k + 1;
        }
    }
    // travel counts multiples of direction, so length makes it a distance: 1 above the bottom with
    // direction (0, 0, -2), t is 0.5 and depth 1.
    depth = travel * length;
    return face;
}

} // namespace vireo::physicssdk

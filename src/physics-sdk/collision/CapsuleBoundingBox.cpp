/*
 * Encloses a capsule in a box lying along its segment, and completes a unit axis to an orthonormal
 * frame that supplies the box's two cross axes.
 */
#include "physics-sdk/collision/CapsuleBoundingBox.h"

#include <cmath>

namespace vireo::physicssdk {

// v takes in the component of u with the largest magnitude, so for a unit u its length before
// normalising is at least about 0.577. u = (0, 0, 1) gives v = (1, 0, 0).
void perpendicularAxes(const Vector3& u, Vector3& v, Vector3& w) {
    const bool useY = std::fabs(u.x) < std::fabs(u.y);
    const float largest = useY ? std::fabs(u.y) : std::fabs(u.x);
    if (largest >= std::fabs(u.z)) {
        if (useY) {
            v.set(0.0f, -u.z, u.y);
        } else {
            v.set(-u.y, u.x, 0.0f);
        }
    } else {
        v.set(u.z, 0.0f, -u.x);
    }
    v.normalize();
    u.crossInto(w, v);
}

void capsuleBoundingBox(const Capsule& capsule, SweepBox& out) {
    const Vector3& p0 = capsule.segment.first;
    const Vector3& p1 = capsule.segment.second;
    out.centre.set((p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f, (p0.z + p1.z) * 0.5f);
    Vector3 u;
    p1.subtractInto(u, p0);
    // Half the length is needed here, so this must come before u is normalised.
    out.extents.set(u.length() * 0.5f + capsule.radius, capsule.radius, capsule.radius);
    u.normalize();
    Vector3 v, w;
    perpendicularAxes(u, v, w);
    out.axes.setRows(u, v, w);
}

} // namespace vireo::physicssdk

#pragma once
// Contact functions for tests of the low-level step, standing in for the narrow-phase kernels. A box on a
// plane touches at those of its (rotated) corners that lie within the contact distance of the plane; two
// boxes that are nearly axis-aligned touch across the faces that face each other along the axis of least
// overlap, at the corners of the upper face, measured against the lower box's face. For axis-aligned boxes
// both give the exact contact points. Normals point from the second geometry towards the first, so a
// positive impulse pushes the first along the normal; separations are negative in penetration and reported
// less the contact distance, as the manifold keeps them.

#include "physics-sdk/lowlevel/PairRecord.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/contact/ContactManifold.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"

#include <algorithm>
#include <cmath>

namespace vireo::physicssdk::lowleveltest {

// A corner of a box in the world: sign bit 0 the +x side, bit 1 +y, bit 2 +z.
inline Vector3 boxCornerInWorld(const ShapeRecord& box, const ShapePose& pose, const float (&signs)[3]) {
    const Vector3 local{signs[0] * box.halfExtents[0], signs[1] * box.halfExtents[1],
                        signs[2] * box.halfExtents[2]};
    Vector3 world;
    pose.rotation.transformInto(local, world);
    world.addInPlace(pose.position);
    return world;
}

// A plane (first) and a box (second).
inline bool planeBoxContacts(const ShapeRecord&, const ShapeRecord& box, const ShapePose& planePose,
                             const ShapePose& boxPose, ContactSink& manifold,
                             const NarrowPhaseContext& context) {
    Vector3 up;
    planePose.rotation.columnInto(0, up);
    const float planeOffset = up.dot(planePose.position);
    const Vector3 normal{-up.x, -up.y, -up.z}; // from the box towards the plane
    uint8_t touching = 0;
    for (uint32_t corner = 0; corner < 8; ++corner) {
        const float signs[3] = {(corner & 1) != 0 ? 1.0f : -1.0f, (corner & 2) != 0 ? 1.0f : -1.0f,
                                (corner & 4) != 0 ? 1.0f : -1.0f};
        const Vector3 point = boxCornerInWorld(box, boxPose, signs);
        const float separation = up.dot(point) - planeOffset;
        if (separation <= context.contactDistance) {
            manifold.addContact(point, normal, separation - context.contactDistance, 0, corner);
            touching = 1;
        }
    }
    return touching;
}

// Two nearly axis-aligned boxes.
inline bool boxBoxContacts(const ShapeRecord& a, const ShapeRecord& b, const ShapePose& poseA,
                           const ShapePose& poseB, ContactSink& manifold, const NarrowPhaseContext& context) {
    const float ca[3] = {poseA.position.x, poseA.position.y, poseA.position.z};
    const float cb[3] = {poseB.position.x, poseB.position.y, poseB.position.z};
    int axis = -1;
    float leastOverlap = 0;
    for (int i = 0; i < 3; ++i) {
        const float overlap = a.halfExtents[i] + b.halfExtents[i] - std::fabs(ca[i] - cb[i]);
        if (overlap < -context.contactDistance) {
            return 0;
        }
        if (axis < 0 || overlap < leastOverlap) {
            axis = i;
            leastOverlap = overlap;
        }
    }
    // The upper box along the axis presses its face on the lower box's face.
    const bool aUpper = ca[axis] >= cb[axis];
    const ShapeRecord& upper = aUpper ? a : b;
    const ShapeRecord& lower = aUpper ? b : a;
    const ShapePose& upperPose = aUpper ? poseA : poseB;
    const ShapePose& lowerPose = aUpper ? poseB : poseA;
    Vector3 faceNormal; // the lower box's face normal towards the upper box
    lowerPose.rotation.columnInto(axis, faceNormal);
    Vector3 offset;
    upperPose.position.subtractInto(offset, lowerPose.position);
    if (faceNormal.dot(offset) < 0) {
        faceNormal.negateInPlace();
    }
    const float faceOffset = faceNormal.dot(lowerPose.position) + lower.halfExtents[axis];
    Vector3 upperAxis;
    upperPose.rotation.columnInto(axis, upperAxis);
    const float towardsLower = upperAxis.dot(faceNormal) > 0 ? -1.0f : 1.0f;
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    // Normal from b towards a.
    const Vector3 normal = aUpper ? faceNormal : Vector3{-faceNormal.x, -faceNormal.y, -faceNormal.z};
    uint8_t touching = 0;
    uint32_t corner = 0;
    for (const float su : {-1.0f, 1.0f}) {
        for (const float sv : {-1.0f, 1.0f}) {
            float signs[3];
            signs[axis] = towardsLower;
            signs[u] = su;
            signs[v] = sv;
            Vector3 point = boxCornerInWorld(upper, upperPose, signs);
            // Corners past the lower face's rim are moved onto it.
            const float rim[3] = {lowerPose.position.x, lowerPose.position.y, lowerPose.position.z};
            float p[3] = {point.x, point.y, point.z};
            for (const int side : {u, v}) {
                p[side] = std::clamp(p[side], rim[side] - lower.halfExtents[side],
                                     rim[side] + lower.halfExtents[side]);
            }
            point = Vector3{p[0], p[1], p[2]};
            const float separation = faceNormal.dot(point) - faceOffset;
            if (separation <= context.contactDistance) {
                manifold.addContact(point, normal, separation - context.contactDistance, corner, corner);
                touching = 1;
            }
            ++corner;
        }
    }
    return touching;
}

} // namespace vireo::physicssdk::lowleveltest

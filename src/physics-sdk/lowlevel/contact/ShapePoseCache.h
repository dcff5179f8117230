#pragma once
// The world poses of collision objects for one pass of a thread: 1024 entries, an object's entry being
// (object index + 1) AND 1023, each valid while its stamp equals the cache's. A pose is computed once per
// pass and shared by the pair update and the contact rows of that thread.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class CollisionObject;

struct ShapePose {
    uint32_t stamp = 0; // the pass that filled the entry; 0 never matches
    const CollisionObject* object = nullptr;
    Matrix3x3 rotation;
    Vector3 position;
    Quaternion orientation;
    // The pose of the object's body (the object's own pose when it has no body): the frame contact anchors
    // and lever arms are measured in.
    Matrix3x3 bodyRotation;
    Vector3 bodyPosition;
    Quaternion bodyOrientation;
};

inline constexpr uint32_t kShapePoseCacheSize = 1024;

struct ShapePoseCache {
    ShapePose entries[kShapePoseCacheSize];
    ShapePose scratch; // for an object whose entry is taken by the other object of the same pair
    uint32_t stamp = 1;

    // Starts a pass: a new stamp, and every entry invalidated when the stamp wraps to 0.
    void beginPass() {
        if (++stamp == 0) {
            for (ShapePose& entry : entries) {
                entry.stamp = 0;
            }
            stamp = 1;
        }
    }
    static uint32_t slotOf(const CollisionObject& object);
    // The pose of an object this pass (computed and stamped on the first use), and of the second object of
    // a pair, which goes to the scratch entry when it falls on the first one's entry.
    const ShapePose& poseOf(const CollisionObject& object);
    void posesOfPair(const CollisionObject& a, const CollisionObject& b, const ShapePose*& poseA,
                     const ShapePose*& poseB);
};

// The world pose of a collision object: its body's pose composed with its local pose, or the local pose
// when it has no body.
void computeObjectWorldPose(const CollisionObject& object, ShapePose& out);

} // namespace vireo::physicssdk

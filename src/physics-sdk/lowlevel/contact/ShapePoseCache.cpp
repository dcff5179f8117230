/*
 * Works out where shapes stand in the world and keeps the results for the current pass. A pose is
 * recomputed when its entry carries another stamp or object, so a body moved during a pass can
 * still be answered with its old pose until beginPass.
 */
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"

#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/contact/ContactMath.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"

namespace vireo::physicssdk {

// Masking works because the size is a power of two: indices 0 and 1024 both give slot 1, and 1023
// gives slot 0.
uint32_t ShapePoseCache::slotOf(const CollisionObject& object) {
    return (object.poolIndex() + 1) & (kShapePoseCacheSize - 1);
}

const ShapePose& ShapePoseCache::poseOf(const CollisionObject& object) {
    ShapePose& entry = entries[slotOf(object)];
    if (entry.stamp != stamp || entry.object != &object) {
        computeObjectWorldPose(object, entry);
        entry.stamp = stamp;
    }
    return entry;
}

void ShapePoseCache::posesOfPair(const CollisionObject& a, const CollisionObject& b, const ShapePose*& poseA,
                                 const ShapePose*& poseB) {
    poseA = &poseOf(a);
    // Going through poseOf here would overwrite the entry poseA points at. The scratch pose lasts
    // only until the next such pair.
    if (&a != &b && slotOf(a) == slotOf(b)) {
        // The entry holds a's pose: b's goes to the scratch entry, which never counts as cached.
        computeObjectWorldPose(b, scratch);
        scratch.stamp = 0;
        poseB = &scratch;
        return;
    }
    poseB = &poseOf(b);
}

void computeObjectWorldPose(const CollisionObject& object, ShapePose& out) {
    out.object = &object;
    const LowLevelBody* body = object.body;
    if (body == nullptr) {
        out.position = object.localPosition;
        out.orientation = object.localOrientation;
        out.rotation.fromQuaternion(out.orientation);
        out.bodyPosition = out.position;
        out.bodyOrientation = out.orientation;
        out.bodyRotation = out.rotation;
        return;
    }
    out.bodyPosition = body->position;
    out.bodyOrientation = body->orientation;
    out.bodyRotation.fromQuaternion(body->orientation);
    // The local offset is turned before it is added: local (1, 0, 0) on a body at (10, 0, 0)
    // turned 90 degrees about z ends at (10, 1, 0).
    Vector3 offset;
    out.bodyRotation.transformInto(object.localPosition, offset);
    body->position.addInto(out.position, offset);
    out.orientation = contactQuaternionProduct(body->orientation, object.localOrientation);
    out.rotation.fromQuaternion(out.orientation);
}

} // namespace vireo::physicssdk

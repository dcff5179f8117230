/*
 * Reads and writes the properties of points through one set of calls, whichever of three sources
 * the handle leads to. Each accessor first tries constraintPointOf and hands a constraint point
 * the whole request. Otherwise pointOf resolves the handle as a contact point, which yields a
 * point-store handle that can be read and written, or a patch entry that can only be read. When
 * nothing is found, reads answer zero or the identity pose and writes are dropped without a log
 * line.
 */
#include "physics-sdk/lowlevel/LowLevelPointEntryPoints.h"

#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/contact/ContactManifold.h"
#include "physics-sdk/lowlevel/contact/ContactPointHandles.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelPoints.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

// The point constraint a type-16 handle names, or null.
LowLevelPoint* constraintPointOf(LowLevelHandle point) {
    // Tested first so that a contact point's handle never reaches the dynamics lookup; the null
    // answer sends the caller on to the contact path.
    if (lowLevelHandleType(point) != kLowLevelTypePoint) {
        return nullptr;
    }
    LowLevelScene* scene = findSceneOfHandle(point);
    return scene != nullptr && scene->dynamics() != nullptr ? scene->dynamics()->findPoint(point) : nullptr;
}

// With no scene the result is empty. Readers test its handle first and its entry second, and fall
// back to a zero value when both are null.
ResolvedContactPoint pointOf(LowLevelHandle point) {
    LowLevelScene* scene = findSceneOfHandle(point);
    return scene != nullptr ? resolveContactPoint(*scene, point) : ResolvedContactPoint{};
}

// The point-store handle a write goes to: a patch point takes no changes.
ContactPointHandle* writablePointOf(LowLevelHandle point) {
    // Null for a patch point and for a handle that resolves to nothing, so the setters treat both
    // alike and drop the write.
    return pointOf(point).handle;
}

RigidPose poseOf(const ContactLocalPose& pose) {
    RigidPose out;
    out.position = pose.position;
    out.rotation = pose.rotation;
    return out;
}

// A patch point's floats: the bounds a plain contact row has, and the pair's own values, each friction
// coefficient's second value being its first as a point store's unmodified points answer.
float patchPointFloat(const ContactPointEntry& entry, uint32_t property) {
    // kPointFloatMinImpulse has no case and gets the default's 0, so a patch point's impulse range
    // reads as 0 up to largestFloat().
    switch (property) {
    case kPointFloatMaxImpulse:
        return entry.largestFloat();
    case kPointFloatFriction1:
    case kPointFloatFriction1Second:
        return entry.staticFriction();
    case kPointFloatFriction2:
    case kPointFloatFriction2Second:
        return entry.dynamicFriction();
    case kPointFloatRestitution:
        return entry.restitution();
    case kPointFloatParticipationA:
        return entry.bodyWeight0();
    case kPointFloatParticipationB:
        return entry.bodyWeight1();
    default:
        return 0.0f;
    }
}

// A patch point has no user vector: kPointVectorUser reaches the default and reads as zero.
Vector3 patchPointVector(const ContactPointEntry& entry, uint32_t property) {
    switch (property) {
    case kPointVectorSeparation:
        return entry.separation();
    case kPointVectorImpulse:
        return entry.normalImpulse();
    default:
        return entry.zeroVector();
    }
}

// Per-direction friction has no case here and reads as 0, in line with patchPointFloat giving both
// values of a friction coefficient as the same number.
int32_t patchPointInt(const ContactPointEntry& entry, uint32_t property) {
    switch (property) {
    case kPointIntImpulsesWanted:
        return entry.feedbackRequested() ? 1 : 0;
    case kPointIntFeatureA:
        // The cast matters for large unsigned values: a 32-bit feature of 0xFFFFFFFF reads as -1,
        // and casting it back to unsigned restores it.
        return static_cast<int32_t>(entry.featureA());
    case kPointIntFeatureB:
        return static_cast<int32_t>(entry.featureB());
    default:
        return 0;
    }
}

// Unlike a patch point, a stored point has its own lower impulse bound and a separate second value
// for each friction coefficient, so each id has its own getter.
float pointStoreFloat(const ContactPointHandle& handle, uint32_t property) {
    switch (property) {
    case kPointFloatMaxImpulse:
        return handle.getMaxImpulse();
    case kPointFloatMinImpulse:
        return handle.getMinImpulse();
    case kPointFloatFriction1:
        return handle.getFriction1();
    case kPointFloatFriction1Second:
        return handle.getFriction1Second();
    case kPointFloatFriction2:
        return handle.getFriction2();
    case kPointFloatFriction2Second:
        return handle.getFriction2Second();
    case kPointFloatRestitution:
        return handle.getRestitution();
    case kPointFloatParticipationA:
        return handle.getParticipationA();
    case kPointFloatParticipationB:
        return handle.getParticipationB();
    default:
        return 0.0f;
    }
}

// The separation id answers the getter that covers both separation and drift, the same pair of
// values that setLowLevelPointVector writes under that id.
Vector3 pointStoreVector(const ContactPointHandle& handle, uint32_t property) {
    switch (property) {
    case kPointVectorSeparation:
        return handle.getSeparationAndDrift();
    case kPointVectorUser:
        return handle.getUserVector();
    case kPointVectorImpulse:
        return handle.getAppliedImpulse();
    default:
        return Vector3{0.0f, 0.0f, 0.0f};
    }
}

int32_t pointStoreInt(const ContactPointHandle& handle, uint32_t property) {
    switch (property) {
    case kPointIntPerDirectionFriction:
        return handle.getPerDirectionFriction();
    case kPointIntImpulsesWanted:
        return static_cast<int32_t>(handle.getImpulsesWanted());
    case kPointIntFeatureA:
        return static_cast<int32_t>(handle.getFeatureA());
    case kPointIntFeatureB:
        return static_cast<int32_t>(handle.getFeatureB());
    default:
        return 0;
    }
}

} // namespace

void initLowLevelPointRecord(LowLevelPointRecord& record) {
    // Must come before the assignments below, which it would wipe out. It also leaves the body
    // handles 0, so the caller fills them in before createLowLevelPoint. The record has to stay a
    // plain type, since a member's own default value would be lost here.
    std::memset(&record, 0, sizeof(record));
    for (float& coefficient : record.coefficients) {
        coefficient = 1.0f;
    }
    // Zero would leave no room for any impulse, so the upper bound starts at the large limit and
    // the caller lowers it if needed.
    record.maxImpulse = kCoordinateMax;
}

LowLevelHandle createLowLevelPoint(LowLevelHandle scene, const LowLevelPointRecord& record) {
    LowLevelScene* found = findSceneByHandle(scene);
    // A scene that exists but has no dynamics is refused with the same log line as an unknown
    // handle.
    if (found == nullptr || found->dynamics() == nullptr) {
        lowLevelLog(kLowLevelLogRejected, "create point: handle %x names no scene", scene);
        return 0;
    }
    // The bodies are not checked here: createPoint refuses them by returning null, and the log
    // line then names both.
    LowLevelPoint* point = found->dynamics()->createPoint(record);
    if (point == nullptr) {
        lowLevelLog(kLowLevelLogRejected, "create point: bodies %x and %x refused", record.bodies[0],
                    record.bodies[1]);
        return 0;
    }
    return point->handle();
}

// Releases constraint points alone. A contact point's handle gives null from constraintPointOf and
// is left as it is.
void releaseLowLevelPoint(LowLevelHandle point) {
    if (LowLevelPoint* found = constraintPointOf(point)) {
        found->world->releasePoint(found);
    }
}

// A result of 0 may be a real value or a handle that finds nothing; the caller cannot tell them
// apart from this answer.
float getLowLevelPointFloat(LowLevelHandle point, uint32_t property) {
    if (const LowLevelPoint* constraint = constraintPointOf(point)) {
        return constraint->getFloat(property);
    }
    const ResolvedContactPoint found = pointOf(point);
    // The point store is asked before the patch entry because it holds the values that
    // setLowLevelPointFloat may have changed for this one point.
    if (found.handle != nullptr) {
        return pointStoreFloat(*found.handle, property);
    }
    return found.entry != nullptr ? patchPointFloat(*found.entry, property) : 0.0f;
}

void setLowLevelPointFloat(LowLevelHandle point, uint32_t property, float value) {
    if (LowLevelPoint* constraint = constraintPointOf(point)) {
        constraint->setFloat(property, value);
        return;
    }
    ContactPointHandle* handle = writablePointOf(point);
    // For example, writing a friction of 0.5 to a patch point ends here, and a later read still
    // answers the pair's own coefficient.
    if (handle == nullptr) {
        return;
    }
    // Each friction coefficient has two ids, and each id calls its own setter; a caller that wants
    // the same value for both writes both.
    switch (property) {
    case kPointFloatMaxImpulse:
        handle->setMaxImpulse(value);
        break;
    case kPointFloatMinImpulse:
        handle->setMinImpulse(value);
        break;
    case kPointFloatFriction1:
        handle->setFriction1(value);
        break;
    case kPointFloatFriction1Second:
        handle->setFriction1Second(value);
        break;
    case kPointFloatFriction2:
        handle->setFriction2(value);
        break;
    case kPointFloatFriction2Second:
        handle->setFriction2Second(value);
        break;
    case kPointFloatRestitution:
        handle->setRestitution(value);
        break;
    case kPointFloatParticipationA:
        handle->setParticipationA(value);
        break;
    case kPointFloatParticipationB:
        handle->setParticipationB(value);
        break;
    default:
        break;
    }
}

Vector3 getLowLevelPointVector(LowLevelHandle point, uint32_t property) {
    if (const LowLevelPoint* constraint = constraintPointOf(point)) {
        return constraint->getVector(property);
    }
    // Resolved once, and both the store handle and the patch entry are taken from that one result.
    const ResolvedContactPoint found = pointOf(point);
    if (found.handle != nullptr) {
        return pointStoreVector(*found.handle, property);
    }
    return found.entry != nullptr ? patchPointVector(*found.entry, property) : Vector3{0.0f, 0.0f, 0.0f};
}

void setLowLevelPointVector(LowLevelHandle point, uint32_t property, const Vector3& value) {
    if (LowLevelPoint* constraint = constraintPointOf(point)) {
        constraint->setVector(property, value);
        return;
    }
    ContactPointHandle* handle = writablePointOf(point);
    if (handle == nullptr) {
        return;
    }
    // On a contact point the separation and the user vector can be set; kPointVectorImpulse is a
    // result to be read, and a write to it is ignored.
    if (property == kPointVectorSeparation) {
        handle->setSeparationAndDrift(value);
    } else if (property == kPointVectorUser) {
        handle->setUserVector(value);
    }
}

int32_t getLowLevelPointInt(LowLevelHandle point, uint32_t property) {
    if (const LowLevelPoint* constraint = constraintPointOf(point)) {
        return constraint->getInt(property);
    }
    const ResolvedContactPoint found = pointOf(point);
    if (found.handle != nullptr) {
        return pointStoreInt(*found.handle, property);
    }
    return found.entry != nullptr ? patchPointInt(*found.entry, property) : 0;
}

void setLowLevelPointInt(LowLevelHandle point, uint32_t property, int32_t value) {
    if (LowLevelPoint* constraint = constraintPointOf(point)) {
        constraint->setInt(property, value);
        return;
    }
    ContactPointHandle* handle = writablePointOf(point);
    // This is the one integer a contact point takes. Impulses-wanted and the two features are
    // read-only here, and any non-zero value is passed on as 1, so 5 becomes 1.
    if (handle != nullptr && property == kPointIntPerDirectionFriction) {
        handle->setPerDirectionFriction(value != 0 ? 1 : 0);
    }
}

// Side 0 is the first body's frame and side 1 the second's. For a constraint point the side goes
// to getFrame unchanged; the range test below is for contact points.
RigidPose getLowLevelPointFrame(LowLevelHandle point, uint32_t side) {
    if (const LowLevelPoint* constraint = constraintPointOf(point)) {
        return constraint->getFrame(side);
    }
    const ResolvedContactPoint found = pointOf(point);
    RigidPose out;
    // Set before any early return, so that a side above 1 or a handle that finds nothing still
    // answers a valid pose with a unit rotation.
    setIdentityPose(out);
    if (side > 1) {
        return out;
    }
    if (found.handle != nullptr) {
        out = poseOf(side == 0 ? found.handle->getLocalPoseA() : found.handle->getLocalPoseB());
    } else if (found.entry != nullptr) {
        // Writes the position and rotation straight into the result, replacing the identity.
        found.entry->pointFrame(static_cast<int>(side), out.position, out.rotation);
    }
    return out;
}

void setLowLevelPointFrame(LowLevelHandle point, uint32_t side, const RigidPose& frame) {
    if (LowLevelPoint* constraint = constraintPointOf(point)) {
        constraint->setFrame(side, frame);
        return;
    }
    ContactPointHandle* handle = writablePointOf(point);
    // The side test is needed because the branch below treats whatever is not 0 as the second
    // body: without it, side 2 would overwrite side 1's pose.
    if (handle == nullptr || side > 1) {
        return;
    }
    // Filled by position, so this relies on ContactLocalPose declaring its position before its
    // rotation.
    const ContactLocalPose pose{frame.position, frame.rotation};
    if (side == 0) {
        handle->setLocalPoseA(pose);
    } else {
        handle->setLocalPoseB(pose);
    }
}

} // namespace vireo::physicssdk

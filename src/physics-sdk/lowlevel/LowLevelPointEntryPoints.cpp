#include "physics-sdk/lowlevel/LowLevelPointEntryPoints.h"

#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/contact/ContactManifold.h"
#include "physics-sdk/lowlevel/contact/ContactPointHandles.h"

namespace vireo::physicssdk {

namespace {

ResolvedContactPoint pointOf(LowLevelHandle point) {
    LowLevelScene* scene = findSceneOfHandle(point);
    return scene != nullptr ? resolveContactPoint(*scene, point) : ResolvedContactPoint{};
}

// The point-store handle a write goes to: a patch point takes no changes.
ContactPointHandle* writablePointOf(LowLevelHandle point) {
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

int32_t patchPointInt(const ContactPointEntry& entry, uint32_t property) {
    switch (property) {
    case kPointIntImpulsesWanted:
        return entry.feedbackRequested() ? 1 : 0;
    case kPointIntFeatureA:
        return static_cast<int32_t>(entry.featureA());
    case kPointIntFeatureB:
        return static_cast<int32_t>(entry.featureB());
    default:
        return 0;
    }
}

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

float getLowLevelPointFloat(LowLevelHandle point, uint32_t property) {
    const ResolvedContactPoint found = pointOf(point);
    if (found.handle != nullptr) {
        return pointStoreFloat(*found.handle, property);
    }
    return found.entry != nullptr ? patchPointFloat(*found.entry, property) : 0.0f;
}

void setLowLevelPointFloat(LowLevelHandle point, uint32_t property, float value) {
    ContactPointHandle* handle = writablePointOf(point);
    if (handle == nullptr) {
        return;
    }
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
    const ResolvedContactPoint found = pointOf(point);
    if (found.handle != nullptr) {
        return pointStoreVector(*found.handle, property);
    }
    return found.entry != nullptr ? patchPointVector(*found.entry, property) : Vector3{0.0f, 0.0f, 0.0f};
}

void setLowLevelPointVector(LowLevelHandle point, uint32_t property, const Vector3& value) {
    ContactPointHandle* handle = writablePointOf(point);
    if (handle == nullptr) {
        return;
    }
    if (property == kPointVectorSeparation) {
        handle->setSeparationAndDrift(value);
    } else if (property == kPointVectorUser) {
        handle->setUserVector(value);
    }
}

int32_t getLowLevelPointInt(LowLevelHandle point, uint32_t property) {
    const ResolvedContactPoint found = pointOf(point);
    if (found.handle != nullptr) {
        return pointStoreInt(*found.handle, property);
    }
    return found.entry != nullptr ? patchPointInt(*found.entry, property) : 0;
}

void setLowLevelPointInt(LowLevelHandle point, uint32_t property, int32_t value) {
    ContactPointHandle* handle = writablePointOf(point);
    if (handle != nullptr && property == kPointIntPerDirectionFriction) {
        handle->setPerDirectionFriction(value != 0 ? 1 : 0);
    }
}

RigidPose getLowLevelPointFrame(LowLevelHandle point, uint32_t side) {
    const ResolvedContactPoint found = pointOf(point);
    RigidPose out;
    setIdentityPose(out);
    if (side > 1) {
        return out;
    }
    if (found.handle != nullptr) {
        out = poseOf(side == 0 ? found.handle->getLocalPoseA() : found.handle->getLocalPoseB());
    } else if (found.entry != nullptr) {
        found.entry->pointFrame(static_cast<int>(side), out.position, out.rotation);
    }
    return out;
}

void setLowLevelPointFrame(LowLevelHandle point, uint32_t side, const RigidPose& frame) {
    ContactPointHandle* handle = writablePointOf(point);
    if (handle == nullptr || side > 1) {
        return;
    }
    const ContactLocalPose pose{frame.position, frame.rotation};
    if (side == 0) {
        handle->setLocalPoseA(pose);
    } else {
        handle->setLocalPoseB(pose);
    }
}

} // namespace vireo::physicssdk

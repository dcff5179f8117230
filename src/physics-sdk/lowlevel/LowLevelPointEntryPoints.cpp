#include "physics-sdk/lowlevel/LowLevelPointEntryPoints.h"

#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/contact/ContactPointHandles.h"

namespace vireo::physicssdk {

namespace {

ContactPointHandle* pointOf(LowLevelHandle point) {
    LowLevelScene* scene = findSceneOfHandle(point);
    return scene != nullptr ? resolveContactPointHandle(*scene, point) : nullptr;
}

RigidPose poseOf(const ContactLocalPose& pose) {
    RigidPose out;
    out.position = pose.position;
    out.rotation = pose.rotation;
    return out;
}

} // namespace

float getLowLevelPointFloat(LowLevelHandle point, uint32_t property) {
    const ContactPointHandle* handle = pointOf(point);
    if (handle == nullptr) {
        return 0.0f;
    }
    switch (property) {
    case kPointFloatMaxImpulse:
        return handle->getMaxImpulse();
    case kPointFloatMinImpulse:
        return handle->getMinImpulse();
    case kPointFloatFriction1:
        return handle->getFriction1();
    case kPointFloatFriction1Second:
        return handle->getFriction1Second();
    case kPointFloatFriction2:
        return handle->getFriction2();
    case kPointFloatFriction2Second:
        return handle->getFriction2Second();
    case kPointFloatRestitution:
        return handle->getRestitution();
    case kPointFloatParticipationA:
        return handle->getParticipationA();
    case kPointFloatParticipationB:
        return handle->getParticipationB();
    default:
        return 0.0f;
    }
}

void setLowLevelPointFloat(LowLevelHandle point, uint32_t property, float value) {
    ContactPointHandle* handle = pointOf(point);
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
    const ContactPointHandle* handle = pointOf(point);
    if (handle != nullptr) {
        switch (property) {
        case kPointVectorSeparation:
            return handle->getSeparationAndDrift();
        case kPointVectorUser:
            return handle->getUserVector();
        case kPointVectorImpulse:
            return handle->getAppliedImpulse();
        default:
            break;
        }
    }
    return Vector3{0.0f, 0.0f, 0.0f};
}

void setLowLevelPointVector(LowLevelHandle point, uint32_t property, const Vector3& value) {
    ContactPointHandle* handle = pointOf(point);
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
    const ContactPointHandle* handle = pointOf(point);
    if (handle == nullptr) {
        return 0;
    }
    switch (property) {
    case kPointIntPerDirectionFriction:
        return handle->getPerDirectionFriction();
    case kPointIntImpulsesWanted:
        return static_cast<int32_t>(handle->getImpulsesWanted());
    case kPointIntFeatureA:
        return static_cast<int32_t>(handle->getFeatureA());
    case kPointIntFeatureB:
        return static_cast<int32_t>(handle->getFeatureB());
    default:
        return 0;
    }
}

void setLowLevelPointInt(LowLevelHandle point, uint32_t property, int32_t value) {
    ContactPointHandle* handle = pointOf(point);
    if (handle != nullptr && property == kPointIntPerDirectionFriction) {
        handle->setPerDirectionFriction(value != 0 ? 1 : 0);
    }
}

RigidPose getLowLevelPointFrame(LowLevelHandle point, uint32_t side) {
    const ContactPointHandle* handle = pointOf(point);
    RigidPose out;
    setIdentityPose(out);
    if (handle != nullptr && side <= 1) {
        out = poseOf(side == 0 ? handle->getLocalPoseA() : handle->getLocalPoseB());
    }
    return out;
}

void setLowLevelPointFrame(LowLevelHandle point, uint32_t side, const RigidPose& frame) {
    ContactPointHandle* handle = pointOf(point);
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

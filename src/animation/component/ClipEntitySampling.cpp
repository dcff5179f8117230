/*
 * Writes a clip's values straight into the transforms and bound properties below an entity when no
 * animator takes the clip. The animator is asked first; if it declines, rotations, positions,
 * scales and finally float properties are written, all at the same wrapped time. Each curve looks
 * up its target by path again, so nothing is cached between calls.
 */
#include "animation/component/ClipEntitySampling.h"

#include "animation/binding/NameHash.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/legacy/AnimationState.h"
#include "math/Quaternion.h"
#include "world/AnimationBindingRegistry.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

namespace vireo {

namespace {

// A curve needs two keys to say anything about a time.
constexpr int kSampledCurveMinimumKeys = 2;

// An empty path names the root itself.
Transform* entitySamplingTarget(Transform& root, const String& path) {
    return path.empty() ? &root : root.findByPath(path.c_str());
}

void entitySamplingRotations(AnimationClipAsset& clip, Transform& root, float t) {
    for (QuaternionCurveRecord& record : clip.rotationCurves) {
        if (record.curve.keyCount() < kSampledCurveMinimumKeys) {
            continue;
        }
        if (Transform* target = entitySamplingTarget(root, record.path)) {
            // Evaluated into a local first, so the transform never holds the unnormalised
            // interpolated value. The field is assigned directly, hence the awake call after it.
            Quaternion value;
            record.curve.evaluateClamped(t, value);
            target->localRotation = normalizeQuaternionSafe(value);
            target->awake(kAwakeDefault);
        }
    }
}

// The member pointer selects the written field, so positions and scales share this loop.
void entitySamplingVectors(DynamicArray<Vector3CurveRecord>& curves, Transform& root, float t,
                           Vector3 Transform::*field) {
    for (Vector3CurveRecord& record : curves) {
        if (record.curve.keyCount() < kSampledCurveMinimumKeys) {
            continue;
        }
        if (Transform* target = entitySamplingTarget(root, record.path)) {
            record.curve.evaluateClamped(t, target->*field);
            target->awake(kAwakeDefault);
        }
    }
}

void entitySamplingFloats(AnimationClipAsset& clip, Transform& root, float t) {
    // Without a registry only the float curves are dropped; the transform curves have been written
    // by then.
    AnimationBindingRegistry* registry = getAnimationBindingRegistry();
    if (registry == nullptr) {
        return;
    }
    for (FloatCurveRecord& record : clip.floatCurves) {
        if (record.curve.keyCount() < kSampledCurveMinimumKeys) {
            continue;
        }
        Transform* target = entitySamplingTarget(root, record.path);
        if (target == nullptr) {
            continue;
        }
        const Object* script = record.script.resolve();
        PropertyBindingKey key;
        key.path = crc32OfString(record.path.c_str());
        key.attribute = crc32OfString(record.attribute.c_str());
        // The registry gets paths and attributes as CRC-32 hashes; 0 stands for a curve without a
        // resolvable script.
        key.script = script != nullptr ? script->getInstanceId() : 0;
        key.classId = static_cast<uint16_t>(record.classId);
        BoundValue value;
        // Two answers mean there is nothing to write: the not-bound result and a value of kind 0.
        if (registry->bindFloat(key, *target, value) == kAnimationValueNotBound || value.kind == 0) {
            continue;
        }
        writeBoundFloat(value, record.curve.evaluateClamped(t));
        // Other kinds are written too, but without a notification.
        if (value.kind == kBoundValueFloat || value.kind == kBoundValueBool) {
            notifyAnimatedTarget(value.target);
        }
    }
}

} // namespace

bool sampleClipOnEntity(Entity& entity, AnimationClipAsset& clip, float time, int32_t wrapMode) {
    Component* rootComponent = entity.getTransform();
    if (rootComponent == nullptr) {
        return false;
    }
    Transform& root = *static_cast<Transform*>(rootComponent);
    if (auto* animator =
            static_cast<AnimatorComponent*>(entity.findComponentDerivedFrom(AnimatorComponent::kClassId))) {
        // Takes the raw time, since wrapping happens only for the direct writes. A false answer is
        // no failure and continues below.
        if (animator->sampleClip(clip, time)) {
            return true;
        }
    }
    const float t = wrapTime(time, clip.getRange(), wrapMode);
    entitySamplingRotations(clip, root, t);
    entitySamplingVectors(clip.positionCurves, root, t, &Transform::localPosition);
    entitySamplingVectors(clip.scaleCurves, root, t, &Transform::localScale);
    entitySamplingFloats(clip, root, t);
    return false;
}

} // namespace vireo

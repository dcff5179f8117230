#pragma once
// Characters for the animator's tests and benchmarks: a hierarchy of entities whose node 0 carries the
// animator and whose nodes 1 to n - 1 hang below it as a binary tree (node i below node (i - 1) / 2, named
// "n<i>"), and animator clips of dense position curves, three per node below the root in node order, with
// their start and stop pairs and the compiled bindings of those curves to the nodes' paths. The entity
// world (Entity, Transform) and the clip class must be registered.

#include "animation/avatar/HumanChannelNames.h"
#include "animation/binding/NameHash.h"
#include "animation/clips/AnimationClipAsset.h"
#include "core/objects/Object.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <new>
#include <string>
#include <vector>

namespace vireo {

// The root-motion channels: translation and rotation.
inline constexpr uint32_t kAnimatorTestRootChannels = 7;

inline std::string animatorTestNodeName(uint32_t node) {
    return "n" + std::to_string(node);
}

// The node's path below node 0.
inline std::string animatorTestNodePath(uint32_t node) {
    std::string path = animatorTestNodeName(node);
    for (uint32_t n = (node - 1) / 2; n != 0; n = (n - 1) / 2) {
        path = animatorTestNodeName(n) + "/" + path;
    }
    return path;
}

// The entities of an n-node hierarchy, inactive, with their transforms in nodes; node 0's entity returned.
inline Entity* buildAnimatorTestHierarchy(uint32_t nodeCount, std::vector<Transform*>& nodes) {
    nodes.assign(nodeCount, nullptr);
    Entity* root = nullptr;
    for (uint32_t node = 0; node < nodeCount; ++node) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->setName(node == 0 ? "rig" : animatorTestNodeName(node).c_str());
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        nodes[node] = transform;
        if (node == 0) {
            root = entity;
        } else {
            transform->setParent(nodes[(node - 1) / 2]);
        }
    }
    return root;
}

inline void activateAnimatorTestHierarchy(const std::vector<Transform*>& nodes) {
    for (Transform* transform : nodes) {
        transform->getEntity()->activate();
    }
}

// A looping animator clip of frames frames at rate over [0, (frames - 1) / rate] whose curve k (node
// k / 3 + 1, lane k % 3) has value(k, frame) at each frame. With a root speed, seven more curves (the
// root-motion channels) move the root along z by that speed, unturned. False when the clip's allocator
// fails.
template <typename Value>
bool fillAnimatorTestClip(AnimationClipAsset& clip, const char* name, uint32_t nodeCount, int32_t frames,
                          float rate, Value&& value, float rootSpeed = 0.0f) {
    const uint32_t nodeCurves = (nodeCount - 1) * 3;
    const uint32_t rootCurves = rootSpeed != 0.0f ? kAnimatorTestRootChannels : 0;
    const uint32_t curves = nodeCurves + rootCurves;
    clip.setName(name);
    clip.animationType = kClipTypeAnimator;
    void* memory = clip.blockAllocator.allocate(sizeof(ClipRuntimeConstant), alignof(ClipRuntimeConstant));
    if (memory == nullptr) {
        return false;
    }
    auto* constant = new (memory) ClipRuntimeConstant();
    clip.runtimeConstant = constant;
    clip.runtimeConstantSize = 64 + static_cast<uint32_t>(frames) * curves * 4 + curves * 8;
    constant->startTime = 0.0f;
    constant->stopTime = static_cast<float>(frames - 1) / rate;
    constant->flags[kClipFlagLoopTime] = 1;
    memory = clip.blockAllocator.allocate(sizeof(ClipCurveData), alignof(ClipCurveData));
    if (memory == nullptr) {
        return false;
    }
    auto* data = new (memory) ClipCurveData();
    constant->curveData.set(data);
    data->scalars.signedWord = frames;
    data->scalars.unsignedWord = curves;
    data->scalars.sampleRate = rate;
    data->scalars.scalar = 0.0f;
    if (!resizeOffsetArray(data->scalars.values, static_cast<uint32_t>(frames) * curves, clip.blockAllocator,
                           false) ||
        !resizeOffsetArray(constant->ranges, curves, clip.blockAllocator, false)) {
        return false;
    }
    const auto at = [&](uint32_t k, int32_t f) {
        if (k < nodeCurves) {
            return value(k, f);
        }
        // Translation x, y, z, then the rotation x, y, z, w.
        const uint32_t channel = k - nodeCurves;
        return channel == 2 ? rootSpeed * static_cast<float>(f) / rate : (channel == 6 ? 1.0f : 0.0f);
    };
    for (uint32_t k = 0; k < curves; ++k) {
        for (int32_t f = 0; f < frames; ++f) {
            data->scalars.values[static_cast<uint32_t>(f) * curves + k] = at(k, f);
        }
        constant->ranges[k] = FloatPair{at(k, 0), at(k, frames - 1)};
    }
    for (uint32_t channel = 0; channel < rootCurves; ++channel) {
        constant->indexTable[kHumanChannelRootMotion + channel] = static_cast<int32_t>(nodeCurves + channel);
    }
    for (uint32_t node = 1; node < nodeCount; ++node) {
        appendPropertyBindingKey(clip.compiledBindings.bindings,
                                 PropertyBindingKey{crc32OfString(animatorTestNodePath(node).c_str()),
                                                    kBindingAttributePosition, 0, kBindingClassTransform, 0,
                                                    0});
    }
    return true;
}

} // namespace vireo

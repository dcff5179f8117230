#pragma once
// Characters for the animator's tests and benchmarks: a hierarchy of entities whose node 0 carries the
// animator and whose nodes 1 to n - 1 hang below it as a binary tree (node i below node (i - 1) / 2, named
// "n<i>"), and animator clips of dense position curves, three per node below the root in node order, with
// their start and stop pairs and the compiled bindings of those curves to the nodes' paths. The entity
// world (Entity, Transform) and the clip class must be registered.
//
// Also a skinned walking figure of 20 bones (the sample game's walker wears it too): its skeleton as an
// avatar, a mesh of one block per bone rigidly weighted to it (bind poses, bone weights, bone name hashes),
// and an idle and a walk clip of dense rotation curves that swing its legs and arms. Its mesh, avatar and
// clip classes must be registered for those.

#include "animation/avatar/AvatarAsset.h"
#include "animation/avatar/AvatarDefinition.h"
#include "animation/avatar/HumanChannelNames.h"
#include "animation/binding/HashNameMap.h"
#include "animation/binding/NameHash.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/clips/BlobArena.h"
#include "core/objects/Object.h"
#include "gfx/mesh/Mesh.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cmath>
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

// The dense curves of a looping animator clip of frames frames at rate over [0, (frames - 1) / rate]:
// curve k has at(k, frame) at each frame. No bindings are added. False when the clip's allocator fails.
template <typename Value>
bool fillAnimatorTestCurves(AnimationClipAsset& clip, const char* name, uint32_t curves, int32_t frames,
                            float rate, Value&& at) {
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
    for (uint32_t k = 0; k < curves; ++k) {
        for (int32_t f = 0; f < frames; ++f) {
            data->scalars.values[static_cast<uint32_t>(f) * curves + k] = at(k, f);
        }
        constant->ranges[k] = FloatPair{at(k, 0), at(k, frames - 1)};
    }
    return true;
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
    const auto at = [&](uint32_t k, int32_t f) {
        if (k < nodeCurves) {
            return value(k, f);
        }
        // Translation x, y, z, then the rotation x, y, z, w.
        const uint32_t channel = k - nodeCurves;
        return channel == 2 ? rootSpeed * static_cast<float>(f) / rate : (channel == 6 ? 1.0f : 0.0f);
    };
    if (!fillAnimatorTestCurves(clip, name, curves, frames, rate, at)) {
        return false;
    }
    ClipRuntimeConstant* constant = clip.runtimeConstant;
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

// ---- the skinned figure ----

// One bone of the skinned figure: its name, its parent's skeleton node (0 is the root), its place in the
// parent's space at rest (nothing is turned at rest), and the block it carries in its own space.
struct AnimatorTestBone {
    const char* name;
    uint32_t parent;
    Vector3 offset;
    Vector3 blockMin;
    Vector3 blockMax;
};

inline constexpr uint32_t kAnimatorTestBoneCount = 20;
// The skeleton's nodes: the root (the animator's own transform, at the figure's feet), then the bones.
inline constexpr uint32_t kAnimatorTestFigureNodes = kAnimatorTestBoneCount + 1;

// Bone b is skeleton node b + 1. The figure stands 1.36 units tall on the root's x-z plane and faces +z;
// +x is its left.
inline constexpr AnimatorTestBone kAnimatorTestBones[kAnimatorTestBoneCount] = {
    {"hips", 0, {0.0f, 0.62f, 0.0f}, {-0.15f, -0.07f, -0.09f}, {0.15f, 0.07f, 0.09f}},
    {"waist", 1, {0.0f, 0.07f, 0.0f}, {-0.13f, 0.0f, -0.08f}, {0.13f, 0.1f, 0.08f}},
    {"spine", 2, {0.0f, 0.1f, 0.0f}, {-0.14f, 0.0f, -0.085f}, {0.14f, 0.14f, 0.085f}},
    {"chest", 3, {0.0f, 0.14f, 0.0f}, {-0.17f, 0.0f, -0.1f}, {0.17f, 0.18f, 0.1f}},
    {"neck", 4, {0.0f, 0.18f, 0.0f}, {-0.045f, 0.0f, -0.045f}, {0.045f, 0.05f, 0.045f}},
    {"head", 5, {0.0f, 0.05f, 0.0f}, {-0.1f, 0.0f, -0.1f}, {0.1f, 0.2f, 0.11f}},
    {"shoulder.L", 4, {0.17f, 0.15f, 0.0f}, {0.0f, -0.065f, -0.065f}, {0.05f, 0.04f, 0.065f}},
    {"upperArm.L", 7, {0.065f, 0.0f, 0.0f}, {-0.065f, -0.22f, -0.065f}, {0.065f, 0.0f, 0.065f}},
    {"forearm.L", 8, {0.0f, -0.22f, 0.0f}, {-0.06f, -0.2f, -0.06f}, {0.06f, 0.0f, 0.06f}},
    {"hand.L", 9, {0.0f, -0.2f, 0.0f}, {-0.05f, -0.09f, -0.045f}, {0.05f, 0.0f, 0.045f}},
    {"shoulder.R", 4, {-0.17f, 0.15f, 0.0f}, {-0.05f, -0.065f, -0.065f}, {0.0f, 0.04f, 0.065f}},
    {"upperArm.R", 11, {-0.065f, 0.0f, 0.0f}, {-0.065f, -0.22f, -0.065f}, {0.065f, 0.0f, 0.065f}},
    {"forearm.R", 12, {0.0f, -0.22f, 0.0f}, {-0.06f, -0.2f, -0.06f}, {0.06f, 0.0f, 0.06f}},
    {"hand.R", 13, {0.0f, -0.2f, 0.0f}, {-0.05f, -0.09f, -0.045f}, {0.05f, 0.0f, 0.045f}},
    {"thigh.L", 1, {0.085f, -0.02f, 0.0f}, {-0.08f, -0.29f, -0.08f}, {0.08f, 0.0f, 0.08f}},
    {"shin.L", 15, {0.0f, -0.29f, 0.0f}, {-0.07f, -0.27f, -0.07f}, {0.07f, 0.0f, 0.07f}},
    {"foot.L", 16, {0.0f, -0.27f, 0.0f}, {-0.065f, -0.04f, -0.07f}, {0.065f, 0.02f, 0.15f}},
    {"thigh.R", 1, {-0.085f, -0.02f, 0.0f}, {-0.08f, -0.29f, -0.08f}, {0.08f, 0.0f, 0.08f}},
    {"shin.R", 18, {0.0f, -0.29f, 0.0f}, {-0.07f, -0.27f, -0.07f}, {0.07f, 0.0f, 0.07f}},
    {"foot.R", 19, {0.0f, -0.27f, 0.0f}, {-0.065f, -0.04f, -0.07f}, {0.065f, 0.02f, 0.15f}},
};

// The bones the clips turn, each about its own x axis (the figure's sideways axis), in curve order: the
// thighs, the shins, the upper arms, the forearms (left, then right).
inline constexpr uint32_t kAnimatorTestSwingCount = 8;
inline constexpr uint32_t kAnimatorTestSwingBones[kAnimatorTestSwingCount] = {14, 17, 15, 18, 7, 11, 8, 12};

// The two motions: standing with the arms down (two equal frames over a second), and a walk cycle of a
// second (frames 0 and 8 alike) that swings the legs and arms apart and back.
enum class AnimatorTestMotion { kIdle, kWalk };
inline constexpr int32_t kAnimatorTestIdleFrames = 2;
inline constexpr float kAnimatorTestIdleRate = 1.0f;
inline constexpr int32_t kAnimatorTestWalkFrames = 9;
inline constexpr float kAnimatorTestWalkRate = 8.0f;
// Radians: how far the thighs, the upper arms and the knees swing, and the bend of the elbows.
inline constexpr float kAnimatorTestThighSwing = 0.55f;
inline constexpr float kAnimatorTestArmSwing = 0.5f;
inline constexpr float kAnimatorTestKneeBend = 0.6f;
inline constexpr float kAnimatorTestElbowBend = 0.35f;
inline constexpr float kAnimatorTestIdleElbowBend = 0.1f;

inline const char* animatorTestMotionName(AnimatorTestMotion motion) {
    return motion == AnimatorTestMotion::kIdle ? "figure idle" : "figure walk";
}

// The bone's path below the root: its ancestors' names and its own, joined by '/'.
inline std::string animatorTestBonePath(uint32_t bone) {
    std::string path = kAnimatorTestBones[bone].name;
    for (uint32_t node = kAnimatorTestBones[bone].parent; node != 0;
         node = kAnimatorTestBones[node - 1].parent) {
        path = std::string(kAnimatorTestBones[node - 1].name) + "/" + path;
    }
    return path;
}

// Where the bone stands in the root's space at rest.
inline Vector3 animatorTestBoneRestPosition(uint32_t bone) {
    Vector3 p{0.0f, 0.0f, 0.0f};
    for (uint32_t node = bone + 1; node != 0; node = kAnimatorTestBones[node - 1].parent) {
        const Vector3& o = kAnimatorTestBones[node - 1].offset;
        p = Vector3{p.x + o.x, p.y + o.y, p.z + o.z};
    }
    return p;
}

// The turn of swing bone `swing` about its x axis at a frame of a motion, in radians. A positive turn
// swings a hanging limb backwards (towards -z).
inline float animatorTestSwingAngle(AnimatorTestMotion motion, uint32_t swing, int32_t frame) {
    const bool left = swing % 2 == 0;
    if (motion == AnimatorTestMotion::kIdle) {
        return swing >= 6 ? -kAnimatorTestIdleElbowBend : 0.0f;
    }
    const float phase = 2.0f * 3.14159265f * static_cast<float>(frame % (kAnimatorTestWalkFrames - 1)) /
                        static_cast<float>(kAnimatorTestWalkFrames - 1);
    const float side = left ? 1.0f : -1.0f;
    switch (swing / 2) {
    case 0: // the left thigh forward while the right one goes back
        return -side * kAnimatorTestThighSwing * std::sin(phase);
    case 1: // each knee bends as its thigh comes back
        return kAnimatorTestKneeBend * 0.5f * (1.0f - side * std::cos(phase));
    case 2: // the arms swing against the legs
        return side * kAnimatorTestArmSwing * std::sin(phase);
    default:
        return -kAnimatorTestElbowBend;
    }
}

// The bone's block as a mesh piece: four corners (counter-clockwise seen from outside) of each face.
inline void appendAnimatorTestBlock(uint32_t bone, std::vector<Vector3>& positions,
                                    std::vector<Vector3>& normals, std::vector<Vector2>& uvs,
                                    std::vector<uint16_t>& indices) {
    const AnimatorTestBone& b = kAnimatorTestBones[bone];
    const Vector3 rest = animatorTestBoneRestPosition(bone);
    const float lo[3] = {b.blockMin.x, b.blockMin.y, b.blockMin.z};
    const float hi[3] = {b.blockMax.x, b.blockMax.y, b.blockMax.z};
    const float origin[3] = {rest.x, rest.y, rest.z};
    for (int axis = 0; axis < 3; ++axis) {
        for (const float sign : {1.0f, -1.0f}) {
            // u x v is the face's normal.
            const int u = sign > 0.0f ? (axis + 1) % 3 : (axis + 2) % 3;
            const int v = sign > 0.0f ? (axis + 2) % 3 : (axis + 1) % 3;
            const auto first = static_cast<uint16_t>(positions.size());
            const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (const auto& corner : corners) {
                float p[3];
                p[axis] = sign > 0.0f ? hi[axis] : lo[axis];
                p[u] = corner[0] > 0.0f ? hi[u] : lo[u];
                p[v] = corner[1] > 0.0f ? hi[v] : lo[v];
                float n[3] = {0.0f, 0.0f, 0.0f};
                n[axis] = sign;
                positions.push_back({origin[0] + p[0], origin[1] + p[1], origin[2] + p[2]});
                normals.push_back({n[0], n[1], n[2]});
                uvs.push_back({corner[0], corner[1]});
            }
            for (const uint16_t i : {0, 1, 2, 0, 2, 3}) {
                indices.push_back(static_cast<uint16_t>(first + i));
            }
        }
    }
}

// The figure's mesh: a block per bone placed at the rest pose, every vertex wholly on its bone, the bind
// poses the inverses of the bones' rest placements and the bone ids their paths' hashes. False when the
// mesh refuses a part.
inline bool buildAnimatorTestFigureMesh(Mesh& mesh) {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<uint16_t> indices;
    std::vector<BoneWeights4> weights;
    Matrix4x4 bindPoses[kAnimatorTestBoneCount];
    mesh.boneIds.clear();
    for (uint32_t bone = 0; bone < kAnimatorTestBoneCount; ++bone) {
        appendAnimatorTestBlock(bone, positions, normals, uvs, indices);
        weights.resize(positions.size(),
                       BoneWeights4{{1.0f, 0.0f, 0.0f, 0.0f}, {static_cast<int32_t>(bone), 0, 0, 0}});
        const Vector3 rest = animatorTestBoneRestPosition(bone);
        bindPoses[bone].setTranslation({-rest.x, -rest.y, -rest.z});
        mesh.boneIds.pushBack(crc32OfString(animatorTestBonePath(bone).c_str()));
    }
    const auto count = static_cast<uint32_t>(positions.size());
    mesh.setName("figure");
    if (!mesh.setVertices(positions.data(), count) || !mesh.setNormals(normals.data(), count) ||
        !mesh.setUVs(0, uvs.data(), count)) {
        return false;
    }
    mesh.setBindPoses(bindPoses, kAnimatorTestBoneCount);
    if (!mesh.setBoneWeights(weights.data(), count)) {
        return false;
    }
    mesh.setSubMeshCount(1, false);
    if (!mesh.setIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kMeshTopologyTriangles,
                         kIndices16Bit)) {
        return false;
    }
    mesh.recalculateBounds();
    return true;
}

// A box in the root's space that holds the figure in any pose of its clips.
inline CenterExtentBox animatorTestFigureBounds() {
    return CenterExtentBox{{0.0f, 0.7f, 0.0f}, {0.8f, 0.8f, 0.8f}};
}

// The figure's avatar: a skeleton of the root and the bones (node ids the bones' path hashes) whose
// default and reference poses are the rest pose, without root motion.
inline void buildAnimatorTestFigureAvatar(AvatarAsset& avatar) {
    BlobArena arena;
    SkeletonBlob* skeleton = createSkeletonBlob(kAnimatorTestFigureNodes, 0, arena);
    NodePoseSet* pose = createNodePoseSet(skeleton, arena);
    HashNameMap names;
    for (uint32_t bone = 0; bone < kAnimatorTestBoneCount; ++bone) {
        const uint32_t node = bone + 1;
        skeleton->nodes.get()[node].parentIndex = static_cast<int32_t>(kAnimatorTestBones[bone].parent);
        skeleton->nodeIds.get()[node] = names.addName(animatorTestBonePath(bone).c_str());
        const Vector3& o = kAnimatorTestBones[bone].offset;
        pose->transforms[node].translation = Float4{o.x, o.y, o.z, 0.0f};
    }
    AvatarDefinition* definition =
        buildAvatarDefinition(skeleton, pose, pose, nullptr, nullptr, -1, BlobTransform{}, arena);
    avatar.setName("figure");
    avatar.installConstant(*definition, names);
    releaseAvatarDefinition(definition, arena);
}

// A clip of the motion: four curves (the rotation's x, y, z, w) per swing bone, bound to the bones' paths.
// False when the clip's allocator fails.
inline bool fillAnimatorTestFigureClip(AnimationClipAsset& clip, AnimatorTestMotion motion) {
    const bool idle = motion == AnimatorTestMotion::kIdle;
    const auto at = [motion](uint32_t k, int32_t frame) {
        const float half = 0.5f * animatorTestSwingAngle(motion, k / 4, frame);
        const uint32_t lane = k % 4;
        return lane == 0 ? std::sin(half) : (lane == 3 ? std::cos(half) : 0.0f);
    };
    if (!fillAnimatorTestCurves(clip, animatorTestMotionName(motion), kAnimatorTestSwingCount * 4,
                                idle ? kAnimatorTestIdleFrames : kAnimatorTestWalkFrames,
                                idle ? kAnimatorTestIdleRate : kAnimatorTestWalkRate, at)) {
        return false;
    }
    for (const uint32_t bone : kAnimatorTestSwingBones) {
        appendPropertyBindingKey(clip.compiledBindings.bindings,
                                 PropertyBindingKey{crc32OfString(animatorTestBonePath(bone).c_str()),
                                                    kBindingAttributeRotation, 0, kBindingClassTransform, 0,
                                                    0});
    }
    return true;
}

} // namespace vireo

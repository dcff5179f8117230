/*
 * Turns a transform hierarchy and a build description into an avatar constant and installs it in
 * an asset. The hierarchy is flattened into a bone list with parents before children, and a bone's
 * position in that list is the node index shared by the skeleton, the poses and the human maps.
 * Names and ancestry are validated first. The skeleton, the default pose, the global pose and then
 * the human or root motion part are built in a temporary arena, each stage reading the ones before
 * it. Failures come back as text, and the asset is changed in one place, by installConstant at the
 * end.
 */
#include "animation/avatar/AvatarBuilder.h"

#include "animation/avatar/AvatarAsset.h"
#include "animation/avatar/AvatarDefinition.h"
#include "animation/avatar/AvatarRecords.h"
#include "animation/avatar/HumanBoneCatalogue.h"
#include "animation/avatar/JointRotation.h"
#include "animation/binding/HashNameMap.h"
#include "animation/binding/NameHash.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

// Process-wide hook that replaces the built-in joint set-up of a human; while it is null,
// builderBuildHuman falls back to builderSetUpHumanFromPose.
AvatarHumanSetUp g_avatarHumanSetUp = nullptr;

// The callers of builderFormat pass their arguments in the order of the %s marks, so rewording a
// message must keep both the order and the number of its marks.
constexpr char kBuilderMissingBone[] = "The required human bone '%s' is not mapped to a bone";
constexpr char kBuilderDuplicateHumanBone[] = "The human bone '%s' is mapped twice, to '%s' and to '%s'";
constexpr char kBuilderDuplicateBone[] = "The bone '%s' is mapped twice, as '%s' and as '%s'";
constexpr char kBuilderBoneNotFound[] = "The bone '%s' mapped as '%s' is not in the hierarchy";
constexpr char kBuilderNoParent[] = "The pelvis bone '%s' has no parent transform";
constexpr char kBuilderParentNotInSkeleton[] = "The pelvis bone's parent '%s' is not a bone of the skeleton";
constexpr char kBuilderWrongHierarchy[] = "The bone '%s' does not lie below '%s' in the hierarchy";
constexpr char kBuilderRootBoneNotFound[] = "The root motion bone '%s' is not in the hierarchy";
constexpr char kBuilderFailed[] = "The avatar of '%s' could not be built: %s";
constexpr uint32_t kBuilderArenaBlockSize = 30720;
// Custom limits are given in degrees and kept in radians; the fourth component is carried along as 0.
constexpr float kBuilderLimitConversion = 3.14159265f / 180.0f;
constexpr float kBuilderLimitFourth = 0.0f;

// Fills up to three %s marks; a format with fewer marks ignores the surplus arguments. The text is
// cut at 511 characters plus the terminator, so very long bone names shorten the message and do
// not overrun the buffer.
String builderFormat(const char* format, const char* a, const char* b = "", const char* c = "") {
    char text[512];
    std::snprintf(text, sizeof(text), format, a, b, c);
    return String(text);
}

bool builderSameText(const String& a, const char* b) {
    return std::strcmp(a.c_str(), b) == 0;
}

// The first entry with that human name wins. The result points into description.human and is valid
// as long as that array is not changed.
const HumanBoneMapping* builderFindMapping(const AvatarBuildDescription& description, const char* humanName) {
    for (const HumanBoneMapping& mapping : description.human) {
        if (builderSameText(mapping.humanName, humanName)) {
            return &mapping;
        }
    }
    return nullptr;
}

// Compares the bare transform name, not the path, so of several bones with one name the earliest
// in hierarchy order is returned; -1 when there is none.
int32_t builderFindBone(const DynamicArray<CollectedBone>& bones, const char* name) {
    for (size_t i = 0; i < bones.size(); ++i) {
        if (builderSameText(bones[i].name, name)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Compares identity, not names. A null transform yields -1, because builderCollect does not put
// null transforms in the list; parent lookups of a topmost transform rely on this.
int32_t builderFindTransform(const DynamicArray<CollectedBone>& bones, const Transform* transform) {
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].transform == transform) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// ---- collecting ----

bool builderFilterAccepts(const DynamicArray<const String*>& filter, const char* name) {
    // An empty filter means no filtering, not "accept nothing".
    if (filter.empty()) {
        return true;
    }
    for (const String* entry : filter) {
        if (builderSameText(*entry, name)) {
            return true;
        }
    }
    return false;
}

// Depth-first and parent first: a transform is appended before its children, which gives the
// parent-before-child order that builderComputeGlobalPose and builderHumanSkeleton depend on. path
// is the path of transform itself, already complete.
void builderCollect(Transform* transform, const String& path, const DynamicArray<const String*>& filter,
                    DynamicArray<CollectedBone>& out) {
    const char* name = transform->getName();
    if (builderFilterAccepts(filter, name)) {
        out.pushBack(CollectedBone{String(name), path, transform});
    }
    // Children are visited even when the filter refused their parent, so an accepted bone below a
    // refused one is still collected, with its full path.
    for (size_t i = 0; i < transform->getChildCount(); ++i) {
        Transform* child = transform->getChild(i);
        if (child == nullptr) {
            continue;
        }
        String childPath = path;
        // No separator is put in front of the first segment: below an empty path the child "Hips"
        // gets "Hips", and its child "Spine" gets "Hips/Spine".
        if (!childPath.empty()) {
            childPath.append("/");
        }
        childPath.append(child->getName());
        builderCollect(child, childPath, filter, out);
    }
}

// The root's own path below the topmost transform of its hierarchy (empty when it is topmost).
String builderRootPath(Transform* root) {
    DynamicArray<Transform*> chain;
    // The loop stops at the transform without a parent and leaves it out. With A above B above C
    // and root C, the chain holds C, B and the path becomes "B/C".
    for (Transform* t = root; t != nullptr && t->getParent() != nullptr; t = t->getParent()) {
        chain.pushBack(t);
    }
    String path;
    for (size_t i = chain.size(); i-- > 0;) {
        if (!path.empty()) {
            path.append("/");
        }
        path.append(chain[i]->getName());
    }
    return path;
}

void builderCollectBones(Transform* root, const DynamicArray<const String*>& filter,
                         DynamicArray<CollectedBone>& out) {
    // The old content is dropped first, so a second call replaces the list; prepareAvatarBones
    // uses this to narrow it.
    out.clear();
    if (root != nullptr) {
        builderCollect(root, builderRootPath(root), filter, out);
    }
}

// ---- poses ----

Float4 builderRotate(const Float4& q, const Float4& v) {
    // The conjugate stands in for the inverse, so q has to be of unit length; otherwise the result
    // is also scaled by the squared length of q.
    const Float4 p{v.x, v.y, v.z, 0.0f};
    // q p q*, as "q* then p then q" in product order.
    const Float4 r = quaternionProduct4(quaternionProduct4(quaternionConjugate(q), p), q);
    return Float4{r.x, r.y, r.z, 0.0f};
}

// The transform of the child in its parent's space composed with the parent's global transform.
BlobTransform builderCompose(const BlobTransform& parent, const BlobTransform& local) {
    BlobTransform global;
    // The child's offset is scaled by the parent, then rotated, then moved. With a parent at x =
    // 1, scale 2 and no rotation, a local x of 3 gives 3 * 2 + 1 = 7.
    const Float4 scaled{local.translation.x * parent.scale.x, local.translation.y * parent.scale.y,
                        local.translation.z * parent.scale.z, 0.0f};
    const Float4 moved = builderRotate(parent.rotation, scaled);
    global.translation = Float4{parent.translation.x + moved.x, parent.translation.y + moved.y,
                                parent.translation.z + moved.z, 0.0f};
    // The local rotation is applied first and the parent's second. Normalizing at each level keeps
    // rounding errors from growing down a long chain, and builderRotate needs the unit length for
    // the next level.
    global.rotation = normalizeQuaternionFast(quaternionProduct4(local.rotation, parent.rotation));
    // Scales multiply per axis, so the shear that a rotated child of an unevenly scaled parent
    // would have is not represented.
    global.scale = Float4{parent.scale.x * local.scale.x, parent.scale.y * local.scale.y,
                          parent.scale.z * local.scale.z, 1.0f};
    return global;
}

// Global transforms of every node; a parent that does not come before its child is treated as absent.
void builderComputeGlobalPose(const SkeletonBlob& skeleton, const NodePoseSet& local, NodePoseSet& global) {
    // Runs to the smallest of the three counts. One forward pass is enough, because a parent's
    // global transform is already written when its child is reached.
    for (uint32_t i = 0; i < skeleton.nodeCount && i < local.transforms.count && i < global.transforms.count;
         ++i) {
        const int32_t parent = skeleton.nodes.get()[i].parentIndex;
        global.transforms[i] = parent >= 0 && static_cast<uint32_t>(parent) < i
                                   ? builderCompose(global.transforms[parent], local.transforms[i])
                                   : local.transforms[i];
    }
}

// Reads the scene's local values. Translation gets 0 and scale gets 1 as the fourth component, the
// same filling that builderCompose writes.
BlobTransform builderLocalTransform(const Transform& transform) {
    BlobTransform t;
    t.translation =
        Float4{transform.localPosition.x, transform.localPosition.y, transform.localPosition.z, 0.0f};
    t.rotation = Float4{transform.localRotation.x, transform.localRotation.y, transform.localRotation.z,
                        transform.localRotation.w};
    t.scale = Float4{transform.localScale.x, transform.localScale.y, transform.localScale.z, 1.0f};
    return t;
}

// The description's arrays are taken in x, y, z order, with w as the last rotation element.
BlobTransform builderDescribedTransform(const RigBoneEntry& entry) {
    BlobTransform t;
    t.translation = Float4{entry.position[0], entry.position[1], entry.position[2], 0.0f};
    t.rotation = Float4{entry.rotation[0], entry.rotation[1], entry.rotation[2], entry.rotation[3]};
    t.scale = Float4{entry.scale[0], entry.scale[1], entry.scale[2], 1.0f};
    return t;
}

void builderApplyDescriptions(const AvatarBuildDescription& description,
                              const DynamicArray<CollectedBone>& bones, NodePoseSet& pose) {
    // Overwrites the poses of the bones the description names and leaves the others as they are.
    // The test for an empty list protects the read of bones[0] below.
    for (size_t d = 0; d < description.skeleton.size() && !bones.empty(); ++d) {
        const RigBoneEntry& entry = description.skeleton[d];
        int32_t node = -1;
        // The first entry stands for the root and is compared with bone 0 alone; later entries
        // search from bone 1. A child that shares the root's name therefore cannot take the root's
        // transform, nor the root the child's.
        if (d == 0) {
            node = builderSameText(bones[0].name, entry.name.c_str()) ? 0 : -1;
        } else {
            for (size_t i = 1; i < bones.size() && node == -1; ++i) {
                node = builderSameText(bones[i].name, entry.name.c_str()) ? static_cast<int32_t>(i) : -1;
            }
        }
        if (node >= 0 && static_cast<uint32_t>(node) < pose.transforms.count) {
            pose.transforms[static_cast<uint32_t>(node)] = builderDescribedTransform(entry);
        }
    }
}

// ---- skeletons ----

SkeletonBlob* builderSkeletonFromBones(const DynamicArray<CollectedBone>& bones, HashNameMap& names,
                                       AnimationAllocator& arena) {
    // Node i is bone i. The second argument of createSkeletonBlob is the number of joint frames,
    // none here, since the frames belong to the human skeleton.
    const uint32_t n = static_cast<uint32_t>(bones.size());
    SkeletonBlob* skeleton = createSkeletonBlob(n, 0, arena);
    if (skeleton == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i < n; ++i) {
        // Gives -1 when the parent transform is not in the list, as for the collected root or a
        // bone whose parent the filter refused.
        skeleton->nodes.get()[i].parentIndex = builderFindTransform(bones, bones[i].transform->getParent());
        // The identifier comes from the full path, not the name, so equally named bones in
        // different branches have different texts. names keeps those texts and is handed to the
        // asset with the constant.
        skeleton->nodeIds.get()[i] = names.addName(bones[i].path.c_str());
    }
    return skeleton;
}

// Three arrays with one entry per avatar node, each holding a bone number within its own group.
// The numbers of the groups overlap, so an entry means nothing without knowing its array.
struct BuilderHumanMaps {
    DynamicArray<int32_t> body;
    DynamicArray<int32_t> firstHand;
    DynamicArray<int32_t> secondHand;
    bool hasFirstHand = false;
    bool hasSecondHand = false;

    // Needs the arrays filled by builderFillHumanMaps and node below their length; there is no
    // range check.
    bool mapped(uint32_t node) const {
        return body[node] != -1 || firstHand[node] != -1 || secondHand[node] != -1;
    }
};

// Per bone the human bone number of each group (-1 where none); a hand is present when any of its bones
// is mapped.
void builderFillHumanMaps(const AvatarBuildDescription& description, const DynamicArray<CollectedBone>& bones,
                          BuilderHumanMaps& maps) {
    for (DynamicArray<int32_t>* map : {&maps.body, &maps.firstHand, &maps.secondHand}) {
        map->resize(bones.size());
        for (int32_t& entry : *map) {
            entry = -1;
        }
    }
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone) {
        const HumanBoneMapping* mapping = builderFindMapping(description, getHumanBoneName(bone).c_str());
        // An entry with an empty bone name counts as unmapped, the same as no entry at all.
        if (mapping == nullptr || mapping->boneName.empty()) {
            continue;
        }
        // Human bone numbers run through the body, then the first hand, then the second hand, and
        // the two hand constants are where the hand ranges begin.
        DynamicArray<int32_t>& map = bone < kHumanFirstHandBone
                                         ? maps.body
                                         : (bone < kHumanSecondHandBone ? maps.firstHand : maps.secondHand);
        // Numbers restart at 0 in each hand: the bone kHumanFirstHandBone + 2 is stored as 2 in
        // firstHand.
        const int32_t number =
            bone < kHumanFirstHandBone
                ? bone
                : bone - (bone < kHumanSecondHandBone ? kHumanFirstHandBone : kHumanSecondHandBone);
        for (size_t i = 0; i < bones.size(); ++i) {
            if (builderSameText(bones[i].name, mapping->boneName.c_str())) {
                map[i] = number;
                // Comparing addresses tells which group map refers to. The flags are raised here,
                // after a name matched, so a hand whose mapped bones are all absent from the list
                // stays absent.
                maps.hasFirstHand |= &map == &maps.firstHand;
                maps.hasSecondHand |= &map == &maps.secondHand;
            }
        }
    }
}

// The human skeleton: node 0 stands for the pelvis node's parent, then every avatar node on the chain from
// a mapped node up to the pelvis node, in skeleton order, with a joint frame for each mapped node. Walks
// are bounded by the node count. humanIndexOut gets each avatar node's human index (-1 when not taken).
SkeletonBlob* builderHumanSkeleton(const SkeletonBlob& skeleton, const BuilderHumanMaps& maps, int32_t pelvis,
                                   AnimationAllocator& arena, DynamicArray<int32_t>& humanIndexOut) {
    const uint32_t n = skeleton.nodeCount;
    const SkeletonNode* nodes = skeleton.nodes.get();
    DynamicArray<uint8_t> taken;
    taken.resize(n);
    for (uint8_t& entry : taken) {
        entry = 0;
    }
    // Marks the way from each mapped node upwards. Unmapped nodes in between are taken too, so
    // that the human skeleton has no gaps in its parent links.
    for (uint32_t i = 0; i < n; ++i) {
        if (!maps.mapped(i)) {
            continue;
        }
        int32_t at = static_cast<int32_t>(i);
        // A chain can visit at most n different nodes, so the step limit ends the walk even if the
        // parent links formed a cycle.
        for (uint32_t steps = 0; at != -1 && steps < n; ++steps) {
            taken[static_cast<uint32_t>(at)] = 1;
            if (at == pelvis) {
                break;
            }
            at = nodes[at].parentIndex;
        }
    }
    // Starts at 1 for the extra node 0. With the pelvis at node 1, an unmapped node 2 below it and
    // a mapped node 3 below that, nodes 1 to 3 are taken: count is 4 and frames is 2.
    uint32_t count = 1;
    uint32_t frames = 0;
    for (uint32_t i = 0; i < n; ++i) {
        count += taken[i];
        frames += taken[i] != 0 && maps.mapped(i) ? 1 : 0;
    }
    SkeletonBlob* human = createSkeletonBlob(count, frames, arena);
    if (human == nullptr) {
        return nullptr;
    }
    humanIndexOut.resize(n);
    for (int32_t& entry : humanIndexOut) {
        entry = -1;
    }
    // pelvis must be a valid node index; builderBuildHuman returns before the call when it is not.
    const int32_t pelvisParent = nodes[pelvis].parentIndex;
    human->nodeIds.get()[0] = pelvisParent >= 0 ? skeleton.nodeIds.get()[pelvisParent] : 0;
    uint32_t next = 1;
    uint32_t nextFrame = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (taken[i] == 0) {
            continue;
        }
        SkeletonNode& node = human->nodes.get()[next];
        const int32_t parent = nodes[i].parentIndex;
        // The lookup works because a parent comes before its child and so already has its human
        // index. A parent that was not taken, such as the pelvis's own, leads to node 0. For
        // avatar nodes 1, 2, 3 in one chain from the pelvis the human parents are 0, 1, 2.
        node.parentIndex = parent >= 0 && humanIndexOut[static_cast<uint32_t>(parent)] != -1
                               ? humanIndexOut[static_cast<uint32_t>(parent)]
                               : 0;
        // Frame numbers are handed out in node order under the same condition that was counted
        // above, so nextFrame ends equal to frames. Unmapped nodes get -1 and have no limits or
        // length.
        node.frameIndex = maps.mapped(i) ? static_cast<int32_t>(nextFrame++) : -1;
        human->nodeIds.get()[next] = skeleton.nodeIds.get()[i];
        humanIndexOut[i] = static_cast<int32_t>(next);
        ++next;
    }
    return human;
}

// A chain of the nodes from node 0 down to node, ids copied, each node's parent the one before it.
SkeletonBlob* builderRootSkeleton(const SkeletonBlob& skeleton, int32_t node, AnimationAllocator& arena) {
    DynamicArray<int32_t> chain;
    // Collects from the node upwards; the size test bounds the walk if the links should form a
    // cycle.
    for (int32_t at = node; at != -1 && chain.size() <= skeleton.nodeCount;
         at = skeleton.nodes.get()[at].parentIndex) {
        chain.pushBack(at);
    }
    SkeletonBlob* root = createSkeletonBlob(static_cast<uint32_t>(chain.size()), 0, arena);
    if (root == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i < chain.size(); ++i) {
        // Reads the chain backwards to put the topmost node first. For node 5 below 2 below 0 the
        // chain is 5, 2, 0, and the new nodes carry the identifiers of 0, 2, 5 with parents -1, 0,
        // 1.
        const int32_t source = chain[chain.size() - 1 - i];
        root->nodes.get()[i].parentIndex = static_cast<int32_t>(i) - 1;
        root->nodeIds.get()[i] = skeleton.nodeIds.get()[source];
    }
    return root;
}

// Each human joint frame's length is the distance from its node to its parent node in the global pose.
void builderSetUpHumanFromPose(BodyMapDescription& human, const NodePoseSet& globalPose) {
    SkeletonBlob& skeleton = *human.skeleton.get();
    // Starts at 1 because node 0 has no parent to measure against. Nodes without a frame have
    // nowhere to keep a length and are passed over.
    for (uint32_t i = 1; i < skeleton.nodeCount && i < globalPose.transforms.count; ++i) {
        const SkeletonNode& node = skeleton.nodes.get()[i];
        if (node.frameIndex < 0 || node.parentIndex < 0) {
            continue;
        }
        const Float4& a = globalPose.transforms[i].translation;
        const Float4& b = globalPose.transforms[static_cast<uint32_t>(node.parentIndex)].translation;
        // For translations (1, 2, 0) and (1, 5, 4) the differences are 0, -3, -4 and the length is
        // 5.
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        skeleton.frames.get()[node.frameIndex].length = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
}

void builderApplyHumanLimits(BodyMapDescription& human, const AvatarBuildDescription& description,
                             const AvatarAsset& query) {
    (void)query;
    SkeletonBlob& skeleton = *human.skeleton.get();
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone) {
        // Skips the whole range of a hand that the human does not have, whose node indexes were
        // never created.
        if ((bone >= kHumanFirstHandBone && bone < kHumanSecondHandBone && human.hasFirstHand == 0) ||
            (bone >= kHumanSecondHandBone && human.hasSecondHand == 0)) {
            continue;
        }
        const HumanBoneMapping* mapping = builderFindMapping(description, getHumanBoneName(bone).c_str());
        // Without custom limits the frame keeps the limits it already has.
        if (mapping == nullptr || mapping->customLimits == 0) {
            continue;
        }
        // node is an index into the human skeleton, not into the avatar skeleton or the bone list,
        // because builderBuildHuman stored translated indexes.
        int32_t node = -1;
        if (bone < kHumanFirstHandBone) {
            node = human.boneNodeIndex[bone];
        } else if (bone < kHumanSecondHandBone) {
            node =
                human.firstHand.isSet() ? human.firstHand.get()->nodeIndex[bone - kHumanFirstHandBone] : -1;
        } else {
            node = human.secondHand.isSet() ? human.secondHand.get()->nodeIndex[bone - kHumanSecondHandBone]
                                            : -1;
        }
        if (node < 0 || skeleton.nodes.get()[node].frameIndex < 0) {
            continue;
        }
        JointLimitRange& limit = skeleton.frames.get()[skeleton.nodes.get()[node].frameIndex].limit;
        // For example, a minimum of -90 degrees is stored as about -1.5708.
        limit.minimum = Float4{mapping->limitMinimum[0] * kBuilderLimitConversion,
                               mapping->limitMinimum[1] * kBuilderLimitConversion,
                               mapping->limitMinimum[2] * kBuilderLimitConversion, kBuilderLimitFourth};
        limit.maximum = Float4{mapping->limitMaximum[0] * kBuilderLimitConversion,
                               mapping->limitMaximum[1] * kBuilderLimitConversion,
                               mapping->limitMaximum[2] * kBuilderLimitConversion, kBuilderLimitFourth};
    }
}

// Bundles the state that the human and root motion steps share. It holds references and owns
// nothing, so all the objects must outlive it; bones, skeleton and globalPose must agree on their
// indexes.
struct BuilderWork {
    const AvatarBuildDescription& description;
    const DynamicArray<CollectedBone>& bones;
    BlobArena& arena;
    AvatarRootRecord& record;
    SkeletonBlob& skeleton;
    NodePoseSet& globalPose;
};

// Returns false when the pelvis is not found, an allocation fails or the installed set-up refuses.
// The human is attached to the record in the last step, so a failed call leaves record.human unset
// by this function.
bool builderBuildHuman(BuilderWork& work, const AvatarAsset& asset) {
    BuilderHumanMaps maps;
    builderFillHumanMaps(work.description, work.bones, maps);
    const HumanBoneMapping* pelvisMapping =
        builderFindMapping(work.description, getBodyBoneName(kBonePelvis).c_str());
    const int32_t pelvis =
        pelvisMapping != nullptr ? builderFindBone(work.bones, pelvisMapping->boneName.c_str()) : -1;
    if (pelvis < 0) {
        return false;
    }
    DynamicArray<int32_t> humanIndex;
    SkeletonBlob* humanSkeleton = builderHumanSkeleton(work.skeleton, maps, pelvis, work.arena, humanIndex);
    BodyMapDescription* human = createBodyMapDescription(work.arena);
    if (humanSkeleton == nullptr || human == nullptr) {
        return false;
    }
    // The skeleton has to be linked before the set-up and limit steps, which reach the joint
    // frames through human.skeleton.
    human->skeleton.set(humanSkeleton);
    NodePoseSet* humanPose = createNodePoseSet(humanSkeleton, work.arena);
    NodePoseSet* humanGlobal = createNodePoseSet(humanSkeleton, work.arena);
    human->nodePoseSet.set(humanPose);
    if (maps.hasFirstHand) {
        human->firstHand.set(createHandNodeIndexes(work.arena));
        human->hasFirstHand = 1;
    }
    if (maps.hasSecondHand) {
        human->secondHand.set(createHandNodeIndexes(work.arena));
        human->hasSecondHand = 1;
    }
    // Translates from avatar nodes to human nodes. A mapped node outside the pelvis's chain still
    // has an index, because the walk in builderHumanSkeleton marks the node itself before going
    // up.
    for (uint32_t i = 0; i < work.skeleton.nodeCount; ++i) {
        if (maps.body[i] != -1) {
            human->boneNodeIndex[maps.body[i]] = humanIndex[i];
        }
        if (maps.firstHand[i] != -1 && human->firstHand.isSet()) {
            human->firstHand.get()->nodeIndex[maps.firstHand[i]] = humanIndex[i];
        }
        if (maps.secondHand[i] != -1 && human->secondHand.isSet()) {
            human->secondHand.get()->nodeIndex[maps.secondHand[i]] = humanIndex[i];
        }
    }
    // The byte count is that of the destination, so the description's parameters must have the
    // same layout and be at least as large.
    std::memcpy(human->parameters, work.description.parameters, sizeof(human->parameters));
    for (uint32_t i = 0; humanPose != nullptr && humanGlobal != nullptr && i < humanSkeleton->nodeCount;
         ++i) {
        // The human skeleton copied its identifiers from the avatar skeleton, so looking them up
        // there leads back to the avatar node and its global transform.
        const int32_t node = findSkeletonNodeById(&work.skeleton, humanSkeleton->nodeIds.get()[i]);
        if (node >= 0 && i != 0) {
            humanGlobal->transforms[i] = work.globalPose.transforms[static_cast<uint32_t>(node)];
            humanPose->transforms[i] = work.globalPose.transforms[static_cast<uint32_t>(node)];
        }
    }
    if (humanPose != nullptr && humanPose->transforms.count != 0) {
        humanPose->transforms[0] = BlobTransform();
    }
    if (humanGlobal != nullptr) {
        // An installed set-up replaces the built-in one entirely, including the joint lengths.
        if (g_avatarHumanSetUp != nullptr) {
            if (!g_avatarHumanSetUp(*human, *humanGlobal, work.arena)) {
                return false;
            }
        } else {
            builderSetUpHumanFromPose(*human, *humanGlobal);
        }
    }
    // Comes after the set-up so that custom limits from the description win over limits the set-up
    // may have written.
    builderApplyHumanLimits(*human, work.description, asset);
    work.record.human.set(human);
    return true;
}

void builderBuildRootMotion(BuilderWork& work) {
    const int32_t node = builderFindBone(work.bones, work.description.rootMotionBoneName.c_str());
    // The bone can be missing here although prepareAvatarBones found it, because that check ran on
    // the unfiltered list. The record's root fields then stay as they were created.
    if (node < 0) {
        return;
    }
    work.record.rootNodeIndex = node;
    // Takes the global transform, so it includes the node's ancestors in the list.
    work.record.rootTransform = work.globalPose.transforms[static_cast<uint32_t>(node)];
    work.record.rootSkeleton.set(builderRootSkeleton(work.skeleton, node, work.arena));
}

} // namespace

// Applies to human builds that start afterwards; passing null brings back the built-in set-up.
void setAvatarHumanSetUp(AvatarHumanSetUp setUp) {
    g_avatarHumanSetUp = setUp;
}

AvatarHumanSetUp getAvatarHumanSetUp() {
    return g_avatarHumanSetUp;
}

// Works on the description alone and needs no hierarchy. errorOut is written on failure and left
// as it was on success.
bool validateHumanBoneMapping(const AvatarBuildDescription& description, String& errorOut) {
    for (int32_t bone = 0; bone < kHumanBodyBoneCount; ++bone) {
        if (isRequiredBodyBone(bone) &&
            builderFindMapping(description, getBodyBoneName(bone).c_str()) == nullptr) {
            errorOut = builderFormat(kBuilderMissingBone, getBodyBoneName(bone).c_str());
            return false;
        }
    }
    const DynamicArray<HumanBoneMapping>& human = description.human;
    for (size_t i = 0; i < human.size(); ++i) {
        // Unmapped entries do not start a comparison, so several of them do not clash over their
        // shared empty bone name.
        if (human[i].boneName.empty()) {
            continue;
        }
        for (size_t j = i + 1; j < human.size(); ++j) {
            if (builderSameText(human[j].humanName, human[i].humanName.c_str())) {
                // The later entry's bone is named first and the earlier one's second, matching the
                // "to ... and to ..." of the message.
                errorOut = builderFormat(kBuilderDuplicateHumanBone, human[i].humanName.c_str(),
                                         human[j].boneName.c_str(), human[i].boneName.c_str());
                return false;
            }
        }
        for (size_t j = i + 1; j < human.size(); ++j) {
            if (builderSameText(human[j].boneName, human[i].boneName.c_str())) {
                errorOut = builderFormat(kBuilderDuplicateBone, human[i].boneName.c_str(),
                                         human[j].humanName.c_str(), human[i].humanName.c_str());
                return false;
            }
        }
    }
    return true;
}

bool validateHumanHierarchy(const AvatarBuildDescription& description,
                            const DynamicArray<CollectedBone>& bones, String& errorOut) {
    // This pass proves that each required body bone has a mapping and a bone in the list. The
    // ancestor lookups further down depend on that and use the results unchecked.
    for (int32_t bone = 0; bone < kHumanBodyBoneCount; ++bone) {
        if (!isRequiredBodyBone(bone)) {
            continue;
        }
        const String humanName = getBodyBoneName(bone);
        const HumanBoneMapping* mapping = builderFindMapping(description, humanName.c_str());
        if (mapping == nullptr) {
            errorOut = builderFormat(kBuilderMissingBone, humanName.c_str());
            return false;
        }
        if (builderFindBone(bones, mapping->boneName.c_str()) < 0) {
            errorOut = builderFormat(kBuilderBoneNotFound, mapping->boneName.c_str(), humanName.c_str());
            return false;
        }
    }
    const HumanBoneMapping* pelvisMapping =
        builderFindMapping(description, getBodyBoneName(kBonePelvis).c_str());
    Transform* pelvis =
        bones[static_cast<size_t>(builderFindBone(bones, pelvisMapping->boneName.c_str()))].transform;
    Transform* pelvisParent = pelvis->getParent();
    if (pelvisParent == nullptr) {
        errorOut = builderFormat(kBuilderNoParent, pelvis->getName());
        return false;
    }
    // The parent must be a bone itself, because node 0 of the human skeleton takes its identifier
    // from it.
    if (builderFindTransform(bones, pelvisParent) < 0) {
        errorOut = builderFormat(kBuilderParentNotInSkeleton, pelvisParent->getName());
        return false;
    }
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone) {
        const HumanBoneMapping* mapping = builderFindMapping(description, getHumanBoneName(bone).c_str());
        const int32_t found = mapping != nullptr ? builderFindBone(bones, mapping->boneName.c_str()) : -1;
        // Optional bones may be unmapped or absent and are not checked.
        if (found < 0) {
            continue;
        }
        int32_t ancestor = humanBoneParent(bone);
        // Climbs to the nearest required ancestor, since an optional one in between may not be
        // mapped and could not be compared.
        while (ancestor != -1 && !isRequiredBodyBone(ancestor)) {
            ancestor = humanBoneParent(ancestor);
        }
        if (ancestor == -1) {
            continue;
        }
        const HumanBoneMapping* ancestorMapping =
            builderFindMapping(description, getBodyBoneName(ancestor).c_str());
        Transform* above =
            bones[static_cast<size_t>(builderFindBone(bones, ancestorMapping->boneName.c_str()))].transform;
        Transform* t = bones[static_cast<size_t>(found)].transform;
        // Follows the real transform parents, not the bone list, so additional or filtered-out
        // transforms between the two bones are allowed.
        while (t != nullptr && t != above) {
            t = t->getParent();
        }
        if (t == nullptr) {
            errorOut = builderFormat(kBuilderWrongHierarchy, bones[static_cast<size_t>(found)].name.c_str(),
                                     above->getName());
            return false;
        }
    }
    return true;
}

// Returns an empty text on success. Otherwise bonesOut may be empty or partly prepared and should
// not be used.
String prepareAvatarBones(Entity& root, DynamicArray<CollectedBone>& bonesOut,
                          const AvatarBuildDescription& description, int32_t mode, bool keepDescribedBones) {
    String error;
    if (mode == kAvatarBuildHuman && !validateHumanBoneMapping(description, error)) {
        return error;
    }
    Transform* rootTransform = static_cast<Transform*>(root.getTransform());
    DynamicArray<const String*> noFilter;
    // The first collection takes the whole hierarchy, so the mapped pelvis or root motion bone is
    // looked for among all transforms before any narrowing.
    builderCollectBones(rootTransform, noFilter, bonesOut);
    if (mode == kAvatarBuildHuman) {
        const String pelvisName = getBodyBoneName(kBonePelvis);
        const HumanBoneMapping* mapping = builderFindMapping(description, pelvisName.c_str());
        if (mapping == nullptr || builderFindBone(bonesOut, mapping->boneName.c_str()) < 0) {
            return builderFormat(kBuilderBoneNotFound, mapping != nullptr ? mapping->boneName.c_str() : "",
                                 pelvisName.c_str());
        }
    } else if (mode == kAvatarBuildGeneric && !description.rootMotionBoneName.empty() &&
               builderFindBone(bonesOut, description.rootMotionBoneName.c_str()) < 0) {
        return builderFormat(kBuilderRootBoneNotFound, description.rootMotionBoneName.c_str());
    }
    // The filter points at the names inside description, which avoids copies but needs the
    // description to stay unchanged during the collection.
    if (keepDescribedBones && !description.skeleton.empty()) {
        DynamicArray<const String*> filter;
        for (const RigBoneEntry& entry : description.skeleton) {
            filter.pushBack(&entry.name);
        }
        builderCollectBones(rootTransform, filter, bonesOut);
    }
    // Runs on the final list, since node indexes will refer to that one: a required bone that the
    // filter removed is reported here.
    if (mode == kAvatarBuildHuman && !validateHumanHierarchy(description, bonesOut, error)) {
        return error;
    }
    return String();
}

void buildAvatarFromDescription(String& errorOut, AvatarAsset& asset, Entity& root,
                                const AvatarBuildDescription& description, int32_t mode,
                                const uint8_t flags[2]) {
    DynamicArray<CollectedBone> bones;
    const String error =
        prepareAvatarBones(root, bones, description, mode, flags[kAvatarBuildFlagKeepDescribedBones] != 0);
    if (!error.empty()) {
        errorOut = builderFormat(kBuilderFailed, root.getName(), error.c_str());
        return;
    }
    // Everything built below lives in this local arena and goes away on return, on the failure
    // paths as well; installConstant copies what the asset keeps.
    BlobArena arena;
    arena.minimumBlockSize = kBuilderArenaBlockSize;
    HashNameMap names;
    SkeletonBlob* skeleton = builderSkeletonFromBones(bones, names, arena);
    NodePoseSet* defaultPose = createNodePoseSet(skeleton, arena);
    NodePoseSet* globalPose = createNodePoseSet(skeleton, arena);
    NodePoseSet* secondaryPose = createNodePoseSet(skeleton, arena);
    AvatarRootRecord* record = createAvatarRootRecord(arena);
    const uint32_t n = static_cast<uint32_t>(bones.size());
    // The order matters: record is tested before its extraWords array is sized to n entries, which
    // the loop below then fills.
    if (skeleton == nullptr || defaultPose == nullptr || globalPose == nullptr || secondaryPose == nullptr ||
        record == nullptr || !resizeOffsetArray(record->extraWords, n, arena, true)) {
        errorOut = builderFormat(kBuilderFailed, root.getName(), "out of memory");
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const char* path = bones[i].path.c_str();
        const char* slash = std::strrchr(path, kTransformPathSeparator);
        // Hashes the last path segment alone: for a node at "Hips/Spine" that is the hash of
        // "Spine", while the node identifier covers the full path.
        record->extraWords[i] = crc32OfString(slash != nullptr ? slash + 1 : path);
        // Without this flag the default pose keeps the transforms it was created with, apart from
        // those the description sets. The secondary pose is taken from the scene in both cases.
        if (flags[kAvatarBuildFlagPoseFromScene] != 0) {
            defaultPose->transforms[i] = builderLocalTransform(*bones[i].transform);
        }
        secondaryPose->transforms[i] = builderLocalTransform(*bones[i].transform);
    }
    builderApplyDescriptions(description, bones, *defaultPose);
    // Has to follow the descriptions, since the human part and root motion read positions from the
    // global pose.
    builderComputeGlobalPose(*skeleton, *defaultPose, *globalPose);
    record->skeleton.set(skeleton);
    record->defaultPose.set(defaultPose);
    record->secondaryPose.set(secondaryPose);
    BuilderWork work{description, bones, arena, *record, *skeleton, *globalPose};
    if (mode == kAvatarBuildHuman && !builderBuildHuman(work, asset)) {
        errorOut = builderFormat(kBuilderFailed, root.getName(), "out of memory");
        return;
    }
    // An empty bone name means the avatar is built without root motion, which is not an error.
    if (mode == kAvatarBuildGeneric && !description.rootMotionBoneName.empty()) {
        builderBuildRootMotion(work);
    }
    // Runs once the human or root motion part is in the record and before the copy, so that the
    // maps it fills are part of the installed constant.
    if (!fillAvatarDefinitionNodeMaps(*record, arena)) {
        errorOut = builderFormat(kBuilderFailed, root.getName(), "out of memory");
        return;
    }
    asset.installConstant(*record, names);
    // Clears any earlier text, so an empty errorOut is the caller's sign of success.
    errorOut = String();
}

} // namespace vireo

/*
 * Describes the stored form of an avatar's constant data once, as templates over a transfer kind,
 * and runs that description to build the type tree, to read in either byte order, to write and to
 * convert older data. avatarRoot is the entry and works down through skeletons, poses and the body
 * map; the order of the field calls is the order in the stream. Records met while reading are made
 * with the caller's allocator. After the last field a converting read derives the parts that older
 * versions did not store. The remaining functions create empty records and look up skeleton nodes
 * by identifier.
 */
#include "animation/avatar/AvatarRecords.h"

#include "animation/clips/BlobRecordFields.h"
#include "core/log/Log.h"
#include "serialize/BlobBuilder.h"

#include <cstring>
#include <new>

namespace vireo {

namespace {

// Stored bytes of one element of each offset array (the stream forms carry no padding).
constexpr uint32_t kStoredNodeBytes = 8;
// Five members of four floats and two single words: 5 * 16 + 2 * 4 = 88. These sizes must change
// together with the member functions below.
constexpr uint32_t kStoredFrameBytes = 88;
// Translation, rotation and scale are stored as four floats each: 3 * 16 = 48.
constexpr uint32_t kStoredTransformBytes = 48;
// One transform and two words: 48 + 2 * 4 = 56.
constexpr uint32_t kStoredMarkerBytes = 56;
// One transform, the kind, three indices and four values: 48 + 4 + 12 + 16 = 80.
constexpr uint32_t kStoredBoneRecordBytes = 80;
constexpr uint32_t kStoredWordBytes = 4;

// The body bone weights before they are normalised to sum to one.
constexpr float kHumanBoneWeightTable[kBodyBoneSlotCount] = {
    12.0f, 8.0f, 8.0f, 4.0f, 4.0f, 1.5f, 1.5f, 10.0f, 12.0f, 1.5f, 6.0f, 1.0f,
    1.0f,  3.0f, 3.0f, 2.0f, 2.0f, 0.6f, 0.6f, 0.2f,  0.2f,  0.1f, 0.1f, 0.3f,
};
constexpr float kHumanParameterDefaultA = 0.5f;
constexpr float kHumanParameterDefaultB = 0.05f;

// The names go by position with the parameters array. If kHumanParameterCount grew without a new
// name here, the last entry would be null.
constexpr const char* kHumanParameterNames[kHumanParameterCount] = {
    "parameter0", "parameter1", "parameter2", "parameter3", "parameter4", "parameter5", "parameter6"};

// ---- element members ----

template <typename Kind> void avatarTransformMembers(Kind& kind, BlobTransform& value) {
    blobFloat4(kind, value.translation, "t");
    blobFloat4(kind, value.rotation, "q");
    blobFloat4(kind, value.scale, "s");
}

template <typename Kind> void avatarNodeMembers(Kind& kind, SkeletonNode& node) {
    blobScalar(kind, node.parentIndex, "parent");
    blobScalar(kind, node.frameIndex, "frame");
}

template <typename Kind> void avatarFrameMembers(Kind& kind, JointFrame& frame) {
    blobFloat4(kind, frame.preRotation, "preRotation");
    blobFloat4(kind, frame.postRotation, "postRotation");
    blobFloat4(kind, frame.axisSign, "axisSign");
    // The limits form a nested struct of their own, so the type tree shows them one level below
    // the frame.
    blobStructField(kind, "limit", "LimitRange", &frame.limit, [&] {
        blobFloat4(kind, frame.limit.minimum, "minimum");
        blobFloat4(kind, frame.limit.maximum, "maximum");
    });
    blobScalar(kind, frame.length, "length");
    blobScalar(kind, frame.parametrization, "parametrization");
}

template <typename Kind> void avatarMarkerMembers(Kind& kind, HumanMarkerRecord& marker) {
    blobStructField(kind, "transform", kBlobTransformTypeName, &marker.transform,
                    [&] { avatarTransformMembers(kind, marker.transform); });
    blobScalar(kind, marker.index, "index");
    blobScalar(kind, marker.id, "id");
}

// The small arrays of the record are transferred element by element, each under its own name, so
// they appear as separate fields and not as arrays.
template <typename Kind> void avatarBoneRecordMembers(Kind& kind, HumanBoneRecord& record) {
    static constexpr const char* kIndexNames[3] = {"index0", "index1", "index2"};
    static constexpr const char* kValueNames[4] = {"value0", "value1", "value2", "value3"};
    blobStructField(kind, "transform", kBlobTransformTypeName, &record.transform,
                    [&] { avatarTransformMembers(kind, record.transform); });
    blobScalar(kind, record.kind, "kind");
    for (int i = 0; i < 3; ++i) {
        blobScalar(kind, record.indices[i], kIndexNames[i]);
    }
    for (int i = 0; i < 4; ++i) {
        blobScalar(kind, record.values[i], kValueNames[i]);
    }
}

// ---- offset arrays and pointers ----

template <typename Kind, typename T>
void avatarWordArray(Kind& kind, OffsetArray<T>& array, AnimationAllocator& allocator, const char* name) {
    blobRecordArray<true>(kind, array.data, array.count, allocator, name, primitiveTypeNameOf<T>(),
                          kStoredWordBytes, [](T&) {});
}

// ---- records ----

template <typename Kind>
void avatarSkeleton(Kind& kind, SkeletonBlob& skeleton, AnimationAllocator& allocator) {
    blobRecordArray<false>(kind, skeleton.nodes, skeleton.nodeCount, allocator, "nodes", "Node",
                           kStoredNodeBytes, [&](SkeletonNode& node) { avatarNodeMembers(kind, node); });
    // The identifiers are stored with a count of their own, but the record keeps only nodeCount.
    // The local takes the stored count on reading, so that it can be compared; on writing it is
    // simply the node count.
    uint32_t idCount = skeleton.nodeCount;
    const uint32_t nodeCount = skeleton.nodeCount;
    blobRecordArray<true>(kind, skeleton.nodeIds, idCount, allocator, "ids", kTypeNameUInt32,
                          kStoredWordBytes, [](uint32_t&) {});
    if constexpr (Kind::kIsReading) {
        // With 5 nodes and 3 identifiers, for example, a lookup by node index would run past the
        // identifiers, so neither array is kept and the skeleton ends up with no nodes.
        if (idCount != nodeCount && (skeleton.nodes.isSet() || skeleton.nodeIds.isSet())) {
            // Both arrays are indexed by node: a skeleton whose two counts disagree cannot be used.
            VIREO_REPORT_ERROR("Avatar skeleton: the stored node identifiers and nodes differ in count; the "
                               "skeleton is dropped");
            skeleton.nodeCount = 0;
            skeleton.nodes.set(nullptr);
            skeleton.nodeIds.set(nullptr);
        }
    }
    // The frames are transferred even after the nodes were dropped, because they come next in the
    // stream and the fields after them must be read from the right place.
    blobRecordArray<false>(kind, skeleton.frames, skeleton.frameCount, allocator, "frames", "JointFrame",
                           kStoredFrameBytes, [&](JointFrame& frame) { avatarFrameMembers(kind, frame); });
}

template <typename Kind> void avatarPose(Kind& kind, NodePoseSet& pose, AnimationAllocator& allocator) {
    blobRecordArray<false>(kind, pose.transforms.data, pose.transforms.count, allocator, "transforms",
                           kBlobTransformTypeName, kStoredTransformBytes,
                           [&](BlobTransform& transform) { avatarTransformMembers(kind, transform); });
}

template <typename Kind>
void avatarSkeletonField(Kind& kind, OffsetPointer<SkeletonBlob>& slot, const char* name,
                         AnimationAllocator& allocator) {
    // The first callback makes the record when one has to be created, and the second transfers its
    // members. The pose, hand and human fields follow the same pattern.
    blobPointee(
        kind, slot, name, "Skeleton", [&] { return blobAllocateRecords<SkeletonBlob>(allocator, 1); },
        [&](SkeletonBlob& skeleton) { avatarSkeleton(kind, skeleton, allocator); });
}

template <typename Kind>
void avatarPoseField(Kind& kind, OffsetPointer<NodePoseSet>& slot, const char* name,
                     AnimationAllocator& allocator) {
    blobPointee(
        kind, slot, name, "Pose", [&] { return blobAllocateRecords<NodePoseSet>(allocator, 1); },
        [&](NodePoseSet& pose) { avatarPose(kind, pose, allocator); });
}

template <typename Kind>
void avatarHandField(Kind& kind, OffsetPointer<HandNodeIndexes>& slot, const char* name,
                     AnimationAllocator& allocator) {
    blobPointee(
        kind, slot, name, "Hand", [&] { return blobAllocateRecords<HandNodeIndexes>(allocator, 1); },
        [&](HandNodeIndexes& hand) {
            // The indexes lie inside the hand record itself, with a fixed capacity, so no array is
            // allocated for them.
            uint32_t count = kHandNodeCapacity;
            blobFixedWordArray(kind, count, hand.nodeIndex, kHandNodeCapacity, "nodes");
        });
}

template <typename Kind>
void avatarBodyMap(Kind& kind, BodyMapDescription& human, AnimationAllocator& allocator) {
    // These calls fix the stored layout of the body map. Adding, removing or moving one shifts
    // what follows, so data stored before such a change can no longer be read by the same
    // sequence.
    blobTransform(kind, human.referenceTransform, "referenceTransform");
    avatarSkeletonField(kind, human.skeleton, "skeleton", allocator);
    avatarPoseField(kind, human.nodePoseSet, "pose", allocator);
    avatarHandField(kind, human.firstHand, "firstHand", allocator);
    avatarHandField(kind, human.secondHand, "secondHand", allocator);
    blobRecordArray<false>(kind, human.markers.data, human.markers.count, allocator, "markers", "Marker",
                           kStoredMarkerBytes,
                           [&](HumanMarkerRecord& marker) { avatarMarkerMembers(kind, marker); });
    blobRecordArray<false>(kind, human.boneRecords.data, human.boneRecords.count, allocator, "boneRecords",
                           "BoneRecord", kStoredBoneRecordBytes,
                           [&](HumanBoneRecord& record) { avatarBoneRecordMembers(kind, record); });
    uint32_t count = kBodyBoneSlotCount;
    blobFixedWordArray(kind, count, human.boneNodeIndex, kBodyBoneSlotCount, "boneNodes");
    blobFixedWordArray(kind, count, human.boneWeight, kBodyBoneSlotCount, "boneWeights");
    blobFixedWordArray(kind, count, human.boneRecordIndex, kBodyBoneSlotCount, "boneRecordIndex");
    blobScalar(kind, human.scale, "scale");
    for (uint32_t i = 0; i < kHumanParameterCount; ++i) {
        blobScalar(kind, human.parameters[i], kHumanParameterNames[i]);
    }
    blobScalar(kind, human.hasFirstHand, "hasFirstHand");
    blobScalar(kind, human.hasSecondHand, "hasSecondHand");
    kind.align();
}

// A copy of the main skeleton, pose and an identity node map as the second skeleton, for data stored
// before the second skeleton existed.
void avatarDeriveRootSkeleton(AvatarRootRecord& root, AnimationAllocator& allocator) {
    const SkeletonBlob* source = root.skeleton.get();
    if (source == nullptr) {
        return;
    }
    // The new skeleton gets its own arrays of the same lengths, so the main skeleton and the copy
    // share no memory.
    SkeletonBlob* copy = createSkeletonBlob(source->nodeCount, source->frameCount, allocator);
    if (copy == nullptr) {
        return;
    }
    // The tests for set arrays are part of the loop condition: when the source lacks its nodes or
    // identifiers, nothing is copied.
    for (uint32_t i = 0; i < source->nodeCount && source->nodes.isSet() && source->nodeIds.isSet(); ++i) {
        copy->nodes.get()[i] = source->nodes.get()[i];
        copy->nodeIds.get()[i] = source->nodeIds.get()[i];
    }
    for (uint32_t i = 0; i < source->frameCount && source->frames.isSet(); ++i) {
        copy->frames.get()[i] = source->frames.get()[i];
    }
    root.rootSkeleton.set(copy);
    NodePoseSet* pose = createNodePoseSet(copy, allocator);
    const NodePoseSet* defaults = root.defaultPose.get();
    if (pose != nullptr && defaults != nullptr) {
        // The default pose may have another length than the skeleton. With 10 nodes and 8 stored
        // transforms, 8 are copied and the last two stay as createNodePoseSet made them.
        const uint32_t n = pose->transforms.count < defaults->transforms.count ? pose->transforms.count
                                                                               : defaults->transforms.count;
        for (uint32_t i = 0; i < n; ++i) {
            pose->transforms[i] = defaults->transforms[i];
        }
    }
    root.rootNodePoseSet.set(pose);
    // The copy keeps the node order of the main skeleton, so chain node i is avatar node i.
    if (resizeOffsetArray(root.rootSkeletonNodeMap, source->nodeCount, allocator, true)) {
        for (uint32_t i = 0; i < source->nodeCount; ++i) {
            root.rootSkeletonNodeMap[i] = static_cast<int32_t>(i);
        }
    }
}

// The inverse of humanToAvatarNode, for data stored before it was kept: a later human node wins.
void avatarDeriveAvatarToHuman(AvatarRootRecord& root, AnimationAllocator& allocator) {
    // Follows the same rule as the map built for a run-time definition in AvatarDefinition.cpp,
    // and the two should stay in step. Without a skeleton the map is sized to zero entries.
    const SkeletonBlob* skeleton = root.skeleton.get();
    const uint32_t n = skeleton != nullptr ? skeleton->nodeCount : 0;
    if (!resizeOffsetArray(root.avatarToHumanNode, n, allocator, true)) {
        return;
    }
    // Nodes that no human node maps to keep this -1. For 3 avatar nodes, the map {1, 1, -1} gives
    // {-1, 1, -1}: human node 1 overwrites human node 0.
    for (uint32_t j = 0; j < n; ++j) {
        root.avatarToHumanNode[j] = -1;
    }
    for (uint32_t i = 0; i < root.humanToAvatarNode.count; ++i) {
        const int32_t j = root.humanToAvatarNode[i];
        if (j >= 0 && static_cast<uint32_t>(j) < n) {
            root.avatarToHumanNode[static_cast<uint32_t>(j)] = static_cast<int32_t>(i);
        }
    }
}

template <typename Kind> void avatarRoot(Kind& kind, AvatarRootRecord& root, AnimationAllocator& allocator) {
    // The version is set before any field is transferred; the checks after the last field depend
    // on the version of the data.
    kind.setVersion(kAvatarRootRecordVersion);
    avatarSkeletonField(kind, root.skeleton, "skeleton", allocator);
    avatarPoseField(kind, root.defaultPose, "pose", allocator);
    avatarPoseField(kind, root.secondaryPose, "secondPose", allocator);
    avatarWordArray(kind, root.extraWords, allocator, "boneNameHashes");
    blobPointee(
        kind, root.human, "human", "BodyMap", [&] { return createBodyMapDescription(allocator); },
        [&](BodyMapDescription& human) { avatarBodyMap(kind, human, allocator); });
    avatarWordArray(kind, root.humanToAvatarNode, allocator, "humanToAvatar");
    avatarWordArray(kind, root.avatarToHumanNode, allocator, "avatarToHuman");
    blobScalar(kind, root.rootNodeIndex, "rootNode");
    blobTransform(kind, root.rootTransform, "rootTransform");
    avatarSkeletonField(kind, root.rootSkeleton, "rootSkeleton", allocator);
    avatarPoseField(kind, root.rootNodePoseSet, "rootPose", allocator);
    avatarWordArray(kind, root.rootSkeletonNodeMap, allocator, "rootNodeMap");
    kind.align();
    // Compiled only for a converting kind, so the other transfers take the fields as they are. It
    // has to come after the last field, because the derived parts are built from the skeleton, the
    // default pose and the human map that were just read. Version 1 data can pass both version
    // tests, version 2 data only the second.
    if constexpr (kIsConvertingKind<Kind>) {
        // Without a root-motion node there is no use for a second skeleton, so none is derived.
        if (kind.isVersionAtMost(1) && root.rootNodeIndex != -1) {
            avatarDeriveRootSkeleton(root, allocator);
        }
        const BodyMapDescription* human = root.human.get();
        const SkeletonBlob* humanSkeleton = human != nullptr ? human->skeleton.get() : nullptr;
        // The human skeleton must have at least one node, the same condition by which
        // isHumanoidDefinition calls a definition humanoid.
        if (kind.isVersionAtMost(2) && humanSkeleton != nullptr && humanSkeleton->nodeCount != 0) {
            avatarDeriveAvatarToHuman(root, allocator);
        }
    }
}

} // namespace

// ---- constructors and allocators ----

BodyMapDescription::BodyMapDescription() {
    referenceTransform.scale = kHumanDefaultScale;
    // The table sums to 82.6, so the first weight becomes 12 / 82.6, about 0.145. Since the sum is
    // taken from the table, a changed entry still gives weights that add up to one, but it shifts
    // all the others.
    float total = 0.0f;
    for (float weight : kHumanBoneWeightTable) {
        total += weight;
    }
    for (uint32_t i = 0; i < kBodyBoneSlotCount; ++i) {
        // -1 marks a bone without a node or record. A 0 would instead refer to the first node.
        boneNodeIndex[i] = -1;
        boneWeight[i] = kHumanBoneWeightTable[i] / total;
        boneRecordIndex[i] = -1;
    }
    for (uint32_t i = 0; i < kHumanParameterCount; ++i) {
        // Parameters 0 to 3 get 0.5, parameters 4 and 5 get 0.05 and the last one 0, the same
        // values that AvatarBuildDescription starts with.
        parameters[i] = i < 4 ? kHumanParameterDefaultA : (i < 6 ? kHumanParameterDefaultB : 0.0f);
    }
}

// The functions from here to allocateSkeletonNodes offer the blobAllocateRecords template for one
// record type each, so callers need not include the template's header.
JointFrame* allocateJointFrames(AnimationAllocator& allocator, uint32_t n) {
    return blobAllocateRecords<JointFrame>(allocator, n);
}
BlobTransform* allocateTransforms(AnimationAllocator& allocator, uint32_t n) {
    return blobAllocateRecords<BlobTransform>(allocator, n);
}
HumanMarkerRecord* allocateMarkerRecords(AnimationAllocator& allocator, uint32_t n) {
    return blobAllocateRecords<HumanMarkerRecord>(allocator, n);
}
HumanBoneRecord* allocateBoneRecords(AnimationAllocator& allocator, uint32_t n) {
    return blobAllocateRecords<HumanBoneRecord>(allocator, n);
}
SkeletonNode* allocateSkeletonNodes(AnimationAllocator& allocator, uint32_t n) {
    return blobAllocateRecords<SkeletonNode>(allocator, n);
}

// The nodes and the identifiers are given the same length, which the lookups by node index rely
// on. The caller gets null if any of the allocations fails, so a returned skeleton has all the
// arrays its counts call for.
SkeletonBlob* createSkeletonBlob(uint32_t nodeCount, uint32_t frameCount, AnimationAllocator& allocator) {
    SkeletonBlob* skeleton = blobAllocateRecords<SkeletonBlob>(allocator, 1);
    if (skeleton == nullptr) {
        return nullptr;
    }
    // The record has no count for the identifiers, so the resize works on a local that starts at
    // 0, like the empty array.
    uint32_t idCount = 0;
    if (!blobResizeRecords(skeleton->nodes, skeleton->nodeCount, nodeCount, allocator) ||
        !blobResizeRecords(skeleton->nodeIds, idCount, nodeCount, allocator) ||
        !blobResizeRecords(skeleton->frames, skeleton->frameCount, frameCount, allocator)) {
        return nullptr;
    }
    return skeleton;
}

// The pose is sized to one transform for each node of the skeleton; filling in the values is left
// to the caller. A null skeleton gives a pose without transforms.
NodePoseSet* createNodePoseSet(const SkeletonBlob* skeleton, AnimationAllocator& allocator) {
    NodePoseSet* pose = blobAllocateRecords<NodePoseSet>(allocator, 1);
    if (pose == nullptr) {
        return nullptr;
    }
    const uint32_t n = skeleton != nullptr ? skeleton->nodeCount : 0;
    if (!blobResizeRecords(pose->transforms.data, pose->transforms.count, n, allocator)) {
        return nullptr;
    }
    return pose;
}

BodyMapDescription* createBodyMapDescription(AnimationAllocator& allocator) {
    return blobAllocateRecords<BodyMapDescription>(allocator, 1);
}
HandNodeIndexes* createHandNodeIndexes(AnimationAllocator& allocator) {
    return blobAllocateRecords<HandNodeIndexes>(allocator, 1);
}
AvatarRootRecord* createAvatarRootRecord(AnimationAllocator& allocator) {
    return blobAllocateRecords<AvatarRootRecord>(allocator, 1);
}

// A linear search that returns the first node with the identifier, so with duplicates the lowest
// index wins. A null skeleton or one without identifiers gives -1, the value the node maps use for
// no node, so callers can store the result directly.
int32_t findSkeletonNodeById(const SkeletonBlob* skeleton, uint32_t id) {
    if (skeleton == nullptr || !skeleton->nodeIds.isSet()) {
        return -1;
    }
    for (uint32_t i = 0; i < skeleton->nodeCount; ++i) {
        if (skeleton->nodeIds.get()[i] == id) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// ---- transfers ----

void transferAvatarRootRecord(TypeTreeBuilder& builder, AvatarRootRecord& root,
                              AnimationAllocator& allocator) {
    // The templates above are local to this file, so a new kind of transfer needs its own overload
    // here.
    avatarRoot(builder, root, allocator);
}
void transferAvatarRootRecord(StreamReader& reader, AvatarRootRecord& root, AnimationAllocator& allocator) {
    avatarRoot(reader, root, allocator);
}
void transferAvatarRootRecord(SwappedStreamReader& reader, AvatarRootRecord& root,
                              AnimationAllocator& allocator) {
    avatarRoot(reader, root, allocator);
}
// The root is not const even for writing, because the same template also serves the readers, which
// fill it.
void transferAvatarRootRecord(StreamWriter& writer, AvatarRootRecord& root, AnimationAllocator& allocator) {
    avatarRoot(writer, root, allocator);
}
void transferAvatarRootRecord(ConvertingReader& reader, AvatarRootRecord& root,
                              AnimationAllocator& allocator) {
    // The overload for data of older versions: the derivation steps at the end of avatarRoot are
    // meant for this kind of reader.
    avatarRoot(reader, root, allocator);
}

} // namespace vireo

#pragma once
// The constant records of an avatar: the skeleton (nodes, node identifiers, joint frames), poses, the body
// map of a human avatar with its hand blocks and per-bone records, and the root record that holds them.
// Records refer to each other only by self-relative offsets (OffsetPointer, OffsetArray) and live in the
// owning asset's arena, so a whole constant can be copied as one image and shared by every animator.
//
// In memory the records keep the designed field order; offsets are 64 bits wide here, so the byte
// positions inside a record differ from the designed 32-bit ones. The stored forms keep the design's
// exactly.
//
// Stored form (every stream kind, fields in the listed order): a single record behind a pointer stores
// nothing of its own, only its fields (a missing one is created first); an offset array is its 32-bit count
// and its elements; a fixed array inside its record is its count and that many entries (the writer writes
// the capacity, the reader keeps at most the capacity); the node identifiers carry their own count, which
// must equal the node count. Stored data is checked by validateAvatarRootRecord after reading.

#include "animation/clips/BlobArena.h"
#include "animation/clips/ClipRuntimeConstant.h"

#include <cstdint>

namespace vireo {

class ConvertingReader;
class StreamReader;
class StreamWriter;
class SwappedStreamReader;
class TypeTreeBuilder;

inline constexpr Float4 kJointFrameDefaultRotation{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Float4 kJointLimitDefaultMinimum{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Float4 kJointLimitDefaultMaximum{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Float4 kJointAxisSignDefault{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Float4 kHumanDefaultScale{1.0f, 1.0f, 1.0f, 1.0f};
// The parametrizations a joint frame turns rotations into angles by.
inline constexpr uint32_t kJointSwingAfterTwist = 1;
inline constexpr uint32_t kJointTwistAfterSwing = 2;
inline constexpr uint32_t kJointAngleTriple = 3;

inline constexpr uint32_t kHandNodeCapacity = 15;
inline constexpr uint32_t kBodyBoneSlotCount = 24;
inline constexpr uint32_t kHumanParameterCount = 7;
inline constexpr int32_t kAvatarRootRecordVersion = 3;

struct SkeletonNode {
    int32_t parentIndex = -1;
    int32_t frameIndex = -1;
};

struct alignas(16) JointLimitRange {
    Float4 minimum = kJointLimitDefaultMinimum;
    Float4 maximum = kJointLimitDefaultMaximum;
};

struct alignas(16) JointFrame {
    Float4 preRotation = kJointFrameDefaultRotation;
    Float4 postRotation = kJointFrameDefaultRotation;
    Float4 axisSign = kJointAxisSignDefault;
    JointLimitRange limit;
    float length = 1.0f;
    uint32_t parametrization = kJointAngleTriple;
};

// A new skeleton is all zero: no nodes, no frames. nodes and nodeIds share nodeCount.
struct SkeletonBlob {
    uint32_t nodeCount = 0;
    OffsetPointer<SkeletonNode> nodes;
    OffsetPointer<uint32_t> nodeIds;
    uint32_t frameCount = 0;
    OffsetPointer<JointFrame> frames;
};

// One local transform per skeleton node, in node order.
struct alignas(16) NodePoseSet {
    OffsetArray<BlobTransform> transforms;
};

struct HandNodeIndexes {
    int32_t nodeIndex[kHandNodeCapacity] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

struct alignas(16) HumanMarkerRecord {
    BlobTransform transform;
    uint32_t index = 0xFFFFFFFFu;
    uint32_t id = 0xFFFFFFFFu;
};

struct alignas(16) HumanBoneRecord {
    BlobTransform transform;
    uint32_t kind = 1;
    uint32_t indices[3] = {};
    float values[4] = {};
};

struct alignas(16) BodyMapDescription {
    BodyMapDescription();

    BlobTransform referenceTransform;
    OffsetPointer<SkeletonBlob> skeleton;
    OffsetPointer<NodePoseSet> nodePoseSet;
    OffsetPointer<HandNodeIndexes> firstHand;
    OffsetPointer<HandNodeIndexes> secondHand;
    OffsetArray<HumanMarkerRecord> markers;
    OffsetArray<HumanBoneRecord> boneRecords;
    int32_t boneNodeIndex[kBodyBoneSlotCount];
    float boneWeight[kBodyBoneSlotCount];
    int32_t boneRecordIndex[kBodyBoneSlotCount];
    float scale = 1.0f;
    float parameters[kHumanParameterCount];
    uint8_t hasFirstHand = 0;
    uint8_t hasSecondHand = 0;
};

struct alignas(16) AvatarRootRecord {
    AvatarRootRecord() = default;

    OffsetPointer<SkeletonBlob> skeleton;
    OffsetPointer<NodePoseSet> defaultPose;
    OffsetPointer<NodePoseSet> secondaryPose;
    OffsetArray<uint32_t> extraWords;
    OffsetPointer<BodyMapDescription> human;
    OffsetArray<int32_t> humanToAvatarNode;
    OffsetArray<int32_t> avatarToHumanNode;
    int32_t rootNodeIndex = -1;
    BlobTransform rootTransform;
    OffsetPointer<SkeletonBlob> rootSkeleton;
    OffsetPointer<NodePoseSet> rootNodePoseSet;
    OffsetArray<int32_t> rootSkeletonNodeMap;
};

// ---- arrays with default contents ----

// n default elements at alignment 16 from the allocator; null for n = 0, for a size the allocator cannot
// represent and when the allocator fails.
JointFrame* allocateJointFrames(AnimationAllocator& allocator, uint32_t n);
BlobTransform* allocateTransforms(AnimationAllocator& allocator, uint32_t n);
HumanMarkerRecord* allocateMarkerRecords(AnimationAllocator& allocator, uint32_t n);
HumanBoneRecord* allocateBoneRecords(AnimationAllocator& allocator, uint32_t n);
SkeletonNode* allocateSkeletonNodes(AnimationAllocator& allocator, uint32_t n);

// A skeleton of nodeCount nodes {-1, -1}, nodeCount identifiers (0) and frameCount default frames; null
// when the allocator fails.
SkeletonBlob* createSkeletonBlob(uint32_t nodeCount, uint32_t frameCount, AnimationAllocator& allocator);
// A pose with one default transform per node of the skeleton (none for a null skeleton).
NodePoseSet* createNodePoseSet(const SkeletonBlob* skeleton, AnimationAllocator& allocator);
BodyMapDescription* createBodyMapDescription(AnimationAllocator& allocator);
HandNodeIndexes* createHandNodeIndexes(AnimationAllocator& allocator);
AvatarRootRecord* createAvatarRootRecord(AnimationAllocator& allocator);

// The index of the first node whose identifier is id, or -1.
int32_t findSkeletonNodeById(const SkeletonBlob* skeleton, uint32_t id);

// ---- transfers ----

// The root record's fields (inside the node its caller opened), every record below it created from the
// allocator where the slot is empty.
void transferAvatarRootRecord(TypeTreeBuilder& builder, AvatarRootRecord& root,
                              AnimationAllocator& allocator);
void transferAvatarRootRecord(StreamReader& reader, AvatarRootRecord& root, AnimationAllocator& allocator);
void transferAvatarRootRecord(SwappedStreamReader& reader, AvatarRootRecord& root,
                              AnimationAllocator& allocator);
void transferAvatarRootRecord(StreamWriter& writer, AvatarRootRecord& root, AnimationAllocator& allocator);
void transferAvatarRootRecord(ConvertingReader& reader, AvatarRootRecord& root,
                              AnimationAllocator& allocator);

inline constexpr char kAvatarRootRecordTypeName[] = "AvatarConstant";

// Null when every count, index and link of the constant is consistent: nodes and identifiers of one count,
// parent indices inside the skeleton and free of cycles, frame indices inside the frames, the node maps,
// bone and hand node indices, bone record indices and the root node index inside what they index. Else
// the text of the first damage found.
const char* findAvatarRecordDamage(const AvatarRootRecord& root);

// Lays the constant under root out as one image (the root first, then every record it reaches, depth
// first in field order), copies the image into the allocator (alignment 16) and returns the copy with its
// byte size; null when the allocator fails.
AvatarRootRecord* buildAvatarRootRecordImage(const AvatarRootRecord& root, AnimationAllocator& allocator,
                                             uint32_t& sizeOut);

} // namespace vireo

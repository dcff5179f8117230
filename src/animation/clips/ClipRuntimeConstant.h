#pragma once
// The prebuilt constant of a clip for the animator: the clip's curves in packed form, the descriptors of
// the values they animate, a reference pose, transforms and scalars of the motion as a whole, an index
// table and flags. The content tools make it; the engine only loads, keeps and writes it back, so its
// fields are stored as they are. It lives in the clip's arena with everything its transfer allocates.
//
// Stored form (version 2): the pose (a transform, two float4, a fixed array of 4 transform-and-scalars
// records, two transform-and-float-array records, a fixed array of 52 floats), five transforms, a float4,
// the curve data (word array and its tail word, scalar array record, float array, value descriptors), the
// start and stop time, four scalars, the index table (a fixed array of 134 ints), the ranges (pairs of
// floats) and ten flag bytes, then alignment to 4. A fixed array is stored as its count and that many
// elements; it is written with its full capacity. A stored count above the capacity keeps the capacity's
// elements and skips the others; counts the bytes cannot hold are refused before anything is sized.

#include "animation/clips/BlobArena.h"

#include <cstdint>

namespace vireo {

class ConvertingReader;
class ReferenceRemapper;
class StreamReader;
class StreamWriter;
class SwappedStreamReader;
class TypeTreeBuilder;

struct alignas(16) Float4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// The default rotation (the identity quaternion) and scale (one) of the constant's transforms.
inline constexpr Float4 kBlobIdentityRotation{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Float4 kBlobUnitScale{1.0f, 1.0f, 1.0f, 1.0f};

struct alignas(16) BlobTransform {
    Float4 translation{};
    Float4 rotation = kBlobIdentityRotation;
    Float4 scale = kBlobUnitScale;
};

struct FloatPair {
    float first = 0.0f;
    float second = 0.0f;
};

struct FourWordRecord {
    uint32_t words[4] = {0, 0, 10, 0};
};

inline constexpr uint32_t kTransformFloatArrayCapacity = 20;
inline constexpr uint32_t kPoseScalarRecordCapacity = 4;
inline constexpr uint32_t kPoseFloatCapacity = 52;
inline constexpr uint32_t kClipIndexTableCapacity = 134;
inline constexpr uint32_t kClipFlagCount = 10;
// The eighth flag starts true.
inline constexpr uint32_t kClipFlagInitiallySet = 7;
inline constexpr int32_t kClipRuntimeConstantVersion = 2;

// 144 bytes: its values array keeps no count (it is always written whole; a read counts what it took in
// a count word of its own).
struct alignas(16) TransformFloatArrayRecord {
    BlobTransform transform;
    float values[kTransformFloatArrayCapacity] = {};
    float scalars[4] = {};
};

struct alignas(16) TransformScalarRecord {
    BlobTransform transform;
    float first = 0.0f;
    float second = 0.0f;
};

struct alignas(16) PoseRecord {
    BlobTransform transform;
    Float4 first{};
    Float4 second{};
    uint32_t scalarRecordCount = kPoseScalarRecordCapacity;
    TransformScalarRecord scalarRecords[kPoseScalarRecordCapacity];
    TransformFloatArrayRecord floatArrays[2];
    uint32_t floatCount = kPoseFloatCapacity;
    float floats[kPoseFloatCapacity] = {};
};

struct WordArrayRecord {
    OffsetArray<uint32_t> data;
    uint32_t tail = 0;
};

struct ScalarArrayRecord {
    int32_t signedWord = 0;
    uint32_t unsignedWord = 0;
    float sampleRate = 0.0f;
    float scalar = 0.0f;
    OffsetArray<float> values;
};

// One descriptor per animated value: word 0 a path or attribute hash, word 1 the value kind.
struct ValueDescriptorList {
    OffsetArray<FourWordRecord> descriptors;
};

struct ClipCurveData {
    WordArrayRecord words;
    ScalarArrayRecord scalars;
    OffsetArray<float> floats;
    OffsetPointer<ValueDescriptorList> descriptors;
};

// The curve-data record (the design's 64-byte record; here its offsets are 64-bit, so it is sizeof bytes at
// its own alignment) zero-filled from the allocator; null when the allocator has no room.
ClipCurveData* allocateZeroedRecord64(AnimationAllocator& allocator);
// Zero-fills a curve-data record in place: the default element its type tree describes.
void constructZeroedRecord64(ClipCurveData& record);

struct alignas(16) ClipRuntimeConstant {
    ClipRuntimeConstant();

    PoseRecord pose;
    BlobTransform transforms[5];
    Float4 vector{};
    OffsetPointer<ClipCurveData> curveData;
    float startTime = 0.0f;
    float stopTime = 1.0f;
    float scalars[4] = {};
    uint32_t indexCount = kClipIndexTableCapacity;
    int32_t indexTable[kClipIndexTableCapacity];
    OffsetArray<FloatPair> ranges;
    uint8_t flags[kClipFlagCount] = {};
};

// What the animator reads the constant's fields as (the clip's motion data):
//   pose                   the loop delta pose, the humanoid pose difference that closes the clip's loop
//   transforms             the body reference, the two foot references, the root at start and at stop
//   curveData              the curve set: the key stream with the streamed curve count S as its tail word;
//                          the dense part (frame count F as the signed word, dense curve count D as the
//                          unsigned word, sample rate, begin time, F x D samples frame-major); the constants
//   scalars                the orientation offset (degrees), height offset, cycle offset
//   indexTable             the curve of each of the 134 human channels, or -1
//   ranges                 each curve's value at the start and at the stop time
//   flags                  the ten motion options below
inline constexpr uint32_t kClipBodyReference = 0;
inline constexpr uint32_t kClipFootReference0 = 1;
inline constexpr uint32_t kClipFootReference1 = 2;
inline constexpr uint32_t kClipRootStart = 3;
inline constexpr uint32_t kClipRootStop = 4;
inline constexpr uint32_t kClipOrientationOffset = 0;
inline constexpr uint32_t kClipHeightOffset = 1;
inline constexpr uint32_t kClipCycleOffset = 2;
inline constexpr uint32_t kClipFlagMirror = 0;
inline constexpr uint32_t kClipFlagLoopTime = 1;
inline constexpr uint32_t kClipFlagLoopPose = 2;
inline constexpr uint32_t kClipFlagLockRotation = 3;
inline constexpr uint32_t kClipFlagLockHeight = 4;
inline constexpr uint32_t kClipFlagLockHorizontal = 5;
inline constexpr uint32_t kClipFlagOrientationRelativeToStart = 6;
inline constexpr uint32_t kClipFlagHeightRelativeToStart = 7;
inline constexpr uint32_t kClipFlagHorizontalRelativeToStart = 8;
inline constexpr uint32_t kClipFlagHeightFromFeet = 9;
// The bytes of a key stream frame's head (time, key count) and of one key (curve, four coefficients).
inline constexpr uint32_t kClipStreamFrameHeadBytes = 8;
inline constexpr uint32_t kClipStreamKeyBytes = 20;

// S + D + C of the curve set (0 without one).
uint32_t clipCurveSetCurveCount(const ClipCurveData* data);
// Null when the constant's curve set can be sampled safely: a dense frame count of 0 or more whose F x D
// samples are present, a key stream of whole frames (each key's curve below S) and channel curve indices
// of -1 or below the curve count; else the text of the first damage found.
const char* findClipCurveDataDamage(const ClipRuntimeConstant& constant);

// The transfers of the constant's fields (inside the node the caller opened); blob storage comes from
// allocator. Reading into a constant that already exists reuses it.
void transferClipRuntimeConstant(TypeTreeBuilder& builder, ClipRuntimeConstant& constant,
                                 AnimationAllocator& allocator);
void transferClipRuntimeConstant(StreamReader& reader, ClipRuntimeConstant& constant,
                                 AnimationAllocator& allocator);
void transferClipRuntimeConstant(SwappedStreamReader& reader, ClipRuntimeConstant& constant,
                                 AnimationAllocator& allocator);
void transferClipRuntimeConstant(StreamWriter& writer, ClipRuntimeConstant& constant,
                                 AnimationAllocator& allocator);
void transferClipRuntimeConstant(ConvertingReader& reader, ClipRuntimeConstant& constant,
                                 AnimationAllocator& allocator);
inline void transferClipRuntimeConstant(ReferenceRemapper&, ClipRuntimeConstant&, AnimationAllocator&) {}

inline constexpr char kClipRuntimeConstantTypeName[] = "ClipConstant";

} // namespace vireo

#pragma once
// Stored forms of the vector and quaternion keyframe curves (a clip's position, scale and rotation curves)
// in every transfer kind. They share the float curve's field and type names; only the key element differs:
//   keys      the key count (32 bits), then each key: time, value, inSlope, outSlope (3 or 4 floats each)
//   preWrapMode, postWrapMode   32-bit signed
// Version 2 is declared on the curve node. Reads leave both evaluation caches empty.
//
// Counts come from outside: they are checked against the bytes present before the keys are sized. In the
// reader's resident mode the stream holds (count, offset) and the keys are borrowed from the resident
// block as they are; a byte-swapped resident block is copied into the curve's own storage and swapped
// there (the resident bytes are never used in the wrong order), and a resident range that is not there
// leaves the curve without keys.

#include "math/AnimationCurve.h"

#include <cstdint>

namespace vireo {

class ConvertingReader;
class ReferenceRemapper;
class StreamReader;
class StreamWriter;
class SwappedStreamReader;
class TypeTreeBuilder;

inline constexpr char kVector3KeyframeTypeName[] = "Vector3Keyframe";
inline constexpr char kQuaternionKeyframeTypeName[] = "QuaternionKeyframe";
inline constexpr char kCurveKeysFieldName[] = "keys";
inline constexpr char kCurvePreWrapFieldName[] = "preWrapMode";
inline constexpr char kCurvePostWrapFieldName[] = "postWrapMode";
inline constexpr uint32_t kStoredVector3KeyframeBytes = 40;
inline constexpr uint32_t kStoredQuaternionKeyframeBytes = 52;

static_assert(sizeof(Vector3Keyframe) == kStoredVector3KeyframeBytes, "vector keys have no gaps");
static_assert(sizeof(QuaternionKeyframe) == kStoredQuaternionKeyframeBytes, "quaternion keys have no gaps");

// The members of the curve node the caller opened.
void transferVectorCurve(TypeTreeBuilder& builder, Vector3Curve& curve);
void transferVectorCurve(StreamReader& reader, Vector3Curve& curve);
void transferVectorCurve(SwappedStreamReader& reader, Vector3Curve& curve);
void transferVectorCurve(StreamWriter& writer, Vector3Curve& curve);
void transferVectorCurve(ConvertingReader& reader, Vector3Curve& curve);
inline void transferVectorCurve(ReferenceRemapper&, Vector3Curve&) {}

void transferVectorCurve(TypeTreeBuilder& builder, QuaternionCurve& curve);
void transferVectorCurve(StreamReader& reader, QuaternionCurve& curve);
void transferVectorCurve(SwappedStreamReader& reader, QuaternionCurve& curve);
void transferVectorCurve(StreamWriter& writer, QuaternionCurve& curve);
void transferVectorCurve(ConvertingReader& reader, QuaternionCurve& curve);
inline void transferVectorCurve(ReferenceRemapper&, QuaternionCurve&) {}

// Copies a curve: caches, keys into exact-size storage of the source's label (also when the source
// borrows its keys), wrap modes.
template <typename T> void copyCurve(AnimationCurve<T>& destination, const AnimationCurve<T>& source) {
    destination.cache = source.cache;
    destination.clampCache = source.clampCache;
    destination.keys.freeStorage();
    destination.keys.setLabel(source.keys.label());
    destination.keys.reserve(source.keys.size());
    for (const auto& key : source.keys) {
        destination.keys.pushBack(key);
    }
    destination.preWrapMode = source.preWrapMode;
    destination.postWrapMode = source.postWrapMode;
}

} // namespace vireo

#pragma once
// The records of a clip, one per animated property: rotation, position and scale curves by transform path,
// float curves of any property (path, attribute, class and script), object-reference curves that switch an
// object-valued property at key times, compressed rotation curves (their stored alternative), the compiled
// binding keys, and the clip's timed script calls (AnimationEvent).
//
// Stored forms (strings are followed by alignment to 4):
//   rotation, position, scale   curve, path
//   float curve                 curve, attribute, path, classId, script
//   object-reference curve      keys (time, reference), attribute, path, classId, script
//   binding key                 path, attribute, script, classId (16 bits), customKind, isObjectReference
//   compressed rotation         path, times, values, slopes, preWrap, postWrap
//   event                       time, functionName, stringParameter (named as array elements are), object
//                               parameter, float, int, messageOptions
// bindingKeyHash is not stored. Arrays of plain elements (object-reference keys, binding keys) are read
// as a whole; in the reader's resident mode they are borrowed from the resident block in their in-memory
// form (8 and 16 bytes), copied and swapped into owned storage for a swapped reader.

#include "animation/binding/PropertyBindingKey.h"
#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/objects/ObjectReference.h"
#include "gfx/mesh/CompressedRotationCurve.h"
#include "math/AnimationCurve.h"

#include <cstdint>

namespace vireo {

class AnimationState;
class ConvertingReader;
class ReferenceRemapper;
class StreamReader;
class StreamWriter;
class SwappedStreamReader;
class TypeTreeBuilder;

struct QuaternionCurveRecord {
    QuaternionCurveRecord() : curve(kMemLabelScriptHandlers) {}

    String path;
    QuaternionCurve curve;
    // The older component's cached key hash (never 0 once computed); not stored.
    int32_t bindingKeyHash = 0;
};

struct Vector3CurveRecord {
    Vector3CurveRecord() : curve(kMemLabelScriptHandlers) {}

    String path;
    Vector3Curve curve;
    int32_t bindingKeyHash = 0;
};

struct FloatCurveRecord {
    FloatCurveRecord() : curve(kMemLabelScriptHandlers) {}

    String path;
    String attribute;
    int32_t classId = 0;
    ObjectReference script{0};
    KeyframeCurve curve;
    int32_t bindingKeyHash = 0;
};

struct ObjectReferenceKeyframe {
    float time = 0.0f;
    ObjectReference value{0};
};
static_assert(sizeof(ObjectReferenceKeyframe) == 8, "an object-reference key is 8 bytes in memory");

struct ObjectReferenceCurveRecord {
    ObjectReferenceCurveRecord() : keys(kMemLabelScriptHandlers) {}

    String path;
    String attribute;
    int32_t classId = 0;
    ObjectReference script{0};
    DynamicArray<ObjectReferenceKeyframe> keys;
};

using CompressedRotationCurveRecord = CompressedRotationCurve;

struct AnimationEvent {
    float time = 0.0f;
    String functionName;
    String stringParameter;
    ObjectReference objectParameter{0};
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    // The state whose playback fires the event, set only while its method runs; not stored.
    AnimationState* firingState = nullptr;
};

// Record transfers, one set per kind (inside the element node the caller opened).
#define VIREO_CLIP_RECORD_TRANSFERS(Record)                                                                  \
    void transferClipRecord(TypeTreeBuilder& kind, Record& record);                                          \
    void transferClipRecord(StreamReader& kind, Record& record);                                             \
    void transferClipRecord(SwappedStreamReader& kind, Record& record);                                      \
    void transferClipRecord(StreamWriter& kind, Record& record);                                             \
    void transferClipRecord(ConvertingReader& kind, Record& record);                                         \
    void transferClipRecord(ReferenceRemapper& kind, Record& record)

VIREO_CLIP_RECORD_TRANSFERS(QuaternionCurveRecord);
VIREO_CLIP_RECORD_TRANSFERS(Vector3CurveRecord);
VIREO_CLIP_RECORD_TRANSFERS(FloatCurveRecord);
VIREO_CLIP_RECORD_TRANSFERS(ObjectReferenceCurveRecord);
VIREO_CLIP_RECORD_TRANSFERS(CompressedRotationCurveRecord);
VIREO_CLIP_RECORD_TRANSFERS(AnimationEvent);
VIREO_CLIP_RECORD_TRANSFERS(PropertyBindingKey);
VIREO_CLIP_RECORD_TRANSFERS(ObjectReferenceKeyframe);
#undef VIREO_CLIP_RECORD_TRANSFERS

// The stored type name of each record, and the fewest bytes one takes in a stream (for count checks).
template <typename Record> struct ClipRecordTraits;
template <> struct ClipRecordTraits<QuaternionCurveRecord> {
    static constexpr const char* kTypeName = "QuaternionCurve";
    static constexpr uint32_t kMinimumBytes = 16;
};
template <> struct ClipRecordTraits<Vector3CurveRecord> {
    static constexpr const char* kTypeName = "Vector3Curve";
    static constexpr uint32_t kMinimumBytes = 16;
};
template <> struct ClipRecordTraits<FloatCurveRecord> {
    static constexpr const char* kTypeName = "FloatCurve";
    static constexpr uint32_t kMinimumBytes = 32;
};
template <> struct ClipRecordTraits<ObjectReferenceCurveRecord> {
    static constexpr const char* kTypeName = "PPtrCurve";
    static constexpr uint32_t kMinimumBytes = 24;
};
template <> struct ClipRecordTraits<CompressedRotationCurveRecord> {
    static constexpr const char* kTypeName = "CompressedAnimationCurve";
    static constexpr uint32_t kMinimumBytes = 48;
};
template <> struct ClipRecordTraits<PropertyBindingKey> {
    static constexpr const char* kTypeName = "GenericBinding";
    static constexpr uint32_t kMinimumBytes = 20;
};
template <> struct ClipRecordTraits<ObjectReferenceKeyframe> {
    static constexpr const char* kTypeName = "PPtrKeyframe";
    static constexpr uint32_t kMinimumBytes = 12;
};
template <> struct ClipRecordTraits<AnimationEvent> {
    static constexpr const char* kTypeName = "AnimationEvent";
    static constexpr uint32_t kMinimumBytes = 28;
};

} // namespace vireo

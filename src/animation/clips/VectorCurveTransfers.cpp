/*
 * Serialises vector and quaternion curves for five kinds of transfer, with one template per kind
 * and thin overloads that pick it. The type tree describes the layout, the plain reader and writer
 * move it directly, and the converting reader finds fields by name. All of them handle the keys
 * first, then the pre-wrap and post-wrap modes, and a change to that layout has to be made in
 * each. Both reading paths clear the curve's caches at the end.
 */
#include "animation/clips/VectorCurveTransfers.h"

#include "animation/clips/ClipStreamValues.h"
#include "serialize/ConvertingReader.h"
#include "serialize/CurveTransfers.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"
#include "serialize/ValueTypeTransfers.h"

namespace vireo {

namespace {

constexpr uint32_t kVectorCurveMemberFlags = 1;
// Shared by the type tree and the converting reader, so the names written into the description are
// the ones looked up later. The order follows the key's layout.
constexpr const char* kVectorKeyMemberNames[4] = {"time", "value", "inSlope", "outSlope"};

template <typename T> struct VectorKeyTraits;
template <> struct VectorKeyTraits<Vector3> {
    static constexpr const char* kElementTypeName = kVector3KeyframeTypeName;
    static constexpr const char* kValueTypeName = kVector3TypeName;
};
template <> struct VectorKeyTraits<Quaternion> {
    static constexpr const char* kElementTypeName = kQuaternionKeyframeTypeName;
    static constexpr const char* kValueTypeName = kVector4TypeName;
};

template <typename T> void vectorCurveTypeTree(TypeTreeBuilder& builder, AnimationCurve<T>& curve) {
    builder.setVersion(kKeyframeCurveVersion);
    builder.beginNode(kCurveKeysFieldName, kVectorTypeName, &curve.keys, 0);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, kVectorCurveMemberFlags);
    // One sample key describes the element type, so the tree has the same shape for an empty
    // curve.
    static AnimationKey<T> prototype{};
    builder.beginNode(kArrayElementName, VectorKeyTraits<T>::kElementTypeName, &prototype, 0);
    builder.addLeaf(kVectorKeyMemberNames[0], kTypeNameFloat, &prototype.time, 4, 0);
    T* members[3] = {&prototype.value, &prototype.inSlope, &prototype.outSlope};
    for (int i = 0; i < 3; ++i) {
        builder.beginNode(kVectorKeyMemberNames[i + 1], VectorKeyTraits<T>::kValueTypeName, members[i], 0);
        if constexpr (std::is_same_v<T, Vector3>) {
            transferValueTypeTree(builder, *members[i]);
        } else {
            // A quaternion is described as a plain four-float vector, matching its value type
            // name; the values in shape do not matter.
            Vector4 shape{};
            transferValueTypeTree(builder, shape);
        }
        builder.endNode();
    }
    // The nodes close from the inside out: the key element, then the array, then the field that
    // holds it.
    builder.endNode();
    builder.endNodeVariableSize();
    builder.endNode();
    builder.addLeaf(kCurvePreWrapFieldName, kTypeNameSInt32, &curve.preWrapMode, 4, kVectorCurveMemberFlags);
    builder.addLeaf(kCurvePostWrapFieldName, kTypeNameSInt32, &curve.postWrapMode, 4,
                    kVectorCurveMemberFlags);
}

template <typename T> void vectorCurveRead(StreamReader& reader, AnimationCurve<T>& curve, bool swapped) {
    clipReadWordArray(reader, curve.keys, swapped);
    // The wrap modes are read as raw words so that they can be byte-swapped before they are taken
    // as signed numbers.
    uint32_t words[2] = {0, 0};
    reader.readValue(words[0]);
    reader.readValue(words[1]);
    if (swapped) {
        clipSwapWords(words, 2);
    }
    curve.preWrapMode = static_cast<int32_t>(words[0]);
    curve.postWrapMode = static_cast<int32_t>(words[1]);
    curve.invalidateCache();
}

// Has to write in exactly the order vectorCurveRead consumes, since no names or markers are
// written here to resynchronise a reader.
template <typename T> void vectorCurveWrite(StreamWriter& writer, AnimationCurve<T>& curve) {
    clipWriteWordArray(writer, curve.keys);
    clipTransferValue(writer, curve.preWrapMode);
    clipTransferValue(writer, curve.postWrapMode);
}

template <typename T> void vectorCurveConvertValue(ConvertingReader& reader, T& value, const char* name) {
    if constexpr (std::is_same_v<T, Vector3>) {
        transferValueField(reader, value, name);
    } else {
        // The transfer works on a four-float copy. It starts from the current value, so a part the
        // reader leaves alone is written back unchanged.
        Vector4 v{value.x, value.y, value.z, value.w};
        transferValueField(reader, v, name);
        value = Quaternion{v.x, v.y, v.z, v.w};
    }
}

template <typename T> void vectorCurveConvertKey(ConvertingReader& reader, AnimationKey<T>& key) {
    reader.transferFloat(&key.time, kVectorKeyMemberNames[0]);
    vectorCurveConvertValue(reader, key.value, kVectorKeyMemberNames[1]);
    vectorCurveConvertValue(reader, key.inSlope, kVectorKeyMemberNames[2]);
    vectorCurveConvertValue(reader, key.outSlope, kVectorKeyMemberNames[3]);
}

template <typename T> void vectorCurveConvertingRead(ConvertingReader& reader, AnimationCurve<T>& curve) {
    reader.setVersion(kKeyframeCurveVersion);
    // If the stored data has no key field, the curve keeps its present keys and only the wrap
    // modes are still looked up. endField belongs inside the branch because it pairs with a field
    // that was opened.
    if (reader.beginField(kCurveKeysFieldName, kVectorTypeName, nullptr, true) != kFieldMissing) {
        // The array is sized first, and then each key is either read field by field or handed
        // whole to a converter. The callbacks index curve.keys on every call, so they hold no
        // pointer from before the resize.
        transferArrayConvertingRead(
            reader, VectorKeyTraits<T>::kElementTypeName, true,
            [&](uint32_t count) { curve.keys.resize(count, AnimationKey<T>{}); },
            [&](uint32_t k) { vectorCurveConvertKey(reader, curve.keys[k]); },
            [&](uint32_t k, TypeConverterFn converter) { converter(&curve.keys[k], reader); });
        reader.endField();
    }
    reader.transferInt32(&curve.preWrapMode, kCurvePreWrapFieldName);
    reader.transferInt32(&curve.postWrapMode, kCurvePostWrapFieldName);
    curve.invalidateCache();
}

} // namespace

void transferVectorCurve(TypeTreeBuilder& builder, Vector3Curve& curve) {
    vectorCurveTypeTree(builder, curve);
}
void transferVectorCurve(StreamReader& reader, Vector3Curve& curve) {
    vectorCurveRead(reader, curve, false);
}
// The reader's static type selects the byte swapping: this overload differs from the plain one
// just in the flag it passes, so a swapped reader must not be passed here as a plain StreamReader.
void transferVectorCurve(SwappedStreamReader& reader, Vector3Curve& curve) {
    vectorCurveRead(reader, curve, true);
}
void transferVectorCurve(StreamWriter& writer, Vector3Curve& curve) {
    vectorCurveWrite(writer, curve);
}
void transferVectorCurve(ConvertingReader& reader, Vector3Curve& curve) {
    vectorCurveConvertingRead(reader, curve);
}

void transferVectorCurve(TypeTreeBuilder& builder, QuaternionCurve& curve) {
    vectorCurveTypeTree(builder, curve);
}
void transferVectorCurve(StreamReader& reader, QuaternionCurve& curve) {
    vectorCurveRead(reader, curve, false);
}
void transferVectorCurve(SwappedStreamReader& reader, QuaternionCurve& curve) {
    vectorCurveRead(reader, curve, true);
}
void transferVectorCurve(StreamWriter& writer, QuaternionCurve& curve) {
    vectorCurveWrite(writer, curve);
}
void transferVectorCurve(ConvertingReader& reader, QuaternionCurve& curve) {
    vectorCurveConvertingRead(reader, curve);
}

} // namespace vireo

/*
 * Splits a rotation curve's keys into separate time, value and slope lists, packs each one, and
 * rebuilds the keys from them. Decompressing first compares the stored counts, then lets the times
 * create the keys that the values and slopes fill in. The target's wrap modes and path are written
 * last, on success and failure alike. One transfer template serves the three stream types, and its
 * field order has to match the type tree declared at the end.
 */
#include "gfx/mesh/CompressedRotationCurve.h"

#include "core/log/Log.h"
#include "gfx/mesh/MeshStreamValues.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// The comparison is exact, so a NaN component makes a quaternion differ even from itself, and its
// curve then takes the long slope form.
bool sameQuaternion(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

void storeQuaternion(float* out, const Quaternion& q) {
    out[0] = q.x;
    out[1] = q.y;
    out[2] = q.z;
    out[3] = q.w;
}

Quaternion loadQuaternion(const float* in) {
    return Quaternion{in[0], in[1], in[2], in[3]};
}

bool slopesAreShared(const QuaternionCurve& curve) {
    for (const QuaternionKeyframe& key : curve.keys) {
        if (!sameQuaternion(key.inSlope, key.outSlope)) {
            return false;
        }
    }
    return true;
}

// Lays the slopes out as n in-slopes followed by n out-slopes, so that the shared case can store
// just the first half. With n = 2 that is 16 floats with the out-slopes starting at float 8;
// shared slopes pack floats 0 to 7 only.
void packSlopes(QuantizedFloatArray& out, const QuaternionCurve& curve) {
    const size_t n = curve.keys.size();
    DynamicArray<float> slopes(kMemLabelTemp);
    slopes.resize(8 * n);
    for (size_t i = 0; i < n; ++i) {
        storeQuaternion(slopes.data() + 4 * i, curve.keys[i].inSlope);
        storeQuaternion(slopes.data() + 4 * (n + i), curve.keys[i].outSlope);
    }
    const size_t stored = slopesAreShared(curve) ? 4 * n : 8 * n;
    out.pack(slopes.data(), 1, 4, static_cast<int32_t>(stored), kRotationCurveSlopeBits, false);
}

// The stored counts describe n keys and every array's bytes hold its count.
bool describesTheSameKeys(const CompressedRotationCurve& record) {
    // Widened to 64 bits so that 4 * n and 8 * n cannot wrap for a large stored count.
    const uint64_t n = record.values.count;
    if (record.times.count != n || (record.slopes.count != 4 * n && record.slopes.count != 8 * n)) {
        VIREO_REPORT_ERROR("Compressed rotation curve: its times, values and slopes describe different keys");
        return false;
    }
    if (!record.times.isConsistent() || !record.values.isConsistent() || !record.slopes.isConsistent()) {
        VIREO_REPORT_ERROR("Compressed rotation curve: a packed array needs more bytes than are stored");
        return false;
    }
    return true;
}

// decompress calls this after the keys were refilled or cleared, so the invalidation covers the
// new keys as well as the new wrap modes.
void setWrapModes(const CompressedRotationCurve& record, NamedRotationCurve& target) {
    target.curve.preWrapMode = record.preInfinity;
    target.curve.invalidateCache();
    target.curve.postWrapMode = record.postInfinity;
    target.curve.invalidateCache();
    target.path = record.path;
}

template <typename Kind> void transferCurve(Kind& kind, CompressedRotationCurve& curve) {
    transferStringField(kind, curve.path, "path");
    transferBitPackedArray(kind, curve.times);
    transferBitPackedArray(kind, curve.values);
    transferBitPackedArray(kind, curve.slopes);
    meshTransferValue(kind, curve.preInfinity);
    meshTransferValue(kind, curve.postInfinity);
}

} // namespace

void packKeyTimes(BitPackedIntArray& out, const QuaternionCurve& curve) {
    const size_t n = curve.keys.size();
    // Starting the minimum at 0 measures a curve without negative times from 0, while a negative
    // smallest time becomes step 0, which keeps the steps from going negative.
    float smallest = 0.0f;
    for (const QuaternionKeyframe& key : curve.keys) {
        smallest = std::min(smallest, key.time);
    }
    DynamicArray<uint32_t> differences(kMemLabelTemp);
    differences.resize(n);
    uint32_t previous = 0;
    for (size_t i = 0; i < n; ++i) {
        const long double steps = (static_cast<long double>(curve.keys[i].time) - smallest) *
                                  static_cast<long double>(kRotationCurveTimeSteps);
        // The cast truncates to whole steps: key times 0.5 and 1.25 give steps 50000 and 125000,
        // stored as the differences 50000 and 75000.
        const auto step = static_cast<uint32_t>(static_cast<int64_t>(steps));
        // A key earlier than its predecessor stores the 32-bit two's complement of its negative difference.
        differences[i] = step - previous;
        previous = step;
    }
    out.packU32(differences.data(), static_cast<uint32_t>(n));
}

bool unpackKeyTimes(const BitPackedIntArray& in, QuaternionCurve& curve) {
    DynamicArray<uint32_t> differences(kMemLabelTemp);
    differences.resize(in.count);
    if (!in.unpackU32(differences.data())) {
        return false;
    }
    curve.keys.resize(in.count);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < in.count; ++i) {
        // Unsigned wrap-around undoes a negative difference: steps 80 then 50 are stored as 80 and
        // 0xFFFFFFE2, and their sum wraps back to 50.
        sum += differences[i];
        curve.keys[i].time = static_cast<float>(static_cast<double>(sum) * (1.0 / kRotationCurveTimeSteps));
    }
    return true;
}

void CompressedRotationCurve::compress(const NamedRotationCurve& source) {
    const QuaternionCurve& curve = source.curve;
    packKeyTimes(times, curve);
    DynamicArray<Quaternion> keyValues(kMemLabelTemp);
    keyValues.resize(curve.keys.size());
    for (size_t i = 0; i < curve.keys.size(); ++i) {
        keyValues[i] = curve.keys[i].value;
    }
    values.pack(keyValues.data(), static_cast<uint32_t>(keyValues.size()));
    packSlopes(slopes, curve);
    preInfinity = curve.preWrapMode;
    postInfinity = curve.postWrapMode;
    path = source.path;
}

bool CompressedRotationCurve::decompress(NamedRotationCurve& target) const {
    if (!describesTheSameKeys(*this)) {
        target.curve.keys.clear();
        setWrapModes(*this, target);
        return false;
    }
    const size_t n = values.count;
    DynamicArray<Quaternion> keyValues(kMemLabelTemp);
    keyValues.resize(n);
    DynamicArray<float> keySlopes(kMemLabelTemp);
    keySlopes.resize(8 * n);
    // unpackKeyTimes has to run first, because it sizes the target's keys to the n entries filled
    // below; when a later unpack fails, the keys it created are cleared again.
    if (!unpackKeyTimes(times, target.curve) || !values.unpack(keyValues.data()) ||
        !slopes.unpack(keySlopes.data(), 1, 4, 0, -1)) {
        target.curve.keys.clear();
        setWrapModes(*this, target);
        return false;
    }
    // Counted in floats. With 3 keys, 24 stored floats put the out-slopes at float 12; 12 stored
    // floats give offset 0, so both slopes of a key are read from the same four floats.
    const size_t outSlopes = slopes.count == 8 * n ? 4 * n : 0;
    for (size_t i = 0; i < n; ++i) {
        QuaternionKeyframe& key = target.curve.keys[i];
        key.value = keyValues[i];
        key.inSlope = loadQuaternion(keySlopes.data() + 4 * i);
        key.outSlope = loadQuaternion(keySlopes.data() + outSlopes + 4 * i);
    }
    setWrapModes(*this, target);
    return true;
}

void transferCompressedRotationCurve(StreamWriter& writer, CompressedRotationCurve& curve) {
    transferCurve(writer, curve);
}
void transferCompressedRotationCurve(StreamReader& reader, CompressedRotationCurve& curve) {
    transferCurve(reader, curve);
}
void transferCompressedRotationCurve(SwappedStreamReader& reader, CompressedRotationCurve& curve) {
    transferCurve(reader, curve);
}

void declareCompressedRotationCurve(TypeTreeBuilder& builder, const char* fieldName) {
    builder.beginNode(fieldName, "CompressedAnimationCurve", nullptr, 0);
    // Only its type matters here: the empty string lets the shared string transfer declare the
    // field.
    String path;
    transferStringField(builder, path, "path");
    declareBitPackedIntArray(builder, "times");
    declareCompressedQuaternionArray(builder, "values");
    declareQuantizedFloatArray(builder, "slopes");
    builder.addLeaf("preInfinity", kTypeNameSInt32, nullptr, 4, 0);
    builder.addLeaf("postInfinity", kTypeNameSInt32, nullptr, 4, 0);
    builder.endNode();
}

} // namespace vireo

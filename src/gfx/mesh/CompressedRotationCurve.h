#pragma once
// Compressed rotation curves: an animation clip's rotation curve (a transform path and a quaternion curve)
// in bit-packed arrays. Key times become integer steps of 1 / kRotationCurveTimeSteps seconds (stored as the
// differences between neighbouring keys), values 32-bit compressed quaternions, slopes 6-bit quantized
// floats (4 per key when every key's in- and out-slopes agree, else 8: the in-slopes, then the out-slopes).
//
// Stored form: path (a String, aligned to 4), times, values, slopes (each in its bit-packed stored form),
// preInfinity (i32), postInfinity (i32). The type tree lists the same fields in the same order.
//
// Decompression trusts nothing it reads: step, value and slope counts that do not describe the same keys,
// or packed bytes that cannot hold their counts, are reported and give a curve without keys.

#include "core/containers/String.h"
#include "gfx/mesh/BitPackedArrays.h"
#include "math/AnimationCurve.h"

#include <cstdint>

namespace vireo {

class StreamReader;
class StreamWriter;
class SwappedStreamReader;
class TypeTreeBuilder;

// Time steps per second of the stored key times; files written with another value decode other times.
inline constexpr double kRotationCurveTimeSteps = 100000.0;

// The bits of every quantized slope component.
inline constexpr int32_t kRotationCurveSlopeBits = 6;

struct NamedRotationCurve {
    String path;
    QuaternionCurve curve;
};

struct CompressedRotationCurve {
    // Fills a freshly constructed record from source.
    void compress(const NamedRotationCurve& source);
    // Rebuilds the keys, wrap modes and path of target; false (after a report, target without keys but with
    // this record's wrap modes and path) when the arrays are not consistent.
    bool decompress(NamedRotationCurve& target) const;

    BitPackedIntArray times;
    CompressedQuaternionArray values;
    QuantizedFloatArray slopes;
    int32_t preInfinity = 0;
    int32_t postInfinity = 0;
    String path;
};

// The step differences of the curve's key times, relative to min(0, the smallest key time).
void packKeyTimes(BitPackedIntArray& out, const QuaternionCurve& curve);
// Sets the curve's key count to in.count and the keys' times from the summed steps; false (after a report,
// keys unchanged) when the packed bytes cannot hold the count.
bool unpackKeyTimes(const BitPackedIntArray& in, QuaternionCurve& curve);

void transferCompressedRotationCurve(StreamWriter& writer, CompressedRotationCurve& curve);
void transferCompressedRotationCurve(StreamReader& reader, CompressedRotationCurve& curve);
void transferCompressedRotationCurve(SwappedStreamReader& reader, CompressedRotationCurve& curve);
void declareCompressedRotationCurve(TypeTreeBuilder& builder, const char* fieldName);

} // namespace vireo

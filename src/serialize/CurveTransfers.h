#pragma once
// Transfers of the math library's two over-time values, the colour gradient and the float keyframe
// curve, in the stream, converting and type-tree kinds. Every owner of such a value (script fields,
// particle modules, clips) stores it through these functions, so their layouts are the data format.
//
// ColorGradient, stored form: the 8 key words (each a ColorRGBA32: its four bytes in memory order, never
// swapped), the 8 colour times and the 8 alpha times (16 bits each), the colour and alpha key counts (one
// byte each): 66 bytes, then alignment to 4. Reads repair the keys afterwards (counts limited to 8, fewer
// than two keys made two). Type tree: for each key a node of the colour type (version 2, the packed word),
// then the times as unsigned 16-bit leaves and the counts as unsigned 8-bit leaves, each with meta flag 1;
// the field aligns after the counts.
//
// KeyframeCurve, stored form (version 2): the key count (32 bits), each key as four 32-bit floats (time,
// value, in slope, out slope), the pre-wrap mode and the post-wrap mode (32 bits each); everything is
// 4-byte aligned. Reads invalidate both evaluation caches. In the resident-reference mode of the stream
// reader the keys borrow count x 16 bytes of the stream's resident memory at the offset that follows the
// count (the byte-swapped reader copies them into the curve's own storage and swaps them there). Type
// tree: the "keys" vector (its array node flag 1) of Keyframe elements with four float leaves, then the
// two wrap modes (int, flag 1).
//
// Counts come from outside: they are checked against the bytes present before anything is allocated.
// A StreamWriter whose flags hold kTransferSwapBytes writes multi-byte values in the opposite order.

#include "math/AnimationCurve.h"
#include "math/ColorGradient.h"

#include <cstdint>

namespace vireo {

class ConvertingReader;
class StreamReader;
class StreamWriter;
class TypeTreeBuilder;

// Type names stored in type trees.
inline constexpr char kColorGradientTypeName[] = "Gradient";
inline constexpr char kKeyframeCurveTypeName[] = "AnimationCurve";
inline constexpr char kKeyframeTypeName[] = "Keyframe";
inline constexpr int32_t kKeyframeCurveVersion = 2;
// Bytes of one stored curve key, and the fewest bytes a stored curve or gradient takes.
inline constexpr uint32_t kStoredKeyframeBytes = 16;
inline constexpr uint32_t kStoredKeyframeCurveMinimumBytes = 12;
inline constexpr uint32_t kStoredColorGradientBytes = 66;

// ---- ColorGradient: the members of a field node the caller opened ----
void transferColorGradientTypeTree(TypeTreeBuilder& builder, ColorGradient& gradient);
void transferColorGradientStreamWrite(StreamWriter& writer, const ColorGradient& gradient);
void transferColorGradientStreamRead(StreamReader& reader, ColorGradient& gradient);
void transferColorGradientStreamReadSwapped(StreamReader& reader, ColorGradient& gradient);
// Each member by name; absent members keep their values; then the repair.
void transferColorGradientConvertingRead(ConvertingReader& reader, ColorGradient& gradient);

// ---- KeyframeCurve: the members of a field node the caller opened ----
void transferKeyframeCurveTypeTree(TypeTreeBuilder& builder, KeyframeCurve& curve);
void transferKeyframeCurveStreamWrite(StreamWriter& writer, const KeyframeCurve& curve);
void transferKeyframeCurveStreamRead(StreamReader& reader, KeyframeCurve& curve);
void transferKeyframeCurveStreamReadSwapped(StreamReader& reader, KeyframeCurve& curve);
// The keys and both wrap modes by name (absent ones keep their values); then the caches are invalidated.
void transferKeyframeCurveConvertingRead(ConvertingReader& reader, KeyframeCurve& curve);

} // namespace vireo

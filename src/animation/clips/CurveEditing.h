#pragma once
// Key editing of the float, vector and quaternion curves: splitting a Hermite segment into a key, tangent
// smoothing, moving keys, the nearest key, quaternion sign continuity and writing a float curve into one
// component of a vector or quaternion curve. An infinite slope marks a stepped (held) segment and is kept.
// Every operation that changes keys leaves the curve's caches empty.

#include "math/AnimationCurve.h"

#include <cstdint>

namespace vireo {

// Smallest divisor divideOrZero accepts, and the distance under which moveKey treats keys as coincident.
inline constexpr float kCurveEpsilon = 1e-5f;
// The weight of tangent smoothing: 0.5 gives the mean of the neighbouring slopes at bias 0.
inline constexpr double kTangentBlendWeight = 0.5;
inline constexpr float kSplitLowerBound = 0.0f;
inline constexpr float kSplitUpperBound = 1.0f;
inline constexpr double kSplitSlopeEpsilon = 1e-4;
inline constexpr float kDegenerateSlope = 0.0f;
// Two times closer than this are one key time when a float curve is merged into a component.
inline constexpr float kMergeTimeTolerance = 1e-5f;

// a / b when |b| > kCurveEpsilon, else 0; the vector and four-float forms divide every component the
// same way (all zero when |b| is too small).
float divideOrZero(float a, float b);
Vector3 divideVector3OrZero(const Vector3& a, float b);
Quaternion divideFloat4OrZero(const Quaternion& a, float b);
float evaluateHermiteDerivative(float u, float p0, float m0, float m1, float p1);

Keyframe splitFloatSegment(const Keyframe& k0, const Keyframe& k1, float t);
Vector3Keyframe splitVector3Segment(const Vector3Keyframe& k0, const Vector3Keyframe& k1, float t);
QuaternionKeyframe splitQuaternionSegment(const QuaternionKeyframe& k0, const QuaternionKeyframe& k1,
                                          float t);

// Removes key index and inserts key at its time (or at the old time when the new one lies within
// kCurveEpsilon of a remaining key); the key's new index. A move onto a time that a key holds exactly
// keeps the moved key at its old time instead of losing it.
int moveCurveKey(KeyframeCurve& curve, int index, const Keyframe& key);
// Inserts key and smooths it and its neighbours; -1 (nothing changed) when the time is taken.
int addCurveKeySmooth(KeyframeCurve& curve, const Keyframe& key);
void smoothCurveTangents(KeyframeCurve& curve, int index, float bias);
void smoothCurveTangents(QuaternionCurve& curve, int index, float bias);
// The key nearest to time (ties to the earlier); -1 for an empty curve.
template <typename T> int nearestCurveKeyIndex(const AnimationCurve<T>& curve, float time);

// Negates quaternion values where neighbours point apart, then smooths every key.
void ensureQuaternionContinuity(QuaternionCurve& curve);
// Negates the last value when it points away from the key before it, then smooths the last key with the
// looping rule.
void alignQuaternionLastKey(QuaternionCurve& curve);

// ---- loops ----
// Smooths key index as a key of a closed loop: key 0's previous key is key n - 2 and the last key's next
// key is key 1 (the last key repeats key 0). Nothing for fewer than 2 keys.
template <typename T> void smoothCurveTangentsLooped(AnimationCurve<T>& curve, int index, float bias);
// Appends a copy of key 0 at time (slopes: key 0's out slope; refused when a key holds that time) and
// smooths key 0 and the last key with the looping rule; nothing for fewer than 2 keys.
template <typename T> void appendCurveLoopKey(AnimationCurve<T>& curve, float time);

// ---- ranges ----
// Two times closer than this are one time when a range is cut; also the shortest range that is cut.
inline constexpr float kRangeTimeEpsilon = 1e-5f;
// The key the curve's segment around t gives at t (t strictly inside the key range; a time outside it
// gives the nearest end key with time t).
Vector3Keyframe curveKeyAt(const Vector3Curve& curve, float t);
QuaternionKeyframe curveKeyAt(const QuaternionCurve& curve, float t);
// Cuts [start, end] (clamped to the source's keys) out of source into destination, with exact keys at both
// ends, shifted so that the requested start is time 0. False, and destination unchanged, for a source of
// fewer than 2 keys or a range shorter than kRangeTimeEpsilon.
template <typename T>
bool extractCurveRange(const AnimationCurve<T>& source, AnimationCurve<T>& destination, float start,
                       float end);

// Writes the float curve into one component (0-2, or 0-3 for quaternions) of target: keys are added at
// the float curve's key times (split from target's own segments, so its other components keep their
// shape), then component c of every key takes the float curve's value and slopes there.
void setVector3CurveComponent(const KeyframeCurve& source, int32_t component, Vector3Curve& target);
void setQuaternionCurveComponent(const KeyframeCurve& source, int32_t component, QuaternionCurve& target);

} // namespace vireo

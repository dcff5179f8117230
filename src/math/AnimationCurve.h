#pragma once
// Keyframe curves: keys sorted by time, each with a value and in and out slopes, blended by cubic
// Hermite segments, with wrap modes for times outside the keys. A slope of +infinity marks a stepped
// key: the segment holds its left key's value. Each curve keeps two caches with the polynomial of the
// last segment used: one for the wrapping evaluation and one for the clamped evaluation.
// The template serves three value types: float (KeyframeCurve, the full set of operations), Vector3
// and Quaternion (clamped evaluation, key insertion, wrap setters and segment queries).

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"
#include "math/Quaternion.h"
#include "math/Vector.h"

#include <cstdint>
#include <type_traits>

namespace vireo {

template <typename T> struct AnimationKey {
    float time;
    T value;
    T inSlope;
    T outSlope;

    AnimationKey() = default;
    // A key with zero slopes.
    AnimationKey(float keyTime, const T& keyValue) : time(keyTime), value(keyValue), inSlope(), outSlope() {}
};

using Keyframe = AnimationKey<float>;
using Vector3Keyframe = AnimationKey<Vector3>;
using QuaternionKeyframe = AnimationKey<Quaternion>;

static_assert(sizeof(Keyframe) == 16, "a float key is 16 bytes");

// The polynomial of one segment: value at t = ((a s + b) s + c) s + d with s = t - start, valid for
// start <= t < end. An invalid cache has index 0 and start = +infinity (its end is kept: no time hits it);
// a new curve's caches end at 0.
template <typename T> struct CurveCache {
    int32_t index;
    float start;
    float end;
    T coefficients[4];
};

// Internal wrap-mode codes.
inline constexpr int32_t kWrapPingPong = 0;
inline constexpr int32_t kWrapRepeat = 1;
inline constexpr int32_t kWrapClamp = 2;

template <typename T> class AnimationCurve {
public:
    using Key = AnimationKey<T>;
    using Cache = CurveCache<T>;

    explicit AnimationCurve(MemoryLabel label = kMemLabelDefault);

    void invalidateCache();
    // Take the external code (4 ping-pong, 2 repeat, anything else clamp); return the internal code.
    int32_t setPreWrapMode(int32_t externalMode);
    int32_t setPostWrapMode(int32_t externalMode);
    // Operations marked "float curves only" are defined for KeyframeCurve alone (specialisations below the
    // class); the other value types do not provide them.
    // External codes: 4, 2 or 8 (float curves only).
    int32_t getPreWrapMode() const;
    int32_t getPostWrapMode() const;

    // Wrapping evaluation through cache 0 (float curves only).
    float evaluate(float time);
    // Clamped evaluation through cache 1 (wrap modes ignored); 0 for a curve without keys.
    void evaluateClamped(float time, T& out);
    float evaluateClamped(float time); // float curves only
    // Evaluation without the cache, at the wrapped time (float curves only); the same value as evaluate.
    void evaluateUncached(float time, T& out) const;
    // The time brought into the key range by the wrap modes (float curves only). A repeating curve's period
    // is [first, last), so its last key's time wraps to the first key's; keys that span no time give the
    // first key's time.
    float wrapTime(float time) const;

    // Index of the new key, or -1 when a key exists at that time.
    int addKey(const Key& key);
    // Inserts [first, last) before position; returns position.
    int insertKeys(int position, const Key* first, const Key* last);
    int eraseKeys(int first, int last);      // float curves only
    AnimationCurve& scaleTime(float factor); // float curves only

    // (first key time, last key time), or (+infinity, -infinity) without keys.
    Vector2& getRange(Vector2& out) const;
    // Left key of the segment strictly inside the key range, or -1.
    int findSegmentIndex(float time) const;
    int findSegmentIndexNear(const int* hint, float time) const;
    void findSegment(const Cache& hint, float time, int& outLeft, int& outRight) const;
    void computeCacheSegment(Cache& cache, int left, int right, float timeOffset) const;
    static void evaluateCachedSegment(const Cache& cache, float time, T& out);

    int keyCount() const { return static_cast<int>(keys.size()); }
    const Key& key(int i) const { return keys[static_cast<size_t>(i)]; }

    // Fields in stored order. Owners that edit keys directly call invalidateCache afterwards.
    Cache cache;      // used by evaluate
    Cache clampCache; // used by evaluateClamped
    DynamicArray<Key> keys;
    int32_t preWrapMode;
    int32_t postWrapMode;
};

using KeyframeCurve = AnimationCurve<float>;
using Vector3Curve = AnimationCurve<Vector3>;
using QuaternionCurve = AnimationCurve<Quaternion>;

// The float-only operations are specialisations of the float curve (declared here, before any use).
template <> int32_t AnimationCurve<float>::getPreWrapMode() const;
template <> int32_t AnimationCurve<float>::getPostWrapMode() const;
template <> float AnimationCurve<float>::evaluate(float time);
template <> float AnimationCurve<float>::evaluateClamped(float time);
template <> void AnimationCurve<float>::evaluateUncached(float time, float& out) const;
template <> float AnimationCurve<float>::wrapTime(float time) const;
template <> int AnimationCurve<float>::eraseKeys(int first, int last);
template <> AnimationCurve<float>& AnimationCurve<float>::scaleTime(float factor);

extern template class AnimationCurve<float>;
extern template class AnimationCurve<Vector3>;
extern template class AnimationCurve<Quaternion>;

// First key in [first, last) whose time is not below time.
const Keyframe* lowerBoundKeyTime(const Keyframe* first, const Keyframe* last, float time);
const Vector3Keyframe* lowerBoundKeyTime(const Vector3Keyframe* first, const Vector3Keyframe* last,
                                         float time);
const QuaternionKeyframe* lowerBoundKeyTime(const QuaternionKeyframe* first, const QuaternionKeyframe* last,
                                            float time);

// Cubic Hermite blend at s in [0, 1]; the slopes are already scaled by the segment length.
float hermiteInterpolate(float s, float p0, float m0, float m1, float p1);
Vector3 hermiteInterpolateVector3(float s, const Vector3& p0, const Vector3& m0, const Vector3& m1,
                                  const Vector3& p1);
Quaternion hermiteInterpolateQuaternion(float s, const Quaternion& p0, const Quaternion& m0,
                                        const Quaternion& m1, const Quaternion& p1);

// Replace a value by the left key's where the segment is stepped (per component for Vector3; the
// whole quaternion when any component is stepped).
void stepFloatValue(const Keyframe& left, const Keyframe& right, float& value);
void stepVector3Value(const Vector3Keyframe& left, const Vector3Keyframe& right, Vector3& value);
void stepQuaternionValue(const QuaternionKeyframe& left, const QuaternionKeyframe& right, Quaternion& value);
// Replace the stepped components' slopes by +infinity.
void stepFloatSlope(const Keyframe& left, const Keyframe& right, float& slope);
void stepVector3Slope(const Vector3Keyframe& left, const Vector3Keyframe& right, Vector3& slope);
void stepQuaternionSlope(const QuaternionKeyframe& left, const QuaternionKeyframe& right, Quaternion& slope);
// Make the stepped components of a segment polynomial constant at the left key's value.
void stepVector3Coefficients(Vector3 coefficients[4], const Vector3Keyframe& left,
                             const Vector3Keyframe& right);
void stepQuaternionCoefficients(Quaternion coefficients[4], const QuaternionKeyframe& left,
                                const QuaternionKeyframe& right);

float pingPong(float t, float length);
float repeatInRange(float t, float start, float end);
float pingPongInRange(float t, float start, float end);

} // namespace vireo

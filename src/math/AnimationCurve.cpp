/*
 * Evaluates and edits keyframe curves by turning the segment around a time into a cubic polynomial
 * and keeping it for later calls. An evaluation first tests whether the time lies in its cache's
 * half-open interval; on a miss it finds the two surrounding keys, starting from the cached index,
 * rebuilds the polynomial and then evaluates it. Times outside the keys are clamped, repeated or
 * mirrored first. Every search relies on keys sorted by time, and cached polynomials are copies of
 * key data, so a change to keys or wrap modes must be followed by an invalidation before the next
 * evaluation.
 */
#include "math/AnimationCurve.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vireo {

namespace {

// Serves three purposes: the slope value that marks a step, the start of an invalid cache, and the
// open end of a constant cache after the last key.
constexpr float kCurveInfinity = std::numeric_limits<float>::infinity();
// Keys closer than this in time make a segment of the substitute length, so the polynomial stays finite.
constexpr float kCurveMinimumInterval = 1.0e-5f;
constexpr float kCurveSubstituteInterval = 1.0e-5f;
// A clamped cache before the first key starts this far before the time that built it.
constexpr float kCurveClampMargin = 1.0e-3f;

// Component access for the three value types.
template <typename T> struct CurveComponents;

template <> struct CurveComponents<float> {
    static constexpr int kCount = 1;
    static float get(const float& v, int) { return v; }
    static void set(float& v, int, float x) { v = x; }
};

// An index above 1 selects z, so callers keep i below kCount.
template <> struct CurveComponents<Vector3> {
    static constexpr int kCount = 3;
    static float get(const Vector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
    static void set(Vector3& v, int i, float x) { (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = x; }
};

template <> struct CurveComponents<Quaternion> {
    static constexpr int kCount = 4;
    static float get(const Quaternion& v, int i) {
        return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w));
    }
    static void set(Quaternion& v, int i, float x) {
        (i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w))) = x;
    }
};

// One marked side is enough: the left key's out slope or the right key's in slope. The test is for
// +infinity alone; a slope of -infinity does not count as a step.
template <typename T>
inline bool curveComponentStepped(const AnimationKey<T>& left, const AnimationKey<T>& right, int i) {
    using C = CurveComponents<T>;
    return C::get(left.outSlope, i) == kCurveInfinity || C::get(right.inSlope, i) == kCurveInfinity;
}

template <typename T> inline bool curveAnyStepped(const AnimationKey<T>& left, const AnimationKey<T>& right) {
    for (int i = 0; i < CurveComponents<T>::kCount; ++i) {
        if (curveComponentStepped(left, right, i)) {
            return true;
        }
    }
    return false;
}

template <typename T> inline T curveConstant(float value) {
    T v;
    for (int i = 0; i < CurveComponents<T>::kCount; ++i) {
        CurveComponents<T>::set(v, i, value);
    }
    return v;
}

// With the three upper coefficients at zero the polynomial gives the value for any finite time, so
// clamped stretches go through the same evaluation path as real segments. The index also serves as
// the starting hint of the next findSegment.
template <typename T>
inline void curveSetConstantCache(CurveCache<T>& cache, int32_t index, float start, float end,
                                  const T& value) {
    cache.index = index;
    cache.start = start;
    cache.end = end;
    cache.coefficients[0] = curveConstant<T>(0.0f);
    cache.coefficients[1] = curveConstant<T>(0.0f);
    cache.coefficients[2] = curveConstant<T>(0.0f);
    cache.coefficients[3] = value;
}

// A new curve's cache: invalid, ending at 0, with a zero polynomial.
template <typename T> inline void curveConstructCache(CurveCache<T>& cache) {
    cache.index = 0;
    cache.start = kCurveInfinity;
    cache.end = 0.0f;
    for (T& c : cache.coefficients) {
        c = curveConstant<T>(0.0f);
    }
}

// No time lies at or after a start of +infinity and before any end, so the end keeps its value.
template <typename T> inline void curveInvalidate(CurveCache<T>& cache) {
    // The index is still used as a search hint after invalidation, so it goes back to 0, where
    // findSegment starts from the first key.
    cache.index = 0;
    cache.start = kCurveInfinity;
}

// Binary search over sorted keys; an empty range returns last. With key times 0, 1, 2 and time 1
// this returns the key at 1, while curveUpperBound returns the key at 2. That difference decides
// which segment owns a time that falls exactly on a key.
template <typename Key> const Key* curveLowerBound(const Key* first, const Key* last, float time) {
    size_t count = static_cast<size_t>(last - first);
    while (count > 0) {
        const size_t half = count / 2;
        const Key* middle = first + half;
        if (middle->time < time) {
            first = middle + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

// First key whose time is greater than time.
template <typename Key> const Key* curveUpperBound(const Key* first, const Key* last, float time) {
    size_t count = static_cast<size_t>(last - first);
    while (count > 0) {
        const size_t half = count / 2;
        const Key* middle = first + half;
        // Written as a negated less-than so that keys equal to time are skipped as well.
        if (!(time < middle->time)) {
            first = middle + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

inline int32_t curveInternalWrapMode(int32_t externalMode) {
    if (externalMode == 4) {
        return kWrapPingPong;
    }
    if (externalMode == 2) {
        return kWrapRepeat;
    }
    return kWrapClamp;
}

// Not a full inverse of curveInternalWrapMode: an external code such as 1 is stored as clamp and
// reads back as 8.
inline int32_t curveExternalWrapMode(int32_t internalMode) {
    if (internalMode == kWrapPingPong) {
        return 4;
    }
    if (internalMode == kWrapRepeat) {
        return 2;
    }
    return 8;
}

} // namespace

// ---- Free helpers ----

const Keyframe* lowerBoundKeyTime(const Keyframe* first, const Keyframe* last, float time) {
    return curveLowerBound(first, last, time);
}
const Vector3Keyframe* lowerBoundKeyTime(const Vector3Keyframe* first, const Vector3Keyframe* last,
                                         float time) {
    return curveLowerBound(first, last, time);
}
const QuaternionKeyframe* lowerBoundKeyTime(const QuaternionKeyframe* first, const QuaternionKeyframe* last,
                                            float time) {
    return curveLowerBound(first, last, time);
}

float hermiteInterpolate(float s, float p0, float m0, float m1, float p1) {
    const float s2 = s * s;
    const float s3 = s2 * s;
    return (2.0f * s3 - 3.0f * s2 + 1.0f) * p0 + (s3 - 2.0f * s2 + s) * m0 + (s3 - s2) * m1 +
           (3.0f * s2 - 2.0f * s3) * p1;
}

Vector3 hermiteInterpolateVector3(float s, const Vector3& p0, const Vector3& m0, const Vector3& m1,
                                  const Vector3& p1) {
    return {hermiteInterpolate(s, p0.x, m0.x, m1.x, p1.x), hermiteInterpolate(s, p0.y, m0.y, m1.y, p1.y),
            hermiteInterpolate(s, p0.z, m0.z, m1.z, p1.z)};
}

// The four components blend independently and the result is not normalised here, so a unit
// quaternion at both ends does not ensure one in between.
Quaternion hermiteInterpolateQuaternion(float s, const Quaternion& p0, const Quaternion& m0,
                                        const Quaternion& m1, const Quaternion& p1) {
    return {hermiteInterpolate(s, p0.x, m0.x, m1.x, p1.x), hermiteInterpolate(s, p0.y, m0.y, m1.y, p1.y),
            hermiteInterpolate(s, p0.z, m0.z, m1.z, p1.z), hermiteInterpolate(s, p0.w, m0.w, m1.w, p1.w)};
}

void stepFloatValue(const Keyframe& left, const Keyframe& right, float& value) {
    if (curveComponentStepped(left, right, 0)) {
        value = left.value;
    }
}

void stepVector3Value(const Vector3Keyframe& left, const Vector3Keyframe& right, Vector3& value) {
    for (int i = 0; i < 3; ++i) {
        if (curveComponentStepped(left, right, i)) {
            CurveComponents<Vector3>::set(value, i, CurveComponents<Vector3>::get(left.value, i));
        }
    }
}

// One stepped component holds the whole left quaternion, so held and blended components are not
// mixed in one rotation.
void stepQuaternionValue(const QuaternionKeyframe& left, const QuaternionKeyframe& right, Quaternion& value) {
    if (curveAnyStepped(left, right)) {
        value = left.value;
    }
}

void stepFloatSlope(const Keyframe& left, const Keyframe& right, float& slope) {
    if (curveComponentStepped(left, right, 0)) {
        slope = kCurveInfinity;
    }
}

void stepVector3Slope(const Vector3Keyframe& left, const Vector3Keyframe& right, Vector3& slope) {
    for (int i = 0; i < 3; ++i) {
        if (curveComponentStepped(left, right, i)) {
            CurveComponents<Vector3>::set(slope, i, kCurveInfinity);
        }
    }
}

// Unlike stepQuaternionValue this works per component: slopes of components that are not stepped
// stay as they were.
void stepQuaternionSlope(const QuaternionKeyframe& left, const QuaternionKeyframe& right, Quaternion& slope) {
    for (int i = 0; i < 4; ++i) {
        if (curveComponentStepped(left, right, i)) {
            CurveComponents<Quaternion>::set(slope, i, kCurveInfinity);
        }
    }
}

void stepVector3Coefficients(Vector3 coefficients[4], const Vector3Keyframe& left,
                             const Vector3Keyframe& right) {
    using C = CurveComponents<Vector3>;
    for (int i = 0; i < 3; ++i) {
        if (curveComponentStepped(left, right, i)) {
            C::set(coefficients[0], i, 0.0f);
            C::set(coefficients[1], i, 0.0f);
            C::set(coefficients[2], i, 0.0f);
            C::set(coefficients[3], i, C::get(left.value, i));
        }
    }
}

void stepQuaternionCoefficients(Quaternion coefficients[4], const QuaternionKeyframe& left,
                                const QuaternionKeyframe& right) {
    if (curveAnyStepped(left, right)) {
        coefficients[0] = {0.0f, 0.0f, 0.0f, 0.0f};
        coefficients[1] = {0.0f, 0.0f, 0.0f, 0.0f};
        coefficients[2] = {0.0f, 0.0f, 0.0f, 0.0f};
        coefficients[3] = left.value;
    }
}

// Folds t into 0..length with a period of twice the length. With length 2, t = 3 gives r = 3 - 0 -
// 2 = 1 and the result 1; t = -1 gives r = -1 + 4 - 2 = 1 and also 1. Length must not be zero,
// since it divides.
float pingPong(float t, float length) {
    const float r = t - 2.0f * length * std::floor(t / (2.0f * length)) - length;
    return length - std::fabs(r);
}

float repeatInRange(float t, float start, float end) {
    const float span = end - start;
    return start + ((t - start) - span * std::floor((t - start) / span));
}

float pingPongInRange(float t, float start, float end) {
    return start + pingPong(t - start, end - start);
}

// ---- AnimationCurve ----

template <typename T>
AnimationCurve<T>::AnimationCurve(MemoryLabel label)
    : keys(label), preWrapMode(kWrapClamp), postWrapMode(kWrapClamp) {
    // evaluate and evaluateClamped read the cache bounds before they look at the keys, so both
    // caches must start out as a certain miss.
    curveConstructCache(cache);
    curveConstructCache(clampCache);
}

// A cache hit does not consult the keys or wrap modes again. Without this call after a change,
// times inside the old interval would keep returning the old curve's values.
template <typename T> void AnimationCurve<T>::invalidateCache() {
    curveInvalidate(cache);
    curveInvalidate(clampCache);
}

template <typename T> int32_t AnimationCurve<T>::setPreWrapMode(int32_t externalMode) {
    preWrapMode = curveInternalWrapMode(externalMode);
    // A constant cached under clamp would otherwise keep answering times outside the keys after
    // the mode has changed to repeat or ping-pong.
    invalidateCache();
    return preWrapMode;
}

template <typename T> int32_t AnimationCurve<T>::setPostWrapMode(int32_t externalMode) {
    postWrapMode = curveInternalWrapMode(externalMode);
    invalidateCache();
    return postWrapMode;
}

template <> int32_t AnimationCurve<float>::getPreWrapMode() const {
    return curveExternalWrapMode(preWrapMode);
}

template <> int32_t AnimationCurve<float>::getPostWrapMode() const {
    return curveExternalWrapMode(postWrapMode);
}

// Returns the keys around time, with left.time <= time < right.time inside the key range. A time
// before the first key gives left = -1, which callers raise to 0; a time at or after the last key
// gives left = right = n - 1. The curve must have at least one key.
template <typename T>
void AnimationCurve<T>::findSegment(const Cache& hint, float time, int& outLeft, int& outRight) const {
    const int n = keyCount();
    const Key* k = keys.data();
    // Only the hint's index is used and compared through the key times, so a cache shifted by
    // whole periods for a repeating curve is still a usable hint. An index left over from a longer
    // key list is ignored.
    const int h = (hint.index >= 0 && hint.index < n) ? hint.index : -1;
    if (h != -1 && time > k[h].time) {
        // Playback tends to move in small steps, so up to three segments from the hint onward are
        // tried before the binary search. Each failed test proves time is at or past that key, so
        // the next test need only check the right end.
        for (int i = 0; i < 3; ++i) {
            if (h + i + 1 < n && time < k[h + i + 1].time) {
                outLeft = h + i;
                outRight = h + i + 1;
                return;
            }
        }
    } else if (h != -1 && time <= k[h].time) {
        for (int j = 0; j < 3; ++j) {
            if (h - j >= 0 && time >= k[h - j].time) {
                outLeft = h - j;
                outRight = (h - j + 1 < n - 1) ? h - j + 1 : n - 1;
                return;
            }
        }
    }
    const int u = static_cast<int>(curveUpperBound(k, k + n, time) - k);
    outLeft = u - 1;
    outRight = u < n - 1 ? u : n - 1;
}

// Converts the Hermite segment into powers of s = time - start, in real time units. For keys (0,
// 0) and (2, 4) with zero slopes, dx = 2, f = 0.25 and dy = 4 give a = -1, b = 3, c = 0, d = 0,
// and s = 2 yields (-2 + 3) * 2 * 2 = 4, the right key's value.
template <typename T>
void AnimationCurve<T>::computeCacheSegment(Cache& c, int left, int right, float timeOffset) const {
    using C = CurveComponents<T>;
    const Key& l = keys[static_cast<size_t>(left)];
    const Key& r = keys[static_cast<size_t>(right)];
    c.index = left;
    // The offset moves only the interval, not the polynomial, so a repeated period can be
    // evaluated with the caller's unwrapped time. When left and right are the same key the
    // interval is empty and the next evaluation rebuilds the cache.
    c.start = l.time + timeOffset;
    c.end = r.time + timeOffset;
    float dx = r.time - l.time;
    // The negated comparison also catches NaN and a zero dx, which occurs when both indices name
    // the same key.
    if (!(dx >= kCurveMinimumInterval)) {
        dx = kCurveSubstituteInterval;
    }
    const float f = 1.0f / (dx * dx);
    for (int i = 0; i < C::kCount; ++i) {
        const float lv = C::get(l.value, i);
        const float dy = C::get(r.value, i) - lv;
        const float m0 = C::get(l.outSlope, i) * dx;
        const float m1 = C::get(r.inSlope, i) * dx;
        C::set(c.coefficients[0], i, ((m1 + m0 - dy) - dy) * f / dx);
        C::set(c.coefficients[1], i, f * ((dy + 2.0f * dy) - m0 - m0 - m1));
        C::set(c.coefficients[2], i, C::get(l.outSlope, i));
        C::set(c.coefficients[3], i, lv);
    }
    // This must follow the loop: an infinite slope leaves infinite or NaN coefficients there, and
    // the constant polynomial overwrites them. Float and quaternion segments are replaced whole,
    // Vector3 segments only in the stepped components.
    if constexpr (std::is_same_v<T, float>) {
        if (curveAnyStepped(l, r)) {
            c.coefficients[0] = c.coefficients[1] = c.coefficients[2] = 0.0f;
            c.coefficients[3] = l.value;
        }
    } else if constexpr (std::is_same_v<T, Vector3>) {
        stepVector3Coefficients(c.coefficients, l, r);
    } else {
        stepQuaternionCoefficients(c.coefficients, l, r);
    }
}

// Evaluates the cubic by nested multiplication. It does not check the interval, so the caller must
// have a cache that covers time; outside it the cubic would simply extrapolate.
template <typename T> void AnimationCurve<T>::evaluateCachedSegment(const Cache& c, float time, T& out) {
    using C = CurveComponents<T>;
    const float s = time - c.start;
    for (int i = 0; i < C::kCount; ++i) {
        const float a = C::get(c.coefficients[0], i);
        const float b = C::get(c.coefficients[1], i);
        const float cc = C::get(c.coefficients[2], i);
        const float d = C::get(c.coefficients[3], i);
        C::set(out, i, ((a * s + b) * s + cc) * s + d);
    }
}

template <> float AnimationCurve<float>::wrapTime(float time) const {
    const int n = keyCount();
    if (n == 0) {
        return time;
    }
    const float first = keys[0].time;
    const float last = keys[static_cast<size_t>(n - 1)].time;
    if (!(last > first)) {
        // Keys that span no time have no period to wrap in.
        return first;
    }
    if (time < first) {
        if (preWrapMode == kWrapClamp) {
            return first;
        }
        if (preWrapMode == kWrapPingPong) {
            return first + pingPong(time - first, last - first);
        }
        return repeatInRange(time, first, last);
    }
    // A repeating curve's period ends before its last key: that time is the next period's first key time,
    // as the cached evaluation has it.
    if (time > last || (time == last && postWrapMode == kWrapRepeat)) {
        if (postWrapMode == kWrapClamp) {
            return last;
        }
        if (postWrapMode == kWrapPingPong) {
            return pingPongInRange(time, first, last);
        }
        return repeatInRange(time, first, last);
    }
    return time;
}

// Reads the cache index as a search hint but leaves the cache unchanged, so it can run on a const
// curve and between cached evaluations without disturbing them.
template <> void AnimationCurve<float>::evaluateUncached(float time, float& out) const {
    const int n = keyCount();
    if (n == 0) {
        out = 0.0f;
        return;
    }
    const float t = wrapTime(time);
    int left;
    int right;
    findSegment(cache, t, left, right);
    // A left of -1 means the time is before the first key; index 0 keeps the key access in range.
    if (left < 0) {
        left = 0;
    }
    const Key& l = keys[static_cast<size_t>(left)];
    const Key& r = keys[static_cast<size_t>(right)];
    const float dx = r.time - l.time;
    float s = 0.0f;
    float m0 = 0.0f;
    float m1 = 0.0f;
    // At the last key's time both indices can name the same key. Leaving s and the slopes at zero
    // then avoids a division by zero and yields the left key's value.
    if (dx != 0.0f) {
        s = (t - l.time) / dx;
        m0 = dx * l.outSlope;
        m1 = dx * r.inSlope;
    }
    float value = hermiteInterpolate(s, l.value, m0, m1, r.value);
    // Comes after the blend because an infinite slope makes the blended value infinite or NaN, and
    // the left key's value has to replace it.
    stepFloatValue(l, r, value);
    out = value;
}

template <> float AnimationCurve<float>::evaluate(float time) {
    // The interval includes its start and excludes its end, so a time on a key belongs to the
    // segment that begins there. An invalid cache fails this test for every finite time.
    if (!(cache.start <= time && time < cache.end)) {
        const int n = keyCount();
        if (n == 0) {
            return 0.0f;
        }
        // A single key spans no time and so has no period to wrap in; its value is returned
        // whatever the modes are, and the cache stays untouched.
        if (n == 1) {
            return keys[0].value;
        }
        const float first = keys[0].time;
        const float last = keys[static_cast<size_t>(n - 1)].time;
        int mode = -1;
        // The last key's own time already belongs to the post-wrap side, because no cached segment
        // includes its end.
        if (time >= last) {
            mode = postWrapMode;
            if (mode == kWrapClamp) {
                // The end at +infinity lets later times hit this cache without another search.
                curveSetConstantCache(cache, n - 1, last, kCurveInfinity,
                                      keys[static_cast<size_t>(n - 1)].value);
            }
        } else if (time < first) {
            mode = preWrapMode;
            if (mode == kWrapClamp) {
                // The start lies a little before time so that slightly earlier times also hit.
                // With the first key at 1 and time 0.5 the cache covers 0.499 up to 1; a time of
                // 0.4 misses and rebuilds it.
                curveSetConstantCache(cache, 0, time - kCurveClampMargin, first, keys[0].value);
            }
        }
        // On the mirrored passes curve time falls while time rises, which a cached polynomial in
        // time - start with a plain offset cannot express, so ping-pong goes through
        // evaluateUncached on each such call.
        if (mode == kWrapPingPong) {
            float value;
            evaluateUncached(time, value);
            return value;
        }
        int left;
        int right;
        if (mode == kWrapRepeat) {
            // With keys at 0, 1 and 2 and time 5.5, g is 1.5, the segment is keys 1 to 2 and the
            // offset is 4. The cache then covers 5 up to 6, and the raw time can be tested and
            // evaluated against it directly.
            const float g = repeatInRange(time, first, last);
            findSegment(cache, g, left, right);
            computeCacheSegment(cache, left < 0 ? 0 : left, right, time - g);
        } else if (mode == -1) {
            findSegment(cache, time, left, right);
            computeCacheSegment(cache, left < 0 ? 0 : left, right, 0.0f);
        }
    }
    float value;
    evaluateCachedSegment(cache, time, value);
    return value;
}

// Works like evaluate but on clampCache, so mixing both calls does not make them evict each
// other's segment. The wrap modes play no part.
template <typename T> void AnimationCurve<T>::evaluateClamped(float time, T& out) {
    if (!(clampCache.start <= time && time < clampCache.end)) {
        const int n = keyCount();
        if (n == 0) {
            out = curveConstant<T>(0.0f);
            return;
        }
        const float first = keys[0].time;
        const float last = keys[static_cast<size_t>(n - 1)].time;
        // Strictly greater, unlike evaluate: at the last key's time findSegment returns that key
        // for both sides, s is 0, and the result is its value.
        if (time > last) {
            curveSetConstantCache(clampCache, n - 1, last, kCurveInfinity,
                                  keys[static_cast<size_t>(n - 1)].value);
        } else if (time < first) {
            curveSetConstantCache(clampCache, 0, time - kCurveClampMargin, first, keys[0].value);
        } else {
            int left;
            int right;
            findSegment(clampCache, time, left, right);
            computeCacheSegment(clampCache, left < 0 ? 0 : left, right, 0.0f);
        }
    }
    evaluateCachedSegment(clampCache, time, out);
}

template <> float AnimationCurve<float>::evaluateClamped(float time) {
    float value;
    evaluateClamped(time, value);
    return value;
}

// Opens a gap at position and copies the new keys into it. Nothing is sorted or checked for equal
// times, so the caller must choose a position that keeps the times ascending; addKey does this for
// one key. Positions outside 0..size are moved to the nearest end.
template <typename T> int AnimationCurve<T>::insertKeys(int position, const Key* first, const Key* last) {
    invalidateCache();
    const size_t count = static_cast<size_t>(last - first);
    const size_t oldSize = keys.size();
    if (position < 0) {
        position = 0;
    }
    if (static_cast<size_t>(position) > oldSize) {
        position = static_cast<int>(oldSize);
    }
    const size_t pos = static_cast<size_t>(position);
    if (count == 0) {
        return position;
    }
    if (first < keys.data() + oldSize && last > keys.data()) {
        // The keys come from this curve: copy them out before the storage moves.
        DynamicArray<Key> copy(keys.label());
        copy.reserve(count);
        for (const Key* k = first; k != last; ++k) {
            copy.pushBack(*k);
        }
        // The copy lies outside this curve's storage, so the nested call does not take this branch
        // again.
        return insertKeys(position, copy.data(), copy.data() + count);
    }
    const size_t needed = oldSize + count;
    // Growing to at least twice the capacity keeps repeated single insertions from reallocating
    // each time. With 4 keys, capacity 4 and 2 new keys, 6 are needed and 8 are reserved.
    if (needed > keys.capacity()) {
        const size_t doubled = keys.capacity() * 2;
        keys.reserve(doubled > needed ? doubled : needed);
    }
    keys.resize(needed);
    Key* data = keys.data();
    // The old and new places of the tail can overlap, hence memmove. Inserting 2 keys at position
    // 1 of 4 moves keys 1..3 to 3..5 before slots 1 and 2 are filled; the other order would
    // overwrite keys not yet moved.
    std::memmove(data + pos + count, data + pos, (oldSize - pos) * sizeof(Key));
    std::memcpy(data + pos, first, count * sizeof(Key));
    return position;
}

template <typename T> int AnimationCurve<T>::addKey(const Key& key) {
    invalidateCache();
    const Key* begin = keys.data();
    const Key* end = begin + keys.size();
    const Key* p = curveLowerBound(begin, end, key.time);
    // The lower bound is not before key.time, so if it is not later either, the times are equal
    // and the key is refused. This keeps times unique, which gives segments a nonzero length.
    if (p != end && !(p->time > key.time)) {
        return -1;
    }
    const Key copy = key;
    return insertKeys(static_cast<int>(p - begin), &copy, &copy + 1);
}

// Both indices are converted to size_t unchecked here, so they must be valid and not negative.
template <> int AnimationCurve<float>::eraseKeys(int first, int last) {
    invalidateCache();
    keys.erase(static_cast<size_t>(first), static_cast<size_t>(last));
    return first;
}

// Slopes are value per time, so they are divided by the factor that stretches the times: with
// factor 2 a key at 1 with slope 3 moves to 2 with slope 1.5. The factor must be positive, since
// zero divides and a negative one reverses the key order. Step marks survive a finite factor
// because infinity stays infinity.
template <> AnimationCurve<float>& AnimationCurve<float>::scaleTime(float factor) {
    for (size_t i = 0; i < keys.size(); ++i) {
        Key& k = keys[i];
        k.time *= factor;
        k.inSlope /= factor;
        k.outSlope /= factor;
    }
    invalidateCache();
    return *this;
}

template <typename T> Vector2& AnimationCurve<T>::getRange(Vector2& out) const {
    const int n = keyCount();
    if (n == 0) {
        // The inverted range contains no time and works as a neutral start when ranges are merged
        // by minimum and maximum.
        out = {kCurveInfinity, -kCurveInfinity};
    } else {
        out = {keys[0].time, keys[static_cast<size_t>(n - 1)].time};
    }
    return out;
}

// Times on or outside the end keys give -1. A time exactly on an inner key gives the segment that
// ends there: with keys at 0, 1, 2 and time 1 the result is 0, where findSegment reports left = 1.
template <typename T> int AnimationCurve<T>::findSegmentIndex(float time) const {
    const int n = keyCount();
    if (n < 2 || !(keys[0].time < time && time < keys[static_cast<size_t>(n - 1)].time)) {
        return -1;
    }
    const Key* k = keys.data();
    int index = static_cast<int>(curveLowerBound(k, k + n, time) - k) - 1;
    if (index < 0) {
        index = 0;
    }
    if (index > n - 2) {
        index = n - 2;
    }
    return index;
}

// Gives -1 only for fewer than two keys; a time outside the keys yields the first or last segment.
// A null or out-of-range hint falls back to the binary search.
template <typename T> int AnimationCurve<T>::findSegmentIndexNear(const int* hint, float time) const {
    const int n = keyCount();
    if (n < 2) {
        return -1;
    }
    const Key* k = keys.data();
    const int h = (hint != nullptr && *hint >= 0 && *hint < n) ? *hint : -1;
    // Requiring three more keys on the side searched lets the loop index them without a bounds
    // test; nearer the ends the binary search takes over.
    if (h != -1 && k[h].time < time && h + 3 < n) {
        for (int i = 0; i < 3; ++i) {
            if (time < k[h + i + 1].time) {
                return h + i;
            }
        }
    } else if (h != -1 && k[h].time >= time && h - 3 >= 0) {
        for (int i = 0; i < 3; ++i) {
            if (k[h - i - 1].time < time) {
                return h - i - 1;
            }
        }
    }
    int index = static_cast<int>(curveLowerBound(k, k + n, time) - k) - 1;
    if (index > n - 2) {
        index = n - 2;
    }
    if (index < 0) {
        index = 0;
    }
    return index;
}

// Member templates are defined in this source file, so each value type needs an instantiation
// here. A further type would also need its own CurveComponents and a branch in
// computeCacheSegment, whose last branch assumes a quaternion.
template class AnimationCurve<float>;
template class AnimationCurve<Vector3>;
template class AnimationCurve<Quaternion>;

} // namespace vireo

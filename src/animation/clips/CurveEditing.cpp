/*
 * Edits keyed curves of floats, vectors and quaternions through templates that work one component
 * at a time, so the same maths serves the three value types. Splitting a Hermite segment is the
 * central step: range cutting and component merging both use it to make a key that keeps the
 * curve's shape. Tangent smoothing derives slopes from key values and times, so it runs after
 * those have settled. The searches stop at the first key not before the wanted time and therefore
 * rely on ascending key times. Code that writes the key array directly clears the curve's caches
 * itself.
 */
#include "animation/clips/CurveEditing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vireo {

namespace {

constexpr float kEditInfinity = std::numeric_limits<float>::infinity();

// The ignored index lets the templates make the same call for a float. The result is a reference,
// so one accessor both reads and writes, but it needs a mutable object; callers that hold const
// values copy them first.
float& editComponent(float& v, int) {
    return v;
}
// Any index other than 0 and 1 yields z, so a wrong index is not detected here and the caller must
// stay within 0 to 2.
float& editComponent(Vector3& v, int c) {
    return c == 0 ? v.x : (c == 1 ? v.y : v.z);
}
float& editComponent(Quaternion& v, int c) {
    return c == 0 ? v.x : (c == 1 ? v.y : (c == 2 ? v.z : v.w));
}
// The primary template covers float. Another value type needs its own specialisation, or just its
// component 0 would be edited.
template <typename T> constexpr int kEditComponents = 1;
template <> constexpr int kEditComponents<Vector3> = 3;
template <> constexpr int kEditComponents<Quaternion> = 4;

// Cubic Hermite value for u from 0 to 1. m0 and m1 are slopes per unit of u, so a slope per unit
// of time has to be multiplied by the segment length first.
float editHermite(float u, float p0, float m0, float m1, float p1) {
    const float u2 = u * u;
    const float u3 = u2 * u;
    return (2.0f * u3 - 3.0f * u2 + 1.0f) * p0 + (u3 - 2.0f * u2 + u) * m0 + (u3 - u2) * m1 +
           (-2.0f * u3 + 3.0f * u2) * p1;
}

// Starts as a copy of k0, so whatever else the key holds comes from the left. For keys (time 0,
// value 0) and (time 2, value 2) with slopes 1 and t = 1: u is 0.5, m0 and m1 are 2, the value is
// 0.25 - 0.25 + 1 = 1, and the derivative 2 over dt 2 gives slope 1, which is the original line.
template <typename T>
AnimationKey<T> editSplit(const AnimationKey<T>& k0, const AnimationKey<T>& k1, float t) {
    AnimationKey<T> out = k0;
    out.time = t;
    const float dt = k1.time - k0.time;
    // A segment of no length holds its left key (a one-key range must not divide by zero).
    const float u = dt != 0.0f ? (t - k0.time) / dt : 0.0f;
    // Outside the segment the cubic would run away, so the nearer end's value is held with zero
    // slopes. editSetComponent relies on this for times beyond the first or last key.
    if (u < kSplitLowerBound || u > kSplitUpperBound) {
        out.value = u < kSplitLowerBound ? k0.value : k1.value;
        out.inSlope = T{};
        out.outSlope = T{};
        return out;
    }
    bool anyStepped = false;
    T value = k0.value;
    T slope{};
    for (int c = 0; c < kEditComponents<T>; ++c) {
        AnimationKey<T> a = k0;
        AnimationKey<T> b = k1;
        const float p0 = editComponent(a.value, c);
        const float p1 = editComponent(b.value, c);
        const float m0 = dt * editComponent(a.outSlope, c);
        const float m1 = dt * editComponent(b.inSlope, c);
        // One infinite slope on either side of the segment makes this component stepped. The
        // Hermite sums then yield infinity or NaN, which is why both results are overwritten
        // below.
        const bool stepped =
            std::isinf(editComponent(a.outSlope, c)) || std::isinf(editComponent(b.inSlope, c));
        anyStepped = anyStepped || stepped;
        const float g = evaluateHermiteDerivative(u, p0, m0, m1, p1);
        // The derivative is taken over u, so dividing by dt turns it back into a slope per unit of
        // time. For a very short segment that quotient would explode, and the slope becomes
        // kDegenerateSlope instead.
        editComponent(slope, c) = static_cast<double>(dt) > kSplitSlopeEpsilon ? g / dt : kDegenerateSlope;
        editComponent(value, c) = editHermite(u, p0, m0, m1, p1);
        if (stepped) {
            editComponent(slope, c) = kEditInfinity;
            // A quaternion is handled after the loop: if one component is stepped, all four values
            // are held from k0, because mixing held and interpolated components would give a
            // rotation that belongs to neither. Its slopes are still decided per component.
            if constexpr (kEditComponents<T> != 4) {
                editComponent(value, c) = p0;
            }
        }
    }
    if constexpr (kEditComponents<T> == 4) {
        if (anyStepped) {
            value = k0.value;
        }
    }
    out.value = value;
    out.inSlope = slope;
    out.outSlope = slope;
    return out;
}

// guarded turns a quotient over a gap of kCurveEpsilon or less into 0. The unguarded form keeps
// the true quotient for such short gaps.
template <typename T> T editDifferenceOver(const T& a, const T& b, float dt, bool guarded) {
    T out{};
    T x = a;
    T y = b;
    for (int c = 0; c < kEditComponents<T>; ++c) {
        const float d = editComponent(x, c) - editComponent(y, c);
        editComponent(out, c) = guarded ? divideOrZero(d, dt) : d / dt;
    }
    return out;
}

// An end key takes the slope of its one segment, an inner key a weighted mean of both sides.
// Existing slopes are not read, so several keys can be smoothed in any order with the same result.
// Fewer than two keys, or an index out of range, changes nothing.
template <typename T> void editSmooth(AnimationCurve<T>& curve, int i, float bias) {
    const int n = curve.keyCount();
    if (n < 2 || i < 0 || i >= n) {
        return;
    }
    auto& keys = curve.keys;
    T s{};
    if (i == 0) {
        s = editDifferenceOver(keys[1].value, keys[0].value, keys[1].time - keys[0].time, false);
    } else if (i == n - 1) {
        s = editDifferenceOver(keys[n - 1].value, keys[n - 2].value, keys[n - 1].time - keys[n - 2].time,
                               false);
    } else {
        T sp = editDifferenceOver(keys[i].value, keys[i - 1].value, keys[i].time - keys[i - 1].time, true);
        T sn = editDifferenceOver(keys[i + 1].value, keys[i].value, keys[i + 1].time - keys[i].time, true);
        for (int c = 0; c < kEditComponents<T>; ++c) {
            // Bias shifts the weight between the sides. With 1 before and 3 after the key, bias 0
            // gives 2, bias 1 gives the previous slope 1 and bias -1 the next slope 3.
            editComponent(s, c) =
                static_cast<float>(editComponent(sn, c) * (1.0 - bias) * kTangentBlendWeight +
                                   editComponent(sp, c) * (1.0 + bias) * kTangentBlendWeight);
        }
    }
    keys[i].inSlope = s;
    keys[i].outSlope = s;
    curve.invalidateCache();
}

// Looping smoothing: key 0's previous key is key n - 2, the last key's next key is key 1.
template <typename T> void editSmoothLooped(AnimationCurve<T>& curve, int i, float bias) {
    const int n = curve.keyCount();
    if (n < 2 || i < 0 || i >= n) {
        return;
    }
    auto& keys = curve.keys;
    const size_t at = static_cast<size_t>(i);
    // With just two keys, key 0's previous key is itself, and so is the last key's next key. Both
    // differences are then 0 over 0, which the guarded division turns into 0.
    const size_t previous = static_cast<size_t>(i == 0 ? n - 2 : i - 1);
    const size_t next = static_cast<size_t>(i > 0 && i + 1 == n ? 1 : i + 1);
    const T sp =
        editDifferenceOver(keys[at].value, keys[previous].value, keys[at].time - keys[previous].time, true);
    const T sn = editDifferenceOver(keys[next].value, keys[at].value, keys[next].time - keys[at].time, true);
    T s{};
    T spCopy = sp;
    T snCopy = sn;
    for (int c = 0; c < kEditComponents<T>; ++c) {
        editComponent(s, c) =
            static_cast<float>(editComponent(snCopy, c) * (1.0 - bias) * kTangentBlendWeight +
                               editComponent(spCopy, c) * (1.0 + bias) * kTangentBlendWeight);
    }
    keys[at].inSlope = s;
    keys[at].outSlope = s;
    curve.invalidateCache();
}

// The key of the segment whose left key is the last key before t, split at t; outside the key range the
// nearest end key moved to t.
template <typename T> AnimationKey<T> editKeyAt(const AnimationCurve<T>& curve, float t) {
    const int n = curve.keyCount();
    if (n == 0) {
        AnimationKey<T> none{};
        none.time = t;
        return none;
    }
    // left stays -1 when t is at or before the first key. A t that equals an inner key's time
    // selects the segment ending there, so the result is split at u = 1 and carries that key's in
    // slope on both sides.
    int left = -1;
    while (left + 1 < n && curve.key(left + 1).time < t) {
        ++left;
    }
    if (left < 0 || left + 1 >= n) {
        AnimationKey<T> end = curve.key(left < 0 ? 0 : n - 1);
        end.time = t;
        return end;
    }
    return editSplit(curve.key(left), curve.key(left + 1), t);
}

template <typename T>
bool editExtractRange(const AnimationCurve<T>& source, AnimationCurve<T>& destination, float start,
                      float end) {
    const int n = source.keyCount();
    if (n < 2) {
        return false;
    }
    // Wrap modes are not part of the cut: the destination keeps its own.
    const float first = source.key(0).time;
    const float last = source.key(n - 1).time;
    const float s = std::min(std::max(start, first), last);
    const float e = std::min(std::max(end, first), last);
    if (std::fabs(s - e) < kRangeTimeEpsilon) {
        return false;
    }
    int b = nearestCurveKeyIndex(source, s);
    int c = nearestCurveKeyIndex(source, e);
    DynamicArray<AnimationKey<T>> keys(kMemLabelScriptHandlers);
    // The cut is built in a separate array and the destination is touched only after the last read
    // of the source, so both may be the same curve.
    keys.reserve(static_cast<size_t>(std::max(c - b, 0) + 3));
    // A key already at the start is copied whole, which keeps its separate in and out slopes; a
    // split key would have one slope for both. From here on b is the first key strictly inside the
    // range.
    if (std::fabs(s - source.key(b).time) < kRangeTimeEpsilon) {
        keys.pushBack(source.key(b));
        ++b;
    } else {
        keys.pushBack(editKeyAt(source, s));
        if (source.key(b).time < s) {
            ++b;
        }
    }
    AnimationKey<T> endKey;
    if (std::fabs(e - source.key(c).time) < kRangeTimeEpsilon) {
        endKey = source.key(c);
    } else {
        endKey = editKeyAt(source, e);
        // c ends as one past the last inner key. For keys at 0, 1, 2, 3 and the range 0.4 to 2.3,
        // b goes from 0 to 1 and c from 2 to 3, so keys 1 and 2 are copied between the two split
        // ends, at new times 0, 0.6, 1.6 and 1.9.
        if (source.key(c).time < e) {
            ++c;
        }
    }
    for (int i = b; i < c; ++i) {
        keys.pushBack(source.key(i));
    }
    keys.pushBack(endKey);
    for (AnimationKey<T>& key : keys) {
        // The shift uses the requested start, not the clamped one. Asking from -1 on a curve that
        // begins at 0 puts the first key at time 1.
        key.time -= start;
    }
    destination.keys.clear();
    destination.keys.reserve(keys.size());
    for (const AnimationKey<T>& key : keys) {
        destination.keys.pushBack(key);
    }
    destination.invalidateCache();
    return true;
}

// The index of the key to split at time t: the last key with a time below t, clamped to a segment.
template <typename T> int editSegmentAround(const AnimationCurve<T>& curve, float t) {
    // Needs at least two keys: for one key the result would be -1. With keys at 0, 1 and 2, time 5
    // gives segment 1, and time 1 gives segment 0, the one that ends there.
    const int n = curve.keyCount();
    int i = 0;
    while (i + 1 < n && curve.key(i + 1).time < t) {
        ++i;
    }
    return i + 1 < n ? i : n - 2;
}

template <typename T>
void editSetComponent(const KeyframeCurve& source, int32_t c, AnimationCurve<T>& target) {
    // Only component 0 carries the wrap modes over; writing another component leaves those of the
    // target as they are.
    if (c == 0) {
        target.setPreWrapMode(
            source.preWrapMode == kWrapRepeat ? 2 : (source.preWrapMode == kWrapPingPong ? 4 : 8));
        target.setPostWrapMode(
            source.postWrapMode == kWrapRepeat ? 2 : (source.postWrapMode == kWrapPingPong ? 4 : 8));
    }
    // An empty target takes the source's key times as they are. Its other components stay at their
    // defaults until they are written by calls of their own, which then take the merging path
    // below.
    if (target.keyCount() == 0) {
        target.keys.resize(static_cast<size_t>(source.keyCount()), AnimationKey<T>{});
        for (int j = 0; j < source.keyCount(); ++j) {
            AnimationKey<T>& key = target.keys[static_cast<size_t>(j)];
            key = AnimationKey<T>{};
            key.time = source.key(j).time;
            editComponent(key.value, c) = source.key(j).value;
            editComponent(key.inSlope, c) = source.key(j).inSlope;
            editComponent(key.outSlope, c) = source.key(j).outSlope;
        }
        target.invalidateCache();
        return;
    }
    for (int j = 0; j < source.keyCount(); ++j) {
        const float t = source.key(j).time;
        // One key has no segment to split, so the added key repeats its value and slopes at the
        // new time. Later source keys then find a segment.
        if (target.keyCount() < 2) {
            AnimationKey<T> copy = target.key(0);
            copy.time = t;
            target.addKey(copy);
            continue;
        }
        const int s = editSegmentAround(target, t);
        const AnimationKey<T>& a = target.key(s);
        const AnimationKey<T>& b = target.key(s + 1);
        // Times that nearly match an existing key add nothing; the second pass writes the source's
        // value into that key.
        if (std::fabs(t - a.time) >= kMergeTimeTolerance && std::fabs(t - b.time) >= kMergeTimeTolerance) {
            target.addKey(editSplit(a, b, t));
        }
    }
    // This second pass visits the target's old keys as well as the added ones, so a key time
    // unknown to the source still gets the source's value there. A source with one key gives a
    // constant, an empty one gives 0, both with zero slopes.
    for (auto& key : target.keys) {
        float value = 0.0f;
        float slope = 0.0f;
        float outSlope = 0.0f;
        if (source.keyCount() < 2) {
            value = source.keyCount() == 1 ? source.key(0).value : 0.0f;
        } else {
            const int s = editSegmentAround(source, key.time);
            const Keyframe& a = source.key(s);
            const Keyframe& b = source.key(s + 1);
            Keyframe k;
            // Matching a source key directly preserves different in and out slopes, which a split
            // would merge into one.
            if (std::fabs(key.time - a.time) < kMergeTimeTolerance) {
                k = a;
            } else if (std::fabs(key.time - b.time) < kMergeTimeTolerance) {
                k = b;
            } else {
                k = splitFloatSegment(a, b, key.time);
            }
            value = k.value;
            slope = k.inSlope;
            outSlope = k.outSlope;
        }
        editComponent(key.value, c) = value;
        editComponent(key.inSlope, c) = slope;
        editComponent(key.outSlope, c) = outSlope;
    }
    target.invalidateCache();
}

} // namespace

float divideOrZero(float a, float b) {
    return std::fabs(b) > kCurveEpsilon ? a / b : 0.0f;
}

Vector3 divideVector3OrZero(const Vector3& a, float b) {
    return {divideOrZero(a.x, b), divideOrZero(a.y, b), divideOrZero(a.z, b)};
}

Quaternion divideFloat4OrZero(const Quaternion& a, float b) {
    return {divideOrZero(a.x, b), divideOrZero(a.y, b), divideOrZero(a.z, b), divideOrZero(a.w, b)};
}

// Derivative of editHermite with respect to u, not time. It equals m0 at u = 0 and m1 at u = 1, so
// a split at an end reproduces that end's slope.
float evaluateHermiteDerivative(float u, float p0, float m0, float m1, float p1) {
    const float u2 = u * u;
    return (6.0f * u2 - 6.0f * u) * p0 + (3.0f * u2 - 4.0f * u + 1.0f) * m0 + (3.0f * u2 - 2.0f * u) * m1 +
           (6.0f * u - 6.0f * u2) * p1;
}

Keyframe splitFloatSegment(const Keyframe& k0, const Keyframe& k1, float t) {
    return editSplit(k0, k1, t);
}
Vector3Keyframe splitVector3Segment(const Vector3Keyframe& k0, const Vector3Keyframe& k1, float t) {
    return editSplit(k0, k1, t);
}
QuaternionKeyframe splitQuaternionSegment(const QuaternionKeyframe& k0, const QuaternionKeyframe& k1,
                                          float t) {
    return editSplit(k0, k1, t);
}

int moveCurveKey(KeyframeCurve& curve, int index, const Keyframe& key) {
    if (index < 0 || index >= curve.keyCount()) {
        return -1;
    }
    const Keyframe old = curve.key(index);
    // The key leaves the curve first, so the collision test below compares against the other keys
    // alone and a small move does not collide with the key's own old time.
    curve.eraseKeys(index, index + 1);
    Keyframe moved = key;
    const int n = curve.keyCount();
    bool rejected = false;
    for (int i = 0; i < n; ++i) {
        if (std::fabs(curve.key(i).time - key.time) < kCurveEpsilon) {
            rejected = true;
            break;
        }
    }
    if (rejected) {
        // The key still takes its new value and slopes; just the time falls back. Moving key 0 of
        // a curve with keys at 0 and 1 to time 1.000001 therefore leaves it at time 0.
        moved.time = old.time;
    }
    const int result = curve.addKey(moved);
    if (result < 0) {
        // The old time was free before the key left it, so this insertion cannot be refused.
        moved.time = old.time;
        return curve.addKey(moved);
    }
    return result;
}

int addCurveKeySmooth(KeyframeCurve& curve, const Keyframe& key) {
    const int index = curve.addKey(key);
    if (index < 0) {
        return -1;
    }
    // The neighbours' slopes depend on the inserted key, so they are recomputed too, and slopes
    // passed in with the key are replaced. A first and only key keeps its slopes, since editSmooth
    // needs two.
    if (index > 0) {
        editSmooth(curve, index - 1, 0.0f);
    }
    editSmooth(curve, index, 0.0f);
    if (index + 1 < curve.keyCount()) {
        editSmooth(curve, index + 1, 0.0f);
    }
    return index;
}

void smoothCurveTangents(KeyframeCurve& curve, int index, float bias) {
    editSmooth(curve, index, bias);
}

void smoothCurveTangents(QuaternionCurve& curve, int index, float bias) {
    editSmooth(curve, index, bias);
}

template <typename T> int nearestCurveKeyIndex(const AnimationCurve<T>& curve, float time) {
    const int n = curve.keyCount();
    int i = 0;
    while (i < n && curve.key(i).time < time) {
        ++i;
    }
    // Every key lies before time: the last one is nearest, and an empty curve gives -1 here.
    if (i == n) {
        return n - 1;
    }
    const int j = i > 0 ? i - 1 : 0;
    return std::fabs(curve.key(j).time - time) <= std::fabs(curve.key(i).time - time) ? j : i;
}
// The template's body is in this source file, so the three value types are instantiated here for
// callers elsewhere.
template int nearestCurveKeyIndex(const AnimationCurve<float>&, float);
template int nearestCurveKeyIndex(const AnimationCurve<Vector3>&, float);
template int nearestCurveKeyIndex(const AnimationCurve<Quaternion>&, float);

void ensureQuaternionContinuity(QuaternionCurve& curve) {
    const int n = curve.keyCount();
    if (n < 2) {
        return;
    }
    // The walk starts from the last key's value, so the first key is first turned toward the end
    // of the curve, as suits a loop.
    Quaternion previous = curve.keys[static_cast<size_t>(n - 1)].value;
    for (auto& key : curve.keys) {
        Quaternion& v = key.value;
        // q and -q are the same rotation, but blending their components directly would pass near
        // zero. Flipping one whenever the dot product is negative keeps neighbours on the same
        // side; previous then holds the flipped value, so a flip carries on along the curve.
        if (previous.x * v.x + previous.y * v.y + previous.z * v.z + previous.w * v.w < 0.0f) {
            v = Quaternion{-v.x, -v.y, -v.z, -v.w};
        }
        previous = v;
    }
    // Slopes come from differences of values, so smoothing has to wait until every sign is
    // settled.
    for (int i = 0; i < n; ++i) {
        editSmooth(curve, i, 0.0f);
    }
    curve.invalidateCache();
}

void alignQuaternionLastKey(QuaternionCurve& curve) {
    const int n = curve.keyCount();
    if (n < 2) {
        return;
    }
    const Quaternion& before = curve.keys[static_cast<size_t>(n - 2)].value;
    Quaternion& v = curve.keys[static_cast<size_t>(n - 1)].value;
    if (before.x * v.x + before.y * v.y + before.z * v.z + before.w * v.w < 0.0f) {
        v = Quaternion{-v.x, -v.y, -v.z, -v.w};
    }
    // The flip changed the value that this slope is derived from, so the smoothing follows it.
    editSmoothLooped(curve, n - 1, 0.0f);
}

template <typename T> void smoothCurveTangentsLooped(AnimationCurve<T>& curve, int index, float bias) {
    editSmoothLooped(curve, index, bias);
}

template <typename T> void appendCurveLoopKey(AnimationCurve<T>& curve, float time) {
    if (curve.keyCount() < 2) {
        return;
    }
    AnimationKey<T> loop = curve.key(0);
    loop.time = time;
    loop.inSlope = loop.outSlope;
    curve.addKey(loop);
    // Both ends are smoothed after the insertion because the looping rule takes the last key as
    // the repeat of key 0; time is therefore meant to lie after the existing keys.
    editSmoothLooped(curve, 0, 0.0f);
    editSmoothLooped(curve, curve.keyCount() - 1, 0.0f);
}

Vector3Keyframe curveKeyAt(const Vector3Curve& curve, float t) {
    return editKeyAt(curve, t);
}
QuaternionKeyframe curveKeyAt(const QuaternionCurve& curve, float t) {
    return editKeyAt(curve, t);
}

template <typename T>
bool extractCurveRange(const AnimationCurve<T>& source, AnimationCurve<T>& destination, float start,
                       float end) {
    return editExtractRange(source, destination, start, end);
}

// The template bodies are in this source file, so each value type needs a line below to be usable
// from other sources.
#define VIREO_CURVE_EDITING_INSTANCES(T)                                                                     \
    template void smoothCurveTangentsLooped(AnimationCurve<T>&, int, float);                                 \
    template void appendCurveLoopKey(AnimationCurve<T>&, float);                                             \
    template bool extractCurveRange(const AnimationCurve<T>&, AnimationCurve<T>&, float, float);
VIREO_CURVE_EDITING_INSTANCES(float)
VIREO_CURVE_EDITING_INSTANCES(Vector3)
VIREO_CURVE_EDITING_INSTANCES(Quaternion)
#undef VIREO_CURVE_EDITING_INSTANCES

void setVector3CurveComponent(const KeyframeCurve& source, int32_t component, Vector3Curve& target) {
    editSetComponent(source, component, target);
}

void setQuaternionCurveComponent(const KeyframeCurve& source, int32_t component, QuaternionCurve& target) {
    editSetComponent(source, component, target);
}

} // namespace vireo

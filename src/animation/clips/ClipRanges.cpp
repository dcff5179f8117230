/*
 * Copies the part of each rotation, position, scale and float curve between two times from one
 * clip to another. copyClipCurveRange sorts the times and runs the four lists through one shared
 * template, which cuts the curve, carries over what identifies it, clamps both ends and can add a
 * closing key. Results are appended, so records already in the destination stay.
 */
#include "animation/clips/ClipRanges.h"

#include "animation/clips/AnimationClipAsset.h"
#include "animation/clips/CurveEditing.h"

#include <algorithm>

namespace vireo {

namespace {

// The public wrap value that stores clamp.
constexpr int32_t kRangeClampWrapValue = 1;

// Copies everything but the curve; a member added to a record has to be added to its overload too,
// or range copies lose it.
void rangeCopyIdentity(const QuaternionCurveRecord& from, QuaternionCurveRecord& to) {
    to.path = from.path;
    to.bindingKeyHash = from.bindingKeyHash;
}
void rangeCopyIdentity(const Vector3CurveRecord& from, Vector3CurveRecord& to) {
    to.path = from.path;
    to.bindingKeyHash = from.bindingKeyHash;
}
void rangeCopyIdentity(const FloatCurveRecord& from, FloatCurveRecord& to) {
    to.path = from.path;
    to.attribute = from.attribute;
    to.classId = from.classId;
    to.script = from.script;
    to.bindingKeyHash = from.bindingKeyHash;
}

// Overload resolution prefers this plain function to the template below for rotations. The
// alignment has to follow the append, so that it works on the loop key.
void rangeCloseLoop(QuaternionCurveRecord& record, float time) {
    appendCurveLoopKey(record.curve, time);
    alignQuaternionLastKey(record.curve);
}
template <typename Record> void rangeCloseLoop(Record& record, float time) {
    appendCurveLoopKey(record.curve, time);
}

// Loop time counts from the range start: 2 to 5 at rate 30 gives 3 + 1/30, about 3.033. Source and
// destination must be different arrays, since pushBack can move the elements being walked.
template <typename Record>
void rangeCopyRecords(const DynamicArray<Record>& source, float start, float end, float sampleRate, bool loop,
                      DynamicArray<Record>& destination) {
    // One frame past the end closes the loop; a rate that gives no frame closes it at the end.
    const float loopTime = (end - start) + (sampleRate > 0.0f ? 1.0f / sampleRate : 0.0f);
    for (const Record& from : source) {
        Record to;
        // A curve that yields no range drops its whole record, so the destination can gain fewer
        // records than the source has.
        if (!extractCurveRange(from.curve, to.curve, start, end)) {
            continue;
        }
        rangeCopyIdentity(from, to);
        to.curve.setPreWrapMode(kRangeClampWrapValue);
        to.curve.setPostWrapMode(kRangeClampWrapValue);
        if (loop) {
            rangeCloseLoop(to, loopTime);
        }
        destination.pushBack(to);
    }
}

} // namespace

// Expects start not after end; the times are not sorted here.
void copyQuaternionCurveRecordsInRange(const DynamicArray<QuaternionCurveRecord>& source, float start,
                                       float end, float sampleRate, bool loop,
                                       DynamicArray<QuaternionCurveRecord>& destination) {
    rangeCopyRecords(source, start, end, sampleRate, loop, destination);
}

void copyVector3CurveRecordsInRange(const DynamicArray<Vector3CurveRecord>& source, float start, float end,
                                    float sampleRate, bool loop,
                                    DynamicArray<Vector3CurveRecord>& destination) {
    rangeCopyRecords(source, start, end, sampleRate, loop, destination);
}

void copyFloatCurveRecordsInRange(const DynamicArray<FloatCurveRecord>& source, float start, float end,
                                  float sampleRate, bool loop, DynamicArray<FloatCurveRecord>& destination) {
    rangeCopyRecords(source, start, end, sampleRate, loop, destination);
}

void copyClipCurveRange(const AnimationClipAsset& source, AnimationClipAsset& destination, float a, float b,
                        bool loop) {
    // Either order works: 5 and 2 become 2 to 5. The destination's own sampleRate is left
    // unchanged.
    const float start = std::min(a, b);
    const float end = std::max(a, b);
    const float rate = source.sampleRate;
    copyQuaternionCurveRecordsInRange(source.rotationCurves, start, end, rate, loop,
                                      destination.rotationCurves);
    copyVector3CurveRecordsInRange(source.positionCurves, start, end, rate, loop, destination.positionCurves);
    copyVector3CurveRecordsInRange(source.scaleCurves, start, end, rate, loop, destination.scaleCurves);
    copyFloatCurveRecordsInRange(source.floatCurves, start, end, rate, loop, destination.floatCurves);
}

} // namespace vireo

#pragma once
// Cutting a time range out of a clip's curves into another clip: every rotation, position, scale and float
// record whose curve has keys in the range gives one record in the destination, with exact keys at both
// cut points, shifted so that the range starts at time 0, clamped at both ends, and optionally closed into
// a loop. The older component uses it to add a clip restricted to a frame range. Object-reference curves
// and events are not copied.

#include "animation/clips/ClipCurveRecords.h"
#include "core/containers/DynamicArray.h"

namespace vireo {

class AnimationClipAsset;

// Append one record per source record that yields keys in [start, end]. With loop set, each record gets a
// loop key at (end - start) + 1 / sampleRate (rotations then have their last key aligned); a sample rate
// of 0 or below closes the loop at end - start.
void copyQuaternionCurveRecordsInRange(const DynamicArray<QuaternionCurveRecord>& source, float start,
                                       float end, float sampleRate, bool loop,
                                       DynamicArray<QuaternionCurveRecord>& destination);
void copyVector3CurveRecordsInRange(const DynamicArray<Vector3CurveRecord>& source, float start, float end,
                                    float sampleRate, bool loop,
                                    DynamicArray<Vector3CurveRecord>& destination);
void copyFloatCurveRecordsInRange(const DynamicArray<FloatCurveRecord>& source, float start, float end,
                                  float sampleRate, bool loop, DynamicArray<FloatCurveRecord>& destination);

// The range between a and b (either order) of the source's rotation, position, scale and float lists, in
// that order, appended to the destination's lists with the source's sample rate.
void copyClipCurveRange(const AnimationClipAsset& source, AnimationClipAsset& destination, float a, float b,
                        bool loop);

} // namespace vireo

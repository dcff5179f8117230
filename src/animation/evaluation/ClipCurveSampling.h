#pragma once
// Sampling a clip's curve set (ClipRuntimeConstant.h): every animated float of a clip is one curve, stored
// streamed (cubic segments that start at keys of a time-ordered key stream), dense (uniform frames,
// linearly interpolated) or constant. Curve index i is streamed below S, dense below S + D, constant
// after.
//
// A CurveStreamCursor belongs to one clip and one animator instance: it keeps the current segment of every
// streamed curve and the stream position, so forward playback reads only the frames it crosses; playing
// backwards rewinds the stream once. The stream is read only up to its end, keys naming a curve past the
// streamed curves are skipped, a rewound cursor forgets the segments it had read, and a dense part
// without frames gives 0 (the clip's load check reports
// such damage; sampling stays in bounds whatever the data).

#include "animation/clips/ClipRuntimeConstant.h"

#include <cstdint>

namespace vireo {

using ClipCurveSet = ClipCurveData;
using ClipMotionData = ClipRuntimeConstant;

// The cursor time of a cursor that has read nothing: below every clip time.
inline constexpr float kCurveCursorStartTime = -3.4e38f;
// Floats per streamed curve in the coefficient buffer: segment start time, a, b, c, d.
inline constexpr uint32_t kCurveCoefficientStride = 5;

struct CurveStreamCursor {
    float* coefficients = nullptr;
    uint32_t streamedCount = 0;
    float time = kCurveCursorStartTime;
    uint32_t readPosition = 0;
    uint32_t constantCount = 0;

    // A cursor over set for a clip of totalCurveCount curves; null when the allocation fails.
    static CurveStreamCursor* create(const ClipCurveSet& set, uint32_t totalCurveCount,
                                     AnimationAllocator& allocator);
};
// Frees the coefficient buffer, then the cursor; null does nothing.
void releaseCurveStreamCursor(CurveStreamCursor* cursor, AnimationAllocator& allocator);

struct SampleBuffer {
    float* values = nullptr;
    uint32_t count = 0;

    // count floats (none for 0); null when the allocation fails.
    static SampleBuffer* create(uint32_t count, AnimationAllocator& allocator);
};
void releaseSampleBuffer(SampleBuffer* buffer, AnimationAllocator& allocator);

// Where a dense time falls: two frame rows and the fraction between them.
struct DenseFrames {
    uint32_t row0 = 0;
    uint32_t row1 = 0;
    float fraction = 0.0f;
    bool empty = true;
};

// S + D + C.
uint32_t clipCurveSetCount(const ClipCurveSet& set);
// Reads the frames at or before time from the cursor's position into the coefficient slots.
void advanceCurveStream(const ClipCurveSet& set, float time, CurveStreamCursor& cursor);
// The streamed values at time (the stream rewound first when time went backwards).
void evaluateStreamedCurves(const ClipCurveSet& set, CurveStreamCursor& cursor, float time, float* out);
DenseFrames locateDenseFrames(const ClipCurveSet& set, float time);
void sampleDenseCurves(const ClipCurveSet& set, float time, float* out);
float sampleDenseCurve(const ClipCurveSet& set, uint32_t curve, float time);
// out[k] = a[k] + t (b[k] - a[k]); out may be a or b itself, not a part of either at another offset.
void lerpFloats(const float* a, const float* b, uint32_t count, float t, float* out);
// One curve at time; 0 for an index past the set.
float sampleClipCurve(const ClipCurveSet& set, CurveStreamCursor& cursor, uint32_t curve, float time);
// The streamed, dense and then the cursor's count of constant values, in curve order, into out (which
// holds the clip's curve count).
void sampleClipCurves(const ClipCurveSet& set, float time, CurveStreamCursor& cursor, float* out);

} // namespace vireo

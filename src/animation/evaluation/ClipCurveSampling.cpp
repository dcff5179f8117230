/*
 * Evaluates a clip's curves at a requested time, all together through sampleClipCurves or singly
 * through sampleClipCurve. Streamed values come from coefficient slots kept in the cursor, dense
 * values from blending two stored rows, and constants straight from the set. Only the streamed
 * path carries state between calls: advanceCurveStream fills the slots and moves the cursor's
 * position and time, so samplingMoveTo has to run before a slot is evaluated. Dense rows are
 * located afresh from the time on each call.
 */
#include "animation/evaluation/ClipCurveSampling.h"

#include <cmath>
#include <cstring>
#include <new>

#include <xmmintrin.h>

namespace vireo {

namespace {

const uint8_t* samplingStreamBytes(const ClipCurveSet& set) {
    return reinterpret_cast<const uint8_t*>(set.words.data.begin());
}

uint32_t samplingStreamSize(const ClipCurveSet& set) {
    return set.words.data.count * 4u;
}

// Copied byte by byte instead of read through a cast pointer, because floats and integers share
// one word array and a cast would break the aliasing rules.
float samplingReadFloat(const uint8_t* at) {
    float value;
    std::memcpy(&value, at, 4);
    return value;
}

uint32_t samplingReadWord(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// Takes the smaller of the declared frame count and the rows the value array can fill. With 3
// curves, 10 values and 5 declared frames the result is 3, and the tenth value, part of an
// incomplete row, stays unread.
uint32_t samplingDenseFrameCount(const ClipCurveSet& set) {
    const int32_t frames = set.scalars.signedWord;
    const uint32_t curves = set.scalars.unsignedWord;
    if (frames <= 0 || curves == 0) {
        return 0;
    }
    // Only whole frames that are present are read.
    const uint64_t present = set.scalars.values.count / curves;
    return static_cast<uint64_t>(frames) < present ? static_cast<uint32_t>(frames)
                                                   : static_cast<uint32_t>(present);
}

void samplingRewindIfBackwards(CurveStreamCursor& cursor, float time) {
    if (cursor.time > time) {
        cursor.readPosition = 0;
        cursor.time = kCurveCursorStartTime;
        // Segments read ahead of the new time no longer apply: a rewound cursor answers as a new one.
        if (cursor.coefficients != nullptr) {
            // A zeroed slot evaluates to 0 at any finite time, so a curve whose first key still
            // lies ahead gives 0, as it does after create.
            std::memset(cursor.coefficients, 0,
                        sizeof(float) * kCurveCoefficientStride * static_cast<size_t>(cursor.streamedCount));
        }
    }
}

// A repeated time leaves the stream untouched, so reading many curves singly costs one advance.
// The rewind must come first: advancing only moves forward and would leave segments from later
// times in the slots.
void samplingMoveTo(const ClipCurveSet& set, CurveStreamCursor& cursor, float time) {
    if (cursor.time != time) {
        samplingRewindIfBackwards(cursor, time);
        advanceCurveStream(set, time, cursor);
    }
}

// Horner form, with time measured from the segment's own start. A slot of {1, 0, 0, 2, 3} at time
// 1.5 gives u = 0.5 and the value 2 * 0.5 + 3 = 4.
float samplingSegmentValue(const float* slot, float time) {
    const float u = time - slot[0];
    return ((slot[1] * u + slot[2]) * u + slot[3]) * u + slot[4];
}

} // namespace

CurveStreamCursor* CurveStreamCursor::create(const ClipCurveSet& set, uint32_t totalCurveCount,
                                             AnimationAllocator& allocator) {
    void* memory = allocator.allocate(sizeof(CurveStreamCursor), alignof(CurveStreamCursor));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* cursor = new (memory) CurveStreamCursor();
    const uint32_t streamed = set.words.tail;
    if (streamed != 0) {
        const size_t bytes = sizeof(float) * kCurveCoefficientStride * static_cast<size_t>(streamed);
        cursor->coefficients = static_cast<float*>(allocator.allocate(bytes, 4));
        if (cursor->coefficients == nullptr) {
            allocator.deallocate(cursor);
            return nullptr;
        }
        std::memset(cursor->coefficients, 0, bytes);
    }
    cursor->streamedCount = streamed;
    // Constants are what the streamed and dense curves leave over: 10 curves with 4 streamed and 3
    // dense leave 3. The 64-bit sum cannot wrap, and a sum above the total gives 0 instead of a
    // huge unsigned difference.
    const uint64_t used = static_cast<uint64_t>(streamed) + set.scalars.unsignedWord;
    cursor->constantCount = totalCurveCount > used ? static_cast<uint32_t>(totalCurveCount - used) : 0;
    // sampleClipCurves copies this many floats without a further check, so the count may not
    // exceed the constants stored.
    if (cursor->constantCount > set.floats.count) {
        cursor->constantCount = set.floats.count;
    }
    return cursor;
}

void releaseCurveStreamCursor(CurveStreamCursor* cursor, AnimationAllocator& allocator) {
    if (cursor == nullptr) {
        return;
    }
    if (cursor->coefficients != nullptr) {
        allocator.deallocate(cursor->coefficients);
    }
    allocator.deallocate(cursor);
}

SampleBuffer* SampleBuffer::create(uint32_t count, AnimationAllocator& allocator) {
    void* memory = allocator.allocate(sizeof(SampleBuffer), alignof(SampleBuffer));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* buffer = new (memory) SampleBuffer();
    if (count != 0) {
        buffer->values =
            static_cast<float*>(allocator.allocate(sizeof(float) * static_cast<size_t>(count), 16));
        if (buffer->values == nullptr) {
            allocator.deallocate(buffer);
            return nullptr;
        }
        std::memset(buffer->values, 0, sizeof(float) * static_cast<size_t>(count));
    }
    buffer->count = count;
    return buffer;
}

void releaseSampleBuffer(SampleBuffer* buffer, AnimationAllocator& allocator) {
    if (buffer == nullptr) {
        return;
    }
    if (buffer->values != nullptr) {
        allocator.deallocate(buffer->values);
    }
    allocator.deallocate(buffer);
}

uint32_t clipCurveSetCount(const ClipCurveSet& set) {
    return clipCurveSetCurveCount(&set);
}

// A frame is a float time, a key count and that many keys, each a curve index followed by four
// coefficients. Later keys overwrite earlier ones, so a slot ends up with the last segment begun
// by the given time. For an earlier time the caller has to rewind the cursor first.
void advanceCurveStream(const ClipCurveSet& set, float time, CurveStreamCursor& cursor) {
    const uint8_t* bytes = samplingStreamBytes(set);
    const uint32_t size = samplingStreamSize(set);
    uint32_t at = cursor.readPosition;
    // The stream ends at its last whole frame, even when its data is cut short.
    while (at <= size && size - at >= kClipStreamFrameHeadBytes) {
        const float frameTime = samplingReadFloat(bytes + at);
        // The negated comparison also stops at a NaN frame time. The position stays on this frame,
        // so a later call tests it again.
        if (!(frameTime <= time)) {
            break;
        }
        const uint32_t keys = samplingReadWord(bytes + at + 4);
        // Multiplied in 64 bits, since a huge key count could wrap in 32 bits and pass. Moving to
        // the end makes later calls stop at once until a rewind.
        if (static_cast<uint64_t>(keys) * kClipStreamKeyBytes > size - at - kClipStreamFrameHeadBytes) {
            at = size;
            break;
        }
        const uint8_t* key = bytes + at + kClipStreamFrameHeadBytes;
        for (uint32_t k = 0; k < keys; ++k, key += kClipStreamKeyBytes) {
            const uint32_t curve = samplingReadWord(key);
            if (curve >= cursor.streamedCount) {
                continue;
            }
            float* slot = cursor.coefficients + static_cast<size_t>(curve) * kCurveCoefficientStride;
            slot[0] = frameTime;
            std::memcpy(slot + 1, key + 4, 16);
        }
        at += kClipStreamFrameHeadBytes + keys * kClipStreamKeyBytes;
    }
    cursor.readPosition = at;
    cursor.time = time;
}

void evaluateStreamedCurves(const ClipCurveSet& set, CurveStreamCursor& cursor, float time, float* out) {
    samplingMoveTo(set, cursor, time);
    const uint32_t n = cursor.streamedCount;
    const float* c = cursor.coefficients;
    uint32_t k = 0;
    // Four curves a step, then the rest one by one; both round as the scalar form.
    for (; k + 4 <= n; k += 4) {
        const float* s = c + static_cast<size_t>(k) * kCurveCoefficientStride;
        // Indices 0, 5, 10 and 15 are the start times of four neighbouring slots and must change
        // together with kCurveCoefficientStride.
        const float u[4] = {time - s[0], time - s[5], time - s[10], time - s[15]};
        for (uint32_t lane = 0; lane < 4; ++lane) {
            const float* q = s + lane * kCurveCoefficientStride;
            out[k + lane] = ((q[1] * u[lane] + q[2]) * u[lane] + q[3]) * u[lane] + q[4];
        }
    }
    for (; k < n; ++k) {
        out[k] = samplingSegmentValue(c + static_cast<size_t>(k) * kCurveCoefficientStride, time);
    }
}

DenseFrames locateDenseFrames(const ClipCurveSet& set, float time) {
    DenseFrames frames;
    const uint32_t count = samplingDenseFrameCount(set);
    if (count == 0) {
        return frames;
    }
    frames.empty = false;
    const float u = (time - set.scalars.scalar) * set.scalars.sampleRate;
    // A NaN position answers with row 0 and fraction 0, and never reaches the integer conversion.
    if (std::isnan(u)) {
        return frames;
    }
    float whole = 0.0f;
    frames.fraction = std::modf(u, &whole);
    // Clamped before the conversion so that no time converts out of range.
    const float last = static_cast<float>(count - 1);
    // The lower bound is -1, not 0, so that row1, one higher, also comes out as 0 for positions of
    // -1 and below.
    const float clamped = whole < -1.0f ? -1.0f : (whole > last ? last : whole);
    const int64_t i = static_cast<int64_t>(clamped);
    const int64_t top = static_cast<int64_t>(count) - 1;
    // Clamped again as integers, because a large count - 1 can round up as a float and land past
    // the last row.
    frames.row0 = static_cast<uint32_t>(i < 0 ? 0 : (i > top ? top : i));
    frames.row1 = static_cast<uint32_t>(i + 1 < 0 ? 0 : (i + 1 > top ? top : i + 1));
    return frames;
}

void sampleDenseCurves(const ClipCurveSet& set, float time, float* out) {
    const uint32_t curves = set.scalars.unsignedWord;
    const DenseFrames frames = locateDenseFrames(set, time);
    if (frames.empty) {
        // A clip without curves may have no buffer at all.
        if (curves != 0) {
            std::memset(out, 0, sizeof(float) * curves);
        }
        return;
    }
    const float* samples = set.scalars.values.begin();
    lerpFloats(samples + static_cast<size_t>(frames.row0) * curves,
               samples + static_cast<size_t>(frames.row1) * curves, curves, frames.fraction, out);
}

// Blends with the same expression as lerpFloats; change both together, or single and whole-set
// sampling will disagree.
float sampleDenseCurve(const ClipCurveSet& set, uint32_t curve, float time) {
    const uint32_t curves = set.scalars.unsignedWord;
    const DenseFrames frames = locateDenseFrames(set, time);
    if (frames.empty || curve >= curves) {
        return 0.0f;
    }
    const float* samples = set.scalars.values.begin();
    const float a = samples[static_cast<size_t>(frames.row0) * curves + curve];
    const float b = samples[static_cast<size_t>(frames.row1) * curves + curve];
    return a + frames.fraction * (b - a);
}

void lerpFloats(const float* a, const float* b, uint32_t count, float t, float* out) {
    // Four values at a time with the scalar form's operations in its order, so that every value is the
    // same to the bit (the release build's vectoriser leaves a loop that needs an alias check alone).
    const __m128 weight = _mm_set1_ps(t);
    uint32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        // Both inputs are loaded before the store, which is what lets out be a or b itself. The
        // loads are unaligned because a row can begin at any float.
        const __m128 from = _mm_loadu_ps(a + k);
        const __m128 to = _mm_loadu_ps(b + k);
        _mm_storeu_ps(out + k, _mm_add_ps(from, _mm_mul_ps(weight, _mm_sub_ps(to, from))));
    }
    for (; k < count; ++k) {
        out[k] = a[k] + t * (b[k] - a[k]);
    }
}

// A streamed index may advance or rewind the cursor for all its curves; a dense or constant index
// leaves it alone. With 4 streamed and 3 dense curves, index 8 reads constant 8 - 4 - 3 = 1.
float sampleClipCurve(const ClipCurveSet& set, CurveStreamCursor& cursor, uint32_t curve, float time) {
    const uint32_t streamed = set.words.tail;
    const uint32_t dense = set.scalars.unsignedWord;
    if (curve < streamed) {
        if (curve >= cursor.streamedCount) {
            return 0.0f;
        }
        samplingMoveTo(set, cursor, time);
        return samplingSegmentValue(
            cursor.coefficients + static_cast<size_t>(curve) * kCurveCoefficientStride, time);
    }
    if (curve - streamed < dense) {
        return sampleDenseCurve(set, curve - streamed, time);
    }
    const uint64_t constant = static_cast<uint64_t>(curve) - streamed - dense;
    return constant < set.floats.count ? set.floats[static_cast<uint32_t>(constant)] : 0.0f;
}

// With 4 streamed, 3 dense and 3 constant curves, the dense values start at out[4] and the
// constants at out[7].
void sampleClipCurves(const ClipCurveSet& set, float time, CurveStreamCursor& cursor, float* out) {
    evaluateStreamedCurves(set, cursor, time, out);
    const uint32_t streamed = cursor.streamedCount;
    sampleDenseCurves(set, time, out + streamed);
    const uint32_t dense = set.scalars.unsignedWord;
    if (cursor.constantCount != 0) {
        std::memcpy(out + streamed + dense, set.floats.begin(), sizeof(float) * cursor.constantCount);
    }
}

} // namespace vireo

// libFuzzer entry point for the stored form of an animation clip: reads the input as a clip's stream
// (either byte order) through a block list with small pages. Whatever the bytes, the clip that comes out
// holds curves whose keys are all there (its range and samples can be computed), events it can fire over
// its whole range, and an arena of a few blocks at most: no count or stored size sizes an allocation past
// the bytes present. The clip's load check leaves no curve with a key time that is no finite number, and a
// runtime constant that passes it is played as an animator plays it: through the sampling cache of a clip
// set that holds the clip, whose stream cursor and sample buffer its curve counts size (at most one curve
// per four bytes of input), every curve sampled at times before, inside and past the clip, forwards and
// backwards, and its humanoid pose from the samples. The seeds are a small clip, plain and with compressed
// rotations, a clip for the animator with streamed, dense and constant curves, in both byte orders, that
// clip with a streamed and with a dense curve count of 0x08000000, and the small clip with a key time
// that is not a number.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "animation/animator/ClipSetRecords.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/evaluation/ClipCurveSampling.h"
#include "animation/humanoid/ClipHumanPose.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"

#include <cmath>

#include <new>
#include <vector>

#include <cstdio>
#include <cstdlib>

namespace vireo {
namespace {

void clipFuzzCheck(AnimationClipAsset& clip) {
    if (clip.blockAllocator.blockCount() > 64) {
        std::abort();
    }
    const Vector2 range = clip.getRange();
    volatile float sum = range.x + range.y;
    for (QuaternionCurveRecord& record : clip.rotationCurves) {
        Quaternion q;
        record.curve.evaluateClamped(range.y, q);
        sum = sum + q.w;
    }
    for (Vector3CurveRecord& record : clip.positionCurves) {
        Vector3 v;
        record.curve.evaluateClamped(range.x, v);
        sum = sum + v.x;
    }
    for (FloatCurveRecord& record : clip.floatCurves) {
        sum = sum + record.curve.evaluateClamped(range.y);
    }
    int fired = 0;
    clip.fireEvents(range.x, range.y, [&](AnimationEvent&) { ++fired; });
    if (static_cast<size_t>(fired) > clip.events.size()) {
        std::abort();
    }
}

template <typename Keys> void clipFuzzCheckKeyTimes(const Keys& keys) {
    for (const auto& key : keys) {
        if (!std::isfinite(key.time)) {
            std::abort();
        }
    }
}

// The load check's survivors are played through a sampling cache: a read outside the curve data is an
// address-sanitizer abort, a cache sized past the input an abort of its own.
void clipFuzzSampleConstant(AnimationClipAsset& clip, size_t inputSize) {
    clip.validateAfterLoad();
    for (const QuaternionCurveRecord& record : clip.rotationCurves) {
        clipFuzzCheckKeyTimes(record.curve.keys);
    }
    for (const Vector3CurveRecord& record : clip.positionCurves) {
        clipFuzzCheckKeyTimes(record.curve.keys);
    }
    for (const FloatCurveRecord& record : clip.floatCurves) {
        clipFuzzCheckKeyTimes(record.curve.keys);
    }
    for (const ObjectReferenceCurveRecord& record : clip.objectReferenceCurves) {
        clipFuzzCheckKeyTimes(record.keys);
    }
    const ClipRuntimeConstant* constant = clip.runtimeConstant;
    const ClipCurveSet* set = constant != nullptr ? constant->curveData.get() : nullptr;
    if (set == nullptr) {
        return;
    }
    if (static_cast<uint64_t>(clipCurveSetCount(*set)) * sizeof(float) > inputSize) {
        std::abort();
    }
    BlobArena arena;
    ClipSet* clips = createClipSet(nullptr, 1, arena);
    if (clips == nullptr || clips->clipCount != 1) {
        return;
    }
    clips->entries[0].constant = constant;
    ClipSamplingCache* cache = createClipSamplingCache(*clips, false, arena);
    if (cache == nullptr || cache->clipCount != 1 || cache->cursors[0] == nullptr ||
        cache->samples == nullptr) {
        return;
    }
    HumanoidPose pose;
    HumanoidPose::construct(pose);
    for (float t : {-1.0f, constant->startTime, 0.5f * (constant->startTime + constant->stopTime),
                    constant->stopTime, constant->stopTime + 10.0f, 0.0f}) {
        sampleClipCurves(*set, t, *cache->cursors[0], cache->samples->values);
        sampleHumanPoseFromValues(*constant, cache->samples->values, pose);
    }
}

template <typename T> T* clipFuzzMake(BlobArena& arena) {
    void* memory = arena.allocate(sizeof(T), alignof(T));
    return memory != nullptr ? new (memory) T() : nullptr;
}

// A clip for the animator: two streamed curves keyed at 0 and 0.5 s, two dense curves of three frames
// and one constant, the first body value on the dense part.
void clipFuzzFillConstant(AnimationClipAsset& clip) {
    clip.animationType = kClipTypeAnimator;
    ClipRuntimeConstant* constant = clipFuzzMake<ClipRuntimeConstant>(clip.blockAllocator);
    ClipCurveData* data = clipFuzzMake<ClipCurveData>(clip.blockAllocator);
    if (constant == nullptr || data == nullptr) {
        return;
    }
    clip.runtimeConstant = constant;
    clip.runtimeConstantSize = 4096;
    constant->curveData.set(data);
    const uint32_t stream[] = {0, 2,           0,           0, 0, 0x3F800000u, 0, 1, 0,          0,
                               0, 0x40000000u, 0x3F000000u, 1, 1, 0,           0, 0, 0x40400000u};
    resizeOffsetArray(data->words.data, sizeof(stream) / 4, clip.blockAllocator, false);
    for (uint32_t i = 0; i < data->words.data.count; ++i) {
        data->words.data[i] = stream[i];
    }
    data->words.tail = 2;
    data->scalars.signedWord = 3;
    data->scalars.unsignedWord = 2;
    data->scalars.sampleRate = 4.0f;
    resizeOffsetArray(data->scalars.values, 6, clip.blockAllocator, true);
    resizeOffsetArray(data->floats, 1, clip.blockAllocator, true);
    constant->indexTable[42] = 2;
}

// A count that sizes every player's cursor or sample buffer (about 3 GB for the streamed one).
constexpr uint32_t kClipFuzzHugeCurveCount = 0x08000000u;

void clipFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (uint8_t selector : {0, 1}) {
        AnimationClipAsset clip(kMemLabelDefault, kCreateRegistered);
        clipFuzzFillConstant(clip);
        const DynamicArray<uint8_t> out = fuzzStoredObjectSeed(clip, static_cast<uint8_t>(selector | 0x20u),
                                                               selector != 0 ? kTransferSwapBytes : 0);
        char name[32];
        std::snprintf(name, sizeof(name), "animator-clip-%u", selector);
        seeds.add(name, out);
    }
    for (const bool streamed : {true, false}) {
        AnimationClipAsset clip(kMemLabelDefault, kCreateRegistered);
        clipFuzzFillConstant(clip);
        if (ClipCurveData* data =
                clip.runtimeConstant != nullptr ? clip.runtimeConstant->curveData.get() : nullptr) {
            (streamed ? data->words.tail : data->scalars.unsignedWord) = kClipFuzzHugeCurveCount;
            if (!streamed) {
                data->scalars.signedWord = 0;
            }
        }
        seeds.add(streamed ? "animator-clip-huge-streamed-count" : "animator-clip-huge-dense-count",
                  fuzzStoredObjectSeed(clip, 0x20u, 0));
    }
    for (const bool compressed : {false, true}) {
        for (uint8_t selector : {0, 1}) {
            AnimationClipAsset clip(kMemLabelDefault, kCreateRegistered);
            QuaternionCurveRecord rotation;
            rotation.path = "Hips";
            rotation.curve.addKey(QuaternionKeyframe(0.0f, Quaternion{0.0f, 0.0f, 0.0f, 1.0f}));
            rotation.curve.addKey(QuaternionKeyframe(1.0f, Quaternion{0.0f, 0.7f, 0.0f, 0.7f}));
            clip.rotationCurves.pushBack(rotation);
            FloatCurveRecord value;
            value.path = "Hips";
            value.attribute = "m_Weight";
            value.curve.addKey(Keyframe(0.0f, 1.0f));
            clip.floatCurves.pushBack(value);
            AnimationEvent event;
            event.time = 0.5f;
            event.functionName = "Step";
            clip.events.pushBack(event);
            clip.compressedRotations = compressed;
            if (compressed && selector == 0) {
                AnimationClipAsset damaged(kMemLabelDefault, kCreateRegistered);
                damaged.floatCurves.pushBack(value);
                damaged.floatCurves[0].curve.keys[0].time = std::nanf("");
                seeds.add("clip-key-time-not-a-number", fuzzStoredObjectSeed(damaged, 0x20u, 0));
            }
            const DynamicArray<uint8_t> out = fuzzStoredObjectSeed(
                clip, static_cast<uint8_t>(selector | 0x20u), selector != 0 ? kTransferSwapBytes : 0);
            char name[32];
            std::snprintf(name, sizeof(name), "clip-%d-%u", compressed ? 1 : 0, selector);
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::clipFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    AnimationClipAsset clip(kMemLabelDefault, kCreateRegistered);
    fuzzReadStoredObject(clip, data, size);
    clipFuzzCheck(clip);
    clipFuzzSampleConstant(clip, size);
    return 0;
}

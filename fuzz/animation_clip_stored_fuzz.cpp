// libFuzzer entry point for the stored form of an animation clip: reads the input as a clip's stream
// (either byte order) through a block list with small pages. Whatever the bytes, the clip that comes out
// holds curves whose keys are all there (its range and samples can be computed), events it can fire over
// its whole range, and an arena of a few blocks at most: no count or stored size sizes an allocation past
// the bytes present. The seeds are a small clip, plain and with compressed rotations, in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "animation/clips/AnimationClipAsset.h"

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

void clipFuzzWriteSeeds(FuzzSeeds& seeds) {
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
    return 0;
}

// Covers clip curve sampling: a clip whose constant holds streamed, dense and constant curves is written
// into a package by the test package writer in either byte order and read back by the package reader,
// then sampled at a table of times (forward, backward, the same time again, before the
// first key, past the last frame, a dense time just before the begin time) against the test's own
// evaluation of the keys and frames it wrote; single curves by index at the part boundaries; the
// incremental stream read (the same time twice reads nothing more); a key stream cut short, a key naming
// a curve past the streamed curves and a dense part without frames sampled in bounds, and the clip's load
// check reporting damaged curve data (streamed and dense curve counts past the data present among it) and
// dropping it; a curve set without curves sampled into no buffer; the frame interpolation of any count
// (in place too) against the scalar form; and the humanoid pose built from channel values.
#include "animation/clips/AnimationClipAsset.h"
#include "animation/evaluation/ClipCurveSampling.h"
#include "animation/humanoid/ClipHumanPose.h"
#include "core/objects/ClassRegistry.h"
#include "resources/PackageReader.h"
#include "support/PackageWriter.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace vireo {
namespace {

struct SamplingKey {
    float time;
    uint32_t curve;
    float a, b, c, d;
};

constexpr uint32_t kSamplingStreamed = 3;
constexpr uint32_t kSamplingDense = 2;
constexpr uint32_t kSamplingFrames = 4;
constexpr float kSamplingRate = 30.0f;
constexpr float kSamplingBegin = 0.0f;
constexpr float kSamplingConstants[] = {4.5f, -2.25f};
constexpr uint32_t kSamplingCurves = kSamplingStreamed + kSamplingDense + 2;
// A key in the stream: its curve index and four coefficients.
constexpr uint32_t kSamplingStreamKeyBytes = 20;

// Frames of keys in time order; each key starts a cubic segment of its curve.
const std::vector<std::vector<SamplingKey>> kSamplingFramesOfKeys = {
    {{0.0f, 0, 0.5f, -1.0f, 2.0f, 1.0f}, {0.0f, 1, 0, 0, 1.0f, -3.0f}, {0.0f, 2, 0, 0, 0, 7.0f}},
    {{0.5f, 1, 1.0f, 0, 0, 2.0f}},
    {{1.0f, 0, 0, 0, -1.0f, 4.0f}, {1.0f, 2, 0, 2.0f, 0, 0.5f}},
    {{1.5f, 1, 0, 0, 0, 9.0f}},
};

float samplingDenseValue(uint32_t frame, uint32_t curve) {
    return 10.0f * static_cast<float>(frame) + static_cast<float>(curve) * 0.5f + (frame == 2 ? 3.0f : 0.0f);
}

void samplingAppendFloat(std::vector<uint32_t>& words, float value) {
    uint32_t w;
    std::memcpy(&w, &value, 4);
    words.push_back(w);
}

std::vector<uint32_t> samplingKeyStream(const std::vector<std::vector<SamplingKey>>& frames) {
    std::vector<uint32_t> words;
    for (const std::vector<SamplingKey>& frame : frames) {
        samplingAppendFloat(words, frame[0].time);
        words.push_back(static_cast<uint32_t>(frame.size()));
        for (const SamplingKey& key : frame) {
            words.push_back(key.curve);
            for (float c : {key.a, key.b, key.c, key.d}) {
                samplingAppendFloat(words, c);
            }
        }
    }
    return words;
}

template <typename T> T* samplingMake(BlobArena& arena) {
    void* memory = arena.allocate(sizeof(T), alignof(T));
    return memory != nullptr ? new (memory) T() : nullptr;
}

// A clip for the animator whose curves are the tables above; channel indices make curve 0 the body's x,
// curve 3 the first body value and curve 5 the first finger value of hand 1.
void samplingFillClip(AnimationClipAsset& clip, const std::vector<uint32_t>& stream, int32_t frames) {
    clip.setName("walk");
    clip.animationType = kClipTypeAnimator;
    ClipRuntimeConstant* constant = samplingMake<ClipRuntimeConstant>(clip.blockAllocator);
    ASSERT_NE(constant, nullptr);
    clip.runtimeConstant = constant;
    clip.runtimeConstantSize = 16384;
    ClipCurveData* data = samplingMake<ClipCurveData>(clip.blockAllocator);
    constant->curveData.set(data);
    ASSERT_TRUE(resizeOffsetArray(data->words.data, static_cast<uint32_t>(stream.size()), clip.blockAllocator,
                                  false));
    for (size_t i = 0; i < stream.size(); ++i) {
        data->words.data[static_cast<uint32_t>(i)] = stream[i];
    }
    data->words.tail = kSamplingStreamed;
    data->scalars.signedWord = frames;
    data->scalars.unsignedWord = kSamplingDense;
    data->scalars.sampleRate = kSamplingRate;
    data->scalars.scalar = kSamplingBegin;
    const uint32_t samples = frames > 0 ? static_cast<uint32_t>(frames) * kSamplingDense : 0;
    ASSERT_TRUE(resizeOffsetArray(data->scalars.values, samples, clip.blockAllocator, false));
    for (uint32_t f = 0; f * kSamplingDense < samples; ++f) {
        for (uint32_t k = 0; k < kSamplingDense; ++k) {
            data->scalars.values[f * kSamplingDense + k] = samplingDenseValue(f, k);
        }
    }
    ASSERT_TRUE(resizeOffsetArray(data->floats, 2, clip.blockAllocator, false));
    data->floats[0] = kSamplingConstants[0];
    data->floats[1] = kSamplingConstants[1];
    constant->indexTable[7] = 0;
    constant->indexTable[42] = 3;
    constant->indexTable[114] = 5;
}

// The test's own streamed value: the last key of the curve at or before the time, 0 before any.
float samplingExpectedStreamed(uint32_t curve, float time) {
    const SamplingKey* segment = nullptr;
    for (const std::vector<SamplingKey>& frame : kSamplingFramesOfKeys) {
        for (const SamplingKey& key : frame) {
            if (key.curve == curve && key.time <= time) {
                segment = &key;
            }
        }
    }
    if (segment == nullptr) {
        return 0.0f;
    }
    const float u = time - segment->time;
    return ((segment->a * u + segment->b) * u + segment->c) * u + segment->d;
}

float samplingExpectedDense(uint32_t curve, float time) {
    const double u = (static_cast<double>(time) - kSamplingBegin) * kSamplingRate;
    const double whole = std::trunc(u);
    const double fraction = u - whole;
    const auto clampRow = [](double r) {
        return static_cast<uint32_t>(r < 0 ? 0 : (r > kSamplingFrames - 1 ? kSamplingFrames - 1 : r));
    };
    const float a = samplingDenseValue(clampRow(whole), curve);
    const float b = samplingDenseValue(clampRow(whole + 1), curve);
    return a + static_cast<float>(fraction) * (b - a);
}

float samplingExpected(uint32_t curve, float time) {
    if (curve < kSamplingStreamed) {
        return samplingExpectedStreamed(curve, time);
    }
    if (curve < kSamplingStreamed + kSamplingDense) {
        return samplingExpectedDense(curve - kSamplingStreamed, time);
    }
    return kSamplingConstants[curve - kSamplingStreamed - kSamplingDense];
}

// The clip written into a package by the test package writer and read back by the package reader (which
// makes it through the class registry), then given the clip's load check.
struct SamplingClip {
    AnimationClipAsset original{kMemLabelDefault, kCreateRegistered};
    AnimationClipAsset* loaded = nullptr;
    BlobArena arena;
    CurveStreamCursor* cursor = nullptr;

    // damage, when given, changes the curve data after it is filled and before it is stored.
    explicit SamplingClip(const std::vector<uint32_t>& stream, int32_t frames = kSamplingFrames,
                          bool bigEndian = false, void (*damage)(ClipCurveData&) = nullptr) {
        createClassRegistry();
        registerAnimationClipAssetClass();
        samplingFillClip(original, stream, frames);
        if (damage != nullptr) {
            damage(*original.runtimeConstant->curveData.get());
        }
        PackageWriter writer(kPackageNewestFormatVersion, bigEndian);
        writer.addClassType(original);
        writer.addLiveObject(1, original);
        const DynamicArray<uint8_t> bytes = writer.write();
        std::vector<const uint8_t*> blocks;
        for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
            blocks.push_back(bytes.data() + at);
        }
        PackageFile package;
        EXPECT_TRUE(
            package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0, String("clips")));
        Object* object = nullptr;
        const TypeTree* stored = nullptr;
        bool converted = true;
        package.readObject(1, 300 + (bigEndian ? 1 : 0), kCreateRegistered, true, stored, converted, object);
        loaded = static_cast<AnimationClipAsset*>(object);
        EXPECT_NE(loaded, nullptr);
        if (loaded == nullptr) {
            return;
        }
        loaded->validateAfterLoad();
        if (const ClipCurveSet* set = curves()) {
            cursor = CurveStreamCursor::create(*set, clipCurveSetCount(*set), arena);
        }
    }
    ~SamplingClip() {
        if (loaded != nullptr) {
            deleteObject(loaded);
        }
        destroyClassRegistry();
    }
    const ClipCurveSet* curves() const {
        return loaded != nullptr && loaded->runtimeConstant != nullptr
                   ? loaded->runtimeConstant->curveData.get()
                   : nullptr;
    }
};

TEST(ClipSamplingTest, APackagedClipSamplesAsTheTestEvaluatesItsKeysAndFramesForwardsAndBackwards) {
    for (const bool bigEndian : {false, true}) {
        SamplingClip clip(samplingKeyStream(kSamplingFramesOfKeys), kSamplingFrames, bigEndian);
        const ClipCurveSet* set = clip.curves();
        ASSERT_NE(set, nullptr) << bigEndian;
        ASSERT_NE(clip.cursor, nullptr);
        ASSERT_EQ(clipCurveSetCount(*set), kSamplingCurves);
        // Forward, a step back that rewinds the stream, forward again, the same time twice, a dense time
        // just before the begin time (the fraction extrapolates) and times past every key and frame.
        const float times[] = {0.0f, 0.05f, 0.25f, 0.5f, 2.0f, 1.0f, 2.0f, 2.0f, 0.75f, -0.01f, 1.2f, 5.0f};
        for (float t : times) {
            float out[kSamplingCurves] = {};
            sampleClipCurves(*set, t, *clip.cursor, out);
            for (uint32_t k = 0; k < kSamplingCurves; ++k) {
                EXPECT_NEAR(out[k], samplingExpected(k, t), 1e-5f)
                    << "curve " << k << " at " << t << " " << bigEndian;
            }
        }
    }
}

TEST(ClipSamplingTest, SingleCurvesAreFoundByIndexAcrossThePartBoundaries) {
    SamplingClip clip(samplingKeyStream(kSamplingFramesOfKeys));
    const ClipCurveSet* set = clip.curves();
    ASSERT_NE(set, nullptr);
    struct Case {
        uint32_t curve;
        float time;
    };
    // The first key's d at its own time, the last dense curve, the first constant, a curve past the set.
    const Case cases[] = {{0, 0.0f}, {1, 0.5f}, {2, 1.25f}, {4, 0.05f}, {5, 0.3f}, {6, 0.0f}, {1, 0.1f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(sampleClipCurve(*set, *clip.cursor, c.curve, c.time), samplingExpected(c.curve, c.time),
                    1e-5f)
            << c.curve;
    }
    EXPECT_FLOAT_EQ(sampleClipCurve(*set, *clip.cursor, kSamplingCurves, 0.0f), 0.0f);
    // Rate 30 from 0: 0.05 s lies halfway between frames 1 and 2.
    EXPECT_NEAR(sampleDenseCurve(*set, 0, 0.05f),
                0.5f * (samplingDenseValue(1, 0) + samplingDenseValue(2, 0)), 1e-4f);
}

TEST(ClipSamplingTest, TheStreamIsReadOnlyUpToTheTimeAndNotAgainForTheSameTime) {
    SamplingClip clip(samplingKeyStream(kSamplingFramesOfKeys));
    const ClipCurveSet* set = clip.curves();
    ASSERT_NE(set, nullptr);
    float out[kSamplingCurves];
    sampleClipCurves(*set, 0.75f, *clip.cursor, out);
    // Frames at 0 and 0.5 read: 8 + 3 x 20 bytes, then 8 + 20.
    EXPECT_EQ(clip.cursor->readPosition, 96u);
    sampleClipCurves(*set, 0.75f, *clip.cursor, out);
    EXPECT_EQ(clip.cursor->readPosition, 96u);
    sampleClipCurves(*set, 0.25f, *clip.cursor, out);
    EXPECT_EQ(clip.cursor->readPosition, 68u);
}

TEST(ClipSamplingTest, DamagedCurveDataIsReportedByTheLoadCheckAndDropped) {
    std::vector<uint32_t> farCurve = samplingKeyStream(kSamplingFramesOfKeys);
    farCurve[2] = kSamplingStreamed; // the first key names a curve past the streamed ones
    std::vector<uint32_t> cut = samplingKeyStream(kSamplingFramesOfKeys);
    cut.resize(cut.size() - 3);
    std::vector<uint32_t> tooManyKeys = samplingKeyStream(kSamplingFramesOfKeys);
    tooManyKeys[1] = 0x40000000u;
    struct Case {
        const char* name;
        std::vector<uint32_t> stream;
        int32_t frames;
        // Counts that would size every animator's cursor and sample buffer past the data present.
        void (*damage)(ClipCurveData&);
    };
    const std::vector<uint32_t> whole = samplingKeyStream(kSamplingFramesOfKeys);
    const Case cases[] = {
        {"curve", farCurve, kSamplingFrames, nullptr},
        {"cut", cut, kSamplingFrames, nullptr},
        {"keys", tooManyKeys, kSamplingFrames, nullptr},
        {"frames", whole, -1, nullptr},
        {"streamed count", whole, kSamplingFrames,
         [](ClipCurveData& data) { data.words.tail = 0x08000000u; }},
        // One streamed curve more than the stream's bytes can key.
        {"streamed count past the keys", whole, kSamplingFrames,
         [](ClipCurveData& data) {
             data.words.tail = data.words.data.count * 4 / kSamplingStreamKeyBytes + 1;
         }},
        {"dense count without frames", whole, 0,
         [](ClipCurveData& data) { data.scalars.unsignedWord = 0x08000000u; }},
    };
    for (const Case& c : cases) {
        ReportCapture reports;
        SamplingClip clip(c.stream, c.frames, false, c.damage);
        EXPECT_TRUE(reports.contains("damaged curve data")) << c.name;
        ASSERT_NE(clip.loaded, nullptr);
        EXPECT_EQ(clip.loaded->runtimeConstant, nullptr) << c.name;
    }
}

// A clip without curves (a legacy clip's empty constant) gets no sample buffer: sampling it writes nothing.
TEST(ClipSamplingTest, ACurveSetWithoutCurvesSamplesIntoNoBuffer) {
    const ClipCurveSet empty{};
    BlobArena arena;
    CurveStreamCursor* cursor = CurveStreamCursor::create(empty, clipCurveSetCount(empty), arena);
    ASSERT_NE(cursor, nullptr);
    SampleBuffer* samples = SampleBuffer::create(clipCurveSetCount(empty), arena);
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(samples->values, nullptr);
    for (const float time : {0.0f, 1.0f, -1.0f}) {
        sampleClipCurves(empty, time, *cursor, samples->values);
    }
}

// The same damage handed to the sampler directly (as if no load check had run) stays in bounds: the
// stream ends at its last whole frame, a key of a curve past the streamed ones is skipped, and a dense
// part without frames gives 0.
TEST(ClipSamplingTest, TheSamplerStaysInsideDamagedCurveDataItIsHanded) {
    AnimationClipAsset clip(kMemLabelDefault, kCreateRegistered);
    std::vector<uint32_t> stream = samplingKeyStream(kSamplingFramesOfKeys);
    stream[2] = 200; // the first key's curve
    stream.resize(stream.size() - 3);
    samplingFillClip(clip, stream, 0);
    const ClipCurveSet& set = *clip.runtimeConstant->curveData.get();
    BlobArena arena;
    CurveStreamCursor* cursor = CurveStreamCursor::create(set, clipCurveSetCount(set), arena);
    ASSERT_NE(cursor, nullptr);
    float out[kSamplingCurves] = {};
    sampleClipCurves(set, 10.0f, *cursor, out);
    EXPECT_LE(cursor->readPosition, static_cast<uint32_t>(4 * stream.size()));
    // Curve 0's first key was skipped; its segment from 1.0 s holds (the last frame is cut off).
    EXPECT_NEAR(out[0], -1.0f * 9.0f + 4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(out[kSamplingStreamed], 0.0f);
    EXPECT_FLOAT_EQ(out[kSamplingStreamed + 1], 0.0f);
    EXPECT_FLOAT_EQ(sampleDenseCurve(set, 0, 1.0f), 0.0f);
}

TEST(ClipSamplingTest, TheHumanPoseTakesItsChannelsAndDefaultsTheOthers) {
    AnimationClipAsset clip(kMemLabelDefault, kCreateRegistered);
    samplingFillClip(clip, samplingKeyStream(kSamplingFramesOfKeys), kSamplingFrames);
    const float values[kSamplingCurves] = {1.5f, 2.0f, 3.0f, 0.25f, 0.5f, -0.75f, 0.0f};
    HumanoidPose pose;
    HumanoidPose::construct(pose);
    pose.goals[1].positionWeight = 0.5f;
    sampleHumanPoseFromValues(*clip.runtimeConstant, values, pose);
    EXPECT_FLOAT_EQ(pose.root.translation.x, 1.5f);
    EXPECT_FLOAT_EQ(pose.root.translation.y, 0.0f);
    EXPECT_FLOAT_EQ(pose.root.rotation.w, 1.0f);
    EXPECT_FLOAT_EQ(pose.values[0], 0.25f);
    EXPECT_FLOAT_EQ(pose.hands[1].values[0], -0.75f);
    EXPECT_FLOAT_EQ(pose.values[1], 0.0f);
    EXPECT_FLOAT_EQ(pose.goals[1].positionWeight, 0.5f);

    AnimationClipAsset bare(kMemLabelDefault, kCreateRegistered);
    samplingFillClip(bare, {}, kSamplingFrames);
    std::fill(std::begin(bare.runtimeConstant->indexTable), std::end(bare.runtimeConstant->indexTable), -1);
    sampleHumanPoseFromValues(*bare.runtimeConstant, values, pose);
    for (const LimbGoal& goal : pose.goals) {
        EXPECT_FLOAT_EQ(goal.transform.translation.x, 0.0f);
        EXPECT_FLOAT_EQ(goal.transform.rotation.w, 1.0f);
    }
    EXPECT_FLOAT_EQ(pose.root.translation.x, 0.0f);
    EXPECT_FLOAT_EQ(pose.hands[1].values[0], 0.0f);
}

// The frame interpolation of every count from 0 to 13 (whole runs of four and each tail), into a buffer of
// its own and in place over the first frame, against the scalar form a + t (b - a) evaluated here: equal to
// the bit, and nothing written past the count.
TEST(ClipSamplingTest, FrameInterpolationOfAnyCountEqualsTheScalarFormToTheBit) {
    constexpr uint32_t kMost = 13;
    const float t = 0.37f;
    for (uint32_t count = 0; count <= kMost; ++count) {
        float a[kMost + 1];
        float b[kMost + 1];
        float out[kMost + 1];
        for (uint32_t k = 0; k <= kMost; ++k) {
            a[k] = 0.1f * static_cast<float>(k) - 0.7f;
            b[k] = std::sin(static_cast<float>(k) + 0.5f) * 3.0f;
            out[k] = -99.0f;
        }
        lerpFloats(a, b, count, t, out);
        for (uint32_t k = 0; k < count; ++k) {
            const float expected = a[k] + t * (b[k] - a[k]);
            EXPECT_EQ(std::memcmp(&out[k], &expected, sizeof(float)), 0) << count << " values, value " << k;
        }
        EXPECT_EQ(out[count], -99.0f) << count << " values";
        float inPlace[kMost + 1];
        std::memcpy(inPlace, a, sizeof(inPlace));
        lerpFloats(inPlace, b, count, t, inPlace);
        for (uint32_t k = 0; k < count; ++k) {
            EXPECT_EQ(std::memcmp(&inPlace[k], &out[k], sizeof(float)), 0)
                << count << " values in place, " << k;
        }
        EXPECT_EQ(inPlace[count], a[count]) << count << " values in place";
    }
}

} // namespace
} // namespace vireo

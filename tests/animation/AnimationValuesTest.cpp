// Covers animation value sets: creation from a layout (group counts and initial values), layouts from
// kinds, lookups, whole, masked and mapped copies (with slots and map entries outside what they address),
// the mask algebra (with masks of other lengths), the weighted blend (the plain sum to the bit) with defaults
// and sign-aligned rotations, the layer blend in override and additive modes with the still-default mask, and
// the reference operations; sets, masks and layouts released through an allocator that frees one by one.

#include "animation/evaluation/AnimationValues.h"
#include "animation/animator/ClipSetRecords.h"
#include "animation/evaluation/PoseMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace vireo {
namespace {

constexpr float kValueTolerance = 1e-6f;

struct ValueTestSets {
    LabeledAnimationAllocator allocator{kMemLabelAnimation};
    AnimationValueLayout* layout = nullptr;
    AnimationValueSet* a = nullptr;
    AnimationValueSet* b = nullptr;
    AnimationValueSet* defaults = nullptr;
    AnimationValueSet* out = nullptr;
    AnimationValueMask* mask = nullptr;

    // float, int, float, rotation, trigger, position, scale.
    ValueTestSets() {
        const uint32_t kinds[] = {kValueKindFloat,   kValueKindInt,      kValueKindFloat, kValueKindRotation,
                                  kValueKindTrigger, kValueKindPosition, kValueKindScale};
        layout = createValueLayoutFromKinds(kinds, 7, allocator);
        for (uint32_t i = 0; i < 7; ++i) {
            layout->descriptors[i].words[kValueSlotIdWord] = 100 + i;
        }
        a = createValueSet(*layout, allocator);
        b = createValueSet(*layout, allocator);
        defaults = createValueSet(*layout, allocator);
        out = createValueSet(*layout, allocator);
        mask = createValueMask(*layout, allocator);
        fillValueMask(*mask, 1);
        a->floats[0] = 1.0f;
        a->floats[1] = -2.0f;
        b->floats[0] = 3.0f;
        b->floats[1] = 6.0f;
        defaults->floats[0] = 10.0f;
        a->ints[0] = 7;
        b->ints[0] = 9;
        a->positions[0] = Float4{1, 2, 3, 0};
        b->positions[0] = Float4{-1, 0, 5, 0};
        a->rotations[0] = Float4{0, std::sin(0.3f), 0, std::cos(0.3f)};
        b->rotations[0] = Float4{std::sin(0.2f), 0, 0, std::cos(0.2f)};
        a->scales[0] = Float4{2, 2, 2, 0};
    }
    ~ValueTestSets() {
        for (AnimationValueSet* set : {a, b, defaults, out}) {
            releaseValueSet(set, allocator);
        }
        releaseValueMask(mask, allocator);
        releaseValueLayout(layout, allocator);
    }
};

void valueExpectNear4(const Float4& actual, const Float4& expected, float tolerance = kValueTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

TEST(AnimationValuesTest, ASetHasOneElementPerSlotOfEachGroupWithItsInitialValue) {
    LabeledAnimationAllocator allocator(kMemLabelAnimation);
    const uint32_t kinds[] = {kValueKindFloat, kValueKindFloat, kValueKindRotation, kValueKindTrigger};
    AnimationValueLayout* layout = createValueLayoutFromKinds(kinds, 4, allocator);
    AnimationValueSet* set = createValueSet(*layout, allocator);
    EXPECT_EQ(set->bools.count, 1u);
    EXPECT_EQ(set->bools[0], 0);
    EXPECT_EQ(set->ints.count, 0u);
    EXPECT_EQ(set->floats.count, 2u);
    EXPECT_EQ(set->positions.count, 0u);
    ASSERT_EQ(set->rotations.count, 1u);
    valueExpectNear4(set->rotations[0], Float4{0, 0, 0, 1});
    EXPECT_EQ(set->scales.count, 0u);
    AnimationValueMask* mask = createValueMask(*layout, allocator);
    EXPECT_EQ(mask->bools.count, 0u);
    EXPECT_EQ(mask->floats.count, 2u);
    releaseValueMask(mask, allocator);
    releaseValueSet(set, allocator);
    releaseValueLayout(layout, allocator);
    const uint32_t mixed[] = {1, 4, 1, 9, 7};
    AnimationValueLayout* indexed = createValueLayoutFromKinds(mixed, 5, allocator);
    const uint32_t expected[] = {0, 0, 1, 1, 0};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(indexed->descriptors[i].words[kValueSlotIndexWord], expected[i]);
    }
    AnimationValueLayout* copy = copyValueLayout(*indexed, 3, allocator);
    EXPECT_EQ(copy->descriptors.count, 3u);
    EXPECT_EQ(findValueIndex(copy, 0), 0);
    EXPECT_EQ(findValueIndex(nullptr, 0), -1);
    AnimationValueLayout* uniform = createValueLayout(kValueKindScale, 3, allocator);
    EXPECT_EQ(uniform->descriptors[2].words[kValueSlotIndexWord], 2u);
    for (AnimationValueLayout* l : {indexed, copy, uniform}) {
        releaseValueLayout(l, allocator);
    }
    const float weights[] = {0.2f, 0.5f, 0.5f};
    EXPECT_EQ(findLargestWeight(weights, 3), 1);
    EXPECT_EQ(findLargestWeight(weights, 1), 0);
}

TEST(AnimationValuesTest, WeightedBlendsTopUpWithDefaultsAndAlignRotations) {
    ValueTestSets s;
    const AnimationValueSet* sources[] = {s.a, s.b};
    const float quarter[] = {0.25f, 0.25f};
    blendValueSets(s.defaults, *s.out, sources, quarter, 2, *s.mask);
    EXPECT_NEAR(s.out->floats[0], 0.25f * 1 + 0.25f * 3 + 0.5f * 10, kValueTolerance);
    EXPECT_NEAR(s.out->positions[0].z, 0.25f * 3 + 0.25f * 5, kValueTolerance);
    EXPECT_EQ(s.out->ints[0], 7);
    // q and -q with equal weights give q.
    const Float4 q = s.a->rotations[0];
    s.b->rotations[0] = Float4{-q.x, -q.y, -q.z, -q.w};
    const float halves[] = {0.5f, 0.6f};
    blendValueSets(nullptr, *s.out, sources, halves, 2, *s.mask);
    const float sign = s.out->rotations[0].w < 0 ? -1.0f : 1.0f;
    valueExpectNear4(Float4{sign * s.out->rotations[0].x, sign * s.out->rotations[0].y,
                            sign * s.out->rotations[0].z, sign * s.out->rotations[0].w},
                     q);
    EXPECT_EQ(s.out->ints[0], 9);
    // Unselected elements stay.
    s.out->floats[1] = 42.0f;
    s.mask->floats[1] = 0;
    blendValueSets(s.defaults, *s.out, sources, quarter, 2, *s.mask);
    EXPECT_EQ(s.out->floats[1], 42.0f);
}

TEST(AnimationValuesTest, LayerBlendsOverrideOrAddOntoTheirBase) {
    ValueTestSets s;
    AnimationValueMask* still = createValueMask(*s.layout, s.allocator);
    fillValueMask(*still, 1);
    s.out->floats[0] = 99.0f;
    blendLayerValues(*s.defaults, *s.a, *s.mask, 1.0f, false, *s.out, *still);
    EXPECT_EQ(s.out->floats[0], 1.0f);
    valueExpectNear4(s.out->rotations[0], s.a->rotations[0]);
    EXPECT_EQ(still->floats[0], 0);
    // w = 0 with the still-default byte set takes the default; cleared, the output's own value.
    fillValueMask(*still, 1);
    blendLayerValues(*s.defaults, *s.b, *s.mask, 0.0f, false, *s.out, *still);
    EXPECT_EQ(s.out->floats[0], 10.0f);
    EXPECT_EQ(s.out->ints[0], 0);
    s.out->floats[0] = 4.0f;
    blendLayerValues(*s.defaults, *s.b, *s.mask, 0.5f, false, *s.out, *still);
    EXPECT_NEAR(s.out->floats[0], 0.5f * 4 + 0.5f * 3, kValueTolerance);
    // Additive at w 0.5 with 90 degrees about y turns the base by 2 atan(0.5) about y.
    const float h = std::sqrt(0.5f);
    s.a->rotations[0] = Float4{0, h, 0, h};
    s.out->rotations[0] = Float4{0, 0, 0, 1};
    blendLayerValues(*s.defaults, *s.a, *s.mask, 0.5f, true, *s.out, *still);
    EXPECT_NEAR(2.0f * std::atan2(s.out->rotations[0].y, s.out->rotations[0].w), 2.0f * std::atan(0.5f),
                1e-5f);
    EXPECT_NEAR(s.out->positions[0].y, s.defaults->positions[0].y + 0.5f * 2, kValueTolerance);
    releaseValueMask(still, s.allocator);
}

TEST(AnimationValuesTest, AReferenceDifferenceAddedBackReproducesTheValue) {
    ValueTestSets s;
    AnimationValueSet* values = createValueSet(*s.layout, s.allocator);
    copyValueSet(*s.a, *values);
    subtractReferenceValues(*s.b, *values, *s.mask);
    EXPECT_NEAR(values->floats[1], -8.0f, kValueTolerance);
    AnimationValueMask* still = createValueMask(*s.layout, s.allocator);
    copyValueSet(*s.b, *s.out);
    blendLayerValues(*s.defaults, *values, *s.mask, 1.0f, true, *s.out, *still);
    EXPECT_NEAR(s.out->floats[1], s.a->floats[1], kValueTolerance);
    valueExpectNear4(s.out->rotations[0], s.a->rotations[0], 1e-5f);
    valueExpectNear4(s.out->positions[0], s.a->positions[0]);
    // The scaled difference of a start and stop value moves by (a - b) t.
    copyValueSet(*s.a, *values);
    addScaledDifference(*s.a, *s.b, *values, 0.5f, *s.mask);
    EXPECT_NEAR(values->floats[0], 1.0f + (1.0f - 3.0f) * 0.5f, kValueTolerance);
    releaseValueMask(still, s.allocator);
    releaseValueSet(values, s.allocator);
}

TEST(AnimationValuesTest, CopiesAndMasksStayInsideWhatTheyAddress) {
    ValueTestSets s;
    copyMaskedValues(*s.a, *s.out, *s.mask);
    EXPECT_EQ(s.out->floats[1], -2.0f);
    AnimationValueMask* other = createValueMask(*s.layout, s.allocator);
    other->floats[0] = 1;
    copyValueMask(*s.mask, *other);
    EXPECT_EQ(s.mask->floats[1], 0);
    orValueMask(*s.mask, *other);
    invertValueMask(*s.mask);
    EXPECT_EQ(s.mask->floats[0], 0);
    EXPECT_EQ(s.mask->floats[1], 1);
    andValueMask(*s.mask, *other);
    EXPECT_EQ(s.mask->floats[1], 0);
    // A map from the layout onto itself reversed on the floats; a slot whose index is past its group and
    // map entries outside the layout are skipped.
    int32_t map[7] = {2, 1, 0, 3, -1, 99, -7};
    AnimationValueSet* mapped = createValueSet(*s.layout, s.allocator);
    copyValuesByMap(*s.layout, *s.a, *s.layout, *mapped, map);
    EXPECT_EQ(mapped->floats[0], -2.0f);
    EXPECT_EQ(mapped->floats[1], 1.0f);
    EXPECT_EQ(mapped->ints[0], 7);
    s.layout->descriptors[2].words[kValueSlotIndexWord] = 5;
    copyValuesByMapReverse(*s.layout, *s.b, *s.layout, *mapped, map);
    EXPECT_EQ(mapped->floats[1], 1.0f);
    releaseValueMask(other, s.allocator);
    releaseValueSet(mapped, s.allocator);
}

// The mask algebra against a mask with fewer bytes in each group and one with as many: the bytes both have
// combine, the rest of the longer mask combines with 0, the shorter mask's own bytes are all it changes.
// Expected bytes from a per-byte model of each operation.
TEST(AnimationValuesTest, MaskAlgebraWithAShorterMaskTreatsItsMissingBytesAsUnselected) {
    LabeledAnimationAllocator allocator(kMemLabelAnimation);
    constexpr uint32_t kLong = 37;
    constexpr uint32_t kShort = 5;
    AnimationValueLayout* longLayout = createValueLayout(kValueKindPosition, kLong, allocator);
    AnimationValueLayout* shortLayout = createValueLayout(kValueKindPosition, kShort, allocator);
    AnimationValueMask* mine = createValueMask(*longLayout, allocator);
    AnimationValueMask* theirs = createValueMask(*shortLayout, allocator);
    ASSERT_EQ(mine->positions.count, kLong);
    ASSERT_EQ(theirs->positions.count, kShort);
    const auto mineAt = [](uint32_t i) { return static_cast<uint8_t>((i * 7 + 3) % 3 == 0 ? 1 : 0); };
    const auto theirsAt = [](uint32_t i) { return static_cast<uint8_t>(i % 2); };
    const struct {
        const char* name;
        void (*apply)(AnimationValueMask&, const AnimationValueMask&);
        uint8_t (*model)(uint8_t, uint8_t);
    } cases[] = {
        {"copy", copyValueMask, [](uint8_t, uint8_t t) { return t; }},
        {"or", orValueMask, [](uint8_t m, uint8_t t) { return static_cast<uint8_t>(m | t); }},
        {"and", andValueMask, [](uint8_t m, uint8_t t) { return static_cast<uint8_t>(m & t); }},
    };
    for (const auto& c : cases) {
        for (uint32_t i = 0; i < kLong; ++i) {
            mine->positions[i] = mineAt(i);
        }
        for (uint32_t i = 0; i < kShort; ++i) {
            theirs->positions[i] = theirsAt(i);
        }
        c.apply(*mine, *theirs);
        for (uint32_t i = 0; i < kLong; ++i) {
            const uint8_t other = i < kShort ? theirsAt(i) : 0;
            EXPECT_EQ(mine->positions[i], c.model(mineAt(i), other)) << c.name << " byte " << i;
        }
        // The shorter mask as the one changed: only its own bytes.
        for (uint32_t i = 0; i < kLong; ++i) {
            mine->positions[i] = mineAt(i);
        }
        c.apply(*theirs, *mine);
        for (uint32_t i = 0; i < kShort; ++i) {
            EXPECT_EQ(theirs->positions[i], c.model(theirsAt(i), mineAt(i))) << c.name << " short byte " << i;
        }
    }
    // Two masks of the long length: whole words of eight bytes and the tail.
    AnimationValueMask* same = createValueMask(*longLayout, allocator);
    for (const auto& c : cases) {
        for (uint32_t i = 0; i < kLong; ++i) {
            mine->positions[i] = mineAt(i);
            same->positions[i] = theirsAt(i);
        }
        c.apply(*mine, *same);
        for (uint32_t i = 0; i < kLong; ++i) {
            EXPECT_EQ(mine->positions[i], c.model(mineAt(i), theirsAt(i))) << c.name << " equal byte " << i;
        }
    }
    releaseValueMask(same, allocator);
    for (uint32_t i = 0; i < kLong; ++i) {
        mine->positions[i] = mineAt(i);
    }
    invertValueMask(*mine);
    for (uint32_t i = 0; i < kLong; ++i) {
        EXPECT_EQ(mine->positions[i], mineAt(i) != 0 ? 0 : 1) << "invert byte " << i;
    }
    releaseValueMask(mine, allocator);
    releaseValueMask(theirs, allocator);
    releaseValueLayout(longLayout, allocator);
    releaseValueLayout(shortLayout, allocator);
}

// A blend of positions whose every source holds every element and that no default tops up (1 to 3
// sources, 7 elements, a mask with gaps) is the weighted sum in the sources' order, to the bit, against the
// sum evaluated here; with a source shorter than the others the elements past it take the others alone, and
// with the weights short of 1 the defaults add the rest.
TEST(AnimationValuesTest, APositionBlendIsTheWeightedSumInTheSourcesOrder) {
    LabeledAnimationAllocator allocator(kMemLabelAnimation);
    constexpr uint32_t kCount = 7;
    AnimationValueLayout* layout = createValueLayout(kValueKindPosition, kCount, allocator);
    AnimationValueLayout* shortLayout = createValueLayout(kValueKindPosition, 3, allocator);
    AnimationValueSet* sets[3];
    for (uint32_t k = 0; k < 3; ++k) {
        sets[k] = createValueSet(*layout, allocator);
        for (uint32_t i = 0; i < kCount; ++i) {
            const float base = static_cast<float>(k * 10 + i);
            sets[k]->positions[i] = Float4{0.3f * base, -0.7f * base, std::sin(base), 0.0f};
        }
    }
    AnimationValueSet* shortSet = createValueSet(*shortLayout, allocator);
    for (uint32_t i = 0; i < 3; ++i) {
        shortSet->positions[i] = Float4{5.0f, 6.0f, 7.0f, 0.0f};
    }
    AnimationValueSet* defaults = createValueSet(*layout, allocator);
    for (uint32_t i = 0; i < kCount; ++i) {
        defaults->positions[i] = Float4{100.0f, 200.0f, 300.0f, 0.0f};
    }
    AnimationValueSet* out = createValueSet(*layout, allocator);
    AnimationValueMask* mask = createValueMask(*layout, allocator);
    fillValueMask(*mask, 1);
    mask->positions[2] = 0;
    mask->positions[5] = 0;
    const float weights[] = {0.61f, 0.27f, 0.12f};
    const auto expectSum = [&](const AnimationValueSet* const* sources, uint32_t n,
                               const AnimationValueSet* topUp, const char* what) {
        float total = 0.0f;
        for (uint32_t k = 0; k < n; ++k) {
            total += weights[k];
        }
        for (uint32_t i = 0; i < kCount; ++i) {
            out->positions[i] = Float4{-1.0f, -1.0f, -1.0f, -1.0f};
        }
        blendValueSets(topUp, *out, sources, weights, n, *mask);
        for (uint32_t i = 0; i < kCount; ++i) {
            float expected[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
            if (mask->positions[i] != 0) {
                float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                const auto add = [&](const Float4& v, float w) {
                    sum[0] += v.x * w, sum[1] += v.y * w, sum[2] += v.z * w, sum[3] += v.w * w;
                };
                for (uint32_t k = 0; k < n; ++k) {
                    if (i < sources[k]->positions.count) {
                        add(sources[k]->positions[i], weights[k]);
                    }
                }
                if (topUp != nullptr && total < 1.0f) {
                    add(topUp->positions[i], 1.0f - total);
                }
                std::memcpy(expected, sum, sizeof(sum));
            }
            EXPECT_EQ(std::memcmp(&out->positions[i], expected, sizeof(expected)), 0)
                << what << ", element " << i;
        }
    };
    for (uint32_t n = 1; n <= 3; ++n) {
        const AnimationValueSet* sources[] = {sets[0], sets[1], sets[2]};
        expectSum(sources, n, nullptr, "plain");
    }
    const AnimationValueSet* withShort[] = {sets[0], shortSet, sets[2]};
    expectSum(withShort, 3, nullptr, "a shorter source");
    const AnimationValueSet* two[] = {sets[0], sets[1]};
    expectSum(two, 2, defaults, "topped up");
    for (AnimationValueSet* set : {sets[0], sets[1], sets[2], shortSet, defaults, out}) {
        releaseValueSet(set, allocator);
    }
    releaseValueMask(mask, allocator);
    releaseValueLayout(layout, allocator);
    releaseValueLayout(shortLayout, allocator);
}

} // namespace
} // namespace vireo

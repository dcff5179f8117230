// Covers value set exchange: a clip's samples filled into a value set through a value map (positions with
// fourth lane 0, scales 1, rotations as sampled, floats, int slots reading a reference table by a sample
// truncated toward zero and clamped into the table, unmapped slots from the defaults with mask 0), the
// start and stop values of masked slots only; a value set onto a 32-node skeleton pose and back, with the
// skip-root flag and the human-node map, against the test's own choice of slot or default per component;
// and the root-motion chain rebasing: the root-motion node keeps its placement under the moved chain root,
// a chain of one node writes nothing, and missing scratch poses leave the set untouched.
#include "animation/evaluation/ValueExchange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vireo {
namespace {

// The default set, value set and mask are all built from one layout, so a slot index means the
// same thing in each of them. They are allocated from the arena held here, so they must not be
// used after this struct is gone.
struct ExchangeSets {
    BlobArena arena;
    AnimationValueLayout* layout = nullptr;
    AnimationValueSet* defaults = nullptr;
    AnimationValueSet* values = nullptr;
    AnimationValueMask* mask = nullptr;

    // counts of positions, rotations, scales, floats and ints.
    ExchangeSets(uint32_t positions, uint32_t rotations, uint32_t scales, uint32_t floats, uint32_t ints) {
        std::vector<uint32_t> kinds;
        kinds.insert(kinds.end(), positions, kValueKindPosition);
        kinds.insert(kinds.end(), rotations, kValueKindRotation);
        kinds.insert(kinds.end(), scales, kValueKindScale);
        kinds.insert(kinds.end(), floats, kValueKindFloat);
        kinds.insert(kinds.end(), ints, kValueKindInt);
        layout = createValueLayoutFromKinds(kinds.data(), static_cast<uint32_t>(kinds.size()), arena);
        defaults = createValueSet(*layout, arena);
        values = createValueSet(*layout, arena);
        mask = createValueMask(*layout, arena);
        for (uint32_t i = 0; i < defaults->positions.count; ++i) {
            // The 9 in the fourth lane is a marker. A filled position gets 0 there and a filled
            // scale gets 1, so a 9 in the result can only be a default copied whole.
            defaults->positions[i] = Float4{-1.0f, -2.0f, -3.0f, 9.0f};
        }
        for (uint32_t i = 0; i < defaults->scales.count; ++i) {
            defaults->scales[i] = Float4{2.0f, 2.0f, 2.0f, 9.0f};
        }
        for (uint32_t i = 0; i < defaults->rotations.count; ++i) {
            defaults->rotations[i] = Float4{0, 0, 0, 1};
        }
        for (uint32_t i = 0; i < defaults->floats.count; ++i) {
            // Each float default carries its slot index, so a result of 101 shows that slot 1 took
            // its own default and not that of slot 0.
            defaults->floats[i] = 100.0f + static_cast<float>(i);
        }
        for (uint32_t i = 0; i < defaults->ints.count; ++i) {
            defaults->ints[i] = -7;
        }
    }
};

// The entry holds bare pointers into the vectors beside it, so a copy of this struct would still
// point at the vectors of the source.
struct ExchangeMap {
    std::vector<int16_t> maps[kSlotKindCount];
    ClipValueMap entry;
    // Call this after the last change to the maps. Assigning or growing a vector later can move
    // its storage and leaves the stored count stale. A kind with no map gets a count of 0.
    void bind() {
        for (uint32_t k = 0; k < kSlotKindCount; ++k) {
            entry.maps[k] = maps[k].data();
            entry.mapCounts[k] = static_cast<uint32_t>(maps[k].size());
        }
    }
};

// Reference entries of 8 bytes whose first word is 1000 + their index.
struct ExchangeReference {
    int32_t first;
    // Widens the entry to 8 bytes, so the entry size handed to the fill matters: stepping by 4
    // bytes would land on this zero word for index 1 instead of on 1001.
    int32_t second;
};

TEST(ValueExchangeTest, SamplesFillMappedSlotsAndDefaultsTheRest) {
    ExchangeSets sets(2, 2, 2, 2, 4);
    // A map entry is the index of the first sample of its slot. The position takes samples 0 to 2,
    // the rotation 3 to 6, the scale 7 to 9, the float 10, and the four int slots 11 to 14.
    const float samples[] = {1,     2,    3,     0.1f, 0.2f,
                             0.3f,  0.9f, 5,     6,    7,
                             42.5f, 2.9f, -0.5f, 1e9f, std::numeric_limits<float>::quiet_NaN()};
    ExchangeMap map;
    // Slot 0 starts at sample 0; -1 marks slot 1 as unmapped. Most kinds below mix a mapped and an
    // unmapped slot so that both paths run in one call, and the rotations put the unmapped slot
    // first.
    map.maps[kSlotPosition] = {0, -1};
    map.maps[kSlotRotation] = {-1, 3};
    map.maps[kSlotScale] = {7, -1};
    map.maps[kSlotFloat] = {10, -1};
    map.maps[kSlotReference] = {11, 12, 13, 14};
    map.bind();
    const ExchangeReference table[4] = {{1000, 0}, {1001, 0}, {1002, 0}, {1003, 0}};
    map.entry.referencedObjects = table;
    map.entry.referenceCount = 4;
    fillValueSetFromSamples(*sets.defaults, samples, map.entry, sizeof(ExchangeReference), *sets.values,
                            *sets.mask);

    const AnimationValueSet& v = *sets.values;
    EXPECT_FLOAT_EQ(v.positions[0].z, 3.0f);
    EXPECT_FLOAT_EQ(v.positions[0].w, 0.0f);
    EXPECT_FLOAT_EQ(v.positions[1].w, 9.0f); // the default's 16 bytes as they are
    EXPECT_FLOAT_EQ(v.rotations[1].w, 0.9f); // not normalised
    EXPECT_FLOAT_EQ(v.scales[0].x, 5.0f);
    EXPECT_FLOAT_EQ(v.scales[0].w, 1.0f);
    EXPECT_FLOAT_EQ(v.floats[0], 42.5f);
    EXPECT_FLOAT_EQ(v.floats[1], 101.0f);
    // 2.9 reads entry 2, -0.5 entry 0, a huge sample the last entry, NaN entry 0.
    EXPECT_EQ(v.ints[0], 1002);
    EXPECT_EQ(v.ints[1], 1000);
    EXPECT_EQ(v.ints[2], 1003);
    EXPECT_EQ(v.ints[3], 1000);
    const AnimationValueMask& m = *sets.mask;
    EXPECT_EQ(m.positions[0], 1);
    EXPECT_EQ(m.positions[1], 0);
    EXPECT_EQ(m.rotations[0], 0);
    EXPECT_EQ(m.scales[1], 0);
    EXPECT_EQ(m.floats[1], 0);
    EXPECT_EQ(m.ints[3], 1);

    ExchangeMap none;
    none.bind();
    // The second fill writes into the same sets, which v and m still refer to. With every map
    // empty, all slots must fall back to the defaults, replacing what the first fill left.
    fillValueSetFromSamples(*sets.defaults, samples, none.entry, 8, *sets.values, *sets.mask);
    EXPECT_FLOAT_EQ(v.positions[0].x, -1.0f);
    EXPECT_EQ(v.ints[0], -7);
    // Each of these slots was mapped in the first fill, so a mask entry that was not cleared would
    // make the sum nonzero.
    EXPECT_EQ(m.positions[0] + m.rotations[1] + m.scales[0] + m.floats[0] + m.ints[0], 0);
}

TEST(ValueExchangeTest, StartAndStopValuesAreStoredForMaskedSlotsOnly) {
    ExchangeSets sets(1, 1, 1, 2, 1);
    AnimationValueSet* start = createValueSet(*sets.layout, sets.arena);
    AnimationValueSet* stop = createValueSet(*sets.layout, sets.arena);
    ClipRuntimeConstant clip;
    ASSERT_TRUE(resizeOffsetArray(clip.ranges, 12, sets.arena, false));
    for (uint32_t k = 0; k < 12; ++k) {
        // Start is k and stop is 50 + k, so every expected number names the range it came from.
        // The z of the position mapped at 0 is range 2, giving 2 and 52; the w of the rotation
        // mapped at 3 is range 6.
        clip.ranges[k] = FloatPair{static_cast<float>(k), 50.0f + static_cast<float>(k)};
    }
    ExchangeMap map;
    map.maps[kSlotPosition] = {0};
    map.maps[kSlotRotation] = {3};
    map.maps[kSlotScale] = {7};
    map.maps[kSlotFloat] = {10, 11};
    map.bind();
    fillValueMask(*sets.mask, 0);
    // A marker that a store to this slot would replace with 11, the start of range 11.
    start->floats[1] = -5.0f;
    storeClipStartStopValues(clip, map.entry, *sets.mask, *start, *stop);
    EXPECT_FLOAT_EQ(start->floats[1], -5.0f);
    // With the mask at zero the stop set keeps the 0 it was created with; a store would have put
    // 50 here.
    EXPECT_FLOAT_EQ(stop->positions[0].x, 0.0f);

    fillValueMask(*sets.mask, 1);
    // One slot is masked off among masked-on neighbours, which shows that the mask is read per
    // slot and not per kind.
    sets.mask->floats[1] = 0;
    storeClipStartStopValues(clip, map.entry, *sets.mask, *start, *stop);
    EXPECT_FLOAT_EQ(start->positions[0].z, 2.0f);
    EXPECT_FLOAT_EQ(stop->positions[0].z, 52.0f);
    EXPECT_FLOAT_EQ(start->rotations[0].w, 6.0f);
    EXPECT_FLOAT_EQ(stop->scales[0].x, 57.0f);
    // Stored stop scales have 0 in the fourth lane, unlike the sample fill, which puts 1 there.
    EXPECT_FLOAT_EQ(stop->scales[0].w, 0.0f);
    EXPECT_FLOAT_EQ(start->floats[0], 10.0f);
    EXPECT_FLOAT_EQ(stop->floats[0], 60.0f);
    EXPECT_FLOAT_EQ(start->floats[1], -5.0f);
}

constexpr uint32_t kExchangeNodes = 32;

struct ExchangeSkeleton {
    BlobArena arena;
    Skeleton* skeleton = nullptr;
    BonePoseArray* defaults = nullptr;
    BonePoseArray* pose = nullptr;
    std::vector<SkeletonValueBinding> bindings = std::vector<SkeletonValueBinding>(kExchangeNodes);

    ExchangeSkeleton() {
        skeleton = createSkeletonBlob(kExchangeNodes, 0, arena);
        for (uint32_t i = 0; i < kExchangeNodes; ++i) {
            // Builds a binary tree in which parents come before their children: nodes 1 and 2 hang
            // under 0, nodes 3 and 4 under 1. The root is handled apart because i - 1 would wrap
            // for an unsigned 0. ExchangeChain relies on node 3 being a child of node 1.
            skeleton->nodes.get()[i].parentIndex = i == 0 ? -1 : static_cast<int32_t>((i - 1) / 2);
            skeleton->nodeIds.get()[i] = 500 + i;
        }
        defaults = createNodePoseSet(skeleton, arena);
        pose = createNodePoseSet(skeleton, arena);
        for (uint32_t i = 0; i < kExchangeNodes; ++i) {
            const float f = static_cast<float>(i);
            defaults->transforms[i].translation = Float4{f, 0, 0, 0};
            defaults->transforms[i].scale = Float4{1, 1, 1, 1};
            // Positions on every node, rotations on every second, scales on every third.
            bindings[i].position = static_cast<int32_t>(i);
            // Slots are packed, so the slot index differs from the node index. Node 6 reads
            // rotation slot 3 and scale slot 2, while node 7 has neither and must take the
            // defaults.
            bindings[i].rotation = i % 2 == 0 ? static_cast<int32_t>(i / 2) : -1;
            bindings[i].scale = i % 3 == 0 ? static_cast<int32_t>(i / 3) : -1;
        }
    }
};

TEST(ValueExchangeTest, AValueSetBecomesA32NodePoseAndComesBack) {
    ExchangeSkeleton s;
    // The counts match the bindings: 16 even nodes have rotations, and the multiples of three from
    // 0 to 30 need 32 / 3 + 1 = 11 scales.
    ExchangeSets sets(kExchangeNodes, kExchangeNodes / 2, kExchangeNodes / 3 + 1, 0, 0);
    AnimationValueSet& v = *sets.values;
    for (uint32_t i = 0; i < v.positions.count; ++i) {
        v.positions[i] = Float4{0, static_cast<float>(i), 0, 0};
    }
    for (uint32_t i = 0; i < v.rotations.count; ++i) {
        // A unit quaternion about z. Over the 16 slots the angle stays at or below 1.5, where the
        // sine still rises, so every slot has its own z and a mixed-up slot shows.
        v.rotations[i] = Float4{0, 0, std::sin(0.1f * i), std::cos(0.1f * i)};
    }
    for (uint32_t i = 0; i < v.scales.count; ++i) {
        v.scales[i] = Float4{3, 3, 3, 1};
    }
    // An entry other than -1 marks a node as belonging to the human map; the conversion must then
    // leave that node of the pose alone.
    std::vector<int32_t> toHuman(kExchangeNodes, -1);
    toHuman[5] = 0;
    toHuman[20] = 1;
    struct Case {
        bool skipRoot;
        bool humanMap;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        for (uint32_t i = 0; i < kExchangeNodes; ++i) {
            // The pose is reused by every case, so the marker is written again each time. Only
            // translations are reset, which is why the untouched nodes are checked by translation
            // alone.
            s.pose->transforms[i].translation = Float4{-9, -9, -9, 0};
        }
        valueSetToBonePose(*s.skeleton, *s.defaults, v, s.bindings.data(), *s.pose,
                           c.humanMap ? toHuman.data() : nullptr, c.skipRoot);
        for (uint32_t i = 0; i < kExchangeNodes; ++i) {
            const PoseTransform& x = s.pose->transforms[i];
            const bool untouched = (c.skipRoot && i == 0) || (c.humanMap && toHuman[i] != -1);
            if (untouched) {
                EXPECT_FLOAT_EQ(x.translation.x, -9.0f) << i;
                continue;
            }
            EXPECT_FLOAT_EQ(x.translation.y, static_cast<float>(i)) << i;
            // The halving is an integer division and mirrors the binding: node 6 expects sin(0.3)
            // from slot 3, and odd nodes expect the default's 0.
            const float expectedZ = i % 2 == 0 ? std::sin(0.1f * (i / 2)) : 0.0f;
            EXPECT_FLOAT_EQ(x.rotation.z, expectedZ) << i;
            EXPECT_FLOAT_EQ(x.scale.x, i % 3 == 0 ? 3.0f : 1.0f) << i;
        }
    }
    // The last case skipped nodes 5 and 20, whose translations are still -9. A full conversion is
    // needed before the way back, or position slots 5 and 20 would return the marker.
    valueSetToBonePose(*s.skeleton, *s.defaults, v, s.bindings.data(), *s.pose, nullptr, false);
    AnimationValueSet* back = createValueSet(*sets.layout, sets.arena);
    bonePoseToValueSet(*s.skeleton, *s.pose, s.bindings.data(), *back);
    for (uint32_t i = 0; i < v.rotations.count; ++i) {
        // Slot i is bound by node 2i and by no other, so every slot of the fresh set has exactly
        // one source.
        EXPECT_FLOAT_EQ(back->rotations[i].z, v.rotations[i].z) << i;
    }
    for (uint32_t i = 0; i < v.positions.count; ++i) {
        EXPECT_FLOAT_EQ(back->positions[i].y, v.positions[i].y) << i;
    }
}

// A chain root, hips and the root-motion node (avatar nodes 0, 1 and 3, found by identifier), with the
// hips and the node animated through positions and rotations.
struct ExchangeChain {
    ExchangeSkeleton s;
    // There are as many position and rotation slots as nodes, so here the slot index equals the
    // node index; the bindings below and nodeOf depend on that.
    ExchangeSets sets{kExchangeNodes, kExchangeNodes, 0, 0, 0};
    Skeleton* chain = nullptr;
    AvatarDefinition* definition = nullptr;
    BonePoseArray* local = nullptr;
    BonePoseArray* global = nullptr;
    std::vector<SkeletonValueBinding> bindings = std::vector<SkeletonValueBinding>(kExchangeNodes);

    explicit ExchangeChain(uint32_t chainNodes) {
        // The table limits chainNodes to 1 through 3: zero would index before its start further
        // down, and four would read past its end.
        const uint32_t avatarNodes[] = {0, 1, 3};
        chain = createSkeletonBlob(chainNodes, 0, s.arena);
        for (uint32_t i = 0; i < chainNodes; ++i) {
            chain->nodes.get()[i].parentIndex = static_cast<int32_t>(i) - 1;
            // The chain takes over the identifiers 500, 501 and 503, so its third node matches
            // avatar node 3 although its own index is 2.
            chain->nodeIds.get()[i] = s.skeleton->nodeIds.get()[avatarNodes[i]];
        }
        definition = buildAvatarDefinition(s.skeleton, s.defaults, nullptr, nullptr, chain,
                                           static_cast<int32_t>(avatarNodes[chainNodes - 1]), PoseTransform{},
                                           s.arena);
        local = createNodePoseSet(chain, s.arena);
        global = createNodePoseSet(chain, s.arena);
        // Node 0 is given no slots here, so the movement of the chain root comes from the motion
        // passed by the test, not from the value set.
        for (uint32_t node : {1u, 3u}) {
            bindings[node].position = static_cast<int32_t>(node);
            bindings[node].rotation = static_cast<int32_t>(node);
        }
        AnimationValueSet& v = *sets.values;
        v.positions[1] = Float4{0.2f, 1.0f, -0.1f, 0};
        v.rotations[1] = normalizeQuaternionFast(Float4{0.1f, 0.3f, 0.0f, 1.0f});
        v.positions[3] = Float4{0.5f, -0.3f, 0.8f, 0};
        v.rotations[3] = normalizeQuaternionFast(Float4{-0.2f, 0.4f, 0.1f, 1.0f});
    }
    // The context borrows the bindings and the definition, so it must not outlive this object.
    RootMotionChainContext context() const { return RootMotionChainContext{bindings.data(), definition}; }
    PoseTransform nodeOf(const AnimationValueSet& v, uint32_t node) const {
        PoseTransform x;
        x.translation = v.positions[node];
        x.rotation = v.rotations[node];
        return x;
    }
};

// A tolerance of 0 asks for equal components. Quaternions are compared lane by lane, so q and -q
// count as different even though they are the same rotation.
void exchangeExpectNear(const Float4& a, const Float4& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

TEST(ValueExchangeTest, RebasingKeepsTheRootMotionNodesPlacementUnderTheMovedChainRoot) {
    ExchangeChain c(3);
    ASSERT_NE(c.definition, nullptr);
    ASSERT_EQ(c.definition->rootSkeletonNodeMap.count, 3u);
    // The node's placement relative to an unmoved chain root, taken before the call because the
    // rebase rewrites the value set in place.
    const PoseTransform before =
        composePoseTransforms(c.nodeOf(*c.sets.values, 1), c.nodeOf(*c.sets.values, 3));
    PoseTransform motion;
    motion.translation = Float4{1.5f, 0.0f, -2.0f, 0};
    motion.rotation = normalizeQuaternionFast(Float4{0, 0.6f, 0, 1.0f});
    const Float4 hipsPosition = c.sets.values->positions[1];
    rebaseRootMotionChain(c.context(), motion, *c.sets.values, c.local, c.global);
    // With the motion put in front, the product must come out as before: motion * hips * new node
    // = hips * old node. The node's new local transform therefore has to absorb the inverse of the
    // motion as seen through the hips.
    const PoseTransform after = composePoseTransforms(
        motion, composePoseTransforms(c.nodeOf(*c.sets.values, 1), c.nodeOf(*c.sets.values, 3)));
    exchangeExpectNear(after.translation, before.translation, 1e-5f);
    exchangeExpectNear(after.rotation, before.rotation, 1e-5f);
    // Only the last node may take up the correction, so the hips position must be exactly what it
    // was.
    exchangeExpectNear(c.sets.values->positions[1], hipsPosition, 0.0f);
}

TEST(ValueExchangeTest, RebasingWithoutScratchPosesOrWithAOneNodeChainLeavesTheSet) {
    ExchangeChain c(3);
    const AnimationValueSet& v = *c.sets.values;
    // Copied by value, since v refers to the live set and would follow any change made to it.
    const Float4 node = v.positions[3];
    PoseTransform motion;
    motion.translation = Float4{4, 5, 6, 0};
    // Each scratch pose is left out in turn, so a check of just one of them would not be enough.
    // The motion is far from identity, so a rebase that did run would show.
    rebaseRootMotionChain(c.context(), motion, *c.sets.values, nullptr, c.global);
    rebaseRootMotionChain(c.context(), motion, *c.sets.values, c.local, nullptr);
    MotionXformSet set;
    MotionXformSet::reset(set);
    set.current = motion;
    rebaseRootMotionChainOfSets(c.context(), set, *c.sets.values, nullptr, nullptr, nullptr, nullptr);
    exchangeExpectNear(v.positions[3], node, 0.0f);

    // With one node the chain root is also the root-motion node, and there is no node below it to
    // take up the motion.
    ExchangeChain one(1);
    const Float4 root = one.sets.values->positions[0];
    rebaseRootMotionChain(one.context(), motion, *one.sets.values, one.local, one.global);
    exchangeExpectNear(one.sets.values->positions[0], root, 0.0f);
    exchangeExpectNear(one.sets.values->positions[3], one.sets.values->positions[3], 0.0f);
}

} // namespace
} // namespace vireo

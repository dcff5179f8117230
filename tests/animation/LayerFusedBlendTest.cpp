// Covers the one-pass blend of the common frame (one override layer whose current state plays two clips of
// dense curves outside a transition) against the general walk of leaves, masks and blends, on two worlds
// built alike: positions, rotations, scales and floats; clips that lack some slots or whose maps stop
// short; a table layer mask shorter than the groups, or keeping every slot; the last frame row, where the
// four-float reads would pass the clip's values; weights that sum to 1, fall short of it (the defaults
// top up), pass it, or are NaN; clip times inside, before and past the clip and NaN; NaN clip data. Every
// value, mask byte, played clip, leaf weight and cursor agrees to the bit. Frames of another shape (one or
// three leaves, a transition, an interruption, an additive layer, two layers, a looping pose, constant
// curves, a map past the clip's curves, an int value) take the general walk, which the untouched sample
// array shows (the fused pass does not fill it). The second clip's maps carry their recorded ranges, the
// first's do not, so both ways of finding the curves a map reads are taken. The shape check's kept answer
// is worked out again when the state's clip pair changes.
#include "animation/clips/BlobRecordFields.h"
#include "animation/evaluation/ClipCurveSampling.h"
#include "animation/layers/LayerEvaluation.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/StateMachineRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace vireo {
namespace {

// Four rows at two frames a second put the frames at 0, 0.5, 1 and 1.5 s, so makeClip gives each
// clip a stop time of 3 / 2 = 1.5 s.
constexpr uint32_t kFusedFrames = 4;
constexpr float kFusedRate = 2.0f;
// The capacity of the leaf lists, leaf values and leaf weights. FusedCase::leaves must not pass
// it, since play() writes that many entries without a check; the case with three leaves fills it
// exactly.
constexpr uint32_t kFusedSlots = 3;
// Has to be a number that no clip value reaches, or samplesUntouched could miss a write.
// fusedFrameValue stays within 1 + 0.1 * curve; the largest case has 93 curves, so its values stay
// near 10, and the constant curve holds 4.
constexpr float kFusedSentinel = 12345.0f;
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// The defaults describe a frame that the fused pass takes, and each test case changes only the
// fields it is about. The name has no default, so cases are made through fusedCase(), which sets
// it.
struct FusedCase {
    const char* name;
    uint32_t positions = 3;
    uint32_t rotations = 2;
    uint32_t scales = 2;
    uint32_t floats = 2;
    float w0 = 0.25f;
    float w1 = 0.75f;
    float time = 0.3f;
    // Clip k lacks the slots i with (i + k) % missingEvery == 0 (0: none).
    uint32_t missingEvery = 0;
    // Clip 1's maps cover this many slots fewer than the groups.
    uint32_t shortMap = 0;
    // Without it the world leaves table.layerMasks as the ClipSet default made it.
    bool tableMask = false;
    // The table mask enables every slot.
    bool tableKeepsAll = false;
    bool nanData = false;
    // Shapes the fused pass leaves to the general walk.
    uint32_t leaves = 2;
    // Int slots enter the value layout but add nothing to curveCount and get no map in makeMaps,
    // so no clip drives them.
    uint32_t ints = 0;
    bool transition = false;
    bool interrupted = false;
    bool additive = false;
    bool twoLayers = false;
    bool loopPose = false;
    bool constants = false;
    // Moves the last position slot of clip 1 onto curves that run one past the clip's last;
    // makeMaps shows the numbers.
    bool outsideMap = false;
};

// Mixes clip, frame and curve so that a read from the wrong clip, row or lane gives another
// number. At frame 0, curve 0, clip 0 gives sin(0) = 0 and clip 1 gives sin(1.3), about 0.96. The
// 0.1 * curve term sets the curves further apart.
float fusedFrameValue(uint32_t clip, uint32_t frame, uint32_t curve) {
    return std::sin(0.7f * static_cast<float>(frame) + 0.31f * static_cast<float>(curve) +
                    1.3f * static_cast<float>(clip)) +
           0.1f * static_cast<float>(curve);
}

// Holds everything one evaluation reads and writes, so two worlds built from the same case start
// equal and share only the case itself. The table, the mask list and the sampling cache point at
// arrays inside the world, so it must not be copied or moved once built.
struct FusedWorld {
    BlobArena arena;
    // The records are value-initialised in arena memory, so flags, counts and pointers that have
    // no initialiser of their own start at zero. The builders below lean on this and set only what
    // differs. No destructor is run for these records here.
    template <typename T> T* make(uint32_t n = 1) {
        T* records = static_cast<T*>(arena.allocate(sizeof(T) * n, 16));
        for (uint32_t i = 0; i < n; ++i) {
            new (&records[i]) T();
        }
        return records;
    }

    // A reference, not a copy: the case has to outlive the world, because evaluate-time checks
    // such as expectSameEvaluation still read it.
    const FusedCase& c;
    ClipRuntimeConstant* clips[2] = {};
    ClipSet table;
    ClipSetEntry entries[2];
    AnimatorValueMask tableMask;
    AnimatorValueMask* tableMasks[1] = {&tableMask};
    ControllerBlob* controller = nullptr;
    ControllerEvaluationState* state = nullptr;
    ControllerEvaluationWorkspace* workspace = nullptr;
    StateMachineWorkspace* machine = nullptr;
    AnimationValueLayout* layout = nullptr;
    AnimationValueSet* defaults = nullptr;
    AvatarDefinition* definition = nullptr;
    AvatarEvaluationOutput* output = nullptr;
    AvatarEvaluationState* avatarState = nullptr;
    AvatarEvaluationWorkspace* avatarWorkspace = nullptr;
    AnimatorEvaluationInput* input = nullptr;
    ClipSamplingCache cache;
    CurveStreamCursor* cursors[2] = {};
    uint32_t curveCount = 0;

    // The order matters: makeLayout sets curveCount, which the clips, maps, cursors and samples
    // are sized by; makeMaps(k) needs clips[k]; makeController needs the layout; makeAvatar links
    // the state and workspace that makeController made; play() writes into the leaf lists made
    // there.
    explicit FusedWorld(const FusedCase& fusedCase) : c(fusedCase) {
        makeLayout();
        for (uint32_t k = 0; k < 2; ++k) {
            makeClip(k);
            makeMaps(k);
        }
        table.clipCount = 2;
        table.entries = entries;
        table.layerCount = 1;
        if (c.tableMask) {
            makeTableMask();
        }
        makeController();
        makeAvatar();
        cache.clipCount = 2;
        for (uint32_t k = 0; k < 2; ++k) {
            // The constant curve counts as one more curve after the sampled ones, so with the
            // default case the cursor covers 25 curves, or 26 with constants.
            cursors[k] = CurveStreamCursor::create(*clips[k]->curveData.get(),
                                                   curveCount + (c.constants ? 1 : 0), arena);
        }
        cache.cursors = cursors;
        // One entry more than the sampled curves, in every case: it takes the constant curve when
        // there is one, and it keeps index 25 of the default case inside the buffer when
        // outsideMap makes a map reach it.
        cache.samples = SampleBuffer::create(curveCount + 1, arena);
        for (uint32_t i = 0; i < curveCount + 1; ++i) {
            cache.samples->values[i] = kFusedSentinel;
        }
        play();
    }

    // Lays the slots out group after group: the default case gives three positions, two rotations,
    // two scales and two floats.
    void makeLayout() {
        std::vector<uint32_t> kinds;
        const struct {
            uint32_t count;
            uint32_t kind;
        } groups[] = {{c.positions, kValueKindPosition},
                      {c.rotations, kValueKindRotation},
                      {c.scales, kValueKindScale},
                      {c.floats, kValueKindFloat},
                      {c.ints, kValueKindInt}};
        for (const auto& g : groups) {
            kinds.insert(kinds.end(), g.count, g.kind);
        }
        layout = createValueLayoutFromKinds(kinds.data(), static_cast<uint32_t>(kinds.size()), arena);
        defaults = createValueSet(*layout, arena);
        // The defaults differ from kind to kind, so a slot filled from the defaults can be told
        // from one left at zero. The rotation is of unit length, as 0.36 + 0.64 = 1.
        for (uint32_t i = 0; i < c.positions; ++i) {
            defaults->positions[i] = Float4{-1.0f, -2.0f, -3.0f, 0.0f};
        }
        for (uint32_t i = 0; i < c.rotations; ++i) {
            defaults->rotations[i] = Float4{0.0f, 0.0f, 0.6f, 0.8f};
        }
        for (uint32_t i = 0; i < c.scales; ++i) {
            defaults->scales[i] = Float4{2.0f, 2.0f, 2.0f, 1.0f};
        }
        for (uint32_t i = 0; i < c.floats; ++i) {
            defaults->floats[i] = 9.0f + static_cast<float>(i);
        }
        // Positions and scales take three curves a slot, rotations four and floats one. The
        // default case has 9 + 8 + 6 + 2 = 25 curves.
        curveCount = 3 * c.positions + 4 * c.rotations + 3 * c.scales + c.floats;
    }

    void makeClip(uint32_t k) {
        ClipRuntimeConstant* clip = make<ClipRuntimeConstant>();
        ClipCurveData* data = make<ClipCurveData>();
        clip->curveData.set(data);
        // Here signedWord holds the number of frames and unsignedWord the number of curves in a
        // frame.
        data->scalars.signedWord = kFusedFrames;
        data->scalars.unsignedWord = curveCount;
        data->scalars.sampleRate = kFusedRate;
        resizeOffsetArray(data->scalars.values, kFusedFrames * curveCount, arena, false);
        for (uint32_t f = 0; f < kFusedFrames; ++f) {
            for (uint32_t curve = 0; curve < curveCount; ++curve) {
                // One row per frame, so the value of a curve is at frame * curveCount + curve:
                // with 25 curves, frame 2 of curve 3 is at 53. The last row ends the array.
                data->scalars.values[f * curveCount + curve] = fusedFrameValue(k, f, curve);
            }
        }
        if (c.nanData && k == 0) {
            // This is frame 1 of curve 1, the second lane of position slot 0. The default time of
            // 0.3 s falls at frame 0.6, between rows 0 and 1, so the NaN takes part in the blend
            // and is not just stored.
            data->scalars.values[curveCount + 1] = kNan;
        }
        if (c.constants) {
            resizeOffsetArray(data->floats, 1, arena, false);
            data->floats[0] = 4.0f;
        }
        resizeOffsetArray(clip->ranges, curveCount, arena, false);
        for (uint32_t curve = 0; curve < curveCount; ++curve) {
            // Each curve's pair holds its values at the first and the last frame. They come from
            // the formula and not from the stored rows.
            clip->ranges[curve] =
                FloatPair{fusedFrameValue(k, 0, curve), fusedFrameValue(k, kFusedFrames - 1, curve)};
        }
        clip->startTime = 0.0f;
        clip->stopTime = static_cast<float>(kFusedFrames - 1) / kFusedRate;
        for (uint8_t& flag : clip->flags) {
            flag = 0;
        }
        if (c.loopPose) {
            clip->flags[kClipFlagLoopTime] = 1;
            clip->flags[kClipFlagLoopPose] = 1;
        }
        clips[k] = clip;
    }

    // Slot i of each kind reads the curves laid out kind after kind, lanes after lanes.
    void makeMaps(uint32_t k) {
        ClipSetEntry& entry = entries[k];
        entry.constant = clips[k];
        entry.clipIndex = k;
        const struct {
            uint32_t kind;
            uint32_t count;
            uint32_t lanes;
        } kinds[] = {{kSlotPosition, c.positions, 3},
                     {kSlotRotation, c.rotations, 4},
                     {kSlotScale, c.scales, 3},
                     {kSlotFloat, c.floats, 1}};
        uint32_t at = 0;
        for (const auto& g : kinds) {
            // Only the count is cut; the entries past it are still written below. With shortMap 1,
            // clip 1 covers two of three positions and one of two rotations. A group no larger
            // than shortMap keeps its full count, so the cut never reaches zero.
            const uint32_t covered = k == 1 && c.shortMap < g.count ? g.count - c.shortMap : g.count;
            // The extra entry keeps the allocation from being empty for a kind with no slots, as
            // in the cases with positions only.
            int16_t* map = make<int16_t>(g.count + 1);
            for (uint32_t i = 0; i < g.count; ++i) {
                const bool missing = c.missingEvery != 0 && (i + k) % c.missingEvery == 0;
                // -1 marks a slot that the clip has no curve for. Otherwise the entry is the
                // slot's first curve: in the default case positions start at 0, 3 and 6, rotations
                // at 9 and 13, scales at 17 and 20, floats at 23 and 24. With missingEvery 2, clip
                // 0 lacks slots 0 and 2 and clip 1 lacks slot 1; with 1, both lack every slot.
                map[i] = missing ? int16_t{-1} : static_cast<int16_t>(at + i * g.lanes);
            }
            if (c.outsideMap && k == 1 && g.kind == kSlotPosition && g.count != 0) {
                // With 25 curves the slot starts at 23 and its three lanes are 23, 24 and 25, the
                // last of which is one past the clip's final curve, 24.
                map[g.count - 1] = static_cast<int16_t>(curveCount - 2);
            }
            entry.maps[g.kind] = map;
            entry.mapCounts[g.kind] = covered;
            // Advances by the whole group, not by the covered part, so a shortened map does not
            // shift the curves of the kinds after it.
            at += g.count * g.lanes;
        }
        // The second clip's maps carry their recorded ranges, as the binding build leaves them; the first's
        // are walked each frame.
        if (k == 1) {
            // Runs after the loop, when the maps and counts are final. Recorded earlier, the
            // ranges would not match the entries changed for missing slots, shortMap or
            // outsideMap.
            recordClipMapRanges(entry);
        }
    }

    // Every other slot enabled, the last slot of each kind past the mask's count; or every slot enabled.
    void makeTableMask() {
        // Read by kind number in the loop below, so the order here has to follow the numbering of
        // the slot kinds.
        const uint32_t counts[] = {c.positions, c.rotations, c.scales, c.floats, c.ints};
        for (uint32_t kind = 0; kind < kSlotKindCount; ++kind) {
            // Three positions give a count of 2 with enables 1 and 0, which leaves slot 2 past the
            // mask's end; two rotations give a count of 1 with its one slot enabled. A kind with
            // no slots stays at 0 rather than wrapping below it.
            const uint32_t n = counts[kind] > 0 && !c.tableKeepsAll ? counts[kind] - 1 : counts[kind];
            tableMask.counts[kind] = n;
            tableMask.enables[kind] = make<uint8_t>(n + 1);
            for (uint32_t i = 0; i < n; ++i) {
                tableMask.enables[kind][i] = i % 2 == 0 || c.tableKeepsAll ? 1 : 0;
            }
        }
        table.layerMasks = tableMasks;
    }

    // Builds one state machine with one motion set at full weight, whatever the number of layers,
    // and the scratch memory the evaluation writes to. Every value set and mask is created from
    // the same layout, so their slot counts agree.
    void makeController() {
        controller = createControllerBlob(arena);
        const uint32_t layers = c.twoLayers ? 2 : 1;
        blobResizeRecords(controller->layers.data, controller->layers.count, layers, arena);
        for (uint32_t l = 0; l < layers; ++l) {
            controller->layers[l].set(make<ControllerLayerBlob>());
        }
        controller->layers[0].get()->blendingMode = c.additive ? 1 : 0;
        state = make<ControllerEvaluationState>();
        state->stateMachineCount = 1;
        OffsetPointer<StateMachineMemory>* memories = make<OffsetPointer<StateMachineMemory>>();
        StateMachineMemory* memory = make<StateMachineMemory>();
        memories[0].set(memory);
        float* setWeights = make<float>();
        setWeights[0] = 1.0f;
        memory->motionSetCount = 1;
        memory->motionSetWeights.set(setWeights);
        // An interruption is also a transition here, so either field of the case sets this flag.
        memory->inTransition = c.transition || c.interrupted ? 1 : 0;
        memory->interrupted = c.interrupted ? 1 : 0;
        state->stateMachines.set(memories);
        state->layerCount = layers;
        state->layers.set(make<LayerMemory>(layers));
        // The interrupted case needs a stored pose on the first layer, so it gets a value set and
        // a mask with every slot on; in the other cases both pointers stay unset.
        if (c.interrupted) {
            LayerMemory& stored = *state->layers.get();
            stored.values.set(createValueSet(*layout, arena));
            stored.mask.set(createValueMask(*layout, arena));
            fillValueMask(*stored.mask.get(), 1);
        }
        float* weights = make<float>(layers);
        for (uint32_t l = 0; l < layers; ++l) {
            // The first layer has full weight and the second half.
            weights[l] = l == 0 ? 1.0f : 0.5f;
        }
        state->layerWeights.set(weights);
        workspace = make<ControllerEvaluationWorkspace>();
        machine = make<StateMachineWorkspace>();
        machine->motionSetCount = 1;
        machine->transitionWeight = 0.3f;
        machine->current.leafLists = leafList();
        machine->destination.leafLists = leafList();
        workspace->stateMachineOutputs = make<StateMachineWorkspace*>();
        workspace->stateMachineOutputs[0] = machine;
        workspace->stateMachineCount = 1;
        LayerEvalScratch* scratch = make<LayerEvalScratch>();
        scratch->values = make<AnimationValueSet*>(kFusedSlots);
        for (uint32_t i = 0; i < kFusedSlots; ++i) {
            scratch->values[i] = createValueSet(*layout, arena);
        }
        scratch->weights = make<float>(kFusedSlots);
        scratch->slotCount = kFusedSlots;
        workspace->leafBuffers = scratch;
        workspace->layerValues.set(createValueSet(*layout, arena));
        // Room for two full leaf lists, the current state's and the destination's: 2 * 3 = 6
        // records.
        workspace->playedClips = make<PlayedClipRecord>(2 * kFusedSlots);
        workspace->playedClipCapacity = 2 * kFusedSlots;
        workspace->startValues = createValueSet(*layout, arena);
        workspace->stopValues = createValueSet(*layout, arena);
        workspace->clipWrittenMask = createValueMask(*layout, arena);
        workspace->layerWrittenMask = createValueMask(*layout, arena);
        workspace->stillDefaultMask = createValueMask(*layout, arena);
    }

    // The arrays have room for kFusedSlots leaves but no leaf is entered yet; play() sets the
    // count and the entries. The mirror flags keep the zero that make() gave them.
    StateLeafList* leafList() {
        StateLeafList* list = make<StateLeafList>();
        list->capacity = kFusedSlots;
        list->clipIndices = make<uint32_t>(kFusedSlots);
        list->weights = make<float>(kFusedSlots);
        list->reverse = make<uint8_t>(kFusedSlots);
        list->mirror = make<uint8_t>(kFusedSlots);
        list->cycleOffsets = make<float>(kFusedSlots);
        return list;
    }

    void makeAvatar() {
        definition = buildEmptyAvatarDefinition(arena);
        output = createAvatarEvaluationOutput(*definition, true, arena);
        // The definition is an empty one, so the output's values are replaced by a set of this
        // world's layout; the test compares this set.
        output->values = createValueSet(*layout, arena);
        avatarState = createAvatarEvaluationState(arena);
        avatarState->controllerState.set(state);
        avatarWorkspace = createAvatarEvaluationWorkspace(*definition, arena);
        avatarWorkspace->controllerWorkspace = workspace;
        input = createAnimatorEvaluationInput(arena);
    }

    // Enters the leaves and times of the one frame the case describes. The leaves alternate
    // between the clips, so three leaves play clips 0, 1 and 0, the last with weight 0.125.
    void play() {
        StateLeafList& list = machine->current.leafLists[0];
        list.count = c.leaves;
        const float weights[kFusedSlots] = {c.w0, c.w1, 0.125f};
        for (uint32_t i = 0; i < list.count; ++i) {
            list.clipIndices[i] = i % 2;
            list.weights[i] = weights[i];
            list.reverse[i] = 0;
            list.cycleOffsets[i] = 0.0f;
        }
        machine->current.currentTime = c.time;
        // The previous time is 0.05 s earlier: 0.25 for the default 0.3, and NaN when the time is
        // NaN. That is why the played clip times are compared by their bits.
        machine->current.previousTime = c.time - 0.05f;
        // The destination plays clip 1 alone at full weight, at a time of its own, so mixing up
        // the two states would change the result.
        if (c.transition) {
            StateLeafList& destination = machine->destination.leafLists[0];
            destination.count = 1;
            destination.clipIndices[0] = 1;
            destination.weights[0] = 1.0f;
            machine->destination.currentTime = 0.6f;
            machine->destination.previousTime = 0.55f;
        }
    }

    // Both entry points get the same bindings and the same world, so the path taken is the only
    // difference. A true argument merely allows the fused pass: evaluateControllerLayers still
    // decides by the shape of the frame, and samplesUntouched() tells which way it went.
    void evaluate(bool fusedAllowed) {
        AnimatorBindingSet bindings;
        bindings.outputLayout = layout;
        bindings.defaults = defaults;
        bindings.definition = definition;
        bindings.controller = controller;
        bindings.table = &table;
        if (fusedAllowed) {
            evaluateControllerLayers(bindings, *input, *output, *avatarState, *avatarWorkspace, cache);
        } else {
            evaluateControllerLayersByWalk(bindings, *input, *output, *avatarState, *avatarWorkspace, cache);
        }
    }

    // Checks every entry, the extra one included, so a single sampled curve is enough to return
    // false. The sentinels are written once, in the constructor; after a general walk this stays
    // false for that world.
    bool samplesUntouched() const {
        for (uint32_t i = 0; i < curveCount + 1; ++i) {
            if (std::memcmp(&cache.samples->values[i], &kFusedSentinel, sizeof(float)) != 0) {
                return false;
            }
        }
        return true;
    }
};

// Compares bytes because == would call a NaN unequal to itself and would let -0 pass for 0. An
// empty array is settled by its count, so memcmp is never given the begin() of an array without
// elements.
template <typename T> bool fusedSameBits(const OffsetArray<T>& a, const OffsetArray<T>& b) {
    return a.count == b.count &&
           (a.count == 0 || std::memcmp(a.begin(), b.begin(), sizeof(T) * a.count) == 0);
}

// Everything the evaluation leaves behind agrees to the bit between the fused world and the walked one.
void expectSameEvaluation(const FusedWorld& fused, const FusedWorld& walked, const char* name) {
    const AnimationValueSet& a = *fused.output->values;
    const AnimationValueSet& b = *walked.output->values;
    EXPECT_TRUE(fusedSameBits(a.positions, b.positions)) << name;
    EXPECT_TRUE(fusedSameBits(a.rotations, b.rotations)) << name;
    EXPECT_TRUE(fusedSameBits(a.scales, b.scales)) << name;
    EXPECT_TRUE(fusedSameBits(a.floats, b.floats)) << name;
    EXPECT_TRUE(fusedSameBits(a.ints, b.ints)) << name;
    const AnimationValueMask* masksA[] = {fused.workspace->clipWrittenMask, fused.workspace->layerWrittenMask,
                                          fused.workspace->stillDefaultMask};
    const AnimationValueMask* masksB[] = {walked.workspace->clipWrittenMask,
                                          walked.workspace->layerWrittenMask,
                                          walked.workspace->stillDefaultMask};
    for (uint32_t m = 0; m < 3; ++m) {
        EXPECT_TRUE(fusedSameBits(masksA[m]->positions, masksB[m]->positions)) << name << " mask " << m;
        EXPECT_TRUE(fusedSameBits(masksA[m]->rotations, masksB[m]->rotations)) << name << " mask " << m;
        EXPECT_TRUE(fusedSameBits(masksA[m]->scales, masksB[m]->scales)) << name << " mask " << m;
        EXPECT_TRUE(fusedSameBits(masksA[m]->floats, masksB[m]->floats)) << name << " mask " << m;
        EXPECT_TRUE(fusedSameBits(masksA[m]->ints, masksB[m]->ints)) << name << " mask " << m;
    }
    // The loop below indexes both lists by the first one's count, so unequal counts must stop
    // here. ASSERT_EQ returns from this function only; the calling test goes on to its next case.
    ASSERT_EQ(fused.workspace->playedClipCount, walked.workspace->playedClipCount) << name;
    for (uint32_t i = 0; i < fused.workspace->playedClipCount; ++i) {
        const PlayedClipRecord& p = fused.workspace->playedClips[i];
        const PlayedClipRecord& q = walked.workspace->playedClips[i];
        EXPECT_EQ(p.clipId, q.clipId) << name;
        EXPECT_EQ(p.layerIndex, q.layerIndex) << name;
        EXPECT_EQ(std::memcmp(&p.weight, &q.weight, sizeof(float)), 0) << name;
        EXPECT_EQ(std::memcmp(&p.previousClipTime, &q.previousClipTime, sizeof(float)), 0) << name;
        EXPECT_EQ(std::memcmp(&p.clipTime, &q.clipTime, sizeof(float)), 0) << name;
        EXPECT_EQ(p.reverse, q.reverse) << name;
    }
    // Only the weights of the leaves in play are compared; the count is at most kFusedSlots, the
    // length of both arrays.
    EXPECT_EQ(std::memcmp(fused.workspace->leafBuffers->weights, walked.workspace->leafBuffers->weights,
                          sizeof(float) * fused.c.leaves),
              0)
        << name;
    for (uint32_t k = 0; k < 2; ++k) {
        EXPECT_EQ(std::memcmp(&fused.cursors[k]->time, &walked.cursors[k]->time, sizeof(float)), 0) << name;
        EXPECT_EQ(fused.cursors[k]->readPosition, walked.cursors[k]->readPosition) << name;
    }
}

FusedCase fusedCase(const char* name) {
    FusedCase c;
    c.name = name;
    return c;
}

TEST(LayerFusedBlendTest, TheOnePassBlendOfTwoDenseClipsEqualsTheGeneralWalkToTheBit) {
    std::vector<FusedCase> cases;
    cases.push_back(fusedCase("weights summing to one"));
    // Each case starts again from fusedCase(), so nothing set for the one before carries over. The
    // weights here sum to 0.5, which leaves half of each blended slot to the defaults.
    FusedCase c = fusedCase("weights short of one, the defaults topping up");
    c.w0 = 0.2f;
    c.w1 = 0.3f;
    cases.push_back(c);
    c = fusedCase("weights past one");
    c.w0 = 0.9f;
    c.w1 = 0.6f;
    cases.push_back(c);
    c = fusedCase("a negative and a large weight");
    // The sum is still 1, so this case differs from the first by the sign and size of the weights
    // and not by a top-up.
    c.w0 = -0.5f;
    c.w1 = 1.5f;
    cases.push_back(c);
    c = fusedCase("a NaN weight");
    c.w1 = kNan;
    cases.push_back(c);
    c = fusedCase("slots each clip lacks");
    // Clip 0 lacks the even slots and clip 1 the odd ones, so each slot is driven by exactly one
    // clip, at less than full weight.
    c.missingEvery = 2;
    cases.push_back(c);
    c = fusedCase("slots both clips lack, short of one");
    c.missingEvery = 1;
    c.w0 = 0.1f;
    c.w1 = 0.2f;
    cases.push_back(c);
    c = fusedCase("a second map that stops short");
    c.shortMap = 1;
    cases.push_back(c);
    c = fusedCase("a table layer mask");
    c.tableMask = true;
    // Combined with the mask, clip 0 lacks slot 0 and clip 1 lacks slot 2, so position slot 0 is
    // enabled but comes from clip 1 alone.
    c.missingEvery = 3;
    cases.push_back(c);
    c = fusedCase("a table layer mask keeping every slot");
    c.tableMask = true;
    c.tableKeepsAll = true;
    cases.push_back(c);
    c = fusedCase("a time before the clip");
    c.time = -0.4f;
    cases.push_back(c);
    c = fusedCase("a time past the clip");
    // The clip stops at 1.5 s.
    c.time = 1.7f;
    cases.push_back(c);
    c = fusedCase("a NaN time");
    c.time = kNan;
    cases.push_back(c);
    c = fusedCase("NaN clip data");
    c.nanData = true;
    cases.push_back(c);
    c = fusedCase("positions only");
    c.rotations = 0;
    c.scales = 0;
    c.floats = 0;
    // A long run of one kind, 31 slots and 93 curves, with every other group empty.
    c.positions = 31;
    cases.push_back(c);
    c = fusedCase("rotations and floats only");
    c.positions = 0;
    c.scales = 0;
    c.rotations = 5;
    c.floats = 3;
    c.w0 = 0.7f;
    c.w1 = 0.7f;
    cases.push_back(c);
    for (const FusedCase& fusedShape : cases) {
        // Both worlds are built afresh for each case, so no cursor, kept answer or sentinel
        // carries over from the last one.
        FusedWorld fused(fusedShape);
        FusedWorld walked(fusedShape);
        fused.evaluate(true);
        walked.evaluate(false);
        EXPECT_TRUE(fused.samplesUntouched()) << fusedShape.name << ": the fused pass did not take the frame";
        // The control for the line above: the general walk has to disturb the sentinels, or
        // untouched samples would prove nothing about the path taken.
        EXPECT_FALSE(walked.samplesUntouched()) << fusedShape.name;
        expectSameEvaluation(fused, walked, fusedShape.name);
    }
}

// The shape check's answer is kept in the sampling cache for the clip pair it was worked out for: a state
// that plays the full first clip twice, then the first with the second whose maps stop short, must not blend
// the second as if it had every slot.
TEST(LayerFusedBlendTest, TheKeptShapeCheckIsWorkedOutAgainForAnotherClipPair) {
    FusedCase c = fusedCase("the first clip twice, then the first and a short second");
    c.shortMap = 1;
    FusedWorld fused(c);
    FusedWorld walked(c);
    // The full pair comes first so that an answer for it is kept, then the short second clip must
    // change that answer, and the return to the first pair must change it back. The worlds live
    // through all three rounds, so the cache and cursors do too.
    const uint32_t pairs[][2] = {{0, 0}, {0, 1}, {0, 0}};
    for (const auto& pair : pairs) {
        for (FusedWorld* world : {&fused, &walked}) {
            StateLeafList& list = world->machine->current.leafLists[0];
            list.clipIndices[0] = pair[0];
            list.clipIndices[1] = pair[1];
            // Cleared in both worlds so that each round starts from an empty list of played clips.
            world->workspace->playedClipCount = 0;
        }
        fused.evaluate(true);
        walked.evaluate(false);
        // The sentinels need no refill between rounds: the fused pass leaves them alone, so a
        // general walk in one round would fail the check in that round and in the later ones.
        EXPECT_TRUE(fused.samplesUntouched()) << pair[1] << ": the fused pass did not take the frame";
        expectSameEvaluation(fused, walked,
                             pair[1] == 0 ? "the first clip twice" : "the first and the second");
    }
}

TEST(LayerFusedBlendTest, FramesOfAnotherShapeTakeTheGeneralWalk) {
    std::vector<FusedCase> cases;
    FusedCase c = fusedCase("one leaf");
    c.leaves = 1;
    cases.push_back(c);
    c = fusedCase("three leaves");
    c.leaves = 3;
    cases.push_back(c);
    c = fusedCase("a transition");
    c.transition = true;
    cases.push_back(c);
    c = fusedCase("an interrupted transition");
    c.interrupted = true;
    // Set together with interrupted so that play() also gives the destination state a leaf to
    // blend.
    c.transition = true;
    cases.push_back(c);
    c = fusedCase("an additive layer");
    c.additive = true;
    cases.push_back(c);
    c = fusedCase("two layers");
    c.twoLayers = true;
    cases.push_back(c);
    c = fusedCase("a looping pose");
    c.loopPose = true;
    cases.push_back(c);
    c = fusedCase("constant curves");
    c.constants = true;
    cases.push_back(c);
    c = fusedCase("a map past the clip's curves");
    c.outsideMap = true;
    cases.push_back(c);
    c = fusedCase("an int value");
    c.ints = 1;
    cases.push_back(c);
    for (const FusedCase& otherShape : cases) {
        FusedWorld fused(otherShape);
        FusedWorld walked(otherShape);
        fused.evaluate(true);
        walked.evaluate(false);
        // The reverse of the first test's check: the entry that may take the fused pass must have
        // sampled into the array. The results are still compared, so the fallback has to match the
        // direct walk to the bit.
        EXPECT_FALSE(fused.samplesUntouched()) << otherShape.name << ": the fused pass took the frame";
        expectSameEvaluation(fused, walked, otherShape.name);
    }
}

} // namespace
} // namespace vireo

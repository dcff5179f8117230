// Covers the animator update that prepares and evaluates in one call, where an animator that needs nothing
// on the main thread between its controller step and its write is evaluated and written in one job and
// the others (here: one whose entity handles the move message, one playing a clip with events) go the
// two-phase way, in the same frame and on the calling thread alone, with one and with eight workers. Each
// frame every node of every animator holds the test's own sampling of its clip at the animator's own time;
// a move handler hears once a frame, before the frame's pose is written; the body follows the owner
// transform moved between frames on either way, at the top of the scene (where the job finishes the frame)
// and below another transform (where the main thread does); which animators take the one job; animators
// blending two clips by their own parameters show their weighted poses on either way; and the workers give
// the calling thread's poses and bodies to the bit; a runtime released between frames of an unchanged list is
// built again.
#include "animation/clips/AnimationClipAsset.h"
#include "animation/clips/BlobRecordFields.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/RuntimeControllerPieces.h"
#include "animation/statemachine/StateMachineRecords.h"
#include "core/jobs/JobQueue.h"
#include "core/objects/ClassRegistry.h"
#include "support/AnimatorTestCharacter.h"
#include "support/EntityTestWorld.h"
#include "support/JobQueueWorkers.h"
#include "world/AnimatorMessages.h"
#include "world/EnableableComponent.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace vireo {
namespace {

constexpr int32_t kMoveWatcherClassId = 227;
constexpr uint32_t kWholeNodes = 7;
constexpr int32_t kWholeFrames = 11;
constexpr float kWholeRate = 30.0f;
constexpr float kWholeDelta = 1.0f / 60.0f;
constexpr float kWholeTolerance = 2e-5f;
constexpr int kWholeCharacters = 12;
constexpr int kWholeUpdates = 9;

float wholeFrameValue(uint32_t curve, int32_t frame) {
    return std::sin(0.3f * static_cast<float>(frame) + 0.1f * static_cast<float>(curve)) +
           0.05f * static_cast<float>(curve);
}

// The test's own sampling of the looping clip at time seconds: its two frames and their interpolation.
float wholeClipValue(uint32_t curve, double seconds) {
    const double length = static_cast<double>(kWholeFrames - 1) / kWholeRate;
    const double u = std::fmod(seconds, length) * kWholeRate;
    const auto row = static_cast<int32_t>(std::floor(u));
    const int32_t next = row + 1 < kWholeFrames ? row + 1 : row;
    const double f = u - row;
    const double a = wholeFrameValue(curve, row);
    return static_cast<float>(a + f * (wholeFrameValue(curve, next) - a));
}

// The second clip of the blended characters, and the test's own sampling of it as of the first.
float wholeRunFrameValue(uint32_t curve, int32_t frame) {
    return std::cos(0.45f * static_cast<float>(frame) + 0.07f * static_cast<float>(curve)) -
           0.02f * static_cast<float>(curve);
}

float wholeRunClipValue(uint32_t curve, double seconds) {
    const double length = static_cast<double>(kWholeFrames - 1) / kWholeRate;
    const double u = std::fmod(seconds, length) * kWholeRate;
    const auto row = static_cast<int32_t>(std::floor(u));
    const int32_t next = row + 1 < kWholeFrames ? row + 1 : row;
    const double f = u - row;
    const double a = wholeRunFrameValue(curve, row);
    return static_cast<float>(a + f * (wholeRunFrameValue(curve, next) - a));
}

constexpr uint32_t kWholeBlendParameter = 0x72;

// What a move handler saw: its calls, and node 1's position at each.
struct MoveSighting {
    int calls = 0;
    std::vector<Vector3> firstNode;
};
std::map<const Entity*, MoveSighting> g_moves;
std::map<const Entity*, Transform*> g_watchedNodes;

// A component whose entity takes the animator's motion over: the animator sends it the move message.
class MoveWatcher : public Component {
public:
    MoveWatcher(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kMoveWatcherClassId; }
    uint32_t getEntityFlags() const override { return kEntityFlagHandlesAnimatorMove; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(MoveWatcher, label, label, mode);
    }
};

int moveWatcherRecord(Object* object, int, MessageData*) {
    const Entity* entity = static_cast<Component*>(object)->getEntity();
    MoveSighting& sighting = g_moves[entity];
    ++sighting.calls;
    sighting.firstNode.push_back(g_watchedNodes[entity]->localPosition);
    return 0;
}

void wholeNoHook(int, AnimatorFrameHook) {}

enum class WholeKind { kPlain, kMoveHandler, kEvents };

class AnimatorWholeFrameTest : public testing::TestWithParam<int32_t> {
protected:
    void SetUp() override {
        startEntityTestWorld(
            [] {
                registerEnableableComponentClass();
                registerAnimationClipAssetClass();
                registerAnimationControllerAssetCallbacks();
                registerAnimatorComponentCallbacks(wholeNoHook);
                addClassRecord(kMoveWatcherClassId, Component::kClassId, "MoveWatcher", sizeof(MoveWatcher),
                               &MoveWatcher::create, false);
            },
            [] {
                runClassInitCallbacks();
                registerMessageHandler(kMoveWatcherClassId, kAnimatorMoveMessage, moveWatcherRecord,
                                       kMessageParameterNone);
            });
        g_moves.clear();
        g_watchedNodes.clear();
        destroyJobQueue();
        startJobQueueWithWorkers(GetParam());
        plain = makeController(makeClip("walk", false));
        withEvents = makeController(makeClip("step", true));
    }
    void TearDown() override {
        destroyJobQueue();
        stopEntityTestWorld(&runClassCleanupCallbacks);
    }

    AnimationClipAsset* makeClip(const char* name, bool events) {
        auto* clip = static_cast<AnimationClipAsset*>(
            produceObject(AnimationClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        fillAnimatorTestClip(*clip, name, kWholeNodes, kWholeFrames, kWholeRate, wholeFrameValue);
        if (events) {
            AnimationEvent event;
            event.time = 0.1f;
            event.functionName = "Step";
            clip->events.pushBack(event);
        }
        return clip;
    }

    // One layer, one state playing the clip.
    static AnimationControllerAsset* makeController(AnimationClipAsset* clip) {
        auto* asset = static_cast<AnimationControllerAsset*>(
            produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        BlobArena& arena = asset->arena;
        const uint32_t kinds[] = {kValueKindFloat};
        AnimationValueLayout* layout = createValueLayoutFromKinds(kinds, 1, arena);
        layout->descriptors[0].words[kValueSlotIdWord] = 0x71;
        AnimationValueSet* defaults = createValueSet(*layout, arena);
        BlendGraphBlob* graph = createSingleLeafBlendGraph(101, arena);
        MachineStateBlob* state =
            buildMachineState(nullptr, 0, 1.0f, true, false, 0.0f, &graph, 1, 10, 10, 0, false, arena);
        StateMachineBlob* machine = buildStateMachine(&state, 1, 0, nullptr, 0, 1, arena);
        ControllerLayerBlob* layer = createLayerBlob(0, 0, arena);
        layer->defaultWeight = 1.0f;
        asset->controller = buildControllerBlob(1, &layer, 1, &machine, layout, defaults, arena);
        asset->animationClips.pushBack(ObjectReference{clip->getInstanceId()});
        return asset;
    }

    // One layer whose one state blends walk (threshold 0) and run (threshold 1) by the blend parameter.
    static AnimationControllerAsset* makeBlendController(AnimationClipAsset* walk, AnimationClipAsset* run) {
        auto* asset = static_cast<AnimationControllerAsset*>(
            produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        BlobArena& arena = asset->arena;
        const uint32_t kinds[] = {kValueKindFloat};
        AnimationValueLayout* layout = createValueLayoutFromKinds(kinds, 1, arena);
        layout->descriptors[0].words[kValueSlotIdWord] = kWholeBlendParameter;
        AnimationValueSet* defaults = createValueSet(*layout, arena);
        BlendNodeBlob* graphNodes[3];
        for (BlendNodeBlob*& node : graphNodes) {
            node = blobAllocateRecords<BlendNodeBlob>(arena, 1);
        }
        graphNodes[0]->parameterId = kWholeBlendParameter;
        blobResizeRecords(graphNodes[0]->childIndices.data, graphNodes[0]->childIndices.count, 2, arena);
        graphNodes[0]->childIndices[0] = 1;
        graphNodes[0]->childIndices[1] = 2;
        graphNodes[0]->linearData.set(blobAllocateRecords<LinearBlendData>(arena, 1));
        OffsetArray<float>& thresholds = graphNodes[0]->linearData.get()->thresholds;
        blobResizeRecords(thresholds.data, thresholds.count, 2, arena);
        thresholds[0] = 0.0f;
        thresholds[1] = 1.0f;
        for (uint32_t c = 1; c < 3; ++c) {
            graphNodes[c]->motionId = 100 + c;
            graphNodes[c]->durationScale = 1.0f;
        }
        BlendGraphBlob* graph = blobAllocateRecords<BlendGraphBlob>(arena, 1);
        blobResizeRecords(graph->nodes.data, graph->nodes.count, 3, arena);
        for (uint32_t i = 0; i < 3; ++i) {
            graph->nodes[i].set(graphNodes[i]);
        }
        MachineStateBlob* state =
            buildMachineState(nullptr, 0, 1.0f, true, false, 0.0f, &graph, 1, 10, 10, 0, false, arena);
        StateMachineBlob* machine = buildStateMachine(&state, 1, 0, nullptr, 0, 1, arena);
        ControllerLayerBlob* layer = createLayerBlob(0, 0, arena);
        layer->defaultWeight = 1.0f;
        asset->controller = buildControllerBlob(1, &layer, 1, &machine, layout, defaults, arena);
        asset->animationClips.pushBack(ObjectReference{walk->getInstanceId()});
        asset->animationClips.pushBack(ObjectReference{run->getInstanceId()});
        return asset;
    }

    AnimatorComponent* addCharacter(WholeKind kind, float speed) {
        std::vector<Transform*> nodes;
        Entity* root = buildAnimatorTestHierarchy(kWholeNodes, nodes);
        auto* animator = static_cast<AnimatorComponent*>(
            produceObject(AnimatorComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        root->attachComponent(animator);
        if (kind == WholeKind::kMoveHandler) {
            root->attachComponent(static_cast<Component*>(
                produceObject(kMoveWatcherClassId, 0, kMemLabelObject, kCreateRegistered)));
            g_watchedNodes[root] = nodes[1];
        }
        animator->setController(
            ObjectReference{(kind == WholeKind::kEvents ? withEvents : plain)->getInstanceId()});
        animator->setSpeed(speed);
        activateAnimatorTestHierarchy(nodes);
        characters.push_back(nodes);
        animators.push_back(animator);
        kinds.push_back(kind);
        speeds.push_back(speed);
        return animator;
    }

    void addMixedCharacters() {
        const WholeKind cycle[] = {WholeKind::kPlain, WholeKind::kMoveHandler, WholeKind::kEvents,
                                   WholeKind::kPlain};
        for (int i = 0; i < kWholeCharacters; ++i) {
            addCharacter(cycle[i % 4], 0.5f + 0.25f * static_cast<float>(i));
        }
    }

    void update() {
        updateAnimatorsParallel(animators.data(), static_cast<uint32_t>(animators.size()), kWholeDelta, true,
                                true, 0.0f);
    }

    // Every animated node of character c against the clip at the character's time after the updates.
    void expectPose(size_t c, int updates) {
        const double seconds = static_cast<double>(speeds[c]) * kWholeDelta * updates;
        for (uint32_t n = 1; n < kWholeNodes; ++n) {
            const Vector3 p = characters[c][n]->localPosition;
            const float got[3] = {p.x, p.y, p.z};
            for (uint32_t axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(got[axis], wholeClipValue((n - 1) * 3 + axis, seconds), kWholeTolerance)
                    << "character " << c << " node " << n << " axis " << axis << " after " << updates;
            }
        }
    }

    AnimationControllerAsset* plain = nullptr;
    AnimationControllerAsset* withEvents = nullptr;
    std::vector<std::vector<Transform*>> characters;
    std::vector<AnimatorComponent*> animators;
    std::vector<WholeKind> kinds;
    std::vector<float> speeds;
};

TEST_P(AnimatorWholeFrameTest, EveryAnimatorShowsItsClipAtItsOwnTimeEachFrameOnEitherWay) {
    addMixedCharacters();
    for (int u = 1; u <= kWholeUpdates; ++u) {
        update();
        for (size_t c = 0; c < characters.size(); ++c) {
            expectPose(c, u);
        }
    }
}

TEST_P(AnimatorWholeFrameTest, AMoveHandlerHearsOnceAFrameBeforeTheFramesPoseIsWritten) {
    addMixedCharacters();
    for (int u = 1; u <= kWholeUpdates; ++u) {
        update();
    }
    for (size_t c = 0; c < characters.size(); ++c) {
        const Entity* entity = characters[c][0]->getEntity();
        if (kinds[c] != WholeKind::kMoveHandler) {
            EXPECT_EQ(g_moves.count(entity), 0u) << "character " << c;
            continue;
        }
        const MoveSighting& sighting = g_moves[entity];
        ASSERT_EQ(sighting.calls, kWholeUpdates) << "character " << c;
        // At update u node 1 still holds the pose of update u - 1 (the first update finds it at rest).
        for (int u = 1; u <= kWholeUpdates; ++u) {
            const Vector3 seen = sighting.firstNode[static_cast<size_t>(u - 1)];
            const double before = static_cast<double>(speeds[c]) * kWholeDelta * (u - 1);
            const float expected[3] = {u == 1 ? 0.0f : wholeClipValue(0, before),
                                       u == 1 ? 0.0f : wholeClipValue(1, before),
                                       u == 1 ? 0.0f : wholeClipValue(2, before)};
            EXPECT_NEAR(seen.x, expected[0], kWholeTolerance) << "character " << c << " update " << u;
            EXPECT_NEAR(seen.y, expected[1], kWholeTolerance) << "character " << c << " update " << u;
            EXPECT_NEAR(seen.z, expected[2], kWholeTolerance) << "character " << c << " update " << u;
        }
    }
}

// Every other character hangs below a plain transform placed elsewhere: its body is its world placement.
TEST_P(AnimatorWholeFrameTest, TheBodyFollowsTheOwnerMovedBetweenFramesOnEitherWay) {
    addMixedCharacters();
    std::vector<Transform*> parents;
    for (size_t c = 1; c < characters.size(); c += 2) {
        std::vector<Transform*> holder;
        buildAnimatorTestHierarchy(1, holder);
        holder[0]->setLocalPosition(Vector3{10.0f, 0.0f, 0.0f});
        activateAnimatorTestHierarchy(holder);
        characters[c][0]->setParent(holder[0]);
        parents.push_back(holder[0]);
    }
    update();
    for (size_t c = 0; c < characters.size(); ++c) {
        characters[c][0]->setLocalPosition(
            Vector3{static_cast<float>(c), 2.0f, -0.5f * static_cast<float>(c)});
    }
    update();
    for (size_t c = 0; c < characters.size(); ++c) {
        const float above = c % 2 == 1 ? 10.0f : 0.0f;
        const Float4 body = animators[c]->getRuntime().evaluationState->body.translation;
        EXPECT_FLOAT_EQ(body.x, static_cast<float>(c) + above) << "character " << c;
        EXPECT_FLOAT_EQ(body.y, 2.0f) << "character " << c;
        EXPECT_FLOAT_EQ(body.z, -0.5f * static_cast<float>(c)) << "character " << c;
        expectPose(c, 2);
    }
}

// Which animators are evaluated and written in one job: only those that need no step of the main thread
// between their controller step and their write.
TEST_P(AnimatorWholeFrameTest, OnlyAnimatorsWithoutMainThreadStepsBetweenTakeTheOneJob) {
    struct Case {
        const char* name;
        WholeKind kind;
        void (*change)(AnimatorComponent&);
        bool oneJob;
    };
    const Case cases[] = {
        {"plain", WholeKind::kPlain, [](AnimatorComponent&) {}, true},
        {"move handler", WholeKind::kMoveHandler, [](AnimatorComponent&) {}, false},
        {"clip with events", WholeKind::kEvents, [](AnimatorComponent&) {}, false},
        {"clip with events, events off", WholeKind::kEvents,
         [](AnimatorComponent& a) { a.setFireEvents(false); }, true},
        {"recording", WholeKind::kPlain, [](AnimatorComponent& a) { a.startRecording(4); }, false},
        {"no hierarchy", WholeKind::kPlain, [](AnimatorComponent& a) { a.setUsesTransformHierarchy(false); },
         false},
    };
    for (const Case& test : cases) {
        AnimatorComponent* animator = addCharacter(test.kind, 1.0f);
        update();
        test.change(*animator);
        AnimatorEventClipsMemo memo;
        EXPECT_EQ(animator->canEvaluateInOneJob(memo), test.oneJob) << test.name;
        // The memo answers for the controller it last looked at.
        EXPECT_EQ(animator->canEvaluateInOneJob(memo), test.oneJob) << test.name << ", remembered";
    }
}

// Animators blending two clips (the frame the layer evaluation takes in one pass) on the calling thread and
// on the workers: every node holds the two clips' samples weighted by the animator's own blend parameter.
TEST_P(AnimatorWholeFrameTest, TwoClipBlendsShowTheirWeightedPosesOnEitherWay) {
    AnimationClipAsset* run = static_cast<AnimationClipAsset*>(
        produceObject(AnimationClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    fillAnimatorTestClip(*run, "run", kWholeNodes, kWholeFrames, kWholeRate, wholeRunFrameValue);
    AnimationControllerAsset* blended = makeBlendController(makeClip("walk", false), run);
    std::vector<float> blends;
    for (int i = 0; i < kWholeCharacters; ++i) {
        AnimatorComponent* animator = addCharacter(WholeKind::kPlain, 0.5f + 0.25f * static_cast<float>(i));
        animator->setController(ObjectReference{blended->getInstanceId()});
        blends.push_back(static_cast<float>(i) / static_cast<float>(kWholeCharacters - 1));
    }
    // The first update builds every runtime; the blend parameters are set on them.
    update();
    for (size_t c = 0; c < animators.size(); ++c) {
        ControllerEvaluationState* state = animators[c]->getRuntime().evaluationState->controllerState.get();
        ASSERT_NE(state, nullptr);
        state->parameterValues.get()->floats[0] = blends[c];
    }
    for (int u = 2; u <= kWholeUpdates; ++u) {
        update();
        for (size_t c = 0; c < characters.size(); ++c) {
            const double seconds = static_cast<double>(speeds[c]) * kWholeDelta * u;
            for (uint32_t n = 1; n < kWholeNodes; ++n) {
                const Vector3 p = characters[c][n]->localPosition;
                const float got[3] = {p.x, p.y, p.z};
                for (uint32_t axis = 0; axis < 3; ++axis) {
                    const uint32_t curve = (n - 1) * 3 + axis;
                    const float expected = (1.0f - blends[c]) * wholeClipValue(curve, seconds) +
                                           blends[c] * wholeRunClipValue(curve, seconds);
                    EXPECT_NEAR(got[axis], expected, 1e-4f)
                        << "character " << c << " node " << n << " axis " << axis << " after " << u;
                }
            }
        }
    }
}

// Frames of an unchanged list build no runtime and look at no animator before the jobs; a runtime released
// between two such frames is built again by the next one, which plays it from the start.
TEST_P(AnimatorWholeFrameTest, ARuntimeReleasedBetweenUnchangedFramesIsBuiltAgainByTheNext) {
    addMixedCharacters();
    for (int u = 1; u <= 3; ++u) {
        update();
    }
    constexpr size_t kReleased = 4;
    ASSERT_EQ(kinds[kReleased], WholeKind::kPlain);
    animators[kReleased]->releaseRuntime();
    ASSERT_FALSE(animators[kReleased]->hasRuntime());
    update();
    ASSERT_TRUE(animators[kReleased]->hasRuntime());
    for (size_t c = 0; c < characters.size(); ++c) {
        expectPose(c, c == kReleased ? 1 : 4);
    }
}

// The positions of the characters' nodes and their bodies from the first given on, as bits.
std::vector<uint32_t> wholePoseBits(const std::vector<std::vector<Transform*>>& characters,
                                    const std::vector<AnimatorComponent*>& animators, size_t first) {
    std::vector<uint32_t> bits;
    const auto add = [&bits](float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof(b));
        bits.push_back(b);
    };
    for (size_t c = first; c < characters.size(); ++c) {
        for (const Transform* node : characters[c]) {
            add(node->localPosition.x);
            add(node->localPosition.y);
            add(node->localPosition.z);
        }
        const Float4 body = animators[c]->getRuntime().evaluationState->body.translation;
        add(body.x);
        add(body.y);
        add(body.z);
    }
    return bits;
}

// The same scene, blending characters among a move handler's and clips with events, on the calling thread
// alone and then on the parameter's workers, which take the animators in runs of their own and in chunks of
// the others': every node and every body to the bit, whichever thread took which animator.
TEST_P(AnimatorWholeFrameTest, TheWorkersGiveTheCallingThreadsPosesToTheBit) {
    AnimationClipAsset* run = static_cast<AnimationClipAsset*>(
        produceObject(AnimationClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    fillAnimatorTestClip(*run, "run", kWholeNodes, kWholeFrames, kWholeRate, wholeRunFrameValue);
    AnimationControllerAsset* blended = makeBlendController(makeClip("walk", false), run);
    constexpr int kBitCharacters = 45;
    const int32_t workerCounts[2] = {0, GetParam()};
    std::vector<uint32_t> poses[2];
    for (int pass = 0; pass < 2; ++pass) {
        destroyJobQueue();
        startJobQueueWithWorkers(workerCounts[pass]);
        const size_t first = animators.size();
        for (int i = 0; i < kBitCharacters; ++i) {
            const WholeKind kind =
                i % 5 == 1 ? WholeKind::kMoveHandler : (i % 5 == 3 ? WholeKind::kEvents : WholeKind::kPlain);
            AnimatorComponent* animator = addCharacter(kind, 0.5f + 0.125f * static_cast<float>(i));
            if (kind == WholeKind::kPlain) {
                animator->setController(ObjectReference{blended->getInstanceId()});
            }
        }
        const auto updateThisPass = [&] {
            updateAnimatorsParallel(animators.data() + first, kBitCharacters, kWholeDelta, true, true, 0.0f);
        };
        updateThisPass();
        for (size_t c = first; c < animators.size(); ++c) {
            if (kinds[c] == WholeKind::kPlain) {
                animators[c]
                    ->getRuntime()
                    .evaluationState->controllerState.get()
                    ->parameterValues.get()
                    ->floats[0] = static_cast<float>(c - first) / static_cast<float>(kBitCharacters - 1);
            }
        }
        for (int u = 2; u <= kWholeUpdates; ++u) {
            updateThisPass();
        }
        poses[pass] = wholePoseBits(characters, animators, first);
    }
    ASSERT_FALSE(poses[0].empty());
    EXPECT_EQ(poses[0], poses[1]);
}

INSTANTIATE_TEST_SUITE_P(Workers, AnimatorWholeFrameTest, testing::Values(0, 1, 8),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return "Workers" + std::to_string(info.param);
                         });

} // namespace
} // namespace vireo

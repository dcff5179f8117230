// The animator's frame: 1,000 animators on 32-node hierarchies, each playing a 1D blend of two clips (every
// node's position animated by both, dense curves) with its own blend weight, prepared and evaluated by the
// frame update on the job queue (each animator's state machines, layer evaluation, write and change
// notices in one job, several animators to a job, and the notices sent from the main thread).
//
// Figures: the frame's time with 4 workers; the scaling from 1 to 8 workers (the 1-worker frame over the
// 8-worker frame; the aim is at least 0.5 x 8); and the frame on the calling thread alone (a queue without
// workers) against the reference, the tight loop a good engineer would write for the same frame in the same
// process on one thread: for every animator and node the two clips' frames interpolated at the state's
// clip time, blended by the same two weights, written into the transform with its change flag, and each
// hierarchy's changes sent (the aim is at most 2). The poses are checked equal before timing. Each figure is
// the median of 31 frames' times (see animBenchMedianFrameSeconds).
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
#include "world/EnableableComponent.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace vireo {

namespace {

constexpr uint32_t kAnimBenchAnimators = 1000;
constexpr uint32_t kAnimBenchNodes = 32;
constexpr uint32_t kAnimBenchCurves = (kAnimBenchNodes - 1) * 3;
constexpr int32_t kAnimBenchFrames = 31;
constexpr float kAnimBenchRate = 30.0f;
constexpr float kAnimBenchDelta = 1.0f / 60.0f;
constexpr uint32_t kAnimBenchBlendParameter = 0x61;
constexpr int kAnimBenchTimedFrames = 31;

double animBenchSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

float animBenchValue(int clip, uint32_t curve, int32_t frame) {
    const float a = 0.2f * static_cast<float>(frame) + 0.05f * static_cast<float>(curve);
    return clip == 0 ? std::sin(a) : std::cos(1.5f * a) + 0.01f * static_cast<float>(curve);
}

void animBenchNoHook(int, AnimatorFrameHook) {}

struct AnimBenchScene {
    AnimationClipAsset* clips[2] = {};
    AnimationControllerAsset* controller = nullptr;
    std::vector<AnimatorComponent*> animators;
    std::vector<std::vector<Transform*>> nodes;
    std::vector<float> blends;
    // The reference's state: each animator's normalized time, advanced as the state machine advances it.
    std::vector<float> times;

    void build() {
        startEntityTestWorld(
            [] {
                registerEnableableComponentClass();
                registerAnimationClipAssetClass();
                registerAnimationControllerAssetCallbacks();
                registerAnimatorComponentCallbacks(animBenchNoHook);
            },
            &runClassInitCallbacks);
        for (int c = 0; c < 2; ++c) {
            clips[c] = static_cast<AnimationClipAsset*>(
                produceObject(AnimationClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
            fillAnimatorTestClip(
                *clips[c], c == 0 ? "walk" : "run", kAnimBenchNodes, kAnimBenchFrames, kAnimBenchRate,
                [c](uint32_t curve, int32_t frame) { return animBenchValue(c, curve, frame); });
        }
        controller = buildController();
        nodes.resize(kAnimBenchAnimators);
        for (uint32_t i = 0; i < kAnimBenchAnimators; ++i) {
            Entity* root = buildAnimatorTestHierarchy(kAnimBenchNodes, nodes[i]);
            auto* animator = static_cast<AnimatorComponent*>(
                produceObject(AnimatorComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
            root->attachComponent(animator);
            animator->setController(ObjectReference{controller->getInstanceId()});
            activateAnimatorTestHierarchy(nodes[i]);
            animators.push_back(animator);
            blends.push_back(static_cast<float>(i % 97) / 96.0f);
        }
        times.assign(kAnimBenchAnimators, 0.0f);
    }

    // One layer whose one state blends walk (threshold 0) and run (threshold 1) by the blend parameter.
    AnimationControllerAsset* buildController() {
        auto* asset = static_cast<AnimationControllerAsset*>(
            produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        BlobArena& arena = asset->arena;
        const uint32_t kinds[] = {kValueKindFloat};
        AnimationValueLayout* layout = createValueLayoutFromKinds(kinds, 1, arena);
        layout->descriptors[0].words[kValueSlotIdWord] = kAnimBenchBlendParameter;
        AnimationValueSet* defaults = createValueSet(*layout, arena);
        BlendNodeBlob* graphNodes[3];
        for (BlendNodeBlob*& node : graphNodes) {
            node = blobAllocateRecords<BlendNodeBlob>(arena, 1);
        }
        graphNodes[0]->parameterId = kAnimBenchBlendParameter;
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
        asset->animationClips.pushBack(ObjectReference{clips[0]->getInstanceId()});
        asset->animationClips.pushBack(ObjectReference{clips[1]->getInstanceId()});
        return asset;
    }

    // Each animator's blend parameter, once its runtime exists.
    void setBlends() {
        for (uint32_t i = 0; i < kAnimBenchAnimators; ++i) {
            ControllerEvaluationState* state =
                animators[i]->getRuntime().evaluationState->controllerState.get();
            state->parameterValues.get()->floats[0] = blends[i];
        }
    }

    void tearDown() { stopEntityTestWorld(&runClassCleanupCallbacks); }
};

void animBenchEngineFrame(AnimBenchScene& scene) {
    updateAnimatorsParallel(scene.animators.data(), kAnimBenchAnimators, kAnimBenchDelta, true, true, 0.0f);
}

// The reference frame: the same clip time and weights, the frames interpolated and blended into each
// node's position with its change flag, and each hierarchy's changes sent.
void animBenchReferenceFrame(AnimBenchScene& scene) {
    const ClipCurveData* data[2] = {scene.clips[0]->getRuntimeConstant()->curveData.get(),
                                    scene.clips[1]->getRuntimeConstant()->curveData.get()};
    const float length = static_cast<float>(kAnimBenchFrames - 1) / kAnimBenchRate;
    for (uint32_t i = 0; i < kAnimBenchAnimators; ++i) {
        float& t = scene.times[i];
        t += kAnimBenchDelta / length;
        const float clipTime = std::fmod(t * length, length);
        const float u = clipTime * kAnimBenchRate;
        const int32_t row = static_cast<int32_t>(u);
        const int32_t next = row + 1 < kAnimBenchFrames ? row + 1 : row;
        const float f = u - static_cast<float>(row);
        const float w1 = scene.blends[i];
        const float w0 = 1.0f - w1;
        const float* a0 = &data[0]->scalars.values[static_cast<uint32_t>(row) * kAnimBenchCurves];
        const float* b0 = &data[0]->scalars.values[static_cast<uint32_t>(next) * kAnimBenchCurves];
        const float* a1 = &data[1]->scalars.values[static_cast<uint32_t>(row) * kAnimBenchCurves];
        const float* b1 = &data[1]->scalars.values[static_cast<uint32_t>(next) * kAnimBenchCurves];
        std::vector<Transform*>& nodes = scene.nodes[i];
        for (uint32_t n = 1; n < kAnimBenchNodes; ++n) {
            float v[3];
            for (uint32_t c = 0; c < 3; ++c) {
                const uint32_t k = (n - 1) * 3 + c;
                v[c] = w0 * (a0[k] + f * (b0[k] - a0[k])) + w1 * (a1[k] + f * (b1[k] - a1[k]));
            }
            Transform& transform = *nodes[n];
            transform.localPosition = Vector3{v[0], v[1], v[2]};
            transform.pendingChanges |= kTransformChangedPosition;
        }
        nodes[0]->flushPendingChanges();
    }
}

bool animBenchResultsAgree(AnimBenchScene& scene) {
    animBenchEngineFrame(scene);
    std::vector<Vector3> positions;
    for (const std::vector<Transform*>& nodes : scene.nodes) {
        for (const Transform* t : nodes) {
            positions.push_back(t->localPosition);
        }
    }
    animBenchReferenceFrame(scene);
    size_t i = 0;
    for (const std::vector<Transform*>& nodes : scene.nodes) {
        for (const Transform* t : nodes) {
            const Vector3 d = t->localPosition - positions[i++];
            if (std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) > 1e-4f) {
                return false;
            }
        }
    }
    return true;
}

// The median of the frames' times: on a machine that other work shares, a thread of the frame taken off its
// processor for a time slice stretches one frame by milliseconds, and the mean of a few dozen frames then
// measures the scheduler rather than the frame. Both sides are timed alike.
template <typename Frame> double animBenchMedianFrameSeconds(Frame&& frame) {
    std::vector<double> times;
    times.reserve(kAnimBenchTimedFrames);
    for (int f = 0; f < kAnimBenchTimedFrames; ++f) {
        const double start = animBenchSeconds();
        frame();
        times.push_back(animBenchSeconds() - start);
    }
    std::nth_element(times.begin(), times.begin() + kAnimBenchTimedFrames / 2, times.end());
    return times[kAnimBenchTimedFrames / 2];
}

// The engine's frame time with a queue of the given workers (one untimed frame lets them start).
double animBenchEngineSeconds(AnimBenchScene& scene, int32_t workers, int32_t& gotWorkers) {
    destroyJobQueue();
    gotWorkers = startJobQueueWithWorkers(workers);
    animBenchEngineFrame(scene);
    return animBenchMedianFrameSeconds([&scene] { animBenchEngineFrame(scene); });
}

void BM_AnimatorFrameAgainstHandWrittenBlend(benchmark::State& state) {
    AnimBenchScene scene;
    scene.build();
    destroyJobQueue();
    startJobQueueWithWorkers(0);
    // The first frame builds every runtime; the blend parameters are set on them.
    animBenchEngineFrame(scene);
    scene.setBlends();
    for (uint32_t i = 0; i < kAnimBenchAnimators; ++i) {
        const StateMachineMemory& memory = *scene.animators[i]
                                                ->getRuntime()
                                                .evaluationState->controllerState.get()
                                                ->stateMachines.get()[0]
                                                .get();
        scene.times[i] = memory.currentTime;
    }
    if (!animBenchResultsAgree(scene)) {
        state.SkipWithError("the animators' poses and the reference disagree");
        destroyJobQueue();
        scene.tearDown();
        return;
    }
    double fourWorkers = 0.0;
    double oneWorker = 0.0;
    double eightWorkers = 0.0;
    double callingThread = 0.0;
    double reference = 0.0;
    int32_t workers[4] = {};
    int64_t rounds = 0;
    for (auto _ : state) {
        fourWorkers += animBenchEngineSeconds(scene, 4, workers[0]);
        oneWorker += animBenchEngineSeconds(scene, 1, workers[1]);
        eightWorkers += animBenchEngineSeconds(scene, 8, workers[2]);
        callingThread += animBenchEngineSeconds(scene, 0, workers[3]);
        reference += animBenchMedianFrameSeconds([&scene] { animBenchReferenceFrame(scene); });
        ++rounds;
    }
    const double n = static_cast<double>(rounds);
    state.counters["frame_4_workers_us"] = fourWorkers * 1e6 / n;
    state.counters["frame_1_worker_us"] = oneWorker * 1e6 / n;
    state.counters["frame_8_workers_us"] = eightWorkers * 1e6 / n;
    state.counters["scaling_1_to_8"] = oneWorker / eightWorkers;
    state.counters["scaling_aim_at_least"] = 0.5 * 8;
    state.counters["workers_got_8"] = workers[2];
    state.counters["frame_one_thread_us"] = callingThread * 1e6 / n;
    state.counters["reference_us"] = reference * 1e6 / n;
    state.counters["ratio_one_thread_to_reference"] = callingThread / reference;
    state.counters["ratio_aim_at_most"] = 2.0;
    state.SetLabel("reference: hand-written two-clip dense sample and blend loop, one thread");
    destroyJobQueue();
    scene.tearDown();
}
BENCHMARK(BM_AnimatorFrameAgainstHandWrittenBlend)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

} // namespace vireo

BENCHMARK_MAIN();

#include "animation/component/AnimatorManager.h"

#include "animation/animator/AnimationControllerBase.h"
#include "animation/animator/ClipSetRecords.h"
#include "animation/avatar/AvatarAsset.h"
#include "animation/clips/MotionAsset.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/component/AnimatorSkinning.h"
#include "animation/controller/ControllerRecords.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/humanoid/HumanPoseOutput.h"
#include "animation/humanoid/RootMotion.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/ControllerStateMachineStage.h"
#include "core/jobs/JobQueue.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "render/Renderer.h"
#include "world/AnimatorMessages.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// A time scale this close to 0 counts as paused.
constexpr float kAnimatorPausedTimeScale = 1e-6f;

AnimatorManager* g_animatorManager = nullptr;
AnimatorFrameHookSetter g_animatorHookSetter = nullptr;

void managerListRemove(DynamicArray<AnimatorComponent*>& list, int32_t& index, bool fixed) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        index = -1;
        return;
    }
    AnimatorComponent* last = list.back();
    list[static_cast<size_t>(index)] = last;
    (fixed ? last->fixedListIndex : last->normalListIndex) = index;
    list.popBack();
    index = -1;
}

// ---- the jobs ----

// The animators' work on the job queue runs in slices of consecutive animators, several to a job: a job
// is then worth a worker's wake-up and claim, and the scheduling thread writes a few jobs, not one per
// animator, before it helps with them.
//
// A step may take the animator's own frame delta, from an array beside the animators, and the frame's
// delta, and answers whether it finished the animator's frame.
using AnimatorStep = bool (*)(AnimatorComponent& animator, float deltaTime, float frameDelta);

struct AnimatorSlice {
    AnimatorComponent* const* animators;
    // Null for steps that take none.
    const float* deltas;
    // Null where nobody asks: one byte per animator, set to 1 for each frame the step finished.
    uint8_t* finished;
    uint32_t count;
    AnimatorStep step;
    float frameDelta;
};

// The most animators a slice holds, and how many slices each thread of the queue gets at least while
// there are enough animators: the threads then still share out the group's end.
constexpr uint32_t kAnimatorSliceMost = 16;
constexpr uint32_t kAnimatorSlicesPerThread = 4;

uint32_t animatorSliceJob(void* data) {
    const auto* slice = static_cast<const AnimatorSlice*>(data);
    for (uint32_t i = 0; i < slice->count; ++i) {
        const bool done = slice->step(*slice->animators[i],
                                      slice->deltas != nullptr ? slice->deltas[i] : 0.0f, slice->frameDelta);
        if (slice->finished != nullptr) {
            slice->finished[i] = done ? 1 : 0;
        }
    }
    return 0;
}

// One animator's controller step: its state machines by the frame's delta, its layers and root motion.
bool animatorControllerStep(AnimatorComponent& animator, float, float) {
    animator.runControllerJob();
    return false;
}

// The human pose onto the human skeleton, with the feet held to their speeds.
bool animatorHumanPoseStep(AnimatorComponent& animator, float, float) {
    const AnimatorRuntime& runtime = animator.getRuntime();
    applyHumanPoseToSkeleton(*runtime.avatarDefinition, *runtime.evaluationInput, *runtime.evaluationOutput,
                             *runtime.evaluationState, *runtime.evaluationWorkspace,
                             runtime.controllerBlob != nullptr ? runtime.controllerBlob->layers.count : 0);
    return false;
}

// The IK pass of the pose and its placement into the avatar's skeleton pose, while the pass is active.
bool animatorIkStep(AnimatorComponent& animator, float, float) {
    const AnimatorRuntime& runtime = animator.getRuntime();
    const ControllerEvaluationWorkspace* workspace = runtime.evaluationWorkspace->controllerWorkspace;
    if (workspace == nullptr || workspace->ikPassActive == 0) {
        return false;
    }
    applyHumanIkPass(*runtime.avatarDefinition, *runtime.evaluationOutput, *runtime.evaluationState,
                     *runtime.evaluationWorkspace, runtime.controllerBlob);
    writeHumanPoseToSkeleton(*runtime.avatarDefinition, *runtime.evaluationOutput, *runtime.evaluationState,
                             *runtime.evaluationWorkspace);
    return false;
}

bool animatorWriteStep(AnimatorComponent& animator, float, float) {
    animator.runWriteJob();
    return false;
}

bool animatorFinalWriteStep(AnimatorComponent& animator, float, float) {
    animator.runFinalWriteJob();
    return false;
}

bool animatorWholeFrameStep(AnimatorComponent& animator, float deltaTime, float frameDelta) {
    return animator.runWholeFrameJob(deltaTime, frameDelta);
}

uint32_t animatorSliceSize(const JobQueue* queue, size_t animators) {
    const uint32_t threads = queue != nullptr ? static_cast<uint32_t>(queue->getWorkerCount()) + 1 : 1;
    const size_t size = animators / (static_cast<size_t>(threads) * kAnimatorSlicesPerThread);
    return size < 1 ? 1 : (size > kAnimatorSliceMost ? kAnimatorSliceMost : static_cast<uint32_t>(size));
}

void animatorAddSlices(DynamicArray<AnimatorSlice>& slices, const DynamicArray<AnimatorComponent*>& animators,
                       AnimatorStep step, uint32_t size) {
    for (size_t first = 0; first < animators.size(); first += size) {
        const size_t left = animators.size() - first;
        slices.pushBack(AnimatorSlice{animators.data() + first, nullptr, nullptr,
                                      left < size ? static_cast<uint32_t>(left) : size, step, 0.0f});
    }
}

// One job group over the slices; waited for before returning.
void animatorRunSlices(DynamicArray<AnimatorSlice>& slices) {
    if (slices.empty()) {
        return;
    }
    JobQueue* queue = getJobQueue();
    const int32_t group = queue != nullptr ? queue->createGroup(static_cast<int32_t>(slices.size())) : -1;
    if (group < 0) {
        for (AnimatorSlice& slice : slices) {
            animatorSliceJob(&slice);
        }
        return;
    }
    for (AnimatorSlice& slice : slices) {
        queue->scheduleJob(group, animatorSliceJob, &slice, nullptr);
    }
    queue->waitForGroup(group);
}

// One job group running step over the animators.
void animatorRunGroup(const DynamicArray<AnimatorComponent*>& animators, AnimatorStep step) {
    if (animators.empty()) {
        return;
    }
    DynamicArray<AnimatorSlice> slices(kMemLabelTemp);
    animatorAddSlices(slices, animators, step, animatorSliceSize(getJobQueue(), animators.size()));
    animatorRunSlices(slices);
}

// The animators that have (or now got) a runtime.
void animatorWithRuntime(AnimatorComponent* const* animators, uint32_t count,
                         DynamicArray<AnimatorComponent*>& out) {
    for (uint32_t i = 0; i < count; ++i) {
        AnimatorComponent* animator = animators[i];
        if (!animator->hasRuntime()) {
            animator->rebuildRuntime();
        }
        if (animator->hasRuntime()) {
            out.pushBack(animator);
        }
    }
}

float animatorOwnDelta(const AnimatorComponent& animator, float deltaTime, float unscaledDelta) {
    return animator.getUpdateMode() == kAnimatorUpdateUnscaledTime && isGameRunning() ? unscaledDelta
                                                                                      : deltaTime;
}

void animatorPreparePhase(AnimatorComponent* const* animators, uint32_t count, float deltaTime,
                          float unscaledDelta) {
    DynamicArray<AnimatorComponent*> ready(kMemLabelTemp);
    animatorWithRuntime(animators, count, ready);
    for (AnimatorComponent* animator : ready) {
        animator->prepareFrame(animatorOwnDelta(*animator, deltaTime, unscaledDelta));
    }
    animatorRunGroup(ready, animatorControllerStep);
    for (AnimatorComponent* animator : ready) {
        animator->fireAnimationEvents();
    }
    for (AnimatorComponent* animator : ready) {
        animator->applyRootMotionToTransform();
    }
}

uint32_t animatorLayerCount(const AnimatorComponent& animator) {
    const ControllerBlob* blob = animator.getRuntime().controllerBlob;
    return blob != nullptr ? blob->layers.count : 0;
}

ControllerEvaluationWorkspace& animatorControllerWorkspace(const AnimatorComponent& animator) {
    return *animator.getRuntime().evaluationWorkspace->controllerWorkspace;
}

// The handlers of the animator-IK message set the goals and the look-at target for the layer's pass; the
// message goes only to an entity one of whose components says it handles it.
void animatorSendIkMessage(AnimatorComponent& animator, uint32_t layer) {
    Entity* entity = animator.getEntity();
    if (entity == nullptr || (entity->getComponentFlags() & kEntityFlagHandlesAnimatorIk) == 0) {
        return;
    }
    MessageData data;
    data.type = kMessageParameterInt;
    data.value = layer;
    entity->sendMessage(kAnimatorIkMessage, &data);
}

// The IK pass of layer L for the humanoids that have that many layers and ask for it on layer L; the
// others' pass (and pose waiting) is cleared.
void animatorLayerIkPass(const DynamicArray<AnimatorComponent*>& humanoids, uint32_t layer) {
    for (AnimatorComponent* animator : humanoids) {
        const ControllerBlob* blob = animator->getRuntime().controllerBlob;
        const bool pass = layer < animatorLayerCount(*animator) && blob->layers[layer].get()->ikPass != 0;
        if (pass) {
            animatorSendIkMessage(*animator, layer);
        }
        ControllerEvaluationWorkspace& workspace = animatorControllerWorkspace(*animator);
        workspace.ikPassActive = pass ? 1 : 0;
        workspace.ikPassPending = pass ? 1 : 0;
    }
    animatorRunGroup(humanoids, animatorIkStep);
    animatorRunGroup(humanoids, animatorWriteStep);
}

// An animated hierarchy and the animator that flushes it.
struct AnimatorFlushedRoot {
    Transform* root;
    AnimatorComponent* animator;
    bool operator<(const AnimatorFlushedRoot& other) const { return root < other.root; }
};

const AnimatorFlushedRoot* animatorFindFlushedRoot(const DynamicArray<AnimatorFlushedRoot>& roots,
                                                   const Transform* root) {
    const AnimatorFlushedRoot* end = roots.data() + roots.size();
    const AnimatorFlushedRoot* found = std::lower_bound(
        roots.data(), end, root, [](const AnimatorFlushedRoot& a, const Transform* t) { return a.root < t; });
    return found != end && found->root == root ? found : nullptr;
}

// The animators of the roots (sorted here) whose hierarchy another animator's shares (one's root at or
// below the other's), sorted: their jobs would run side by side over the same transforms.
void animatorSharedRoots(DynamicArray<AnimatorFlushedRoot>& roots, DynamicArray<AnimatorComponent*>& shared) {
    std::sort(roots.begin(), roots.end());
    for (size_t i = 0; i < roots.size(); ++i) {
        if (i + 1 < roots.size() && roots[i].root == roots[i + 1].root) {
            shared.pushBack(roots[i].animator);
            shared.pushBack(roots[i + 1].animator);
        }
        int32_t level = 0;
        for (Transform* up = roots[i].root->getParent(); up != nullptr && level < kTransformMaxHierarchyDepth;
             up = up->getParent(), ++level) {
            if (const AnimatorFlushedRoot* outer = animatorFindFlushedRoot(roots, up)) {
                shared.pushBack(roots[i].animator);
                shared.pushBack(outer->animator);
            }
        }
    }
    std::sort(shared.begin(), shared.end());
}

// The same for the hierarchies the animators of the list write.
void animatorSharedHierarchies(const DynamicArray<AnimatorComponent*>& animators,
                               DynamicArray<AnimatorComponent*>& shared) {
    DynamicArray<AnimatorFlushedRoot> roots(kMemLabelTemp);
    for (AnimatorComponent* animator : animators) {
        if (Transform* root = animator->getFlushedHierarchyRoot()) {
            roots.pushBack(AnimatorFlushedRoot{root, animator});
        }
    }
    animatorSharedRoots(roots, shared);
}

bool animatorIsShared(const DynamicArray<AnimatorComponent*>& shared, AnimatorComponent* animator) {
    return std::binary_search(shared.begin(), shared.end(), animator);
}

// The shared hierarchies of one animator list, kept while the list, the animated roots (the bindings'
// generation) and the hierarchies (the transforms' generation) stand: a frame of an unchanged scene then
// looks at no animator for them. Two are kept, for the per-frame and the fixed-step lists.
struct AnimatorSharedMemo {
    AnimatorSharedMemo() : list(kMemLabelAnimation), shared(kMemLabelAnimation) {}
    DynamicArray<AnimatorComponent*> list;
    DynamicArray<AnimatorComponent*> shared;
    uint64_t hierarchyGeneration = 0;
    uint64_t bindingsGeneration = 0;
    bool valid = false;
};

constexpr int kAnimatorSharedMemoCount = 2;

struct AnimatorSharedMemos {
    AnimatorSharedMemo memos[kAnimatorSharedMemoCount];
    // The one a new list takes.
    int next = 0;
};

// From the class's start-up to its clean-up.
AnimatorSharedMemos* g_animatorSharedMemos = nullptr;

// The animators of the list that share a hierarchy with another of the list, sorted, over every animator
// that has a runtime, shown or not (an animator not shown this frame writes nothing, so counting it only
// sends its partner the two-phase way). A single animator shares with nobody and leaves the kept lists
// alone (it may be an update by hand from a handler while a longer list's frame runs).
const DynamicArray<AnimatorComponent*>& animatorSharedOfList(AnimatorComponent* const* animators,
                                                             uint32_t count,
                                                             DynamicArray<AnimatorComponent*>& scratch) {
    if (count < 2) {
        return scratch;
    }
    const uint64_t hierarchy = getTransformHierarchyGeneration();
    const uint64_t bindings = getAnimatorBindingsGeneration();
    if (g_animatorSharedMemos != nullptr) {
        for (int i = 0; i < kAnimatorSharedMemoCount; ++i) {
            const AnimatorSharedMemo& memo = g_animatorSharedMemos->memos[i];
            if (memo.valid && memo.hierarchyGeneration == hierarchy && memo.bindingsGeneration == bindings &&
                memo.list.size() == count &&
                (count == 0 || std::memcmp(memo.list.data(), animators, sizeof(*animators) * count) == 0)) {
                return memo.shared;
            }
        }
    }
    DynamicArray<AnimatorFlushedRoot> roots(kMemLabelTemp);
    roots.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        AnimatorComponent* animator = animators[i];
        Transform* root = animator->hasRuntime() ? animator->getFlushedHierarchyRoot() : nullptr;
        if (root != nullptr) {
            roots.pushBack(AnimatorFlushedRoot{root, animator});
        }
    }
    if (g_animatorSharedMemos == nullptr) {
        animatorSharedRoots(roots, scratch);
        return scratch;
    }
    AnimatorSharedMemo& memo = g_animatorSharedMemos->memos[g_animatorSharedMemos->next];
    g_animatorSharedMemos->next = (g_animatorSharedMemos->next + 1) % kAnimatorSharedMemoCount;
    memo.shared.clear();
    animatorSharedRoots(roots, memo.shared);
    memo.list.resize(count);
    if (count != 0) {
        std::memcpy(memo.list.data(), animators, sizeof(*animators) * count);
    }
    memo.hierarchyGeneration = hierarchy;
    memo.bindingsGeneration = bindings;
    memo.valid = true;
    return memo.shared;
}

// The last write jobs collect the change notices of the hierarchies they write, except where two animators
// of the list share a hierarchy: those hierarchies are flushed on the calling thread as before.
void animatorChooseChangeCollectors(const DynamicArray<AnimatorComponent*>& evaluated) {
    DynamicArray<AnimatorComponent*> shared(kMemLabelTemp);
    animatorSharedHierarchies(evaluated, shared);
    for (AnimatorComponent* animator : evaluated) {
        animator->chooseChangeCollection(!animatorIsShared(shared, animator));
    }
}

// The evaluate phase up to the finish: the animators evaluated, their runtimes held, go into evaluated.
void animatorEvaluateAndWrite(AnimatorComponent* const* animators, uint32_t count, float deltaTime,
                              DynamicArray<AnimatorComponent*>& evaluated) {
    DynamicArray<AnimatorComponent*> ready(kMemLabelTemp);
    animatorWithRuntime(animators, count, ready);
    DynamicArray<AnimatorComponent*> humanoids(kMemLabelTemp);
    uint32_t maxLayers = 0;
    for (AnimatorComponent* animator : ready) {
        if (!animator->isVisible() ||
            animator->getRuntime().evaluationWorkspace->controllerWorkspace == nullptr) {
            continue;
        }
        animator->recordEvaluatedFrame(deltaTime);
        evaluated.pushBack(animator);
        maxLayers = std::max(maxLayers, animatorLayerCount(*animator));
        ControllerEvaluationWorkspace& workspace = animatorControllerWorkspace(*animator);
        workspace.ikPassPending = 1;
        if (animator->isHumanoid()) {
            humanoids.pushBack(animator);
            workspace.ikPassActive = 1;
        }
    }
    // The IK handlers run between the job groups, which go on reading every runtime to the phase's end: a
    // handler's release or rebuild of its animator's runtime waits for it.
    for (AnimatorComponent* animator : evaluated) {
        animator->holdRuntime();
    }
    animatorRunGroup(humanoids, animatorHumanPoseStep);
    animatorRunGroup(humanoids, animatorIkStep);
    animatorRunGroup(humanoids, animatorWriteStep);
    for (uint32_t layer = 0; layer < maxLayers && !humanoids.empty(); ++layer) {
        animatorLayerIkPass(humanoids, layer);
    }
    animatorChooseChangeCollectors(evaluated);
    animatorRunGroup(evaluated, animatorFinalWriteStep);
}

void animatorEvaluatePhase(AnimatorComponent* const* animators, uint32_t count, float deltaTime) {
    DynamicArray<AnimatorComponent*> evaluated(kMemLabelTemp);
    animatorEvaluateAndWrite(animators, count, deltaTime, evaluated);
    for (AnimatorComponent* animator : evaluated) {
        animator->finishEvaluation(deltaTime);
    }
    for (AnimatorComponent* animator : evaluated) {
        animator->letGoOfRuntime();
    }
}

// Whether the animator is evaluated this frame: it is to be shown and has a controller's workspace.
bool animatorIsEvaluated(const AnimatorComponent& animator) {
    return animator.isVisible() && animator.getRuntime().evaluationWorkspace->controllerWorkspace != nullptr;
}

// Sleeping workers are woken before the main thread's steps ahead of the first job group, so that the
// group's jobs find them awake; a single animator's update wakes nobody.
void animatorWakeWorkers(uint32_t animators) {
    JobQueue* queue = getJobQueue();
    if (queue == nullptr || queue->getWorkerCount() == 0 || animators < 2) {
        return;
    }
    const uint32_t slices = (animators + kAnimatorSliceMost - 1) / kAnimatorSliceMost;
    const auto workers = static_cast<uint32_t>(queue->getWorkerCount());
    queue->wakeIdleWorkers(static_cast<int32_t>(slices < workers ? slices : workers));
}

// Both phases in one call. The animators that need nothing on the main thread between their controller
// step and their write (see canEvaluateInOneJob), evaluated and not sharing a hierarchy with another
// evaluated animator, are prepared, evaluated and written in one job, which collects their change notices;
// the others are prepared here and run their controller job in the same group, then go on as the two
// phases do, their events, motion and evaluation after it. A one-job animator that needs nothing more of
// the main thread finishes in its job; the others finish in the list's order after all writes, the
// one-job ones' runtimes held by their jobs until then. The main thread visits each animator as few times
// as it can: its records are out of the cache again by each visit.
void animatorWholeFrame(AnimatorComponent* const* animators, uint32_t count, float deltaTime,
                        float unscaledDelta) {
    // The runtimes first: nothing is built while jobs run, and a runtime built now writes a hierarchy the
    // shared hierarchies must count.
    for (uint32_t i = 0; i < count; ++i) {
        if (!animators[i]->hasRuntime()) {
            animators[i]->rebuildRuntime();
        }
    }
    DynamicArray<AnimatorComponent*> sharedScratch(kMemLabelTemp);
    const DynamicArray<AnimatorComponent*>& shared = animatorSharedOfList(animators, count, sharedScratch);
    DynamicArray<AnimatorComponent*> ready(kMemLabelTemp);
    ready.reserve(count);
    DynamicArray<AnimatorComponent*> oneJob(kMemLabelTemp);
    DynamicArray<float> oneJobDeltas(kMemLabelTemp);
    DynamicArray<AnimatorComponent*> others(kMemLabelTemp);
    oneJob.reserve(count);
    oneJobDeltas.reserve(count);
    // Set by the jobs for the one-job animators they finished themselves.
    DynamicArray<uint8_t> finishedInJob(kMemLabelTemp);
    finishedInJob.reserve(count);
    others.reserve(count);
    // The animators are sorted out a slice's worth at a time and each slice scheduled at once: the
    // workers start on the first slices while the main thread sorts out the next, and a slice's records
    // are still in the cache from the look at them when the calling thread runs it itself. The slices
    // and the lists they point into never grow past what is reserved here, so they do not move.
    JobQueue* queue = getJobQueue();
    const uint32_t size = animatorSliceSize(queue, count);
    const size_t chunks = (static_cast<size_t>(count) + size - 1) / size;
    DynamicArray<AnimatorSlice> slices(kMemLabelTemp);
    slices.reserve(2 * chunks);
    const int32_t group =
        queue != nullptr && chunks > 0 ? queue->createGroup(static_cast<int32_t>(2 * chunks)) : -1;
    const auto runSlice = [&](AnimatorSlice slice) {
        slices.pushBack(slice);
        if (group >= 0) {
            queue->scheduleJob(group, animatorSliceJob, &slices.back(), nullptr);
        } else {
            animatorSliceJob(&slices.back());
        }
    };
    // Workers that have gone back to sleep meanwhile are woken again for the first slices.
    animatorWakeWorkers(count);
    AnimatorEventClipsMemo memo;
    for (uint32_t first = 0; first < count; first += size) {
        const size_t oneFirst = oneJob.size();
        const size_t otherFirst = others.size();
        const uint32_t end = count - first > size ? first + size : count;
        for (uint32_t i = first; i < end; ++i) {
            AnimatorComponent* animator = animators[i];
            if (!animator->hasRuntime()) {
                continue;
            }
            ready.pushBack(animator);
            const float delta = animatorOwnDelta(*animator, deltaTime, unscaledDelta);
            if (animatorIsEvaluated(*animator) && !animatorIsShared(shared, animator) &&
                animator->canEvaluateInOneJob(memo)) {
                animator->chooseChangeCollection(true);
                oneJob.pushBack(animator);
                oneJobDeltas.pushBack(delta);
                finishedInJob.pushBack(0);
            } else {
                animator->prepareFrame(delta);
                others.pushBack(animator);
            }
        }
        if (oneJob.size() > oneFirst) {
            runSlice(AnimatorSlice{
                oneJob.data() + oneFirst, oneJobDeltas.data() + oneFirst, finishedInJob.data() + oneFirst,
                static_cast<uint32_t>(oneJob.size() - oneFirst), animatorWholeFrameStep, deltaTime});
        }
        if (others.size() > otherFirst) {
            runSlice(AnimatorSlice{others.data() + otherFirst, nullptr, nullptr,
                                   static_cast<uint32_t>(others.size() - otherFirst), animatorControllerStep,
                                   deltaTime});
        }
    }
    if (group >= 0) {
        queue->waitForGroup(group);
    }
    for (AnimatorComponent* animator : others) {
        animator->fireAnimationEvents();
    }
    for (AnimatorComponent* animator : others) {
        animator->applyRootMotionToTransform();
    }
    DynamicArray<AnimatorComponent*> othersEvaluated(kMemLabelTemp);
    animatorEvaluateAndWrite(others.data(), static_cast<uint32_t>(others.size()), deltaTime, othersEvaluated);
    // The finishes in the list's order, as the two phases give them: both lists follow it.
    size_t one = 0;
    size_t other = 0;
    for (AnimatorComponent* animator : ready) {
        if (one < oneJob.size() && oneJob[one] == animator) {
            if (finishedInJob[one] == 0) {
                animator->finishOneJobEvaluation(deltaTime);
            }
            ++one;
        } else if (other < othersEvaluated.size() && othersEvaluated[other] == animator) {
            animator->finishEvaluation(deltaTime);
            ++other;
        }
    }
    // A list that names an animator twice can leave some behind: they finish after the others.
    for (; one < oneJob.size(); ++one) {
        if (finishedInJob[one] == 0) {
            oneJob[one]->finishOneJobEvaluation(deltaTime);
        }
    }
    for (; other < othersEvaluated.size(); ++other) {
        othersEvaluated[other]->finishEvaluation(deltaTime);
    }
    for (size_t i = 0; i < oneJob.size(); ++i) {
        if (finishedInJob[i] == 0) {
            oneJob[i]->letGoOfRuntime();
        }
    }
    for (AnimatorComponent* animator : othersEvaluated) {
        animator->letGoOfRuntime();
    }
}

// ---- class set-up ----

int animatorReleaseRuntimeHandler(Object* component, int, MessageData*) {
    static_cast<AnimatorComponent*>(component)->releaseRuntime();
    return 0;
}

// A move of the entity made by somebody else: the next frame's motion starts from where it now is.
int animatorTransformChangedHandler(Object* component, int, MessageData* data) {
    static_cast<AnimatorComponent*>(component)->syncBodyFromTransform(
        data != nullptr ? static_cast<uint32_t>(data->getInt()) : 0);
    return 0;
}

// A renderer joining the hierarchy may be the one that shows the animator.
int animatorComponentAddedHandler(Object* component, int, MessageData* data) {
    const Object* added = data != nullptr ? data->getObject() : nullptr;
    if (added != nullptr && isDerivedFrom(added->getClassId(), Renderer::kClassId)) {
        static_cast<AnimatorComponent*>(component)->updateVisibility();
    }
    return 0;
}

void animatorRegisterClassRecord() {
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(AnimatorComponent::kClassId, EnableableComponent::kClassId, AnimatorComponent::kClassName,
                   static_cast<int32_t>(sizeof(AnimatorComponent)), AnimatorComponent::produce, false);
}

void animatorHookFixedPrepare() {
    if (g_animatorManager != nullptr) {
        g_animatorManager->updateFixedPrepare();
    }
}
void animatorHookFixedEvaluate() {
    if (g_animatorManager != nullptr) {
        g_animatorManager->updateFixedEvaluate();
    }
}
void animatorHookNormalPrepare() {
    if (g_animatorManager != nullptr) {
        g_animatorManager->updateNormalPrepare();
    }
}
void animatorHookNormalEvaluate() {
    if (g_animatorManager != nullptr) {
        g_animatorManager->updateNormalEvaluate();
    }
}

// The handlers, the manager and its hooks.
void animatorStartUp() {
    registerMessageHandler(AnimatorComponent::kClassId, kControllerChangedMessage,
                           animatorReleaseRuntimeHandler, kMessageParameterNone);
    registerMessageHandler(AnimatorComponent::kClassId, kMotionChangedMessage, animatorReleaseRuntimeHandler,
                           kMessageParameterNone);
    registerMessageHandler(AnimatorComponent::kClassId, kAvatarChangedMessage, animatorReleaseRuntimeHandler,
                           kMessageParameterNone);
    registerMessageHandler(AnimatorComponent::kClassId, kTransformChangedMessage,
                           animatorTransformChangedHandler, kMessageParameterInt);
    registerMessageHandler(AnimatorComponent::kClassId, kComponentAddedMessage, animatorComponentAddedHandler,
                           Component::kClassId);
    if (g_animatorManager == nullptr) {
        g_animatorManager = VIREO_NEW(AnimatorManager, kMemLabelAnimation);
    }
    if (g_animatorSharedMemos == nullptr) {
        g_animatorSharedMemos = VIREO_NEW(AnimatorSharedMemos, kMemLabelAnimation);
    }
    installAnimationSkinningInterface();
    registerAnimatorRenamedFields();
    if (g_animatorHookSetter != nullptr) {
        g_animatorHookSetter(kAnimatorHookFixedPrepareSlot, animatorHookFixedPrepare);
        g_animatorHookSetter(kAnimatorHookFixedEvaluateSlot, animatorHookFixedEvaluate);
        g_animatorHookSetter(kAnimatorHookNormalPrepareSlot, animatorHookNormalPrepare);
        g_animatorHookSetter(kAnimatorHookNormalEvaluateSlot, animatorHookNormalEvaluate);
    }
}

void animatorCleanUp() {
    uninstallAnimationSkinningInterface();
    VIREO_DELETE(g_animatorManager, kMemLabelAnimation);
    g_animatorManager = nullptr;
    VIREO_DELETE(g_animatorSharedMemos, kMemLabelAnimation);
    g_animatorSharedMemos = nullptr;
}

} // namespace

AnimatorManager::AnimatorManager()
    : normalAnimators(kMemLabelScriptHandlers), fixedAnimators(kMemLabelScriptHandlers) {}

void AnimatorManager::add(AnimatorComponent& animator) {
    Entity* entity = animator.getEntity();
    if (!animator.isEnabled() || entity == nullptr || !entity->isActiveInHierarchy() ||
        animator.getController().instanceId == 0) {
        return;
    }
    if (animator.getUpdateMode() == kAnimatorUpdateFixed) {
        if (animator.fixedListIndex == -1) {
            animator.fixedListIndex = static_cast<int32_t>(fixedAnimators.size());
            fixedAnimators.pushBack(&animator);
        }
    } else if (animator.normalListIndex == -1) {
        animator.normalListIndex = static_cast<int32_t>(normalAnimators.size());
        normalAnimators.pushBack(&animator);
    }
}

void AnimatorManager::remove(AnimatorComponent& animator) {
    if (animator.normalListIndex != -1) {
        managerListRemove(normalAnimators, animator.normalListIndex, false);
    }
    if (animator.fixedListIndex != -1) {
        managerListRemove(fixedAnimators, animator.fixedListIndex, true);
    }
}

void AnimatorManager::updateFixed(bool prepare, bool evaluate) {
    TimeManager* time = getTimeManager();
    if (fixedAnimators.empty() || time == nullptr || time->getFixedDeltaTime() == 0.0f) {
        return;
    }
    updateAnimatorsParallel(fixedAnimators.data(), static_cast<uint32_t>(fixedAnimators.size()),
                            time->getFixedDeltaTime(), prepare, evaluate, 0.0f);
}

void AnimatorManager::updateNormal(bool prepare, bool evaluate) {
    TimeManager* time = getTimeManager();
    if (normalAnimators.empty() || time == nullptr) {
        return;
    }
    const float unscaled = static_cast<float>(time->getRealDeltaTime());
    if (!shouldUpdateNormalAnimators(time->getDeltaTime(), time->getTimeScale(), unscaled)) {
        return;
    }
    updateAnimatorsParallel(normalAnimators.data(), static_cast<uint32_t>(normalAnimators.size()),
                            time->getDeltaTime(), prepare, evaluate, unscaled);
}

void AnimatorManager::updateFixedPrepare() {
    updateFixed(true, false);
}
void AnimatorManager::updateFixedEvaluate() {
    updateFixed(false, true);
}
void AnimatorManager::updateNormalPrepare() {
    updateNormal(true, false);
}
void AnimatorManager::updateNormalEvaluate() {
    updateNormal(false, true);
}

AnimatorManager* getAnimatorManager() {
    return g_animatorManager;
}

bool shouldUpdateNormalAnimators(float deltaTime, float timeScale, float unscaledDelta) {
    if (deltaTime > 0.0f) {
        return true;
    }
    return std::fabs(timeScale) < kAnimatorPausedTimeScale && unscaledDelta > 0.0f;
}

void updateAnimatorsParallel(AnimatorComponent* const* animators, uint32_t count, float deltaTime,
                             bool prepare, bool evaluate, float unscaledDelta) {
    animatorWakeWorkers(count);
    if (prepare && evaluate) {
        animatorWholeFrame(animators, count, deltaTime, unscaledDelta);
        return;
    }
    if (prepare) {
        animatorPreparePhase(animators, count, deltaTime, unscaledDelta);
    }
    if (evaluate) {
        animatorEvaluatePhase(animators, count, deltaTime);
    }
}

void registerAnimatorComponentCallbacks(AnimatorFrameHookSetter setter) {
    g_animatorHookSetter = setter;
    registerClassCallbacks(AnimatorComponent::kClassId, animatorRegisterClassRecord, animatorStartUp, nullptr,
                           animatorCleanUp);
}

} // namespace vireo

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
#include <atomic>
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
using AnimatorStep = void (*)(AnimatorComponent& animator);

struct AnimatorSlice {
    AnimatorComponent* const* animators;
    uint32_t count;
    AnimatorStep step;
};

// The most animators a slice holds, and how many slices each thread of the queue gets at least while
// there are enough animators: the threads then still share out the group's end.
constexpr uint32_t kAnimatorSliceMost = 16;
constexpr uint32_t kAnimatorSlicesPerThread = 4;

uint32_t animatorSliceJob(void* data) {
    const auto* slice = static_cast<const AnimatorSlice*>(data);
    for (uint32_t i = 0; i < slice->count; ++i) {
        slice->step(*slice->animators[i]);
    }
    return 0;
}

// One animator's controller step: its state machines by the frame's delta, its layers and root motion.
void animatorControllerStep(AnimatorComponent& animator) {
    animator.runControllerJob();
}

// The human pose onto the human skeleton, with the feet held to their speeds.
void animatorHumanPoseStep(AnimatorComponent& animator) {
    const AnimatorRuntime& runtime = animator.getRuntime();
    applyHumanPoseToSkeleton(*runtime.avatarDefinition, *runtime.evaluationInput, *runtime.evaluationOutput,
                             *runtime.evaluationState, *runtime.evaluationWorkspace,
                             runtime.controllerBlob != nullptr ? runtime.controllerBlob->layers.count : 0);
}

// The IK pass of the pose and its placement into the avatar's skeleton pose, while the pass is active.
void animatorIkStep(AnimatorComponent& animator) {
    const AnimatorRuntime& runtime = animator.getRuntime();
    const ControllerEvaluationWorkspace* workspace = runtime.evaluationWorkspace->controllerWorkspace;
    if (workspace == nullptr || workspace->ikPassActive == 0) {
        return;
    }
    applyHumanIkPass(*runtime.avatarDefinition, *runtime.evaluationOutput, *runtime.evaluationState,
                     *runtime.evaluationWorkspace, runtime.controllerBlob);
    writeHumanPoseToSkeleton(*runtime.avatarDefinition, *runtime.evaluationOutput, *runtime.evaluationState,
                             *runtime.evaluationWorkspace);
}

void animatorWriteStep(AnimatorComponent& animator) {
    animator.runWriteJob();
}

void animatorFinalWriteStep(AnimatorComponent& animator) {
    animator.runFinalWriteJob();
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
        slices.pushBack(
            AnimatorSlice{animators.data() + first, left < size ? static_cast<uint32_t>(left) : size, step});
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
    // Set once a whole frame found a runtime on every animator of the list: while the memo stands no
    // runtime was released or built since, and the next frame builds none.
    bool everyRuntimeBuilt = false;
};

constexpr int kAnimatorSharedMemoCount = 2;

// The controllers the whole frame has met and whether the clips each plays have events, asked again on the
// main thread at every whole frame (a clip may gain events between frames): the jobs look an animator's
// controller up here instead of the main thread asking each animator before the jobs. Kept to a few; past
// that the table starts again from the list of the frame that met a controller it lacks.
constexpr size_t kAnimatorMostEventControllers = 32;

struct AnimatorEventControllers {
    AnimatorEventControllers() : ids(kMemLabelAnimation), fire(kMemLabelAnimation) {}
    DynamicArray<int32_t> ids;
    // 1 where the controller of the same place in ids plays clips with events.
    DynamicArray<uint8_t> fire;
};

struct AnimatorSharedMemos {
    AnimatorSharedMemo memos[kAnimatorSharedMemoCount];
    // The one a new list takes.
    int next = 0;
    AnimatorEventControllers eventControllers;
};

// From the class's start-up to its clean-up.
AnimatorSharedMemos* g_animatorSharedMemos = nullptr;

// The kept memo of the list while the list and both generations stand; null otherwise (and for lists of
// fewer than two, which are never kept).
AnimatorSharedMemo* animatorKeptMemo(AnimatorComponent* const* animators, uint32_t count) {
    if (g_animatorSharedMemos == nullptr || count < 2) {
        return nullptr;
    }
    const uint64_t hierarchy = getTransformHierarchyGeneration();
    const uint64_t bindings = getAnimatorBindingsGeneration();
    for (AnimatorSharedMemo& memo : g_animatorSharedMemos->memos) {
        if (memo.valid && memo.hierarchyGeneration == hierarchy && memo.bindingsGeneration == bindings &&
            memo.list.size() == count &&
            std::memcmp(memo.list.data(), animators, sizeof(*animators) * count) == 0) {
            return &memo;
        }
    }
    return nullptr;
}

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
    if (const AnimatorSharedMemo* kept = animatorKeptMemo(animators, count)) {
        return kept->shared;
    }
    const uint64_t hierarchy = getTransformHierarchyGeneration();
    const uint64_t bindings = getAnimatorBindingsGeneration();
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
    memo.everyRuntimeBuilt = false;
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

// ---- the whole frame ----

// What the whole-frame pass made of an animator of the list; written by the job that took the animator.
enum AnimatorFramePath : uint8_t {
    kAnimatorPathNoRuntime = 0,
    // Prepared, evaluated and written in its job, and finished there.
    kAnimatorPathOneJobFinished,
    // The same, its finish left to the main thread, which holds its runtime until then.
    kAnimatorPathOneJobHeld,
    // Its steps go the two-phase way after the jobs.
    kAnimatorPathTwoPhase,
};

// The animators a thread takes at a time from its own run and from another's (smaller, so that the threads
// that help at the end finish close together), and the most runs a list is cut into.
constexpr uint32_t kAnimatorChunk = 4;
constexpr uint32_t kAnimatorHelpChunk = 2;
constexpr uint32_t kAnimatorMostRuns = 64;

// One run of consecutive animators of the list, the part not yet taken in one word: its first animator in
// the low half, one past its last in the high half. The run's owner takes from the front and the threads
// that help take from the back, so that a helper takes the same last animators of a run frame after frame
// while the threads' pace stays the same. The word sits on a line of its own, which only the owner writes
// until others help.
struct alignas(64) AnimatorRun {
    std::atomic<uint64_t> untaken{0};
};

uint64_t animatorRunRange(uint32_t first, uint32_t end) {
    return uint64_t{first} | (uint64_t{end} << 32);
}

// The list cut into one run per thread of the queue. Every job starts with the run numbered as the thread
// that runs it (JobQueue::getCurrentThreadIndex), so that frame after frame an animator is taken by the
// same thread while the threads keep up, and its records (state, values, transforms) stay in that core's
// cache instead of moving to another core each frame; a thread done with its own run takes chunks of the
// others' in turn. The jobs also sort the animators out (one job or two phases), so that while the list's
// runtimes stand the main thread visits no animator before the jobs start, and it schedules one job per
// thread.
struct AnimatorWholeFramePass {
    AnimatorComponent* const* animators = nullptr;
    // Asked on the main thread before the jobs; read only while they run.
    const AnimatorEventControllers* eventControllers = nullptr;
    // Set by a job that met an animator whose controller the table lacks (that animator goes the two-phase
    // way this frame).
    mutable std::atomic<bool> metUnknownController{false};
    // One AnimatorFramePath per animator.
    uint8_t* paths = nullptr;
    const DynamicArray<AnimatorComponent*>* shared = nullptr;
    AnimatorRun* runs = nullptr;
    uint32_t runCount = 1;
    float deltaTime = 0.0f;
    float unscaledDelta = 0.0f;
};

// Whether the animator is evaluated this frame: it is to be shown and has a controller's workspace.
bool animatorIsEvaluated(const AnimatorComponent& animator) {
    return animator.isVisible() && animator.getRuntime().evaluationWorkspace->controllerWorkspace != nullptr;
}

// Whether the animator's clips may fire events this frame: 0 no, 1 yes, -1 when its controller is not in the
// table.
int animatorFiresEvents(const AnimatorWholeFramePass& pass, const AnimatorComponent& animator) {
    if (!animator.getFireEvents()) {
        return 0;
    }
    const int32_t id = animator.getController().instanceId;
    const AnimatorEventControllers& table = *pass.eventControllers;
    for (size_t k = 0; k < table.ids.size(); ++k) {
        if (table.ids[k] == id) {
            return table.fire[k];
        }
    }
    return -1;
}

// The animators that need nothing on the main thread between their controller step and their write (see
// canEvaluateInOneJob), evaluated and not sharing a hierarchy with another animator of the list, are
// prepared, evaluated and written here, their change notices collected, and finished when that needs
// nothing more of the main thread; the others are left to the two phases.
void animatorTakeAnimator(const AnimatorWholeFramePass& pass, uint32_t index) {
    AnimatorComponent& animator = *pass.animators[index];
    if (!animator.hasRuntime()) {
        pass.paths[index] = kAnimatorPathNoRuntime;
        return;
    }
    const int events = animatorFiresEvents(pass, animator);
    if (events < 0) {
        pass.metUnknownController.store(true, std::memory_order_relaxed);
    }
    if (events != 0 || !animatorIsEvaluated(animator) || animatorIsShared(*pass.shared, &animator) ||
        !animator.canEvaluateInOneJobApartFromEvents()) {
        pass.paths[index] = kAnimatorPathTwoPhase;
        return;
    }
    animator.chooseChangeCollection(true);
    const float delta = animatorOwnDelta(animator, pass.deltaTime, pass.unscaledDelta);
    pass.paths[index] = animator.runWholeFrameJob(delta, pass.deltaTime) ? kAnimatorPathOneJobFinished
                                                                         : kAnimatorPathOneJobHeld;
}

// Takes up to chunk animators from the front of the run (or its back); false when it is empty.
bool animatorTakeChunk(AnimatorRun& run, uint32_t chunk, bool back, uint32_t& first, uint32_t& end) {
    uint64_t range = run.untaken.load(std::memory_order_relaxed);
    for (;;) {
        const auto front = static_cast<uint32_t>(range);
        const auto last = static_cast<uint32_t>(range >> 32);
        if (front >= last) {
            return false;
        }
        const uint32_t taken = last - front < chunk ? last - front : chunk;
        first = back ? last - taken : front;
        end = first + taken;
        const uint64_t left = back ? animatorRunRange(front, first) : animatorRunRange(end, last);
        if (run.untaken.compare_exchange_weak(range, left, std::memory_order_relaxed)) {
            return true;
        }
    }
}

// Takes chunks of the run until it is empty.
void animatorTakeRun(const AnimatorWholeFramePass& pass, AnimatorRun& run, uint32_t chunk, bool back) {
    uint32_t first = 0;
    uint32_t end = 0;
    while (animatorTakeChunk(run, chunk, back, first, end)) {
        for (uint32_t i = first; i < end; ++i) {
            animatorTakeAnimator(pass, i);
        }
    }
}

uint32_t animatorWholeFrameJob(void* data) {
    const auto& pass = *static_cast<const AnimatorWholeFramePass*>(data);
    const auto home = static_cast<uint32_t>(JobQueue::getCurrentThreadIndex()) % pass.runCount;
    animatorTakeRun(pass, pass.runs[home], kAnimatorChunk, false);
    for (uint32_t k = 1; k < pass.runCount; ++k) {
        animatorTakeRun(pass, pass.runs[(home + k) % pass.runCount], kAnimatorHelpChunk, true);
    }
    return 0;
}

// One run per thread of the queue, none smaller than a chunk, the list cut evenly.
uint32_t animatorCutRuns(const JobQueue* queue, uint32_t count, AnimatorRun* runs) {
    const uint32_t threads = queue != nullptr ? static_cast<uint32_t>(queue->getWorkerCount()) + 1 : 1;
    const uint32_t chunks = (count + kAnimatorChunk - 1) / kAnimatorChunk;
    uint32_t runCount = std::min({threads, chunks, kAnimatorMostRuns});
    runCount = runCount > 0 ? runCount : 1;
    for (uint32_t r = 0; r < runCount; ++r) {
        runs[r].untaken.store(animatorRunRange(static_cast<uint32_t>(uint64_t{count} * r / runCount),
                                               static_cast<uint32_t>(uint64_t{count} * (r + 1) / runCount)),
                              std::memory_order_relaxed);
    }
    return runCount;
}

// The jobs of the pass, one per run, waited for; on the calling thread alone without a queue's group.
void animatorRunWholeFramePass(AnimatorWholeFramePass& pass) {
    JobQueue* queue = getJobQueue();
    const int32_t group = queue != nullptr ? queue->createGroup(static_cast<int32_t>(pass.runCount)) : -1;
    if (group < 0) {
        animatorWholeFrameJob(&pass);
        return;
    }
    for (uint32_t r = 0; r < pass.runCount; ++r) {
        queue->scheduleJob(group, animatorWholeFrameJob, &pass, nullptr);
    }
    queue->waitForGroup(group);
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

// The runtimes first: nothing is built while jobs run, and a runtime built now writes a hierarchy the
// shared hierarchies must count.
void animatorBuildRuntimes(AnimatorComponent* const* animators, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!animators[i]->hasRuntime()) {
            animators[i]->rebuildRuntime();
        }
    }
}

// The controllers of the list the table lacks, added with their answers; a table grown past its most starts
// again from this list.
void animatorAddEventControllers(AnimatorEventControllers& table, AnimatorComponent* const* animators,
                                 uint32_t count) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int32_t last = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t id = animators[i]->getController().instanceId;
            if (id == last || std::find(table.ids.begin(), table.ids.end(), id) != table.ids.end()) {
                last = id;
                continue;
            }
            last = id;
            table.ids.pushBack(id);
            table.fire.pushBack(animatorControllerClipsHaveEvents(id) ? 1 : 0);
        }
        if (table.ids.size() <= kAnimatorMostEventControllers || attempt == 1) {
            return;
        }
        table.ids.clear();
        table.fire.clear();
    }
}

// Each controller of the table asked again (its clips may have gained or lost events since the last
// frame); an empty table is first filled from the list.
void animatorAskEventControllers(AnimatorEventControllers& table, AnimatorComponent* const* animators,
                                 uint32_t count) {
    if (table.ids.empty()) {
        animatorAddEventControllers(table, animators, count);
        return;
    }
    for (size_t k = 0; k < table.ids.size(); ++k) {
        table.fire[k] = animatorControllerClipsHaveEvents(table.ids[k]) ? 1 : 0;
    }
}

// After the pass: whether its jobs found a runtime on every animator, kept in the list's memo (still
// standing: the jobs release and build none) for the next frame.
void animatorNoteEveryRuntimeBuilt(AnimatorComponent* const* animators, const uint8_t* paths,
                                   uint32_t count) {
    AnimatorSharedMemo* memo = animatorKeptMemo(animators, count);
    if (memo == nullptr) {
        return;
    }
    memo->everyRuntimeBuilt = true;
    for (uint32_t i = 0; i < count; ++i) {
        if (paths[i] == kAnimatorPathNoRuntime) {
            memo->everyRuntimeBuilt = false;
            return;
        }
    }
}

// The finishes in the list's order, as the two phases give them (the evaluated others follow it too), then
// the runtimes let go of.
void animatorFinishWholeFrame(AnimatorComponent* const* animators, const uint8_t* paths, uint32_t count,
                              const DynamicArray<AnimatorComponent*>& othersEvaluated, float deltaTime) {
    size_t other = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (paths[i] == kAnimatorPathOneJobHeld) {
            animators[i]->finishOneJobEvaluation(deltaTime);
        } else if (paths[i] == kAnimatorPathTwoPhase && other < othersEvaluated.size() &&
                   othersEvaluated[other] == animators[i]) {
            animators[i]->finishEvaluation(deltaTime);
            ++other;
        }
    }
    // A list that names an animator twice can leave some behind: they finish after the others.
    for (; other < othersEvaluated.size(); ++other) {
        othersEvaluated[other]->finishEvaluation(deltaTime);
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (paths[i] == kAnimatorPathOneJobHeld) {
            animators[i]->letGoOfRuntime();
        }
    }
    for (AnimatorComponent* animator : othersEvaluated) {
        animator->letGoOfRuntime();
    }
}

// Both phases in one call. The jobs of the whole-frame pass take the animators that can be prepared,
// evaluated and written in one job (animatorTakeAnimator); the others are prepared here after the jobs and
// run their controller jobs in a group of their own, then go on as the two phases do, their events, motion
// and evaluation after it. A one-job animator that needs nothing more of the main thread finishes in its
// job; the others finish in the list's order after all writes, the one-job ones' runtimes held by their
// jobs until then.
void animatorWholeFrame(AnimatorComponent* const* animators, uint32_t count, float deltaTime,
                        float unscaledDelta) {
    // A list whose every animator had its runtime at the last frame, none released or built since, builds
    // none: its animators are not visited here.
    const AnimatorSharedMemo* kept = animatorKeptMemo(animators, count);
    if (kept == nullptr || !kept->everyRuntimeBuilt) {
        animatorBuildRuntimes(animators, count);
    }
    DynamicArray<AnimatorComponent*> sharedScratch(kMemLabelTemp);
    const DynamicArray<AnimatorComponent*>& shared = animatorSharedOfList(animators, count, sharedScratch);
    AnimatorEventControllers localControllers;
    AnimatorEventControllers& eventControllers =
        g_animatorSharedMemos != nullptr ? g_animatorSharedMemos->eventControllers : localControllers;
    animatorAskEventControllers(eventControllers, animators, count);
    DynamicArray<uint8_t> paths(kMemLabelTemp);
    paths.resize(count);
    AnimatorRun runs[kAnimatorMostRuns];
    AnimatorWholeFramePass pass;
    pass.animators = animators;
    pass.eventControllers = &eventControllers;
    pass.paths = paths.data();
    pass.shared = &shared;
    pass.runs = runs;
    pass.runCount = animatorCutRuns(getJobQueue(), count, runs);
    pass.deltaTime = deltaTime;
    pass.unscaledDelta = unscaledDelta;
    // Workers that have gone back to sleep meanwhile are woken again for the pass.
    animatorWakeWorkers(count);
    animatorRunWholeFramePass(pass);
    if (pass.metUnknownController.load(std::memory_order_relaxed)) {
        animatorAddEventControllers(eventControllers, animators, count);
    }
    animatorNoteEveryRuntimeBuilt(animators, paths.data(), count);
    DynamicArray<AnimatorComponent*> others(kMemLabelTemp);
    for (uint32_t i = 0; i < count; ++i) {
        if (paths[i] == kAnimatorPathTwoPhase) {
            others.pushBack(animators[i]);
        }
    }
    for (AnimatorComponent* animator : others) {
        animator->prepareFrame(animatorOwnDelta(*animator, deltaTime, unscaledDelta));
    }
    animatorRunGroup(others, animatorControllerStep);
    for (AnimatorComponent* animator : others) {
        animator->fireAnimationEvents();
    }
    for (AnimatorComponent* animator : others) {
        animator->applyRootMotionToTransform();
    }
    DynamicArray<AnimatorComponent*> othersEvaluated(kMemLabelTemp);
    animatorEvaluateAndWrite(others.data(), static_cast<uint32_t>(others.size()), deltaTime, othersEvaluated);
    animatorFinishWholeFrame(animators, paths.data(), count, othersEvaluated, deltaTime);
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

/*
 * Builds, holds and frees an animator's runtime: the records made from its avatar come first, then
 * those of its controller, then the bindings to the transforms below its entity. A new avatar,
 * controller or hierarchy setting goes through refresh, which rebuilds the runtime, works out
 * visibility and enters or leaves the manager's lists. While a pass holds the runtime, refresh and
 * release wait as pending flags until letGoOfRuntime drops the last hold. Renderers below the
 * entity report their visibility through callbacks, and coming into view can evaluate the animator
 * at once.
 */
#include "animation/component/AnimatorComponent.h"

#include "animation/animator/ClipSetRecords.h"
#include "animation/avatar/AvatarAsset.h"
#include "animation/avatar/AvatarDefinition.h"
#include "animation/component/AnimatorCurveBindings.h"
#include "animation/component/AnimatorManager.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/motion/MotionBindingTable.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/RuntimeControllerPieces.h"
#include "animation/statemachine/StateMachineStep.h"
#include "core/log/Assert.h"
#include "gfx/mesh/AnimatorModuleInterface.h"
#include "render/Renderer.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <type_traits>

namespace vireo {

namespace {

constexpr char kAnimatorAvatarField[] = "avatar";
constexpr char kAnimatorControllerField[] = "controller";
constexpr char kAnimatorAvatarType[] = "PPtr<AvatarAsset>";
// The base type is named because the reference may lead to a controller asset or to an override of
// one.
constexpr char kAnimatorControllerType[] = "PPtr<AnimationControllerBase>";
constexpr char kAnimatorOldFixedStepField[] = "animatesInFixedStep";
// The type-tree flag of the root-motion and hierarchy switches.
constexpr uint32_t kAnimatorSwitchMetaFlag = 0x800000;
// The last stored version that kept the fixed-step boolean.
constexpr int32_t kAnimatorVersionWithFixedStepSwitch = 2;

// Every run-time record is taken from and given back one by one under the animation label.
LabeledAnimationAllocator g_animatorAllocator{kMemLabelAnimation};

// Raised by every build and release of curve bindings (getAnimatorBindingsGeneration).
uint64_t g_animatorBindingsGeneration = 0;

// Null stands for a missing entity and for an inactive one alike; rebuildRuntime and
// updateVisibility then leave the animator as it is.
Entity* animatorActiveEntity(const AnimatorComponent& animator) {
    Entity* entity = animator.getEntity();
    return entity != nullptr && entity->isActiveInHierarchy() ? entity : nullptr;
}

// The body transform of a new runtime: the entity's world placement.
void animatorBodyFromTransform(Entity& entity, PoseTransform& body) {
    Component* component = entity.getTransform();
    if (component == nullptr) {
        return;
    }
    Transform& transform = *static_cast<Transform*>(component);
    const Vector3 position = transform.getWorldPosition();
    const Quaternion rotation = transform.getWorldRotation();
    const Vector3 scale = transform.getApproximateWorldScale();
    // The fourth component is 0 for a translation and 1 for a scale, as in syncBodyFromTransform:
    // a position of (2, 0, 5) becomes (2, 0, 5, 0).
    body.translation = Float4{position.x, position.y, position.z, 0.0f};
    body.rotation = Float4{rotation.x, rotation.y, rotation.z, rotation.w};
    body.scale = Float4{scale.x, scale.y, scale.z, 1.0f};
}

} // namespace

AnimatorComponent::AnimatorComponent(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode), avatarUserLink(this), controllerUserLink(this),
      renderers(kMemLabelScriptHandlers) {}

AnimatorComponent::~AnimatorComponent() {
    // The renderers hold this animator's address as callback data and must let go of it before the
    // object ends. freeRuntime is called directly, past the hold count, because a release left
    // pending here would never run.
    unwatchRenderers();
    freeRuntime();
    removeFromManager();
}

Object* AnimatorComponent::produce(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(AnimatorComponent, label, label, mode);
}

// ---- stored form ----

template <typename Kind> void AnimatorComponent::transfer(Kind& kind) {
    // The order of these calls is the order of the stored fields, so moving one changes the layout
    // of saved data.
    EnableableComponent::transfer(kind);
    kind.setVersion(kTransferVersion);
    transferObjectReferenceField(kind, avatar, kAnimatorAvatarField, kAnimatorAvatarType);
    transferObjectReferenceField(kind, controller, kAnimatorControllerField, kAnimatorControllerType);
    kind.transfer(cullingMode, "cullingMode");
    kind.transfer(updateMode, "updateMode");
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // Data of version 2 or older kept a boolean: true becomes kAnimatorUpdateFixed, false
        // kAnimatorUpdateNormal. The step follows the transfer of updateMode so that the boolean
        // decides for old data; from version 3 on the value read above stands.
        if (kind.isVersionAtMost(kAnimatorVersionWithFixedStepSwitch)) {
            bool fixedStep = false;
            kind.transfer(fixedStep, kAnimatorOldFixedStepField);
            updateMode = fixedStep ? kAnimatorUpdateFixed : kAnimatorUpdateNormal;
        }
    }
    // The switch is an integer in memory and a bool in the stored form. The local serves both
    // directions: a writer takes the member's value from it, a reader fills it, and the assignment
    // below brings it back as 0 or 1.
    bool rootMotion = applyRootMotion != 0;
    kind.transfer(rootMotion, "applyRootMotion", kAnimatorSwitchMetaFlag);
    applyRootMotion = rootMotion ? 1 : 0;
    // The padding between this bool and the next two belongs to the layout, so it has to stay at
    // this place for each transfer kind.
    kind.align();
    bool hierarchy = usesTransformHierarchy != 0;
    bool binding = bindingFlag != 0;
    kind.transfer(hierarchy, "usesTransformHierarchy", kAnimatorSwitchMetaFlag);
    kind.transfer(binding, "bindingFlag");
    usesTransformHierarchy = hierarchy ? 1 : 0;
    bindingFlag = binding ? 1 : 0;
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(AnimatorComponent, AnimatorComponent::kClassName);

// ---- life cycle ----

void AnimatorComponent::awake(int32_t mode) {
    updateActiveState(mode);
    // An animator in the list of the other update mode, say with fixedListIndex 3 while updateMode
    // is now normal, leaves the manager here. refresh then finds it unregistered and adds it anew;
    // otherwise it would see a registered animator and leave it in the wrong list.
    const bool wantsFixed = updateMode == kAnimatorUpdateFixed;
    if ((wantsFixed && normalListIndex != -1) || (!wantsFixed && fixedListIndex != -1)) {
        removeFromManager();
    }
    refresh();
}

// An animator leaves the manager with its entity's activity (and at destruction), so no list ever holds
// one that is gone.
void AnimatorComponent::onDeactivate(int32_t mode) {
    EnableableComponent::onDeactivate(mode);
    // If a pass holds the runtime this just marks the release, and letGoOfRuntime carries it out.
    releaseRuntime();
    unwatchRenderers();
    removeFromManager();
}

void AnimatorComponent::onEnable() {
    // Without a controller there is nothing to play, so the animator stays out until refresh adds
    // it. The second test keeps one that refresh has already added from being added twice.
    if (controller.instanceId != 0 && !isRegistered()) {
        addToManager();
    }
}

void AnimatorComponent::onDisable() {
    removeFromManager();
}

void AnimatorComponent::addToManager() {
    if (AnimatorManager* manager = getAnimatorManager()) {
        manager->add(*this);
    }
}

void AnimatorComponent::removeFromManager() {
    if (AnimatorManager* manager = getAnimatorManager()) {
        manager->remove(*this);
    }
}

void AnimatorComponent::refresh() {
    // An event handler's change waits for the end of the walk, which still reads the old records; so does
    // a change asked while a pass holds the runtime.
    if (walkingEvents != 0 || runtimeHolds != 0) {
        refreshPending = 1;
        return;
    }
    // The rebuild precedes registration so that an active animator enters the manager's list with
    // its new records in place.
    rebuildRuntime();
    updateVisibility();
    const bool shouldRegister = controller.instanceId != 0 && isActive();
    if (shouldRegister && !isRegistered()) {
        addToManager();
    } else if (!shouldRegister && isRegistered()) {
        removeFromManager();
    }
}

// The evaluation state comes with the avatar part, the controller state inside it from
// createControllerRuntime. An animator with an avatar but no controller therefore owns records and
// still answers false.
bool AnimatorComponent::hasRuntime() const {
    return runtime.evaluationState != nullptr && runtime.evaluationState->controllerState.isSet();
}

// ---- runtime ----

void AnimatorComponent::buildAvatarPart() {
    AvatarAsset* asset = static_cast<AvatarAsset*>(avatar.resolveChecked(AvatarAsset::kClassId));
    if (asset != nullptr) {
        // Lists this animator among the avatar's users until freeRuntime detaches the link. Clip
        // sampling calls createAvatarRuntime itself and so makes no link.
        avatarUserLink.attachTo(asset->users);
    }
    createAvatarRuntime(runtime, g_animatorAllocator);
}

// Serves the component's own runtime and the clip-sampling one, each with its own allocator. The
// definition must be settled first, because the workspace and the output are created from it.
void AnimatorComponent::createAvatarRuntime(AnimatorRuntime& target, AnimationAllocator& allocator) {
    if (auto* asset = static_cast<AvatarAsset*>(avatar.resolveChecked(AvatarAsset::kClassId))) {
        target.avatarDefinition = asset->constant;
    }
    // With no avatar, or one without a definition, an empty definition takes its place so the
    // records below have something to be made from. The flag marks it as the runtime's own to
    // free; a definition taken from an asset is borrowed.
    if (target.avatarDefinition == nullptr) {
        target.avatarDefinition = buildEmptyAvatarDefinition(allocator);
        target.ownsAvatarDefinition = 1;
    }
    target.evaluationState = createAvatarEvaluationState(allocator);
    target.evaluationInput = createAnimatorEvaluationInput(allocator);
    target.evaluationWorkspace = createAvatarEvaluationWorkspace(*target.avatarDefinition, allocator);
    target.evaluationOutput =
        createAvatarEvaluationOutput(*target.avatarDefinition, usesTransformHierarchy != 0, allocator);
    if (Entity* entity = animatorActiveEntity(*this);
        entity != nullptr && target.evaluationState != nullptr) {
        animatorBodyFromTransform(*entity, target.evaluationState->body);
    }
}

void AnimatorComponent::buildControllerPart(AnimationControllerBase& asset) {
    // Linked before the checks, so an asset with nothing compiled yet still lists this animator as
    // a user.
    controllerUserLink.attachTo(asset.users);
    const ControllerBlob* blob = asset.getControllerBlob();
    MotionBindingTable* table = asset.getMotionBindingTable();
    if (blob == nullptr || table == nullptr) {
        return;
    }
    createControllerRuntime(runtime, *blob, *table, asset.getRuntimeConstant(), g_animatorAllocator);
}

// Extends a target that createAvatarRuntime has already filled; if the state, workspace or input
// is absent, nothing is added. The blob and the clip set are kept by address, not copied, so both
// must outlive the target's use of them.
void AnimatorComponent::createControllerRuntime(AnimatorRuntime& target, const ControllerBlob& blob,
                                                const MotionBindingTable& table,
                                                const ControllerConstant* controllerView,
                                                AnimationAllocator& allocator) {
    if (table.clipSet == nullptr || target.evaluationState == nullptr ||
        target.evaluationWorkspace == nullptr || target.evaluationInput == nullptr) {
        return;
    }
    const ClipSet& clips = *table.clipSet;
    const EvaluationAvatarShape shape = evaluationAvatarShape(*target.avatarDefinition);
    target.controllerBlob = &blob;
    target.clipBindings = &clips;
    target.evaluationState->controllerState.set(
        createControllerEvaluationState(blob, shape, clips.valueDescriptors, allocator));
    target.clipSamplingCache = createClipSamplingCache(clips, false, allocator);
    target.evaluationWorkspace->controllerWorkspace = createControllerEvaluationWorkspace(
        blob, shape, controllerLeafSlotCount(blob), clips.valueDescriptors, allocator);
    if (target.evaluationOutput != nullptr && clips.valueDescriptors != nullptr) {
        target.evaluationOutput->values = createValueSet(*clips.valueDescriptors, allocator);
    }
    // One request for each layer of the controller: three layers give three records.
    target.evaluationInput->layerRequests =
        allocateEvaluationRecords<LayerPlayRequest>(allocator, blob.layers.count);
    // Has to follow the assignment of controllerBlob above, as the bindings are not built while
    // that is null.
    buildCurveBindings(target, table, controllerView, allocator);
}

// The curve and transform bindings under the animation root, which the skeleton search finds below the
// owner's transform.
void AnimatorComponent::buildCurveBindings(AnimatorRuntime& target, const MotionBindingTable& table,
                                           const ControllerConstant* controllerView,
                                           AnimationAllocator& allocator) {
    Transform* owner = ownerTransform();
    if (owner == nullptr || target.controllerBlob == nullptr) {
        return;
    }
    Transform& root = findAnimatorAnimationRoot(*target.avatarDefinition, *owner);
    target.curveBindings =
        buildAnimatorCurveBindings(table, root, *target.avatarDefinition, *target.controllerBlob,
                                   controllerView, usesTransformHierarchy != 0, bindingFlag != 0, allocator);
    if (target.curveBindings != nullptr) {
        target.curveBindings->owner = owner;
    }
    // Counted even when the build gave no bindings, so a changed number means that bindings may
    // differ, not that new ones exist.
    ++g_animatorBindingsGeneration;
}

void AnimatorComponent::rebuildRuntime() {
    if (runtimeHolds != 0) {
        refreshPending = 1;
        return;
    }
    // Returns ahead of the release, so a call on an inactive entity leaves an existing runtime
    // alone.
    if (animatorActiveEntity(*this) == nullptr) {
        return;
    }
    // The old records go first: freeRuntime also detaches both user links and would undo the ones
    // the build steps make. No hold exists at this point, so the release takes effect at once.
    releaseRuntime();
    buildAvatarPart();
    // A controller asset or an override of one: both answer the compiled controller and the bindings of
    // the clips they play.
    if (AnimationControllerBase* asset = resolveController()) {
        buildControllerPart(*asset);
    }
}

void AnimatorComponent::releaseRuntime() {
    if (runtimeHolds != 0) {
        releasePending = 1;
        return;
    }
    freeRuntime();
}

// Ends one hold, and the last one does the waiting work: with runtimeHolds at 2, the first call
// lowers it to 1 and returns.
void AnimatorComponent::letGoOfRuntime() {
    VIREO_ASSERT(runtimeHolds != 0, "the runtime is let go of once per hold");
    if (--runtimeHolds != 0) {
        return;
    }
    // The release comes before the refresh; in the other order it would free the runtime the
    // refresh had just built.
    if (releasePending != 0) {
        releasePending = 0;
        freeRuntime();
    }
    // During an event walk the refresh stays pending, since the walk still reads the records. The
    // flag is cleared before the call so that a request put off again inside refresh is not wiped
    // out.
    if (refreshPending != 0 && walkingEvents == 0) {
        refreshPending = 0;
        refresh();
    }
}

void AnimatorComponent::freeRuntime() {
    ++g_animatorBindingsGeneration;
    // Whoever holds indices into this runtime's skeleton (a skinned renderer's binding) lets go of them
    // while the records still exist; a rebuild may give the skeleton other nodes.
    invokeEventCallbacks(kAnimatorEventSkeletonChanged);
    releaseSamplingRuntime();
    AnimationAllocator& allocator = g_animatorAllocator;
    releaseClipSamplingCache(runtime.clipSamplingCache, allocator);
    releaseAnimatorCurveBindings(runtime.curveBindings, allocator);
    // What hangs from a record is released before the record that holds it, and the pointer is
    // cleared so that no freed address is left in the holder. The layer requests below follow the
    // same rule.
    if (runtime.evaluationWorkspace != nullptr) {
        releaseControllerEvaluationWorkspace(runtime.evaluationWorkspace->controllerWorkspace, allocator);
        runtime.evaluationWorkspace->controllerWorkspace = nullptr;
    }
    if (runtime.evaluationInput != nullptr) {
        releaseIfPresent(runtime.evaluationInput->layerRequests, allocator);
        runtime.evaluationInput->layerRequests = nullptr;
    }
    releaseAvatarEvaluationOutput(runtime.evaluationOutput, allocator);
    releaseAnimatorEvaluationInput(runtime.evaluationInput, allocator);
    // A contiguous state is one block, freed with the evaluation state.
    if (runtime.evaluationState != nullptr && stateBlockSize == 0) {
        releaseControllerEvaluationState(runtime.evaluationState->controllerState.get(), allocator);
    }
    releaseAvatarEvaluationState(runtime.evaluationState, allocator);
    releaseAvatarEvaluationWorkspace(runtime.evaluationWorkspace, allocator);
    // Freed after the output and the workspace, which were made from it. A borrowed definition
    // stays with its avatar asset.
    if (runtime.ownsAvatarDefinition != 0) {
        releaseAvatarDefinition(runtime.avatarDefinition, allocator);
    }
    // With every pointer null again hasRuntime answers false, and the next build starts from an
    // empty record.
    runtime = AnimatorRuntime{};
    // Recorded frames are copies of this runtime's state and cannot be played into another.
    stateBlockSize = 0;
    recorder.clear();
    avatarUserLink.detach();
    controllerUserLink.detach();
}

void AnimatorComponent::updateVisibility() {
    Entity* entity = animatorActiveEntity(*this);
    if (entity == nullptr) {
        return;
    }
    // The watch list is rebuilt from nothing; without this step a second call would list each
    // renderer twice.
    unwatchRenderers();
    // The other culling modes do not depend on renderers, so the animator counts as visible and no
    // callbacks are installed.
    if (cullingMode != kAnimatorCullInvisible) {
        visible = 1;
        return;
    }
    if (Component* transform = entity->getTransform()) {
        watchRenderers(*static_cast<Transform*>(transform), 0);
    }
    // With nothing to watch, no event could ever report the animator as seen.
    if (renderers.empty()) {
        visible = 0;
    }
}

// Walks the hierarchy depth first, the owner's transform being depth 0, and takes at most one
// renderer from each entity.
void AnimatorComponent::watchRenderers(Transform& transform, int32_t depth) {
    if (Entity* entity = transform.getEntity()) {
        if (auto* renderer = static_cast<Renderer*>(entity->findComponentDerivedFrom(Renderer::kClassId))) {
            renderers.pushBack(renderer);
            renderer->addEventCallback(&AnimatorComponent::onRendererEvent, this);
        }
    }
    // Bounds the recursion: a transform at the limit has its own renderer watched, but its
    // children are not visited.
    if (depth >= kTransformMaxHierarchyDepth) {
        return;
    }
    for (size_t i = 0; i < transform.getChildCount(); ++i) {
        if (Transform* child = transform.getChild(i)) {
            watchRenderers(*child, depth + 1);
        }
    }
}

void AnimatorComponent::unwatchRenderers() {
    // The listed pointers are still valid here because a destroyed renderer is taken out of the
    // list by its event.
    for (Renderer* renderer : renderers) {
        renderer->removeEventCallback(&AnimatorComponent::onRendererEvent, this);
    }
    renderers.clear();
}

bool AnimatorComponent::anyRendererVisible() const {
    for (const Renderer* renderer : renderers) {
        if (renderer->isVisibleToCamera != 0) {
            return true;
        }
    }
    return false;
}

void AnimatorComponent::onRendererEvent(void* userData, Object* renderer, int32_t eventCode) {
    auto* animator = static_cast<AnimatorComponent*>(userData);
    switch (eventCode) {
    case kRendererEventBecameVisible:
        animator->setVisible(true);
        break;
    case kRendererEventBecameInvisible:
        // One renderer leaving view does not hide the animator while another is seen: of two
        // visible renderers, the first to go leaves it visible, the second hides it.
        animator->setVisible(animator->anyRendererVisible());
        break;
    case kObjectEventDestroyed: {
        // The entry must be gone before anyRendererVisible walks the list, or the dying renderer
        // would be read. Order does not matter, so the last entry fills the gap: removing A from
        // A, B, C leaves C, B.
        DynamicArray<Renderer*>& watched = animator->renderers;
        for (size_t i = 0; i < watched.size(); ++i) {
            if (watched[i] == renderer) {
                watched[i] = watched.back();
                watched.popBack();
                break;
            }
        }
        animator->setVisible(animator->anyRendererVisible());
        break;
    }
    default:
        break;
    }
}

// The flag is stored whatever follows. Only a change from hidden to visible, for a registered
// animator in a running game with a nonzero time step, goes on to evaluate at once instead of
// waiting for the next regular update.
void AnimatorComponent::setVisible(bool value) {
    const bool cameIntoView = value && visible == 0;
    visible = value ? 1 : 0;
    TimeManager* time = getTimeManager();
    const float delta = time != nullptr ? time->getDeltaTime() : 0.0f;
    if (!cameIntoView || !isGameRunning() || !isRegistered() || delta == 0.0f) {
        return;
    }
    // One attempt to build what is absent. It can still fail, for instance without a controller or
    // while the runtime is held, and then there is nothing to evaluate.
    if (!hasRuntime()) {
        rebuildRuntime();
    }
    if (!hasRuntime()) {
        return;
    }
    // Shown at once: prepared again only when it has never been evaluated.
    AvatarEvaluationState& state = *runtime.evaluationState;
    // Read before the next line overwrites it; afterwards every animator would look as if it had
    // never been evaluated.
    const bool first = state.firstEvaluation != 0;
    state.firstEvaluation = 1;
    state.poseReady = 0;
    AnimatorComponent* self = this;
    updateAnimatorsParallel(&self, 1, delta, first, true, 0.0f);
}

// ---- settings ----

void AnimatorComponent::setController(ObjectReference value) {
    // Setting the same reference again returns early, because refresh would discard the running
    // state and the recorded frames.
    if (value.instanceId == controller.instanceId) {
        return;
    }
    controller = value;
    refresh();
}

void AnimatorComponent::setAvatar(ObjectReference value) {
    if (value.instanceId == avatar.instanceId) {
        return;
    }
    avatar = value;
    refresh();
}

void AnimatorComponent::setUsesTransformHierarchy(bool value) {
    if ((usesTransformHierarchy != 0) == value) {
        return;
    }
    usesTransformHierarchy = value ? 1 : 0;
    refresh();
}

void AnimatorComponent::setUpdateMode(int32_t value) {
    if (value == updateMode) {
        return;
    }
    updateMode = value;
    removeFromManager();
    addToManager();
}

void AnimatorComponent::setCullingMode(int32_t value) {
    if (value == cullingMode) {
        return;
    }
    cullingMode = value;
    // The runtime is kept; what changes is the visible flag and the set of renderer callbacks.
    updateVisibility();
}

void AnimatorComponent::prepareFrame(float deltaTime) {
    // Evaluation sees the step that recorderFrameDelta answers, which need not be the one passed
    // in. Before the avatar part is built there is no input record and the call does nothing.
    if (runtime.evaluationInput != nullptr) {
        runtime.evaluationInput->deltaTime = recorderFrameDelta(deltaTime);
    }
}

// Runs the pass for many animators on a list of one, the same way setVisible does.
void AnimatorComponent::updateAlone(float deltaTime) {
    AnimatorComponent* self = this;
    updateAnimatorsParallel(&self, 1, deltaTime, true, true, 0.0f);
}

uint64_t getAnimatorBindingsGeneration() {
    return g_animatorBindingsGeneration;
}

} // namespace vireo

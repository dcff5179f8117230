/*
 * Controls when an animation component is updated and manages the lifetime of its states. A
 * component's list node sits in the main or the fixed-step list, or in neither; onEnable makes
 * that choice, and changes of visibility or offscreen mode lead back to it. Visibility comes from
 * callbacks on the renderers below the entity, which must be removed before the component dies.
 * Destroying states or dropping targets leaves marks in dirtyFlags that the next sampling acts on.
 * The rest covers the state order that blending depends on, the stored form and the class
 * registration.
 */
#include "animation/legacy/SimpleAnimationComponent.h"

#include "animation/clips/AnimationClipAsset.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "render/Renderer.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace vireo {

// ---- update lists ----

namespace {
// Null before createAnimationUpdateLists and after destroyAnimationUpdateLists, so users of the
// getter test for null.
AnimationUpdateLists* g_animationUpdateLists = nullptr;
} // namespace

// Moves the node from whatever list it is in to the end of this one. The head itself is refused,
// because unlinking it would cut it off from its own members.
void AnimationUpdateLists::linkFixedStep(ListNode& node) {
    if (&node == &fixedStepList) {
        return;
    }
    node.unlink();
    fixedStepList.insertBefore(node);
}

void AnimationUpdateLists::linkMain(ListNode& node) {
    if (&node == &mainList) {
        return;
    }
    node.unlink();
    mainList.insertBefore(node);
}

AnimationUpdateLists* getAnimationUpdateLists() {
    return g_animationUpdateLists;
}

// Both heads are initialised before anything can link to them; a second call keeps the existing
// lists and their members.
void createAnimationUpdateLists() {
    if (g_animationUpdateLists != nullptr) {
        return;
    }
    g_animationUpdateLists = VIREO_NEW(AnimationUpdateLists, kMemLabelAnimation);
    g_animationUpdateLists->mainList.initAsHead();
    g_animationUpdateLists->fixedStepList.initAsHead();
}

void destroyAnimationUpdateLists() {
    if (g_animationUpdateLists == nullptr) {
        return;
    }
    // Components may outlive the lists. Their nodes are detached first, because a later unlink in
    // a component's destructor would otherwise write into the freed heads.
    for (ListNode* head : {&g_animationUpdateLists->fixedStepList, &g_animationUpdateLists->mainList}) {
        while (!head->isEmptyList()) {
            head->next->unlink();
        }
    }
    VIREO_DELETE(g_animationUpdateLists, kMemLabelAnimation);
    g_animationUpdateLists = nullptr;
}

// ---- construction and destruction ----

SimpleAnimationComponent::SimpleAnimationComponent(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode), animatedTransforms(kMemLabelAnimation),
      observedRenderers(kMemLabelAnimation), curveTargets(label), states(kMemLabelAnimation),
      timeLockedLayers(kMemLabelAnimation), clips(kMemLabelAnimation), queue(kMemLabelAnimation) {
    // Lets code that walks an update list get from the node back to its component.
    listNode.owner = this;
}

Object* SimpleAnimationComponent::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(SimpleAnimationComponent, label, label, mode);
}

SimpleAnimationComponent::~SimpleAnimationComponent() {
    // Comes first so that no renderer can call back into a component that is being torn down.
    unregisterRenderers();
    destroyAllStates();
    if (!curveTargets.empty()) {
        dropCurveTargets();
    }
    queue.freeStorage();
    clips.freeStorage();
    timeLockedLayers.freeStorage();
    // Takes the node out of its update list before its memory goes away.
    listNode.unlink();
}

// Removes each reference the component holds to the state before freeing it: queue entries, shared
// curve arrays and the active list. The array slot goes last, since index must stay valid until
// then.
void SimpleAnimationComponent::destroyState(size_t index) {
    AnimationState* state = states[index];
    // A queue entry must never hold a freed state.
    for (size_t i = queue.size(); i-- > 0;) {
        // The queue is walked from the back, so an erase does not shift entries still to be
        // visited.
        if (queue[i].state == state) {
            queue.erase(i);
        }
    }
    // A copy sharing this state's curve array would be left with a dangling array.
    for (AnimationState* other : states) {
        if (other != state && !other->hasFlag(kStateOwnsCurves) && other->curves == state->curves) {
            other->curves = nullptr;
            // The copy now has no curves, and the flag makes the next sampleAll rebuild the
            // targets.
            dirtyFlags |= kStateDirtyCurveTargets;
        }
    }
    for (int32_t i = 0; i < activeStateCount; ++i) {
        if (activeStates[i] == state) {
            // Discards the whole active list, not one slot, because removing a state would shift
            // the mask bits of those after it. The next updateActiveStates collects it again.
            activeStateCount = 0;
        }
    }
    state->teardown();
    VIREO_DELETE(state, kMemLabelAnimation);
    states.erase(index);
}

void SimpleAnimationComponent::destroyAllStates() {
    while (!states.empty()) {
        destroyState(states.size() - 1);
    }
    activeStateCount = 0;
}

// Besides freeing the records, this voids the cached validation and requests a rebuild, so the
// next sampleAll binds afresh.
void SimpleAnimationComponent::dropCurveTargets() {
    curveTargets.freeStorage();
    targetsChecked = false;
    dirtyFlags |= kStateDirtyCurveTargets;
}

// Compares addresses without reading through the pointer, so it can be asked about a state that
// may already be destroyed.
bool SimpleAnimationComponent::containsState(const AnimationState* state) const {
    return state != nullptr && std::find(states.begin(), states.end(), state) != states.end();
}

// ---- list membership ----

void SimpleAnimationComponent::onEnable() {
    // Unlinking first turns this into a full re-evaluation: each early return below leaves the
    // component out of both lists, and callers can use it whenever a condition has changed.
    listNode.unlink();
    AnimationUpdateLists* lists = getAnimationUpdateLists();
    if (lists == nullptr) {
        return;
    }
    Entity* entity = getEntity();
    const bool entityActive = entity != nullptr && entity->isActiveInHierarchy();
    // In a running game the component must be enabled, have states, sit on an active entity, and
    // be visible unless it animates offscreen too. Outside the game an active entity is enough,
    // and the main list is used regardless of stepsWithPhysics.
    if (isGameRunning()) {
        if (!enabled || !(visible || offscreenMode == kOffscreenAnimateAlways) || !entityActive ||
            states.empty()) {
            return;
        }
        if (stepsWithPhysics) {
            lists->linkFixedStep(listNode);
        } else {
            lists->linkMain(listNode);
        }
        return;
    }
    if (entityActive) {
        lists->linkMain(listNode);
    }
}

void SimpleAnimationComponent::onDisable() {
    listNode.unlink();
}

// Moves a node that is already linked. An unlinked component just stores the flag, and onEnable
// reads it when it next links.
void SimpleAnimationComponent::setStepsWithPhysics(bool flag) {
    stepsWithPhysics = flag;
    AnimationUpdateLists* lists = getAnimationUpdateLists();
    if (!listNode.isLinked() || lists == nullptr) {
        return;
    }
    if (flag) {
        lists->linkFixedStep(listNode);
    } else {
        lists->linkMain(listNode);
    }
}

// Keeps the layers sorted and free of duplicates: adding 3 to {1, 4} inserts at index 1 and gives
// {1, 3, 4}, while adding 4 again changes nothing.
void SimpleAnimationComponent::addTimeLockedLayer(int32_t layer) {
    auto position = std::lower_bound(timeLockedLayers.begin(), timeLockedLayers.end(), layer);
    if (position == timeLockedLayers.end() || *position != layer) {
        timeLockedLayers.insert(static_cast<size_t>(position - timeLockedLayers.begin()), layer);
    }
}

// ---- visibility ----

void SimpleAnimationComponent::setOffscreenMode(int32_t type) {
    if (type == 2 || type == 3) {
        type = kOffscreenAnimateWhenVisible;
    }
    // First undoes what the old mode set up, either renderer callbacks or list membership, then
    // sets up the new one. Passing the current mode again therefore registers afresh.
    if (offscreenMode == kOffscreenAnimateWhenVisible) {
        unregisterRenderers();
    } else if (offscreenMode == kOffscreenAnimateAlways) {
        onDisable();
    }
    offscreenMode = type;
    if (type == kOffscreenAnimateWhenVisible) {
        if (!states.empty()) {
            rebuildRendererRegistration();
        }
    } else if (type == kOffscreenAnimateAlways && !listNode.isLinked()) {
        onEnable();
    }
}

// Drops the old callbacks first, so a renderer is not registered twice, and ends by deriving
// visibility from the new set.
void SimpleAnimationComponent::rebuildRendererRegistration() {
    unregisterRenderers();
    Entity* entity = getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    if (transform != nullptr) {
        registerRenderers(*transform, 0);
    }
    recomputeVisibility();
}

// Walks the hierarchy depth first and observes at most one renderer per entity. Transforms at the
// depth limit are still registered, but their children are not visited.
void SimpleAnimationComponent::registerRenderers(Transform& transform, int32_t depth) {
    Entity* entity = transform.getEntity();
    if (entity != nullptr) {
        if (auto* renderer = static_cast<Renderer*>(entity->findComponentDerivedFrom(Renderer::kClassId))) {
            observedRenderers.pushBack(renderer);
            renderer->addEventCallback(&SimpleAnimationComponent::onRendererEvent, this);
        }
    }
    if (depth >= kTransformMaxHierarchyDepth) {
        return;
    }
    for (size_t i = 0; i < transform.getChildCount(); ++i) {
        if (Transform* child = transform.getChild(i)) {
            registerRenderers(*child, depth + 1);
        }
    }
}

void SimpleAnimationComponent::unregisterRenderers() {
    for (Renderer* renderer : observedRenderers) {
        renderer->removeEventCallback(&SimpleAnimationComponent::onRendererEvent, this);
    }
    observedRenderers.clear();
}

void SimpleAnimationComponent::onRendererEvent(void* userData, Object* renderer, int32_t eventCode) {
    auto* component = static_cast<SimpleAnimationComponent*>(userData);
    switch (eventCode) {
    // One visible renderer is enough, so no scan is needed here. When one becomes invisible
    // another may still be in view, which takes a look at all of them.
    case kRendererEventBecameVisible:
        component->setVisible(true);
        break;
    case kRendererEventBecameInvisible:
        component->recomputeVisibility();
        break;
    case kObjectEventDestroyed: {
        DynamicArray<Renderer*>& observed = component->observedRenderers;
        for (size_t i = 0; i < observed.size(); ++i) {
            if (observed[i] == renderer) {
                // The order of the observed renderers does not matter, so the last one fills the
                // gap. The entry must be gone before recomputeVisibility reads the list, as the
                // renderer is being destroyed.
                observed[i] = observed[observed.size() - 1];
                observed.popBack();
                break;
            }
        }
        component->recomputeVisibility();
        break;
    }
    default:
        break;
    }
}

// Without observed renderers the result is false, so in a running game such a component leaves the
// lists unless it animates offscreen too.
void SimpleAnimationComponent::recomputeVisibility() {
    bool anyVisible = false;
    for (const Renderer* renderer : observedRenderers) {
        anyVisible = anyVisible || renderer->isVisibleToCamera != 0;
    }
    setVisible(anyVisible);
}

void SimpleAnimationComponent::setVisible(bool flag) {
    visible = flag;
    if (!isGameRunning()) {
        return;
    }
    // Has to be read before onEnable, which unlinks and relinks the node. Without it, a component
    // already listed would get an extra update on each visibility event.
    const bool wasListed = listNode.isLinked();
    onEnable();
    if (listNode.isLinked() && !wasListed) {
        // A component that comes into view shows its current pose in this frame already.
        updateAt(getLegacyAnimationFrameTime());
    }
}

// ---- state order ----

bool simpleAnimationStateBefore(const AnimationState* a, const AnimationState* b) {
    // Higher layers come first, as blendDistributeWeights requires when it hands out weight from
    // the top down.
    if (a->layer != b->layer) {
        return a->layer > b->layer;
    }
    const size_t lengthA = a->name.size();
    const size_t lengthB = b->name.size();
    // Names run in descending byte order. The common length is compared first, and on a tie the
    // longer name wins: walk2 comes before walk. Equal layer and name give false both ways, as
    // std::sort demands.
    const int compared = std::memcmp(a->name.c_str(), b->name.c_str(), std::min(lengthA, lengthB));
    if (compared != 0) {
        return compared > 0;
    }
    return lengthA > lengthB;
}

void SimpleAnimationComponent::sortStates() {
    std::sort(states.begin(), states.end(), simpleAnimationStateBefore);
}

// ---- stored form ----

namespace {

// Folds modes 2 and 3 into the visible-only mode, as setOffscreenMode does, so stored data cannot
// bring them in.
int32_t simpleAnimationNormalizedOffscreenMode(int32_t mode) {
    return mode == 2 || mode == 3 ? kOffscreenAnimateWhenVisible : mode;
}

// The three routes handle the same field and differ in how the shown flag gets there: pushed
// around the transfer, set on the finished tree node, or not passed at all.
template <typename Kind> void simpleAnimationTransferClips(Kind& kind, DynamicArray<ObjectReference>& clips) {
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        kind.pushMetaFlags(kSimpleAnimationShownFlag);
        transferObjectReferenceList(kind, clips, kSimpleAnimationClipsField,
                                    kSimpleAnimationClipReferenceType);
        kind.popMetaFlags();
    } else if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        transferReferenceVectorTypeTree(kind, kSimpleAnimationClipsField, clips, kSimpleAnimationShownFlag);
    } else {
        transferObjectReferenceList(kind, clips, kSimpleAnimationClipsField,
                                    kSimpleAnimationClipReferenceType);
    }
}

} // namespace

void transferReferenceVectorTypeTree(TypeTreeBuilder& builder, const char* fieldName,
                                     DynamicArray<ObjectReference>& field, uint32_t metaFlags) {
    transferObjectReferenceList(builder, field, fieldName, kSimpleAnimationClipReferenceType);
    // The list just transferred is the newest child of the current node, so the flag must be added
    // before another field follows.
    if (TypeTreeNode* node = builder.getCurrent()->lastChild()) {
        node->metaFlags |= metaFlags;
    }
}

// The order of these calls is the stored layout, so moving one breaks data already written.
template <typename Kind> void SimpleAnimationComponent::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
    kind.setVersion(kSimpleAnimationTransferVersion);
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // Version 2 asked for animation only while visible with a boolean; a stored mode overrides it.
        if (kind.isVersion(2)) {
            // Stays false when the field is absent, which then selects animating always.
            bool onlyWhileVisible = false;
            kind.transfer(onlyWhileVisible, kSimpleAnimationVisibleField);
            offscreenMode = onlyWhileVisible ? kOffscreenAnimateWhenVisible : kOffscreenAnimateAlways;
        }
    }
    transferObjectReferenceField(kind, defaultClip, kSimpleAnimationDefaultClipField,
                                 kSimpleAnimationClipReferenceType, kSimpleAnimationShownFlag);
    simpleAnimationTransferClips(kind, clips);
    kind.transfer(defaultWrapMode, kSimpleAnimationWrapModeField);
    kind.transfer(autoStart, kSimpleAnimationAutoStartField, kSimpleAnimationShownFlag);
    kind.transfer(stepsWithPhysics, kSimpleAnimationPhysicsField);
    // Pads after the boolean fields so that the integer that follows starts on an aligned offset.
    kind.align();
    kind.transfer(offscreenMode, kSimpleAnimationOffscreenField);
    if constexpr (Kind::kIsReading) {
        offscreenMode = simpleAnimationNormalizedOffscreenMode(offscreenMode);
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SimpleAnimationComponent, SimpleAnimationComponent::kClassName);

// ---- registration ----

void registerSimpleAnimationComponentClass() {
    // The base class record must exist before a class derived from it is added; checking here
    // makes the call order of the registration functions irrelevant.
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(SimpleAnimationComponent::kClassId, EnableableComponent::kClassId,
                   SimpleAnimationComponent::kClassName,
                   static_cast<int32_t>(sizeof(SimpleAnimationComponent)), &SimpleAnimationComponent::create,
                   false);
}

// Adds no class record itself; it hands over the functions for registration, module start and
// module shutdown.
void registerSimpleAnimationComponentCallbacks() {
    registerClassCallbacks(SimpleAnimationComponent::kClassId, registerSimpleAnimationComponentClass,
                           initializeAnimationModule, nullptr, shutdownAnimationModule);
}

} // namespace vireo

#pragma once
// SimpleAnimationComponent (class 111): the older clip player. It plays animation clips on the entity that
// owns it and on the entities below it: a list of clip references and one AnimationState per clip. Every
// pass of its update list it advances the enabled states, deletes finished queued copies, starts queued
// plays whose turn has come, mixes the states by weight, layer and blend mode and writes the result into
// the animated properties (transforms, fields, an entity's active state, blend-shape weights and material
// properties). Scripts drive it with play, cross-fade, blend, queue, stop and rewind.
//
// Live components that animate are linked into one of two process-wide update lists (the main list and
// the fixed-step list); the animation frame hook updates one list per pass. With off-screen mode 1 the
// component follows the visibility of the renderers below it and is listed only while one is visible.
//
// Sources: SimpleAnimationComponent.cpp (data, stored form, lifecycle, lists, visibility),
// SimpleAnimationCurveTargets.cpp (the curve-target table), SimpleAnimationBlending.cpp (sampling),
// SimpleAnimationPlayback.cpp (playback operations), SimpleAnimationUpdate.cpp (the per-frame update, the
// frame hook and the class's start-up and shutdown).

#include "animation/legacy/AnimationState.h"
#include "animation/legacy/LegacyCurveBinding.h"
#include "core/containers/DynamicArray.h"
#include "core/containers/ListNode.h"
#include "core/objects/ObjectReference.h"
#include "world/EnableableComponent.h"

#include <cstdint>

namespace vireo {

class AnimationClipAsset;
class Renderer;
class SimpleAnimationComponent;
class Transform;
class TypeTreeBuilder;

inline constexpr int32_t kSimpleAnimationTransferVersion = 3;
// Off-screen modes.
inline constexpr int32_t kOffscreenAnimateAlways = 0;
inline constexpr int32_t kOffscreenAnimateWhenVisible = 1;
// Play modes: 4 acts on every layer, any other value on the target's layer only.
inline constexpr int32_t kPlayModeAllLayers = 4;
// playDefault and playByName: this mode queues the play.
inline constexpr int32_t kPlayModeQueued = 1;
// Queue modes: 0 waits for the states concerned to (nearly) finish, any other value starts at once.
inline constexpr int32_t kQueueModeWaitForEnd = 0;
// The most blend states the masked blend keeps track of.
inline constexpr int32_t kMaximumActiveStates = 32;
// The change flag added to the transforms' notice when the component steps with physics.
inline constexpr uint32_t kTransformChangedByPhysicsStep = 16;
// Addition ranges of addClip meaning the whole clip.
inline constexpr int32_t kAddClipFromStart = INT32_MIN;
inline constexpr int32_t kAddClipToEnd = INT32_MAX;
// The name suffix of queued copies.
inline constexpr char kQueuedCopySuffix[] = " - Queued Clone";
// Fields of the stored form.
inline constexpr char kSimpleAnimationDefaultClipField[] = "defaultClip";
inline constexpr char kSimpleAnimationClipsField[] = "clips";
inline constexpr char kSimpleAnimationWrapModeField[] = "wrapMode";
inline constexpr char kSimpleAnimationAutoStartField[] = "playAutomatically";
inline constexpr char kSimpleAnimationPhysicsField[] = "animatePhysics";
inline constexpr char kSimpleAnimationOffscreenField[] = "cullingType";
// The older names of two stored fields, and the version-2 boolean of animation only while visible.
inline constexpr char kSimpleAnimationOldPhysicsField[] = "animateInFixedStep";
inline constexpr char kSimpleAnimationOldVisibleField[] = "animateOnlyIfVisible";
inline constexpr char kSimpleAnimationVisibleField[] = "onlyWhileVisible";
inline constexpr char kSimpleAnimationClipReferenceType[] = "ObjectReference<AnimationClip>";
inline constexpr uint32_t kSimpleAnimationShownFlag = 0x800;
// Temporary arrays below this size live on the stack.
inline constexpr size_t kLegacyStackArrayBytes = 2000;

struct SimpleAnimationListNode : ListNode {
    SimpleAnimationComponent* owner = nullptr;
};

// The two process-wide update lists: the main list and the fixed-step list.
struct AnimationUpdateLists {
    ListNode mainList;
    ListNode fixedStepList;

    // Unlinks the node from any list and appends it to the fixed-step list (nothing for that list's head).
    void linkFixedStep(ListNode& node);
    void linkMain(ListNode& node);
};
AnimationUpdateLists* getAnimationUpdateLists();
void createAnimationUpdateLists();
void destroyAnimationUpdateLists();

// A play waiting for other states to end.
struct QueuedPlayback {
    int32_t playMode = 0;
    float fadeLength = 0.0f;
    AnimationState* state = nullptr;
};

class SimpleAnimationComponent : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 111;
    static constexpr char kClassName[] = "SimpleAnimation";

    SimpleAnimationComponent(MemoryLabel label, ObjectCreationMode mode);
    ~SimpleAnimationComponent() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- lifecycle and lists ----
    void onEnable() override;
    void onDisable() override;
    // Wake-up: the active state, the renderer registration, and with play-automatically the default clip.
    void awake(int32_t mode) override;
    // The entity leaves the active hierarchy: with any mode but 1 everything stops and the table is dropped.
    void onDeactivate(int32_t mode) override;
    void deactivate(int32_t mode);

    void setDefaultClip(ObjectReference reference) { defaultClip = reference; }
    void setStepsWithPhysics(bool flag);
    void setOffscreenMode(int32_t type);
    void setVisible(bool flag);
    void recomputeVisibility();
    void addTimeLockedLayer(int32_t layer);
    void sortStates();
    bool isListed() const { return listNode.isLinked(); }

    // ---- states and clips ----
    void ensureStates();
    void destroyAllStates();
    AnimationState* findState(const char* stateName);
    void addClip(AnimationClipAsset* clip, const char* clipName, int32_t firstFrame, int32_t lastFrame,
                 bool addLoopFrame);
    void removeClip(AnimationClipAsset* clip);
    void removeClipByName(const char* clipName);
    bool isPlaying(const char* stateName);
    bool isAnyPlaying() const;

    // ---- playing ----
    void crossFadeState(AnimationState* state, float fadeLength, int32_t playMode, bool dropQueued);
    void crossFadeByName(const char* stateName, float fadeLength, int32_t playMode);
    bool blendState(AnimationState* state, float targetWeight, float fadeLength);
    bool blendByName(const char* stateName, float targetWeight, float fadeLength);
    AnimationState* makeQueuedCopy(AnimationState* state);
    AnimationState* queueState(AnimationState* state, float fadeLength, int32_t queueMode, int32_t playMode);
    AnimationState* queueByName(const char* stateName, float fadeLength, int32_t queueMode, int32_t playMode);
    bool playDefault(int32_t playMode);
    bool playByName(const char* stateName, int32_t playMode);
    void stopAll();
    void stopByName(const char* stateName);
    void rewindAll();
    void rewindByName(const char* stateName);
    void setWrapModeAll(int32_t mode);

    // ---- sampling ----
    void sample();
    void sampleAll();
    void validateBoundTargets();
    bool updateActiveStates();
    void blendMasked();
    void blendAllStates();
    void applyAdditiveStates();
    void notifyAnimatedTransforms();
    void rebuildCurveTargets();
    void dropCurveTargets();

    // ---- per-frame update ----
    using EnableableComponent::update;
    void update(double time);
    void updateAt(double time);
    void lockLayerTimes(int32_t layer);
    void processQueue(bool& changed);
    void remainingTimes(int32_t layer, float& all, float& inLayer) const;

    int32_t defaultWrapMode = 0;
    bool autoStart = true;
    bool stepsWithPhysics = false;
    bool visible = false;
    int32_t offscreenMode = 0;
    DynamicArray<Transform*> animatedTransforms;
    int32_t transformChangeMask = 0;
    DynamicArray<Renderer*> observedRenderers;
    LegacyCurveTargetArray curveTargets;
    DynamicArray<AnimationState*> states;
    AnimationState* activeStates[kMaximumActiveStates] = {};
    int32_t activeStateCount = 0;
    uint32_t dirtyFlags = 0;
    SimpleAnimationListNode listNode;
    DynamicArray<int32_t> timeLockedLayers;
    ObjectReference defaultClip{0};
    DynamicArray<ObjectReference> clips;
    DynamicArray<QueuedPlayback> queue;
    // Set while updateAt walks the states.
    bool updating = false;
    // The instance-id map and its removal count when every bound target was last found to be the object
    // its id names; while both stay the same no id can name another object, so the check is skipped.
    // Cleared whenever the table changes.
    bool targetsChecked = false;
    const void* targetsCheckedMap = nullptr;
    uint64_t targetsCheckedRemovals = 0;

private:
    // Frees the state, or while the update walks the states (an event method removing a clip) marks it
    // for the walk to delete: a state being advanced is never freed under it.
    void retireState(size_t index);
    void registerRenderers(Transform& transform, int32_t depth);
    void unregisterRenderers();
    void rebuildRendererRegistration();
    void destroyState(size_t index);
    bool containsState(const AnimationState* state) const;
    int32_t clipWrapMode(const AnimationClipAsset& clip) const;
    AnimationState* createState(const char* stateName, AnimationClipAsset* clip, bool isCopy);
    static void onRendererEvent(void* userData, Object* renderer, int32_t eventCode);
};

// The type-tree nodes of a stored list of clip references: the field node (typed as the list) holding the
// array node with its element count and one object-reference element, the meta flags on the field node.
// The component's clip list is stored so, and so are other components' clip lists.
void transferReferenceVectorTypeTree(TypeTreeBuilder& builder, const char* fieldName,
                                     DynamicArray<ObjectReference>& field, uint32_t metaFlags);

// The clip, when it is a legacy clip; null with a report otherwise (null stays null).
AnimationClipAsset* checkLegacyClip(AnimationClipAsset* clip, const SimpleAnimationComponent& component);
// Orders two states as the component keeps them: higher layer first, then the greater name.
bool simpleAnimationStateBefore(const AnimationState* a, const AnimationState* b);

// The table build's two steps: a clip's keys into the set, and a state's curves for the bound table.
void collectClipBindingKeys(LegacyBindingKeySet& set, AnimationClipAsset& clip);
void assignStateCurves(LegacyBindingKeySet& set, AnimationClipAsset& clip,
                       const LegacyCurveTargetArray& table, AnimationState& state);

// Writes a blended float into a bound entry of a non-transform kind; true when a value was written.
bool writeLegacyBoundFloat(const LegacyCurveTarget& entry, float value);
// The entry's material: the renderer's material at the bound index, null beyond its material count.
Object* getLegacyBoundMaterial(const LegacyCurveTarget& entry);
bool isNonZeroLegacyValue(float value);
// Small values on either side of zero: a float written to a boolean is true outside them, and a
// cross-fade at or below kTinyPositive switches at once.
inline constexpr float kTinyPositive = 0.00001f;
inline constexpr float kTinyNegative = -0.00001f;
// Quaternion samples whose dot product with the running sum is below this are negated first.
inline constexpr float kQuaternionDotThreshold = 0.0f;
inline constexpr float kQuaternionLengthEpsilon = 0.00001f;

// The animation hook of the frame: updates every component of the list of this pass.
void updateAnimationComponents();
// The clip-changed hook: refreshes the range and events of every state of the clip, or drops the clip.
int onClipChanged(AnimationClipAsset* clip, ListNode* stateList);

// The frame's hook slots the module fills (the program's FrameHookTable numbers): the animation slot
// called in every fixed step and once after the fixed-step loop, and a second slot nothing calls.
inline constexpr int kAnimationFrameHookSlot = 13;
inline constexpr int kAnimationFrameHookUnusedSlot = 12;
using AnimationFrameHook = void (*)();
using AnimationFrameHookInstaller = void (*)(int slot, AnimationFrameHook hook);
// The program's setter of frame hooks, called by the module's start-up (none: no hook is installed).
void installAnimationFrameHookInstaller(AnimationFrameHookInstaller installer);

// The replication interface over the component's states, published by the module's start-up and
// withdrawn by its shutdown.
void createSimpleAnimationReplication();
void destroySimpleAnimationReplication();

// Class 111's callbacks: the class record, the module's start-up (update lists, hooks, caches, the
// replication interface) and shutdown.
void registerSimpleAnimationComponentClass();
void initializeAnimationModule();
void shutdownAnimationModule();
void registerSimpleAnimationComponentCallbacks();

} // namespace vireo

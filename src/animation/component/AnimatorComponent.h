#pragma once
// AnimatorComponent (class 95): plays an animation controller on its entity. It references an avatar and a
// controller asset, builds from them the run-time records of one animator (AnimatorRuntime) and is
// advanced each frame by the AnimatorManager's frame hooks, all animators of a list together on the job
// queue: the prepare phase steps the controller's state machines by the frame's delta times the
// component's speed; the evaluate phase runs for the animators that are to be shown.
//
// Stored form (version 3, after the enableable component): avatar, controller (references), cullingMode,
// updateMode (ints), applyRootMotion (align to 4 after it), usesTransformHierarchy, bindingFlag. A stored
// form of version 2 or below kept a boolean "animatesInFixedStep" that gives the update mode (1 when set).
//
// A runtime exists while the entity is active and both assets' user lists hold the component; a change of
// avatar, controller or hierarchy mode rebuilds it at once, the assets' change messages drop it and the
// next update rebuilds it.
//
// Culling: with cullingMode 1 the evaluate phase runs only while one of the renderers of the entity's
// hierarchy (the first renderer of each entity) is seen; an animator that comes into view shows its pose in
// that frame already.

#include "animation/clips/BlobArena.h"
#include "animation/component/AnimatorRecorder.h"
#include "animation/component/AnimatorScriptRecords.h"
#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/objects/ObjectReference.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "serialize/ObjectTransfer.h"
#include "world/EnableableComponent.h"
#include "world/entities/UserList.h"

#include <cstdint>

namespace vireo {

class AnimationAllocator;
class AnimationClipAsset;
class AnimationControllerAsset;
class AnimationControllerBase;
class AvatarAsset;
class Renderer;
class Transform;
struct AnimationEvent;
struct AnimatorCurveBindings;
struct AnimatorEvaluationInput;
struct AvatarEvaluationOutput;
struct AvatarEvaluationState;
struct AvatarEvaluationWorkspace;
struct AvatarRootRecord;
struct NodePoseSet;
using BonePoseArray = NodePoseSet;
struct ClipSamplingCache;
struct ClipStatistics;
struct ClipSet;
struct ControllerBlob;
struct ControllerConstant;
struct MotionBindingTable;

inline constexpr int32_t kAnimatorUpdateNormal = 0;
inline constexpr int32_t kAnimatorUpdateFixed = 1;
inline constexpr int32_t kAnimatorUpdateUnscaledTime = 2;
inline constexpr int32_t kAnimatorCullNone = 0;
inline constexpr int32_t kAnimatorCullInvisible = 1;
inline constexpr char kAnimatorNoRuntimeInfoText[] = "No animator yet";
// matchStartTime while no target match is active.
inline constexpr float kAnimatorNoMatchTime = -1.0f;
// The position weights of a match before the first request.
inline constexpr Vector3 kAnimatorMatchFullWeights{1.0f, 1.0f, 1.0f};

// The last controller asked whether any of its clips has events, by instance id: the animators of a frame
// that share a controller look at its clips once.
struct AnimatorEventClipsMemo {
    int32_t controllerId = 0;
    bool anyEvents = false;
};

// Main thread: whether any clip played by the controller (or override) of that instance id has events;
// false when the id names none.
bool animatorControllerClipsHaveEvents(int32_t controllerId);

// The run-time records of one animator; all null without a runtime.
struct AnimatorRuntime {
    AvatarRootRecord* avatarDefinition = nullptr;
    AnimatorEvaluationInput* evaluationInput = nullptr;
    AvatarEvaluationOutput* evaluationOutput = nullptr;
    AvatarEvaluationState* evaluationState = nullptr;
    AvatarEvaluationWorkspace* evaluationWorkspace = nullptr;
    const ControllerBlob* controllerBlob = nullptr;
    ClipSamplingCache* clipSamplingCache = nullptr;
    const ClipSet* clipBindings = nullptr;
    // The curve and transform bindings to the entity (null without a controller that has clip bindings).
    AnimatorCurveBindings* curveBindings = nullptr;
    uint8_t ownsAvatarDefinition = 0;
};

class AnimatorComponent : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 95;
    static constexpr char kClassName[] = "Animator";
    static constexpr int32_t kTransferVersion = 3;

    AnimatorComponent(MemoryLabel label, ObjectCreationMode mode);
    ~AnimatorComponent() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* produce(MemoryLabel label, ObjectCreationMode mode);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- life cycle ----
    void awake(int32_t mode) override;
    void onDeactivate(int32_t mode) override;
    // A disabled animator leaves the manager; enabled again, it returns when it has a controller.
    void onEnable() override;
    void onDisable() override;
    virtual void addToManager();
    virtual void removeFromManager();

    // Rebuilds the runtime and the visibility, then enters the manager when the component is active and
    // has a controller (and leaves it otherwise).
    void refresh();
    void rebuildRuntime();
    void releaseRuntime();
    void updateVisibility();
    // Stores the flag; an animator that comes into view while the game runs and time passes is updated at
    // once.
    void setVisible(bool value);
    // A controller's evaluation state is linked to the avatar's.
    bool hasRuntime() const;
    bool isRegistered() const { return normalListIndex != -1 || fixedListIndex != -1; }

    // ---- settings ----
    void setController(ObjectReference value);
    void setAvatar(ObjectReference value);
    void setUsesTransformHierarchy(bool value);
    void setUpdateMode(int32_t value);
    void setCullingMode(int32_t value);
    void setApplyRootMotion(bool value) { applyRootMotion = value ? 1 : 0; }
    void setBindingFlag(bool value) { bindingFlag = value ? 1 : 0; }
    void setSpeed(float value) { speed = value; }
    ObjectReference getController() const { return controller; }
    ObjectReference getAvatar() const { return avatar; }
    int32_t getUpdateMode() const { return updateMode; }
    int32_t getCullingMode() const { return cullingMode; }
    bool getApplyRootMotion() const { return applyRootMotion != 0; }
    bool getUsesTransformHierarchy() const { return usesTransformHierarchy != 0; }
    bool getBindingFlag() const { return bindingFlag != 0; }
    float getSpeed() const { return speed; }
    bool isVisible() const { return visible != 0; }
    // Two flags scripts keep on the animator; the animator itself never reads them.
    bool getScriptOptionA() const { return scriptOptionA != 0; }
    bool getScriptOptionB() const { return scriptOptionB != 0; }
    void setScriptOptionA(bool value) { scriptOptionA = value ? 1 : 0; }
    void setScriptOptionB(bool value) { scriptOptionB = value ? 1 : 0; }

    // Both phases for this animator alone.
    void updateAlone(float deltaTime);

    const AnimatorRuntime& getRuntime() const { return runtime; }
    // The evaluation input's delta for this frame: speed times the given delta (in playback and while
    // rewinding, the delta the last seek left).
    void prepareFrame(float deltaTime);

    // ---- script operations: parameters, layers and play requests ----
    // Parameters by name hash (AnimatorParameters.cpp). Getters set out to 0 on every failure; setters
    // check, in this order, the recorder, the runtime, the name, a driving curve and the kind.
    ParameterResult getFloat(uint32_t hash, float& out) const;
    ParameterResult getInt(uint32_t hash, int32_t& out) const;
    ParameterResult getBool(uint32_t hash, uint8_t& out) const;
    ParameterResult setFloat(uint32_t hash, float value);
    ParameterResult setInt(uint32_t hash, int32_t value);
    ParameterResult setBool(uint32_t hash, uint8_t value);
    // Moves the value towards value by |deltaTime| / (dampTime + |deltaTime|) of the way; a damp time that
    // is not above 0 sets it outright.
    ParameterResult setFloatDamped(uint32_t hash, float value, float dampTime, float deltaTime);
    ParameterResult setTrigger(uint32_t hash);
    ParameterResult resetTrigger(uint32_t hash);
    ParameterResult isParameterDrivenByCurve(uint32_t hash) const;
    // The script bindings hand every parameter result here with the name (or the id as decimal text);
    // failures are silent, so nothing is reported.
    static void reportParameterResult(ParameterResult result, const char* name);
    bool isParameterLockedByRecorder() const;

    // Layers, states and play requests (AnimatorPlayback.cpp). An index outside the layers, or of a layer
    // without a state machine, is reported; without a runtime every query answers its neutral value.
    int32_t getLayerCount() const;
    bool checkLayerIndex(int32_t layer) const;
    String getLayerName(int32_t layer) const;
    float getLayerWeight(int32_t layer) const;
    void setLayerWeight(int32_t layer, float weight);
    bool isInTransition(int32_t layer) const;
    // False, with out untouched, when the layer has no such state (no next state outside a transition).
    bool getStateInfo(int32_t layer, bool current, LayerStateReport& out) const;
    bool getTransitionInfo(int32_t layer, LayerTransitionReport& out) const;
    bool getClipWeights(int32_t layer, bool current, DynamicArray<ClipWeight>& out) const;
    // Recorded for the state machine step of the next update; a later request of the frame wins.
    void play(const AnimatorPlayRequest& request);

    // The recorder (AnimatorRecording.cpp): recording re-packs the evaluation state into one block of
    // stateBlockSize bytes first; playback and rewinding step the controller by the delta a seek left.
    void startRecording(int32_t frameCount);
    void stopRecorder() { recorderMode = kRecorderOff; }
    void startPlayback();
    void setPlaybackTime(float time);
    // To the last frame not later than time; the rest of the way is played by the next step. Without a
    // frame, or without room for its state, the playback time and delta become 0.
    void seekRecording(float time);
    float getPlaybackTime() const;
    float getRecorderStartTime() const { return recorder.getStartTime(); }
    float getRecorderStopTime() const { return recorder.getStopTime(); }
    // The delta the controller steps by in this frame's prepare phase (a rewind seeks first).
    float recorderFrameDelta(float deltaTime);
    // After the evaluate phase: a frame of the state while recording forwards.
    void recordEvaluatedFrame(float deltaTime);
    // False when the state could not be copied (it then stays as it was).
    bool makeStateContiguous();

    int32_t recorderMode = kRecorderOff;
    float playbackTime = 0.0f;
    float playbackDelta = 0.0f;
    uint32_t stateBlockSize = 0;
    AnimatorRecorder recorder{getAnimatorStateAllocator()};

    int32_t normalListIndex = -1;
    int32_t fixedListIndex = -1;

    // ---- the frame's evaluation on the entity ----
    // Worker thread, one animator per job: the state machines, the layers into the output and the
    // root-motion results.
    void runControllerJob();
    // Main thread after the controller jobs: the events of the clips the layers played, each through fire
    // (none: the event's script method on the entity's scripts). A controller change by a handler ends the
    // walk and rebuilds the runtime after it. Then the motion onto the transform.
    using EventFire = void (*)(AnimationEvent& event, AnimatorComponent& animator);
    void fireAnimationEvents(EventFire fire = nullptr);
    void applyRootMotionToTransform();
    // Worker thread, once a pose waits (ikPassPending): the pose written into the bound transforms (with
    // hierarchy) or into the skeleton pose (without).
    void runWriteJob();
    // Worker thread, the frame's last write job: runWriteJob, then the change notices of the written
    // hierarchy collected for finishEvaluation when the frame chose so.
    void runFinalWriteJob();
    // Main thread, before the last write jobs: whether those jobs collect the animated hierarchy's change
    // notices (only for a hierarchy that no other job of the group walks or writes).
    void chooseChangeCollection(bool collect);
    // The animation root whose hierarchy finishEvaluation flushes, or null when it flushes none.
    Transform* getFlushedHierarchyRoot() const;
    // Main thread after the write jobs: notifications, skeleton pose and property values.
    void finishEvaluation(float deltaTime);
    // Main thread, before the jobs of an update that prepares and evaluates in one call: true when nothing
    // has to run on the main thread between the animator's controller step and its write, so that one
    // job does both while the evaluated values are in that core's cache. That holds without a recorder,
    // humanoid passes, root motion to apply or a move handler, animated root values, or a clip with
    // events to fire, for an animator with a runtime that writes its transform hierarchy.
    bool canEvaluateInOneJob(AnimatorEventClipsMemo& memo) const;
    // The same without the clips' events: it reads only the animator's own records, so a job may ask it
    // while other jobs run.
    bool canEvaluateInOneJobApartFromEvents() const;
    // Main thread: whether the animator fires events and its controller's clips have some, asked of the
    // controller once for a run of animators that share it (memo).
    bool mayFireClipEvents(AnimatorEventClipsMemo& memo) const;
    // Worker thread, for an animator that can: prepareFrame by deltaTime, the pose marked waiting, then
    // runControllerJob and runFinalWriteJob; then finishOneJobEvaluation by frameDelta when that needs
    // nothing of the main thread (true): the animator's transform hangs at the top of the scene (its body
    // is its local values), its collected notices owe no message and it animates no property. Otherwise
    // (false) the runtime is held for the main thread's finish, which lets go of it.
    bool runWholeFrameJob(float deltaTime, float frameDelta);
    // The part of runWholeFrameJob after the write; false, having changed nothing, when the main thread
    // has to finish.
    bool finishInJob(float frameDelta);
    // Main thread after that job: the body read back from the transform, as the motion step does for an
    // animator without root motion, then finishEvaluation.
    void finishOneJobEvaluation(float deltaTime);
    // A pass that reads the runtime around the messages it sends to scripts (the IK passes and the pose
    // writes after them, the move message) holds it: a release, rebuild or refresh that a handler asks for
    // meanwhile is done when the last hold ends. Holds nest.
    void holdRuntime() { ++runtimeHolds; }
    void letGoOfRuntime();
    bool isHumanoid() const;
    Vector3 getDeltaPosition() const { return deltaPosition; }
    Quaternion getDeltaRotation() const { return deltaRotation; }
    Vector3 getPivotPosition() const { return pivotPosition; }
    Vector3 getTargetPosition() const { return targetPosition; }
    Quaternion getTargetRotation() const { return targetRotation; }
    bool getFireEvents() const { return fireEvents != 0; }
    void setFireEvents(bool value) { fireEvents = value ? 1 : 0; }

    // ---- clip sampling (AnimatorClipSampling.cpp) ----
    // Poses the entity from clip at time (seconds) through a throw-away runtime of a one-state controller
    // that plays only that clip; the animator's own runtime, parameters and recorder stay untouched. False
    // for a clip the animator cannot play, and for a clip without motion data (a humanoid then takes its
    // neutral pose).
    bool sampleClip(AnimationClipAsset& clip, float time);
    // The sampling runtime's bindings, then every block of the sampling arena at once.
    void releaseSamplingRuntime();
    const AnimatorRuntime& getSamplingRuntime() const { return samplingRuntime; }

    // ---- queries and evaluation-state access (AnimatorQueries.cpp) ----
    // Without a runtime every query answers its neutral value and reports nothing.
    AvatarAsset* resolveAvatar() const;
    // The controller asset or override played, or null.
    AnimationControllerBase* resolveController() const;
    bool hasAvatar() const { return resolveAvatar() != nullptr; }
    // The avatar resolves and its constant has a skeleton with a root node.
    bool hasValidAvatar() const;
    bool isHuman() const;
    bool avatarHasRootMotionNode() const;
    float getHumanScale() const;
    // The rest height of the first (firstFoot) or the second foot.
    float getFootHeight(bool firstFoot) const;
    Vector3 getBodyPosition() const;
    void setBodyPosition(const Vector3& position);
    // Normalised on read; stored as given.
    Quaternion getBodyRotation() const;
    void setBodyRotation(const Quaternion& rotation);
    float getPivotWeight() const;
    // The evaluation input's pivot weight and its feet and single-pose flags.
    float getInputPivotWeight() const;
    void setInputPivotWeight(float value);
    uint8_t getInputStabiliseFeet() const;
    void setInputStabiliseFeet(uint8_t value);
    uint8_t getInputSinglePose() const;
    void setInputSinglePose(uint8_t value);
    // The transform bound to the skeleton node of a human bone; null for a bone the avatar does not map,
    // a non-human avatar, or (without hierarchy) a node that is not exposed.
    Transform* getBoneTransform(int32_t humanBone) const;
    // Whether this animator's transform bindings write the transform.
    bool isTransformBound(const Transform* transform) const;
    // The animation root, or the owner's transform when there is no other.
    Transform* findAnimationRoot() const;
    // The evaluated skeleton pose: with an avatar definition once a pose has been written, else null.
    const BonePoseArray* getSkeletonPose() const;
    // Rebuilds a missing runtime; whether one exists after.
    bool ensureRuntime();
    // Rebuilds when there is no evaluation state, then the runtime's avatar definition (null when none).
    const AvatarRootRecord* getAvatarDefinition();
    // The counts of the controller's clips summed field by field (all zero without a runtime).
    ClipStatistics getClipStatistics() const;
    // Three lines of clip counts for diagnostics; kAnimatorNoRuntimeInfoText without a runtime.
    String getInfoText() const;
    // The owner entity's transform, or null.
    Transform* getOwnerTransform() const { return ownerTransform(); }
    // ---- end of queries ----
    // ---- IK goals, look-at and target matching ----
    // The limb goals (0, 1 the feet, 2, 3 the hands) and the look-at target of the output's human pose
    // (AnimatorIk.cpp); set from a handler of the animator-IK message, since the layers rewrite the pose
    // every frame. A goal index above 3 is reported and changes nothing; without a runtime or a human pose
    // the getters answer their defaults (zero, the identity, weight 0).
    Vector3 getGoalPosition(int32_t goal) const;
    void setGoalPosition(int32_t goal, const Vector3& position);
    Quaternion getGoalRotation(int32_t goal) const;
    void setGoalRotation(int32_t goal, const Quaternion& rotation);
    float getGoalPositionWeight(int32_t goal) const;
    void setGoalPositionWeight(int32_t goal, float weight);
    float getGoalRotationWeight(int32_t goal) const;
    void setGoalRotationWeight(int32_t goal, float weight);
    void setLookAtPosition(const Vector3& position);
    // The overall weight goes to lane 0 as clamp; body, head and eyes are scaled by weight.
    void setLookAtWeights(float weight, float body, float head, float eyes, float clamp);
    void setLookAtClampWeight(float weight);
    void setLookAtBodyWeight(float weight);
    void setLookAtHeadWeight(float weight);
    void setLookAtEyesWeight(float weight);
    // Target matching (AnimatorTargetMatching.cpp): bends layer 0's root motion so that a body part (0 root,
    // 1 body, 2 to 5 the four goals) reaches position and rotation at targetTime of the current state, from
    // startTime on (normalized times within a cycle). A part above 5 is reported; a request during a match,
    // without runtime or layers, or while layer 0 is in transition is ignored.
    void matchTarget(const Vector3& position, const Quaternion& rotation, int32_t targetPart,
                     const Vector3& positionWeights, float rotationWeight, float startTime, float targetTime);
    // complete: the part snaps onto the target at the next controller job; else the match is dropped.
    void interruptMatchTarget(bool complete);
    bool isMatchingTarget() const { return matchStartTime >= 0.0f; }
    // The part whose world transform targetPosition and targetRotation report, and its normalized time.
    void setTarget(int32_t targetPart, float targetTime);

    // The share of vertical motion the clips bake in (0 without output).
    float getVerticalBakeWeight() const;
    // The human pose's root (the body in human space); only with a runtime and a humanoid avatar, the
    // getters answer zero and the identity otherwise.
    Vector3 getHumanRootPosition() const;
    void setHumanRootPosition(const Vector3& position);
    Quaternion getHumanRootRotation() const;
    void setHumanRootRotation(const Quaternion& rotation);

    // The transform-changed message's flags: a position, rotation or scale change set by somebody else
    // becomes the body's, so that the next frame's motion starts from where the entity is.
    virtual void syncBodyFromTransform(uint32_t changeFlags);

private:
    // Inside the controller job of a humanoid, before the motion delta is used.
    void runTargetMatchingStep();

    float matchStartTime = kAnimatorNoMatchTime;
    int32_t matchStateHash = -1;
    Vector3 matchPosition{0.0f, 0.0f, 0.0f};
    Quaternion matchRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 matchPositionWeights = kAnimatorMatchFullWeights;
    float matchRotationWeight = 0.0f;
    uint8_t matchFinishNow = 0;

public:
    // ---- end of IK goals, look-at and target matching ----

private:
    void computeRootMotionResults();
    Transform* ownerTransform() const;

    Vector3 deltaPosition{0.0f, 0.0f, 0.0f};
    Quaternion deltaRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 pivotPosition{0.0f, 0.0f, 0.0f};
    Vector3 targetPosition{0.0f, 0.0f, 0.0f};
    Quaternion targetRotation{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t fireEvents = 1;
    // Set while the event walk runs: a refresh asked meanwhile waits for its end (refreshPending).
    uint8_t walkingEvents = 0;
    uint8_t refreshPending = 0;
    // Held by a pass (holdRuntime): a release asked meanwhile waits for its end (releasePending).
    uint32_t runtimeHolds = 0;
    uint8_t releasePending = 0;
    // ---- end of the frame's evaluation ----

private:
    void buildAvatarPart();
    // The avatar's and the controller's records of a runtime, every record from allocator: the main
    // runtime's from the animation label, the sampling runtime's from the sampling arena.
    void createAvatarRuntime(AnimatorRuntime& target, AnimationAllocator& allocator);
    void createControllerRuntime(AnimatorRuntime& target, const ControllerBlob& blob,
                                 const MotionBindingTable& table, const ControllerConstant* controllerView,
                                 AnimationAllocator& allocator);
    void buildCurveBindings(AnimatorRuntime& target, const MotionBindingTable& table,
                            const ControllerConstant* controllerView, AnimationAllocator& allocator);
    void watchRenderers(Transform& transform, int32_t depth);
    void unwatchRenderers();
    bool anyRendererVisible() const;
    static void onRendererEvent(void* userData, Object* renderer, int32_t eventCode);
    void buildControllerPart(AnimationControllerBase& asset);
    // The release itself, whatever holds the runtime (the destructor's).
    void freeRuntime();

    uint8_t visible = 0;
    int32_t cullingMode = kAnimatorCullNone;
    int32_t updateMode = kAnimatorUpdateNormal;
    ObjectReference avatar;
    ObjectReference controller;
    AnimatorRuntime runtime;
    // Every record of the sampling runtime comes from the arena and goes with it.
    BlobArena samplingArena;
    AnimatorRuntime samplingRuntime;
    uint8_t applyRootMotion = 1;
    float speed = 1.0f;
    uint8_t bindingFlag = 1;
    uint8_t usesTransformHierarchy = 1;
    uint8_t scriptOptionA = 0;
    uint8_t scriptOptionB = 0;
    UserLink avatarUserLink;
    UserLink controllerUserLink;
    DynamicArray<Renderer*> renderers;
};

// ---- the frame update ----

// Advances the animators: the prepare phase rebuilds missing runtimes and steps every animator's state
// machines in one job group; the evaluate phase rebuilds missing runtimes and runs for the visible ones.
// An animator of the unscaled-time mode takes unscaledDelta while the game runs.
void updateAnimatorsParallel(AnimatorComponent* const* animators, uint32_t count, float deltaTime,
                             bool prepare, bool evaluate, float unscaledDelta);

// The program's setter of frame hooks (slot, function), called by the class's start-up to install the
// manager's four hooks; none: no hook is installed.
using AnimatorFrameHook = void (*)();
using AnimatorFrameHookSetter = void (*)(int slot, AnimatorFrameHook hook);
// The shell's slots of the animator hooks: every fixed step before and after the physics, and the update
// pass first and after the clip hook.
inline constexpr int kAnimatorHookFixedPrepareSlot = 3;
inline constexpr int kAnimatorHookFixedEvaluateSlot = 0;
inline constexpr int kAnimatorHookNormalPrepareSlot = 2;
inline constexpr int kAnimatorHookNormalEvaluateSlot = 1;

// Class 95's callbacks: the class record, the start-up (message handlers, the manager and its hooks) and
// the clean-up.
void registerAnimatorComponentCallbacks(AnimatorFrameHookSetter setter);

// Main thread: a count that every build and every release of an animator's curve bindings (and so of the
// hierarchy root it writes) raises, so that what was worked out from the animated roots can be kept while
// it stands.
uint64_t getAnimatorBindingsGeneration();

// Holds an animator's runtime for a scope (AnimatorComponent::holdRuntime).
class AnimatorRuntimeHold {
public:
    explicit AnimatorRuntimeHold(AnimatorComponent& held) : animator(held) { animator.holdRuntime(); }
    ~AnimatorRuntimeHold() { animator.letGoOfRuntime(); }
    AnimatorRuntimeHold(const AnimatorRuntimeHold&) = delete;
    AnimatorRuntimeHold& operator=(const AnimatorRuntimeHold&) = delete;

private:
    AnimatorComponent& animator;
};

} // namespace vireo

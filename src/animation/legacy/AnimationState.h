#pragma once
// AnimationState: the playback state of one clip inside a SimpleAnimationComponent -- how far the clip has
// played (an absolute time in double precision and the wrapped float time that is sampled), how fast, how
// strongly it contributes, on which layer, how it wraps, whether it fades, and the cursor of the next
// animation event. The component owns its states; scripts reach a state through a managed wrapper whose
// garbage-collector handle the state keeps.

#include "core/containers/DynamicArray.h"
#include "core/containers/ListNode.h"
#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

class AnimationClipAsset;
struct AnimationEvent;
class AnimationState;
class Component;
class KeyframeCurveBase;
class Transform;

// Wrap modes of a state.
inline constexpr int32_t kWrapDefault = 0;
inline constexpr int32_t kWrapOnce = 1;
inline constexpr int32_t kWrapLoop = 2;
inline constexpr int32_t kWrapPingPongMode = 4;
inline constexpr int32_t kWrapClampForever = 8;

// Blend modes of a state.
inline constexpr int32_t kBlendModeBlend = 0;
inline constexpr int32_t kBlendModeAdditive = 1;

// AnimationState::flags.
inline constexpr uint32_t kStateFading = 0x1;
inline constexpr uint32_t kStateEnabled = 0x2;
inline constexpr uint32_t kStateStopWhenFaded = 0x4;
inline constexpr uint32_t kStateQueuedCopy = 0x8;
inline constexpr uint32_t kStateOwnsCurves = 0x10;
inline constexpr uint32_t kStateFadeOutStarted = 0x20;
inline constexpr uint32_t kStateDestroyPending = 0x40;
inline constexpr uint32_t kStateHasEvents = 0x80;
inline constexpr uint32_t kStateIsCopy = 0x100;
inline constexpr uint32_t kStateEventSearch = 0x200;
inline constexpr uint32_t kStateEventsDone = 0x400;
inline constexpr uint32_t kStateEventBits = kStateEventSearch | kStateEventsDone;

// AnimationState::dirtyFlags (and the component's): rebuild the curve targets; re-sort the states.
inline constexpr uint32_t kStateDirtyCurveTargets = 0x1;
inline constexpr uint32_t kStateDirtyOrder = 0x2;

// Weights at or below this take no part; shared by every weight test of the component.
inline constexpr double kWeightEpsilon = 0.0001;
// A fade at or below this length completes in one advance (its speed is the difference times the factor).
inline constexpr double kFadeLengthThreshold = 0.0001;
inline constexpr double kInstantFadeFactor = 100000.0;
// A fade speed this close to zero is replaced by the minimum, so that the fade still ends.
inline constexpr double kZeroFadeSpeed = 0.0;
inline constexpr float kMinimumFadeSpeed = 0.00001f;
// The weight a stopped state is sampled with once more in the frame it stopped: alone it still shows its
// last pose in full (weights are normalised per property), beside other states it barely shows.
inline constexpr float kFinalSampleWeight = 0.001f;

// The report of a wrap mode the time advance does not know.
inline constexpr char kUnknownWrapModeMessage[] = "Animation state has an unknown wrap mode";

struct AnimationStateListNode : ListNode {
    AnimationState* owner = nullptr;
};

// The wrapped time of t in [range.x, range.y) for a wrap mode.
float wrapTime(float t, const Vector2& range, int32_t mode);
double repeatTimeDouble(double t, double start, double stop);

class AnimationState {
public:
    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void init(const char* stateName, AnimationClipAsset* stateClip, double creationTime, int32_t mode,
              bool isCopy);
    // Everything the state holds, before it is freed: the clip link, the mask, the owned curve array and
    // the script wrapper's pointer to this state (scripts holding it then see a null state).
    void teardown();

    // ---- curves (one pointer per entry of the component's curve-target table) ----
    void allocateCurves(size_t count);
    void shareCurves(const AnimationState& other);
    void releaseCurves();

    // ---- weights and fades ----
    void startFade(float target, float length, bool stopWhenFaded);
    void setWeightImmediate(float value, bool stopWhenFaded);
    void setFadeOutLength(float length) { fadeOutLength = length; }
    bool advanceFade(float delta, bool force);
    bool updateFade(float delta);
    void updateWrapBoundary();

    // ---- playback values ----
    void setEnabled(bool flag);
    void setTime(double seconds);
    void setWrapMode(int32_t mode);
    void setSpeed(float value);
    void stop();
    void beginFinalSample();
    void endFinalSample();

    // ---- time advance and events ----
    // Advances to now; true when a fade stopped the state in this advance.
    bool advance(double now, Component& component);
    // Fires the due events from the cursor up to limit in the direction; false when an event's method set
    // the time or reversed the speed (the firing then stops).
    bool fireEvents(float limit, bool forward, Component& component, float referenceTime, double timeBase,
                    bool reversed);

    // ---- mask transforms ----
    void addMaskTransform(Transform* transform, bool recursive);
    void removeMaskTransform(Transform* transform);
    bool affectsTransform(Transform* transform) const;

    bool isEnabled() const { return (flags & kStateEnabled) != 0; }
    bool hasFlag(uint32_t flag) const { return (flags & flag) != 0; }
    void setFlag(uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
    Vector2 range() const { return {rangeStart, rangeStop}; }
    float getLength() const { return rangeStop - rangeStart; }

    uint32_t scriptHandle = 0;
    void** curves = nullptr;
    float weight = 0.0f;
    float wrappedTime = 0.0f;
    double time = 0.0;
    double lastUpdateTime = 0.0;
    int32_t layer = 0;
    float speed = 1.0f;
    float effectiveSpeed = 1.0f;
    float wrapBoundary = 0.0f;
    float fadeOutLength = 0.0f;
    float targetWeight = 0.0f;
    uint32_t flags = 0;
    int32_t eventIndex = -1;
    uint32_t dirtyFlags = 0;
    int32_t wrapMode = 0;
    int32_t blendMode = 0;
    float fadeSpeed = 0.0f;
    float savedWrappedTime = 0.0f;
    float savedWeight = 0.0f;
    float rangeStart = 0.0f;
    float rangeStop = 0.0f;
    AnimationClipAsset* clip = nullptr;
    AnimationStateListNode clipListNode;
    String name;
    String sourceStateName;
    TreeMap<int32_t, bool, kMemLabelAnimation> maskTransforms;

private:
    bool advanceLoop(float& t, Component& component);
    bool advancePingPong(float& t, double timeBefore, bool forward, Component& component);
    int32_t findEventFrom(float from, bool forward) const;
    // Forward, the index of the first event later than limit (the event count when none is); backward,
    // of the last event earlier than limit (-1 when none is).
    int32_t findEventBeyond(float limit, bool forward) const;
    // The cursor after a method turned the playback round on the event at eventTime.
    void resumeAfterTurnedEvent(const DynamicArray<AnimationEvent>& walked, float eventTime, bool forward);
};

// The frame time of the time manager (0 without one).
double getLegacyAnimationFrameTime();

} // namespace vireo

#pragma once
// AnimationClipAsset (class 74): the playable animation. Per animated object path it holds rotation,
// position and scale curves, float curves of any other property, object-reference curves and a time-sorted
// list of events, with its sample rate, wrap mode and bounds. A legacy clip (type 1) is played by the older
// component and edited by scripts; a clip for the animator (types 2 and 3) carries a prebuilt runtime
// constant and a table of compiled bindings.
//
// Stored form (version 4): the name, animation type, compressed-rotations flag, auxiliary flag (then
// alignment), rotation curves, compressed rotation curves (one of the two lists is empty, as the flag
// says), position, scale, float and object-reference curves, sample rate, wrap mode, bounds, the runtime
// constant's size and the constant, the compiled bindings (binding keys, then referenced objects) and the
// events. Damaged counts are refused before anything is sized; the constant's stored size sizes its first
// arena block only when the stream can hold that much.
//
// Every change of the curves or events ends with the change notice: users told, the cached range reset,
// the clip-changed hook called (curve edits also drop the runtime data).

#include "animation/binding/PropertyBindingKey.h"
#include "animation/clips/BlobArena.h"
#include "animation/clips/ClipCurveRecords.h"
#include "animation/clips/ClipRuntimeConstant.h"
#include "animation/clips/MotionAsset.h"
#include "core/containers/DynamicArray.h"
#include "core/containers/ListNode.h"
#include "math/Bounds.h"
#include "math/Vector.h"
#include "serialize/ObjectTransfer.h"

#include <cstdint>

namespace vireo {

inline constexpr int32_t kClipTypeLegacy = 1;
inline constexpr int32_t kClipTypeAnimator = 2;
inline constexpr int32_t kClipTypeAnimatorHuman = 3;
inline constexpr int32_t kAnimationClipVersion = 4;
inline constexpr float kDefaultClipSampleRate = 60.0f;

// Attribute names of the transform channels (two variants each; a last character x, y, z or w picks a
// component).
inline constexpr char kRotationAttributeName[] = "localRotation";
inline constexpr char kRotationAttributeShortName[] = "rotation";
inline constexpr char kPositionAttributeName[] = "localPosition";
inline constexpr char kPositionAttributeShortName[] = "position";
inline constexpr char kScaleAttributeName[] = "localScale";
inline constexpr char kScaleAttributeShortName[] = "scale";

struct ClipCompiledBindings {
    ClipCompiledBindings() : bindings(kMemLabelScriptHandlers), objects(kMemLabelScriptHandlers) {}
    PropertyBindingKeyArray bindings;
    DynamicArray<ObjectReference> objects;
};

struct ClipStatistics {
    uint32_t constantSize = 0;
    uint32_t positionBindings = 0;
    uint32_t rotationBindings = 0;
    uint32_t scaleBindings = 0;
    uint32_t animatorParameterBindings = 0;
    uint32_t floatBindings = 0;
    uint32_t objectReferenceBindings = 0;
    uint32_t totalBindings = 0;
    uint32_t curveFloatCount = 0;
    uint32_t curveScalarWord = 0;
    uint32_t curveTailWord = 0;
};

class AnimationClipAsset;
// Called with the clip and its state list by every change notice and after load, and with no clip when a
// clip is destroyed; the older component installs it.
using ClipChangedHook = int (*)(AnimationClipAsset* clip, ListNode* stateList);
void installClipChangedHook(ClipChangedHook hook);

class AnimationClipAsset : public MotionAsset {
public:
    static constexpr int32_t kClassId = 74;
    static constexpr char kClassName[] = "AnimationClip";

    AnimationClipAsset(MemoryLabel label, ObjectCreationMode mode);
    ~AnimationClipAsset() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- curve set ----
    bool isAnimatorClip() const {
        return animationType == kClipTypeAnimator || animationType == kClipTypeAnimatorHuman;
    }
    ClipRuntimeConstant* getRuntimeConstant() const;
    // (start, stop) of every curve and event; (0, 1) for a clip without any.
    Vector2 getRange();
    float getLength();
    bool hasEvents() const { return !events.empty(); }
    // Calls fire for every event the interval (from, to] crosses (from 0: an event at 0 too); a wrapped
    // interval (to < from) fires those after from, then those before to. Events added by a firing event's
    // method are seen only by later calls: the walk runs over the list as it was.
    template <typename Fire> void fireEvents(float from, float to, Fire&& fire);
    void getStatistics(ClipStatistics& out) const;
    int alignQuaternionSigns();
    void awake(int32_t mode) override;
    // The load-time check: a type outside 1-3 becomes a legacy clip without runtime data; a wrap mode that
    // is none of the known ones is reported here, once, and replaced by the player's default; a curve with
    // a key time that is no finite number is dropped, with one report for the clip.
    void validateAfterLoad();
    void validate() override { validateAfterLoad(); }
    void releaseRuntimeData();
    static void completeBindingsFromConstant(const ClipRuntimeConstant* constant,
                                             PropertyBindingKeyArray& out);

    // ---- editing (legacy clips) ----
    // A non-null curve sets the property's curve, null removes it.
    void setCurveByPath(const char* path, int32_t classId, ObjectReference script, const char* attribute,
                        const KeyframeCurve* curve);
    void clearCurves();
    void addEvent(const AnimationEvent& event);
    void announceChange(bool dropRuntimeData);

    void setSampleRate(float rate) { sampleRate = rate; }
    void decompressRotationCurves(const DynamicArray<CompressedRotationCurveRecord>& list);
    void compressRotationCurves(DynamicArray<CompressedRotationCurveRecord>& out);

    BlobArena blockAllocator;
    ListNode stateList;
    float sampleRate = kDefaultClipSampleRate;
    bool compressedRotations = false;
    bool auxiliaryFlag = true;
    int32_t wrapMode = 0;
    DynamicArray<QuaternionCurveRecord> rotationCurves;
    DynamicArray<Vector3CurveRecord> positionCurves;
    DynamicArray<Vector3CurveRecord> scaleCurves;
    DynamicArray<FloatCurveRecord> floatCurves;
    DynamicArray<ObjectReferenceCurveRecord> objectReferenceCurves;
    DynamicArray<AnimationEvent> events;
    int32_t animationType = kClipTypeLegacy;
    ClipRuntimeConstant* runtimeConstant = nullptr;
    uint32_t runtimeConstantSize = 0;
    ClipCompiledBindings compiledBindings;
    Vector2 cachedRange{0.0f, 0.0f};
    CenterExtentBox bounds{Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f}};

private:
    template <typename Kind> void transferRotationCurves(Kind& kind);
    void dropCurvesWithBadKeyTimes();
    template <typename Kind> void transferConstant(Kind& kind);
    void resetCachedRange();
};

template <typename Fire> void AnimationClipAsset::fireEvents(float from, float to, Fire&& fire) {
    if (from == to || events.empty()) {
        return;
    }
    // A copy of the list: a method may add events (reallocating the list) while its event fires.
    DynamicArray<AnimationEvent> snapshot(events);
    if (to > from) {
        size_t i = 0;
        if (from == 0.0f && snapshot[0].time == 0.0f) {
            fire(snapshot[0]);
            i = 1;
        }
        for (; i < snapshot.size(); ++i) {
            if (snapshot[i].time > from && snapshot[i].time <= to) {
                fire(snapshot[i]);
            }
        }
        return;
    }
    for (AnimationEvent& event : snapshot) {
        if (event.time > from) {
            fire(event);
        }
    }
    for (AnimationEvent& event : snapshot) {
        if (event.time < to) {
            fire(event);
        }
    }
}

void registerAnimationClipAssetClass();
void registerAnimationClipAssetCallbacks();

} // namespace vireo

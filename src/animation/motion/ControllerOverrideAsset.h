#pragma once
// ControllerOverrideAsset (class 221): plays another controller with some of its clips replaced. It names
// the controller and keeps (source clip, override clip) pairs in insertion order, at most one per source
// clip; to the animator it answers the controller's runtime constant, the clip list with the overrides
// applied and a motion binding table built from the two, cached until the controller or a motion changes.
//
// Stored form: the named-asset part, the controller reference, then the pairs (a count, then each pair's
// source and override references). A controller that leads back to the override (itself, or overrides
// naming each other) is refused when set and cleared with a report at load. The pairs are the user's data:
// they are kept when the controller is missing or has no runtime constant (no table is built then).

#include "animation/animator/AnimationControllerBase.h"
#include "animation/motion/MotionBindingTable.h"

#include <cstdint>

namespace vireo {

struct ClipOverridePair {
    ObjectReference sourceClip;
    ObjectReference overrideClip;
};

class ControllerOverrideAsset : public AnimationControllerBase {
public:
    static constexpr int32_t kClassId = 221;
    static constexpr char kClassName[] = "ClipOverrideController";

    ControllerOverrideAsset(MemoryLabel label, ObjectCreationMode mode);
    ~ControllerOverrideAsset() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    void awake(int32_t mode) override;

    // ---- controller queries ----
    // The overridden controller's (null when it does not resolve).
    const ControllerBlob* getControllerBlob() override;
    const ControllerConstant* getRuntimeConstant() override;
    MotionBindingTable* getMotionBindingTable() override;
    void getEffectiveClips(DynamicArray<ObjectReference>& out) override;
    String getNameForId(uint32_t id) override;
    void getLinkedMotions(DynamicArray<ObjectReference>& out) override;
    void rebuildMotionBindingTable() override;
    void releaseMotionBindingTable() override;

    // ---- overrides ----
    ObjectReference getController() const { return controller; }
    void setController(ObjectReference reference);
    void getSourceClips(DynamicArray<ObjectReference>& out);
    // Each clip of the controller replaced by its pair's override as stored (0 and unresolvable included).
    void getMappedClips(DynamicArray<ObjectReference>& out);
    ObjectReference findSourceClipByName(const char* name);
    // The override of the named source clip: with effective set, the override when it resolves, else the
    // source clip; without, the override as stored. 0 for a clip without a pair or a name not found.
    ObjectReference getOverrideByName(const char* name, bool effective);
    ObjectReference getOverrideForClip(ObjectReference clip, bool effective);
    void setOverrideByName(const char* name, ObjectReference override);
    void setOverrideForClip(ObjectReference clip, ObjectReference override);

    ObjectReference controller;
    DynamicArray<ClipOverridePair> clipOverrides;
    MotionBindingTable* motionBindingTable = nullptr;
    LabeledAnimationAllocator setAllocator;
    UserLink controllerLink;

private:
    AnimationControllerBase* resolveController();
    // True when the reference, followed through the controllers of the overrides it leads to, comes back
    // to this override or runs in a loop: such a controller would make every query recurse for ever.
    bool chainReturnsHere(ObjectReference reference);
    void reportControllerLoop(ObjectReference reference, const char* outcome);
    const ClipOverridePair* findPair(ObjectReference source) const;
};

void registerControllerOverrideAssetClass();
// Both change messages release the cached table.
void registerControllerOverrideMessages();
void registerControllerOverrideAssetCallbacks();

} // namespace vireo

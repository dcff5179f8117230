#pragma once
// AnimationControllerAsset (class 91): the controller an animator plays. It owns the controller's constant
// data (a ControllerBlob tree in an arena of its own), the byte size the arena reserves before the tree is
// read, the texts of the identifiers the tree names by hash and the motion assets (clips) the tree's motion
// indices name, in index order. The clip binding table is built from the tree and the clips on request, once.
//
// Users are told with kControllerChangedMessage when the controller goes away (first while the tree still
// exists) and whenever one of its clips changes.
//
// Stored form: the named-asset fields, controllerSize, the tree (ControllerRecords.h), the name map, the
// clip references (a count, then each reference), alignment to 4. A tree whose stored counts, indices or
// links are damaged (a truncated stream, arrays that disagree in count, state, graph, child or motion
// indices out of range) is reported and dropped: the asset then has no tree and plays nothing. A stored
// controllerSize sizes the arena only when the stream could have described that much.

#include "animation/animator/AnimationControllerBase.h"
#include "animation/binding/HashNameMap.h"
#include "animation/clips/BlobArena.h"
#include "animation/controller/ControllerRecords.h"

#include <cstdint>

namespace vireo {

class AnimationControllerAsset : public AnimationControllerBase {
public:
    static constexpr int32_t kClassId = 91;
    static constexpr char kClassName[] = "AnimatorController";
    static constexpr int32_t kTransferVersion = 2;

    AnimationControllerAsset(MemoryLabel label, ObjectCreationMode mode);
    // Tells the users while the tree still exists, then releases the names, the arena and the clips.
    ~AnimationControllerAsset() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- controller queries ----
    const ControllerBlob* getControllerBlob() const { return controller; }
    const ControllerBlob* getControllerBlob() override { return controller; }
    // The view of the tree that the motion binding code reads (layer masks, parameter ids), made in the
    // arena on first use; null without a tree.
    const ControllerConstant* getRuntimeConstant() override;
    // Builds the clip binding table at first request (buildClipBindings); null without a tree.
    MotionBindingTable* getMotionBindingTable() override;
    void getEffectiveClips(DynamicArray<ObjectReference>& out) override { getAnimationClips(out); }
    // The text stored for the hash, or an empty string.
    String getNameForId(uint32_t id) override;
    void getLinkedMotions(DynamicArray<ObjectReference>& out) override { getAnimationClips(out); }
    void getAnimationClips(DynamicArray<ObjectReference>& out) override;

    // When the table is not built and the tree exists: prepares, then builds the table from the tree and
    // the clips in the arena. Nothing otherwise, so the table is built at most once.
    void buildClipBindings();
    // Relinks the dependency list to the users lists of every clip that resolves (ids 0 and unresolvable
    // ids are skipped).
    void rebuildDependencies();

    DynamicArray<ObjectReference> animationClips;
    BlobArena arena;
    ControllerBlob* controller = nullptr;
    uint32_t controllerSize = 0;
    MotionBindingTable* clipBindings = nullptr;
    HashNameMap names;

private:
    template <typename Kind> void transferBlob(Kind& kind);
    void checkBlobAfterRead(bool streamFailed);
    void dropBlob();

    ControllerConstant* constantView = nullptr;
};

// The view of a controller tree that the motion binding code reads (layer masks, parameter ids), every
// record from allocator; null when an allocation fails.
ControllerConstant* buildControllerConstantView(const ControllerBlob& controller,
                                                AnimationAllocator& allocator);

void registerAnimationControllerAssetClass();
void registerAnimationControllerAssetCallbacks();

} // namespace vireo

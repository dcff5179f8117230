#pragma once
// AnimationControllerBase (class 93, abstract): the base of the assets an animator plays. It keeps the
// objects that use the controller in one user list and links the user lists of the motions it drives in a
// second; on destruction it tells its users with kControllerChangedMessage and clears both. It stores
// nothing beyond the named-asset part. Its controller queries are answered by the concrete controllers.

#include "animation/animator/ClipSetRecords.h"
#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/objects/ObjectReference.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/NamedAsset.h"
#include "world/entities/UserList.h"

#include <cstdint>

namespace vireo {

struct ControllerBlob;
struct MotionBindingTable;

extern const MessageIdentifier kControllerChangedMessage;

class AnimationControllerBase : public NamedAsset {
public:
    static constexpr int32_t kClassId = 93;
    static constexpr char kClassName[] = "AnimationControllerBase";

    AnimationControllerBase(MemoryLabel label, ObjectCreationMode mode);
    ~AnimationControllerBase() override;
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- controller queries ----
    // The compiled controller an animator plays: its own, or for an override the controller it overrides.
    virtual const ControllerBlob* getControllerBlob() { return nullptr; }
    virtual const ControllerConstant* getRuntimeConstant() { return nullptr; }
    virtual MotionBindingTable* getMotionBindingTable() { return nullptr; }
    virtual void getEffectiveClips(DynamicArray<ObjectReference>& out) { out.clear(); }
    virtual String getNameForId(uint32_t id) {
        (void)id;
        return String();
    }
    virtual void prepare() {}
    virtual void getLinkedMotions(DynamicArray<ObjectReference>& out) { out.clear(); }
    virtual void rebuildMotionBindingTable() {}
    virtual void releaseMotionBindingTable() {}
    // The controller's own clip list.
    virtual void getAnimationClips(DynamicArray<ObjectReference>& out) { out.clear(); }

    UserList users;
    UserList motionLinks;
};

// Sends message to every user of the controller, last first.
void notifyAssetUsers(AnimationControllerBase& asset, const MessageIdentifier& message);
void registerAnimationControllerBaseClass();

} // namespace vireo

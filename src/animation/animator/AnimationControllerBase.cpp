/*
 * Ties both user lists to the controller at construction, announces its destruction through
 * notifyAssetUsers before either list is emptied, and hands serialization straight to NamedAsset.
 * Class registration makes sure the parent's record exists before adding its own.
 */
#include "animation/animator/AnimationControllerBase.h"

#include "core/objects/ClassRegistry.h"

namespace vireo {

const MessageIdentifier kControllerChangedMessage("OnControllerChanged", kMessageDefaultFlags,
                                                  kMessageParameterNone);

AnimationControllerBase::AnimationControllerBase(MemoryLabel label, ObjectCreationMode mode)
    : NamedAsset(label, mode), users(this, kMemLabelScriptHandlers),
      motionLinks(this, kMemLabelScriptHandlers) {}

AnimationControllerBase::~AnimationControllerBase() {
    // The users have to be told while the list still holds them. Derived parts are already
    // destroyed at this point, so a user that calls a controller query from its handler gets this
    // class's empty default.
    notifyAssetUsers(*this, kControllerChangedMessage);
    users.clear();
    motionLinks.clear();
}

template <typename Kind> void AnimationControllerBase::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(AnimationControllerBase, AnimationControllerBase::kClassName);

void notifyAssetUsers(AnimationControllerBase& asset, const MessageIdentifier& message) {
    asset.users.notifyUsers(message);
}

void registerAnimationControllerBaseClass() {
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(AnimationControllerBase::kClassId, NamedAsset::kClassId,
                   AnimationControllerBase::kClassName, static_cast<int32_t>(sizeof(AnimationControllerBase)),
                   nullptr, true);
}

} // namespace vireo

/*
 * Builds a motion's user list, empties it on destruction, and registers the class.
 */
#include "animation/clips/MotionAsset.h"

#include "core/objects/ClassRegistry.h"

namespace vireo {

const MessageIdentifier kMotionChangedMessage("OnMotionChanged", kMessageDefaultFlags, kMessageParameterNone);

MotionAsset::MotionAsset(MemoryLabel label, ObjectCreationMode mode)
    : NamedAsset(label, mode), users(this, kMemLabelScriptHandlers) {}

MotionAsset::~MotionAsset() {
    users.clear();
}

void registerMotionAssetClass() {
    // The new record names the base class as its parent, so the base is registered first if it has
    // no record yet.
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(MotionAsset::kClassId, NamedAsset::kClassId, MotionAsset::kClassName,
                   static_cast<int32_t>(sizeof(MotionAsset)), nullptr, true);
}

} // namespace vireo

#include "animation/clips/MotionAsset.h"

#include "core/objects/ClassRegistry.h"

namespace vireo {

const MessageIdentifier kMotionChangedMessage("OnMotionChanged", kMessageDefaultFlags, kMessageParameterNone);

MotionAsset::MotionAsset(MemoryLabel label, ObjectCreationMode mode)
    : NamedAsset(label, mode), users(kMemLabelScriptHandlers) {}

MotionAsset::~MotionAsset() = default;

void MotionAsset::addUser(Object* user) {
    for (Object* present : users) {
        if (present == user) {
            return;
        }
    }
    users.pushBack(user);
}

void MotionAsset::removeUser(Object* user) {
    for (size_t i = 0; i < users.size(); ++i) {
        if (users[i] == user) {
            users[i] = users.back();
            users.popBack();
            return;
        }
    }
}

void MotionAsset::notifyUsers() {
    size_t i = users.size();
    while (i > 0) {
        --i;
        if (i >= users.size()) {
            // Users left during an earlier delivery.
            i = users.size();
            continue;
        }
        sendMessageToComponent(users[i], kMotionChangedMessage, nullptr);
    }
}

void registerMotionAssetClass() {
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(MotionAsset::kClassId, NamedAsset::kClassId, MotionAsset::kClassName,
                   static_cast<int32_t>(sizeof(MotionAsset)), nullptr, true);
}

} // namespace vireo

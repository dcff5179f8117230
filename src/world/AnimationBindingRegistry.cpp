#include "world/AnimationBindingRegistry.h"

namespace vireo {

namespace {

int64_t animationBindingKey(int32_t classId, int32_t bindingKind) {
    return (static_cast<int64_t>(classId) << 32) | static_cast<uint32_t>(bindingKind);
}

} // namespace

void AnimationBindingRegistry::registerCustomBinding(int32_t classId, int32_t bindingKind,
                                                     AnimationBindingHandler* handler) {
    const int64_t key = animationBindingKey(classId, bindingKind);
    if (handler == nullptr) {
        handlers.erase(key);
    } else {
        handlers[key] = handler;
    }
}

AnimationBindingHandler* AnimationBindingRegistry::findCustomBinding(int32_t classId,
                                                                     int32_t bindingKind) const {
    const auto found = handlers.find(animationBindingKey(classId, bindingKind));
    return found != handlers.end() ? found->second : nullptr;
}

AnimationBindingRegistry& getAnimationBindingRegistry() {
    static AnimationBindingRegistry registry;
    return registry;
}

} // namespace vireo

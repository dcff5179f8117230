/*
 * Keeps one static table of module pointers and two static source addresses, with free functions
 * to read and replace them. A setter just overwrites the pointer, so passing null empties a slot.
 * The colour-space query reads through the two addresses at the time of the call instead of
 * caching, so the value behind a published address must stay alive until null is published.
 */
#include "math/ModuleInterfaceSlots.h"

namespace vireo {

namespace {

// Zero-initialised static storage, so every slot reads null until it is set.
ModuleInterfaceSlots s_moduleInterfaceSlots = {};
const int32_t* s_colorSpaceSetting = nullptr;
const uint8_t* s_srgbFramebufferCapability = nullptr;

} // namespace

AnimationModuleInterface* getAnimationModuleInterface() {
    return s_moduleInterfaceSlots.animation;
}
void setAnimationModuleInterface(AnimationModuleInterface* module) {
    s_moduleInterfaceSlots.animation = module;
}
PhysicsModuleInterface* getPhysicsModuleInterface() {
    return s_moduleInterfaceSlots.physics;
}
void setPhysicsModuleInterface(PhysicsModuleInterface* module) {
    s_moduleInterfaceSlots.physics = module;
}
PhysicsQueryInterface* getPhysicsQueryInterface() {
    return s_moduleInterfaceSlots.physicsQuery;
}
void setPhysicsQueryInterface(PhysicsQueryInterface* module) {
    s_moduleInterfaceSlots.physicsQuery = module;
}
TerrainModuleInterface* getTerrainModuleInterface() {
    return s_moduleInterfaceSlots.terrain;
}

// Returns its argument, so the installing call can be used within an expression.
TerrainModuleInterface* setTerrainModuleInterface(TerrainModuleInterface* module) {
    s_moduleInterfaceSlots.terrain = module;
    return module;
}

AudioModuleInterface* getAudioModuleInterface() {
    return s_moduleInterfaceSlots.audio;
}
void setAudioModuleInterface(AudioModuleInterface* module) {
    s_moduleInterfaceSlots.audio = module;
}
FrameTimingInterface* getFrameTimingInterface() {
    return s_moduleInterfaceSlots.frameTiming;
}
Physics2DModuleInterface* getPhysics2DModuleInterface() {
    return s_moduleInterfaceSlots.physics2D;
}
void setPhysics2DModuleInterface(Physics2DModuleInterface* module) {
    s_moduleInterfaceSlots.physics2D = module;
}
AnimatorModuleInterface* getAnimatorModuleInterface() {
    return s_moduleInterfaceSlots.animator;
}
void setAnimatorModuleInterface(AnimatorModuleInterface* module) {
    s_moduleInterfaceSlots.animator = module;
}

void setColorSpaceSettingSource(const int32_t* setting) {
    s_colorSpaceSetting = setting;
}
void setSRGBFramebufferCapabilitySource(const uint8_t* capability) {
    s_srgbFramebufferCapability = capability;
}

int32_t getActiveColorSpace() {
    if (s_colorSpaceSetting == nullptr) {
        return kColorSpaceUnknown;
    }
    // The setting counts only while the capability byte is non-zero: setting 1 gives 1 with byte
    // 1, but 0 with byte 0 or no byte at all.
    if (s_srgbFramebufferCapability != nullptr && *s_srgbFramebufferCapability != 0) {
        return *s_colorSpaceSetting;
    }
    return kColorSpaceGamma;
}

void doNothing() {}

} // namespace vireo

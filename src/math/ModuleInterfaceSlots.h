#pragma once
// Process-wide slots through which the optional modules publish one interface object each, so that
// other code can use a module when it is present and skip it when it is not. Every reader tests the
// pointer for null before each use. The slots own nothing: the installing module creates the object
// and clears the slot at its shutdown. No lock protects them: modules install at start-up and
// shutdown, frames only read.

#include <cstdint>

namespace vireo {

// Interface classes are defined by their modules.
class AnimationModuleInterface;
class PhysicsModuleInterface;
class PhysicsQueryInterface;
class TerrainModuleInterface;
class AudioModuleInterface;
class FrameTimingInterface;
class Physics2DModuleInterface;
class AnimatorModuleInterface;

struct ModuleInterfaceSlots {
    AnimationModuleInterface* animation;
    PhysicsModuleInterface* physics;
    PhysicsQueryInterface* physicsQuery;
    TerrainModuleInterface* terrain;
    AudioModuleInterface* audio;
    FrameTimingInterface* frameTiming;
    Physics2DModuleInterface* physics2D;
    AnimatorModuleInterface* animator;
};

AnimationModuleInterface* getAnimationModuleInterface();
void setAnimationModuleInterface(AnimationModuleInterface* module);
PhysicsModuleInterface* getPhysicsModuleInterface();
void setPhysicsModuleInterface(PhysicsModuleInterface* module);
PhysicsQueryInterface* getPhysicsQueryInterface();
void setPhysicsQueryInterface(PhysicsQueryInterface* module);
TerrainModuleInterface* getTerrainModuleInterface();
TerrainModuleInterface* setTerrainModuleInterface(TerrainModuleInterface* module);
AudioModuleInterface* getAudioModuleInterface();
void setAudioModuleInterface(AudioModuleInterface* module);
// Nothing in the program sets it: the frame always runs the engine's own frame timing.
FrameTimingInterface* getFrameTimingInterface();
// The 2D physics module's world while it runs; the frame's 2D physics hooks call it.
Physics2DModuleInterface* getPhysics2DModuleInterface();
void setPhysics2DModuleInterface(Physics2DModuleInterface* module);
AnimatorModuleInterface* getAnimatorModuleInterface();
void setAnimatorModuleInterface(AnimatorModuleInterface* module);

// Colour-space codes: 1 is linear, every other value gamma.
inline constexpr int32_t kColorSpaceUnknown = -1;
inline constexpr int32_t kColorSpaceGamma = 0;
inline constexpr int32_t kColorSpaceLinear = 1;

// The application settings publish the address of their colour-space setting while they exist and
// null when they are destroyed.
void setColorSpaceSettingSource(const int32_t* setting);
// The graphics device library publishes the address of the device's sRGB framebuffer capability (a
// non-zero byte: it can write them) while a device is installed, and null when none is.
void setSRGBFramebufferCapabilitySource(const uint8_t* capability);
// -1 before the application settings exist; 0 without a device or when the device cannot write sRGB
// framebuffers; otherwise the colour-space setting. Both sources are read at every call.
int32_t getActiveColorSpace();

// The shared no-op callback.
void doNothing();

} // namespace vireo

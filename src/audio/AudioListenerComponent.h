#pragma once
// AudioComponentBase (class 180), the abstract base of the listener and the source, and
// AudioListenerComponent (class 81): the ears of the scene. While enabled the listener is registered with
// the audio manager, hands the engine its entity's position, velocity and orientation every frame (or
// every fixed step when the entity moves under physics) and puts the DSP units of the filter components
// and scripted filters on its entity into the manager's effects group.

#include "audio/AudioLinks.h"
#include "math/Vector.h"
#include "serialize/ObjectTransfer.h"
#include "world/EnableableComponent.h"

#include <cstdint>

namespace vireo {

// Update modes: not yet decided, in the fixed step (physics moves the entity), in the frame.
inline constexpr int32_t kAudioUpdateModeUndecided = 0;
inline constexpr int32_t kAudioUpdateModeFixedStep = 1;
inline constexpr int32_t kAudioUpdateModeFrame = 2;
// The class of rigid bodies, whose entities (and their children) move in the fixed step.
inline constexpr int32_t kRigidBodyClassId = 54;
// The fallback directions when a rotated axis cannot be normalised.
inline constexpr Vector3 kListenerForwardFallback{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 kListenerUpFallback{0.0f, 1.0f, 0.0f};

class AudioComponentBase : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 180;
    static constexpr char kClassName[] = "AudioBehaviour";

    AudioComponentBase(MemoryLabel label, ObjectCreationMode mode) : EnableableComponent(label, mode) {
        enabled = true;
    }
    int32_t getClassId() const override { return kClassId; }

    // The manager's per-frame and fixed-step passes.
    virtual void frameUpdate() {}
    virtual void fixedStepUpdate() {}
};

class AudioListenerComponent : public AudioComponentBase {
public:
    static constexpr int32_t kClassId = 81;
    static constexpr char kClassName[] = "AudioListener";

    AudioListenerComponent(MemoryLabel label, ObjectCreationMode mode);
    ~AudioListenerComponent() override;
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    void frameUpdate() override;
    void fixedStepUpdate() override;
    void applyFilterChain();
    void releaseFilterUnits();
    void updateVelocity();

    Vector3 lastPosition{0.0f, 0.0f, 0.0f};
    int32_t updateMode = kAudioUpdateModeUndecided;
    AudioListLink managerLink{this};

protected:
    void onEnable() override;
    void onDisable() override;

private:
    void decideUpdateMode();
};

void registerAudioComponentBaseClass();
void registerAudioListenerClass();
// The handler of the component-added message for class 81 (re-applies the chain).
void registerAudioListenerMessageHandler();

} // namespace vireo

#pragma once
// ReverbZoneComponent (class 167): a region of environmental reverberation. It owns one engine 3D reverb
// placed at its entity with an inner and an outer distance, described by one of 27 presets or by its own
// parameters, and hands the engine the 80-byte property record. How zones are weighed by the listener's
// distance is the engine's.

#include "audio/AudioLinks.h"
#include "serialize/ObjectTransfer.h"
#include "world/EnableableComponent.h"

#include <cstdint>

namespace vireo {

class AudioEngineReverb;
struct AudioReverbSettings;

inline constexpr float kZoneDefaultInner = 10.0f;
inline constexpr float kZoneDefaultOuter = 15.0f;
inline constexpr float kMinDecayTime = 0.1f;
inline constexpr float kMaxDecayTime = 20.0f;
inline constexpr float kMaxDecayHighRatio = 2.0f;
inline constexpr float kMaxReflectionsDelay = 0.3f;
inline constexpr float kMinHighReference = 1000.0f;
inline constexpr float kMaxHighReference = 20000.0f;
inline constexpr float kMaxDiffusion = 100.0f;
inline constexpr int32_t kZoneLevelFloor = -10000;
inline constexpr int32_t kZoneReflectionsMaximum = 1000;
inline constexpr int32_t kZoneReverbMaximum = 2000;
// The zone's default preset.
inline constexpr int32_t kZoneDefaultPreset = 1;

class ReverbZoneComponent : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 167;
    static constexpr char kClassName[] = "ReverbZone";

    ReverbZoneComponent(MemoryLabel label, ObjectCreationMode mode);
    ~ReverbZoneComponent() override;
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    AudioReverbSettings buildProperties(int32_t presetIndex) const;
    void applyPreset();
    void setPreset(int32_t value);
    void validateRanges();
    void pushToEngine();
    void setInnerDistance(float value);
    void setOuterDistance(float value);
    float getInnerDistance() const { return innerDistance; }
    // The property setters of the bindings: store the raw value, validate, push.
    template <typename T> void setProperty(T ReverbZoneComponent::*field, T value) {
        this->*field = value;
        validateRanges();
        pushToEngine();
    }
    void enableReverb();
    void releaseReverb();
    void frameUpdate();

    void validate() override { validateRanges(); }
    void reset() override;
    void awake(int32_t mode) override;

    float innerDistance = kZoneDefaultInner;
    float outerDistance = kZoneDefaultOuter;
    int32_t preset = kZoneDefaultPreset;
    int32_t roomLevel = 0;
    int32_t roomHighLevel = 0;
    int32_t roomLowLevel = 0;
    float decayTime = 1.0f;
    float decayHighRatio = 1.0f;
    int32_t reflectionsLevel = 0;
    float reflectionsDelay = 0.0f;
    int32_t reverbLevel = 0;
    float reverbDelay = 0.0f;
    float highReference = 5000.0f;
    float lowReference = 250.0f;
    float roomRolloff = 0.0f;
    float diffusion = 100.0f;
    float density = 100.0f;
    AudioEngineReverb* engineReverb = nullptr;
    AudioListLink managerLink{this};

protected:
    void onEnable() override;
    void onDisable() override;
};

void registerReverbZoneClass();

} // namespace vireo

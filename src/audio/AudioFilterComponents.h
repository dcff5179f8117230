#pragma once
// The six built-in filter components: chorus, distortion, echo, high-pass, low-pass and reverb. Each puts
// one engine DSP unit into the sound path of its entity (AudioFilterBase), clamps its parameter fields on
// validation, maps them to the unit's numbered parameters and persists them. Scripts change the fields and
// call applyParameters; only validation clamps.

#include "audio/AudioFilterBase.h"
#include "math/AnimationCurve.h"

#include <cstdint>

namespace vireo {

// ---- the open defaults and bounds ----
// The default of the chorus's first four parameters, the distortion level, the echo's second parameter and
// the reverb filter's decay-ratio parameter.
inline constexpr float kFilterHalfDefault = 0.5f;
inline constexpr float kChorusDelayDefault = 40.0f;
inline constexpr float kChorusDelayMinimum = 0.1f;
inline constexpr float kChorusDelayMaximum = 100.0f;
inline constexpr float kChorusRateDefault = 0.8f;
inline constexpr float kChorusRateMaximum = 20.0f;
inline constexpr float kChorusDepthDefault = 0.03f;
inline constexpr uint32_t kEchoDelayDefault = 500;
inline constexpr int32_t kEchoDelayMinimum = 10;
inline constexpr int32_t kEchoDelayMaximum = 5000;
// The cut-off bounds shared by both pass filters; kCutoffMin also bounds the resonance from above.
inline constexpr float kCutoffMin = 10.0f;
inline constexpr float kCutoffMax = 22000.0f;
inline constexpr float kCutoffDefault = 5000.0f;
inline constexpr float kResonanceMinimum = 1.0f;
// The reverb filter's level floor (millibels) and ranges.
inline constexpr float kReverbLevelFloor = -10000.0f;
inline constexpr float kReverbDecayMinimum = 0.1f;
inline constexpr float kReverbDecayMaximum = 20.0f;
inline constexpr float kReverbDecayRatioMinimum = 0.1f;
inline constexpr float kReverbDecayRatioMaximum = 2.0f;
inline constexpr float kReverbReflectionsMaximum = 1000.0f;
inline constexpr float kReverbLevelMaximum = 2000.0f;
inline constexpr float kReverbDelayDefault = 0.04f;
inline constexpr float kReverbDelayMaximum = 0.1f;
inline constexpr float kReverbDiffusionDefault = 100.0f;
inline constexpr float kReverbDiffusionMaximum = 100.0f;
inline constexpr float kReverbHighReferenceMinimum = 20.0f;
inline constexpr float kReverbHighReferenceMaximum = 20000.0f;
inline constexpr float kReverbLowReferenceDefault = 250.0f;
inline constexpr float kReverbLowReferenceMinimum = 20.0f;
inline constexpr float kReverbLowReferenceMaximum = 1000.0f;
// A reverb preset index at or above it keeps the filter's own fields.
inline constexpr int32_t kReverbFilterCustomPreset = 27;

class ChorusFilterComponent : public AudioFilterBase {
public:
    static constexpr int32_t kClassId = 166;
    static constexpr char kClassName[] = "ChorusFilter";
    ChorusFilterComponent(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    VIREO_DECLARE_OBJECT_TRANSFERS();
    void reset() override;
    void validate() override;
    void applyParameters() override;

    float parameters[7];
};

class DistortionFilterComponent : public AudioFilterBase {
public:
    static constexpr int32_t kClassId = 170;
    static constexpr char kClassName[] = "DistortionFilter";
    DistortionFilterComponent(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    VIREO_DECLARE_OBJECT_TRANSFERS();
    void reset() override;
    void validate() override;
    void applyParameters() override;

    float level = kFilterHalfDefault;
};

class EchoFilterComponent : public AudioFilterBase {
public:
    static constexpr int32_t kClassId = 168;
    static constexpr char kClassName[] = "EchoFilter";
    EchoFilterComponent(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    VIREO_DECLARE_OBJECT_TRANSFERS();
    void reset() override;
    void validate() override;
    void applyParameters() override;

    uint32_t delay = kEchoDelayDefault;
    float echoParameter1 = kFilterHalfDefault;
    float echoParameter3 = 1.0f;
    float echoParameter4 = 1.0f;
};

class HighPassFilterComponent : public AudioFilterBase {
public:
    static constexpr int32_t kClassId = 165;
    static constexpr char kClassName[] = "HighPassFilter";
    HighPassFilterComponent(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    VIREO_DECLARE_OBJECT_TRANSFERS();
    void reset() override;
    void validate() override;
    void applyParameters() override;

    float cutoffFrequency = kCutoffDefault;
    float resonance = 1.0f;
};

class LowPassFilterComponent : public AudioFilterBase {
public:
    static constexpr int32_t kClassId = 169;
    static constexpr char kClassName[] = "LowPassFilter";
    static constexpr int32_t kTransferVersion = 3;
    LowPassFilterComponent(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    VIREO_DECLARE_OBJECT_TRANSFERS();
    void reset() override;
    void validate() override;
    void applyParameters() override;
    // After the base's awake: a curve read from distance-unit data is normalised by the source's range.
    void awake(int32_t mode) override;

    float cutoffFrequency = kCutoffDefault;
    float resonance = 1.0f;
    KeyframeCurve cutoffCurve;
    // Set by a converting read of version 2 (the curve's times are distances); not stored.
    bool rescaleCurve = false;
};

class ReverbFilterComponent : public AudioFilterBase {
public:
    static constexpr int32_t kClassId = 164;
    static constexpr char kClassName[] = "ReverbFilter";
    ReverbFilterComponent(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    VIREO_DECLARE_OBJECT_TRANSFERS();
    void reset() override;
    void validate() override;
    void applyParameters() override;
    void applyPreset();
    void setPreset(int32_t value);

    // Engine parameters 0..13 (index = parameter), and the level that is stored but never sent.
    float parameters[14];
    float unsentLevel = kCutoffMin;
    int32_t preset = kReverbFilterCustomPreset;
};

void registerAudioFilterClasses(); // all six, with their base
void registerChorusFilterClass();
void registerDistortionFilterClass();
void registerEchoFilterClass();
void registerHighPassFilterClass();
void registerLowPassFilterClass();
void registerReverbFilterClass();

} // namespace vireo

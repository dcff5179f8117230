#pragma once
// The built-in DSP effect and filter kinds: one record getter each (a static record, cleared and filled
// on every call), and the registration of all sixteen with a system's plug-in registry in their fixed
// order (the five filters, then the eleven effects).

#include "audio-engine/DspUnit.h"

namespace vireo {

class AudioPluginRegistry;

// DSP type numbers the engine side creates units by.
constexpr int32_t kDspTypeLowPass = 3;
constexpr int32_t kDspTypeTwoPoleLowPass = 4;
constexpr int32_t kDspTypeHighPass = 5;
constexpr int32_t kDspTypeEcho = 6;
constexpr int32_t kDspTypeFlange = 7;
constexpr int32_t kDspTypeDistortion = 8;
constexpr int32_t kDspTypeNormalizer = 9;
constexpr int32_t kDspTypePeakingEq = 10;
constexpr int32_t kDspTypePitchShift = 11;
constexpr int32_t kDspTypeChorus = 12;
constexpr int32_t kDspTypeTwoChannelEcho = 15;
constexpr int32_t kDspTypeCompressor = 16;
constexpr int32_t kDspTypeReverb = 17;
constexpr int32_t kDspTypeSimpleLowPass = 18;
constexpr int32_t kDspTypeChannelDelay = 19;
constexpr int32_t kDspTypeSimpleHighPass = 22;

struct LowPassDsp {
    static const DspPluginRecord* getPluginRecord();
};
struct TwoPoleLowPassDsp {
    static const DspPluginRecord* getPluginRecord();
};
struct SimpleLowPassDsp {
    static const DspPluginRecord* getPluginRecord();
};
struct HighPassDsp {
    static const DspPluginRecord* getPluginRecord();
};
struct SimpleHighPassDsp {
    static const DspPluginRecord* getPluginRecord();
};
struct EchoDsp {
    static const DspPluginRecord* getPluginRecord();
};
struct ChannelDelayDsp {
    static const DspPluginRecord* getPluginRecord();
};
struct FlangeDsp {
    static const DspPluginRecord* getPluginRecord();
};
struct DistortionDsp {
    static const DspPluginRecord* getPluginRecord();
};
struct NormalizerDsp {
    static const DspPluginRecord* getPluginRecord();
};
struct PeakingEqDsp {
    static const DspPluginRecord* getPluginRecord();
};
struct PitchShiftDsp {
    static const DspPluginRecord* getPluginRecord();
};
struct ChorusDsp {
    static const DspPluginRecord* getPluginRecord();
};
struct TwoChannelEchoDsp {
    static const DspPluginRecord* getPluginRecord();
};
struct CompressorDsp {
    static const DspPluginRecord* getPluginRecord();
};
struct ReverbDsp {
    static const DspPluginRecord* getPluginRecord();
};

// Registers the sixteen kinds in order; the first failure is returned.
AudioEngineResult registerBuiltinEffects(AudioPluginRegistry* registry);

} // namespace vireo

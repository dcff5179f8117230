// Registration of the built-in DSP kinds with a system's plug-in registry, in their fixed order.

#include "audio-engine/effects/BuiltinEffects.h"

#include "audio-engine/AudioPluginRegistry.h"

namespace vireo {

// Walks a constant table of record getters, calls each one and hands the returned record to the
// registry, stopping at the first result that is not kAudioResultOk. The order of the table is the
// order of registration, so moving an entry changes it.
AudioEngineResult registerBuiltinEffects(AudioPluginRegistry* registry) {
    using Getter = const DspPluginRecord* (*)();
    static constexpr Getter kGetters[] = {
        LowPassDsp::getPluginRecord,        TwoPoleLowPassDsp::getPluginRecord,
        SimpleLowPassDsp::getPluginRecord,  HighPassDsp::getPluginRecord,
        SimpleHighPassDsp::getPluginRecord, EchoDsp::getPluginRecord,
        ChannelDelayDsp::getPluginRecord,   FlangeDsp::getPluginRecord,
        DistortionDsp::getPluginRecord,     NormalizerDsp::getPluginRecord,
        PeakingEqDsp::getPluginRecord,      PitchShiftDsp::getPluginRecord,
        ChorusDsp::getPluginRecord,         TwoChannelEchoDsp::getPluginRecord,
        CompressorDsp::getPluginRecord,     ReverbDsp::getPluginRecord,
    };
    for (Getter getter : kGetters) {
        AudioEngineResult result = registry->registerDsp(getter(), nullptr);
        // Kinds registered before the failure are not taken back here, so the caller may be left
        // with a part of the set.
        if (result != kAudioResultOk)
            return result;
    }
    return kAudioResultOk;
}

} // namespace vireo

#pragma once
// The profiling server's four built-in data modules, each made once per process and registered with the
// server: decoder-pool use (kind 5), engine counters (kind 4), processor usage (kind 3) and the DSP
// network (kind 1, one 61-byte record per unit visited from the system's output unit). A module reports
// on the first live initialised system.

#include "audio-engine/AudioEngineTypes.h"
#include "audio-engine/AudioProfileServer.h"

#include <cstdint>

namespace vireo {

class AudioEngineSystem;
class DspUnit;

// Packet kinds, versions and sizes.
constexpr uint8_t kProfilePacketDspGraph = 1;
constexpr uint8_t kProfilePacketCpuUsage = 3;
constexpr uint8_t kProfilePacketCounters = 4;
constexpr uint8_t kProfilePacketDecoderPools = 5;
constexpr uint8_t kProfileDspGraphVersion = 2;
constexpr uint8_t kProfileCpuUsageVersion = 1;
constexpr uint32_t kProfileDecoderPoolsSize = 44;
constexpr uint32_t kProfileCountersSize = 36;
constexpr uint32_t kProfileCpuUsageSize = 28;
// The DSP graph packet: its header, the usage float at 12 and the channel byte at 16, then the records.
constexpr uint32_t kProfileDspGraphHeaderSize = 17;
constexpr uint32_t kProfileDspRecordSize = 61;
constexpr int32_t kProfileDspStackStart = 32;
constexpr int32_t kProfileDspRecordsStart = 300;
// The DSP graph's usage figure is a fraction: the percentage times this.
constexpr float kProfileDspUsageScale = 0.01f;

// Make, initialise and register the module when its slot is empty (43 without memory, 79 without a
// server).
AudioEngineResult startDecoderPoolModule();
AudioEngineResult startCounterModule();
AudioEngineResult startCpuUsageModule();
AudioEngineResult startDspGraphModule();

// The system the modules report on: the first live initialised one, or null.
AudioEngineSystem* profileReportedSystem();

// The DSP network walk of the graph module, on its own so that tests can read the records it makes.
class DspGraphModule : public AudioProfileModule {
public:
    ~DspGraphModule() override;
    AudioEngineResult init() override;
    AudioEngineResult release() override;
    AudioEngineResult update(AudioProfileServer* server, uint32_t elapsedMs) override;
    void reportMemory(AudioMemoryUsage* report) override;
    // Fills the packet for the system (under its DSP lock): header and one record per unit visited.
    AudioEngineResult build(AudioEngineSystem* system);

    DspUnit** stack = nullptr;
    int32_t stackCapacity = 0;
    int32_t stackCount = 0;
    uint8_t* records = nullptr;
    int32_t recordCount = 0;
    int32_t recordCapacity = 0;

private:
    AudioEngineResult push(DspUnit* unit);
    AudioEngineResult appendRecord(const DspUnit* unit);
    bool recordedBefore(const DspUnit* unit) const;
};

} // namespace vireo

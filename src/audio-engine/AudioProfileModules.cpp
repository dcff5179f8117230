#include "audio-engine/AudioProfileModules.h"

#include "audio-engine/AudioCodecUnitPool.h"
#include "audio-engine/AudioEngineChannel.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioUsage.h"
#include "audio-engine/DspLink.h"
#include "audio-engine/DspUnit.h"

#include <cstring>

namespace vireo {

namespace {

void profilePut32(uint8_t* at, uint32_t value) {
    std::memcpy(at, &value, sizeof value);
}

void profilePutFloat(uint8_t* at, float value) {
    std::memcpy(at, &value, sizeof value);
}

void profileFillHeader(uint8_t* packet, uint32_t size, uint8_t kind, uint8_t version) {
    AudioProfilePacket header;
    header.size = size;
    header.kind = kind;
    header.version = version;
    std::memcpy(packet, &header, sizeof header);
}

// A send that found no client counts as sent.
AudioEngineResult profileSend(AudioProfileServer* server, uint8_t* packet) {
    AudioEngineResult result = server->broadcast(reinterpret_cast<AudioProfilePacket*>(packet));
    return result == kAudioResultWouldBlock ? kAudioResultOk : result;
}

float profileMixerUsage(AudioEngineSystem* system) {
    float usage = 0.0f;
    if (system)
        AudioEngineSystem::getCpuUsage(system, &usage, nullptr, nullptr, nullptr, nullptr);
    return usage;
}

// Decoder-pool use: the units in use and the sizes of the MPEG and IMA ADPCM decoder pools (zeros for a
// pool not made yet).
class DecoderPoolModule : public AudioProfileModule {
public:
    AudioEngineResult update(AudioProfileServer* server, uint32_t) override {
        uint8_t packet[kProfileDecoderPoolsSize] = {};
        profileFillHeader(packet, kProfileDecoderPoolsSize, kProfilePacketDecoderPools, 0);
        if (AudioEngineSystem* system = profileReportedSystem()) {
            uint8_t* at = packet + sizeof(AudioProfilePacket);
            for (const AudioCodecUnitPool* pool : {system->mpegDecoderPool, system->imaDecoderPool}) {
                profilePut32(at, pool ? uint32_t(pool->unitsInUse()) : 0u);
                profilePut32(at + 4, pool ? uint32_t(pool->count) : 0u);
                at += 8;
            }
        }
        return profileSend(server, packet);
    }
};

// Engine counters: the counter records of the output driver and two further engine objects, which this
// build does not keep (zeros), and the system's count of playing channel records.
class CounterModule : public AudioProfileModule {
public:
    AudioEngineResult update(AudioProfileServer* server, uint32_t) override {
        uint8_t packet[kProfileCountersSize] = {};
        profileFillHeader(packet, kProfileCountersSize, kProfilePacketCounters, 0);
        if (AudioEngineSystem* system = profileReportedSystem())
            profilePut32(packet + 32, uint32_t(audioListCount(system->usedChannels)));
        return profileSend(server, packet);
    }
};

// Processor usage: the mix, the stream updates, the total and the system updates, in that order.
class CpuUsageModule : public AudioProfileModule {
public:
    AudioEngineResult update(AudioProfileServer* server, uint32_t) override {
        uint8_t packet[kProfileCpuUsageSize] = {};
        profileFillHeader(packet, kProfileCpuUsageSize, kProfilePacketCpuUsage, kProfileCpuUsageVersion);
        float mix = 0.0f, stream = 0.0f, update = 0.0f, total = 0.0f;
        if (AudioEngineSystem* system = profileReportedSystem())
            AudioEngineSystem::getCpuUsage(system, &mix, &stream, &update, &total, nullptr);
        profilePutFloat(packet + 12, mix);
        profilePutFloat(packet + 16, stream);
        profilePutFloat(packet + 20, total);
        profilePutFloat(packet + 24, update);
        return profileSend(server, packet);
    }
};

template <typename Module> AudioEngineResult profileStartModule(AudioProfileModule** slot) {
    if (*slot)
        return kAudioResultOk;
    AudioProfileServer* server = audioProfileServer();
    if (!server)
        return kAudioResultNotInitialized;
    Module* module = VIREO_AUDIO_NEW(Module);
    if (!module)
        return kAudioResultOutOfMemory;
    AudioEngineResult result = module->init();
    if (result != kAudioResultOk) {
        module->release();
        return result;
    }
    *slot = module;
    server->addModule(module);
    return kAudioResultOk;
}

} // namespace

AudioEngineSystem* profileReportedSystem() {
    AudioEngineListNode& systems = audioEngineGlobals().systems;
    for (AudioEngineListNode* node = systems.next; node != &systems; node = node->next) {
        AudioEngineSystem* system = static_cast<AudioEngineSystem*>(node->owner);
        if (system && system->initialized)
            return system;
    }
    return nullptr;
}

AudioEngineResult startDecoderPoolModule() {
    return profileStartModule<DecoderPoolModule>(&audioEngineGlobals().decoderPoolModule);
}

AudioEngineResult startCounterModule() {
    return profileStartModule<CounterModule>(&audioEngineGlobals().counterModule);
}

AudioEngineResult startCpuUsageModule() {
    return profileStartModule<CpuUsageModule>(&audioEngineGlobals().cpuUsageModule);
}

AudioEngineResult startDspGraphModule() {
    return profileStartModule<DspGraphModule>(&audioEngineGlobals().dspGraphModule);
}

// ---- DSP graph ----

DspGraphModule::~DspGraphModule() {
    if (stack)
        VIREO_AUDIO_FREE(stack);
    if (records)
        VIREO_AUDIO_FREE(records);
}

AudioEngineResult DspGraphModule::init() {
    stack = static_cast<DspUnit**>(VIREO_AUDIO_ALLOC(sizeof(DspUnit*) * kProfileDspStackStart, 0));
    records = static_cast<uint8_t*>(
        VIREO_AUDIO_ALLOC(kProfileDspRecordsStart * kProfileDspRecordSize + kProfileDspGraphHeaderSize, 0));
    if (!stack || !records) {
        if (stack)
            VIREO_AUDIO_FREE(stack);
        if (records)
            VIREO_AUDIO_FREE(records);
        stack = nullptr;
        records = nullptr;
        return kAudioResultOutOfMemory;
    }
    stackCapacity = kProfileDspStackStart;
    recordCapacity = kProfileDspRecordsStart;
    return kAudioResultOk;
}

AudioEngineResult DspGraphModule::release() {
    audioDelete(this);
    return kAudioResultOk;
}

void DspGraphModule::reportMemory(AudioMemoryUsage* report) {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryProfiler,
                          uint32_t(sizeof(DspGraphModule) + sizeof(DspUnit*) * size_t(stackCapacity) +
                                   size_t(recordCapacity) * kProfileDspRecordSize +
                                   kProfileDspGraphHeaderSize));
}

AudioEngineResult DspGraphModule::push(DspUnit* unit) {
    if (stackCount == stackCapacity) {
        const int32_t capacity = stackCapacity * 2;
        void* grown = audioEngineGlobals().memoryPool->reallocate(
            stack, uint32_t(sizeof(DspUnit*) * size_t(capacity)), __FILE__, __LINE__, 0);
        if (!grown)
            return kAudioResultOutOfMemory;
        stack = static_cast<DspUnit**>(grown);
        stackCapacity = capacity;
    }
    stack[stackCount++] = unit;
    return kAudioResultOk;
}

bool DspGraphModule::recordedBefore(const DspUnit* unit) const {
    const uint64_t identifier = uint64_t(reinterpret_cast<uintptr_t>(unit));
    for (int32_t i = 0; i < recordCount - 1; ++i)
        if (std::memcmp(records + kProfileDspGraphHeaderSize + size_t(i) * kProfileDspRecordSize, &identifier,
                        sizeof identifier) == 0)
            return true;
    return false;
}

AudioEngineResult DspGraphModule::appendRecord(const DspUnit* unit) {
    if (recordCount == recordCapacity) {
        const int32_t capacity = recordCapacity * 2;
        void* grown = audioEngineGlobals().memoryPool->reallocate(
            records, uint32_t(size_t(capacity) * kProfileDspRecordSize + kProfileDspGraphHeaderSize),
            __FILE__, __LINE__, 0);
        if (!grown)
            return kAudioResultOutOfMemory;
        records = static_cast<uint8_t*>(grown);
        recordCapacity = capacity;
    }
    uint8_t* record = records + kProfileDspGraphHeaderSize + size_t(recordCount) * kProfileDspRecordSize;
    std::memset(record, 0, kProfileDspRecordSize);
    const uint64_t identifier = uint64_t(reinterpret_cast<uintptr_t>(unit));
    std::memcpy(record, &identifier, sizeof identifier);
    std::memcpy(record + 8, unit->pluginRecord.name, sizeof unit->pluginRecord.name);
    profilePut32(record + 40, uint32_t(unit->inputCount));
    const bool active = (unit->flags & kDspFlagRunning) != 0;
    record[44] = active ? 1 : 0;
    record[45] = (unit->flags & kDspFlagPassThrough) ? 1 : 0;
    const uint16_t type = uint16_t(unit->pluginRecord.type);
    std::memcpy(record + 46, &type, sizeof type);
    if (active) {
        std::memcpy(record + 48, &unit->lastElapsed, sizeof unit->lastElapsed);
        record[50] = uint8_t(unit->cachedChannels);
    }
    std::memcpy(record + 51, unit->peakCodes, sizeof unit->peakCodes);
    ++recordCount;
    return kAudioResultOk;
}

AudioEngineResult DspGraphModule::build(AudioEngineSystem* system) {
    recordCount = 0;
    stackCount = 0;
    if (!system->masterUnit)
        return kAudioResultNotConnected;
    // Read before the DSP lock is taken: the usage query takes the stream lock, which is never taken
    // inside the DSP lock.
    const float usage = profileMixerUsage(system);
    AudioLockScope scope(system->dspLock);
    AudioEngineResult result = push(system->masterUnit);
    while (result == kAudioResultOk && stackCount > 0) {
        DspUnit* unit = stack[--stackCount];
        result = appendRecord(unit);
        if (result != kAudioResultOk || recordedBefore(unit))
            continue;
        // Last input first, so the first input is visited next.
        for (AudioEngineListNode* node = unit->inputs.prev; node != &unit->inputs && result == kAudioResultOk;
             node = node->prev)
            result = push(static_cast<DspLink*>(node->owner)->inputUnit);
    }
    if (result != kAudioResultOk)
        return result;
    const uint32_t size = uint32_t(recordCount) * kProfileDspRecordSize + kProfileDspGraphHeaderSize;
    profileFillHeader(records, size, kProfilePacketDspGraph, kProfileDspGraphVersion);
    profilePutFloat(records + 12, usage * kProfileDspUsageScale);
    const int32_t channels = system->outputChannels > system->maxSourceChannels ? system->outputChannels
                                                                                : system->maxSourceChannels;
    records[16] = uint8_t(channels);
    return kAudioResultOk;
}

AudioEngineResult DspGraphModule::update(AudioProfileServer* server, uint32_t) {
    AudioEngineSystem* system = profileReportedSystem();
    if (!system || !system->masterUnit)
        return kAudioResultOk;
    AudioEngineResult result = build(system);
    if (result != kAudioResultOk)
        return result;
    return profileSend(server, records);
}

} // namespace vireo

#pragma once
// What the built-in DSP effects share: their fields behind the unit (the context's pluginData), the
// mixer lock of the immediate effects, the apply command of the deferred ones, the pass-through copy, the
// active-channel tests, the parameter texts, the memory report of one block and the quarter-wave cosine
// table that the oscillators and the pitch shifter read.

#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioUsage.h"
#include "audio-engine/DspUnit.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

namespace vireo {

// Memory-report category of every effect allocation.
constexpr uint32_t kEffectMemoryCategory = 0x4000;
// Memory type of the effects' delay lines and tables.
constexpr uint32_t kEffectMemoryType = 0x20;
// Bytes of a parameter text, terminator included.
constexpr int32_t kEffectTextBytes = 32;
// A DSP unit supports this many channels.
constexpr int32_t kEffectMaxChannels = 16;

// The effect's fields that live behind the DspUnit base of the unit the context belongs to.
template <typename Fields> Fields* effectFields(DspCallbackContext* context) {
    return context ? static_cast<Fields*>(context->pluginData) : nullptr;
}

// The instance size of an effect whose fields are Fields.
template <typename Fields> constexpr uint32_t effectInstanceSize() {
    return kDspEffectFieldsOffset + uint32_t(sizeof(Fields));
}

inline AudioEngineSystem* effectSystem(DspCallbackContext* context) {
    return context && context->unit ? context->unit->system : nullptr;
}

// The mask of channels 0..channels-1.
inline uint32_t effectChannelBits(int32_t channels) {
    return channels >= 32 ? 0xFFFFFFFFu : ((1u << uint32_t(channels)) - 1u);
}
inline bool effectAnyActive(const DspCallbackContext* context, int32_t channels) {
    return (context->activeChannelMask & effectChannelBits(channels)) != 0;
}
inline bool effectAllActive(const DspCallbackContext* context, int32_t channels) {
    const uint32_t bits = effectChannelBits(channels < kEffectMaxChannels ? channels : kEffectMaxChannels);
    return channels <= kEffectMaxChannels && (context->activeChannelMask & bits) == bits;
}
inline bool effectChannelActive(const DspCallbackContext* context, int32_t channel) {
    return channel < kEffectMaxChannels && (context->activeChannelMask & (1u << uint32_t(channel))) != 0;
}

inline void effectCopy(const float* in, float* out, uint32_t frames, int32_t channels) {
    if (in != out)
        std::memmove(out, in, sizeof(float) * size_t(frames) * size_t(channels));
}

// The system's DSP-connection lock, which the mixer holds while it reads the network: an immediate effect
// that replaces buffers holds it so that a read never sees a half-built one.
class EffectMixerLock {
public:
    explicit EffectMixerLock(AudioEngineSystem* system)
        : m_section(system ? system->dspConnectionLock : nullptr) {
        if (m_section)
            AudioPlatform::enterCriticalSection(m_section);
    }
    ~EffectMixerLock() { unlock(); }
    void unlock() {
        if (m_section)
            AudioPlatform::leaveCriticalSection(m_section);
        m_section = nullptr;
    }
    EffectMixerLock(const EffectMixerLock&) = delete;
    EffectMixerLock& operator=(const EffectMixerLock&) = delete;

private:
    AudioCriticalSection* m_section;
};

// Guards the pending parameter copy of a deferred effect, which the caller's thread writes and the mixer
// thread takes over in its apply step. It is held for a few word copies only, so it spins instead of
// sleeping in the kernel, and a zeroed word (effect fields live in zeroed blocks) is the unlocked state.
class EffectPendingLock {
public:
    explicit EffectPendingLock(std::atomic<uint32_t>& word) : m_word(word) {
        while (m_word.exchange(1u, std::memory_order_acquire) != 0u)
            while (m_word.load(std::memory_order_relaxed) != 0u)
                std::this_thread::yield();
    }
    ~EffectPendingLock() { unlock(); }
    // Lets go before the end of the scope (once).
    void unlock() {
        if (m_held)
            m_word.store(0u, std::memory_order_release);
        m_held = false;
    }
    EffectPendingLock(const EffectPendingLock&) = delete;
    EffectPendingLock& operator=(const EffectPendingLock&) = delete;

private:
    std::atomic<uint32_t>& m_word;
    bool m_held = true;
};

// Queues the unit's apply-parameters command (the deferred convention); without a system the callback
// runs at once, as nothing can be mixing the unit.
AudioEngineResult effectPostApply(DspCallbackContext* context);

// Parameter texts, cut to the 32-byte limit.
void effectFormatDecimal(char* text, float value);
void effectFormatInteger(char* text, int32_t value);
void effectFormatPercent(char* text, float fraction);
void effectFormatWord(char* text, bool on);

// The shared callbacks that only return 0.
AudioEngineResult effectNoOp(DspCallbackContext* context);
AudioEngineResult effectReportNothing(DspCallbackContext* context, AudioMemoryUsage* report);

// A block of the effect: zeroed, bytes plus 16 for the 16-byte aligned pointer; null when out of memory.
void* effectAllocate(uint32_t bytes, void** raw);
void effectFree(void** raw);

// Clears the record and fills the name, the version and the table; the caller fills the callbacks.
void effectBeginRecord(DspPluginRecord* record, const char* name, int32_t type,
                       const DspParameterRecord* table, int32_t count, uint32_t instanceSize);

// ---- the quarter-wave cosine table (one period = 32768 steps) ----
constexpr int32_t kCosineTableLength = 8192;
constexpr int32_t kCosinePeriodSteps = 32768;
void effectFillCosineTable(float* table);
float effectCosineAt(const float* table, int32_t step);
inline float effectSineAt(const float* table, int32_t step) {
    return effectCosineAt(table, step - kCosinePeriodSteps / 4);
}

// The tiny offset that keeps the recursions out of denormal numbers; its sign flips after every frame.
struct DenormalGuard {
    float value;
    float next() {
        value = -value;
        return value;
    }
};

// The guard's offsets over one block: frame k gets the first offset times (-1)^k; the guard moves on by
// the block's frames.
struct DenormalGuardRun {
    float first;
    DenormalGuardRun(DenormalGuard& guard, uint32_t frames) {
        first = guard.next();
        if ((frames & 1u) == 0)
            guard.next();
    }
    float at(uint32_t frame) const { return (frame & 1u) ? -first : first; }
};

} // namespace vireo

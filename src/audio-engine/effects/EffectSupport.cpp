// The helpers every built-in DSP effect shares (EffectSupport.h).

#include "audio-engine/effects/EffectSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vireo {

// Percentages are shown as the stored fraction times this.
constexpr float kEffectPercentFactor = 100.0f;

AudioEngineResult effectPostApply(DspCallbackContext* context) {
    DspUnit* unit = context ? context->unit : nullptr;
    if (!unit)
        return kAudioResultInvalidParameter;
    // A system without a command lock is handled like no system: the apply callback runs here on
    // the calling thread and its result is returned. A record with no apply callback counts as
    // success.
    if (!unit->system || !unit->system->dspCommandLock)
        return unit->pluginRecord.apply ? unit->pluginRecord.apply(context) : kAudioResultOk;
    return unit->system->queueDspCommand(kDspCommandApply, unit, nullptr, nullptr, 0);
}

void effectFormatDecimal(char* text, float value) {
    if (text)
        std::snprintf(text, kEffectTextBytes, "%.2f", double(value));
}

void effectFormatInteger(char* text, int32_t value) {
    if (text)
        std::snprintf(text, kEffectTextBytes, "%d", int(value));
}

void effectFormatPercent(char* text, float fraction) {
    if (text)
        std::snprintf(text, kEffectTextBytes, "%.1f", double(fraction * kEffectPercentFactor));
}

void effectFormatWord(char* text, bool on) {
    if (text)
        std::snprintf(text, kEffectTextBytes, "%s", on ? "on" : "off");
}

AudioEngineResult effectNoOp(DspCallbackContext*) {
    return kAudioResultOk;
}

AudioEngineResult effectReportNothing(DspCallbackContext*, AudioMemoryUsage*) {
    return kAudioResultOk;
}

void* effectAllocate(uint32_t bytes, void** raw) {
    *raw = VIREO_AUDIO_ALLOC(bytes + 16u, kEffectMemoryType);
    // The caller keeps *raw, because effectFree has to hand back the allocator's own pointer and
    // not the aligned one.
    return *raw ? static_cast<void*>(audioAlign16(*raw)) : nullptr;
}

// Nulls the pointer, so a second call on the same block does nothing.
void effectFree(void** raw) {
    if (*raw)
        VIREO_AUDIO_FREE(*raw);
    *raw = nullptr;
}

void effectBeginRecord(DspPluginRecord* record, const char* name, int32_t type,
                       const DspParameterRecord* table, int32_t count, uint32_t instanceSize) {
    *record = DspPluginRecord{};
    std::snprintf(record->name, sizeof record->name, "%s", name);
    record->version = 0x00010100;
    record->sampleFormat = 0;
    record->type = type;
    record->parameters = table;
    record->parameterCount = count;
    record->instanceSize = instanceSize;
    record->category = kDspCategoryGeneral;
}

// Entry 0 is 1; the zero crossing at step 8192 lies just past the last entry.
void effectFillCosineTable(float* table) {
    for (int32_t i = 0; i < kCosineTableLength; ++i)
        table[i] = float(std::cos(2.0 * M_PI * double(i) / double(kCosinePeriodSteps)));
}

float effectCosineAt(const float* table, int32_t step) {
    // Cosine is even, so the sign is dropped, and the masks wrap the step to one period: 40000
    // becomes 7232. Bits 13 and 14 then pick the quadrant: 20000 falls in quadrant 2 and gives
    // -table[3616].
    const uint32_t r = uint32_t(uint16_t(std::abs(step))) & 0x7FFFu;
    switch ((r >> 13) & 3u) {
    case 0:
        return table[r];
    case 1:
        // Mirroring from 16383 keeps the index inside the table: r = 8192 reads entry 8191, the
        // last one.
        return -table[16383u - r];
    case 2:
        return -table[r - 16384u];
    default:
        return table[32767u - r];
    }
}

} // namespace vireo

/*
 * Builds fixed sets of decoder units for one compressed kind, lends them out slot by slot, and
 * sizes and allocates the storage of sample data. The arrays units, codecs and inUse run in
 * parallel, one slot number for all three, and count says how far they may be read. initialize
 * fills them, acquire marks a slot and giveBack clears the mark, but a slot is lent again only
 * once its unit also reports itself stopped. The system keeps one pool for each of three kinds and
 * finds it by sample format. Sample storage does not depend on the pools.
 */
#include "audio-engine/AudioCodecUnitPool.h"

#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioPluginRegistry.h"
#include "audio-engine/CompressedDecoderUnit.h"
#include "audio-engine/DspUnit.h"
#include "audio-engine/VorbisPacketCodec.h"

#include <cstring>

namespace vireo {

namespace {

constexpr uint32_t kCodecUnitPoolMemoryType = 0x200000;

// The codec every unit of the kind carries (null for a kind this build cannot decode).
const CodecDescription* poolCodecOfKind(int32_t kind) {
    switch (kind) {
    case kCodecUnitPoolMpeg:
        return getMpegCodecDescription();
    case kCodecUnitPoolImaAdpcm:
        return getWavCodecDescription();
    case kCodecUnitPoolVorbisPackets:
        return getVorbisPacketCodecDescription();
    case kCodecUnitPoolRaw:
        return getRawFileCodecDescription();
    default:
        return nullptr;
    }
}

} // namespace

// Nulls each slot as its unit goes, so a second call on the same array finds nothing left to
// release. The array itself stays with the caller, which frees it.
void releaseUnitArray(DspUnit** array, int32_t count) {
    if (!array)
        return;
    for (int32_t i = 0; i < count; ++i)
        if (array[i]) {
            array[i]->release(true);
            array[i] = nullptr;
        }
}

AudioEngineResult AudioCodecUnitPool::initialize(int32_t poolKind, uint32_t blockParameter,
                                                 int32_t unitCount) {
    if (!system || !system->softwareMixer || !system->pluginRegistry)
        return kAudioResultInvalidForMode;
    if (unitCount < 1 || unitCount > kCodecUnitPoolMostUnits)
        return kAudioResultInvalidParameter;
    if (poolKind != kCodecUnitPoolMpeg && poolKind != kCodecUnitPoolImaAdpcm &&
        poolKind != kCodecUnitPoolVorbisPackets && poolKind != kCodecUnitPoolRaw)
        return kAudioResultUnsupportedFormat;
    // A known kind may still have no codec, and asking before the lock and the allocations leaves
    // the pool untouched in that case.
    const CodecDescription* codecDescription = poolCodecOfKind(poolKind);
    if (!codecDescription)
        return kAudioResultUnsupportedFormat;
    // Held to the end of the method, so that two threads cannot both see count at 0 and both
    // allocate the arrays.
    AudioLockScope scope(system->thirdLock);
    // A count other than 0 marks a pool already made. Asked again for 32 units, a pool of 32
    // answers ok and keeps the kind and parameter it has; asked for 16, it refuses.
    if (count != 0)
        return count == unitCount ? kAudioResultOk : kAudioResultNoWaveFormat;
    const size_t slots = size_t(unitCount);
    units = static_cast<DspUnit**>(VIREO_AUDIO_ALLOC(slots * sizeof(DspUnit*), kCodecUnitPoolMemoryType));
    codecs = static_cast<CodecInstance**>(
        VIREO_AUDIO_ALLOC(slots * sizeof(CodecInstance*), kCodecUnitPoolMemoryType));
    inUse = static_cast<uint8_t*>(VIREO_AUDIO_ALLOC(slots, kCodecUnitPoolMemoryType));
    // count is still 0 here, so release() frees whichever arrays were obtained without reading
    // their slots.
    if (!units || !codecs || !inUse) {
        release();
        return kAudioResultOutOfMemory;
    }
    kind = poolKind;
    // The raw kind ignores the caller's block parameter and takes its fixed one of 256.
    parameter = poolKind == kCodecUnitPoolRaw ? kCodecUnitPoolRawBlock : blockParameter;
    for (int32_t i = 0; i < unitCount; ++i) {
        DspPluginRecord record;
        std::strncpy(record.name, "Decoder unit", sizeof(record.name) - 1);
        record.channels = 2;
        record.category = poolKind;
        // The codec is made only after its unit succeeded, and result carries the failure of
        // either to the one exit below.
        AudioEngineResult result = system->pluginRegistry->createDsp(&record, &units[i]);
        if (result == kAudioResultOk)
            result = createCodecInstance(system, codecDescription, &codecs[i]);
        if (result != kAudioResultOk) {
            // release() walks count slots, so with count still at 0 the units and codecs made so
            // far would be leaked. The walk covers all unitCount slots and counts on those not
            // reached yet reading null.
            count = unitCount;
            release();
            return result;
        }
        // The codec reads the sound its unit is bound to through the unit's own file.
        auto* decoderUnit = static_cast<CompressedDecoderUnit*>(units[i]);
        decoderUnit->decoder = codecs[i];
        // Every kind walks the playlists of the parents it plays.
        decoderUnit->passMode = kDecoderPassWalksPlaylist;
        decoderUnit->memoryFile.initialize(system, 0);
        // Both file pointers lead into the unit, so the codec depends on its unit staying alive;
        // release() clears the two before it lets the codec go.
        codecs[i]->file = &decoderUnit->memoryFile;
        codecs[i]->state.file = &decoderUnit->memoryFile;
        // A pooled unit starts stopped and free.
        DspUnit::setRunning(units[i], false);
        codecs[i]->flags |= 0x1;
        inUse[i] = 0;
    }
    // Set last: acquire and hasFreeUnit loop up to count, so they see no slot of a pool that is
    // still being built.
    count = unitCount;
    return kAudioResultOk;
}

// The mark is tested first, so a unit is asked about its state only when no voice holds it. slot
// has to lie below count.
bool AudioCodecUnitPool::unitFree(int32_t slot) const {
    if (inUse[slot])
        return false;
    // A unit a voice let go of still plays that voice's fade-out until its stop tick has passed.
    bool stopped = true;
    // The call's own result is not looked at; stopped starts as true, so a slot counts as free
    // unless the unit says otherwise.
    static_cast<const CompressedDecoderUnit*>(units[slot])->isStopped(&stopped);
    return stopped;
}

// Takes the lowest free slot. codec may be null for a caller that needs the unit alone, and when
// no slot is free both outputs are left as they were.
AudioEngineResult AudioCodecUnitPool::acquire(DspUnit** out, CodecInstance** codec) {
    if (!out)
        return kAudioResultInvalidParameter;
    for (int32_t i = 0; i < count; ++i)
        if (unitFree(i)) {
            inUse[i] = 1;
            *out = units[i];
            if (codec)
                *codec = codecs[i];
            return kAudioResultOk;
        }
    return kAudioResultChannelUnavailable;
}

// Reserves nothing: a later acquire scans again and can find another answer.
AudioEngineResult AudioCodecUnitPool::hasFreeUnit() const {
    for (int32_t i = 0; i < count; ++i)
        if (unitFree(i))
            return kAudioResultOk;
    return kAudioResultChannelUnavailable;
}

// Counts the marks alone. With 32 units, 30 of them held and 2 given back but still fading out, it
// returns 30 although hasFreeUnit finds none.
int32_t AudioCodecUnitPool::unitsInUse() const {
    int32_t held = 0;
    for (int32_t i = 0; i < count; ++i)
        held += inUse[i] ? 1 : 0;
    return held;
}

void AudioCodecUnitPool::forgetSound(const AudioEngineSound* going) {
    for (int32_t i = 0; i < count; ++i)
        static_cast<CompressedDecoderUnit*>(units[i])->forgetSound(going);
}

// Clears the mark and nothing else. The unit is not stopped here, and unitFree goes on refusing
// the slot until the unit reports itself stopped.
void AudioCodecUnitPool::giveBack(const DspUnit* unit) {
    for (int32_t i = 0; i < count; ++i)
        if (units[i] == unit)
            inUse[i] = 0;
}

// Codecs go before units because their files live inside the units. It ends with null pointers and
// count at 0, so it can run again, as it does when a failed initialize is followed by the
// destructor, and the pool can be built anew.
void AudioCodecUnitPool::release() {
    if (codecs)
        for (int32_t i = 0; i < count; ++i)
            if (codecs[i]) {
                codecs[i]->file = nullptr;
                codecs[i]->state.file = nullptr;
                CodecInstance::release(codecs[i]);
            }
    releaseUnitArray(units, units ? count : 0);
    VIREO_AUDIO_FREE(units);
    VIREO_AUDIO_FREE(codecs);
    VIREO_AUDIO_FREE(inUse);
    VIREO_AUDIO_FREE(extra);
    units = nullptr;
    codecs = nullptr;
    inUse = nullptr;
    extra = nullptr;
    count = 0;
}

// ---- the system's decoder pools ----

AudioEngineResult AudioEngineSystem::createCompressedDecoderPool(int32_t poolKind, uint32_t blockParameter,
                                                                 int32_t unitCount) {
    // Points at the member that holds the kind's pool, so one path below tests and fills it for
    // three kinds. The raw kind, which initialize accepts, has no member here and is refused.
    AudioCodecUnitPool** slot = poolKind == kCodecUnitPoolMpeg            ? &mpegDecoderPool
                                : poolKind == kCodecUnitPoolImaAdpcm      ? &imaDecoderPool
                                : poolKind == kCodecUnitPoolVorbisPackets ? &vorbisDecoderPool
                                                                          : nullptr;
    if (!slot)
        return kAudioResultUnsupportedFormat;
    if (!softwareMixer)
        return kAudioResultInvalidForMode;
    // A pool already there is kept whatever unitCount asks for; its size is not compared.
    if (*slot)
        return kAudioResultOk;
    // 0 asks for the system's configured count, and if that is 0 too, for the default of 32. A
    // negative count passes both tests and is refused by initialize.
    if (unitCount == 0)
        unitCount = poolKind == kCodecUnitPoolMpeg       ? mpegDecoderCount
                    : poolKind == kCodecUnitPoolImaAdpcm ? imaDecoderCount
                                                         : vorbisDecoderCount;
    if (unitCount == 0)
        unitCount = kDecoderPoolDefaultUnits;
    auto* pool = VIREO_AUDIO_NEW(AudioCodecUnitPool, this);
    if (!pool)
        return kAudioResultOutOfMemory;
    // The member is written only after this succeeds, so decoderPoolOfFormat does not hand out a
    // half-built pool.
    AudioEngineResult result = pool->initialize(poolKind, blockParameter, unitCount);
    if (result != kAudioResultOk) {
        audioDelete(pool);
        return result;
    }
    *slot = pool;
    return kAudioResultOk;
}

// Null means either a format without a pool or a pool not created yet.
AudioCodecUnitPool* AudioEngineSystem::decoderPoolOfFormat(int32_t format) const {
    if (format == kSampleFormatMpeg)
        return mpegDecoderPool;
    if (format == kSampleFormatImaAdpcm)
        return imaDecoderPool;
    if (format == kSampleFormatCompressed15)
        return vorbisDecoderPool;
    return nullptr;
}

// ---- sample storage ----

uint32_t audioSampleGuardBytes(int32_t format) {
    // For the PCM and float formats this is four samples of one channel: 4 times 1, 2, 3 or 4
    // bytes.
    switch (format) {
    case kSampleFormatPcm8:
        return 4;
    case kSampleFormatPcm16:
    case kSampleFormatAdpcm14:
        return 8;
    case kSampleFormatPcm24:
        return 12;
    case kSampleFormatPcm32:
    case kSampleFormatFloat:
    case kSampleFormatAdpcm28:
    case kSampleFormatAdpcm28B:
        return 16;
    // audioOutputCreateSample does not ask for this value; it gives IMA ADPCM data no guard.
    case kSampleFormatImaAdpcm:
        return 36;
    default:
        return 0;
    }
}

// Writes *inOut only on success, so after a failure an empty slot is still empty and a record
// passed in still belongs to the caller. Such a record should hold no guard block or allocation
// yet, since both pointers are overwritten without being freed.
AudioEngineResult audioOutputCreateSample(uint32_t flags, const WaveFormat* description,
                                          AudioSampleStorage** inOut) {
    if (!inOut)
        return kAudioResultInvalidParameter;
    if (description) {
        const int32_t f = description->format;
        if (!((f >= kSampleFormatNone && f <= kSampleFormatFloat) || f == kSampleFormatImaAdpcm ||
              f == kSampleFormatMpeg || f == kSampleFormatCompressed15))
            return kAudioResultUnsupportedFormat;
    }
    AudioSampleStorage* sample = *inOut;
    const bool made = sample == nullptr;
    if (made) {
        sample = VIREO_AUDIO_NEW(AudioSampleStorage);
        if (!sample)
            return kAudioResultOutOfMemory;
    }
    if (!description) {
        *inOut = sample;
        return kAudioResultOk;
    }
    // Frees the record only if this call made it.
    auto fail = [&](AudioEngineResult code) {
        if (made)
            audioOutputFreeSample(sample);
        return code;
    };
    const int32_t f = description->format;
    // A negative count would become a huge unsigned guard in the product below.
    const int32_t channels = description->channels > 0 ? description->channels : 0;
    uint64_t bytes = description->lengthBytes;
    uint64_t guard = 0;
    if (f != kSampleFormatImaAdpcm && f != kSampleFormatMpeg && f != kSampleFormatCompressed15) {
        audioFramesToBytes(f, description->lengthPcm, channels, &bytes);
        guard = uint64_t(channels) * audioSampleGuardBytes(f);
    }
    // The sum is taken in 64 bits, so the casts to 32 bits further down lose nothing. For 1000
    // frames of 16-bit stereo it is 4000 bytes, two guards of 16 and 16 bytes for alignment, 4048
    // in all.
    if (bytes + 2 * guard + 16 > 0x7FFFFFFF)
        return fail(kAudioResultOutOfMemory);
    sample->byteLength = uint32_t(bytes);
    sample->guardBytes = uint32_t(guard);
    // 16-bit mono needs 8 guard bytes and uses the inline area; stereo needs 16 and gets a block
    // of its own.
    if (guard <= kSampleStorageInlineGuard) {
        sample->guard = sample->inlineGuard;
    } else {
        sample->guard = static_cast<uint8_t*>(VIREO_AUDIO_ALLOC(guard, 0));
        if (!sample->guard)
            return fail(kAudioResultOutOfMemory);
    }
    // With host memory the sizes and the guard are still set, but nothing is allocated for the
    // data.
    if (!(flags & kSampleStorageHostMemory)) {
        uint32_t type = (flags & kSampleStorageStreamed) ? kSampleMemoryStream : kSampleMemoryStatic;
        // Secondary memory needs both the request and the engine's permission; without the
        // permission the request falls back to ordinary memory without an error.
        if ((flags & kSampleStorageSecondary) &&
            (audioEngineGlobals().memoryTypeMask & kSampleMemorySecondary))
            type |= kSampleMemorySecondary;
        sample->allocationBytes = uint32_t(bytes + 2 * guard + 16);
        sample->allocation = VIREO_AUDIO_ALLOC(sample->allocationBytes, type);
        if (!sample->allocation)
            return fail(kAudioResultOutOfMemory);
        sample->memoryType = type;
        // Skips the front guard, then rounds up to 16. With the 4048 bytes at 0x1008 and a guard
        // of 16, data starts at 0x1020 and ends at 0x1FC0, and the rear guard ends at 0x1FD0,
        // inside the block's end at 0x1FD8.
        auto start = reinterpret_cast<uintptr_t>(sample->allocation) + uintptr_t(guard);
        sample->data = reinterpret_cast<uint8_t*>((start + 15) & ~uintptr_t(15));
    }
    sample->format = f;
    sample->lengthFrames = description->lengthPcm;
    *inOut = sample;
    return kAudioResultOk;
}

void audioOutputFreeSample(AudioSampleStorage* sample) {
    if (!sample)
        return;
    // The pointer itself tells where the guard lives: the inline area is part of the record and
    // must not go to the allocator. data is not freed, since it points into allocation.
    if (sample->guard != sample->inlineGuard)
        VIREO_AUDIO_FREE(sample->guard);
    VIREO_AUDIO_FREE(sample->allocation);
    audioDelete(sample);
}

} // namespace vireo

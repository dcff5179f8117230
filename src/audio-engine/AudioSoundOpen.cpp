// Sounds from files and memory blocks: the data is opened through a file of the right kind, the
// registered codecs are offered it in priority order, and the first that accepts it decodes the sample.
// Also the registration of the built-in codecs with their priorities.

#include "audio-engine/AudioBackgroundLoader.h"
#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSoundSet.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioPluginRegistry.h"
#include "audio-engine/AudioSoundStream.h"
#include "audio-engine/ChannelSplitSound.h"
#include "audio-engine/NetStreamFile.h"
#include "audio-engine/RealChannel.h"
#include "audio-engine/SampleSound.h"
#include "audio-engine/modules/ModulePlayer.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace vireo {

namespace {

// The read-ahead block of the files sounds are read from.
constexpr uint32_t kSoundFileBlockBytes = 16384;
// The tags a sound takes its name from, the first that is there.
constexpr const char* kSoundTitleTags[] = {"TITLE", "TIT2"};

struct BuiltinCodec {
    const CodecDescription* (*getter)();
    uint32_t priority;
};

// The registry's copy of a codec's description, from which its instances are made.
const CodecDescription* codecOfEntry(AudioEngineListNode* node) {
    return &node->ownerAs<AudioPluginEntry<AudioCodecDescription>>()->description;
}

// Whether the codec is offered data of this mode and suggested type.
bool codecOffered(const CodecDescription* codec, uint32_t mode, int32_t suggested) {
    if (suggested != 0 && !(mode & kSoundModeHostDefined) && codec->soundType != suggested &&
        !(codec->soundType == kCodecTypeTagReader && suggested == kCodecTypeTagHint))
        return false;
    if (mode & kSoundModeRawData)
        return codec->soundType == kCodecTypeRaw;
    if (mode & kSoundModeHostDefined)
        return codec->soundType == kCodecTypeUserData;
    return codec->soundType != kCodecTypeRaw && codec->soundType != kCodecTypeUserData;
}

// The create info's own set of file callbacks.
AudioFileCallbacks soundOwnFileCallbacks(const AudioSoundCreateInfo& info) {
    AudioFileCallbacks own;
    own.open = info.fileOpen;
    own.close = info.fileClose;
    own.read = info.fileRead;
    own.seek = info.fileSeek;
    own.asyncRead = info.fileAsyncRead;
    own.asyncCancel = info.fileAsyncCancel;
    return own;
}

// Whether the sound is read through host callbacks, and which set: the create info's own (open, close and
// a read of either kind, with the system's standing in for what it lacks unless the info says to ignore
// them), else the system's unless the info says to ignore them.
bool soundFileCallbacks(const AudioEngineSystem* system, const AudioSoundCreateInfo* info,
                        AudioFileCallbacks* set, const AudioFileCallbacks** fallback) {
    *fallback = nullptr;
    const bool useSystem = system->fileCallbacks.usable() && !(info && info->ignoreSystemFileCallbacks);
    if (info) {
        *set = soundOwnFileCallbacks(*info);
        if (set->usable() && set->close) {
            *fallback = useSystem ? &system->fileCallbacks : nullptr;
            return true;
        }
    }
    if (!useSystem)
        return false;
    *set = system->fileCallbacks;
    return true;
}

// The longest file name, in UTF-8 bytes with its terminator, that a sound opened by a UTF-16 name takes.
constexpr size_t kSoundWideNameBytes = 4096;

// A zero-terminated UTF-16 name as UTF-8 into out (kSoundWideNameBytes bytes); false when it does not fit
// or holds an unpaired surrogate.
bool soundNarrowWideName(const char16_t* name, char* out) {
    size_t at = 0;
    const auto put = [&](uint32_t byte) {
        if (at + 1 >= kSoundWideNameBytes)
            return false;
        out[at++] = char(byte);
        return true;
    };
    for (; *name != 0; ++name) {
        uint32_t code = *name;
        if (code >= 0xD800 && code <= 0xDBFF) {
            const uint32_t low = name[1];
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            ++name;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
        }
        bool fits = true;
        if (code < 0x80) {
            fits = put(code);
        } else if (code < 0x800) {
            fits = put(0xC0 | (code >> 6)) && put(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            fits = put(0xE0 | (code >> 12)) && put(0x80 | ((code >> 6) & 0x3F)) && put(0x80 | (code & 0x3F));
        } else {
            fits = put(0xF0 | (code >> 18)) && put(0x80 | ((code >> 12) & 0x3F)) &&
                   put(0x80 | ((code >> 6) & 0x3F)) && put(0x80 | (code & 0x3F));
        }
        if (!fits)
            return false;
    }
    out[at] = 0;
    return true;
}

// The file the data is read through: a memory block, the host's callbacks, a network stream or a file on
// disk. With mode bit kSoundModeWideName the name is UTF-16: the host's callbacks get it as it is (told it
// is wide), a network stream or a file on disk its UTF-8 form.
AudioEngineResult openSoundFile(AudioEngineSystem* system, const void* nameOrData, uint32_t mode,
                                const AudioSoundCreateInfo* info, AudioEngineFile** out) {
    *out = nullptr;
    const bool named = !(mode & (kSoundModeMemoryBlock | kSoundModeHostDefined));
    const bool wide = named && (mode & kSoundModeWideName) && nameOrData != nullptr;
    char narrowed[kSoundWideNameBytes];
    if (wide && !soundNarrowWideName(static_cast<const char16_t*>(nameOrData), narrowed))
        return kAudioResultInvalidParameter;
    AudioEngineFile* file = nullptr;
    AudioFileCallbacks callbacks;
    const AudioFileCallbacks* fallback = nullptr;
    bool callbackFile = false;
    if (mode & kSoundModeHostDefined) {
        // No file: the user-data codec reads nothing, and the host fills what is read.
        static const uint8_t kNoBytes = 0;
        auto* none = VIREO_AUDIO_NEW(AudioMemoryFile);
        if (none)
            none->setBlock(&kNoBytes, 0);
        file = none;
    } else if (mode & kSoundModeMemoryBlock) {
        if (!info || info->length == 0)
            return kAudioResultInvalidParameter;
        auto* memory = VIREO_AUDIO_NEW(AudioMemoryFile);
        if (memory)
            memory->setBlock(nameOrData, info->length);
        file = memory;
    } else if (soundFileCallbacks(system, info, &callbacks, &fallback)) {
        file = VIREO_AUDIO_NEW(AudioCallbackFile, callbacks, fallback);
        callbackFile = true;
    } else if (audioIsNetworkName(wide ? narrowed : static_cast<const char*>(nameOrData))) {
        file = VIREO_AUDIO_NEW(NetStreamFile);
    } else {
        file = VIREO_AUDIO_NEW(AudioDiskFile);
    }
    if (!file)
        return kAudioResultOutOfMemory;
    file->initialize(system, 0);
    const char* source = wide && !callbackFile ? narrowed : static_cast<const char*>(nameOrData);
    AudioEngineResult result = file->open(source, 0, wide && callbackFile, nullptr, 0);
    // The codecs' many small reads of a file or a connection come from a read buffer, not the source.
    if (result == kAudioResultOk && !(mode & (kSoundModeMemoryBlock | kSoundModeHostDefined))) {
        result = file->useReadBuffer(kSoundFileBlockBytes);
        if (result != kAudioResultOk)
            file->close();
    }
    if (result != kAudioResultOk) {
        audioDelete(file);
        return result;
    }
    if (info && info->fileOffset) {
        if (info->fileOffset >= uint32_t(file->fileSize)) {
            file->close();
            audioDelete(file);
            return kAudioResultInvalidParameter;
        }
        file->setWindow(info->fileOffset);
        file->seek(0, kAudioSeekStart);
    }
    *out = file;
    return kAudioResultOk;
}

// Offers the file to every codec in turn; the accepting instance owns the file afterwards.
AudioEngineResult findCodec(AudioEngineSystem* system, AudioEngineFile* file, uint32_t mode,
                            const AudioSoundCreateInfo* info, CodecInstance** out) {
    *out = nullptr;
    AudioPluginRegistry* registry = system->pluginRegistry;
    if (!registry)
        return kAudioResultUnsupportedFormat;
    int32_t suggested = info && info->size >= 73 ? info->codecType : 0;
    AudioTagList* keptTags = nullptr;
    AudioEngineResult result = kAudioResultUnsupportedFormat;
    for (AudioEngineListNode* node = registry->codecs.next; node != &registry->codecs; node = node->next) {
        const CodecDescription* codec = codecOfEntry(node);
        if (!codec || !codec->open || !codecOffered(codec, mode, suggested))
            continue;
        CodecInstance* instance = nullptr;
        result = createCodecInstance(system, codec, &instance);
        if (result == kAudioResultOutOfMemory)
            break;
        if (result != kAudioResultOk)
            continue;
        instance->file = file;
        instance->state.file = file;
        instance->state.fileSize = uint32_t(file->fileSize);
        instance->mode = mode;
        instance->originalMode = mode;
        result = codec->open(&instance->state, mode, info);
        if (result == kAudioResultOk) {
            if (keptTags) {
                if (instance->tags) {
                    instance->tags->merge(keptTags);
                    audioDelete(keptTags);
                } else {
                    instance->tags = keptTags;
                }
                keptTags = nullptr;
            }
            *out = instance;
            return kAudioResultOk;
        }
        // The file stays for the next codec; a tag reader's tags are kept for the codec that accepts.
        instance->file = nullptr;
        instance->state.file = nullptr;
        if (codec->soundType == kCodecTypeTagReader && !keptTags) {
            keptTags = instance->tags;
            instance->tags = nullptr;
        }
        CodecInstance::release(instance);
        if (result != kAudioResultUnsupportedFormat && result != kAudioResultEndOfFile)
            break;
        result = kAudioResultUnsupportedFormat;
    }
    audioDelete(keptTags);
    return result;
}

// Decodes the whole sub-sound through the sound's reader into one growing block; the expected length is
// only a first size, so a hostile length field never sizes an allocation.
AudioEngineResult decodeAll(AudioEngineSound* sound, const WaveFormat& format, uint8_t** data,
                            uint32_t* bytes) {
    constexpr uint32_t kFirstBlock = 1u << 20;
    constexpr uint32_t kPiece = 16384;
    constexpr uint64_t kMostBytes = 0x7FFFFFFF;
    uint64_t expected = 0;
    if (format.lengthPcm != kPcmLengthUnknown)
        audioFramesToBytes(format.format, format.lengthPcm, format.channels, &expected);
    uint32_t capacity = uint32_t(std::clamp<uint64_t>(expected + 1, kPiece, kFirstBlock));
    auto* block = static_cast<uint8_t*>(VIREO_AUDIO_ALLOC(capacity, 0));
    if (!block)
        return kAudioResultOutOfMemory;
    uint32_t filled = 0;
    AudioEngineResult result = kAudioResultOk;
    for (;;) {
        if (capacity - filled < kPiece) {
            if (uint64_t(capacity) * 2 > kMostBytes) {
                result = kAudioResultOutOfMemory;
                break;
            }
            auto* grown = static_cast<uint8_t*>(
                audioEngineGlobals().memoryPool->reallocate(block, capacity * 2, __FILE__, __LINE__, 0));
            if (!grown) {
                result = kAudioResultOutOfMemory;
                break;
            }
            block = grown;
            capacity *= 2;
        }
        // A known length ends the reading (what lies past it is cut below anyway): a codec that never
        // reaches an end, as the user-data codec, is read for the length alone.
        const bool known = format.lengthPcm != kPcmLengthUnknown && expected != 0;
        if (known && filled >= expected)
            break;
        const uint32_t ask = known ? uint32_t(std::min<uint64_t>(kPiece, expected - filled)) : kPiece;
        uint32_t got = 0;
        result = sound->readDecoded(block + filled, ask, &got);
        filled += std::min(got, ask);
        if (result == kAudioResultEndOfFile) {
            result = kAudioResultOk;
            break;
        }
        if (result != kAudioResultOk)
            break;
        if (got == 0)
            break;
    }
    if (result != kAudioResultOk) {
        VIREO_AUDIO_FREE(block);
        return result;
    }
    *data = block;
    *bytes = filled;
    return kAudioResultOk;
}

// The sub-sound a sound is made from: the create info's, which a file of several must hold (38).
AudioEngineResult chooseSubsound(const CodecInstance* codec, const AudioSoundCreateInfo* info, int32_t* out) {
    *out = info ? info->initialSubsound : 0;
    if (*out < 0 || (*out > 0 && *out >= codec->state.subsoundCount))
        return kAudioResultPositionOutOfRange;
    return kAudioResultOk;
}

// The speaker mask a sound takes from its format: the channel order only. The speakers a file names for
// its channels are left out: taken as the sound's speaker gains they would silence channels the file
// plays (the rear pair of a four-channel file, mask 0x33, on a stereo output).
uint32_t soundSpeakerMask(const WaveFormat& format) {
    return format.channelMask & kSpeakerMaskOrderBits;
}

// The sub-sound a sound is made from and its published format (77 with more channels than the system's
// voices take), its speaker mask as the create info maps it.
AudioEngineResult chooseSubsoundFormat(const AudioEngineSystem* system, CodecInstance* codec,
                                       const AudioSoundCreateInfo* info, int32_t* subsound,
                                       WaveFormat* format) {
    AudioEngineResult result = chooseSubsound(codec, info, subsound);
    if (result == kAudioResultOk)
        result = codec->getWaveFormat(*subsound, format);
    if (result == kAudioResultOk && format->channels > system->maxSourceChannels)
        result = kAudioResultTooManyChannels;
    if (result == kAudioResultOk)
        format->channelMask = audioSpeakerMapMask(info, format->channelMask);
    return result;
}

// The ring's frames for the system's stream block (twice the block).
uint32_t streamRingFrames(const AudioEngineSystem* system, const WaveFormat& format, uint32_t frameBytes) {
    uint64_t block = system->streamBlockSize;
    switch (system->streamBlockUnit) {
    case kPositionUnitMilliseconds:
        block = block * uint64_t(format.frequency) / 1000;
        break;
    case kPositionUnitSamples:
        break;
    default:
        block = frameBytes ? block / frameBytes : block;
        break;
    }
    return uint32_t(std::clamp<uint64_t>(block * 2, kStreamRingMinimumFrames, 1u << 22));
}

// A stream's parts: one child slot per sub-sound of its file, each holding a sound that describes that
// sub-sound (its format, length and loop) and plays only in the stream's playlist, read by the stream's
// codec. A sub-sound whose format a stream cannot play leaves its slot empty.
AudioEngineResult buildStreamParts(AudioEngineSystem* system, CodecInstance* codec,
                                   const AudioSoundCreateInfo* info, AudioEngineSound* sound) {
    const int32_t count = codec->state.subsoundCount;
    if (count <= 0)
        return kAudioResultOk;
    AudioEngineResult result = sound->createChildSlots(count);
    for (int32_t i = 0; result == kAudioResultOk && i < count; ++i) {
        WaveFormat format{};
        if (codec->getWaveFormat(i, &format) != kAudioResultOk)
            continue;
        auto* part = VIREO_AUDIO_NEW(AudioEngineSound);
        if (!part)
            return kAudioResultOutOfMemory;
        if (part->initializeStream(system, sound->mode, format.format, format.channels,
                                   float(format.frequency), format.lengthPcm) != kAudioResultOk) {
            audioDelete(part);
            continue;
        }
        part->speakerMask = soundSpeakerMask(format);
        part->speakerMask = audioSpeakerMapMask(info, part->speakerMask);
        part->streamOwner = sound;
        part->streamSubsound = i;
        part->parent = sound;
        part->parentIndex = i;
        sound->children[i] = part;
        ++sound->childrenSet;
    }
    return result;
}

// A streamed sound: it describes the stream (its format, length and loop kind) and its stream owns the
// ring that the stream keeps filled from the codec; on success the stream owns the codec.
AudioEngineResult buildStream(AudioEngineSystem* system, CodecInstance* codec, uint32_t mode,
                              const AudioSoundCreateInfo* info, AudioEngineSound* sound) {
    int32_t subsound = 0;
    WaveFormat format{};
    AudioEngineResult result = chooseSubsoundFormat(system, codec, info, &subsound, &format);
    if (result != kAudioResultOk)
        return result;
    if (format.format < kSampleFormatPcm8 || format.format > kSampleFormatFloat || format.channels <= 0)
        return kAudioResultUnsupportedFormat;
    uint32_t frameBytes = uint32_t(audioSampleFormatBits(format.format) / 8 * format.channels);
    uint32_t ringFrames = streamRingFrames(system, format, frameBytes);
    if (info != nullptr && info->decodeBufferFrames != 0) {
        ringFrames = uint32_t(
            std::clamp<uint64_t>(uint64_t(info->decodeBufferFrames) * 2, kStreamRingMinimumFrames, 1u << 22));
    }
    bool loops =
        (mode & kSoundModeLoopNormal) ||
        (!(mode & (kSoundModeLoopOff | kSoundModeLoopBidirectional)) && (format.mode & kSoundModeLoopNormal));
    const uint32_t loopBits = kSoundModeLoopOff | kSoundModeLoopNormal | kSoundModeLoopBidirectional;
    result = sound->initializeStream(
        system, (mode & ~loopBits) | (loops ? kSoundModeLoopNormal : kSoundModeLoopOff) | kSoundModeStream,
        format.format, format.channels, float(format.frequency), format.lengthPcm);
    if (result != kAudioResultOk)
        return result;
    sound->speakerMask = soundSpeakerMask(format);
    // A stream of more channels than one voice of the output plays keeps its ring split, one child per
    // channel, each played by a sub-channel of its own.
    const int32_t voiceLimit = audioVoiceChannelLimit(system, format.format, format.channels);
    ChannelSplitSound* split = nullptr;
    AudioEngineSound* ring = nullptr;
    const uint32_t ringMode = (mode & ~loopBits) | kSoundModeLoopNormal;
    if (voiceLimit > 0 && format.channels > voiceLimit) {
        result = ChannelSplitSound::create(system, format.format, format.channels, float(format.frequency),
                                           ringFrames, ringMode, &split);
        ring = split;
    } else {
        ring = VIREO_AUDIO_NEW(AudioEngineSound);
        result = ring ? ring->initializeSample(system, ringMode, format.format, format.channels,
                                               float(format.frequency), nullptr, ringFrames * frameBytes)
                      : kAudioResultOutOfMemory;
    }
    auto dropRing = [&] {
        if (split)
            ChannelSplitSound::release(split);
        else
            audioDelete(ring);
    };
    if (result == kAudioResultOk) {
        codec->resetBlock();
        result = codec->setPosition(subsound, 0, kPositionUnitSamples);
        if (result == kAudioResultOk && sound->hostSeekCallback)
            sound->hostSeekCallback(sound, subsound, 0, kPositionUnitSamples);
    }
    if (result != kAudioResultOk) {
        dropRing();
        return result;
    }
    auto* stream = VIREO_AUDIO_NEW(AudioSoundStream, sound, ring, codec, loops, format.lengthPcm);
    if (!stream) {
        dropRing();
        return kAudioResultOutOfMemory;
    }
    stream->split = split;
    stream->plainSubsound = subsound;
    sound->stream = stream;
    result = buildStreamParts(system, codec, info, sound);
    // A file read through a ring gets its service thread: the stream thread then finds the file's next
    // block read ahead, and never waits on the source itself.
    if (result == kAudioResultOk && codec->file && codec->file->ring)
        result = codec->file->setReadBufferSize(kSoundFileBlockBytes, true);
    if (result == kAudioResultOk)
        result = stream->prime();
    if (result == kAudioResultOk)
        result = stream->linkInto(system);
    if (result != kAudioResultOk) {
        stream->codec = nullptr;
        audioDelete(stream);
        sound->stream = nullptr;
    }
    return result;
}

// The loop kind the sound takes: the mode's, else the format's.
uint32_t sampleLoopMode(uint32_t mode, const WaveFormat& format) {
    return (mode & (kSoundModeLoopOff | kSoundModeLoopNormal | kSoundModeLoopBidirectional))
               ? mode
               : mode | format.mode;
}

// A sample kept compressed: the sub-sound's bytes as stored, which the voices decode through the system's
// pooled decoders as they mix.
AudioEngineResult buildCompressedSample(AudioEngineSystem* system, CodecInstance* codec, int32_t subsound,
                                        uint32_t mode, const WaveFormat& format, AudioEngineSound* sound) {
    if (format.lengthPcm == kPcmLengthUnknown || format.lengthPcm == 0)
        return kAudioResultUnsupportedFormat;
    codec->resetBlock();
    AudioEngineResult result = codec->setPosition(subsound, 0, kPositionUnitRawBytes);
    uint8_t* data = nullptr;
    uint32_t bytes = 0;
    if (result == kAudioResultOk)
        result = decodeAll(sound, format, &data, &bytes);
    if (result == kAudioResultOk)
        result = bytes == 0
                     ? kAudioResultFileError
                     : sound->initializeCompressedSample(system, sampleLoopMode(mode, format), format.format,
                                                         format.channels, float(format.frequency), data,
                                                         bytes, format.lengthPcm, codec->compressedBlockSize,
                                                         codec->samplesPerBlock);
    VIREO_AUDIO_FREE(data);
    return result;
}

// Whether the sub-sound is stored as the PCM it decodes to (its stored bytes are its decoded bytes), so
// that the bytes its file holds bound its sample memory: then it is read straight into that memory.
bool sampleStoredAsDecoded(const CodecInstance* codec, const WaveFormat& format, uint64_t* bytes) {
    if (format.format < kSampleFormatPcm8 || format.format > kSampleFormatFloat ||
        format.lengthPcm == kPcmLengthUnknown || format.lengthPcm == 0)
        return false;
    uint64_t expected = 0;
    if (!audioFramesToBytes(format.format, format.lengthPcm, format.channels, &expected) ||
        expected != format.lengthBytes)
        return false;
    const uint32_t fileBytes = codec->state.fileSize;
    if (fileBytes == 0 || fileBytes == kPcmLengthUnknown)
        return false;
    *bytes = std::min<uint64_t>(expected, fileBytes);
    return true;
}

// A sample read straight into its own memory: as many frames as the file holds of the published length
// become the sample.
AudioEngineResult loadStoredSample(AudioEngineSystem* system, int32_t subsound, uint32_t mode,
                                   const WaveFormat& format, uint64_t bytes, AudioEngineSound* sound) {
    AudioEngineResult result =
        sound->initializeSample(system, sampleLoopMode(mode, format), format.format, format.channels,
                                float(format.frequency), nullptr, uint32_t(bytes));
    if (result == kAudioResultOk)
        result = sound->seekReader(subsound, 0);
    if (result == kAudioResultOk)
        result = sound->loadData(0, sound->lengthFrames);
    if (result != kAudioResultOk && result != kAudioResultEndOfFile)
        return result;
    const uint32_t frames = sound->readPosition.load(std::memory_order_relaxed);
    if (frames == 0)
        return kAudioResultFileError;
    // A file shorter than its published length: the frames read are the sample.
    sound->lengthFrames = frames;
    sound->dataBytes = frames * sound->frameBytes();
    sound->loopStart = 0;
    sound->loopLength = frames;
    return kAudioResultOk;
}

AudioEngineResult buildDecodedSample(AudioEngineSystem* system, CodecInstance* codec, int32_t subsound,
                                     uint32_t mode, const WaveFormat& format, AudioEngineSound* sound) {
    // The reader rounds and counts by the sub-sound's frames.
    sound->format = format.format;
    sound->channels = format.channels;
    sound->lengthFrames = format.lengthPcm;
    codec->resetBlock();
    uint64_t stored = 0;
    if (sampleStoredAsDecoded(codec, format, &stored))
        return loadStoredSample(system, subsound, mode, format, stored, sound);
    AudioEngineResult result = sound->seekReader(subsound, 0);
    uint8_t* data = nullptr;
    uint32_t bytes = 0;
    if (result == kAudioResultOk)
        result = decodeAll(sound, format, &data, &bytes);
    if (result == kAudioResultOk && format.lengthPcm != kPcmLengthUnknown) {
        // A published length below the data decoded (a fact count) is the sound's length.
        uint64_t limit = 0;
        if (audioFramesToBytes(format.format, format.lengthPcm, format.channels, &limit) && limit < bytes)
            bytes = uint32_t(limit);
    }
    if (result == kAudioResultOk)
        result = bytes == 0 ? kAudioResultFileError
                            : sound->initializeSample(system, sampleLoopMode(mode, format), format.format,
                                                      format.channels, float(format.frequency), data, bytes);
    VIREO_AUDIO_FREE(data);
    return result;
}

// Whether a sound of the format stays compressed in memory when asked to (the formats a pooled decoder
// reads).
bool sampleKeptCompressed(uint32_t mode, int32_t format) {
    return (mode & kSoundModeKeepCompressed) &&
           (format == kSampleFormatImaAdpcm || format == kSampleFormatMpeg ||
            format == kSampleFormatCompressed15);
}

// One sub-sound's sample, decoded or kept compressed, with its loop, its speaker mask and what the codec
// adds once it is made (its markers).
AudioEngineResult buildOneSample(AudioEngineSystem* system, CodecInstance* codec, int32_t subsound,
                                 uint32_t mode, const WaveFormat& format, AudioEngineSound* sound) {
    AudioEngineResult result = kAudioResultOk;
    if (sampleKeptCompressed(mode, format.format)) {
        result = buildCompressedSample(system, codec, subsound, mode, format, sound);
    } else {
        if (format.format < kSampleFormatPcm8 || format.format > kSampleFormatFloat)
            return kAudioResultUnsupportedFormat;
        result = buildDecodedSample(system, codec, subsound, mode & ~kSoundModeKeepCompressed, format, sound);
    }
    if (result != kAudioResultOk)
        return result;
    // The codec was read through to the sample's end; a compressed sample's reads count its bytes.
    sound->readPosition.store(sampleKeptCompressed(mode, format.format)
                                  ? std::min(sound->dataBytes, sound->lengthFrames)
                                  : sound->lengthFrames,
                              std::memory_order_relaxed);
    sound->speakerMask = soundSpeakerMask(format);
    if (format.loopStart < format.loopEnd && format.loopEnd < sound->lengthFrames) {
        sound->loopStart = format.loopStart;
        sound->loopLength = format.loopEnd - format.loopStart + 1;
        sound->loopChanged();
    }
    if (codec->description.soundCreated)
        codec->description.soundCreated(&codec->state, subsound, sound);
    return kAudioResultOk;
}

// A child sample of a parent: it reads through its parent's codec (the parent's until the data is in),
// tells the parent's host callbacks, and takes its sub-sound's name.
AudioEngineResult buildChildSample(AudioEngineSystem* system, CodecInstance* codec, int32_t subsound,
                                   uint32_t mode, const AudioSoundCreateInfo* info, AudioEngineSound* parent,
                                   AudioEngineSound** out) {
    *out = nullptr;
    WaveFormat format{};
    AudioEngineResult result = codec->getWaveFormat(subsound, &format);
    if (result == kAudioResultOk && format.channels > system->maxSourceChannels)
        result = kAudioResultTooManyChannels;
    if (result != kAudioResultOk)
        return result;
    format.channelMask = audioSpeakerMapMask(info, format.channelMask);
    AudioEngineSound* child = audioNewOpenedSound(mode);
    if (!child)
        return kAudioResultOutOfMemory;
    child->parent = parent;
    child->parentIndex = subsound;
    child->codec = codec;
    child->hostReadCallback = parent->hostReadCallback;
    child->hostSeekCallback = parent->hostSeekCallback;
    child->callbackSound = child;
    result = buildOneSample(system, codec, subsound, mode, format, child);
    child->codec = nullptr;
    if (result == kAudioResultOk && format.name[0] && !(mode & kSoundModeNoNameBuffer)) {
        format.name[sizeof format.name - 1] = '\0';
        result = child->assignName(format.name);
    }
    if (result != kAudioResultOk) {
        child->parent = nullptr;
        audioDelete(child);
        return result;
    }
    *out = child;
    return kAudioResultOk;
}

// A file of several sub-sounds opened as a sample: the sound is their parent, holding no samples of its
// own, with one child sample per sub-sound (the ones the create info's inclusion list exposes) in the slot
// of its index. The parent owns its children: they go when it goes (before it), and a child released on
// its own leaves its slot.
AudioEngineResult buildSampleParent(AudioEngineSystem* system, CodecInstance* codec, uint32_t mode,
                                    const AudioSoundCreateInfo* info, AudioEngineSound* parent) {
    const int32_t count = codec->state.subsoundCount;
    AudioEngineResult result = parent->createChildSlots(count);
    for (int32_t i = 0; result == kAudioResultOk && i < count; ++i) {
        AudioEngineSound* child = nullptr;
        result = buildChildSample(system, codec, i, mode, info, parent, &child);
        if (result == kAudioResultOk) {
            parent->children[i] = child;
            ++parent->childrenSet;
        }
    }
    if (result != kAudioResultOk)
        return result;
    // The parent's format is its first child's; its length is its playlist's (none yet).
    const AudioEngineSound* first = parent->children[0];
    parent->system = system;
    parent->mode = first->mode;
    parent->format = first->format;
    parent->channels = first->channels;
    parent->defaultFrequency = first->defaultFrequency;
    parent->lengthFrames = parent->loopStart = parent->loopLength = 0;
    return kAudioResultOk;
}

// A sample of the file: one sub-sound's, or the parent of all of them for a file of several (the create
// info's first sub-sound must be one of them all the same, 38).
AudioEngineResult buildSample(AudioEngineSystem* system, CodecInstance* codec, uint32_t mode,
                              const AudioSoundCreateInfo* info, AudioEngineSound* sound) {
    int32_t subsound = 0;
    AudioEngineResult result = chooseSubsound(codec, info, &subsound);
    if (result != kAudioResultOk)
        return result;
    if (codec->state.subsoundCount > 1)
        return buildSampleParent(system, codec, mode, info, sound);
    WaveFormat format{};
    result = chooseSubsoundFormat(system, codec, info, &subsound, &format);
    if (result != kAudioResultOk)
        return result;
    return buildOneSample(system, codec, subsound, mode, format, sound);
}

// The sound's name when it has none yet: the title among its tags, else for a file the file name after
// its last slash or backslash.
AudioEngineResult nameSound(AudioEngineSound* sound, uint32_t mode, const void* nameOrData) {
    if (sound->name && sound->name[0])
        return kAudioResultOk;
    // Comment names are compared without case, as Vorbis comments are.
    if (const AudioTagList* list = sound->tagList())
        for (const char* title : kSoundTitleTags)
            for (const AudioEngineListNode* n = list->tags.next; n != &list->tags; n = n->next) {
                const AudioTag* tag = n->ownerAs<AudioTag>();
                if (tag->name && tag->data && tag->dataType == kTagDataText &&
                    strcasecmp(tag->name, title) == 0)
                    return sound->assignName(reinterpret_cast<const char*>(tag->data));
            }
    if ((mode & (kSoundModeMemoryBlock | kSoundModeReadInPlace | kSoundModeHostDefined)) || !nameOrData)
        return kAudioResultOk;
    const char* path = static_cast<const char*>(nameOrData);
    const char* base = path;
    for (const char* at = path; *at; ++at)
        if (*at == '/' || *at == '\\')
            base = at + 1;
    return sound->assignName(base);
}

// The mode an opened sound takes: a stream neither decodes into a sample nor keeps compressed data, a
// compressed sample does not decode, an explicit 2D drops the 3D sub-kinds (a caller that always asks for
// its own attenuation still gets a 2D sound) and any sub-kind left makes the sound 3D.
uint32_t openedSoundMode(uint32_t mode) {
    if (mode & kSoundModeStream)
        mode &= ~(kSoundModeDecodeToSample | kSoundModeKeepCompressed);
    if (mode & kSoundModeKeepCompressed)
        mode &= ~kSoundModeDecodeToSample;
    if (mode & kSoundMode2d)
        mode &= ~kSoundMode3dSubKinds;
    if (mode & kSoundMode3dSubKinds)
        mode |= kSoundMode3d;
    return mode;
}

} // namespace

AudioEngineSound* audioNewOpenedSound(uint32_t mode) {
    if (mode & kSoundModeStream)
        return VIREO_AUDIO_NEW(AudioEngineSound);
    SampleSound* sample = VIREO_AUDIO_NEW(SampleSound);
    if (sample)
        sample->keepsFramesAfterLoop = true;
    return sample;
}

uint32_t audioSpeakerMapMask(const AudioSoundCreateInfo* info, uint32_t fileMask) {
    static constexpr uint32_t kMapMasks[] = {kSpeakerMaskAllCentre, kSpeakerMaskStereoPairs,
                                             kSpeakerMaskSixAlternate};
    const int32_t kind = info ? info->speakerMapKind : 0;
    return kind >= 1 && kind <= 3 ? kMapMasks[kind - 1] : fileMask;
}

AudioEngineResult registerBuiltinCodecs(AudioPluginRegistry* registry) {
    const BuiltinCodec codecs[] = {
        {getTagReaderCodecDescription, 100},
        {getSampleBankCodecDescription, 250},
        {getLegacySampleBankCodecDescription, 300},
        {getVagCodecDescription, 500},
        {getWavCodecDescription, 600},
        {getVorbisCodecDescription, 800},
        {getAiffCodecDescription, 1000},
        {getModCodecDescription, kModCodecPriority},
        {getS3mCodecDescription, kS3mCodecPriority},
        {getXmCodecDescription, kXmCodecPriority},
        {getItCodecDescription, kItCodecPriority},
        {getMpegCodecDescription, 2400},
        {getRawFileCodecDescription, 2500},
        {getUserDataCodecDescription, 2600},
    };
    for (const BuiltinCodec& builtin : codecs) {
        AudioEngineResult result = registry->registerCodec(builtin.getter(), nullptr, builtin.priority);
        if (result != kAudioResultOk)
            return result;
    }
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSystem::openSound(const void* nameOrData, uint32_t mode,
                                               const AudioSoundCreateInfo* info, AudioEngineSound** out) {
    if (info && info->size != 136)
        return kAudioResultInvalidParameter;
    mode = openedSoundMode(mode);
    if (mode & kSoundModeRawData) {
        if (!info || info->channels < 1 || info->defaultFrequency <= 0)
            return kAudioResultInvalidParameter;
        if (info->format == 13 || info->format == 14 || info->format > 15)
            return kAudioResultUnsupportedFormat;
    }
    AudioEngineSound* sound = audioNewOpenedSound(mode);
    if (!sound)
        return kAudioResultOutOfMemory;
    if (mode & kSoundModeNonBlocking) {
        // The sound is handed out at once, queued (loading state 1) for its loader thread.
        AudioBackgroundLoader* loader = nullptr;
        AudioEngineResult result = AudioBackgroundLoader::get(info ? info->loaderIndex : 0, &loader);
        auto* request = result == kAudioResultOk ? VIREO_AUDIO_NEW(AudioLoadRequest) : nullptr;
        if (result == kAudioResultOk && !request)
            result = kAudioResultOutOfMemory;
        if (request && !(mode & kSoundModeMemoryBlock) && nameOrData) {
            // The name with its terminator: a UTF-16 name ends at its first zero unit.
            size_t bytes = 0;
            if (mode & kSoundModeWideName) {
                const auto* units = static_cast<const char16_t*>(nameOrData);
                while (units[bytes / 2] != 0)
                    bytes += 2;
                bytes += 2;
            } else {
                bytes = std::strlen(static_cast<const char*>(nameOrData)) + 1;
            }
            request->name = static_cast<char*>(VIREO_AUDIO_ALLOC(uint32_t(bytes), 0));
            if (request->name)
                std::memcpy(request->name, nameOrData, bytes);
            else
                result = kAudioResultOutOfMemory;
        }
        if (result != kAudioResultOk) {
            audioFreeLoadRequest(request);
            audioDelete(sound);
            return result;
        }
        request->memory = nameOrData;
        request->mode = mode;
        request->system = this;
        request->sound = sound;
        if (info) {
            request->hasInfo = true;
            request->info = *info;
            sound->userData = info->userData;
        }
        sound->system = this;
        sound->loadingState = kSoundLoadingQueued;
        {
            AudioLockScope scope(audioEngineGlobals().soundSetLock);
            sound->joinSoundSet(info && info->soundSet ? info->soundSet : rootSoundSet);
        }
        *out = sound;
        loader->enqueue(request);
        return kAudioResultOk;
    }
    // The host's read callbacks during the opening (a sample's decode) already find their user data.
    if (info)
        sound->userData = info->userData;
    AudioEngineResult result = openSoundInto(nameOrData, mode, info, sound);
    if (result != kAudioResultOk) {
        audioDelete(sound);
        return result;
    }
    {
        AudioLockScope scope(audioEngineGlobals().soundSetLock);
        sound->joinSoundSet(info && info->soundSet ? info->soundSet : rootSoundSet);
    }
    *out = sound;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSystem::openSoundInto(const void* nameOrData, uint32_t mode,
                                                   const AudioSoundCreateInfo* info,
                                                   AudioEngineSound* sound) {
    // A stream decodes as it plays anyway; a sample kept compressed does so only in the formats the pooled
    // decoders read (the codecs that publish others decode at load).
    if (mode & kSoundModeStream)
        mode &= ~kSoundModeKeepCompressed;
    AudioEngineFile* file = nullptr;
    AudioEngineResult result = openSoundFile(this, nameOrData, mode, info, &file);
    if (result != kAudioResultOk)
        return result;
    CodecInstance* codec = nullptr;
    result = findCodec(this, file, mode, info, &codec);
    if (result != kAudioResultOk) {
        file->close();
        audioDelete(file);
        return result;
    }
    if (info) {
        sound->hostReadCallback = info->readCallback;
        sound->hostSeekCallback = info->seekCallback;
    }
    sound->callbackSound = sound;
    if (mode & kSoundModeStream) {
        result = buildStream(this, codec, mode, info, sound);
        if (result != kAudioResultOk)
            CodecInstance::release(codec);
    } else {
        // The sample is read through its codec, which goes once the data is in.
        sound->codec = codec;
        result = buildSample(this, codec, mode, info, sound);
        sound->codec = nullptr;
        // A sample keeps its data's tags when its codec goes.
        if (result == kAudioResultOk) {
            codec->mergeFileTags();
            sound->tags = codec->tags;
            codec->tags = nullptr;
        }
        CodecInstance::release(codec);
    }
    // A name given to the host's file callbacks is the host's to interpret: only the data's title names
    // such a sound.
    AudioFileCallbacks callbacks;
    const AudioFileCallbacks* fallback = nullptr;
    const bool hostFile =
        !(mode & kSoundModeMemoryBlock) && soundFileCallbacks(this, info, &callbacks, &fallback);
    if (result == kAudioResultOk && !(mode & kSoundModeNoNameBuffer))
        result = nameSound(sound, mode, hostFile ? nullptr : nameOrData);
    return result;
}

} // namespace vireo

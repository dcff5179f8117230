/*
 * Connects the engine to codecs: it creates an instance around a codec's description, forwards
 * calls to the description's callbacks and fills in defaults where a callback is absent. Reads go
 * straight to the codec or through a block buffer, and seeks are first converted to a unit the
 * codec accepts, using the size rules for sample formats. Callbacks receive only the CodecState,
 * whose instance pointer leads back to the owner and whose function pointers give access to the
 * file and to tags. Tags from the codec and from the file end in one list per instance. An
 * instance from createCodecInstance must end in release, which undoes the steps in a fixed order.
 */
#include "audio-engine/AudioCodec.h"

#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioUsage.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vireo {

// ---- tags ----

namespace {

char* tagCopyName(const char* name) {
    // The size includes the terminator. A null name gets one byte, which the allocator's zeroed
    // memory turns into an empty string.
    size_t size = name ? std::strlen(name) + 1 : 1;
    auto* copy = static_cast<char*>(VIREO_AUDIO_ALLOC(size, 0));
    if (copy && name)
        std::memcpy(copy, name, size);
    return copy;
}

// Text tags get one (narrow) or two (UTF-16) zero bytes past their data.
uint32_t tagStorageSize(uint32_t length, int32_t dataType) {
    // The extra bytes are never written: they are zero because the allocation is. Five bytes of
    // narrow text take 6, ten bytes of UTF-16 take 12. Other data takes at least 1 byte, so an
    // empty tag still has storage and a null result can only mean that memory ran out.
    if (dataType == kTagDataText)
        return length + 1;
    if (dataType == kTagDataUtf16 || dataType == kTagDataUtf16BigEndian)
        return length + 2;
    return std::max<uint32_t>(length, 1);
}

bool tagSetData(AudioTag* tag, const void* data, uint32_t length) {
    // Identical bytes keep their storage, but the tag counts as updated again, so a repeated value
    // is still announced to a reader asking for updated tags.
    if (tag->data && tag->dataLength == length &&
        (length == 0 || std::memcmp(tag->data, data, length) == 0)) {
        tag->updated = true;
        return true;
    }
    auto* copy = static_cast<uint8_t*>(VIREO_AUDIO_ALLOC(tagStorageSize(length, tag->dataType), 0));
    // The old data is untouched until the copy is complete. A failure therefore leaves the tag as
    // it was, and data may even point into the old storage.
    if (!copy)
        return false;
    // With a length of 0 the data pointer may be null, which memcpy must not be given.
    if (length)
        std::memcpy(copy, data, length);
    VIREO_AUDIO_FREE(tag->data);
    tag->data = copy;
    tag->dataLength = length;
    tag->updated = true;
    return true;
}

void tagFree(AudioTag* tag) {
    // The node lives inside the tag, so it has to leave the list before the tag is deleted.
    tag->node.unlink();
    VIREO_AUDIO_FREE(tag->name);
    VIREO_AUDIO_FREE(tag->data);
    audioDelete(tag);
}

AudioTag* tagFind(AudioEngineListNode& tags, const char* name, int32_t kind) {
    // The list is a ring through its head: coming back to the head ends the walk, and an empty
    // list ends it at once.
    for (AudioEngineListNode* n = tags.next; n != &tags; n = n->next) {
        AudioTag* tag = n->ownerAs<AudioTag>();
        if (tag->kind == kind && std::strcmp(tag->name, name) == 0)
            return tag;
    }
    return nullptr;
}

} // namespace

AudioTagList::~AudioTagList() {
    // tagFree unlinks the tag, so each pass shortens the list until only the head is left.
    while (!tags.isAlone())
        tagFree(tags.next->ownerAs<AudioTag>());
}

AudioEngineResult AudioTagList::add(int32_t kind, const char* name, const void* data, uint32_t dataLength,
                                    int32_t dataType, bool unique) {
    if (!name || (!data && dataLength))
        return kAudioResultInvalidParameter;
    // Both the name and the kind must match; the same name under another kind stays a separate
    // tag.
    if (unique)
        if (AudioTag* existing = tagFind(tags, name, kind)) {
            existing->dataType = dataType;
            existing->unique = true;
            return tagSetData(existing, data, dataLength) ? kAudioResultOk : kAudioResultOutOfMemory;
        }
    AudioTag* tag = VIREO_AUDIO_NEW(AudioTag);
    if (!tag)
        return kAudioResultOutOfMemory;
    tag->kind = kind;
    tag->dataType = dataType;
    tag->unique = unique;
    tag->name = tagCopyName(name);
    // The tag is not in the list yet, so it is taken apart by hand. Its data needs no freeing,
    // since tagSetData is the last step and stores nothing when it fails.
    if (!tag->name || !tagSetData(tag, data, dataLength)) {
        VIREO_AUDIO_FREE(tag->name);
        audioDelete(tag);
        return kAudioResultOutOfMemory;
    }
    // Inserting before the head appends at the end of the ring, which keeps tags in order of
    // arrival for get's index.
    tag->node.insertBefore(&tags);
    tag->node.owner = tag;
    return kAudioResultOk;
}

// Counting leaves the updated flags alone; get is what clears them. Either output may be null.
void AudioTagList::count(int32_t* total, int32_t* updatedCount) const {
    int32_t all = 0;
    int32_t fresh = 0;
    for (const AudioEngineListNode* n = tags.next; n != &tags; n = n->next) {
        ++all;
        fresh += n->ownerAs<AudioTag>()->updated ? 1 : 0;
    }
    if (total)
        *total = all;
    if (updatedCount)
        *updatedCount = fresh;
}

AudioEngineResult AudioTagList::get(const char* name, int32_t index, AudioTagView* out) {
    if (!out)
        return kAudioResultInvalidParameter;
    int32_t seen = 0;
    for (AudioEngineListNode* n = tags.next; n != &tags; n = n->next) {
        AudioTag* tag = n->ownerAs<AudioTag>();
        if (name && std::strcmp(tag->name, name) != 0)
            continue;
        // seen advances only for tags that passed the name test. In a list A, B, A, the name A
        // with index 1 finds the third tag. With a negative index, repeated calls step through the
        // updated tags until none is left.
        if (index < 0 ? !tag->updated : seen++ != index)
            continue;
        *out = {tag->kind, tag->dataType, tag->name, tag->data, tag->dataLength, tag->updated};
        // The view is filled first, so it still shows the flag as it was before this read. Its
        // name and data pointers refer to the tag's own storage and end with it, or when the tag
        // takes different data.
        tag->updated = false;
        return kAudioResultOk;
    }
    return kAudioResultNoTags;
}

void AudioTagList::merge(AudioTagList* source) {
    if (!source)
        return;
    while (!source->tags.isAlone()) {
        AudioTag* tag = source->tags.next->ownerAs<AudioTag>();
        // Only a tag marked unique in the source looks for a counterpart; others are moved even if
        // the name is already present.
        AudioTag* existing = tag->unique ? tagFind(tags, tag->name, tag->kind) : nullptr;
        if (existing) {
            existing->dataType = tag->dataType;
            tagSetData(existing, tag->data, tag->dataLength);
            // The data has been copied by now, so the source tag can go. Freeing it also unlinks
            // it, which lets the loop end.
            tagFree(tag);
            continue;
        }
        // A moved tag keeps its storage and its updated flag; nothing is copied.
        tag->node.unlink();
        tag->node.owner = tag;
        tag->node.insertBefore(&tags);
    }
}

// ---- size rule ----

bool audioFramesToBytes(int32_t format, uint64_t frames, int32_t channels, uint64_t* bytes) {
    // A negative channel count is treated as 0 and gives 0 bytes in the formats that scale by
    // channels.
    uint64_t c = uint64_t(std::max(channels, 0));
    switch (format) {
    case kSampleFormatNone:
        *bytes = 0;
        return true;
    case kSampleFormatPcm8:
    case kSampleFormatPcm16:
    case kSampleFormatPcm24:
    case kSampleFormatPcm32:
    case kSampleFormatFloat:
        *bytes = frames * uint64_t(audioSampleFormatBits(format) / 8) * c;
        return true;
    // The block formats round up to whole blocks, so the division must come before the
    // multiplication. Here 14 frames take 8 bytes per channel: 100 frames give 113 / 14 = 8
    // blocks, 64 bytes.
    case kSampleFormatAdpcm14:
        *bytes = (frames + 13) / 14 * 8 * c;
        return true;
    // Blocks of 64 frames in 36 bytes per channel: 65 frames of stereo need 2 blocks each, 144
    // bytes.
    case kSampleFormatImaAdpcm:
        *bytes = (frames + 63) / 64 * 36 * c;
        return true;
    case kSampleFormatAdpcm28:
    case kSampleFormatAdpcm28B:
        *bytes = (frames + 27) / 28 * 16 * c;
        return true;
    // For these formats the frame count passes through unchanged as the byte count, and channels
    // play no part. audioBytesToFrames mirrors this.
    case kSampleFormatCompressed10:
    case kSampleFormatMpeg:
    case kSampleFormatCompressed12:
    case kSampleFormatCompressed15:
        *bytes = frames;
        return true;
    default:
        return false;
    }
}

bool audioBytesToFrames(int32_t format, uint64_t bytes, int32_t channels, uint64_t* frames) {
    // Handled ahead of the switch because the formulas divide by the channel count. The return
    // value still tells whether the format is one the switch knows.
    if (channels <= 0) {
        *frames = 0;
        return format >= 0 && format <= 15 && format != 13 && format != 14;
    }
    uint64_t c = uint64_t(channels);
    switch (format) {
    case kSampleFormatNone:
        *frames = 0;
        return true;
    case kSampleFormatPcm8:
    case kSampleFormatPcm16:
    case kSampleFormatPcm24:
    case kSampleFormatPcm32:
    case kSampleFormatFloat:
        *frames = bytes * 8 / uint64_t(audioSampleFormatBits(format)) / c;
        return true;
    case kSampleFormatAdpcm14:
        *frames = bytes * 14 / 8 / c;
        return true;
    // Multiplying first means a partial block yields a proportional count instead of none. The
    // round trip is not exact: 65 stereo frames became 144 bytes, which come back as 128 frames,
    // the padding included.
    case kSampleFormatImaAdpcm:
        *frames = bytes * 64 / 36 / c;
        return true;
    case kSampleFormatAdpcm28:
    case kSampleFormatAdpcm28B:
        *frames = bytes * 28 / 16 / c;
        return true;
    case kSampleFormatCompressed10:
    case kSampleFormatMpeg:
    case kSampleFormatCompressed12:
    case kSampleFormatCompressed15:
        *frames = bytes;
        return true;
    default:
        return false;
    }
}

// ---- instance ----

namespace {

AudioEngineResult stateFileRead(AudioEngineFile* file, void* buffer, uint32_t size, uint32_t* bytesRead) {
    return file->read(buffer, 1, size, bytesRead);
}

AudioEngineResult stateFileSeek(AudioEngineFile* file, uint32_t position) {
    return file->seek(int32_t(position), kAudioSeekStart);
}

AudioEngineResult stateAddTag(CodecState* state, int32_t kind, const char* name, const void* data,
                              uint32_t dataSize, int32_t dataType, bool updateExisting) {
    CodecInstance* instance = CodecInstance::fromState(state);
    return instance ? instance->addTag(kind, name, data, dataSize, dataType, updateExisting)
                    : kAudioResultInvalidParameter;
}

} // namespace

CodecInstance::CodecInstance() {
    node.owner = this;
    // Points back to the enclosing object, which is what fromState relies on to get from a
    // callback's argument to the instance.
    state.instance = this;
    state.fileRead = stateFileRead;
    state.fileSeek = stateFileSeek;
    state.addTag = stateAddTag;
    memory = &audioEngineGlobals();
}

AudioEngineResult createCodecInstance(AudioEngineSystem* system, const CodecDescription* description,
                                      CodecInstance** out) {
    if (!description || !out)
        return kAudioResultInvalidParameter;
    *out = nullptr;
    // A codec's instanceSize covers its derived type; the floor keeps room for the base type when
    // the size is 0 or too small.
    uint32_t size = std::max<uint32_t>(description->instanceSize, uint32_t(sizeof(CodecInstance)));
    void* storage = VIREO_AUDIO_ALLOC(size, 0);
    if (!storage)
        return kAudioResultOutOfMemory;
    // The object has to begin exactly at storage, because release passes the instance pointer
    // itself to the deallocator.
    CodecInstance* instance =
        description->construct ? description->construct(storage) : new (storage) CodecInstance;
    instance->system = system;
    // The instance works on its own copy, so the default set below does not alter the caller's
    // description.
    instance->description = *description;
    if (!instance->description.getWaveFormat)
        instance->description.getWaveFormat = defaultGetWaveFormat;
    *out = instance;
    return kAudioResultOk;
}

AudioEngineResult defaultGetWaveFormat(CodecState* state, int32_t index, WaveFormat* out) {
    if (!state || !state->waveFormats)
        return kAudioResultNoWaveFormat;
    // A subsoundCount of 0 stands for a single sound, reachable only as index 0. With a count of
    // 3, indexes 0 to 2 are accepted.
    if (!out || index < 0 || (state->subsoundCount == 0 && index > 0) ||
        (state->subsoundCount > 0 && index >= state->subsoundCount))
        return kAudioResultInvalidParameter;
    *out = state->waveFormats[index];
    return kAudioResultOk;
}

AudioEngineResult codecAllocateOneFormat(CodecState* state) {
    auto* format = static_cast<WaveFormat*>(VIREO_AUDIO_ALLOC(sizeof(WaveFormat), 0));
    if (!format)
        return kAudioResultOutOfMemory;
    // ownedFormats records what has to be freed, while waveFormats is what readers use; here both
    // name the same record.
    state->ownedFormats = state->waveFormats = format;
    return kAudioResultOk;
}

void codecFreeOwnedFormats(CodecState* state) {
    // waveFormats is cleared only if it names the memory about to be freed. Otherwise it belongs
    // to someone else and stays valid.
    if (state->ownedFormats == state->waveFormats)
        state->waveFormats = nullptr;
    VIREO_AUDIO_FREE(state->ownedFormats);
    state->ownedFormats = nullptr;
}

AudioEngineResult CodecInstance::getWaveFormat(int32_t subsound, WaveFormat* out) {
    // Called without a null test, since createCodecInstance makes sure the callback is set.
    return description.getWaveFormat(&state, subsound, out);
}

AudioEngineResult CodecInstance::read(void* buffer, uint32_t size, uint32_t* bytesRead) {
    if (bytesRead)
        *bytesRead = 0;
    if (!description.read)
        return kAudioResultUnsupported;
    AudioEngineResult result = kAudioResultOk;
    uint32_t total = 0;
    // With a block buffer the codec is always asked for whole blocks, whatever size the caller
    // wants. For 1024-byte blocks and a request of 1500, the first block is copied whole and 476
    // bytes of the second; blockCursor stays at 476 and the next read continues there without
    // calling the codec.
    if (blockBuffer && bytesPerBlock) {
        auto* out = static_cast<uint8_t*>(buffer);
        while (total < size) {
            if (blockCursor == 0) {
                uint32_t got = 0;
                result = description.read(&state, blockBuffer, bytesPerBlock, &got);
                // The codec's count is capped so that a wrong value cannot lead the copy past the
                // buffer.
                blockFill = std::min(got, bytesPerBlock);
                // End of file is let through, because the block may still hold the last bytes. Any
                // other failure stops here, with the bytes copied so far still reported.
                if (result != kAudioResultOk && result != kAudioResultEndOfFile)
                    break;
            }
            // The inner min keeps the unsigned subtraction from wrapping when the cursor lies
            // beyond the fill.
            uint32_t copy = std::min(size - total, blockFill - std::min(blockCursor, blockFill));
            if (copy == 0)
                break;
            std::memcpy(out + total, blockBuffer + blockCursor, copy);
            total += copy;
            blockCursor += copy;
            // A cursor of 0 means that the next pass has to refill the block.
            if (blockCursor >= blockFill)
                blockCursor = 0;
            if (result == kAudioResultEndOfFile && blockCursor == 0)
                break;
        }
        mergeFileTags();
    } else {
        result = description.read(&state, buffer, size, &total);
        total = std::min(total, size);
        if (result == kAudioResultOk)
            mergeFileTags();
    }
    if (bytesRead)
        *bytesRead = total;
    return result;
}

AudioEngineResult CodecInstance::getLength(uint32_t* length, uint32_t unit) {
    if (!length)
        return kAudioResultInvalidParameter;
    // Raw bytes are answered from the current sub-sound's wave format; other units go to the codec
    // without conversion.
    if (unit == kPositionUnitRawBytes) {
        WaveFormat format{};
        AudioEngineResult result = getWaveFormat(currentSubsound, &format);
        *length = result == kAudioResultOk ? format.lengthBytes : 0;
        return result;
    }
    if (!description.getLength) {
        *length = 0;
        return kAudioResultUnsupported;
    }
    return description.getLength(&state, length, unit);
}

AudioEngineResult CodecInstance::getPosition(uint32_t* position, uint32_t unit) {
    if (!position)
        return kAudioResultInvalidParameter;
    if (unit == kPositionUnitRawBytes) {
        uint32_t at = 0;
        AudioEngineResult result = file ? file->tell(&at) : kAudioResultFileError;
        *position = result == kAudioResultOk ? at - dataStart : 0;
        return result;
    }
    if (!description.getPosition)
        return kAudioResultUnsupported;
    if (!(description.timeUnits & unit))
        return kAudioResultUnsupportedFormat;
    return description.getPosition(&state, position, unit);
}

AudioEngineResult CodecInstance::setPosition(int32_t subsound, uint32_t position, uint32_t unit) {
    if (state.subsoundCount > 0 && subsound >= state.subsoundCount)
        return kAudioResultPositionOutOfRange;
    if (!description.setPosition)
        return kAudioResultUnsupported;
    // A negative sub-sound means the current one.
    if (subsound < 0)
        subsound = currentSubsound;
    if (state.subsoundCount == 0)
        subsound = 0;
    WaveFormat format{};
    AudioEngineResult result = getWaveFormat(subsound, &format);
    if (result != kAudioResultOk)
        return result;
    uint32_t units = description.timeUnits;
    uint64_t value = position;
    // The position is turned into frames first and then into the first unit the codec takes, in
    // the order samples, bytes, milliseconds. At 48000 Hz, 1500 ms is 72000 frames; a codec that
    // takes only bytes gets 288000 for 16-bit stereo. A byte position for such a codec is passed
    // on unchanged.
    if (unit == kPositionUnitMilliseconds || unit == kPositionUnitSamples || unit == kPositionUnitBytes) {
        uint64_t frames = value;
        bool known = true;
        if (unit == kPositionUnitBytes)
            known = audioBytesToFrames(format.format, value, format.channels, &frames);
        else if (unit == kPositionUnitMilliseconds)
            frames = uint64_t(double(value) * double(format.frequency) / 1000.0);
        if (units & kPositionUnitSamples) {
            if (unit == kPositionUnitBytes && !known)
                frames = value;
            value = frames;
            unit = kPositionUnitSamples;
        } else if (units & kPositionUnitBytes) {
            uint64_t bytes = 0;
            if (unit != kPositionUnitBytes) {
                if (!audioFramesToBytes(format.format, frames, format.channels, &bytes))
                    return kAudioResultUnsupportedFormat;
                value = bytes;
            }
            unit = kPositionUnitBytes;
        } else if (units & kPositionUnitMilliseconds) {
            if (unit != kPositionUnitMilliseconds)
                value = format.frequency > 0 ? uint64_t(double(frames) / format.frequency * 1000.0) : 0;
            unit = kPositionUnitMilliseconds;
        }
    }
    // Catches raw bytes and unknown units, which skipped the conversion, and codecs that take none
    // of the three.
    if (!(units & unit))
        return kAudioResultUnsupportedFormat;
    // The arithmetic is 64-bit but the callback takes 32 bits, so a larger result is refused
    // instead of being cut off.
    if (value > 0xFFFFFFFFu)
        return kAudioResultPositionOutOfRange;
    // Forces the next read to refill, so bytes decoded before the seek are not returned after it.
    blockCursor = 0;
    result = description.setPosition(&state, subsound, uint32_t(value), unit);
    // Landing at the end of the file counts as success. On other failures currentSubsound keeps
    // its old value.
    if (result != kAudioResultOk && result != kAudioResultEndOfFile)
        return result;
    currentSubsound = subsound;
    return kAudioResultOk;
}

AudioEngineResult CodecInstance::resetBlock() {
    blockCursor = 0;
    blockFill = 0;
    if (blockBuffer && bytesPerBlock)
        std::memset(blockBuffer, 0, bytesPerBlock);
    return description.resetDecoder ? description.resetDecoder(&state) : kAudioResultOk;
}

AudioEngineResult CodecInstance::checkReadInPlace() {
    // Without a callback the codec is taken to be unable to read in place.
    return description.checkReadInPlace ? description.checkReadInPlace(&state) : kAudioResultNoInPlaceRead;
}

AudioEngineResult CodecInstance::getMemoryUsed(uint64_t* bytes) {
    if (!bytes)
        return kAudioResultInvalidParameter;
    *bytes += description.instanceSize + memoryUsed;
    return description.getMemoryUsed ? description.getMemoryUsed(&state, bytes) : kAudioResultOk;
}

AudioEngineResult CodecInstance::reportMemory(AudioMemoryUsage* report) {
    return reportMemoryOnce(&reported, report, [this](AudioMemoryUsage* into) {
        // getMemoryUsed adds the description's instanceSize itself. The base size is the starting
        // value only when that is 0, so the instance is not counted twice.
        uint64_t bytes = description.instanceSize ? 0 : sizeof(CodecInstance);
        if (AudioEngineResult result = getMemoryUsed(&bytes); result != kAudioResultOk)
            return result;
        AudioMemoryUsage::add(into, 0, kAudioMemoryCategoryCodec,
                              uint32_t(std::min<uint64_t>(bytes, UINT32_MAX)));
        return file ? file->reportMemory(into) : kAudioResultOk;
    });
}

AudioEngineResult CodecInstance::addTag(int32_t kind, const char* name, const void* data, uint32_t dataSize,
                                        int32_t dataType, bool updateExisting) {
    // The list is created with the first tag, so tags stays null for a sound without any.
    if (!tags) {
        tags = VIREO_AUDIO_NEW(AudioTagList);
        if (!tags)
            return kAudioResultOutOfMemory;
    }
    return tags->add(kind, name, data, dataSize, dataType, updateExisting);
}

AudioEngineResult CodecInstance::mergeFileTags() {
    if (!file)
        return kAudioResultOk;
    AudioTagList* collected = nullptr;
    // Having no tags to take, or failing to take them, is not an error for the caller.
    if (file->takeTags(&collected) != kAudioResultOk || !collected)
        return kAudioResultOk;
    if (!tags) {
        // With no list yet, the collected one is adopted whole and the instance owns it from here
        // on. Otherwise its tags are moved over and the emptied list is deleted.
        tags = collected;
        return kAudioResultOk;
    }
    tags->merge(collected);
    audioDelete(collected);
    return kAudioResultOk;
}

void CodecInstance::release(CodecInstance* instance) {
    if (!instance)
        return;
    // The codec closes first, while its state, file and formats still exist for the callback to
    // use.
    if (instance->description.close)
        instance->description.close(&instance->state);
    if (instance->file) {
        instance->file->close();
        audioDelete(instance->file);
        instance->file = nullptr;
        instance->state.file = nullptr;
    }
    // For other sound types this function leaves ownedFormats alone.
    if (instance->soundType == kCodecTypeSampleBank)
        codecFreeOwnedFormats(&instance->state);
    audioDelete(instance->tags);
    instance->tags = nullptr;
    // The object was built in raw storage, so destruction and freeing are separate steps. The
    // destructor is virtual, so a codec's derived fields are cleaned up as well.
    instance->~CodecInstance();
    VIREO_AUDIO_FREE(instance);
}

} // namespace vireo

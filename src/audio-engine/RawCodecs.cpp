// The two codecs that read no container: user data (the format comes from the create info and reads
// leave the buffer alone) and raw files (headerless samples of the create info's format).

#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineSound.h"

namespace vireo {

namespace {

constexpr uint32_t kUserDataHasLength = 0x10;

// Serves both codecs: opening stores the format inside the codec instance, so there is nothing to
// release here.
AudioEngineResult rawClose(CodecState*) {
    return kAudioResultOk;
}
// Any position is accepted, as there is no source to move in.
AudioEngineResult userSetPosition(CodecState*, int32_t, uint32_t, uint32_t) {
    return kAudioResultOk;
}

// Reports the whole request as read and leaves the buffer untouched, so the caller sees no end of
// data from this codec.
AudioEngineResult userRead(CodecState*, void*, uint32_t size, uint32_t* bytesRead) {
    *bytesRead = size;
    return kAudioResultOk;
}

// Frames of lengthBytes in the format (64-bit products).
uint32_t framesOf(int32_t format, uint32_t lengthBytes, int32_t channels) {
    // Stays 0 if the conversion writes nothing, since its result is not looked at.
    uint64_t frames = 0;
    audioBytesToFrames(format, lengthBytes, channels, &frames);
    // A format that packs several frames into a byte can exceed 32 bits, so the count is held at
    // the maximum and does not wrap.
    return uint32_t(frames > 0xFFFFFFFFu ? 0xFFFFFFFFu : frames);
}

// Shared first step of both opens. The format pointer stays null until the checks and the rewind
// have succeeded, so a failure here leaves no format behind.
AudioEngineResult openCommon(CodecState* state, int32_t type, const AudioSoundCreateInfo* info) {
    CodecInstance* codec = CodecInstance::fromState(state);
    codec->enterMemoryContext();
    codec->soundType = type;
    state->subsoundCount = 0;
    state->waveFormats = nullptr;
    if (!info)
        return kAudioResultInvalidParameter;
    // User data may come without a file; when there is one, it is rewound to its start.
    if (codec->file) {
        AudioEngineResult result = codec->file->seek(0, kAudioSeekStart);
        if (result != kAudioResultOk)
            return result;
    }
    codec->embeddedFormat = WaveFormat{};
    state->waveFormats = &codec->embeddedFormat;
    codec->dataStart = 0;
    return kAudioResultOk;
}

AudioEngineResult userOpen(CodecState* state, uint32_t, const AudioSoundCreateInfo* info) {
    AudioEngineResult result = openCommon(state, kCodecTypeUserData, info);
    if (result != kAudioResultOk)
        return result;
    CodecInstance* codec = CodecInstance::fromState(state);
    // A range test that relies on the order of the format values. The info pointer is known to be
    // set, as openCommon refuses null.
    if (info->format < kSampleFormatPcm8 || info->format > kSampleFormatFloat)
        return kAudioResultUnsupportedFormat;
    WaveFormat& format = codec->embeddedFormat;
    format.lengthBytes = info->length;
    // Zero means no length was given: the flag stays clear and the frame count is worked out from
    // 0 bytes.
    if (info->length)
        codec->flags |= kUserDataHasLength;
    format.format = info->format;
    format.channels = info->channels;
    format.frequency = info->defaultFrequency;
    format.lengthPcm = framesOf(format.format, info->length, format.channels);
    // Bytes of one frame: two channels of 16 bits give 4.
    format.blockAlign = uint32_t(format.channels * audioSampleFormatBits(format.format) / 8);
    return kAudioResultOk;
}

AudioEngineResult rawOpen(CodecState* state, uint32_t mode, const AudioSoundCreateInfo* info) {
    AudioEngineResult result = openCommon(state, kCodecTypeRaw, info);
    if (result != kAudioResultOk)
        return result;
    CodecInstance* codec = CodecInstance::fromState(state);
    WaveFormat& format = codec->embeddedFormat;
    // Without a header the file's size is the length of the data, which is why it is needed before
    // the format is filled in.
    uint32_t size = 0;
    result = codec->file->getSize(&size);
    if (result != kAudioResultOk)
        return result;
    // Headerless samples cannot be recognised from their content, so the file is taken as raw just
    // when the mode asks for it.
    if (!(mode & kSoundModeRawData))
        return kAudioResultUnsupportedFormat;
    // Kept compressed, the data must be IMA ADPCM; otherwise it must be one of the formats from
    // 8-bit PCM to float.
    bool compressed = (mode & kSoundModeKeepCompressed) != 0;
    if (compressed ? info->format != kSampleFormatImaAdpcm
                   : (info->format < kSampleFormatPcm8 || info->format > kSampleFormatFloat))
        return kAudioResultUnsupportedFormat;
    if (info->channels < 1 || info->defaultFrequency <= 0)
        return kAudioResultInvalidParameter;
    format.format = info->format;
    format.channels = info->channels;
    format.frequency = info->defaultFrequency;
    format.lengthBytes = size;
    format.lengthPcm = framesOf(format.format, size, format.channels);
    format.blockAlign = 2u * uint32_t(format.channels);
    if (format.format == kSampleFormatImaAdpcm) {
        if (format.channels > 2)
            return kAudioResultTooManyChannels;
        // A block holds 64 samples per channel in 36 bytes per channel, so a stereo block is 72
        // bytes.
        codec->samplesPerBlock = 64;
        codec->compressedBlockSize = 36u * uint32_t(format.channels);
    }
    return kAudioResultOk;
}

AudioEngineResult rawRead(CodecState* state, void* buffer, uint32_t size, uint32_t* bytesRead) {
    CodecInstance* codec = CodecInstance::fromState(state);
    if (state->waveFormats->format == kSampleFormatPcm16) {
        // Read in whole 2-byte samples and converted back to bytes: a request of 7 asks for 3
        // samples and reports at most 6 bytes.
        uint32_t elements = 0;
        AudioEngineResult result = codec->file->read(buffer, 2, size / 2, &elements);
        *bytesRead = elements * 2;
        return result;
    }
    return codec->file->read(buffer, 1, size, bytesRead);
}

// Turns a position into a byte offset from the data's start. Raw bytes are taken as they are; any
// other unit is treated as frames.
AudioEngineResult rawSetPosition(CodecState* state, int32_t, uint32_t position, uint32_t unit) {
    CodecInstance* codec = CodecInstance::fromState(state);
    const WaveFormat* format = state->waveFormats;
    uint64_t bytes = position;
    if (unit != kPositionUnitRawBytes) {
        // Guards the divisions below. With no frames, the start is the one position that exists.
        if (format->lengthPcm == 0 || format->blockAlign == 0)
            return position == 0 ? codec->file->seek(int32_t(codec->dataStart), kAudioSeekStart)
                                 : kAudioResultPositionOutOfRange;
        // Scales by the average bytes per frame and rounds down to a block: in 4000 bytes of
        // 16-bit stereo with 1000 frames, frame 250 is byte 1000. The product of two 32-bit values
        // fits in 64 bits.
        bytes = uint64_t(position) * format->lengthBytes / format->lengthPcm / format->blockAlign *
                format->blockAlign;
    }
    // The seek takes a signed 32-bit offset, so anything beyond it is refused before the cast.
    if (bytes + codec->dataStart > 0x7FFFFFFF)
        return kAudioResultPositionOutOfRange;
    return codec->file->seek(int32_t(codec->dataStart + bytes), kAudioSeekStart);
}

// Reads keep no decoding state between calls, so a reset has nothing to clear.
AudioEngineResult rawNothing(CodecState*) {
    return kAudioResultOk;
}

// Both live as long as the program, so the pointers returned below stay valid; repeated calls
// return the same object.
CodecDescription userDescription;
CodecDescription rawDescription;

} // namespace

const CodecDescription* getUserDataCodecDescription() {
    // Refilled on each call, starting from a cleared description so that callbacks not set here
    // keep their defaults.
    userDescription = CodecDescription{};
    userDescription.name = "User data";
    userDescription.version = kCodecInterfaceVersion;
    userDescription.timeUnits = kPositionUnitSamples;
    userDescription.open = userOpen;
    userDescription.close = rawClose;
    userDescription.read = userRead;
    userDescription.setPosition = userSetPosition;
    userDescription.soundType = kCodecTypeUserData;
    return &userDescription;
}

const CodecDescription* getRawFileCodecDescription() {
    rawDescription = CodecDescription{};
    rawDescription.name = "Raw samples";
    rawDescription.version = kCodecInterfaceVersion;
    // Raw bytes are offered as well as samples, matching the two cases in rawSetPosition.
    rawDescription.timeUnits = kPositionUnitSamples | kPositionUnitRawBytes;
    rawDescription.open = rawOpen;
    rawDescription.close = rawClose;
    rawDescription.read = rawRead;
    rawDescription.setPosition = rawSetPosition;
    rawDescription.resetDecoder = rawNothing;
    rawDescription.soundType = kCodecTypeRaw;
    return &rawDescription;
}

} // namespace vireo

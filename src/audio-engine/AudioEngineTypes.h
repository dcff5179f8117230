#pragma once
// Result codes, the channel handle's layout and the constants that every part of the audio engine shares.
// The engine is reached only through entry points that return these codes (AudioEngineInterface.h).

#include <cstdint>

namespace vireo {

// Signed 32-bit result of every audio-engine operation; 0 is success.
using AudioEngineResult = int32_t;
// One play of one channel record: bits 28-31 system index, 16-27 channel index, 0-15 generation.
using AudioEngineChannelHandle = uint32_t;

// ---- result codes ----
constexpr AudioEngineResult kAudioResultOk = 0;
constexpr AudioEngineResult kAudioResultNoSampleMemory = 2;
constexpr AudioEngineResult kAudioResultChannelUnavailable = 10;
constexpr AudioEngineResult kAudioResultChannelStolen = 11;
constexpr AudioEngineResult kAudioResultDspConnectionRefused = 14;
// A sample conversion between two integer formats, which the engine never makes.
constexpr AudioEngineResult kAudioResultIntegerConversion = 15;
constexpr AudioEngineResult kAudioResultNotConnected = 16;
constexpr AudioEngineResult kAudioResultFileError = 19;
constexpr AudioEngineResult kAudioResultCannotSeek = 20;
constexpr AudioEngineResult kAudioResultEndOfFile = 22;
constexpr AudioEngineResult kAudioResultFileNotFound = 23;
constexpr AudioEngineResult kAudioResultUnsupportedFormat = 25;
constexpr AudioEngineResult kAudioResultNoSystem = 31;
constexpr AudioEngineResult kAudioResultAlreadyInitialized = 32;
constexpr AudioEngineResult kAudioResultNotFound = 33;
constexpr AudioEngineResult kAudioResultInvalidHandle = 36;
constexpr AudioEngineResult kAudioResultInvalidParameter = 37;
constexpr AudioEngineResult kAudioResultPositionOutOfRange = 38;
constexpr AudioEngineResult kAudioResultInvalidSpeaker = 39;
constexpr AudioEngineResult kAudioResultMarkerMismatch = 40;
// A listener-relative direction out of range (a badly scaled listener vector).
constexpr AudioEngineResult kAudioResultInvalidDirection = 41;
constexpr AudioEngineResult kAudioResultMaxPlaybacksReached = 42;
constexpr AudioEngineResult kAudioResultOutOfMemory = 43;
constexpr AudioEngineResult kAudioResultMalformedData = 44;
constexpr AudioEngineResult kAudioResultNeeds3d = 47;
constexpr AudioEngineResult kAudioResultNotImplemented = 48;
constexpr AudioEngineResult kAudioResultInvalidForMode = 49;
constexpr AudioEngineResult kAudioResultNotReady = 54;
// A sound device (or its capture) could not be opened or failed while in use.
constexpr AudioEngineResult kAudioResultDeviceFailed = 57;
constexpr AudioEngineResult kAudioResultOutputFormatMismatch = 60;
constexpr AudioEngineResult kAudioResultNoOutputSelected = 61;
// Internal answer of the link identity test only; never returned by an entry point.
constexpr AudioEngineResult kAudioResultNotIdentity = 63;
constexpr AudioEngineResult kAudioResultPluginMissing = 66;
constexpr AudioEngineResult kAudioResultTooManyChannels = 77;
constexpr AudioEngineResult kAudioResultNotInitialized = 79;
constexpr AudioEngineResult kAudioResultUnsupported = 80;
// Child sound rules.
constexpr AudioEngineResult kAudioResultAlreadyChild = 72;
constexpr AudioEngineResult kAudioResultIsChild = 73;
constexpr AudioEngineResult kAudioResultChildMismatch = 74;
constexpr AudioEngineResult kAudioResultNoChildSounds = 75;

// ---- host floats ----
// Whether a float the host passed is a number: NaN and the infinities pass every clamp (NaN compares
// false) and would reach the mixer, so each setter refuses them with 37. (x - x is 0 for finite x only.)
constexpr bool audioIsFinite(float value) {
    return value - value == 0.0f;
}
constexpr bool audioAreFinite(const float* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (!audioIsFinite(values[i]))
            return false;
    return true;
}

// ---- channel handles ----
constexpr int32_t kAudioEngineMaxSystems = 16;
constexpr int32_t kAudioEngineMaxChannels = 4096;
constexpr uint32_t kChannelHandleSystemShift = 28;
constexpr uint32_t kChannelHandleIndexShift = 16;
constexpr uint32_t kChannelHandleIndexMask = 0xFFF;
constexpr uint32_t kChannelHandleGenerationMask = 0xFFFF;
// Generations run 1..65535 and wrap to 1; 0 in a handle means "any generation".
constexpr uint32_t kChannelGenerationCount = 65535;

constexpr AudioEngineChannelHandle makeChannelHandle(uint32_t systemIndex, uint32_t channelIndex,
                                                     uint32_t generation) {
    return (systemIndex << kChannelHandleSystemShift) |
           ((channelIndex & kChannelHandleIndexMask) << kChannelHandleIndexShift) |
           (generation & kChannelHandleGenerationMask);
}
constexpr uint32_t channelHandleSystemIndex(AudioEngineChannelHandle handle) {
    return handle >> kChannelHandleSystemShift;
}
constexpr uint32_t channelHandleIndex(AudioEngineChannelHandle handle) {
    return (handle >> kChannelHandleIndexShift) & kChannelHandleIndexMask;
}
constexpr uint32_t channelHandleGeneration(AudioEngineChannelHandle handle) {
    return handle & kChannelHandleGenerationMask;
}

// ---- sample formats (AudioSampleFormat) ----
constexpr int32_t kSampleFormatNone = 0;
constexpr int32_t kSampleFormatPcm8 = 1;
constexpr int32_t kSampleFormatPcm16 = 2;
constexpr int32_t kSampleFormatPcm24 = 3;
constexpr int32_t kSampleFormatPcm32 = 4;
constexpr int32_t kSampleFormatFloat = 5;

// Bits per sample of the PCM formats 1-5; 0 for the block and compressed formats.
int32_t audioSampleFormatBits(int32_t format);

// ---- time units ----
constexpr uint32_t kPositionUnitMilliseconds = 1;
constexpr uint32_t kPositionUnitSamples = 2;
constexpr uint32_t kPositionUnitBytes = 4;
// Only for a sound's length: the entries of its playlist.
constexpr uint32_t kLengthUnitPlaylistEntries = 0x80000;

// ---- sound and voice mode bits ----
constexpr uint32_t kSoundModeLoopOff = 0x1;
constexpr uint32_t kSoundModeLoopNormal = 0x2;
constexpr uint32_t kSoundModeLoopBidirectional = 0x4;
constexpr uint32_t kSoundMode2d = 0x8;
constexpr uint32_t kSoundMode3d = 0x10;
constexpr uint32_t kSoundModeOutputVoices = 0x20;
constexpr uint32_t kSoundModeSoftware = 0x40;
constexpr uint32_t kSoundModeStream = 0x80;
constexpr uint32_t kSoundModeDecodeToSample = 0x100;
// A host-defined sound: no file, the format comes from the create info.
constexpr uint32_t kSoundModeHostDefined = 0x400;
// The name argument is a memory block of the create info's length.
constexpr uint32_t kSoundModeMemoryBlock = 0x800;
// The data is raw samples of the create info's format.
constexpr uint32_t kSoundModeRawData = 0x1000;
constexpr uint32_t kSoundModeNonBlocking = 0x10000;
constexpr uint32_t kSoundModeHeadRelative = 0x40000;
constexpr uint32_t kSoundModeInverseAttenuation = 0x100000;
constexpr uint32_t kSoundModeLinearAttenuation = 0x200000;
constexpr uint32_t kSoundModeLinearSquaredAttenuation = 0x400000;
constexpr uint32_t kSoundModeCustomAttenuation = 0x4000000;
constexpr uint32_t kSoundModeAttenuationBits = 0x4700000;
constexpr uint32_t kSoundMode3dSubKinds = 0x47C0000;

// ---- levels ----
// Upper bound of channel, group and sound volume and of level-matrix entries.
constexpr float kMaxVolume = 1000.0f;
// Upper bound of speaker gains and of the Doppler amount.
constexpr float kMaxLevel = 5.0f;
constexpr float kMinPan = -1.0f;
constexpr float kDefaultFrequency = 48000.0f;
constexpr float kDefaultMaxDistance = 10000.0f;
constexpr int32_t kDefaultPriority = 128;

// ---- output plug-in types ----
constexpr int32_t kOutputTypeAutomatic = 0;
constexpr int32_t kOutputTypeSilentClock = 2;
constexpr int32_t kOutputTypeSilentUpdate = 4;
constexpr int32_t kOutputTypeWavWriter = 5;
constexpr int32_t kOutputTypeDirectSound = 6;
constexpr int32_t kOutputTypeWaveDevice = 7;

} // namespace vireo

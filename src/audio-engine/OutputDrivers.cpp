// The built-in output drivers: the silent outputs (update-driven and clock-driven), the WAV file writer,
// and the DirectSound and wave-device stand-ins over the host's sound devices, which play and record
// through them and report no device on a machine without one.

#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/DeviceOutputPump.h"
#include "host/AudioPcmDevice.h"

#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

// ---- shared callbacks ----

AudioEngineResult reportOneDriver(OutputDriverState*, int32_t* count) {
    *count = 1;
    return kAudioResultOk;
}

AudioEngineResult reportAllFormats(OutputDriverState*, int32_t, uint32_t* caps) {
    *caps |= kOutputCapsAllFormats;
    return kAudioResultOk;
}

AudioEngineResult copySilentDriverName(OutputDriverState* state, int32_t, char* name, int32_t length) {
    const char* text =
        state->output && state->output->description.name ? state->output->description.name : "";
    if (name && length > 0) {
        std::strncpy(name, text, size_t(length) - 1);
        name[length - 1] = 0;
    }
    return kAudioResultOk;
}

template <typename T> T* driverFields(OutputDriverState* state) {
    return static_cast<T*>(state->driverData);
}

template <typename T> AudioEngineResult driverAllocateFields(OutputDriverState* state) {
    if (!state->driverData)
        state->driverData = VIREO_AUDIO_NEW(T);
    return state->driverData ? kAudioResultOk : kAudioResultOutOfMemory;
}

template <typename T> void driverFreeFields(OutputDriverState* state) {
    audioDelete(driverFields<T>(state));
    state->driverData = nullptr;
}

uint32_t driverBlockBytes(AudioEngineSystem* system, uint32_t frames) {
    return audioOutputBytes(system->sampleFormat, frames, system->outputChannels);
}

// ---- silent update-driven output ----

struct SilentUpdateOutput {
    uint32_t blockLength = 0;
    void* blockBuffer = nullptr;
};

AudioEngineResult silentUpdateInit(OutputDriverState* state, int32_t, uint32_t, int32_t*, int32_t,
                                   int32_t* format, uint32_t blockLength, int32_t, void*) {
    if (*format < kSampleFormatPcm8 || *format > 15 || *format == 13 || *format == 14)
        return kAudioResultUnsupportedFormat;
    AudioEngineResult result = driverAllocateFields<SilentUpdateOutput>(state);
    if (result != kAudioResultOk)
        return result;
    SilentUpdateOutput* fields = driverFields<SilentUpdateOutput>(state);
    fields->blockLength = blockLength;
    fields->blockBuffer = VIREO_AUDIO_ALLOC(driverBlockBytes(state->system, blockLength), 0);
    return fields->blockBuffer ? kAudioResultOk : kAudioResultOutOfMemory;
}

AudioEngineResult silentUpdateUpdate(OutputDriverState* state) {
    SilentUpdateOutput* fields = driverFields<SilentUpdateOutput>(state);
    state->mix(state, fields->blockBuffer, fields->blockLength);
    return kAudioResultOk;
}

AudioEngineResult silentUpdateClose(OutputDriverState* state) {
    if (SilentUpdateOutput* fields = driverFields<SilentUpdateOutput>(state))
        VIREO_AUDIO_FREE(fields->blockBuffer);
    driverFreeFields<SilentUpdateOutput>(state);
    return kAudioResultOk;
}

// ---- silent clock-driven output ----

struct SilentClockOutput {
    uint32_t ringBytes = 0;
    uint8_t* ring = nullptr;
};

AudioEngineResult silentClockInit(OutputDriverState* state, int32_t, uint32_t, int32_t*, int32_t channels,
                                  int32_t* format, uint32_t blockLength, int32_t blockCount, void*) {
    AudioEngineResult result = driverAllocateFields<SilentClockOutput>(state);
    if (result != kAudioResultOk)
        return result;
    SilentClockOutput* fields = driverFields<SilentClockOutput>(state);
    fields->ringBytes = audioOutputBytes(*format, blockLength * uint32_t(blockCount), channels);
    fields->ring = static_cast<uint8_t*>(VIREO_AUDIO_ALLOC(fields->ringBytes ? fields->ringBytes : 1, 0));
    return fields->ring ? kAudioResultOk : kAudioResultOutOfMemory;
}

AudioEngineResult silentClockGetPosition(OutputDriverState* state, uint32_t* frames) {
    uint32_t now = 0;
    AudioPlatform::getMilliseconds(&now);
    *frames = uint32_t(state->system->outputRate) * now / 1000u;
    return kAudioResultOk;
}

AudioEngineResult silentClockLock(OutputDriverState* state, uint32_t offset, uint32_t length, void** first,
                                  void** second, uint32_t* firstLength, uint32_t* secondLength) {
    SilentClockOutput* fields = driverFields<SilentClockOutput>(state);
    offset %= fields->ringBytes;
    *first = fields->ring + offset;
    if (offset + length > fields->ringBytes) {
        *firstLength = fields->ringBytes - offset;
        *second = fields->ring;
        *secondLength = offset + length - fields->ringBytes;
    } else {
        *firstLength = length;
        *second = nullptr;
        *secondLength = 0;
    }
    return kAudioResultOk;
}

AudioEngineResult silentClockClose(OutputDriverState* state) {
    if (SilentClockOutput* fields = driverFields<SilentClockOutput>(state))
        VIREO_AUDIO_FREE(fields->ring);
    driverFreeFields<SilentClockOutput>(state);
    return kAudioResultOk;
}

// ---- WAV file writer ----

struct WavWriterOutput {
    char fileName[256] = {};
    void* blockBuffer = nullptr;
    uint32_t blockLength = 0;
    uint32_t blockBytes = 0;
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bitsPerSample = 0;
    uint32_t dataBytes = 0;
    int32_t format = 0;
    std::FILE* file = nullptr;
};

void wavPut16(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}
void wavPut32(uint8_t* at, uint32_t value) {
    wavPut16(at, value & 0xFFFF);
    wavPut16(at + 2, value >> 16);
}

AudioEngineResult writeWavHeader(WavWriterOutput* fields) {
    if (!fields->file)
        return kAudioResultInvalidParameter;
    // The IEEE-float sub-format of the WAVE extensible standard.
    static const uint8_t kFloatSubFormat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    uint8_t header[68] = {};
    std::memcpy(header, "RIFF", 4);
    wavPut32(header + 4, fields->dataBytes + 60);
    std::memcpy(header + 8, "WAVE", 4);
    std::memcpy(header + 12, "fmt ", 4);
    wavPut32(header + 16, 40);
    bool isFloat = fields->format == kSampleFormatFloat;
    bool extensible = isFloat && fields->channels > 2;
    wavPut16(header + 20, extensible ? 0xFFFE : (isFloat ? 3 : 1));
    wavPut16(header + 22, fields->channels);
    wavPut32(header + 24, fields->sampleRate);
    wavPut32(header + 28, fields->channels * fields->bitsPerSample * fields->sampleRate / 8);
    wavPut16(header + 32, fields->channels * fields->bitsPerSample / 8);
    wavPut16(header + 34, fields->bitsPerSample);
    if (extensible) {
        wavPut16(header + 36, 22);
        wavPut16(header + 38, fields->bitsPerSample);
        std::memcpy(header + 44, kFloatSubFormat, 16);
    }
    std::memcpy(header + 60, "data", 4);
    wavPut32(header + 64, fields->dataBytes);
    if (std::fseek(fields->file, 0, SEEK_SET) != 0 ||
        std::fwrite(header, 1, sizeof header, fields->file) != sizeof header)
        return kAudioResultFileError;
    return kAudioResultOk;
}

AudioEngineResult wavWriterInit(OutputDriverState* state, int32_t, uint32_t, int32_t* rate, int32_t channels,
                                int32_t* format, uint32_t blockLength, int32_t, void* extra) {
    AudioEngineResult result = driverAllocateFields<WavWriterOutput>(state);
    if (result != kAudioResultOk)
        return result;
    WavWriterOutput* fields = driverFields<WavWriterOutput>(state);
    std::strncpy(fields->fileName, extra ? static_cast<const char*>(extra) : kWavWriterDefaultFileName,
                 sizeof fields->fileName - 1);
    fields->blockLength = blockLength;
    fields->blockBytes = audioOutputBytes(*format, blockLength, channels);
    fields->channels = uint32_t(channels);
    fields->sampleRate = uint32_t(*rate);
    fields->bitsPerSample = uint32_t(audioSampleFormatBits(*format));
    fields->format = *format;
    fields->dataBytes = 0;
    fields->blockBuffer = VIREO_AUDIO_ALLOC(fields->blockBytes ? fields->blockBytes : 1, 0);
    return fields->blockBuffer ? kAudioResultOk : kAudioResultOutOfMemory;
}

AudioEngineResult wavWriterStart(OutputDriverState* state) {
    WavWriterOutput* fields = driverFields<WavWriterOutput>(state);
    fields->file = std::fopen(fields->fileName, "wb");
    if (!fields->file)
        return kAudioResultFileNotFound;
    return writeWavHeader(fields);
}

AudioEngineResult wavWriterUpdate(OutputDriverState* state) {
    WavWriterOutput* fields = driverFields<WavWriterOutput>(state);
    if (!fields->file || state->mix(state, fields->blockBuffer, fields->blockLength) != kAudioResultOk)
        return kAudioResultOk;
    if (fields->format == kSampleFormatPcm8)
        for (uint32_t i = 0; i < fields->blockBytes; ++i)
            static_cast<uint8_t*>(fields->blockBuffer)[i] ^= 0x80;
    fields->dataBytes += uint32_t(std::fwrite(fields->blockBuffer, 1, fields->blockBytes, fields->file));
    return kAudioResultOk;
}

AudioEngineResult wavWriterStop(OutputDriverState* state) {
    WavWriterOutput* fields = driverFields<WavWriterOutput>(state);
    if (!fields || !fields->file)
        return kAudioResultOk;
    writeWavHeader(fields);
    std::fclose(fields->file);
    fields->file = nullptr;
    return kAudioResultOk;
}

AudioEngineResult wavWriterGetHandle(OutputDriverState* state, void** handle) {
    *handle = driverFields<WavWriterOutput>(state)->file;
    return kAudioResultOk;
}

AudioEngineResult wavWriterClose(OutputDriverState* state) {
    wavWriterStop(state);
    if (WavWriterOutput* fields = driverFields<WavWriterOutput>(state))
        VIREO_AUDIO_FREE(fields->blockBuffer);
    driverFreeFields<WavWriterOutput>(state);
    return kAudioResultOk;
}

// ---- the sound-card stand-ins (host devices over ALSA) ----

struct HostDeviceOutput {
    host::AudioPcmStream* stream = nullptr;
    void* blockBuffer = nullptr;
    uint32_t blockLength = 0;
    AudioEngineThread* thread = nullptr;
    OutputDriverState* state = nullptr;
    // What the device was opened with, to open it again after it was lost.
    int32_t index = 0;
    bool floatSamples = false;
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t blockCount = 0;
    DeviceOutputPump pump;
};

bool hostDeviceWrite(void* context, const void* frames, uint32_t frameCount) {
    HostDeviceOutput* fields = static_cast<HostDeviceOutput*>(context);
    return fields->stream && host::writeAudioPcm(fields->stream, frames, frameCount);
}

// The same device in the same format again; a device that comes back otherwise counts as still lost.
bool hostDeviceReopen(void* context) {
    HostDeviceOutput* fields = static_cast<HostDeviceOutput*>(context);
    host::closeAudioPcm(fields->stream);
    uint32_t rate = fields->rate, channels = fields->channels;
    fields->stream = host::openAudioPcmPlayback(fields->index, fields->floatSamples, &rate, &channels,
                                                fields->blockLength, fields->blockCount);
    if (fields->stream && (rate != fields->rate || channels != fields->channels)) {
        host::closeAudioPcm(fields->stream);
        fields->stream = nullptr;
    }
    return fields->stream != nullptr;
}

void hostDeviceSleep(uint32_t milliseconds) {
    AudioPlatform::sleep(milliseconds);
}

AudioEngineResult hostDeviceCount(OutputDriverState*, int32_t* count) {
    *count = host::countAudioPcmDevices(host::AudioPcmDirection::Playback);
    return kAudioResultOk;
}

AudioEngineResult hostDeviceName(OutputDriverState*, int32_t index, char* name, int32_t length) {
    return host::describeAudioPcmDevice(host::AudioPcmDirection::Playback, index, name, size_t(length))
               ? kAudioResultOk
               : kAudioResultInvalidParameter;
}

AudioEngineResult hostInputCount(OutputDriverState*, int32_t* count) {
    *count = host::countAudioPcmDevices(host::AudioPcmDirection::Capture);
    return kAudioResultOk;
}

// The identifier of a recording device is its index and the first bytes of its name.
AudioEngineResult hostInputDescribe(OutputDriverState*, int32_t index, char* name, int32_t length,
                                    uint8_t* identifier) {
    char full[128] = {};
    if (!host::describeAudioPcmDevice(host::AudioPcmDirection::Capture, index, full, sizeof full))
        return kAudioResultInvalidParameter;
    if (name && length > 0) {
        std::strncpy(name, full, size_t(length) - 1);
        name[length - 1] = 0;
    }
    if (identifier) {
        std::memset(identifier, 0, 16);
        std::memcpy(identifier, &index, sizeof index);
        std::memcpy(identifier + sizeof index, full, 16 - sizeof index);
    }
    return kAudioResultOk;
}

// ---- recording from the host's capture devices ----

// One capture: the device stream and a ring of the sound's length that the engine reads. The ring is
// filled from the device when the engine asks where the capture stands, never over frames the engine has
// not released yet, so a capture service that falls behind loses device frames (the device overruns)
// rather than frames already captured.
struct HostCapture {
    host::AudioPcmStream* stream = nullptr;
    uint8_t* ring = nullptr;
    uint32_t ringFrames = 0;
    uint32_t frameBytes = 0;
    uint32_t writeFrame = 0;
    uint32_t unreleased = 0;
};

bool hostCaptureKind(int32_t format, host::AudioPcmSampleKind* kind) {
    static const host::AudioPcmSampleKind kKinds[] = {
        host::AudioPcmSampleKind::Signed8, host::AudioPcmSampleKind::Signed16,
        host::AudioPcmSampleKind::Signed24, host::AudioPcmSampleKind::Signed32,
        host::AudioPcmSampleKind::Float32};
    if (format < kSampleFormatPcm8 || format > kSampleFormatFloat)
        return false;
    *kind = kKinds[format - kSampleFormatPcm8];
    return true;
}

void hostCaptureRelease(HostCapture* capture) {
    if (!capture)
        return;
    host::closeAudioPcm(capture->stream);
    VIREO_AUDIO_FREE(capture->ring);
    audioDelete(capture);
}

// Captures into the sound's own format, channels and rate, in a ring of the sound's length.
AudioEngineResult hostCaptureStart(OutputDriverState*, AudioCaptureNode* node, AudioEngineSound* sound,
                                   uint8_t) {
    if (!sound || sound->lengthFrames < 1)
        return kAudioResultInvalidParameter;
    host::AudioPcmSampleKind kind{};
    if (!hostCaptureKind(sound->format, &kind))
        return kAudioResultUnsupportedFormat;
    auto* capture = VIREO_AUDIO_NEW(HostCapture);
    if (!capture)
        return kAudioResultOutOfMemory;
    capture->frameBytes = audioOutputBytes(sound->format, 1, sound->channels);
    capture->ringFrames = sound->lengthFrames;
    capture->ring =
        static_cast<uint8_t*>(VIREO_AUDIO_ALLOC(size_t(capture->ringFrames) * capture->frameBytes, 0));
    if (!capture->ring) {
        hostCaptureRelease(capture);
        return kAudioResultOutOfMemory;
    }
    capture->stream =
        host::openAudioPcmCapture(node->deviceIndex, kind, uint32_t(node->rate), uint32_t(sound->channels));
    if (!capture->stream) {
        hostCaptureRelease(capture);
        return kAudioResultDeviceFailed;
    }
    node->format = sound->format;
    node->channels = sound->channels;
    node->ringLength = capture->ringFrames;
    node->driverData = capture;
    return kAudioResultOk;
}

AudioEngineResult hostCaptureStop(OutputDriverState*, AudioCaptureNode* node) {
    hostCaptureRelease(static_cast<HostCapture*>(node->driverData));
    node->driverData = nullptr;
    return kAudioResultOk;
}

// Takes what the device has captured into the ring's free frames, then answers the frame written next.
AudioEngineResult hostCapturePosition(OutputDriverState*, AudioCaptureNode* node, uint32_t* frame) {
    auto* capture = static_cast<HostCapture*>(node->driverData);
    if (!frame)
        return kAudioResultInvalidParameter;
    if (!capture)
        return kAudioResultDeviceFailed;
    uint32_t room = capture->ringFrames - 1 - capture->unreleased;
    while (room > 0) {
        uint32_t n = capture->ringFrames - capture->writeFrame;
        n = n < room ? n : room;
        int32_t got = host::readAudioPcm(
            capture->stream, capture->ring + size_t(capture->writeFrame) * capture->frameBytes, n);
        if (got < 0)
            return kAudioResultDeviceFailed;
        capture->writeFrame = (capture->writeFrame + uint32_t(got)) % capture->ringFrames;
        capture->unreleased += uint32_t(got);
        room -= uint32_t(got);
        if (uint32_t(got) < n)
            break;
    }
    *frame = capture->writeFrame;
    return kAudioResultOk;
}

AudioEngineResult hostCaptureLock(OutputDriverState*, AudioCaptureNode* node, uint32_t offset,
                                  uint32_t length, void** first, void** second, uint32_t* firstLength,
                                  uint32_t* secondLength) {
    auto* capture = static_cast<HostCapture*>(node->driverData);
    const uint32_t ringBytes = capture ? capture->ringFrames * capture->frameBytes : 0;
    *first = *second = nullptr;
    *firstLength = *secondLength = 0;
    if (!capture || offset >= ringBytes)
        return kAudioResultInvalidParameter;
    length = length < ringBytes ? length : ringBytes;
    *first = capture->ring + offset;
    if (offset + length > ringBytes) {
        *firstLength = ringBytes - offset;
        *second = capture->ring;
        *secondLength = offset + length - ringBytes;
    } else {
        *firstLength = length;
    }
    return kAudioResultOk;
}

// The frames of the regions are the engine's no more: the device may write there again.
AudioEngineResult hostCaptureUnlock(OutputDriverState*, AudioCaptureNode* node, void*, void*,
                                    uint32_t firstLength, uint32_t secondLength) {
    auto* capture = static_cast<HostCapture*>(node->driverData);
    if (!capture)
        return kAudioResultInvalidParameter;
    const uint32_t released = (firstLength + secondLength) / capture->frameBytes;
    capture->unreleased -= released < capture->unreleased ? released : capture->unreleased;
    return kAudioResultOk;
}

AudioEngineResult hostDeviceCaps(OutputDriverState*, int32_t, uint32_t* caps) {
    *caps |= kOutputCapsMultichannel | 0x10 | 0x80;
    return kAudioResultOk;
}

AudioEngineResult hostDeviceInit(OutputDriverState* state, int32_t index, uint32_t, int32_t* rate,
                                 int32_t channels, int32_t* format, uint32_t blockLength, int32_t blockCount,
                                 void*) {
    if (host::countAudioPcmDevices(host::AudioPcmDirection::Playback) <= index)
        return kAudioResultFileError;
    if (*format != kSampleFormatFloat)
        *format = kSampleFormatPcm16;
    uint32_t deviceRate = uint32_t(*rate), deviceChannels = uint32_t(channels);
    host::AudioPcmStream* stream =
        host::openAudioPcmPlayback(index, *format == kSampleFormatFloat, &deviceRate, &deviceChannels,
                                   blockLength, uint32_t(blockCount));
    if (!stream)
        return kAudioResultFileError;
    AudioEngineResult result = driverAllocateFields<HostDeviceOutput>(state);
    if (result != kAudioResultOk) {
        host::closeAudioPcm(stream);
        return result;
    }
    HostDeviceOutput* fields = driverFields<HostDeviceOutput>(state);
    fields->stream = stream;
    fields->blockLength = blockLength;
    fields->state = state;
    fields->index = index;
    fields->floatSamples = *format == kSampleFormatFloat;
    fields->rate = deviceRate;
    fields->channels = deviceChannels;
    fields->blockCount = uint32_t(blockCount);
    DeviceOutputCalls calls;
    calls.write = hostDeviceWrite;
    calls.reopen = hostDeviceReopen;
    calls.sleep = hostDeviceSleep;
    calls.context = fields;
    fields->pump.configure(calls, deviceRate ? uint32_t(uint64_t(blockLength) * 1000u / deviceRate) : 1,
                           &state->system->outputLost);
    fields->blockBuffer = VIREO_AUDIO_ALLOC(audioOutputBytes(*format, blockLength, channels), 0);
    *rate = int32_t(deviceRate);
    return fields->blockBuffer ? kAudioResultOk : kAudioResultOutOfMemory;
}

void hostDeviceMixBody(void* data) {
    HostDeviceOutput* fields = static_cast<HostDeviceOutput*>(data);
    const bool mixed =
        fields->state->mix(fields->state, fields->blockBuffer, fields->blockLength) == kAudioResultOk;
    fields->pump.pass(mixed, fields->blockBuffer, fields->blockLength);
}

AudioEngineResult hostDeviceStart(OutputDriverState* state) {
    HostDeviceOutput* fields = driverFields<HostDeviceOutput>(state);
    fields->thread = VIREO_AUDIO_NEW(AudioEngineThread);
    if (!fields->thread)
        return kAudioResultOutOfMemory;
    return fields->thread->start("Audio device output", hostDeviceMixBody, fields,
                                 kAudioThreadPriorityTimeCritical, 0, kAudioCallbackThreadStackBytes, false,
                                 0, state->system);
}

AudioEngineResult hostDeviceStop(OutputDriverState* state) {
    HostDeviceOutput* fields = driverFields<HostDeviceOutput>(state);
    if (fields && fields->thread) {
        fields->thread->stop();
        audioDelete(fields->thread);
        fields->thread = nullptr;
    }
    return kAudioResultOk;
}

AudioEngineResult hostDeviceClose(OutputDriverState* state) {
    hostDeviceStop(state);
    if (HostDeviceOutput* fields = driverFields<HostDeviceOutput>(state)) {
        host::closeAudioPcm(fields->stream);
        VIREO_AUDIO_FREE(fields->blockBuffer);
    }
    driverFreeFields<HostDeviceOutput>(state);
    return kAudioResultOk;
}

const AudioOutputDescription kSilentUpdateDescription = {"Silent output (update-driven)",
                                                         0x10100,
                                                         0,
                                                         reportOneDriver,
                                                         copySilentDriverName,
                                                         reportAllFormats,
                                                         silentUpdateInit,
                                                         silentUpdateClose,
                                                         silentUpdateUpdate,
                                                         nullptr,
                                                         nullptr,
                                                         nullptr,
                                                         nullptr,
                                                         kOutputTypeSilentUpdate,
                                                         nullptr,
                                                         nullptr,
                                                         nullptr,
                                                         nullptr,
                                                         nullptr,
                                                         nullptr,
                                                         nullptr};
const AudioOutputDescription kSilentClockDescription = {"Silent output (real time)",
                                                        0x10100,
                                                        1,
                                                        reportOneDriver,
                                                        copySilentDriverName,
                                                        reportAllFormats,
                                                        silentClockInit,
                                                        silentClockClose,
                                                        nullptr,
                                                        nullptr,
                                                        silentClockGetPosition,
                                                        silentClockLock,
                                                        nullptr,
                                                        kOutputTypeSilentClock,
                                                        nullptr,
                                                        nullptr,
                                                        nullptr,
                                                        nullptr,
                                                        nullptr,
                                                        nullptr,
                                                        nullptr};
// The file takes the place of a sound device's output only: recording still comes from the sound devices.
const AudioOutputDescription kWavWriterDescription = {"WAV file writer",
                                                      0x10100,
                                                      0,
                                                      reportOneDriver,
                                                      copySilentDriverName,
                                                      reportAllFormats,
                                                      wavWriterInit,
                                                      wavWriterClose,
                                                      wavWriterUpdate,
                                                      wavWriterGetHandle,
                                                      nullptr,
                                                      nullptr,
                                                      nullptr,
                                                      kOutputTypeWavWriter,
                                                      wavWriterStart,
                                                      wavWriterStop,
                                                      hostInputCount,
                                                      hostInputDescribe,
                                                      nullptr,
                                                      hostCaptureStart,
                                                      hostCaptureStop,
                                                      nullptr,
                                                      hostCapturePosition,
                                                      hostCaptureLock,
                                                      hostCaptureUnlock};
const AudioOutputDescription kDirectSoundDescription = {"Sound device output",
                                                        0x10100,
                                                        0,
                                                        hostDeviceCount,
                                                        hostDeviceName,
                                                        hostDeviceCaps,
                                                        hostDeviceInit,
                                                        hostDeviceClose,
                                                        nullptr,
                                                        nullptr,
                                                        nullptr,
                                                        nullptr,
                                                        nullptr,
                                                        kOutputTypeDirectSound,
                                                        hostDeviceStart,
                                                        hostDeviceStop,
                                                        hostInputCount,
                                                        hostInputDescribe,
                                                        nullptr,
                                                        hostCaptureStart,
                                                        hostCaptureStop,
                                                        nullptr,
                                                        hostCapturePosition,
                                                        hostCaptureLock,
                                                        hostCaptureUnlock};
const AudioOutputDescription kWaveDeviceDescription = {"Sound device output (wave)",
                                                       0x10100,
                                                       0,
                                                       hostDeviceCount,
                                                       hostDeviceName,
                                                       hostDeviceCaps,
                                                       hostDeviceInit,
                                                       hostDeviceClose,
                                                       nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       kOutputTypeWaveDevice,
                                                       hostDeviceStart,
                                                       hostDeviceStop,
                                                       hostInputCount,
                                                       hostInputDescribe,
                                                       nullptr,
                                                       hostCaptureStart,
                                                       hostCaptureStop,
                                                       nullptr,
                                                       hostCapturePosition,
                                                       hostCaptureLock,
                                                       hostCaptureUnlock};

} // namespace

const AudioOutputDescription* getDirectSoundOutputDescription() {
    return &kDirectSoundDescription;
}
const AudioOutputDescription* getWaveDeviceOutputDescription() {
    return &kWaveDeviceDescription;
}
const AudioOutputDescription* getWavWriterOutputDescription() {
    return &kWavWriterDescription;
}
const AudioOutputDescription* getSilentClockOutputDescription() {
    return &kSilentClockDescription;
}
const AudioOutputDescription* getSilentUpdateOutputDescription() {
    return &kSilentUpdateDescription;
}

} // namespace vireo

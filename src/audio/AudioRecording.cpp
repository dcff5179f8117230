// Recording from the engine's input devices into new audio clips: the device list under unique names, the
// device of a name, the recording sound and the recording's state. Recording needs the engine and the
// recording permission.

#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio/AudioClipAsset.h"
#include "audio/AudioManager.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/strings/StringUtilities.h"

namespace vireo {

namespace {

constexpr int32_t kRecordDeviceNameLength = 256;
constexpr char kRecordedClipName[] = "Recorded audio";
// The sound a recording writes into: user data, software, 2D.
constexpr uint32_t kRecordSoundMode = 0x448;

AudioRecordingPermissionQuery g_recordingPermission = nullptr;

// Guards listing devices and starting a recording. The tests run left to right, so the query is
// called only once it is known to be installed. Stopping and asking for state test the engine
// alone, so they still work after the permission is withdrawn.
bool recordingPermitted(const AudioManager& manager) {
    return manager.system != nullptr && g_recordingPermission != nullptr && g_recordingPermission();
}

// The sample format a device's capability bits offer first, and its bytes per sample.
void recordFormatOfCaps(uint32_t caps, int32_t* format, int32_t* bytes) {
    struct CapsFormat {
        uint32_t bit;
        int32_t format;
        int32_t bytes;
    };
    static constexpr CapsFormat kFormats[] = {{0x10, kSampleFormatPcm16, 2},
                                              {0x08, kSampleFormatPcm8, 1},
                                              {0x20, kSampleFormatPcm24, 3},
                                              {0x40, kSampleFormatPcm32, 4},
                                              {0x80, kSampleFormatFloat, 4}};
    // The first match wins, so the table order is the order of preference. Caps of 0x28 hold the
    // bits 0x08 and 0x20 and give PCM8 with 1 byte, because that entry stands before PCM24. With
    // none of the five bits set, the result is 16-bit PCM.
    for (const CapsFormat& entry : kFormats) {
        if ((caps & entry.bit) != 0) {
            *format = entry.format;
            *bytes = entry.bytes;
            return;
        }
    }
    *format = kSampleFormatPcm16;
    *bytes = 2;
}

} // namespace

void setAudioRecordingPermissionQuery(AudioRecordingPermissionQuery query) {
    // The query is asked anew at each listing and each start, so a changed answer counts from the
    // next call; a capture already running is not touched.
    g_recordingPermission = query;
}

// Reports under the manager's instance id and leaves lastErrorText and lastErrorCode as they are.
void AudioManager::reportRecordError(const char* context, AudioEngineResult result) {
    String message;
    formatString(message, "%s failed (%d): %s", context, result, audioResultText(result));
    VIREO_REPORT(message.c_str(), kDiagnosticError, getInstanceId());
}

StringVector AudioManager::getRecordDeviceNames() {
    StringVector names;
    // Cleared ahead of the permission test, so after a refusal or a failed count the map is empty
    // and findRecordDevice will try the listing again.
    recordDeviceIndexByName.clear();
    int32_t count = 0;
    if (!recordingPermitted(*this) ||
        AudioEngineSystem::countInputDevices(system, &count) != kAudioResultOk) {
        return names;
    }
    for (int32_t device = 0; device < count; ++device) {
        char text[kRecordDeviceNameLength] = {};
        uint8_t identifier[16] = {};
        // The engine is offered one byte less than the zeroed buffer holds, so the last byte stays
        // a terminator even for a name that fills the rest.
        AudioEngineSystem::describeInputDevice(system, device, text, kRecordDeviceNameLength - 1, identifier);
        String name(text);
        // Names are the keys that lead back to a device, so they must differ. Three devices called
        // "Mic" become "Mic", "Mic (1)" and "Mic (2)"; each try starts from the original text, so
        // suffixes do not pile up.
        for (int32_t suffix = 1; recordDeviceIndexByName.count(name) != 0; ++suffix) {
            formatString(name, "%s (%d)", text, suffix);
        }
        names.push_back(name);
        recordDeviceIndexByName[name] = device;
    }
    return names;
}

int32_t AudioManager::findRecordDevice(const String& name) {
    if (system == nullptr) {
        return 0;
    }
    // Lists the devices on first use. Later lookups use the map of the last listing, so a device
    // added since is found only after getRecordDeviceNames runs again. An unknown name gives 0,
    // which is also the index of the first device.
    if (recordDeviceIndexByName.empty()) {
        getRecordDeviceNames();
    }
    const auto found = recordDeviceIndexByName.find(name);
    return found != recordDeviceIndexByName.end() ? found->second : 0;
}

void AudioManager::getRecordDeviceCaps(int32_t device, int32_t* minimumFrequency, int32_t* maximumFrequency) {
    // Without an engine both outputs keep what the caller put in them, so they should be
    // initialised before the call.
    if (system == nullptr) {
        return;
    }
    uint32_t caps = 0;
    const AudioEngineResult result =
        AudioEngineSystem::getInputDeviceRange(system, device, &caps, minimumFrequency, maximumFrequency);
    if (result != kAudioResultOk) {
        reportRecordError("Reading the recording device's capabilities", result);
    }
}

// Does not test the system itself; startRecording has done so before calling. The caller owns the
// returned sound.
AudioEngineSound* AudioManager::createRecordSound(int32_t device, int32_t lengthSeconds, int32_t frequency) {
    uint32_t caps = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    AudioEngineResult result =
        AudioEngineSystem::getInputDeviceRange(system, device, &caps, &minimum, &maximum);
    if (result != kAudioResultOk) {
        reportRecordError("Reading the recording device's capabilities", result);
        return nullptr;
    }
    int32_t format = kSampleFormatPcm16;
    int32_t bytes = 2;
    recordFormatOfCaps(caps, &format, &bytes);
    AudioSoundCreateInfo info;
    // The size in bytes for one channel: 16-bit samples over 10 seconds at 44100 Hz take 2 * 10 *
    // 44100 = 882000.
    info.length = static_cast<uint32_t>(bytes * lengthSeconds * frequency);
    info.channels = 1;
    info.defaultFrequency = frequency;
    info.format = format;
    AudioEngineSound* sound = nullptr;
    result = AudioEngineSystem::createSound(system, nullptr, kRecordSoundMode, &info, &sound);
    if (result != kAudioResultOk) {
        reportRecordError("Creating the recording sound", result);
        return nullptr;
    }
    return sound;
}

int32_t AudioManager::startRecording(int32_t device, bool loop, int32_t lengthSeconds, int32_t frequency) {
    // A missing permission gives 0 without a report, whereas a bad length or frequency is
    // reported. All three tests come before anything is created, so these exits need no clean-up.
    if (!recordingPermitted(*this)) {
        return 0;
    }
    if (lengthSeconds <= 0) {
        VIREO_REPORT("A recording needs a length of at least one second", kDiagnosticError, getInstanceId());
        return 0;
    }
    if (frequency <= 0) {
        VIREO_REPORT("A recording needs a positive frequency", kDiagnosticError, getInstanceId());
        return 0;
    }
    auto* clip = static_cast<AudioClipAsset*>(
        produceObject(AudioClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    if (clip == nullptr) {
        return 0;
    }
    AudioEngineSound* sound = createRecordSound(device, lengthSeconds, frequency);
    if (sound == nullptr) {
        destroyObject(clip);
        return 0;
    }
    const AudioEngineResult result = AudioEngineSystem::startCapture(system, device, sound, loop ? 1 : 0);
    if (result != kAudioResultOk) {
        // The clip has not been given the sound yet, so destroying the clip would not free it;
        // both must be let go here.
        AudioEngineSound::release(sound);
        destroyObject(clip);
        reportRecordError("Starting the recording", result);
        return 0;
    }
    clip->reset();
    clip->attachRecordSound(sound);
    clip->setName(kRecordedClipName);
    // The id stands for the clip towards the caller; 0 is kept for a recording that did not start.
    return clip->getInstanceId();
}

bool AudioManager::stopRecording(int32_t device) {
    if (system == nullptr) {
        return false;
    }
    AudioEngineSystem::stopCapture(system, device);
    // True says that there is an engine, not that the device was recording.
    return true;
}

bool AudioManager::isRecording(int32_t device) {
    // Starts at 0, so a query that writes nothing reads as not recording.
    uint8_t capturing = 0;
    if (system == nullptr) {
        return false;
    }
    AudioEngineSystem::isCapturing(system, device, &capturing);
    return capturing != 0;
}

uint32_t AudioManager::getRecordPosition(int32_t device) {
    uint32_t position = 0;
    if (system != nullptr) {
        AudioEngineSystem::getCapturePosition(system, device, &position);
    }
    return position;
}

} // namespace vireo

// The audio components as scripts reach them: the program-wide audio settings and output taps, recording,
// clips, the listener, sources, reverb zones and the filter components. Every object thunk resolves its
// receiver through the binding framework (a null or dead wrapper, or one of another class, raises the
// null-reference error before anything is touched); setters go through the components' own operations,
// which clamp and hand the values to the engine.

#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/DspLink.h"
#include "audio/AudioClipAsset.h"
#include "audio/AudioFilterComponents.h"
#include "audio/AudioListenerComponent.h"
#include "audio/AudioManager.h"
#include "audio/AudioSourceComponent.h"
#include "audio/ReverbZoneComponent.h"
#include "core/log/Log.h"
#include "core/objects/ObjectReference.h"
#include "core/strings/StringUtilities.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingArguments.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "scripting/bindings/ContentRequests.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vireo {

namespace {

// Serves both offset failures in audioClipBindingSetData, the negative one and the one at or past
// the end. It is passed as an argument to "%s", so the text itself is never read as a format.
inline constexpr char kAudioClipOffsetErrorText[] = "AudioClip.SetData: the offset lies outside the clip";
inline constexpr char kAudioClipEmptyArrayErrorText[] = "AudioClip.SetData: the sample array is empty";
// Limits for the mixer's block length that a script may ask for: 32 is raised to 64 and 10000 is
// lowered to 4096. The number of blocks has no such limits here.
inline constexpr int32_t kAudioBindingMinBlock = 64;
inline constexpr int32_t kAudioBindingMaxBlock = 4096;
// The largest sizes a sound's memory is made for: its byte length is a signed 32-bit value.
inline constexpr int64_t kAudioBindingLargestSound = INT32_MAX;
// A recording's samples take at most 4 bytes (32-bit and float devices).
inline constexpr int64_t kAudioBindingLargestRecordSample = 4;
// A clip the script makes holds 32-bit floats.
inline constexpr int64_t kAudioBindingScriptSampleBytes = 4;
// The largest seconds whose milliseconds, and whose frames at a rate, a channel position holds (the
// largest floats below 2^32).
inline constexpr double kAudioBindingLargestPosition = 4294967040.0;

// Gives the address of the first element inside the managed array, so the engine reads and writes
// the script's own memory without a copy. The array must not be null and must hold 32-bit floats;
// the caller passes the length separately.
float* audioBindingFloats(ManagedArray* array) {
    return reinterpret_cast<float*>(managedArrayElementAddress(array, 0, sizeof(float)));
}

// ---- program-wide settings and output taps ----

int32_t audioBindingDriverSpeakerMode() {
    // The program-wide thunks have no receiver to resolve, so each tests for the manager itself.
    // Without one, getters answer 0 or false and setters do nothing, and no error is raised.
    AudioManager* manager = getAudioManager();
    return manager != nullptr ? manager->driverSpeakerMode : 0;
}

// Reports the mode that was asked for, which can differ from the driver's own mode that
// audioBindingDriverSpeakerMode returns.
int32_t audioBindingSpeakerMode() {
    AudioManager* manager = getAudioManager();
    return manager != nullptr ? manager->requestedSpeakerMode : 0;
}

void audioBindingSetSpeakerMode(int32_t mode) {
    if (AudioManager* manager = getAudioManager()) {
        manager->setSpeakerMode(mode);
    }
}

double audioBindingDspTime() {
    AudioManager* manager = getAudioManager();
    return manager != nullptr ? manager->getDspTime() : 0.0;
}

int32_t audioBindingOutputSampleRate() {
    AudioManager* manager = getAudioManager();
    return manager != nullptr ? manager->getOutputRate() : 0;
}

void audioBindingSetOutputSampleRate(int32_t rate) {
    AudioManager* manager = getAudioManager();
    // Setting the rate that is already in use is skipped, so a script that assigns the same value
    // repeatedly does not reach the manager's rate change at all.
    if (manager != nullptr && rate != manager->getOutputRate()) {
        manager->setOutputSampleRate(rate);
    }
}

float audioBindingVolume() {
    AudioManager* manager = getAudioManager();
    return manager != nullptr ? manager->appliedVolume : 0.0f;
}

void audioBindingSetVolume(float value) {
    if (AudioManager* manager = getAudioManager()) {
        manager->setVolume(value);
    }
}

uint8_t audioBindingPaused() {
    AudioManager* manager = getAudioManager();
    // The test for the manager comes first and short-circuits, so a missing manager reads as not
    // paused.
    return bindingBoolResult(manager != nullptr && manager->paused);
}

void audioBindingSetPaused(uint32_t value) {
    if (AudioManager* manager = getAudioManager()) {
        manager->setPaused(bindingBoolArgument(value));
    }
}

// Finds the group that the whole mix runs through and gives two answers: the engine's result code
// and the group. With no manager or no engine system the code is "ok" and the group is null, so a
// caller has to test both before using the group.
AudioEngineChannelGroup* audioBindingMasterGroup(int32_t* result) {
    AudioManager* manager = getAudioManager();
    // Stays null unless the engine fills it in, and that is how callers recognize a missing
    // engine.
    AudioEngineChannelGroup* group = nullptr;
    *result = manager != nullptr && manager->system != nullptr
                  ? AudioEngineSystem::getRootGroup(manager->system, &group)
                  : kAudioResultOk;
    return group;
}

// Copies the latest mixed output into the script's array. The return value is an engine result
// code and not a sample count.
int32_t audioBindingOutputData(ManagedArray* samples, int32_t channel) {
    int32_t result = 0;
    AudioEngineChannelGroup* group = audioBindingMasterGroup(&result);
    // All three conditions leave the array untouched, but they do not return the same code: a
    // failed group lookup passes on its error, while a missing engine or a null array comes back
    // as "ok".
    if (result != kAudioResultOk || group == nullptr || samples == nullptr) {
        return result;
    }
    // The array's length decides how many samples are requested, so the script picks the window
    // size by the size of the array it allocates.
    return AudioEngineChannelGroup::getOutputData(group, audioBindingFloats(samples),
                                                  static_cast<int32_t>(managedArrayLength(samples)), channel);
}

// The same path as audioBindingOutputData, ending in a spectrum analysis. The window type goes to
// the engine as a plain number, and the array's length again sets the requested size.
int32_t audioBindingOutputSpectrum(ManagedArray* spectrum, int32_t channel, int32_t window) {
    int32_t result = 0;
    AudioEngineChannelGroup* group = audioBindingMasterGroup(&result);
    if (result != kAudioResultOk || group == nullptr || spectrum == nullptr) {
        return result;
    }
    return AudioEngineChannelGroup::analyseSpectrum(group, audioBindingFloats(spectrum),
                                                    static_cast<int32_t>(managedArrayLength(spectrum)),
                                                    channel, window);
}

// The mixer's block length and count: the engine is closed and started again around the change.
void audioBindingDspBufferSize(int32_t* length, int32_t* count) {
    AudioManager* manager = getAudioManager();
    // The engine writes an unsigned length while the script expects a signed one, so a local takes
    // the value first. The count has the right type already and is written directly.
    uint32_t blockLength = 0;
    *length = 0;
    *count = 0;
    // Both outputs were set to 0 before this test, so a script without a running engine reads 0 by
    // 0 instead of whatever its variables held.
    if (manager == nullptr || manager->system == nullptr) {
        return;
    }
    const AudioEngineResult result = AudioEngineSystem::getMixBlock(manager->system, &blockLength, count);
    *length = static_cast<int32_t>(blockLength);
    // A failure is only reported. The thunk still returns normally, and the script receives no
    // sign of it apart from the values.
    if (result != kAudioResultOk) {
        reportAudioFailure("Reading the audio buffer size", result);
    }
}

// Changes the mixer's block layout in a fixed order: close the engine, set the new layout, start
// it again. The manager's system pointer is used after the close, so the code relies on
// closeEngine leaving that pointer usable.
void audioBindingSetDspBufferSize(int32_t length, int32_t count) {
    AudioManager* manager = getAudioManager();
    if (manager == nullptr || manager->system == nullptr) {
        return;
    }
    // Only the length is clamped; the block count goes to the engine as given, and the engine may
    // refuse it.
    const int32_t clamped = std::clamp(length, kAudioBindingMinBlock, kAudioBindingMaxBlock);
    // The engine has to be closed before the layout is set, and from here to reinitialize it is
    // not running. No early return may be added between the two, or the game would be left without
    // sound.
    manager->closeEngine();
    const AudioEngineResult result =
        AudioEngineSystem::setMixBlock(manager->system, static_cast<uint32_t>(clamped), count);
    // A refusal is logged with the clamped length, not the one the script passed: a request for 32
    // with 4 blocks would be reported as 64 x 4. Control then falls through to the restart on
    // purpose.
    if (result != kAudioResultOk) {
        String message;
        formatString(message, "The audio buffer size %d x %d was refused: %s", clamped, count,
                     audioResultText(result));
        VIREO_REPORT(message.c_str(), kDiagnosticError, 0);
    }
    // Runs after success and after refusal alike, because the engine was closed above in both
    // cases.
    manager->reinitialize();
}

// Settings this platform does not have: every use reports and changes nothing.
template <int Which> int32_t audioBindingUnsupportedGet() {
    static constexpr const char* kTexts[] = {"AudioSettings.UnsupportedA is not supported here",
                                             "AudioSettings.UnsupportedB is not supported here",
                                             "AudioSettings.UnsupportedC is not supported here"};
    // The template argument picks the text, so it must be 0, 1 or 2. One template serves all three
    // settings, and each row chooses its instance.
    VIREO_REPORT_ERROR(kTexts[Which]);
    // A neutral value to return, since the setting does not exist; the logged error is the real
    // answer.
    return 0;
}

// Drops the value and calls the getter only for its report, so reading and writing log the same
// message.
template <int Which> void audioBindingUnsupportedSet(int32_t) {
    audioBindingUnsupportedGet<Which>();
}

// Makes the empty native clip behind a new managed one. The clip has no samples of its own at this
// point; audioClipBindingInitFromScript gives it a length, channels and a rate.
ManagedObject* audioBindingClipCreate() {
    // Creation can fail, and the script then receives null instead of a wrapper around nothing.
    Object* clip = produceObject(AudioClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered);
    if (clip == nullptr) {
        return nullptr;
    }
    // The fresh object is reset before it is wrapped, so the script does not get hold of a clip
    // that has not been through its reset.
    clip->reset();
    return bindingWrapperResult(clip);
}

// ---- recording ----

int32_t audioBindingRecordDevice(ManagedString* name) {
    // Translates a device name into the manager's device index. The callers below have each tested
    // for the manager already, so the -1 is a fallback for a call without that test.
    AudioManager* manager = getAudioManager();
    if (manager == nullptr) {
        return -1;
    }
    String text;
    managedStringToString(text, name);
    return manager->findRecordDevice(text);
}

ManagedObject* recordingBindingStart(ManagedString* name, uint32_t loop, int32_t seconds, int32_t frequency) {
    AudioManager* manager = getAudioManager();
    if (manager == nullptr) {
        return nullptr;
    }
    // A length or rate below 1 is the manager's to refuse; a recording too long for a sound's memory is
    // refused here, before its byte size is formed.
    int64_t bytes = 0;
    // The size is formed only for positive values, since the others are left for the manager to
    // refuse. At 48000 Hz, 11184 seconds need 4 x 11184 x 48000 = 2147328000 bytes and pass; 11185
    // seconds need 2147520000, which exceeds 2147483647, and no recording is started. The computed
    // size is not used again, only the verdict.
    if (seconds > 0 && frequency > 0 &&
        !bindingByteSize({kAudioBindingLargestRecordSample, seconds, frequency}, kAudioBindingLargestSound,
                         "Recording.Start", &bytes)) {
        return nullptr;
    }
    // The manager answers with an instance id and not a pointer.
    const int32_t id = manager->startRecording(audioBindingRecordDevice(name), bindingBoolArgument(loop),
                                               seconds, frequency);
    // An id of 0 means that no recording was started, and the script receives null. Any other id
    // is resolved to the clip that the samples go into, and the script is given its wrapper.
    return id != 0 ? bindingWrapperResult(ObjectReference::resolve(id)) : nullptr;
}

void recordingBindingStop(ManagedString* name) {
    if (AudioManager* manager = getAudioManager()) {
        manager->stopRecording(audioBindingRecordDevice(name));
    }
}

uint8_t recordingBindingIsActive(ManagedString* name) {
    AudioManager* manager = getAudioManager();
    // The short-circuit matters: the device name is looked up, and the manager used, only once the
    // manager is known to exist.
    return bindingBoolResult(manager != nullptr && manager->isRecording(audioBindingRecordDevice(name)));
}

// A position of 0 can mean a recording that has only just begun or a missing manager; scripts that
// need to tell them apart have recordingBindingIsActive.
int32_t recordingBindingPosition(ManagedString* name) {
    AudioManager* manager = getAudioManager();
    return manager != nullptr
               ? static_cast<int32_t>(manager->getRecordPosition(audioBindingRecordDevice(name)))
               : 0;
}

// Both limits are zeroed before anything else, so the script's variables hold defined values even
// when there is no manager to fill them in.
void recordingBindingDeviceCaps(ManagedString* name, int32_t* minimum, int32_t* maximum) {
    *minimum = 0;
    *maximum = 0;
    if (AudioManager* manager = getAudioManager()) {
        manager->getRecordDeviceCaps(audioBindingRecordDevice(name), minimum, maximum);
    }
}

ManagedArray* recordingBindingDeviceNames() {
    AudioManager* manager = getAudioManager();
    // Without a manager an empty list goes through the same conversion, so this case needs no
    // separate handling.
    return stringVectorToManagedArray(manager != nullptr ? manager->getRecordDeviceNames() : StringVector());
}

// ---- clips ----

AudioClipAsset* audioClipSelf(ManagedObject* self) {
    return resolveBindingReceiver<AudioClipAsset>(self);
}

float audioClipBindingLength(ManagedObject* self) {
    return audioClipSelf(self)->getLengthSeconds();
}

// The clip counts in unsigned samples while scripts read a signed integer; the cast passes the
// bits through unchanged.
int32_t audioClipBindingSampleCount(ManagedObject* self) {
    return static_cast<int32_t>(audioClipSelf(self)->getLengthSamples());
}

int32_t audioClipBindingChannels(ManagedObject* self) {
    return audioClipSelf(self)->channels;
}

int32_t audioClipBindingFrequency(ManagedObject* self) {
    return audioClipSelf(self)->frequency;
}

// Asks the clip anew each time instead of reading a stored flag, so a script can call it
// repeatedly while waiting for a clip.
uint8_t audioClipBindingIsReady(ManagedObject* self) {
    return bindingBoolResult(audioClipSelf(self)->pollReady());
}

void audioClipBindingGetData(ManagedObject* self, ManagedArray* samples, int32_t offset) {
    AudioClipAsset* clip = audioClipSelf(self);
    // The channel count is a divisor below, so a clip without channels has to leave here. A null
    // array is quietly ignored as well, and neither case raises an error.
    if (clip->channels <= 0 || samples == nullptr) {
        return;
    }
    // The clip counts in frames, one sample for each channel, while the array counts single
    // floats. 1000 floats for a stereo clip ask for 500 frames. The division rounds down: 7 floats
    // in stereo ask for 3 frames, leaving the last float outside the request.
    clip->getData(audioBindingFloats(samples),
                  managedArrayLength(samples) / static_cast<uint32_t>(clip->channels),
                  static_cast<uint32_t>(offset));
}

// Checks run from the arguments to the clip: negative offset, receiver, offset against the length,
// empty array, channels. Bad arguments raise an error, while a clip without channels only answers
// false.
uint8_t audioClipBindingSetData(ManagedObject* self, ManagedArray* samples, int32_t offset) {
    // Must come before the offset is cast to unsigned, where -1 would turn into 4294967295. It
    // also comes before the receiver is resolved, so a negative offset is reported even when the
    // clip is dead.
    if (offset < 0) {
        raiseArgumentError("%s", kAudioClipOffsetErrorText);
    }
    AudioClipAsset* clip = audioClipSelf(self);
    // The offset is counted in the same unit as the clip's length and must lie strictly below it.
    // For a clip of 44100 samples, 44099 is accepted and 44100 raises the error. A clip with no
    // samples refuses every offset.
    if (static_cast<uint32_t>(offset) >= clip->getLengthSamples()) {
        raiseArgumentError("%s", kAudioClipOffsetErrorText);
    }
    if (managedArrayLength(samples) == 0) {
        raiseArgumentError("%s", kAudioClipEmptyArrayErrorText);
    }
    // Guards the division below. This is the state of the clip and not a mistake in the call, so
    // the script gets false instead of an exception.
    if (clip->channels <= 0) {
        return bindingBoolResult(false);
    }
    clip->setData(audioBindingFloats(samples),
                  managedArrayLength(samples) / static_cast<uint32_t>(clip->channels),
                  static_cast<uint32_t>(offset));
    // True means that the samples were handed to the clip; what setData itself did with them is
    // not looked at.
    return bindingBoolResult(true);
}

// Gives a clip made by audioBindingClipCreate its format and memory. The name is converted only
// after the sizes have been accepted.
void audioClipBindingInitFromScript(ManagedObject* self, ManagedString* name, int32_t lengthFrames,
                                    int32_t channels, int32_t frequency, uint8_t threeD, uint8_t stream) {
    AudioClipAsset* clip = audioClipSelf(self);
    // The clip's byte length (channels x frames x 4) sizes the sound's memory.
    int64_t bytes = 0;
    // The channel range is tested first, and the short-circuit keeps an invalid count out of the
    // size calculation. Two channels of 2880000 frames (a minute at 48000 Hz) need 2 x 2880000 x 4
    // = 23040000 bytes and pass. If either check fails, the clip stays as it was.
    if (!bindingIntInRange(channels, 1, kDspMaxChannels, "AudioClip.Create channels") ||
        !bindingByteSize({channels, lengthFrames, kAudioBindingScriptSampleBytes}, kAudioBindingLargestSound,
                         "AudioClip.Create", &bytes)) {
        return;
    }
    String clipName;
    managedStringToString(clipName, name);
    // Both flags arrive here as single bytes, not as the 32-bit integers that other setters take,
    // so they are compared with 0 directly. The rate is handed on without a check in this thunk.
    clip->createFromScript(clipName.c_str(), lengthFrames, channels, frequency, threeD != 0, stream != 0);
}

// ---- the listener ----

int32_t audioListenerBindingUpdateMode(ManagedObject* self) {
    return resolveBindingReceiver<AudioListenerComponent>(self)->updateMode;
}

// Writes the field directly, while the source's update mode goes through its setUpdateMode. No
// other step follows the store, so the value has to be picked up by whoever reads the field.
void audioListenerBindingSetUpdateMode(ManagedObject* self, int32_t value) {
    resolveBindingReceiver<AudioListenerComponent>(self)->updateMode = value;
}

// ---- sources ----

AudioSourceComponent* audioSourceSelf(ManagedObject* self) {
    // The one place where source thunks turn a wrapper into a component. They call it first, so a
    // dead source raises its error before the other arguments are looked at.
    return resolveBindingReceiver<AudioSourceComponent>(self);
}

// One getter for all plain members: the row names the member, and the return type follows from it,
// as a copy and not a reference. That type is also what the managed side receives, so changing a
// member from float to double would change the binding's signature.
template <auto Field> auto audioSourceBindingField(ManagedObject* self) {
    return audioSourceSelf(self)->*Field;
}

// Booleans have a template of their own because they must be converted to the one-byte form
// scripts expect; audioSourceBindingField would return a raw bool.
template <bool AudioSourceComponent::*Field> uint8_t audioSourceBindingFlag(ManagedObject* self) {
    return bindingBoolResult(audioSourceSelf(self)->*Field);
}

// Takes the setter and not the field as its template argument, so the component can clamp and
// forward the value. Because the setter is part of the type, each row gets its own function with
// the plain signature that the table needs.
template <void (AudioSourceComponent::*Setter)(float)>
void audioSourceBindingSetFloat(ManagedObject* self, float value) {
    (audioSourceSelf(self)->*Setter)(value);
}

// The same idea for flags, with the 32-bit argument reduced to a bool before the setter sees it.
template <void (AudioSourceComponent::*Setter)(bool)>
void audioSourceBindingSetFlag(ManagedObject* self, uint32_t value) {
    (audioSourceSelf(self)->*Setter)(bindingBoolArgument(value));
}

float audioSourceBindingTime(ManagedObject* self) {
    return audioSourceSelf(self)->getTime();
}

// Seconds become milliseconds and frames of the clip's rate in 32 bits: kept within the clip (from 0 to
// its length, when it knows one) and within what those positions hold; NaN is refused.
void audioSourceBindingSetTime(ManagedObject* self, float seconds) {
    AudioSourceComponent* source = audioSourceSelf(self);
    // The first limit comes from milliseconds: 4294967040 / 1000 is about 4294967 seconds. The
    // clip's length and rate can only lower it from here.
    double longest = kAudioBindingLargestPosition / 1000.0;
    if (AudioClipAsset* clip = source->getClip()) {
        const double length = clip->getLengthSeconds();
        // A length of 0 counts as unknown and sets no limit; otherwise a clip that does not know
        // its length yet would force every position to 0.
        if (length > 0.0) {
            longest = std::min(longest, length);
        }
        // The frame position has to fit in 32 bits too. At 48000 Hz that allows 4294967040 / 48000
        // = 89478.48 seconds, far less than the millisecond limit. The test also avoids dividing
        // by a rate of 0.
        if (clip->frequency > 0) {
            longest = std::min(longest, kAudioBindingLargestPosition / clip->frequency);
        }
    }
    float kept = 0.0f;
    // For a clip of 4.5 seconds, -2 becomes 0 and 10 becomes 4.5. When the value is refused, the
    // source keeps its current position.
    if (bindingClampedFloat(seconds, 0.0f, static_cast<float>(longest), "AudioSource.Time", &kept)) {
        source->setTime(kept);
    }
}

int32_t audioSourceBindingTimeSamples(ManagedObject* self) {
    return static_cast<int32_t>(audioSourceSelf(self)->getTimeSamples());
}

// The value is cast to unsigned and handed on without the limits that audioSourceBindingSetTime
// applies; keeping the position within the clip is left to the source.
void audioSourceBindingSetTimeSamples(ManagedObject* self, int32_t value) {
    audioSourceSelf(self)->setTimeSamples(static_cast<uint32_t>(value));
}

ManagedObject* audioSourceBindingClip(ManagedObject* self) {
    return bindingWrapperResult(audioSourceSelf(self)->getClip());
}

void audioSourceBindingSetClip(ManagedObject* self, ManagedObject* clip) {
    AudioSourceComponent* source = audioSourceSelf(self);
    // An unusable clip argument clears the clip: only the source itself raises.
    Object* resolved = clip != nullptr ? resolveInstanceAs(getScriptWrapperInstanceId(asScriptWrapper(clip)),
                                                           AudioClipAsset::kClassId)
                                       : nullptr;
    // The cast is valid because the lookup above asked for the audio clip class. A null argument,
    // a dead clip and an object of another class all arrive here as null.
    source->setClip(static_cast<AudioClipAsset*>(resolved));
}

int32_t audioSourceBindingUpdateMode(ManagedObject* self) {
    return audioSourceSelf(self)->updateMode;
}

void audioSourceBindingSetUpdateMode(ManagedObject* self, int32_t value) {
    audioSourceSelf(self)->setUpdateMode(value);
}

// A curve's first key (0 without keys).
float audioSourceFirstKey(const KeyframeCurve& curve) {
    // Scripts see one number where the source stores a whole curve. For a curve with several keys
    // this is the value at its start and says nothing about the rest.
    return curve.keyCount() > 0 ? curve.keys[0].value : 0.0f;
}

float audioSourceBindingPositionalLevel(ManagedObject* self) {
    return audioSourceFirstKey(audioSourceSelf(self)->positionalLevelCurve);
}

float audioSourceBindingSpeakerSpread(ManagedObject* self) {
    // The curve holds the spread in its own unit, and the scale turns it into the one scripts use.
    // The result is cast back to float because that is what the managed getter declares.
    return static_cast<float>(audioSourceFirstKey(audioSourceSelf(self)->speakerSpreadCurve) *
                              kSourceSpreadScale);
}

int32_t audioSourceBindingPriority(ManagedObject* self) {
    return audioSourceSelf(self)->priority;
}

void audioSourceBindingSetPriority(ManagedObject* self, int32_t value) {
    audioSourceSelf(self)->setPriority(value);
}

int32_t audioSourceBindingAttenuationMode(ManagedObject* self) {
    return audioSourceSelf(self)->attenuationMode;
}

void audioSourceBindingSetAttenuationMode(ManagedObject* self, int32_t value) {
    audioSourceSelf(self)->setAttenuationMode(value);
}

// Turns a delay into the sign convention of play: 2.5 seconds is passed as -2.5. A negative delay
// fails the comparison, and so does NaN, so both start the source with 0.0, as a call without a
// delay would.
void audioSourceBindingPlayDelayed(ManagedObject* self, float delay) {
    // The source takes a negative value as a delay from now.
    audioSourceSelf(self)->play(delay >= 0.0f ? -static_cast<double>(delay) : 0.0);
}

void audioSourceBindingPlayAtDspTime(ManagedObject* self, double time) {
    // Positive numbers are absolute clock times for play. A negative time must not get through,
    // because it would be taken as a delay: -3 would start the sound three seconds from now. It
    // becomes 0.0 instead, and so does NaN.
    audioSourceSelf(self)->play(time >= 0.0 ? time : 0.0);
}

void audioSourceBindingSetScheduledStart(ManagedObject* self, double time) {
    // Unlike the two play thunks, this hands the clock time on unchanged, with no replacement for
    // negative values. The same holds for the scheduled end.
    audioSourceSelf(self)->setStartClockTime(time);
}

void audioSourceBindingSetScheduledEnd(ManagedObject* self, double time) {
    audioSourceSelf(self)->setEndClockTime(time);
}

void audioSourceBindingStop(ManagedObject* self) {
    audioSourceSelf(self)->stop(true);
}

void audioSourceBindingPause(ManagedObject* self) {
    audioSourceSelf(self)->pause();
}

uint8_t audioSourceBindingIsPlaying(ManagedObject* self) {
    return bindingBoolResult(audioSourceSelf(self)->isPlaying());
}

// Plays a clip on this source without assigning it: setClip is not called, so the source's own
// clip is left alone.
void audioSourceBindingPlayAdditional(ManagedObject* self, ManagedObject* clip, float volumeScale) {
    AudioSourceComponent* source = audioSourceSelf(self);
    Object* resolved = clip != nullptr ? resolveInstanceAs(getScriptWrapperInstanceId(asScriptWrapper(clip)),
                                                           AudioClipAsset::kClassId)
                                       : nullptr;
    // An unusable clip means that nothing is played. This differs from audioSourceBindingSetClip,
    // where the same null is meaningful and clears the source's clip.
    if (resolved != nullptr) {
        source->playAdditional(static_cast<AudioClipAsset*>(resolved), volumeScale);
    }
}

int32_t audioSourceBindingOutputData(ManagedObject* self, ManagedArray* samples, int32_t channel) {
    AudioSourceComponent* source = audioSourceSelf(self);
    // The source has been resolved by now, so a dead source raises its error even when the array
    // is null. A null array alone just returns 0.
    if (samples == nullptr) {
        return 0;
    }
    return source->readOutputSamples(audioBindingFloats(samples),
                                     static_cast<int32_t>(managedArrayLength(samples)), channel);
}

int32_t audioSourceBindingSpectrum(ManagedObject* self, ManagedArray* spectrum, int32_t channel,
                                   int32_t window) {
    AudioSourceComponent* source = audioSourceSelf(self);
    if (spectrum == nullptr) {
        return 0;
    }
    // The array's length is the size of the spectrum asked for; channel and window go to the
    // source unchecked.
    return source->readSpectrum(audioBindingFloats(spectrum),
                                static_cast<int32_t>(managedArrayLength(spectrum)), channel, window);
}

// ---- reverb zones ----

ReverbZoneComponent* reverbZoneSelf(ManagedObject* self) {
    return resolveBindingReceiver<ReverbZoneComponent>(self);
}

// Goes through an accessor, while the outer distance is read straight from its field. The two
// getters are therefore not interchangeable in form, and neither writes anything.
float reverbZoneBindingInnerDistance(ManagedObject* self) {
    return reverbZoneSelf(self)->getInnerDistance();
}

void reverbZoneBindingSetInnerDistance(ManagedObject* self, float value) {
    reverbZoneSelf(self)->setInnerDistance(value);
}

float reverbZoneBindingOuterDistance(ManagedObject* self) {
    return reverbZoneSelf(self)->outerDistance;
}

void reverbZoneBindingSetOuterDistance(ManagedObject* self, float value) {
    reverbZoneSelf(self)->setOuterDistance(value);
}

int32_t reverbZoneBindingPreset(ManagedObject* self) {
    return reverbZoneSelf(self)->preset;
}

void reverbZoneBindingSetPreset(ManagedObject* self, int32_t value) {
    reverbZoneSelf(self)->setPreset(value);
}

// The zone's other settings: stored, clamped with the rest and handed to the engine.
template <typename T, T ReverbZoneComponent::*Field> T reverbZoneBindingGet(ManagedObject* self) {
    // The member pointer is fixed at compile time, so each row gets a function of its own. T must
    // agree with the managed property: levels are int32_t and the other settings float, and
    // integers and floats are commonly passed in different registers.
    return reverbZoneSelf(self)->*Field;
}

template <typename T, T ReverbZoneComponent::*Field> void reverbZoneBindingSet(ManagedObject* self, T value) {
    // Hands over the member pointer together with the value instead of writing the field here.
    // That lets the zone do the storing, clamping and sending in one place for all of these
    // settings; a direct write would leave out the last two.
    reverbZoneSelf(self)->setProperty(Field, value);
}

// Both delays read as whole numbers; the reflections delay is also stored as one.
float reverbZoneBindingReflectionsDelay(ManagedObject* self) {
    // Rounds toward zero, so 12.7 reads as 12 and -3.9 as -3. The stored field is not changed by
    // reading it.
    return std::trunc(reverbZoneSelf(self)->reflectionsDelay);
}

void reverbZoneBindingSetReflectionsDelay(ManagedObject* self, float value) {
    // The fraction is dropped before storing, so 12.7 is handed to the zone as 12 and the engine
    // never receives the 0.7.
    reverbZoneSelf(self)->setProperty(&ReverbZoneComponent::reflectionsDelay, std::trunc(value));
}

float reverbZoneBindingReverbDelay(ManagedObject* self) {
    // Only the reading is truncated here. The setter row for this delay uses the general
    // reverbZoneBindingSet, so a script that writes 12.7 passes on the fraction but reads back 12.
    return std::trunc(reverbZoneSelf(self)->reverbDelay);
}

// ---- filters ----

template <typename Filter, float Filter::*Field> float filterBindingGet(ManagedObject* self) {
    // The filter class is part of the template, so the receiver is checked against that exact
    // component: a low-pass row does not accept a high-pass wrapper, even though both have a
    // cutoff.
    return resolveBindingReceiver<Filter>(self)->*Field;
}

// Stored as given (no clamp here), then sent to the unit.
template <typename Filter, float Filter::*Field> void filterBindingSet(ManagedObject* self, float value) {
    Filter* filter = resolveBindingReceiver<Filter>(self);
    // The field must be written before applyParameters runs, because that call sends what the
    // component holds. In the opposite order the unit would stay one change behind.
    filter->*Field = value;
    filter->applyParameters();
}

// A row: the managed name and the thunk (a template's arguments may hold commas).
template <int32_t Index> float chorusBindingGet(ManagedObject* self) {
    // The index is a template argument and is not tested here. The rows use 0 to 6; a new row must
    // stay within the component's array.
    return resolveBindingReceiver<ChorusFilterComponent>(self)->parameters[Index];
}

template <int32_t Index> void chorusBindingSet(ManagedObject* self, float value) {
    ChorusFilterComponent* filter = resolveBindingReceiver<ChorusFilterComponent>(self);
    // Follows the same order as filterBindingSet, store and then send, but addresses an array slot
    // instead of a named member.
    filter->parameters[Index] = value;
    filter->applyParameters();
}

float echoBindingDelay(ManagedObject* self) {
    // The delay is stored as a 32-bit integer. Above 16777216 a float can no longer hold every
    // whole number, so very large delays read back rounded.
    return static_cast<float>(resolveBindingReceiver<EchoFilterComponent>(self)->delay);
}

// Truncated to a 64-bit integer whose low 32 bits are stored (-1 stores 4294967295, which the echo's own
// clamp takes as negative); a value with no 64-bit form is refused.
void echoBindingSetDelay(ManagedObject* self, float value) {
    EchoFilterComponent* filter = resolveBindingReceiver<EchoFilterComponent>(self);
    int64_t whole = 0;
    // On refusal the thunk returns before the store, so the old delay stays and nothing is sent to
    // the unit.
    if (!bindingTruncatedInt64(value, "EchoFilter.Delay", &whole)) {
        return;
    }
    // 300.9 has already become 300 at this point. Going through 64 bits first keeps the conversion
    // defined for negative values: casting a negative float such as -1 straight to an unsigned
    // type has no defined result in C++.
    filter->delay = static_cast<uint32_t>(whole);
    filter->applyParameters();
}

int32_t reverbFilterBindingPreset(ManagedObject* self) {
    return resolveBindingReceiver<ReverbFilterComponent>(self)->preset;
}

// Goes through the component's setter and not a direct store, since the preset affects other
// parameters as well.
void reverbFilterBindingSetPreset(ManagedObject* self, int32_t value) {
    resolveBindingReceiver<ReverbFilterComponent>(self)->setPreset(value);
}

// The reverb's engine parameters 0..13 by index; a preset below the custom one overwrites twelve of them
// again when the parameters are sent.
template <int32_t Index> float reverbFilterBindingGet(ManagedObject* self) {
    return resolveBindingReceiver<ReverbFilterComponent>(self)->parameters[Index];
}

template <int32_t Index> void reverbFilterBindingSet(ManagedObject* self, float value) {
    ReverbFilterComponent* filter = resolveBindingReceiver<ReverbFilterComponent>(self);
    // While a preset below the custom one is active, a value written here can be replaced by the
    // send on the next line. A script that wants its own values has to select the custom preset
    // first.
    filter->parameters[Index] = value;
    filter->applyParameters();
}

// Variadic because the preprocessor splits at commas: filterBindingGet<LowPassFilterComponent,
// &LowPassFilterComponent::resonance> would otherwise count as two arguments. __VA_ARGS__ puts the
// pieces back together, and the & in front takes the address of the whole instance.
#define VIREO_AUDIO_BINDING(name, ...)                                                                       \
    { name, reinterpret_cast<const void*>(&__VA_ARGS__) }

// Binds managed names to thunks, many of them template instances that exist only because a row
// names them. The cast removes their types, so nothing checks a row against its managed
// declaration. When a property is added, make sure that its getter and setter rows name the same
// member or index; a mismatch still compiles.
const BindingEntry kAudioBindingRows[] = {
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::get_DriverSpeakerMode", audioBindingDriverSpeakerMode),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::get_SpeakerMode", audioBindingSpeakerMode),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::set_SpeakerMode", audioBindingSetSpeakerMode),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::get_DspTime", audioBindingDspTime),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::get_OutputSampleRate", audioBindingOutputSampleRate),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::set_OutputSampleRate", audioBindingSetOutputSampleRate),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::get_Volume", audioBindingVolume),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::set_Volume", audioBindingSetVolume),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::get_Paused", audioBindingPaused),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::set_Paused", audioBindingSetPaused),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::GetOutputData", audioBindingOutputData),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::GetOutputSpectrum", audioBindingOutputSpectrum),
    VIREO_AUDIO_BINDING("VireoEngine.AudioClip::get_Length", audioClipBindingLength),
    VIREO_AUDIO_BINDING("VireoEngine.AudioClip::get_SampleCount", audioClipBindingSampleCount),
    VIREO_AUDIO_BINDING("VireoEngine.AudioClip::get_Channels", audioClipBindingChannels),
    VIREO_AUDIO_BINDING("VireoEngine.AudioClip::get_Frequency", audioClipBindingFrequency),
    VIREO_AUDIO_BINDING("VireoEngine.AudioClip::get_IsReady", audioClipBindingIsReady),
    VIREO_AUDIO_BINDING("VireoEngine.AudioClip::GetData", audioClipBindingGetData),
    VIREO_AUDIO_BINDING("VireoEngine.AudioClip::SetData", audioClipBindingSetData),
    VIREO_AUDIO_BINDING("VireoEngine.AudioClip::InitFromScript", audioClipBindingInitFromScript),
    VIREO_AUDIO_BINDING("VireoEngine.AudioListener::get_UpdateMode", audioListenerBindingUpdateMode),
    VIREO_AUDIO_BINDING("VireoEngine.AudioListener::set_UpdateMode", audioListenerBindingSetUpdateMode),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_Volume",
                        audioSourceBindingField<&AudioSourceComponent::volume>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_Volume",
                        audioSourceBindingSetFloat<&AudioSourceComponent::setVolume>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_Pitch",
                        audioSourceBindingField<&AudioSourceComponent::pitch>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_Pitch",
                        audioSourceBindingSetFloat<&AudioSourceComponent::setPitch>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_Time", audioSourceBindingTime),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_Time", audioSourceBindingSetTime),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_TimeSamples", audioSourceBindingTimeSamples),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_TimeSamples", audioSourceBindingSetTimeSamples),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_Clip", audioSourceBindingClip),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_Clip", audioSourceBindingSetClip),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_Looping",
                        audioSourceBindingFlag<&AudioSourceComponent::looping>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_Looping",
                        audioSourceBindingSetFlag<&AudioSourceComponent::setLooping>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_BypassManagerVolume",
                        audioSourceBindingFlag<&AudioSourceComponent::bypassManagerVolume>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_BypassManagerVolume",
                        audioSourceBindingSetFlag<&AudioSourceComponent::setBypassManagerVolume>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_StartOnEnable",
                        audioSourceBindingFlag<&AudioSourceComponent::startOnEnable>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_StartOnEnable",
                        audioSourceBindingSetFlag<&AudioSourceComponent::setStartOnEnable>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_PlaysDuringPause",
                        audioSourceBindingFlag<&AudioSourceComponent::playsDuringPause>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_PlaysDuringPause",
                        audioSourceBindingSetFlag<&AudioSourceComponent::setPlaysDuringPause>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_UpdateMode", audioSourceBindingUpdateMode),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_UpdateMode", audioSourceBindingSetUpdateMode),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_PositionalLevel", audioSourceBindingPositionalLevel),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_PositionalLevel",
                        audioSourceBindingSetFloat<&AudioSourceComponent::setPositionalLevel>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_SkipOwnFilters",
                        audioSourceBindingFlag<&AudioSourceComponent::skipOwnFilters>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_SkipOwnFilters",
                        audioSourceBindingSetFlag<&AudioSourceComponent::setSkipOwnFilters>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_SkipListenerFilters",
                        audioSourceBindingFlag<&AudioSourceComponent::skipListenerFilters>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_SkipListenerFilters",
                        audioSourceBindingSetFlag<&AudioSourceComponent::setSkipListenerFilters>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_SkipReverbZones",
                        audioSourceBindingFlag<&AudioSourceComponent::skipReverbZones>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_SkipReverbZones",
                        audioSourceBindingSetFlag<&AudioSourceComponent::setSkipReverbZones>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_DopplerAmount",
                        audioSourceBindingField<&AudioSourceComponent::dopplerAmount>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_DopplerAmount",
                        audioSourceBindingSetFloat<&AudioSourceComponent::setDopplerAmount>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_SpeakerSpread", audioSourceBindingSpeakerSpread),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_SpeakerSpread",
                        audioSourceBindingSetFloat<&AudioSourceComponent::setSpeakerSpread>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_Priority", audioSourceBindingPriority),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_Priority", audioSourceBindingSetPriority),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_Muted",
                        audioSourceBindingFlag<&AudioSourceComponent::muted>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_Muted",
                        audioSourceBindingSetFlag<&AudioSourceComponent::setMuted>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_NearDistance",
                        audioSourceBindingField<&AudioSourceComponent::nearDistance>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_NearDistance",
                        audioSourceBindingSetFloat<&AudioSourceComponent::setNearDistance>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_FarDistance",
                        audioSourceBindingField<&AudioSourceComponent::farDistance>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_FarDistance",
                        audioSourceBindingSetFloat<&AudioSourceComponent::setFarDistance>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_StereoPan",
                        audioSourceBindingField<&AudioSourceComponent::stereoPan>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_StereoPan",
                        audioSourceBindingSetFloat<&AudioSourceComponent::setStereoPan>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_AttenuationMode", audioSourceBindingAttenuationMode),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::set_AttenuationMode", audioSourceBindingSetAttenuationMode),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::PlayDelayed", audioSourceBindingPlayDelayed),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::PlayAtDspTime", audioSourceBindingPlayAtDspTime),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::SetScheduledStart", audioSourceBindingSetScheduledStart),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::SetScheduledEnd", audioSourceBindingSetScheduledEnd),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::Stop", audioSourceBindingStop),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::Pause", audioSourceBindingPause),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::get_IsPlaying", audioSourceBindingIsPlaying),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::PlayAdditional", audioSourceBindingPlayAdditional),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::GetOutputData", audioSourceBindingOutputData),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSource::GetSpectrum", audioSourceBindingSpectrum),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::get_InnerDistance", reverbZoneBindingInnerDistance),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::set_InnerDistance", reverbZoneBindingSetInnerDistance),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::get_OuterDistance", reverbZoneBindingOuterDistance),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::set_OuterDistance", reverbZoneBindingSetOuterDistance),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::get_Preset", reverbZoneBindingPreset),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::set_Preset", reverbZoneBindingSetPreset),
    VIREO_AUDIO_BINDING("VireoEngine.LowPassFilter::get_CutoffFrequency",
                        filterBindingGet<LowPassFilterComponent, &LowPassFilterComponent::cutoffFrequency>),
    VIREO_AUDIO_BINDING("VireoEngine.LowPassFilter::set_CutoffFrequency",
                        filterBindingSet<LowPassFilterComponent, &LowPassFilterComponent::cutoffFrequency>),
    VIREO_AUDIO_BINDING("VireoEngine.LowPassFilter::get_Resonance",
                        filterBindingGet<LowPassFilterComponent, &LowPassFilterComponent::resonance>),
    VIREO_AUDIO_BINDING("VireoEngine.LowPassFilter::set_Resonance",
                        filterBindingSet<LowPassFilterComponent, &LowPassFilterComponent::resonance>),
    VIREO_AUDIO_BINDING("VireoEngine.HighPassFilter::get_CutoffFrequency",
                        filterBindingGet<HighPassFilterComponent, &HighPassFilterComponent::cutoffFrequency>),
    VIREO_AUDIO_BINDING("VireoEngine.HighPassFilter::set_CutoffFrequency",
                        filterBindingSet<HighPassFilterComponent, &HighPassFilterComponent::cutoffFrequency>),
    VIREO_AUDIO_BINDING("VireoEngine.HighPassFilter::get_Resonance",
                        filterBindingGet<HighPassFilterComponent, &HighPassFilterComponent::resonance>),
    VIREO_AUDIO_BINDING("VireoEngine.HighPassFilter::set_Resonance",
                        filterBindingSet<HighPassFilterComponent, &HighPassFilterComponent::resonance>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::GetDspBufferSize", audioBindingDspBufferSize),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::SetDspBufferSize", audioBindingSetDspBufferSize),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::get_UnsupportedA", audioBindingUnsupportedGet<0>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::set_UnsupportedA", audioBindingUnsupportedSet<0>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::get_UnsupportedB", audioBindingUnsupportedGet<1>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::set_UnsupportedB", audioBindingUnsupportedSet<1>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::get_UnsupportedC", audioBindingUnsupportedGet<2>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioSettings::set_UnsupportedC", audioBindingUnsupportedSet<2>),
    VIREO_AUDIO_BINDING("VireoEngine.AudioClip::CreateNative", audioBindingClipCreate),
    VIREO_AUDIO_BINDING("VireoEngine.Recording::Start", recordingBindingStart),
    VIREO_AUDIO_BINDING("VireoEngine.Recording::Stop", recordingBindingStop),
    VIREO_AUDIO_BINDING("VireoEngine.Recording::IsRecording", recordingBindingIsActive),
    VIREO_AUDIO_BINDING("VireoEngine.Recording::GetPosition", recordingBindingPosition),
    VIREO_AUDIO_BINDING("VireoEngine.Recording::GetDeviceCaps", recordingBindingDeviceCaps),
    VIREO_AUDIO_BINDING("VireoEngine.Recording::get_Devices", recordingBindingDeviceNames),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::get_RoomLevel",
                        reverbZoneBindingGet<int32_t, &ReverbZoneComponent::roomLevel>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::set_RoomLevel",
                        reverbZoneBindingSet<int32_t, &ReverbZoneComponent::roomLevel>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::get_RoomHighLevel",
                        reverbZoneBindingGet<int32_t, &ReverbZoneComponent::roomHighLevel>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::set_RoomHighLevel",
                        reverbZoneBindingSet<int32_t, &ReverbZoneComponent::roomHighLevel>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::get_RoomLowLevel",
                        reverbZoneBindingGet<int32_t, &ReverbZoneComponent::roomLowLevel>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::set_RoomLowLevel",
                        reverbZoneBindingSet<int32_t, &ReverbZoneComponent::roomLowLevel>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::get_ReflectionsLevel",
                        reverbZoneBindingGet<int32_t, &ReverbZoneComponent::reflectionsLevel>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::set_ReflectionsLevel",
                        reverbZoneBindingSet<int32_t, &ReverbZoneComponent::reflectionsLevel>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::get_ReverbLevel",
                        reverbZoneBindingGet<int32_t, &ReverbZoneComponent::reverbLevel>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::set_ReverbLevel",
                        reverbZoneBindingSet<int32_t, &ReverbZoneComponent::reverbLevel>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::get_DecayTime",
                        reverbZoneBindingGet<float, &ReverbZoneComponent::decayTime>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::set_DecayTime",
                        reverbZoneBindingSet<float, &ReverbZoneComponent::decayTime>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::get_DecayHighRatio",
                        reverbZoneBindingGet<float, &ReverbZoneComponent::decayHighRatio>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::set_DecayHighRatio",
                        reverbZoneBindingSet<float, &ReverbZoneComponent::decayHighRatio>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::get_HighReference",
                        reverbZoneBindingGet<float, &ReverbZoneComponent::highReference>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::set_HighReference",
                        reverbZoneBindingSet<float, &ReverbZoneComponent::highReference>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::get_LowReference",
                        reverbZoneBindingGet<float, &ReverbZoneComponent::lowReference>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::set_LowReference",
                        reverbZoneBindingSet<float, &ReverbZoneComponent::lowReference>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::get_RoomRolloff",
                        reverbZoneBindingGet<float, &ReverbZoneComponent::roomRolloff>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::set_RoomRolloff",
                        reverbZoneBindingSet<float, &ReverbZoneComponent::roomRolloff>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::get_Diffusion",
                        reverbZoneBindingGet<float, &ReverbZoneComponent::diffusion>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::set_Diffusion",
                        reverbZoneBindingSet<float, &ReverbZoneComponent::diffusion>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::get_Density",
                        reverbZoneBindingGet<float, &ReverbZoneComponent::density>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::set_Density",
                        reverbZoneBindingSet<float, &ReverbZoneComponent::density>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::get_ReflectionsDelay", reverbZoneBindingReflectionsDelay),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::set_ReflectionsDelay", reverbZoneBindingSetReflectionsDelay),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::get_ReverbDelay", reverbZoneBindingReverbDelay),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbZone::set_ReverbDelay",
                        reverbZoneBindingSet<float, &ReverbZoneComponent::reverbDelay>),
    VIREO_AUDIO_BINDING("VireoEngine.DistortionFilter::get_Level",
                        filterBindingGet<DistortionFilterComponent, &DistortionFilterComponent::level>),
    VIREO_AUDIO_BINDING("VireoEngine.DistortionFilter::set_Level",
                        filterBindingSet<DistortionFilterComponent, &DistortionFilterComponent::level>),
    VIREO_AUDIO_BINDING("VireoEngine.EchoFilter::get_Delay", echoBindingDelay),
    VIREO_AUDIO_BINDING("VireoEngine.EchoFilter::set_Delay", echoBindingSetDelay),
    VIREO_AUDIO_BINDING("VireoEngine.EchoFilter::get_Parameter1",
                        filterBindingGet<EchoFilterComponent, &EchoFilterComponent::echoParameter1>),
    VIREO_AUDIO_BINDING("VireoEngine.EchoFilter::set_Parameter1",
                        filterBindingSet<EchoFilterComponent, &EchoFilterComponent::echoParameter1>),
    VIREO_AUDIO_BINDING("VireoEngine.EchoFilter::get_Parameter3",
                        filterBindingGet<EchoFilterComponent, &EchoFilterComponent::echoParameter3>),
    VIREO_AUDIO_BINDING("VireoEngine.EchoFilter::set_Parameter3",
                        filterBindingSet<EchoFilterComponent, &EchoFilterComponent::echoParameter3>),
    VIREO_AUDIO_BINDING("VireoEngine.EchoFilter::get_Parameter4",
                        filterBindingGet<EchoFilterComponent, &EchoFilterComponent::echoParameter4>),
    VIREO_AUDIO_BINDING("VireoEngine.EchoFilter::set_Parameter4",
                        filterBindingSet<EchoFilterComponent, &EchoFilterComponent::echoParameter4>),
    VIREO_AUDIO_BINDING("VireoEngine.ChorusFilter::get_Parameter0", chorusBindingGet<0>),
    VIREO_AUDIO_BINDING("VireoEngine.ChorusFilter::set_Parameter0", chorusBindingSet<0>),
    VIREO_AUDIO_BINDING("VireoEngine.ChorusFilter::get_Parameter1", chorusBindingGet<1>),
    VIREO_AUDIO_BINDING("VireoEngine.ChorusFilter::set_Parameter1", chorusBindingSet<1>),
    VIREO_AUDIO_BINDING("VireoEngine.ChorusFilter::get_Parameter2", chorusBindingGet<2>),
    VIREO_AUDIO_BINDING("VireoEngine.ChorusFilter::set_Parameter2", chorusBindingSet<2>),
    VIREO_AUDIO_BINDING("VireoEngine.ChorusFilter::get_Parameter3", chorusBindingGet<3>),
    VIREO_AUDIO_BINDING("VireoEngine.ChorusFilter::set_Parameter3", chorusBindingSet<3>),
    VIREO_AUDIO_BINDING("VireoEngine.ChorusFilter::get_Parameter4", chorusBindingGet<4>),
    VIREO_AUDIO_BINDING("VireoEngine.ChorusFilter::set_Parameter4", chorusBindingSet<4>),
    VIREO_AUDIO_BINDING("VireoEngine.ChorusFilter::get_Parameter5", chorusBindingGet<5>),
    VIREO_AUDIO_BINDING("VireoEngine.ChorusFilter::set_Parameter5", chorusBindingSet<5>),
    VIREO_AUDIO_BINDING("VireoEngine.ChorusFilter::get_Parameter6", chorusBindingGet<6>),
    VIREO_AUDIO_BINDING("VireoEngine.ChorusFilter::set_Parameter6", chorusBindingSet<6>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::get_Preset", reverbFilterBindingPreset),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::set_Preset", reverbFilterBindingSetPreset),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::get_Parameter0", reverbFilterBindingGet<0>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::set_Parameter0", reverbFilterBindingSet<0>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::get_Parameter1", reverbFilterBindingGet<1>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::set_Parameter1", reverbFilterBindingSet<1>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::get_Parameter2", reverbFilterBindingGet<2>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::set_Parameter2", reverbFilterBindingSet<2>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::get_UnsentLevel",
                        filterBindingGet<ReverbFilterComponent, &ReverbFilterComponent::unsentLevel>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::set_UnsentLevel",
                        filterBindingSet<ReverbFilterComponent, &ReverbFilterComponent::unsentLevel>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::get_Parameter3", reverbFilterBindingGet<3>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::set_Parameter3", reverbFilterBindingSet<3>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::get_Parameter4", reverbFilterBindingGet<4>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::set_Parameter4", reverbFilterBindingSet<4>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::get_Parameter5", reverbFilterBindingGet<5>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::set_Parameter5", reverbFilterBindingSet<5>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::get_Parameter6", reverbFilterBindingGet<6>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::set_Parameter6", reverbFilterBindingSet<6>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::get_Parameter7", reverbFilterBindingGet<7>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::set_Parameter7", reverbFilterBindingSet<7>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::get_Parameter8", reverbFilterBindingGet<8>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::set_Parameter8", reverbFilterBindingSet<8>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::get_Parameter9", reverbFilterBindingGet<9>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::set_Parameter9", reverbFilterBindingSet<9>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::get_Parameter10", reverbFilterBindingGet<10>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::set_Parameter10", reverbFilterBindingSet<10>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::get_Parameter11", reverbFilterBindingGet<11>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::set_Parameter11", reverbFilterBindingSet<11>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::get_Parameter12", reverbFilterBindingGet<12>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::set_Parameter12", reverbFilterBindingSet<12>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::get_Parameter13", reverbFilterBindingGet<13>),
    VIREO_AUDIO_BINDING("VireoEngine.ReverbFilter::set_Parameter13", reverbFilterBindingSet<13>),
};

#undef VIREO_AUDIO_BINDING

} // namespace

void registerAudioBindings() {
    // Hands over the whole table at once. The array is a template argument, so no length is passed
    // and the rows need no closing null entry.
    registerBindingRows<kAudioBindingRows>();
    // Recording is offered once the game has been granted the microphone's content group.
    setAudioRecordingPermissionQuery([] { return getContentLoadState().isLoaded(kAudioRecordingLoadBit); });
}

} // namespace vireo

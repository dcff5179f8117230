#pragma once
// AudioManager (class 11, slot 3 of the manager table): the process-wide owner of the one audio engine
// system. It creates and initialises the engine, builds the fixed tree of five channel groups every sound
// plays under, keeps the lists of live listeners, sources and reverb zones and drives them each frame and
// fixed step, runs the global pause with a clock that leaves paused time out, starts scheduled sources,
// re-creates the engine when the speaker mode or the output rate changes, turns failed engine calls into
// reports and persists the audio settings.
//
// Every component of the audio module reaches the manager through getAudioManager. All operations run on
// the main thread; the engine's memory and system callbacks may run on the engine's threads.

#include "audio-engine/AudioEngineTypes.h"
#include "audio/AudioLinks.h"
#include "audio/AudioSourceFrameTable.h"
#include "audio/AudioSourceHandOff.h"
#include "core/containers/String.h"
#include "core/containers/StringVector.h"
#include "core/containers/TreeMap.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>

namespace vireo {

class AudioClipAsset;
class AudioEngineChannelGroup;
class AudioEngineSound;
class AudioEngineSystem;
class AudioListenerComponent;
class AudioSourceComponent;
class Entity;
class ScriptSampleBuffer;
class WebRequest;
struct AudioSoundCreateInfo;

// The engine's speaker modes: 0 the driver's own channel count, 1 mono ... 6 seven-point-one.
inline constexpr int32_t kAudioSpeakerModeRaw = 0;
inline constexpr int32_t kAudioSpeakerModeStereo = 2;
inline constexpr int32_t kAudioSpeakerModeLast = 6;
// The channel records the engine is initialised with.
inline constexpr int32_t kAudioManagerChannelCount = 100;
// Initialisation flag of the engine that the profiling command-line flag asks for.
inline constexpr uint32_t kAudioInitProfileFlag = 0x20;
// The stream block the manager sets: 64000 raw coded bytes.
inline constexpr uint32_t kAudioStreamBlockSize = 64000;
inline constexpr uint32_t kAudioStreamBlockUnit = 8;
// The creation size of the script clip array (floats).
inline constexpr int32_t kScriptClipArrayLength = 4096;
// Target platform codes whose stored settings keep only three fields.
inline constexpr int32_t kAudioReducedTargetA = 18;
inline constexpr int32_t kAudioReducedTargetB = 20;
// The type-tree node flag of the stored volume and of the source's play-on-enable switch.
inline constexpr uint32_t kAudioEditorNodeFlag = 0x800;

// Command-line names of ours: the engine's diagnostic level, the profiling flag and the WAV file the mix
// is written to instead of a sound device.
inline constexpr char kAudioDiagnosticLevelOption[] = "audio-diagnostics";
inline constexpr char kAudioProfileFlag[] = "audio-profile";
inline constexpr char kAudioOutputFileOption[] = "audio-output-file";

// The memory labels of the engine's allocations by their allocation type: sample data (types 1 and 2),
// streams (4), DSP units (8) and everything else.
inline constexpr MemoryLabel kMemLabelAudioSamples = 30;
inline constexpr MemoryLabel kMemLabelAudioStreams = 31;
inline constexpr MemoryLabel kMemLabelAudioDsp = 32;
inline constexpr MemoryLabel kMemLabelAudioOther = 33;
// The components' own records (one-shot playbacks, filter records, sample buffers).
inline constexpr MemoryLabel kMemLabelAudioComponents = kMemLabelAudioOther;

class AudioManager : public GlobalManager {
public:
    static constexpr int32_t kClassId = 11;
    static constexpr char kClassName[] = "AudioManager";
    static constexpr int32_t kTransferVersion = 1;

    AudioManager(MemoryLabel label, ObjectCreationMode mode);
    // closeEngine, then the engine system's release.
    ~AudioManager() override;
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- life cycle and configuration ----
    // Makes sure the engine runs and applies the stored settings (the mode is ignored).
    void awake(int32_t mode) override;
    bool createEngine();
    bool initializeEngine();
    // Releases what the components and the groups hold and closes the engine; the system handle stays.
    void closeEngine();
    // closeEngine, createEngine, then clips, scripted filters, sources, listeners and zones come back.
    void reinitialize();
    // Modes outside 0..6 are refused with a report; another mode than the active one re-creates the engine.
    void setSpeakerMode(int32_t mode);
    void setOutputSampleRate(int32_t rate);
    void setVolume(float value);
    void setPaused(bool value);
    // DSP time in seconds without the paused time; 0 while the engine has no output rate.
    double getDspTime();
    // True for 0; otherwise stores and reports the failure with the context text.
    bool checkResult(AudioEngineResult result, const char* context);

    // ---- per frame ----
    void update();
    void fixedUpdate();
    // The 3D hand-off of every playing source whose update mode is mode, in one batch.
    void updateSources(int32_t mode);
    void startScheduledSources();

    // ---- live components ----
    void addSource(AudioSourceComponent* source, bool paused);
    void removeSource(AudioSourceComponent* source);
    void scheduleSource(AudioSourceComponent* source, double time);
    void addListener(AudioListenerComponent* listener);
    void removeListener(AudioListenerComponent* listener);
    void addReverbZone(AudioListLink& zoneLink);
    void removeReverbZone(AudioListLink& zoneLink);

    // ---- services ----
    // A channel of the sound on any free record; 0 (failure stored, not reported) without a system.
    AudioEngineChannelHandle playSound(AudioEngineSound* sound, bool startPaused);
    // A sound from a named file or a memory block; null with the failure stored (not reported). A plain
    // name (none of the name, memory and user-data mode bits set) reaches the engine as UTF-16.
    AudioEngineSound* createSound(const void* nameOrData, const AudioSoundCreateInfo& info, uint32_t mode);
    // The same with the name or data handed to the engine as it is (a download object, no name).
    AudioEngineSound* createSoundAsGiven(const void* nameOrData, const AudioSoundCreateInfo& info,
                                         uint32_t mode);
    // A sound read from a download through the four download file callbacks: a stream, or a sample kept
    // compressed or decoded; null with the failure stored.
    AudioEngineSound* createStreamFromCallbacks(WebRequest* download, bool threeD, int32_t type,
                                                int32_t sampleFormat, int32_t rate, int32_t channelCount,
                                                bool stream, bool compressed);
    // The stream of a clip fed by a movie: 16-bit PCM at the movie's rate and channels, as long as twice
    // the movie's duration (unknown: -1), read from the clip's queue; its mode then plays once.
    AudioEngineSound* createSoundFromMovie(AudioClipAsset* clip, bool threeD);
    ScriptSampleBuffer* getScriptSampleBuffer();
    AudioListenerComponent* getActiveListener();
    // 1 when the entity or an ancestor has a RigidBody, else 2.
    int32_t getListenerUpdateMode(Entity* entity);
    // The output rate of the engine; 0 without one.
    int32_t getOutputRate();
    uint64_t readDspClock();

    // ---- recording (AudioRecording.cpp) ----
    StringVector getRecordDeviceNames();
    int32_t findRecordDevice(const String& name);
    void getRecordDeviceCaps(int32_t device, int32_t* minimumFrequency, int32_t* maximumFrequency);
    int32_t startRecording(int32_t device, bool loop, int32_t lengthSeconds, int32_t frequency);
    bool stopRecording(int32_t device);
    bool isRecording(int32_t device);
    uint32_t getRecordPosition(int32_t device);
    AudioEngineSound* createRecordSound(int32_t device, int32_t lengthSeconds, int32_t frequency);
    void reportRecordError(const char* context, AudioEngineResult result);

    // ---- stored and run-time state, in the designed order ----
    float volume = 1.0f;
    float appliedVolume = 1.0f;
    float rolloffScale = 1.0f;
    bool paused = false;
    ListNode playingSources;
    ListNode pausedSources;
    ListNode listeners;
    ListNode scheduledSources;
    TreeMap<String, int32_t> recordDeviceIndexByName;
    float reservedFloatSetting = 0.0f;
    float dopplerScale = 1.0f;
    ListNode reverbZones;
    AudioEngineSystem* system = nullptr;
    // The system was initialised and not closed since: closeEngine has components and groups to release.
    bool engineOpen = false;
    AudioEngineChannelGroup* masterGroup = nullptr;
    AudioEngineChannelGroup* effectsGroup = nullptr;
    AudioEngineChannelGroup* effectsVolumeGroup = nullptr;
    AudioEngineChannelGroup* bypassGroup = nullptr;
    AudioEngineChannelGroup* bypassVolumeGroup = nullptr;
    int32_t requestedSpeakerMode = kAudioSpeakerModeStereo;
    int32_t activeSpeakerMode = kAudioSpeakerModeStereo;
    int32_t driverCaps = 0;
    int32_t driverSpeakerMode = kAudioSpeakerModeStereo;
    int32_t reservedIntSetting = 0;
    String lastErrorText;
    int32_t lastErrorCode = 0;
    ScriptSampleBuffer* scriptSampleBuffer = nullptr;
    uint64_t pausedSampleTotal = 0;
    uint64_t pauseClock = 0;
    bool disableAudio = false;
    // The playing sources' frame state, and the packed 3D hand-off reused by every update.
    AudioSourceFrameTable sourceFrames{kMemLabelAudioComponents};
    AudioSourceHandOff sourceHandOff{kMemLabelAudioComponents};

private:
    // The WAV file the mix goes to (from the command line; empty for a device or silence).
    String outputFilePath;

    bool createChannelGroups();
    void recordFailure(AudioEngineResult result);
    // Links the source into the list; a source in the playing list has a frame slot, others none.
    void linkSourceInto(AudioSourceComponent* source, ListNode& list);
};

// The recording permission: recording needs bit 2 of the loaded mask of the content load state, which lives
// above this library; the scripting layer installs the query (null: recording is not permitted).
using AudioRecordingPermissionQuery = bool (*)();
void setAudioRecordingPermissionQuery(AudioRecordingPermissionQuery query);
inline constexpr uint32_t kAudioRecordingLoadBit = 2;

// The manager of slot 3, or null.
AudioManager* getAudioManager();
// The text of an engine result code: one per code 0..95, one for every other code.
const char* audioResultText(AudioEngineResult result);
// Reports a failed engine call as an error: the context, then the result's text. Nothing for 0.
void reportAudioFailure(const char* context, AudioEngineResult result, int32_t instanceId = 0);

Object* createAudioManagerObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 11 (its base first when missing).
void registerAudioManagerClass();

} // namespace vireo

#pragma once
// The top object of the audio engine: one per output device in use, at most 16 per process. It owns the
// output, the software mixer and the emulated-voice output, the channel table, the channel-group tree, the
// DSP network's fixed units with its command queue and link pool, the listeners and every setting. Its
// handle is its address, valid while it is in the ring of live systems.

#include "audio-engine/AudioBlockPools.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineThread.h"
#include "audio-engine/AudioEngineTypes.h"
#include "audio-engine/AudioSockets.h"
#include "audio-engine/AudioUsage.h"
#include "audio-engine/DspLink.h"
#include "audio-engine/DspUnit.h"
#include "audio-engine/SpatialPanning.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class AudioEngineChannel;
class AudioCodecUnitPool;
class AudioEngineChannelGroup;
class AudioEngineSound;
class AudioEngineSoundSet;
class AudioOutput;
class AudioPluginRegistry;
class AudioSoundStream;
class AudioEngineReverb;
struct AudioCriticalSection;
struct AudioReverbSettings;
struct AudioSystemReverbs;
struct AudioOutputDescription;
struct AudioSoundCreateInfo;

// Initialisation flags.
constexpr uint32_t kSystemInitNoStreamThread = 0x1;
constexpr uint32_t kSystemInitMirrorListener = 0x2;
constexpr uint32_t kSystemInitNoSoftwareMixer = 0x4;
// Voice filters: each software voice gets an occlusion low-pass (any of the three), the rear filter lowers
// its band behind the listener.
constexpr uint32_t kSystemInitOcclusionFilter = 0x8;
constexpr uint32_t kSystemInitRearFilter = 0x10;
constexpr uint32_t kSystemInitDistanceFilter = 0x200;
constexpr uint32_t kSystemInitMeasureDsp = 0x20;
// The same bit also starts the profiling server (which reports the measured times).
constexpr uint32_t kSystemInitProfile = 0x20;
// Records whose audibility is at or below emulationThreshold move to emulated voices.
constexpr uint32_t kSystemFlagEmulateInaudible = 0x80;
// Distance-model flag: the z axis points the other way.
constexpr uint32_t kDistanceFlagFlipZ = 0x2;
constexpr int32_t kMaxListeners = 4;
constexpr int32_t kSpeakerLayoutRaw = 0;
constexpr int32_t kSpeakerLayoutStereo = 2;
constexpr int32_t kSpeakerLayoutSevenPointOne = 6;
constexpr int32_t kMaxDspDepthBuffers = 128;

using AudioAttenuationCallback = float (*)(AudioEngineChannel* channel, AudioEngineChannelHandle handle,
                                           float distance);

// A listener's place; the previous values tell a change from a repeat of the same placement.
struct AudioListener {
    float position[3] = {0, 0, 0};
    float positionCopy[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float previousVelocity[3] = {0, 0, 0};
    float up[3] = {0, 1, 0};
    float previousUp[3] = {0, 1, 0};
    float forward[3] = {0, 0, 1};
    float previousForward[3] = {0, 0, 1};
    float right[3] = {1, 0, 0};
    bool moved = true;
    bool turned = true;
};

constexpr int32_t kScratchBufferSlots = 16;

class AudioEngineSystem {
public:
    AudioEngineSystem();
    ~AudioEngineSystem();
    AudioEngineSystem(const AudioEngineSystem&) = delete;
    AudioEngineSystem& operator=(const AudioEngineSystem&) = delete;

    // ---- validators and look-ups ----
    // 36 for a null or released system, 37 for a null out.
    static AudioEngineResult validateHandle(AudioEngineSystem* system, AudioEngineSystem** out);
    // 37 when no live system has the index.
    static AudioEngineResult findByIndex(int32_t index, AudioEngineSystem** out);

    // ---- entry points (validate the handle, then forward) ----
    static AudioEngineResult release(AudioEngineSystem* handle);
    static AudioEngineResult selectOutputPlugin(AudioEngineSystem* handle, int32_t outputType);
    static AudioEngineResult countOutputDevices(AudioEngineSystem* handle, int32_t* out);
    static AudioEngineResult describeOutputDevice(AudioEngineSystem* handle, int32_t index, uint32_t* caps,
                                                  int32_t* rate, int32_t* speakerLayout);
    static AudioEngineResult selectOutputDevice(AudioEngineSystem* handle, int32_t index);
    static AudioEngineResult getOutputDevice(AudioEngineSystem* handle, int32_t* out);
    static AudioEngineResult getHardwareVoiceCount(AudioEngineSystem* handle, int32_t* out);
    // ---- recording (through the output's recording side) ----
    // 79 without an output; 0 devices when the output records nothing.
    static AudioEngineResult countInputDevices(AudioEngineSystem* handle, int32_t* out);
    static AudioEngineResult describeInputDevice(AudioEngineSystem* handle, int32_t index, char* name,
                                                 int32_t length, uint8_t* identifier);
    static AudioEngineResult getInputDeviceRange(AudioEngineSystem* handle, int32_t index, uint32_t* caps,
                                                 int32_t* minimumRate, int32_t* maximumRate);
    // 79 before init; 37 for a bad index or a null out.
    static AudioEngineResult getCapturePosition(AudioEngineSystem* handle, int32_t index, uint32_t* out);
    static AudioEngineResult isCapturing(AudioEngineSystem* handle, int32_t index, uint8_t* out);
    // Into a sound of the host's (not a stream: 37); a device rate other than the sound's goes through a
    // resampling unit.
    static AudioEngineResult startCapture(AudioEngineSystem* handle, int32_t index, AudioEngineSound* sound,
                                          uint8_t loop);
    static AudioEngineResult stopCapture(AudioEngineSystem* handle, int32_t index);
    static AudioEngineResult setMixFormat(AudioEngineSystem* handle, int32_t rate, int32_t format,
                                          int32_t outputChannels, int32_t maxInputChannels,
                                          int32_t resamplerKind);
    static AudioEngineResult getOutputFormat(AudioEngineSystem* handle, int32_t* rate, int32_t* format,
                                             int32_t* outputChannels, int32_t* maxInputChannels,
                                             int32_t* resamplerKind, int32_t* bits);
    static AudioEngineResult setMixBlock(AudioEngineSystem* handle, uint32_t length, int32_t count);
    static AudioEngineResult getMixBlock(AudioEngineSystem* handle, uint32_t* length, int32_t* count);
    // Layouts 0 (raw) to 6 (seven-point-one); any other applies stereo and answers 80.
    static AudioEngineResult setSpeakerLayout(AudioEngineSystem* handle, int32_t layout);
    static AudioEngineResult getSpeakerLayoutChannels(AudioEngineSystem* handle, int32_t layout,
                                                      int32_t* out);
    // Places a speaker (index 0..7, else 37) in the horizontal plane and sorts the ring again.
    static AudioEngineResult setSpeakerPosition(AudioEngineSystem* handle, int32_t speaker, float x, float z,
                                                bool active);
    static AudioEngineResult setNotifyCallback(AudioEngineSystem* handle, AudioErrorCallback callback);
    static AudioEngineResult init(AudioEngineSystem* handle, int32_t maxChannels, uint32_t flags,
                                  void* driverData);
    static AudioEngineResult close(AudioEngineSystem* handle);
    static AudioEngineResult update(AudioEngineSystem* handle);
    static AudioEngineResult setDistanceModel(AudioEngineSystem* handle, float dopplerScale,
                                              float distanceUnit, float attenuationScale);
    // Each out may be null.
    static AudioEngineResult getDistanceModel(AudioEngineSystem* handle, float* dopplerScale,
                                              float* distanceUnit, float* attenuationScale);
    static AudioEngineResult setListenerPlacement(AudioEngineSystem* handle, int32_t listener,
                                                  const float* position, const float* velocity,
                                                  const float* forward, const float* up);
    static AudioEngineResult setAttenuationCallback(AudioEngineSystem* handle,
                                                    AudioAttenuationCallback callback);
    // The host's file callbacks every sound of the system is read through unless its create info gives
    // its own set or says to ignore them (they also stand in for the callbacks a sound's own set lacks);
    // null takes them away. 37 for a set without an open callback or without a read of either kind.
    // Sounds opened before keep the callbacks they were opened with.
    static AudioEngineResult setFileCallbacks(AudioEngineSystem* handle, const AudioFileCallbacks* callbacks);
    static AudioEngineResult createSound(AudioEngineSystem* handle, const void* nameOrData, uint32_t mode,
                                         const AudioSoundCreateInfo* info, AudioEngineSound** out);
    static AudioEngineResult createUnit(AudioEngineSystem* handle, const DspPluginRecord* record,
                                        DspUnit** out);
    // A unit of the whole description (its kind, format, size, block length, clock and memory report; never
    // its apply callback). clearOut empties the slot first; otherwise a non-null slot is the storage the
    // unit is built in, which stays the caller's. 37 for null arguments, 49 without a software mixer.
    static AudioEngineResult createUnitFromFullDescription(AudioEngineSystem* handle,
                                                           const DspPluginRecord* record, DspUnit** slot,
                                                           bool clearOut);
    // 37 for a null out, 43 without memory; the set starts in the inactive ring.
    static AudioEngineResult createSoundSet(AudioEngineSystem* handle, const char* name,
                                            AudioEngineSoundSet** out);
    // 37 for size 0 or a unit other than 1, 2, 4 and 8.
    static AudioEngineResult setStreamBlock(AudioEngineSystem* handle, uint32_t size, uint32_t unit);
    static AudioEngineResult getListener(AudioEngineSystem* handle, int32_t index, AudioListener** out);
    static AudioEngineResult getListenerCount(AudioEngineSystem* handle, int32_t* out);
    // The listeners the 3D update measures from (1..4, else 37); 32 after init.
    static AudioEngineResult setListenerCount(AudioEngineSystem* handle, int32_t count);
    // A unit of the registered DSP kind of that type: 37 for a null out, 66 when none has the type.
    static AudioEngineResult createBuiltinUnit(AudioEngineSystem* handle, int32_t type, DspUnit** out);
    // The unit of the first registered DSP kind of the type (66 when none), also before init completes.
    AudioEngineResult makeBuiltinUnit(int32_t type, DspUnit** out);
    // Makes the decoder pool of the kind (MPEG or IMA ADPCM) unless it exists: count units (0: the system's
    // size for the kind), each with the kind's codec; 49 without a software mixer, 25 for another kind, 43
    // without memory, the pool's other failures as they come (no pool is kept then).
    AudioEngineResult createCompressedDecoderPool(int32_t kind, uint32_t parameter, int32_t count);
    // The pool whose decoders play a sound kept compressed in that sample format (null when none).
    AudioCodecUnitPool* decoderPoolOfFormat(int32_t format) const;
    static AudioEngineResult createMixGroup(AudioEngineSystem* handle, const char* name,
                                            AudioEngineChannelGroup** out);
    static AudioEngineResult launchSound(AudioEngineSystem* handle, int32_t channelIndex,
                                         AudioEngineSound* sound, bool startPaused,
                                         AudioEngineChannelHandle* inOutHandle);
    static AudioEngineResult launchUnit(AudioEngineSystem* handle, int32_t channelIndex, DspUnit* unit,
                                        bool startPaused, AudioEngineChannelHandle* inOutHandle);
    static AudioEngineResult getRootGroup(AudioEngineSystem* handle, AudioEngineChannelGroup** out);
    // ---- reverb and reverb zones (effects/AudioEngineReverb.cpp) ----
    // 37 for a null record, 71 for an instance outside 0..3; the instance's unit is made on demand.
    static AudioEngineResult setReverbSettings(AudioEngineSystem* handle, const AudioReverbSettings* settings,
                                               bool force);
    static AudioEngineResult setZoneReverbSettings(AudioEngineSystem* handle,
                                                   const AudioReverbSettings* settings, bool force);
    static AudioEngineResult createReverbZone(AudioEngineSystem* handle, AudioEngineReverb** out);
    static AudioEngineResult setZoneReverbActive(AudioEngineSystem* handle, uint8_t value);
    static AudioEngineResult getZoneReverbActive(AudioEngineSystem* handle, uint8_t* out);
    static int32_t countReverbsOfKind1(AudioEngineSystem* handle);
    static int32_t countReverbsOfKind2(AudioEngineSystem* handle);
    static AudioEngineResult getMixClock(AudioEngineSystem* handle, uint32_t* high, uint32_t* low);
    // Processor usage in percent of the mix, the stream updates, the system updates, their sum and the
    // spectrum analyses (each out may be null).
    static AudioEngineResult getCpuUsage(AudioEngineSystem* handle, float* dsp, float* stream, float* update,
                                         float* total, float* spectrum);
    // The root group's spectrum and newest output samples (79 without a root group).
    static AudioEngineResult analyseSpectrum(AudioEngineSystem* handle, float* out, int32_t count,
                                             int32_t channelOffset, int32_t windowKind);
    static AudioEngineResult getOutputData(AudioEngineSystem* handle, float* out, int32_t count,
                                           int32_t channelOffset);

    // ---- implementations ----
    AudioEngineResult releaseSystem();
    AudioEngineResult selectOutputPlugin(int32_t outputType);
    AudioEngineResult countOutputDevices(int32_t* out);
    // After init: closes the output and opens it on the device (49 when sounds were made on it, 60 when
    // the device would change the mix rate or format; the output stays closed then).
    AudioEngineResult changeOutputDevice(int32_t device);
    AudioEngineResult getHardwareVoiceCount(int32_t* out);
    AudioEngineResult countInputDevices(int32_t* out);
    // The output and the index checked against the input devices (79 / 37).
    AudioEngineResult checkInputDevice(int32_t index, bool needInit);
    AudioEngineResult startCapture(int32_t index, AudioEngineSound* sound, uint8_t loop);
    AudioEngineResult init(int32_t maxChannels, uint32_t flags, void* driverData);
    AudioEngineResult shutDown(bool keepOutput);
    AudioEngineResult update();
    AudioEngineResult updateChannelsAndEmulatedVoices(uint32_t elapsedMs);
    AudioEngineResult updateSoundSetFades(uint32_t elapsedMs);
    // Blends the reverb zones around the first listener into the zone reverb (every update).
    AudioEngineResult applyReverbZones();
    // For an audible record on an emulated voice: the least important record below it in the sorted ring
    // that has a voice of the same kind moves to an emulated voice, freeing its own; false when none can.
    bool freeVoiceBelow(AudioEngineChannel* candidate);
    // One pass over the stream ring: every voice not marked finished runs its update (the stream
    // thread's body, or the system update's with init flag 0x1).
    AudioEngineResult updateStreams();
    AudioEngineResult createSoundSet(const char* name, AudioEngineSoundSet** out);
    // Keep the mixer out (the DSP-connection lock) while a unit's buffers change under it.
    void lockMixer();
    void unlockMixer();
    // Adds a unit made by the registry to the system's units, running.
    void adoptUnit(DspUnit* unit);
    AudioEngineResult setSpeakerLayout(int32_t layout);
    AudioEngineResult getSpeakerLayoutChannels(int32_t layout, int32_t* out) const;
    AudioEngineResult createSound(const void* nameOrData, uint32_t mode, const AudioSoundCreateInfo* info,
                                  AudioEngineSound** out);
    // A sound from a file name or a memory block of a container format: the registered codecs are tried
    // in priority order and the first that accepts the data decodes it (AudioSoundOpen.cpp).
    AudioEngineResult openSound(const void* nameOrData, uint32_t mode, const AudioSoundCreateInfo* info,
                                AudioEngineSound** out);
    // The child sound slots of a host-defined sound created with a child sound count, each filled with a
    // host-defined sample of the create info's format and length (zeroed).
    AudioEngineResult buildHostChildSounds(uint32_t mode, const AudioSoundCreateInfo& info,
                                           AudioEngineSound* parent);
    // The work of openSound on a sound object that exists (the loader threads finish queued sounds so).
    AudioEngineResult openSoundInto(const void* nameOrData, uint32_t mode, const AudioSoundCreateInfo* info,
                                    AudioEngineSound* sound);
    AudioEngineResult createUnit(const DspPluginRecord* record, DspUnit** out);
    AudioEngineResult createUnitFromFullDescription(const DspPluginRecord* record, DspUnit** slot,
                                                    bool clearOut);
    // Builds the unit through the registry (in the slot's storage when it holds one) and runs it.
    AudioEngineResult buildUnit(const DspPluginRecord* full, DspUnit** slot);
    AudioEngineResult launchSound(int32_t channelIndex, AudioEngineSound* sound, bool startPaused,
                                  AudioEngineChannelHandle* inOutHandle);
    AudioEngineResult launchUnit(int32_t channelIndex, DspUnit* unit, bool startPaused,
                                 AudioEngineChannelHandle* inOutHandle);
    // The sound set's audible limit for a new play of the sound: 42 (behaviour fail), a silent start
    // (mute) or the record of the set's least audible play (steal).
    AudioEngineResult applySoundSetLimit(AudioEngineSound* sound, int32_t* channelIndex, bool* startSilent);
    // The record a launch plays on: -1 a free one or the least important one stolen, -2 the record of the
    // passed handle (stopped with reuseStopFlags when it plays), else that index (37 outside the table).
    AudioEngineResult claimRecord(int32_t channelIndex, AudioEngineChannelHandle passed,
                                  uint32_t reuseStopFlags, AudioEngineChannel** out);
    // One software voice for the record, else an emulated one.
    AudioEngineResult claimOneVoice(AudioEngineChannel* channel);
    // The mixer voice that plays a stream's ring, under the stream's channel, which the record then drives
    // (an emulated voice on the record when the mixer has none free).
    AudioEngineResult claimStreamVoices(AudioEngineChannel* channel, AudioSoundStream* stream);
    // Stops the record when its start failed; otherwise updates its audibility and hands out its handle.
    AudioEngineResult finishLaunch(AudioEngineChannel* channel, AudioEngineResult started,
                                   AudioEngineChannelHandle passed, AudioEngineChannelHandle* inOutHandle);
    // Stops every record that plays the sound (released sounds must not stay in a voice).
    AudioEngineResult stopSound(AudioEngineSound* sound);
    AudioEngineResult stopUnitUsers(DspUnit* unit);
    // Runs the queued network commands (all, or only when one involves unit); the last command's code.
    AudioEngineResult flushUnitCommands(bool takeDspLock, DspUnit* unit);
    AudioEngineResult queueDspCommand(uint32_t type, DspUnit* target, DspUnit* second, void* third,
                                      intptr_t fourth);
    // The shared mix buffer of a depth (allocated on first use; null when out of memory).
    float* depthBuffer(int32_t depth);
    uint32_t dspBufferBytes() const;
    uint64_t mixClockNow() const { return mixClock.load(std::memory_order_acquire); }
    void addToMixClock(uint64_t frames) { mixClock.fetch_add(frames, std::memory_order_acq_rel); }
    int32_t outputChannelsForLayout() const;

    // ---- record ----
    AudioEngineListNode liveNode;
    bool pluginsRegistered = false;
    bool initialized = false;
    uint64_t ownerThreadId = 0;
    uint32_t initFlags = 0;
    int32_t channelCount = 0;
    AudioEngineChannel* channels = nullptr;
    AudioEngineListNode usedChannels;
    AudioEngineListNode freeChannels;
    // All records sorted by audibility key (the steal order).
    AudioEngineListNode priorityRing;
    AudioOutput* output = nullptr;
    int32_t outputKind = kOutputTypeAutomatic;
    int32_t sampleFormat = kSampleFormatPcm16;
    int32_t outputRate = 48000;
    int32_t maxSourceChannels = 6;
    int32_t outputChannels = 2;
    int32_t outputDevice = 0;
    int32_t resamplerKind = 1;
    AudioOutput* voicePool = nullptr;     // the emulated-voice output
    AudioOutput* softwareMixer = nullptr; // voices that mix in software
    uint32_t mixBlockLength = 1024;
    uint32_t mixBlockTotal = 4096;
    float* mixBuffer = nullptr;
    void* mixBufferAllocation = nullptr;
    // History buffers' 64 KB blocks (historyBlockCount per source channel, set before init) and the
    // scratch buffers of one mix block each.
    AudioBlockPool historyBlocks;
    // The mix's processor time as a smoothed percentage of the time between mixes.
    AudioCpuTimer mixerTimer;
    // The spectrum analyses', the stream updates' and the system updates' processor time.
    AudioCpuTimer spectrumTimer;
    AudioCpuTimer streamTimer;
    AudioCpuTimer updateTimer;
    AudioBufferPool scratchBuffers;
    int32_t historyBlockCount = 0;
    float* scratchBuffer = nullptr;
    void* scratchAllocation = nullptr;
    void* depthAllocations[kMaxDspDepthBuffers] = {};
    AudioCriticalSection* dspLock = nullptr;
    AudioCriticalSection* dspConnectionLock = nullptr;
    AudioCriticalSection* thirdLock = nullptr;
    AudioCriticalSection* dspCommandLock = nullptr;
    DspUnit* masterUnit = nullptr;
    DspUnit* groupTargetUnit = nullptr;
    std::atomic<uint64_t> mixClock{0};
    DspLinkPool linkPool;
    DspCommandNode commandNodes[kDspCommandNodeCount];
    AudioEngineListNode pendingCommands;
    AudioEngineListNode freeCommands;
    bool flushing = false;
    AudioListener listeners[kMaxListeners];
    int32_t listenerCount = 1;
    float dopplerScale = 1.0f;
    float distanceUnit = 1.0f;
    float attenuationScale = 1.0f;
    uint32_t distanceFlags = 0;
    AudioAttenuationCallback attenuationCallback = nullptr;
    AudioFileCallbacks fileCallbacks;
    int32_t systemIndex = -1;
    int32_t softwareChannelCount = 32;
    uint32_t lastUpdateMs = 0;
    bool listenerChanged = true;
    AudioEngineChannelGroup* rootGroup = nullptr;
    AudioEngineListNode groups;
    // The master sound set and the rings of the sets (active: plays began since the last fade pass).
    AudioEngineSoundSet* rootSoundSet = nullptr;
    AudioEngineListNode activeSoundSets;
    AudioEngineListNode inactiveSoundSets;
    // The stream voices of the playing streams, the walk's next node, and the locks of the ring and of
    // one stream's update (never the first held while the second is taken).
    AudioEngineListNode streams;
    AudioEngineListNode* streamCursor = nullptr;
    AudioCriticalSection* streamListLock = nullptr;
    AudioCriticalSection* streamUpdateLock = nullptr;
    class StreamThread : public AudioEngineThread {
    public:
        explicit StreamThread(AudioEngineSystem* owner) : m_owner(owner) {}
        void run() override { m_owner->updateStreams(); }

    private:
        AudioEngineSystem* m_owner;
    };
    StreamThread streamThread{this};
    uint32_t streamBlockSize = 16384;
    uint32_t streamBlockUnit = 8;
    AudioEngineListNode units;
    int32_t speakerLayout = 2;
    // The speakers' places and their panning ring (the 3D update reads them).
    AudioSpeakerSet speakerSet;
    AudioErrorCallback errorCallback = nullptr;
    bool pendingNotification = false;
    // Set by a device output thread whose device was lost for good; the update reports it once.
    std::atomic<bool> outputLost{false};
    uint32_t lastDevicePollMs = 0;
    uint32_t voiceFlags = 0;
    float emulationThreshold = 0.0f;
    // The registered output, codec and DSP kinds (made by the first output selection) and the folder
    // the registry is given as its search path.
    AudioPluginRegistry* pluginRegistry = nullptr;
    char pluginPath[256] = {};
    // The profiling server's port (0: its default) and the address it binds (host order: this machine
    // only unless the host asks for another), read by an init with profiling.
    uint16_t profilePort = 0;
    uint32_t profileAddress = kAudioNetworkLoopbackAddress;
    // The system's reverb, the zone reverb, the zones and the ambient settings (made by init).
    AudioSystemReverbs* reverbs = nullptr;
    // The decoders the voices of sounds kept compressed take (made by the first such sound of the format),
    // and their sizes (0: kDecoderPoolDefaultUnits), read when a pool is made.
    AudioCodecUnitPool* mpegDecoderPool = nullptr;
    AudioCodecUnitPool* imaDecoderPool = nullptr;
    AudioCodecUnitPool* vorbisDecoderPool = nullptr;
    int32_t mpegDecoderCount = 0;
    int32_t imaDecoderCount = 0;
    int32_t vorbisDecoderCount = 0;
};

// Creates a system with the lowest free index 0..15; 37 for a null out, 43 without memory or index.
AudioEngineResult audioEngineCreateSystem(AudioEngineSystem** outSystem);
// No effect; always 80.
AudioEngineResult audioEngineUnsupportedEntry(uint32_t value);

} // namespace vireo

#pragma once
// The output base every output instance is built on: its mix entry (which fills a device buffer with the
// next frames of the system's mix), its voice records in an AudioVoicePool, and the driver description
// whose callbacks reach the device. Polled outputs run a mixer thread that fills the blocks a device's
// ring has played.

#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineThread.h"
#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

class AudioEngineSound;
class AudioEngineSystem;
class RealChannel;
class AudioOutput;
class ResamplerDsp;
struct AudioCaptureNode;
struct AudioMemoryUsage;

// Capability bits of a driver's formats.
constexpr uint32_t kOutputCapsEmulated = 0x2;
constexpr uint32_t kOutputCapsMultichannel = 0x4;
constexpr uint32_t kOutputCapsAllFormats = 0xFC;

// What every driver callback receives first.
struct OutputDriverState {
    AudioEngineResult (*mix)(OutputDriverState* state, void* buffer, uint32_t frames) = nullptr;
    AudioEngineSystem* system = nullptr;
    AudioOutput* output = nullptr;
    void* driverData = nullptr; // the driver's own fields
    uint8_t devicesEnumerated = 0;
    int32_t extraBlocks = 0;
};

// The static description of an output driver (null callbacks: not provided).
struct AudioOutputDescription {
    const char* name;
    uint32_t version;
    int32_t polling; // 1: the engine runs a mixer thread that polls position and lock/unlock
    AudioEngineResult (*getDriverCount)(OutputDriverState*, int32_t* count);
    AudioEngineResult (*getDriverName)(OutputDriverState*, int32_t index, char* name, int32_t length);
    AudioEngineResult (*getCapsBasic)(OutputDriverState*, int32_t index, uint32_t* caps);
    AudioEngineResult (*init)(OutputDriverState*, int32_t index, uint32_t flags, int32_t* rate,
                              int32_t channels, int32_t* format, uint32_t blockLength, int32_t blockCount,
                              void* extra);
    AudioEngineResult (*close)(OutputDriverState*);
    AudioEngineResult (*update)(OutputDriverState*);
    AudioEngineResult (*getHandle)(OutputDriverState*, void** handle);
    AudioEngineResult (*getPosition)(OutputDriverState*, uint32_t* frames);
    AudioEngineResult (*lock)(OutputDriverState*, uint32_t offset, uint32_t length, void** first,
                              void** second, uint32_t* firstLength, uint32_t* secondLength);
    AudioEngineResult (*unlock)(OutputDriverState*, void* first, void* second, uint32_t firstLength,
                                uint32_t secondLength);
    int32_t outputType;
    AudioEngineResult (*start)(OutputDriverState*);
    AudioEngineResult (*stop)(OutputDriverState*);
    // The recording side (null: the driver records nothing). The identifier is 16 bytes.
    AudioEngineResult (*getInputCount)(OutputDriverState*, int32_t* count);
    AudioEngineResult (*describeInput)(OutputDriverState*, int32_t index, char* name, int32_t length,
                                       uint8_t* identifier);
    AudioEngineResult (*getInputRange)(OutputDriverState*, int32_t index, uint32_t* caps,
                                       int32_t* minimumRate, int32_t* maximumRate);
    // Fills the node's device side (format, channels, ring length, driver data) and may set its rate to
    // the rate the device delivers.
    AudioEngineResult (*startCapture)(OutputDriverState*, AudioCaptureNode* node, AudioEngineSound* sound,
                                      uint8_t loop);
    AudioEngineResult (*stopCapture)(OutputDriverState*, AudioCaptureNode* node);
    // The most channels of a sound of the format and channel count that one voice of the output plays
    // (null: the output declares no limit, and one voice plays every channel of a sound).
    AudioEngineResult (*getVoiceChannelLimit)(OutputDriverState*, int32_t format, int32_t channels,
                                              int32_t* limit);
    // The capture's ring (node->ringLength frames of node->format and node->channels): the frame the
    // device writes next, and its bytes at a byte offset (two regions where they wrap) with their release,
    // after which the device may write there again. Null: the driver delivers no captured data.
    AudioEngineResult (*getCapturePosition)(OutputDriverState*, AudioCaptureNode* node, uint32_t* frame);
    AudioEngineResult (*lockCapture)(OutputDriverState*, AudioCaptureNode* node, uint32_t offset,
                                     uint32_t length, void** first, void** second, uint32_t* firstLength,
                                     uint32_t* secondLength);
    AudioEngineResult (*unlockCapture)(OutputDriverState*, AudioCaptureNode* node, void* first, void* second,
                                       uint32_t firstLength, uint32_t secondLength);
};

// One device's capture into a sound, in its output's capture ring.
constexpr uint32_t kCaptureBlockFrames = 2048;
struct AudioCaptureNode {
    AudioCaptureNode() { node.owner = this; }
    AudioEngineListNode node;
    int32_t deviceIndex = 0;
    int32_t marker = -1;
    uint8_t identifier[16] = {};
    uint8_t loop = 0;
    AudioEngineSound* sound = nullptr;
    int32_t rate = 0;
    ResamplerDsp* resampler = nullptr;
    float* blockBuffer = nullptr;
    uint32_t blockLength = kCaptureBlockFrames;
    // The sound frame the capture writes next (what the host's capture position reports).
    uint32_t position = 0;
    // The device side, set by the driver's capture start: the sample format and channels it delivers,
    // its ring's length in frames and its own data.
    int32_t format = 0;
    int32_t channels = 0;
    uint32_t ringLength = 0;
    void* driverData = nullptr;
    // The ring frame read next and the device position seen last; finished once a one-shot capture has
    // filled its sound.
    uint32_t readPosition = 0;
    uint32_t lastPosition = 0;
    bool finished = false;
    // The capture resampler's read counter (one tick per read).
    uint32_t resamplerTick = 0;
};

// The voice slots of an output: claims hand out voices that are neither in use nor claimed nor sounding.
class AudioVoicePool {
public:
    AudioEngineResult initialize(AudioEngineSystem* owner, AudioOutput* from, int32_t voiceCount);
    AudioEngineResult placeVoice(int32_t slot, RealChannel* voice);
    // index -1: the first free voices in order (all of wanted or none, 10); a given index claims that
    // voice whatever its flags (10 for more than one or a bad index).
    AudioEngineResult claim(RealChannel** out, int32_t slot, int32_t wanted, int32_t* outCount,
                            bool allowHeldBack);
    void giveBack(RealChannel* voice);
    void release();
    // The pool's record and its voice table (category 0x20), once per report pass: the outputs that
    // share the pool count it once, and a null report ends the pass.
    AudioEngineResult reportMemory(AudioMemoryUsage* report);
    int32_t getCount() const { return count; }
    RealChannel* voiceAt(int32_t slot) const { return slot >= 0 && slot < count ? voices[slot] : nullptr; }

    int32_t count = 0;
    // Channels of the pool between a start and a stop.
    int32_t playingCount = 0;
    AudioEngineSystem* system = nullptr;
    AudioOutput* output = nullptr;
    RealChannel** voices = nullptr;
    // Set while the pool has been counted in the current report pass.
    bool reported = false;
};

enum class AudioVoiceKind { None, Software, Emulated };

class AudioOutput {
public:
    AudioOutput();
    virtual ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Fills frames of the device buffer in the system's output format: 37 for no buffer, no frames or no
    // master unit; 25 for an output format the mix cannot write.
    AudioEngineResult mix(void* buffer, uint32_t frames);
    static AudioEngineResult mixThunk(OutputDriverState* state, void* buffer, uint32_t frames);
    // 79 without a system; creates count voices of the kind in a new pool.
    AudioEngineResult createVoices(int32_t count, AudioVoiceKind kind);
    AudioEngineResult claimVoices(RealChannel** out, int32_t wanted, int32_t* outCount, bool allowHeldBack);

    // Driver life cycle through the description.
    virtual AudioEngineResult startOutput();
    virtual AudioEngineResult stopOutput();
    AudioEngineResult closeOutput();
    // The voice pool (once per pass), then every capture's resampler and block buffer (category 0x20000).
    virtual AudioEngineResult reportMemory(AudioMemoryUsage* report);

    int32_t typeWord = -1;
    AudioEngineSystem* system = nullptr;
    AudioVoicePool* voicePool = nullptr;
    uint32_t mixTick = 1;
    AudioOutputDescription description{};
    OutputDriverState state;
    AudioVoiceKind voiceKind = AudioVoiceKind::None;
    // Capture nodes (their ring changed under captureLock: the output's thread reads it).
    AudioEngineListNode captures;
    int32_t captureCount = 0;
    AudioCriticalSection* captureLock = nullptr;
    // The capture of the device (37 for a null out; null when it records nothing).
    AudioEngineResult findCaptureNode(int32_t deviceIndex, AudioCaptureNode** out);
    AudioEngineResult stopCaptureNode(AudioCaptureNode* node);
    void stopAllCaptures();
    // Moves what the devices captured since the last pass into the capture nodes' sounds (the mix calls
    // it under the DSP locks; the capture ring under captureLock).
    void serviceCaptures();
    // Moves frames device frames of the node into its sound, through its resampler when it has one.
    AudioEngineResult captureFrames(AudioCaptureNode* node, uint32_t frames);
    // Converts frames device frames at the node's read position into floats (out holds frames x the
    // node's channels) and advances the read position.
    AudioEngineResult readCapturedFrames(AudioCaptureNode* node, float* out, uint32_t frames);
    // Writes float frames (the sound's channels) at the node's write position into its sound, wrapping a
    // looping capture at the sound's end; the frames written (fewer once a one-shot capture is full).
    uint32_t writeToSound(AudioCaptureNode* node, const float* frames, uint32_t count);
    // The node whose device frames a capture resampler is reading.
    AudioCaptureNode* currentCapture = nullptr;
    bool initializedDriver = false;
    bool usedForSounds = false;
};

// A polled output: its mixer thread asks the device's play position and fills every block the device
// has finished with.
class PolledOutput : public AudioOutput {
public:
    AudioEngineResult startOutput() override;
    AudioEngineResult stopOutput() override;
    AudioEngineResult fillBlocks();

    int32_t blockIndex = 0;

private:
    class MixerThread : public AudioEngineThread {
    public:
        explicit MixerThread(PolledOutput* output) : m_output(output) {}
        void run() override { m_output->fillBlocks(); }

    private:
        PolledOutput* m_output;
    };
    MixerThread m_thread{this};
};

// The built-in output descriptions, in registration order: DirectSound and wave-device stand-ins (over
// the host's sound devices), the WAV file writer, the silent clock-driven and the silent update-driven
// outputs.
const AudioOutputDescription* getDirectSoundOutputDescription();
const AudioOutputDescription* getWaveDeviceOutputDescription();
const AudioOutputDescription* getWavWriterOutputDescription();
const AudioOutputDescription* getSilentClockOutputDescription();
const AudioOutputDescription* getSilentUpdateOutputDescription();

// The WAV writer's file when no name is given to the system's init.
constexpr char kWavWriterDefaultFileName[] = "vireo_audio_output.wav";

// The most channels of a sound of the format and channel count that one voice plays on the system's
// output: the output's declared limit (at least 1), or 0 when it declares none or there is no output.
int32_t audioVoiceChannelLimit(const AudioEngineSystem* system, int32_t format, int32_t channels);

// Bytes of frames in a sample format with the channel count (0 for format 0; the compressed formats count
// one byte per frame).
uint32_t audioOutputBytes(int32_t format, uint32_t frames, int32_t channels);

} // namespace vireo

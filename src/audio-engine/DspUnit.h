#pragma once
// The node of the audio engine's processing network: every effect, every channel group's mixing point,
// every resampling source and the system's output are units. Units join through links (DspLink); the
// mixer pulls the root and every unit pulls its inputs, mixing them through the links' level matrices.
// The host changes the network through deferred operations that queue commands in the system's DSP
// command queue; the queue runs the immediate operations while the mixer is kept out.

#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

class AudioEngineSystem;
class DspLink;
struct AudioMemoryUsage;
class DspUnit;

// Unit flags.
constexpr uint32_t kDspFlagRunning = 0x2;
constexpr uint32_t kDspFlagPassThrough = 0x4;
// The source of a resampling unit ended (skipped as an input).
constexpr uint32_t kDspFlagEnded = 0x8;
constexpr uint32_t kDspFlagSilent = 0x10;
constexpr uint32_t kDspFlagInserted = 0x20;
constexpr uint32_t kDspFlagCommandPending = 0x100;

// Plug-in record categories with special roles.
constexpr int32_t kDspCategoryGeneral = 0;
// The system's output unit: cannot be the input of another unit; mixes to the channels it is asked for.
constexpr int32_t kDspCategoryOutput = 7;
constexpr int32_t kDspCategoryMixPoint = 8;
// A resampling source: takes only inputs that feed nothing else.
constexpr int32_t kDspCategoryResampler = 9;
constexpr int32_t kDspCategoryMaximum = 10;

constexpr int16_t kMaxDspDepth = 127;
// Frames of a unit's history ring.
constexpr uint32_t kDspHistoryFrames = 16384;
constexpr int32_t kDspCommandNodeCount = 512;

struct DspCallbackContext {
    DspUnit* unit = nullptr;
    void* pluginData = nullptr;
    uint16_t activeChannelMask = 0xFFFF;
};

// Processing callback: reads inChannels-channel frames from input (a resampling unit's source callback
// gets no input and writes raw frames of its sample format into output); a resampling source answers
// non-zero when its data ended.
using DspReadCallback = AudioEngineResult (*)(DspCallbackContext* context, float* input, void* output,
                                              uint32_t frames, int32_t inChannels, int32_t outChannels);

struct DspParameterRecord {
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    char name[16] = {};
    char label[16] = {};
    const char* description = nullptr;
};

// The description of a DSP unit kind; a unit keeps its own copy.
struct DspPluginRecord {
    char name[32] = {};
    uint32_t version = 0x00010100;
    int32_t channels = 0;
    AudioEngineResult (*create)(DspCallbackContext*) = nullptr;
    AudioEngineResult (*release)(DspCallbackContext*) = nullptr;
    AudioEngineResult (*reset)(DspCallbackContext*) = nullptr;
    DspReadCallback read = nullptr;
    AudioEngineResult (*setPosition)(DspCallbackContext*, uint32_t position) = nullptr;
    int32_t parameterCount = 0;
    const DspParameterRecord* parameters = nullptr;
    AudioEngineResult (*setParameter)(DspCallbackContext*, int32_t index, float value) = nullptr;
    AudioEngineResult (*getParameter)(DspCallbackContext*, int32_t index, float* value, char* text) = nullptr;
    AudioEngineResult (*configDialog)(DspCallbackContext*, void* window, int32_t show) = nullptr;
    int32_t dialogWidth = 0;
    int32_t dialogHeight = 0;
    void* userData = nullptr;
    int32_t sampleFormat = kSampleFormatFloat;
    int32_t type = 0;
    int32_t category = kDspCategoryGeneral;
    int32_t blockLength = 0;
    DspUnit* clockUnit = nullptr;
    AudioEngineResult (*apply)(DspCallbackContext*) = nullptr;
    // Bytes of the unit object: a built-in effect keeps its own fields behind the DspUnit base (the
    // context's pluginData points at them); 0 or less than the base means none.
    uint32_t instanceSize = 0;
    // Adds the instance's allocations to a memory report.
    AudioEngineResult (*reportMemory)(DspCallbackContext*, AudioMemoryUsage* report) = nullptr;
};

// A link's steady levels for a block mixed straight into its consumer's interleaved stereo buffer: a mono
// block adds level0 x its value to the left and level1 x it to the right, a stereo block level c x its
// channel c.
struct DspDirectMix {
    float* out = nullptr;
    float level0 = 0.0f;
    float level1 = 0.0f;
};

class DspUnit {
public:
    DspUnit();
    virtual ~DspUnit();
    DspUnit(const DspUnit&) = delete;
    DspUnit& operator=(const DspUnit&) = delete;

    // ---- virtual operations ----
    // 37 for a null record or negative channels, 77 for more channels than the system mixes (category
    // 0), 37 for categories that refuse the channel count or are unknown.
    virtual AudioEngineResult initialize(const DspPluginRecord* record);
    virtual AudioEngineResult setPosition(uint32_t position, bool recursive);
    // Queues the release (free) or runs it at once (units embedded in other objects).
    virtual AudioEngineResult release(bool free);
    virtual AudioEngineResult remove();
    virtual AudioEngineResult onInserted() { return kAudioResultOk; }
    virtual AudioEngineResult setParameterValue(int32_t index, float value);
    // Produces frames for the tick: out points at the block (null for silence), outChannels its count.
    virtual AudioEngineResult read(float** out, int32_t* outChannels, uint32_t* frames, int32_t speakerLayout,
                                   int32_t wantChannels, uint32_t tick);
    // The channel count of the block this unit would produce for the tick when it can mix that block
    // straight into its consumer's buffer instead (readMixedInto); 0 when it must go through read. A plain
    // unit can when it only passes its one input through and that input can.
    virtual int32_t directMixChannels(int32_t wantChannels, uint32_t tick) const;
    // Produces the tick's block as read would, adding it into mix.out instead of a buffer of its own;
    // only after directMixChannels answered non-zero for the same tick.
    virtual void readMixedInto(const DspDirectMix& mix, uint32_t frames, int32_t speakerLayout,
                               int32_t wantChannels, uint32_t tick);
    // Asks for the memory the unit's next block of frames will read from its source, so that the lines
    // arrive while the consumer mixes the input before this one; changes nothing. A unit with one input
    // passes the question on to it.
    virtual void prefetchBlockSource(uint32_t frames) const;

    // ---- entry points (a null unit is an invalid handle, 36; then they forward) ----
    // Queues the release and the freeing of the unit.
    static AudioEngineResult release(DspUnit* unit);
    // Takes the unit out of the network, joining its input to its output.
    static AudioEngineResult remove(DspUnit* unit);
    // Set or clear the running (0x2) and pass-through (0x4) flags.
    static AudioEngineResult setRunning(DspUnit* unit, bool running);
    static AudioEngineResult setPassThrough(DspUnit* unit, bool passThrough);
    static AudioEngineResult setParameterValue(DspUnit* unit, int32_t index, float value);
    // The user-data field of the unit's plug-in record; 37 for a null out.
    static AudioEngineResult getUserData(DspUnit* unit, void** out);

    // ---- plug-in facing ----
    // 37 for a null out.
    AudioEngineResult getSystem(AudioEngineSystem** out) const;
    AudioEngineResult reset();
    AudioEngineResult getParameterValue(int32_t index, float* value, char* text, int32_t textLength);
    AudioEngineResult countParameters(int32_t* out) const;
    // 37 unless 0 <= index < parameter count; each out may be null. The name and label are copied whole
    // (16 bytes each), the description (empty without one) into at most descriptionLength bytes.
    AudioEngineResult describeParameter(int32_t index, char* name, char* label, char* description,
                                        int32_t descriptionLength, float* minimum, float* maximum) const;
    // The record's name (32 bytes), version, channels and dialog size; each out may be null.
    AudioEngineResult describe(char* name, uint32_t* version, int32_t* channels, int32_t* dialogWidth,
                               int32_t* dialogHeight) const;
    // The plug-in record's type number; the out may be null.
    AudioEngineResult getKind(int32_t* out) const;
    // The plug-in record's user-data field (37 for a null out) and the unit's own value.
    AudioEngineResult setUserData(void* value);
    AudioEngineResult getUserData(void** out) const;
    AudioEngineResult setUserValue(uint32_t value);
    AudioEngineResult getUserValue(uint32_t* out) const;
    // count 64 KB blocks from the system's history block pool, and back (79 without a system).
    AudioEngineResult allocateBlocks(void** out, int32_t count);
    AudioEngineResult freeBlocks(void* blocks);
    AudioEngineResult setPlaybackDefaults(float frequency, float volume, float pan, int32_t priority);
    AudioEngineResult getPlaybackDefaults(float* frequency, float* volume, float* pan,
                                          int32_t* priority) const;
    AudioEngineResult meterPeaks(const float* samples, uint32_t frames, int32_t channels, DspUnit* target);
    // The 5-bit peak code of channel c.
    int32_t peakCode(int32_t channel) const;
    AudioEngineResult markWithInputs(uint32_t value);
    AudioEngineResult releaseNow(bool free, bool lock);

    // ---- deferred network operations (queued; any host thread) ----
    AudioEngineResult attachInput(DspUnit* input, DspLink** outConnection);
    AudioEngineResult queueAttachInput(DspUnit* input, bool checkCycles, const DspLink* levelsSource,
                                       DspLink** outConnection);
    AudioEngineResult queueDetachInput(DspUnit* input, DspLink* connection);
    AudioEngineResult queueDetachAll(bool inputs, bool outputs);
    AudioEngineResult queueInsert(DspUnit* unit, int32_t index, bool replace, DspUnit** outUnit);
    AudioEngineResult queueSplice(DspUnit* unit, int32_t index);
    AudioEngineResult countInputs(int32_t* out, bool flush);
    AudioEngineResult countOutputs(int32_t* out, bool flush);
    AudioEngineResult inputAt(int32_t index, DspUnit** outUnit, DspLink** outConnection, bool flush);
    AudioEngineResult outputAt(int32_t index, DspUnit** outUnit, DspLink** outConnection, bool flush);

    // ---- immediate network operations (inside the queue flush, or taking both locks) ----
    AudioEngineResult attachInputNow(DspUnit* input, bool checkCycles, DspLink* connection,
                                     DspLink** outConnection, bool lock);
    AudioEngineResult detachInputNow(DspUnit* input, DspLink* connection, bool lock);
    AudioEngineResult detachAllNow(bool inputs, bool outputs, bool lock);
    AudioEngineResult insertNow(DspUnit* unit, int32_t index, bool replace, DspLink* connection, bool lock);
    AudioEngineResult spliceNow(DspUnit* unit, int32_t index, bool lock);
    AudioEngineResult removeNow(bool lock);
    AudioEngineResult setDepth(int32_t newDepth);
    bool feeds(const DspUnit* unit) const;

    int32_t bufferChannels() const;

    // Adds the unit's record, its own buffer and what its kind's memory callback reports (category 0x4000);
    // the callback's failure is returned.
    AudioEngineResult reportBaseMemory(AudioMemoryUsage* report) const;

    // ---- history ring (the spectrum and output-data queries read it) ----
    // Nothing when the ring exists; else under the DSP lock one 64 KB block per channel of the widest
    // block the unit can make, from the system's block pool (43 when out of memory).
    AudioEngineResult allocateHistory();
    AudioEngineResult freeHistory();
    // Each out may be null; the length is kDspHistoryFrames.
    AudioEngineResult getHistory(float** buffer, uint32_t* writePosition, uint32_t* length) const;
    // Copies the newest count frames of one channel (oldest first) under the DSP lock, so a query never
    // reads a block the mixer is writing. 37 when the ring is missing, shorter than count or narrower than
    // the channel.
    AudioEngineResult copyHistory(float* out, uint32_t count, int32_t channelOffset) const;
    // The spectrum of the newest 2 x count frames of the channel: count of 64 to 8192 and a power of two,
    // a channel below channelLimit (37 otherwise); makes the ring on first use.
    AudioEngineResult analyseSpectrum(float* out, int32_t count, int32_t channelOffset, int32_t channelLimit,
                                      int32_t windowKind);
    AudioEngineResult getOutputData(float* out, int32_t count, int32_t channelOffset, int32_t channelLimit);
    int32_t historyChannelCapacity() const;

    AudioEngineListNode systemNode;
    AudioEngineSystem* system = nullptr;
    DspCallbackContext callbackContext;
    AudioEngineListNode inputs;  // ring of links whose output unit is this unit
    AudioEngineListNode outputs; // ring of links whose input unit is this unit
    int32_t inputCount = 0;
    int32_t outputCount = 0;
    void* bufferAllocation = nullptr;
    uint32_t userValue = 0;
    int16_t depth = -1;
    uint16_t lastElapsed = 0;
    uint16_t elapsed = 0;
    uint8_t peakCodes[10] = {};
    uint16_t peakChannelCount = 0;
    DspPluginRecord pluginRecord;
    float defaultVolume = 1.0f;
    float defaultFrequency = kDefaultFrequency;
    float defaultPan = 0.0f;
    int32_t defaultPriority = kDefaultPriority;
    float* buffer = nullptr;
    uint32_t lastTick = 0;
    uint32_t flags = 0;
    int32_t cachedChannels = 0;
    float* history = nullptr;
    uint32_t historyWrite = 0;
    // Channels a frame of the ring holds (those of the newest block written).
    int32_t historyChannels = 0;

protected:
    void writeHistory(const float* block, int32_t channels, uint32_t frames);
    AudioEngineResult queueCommand(uint32_t type, DspUnit* second, void* third, intptr_t fourth);
    AudioEngineResult ensureOwnBuffer();
    void freeOwnBuffer();
    void useDepthBuffer();
    void enterNetworkLocks(bool lock) const;
    void leaveNetworkLocks(bool lock) const;
    // Mixing part of the read: pulls and mixes the inputs (steps shared with derived kinds).
    // Mixes an input's block straight into this unit's buffer when the input and the link allow it.
    bool mixInputDirectly(DspLink* link, DspUnit* input, uint32_t frames, int32_t speakerLayout,
                          int32_t wantChannels, uint32_t tick, bool* mixedAny, int32_t* passChannels);
    AudioEngineResult readInputs(float** out, int32_t* outChannels, uint32_t frames, int32_t speakerLayout,
                                 int32_t wantChannels, uint32_t tick);
};

// The bytes a built-in effect's instance spends before its fields: the DspUnit base and the room to
// start the fields on a 16-byte boundary behind it.
constexpr uint32_t kDspEffectFieldsOffset = uint32_t(sizeof(DspUnit) + 16u);

// DSP command types of the system's queue.
constexpr uint32_t kDspCommandAttach = 0;
constexpr uint32_t kDspCommandAttachChecked = 1;
constexpr uint32_t kDspCommandDetach = 2;
constexpr uint32_t kDspCommandDetachInputs = 3;
constexpr uint32_t kDspCommandDetachOutputs = 4;
constexpr uint32_t kDspCommandDetachAll = 5;
constexpr uint32_t kDspCommandInsert = 6;
constexpr uint32_t kDspCommandInsertReplacing = 7;
constexpr uint32_t kDspCommandApply = 8;
constexpr uint32_t kDspCommandSplice = 9;
constexpr uint32_t kDspCommandRelease = 10;

struct DspCommand {
    uint32_t type = 0;
    DspUnit* target = nullptr;
    DspUnit* second = nullptr;
    void* third = nullptr; // a connection
    intptr_t fourth = 0;   // an index
};

// One of the system's 512 command nodes: in its free ring or its pending ring (node first, so a ring node
// is the command node's address).
struct DspCommandNode {
    AudioEngineListNode node;
    DspCommand command;
};

} // namespace vireo

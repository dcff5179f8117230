#pragma once
// The contract between the engine and a codec: the description record a codec hands over (name, units,
// callbacks, sound type, instance size), the state every callback receives, the wave format a codec
// publishes per sub-sound, the instance the engine allocates for one opened sound with the wrappers that
// convert time units and read through an optional block buffer, and the tag list codecs and files fill.

#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

class AudioEngineFile;
class AudioEngineSound;
class AudioEngineSystem;
class CodecInstance;
class RealChannel;
struct AudioEngineGlobals;
struct AudioMemoryUsage;
struct AudioSoundCreateInfo;
struct CodecState;
struct WaveFormat;

// ---- sample formats beyond PCM (shared with the core's 0-5) ----
constexpr int32_t kSampleFormatAdpcm14 = 6;
constexpr int32_t kSampleFormatImaAdpcm = 7;
constexpr int32_t kSampleFormatAdpcm28 = 8;
constexpr int32_t kSampleFormatAdpcm28B = 9;
constexpr int32_t kSampleFormatCompressed10 = 10;
constexpr int32_t kSampleFormatMpeg = 11;
constexpr int32_t kSampleFormatCompressed12 = 12;
constexpr int32_t kSampleFormatCompressed15 = 15;

// ---- time units beyond the core's 1, 2, 4 ----
constexpr uint32_t kPositionUnitRawBytes = 8;

// ---- results of the codec interface ----
constexpr AudioEngineResult kAudioResultNoWaveFormat = 33;
constexpr AudioEngineResult kAudioResultNoInPlaceRead = 44;

// ---- sound types ----
constexpr int32_t kCodecTypeAiff = 2;
constexpr int32_t kCodecTypeSampleBank = 8;
constexpr int32_t kCodecTypeMpeg = 11;
constexpr int32_t kCodecTypeOggVorbis = 14;
constexpr int32_t kCodecTypeRaw = 16;
constexpr int32_t kCodecTypeUserData = 19;
constexpr int32_t kCodecTypeWav = 20;
constexpr int32_t kCodecTypeVag = 23;
constexpr int32_t kCodecTypeTagReader = 1000;
// The suggested type that also lets the tag reader try.
constexpr int32_t kCodecTypeTagHint = 13;

constexpr uint32_t kCodecInterfaceVersion = 0x10100;
constexpr uint32_t kPcmLengthUnknown = 0xFFFFFFFF;
constexpr uint32_t kSoundModeKeepCompressed = 0x200;
constexpr uint32_t kSoundModeKeepFile = 0x2000;
constexpr uint32_t kSoundModeReadInPlace = 0x10000000;

// One published sub-sound.
struct WaveFormat {
    char name[256];
    int32_t format;
    int32_t channels;
    int32_t frequency;
    uint32_t lengthBytes;
    uint32_t lengthPcm;
    uint32_t blockAlign;
    uint32_t loopStart;
    uint32_t loopEnd;
    uint32_t mode;
    uint32_t channelMask;
};

using CodecOpenCallback = AudioEngineResult (*)(CodecState* state, uint32_t mode,
                                                const AudioSoundCreateInfo* info);
using CodecCloseCallback = AudioEngineResult (*)(CodecState* state);
using CodecReadCallback = AudioEngineResult (*)(CodecState* state, void* buffer, uint32_t size,
                                                uint32_t* bytesRead);
using CodecGetLengthCallback = AudioEngineResult (*)(CodecState* state, uint32_t* length, uint32_t unit);
using CodecSetPositionCallback = AudioEngineResult (*)(CodecState* state, int32_t subsound, uint32_t position,
                                                       uint32_t unit);
using CodecGetPositionCallback = AudioEngineResult (*)(CodecState* state, uint32_t* position, uint32_t unit);
using CodecSoundCreatedCallback = AudioEngineResult (*)(CodecState* state, int32_t subsound,
                                                        AudioEngineSound* sound);
using CodecGetWaveFormatCallback = AudioEngineResult (*)(CodecState* state, int32_t index, WaveFormat* out);
using CodecStateCallback = AudioEngineResult (*)(CodecState* state);
using CodecMemoryCallback = AudioEngineResult (*)(CodecState* state, uint64_t* bytes);
// The module codecs' music controls: the song's channel count, a channel's mix level (0..1), the
// playback speed scale, and the whole song as one real channel.
using CodecGetMusicChannelCountCallback = AudioEngineResult (*)(CodecState* state, int32_t* count);
using CodecSetMusicChannelVolumeCallback = AudioEngineResult (*)(CodecState* state, int32_t channel,
                                                                 float volume);
using CodecGetMusicChannelVolumeCallback = AudioEngineResult (*)(CodecState* state, int32_t channel,
                                                                 float* volume);
using CodecGetMusicChannelCallback = AudioEngineResult (*)(CodecState* state, RealChannel** channel);
using CodecSetMusicSpeedCallback = AudioEngineResult (*)(CodecState* state, float speed);
using CodecGetMusicSpeedCallback = AudioEngineResult (*)(CodecState* state, float* speed);
// Builds the codec's own instance type in storage of instanceSize zeroed bytes.
using CodecConstructCallback = CodecInstance* (*)(void* storage);

// The words in their order. The registry's list links and the reserved words are left out: the registry
// links its entries by a node of their own.
struct CodecDescription {
    const char* name;
    uint32_t version;
    uint32_t prefersStreaming;
    uint32_t timeUnits;
    CodecOpenCallback open;
    CodecCloseCallback close;
    CodecReadCallback read;
    CodecGetLengthCallback getLength;
    CodecSetPositionCallback setPosition;
    CodecGetPositionCallback getPosition;
    CodecSoundCreatedCallback soundCreated;
    CodecGetWaveFormatCallback getWaveFormat;
    // The registry's: set at registration.
    uint32_t priority;
    int32_t soundType;
    uint32_t instanceSize;
    // The registry's: set at registration.
    uint32_t handle;
    CodecStateCallback resetDecoder;
    CodecStateCallback checkReadInPlace;
    // Module codecs only; the music channel and its tick only where the codec offers the song as one
    // channel.
    CodecGetMusicChannelCountCallback getMusicChannelCount;
    CodecSetMusicChannelVolumeCallback setMusicChannelVolume;
    CodecGetMusicChannelVolumeCallback getMusicChannelVolume;
    CodecGetMusicChannelCallback getMusicChannel;
    // Called by the music channel's update while the song is not paused.
    CodecStateCallback advanceMusicTick;
    CodecMemoryCallback getMemoryUsed;
    CodecSetMusicSpeedCallback setMusicSpeed;
    CodecGetMusicSpeedCallback getMusicSpeed;
    // Set only by the sample-bank codecs.
    void* containerSpecific[2];
    // Not a word of the interface: builds the codec's own instance type in the engine's storage.
    CodecConstructCallback construct;
};

// The part of the instance every callback sees.
struct CodecState {
    int32_t subsoundCount = 0;
    WaveFormat* waveFormats = nullptr;
    CodecInstance* instance = nullptr;
    AudioEngineFile* file = nullptr;
    uint32_t fileSize = 0;
    AudioEngineResult (*fileRead)(AudioEngineFile* file, void* buffer, uint32_t size,
                                  uint32_t* bytesRead) = nullptr;
    AudioEngineResult (*fileSeek)(AudioEngineFile* file, uint32_t position) = nullptr;
    AudioEngineResult (*addTag)(CodecState* state, int32_t kind, const char* name, const void* data,
                                uint32_t dataSize, int32_t dataType, bool updateExisting) = nullptr;
    WaveFormat* ownedFormats = nullptr;
};

// ---- tags ----
constexpr int32_t kTagDataBinary = 0;
constexpr int32_t kTagDataInteger = 1;
constexpr int32_t kTagDataText = 3;
constexpr int32_t kTagDataUtf16 = 4;
constexpr int32_t kTagDataUtf16BigEndian = 5;

struct AudioTag {
    AudioTag() { node.owner = this; }
    AudioEngineListNode node;
    int32_t kind = 0;
    int32_t dataType = 0;
    char* name = nullptr;
    uint8_t* data = nullptr;
    uint32_t dataLength = 0;
    bool updated = true;
    bool unique = false;
};

// What get hands out (the tag keeps the storage).
struct AudioTagView {
    int32_t kind;
    int32_t dataType;
    const char* name;
    const void* data;
    uint32_t dataLength;
    bool updated;
};

class AudioTagList {
public:
    AudioTagList() = default;
    ~AudioTagList();
    AudioTagList(const AudioTagList&) = delete;
    AudioTagList& operator=(const AudioTagList&) = delete;

    // With unique, a tag of the same name and kind takes the new data instead of a new tag being added.
    AudioEngineResult add(int32_t kind, const char* name, const void* data, uint32_t dataLength,
                          int32_t dataType, bool unique);
    void count(int32_t* total, int32_t* updatedCount) const;
    // index < 0: the first updated tag (of the name, when given); else the index-th (of the name). 76 when
    // there is none; the tag counts as read afterwards.
    AudioEngineResult get(const char* name, int32_t index, AudioTagView* out);
    // Moves every tag of source here (unique ones update a tag of their name); source ends empty.
    void merge(AudioTagList* source);

    AudioEngineListNode tags;
};

// ---- the size rule of the sample formats ----
// Bytes of frames frames of channels channels; false for formats 13, 14 and codes above 15.
bool audioFramesToBytes(int32_t format, uint64_t frames, int32_t channels, uint64_t* bytes);
// Frames in bytes bytes (whole frames; 0 channels gives 0).
bool audioBytesToFrames(int32_t format, uint64_t bytes, int32_t channels, uint64_t* frames);

// The engine's side of one opened sound. A codec that needs fields of its own derives from it and gives
// its description a construct callback.
class CodecInstance {
public:
    CodecInstance();
    virtual ~CodecInstance() = default;
    CodecInstance(const CodecInstance&) = delete;
    CodecInstance& operator=(const CodecInstance&) = delete;

    // Recovers the instance from the state a callback received (null for null).
    static CodecInstance* fromState(CodecState* state) { return state ? state->instance : nullptr; }
    template <typename T> static T* fromStateAs(CodecState* state) {
        return static_cast<T*>(fromState(state));
    }

    AudioEngineResult read(void* buffer, uint32_t size, uint32_t* bytesRead);
    AudioEngineResult getLength(uint32_t* length, uint32_t unit);
    AudioEngineResult getPosition(uint32_t* position, uint32_t unit);
    AudioEngineResult setPosition(int32_t subsound, uint32_t position, uint32_t unit);
    // Empties the read block (its bytes and its fill), then runs the codec's reset callback (0 without).
    AudioEngineResult resetBlock();
    AudioEngineResult checkReadInPlace();
    AudioEngineResult getMemoryUsed(uint64_t* bytes);
    // The instance (its description's size, else the base record) and what the kind reports using, under
    // category 0x80, with the file's report between them; once per report pass (sounds share instances).
    AudioEngineResult reportMemory(AudioMemoryUsage* report);
    AudioEngineResult getWaveFormat(int32_t index, WaveFormat* out);
    AudioEngineResult addTag(int32_t kind, const char* name, const void* data, uint32_t dataSize,
                             int32_t dataType, bool updateExisting);
    // Moves the tags the file collected into this instance's list.
    AudioEngineResult mergeFileTags();
    // Makes this instance's memory context the engine's current one (one process-wide pool here).
    void enterMemoryContext() const {}
    // close, then the file, the owned formats of a sample bank, the tags and the instance itself.
    static void release(CodecInstance* instance);

    AudioEngineListNode node;
    int32_t index = -1;
    AudioEngineSystem* system = nullptr;
    AudioEngineGlobals* memory = nullptr;
    CodecState state;
    int32_t soundType = 0;
    CodecDescription description{};
    uint32_t dataStart = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    int32_t currentSubsound = 0;
    uint32_t flags = 1;
    uint32_t rawSound = 0;
    uint8_t* compressedBlock = nullptr;
    uint32_t compressedBlockSize = 0;
    uint8_t* blockBuffer = nullptr;
    void* blockBufferAllocation = nullptr;
    uint32_t samplesPerBlock = 0;
    uint32_t bytesPerBlock = 0;
    uint32_t blockCursor = 0;
    uint32_t blockFill = 0;
    uint32_t mode = 0;
    uint32_t originalMode = 0;
    AudioTagList* tags = nullptr;
    AudioEngineFile* file = nullptr;
    // The wave format of codecs that publish one record and keep it here.
    WaveFormat embeddedFormat{};
    bool reported = false;
    // Bytes the codec's decoder state was given through the codec allocation functions (AudioEngineMemory.h)
    // and what the codec counts of its library's own buffers; it only grows.
    uint64_t memoryUsed = 0;
};

// 37 for a null argument, 43 without memory; the instance gets a copy of the description and the
// default get-format callback when the description has none.
AudioEngineResult createCodecInstance(AudioEngineSystem* system, const CodecDescription* description,
                                      CodecInstance** out);
AudioEngineResult defaultGetWaveFormat(CodecState* state, int32_t index, WaveFormat* out);
// Allocates one zeroed WaveFormat as the state's waveFormats and ownedFormats (43 without memory).
AudioEngineResult codecAllocateOneFormat(CodecState* state);
void codecFreeOwnedFormats(CodecState* state);

} // namespace vireo

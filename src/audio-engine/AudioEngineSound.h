#pragma once
// A sound the engine plays: an in-memory sample in pool memory (decoded PCM, or the stored bytes of a sound
// kept compressed, which its voices decode as they mix) or the ring a stream keeps filled. Channels play it
// through their voices; the host reaches it through the object entry points, which refuse a sound that is
// still loading (54).

#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineTypes.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class AudioEngineSoundSet;
class AudioEngineSystem;
class AudioStreamVoice;
class AudioTagList;
class CodecInstance;
struct AudioMemoryUsage;
struct AudioTagView;

class AudioEngineSound;
// Told when a sound created with the non-blocking mode bit is finished (or failed), on the loader's thread.
using AudioSoundNonBlockingCallback = AudioEngineResult (*)(AudioEngineSound* sound,
                                                            AudioEngineResult result);

// Told of the sound's data as it is read: every block of decoded (or, kept compressed, stored) bytes that
// its reads bring, and every seek of its reader (position in unit, 2 for samples), on the reading thread.
using AudioSoundReadCallback = AudioEngineResult (*)(AudioEngineSound* sound, const void* data,
                                                     uint32_t bytes);
using AudioSoundSeekCallback = AudioEngineResult (*)(AudioEngineSound* sound, int32_t subsound,
                                                     uint32_t position, uint32_t unit);

// The host's creation record (136 bytes in the original layout; only the fields read here).
// The byte size of the extra-information record as the engine's interface counts it (its size field).
constexpr int32_t kSoundCreateInfoSize = 136;

struct AudioSoundCreateInfo {
    int32_t size = kSoundCreateInfoSize;
    uint32_t length = 0; // data bytes of a host-defined or raw sound
    uint32_t fileOffset = 0;
    int32_t channels = 0;
    int32_t defaultFrequency = 0;
    int32_t format = kSampleFormatNone;
    void* userData = nullptr;
    // Told of the sound's reads and its reader's seeks (stored in the sound), or null.
    AudioSoundReadCallback readCallback = nullptr;
    AudioSoundSeekCallback seekCallback = nullptr;
    // The set the sound joins (null: the system's master set).
    AudioEngineSoundSet* soundSet = nullptr;
    // Only codecs of this sound type are offered the data (0: every codec).
    int32_t codecType = 0;
    // A stream's block in frames (its ring holds two); 0: the system's stream block.
    uint32_t decodeBufferFrames = 0;
    // Non-blocking creation: the callback and the loader thread's index (0-4).
    AudioSoundNonBlockingCallback nonBlockingCallback = nullptr;
    int32_t loaderIndex = 0;
    // Files of several sub-sounds (sample banks): the sub-sound a stream plays first, as an index among
    // the exposed ones (38 when out of range; a sample is the parent of them all, and the index must
    // still be one of them).
    int32_t initialSubsound = 0;
    // The inclusion list exposes only the listed sub-sounds of the file, and applies only when its count
    // equals subsoundCount. The list stays the caller's.
    int32_t subsoundCount = 0;
    const int32_t* inclusionList = nullptr;
    int32_t inclusionListCount = 0;
    // The key (a NUL-terminated text) of a bank stored enciphered, or null.
    const char* decryptionKey = nullptr;
    // The host's file callbacks: with open, close and read (or the asynchronous read) given, the sound's
    // data is read through them (the name handed to createSound goes to the open callback as it is).
    AudioFileOpenCallback fileOpen = nullptr;
    AudioFileCloseCallback fileClose = nullptr;
    AudioFileReadCallback fileRead = nullptr;
    AudioFileSeekCallback fileSeek = nullptr;
    // The host's asynchronous read and its cancel (AudioEngineFile.h), which stand in for fileRead and
    // fileSeek when given.
    AudioFileAsyncReadCallback fileAsyncRead = nullptr;
    AudioFileAsyncCancelCallback fileAsyncCancel = nullptr;
    // The system's file callbacks are not used for this sound (its own set, when given, still is).
    bool ignoreSystemFileCallbacks = false;
    // The channel order the sound takes in place of its file's speaker mask: 1 every channel to the centre,
    // 2 stereo pairs, 3 the six-channel alternate order; 0 keeps the file's mask.
    int32_t speakerMapKind = 0;
};

// The speaker mask a sound made with the create info takes: the channel order its speaker-map kind names,
// else fileMask (the data's own; 0 for data without one). info may be null.
uint32_t audioSpeakerMapMask(const AudioSoundCreateInfo* info, uint32_t fileMask);

// Sound state flags.
constexpr uint32_t kSoundStateWaitsForData = 0x1;
constexpr uint32_t kSoundStateInUse = 0x4;
// A stream's loop is a part of it (its codec turns at the loop's end, not the stream's).
constexpr uint32_t kSoundStateStreamLoopPart = 0x10;
constexpr uint32_t kSoundStateReleasing = 0x20;
// Loading states let through by the entry points.
constexpr int32_t kSoundLoadingReady = 0;
constexpr int32_t kSoundLoadingStreamReady = 7;
// Loading states the host is told of.
constexpr int32_t kSoundLoadingFailed = 2;
constexpr int32_t kSoundLoadingWaitingForData = 4;
constexpr int32_t kSoundLoadingSeekingChild = 5;
constexpr int32_t kSoundLoadingPlaying = 6;
// Mode bits of the sound's name: kept as UTF-16, or no name buffer at all.
constexpr uint32_t kSoundModeWideName = 0x1000000;
constexpr uint32_t kSoundModeNoNameBuffer = 0x8000000;
constexpr int32_t kSoundNameCapacity = 256;
// The range of a module's tempo scale.
constexpr float kMinModuleTempoScale = 0.01f;
constexpr float kMaxModuleTempoScale = 100.0f;

// One point of a custom attenuation curve, in the host's array: the gain at a distance (the third value
// is not read).
struct AudioAttenuationPoint {
    float distance;
    float gain;
    float reserved;
};

// The object handle validator shared by sounds, DSP units and reverbs: 37 for a null out (tested first),
// 36 for a null object.
struct AudioEngineObject {
    static AudioEngineResult validateHandle(void* object, void** out);
};

class AudioEngineSound;

// A named point in a sound (its sync points), in the sound's list sorted by position.
struct AudioSoundMarker {
    AudioSoundMarker() { node.owner = this; }
    AudioEngineListNode node; // key: the position
    char* name = nullptr;     // into nameArea, or null
    AudioEngineSound* sound = nullptr;
    uint32_t position = 0; // samples
    uint16_t playlistEntry = 0;
    uint16_t index = 0;
    bool callerStorage = false;
    char nameArea[256] = {};
};

// One entry of a sound's playlist: the child sound slot it plays and that child's length in frames.
struct AudioPlaylistEntry {
    int32_t childIndex = 0;
    uint32_t length = 0;
};

class AudioEngineSound {
public:
    AudioEngineSound() = default;
    virtual ~AudioEngineSound();
    AudioEngineSound(const AudioEngineSound&) = delete;
    AudioEngineSound& operator=(const AudioEngineSound&) = delete;

    // Builds the sample: format 1-5, channels 1-16, data copied (or zeroed when data is null).
    AudioEngineResult initializeSample(AudioEngineSystem* owner, uint32_t soundMode, int32_t format,
                                       int32_t channelCount, float frequency, const void* data,
                                       uint32_t bytes);
    // Describes a stream of frames frames (kPcmLengthUnknown when unknown) in format 1-5 with channels
    // 1-16; its samples are its stream's ring, not its own.
    AudioEngineResult initializeStream(AudioEngineSystem* owner, uint32_t soundMode, int32_t format,
                                       int32_t channelCount, float frequency, uint32_t frames);
    // Builds a sample kept compressed (mode 0x200): the bytes as stored in IMA ADPCM blocks (format 7),
    // MPEG frames (11) or Vorbis packets behind their record (15, VorbisPacketCodec.h; the sound holds a
    // use of the setup it names, 33 when that is not registered), copied, lengthFrames frames long once
    // decoded; 25 for other formats, 37 for no bytes, frames or channels outside 1-2.
    AudioEngineResult initializeCompressedSample(AudioEngineSystem* owner, uint32_t soundMode, int32_t format,
                                                 int32_t channelCount, float frequency, const void* data,
                                                 uint32_t bytes, uint32_t frames, uint32_t blockAlign,
                                                 uint32_t samplesPerBlock);

    // ---- entry points ----
    static AudioEngineResult release(AudioEngineSound* sound);
    static AudioEngineResult lockData(AudioEngineSound* sound, uint32_t offset, uint32_t length,
                                      void** pointer1, void** pointer2, uint32_t* length1, uint32_t* length2);
    static AudioEngineResult unlockData(AudioEngineSound* sound, void* pointer1, void* pointer2,
                                        uint32_t length1, uint32_t length2);
    static AudioEngineResult getPlaybackDefaults(AudioEngineSound* sound, float* frequency, float* volume,
                                                 float* pan, int32_t* priority);
    static AudioEngineResult setPlaybackDefaults(AudioEngineSound* sound, float frequency, float volume,
                                                 float pan, int32_t priority);
    static AudioEngineResult getLength(AudioEngineSound* sound, uint32_t* length, uint32_t unit);
    static AudioEngineResult describeFormat(AudioEngineSound* sound, int32_t* type, int32_t* format,
                                            int32_t* channels, int32_t* bits);
    static AudioEngineResult setMode(AudioEngineSound* sound, uint32_t mode);
    static AudioEngineResult getMode(AudioEngineSound* sound, uint32_t* mode);
    static AudioEngineResult setLoopPoints(AudioEngineSound* sound, uint32_t start, uint32_t end);
    // Turns a looping sound takes before it plays to its end (-1 forever; 37 below -1); new plays take it,
    // and a stream's own turns left follow at once.
    static AudioEngineResult setLoopRepeat(AudioEngineSound* sound, int32_t count);
    static AudioEngineResult getLoopRepeat(AudioEngineSound* sound, int32_t* count);
    // Each range not below 0 is stored; a negative one keeps the old range.
    static AudioEngineResult setRandomRanges(AudioEngineSound* sound, float frequency, float volume,
                                             float pan);
    static AudioEngineResult getRandomRanges(AudioEngineSound* sound, float* frequency, float* volume,
                                             float* pan);
    // 37 for a negative distance or a minimum above the maximum. Plays started from now on take them.
    static AudioEngineResult setDistanceRange(AudioEngineSound* sound, float minimum, float maximum);
    static AudioEngineResult getDistanceRange(AudioEngineSound* sound, float* minimum, float* maximum);
    // Angles limited to [0, 360] degrees, the volume to [0, kMaxVolume].
    static AudioEngineResult setConeShape(AudioEngineSound* sound, float insideAngle, float outsideAngle,
                                          float outsideVolume);
    static AudioEngineResult getConeShape(AudioEngineSound* sound, float* insideAngle, float* outsideAngle,
                                          float* outsideVolume);
    // The custom attenuation curve (mode 0x4000000): the host's array stays the host's and must live while
    // the sound plays. 37 for a negative count, or unless every point after the first lies farther than
    // the one before it and every gain lies in [0, 1].
    static AudioEngineResult setAttenuationCurve(AudioEngineSound* sound, const AudioAttenuationPoint* points,
                                                 int32_t count);
    static AudioEngineResult getAttenuationCurve(AudioEngineSound* sound,
                                                 const AudioAttenuationPoint** points, int32_t* count);
    // The loop from start to end (inclusive) in units 1 (ms), 2 (samples) or 4 (bytes), 25 for others; a
    // start not below the length becomes 0, an end of 0 or not below the length the last sample; 37 when
    // start is not below end.
    static AudioEngineResult setLoopRange(AudioEngineSound* sound, uint32_t start, uint32_t startUnit,
                                          uint32_t end, uint32_t endUnit);
    static AudioEngineResult getLoopRange(AudioEngineSound* sound, uint32_t* start, uint32_t startUnit,
                                          uint32_t* end, uint32_t endUnit);
    // The name, at most length bytes of it (and at most 256) with its terminator; the empty name for a
    // sound without one. 37 for a null buffer.
    static AudioEngineResult getName(AudioEngineSound* sound, char* buffer, int32_t length);
    // The tags of the sound's data (its file's and its codec's): the count and how many changed since they
    // were last read; 0 and 0 without tags.
    static AudioEngineResult countTags(AudioEngineSound* sound, int32_t* count, int32_t* updated);
    // The index-th tag (of the name, when given), or with a negative index the first changed one; 76 when
    // there is none. The tag's data stay the sound's.
    static AudioEngineResult readTag(AudioEngineSound* sound, const char* name, int32_t index,
                                     AudioTagView* out);
    // The state (0 ready, 2 failed, 4 waiting for data, 5 seeking a child sound, 6 a stream playing with
    // its data flowing), how full its stream's read buffer is (0-100), whether its play has run dry and
    // whether it waits for its file. Answered also while the sound loads; the result is the stream's
    // failure, or 0.
    static AudioEngineResult getLoadingState(AudioEngineSound* sound, int32_t* state,
                                             uint32_t* percentBuffered, bool* starving, bool* busy);
    static AudioEngineResult setReadPosition(AudioEngineSound* sound, uint32_t position);
    static AudioEngineResult getReadPosition(AudioEngineSound* sound, uint32_t* position);
    static AudioEngineResult getSystem(AudioEngineSound* sound, AudioEngineSystem** out);
    // A module's music controls, through its codec: 25 for a sound whose codec has none (the getters then
    // clear their out). The tempo scale is limited to [kMinModuleTempoScale, kMaxModuleTempoScale].
    static AudioEngineResult getModuleChannelCount(AudioEngineSound* sound, int32_t* count);
    static AudioEngineResult setModuleChannelVolume(AudioEngineSound* sound, int32_t channel, float volume);
    static AudioEngineResult getModuleChannelVolume(AudioEngineSound* sound, int32_t channel, float* volume);
    static AudioEngineResult setModuleTempoScale(AudioEngineSound* sound, float scale);
    static AudioEngineResult getModuleTempoScale(AudioEngineSound* sound, float* scale);
    static AudioEngineResult setUserData(AudioEngineSound* sound, void* value);
    static AudioEngineResult getUserData(AudioEngineSound* sound, void** value);
    // Null joins the system's master set; the set moves to the front of the system's active ring.
    static AudioEngineResult setSoundSet(AudioEngineSound* sound, AudioEngineSoundSet* set);
    static AudioEngineResult getSoundSet(AudioEngineSound* sound, AudioEngineSoundSet** out);
    // Adds a marker at offset (unit 1 ms, 2 samples, 4 bytes): into the record *point holds (the caller's
    // storage) or a new one given back through point. Names keep at most 255 characters.
    static AudioEngineResult addMarker(AudioEngineSound* sound, uint32_t offset, uint32_t unit,
                                       const char* name, AudioSoundMarker** point, int32_t playlistEntry,
                                       int32_t index);
    // 37 for a null point, 40 for another sound's.
    static AudioEngineResult removeMarker(AudioEngineSound* sound, AudioSoundMarker* point);
    static AudioEngineResult countMarkers(AudioEngineSound* sound, int32_t* out);
    static AudioEngineResult getMarker(AudioEngineSound* sound, int32_t index, AudioSoundMarker** out);
    // The name (at most length bytes with its terminator) and the offset in samples (2) or bytes (4).
    static AudioEngineResult describeMarker(AudioEngineSound* sound, AudioSoundMarker* point, char* name,
                                            int32_t length, uint32_t* offset, uint32_t unit);

    // Child sounds and the playlist. A sound created host-defined with a child sound count has that many
    // slots, each holding a host-defined sample of the create info's format until the host replaces it.
    static AudioEngineResult countChildSounds(AudioEngineSound* sound, int32_t* out);
    static AudioEngineResult getChildSound(AudioEngineSound* sound, int32_t index, AudioEngineSound** out);
    // Puts child (or nothing) into slot index: 37 for a bad index or a child that is this sound or one of
    // its parents, 72 for a child that has a parent already (this sound's own slots included), 73 for a
    // sound that is a child sound of a stream; with a playlist, 74, 25 and 49 for a child that does not
    // fit it. The old child loses its parent (it stays the host's); plays of this sound keep their place.
    static AudioEngineResult setChildSound(AudioEngineSound* sound, int32_t index, AudioEngineSound* child);
    // Plays the child sounds of the indexes (null: slots 0..count-1) back to back: 75 without child
    // slots, 37 for a null list with a count or an index outside the slots, 74, 49 and 25 for entries that
    // do not fit together. Every play of the sound stops first; the loop becomes the whole list. A stream's
    // slots hold the parts of its file (one per sub-sound; any other sound gets 74, a part of unknown
    // length 25): its playlist is decoded entry after entry by the stream's codec.
    static AudioEngineResult setPlaylist(AudioEngineSound* sound, const int32_t* indexes, int32_t count);
    // The frames of the playlist from frame position on as one run: the entry's data at that frame and
    // the frames to its end (0 and null past the list's end).
    const uint8_t* playlistFrames(uint32_t position, uint32_t* run) const;
    // Makes count empty child slots (43 without memory).
    AudioEngineResult createChildSlots(int32_t count);

    // ---- reading the data through the sound's codec ----
    // Decoded bytes (stored bytes for a sound kept compressed) from the codec into buffer, at most length
    // and whole frames of PCM, 16384 bytes (whole blocks) a read: 66 without a codec, 37 for a null
    // buffer, 25 for a format without a byte rule, 80 for a codec without a file, else the last read's
    // result (0, or 22 at the data's end). readPosition follows; the host's read callback sees each block.
    AudioEngineResult readDecoded(void* buffer, uint32_t length, uint32_t* bytesRead);
    // Moves the codec to a frame of a sub-sound: 66 without a codec, 20 for a codec without a file, else
    // the codec's answer; readPosition becomes the codec's place and the host's seek callback is told.
    AudioEngineResult seekReader(int32_t subsound, uint32_t position);
    // Empties the codec's read block, then seeks the sound's own sub-sound (its parentIndex).
    AudioEngineResult restartReader(uint32_t position);
    // Reads count frames into the sound's sample memory from frame start on (bytes for a sound kept
    // compressed, in one piece), 16384 bytes (whole blocks of the codec's) at a time: 33 for a block larger
    // than that, 19 when the memory yields no place to write, else readDecoded's result.
    AudioEngineResult loadData(uint32_t start, uint32_t count);
    // Zeroes count frames of the sample memory from frame start on, in the same pieces.
    AudioEngineResult clearData(uint32_t start, uint32_t count);
    // Makes child sound index what the sound plays: a stream reads that sub-sound of its file from now on
    // (its length, frequency, loop and speaker mask become the sound's; 25 for a sub-sound of another
    // format than the stream's ring, every play of the sound stopped first), a stream with a playlist goes
    // to the first entry that plays the slot (37 when none does). 37 for an index outside the slots (or
    // none), 54 while a non-blocking stream's seek is pending. fromStreamThread: the caller holds the
    // system's stream-update lock already.
    static AudioEngineResult selectChildSound(AudioEngineSound* sound, int32_t index, bool fromStreamThread);

    // The sample memory as the sound kind holds it: the base sound's one block (a range passing the end
    // wraps to its start as the second part; 2 without memory, 37 for a bad range).
    virtual AudioEngineResult lockSamples(uint32_t offset, uint32_t length, void** pointer1, void** pointer2,
                                          uint32_t* length1, uint32_t* length2);
    virtual AudioEngineResult unlockSamples(void* pointer1, void* pointer2, uint32_t length1,
                                            uint32_t length2);
    // Told after the sound's mode or loop changed (the entry points, and a sample's creation).
    virtual void loopChanged() {}

    // Runs the report pass twice (a reset pass without a report, then one with) and gives the sum of the
    // categories of mask (bank 0) and secondaryMask (bank 1) and, when detail is not null, every counter;
    // 37 for a null total.
    static AudioEngineResult summariseMemory(AudioEngineSound* sound, uint32_t mask, uint32_t secondaryMask,
                                             uint32_t* total, AudioMemoryUsage* detail);
    // Adds the record and the sample data (category 0x200) and the markers (0x200000).
    virtual AudioEngineResult reportMemory(AudioMemoryUsage* report) const;

    // Frames for a position in a time unit (37 for an unknown unit).
    AudioEngineResult toFrames(uint32_t value, uint32_t unit, uint32_t* frames) const;
    // The position of a frame in a time unit (25 for an unknown unit); bytes by the format's byte rule.
    AudioEngineResult fromFrames(uint32_t frames, uint32_t unit, uint32_t* value) const;
    uint32_t frameBytes() const;
    // Leaves the current set's ring and joins the given one's (none for null).
    void joinSoundSet(AudioEngineSoundSet* set);
    // Copies text into the name buffer (made on first use; at most 255 characters). 43 without memory.
    AudioEngineResult assignName(const char* text);
    // The codec that reads the sound's data (a stream's, or its stream's for one of its parts), or null.
    CodecInstance* readerCodec() const;
    // The tag list of the sound's data, or null.
    AudioTagList* tagList() const;
    bool loops() const { return (mode & kSoundModeLoopNormal) != 0; }

    AudioEngineSystem* system = nullptr;
    uint32_t mode = kSoundModeLoopOff | kSoundMode2d | kSoundModeSoftware;
    int32_t format = kSampleFormatNone;
    int32_t channels = 0;
    float defaultFrequency = kDefaultFrequency;
    float defaultVolume = 1.0f;
    float defaultPan = 0.0f;
    int32_t defaultPriority = kDefaultPriority;
    float frequencyVariation = 0.0f;
    float volumeVariation = 0.0f;
    float panVariation = 0.0f;
    uint32_t speakerMask = 0;
    uint32_t lengthFrames = 0;
    void* data = nullptr;
    uint32_t dataBytes = 0;
    // The blocks of a sample kept compressed in IMA ADPCM: bytes and frames of one.
    uint32_t compressedBlockAlign = 0;
    uint32_t compressedSamplesPerBlock = 0;
    uint32_t loopStart = 0;
    uint32_t loopLength = 0;
    int32_t loopCount = -1;
    float minDistance = 1.0f;
    float maxDistance = kDefaultMaxDistance;
    // The cone: a full circle (kFullConeAngle) inside and outside, full volume outside.
    float coneInsideAngle = 360.0f;
    float coneOutsideAngle = 360.0f;
    float coneOutsideVolume = 1.0f;
    const AudioAttenuationPoint* attenuationPoints = nullptr;
    int32_t attenuationPointCount = 0;
    // The name buffer (kSoundNameCapacity bytes, null until the sound gets a name).
    char* name = nullptr;
    // The samples reads through the codec have reached: a sample's whole length once decoded, a stream's
    // decoding point (written by the thread that refills it).
    std::atomic<uint32_t> readPosition{0};
    // The tags of a sample's data, kept from its codec (a stream's are its codec's own).
    AudioTagList* tags = nullptr;
    int32_t playCount = 0;
    int32_t loadingState = kSoundLoadingReady;
    uint32_t stateFlags = 0;
    uint64_t lastPlayedClock = 0;
    void* userData = nullptr;
    // The markers by position (the sentinel's key stays 0xFFFFFFFF).
    AudioEngineListNode markers;
    int32_t markerCount = 0;
    AudioEngineSoundSet* soundSet = nullptr;
    AudioEngineListNode groupNode; // in the sound set's ring of sounds
    // The stream that keeps a streamed sound's samples filled (the sound owns it), or null.
    AudioStreamVoice* stream = nullptr;
    // The child sound slots (childCount of them, childrenSet holding a sound) and the sound this one is a
    // child sound of, in slot parentIndex. The mixer reads them under the system's DSP lock.
    AudioEngineSound** children = nullptr;
    int32_t childCount = 0;
    int32_t childrenSet = 0;
    AudioEngineSound* parent = nullptr;
    int32_t parentIndex = 0;
    AudioPlaylistEntry* playlist = nullptr;
    int32_t playlistLength = 0;
    // A part of a stream: the stream sound whose file holds it, and its sub-sound there. A part holds no
    // samples; it plays only as an entry of its stream's playlist, read by that stream's codec.
    const AudioEngineSound* streamOwner = nullptr;
    int32_t streamSubsound = -1;
    // The codec the sound's data is read through while the opener makes it (the one its parent and its
    // siblings share for a child sample), or null; the opener releases it once the data is in.
    CodecInstance* codec = nullptr;
    // The host's callbacks told of the reads and seeks, and the sound the read callback is given (this
    // one, or the parent of a per-channel child).
    AudioSoundReadCallback hostReadCallback = nullptr;
    AudioSoundSeekCallback hostSeekCallback = nullptr;
    AudioEngineSound* callbackSound = nullptr;

protected:
    // Gives the sound bytes of sample memory as data (43 without memory).
    virtual AudioEngineResult allocateSamples(uint32_t bytes);

private:
    // The loop over the whole sample, the loop kind, the dimension and software mixing from the mode.
    void setSampleMode(uint32_t soundMode);
    void renumberMarkers();
    void freeMarkers();
    // 0 when child may stand in this sound's playlist, else the code that refuses it.
    AudioEngineResult playlistFits(const AudioEngineSound* child) const;
    // The entries' lengths, the sound's length and loop from the children in their slots; plays of the
    // sound that stand after a changed entry move with it (the DSP lock held).
    void refreshPlaylistLengths();
    // Releases every child still in a slot and frees the slots and the playlist.
    void releaseChildren();
};

// The sound an opener makes for a mode: a sample sound (SampleSound.h) for a sample, the base sound that
// describes a stream for a stream; null without memory.
AudioEngineSound* audioNewOpenedSound(uint32_t mode);

// The gate of the sound entry points: the object validator, then 54 for a sound that is not ready.
AudioEngineResult audioSoundValidateReady(AudioEngineSound* sound, AudioEngineSound** out);

// The byte rules of the sample formats: PCM 1-5 by their sample width, the block formats 6 (8 bytes per
// 14 frames), 7 (36 bytes per 64), 8 and 9 (16 bytes per 28) by their blocks, the compressed formats 10-12
// and 15 counted in bytes. Frames of a byte count for channels channels (0 for format 0 or no channels); 37
// for a format without a byte rule.
AudioEngineResult audioFramesFromBytes(int32_t format, int32_t channels, uint32_t bytes, uint32_t* frames);
// Bytes of a frame count (whole blocks for the block formats); false, with nothing written, for a format
// without a byte rule.
bool audioBytesFromFrames(int32_t format, int32_t channels, uint32_t frames, uint32_t* bytes);

} // namespace vireo

#pragma once
// A sound the engine plays: an in-memory sample in pool memory (decoded PCM, or the stored bytes of a sound
// kept compressed, which its voices decode as they mix) or the ring a stream keeps filled. Channels play it
// through their voices; the host reaches it through the object entry points, which refuse a sound that is
// still loading (54).

#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

class AudioEngineSoundSet;
class AudioEngineSystem;
class AudioStreamVoice;
struct AudioMemoryUsage;

class AudioEngineSound;
// Told when a sound created with the non-blocking mode bit is finished (or failed), on the loader's thread.
using AudioSoundNonBlockingCallback = AudioEngineResult (*)(AudioEngineSound* sound,
                                                            AudioEngineResult result);

// The host's creation record (136 bytes in the original layout; only the fields read here).
struct AudioSoundCreateInfo {
    int32_t size = 136;
    uint32_t length = 0; // data bytes of a host-defined or raw sound
    uint32_t fileOffset = 0;
    int32_t channels = 0;
    int32_t defaultFrequency = 0;
    int32_t format = kSampleFormatNone;
    void* userData = nullptr;
    // The set the sound joins (null: the system's master set).
    AudioEngineSoundSet* soundSet = nullptr;
    // Only codecs of this sound type are offered the data (0: every codec).
    int32_t codecType = 0;
    // Non-blocking creation: the callback and the loader thread's index (0-4).
    AudioSoundNonBlockingCallback nonBlockingCallback = nullptr;
    int32_t loaderIndex = 0;
    // Files of several sub-sounds (sample banks): the sub-sound the sound is made from, as an index among
    // the exposed ones (38 when out of range).
    int32_t initialSubsound = 0;
    // The inclusion list exposes only the listed sub-sounds of the file, and applies only when its count
    // equals subsoundCount. The list stays the caller's.
    int32_t subsoundCount = 0;
    const int32_t* inclusionList = nullptr;
    int32_t inclusionListCount = 0;
    // The key (a NUL-terminated text) of a bank stored enciphered, or null.
    const char* decryptionKey = nullptr;
};

// Sound state flags.
constexpr uint32_t kSoundStateInUse = 0x4;
// Loading states let through by the entry points.
constexpr int32_t kSoundLoadingReady = 0;
constexpr int32_t kSoundLoadingStreamReady = 7;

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

class AudioEngineSound {
public:
    AudioEngineSound() = default;
    ~AudioEngineSound();
    AudioEngineSound(const AudioEngineSound&) = delete;
    AudioEngineSound& operator=(const AudioEngineSound&) = delete;

    // Builds the sample: format 1-5, channels 1-16, data copied (or zeroed when data is null).
    AudioEngineResult initializeSample(AudioEngineSystem* owner, uint32_t soundMode, int32_t format,
                                       int32_t channelCount, float frequency, const void* data,
                                       uint32_t bytes);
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
    static AudioEngineResult set3dDistances(AudioEngineSound* sound, float minimum, float maximum);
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

    // Runs the report pass twice (a reset pass without a report, then one with) and gives the sum of the
    // categories of mask (bank 0) and secondaryMask (bank 1) and, when detail is not null, every counter;
    // 37 for a null total.
    static AudioEngineResult summariseMemory(AudioEngineSound* sound, uint32_t mask, uint32_t secondaryMask,
                                             uint32_t* total, AudioMemoryUsage* detail);
    // Adds the record and the sample data (category 0x200) and the markers (0x200000).
    AudioEngineResult reportMemory(AudioMemoryUsage* report) const;

    // Frames for a position in a time unit (37 for an unknown unit).
    AudioEngineResult toFrames(uint32_t value, uint32_t unit, uint32_t* frames) const;
    // The position of a frame in a time unit (25 for an unknown unit); bytes by the format's byte rule.
    AudioEngineResult fromFrames(uint32_t frames, uint32_t unit, uint32_t* value) const;
    uint32_t frameBytes() const;
    // Leaves the current set's ring and joins the given one's (none for null).
    void joinSoundSet(AudioEngineSoundSet* set);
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

private:
    // The loop over the whole sample, the loop kind, the dimension and software mixing from the mode.
    void setSampleMode(uint32_t soundMode);
    void renumberMarkers();
    void freeMarkers();
};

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

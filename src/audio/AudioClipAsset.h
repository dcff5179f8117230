#pragma once
// AudioClipAsset (class 83): the sound asset. It holds an encoded file image (Ogg Vorbis, RIFF/WAVE,
// tracker modules) or WAV-wrapped PCM, or a reference to data inside a resource file, or a recording, and
// turns it into an engine sound through the audio manager with a creation mode chosen from its settings.
// It hands out engine channels to the sources that play it, lets scripts read and write its samples as
// floats and persists its settings and data.
//
// Damaged data never reaches a source: the engine refuses it, the failure is reported with the clip's
// instance id and the clip stays without a sound (it plays as silence).
//
// The clip also owns two small formats: the 44-byte RIFF/WAVE header built around raw PCM, and the probe
// that recognises an Ogg Vorbis stream and reads its channel count.

#include "audio-engine/AudioEngineTypes.h"
#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/threads/Mutex.h"
#include "scripting/ScriptMethods.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/NamedAsset.h"

#include <cstdint>

namespace vireo {

class AudioEngineSound;
class AudioSourceComponent;
class ConvertingReader;
class MoviePlayer;
class WebRequest;
struct AudioSoundCreateInfo;

// Sound type codes of the engine's codecs that clips choose creation modes by.
inline constexpr int32_t kSoundTypeUnknown = 0;
inline constexpr int32_t kSoundTypeImpulseModule = 10;
inline constexpr int32_t kSoundTypeModModule = 12;
// Refused by clips (the sound type of MPEG audio here).
inline constexpr int32_t kSoundTypeRefused = 13;
inline constexpr int32_t kSoundTypeOggVorbis = 14;
inline constexpr int32_t kSoundTypeRawPcm = 16;
inline constexpr int32_t kSoundTypeScreamModule = 17;
inline constexpr int32_t kSoundTypeWav = 20;
inline constexpr int32_t kSoundTypeExtendedModule = 21;

// Load types: decoded into a sample at load, kept compressed in memory, streamed.
inline constexpr int32_t kClipLoadDecompress = 0;
inline constexpr int32_t kClipLoadCompressed = 1;
inline constexpr int32_t kClipLoadStream = 2;
inline constexpr int32_t kClipLoaded = 0;
inline constexpr int32_t kClipNotLoaded = 3;

// Creation mode bits the clip combines (the engine's mode bits).
inline constexpr uint32_t kClipModeBase = 0x04008042;
inline constexpr uint32_t kClipModeCompressedSample = 0x200;
inline constexpr uint32_t kClipModeTrackerModule = 0x4000;
inline constexpr uint32_t kClipModeNameIsUtf16 = 0x01000000;
inline constexpr uint32_t kClipModeUnicodeName = 0x10000000;

inline constexpr uint32_t kWavHeaderBytes = 44;
inline constexpr uint32_t kOggProbeMinimumBytes = 40;

// The full-scale factors of the float conversions of getData and setData.
inline constexpr float kPcm8FullScale = 127.0f;
inline constexpr float kPcm16FullScale = 32767.0f;
inline constexpr float kPcm24FullScale = 8388607.0f;
inline constexpr float kPcm32FullScale = 2147483647.0f;

// One engine sound per simultaneously playing stream, with the channel playing it (0: none).
struct AudioClipInstance {
    AudioEngineSound* sound = nullptr;
    AudioEngineChannelHandle channel = 0;
};

class AudioClipAsset : public NamedAsset {
public:
    static constexpr int32_t kClassId = 83;
    static constexpr char kClassName[] = "AudioClip";
    static constexpr int32_t kTransferVersion = 4;

    AudioClipAsset(MemoryLabel label, ObjectCreationMode mode);
    ~AudioClipAsset() override;
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Unless mode bit 2 is set: loadSound.
    void awake(int32_t mode) override;

    bool loadSound();
    void releaseSounds();
    // A paused channel of the clip for the source; 0 when none can be had.
    AudioEngineChannelHandle createChannel(AudioSourceComponent* source);
    AudioEngineChannelHandle getFreeInstanceChannel();
    // A paused channel of the sound, its loop set as the starting source asks.
    AudioEngineChannelHandle launchSound(AudioEngineSound* played);
    void set3D(bool value);
    uint32_t getLengthSamples();
    float getLengthSeconds();
    // Reads or writes count frames from the frame offset as floats (count x channels values).
    void getData(float* out, uint32_t count, uint32_t offset);
    void setData(const float* values, uint32_t count, uint32_t offset);
    bool setFromMemory(const void* bytes, uint32_t length, bool threeD, bool notPooled, int32_t load,
                       bool external, int32_t type, int32_t sampleFormat);
    void setPcmData(int32_t rate, uint32_t byteLength, int32_t channelCount, int32_t bits,
                    const void* samples);
    void attachRecordSound(AudioEngineSound* recordSound);
    // A clip whose samples the script makes: its reader method fills every block the engine reads (32-bit
    // floats, interleaved), its position method hears of every seek.
    bool createFromScript(const char* clipName, int32_t lengthFrames, int32_t channelCount, int32_t rate,
                          bool threeD, bool stream);
    // Captures the runtime domain and looks the two script methods up on the clip's script class.
    void bindScriptCallbacks();
    // A clip fed by a download: its sound type from the argument, else from the address's extension; false
    // (reported) for an unknown or refused type, and for tracker modules streamed while they download.
    bool setStreamSource(WebRequest* source, MoviePlayer* movieSource, bool whileDownloading, bool compressed,
                         int32_t type);
    // Gives the download back (its back link cleared).
    void releaseDownload();
    // After the engine was re-created: loadSound when data holds bytes.
    void reload();
    // True unless a download or movie clip still lacks its sound.
    bool pollReady();
    // A clip fed by a movie's decoded sound (null ends it): 16-bit PCM of the movie's rate and channels,
    // read from the queue the player fills.
    void attachMovie(MoviePlayer* player);
    // Appends decoded movie sound; false, with nothing queued, when the queue would pass 65535 bytes.
    bool queueMoviePcm(const void* bytes, uint32_t length);
    void clearMoviePcm();
    uint32_t queuedMoviePcmBytes();
    // Takes length bytes from the front of the queue; false, with nothing taken, while fewer are queued.
    bool popMoviePcm(void* out, uint32_t length);

    uint32_t getCreationMode() const;
    void fillCreateInfo(AudioSoundCreateInfo& info) const;
    AudioEngineSound* createEngineSound();
    void refreshFormat();
    bool isStream() const;

    // ---- fields in the designed order ----
    int32_t frequency = 0;
    int32_t soundType = kSoundTypeUnknown;
    int32_t format = 0;
    int32_t channels = 0;
    bool is3D = true;
    bool streamNotPooled = false;
    int32_t bitsPerSample = 0;
    DynamicArray<uint8_t> data;
    DynamicArray<uint8_t> pcmQueue;
    Mutex pcmQueueMutex;
    int32_t loadType = kClipLoadDecompress;
    int32_t externalOffset = 0;
    int32_t externalSize = 0;
    String externalPath;
    bool isScriptGenerated = false;
    int32_t scriptLengthSamples = 0;
    bool scriptStream = true;
    ManagedDomain* scriptDomain = nullptr;
    ScriptMethodHandle pcmReaderMethod = {nullptr, false};
    ScriptMethodHandle positionMethod = {nullptr, false};
    bool externalSource = false;
    // The download that supplies the data (a reference is held; it points back to the clip).
    WebRequest* download = nullptr;
    MoviePlayer* movie = nullptr;
    AudioEngineSound* sound = nullptr;
    int32_t loadState = kClipNotLoaded;
    DynamicArray<AudioClipInstance> instances;
    bool streamWhileDownloading = false;
    // The loop of the channel being started (the playing source's).
    bool launchLooping = false;
    bool downloadCompressed = false;

private:
    // The locked region of count frames from offset; false (reported) when the lock fails.
    bool lockFrames(uint32_t offset, uint32_t count, void** first, void** second, uint32_t* firstBytes,
                    uint32_t* secondBytes);
    uint32_t bytesPerFrame() const;
    // The forms of versions 1 to 3, converted to the current fields (older PCM wrapped as RIFF/WAVE).
    void readOlderStoredForm(ConvertingReader& kind);

    static constexpr int32_t kVersionWithoutLoadType = 3;
    static constexpr int32_t kVersionWithLayoutIndex = 2;
};

// A sound type by a file extension (with or without its dot, any case); 0 when unknown.
int32_t soundTypeFromExtension(const String& extension);
bool isSupportedAudioExtension(const char* extension);
// The 44-byte RIFF/WAVE header of byteLength bytes of PCM.
void buildWavHeader(uint8_t* out, uint32_t byteLength, int32_t channels, int32_t rate, int32_t bits);
// True with the channel count for the first page of an Ogg Vorbis stream; false (channels 0) otherwise.
bool probeOggVorbis(const uint8_t* bytes, uint32_t length, int32_t* channels);

Object* createAudioClipObject(MemoryLabel label, ObjectCreationMode mode);
void registerAudioClipClass();

} // namespace vireo

#pragma once
// MoviePlayer: plays one Ogg file with at most one Theora video stream and one Vorbis audio stream, lying
// whole in memory or arriving through a download. Pages are cut with libogg, video decoded with libtheora
// (its older decoding interface) and sound with libvorbis. Each due frame is converted into the owning
// texture's pixel buffer; decoded sound leaves as 16-bit PCM in whole blocks for the clip that an audio
// source plays. The playback clock follows the decoded sound while a channel plays it, and the time
// manager's clock otherwise; late frames are decoded but never shown.
//
// One player is embedded in each movie texture; everything runs on the main thread, once per frame.

#include "audio-engine/AudioEngineTypes.h"

#include <ogg/ogg.h>
#include <theora/theora.h>
#include <vorbis/codec.h>

#include <cstdint>

namespace vireo {

class AudioClipAsset;
class VideoTextureBase;
class WebRequest;

// The bytes of decoded sound the player collects before it hands them to the clip as one block.
inline constexpr int32_t kMovieAudioBufferBytes = 16384;
// The stream block of a movie's clip in frames: short, so that little decoded sound waits in the engine's
// ring (which holds two blocks) ahead of the mix.
inline constexpr uint32_t kMovieDecodeBufferFrames = 4096;
// The bytes a download needs before the player tries to read its headers.
inline constexpr int32_t kMovieStreamOpenBytes = 16384;
// The comment tag whose value is the movie's length in seconds.
inline constexpr char kMovieDurationTag[] = "DURATION";
// The duration before one is known (any value of 0 or less means unknown).
inline constexpr float kMovieDurationUnknown = -1.0f;
// The most the clock moves in one reading without sound to follow: a stall costs one step, not a jump.
inline constexpr double kMovieClockMaxStep = 0.1;
// The bit rate assumed for a video stream that names none.
inline constexpr int32_t kMovieDefaultVideoBitrate = 500000;

class MoviePlayer {
public:
    MoviePlayer();
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // Parses the headers of the Ogg file at data (not copied, kept while the player plays it) and
    // prepares decoding. False, closed, when there is no data, no stream or the headers are damaged.
    bool open(const uint8_t* bytes, int32_t size);
    // Takes the download (one reference held) and opens what it has received; false until 16384 bytes
    // have arrived.
    bool openStream(WebRequest* source);
    void close();
    // Opens again from the first byte (the download's current body, when there is one).
    void rewind();
    // The frame's work while playing: decodes, presents due frames and hands sound to the clip. True when
    // a new frame was written into the texture's buffer.
    bool updateFrame();
    void play();
    void pause();
    // Pauses, empties the clip's queued sound and rewinds.
    void stop();
    void pauseChannel();
    void setLoop(bool value);
    // The channel an audio source plays the movie's clip on (0: none); its mode follows the clip's
    // positioning and the loop.
    void setChannel(AudioEngineChannelHandle handle);
    double getPlaybackTime(bool audioPlaying);
    // The bits per second of the ready streams (the video's 500000 when it names none); 0 when none.
    int32_t getBitrateEstimate() const;
    int32_t getFrameWidth() const;
    int32_t getFrameHeight() const;
    int32_t getAudioRate() const;
    int32_t getAudioChannels() const;
    // The text after "tag=" of the index-th comment that starts so (case-sensitive), or null.
    static const char* findVorbisCommentValue(const vorbis_comment& comment, const char* tag, int32_t index);

    // ---- fields in the designed order ----
    ogg_sync_state syncState;
    ogg_page page;
    ogg_stream_state videoStream;
    theora_info videoInfo;
    theora_comment videoComment;
    theora_state videoDecoder;
    ogg_stream_state audioStream;
    vorbis_info audioInfo;
    vorbis_comment audioComment;
    vorbis_dsp_state audioDsp;
    vorbis_block audioBlock;
    bool clockStarted = false;
    bool videoFrameReady = false;
    double videoFrameTime = 0.0;
    int32_t audioBufferFill = 0;
    bool audioBufferFull = false;
    uint8_t* audioBuffer = nullptr;
    int64_t audioGranule = -1;
    double audioBufferTime = 0.0;
    bool endOfData = false;
    const uint8_t* data = nullptr;
    int32_t dataSize = 0;
    int32_t readPosition = 0;
    double clockBase = 0.0;
    double lastTime = 0.0;
    bool playing = false;
    bool loop = false;
    bool opened = false;
    bool audioReady = false;
    bool audioStreamFound = false;
    bool videoReady = false;
    bool videoStreamFound = false;
    float duration = kMovieDurationUnknown;
    VideoTextureBase* texture = nullptr;
    AudioClipAsset* audioClip = nullptr;
    WebRequest* stream = nullptr;
    AudioEngineChannelHandle channel = 0;
    // The decoded bytes not yet handed to the engine (the block and the clip's queue) at the last decode.
    uint32_t audioPendingBytes = 0;

private:
    int32_t feedChunk();
    void queuePage();
    // Cuts and queues every complete page the sync state holds; false when there was none.
    bool queueUncutPages();
    bool readHeaderPages(int32_t& videoHeaders, int32_t& audioHeaders);
    bool readHeaderPackets(int32_t& videoHeaders, int32_t& audioHeaders);
    void finishOpening();
    bool decodeStep();
    void decodeAudio(bool channelPlaying);
    void writeAudio(float** samples, int32_t frames);
    void decodeVideo(bool channelPlaying);
    bool presentDue(bool channelPlaying);
    // The body of a download, refreshed under its lock (held by the caller).
    void refreshFromStream();
};

} // namespace vireo

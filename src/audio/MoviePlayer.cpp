#include "audio/MoviePlayer.h"

#include "audio-engine/AudioEngineChannel.h"
#include "audio/AudioClipAsset.h"
#include "audio/AudioSourceComponent.h"
#include "audio/VideoTextureBase.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/time/Clock.h"
#include "network/WebRequest.h"
#include "world/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

constexpr MemoryLabel kMovieAudioLabel = kMemLabelAudioComponents;
// Bytes handed to libogg at a time.
constexpr int32_t kMovieChunkBytes = 4096;
// The float-to-16-bit conversion: scale, then round half up (a negative value moves down by one before
// the truncation toward zero, which makes the truncation a floor).
constexpr float kMovieSampleScale = 32767.0f;
constexpr float kMovieSampleRoundingOffset = 0.5f;
constexpr float kMovieSampleNegativeAdjust = 1.0f;
// The frames the engine's stream reads ahead of what it mixed: its ring of two blocks, kept full. The clock
// subtracts these and the bytes still waiting in the player's block and the clip's queue when the sound
// was last decoded, so that it reads the position of the mix rather than of the decoder.
constexpr double kMovieEngineReadAheadFrames = 2.0 * kMovieDecodeBufferFrames;
// The mode bits of a channel's loop and positioning.
constexpr uint32_t kMovieChannelLoopBits = kSoundModeLoopOff | kSoundModeLoopNormal;
constexpr uint32_t kMovieChannelPositionBits = kSoundMode2d | kSoundMode3d;

constexpr char kMovieNoDataText[] = "The movie has no data to open";
constexpr char kMovieTheoraHeaderText[] = "The movie's Theora headers are damaged\n";
constexpr char kMovieVorbisHeaderText[] = "The movie's Vorbis headers are damaged\n";
constexpr char kMovieHeadersCutText[] = "The movie ended while its headers were read\n";

double movieRealtime() {
    const TimeManager* time = getTimeManager();
    return time != nullptr ? time->getRealtimeSinceStartup() : getRealtimeSeconds();
}

double movieFrameTime() {
    const TimeManager* time = getTimeManager();
    return time != nullptr ? time->getTime() : 0.0;
}

// The time source of the clock without sound: the frame time when frames are stepped at a fixed rate (a
// capture), the real time otherwise.
double movieTimeSource() {
    const TimeManager* time = getTimeManager();
    return time != nullptr && time->getCaptureFrameRate() > 0 ? time->getTime() : movieRealtime();
}

int16_t movieSampleToPcm16(float sample) {
    const float scaled = sample * kMovieSampleScale;
    float rounded = scaled + kMovieSampleRoundingOffset;
    if (rounded < 0.0f) {
        rounded -= kMovieSampleNegativeAdjust;
    }
    if (!(rounded < 32768.0f)) {
        return 32767;
    }
    if (!(rounded > -32769.0f)) {
        return -32768;
    }
    return static_cast<int16_t>(std::clamp(static_cast<int32_t>(rounded), -32768, 32767));
}

bool movieScanDuration(const char* text, float& duration) {
    float value = 0.0f;
    if (text != nullptr && std::sscanf(text, "%f", &value) == 1) {
        duration = value;
        return true;
    }
    return false;
}

uint32_t movieLoopMode(uint32_t mode, bool loop) {
    return (mode & ~kMovieChannelLoopBits) | (loop ? kSoundModeLoopNormal : kSoundModeLoopOff);
}

} // namespace

MoviePlayer::MoviePlayer() {
    audioBuffer = static_cast<uint8_t*>(VIREO_MALLOC_ALIGNED(kMovieAudioLabel, kMovieAudioBufferBytes, 4));
    ogg_sync_init(&syncState);
}

MoviePlayer::~MoviePlayer() {
    close();
    if (audioClip != nullptr && audioClip->movie == this) {
        audioClip->attachMovie(nullptr);
    }
    VIREO_FREE(kMovieAudioLabel, audioBuffer);
    ogg_sync_clear(&syncState);
    if (stream != nullptr) {
        stream->release();
        stream = nullptr;
    }
}

// ---- opening ----

int32_t MoviePlayer::feedChunk() {
    char* area = ogg_sync_buffer(&syncState, kMovieChunkBytes);
    const int32_t count = data != nullptr ? std::min(dataSize - readPosition, kMovieChunkBytes) : 0;
    if (count > 0 && area != nullptr) {
        std::memcpy(area, data + readPosition, static_cast<size_t>(count));
    }
    ogg_sync_wrote(&syncState, std::max(count, 0));
    readPosition += std::max(count, 0);
    return std::max(count, 0);
}

bool MoviePlayer::queueUncutPages() {
    bool any = false;
    while (ogg_sync_pageout(&syncState, &page) > 0) {
        queuePage();
        any = true;
    }
    return any;
}

void MoviePlayer::queuePage() {
    if (videoStreamFound) {
        ogg_stream_pagein(&videoStream, &page);
    }
    if (audioStreamFound) {
        ogg_stream_pagein(&audioStream, &page);
    }
}

bool MoviePlayer::readHeaderPages(int32_t& videoHeaders, int32_t& audioHeaders) {
    readPosition = 0;
    for (;;) {
        if (feedChunk() == 0) {
            return false;
        }
        while (ogg_sync_pageout(&syncState, &page) > 0) {
            if (!ogg_page_bos(&page)) {
                queuePage();
                return true;
            }
            ogg_stream_state trial;
            ogg_packet packet;
            if (ogg_stream_init(&trial, ogg_page_serialno(&page)) != 0) {
                return false;
            }
            if (ogg_stream_pagein(&trial, &page) != 0 || ogg_stream_packetout(&trial, &packet) != 1) {
                ogg_stream_clear(&trial);
                return false;
            }
            if (!videoStreamFound && theora_decode_header(&videoInfo, &videoComment, &packet) >= 0) {
                videoStream = trial;
                videoHeaders = 1;
                videoStreamFound = true;
            } else if (!audioStreamFound &&
                       vorbis_synthesis_headerin(&audioInfo, &audioComment, &packet) >= 0) {
                audioStream = trial;
                audioHeaders = 1;
                audioStreamFound = true;
            } else {
                // Other logical streams, and further Theora or Vorbis streams, are not played.
                ogg_stream_clear(&trial);
            }
        }
    }
}

bool MoviePlayer::readHeaderPackets(int32_t& videoHeaders, int32_t& audioHeaders) {
    ogg_packet packet;
    while ((videoStreamFound && videoHeaders < 3) || (audioStreamFound && audioHeaders < 3)) {
        while (videoStreamFound && videoHeaders < 3) {
            const int result = ogg_stream_packetout(&videoStream, &packet);
            if (result == 0) {
                break;
            }
            if (result < 0 || theora_decode_header(&videoInfo, &videoComment, &packet) != 0) {
                logPrintf(kMovieTheoraHeaderText);
                return false;
            }
            ++videoHeaders;
        }
        while (audioStreamFound && audioHeaders < 3) {
            const int result = ogg_stream_packetout(&audioStream, &packet);
            if (result == 0) {
                break;
            }
            if (result < 0 || vorbis_synthesis_headerin(&audioInfo, &audioComment, &packet) != 0) {
                logPrintf(kMovieVorbisHeaderText);
                return false;
            }
            ++audioHeaders;
        }
        if (ogg_sync_pageout(&syncState, &page) > 0) {
            queuePage();
        } else if (feedChunk() == 0) {
            std::fputs(kMovieHeadersCutText, stderr);
            return false;
        }
    }
    return true;
}

void MoviePlayer::finishOpening() {
    if (videoStreamFound) {
        theora_decode_init(&videoDecoder, &videoInfo);
        char tag[sizeof(kMovieDurationTag)];
        std::memcpy(tag, kMovieDurationTag, sizeof(tag));
        movieScanDuration(theora_comment_query(&videoComment, tag, 0), duration);
        videoReady = true;
    } else {
        theora_comment_clear(&videoComment);
        theora_info_clear(&videoInfo);
    }
    if (audioStreamFound) {
        vorbis_synthesis_init(&audioDsp, &audioInfo);
        vorbis_block_init(&audioDsp, &audioBlock);
        movieScanDuration(findVorbisCommentValue(audioComment, kMovieDurationTag, 0), duration);
        audioReady = true;
    } else {
        vorbis_comment_clear(&audioComment);
        vorbis_info_clear(&audioInfo);
    }
}

bool MoviePlayer::open(const uint8_t* bytes, int32_t size) {
    close();
    // Bytes of an earlier file (a damaged one among them) must not run into this one's pages.
    ogg_sync_reset(&syncState);
    if (bytes == nullptr) {
        VIREO_REPORT_ERROR(kMovieNoDataText);
        return false;
    }
    theora_info_init(&videoInfo);
    theora_comment_init(&videoComment);
    vorbis_info_init(&audioInfo);
    vorbis_comment_init(&audioComment);
    data = bytes;
    dataSize = size;
    opened = true;
    int32_t videoHeaders = 0;
    int32_t audioHeaders = 0;
    if (!readHeaderPages(videoHeaders, audioHeaders) || !readHeaderPackets(videoHeaders, audioHeaders)) {
        close();
        return false;
    }
    finishOpening();
    videoFrameTime = lastTime = audioBufferTime = 0.0;
    clockStarted = videoFrameReady = audioBufferFull = endOfData = false;
    audioBufferFill = 0;
    audioGranule = -1;
    if (audioClip != nullptr && channel == 0) {
        audioClip->set3D(false);
        audioClip->attachMovie(this);
        return audioClip->pollReady();
    }
    return true;
}

bool MoviePlayer::openStream(WebRequest* source) {
    if (source != stream) {
        if (stream != nullptr) {
            stream->release();
        }
        stream = source;
        if (stream != nullptr) {
            stream->addReference();
        }
    }
    if (stream == nullptr) {
        return false;
    }
    stream->lockBody();
    if (stream->sizeNoWait() < static_cast<uint64_t>(kMovieStreamOpenBytes)) {
        stream->unlockBody();
        return false;
    }
    refreshFromStream();
    const bool result = open(data, dataSize);
    stream->unlockBody();
    return result;
}

void MoviePlayer::refreshFromStream() {
    data = stream->dataNoWait();
    // The player reads 32-bit offsets: a body past 2 GiB is played up to there.
    dataSize = static_cast<int32_t>(std::min<uint64_t>(stream->sizeNoWait(), INT32_MAX));
}

void MoviePlayer::close() {
    if (opened) {
        if (audioReady) {
            vorbis_block_clear(&audioBlock);
            vorbis_dsp_clear(&audioDsp);
        }
        if (audioStreamFound) {
            ogg_stream_clear(&audioStream);
        }
        if (videoReady) {
            theora_clear(&videoDecoder);
        }
        if (videoStreamFound) {
            ogg_stream_clear(&videoStream);
        }
        // Records cleared when a stream was missing are empty again, so clearing them twice is harmless.
        vorbis_comment_clear(&audioComment);
        vorbis_info_clear(&audioInfo);
        theora_comment_clear(&videoComment);
        theora_info_clear(&videoInfo);
    }
    opened = false;
    audioReady = audioStreamFound = videoReady = videoStreamFound = false;
}

void MoviePlayer::rewind() {
    close();
    ogg_sync_reset(&syncState);
    if (stream != nullptr) {
        stream->lockBody();
        refreshFromStream();
    }
    open(data, dataSize);
    if (stream != nullptr) {
        stream->unlockBody();
    }
    clockBase = movieFrameTime();
}

const char* MoviePlayer::findVorbisCommentValue(const vorbis_comment& comment, const char* tag,
                                                int32_t index) {
    const size_t tagLength = std::strlen(tag);
    int32_t found = 0;
    for (int i = 0; i < comment.comments; ++i) {
        const char* entry = comment.user_comments[i];
        if (entry == nullptr || comment.comment_lengths[i] < static_cast<int>(tagLength + 1)) {
            continue;
        }
        if (std::strncmp(entry, tag, tagLength) == 0 && entry[tagLength] == '=') {
            if (found++ == index) {
                return entry + tagLength + 1;
            }
        }
    }
    return nullptr;
}

// ---- decoding ----

void MoviePlayer::writeAudio(float** samples, int32_t frames) {
    const int32_t channelCount = audioInfo.channels;
    const int32_t room = ((kMovieAudioBufferBytes - audioBufferFill) / 2) / channelCount;
    const int32_t count = std::min(frames, room);
    auto* out = reinterpret_cast<int16_t*>(audioBuffer) + audioBufferFill / 2;
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t c = 0; c < channelCount; ++c) {
            *out++ = movieSampleToPcm16(samples[c][i]);
        }
    }
    vorbis_synthesis_read(&audioDsp, count);
    audioBufferFill += count * channelCount * 2;
    // A block holds whole frames: with 3, 5, 6 or 7 channels 16384 bytes are never reached exactly, so the
    // block is full once no further frame fits.
    audioBufferFull = kMovieAudioBufferBytes - audioBufferFill < channelCount * 2;
    if (audioDsp.granulepos >= 0) {
        audioGranule = audioDsp.granulepos - frames + count;
    } else {
        audioGranule += count;
    }
    audioBufferTime = movieRealtime() - clockBase;
    audioPendingBytes = audioBufferFill + (audioClip != nullptr ? audioClip->queuedMoviePcmBytes() : 0);
}

void MoviePlayer::decodeAudio(bool channelPlaying) {
    while (audioReady && channelPlaying && !audioBufferFull) {
        float** samples = nullptr;
        const int frames = vorbis_synthesis_pcmout(&audioDsp, &samples);
        if (frames > 0) {
            writeAudio(samples, frames);
            continue;
        }
        ogg_packet packet;
        if (ogg_stream_packetout(&audioStream, &packet) <= 0) {
            return;
        }
        if (vorbis_synthesis(&audioBlock, &packet) == 0) {
            vorbis_synthesis_blockin(&audioDsp, &audioBlock);
        }
    }
}

void MoviePlayer::decodeVideo(bool channelPlaying) {
    while (videoReady && !videoFrameReady) {
        ogg_packet packet;
        if (ogg_stream_packetout(&videoStream, &packet) <= 0) {
            return;
        }
        const int decoded = theora_decode_packetin(&videoDecoder, &packet);
        // The time a frame starts to show (the granule's time is the time it ends).
        videoFrameTime = static_cast<double>(theora_granule_frame(&videoDecoder, videoDecoder.granulepos)) *
                         videoInfo.fps_denominator / videoInfo.fps_numerator;
        // A frame whose time has passed is decoded (later frames build on it) but never shown.
        if (decoded == 0 && getPlaybackTime(channelPlaying) <= videoFrameTime) {
            videoFrameReady = true;
        }
    }
}

bool MoviePlayer::presentDue(bool channelPlaying) {
    if (audioReady && channelPlaying && audioBufferFull && audioClip != nullptr &&
        audioClip->queueMoviePcm(audioBuffer, static_cast<uint32_t>(audioBufferFill))) {
        audioBufferFill = 0;
        audioBufferFull = false;
    }
    if (!videoFrameReady || getPlaybackTime(channelPlaying) < videoFrameTime) {
        return false;
    }
    yuv_buffer planes;
    if (texture != nullptr && texture->getPixelBuffer() != nullptr &&
        theora_decode_YUVout(&videoDecoder, &planes) == 0) {
        YuvFrame frame;
        frame.y = planes.y;
        frame.u = planes.u;
        frame.v = planes.v;
        frame.width = static_cast<int32_t>(videoInfo.frame_width);
        frame.height = static_cast<int32_t>(videoInfo.frame_height);
        frame.yStride = planes.y_stride;
        frame.chromaStride = planes.uv_stride;
        frame.offsetX = static_cast<int32_t>(videoInfo.offset_x);
        frame.offsetY = static_cast<int32_t>(videoInfo.offset_y);
        frame.chromaStep = 1;
        texture->convertYuv420ToRgb(frame);
    }
    videoFrameReady = false;
    return true;
}

bool MoviePlayer::decodeStep() {
    if (data == nullptr && !audioReady && !videoReady) {
        return false;
    }
    bool channelPlaying = false;
    if (audioClip != nullptr && channel != 0) {
        uint8_t isPlaying = 0;
        channelPlaying =
            AudioEngineChannel::isPlaying(channel, &isPlaying) == kAudioResultOk && isPlaying != 0;
    }
    bool presented = false;
    for (;;) {
        decodeAudio(channelPlaying);
        decodeVideo(channelPlaying);
        const bool audioNeedsData = audioReady && channelPlaying && !audioBufferFull;
        const bool videoNeedsData = videoReady && !videoFrameReady;
        if (!videoFrameReady && !(audioBufferFull && channelPlaying) && readPosition >= dataSize) {
            // Every byte was handed over, but pages may still wait in the sync state uncut (a small movie
            // is read whole while its headers are looked for): the movie ends only once none is left.
            if (queueUncutPages()) {
                continue;
            }
            endOfData = true;
            return false;
        }
        if (videoNeedsData || audioNeedsData) {
            feedChunk();
            while (ogg_sync_pageout(&syncState, &page) > 0) {
                queuePage();
                endOfData = false;
            }
        }
        if (clockStarted) {
            presented = presentDue(channelPlaying) || presented;
            const bool audioStillNeeds = audioReady && channelPlaying && !audioBufferFull;
            // Sound that waits for bytes not there yet (the end of the data, or of what a download has
            // brought so far) waits for the next frame: looping on here would never end.
            if ((!audioStillNeeds && (videoFrameReady || !videoReady)) || readPosition >= dataSize) {
                return presented;
            }
        } else if ((!videoNeedsData && !audioNeedsData) || readPosition >= dataSize) {
            // The base is read from the source the clock without sound reads: in a run with a fixed frame
            // step a base from the wall clock would put the first reading at the distance between the two,
            // and the frame shown would depend on how fast the run happened to go. The clock with sound
            // only uses differences of real time, which no base changes.
            clockBase = movieTimeSource();
            lastTime = 0.0;
            clockStarted = true;
        }
        if (presented) {
            return true;
        }
    }
}

// ---- the clock ----

double MoviePlayer::getPlaybackTime(bool audioPlaying) {
    // A clock that has not started reads 0, with or without sound: frames decoded while the buffers are
    // primed are not late, and the time source's distance to the old base is no step to catch up on.
    if (!clockStarted) {
        return 0.0;
    }
    if (audioReady && audioPlaying) {
        const double now = movieRealtime() - clockBase;
        const double rate = static_cast<double>(audioInfo.rate);
        const double latency =
            kMovieEngineReadAheadFrames / rate + audioPendingBytes / (2.0 * rate * audioInfo.channels);
        lastTime =
            (now - audioBufferTime) + std::max(static_cast<double>(audioGranule) / rate, 0.0) - latency;
        return lastTime;
    }
    const double now = movieTimeSource() - clockBase;
    if (now > lastTime + kMovieClockMaxStep || now < lastTime) {
        clockBase += now - lastTime - kMovieClockMaxStep;
        lastTime += kMovieClockMaxStep;
    } else {
        lastTime = now;
    }
    return lastTime;
}

// ---- the frame ----

bool MoviePlayer::updateFrame() {
    if (!videoReady && !audioReady) {
        return false;
    }
    bool result = false;
    if (playing) {
        if (stream != nullptr) {
            stream->lockBody();
            refreshFromStream();
        }
        const bool presented = decodeStep();
        result = presented && texture != nullptr && texture->getPixelBuffer() != nullptr;
        bool ended = endOfData;
        if (stream != nullptr) {
            stream->unlockBody();
            // The end of what has arrived is the end only once the download is done.
            ended = ended && stream->isDone();
        }
        if (ended) {
            if (loop) {
                rewind();
            } else {
                playing = false;
                if (channel != 0) {
                    pauseChannel();
                    if (audioClip != nullptr) {
                        audioClip->clearMoviePcm();
                    }
                }
            }
        }
    }
    return result;
}

void MoviePlayer::play() {
    playing = true;
    if (audioClip != nullptr && channel != 0) {
        AudioEngineChannel::setPaused(channel, false);
    }
}

void MoviePlayer::pause() {
    playing = false;
    pauseChannel();
}

void MoviePlayer::stop() {
    playing = false;
    if (audioClip != nullptr && channel != 0) {
        audioClip->clearMoviePcm();
        pauseChannel();
    }
    rewind();
}

void MoviePlayer::pauseChannel() {
    if (channel == 0) {
        return;
    }
    // The source that plays the channel pauses itself, so that its own state follows.
    if (AudioSourceComponent* source = findSourceOfChannel(channel)) {
        source->pause();
        return;
    }
    AudioEngineChannel::setPaused(channel, true);
}

void MoviePlayer::setLoop(bool value) {
    loop = value;
    uint32_t mode = 0;
    if (channel != 0 && AudioEngineChannel::getMode(channel, &mode) == kAudioResultOk) {
        AudioEngineChannel::setMode(channel, movieLoopMode(mode, loop));
    }
}

void MoviePlayer::setChannel(AudioEngineChannelHandle handle) {
    channel = handle;
    uint32_t mode = 0;
    if (channel == 0 || AudioEngineChannel::getMode(channel, &mode) != kAudioResultOk) {
        return;
    }
    const bool positional = audioClip != nullptr && audioClip->is3D;
    mode = (mode & ~kMovieChannelPositionBits) | (positional ? kSoundMode3d : kSoundMode2d);
    AudioEngineChannel::setMode(channel, movieLoopMode(mode, loop));
}

// ---- what the movie holds ----

int32_t MoviePlayer::getBitrateEstimate() const {
    int32_t bitrate = 0;
    if (videoReady) {
        bitrate = videoInfo.target_bitrate != 0 ? videoInfo.target_bitrate : kMovieDefaultVideoBitrate;
    }
    if (audioReady) {
        if (audioInfo.bitrate_nominal > 0) {
            bitrate += static_cast<int32_t>(audioInfo.bitrate_nominal);
        } else if (audioInfo.bitrate_upper > 0) {
            bitrate += static_cast<int32_t>(audioInfo.bitrate_upper);
        }
    }
    return bitrate;
}

int32_t MoviePlayer::getFrameWidth() const {
    return videoReady ? static_cast<int32_t>(videoInfo.frame_width) : 0;
}

int32_t MoviePlayer::getFrameHeight() const {
    return videoReady ? static_cast<int32_t>(videoInfo.frame_height) : 0;
}

int32_t MoviePlayer::getAudioRate() const {
    return audioReady ? static_cast<int32_t>(audioInfo.rate) : 0;
}

int32_t MoviePlayer::getAudioChannels() const {
    return audioReady ? audioInfo.channels : 0;
}

} // namespace vireo

// Audio clips fed by a download: the clip keeps the download, and its engine sound reads the body through
// four file callbacks that look at the bytes received so far under the body's lock (the buffer moves as
// it grows). A clip that does not stream while downloading makes its sound once the download is done.
// Audio clips fed by a movie: the player queues its decoded sound, and the clip's stream takes it from the
// queue under the queue's lock.

#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio/AudioClipAsset.h"
#include "audio/AudioManager.h"
#include "audio/MoviePlayer.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/paths/PathUtilities.h"
#include "core/strings/StringUtilities.h"
#include "network/WebRequest.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// The mode bits of a sound read from a download (the engine's bits of the clip modes, AudioClipAsset.h).
constexpr uint32_t kDownloadModeBase = 0x04000042;
constexpr uint32_t kDownloadModeRefusedTypeTiming = 0x8000;
constexpr uint32_t kDownloadModeOtherTypes = 0x02000000;
constexpr uint32_t kDownloadModeTrackerTiming = 0x4000;
// A size the engine reads as unknown: the stream reads on until the data ends.
constexpr uint32_t kDownloadUnknownSize = 0xFFFFFFFFu;
constexpr int32_t kDownloadQueueReserve = 65536;
// The most decoded movie sound the queue holds.
constexpr uint32_t kMoviePcmQueueLimit = 65535;
// The modes of a movie clip's stream: host-defined, software, streamed, looping, and its positioning.
constexpr uint32_t kMovieSoundMode2d = 0x060004CA;
constexpr uint32_t kMovieSoundMode3d = 0x060004D2;

// The engine's read of a movie clip's stream: the queued sound, or not ready while too little is queued.
AudioEngineResult movieSoundReadCallback(AudioEngineSound* sound, const void* buffer, uint32_t length) {
    void* owner = nullptr;
    if (AudioEngineSound::getUserData(sound, &owner) != kAudioResultOk || owner == nullptr) {
        return kAudioResultNotReady;
    }
    auto* clip = static_cast<AudioClipAsset*>(owner);
    if (clip->popMoviePcm(const_cast<void*>(buffer), length)) {
        return kAudioResultOk;
    }
    // The engine's reader does not wait: what the queue cannot give yet plays as silence, never as the
    // stale bytes the buffer held.
    std::memset(const_cast<void*>(buffer), 0, length);
    return kAudioResultNotReady;
}

// One open reader of a download's body.
struct DownloadFileHandle {
    WebRequest* download = nullptr;
    uint32_t position = 0;
    uint32_t size = 0;
};

// The file size of a download: its whole body once done; while it runs, the bytes received over the
// fraction received (unknown while the server has sent no length, which leaves the fraction at 0).
uint32_t downloadFileSize(WebRequest& download, uint32_t received) {
    if (download.isTransferFinished()) {
        return received;
    }
    const float progress = download.getReceiveProgress();
    if (!(progress > 0.0f)) {
        return kDownloadUnknownSize;
    }
    const double size = static_cast<double>(received) / static_cast<double>(progress);
    return size >= static_cast<double>(kDownloadUnknownSize) ? kDownloadUnknownSize
                                                             : static_cast<uint32_t>(size);
}

// The bytes of the body the engine's 32-bit file view can reach: a body past 4 GiB shows its first 4 GiB.
uint32_t downloadFileArrived(const WebRequest& download) {
    return static_cast<uint32_t>(std::min<uint64_t>(download.sizeNoWait(), UINT32_MAX));
}

AudioEngineResult downloadFileOpen(const char* name, int32_t, uint32_t* fileSize, void** handle, void**) {
    if (name == nullptr || fileSize == nullptr || handle == nullptr) {
        return kAudioResultInvalidParameter;
    }
    // The name the clip hands the engine is the download itself.
    auto* download = reinterpret_cast<WebRequest*>(const_cast<char*>(name));
    download->lockBody();
    const uint32_t received = downloadFileArrived(*download);
    if (received == 0) {
        download->unlockBody();
        return kAudioResultNotReady;
    }
    auto* record = VIREO_NEW(DownloadFileHandle, kMemLabelAudioComponents);
    record->download = download;
    record->size = downloadFileSize(*download, received);
    download->unlockBody();
    *fileSize = record->size;
    *handle = record;
    return kAudioResultOk;
}

AudioEngineResult downloadFileClose(void* handle, void*) {
    if (handle == nullptr) {
        return kAudioResultInvalidParameter;
    }
    VIREO_DELETE(static_cast<DownloadFileHandle*>(handle), kMemLabelAudioComponents);
    return kAudioResultOk;
}

AudioEngineResult downloadFileRead(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead, void*) {
    if (handle == nullptr || bytesRead == nullptr) {
        return kAudioResultInvalidParameter;
    }
    auto* record = static_cast<DownloadFileHandle*>(handle);
    WebRequest& download = *record->download;
    *bytesRead = 0;
    download.lockBody();
    const uint32_t arrived = downloadFileArrived(download);
    const bool finished = download.isTransferFinished();
    if (arrived < record->position || (arrived == record->position && !finished && size != 0)) {
        // The bytes at the position have not arrived yet: the stream asks again later.
        download.unlockBody();
        return kAudioResultNotReady;
    }
    const uint32_t count = std::min(size, arrived - record->position);
    if (count != 0) {
        std::memcpy(buffer, download.dataNoWait() + record->position, count);
    }
    download.unlockBody();
    record->position += count;
    *bytesRead = count;
    return count < size ? kAudioResultEndOfFile : kAudioResultOk;
}

AudioEngineResult downloadFileSeek(void* handle, uint32_t position, void*) {
    if (handle == nullptr) {
        return kAudioResultInvalidParameter;
    }
    auto* record = static_cast<DownloadFileHandle*>(handle);
    WebRequest& download = *record->download;
    download.lockBody();
    const uint32_t arrived = downloadFileArrived(download);
    download.unlockBody();
    if (position > arrived || position > record->size) {
        return kAudioResultCannotSeek;
    }
    record->position = position;
    return kAudioResultOk;
}

// The extension of an address's path: the text after the last dot of its last segment, before any query
// or fragment.
String downloadExtension(const char* url) {
    std::string_view text(url != nullptr ? url : "");
    text = text.substr(0, text.find_first_of("?#"));
    const size_t slash = text.find_last_of('/');
    const std::string_view last = slash == std::string_view::npos ? text : text.substr(slash + 1);
    const size_t dot = last.find_last_of('.');
    return dot == std::string_view::npos ? String() : String(last.substr(dot + 1));
}

bool isTrackerModuleType(int32_t type) {
    return type == kSoundTypeImpulseModule || type == kSoundTypeModModule || type == kSoundTypeScreamModule ||
           type == kSoundTypeExtendedModule;
}

} // namespace

AudioEngineSound* AudioManager::createStreamFromCallbacks(WebRequest* source, bool threeD, int32_t type,
                                                          int32_t sampleFormat, int32_t rate,
                                                          int32_t channelCount, bool stream,
                                                          bool compressed) {
    AudioSoundCreateInfo info;
    info.channels = channelCount;
    info.defaultFrequency = rate;
    info.format = sampleFormat;
    info.userData = source;
    info.codecType = type;
    info.fileOpen = downloadFileOpen;
    info.fileClose = downloadFileClose;
    info.fileRead = downloadFileRead;
    info.fileSeek = downloadFileSeek;
    uint32_t mode = type == kSoundTypeRefused ? kDownloadModeRefusedTypeTiming : kDownloadModeOtherTypes;
    mode |= threeD ? kSoundMode3d : kSoundMode2d;
    mode |= kDownloadModeBase;
    if (type == kSoundTypeRawPcm) {
        mode |= kSoundModeRawData;
    }
    mode |= stream ? kSoundModeStream : compressed ? kClipModeCompressedSample : kSoundModeDecodeToSample;
    if (type == kSoundTypeRefused && !stream) {
        mode |= kDownloadModeTrackerTiming;
    }
    // The name argument carries the download object, which the download callbacks open.
    return createSoundAsGiven(source, info, mode);
}

bool AudioClipAsset::setStreamSource(WebRequest* source, MoviePlayer* movieSource, bool whileDownloading,
                                     bool compressed, int32_t type) {
    if (source != nullptr) {
        const String extension = downloadExtension(source->getUrl());
        const int32_t chosen = type != kSoundTypeUnknown ? type : soundTypeFromExtension(extension);
        String problem;
        if (chosen == kSoundTypeUnknown) {
            formatString(problem,
                         "The audio type of '%s' is not known: name it, or give the address an extension",
                         source->getUrl());
        } else if (whileDownloading && isTrackerModuleType(chosen)) {
            formatString(problem, "The tracker module '%s' cannot play while it downloads", source->getUrl());
        } else if (chosen == kSoundTypeRefused) {
            formatString(problem, "Audio files of the type '%s' are not supported", extension.c_str());
        }
        if (!problem.empty()) {
            VIREO_REPORT(problem.c_str(), kDiagnosticError, getInstanceId());
            return false;
        }
        soundType = chosen;
        if (download != nullptr && download != source) {
            download->streamingReader = nullptr;
            download->release();
            download = nullptr;
        }
        if (download == nullptr) {
            source->addReference();
            download = source;
        }
        download->streamingReader = this;
        externalSource = true;
        streamWhileDownloading = whileDownloading;
        downloadCompressed = compressed;
        {
            MutexLock hold(pcmQueueMutex);
            pcmQueue.reserve(kDownloadQueueReserve);
        }
        loadSound();
    }
    movie = movieSource;
    if (movie != nullptr) {
        externalSource = true;
        loadSound();
    }
    return true;
}

AudioEngineSound* AudioManager::createSoundFromMovie(AudioClipAsset* clip, bool threeD) {
    const MoviePlayer* player = clip->movie;
    AudioSoundCreateInfo info;
    const double bytes = 2.0 * static_cast<double>(player->duration) * clip->frequency * clip->channels *
                         (clip->bitsPerSample / 8);
    info.length = player->duration < 0.0f || !(bytes < static_cast<double>(UINT32_MAX))
                      ? UINT32_MAX
                      : static_cast<uint32_t>(bytes);
    info.format = kSampleFormatPcm16;
    info.defaultFrequency = clip->frequency;
    info.channels = clip->channels;
    info.userData = clip;
    info.readCallback = movieSoundReadCallback;
    info.decodeBufferFrames = kMovieDecodeBufferFrames;
    AudioEngineSound* created = createSound(nullptr, info, threeD ? kMovieSoundMode3d : kMovieSoundMode2d);
    if (created != nullptr) {
        AudioEngineSound::setMode(created, kSoundModeLoopOff);
    }
    return created;
}

void AudioClipAsset::attachMovie(MoviePlayer* player) {
    movie = player;
    if (movie == nullptr) {
        return;
    }
    releaseDownload();
    externalSource = true;
    channels = movie->getAudioChannels();
    frequency = movie->getAudioRate();
    format = kSampleFormatPcm16;
    soundType = kSoundTypeRawPcm;
    bitsPerSample = 16;
    loadState = kClipNotLoaded;
}

bool AudioClipAsset::queueMoviePcm(const void* bytes, uint32_t length) {
    MutexLock hold(pcmQueueMutex);
    if (pcmQueue.size() + length > kMoviePcmQueueLimit) {
        return false;
    }
    const size_t queued = pcmQueue.size();
    pcmQueue.resize(queued + length);
    std::memcpy(pcmQueue.data() + queued, bytes, length);
    return true;
}

void AudioClipAsset::clearMoviePcm() {
    MutexLock hold(pcmQueueMutex);
    pcmQueue.clear();
}

uint32_t AudioClipAsset::queuedMoviePcmBytes() {
    MutexLock hold(pcmQueueMutex);
    return static_cast<uint32_t>(pcmQueue.size());
}

bool AudioClipAsset::popMoviePcm(void* out, uint32_t length) {
    MutexLock hold(pcmQueueMutex);
    if (pcmQueue.size() < length) {
        return false;
    }
    std::memcpy(out, pcmQueue.data(), length);
    std::memmove(pcmQueue.data(), pcmQueue.data() + length, pcmQueue.size() - length);
    pcmQueue.resize(pcmQueue.size() - length);
    return true;
}

void AudioClipAsset::releaseDownload() {
    if (download != nullptr) {
        download->streamingReader = nullptr;
        download->release();
        download = nullptr;
    }
}

} // namespace vireo

/*
 * Runs a movie player behind a texture: the player reads either the stored bytes or a download,
 * decodes into the pixel buffer of the base, and the buffer is then uploaded. The usual path is
 * load, awake, openMovie, play, then update once a frame. Opening may fail while a download is
 * still short, so play and isReadyToPlay try again, and the other operations do nothing until
 * hasStream is true. The sound clip is kept as an instance id and looked up again before use,
 * because the player holds a bare pointer to it.
 */
#include "audio/MovieTextureAsset.h"

#include "audio/AudioClipAsset.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIdMap.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "network/WebRequest.h"
#include "serialize/ObjectReferenceTransfers.h"

#include <type_traits>

namespace vireo {

namespace {

constexpr char kMovieClipTypeName[] = "PPtr<AudioClip>";
// Stored fields: the clip reference is remapped (0x10); the movie bytes and colour space are plain data (1).
constexpr uint32_t kMovieClipReferenceFlags = 0x10;
constexpr uint32_t kMovieDataFlags = 1;
constexpr int32_t kMovieWrapClamp = 1;

// A remapping pass deals with object references, and raw bytes hold none, so it skips them. Other
// passes handle the count first, then the block, then the alignment.
template <typename Kind> void movieTransferData(Kind& kind, DynamicArray<uint8_t>& bytes) {
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)kind;
        (void)bytes;
    } else {
        uint32_t count = static_cast<uint32_t>(bytes.size());
        kind.transferDataBlockSize(count, "movieData", kMovieDataFlags);
        // The resize must come after the count is read and before data() is taken, since it may
        // move the storage.
        if constexpr (Kind::kIsReading) {
            bytes.resizeUninitialized(count);
        }
        kind.transferDataBlockBytes(count, bytes.data());
        kind.align();
    }
}

} // namespace

MovieTextureAsset::MovieTextureAsset(MemoryLabel label, ObjectCreationMode mode)
    : VideoTextureBase(label, mode), movieData(label) {
    player.texture = this;
    player.audioClip = getAudioClip();
    settings.wrapMode = kMovieWrapClamp;
}

MovieTextureAsset::~MovieTextureAsset() {
    // The clip may have gone first: the player lets go only of one that still lives.
    player.audioClip = getAudioClip();
    // Gives back the reference that setDownloadStream took.
    if (downloadStream != nullptr) {
        downloadStream->release();
        downloadStream = nullptr;
    }
}

// The order of the calls is the stored layout. The loop flag passes through a local because it
// belongs to the player; a writing pass sets the same value back.
template <typename Kind> void MovieTextureAsset::transfer(Kind& kind) {
    Texture::transfer(kind);
    bool loop = player.loop;
    kind.transfer(loop, "loop");
    kind.align();
    // The loop holds at once, before any play.
    player.setLoop(loop);
    transferObjectReferenceField(kind, audioClipRef, "audioClip", kMovieClipTypeName,
                                 kMovieClipReferenceFlags);
    movieTransferData(kind, movieData);
    kind.transfer(colorSpaceFlag, "colorSpace", kMovieDataFlags);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(MovieTextureAsset, MovieTextureAsset::kClassName);

AudioClipAsset* MovieTextureAsset::getAudioClip() const {
    return static_cast<AudioClipAsset*>(audioClipRef.resolveChecked(AudioClipAsset::kClassId));
}

// The clip is linked before the movie opens, so the player already has it when open or openStream
// runs.
void MovieTextureAsset::awake(int32_t) {
    if (AudioClipAsset* clip = getAudioClip()) {
        clip->attachMovie(&player);
        player.audioClip = clip;
    }
    openMovie();
}

// A download wins over stored bytes. False means no stream yet, in which case the frame size is
// unknown and no buffer is made.
bool MovieTextureAsset::openMovie() {
    if (downloadStream != nullptr) {
        player.openStream(downloadStream);
    } else {
        player.open(movieData.data(), static_cast<int32_t>(movieData.size()));
    }
    if (hasStream()) {
        allocatePixelBuffer(player.getFrameWidth(), player.getFrameHeight());
    }
    return hasStream();
}

// The new source is referenced before the old one is released, so passing the current download
// again cannot drop its last reference. Nothing is opened here.
void MovieTextureAsset::setDownloadStream(WebRequest* source) {
    if (source != nullptr) {
        source->addReference();
    }
    if (downloadStream != nullptr) {
        downloadStream->release();
    }
    downloadStream = source;
    // Cleared first, so a null source or a failed creation leaves no clip from the previous movie.
    audioClipRef.instanceId = 0;
    if (downloadStream != nullptr) {
        Object* object = produceObject(AudioClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered);
        if (object != nullptr) {
            object->reset();
            audioClipRef.instanceId = object->getInstanceId();
            static_cast<AudioClipAsset*>(object)->setStreamSource(nullptr, &player, false, false, 0);
        }
    }
    player.audioClip = getAudioClip();
}

void MovieTextureAsset::play() {
    if (!hasStream()) {
        openMovie();
    }
    if (!hasStream()) {
        return;
    }
    player.play();
    // This flag makes updateAllVideoTextures call update; without it no frame would advance.
    isPlaying = true;
}

void MovieTextureAsset::pause() {
    if (hasStream()) {
        player.pause();
        isPlaying = false;
    }
}

void MovieTextureAsset::stop() {
    if (hasStream()) {
        player.stop();
        isPlaying = false;
    }
}

bool MovieTextureAsset::isPlayingNow() const {
    return hasStream() && player.playing;
}

void MovieTextureAsset::update() {
    // Looked up by its id each frame: a clip destroyed meanwhile is not fed.
    player.audioClip = getAudioClip();
    if (hasStream() && player.updateFrame()) {
        uploadPixelBuffer();
    }
}

void MovieTextureAsset::unloadFromDevice(bool) {
    if (hasStream()) {
        if (GraphicsDevice* device = getGraphicsDevice()) {
            device->deleteTexture(textureId);
        }
    }
}

void MovieTextureAsset::reloadToDevice() {
    if (!hasStream()) {
        return;
    }
    const int32_t frameWidth = player.getFrameWidth();
    const int32_t frameHeight = player.getFrameHeight();
    if (pixels != nullptr && getDataWidth() == frameWidth && getDataHeight() == frameHeight) {
        resetDeviceTexture(false);
    } else {
        // Freed while bufferWidth is still the width of the old block, because freePixelBuffer
        // uses it to find the start of the block.
        freePixelBuffer();
        allocatePixelBuffer(frameWidth, frameHeight);
    }
    uploadPixelBuffer();
}

bool MovieTextureAsset::isReadyToPlay() {
    if (!hasStream()) {
        openMovie();
    }
    if (!hasStream()) {
        return false;
    }
    if (downloadStream == nullptr) {
        return true;
    }
    if (player.duration <= 0.0f) {
        // Size and progress are read under one lock so that they describe the same moment.
        downloadStream->lockBody();
        const double received = static_cast<double>(downloadStream->sizeNoWait());
        const double progress = downloadStream->getReceiveProgress();
        downloadStream->unlockBody();
        const int32_t bitrate = player.getBitrateEstimate();
        // Without a length (progress 0) or a bit rate there is nothing to estimate from yet.
        if (progress > 0.0 && bitrate > 0) {
            // With 1,000,000 bytes at progress 0.25 the whole is 4,000,000 bytes; at 800,000 bits
            // per second that is 100,000 bytes per second, so 40 seconds. The result stays in
            // player.duration and later calls skip the estimate.
            const double totalBytes = static_cast<double>(static_cast<uint64_t>(received / progress));
            player.duration = static_cast<float>(totalBytes / (bitrate * kMovieBitsToBytes));
        }
    }
    const double remaining = downloadStream->getSecondsRemaining();
    // A length still at 0 fails for a remaining time of 0 or more. A 40 second movie passes once
    // less than 40 seconds of download remain.
    return player.duration * kMovieReadinessFactor > remaining;
}

Object* createMovieTextureObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(MovieTextureAsset, label, label, mode);
}

void registerMovieTextureClass() {
    // The base record must exist before the new record names it as parent.
    if (findClassRecord(Texture::kClassId) == nullptr) {
        registerTextureClass();
    }
    addClassRecord(MovieTextureAsset::kClassId, Texture::kClassId, MovieTextureAsset::kClassName,
                   static_cast<int32_t>(sizeof(MovieTextureAsset)), createMovieTextureObject, false);
}

} // namespace vireo

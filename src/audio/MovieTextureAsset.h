#pragma once
// MovieTextureAsset (class 152): a texture whose pixels come from an Ogg Theora movie, with the movie's
// Vorbis sound available as an audio clip an audio source plays. The movie is stored in the asset, or
// arrives through a download while the texture already exists (then it opens once 16384 bytes are in).
// Scripts play, pause and stop it; the frame hook over the video textures updates it while it plays.

#include "audio/MoviePlayer.h"
#include "audio/VideoTextureBase.h"
#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "serialize/ObjectTransfer.h"

#include <cstdint>

namespace vireo {

class AudioClipAsset;
class WebRequest;

// The readiness test of a download: bits to bytes, and how much of the movie's length must be ahead of
// the time the download still needs (the movie plays through without waiting when its length times this
// factor exceeds the time remaining).
inline constexpr double kMovieBitsToBytes = 1.0 / 8.0;
inline constexpr double kMovieReadinessFactor = 1.0;

class MovieTextureAsset : public VideoTextureBase {
public:
    static constexpr int32_t kClassId = 152;
    static constexpr char kClassName[] = "MovieTexture";
    static_assert(sizeof(kClassName) - 1 == 12);

    MovieTextureAsset(MemoryLabel label, ObjectCreationMode mode);
    ~MovieTextureAsset() override;
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // After loading: links the stored clip to the player and opens the movie.
    void awake(int32_t mode) override;

    void unloadFromDevice(bool force) override;
    void reloadToDevice() override;
    void update() override;
    void play() override;
    void pause() override;
    void stop() override;
    bool isProducingImages() const override { return hasStream(); }

    // Opens the player from the download, else from the stored movie; with a stream ready, sizes the
    // buffer for the movie's frames.
    bool openMovie();
    // The download the movie comes from (one reference held); with one, a new clip fed by the player.
    void setDownloadStream(WebRequest* source);
    bool isPlayingNow() const;
    // Whether playing now would run through: the movie opens, and a download is far enough ahead.
    bool isReadyToPlay();
    bool hasStream() const { return player.audioReady || player.videoReady; }
    AudioClipAsset* getAudioClip() const;

    DynamicArray<uint8_t> movieData;
    MoviePlayer player;
    ObjectReference audioClipRef;
    WebRequest* downloadStream = nullptr;
};

void registerMovieTextureClass();

} // namespace vireo

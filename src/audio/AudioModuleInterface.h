#pragma once
// The audio module's interface as the rest of the engine reaches it through its module slot
// (getAudioModuleInterface): assets made from the body of a finished web request, and a capability test.
// While no audio module is installed the slot is null and every caller treats the module as absent.

#include <cstdint>

namespace vireo {

class Object;
class WebRequest;

class AudioModuleInterface {
public:
    virtual ~AudioModuleInterface() = default;

    // An audio clip asset made from the request's body with the default settings, or null.
    virtual Object* createClipFromRequest(WebRequest* request) = 0;
    // An audio clip asset made from the request's body: positioned in 3D or not, streamed while it plays
    // or decoded at once, kept compressed in memory or not, of the given audio file type; or null.
    virtual Object* createClipFromRequestWithSettings(WebRequest* request, bool threeD, bool stream,
                                                      bool compressed, int32_t audioType) = 0;
    // A movie texture asset made from the request's body, or null.
    virtual Object* createMovieFromRequest(WebRequest* request) = 0;
    // Whether the module offers the named capability.
    virtual bool hasCapability(const char* name) = 0;
};

// The capability a movie texture needs.
inline constexpr char kAudioModuleMovieCapability[] = "movie-textures";

} // namespace vireo

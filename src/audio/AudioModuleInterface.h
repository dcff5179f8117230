#pragma once
// The audio module's interface as the rest of the engine reaches it through its module slot
// (getAudioModuleInterface): the pause and the per-step and per-frame updates the frame loop calls, the
// video textures' frame hooks, assets made from the body of a finished web request, a capability test, the
// scripting bridge's four filter operations, the manager's awake and clips from named data.
// While no audio module is installed the slot is null and every caller treats the module as absent.
// Operations a caller may find missing in a partial module answer nothing (null, false).

#include <cstdint>

namespace vireo {

class DspUnit;
class Object;
class ScriptComponent;
class ScriptFilterUnit;
class WebRequest;

// A named block of bytes in memory (a file image the caller holds) for createClipFromNamedData.
struct AudioNamedData {
    const char* name = nullptr;
    const void* data = nullptr;
    uint32_t length = 0;
};

class AudioModuleInterface {
public:
    virtual ~AudioModuleInterface() = default;

    // Pauses (true) or resumes (false) every sound: the application paused or resumed.
    virtual void pause(bool) {}
    virtual void fixedUpdate() {}
    virtual void frameUpdate() {}
    virtual void stopAndReloadVideoTextures() {}
    virtual void pauseVideoTextures() {}
    virtual void updateVideoTextures() {}
    // A movie texture asset made from the request's body, or null.
    virtual Object* createMovieFromRequest(WebRequest* request) = 0;
    // An audio clip asset made from the request's body with the default settings, or null.
    virtual Object* createClipFromRequest(WebRequest* request) = 0;
    // An audio clip asset made from the request's body: positioned in 3D or not, streamed while it plays
    // or decoded at once, kept compressed in memory or not, of the given audio file type; or null.
    virtual Object* createClipFromRequestWithSettings(WebRequest* request, bool threeD, bool stream,
                                                      bool compressed, int32_t audioType) = 0;
    // Whether the module offers the named capability.
    virtual bool hasCapability(const char* name) = 0;
    // The scripting bridge: the unit of a filter record (made when missing), a new record for a behaviour,
    // the record's unit as it is (null when none) and the bypass of a unit.
    virtual DspUnit* getScriptFilterUnit(ScriptFilterUnit*) { return nullptr; }
    virtual ScriptFilterUnit* createScriptFilter(ScriptComponent*) { return nullptr; }
    virtual DspUnit* existingScriptFilterUnit(ScriptFilterUnit*) { return nullptr; }
    virtual void setUnitBypass(DspUnit*, bool) {}
    // The audio manager's awake (the argument is passed on).
    virtual void awakeManager(int32_t) {}
    // A clip (Ogg Vorbis, 2D) from a named file image in memory, named after the file; null on failure.
    virtual Object* createClipFromNamedData(const AudioNamedData&) { return nullptr; }
    // Whether a file extension names an audio file the clips play.
    virtual bool isSupportedAudioFile(const char*) { return false; }
};

// The capability a movie texture needs.
inline constexpr char kAudioModuleMovieCapability[] = "movie-textures";

} // namespace vireo

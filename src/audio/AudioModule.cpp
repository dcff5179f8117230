/*
 * Connects the audio code to the rest of the engine: it registers the audio classes and installs
 * one interface object in the module slot. registerAudioModule hands registerAudioClasses to the
 * module list, creates the object on the first call and publishes it. Requests for playback
 * control look the manager up on every call and do nothing while there is none, so the interface
 * may be installed before the manager exists. The clip-making calls share one pattern: produce a
 * registered object, reset it, fill it, and destroy it again when filling fails, so a caller gets
 * a filled clip or null.
 */
#include "audio/AudioModule.h"

#include "audio/AudioClipAsset.h"
#include "audio/AudioFilterBase.h"
#include "audio/AudioFilterComponents.h"
#include "audio/AudioListenerComponent.h"
#include "audio/AudioManager.h"
#include "audio/AudioModuleInterface.h"
#include "audio/AudioSourceComponent.h"
#include "audio/CaptureDeviceTexture.h"
#include "audio/MovieTextureAsset.h"
#include "audio/ReverbZoneComponent.h"
#include "audio/VideoTextureBase.h"

#include "audio-engine/DspUnit.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "core/paths/PathUtilities.h"
#include "core/startup/Modules.h"
#include "math/ModuleInterfaceSlots.h"
#include "network/WebRequest.h"

#include <cstring>

namespace vireo {

namespace {

// A clip made and registered as a runtime object, reset to its defaults; null when it cannot be made.
AudioClipAsset* produceRuntimeClip() {
    Object* object = produceObject(AudioClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered);
    if (object == nullptr) {
        return nullptr;
    }
    // The reset has to come before any other setting: it puts the defaults back and would undo a
    // name or 3D flag given earlier.
    object->reset();
    return static_cast<AudioClipAsset*>(object);
}

// A clip holding a copy of the bytes; destroyed (null returned) when its sound cannot be made.
Object* clipFromBytes(const char* name, const void* bytes, uint32_t length, bool threeD, int32_t loadType,
                      int32_t soundType) {
    AudioClipAsset* clip = produceRuntimeClip();
    if (clip == nullptr) {
        return nullptr;
    }
    // Without a name the clip keeps whatever name the reset left it; that is not a failure.
    if (name != nullptr) {
        const String fileName = pathFileName(name);
        clip->setName(fileName.c_str());
    }
    if (!clip->setFromMemory(bytes, length, threeD, false, loadType, false, soundType, kSampleFormatPcm16)) {
        // The clip is already registered as an object, so dropping the pointer would not get rid
        // of it. It has to be destroyed here, because the caller sees only null.
        destroyObject(clip);
        return nullptr;
    }
    return clip;
}

// Keeps no fields, so one instance serves every caller and there is nothing to bring up to date
// when the manager is replaced.
class AudioModule final : public AudioModuleInterface {
public:
    void pause(bool paused) override {
        if (AudioManager* manager = getAudioManager()) {
            manager->setPaused(paused);
        }
    }
    void fixedUpdate() override {
        if (AudioManager* manager = getAudioManager()) {
            manager->fixedUpdate();
        }
    }
    void frameUpdate() override {
        if (AudioManager* manager = getAudioManager()) {
            manager->update();
        }
    }
    // These three go straight to the video texture functions and never ask for the manager, so
    // unlike the calls above they also run while there is none.
    void stopAndReloadVideoTextures() override { stopAndReloadAllVideoTextures(); }
    void pauseVideoTextures() override { pauseAllVideoTextures(); }
    void updateVideoTextures() override { updateAllVideoTextures(); }
    Object* createMovieFromRequest(WebRequest* request) override {
        // Null here means that the object could not be produced. What setDownloadStream makes of
        // the body is not reported back, so a returned texture does not prove that the body holds
        // a movie.
        Object* object = produceObject(MovieTextureAsset::kClassId, 0, kMemLabelTexture, kCreateRegistered);
        if (object == nullptr) {
            return nullptr;
        }
        object->reset();
        static_cast<MovieTextureAsset*>(object)->setDownloadStream(request);
        return object;
    }
    Object* createClipFromRequest(WebRequest* request) override {
        // The defaults are 3D on, no streaming, not kept compressed, and a file type left open for
        // the clip to settle.
        return createClipFromRequestWithSettings(request, true, false, false, kSoundTypeUnknown);
    }
    Object* createClipFromRequestWithSettings(WebRequest* request, bool threeD, bool stream, bool compressed,
                                              int32_t audioType) override {
        // Tested before the clip is produced, so this exit has nothing to destroy.
        if (request == nullptr) {
            return nullptr;
        }
        AudioClipAsset* clip = produceRuntimeClip();
        if (clip == nullptr) {
            return nullptr;
        }
        // setStreamSource is not given the 3D choice, so the clip must carry it before the source
        // is attached.
        clip->set3D(threeD);
        if (!clip->setStreamSource(request, nullptr, stream, compressed, audioType)) {
            destroyObject(clip);
            return nullptr;
        }
        return clip;
    }
    bool hasCapability(const char* name) override {
        // An exact, case-sensitive match; any other name, or null, counts as not offered.
        return name != nullptr && std::strcmp(name, kAudioModuleMovieCapability) == 0;
    }
    DspUnit* getScriptFilterUnit(ScriptFilterUnit* record) override {
        return record != nullptr ? record->getUnit() : nullptr;
    }
    ScriptFilterUnit* createScriptFilter(ScriptComponent* behaviour) override {
        if (behaviour == nullptr) {
            return nullptr;
        }
        return findScriptFilterUnit(behaviour, true);
    }
    DspUnit* existingScriptFilterUnit(ScriptFilterUnit* record) override {
        // Reads the field instead of calling getUnit, so asking never makes a unit. Use
        // getScriptFilterUnit where a missing unit should be made.
        return record != nullptr ? record->dspUnit : nullptr;
    }
    void setUnitBypass(DspUnit* unit, bool bypass) override {
        // Null is accepted, so the answer of existingScriptFilterUnit can be passed on without a
        // test.
        if (unit != nullptr) {
            DspUnit::setPassThrough(unit, bypass);
        }
    }
    void awakeManager(int32_t mode) override {
        if (AudioManager* manager = getAudioManager()) {
            manager->awake(mode);
        }
    }
    Object* createClipFromNamedData(const AudioNamedData& source) override {
        // The type is fixed as Ogg Vorbis, not derived from the name or the bytes, so the caller
        // must supply an Ogg image. The clip takes a copy, which leaves the caller's block its own
        // to free.
        return clipFromBytes(source.name, source.data, source.length, false, kClipLoadDecompress,
                             kSoundTypeOggVorbis);
    }
    bool isSupportedAudioFile(const char* extension) override {
        return extension != nullptr && isSupportedAudioExtension(extension);
    }
};

// Null until registerAudioModule has run, and so is the answer of getAudioModule.
AudioModule* g_audioModule = nullptr;

void registerAudioFilterBaseCallbacks() {
    registerAudioFilterBaseClass();
}

} // namespace

// Passes function pointers keyed by class id; the registration functions named here are not called
// at this point. The argument is unused and is there to fit the hook's signature.
void registerAudioClasses(void*) {
    registerClassCallbacks(AudioManager::kClassId, registerAudioManagerClass, nullptr, nullptr, nullptr);
    // The listener and the source are the two classes that also supply a message handler; the
    // others leave that place null.
    registerClassCallbacks(AudioListenerComponent::kClassId, registerAudioListenerClass,
                           registerAudioListenerMessageHandler, nullptr, nullptr);
    registerClassCallbacks(AudioSourceComponent::kClassId, registerAudioSourceClass,
                           registerAudioSourceMessageHandler, nullptr, nullptr);
    registerClassCallbacks(AudioClipAsset::kClassId, registerAudioClipClass, nullptr, nullptr, nullptr);
    registerClassCallbacks(AudioComponentBase::kClassId, registerAudioComponentBaseClass, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(ReverbFilterComponent::kClassId, registerReverbFilterClass, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(HighPassFilterComponent::kClassId, registerHighPassFilterClass, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(ChorusFilterComponent::kClassId, registerChorusFilterClass, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(ReverbZoneComponent::kClassId, registerReverbZoneClass, nullptr, nullptr, nullptr);
    registerClassCallbacks(EchoFilterComponent::kClassId, registerEchoFilterClass, nullptr, nullptr, nullptr);
    registerClassCallbacks(LowPassFilterComponent::kClassId, registerLowPassFilterClass, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(DistortionFilterComponent::kClassId, registerDistortionFilterClass, nullptr,
                           nullptr, nullptr);
    registerClassCallbacks(AudioFilterBase::kClassId, registerAudioFilterBaseCallbacks, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(MovieTextureAsset::kClassId, registerMovieTextureClass, nullptr, nullptr, nullptr);
    // Called directly, unlike the classes above, which hand over a callback.
    registerCaptureDeviceTextureClass();
}

AudioModuleInterface* getAudioModule() {
    return g_audioModule;
}

void registerAudioModule() {
    registerModule(registerAudioClasses, nullptr);
    // A repeated call keeps the first object, so pointers already given out stay valid, while the
    // slot below is set again each time.
    if (g_audioModule == nullptr) {
        g_audioModule = VIREO_NEW(AudioModule, kMemLabelAudioComponents);
    }
    setAudioModuleInterface(g_audioModule);
}

} // namespace vireo

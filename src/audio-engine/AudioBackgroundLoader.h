#pragma once
// The loader threads of sounds created with the non-blocking mode bit: at most five per process (indexes
// 0-4), each serving a queue of sounds to finish, in order, on its own thread. A finished sound's loading
// state becomes 0 (or 2 on failure) and the create info's callback hears the result. A stream created so
// defers the seeks made while it plays to the same loader, which tells the same callback when one is done.

#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineThread.h"

#include <cstdint>

namespace vireo {

constexpr int32_t kBackgroundLoaderCount = 5;
constexpr int32_t kSoundLoadingQueued = 1;

// One queued creation (the saved arguments of createSound), or a seek a playing stream deferred to its
// loader (its target, in the unit).
struct AudioLoadRequest {
    AudioLoadRequest() { node.owner = this; }
    AudioEngineListNode node;
    AudioEngineSound* sound = nullptr;
    AudioEngineSystem* system = nullptr;
    char* name = nullptr; // a copy, or null for a memory block
    const void* memory = nullptr;
    uint32_t mode = 0;
    bool hasInfo = false;
    AudioSoundCreateInfo info;
    bool seekPending = false;
    uint32_t seekPosition = 0;
    uint32_t seekUnit = 0;
};

class AudioBackgroundLoader {
public:
    AudioBackgroundLoader() { queue.owner = this; }
    ~AudioBackgroundLoader();
    AudioBackgroundLoader(const AudioBackgroundLoader&) = delete;
    AudioBackgroundLoader& operator=(const AudioBackgroundLoader&) = delete;

    // The loader of the index, made and started on first use; 37 for an index outside 0-4.
    static AudioEngineResult get(int32_t index, AudioBackgroundLoader** out);
    // Drops the queued requests of the system (their sounds fail) and waits out one being worked on.
    static void forgetSystem(AudioEngineSystem* system);
    // Stops every loader and frees it (the queued requests' sounds fail).
    static void shutdownAll();

    AudioEngineResult start();
    void enqueue(AudioLoadRequest* request);
    // Works through the queue.
    void runOnce();
    // One item: a creation (the sound's loading state set under the lock) or a deferred seek; the
    // callback to tell.
    AudioEngineResult loaderCreate(AudioLoadRequest* request, AudioSoundNonBlockingCallback* callback);
    AudioEngineResult loaderSeek(AudioLoadRequest* request, AudioSoundNonBlockingCallback* callback);

    AudioEngineThread thread;
    AudioCriticalSection* lock = nullptr;
    AudioEngineListNode queue;
    AudioLoadRequest* current = nullptr;
    int32_t index = 0;
};

void audioFreeLoadRequest(AudioLoadRequest* request);

} // namespace vireo

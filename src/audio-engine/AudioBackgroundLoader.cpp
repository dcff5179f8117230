/*
 * Opens sounds and carries out deferred stream seeks on background threads, one per loader slot,
 * with each loader made on first use. A request is queued under the loader's lock, the thread is
 * woken, and runOnce takes requests in order, does the work, frees the request and then calls the
 * caller's callback. While a request is being worked on, current points to it, which lets
 * forgetSystem wait until no loader is using a system. The table mutex guards the slots, while
 * each loader's own lock guards its queue and current.
 */
#include "audio-engine/AudioBackgroundLoader.h"

#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioSoundStream.h"

#include <cstdio>
#include <mutex>

namespace vireo {

namespace {

// Guards the table of loaders (their making and their shut-down).
std::mutex& loaderTableMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out the slot by reference so callers can fill or clear it. They must hold the table mutex
// and pass an index in range, as nothing is checked here.
AudioBackgroundLoader*& loaderSlot(int32_t index) {
    static AudioBackgroundLoader* loaders[kBackgroundLoaderCount] = {};
    return loaders[index];
}

void loaderBody(void* userData) {
    static_cast<AudioBackgroundLoader*>(userData)->runOnce();
}

constexpr uint32_t kLoaderStackBytes = 64 * 1024;
constexpr int32_t kLoaderPriority = 1;

} // namespace

// Frees the name along with the request, but not the memory pointer a request may carry instead.
// The request must already be off the queue.
void audioFreeLoadRequest(AudioLoadRequest* request) {
    if (!request)
        return;
    VIREO_AUDIO_FREE(request->name);
    audioDelete(request);
}

AudioEngineResult AudioBackgroundLoader::get(int32_t index, AudioBackgroundLoader** out) {
    if (!out || index < 0 || index >= kBackgroundLoaderCount)
        return kAudioResultInvalidParameter;
    std::lock_guard<std::mutex> guard(loaderTableMutex());
    AudioBackgroundLoader*& slot = loaderSlot(index);
    if (!slot) {
        auto* loader = VIREO_AUDIO_NEW(AudioBackgroundLoader);
        if (!loader)
            return kAudioResultOutOfMemory;
        // Set before start, which puts the index into the thread's name.
        loader->index = index;
        AudioEngineResult result = loader->start();
        if (result != kAudioResultOk) {
            audioDelete(loader);
            return result;
        }
        // Stored only after a successful start, so a failed one leaves the slot empty and the next
        // call tries again.
        slot = loader;
    }
    *out = slot;
    return kAudioResultOk;
}

AudioEngineResult AudioBackgroundLoader::start() {
    AudioEngineResult result = AudioPlatform::createCriticalSection(&lock, false);
    if (result != kAudioResultOk)
        return result;
    char name[256];
    std::snprintf(name, sizeof name, "Audio engine loader %d", int(index));
    return thread.start(name, loaderBody, this, kLoaderPriority, 0, kLoaderStackBytes, true, 0, nullptr);
}

// The thread is stopped first, so the queue can then be emptied without the lock. Requests still
// waiting mark their sounds as failed, and their callbacks are not called.
AudioBackgroundLoader::~AudioBackgroundLoader() {
    thread.stop();
    while (!queue.isAlone()) {
        auto* request = queue.next->ownerAs<AudioLoadRequest>();
        request->node.unlink();
        request->sound->loadingState = kSoundLoadingFailed;
        audioFreeLoadRequest(request);
    }
    if (lock)
        AudioPlatform::deleteCriticalSection(lock, false);
}

void AudioBackgroundLoader::enqueue(AudioLoadRequest* request) {
    {
        AudioLockScope scope(lock);
        request->node.owner = request;
        // Inserting before the list head appends at the tail, and runOnce takes from the front, so
        // requests run first in, first out.
        request->node.insertBefore(&queue);
    }
    thread.wake();
}

// Empties the whole queue on each run, so one wake is enough for several requests.
void AudioBackgroundLoader::runOnce() {
    for (;;) {
        AudioLoadRequest* request = nullptr;
        {
            AudioLockScope scope(lock);
            if (queue.isAlone())
                return;
            request = queue.next->ownerAs<AudioLoadRequest>();
            request->node.unlink();
            // Set under the same lock hold as the unlink: otherwise forgetSystem could find the
            // request neither queued nor current and let its system go while in use.
            current = request;
        }
        // Copied out because the request is freed before the callback runs.
        AudioEngineSound* sound = request->sound;
        AudioSoundNonBlockingCallback callback = nullptr;
        AudioEngineResult result =
            request->seekPending ? loaderSeek(request, &callback) : loaderCreate(request, &callback);
        audioFreeLoadRequest(request);
        // The sound is the caller's from here on: the callback may release it.
        if (callback)
            callback(sound, result);
    }
}

// The non-blocking bit is removed from the mode, since this thread is already doing the deferred
// work.
AudioEngineResult AudioBackgroundLoader::loaderCreate(AudioLoadRequest* request,
                                                      AudioSoundNonBlockingCallback* callback) {
    AudioEngineSound* sound = request->sound;
    AudioEngineResult result = request->system->openSoundInto(
        request->name ? static_cast<const void*>(request->name) : request->memory,
        request->mode & ~kSoundModeNonBlocking, request->hasInfo ? &request->info : nullptr, sound);
    *callback = request->hasInfo ? request->info.nonBlockingCallback : nullptr;
    // The stream's later seeks come back to this loader and are told to the same callback.
    if (result == kAudioResultOk && sound->stream) {
        auto* stream = static_cast<AudioSoundStream*>(sound->stream);
        stream->loaderIndex = index;
        stream->loaderCallback = *callback;
    }
    // The stream thread reads a stream's loading state under the stream-update lock.
    AudioLockScope streamScope(request->system->streamUpdateLock);
    // Taken after the stream-update lock; other code needing both must keep this order. The
    // loading state is set last, once the stream's loader fields are filled in.
    AudioLockScope scope(lock);
    current = nullptr;
    sound->loadingState = result == kAudioResultOk ? kSoundLoadingReady : kSoundLoadingFailed;
    return result;
}

AudioEngineResult AudioBackgroundLoader::loaderSeek(AudioLoadRequest* request,
                                                    AudioSoundNonBlockingCallback* callback) {
    auto* stream = static_cast<AudioSoundStream*>(request->sound->stream);
    *callback = stream->loaderCallback;
    AudioEngineResult result = stream->completeDeferredSeek(request->seekPosition, request->seekUnit);
    AudioLockScope scope(lock);
    // Must be cleared before runOnce frees the request, because forgetSystem reads through
    // current.
    current = nullptr;
    return result;
}

// Drops the system's queued requests, marking their sounds as failed, and returns once no loader
// has one of them current.
void AudioBackgroundLoader::forgetSystem(AudioEngineSystem* system) {
    std::lock_guard<std::mutex> guard(loaderTableMutex());
    for (int32_t i = 0; i < kBackgroundLoaderCount; ++i) {
        AudioBackgroundLoader* loader = loaderSlot(i);
        if (!loader)
            continue;
        for (;;) {
            bool busy = false;
            {
                AudioLockScope scope(loader->lock);
                for (AudioEngineListNode* node = loader->queue.next; node != &loader->queue;) {
                    // Saved first, because the node may be freed with its request.
                    AudioEngineListNode* next = node->next;
                    auto* request = node->ownerAs<AudioLoadRequest>();
                    if (request->system == system) {
                        node->unlink();
                        request->sound->loadingState = kSoundLoadingFailed;
                        audioFreeLoadRequest(request);
                    }
                    node = next;
                }
                busy = loader->current && loader->current->system == system;
            }
            if (!busy)
                break;
            // Sleeps with the loader's lock released, so that the thread can clear current. The
            // next pass scans the queue again and catches requests added meanwhile.
            AudioPlatform::sleep(1);
        }
    }
}

void AudioBackgroundLoader::shutdownAll() {
    std::lock_guard<std::mutex> guard(loaderTableMutex());
    for (int32_t i = 0; i < kBackgroundLoaderCount; ++i) {
        audioDelete(loaderSlot(i));
        // Emptied so that a later get makes a new loader.
        loaderSlot(i) = nullptr;
    }
}

} // namespace vireo

/*
 * Runs a repeating job on a platform thread, with semaphores for the handshakes between the
 * controlling thread and the worker. Starting returns once the worker reports that it is up, and
 * stopping returns once the worker has left its loop. Each pass calls the body callback if one was
 * given, else the virtual run(). With a wake semaphore a pass waits for a signal; without one the
 * passes are paced only by the period.
 */
#include "audio-engine/AudioEngineThread.h"

#include "audio-engine/AudioEngineMemory.h"

#include <cstring>

namespace vireo {

namespace {
constexpr char kThreadDefaultName[] = "Audio engine thread";
}

AudioEngineResult AudioEngineThread::start(const char* threadName, AudioThreadBody body, void* data,
                                           int32_t priority, uint32_t reserved, uint32_t stackSize,
                                           bool wakeUpMode, int32_t period, AudioEngineSystem* owner) {
    bodyCallback = body;
    userData = data;
    periodMs = period;
    running.store(0);
    AudioEngineResult result = AudioPlatform::createSemaphore(&ackSemaphore);
    if (result != kAudioResultOk)
        return result;
    if (wakeUpMode) {
        result = AudioPlatform::createSemaphore(&wakeSemaphore);
        if (result != kAudioResultOk) {
            AudioPlatform::destroySemaphore(ackSemaphore);
            ackSemaphore = nullptr;
            return result;
        }
    }
    // Failure exit for the steps below: it destroys the semaphores made so far and hands back the
    // code it was given.
    auto undo = [this](AudioEngineResult code) {
        if (wakeSemaphore)
            AudioPlatform::destroySemaphore(wakeSemaphore);
        AudioPlatform::destroySemaphore(ackSemaphore);
        wakeSemaphore = nullptr;
        ackSemaphore = nullptr;
        return code;
    };
    if (priority < kAudioThreadPriorityLowest || priority > kAudioThreadPriorityTimeCritical)
        return undo(kAudioResultInvalidParameter);
    std::strncpy(name, threadName ? threadName : kThreadDefaultName, sizeof name - 1);
    result = AudioPlatform::createThread(name, audioMixerThreadMain, this, priority, reserved, stackSize,
                                         &threadHandle);
    if (result != kAudioResultOk)
        return undo(result);
    // The worker sets running to 1 before it signals. Without this wait, an early stop() could
    // store 0 and have the worker overwrite it, so the loop would not end.
    result = AudioPlatform::waitSemaphore(ackSemaphore);
    if (result != kAudioResultOk)
        return undo(result);
    if (AudioErrorCallback callback = audioEngineGlobals().errorCallback)
        callback(owner, kAudioErrorKindThreadCreated, threadHandle, reinterpret_cast<uintptr_t>(name));
    return kAudioResultOk;
}

// Must not be called from the thread's own body: the acknowledgement waited for here comes only
// after that body returns. Without a thread it does nothing and succeeds.
AudioEngineResult AudioEngineThread::stop() {
    if (!threadHandle)
        return kAudioResultOk;
    // Cleared before the wake signal, so a worker woken by it sees 0 and leaves without another
    // pass.
    running.store(0, std::memory_order_release);
    if (wakeSemaphore) {
        AudioEngineResult result = AudioPlatform::signalSemaphore(wakeSemaphore);
        if (result != kAudioResultOk)
            return result;
    }
    AudioEngineResult result = AudioPlatform::waitSemaphore(ackSemaphore);
    if (result != kAudioResultOk)
        return result;
    AudioPlatform::closeThread(threadHandle);
    threadHandle = nullptr;
    if (wakeSemaphore)
        AudioPlatform::destroySemaphore(wakeSemaphore);
    wakeSemaphore = nullptr;
    AudioPlatform::destroySemaphore(ackSemaphore);
    ackSemaphore = nullptr;
    if (ownedBlock)
        VIREO_AUDIO_FREE(ownedBlock);
    ownedBlock = nullptr;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineThread::wake() {
    return wakeSemaphore ? AudioPlatform::signalSemaphore(wakeSemaphore) : kAudioResultOk;
}

void audioMixerThreadMain(void* argument) {
    AudioEngineThread* thread = static_cast<AudioEngineThread*>(argument);
    thread->running.store(1, std::memory_order_release);
    AudioPlatform::signalSemaphore(thread->ackSemaphore);
    while (thread->running.load(std::memory_order_acquire)) {
        if (thread->wakeSemaphore)
            AudioPlatform::waitSemaphore(thread->wakeSemaphore);
        if (!thread->running.load(std::memory_order_acquire))
            break;
        if (thread->bodyCallback)
            thread->bodyCallback(thread->userData);
        else
            thread->run();
        // The sleep is added to the body's own time: a 3 ms body with a period of 10 starts about
        // every 13 ms. A stop() during the sleep waits it out.
        if (thread->periodMs)
            AudioPlatform::sleep(uint32_t(thread->periodMs));
    }
    AudioPlatform::signalSemaphore(thread->ackSemaphore);
}

} // namespace vireo

#pragma once
// Every thread the audio engine runs: one operating-system thread that runs a body over and over until it
// is stopped, either when woken (wake-up mode, a semaphore) or after a fixed sleep (periodic mode). Start
// and stop return only after the thread has acknowledged.

#include "audio-engine/AudioPlatform.h"

#include <atomic>

namespace vireo {

class AudioEngineSystem;
using AudioThreadBody = void (*)(void* userData);

// The stack of the threads that mix and fill streams. They run the host's callbacks (scripted filters,
// samples a script makes), which call into the managed runtime: its stack checks need far more than the
// mixing itself, and a smaller stack aborts the process in the first such call.
inline constexpr uint32_t kAudioCallbackThreadStackBytes = 1u << 20;

class AudioEngineThread {
public:
    AudioEngineThread() = default;
    virtual ~AudioEngineThread() = default;
    AudioEngineThread(const AudioEngineThread&) = delete;
    AudioEngineThread& operator=(const AudioEngineThread&) = delete;

    // Body used when no body callback is set.
    virtual void run() {}

    // 37 for a priority level outside -2..3; the platform's codes when a semaphore or the thread cannot
    // be made (everything made so far is undone).
    AudioEngineResult start(const char* name, AudioThreadBody body, void* userData, int32_t priority,
                            uint32_t reserved, uint32_t stackSize, bool wakeUpMode, int32_t periodMs,
                            AudioEngineSystem* owner);
    // Nothing (0) when not running.
    AudioEngineResult stop();
    AudioEngineResult wake();
    bool isRunning() const { return running.load(std::memory_order_acquire) != 0; }
    const char* getName() const { return name; }

    char name[256] = {};
    AudioThreadHandle threadHandle = nullptr;
    std::atomic<uint8_t> running{0};
    void* userData = nullptr;
    void* ownedBlock = nullptr;
    AudioSemaphore* wakeSemaphore = nullptr;
    AudioSemaphore* ackSemaphore = nullptr;
    AudioThreadBody bodyCallback = nullptr;
    int32_t periodMs = 0;
};

// The entry of every engine thread.
void audioMixerThreadMain(void* thread);

} // namespace vireo

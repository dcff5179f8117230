#pragma once
// The audio engine's only contact with the operating system: heap, files, clocks, sleeping, threads,
// critical sections, counting semaphores and the device-list poll. Every operation returns an engine
// result code and hands values back through out-parameters.

#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

struct AudioCriticalSection;
struct AudioSemaphore;
using AudioThreadHandle = struct AudioThreadRecord*;
using AudioThreadEntry = void (*)(void* argument);

// Thread priority levels of AudioPlatform::createThread.
constexpr int32_t kAudioThreadPriorityLowest = -2;
constexpr int32_t kAudioThreadPriorityHighest = 2;
constexpr int32_t kAudioThreadPriorityTimeCritical = 3;
// The platform's answer of a wait that timed out.
constexpr AudioEngineResult kAudioWaitTimedOut = 258;
// Maximum length of a semaphore's name.
constexpr int32_t kAudioSemaphoreMaxNameLength = 128;
// Memory type of the critical sections' blocks.
constexpr uint32_t kAudioMemoryTypeLocks = 0x200000;

// A semaphore value that wait, signal and destroy treat as invalid.
AudioSemaphore* audioInvalidSemaphore();

namespace AudioPlatform {

void* allocate(uint32_t size);
void* reallocate(void* block, uint32_t size);
void free(void* block);

// Files: opened read-only. 23 for a missing file, 19 for any other failure; reads of fewer bytes than
// asked give 22.
constexpr intptr_t kInvalidFile = -1;
AudioEngineResult openFile(const char* name, uint32_t* sizeOut, intptr_t* handleOut);
AudioEngineResult closeFile(intptr_t handle);
AudioEngineResult readFile(intptr_t handle, void* buffer, uint32_t count, uint32_t* readOut);
AudioEngineResult seekFile(intptr_t handle, uint32_t offset);

AudioEngineResult getMicroseconds(uint32_t* out);
AudioEngineResult getMilliseconds(uint32_t* out);
AudioEngineResult sleep(uint32_t milliseconds);
AudioEngineResult getCurrentThreadId(uint64_t* out);
// take: enters the process-wide file-access lock, then marks it held; otherwise clears the mark and leaves
// the lock. Always 0 (nothing happens before the lock exists).
AudioEngineResult lockFileAccess(bool take);

// Starts entry(argument) at once; 37 for a null out, 43 when the start fails. Unknown priority levels
// leave the default priority.
AudioEngineResult createThread(const char* name, AudioThreadEntry entry, void* argument, int32_t priority,
                               uint32_t reserved, uint32_t stackSize, AudioThreadHandle* handleOut);
// Joins the thread, which must have ended or be about to end, and frees its record.
AudioEngineResult closeThread(AudioThreadHandle handle);

// Recursive critical sections. With isStatic the process-wide static section is handed out (it never
// allocates, for the memory pool's own lock).
AudioEngineResult createCriticalSection(AudioCriticalSection** out, bool isStatic);
AudioEngineResult deleteCriticalSection(AudioCriticalSection* section, bool isStatic);
AudioEngineResult enterCriticalSection(AudioCriticalSection* section);
AudioEngineResult leaveCriticalSection(AudioCriticalSection* section);

AudioEngineResult createSemaphore(AudioSemaphore** out);
AudioEngineResult destroySemaphore(AudioSemaphore* semaphore);
AudioEngineResult waitSemaphore(AudioSemaphore* semaphore);
AudioEngineResult signalSemaphore(AudioSemaphore* semaphore);

// changed = 1 when the sum of output and input devices differs from the previous call's (never on the
// first call).
AudioEngineResult checkDeviceListChanged(uint8_t* changedOut);
// Test hook: resets the remembered device count to "none seen yet".
void resetDeviceListMemory();

} // namespace AudioPlatform

// The counting semaphore (an event-like wake-up under a lock with a counter). Null, with the invalid
// parameter code as the last error, for an initial count outside [0, maximum], a maximum below 1 or a
// name longer than 128 characters.
AudioSemaphore* audioSemaphoreCreate(int32_t initialCount, int32_t maximumCount, const char* name);
void audioSemaphoreDestroy(AudioSemaphore* semaphore);
// 0 after taking one count, kAudioWaitTimedOut when the time-out (milliseconds, -1 none) passed.
AudioEngineResult audioSemaphoreWait(AudioSemaphore* semaphore, int32_t timeoutMs);
// Non-zero when the count was added (refused past the maximum); wakes up to count waiters.
int32_t audioSemaphoreRelease(AudioSemaphore* semaphore, int32_t count, int32_t* previousOut);
// The last error set by the semaphore operations on this thread (37 after refused arguments).
AudioEngineResult audioSemaphoreLastError();

// Holds a critical section for a scope (a null section is skipped).
class AudioLockScope {
public:
    explicit AudioLockScope(AudioCriticalSection* section) : m_section(section) {
        if (m_section)
            AudioPlatform::enterCriticalSection(m_section);
    }
    ~AudioLockScope() {
        if (m_section)
            AudioPlatform::leaveCriticalSection(m_section);
    }
    AudioLockScope(const AudioLockScope&) = delete;
    AudioLockScope& operator=(const AudioLockScope&) = delete;

private:
    AudioCriticalSection* m_section;
};

} // namespace vireo

// The platform layer over POSIX: pthreads, recursive mutexes, a condition-variable semaphore and the
// monotonic clock. The device count comes from the host's sound-device layer.

#include "audio-engine/AudioPlatform.h"

#include "audio-engine/AudioEngineMemory.h"
#include "core/threads/Thread.h"
#include "host/AudioPcmDevice.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vireo {

// Backs the engine's memory, files, time, threads and locks with operating-system calls and turns
// their failures into engine result codes. Critical sections and semaphores take their memory from
// the engine's pool, so the pool must exist before they are created; the one static section needs
// no pool. Thread records come from malloc and live until closeThread has joined the thread. The
// semaphore calls in AudioPlatform check their argument and then pass to the audioSemaphore
// functions, which do the counting under the semaphore's own mutex.
struct AudioCriticalSection {
    pthread_mutex_t mutex;
};

// The mutex guards the three numbers, and count stays between 0 and maximum. Waiters counts the
// threads inside audioSemaphoreWait, so a release knows how many wakes can be of use.
struct AudioSemaphore {
    pthread_mutex_t mutex;
    pthread_cond_t wake;
    int32_t count;
    int32_t maximum;
    int32_t waiters;
};

// Doubles as the thread's handle and as the argument of its start routine, so it must outlive the
// thread.
struct AudioThreadRecord {
    pthread_t thread;
    AudioThreadEntry entry;
    void* argument;
};

namespace {

AudioCriticalSection g_platformStaticSection;
pthread_once_t g_platformStaticOnce = PTHREAD_ONCE_INIT;
// The device total of the last check; -1 means that none has been made yet.
int32_t g_platformRememberedDeviceCount = -1;
// Kept per thread, so a failure on one thread does not show on another. A success does not reset
// it, so it means something only right after a failed call.
thread_local AudioEngineResult g_platformSemaphoreError = kAudioResultOk;
// The invalid semaphore value (all bits set), as the callers pass it.
AudioSemaphore* const kPlatformInvalidSemaphore = reinterpret_cast<AudioSemaphore*>(~uintptr_t{0});

// Recursive, so a thread that already holds a section may enter it again; it must then leave as
// many times as it entered.
void platformInitRecursive(pthread_mutex_t* mutex) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void platformInitStaticSection() {
    platformInitRecursive(&g_platformStaticSection.mutex);
}

// Reads only entry and argument, which are set before the thread starts. The record's thread field
// may not be written yet when this runs.
void* platformThreadMain(void* argument) {
    // A fault of the mixer's or a stream's thread, its stack's overflow too, is reported like any other.
    const ThreadSignalStack signalStack;
    AudioThreadRecord* record = static_cast<AudioThreadRecord*>(argument);
    record->entry(record->argument);
    return nullptr;
}

uint64_t platformMonotonicMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
}

} // namespace

AudioSemaphore* audioInvalidSemaphore() {
    return kPlatformInvalidSemaphore;
}

namespace AudioPlatform {

// A size of 0 becomes 1, so a null result means only that memory ran out.
void* allocate(uint32_t size) {
    return std::malloc(size ? size : 1);
}
// Size 0 shrinks the block to one byte instead of freeing it. When this returns null the old block
// is still valid and still the caller's.
void* reallocate(void* block, uint32_t size) {
    return std::realloc(block, size ? size : 1);
}
void free(void* block) {
    std::free(block);
}

// The handle is set to kInvalidFile before the open, so every later failure leaves it invalid; the
// size is written only on success.
AudioEngineResult openFile(const char* name, uint32_t* sizeOut, intptr_t* handleOut) {
    if (!name || !handleOut)
        return kAudioResultInvalidParameter;
    *handleOut = kInvalidFile;
    // Opened without waiting, as a sound file may be a named pipe or a device put in its place; only a
    // regular file is kept.
    int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // A name that leads to no file is told apart from other failures, such as a refused
    // permission.
    if (fd < 0)
        return (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) ? kAudioResultFileNotFound
                                                                              : kAudioResultFileError;
    struct stat info;
    // Checks the open descriptor rather than the name, so the answer is about the very file that
    // will be read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return kAudioResultFileError;
    }
    // The engine's files are sized in 32 bits: a larger file would be read as the bytes past the cut.
    if (uint64_t(info.st_size) > UINT32_MAX) {
        ::close(fd);
        return kAudioResultFileError;
    }
    if (sizeOut)
        *sizeOut = uint32_t(info.st_size);
    *handleOut = fd;
    return kAudioResultOk;
}

AudioEngineResult closeFile(intptr_t handle) {
    if (handle == kInvalidFile)
        return kAudioResultFileError;
    ::close(int(handle));
    return kAudioResultOk;
}

// One read may return fewer bytes than asked, so the loop goes on until count is reached or the
// file ends. With 1000 bytes left and a count of 4096, it stores 1000 and returns
// kAudioResultEndOfFile. A count of 0 succeeds, and a read error leaves readOut unwritten.
AudioEngineResult readFile(intptr_t handle, void* buffer, uint32_t count, uint32_t* readOut) {
    uint32_t total = 0;
    while (total < count) {
        ssize_t got = ::read(int(handle), static_cast<char*>(buffer) + total, count - total);
        if (got < 0) {
            // A signal broke the call off before any byte came, so the same read is tried again.
            if (errno == EINTR)
                continue;
            return kAudioResultFileError;
        }
        if (got == 0)
            break;
        total += uint32_t(got);
    }
    if (readOut)
        *readOut = total;
    return total == count ? kAudioResultOk : kAudioResultEndOfFile;
}

// An offset past the end is accepted here; the next read then reports the end of the file.
AudioEngineResult seekFile(intptr_t handle, uint32_t offset) {
    return ::lseek(int(handle), off_t(offset), SEEK_SET) < 0 ? kAudioResultFileError : kAudioResultOk;
}

// The low 32 bits wrap after about 71 minutes (49 days for the milliseconds below), so compare two
// times by unsigned subtraction, not by which is larger.
AudioEngineResult getMicroseconds(uint32_t* out) {
    *out = uint32_t(platformMonotonicMicroseconds());
    return kAudioResultOk;
}

AudioEngineResult getMilliseconds(uint32_t* out) {
    *out = uint32_t(platformMonotonicMicroseconds() / 1000u);
    return kAudioResultOk;
}

AudioEngineResult sleep(uint32_t milliseconds) {
    timespec duration{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep writes the time still to go back into duration, so the loop sleeps
    // only the rest.
    while (nanosleep(&duration, &duration) != 0 && errno == EINTR) {
    }
    return kAudioResultOk;
}

AudioEngineResult getCurrentThreadId(uint64_t* out) {
    *out = uint64_t(syscall(SYS_gettid));
    return kAudioResultOk;
}

// Does nothing while the engine has no file lock. The held flag is set after entering and cleared
// before leaving, so it changes only while this thread owns the lock.
AudioEngineResult lockFileAccess(bool take) {
    AudioEngineGlobals& globals = audioEngineGlobals();
    if (!globals.fileAccessLock)
        return kAudioResultOk;
    if (take) {
        enterCriticalSection(globals.fileAccessLock);
        globals.fileAccessHeld.store(1);
    } else {
        globals.fileAccessHeld.store(0);
        leaveCriticalSection(globals.fileAccessLock);
    }
    return kAudioResultOk;
}

AudioEngineResult createThread(const char* /*name*/, AudioThreadEntry entry, void* argument, int32_t priority,
                               uint32_t /*reserved*/, uint32_t stackSize, AudioThreadHandle* handleOut) {
    if (!handleOut)
        return kAudioResultInvalidParameter;
    *handleOut = nullptr;
    AudioThreadRecord* record = static_cast<AudioThreadRecord*>(std::malloc(sizeof(AudioThreadRecord)));
    if (!record)
        return kAudioResultOutOfMemory;
    // Both fields must be filled before pthread_create, as the new thread may read them at once.
    record->entry = entry;
    record->argument = argument;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Size 0 keeps the system's default stack. A size below the minimum is raised to it, since
    // pthreads would refuse the smaller value and leave the default in place.
    if (stackSize)
        pthread_attr_setstacksize(&attributes, stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stackSize);
    int started = pthread_create(&record->thread, &attributes, platformThreadMain, record);
    pthread_attr_destroy(&attributes);
    if (started != 0) {
        std::free(record);
        return kAudioResultOutOfMemory;
    }
    // Priorities: a refused raise (no privilege) is ignored, as are levels outside the table.
    if (priority >= kAudioThreadPriorityLowest && priority <= kAudioThreadPriorityTimeCritical &&
        priority > 0) {
        sched_param parameters{};
        // The time-critical level becomes real-time priority 15 and other positive levels are used
        // as they are; zero and negative levels never get here and keep the default scheduling.
        parameters.sched_priority = priority == kAudioThreadPriorityTimeCritical ? 15 : priority;
        pthread_setschedparam(record->thread, SCHED_RR, &parameters);
    }
    *handleOut = record;
    return kAudioResultOk;
}

// Blocks until the entry function returns, so tell the thread to finish first, and don't call this
// from the thread itself. The handle is gone afterwards; a null one counts as closed.
AudioEngineResult closeThread(AudioThreadHandle handle) {
    if (!handle)
        return kAudioResultOk;
    pthread_join(handle->thread, nullptr);
    std::free(handle);
    return kAudioResultOk;
}

AudioEngineResult createCriticalSection(AudioCriticalSection** out, bool isStatic) {
    if (!out)
        return kAudioResultInvalidParameter;
    if (isStatic) {
        // The once guard lets several threads ask for the static section at the same time while
        // its mutex is set up a single time.
        pthread_once(&g_platformStaticOnce, platformInitStaticSection);
        *out = &g_platformStaticSection;
        return kAudioResultOk;
    }
    void* block = audioEngineGlobals().memoryPool->allocate(sizeof(AudioCriticalSection), __FILE__, __LINE__,
                                                            kAudioMemoryTypeLocks, false);
    *out = static_cast<AudioCriticalSection*>(block);
    if (!block)
        return kAudioResultOutOfMemory;
    platformInitRecursive(&(*out)->mutex);
    return kAudioResultOk;
}

AudioEngineResult deleteCriticalSection(AudioCriticalSection* section, bool isStatic) {
    if (!section)
        return kAudioResultInvalidParameter;
    // The static section is never destroyed, because its once guard would not set it up again.
    if (isStatic || section == &g_platformStaticSection)
        return kAudioResultOk;
    pthread_mutex_destroy(&section->mutex);
    audioEngineGlobals().memoryPool->free(section, __FILE__, __LINE__);
    return kAudioResultOk;
}

AudioEngineResult enterCriticalSection(AudioCriticalSection* section) {
    if (!section)
        return kAudioResultInvalidParameter;
    pthread_mutex_lock(&section->mutex);
    return kAudioResultOk;
}

AudioEngineResult leaveCriticalSection(AudioCriticalSection* section) {
    if (!section)
        return kAudioResultInvalidParameter;
    pthread_mutex_unlock(&section->mutex);
    return kAudioResultOk;
}

// Starts at 0, so the first wait blocks until a signal comes.
AudioEngineResult createSemaphore(AudioSemaphore** out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = audioSemaphoreCreate(0, 65535, nullptr);
    return *out ? kAudioResultOk : kAudioResultOutOfMemory;
}

AudioEngineResult destroySemaphore(AudioSemaphore* semaphore) {
    if (semaphore == kPlatformInvalidSemaphore)
        return kAudioResultInvalidParameter;
    audioSemaphoreDestroy(semaphore);
    return kAudioResultOk;
}

AudioEngineResult waitSemaphore(AudioSemaphore* semaphore) {
    if (semaphore == kPlatformInvalidSemaphore || !semaphore)
        return kAudioResultInvalidParameter;
    return audioSemaphoreWait(semaphore, -1);
}

AudioEngineResult signalSemaphore(AudioSemaphore* semaphore) {
    if (semaphore == kPlatformInvalidSemaphore || !semaphore)
        return kAudioResultInvalidParameter;
    return audioSemaphoreRelease(semaphore, 1, nullptr) ? kAudioResultOk : kAudioResultInvalidParameter;
}

// The first call only remembers the total and reports no change. After a remembered 3, a total of
// 4 reports 1 and becomes the new value to compare with.
AudioEngineResult checkDeviceListChanged(uint8_t* changedOut) {
    int32_t sum = host::countAudioPcmDevices(host::AudioPcmDirection::Playback) +
                  host::countAudioPcmDevices(host::AudioPcmDirection::Capture);
    *changedOut = (g_platformRememberedDeviceCount != -1 && g_platformRememberedDeviceCount != sum) ? 1 : 0;
    g_platformRememberedDeviceCount = sum;
    return kAudioResultOk;
}

void resetDeviceListMemory() {
    g_platformRememberedDeviceCount = -1;
}

} // namespace AudioPlatform

// The name is only checked for length and is not stored.
AudioSemaphore* audioSemaphoreCreate(int32_t initialCount, int32_t maximumCount, const char* name) {
    if (maximumCount < 1 || initialCount < 0 || initialCount > maximumCount ||
        (name && std::strlen(name) > size_t(kAudioSemaphoreMaxNameLength))) {
        g_platformSemaphoreError = kAudioResultInvalidParameter;
        return nullptr;
    }
    void* block =
        audioEngineGlobals().memoryPool->allocate(sizeof(AudioSemaphore), __FILE__, __LINE__, 0, false);
    if (!block)
        return nullptr;
    AudioSemaphore* semaphore = static_cast<AudioSemaphore*>(block);
    pthread_mutex_init(&semaphore->mutex, nullptr);
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // Must be the clock that audioSemaphoreWait builds its deadline from; it also keeps changes of
    // the wall clock from stretching or cutting timeouts.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&semaphore->wake, &attributes);
    pthread_condattr_destroy(&attributes);
    semaphore->count = initialCount;
    semaphore->maximum = maximumCount;
    semaphore->waiters = 0;
    return semaphore;
}

void audioSemaphoreDestroy(AudioSemaphore* semaphore) {
    if (!semaphore || semaphore == kPlatformInvalidSemaphore)
        return;
    pthread_cond_destroy(&semaphore->wake);
    pthread_mutex_destroy(&semaphore->mutex);
    audioEngineGlobals().memoryPool->free(semaphore, __FILE__, __LINE__);
}

// A negative timeout waits without end and 0 only tries. The semaphore must be valid, as nothing
// here checks it.
AudioEngineResult audioSemaphoreWait(AudioSemaphore* semaphore, int32_t timeoutMs) {
    timespec deadline{};
    if (timeoutMs >= 0) {
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += timeoutMs / 1000;
        deadline.tv_nsec += long(timeoutMs % 1000) * 1000000L;
        // Nanoseconds must stay below one second: 1500 ms from 10.7 s gives 11 s and 1200000000
        // ns, carried to 12 s and 200000000 ns.
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
    }
    pthread_mutex_lock(&semaphore->mutex);
    ++semaphore->waiters;
    // A loop, since a wake may be spurious or another thread may have taken the count first.
    while (semaphore->count == 0) {
        int waited = timeoutMs >= 0 ? pthread_cond_timedwait(&semaphore->wake, &semaphore->mutex, &deadline)
                                    : pthread_cond_wait(&semaphore->wake, &semaphore->mutex);
        // A count released just as the time ran out is still taken, so the wait succeeds.
        if (waited == ETIMEDOUT && semaphore->count == 0) {
            --semaphore->waiters;
            pthread_mutex_unlock(&semaphore->mutex);
            return kAudioWaitTimedOut;
        }
    }
    --semaphore->count;
    --semaphore->waiters;
    pthread_mutex_unlock(&semaphore->mutex);
    return kAudioResultOk;
}

// Returns 1 or 0, not an engine result. All of count is added or nothing is.
int32_t audioSemaphoreRelease(AudioSemaphore* semaphore, int32_t count, int32_t* previousOut) {
    if (!semaphore || semaphore == kPlatformInvalidSemaphore || count < 1) {
        g_platformSemaphoreError = kAudioResultInvalidParameter;
        return 0;
    }
    pthread_mutex_lock(&semaphore->mutex);
    if (previousOut)
        *previousOut = semaphore->count;
    // Subtracting avoids the overflow an addition could cause. With a maximum of 65535 and a count
    // of 65534, releasing 2 is refused as only 1 fits.
    if (count > semaphore->maximum - semaphore->count) {
        pthread_mutex_unlock(&semaphore->mutex);
        g_platformSemaphoreError = kAudioResultInvalidParameter;
        return 0;
    }
    semaphore->count += count;
    // Releasing 5 with 2 threads waiting sends 2 signals; the rest stays in count for later waits.
    int32_t wakes = count < semaphore->waiters ? count : semaphore->waiters;
    for (int32_t i = 0; i < wakes; ++i)
        pthread_cond_signal(&semaphore->wake);
    pthread_mutex_unlock(&semaphore->mutex);
    return 1;
}

AudioEngineResult audioSemaphoreLastError() {
    return g_platformSemaphoreError;
}

} // namespace vireo

#pragma once
// The engine's one process-wide record and the memory pool every engine allocation goes through. The pool
// forwards to three callbacks (the C heap's by default, or the host's) with an 8-byte header of size and
// memory type, or carves blocks out of one region the host hands over (the region heap).

#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vireo {

struct AudioCriticalSection;
class AudioEngineSystem;
class CodecInstance;
class AudioProfileModule;
class AudioProfileServer;
class PoolAllocator;

// Always added to the host's memory-type mask.
constexpr uint32_t kAudioMemoryTypeAlways = 0x100000;
constexpr uint32_t kAudioMemoryTypeSecondary = 0x400000;
// Error-callback kinds.
constexpr int32_t kAudioErrorKindAllocation = 2;
constexpr int32_t kAudioErrorKindThreadCreated = 3;
constexpr int32_t kAudioErrorKindDspCycle = 4;
constexpr int32_t kAudioErrorKindDspDepth = 5;
// The sound device was lost and could not be opened again: the output goes on silently.
constexpr int32_t kAudioErrorKindOutputLost = 6;

using AudioAllocateCallback = void* (*)(uint32_t size, uint32_t memoryType, void* reserved);
using AudioReallocateCallback = void* (*)(void* block, uint32_t size, uint32_t memoryType, void* reserved);
using AudioFreeCallback = void (*)(void* block, uint32_t memoryType, void* reserved);
// (system or null, kind, text or object, number or name)
using AudioErrorCallback = AudioEngineResult (*)(AudioEngineSystem* system, int32_t kind, const void* text,
                                                 uintptr_t number);

class AudioEngineMemoryPool {
public:
    AudioAllocateCallback allocateCallback = nullptr;
    AudioReallocateCallback reallocateCallback = nullptr;
    AudioFreeCallback freeCallback = nullptr;
    PoolAllocator* regionHeap = nullptr;
    // Made with the pool (the platform's static section) and never replaced.
    AudioCriticalSection* lock = nullptr;

    AudioEngineMemoryPool() { construct(); }
    void construct();
    void* allocate(uint32_t size, const char* sourceFile, int32_t line, uint32_t memoryType, bool zeroFill);
    void* allocateZeroed(uint32_t size, const char* sourceFile, int32_t line, uint32_t memoryType) {
        return allocate(size, sourceFile, line, memoryType, true);
    }
    void free(void* block, const char* sourceFile, int32_t line);
    void* reallocate(void* block, uint32_t newSize, const char* sourceFile, int32_t line,
                     uint32_t memoryType);
    // 0, or 43 for a null base, a zero length or a region too small for the heap.
    AudioEngineResult initializeFromRegion(void* base, uint32_t length, uint32_t alignment);
    // Back to callback mode over the C heap.
    void reset();
    bool inRegionMode() const { return allocateCallback == nullptr; }

private:
    void reportFailure(const char* sourceFile, int32_t line, uint32_t bytes);
};

struct AudioEngineGlobals {
    explicit AudioEngineGlobals(AudioEngineMemoryPool* pool) : memoryPool(pool) {}
    AudioEngineGlobals(const AudioEngineGlobals&) = delete;
    AudioEngineGlobals& operator=(const AudioEngineGlobals&) = delete;

    // Sentinel of the ring of live systems.
    AudioEngineListNode systems;
    AudioEngineMemoryPool* memoryPool = nullptr;
    AudioErrorCallback errorCallback = nullptr;
    uint32_t memoryTypeMask = 0xFFFFFFFF;
    // Count of initialised systems.
    int32_t userCount = 0;
    // Engine-wide random generator of the playback variations.
    uint32_t randomSeed = 0;
    // Process-wide alarm flag of the mix entry: once set, every mix writes the alarm tone.
    bool alarmRaised = false;
    // Guards the moves of sound sets between the systems' rings (made by the first init, deleted by
    // the last shut-down).
    struct AudioCriticalSection* soundSetLock = nullptr;
    // Serialises the disk reads made from threads other than the owning system's (made by the first init,
    // deleted by the last shut-down); fileAccessHeld is 1 while a read holds it.
    struct AudioCriticalSection* fileAccessLock = nullptr;
    std::atomic<uint32_t> fileAccessHeld{0};
    // The file service threads (AudioFileThread.h) and the lock of that list (made by the first init,
    // deleted with the threads by the last shut-down).
    AudioEngineListNode fileThreads;
    struct AudioCriticalSection* fileThreadLock = nullptr;
    uint32_t alarmPhase = 0;
    // The profiling server and its four built-in data modules (decoder pools, counters, processor usage,
    // the DSP network), made when a system starts profiling.
    AudioProfileServer* profileServer = nullptr;
    AudioProfileModule* decoderPoolModule = nullptr;
    AudioProfileModule* counterModule = nullptr;
    AudioProfileModule* cpuUsageModule = nullptr;
    AudioProfileModule* dspGraphModule = nullptr;
};

AudioEngineGlobals& audioEngineGlobals();

// One buffer that nested users share: made (size bytes, from the pool) by the first acquire, freed by the
// release of the last user. Its users serialise their calls themselves.
struct SharedScratchBuffer {
    void* pointer = nullptr;
    int32_t useCount = 0;
    // The kept buffer (null when its allocation failed); every call counts one use.
    void* acquire(uint32_t size, const char* sourceFile, int32_t line);
    void release(const char* sourceFile, int32_t line);
};

// The allocation functions handed to decoding libraries and used by the codecs for their decoders' state:
// the main pool, with every requested byte added to the owning instance's memory counter (instance may
// be null). The counter only grows while the instance lives: codecFree leaves it.
void* codecAllocate(CodecInstance* instance, uint32_t size);
void* codecAllocateZeroed(CodecInstance* instance, uint32_t count, uint32_t size);
void* codecReallocate(CodecInstance* instance, void* block, uint32_t size);
void codecFree(CodecInstance* instance, void* block);

// Sets up the engine's memory before any system exists (region or callbacks; see the entry points).
AudioEngineResult audioEngineInitializeMemory(void* pool, int32_t poolLength, AudioAllocateCallback allocate,
                                              AudioReallocateCallback reallocate, AudioFreeCallback free,
                                              uint32_t memoryTypeMask);

// Objects of the engine live in pool memory: audioNew constructs one there (null when out of memory),
// audioDelete destroys and frees it.
template <typename T, typename... Args> T* audioNew(const char* file, int32_t line, Args&&... args) {
    void* block = audioEngineGlobals().memoryPool->allocate(uint32_t(sizeof(T)), file, line, 0, true);
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}
template <typename T> void audioDelete(T* object) {
    if (!object)
        return;
    object->~T();
    audioEngineGlobals().memoryPool->free(object, __FILE__, __LINE__);
}
#define VIREO_AUDIO_NEW(Type, ...) ::vireo::audioNew<Type>(__FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define VIREO_AUDIO_ALLOC(size, type)                                                                        \
    ::vireo::audioEngineGlobals().memoryPool->allocate(uint32_t(size), __FILE__, __LINE__, (type), true)
#define VIREO_AUDIO_FREE(block) ::vireo::audioEngineGlobals().memoryPool->free((block), __FILE__, __LINE__)

// 16-byte alignment of an allocation's start.
inline float* audioAlign16(void* block) {
    return reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t{15});
}

} // namespace vireo

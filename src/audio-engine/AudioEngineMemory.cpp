/*
 * Serves the engine's allocations from one process-wide pool, either through three callbacks or
 * out of a single region handed over by the host. A null allocate callback is what marks region
 * mode, and allocating, resizing and freeing test it under the pool's lock. The setup function
 * picks the mode and must run while no system is live, since a block has to be freed in the mode
 * it was made in. The scratch buffer and codec functions at the end are thin layers over the same
 * pool.
 */
#include "audio-engine/AudioEngineMemory.h"

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/PoolAllocator.h"

#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

// The callback-mode header before every block: total size (request + 8) and the masked memory type.
struct MemoryBlockHeader {
    uint32_t totalSize;
    uint32_t memoryType;
};
static_assert(sizeof(MemoryBlockHeader) == 8);

void* memoryDefaultAllocate(uint32_t size, uint32_t, void*) {
    return AudioPlatform::allocate(size);
}
void* memoryDefaultReallocate(void* block, uint32_t size, uint32_t, void*) {
    return AudioPlatform::reallocate(block, size);
}
void memoryDefaultFree(void* block, uint32_t, void*) {
    AudioPlatform::free(block);
}

// Blocks are therefore 8-byte aligned; the mix buffers align themselves to 16 within their allocation.
constexpr uint32_t kMemoryPrefixBytes = sizeof(MemoryBlockHeader);

} // namespace

// Both objects are built on the first call, the pool first because the record keeps a pointer to
// it. Nothing the pool's constructor runs may call this function, as that would re-enter the
// initialisation of its own static.
AudioEngineGlobals& audioEngineGlobals() {
    static AudioEngineMemoryPool pool;
    static AudioEngineGlobals globals(&pool);
    return globals;
}

void AudioEngineMemoryPool::construct() {
    allocateCallback = memoryDefaultAllocate;
    reallocateCallback = memoryDefaultReallocate;
    freeCallback = memoryDefaultFree;
    regionHeap = nullptr;
    // The lock is made with the pool and kept for its whole life: threads that allocate while the host
    // changes the pool's mode always find it there, and no two of them can make it at once.
    AudioPlatform::createCriticalSection(&lock, true);
}

// Callers come here after leaving the pool's lock, so the host's callback does not run inside it.
// File and line are packed into one text of at most 255 characters, and a null file name becomes a
// question mark.
void AudioEngineMemoryPool::reportFailure(const char* sourceFile, int32_t line, uint32_t bytes) {
    AudioErrorCallback callback = audioEngineGlobals().errorCallback;
    if (!callback)
        return;
    char text[256];
    std::snprintf(text, sizeof text, "%s (%d)", sourceFile ? sourceFile : "?", line);
    callback(nullptr, kAudioErrorKindAllocation, text, bytes);
}

// A failure in either mode leaves block null and is reported once the lock is released. In
// callback mode the caller gets the address 8 bytes past the callback's own, and the reported size
// includes that prefix: a failed request of 100 bytes is reported as 108, in region mode as 100.
void* AudioEngineMemoryPool::allocate(uint32_t size, const char* sourceFile, int32_t line,
                                      uint32_t memoryType, bool zeroFill) {
    AudioPlatform::enterCriticalSection(lock);
    void* block = nullptr;
    uint32_t reported = size;
    if (!inRegionMode()) {
        uint32_t type = memoryType & audioEngineGlobals().memoryTypeMask;
        reported = size + 8;
        // Larger sizes would wrap in 32 bits: 0xFFFFFFF7 still fits with its prefix as 0xFFFFFFFF,
        // while 0xFFFFFFF8 would ask the callback for 0 bytes.
        if (size <= 0xFFFFFFFFu - kMemoryPrefixBytes) {
            char* raw = static_cast<char*>(allocateCallback(size + kMemoryPrefixBytes, type, nullptr));
            if (raw) {
                MemoryBlockHeader* header = reinterpret_cast<MemoryBlockHeader*>(raw);
                header->totalSize = size + 8;
                header->memoryType = type;
                block = raw + kMemoryPrefixBytes;
            }
        }
    } else if (regionHeap) {
        block = regionHeap->allocate(size);
    }
    if (block && zeroFill)
        std::memset(block, 0, size);
    AudioPlatform::leaveCriticalSection(lock);
    if (!block)
        reportFailure(sourceFile, line, reported);
    return block;
}

// The block itself does not tell its mode. Callback mode steps back 8 bytes to the header and
// hands the callback the address it once returned, while region mode passes the address on
// unchanged.
void AudioEngineMemoryPool::free(void* block, const char*, int32_t) {
    if (!block)
        return;
    AudioPlatform::enterCriticalSection(lock);
    if (!inRegionMode()) {
        char* raw = static_cast<char*>(block) - kMemoryPrefixBytes;
        MemoryBlockHeader* header = reinterpret_cast<MemoryBlockHeader*>(raw);
        freeCallback(raw, header->memoryType & audioEngineGlobals().memoryTypeMask, nullptr);
    } else if (regionHeap) {
        regionHeap->free(block);
    }
    AudioPlatform::leaveCriticalSection(lock);
}

void* AudioEngineMemoryPool::reallocate(void* block, uint32_t newSize, const char* sourceFile, int32_t line,
                                        uint32_t) {
    if (!block)
        return allocate(newSize, sourceFile, line, 0, false);
    AudioPlatform::enterCriticalSection(lock);
    void* moved = nullptr;
    uint32_t reported = newSize;
    if (!inRegionMode()) {
        char* raw = static_cast<char*>(block) - kMemoryPrefixBytes;
        MemoryBlockHeader* header = reinterpret_cast<MemoryBlockHeader*>(raw);
        uint32_t type = header->memoryType & audioEngineGlobals().memoryTypeMask;
        reported = newSize + 8;
        char* grown =
            static_cast<char*>(reallocateCallback(raw, newSize + kMemoryPrefixBytes, type, nullptr));
        if (grown) {
            header = reinterpret_cast<MemoryBlockHeader*>(grown);
            header->totalSize = newSize + 8;
            header->memoryType = type;
            moved = grown + kMemoryPrefixBytes;
        }
    } else if (regionHeap) {
        moved = regionHeap->reallocate(block, newSize);
    }
    AudioPlatform::leaveCriticalSection(lock);
    if (!moved)
        reportFailure(sourceFile, line, reported);
    return moved;
}

AudioEngineResult AudioEngineMemoryPool::initializeFromRegion(void* base, uint32_t length,
                                                              uint32_t alignment) {
    if (!base || length == 0)
        return kAudioResultOutOfMemory;
    // Going back to the default callbacks first means that a refusal below leaves the pool in
    // callback mode.
    reset();
    // With an alignment of 256, a base of 0x1010 and a length of 0x1000 start at 0x1100 and end at
    // 0x2010; the 3856 bytes between are cut to 15 units, so the heap gets 3840.
    uintptr_t start = (reinterpret_cast<uintptr_t>(base) + 255) & ~uintptr_t{255};
    uintptr_t end = reinterpret_cast<uintptr_t>(base) + length;
    // Rounding up can pass the end of a short region: 0x80 bytes at 0x1001 end at 0x1081, before
    // the next 256-byte boundary at 0x1100.
    if (end <= start)
        return kAudioResultOutOfMemory;
    uintptr_t usable = (end - start) / alignment * alignment;
    regionHeap = PoolAllocator::create(reinterpret_cast<void*>(start), usable);
    return regionHeap ? kAudioResultOk : kAudioResultOutOfMemory;
}

void AudioEngineMemoryPool::reset() {
    allocateCallback = memoryDefaultAllocate;
    reallocateCallback = memoryDefaultReallocate;
    freeCallback = memoryDefaultFree;
    regionHeap = nullptr;
}

AudioEngineResult audioEngineInitializeMemory(void* pool, int32_t poolLength, AudioAllocateCallback allocate,
                                              AudioReallocateCallback reallocate, AudioFreeCallback free,
                                              uint32_t memoryTypeMask) {
    AudioEngineGlobals& globals = audioEngineGlobals();
    if (!globals.systems.isAlone())
        return kAudioResultAlreadyInitialized;
    if (poolLength % 256 != 0)
        return kAudioResultInvalidParameter;
    // The mask changes before the remaining checks, so a call refused below still leaves it in place.
    globals.memoryTypeMask = memoryTypeMask | kAudioMemoryTypeAlways;
    AudioEngineMemoryPool* memory = globals.memoryPool;
    if (poolLength != 0) {
        if (!pool || allocate || reallocate || free || poolLength < 256)
            return kAudioResultInvalidParameter;
        AudioEngineResult result = memory->initializeFromRegion(pool, uint32_t(poolLength), 256);
        if (result != kAudioResultOk)
            return result;
        // Clearing the allocate callback is what switches to region mode, so it waits until the
        // heap exists.
        memory->allocateCallback = nullptr;
        memory->reallocateCallback = nullptr;
        memory->freeCallback = nullptr;
        return kAudioResultOk;
    }
    if (pool)
        return kAudioResultInvalidParameter;
    if (allocate) {
        if (!reallocate || !free)
            return kAudioResultInvalidParameter;
        memory->reset();
        memory->allocateCallback = allocate;
        memory->reallocateCallback = reallocate;
        memory->freeCallback = free;
        return kAudioResultOk;
    }
    if (reallocate || free)
        return kAudioResultInvalidParameter;
    memory->reset();
    return kAudioResultOk;
}

// ---- shared scratch buffer and the codecs' allocation functions ----

void* SharedScratchBuffer::acquire(uint32_t size, const char* sourceFile, int32_t line) {
    // Only the first user's size counts: after a request for 1000 bytes, a nested one for 4000
    // gets the same 1000-byte buffer. After a failed allocation nested users get null too, with no
    // new attempt until the count is back at 0.
    if (useCount == 0)
        pointer = audioEngineGlobals().memoryPool->allocate(size, sourceFile, line, 0, false);
    ++useCount;
    return pointer;
}

void SharedScratchBuffer::release(const char* sourceFile, int32_t line) {
    if (useCount > 0)
        --useCount;
    if (useCount == 0 && pointer) {
        audioEngineGlobals().memoryPool->free(pointer, sourceFile, line);
        pointer = nullptr;
    }
}

void* codecAllocate(CodecInstance* instance, uint32_t size) {
    void* block = audioEngineGlobals().memoryPool->allocate(size, __FILE__, __LINE__, 0, false);
    if (block && instance)
        instance->memoryUsed += size;
    return block;
}

void* codecAllocateZeroed(CodecInstance* instance, uint32_t count, uint32_t size) {
    // The product is formed in 64 bits, so 65536 items of 65536 bytes give 0x100000000 and are
    // refused instead of wrapping to 0. This refusal does not reach the error callback.
    const uint64_t bytes = uint64_t(count) * size;
    if (bytes > 0xFFFFFFFFu)
        return nullptr;
    void* block = audioEngineGlobals().memoryPool->allocate(uint32_t(bytes), __FILE__, __LINE__, 0, true);
    if (block && instance)
        instance->memoryUsed += bytes;
    return block;
}

void* codecReallocate(CodecInstance* instance, void* block, uint32_t size) {
    void* moved = audioEngineGlobals().memoryPool->reallocate(block, size, __FILE__, __LINE__, 0);
    // The counter takes the whole new size, not the growth: 100 bytes resized to 150 leave it 250
    // higher in total.
    if (moved && instance)
        instance->memoryUsed += size;
    return moved;
}

void codecFree(CodecInstance*, void* block) {
    if (block)
        audioEngineGlobals().memoryPool->free(block, __FILE__, __LINE__);
}

} // namespace vireo

#pragma once
// The system's two buffer pools, so that the mixer rarely goes to the memory pool: the block pool hands
// out runs of adjacent 64 KB blocks (history buffers: one block per channel) from one area, falling back
// to the memory pool when no run is free; the buffer pool keeps up to a fixed number of equal scratch
// buffers that callers take and give back. Neither takes a lock: callers serialise their use.

#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

struct AudioMemoryUsage;

constexpr int32_t kAudioBlockSize = 65536;

class AudioBlockPool {
public:
    AudioBlockPool() = default;
    virtual ~AudioBlockPool();
    AudioBlockPool(const AudioBlockPool&) = delete;
    AudioBlockPool& operator=(const AudioBlockPool&) = delete;

    // count x channels blocks (none for 0); 43 when the area or the table cannot be had.
    AudioEngineResult initialize(int32_t count, int32_t channels);
    // The first run of n free blocks, zeroed; else a zeroed block of n x 64 KB from the memory pool. 37 for
    // a null out or n of 0, 43 when memory runs out.
    AudioEngineResult allocate(void** out, int32_t n);
    bool contains(const void* pointer) const;
    // The area's blocks and the table (category 0x20), nothing before the area exists.
    AudioEngineResult reportMemory(AudioMemoryUsage* report) const;
    // Frees a run it handed out (33 when the pointer is not a run's start), or returns an outside pointer
    // to the memory pool.
    AudioEngineResult free(void* pointer);
    void release();

    struct Entry {
        int32_t run = 0; // length of the run the block belongs to, 0 when free
        uint8_t* block = nullptr;
    };
    int32_t blockSize = 0;
    int32_t blockCount = 0;
    Entry* table = nullptr;
    uint8_t* area = nullptr;
};

class AudioBufferPool {
public:
    AudioBufferPool() = default;
    virtual ~AudioBufferPool();
    AudioBufferPool(const AudioBufferPool&) = delete;
    AudioBufferPool& operator=(const AudioBufferPool&) = delete;

    void initialize(int32_t slotCount, int32_t frames, int32_t channels);
    // An idle buffer zeroed, else a new one in the lowest empty slot; 33 when every slot's buffer is in use,
    // 43 when memory runs out.
    AudioEngineResult acquire(void** out);
    // Marks the buffer idle (it stays allocated); unknown buffers are ignored.
    AudioEngineResult giveBack(const void* buffer);
    void release();
    // The slot table and every slot's buffer, idle or not (category 0x20).
    AudioEngineResult reportMemory(AudioMemoryUsage* report) const;

    struct Slot {
        uint8_t inUse = 0;
        void* buffer = nullptr;
    };
    Slot* slots = nullptr;
    int32_t slotCount = 0;
    int32_t bufferSize = 0;
};

} // namespace vireo

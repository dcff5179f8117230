/*
 * Hands out zeroed memory from two independent pools that keep what they allocate for reuse. The
 * block pool cuts one area, set up by initialize, into equal blocks and finds free ones through a
 * table holding a run length per block; a request that does not fit goes to the memory pool, and
 * free tells the two origins apart by address. The buffer pool only records its sizes in
 * initialize and allocates its slot table and buffers when acquire needs them. Both initialize
 * methods release the old contents first, so pointers into the pool must be out of use by then.
 */
#include "audio-engine/AudioBlockPools.h"

#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioUsage.h"

#include <cstring>

namespace vireo {

namespace {
constexpr uint32_t kBlockPoolMemoryType = 0x20;
constexpr uint32_t kBufferPoolMemoryType = 0x200000;
} // namespace

// ---- block pool ----

AudioBlockPool::~AudioBlockPool() {
    release();
}

AudioEngineResult AudioBlockPool::initialize(int32_t count, int32_t channels) {
    release();
    blockSize = kAudioBlockSize;
    // A zero or negative argument leaves the pool empty but usable: with no table, allocate sends
    // its requests to the memory pool. A count of 8 with 2 channels gives 16 blocks, 1 MB of area.
    blockCount = count > 0 && channels > 0 ? count * channels : 0;
    if (blockCount == 0)
        return kAudioResultOk;
    area = static_cast<uint8_t*>(
        VIREO_AUDIO_ALLOC(size_t(blockCount) * size_t(blockSize), kBlockPoolMemoryType));
    table = static_cast<Entry*>(VIREO_AUDIO_ALLOC(sizeof(Entry) * size_t(blockCount), kBlockPoolMemoryType));
    if (!area || !table) {
        // One of the two allocations may have succeeded; release frees it and zeroes blockCount,
        // which brings back the empty state.
        release();
        return kAudioResultOutOfMemory;
    }
    for (int32_t i = 0; i < blockCount; ++i)
        table[i] = Entry{0, area + size_t(i) * size_t(blockSize)};
    return kAudioResultOk;
}

AudioEngineResult AudioBlockPool::allocate(void** out, int32_t n) {
    if (!out || n <= 0)
        return kAudioResultInvalidParameter;
    *out = nullptr;
    // First fit: i starts the candidate run and j stops at the first used block in it. With n = 3
    // and block 1 in use, the try at 0 stops at j = 1 and the next begins at 2, because a run
    // starting at 1 would hit the same block.
    for (int32_t i = 0; table && i + n <= blockCount;) {
        int32_t j = i;
        while (j < i + n && table[j].run == 0)
            ++j;
        if (j == i + n) {
            // Every block of the run stores its length, so free can learn from the pointer alone
            // how many blocks to clear.
            for (int32_t k = i; k < i + n; ++k)
                table[k].run = n;
            std::memset(table[i].block, 0, size_t(n) * size_t(blockSize));
            *out = table[i].block;
            return kAudioResultOk;
        }
        i = j + 1;
    }
    // No run of n free blocks: the memory pool gives a zeroed one.
    *out = VIREO_AUDIO_ALLOC(size_t(n) * size_t(kAudioBlockSize), kBlockPoolMemoryType);
    return *out ? kAudioResultOk : kAudioResultOutOfMemory;
}

bool AudioBlockPool::contains(const void* pointer) const {
    if (!table || blockCount == 0)
        return false;
    const uint8_t* at = static_cast<const uint8_t*>(pointer);
    // The upper bound is the start of the last block, the highest address allocate can return from
    // the area.
    return at >= table[0].block && at <= table[blockCount - 1].block;
}

AudioEngineResult AudioBlockPool::free(void* pointer) {
    if (!pointer)
        return kAudioResultOk;
    if (!contains(pointer)) {
        VIREO_AUDIO_FREE(pointer);
        return kAudioResultOk;
    }
    const int32_t start = int32_t((static_cast<uint8_t*>(pointer) - table[0].block) / blockSize);
    const int32_t n = table[start].run;
    if (n <= 0 || table[start].block != pointer)
        return kAudioResultNotFound;
    for (int32_t k = start; k < start + n; ++k) {
        if (k >= blockCount || table[k].run != n)
            return kAudioResultNotFound;
        table[k].run = 0;
    }
    return kAudioResultOk;
}

void AudioBlockPool::release() {
    if (table)
        VIREO_AUDIO_FREE(table);
    if (area)
        VIREO_AUDIO_FREE(area);
    table = nullptr;
    area = nullptr;
    blockCount = 0;
}

// ---- buffer pool ----

AudioBufferPool::~AudioBufferPool() {
    release();
}

void AudioBufferPool::initialize(int32_t count, int32_t frames, int32_t channels) {
    // This has to precede the new slotCount, as release walks the old table with the old count.
    release();
    slotCount = count > 0 ? count : 0;
    bufferSize = frames * channels * int32_t(sizeof(float));
}

AudioEngineResult AudioBufferPool::acquire(void** out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = nullptr;
    // The scans below rely on the table arriving zeroed: a null buffer marks an empty slot.
    if (!slots && slotCount > 0) {
        slots =
            static_cast<Slot*>(VIREO_AUDIO_ALLOC(sizeof(Slot) * size_t(slotCount), kBufferPoolMemoryType));
        if (!slots)
            return kAudioResultOutOfMemory;
    }
    // Idle buffers are tried before empty slots, so the pool grows only when all its buffers are
    // out.
    for (int32_t i = 0; i < slotCount; ++i)
        if (slots[i].buffer && !slots[i].inUse) {
            std::memset(slots[i].buffer, 0, size_t(bufferSize));
            slots[i].inUse = 1;
            *out = slots[i].buffer;
            return kAudioResultOk;
        }
    for (int32_t i = 0; i < slotCount; ++i)
        if (!slots[i].buffer) {
            slots[i].buffer = VIREO_AUDIO_ALLOC(size_t(bufferSize), kBufferPoolMemoryType);
            // The slot stays empty after a failure, so a later acquire can try it again.
            if (!slots[i].buffer)
                return kAudioResultOutOfMemory;
            slots[i].inUse = 1;
            *out = slots[i].buffer;
            return kAudioResultOk;
        }
    return kAudioResultNotFound;
}

AudioEngineResult AudioBufferPool::giveBack(const void* buffer) {
    for (int32_t i = 0; slots && i < slotCount; ++i)
        if (slots[i].buffer == buffer)
            slots[i].inUse = 0;
    return kAudioResultOk;
}

void AudioBufferPool::release() {
    if (slots) {
        // Buffers still marked in use are freed too. slotCount and bufferSize survive, so the next
        // acquire builds a table of the same shape.
        for (int32_t i = 0; i < slotCount; ++i)
            if (slots[i].buffer)
                VIREO_AUDIO_FREE(slots[i].buffer);
        VIREO_AUDIO_FREE(slots);
    }
    slots = nullptr;
}

AudioEngineResult AudioBlockPool::reportMemory(AudioMemoryUsage* report) const {
    // Blocks that allocate took from the memory pool are not counted.
    if (area)
        AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryContainer,
                              uint32_t(blockSize) * uint32_t(blockCount) +
                                  uint32_t(blockCount) * uint32_t(sizeof(Entry)));
    return kAudioResultOk;
}

AudioEngineResult AudioBufferPool::reportMemory(AudioMemoryUsage* report) const {
    if (!slots)
        return kAudioResultOk;
    uint32_t bytes = uint32_t(slotCount) * uint32_t(sizeof(Slot));
    for (int32_t i = 0; i < slotCount; ++i)
        if (slots[i].buffer)
            bytes += uint32_t(bufferSize);
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryContainer, bytes);
    return kAudioResultOk;
}

} // namespace vireo

#pragma once
// The process-wide pool of GL buffer objects of the OpenGL ES 3 device. Every vertex, index, uniform and
// transform-feedback buffer of the device comes from it: a released buffer waits until the GPU can no
// longer read it (two frames after its last draw), then serves a later request of its kind whose size it
// covers without wasting more than half of itself; free buffers nobody took for long are deleted, large
// ones sooner than small ones.

#include <cstdint>
#include <map>
#include <vector>

namespace vireo {

class GLES3BufferPool;

enum PooledBufferKind : int32_t {
    kPooledStaticVertices = 0,
    kPooledDynamicVertices = 1,
    kPooledTransformFeedback = 2,
    kPooledStaticIndices = 3,
    kPooledDynamicIndices = 4,
    kPooledStaticUniforms = 5,
    kPooledDynamicUniforms = 6,
};
inline constexpr int32_t kPooledBufferKindCount = 7;

// Frame age plus a size term; a free buffer whose score reaches the threshold is deleted. The size term is
// one frame per 64 KiB, at most 60: a buffer of 4 MiB and more goes after 60 idle frames, a small one
// after 120.
inline constexpr uint32_t kPoolSizeWeightShift = 16;
inline constexpr uint32_t kPoolSizeWeightCap = 60;
inline constexpr uint32_t kPoolEvictScore = 120;
// Garbage is collected on frames that are multiples of this.
inline constexpr uint32_t kPoolCollectInterval = 10;

class GLES3PooledBuffer {
public:
    GLES3PooledBuffer(GLES3BufferPool& pool, uint32_t size, int32_t kind);
    // Deletes the GL name when there is one (with its accounting).
    ~GLES3PooledBuffer();
    GLES3PooledBuffer(const GLES3PooledBuffer&) = delete;
    GLES3PooledBuffer& operator=(const GLES3PooledBuffer&) = delete;

    // Defines the storage (data may be null) and accounts its size.
    void allocate(uint32_t bytes, const void* data);
    // Defines the storage when there is none yet or it is smaller than bytes.
    void reserve(uint32_t bytes);
    void update(uint32_t offset, uint32_t bytes, const void* data);
    void* map(uint32_t offset, uint32_t bytes, uint32_t access);
    void flushRange(uint32_t offset, uint32_t bytes);
    // False when the driver lost the mapped bytes (the buffer's contents are undefined).
    bool unmap();
    void markUsed();
    void markUpdated();
    // Drawn from in the last two frames: the GPU may still read it.
    bool isInFlight() const;
    // After the context was lost: the name is no longer the driver's (nothing is deleted).
    void forgetName();

    uint32_t getName() const { return name; }
    uint32_t getSize() const { return size; }
    int32_t getKind() const { return kind; }
    uint32_t getTarget() const { return target; }
    bool isAllocated() const { return allocated != 0; }
    uint32_t getUseFrame() const { return useFrame; }

private:
    void bind() const;
    void unbind() const;

    GLES3BufferPool& pool;
    uint32_t name = 0;
    uint32_t size;
    int32_t kind;
    uint32_t target;
    uint32_t usage;
    uint8_t allocated = 0;
    uint32_t allocationFrame = 0;
    uint32_t updateFrame = 0;
    uint32_t useFrame = 0;
};

class GLES3BufferPool {
public:
    GLES3BufferPool() = default;
    GLES3BufferPool(const GLES3BufferPool&) = delete;
    GLES3BufferPool& operator=(const GLES3BufferPool&) = delete;

    // A free buffer of the kind holding at least size bytes and less than twice that, or a new one (its
    // name made now, its storage not yet defined).
    GLES3PooledBuffer* acquire(uint32_t size, int32_t kind);
    // Back to the pool: waits while in flight, else free at once. Null is ignored.
    void release(GLES3PooledBuffer* buffer);
    // Once per frame end: buffers no longer in flight become free; every tenth frame idle free buffers go.
    void nextFrame();
    // After the context was re-created: every pooled name is forgotten and the records freed.
    void abandonAll();
    // Before the context goes: every pooled buffer is deleted (the buffers still in use stay theirs).
    void deleteAll();

    uint32_t frame() const { return frameCounter; }
    // Buffer records the pool holds (waiting and free) and buffer records alive anywhere.
    int32_t waitingCount() const { return static_cast<int32_t>(waiting.size()); }
    int32_t freeCount() const;
    int32_t liveBufferCount() const { return liveBuffers; }
    // Buffer names generated so far (every construction makes one).
    uint64_t createdCount() const { return created; }

private:
    friend class GLES3PooledBuffer;
    void collectGarbage();

    uint32_t frameCounter = 0;
    std::vector<GLES3PooledBuffer*> waiting;
    std::multimap<uint32_t, GLES3PooledBuffer*> freeBuffers[kPooledBufferKindCount];
    int32_t liveBuffers = 0;
    uint64_t created = 0;
};

// The one pool of the process (made on first use, never destroyed).
GLES3BufferPool& getGLES3BufferPool();

} // namespace vireo

/*
 * Recycles GL buffer objects by kind and size. acquire() takes a fitting free record or makes a
 * new one; the holder fills it, marks it used when drawing, and returns it through release().
 * nextFrame() advances the shared frame counter, against which both reuse and eviction are
 * measured. A pooled record sits either in the waiting list or in one free map, and an acquired
 * one is in neither. Nothing here locks, so calls must not overlap between threads.
 */
#include "gfx/opengl/gles3/Gles3BufferPool.h"

#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "core/memory/MemoryManager.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesDeviceState.h"
#include "gfx/opengl/gles3/Gles3Api.h"

#include <GLES3/gl3.h>

#include <algorithm>

namespace vireo {

namespace {

// The accounting key of a buffer: its name with the top two bits set, apart from textures' names.
uintptr_t accountingKey(uint32_t name) {
    return static_cast<uintptr_t>(name | 0xC0000000u);
}

uint32_t targetOfKind(int32_t kind) {
    switch (kind) {
    case kPooledStaticVertices:
    case kPooledDynamicVertices:
        return GL_ARRAY_BUFFER;
    case kPooledTransformFeedback:
        return GL_TRANSFORM_FEEDBACK_BUFFER;
    case kPooledStaticIndices:
    case kPooledDynamicIndices:
        return GL_ELEMENT_ARRAY_BUFFER;
    case kPooledStaticUniforms:
    case kPooledDynamicUniforms:
        return GL_UNIFORM_BUFFER;
    default:
        // The fallback still gives the record a valid target, so an unknown kind is logged and
        // works without being pooled.
        logPrintf("OpenGL ES 3 buffer pool: unknown buffer kind %d (target)\n", kind);
        return GL_COPY_WRITE_BUFFER;
    }
}

uint32_t usageOfKind(int32_t kind) {
    switch (kind) {
    case kPooledStaticVertices:
    case kPooledStaticIndices:
    case kPooledStaticUniforms:
        return GL_STATIC_DRAW;
    case kPooledDynamicVertices:
    case kPooledDynamicIndices:
    case kPooledDynamicUniforms:
        return GL_DYNAMIC_DRAW;
    case kPooledTransformFeedback:
        // The GPU writes these buffers and draws then read them, hence a copy usage; usage is a
        // hint and forbids nothing.
        return GL_STREAM_COPY;
    default:
        logPrintf("OpenGL ES 3 buffer pool: unknown buffer kind %d (usage)\n", kind);
        return GL_DYNAMIC_DRAW;
    }
}

bool validKind(int32_t kind) {
    return kind >= 0 && kind < kPooledBufferKindCount;
}

} // namespace

// ---- buffers ----

GLES3PooledBuffer::GLES3PooledBuffer(GLES3BufferPool& owner, uint32_t bytes, int32_t bufferKind)
    : pool(owner), size(bytes), kind(bufferKind), target(targetOfKind(bufferKind)),
      usage(usageOfKind(bufferKind)) {
    // Never drawn from: not in flight.
    useFrame = pool.frameCounter - 2u;
    // This makes a name only. Storage comes with the first allocate(), reserve(), update() or
    // map(), so the context must already be current here.
    gles().glGenBuffers(1, &name);
    ++pool.liveBuffers;
    ++pool.created;
}

GLES3PooledBuffer::~GLES3PooledBuffer() {
    if (name != 0) {
        untrackExternalAllocation(ExternalAllocationKind::Buffer, accountingKey(name), __FILE__, __LINE__);
        deleteGlesBuffers(1, &name);
    }
    --pool.liveBuffers;
}

void GLES3PooledBuffer::bind() const {
    bindGlesBuffer(target, name);
}

void GLES3PooledBuffer::unbind() const {
    bindGlesBuffer(target, 0);
}

void GLES3PooledBuffer::allocate(uint32_t bytes, const void* data) {
    bind();
    gles().glBufferData(target, static_cast<intptr_t>(bytes), data, usage);
    unbind();
    size = bytes;
    allocationFrame = pool.frameCounter;
    allocated = 1;
    // A buffer may be allocated again under the same name, so the old entry is dropped before the
    // new size is recorded.
    untrackExternalAllocation(ExternalAllocationKind::Buffer, accountingKey(name), __FILE__, __LINE__);
    trackExternalAllocation(ExternalAllocationKind::Buffer, accountingKey(name), bytes, this, __FILE__,
                            __LINE__);
}

void GLES3PooledBuffer::reserve(uint32_t bytes) {
    // A record without storage takes exactly bytes as its size, even if it was made for more;
    // existing storage never shrinks here.
    if (allocated == 0 || size < bytes) {
        allocate(bytes, nullptr);
    }
}

void GLES3PooledBuffer::update(uint32_t offset, uint32_t bytes, const void* data) {
    if (allocated == 0) {
        // A first write covering the whole buffer defines and fills the storage in one call; a
        // partial one needs storage of the full size first.
        if (offset == 0 && bytes == size) {
            allocate(bytes, data);
            updateFrame = pool.frameCounter;
            return;
        }
        allocate(size, nullptr);
    }
    bind();
    gles().glBufferSubData(target, static_cast<intptr_t>(offset), static_cast<intptr_t>(bytes), data);
    unbind();
    updateFrame = pool.frameCounter;
}

void* GLES3PooledBuffer::map(uint32_t offset, uint32_t bytes, uint32_t access) {
    if (allocated == 0) {
        allocate(size, nullptr);
    }
    bind();
    void* pointer =
        gles3().glMapBufferRange(target, static_cast<intptr_t>(offset), static_cast<intptr_t>(bytes), access);
    // A mapping belongs to the buffer object, not to the binding point, so the pointer stays valid
    // after unbinding; flushRange() and unmap() bind the buffer again.
    unbind();
    updateFrame = pool.frameCounter;
    return pointer;
}

void GLES3PooledBuffer::flushRange(uint32_t offset, uint32_t bytes) {
    bind();
    gles3().glFlushMappedBufferRange(target, static_cast<intptr_t>(offset), static_cast<intptr_t>(bytes));
    unbind();
}

bool GLES3PooledBuffer::unmap() {
    bind();
    const bool kept = gles3().glUnmapBuffer(target) != 0;
    unbind();
    updateFrame = pool.frameCounter;
    return kept;
}

void GLES3PooledBuffer::markUsed() {
    useFrame = pool.frameCounter;
}

void GLES3PooledBuffer::markUpdated() {
    updateFrame = pool.frameCounter;
}

bool GLES3PooledBuffer::isInFlight() const {
    // A buffer used in frame 10 is in flight in frames 10 and 11 and free from 12. The unsigned
    // difference stays right when the counter wraps.
    return pool.frameCounter - useFrame < 2u;
}

void GLES3PooledBuffer::forgetName() {
    // The accounting key is derived from the name, so this has to come before the name is zeroed.
    // The zero then makes the destructor skip the GL delete.
    untrackExternalAllocation(ExternalAllocationKind::Buffer, accountingKey(name), __FILE__, __LINE__);
    name = 0;
    allocated = 0;
}

// ---- the pool ----

GLES3PooledBuffer* GLES3BufferPool::acquire(uint32_t size, int32_t kind) {
    if (validKind(kind)) {
        auto& free = freeBuffers[kind];
        const auto found = free.lower_bound(size);
        // lower_bound finds the smallest buffer that is large enough. A request for 1000 bytes
        // accepts 1999 but not 2000. The 2ull widens the product so that large sizes do not
        // overflow, and a request for 0 bytes always gets a new record.
        if (found != free.end() && found->first < 2ull * size) {
            GLES3PooledBuffer* buffer = found->second;
            free.erase(found);
            return buffer;
        }
    }
    return VIREO_NEW(GLES3PooledBuffer, kMemLabelGfxDevice, *this, size, kind);
}

void GLES3BufferPool::release(GLES3PooledBuffer* buffer) {
    if (buffer == nullptr) {
        return;
    }
    if (buffer->isInFlight() || !validKind(buffer->getKind())) {
        // A buffer of an unknown kind has no free list: it waits, then is deleted by the next frame.
        waiting.push_back(buffer);
        return;
    }
    // The key is the size at this moment, which allocate() may have changed since acquire(). The
    // size must not change while the record is in the map, or the search would go by a stale key.
    freeBuffers[buffer->getKind()].emplace(buffer->getSize(), buffer);
}

void GLES3BufferPool::nextFrame() {
    ++frameCounter;
    for (size_t i = 0; i < waiting.size();) {
        GLES3PooledBuffer* buffer = waiting[i];
        if (buffer->isInFlight()) {
            ++i;
            continue;
        }
        // The last entry fills the gap and i stays put, so the moved entry is examined next. The
        // order of the waiting list is not kept.
        waiting[i] = waiting.back();
        waiting.pop_back();
        if (validKind(buffer->getKind())) {
            freeBuffers[buffer->getKind()].emplace(buffer->getSize(), buffer);
        } else {
            VIREO_DELETE(buffer, kMemLabelGfxDevice);
        }
    }
    if (frameCounter % kPoolCollectInterval == 0) {
        collectGarbage();
    }
}

void GLES3BufferPool::collectGarbage() {
    for (auto& free : freeBuffers) {
        for (auto it = free.begin(); it != free.end();) {
            GLES3PooledBuffer* buffer = it->second;
            // Age counts from the last markUsed(), not from the release, so a buffer held long
            // without a draw can go at the next pass.
            const uint32_t age = frameCounter - buffer->getUseFrame();
            const uint32_t sizeTerm = std::min(buffer->getSize() >> kPoolSizeWeightShift, kPoolSizeWeightCap);
            // A buffer of 1 MiB has a size term of 16 and so goes at age 104, or up to nine frames
            // later, when the next pass runs.
            if (age + sizeTerm >= kPoolEvictScore) {
                it = free.erase(it);
                VIREO_DELETE(buffer, kMemLabelGfxDevice);
            } else {
                ++it;
            }
        }
    }
}

void GLES3BufferPool::abandonAll() {
    for (GLES3PooledBuffer* buffer : waiting) {
        // Without this the destructor would delete a name that the new context may have given to
        // another buffer.
        buffer->forgetName();
        VIREO_DELETE(buffer, kMemLabelGfxDevice);
    }
    waiting.clear();
    for (auto& free : freeBuffers) {
        for (auto& entry : free) {
            entry.second->forgetName();
            VIREO_DELETE(entry.second, kMemLabelGfxDevice);
        }
        free.clear();
    }
}

void GLES3BufferPool::deleteAll() {
    for (GLES3PooledBuffer* buffer : waiting) {
        // The destructor makes the GL delete, so the context must still be current. Buffers held
        // by callers are in neither container and are not touched.
        VIREO_DELETE(buffer, kMemLabelGfxDevice);
    }
    waiting.clear();
    for (auto& free : freeBuffers) {
        for (auto& entry : free) {
            VIREO_DELETE(entry.second, kMemLabelGfxDevice);
        }
        free.clear();
    }
}

int32_t GLES3BufferPool::freeCount() const {
    size_t count = 0;
    for (const auto& free : freeBuffers) {
        count += free.size();
    }
    return static_cast<int32_t>(count);
}

GLES3BufferPool& getGLES3BufferPool() {
    static GLES3BufferPool* pool = VIREO_NEW(GLES3BufferPool, kMemLabelGfxDevice);
    return *pool;
}

} // namespace vireo

#pragma once
// An in-memory output stream of the SDK: the bytes written collect in one block. An owned block comes from
// the services allocator (tag 132) and doubles whenever a write does not fit; an external block belongs to
// someone else, is never grown or freed, and a write that does not fit is cut to what is left. The remote
// debugger's binary uploads are built in one.

#include "physics-sdk/foundation/SdkWriteStream.h"

#include <cstdint>

namespace vireo::physicssdk {

// The allocation tag of an owned block, and the size startOwnedBlock takes.
inline constexpr int32_t kPhysicsTagWriteBuffer = 132;
inline constexpr uint32_t kWriteBufferFirstBlock = 0x8000;

class GrowableWriteBuffer final : public SdkWriteStream {
public:
    GrowableWriteBuffer() = default;
    // Releases the block.
    ~GrowableWriteBuffer() override;
    GrowableWriteBuffer(const GrowableWriteBuffer&) = delete;
    GrowableWriteBuffer& operator=(const GrowableWriteBuffer&) = delete;

    // Appends count bytes; the number written. 0, nothing changed, without a block; an external block takes
    // what fits; an owned block grows to the first doubling of its capacity that holds them. 0, nothing
    // changed, with a code-4 report when the grown block would pass 4 GiB or cannot be had.
    uint32_t write(const void* source, uint32_t count);
    uint32_t writeBytes(const void* source, uint32_t count) override { return write(source, count); }
    // Releases the current block and takes a fresh owned one of kWriteBufferFirstBlock bytes (null, with
    // no block left, when the allocator refuses it).
    void* startOwnedBlock();
    // Writes into a block of the caller's: capacity bytes of which the first used are taken already.
    void useExternalBlock(void* block, uint32_t capacity, uint32_t used);
    // Frees an owned block; the buffer is then empty, without a block.
    void releaseBlock();
    // An external block takes writes while it has room left, an owned block whenever it is present.
    bool canWrite() const;

    const uint8_t* data() const { return m_data; }
    uint32_t used() const { return m_used; }
    uint32_t capacity() const { return m_capacity; }
    bool isExternal() const { return m_external != 0; }

private:
    bool growOwnedBlock(uint32_t count);

    uint8_t* m_data = nullptr;
    uint32_t m_used = 0;
    uint32_t m_capacity = 0;
    uint8_t m_external = 0;
};

} // namespace vireo::physicssdk

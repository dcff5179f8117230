/*
 * Implements the byte stream that an island's constraint rows are written to, and the checker that
 * walks it before a solve. Writers append zeroed, 16-byte aligned blocks, and the buffer moves to
 * a larger allocation when space runs out. The checker reads the type byte at each block's start,
 * lets a per-layout helper verify the block and return its size, and steps on by that size. A size
 * of 0 means the block does not fit and ends the walk.
 */
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include "core/log/Assert.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include <algorithm>

namespace vireo::physicssdk {

void resetStaticSolverBody(SolverBody& body) {
    // Zeroing also clears the inverse mass and inertia, so no impulse can move the record. The
    // threshold needs its own value below, because 0 would lie under kNoReportThreshold and ask
    // for force reports.
    std::memset(static_cast<void*>(&body), 0, sizeof(SolverBody));
    body.iterationCount = 1;
    body.reportThreshold = kNoReportThreshold;
}

// The defaults do nothing, so a producer overrides just the reports it wants.
void ConstraintFeedback::reportImpulses(float, float) {}
void ConstraintFeedback::markSliding() {}
void ConstraintFeedback::receive(const GenericRow&) {}

// Frees nothing: a block still held must go through release() first.
void ConstraintRowBuffer::init() {
    length = 0;
    capacity = 0;
    data = nullptr;
}

void ConstraintRowBuffer::reset(uint32_t minimumCapacity, SolverBody* staticRecord) {
    if (minimumCapacity > capacity) {
        lowLevelFreeAligned(data, __FILE__, __LINE__);
        data = static_cast<uint8_t*>(lowLevelAllocateAligned(minimumCapacity, __FILE__, __LINE__));
        capacity = minimumCapacity;
    }
    // The capacity survives a reset, so an island that fits the present block costs no allocation.
    staticBody = staticRecord;
    length = 0;
}

void ConstraintRowBuffer::reserve(uint32_t n) {
    // Computed in 64 bits so that doubling a large capacity cannot wrap; the cap is itself a
    // multiple of 16. From an empty buffer, one 160-byte generic row gives 480 bytes, and the next
    // growth for such a row gives 2 x 480 + 480 = 1440.
    const uint64_t grown = 2ull * capacity + 3ull * std::max<uint32_t>(n, 16);
    const uint32_t newCapacity = static_cast<uint32_t>(std::min<uint64_t>(grown, 0xFFFFFFF0u));
    auto* block = static_cast<uint8_t*>(lowLevelAllocateAligned(newCapacity, __FILE__, __LINE__));
    if (length != 0) {
        std::memcpy(block, data, length);
    }
    lowLevelFreeAligned(data, __FILE__, __LINE__);
    // The rows now live at a new address, so pointers returned by earlier appends are invalid
    // after a growth.
    data = block;
    capacity = newCapacity;
}

void ConstraintRowBuffer::release() {
    lowLevelFreeAligned(data, __FILE__, __LINE__);
    init();
}

void* ConstraintRowBuffer::appendBytes(uint32_t n) {
    VIREO_ASSERT(n % 16 == 0, "every row kind keeps the stream 16-byte aligned");
    // The comparison is >=, so an exact fit also grows: at capacity 480, the third 160-byte row
    // triggers it.
    while (length + n >= capacity) {
        reserve(n);
    }
    uint8_t* at = data + length;
    // Blocks may land on bytes of an earlier island. Zeroing gives a new row null feedback, clear
    // flags, zero impulses and type 0, which validateRowStream rejects until the writer sets a
    // real type.
    std::memset(at, 0, n);
    length += n;
    return at;
}

// ---- row stream validation ----

namespace {

bool rowStreamNamesBody(const SolverBody* body, const SolverBody* bodies, uint32_t bodyCount,
                        const SolverBody* staticRecord) {
    // The range is half open, so the record just past the last body fails unless it is the static
    // one.
    return body == staticRecord || (body >= bodies && body < bodies + bodyCount);
}

// The bytes of the generic block at the offset, its rows checked; 0 when its rows do not fit the stream.
uint32_t rowStreamGenericBlock(const uint8_t* rows, uint32_t offset, uint32_t rowBytes,
                               const SolverBody* bodies, uint32_t bodyCount, const SolverBody* staticRecord) {
    VIREO_ASSERT(offset + sizeof(GenericRow) <= rowBytes, "a generic row ends within the stream");
    // Repeats the asserted condition so that, should a failed assertion carry on, the row count is
    // not read past the end of the stream.
    if (offset + sizeof(GenericRow) > rowBytes) {
        return 0;
    }
    const auto* first = reinterpret_cast<const GenericRow*>(rows + offset);
    const uint32_t count = uint32_t(first->rowsFollowing) + 1;
    const uint64_t bytes = uint64_t{count} * sizeof(GenericRow);
    VIREO_ASSERT(offset + bytes <= rowBytes, "a generic block's rows end within the stream");
    if (offset + bytes > rowBytes) {
        return 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const GenericRow& row = first[i];
        VIREO_ASSERT(row.type == first->type, "a generic block's rows share its type");
        // A block of three rows must carry 2, 1, 0.
        VIREO_ASSERT(row.rowsFollowing == count - 1 - i,
                     "a row counts the rows still following in its block");
        VIREO_ASSERT(rowStreamNamesBody(row.body0, bodies, bodyCount, staticRecord) &&
                         rowStreamNamesBody(row.body1, bodies, bodyCount, staticRecord),
                     "a row acts on the island's body records or the static record");
    }
    return uint32_t(bytes);
}

// The bytes of the compact block at the offset, its header checked; 0 when it does not fit the stream.
uint32_t rowStreamContactBlock(const uint8_t* rows, uint32_t offset, uint32_t rowBytes,
                               const SolverBody* bodies, uint32_t bodyCount, const SolverBody* staticRecord) {
    VIREO_ASSERT(offset + sizeof(ContactBlockHeader) <= rowBytes,
                 "a compact block's header ends within the stream");
    if (offset + sizeof(ContactBlockHeader) > rowBytes) {
        return 0;
    }
    const auto& header = *reinterpret_cast<const ContactBlockHeader*>(rows + offset);
    // The size comes from the header's two counts, which is why the header has to fit before they
    // are read.
    const size_t bytes = contactBlockBytes(header.normalCount, header.frictionCount);
    VIREO_ASSERT(offset + bytes <= rowBytes, "a compact block's rows end within the stream");
    VIREO_ASSERT(header.normalCount != 0, "a compact block holds a normal row at least");
    VIREO_ASSERT(rowStreamNamesBody(header.body0, bodies, bodyCount, staticRecord) &&
                     rowStreamNamesBody(header.body1, bodies, bodyCount, staticRecord),
                 "a compact block acts on the island's body records or the static record");
    return offset + bytes <= rowBytes ? uint32_t(bytes) : 0;
}

} // namespace

void validateRowStream(const uint8_t* rows, uint32_t rowBytes, const SolverBody* bodies, uint32_t bodyCount,
                       const SolverBody* staticRecord) {
    // Leaves before the walk, so a build with assertions off does not even read the stream.
    if constexpr (!kAssertsEnabled) {
        return;
    }
    VIREO_ASSERT(rowBytes % 16 == 0 && (rowBytes == 0 || rows != nullptr), "the stream is whole rows");
    uint32_t offset = 0;
    while (offset < rowBytes) {
        // Both block layouts keep their type in the first byte, so it can be read before the
        // layout is known.
        const uint8_t type = rows[offset];
        VIREO_ASSERT(type != 0 && type < kConstraintRowTypeCount, "every block starts with a known row type");
        const uint32_t bytes =
            type == kRowContactBlock
                ? rowStreamContactBlock(rows, offset, rowBytes, bodies, bodyCount, staticRecord)
                : rowStreamGenericBlock(rows, offset, rowBytes, bodies, bodyCount, staticRecord);
        // Without this exit a block of size 0 would leave the offset unchanged and the loop would
        // never end.
        if (bytes == 0) {
            return;
        }
        offset += bytes;
    }
    VIREO_ASSERT(offset == rowBytes, "the last block ends where the stream does");
}

} // namespace vireo::physicssdk

#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include <algorithm>

namespace vireo::physicssdk {

void resetStaticSolverBody(SolverBody& body) {
    std::memset(static_cast<void*>(&body), 0, sizeof(SolverBody));
    body.iterationCount = 1;
    body.reportThreshold = kNoReportThreshold;
}

void ConstraintFeedback::reportImpulses(float, float) {}
void ConstraintFeedback::markSliding() {}
void ConstraintFeedback::receive(const GenericRow&) {}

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
    staticBody = staticRecord;
    length = 0;
}

void ConstraintRowBuffer::reserve(uint32_t n) {
    const uint64_t grown = 2ull * capacity + 3ull * std::max<uint32_t>(n, 16);
    const uint32_t newCapacity = static_cast<uint32_t>(std::min<uint64_t>(grown, 0xFFFFFFF0u));
    auto* block = static_cast<uint8_t*>(lowLevelAllocateAligned(newCapacity, __FILE__, __LINE__));
    if (length != 0) {
        std::memcpy(block, data, length);
    }
    lowLevelFreeAligned(data, __FILE__, __LINE__);
    data = block;
    capacity = newCapacity;
}

void ConstraintRowBuffer::release() {
    lowLevelFreeAligned(data, __FILE__, __LINE__);
    init();
}

void* ConstraintRowBuffer::appendBytes(uint32_t n) {
    while (length + n >= capacity) {
        reserve(n);
    }
    uint8_t* at = data + length;
    std::memset(at, 0, n);
    length += n;
    return at;
}

} // namespace vireo::physicssdk

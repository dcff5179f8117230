#include "physics-sdk/lowlevel/PairRecordRing.h"

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include <cstring>

namespace vireo::physicssdk {

PairRecordRing::~PairRecordRing() {
    release();
}

bool PairRecordRing::init(uint32_t capacity) {
    release();
    m_capacity = capacity;
    m_head = 0;
    m_data = static_cast<unsigned char*>(VIREO_LOWLEVEL_ALLOCATE(capacity));
    return m_data != nullptr;
}

void PairRecordRing::release() {
    if (m_data != nullptr) {
        VIREO_LOWLEVEL_FREE(m_data);
        m_data = nullptr;
    }
}

uint32_t PairRecordRing::offsetOf(uint64_t position) const {
    return m_capacity == 0 ? 0 : static_cast<uint32_t>(position % m_capacity);
}

PairRecordRef PairRecordRing::allocate(uint32_t size, const void* source, void** out) {
    uint32_t offset = offsetOf(m_head);
    if (m_capacity - offset < size) {
        // Records never straddle the block's end: the rest is skipped, which keeps resolve's test exact.
        m_head += m_capacity - offset;
        offset = 0;
        if (m_capacity < size) {
            return {};
        }
    }
    if (m_data == nullptr || size >= kNoRecordPosition - m_head) {
        return {};
    }
    m_lastStart = m_head;
    m_head += size;
    unsigned char* record = m_data + offset;
    if (source != nullptr) {
        std::memcpy(record, source, size);
    }
    if (out != nullptr) {
        *out = record;
    }
    return {this, m_lastStart};
}

void* PairRecordRing::resolve(const PairRecordRef& ref) const {
    if (ref.ring != this || ref.start == kNoRecordPosition || m_data == nullptr) {
        return nullptr;
    }
    // A start past head was never handed out; one more than a capacity behind head has been overwritten
    // at its first byte (records never straddle the end, so that is exact).
    if (ref.start > m_head || m_head - ref.start > m_capacity) {
        return nullptr;
    }
    return m_data + offsetOf(ref.start);
}

} // namespace vireo::physicssdk

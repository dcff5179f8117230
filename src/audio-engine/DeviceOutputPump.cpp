#include "audio-engine/DeviceOutputPump.h"

namespace vireo {

DeviceOutputPump::Pass DeviceOutputPump::pass(bool mixed, const void* block, uint32_t frames) {
    if (m_silent || !mixed) {
        // Nothing reaches a device: the wait stands in for the time the block would have played.
        m_calls.sleep(m_blockMs);
        return m_silent ? Pass::Silent : Pass::Retrying;
    }
    if (m_calls.write(m_calls.context, block, frames)) {
        m_failures = 0;
        return Pass::Written;
    }
    return recover();
}

DeviceOutputPump::Pass DeviceOutputPump::recover() {
    ++m_failures;
    if (m_failures < kDeviceOutputMostFailures && m_calls.reopen(m_calls.context)) {
        m_calls.sleep(m_blockMs);
        return Pass::Retrying;
    }
    m_calls.sleep(m_blockMs);
    if (m_failures < kDeviceOutputMostFailures)
        return Pass::Retrying;
    m_silent = true;
    if (m_lost)
        m_lost->store(true, std::memory_order_release);
    return Pass::Silent;
}

} // namespace vireo

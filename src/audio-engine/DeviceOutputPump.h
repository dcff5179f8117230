#pragma once
// The pacing and recovery of a sound device's output thread: one mixed block a pass goes to the device.
// A lost device (a failed write) is reopened, with a block's wait between tries so the thread never
// spins; after kDeviceOutputMostFailures failures in a row the output goes on silently (the blocks are
// mixed at the device's pace and dropped, so plays keep their timing) and the loss is reported once.
// The device calls are given, so the policy runs without a sound card.

#include <atomic>
#include <cstdint>

namespace vireo {

constexpr int32_t kDeviceOutputMostFailures = 3;

struct DeviceOutputCalls {
    // Hands frameCount frames to the device (blocking); false when the device failed.
    bool (*write)(void* context, const void* frames, uint32_t frameCount) = nullptr;
    // Closes the device and opens it again with the same format; false when it cannot be opened.
    bool (*reopen)(void* context) = nullptr;
    void (*sleep)(uint32_t milliseconds) = nullptr;
    void* context = nullptr;
};

class DeviceOutputPump {
public:
    enum class Pass { Written, Retrying, Silent };

    // blockMs: the time one block plays; lost: set when the output falls back to silence (the system
    // update reports it).
    void configure(const DeviceOutputCalls& calls, uint32_t blockMs, std::atomic<bool>* lost) {
        m_calls = calls;
        m_blockMs = blockMs ? blockMs : 1;
        m_lost = lost;
    }

    // One pass of the thread after the mix: mixed false (the mix failed) waits a block's time.
    Pass pass(bool mixed, const void* block, uint32_t frames);
    bool silent() const { return m_silent; }
    int32_t failures() const { return m_failures; }

private:
    Pass recover();

    DeviceOutputCalls m_calls;
    uint32_t m_blockMs = 1;
    std::atomic<bool>* m_lost = nullptr;
    int32_t m_failures = 0;
    bool m_silent = false;
};

} // namespace vireo

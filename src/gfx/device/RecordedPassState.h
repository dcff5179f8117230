#pragma once
// RecordedPassState: a device's recording of the state that one pass preparation set, made by the device
// between beginPassStateRecording and endPassStateRecording and replayed on a material's cache hit. It is
// reference-counted (atomically); the last release destroys it.

#include <atomic>
#include <cstdint>

namespace vireo {

class RecordedPassState {
public:
    RecordedPassState() = default;
    RecordedPassState(const RecordedPassState&) = delete;
    RecordedPassState& operator=(const RecordedPassState&) = delete;

    // Called with freeMemory set when the last reference goes: the object destroys (and frees) itself.
    virtual void destroy(bool freeMemory) = 0;
    // Sets the recorded device state again.
    virtual void replay() = 0;

    void addReference() { references.fetch_add(1, std::memory_order_relaxed); }
    void release() {
        if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            destroy(true);
        }
    }
    int32_t referenceCount() const { return references.load(std::memory_order_relaxed); }

protected:
    virtual ~RecordedPassState() = default;

private:
    std::atomic<int32_t> references{1};
};

} // namespace vireo

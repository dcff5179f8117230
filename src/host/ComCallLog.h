#pragma once
// The call log the host's component interfaces (the Direct3D 9 and Direct3D 11 layers) share: each call
// counted by kind with its failures and refusals (a broken rule), the calls in order while recording is
// on, and the failures a test injects into later calls of a kind. A layer keeps one log for its calls,
// named by its own enumeration; nothing here locks (each layer runs on the thread that drives it).

#include "core/containers/DynamicArray.h"
#include "host/ComTypes.h"

#include <cstddef>
#include <cstdint>

namespace vireo::host {

// Record: a struct {Call call; HRESULT result; uint32_t arguments[3];}.
template <typename Call, typename Record, int kKinds> class ComCallLog {
public:
    explicit ComCallLog(MemoryLabel label) : m_records(label), m_failures(label) {}

    uint64_t calls(Call call) const { return counters(call).calls; }
    uint64_t failed(Call call) const { return counters(call).failed; }
    uint64_t refused(Call call) const { return counters(call).refused; }
    uint64_t refusedTotal() const { return m_refusedTotal; }

    // Counts the call with its result (refused: it broke a rule) and keeps it while recording. Returns
    // the result.
    HRESULT record(Call call, HRESULT result, bool refused, uint32_t first = 0, uint32_t second = 0,
                   uint32_t third = 0) {
        Counters& entry = counters(call);
        ++entry.calls;
        if (FAILED(result)) {
            ++entry.failed;
        }
        if (refused) {
            ++entry.refused;
            ++m_refusedTotal;
        }
        if (m_recording) {
            m_records.pushBack(Record{call, result, {first, second, third}});
        }
        return result;
    }

    void setRecording(bool on) { m_recording = on; }
    const DynamicArray<Record>& records() const { return m_records; }
    // Zeroes the counters and forgets the records (recording stays as it is).
    void reset() {
        for (Counters& entry : m_counters) {
            entry = Counters();
        }
        m_refusedTotal = 0;
        m_records.freeStorage();
    }

    // The call of that kind after `skip` further calls of it answers `result`.
    void inject(Call call, HRESULT result, uint32_t skip) {
        m_failures.pushBack(Failure{call, result, skip});
    }
    // True (with the code) when an injected failure is due for this call; it is then used up.
    bool takeInjected(Call call, HRESULT* result) {
        for (size_t i = 0; i < m_failures.size(); ++i) {
            if (m_failures[i].call != call) {
                continue;
            }
            if (m_failures[i].skip > 0) {
                --m_failures[i].skip;
                return false;
            }
            *result = m_failures[i].result;
            m_failures.erase(i);
            return true;
        }
        return false;
    }
    void clearInjected() { m_failures.freeStorage(); }

private:
    struct Counters {
        uint64_t calls = 0;
        uint64_t failed = 0;
        uint64_t refused = 0;
    };
    struct Failure {
        Call call;
        HRESULT result;
        uint32_t skip;
    };
    Counters& counters(Call call) { return m_counters[static_cast<int>(call)]; }
    const Counters& counters(Call call) const { return m_counters[static_cast<int>(call)]; }

    Counters m_counters[kKinds];
    uint64_t m_refusedTotal = 0;
    bool m_recording = false;
    DynamicArray<Record> m_records;
    DynamicArray<Failure> m_failures;
};

} // namespace vireo::host

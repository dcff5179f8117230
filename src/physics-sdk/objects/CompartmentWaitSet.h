#pragma once
// The join of a scene's compartment steps: every compartment's done event also wakes one shared signal, so
// that the scene's step thread can wait for whichever of up to 64 compartments finishes first (a wait-any
// over one condition variable) and then for the next, until all are in.

#include "core/threads/ManualResetEvent.h"

#include <atomic>
#include <cstdint>

namespace vireo::physicssdk {

// The most entries a wait set takes.
inline constexpr uint32_t kWaitSetCapacity = 64;

// What every done event of one compartment list sets besides itself.
class CompartmentSignal {
public:
    void raise() { m_changed.set(); }
    void clear() { m_changed.reset(); }
    // True when raised within the time in milliseconds (kWaitForever: no limit).
    bool waitFor(uint32_t milliseconds) { return m_changed.waitFor(milliseconds); }

private:
    ManualResetEvent m_changed;
};

// A manual-reset event, created clear, that raises its signal (when it has one) each time it is set.
class CompartmentEvent {
public:
    explicit CompartmentEvent(CompartmentSignal* signal = nullptr) : m_signal(signal) {}
    CompartmentEvent(const CompartmentEvent&) = delete;
    CompartmentEvent& operator=(const CompartmentEvent&) = delete;

    void set();
    void reset();
    bool isSet() const { return m_set.load(); }
    // True once set, within the time in milliseconds (kWaitForever: no limit; 0: a poll).
    bool wait(uint32_t milliseconds);

private:
    CompartmentSignal* m_signal;
    std::atomic<bool> m_set{false};
    ManualResetEvent m_event;
};

// Up to 64 (event, owner) entries. In manual mode a signalled entry is reset, moved behind the live ones
// and counted as retired, so that isAllDone answers once every entry was seen; in automatic mode it leaves
// the set.
class WaitSet {
public:
    WaitSet(CompartmentSignal& signal, bool manualMode) : m_signal(signal), m_manualMode(manualMode) {}
    WaitSet(const WaitSet&) = delete;
    WaitSet& operator=(const WaitSet&) = delete;

    // False for a null owner or event, one already present, or a full set.
    bool add(CompartmentEvent* event, void* owner);
    bool isAllDone() const;
    // The owner of a signalled live entry, within the time in milliseconds (kWaitForever: no limit);
    // null when the set has no live entry or the time passed first.
    void* waitAny(uint32_t milliseconds);
    uint32_t count() const { return m_count; }
    uint32_t retired() const { return m_retired; }

private:
    // The index of the first signalled entry below live; live when none is.
    uint32_t firstSignalled(uint32_t live) const;
    void* takeEntry(uint32_t index, uint32_t live);

    CompartmentSignal& m_signal;
    CompartmentEvent* m_events[kWaitSetCapacity] = {};
    void* m_owners[kWaitSetCapacity] = {};
    uint32_t m_count = 0;
    uint32_t m_retired = 0;
    bool m_manualMode;
};

} // namespace vireo::physicssdk

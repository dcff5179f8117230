/*
 * Lets one thread wait for whichever of several events is set first, by sleeping on a single
 * signal that the events raise. waitAny clears the signal, scans the live entries and either takes
 * one or sleeps until the next raise, so the events added must have been built with the set's own
 * signal. Live entries stay at the front of the arrays. The set has no lock of its own: add and
 * waitAny belong to one thread, and only the events and the signal are shared.
 */
#include "physics-sdk/objects/CompartmentWaitSet.h"

#include "physics-sdk/lowlevel/PhysicsThread.h"

#include <chrono>
#include <utility>

namespace vireo::physicssdk {

void CompartmentEvent::set() {
    // The flag goes first: a waiter that cleared the signal and then finds the flag clear is woken by the
    // raise that follows.
    m_set.store(true);
    m_event.set();
    if (m_signal != nullptr) {
        m_signal->raise();
    }
}

void CompartmentEvent::reset() {
    // The shared signal is left alone, since another event may have raised it.
    m_set.store(false);
    m_event.reset();
}

bool CompartmentEvent::wait(uint32_t milliseconds) {
    if (m_set.load()) {
        return true;
    }
    return m_event.waitFor(milliseconds);
}

bool WaitSet::add(CompartmentEvent* event, void* owner) {
    // A null owner is refused because waitAny returns null to say that nothing was signalled. In
    // manual mode, add every entry before the first waitAny: a later one would land behind the
    // retired entries, outside the live range.
    if (event == nullptr || owner == nullptr || m_count >= kWaitSetCapacity) {
        return false;
    }
    for (uint32_t i = 0; i < m_count; ++i) {
        if (m_events[i] == event || m_owners[i] == owner) {
            return false;
        }
    }
    m_events[m_count] = event;
    m_owners[m_count] = owner;
    ++m_count;
    return true;
}

bool WaitSet::isAllDone() const {
    if (m_count == 0) {
        return true;
    }
    if (m_manualMode) {
        // The events cannot be asked here, since takeEntry has reset those already seen.
        return m_retired == m_count;
    }
    for (uint32_t i = 0; i < m_count; ++i) {
        if (!m_events[i]->isSet()) {
            return false;
        }
    }
    return true;
}

uint32_t WaitSet::firstSignalled(uint32_t live) const {
    // The lowest index wins, whichever event was set first.
    for (uint32_t i = 0; i < live; ++i) {
        if (m_events[i]->isSet()) {
            return i;
        }
    }
    return live;
}

void* WaitSet::takeEntry(uint32_t index, uint32_t live) {
    void* owner = m_owners[index];
    const uint32_t last = live - 1;
    // Example with live entries A, B, C and A taken: manual mode leaves C, B, A with one retired,
    // automatic mode leaves C, B. Either way the next scan covers two entries.
    if (m_manualMode) {
        m_events[index]->reset();
        std::swap(m_events[index], m_events[last]);
        std::swap(m_owners[index], m_owners[last]);
        ++m_retired;
    } else {
        m_events[index] = m_events[last];
        m_owners[index] = m_owners[last];
        --m_count;
    }
    return owner;
}

void* WaitSet::waitAny(uint32_t milliseconds) {
    const uint32_t live = m_manualMode ? m_count - m_retired : m_count;
    if (live == 0) {
        return nullptr;
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Cleared before the entries are looked at: a set that comes after the look raises it again.
        m_signal.clear();
        const uint32_t index = firstSignalled(live);
        if (index < live) {
            return takeEntry(index, live);
        }
        uint32_t wait = milliseconds;
        if (milliseconds != kWaitForever) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
            // Checked before the subtraction below, which would wrap if more time had passed than
            // allowed. With 100 ms allowed and 30 spent, 70 remain; with 0 allowed, the call ends
            // here after one scan.
            if (static_cast<uint64_t>(spent) >= milliseconds) {
                return nullptr;
            }
            wait = milliseconds - static_cast<uint32_t>(spent);
        }
        if (!m_signal.waitFor(wait) && milliseconds != kWaitForever) {
            // Timed out: one last look, since a set may have come just at the end.
            const uint32_t late = firstSignalled(live);
            return late < live ? takeEntry(late, live) : nullptr;
        }
    }
}

} // namespace vireo::physicssdk

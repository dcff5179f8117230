#pragma once
// An event that stays set until it is reset: set wakes every waiter, and a wait on a set event returns at
// once. Waits may end after a time-out.

#include <pthread.h>

#include <cstdint>

namespace vireo {

class ManualResetEvent {
public:
    // Created clear.
    ManualResetEvent();
    ~ManualResetEvent();
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    void set();
    void reset();
    bool isSet();
    // True when the event is set, at once or within the time; false when the time passed first.
    bool waitFor(uint32_t milliseconds);

private:
    pthread_mutex_t m_lock;
    pthread_cond_t m_changed;
    bool m_set = false;
};

} // namespace vireo

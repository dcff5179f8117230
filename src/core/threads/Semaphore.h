#pragma once
// Counting semaphore: created with count 0; its count never exceeds the maximum of 256.

#include <pthread.h>

namespace vireo {

class Semaphore {
public:
    static constexpr int kMaximumCount = 256;

    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Adds count. Refused with an error report and no change when count is not positive or the count would
    // pass the maximum.
    bool signal(int count = 1);
    // Waits without time-out until the count is positive, then takes one.
    void wait();

private:
    pthread_mutex_t m_lock;
    pthread_cond_t m_available;
    int m_count = 0;
};

} // namespace vireo

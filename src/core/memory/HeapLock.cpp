#include "core/memory/HeapLock.h"

#include <sched.h>
#include <unistd.h>

#include <cstdlib>

namespace vireo {

namespace {

// Spins of a waiting thread between yields of its processor: a holder that runs leaves within them, one
// that lost its processor gets it back sooner when the waiters yield.
constexpr int kHeapLockSpinsBeforeYield = 128;

inline void heapLockPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

[[noreturn]] void heapLockStopOnRecursion() {
    static const char kMessage[] = "Fatal: a thread entered a heap lock it already holds\n";
    ssize_t written = ::write(STDERR_FILENO, kMessage, sizeof(kMessage) - 1);
    (void)written;
    std::abort();
}

} // namespace

__attribute__((noinline)) void HeapLock::lockContended(ThreadId self, ThreadId holder) {
    int spins = 0;
    for (;;) {
        if (holder == self) {
            heapLockStopOnRecursion();
        }
        if (holder == 0) {
            if (m_holder.compare_exchange_weak(holder, self, std::memory_order_acquire,
                                               std::memory_order_relaxed)) {
                return;
            }
            continue;
        }
        if (++spins < kHeapLockSpinsBeforeYield) {
            heapLockPause();
        } else {
            spins = 0;
            sched_yield();
        }
        holder = m_holder.load(std::memory_order_relaxed);
    }
}

} // namespace vireo

// The peer library's clock, allocation hooks and text helpers.
#include "network/peer/PeerFoundation.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace vireo {

namespace {

// Unlocked by design: concurrent callers may each read the counter and store their result. The fields are
// atomics (relaxed) so that doing so is no data race.
struct PeerClockState {
    std::atomic<bool> started{false};
    std::atomic<uint64_t> frequency{0};
    // Holds the time without the advance, so the next counter reading compares with it directly.
    std::atomic<uint64_t> lastResult{0};
    // The sum of all advances. It is added only to returned values, never to lastResult.
    std::atomic<uint64_t> advance{0};
};
PeerClockState g_peerClock;

// The performance counter: CLOCK_MONOTONIC in nanoseconds, so its frequency is 10^9.
constexpr uint64_t kPeerClockFrequency = 1000000000ull;
uint64_t peerClockReadCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

// The system's millisecond timer, which wraps at 32 bits.
uint32_t peerClockReadTimer() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

void* peerHookAllocate(size_t size, const char*, int) {
    return std::malloc(size);
}
void* peerHookReallocate(void* block, size_t size, const char*, int) {
    return std::realloc(block, size);
}
void peerHookRelease(void* block, const char*, int) {
    std::free(block);
}
void peerHookOutOfMemory(const char* file, int line) {
    std::fprintf(stderr, "peer library: out of memory at %s:%d\n", file, line);
}

// Initialised with plain function addresses, so the hooks already work while other files' static
// objects are being constructed.
AllocationHooks g_peerHooks{peerHookAllocate, peerHookReallocate, peerHookRelease, peerHookOutOfMemory};

} // namespace

uint64_t getTimeMicroseconds() {
    if (!g_peerClock.started.load(std::memory_order_relaxed)) {
        g_peerClock.started.store(true, std::memory_order_relaxed);
        g_peerClock.frequency.store(kPeerClockFrequency, std::memory_order_relaxed);
    }
    const uint64_t counter = peerClockReadCounter();
    const uint64_t frequency = kPeerClockFrequency;
    // Whole seconds and remainder are scaled apart because counter * 1000000 would overflow 64
    // bits after about 5.1 hours of uptime. A counter of 2500001234 gives 2000000 + 500001 =
    // 2500001.
    uint64_t result = (counter / frequency) * 1000000ull + (counter % frequency) * 1000000ull / frequency;
    const uint64_t last = g_peerClock.lastResult.load(std::memory_order_relaxed);
    const uint64_t advance = g_peerClock.advance.load(std::memory_order_relaxed);
    // Another thread may have stored a later reading in the meantime; its time is repeated and
    // lastResult stays as it is.
    if (result < last) {
        return last + advance;
    }
    // Widened to 64 bits so that timer * 1000 below cannot wrap, which in 32 bits it would after
    // about 71 minutes.
    const uint64_t timer = peerClockReadTimer();
    const uint64_t counterMilliseconds = result / 1000;
    // At 5200 ms against a timer of 4100, 5200 exceeds 5100 and the result becomes 4100000. A lead
    // of 1000 ms or less keeps the finer counter value.
    if (counterMilliseconds > timer + 1000 || counterMilliseconds > 0xFFFFFFFFull) {
        result = timer * 1000;
    }
    g_peerClock.lastResult.store(result, std::memory_order_relaxed);
    return result + advance;
}

void advancePeerClock(uint64_t microseconds) {
    g_peerClock.advance.fetch_add(microseconds, std::memory_order_relaxed);
}

uint64_t getTimeMilliseconds() {
    return getTimeMicroseconds() / 1000;
}

void sleepMilliseconds(uint32_t milliseconds) {
    timespec wait{};
    wait.tv_sec = milliseconds / 1000;
    wait.tv_nsec = long(milliseconds % 1000) * 1000000L;
    // An interrupted nanosleep writes the time left into wait, so the next round sleeps only the
    // rest. advancePeerClock does not shorten this.
    while (nanosleep(&wait, &wait) != 0) {
    }
}

char* integerToText(int32_t value, char* buffer, int radix) {
    static const char kDigits[] = "0123456789abcdef";
    if (radix < 2 || radix > 16) {
        buffer[0] = '\0';
        return buffer;
    }
    // Negating as unsigned also covers INT32_MIN, whose magnitude 2147483648 has no int32_t form.
    // In radix 16, -255 and 255 both give "ff".
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    char reversed[33];
    int count = 0;
    // The body runs at least once, so 0 gives "0" and not an empty text.
    do {
        reversed[count++] = kDigits[magnitude % uint32_t(radix)];
        magnitude /= uint32_t(radix);
    } while (magnitude != 0);
    int at = 0;
    if (value < 0 && radix == 10) {
        buffer[at++] = '-';
    }
    while (count > 0) {
        buffer[at++] = reversed[--count];
    }
    buffer[at] = '\0';
    return buffer;
}

bool addressMatchesPattern(const char* pattern, const char* addressText) {
    if (addressText == nullptr || addressText[0] == '\0' || std::strlen(addressText) > 15) {
        return false;
    }
    for (size_t i = 0;; ++i) {
        if (pattern[i] == addressText[i]) {
            if (pattern[i] == '\0') {
                return true;
            }
            continue;
        }
        return pattern[i] == '*' && addressText[i] != '\0';
    }
}

// The reference is writable, and a release goes through the hook installed at that moment, so
// blocks still held must suit any replacement.
AllocationHooks& peerAllocationHooks() {
    return g_peerHooks;
}

void* peerAllocateOrThrow(size_t size, const char* file, int line) {
    // malloc(0) may return null, which would be mistaken for exhausted memory, so at least one
    // byte is requested.
    void* block = g_peerHooks.allocate(size == 0 ? 1 : size, file, line);
    if (block == nullptr) {
        g_peerHooks.outOfMemory(file, line);
        throw std::bad_alloc();
    }
    return block;
}

} // namespace vireo

#pragma once
// The peer library's own foundation, apart from the engine's core runtime: a monotonic microsecond clock,
// the allocation hooks through which all of the library's memory passes, and small text helpers. The
// library reports by its results; nothing here throws.
#include <cstddef>
#include <cstdint>
#include <new>

namespace vireo {

// ---- clock ----

// Microseconds of the monotonic clock. Never smaller than the previous result, except when the counter
// ran more than a second ahead of the millisecond timer, which then wins.
uint64_t getTimeMicroseconds();
// Moves the clock forward for every caller of the process: tests drive time-outs and expiries through it
// instead of waiting on the wall clock.
void advancePeerClock(uint64_t microseconds);
// getTimeMicroseconds / 1000.
uint64_t getTimeMilliseconds();
// Suspends the calling thread for the milliseconds.
void sleepMilliseconds(uint32_t milliseconds);

// The digits of value in the radix (2 to 16; lower-case letters for 10 to 15), most significant first, with
// a '-' only when the value is negative and the radix is 10. Another radix gives the empty text. The buffer
// must hold 33 characters. Returns the buffer.
char* integerToText(int32_t value, char* buffer, int radix);

// True for identical texts, or when at the first difference the pattern holds '*' and the address text has
// not ended. False for a null or empty text or one longer than 15 characters.
bool addressMatchesPattern(const char* pattern, const char* addressText);

// ---- allocation hooks ----

// Process-wide. The defaults forward to malloc, realloc and free; outOfMemory's default writes one line to
// the standard error and returns (the caller then fails its operation where it can).
struct AllocationHooks {
    void* (*allocate)(size_t size, const char* file, int line);
    void* (*reallocate)(void* block, size_t size, const char* file, int line);
    void (*release)(void* block, const char* file, int line);
    void (*outOfMemory)(const char* file, int line);
};
AllocationHooks& peerAllocationHooks();

inline void* peerAllocate(size_t size, const char* file, int line) {
    return peerAllocationHooks().allocate(size, file, line);
}
inline void* peerReallocate(void* block, size_t size, const char* file, int line) {
    return peerAllocationHooks().reallocate(block, size, file, line);
}
inline void peerRelease(void* block, const char* file, int line) {
    if (block != nullptr) {
        peerAllocationHooks().release(block, file, line);
    }
}
// Allocates or, when the hook has nothing, calls outOfMemory and throws std::bad_alloc (allocation failure
// is the one exception the project allows).
void* peerAllocateOrThrow(size_t size, const char* file, int line);

#define VIREO_PEER_ALLOC(size) ::vireo::peerAllocateOrThrow((size), __FILE__, __LINE__)
#define VIREO_PEER_FREE(block) ::vireo::peerRelease((block), __FILE__, __LINE__)

// An object made in a block of the hooks; destroyed and released with peerDelete.
template <typename T, typename... Args> T* peerNew(const char* file, int line, Args&&... args) {
    void* block = peerAllocateOrThrow(sizeof(T), file, line);
    return new (block) T(static_cast<Args&&>(args)...);
}
template <typename T> void peerDelete(T* object, const char* file, int line) {
    if (object != nullptr) {
        object->~T();
        peerRelease(object, file, line);
    }
}
#define VIREO_PEER_NEW(T, ...) ::vireo::peerNew<T>(__FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define VIREO_PEER_DELETE(object) ::vireo::peerDelete((object), __FILE__, __LINE__)

// Arrays of objects are count-prefixed blocks: a 32-bit count, then the elements constructed in place. The
// array's address is its first element's; a count of 0 allocates nothing and gives null.
struct PeerArrayPrefix {
    uint32_t count;
    uint32_t padding; // keeps the elements 8-byte aligned
};
template <typename T> T* peerNewArray(uint32_t count, const char* file, int line) {
    if (count == 0) {
        return nullptr;
    }
    void* block = peerAllocateOrThrow(sizeof(PeerArrayPrefix) + sizeof(T) * size_t(count), file, line);
    static_cast<PeerArrayPrefix*>(block)->count = count;
    T* elements = reinterpret_cast<T*>(static_cast<PeerArrayPrefix*>(block) + 1);
    for (uint32_t i = 0; i < count; ++i) {
        new (elements + i) T();
    }
    return elements;
}
template <typename T> void peerDeleteArray(T* elements, const char* file, int line) {
    if (elements == nullptr) {
        return;
    }
    PeerArrayPrefix* prefix = reinterpret_cast<PeerArrayPrefix*>(elements) - 1;
    for (uint32_t i = prefix->count; i > 0; --i) {
        elements[i - 1].~T();
    }
    peerRelease(prefix, file, line);
}
#define VIREO_PEER_NEW_ARRAY(T, count) ::vireo::peerNewArray<T>((count), __FILE__, __LINE__)
#define VIREO_PEER_DELETE_ARRAY(elements) ::vireo::peerDeleteArray((elements), __FILE__, __LINE__)

} // namespace vireo

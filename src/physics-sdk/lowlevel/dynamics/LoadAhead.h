#pragma once
// A load of a cache line started without waiting for it, which the compiler keeps wherever it is written.
// g++ counts __builtin_prefetch as no effect at all: a loop whose body only prefetches (a walk of a list
// that asks for what its entries name) is deleted as a loop with nothing to do, and a function holding only
// prefetches as a call with nothing to do. The prefetch instruction written as a volatile statement is an
// effect, so such loops and functions stay. It reads nothing: the address need not be valid.

namespace vireo::physicssdk {

inline void loadAhead(const void* address) {
#if defined(__x86_64__)
    asm volatile("prefetcht0 (%0)" : : "r"(address));
#else
    __builtin_prefetch(address);
#endif
}

} // namespace vireo::physicssdk

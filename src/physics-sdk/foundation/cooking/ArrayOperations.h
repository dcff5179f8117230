#pragma once
// Two tiny records that the SDK's query, contact and ray code share: a pair of word arrays and the base
// of query callbacks, which lives in the engine's new/delete memory.

#include "physics-sdk/foundation/PhysicsArrays.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

// Two arrays of 32-bit words; the second is reset first.
struct ArrayPair {
    ArrayPair() {
        first.init();
        second.init();
    }
    ~ArrayPair() {
        second.reset();
        first.reset();
    }
    ArrayPair(const ArrayPair&) = delete;
    ArrayPair& operator=(const ArrayPair&) = delete;

    GrowableArray first;
    GrowableArray second;
};

// The base of the query callbacks: three words, zero after construction. Allocated with globalNew and
// freed with globalDelete by the deleting destructor.
class QueryCallbackBase {
public:
    QueryCallbackBase() = default;
    virtual ~QueryCallbackBase() = default;
    QueryCallbackBase(const QueryCallbackBase&) = delete;
    QueryCallbackBase& operator=(const QueryCallbackBase&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    uint32_t words[3] = {0, 0, 0};
};

} // namespace vireo::physicssdk

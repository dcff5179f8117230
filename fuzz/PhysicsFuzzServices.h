#pragma once
// The physics SDK's services for its readers' fuzz targets: the C heap as the SDK's allocator (plain, or
// trapping on any single request larger than the bound a target sets for the current input), a report
// stream that stays silent, and a scratch allocator that traps the same way (so that an allocation sized
// from damaged data is a finding).

#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsMemory.h"

#include <cstdlib>

namespace vireo::physicssdk {

class PhysicsFuzzAllocator final : public PhysicsAllocator {
public:
    void* allocate(size_t size, int32_t) override { return std::malloc(size == 0 ? 1 : size); }
    void* reallocate(void* pointer, size_t size) override {
        return std::realloc(pointer, size == 0 ? 1 : size);
    }
    void free(void* pointer) override { std::free(pointer); }
};

class PhysicsFuzzBoundedAllocator final : public PhysicsAllocator {
public:
    void* allocate(size_t size, int32_t) override {
        if (size > bound) {
            __builtin_trap();
        }
        return std::malloc(size == 0 ? 1 : size);
    }
    void* reallocate(void* pointer, size_t size) override {
        if (size > bound) {
            __builtin_trap();
        }
        return std::realloc(pointer, size == 0 ? 1 : size);
    }
    void free(void* pointer) override { std::free(pointer); }
    size_t bound = ~size_t{0};
};

class PhysicsFuzzOutput final : public PhysicsOutputStream {
public:
    void report(int32_t, const char*, const char*, int32_t) override {}
    int32_t assertionFailed(const char*, const char*, int32_t) override { return 0; }
    void print(const char*) override {}
};

class PhysicsFuzzBoundedScratch final : public SecondaryAllocator {
public:
    void* allocate(size_t size, uint32_t) override {
        if (size > bound) {
            __builtin_trap();
        }
        return std::malloc(size == 0 ? 1 : size);
    }
    void* reallocate(void* pointer, size_t size) override {
        if (size > bound) {
            __builtin_trap();
        }
        return std::realloc(pointer, size == 0 ? 1 : size);
    }
    void* allocateTagged(size_t size, int32_t, const char*, int32_t, int32_t) override {
        return allocate(size, 0);
    }
    void free(void* pointer) override { std::free(pointer); }
    size_t bound = ~size_t{0};
};

} // namespace vireo::physicssdk

#pragma once
// The two interfaces the physics SDK's user supplies: the allocator every SDK allocation goes through and
// the output stream every report reaches. The SDK calls three allocator operations and all three stream
// operations; the others exist for the user's own bookkeeping.

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

class PhysicsAllocator {
public:
    virtual ~PhysicsAllocator() = default;
    // Debug form with a file and line; never called by the SDK.
    virtual void* allocateDebug(size_t size, const char* /*file*/, int32_t /*line*/) {
        return allocate(size, 0);
    }
    // The five-argument form; the default allocator refuses it.
    virtual void* allocateTagged(size_t size, int32_t /*tag*/, const char* file, int32_t line,
                                 bool /*scratch*/) {
        return allocateDebug(size, file, line);
    }
    // Memory of size bytes for the site named by tag, or null.
    virtual void* allocate(size_t size, int32_t tag) = 0;
    // Debug reallocation; never called by the SDK.
    virtual void* reallocateDebug(void* pointer, size_t size, const char* /*file*/, int32_t /*line*/) {
        return reallocate(pointer, size);
    }
    virtual void* reallocate(void* pointer, size_t size) = 0;
    virtual void free(void* pointer) = 0;
};

class PhysicsOutputStream {
public:
    virtual ~PhysicsOutputStream() = default;
    // One report: code, the formatted message, the source file and line.
    virtual void report(int32_t code, const char* message, const char* file, int32_t line) = 0;
    // A failed internal assertion: kAssertionContinue, kAssertionIgnore or kAssertionBreak.
    virtual int32_t assertionFailed(const char* expression, const char* file, int32_t line) = 0;
    // Diagnostic text.
    virtual void print(const char* message) = 0;
};

// The answers of PhysicsOutputStream::assertionFailed.
inline constexpr int32_t kAssertionContinue = 0;
inline constexpr int32_t kAssertionIgnore = 1; // ignore this assertion from now on
inline constexpr int32_t kAssertionBreak = 2;  // break into the debugger

} // namespace vireo::physicssdk

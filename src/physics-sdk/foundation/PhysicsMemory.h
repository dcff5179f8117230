#pragma once
// Where the physics SDK's memory comes from: the user's PhysicsAllocator, installed when the services are
// created, and the SecondaryAllocator for scratch and array storage. Every allocation names its site with
// a small tag (allocator) or flags (secondary allocator).

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

class PhysicsAllocator;

// Allocation tags fixed by their sites.
inline constexpr int32_t kPhysicsTagGrownReport = 1;    // a report's heap buffer
inline constexpr int32_t kPhysicsTagServices = 37;      // the services object
inline constexpr int32_t kPhysicsTagSdkRoot = 65;       // the SDK root
inline constexpr int32_t kPhysicsTagDebuggerLink = 129; // the remote debugger connection
inline constexpr int32_t kPhysicsTagMutexRecord = 288;  // the record of a PhysicsMutex
inline constexpr int32_t kPhysicsTagPointerArray = 289; // the storage of a PointerArray

// Secondary allocator flags fixed by their sites.
inline constexpr uint32_t kScratchFlagsCallScratch = 1; // scratch freed within the call
inline constexpr uint32_t kScratchFlagsArray = 64;      // GrowableArray storage

// Scratch and array storage. The first operation allocates, the fourth frees.
class SecondaryAllocator {
public:
    virtual ~SecondaryAllocator() = default;
    virtual void* allocate(size_t size, uint32_t flags) = 0;
    virtual void* reallocate(void* pointer, size_t size) = 0;
    virtual void* allocateTagged(size_t size, int32_t tag, const char* file, int32_t line, int32_t kind) = 0;
    virtual void free(void* pointer) = 0;
};

// A SecondaryAllocator over a PhysicsAllocator: flags 1 become tag 1, any other flags tag 0.
class PhysicsAllocatorAdapter final : public SecondaryAllocator {
public:
    explicit PhysicsAllocatorAdapter(PhysicsAllocator* allocator) : m_allocator(allocator) {}
    void* allocate(size_t size, uint32_t flags) override;
    void* reallocate(void* pointer, size_t size) override;
    void* allocateTagged(size_t size, int32_t tag, const char* file, int32_t line, int32_t kind) override;
    void free(void* pointer) override;
    PhysicsAllocator* wrapped() const { return m_allocator; }

private:
    PhysicsAllocator* m_allocator;
};

// The allocator that physicsAllocate forwards to (installed by createPhysicsServices); null before.
PhysicsAllocator* getInstalledPhysicsAllocator();
void installPhysicsAllocator(PhysicsAllocator* allocator);

// Memory from the installed PhysicsAllocator; null on failure (the caller reports code 3 where it checks)
// and null, without a call, when no allocator is installed.
void* physicsAllocate(size_t size, int32_t tag);
void* physicsReallocate(void* pointer, size_t size);
// The physicsAllocate and physicsReallocate calls that answered null on the calling thread so far: a builder
// of a whole object (a scene) compares the count before and after and discards a half-built object.
uint64_t physicsAllocationFailures();
void physicsFree(void* pointer);
void physicsFreeIfSet(void* pointer);

// The installed SecondaryAllocator; the built-in heap allocator is installed first when none is.
SecondaryAllocator* getSecondaryAllocator();
// Installs one (null puts the built-in one back on the next query); true.
bool setSecondaryAllocator(SecondaryAllocator* allocator);
void* allocateScratch(size_t size, uint32_t flags);
void freeScratch(void* pointer);
// Copies count elements of elementSize bytes, lying sourceStride bytes apart, into packed destination.
void copyStrided(const void* source, void* destination, uint32_t count, uint32_t elementSize,
                 uint32_t sourceStride);

} // namespace vireo::physicssdk

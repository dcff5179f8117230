#pragma once
// The labelled allocation entry points. Every allocation of the engine goes through these.

#include "core/memory/MemoryLabel.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vireo {

class MemoryManager;

MemoryManager* getMemoryManager();

void* allocateLabeled(size_t size, size_t align, MemoryLabel label, uint32_t flags, const char* file, int line);
void* reallocateLabeled(void* ptr, size_t size, size_t align, MemoryLabel label, uint32_t flags,
                        const char* file, int line);
void freeLabeled(void* ptr, MemoryLabel label);
void* newLabeled(size_t size, MemoryLabelPair labelPair, size_t align, const char* file, int line);

void* globalNew(size_t size);
void* globalNewArray(size_t size);
void* globalNewNoThrow(size_t size, const std::nothrow_t& tag);
void globalDelete(void* ptr);

// Process start-up on the main thread: creates the real allocators and the main thread's temporary block.
void initializeThreadAllocators();
// Last step of the process exit handler (and of every Thread on its own thread).
void shutdownMemoryManager();

// Objects placed in labelled memory. The alignment is the type's own (at least 4).
template <typename T, typename... Args>
T* newObjectLabeled(MemoryLabel label, const char* file, int line, Args&&... args) {
    void* p = allocateLabeled(sizeof(T), alignof(T), label, kAllocNoFlags, file, line);
    if (p == nullptr) {
        return nullptr;
    }
    return new (p) T(std::forward<Args>(args)...);
}

template <typename T>
void deleteObjectLabeled(T* object, MemoryLabel label) {
    if (object != nullptr) {
        object->~T();
        freeLabeled(object, label);
    }
}

} // namespace vireo

#define VIREO_MALLOC(label, size)                                                                           \
    ::vireo::allocateLabeled((size), ::vireo::kDefaultMemoryAlignment, (label), ::vireo::kAllocNoFlags,     \
                             __FILE__, __LINE__)
#define VIREO_MALLOC_ALIGNED(label, size, align)                                                            \
    ::vireo::allocateLabeled((size), (align), (label), ::vireo::kAllocNoFlags, __FILE__, __LINE__)
#define VIREO_REALLOC(label, ptr, size)                                                                     \
    ::vireo::reallocateLabeled((ptr), (size), ::vireo::kDefaultMemoryAlignment, (label),                   \
                               ::vireo::kAllocNoFlags, __FILE__, __LINE__)
#define VIREO_FREE(label, ptr) ::vireo::freeLabeled((ptr), (label))
#define VIREO_NEW(Type, label, ...) ::vireo::newObjectLabeled<Type>((label), __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define VIREO_DELETE(object, label) ::vireo::deleteObjectLabeled((object), (label))

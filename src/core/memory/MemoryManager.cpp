// Provisional allocation entry points over the C library until the memory manager lands.
#include "core/memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>

namespace vireo {

namespace {
size_t normalizeAlignment(size_t align) { return ((align - 1) | 3) + 1; }
} // namespace

MemoryManager* getMemoryManager() { return nullptr; }

void* allocateLabeled(size_t size, size_t align, MemoryLabel, uint32_t, const char*, int) {
    align = normalizeAlignment(align);
    if (align < alignof(std::max_align_t)) {
        align = alignof(std::max_align_t);
    }
    size_t rounded = (size + align - 1) / align * align;
    return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

void* reallocateLabeled(void* ptr, size_t size, size_t align, MemoryLabel label, uint32_t flags,
                        const char* file, int line) {
    if (ptr == nullptr) {
        return allocateLabeled(size, align, label, flags, file, line);
    }
    return std::realloc(ptr, size);
}

void freeLabeled(void* ptr, MemoryLabel) { std::free(ptr); }

void* newLabeled(size_t size, MemoryLabelPair labelPair, size_t align, const char* file, int line) {
    return allocateLabeled(size, align, labelPair.label, kAllocNoFlags, file, line);
}

void* globalNew(size_t size) { return allocateLabeled(size == 0 ? 4 : size, 16, kMemLabelNewDelete, 0, "new", 0); }
void* globalNewArray(size_t size) { return globalNew(size); }
void* globalNewNoThrow(size_t size, const std::nothrow_t&) {
    return allocateLabeled(size, 16, kMemLabelNewDelete, 0, "new(nothrow)", 0);
}
void globalDelete(void* ptr) { freeLabeled(ptr, kMemLabelNewDelete); }

void initializeThreadAllocators() {}
void shutdownMemoryManager() {}

} // namespace vireo

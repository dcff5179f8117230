#pragma once
// The accounting of memory that lives outside the process's heaps: GPU textures and buffers. Each record
// is a kind, a key within the kind (a texture id, a buffer name, a native object's address), a size and
// its owner. Texture ids and buffer names are both small integers, so the kind keeps their records apart.
// Tracking a key that is tracked already replaces its record, so a re-upload never counts twice.

#include <cstddef>
#include <cstdint>

namespace vireo {

enum class ExternalAllocationKind : uint8_t { Texture, Buffer, NativeObject };

void trackExternalAllocation(ExternalAllocationKind kind, uintptr_t key, size_t size, const void* owner,
                             const char* file, int line);
// Unknown keys are ignored.
void untrackExternalAllocation(ExternalAllocationKind kind, uintptr_t key, const char* file, int line);
// The bytes of one record (0 when there is none) and of all records of a kind.
size_t getExternalAllocationSize(ExternalAllocationKind kind, uintptr_t key);
size_t getExternalAllocationTotal(ExternalAllocationKind kind);

} // namespace vireo

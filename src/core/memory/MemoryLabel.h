#pragma once
// Memory labels: the category every allocation names, and the allocation flags.

#include <cstddef>
#include <cstdint>

namespace vireo {

// A memory category, 0 to 86. Each label is served by one allocator of the memory manager.
using MemoryLabel = int32_t;

inline constexpr MemoryLabel kMemLabelDefault = 0;           // temporary fallback, general use
inline constexpr MemoryLabel kMemLabelClassRegistry = 1;     // class registry nodes and callback rows
inline constexpr MemoryLabel kMemLabelNewDelete = 2;         // global new and delete
inline constexpr MemoryLabel kMemLabelThreadSafeDirect = 4;  // set 0's thread-safe heap directly
inline constexpr MemoryLabel kMemLabelAllocatorInternal = 6; // allocators' own control objects
inline constexpr MemoryLabel kMemLabelAnimation = 18;        // animation clips' curve records and arenas
inline constexpr MemoryLabel kMemLabelObject = 40;           // engine objects created by class id
inline constexpr MemoryLabel kMemLabelPageCache = 44;        // paged-source pages and resident side data
inline constexpr MemoryLabel kMemLabelTempOverflow = 45;     // overflow of a full temporary block
inline constexpr MemoryLabel kMemLabelTreeMapNodes = 49; // ordered-map nodes with the default node allocator
inline constexpr MemoryLabel kMemLabelHashMapBuckets = 55; // OpenHashMap bucket arrays
inline constexpr MemoryLabel kMemLabelString = 56;         // String buffers
inline constexpr MemoryLabel kMemLabelBootstrap = 57;      // always the bootstrap allocator
inline constexpr MemoryLabel kMemLabelScriptHandlers = 58; // script-serialization handler lists, job queue
inline constexpr MemoryLabel kMemLabelStreamBuffer = 60;   // threaded stream buffers
inline constexpr MemoryLabel kMemLabelPoolRegistry = 62;   // registry of process-wide fixed-size pools
inline constexpr MemoryLabel kMemLabelTypeTree = 65;       // type-tree nodes, converting-reader frames
inline constexpr MemoryLabel kMemLabelNavigation = 71;     // navigation meshes, their queries and link pools
inline constexpr MemoryLabel kMemLabelPhysicsSdk = 72;     // the physics SDK's memory, through its allocator
inline constexpr MemoryLabel kMemLabelTemp = 79;           // the calling thread's temporary stack allocator
inline constexpr MemoryLabel kMemLabelHostD3D9 = 83;       // the Direct3D 9 host layer's objects and records
inline constexpr MemoryLabel kMemLabelHostD3D11 = 84;      // the Direct3D 11 host layer's objects and records

// The procedural texture runtime's memory, through its allocate and free callbacks.
inline constexpr MemoryLabel kMemLabelProceduralTexture = 73;

inline constexpr int kMemLabelCount = 87;
inline constexpr MemoryLabel kMemLabelNone = 87; // no category; never reaches the allocation entry points

// Allocation flags.
inline constexpr uint32_t kAllocNoFlags = 0;
inline constexpr uint32_t kAllocMayFail = 1; // the caller handles null: a failure is not reported

// The alignment that general-purpose allocations get when the caller names none: what operator new
// must guarantee on this platform.
inline constexpr size_t kDefaultMemoryAlignment = 16;

// The two-word form in which objects pass their label: the label, then 1 for engine objects, 0 otherwise.
struct MemoryLabelPair {
    MemoryLabel label;
    int32_t isObject;
};

} // namespace vireo

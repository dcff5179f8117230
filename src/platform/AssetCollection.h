#pragma once
// The unreferenced-asset collection: a mark-and-sweep pass over every live engine object that deletes what
// nothing in use refers to. The roots are the scene's run-time components, the global managers, content
// bundles, objects flagged to stay loaded and, when asked, every object a live script object wraps;
// references are followed through each class's reference-remap transfer, or through the known fields of
// entities, transforms and script components. The unmarked objects go in one batch, and the resource
// database then closes the packages that hold no live objects. Main thread only: objects made or destroyed
// by another thread during a run are reported.

#include <cstdint>

namespace vireo {

// The transfer flags the collection's remapper runs every class's reference-remap transfer with.
inline constexpr uint32_t kCollectionTransferFlags = 0x2002000;

// The instance id from which the index over the candidates becomes a hash map instead of a dense array.
inline constexpr int32_t kCollectionDenseIndexLimit = 64000;

// The bits of a collection item's packed word: the class id below, then marked and persistent.
inline constexpr uint32_t kCollectionItemClassMask = (1u << 29) - 1;
inline constexpr uint32_t kCollectionItemMarked = 1u << 29;
inline constexpr uint32_t kCollectionItemPersistent = 1u << 30;

// The log line's words after a run, and the error when the number of live objects changed during it.
inline constexpr char kCollectionSummaryFormat[] = "Unloaded %d unused objects, %d objects remain\n";
inline constexpr char kCollectionTimingsFormat[] =
    "Unused-object collection took %.2f ms building, %.2f ms indexing, %.2f ms marking, %.2f ms sweeping, "
    "%.2f ms unloading packages\n";
inline constexpr char kCollectionCountChangedFormat[] =
    "Objects were created or destroyed during the unused-object collection (%d live at the start, %d now)";

// Deletes every live object that no root reaches (see the file comment); includeManaged also treats
// every engine object a live script wrapper stands for as a root, and follows script components' managed
// references.
void collectUnusedAssets(bool includeManaged);

// False exactly for the classes that refer to no other object (textures, meshes, script assets, content
// bundles, name tables and the like), which are never traversed.
bool classHasReferences(int32_t classId);

} // namespace vireo

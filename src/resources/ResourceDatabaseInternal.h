#pragma once
// Shared by the resource database's sources only (ResourceDatabase.cpp, ResourceDatabaseLoading.cpp,
// ResourceIdTables.cpp): the memory label of the database and the shape of its node pools.

#include "core/memory/MemoryLabel.h"

#include <cstdint>

namespace vireo {

// The database, its packages and its pools live under this label.
inline constexpr MemoryLabel kMemLabelResourceDatabase = kMemLabelDefault;
// Nodes of the id maps and the pending map: a tree node's header and a 12- to 16-byte value.
inline constexpr uint32_t kResourceDatabaseNodeBlockSize = 48;
inline constexpr uint32_t kResourceDatabasePoolPageSize = 0x4000;

} // namespace vireo

#pragma once
// The memory labels of the terrain code: its records and arrays, the nodes of its lists, and the growable
// arrays of its per-camera records.

#include "core/memory/MemoryLabel.h"

namespace vireo {

inline constexpr MemoryLabel kMemLabelTerrain = 53;
inline constexpr MemoryLabel kMemLabelTerrainListNodes = 42;
inline constexpr MemoryLabel kMemLabelTerrainDynamicArrays = 58;

} // namespace vireo

#pragma once
// Transfer flags the mesh's stored form reads.

#include <cstdint>

namespace vireo {

// The package was written by the older release: the mesh reads its legacy layout (the package reader's
// mesh-as-stored flag, set from the package's version text).
inline constexpr uint32_t kMeshTransferLegacyLayout = 0x80;

} // namespace vireo

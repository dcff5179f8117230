#pragma once
// The transfer flag word shared by every transfer kind. Bits not named here belong to the callers and to
// the transfers that define them.

#include <cstdint>

namespace vireo {

// References are converted between run-time instance ids and (file index, local id) pairs.
inline constexpr uint32_t kTransferRemapReferences = 0x1;
// Multi-byte numbers in the stream are in the opposite byte order.
inline constexpr uint32_t kTransferSwapBytes = 0x200;
// The transfer runs between live objects (field copies, cloning): classes leave out what belongs to the
// object's place rather than its content. The entity and component transfers know the same bit as
// kTransferSkipEntityLinks: the component base leaves out its owner-entity reference.
inline constexpr uint32_t kTransferInMemoryCopy = 0x4000;
inline constexpr uint32_t kTransferSkipEntityLinks = kTransferInMemoryCopy;
// A read on a loading thread: object references are resolved through the resource database.
inline constexpr uint32_t kTransferLoadingThread = 0x800000;

// Target platform value of a stream writer that writes for the running platform.
inline constexpr int32_t kTargetPlatformRunning = -2;

} // namespace vireo

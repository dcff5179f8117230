#pragma once
// The script bindings of GPU compute: element buffers (created, released, filled, read back, their
// counters copied) and, on a ComputeProgram, kernel look-up, constants, textures, buffers and dispatches.

#include "gfx/device/DeviceTypes.h"

namespace vireo {

class GpuElementBuffer;
class ManagedObject;

// The native buffer of a managed element buffer: null for a null object or a released buffer.
GpuElementBuffer* elementBufferNative(ManagedObject* buffer);
// The device buffer handle of a managed element buffer: 0 for a null object or a released buffer.
ComputeHandle elementBufferDeviceHandle(ManagedObject* buffer);

void registerComputeBindings();

// The null-reference message of a call on a released or never created element buffer.
inline constexpr char kElementBufferReleasedText[] =
    "The GPU element buffer has been released or was never created";

} // namespace vireo

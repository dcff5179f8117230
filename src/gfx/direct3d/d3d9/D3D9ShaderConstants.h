#pragma once
// The Direct3D 9 device's shader constant caches, one per stage. Every producer of constants writes
// registers into a cache; a write that changes nothing costs nothing, and the dirty registers are kept as
// ranges in order of first change, so that the flush before a draw sends each run of consecutive registers
// in one native call.

#include "core/containers/DynamicArray.h"
#include "gfx/device/GraphicsDevice.h"
#include "math/Matrix4x4.h"

#include <cstdint>

namespace vireo {

class D3D9GraphicsDevice;

inline constexpr int kShaderConstantRegisters = 256;
// Register states: unknown (not known to match the native device), in sync, dirty and listed in a range.
inline constexpr uint8_t kShaderConstantUnknown = 0;
inline constexpr uint8_t kShaderConstantInSync = 1;
inline constexpr uint8_t kShaderConstantListed = 2;
inline constexpr uint8_t kShaderConstantDirty = 3;

// A run of dirty registers, end exclusive.
struct ShaderConstantRange {
    int32_t first;
    int32_t end;
};

struct ConstantWriteTarget;

// The stage a flush sends to.
enum class ShaderConstantStage : uint8_t { Vertex, Pixel };

struct ShaderConstantCache {
    uint8_t state[kShaderConstantRegisters] = {};
    float values[kShaderConstantRegisters][4] = {};
    DynamicArray<ShaderConstantRange> dirtyRanges{kMemLabelGfxDevice};

    // Copies count registers of four floats in, listing them as dirty unless they all are already; one
    // register in sync with the same four words is left alone. Registers beyond the cache are refused with
    // a report.
    static void setRegisters(ShaderConstantCache& cache, int32_t first, const float* values, int32_t count);
    // The single-register write, into the cache of the stage kind.
    static void setVector(const ConstantWriteTarget& target, int32_t kind, int32_t index,
                          const float vector[4]);
    // The engine's column-major matrix as four rows, into registers index..index + 3 of the stage kind.
    static void setMatrix(const ConstantWriteTarget& target, int32_t kind, int32_t index,
                          const Matrix4x4& matrix);
    // Marks every register unknown (the values stay), so the next write of each is sent.
    void forget();
    // Sends each dirty range with one native call of the stage, marks its registers in sync and empties the
    // list.
    void flush(ShaderConstantStage stage);
};

// Where constants are written: the device's two caches. Kind 1 is the vertex stage, any other the pixel
// stage.
struct ConstantWriteTarget {
    D3D9GraphicsDevice* device = nullptr;
    ShaderConstantCache* vertex = nullptr;
    ShaderConstantCache* pixel = nullptr;

    ShaderConstantCache& cacheFor(int32_t kind) const { return kind == 1 ? *vertex : *pixel; }
};

} // namespace vireo

// The shader constant caches: change-checked register writes with their dirty ranges, and the flush.
#include "gfx/direct3d/d3d9/D3D9ShaderConstants.h"

#include "core/log/Log.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <cstring>

namespace vireo {

using namespace host;

namespace {

// Subtracts instead of adding first and count, whose sum could overflow. From register 250 a count
// of 6 passes, as 256 - 250 = 6, and 7 is refused.
bool constantsInRange(int32_t first, int32_t count) {
    return first >= 0 && count >= 0 && first <= kShaderConstantRegisters &&
           count <= kShaderConstantRegisters - first;
}

// Only the last range can grow: after 4 to 8, a write of 2 registers at 8 makes it 4 to 10, while
// one at 2 opens a new range.
void constantsList(ShaderConstantCache& cache, int32_t first, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        cache.state[first + i] = kShaderConstantDirty;
    }
    if (!cache.dirtyRanges.empty() && cache.dirtyRanges.back().end == first) {
        cache.dirtyRanges.back().end += count;
    } else {
        cache.dirtyRanges.pushBack(ShaderConstantRange{first, first + count});
    }
}

} // namespace

void ShaderConstantCache::setRegisters(ShaderConstantCache& cache, int32_t first, const float* values,
                                       int32_t count) {
    if (!constantsInRange(first, count)) {
        VIREO_REPORT_ERROR("Direct3D 9: shader constant registers beyond the last one are not written");
        return;
    }
    if (count == 0) {
        return;
    }
    // The states are bit patterns, so the AND keeps a bit only if every register has it: dirty 3
    // and in sync 1 give 1, a run not wholly listed.
    uint8_t all = 0xFF;
    for (int32_t i = 0; i < count; ++i) {
        all &= cache.state[first + i];
    }
    // Compares bytes, so 0.0 and -0.0 count as different. Longer runs are not compared.
    if (all == kShaderConstantInSync && count == 1 &&
        std::memcmp(cache.values[first], values, sizeof(float) * 4) == 0) {
        return;
    }
    std::memcpy(cache.values[first], values, sizeof(float) * 4 * static_cast<size_t>(count));
    // The flush reads the values when it sends, so registers already listed need only the copy.
    if ((all & kShaderConstantListed) != 0) {
        return;
    }
    // A partly listed run is listed whole, so a register may stand in two ranges; both send its
    // latest values.
    constantsList(cache, first, count);
}

// Ranges already listed stay and are still sent.
void ShaderConstantCache::forget() {
    std::memset(state, kShaderConstantUnknown, sizeof(state));
}

void ShaderConstantCache::flush(ShaderConstantStage stage) {
    IDirect3DDevice9* native = getD3D9Device();
    for (const ShaderConstantRange& range : dirtyRanges) {
        const auto count = static_cast<uint32_t>(range.end - range.first);
        if (native != nullptr) {
            if (stage == ShaderConstantStage::Vertex) {
                native->SetVertexShaderConstantF(static_cast<uint32_t>(range.first), values[range.first],
                                                 count);
            } else {
                native->SetPixelShaderConstantF(static_cast<uint32_t>(range.first), values[range.first],
                                                count);
            }
        }
        for (int32_t i = range.first; i < range.end; ++i) {
            state[i] = kShaderConstantInSync;
        }
    }
    dirtyRanges.clear();
}

void ShaderConstantCache::setVector(const ConstantWriteTarget& target, int32_t kind, int32_t index,
                                    const float vector[4]) {
    ShaderConstantCache::setRegisters(target.cacheFor(kind), index, vector, 1);
}

void ShaderConstantCache::setMatrix(const ConstantWriteTarget& target, int32_t kind, int32_t index,
                                    const Matrix4x4& matrix) {
    float rows[16];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Element (1, 2) lands in rows[6], the third component of register index + 1.
            rows[row * 4 + column] = matrix.at(row, column);
        }
    }
    ShaderConstantCache::setRegisters(target.cacheFor(kind), index, rows, 4);
}

} // namespace vireo

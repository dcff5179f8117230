// The detail layer grid: patches of density bytes per layer slot, read and written by region.

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainMemory.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// Below this many prototypes the layer-list query's flags live on the stack.
constexpr size_t kDetailStackFlagLimit = 500;

// The cells of one patch that a region covers, in patch-local columns and rows.
struct DetailPatchSpan {
    int32_t px, py;
    int32_t lx0, ly0, lx1, ly1;
};

// Visits the patches the region touches, row by row, and the local rectangle of each (passed over when
// empty). n patches a side, r cells a patch side.
template <typename Visit>
void detailForEachPatchSpan(int32_t n, int32_t r, int32_t x, int32_t y, int32_t width, int32_t height,
                            Visit&& visit) {
    // Region ends are computed in 64 bits: a script's x + width may pass the 32-bit range.
    const int64_t x1 = static_cast<int64_t>(x) + width;
    const int64_t y1 = static_cast<int64_t>(y) + height;
    auto patchOf = [&](int64_t cell) {
        return static_cast<int32_t>(std::clamp<int64_t>(cell / r, 0, n - 1));
    };
    const int32_t px0 = patchOf(x), px1 = patchOf(x1);
    const int32_t py0 = patchOf(y), py1 = patchOf(y1);
    for (int32_t py = py0; py <= py1; ++py) {
        for (int32_t px = px0; px <= px1; ++px) {
            const int64_t ox = static_cast<int64_t>(px) * r;
            const int64_t oy = static_cast<int64_t>(py) * r;
            DetailPatchSpan span{px,
                                 py,
                                 static_cast<int32_t>(std::clamp<int64_t>(x - ox, 0, r - 1)),
                                 static_cast<int32_t>(std::clamp<int64_t>(y - oy, 0, r - 1)),
                                 static_cast<int32_t>(std::clamp<int64_t>(x1 - ox, 0, r)),
                                 static_cast<int32_t>(std::clamp<int64_t>(y1 - oy, 0, r))};
            if (span.lx0 == span.lx1 || span.ly0 == span.ly1) {
                continue;
            }
            visit(span);
        }
    }
}

// The index of a region cell in the value array, or -1 for a cell before the region's start (which happens
// only for a region that begins at or past the far edge of the grid).
int64_t detailValueIndex(const DetailPatchSpan& span, int32_t r, int32_t lx, int32_t ly, int32_t x, int32_t y,
                         int32_t width) {
    const int64_t cx = static_cast<int64_t>(span.px) * r + lx;
    const int64_t cy = static_cast<int64_t>(span.py) * r + ly;
    if (cx < x || cy < y) {
        return -1;
    }
    return (cy - y) * width + (cx - x);
}

int32_t detailSlotOf(const TerrainDetailPatch& patch, int32_t layer) {
    for (size_t k = 0; k < patch.layerIds.size(); ++k) {
        if (patch.layerIds[k] == layer) {
            return static_cast<int32_t>(k);
        }
    }
    return -1;
}

} // namespace

int32_t TerrainDetailPatch::findOrAddLayer(int32_t prototypeIndex, size_t cellsPerSlot) {
    const int32_t slot = detailSlotOf(*this, prototypeIndex);
    if (slot >= 0) {
        return slot;
    }
    layerIds.pushBack(static_cast<uint8_t>(prototypeIndex));
    counts.resize(counts.size() + cellsPerSlot, 0);
    return static_cast<int32_t>(layerIds.size() - 1);
}

TerrainDetailLayers::~TerrainDetailLayers() {
    destroyAtlas();
}

int32_t TerrainDetailLayers::patchIndex(int32_t px, int32_t py) const {
    if (px < 0 || py < 0 || px >= patchCount || py >= patchCount) {
        return -1;
    }
    const size_t index = static_cast<size_t>(px) + static_cast<size_t>(py) * static_cast<size_t>(patchCount);
    return index < patches.size() ? static_cast<int32_t>(index) : -1;
}

void TerrainDetailLayers::setResolution(int32_t detailResolution, int32_t resolutionPerPatch) {
    const int32_t clampedPerPatch =
        std::clamp(resolutionPerPatch, kTerrainMinDetailPatchResolution, kTerrainMaxDetailPatchResolution);
    // A per-patch value of 0 (or below) cannot divide: the clamped patch resolution takes its place.
    const int32_t divisor = resolutionPerPatch > 0 ? resolutionPerPatch : clampedPerPatch;
    patchCount = std::clamp(detailResolution / divisor, 0, kTerrainMaxDetailPatchCount);
    patchResolution = clampedPerPatch;
    patches.clear();
    patches.resize(static_cast<size_t>(patchCount) * static_cast<size_t>(patchCount));
    // Every renderer's cached patch meshes belong to the old grid: the new patches count as changed while
    // the users hear of it, and a patch coordinate outside the new grid counts as changed too.
    for (TerrainDetailPatch& patch : patches) {
        patch.dirty = 1;
    }
    if (owner != nullptr) {
        owner->notifyUsers(kTerrainDetailChanged);
    }
    clearPatchDirtyFlags();
}

int32_t TerrainDetailLayers::listLayersInRegion(int32_t x, int32_t y, int32_t width, int32_t height,
                                                int32_t* out) const {
    if (patchCount < 1) {
        VIREO_REPORT_ERROR("The terrain's detail layers have no patches: set a detail resolution first");
        return 0;
    }
    const size_t prototypeCount = prototypes.size();
    uint8_t stackFlags[kDetailStackFlagLimit] = {};
    DynamicArray<uint8_t> heapFlags(kMemLabelTemp);
    uint8_t* flags = stackFlags;
    if (prototypeCount >= kDetailStackFlagLimit) {
        heapFlags.resize(prototypeCount, 0);
        flags = heapFlags.data();
    }
    detailForEachPatchSpan(patchCount, patchResolution, x, y, width, height,
                           [&](const DetailPatchSpan& span) {
                               const int32_t index = patchIndex(span.px, span.py);
                               if (index < 0) {
                                   return;
                               }
                               for (uint8_t id : patches[static_cast<size_t>(index)].layerIds) {
                                   // A slot of a prototype that the list no longer has is not listed.
                                   if (id < prototypeCount) {
                                       flags[id] = 1;
                                   }
                               }
                           });
    int32_t count = 0;
    for (size_t k = 0; k < prototypeCount; ++k) {
        if (flags[k] != 0) {
            if (out != nullptr) {
                out[count] = static_cast<int32_t>(k);
            }
            ++count;
        }
    }
    return count;
}

void TerrainDetailLayers::readLayerRegion(int32_t x, int32_t y, int32_t width, int32_t height, int32_t layer,
                                          int32_t* out) const {
    if (patchCount <= 0) {
        VIREO_REPORT_ERROR("The terrain's detail layers have no patches: set a detail resolution first");
        return;
    }
    const int32_t r = patchResolution;
    const size_t cells = static_cast<size_t>(r) * static_cast<size_t>(r);
    detailForEachPatchSpan(patchCount, r, x, y, width, height, [&](const DetailPatchSpan& span) {
        const int32_t index = patchIndex(span.px, span.py);
        if (index < 0) {
            return;
        }
        const TerrainDetailPatch& patch = patches[static_cast<size_t>(index)];
        const int32_t slot = detailSlotOf(patch, layer);
        if (slot < 0) {
            return;
        }
        const uint8_t* bytes = patch.counts.data() + static_cast<size_t>(slot) * cells;
        for (int32_t ly = span.ly0; ly < span.ly1; ++ly) {
            for (int32_t lx = span.lx0; lx < span.lx1; ++lx) {
                const int64_t at = detailValueIndex(span, r, lx, ly, x, y, width);
                if (at >= 0) {
                    out[at] =
                        bytes[static_cast<size_t>(ly) * static_cast<size_t>(r) + static_cast<size_t>(lx)];
                }
            }
        }
    });
}

void TerrainDetailLayers::writeLayerRegion(int32_t x, int32_t y, int32_t width, int32_t height, int32_t layer,
                                           const int32_t* values) {
    if (layer < 0 || static_cast<size_t>(layer) >= prototypes.size()) {
        VIREO_REPORT_ERROR("A detail layer is written that is no detail prototype of the terrain");
        return;
    }
    // A patch names its layers' prototypes in bytes: a prototype past them would land in another one.
    if (layer > kTerrainMostDetailLayerId) {
        VIREO_REPORT_ERROR("A detail layer past the 256th prototype is written: a terrain patch holds the "
                           "densities of the first 256 prototypes only; nothing is written");
        return;
    }
    if (patchCount <= 0) {
        VIREO_REPORT_ERROR("The terrain's detail layers have no patches: set a detail resolution first");
        return;
    }
    const int32_t r = patchResolution;
    const size_t cells = static_cast<size_t>(r) * static_cast<size_t>(r);
    detailForEachPatchSpan(patchCount, r, x, y, width, height, [&](const DetailPatchSpan& span) {
        const int32_t index = patchIndex(span.px, span.py);
        if (index < 0) {
            return;
        }
        TerrainDetailPatch& patch = patches[static_cast<size_t>(index)];
        const auto slot = static_cast<size_t>(patch.findOrAddLayer(layer, cells));
        uint8_t* bytes = patch.counts.data() + slot * cells;
        for (int32_t ly = span.ly0; ly < span.ly1; ++ly) {
            for (int32_t lx = span.lx0; lx < span.lx1; ++lx) {
                const int64_t at = detailValueIndex(span, r, lx, ly, x, y, width);
                if (at < 0) {
                    continue;
                }
                const auto v = static_cast<uint8_t>(std::clamp(values[at], 0, 255));
                uint8_t& stored =
                    bytes[static_cast<size_t>(ly) * static_cast<size_t>(r) + static_cast<size_t>(lx)];
                if (v != stored) {
                    stored = v;
                    patch.dirty = 1;
                }
            }
        }
        uint32_t sum = 0;
        for (size_t k = 0; k < cells; ++k) {
            sum += bytes[k];
        }
        if (sum == 0) {
            patch.counts.erase(slot * cells, slot * cells + cells);
            patch.layerIds.erase(slot);
        }
    });
    if (owner != nullptr) {
        owner->notifyUsers(kTerrainDetailChanged);
    }
    clearPatchDirtyFlags();
}

bool TerrainDetailLayers::isPatchEmpty(int32_t px, int32_t py) const {
    const int32_t index = patchIndex(px, py);
    return index < 0 || patches[static_cast<size_t>(index)].counts.empty();
}

bool TerrainDetailLayers::isPatchDirty(int32_t px, int32_t py) const {
    const int32_t index = patchIndex(px, py);
    return index < 0 || patches[static_cast<size_t>(index)].dirty != 0;
}

void TerrainDetailLayers::clearPatchDirtyFlags() {
    for (TerrainDetailPatch& patch : patches) {
        patch.dirty = 0;
    }
}

void TerrainDetailLayers::reportUnavailable(int32_t) {
    reportTerrainOperationUnavailable();
}

} // namespace vireo

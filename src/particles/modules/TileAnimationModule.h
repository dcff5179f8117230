#pragma once
// TileAnimationModule: animates particles through the tiles of a texture sheet, across the whole sheet or
// along one row (fixed, or picked at random per particle). At draw time it writes each particle's frame
// position in [0, 1) into the render values; the vertex writers turn that and the tile counts into texture
// coordinates (ParticleVertices.h).
//
// Stored layout (no version): the module base, frameOverTime (range curve), tilesX, tilesY, animationType,
// rowIndex (i32 each), cycles (f32), randomRow (one byte), aligned to 4.

#include "particles/modules/ParticleModule.h"
#include "particles/modules/RangeValues.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class ParticleStore;

// Added to the seed for the curve's random number, subtracted from it for the random row's.
inline constexpr uint32_t kTileAnimationCurveRandomOffset = 0x13740583u;
inline constexpr uint32_t kTileAnimationRowRandomOffset = 0x50AFDFBCu;

enum TileAnimationType : int32_t {
    kTileAnimationWholeSheet = 0,
    kTileAnimationSingleRow = 1,
};

class TileAnimationModule : public ParticleModule {
public:
    TileAnimationModule() : ParticleModule(false) {}
    // The frame positions of particles [first, end) into frames (indexed like the store).
    void apply(const ParticleStore& store, float* frames, size_t first, size_t end);
    void getTiles(int32_t& x, int32_t& y) const {
        x = tilesX;
        y = tilesY;
    }
    // animationType into [0, 1], tile counts at least 1, cycles a whole number at least 1, rowIndex within
    // the rows, the curve's scalar into [0, 1] (its fast forms rebuilt).
    void validate();
    template <typename Kind> void transfer(Kind& kind);

    RangeCurve frameOverTime;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = kTileAnimationWholeSheet;
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    uint8_t randomRow = 1;
};

} // namespace vireo

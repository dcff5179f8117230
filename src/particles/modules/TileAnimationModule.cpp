/*
 * Turns each particle's normalised age into a position on the texture sheet, and keeps the
 * settings behind it in range. apply relies on the limits that validate sets, above all tile
 * counts of at least 1, because it divides by their product. transfer runs validate after a read,
 * so loaded values meet those limits before use.
 */
#include "particles/modules/TileAnimationModule.h"

#include "particles/ParticleStore.h"
#include "particles/modules/AppearanceModules.h"
#include "serialize/ValueTypeTransfers.h"

#include <cmath>

namespace vireo {

void TileAnimationModule::apply(const ParticleStore& store, float* frames, size_t first, size_t end) {
    // Any other type leaves frames untouched.
    if (animationType != kTileAnimationWholeSheet && animationType != kTileAnimationSingleRow) {
        return;
    }
    // The height of one row as a share of the sheet, in this order in single precision.
    const float span =
        (1.0f / (static_cast<float>(tilesX) * static_cast<float>(tilesY))) * static_cast<float>(tilesX);
    const float rows = static_cast<float>(tilesY);
    // With 4 rows, span is 0.25 and rowIndex 2 starts at 0.5.
    const float fixedStart = std::floor(rows * (static_cast<float>(rowIndex) * span)) * span;
    for (size_t i = first; i < end; ++i) {
        const float r = particleRandom(store.randomSeeds[i], 0u - kTileAnimationCurveRandomOffset);
        const float value = cycles * frameOverTime.evaluate(particleNormalizedAge(store, i), r);
        // Keeps the fraction so that cycles repeat: 3 cycles at curve value 0.5 give 1.5, hence
        // 0.5. A value of exactly 1 wraps to 0.
        const float f = value - std::floor(value);
        if (animationType == kTileAnimationWholeSheet) {
            frames[i] = f;
            continue;
        }
        float start = fixedStart;
        if (randomRow != 0) {
            const float r2 = particleRandom(store.randomSeeds[i], kTileAnimationRowRandomOffset);
            // The random row replaces rowIndex: r2 = 0.6 with 4 rows gives row 2.
            start = std::floor(r2 * rows) * span;
        }
        // Blends from the row's start to its end: start 0.5, span 0.25 and f = 0.5 give 0.625.
        frames[i] = start * (1.0f - f) + (start + span) * f;
    }
}

void TileAnimationModule::validate() {
    animationType = animationType < 0 ? 0 : (animationType > 1 ? 1 : animationType);
    tilesX = tilesX < 2 ? 1 : tilesX;
    tilesY = tilesY < 2 ? 1 : tilesY;
    // A damaged count beyond the integers (or not a number) takes one cycle.
    const float whole = std::trunc(cycles);
    // 2.9 becomes 2, and 0.5 becomes 1.
    cycles = whole >= 1.0f && whole < 2147483648.0f ? whole : 1.0f;
    // Needs the clamped tilesY from above, or the upper bound could be negative.
    rowIndex = rowIndex < 0 ? 0 : (rowIndex > tilesY - 1 ? tilesY - 1 : rowIndex);
    frameOverTime.scalar = frameOverTime.scalar > 0.0f ? std::fmin(frameOverTime.scalar, 1.0f) : 0.0f;
    // Comes after the scalar's clamp so that the fast forms are built from the final value.
    frameOverTime.buildFastForms();
}

template <typename Kind> void TileAnimationModule::transfer(Kind& kind) {
    transferBase(kind);
    transferRangeCurveField(kind, frameOverTime, "frameOverTime");
    kind.transfer(tilesX, "tilesX");
    kind.transfer(tilesY, "tilesY");
    kind.transfer(animationType, "animationType");
    kind.transfer(rowIndex, "rowIndex");
    kind.transfer(cycles, "cycles");
    kind.transfer(randomRow, "randomRow");
    kind.align();
    if constexpr (Kind::kIsReading) {
        validate();
    }
}

// The template body is visible only here, so a further transfer kind needs its own instantiation
// in this list.
template void TileAnimationModule::transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void TileAnimationModule::transfer<StreamReader>(StreamReader&);
template void TileAnimationModule::transfer<SwappedStreamReader>(SwappedStreamReader&);
template void TileAnimationModule::transfer<StreamWriter>(StreamWriter&);
template void TileAnimationModule::transfer<ConvertingReader>(ConvertingReader&);
template void TileAnimationModule::transfer<ReferenceRemapper>(ReferenceRemapper&);

} // namespace vireo

#pragma once
// Kernel family 0x0C00: the band rasteriser that draws the instances a pattern node placed. One call reads a
// run of 64-byte draw records and draws, into one 16-pixel strip [band start, band end) along x of the
// destination, every record that reaches the strip: a procedural shape (variants 0-3) or a sample of a
// sub-image pyramid (variants 4 and 6). The pattern band jobs run it at once with phase set-up and range; it
// never reads the job's block fields, and it writes only the pixels of its strip, so calls on different
// strips never touch the same pixel.
//
// Variant bits: bit 0 the accumulation of the shapes (0 saturating add, 1 maximum), bit 1 the destination
// format (0 15-bit grey, 2 RGBA). Parameters: words 0 and 1 name the first record and the end of the run (as
// indices into the job's pointer table), words 2 and 3 the strip; word 4 the shape kind (variants 0-3) or
// the pyramid's level count (4, 6); word 5 (4, 6) the pyramid's mode word, whose bit 0 set selects the
// saturating add for grey destinations (clear: the maximum); word 6 names the pyramid record.
//
// A record's instance coordinates at pixel (A, B) are u = a3 + a0 (A - A0) + a1 (B - B0) and
// v = b3 + b0 (A - A0) + b1 (B - B0); the instance occupies -1 <= u, v <= 1. Grey destinations take the
// colour's alpha times kBandGreyScale; RGBA destinations take every channel clamped to 0..1.

#include "proctex/kernels/KernelCall.h"

#include <cstdint>

namespace vireo {

inline constexpr uint32_t kKernelFamilyBandRaster = 0x0C00;
inline constexpr uint32_t kBandRasterTableEntries = 7;
inline constexpr uint32_t kBandRasterMaximum = 1;     // variant bit: maximum instead of saturating add
inline constexpr uint32_t kBandRasterColour = 2;      // variant bit: RGBA destination
inline constexpr uint32_t kBandRasterSubImage = 4;    // variant bit: the sub-image sampler
inline constexpr uint32_t kBandRasterStripWidth = 16; // pixels along x of one band

// One placed instance (the bin format of the pattern walk).
struct alignas(16) PatternDrawRecord {
    float colour[4];   // red, green, blue, alpha
    int32_t bounds[4]; // A0, B0, A1, B1: first and last pixel (inclusive) along x and y
    float a[4];        // a0, a1, a2 (0), a3
    float b[4];        // b0, b1, the shape value, b3
};
static_assert(sizeof(PatternDrawRecord) == 64, "draw records are 64 bytes");

// The mip pyramid of one sub-image: level 0 the full-size image, then halved copies.
inline constexpr uint32_t kPatternPyramidLevels = 16;
struct PatternPyramid {
    TexgenImage* levels[kPatternPyramidLevels];
    uint32_t levelCount; // further levels after level 0
    uint32_t mode;       // the variant of the quad node that draws it
};

// The procedural shapes by shape kind (word 4 of the shape variants).
enum PatternShapeKind : uint32_t {
    kShapeCone = 0,
    kShapeCapsule = 1,
    kShapeRing = 2,
    kShapeBellAcross = 3,
    kShapeBellWithFade = 4,
    kShapeWaves = 5,
    kShapeSquareWithRamp = 6,
    kShapeSoftBox = 7,
    kShapePyramid = 8,
    kShapeSharpBell = 9,
    kShapeGaussian = 10,
    kShapeQuarticBump = 11,
    kShapeParaboloid = 12,
    kShapeDisc = 13,
    kShapeSquare = 14,
};
inline constexpr uint32_t kPatternShapeCount = 15;

// The constants of the shapes (the ease is t^2 (3 - 2 t)).
inline constexpr float kShapeCapsuleK1 = -1.0f; // the fall-off of the capsule
inline constexpr float kShapeCapsuleK2 = 1.0f;  // its half length per shape value
inline constexpr float kShapeRingK1 = 6.75f;    // 27 / 4: the ring's peak x (1 - x)^2 to 1
inline constexpr float kShapeRingK2 = 0.5f;     // the ring's fade along u
inline constexpr float kShapeRingK3 = 1.0f;
inline constexpr float kShapeFadeK1 = 1.0f; // the bell's fade along u
inline constexpr float kShapeFadeK2 = 1.0f;
inline constexpr float kShapeWavesK1 = 8.0f;   // waves per unit of u per shape value
inline constexpr float kShapeWavesK2 = 1.0f;   // and without it
inline constexpr float kShapeRampK1 = 0.5f;    // the square's ramp: (u + 1) / 2
inline constexpr float kShapeSoftBoxK1 = 1.0f; // the soft box's edge
inline constexpr float kShapeSoftBoxK2 = 0.25f;
inline constexpr float kShapeGaussianK1 = 8.0f;          // 2^(-8 r^2)
inline constexpr float kShapeGaussianK2 = 1.0f / 256.0f; // minus its value at r = 1
inline constexpr float kShapeQuarticK1 = 1.0f;           // the bump's input limit
inline constexpr float kShapeQuarticQ1 = -4.0f;          // (1 - x)^4 = x^4 + q1 x^3 + q2 x^2 + q1 x + 1
inline constexpr float kShapeQuarticQ2 = 6.0f;
// Grey destinations: the colour's alpha in 15-bit units.
inline constexpr float kBandGreyScale = 32767.0f;
// RGBA channels as 16-bit fractions and shape values as 16-bit fractions.
inline constexpr float kBandChannelScale = 65535.0f;
// Sub-images: instance units to the image's unit square, and what a neighbour outside the level reads.
inline constexpr float kBandSubImageScale = 0.5f;
inline constexpr uint32_t kBandOutsideTexel = 0;

// The shape's value at (u, v) (0 to 1; 0 for a kind above 14); s is the record's shape value.
float patternShapeValue(uint32_t kind, float u, float v, float s);

// The pyramid level a record samples: 0 when one destination pixel steps at most one source pixel,
// else (floor(log2 L) + 1) >> 1 of the squared step L, at most levelCount.
uint32_t patternPyramidLevel(const PatternDrawRecord& record, uint32_t width, uint32_t height,
                             uint32_t levelCount);

void rasterShapesAddGrey(TexgenKernelCall* call);
void rasterShapesMaxGrey(TexgenKernelCall* call);
void rasterShapesAddColour(TexgenKernelCall* call);
void rasterShapesMaxColour(TexgenKernelCall* call);
void rasterSubImages(TexgenKernelCall* call);

// The kernel of a variant of the family (the empty kernel where none is installed).
TexgenKernel bandRasterKernelForVariant(uint32_t variant);

} // namespace vireo

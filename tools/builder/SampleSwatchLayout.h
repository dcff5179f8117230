#pragma once
// The sample game's swatch: a quad floating low before the camera, right of its line and in front of the 2D
// scene (the frame's bottom-right corner, clear of the hinge's plank as it turns), whose one texture the
// procedural texture runtime generates from the game's procedural package. Its picture is an inlay of a
// constant colour in a backdrop of the package's colour input, shifted left by a transform. The builder
// writes the package, the material and the quad from these constants; the whole-run test reads the same
// constants to find the quad in the screenshots and to work out the colours it must show there.

#include <cstdint>

namespace vireo {

// The quad's centre and its size (the unit quad's scale); it faces the camera (its normal is -z).
inline constexpr float kSampleSwatchPosition[3] = {1.5f, 0.5f, -4.5f};
inline constexpr float kSampleSwatchSize[2] = {0.8f, 0.5f};

// The generated picture's side is 2 to this power (64 x 64 pixels).
inline constexpr uint32_t kSampleSwatchSideExponent = 6;
inline constexpr int32_t kSampleSwatchSide = 1 << kSampleSwatchSideExponent;

// The material's colour input: its name and the value stored with the material (RGBA, 0..1).
inline constexpr char kSampleSwatchInputName[] = "Backdrop";
inline constexpr float kSampleSwatchBackdrop[4] = {0.6f, 0.15f, 0.45f, 1.0f};
// The constant colour of the inlay.
inline constexpr float kSampleSwatchInlay[4] = {0.95f, 0.75f, 0.1f, 1.0f};
// The blend's clip rectangle, where the inlay covers the backdrop: pixels [left, right) x [top, bottom),
// rows counted from the picture's top.
inline constexpr int32_t kSampleSwatchClip[4] = {24, 8, 56, 40};
// The transform's offset as a fraction of the side: pixel x of the picture shows pixel x + shift * side of
// the blend, clamped at the last column.
inline constexpr float kSampleSwatchShift = 0.25f;

// The names the swatch's script finds it and its input by.
inline constexpr char kSampleSwatchName[] = "Swatch";

} // namespace vireo

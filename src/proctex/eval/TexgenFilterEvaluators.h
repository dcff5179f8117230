#pragma once
// The evaluators of the filter and generator node kinds beyond blend, transform and uniform colour: each
// decodes its node (TexgenNodeDecoders), makes the output image, fetches its inputs, writes the parameter
// words of its kernel jobs as the kernel families read them and submits the jobs. The constants below are
// the fixed scales of those conversions; the test of the evaluators computes its expectations from them.

#include <cstdint>

namespace vireo {

struct TexgenInstance;
struct TexgenPackage;
struct TexgenEvalFrame;
struct TexgenImage;

// Kernel ids (family + variant; the variant adds the working format, 1 grey or 2 colour, unless noted).
inline constexpr uint32_t kKernelBlurColumnsBox = 0x0104;  // + format, radius above 256
inline constexpr uint32_t kKernelBlurColumns3Tap = 0x0108; // + format, radius up to 256
inline constexpr uint32_t kKernelLightSlopes = 0x0200;     // + format
inline constexpr uint32_t kKernelBlurSlantedBox = 0x0400;  // + format
inline constexpr uint32_t kKernelBlurSlanted3Tap = 0x0403; // + format
inline constexpr uint32_t kKernelMapGreyToColour = 0x0700; // the colour gradient map
inline constexpr uint32_t kKernelMapGreyToGrey = 0x0701;   // the grey gradient map
inline constexpr uint32_t kKernelExpandGreyToColour = 0x0702;
inline constexpr uint32_t kKernelWeighGrey = 0x0801; // colour to grey
inline constexpr uint32_t kKernelWeighGreyOverLevel = 0x0802;
inline constexpr uint32_t kKernelAdjustHsl = 0x0900;
inline constexpr uint32_t kKernelLevelsCurve = 0x0A00;  // OR format, with a curve table image
inline constexpr uint32_t kKernelLevelsLinear = 0x0A04; // + format
inline constexpr uint32_t kKernelBuildNormalMap = 0x0D00;
inline constexpr uint32_t kKernelMergeChannels = 0x0E00;
inline constexpr uint32_t kKernelTransposeBase = 0x0F0E;         // + format
inline constexpr uint32_t kKernelWarpByGradient = 0x1000;        // + format
inline constexpr uint32_t kKernelWarpDirectional = 0x1100;       // + format
inline constexpr uint32_t kKernelSharpen = 0x1300;               // OR format
inline constexpr uint32_t kKernelWarpByRotatedGradient = 0x1400; // + format
inline constexpr uint32_t kKernelFillPolygons = 0x1800;          // + 1 grey, + 2 colour
inline constexpr uint32_t kKernelSkew = 0x1900;                  // + format
inline constexpr uint32_t kKernelSkewOnePixel = 0x1903;          // + format

// The angle factor: an angle parameter of 1.0 is one whole turn (2 x pi radians).
inline constexpr float kEvalAngleFactor = 3.14159265f;
// Grayscale: weights and level clamped to 0..1, times 32767, plus 0.5, integer part.
inline constexpr float kEvalGrayscaleScale = 32767.0f;
inline constexpr float kEvalGrayscaleRounding = 0.5f;
// The over-level form of the grayscale node: byte 3 bit 0 of its code.
inline constexpr uint8_t kEvalGrayscaleOverLevelBit = 0x01;
// HSL: the sliders' neutral value, the hue scale and the saturation and lightness scale.
inline constexpr float kEvalHslNeutral = 0.5f;
inline constexpr float kEvalHslHueScale = 256.0f;
inline constexpr float kEvalHslShiftScale = 255.0f;
// Levels: the midtone that leaves the tones unbent (the linear kernels serve it).
inline constexpr float kEvalLevelsNeutralMidtone = 0.5f;
// Normal map: the unit scale of the height slope (k1) and its divisor, the 15-bit top (k2).
inline constexpr float kEvalNormalUnitScale = 1.0f;
inline constexpr float kEvalNormalSlopeDivisor = 32767.0f;
inline constexpr float kEvalNormalZOffset = 128.5f;
inline constexpr float kEvalNormalXyScale = 127.0f;
// Sharpen, colour: amounts times 65536 plus 0.5 before the mantissa and shift split.
inline constexpr float kEvalSharpenColourScale = 65536.0f;
inline constexpr float kEvalSharpenRounding = 0.5f;
// Gradient warps: the map slope per 15-bit unit (k') and the displacement unit, 1/16 pixel (k).
inline constexpr float kEvalWarpSlopeUnit = 1.0f / 32767.0f;
inline constexpr float kEvalWarpDisplacementScale = 16.0f;
// Angle warp: k1 and k2 scale the intensity as the warp's unit does (k1 / k2 = 1 / 32767), k3 = 1.
inline constexpr float kEvalAngleWarpK1 = 1.0f;
inline constexpr float kEvalAngleWarpK2 = 32767.0f;
inline constexpr float kEvalAngleWarpK3 = 1.0f;
// Directional warp: per unit of a 15-bit map value, in 1/65536 pixel.
inline constexpr float kEvalDirectionalWarpScale = 65536.0f / 32767.0f;
// Lighting: the weight scale (k) and offset (k0), the colour byte scale (k') and its rounding term.
inline constexpr float kEvalLightingWeightScale = 32767.0f;
inline constexpr int32_t kEvalLightingWeightOffset = 0;
inline constexpr float kEvalLightingColourScale = 255.0f;
inline constexpr float kEvalLightingColourRounding = 0.5f;
// Blur: the radius in 1/256 pixel is intensity x scale x side - k, with k = -0.5 (rounds to nearest).
inline constexpr float kEvalBlurRadiusBias = -0.5f;
// Directional blur: the length factor (k), the slope scale (16.16) and the minimum length in pixels.
inline constexpr float kEvalDirectionalBlurLengthFactor = 1.0f / 256.0f;
inline constexpr float kEvalSlopeScale = 65536.0f;
inline constexpr float kEvalMinimumBlurLength = 1.0f / 256.0f;
// Gradient tables: 2^10 entries; positions and grey values by 1/65535, colour bytes by 1/255, tensions by
// 1/128 (-32768 stands for 256); a tension at or above 256 interpolates linearly.
inline constexpr uint32_t kEvalGradientLog2Entries = 10;
inline constexpr float kEvalGradientPositionScale = 1.0f / 65535.0f;
inline constexpr float kEvalGradientTensionScale = 1.0f / 128.0f;
inline constexpr float kEvalGradientLinearThreshold = 256.0f;

// The fill word of a colour (four values clamped to 0..1, scaled to bytes and rounded, red lowest) or of a
// grey (one value scaled to 15 bits, in both halves) for an image of the format.
uint32_t texgenFillWord(const float* color, uint8_t format);

// The parameters of one gradient map: its interpolation mode (0 smoothstep, 1 and 2 with tensions), its
// keys (count and bytes) and whether they are colour keys (position, four bytes) or grey (position, value).
struct GradientKeys {
    uint32_t mode;
    uint32_t count;
    const uint8_t* keys;
    bool colour;
};
// The bytes of one key of the form.
uint32_t gradientKeyBytes(uint32_t mode, bool colour);
// Fills 2^log2Entries entries: four colour bytes each, or one 16-bit grey value each (the full 16-bit
// range, which the grey-to-grey map halves into the 15-bit one).
void buildGradientTable(const GradientKeys& keys, void* destination, uint32_t log2Entries);

TexgenImage* evaluateGrayscaleNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame);
TexgenImage* evaluateChannelMergeNode(TexgenInstance* instance, TexgenPackage* package,
                                      TexgenEvalFrame* frame);
TexgenImage* evaluateShapeDrawNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame);
TexgenImage* evaluateWarpNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame);
TexgenImage* evaluateLightingNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame);
TexgenImage* evaluateAngleWarpNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame);
TexgenImage* evaluateBlurNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame);
TexgenImage* evaluateDirectionalBlurNode(TexgenInstance* instance, TexgenPackage* package,
                                         TexgenEvalFrame* frame);
TexgenImage* evaluateDirectionalWarpNode(TexgenInstance* instance, TexgenPackage* package,
                                         TexgenEvalFrame* frame);
TexgenImage* evaluateSharpenNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame);
TexgenImage* evaluateHslNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame);
TexgenImage* evaluateLevelsNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame);
TexgenImage* evaluateNormalMapNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame);
TexgenImage* evaluateGradientMapNode(TexgenInstance* instance, TexgenPackage* package,
                                     TexgenEvalFrame* frame);

} // namespace vireo

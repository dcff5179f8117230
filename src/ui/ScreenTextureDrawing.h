#pragma once
// Drawing a texture in screen pixels: a rectangle (or a nine-slice with fixed-size borders and a stretched
// centre) streamed through the device's dynamic buffer and drawn with the passes of a material, by default
// the shared GUI texture material. The geometry is of 24-byte vertices (position, packed colour, texture
// coordinate) with 16-bit indices; the rectangle's edges are snapped to whole pixels.

#include "math/Rect.h"

#include <cstdint>

namespace vireo {

class Material;
class PropertySheet;
class Texture;

// The built-in shader that the shared material draws with, and the property that takes the texture.
inline constexpr char kScreenTextureShaderName[] = "shaders/internal-gui-texture";
inline constexpr char kMainTextureName[] = "_MainTex";
// The vertex channels of the geometry (position, colour, first texture coordinate) and its vertex size.
inline constexpr uint32_t kScreenTextureChannelMask = 13;
inline constexpr uint32_t kScreenTextureVertexBytes = 24;

// The shared material, made on first use (from the built-in resources' shader of that name, else from the
// shader's own source); null when no material can be made.
Material* getScreenTextureMaterial();

// The colour with its first and third bytes exchanged when the device takes vertex colours in blue, green,
// red, alpha order; else unchanged.
uint32_t toDeviceColorOrder(uint32_t packedColor);

// Takes a chunk of 16 vertices and 54 indices and fills it with the nine cells of the grid that the borders
// (in texture pixels) cut from rect and from the coordinate rectangle uvRect. False when the buffer refuses
// the chunk.
bool buildNineSliceGeometry(const Rect& uvRect, const Texture& texture, const Rect& rect, int32_t left,
                            int32_t right, int32_t top, int32_t bottom, uint32_t packedColor);
// The same, but a single quad (4 vertices, 6 indices) when all four borders are 0; outTriangles is 2 or 18.
bool buildScreenTextureGeometry(const Rect& uvRect, const Texture& texture, const Rect& rect, int32_t left,
                                int32_t right, int32_t top, int32_t bottom, uint32_t packedColor,
                                int32_t& outTriangles);

// Sets the main texture property of the sheet to the texture with its coordinate scale; a texture that the
// device keeps in a larger (padded) copy gets the scale of its own part of that copy.
void setScreenTextureProperty(PropertySheet& sheet, Texture& texture);

// Draws the texture's uvRect into screenRect (pixels, in the device's current matrices) tinted by the packed
// colour (red, green, blue, alpha bytes), with the material's passes, or the shared material's when
// material is null. Without a texture it reports an error and draws nothing; a refused chunk draws nothing.
void drawScreenTexture(const Rect& screenRect, Texture* texture, const Rect& uvRect, int32_t left,
                       int32_t right, int32_t top, int32_t bottom, uint32_t packedColor, Material* material);

} // namespace vireo

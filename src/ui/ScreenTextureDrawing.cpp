/*
 * Draws a texture into a pixel rectangle, either as one quad or as a nine-slice grid whose borders
 * keep their pixel size while the middle stretches. Geometry goes into the device's streaming
 * chunk, then the texture is set on the material's property sheet, and the same chunk is drawn for
 * each pass that applies. The chunk therefore has to be filled and released before the pass loop.
 * A shared material and shader, made on demand and remembered by instance id, serve callers that
 * bring no material.
 */
#include "ui/ScreenTextureDrawing.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/MemoryLabel.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/ObjectReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture.h"
#include "gfx/textures/Texture2D.h"
#include "resources/BuiltinResources.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// The shared material's inherited object flags (hidden, not saved).
constexpr uint32_t kScreenTextureMaterialFlags = 13;

// The shader the shared material falls back to when the built-in resources have none of its name: the
// texture times the vertex colour, blended by alpha, over everything drawn before it.
constexpr char kScreenTextureShaderSource[] = R"(shader "Hidden/GUI Texture" {
    properties {
        _MainTex ("Texture", 2d) = "white"
    }
    alternative {
        pass {
            bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0 }
            cull off depthtest always depthwrite off lighting off blend srcalpha oneminussrcalpha
            stage _MainTex { combine texture * primary }
        }
    }
})";

// The member order is the layout the device reads from the chunk: 12 bytes of position, 4 of
// colour and 8 of texture coordinates, 24 in all.
struct ScreenTextureVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(ScreenTextureVertex) == kScreenTextureVertexBytes);

// Two counter-clockwise triangles (in pixel space, y upward) per cell of a grid whose rows are `columns`
// vertices apart.
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};
// Four lines each way cross at 4 x 4 = 16 vertices and enclose 3 x 3 cells of six indices, which
// makes 54.
constexpr int32_t kNineSliceVertexCount = 16;
constexpr int32_t kNineSliceIndexCount = 54;

// The shared shader and material, kept by instance id so that a destroyed one is made again.
int32_t g_screenTextureShaderId = 0;
int32_t g_screenTextureMaterialId = 0;

int32_t screenTextureMainNameId() {
    // The name is turned into its id on the first call, and later calls reuse it.
    static const int32_t id = NameId(kMainTextureName).id;
    return id;
}

// Tries the remembered shader, then the built-in resources, then the source text above. Each
// failing path returns before the id is stored, so a later call starts the search again.
Shader* screenTextureShader() {
    if (Object* cached = ObjectReference::resolveChecked(g_screenTextureShaderId, Shader::kClassId)) {
        return static_cast<Shader*>(cached);
    }
    if (findClassRecord(Shader::kClassId) == nullptr) {
        return nullptr;
    }
    Shader* shader = nullptr;
    if (const BuiltinResourceIndex* index = getBuiltinResourceIndex()) {
        Object* found = index->find(Shader::kClassId, kScreenTextureShaderName);
        // The class is checked before the cast; an object of another class is passed over and the
        // fallback is made.
        if (found != nullptr && isDerivedFrom(found->getClassId(), Shader::kClassId)) {
            shader = static_cast<Shader*>(found);
        }
    }
    if (shader == nullptr) {
        shader = static_cast<Shader*>(
            produceObject(Shader::kClassId, 0, kMemLabelBuiltinMaterials, kCreateRegistered));
        if (shader == nullptr) {
            return nullptr;
        }
        // The flags, name and source are given to the fallback alone; a shader found among the
        // built-in resources is used as it is.
        shader->storeInheritedFlags(kScreenTextureMaterialFlags);
        shader->setName(kScreenTextureShaderName);
        shader->setSource(String(kScreenTextureShaderSource));
    }
    g_screenTextureShaderId = shader->getInstanceId();
    return shader;
}

// floor(x + 1/2): the nearest whole pixel, halves upward.
float snapToPixel(float value) {
    // Floor keeps the rule the same on both sides of zero, where a cast would round towards it:
    // 2.5 becomes 3 and -2.5 becomes -2.
    return std::floor(value + 0.5f);
}

// The edges and coordinates of the 4 x 4 grid: x0..x3 and y0..y3 in pixels, s0..s3 and t0..t3 in texture
// coordinates.
struct NineSliceGrid {
    // Indices 0 and 3 are the outer edges, 1 and 2 the inner border lines. Index 0 is the left
    // column and the bottom row, as y and t both run upward.
    float x[4], y[4], s[4], t[4];
};

NineSliceGrid nineSliceGrid(const Rect& uvRect, const Texture& texture, const Rect& rect, int32_t left,
                            int32_t right, int32_t top, int32_t bottom) {
    const int32_t width = texture.getWidth();
    const int32_t height = texture.getHeight();
    // A texture without a size gives borders no extent in texture space rather than infinite coordinates.
    const float iw = width > 0 ? 1.0f / static_cast<float>(width) : 0.0f;
    const float ih = height > 0 ? 1.0f / static_cast<float>(height) : 0.0f;
    NineSliceGrid grid;
    // Both outer edges are snapped, not the size, so rectangles that share an edge meet on the
    // same pixel. With x = 10.4 and width 100 the edges are 10 and 110; borders of 8 put the inner
    // lines at 18 and 102.
    grid.x[0] = snapToPixel(rect.x);
    grid.x[3] = snapToPixel(rect.x + rect.width);
    grid.y[0] = snapToPixel(rect.y);
    grid.y[3] = snapToPixel(rect.y + rect.height);
    grid.x[1] = grid.x[0] + static_cast<float>(left);
    grid.x[2] = grid.x[3] - static_cast<float>(right);
    grid.y[1] = grid.y[0] + static_cast<float>(bottom);
    grid.y[2] = grid.y[3] - static_cast<float>(top);
    // The borders are in texels here: 8 on a texture 64 wide is 0.125, so coordinates from 0 to 1
    // have inner lines at 0.125 and 0.875. This matches the 8 pixels on screen and keeps the
    // borders unscaled.
    grid.s[0] = uvRect.x;
    grid.s[1] = uvRect.x + static_cast<float>(left) * iw;
    grid.s[3] = uvRect.x + uvRect.width;
    grid.s[2] = grid.s[3] - static_cast<float>(right) * iw;
    grid.t[0] = uvRect.y;
    grid.t[1] = uvRect.y + static_cast<float>(bottom) * ih;
    grid.t[3] = uvRect.y + uvRect.height;
    grid.t[2] = grid.t[3] - static_cast<float>(top) * ih;
    return grid;
}

DynamicVertexBuffer* screenTextureBuffer() {
    GraphicsDevice* device = getGraphicsDevice();
    return device != nullptr ? device->getDynamicVertexBuffer() : nullptr;
}

// Fills a chunk with the grid's columns and rows of the given indices (0 and 3 only for a single quad).
bool writeScreenTextureChunk(const NineSliceGrid& grid, const int32_t* lines, int32_t lineCount,
                             uint32_t packedColor) {
    DynamicVertexBuffer* buffer = screenTextureBuffer();
    // Four lines ask for 16 vertices and 54 indices, two lines for 4 and 6.
    const int32_t vertexCount = lineCount * lineCount;
    const int32_t cellsPerLine = lineCount - 1;
    const int32_t indexCount = cellsPerLine * cellsPerLine * 6;
    void* vertexMemory = nullptr;
    uint16_t* indexMemory = nullptr;
    if (buffer == nullptr ||
        !buffer->getChunk(kScreenTextureChannelMask, static_cast<uint32_t>(vertexCount),
                          static_cast<uint32_t>(indexCount), 0, &vertexMemory, &indexMemory) ||
        vertexMemory == nullptr || indexMemory == nullptr) {
        return false;
    }
    auto* vertices = static_cast<ScreenTextureVertex*>(vertexMemory);
    // Vertices are laid out row by row from the bottom, and the index loop below finds a cell's
    // corners by counting on that order.
    for (int32_t row = 0; row < lineCount; ++row) {
        for (int32_t column = 0; column < lineCount; ++column) {
            const int32_t gx = lines[column];
            const int32_t gy = lines[row];
            vertices[row * lineCount + column] =
                ScreenTextureVertex{grid.x[gx], grid.y[gy], 0.0f, packedColor, grid.s[gx], grid.t[gy]};
        }
    }
    uint16_t* cursor = indexMemory;
    for (int32_t row = 0; row < cellsPerLine; ++row) {
        for (int32_t column = 0; column < cellsPerLine; ++column) {
            const int32_t corner = row * lineCount + column;
            // In the first cell of a four-line grid the offsets 0, 1, 2, 2, 1, 3 become vertices
            // 0, 1, 4, 4, 1, 5. With two lines they stay 0, 1, 2, 2, 1, 3.
            for (uint16_t offset : kQuadIndices) {
                // The quad table's corners 2 and 3 are the next row's.
                const int32_t step = offset < 2 ? offset : lineCount + offset - 2;
                *cursor++ = static_cast<uint16_t>(corner + step);
            }
        }
    }
    // The counts are those asked for above, since the loops fill the chunk completely. The memory
    // must not be written after this.
    buffer->releaseChunk(static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(indexCount));
    return true;
}

constexpr int32_t kNineSliceLines[4] = {0, 1, 2, 3};
constexpr int32_t kQuadLines[2] = {0, 3};
static_assert(4 * 4 == kNineSliceVertexCount && 3 * 3 * 6 == kNineSliceIndexCount);

// The size of the device data the texture samples from: a 2D texture's device copy, else its own data.
int32_t screenTextureDeviceWidth(const Texture& texture) {
    if (isDerivedFrom(texture.getClassId(), Texture2D::kClassId)) {
        // The class test above makes the cast valid. A device width of 0 or less counts as no
        // device copy, and the data width is used.
        const int32_t device = static_cast<const Texture2D&>(texture).getDeviceWidth();
        return device > 0 ? device : texture.getDataWidth();
    }
    return texture.getDataWidth();
}

int32_t screenTextureDeviceHeight(const Texture& texture) {
    if (isDerivedFrom(texture.getClassId(), Texture2D::kClassId)) {
        const int32_t device = static_cast<const Texture2D&>(texture).getDeviceHeight();
        return device > 0 ? device : texture.getDataHeight();
    }
    return texture.getDataHeight();
}

// The share of the device data that the texture's own size covers at the mip shift.
float screenTexturePaddedFraction(int32_t size, int32_t deviceSize, int32_t shift) {
    // A width of 100 in device data 128 wide gives 100 / 128 = 0.78125, and 50 / 64 at shift 1 is
    // the same. When the shift leaves no device size, as with 4 at shift 3, the answer is 1 and
    // the division is avoided.
    const int32_t scaledDevice = deviceSize >> shift;
    return scaledDevice < 1 ? 1.0f : static_cast<float>(size >> shift) / static_cast<float>(scaledDevice);
}

} // namespace

Material* getScreenTextureMaterial() {
    if (Object* cached = ObjectReference::resolveChecked(g_screenTextureMaterialId, Material::kClassId)) {
        return static_cast<Material*>(cached);
    }
    Shader* shader = screenTextureShader();
    if (shader == nullptr) {
        return nullptr;
    }
    Material* material = Material::createForShader(shader, kScreenTextureMaterialFlags);
    // A failed creation stores 0, so the next call tries again.
    g_screenTextureMaterialId = material != nullptr ? material->getInstanceId() : 0;
    return material;
}

// Exchanges bytes 0 and 2 in memory order: 10, 20, 30, 40 becomes 30, 20, 10, 40. A second pass
// would undo the first, so a colour must go through here exactly once on its way to the vertices.
uint32_t toDeviceColorOrder(uint32_t packedColor) {
    if (getGraphicsCaps().swapsVertexColorRedBlue == 0) {
        return packedColor;
    }
    uint8_t bytes[4];
    std::memcpy(bytes, &packedColor, sizeof(bytes));
    const uint8_t first = bytes[0];
    bytes[0] = bytes[2];
    bytes[2] = first;
    uint32_t swapped = 0;
    std::memcpy(&swapped, bytes, sizeof(swapped));
    return swapped;
}

// The colour is written to the vertices as given, so the caller must have put it in device order
// already.
bool buildNineSliceGeometry(const Rect& uvRect, const Texture& texture, const Rect& rect, int32_t left,
                            int32_t right, int32_t top, int32_t bottom, uint32_t packedColor) {
    const NineSliceGrid grid = nineSliceGrid(uvRect, texture, rect, left, right, top, bottom);
    return writeScreenTextureChunk(grid, kNineSliceLines, 4, packedColor);
}

bool buildScreenTextureGeometry(const Rect& uvRect, const Texture& texture, const Rect& rect, int32_t left,
                                int32_t right, int32_t top, int32_t bottom, uint32_t packedColor,
                                int32_t& outTriangles) {
    // One border that is not 0 is enough for the full grid, nine cells of two triangles. The
    // triangle count is set before the chunk is asked for, so it holds a value even when the build
    // returns false.
    if (left != 0 || right != 0 || top != 0 || bottom != 0) {
        outTriangles = 18;
        return buildNineSliceGeometry(uvRect, texture, rect, left, right, top, bottom, packedColor);
    }
    const NineSliceGrid grid = nineSliceGrid(uvRect, texture, rect, 0, 0, 0, 0);
    outTriangles = 2;
    return writeScreenTextureChunk(grid, kQuadLines, 2, packedColor);
}

// Sets the texture first and then looks up its entry to adjust the scale. With no entry the
// texture stays set and the scale is left alone.
void setScreenTextureProperty(PropertySheet& sheet, Texture& texture) {
    const int32_t name = screenTextureMainNameId();
    sheet.setTexture(name, texture.getPaddedTextureId(), texture.getDimension(),
                     static_cast<float>(texture.getWidth()), static_cast<float>(texture.getHeight()));
    TextureEntry* entry = sheet.findTextureEntry(name);
    if (entry == nullptr) {
        return;
    }
    const int32_t width = texture.getWidth();
    const int32_t height = texture.getHeight();
    // A 2D texture with a side that is not a power of two, which cannot be used at that size,
    // fills just part of its device data. The scale is then reduced so that coordinate 1 falls on
    // the edge of the picture and not on the padding.
    const bool padded = texture.getDimension() == 2 && (!isPowerOfTwo(width) || !isPowerOfTwo(height)) &&
                        !texture.canUseNonPowerOfTwo();
    PropertyVector scaleOffset{texture.uvScale.x, texture.uvScale.y, 0.0f, 0.0f};
    if (padded) {
        // With mipmaps the quality level shifts both sizes, so the fraction is taken from the
        // sizes at that level.
        const int32_t shift = texture.hasMipMaps() ? getTextureQualityLevel() : 0;
        scaleOffset.x *= screenTexturePaddedFraction(width, screenTextureDeviceWidth(texture), shift);
        scaleOffset.y *= screenTexturePaddedFraction(height, screenTextureDeviceHeight(texture), shift);
        if (entry->binding != nullptr) {
            entry->binding->setTextureIdWithUvScale(texture.getPaddedTextureId(), scaleOffset.x,
                                                    scaleOffset.y);
        }
    }
    // Runs for padded and unpadded textures alike, so a scale left by an earlier texture is
    // replaced.
    if (entry->scaleOffset != nullptr) {
        *entry->scaleOffset = scaleOffset;
    }
}

void drawScreenTexture(const Rect& screenRect, Texture* texture, const Rect& uvRect, int32_t left,
                       int32_t right, int32_t top, int32_t bottom, uint32_t packedColor, Material* material) {
    // Asked for ahead of the checks, so even a call that brings its own material has the shared
    // one made.
    Material* shared = getScreenTextureMaterial();
    if (texture == nullptr) {
        VIREO_REPORT_ERROR("drawScreenTexture: no texture to draw");
        return;
    }
    Material* drawn = material != nullptr ? material : shared;
    if (drawn == nullptr) {
        return;
    }
    int32_t triangles = 0;
    if (!buildScreenTextureGeometry(uvRect, *texture, screenRect, left, right, top, bottom,
                                    toDeviceColorOrder(packedColor), triangles)) {
        return;
    }
    // The sheet is built on demand, ahead of setting the texture, because the texture is stored in
    // it.
    if (drawn->propertySheet == nullptr) {
        drawn->buildPropertySheet();
    }
    drawn->passCachesStale = 1;
    if (drawn->propertySheet != nullptr) {
        setScreenTextureProperty(*drawn->propertySheet, *texture);
    }
    DynamicVertexBuffer* buffer = screenTextureBuffer();
    const int32_t passes = drawn->getPassCount();
    // The geometry is built once and drawn again for each pass. A pass that gives no binding is
    // skipped and the later ones still run.
    for (int32_t pass = 0; pass < passes && buffer != nullptr; ++pass) {
        if (const PassBinding* binding = drawn->applyPass(pass, 0, false)) {
            buffer->drawChunk(*binding);
        }
    }
}

} // namespace vireo

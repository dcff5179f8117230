#pragma once
// What the sprite effects share: the registration of their components, and for drawing the camera-space
// vertex they write into the device's
// streaming buffer (position, colour bytes, one texture coordinate: 24 bytes, channel mask 13), the order
// of the colour bytes the device takes, the scope that draws in camera space (identity view matrix, view and
// world matrices restored afterwards), and the built-in sprite materials, each made once for a shader found
// by name and kept by instance id, so that a material destroyed with the loaded objects is made again.

#include "core/objects/ClassRegistry.h"
#include "gfx/device/VertexChannels.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"

#include <cstdint>

namespace vireo {

class GraphicsDevice;
class Material;

// Registers a sprite component class derived from EnableableComponent (class 8, registered first when
// missing).
void registerSpriteComponentClass(int32_t classId, const char* name, int32_t instanceSize,
                                  ObjectFactory factory);

struct ColoredSpriteVertex {
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(ColoredSpriteVertex) == 24, "a sprite vertex is 24 bytes");

inline constexpr uint32_t kSpriteVertexChannels =
    (1u << kVertexChannelPosition) | (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0);

// Whether the device reads vertex colour bytes as blue, green, red, alpha (Direct3D 9) rather than red
// first.
bool deviceTakesBlueFirstVertexColors(const GraphicsDevice& device);
// The colour in the byte order the device takes: red and blue exchanged when blueFirst.
ColorRGBA32 orderSpriteVertexColor(ColorRGBA32 color, bool blueFirst);

// Saves the device's view and world matrices and sets an identity view (the vertices are in camera space);
// the destructor restores the view matrix, then the world matrix.
class SpriteCameraSpaceScope {
public:
    explicit SpriteCameraSpaceScope(GraphicsDevice& device);
    ~SpriteCameraSpaceScope();
    SpriteCameraSpaceScope(const SpriteCameraSpaceScope&) = delete;
    SpriteCameraSpaceScope& operator=(const SpriteCameraSpaceScope&) = delete;

private:
    GraphicsDevice& device;
    Matrix4x4 view;
    Matrix4x4 world;
};

// The built-in sprite shaders: their names (looked up through the shader look-up) and the sources the
// program's content builds them from.
inline constexpr char kProjectedSpriteShaderName[] = "Vireo/Projected Sprites";
inline constexpr char kCameraFacingSpriteShaderName[] = "Vireo/Facing Sprites";
// The texture of the current source times the vertex colour, added to the image, over everything (the
// sources are hidden by the physics ray test, not by depth). The texture comes from the global sheet's
// "_MainTex".
const char* getProjectedSpriteShaderSource();
// Its "_MainTex" (white unless set) times the vertex colour, added to the image where it is not hidden.
const char* getCameraFacingSpriteShaderSource();

// The material kept under keptId when it is still alive; otherwise the shader of that name is looked up
// and, when found, a material is made for it and kept. Null (nothing kept) without the shader.
Material* findOrCreateSpriteMaterial(int32_t& keptId, const char* shaderName);

} // namespace vireo

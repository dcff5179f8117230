/*
 * Describes test pictures as pairs of functions: one sets device state and draws through a Scene,
 * the other returns the colour expected at a given point. pixelCases builds the list; runPixelCase
 * then calls plainState, clears the target, runs the draw function and asks the expected function
 * about each pixel centre. Both functions get the same Scene, so corner values stored while
 * drawing feed the computation. Vertex values reach a pixel through interpolateQuad, texels
 * through sampleTexels, and toBytes makes the result comparable with the pixels read back.
 */
#pragma once
// The pixel cases of the OpenGL ES devices, one table for both: each case sets render or fixed-function
// state on a device, draws one full-screen quad in immediate mode and says, per pixel, what the colour
// must be, computed here on the CPU from the scene the case set up (the per-vertex values interpolated
// over the quad's two triangles as the rasteriser does). A test of a device runs every case on its own
// device and reads the pixels back.

#include "gfx/opengl/gles/GlesGraphicsDevice.h"
#include "support/PlainDeviceState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace vireo::gles_cases {

// Both sizes are even, so no pixel centre lies on x = 0 or y = 0: the nearest columns, 31 and 32,
// have their centres at x = -1/64 and 1/64.
inline constexpr int32_t kWidth = 64;
inline constexpr int32_t kHeight = 48;

// Pixels are read back straight into an array of these, so the member order must stay red, green,
// blue, alpha with one byte each.
struct Rgba {
    uint8_t r, g, b, a;
};

// Channels are not limited to 0..1, so sums may exceed 1 until clamp01 or toBytes. Several cases
// also carry texture coordinates or a fog factor in r and g, to pass them through interpolateQuad.
struct Colour {
    float r = 0, g = 0, b = 0, a = 0;
};
inline Colour operator+(Colour x, Colour y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
inline Colour operator*(Colour x, float s) {
    return {x.r * s, x.g * s, x.b * s, x.a * s};
}
// Multiplies alpha as well as colour, which is what the modulate case expects of a combiner word
// used for both.
inline Colour operator*(Colour x, Colour y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
inline Colour clamp01(Colour c) {
    return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
            std::clamp(c.a, 0.0f, 1.0f)};
}
// The clamp comes before the scaling, so a channel outside 0..1 cannot wrap around in the byte.
// Halves round away from zero: 0.5 gives 127.5 and then 128.
inline Rgba toBytes(Colour c) {
    const auto channel = [](float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// The quad's corners in drawing order (x, y in clip space) and its two triangles (as the quad indices
// split it: corners 1, 2, 0 and 2, 3, 0).
inline constexpr float kCornerX[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
inline constexpr float kCornerY[4] = {-1.0f, -1.0f, 1.0f, 1.0f};

// Per-vertex values interpolated at the point (x, y) of the quad.
template <typename T> T interpolateQuad(float x, float y, const T corners[4]) {
    // Corner 0 is in both triangles; y < x picks the one below the diagonal from corner 0 to
    // corner 2. On the diagonal itself either choice gives the same value, because the third
    // corner's weight is zero there.
    const int a = 0;
    const int b = y < x ? 1 : 2;
    const int c = y < x ? 2 : 3;
    const float ax = kCornerX[a], ay = kCornerY[a];
    const float bx = kCornerX[b], by = kCornerY[b];
    const float cx = kCornerX[c], cy = kCornerY[c];
    // Twice the signed area of the triangle. It is 4 for both triangles, so the divisions below
    // are always defined.
    const float area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
    // Each weight is the share of the triangle opposite its corner. At (0.5, 0), below the
    // diagonal, wb = (1.5 * 2 - 2 * 1) / 4 = 0.25, wc = 2 * 1 / 4 = 0.5 and wa = 0.25.
    const float wb = ((x - ax) * (cy - ay) - (cx - ax) * (y - ay)) / area;
    const float wc = ((bx - ax) * (y - ay) - (x - ax) * (by - ay)) / area;
    const float wa = 1.0f - wb - wc;
    return corners[a] * wa + corners[b] * wb + corners[c] * wc;
}

// A 2 x 2 texture of four colours (bottom-left, bottom-right, top-left, top-right), sampled nearest.
inline constexpr uint8_t kTexels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
// Only ever sets skip to true, so the caller must pass it in as false. A colour is returned even
// for a skipped point.
inline Colour sampleTexels(float s, float t, bool& skip) {
    const float margin = 0.02f;
    // Next to the line between two texels a tiny interpolation difference changes the texel
    // picked, so those points stay open. With coordinates running from 0 to 1 over the quad this
    // drops columns 31 and 32 and rows 23 and 24, far less than the half of the picture that
    // runPixelCase needs compared.
    if (std::fabs(s - 0.5f) < margin || std::fabs(t - 0.5f) < margin || s < 0 || s > 1 || t < 0 || t > 1) {
        skip = true;
    }
    // The clamp matters at s = 1, where floor gives 2 and would index past the row.
    const int i = std::clamp(static_cast<int>(std::floor(s * 2.0f)), 0, 1);
    const int j = std::clamp(static_cast<int>(std::floor(t * 2.0f)), 0, 1);
    // Rows run from t = 0 upwards, four bytes to a texel: (0.75, 0.25) gives i = 1, j = 0 and so
    // byte offset 4, the green texel.
    const uint8_t* p = kTexels + 4 * (j * 2 + i);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Holds the device by reference, so it must not outlive it. A draw function that changes colours,
// coords or z here changes what the expected function computes from.
struct Scene {
    GlesGraphicsDevice& device;
    TextureId texture;
    // Corner colours (immediate colours) and texture coordinates of the quad, and its depth.
    Colour colours[4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    float coords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // With the identity transforms of plainState this is also the z of the eye-space position, and
    // the lighting, fog and sphere map computations use it as such.
    float z = -0.5f;
    float normal[3] = {0.0f, 0.0f, 1.0f};
    // The kind of texture bound: a cube texture samples by direction and must be bound as one.
    int32_t dimension = kTextureDimension2D;
};

// A scene draws the quad with the corners it holds.
inline void drawQuad(Scene& scene) {
    GraphicsDevice& device = scene.device;
    device.immediateBegin(kTopologyQuads);
    // One normal serves all four corners, so it is given once, while colour and texture
    // coordinates are given again ahead of each vertex.
    device.immediateNormal(scene.normal[0], scene.normal[1], scene.normal[2]);
    for (int i = 0; i < 4; ++i) {
        const Colour& c = scene.colours[i];
        device.immediateColor(c.r, c.g, c.b, c.a);
        device.immediateTexCoordAll(scene.coords[i][0], scene.coords[i][1], 0.0f);
        device.immediateVertex(kCornerX[i], kCornerY[i], scene.z);
    }
    device.immediateEnd();
}

// Identity transforms, no blending, depth or culling; lighting, fog and texture stages off.
inline void plainState(GlesGraphicsDevice& device) {
    setPlainDeviceState(device);
    device.setFixedFunctionLighting(false, false, 0);
    device.disableLights(0);
    device.disableFog();
    device.disableScissor();
    device.applyTextureCombiners(0, nullptr);
    Matrix4x4 identity;
    identity.setIdentity();
    // Some cases give unit 0 a generated coordinate or a matrix; without this reset those would
    // carry over into the next case run on the same device.
    for (int unit = 0; unit < 8; ++unit) {
        device.setTextureTransform(unit, 2, 0, true, identity);
    }
}

// Combiner words: operand B in bits 0-7, the operation in 8-15, operand A in 16-23, the scale in 24-31.
inline constexpr uint32_t combiner(uint32_t a, uint32_t operation, uint32_t b, uint32_t scale = 1) {
    // The fields are not masked, so a value above 255 would spill into its neighbour. combiner(1,
    // 1, 3) gives 0x01010103. In the cases below operation 0 yields operand A alone, 1 multiplies
    // A by B and 2 adds them.
    return b | (operation << 8) | (a << 16) | (scale << 24);
}
inline constexpr uint32_t kSourcePrevious = 0;
inline constexpr uint32_t kSourceTexture = 1;
inline constexpr uint32_t kSourceConstant = 2;
inline constexpr uint32_t kSourcePrimary = 3;
// A flag above the two bits that hold the source number, so it is combined with a source by OR:
// kSourceTexture | kOneMinus is 9.
inline constexpr uint32_t kOneMinus = 2 << 2;

// Sets up exactly one stage from the scene's texture and dimension. The constant matters only to a
// word that names kSourceConstant. The stage is a local, so its address is valid only during the
// call that receives it.
inline void useTexture(Scene& scene, uint32_t colorWord, uint32_t alphaWord, Colour constant = {}) {
    GlesGraphicsDevice::CombinerStage stage;
    stage.colorCombiner = colorWord;
    stage.alphaCombiner = alphaWord;
    stage.constantColor = {constant.r, constant.g, constant.b, constant.a};
    stage.texture = scene.texture;
    stage.dimension = scene.dimension;
    scene.device.applyTextureCombiners(1, &stage);
}

// Maps clip-space x and y in [-1, 1] to [0, 1].
inline Matrix4x4 clipToUnitMatrix() {
    Matrix4x4 m;
    m.setIdentity();
    // Halves x and y, then shifts them by elements 12 and 13: x = -1 gives 0 and x = 1 gives 1. z
    // and w keep their identity rows, so w stays 1.
    m.m[0] = 0.5f;
    m.m[5] = 0.5f;
    m.m[12] = 0.5f;
    m.m[13] = 0.5f;
    return m;
}

// The cases are built by position in braces, so reordering the members would break the entries in
// pixelCases.
struct PixelCase {
    const char* name;
    // Sets the state on top of plainState and draws (the target is cleared to clearColour first).
    std::function<void(Scene&)> draw;
    // The colour at the pixel centre (x, y in clip space); skip for pixels the rules leave open.
    std::function<Colour(const Scene&, float x, float y, bool& skip)> expected;
    // The largest difference allowed in each channel, in byte steps of 1/255. Zero demands an
    // exact match.
    int tolerance = 1;
    Colour clearColour = {0, 0, 0, 1};
};

inline float length3(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

// Members not set here stay zero. For a directional light the position arguments carry the
// direction the light shines in. The spot direction is always -z, so a spot light at positive z
// faces the quad.
inline DeviceLightRecord makeLight(int32_t type, float x, float y, float z, float quadratic,
                                   float spotAngle) {
    DeviceLightRecord light{};
    light.position = {x, y, z};
    light.spotDirection = {0.0f, 0.0f, -1.0f};
    light.color = {1.0f, 1.0f, 1.0f, 1.0f};
    light.range = 10.0f;
    light.quadraticAttenuation = quadratic;
    light.spotAngle = spotAngle;
    light.type = type;
    return light;
}

// Lighting with a white light, a diffuse-only material and the given ambient light.
inline void litMaterial(GlesGraphicsDevice& device, Colour diffuse, Colour ambient) {
    device.setFixedFunctionLighting(true, false, 0);
    // The first colour is white so that the ambient light arrives unscaled; the black ones add
    // nothing to the expected sum of ambient and diffuse.
    device.setMaterial({1, 1, 1, 1}, {diffuse.r, diffuse.g, diffuse.b, diffuse.a}, {0, 0, 0, 1}, {0, 0, 0, 1},
                       0.5f);
    device.setAmbient({ambient.r, ambient.g, ambient.b, ambient.a});
}

// Per-vertex diffuse lighting of a point or spot light at (0, 0, 1) over the quad at depth z.
inline Colour pointLitVertex(const Scene& scene, float x, float y, const Vector4& attenuation, bool spot) {
    // Vector from the vertex to the light. At a corner with z = -0.5 it has components of size 1,
    // 1 and 1.5, so d2 = 4.25. All four corners are equally far away, and lighting computed per
    // vertex therefore gives an even colour over the whole quad.
    const float tx = -x, ty = -y, tz = 1.0f - scene.z;
    const float d2 = tx * tx + ty * ty + tz * tz;
    const float d = std::sqrt(d2);
    // The normal is (0, 0, 1), so its dot product with the unit vector to the light is just tz /
    // d, about 0.728 at those corners.
    const float nl = std::max(tz / d, 0.0f);
    float a = 1.0f / (1.0f + attenuation.z * d2);
    if (spot) {
        // attenuation.x is the cosine at which the light reaches zero, and attenuation.y scales
        // the rise from there up to full strength.
        a *= std::clamp((tz / d - attenuation.x) * attenuation.y, 0.0f, 1.0f);
    }
    // The diffuse colour is written out here and must match the one the point and spot cases pass
    // to litMaterial. Alpha stays 0, and those cases set it to 1 after interpolating.
    return Colour{0.5f, 0.25f, 1.0f, 0.0f} * (nl * a);
}

// A factor of 1 leaves the colour as it is and 0 gives pure fog. Alpha is taken from the colour,
// as fog does not change it.
inline Colour fogged(Colour colour, Colour fog, float factor) {
    return {fog.r + (colour.r - fog.r) * factor, fog.g + (colour.g - fog.g) * factor,
            fog.b + (colour.b - fog.b) * factor, colour.a};
}

inline std::vector<PixelCase> pixelCases() {
    // The lambdas that use these colours capture by value, since they run after this function has
    // returned; capturing by reference would leave them dangling.
    const Colour red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1};
    std::vector<PixelCase> cases;
    // The target has already been cleared to opaque black, so these values can only come from the
    // clear in the draw function.
    cases.push_back({"AClearFillsEveryPixel",
                     [](Scene& s) {
                         s.device.clear(kClearColor, {0.25f, 0.5f, 0.75f, 1.0f}, 1.0f, 0);
                     },
                     [](const Scene&, float, float, bool&) {
                         return Colour{0.25f, 0.5f, 0.75f, 1.0f};
                     },
                     0});
    cases.push_back({"AQuadInterpolatesItsVertexColours",
                     [=](Scene& s) {
                         s.colours[0] = red;
                         s.colours[1] = green;
                         s.colours[2] = blue;
                         s.colours[3] = white;
                         drawQuad(s);
                     },
                     [](const Scene& s, float x, float y, bool&) { return interpolateQuad(x, y, s.colours); },
                     2});
    cases.push_back({"BlendingMixesBySourceAlpha",
                     [](Scene& s) {
                         BlendStateDesc blend;
                         blend.sourceColorFactor = blend.sourceAlphaFactor = 5;            // source alpha
                         blend.destinationColorFactor = blend.destinationAlphaFactor = 10; // one minus it
                         s.device.setBlendState(s.device.createBlendState(blend), 0.0f);
                         for (Colour& c : s.colours) {
                             c = {1.0f, 0.0f, 0.0f, 0.5f};
                         }
                         drawQuad(s);
                     },
                     [](const Scene&, float, float, bool&) {
                         // The source alpha is rounded to a byte before blending: 0.5 becomes 128
                         // / 255, about 0.502. Red then comes to 0.502 + 0.2 * 0.498, about 0.60.
                         const float a = std::lround(0.5f * 255.0f) / 255.0f;
                         return Colour{1.0f * a + 0.2f * (1 - a), 0.4f * (1 - a), 0.6f * (1 - a),
                                       0.5f * a + 1.0f * (1 - a)};
                     },
                     2, Colour{0.2f, 0.4f, 0.6f, 1.0f}});
    cases.push_back({"TheDepthTestKeepsTheNearerQuad",
                     [=](Scene& s) {
                         // runPixelCase clears colour only, so the case must clear depth itself,
                         // or depths left by an earlier draw could decide the result.
                         s.device.clear(kClearDepth, {0, 0, 0, 0}, 1.0f, 0);
                         DepthStateDesc less;
                         less.depthFunction = 2;
                         // The red quad has to store its depth; otherwise the green one at 0.6
                         // would still pass against the cleared 1.0.
                         less.depthWrite = 1;
                         s.device.setDepthState(s.device.createDepthState(less));
                         for (Colour& c : s.colours) {
                             c = red;
                         }
                         s.z = 0.2f;
                         drawQuad(s);
                         for (Colour& c : s.colours) {
                             c = green;
                         }
                         s.z = 0.6f; // farther: hidden
                         drawQuad(s);
                         for (Colour& c : s.colours) {
                             c = blue;
                         }
                         // Nearer on the left, farther on the right.
                         s.device.immediateBegin(kTopologyQuads);
                         // Depth depends on x alone, so the quad stays flat across its two
                         // triangles. It crosses the red quad's 0.2 at x = 0, halfway from -0.5 to
                         // 0.9.
                         const float zs[4] = {-0.5f, 0.9f, 0.9f, -0.5f};
                         for (int i = 0; i < 4; ++i) {
                             s.device.immediateColor(0, 0, 1, 1);
                             s.device.immediateVertex(kCornerX[i], kCornerY[i], zs[i]);
                         }
                         s.device.immediateEnd();
                     },
                     [=](const Scene&, float x, float, bool& skip) {
                         // The slanted quad's depth in window space against the first quad's 0.6.
                         const float z = -0.5f + (x + 1.0f) * 0.5f * 1.4f;
                         // The comparison is made in clip space, where the red quad lies at 0.2;
                         // that is 0.6 in window space. Columns 31 and 32 are left open, being too
                         // near the crossing.
                         if (std::fabs(z - 0.2f) < 0.02f) {
                             skip = true;
                         }
                         return z < 0.2f ? blue : red;
                     },
                     0});
    cases.push_back({"TheScissorRectangleBoundsTheDraw",
                     [=](Scene& s) {
                         s.device.setScissorRect(8, 4, 20, 16);
                         for (Colour& c : s.colours) {
                             c = red;
                         }
                         drawQuad(s);
                     },
                     [=](const Scene&, float x, float y, bool&) {
                         // Turns clip space back into pixel units, counted from the bottom left.
                         // The rectangle at (8, 4) of 20 by 16 covers columns 8 to 27 and rows 4
                         // to 19, with the upper bounds excluded.
                         const float px = (x + 1.0f) * 0.5f * kWidth, py = (y + 1.0f) * 0.5f * kHeight;
                         const bool inside = px >= 8 && px < 28 && py >= 4 && py < 20;
                         return inside ? red : Colour{0, 0, 0, 1};
                     },
                     0});
    cases.push_back({"LightingOffPassesTheVertexColour",
                     [=](Scene& s) {
                         for (Colour& c : s.colours) {
                             c = {0.2f, 0.6f, 0.4f, 1.0f};
                         }
                         drawQuad(s);
                     },
                     [](const Scene&, float, float, bool&) {
                         return Colour{0.2f, 0.6f, 0.4f, 1.0f};
                     },
                     1});
    cases.push_back({"ADirectionalLightLightsByItsAngle",
                     [](Scene& s) {
                         litMaterial(s.device, {0.5f, 0.25f, 1.0f, 1.0f}, {0.1f, 0.1f, 0.1f, 1.0f});
                         // Shining along -z onto the quad's +z normal at 60 degrees from it.
                         s.device.setLight(
                             0, makeLight(kLightTypeDirectional, 0.0f, -std::sqrt(0.75f), -0.5f, 0, 0));
                         drawQuad(s);
                     },
                     [](const Scene&, float, float, bool&) {
                         // The direction towards the light is (0, 0.866, 0.5), so its dot product
                         // with the +z normal is 0.5. Red is then 0.1 + 0.5 * 0.5 = 0.35.
                         const float nl = 0.5f;
                         return clamp01(Colour{0.1f + 0.5f * nl, 0.1f + 0.25f * nl, 0.1f + 1.0f * nl, 1.0f});
                     },
                     2});
    cases.push_back(
        {"APointLightFallsOffWithDistance",
         [](Scene& s) {
             litMaterial(s.device, {0.5f, 0.25f, 1.0f, 1.0f}, {0, 0, 0, 1});
             s.device.setLight(0, makeLight(2, 0.0f, 0.0f, 1.0f, 0.2f, 0.0f));
             drawQuad(s);
         },
         [](const Scene& s, float x, float y, bool&) {
             Colour corners[4];
             for (int i = 0; i < 4; ++i) {
                 // Only the z component, the quadratic falloff of 0.2 given to makeLight, is read
                 // when spot is false. At a corner the light comes to 0.728 / (1 + 0.2 * 4.25),
                 // about 0.39.
                 corners[i] = pointLitVertex(s, kCornerX[i], kCornerY[i], {-1.0f, 1.0f, 0.2f, 100.0f}, false);
             }
             Colour c = interpolateQuad(x, y, corners);
             c.a = 1.0f;
             return c;
         },
         2});
    cases.push_back({"ASpotLightDimsOutsideItsCone",
                     [](Scene& s) {
                         litMaterial(s.device, {0.5f, 0.25f, 1.0f, 1.0f}, {0, 0, 0, 1});
                         s.device.setLight(0, makeLight(0, 0.0f, 0.0f, 1.0f, 0.1f, 80.0f));
                         drawQuad(s);
                     },
                     [](const Scene& s, float x, float y, bool&) {
                         // The cone terms are taken from the device's state block for light 0, the
                         // slot the draw function filled, so the state must still be in place when
                         // the pixels are compared.
                         const Vector4 attenuation = s.device.stateBlock.lights.attenuations[0];
                         Colour corners[4];
                         for (int i = 0; i < 4; ++i) {
                             corners[i] = pointLitVertex(s, kCornerX[i], kCornerY[i], attenuation, true);
                         }
                         Colour c = interpolateQuad(x, y, corners);
                         c.a = 1.0f;
                         return c;
                     },
                     2});
    const struct {
        const char* name;
        int32_t mode;
        float density;
    } kFogs[] = {{"LinearFogMixesTowardsTheFogColour", 1, 0.0f},
                 {"ExponentialFogMixesByDistance", 2, 0.5f},
                 {"ExponentialSquaredFogMixesByDistance", 3, 0.5f}};
    for (const auto& fogCase : kFogs) {
        // Copied into locals so that each lambda owns its values, as kFogs is gone when the cases
        // run. The names point to string literals and stay valid.
        const int32_t mode = fogCase.mode;
        const float density = fogCase.density;
        cases.push_back({fogCase.name,
                         [=](Scene& s) {
                             FogRecord fog;
                             fog.mode = mode;
                             fog.color = {0.0f, 0.0f, 1.0f, 1.0f};
                             fog.start = 0.0f;
                             fog.end = 2.0f;
                             fog.density = density;
                             s.device.enableFog(fog);
                             for (Colour& c : s.colours) {
                                 c = red;
                             }
                             s.z = -0.25f;
                             drawQuad(s);
                         },
                         [=](const Scene& s, float x, float y, bool&) {
                             float factors[4];
                             for (int i = 0; i < 4; ++i) {
                                 // Fog distance is measured from the eye at the origin, not along
                                 // z. With z = -0.25 each corner is about 1.436 away, which gives
                                 // factors of about 0.28 for linear, 0.49 for exponential and 0.60
                                 // for squared fog.
                                 const float d = length3(kCornerX[i], kCornerY[i], s.z);
                                 factors[i] = mode == 1   ? std::clamp((2.0f - d) / 2.0f, 0.0f, 1.0f)
                                              : mode == 2 ? std::exp(-density * d)
                                                          : std::exp(-(density * d) * (density * d));
                             }
                             Colour corners[4];
                             for (int i = 0; i < 4; ++i) {
                                 // The factor is interpolated between vertices and the mix made
                                 // afterwards per pixel; red serves only as a carrier.
                                 corners[i] = Colour{factors[i], 0, 0, 0};
                             }
                             return fogged(red, blue, interpolateQuad(x, y, corners).r);
                         },
                         2});
    }
    cases.push_back({"ATextureStageReplacesTheColourWithTheTexel",
                     [](Scene& s) {
                         useTexture(s, combiner(kSourceTexture, 0, kSourcePrevious),
                                    combiner(kSourceTexture, 0, kSourcePrevious));
                         drawQuad(s);
                     },
                     [](const Scene& s, float x, float y, bool& skip) {
                         Colour st[4];
                         for (int i = 0; i < 4; ++i) {
                             st[i] = {s.coords[i][0], s.coords[i][1], 0, 0};
                         }
                         const Colour c = interpolateQuad(x, y, st);
                         return sampleTexels(c.r, c.g, skip);
                     },
                     1});
    cases.push_back({"ModulateMultipliesTheTexelByTheVertexColour",
                     [](Scene& s) {
                         for (Colour& c : s.colours) {
                             c = {0.5f, 1.0f, 0.25f, 1.0f};
                         }
                         const uint32_t word = combiner(kSourceTexture, 1, kSourcePrimary);
                         useTexture(s, word, word);
                         drawQuad(s);
                     },
                     [](const Scene& s, float x, float y, bool& skip) {
                         Colour st[4];
                         for (int i = 0; i < 4; ++i) {
                             st[i] = {s.coords[i][0], s.coords[i][1], 0, 0};
                         }
                         const Colour c = interpolateQuad(x, y, st);
                         return sampleTexels(c.r, c.g, skip) * Colour{0.5f, 1.0f, 0.25f, 1.0f};
                     },
                     2});
    cases.push_back({"SeparateWordsCombineColourAndAlphaApart",
                     [](Scene& s) {
                         // Colour: texel + constant; alpha: one minus the texel's alpha, times two.
                         useTexture(s, combiner(kSourceTexture, 2, kSourceConstant),
                                    combiner(kSourceTexture | kOneMinus, 0, kSourcePrevious, 2),
                                    {0.25f, 0.0f, 0.5f, 0.0f});
                         drawQuad(s);
                     },
                     [](const Scene& s, float x, float y, bool& skip) {
                         Colour st[4];
                         for (int i = 0; i < 4; ++i) {
                             st[i] = {s.coords[i][0], s.coords[i][1], 0, 0};
                         }
                         const Colour uv = interpolateQuad(x, y, st);
                         const Colour t = sampleTexels(uv.r, uv.g, skip);
                         // Only the top-right texel has an alpha below 1: (1 - 128 / 255) * 2 is
                         // about 0.996, and the other three give 0. The clamp is needed for sums
                         // such as 1 + 0.25 in red.
                         return clamp01(Colour{t.r + 0.25f, t.g, t.b + 0.5f, (1.0f - t.a) * 2.0f});
                     },
                     2});
    cases.push_back({"EyeLinearGenerationMapsThePositionThroughTheMatrix",
                     [](Scene& s) {
                         useTexture(s, combiner(kSourceTexture, 0, kSourcePrevious),
                                    combiner(kSourceTexture, 0, kSourcePrevious));
                         s.device.setTextureTransform(0, 2, kTexGenEyeLinear, false, clipToUnitMatrix());
                         for (auto& coord : s.coords) {
                             coord[0] = coord[1] = 9.0f; // ignored: the position feeds the unit
                         }
                         drawQuad(s);
                     },
                     [](const Scene&, float x, float y, bool& skip) {
                         return sampleTexels(x * 0.5f + 0.5f, y * 0.5f + 0.5f, skip);
                     },
                     1});
    cases.push_back({"ObjectLinearGenerationDividesByTheFourthCoordinate",
                     [](Scene& s) {
                         useTexture(s, combiner(kSourceTexture, 0, kSourcePrevious),
                                    combiner(kSourceTexture, 0, kSourcePrevious));
                         Matrix4x4 m = clipToUnitMatrix();
                         // The scaling includes element 15, which makes w = 2. At x = 0.5 the unit
                         // gets s = 1.5, and dividing by w brings it back to 0.75.
                         for (float& value : m.m) {
                             value *= 2.0f; // the divide by w = 2 undoes it
                         }
                         s.device.setTextureTransform(0, 2, kTexGenObjectLinear, false, m);
                         drawQuad(s);
                     },
                     [](const Scene&, float x, float y, bool& skip) {
                         return sampleTexels(x * 0.5f + 0.5f, y * 0.5f + 0.5f, skip);
                     },
                     1});
    cases.push_back({"SphereMapGenerationFollowsTheReflectedEyeVector",
                     [](Scene& s) {
                         useTexture(s, combiner(kSourceTexture, 0, kSourcePrevious),
                                    combiner(kSourceTexture, 0, kSourcePrevious));
                         Matrix4x4 identity;
                         identity.setIdentity();
                         s.device.setTextureTransform(0, 2, kTexGenSphereMap, true, identity);
                         drawQuad(s);
                     },
                     [](const Scene& s, float x, float y, bool& skip) {
                         Colour st[4];
                         for (int i = 0; i < 4; ++i) {
                             const float l = length3(kCornerX[i], kCornerY[i], s.z);
                             const float ux = kCornerX[i] / l, uy = kCornerY[i] / l, uz = s.z / l;
                             const float rx = ux, ry = uy, rz = -uz; // reflected about (0, 0, 1)
                             // At a corner with z = -0.5 the length is 1.5 and the reflected
                             // vector (0.667, 0.667, 0.333) in size, so m is about 3.27. The
                             // coordinates thus run from about 0.30 to 0.70 and still reach all
                             // four texels.
                             const float m = 2.0f * std::sqrt(rx * rx + ry * ry + (rz + 1.0f) * (rz + 1.0f));
                             st[i] = {rx / m + 0.5f, ry / m + 0.5f, 0, 0};
                         }
                         const Colour c = interpolateQuad(x, y, st);
                         return sampleTexels(c.r, c.g, skip);
                     },
                     1});
    cases.push_back({"TheAlphaTestDiscardsFragmentsThatFail",
                     [](Scene& s) {
                         BlendStateDesc blend;
                         blend.alphaTest = 5; // greater
                         s.device.setBlendState(s.device.createBlendState(blend), 0.5f);
                         // Corners 0 and 3 form the left edge, so alpha rises evenly from 0 on the
                         // left to 1 on the right and does not vary with y.
                         s.colours[0] = s.colours[3] = {0.0f, 1.0f, 0.0f, 0.0f};
                         s.colours[1] = s.colours[2] = {0.0f, 1.0f, 0.0f, 1.0f};
                         drawQuad(s);
                     },
                     [](const Scene&, float x, float, bool& skip) {
                         const float alpha = (x + 1.0f) * 0.5f;
                         if (std::fabs(alpha - 0.5f) < 0.02f) {
                             skip = true;
                         }
                         // A discarded fragment leaves the clear colour, opaque black. A kept one
                         // writes its own interpolated alpha, since nothing is blended.
                         return alpha > 0.5f ? Colour{0.0f, 1.0f, 0.0f, alpha} : Colour{0, 0, 0, 1};
                     },
                     2});
    // A material that never set the stage's texture: the unit held the 2 x 2 texture of an earlier draw,
    // and an unbound unit samples black on OpenGL ES 2; the stage must multiply by white.
    cases.push_back({"AStageWithoutATextureLeavesTheColourItModulates",
                     [](Scene& s) {
                         const uint32_t word = combiner(kSourceTexture, 1, kSourcePrimary);
                         useTexture(s, word, word);
                         drawQuad(s);
                         // A second scene on the same device with texture id 0. Its quad lies at
                         // the same depth and still covers the first one, because plainState
                         // turned the depth test off.
                         Scene untextured{s.device, 0};
                         for (Colour& c : untextured.colours) {
                             c = {1.0f, 0.6f, 0.2f, 1.0f};
                         }
                         useTexture(untextured, word, word);
                         drawQuad(untextured);
                     },
                     [](const Scene&, float, float, bool&) {
                         // The vertex colour multiplied by white, over the whole picture; a texel
                         // left from the first quad would show as a tint in at least three of the
                         // four quarters.
                         return Colour{1.0f, 0.6f, 0.2f, 1.0f};
                     },
                     1});
    return cases;
}

} // namespace vireo::gles_cases

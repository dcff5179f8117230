// The sky on desktop OpenGL on Mesa: a camera that clears with the sky draws the cube of its
// SkyMaterialOverride's material around itself. A one-pass shader whose colour is the interpolated texture
// coordinate (the direction from the camera, drawn on the cube) must show, at every pixel, the point
// where the pixel's ray through the camera's projection meets the unit cube, as the test computes it; a
// six-pass shader of one colour per pass must show at every pixel the colour of the face the ray meets.
// The sky lies behind everything: a quad drawn in front of it stays. A camera without a sky material
// clears to its background colour, and a null material draws nothing and leaves the matrices alone. The
// built-in sky gradient shows at every pixel the mix of its colours the height of the pixel's ray gives.
#include "render/lighting/SkyDrawing.h"

#include "gfx/shaders/Shader.h"
#include "render-pixels/RenderPixelWorld.h"
#include "support/ShaderDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace vireo {

namespace {

// Wide enough that the view reaches the side, top and bottom faces.
constexpr float kSkyTestFieldOfView = 120.0f;
// The comparison that always passes (the depth write still happens).
constexpr int32_t kSkyTestDepthAlways = 8;

std::string skyDirectionShader() {
    return "shader \"Test/SkyDirection\" { alternative { pass { cull off depthwrite off program vtx { "
           "compiled "
           "{ text `#glsl\n#ifdef VERTEX\nvarying vec3 direction;\nvoid main() { gl_Position = ftransform(); "
           "direction = gl_MultiTexCoord0.xyz; }\n#endif\n#ifdef FRAGMENT\nvarying vec3 direction;\nvoid "
           "main() { gl_FragColor = vec4(direction * 0.5 + 0.5, 1.0); }\n#endif\n` } } } } }";
}

// Face i of the six-pass sky draws this colour.
const std::array<std::array<float, 3>, 6> kSkyFaceColours = {{
    {1.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, 1.0f},
    {1.0f, 1.0f, 0.0f},
    {0.0f, 1.0f, 1.0f},
    {1.0f, 0.0f, 1.0f},
}};

std::string skySixPassShader() {
    std::string passes;
    for (const auto& c : kSkyFaceColours) {
        passes += "pass { cull off depthwrite off program vtx { compiled { text `" +
                  glslProgram(false, "",
                              ("vec4(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " +
                               std::to_string(c[2]) + ", 1.0)")
                                  .c_str()) +
                  "` } } }\n";
    }
    return "shader \"Test/SkyFaces\" { alternative { " + passes + " } }";
}

// The world direction of the ray through the centre of pixel (x, y) (rows from the bottom) of a camera at
// the origin looking down world +z with the test's field of view.
std::array<float, 3> skyRayDirection(int x, int y) {
    const float aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
    const float t = std::tan(kSkyTestFieldOfView * 0.5f * 3.14159265f / 180.0f);
    const float nx = 2.0f * (static_cast<float>(x) + 0.5f) / kWidth - 1.0f;
    const float ny = 2.0f * (static_cast<float>(y) + 0.5f) / kHeight - 1.0f;
    return {nx * t * aspect, ny * t, 1.0f};
}

// Where the ray meets the unit cube.
std::array<float, 3> skyCubePoint(const std::array<float, 3>& d) {
    const float m = std::max({std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])});
    return {d[0] / m, d[1] / m, d[2] / m};
}

// The cube face (+x, -x, +y, -y, +z, -z) the ray meets, or -1 within a small band of an edge.
int skyCubeFace(const std::array<float, 3>& d) {
    int axis = 0;
    for (int k = 1; k < 3; ++k) {
        if (std::fabs(d[k]) > std::fabs(d[axis])) {
            axis = k;
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (k != axis && std::fabs(d[k]) > std::fabs(d[axis]) * 0.97f) {
            return -1;
        }
    }
    return axis * 2 + (d[axis] < 0.0f ? 1 : 0);
}

} // namespace

class SkyPixelTest : public RenderPixelWorld {
protected:
    // A camera at the origin looking down world +z that clears with the sky of the material.
    Camera* makeSkyCamera(Material* material) {
        Camera* camera = makeCamera();
        static_cast<Transform*>(camera->getEntity()->getTransform())
            ->setLocalRotation({0.0f, 0.0f, 0.0f, 1.0f});
        camera->setFieldOfView(kSkyTestFieldOfView);
        camera->setClearMode(kClearToSky);
        camera->setBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
        auto* sky = static_cast<SkyMaterialOverride*>(
            produceObject(SkyMaterialOverride::kClassId, 0, kMemLabelObject, kCreateRegistered));
        sky->reset();
        sky->setMaterial(material);
        camera->getEntity()->attachComponent(sky);
        return camera;
    }

    std::vector<Rgba> renderCamera(Camera& camera) {
        device->clear(kClearColor | kClearDepth, {0.5f, 0.5f, 0.5f, 1.0f}, 1.0f, 0);
        camera.render(kCameraRenderActivateTarget, nullptr, nullptr);
        device->finishRendering();
        return readBack();
    }
};

TEST_F(SkyPixelTest, AOnePassSkyShowsTheCubeDirectionOfEveryPixelsRay) {
    Shader* shader = world.shaderFromSource(skyDirectionShader(), device->rendererType);
    ASSERT_NE(shader, nullptr);
    Camera* camera = makeSkyCamera(world.materialFor(shader));
    const std::vector<Rgba> pixels = renderCamera(*camera);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::array<float, 3> p = skyCubePoint(skyRayDirection(x, y));
            const Rgba got = pixelAt(pixels, x, y);
            const uint8_t want[3] = {unorm8(p[0] * 0.5f + 0.5f), unorm8(p[1] * 0.5f + 0.5f),
                                     unorm8(p[2] * 0.5f + 0.5f)};
            const uint8_t have[3] = {got.r, got.g, got.b};
            for (int k = 0; k < 3; ++k) {
                ASSERT_LE(std::abs(int(have[k]) - int(want[k])), 3)
                    << "pixel " << x << ", " << y << " channel " << k << ": got " << int(have[k]) << ", want "
                    << int(want[k]);
            }
        }
    }
}

TEST_F(SkyPixelTest, TheBuiltInSkyGradientRunsFromTheHorizonToTheZenithAndDownToTheBottomColour) {
    Shader* shader = world.shaderFromSource(getSkyGradientShaderSource(), device->rendererType);
    ASSERT_NE(shader, nullptr);
    Camera* camera = makeSkyCamera(world.materialFor(shader));
    const std::vector<Rgba> pixels = renderCamera(*camera);
    // The shader's default colours.
    constexpr float kTop[3] = {0.25f, 0.45f, 0.8f};
    constexpr float kHorizon[3] = {0.75f, 0.85f, 0.95f};
    constexpr float kBottom[3] = {0.35f, 0.33f, 0.3f};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::array<float, 3> d = skyRayDirection(x, y);
            const float h = d[1] / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            const float* end = h >= 0.0f ? kTop : kBottom;
            const Rgba got = pixelAt(pixels, x, y);
            const uint8_t have[3] = {got.r, got.g, got.b};
            for (int k = 0; k < 3; ++k) {
                const int want = unorm8(kHorizon[k] + (end[k] - kHorizon[k]) * std::fabs(h));
                ASSERT_LE(std::abs(int(have[k]) - want), 3) << "pixel " << x << ", " << y << " channel " << k
                                                            << ": got " << int(have[k]) << ", want " << want;
            }
        }
    }
}

TEST_F(SkyPixelTest, ASixPassSkyDrawsOneFacePerPass) {
    Shader* shader = world.shaderFromSource(skySixPassShader(), device->rendererType);
    ASSERT_NE(shader, nullptr);
    Material* material = world.materialFor(shader);
    ASSERT_EQ(material->getPassCount(), 6);
    Camera* camera = makeSkyCamera(material);
    const std::vector<Rgba> pixels = renderCamera(*camera);
    int checked = 0;
    bool facesSeen[6] = {};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int face = skyCubeFace(skyRayDirection(x, y));
            if (face < 0) {
                continue;
            }
            facesSeen[face] = true;
            const Rgba got = pixelAt(pixels, x, y);
            const auto& c = kSkyFaceColours[static_cast<size_t>(face)];
            ASSERT_EQ(got.r, unorm8(c[0])) << "pixel " << x << ", " << y << " face " << face;
            ASSERT_EQ(got.g, unorm8(c[1])) << "pixel " << x << ", " << y << " face " << face;
            ASSERT_EQ(got.b, unorm8(c[2])) << "pixel " << x << ", " << y << " face " << face;
            ++checked;
        }
    }
    // The view reaches the side faces and the top and bottom ones.
    for (int face = 0; face < 5; ++face) {
        EXPECT_TRUE(facesSeen[face]) << "face " << face;
    }
    EXPECT_FALSE(facesSeen[5]);
    EXPECT_GT(checked, kWidth * kHeight / 2);
    (void)camera;
}

TEST_F(SkyPixelTest, TheSkyStaysBehindWhatIsDrawnInFrontOfIt) {
    Shader* shader = world.shaderFromSource(skyDirectionShader(), device->rendererType);
    ASSERT_NE(shader, nullptr);
    Camera* camera = makeSkyCamera(world.materialFor(shader));
    camera->makeCurrentAndSetup();
    device->clear(kClearColor | kClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    // A red quad over the whole view at a depth near the far end, written into the depth buffer.
    drawPlainly(*device);
    DepthStateDesc writeDepth;
    writeDepth.depthFunction = kSkyTestDepthAlways;
    writeDepth.depthWrite = 1;
    device->setDepthState(device->createDepthState(writeDepth));
    drawFullScreenQuad({1.0f, 0.0f, 0.0f, 1.0f}, 0.99f);
    camera->makeCurrentAndSetup();
    ASSERT_EQ(drawCameraSky(getSkyMaterialForCamera(*camera), *camera), 1);
    device->finishRendering();
    const std::vector<Rgba> pixels = readBack();
    for (const Rgba& pixel : pixels) {
        ASSERT_EQ(pixel, (Rgba{255, 0, 0, 255}));
    }
}

TEST_F(SkyPixelTest, ACameraWithoutSkyMaterialClearsToItsColourAndANullMaterialDrawsNothing) {
    Camera* camera = makeSkyCamera(nullptr);
    camera->setBackgroundColor({0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(getSkyMaterialForCamera(*camera), nullptr);
    const std::vector<Rgba> pixels = renderCamera(*camera);
    for (const Rgba& pixel : pixels) {
        ASSERT_EQ(pixel, (Rgba{unorm8(0.25f), unorm8(0.5f), unorm8(0.75f), 255}));
    }
    Matrix4x4 marker;
    marker.setScale({2.0f, 3.0f, 4.0f});
    device->setWorldMatrix(marker);
    EXPECT_EQ(drawCameraSky(nullptr, *camera), 0);
    EXPECT_EQ(std::memcmp(device->getWorldMatrix()->m, marker.m, sizeof(marker.m)), 0);
}

} // namespace vireo

// Particle drawing on desktop OpenGL on Mesa, by a camera at the origin looking down world -z that clears
// to black, compared with rectangles the test computes from the camera's projection and the vertex rules:
// billboards are squares of their size about their centre; colour and size by age tint and scale the drawn
// square; a size beyond maxScreenSize's limit (the far
// plane's width times maxScreenSize, scaled by depth over the far distance) is drawn at the limit; a
// stretched particle runs from its centre back along its motion for size times lengthScale, size wide;
// a resting stretched particle seen by a moving camera runs along the camera's motion as far as
// cameraVelocityScale says; an upright quad (vertical mode) turned by the fixed offset angle is an
// axis-aligned square whose half-diagonal is half the size, and so is a horizontal quad seen from straight
// above, which seen from the side is edge-on. With an opaque material the particle drawn last covers the
// others, so the sort orders show in the colour where particles overlap. The tile animation picks each
// particle's tile of a texture sheet (one colour a tile, sampled without filtering) by its age. Mesh
// particles are copies of a rectangle mesh scaled by their size and turned about their axes, a child system's
// drawn by its parent's renderer. Renderers sharing a material draw in one batch: one draw call for all their
// quads. Pixels within a pixel and a half of an edge are not compared.
#include "render-pixels/RenderPixelWorld.h"

#include "gfx/images/TextureFormat.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "particles/ParticleRenderComponent.h"
#include "particles/ParticleSystemComponent.h"
#include "particles/simple/SimpleParticleEmitter.h"
#include "particles/simple/SimpleParticleRenderer.h"
#include "world/TimeManager.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

void particlePixelRegisterClasses() {
    renderPixelRegisterClasses();
    registerTexture2DClass();
    registerMeshClass();
    registerTimeManagerClass();
    registerParticleSystemClass();
    registerParticleRenderComponentClass();
    registerSimpleParticleClasses();
}

void particlePixelRegisterHandlers() {
    renderPixelRegisterHandlers();
    registerParticleSystemMessageHandlers();
}

constexpr char kParticlePixelAdditiveShader[] = R"(shader "Test/Particles Added" {
    properties {
        _MainTex ("Texture", 2d) = "white"
    }
    alternative {
        pass {
            bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0 }
            cull off depthtest always depthwrite off lighting off fog { mode disabled } blend one one
            stage _MainTex { combine texture * primary }
        }
    }
})";

constexpr char kParticlePixelOpaqueShader[] = R"(shader "Test/Particles Opaque" {
    properties {
        _MainTex ("Texture", 2d) = "white"
    }
    alternative {
        pass {
            bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0 }
            cull off depthtest always depthwrite off lighting off fog { mode disabled }
            stage _MainTex { combine texture * primary }
        }
    }
})";

constexpr float kParticlePixelEdgeMargin = 1.5f;
constexpr float kParticlePixelDepth = 6.0f;

// A world rectangle at depth kParticlePixelDepth in front of the camera (x to the camera's right).
struct ParticlePixelRect {
    float left, right, bottom, top;
    uint8_t colour[3];
};

} // namespace

class ParticlePixelTest : public RenderPixelWorld {
protected:
    ParticlePixelTest() {
        registerClasses = particlePixelRegisterClasses;
        registerHandlers = particlePixelRegisterHandlers;
    }
    void SetUp() override {
        RenderPixelWorld::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        setGameRunning(false);
        additive =
            world.materialFor(world.shaderFromSource(kParticlePixelAdditiveShader, device->rendererType));
        opaque = world.materialFor(world.shaderFromSource(kParticlePixelOpaqueShader, device->rendererType));
        ASSERT_NE(additive, nullptr);
        ASSERT_NE(opaque, nullptr);
        camera = makeCamera();
        camera->setClearMode(kClearToColor);
        camera->setBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
    }
    void TearDown() override {
        setGameRunning(true);
        RenderPixelWorld::TearDown();
    }

    // A world-space system at the origin holding the records, drawn by a renderer with the material.
    ParticleRenderComponent* makeSystem(const std::vector<ParticleRecord>& records, Material* material) {
        Entity* entity = makeEntity("particles", {0.0f, 0.0f, 0.0f});
        auto* system = static_cast<ParticleSystemComponent*>(
            produceObject(ParticleSystemComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        system->reset();
        system->settings->simulateInLocalSpace = false;
        system->settings->autoPlay = false;
        entity->attachComponent(system);
        auto* renderer = static_cast<ParticleRenderComponent*>(
            produceObject(ParticleRenderComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        renderer->reset();
        renderer->setMaterialCount(1);
        renderer->setMaterial(material, 0);
        entity->attachComponent(renderer);
        system->setParticles(records.data(), records.size());
        renderer->markBoundsDirty();
        return renderer;
    }

    static ParticleRecord particle(const Vector3& position, float size, uint32_t colour, float age = 0.0f) {
        ParticleRecord r{};
        r.position = position;
        r.rotationAxis = {0.0f, 0.0f, 1.0f};
        r.size = size;
        r.color = colour;
        r.startLifetime = 10.0f;
        r.lifetime = 10.0f - age;
        return r;
    }

    std::vector<Rgba> renderCamera() {
        device->clear(kClearColor | kClearDepth, {0.5f, 0.5f, 0.5f, 1.0f}, 1.0f, 0);
        camera->render(kCameraRenderActivateTarget, nullptr, nullptr);
        device->finishRendering();
        return readBack();
    }

    // World x and y at the particle depth to pixel coordinates. The camera looks down -z after half a turn
    // about y, so world +x is the camera's left.
    static float pixelX(float worldX) {
        const float t = std::tan(kCameraDefaultFieldOfView * 0.5f * 3.14159265f / 180.0f);
        const float aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
        return kWidth * 0.5f - worldX / (kParticlePixelDepth * t * aspect) * kWidth * 0.5f;
    }
    static float pixelY(float worldY) {
        const float t = std::tan(kCameraDefaultFieldOfView * 0.5f * 3.14159265f / 180.0f);
        return kHeight * 0.5f + worldY / (kParticlePixelDepth * t) * kHeight * 0.5f;
    }

    // Every pixel well inside a rectangle shows its colour (the later rectangle where they overlap), every
    // pixel well outside all of them is black; each rectangle covers some pixels.
    void expectRectangles(const std::vector<Rgba>& pixels, const std::vector<ParticlePixelRect>& rects) {
        std::vector<int> covered(rects.size(), 0);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                int inside = -1;
                bool nearEdge = false;
                for (size_t k = 0; k < rects.size(); ++k) {
                    const float x0 = std::fmin(pixelX(rects[k].left), pixelX(rects[k].right));
                    const float x1 = std::fmax(pixelX(rects[k].left), pixelX(rects[k].right));
                    const float y0 = pixelY(rects[k].bottom);
                    const float y1 = pixelY(rects[k].top);
                    const float px = x + 0.5f;
                    const float py = y + 0.5f;
                    const float outside = std::fmax(std::fmax(x0 - px, px - x1), std::fmax(y0 - py, py - y1));
                    nearEdge = nearEdge || std::fabs(outside) < kParticlePixelEdgeMargin;
                    if (outside < 0.0f) {
                        inside = static_cast<int>(k);
                    }
                }
                if (nearEdge) {
                    continue;
                }
                const Rgba got = pixelAt(pixels, x, y);
                const uint8_t have[3] = {got.r, got.g, got.b};
                for (int c = 0; c < 3; ++c) {
                    const int want = inside >= 0 ? rects[static_cast<size_t>(inside)].colour[c] : 0;
                    ASSERT_LE(std::abs(int(have[c]) - want), 1)
                        << "pixel " << x << ", " << y << " channel " << c;
                }
                if (inside >= 0) {
                    ++covered[static_cast<size_t>(inside)];
                }
            }
        }
        for (size_t k = 0; k < rects.size(); ++k) {
            EXPECT_GT(covered[k], 4) << "rectangle " << k;
        }
    }

    // An older emitter at the origin holding the records (world space, not emitting), drawn by an older
    // renderer with the material in the mode.
    SimpleParticleRenderer* makeSimpleEmitter(const std::vector<SimpleParticleScriptRecord>& records,
                                              Material* material, int32_t mode) {
        Entity* entity = makeEntity("older particles", {0.0f, 0.0f, 0.0f});
        auto* emitter = static_cast<SimpleEllipsoidEmitter*>(
            produceObject(SimpleEllipsoidEmitter::kClassId, 0, kMemLabelObject, kCreateRegistered));
        emitter->reset();
        emitter->emitting = 0;
        entity->attachComponent(emitter);
        auto* renderer = static_cast<SimpleParticleRenderer*>(
            produceObject(SimpleParticleRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
        renderer->reset();
        renderer->renderMode = mode;
        // No size limit within the view.
        renderer->maxScreenFraction = 10.0f;
        renderer->setMaterialCount(1);
        renderer->setMaterial(material, 0);
        entity->attachComponent(renderer);
        emitter->setParticles(records.data(), static_cast<int32_t>(records.size()));
        // The frame's emitter step puts the renderer in the list; the list visit makes it drawable.
        emitter->update(0.02f);
        renderer->updateSceneRegistration();
        return renderer;
    }
    static SimpleParticleScriptRecord simpleParticle(const Vector3& position, float size, ColorRGBA colour) {
        return SimpleParticleScriptRecord{position, {0.0f, 0.0f, 0.0f}, size, 0.0f, 0.0f, 10.0f, 10.0f,
                                          colour};
    }

    Material* additive = nullptr;
    Material* opaque = nullptr;
    Camera* camera = nullptr;
};

// Colours as stored: red in the lowest byte, alpha in the highest.
constexpr uint32_t kParticleRed = 0xFF0000FFu;
constexpr uint32_t kParticleGreen = 0xFF00FF00u;
constexpr uint32_t kParticleBlue = 0xFFFF0000u;

TEST_F(ParticlePixelTest, BillboardsAreSquaresOfTheirSizeAboutTheirCentres) {
    const float z = -kParticlePixelDepth;
    makeSystem(
        {particle({1.5f, 0.0f, z}, 1.0f, kParticleRed), particle({-1.5f, 0.5f, z}, 2.0f, kParticleGreen)},
        additive);
    expectRectangles(renderCamera(),
                     {{1.0f, 2.0f, -0.5f, 0.5f, {255, 0, 0}}, {-2.5f, -0.5f, -0.5f, 1.5f, {0, 255, 0}}});
}

TEST_F(ParticlePixelTest, AParticleLargerThanTheScreenLimitIsDrawnAtTheLimit) {
    ParticleRenderComponent* renderer =
        makeSystem({particle({0.0f, 0.0f, -kParticlePixelDepth}, 3.0f, kParticleBlue)}, additive);
    renderer->maxScreenSize = 0.2f;
    // The limit at a depth: that depth over the far distance of the far plane's width, times the setting.
    const float limit = kParticlePixelDepth * camera->getFarPlaneWidth() / camera->farClip * 0.2f;
    ASSERT_LT(limit, 3.0f);
    const float h = 0.5f * limit;
    expectRectangles(renderCamera(), {{-h, h, -h, h, {0, 0, 255}}});
}

TEST_F(ParticlePixelTest, AStretchedParticleRunsBackAlongItsMotion) {
    ParticleRecord moving = particle({1.0f, 0.0f, -kParticlePixelDepth}, 1.0f, kParticleGreen);
    moving.velocity = {3.0f, 0.0f, 0.0f};
    ParticleRenderComponent* renderer = makeSystem({moving}, additive);
    renderer->renderMode = kRenderStretched;
    renderer->lengthScale = 2.0f;
    // From the centre back by size x lengthScale = 2 along -x, size 1 wide.
    expectRectangles(renderCamera(), {{-1.0f, 1.0f, -0.5f, 0.5f, {0, 255, 0}}});
}

TEST_F(ParticlePixelTest, AnUprightQuadFacesTheCameraWithHalfItsSizeAsHalfDiagonal) {
    ParticleRenderComponent* renderer =
        makeSystem({particle({0.0f, 0.0f, -kParticlePixelDepth}, 4.0f, kParticleRed)}, additive);
    renderer->renderMode = kRenderVertical;
    const float h = 2.0f / std::sqrt(2.0f);
    expectRectangles(renderCamera(), {{-h, h, -h, h, {255, 0, 0}}});
}

TEST_F(ParticlePixelTest, AStretchedParticleAtRestRunsAlongTheCamerasMotionScaledByTheSetting) {
    // Frames of 0.02 s in which the camera moves towards world +x by 0.06: a velocity of 3 a second. The
    // particle rests; its screen motion is the camera's reversed, times cameraVelocityScale, so the quad runs
    // from the centre towards +x by size x lengthScale plus velocityScale times that motion's speed, size
    // wide.
    auto* time = static_cast<TimeManager*>(
        produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
    setManagerInTable(kManagerSlotTime, time);
    time->activeClock.deltaTime = 0.02f;
    time->activeClock.inverseDeltaTime = 50.0f;
    Transform* cameraTransform = static_cast<Transform*>(camera->getEntity()->getTransform());
    ParticleRenderComponent* renderer =
        makeSystem({particle({1.0f, 0.0f, -kParticlePixelDepth}, 1.0f, kParticleBlue)}, additive);
    renderer->renderMode = kRenderStretched;
    renderer->lengthScale = 1.0f;
    renderer->velocityScale = 0.5f;
    // The first frame only gives the camera a place to move from.
    renderCamera();
    float cameraX = 0.0f;
    for (float scale : {1.0f, 0.5f}) {
        cameraX += 0.06f;
        cameraTransform->setWorldPosition({cameraX, 0.0f, 0.0f});
        renderer->cameraVelocityScale = scale;
        const float head = 1.0f - cameraX;
        const float tail = head + 1.0f * 1.0f + 0.5f * 3.0f * scale;
        SCOPED_TRACE(scale);
        expectRectangles(renderCamera(), {{head, tail, -0.5f, 0.5f, {0, 0, 255}}});
        EXPECT_NEAR(camera->velocity.x, 3.0f, 1e-3f);
    }
    setManagerInTable(kManagerSlotTime, nullptr);
}

TEST_F(ParticlePixelTest, AHorizontalQuadLiesFlatAndShowsFromAboveWithHalfItsSizeAsHalfDiagonal) {
    // The camera looks straight down (its forward turned onto world -y); the particle lies below it.
    static_cast<Transform*>(camera->getEntity()->getTransform())
        ->setLocalRotation({std::sqrt(0.5f), 0.0f, 0.0f, std::sqrt(0.5f)});
    ParticleRenderComponent* renderer =
        makeSystem({particle({0.0f, -kParticlePixelDepth, 0.0f}, 4.0f, kParticleGreen)}, additive);
    renderer->renderMode = kRenderHorizontal;
    // Turned by the offset angle in the world's horizontal plane, it is a square along the view's axes
    // whose half-diagonal is half the size (a billboard would be one of half side half the size).
    const float h = 2.0f / std::sqrt(2.0f);
    expectRectangles(renderCamera(), {{-h, h, -h, h, {0, 255, 0}}});
    // Seen from the side (the camera's default view along -z) it is edge-on: nothing of it shows.
    static_cast<Transform*>(camera->getEntity()->getTransform())->setLocalRotation({0.0f, 1.0f, 0.0f, 0.0f});
    static_cast<Transform*>(renderer->getEntity()->getTransform())->setLocalPosition({0.0f, 0.0f, 0.0f});
    renderer->getParticleSystem()->particles.positions[0] = {0.0f, 0.0f, -kParticlePixelDepth};
    renderer->markBoundsDirty();
    const std::vector<Rgba> edgeOn = renderCamera();
    int lit = 0;
    for (const Rgba& pixel : edgeOn) {
        lit += pixel.g > 0 ? 1 : 0;
    }
    EXPECT_LE(lit, 2 * kWidth) << "an edge-on quad covers no more than a line of pixels";
}

TEST_F(ParticlePixelTest, ColourAndSizeByAgeChangeTheDrawnSquareButNotTheParticle) {
    ParticleRenderComponent* renderer =
        makeSystem({particle({0.0f, 0.0f, -kParticlePixelDepth}, 2.0f, 0xFFFFFFFFu, 2.0f)}, additive);
    ParticleSystemComponent* system = renderer->getParticleSystem();
    system->colorByAgeModule->enabled = true;
    system->colorByAgeModule->color.mode = kGradientColor;
    system->colorByAgeModule->color.maxColor = ColorRGBA32{255, 128, 0, 255};
    system->sizeByAgeModule->enabled = true;
    system->sizeByAgeModule->size.scalar = 0.5f;
    // White times (c + 1) / 256 keeps 255 and 0 and gives 128 for 128; the size halves.
    expectRectangles(renderCamera(), {{-0.5f, 0.5f, -0.5f, 0.5f, {255, 128, 0}}});
    EXPECT_FLOAT_EQ(system->particles.sizes[0], 2.0f);
    EXPECT_EQ(system->particles.colors[0], 0xFFFFFFFFu);
}

struct ParticleSortCase {
    int32_t sortMode;
    // Which of the two particles (0 the near young one, 1 the far old one) is drawn last.
    int drawnLast;
};

class ParticleSortPixelTest : public ParticlePixelTest,
                              public testing::WithParamInterface<ParticleSortCase> {};

TEST_P(ParticleSortPixelTest, TheParticleDrawnLastCoversTheOverlap) {
    // The near young particle is first in the store, the far old one second.
    const float z = -kParticlePixelDepth;
    ParticleRenderComponent* renderer =
        makeSystem({particle({0.0f, 0.0f, z + 1.0f}, 1.0f, kParticleGreen, 1.0f),
                    particle({0.0f, 0.0f, z}, 2.0f, kParticleRed, 5.0f)},
                   opaque);
    renderer->sortMode = GetParam().sortMode;
    const std::vector<Rgba> pixels = renderCamera();
    const Rgba centre = pixelAt(pixels, kWidth / 2, kHeight / 2);
    if (GetParam().drawnLast == 0) {
        EXPECT_EQ(centre.g, 255);
        EXPECT_EQ(centre.r, 0);
    } else {
        EXPECT_EQ(centre.r, 255);
        EXPECT_EQ(centre.g, 0);
    }
}

// No sorting keeps the store's order; by depth the farthest goes first; by age the youngest first; the
// reverse age order the oldest first.
INSTANTIATE_TEST_SUITE_P(Orders, ParticleSortPixelTest,
                         testing::Values(ParticleSortCase{kSortNone, 1}, ParticleSortCase{kSortByDepth, 0},
                                         ParticleSortCase{kSortByAge, 1},
                                         ParticleSortCase{kSortByAgeReverse, 0}));

TEST_F(ParticlePixelTest, TheTileAnimationDrawsTheSheetsTilePickedByEachParticlesAge) {
    // A 2 x 2 sheet of one texel a tile, rows from the bottom of the texture up.
    constexpr int32_t kTiles = 2;
    const ColorRGBA32 texels[kTiles * kTiles] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    auto* sheet =
        static_cast<Texture2D*>(produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
    sheet->reset();
    sheet->resize(kTiles, kTiles, kTextureFormatR8G8B8A8, false);
    sheet->setPixels32(0, texels, kTiles * kTiles);
    sheet->setFilterMode(0);
    sheet->uploadToDevice(true);
    Material* material =
        world.materialFor(world.shaderFromSource(kParticlePixelAdditiveShader, device->rendererType));
    ASSERT_NE(material, nullptr);
    material->setTexture(NameId("_MainTex").id, sheet);
    // Ages over a lifetime of 10 whose frame positions (age / lifetime over one cycle) fall in frames 0-3.
    const float ages[] = {1.0f, 3.5f, 6.0f, 8.5f};
    const float xs[] = {2.4f, 0.8f, -0.8f, -2.4f};
    std::vector<ParticleRecord> records;
    for (int i = 0; i < 4; ++i) {
        records.push_back(particle({xs[i], 0.0f, -kParticlePixelDepth}, 1.0f, 0xFFFFFFFFu, ages[i]));
    }
    ParticleRenderComponent* renderer = makeSystem(records, material);
    TileAnimationModule& tiles = *renderer->getParticleSystem()->tileAnimationModule;
    tiles.enabled = true;
    tiles.tilesX = kTiles;
    tiles.tilesY = kTiles;
    tiles.frameOverTime.mode = kRangeCurve;
    tiles.frameOverTime.maxCurve.keys.clear();
    Keyframe start(0.0f, 0.0f);
    Keyframe end(1.0f, 1.0f);
    start.inSlope = start.outSlope = end.inSlope = end.outSlope = 1.0f;
    tiles.frameOverTime.maxCurve.keys.pushBack(start);
    tiles.frameOverTime.maxCurve.keys.pushBack(end);
    tiles.frameOverTime.maxCurve.invalidateCache();
    tiles.frameOverTime.rebuildFastForms();
    std::vector<ParticlePixelRect> rects;
    for (int i = 0; i < 4; ++i) {
        // Frame f: column f mod tilesX, row f / tilesX counted from the top of the sheet.
        const int frame = static_cast<int>(ages[i] / 10.0f * kTiles * kTiles);
        const int column = frame % kTiles;
        const int rowFromBottom = kTiles - 1 - frame / kTiles;
        const ColorRGBA32& texel = texels[rowFromBottom * kTiles + column];
        rects.push_back({xs[i] - 0.5f, xs[i] + 0.5f, -0.5f, 0.5f, {texel.r, texel.g, texel.b}});
    }
    expectRectangles(renderCamera(), rects);
}

TEST_F(ParticlePixelTest, MeshParticlesAreCopiesOfTheMeshTurnedAboutTheirAxesWithAChildSystems) {
    // A rectangle 1 wide and 0.5 high about the origin, in the xy plane.
    auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
    const Vector3 corners[4] = {
        {-0.5f, -0.25f, 0.0f}, {0.5f, -0.25f, 0.0f}, {0.5f, 0.25f, 0.0f}, {-0.5f, 0.25f, 0.0f}};
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->setVertices(corners, 4));
    ASSERT_TRUE(mesh->setIndices(triangles, 6, 0, kMeshTopologyTriangles, kIndices16Bit));
    const float z = -kParticlePixelDepth;
    ParticleRecord flat = particle({1.5f, 0.0f, z}, 2.0f, kParticleRed);
    ParticleRenderComponent* renderer = makeSystem({flat}, additive);
    renderer->renderMode = kRenderMesh;
    // Slot 0 stays empty: every particle takes the one mesh in use.
    renderer->meshes[1].instanceId = mesh->getInstanceId();
    renderer->cacheMeshes();
    // The child system has no renderer of its own. Half a turn about (1, 1, 0) swaps x and y, so its copy
    // stands 1 wide and 2 high.
    Entity* child = makeEntity("child", {0.0f, 0.0f, 0.0f});
    static_cast<Transform*>(child->getTransform())
        ->setParent(static_cast<Transform*>(renderer->getEntity()->getTransform()));
    auto* childSystem = static_cast<ParticleSystemComponent*>(
        produceObject(ParticleSystemComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    childSystem->reset();
    childSystem->settings->simulateInLocalSpace = false;
    childSystem->settings->autoPlay = false;
    child->attachComponent(childSystem);
    ParticleRecord turned = particle({-1.5f, 0.0f, z}, 2.0f, kParticleGreen);
    turned.rotationAxis = {1.0f, 1.0f, 0.0f};
    turned.rotation = 3.14159265f;
    childSystem->setParticles(&turned, 1);
    renderer->markBoundsDirty();
    expectRectangles(renderCamera(),
                     {{0.5f, 2.5f, -0.5f, 0.5f, {255, 0, 0}}, {-2.0f, -1.0f, -1.0f, 1.0f, {0, 255, 0}}});
    deleteObject(mesh);
}

TEST_F(ParticlePixelTest, RenderersSharingAMaterialDrawTheirQuadsInOneBatch) {
    // The pass must be prepared from the shader's own parsed form for the render loop to batch its draws.
    auto* shader =
        static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
    shader->parseSource(kParticlePixelAdditiveShader, std::strlen(kParticlePixelAdditiveShader));
    ASSERT_TRUE(shader->isSupported());
    Material* shared = world.materialFor(shader);
    const float z = -kParticlePixelDepth;
    makeSystem({particle({1.5f, 0.0f, z}, 1.0f, kParticleRed)}, shared);
    makeSystem(
        {particle({-1.5f, 0.5f, z}, 2.0f, kParticleGreen), particle({0.0f, -1.5f, z}, 1.0f, kParticleBlue)},
        shared);
    device->beginFrameStats();
    const std::vector<Rgba> pixels = renderCamera();
    device->endFrameStats();
    expectRectangles(pixels, {{1.0f, 2.0f, -0.5f, 0.5f, {255, 0, 0}},
                              {-2.5f, -0.5f, -0.5f, 1.5f, {0, 255, 0}},
                              {-0.5f, 0.5f, -2.0f, -1.0f, {0, 0, 255}}});
    // One lock and one draw for the three quads of both renderers.
    EXPECT_EQ(device->getFrameStats().drawCalls, 1);
    EXPECT_EQ(device->getFrameStats().vertices, 12);
}

TEST_F(ParticlePixelTest, AMeshRendererAmongQuadRenderersOfOneMaterialDrawsOnItsOwn) {
    auto* shader =
        static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
    shader->parseSource(kParticlePixelAdditiveShader, std::strlen(kParticlePixelAdditiveShader));
    ASSERT_TRUE(shader->isSupported());
    Material* shared = world.materialFor(shader);
    // A rectangle 1 wide and 0.5 high about the origin, in the xy plane.
    auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
    const Vector3 corners[4] = {
        {-0.5f, -0.25f, 0.0f}, {0.5f, -0.25f, 0.0f}, {0.5f, 0.25f, 0.0f}, {-0.5f, 0.25f, 0.0f}};
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->setVertices(corners, 4));
    ASSERT_TRUE(mesh->setIndices(triangles, 6, 0, kMeshTopologyTriangles, kIndices16Bit));
    const float z = -kParticlePixelDepth;
    makeSystem({particle({1.5f, 0.0f, z}, 1.0f, kParticleRed)}, shared);
    ParticleRenderComponent* meshRenderer =
        makeSystem({particle({-1.5f, 0.5f, z}, 2.0f, kParticleGreen)}, shared);
    meshRenderer->renderMode = kRenderMesh;
    meshRenderer->meshes[0].instanceId = mesh->getInstanceId();
    meshRenderer->cacheMeshes();
    makeSystem({particle({0.0f, -1.5f, z}, 1.0f, kParticleBlue)}, shared);
    device->beginFrameStats();
    const std::vector<Rgba> pixels = renderCamera();
    device->endFrameStats();
    expectRectangles(pixels, {{1.0f, 2.0f, -0.5f, 0.5f, {255, 0, 0}},
                              {-2.5f, -0.5f, 0.0f, 1.0f, {0, 255, 0}},
                              {-0.5f, 0.5f, -2.0f, -1.0f, {0, 0, 255}}});
    // The mesh copy is a draw of its own; the quads go in one or two draws about it.
    EXPECT_GE(device->getFrameStats().drawCalls, 2);
    EXPECT_LE(device->getFrameStats().drawCalls, 3);
    EXPECT_EQ(device->getFrameStats().vertices, 12);
    deleteObject(mesh);
}

TEST_F(ParticlePixelTest, OlderBillboardsAreSquaresOfTheirSizeAboutTheirCentres) {
    const float z = -kParticlePixelDepth;
    makeSimpleEmitter({simpleParticle({1.5f, 0.0f, z}, 1.0f, {1.0f, 0.0f, 0.0f, 1.0f}),
                       simpleParticle({-1.5f, 0.5f, z}, 2.0f, {0.0f, 1.0f, 0.0f, 1.0f})},
                      additive, kSimpleBillboard);
    expectRectangles(renderCamera(),
                     {{1.0f, 2.0f, -0.5f, 0.5f, {255, 0, 0}}, {-2.5f, -0.5f, -0.5f, 1.5f, {0, 255, 0}}});
}

TEST_F(ParticlePixelTest, OlderSortedBillboardsDrawTheFarthestFirst) {
    // The near blue square is listed first; sorted, the far red one is drawn first and the blue one covers
    // it where they overlap (an opaque material).
    const float z = -kParticlePixelDepth;
    const float near = z + 0.5f;
    const float nearScale = near / z;
    makeSimpleEmitter(
        {simpleParticle({1.0f * nearScale, 0.0f, near}, 2.0f * nearScale, {0.0f, 0.0f, 1.0f, 1.0f}),
         simpleParticle({0.0f, 0.0f, z}, 2.0f, {1.0f, 0.0f, 0.0f, 1.0f})},
        opaque, kSimpleSortedBillboard);
    expectRectangles(renderCamera(),
                     {{-1.0f, 1.0f, -1.0f, 1.0f, {255, 0, 0}}, {0.0f, 2.0f, -1.0f, 1.0f, {0, 0, 255}}});
}

} // namespace vireo

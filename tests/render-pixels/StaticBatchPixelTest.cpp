// Static batching on desktop OpenGL on Mesa, on the forward and the per-vertex paths: four quads sharing one
// material are drawn once as four renderers over their own meshes (dynamic batching off, so one call each),
// and once as four renderers over one
// combined mesh (a sub-mesh each, the renderers keyed to the combined mesh). The camera draws both scenes
// into the same window; the batched scene must take fewer draw calls and give the same pixels as the
// renderers drawn one by one.
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshCombine.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/mesh/PrimitiveMeshes.h"
#include "gfx/mesh/UnskinnedBatching.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "render-pixels/RenderPixelWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

constexpr const char* kFlatShader = R"(shader "Test/Flat Tint" {
    properties { tint ("Tint", colour) = (0.2, 0.8, 0.4, 1) albedo ("Albedo", 2d) = "white" }
    alternative { pass { cull off stage albedo { combine texture * constant constant [tint] } } }
})";

constexpr ColorRGBA kTint{0.2f, 0.8f, 0.4f, 1.0f};

// Where each quad's centre lies, in front of the camera (which looks down world -z).
constexpr std::array<std::array<float, 3>, 4> kQuadCentres = {
    {{-1.5f, 0.75f, -6.0f}, {1.25f, 0.5f, -6.0f}, {-0.75f, -1.0f, -7.0f}, {1.75f, -0.5f, -5.0f}}};

void staticBatchRegisterClasses() {
    renderPixelRegisterClasses();
    registerMeshClass();
    registerMeshLinkClassCallbacks();
    registerUnskinnedRendererClassCallbacks();
    registerTexture2DClass();
}

void staticBatchRegisterHandlers() {
    renderPixelRegisterHandlers();
    registerUnskinnedRendererMessageHandlers();
    registerMeshLinkMessageHandlers();
}

Matrix4x4 translation(const std::array<float, 3>& at) {
    return Matrix4x4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, at[0], at[1], at[2], 1}};
}

} // namespace

class StaticBatchPixelTest : public RenderPixelWorld, public testing::WithParamInterface<RenderPath> {
protected:
    void SetUp() override {
        OpenGLDeviceFixture::SetUp();
        ASSERT_NE(device, nullptr);
        installOpenGLShaderBackEnds();
        previous = getGraphicsDevice();
        setGraphicsDevice(device);
        world.start(staticBatchRegisterClasses, staticBatchRegisterHandlers);
        startRenderLoop();
        getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, static_cast<float>(kWidth),
                                                     static_cast<float>(kHeight)};
        setProjectRenderPath(GetParam());
        // A shader of the engine's own, parsed from its source as a loaded shader asset is, so that the
        // render loop prepares its pass.
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        shader->parseSource(kFlatShader, std::strlen(kFlatShader));
        ASSERT_TRUE(shader->isSupported());
        material = world.materialFor(shader);
        material->setColor(NameId("tint").id, kTint);
        auto* white = static_cast<Texture2D*>(
            produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
        white->reset();
        white->resize(2, 2, kTextureFormatR8G8B8A8, false);
        const ColorRGBA32 texels[4] = {
            {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
        white->setPixels32(0, texels, 4);
        white->uploadToDevice(true);
        material->setTexture(NameId("albedo").id, white);
        camera = makeCamera();
        camera->setClearMode(kClearToColor);
        camera->setBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
    }

    static Mesh* quadMesh() {
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        EXPECT_TRUE(buildPrimitiveMesh(*mesh, PrimitiveMeshShape::kQuad));
        return mesh;
    }

    // An active entity at the position with a link to the mesh and a renderer drawing its sub-mesh.
    UnskinnedRenderer* addRenderer(const std::array<float, 3>& position, Mesh* mesh, int32_t subMesh) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        transform->setLocalPosition({position[0], position[1], position[2]});
        entity->attachComponent(transform);
        auto* link =
            static_cast<MeshLink*>(produceObject(MeshLink::kClassId, 0, kMemLabelObject, kCreateRegistered));
        link->reset();
        auto* renderer = static_cast<UnskinnedRenderer*>(
            produceObject(UnskinnedRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
        renderer->reset();
        entity->attachComponent(link);
        entity->attachComponent(renderer);
        link->setMeshFromObject(mesh);
        renderer->setMaterialCount(1);
        renderer->setMaterialAt(ObjectReference{material->getInstanceId()}, 0);
        if (subMesh >= 0) {
            renderer->setSubsetIndex(0, subMesh);
        }
        entity->activate();
        entities.push_back(entity);
        return renderer;
    }

    void deactivateAll() {
        for (Entity* entity : entities) {
            entity->setActive(false);
        }
        entities.clear();
    }

    // The frame's pixels and the draw calls the camera took for it.
    std::vector<Rgba> drawFrame(int32_t& drawCalls) {
        device->resetFrameStats();
        device->beginFrameStats();
        camera->render(kCameraRenderActivateTarget, nullptr, nullptr);
        device->finishRendering();
        device->endFrameStats();
        drawCalls = device->getFrameStats().drawCalls;
        return readBack();
    }

    Material* material = nullptr;
    Camera* camera = nullptr;
    std::vector<Entity*> entities;
};

TEST_P(StaticBatchPixelTest, RenderersOverOneCombinedMeshDrawTheSamePixelsInFewerCalls) {
    for (const auto& centre : kQuadCentres) {
        addRenderer(centre, quadMesh(), -1);
    }
    // One by one: small meshes of one material would otherwise merge into a dynamic batch.
    setDynamicBatchingEnabled(false);
    int32_t aloneCalls = 0;
    const std::vector<Rgba> alone = drawFrame(aloneCalls);
    setDynamicBatchingEnabled(true);
    deactivateAll();

    Mesh* source = quadMesh();
    std::vector<MeshCombineEntry> instances(kQuadCentres.size());
    for (size_t i = 0; i < kQuadCentres.size(); ++i) {
        instances[i].mesh = source;
        instances[i].transform = translation(kQuadCentres[i]);
    }
    auto* combined = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
    combined->reset();
    ASSERT_TRUE(combineMeshes(instances, *combined, false, true));
    ASSERT_EQ(combined->getSubMeshCount(), static_cast<int32_t>(kQuadCentres.size()));
    for (size_t i = 0; i < kQuadCentres.size(); ++i) {
        UnskinnedRenderer* renderer = addRenderer({0.0f, 0.0f, 0.0f}, combined, static_cast<int32_t>(i));
        renderer->setStaticBatchKey(combined->getInstanceId());
    }
    int32_t batchedCalls = 0;
    const std::vector<Rgba> batched = drawFrame(batchedCalls);

    EXPECT_EQ(aloneCalls, static_cast<int32_t>(kQuadCentres.size()));
    EXPECT_EQ(batchedCalls, 1);
    ASSERT_EQ(alone.size(), batched.size());
    size_t covered = 0;
    size_t differing = 0;
    for (size_t i = 0; i < alone.size(); ++i) {
        const bool tinted =
            alone[i].r == unorm8(kTint.r) && alone[i].g == unorm8(kTint.g) && alone[i].b == unorm8(kTint.b);
        covered += tinted ? 1 : 0;
        differing += alone[i] == batched[i] ? 0 : 1;
    }
    EXPECT_GT(covered, alone.size() / 40) << "the quads cover part of the window in the material's tint";
    EXPECT_LT(covered, alone.size()) << "the background shows between the quads";
    EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, StaticBatchPixelTest,
                         testing::Values(kRenderPathForward, kRenderPathPerVertex),
                         [](const testing::TestParamInfo<RenderPath>& info) {
                             return std::string(info.param == kRenderPathForward ? "Forward" : "PerVertex");
                         });

} // namespace vireo

// Occlusion culling on desktop OpenGL on Mesa: a wall across the view with a small opening in it, and
// quads behind it, one seen through the opening and three hidden by the wall, all in the scene's visibility
// data (two rooms joined by the opening). The camera draws the scene once culled by its frustum alone and
// once through the visibility query: the query must leave the hidden quads out (fewer draw calls) and the
// two pictures must be the same.
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/mesh/PrimitiveMeshes.h"
#include "gfx/mesh/UnskinnedBatching.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "render-pixels/RenderPixelWorld.h"
#include "render/lighting/RendererScene.h"
#include "render/lighting/VisibilitySceneData.h"
#include "support/VisibilityDataWriter.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

constexpr const char* kOcclusionFlatShader = R"(shader "Test/Occlusion Flat" {
    properties { tint ("Tint", colour) = (1, 1, 1, 1) albedo ("Albedo", 2d) = "white" }
    alternative { pass { cull off stage albedo { combine texture * constant constant [tint] } } }
})";

constexpr ColorRGBA kWallTint{0.3f, 0.3f, 0.8f, 1.0f};
constexpr ColorRGBA kQuadTint{0.9f, 0.6f, 0.1f, 1.0f};

// A quad: centre and size (it lies in the plane z = centre z, facing the camera).
struct OcclusionPixelQuad {
    Vector3 centre;
    float width, height;
    bool wall;
};

// The wall at z = -5 from x -6 to 6 and y -4 to 4 with an opening from -1 to 1 on both; then one quad
// seen through the opening and three inside the view but hidden behind the wall, well clear of the
// opening's outline.
const OcclusionPixelQuad kOcclusionPixelQuads[] = {
    {{-3.5f, 0.0f, -5.0f}, 5.0f, 8.0f, true},    {{3.5f, 0.0f, -5.0f}, 5.0f, 8.0f, true},
    {{0.0f, 2.5f, -5.0f}, 2.0f, 3.0f, true},     {{0.0f, -2.5f, -5.0f}, 2.0f, 3.0f, true},
    {{0.0f, 0.0f, -9.0f}, 1.0f, 1.0f, false},    {{4.0f, 3.0f, -9.0f}, 1.0f, 1.0f, false},
    {{-4.0f, -3.0f, -10.0f}, 1.0f, 1.0f, false}, {{4.0f, -3.5f, -12.0f}, 1.0f, 1.0f, false},
};

// The tint as the device rounds it to 8 bits (within one step).
bool occlusionPixelNear(const Rgba& pixel, const ColorRGBA& tint) {
    auto near = [](uint8_t value, float channel) {
        return std::abs(static_cast<int>(value) - unorm8(channel)) <= 1;
    };
    return near(pixel.r, tint.r) && near(pixel.g, tint.g) && near(pixel.b, tint.b);
}

void occlusionPixelRegisterClasses() {
    renderPixelRegisterClasses();
    registerMeshClass();
    registerMeshLinkClassCallbacks();
    registerUnskinnedRendererClassCallbacks();
    registerTexture2DClass();
    registerVisibilitySceneDataClass();
}

void occlusionPixelRegisterHandlers() {
    renderPixelRegisterHandlers();
    registerUnskinnedRendererMessageHandlers();
    registerMeshLinkMessageHandlers();
}

} // namespace

class OcclusionPixelTest : public RenderPixelWorld {
protected:
    void SetUp() override {
        registerClasses = occlusionPixelRegisterClasses;
        registerHandlers = occlusionPixelRegisterHandlers;
        RenderPixelWorld::SetUp();
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        shader->parseSource(kOcclusionFlatShader, std::strlen(kOcclusionFlatShader));
        ASSERT_TRUE(shader->isSupported());
        auto* white = static_cast<Texture2D*>(
            produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
        white->reset();
        white->resize(2, 2, kTextureFormatR8G8B8A8, false);
        const ColorRGBA32 texels[4] = {
            {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
        white->setPixels32(0, texels, 4);
        white->uploadToDevice(true);
        for (int i = 0; i < 2; ++i) {
            materials[i] = world.materialFor(shader);
            materials[i]->setColor(NameId("tint").id, i == 0 ? kWallTint : kQuadTint);
            materials[i]->setTexture(NameId("albedo").id, white);
        }
        camera = makeCamera();
        camera->farClip = 50.0f;
        camera->setClearMode(kClearToColor);
        camera->setBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
        data = static_cast<VisibilitySceneData*>(
            produceObject(VisibilitySceneData::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotVisibility, data);
    }
    void TearDown() override {
        setManagerInTable(kManagerSlotVisibility, nullptr);
        RenderPixelWorld::TearDown();
    }

    UnskinnedRenderer* addQuad(const OcclusionPixelQuad& quad, Mesh* mesh) {
        Entity* entity = makeEntity("quad", quad.centre);
        static_cast<Transform*>(entity->getTransform())->setLocalScale({quad.width, quad.height, 1.0f});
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
        renderer->setMaterialAt(ObjectReference{materials[quad.wall ? 0 : 1]->getInstanceId()}, 0);
        return renderer;
    }

    // The rooms: the camera's from z -5 to 0 and the one behind the wall from -15 to -5, joined by the
    // opening; each wall quad is listed by the camera's room, each other quad by the room behind.
    void buildScene() {
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        ASSERT_TRUE(buildPrimitiveMesh(*mesh, PrimitiveMeshShape::kQuad));
        VisibilityRoomsDescription rooms;
        rooms.axis = 2;
        rooms.bounds = {-15.0f, -5.0f, 0.0f};
        rooms.crossMin[0] = -6.0f;
        rooms.crossMax[0] = 6.0f;
        rooms.crossMin[1] = -4.0f;
        rooms.crossMax[1] = 4.0f;
        VisibilityDoorwayDescription opening;
        opening.openingMin[0] = -1.0f;
        opening.openingMax[0] = 1.0f;
        opening.openingMin[1] = -1.0f;
        opening.openingMax[1] = 1.0f;
        rooms.doorways.push_back(opening);
        for (const OcclusionPixelQuad& quad : kOcclusionPixelQuads) {
            UnskinnedRenderer* renderer = addQuad(quad, mesh);
            const Vector3 half{quad.width * 0.5f, quad.height * 0.5f, 0.05f};
            rooms.addObject(quad.centre - half, quad.centre + half, {quad.wall ? 1u : 0u},
                            static_cast<int32_t>(data->staticRenderers.size()));
            data->staticRenderers.pushBack(ObjectReference{renderer->getInstanceId()});
        }
        const std::vector<uint8_t> bytes = writeVisibilityData(describeVisibilityRooms(rooms));
        data->occlusionBytes.resize(bytes.size());
        std::memcpy(data->occlusionBytes.data(), bytes.data(), bytes.size());
        data->rebuildOcclusionData();
        ASSERT_NE(data->getOcclusionData(), nullptr);
        refreshRendererScene();
        getRendererScene()->invalidate();
        getRendererScene()->rebuildIfNeeded();
        ASSERT_TRUE(getRendererScene()->hasOcclusionRuntime());
    }

    std::vector<Rgba> drawFrame(bool occlusion, int32_t& drawCalls) {
        camera->occlusionCulling = occlusion;
        device->resetFrameStats();
        device->beginFrameStats();
        camera->render(kCameraRenderActivateTarget, nullptr, nullptr);
        device->finishRendering();
        device->endFrameStats();
        drawCalls = device->getFrameStats().drawCalls;
        return readBack();
    }

    Material* materials[2] = {};
    Camera* camera = nullptr;
    VisibilitySceneData* data = nullptr;
};

TEST_F(OcclusionPixelTest, TheQueryDrawsFewerObjectsThanTheFrustumAndTheSamePicture) {
    buildScene();
    // One call a renderer: small meshes of one material would otherwise merge into a batch.
    setDynamicBatchingEnabled(false);
    int32_t frustumCalls = 0;
    const std::vector<Rgba> frustum = drawFrame(false, frustumCalls);
    int32_t queryCalls = 0;
    const std::vector<Rgba> query = drawFrame(true, queryCalls);
    EXPECT_TRUE(getRendererScene()->hasCameraQuery()) << "the camera's cull went through the query";
    setDynamicBatchingEnabled(true);

    EXPECT_EQ(frustumCalls, 8);
    EXPECT_EQ(queryCalls, 5) << "the four wall quads and the quad seen through the opening";
    ASSERT_EQ(frustum.size(), query.size());
    size_t wall = 0, seen = 0, differing = 0;
    for (size_t i = 0; i < frustum.size(); ++i) {
        wall += occlusionPixelNear(frustum[i], kWallTint) ? 1 : 0;
        seen += occlusionPixelNear(frustum[i], kQuadTint) ? 1 : 0;
        differing += frustum[i] == query[i] ? 0 : 1;
    }
    EXPECT_GT(wall, frustum.size() / 2) << "the wall fills most of the view";
    EXPECT_GT(seen, 0u) << "the quad behind the opening shows through it";
    EXPECT_EQ(differing, 0u);
}

} // namespace vireo

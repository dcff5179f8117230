// Queued mesh draws through the render loop on the null device: a draw queued for a camera is culled and
// drawn by that camera only and deleted after its render; one queued for the whole scene is drawn by every
// camera and deleted at the end of the frame; a camera's layer mask and frustum hide queued draws as they
// hide renderers; a layer outside 0..31 and a sub-mesh index outside the mesh become 0; a draw whose mesh
// is destroyed before the frame stays listed and draws nothing; truncating a list to its size deletes
// nothing; a draw given a property block draws with its own copy, which goes with the record.
#include "render/RenderTestWorld.h"

#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/mesh/QueuedMeshDraw.h"

namespace vireo {

class QueuedMeshDrawTest : public RenderTestWorld {
protected:
    void SetUp() override {
        RenderTestWorld::SetUp();
        mesh = VIREO_NEW(Mesh, kMemLabelMeshData, kMemLabelMeshData, kCreateRegistered);
        mesh->localBounds = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}};
        mesh->gpuBuffer = getGraphicsDevice()->createVertexBuffer();
        // Unreadable: the mesh draws from the buffer it has (it holds no vertices to upload).
        mesh->isReadable = 0;
        mesh->subMeshes.clear();
        for (uint32_t i = 0; i < 2; ++i) {
            SubMesh range;
            range.firstByte = i * 72;
            range.indexCount = 36;
            range.vertexCount = 24;
            mesh->subMeshes.pushBack(range);
        }
    }
    void TearDown() override {
        destroyMesh();
        RenderTestWorld::TearDown();
        releaseQueuedMeshDrawPools();
    }
    void destroyMesh() {
        if (mesh != nullptr) {
            getGraphicsDevice()->deleteVertexBuffer(mesh->gpuBuffer);
            mesh->gpuBuffer = nullptr;
            VIREO_DELETE(mesh, kMemLabelMeshData);
            mesh = nullptr;
        }
    }
    static Matrix4x4 at(const Vector3& position) {
        Matrix4x4 matrix;
        matrix.setTranslation(position);
        return matrix;
    }
    QueuedMeshDraw* queue(const Vector3& position, Camera* camera, int32_t layer = 0, int32_t subMesh = 0) {
        return queueMeshDrawWithMeshBounds(at(position), mesh, nullptr, layer, true, true, subMesh, camera);
    }

    Mesh* mesh = nullptr;
};

TEST_F(QueuedMeshDrawTest, ADrawQueuedForACameraIsDrawnByItOnlyAndGoesAfterItsRender) {
    Camera* first = makeCamera("first");
    Camera* second = makeCamera("second");
    queue({0.0f, 0.0f, -5.0f}, first);
    queue({0.0f, 0.0f, 5.0f}, first); // behind the camera
    EXPECT_EQ(first->getQueuedDraws().size(), 2u);
    EXPECT_EQ(getLiveQueuedMeshDrawCount(), 2);
    const FrameStats stats = renderCamerasForFrame();
    EXPECT_EQ(stats.drawCalls, 1);
    EXPECT_EQ(first->getQueuedDraws().size(), 0u);
    EXPECT_EQ(second->getQueuedDraws().size(), 0u);
    EXPECT_EQ(getLiveQueuedMeshDrawCount(), 0);
    // The next frame draws nothing more.
    EXPECT_EQ(renderCamerasForFrame().drawCalls, 0);
}

TEST_F(QueuedMeshDrawTest, ADrawQueuedForTheSceneIsDrawnByEveryCameraAndGoesAtTheEndOfTheFrame) {
    makeCamera("first");
    Camera* masked = makeCamera("masked");
    masked->setVisibleLayers(~(1u << 4));
    queue({0.0f, 0.0f, -5.0f}, nullptr);
    queue({0.0f, 0.0f, -6.0f}, nullptr, 4);
    EXPECT_EQ(renderCamerasForFrame().drawCalls, 3);
    EXPECT_EQ(getRendererScene()->getQueuedDraws().size(), 0u);
    EXPECT_EQ(getLiveQueuedMeshDrawCount(), 0);
}

TEST_F(QueuedMeshDrawTest, OutOfRangeLayersAndSubMeshesBecomeZero) {
    Camera* camera = makeCamera("camera");
    QueuedMeshDraw* draw = queue({0.0f, 0.0f, -5.0f}, camera, 40, 2);
    EXPECT_EQ(draw->layer, 0);
    EXPECT_EQ(draw->getLayer(), 0);
    EXPECT_EQ(draw->subMeshIndex, 0);
    QueuedMeshDraw* second = queue({0.0f, 0.0f, -5.0f}, camera, 31, 1);
    EXPECT_EQ(second->layer, 31);
    EXPECT_EQ(second->subMeshIndex, 1);
    // World bounds follow the matrix.
    EXPECT_FLOAT_EQ(second->worldBounds.center.z, -5.0f);
    EXPECT_FLOAT_EQ(camera->getQueuedDraws().bounds[1].center.z, -5.0f);
    QueuedMeshDraw* keyed = queueMeshDrawWithKey(at({0.0f, 0.0f, -5.0f}), mesh, 7, mesh->localBounds, nullptr,
                                                 0, false, true, 0, camera);
    EXPECT_EQ(keyed->getSecondarySortKey(), 7);
    EXPECT_EQ(keyed->castShadows, 0);
    // Truncating to the current size deletes nothing; to 1 deletes the two last.
    RendererDrawList& list = camera->getQueuedDraws();
    list.truncate(3);
    EXPECT_EQ(getLiveQueuedMeshDrawCount(), 3);
    list.truncate(1);
    EXPECT_EQ(getLiveQueuedMeshDrawCount(), 1);
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(QueuedMeshDrawTest, ADrawWhoseMeshWasDestroyedStaysListedAndDrawsNothing) {
    Camera* camera = makeCamera("camera");
    QueuedMeshDraw* draw = queue({0.0f, 0.0f, -5.0f}, camera);
    destroyMesh();
    EXPECT_EQ(draw->mesh, nullptr);
    EXPECT_EQ(camera->getQueuedDraws().size(), 1u);
    EXPECT_EQ(renderCamerasForFrame().drawCalls, 0);
    EXPECT_EQ(getLiveQueuedMeshDrawCount(), 0);
}

TEST_F(QueuedMeshDrawTest, ADrawGivenAPropertyBlockDrawsWithItsOwnCopy) {
    Camera* camera = makeCamera("camera");
    QueuedMeshDraw* draw = queue({0.0f, 0.0f, -5.0f}, camera);
    MaterialPropertyBlock block;
    block.setFloat(5, 2.0f);
    draw->setPropertyBlock(block);
    ASSERT_NE(draw->propertyBlock, nullptr);
    EXPECT_NE(draw->propertyBlock, &block);
    const uint32_t hash = draw->propertyBlockHash;
    EXPECT_NE(hash, 0u);
    // The caller's block may change or go: the draw keeps what it was given.
    block.setFloat(5, 3.0f);
    ASSERT_NE(draw->propertyBlock->findFloat(5), nullptr);
    EXPECT_FLOAT_EQ(*draw->propertyBlock->findFloat(5), 2.0f);
    // A second block replaces the copy.
    draw->setPropertyBlock(block);
    EXPECT_FLOAT_EQ(*draw->propertyBlock->findFloat(5), 3.0f);
    EXPECT_NE(draw->propertyBlockHash, hash);
    EXPECT_EQ(renderCamerasForFrame().drawCalls, 1);
    EXPECT_EQ(getLiveQueuedMeshDrawCount(), 0);
}

} // namespace vireo

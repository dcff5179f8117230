// The mesh link and the unskinned renderer on the null device: the link hands its mesh to the entity's
// renderer, which takes the mesh's bounds and draws its sub-meshes from the mesh's device buffer (counted
// by the device); the buffer is made once and uploaded again only after a change; a slot past the
// sub-meshes draws the last; a mesh that goes away leaves the renderer with nothing to draw. Runs of the
// renderer's items: a static or dynamic batch draws in one call the geometry that item by item takes several.
// A renderer whose mesh is replaced leaves its static batch.
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/mesh/Mesh.h"

#include "gfx/mesh/UnskinnedBatching.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/device/VertexBuffer.h"
#include "render/lighting/RendererScene.h"
#include "support/EntityTestWorld.h"
#include "support/ReportCapture.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

namespace vireo {

// Gives every test one entity with a Transform and a mesh that is not linked to anything yet.
// Tests add the renderer and the link themselves, because the order in which they arrive is part
// of what is tested. Draws are checked by comparing the null device's counters before and after.
class MeshRenderersTest : public testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(
            [] {
                registerClassCallbacks(Renderer::kClassId, registerRendererClass,
                                       registerRendererMessageHandlers, nullptr, nullptr);
                registerMeshClass();
                registerMeshLinkClassCallbacks();
                registerUnskinnedRendererClassCallbacks();
            },
            [] {
                registerRendererMessageHandlers();
                registerUnskinnedRendererMessageHandlers();
                registerMeshLinkMessageHandlers();
            });
        device = new NullGraphicsDevice();
        setGraphicsDevice(device);
        device->beginFrameStats();
        entity = static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        const Vector3 positions[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 2}};
        mesh->setVertices(positions, 4);
        mesh->setSubMeshCount(2, false);
        // Sub-mesh 0 uses vertices 0 to 2, all at z = 0; sub-mesh 1 also uses vertex 3 at z = 2.
        // The whole mesh therefore has a z centre and half-size of 1 while sub-mesh 0 alone is
        // flat, and the bounds tests tell the two apart by that.
        const uint16_t first[3] = {0, 1, 2};
        const uint16_t second[6] = {0, 2, 3, 0, 1, 3};
        mesh->setIndices(first, 3, 0, kMeshTopologyTriangles, kIndices16Bit);
        mesh->setIndices(second, 6, 1, kMeshTopologyTriangles, kIndices16Bit);
    }
    // The order matters: the world stops first because the objects it deletes may hold buffers
    // from the device, then the global pointer is cleared so that nothing reaches the device once
    // it is deleted.
    void TearDown() override {
        stopEntityTestWorld();
        setGraphicsDevice(nullptr);
        delete device;
    }
    // Attaching sends the component-added message, so a renderer added after the link receives the
    // link's mesh within this call.
    template <typename T> T* add() {
        auto* component = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(component);
        return component;
    }
    int32_t drawCalls() const { return device->getFrameStats().drawCalls; }

    NullGraphicsDevice* device = nullptr;
    Entity* entity = nullptr;
    Mesh* mesh = nullptr;
};

TEST_F(MeshRenderersTest, AnUnreadableMeshIsUploadedWithColoursAndGivesUpWhatItsBufferDoesNotNeed) {
    mesh->uploadMeshData(true);
    ASSERT_NE(mesh->gpuBuffer, nullptr);
    EXPECT_EQ(mesh->isReadable, 0);
    // The colour channel is added before the only upload the mesh will have.
    EXPECT_NE(mesh->gpuBufferChannels & kChannelMaskColor, 0u);
    // Vertices and indices are kept or dropped separately, by what the buffer says it still needs
    // from its caller, so the check holds for either answer.
    EXPECT_EQ(mesh->vertexData.data == nullptr, !mesh->gpuBuffer->needsCallerVertices());
    EXPECT_EQ(mesh->indexBuffer.empty(), !mesh->gpuBuffer->needsCallerIndices());
    VertexBuffer* buffer = mesh->gpuBuffer;
    // SetUp gave the mesh no normals, and the request still returns the buffer already made
    // instead of a second one.
    EXPECT_EQ(mesh->getGpuBufferForChannels(kChannelMaskNormal), buffer);
}

TEST_F(MeshRenderersTest, ASkinnedMeshGetsNoBufferFromItsUploadAndKeepsItsData) {
    BoneWeights4 weights[4] = {};
    for (BoneWeights4& w : weights) {
        w.weight[0] = 1.0f;
    }
    ASSERT_TRUE(mesh->setBoneWeights(weights, 4));
    // Even though the call asks for an unreadable mesh, a mesh with bone weights gets no device
    // buffer, so dropping its vertices and indices would lose their only copy.
    mesh->uploadMeshData(true);
    EXPECT_EQ(mesh->gpuBuffer, nullptr);
    EXPECT_NE(mesh->vertexData.data, nullptr);
    EXPECT_FALSE(mesh->indexBuffer.empty());
}

TEST_F(MeshRenderersTest, TheLinksMeshIsDrawnByTheRendererFromOneDeviceBuffer) {
    auto* renderer = add<UnskinnedRenderer>();
    auto* link = add<MeshLink>();
    link->setMeshFromObject(mesh);
    EXPECT_EQ(renderer->getMeshToDraw(), mesh);
    EXPECT_EQ(link->getSharedMesh(), mesh);
    renderer->updateLocalBounds();
    EXPECT_FLOAT_EQ(renderer->localBounds.extent.z, 1.0f);

    const int32_t before = drawCalls();
    renderer->drawSubMesh(0);
    // Read after the first draw, which needs the buffer; the pointer is kept to show that later
    // draws and uploads reuse it.
    VertexBuffer* buffer = mesh->gpuBuffer;
    ASSERT_NE(buffer, nullptr);
    renderer->drawSubMesh(1);
    renderer->drawSubMesh(7); // past the sub-meshes: the last one
    EXPECT_EQ(drawCalls() - before, 3);
    EXPECT_EQ(mesh->gpuBuffer, buffer);
    EXPECT_EQ(mesh->vertexDataDirty, 0);
    EXPECT_EQ(mesh->topologyDirty, 0);

    const Vector3 moved[4] = {{-2, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 2}};
    mesh->setVertices(moved, 4);
    // setVertices only marks the mesh; the upload waits for the next draw, which clears the mark
    // and fills the same buffer.
    EXPECT_EQ(mesh->vertexDataDirty, 1);
    renderer->drawSubMesh(0);
    EXPECT_EQ(mesh->vertexDataDirty, 0);
    EXPECT_EQ(mesh->gpuBuffer, buffer);

    // A mesh that loses its indices loses its buffer and is not drawn.
    mesh->setSubMeshCount(0, false);
    mesh->topologyDirty = 1;
    const int32_t beforeEmpty = drawCalls();
    renderer->drawSubMesh(0);
    EXPECT_EQ(drawCalls(), beforeEmpty);
}

TEST_F(MeshRenderersTest, ARendererAddedAfterTheLinkGetsTheMeshAndLosesItWhenTheMeshGoes) {
    auto* link = add<MeshLink>();
    link->setMeshFromObject(mesh);
    // The component-added message hands the link's mesh to the new renderer.
    auto* renderer = add<UnskinnedRenderer>();
    EXPECT_EQ(renderer->getMeshToDraw(), mesh);
    EXPECT_TRUE(renderer->meshUserNode.isLinked());
    // The test does not tell the renderer itself: its meshUserNode is linked while it holds the
    // mesh, and deleting the mesh has to clear the renderer's pointer, or the draw below would use
    // a deleted object.
    deleteObject(mesh);
    EXPECT_EQ(renderer->getMeshToDraw(), nullptr);
    const int32_t before = drawCalls();
    renderer->drawSubMesh(0);
    EXPECT_EQ(drawCalls(), before);
}

TEST_F(MeshRenderersTest, OnlyANonUniformScaleDrawsOnePrivateScaledCopy) {
    auto* renderer = add<UnskinnedRenderer>();
    add<MeshLink>()->setMeshFromObject(mesh);
    auto* transform = static_cast<Transform*>(entity->getTransform());
    struct Step {
        Vector3 scale;
        bool staticBatched;
        bool copyExpected;
        float firstX; // the drawn mesh's first position
    };
    // The rows run in order on one renderer and build on each other: the copy made in the second
    // row has to survive the third and be gone in the fourth. The first x position is -1, so a
    // scale of 3 gives -3 in the copy.
    const Step steps[] = {
        {{2, 2, 2}, false, false, -1.0f}, // uniform: the shared mesh
        {{3, 1, 1}, false, true, -3.0f},  // non-uniform: a copy with the scale applied
        {{3, 1, 1}, false, true, -3.0f},  // unchanged: the same copy
        {{1, 1, 1}, false, false, -1.0f}, // back to uniform: the copy goes
        {{3, 1, 1}, true, false, -1.0f},  // statically batched: never a copy
    };
    Mesh* firstCopy = nullptr;
    for (const Step& step : steps) {
        // Written straight to the field, because setStaticBatchKey releases a copy itself and here
        // getMeshToDraw has to make the choice.
        renderer->staticBatchKey = step.staticBatched ? mesh->getInstanceId() : 0;
        transform->setLocalScale(step.scale);
        Mesh* drawn = renderer->getMeshToDraw();
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn != mesh, step.copyExpected);
        EXPECT_EQ(renderer->scaledCopy != nullptr, step.copyExpected);
        EXPECT_FLOAT_EQ(
            reinterpret_cast<const float*>(drawn->getChannelBegin(kVertexChannelPosition).pointer)[0],
            step.firstX);
        if (step.copyExpected) {
            // firstCopy stands for one unbroken run of steps at the same scale. A copying step
            // placed after the uniform one would get a newly made mesh and need its own reference.
            if (firstCopy == nullptr) {
                firstCopy = drawn;
            }
            EXPECT_EQ(drawn, firstCopy) << "one copy while the scale stays";
            EXPECT_EQ(renderer->getMeshToDraw(), drawn);
        }
    }
    // A change of the mesh's data rebuilds the copy from it.
    renderer->staticBatchKey = 0;
    // A uniform scale first makes sure no copy is left, so the next one is made for {1, 2, 1} and
    // y = -1 becomes -2.
    transform->setLocalScale({1, 1, 1});
    renderer->getMeshToDraw();
    transform->setLocalScale({1, 2, 1});
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(renderer->getMeshToDraw()->getChannelBegin(0).pointer)[1],
                    -2.0f);
    const Vector3 moved[4] = {{-1, -5, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 2}};
    // Only the shared mesh's data changes here, not the scale, so the renderer has to notice that
    // its copy is out of date: -5 x 2 = -10.
    mesh->setVertices(moved, 4);
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(renderer->getMeshToDraw()->getChannelBegin(0).pointer)[1],
                    -10.0f);
}

// A world tear-down deletes objects in any order: a copy deleted before its renderer is not deleted again
// when the renderer goes (the previous test's tear-down holds a live copy, deleted with the renderer).
TEST_F(MeshRenderersTest, AScaledCopyDeletedBeforeItsRendererIsNotDeletedAgain) {
    auto* renderer = add<UnskinnedRenderer>();
    add<MeshLink>()->setMeshFromObject(mesh);
    static_cast<Transform*>(entity->getTransform())->setLocalScale({3, 1, 1});
    Mesh* copy = renderer->getMeshToDraw();
    ASSERT_NE(copy, mesh);
    // The id is taken before the deletion, since the pointer must not be followed afterwards.
    // Releasing then has to find out that the object is gone and only clear the field.
    const int32_t copyId = copy->getInstanceId();
    deleteObject(copy);
    renderer->releaseScaledCopy();
    EXPECT_EQ(renderer->scaledCopy, nullptr);
    EXPECT_EQ(findObjectByInstanceId(copyId), nullptr);
}

// The copy is only for drawing: hidden and never saved, and released when the renderer stops drawing or
// draws other sub-meshes; the next draw under the same scale makes it again.
TEST_F(MeshRenderersTest, TheScaledCopyGoesWhenTheRendererLeavesTheSceneOrItsSubMeshMappingChanges) {
    createRendererScene();
    auto* renderer = add<UnskinnedRenderer>();
    add<MeshLink>()->setMeshFromObject(mesh);
    renderer->setMaterialCount(2);
    auto* transform = static_cast<Transform*>(entity->getTransform());
    entity->activate();
    transform->setLocalScale({3, 1, 1});
    // One way of losing the copy, and what puts the renderer back so that the next row starts
    // registered and outside a static batch.
    struct Release {
        const char* what;
        void (*run)(UnskinnedRenderer& renderer, Mesh& mesh);
        void (*undo)(UnskinnedRenderer& renderer);
    };
    const Release releases[] = {
        {"leaving the scene", [](UnskinnedRenderer& r, Mesh&) { r.setEnabled(false); },
         [](UnskinnedRenderer& r) { r.setEnabled(true); }},
        {"joining a static batch",
         [](UnskinnedRenderer& r, Mesh& m) { r.setStaticBatchKey(m.getInstanceId()); },
         [](UnskinnedRenderer& r) { r.setStaticBatchKey(0); }},
        // Last: a slot table places the renderer by its static-batch root from then on.
        {"a slot drawing another sub-mesh", [](UnskinnedRenderer& r, Mesh&) { r.setSubsetIndex(1, 0); },
         [](UnskinnedRenderer&) {}},
    };
    for (const Release& release : releases) {
        refreshRendererScene();
        ASSERT_TRUE(renderer->isRegistered()) << release.what;
        // The scale stays at {3, 1, 1} through all rows, so no transform change prompts a new
        // check; the flag is set by hand to make getMeshToDraw look at the scale and build the
        // copy again.
        renderer->scaleCheckPending = 1;
        Mesh* copy = renderer->getMeshToDraw();
        ASSERT_NE(copy, mesh) << release.what;
        EXPECT_EQ(copy->getInheritedFlags(), kScaledCopyInheritedFlags);
        const int32_t copyId = copy->getInstanceId();
        release.run(*renderer, *mesh);
        EXPECT_EQ(renderer->scaledCopy, nullptr) << release.what;
        EXPECT_EQ(ObjectReference::resolve(copyId), nullptr) << release.what;
        release.undo(*renderer);
    }
    renderer->releaseScaledCopy();
    // The renderer has to leave the scene while the scene still exists, so the entity is
    // deactivated first.
    entity->deactivate(kDeactivateLeftHierarchy);
    destroyRendererScene();
}

// In a static batch the bounds cover just the sub-meshes the slots draw. One slot gives the flat
// sub-mesh 0, two add sub-mesh 1, and a third repeats the last sub-mesh and changes nothing.
// Outside a batch a single slot still gets the whole mesh's bounds.
TEST_F(MeshRenderersTest, AStaticallyBatchedRendererBoundsTheSubMeshesItsSlotsDraw) {
    auto* renderer = add<UnskinnedRenderer>();
    add<MeshLink>()->setMeshFromObject(mesh);
    mesh->recalculateBounds();
    const CenterExtentBox first = mesh->subMeshes[0].localBounds;
    struct Case {
        int32_t slots;
        bool staticBatched;
        float extentZ;
        float centerZ;
    };
    // Sub-mesh 0 lies in z = 0; sub-mesh 1 reaches z = 2.
    for (const Case c : {Case{1, true, first.extent.z, first.center.z}, Case{2, true, 1.0f, 1.0f},
                         Case{3, true, 1.0f, 1.0f}, Case{1, false, 1.0f, 1.0f}}) {
        renderer->setMaterialCount(c.slots);
        renderer->staticBatchKey = c.staticBatched ? mesh->getInstanceId() : 0;
        renderer->updateLocalBounds();
        EXPECT_FLOAT_EQ(renderer->localBounds.extent.z, c.extentZ) << c.slots;
        EXPECT_FLOAT_EQ(renderer->localBounds.center.z, c.centerZ) << c.slots;
        EXPECT_FLOAT_EQ(renderer->localBounds.extent.x, 1.0f) << c.slots;
    }
}

TEST_F(MeshRenderersTest, ARendererWhoseMeshIsReplacedLeavesItsStaticBatch) {
    auto* renderer = add<UnskinnedRenderer>();
    auto* link = add<MeshLink>();
    link->setMeshFromObject(mesh);
    auto* root =
        static_cast<Transform*>(produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
    renderer->setMaterialCount(2);
    // Both slots are pointed at sub-mesh 1, so slot 0 drawing sub-mesh 0 at the end shows that the
    // slot table was cleared.
    renderer->setSubsetIndex(0, 1);
    renderer->setSubsetIndex(1, 1);
    // The root is a second Transform, not the entity's own, so getTransform shows whether the
    // renderer is placed by its batch root or by its entity.
    renderer->staticBatchRoot = ObjectReference{root->getInstanceId()};
    renderer->setStaticBatchKey(mesh->getInstanceId());
    ASSERT_EQ(renderer->getTransform(), root);
    auto* other = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
    link->setMeshFromObject(other);
    ASSERT_EQ(renderer->getMeshToDraw(), other);
    EXPECT_FALSE(renderer->isStaticallyBatched());
    // The slot table and the root have to go together with the batch key: a table left behind
    // would pick sub-meshes by the old mesh's numbering, and a root left behind would place the
    // renderer by the wrong transform.
    EXPECT_TRUE(renderer->subsetIndices.empty());
    EXPECT_EQ(renderer->staticBatchRoot.instanceId, 0);
    EXPECT_EQ(renderer->getSubMeshIndex(0), 0) << "slots draw their own sub-meshes again";
    EXPECT_EQ(renderer->getTransform(), entity->getTransform());
}

TEST_F(MeshRenderersTest, MeshesTakeAPoolIndexAtAwakeAndGiveItBackAtUnload) {
    auto* other = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
    mesh->awake(kAwakeFieldsCopied);
    other->awake(kAwakeFieldsCopied);
    const uint32_t taken = other->poolIndex;
    EXPECT_NE(mesh->poolIndex, 0u);
    EXPECT_NE(taken, 0u);
    EXPECT_NE(mesh->poolIndex, taken);
    // A second awake must keep the index; taking another would leave the first with no mesh to
    // give it back.
    other->awake(kAwakeFieldsCopied);
    EXPECT_EQ(other->poolIndex, taken) << "a mesh keeps its index";
    auto* renderer = add<UnskinnedRenderer>();
    add<MeshLink>()->setMeshFromObject(mesh);
    EXPECT_EQ(renderer->getMeshPoolIndex(), static_cast<int32_t>(mesh->poolIndex));
    deleteObject(other);
    auto* next = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
    next->awake(kAwakeFieldsCopied);
    EXPECT_EQ(next->poolIndex, taken) << "the returned index is reused";
}

TEST_F(MeshRenderersTest, TheLinksInstanceMeshIsOnePrivateCopyOfTheSharedMesh) {
    auto* renderer = add<UnskinnedRenderer>();
    auto* link = add<MeshLink>();
    mesh->setName("Quad");
    link->setMeshFromObject(mesh);
    setGameRunning(true);
    ReportCapture inGame;
    // The first request copies the shared mesh, marks the copy with the link's instance id and
    // makes it the link's mesh, and the renderer follows. A second request finds the link already
    // holding its own mesh and returns that.
    Mesh* owned = link->getInstanceMesh();
    EXPECT_EQ(inGame.count(), 0u);
    ASSERT_NE(owned, nullptr);
    EXPECT_NE(owned, mesh);
    EXPECT_STREQ(owned->getName(), "Quad Instance");
    EXPECT_EQ(owned->ownerInstanceId, link->getInstanceId());
    EXPECT_EQ(owned->getVertexCount(), 4u);
    EXPECT_EQ(owned->getSubMeshCount(), 2);
    EXPECT_EQ(link->getSharedMesh(), owned);
    EXPECT_EQ(renderer->getMeshToDraw(), owned);
    EXPECT_EQ(link->getInstanceMesh(), owned) << "asked again: the same copy";
    EXPECT_EQ(mesh->ownerInstanceId, 0);

    // Without a mesh, or with one that holds no vertices, the link gets an empty mesh of its own.
    auto* bare = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
    // An empty mesh without an owner is not copied: the call returns the same object and marks it
    // as the link's.
    EXPECT_EQ(Mesh::instantiateForOwner(bare, link), bare);
    EXPECT_EQ(bare->ownerInstanceId, link->getInstanceId());
    Mesh* fresh = Mesh::instantiateForOwner(nullptr, renderer);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->ownerInstanceId, renderer->getInstanceId());
    EXPECT_EQ(fresh->getVertexCount(), 0u);
    setGameRunning(false);
    ReportCapture outside;
    // The call reports once but still makes the copy, so a caller outside the game gets a mesh of
    // its own too.
    Mesh* edited = Mesh::instantiateForOwner(mesh, renderer);
    EXPECT_EQ(outside.count(), 1u) << "outside the game the copy is reported";
    EXPECT_NE(edited, mesh);
    destroyObject(fresh);
    destroyObject(edited);
}

// One run of items and the draws it should take: 1 when all items merge, itemCount when none do,
// and 2 when the index limit splits the run.
struct UnskinnedRunCase {
    const char* name;
    bool staticBatched;
    bool dynamicBatching;
    bool alternateTransformKinds;
    int32_t itemCount;
    int32_t expectedDrawCalls;
};

class UnskinnedRunTest : public MeshRenderersTest, public testing::WithParamInterface<UnskinnedRunCase> {};

TEST_P(UnskinnedRunTest, ABatchDrawsTheSameGeometryInFewerCalls) {
    const UnskinnedRunCase& c = GetParam();
    auto* renderer = add<UnskinnedRenderer>();
    add<MeshLink>()->setMeshFromObject(mesh);
    renderer->staticBatchKey = c.staticBatched ? mesh->getInstanceId() : 0;
    setDynamicBatchingEnabled(c.dynamicBatching);
    VertexInputBindings positions;
    positions.channelMask = kChannelMaskPosition;
    std::vector<RenderBatchItem> items(static_cast<size_t>(c.itemCount));
    for (int32_t i = 0; i < c.itemCount; ++i) {
        items[static_cast<size_t>(i)].worldMatrix.setIdentity();
        items[static_cast<size_t>(i)].renderer = renderer;
        // Odd items draw sub-mesh 1, so a batch has to join sub-meshes of different sizes: four
        // items hold 3 + 6 + 3 + 6 = 18 indices, or 6 triangles.
        items[static_cast<size_t>(i)].subsetIndex = i % 2;
        // With alternating kinds no two neighbours match, so nothing can merge even with batching
        // on.
        items[static_cast<size_t>(i)].transformKind =
            c.alternateTransformKinds && i % 2 == 1 ? kTransformKindNonUniformScale : 0;
    }
    // The same items drawn one by one give the reference geometry.
    const FrameStats before = device->getFrameStats();
    for (const RenderBatchItem& item : items) {
        renderer->drawSubMesh(item.subsetIndex);
    }
    const FrameStats alone = device->getFrameStats();
    // The snapshots split the counters: before to alone is the reference, alone to run is the
    // batched drawing. Equal primitives and vertices in fewer calls show that no item was lost or
    // drawn twice.
    drawUnskinnedRun(items.data(), c.itemCount, positions);
    const FrameStats run = device->getFrameStats();
    // The switch outlives the test, so it is turned back on before the checks.
    setDynamicBatchingEnabled(true);
    EXPECT_EQ(alone.drawCalls - before.drawCalls, c.itemCount);
    EXPECT_GT(alone.primitives - before.primitives, 0);
    EXPECT_EQ(run.drawCalls - alone.drawCalls, c.expectedDrawCalls);
    EXPECT_EQ(run.primitives - alone.primitives, alone.primitives - before.primitives);
    EXPECT_EQ(run.vertices - alone.vertices, alone.vertices - before.vertices);
    // fencePending is expected to be 1 exactly when something merged; the one-by-one draws, which
    // ran first, leave it at 0.
    EXPECT_EQ(mesh->fencePending, c.expectedDrawCalls < c.itemCount ? 1 : 0);
}

// Two neighbouring items hold 3 + 6 = 9 indices, so 7,111 items are 3,555 pairs and one item of 3:
// 31,995 + 3 = 31,998. Item 7,112 adds 6 and would reach 32,004. GoogleTest builds the test names
// from the returned string, so the names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Runs, UnskinnedRunTest,
    testing::Values(UnskinnedRunCase{"StaticBatchOfFour", true, false, false, 4, 1},
                    UnskinnedRunCase{"DynamicBatchOfFour", false, true, false, 4, 1},
                    UnskinnedRunCase{"NeitherBatch", false, false, false, 4, 4},
                    UnskinnedRunCase{"StaticTransformKindsDiffer", true, false, true, 4, 4},
                    UnskinnedRunCase{"DynamicTransformKindsDiffer", false, true, true, 4, 4},
                    UnskinnedRunCase{"SingleItem", true, true, false, 1, 1},
                    // Items of 3 and 6 indices in turn: 7,111 of them hold 31,998 indices, the next would
                    // pass the batch's 32,000 and starts a second batch.
                    UnskinnedRunCase{"StaticBatchFillsTheIndexLimit", true, false, false, 7111, 1},
                    UnskinnedRunCase{"StaticBatchPastTheIndexLimit", true, false, false, 7112, 2},
                    UnskinnedRunCase{"DynamicBatchFillsTheIndexLimit", false, true, false, 7111, 1},
                    UnskinnedRunCase{"DynamicBatchPastTheIndexLimit", false, true, false, 7112, 2}),
    [](const testing::TestParamInfo<UnskinnedRunCase>& info) { return std::string(info.param.name); });

// A device that cannot batch some passes dynamically draws their items one by one; other passes, and every
// pass on other devices, still merge. An item drawn alone after a batch gets the run's inverse scale back
// (the batch's world-space vertices need none).
TEST_F(MeshRenderersTest, RestrictedPassesDrawAloneAndLoneItemsGetTheRunsInverseScaleBack) {
    auto* renderer = add<UnskinnedRenderer>();
    add<MeshLink>()->setMeshFromObject(mesh);
    struct Case {
        bool restricted;
        uint32_t passFlags;
        bool lastItemAlone;
        int32_t expectedDrawCalls;
        float expectedInverseScale;
    };
    // Only a restricted device together with a restricted pass stops the merging: two draws, and
    // the inverse scale ends at 0.5. A merged pair is one draw and leaves 1. In the last row the
    // first two items merge and the third is drawn alone, which puts 0.5 back.
    const Case cases[] = {
        {false, 0, false, 1, 1.0f},
        {true, 0, false, 1, 1.0f},
        {false, kPassRestrictedDynamicBatch, false, 1, 1.0f},
        {true, kPassRestrictedDynamicBatch, false, 2, 0.5f},
        {false, 0, true, 2, 0.5f},
    };
    for (const Case& c : cases) {
        device->restrictsDynamicBatches = c.restricted ? 1 : 0;
        // Set again for each case, because a merged run leaves the device at 1.
        device->setInverseScale(0.5f);
        VertexInputBindings binding;
        binding.channelMask = kChannelMaskPosition;
        binding.passFlags = c.passFlags;
        RenderBatchItem items[3];
        for (RenderBatchItem& item : items) {
            item.worldMatrix.setIdentity();
            item.renderer = renderer;
        }
        // The third item differs in every case but is passed only when lastItemAlone asks for a
        // run of three.
        items[2].transformKind = kTransformKindNonUniformScale;
        const int32_t before = drawCalls();
        drawUnskinnedRun(items, c.lastItemAlone ? 3 : 2, binding);
        EXPECT_EQ(drawCalls() - before, c.expectedDrawCalls) << c.restricted << " " << c.passFlags;
        EXPECT_EQ(device->getInverseScale(), c.expectedInverseScale) << c.restricted << " " << c.passFlags;
    }
    device->restrictsDynamicBatches = 0;
}

TEST_F(MeshRenderersTest, ItemsWithoutAMeshAreSkippedInARun) {
    auto* renderer = add<UnskinnedRenderer>();
    RenderBatchItem items[2];
    items[0].worldMatrix.setIdentity();
    // This item has a renderer without a mesh, as no link was added, and the second has no
    // renderer at all; both have to be passed over without a draw.
    items[0].renderer = renderer;
    items[1] = items[0];
    items[1].renderer = nullptr;
    const int32_t before = drawCalls();
    drawUnskinnedRun(items, 2, VertexInputBindings());
    EXPECT_EQ(drawCalls(), before);
}

TEST(UnskinnedBatchingLimits, DynamicBatchingTakesSmallMeshesOnly) {
    Mesh mesh(kMemLabelMeshData, kCreateRegistered);
    const uint16_t none[3] = {0, 0, 0};
    // A mesh that has no vertices yet is refused even at a small count.
    EXPECT_FALSE(canDynamicBatch(mesh, 0x7, 3));
    std::vector<Vector3> positions(3, Vector3{0, 0, 0});
    mesh.setVertices(positions.data(), 3);
    mesh.setIndices(none, 3, 0, kMeshTopologyTriangles, kIndices16Bit);
    // The answers fit a budget of 900 for the mask's set bits times the last argument: 3 x 300 =
    // 900 passes, while 3 x 301 = 903 and 4 x 300 = 1,200 do not.
    EXPECT_TRUE(canDynamicBatch(mesh, 0x7, 300));
    EXPECT_FALSE(canDynamicBatch(mesh, 0x7, 301));
    EXPECT_FALSE(canDynamicBatch(mesh, 0xF, 300));
    EXPECT_EQ(countBits32(0), 0u);
    EXPECT_EQ(countBits32(0xFFFFFFFFu), 32u);
    EXPECT_EQ(countBits32(0x80000001u), 2u);
    EXPECT_EQ(countBits32(0x3Fu), 6u);
}

} // namespace vireo

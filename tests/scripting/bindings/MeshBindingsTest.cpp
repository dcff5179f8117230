// Meshes built and edited by scripts through the mesh bindings: a quad made from script arrays reads back
// with its triangles, recalculated normals and bounds; sub-meshes of other topologies and strips; bone
// weights and bind poses; colours as floats; combining, uploading and clearing; blend-shape names; indices
// past the vertices, a vertex count below the indices, weights for another vertex count and negative counts
// refused; channel reads of a mesh that keeps no data refused with a report (both getters of its readable
// flag false then, true before); the mesh link's shared and private mesh and its mesh stored by instance
// id. The renderer's bindings: switches, material slots, the slot table (a slot below 0 or past its bound
// refused), lightmap, probes, static batch, sorting, matrices and bounds.
#include "scripting/bindings/MeshBindings.h"
#include "platform/ShellBindingTable.h"
#include "scripting/bindings/RendererBindings.h"

#include "core/objects/InstanceIds.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Material.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"

#include "scripting/ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vireo {

namespace {

void meshBindingsTestRegisterClasses() {
    registerScriptAssetClass();
    registerClassCallbacks(Renderer::kClassId, registerRendererClass, nullptr, nullptr, nullptr);
    registerMeshClass();
    registerMeshLinkClassCallbacks();
    registerUnskinnedRendererClassCallbacks();
    registerShaderClass();
    registerMaterialClass();
}

} // namespace

class MeshBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        registerScriptAssets = meshBindingsTestRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        installShellBindingServices();
        registerAllScriptBindings();
        mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        mesh->setName("Probe mesh");
    }

    static std::string probe(const char* method, void** arguments, int32_t count = 1) {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("MeshBindingProbes", method, count), arguments));
    }
    std::string probeMesh(const char* method) {
        void* arguments[] = {bindingWrapperResult(mesh)};
        return probe(method, arguments);
    }

    Mesh* mesh = nullptr;
};

TEST_F(MeshBindingsTest, AScriptBuildsAQuadThatReadsBackWithItsNormalsAndBounds) {
    ScriptingTestReportCapture capture;
    EXPECT_EQ(probeMesh("BuildQuad"), "4 1 0,1,2,0,2,3 1 0.5 0.5 4 30 0");
    EXPECT_TRUE(capture.reports().empty());
    ASSERT_EQ(mesh->getVertexCount(), 4u);
    EXPECT_EQ(mesh->getIndexCount(), 6u);
    EXPECT_FLOAT_EQ(mesh->localBounds.extent.x, 0.5f);
    uint32_t colors[4] = {};
    mesh->getColors32(colors);
    EXPECT_EQ(colors[2] & 0xFFu, 20u);
}

TEST_F(MeshBindingsTest, AMeshTheScriptMakesIsARegisteredReadableMeshWrappedByTheScriptsObject) {
    ManagedObject* made =
        scriptingTestInvoke(scriptingTestMethod("MeshBindingProbes", "NewQuadMesh", 0), nullptr);
    ASSERT_NE(made, nullptr);
    const int32_t id = getScriptWrapperInstanceId(asScriptWrapper(made));
    auto* native = dynamic_cast<Mesh*>(findObjectByInstanceId(id));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->getVertexCount(), 4u);
    EXPECT_EQ(native->getIndexCount(), 6u);
    EXPECT_EQ(bindingWrapperResult(native), made);
}

TEST_F(MeshBindingsTest, ScriptsSetSubMeshesOfOtherTopologies) {
    probeMesh("BuildQuad");
    EXPECT_EQ(probeMesh("EditSubMeshes"), "2 1 0,1,3,2 1,2,3");
    ASSERT_EQ(mesh->getSubMeshCount(), 2);
    EXPECT_EQ(mesh->subMeshes[1].topology, kMeshTopologyTriangleStrip);
    EXPECT_EQ(mesh->subMeshes[1].firstByte, 6u);
}

TEST_F(MeshBindingsTest, IndicesPastTheVerticesAndNegativeCountsAreRefused) {
    probeMesh("BuildQuad");
    ScriptingTestReportCapture capture;
    // The triangles stay, the vertex count stays (one vertex would leave indices past it), the topology of
    // sub-mesh -1 is 0 and the sub-mesh count stays.
    EXPECT_EQ(probeMesh("BadInput"), "0,1,2,0,2,3 4 0 1");
    EXPECT_GE(capture.reports().size(), 4u);
}

TEST_F(MeshBindingsTest, AMeshThatKeepsNoDataRefusesChannelReadsWithAReport) {
    probeMesh("BuildQuad");
    {
        ScriptingTestReportCapture capture;
        EXPECT_EQ(probeMesh("Lengths"), "True True 4 4 0 0");
        EXPECT_TRUE(capture.reports().empty()) << "absent channels are empty arrays without a report";
    }
    mesh->isReadable = 0;
    ScriptingTestReportCapture capture;
    EXPECT_EQ(probeMesh("Lengths"), "False False 0 0 0 0");
    ASSERT_EQ(capture.reports().size(), 4u);
    EXPECT_NE(capture.reports()[0].text.find("Probe mesh"), std::string::npos) << capture.reports()[0].text;
    EXPECT_EQ(capture.reports()[0].instanceId, mesh->getInstanceId());
}

TEST_F(MeshBindingsTest, TheLinkGivesItsSharedMeshAndOnePrivateCopy) {
    probeMesh("BuildQuad");
    Entity* entity = makeEntity();
    auto* renderer = static_cast<UnskinnedRenderer*>(
        produceObject(UnskinnedRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->attachComponent(renderer);
    auto* link =
        static_cast<MeshLink*>(produceObject(MeshLink::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->attachComponent(link);
    void* arguments[] = {bindingWrapperResult(link), bindingWrapperResult(mesh)};
    EXPECT_EQ(probe("Link", arguments, 2), "True True 4 True");
    Mesh* own = link->getSharedMesh();
    ASSERT_NE(own, mesh);
    EXPECT_EQ(own->ownerInstanceId, link->getInstanceId());
    EXPECT_EQ(renderer->getMeshToDraw(), own);

    void* rendererArgument[] = {bindingWrapperResult(renderer)};
    EXPECT_EQ(probe("Switches", rendererArgument), "False False True -7 3");
    EXPECT_EQ(renderer->enabled, 0);
    EXPECT_EQ(renderer->castShadows, 0);
    EXPECT_EQ(renderer->getSortingOrder(), -7);
    EXPECT_EQ(renderer->getLightmapIndex(), 3);
}

TEST_F(MeshBindingsTest, ColoursReadAndWriteAsFloatsAndACountForOtherVerticesIsRefused) {
    probeMesh("BuildQuad");
    ScriptingTestReportCapture capture;
    // 30 / 255 and 20 / 255 read back; 1.5 and -1 are clamped to 255 and 0; three colours for four
    // vertices are reported and the colours kept.
    EXPECT_EQ(probeMesh("FloatColors"), "0.1176471 0.07843138 4 255 255 0 255");
    EXPECT_EQ(capture.reports().size(), 1u);
}

TEST_F(MeshBindingsTest, TheLinkStoresAMeshByItsInstanceIdAndNullAsNone) {
    probeMesh("BuildQuad");
    Entity* entity = makeEntity();
    auto* link =
        static_cast<MeshLink*>(produceObject(MeshLink::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->attachComponent(link);
    void* arguments[] = {bindingWrapperResult(link), bindingWrapperResult(mesh)};
    EXPECT_EQ(probe("LinkById", arguments, 2), "True True");
    EXPECT_EQ(link->mesh.instanceId, 0);
}

TEST_F(MeshBindingsTest, StripsBecomeTrianglesAndTrianglesOneStrip) {
    probeMesh("BuildQuad");
    ScriptingTestReportCapture capture;
    // The strip's second triangle is turned back to the strip's winding; a strip of two indices holds none.
    EXPECT_EQ(probeMesh("Strips"), "0,1,3,3,1,2 4 0");
    EXPECT_TRUE(capture.reports().empty());
}

TEST_F(MeshBindingsTest, BoneWeightsForAnotherVertexCountAreRefusedAndTheOldOnesKept) {
    probeMesh("BuildQuad");
    ScriptingTestReportCapture capture;
    EXPECT_EQ(probeMesh("Skin"), "2 2 True False 4 1 0.75 True 0");
    EXPECT_EQ(capture.reports().size(), 1u);
    ASSERT_EQ(mesh->bindPoses.size(), 2u);
    EXPECT_FLOAT_EQ(mesh->bindPoses[1].m[12], -1.0f);
    EXPECT_TRUE(mesh->boneWeights.empty());
}

TEST_F(MeshBindingsTest, ScriptsCombineMeshesWithTheirMatrices) {
    probeMesh("BuildQuad");
    auto* target = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
    void* arguments[] = {bindingWrapperResult(target), bindingWrapperResult(mesh)};
    // Eight vertices in one sub-mesh of four triangles, the second copy moved by 5 along x.
    EXPECT_EQ(probe("Combine", arguments, 2), "8 1 12 5 3");
    EXPECT_EQ(target->getVertexCount(), 8u);
}

TEST_F(MeshBindingsTest, BlendShapesAreFoundByIndexAndName) {
    for (const char* name : {"blink", "smile"}) {
        BlendShapeChannel channel;
        channel.name = name;
        mesh->blendShapeData.channels.pushBack(channel);
    }
    EXPECT_EQ(probeMesh("BlendShapes"), "2 smile 1 -1 raised");
}

TEST_F(MeshBindingsTest, AnUploadedMeshThatKeepsNoDataIsNotUploadedAgain) {
    probeMesh("BuildQuad");
    EXPECT_EQ(probeMesh("UploadAndClear"), "True False False 0 1");
    EXPECT_EQ(mesh->isReadable, 0);
}

class RendererBindingsTest : public MeshBindingsTest {
protected:
    void SetUp() override {
        MeshBindingsTest::SetUp();
        entity = makeEntity();
        renderer = static_cast<UnskinnedRenderer*>(
            produceObject(UnskinnedRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(renderer);
    }
    Material* makeMaterial() {
        return static_cast<Material*>(
            produceObject(Material::kClassId, 0, kMemLabelObject, kCreateRegistered));
    }
    static std::string probeRenderer(const char* method, void** arguments, int32_t count) {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("RendererBindingProbes", method, count), arguments));
    }
    std::string probeRenderer(const char* method) {
        void* arguments[] = {bindingWrapperResult(renderer)};
        return probeRenderer(method, arguments, 1);
    }

    Entity* entity = nullptr;
    UnskinnedRenderer* renderer = nullptr;
};

TEST_F(RendererBindingsTest, MaterialSlotsAreMadeByTheSharedMaterialAndFollowTheList) {
    EXPECT_EQ(probeRenderer("Empty"), "True 0 0");
    Material* first = makeMaterial();
    Material* second = makeMaterial();
    void* arguments[] = {bindingWrapperResult(renderer), bindingWrapperResult(first),
                         bindingWrapperResult(second)};
    const std::string firstId = std::to_string(first->getInstanceId());
    const std::string secondId = std::to_string(second->getInstanceId());
    // One slot made; three slots with a gap; two slots; the per-renderer list as long; a null list raises.
    EXPECT_EQ(probeRenderer("Materials", arguments, 3),
              "1 True " + secondId + ",0," + firstId + " 0," + secondId + " 2 raised");
    ASSERT_EQ(renderer->getMaterialCount(), 2);
    EXPECT_EQ(renderer->getMaterial(1), second);
}

TEST_F(RendererBindingsTest, ASubsetIndexPastTheSlotsGrowsThemAndFillsTheTableFirst) {
    renderer->setMaterialCount(1);
    EXPECT_EQ(probeRenderer("Subsets"), "4");
    ASSERT_EQ(renderer->subsetIndices.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(renderer->subsetIndices.begin(), renderer->subsetIndices.end()),
              (std::vector<int32_t>{0, 1, 2, 1}));
    EXPECT_EQ(renderer->getMaterialReference(3).instanceId, 0);
}

// The slot a script names sizes the material array: one below 0 or past the fixed bound of 65536 slots
// raises the index error and leaves the slots as they were.
TEST_F(RendererBindingsTest, ASubsetSlotBelowZeroOrPastTheBoundRaisesTheIndexError) {
    renderer->setMaterialCount(1);
    const struct {
        int32_t slot;
        const char* result;
    } cases[] = {{2, "3"},       {65535, "65536"},       {65536, "raised"},
                 {-1, "raised"}, {0x7FFFFFFF, "raised"}, {std::numeric_limits<int32_t>::min(), "raised"}};
    for (const auto& c : cases) {
        const int32_t before = renderer->getMaterialCount();
        int32_t slot = c.slot;
        void* arguments[] = {bindingWrapperResult(renderer), &slot};
        EXPECT_EQ(probeRenderer("SubsetSlot", arguments, 2), c.result) << c.slot;
        if (std::string(c.result) == "raised") {
            EXPECT_EQ(renderer->getMaterialCount(), before) << c.slot;
        }
    }
}

TEST_F(RendererBindingsTest, LightmapProbesStaticBatchRootAndSortingRoundTrip) {
    void* arguments[] = {bindingWrapperResult(renderer), bindingWrapperResult(entity->getTransform())};
    // A sorting order of 70000 keeps its low 16 bits (4464); 40000 reads back sign-extended.
    EXPECT_EQ(probeRenderer("Settings", arguments, 2), "3 0.25 True True True 4464 -25536 0 [] True");
    EXPECT_EQ(renderer->usesProbeLighting, 1);
    EXPECT_EQ(renderer->lightingAnchor.instanceId, 0);
    EXPECT_EQ(renderer->staticBatchRoot.instanceId, entity->getTransform()->getInstanceId());
    EXPECT_FLOAT_EQ(renderer->lightmapTileTransform.z, 0.5f);
}

TEST_F(RendererBindingsTest, TheMatricesAndBoundsFollowTheTransformAndTheStaticBatch) {
    probeMesh("BuildQuad");
    auto* link =
        static_cast<MeshLink*>(produceObject(MeshLink::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->attachComponent(link);
    link->setMeshFromObject(mesh);
    static_cast<Transform*>(entity->getTransform())->setLocalPosition({1, 2, 3});
    renderer->setStaticBatchKey(mesh->getInstanceId());
    // The quad spans 0..1: its world bounds are centred at x 1.5 with half-height 0.5.
    EXPECT_EQ(probeRenderer("Placement"), "1 2 3 1.5 0.5 True True");
}

TEST_F(RendererBindingsTest, AnEntityWithoutADrawingRendererTakesItsLinkedMeshsBoxInWorldSpace) {
    probeMesh("BuildQuad");
    auto* link =
        static_cast<MeshLink*>(produceObject(MeshLink::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->attachComponent(link);
    link->setMeshFromObject(mesh);
    static_cast<Transform*>(entity->getTransform())->setLocalPosition({1, 2, 3});
    struct BoundsCase {
        bool enabled;
        bool visible;
    };
    // Drawing or not, the renderer's box and the mesh's world box agree for this entity.
    for (const BoundsCase c : {BoundsCase{true, true}, BoundsCase{false, true}, BoundsCase{true, false}}) {
        renderer->setEnabled(c.enabled);
        renderer->setVisible(c.visible);
        CenterExtentBox box;
        getEntityWorldBounds(*entity, box);
        EXPECT_FLOAT_EQ(box.center.x, 1.5f) << c.enabled << c.visible;
        EXPECT_FLOAT_EQ(box.center.y, 2.5f) << c.enabled << c.visible;
        EXPECT_FLOAT_EQ(box.extent.y, 0.5f) << c.enabled << c.visible;
    }
    // Without a renderer that draws and without a mesh: an empty box at the origin.
    link->setMeshFromObject(nullptr);
    CenterExtentBox box{{9.0f, 9.0f, 9.0f}, {9.0f, 9.0f, 9.0f}};
    getEntityWorldBounds(*entity, box);
    EXPECT_EQ(box.center.x, 0.0f);
    EXPECT_EQ(box.extent.x, 0.0f);
}

} // namespace vireo

// Meshes built and edited by scripts through the mesh bindings: a quad made from script arrays reads back
// with its triangles, recalculated normals and bounds; sub-meshes of other topologies; indices past the
// vertices, a vertex count below the indices and negative counts refused; channel reads of a mesh that
// keeps no data refused with a report; the mesh link's shared and private mesh; the renderer's switches.
#include "platform/MeshBindings.h"

#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "scripting/bindings/BindingFramework.h"

#include "scripting/ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

void meshBindingsTestRegisterClasses() {
    registerScriptAssetClass();
    registerClassCallbacks(Renderer::kClassId, registerRendererClass, nullptr, nullptr, nullptr);
    registerMeshClass();
    registerMeshLinkClassCallbacks();
    registerUnskinnedRendererClassCallbacks();
}

} // namespace

class MeshBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        registerScriptAssets = meshBindingsTestRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        installMeshBindings();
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
        EXPECT_EQ(probeMesh("Lengths"), "True 4 4 0 0");
        EXPECT_TRUE(capture.reports().empty()) << "absent channels are empty arrays without a report";
    }
    mesh->isReadable = 0;
    ScriptingTestReportCapture capture;
    EXPECT_EQ(probeMesh("Lengths"), "False 0 0 0 0");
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

} // namespace vireo

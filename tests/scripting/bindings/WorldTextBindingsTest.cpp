// A world text's settings set and read by scripts: the defaults after reset, 16-bit anchor and alignment,
// colours clamped to bytes, a font reference of another class stored but never used, and an unchanged
// value that rebuilds nothing while a changed one hands the text's mesh to the entity's renderer.
#include "RenderBindingsTestWorld.h"

#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "ui/WorldTextComponent.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

void worldTextBindingsTestRegisterClasses() {
    renderBindingsTestRegisterClasses();
    registerMeshClass();
    registerUnskinnedRendererClassCallbacks();
    registerWorldTextComponentClass();
}

} // namespace

class WorldTextBindingsTest : public RenderBindingsTestWorld {
protected:
    void SetUp() override {
        classRegistration = worldTextBindingsTestRegisterClasses;
        RenderBindingsTestWorld::SetUp();
        Entity* entity = makeEntity(false);
        made.push_back(entity->getInstanceId());
        renderer = static_cast<UnskinnedRenderer*>(
            produceObject(UnskinnedRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(renderer);
        text = static_cast<WorldTextComponent*>(
            produceObject(WorldTextComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        text->reset();
        entity->attachComponent(text);
        entity->activate();
    }
    std::string probeText(const char* method) {
        void* arguments[] = {bindingWrapperResult(text)};
        return probe("WorldTextBindingProbes", method, arguments, 1);
    }
    std::string setText(const char* value) {
        void* arguments[] = {bindingWrapperResult(text), newManagedStringUtf8(value, std::strlen(value))};
        return probe("WorldTextBindingProbes", "SetText", arguments, 2);
    }

    UnskinnedRenderer* renderer = nullptr;
    WorldTextComponent* text = nullptr;
};

TEST_F(WorldTextBindingsTest, TheSettingsAfterResetReadBackAndEveryOneIsWritten) {
    EXPECT_EQ(probeText("Defaults"), "[] 0 0 0 0 0 1 1 4 True");
    // 65537 keeps its low 16 bits (1); 40000 reads back sign-extended.
    EXPECT_EQ(probeText("Settings"), "14 2 -0.5 1 -25536 2 1.25 8 False");
    EXPECT_EQ(text->alignment, 1);
    EXPECT_FLOAT_EQ(text->lineSpacing, 1.25f);
    EXPECT_FLOAT_EQ(text->tabWidth, 8.0f);
    EXPECT_FLOAT_EQ(text->glyphScale, 2.0f);
    EXPECT_FLOAT_EQ(text->depthOffset, -0.5f);
}

TEST_F(WorldTextBindingsTest, ColourChannelsAreClampedToBytes) {
    // 0.5 is stored as 128, which reads back as 128 / 255.
    EXPECT_EQ(probeText("Colour"), "1 0 0.5019608 1");
    EXPECT_EQ(text->color, (ColorRGBA32{255, 0, 128, 255}.toWord()));
}

TEST_F(WorldTextBindingsTest, AFontOfAnotherClassIsStoredButNeverUsed) {
    auto* material = makeAsset<Material>();
    text->setFont(material->getInstanceId());
    EXPECT_EQ(text->font.instanceId, material->getInstanceId());
    EXPECT_EQ(text->getFont(), nullptr);
    EXPECT_EQ(probeText("FontIsNull"), "True True");
    EXPECT_EQ(text->font.instanceId, 0);
}

TEST_F(WorldTextBindingsTest, AnUnchangedTextRebuildsNothingAndAChangedOneHandsTheMeshToTheRenderer) {
    EXPECT_EQ(setText("Score"), "Score");
    Mesh* mesh = text->getMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(renderer->getMeshReference().instanceId, mesh->getInstanceId());
    // The same text again: no rebuild, so the renderer keeps what it was given since.
    renderer->setMeshReference(ObjectReference{0});
    EXPECT_EQ(setText("Score"), "Score");
    EXPECT_EQ(renderer->getMeshReference().instanceId, 0);
    EXPECT_EQ(setText("Scores"), "Scores");
    EXPECT_EQ(renderer->getMeshReference().instanceId, mesh->getInstanceId());
    EXPECT_EQ(text->getMesh(), mesh) << "one mesh for the component's life";
}

} // namespace vireo

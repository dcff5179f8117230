// World text: the text laid out into the component's own mesh (a glyph scale of 2 doubles the glyphs and
// the anchor offset; centre alignment keeps a one-line block in place), the mesh handed to a
// renderer that is added after the text (the component-added message), an unchanged text that rebuilds
// nothing, a text without any font (not even the default) that leaves its mesh empty, and the stored
// form's round trip with its font reference.

#include "FontTestWorld.h"
#include "gfx/mesh/MeshRenderers.h"
#include "support/ObjectStreams.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vireo {

namespace {

void worldTextTestRegisterClasses() {
    registerTextureClasses();
    registerMeshClass();
    registerFontAssetClass();
    registerUnskinnedRendererClassCallbacks();
    registerWorldTextComponentCallbacks();
}

void worldTextTestRegisterHandlers() {
    registerWorldTextMessageHandlers();
}

} // namespace

class WorldTextTest : public FontTestWorld {
protected:
    void SetUp() override {
        startEntityTestWorld(&worldTextTestRegisterClasses, &worldTextTestRegisterHandlers);
        savedMaxTexture = getGraphicsCaps().maxTextureSize;
        getGraphicsCaps().maxTextureSize = 4096;
        initializeFontLibrary();
        ASSERT_TRUE(isFontLibraryReady());
    }
    Entity* makeActiveEntity() {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        entity->activate();
        return entity;
    }
    static WorldTextComponent* makeText(FontAsset* font) {
        auto* text = static_cast<WorldTextComponent*>(
            produceObject(WorldTextComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        text->reset();
        text->font.instanceId = font != nullptr ? font->getInstanceId() : 0;
        return text;
    }
    static UnskinnedRenderer* makeRenderer() {
        return static_cast<UnskinnedRenderer*>(
            produceObject(UnskinnedRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
    }
    // The smallest and largest x and y of the mesh's vertices.
    static void extent(Mesh& mesh, float& minX, float& maxX, float& minY, float& maxY) {
        minX = minY = 1e30f;
        maxX = maxY = -1e30f;
        std::vector<Vector3> positions(mesh.getVertexCount());
        mesh.copyPositions(positions.data());
        for (const Vector3& p : positions) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
};

TEST_F(WorldTextTest, TheTextIsLaidOutIntoItsMeshAndTheGlyphScaleScalesIt) {
    FontAsset* font = makeDynamicFont(16);
    Entity* entity = makeActiveEntity();
    UnskinnedRenderer* renderer = makeRenderer();
    entity->attachComponent(renderer);
    WorldTextComponent* text = makeText(font);
    entity->attachComponent(text);
    text->setText("Hello");
    Mesh* mesh = text->getMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_GE(mesh->getVertexCount(), 5u * 4u);
    EXPECT_EQ(renderer->getMeshReference().instanceId, mesh->getInstanceId());
    float minX, maxX, minY, maxY;
    extent(*mesh, minX, maxX, minY, maxY);
    // Anchor 0 (upper left): the text hangs below the entity's origin and starts at it.
    EXPECT_GE(minX, -0.01f);
    EXPECT_LE(maxY, 0.01f);
    const float width = maxX - minX;
    const float height = maxY - minY;
    EXPECT_GT(width, 0.0f);
    text->setCharacterSize(2.0f);
    float minX2, maxX2, minY2, maxY2;
    extent(*mesh, minX2, maxX2, minY2, maxY2);
    EXPECT_NEAR(maxX2 - minX2, 2.0f * width, 1e-4f);
    EXPECT_NEAR(maxY2 - minY2, 2.0f * height, 1e-4f);
    // Centre alignment: the layout centres the line on the anchor and the shift of half the width (not
    // rounded) brings a one-line block back to where the left-aligned one lies.
    text->setAlignment(1);
    float minX3, maxX3, minY3, maxY3;
    extent(*mesh, minX3, maxX3, minY3, maxY3);
    EXPECT_NEAR(minX3, minX2, 1e-4f);
    EXPECT_NEAR(maxX3 - minX3, maxX2 - minX2, 1e-4f);
    // The same text again changes nothing: the mesh keeps its vertices.
    const uint32_t before = mesh->getVertexCount();
    text->setText("Hello");
    EXPECT_EQ(mesh->getVertexCount(), before);
}

TEST_F(WorldTextTest, ARendererAddedAfterTheTextReceivesItsMesh) {
    FontAsset* font = makeDynamicFont(16);
    Entity* entity = makeActiveEntity();
    WorldTextComponent* text = makeText(font);
    entity->attachComponent(text);
    text->setText("Later");
    UnskinnedRenderer* renderer = makeRenderer();
    entity->attachComponent(renderer);
    ASSERT_NE(text->getMesh(), nullptr);
    EXPECT_EQ(renderer->getMeshReference().instanceId, text->getMesh()->getInstanceId());
}

// The test world has no built-in resources, so no default font: a text without its own font lays out
// nothing (its mesh stays empty and the renderer still gets it), and the cache asked without a font answers
// null instead of using one.
TEST_F(WorldTextTest, WithoutAFontOrTheBuiltInDefaultTheMeshStaysEmpty) {
    ASSERT_EQ(getDefaultFont(), nullptr);
    Entity* entity = makeActiveEntity();
    UnskinnedRenderer* renderer = makeRenderer();
    entity->attachComponent(renderer);
    WorldTextComponent* text = makeText(nullptr);
    entity->attachComponent(text);
    text->setText("Nobody reads this");
    EXPECT_EQ(text->getFont(), nullptr);
    Mesh* mesh = text->getMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getVertexCount(), 0u);
    EXPECT_EQ(renderer->getMeshReference().instanceId, mesh->getInstanceId());
    Utf16Text record = Utf16Text::fromUtf8("label");
    EXPECT_EQ(acquirePreparedText(record, nullptr, 0, 0, 0.0f, 4.0f, 1.0f, true, true, ~0u, 0, 0), nullptr);
    record.release();
}

TEST_F(WorldTextTest, StoredFormRoundTrips) {
    FontAsset* font = makeDynamicFont(16);
    WorldTextComponent* text = makeText(font);
    text->text = String("Stored");
    text->depthOffset = -0.25f;
    text->glyphScale = 3.0f;
    text->lineSpacing = 1.5f;
    text->anchor = 4;
    text->alignment = 2;
    text->tabWidth = 6.0f;
    text->fontSize = 12;
    text->glyphStyle = 1;
    text->markupEnabled = 0;
    text->color = ColorRGBA32{10, 20, 30, 40}.toWord();
    DynamicArray<uint8_t> bytes = writeObjectStream(*text, 0);
    WorldTextComponent* copy = makeText(nullptr);
    ASSERT_TRUE(readObjectStream(*copy, bytes));
    EXPECT_EQ(std::string(copy->text.c_str()), "Stored");
    EXPECT_FLOAT_EQ(copy->depthOffset, -0.25f);
    EXPECT_FLOAT_EQ(copy->glyphScale, 3.0f);
    EXPECT_FLOAT_EQ(copy->lineSpacing, 1.5f);
    EXPECT_EQ(copy->anchor, 4);
    EXPECT_EQ(copy->alignment, 2);
    EXPECT_FLOAT_EQ(copy->tabWidth, 6.0f);
    EXPECT_EQ(copy->fontSize, 12);
    EXPECT_EQ(copy->glyphStyle, 1);
    EXPECT_EQ(copy->markupEnabled, 0);
    EXPECT_EQ(copy->font.instanceId, font->getInstanceId());
    EXPECT_EQ(copy->color, (ColorRGBA32{10, 20, 30, 40}.toWord()));
}

} // namespace vireo

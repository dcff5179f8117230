// Sprites made and read by scripts through the sprite bindings: a region whose edge reaches the texture's
// is taken and one pixel more raises the argument error, a null texture gives null; the geometry read back
// (rectangle, scale, texture, border, UVs with and without the border, padding, minimum size, bounds) is
// the sprite's; a sprite without a texture has the whole UV square, and a destroyed one raises. A sprite
// renderer's sprite and tint set by a script read back, its bounds follow the sprite, a cleared or
// destroyed sprite reads as null, and a destroyed renderer raises.
#include "scripting/bindings/SpriteBindings.h"
#include "platform/ShellBindingTable.h"
#include "scripting/bindings/TextureBindings.h"

#include "gfx/textures/Sprite.h"
#include "gfx/textures/TextureClasses.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "ui/SpriteComponent.h"

#include "../ScriptComponentTestWorld.h"
#include "support/RenderTargetTestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

void spriteBindingsTestRegisterClasses() {
    registerScriptAssetClass();
    registerTextureClasses();
    registerSpriteAndMarkerClasses();
    registerSpriteComponentCallbacks();
}

} // namespace

class SpriteBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        getGraphicsCaps().reset();
        device = VIREO_NEW(RenderTargetRecordingDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
        registerScriptAssets = spriteBindingsTestRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        installShellBindingServices();
        registerAllScriptBindings();
    }
    void TearDown() override {
        ScriptComponentTestWorld::TearDown();
        resetTextureProcessState();
        destroyGraphicsDevice();
        getGraphicsCaps().reset();
    }

    static ManagedObject* call(const char* method, void** arguments, int32_t count) {
        return scriptingTestInvoke(scriptingTestMethod("SpriteBindingProbes", method, count), arguments);
    }
    static std::string text(const char* method, void** arguments, int32_t count) {
        return scriptingTestText(call(method, arguments, count));
    }
    static ManagedObject* texture(int32_t width, int32_t height) {
        void* arguments[2] = {&width, &height};
        return call("MakeTexture", arguments, 2);
    }

    RenderTargetRecordingDevice* device = nullptr;
};

TEST_F(SpriteBindingsTest, ARegionMustLieInsideTheTextureAndANullTextureGivesNull) {
    ManagedObject* eightByFour = texture(8, 4);
    ASSERT_NE(eightByFour, nullptr);
    const struct {
        ManagedObject* texture;
        float x, y, width, height, pixelsPerUnit;
        const char* answer;
    } cases[] = {
        {eightByFour, 0, 0, 8, 4, 100, "made"},     // both edges reach the texture's
        {eightByFour, 1, 0, 8, 4, 100, "argument"}, // one pixel past the right edge
        {eightByFour, 0, 1, 8, 4, 100, "argument"}, // one pixel past the top edge
        {eightByFour, -1, 0, 2, 2, 100, "argument"}, {eightByFour, 0, 0, 0, 2, 100, "argument"},
        {eightByFour, 0, 0, 2, 2, 0, "argument"}, // inside, but no scale
        {nullptr, 0, 0, 2, 2, 100, "null"},
    };
    for (const auto& c : cases) {
        float x = c.x, y = c.y, width = c.width, height = c.height, scale = c.pixelsPerUnit, zero = 0.0f;
        void* arguments[10] = {c.texture, &x, &y, &width, &height, &scale, &zero, &zero, &zero, &zero};
        EXPECT_EQ(text("Make", arguments, 10), c.answer)
            << c.x << " " << c.y << " " << c.width << " " << c.height;
    }
}

TEST_F(SpriteBindingsTest, TheGeometryReadByAScriptIsTheSprites) {
    ManagedObject* eightByFour = texture(8, 4);
    // The region (2, 1, 4, 2) at 2 pixels per unit with borders left 1, right 1 and top 0.5.
    float x = 2, y = 1, width = 4, height = 2, scale = 2, left = 1, bottom = 0, right = 1, top = 0.5f;
    void* arguments[10] = {eightByFour, &x, &y, &width, &height, &scale, &left, &bottom, &right, &top};
    ManagedObject* sprite = call("MakeSprite", arguments, 10);
    ASSERT_NE(sprite, nullptr);
    void* read[2] = {sprite, eightByFour};
    // Outer UVs: (2 / 8, 1 / 4, 6 / 8, 3 / 4); inner UVs move in by 1 / 8 on each side and 0.5 / 4 at the
    // top; a quad cuts nothing away; the box is 4 / 2 by 2 / 2 units around the centred pivot.
    EXPECT_EQ(text("Read", read, 2), "2000 1000 4000 2000 | 2000 False True | 1000 0 1000 500 | "
                                     "250 250 750 750 | 375 250 625 625 | 0 0 0 0 | 2000 500 | "
                                     "0 0 0 1000 500 100");
}

TEST_F(SpriteBindingsTest, ASpriteWithoutATextureHasTheWholeUvSquareAndADestroyedOneRaises) {
    auto* untextured = VIREO_NEW(Sprite, kMemLabelObject, kMemLabelObject, kCreateRegistered);
    registerObjectInstance(untextured);
    untextured->reset();
    ASSERT_TRUE(untextured->initialize(nullptr, Rect{0, 0, 4, 4}, Vector2{0.5f, 0.5f}, 100.0f, 0,
                                       kSpriteMeshQuad, Vector4{1, 1, 1, 1}));
    void* arguments[1] = {bindingWrapperResult(untextured)};
    EXPECT_EQ(text("Untextured", arguments, 1), "0 0 1000 1000 | 0 0 1000 1000 | True");

    destroyObject(untextured);
    EXPECT_EQ(text("ReadDead", arguments, 1), "null reference");
}

TEST_F(SpriteBindingsTest, ARenderersSpriteAndTintSetByAScriptReadBackAndItsBoundsFollowTheSprite) {
    ManagedObject* eightByFour = texture(8, 4);
    float x = 0, y = 0, width = 8, height = 4, scale = 2, zero = 0.0f;
    void* arguments[10] = {eightByFour, &x, &y, &width, &height, &scale, &zero, &zero, &zero, &zero};
    ManagedObject* spriteWrapper = call("MakeSprite", arguments, 10);
    ASSERT_NE(spriteWrapper, nullptr);
    Entity* entity = makeEntity();
    auto* renderer = static_cast<SpriteComponent*>(
        produceObject(SpriteComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    renderer->reset();
    entity->attachComponent(renderer);
    // Without a sprite the box is the fixed empty one.
    EXPECT_EQ(renderer->getWorldBounds().extent.x, kDefaultSpriteBoundsCorner);

    void* both[2] = {bindingWrapperResult(renderer), spriteWrapper};
    EXPECT_EQ(text("Renderer", both, 2), "none same | 1000 1000 1000 1000 | 250 500 750 125");
    EXPECT_FLOAT_EQ(renderer->color.a, 0.125f);
    // An 8 x 4 pixel sprite at 2 pixels per unit: 4 by 2 units, half of that as the extent.
    const CenterExtentBox& box = renderer->getWorldBounds();
    EXPECT_FLOAT_EQ(box.extent.x, 2.0f);
    EXPECT_FLOAT_EQ(box.extent.y, 1.0f);

    Sprite* sprite = renderer->getSprite();
    ASSERT_NE(sprite, nullptr);
    destroyObject(sprite);
    void* rendererOnly[2] = {bindingWrapperResult(renderer), nullptr};
    EXPECT_EQ(text("ReadDeadRenderer", rendererOnly, 1), "none");
    EXPECT_EQ(text("SetRendererSprite", rendererOnly, 2), "none");
    EXPECT_EQ(renderer->sprite.instanceId, 0);

    // The renderer is the entity's second component, after its transform.
    entity->removeComponentAt(1);
    destroyObject(renderer);
    EXPECT_EQ(text("ReadDeadRenderer", rendererOnly, 1), "null reference");
}

} // namespace vireo

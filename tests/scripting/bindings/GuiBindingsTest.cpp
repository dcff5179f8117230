// Fonts and screen GUI elements as scripts reach them: an element's screen rectangle and its hit test (the
// left and bottom edges inside, the right and top outside), the layer's hit test (the greatest depth,
// layer 2 never, null outside the camera), the texture element's inset, colour, texture and border (a null
// border raises before anything is copied), the text element's settings (65535 stored as -1, colours
// clamped to bytes), its material as an instance it owns, the font's names, characters, records and a
// font made by a script, a text laid out by a script's text generator (against the same layout made
// natively), and a GUI style's state and offsets indices checked against their ranges.
#include "RenderBindingsTestWorld.h"

#include "gfx/mesh/Mesh.h"
#include "gfx/textures/TextureClasses.h"
#include "scripting/ManagedObjects.h"
#include "scripting/bindings/GuiBindings.h"
#include "ui/fonts/FontAsset.h"
#include "ui/fonts/FontFaces.h"
#include "ui/screen/ScreenElements.h"
#include "ui/text/PreparedText.h"
#include "ui/text/ScriptTextLayout.h"

#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vireo {

namespace {

void guiBindingsTestRegisterClasses() {
    renderBindingsTestRegisterClasses();
    registerMeshClass();
    registerFontAssetClass();
    registerScreenElementCallbacks();
}

} // namespace

class GuiBindingsTest : public RenderBindingsTestWorld {
protected:
    void SetUp() override {
        classRegistration = guiBindingsTestRegisterClasses;
        RenderBindingsTestWorld::SetUp();
        initializeFontLibrary();
        createScreenGuiRegistry();
        camera = makeComponent<Camera>();
        layer = makeObject<ScreenGuiLayer>();
        camera->getEntity()->attachComponent(layer);
    }
    void TearDown() override {
        clearPreparedTextCache();
        RenderBindingsTestWorld::TearDown();
        destroyScreenGuiRegistry();
        shutdownFontLibrary();
    }
    template <typename T> T* makeObject() {
        auto* object = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        object->reset();
        made.push_back(object->getInstanceId());
        return object;
    }
    // A texture element named name at local depth z on the entity's layer, its rectangle the inset alone.
    ScreenTextureElement* makeTextureElement(const char* name, float z, uint32_t entityLayer,
                                             const Rect& inset) {
        Entity* entity = makeEntity(false);
        made.push_back(entity->getInstanceId());
        entity->setName(name);
        entity->setLayer(entityLayer);
        auto* transform = static_cast<Transform*>(entity->getTransform());
        transform->setLocalPosition({0.0f, 0.0f, z});
        transform->setLocalScale({0.0f, 0.0f, 0.0f});
        auto* element = makeObject<ScreenTextureElement>();
        entity->attachComponent(element);
        element->pixelInset = inset;
        entity->activate();
        return element;
    }
    std::string run(const char* method, std::vector<void*> arguments) {
        return probe("GuiBindingProbes", method, arguments.data(), static_cast<int32_t>(arguments.size()));
    }
    FontAsset* makeDynamicFont() {
        auto* font = makeObject<FontAsset>();
        font->codeMapping = kCodeMappingDynamic;
        font->fontSize = 16;
        std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
        font->faceData.resize(bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), font->faceData.begin());
        font->faceNames.pushBack(String("DejaVu Sans"));
        font->atlasTexture.instanceId = makeObject<Texture2D>()->getInstanceId();
        font->awake(kAwakeFieldsCopied);
        return font;
    }

    Camera* camera = nullptr;
    ScreenGuiLayer* layer = nullptr;
};

TEST_F(GuiBindingsTest, AnElementsRectangleHasItsLeftAndBottomEdgesInside) {
    ScreenTextureElement* element = makeTextureElement("box", 0.0f, 0, Rect{10.0f, 20.0f, 30.0f, 40.0f});
    EXPECT_EQ(run("ElementEdges", {bindingWrapperResult(element), bindingWrapperResult(camera)}),
              "10 20 30 40 True False False True");
}

TEST_F(GuiBindingsTest, TheLayerHitsTheGreatestDepthNeverLayerTwoAndNothingOutsideTheCamera) {
    makeTextureElement("low", 1.0f, 0, Rect{10.0f, 10.0f, 20.0f, 20.0f});
    makeTextureElement("high", 5.0f, 0, Rect{10.0f, 10.0f, 20.0f, 20.0f});
    makeTextureElement("ignored", 9.0f, kScreenGuiIgnoreHitsLayer, Rect{10.0f, 10.0f, 20.0f, 20.0f});
    layer->drawElements();
    auto hitAt = [&](float x, float y) { return run("LayerHit", {bindingWrapperResult(layer), &x, &y}); };
    EXPECT_EQ(hitAt(15.0f, 15.0f), "high");
    EXPECT_EQ(hitAt(-5.0f, 15.0f), "null");
    EXPECT_EQ(hitAt(50.0f, 50.0f), "null");
    EXPECT_EQ(hitAt(15.0f, 10000.0f), "null");
}

TEST_F(GuiBindingsTest, TheTextureElementsSettingsAndANullBorder) {
    ScreenTextureElement* element = makeTextureElement("box", 0.0f, 0, Rect{0.0f, 0.0f, 1.0f, 1.0f});
    element->borderLeft = 1;
    element->borderRight = 2;
    element->borderTop = 3;
    element->borderBottom = 4;
    auto* texture = makeObject<Texture2D>();
    EXPECT_EQ(run("TextureElement", {bindingWrapperResult(element), bindingWrapperResult(texture)}),
              "1 2 30 40 0.5 True null raised");
    EXPECT_EQ(element->borderLeft, 1);
    EXPECT_EQ(element->borderRight, 2);
    EXPECT_EQ(element->borderTop, 3);
    EXPECT_EQ(element->borderBottom, 4);
    EXPECT_EQ(element->getTexture(), texture);
}

TEST_F(GuiBindingsTest, TheTextElementsSettingsAndItsOwnMaterial) {
    Entity* entity = makeEntity(false);
    made.push_back(entity->getInstanceId());
    auto* element = makeObject<ScreenTextElement>();
    entity->attachComponent(element);
    EXPECT_EQ(run("TextElement", {bindingWrapperResult(element)}),
              "score -1 4 1.5 8 12 1 False 3 -2 1 0 0.5019608");
    EXPECT_EQ(element->alignment, -1);
    EXPECT_FLOAT_EQ(element->lineSpacing, 1.5f);
    EXPECT_FLOAT_EQ(element->tabWidth, 8.0f);
    EXPECT_EQ(element->color, (ColorRGBA32{255, 0, 128, 255}.toWord()));

    FontAsset* font = makeDynamicFont();
    auto* shader = makeObject<Shader>();
    auto* fontMaterial = Material::createForShader(shader, 0);
    made.push_back(fontMaterial->getInstanceId());
    font->material.instanceId = fontMaterial->getInstanceId();
    EXPECT_EQ(run("TextFont", {bindingWrapperResult(element), bindingWrapperResult(font)}), "True");
    EXPECT_EQ(run("TextMaterial", {bindingWrapperResult(element), bindingWrapperResult(fontMaterial)}),
              "True True True");
    EXPECT_NE(element->material.instanceId, 0);
    EXPECT_NE(element->material.instanceId, fontMaterial->getInstanceId());
}

TEST_F(GuiBindingsTest, AFontsNamesCharactersAndRecords) {
    FontAsset* font = makeDynamicFont();
    EXPECT_EQ(run("FontFacts", {bindingWrapperResult(font)}), "1 DejaVu Sans 16 True True True 65 True 2");
    ASSERT_EQ(font->faceNames.size(), 2u);

    auto* stored = makeObject<FontAsset>();
    EXPECT_EQ(run("MissingCharacter", {bindingWrapperResult(stored)}), "False 77");
    // The further word of the records is not kept; the look-up finds the records set.
    EXPECT_EQ(run("Records", {bindingWrapperResult(stored)}), "2 65 7 True 0.25 -9 300 12 True");
    ASSERT_EQ(stored->glyphRecords.size(), 2u);
    EXPECT_EQ(stored->glyphRecords[1].frameStamp, 0);
    EXPECT_EQ(run("MadeFont", {}), "made False");
}

TEST_F(GuiBindingsTest, AScriptsTextGeneratorLaysATextOutAsTheNativeLayoutDoes) {
    FontAsset* font = makeDynamicFont();
    font->ascent = 15.0f;
    font->lineSpacing = 19.0f;
    ScriptTextSettings settings;
    settings.extents = Vector2{200.0f, 50.0f};
    settings.pivot = Vector2{0.0f, 1.0f};
    ScriptTextLayout expected;
    layoutTextForScript(expected, "Hi there", font, settings);
    ASSERT_EQ(expected.populated, 1);
    ASSERT_EQ(expected.lines.size(), 1u);
    auto number = [](float value) {
        const std::string text = std::to_string(static_cast<int64_t>(value));
        EXPECT_EQ(static_cast<float>(static_cast<int64_t>(value)), value);
        return text;
    };
    const std::string vertices = std::to_string(expected.vertexCount);
    const std::string characters = std::to_string(expected.characters.size());
    EXPECT_EQ(run("TextGeneratorLayout", {bindingWrapperResult(font)}),
              "True " + vertices + " " + vertices + " " + vertices + " " + characters + " " + characters +
                  " " + characters + " 1 1 1 " + std::to_string(expected.lines[0].height) + " True " +
                  number(expected.characters[3].caretX) + " " + number(expected.characters[3].caretY) + " " +
                  number(expected.characters[3].advance) + " " + number(expected.vertices[4].position.x) +
                  " " + number(expected.vertices[4].position.y) + " 255 True 0 False 0 0 " + vertices +
                  " argument raised");
}

// A layout filled again and again into one kept list writes into the list's own array while it holds the
// records, so showing a changing text every frame leaves no array behind per frame; only a layout larger than
// the array takes a new one. Each text's count is the native layout's.
TEST_F(GuiBindingsTest, RefillingAKeptListReusesItsArrayUntilALayoutOutgrowsIt) {
    FontAsset* font = makeDynamicFont();
    const char* texts[3] = {"Score 12345", "Hi", "Score 12345 and a longer line"};
    ScriptTextSettings settings;
    settings.extents = Vector2{400.0f, 50.0f};
    settings.pivot = Vector2{0.0f, 1.0f};
    size_t counts[3] = {};
    for (int i = 0; i < 3; ++i) {
        ScriptTextLayout expected;
        layoutTextForScript(expected, texts[i], font, settings);
        ASSERT_EQ(expected.populated, 1) << texts[i];
        counts[i] = expected.vertices.size();
    }
    ASSERT_LT(counts[1], counts[0]);
    ASSERT_GT(counts[2], counts[0]);
    std::vector<void*> arguments = {bindingWrapperResult(font)};
    for (const char* text : texts) {
        arguments.push_back(newManagedString(text));
    }
    EXPECT_EQ(run("TextGeneratorRefills", arguments), std::to_string(counts[0]) + " 1 " +
                                                          std::to_string(counts[1]) + " 1 " +
                                                          std::to_string(counts[2]) + " 2");
}

// The style's state (0 to 7) and offsets (0 to 3) indices are checked: one outside gives a state without a
// record, which raises when read, and writes nothing, each with a report; the record pointers scripts hold
// are pointer-sized.
TEST_F(GuiBindingsTest, AStylesStateAndOffsetsIndicesOutsideTheirRangesAreRefused) {
    ReportCapture reports;
    EXPECT_EQ(run("StyleIndices", {}), "null 1 0 " + std::to_string(sizeof(void*)));
    const auto containing = [&](const char* fragment) {
        return std::count_if(reports.messages.begin(), reports.messages.end(),
                             [&](const std::string& m) { return m.find(fragment) != std::string::npos; });
    };
    EXPECT_EQ(containing("has no state of that index"), 3);
    EXPECT_EQ(containing("has no offsets of that index"), 3);
}

} // namespace vireo

// The sample scene's text: the game's dynamic font, the built-in GUI font, rich text on the screen, a text
// mesh in the world, and the UI canvas of the HUD.

#include "SampleBuilder.h"
#include "SampleHudLayout.h"

#include "core/names/NameId.h"
#include "core/objects/ObjectReference.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "resources/BuiltinResources.h"
#include "ui/UiAnchoredRect.h"
#include "ui/WorldTextComponent.h"
#include "ui/canvas/UiCanvas.h"
#include "ui/canvas/UiGeometryRenderer.h"
#include "ui/canvas/UiModule.h"
#include "ui/fonts/FontAsset.h"
#include "ui/screen/ScreenElements.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vireo {

// The game's text look: a dynamic font over the DejaVu Sans face that the package embeds (the glyphs are
// rasterised when the game asks for them), its atlas texture and the material that draws its glyphs with
// the vertex colour.
inline constexpr char kSampleFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr int32_t kSampleFontSize = 28;
// The glyph shader under a name: the vertex colour with the alpha of the (glyph atlas) texture, drawn over
// what is there. The game's text and the UI canvas's font material draw with it.
std::string sampleBuilderGlyphShaderSource(const char* name) {
    return std::string("shader \"") + name + R"(" {
    properties {
        _MainTex ("Font", 2d) = "white"
    }
    alternative {
        tags { order = "translucent" }
        pass {
            bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0 }
            cull off depthtest always depthwrite off lighting off blend srcalpha oneminussrcalpha
            stage _MainTex { combine primary, texture * primary }
        }
    }
})";
}

// A font over the DejaVu Sans face of a size, its atlas and its text material over a shader of the sample's
// text source, each under the name given.
struct SampleFontParts {
    Shader* shader;
    Texture2D* atlas;
    Material* material;
    FontAsset* font;
};
SampleFontParts sampleBuilderMakeFont(const char* name, const char* atlasName, const char* materialName,
                                      const char* shaderName, int32_t size) {
    std::ifstream file(kSampleFontPath, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (bytes.empty() || FT_Init_FreeType(&library) != 0 ||
        FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0 ||
        FT_Set_Char_Size(face, 0, size * 64, 72, 72) != 0) {
        std::fprintf(stderr, "vireo_sample_builder: the font '%s' cannot be read\n", kSampleFontPath);
        std::exit(1);
    }
    auto* font = static_cast<FontAsset*>(sampleBuilderMake(FontAsset::kClassId));
    font->setName(name);
    font->codeMapping = kCodeMappingDynamic;
    font->fontSize = size;
    font->ascent = static_cast<float>(face->size->metrics.ascender) / 64.0f;
    font->lineSpacing = static_cast<float>(face->size->metrics.height) / 64.0f;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    font->faceData.resize(bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), font->faceData.begin());
    font->faceNames.pushBack(String("DejaVu Sans"));
    auto* atlas = static_cast<Texture2D*>(sampleBuilderMake(Texture2D::kClassId));
    atlas->setName(atlasName);
    font->atlasTexture.instanceId = atlas->getInstanceId();
    auto* shader = static_cast<Shader*>(sampleBuilderMake(Shader::kClassId));
    shader->setName(shaderName);
    shader->setSource(String(sampleBuilderGlyphShaderSource("Vireo/Sample Text").c_str()));
    auto* material = static_cast<Material*>(sampleBuilderMake(Material::kClassId));
    material->setName(materialName);
    material->setShader(shader);
    material->setTexture(NameId("_MainTex").id, atlas);
    font->material.instanceId = material->getInstanceId();
    // The font sets up its atlas as a loaded font does, so that the stored texture has its size.
    font->awake(kAwakeFieldsCopied);
    return SampleFontParts{shader, atlas, material, font};
}

FontAsset* sampleBuilderFont(SampleBuilderPackage& package, int32_t& nextLocalId,
                             DynamicArray<Shader*>& shaders) {
    const SampleFontParts parts = sampleBuilderMakeFont(
        "DejaVu Sans", "DejaVu Sans atlas", "DejaVu Sans text", "Vireo/Sample Text", kSampleFontSize);
    package.add(nextLocalId++, parts.shader);
    package.add(nextLocalId++, parts.atlas);
    package.add(nextLocalId++, parts.material);
    package.add(nextLocalId++, parts.font);
    shaders.pushBack(parts.shader);
    return parts.font;
}

// The built-in GUI font, which the immediate-mode GUI's styles use when they name none: the same face at a
// smaller size, its material, atlas and text shader at their local ids in the built-in resource table.
inline constexpr int32_t kSampleGuiFontSize = 16;
void sampleBuilderGuiFont(SampleBuilderPackage& builtin) {
    const SampleFontParts parts =
        sampleBuilderMakeFont(kBuiltinFontResourceName, kBuiltinFontResourceName, kBuiltinFontResourceName,
                              "shaders/text", kSampleGuiFontSize);
    builtin.add(10100, parts.material);
    builtin.add(10101, parts.shader);
    builtin.add(10102, parts.font);
    builtin.add(10103, parts.atlas);
}

// A line of rich text on the screen, in the top-left corner.
void sampleBuilderScreenText(FontAsset* font, SampleBuilderPackage& package, int32_t& nextLocalId) {
    Entity* entity = sampleBuilderEntity("Title", Vector3{0.03f, 0.95f, 0.0f}, nullptr, package, nextLocalId);
    auto* text = static_cast<ScreenTextElement*>(sampleBuilderMake(ScreenTextElement::kClassId));
    entity->attachComponent(text);
    text->setFont(font->getInstanceId());
    text->text =
        String("<b>Vireo</b> draws <color=#ffcc33>rich</color> <i>text</i> <size=20>in sizes</size>");
    package.add(nextLocalId++, text);
}

// A text mesh in the world above the player: world text with its mesh drawn by a mesh renderer in the
// font's material.
void sampleBuilderWorldText(FontAsset* font, SampleBuilderPackage& package, int32_t& nextLocalId) {
    Entity* entity = sampleBuilderEntity("Sign", Vector3{0.0f, 2.2f, 0.0f}, nullptr, package, nextLocalId);
    auto* text = static_cast<WorldTextComponent*>(sampleBuilderMake(WorldTextComponent::kClassId));
    auto* renderer = static_cast<UnskinnedRenderer*>(sampleBuilderMake(UnskinnedRenderer::kClassId));
    entity->attachComponent(text);
    entity->attachComponent(renderer);
    renderer->setMaterialCount(1);
    renderer->setMaterialAt(ObjectReference{font->material.instanceId}, 0);
    text->font.instanceId = font->getInstanceId();
    text->text = String("Hello, world");
    text->anchor = 4;
    text->alignment = 1;
    text->glyphScale = 0.2f;
    text->color = ColorRGBA32{120, 230, 255, 255}.toWord();
    package.add(nextLocalId++, text);
    package.add(nextLocalId++, renderer);
}

// The UI canvas's two shaders under the names its shared materials are made for: the default one draws the
// texture tinted by the vertex colour, the font one takes only the alpha from the (glyph atlas) texture.
inline constexpr char kSampleUiShaderSource[] = R"(shader "UI/Default" {
    properties {
        _MainTex ("Texture", 2d) = "white"
    }
    alternative {
        tags { order = "translucent" }
        pass {
            bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0 }
            cull off depthtest always depthwrite off lighting off blend srcalpha oneminussrcalpha
            stage _MainTex { combine texture * primary }
        }
    }
})";

void sampleBuilderUiShaders(SampleBuilderPackage& package, int32_t& nextLocalId,
                            DynamicArray<Shader*>& shaders) {
    const std::pair<const char*, std::string> kUiShaders[] = {
        {kUiDefaultShaderName, kSampleUiShaderSource},
        {kUiAlternateShaderName, sampleBuilderGlyphShaderSource(kUiAlternateShaderName)},
    };
    for (const auto& [name, source] : kUiShaders) {
        auto* shader = static_cast<Shader*>(sampleBuilderMake(Shader::kClassId));
        shader->setName(name);
        shader->setSource(String(source.c_str()));
        package.add(nextLocalId++, shader);
        shaders.pushBack(shader);
    }
}

// A UI element: an entity whose transform is an anchored rectangle spanning the fractions low to high of
// its parent's rectangle, under the parent when one is given.
Entity* sampleBuilderUiElement(const char* name, Vector2 low, Vector2 high, Entity* parent,
                               SampleBuilderPackage& package, int32_t& nextLocalId) {
    auto* entity = static_cast<Entity*>(sampleBuilderMake(Entity::kClassId));
    entity->setName(name);
    auto* rect = static_cast<UiAnchoredRect*>(sampleBuilderMake(UiAnchoredRect::kClassId));
    entity->attachComponent(rect);
    if (parent != nullptr) {
        rect->setParent(static_cast<Transform*>(parent->getTransform()));
    }
    rect->setAnchorLow(low);
    rect->setAnchorHigh(high);
    rect->setExtraSize(Vector2{0.0f, 0.0f});
    package.add(nextLocalId++, entity);
    package.add(nextLocalId++, rect);
    return entity;
}

// The HUD: a screen-overlay canvas over the whole screen with, in the frame's bottom-left corner, the
// panel's background with the score's text and a sprite inside it, and right of the panel a button with
// its label; each element has a geometry renderer. The panel's script gives the renderers their quads
// from the rectangles when the game starts and keeps the score and the button up to date.
void sampleBuilderUiPanel(SampleBuilderPackage& package, int32_t& nextLocalId) {
    Entity* canvasEntity = sampleBuilderUiElement("HUD", Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f}, nullptr,
                                                  package, nextLocalId);
    auto* canvas = static_cast<UiCanvas*>(sampleBuilderMake(UiCanvas::kClassId));
    canvasEntity->attachComponent(canvas);
    canvas->setSpaceMode(kScreenOverlay);
    package.add(nextLocalId++, canvas);
    // Each element lies in the canvas or in the one named before it that it names as its parent.
    struct Element {
        const char* name;
        SampleHudBox box;
        const char* parent;
    };
    const Element kElements[] = {
        {"HUD Panel", kSampleHudPanel, nullptr},
        {"HUD Score", kSampleHudScore, "HUD Panel"},
        {"HUD Sprite", kSampleHudSprite, "HUD Panel"},
        {kSampleHudButtonName, kSampleHudButton, nullptr},
        {kSampleHudButtonLabelName, SampleHudBox{0.0f, 0.0f, 1.0f, 1.0f}, kSampleHudButtonName},
    };
    std::vector<std::pair<const char*, Entity*>> made;
    for (const Element& element : kElements) {
        Entity* parent = canvasEntity;
        for (const auto& [name, entity] : made) {
            if (element.parent != nullptr && std::strcmp(name, element.parent) == 0) {
                parent = entity;
            }
        }
        Entity* entity =
            sampleBuilderUiElement(element.name, Vector2{element.box.left, element.box.bottom},
                                   Vector2{element.box.right, element.box.top}, parent, package, nextLocalId);
        auto* renderer = static_cast<UiGeometryRenderer*>(sampleBuilderMake(UiGeometryRenderer::kClassId));
        entity->attachComponent(renderer);
        package.add(nextLocalId++, renderer);
        made.emplace_back(element.name, entity);
    }
}

} // namespace vireo

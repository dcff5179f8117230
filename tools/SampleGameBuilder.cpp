// Writes the sample game's data folder: the start-up data file (which is also the folder's marker) with the
// global managers and the first scene's objects (its scene settings manager and a few entities with their
// transforms, a camera, a script that places a cube and turns the player, and a walker that a script
// sends across the ground's navigation mesh round a carving obstacle; the game's shaders, the
// built-in sprite shaders among them, and the look-up that finds them by name), the package of what that
// scene needs first (an empty preload list), the built-in package with the ready-made meshes the cube
// takes its mesh from, and the managed runtime with the engine's and the game's script assemblies.
//
//   vireo_sample_builder <data folder>

#include "animation/clips/AnimationClipAsset.h"
#include "animation/legacy/SimpleAnimationComponent.h"
#include "audio/AudioClipAsset.h"
#include "audio/AudioListenerComponent.h"
#include "audio/AudioSourceComponent.h"
#include "core/containers/DynamicArray.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/objects/ObjectReference.h"
#include "core/objects/PersistentObjectProvider.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/mesh/PrimitiveMeshes.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/shaders/ShaderLookup.h"
#include "gfx/textures/SplashPictures.h"
#include "gfx/textures/Texture2D.h"
#include "input/InputManager.h"
#include "navigation/NavAgentComponent.h"
#include "navigation/NavObstacleComponent.h"
#include "navigation/NavigationManagers.h"
#include "navigation/mesh/NavMeshDataAsset.h"
#include "particles/ParticleRenderComponent.h"
#include "particles/ParticleSystemComponent.h"
#include "physics2d/PlanarJointKinds.h"
#include "physics2d/PlanarRigidBody.h"
#include "physics2d/PlanarShapeColliders.h"
#include "platform/ApplicationFolders.h"
#include "platform/CoreClassRegistration.h"
#include "platform/EngineStages.h"
#include "platform/ProcessStartup.h"
#include "platform/SceneActivation.h"
#include "platform/Startup.h"
#include "render/Camera.h"
#include "render/ShaderReferenceSettings.h"
#include "render/lighting/Light.h"
#include "render/lighting/SceneRenderSettings.h"
#include "render/lighting/VisibilitySceneData.h"
#include "render/sprites/SpriteDrawing.h"
#include "resources/BuiltinResources.h"
#include "resources/PreloadList.h"
#include "resources/RuntimeOptions.h"
#include "resources/settings/ApplicationSettings.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "scripting/ManagedRuntimeLibrary.h"
#include "scripting/ScriptAsset.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "serialize/TransferFlags.h"
#include "support/NavTileWriter.h"
#include "support/PackageWriter.h"
#include "system/FileSystem.h"
#include "ui/UiAnchoredRect.h"
#include "ui/WorldTextComponent.h"
#include "ui/canvas/UiCanvas.h"
#include "ui/canvas/UiGeometryRenderer.h"
#include "ui/canvas/UiModule.h"
#include "ui/fonts/FontAsset.h"
#include "ui/screen/ScreenElements.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vireo {

namespace {

// The references the objects hold are written as (file index 0, local id) of the package being written.
class SampleBuilderReferences final : public PersistentObjectProvider {
public:
    Object* loadObject(int32_t) override { return nullptr; }
    Object* loadObjectFromAnyThread(int32_t) override { return nullptr; }
    bool isKnownInstance(int32_t) override { return false; }
    FileReference getFileReference(int32_t instanceId) override {
        if (auto found = localIds.find(instanceId); found != localIds.end()) {
            return FileReference{0, found->second};
        }
        if (auto found = externalIds.find(instanceId); found != externalIds.end()) {
            return found->second;
        }
        return FileReference{0, 0};
    }
    int32_t instanceIdFromFileReference(int32_t, int32_t) override { return 0; }
    void forgetInstance(int32_t, bool) override {}

    std::map<int32_t, int32_t> localIds;
    // Objects of other packages: (external index + 1, local id there).
    std::map<int32_t, FileReference> externalIds;
};

// One package: its objects in ascending local id, each with its class's type tree.
class SampleBuilderPackage {
public:
    void add(int32_t localId, Object* object) {
        references.localIds[object->getInstanceId()] = localId;
        objects.push_back({localId, object});
    }
    // The package's entities are stored active. They are built inactive: a component attached to an
    // active entity would be activated here and now, in the builder (a script would be started, its calls
    // scheduled), when it is only to be written.
    void markEntitiesActive() {
        for (const auto& [localId, object] : objects) {
            if (object->getClassId() == Entity::kClassId) {
                static_cast<Entity*>(object)->active = 1;
            }
        }
    }
    // References to an object of another package go through that package's external entry.
    void addExternalObject(const char* packagePath, int32_t localId, Object* object) {
        size_t index = 0;
        while (index < externals.size() && externals[index] != packagePath) {
            ++index;
        }
        if (index == externals.size()) {
            externals.push_back(packagePath);
        }
        references.externalIds[object->getInstanceId()] =
            FileReference{static_cast<int32_t>(index + 1), localId};
    }

    bool write(const std::string& path) {
        PackageWriter writer;
        for (const std::string& external : externals) {
            writer.addExternal(external.c_str());
        }
        std::set<int32_t> typed;
        // The script components of each script class have a layout of their own (the script's fields):
        // each script's are filed under a type of their own, numbered down from -1.
        std::map<int32_t, int32_t> scriptTypeIds;
        PersistentObjectProvider* previous = getPersistentObjectProvider();
        setPersistentObjectProvider(&references);
        for (const auto& [localId, object] : objects) {
            if (object->getClassId() == ScriptComponent::kClassId) {
                const int32_t script = static_cast<ScriptComponent*>(object)->script.instanceId;
                const auto [type, added] =
                    scriptTypeIds.emplace(script, -1 - static_cast<int32_t>(scriptTypeIds.size()));
                if (added) {
                    TypeTree tree;
                    generateTypeTree(*object, tree, 0);
                    writer.addType(type->second, tree);
                }
                writer.addLiveObject(localId, *object, kTransferRemapReferences).entry.typeId = type->second;
                continue;
            }
            if (typed.insert(object->getClassId()).second) {
                writer.addClassType(*object);
            }
            writer.addLiveObject(localId, *object, kTransferRemapReferences);
        }
        setPersistentObjectProvider(previous);
        return writePackageBytesToFile(writer.write(), path.c_str());
    }

private:
    SampleBuilderReferences references;
    std::vector<std::pair<int32_t, Object*>> objects;
    std::vector<std::string> externals;
};

Object* sampleBuilderMake(int32_t classId) {
    Object* object = produceObject(classId, 0, kMemLabelObject, kCreateRegistered);
    if (object == nullptr) {
        std::fprintf(stderr, "vireo_sample_builder: class %d cannot be made\n", static_cast<int>(classId));
        std::exit(1);
    }
    object->reset();
    return object;
}

// An entity with its transform at a position, under a parent's transform when one is given; inactive until
// the package marks its entities active.
Entity* sampleBuilderEntity(const char* name, Vector3 position, Entity* parent, SampleBuilderPackage& package,
                            int32_t& nextLocalId) {
    auto* entity = static_cast<Entity*>(sampleBuilderMake(Entity::kClassId));
    entity->setName(name);
    auto* transform = static_cast<Transform*>(sampleBuilderMake(Transform::kClassId));
    entity->attachComponent(transform);
    if (parent != nullptr) {
        transform->setParent(static_cast<Transform*>(parent->getTransform()));
    }
    transform->setLocalPosition(position);
    package.add(nextLocalId++, entity);
    package.add(nextLocalId++, transform);
    return entity;
}

// The lit look of the scene's meshes: the built-in lit diffuse shader's source as a shader asset, an 8 x 8
// checker texture and a material that draws the texture with the shader.
struct SampleLitLook {
    Shader* shader = nullptr;
    Texture2D* texture = nullptr;
    Material* material = nullptr;
};

SampleLitLook sampleBuilderLitLook(SampleBuilderPackage& package, int32_t& nextLocalId) {
    SampleLitLook look;
    look.shader = static_cast<Shader*>(sampleBuilderMake(Shader::kClassId));
    look.shader->setName("Vireo/Lit Diffuse");
    look.shader->setSource(String(getLitShaderSource()));
    look.texture = static_cast<Texture2D*>(sampleBuilderMake(Texture2D::kClassId));
    look.texture->setName("checker");
    constexpr int32_t kSide = 8;
    look.texture->resize(kSide, kSide, kTextureFormatR8G8B8A8, false);
    ColorRGBA32 pixels[kSide * kSide];
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            const bool light = ((x / 2) + (y / 2)) % 2 == 0;
            pixels[y * kSide + x] = light ? ColorRGBA32{230, 200, 150, 255} : ColorRGBA32{150, 110, 80, 255};
        }
    }
    look.texture->setPixels32(0, pixels, kSide * kSide);
    look.texture->setFilterMode(0);
    look.material = static_cast<Material*>(sampleBuilderMake(Material::kClassId));
    look.material->setName("lit checker");
    look.material->setShader(look.shader);
    look.material->setTexture(NameId("albedo").id, look.texture);
    package.add(nextLocalId++, look.shader);
    package.add(nextLocalId++, look.texture);
    package.add(nextLocalId++, look.material);
    return look;
}

// The sky's material: the built-in sky gradient shader with its own colours.
Material* sampleBuilderSkyMaterial(SampleBuilderPackage& package, int32_t& nextLocalId) {
    auto* shader = static_cast<Shader*>(sampleBuilderMake(Shader::kClassId));
    shader->setName("Vireo/Sky Gradient");
    shader->setSource(String(getSkyGradientShaderSource()));
    auto* material = static_cast<Material*>(sampleBuilderMake(Material::kClassId));
    material->setName("sky");
    material->setShader(shader);
    package.add(nextLocalId++, shader);
    package.add(nextLocalId++, material);
    return material;
}

// The built-in sprite shaders that projected sprite sets and camera-facing sprites make their materials
// with, as shader assets under their names.
void sampleBuilderSpriteShaders(SampleBuilderPackage& package, int32_t& nextLocalId,
                                DynamicArray<Shader*>& shaders) {
    const std::pair<const char*, const char*> kSpriteShaders[] = {
        {kProjectedSpriteShaderName, getProjectedSpriteShaderSource()},
        {kCameraFacingSpriteShaderName, getCameraFacingSpriteShaderSource()},
    };
    for (const auto& [name, source] : kSpriteShaders) {
        auto* shader = static_cast<Shader*>(sampleBuilderMake(Shader::kClassId));
        shader->setName(name);
        shader->setSource(String(source));
        package.add(nextLocalId++, shader);
        shaders.pushBack(shader);
    }
}

// The shader look-up by name (global manager slot 4) over every shader the game carries, which is how the
// engine finds the shaders it makes materials for by name.
void sampleBuilderShaderLookup(SampleBuilderPackage& package, int32_t localId,
                               const DynamicArray<Shader*>& shaders) {
    auto* lookup = static_cast<ShaderLookupManager*>(sampleBuilderMake(ShaderLookupManager::kClassId));
    for (Shader* shader : shaders) {
        lookup->shaderNames.emplace(shader->getInstanceId(), String(shader->getName()));
    }
    lookup->rebuildNameIndex();
    package.add(localId, lookup);
}

// A mesh of the scene's own (a copy of a ready-made shape) drawn by a mesh renderer with the material.
void sampleBuilderMeshOn(Entity* entity, PrimitiveMeshShape shape, Material* material,
                         SampleBuilderPackage& package, int32_t& nextLocalId) {
    auto* mesh = static_cast<Mesh*>(sampleBuilderMake(Mesh::kClassId));
    mesh->setName(entity->getName());
    if (!buildPrimitiveMesh(*mesh, shape)) {
        std::fprintf(stderr, "vireo_sample_builder: the mesh of '%s' cannot be made\n", entity->getName());
        std::exit(1);
    }
    auto* link = static_cast<MeshLink*>(sampleBuilderMake(MeshLink::kClassId));
    auto* renderer = static_cast<UnskinnedRenderer*>(sampleBuilderMake(UnskinnedRenderer::kClassId));
    entity->attachComponent(link);
    entity->attachComponent(renderer);
    link->setMeshFromObject(mesh);
    renderer->setMaterialCount(1);
    renderer->setMaterialAt(ObjectReference{material->getInstanceId()}, 0);
    package.add(nextLocalId++, mesh);
    package.add(nextLocalId++, link);
    package.add(nextLocalId++, renderer);
}

// The game's text look: a dynamic font over the DejaVu Sans face that the package embeds (the glyphs are
// rasterised when the game asks for them), its atlas texture and the material that draws its glyphs with
// the vertex colour.
inline constexpr char kSampleFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr int32_t kSampleFontSize = 28;
inline constexpr char kSampleTextShaderSource[] = R"(shader "Vireo/Sample Text" {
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
    shader->setSource(String(kSampleTextShaderSource));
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
inline constexpr char kSampleUiFontShaderSource[] = R"(shader "UI/Default Font" {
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

void sampleBuilderUiShaders(SampleBuilderPackage& package, int32_t& nextLocalId,
                            DynamicArray<Shader*>& shaders) {
    const std::pair<const char*, const char*> kUiShaders[] = {
        {kUiDefaultShaderName, kSampleUiShaderSource},
        {kUiAlternateShaderName, kSampleUiFontShaderSource},
    };
    for (const auto& [name, source] : kUiShaders) {
        auto* shader = static_cast<Shader*>(sampleBuilderMake(Shader::kClassId));
        shader->setName(name);
        shader->setSource(String(source));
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

// The HUD panel in the frame's bottom-left corner: a screen-overlay canvas over the whole screen, the
// panel's background with a label and a sprite inside it, each with its geometry renderer. The panel's
// script gives the renderers their quads from the rectangles when the game starts.
void sampleBuilderUiPanel(SampleBuilderPackage& package, int32_t& nextLocalId) {
    Entity* canvasEntity = sampleBuilderUiElement("HUD", Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f}, nullptr,
                                                  package, nextLocalId);
    auto* canvas = static_cast<UiCanvas*>(sampleBuilderMake(UiCanvas::kClassId));
    canvasEntity->attachComponent(canvas);
    canvas->setSpaceMode(kScreenOverlay);
    package.add(nextLocalId++, canvas);
    struct Element {
        const char* name;
        Vector2 low, high;
        bool inPanel;
    };
    const Element kElements[] = {
        {"HUD Panel", {0.03f, 0.04f}, {0.43f, 0.2f}, false},
        {"HUD Label", {0.05f, 0.2f}, {0.7f, 0.8f}, true},
        {"HUD Sprite", {0.75f, 0.15f}, {0.95f, 0.85f}, true},
    };
    Entity* panel = nullptr;
    for (const Element& element : kElements) {
        Entity* entity = sampleBuilderUiElement(element.name, element.low, element.high,
                                                element.inPanel ? panel : canvasEntity, package, nextLocalId);
        auto* renderer = static_cast<UiGeometryRenderer*>(sampleBuilderMake(UiGeometryRenderer::kClassId));
        entity->attachComponent(renderer);
        package.add(nextLocalId++, renderer);
        if (panel == nullptr) {
            panel = entity;
        }
    }
}

// A light of a type and colour on the entity.
Light* sampleBuilderLight(Entity* entity, int32_t type, const ColorRGBA& colour, float intensity,
                          SampleBuilderPackage& package, int32_t& nextLocalId) {
    auto* light = static_cast<Light*>(sampleBuilderMake(Light::kClassId));
    entity->attachComponent(light);
    light->setType(type);
    light->setColor(colour);
    light->setIntensity(intensity);
    package.add(nextLocalId++, light);
    return light;
}

// The ready-made meshes of the built-in package: their names and local ids in the built-in resource table.
struct SampleBuiltinMesh {
    PrimitiveMeshShape shape;
    const char* name;
    int32_t localId;
};
constexpr SampleBuiltinMesh kSampleBuiltinMeshes[] = {
    {PrimitiveMeshShape::kCube, "meshes/cube", 10200},
    {PrimitiveMeshShape::kSphere, "meshes/sphere", 10202},
    {PrimitiveMeshShape::kCylinder, "meshes/cylinder", 10203},
    {PrimitiveMeshShape::kCapsule, "meshes/capsule", 10204},
    {PrimitiveMeshShape::kPlane, "meshes/plane", 10205},
    {PrimitiveMeshShape::kQuad, "meshes/quad", 10206},
};

// The built-in package's meshes.
void sampleBuilderBuiltinMeshes(SampleBuilderPackage& builtin) {
    for (const SampleBuiltinMesh& entry : kSampleBuiltinMeshes) {
        auto* mesh = static_cast<Mesh*>(sampleBuilderMake(Mesh::kClassId));
        mesh->setName(entry.name);
        if (!buildPrimitiveMesh(*mesh, entry.shape)) {
            std::fprintf(stderr, "vireo_sample_builder: the mesh '%s' cannot be made\n", entry.name);
            std::exit(1);
        }
        builtin.add(entry.localId, mesh);
    }
}

// The built-in package's splash pictures, drawn by code.
void sampleBuilderSplashPictures(SampleBuilderPackage& builtin) {
    for (int picture = 0; picture < kSplashPictureCount; ++picture) {
        Texture2D* texture = makeSplashPictureTexture(picture);
        if (texture == nullptr) {
            std::fprintf(stderr, "vireo_sample_builder: the splash picture '%s' cannot be made\n",
                         kSplashPictures[picture].name);
            std::exit(1);
        }
        builtin.add(kSplashPictures[picture].localId, texture);
    }
}

// Where the build put the runtime library and the assemblies.
#ifndef VIREO_SAMPLE_MANAGED_DIR
#define VIREO_SAMPLE_MANAGED_DIR "managed"
#endif
inline constexpr char kSampleGameAssemblyName[] = "VireoGame.dll";
inline constexpr char kSampleRuntimeLibraryName[] = "libvireo_managed.so";

// The runtime library into the runtime folder (with its configuration folder) and the two assemblies into
// the assemblies folder.
bool sampleBuilderCopyManaged(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path from(VIREO_SAMPLE_MANAGED_DIR);
    const fs::path runtime = fs::path(folder) / kRuntimeFolderName;
    const fs::path assemblies = fs::path(folder) / kAssembliesFolderName;
    std::error_code error;
    fs::create_directories(runtime / "etc", error);
    fs::create_directories(assemblies, error);
    const std::pair<fs::path, fs::path> copies[] = {
        {from / kSampleRuntimeLibraryName, runtime / kSampleRuntimeLibraryName},
        {from / kEngineScriptAssemblyName, assemblies / kEngineScriptAssemblyName},
        {from / kSampleGameAssemblyName, assemblies / kSampleGameAssemblyName},
    };
    for (const auto& [source, target] : copies) {
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
        if (error) {
            std::fprintf(stderr, "vireo_sample_builder: '%s' cannot be copied: %s\n", source.c_str(),
                         error.message().c_str());
            return false;
        }
    }
    return true;
}

// The managed runtime from the data folder, as the program starts it, with the assemblies folder as the
// base of the script manager's relative paths.
bool sampleBuilderStartRuntime(const std::string& folder) {
    StringVector searchPaths;
    searchPaths.pushBack(String((folder + "/" + kAssembliesFolderName).c_str()));
    const std::string runtime = folder + "/" + kRuntimeFolderName;
    installScriptBindingRegistration();
    if (!loadScriptRuntimeLibrary(searchPaths, String((runtime + kRuntimeConfigurationSuffix).c_str()),
                                  String((runtime + kRuntimeLibrarySuffix).c_str()), nullptr, 0)) {
        std::fprintf(stderr, "vireo_sample_builder: the managed runtime cannot be started\n");
        return false;
    }
    installScriptObjectHooks();
    setBaseFolder(folder);
    return true;
}

// The scene's sound: a looping 440 Hz tone (one second of 16-bit mono at 48000 Hz) played by a source on
// the player and heard by a listener on the camera.
void sampleBuilderAudio(Entity* player, Entity* cameraEntity, SampleBuilderPackage& package,
                        int32_t& nextLocalId) {
    constexpr int32_t kRate = 48000;
    std::vector<int16_t> samples(kRate);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] =
            static_cast<int16_t>(8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * double(i) / kRate));
    }
    auto* clip = static_cast<AudioClipAsset*>(sampleBuilderMake(AudioClipAsset::kClassId));
    clip->setName("Tone");
    clip->setPcmData(kRate, static_cast<uint32_t>(samples.size() * sizeof(int16_t)), 1, 16, samples.data());
    clip->is3D = true;
    package.add(nextLocalId++, clip);
    auto* source = static_cast<AudioSourceComponent*>(sampleBuilderMake(AudioSourceComponent::kClassId));
    source->setClip(clip);
    source->looping = true;
    source->startOnEnable = true;
    player->attachComponent(source);
    package.add(nextLocalId++, source);
    Object* listener = sampleBuilderMake(AudioListenerComponent::kClassId);
    cameraEntity->attachComponent(static_cast<Component*>(listener));
    package.add(nextLocalId++, listener);
}

// Sparks from a small fountain beside the player: a cone of short-lived orange particles shot upwards,
// added over the scene (the ground hides those that fall below it). Low and short, so that they stay
// below the horizon the screenshot test compares with the sky.
void sampleBuilderFountain(SampleBuilderPackage& package, int32_t& nextLocalId) {
    static constexpr char kSparkShaderSource[] = R"(shader "Vireo/Sample Sparks" {
    properties {
        _MainTex ("Texture", 2d) = "white"
    }
    alternative {
        pass {
            bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0 }
            cull off depthwrite off lighting off fog { mode disabled } blend one one
            stage _MainTex { combine texture * primary }
        }
    }
})";
    auto* shader = static_cast<Shader*>(sampleBuilderMake(Shader::kClassId));
    shader->setName("Vireo/Sample Sparks");
    shader->setSource(String(kSparkShaderSource));
    auto* material = static_cast<Material*>(sampleBuilderMake(Material::kClassId));
    material->setName("sparks");
    material->setShader(shader);
    package.add(nextLocalId++, shader);
    package.add(nextLocalId++, material);
    Entity* fountain =
        sampleBuilderEntity("Fountain", Vector3{-2.0f, 0.0f, -1.0f}, nullptr, package, nextLocalId);
    // The cone emits along its +z axis: turned to point up.
    static_cast<Transform*>(fountain->getTransform())->setLocalAnglesDegrees(Vector3{-90.0f, 0.0f, 0.0f});
    auto* system =
        static_cast<ParticleSystemComponent*>(sampleBuilderMake(ParticleSystemComponent::kClassId));
    system->settings->simulateInLocalSpace = false;
    system->settings->randomSeed = 5;
    system->emissionModule.rate.scalar = 60.0f;
    system->shapeModule.radius = 0.1f;
    system->shapeModule.angle = 20.0f;
    StartValuesModule& start = system->startValuesModule;
    start.startLifetime.scalar = 0.6f;
    start.startSpeed.scalar = 2.0f;
    start.startSize.scalar = 0.12f;
    start.startColor.maxColor = ColorRGBA32{255, 150, 40, 255};
    start.gravityScale = 0.5f;
    fountain->attachComponent(system);
    package.add(nextLocalId++, system);
    auto* renderer =
        static_cast<ParticleRenderComponent*>(sampleBuilderMake(ParticleRenderComponent::kClassId));
    renderer->setMaterialCount(1);
    renderer->setMaterial(material, 0);
    fountain->attachComponent(renderer);
    package.add(nextLocalId++, renderer);
}

// The 2D physics scene in front of the player, in the plane 3.5 units before it: three boxes that fall onto
// a static ground collider (the ground plane's surface is its top) and a plank on a hinge to the world,
// whose motor the scene's script starts. Low enough that it stays below the horizon the screenshot test
// compares with the sky. Returns the script's asset, which lies in the scene's dependency package.
ScriptAsset* sampleBuilderPlanarScene(SampleBuilderPackage& package, ScriptManager* scripts,
                                      Material* material, int32_t& nextLocalId) {
    auto* script = static_cast<ScriptAsset*>(sampleBuilderMake(ScriptAsset::kClassId));
    script->setName("PlanarScene");
    script->setUp(String(), String("PlanarScene"), String(), String(kSampleGameAssemblyName), false);
    scripts->addScriptAsset(script->getInstanceId());
    script->awake(kAwakeDefault);
    if (script->scriptClass() == nullptr) {
        std::fprintf(stderr, "vireo_sample_builder: the script class 'PlanarScene' cannot be found\n");
        std::exit(1);
    }
    package.addExternalObject(kStartupDependencyPackageName, 3, script);
    constexpr float kDepth = -3.5f;
    Entity* ground =
        sampleBuilderEntity("Planar Ground", Vector3{0.0f, -0.5f, kDepth}, nullptr, package, nextLocalId);
    auto* groundBox = static_cast<PlanarBoxCollider*>(sampleBuilderMake(PlanarBoxCollider::kClassId));
    groundBox->setSize(Vector2{8.0f, 1.0f});
    ground->attachComponent(groundBox);
    package.add(nextLocalId++, groundBox);
    // A cube scaled to a plank or a box, with a dynamic body and a box collider of the cube's size.
    const auto body = [&](const char* name, Vector3 position, Vector3 scale) {
        Entity* entity = sampleBuilderEntity(name, position, nullptr, package, nextLocalId);
        static_cast<Transform*>(entity->getTransform())->setLocalScale(scale);
        sampleBuilderMeshOn(entity, PrimitiveMeshShape::kCube, material, package, nextLocalId);
        auto* rigidBody = static_cast<PlanarRigidBody*>(sampleBuilderMake(PlanarRigidBody::kClassId));
        auto* collider = static_cast<PlanarBoxCollider*>(sampleBuilderMake(PlanarBoxCollider::kClassId));
        collider->setSize(Vector2{1.0f, 1.0f});
        entity->attachComponent(rigidBody);
        entity->attachComponent(collider);
        package.add(nextLocalId++, rigidBody);
        package.add(nextLocalId++, collider);
        return entity;
    };
    const Vector3 boxScale{0.4f, 0.4f, 0.4f};
    body("Falling Box 1", Vector3{-2.1f, 0.5f, kDepth}, boxScale);
    body("Falling Box 2", Vector3{-1.9f, 1.1f, kDepth}, boxScale);
    body("Falling Box 3", Vector3{-2.0f, 1.7f, kDepth}, boxScale);
    // The plank turns about its centre, held there by the hinge's world anchor.
    const Vector3 pivot{2.0f, 1.0f, kDepth};
    Entity* plank = body("Hinge Plank", pivot, Vector3{1.2f, 0.15f, 0.15f});
    auto* hinge = static_cast<PlanarHingeJoint*>(sampleBuilderMake(PlanarHingeJoint::kClassId));
    hinge->setConnectedAnchor(Vector2{pivot.x, pivot.y});
    plank->attachComponent(hinge);
    package.add(nextLocalId++, hinge);
    Entity* director =
        sampleBuilderEntity("Planar Director", Vector3{0.0f, 0.0f, 0.0f}, nullptr, package, nextLocalId);
    auto* component = static_cast<ScriptComponent*>(sampleBuilderMake(ScriptComponent::kClassId));
    component->setScript(ObjectReference{script->getInstanceId()}, nullptr);
    director->attachComponent(component);
    package.add(nextLocalId++, component);
    return script;
}

// The ground's navigation: a mesh baked over the 16 x 16 ground (2 x 2 tiles of 8 x 8 cells), the scene's
// navigation settings naming it, a short cylinder that carves itself out of the mesh, and a walker (a
// small cube with a navigation agent) that the patrol script sends along a lane behind the player, round
// the cylinder, and back. Both stay low, below the ground's far edge in the camera's view (where the
// screenshot test expects the sky). Returns the script's asset, which lies in the scene's dependency
// package.
inline constexpr float kSampleNavGroundHalfSize = 8.0f;
inline constexpr int32_t kSampleNavCellsPerTile = 8;
inline constexpr int32_t kSampleNavTilesPerSide = 2;
// Room in each tile's polygon bits for the polygons a carve adds.
inline constexpr int32_t kSampleNavPolygonsPerTile = 256;
inline constexpr Vector3 kSampleNavObstaclePosition{1.0f, 0.25f, 1.5f};
inline constexpr Vector3 kSampleNavObstacleScale{1.0f, 0.25f, 1.0f}; // the cylinder: radius 0.5, height 0.5
inline constexpr Vector3 kSampleNavWalkerScale{0.5f, 0.8f, 0.5f};

std::vector<uint8_t> sampleBuilderNavTileSet() {
    test::NavTestGrid grid;
    grid.origin = Vector3{-kSampleNavGroundHalfSize, 0.0f, -kSampleNavGroundHalfSize};
    grid.cellsPerTile = kSampleNavCellsPerTile;
    constexpr int32_t kSlots = kSampleNavTilesPerSide * kSampleNavTilesPerSide;
    const NavMeshTiling tiling = grid.tiling(kSlots, kSampleNavPolygonsPerTile);
    // The stored reference of each tile: salt 1, tile slot i, polygon 0, in the mesh's bit widths.
    int32_t tileBits = 1;
    while ((1 << tileBits) < kSlots) {
        ++tileBits;
    }
    int32_t polygonBits = 0;
    while ((1 << polygonBits) < kSampleNavPolygonsPerTile) {
        ++polygonBits;
    }
    std::vector<test::NavTestSetEntry> entries;
    for (int32_t ty = 0; ty < kSampleNavTilesPerSide; ++ty) {
        for (int32_t tx = 0; tx < kSampleNavTilesPerSide; ++tx) {
            const auto slot = static_cast<uint32_t>(entries.size());
            const uint32_t ref = (1u << (tileBits + polygonBits)) | (slot << polygonBits);
            entries.push_back({ref, test::writeNavTile(grid.makeTile(tx, ty))});
        }
    }
    return test::writeNavTileSet(tiling, entries);
}

ScriptAsset* sampleBuilderNavigation(SampleBuilderPackage& package, ScriptManager* scripts,
                                     Material* material, int32_t& nextLocalId) {
    auto* asset = static_cast<NavMeshDataAsset*>(sampleBuilderMake(NavMeshDataAsset::kClassId));
    asset->setName("Ground navigation");
    for (uint8_t byte : sampleBuilderNavTileSet()) {
        asset->tileSetData.push_back(byte);
    }
    package.add(nextLocalId++, asset);
    auto* navigation =
        static_cast<NavigationSceneSettings*>(sampleBuilderMake(NavigationSceneSettings::kClassId));
    navigation->navMeshData.instanceId = asset->getInstanceId();
    package.add(nextLocalId++, navigation);

    Entity* obstacleEntity =
        sampleBuilderEntity("Nav Obstacle", kSampleNavObstaclePosition, nullptr, package, nextLocalId);
    static_cast<Transform*>(obstacleEntity->getTransform())->setLocalScale(kSampleNavObstacleScale);
    sampleBuilderMeshOn(obstacleEntity, PrimitiveMeshShape::kCylinder, material, package, nextLocalId);
    auto* obstacle = static_cast<NavObstacleComponent*>(sampleBuilderMake(NavObstacleComponent::kClassId));
    obstacle->carve = 1;
    obstacleEntity->attachComponent(obstacle);
    package.add(nextLocalId++, obstacle);

    // The walker's cube stands on the mesh: its centre is half its height above the agent's point.
    Entity* walker = sampleBuilderEntity("Walker", Vector3{-3.0f, 0.5f * kSampleNavWalkerScale.y, 1.5f},
                                         nullptr, package, nextLocalId);
    static_cast<Transform*>(walker->getTransform())->setLocalScale(kSampleNavWalkerScale);
    sampleBuilderMeshOn(walker, PrimitiveMeshShape::kCube, material, package, nextLocalId);
    auto* agent = static_cast<NavAgentComponent*>(sampleBuilderMake(NavAgentComponent::kClassId));
    agent->radius = 0.6f;
    // The agent's point is the cube's bottom face: half the cube below its centre, in the transform's own
    // units.
    agent->groundOffset = 0.5f;
    walker->attachComponent(agent);
    package.add(nextLocalId++, agent);

    auto* script = static_cast<ScriptAsset*>(sampleBuilderMake(ScriptAsset::kClassId));
    script->setName("NavPatrol");
    script->setUp(String(), String("NavPatrol"), String(), String(kSampleGameAssemblyName), false);
    scripts->addScriptAsset(script->getInstanceId());
    script->awake(kAwakeDefault);
    if (script->scriptClass() == nullptr) {
        std::fprintf(stderr, "vireo_sample_builder: the script class 'NavPatrol' cannot be found\n");
        std::exit(1);
    }
    package.addExternalObject(kStartupDependencyPackageName, 4, script);
    Entity* director =
        sampleBuilderEntity("Nav Director", Vector3{0.0f, 0.0f, 0.0f}, nullptr, package, nextLocalId);
    auto* component = static_cast<ScriptComponent*>(sampleBuilderMake(ScriptComponent::kClassId));
    component->setScript(ObjectReference{script->getInstanceId()}, nullptr);
    director->attachComponent(component);
    package.add(nextLocalId++, component);
    return script;
}

// The player's clip: the cube rises from its resting height by a quarter of a unit a second for four
// seconds and sinks back, over and over (ping-pong), played from the start by an animation component on
// the player. Only its position is animated: the script turns it meanwhile.
inline constexpr float kSamplePlayerRestHeight = 0.5f;
inline constexpr float kSamplePlayerRiseSpeed = 0.25f;
inline constexpr float kSamplePlayerRiseSeconds = 4.0f;

void sampleBuilderPlayerAnimation(Entity* player, SampleBuilderPackage& package, int32_t& nextLocalId) {
    auto* clip = static_cast<AnimationClipAsset*>(sampleBuilderMake(AnimationClipAsset::kClassId));
    clip->setName("rise");
    clip->wrapMode = kWrapPingPongMode;
    Vector3CurveRecord position;
    const Vector3 slope{0.0f, kSamplePlayerRiseSpeed, 0.0f};
    Vector3Curve::Key bottom(0.0f, Vector3{0.0f, kSamplePlayerRestHeight, 0.0f});
    Vector3Curve::Key top(
        kSamplePlayerRiseSeconds,
        Vector3{0.0f, kSamplePlayerRestHeight + kSamplePlayerRiseSpeed * kSamplePlayerRiseSeconds, 0.0f});
    bottom.outSlope = slope;
    top.inSlope = slope;
    position.curve.addKey(bottom);
    position.curve.addKey(top);
    clip->positionCurves.pushBack(position);
    auto* animation =
        static_cast<SimpleAnimationComponent*>(sampleBuilderMake(SimpleAnimationComponent::kClassId));
    animation->setDefaultClip(ObjectReference{clip->getInstanceId()});
    animation->clips.pushBack(ObjectReference{clip->getInstanceId()});
    animation->autoStart = true;
    player->attachComponent(animation);
    package.add(nextLocalId++, clip);
    package.add(nextLocalId++, animation);
}

int runSampleBuilder(const std::string& folder) {
    initializeProcessEarly();
    registerAllCoreClasses();
    runClassRegistrationCallbacks();
    initializeMessageSystem();
    runClassInitCallbacks();
    finalizeMessageHandlers();

    if (!createDirectoryWithParents(folder)) {
        std::fprintf(stderr, "vireo_sample_builder: the folder '%s' cannot be made\n", folder.c_str());
        return 1;
    }

    // The runtime and the assemblies go into the data folder first: the builder binds the game's script
    // through them, so that the stored script component carries its script's fields.
    if (!sampleBuilderCopyManaged(folder) || !sampleBuilderStartRuntime(folder)) {
        return 1;
    }

    // The start-up data: the five essential managers, the time manager, then the first scene.
    SampleBuilderPackage startup;
    auto* settings = static_cast<ApplicationSettings*>(sampleBuilderMake(ApplicationSettings::kClassId));
    settings->companyName = "Vireo";
    settings->productName = "Vireo Sample";
    settings->defaultScreenWidth = 640;
    settings->defaultScreenHeight = 480;
    settings->defaultFullScreen = 0;
    settings->settingsDialogMode = 0;
    settings->runInBackground = 1;
    settings->switch15 = 1; // the log file
    startup.add(1, settings);
    startup.add(2, sampleBuilderMake(InputManager::kClassId));
    auto* options = static_cast<RuntimeOptions*>(sampleBuilderMake(RuntimeOptions::kClassId));
    options->scenePaths.pushBack(String("Scenes/Sample.scene"));
    options->versionText = "1.0.0";
    startup.add(3, options);
    startup.add(4, sampleBuilderMake(ShaderReferenceSettings::kClassId));
    startup.add(5, sampleBuilderMake(GraphicsQualityLevels::kClassId));
    startup.add(6, sampleBuilderMake(TimeManager::kClassId));
    startup.add(7, sampleBuilderMake(VisibilitySceneData::kClassId));
    // The script manager loads the engine's assembly (entry 0) and the game's (entry 2; entry 1 is
    // reserved); the game's one script class is a script asset of the start-up data.
    auto* scripts = static_cast<ScriptManager*>(sampleBuilderMake(ScriptManager::kClassId));
    scripts->assemblyNames.pushBack(String(kEngineScriptAssemblyName));
    scripts->assemblyNames.pushBack(String());
    scripts->assemblyNames.pushBack(String(kSampleGameAssemblyName));
    startup.add(8, scripts);
    setManagerInTable(kManagerSlotScripts, scripts);
    if (scripts->reloadAssemblies() != kReloadSucceeded) {
        std::fprintf(stderr, "vireo_sample_builder: the script assemblies cannot be loaded\n");
        return 1;
    }
    // The script asset lies in the scene's dependency package, which is loaded and set up before the
    // scene's own objects are read: a script component finds its class when it is read.
    auto* spinnerScript = static_cast<ScriptAsset*>(sampleBuilderMake(ScriptAsset::kClassId));
    spinnerScript->setName("Spinner");
    spinnerScript->setUp(String(), String("Spinner"), String(), String(kSampleGameAssemblyName), false);
    scripts->addScriptAsset(spinnerScript->getInstanceId());
    spinnerScript->awake(kAwakeDefault);
    if (spinnerScript->scriptClass() == nullptr) {
        std::fprintf(stderr, "vireo_sample_builder: the script class 'Spinner' cannot be found\n");
        return 1;
    }
    startup.addExternalObject(kStartupDependencyPackageName, 2, spinnerScript);
    int32_t nextLocalId = 10;
    // The camera looks down at the player from behind and above; the script moves it.
    Entity* cameraEntity =
        sampleBuilderEntity("Main Camera", Vector3{0.0f, 3.0f, -7.0f}, nullptr, startup, nextLocalId);
    static_cast<Transform*>(cameraEntity->getTransform())->setLocalAnglesDegrees(Vector3{20.0f, 0.0f, 0.0f});
    Object* camera = sampleBuilderMake(Camera::kClassId);
    cameraEntity->attachComponent(static_cast<Component*>(camera));
    startup.add(nextLocalId++, camera);
    // The camera draws the screen GUI elements over its frame.
    Object* guiLayer = sampleBuilderMake(ScreenGuiLayer::kClassId);
    cameraEntity->attachComponent(static_cast<Component*>(guiLayer));
    startup.add(nextLocalId++, guiLayer);
    // The scene's ambient light, dim, so that the shadow reads.
    auto* sceneSettings = static_cast<SceneRenderSettings*>(sampleBuilderMake(SceneRenderSettings::kClassId));
    sceneSettings->ambientColor = ColorRGBA{0.2f, 0.2f, 0.25f, 1.0f};
    // The sky, drawn where the camera clears with the sky (as it does by default).
    Material* skyMaterial = sampleBuilderSkyMaterial(startup, nextLocalId);
    sceneSettings->setSkyMaterial(skyMaterial);
    startup.add(nextLocalId++, sceneSettings);
    const SampleLitLook look = sampleBuilderLitLook(startup, nextLocalId);
    DynamicArray<Shader*> shaders(kMemLabelTemp);
    shaders.pushBack(look.shader);
    shaders.pushBack(skyMaterial->getShaderOrDefault());
    sampleBuilderSpriteShaders(startup, nextLocalId, shaders);
    FontAsset* font = sampleBuilderFont(startup, nextLocalId, shaders);
    sampleBuilderUiShaders(startup, nextLocalId, shaders);
    sampleBuilderShaderLookup(startup, nextLocalId++, shaders);
    // A plane of 10 x 10 units scaled to 16 x 16 under a textured cube: the player.
    Entity* ground = sampleBuilderEntity("Ground", Vector3{0.0f, 0.0f, 0.0f}, nullptr, startup, nextLocalId);
    static_cast<Transform*>(ground->getTransform())->setLocalScale(Vector3{1.6f, 1.0f, 1.6f});
    sampleBuilderMeshOn(ground, PrimitiveMeshShape::kPlane, look.material, startup, nextLocalId);
    Entity* player = sampleBuilderEntity("Player", Vector3{0.0f, 0.5f, 0.0f}, nullptr, startup, nextLocalId);
    sampleBuilderMeshOn(player, PrimitiveMeshShape::kCube, look.material, startup, nextLocalId);
    // The sun: a directional light from above and to the left that casts hard shadows.
    Entity* sun = sampleBuilderEntity("Sun", Vector3{0.0f, 6.0f, 0.0f}, nullptr, startup, nextLocalId);
    static_cast<Transform*>(sun->getTransform())->setLocalAnglesDegrees(Vector3{50.0f, 30.0f, 0.0f});
    Light* sunLight = sampleBuilderLight(sun, kLightDirectional, ColorRGBA{1.0f, 0.95f, 0.85f, 1.0f}, 1.0f,
                                         startup, nextLocalId);
    sunLight->setShadowType(kLightShadowsHard);
    // A warm point light beside the player, turning with it.
    Entity* lantern =
        sampleBuilderEntity("Lantern", Vector3{1.5f, 1.0f, -1.0f}, player, startup, nextLocalId);
    Light* lanternLight = sampleBuilderLight(lantern, kLightPoint, ColorRGBA{1.0f, 0.5f, 0.2f, 1.0f}, 1.5f,
                                             startup, nextLocalId);
    lanternLight->setRange(5.0f);
    // Text on the screen and in the world.
    sampleBuilderScreenText(font, startup, nextLocalId);
    sampleBuilderWorldText(font, startup, nextLocalId);
    sampleBuilderUiPanel(startup, nextLocalId);
    // The director's script finds the player by name and turns it.
    Entity* director =
        sampleBuilderEntity("Director", Vector3{0.0f, 0.0f, 0.0f}, nullptr, startup, nextLocalId);
    auto* spinner = static_cast<ScriptComponent*>(sampleBuilderMake(ScriptComponent::kClassId));
    spinner->setScript(ObjectReference{spinnerScript->getInstanceId()}, nullptr);
    director->attachComponent(spinner);
    startup.add(nextLocalId++, spinner);
    sampleBuilderAudio(player, cameraEntity, startup, nextLocalId);
    sampleBuilderFountain(startup, nextLocalId);
    ScriptAsset* planarScript = sampleBuilderPlanarScene(startup, scripts, look.material, nextLocalId);
    sampleBuilderPlayerAnimation(player, startup, nextLocalId);
    ScriptAsset* navigationScript = sampleBuilderNavigation(startup, scripts, look.material, nextLocalId);
    // The ready-made meshes, of which the script's cube takes one.
    SampleBuilderPackage builtin;
    // The package lists its objects by ascending local id: the font's first.
    sampleBuilderGuiFont(builtin);
    sampleBuilderBuiltinMeshes(builtin);
    sampleBuilderSplashPictures(builtin);

    // What the first scene needs before its own objects: its script asset.
    SampleBuilderPackage shared;
    auto* preload = static_cast<PreloadList*>(sampleBuilderMake(PreloadList::kClassId));
    preload->setName("first scene");
    shared.add(1, preload);
    shared.add(2, spinnerScript);
    shared.add(3, planarScript);
    shared.add(4, navigationScript);

    startup.markEntitiesActive();
    const std::string startupPath = folder + "/" + kStartupDataFileName;
    const std::string sharedPath = folder + "/" + kStartupDependencyPackageName;
    const std::string builtinPath = folder + "/" + kBuiltinResourcesRelativePath;
    const bool written = startup.write(startupPath) && shared.write(sharedPath) &&
                         createDirectoryWithParents(folder + "/builtin") && builtin.write(builtinPath);
    if (!written) {
        std::fprintf(stderr, "vireo_sample_builder: the packages cannot be written into '%s'\n",
                     folder.c_str());
    } else {
        std::printf("vireo_sample_builder: wrote '%s' and '%s'\n", startupPath.c_str(), sharedPath.c_str());
    }

    // By instance id: an object that owns others (a canvas its batch meshes) deletes them with itself.
    DynamicArray<Object*> live;
    findObjectsOfClass(kObjectClassId, &live, false);
    std::vector<int32_t> liveIds;
    for (Object* object : live) {
        liveIds.push_back(object->getInstanceId());
    }
    for (int32_t id : liveIds) {
        if (Object* object = ObjectReference::resolve(id)) {
            deleteObject(object);
        }
    }
    setManagerInTable(kManagerSlotScripts, nullptr);
    destroyMessageHandlerTable();
    runClassCleanupCallbacks();
    return written ? 0 : 1;
}

} // namespace

} // namespace vireo

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vireo_sample_builder <data folder>\n");
        return 2;
    }
    // Absolute from the start: the script manager resolves its relative paths against the data folder,
    // so a relative folder would be joined to itself.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(argv[1], error).lexically_normal();
    if (error) {
        std::fprintf(stderr, "vireo_sample_builder: the folder '%s' cannot be resolved\n", argv[1]);
        return 1;
    }
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return vireo::runSampleBuilder(text);
}

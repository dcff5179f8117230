// The builder's common parts: writing a package, making objects, entities and meshes, the scene's lit look,
// sky and shader look-up, lights, the built-in package's meshes and pictures, the managed runtime the
// builder binds the game's scripts through, and the game's script assets.

#include "SampleBuilder.h"

#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/ObjectReference.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/shaders/ShaderLookup.h"
#include "gfx/textures/SplashPictures.h"
#include "gfx/textures/Texture2D.h"
#include "platform/ApplicationFolders.h"
#include "platform/SceneActivation.h"
#include "platform/Startup.h"
#include "render/lighting/Light.h"
#include "render/sprites/SpriteDrawing.h"
#include "scripting/ManagedRuntimeLibrary.h"
#include "scripting/ScriptAsset.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "serialize/TransferFlags.h"
#include "support/PackageWriter.h"
#include "system/FileSystem.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace vireo {

bool SampleBuilderPackage::write(const std::string& path) {
    return writePackageBytesToFile(bytes(), path.c_str());
}

DynamicArray<uint8_t> SampleBuilderPackage::bytes() {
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
    return writer.write();
}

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

ScriptAsset* SampleScripts::asset(const char* className) {
    auto* script = static_cast<ScriptAsset*>(sampleBuilderMake(ScriptAsset::kClassId));
    script->setName(className);
    script->setUp(String(), String(className), String(), String(kSampleGameAssemblyName), false);
    manager->addScriptAsset(script->getInstanceId());
    script->awake(kAwakeDefault);
    if (script->scriptClass() == nullptr) {
        std::fprintf(stderr, "vireo_sample_builder: the script class '%s' cannot be found\n", className);
        std::exit(1);
    }
    startup.addExternalObject(kStartupDependencyPackageName,
                              kFirstLocalId + static_cast<int32_t>(assets_.size()), script);
    assets_.push_back(script);
    return script;
}

Entity* SampleScripts::director(const char* entityName, const char* className, int32_t& nextLocalId) {
    ScriptAsset* script = asset(className);
    Entity* entity =
        sampleBuilderEntity(entityName, Vector3{0.0f, 0.0f, 0.0f}, nullptr, startup, nextLocalId);
    auto* component = static_cast<ScriptComponent*>(sampleBuilderMake(ScriptComponent::kClassId));
    component->setScript(ObjectReference{script->getInstanceId()}, nullptr);
    entity->attachComponent(component);
    startup.add(nextLocalId++, component);
    return entity;
}

} // namespace vireo

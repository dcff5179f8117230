// The sample game's builder: what its scene writers share. A package being written (its objects by local
// id, the references between them), the making of objects and entities, the lit look and meshes of the
// scene, lights, script assets of the game's assembly and the scene's parts, each written by a file of its
// own.
#pragma once

#include "core/containers/DynamicArray.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "core/objects/PersistentObjectProvider.h"
#include "gfx/mesh/PrimitiveMeshes.h"
#include "math/Color.h"
#include "math/Vector.h"
#include "world/entities/Entity.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vireo {

class FontAsset;
class Light;
class Material;
class PhysicsManager;
class ScriptAsset;
class ScriptManager;
class Shader;
class Texture2D;

// The game's script assembly, compiled from tools/sample/*.cs.
inline constexpr char kSampleGameAssemblyName[] = "VireoGame.dll";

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

    // Whether an object of the class, or of one derived from it, is in the package.
    bool holdsObjectOf(int32_t classId) const {
        for (const auto& [localId, object] : objects) {
            if (isDerivedFrom(object->getClassId(), classId)) {
                return true;
            }
        }
        return false;
    }

    bool write(const std::string& path);
    // The package's stored bytes (what write puts into the file).
    DynamicArray<uint8_t> bytes();

private:
    SampleBuilderReferences references;
    std::vector<std::pair<int32_t, Object*>> objects;
    std::vector<std::string> externals;
};

Object* sampleBuilderMake(int32_t classId);

// An entity with its transform at a position, under a parent's transform when one is given; inactive until
// the package marks its entities active.
Entity* sampleBuilderEntity(const char* name, Vector3 position, Entity* parent, SampleBuilderPackage& package,
                            int32_t& nextLocalId);

// The lit look of the scene's meshes: the built-in lit diffuse shader's source as a shader asset, an 8 x 8
// checker texture and a material that draws the texture with the shader.
struct SampleLitLook {
    Shader* shader = nullptr;
    Texture2D* texture = nullptr;
    Material* material = nullptr;
};
SampleLitLook sampleBuilderLitLook(SampleBuilderPackage& package, int32_t& nextLocalId);

// The sky's material: the built-in sky gradient shader with its own colours.
Material* sampleBuilderSkyMaterial(SampleBuilderPackage& package, int32_t& nextLocalId);

// The built-in sprite shaders that projected sprite sets and camera-facing sprites make their materials
// with, as shader assets under their names.
void sampleBuilderSpriteShaders(SampleBuilderPackage& package, int32_t& nextLocalId,
                                DynamicArray<Shader*>& shaders);

// The shader look-up by name (global manager slot 4) over every shader the game carries, which is how the
// engine finds the shaders it makes materials for by name.
void sampleBuilderShaderLookup(SampleBuilderPackage& package, int32_t localId,
                               const DynamicArray<Shader*>& shaders);

// A mesh of the scene's own (a copy of a ready-made shape) drawn by a mesh renderer with the material.
void sampleBuilderMeshOn(Entity* entity, PrimitiveMeshShape shape, Material* material,
                         SampleBuilderPackage& package, int32_t& nextLocalId);

// A light of a type and colour on the entity.
Light* sampleBuilderLight(Entity* entity, int32_t type, const ColorRGBA& colour, float intensity,
                          SampleBuilderPackage& package, int32_t& nextLocalId);

// The built-in package's ready-made meshes and its splash pictures, drawn by code.
void sampleBuilderBuiltinMeshes(SampleBuilderPackage& builtin);
void sampleBuilderSplashPictures(SampleBuilderPackage& builtin);

// The runtime library into the runtime folder (with its configuration folder) and the two assemblies into
// the assemblies folder; then the managed runtime from the data folder, as the program starts it.
bool sampleBuilderCopyManaged(const std::string& folder);
bool sampleBuilderStartRuntime(const std::string& folder);

// The game's script classes the first scene uses. Their assets lie in the scene's dependency package (at
// local ids from 2 up, in the order they were asked for), which is loaded and set up before the scene's own
// objects are read: a script component finds its class when it is read.
class SampleScripts {
public:
    SampleScripts(ScriptManager* manager, SampleBuilderPackage& startup)
        : manager(manager), startup(startup) {}
    // The asset of the game's script class of that name, bound now so that the stored script components
    // carry its fields; the builder stops when the class cannot be found.
    ScriptAsset* asset(const char* className);
    // An entity at the origin with a script component of the class.
    Entity* director(const char* entityName, const char* className, int32_t& nextLocalId);
    const std::vector<ScriptAsset*>& assets() const { return assets_; }
    // The local id of the first script asset in the dependency package.
    static constexpr int32_t kFirstLocalId = 2;

private:
    ScriptManager* manager;
    SampleBuilderPackage& startup;
    std::vector<ScriptAsset*> assets_;
};

// The scene's text: the game's font (its shader joins the shaders), the built-in GUI font, a line of rich
// text on the screen, a text mesh in the world and the UI canvas with the HUD panel and its shaders.
FontAsset* sampleBuilderFont(SampleBuilderPackage& package, int32_t& nextLocalId,
                             DynamicArray<Shader*>& shaders);
void sampleBuilderGuiFont(SampleBuilderPackage& builtin);
void sampleBuilderScreenText(FontAsset* font, SampleBuilderPackage& package, int32_t& nextLocalId);
void sampleBuilderWorldText(FontAsset* font, SampleBuilderPackage& package, int32_t& nextLocalId);
void sampleBuilderUiShaders(SampleBuilderPackage& package, int32_t& nextLocalId,
                            DynamicArray<Shader*>& shaders);
void sampleBuilderUiPanel(SampleBuilderPackage& package, int32_t& nextLocalId);

// The scene's sound (a source on the player, the listener on the camera) and its particle fountain.
void sampleBuilderAudio(Entity* player, Entity* cameraEntity, SampleBuilderPackage& package,
                        int32_t& nextLocalId);
void sampleBuilderFountain(SampleBuilderPackage& package, int32_t& nextLocalId);
// The scene's music: a tracker module's tune on a 2D source of its own.
void sampleBuilderMusic(SampleBuilderPackage& package, int32_t& nextLocalId);
// The movie screen: a movie made by ffmpeg on a quad in the world, played in a loop by its script; false
// when the movie cannot be made.
bool sampleBuilderMovieScreen(const std::string& folder, SampleBuilderPackage& package,
                              SampleScripts& scripts, int32_t& nextLocalId);

// The folder of the data folder that the run's loopback server serves from, the bundle there, and the file
// there into which the server writes its address for the game.
inline constexpr char kSampleServedFolderName[] = "served";
inline constexpr char kSampleBannerBundleName[] = "banner.bundle";
inline constexpr char kSampleServerAddressName[] = "address.txt";

// The content bundle that the game downloads from the loopback server, holding a second scene, into the
// data folder's served/ folder; and the director whose script fetches it and loads its scene.
bool sampleBuilderBannerBundle(const std::string& folder);
void sampleBuilderBannerFetch(SampleScripts& scripts, int32_t& nextLocalId);

// The terrain's shaders among the game's shaders (the tree shader for the prototypes' materials comes
// back), and the tree prototype the terrain script plants: an entity whose renderer stays off.
void sampleBuilderTerrainShaders(SampleBuilderPackage& package, int32_t& nextLocalId,
                                 DynamicArray<Shader*>& shaders, Shader*& treeShader);
void sampleBuilderTreePrototype(Shader* treeShader, SampleBuilderPackage& package, int32_t& nextLocalId);

// The 2D physics scene (its own sprites), the ground's navigation with its walker, and the player's
// animation.
void sampleBuilderPlanarScene(SampleBuilderPackage& package, SampleScripts& scripts, int32_t& nextLocalId);
void sampleBuilderNavigation(SampleBuilderPackage& package, SampleScripts& scripts, Material* material,
                             int32_t& nextLocalId);
void sampleBuilderPlayerAnimation(Entity* player, SampleBuilderPackage& package, int32_t& nextLocalId);
// The walker's skinned figure (standing on the walker's point, facing its +z) with the animator that walks
// it, drawn with the scene look's shader in a colour of its own, and the script that drives the animator
// from the walker's navigation agent.
void sampleBuilderCharacterOn(Entity* walker, const Material& sceneLook, SampleScripts& scripts,
                              SampleBuilderPackage& package, int32_t& nextLocalId);
// The swatch: a quad drawn with a procedural material of the game's procedural package, and the director
// whose script changes the material's colour input (SampleSwatchLayout.h says where it stands and what it
// shows).
void sampleBuilderSwatch(SampleBuilderPackage& package, SampleScripts& scripts, int32_t& nextLocalId);
// The game's stored 3D physics settings (the manager of the start-up data), and the 3D physics yard in front
// of the player (SamplePhysicsLayout.h): its bodies and colliders drawn with
// the scene look's shader, and the scripts of its trigger and of its struck box.
PhysicsManager* sampleBuilderPhysicsSettings();
void sampleBuilderPhysicsYard(SampleBuilderPackage& package, SampleScripts& scripts, const Material& look,
                              int32_t& nextLocalId);

} // namespace vireo

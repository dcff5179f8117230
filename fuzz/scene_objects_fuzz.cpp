// libFuzzer entry point for the stored scene objects with their links and their load-time checks: the input
// is a package in memory (in blocks of the memory page size), mounted in the resource database of a world
// with every class the program registers, and every object of it is loaded (main thread and worker path),
// checked and woken as a scene load does, then destroyed again. Entities with their transforms (a parent
// and a child), a camera, a spot light with its cookie, a material with its shader and texture, and a mesh
// with its link and renderer: damaged objects, references to objects of the wrong class, and links that
// form cycles must be refused or read with reports, never crash, hang or recurse past the hierarchy, nor
// leave an object half-registered. The seeds are such scenes written by the package writer from live
// objects, as the sample game's builder writes its scene (without its script, which needs the managed
// runtime).
#include "FuzzSupport.h"

#include "core/containers/DynamicArray.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIdMap.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/objects/PersistentObjectProvider.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/mesh/PrimitiveMeshes.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "platform/CoreClassRegistration.h"
#include "render/Camera.h"
#include "render/lighting/Light.h"
#include "resources/PackageReader.h"
#include "resources/ResourceDatabase.h"
#include "serialize/TransferFlags.h"
#include "support/PackageWriter.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace vireo {
namespace {

// The largest input: a scene of a few dozen objects.
constexpr size_t kSceneObjectsFuzzMostBytes = 1u << 18;
// The most objects of one input that are loaded.
constexpr size_t kSceneObjectsFuzzMostObjects = 512;

// ---- seeds ----

// Writes the references the objects hold as (file index 0, local id) of the package being written.
class SceneObjectsFuzzReferences final : public PersistentObjectProvider {
public:
    Object* loadObject(int32_t) override { return nullptr; }
    Object* loadObjectFromAnyThread(int32_t) override { return nullptr; }
    bool isKnownInstance(int32_t) override { return false; }
    FileReference getFileReference(int32_t instanceId) override {
        auto found = localIds.find(instanceId);
        return found != localIds.end() ? FileReference{0, found->second} : FileReference{0, 0};
    }
    int32_t instanceIdFromFileReference(int32_t, int32_t) override { return 0; }
    void forgetInstance(int32_t, bool) override {}

    std::map<int32_t, int32_t> localIds;
};

// One scene package being built from live objects.
struct SceneObjectsFuzzScene {
    SceneObjectsFuzzReferences references;
    std::vector<std::pair<int32_t, Object*>> objects;
    int32_t nextLocalId = 1;

    Object* make(int32_t classId) {
        Object* object = produceObject(classId, 0, kMemLabelObject, kCreateRegistered);
        if (object == nullptr) {
            std::fprintf(stderr, "fuzz seeds: class %d cannot be made\n", int(classId));
            std::exit(1);
        }
        object->reset();
        references.localIds[object->getInstanceId()] = nextLocalId;
        objects.push_back({nextLocalId++, object});
        return object;
    }

    Entity* entity(const char* name, Entity* parent) {
        auto* made = static_cast<Entity*>(make(Entity::kClassId));
        made->setName(name);
        auto* transform = static_cast<Transform*>(make(Transform::kClassId));
        made->attachComponent(transform);
        if (parent != nullptr) {
            transform->setParent(static_cast<Transform*>(parent->getTransform()));
        }
        return made;
    }

    DynamicArray<uint8_t> write(bool withTypes) {
        for (const auto& [localId, object] : objects) {
            if (object->getClassId() == Entity::kClassId) {
                static_cast<Entity*>(object)->active = 1;
            }
        }
        PackageWriter writer;
        std::set<int32_t> typed;
        PersistentObjectProvider* previous = getPersistentObjectProvider();
        setPersistentObjectProvider(&references);
        for (const auto& [localId, object] : objects) {
            if (withTypes && typed.insert(object->getClassId()).second) {
                writer.addClassType(*object);
            }
            writer.addLiveObject(localId, *object, kTransferRemapReferences);
        }
        setPersistentObjectProvider(previous);
        return writer.write();
    }
};

// The scene: a root entity with a camera and a child with a spot light whose cookie is a texture, and a
// cube drawn with a material of a shader and that texture.
void sceneObjectsFuzzBuild(SceneObjectsFuzzScene& scene, bool withLight, bool withMesh) {
    Entity* root = scene.entity("Root", nullptr);
    root->attachComponent(static_cast<Component*>(scene.make(Camera::kClassId)));
    Entity* child = scene.entity("Child", root);
    auto* texture = static_cast<Texture2D*>(scene.make(Texture2D::kClassId));
    texture->resize(4, 4, kTextureFormatR8G8B8A8, false);
    if (withLight) {
        auto* light = static_cast<Light*>(scene.make(Light::kClassId));
        child->attachComponent(light);
        light->setType(kLightSpot);
        light->setCookie(texture);
    }
    if (withMesh) {
        auto* shader = static_cast<Shader*>(scene.make(Shader::kClassId));
        shader->setName("Fuzz/Plain");
        auto* material = static_cast<Material*>(scene.make(Material::kClassId));
        material->setShader(shader);
        material->setTexture(NameId("albedo").id, texture);
        Entity* cube = scene.entity("Cube", child);
        auto* mesh = static_cast<Mesh*>(scene.make(Mesh::kClassId));
        buildPrimitiveMesh(*mesh, PrimitiveMeshShape::kCube);
        auto* link = static_cast<MeshLink*>(scene.make(MeshLink::kClassId));
        auto* renderer = static_cast<UnskinnedRenderer*>(scene.make(UnskinnedRenderer::kClassId));
        cube->attachComponent(link);
        cube->attachComponent(renderer);
        link->setMeshFromObject(mesh);
        renderer->setMaterialCount(1);
        renderer->setMaterialAt(ObjectReference{material->getInstanceId()}, 0);
    }
}

// The cube's renderer slot keeps the renderer's class id but names the cube's transform, the mesh link
// beside it: the link, woken while the entity's slots load, must not take the transform for its renderer.
void sceneObjectsFuzzMislabelRendererSlot(SceneObjectsFuzzScene& scene) {
    for (const auto& [localId, object] : scene.objects) {
        if (object->getClassId() != Entity::kClassId ||
            std::strcmp(static_cast<Entity*>(object)->getName(), "Cube") != 0) {
            continue;
        }
        auto* cube = static_cast<Entity*>(object);
        Component* transform = cube->getTransform();
        for (size_t i = 0; i < cube->getComponentCount(); ++i) {
            ComponentSlot& slot = cube->getComponentSlots()[i];
            if (slot.classId == UnskinnedRenderer::kClassId) {
                slot.component.setObject(transform);
            }
        }
    }
}

void sceneObjectsFuzzWriteSeeds(FuzzSeeds& seeds) {
    const struct {
        const char* name;
        bool light;
        bool mesh;
        bool types;
    } kinds[] = {
        {"hierarchy", false, false, false},
        {"spot-light-cookie", true, false, false},
        {"mesh-material", false, true, false},
        {"whole-scene-with-types", true, true, true},
    };
    for (const auto& kind : kinds) {
        SceneObjectsFuzzScene scene;
        sceneObjectsFuzzBuild(scene, kind.light, kind.mesh);
        seeds.add(kind.name, scene.write(kind.types));
    }
    SceneObjectsFuzzScene mislabelled;
    sceneObjectsFuzzBuild(mislabelled, false, true);
    sceneObjectsFuzzMislabelRendererSlot(mislabelled);
    seeds.add("finding-renderer-slot-names-a-transform", mislabelled.write(false));
}

// ---- one input ----

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    createClassRegistry();
    createObjectEventCallbackPool();
    registerAllCoreClasses();
    runClassRegistrationCallbacks();
    initializeMessageSystem();
    runClassInitCallbacks();
    // What the classes' start made (the 2D physics world among it) is released before the leak check that
    // ends the process, as the program's shutdown releases it.
    std::atexit([] { runClassCleanupCallbacks(); });
    finalizeMessageHandlers();
    createEntityLists();
    fuzzWriteSeedsWhenAsked(sceneObjectsFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > kSceneObjectsFuzzMostBytes) {
        return 0;
    }
    const FuzzPackagePages input(data, size, kPackageMemoryPageSize);
    const uint8_t* const* blockList = input.pageList();
    ResourceDatabase* database = createResourceDatabase();
    DynamicArray<StoredObjectEntry> stored;
    DynamicArray<int32_t> batchIds;
    if (database->openPackageFromMemory("fuzz/scene", blockList, 0, uint32_t(size))) {
        database->listStoredObjects("fuzz/scene", stored);
        // Half the objects by id first (the main thread's path, each woken as it comes), then the whole
        // package as one batch (the worker's path, woken together).
        for (size_t i = 0; i < stored.size() && i < kSceneObjectsFuzzMostObjects; i += 2) {
            ObjectReference::resolve(stored[i].instanceId);
        }
        DynamicArray<int32_t> localIds;
        database->loadPackageObjects("fuzz/scene", localIds, batchIds, -1, true, nullptr);
        database->integrateAllPending();
    }
    fuzzDestroyLiveObjects(stored, batchIds);
    destroyResourceDatabase();
    return 0;
}

// Writes the sample game's data folder: the start-up data file (which is also the folder's marker) with the
// global managers and the first scene's objects (its scene settings manager and a few entities with their
// transforms, and a camera), and the package of what that scene needs first (an empty preload list).
//
//   vireo_sample_builder <data folder>

#include "core/containers/DynamicArray.h"
#include "core/entities/ComponentMessages.h"
#include "core/entities/Entity.h"
#include "core/entities/ManagerTable.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/objects/PersistentObjectProvider.h"
#include "gfx/lighting/VisibilitySceneData.h"
#include "input/InputManager.h"
#include "input/TimeManager.h"
#include "platform/ApplicationFolders.h"
#include "platform/CoreClassRegistration.h"
#include "platform/ProcessStartup.h"
#include "platform/SceneActivation.h"
#include "resources/PreloadList.h"
#include "resources/RuntimeOptions.h"
#include "resources/settings/ApplicationSettings.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "scene/Camera.h"
#include "scene/ShaderReferenceSettings.h"
#include "scene/Transform.h"
#include "serialize/TransferFlags.h"
#include "support/PackageWriter.h"

#include <cstdio>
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
        auto found = localIds.find(instanceId);
        return found != localIds.end() ? FileReference{0, found->second} : FileReference{0, 0};
    }
    int32_t instanceIdFromFileReference(int32_t, int32_t) override { return 0; }
    void forgetInstance(int32_t, bool) override {}

    std::map<int32_t, int32_t> localIds;
};

// One package: its objects in ascending local id, each with its class's type tree.
class SampleBuilderPackage {
public:
    void add(int32_t localId, Object* object) {
        references.localIds[object->getInstanceId()] = localId;
        objects.push_back({localId, object});
    }

    bool write(const std::string& path) {
        PackageWriter writer;
        std::set<int32_t> typed;
        PersistentObjectProvider* previous = getPersistentObjectProvider();
        setPersistentObjectProvider(&references);
        for (const auto& [localId, object] : objects) {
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

// An active entity with its transform at a position, under a parent's transform when one is given.
Entity* sampleBuilderEntity(const char* name, Vector3 position, Entity* parent, SampleBuilderPackage& package,
                            int32_t& nextLocalId) {
    auto* entity = static_cast<Entity*>(sampleBuilderMake(Entity::kClassId));
    entity->setName(name);
    entity->active = 1;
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
    int32_t nextLocalId = 10;
    Entity* cameraEntity =
        sampleBuilderEntity("Main Camera", Vector3{0.0f, 1.0f, -10.0f}, nullptr, startup, nextLocalId);
    // The camera looks down +z at the origin; it renders every frame (on the null device when headless).
    Object* camera = sampleBuilderMake(Camera::kClassId);
    cameraEntity->attachComponent(static_cast<Component*>(camera));
    startup.add(nextLocalId++, camera);
    sampleBuilderEntity("Ground", Vector3{0.0f, 0.0f, 0.0f}, nullptr, startup, nextLocalId);
    Entity* player = sampleBuilderEntity("Player", Vector3{0.0f, 0.5f, 0.0f}, nullptr, startup, nextLocalId);
    sampleBuilderEntity("Lantern", Vector3{0.3f, 1.2f, 0.0f}, player, startup, nextLocalId);

    // What the first scene needs before its own objects: nothing yet.
    SampleBuilderPackage shared;
    auto* preload = static_cast<PreloadList*>(sampleBuilderMake(PreloadList::kClassId));
    preload->setName("first scene");
    shared.add(1, preload);

    const std::string startupPath = folder + "/" + kStartupDataFileName;
    const std::string sharedPath = folder + "/" + kStartupDependencyPackageName;
    const bool written = startup.write(startupPath) && shared.write(sharedPath);
    if (!written) {
        std::fprintf(stderr, "vireo_sample_builder: the packages cannot be written into '%s'\n",
                     folder.c_str());
    } else {
        std::printf("vireo_sample_builder: wrote '%s' and '%s'\n", startupPath.c_str(), sharedPath.c_str());
    }

    DynamicArray<Object*> live;
    findObjectsOfClass(kObjectClassId, &live, false);
    for (Object* object : live) {
        deleteObject(object);
    }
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
    return vireo::runSampleBuilder(argv[1]);
}

// Writes the sample game's data folder: the start-up data file (which is also the folder's marker) with the
// global managers and the first scene's objects (its scene settings manager and a few entities with their
// transforms, a camera, a script that places a cube and turns the player, and a walker that a script
// sends across the ground's navigation mesh round a carving obstacle, a swatch drawn with a procedural
// material of the scene's procedural package, a yard of 3D rigid bodies and colliders; the game's shaders,
// the built-in sprite shaders among them, and the look-up that finds them by name), the package of what that
// scene needs first (an empty preload list), the built-in package with the ready-made meshes the cube
// takes its mesh from, and the managed runtime with the engine's and the game's script assemblies. It
// also writes, into the folder's served/ folder, the content bundle of the game's second scene that the
// run's loopback server serves.
//
//   vireo_sample_builder <data folder>

#include "SampleBuilder.h"
#include "gfx/direct3d/d3d11/D3D11BuiltinPrograms.h"
#include "gfx/direct3d/d3d9/D3D9BuiltinPrograms.h"

#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/ObjectReference.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "input/InputManager.h"
#include "physics/PhysicsManager.h"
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
#include "resources/BuiltinResources.h"
#include "resources/PreloadList.h"
#include "resources/RuntimeOptions.h"
#include "resources/settings/ApplicationSettings.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "scripting/ScriptAsset.h"
#include "scripting/ScriptManager.h"
#include "system/FileSystem.h"
#include "ui/screen/ScreenElements.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vireo {

namespace {

// Every global manager the start-up data does not hold yet, with its defaults: data that lacks one is
// incomplete, and the program would make it (with a warning) at each start.
void sampleBuilderRemainingManagers(SampleBuilderPackage& startup, int32_t& nextLocalId) {
    ManagerTable classes{};
    initManagerClassIds(classes);
    for (int slot = 0; slot <= kLastGlobalManagerSlot; ++slot) {
        const int32_t classId = classes.classIds[slot];
        if (classId != kNoClassId && !startup.holdsObjectOf(classId)) {
            startup.add(nextLocalId++, sampleBuilderMake(classId));
        }
    }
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
    startup.add(9, sampleBuilderPhysicsSettings());
    setManagerInTable(kManagerSlotScripts, scripts);
    if (scripts->reloadAssemblies() != kReloadSucceeded) {
        std::fprintf(stderr, "vireo_sample_builder: the script assemblies cannot be loaded\n");
        return 1;
    }
    SampleScripts gameScripts(scripts, startup);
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
    Shader* treeShader = nullptr;
    sampleBuilderTerrainShaders(startup, nextLocalId, shaders, treeShader);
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
    gameScripts.director("Director", "Spinner", nextLocalId);
    gameScripts.director("Debug Window", "DebugWindow", nextLocalId);
    // The recorded input the game replays, the same in every run.
    gameScripts.director("Input Director", "InputReplay", nextLocalId);
    sampleBuilderAudio(player, cameraEntity, startup, nextLocalId);
    sampleBuilderMusic(startup, nextLocalId);
    if (!sampleBuilderMovieScreen(folder, startup, gameScripts, nextLocalId) ||
        !sampleBuilderBannerBundle(folder)) {
        return 1;
    }
    sampleBuilderBannerFetch(gameScripts, nextLocalId);
    sampleBuilderFountain(startup, nextLocalId);
    sampleBuilderPlanarScene(startup, gameScripts, nextLocalId);
    sampleBuilderTreePrototype(treeShader, startup, nextLocalId);
    sampleBuilderPlayerAnimation(player, startup, nextLocalId);
    sampleBuilderNavigation(startup, gameScripts, look.material, nextLocalId);
    sampleBuilderSwatch(startup, gameScripts, nextLocalId);
    sampleBuilderPhysicsYard(startup, gameScripts, *look.material, nextLocalId);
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
    int32_t scriptLocalId = SampleScripts::kFirstLocalId;
    for (ScriptAsset* script : gameScripts.assets()) {
        shared.add(scriptLocalId++, script);
    }

    sampleBuilderRemainingManagers(startup, nextLocalId);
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
        std::printf("vireo_sample_builder: wrote '%s' and '%s'\n",
                    toWorkingFolderRelativePath(startupPath).c_str(),
                    toWorkingFolderRelativePath(sharedPath).c_str());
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
    // The stored built-in shader sources carry the Direct3D 11 and Direct3D 9 programs beside the GLSL ones.
    vireo::installD3D11BuiltinPrograms();
    vireo::installD3D9BuiltinPrograms();
    return vireo::runSampleBuilder(text);
}

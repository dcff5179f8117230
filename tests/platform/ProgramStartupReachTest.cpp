// What the program's own start-up reaches: the engine is started in this process through the stages that
// runApplication runs (headless, the shell's service tables, the engine on the sample game's data folder,
// the hidden window, graphics on the null device, the start-up data), with no class registered or service
// installed by the test. Then every class that the engine's sources declare a class id for is registered,
// the services installed at start-up are there (the built-in textures, the lightmap table's class, the
// capture passes' runner, the script runtime's loader), and the sample game's frames keep them and reach
// them. The built-in textures are in the shaders' built-in bindings, a texture unit that a material leaves
// unset binds the default texture of its dimension, the sample game's shader has its own parsed form, and
// the devices' program factory and the Direct3D devices' shader back ends are installed. (The scripts' own
// reach, the bindings registered when the runtime starts and a script's image event on its camera, is shown
// where the runtime runs: the start-up process tests and tests/scripting.)
#include "animation/animator/HumanBoneTables.h"
#include "animation/avatar/AvatarBuilder.h"
#include "animation/avatar/HumanBoneCatalogue.h"
#include "animation/avatar/HumanChannelNames.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/clips/ScriptBindingRoute.h"
#include "animation/humanoid/HumanoidRig.h"
#include "core/cmdline/CommandLine.h"
#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/startup/StartupCallbacks.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/mesh/BlendShapeBinding.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "gfx/shaders/CapturePasses.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/Shader.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"
#include "gfx/textures/BuiltinTextures.h"
#include "gfx/textures/LightmapTable.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/Texture2D.h"
#include "host/HostTestSupport.h"
#include "host/Window.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/lowlevel/SmallBlockAllocator.h"
#include "physics-sdk/objects/GeometryUtility.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics/CharacterMover.h"
#include "physics/ClothComponent.h"
#include "physics/PhysicsModule.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "platform/CommandLineOptions.h"
#include "platform/EngineStages.h"
#include "platform/FrameFunction.h"
#include "platform/MainWindow.h"
#include "platform/ProceduralTextureHooks.h"
#include "platform/SceneActivation.h"
#include "platform/ScreenManager.h"
#include "platform/ShellServices.h"
#include "platform/Startup.h"
#include "proctex/engine/ProceduralTextureService.h"
#include "render/BuiltinTextureBindings.h"
#include "render/Camera.h"
#include "render/CaptureTextures.h"
#include "render/Renderer.h"
#include "render/RendererAnimationBindings.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "resources/BackgroundLoader.h"
#include "resources/SceneLoadOperation.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptEnabledBinding.h"
#include "support/ObjectStreams.h"
#include "system/ShellState.h"
#include "world/AnimationBindingRegistry.h"
#include "world/components/ObjectDestruction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace vireo {

namespace {

namespace fs = std::filesystem;

constexpr int kProgramReachFrames = 5;

// Every class id the engine's headers declare for their class (`static constexpr int32_t kClassId = N;`),
// with the header that declares it.
std::map<int32_t, std::string> programReachDeclaredClassIds() {
    static const std::regex declaration(R"(static\s+constexpr\s+int32_t\s+kClassId\s*=\s*(\d+)\s*;)");
    std::map<int32_t, std::string> ids;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(VIREO_SOURCE_TREE_PATH)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h") {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator it(source.begin(), source.end(), declaration), end; it != end; ++it) {
            ids[std::stoi((*it)[1].str())] = fs::relative(entry.path(), VIREO_SOURCE_TREE_PATH).string();
        }
    }
    return ids;
}

// The first live camera, or null.
Camera* programReachFindCamera() {
    DynamicArray<int32_t> ids(kMemLabelObjectList);
    findInstanceIdsOfClass(Camera::kClassId, &ids, true);
    return ids.empty() ? nullptr : static_cast<Camera*>(findObjectByInstanceId(ids[0]));
}

} // namespace

class ProgramStartupReachTest : public testing::Test {
protected:
    void SetUp() override {
        m_data = m_scratch / "vireo_content";
        const std::string build = std::string(VIREO_SAMPLE_BUILDER_PATH) + " " + m_data + " > /dev/null";
        ASSERT_EQ(std::system(build.c_str()), 0);
        ASSERT_NO_FATAL_FAILURE(startProgramHeadless());
    }
    void TearDown() override {
        if (!m_shutDown && areCoreSystemsInitialized()) {
            shutdownEngineSystems();
        }
        if (m_window != nullptr) {
            destroyHeadlessWindow(m_window);
        }
        host::closeWindowSystem();
    }

    // The start-up sequence's steps of a headless run, in its order.
    void startProgramHeadless() {
        runStartupCallbacks();
        g_shellState = ShellState{};
        g_shellState.defaultLogFileName = kDefaultLogFileName;
        g_shellState.runtimeFolderName = kRuntimeFolderName;
        installShellServiceTables();
        static const char* const kArguments[] = {"vireo", "-nographic"};
        parseCommandLine(2, kArguments);
        ASSERT_TRUE(applyCommandLineOptions());
        ASSERT_TRUE(g_shellState.headless);
        ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
        ASSERT_TRUE(initializeEngineWithDataFolder(String(m_data.c_str()), String(m_data.c_str())));
        ASSERT_NE(registerMainWindowClass(kMainWindowClassName, &mainWindowProc, kMainWindowClassStyle), 0);
        getGraphicsStartupSettings().requestedRendererType = kRendererNull;
        m_window = createHeadlessWindow(u"vireo");
        ASSERT_NE(m_window, nullptr);
        ASSERT_TRUE(getScreenManager()->attachWindow(m_window->window));
        ASSERT_TRUE(startGraphics());
        getGraphicsDevice()->setScreenSize(kMainWindowInitialWidth, kMainWindowInitialHeight);
        ASSERT_TRUE(loadStartupData());
        g_shellState.playerActive = true;
    }

    void runFrames(int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(runFrame(true, true, nullptr));
        }
    }

    HostTestScratch m_scratch;
    std::string m_data;
    HeadlessWindowHolder* m_window = nullptr;
    bool m_shutDown = false;
};

TEST_F(ProgramStartupReachTest, EveryClassTheSourcesDeclareIsRegisteredByTheProgramsOwnClassTable) {
    const std::map<int32_t, std::string> declared = programReachDeclaredClassIds();
    // The scan found the engine's classes (a wrong folder would make every check below vacuous).
    ASSERT_GT(declared.size(), 60u);
    for (const auto& [id, header] : declared) {
        const ClassRecord* record = findClassRecord(id);
        EXPECT_NE(record, nullptr) << "class " << id << " of " << header
                                   << " has a class id but the program never registers it";
        if (record != nullptr && record->factory != nullptr && !record->isAbstract) {
            EXPECT_TRUE(isDerivedFrom(id, kObjectClassId)) << id;
        }
    }
    // The scene's lightmap table can be made.
    Object* table = produceObject(LightmapTable::kClassId, 0, kMemLabelObject, kCreateRegistered);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getClassId(), LightmapTable::kClassId);
    destroyObject(table);
}

TEST_F(ProgramStartupReachTest, TheStartUpServicesAreInstalledAndTheSampleFramesKeepAndReachThem) {
    // The built-in textures exist once graphics has started: the lights' fall-backs and the scripts'
    // white and black textures.
    Texture2D* white = getBuiltinWhiteTexture();
    ASSERT_NE(white, nullptr);
    ASSERT_NE(getBuiltinBlackTexture(), nullptr);
    EXPECT_NE(getBuiltinAttenuationTexture(), nullptr);
    EXPECT_NE(getBuiltinFalloffTexture(), nullptr);
    EXPECT_NE(getDefaultTextureForDimension(kTextureDimension2D), nullptr);
    TextureId black = 0;
    getBlackTextureId(black);
    EXPECT_NE(black, 0u);
    const int32_t whiteId = white->getInstanceId();

    // The script side's services: the runtime's loader, which registers the bindings and installs the
    // shell's table for them as the runtime starts.
    EXPECT_NE(getShellServices().loadScriptRuntime, nullptr);

    // The frames of the sample game keep the built-in textures (the unused-asset collection and the
    // scene's activation leave them).
    ASSERT_NO_FATAL_FAILURE(runFrames(kProgramReachFrames));
    EXPECT_EQ(getBuiltinWhiteTexture(), white);
    EXPECT_EQ(findObjectByInstanceId(whiteId), white);

    // Capture passes copy the screen through the render layer's runner. A capture run while the sample's
    // camera renders takes nothing on the null device, which has no render targets, and the frame after it
    // leaves nothing lent.
    EXPECT_EQ(getCapturePassRunner(), &runScreenCapturePass);
    Camera* camera = programReachFindCamera();
    ASSERT_NE(camera, nullptr);
    RenderTargetPool* pool = getRenderTargetPool();
    ASSERT_NE(pool, nullptr);
    const int32_t lent = pool->getUsedCount();
    getQueuedRenderableRegistry()->setCurrentCamera(camera);
    runCapturePass(-1);
    getQueuedRenderableRegistry()->setCurrentCamera(nullptr);
    ASSERT_NO_FATAL_FAILURE(runFrames(1));
    EXPECT_EQ(pool->getUsedCount(), lent);
}

// The procedural texture service is made by its class's after-graphics callback; the frame, the scene loads
// and the background loader reach it through their hooks (a scene load begins a new load epoch).
TEST_F(ProgramStartupReachTest, TheProceduralTextureServiceAndItsHooksAreInstalledAtStartUp) {
    ProceduralTextureService* service = getProceduralTextureService();
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->getWorker().isRunning());
    EXPECT_EQ(getShellServices().updateProceduralTextures, &updateProceduralTexturesOfFrame);
    const SceneLoadServices& scene = getSceneLoadServices();
    ASSERT_NE(scene.beginProceduralLoad, nullptr);
    EXPECT_NE(scene.finishProceduralWork, nullptr);
    EXPECT_NE(getBackgroundLoaderServices().hasUnfinishedProceduralWork, nullptr);
    EXPECT_EQ(getBackgroundLoaderServices().stepProceduralWork, &updateProceduralTexturesOfFrame);
    const int32_t epoch = service->getLoadEpoch();
    scene.beginProceduralLoad();
    EXPECT_EQ(service->getLoadEpoch(), epoch + 1);
    EXPECT_FALSE(getBackgroundLoaderServices().hasUnfinishedProceduralWork());
}

TEST_F(ProgramStartupReachTest, TheAnimationBindingRegistryAndItsRoutesAreInstalled) {
    AnimationBindingRegistry* registry = getAnimationBindingRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_NE(registry->findCustomBinding(SkinningRenderer::kClassId, kBlendShapeBindingKind), nullptr);
    EXPECT_NE(registry->findCustomBinding(ScriptComponent::kClassId, kScriptEnabledBindingKind), nullptr);
    EXPECT_NE(registry->findCustomBinding(Renderer::kClassId, kRendererBindingMaterialSlots), nullptr);
    EXPECT_NE(registry->findCustomBinding(Renderer::kClassId, kRendererBindingMaterialProperties), nullptr);
    EXPECT_EQ(getScriptBindingRoute(), &getAnimationScriptBindingRoute());
    const HookList& hooks = getGlobalHookLists()[kHookListAnimation];
    EXPECT_NE(std::find(std::begin(hooks.functions), std::end(hooks.functions), &clearScriptFieldTables),
              std::end(hooks.functions));
}

// The avatar's class initialisation builds the human bone and dof name lists that scripts read.
TEST_F(ProgramStartupReachTest, TheHumanNameListsAreBuiltAtStartUp) {
    EXPECT_EQ(copyBoneNameList().size(), static_cast<size_t>(kHumanBoneCount));
    EXPECT_EQ(copyDofNameList().size(), static_cast<size_t>(kHumanDofCount));
}

// The avatar's class initialisation builds the human channel tables the curve bindings match by, and the
// animation module's registration gives the avatar builder the humanoid rig set-up.
TEST_F(ProgramStartupReachTest, TheHumanChannelTablesAndTheRigSetUpAreInstalledAtStartUp) {
    ASSERT_NE(getHumanChannelName(kHumanChannelFirstBodyValue), nullptr);
    EXPECT_STREQ(getHumanChannelName(kHumanChannelFirstBodyValue), bodyDofNameText(0));
    EXPECT_EQ(getAvatarHumanSetUp(), &setUpHumanFromPose);
}

// The clip's class initialisation registers its older field names: a clip stored with the compression
// flag under its older name reads the flag.
TEST_F(ProgramStartupReachTest, AClipStoredUnderTheOlderCompressionFieldNameKeepsItsFlag) {
    AnimationClipAsset original(kMemLabelDefault, kCreateRegistered);
    original.compressedRotations = true;
    const DynamicArray<uint8_t> stored = writeObjectStream(original, 0);
    TypeTree tree;
    generateTypeTree(original, tree, 0);
    TypeTreeNode* flag = findTypeTreeNodeByPath(tree, "compressed");
    ASSERT_NE(flag, nullptr);
    flag->fieldName = "isCompressed";
    AnimationClipAsset loaded(kMemLabelDefault, kCreateRegistered);
    readObjectConverting(loaded, tree, stored);
    EXPECT_TRUE(loaded.compressedRotations);
}

TEST_F(ProgramStartupReachTest, TheBuiltinTexturesAreTheShadersBuiltinBindings) {
    Texture2D* white = getBuiltinWhiteTexture();
    ASSERT_NE(white, nullptr);
    ASSERT_NE(white->textureId, 0);
    struct BuiltinName {
        const char* texture;
        const char* texelSize;
        Texture* expected;
    };
    const BuiltinName kNames[] = {
        {"vr_WhiteTexture", "vr_WhiteTextureParams", white},
        {"vr_BlackTexture", "vr_BlackTextureParams", getBuiltinBlackTexture()},
        {"vr_RampTexture", "vr_RampTextureParams", getBuiltinRampTexture()},
        {"vr_RandomRotationTexture", "vr_NoiseParams", getBuiltinRandomRotationTexture()},
    };
    for (const BuiltinName& name : kNames) {
        ASSERT_NE(name.expected, nullptr) << name.texture;
        int32_t status = -1;
        TextureBinding* binding = findTextureBinding(nullptr, NameId(name.texture).id, 5, status);
        EXPECT_EQ(status, kPropertyFromBuiltin) << name.texture;
        EXPECT_EQ(binding->textureId, name.expected->textureId) << name.texture;
        EXPECT_EQ(binding->dimension, name.expected->getDimension()) << name.texture;
        const PropertyVector* texel = lookupVectorProperty(nullptr, NameId(name.texelSize).id, status);
        EXPECT_EQ(status, kPropertyFromBuiltin) << name.texelSize;
        EXPECT_FLOAT_EQ(texel->x, 1.0f / static_cast<float>(name.expected->getWidth())) << name.texelSize;
        EXPECT_FLOAT_EQ(texel->w, static_cast<float>(name.expected->getHeight())) << name.texelSize;
    }
}

TEST_F(ProgramStartupReachTest, AMaterialOfTheSampleShaderBindsTheDefaultTextureWhereItSetsNone) {
    Shader* shader = findShaderByNameForMaterials("Vireo/Lit Diffuse");
    ASSERT_NE(shader, nullptr);
    // The shader's own compile is its parsed form (no source is installed for it).
    ParsedShader* parsed = getShaderParsedForm(shader);
    ASSERT_NE(parsed, nullptr);
    EXPECT_NE(parsed, getDefaultParsedShader());
    Material* material = Material::createForShader(shader, 0);
    ASSERT_NE(material, nullptr);
    material->buildPropertySheet();
    ASSERT_NE(material->propertySheet, nullptr);
    TextureBinding* albedo = material->propertySheet->findTextureBinding(NameId("albedo").id);
    ASSERT_NE(albedo, nullptr);
    TextureUnitRecord unit;
    albedo->fillUnitState(0, -1, material->propertySheet, unit);
    Texture* grey = getDefaultTextureForDimension(kTextureDimension2D);
    ASSERT_NE(grey, nullptr);
    EXPECT_NE(grey->textureId, 0);
    EXPECT_EQ(unit.textureId, grey->textureId);
    EXPECT_EQ(unit.flags & 0xFu, static_cast<uint32_t>(kTextureDimension2D));
    destroyObject(material);
}

// A texture stage looks its texture up in any dimension; where the material sets none that look-up ends at
// the default binding of any dimension, which must bind the 2D default too. It used to bind no texture, and
// the device kept whatever texture the unit held from the draw before (the sample's sparks showed the
// movie screen's picture).
TEST_F(ProgramStartupReachTest, AStageThatLooksUpAnUnsetTextureInAnyDimensionBindsThe2DDefault) {
    Shader* shader = findShaderByNameForMaterials("Vireo/Lit Diffuse");
    ASSERT_NE(shader, nullptr);
    Material* material = Material::createForShader(shader, 0);
    ASSERT_NE(material, nullptr);
    material->buildPropertySheet();
    ASSERT_NE(material->propertySheet, nullptr);
    int32_t status = -1;
    TextureBinding* binding = findTextureBinding(material->propertySheet, NameId("albedo").id,
                                                 TextureBinding::kTextureDimensionAnyCode, status);
    EXPECT_EQ(status, kPropertyFromDefault);
    TextureUnitRecord unit;
    binding->fillUnitState(0, -1, material->propertySheet, unit);
    Texture* grey = getDefaultTextureForDimension(kTextureDimension2D);
    ASSERT_NE(grey, nullptr);
    EXPECT_NE(grey->textureId, 0);
    EXPECT_EQ(unit.textureId, grey->textureId);
    EXPECT_EQ(unit.flags & 0xFu, static_cast<uint32_t>(kTextureDimension2D));
    destroyObject(material);
}

TEST_F(ProgramStartupReachTest, TheDevicesMakeProgramsThroughTheShadersProgramFactory) {
    EXPECT_EQ(getGpuProgramFactory(), &createGpuProgramFromSource);
    // The null device's back end takes every program text.
    GpuProgram* program = getGraphicsDevice()->createProgramFromSource(String("#glsl\nvoid main() {}"), 0);
    ASSERT_NE(program, nullptr);
    getGraphicsDevice()->destroyShaderProgram(program);
}

TEST_F(ProgramStartupReachTest, TheDirect3DDevicesHaveTheirShaderBackEndsFromStartUp) {
    // The back ends are looked up by the device's renderer type: the running device asks as each type.
    GraphicsDevice* device = getGraphicsDevice();
    ASSERT_NE(device, nullptr);
    const RendererType own = device->rendererType;
    for (RendererType type : {kRendererDirect3D9, kRendererDirect3D11}) {
        device->rendererType = type;
        EXPECT_NE(getShaderProgramBackEnd(device), nullptr) << "renderer type " << static_cast<int>(type);
    }
    device->rendererType = own;
}

TEST_F(ProgramStartupReachTest, ThePhysicsSdkRunsFromStartUpToShutdown) {
    // The physics module's class initialisation created the SDK root, the cooking level and the low-level
    // layer.
    ASSERT_NE(getEnginePhysicsSdk(), nullptr);
    EXPECT_EQ(physicssdk::getPhysicsSdk(), getEnginePhysicsSdk());
    EXPECT_NE(physicssdk::findPhysicsServices(), nullptr);
    EXPECT_TRUE(physicssdk::isCookingStarted());
    EXPECT_EQ(physicssdk::getCookingLevelCount(), 1);
    // The low-level layer started with it: its small-block allocator exists.
    EXPECT_NE(physicssdk::smallBlockPoolFor(16), nullptr);
    // The root is the SDK core, and its creation filled the parameter table; the module's start-up then
    // set parameter 98 to 0.
    EXPECT_EQ(physicssdk::getSdkCore(), getEnginePhysicsSdk());
    EXPECT_EQ(getEnginePhysicsSdk()->getParameter(physicssdk::kSdkParameterJointCollision), 1.0f);
    EXPECT_GE(physicssdk::getSdkParameterTable().changeCount, 2u);
    EXPECT_EQ(getEnginePhysicsSdk()->getParameter(kPhysicsStartupParameter), 0.0f);
    // Its start-up filled the shell's five physics frame hooks and added the scene-unload hook.
    for (int slot :
         {kFrameHookPhysicsSimulate, kFrameHookPhysicsAfterFixedLoop, kFrameHookPhysicsBeforeFixedLoop,
          kFrameHookPhysicsAfterParticles, kFrameHookPhysicsFirstFixedStep}) {
        EXPECT_NE(getFrameHookTable().hooks[slot], nullptr) << "slot " << slot;
    }
    const HookList& sceneUnloaded = getGlobalHookLists().sceneUnloaded;
    EXPECT_NE(std::find(std::begin(sceneUnloaded.functions), std::end(sceneUnloaded.functions),
                        &onSceneObjectsUnloaded),
              std::end(sceneUnloaded.functions));
    // The cloth components' class start-up put the cloth random reseed on the scene-loaded hooks.
    const HookList& sceneLoaded = getGlobalHookLists().sceneLoaded;
    EXPECT_NE(
        std::find(std::begin(sceneLoaded.functions), std::end(sceneLoaded.functions), &reseedClothRandom),
        std::end(sceneLoaded.functions));
    // The character controllers sweep through the geometry entries' query object.
    EXPECT_EQ(physicssdk::getSdkRootSlot(), physicssdk::getGeometrySweepQueries());
    // The character movers' controller manager was made with the scenes.
    EXPECT_NE(getMoverControllerManager(), nullptr);
    // The module made its two scenes: the main one and the holder of inactive bodies.
    ASSERT_NE(getMainPhysicsScene(), nullptr);
    ASSERT_NE(getInactiveBodyScene(), nullptr);
    EXPECT_NE(getMainPhysicsScene(), getInactiveBodyScene());
    EXPECT_EQ(getEnginePhysicsSdk()->getSceneCount(), 2u);
    ASSERT_NO_FATAL_FAILURE(runFrames(1));
    shutdownEngineSystems();
    m_shutDown = true;
    EXPECT_EQ(getMainPhysicsScene(), nullptr);
    EXPECT_EQ(getInactiveBodyScene(), nullptr);
    EXPECT_EQ(getMoverControllerManager(), nullptr);
    EXPECT_EQ(getEnginePhysicsSdk(), nullptr);
    EXPECT_EQ(physicssdk::getPhysicsSdk(), nullptr);
    EXPECT_EQ(physicssdk::findPhysicsServices(), nullptr);
    EXPECT_EQ(physicssdk::getCookingLevelCount(), 0);
    EXPECT_EQ(physicssdk::smallBlockPoolFor(16), nullptr);
}

TEST_F(ProgramStartupReachTest, ShutdownReleasesTheBuiltinTextures) {
    ASSERT_NE(getBuiltinWhiteTexture(), nullptr);
    const int32_t whiteRecord = builtinPropertyIndex(NameId("vr_WhiteTexture").id);
    ASSERT_NE(getShaderBuiltinValues().textures[whiteRecord].textureId, 0);
    shutdownEngineSystems();
    m_shutDown = true;
    EXPECT_EQ(getBuiltinWhiteTexture(), nullptr);
    EXPECT_EQ(getBuiltinBlackTexture(), nullptr);
    // The built-in bindings no longer name the device textures that went.
    EXPECT_EQ(getShaderBuiltinValues().textures[whiteRecord].textureId, 0);
}

} // namespace vireo

// Frames per second of the full render of the lighting benchmark's scene on llvmpipe (desktop OpenGL on
// Mesa, headless, into a 1280 x 720 framebuffer object): one camera over a 100 x 100 grid of 10,000 cubes
// drawn with the built-in lit shader, 64 lights (point and spot lights spread through the view and around
// it, one directional light with soft shadows in four splits over 150 units), rendered by the camera
// registry as a frame of the program renders it (culling, light assignment, the queue, the shadow maps and
// every draw of the forward path) and finished on the driver. The counter framesPerSecond is the whole
// render's rate; drawCalls is the device's count of one frame.
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/threads/ThreadId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/mesh/PrimitiveMeshes.h"
#include "gfx/opengl/GlFunctionTable.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/shaders/devices/OpenGLShaderBackEnds.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "gfx/textures/Texture2D.h"
#include "host/Window.h"
#include "platform/GlBootstrap.h"
#include "render/Camera.h"
#include "render/CameraRendering.h"
#include "render/RenderPaths.h"
#include "render/Renderer.h"
#include "render/lighting/Light.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "render/lighting/SceneRenderSettings.h"
#include "render/lighting/SkyDrawing.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "world/EnableableComponent.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include "LightingBenchScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace vireo {
namespace {

constexpr int32_t kLitSceneWidth = 1280;
constexpr int32_t kLitSceneHeight = 720;
constexpr uint32_t kGlFramebuffer = 0x8D40;
constexpr uint32_t kGlRenderbuffer = 0x8D41;
constexpr uint32_t kGlColorAttachment0 = 0x8CE0;
constexpr uint32_t kGlDepthStencilAttachment = 0x821A;
constexpr uint32_t kGlRgba8 = 0x8058;
constexpr uint32_t kGlDepth24Stencil8 = 0x88F0;

// The desktop OpenGL device on the headless probe context, drawing into a framebuffer object of its own
// as its back buffer; null when Mesa gives no context.
GraphicsDevice* litSceneDevice() {
    if (!host::openWindowSystem(host::WindowSystemKind::Headless)) {
        return nullptr;
    }
    setGlProbeContextCreator(&createGlProbeContext);
    GraphicsDevice* device = createOpenGLGraphicsDevice();
    if (device == nullptr) {
        return nullptr;
    }
    const GlFunctionTable& gl = getGlFunctionTable();
    uint32_t renderbuffers[2] = {};
    uint32_t framebuffer = 0;
    gl.genRenderbuffers(2, renderbuffers);
    gl.bindRenderbuffer(kGlRenderbuffer, renderbuffers[0]);
    gl.renderbufferStorage(kGlRenderbuffer, kGlRgba8, kLitSceneWidth, kLitSceneHeight);
    gl.bindRenderbuffer(kGlRenderbuffer, renderbuffers[1]);
    gl.renderbufferStorage(kGlRenderbuffer, kGlDepth24Stencil8, kLitSceneWidth, kLitSceneHeight);
    gl.genFramebuffers(1, &framebuffer);
    gl.bindFramebuffer(kGlFramebuffer, framebuffer);
    gl.framebufferRenderbuffer(kGlFramebuffer, kGlColorAttachment0, kGlRenderbuffer, renderbuffers[0]);
    gl.framebufferRenderbuffer(kGlFramebuffer, kGlDepthStencilAttachment, kGlRenderbuffer, renderbuffers[1]);
    setGlBackBufferFramebuffer(framebuffer);
    device->setScreenSize(kLitSceneWidth, kLitSceneHeight);
    device->setViewport(0, 0, kLitSceneWidth, kLitSceneHeight);
    return device;
}

void litSceneRegisterClasses() {
    lightingBenchRegisterSceneClasses();
    registerSceneRenderSettingsClassRecord();
    registerTexture2DClass();
    registerRenderTargetTextureClass();
    registerSkyMaterialOverrideClass();
    registerMeshClass();
    registerMeshLinkClassCallbacks();
    registerUnskinnedRendererClassCallbacks();
    runClassRegistrationCallbacks();
    initializeMessageSystem();
    lightingBenchRegisterSceneHandlers();
    registerUnskinnedRendererMessageHandlers();
    registerMeshLinkMessageHandlers();
    finalizeMessageHandlers();
}

// The quality level's shadows on, soft, four splits over 150 units; the scene's ambient light dim.
void litSceneSettings() {
    setManagerInTable(kManagerSlotQualityLevels,
                      produceObject(GraphicsQualityLevels::kClassId, 0, kMemLabelObject, kCreateRegistered));
    QualityLevel* level = getGraphicsQualityLevels()->currentLevel();
    level->shadowQuality = 2;
    level->shadowSplitCount = 4;
    level->shadowRange = 150.0f;
    auto* settings = static_cast<SceneRenderSettings*>(
        produceObject(SceneRenderSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
    settings->reset();
    settings->ambientColor = {0.2f, 0.2f, 0.2f, 1.0f};
    setManagerInTable(kManagerSlotSceneRender, settings);
}

// A white lit material over a 2 x 2 texture.
Material* litSceneMaterial() {
    Shader* shader = getLitShader();
    if (shader == nullptr) {
        return nullptr;
    }
    auto* texture =
        static_cast<Texture2D*>(produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
    texture->reset();
    texture->resize(2, 2, kTextureFormatR8G8B8A8, false);
    ColorRGBA32 white[4] = {
        {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    texture->setPixels32(0, white, 4);
    texture->uploadToDevice(true);
    Material* material = Material::createForShader(shader, 0);
    material->setTexture(NameId("albedo").id, texture);
    return material;
}

// The grid of the lighting benchmark: 100 x 100 unit cubes ahead of the camera, wider than the view, all
// drawing one mesh.
bool litSceneCubes(Material* material) {
    auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
    if (!buildPrimitiveMesh(*mesh, PrimitiveMeshShape::kCube)) {
        return false;
    }
    for (int i = 0; i < kLightingBenchRendererCount; ++i) {
        Entity* entity = lightingBenchEntity(lightingBenchBoxCenter(i));
        auto* link =
            static_cast<MeshLink*>(produceObject(MeshLink::kClassId, 0, kMemLabelObject, kCreateRegistered));
        link->reset();
        auto* renderer = static_cast<UnskinnedRenderer*>(
            produceObject(UnskinnedRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
        renderer->reset();
        entity->attachComponent(link);
        entity->attachComponent(renderer);
        link->setMeshFromObject(mesh);
        renderer->setMaterialCount(1);
        renderer->setMaterialAt(ObjectReference{material->getInstanceId()}, 0);
    }
    return true;
}

// The scene on the device; false when the device or the lit shader cannot be had.
bool litSceneBuild() {
    setMainThreadId(currentThreadId());
    initializeThreadAllocators();
    GraphicsDevice* device = litSceneDevice();
    if (device == nullptr) {
        return false;
    }
    setGraphicsDevice(device);
    installOpenGLShaderBackEnds();
    createClassRegistry();
    createObjectEventCallbackPool();
    litSceneRegisterClasses();
    createEntityLists();
    startRenderLoop();
    createLightList();
    getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, static_cast<float>(kLitSceneWidth),
                                                 static_cast<float>(kLitSceneHeight)};
    setProjectRenderPath(kRenderPathForward);
    litSceneSettings();
    Material* material = litSceneMaterial();
    if (material == nullptr || !litSceneCubes(material)) {
        return false;
    }
    lightingBenchLights();
    lightingBenchCamera()->setClearMode(kClearToColor);
    return true;
}

// One frame of the program's: every screen camera culled and rendered, finished on the driver.
void litSceneFrame(GraphicsDevice& device) {
    device.beginFrame();
    renderScreenCameras();
    device.endFrame();
    device.finishRendering();
}

void BM_LitSceneFramesPerSecondOnLlvmpipe(benchmark::State& state) {
    static const bool built = litSceneBuild();
    GraphicsDevice* device = getGraphicsDevice();
    if (!built || device == nullptr) {
        state.SkipWithError("no OpenGL device or no lit shader");
        return;
    }
    // The first frame makes the shadow maps, the programs and the device's buffers.
    litSceneFrame(*device);
    const int32_t drawsBefore = device->getFrameStats().drawCalls;
    device->beginFrameStats();
    litSceneFrame(*device);
    device->endFrameStats();
    const double drawCalls = static_cast<double>(device->getFrameStats().drawCalls - drawsBefore);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        litSceneFrame(*device);
        const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += frame;
        state.SetIterationTime(frame);
    }
    state.counters["framesPerSecond"] =
        seconds > 0.0 ? static_cast<double>(state.iterations()) / seconds : 0.0;
    state.counters["drawCalls"] = drawCalls;
}
BENCHMARK(BM_LitSceneFramesPerSecondOnLlvmpipe)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();

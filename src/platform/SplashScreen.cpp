/*
 * Shows the start-up splash in one of two ways, both timed from one start value read through
 * splashNow. The drawn way paints full frames of pictures and later a fading veil over ordinary
 * frames; drawSplashScreen does both, and does nothing when the scene splash is chosen. The scene
 * way runs in steps: createSplashScene records an entity, updateSplashScene builds the quads and
 * starts the time once, and a later call destroys the objects and loads the first scene.
 * installSplashServices hands these functions to the shell.
 */
#include "platform/SplashScreen.h"

#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "core/objects/ObjectReference.h"
#include "core/time/Clock.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/SplashPictures.h"
#include "gfx/textures/Texture2D.h"
#include "math/Vector.h"
#include "platform/DevicePluginSplash.h"
#include "platform/SceneActivation.h"
#include "platform/ScreenDrawing.h"
#include "platform/ScreenManager.h"
#include "platform/ShellServices.h"
#include "render/Camera.h"
#include "render/CameraRendering.h"
#include "render/Renderer.h"
#include "resources/BuiltinResources.h"
#include "resources/RuntimeOptions.h"
#include "world/Transform.h"
#include "world/components/ComponentAddition.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/Entity.h"

#include <algorithm>

namespace vireo {

// The offsets are subtracted, so a negative one lies below the centre. On an 800 by 600 screen the
// centre is (400, 300): the emblem starts at (368, 212), the rules at y 288 and 332, and the title
// between them at y 296.
const SplashPlacement kSplashPlacements[kSplashPlacementCount] = {
    {kSplashEmblem, 32.0f, 88.0f},
    {kSplashRule, 64.0f, 12.0f},
    {kSplashTitle, 64.0f, 4.0f},
    {kSplashRule, 64.0f, -32.0f},
};

namespace {

// Every clear flag: colour, depth and stencil.
constexpr uint32_t kSplashClearFlags = 7;
// The two pictures of the scene splash and their places in front of the camera.
constexpr int kSplashScenePictures[2] = {kSplashEmblem, kSplashTitle};
// Distance along the local z axis of the splash entity, used while a quad is briefly its child.
constexpr float kSplashSceneDepth = 2.0f;
constexpr ColorRGBA kSplashSceneBackground{kSplashSceneGrey, kSplashSceneGrey, kSplashSceneGrey, 0.0f};

// Null means real time; splashNow makes the choice at each reading.
double (*g_splashClock)() = nullptr;
// Shared by the drawn and the scene splash: startSplashTimer sets it for the first,
// updateSplashScene for the second.
double g_splashStart = 0.0;
// The scene splash: its camera entity, whether it started, and the quads it made.
int32_t g_splashEntityId = 0;
bool g_splashStarted = false;
// Instance ids instead of pointers, so that a quad destroyed elsewhere is noticed when its id is
// resolved.
int32_t g_splashQuadIds[2] = {0, 0};
int g_splashQuadCount = 0;

double splashNow() {
    return g_splashClock != nullptr ? g_splashClock() : getRealtimeSeconds();
}

// The four pictures from the built-in index, in the order of kSplashPictures; false when one is missing.
bool splashFindPictures(Texture2D* pictures[kSplashPictureCount]) {
    BuiltinResourceIndex* index = getBuiltinResourceIndex();
    if (index == nullptr) {
        return false;
    }
    // On a missing picture the array is left partly filled, so callers must not use it after
    // false.
    for (int i = 0; i < kSplashPictureCount; ++i) {
        pictures[i] = static_cast<Texture2D*>(index->find(Texture2D::kClassId, kSplashPictures[i].name));
        if (pictures[i] == nullptr) {
            return false;
        }
    }
    return true;
}

Rect splashPictureRect(const Texture2D& picture, float x, float y) {
    return Rect{x, y, static_cast<float>(picture.getWidth()), static_cast<float>(picture.getHeight())};
}

// The veil's alpha falls from 1 to 0 over its duration. At 0.125 of 0.5 seconds t is 0.25, the
// blend weight 0.15625 and alpha about 0.84. A negative elapsed time is clamped and leaves the
// veil opaque.
void splashDrawVeil(Texture2D& veil, float width, float height, double elapsed) {
    const float alpha =
        smoothstepBlend(1.0f, 0.0f, static_cast<float>(elapsed / kSplashOverlayDurationSeconds));
    drawScreenPicture(veil, Rect{0.0f, 0.0f, width + kSplashOverlayMargin, height + kSplashOverlayMargin},
                      ColorRGBA{1.0f, 1.0f, 1.0f, alpha});
}

void splashDrawPictures(Texture2D* const pictures[kSplashPictureCount], float width, float height,
                        double elapsed) {
    // Until the fade starts t is negative and clamps to 0, so the pictures keep full brightness.
    // At 1.75 seconds t is 0.5 and grey is 0.5; from 2.0 seconds on it is 0.
    const float grey = smoothstepBlend(
        1.0f, 0.0f, static_cast<float>((elapsed - kSplashFadeStartSeconds) / kSplashFadeLengthSeconds));
    // Cutting the centre to whole pixels keeps the pictures on the pixel grid, as their offsets
    // are whole too: a width of 1025 gives 512, not 512.5.
    const float centreX = static_cast<float>(static_cast<int32_t>(width / 2.0f));
    const float centreY = static_cast<float>(static_cast<int32_t>(height / 2.0f));
    for (const SplashPlacement& place : kSplashPlacements) {
        Texture2D& picture = *pictures[place.picture];
        drawScreenPicture(picture,
                          splashPictureRect(picture, centreX - place.offsetX, centreY - place.offsetY),
                          ColorRGBA{grey, grey, grey, 1.0f});
    }
}

// A frame of its own; false when the device's state does not allow drawing.
bool splashBeginFullFrame(GraphicsDevice& device, int32_t width, int32_t height) {
    device.beginFrame();
    if (!device.isValidState()) {
        device.handleInvalidState();
        return false;
    }
    device.setViewport(0, 0, width, height);
    clearRenderTarget(kSplashClearFlags, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    return true;
}

void splashEndFullFrame(GraphicsDevice& device) {
    device.endFrame();
    // No device here offers presenting a part of the window: the whole back buffer is presented.
    device.presentFrame(nullptr);
}

// The quads were detached from the splash entity when they were placed, so destroying its
// hierarchy does not reach them and each is destroyed by its own id. The entity's id is cleared
// last because getSplashSceneEntity still needs it.
void splashDestroySceneObjects() {
    for (int i = 0; i < g_splashQuadCount; ++i) {
        if (auto* entity =
                static_cast<Entity*>(ObjectReference::resolveChecked(g_splashQuadIds[i], Entity::kClassId))) {
            destroyEntityHierarchy(entity);
        }
    }
    g_splashQuadCount = 0;
    if (Entity* entity = getSplashSceneEntity()) {
        destroyEntityHierarchy(entity);
    }
    g_splashEntityId = 0;
    g_splashStarted = false;
}

} // namespace

float smoothstepBlend(float from, float to, float t) {
    // Callers pass times before the start and after the end of a fade; clamping holds the end
    // values there. Without it the cubic would run past from and to.
    const float c = std::clamp(t, 0.0f, 1.0f);
    const float d = 3.0f * c * c - 2.0f * c * c * c;
    return (1.0f - d) * from + d * to;
}

// Without runtime options there is no splash of either kind.
bool shouldShowSplash() {
    const RuntimeOptions* options = getRuntimeOptions();
    return options != nullptr && !options->noSplash();
}

bool shouldUseSceneSplash() {
    const RuntimeOptions* options = getRuntimeOptions();
    return options != nullptr && options->sceneSplash() && shouldShowSplash();
}

void startSplashTimer() {
    g_splashStart = splashNow();
}

// The end itself counts as finished: a timer started at 10.0 is done at 12.0.
bool isSplashFinished() {
    return splashNow() >= g_splashStart + kSplashDurationSeconds;
}

void drawSplashScreen(bool fullFrame) {
    if (shouldUseSceneSplash()) {
        return;
    }
    double elapsed = splashNow() - g_splashStart;
    if (!fullFrame) {
        // The veil's time begins where the drawn splash ends. With the timer 2.25 seconds old,
        // elapsed becomes 0.25, halfway through the veil.
        elapsed -= kSplashOverlayDelaySeconds;
        if (elapsed > kSplashOverlayDurationSeconds) {
            return;
        }
    }
    Texture2D* pictures[kSplashPictureCount] = {};
    GraphicsDevice* device = getGraphicsDevice();
    ScreenManager* screen = getScreenManager();
    if (device == nullptr || screen == nullptr || !splashFindPictures(pictures)) {
        return;
    }
    const int32_t width = screen->getWidth();
    const int32_t height = screen->getHeight();
    // The frame must begin before the matrices are saved and changed; when it cannot, nothing is
    // drawn or presented.
    if (fullFrame && !splashBeginFullFrame(*device, width, height)) {
        return;
    }
    DeviceMatrixSaver saved(*device);
    loadScreenPixelMatrices(width, height);
    if (fullFrame) {
        splashDrawPictures(pictures, static_cast<float>(width), static_cast<float>(height), elapsed);
    } else {
        splashDrawVeil(*pictures[kSplashVeil], static_cast<float>(width), static_cast<float>(height),
                       elapsed);
    }
    // Restored explicitly, before the full frame ends. The veil draws inside someone else's frame,
    // whose matrices must come back as they were.
    saved.restore();
    if (fullFrame) {
        splashEndFullFrame(*device);
    }
}

void drawStartupOverlays() {
    if (shouldShowSplash()) {
        drawSplashScreen(false);
    }
}

// ---- the scene splash ----

Entity* getSplashSceneEntity() {
    return static_cast<Entity*>(ObjectReference::resolveChecked(g_splashEntityId, Entity::kClassId));
}

bool isSplashSceneStarted() {
    return g_splashStarted && getSplashSceneEntity() != nullptr;
}

// A device plug-in's splash entity takes the place of the engine's own camera when the plug-in is ready.
void createSplashScene() {
    Entity* entity = createDevicePluginSplash();
    if (entity == nullptr) {
        // The null ends the variable list of component names.
        entity = createEntityWithComponents("Splash", Transform::kClassName, Camera::kClassName, nullptr);
        if (entity == nullptr) {
            return;
        }
        if (auto* camera = static_cast<Camera*>(entity->findComponentDerivedFrom(Camera::kClassId))) {
            camera->setBackgroundColor(kSplashSceneBackground);
        }
    }
    // Recording the id arms the scene splash: updateSplashScene does nothing until it resolves to
    // an entity. Clearing the started flag makes the next update build the quads.
    g_splashEntityId = entity->getInstanceId();
    g_splashStarted = false;
}

void updateSplashScene() {
    Entity* entity = getSplashSceneEntity();
    if (entity == nullptr) {
        return;
    }
    if (g_splashStarted) {
        // The scene objects go before the first scene loads, and their cleared state keeps later
        // updates from loading it again.
        if (splashNow() >= g_splashStart + kSplashDurationSeconds) {
            splashDestroySceneObjects();
            loadFirstScene();
        }
        return;
    }
    // The device plug-in hears the background colour and may hold the start back for this frame.
    if (shouldUseSceneSplash()) {
        setCameraBackgroundsForDevicePlugin(kSplashSceneBackground);
        // Only a plug-in that is ready can hold the start back. Returning here leaves the started
        // flag clear, so the question is asked again at the next update.
        if (isDevicePluginReady() && !isDevicePluginSplashDone()) {
            return;
        }
    }
    buildSplashQuads();
    // Timed from here, so a wait for the plug-in does not shorten the time the pictures are shown.
    g_splashStart = splashNow();
    g_splashStarted = true;
}

void buildSplashQuads() {
    Entity* entity = getSplashSceneEntity();
    // Without a splash entity the parent is null, and the local places below become world places.
    Transform* parent = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    for (int i = 0; i < 2; ++i) {
        const SplashPictureSpec& spec = kSplashPictures[kSplashScenePictures[i]];
        // One world unit is 64 picture pixels; the emblem above the title.
        const Vector3 position{0.0f, i == 0 ? 0.5f : -0.4f, kSplashSceneDepth};
        // A picture 128 pixels wide gets a scale of 2.0.
        const Vector3 scale{static_cast<float>(spec.width) / 64.0f, static_cast<float>(spec.height) / 64.0f,
                            1.0f};
        addSplashQuad(parent, spec.name, position, scale);
    }
}

void addSplashQuad(Transform* parent, const char* pictureName, const Vector3& localPosition,
                   const Vector3& localScale) {
    Entity* entity = createEntityWithComponents("Splash picture", Transform::kClassName, MeshLink::kClassName,
                                                UnskinnedRenderer::kClassName, nullptr);
    if (entity == nullptr) {
        return;
    }
    // The bound matches the size of the id array. A quad beyond the second would not be remembered
    // for splashDestroySceneObjects, so another picture needs a larger array.
    if (g_splashQuadCount < 2) {
        g_splashQuadIds[g_splashQuadCount++] = entity->getInstanceId();
    }
    BuiltinResourceIndex* index = getBuiltinResourceIndex();
    if (auto* link = static_cast<MeshLink*>(entity->findComponentDerivedFrom(MeshLink::kClassId));
        link != nullptr && index != nullptr) {
        link->setMeshFromObject(static_cast<Mesh*>(index->find(Mesh::kClassId, "meshes/quad")));
    }
    Object* picture = index != nullptr ? index->find(Texture2D::kClassId, pictureName) : nullptr;
    Material* material = Material::createForShader(getScreenShader(), kScreenDrawingObjectFlags);
    if (material != nullptr) {
        material->setTexture(NameId(kScreenTexturePropertyName).id, picture);
        if (auto* renderer = static_cast<Renderer*>(entity->findComponentDerivedFrom(Renderer::kClassId))) {
            // A new renderer has no material slots: this makes slot 0.
            renderer->setMaterial(material, 0);
        }
    }
    auto* transform = static_cast<Transform*>(entity->getTransform());
    // The quad is a child only while it is placed: reset and the local values put it in front of
    // the parent, then detaching with its world place kept leaves it there on its own. Detaching
    // first would make the values count from the world origin.
    transform->setParent(parent, kSetParentKeepWorldPlace);
    transform->reset();
    transform->setLocalPosition(localPosition);
    transform->setLocalScale(localScale);
    transform->setParent(nullptr, kSetParentKeepWorldPlace);
}

void setSplashClock(double (*clock)()) {
    g_splashClock = clock;
}

// Only the splash fields are written; the rest of the table stays as the caller passed it. The
// scene splash fills the three deferred-load entries: whether to defer, how to arm it, and the
// update that finally loads the first scene.
void installSplashServices(ShellServices& services) {
    services.shouldShowSplash = shouldShowSplash;
    services.startSplashTimer = startSplashTimer;
    services.isSplashFinished = isSplashFinished;
    services.drawSplashScreen = drawSplashScreen;
    services.drawFrameOverlays = drawStartupOverlays;
    services.isSplashLoadDeferred = shouldUseSceneSplash;
    services.armSplashDeferredLoad = createSplashScene;
    services.updateSplashDeferredLoad = updateSplashScene;
}

} // namespace vireo

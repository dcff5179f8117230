/*
 * Draws textured quads in screen space through the screen shader and sets the device's matrices
 * for pixel coordinates. drawScreenPicture and ScreenManager::applyScreenMaterial each have their
 * own material, made on first need from the same shader, so binding a picture does not disturb the
 * screen material's texture. Materials and the screen texture are held by instance id and looked
 * up at each use, so callers should not keep the returned pointers across frames. The matrix
 * loaders are separate: a caller runs one of them first when it wants pixel coordinates for a
 * draw.
 */
#include "platform/ScreenDrawing.h"

#include "core/memory/MemoryLabel.h"
#include "core/names/NameId.h"
#include "core/objects/Object.h"
#include "core/objects/ObjectReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/ScreenTexture.h"
#include "math/Matrix4x4.h"
#include "platform/ScreenManager.h"
#include "render/CameraRendering.h"

namespace vireo {

namespace {

// The objects by instance id, so that a destroyed one is noticed and made again.
int32_t g_screenPictureMaterialId = 0;
int32_t g_screenMaterialId = 0;
int32_t g_screenTextureId = 0;

int32_t screenTexturePropertyId() {
    // The name is turned into an id on the first call only; later calls reuse the static.
    static const int32_t id = NameId(kScreenTexturePropertyName).id;
    return id;
}

// The cast relies on resolveChecked having compared the object with classId, so T and classId must
// be given as a matching pair.
template <typename T> T* screenResolve(int32_t instanceId, int32_t classId) {
    return static_cast<T*>(ObjectReference::resolveChecked(instanceId, classId));
}

// A material of the screen shader, remembered by id.
Material* screenMaterialFor(int32_t& instanceId) {
    if (Material* cached = screenResolve<Material>(instanceId, Material::kClassId)) {
        return cached;
    }
    Shader* shader = getScreenShader();
    if (shader == nullptr) {
        return nullptr;
    }
    Material* material = Material::createForShader(shader, kScreenDrawingObjectFlags);
    // A failed creation stores 0, so the next call finds nothing cached and tries again.
    instanceId = material != nullptr ? material->getInstanceId() : 0;
    return material;
}

void screenLoadPixelMatrices(const Rect& rect) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    Matrix4x4 identity;
    identity.setIdentity();
    device->setWorldMatrix(identity);
    // The last argument tells the two layouts apart by the sign of the height: 1920 x 1080 arrives
    // as (0, 1080, 1920, -1080) from loadScreenPixelMatrices, giving true, and as (0, 0, 1920,
    // 1080) from loadWindowPixelMatrices, giving false.
    loadPixelOrthoOnDevice(rect, *device, true, rect.height < 0.0f);
}

} // namespace

bool drawScreenPicture(Texture& texture, const Rect& rect, const ColorRGBA& colour) {
    GraphicsDevice* device = getGraphicsDevice();
    Shader* shader = device != nullptr ? getScreenShader() : nullptr;
    if (shader == nullptr || !shader->isSupported() || shader->getPassCount() < 1) {
        return false;
    }
    Material* material = screenMaterialFor(g_screenPictureMaterialId);
    if (material == nullptr) {
        return false;
    }
    // The texture changes from call to call: the pass is prepared afresh rather than replayed.
    material->setTexture(screenTexturePropertyId(), &texture);
    // The texture has to be set before this call, and the pass applied before the quad is begun,
    // as the quad is drawn with whatever state is current.
    material->applyPass(0, 0, false);
    // (x, y, u, v) of each corner: the rectangle's y edge takes the picture's top row (v = 1).
    const float corners[4][4] = {{rect.x, rect.y, 0.0f, 1.0f},
                                 {rect.x + rect.width, rect.y, 1.0f, 1.0f},
                                 {rect.x + rect.width, rect.y + rect.height, 1.0f, 0.0f},
                                 {rect.x, rect.y + rect.height, 0.0f, 0.0f}};
    device->immediateBegin(kTopologyQuads);
    // One colour ahead of the loop serves all four corners; each corner then gives its texture
    // coordinate before its vertex, because the vertex call completes the corner.
    device->immediateColor(colour.r, colour.g, colour.b, colour.a);
    for (const auto& corner : corners) {
        device->immediateTexCoordAll(corner[2], corner[3], 0.0f);
        device->immediateVertex(corner[0], corner[1], 0.0f);
    }
    device->immediateEnd();
    return true;
}

void loadScreenPixelMatrices(int32_t width, int32_t height) {
    screenLoadPixelMatrices(
        Rect{0.0f, static_cast<float>(height), static_cast<float>(width), -static_cast<float>(height)});
}

void loadWindowPixelMatrices(int32_t width, int32_t height) {
    screenLoadPixelMatrices(Rect{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
}

Material* getScreenMaterial() {
    return screenResolve<Material>(g_screenMaterialId, Material::kClassId);
}

ScreenTexture* getScreenTexture() {
    return screenResolve<ScreenTexture>(g_screenTextureId, Texture::kClassId);
}

const PassBinding* ScreenManager::applyScreenMaterial() {
    ScreenTexture* screen = getScreenTexture();
    if (screen == nullptr) {
        screen = createScreenTexture(kScreenTextureAwakeMode, kMemLabelScreenManager);
        if (screen == nullptr) {
            return nullptr;
        }
        screen->storeInheritedFlags(kScreenDrawingObjectFlags);
        g_screenTextureId = screen->getInstanceId();
    }
    // Repeated on each call, so the texture follows a resolution change without being made again.
    screen->setScreenSize(getWidth(), getHeight());
    Material* material = getScreenMaterial();
    if (material == nullptr) {
        material = screenMaterialFor(g_screenMaterialId);
        if (material == nullptr) {
            return nullptr;
        }
        // Bound only when the material is new; later calls find the texture already in the
        // material's property.
        material->setTexture(screenTexturePropertyId(), screen);
    }
    return material->applyPass(0, 0, true);
}

} // namespace vireo

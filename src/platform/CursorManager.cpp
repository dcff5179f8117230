/*
 * Turns textures into mouse cursors and keeps track of which one is current. setCursor and
 * setDefaultCursor build a CursorSpec through createCursorForTexture and store it in the one
 * global manager; applyCurrentCursor then hands its handle to the system, at once or on a later
 * cursor message. A software cursor has handle 0 and a texture reference instead, which
 * drawSoftwareCursor resolves and draws. currentCursor is a copy of the default or of a cache
 * entry, so it shares their handle and does not own one.
 */
#include "platform/CursorManager.h"

#include "core/containers/NumericHelpers.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/PixelFormat.h"
#include "gfx/textures/Texture2D.h"
#include "host/WindowMessages.h"
#include "input/InputManager.h"
#include "platform/ScreenDrawing.h"
#include "platform/ScreenManager.h"
#include "platform/ShellServices.h"
#include "render/CameraRendering.h"
#include "resources/settings/SettingsServices.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

constexpr MemoryLabel kCursorManagerLabel = kMemLabelDefault;

CursorManager* g_cursorManager = nullptr;

bool cursorIsInsideWindow() {
    ScreenManager* screen = getScreenManager();
    return screen != nullptr && screen->isCursorInsideWindow();
}

void cursorDestroyHandle(host::CursorHandle cursor) {
    if (cursor != 0) {
        host::destroyCursor(cursor);
    }
}

// Whether a cached cursor may stand for this request.
bool cursorIsReusable(const CursorSpec& cached, float hotX, float hotY, int32_t mode) {
    // An entry whose hardware creation failed, or that was made for software mode, has handle 0
    // and so cannot serve a hardware request; setCursor then replaces it.
    const bool usable =
        mode == kCursorModeSoftware ? cached.texture.resolve() != nullptr : cached.cursor != 0;
    return usable && approximatelyEqual(cached.hotX, hotX, kCursorHotSpotEpsilon) &&
           approximatelyEqual(cached.hotY, hotY, kCursorHotSpotEpsilon);
}

} // namespace

CursorManager& getCursorManager() {
    if (g_cursorManager == nullptr) {
        g_cursorManager = VIREO_NEW(CursorManager, kCursorManagerLabel);
    }
    return *g_cursorManager;
}

CursorManager* findCursorManager() {
    return g_cursorManager;
}

void destroyCursorManager() {
    CursorManager* manager = g_cursorManager;
    if (manager == nullptr) {
        return;
    }
    // The default and the cache own the handles. currentCursor is only a copy, and destroying its
    // handle as well would destroy one cursor twice.
    if (manager->defaultIsSystemCursor == 0) {
        cursorDestroyHandle(manager->defaultCursor.cursor);
    }
    for (auto& entry : manager->cache) {
        cursorDestroyHandle(entry.second.cursor);
    }
    manager->cache.clear();
    VIREO_DELETE(manager, kCursorManagerLabel);
    g_cursorManager = nullptr;
}

host::CursorHandle createCursorFromImage(const uint8_t* rgba, int32_t width, int32_t height, float hotX,
                                         float hotY) {
    if (rgba == nullptr || width < 1 || height < 1) {
        return 0;
    }
    // The system's bitmap keeps each pixel as B, G, R, A, rows bottom-up like the source.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    DynamicArray<uint8_t> bgra(kMemLabelTemp);
    bgra.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = rgba + 4 * i;
        uint8_t* q = bgra.data() + 4 * i;
        // Only red and blue change places: the pixel 10, 20, 30, 255 becomes 30, 20, 10, 255.
        q[0] = p[2];
        q[1] = p[1];
        q[2] = p[0];
        q[3] = p[3];
    }
    return host::createCursorFromPixels(bgra.data(), width, height, static_cast<int32_t>(hotX),
                                        static_cast<int32_t>(hotY));
}

CursorSpec createCursorForTexture(Texture2D& texture, float hotX, float hotY, int32_t mode) {
    if (mode == kCursorModeSoftware) {
        CursorSpec spec;
        spec.texture = ObjectReference{texture.getInstanceId()};
        spec.hotX = hotX;
        spec.hotY = hotY;
        return spec;
    }
    const int32_t cursorWidth = host::getSystemMetrics(host::SM_CXCURSOR);
    const int32_t cursorHeight = host::getSystemMetrics(host::SM_CYCURSOR);
    CursorSpec spec;
    // Scales the hot spot with the picture: at x = 10 on a texture 64 wide, a 32-pixel cursor gets
    // 10 * 32 / 64 = 5. The width test avoids dividing by zero.
    spec.hotX = texture.getWidth() > 0
                    ? hotX * static_cast<float>(cursorWidth) / static_cast<float>(texture.getWidth())
                    : 0.0f;
    spec.hotY = texture.getHeight() > 0
                    ? hotY * static_cast<float>(cursorHeight) / static_cast<float>(texture.getHeight())
                    : 0.0f;
    ImageView source;
    // From here on a failure returns the spec with its scaled hot spot but handle 0, which callers
    // store like any other.
    if (!texture.getImageView(source, 0, 0)) {
        return spec;
    }
    ImageView image;
    image.initWithStorage(cursorWidth, cursorHeight, kTextureFormatR8G8B8A8);
    if (image.data == nullptr) {
        return spec;
    }
    image.copyFrom(source, kPixelScaleFiltered);
    spec.cursor = createCursorFromImage(image.data, cursorWidth, cursorHeight, spec.hotX, spec.hotY);
    // The storage can go now because createCursorFromImage converted the pixels into a buffer of
    // its own.
    image.releaseStorage();
    return spec;
}

void setDefaultCursor(Texture2D* texture, float hotX, float hotY) {
    CursorManager& manager = getCursorManager();
    // A fresh manager also has this flag at 0, but its handle is 0 too, which cursorDestroyHandle
    // skips.
    if (manager.defaultIsSystemCursor == 0) {
        cursorDestroyHandle(manager.defaultCursor.cursor);
    }
    if (texture != nullptr) {
        manager.defaultCursor = createCursorForTexture(*texture, hotX, hotY, kCursorModeHardware);
        manager.defaultIsSystemCursor = 0;
    } else {
        manager.defaultCursor = CursorSpec{};
        manager.defaultCursor.cursor = host::loadCursor(host::IDC_ARROW);
        manager.defaultIsSystemCursor = 1;
    }
    // Replaces a copy that may still hold the handle destroyed above. The system is not told here;
    // the new cursor shows at the next applyCurrentCursor.
    manager.currentCursor = manager.defaultCursor;
}

void setDefaultCursorFromObject(Object* texture, float hotX, float hotY) {
    // The class check must come before the cast below, which verifies nothing itself.
    const bool is2D = texture != nullptr && isDerivedFrom(texture->getClassId(), Texture2D::kClassId);
    setDefaultCursor(is2D ? static_cast<Texture2D*>(texture) : nullptr, hotX, hotY);
}

void installCursorServices(ShellServices& services) {
    services.handleCursorMessage = handleCursorMessage;
    services.destroyCursorManager = destroyCursorManager;
    services.drawSoftwareCursor = drawSoftwareCursor;
    setDefaultCursorSetter(setDefaultCursorFromObject);
}

void setCursor(Texture2D* texture, float hotX, float hotY, int32_t mode) {
    CursorManager& manager = getCursorManager();
    if (texture == nullptr) {
        manager.currentCursor = manager.defaultCursor;
        applyCurrentCursor();
        return;
    }
    // The cache holds one entry per texture, so asking for the same texture with another hot spot
    // or mode replaces the entry instead of adding a second.
    const TextureId key = texture->textureId;
    auto found = manager.cache.find(key);
    if (found != manager.cache.end()) {
        if (cursorIsReusable(found->second, hotX, hotY, mode)) {
            manager.currentCursor = found->second;
            applyCurrentCursor();
            return;
        }
        // currentCursor may be a copy of this entry and then holds a destroyed handle until it is
        // overwritten below, so nothing may apply it in between.
        cursorDestroyHandle(found->second.cursor);
        manager.cache.erase(found);
    }
    const CursorSpec made = createCursorForTexture(*texture, hotX, hotY, mode);
    manager.cache[key] = made;
    manager.currentCursor = made;
    applyCurrentCursor();
}

void applyCurrentCursor() {
    // Testing the position first leaves the system's cursor alone outside the window, and also
    // avoids making a manager there.
    if (cursorIsInsideWindow()) {
        host::setCursor(getCursorManager().currentCursor.cursor);
    }
}

bool handleCursorMessage(uint32_t message) {
    if (!cursorIsInsideWindow()) {
        return false;
    }
    if (message == host::WM_SETCURSOR || message == host::WM_MOUSEMOVE) {
        applyCurrentCursor();
    }
    // A mouse move applies the cursor but still answers false, so the window procedure can go on
    // handling it.
    return message == host::WM_SETCURSOR;
}

Object* getCurrentCursorTexture() {
    // The reference is resolved on each call rather than kept as a pointer, so a texture destroyed
    // meanwhile gives null.
    return getCursorManager().currentCursor.texture.resolve();
}

Vector2 getCurrentCursorHotSpot() {
    const CursorSpec& current = getCursorManager().currentCursor;
    return Vector2{current.hotX, current.hotY};
}

bool approximatelyEqual(float a, float b, float epsilon) {
    // The comparison is strict: with an epsilon of 0 even equal values fail, and a NaN matches
    // nothing.
    return std::fabs(a - b) < epsilon;
}

bool isSoftwareCursorDrawnNow() {
    ScreenManager* screen = getScreenManager();
    // findCursorManager is asked first because getCurrentCursorTexture would otherwise make a
    // manager just to answer the question.
    return findCursorManager() != nullptr && getCurrentCursorTexture() != nullptr && screen != nullptr &&
           screen->isCursorVisible() && screen->isCursorInsideWindow();
}

void drawSoftwareCursor() {
    Object* object = findCursorManager() != nullptr ? getCurrentCursorTexture() : nullptr;
    if (object == nullptr || !isDerivedFrom(object->getClassId(), Texture::kClassId)) {
        return;
    }
    GraphicsDevice* device = getGraphicsDevice();
    InputManager* input = getInputManager();
    if (!isSoftwareCursorDrawnNow() || device == nullptr || input == nullptr) {
        return;
    }
    auto& texture = static_cast<Texture&>(*object);
    // Remembers the device's matrices before the viewport, projection and world matrix are
    // replaced; restore at the end puts them back for whatever is drawn next.
    DeviceMatrixSaver saved(*device);
    setWindowPixelViewportAndOrtho();
    Matrix4x4 identity;
    identity.setIdentity();
    device->setWorldMatrix(identity);
    const Vector2 mouse = input->mousePosition;
    const Vector2 hotSpot = getCurrentCursorHotSpot();
    const float x = mouse.x - hotSpot.x;
    // Window y grows upward here while the hot spot is measured down from the picture's top, hence
    // the plus. With the mouse at (100, 200), hot spot (4, 6) and a 32 x 32 texture, the rectangle
    // starts at (96, 206) and reaches down to y = 174, which puts the hot spot on the mouse.
    const float y = mouse.y + hotSpot.y;
    // Drawn downward from the mouse position: the rectangle's y edge is the picture's top row.
    const Rect rect{static_cast<float>(static_cast<int32_t>(x)), static_cast<float>(static_cast<int32_t>(y)),
                    static_cast<float>(texture.getWidth()), -static_cast<float>(texture.getHeight())};
    const float tint = static_cast<float>(unitFloatToByte(kSoftwareCursorTint)) / 255.0f;
    drawScreenPicture(texture, rect, ColorRGBA{tint, tint, tint, tint});
    saved.restore();
}

} // namespace vireo

/*
 * Tracks the enabled screen GUI elements and, for a camera whose entity carries an enabled layer
 * component, draws them or finds the one under a point. Elements queue their instance ids when
 * enabled or disabled, and the queue reaches the registry's set only at the start of
 * drawElements(). Drawing goes through a hook that is installed and removed along with the
 * registry. Ids are stored instead of pointers, so each use looks the object up again and checks
 * its class.
 */
#include "ui/screen/ScreenGui.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/ObjectReference.h"
#include "render/Camera.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>

namespace vireo {

namespace {

// Null before creation and after destruction, so users of the registry test it first.
ScreenGuiRegistry* g_screenGuiRegistry = nullptr;

// This is the local z, not the world one, so a parent's depth does not count. An element without a
// transform sorts at 0.
float screenGuiLocalZ(ScreenGuiElement& element) {
    Entity* entity = element.getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    return transform != nullptr ? transform->localPosition.z : 0.0f;
}

bool screenGuiOnLayer(ScreenGuiElement& element, uint32_t mask) {
    Entity* entity = element.getEntity();
    const uint32_t layer = entity != nullptr ? entity->getLayer() : 0;
    // The range test guards the shift, which is undefined from 32 up. Layer 5 is visible when the
    // mask has bit 0x20; an element without an entity counts as layer 0.
    return layer < 32 && (mask & (1u << layer)) != 0;
}

ScreenGuiElement* screenGuiElementOf(Object* object) {
    return object != nullptr && isDerivedFrom(object->getClassId(), ScreenGuiElement::kClassId)
               ? static_cast<ScreenGuiElement*>(object)
               : nullptr;
}

void screenGuiDrawForCamera(Camera& camera) {
    Entity* entity = camera.getEntity();
    Component* found = entity != nullptr ? entity->findComponentByClassId(ScreenGuiLayer::kClassId) : nullptr;
    if (found != nullptr && isDerivedFrom(found->getClassId(), ScreenGuiLayer::kClassId)) {
        auto* layer = static_cast<ScreenGuiLayer*>(found);
        if (layer->isEnabled()) {
            layer->drawElements();
        }
    }
}

} // namespace

void createScreenGuiRegistry() {
    // A second call keeps the existing registry and its elements.
    if (g_screenGuiRegistry == nullptr) {
        g_screenGuiRegistry = VIREO_NEW(ScreenGuiRegistry, kMemLabelDefault);
    }
    setScreenGuiLayerDrawHook(screenGuiDrawForCamera);
}

void destroyScreenGuiRegistry() {
    // The hook goes first, so no camera can call into the layer while the registry is being
    // deleted.
    setScreenGuiLayerDrawHook(nullptr);
    VIREO_DELETE(g_screenGuiRegistry, kMemLabelDefault);
    g_screenGuiRegistry = nullptr;
}

bool rectContainsPoint(const Rect& rect, float x, float y) {
    // The left and bottom edges belong to the rectangle and the far ones do not: with x 0 and
    // width 10, 0 is inside and 10 is outside. Touching rectangles thus never share a point, and
    // one of zero or negative size contains none.
    return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

// ---- elements ----

ScreenGuiElement::ScreenGuiElement(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode) {}

bool ScreenGuiElement::containsScreenPoint(const Vector2& point, const Rect& cameraRect) {
    return rectContainsPoint(getScreenRect(cameraRect), point.x, point.y);
}

void ScreenGuiElement::onEnable() {
    // The change is queued and not applied, so enabling or disabling an element while the set is
    // being walked cannot disturb the loop.
    if (g_screenGuiRegistry != nullptr) {
        g_screenGuiRegistry->queue(true, getInstanceId());
    }
}

void ScreenGuiElement::onDisable() {
    if (g_screenGuiRegistry != nullptr) {
        g_screenGuiRegistry->queue(false, getInstanceId());
    }
}

// ---- the registry ----

void ScreenGuiRegistry::queue(bool add, int32_t instanceId) {
    pending.pushBack(std::make_pair(static_cast<uint8_t>(add ? 1 : 0), instanceId));
}

void ScreenGuiRegistry::applyPendingChanges() {
    // Changes are replayed in the order they came, so the last one for an id decides: enable,
    // disable, enable leaves it in the set.
    for (const auto& change : pending) {
        if (change.first != 0) {
            elements.insert(change.second);
        } else {
            elements.erase(change.second);
        }
    }
    pending.clear();
}

ScreenGuiRegistry* getScreenGuiRegistry() {
    return g_screenGuiRegistry;
}

// ---- the layer ----

ScreenGuiLayer::ScreenGuiLayer(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode) {}

Object* ScreenGuiLayer::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ScreenGuiLayer, label, label, mode);
}

Camera* ScreenGuiLayer::getCamera() {
    Entity* entity = getEntity();
    Component* found = entity != nullptr ? entity->findComponentByClassId(Camera::kClassId) : nullptr;
    return found != nullptr && isDerivedFrom(found->getClassId(), Camera::kClassId)
               ? static_cast<Camera*>(found)
               : nullptr;
}

void ScreenGuiLayer::drawElements() {
    if (g_screenGuiRegistry == nullptr) {
        return;
    }
    g_screenGuiRegistry->applyPendingChanges();
    if (g_screenGuiRegistry->getElements().empty()) {
        return;
    }
    // A layer without a camera on its entity draws nothing.
    Camera* camera = getCamera();
    if (camera == nullptr) {
        return;
    }
    DynamicArray<ScreenGuiElement*> drawn(kMemLabelTemp);
    for (int32_t id : g_screenGuiRegistry->getElements()) {
        // Ids that no longer resolve to an element are passed over but stay in the set.
        if (ScreenGuiElement* element = screenGuiElementOf(findObjectByInstanceId(id))) {
            drawn.pushBack(element);
        }
    }
    // Lower z is drawn first, so higher z ends up on top. std::sort is not stable, so the order of
    // elements with equal z is not defined.
    std::sort(drawn.begin(), drawn.end(), [](ScreenGuiElement* a, ScreenGuiElement* b) {
        return screenGuiLocalZ(*a) < screenGuiLocalZ(*b);
    });
    const uint32_t mask = camera->visibleLayers;
    const Rect cameraRect = camera->getScreenPixelRect(true);
    for (ScreenGuiElement* element : drawn) {
        if (screenGuiOnLayer(*element, mask)) {
            element->draw(cameraRect);
        }
    }
}

// Pending changes are not applied here: an element enabled since the last drawElements() is not
// found yet. The answer is the matching element with the highest local z, the one drawn last.
ScreenGuiElement* ScreenGuiLayer::hitTest(const Vector2& screenPoint) {
    Camera* camera = getCamera();
    if (camera == nullptr || g_screenGuiRegistry == nullptr) {
        return nullptr;
    }
    const Rect cameraRect = camera->getScreenPixelRect(true);
    // Written as negated comparisons so that NaN is rejected along with zero and negative sizes,
    // before the divisions below.
    if (!(cameraRect.width > 0.0f) || !(cameraRect.height > 0.0f)) {
        return nullptr;
    }
    const float vx = (screenPoint.x - cameraRect.x) / cameraRect.width;
    const float vy = (screenPoint.y - cameraRect.y) / cameraRect.height;
    // The upper limit lets through values a hair above 1, which tolerates rounding in the
    // division.
    if (!(vx >= 0.0f) || !(vy >= 0.0f) || !(vx < 1.0f + kNearZero) || !(vy < 1.0f + kNearZero)) {
        return nullptr;
    }
    // The point is now relative to the camera rectangle's corner, the space in which a texture
    // element's rectangle lies. With a camera rectangle of {100, 50, 800, 600}, the screen point
    // (500, 350) becomes (400, 300).
    const Vector2 point{vx * cameraRect.width, vy * cameraRect.height};
    // Elements on the ignore layer are drawn if the camera shows that layer, but they are never
    // hit.
    const uint32_t mask = camera->visibleLayers & ~(1u << kScreenGuiIgnoreHitsLayer);
    ScreenGuiElement* hit = nullptr;
    float best = -kScreenGuiDepthSearchStart;
    for (int32_t id : g_screenGuiRegistry->getElements()) {
        Object* object = findObjectByInstanceId(id);
        if (object == nullptr) {
            // Unlike drawing, the hit test loads an element that is not in memory.
            object = loadPersistentObject(id);
        }
        ScreenGuiElement* element = screenGuiElementOf(object);
        if (element == nullptr || !screenGuiOnLayer(*element, mask) ||
            !element->containsScreenPoint(point, cameraRect)) {
            continue;
        }
        const float z = screenGuiLocalZ(*element);
        // Strictly greater, so among equal depths the first one visited stays the hit.
        if (z > best) {
            best = z;
            hit = element;
        }
    }
    return hit;
}

void registerScreenGuiElementClass() {
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    // No create function is given, as this class serves only as a base for concrete elements.
    addClassRecord(ScreenGuiElement::kClassId, EnableableComponent::kClassId, ScreenGuiElement::kClassName,
                   static_cast<int32_t>(sizeof(ScreenGuiElement)), nullptr, true);
}

void registerScreenGuiLayerClass() {
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(ScreenGuiLayer::kClassId, EnableableComponent::kClassId, ScreenGuiLayer::kClassName,
                   static_cast<int32_t>(sizeof(ScreenGuiLayer)), &ScreenGuiLayer::create, false);
}

void registerScreenGuiCallbacks() {
    registerClassCallbacks(ScreenGuiElement::kClassId, registerScreenGuiElementClass, nullptr, nullptr,
                           nullptr);
    // The registry's creation and destruction are attached to the layer class alone, so they are
    // not run a second time for the element class.
    registerClassCallbacks(ScreenGuiLayer::kClassId, registerScreenGuiLayerClass, createScreenGuiRegistry,
                           nullptr, destroyScreenGuiRegistry);
}

} // namespace vireo

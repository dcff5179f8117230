#pragma once
// The screen-space GUI: components on ordinary entities that draw a text or a texture straight into a
// camera's pixel rectangle, with no canvas.
// - ScreenGuiElement (class 133): the abstract base of ScreenTextElement and ScreenTextureElement.
// - The ScreenGuiRegistry: one process-wide set of every active element (by instance id), with adds and
//   removes queued by on-enable and on-disable and applied at the start of each draw.
// - ScreenGuiLayer (class 92): on a camera's entity, makes that camera draw every active element whose
//   entity layer it renders, in the order of the elements' local z, and answers which element lies under a
//   screen point.

#include "core/containers/DynamicArray.h"
#include "core/containers/TreeMap.h"
#include "math/Rect.h"
#include "math/Vector.h"
#include "world/EnableableComponent.h"

#include <cstdint>

namespace vireo {

class Camera;

// Elements on this layer draw but never take hits.
inline constexpr uint32_t kScreenGuiIgnoreHitsLayer = 2;
// The hit test's viewport tolerance, and a depth above any z in use.
inline constexpr float kNearZero = 0.0f;
inline constexpr float kScreenGuiDepthSearchStart = 3.402823466e38f;

class ScreenGuiElement : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 133;
    static constexpr char kClassName[] = "ScreenGuiElement";

    ScreenGuiElement(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    // Draws the element into the camera's pixel rectangle (x, y, width, height).
    virtual void draw(const Rect& cameraRect) = 0;
    // The element's rectangle in screen pixels.
    virtual Rect getScreenRect(const Rect& cameraRect) = 0;
    bool containsScreenPoint(const Vector2& point, const Rect& cameraRect);

    void onEnable() override;
    void onDisable() override;
};

// Half-open on the far sides; a NaN coordinate is outside.
bool rectContainsPoint(const Rect& rect, float x, float y);

class ScreenGuiRegistry {
public:
    void queue(bool add, int32_t instanceId);
    void applyPendingChanges();
    const TreeSet<int32_t, kMemLabelDefault>& getElements() const { return elements; }
    size_t pendingCount() const { return pending.size(); }

private:
    TreeSet<int32_t, kMemLabelDefault> elements;
    DynamicArray<std::pair<uint8_t, int32_t>> pending;
};

// Null outside the time between class 92's init and clean-up callbacks (these two), which also install and
// remove the camera's draw of its layer.
ScreenGuiRegistry* getScreenGuiRegistry();
void createScreenGuiRegistry();
void destroyScreenGuiRegistry();

class ScreenGuiLayer : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 92;
    static constexpr char kClassName[] = "ScreenGuiLayer";

    ScreenGuiLayer(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    // Draws every element the layer's camera renders, lowest local z first. Nothing without a camera on
    // the entity.
    void drawElements();
    // The element with the greatest local z under the screen point (pixels), or null; null without a camera.
    ScreenGuiElement* hitTest(const Vector2& screenPoint);

private:
    Camera* getCamera();
};

void registerScreenGuiElementClass();
void registerScreenGuiLayerClass();
// Class 133's and class 92's callbacks (92's init creates the registry and installs the camera's draw).
void registerScreenGuiCallbacks();

} // namespace vireo

#pragma once
// UiGeometryRenderer (class 222): the component through which a visible UI element hands its geometry
// (quads of UiVertex records), colour, material and texture to its canvas, and which can make the element
// a mask for everything below it. It never draws: it keeps up to two entries of its canvas's batch list up
// to date. Changes set dirty bits and put the renderer into its canvas's pending set; the canvas applies
// them all just before it draws.

#include "ui/canvas/UiBatchList.h"
#include "world/entities/Component.h"

#include <cstdint>

namespace vireo {

class Material;
class Texture;
class UiCanvas;

// Dirty bits, applied in the order of kUiApplyOrder.
inline constexpr uint16_t kUiDirtyLink = 0x100;
inline constexpr uint16_t kUiDirtyMatrix = 0x002;
inline constexpr uint16_t kUiDirtyVertices = 0x020;
inline constexpr uint16_t kUiDirtyBounds = 0x004;
inline constexpr uint16_t kUiDirtyRect = 0x001;
inline constexpr uint16_t kUiDirtyMaskKind = 0x010;
inline constexpr uint16_t kUiDirtyColor = 0x040;
inline constexpr uint16_t kUiDirtyAlpha = 0x080;
inline constexpr uint16_t kUiDirtyMaterial = 0x008;
// Apply even while the entity is inactive.
inline constexpr uint16_t kUiDirtyEvenInactive = 0x200;
// A matrix or rectangle change also forces the batches to be rebuilt.
inline constexpr uint16_t kUiDirtyRebatch = 0x400;
// Everything a fresh attachment applies.
inline constexpr uint16_t kUiDirtyAttach = 0x5FF;

// The mask properties of a material (P1 to P5) and the value the opening copy gives the first.
inline constexpr char kUiMaskPropertyWrite[] = "_ColorMask";
inline constexpr char kUiMaskPropertyRef[] = "_Stencil";
inline constexpr char kUiMaskPropertyComp[] = "_StencilComp";
inline constexpr char kUiMaskPropertyPass[] = "_StencilOp";
inline constexpr char kUiMaskPropertyRead[] = "_StencilReadMask";
inline constexpr float kUiMaskOpeningWriteValue = 0.0f;

class UiGeometryRenderer : public Component {
public:
    static constexpr int32_t kClassId = 222;
    static constexpr char kClassName[] = "UiGeometryRenderer";

    UiGeometryRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~UiGeometryRenderer() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    void awake(int32_t mode) override;

    void setColor(const ColorRGBA& value);
    ColorRGBA getColor() const { return color; }
    // A negative count counts as none; the geometry is copied.
    void setVertices(const UiVertex* source, int32_t count);
    void setMaterial(Material* materialObject, Texture* textureObject);
    // The material, when the id resolves to one.
    Material* getMaterial() const;
    void setIsMask(bool value);
    void clear();
    // Finds the canvas; when it is canvas, links the main slot (kind 0, 1) or the closing slot (kind 2).
    UiCanvas* attachToCanvasBatch(UiCanvas* canvas, int32_t kind);
    void applyPendingChanges();
    void onTransformChanged(uint32_t flags);
    void onGroupChanged();
    void markOrderDirty();
    // The canvas above changed: the next inherited move may be absorbed without re-batching.
    void markForRecheck() { canvasMoved = 1; }
    int32_t getEntryIndex() const { return mainSlot.isLinked() ? mainSlot.entryIndex : -1; }
    int32_t getDrawIndex() const { return mainSlot.isLinked() ? mainSlot.drawIndex : -1; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    ColorRGBA color{1.0f, 1.0f, 1.0f, 1.0f};
    UiVertex* vertices = nullptr;
    int32_t vertexCount = 0;
    int32_t material = 0;
    int32_t maskOpenMaterial = 0;
    int32_t maskCloseMaterial = 0;
    int32_t texture = 0;
    uint16_t dirtyFlags = 0;
    uint8_t isMask = 0;
    UiCanvas* canvas = nullptr;
    // The canvas whose pending list holds this renderer (null when it waits in none).
    UiCanvas* pendingCanvas = nullptr;
    uint8_t canvasMoved = 0;
    UiBatchSlot mainSlot;
    UiBatchSlot closeSlot;

private:
    void markDirty(uint16_t bits);
    void findCanvas();
    void buildMaskMaterials();
    void releaseMaskMaterials();
    void freeVertices();
    void applyTo(UiBatchSlot& slot, uint16_t bits, bool closing);
    // The bits of applyTo beyond a colour alone, to the slot's entry.
    void applyBitsTo(UiBatchSlot& slot, UiBatchEntry& entry, uint16_t bits, bool closing);
};

void registerUiGeometryRendererClass();
// The init step of class 222: its two message handlers.
void initializeUiGeometryRendererClass();

// Sets the order-dirty byte of every canvas above canvas, up to and including the first that has entries.
void markAncestorCanvasesOrderDirty(UiCanvas* canvas);

} // namespace vireo

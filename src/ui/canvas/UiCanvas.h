#pragma once
// UiCanvas (class 223): the root of a retained user-interface hierarchy. Its elements lie on the entities
// below it: UI geometry renderers carry the geometry, anchored rectangles the layout, groups fade branches.
// The canvas decides in which space its elements live (over the screen, in front of a camera, or in the
// world), keeps its own rectangle fitted to the screen or camera, orders its elements and nested canvases,
// batches their geometry and draws it (UiCanvasDrawing.cpp). A canvas below another enabled canvas is a
// child canvas: it takes its space, camera and scale from the root, and is ordered and drawn by its parent
// unless it sets its own ordering. The UiCanvasManager lists the canvases drawn as roots.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/memory/LabeledAllocator.h"
#include "core/objects/ObjectReference.h"
#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "math/Rect.h"
#include "ui/canvas/UiBatchBuilder.h"
#include "ui/canvas/UiBatchList.h"
#include "world/EnableableComponent.h"
#include "world/entities/ComponentMessages.h"

#include <cstdint>
#include <map>
#include <vector>

namespace vireo {

class Camera;
class Entity;
class Transform;
class UiAnchoredRect;
class UiGeometryRenderer;

// The space of a canvas (only the root's counts).
enum UiCanvasSpaceMode : int32_t {
    kScreenOverlay = 0, // over the screen after all cameras; one canvas unit is scaleFactor pixels
    kCameraScreen = 1,  // fitted to a camera's pixel rectangle, cameraDistance in front of it
    kWorldSpace = 2,    // an ordinary object of the world, drawn by every camera
};

// Broadcast down from a canvas that was enabled or disabled, so nested canvases find their parent again.
extern MessageIdentifier kUiCanvasHierarchyMessage;

// Scale factors and reference values below the minimum are replaced; scale factors after a load are
// raised to a lower bound.
inline constexpr float kUiMinimumScale = 0.0001f;
inline constexpr float kUiMinimumScaleReplacement = 0.0001f;
inline constexpr float kUiScaleLowerBoundAfterLoad = 0.0001f;
// The overlay projection's near and far distances.
inline constexpr float kUiOverlayNear = -100.0f;
inline constexpr float kUiOverlayFar = 100.0f;
// Camera pixel heights within this count as none.
inline constexpr float kUiCameraHeightTolerance = 0.0001f;
// The first-seen index of a nested canvas not met during its parent's last order rebuild.
inline constexpr float kUiUnseenIndex = -1.0f;

class UiCanvas : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 223;
    static constexpr char kClassName[] = "UiCanvas";
    static constexpr int32_t kTransferVersion = 2;

    UiCanvas(MemoryLabel label, ObjectCreationMode mode);
    ~UiCanvas() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    void awake(int32_t mode) override;
    void onEnable() override;
    void onDisable() override;
    // The after-load step: the scale bound and the canvas's place in its parent or the manager.
    void validate() override { reconcileAfterLoad(); }
    void reconcileAfterLoad();

    // ---- the root's settings ----
    UiCanvas* getRoot();
    bool isRoot() const { return parentCanvas == nullptr; }
    // The root's space; a camera-screen root whose camera does not resolve is an overlay.
    UiCanvasSpaceMode getEffectiveSpaceMode();
    float getRootScaleFactor();
    float getRootReferenceValue();
    int32_t getRootCameraId();
    // The root's camera, or null.
    Camera* getRootCamera();
    void setSpaceMode(int32_t mode);
    void setCamera(Camera* cameraObject);
    // Below the minimum: the replacement. NaN, infinite or equal: nothing.
    void setScaleFactor(float value);
    void setReferenceValue(float value);
    void setSnapToPixels(bool value);
    void setOwnSnapSetting(bool value);
    bool getEffectiveSnap();
    // A distance that is not a finite number is taken as the default (kUiDefaultSize), as after a load.
    void setCameraDistance(float value);
    void setLayerId(int32_t id);
    String getLayerName() const;
    void setLayerName(const char* name);
    void setDrawOrder(int16_t order);
    void setOwnOrdering(bool value);
    // The root camera's pixel rectangle for a camera-screen canvas, else the whole screen.
    Rect getPixelRect();
    Matrix4x4 getOverlayProjection();
    // The first canvas upward with its own ordering, else the root.
    UiCanvas* findOrderingCanvas();

    // ---- fitting ----
    void fitToTarget(bool placeCamera);
    void updateCameraPlacement();

    // ---- hierarchy ----
    void updateParentCanvas();
    void onTransformChanged(uint32_t flags);
    void onHierarchyMessage();
    void markBoundsDirty();
    void removeChildCanvas(UiCanvas* child);
    // Sets the recheck of every renderer of this canvas's branch (not below nested canvases).
    void markRenderersForRecheck();

    // ---- ordering and drawing (UiCanvasDrawing.cpp) ----
    void rebuildOrder();
    // Folds pending changes into the entries, rebuilding batches when needed; true when any batch exists.
    bool prepareForDrawing(int32_t* outBatchCount = nullptr);
    float computeAlpha();
    void drawImmediate();
    void queueForCamera(Camera* cameraObject, uint16_t& counter, bool refit, bool force);
    CenterExtentBox getBounds();
    CenterExtentBox getRootBounds() { return getRoot()->getBounds(); }
    int32_t countBatches() const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    int32_t spaceMode = kWorldSpace;
    ObjectReference camera;
    Matrix4x4 overlayProjection;
    UiBatchList batchList;
    UiChunkOutputMap chunkOutputs;
    // What the last build's depth search was given and found, for the next build.
    UiBatchDepthMemory batchDepthMemory;
    UiCanvas* parentCanvas = nullptr;
    float firstSeenIndex = 0.0f;
    float scaleFactor = 1.0f;
    float referenceValue;
    uint8_t snapToPixels = 0;
    uint8_t ownSnapSetting = 0;
    uint8_t extraFlag = 1;
    float cameraDistance;
    int32_t layerId = 0;
    int16_t drawOrder = 0;
    uint8_t ownOrdering = 0;
    MinMaxBox bounds;
    uint8_t boundsDirty = 1;
    int16_t layerRank = 0;
    DynamicArray<UiCanvas*> childCanvases;

private:
    UiAnchoredRect* getOwnRect();
    Transform* getOwnTransform();
    uint32_t placeInFrontOfCamera();
    void storeCanvasSpaceMatrix();
    void broadcastRectChanged();
    void appendNestedCanvasEntry(UiCanvas& nested);
    void drawBatchImmediate(UiChunkOutput& chunk, int32_t batch);
    void queueBatch(UiChunkOutput& chunk, int32_t batch, const Matrix4x4& m, int32_t layer,
                    Camera* cameraObject, uint16_t counter);
    friend void renumberUiRenderers(UiCanvas& canvas, int32_t& counter);
};

// The draw index of every slot over a canvas tree, depth first (nested canvases at their entries).
void renumberUiRenderers(UiCanvas& canvas, int32_t& counter);

// The nearest canvas on the entity or above whose entity is active, searching from start; null for none.
UiCanvas* findUiCanvasInParents(Transform* start);

// A canvas's waiting renderers, each once (a renderer records the canvas whose list holds it).
using UiRendererSet =
    std::vector<UiGeometryRenderer*, LabeledAllocator<UiGeometryRenderer*, kMemLabelUiCanvas>>;
using UiPendingMap = std::map<UiCanvas*, UiRendererSet, std::less<UiCanvas*>,
                              LabeledAllocator<std::pair<UiCanvas* const, UiRendererSet>, kMemLabelUiCanvas>>;

// The canvases drawn as roots and the renderers whose changes wait to be applied.
class UiCanvasManager {
public:
    UiCanvasManager() : canvases(kMemLabelUiCanvas) {}

    void addCanvas(UiCanvas* canvas);
    void removeCanvas(UiCanvas* canvas);
    // Overlays ascending draw order, camera canvases farthest first, each mode apart.
    void sortCanvases();
    int32_t indexOfCanvas(const UiCanvas* canvas) const;
    void addPendingRenderer(UiCanvas* canvas, UiGeometryRenderer* renderer);
    void removePendingRenderer(UiCanvas* canvas, UiGeometryRenderer* renderer);
    void flushPendingRenderers(UiCanvas* canvas);

    // The frame's passes.
    void refitCanvases();
    void placeCameraCanvases();
    void queueWorldCanvases();
    void queueCameraCanvases();
    void drawOverlayCanvases();
    void queueCanvasesForCamera(Camera* cameraObject);

    DynamicArray<UiCanvas*> canvases;
    UiPendingMap pending;
    // Empty storage kept from the last flush for the next set a flush leaves behind.
    UiRendererSet spareRendererSet;

private:
    // The set of canvas in the pending map, found once for a run of renderers of one canvas (a map node
    // stays where it is until its canvas is removed).
    UiRendererSet& pendingSetOf(UiCanvas* canvas) {
        return canvas == lastPendingCanvas ? *lastPendingSet : findPendingSet(canvas);
    }
    UiRendererSet& findPendingSet(UiCanvas* canvas);
    UiCanvas* lastPendingCanvas = nullptr;
    UiRendererSet* lastPendingSet = nullptr;
};

UiCanvasManager* getUiCanvasManager();
void createUiCanvasManager();
void destroyUiCanvasManager();

// The screen size the canvases fit to: the graphics device's, else (0, 0).
void getUiScreenSize(float& width, float& height);

// The global float property that tells UI shaders whether overlay canvases (A) or camera-drawn canvases
// (B) are drawing.
inline constexpr char kUiGlobalModeProperty[] = "_UiOverlayMode";
inline constexpr float kUiGlobalModeOverlay = 1.0f;
inline constexpr float kUiGlobalModeCameras = 0.0f;

void registerUiCanvasClass();
// The init step of class 223: its message handlers, the manager and the frame hooks.
void initializeUiCanvasClass();

} // namespace vireo

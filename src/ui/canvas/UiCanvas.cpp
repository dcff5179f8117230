/*
 * Keeps a UI canvas tied to its parent canvas, its manager and its screen or camera, and stores
 * its settings. Mode, camera, scale factor and reference value are read from and written to the
 * root, found through parentCanvas. A root or a canvas with its own ordering is listed by the
 * manager, any other by its parent's childCanvases, and hierarchy changes move it between the two
 * lists. Fitting sizes, scales and places a root's rectangle, then sends one transform notice for
 * what it wrote. Changes that affect drawing set the batch list's dirty bytes.
 */
#include "ui/canvas/UiCanvas.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "render/Camera.h"
#include "render/Renderer.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "ui/UiAnchoredRect.h"
#include "ui/canvas/UiGeometryRenderer.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>

namespace vireo {

// Sent down the hierarchy when a canvas is enabled or disabled; an active canvas that receives it
// looks for its parent canvas again.
MessageIdentifier kUiCanvasHierarchyMessage("uiCanvasHierarchyChanged");

namespace {

// The field names passed along with the values in transfer; they belong to the stored form, so
// renaming one changes that form.
constexpr char kUiCanvasSpaceModeField[] = "spaceMode";
constexpr char kUiCanvasCameraField[] = "camera";
constexpr char kUiCanvasDistanceField[] = "cameraDistance";
constexpr char kUiCanvasSnapField[] = "snapToPixels";
constexpr char kUiCanvasExtraFlagField[] = "extraFlag";
constexpr char kUiCanvasOwnOrderingField[] = "ownOrdering";
constexpr char kUiCanvasOwnSnapField[] = "ownSnapSetting";
constexpr char kUiCanvasLayerField[] = "layerId";
constexpr char kUiCanvasOrderField[] = "drawOrder";
// Meta flag of the camera reference; node flag 1 of the sorting fields.
constexpr uint32_t kUiCanvasReferenceMetaFlags = 0x800;
constexpr uint32_t kUiCanvasSortingMetaFlags = 1;
// Degrees to the half angle in radians.
constexpr float kUiHalfAngleRadiansPerDegree = 3.14159265358979f / 360.0f;
// The awake bits that make a canvas recompute its layer rank.
constexpr int32_t kUiCanvasLayerRankAwakeBits = 0x1 | 0x4 | 0x8;

// Exact comparison without a tolerance. Written as !(a == b), it also reports a difference when a
// component is NaN, so a NaN transform is written again.
bool uiCanvasDiffers(const Vector3& a, const Vector3& b) {
    return !(a.x == b.x) || !(a.y == b.y) || !(a.z == b.z);
}

bool uiCanvasDiffers(const Quaternion& a, const Quaternion& b) {
    return !(a.x == b.x) || !(a.y == b.y) || !(a.z == b.z) || !(a.w == b.w);
}

// The message's integer holds the kTransformChanged bits. The cast is sound because the handler is
// registered for UiCanvas::kClassId.
int uiCanvasTransformChangedHandler(Object* component, int, MessageData* data) {
    auto* canvas = static_cast<UiCanvas*>(component);
    if (canvas->isActive()) {
        canvas->onTransformChanged(static_cast<uint32_t>(data->getInt()));
    }
    return 1;
}

int uiCanvasHierarchyHandler(Object* component, int, MessageData*) {
    static_cast<UiCanvas*>(component)->onHierarchyMessage();
    return 1;
}

} // namespace

// Starts at the given transform itself, so a caller looking for a parent passes its own
// transform's parent. Inactive entities are passed over, but a canvas component that is disabled
// is still returned; updateParentCanvas goes on from there. The depth bound ends the walk even if
// the chain is damaged.
UiCanvas* findUiCanvasInParents(Transform* start) {
    int32_t depth = 0;
    for (Transform* t = start; t != nullptr && depth < kTransformMaxHierarchyDepth;
         t = t->getParent(), ++depth) {
        Entity* entity = t->getEntity();
        if (entity == nullptr || !entity->isActiveInHierarchy()) {
            continue;
        }
        if (Component* found = entity->findComponentByClassId(UiCanvas::kClassId)) {
            return static_cast<UiCanvas*>(found);
        }
    }
    return nullptr;
}

// Without a graphics device both sizes are 0, so an overlay canvas fitted then gets a zero size.
void getUiScreenSize(float& width, float& height) {
    GraphicsDevice* device = getGraphicsDevice();
    width = device != nullptr ? static_cast<float>(device->getScreenWidth()) : 0.0f;
    height = device != nullptr ? static_cast<float>(device->getScreenHeight()) : 0.0f;
}

UiCanvas::UiCanvas(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode), referenceValue(kUiDefaultSize), cameraDistance(kUiDefaultSize),
      childCanvases(kMemLabelUiCanvas) {
    overlayProjection.setIdentity();
    bounds.setEmpty();
}

// Clears the parentCanvas pointers that name this canvas, so that none dangles. The canvas leaves
// the manager's list before that list is walked, and the children it lists itself are handled
// last.
UiCanvas::~UiCanvas() {
    releaseChunkOutputs(chunkOutputs);
    if (UiCanvasManager* manager = getUiCanvasManager()) {
        manager->removeCanvas(this);
        // Nested canvases with their own ordering are listed by the manager, not by this canvas.
        for (UiCanvas* listed : manager->canvases) {
            if (listed->parentCanvas == this) {
                listed->parentCanvas = nullptr;
            }
        }
    }
    if (parentCanvas != nullptr) {
        parentCanvas->removeChildCanvas(this);
    }
    for (UiCanvas* child : childCanvases) {
        if (child->parentCanvas == this) {
            child->parentCanvas = nullptr;
        }
    }
}

Object* UiCanvas::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(UiCanvas, label, label, mode);
}

Transform* UiCanvas::getOwnTransform() {
    Entity* entity = getEntity();
    return entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
}

// Null when the transform is a plain one and not an anchored rectangle; fitToTarget then leaves
// this canvas as it is.
UiAnchoredRect* UiCanvas::getOwnRect() {
    Transform* t = getOwnTransform();
    return t != nullptr && t->getClassId() == UiAnchoredRect::kClassId ? static_cast<UiAnchoredRect*>(t)
                                                                       : nullptr;
}

// ---- the root's settings ----

UiCanvas* UiCanvas::getRoot() {
    // Every step follows parentCanvas, so the result is as current as the last updateParentCanvas.
    // A canvas without a parent is its own root.
    UiCanvas* canvas = this;
    int32_t depth = 0;
    while (canvas->parentCanvas != nullptr && depth++ < kTransformMaxHierarchyDepth) {
        canvas = canvas->parentCanvas;
    }
    return canvas;
}

Camera* UiCanvas::getRootCamera() {
    // The camera is kept as an instance id and resolved at each call, so callers must expect null
    // when the id no longer names a camera.
    return static_cast<Camera*>(
        ObjectReference::resolveChecked(getRoot()->camera.instanceId, Camera::kClassId));
}

// Camera mode is reported only while the root's camera resolves, otherwise it falls back to
// overlay. Code that has seen kCameraScreen here may therefore use getRootCamera without a null
// check. A stored mode that is neither camera nor overlay counts as world space.
UiCanvasSpaceMode UiCanvas::getEffectiveSpaceMode() {
    UiCanvas* root = getRoot();
    if (root->spaceMode == kCameraScreen) {
        return getRootCamera() != nullptr ? kCameraScreen : kScreenOverlay;
    }
    return root->spaceMode == kScreenOverlay ? kScreenOverlay : kWorldSpace;
}

float UiCanvas::getRootScaleFactor() {
    return getRoot()->scaleFactor;
}

float UiCanvas::getRootReferenceValue() {
    return getRoot()->referenceValue;
}

int32_t UiCanvas::getRootCameraId() {
    return getRoot()->camera.instanceId;
}

// Called on a nested canvas, this changes the root's mode and so that of the whole tree. The refit
// starts at the root and reaches the listed children from there.
void UiCanvas::setSpaceMode(int32_t mode) {
    UiCanvas* root = getRoot();
    if (root->spaceMode == mode) {
        return;
    }
    root->spaceMode = mode;
    root->fitToTarget(true);
}

void UiCanvas::setCamera(Camera* cameraObject) {
    // Id 0 stands for no camera.
    const int32_t id = cameraObject != nullptr ? cameraObject->getInstanceId() : 0;
    UiCanvas* root = getRoot();
    if (root->camera.instanceId != id) {
        root->camera.instanceId = id;
    }
}

void UiCanvas::broadcastRectChanged() {
    if (Transform* t = getOwnTransform()) {
        MessageData data;
        t->sendMessageToHierarchy(kUiRectChangedMessage, &data);
    }
}

void UiCanvas::setScaleFactor(float value) {
    UiCanvas* root = getRoot();
    // A factor that is not a finite number would turn every rectangle into NaN or zero.
    if (!std::isfinite(value)) {
        return;
    }
    // The replacement comes before the equality test, so setting the same too small value twice
    // refits and broadcasts only the first time.
    if (value < kUiMinimumScale) {
        value = kUiMinimumScaleReplacement;
    }
    if (value == root->scaleFactor) {
        return;
    }
    root->scaleFactor = value;
    root->fitToTarget(true);
    broadcastRectChanged();
}

void UiCanvas::setReferenceValue(float value) {
    UiCanvas* root = getRoot();
    // The negated comparison also catches NaN, which would pass a plain value < kUiMinimumScale.
    if (!(value >= kUiMinimumScale)) {
        value = kUiMinimumScaleReplacement;
    }
    if (value == root->referenceValue) {
        return;
    }
    root->referenceValue = value;
    broadcastRectChanged();
}

void UiCanvas::setSnapToPixels(bool value) {
    // Compared as a truth value, so a stored flag other than 0 or 1 still counts as on.
    if ((snapToPixels != 0) == value) {
        return;
    }
    snapToPixels = value ? 1 : 0;
    broadcastRectChanged();
}

void UiCanvas::setOwnSnapSetting(bool value) {
    ownSnapSetting = value ? 1 : 0;
}

// Climbs until a canvas with its own snap setting or the root. For a child without one under a
// parent with one, the parent's snapToPixels decides, whatever the grandparent says.
bool UiCanvas::getEffectiveSnap() {
    UiCanvas* canvas = this;
    int32_t depth = 0;
    while (canvas->parentCanvas != nullptr && canvas->ownSnapSetting == 0 &&
           depth++ < kTransformMaxHierarchyDepth) {
        canvas = canvas->parentCanvas;
    }
    return canvas->snapToPixels != 0;
}

void UiCanvas::setCameraDistance(float value) {
    // A NaN would leave the manager's ordering of the canvases undefined and every rectangle placed by it
    // NaN; an infinite one places them nowhere.
    cameraDistance = std::isfinite(value) ? value : kUiDefaultSize;
    // A nested canvas only stores the distance: placement in front of the camera is done for roots
    // alone.
    if (isRoot()) {
        if (UiCanvasManager* manager = getUiCanvasManager()) {
            manager->sortCanvases();
        }
        batchList.markAllDirty();
    }
}

void UiCanvas::setLayerId(int32_t id) {
    // The layer is left unchanged in overlay mode, which is judged by the root's mode and camera.
    if (getEffectiveSpaceMode() == kScreenOverlay) {
        return;
    }
    id = SortingLayers::validateId(id);
    if (id != layerId) {
        layerId = id;
        // The rank is cached beside the id; awake computes it again from the id.
        layerRank = static_cast<int16_t>(SortingLayers::valueOfId(id));
    }
}

String UiCanvas::getLayerName() const {
    return SortingLayers::nameOfValue(SortingLayers::valueOfId(layerId));
}

void UiCanvas::setLayerName(const char* name) {
    setLayerId(SortingLayers::idOfName(name != nullptr ? name : ""));
}

void UiCanvas::setDrawOrder(int16_t order) {
    drawOrder = order;
    // In the other modes the order is stored without sorting the manager's list.
    if (getEffectiveSpaceMode() == kScreenOverlay) {
        if (UiCanvasManager* manager = getUiCanvasManager()) {
            manager->sortCanvases();
        }
    }
}

void UiCanvas::setOwnOrdering(bool value) {
    // A root is refused because it has no parent list to move to or from; past this point
    // parentCanvas is not null.
    if (isRoot() || (ownOrdering != 0) == value) {
        return;
    }
    ownOrdering = value ? 1 : 0;
    UiCanvasManager* manager = getUiCanvasManager();
    // The canvas changes lists and keeps its parentCanvas, so it still takes the root's settings.
    // Removing it from the parent marks the parent's order dirty inside removeChildCanvas; adding
    // it back has to do so here.
    if (value) {
        parentCanvas->removeChildCanvas(this);
        if (manager != nullptr) {
            manager->addCanvas(this);
        }
    } else {
        parentCanvas->childCanvases.pushBack(this);
        parentCanvas->batchList.orderDirty = 1;
        if (manager != nullptr) {
            manager->removeCanvas(this);
        }
    }
}

Rect UiCanvas::getPixelRect() {
    if (getEffectiveSpaceMode() == kCameraScreen) {
        // No null check is needed: kCameraScreen is returned only when the root camera resolves.
        return getRootCamera()->getScreenPixelRect(true);
    }
    float width = 0.0f;
    float height = 0.0f;
    getUiScreenSize(width, height);
    return Rect{0.0f, 0.0f, width, height};
}

Matrix4x4 UiCanvas::getOverlayProjection() {
    float width = 0.0f;
    float height = 0.0f;
    getUiScreenSize(width, height);
    Matrix4x4 ortho;
    // The orthographic volume spans the screen in pixels from a corner at 0, 0, which matches the
    // overlay offset of half the screen size set by fitToTarget.
    ortho.setOrthographic(0.0f, width, 0.0f, height, kUiOverlayNear, kUiOverlayFar);
    Transform* t = getOwnTransform();
    const Matrix4x4 toWorld = t != nullptr ? t->getLocalToWorldMatrixCached() : Matrix4x4{}.setIdentity();
    // The result is kept in overlayProjection as well as returned, so each call overwrites the
    // member with the current screen size and transform.
    multiplyMatrix4x4(ortho, toWorld, overlayProjection);
    return overlayProjection;
}

// The nearest canvas, this one included, that has its own ordering, or else the root.
UiCanvas* UiCanvas::findOrderingCanvas() {
    UiCanvas* canvas = this;
    int32_t depth = 0;
    while (canvas->ownOrdering == 0 && canvas->parentCanvas != nullptr &&
           depth++ < kTransformMaxHierarchyDepth) {
        canvas = canvas->parentCanvas;
    }
    return canvas;
}

// ---- fitting ----

void UiCanvas::fitToTarget(bool placeCamera) {
    UiAnchoredRect* r = getOwnRect();
    if (isRoot() && (spaceMode == kScreenOverlay || spaceMode == kCameraScreen) && r != nullptr) {
        r->setAnchorLow(kUiFitAnchor);
        r->setAnchorHigh(kUiFitAnchor);
        r->setPivot(Vector2{kUiDefaultAnchor, kUiDefaultAnchor});
        const UiCanvasSpaceMode mode = getEffectiveSpaceMode();
        float w = 0.0f;
        float h = 0.0f;
        float s = scaleFactor;
        if (mode == kCameraScreen) {
            Camera* cam = getRootCamera();
            const Rect pixels = cam->getScreenPixelRect(true);
            w = pixels.width;
            h = pixels.height;
            // With a height near zero the division below is skipped and the scale stays
            // scaleFactor.
            if (std::fabs(h) > kUiCameraHeightTolerance) {
                const float visible =
                    cam->orthographic
                        ? 2.0f * cam->orthographicHalfHeight
                        : std::tan(cam->fieldOfView * kUiHalfAngleRadiansPerDegree) * 2.0f * cameraDistance;
                // World units per pixel times scaleFactor. With an orthographic half height of 5,
                // a view 1000 pixels high and a factor of 2, visible is 10 and s is 0.02; the
                // rectangle below is 500 units high, and 500 * 0.02 gives the 10 visible units
                // again.
                s = (visible / h) * scaleFactor;
            }
        } else {
            getUiScreenSize(w, h);
        }
        // A larger factor gives fewer canvas units: 1920 by 1080 pixels at factor 2 become 960 by
        // 540.
        const Vector2 e{w / scaleFactor, h / scaleFactor};
        if (!(e.x == r->extraSize.x) || !(e.y == r->extraSize.y)) {
            r->setExtraSize(e);
        }
        // Gathers what is written without a notice, so that a single sendTransformChanged reports
        // scale, rotation and position together.
        uint32_t notify = 0;
        if (!(r->localScale.x == s) || !(r->localScale.y == s) || !(r->localScale.z == s)) {
            // The scale is written straight to the field, so the steps a setter would cover follow
            // by hand: the pending bit, the scale kind and the note of a silent write.
            r->localScale = Vector3{s, s, s};
            r->pendingChanges |= kTransformChangedScale;
            r->updateScaleKind();
            noteTransformWrittenWithoutNotice();
            notify |= kTransformChangedScale;
        }
        if (mode == kScreenOverlay) {
            // Half the screen size puts the centre pivot at the screen's middle, 960, 540 for 1920
            // by 1080. An overlay canvas also loses any rotation.
            r->setOffset(Vector2{w * kUiRoundingHalf, h * kUiRoundingHalf});
            if (uiCanvasDiffers(r->getWorldRotation(), kQuaternionIdentity)) {
                r->setWorldRotationSilently(kQuaternionIdentity);
                notify |= kTransformChangedRotation;
            }
        } else if (placeCamera) {
            notify |= placeInFrontOfCamera();
        }
        if (notify != 0) {
            r->sendTransformChanged(notify);
        }
    }
    // Indexed and with the size read again at each step, so the loop holds no iterator if the list
    // changes during a call.
    for (size_t i = 0; i < childCanvases.size(); ++i) {
        childCanvases[i]->fitToTarget(true);
    }
}

// Moves the canvas cameraDistance ahead of the camera and turns it the same way. Returns the bits
// of what changed and sends no notice itself: the caller must send them. Returns 0 outside camera
// mode, for a nested canvas and when nothing differs.
uint32_t UiCanvas::placeInFrontOfCamera() {
    if (!isRoot() || getEffectiveSpaceMode() != kCameraScreen) {
        return 0;
    }
    Camera* cam = getRootCamera();
    Entity* cameraEntity = cam->getEntity();
    Transform* c = cameraEntity != nullptr ? static_cast<Transform*>(cameraEntity->getTransform()) : nullptr;
    Transform* own = getOwnTransform();
    if (c == nullptr || own == nullptr) {
        return 0;
    }
    // A camera below its own canvas would chase itself.
    int32_t depth = 0;
    for (Transform* t = c->getParent(); t != nullptr && depth < kTransformMaxHierarchyDepth;
         t = t->getParent(), ++depth) {
        if (t == own) {
            return 0;
        }
    }
    // The offset is turned into the camera's direction before it is added. For an unrotated camera
    // at 0, 0, -10 and a distance of 100 the canvas lands at 0, 0, 90.
    const Vector3 ahead = c->transformDirection(Vector3{0.0f, 0.0f, cameraDistance});
    const Vector3 cameraPosition = c->getWorldPosition();
    const Vector3 position{cameraPosition.x + ahead.x, cameraPosition.y + ahead.y,
                           cameraPosition.z + ahead.z};
    const Quaternion rotation = c->getWorldRotation();
    uint32_t flags = 0;
    // Writing only on a difference keeps a resting camera from causing a transform notice at every
    // update.
    if (uiCanvasDiffers(own->getWorldPosition(), position)) {
        own->setWorldPositionSilently(position);
        flags |= kTransformChangedPosition;
    }
    if (uiCanvasDiffers(own->getWorldRotation(), rotation)) {
        own->setWorldRotationSilently(rotation);
        flags |= kTransformChangedRotation;
    }
    return flags;
}

void UiCanvas::updateCameraPlacement() {
    const uint32_t flags = placeInFrontOfCamera();
    if (flags != 0) {
        if (UiAnchoredRect* r = getOwnRect()) {
            r->sendTransformChanged(flags);
        }
    }
}

// ---- hierarchy ----

void UiCanvas::markBoundsDirty() {
    UiCanvas* canvas = this;
    int32_t depth = 0;
    while (canvas != nullptr && depth++ < kTransformMaxHierarchyDepth) {
        canvas->boundsDirty = 1;
        canvas = canvas->parentCanvas;
    }
}

void UiCanvas::removeChildCanvas(UiCanvas* child) {
    for (size_t i = 0; i < childCanvases.size(); ++i) {
        if (childCanvases[i] == child) {
            childCanvases.erase(i);
            // Stops at the first match; the erase has shifted the later elements.
            break;
        }
    }
    // Set even when the child was not listed, which costs at most one needless rebuild of the
    // order.
    batchList.orderDirty = 1;
}

// Finds the nearest active canvas above and moves this one to the list that goes with it. The old
// parent decides which list it leaves and the new one which list it enters, so parentCanvas is
// assigned last.
void UiCanvas::updateParentCanvas() {
    Transform* own = getOwnTransform();
    UiCanvas* found = findUiCanvasInParents(own != nullptr ? own->getParent() : nullptr);
    // A disabled canvas above is passed over: the search goes on above it.
    int32_t depth = 0;
    while (found != nullptr && !found->isActive() && depth++ < kTransformMaxHierarchyDepth) {
        Transform* above = found->getOwnTransform();
        found = findUiCanvasInParents(above != nullptr ? above->getParent() : nullptr);
    }
    // An unchanged parent returns before any list is touched. This includes null staying null,
    // which is why onEnable adds the canvas to the manager itself.
    if (found == parentCanvas) {
        return;
    }
    UiCanvasManager* manager = getUiCanvasManager();
    if (parentCanvas != nullptr) {
        // Must run while parentCanvas still names the old parent, so that the old chain is marked;
        // the new chain is marked through found.
        markBoundsDirty();
    }
    if (found != nullptr) {
        found->markBoundsDirty();
    }
    // A canvas with its own ordering is in the manager's list even with a parent, so it is taken
    // out and added again there.
    if (parentCanvas == nullptr || ownOrdering != 0) {
        if (manager != nullptr) {
            manager->removeCanvas(this);
        }
    } else {
        parentCanvas->removeChildCanvas(this);
    }
    if (found == nullptr || ownOrdering != 0) {
        if (manager != nullptr) {
            manager->addCanvas(this);
        }
    } else {
        found->childCanvases.pushBack(this);
        found->batchList.orderDirty = 1;
    }
    parentCanvas = found;
}

void UiCanvas::storeCanvasSpaceMatrix() {
    if (Transform* t = getOwnTransform()) {
        // Kept in the batch list as the world-to-canvas matrix; onEnable and onTransformChanged
        // refresh it.
        batchList.canvasSpace = t->getFullWorldToLocalMatrix();
    }
}

namespace {

void uiCanvasMarkRecheck(Transform* t, UiCanvas* canvas, int32_t depth) {
    if (t == nullptr || depth > kTransformMaxHierarchyDepth) {
        return;
    }
    if (Entity* entity = t->getEntity()) {
        Component* other = entity->findComponentByClassId(UiCanvas::kClassId);
        // A subtree under another canvas belongs to that canvas, so the walk stops there and
        // leaves its renderers alone. The starting canvas is let through, as it is found on the
        // first entity.
        if (other != nullptr && other != canvas) {
            return;
        }
        if (auto* renderer = static_cast<UiGeometryRenderer*>(
                entity->findComponentByClassId(UiGeometryRenderer::kClassId))) {
            renderer->markForRecheck();
        }
    }
    for (size_t i = 0; i < t->getChildCount(); ++i) {
        uiCanvasMarkRecheck(t->getChild(i), canvas, depth + 1);
    }
}

} // namespace

void UiCanvas::markRenderersForRecheck() {
    uiCanvasMarkRecheck(getOwnTransform(), this, 0);
}

// The parent is updated first, so that a sibling change in the same message marks the new parent's
// order.
void UiCanvas::onTransformChanged(uint32_t flags) {
    if ((flags & kTransformChangedParent) != 0) {
        updateParentCanvas();
    }
    if ((flags & kTransformChangedSiblingOrder) != 0 && parentCanvas != nullptr) {
        parentCanvas->batchList.orderDirty = 1;
    }
    markRenderersForRecheck();
    storeCanvasSpaceMatrix();
}

void UiCanvas::onHierarchyMessage() {
    if (isActive()) {
        updateParentCanvas();
    }
}

void UiCanvas::onEnable() {
    // With no parent the manager is the right list. If the search then finds one,
    // updateParentCanvas takes the canvas out again and puts it into the parent's list, unless it
    // has its own ordering.
    if (UiCanvasManager* manager = getUiCanvasManager()) {
        manager->addCanvas(this);
    }
    if (Transform* t = getOwnTransform()) {
        MessageData data;
        t->sendMessageToHierarchy(kUiCanvasHierarchyMessage, &data);
    }
    storeCanvasSpaceMatrix();
    batchList.markAllDirty();
    if (parentCanvas != nullptr) {
        parentCanvas->batchList.markAllDirty();
    }
}

void UiCanvas::onDisable() {
    UiCanvasManager* manager = getUiCanvasManager();
    // Leaves whichever list holds the canvas; this has to come before parentCanvas is cleared
    // below, which decides between them.
    if (parentCanvas == nullptr || ownOrdering != 0) {
        if (manager != nullptr) {
            manager->removeCanvas(this);
        }
    } else {
        parentCanvas->removeChildCanvas(this);
    }
    if (Transform* t = getOwnTransform()) {
        MessageData data;
        t->sendMessageToHierarchy(kUiCanvasHierarchyMessage, &data);
    }
    parentCanvas = nullptr;
    // Frees the meshes and property blocks but keeps the map entries; the destructor releases
    // those too.
    clearChunkOutputs(chunkOutputs);
    // detachSlot sets the place to null without erasing it, so the loop stays valid while slots
    // are unlinked. releaseSlots then frees the arrays.
    for (UiBatchSlot* slot : batchList.slots) {
        if (slot != nullptr) {
            UiBatchList::detachSlot(*slot, batchList);
        }
    }
    batchList.releaseSlots();
}

void UiCanvas::awake(int32_t mode) {
    EnableableComponent::awake(mode);
    batchList.markAllDirty();
    // Fitting and the rectangle broadcast are left to the default awake of an active canvas; the
    // batches are marked dirty in every mode.
    if (isActive() && mode == kAwakeDefault) {
        fitToTarget(true);
        broadcastRectChanged();
    }
    if ((mode & kUiCanvasLayerRankAwakeBits) != 0) {
        layerRank = static_cast<int16_t>(SortingLayers::valueOfId(layerId));
    }
}

void UiCanvas::reconcileAfterLoad() {
    // Negated so that a loaded NaN is replaced as well.
    if (!(scaleFactor >= kUiScaleLowerBoundAfterLoad)) {
        scaleFactor = kUiScaleLowerBoundAfterLoad;
    }
    if (!std::isfinite(cameraDistance)) {
        cameraDistance = kUiDefaultSize;
    }
    UiCanvasManager* manager = getUiCanvasManager();
    if (parentCanvas != nullptr) {
        DynamicArray<UiCanvas*>& siblings = parentCanvas->childCanvases;
        // Loading can change ownOrdering without setOwnOrdering, so the lists are compared with
        // the flag here and the canvas is moved if they disagree. Checking the list first avoids a
        // second entry for the same canvas.
        const bool listed = std::find(siblings.begin(), siblings.end(), this) != siblings.end();
        if (!listed && ownOrdering == 0) {
            siblings.pushBack(this);
            parentCanvas->batchList.orderDirty = 1;
            if (manager != nullptr) {
                manager->removeCanvas(this);
            }
        } else if (listed && ownOrdering != 0) {
            parentCanvas->removeChildCanvas(this);
            if (manager != nullptr) {
                manager->addCanvas(this);
            }
        }
    }
    // drawOrder may have been loaded without setDrawOrder, so the overlay order is sorted again
    // here.
    if (getEffectiveSpaceMode() == kScreenOverlay && manager != nullptr) {
        manager->sortCanvases();
    }
}

// ---- stored form ----

template <typename Kind> void UiCanvas::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
    kind.setVersion(kTransferVersion);
    kind.transfer(spaceMode, kUiCanvasSpaceModeField, 0);
    transferObjectReferenceField(kind, camera, kUiCanvasCameraField, "Link<Camera>",
                                 kUiCanvasReferenceMetaFlags);
    kind.transfer(cameraDistance, kUiCanvasDistanceField, 0);
    kind.transfer(snapToPixels, kUiCanvasSnapField, 0);
    kind.transfer(extraFlag, kUiCanvasExtraFlagField, 0);
    kind.transfer(ownOrdering, kUiCanvasOwnOrderingField, 0);
    kind.transfer(ownSnapSetting, kUiCanvasOwnSnapField, 0);
    kind.align();
    kind.transfer(layerId, kUiCanvasLayerField, kUiCanvasSortingMetaFlags);
    kind.transfer(drawOrder, kUiCanvasOrderField, kUiCanvasSortingMetaFlags);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(UiCanvas, UiCanvas::kClassName);

void registerUiCanvasClass() {
    // The base class record has to exist before this class is added with it as parent.
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(UiCanvas::kClassId, EnableableComponent::kClassId, UiCanvas::kClassName,
                   static_cast<int32_t>(sizeof(UiCanvas)), &UiCanvas::create, false);
}

// Both handlers are registered by class id; the transform message carries a value, the hierarchy
// message none.
void registerUiCanvasMessageHandlers() {
    registerMessageHandler(UiCanvas::kClassId, kTransformChangedMessage, uiCanvasTransformChangedHandler,
                           kMessageParameterValueKindBase);
    registerMessageHandler(UiCanvas::kClassId, kUiCanvasHierarchyMessage, uiCanvasHierarchyHandler,
                           kMessageParameterNone);
}

} // namespace vireo

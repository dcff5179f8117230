/*
 * Holds one UI element's vertices, colour, material and texture and carries them into the entries
 * that its canvas batches. Setters and message handlers do not touch those entries: they gather
 * bits in dirtyFlags and queue the renderer with the canvas manager, and applyPendingChanges later
 * copies just the marked parts into the list. A renderer can own two entries, the main one and a
 * closing one for a mask, and the two differ in mask kind and material. Changes of parent or
 * sibling order are flagged on the batch list itself, and while that flag stands a linked renderer
 * does not queue its own placement.
 */
#include "ui/canvas/UiGeometryRenderer.h"

#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/ObjectReference.h"
#include "gfx/shaders/Material.h"
#include "gfx/textures/Texture.h"
#include "math/Bounds.h"
#include "ui/canvas/UiBatchBuilder.h"
#include "ui/canvas/UiCanvas.h"
#include "ui/canvas/UiGroup.h"
#include "world/Transform.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/Entity.h"

#include <cstring>

namespace vireo {

namespace {

// The inherited flags of the generated mask materials: made at run time, never stored.
constexpr uint32_t kUiMaskMaterialInheritedFlags = 13;
// Everything but the link, matrix and rectangle bits forces a batch rebuild by itself.
constexpr uint16_t kUiDirtyPlacementBits = kUiDirtyMatrix | kUiDirtyRect;

// The message's integer carries the kTransformChanged bits, so it must be sent with an integer
// parameter, as the registration at the end of the file declares.
int uiRendererTransformChangedHandler(Object* component, int, MessageData* data) {
    static_cast<UiGeometryRenderer*>(component)->onTransformChanged(static_cast<uint32_t>(data->getInt()));
    return 1;
}

int uiRendererGroupChangedHandler(Object* component, int, MessageData*) {
    static_cast<UiGeometryRenderer*>(component)->onGroupChanged();
    return 1;
}

Transform* uiRendererTransformOf(const Component& component) {
    Entity* entity = component.getEntity();
    return entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
}

Transform* uiRendererCanvasTransform(UiCanvas* canvas) {
    return canvas != nullptr ? uiRendererTransformOf(*canvas) : nullptr;
}

// A missing canvas and a world space canvas both count as not snapping, whatever the canvas's own
// snap setting says.
bool uiRendererSnaps(UiCanvas* canvas) {
    return canvas != nullptr && canvas->getEffectiveSpaceMode() != kWorldSpace && canvas->getEffectiveSnap();
}

Material* uiRendererResolveMaterial(int32_t id) {
    return static_cast<Material*>(ObjectReference::resolveChecked(id, Material::kClassId));
}

} // namespace

// Leaves the given canvas itself unmarked, so callers mark that one separately. The walk marks
// each empty ancestor and ends at the first one that has entries, which is marked too: with an
// empty parent and a filled grandparent, both are marked and nothing above them. The depth limit
// bounds the walk.
void markAncestorCanvasesOrderDirty(UiCanvas* canvas) {
    int32_t depth = 0;
    for (UiCanvas* c = canvas != nullptr ? canvas->parentCanvas : nullptr;
         c != nullptr && depth < kTransformMaxHierarchyDepth; c = c->parentCanvas, ++depth) {
        c->batchList.orderDirty = 1;
        if (!c->batchList.entries.empty()) {
            break;
        }
    }
}

UiGeometryRenderer::UiGeometryRenderer(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

UiGeometryRenderer::~UiGeometryRenderer() {
    if (mainSlot.isLinked()) {
        UiBatchList::detachSlot(mainSlot, *mainSlot.list);
    }
    if (closeSlot.isLinked()) {
        UiBatchList::detachSlot(closeSlot, *closeSlot.list);
    }
    clear();
    // Must stay after clear(), because clear() calls markDirty, which queues this renderer again
    // while canvas is set. Removing it earlier would leave the manager with a pointer to a
    // destroyed object.
    if (UiCanvasManager* manager = getUiCanvasManager()) {
        manager->removePendingRenderer(canvas, this);
    }
}

Object* UiGeometryRenderer::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(UiGeometryRenderer, label, label, mode);
}

// Bits add up until applyPendingChanges takes them. Without a canvas they are still kept, but the
// renderer is not queued.
void UiGeometryRenderer::markDirty(uint16_t bits) {
    dirtyFlags |= bits;
    if (canvas != nullptr) {
        if (UiCanvasManager* manager = getUiCanvasManager()) {
            manager->addPendingRenderer(canvas, this);
        }
    }
}

void UiGeometryRenderer::findCanvas() {
    canvas = findUiCanvasInParents(uiRendererTransformOf(*this));
}

void UiGeometryRenderer::setColor(const ColorRGBA& value) {
    // Written as negated equalities so that a NaN channel counts as different and is stored.
    if (!(value.r == color.r) || !(value.g == color.g) || !(value.b == color.b) || !(value.a == color.a)) {
        color = value;
    }
    markDirty(kUiDirtyRebatch | kUiDirtyColor);
}

void UiGeometryRenderer::freeVertices() {
    if (vertices != nullptr) {
        VIREO_FREE(getMemoryLabel(), vertices);
        vertices = nullptr;
    }
    vertexCount = 0;
}

// The storage is reused while the count stays the same and replaced when it differs. Batch entries
// borrow the pointer, so the vertices bit set at the end is what hands them the new one; the
// bounds and rectangle bits follow because both derive from the positions.
void UiGeometryRenderer::setVertices(const UiVertex* source, int32_t count) {
    // A count from a script may be negative or come without geometry: no vertices.
    if (count < 0 || source == nullptr) {
        count = 0;
    }
    if (count != vertexCount) {
        freeVertices();
        if (count > 0) {
            vertices = static_cast<UiVertex*>(
                VIREO_MALLOC_ALIGNED(getMemoryLabel(), static_cast<size_t>(count) * sizeof(UiVertex), 4));
        }
        vertexCount = count;
    }
    if (count > 0) {
        std::memcpy(vertices, source, static_cast<size_t>(count) * sizeof(UiVertex));
    }
    markDirty(kUiDirtyRebatch | kUiDirtyVertices | kUiDirtyBounds | kUiDirtyRect);
}

void UiGeometryRenderer::setMaterial(Material* materialObject, Texture* textureObject) {
    // Objects are held by instance id, with 0 for none, so each use has to resolve the id again.
    const int32_t m = materialObject != nullptr ? materialObject->getInstanceId() : 0;
    const int32_t t = textureObject != nullptr ? textureObject->getInstanceId() : 0;
    bool changed = false;
    if (m != material) {
        material = m;
        // The mask copies derive from the material, so the old ones go before new ones are built.
        // buildMaskMaterials overwrites the stored ids without destroying what they named.
        releaseMaskMaterials();
        if (isMask != 0) {
            buildMaskMaterials();
        }
        changed = true;
    }
    if (t != texture) {
        texture = t;
        changed = true;
    }
    if (changed) {
        markDirty(kUiDirtyRebatch | kUiDirtyMaterial);
    }
}

Material* UiGeometryRenderer::getMaterial() const {
    return uiRendererResolveMaterial(material);
}

void UiGeometryRenderer::setIsMask(bool value) {
    if ((isMask != 0) == value) {
        return;
    }
    isMask = value ? 1 : 0;
    if (value) {
        buildMaskMaterials();
    } else {
        releaseMaskMaterials();
    }
    // Reports a change of sibling order so that a linked list gets its order flagged, since
    // turning the mask on or off affects more than this entry's own values.
    onTransformChanged(kTransformChangedSiblingOrder);
    markDirty(kUiDirtyRebatch | kUiDirtyMaterial);
}

void UiGeometryRenderer::clear() {
    freeVertices();
    color = ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f};
    if (material != 0) {
        material = 0;
        releaseMaskMaterials();
        if (isMask != 0) {
            buildMaskMaterials();
        }
    }
    texture = 0;
    // kUiDirtyEvenInactive lets the emptied state reach the entries even when the entity is
    // inactive; applyPendingChanges would otherwise hold it back, and the entries would keep the
    // old vertex pointer.
    markDirty(kUiDirtyRebatch | kUiDirtyEvenInactive | kUiDirtyColor | kUiDirtyVertices | kUiDirtyMaterial |
              kUiDirtyBounds | kUiDirtyRect);
}

// ---- mask materials ----

void UiGeometryRenderer::buildMaskMaterials() {
    // With no source material both ids stay as they are, which is why callers release the old
    // copies first.
    Material* source = uiRendererResolveMaterial(material);
    if (source == nullptr) {
        return;
    }
    const int32_t p1 = NameId(kUiMaskPropertyWrite).id;
    const int32_t p2 = NameId(kUiMaskPropertyRef).id;
    const int32_t p3 = NameId(kUiMaskPropertyComp).id;
    const int32_t p4 = NameId(kUiMaskPropertyPass).id;
    const int32_t p5 = NameId(kUiMaskPropertyRead).id;
    const bool hasRef = source->hasProperty(p2);
    const float ref = hasRef ? source->getFloat(p2) : 0.0f;
    // The reference value is read as a bit mask of nesting levels, its fraction cut off. For 1,
    // next is 2 and nested is 1 | 2 = 3; for 3, next is 4 and nested is 7. With 1, the opening
    // copy gets 1 in p3, 2 in p4 and 3 in p2, while the closing copy gets 3, 2 and 3.
    const auto d = static_cast<int32_t>(ref);
    const auto nested = static_cast<float>(d | (d + 1));
    const auto next = static_cast<float>(d + 1);
    if (Material* open = Material::createCopy(*source, kUiMaskMaterialInheritedFlags)) {
        if (source->hasProperty(p1)) {
            open->setFloat(p1, kUiMaskOpeningWriteValue);
        }
        if (hasRef && source->hasProperty(p3)) {
            open->setFloat(p3, ref);
        }
        if (hasRef && source->hasProperty(p4)) {
            open->setFloat(p4, next);
        }
        if (hasRef) {
            open->setFloat(p2, nested);
        }
        // Only the id is kept, so releaseMaskMaterials is the one place here that destroys the
        // copy.
        maskOpenMaterial = open->getInstanceId();
    }
    if (Material* close = Material::createCopy(*source, kUiMaskMaterialInheritedFlags)) {
        close->setFloat(p1, 1.0f);
        close->setFloat(p5, 0.0f);
        if (hasRef && source->hasProperty(p3)) {
            close->setFloat(p3, nested);
        }
        if (hasRef && source->hasProperty(p4)) {
            close->setFloat(p4, next);
        }
        if (hasRef) {
            close->setFloat(p2, nested);
        }
        maskCloseMaterial = close->getInstanceId();
    }
}

void UiGeometryRenderer::releaseMaskMaterials() {
    for (int32_t* id : {&maskOpenMaterial, &maskCloseMaterial}) {
        // Resolving the id first skips a copy that no longer exists. The id is zeroed either way,
        // so a later material update cannot give an entry the id of a destroyed copy.
        if (Object* object = ObjectReference::resolve(*id)) {
            destroyObjectImmediately(object, true);
        }
        *id = 0;
    }
}

// ---- attaching and applying ----

UiCanvas* UiGeometryRenderer::attachToCanvasBatch(UiCanvas* target, int32_t kind) {
    // The canvas is looked up afresh, and a slot is attached only if the result is the target. The
    // found canvas is returned in either case, so the caller can tell a mismatch or a null from
    // success.
    findCanvas();
    if (canvas != nullptr && canvas == target) {
        UiBatchList::attachSlot(kind == kUiMaskClosing ? closeSlot : mainSlot, target->batchList);
        dirtyFlags |= kUiDirtyAttach;
        if (UiCanvasManager* manager = getUiCanvasManager()) {
            manager->addPendingRenderer(canvas, this);
        }
    }
    return canvas;
}

namespace {

// What of an entry decides the batches it lands in: the depth search reads its rectangle, material,
// texture and whether it has quads; the order its link; the runs its material, texture and quad count.
struct UiBatchingOf {
    int32_t material;
    int32_t texture;
    int32_t linkIndex;
    int32_t quadVertices;
    int32_t maskKind;
    Rect canvasRect;
    bool operator==(const UiBatchingOf& other) const {
        // The rectangle is compared byte by byte: an unchanged NaN counts as equal, while 0 and -0
        // count as different and merely cause a rebuild.
        return material == other.material && texture == other.texture && linkIndex == other.linkIndex &&
               quadVertices == other.quadVertices && maskKind == other.maskKind &&
               std::memcmp(&canvasRect, &other.canvasRect, sizeof(Rect)) == 0;
    }
};

UiBatchingOf uiBatchingOf(const UiBatchEntry& entry) {
    return UiBatchingOf{entry.material, entry.texture,   entry.linkIndex, uiEntryQuadVertexCount(entry),
                        entry.maskKind, entry.canvasRect};
}

} // namespace

// In line in applyPendingChanges: a colour alone (the usual change) leaves the batching as it is, and only
// its own batch is written again.
[[gnu::always_inline]] inline void UiGeometryRenderer::applyTo(UiBatchSlot& slot, uint16_t bits,
                                                               bool closing) {
    UiBatchList& list = *slot.list;
    // An index outside the list means the slot has no entry to write to.
    if (slot.entryIndex < 0 || static_cast<size_t>(slot.entryIndex) >= list.entries.size()) {
        return;
    }
    UiBatchEntry& entry = list.entries[static_cast<size_t>(slot.entryIndex)];
    // The two control bits are masked out first. setColor marks rebatch and colour, which leaves
    // colour alone and takes this short path; if an alpha bit has joined them, the full path runs.
    if ((bits & ~(kUiDirtyRebatch | kUiDirtyEvenInactive)) == kUiDirtyColor) {
        entry.color = color;
        list.markEntryChanged(slot.entryIndex);
        return;
    }
    applyBitsTo(slot, entry, bits, closing);
}

// The order of the steps matters: the rectangle reads the matrix and bounds written before it, and
// the material reads the mask kind written before it.
void UiGeometryRenderer::applyBitsTo(UiBatchSlot& slot, UiBatchEntry& entry, uint16_t bits, bool closing) {
    UiBatchList& list = *slot.list;
    // Taken before the first write, since the entry is changed in place and the comparison at the
    // end needs its old state.
    const UiBatchingOf before = uiBatchingOf(entry);
    // Only the matrix and the alpha read the transform.
    Transform* own = (bits & (kUiDirtyMatrix | kUiDirtyAlpha)) != 0 ? uiRendererTransformOf(*this) : nullptr;
    if ((bits & kUiDirtyLink) != 0) {
        // A main entry links to itself and a closing entry to its main entry: with the main entry
        // at 4 and the closing one at 9, both hold 4. A closing entry without a linked main one
        // gets -1.
        entry.linkIndex = closing ? (mainSlot.isLinked() ? mainSlot.entryIndex : -1) : slot.entryIndex;
    }
    if ((bits & kUiDirtyMatrix) != 0 && own != nullptr) {
        multiplyMatrix4x4(list.canvasSpace, own->getLocalToWorldMatrixCached(), entry.toCanvas);
    }
    if ((bits & kUiDirtyVertices) != 0) {
        // The entry only borrows the pointer; the renderer keeps ownership and frees it in
        // freeVertices.
        entry.vertices = vertices;
        entry.vertexCount = vertexCount;
    }
    if ((bits & kUiDirtyBounds) != 0) {
        // Starting from an empty box lets the first vertex set both corners. Without vertices the
        // box stays empty, and the rectangle below becomes zero.
        entry.localBounds.setEmpty();
        for (int32_t i = 0; i < vertexCount; ++i) {
            const Vector3& p = vertices[i].position;
            entry.localBounds.min =
                Vector3{std::min(entry.localBounds.min.x, p.x), std::min(entry.localBounds.min.y, p.y),
                        std::min(entry.localBounds.min.z, p.z)};
            entry.localBounds.max =
                Vector3{std::max(entry.localBounds.max.x, p.x), std::max(entry.localBounds.max.y, p.y),
                        std::max(entry.localBounds.max.z, p.z)};
        }
    }
    if ((bits & kUiDirtyRect) != 0) {
        if (entry.localBounds.isEmpty()) {
            entry.canvasRect = Rect{0.0f, 0.0f, 0.0f, 0.0f};
        } else {
            MinMaxBox box{entry.localBounds.min, entry.localBounds.max};
            CenterExtentBox local;
            local.fromMinMax(box);
            CenterExtentBox carried;
            transformBoxCorners(local, entry.toCanvas, carried);
            // Extents are half sizes, hence the doubling. Local x from 2 to 6 has centre 4 and
            // extent 2; if toCanvas moves it by 10, the centre is 14 and the rectangle starts at
            // 12 with width 4.
            entry.canvasRect = Rect{carried.center.x - carried.extent.x, carried.center.y - carried.extent.y,
                                    2.0f * carried.extent.x, 2.0f * carried.extent.y};
        }
    }
    if ((bits & kUiDirtyMaskKind) != 0) {
        entry.maskKind = closing ? kUiMaskClosing : (isMask != 0 ? kUiMaskOpening : kUiMaskNone);
    }
    if ((bits & kUiDirtyColor) != 0) {
        entry.color = color;
    }
    if ((bits & kUiDirtyAlpha) != 0) {
        entry.alpha = UiGroup::effectiveAlpha(own, uiRendererCanvasTransform(canvas), 1.0f);
    }
    if ((bits & kUiDirtyMaterial) != 0) {
        entry.material = entry.maskKind == kUiMaskOpening   ? maskOpenMaterial
                         : entry.maskKind == kUiMaskClosing ? maskCloseMaterial
                                                            : material;
        entry.texture = texture;
    }
    // Matrix and rectangle bits alone give 0 here, so the entry is updated without the list being
    // told. Together with kUiDirtyRebatch, as an ordinary transform change marks them, they do
    // lead to the comparison below.
    const uint16_t rebatching =
        static_cast<uint16_t>(bits & ~kUiDirtyPlacementBits & ~kUiDirtyEvenInactive & ~kUiDirtyRebatch);
    if (rebatching != 0 || ((bits & kUiDirtyRebatch) != 0 && (bits & kUiDirtyPlacementBits) != 0)) {
        // A change that leaves the entry's batching as it was (a colour, an alpha, vertices of the same
        // count and box) writes only its own batch again; any other builds the canvas's batches anew.
        if (uiBatchingOf(entry) == before) {
            list.markEntryChanged(slot.entryIndex);
        } else {
            list.entriesDirty = 1;
        }
    }
}

void UiGeometryRenderer::applyPendingChanges() {
    // Returning early keeps the bits, so changes made while unattached or inactive are applied by
    // a later call.
    if (dirtyFlags == 0 || (!mainSlot.isLinked() && !closeSlot.isLinked())) {
        return;
    }
    Entity* entity = getEntity();
    if ((entity == nullptr || !entity->isActiveInHierarchy()) && (dirtyFlags & kUiDirtyEvenInactive) == 0) {
        return;
    }
    // Both slots must see the same bits, so the flags are cleared only after the two have been
    // served.
    const uint16_t bits = dirtyFlags;
    if (mainSlot.isLinked()) {
        applyTo(mainSlot, bits, false);
    }
    if (closeSlot.isLinked()) {
        applyTo(closeSlot, bits, true);
    }
    dirtyFlags = 0;
}

void UiGeometryRenderer::onTransformChanged(uint32_t flags) {
    // A one-time mark, used up by the next transform change whatever that change is. If the
    // movement was inherited and nothing snaps, only the matrix and rectangle are refreshed,
    // without the rebatch bit and without any order handling.
    if (canvasMoved != 0) {
        canvasMoved = 0;
        if ((flags & kTransformChangedInherited) != 0 && !uiRendererSnaps(canvas)) {
            markDirty(kUiDirtyMatrix | kUiDirtyRect);
            return;
        }
    }
    UiCanvasManager* manager = getUiCanvasManager();
    if ((flags & kTransformChangedParent) != 0) {
        if (manager != nullptr) {
            // Has to happen before findCanvas replaces the canvas member, because the manager's
            // queue is addressed by the old canvas.
            manager->removePendingRenderer(canvas, this);
        }
        findCanvas();
        if (canvas != nullptr) {
            canvas->batchList.orderDirty = 1;
            // The slot may still be linked into the former canvas's list, so that list needs a new
            // order as well as the new canvas's.
            if (mainSlot.isLinked() && mainSlot.list != &canvas->batchList) {
                mainSlot.list->orderDirty = 1;
            }
            markAncestorCanvasesOrderDirty(canvas);
        } else if (mainSlot.isLinked()) {
            mainSlot.list->orderDirty = 1;
        }
    }
    if ((flags & kTransformChangedSiblingOrder) != 0 && mainSlot.isLinked()) {
        mainSlot.list->orderDirty = 1;
    }
    if ((flags & kTransformChangedLocalValues) != 0 && uiRendererSnaps(canvas)) {
        MessageData data;
        sendMessage(kUiRectChangedMessage, &data);
    }
    // Placement is not marked while the list awaits a new order; attachToCanvasBatch sets its own
    // bits when it attaches a slot. An unlinked renderer does go on and collect its bits.
    if (mainSlot.isLinked() && mainSlot.list->orderDirty != 0) {
        return;
    }
    markDirty(kUiDirtyRebatch | kUiDirtyMatrix | kUiDirtyRect);
}

void UiGeometryRenderer::onGroupChanged() {
    markDirty(kUiDirtyRebatch | kUiDirtyAlpha);
}

void UiGeometryRenderer::markOrderDirty() {
    if (mainSlot.isLinked()) {
        mainSlot.list->orderDirty = 1;
    }
}

void UiGeometryRenderer::awake(int32_t mode) {
    Component::awake(mode);
    Entity* entity = getEntity();
    // An already linked renderer has its place, and an inactive one needs none yet. The others
    // flag their canvas and its ancestors for a new order.
    if (entity == nullptr || !entity->isActiveInHierarchy() || mainSlot.isLinked() ||
        (mode & kAwakeLoadedOnMainThread) != 0) {
        return;
    }
    findCanvas();
    if (canvas != nullptr) {
        canvas->batchList.orderDirty = 1;
        markAncestorCanvasesOrderDirty(canvas);
    }
}

template <typename Kind> void UiGeometryRenderer::transfer(Kind& kind) {
    // Only the base component's state is transferred; vertices, colour, material and texture are
    // not, so they have to be set again after loading.
    Component::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(UiGeometryRenderer, UiGeometryRenderer::kClassName);

void registerUiGeometryRendererClass() {
    // The base class record must exist before a class that names it as parent is added.
    if (findClassRecord(Component::kClassId) == nullptr) {
        registerComponentClass();
    }
    addClassRecord(UiGeometryRenderer::kClassId, Component::kClassId, UiGeometryRenderer::kClassName,
                   static_cast<int32_t>(sizeof(UiGeometryRenderer)), &UiGeometryRenderer::create, false);
}

void initializeUiGeometryRendererClass() {
    registerMessageHandler(UiGeometryRenderer::kClassId, kTransformChangedMessage,
                           uiRendererTransformChangedHandler, kMessageParameterValueKindBase);
    registerMessageHandler(UiGeometryRenderer::kClassId, kUiGroupChangedMessage,
                           uiRendererGroupChangedHandler, kMessageParameterNone);
}

} // namespace vireo

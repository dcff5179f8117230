// The ordering, batching and drawing of canvases, and the canvas manager with its frame passes.

#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/objects/ObjectReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/mesh/ImmediateDrawing.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/QueuedMeshDraw.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/MaterialPasses.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderPassState.h"
#include "math/ModuleInterfaceSlots.h"
#include "render/Camera.h"
#include "render/CameraRendering.h"
#include "render/Renderer.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "ui/UiAnchoredRect.h"
#include "ui/canvas/UiCanvas.h"
#include "ui/canvas/UiGeometryRenderer.h"
#include "ui/canvas/UiGroup.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>

namespace vireo {

namespace {

// How far ahead of the renderer applied the flush asks for a renderer, and for the entity of a nearer one
// (whose renderer has arrived by then): the renderers and their entities lie apart in memory, and each
// apply reads both.
constexpr size_t kUiDrawRendererLookAhead = 8;
// Smaller than the renderer distance because the flush must read a renderer to learn its entity's
// address. With 8 and 4, renderer 12 is requested at step 4 and its entity at step 8.
constexpr size_t kUiDrawEntityLookAhead = 4;

// Always inlined: GCC finds a function of prefetches alone free of effects and drops its calls before it
// would inline them.
[[gnu::always_inline]] inline void uiDrawPrefetchPending(const UiRendererSet& renderers, size_t i) {
    // The last eight renderers of a set have nothing that far ahead, so the index is checked
    // before it is read.
    if (i + kUiDrawRendererLookAhead < renderers.size()) {
        const auto* bytes = reinterpret_cast<const char*>(renderers[i + kUiDrawRendererLookAhead]);
        __builtin_prefetch(bytes);
        __builtin_prefetch(bytes + 64);
        __builtin_prefetch(bytes + sizeof(UiGeometryRenderer) - 1);
    }
    if (i + kUiDrawEntityLookAhead < renderers.size()) {
        // Only a reference already resolved holds the entity's address.
        const LazyObjectReference& owner = renderers[i + kUiDrawEntityLookAhead]->getOwnerReference();
        if (owner.isResolved() && !owner.isNull()) {
            __builtin_prefetch(reinterpret_cast<const char*>(owner.getWord()));
        }
    }
}

// Null before createUiCanvasManager and again after destroyUiCanvasManager; prepareForDrawing
// checks for that and then skips the flush.
UiCanvasManager* g_uiCanvasManager = nullptr;

Transform* uiDrawTransformOf(const Component& component) {
    Entity* entity = component.getEntity();
    return entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
}

// Every UI geometry renderer of the active entities of the branch, depth first, parent before children.
void uiDrawCollectRenderers(Transform* t, DynamicArray<UiGeometryRenderer*>& out, int32_t depth) {
    if (t == nullptr || depth > kTransformMaxHierarchyDepth) {
        return;
    }
    Entity* entity = t->getEntity();
    // An inactive entity cuts off its whole branch, so nothing below it gets a slot.
    if (entity == nullptr || !entity->isActiveInHierarchy()) {
        return;
    }
    for (size_t i = 0; i < entity->getComponentCount(); ++i) {
        Component* component = entity->getComponentAt(i);
        if (component != nullptr && component->getClassId() == UiGeometryRenderer::kClassId) {
            out.pushBack(static_cast<UiGeometryRenderer*>(component));
        }
    }
    // The walk does not stop at nested canvases. Their renderers are collected too, and
    // rebuildOrder uses them to find where each child canvas first appears.
    for (size_t i = 0; i < t->getChildCount(); ++i) {
        uiDrawCollectRenderers(t->getChild(i), out, depth + 1);
    }
}

// True when the renderer is the mask or lies below it.
bool uiDrawInsideMask(UiGeometryRenderer* renderer, UiGeometryRenderer* mask) {
    if (renderer == mask) {
        return true;
    }
    Transform* maskTransform = uiDrawTransformOf(*mask);
    Transform* t = uiDrawTransformOf(*renderer);
    int32_t depth = 0;
    // The climb starts at the parent, so another renderer on the mask's own entity does not count
    // as inside the mask.
    for (t = t != nullptr ? t->getParent() : nullptr; t != nullptr && depth < kTransformMaxHierarchyDepth;
         t = t->getParent(), ++depth) {
        if (t == maskTransform) {
            return true;
        }
    }
    return false;
}

// Child canvases by layer rank (not for overlays), draw order, then order of first appearance.
bool uiDrawCompareChildren(const UiCanvas* a, const UiCanvas* b, bool useLayers) {
    if (useLayers && a->layerRank != b->layerRank) {
        return a->layerRank < b->layerRank;
    }
    if (a->drawOrder != b->drawOrder) {
        return a->drawOrder < b->drawOrder;
    }
    // The unseen value -1 lies outside the indices handed out from 0, so it cannot be taken for a
    // position. Children that were not seen go behind the seen ones when layer rank and draw order
    // tie.
    const bool aSeen = a->firstSeenIndex != kUiUnseenIndex;
    const bool bSeen = b->firstSeenIndex != kUiUnseenIndex;
    if (aSeen != bSeen) {
        return aSeen;
    }
    // Two unseen children compare as equal both ways, and the stable sort then leaves them in
    // their present order.
    return aSeen && a->firstSeenIndex < b->firstSeenIndex;
}

// The light mode of one pass in the shader's active alternative. A missing shader, alternative or
// pass gives 0, the mode that drawBatchImmediate draws.
int32_t uiDrawPassLightMode(Material& material, int32_t pass) {
    ParsedShader* parsed = material.getParsedShaderOrDefault();
    if (parsed == nullptr || parsed->alternatives.empty()) {
        return 0;
    }
    // The active index is clamped into the list from both ends: with two alternatives, -1 selects
    // 0 and 5 selects 1.
    const auto active = static_cast<size_t>(std::max(parsed->activeAlternative, 0));
    const ShaderAlternative* alternative =
        parsed->alternatives[std::min(active, parsed->alternatives.size() - 1)];
    if (alternative == nullptr || pass < 0 || static_cast<size_t>(pass) >= alternative->passes.size()) {
        return 0;
    }
    return alternative->passes[static_cast<size_t>(pass)]->getLightMode();
}

void uiDrawSetGlobalMode(float value) {
    // The name is turned into its id on the first call only; later calls reuse it.
    static const int32_t name = NameId(kUiGlobalModeProperty).id;
    getGlobalPropertySheet().setFloat(name, value);
}

} // namespace

// ---- ordering ----

void UiCanvas::appendNestedCanvasEntry(UiCanvas& nested) {
    // Stands for a whole child canvas among this canvas's own entries, so that the batch builder
    // keeps a place for it between the geometry before and after it.
    UiBatchEntry entry = UiBatchEntry::fresh();
    entry.linkIndex = 0;
    entry.nestedCanvas = 1;
    Transform* t = uiDrawTransformOf(nested);
    // Joins the nested canvas's local-to-world matrix with this canvas's space matrix, so the
    // entry's rectangle can be compared with those of its neighbours.
    if (t != nullptr) {
        multiplyMatrix4x4(batchList.canvasSpace, t->getLocalToWorldMatrixCached(), entry.toCanvas);
    }
    // A nested canvas whose transform is no anchored rectangle keeps this empty rectangle, and its
    // bounds shrink to a point at its origin.
    Rect r{0.0f, 0.0f, 0.0f, 0.0f};
    if (t != nullptr && t->getClassId() == UiAnchoredRect::kClassId) {
        r = static_cast<UiAnchoredRect*>(t)->getRect();
    }
    entry.localBounds.min = Vector3{r.x, r.y, 0.0f};
    entry.localBounds.max = Vector3{r.x + r.width, r.y + r.height, 0.0f};
    MinMaxBox box{entry.localBounds.min, entry.localBounds.max};
    CenterExtentBox local;
    local.fromMinMax(box);
    CenterExtentBox carried;
    transformBoxCorners(local, entry.toCanvas, carried);
    // Centre and half size become corner and full size: a centre x of 50 with an extent of 20
    // gives x 30 and width 40.
    entry.canvasRect = Rect{carried.center.x - carried.extent.x, carried.center.y - carried.extent.y,
                            2.0f * carried.extent.x, 2.0f * carried.extent.y};
    batchList.entries.pushBack(entry);
}

// Attaches the branch's renderers in hierarchy order, which fills the slots and entries anew, then
// sorts the child canvases and renumbers the draw indices. It costs a walk over the whole branch,
// so it returns at once unless orderDirty is set.
void UiCanvas::rebuildOrder() {
    if (batchList.orderDirty == 0) {
        return;
    }
    DynamicArray<UiGeometryRenderer*> renderers(kMemLabelUiCanvas);
    uiDrawCollectRenderers(getOwnTransform(), renderers, 0);
    batchList.resetSlots();
    // Unseen also means "has no entry yet" in the loop below; without this reset a child seen in
    // the last rebuild would get no entry in this one.
    for (UiCanvas* child : childCanvases) {
        child->firstSeenIndex = kUiUnseenIndex;
    }
    int32_t seen = 0;
    DynamicArray<UiGeometryRenderer*> masks(kMemLabelUiCanvas);
    for (UiGeometryRenderer* renderer : renderers) {
        // Masks left behind are closed before the next renderer attaches. For a mask M with child
        // A and a following sibling B the order becomes M opening, A, M closing, B.
        while (!masks.empty() && !uiDrawInsideMask(renderer, masks.back())) {
            masks.back()->attachToCanvasBatch(this, kUiMaskClosing);
            masks.popBack();
        }
        // Pushed before it attaches, so the renderers that follow are tested against it. Nested
        // masks stack up, with the innermost at the back.
        if (renderer->isMask != 0) {
            masks.pushBack(renderer);
        }
        UiCanvas* found =
            renderer->attachToCanvasBatch(this, renderer->isMask != 0 ? kUiMaskOpening : kUiMaskNone);
        // Only a renderer that belongs to another canvas goes on; it shows where that canvas lies
        // in the order.
        if (found == nullptr || found == this) {
            continue;
        }
        // Climb to the child canvas of this one that holds the renderer.
        UiCanvas* child = found;
        int32_t depth = 0;
        // The renderer may sit several canvases down. For a grandchild canvas the climb ends at
        // the direct child, the one that this canvas lists and draws.
        while (child != nullptr && child->parentCanvas != this && depth++ < kTransformMaxHierarchyDepth) {
            child = child->parentCanvas;
        }
        // Only the first renderer met below a child adds its entry; the index set afterwards keeps
        // later ones out. A child with its own ordering gets no entry and stays unseen.
        if (child != nullptr && child->parentCanvas == this && child->firstSeenIndex == kUiUnseenIndex &&
            child->ownOrdering == 0) {
            appendNestedCanvasEntry(*child);
            child->firstSeenIndex = static_cast<float>(seen++);
        }
    }
    // Masks that reach to the end of the branch are still open here and are closed from the
    // innermost outwards.
    while (!masks.empty()) {
        masks.back()->attachToCanvasBatch(this, kUiMaskClosing);
        masks.popBack();
    }
    const bool useLayers = getEffectiveSpaceMode() != kScreenOverlay;
    std::stable_sort(
        childCanvases.begin(), childCanvases.end(),
        [useLayers](const UiCanvas* a, const UiCanvas* b) { return uiDrawCompareChildren(a, b, useLayers); });
    int32_t counter = 0;
    // Draw indices run on through a whole ordering tree, so a change in a nested canvas shifts the
    // numbers after it. The numbering therefore starts again at 0 from the canvas that governs the
    // order, not from this one.
    if (isRoot() || ownOrdering != 0) {
        renumberUiRenderers(*this, counter);
    } else {
        renumberUiRenderers(*parentCanvas->findOrderingCanvas(), counter);
    }
    // The entries were just filled anew, so batches built from the old ones no longer match;
    // prepareForDrawing builds them all again.
    batchList.entriesDirty = 1;
    batchList.orderDirty = 0;
}

// Finds the nested canvases by the gaps in the slots' entry indices, since a nested canvas takes
// up an entry but no slot. With slots at entries 0 and 2 and a nested canvas of three slots at
// entry 1, the first slot gets 0, the nested ones 1 to 3 and the last slot 4.
void renumberUiRenderers(UiCanvas& canvas, int32_t& counter) {
    DynamicArray<UiBatchSlot*>& slots = canvas.batchList.slots;
    size_t child = 0;
    int32_t j = 0;
    size_t s = 0;
    while (s < slots.size()) {
        UiBatchSlot* slot = slots[s];
        if (slot == nullptr) {
            // An empty slot gets no draw index, yet j still moves on below.
            ++s;
        } else if (slot->entryIndex > j && child < canvas.childCanvases.size()) {
            // The slot index s stays where it is, so the same slot is tried again once the nested
            // canvas has taken its numbers.
            renumberUiRenderers(*canvas.childCanvases[child], counter);
            ++child;
        } else {
            slot->drawIndex = counter++;
            ++s;
        }
        ++j;
    }
    // Children that no gap accounted for, such as those after the last slot, are numbered behind
    // all the slots.
    for (; child < canvas.childCanvases.size(); ++child) {
        renumberUiRenderers(*canvas.childCanvases[child], counter);
    }
}

// ---- preparing ----

float UiCanvas::computeAlpha() {
    // The recursion ends at the root, which starts from 1. Nothing is cached here, so each call
    // climbs the whole chain of parent canvases.
    const float parentAlpha = parentCanvas != nullptr ? parentCanvas->computeAlpha() : 1.0f;
    return UiGroup::effectiveAlpha(
        getOwnTransform(), parentCanvas != nullptr ? uiDrawTransformOf(*parentCanvas) : nullptr, parentAlpha);
}

int32_t UiCanvas::countBatches() const {
    int32_t total = 0;
    for (const auto& [index, chunk] : chunkOutputs) {
        (void)index;
        total += chunk.batchCount();
    }
    return total;
}

bool UiCanvas::prepareForDrawing(int32_t* outBatchCount) {
    const float a = computeAlpha();
    // The order is rebuilt and the waiting changes are flushed before the entry count and the
    // dirty flags are read, because both steps can alter the entries.
    rebuildOrder();
    if (UiCanvasManager* manager = getUiCanvasManager()) {
        manager->flushPendingRenderers(this);
    }
    // Entries whose batching stayed as it was have only their own batches written again, while the canvas
    // alpha is the one the batches were built with; any other change builds every batch anew.
    const auto entryCount = static_cast<int32_t>(batchList.entries.size());
    if (batchList.entriesDirty == 0 && batchList.entriesChanged != 0) {
        // The partial rewrite reads one changed mark per entry, so the two lists must be equally
        // long. If they are not, or the alpha moved, or the rewrite reports failure, the full
        // build below takes over.
        if (a != batchList.builtCanvasAlpha || batchList.changedEntries.size() != batchList.entries.size() ||
            !rewriteChangedCanvasBatches(batchList.entries.data(), entryCount,
                                         batchList.changedEntries.data(), a, chunkOutputs)) {
            batchList.entriesDirty = 1;
        }
        batchList.clearChangedEntries();
        markBoundsDirty();
    }
    // Tested separately rather than as an else, so that a partial rewrite that was given up falls
    // through to the full build in the same call.
    if (batchList.entriesDirty != 0) {
        // At an alpha of 0 the builder is told of no entries: a canvas with 12 of them is built
        // with 0, and its own geometry leaves no batches to draw.
        buildCanvasBatches(batchList.entries.data(), a > 0.0f ? entryCount : 0, a, chunkOutputs,
                           &batchDepthMemory);
        batchList.entriesDirty = 0;
        batchList.clearChangedEntries();
        // Kept for the next partial rewrite, which is allowed only while the canvas alpha still
        // equals this value.
        batchList.builtCanvasAlpha = a;
        markBoundsDirty();
    }
    const int32_t batches = countBatches();
    if (outBatchCount != nullptr) {
        *outBatchCount = batches;
    }
    // Places kept for nested canvases count as batches, so a canvas without geometry of its own
    // can still return true.
    return batches >= 1;
}

// Joins the bounds of the chunk meshes and, recursively, of the child canvases. The result is kept
// until boundsDirty is set again, so whatever changes the geometry has to call markBoundsDirty.
CenterExtentBox UiCanvas::getBounds() {
    if (boundsDirty != 0) {
        bounds.setEmpty();
        for (auto& [index, chunk] : chunkOutputs) {
            (void)index;
            const CenterExtentBox box =
                chunk.mesh != nullptr ? chunk.mesh->localBounds : CenterExtentBox{{0, 0, 0}, {0, 0, 0}};
            MinMaxBox m;
            m.setFromCenterExtent(box);
            bounds.encapsulate(m.min);
            bounds.encapsulate(m.max);
        }
        for (UiCanvas* child : childCanvases) {
            MinMaxBox m;
            m.setFromCenterExtent(child->getBounds());
            bounds.encapsulate(m.min);
            bounds.encapsulate(m.max);
        }
        boundsDirty = 0;
    }
    CenterExtentBox out{{0, 0, 0}, {0, 0, 0}};
    // With no chunks and no children the box is still empty and not valid; the caller then gets a
    // box of zero size at the origin.
    if (bounds.isValid()) {
        out.fromMinMax(bounds);
    }
    return out;
}

// ---- drawing ----

void UiCanvas::drawBatchImmediate(UiChunkOutput& chunk, int32_t batch) {
    const auto at = static_cast<size_t>(batch);
    auto* material =
        static_cast<Material*>(ObjectReference::resolveChecked(chunk.materials[at], Material::kClassId));
    GraphicsDevice* device = getGraphicsDevice();
    if (material == nullptr || chunk.mesh == nullptr || device == nullptr) {
        return;
    }
    const int32_t passes = material->getPassCount();
    for (int32_t pass = 0; pass < passes; ++pass) {
        // Passes with another light mode are left out of immediate drawing.
        if (uiDrawPassLightMode(*material, pass) != 0) {
            continue;
        }
        if (const PassBinding* binding = material->applyPass(pass, 0, true)) {
            // The block is set after the pass is applied and before the draw, once for each pass,
            // so its values are in place for this draw.
            if (chunk.propertyBlocks[at] != nullptr) {
                device->setMaterialPropertyBlock(chunk.propertyBlocks[at]);
            }
            // The batch number is also the submesh number: each batch of a chunk is one submesh of
            // the chunk's mesh.
            drawMeshSubMesh(*binding, *chunk.mesh, batch);
        }
    }
}

void UiCanvas::drawImmediate() {
    const bool any = prepareForDrawing();
    // A canvas without batches may still have children with geometry, so it returns only when it
    // has neither.
    if (!any && childCanvases.empty()) {
        return;
    }
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    device->setSRGBWrite(getActiveColorSpace() == 1);
    if (!any) {
        for (size_t i = 0; i < childCanvases.size(); ++i) {
            childCanvases[i]->drawImmediate();
        }
    } else {
        size_t child = 0;
        Matrix4x4 identity;
        identity.setIdentity();
        for (auto& [index, chunk] : chunkOutputs) {
            (void)index;
            for (int32_t i = 0; i < chunk.batchCount(); ++i) {
                if (chunk.nestedFlags[static_cast<size_t>(i)] != 0) {
                    // Places and children are matched by count: each place takes the next child of
                    // the sorted list.
                    if (child < childCanvases.size()) {
                        childCanvases[child++]->drawImmediate();
                    }
                    continue;
                }
                // Set again for each batch, since a nested canvas drawn in between sets these
                // matrices itself. With view and world at identity, the overlay projection alone
                // carries the vertices to the screen.
                device->setProjectionMatrix(getOverlayProjection());
                device->setViewMatrix(identity);
                device->setWorldMatrix(identity);
                drawBatchImmediate(chunk, i);
            }
        }
    }
    device->setSRGBWrite(false);
}

void UiCanvas::queueBatch(UiChunkOutput& chunk, int32_t batch, const Matrix4x4& m, int32_t layer,
                          Camera* cameraObject, uint16_t counter) {
    const auto at = static_cast<size_t>(batch);
    auto* material =
        static_cast<Material*>(ObjectReference::resolveChecked(chunk.materials[at], Material::kClassId));
    // Each batch passes the root's bounds, not its own, so the whole hierarchy, nested canvases
    // included, is queued with one common box.
    QueuedMeshDraw* record =
        queueMeshDrawWithKey(m, chunk.mesh, static_cast<int16_t>(counter), getRootBounds(), material, layer,
                             false, false, batch, cameraObject);
    if (record == nullptr) {
        return;
    }
    if (chunk.propertyBlocks[at] != nullptr) {
        record->setPropertyBlock(*chunk.propertyBlocks[at]);
    }
    // The root test comes before the use of parentCanvas, which is null on a root. A nested canvas
    // without its own ordering thus sorts by the draw order and layer of the canvas that governs
    // it.
    UiCanvas* ordering = ownOrdering != 0 || isRoot() ? this : parentCanvas->findOrderingCanvas();
    record->sortKey = makeRendererSortKey(ordering->drawOrder, SortingLayers::valueOfId(ordering->layerId));
}

void UiCanvas::queueForCamera(Camera* cameraObject, uint16_t& counter, bool refit, bool force) {
    // A null camera passes this test, as queueWorldCanvases needs; force lets an inactive camera
    // through as well.
    if (!force && cameraObject != nullptr && !cameraObject->isActive()) {
        return;
    }
    if (refit) {
        fitToTarget(true);
    }
    const bool any = prepareForDrawing();
    if (!any && childCanvases.empty()) {
        return;
    }
    Transform* t = getOwnTransform();
    const Matrix4x4 m = t != nullptr ? t->getLocalToWorldMatrixCached() : Matrix4x4{}.setIdentity();
    Entity* entity = getEntity();
    const auto layer = static_cast<int32_t>(entity != nullptr ? entity->getLayer() : 0);
    if (!any) {
        for (size_t i = 0; i < childCanvases.size(); ++i) {
            childCanvases[i]->queueForCamera(cameraObject, counter, refit, force);
        }
        return;
    }
    size_t child = 0;
    for (auto& [index, chunk] : chunkOutputs) {
        (void)index;
        for (int32_t i = 0; i < chunk.batchCount(); ++i) {
            if (chunk.nestedFlags[static_cast<size_t>(i)] != 0) {
                if (child < childCanvases.size()) {
                    childCanvases[child++]->queueForCamera(cameraObject, counter, refit, force);
                }
                continue;
            }
            // The counter is shared by reference with nested canvases and the canvases queued
            // after this one. A batch, a nested canvas of two batches and another batch get 1, 2
            // and 3, and 4.
            counter = static_cast<uint16_t>(counter + 1);
            queueBatch(chunk, i, m, layer, cameraObject, counter);
        }
    }
}

// ---- the manager ----

UiCanvasManager* getUiCanvasManager() {
    return g_uiCanvasManager;
}

void createUiCanvasManager() {
    if (g_uiCanvasManager == nullptr) {
        g_uiCanvasManager = VIREO_NEW(UiCanvasManager, kMemLabelUiCanvas);
    }
}

void destroyUiCanvasManager() {
    if (g_uiCanvasManager != nullptr) {
        // The renderers still waiting outlive the lists.
        for (auto& [canvas, renderers] : g_uiCanvasManager->pending) {
            (void)canvas;
            for (UiGeometryRenderer* renderer : renderers) {
                renderer->pendingCanvas = nullptr;
            }
        }
        VIREO_DELETE(g_uiCanvasManager, kMemLabelUiCanvas);
        g_uiCanvasManager = nullptr;
    }
}

void UiCanvasManager::addCanvas(UiCanvas* canvas) {
    if (canvas->getEffectiveSpaceMode() == kScreenOverlay) {
        for (size_t i = 0; i < canvases.size(); ++i) {
            // An overlay goes in front of the first canvas with a greater draw order: adding order
            // 3 to 0, 5 puts it between them. One of equal order lands behind those already there,
            // and canvases of other modes go to the end.
            if (canvases[i]->drawOrder > canvas->drawOrder) {
                canvases.insert(i, canvas);
                return;
            }
        }
    }
    canvases.pushBack(canvas);
}

void UiCanvasManager::removeCanvas(UiCanvas* canvas) {
    for (size_t i = 0; i < canvases.size(); ++i) {
        if (canvases[i] == canvas) {
            canvases.erase(i);
            break;
        }
    }
    auto found = pending.find(canvas);
    if (found != pending.end()) {
        for (UiGeometryRenderer* renderer : found->second) {
            renderer->pendingCanvas = nullptr;
        }
        // The remembered set lies inside the map node erased below, so it must be forgotten first
        // or the next registration would write to freed memory.
        if (lastPendingCanvas == canvas) {
            lastPendingCanvas = nullptr;
            lastPendingSet = nullptr;
        }
        pending.erase(found);
    }
}

void UiCanvasManager::sortCanvases() {
    // Each mode is ordered among its own places in the list; the places of the modes stay.
    for (const UiCanvasSpaceMode mode : {kScreenOverlay, kCameraScreen}) {
        // Overlays of order 5 and 1 with a world canvas between them become 1, world, 5: only the
        // overlays trade places. World canvases are not sorted at all.
        DynamicArray<size_t> places(kMemLabelUiCanvas);
        DynamicArray<UiCanvas*> members(kMemLabelUiCanvas);
        for (size_t i = 0; i < canvases.size(); ++i) {
            if (canvases[i]->getEffectiveSpaceMode() == mode) {
                places.pushBack(i);
                members.pushBack(canvases[i]);
            }
        }
        std::stable_sort(members.begin(), members.end(), [mode](const UiCanvas* a, const UiCanvas* b) {
            return mode == kScreenOverlay ? a->drawOrder < b->drawOrder
                                          : a->cameraDistance > b->cameraDistance;
        });
        for (size_t k = 0; k < places.size(); ++k) {
            canvases[places[k]] = members[k];
        }
    }
}

int32_t UiCanvasManager::indexOfCanvas(const UiCanvas* canvas) const {
    for (size_t i = 0; i < canvases.size(); ++i) {
        if (canvases[i] == canvas) {
            return static_cast<int32_t>(i);
        }
    }
    // A canvas that is not listed gives the size of the list, one past the last valid index.
    return static_cast<int32_t>(canvases.size());
}

void UiCanvasManager::addPendingRenderer(UiCanvas* canvas, UiGeometryRenderer* renderer) {
    // The renderer's own record answers whether it is already waiting here, without a search
    // through the set.
    if (canvas == nullptr || renderer->pendingCanvas == canvas) {
        return;
    }
    if (renderer->pendingCanvas != nullptr) {
        // A renderer waits in one set at a time, so one that changed canvas leaves the old set
        // before it joins the new one.
        removePendingRenderer(renderer->pendingCanvas, renderer);
    }
    pendingSetOf(canvas).push_back(renderer);
    renderer->pendingCanvas = canvas;
}

UiRendererSet& UiCanvasManager::findPendingSet(UiCanvas* canvas) {
    // Creates an empty set on a canvas's first registration. The flush swaps the contents of a set
    // but leaves its map node in place, so this pointer outlives a flush.
    lastPendingSet = &pending[canvas];
    lastPendingCanvas = canvas;
    return *lastPendingSet;
}

void UiCanvasManager::removePendingRenderer(UiCanvas* canvas, UiGeometryRenderer* renderer) {
    if (canvas == nullptr || renderer->pendingCanvas != canvas) {
        return;
    }
    renderer->pendingCanvas = nullptr;
    auto found = pending.find(canvas);
    if (found != pending.end()) {
        UiRendererSet& list = found->second;
        const auto at = std::find(list.begin(), list.end(), renderer);
        // A miss is possible: during a flush, renderers still to be applied name this canvas but
        // already lie in the flush's own vector.
        if (at != list.end()) {
            list.erase(at);
        }
    }
}

void UiCanvasManager::flushPendingRenderers(UiCanvas* canvas) {
    auto found = pending.find(canvas);
    if (found == pending.end()) {
        return;
    }
    // A change applied here may register other renderers: take the set first, leaving the spare storage of
    // an earlier flush in its place (so that the next frame's set does not grow from nothing again).
    UiRendererSet renderers;
    renderers.swap(found->second);
    found->second.swap(spareRendererSet);
    // Each renderer leaves the set just before its changes apply: one that an earlier one's change registers
    // again is applied in its turn with every bit it has by then, as it would be by the next flush.
    for (size_t i = 0; i < renderers.size(); ++i) {
        uiDrawPrefetchPending(renderers, i);
        UiGeometryRenderer* renderer = renderers[i];
        // An earlier renderer's change may have registered this one with another canvas. Its
        // record then belongs to that canvas's set and must stay.
        if (renderer->pendingCanvas == canvas) {
            renderer->pendingCanvas = nullptr;
        }
        renderer->applyPendingChanges();
    }
    renderers.clear();
    // Clearing keeps the storage, and the larger of the two buffers becomes the spare. After the
    // swaps above the spare is usually empty, so the buffer just used is kept.
    if (renderers.capacity() > spareRendererSet.capacity()) {
        spareRendererSet.swap(renderers);
    }
}

void UiCanvasManager::refitCanvases() {
    for (size_t i = 0; i < canvases.size(); ++i) {
        canvases[i]->fitToTarget(false);
    }
}

void UiCanvasManager::placeCameraCanvases() {
    for (size_t i = 0; i < canvases.size(); ++i) {
        if (canvases[i]->getEffectiveSpaceMode() == kCameraScreen) {
            canvases[i]->updateCameraPlacement();
        }
    }
}

void UiCanvasManager::queueWorldCanvases() {
    uiDrawSetGlobalMode(kUiGlobalModeCameras);
    // The batch numbers start again in each pass and follow the list, so canvases earlier in the
    // list get the lower ones.
    uint16_t counter = 0;
    for (size_t i = 0; i < canvases.size(); ++i) {
        if (canvases[i]->getEffectiveSpaceMode() == kWorldSpace) {
            canvases[i]->queueForCamera(nullptr, counter, false, false);
        }
    }
}

void UiCanvasManager::queueCameraCanvases() {
    uiDrawSetGlobalMode(kUiGlobalModeCameras);
    uint16_t counter = 0;
    for (size_t i = 0; i < canvases.size(); ++i) {
        if (canvases[i]->getEffectiveSpaceMode() == kCameraScreen) {
            // The camera is not null here: a camera-screen root whose camera does not resolve
            // counts as an overlay and fails the test above.
            canvases[i]->queueForCamera(canvases[i]->getRootCamera(), counter, false, false);
        }
    }
}

void UiCanvasManager::queueCanvasesForCamera(Camera* cameraObject) {
    uiDrawSetGlobalMode(kUiGlobalModeCameras);
    uint16_t counter = 0;
    for (size_t i = 0; i < canvases.size(); ++i) {
        const UiCanvasSpaceMode mode = canvases[i]->getEffectiveSpaceMode();
        // World canvases are queued for whichever camera is given, camera canvases only for their
        // own.
        if (mode == kWorldSpace || (mode == kCameraScreen && canvases[i]->getRootCamera() == cameraObject)) {
            canvases[i]->queueForCamera(cameraObject, counter, false, false);
        }
    }
}

void UiCanvasManager::drawOverlayCanvases() {
    // The overlay covers the render context's screen rectangle, whatever viewport the last camera left
    // (without a render context, the whole screen).
    if (const QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        setViewportFromRect(registry->windowRect);
    } else {
        float width = 0.0f;
        float height = 0.0f;
        getUiScreenSize(width, height);
        setViewportFromRect(Rect{0.0f, 0.0f, width, height});
    }
    // Set before the loop because overlays draw at once, and their shaders read the property
    // during those draws.
    uiDrawSetGlobalMode(kUiGlobalModeOverlay);
    // The list keeps overlays in ascending draw order, so those with a higher order are drawn
    // later, over the earlier ones.
    for (size_t i = 0; i < canvases.size(); ++i) {
        if (canvases[i]->getEffectiveSpaceMode() == kScreenOverlay) {
            canvases[i]->drawImmediate();
        }
    }
}

} // namespace vireo

/*
 * Keeps a renderer's materials, sort key, bounds and stored fields, and moves it in and out of the
 * renderer scene. Enabling, showing or awakening a renderer only links it into a global pending
 * list; refreshRendererScene flushes that list, which registers each one still wanted, and then
 * rewrites the entries queued by transform or bounds changes. Hiding, disabling or deactivating
 * takes a registered renderer out at once. A sceneHandle of -1 means unregistered, and a non-empty
 * subsetIndices means statically batched, which changes both the sub-mesh and the transform used.
 * The sorting-layer table and the default batch root are shared by all renderers.
 */
#include "render/Renderer.h"

#include "core/hash/MurmurHash.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/shaders/Material.h"
#include "render/DetailLevelGroup.h"
#include "render/RendererAnimationBindings.h"
#include "render/lighting/RendererScene.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <cstring>
#include <type_traits>

namespace vireo {

MessageIdentifier kRendererEnteredViewMessage("rendererEnteredView");
MessageIdentifier kRendererLeftViewMessage("rendererLeftView");

namespace {

// Null until getGlobalRendererList first runs, so go through that function instead of reading this
// directly.
ListNode* g_rendererList = nullptr;
// Instance id of the fallback root transform; 0 while none has been created or after it was
// forgotten.
int32_t g_defaultStaticBatchRootId = 0;

// The sorting-layer table: ids by value (value 0 is the default layer, id 0).
constexpr int kMaxSortingLayers = 32;
struct RendererSortingLayer {
    int32_t id;
    char name[64];
};
RendererSortingLayer g_sortingLayers[kMaxSortingLayers] = {{0, ""}};
// Slot 0 is permanently taken by the default layer, so the count starts at 1 and reset returns it
// to 1, not 0.
int g_sortingLayerCount = 1;

// Looks only at the slots in use, so entries left behind by reset are not found. The index
// returned is also the layer's value.
int rendererSortingLayerIndexOfId(int32_t id) {
    for (int i = 0; i < g_sortingLayerCount; ++i) {
        if (g_sortingLayers[i].id == id) {
            return i;
        }
    }
    return -1;
}

int rendererTransformChangedHandler(Object* component, int, MessageData*) {
    static_cast<Renderer*>(component)->markTransformDirty();
    return 0;
}

// Writes the layer straight into the scene entry, without queueing a refresh, since bounds do not
// depend on it. An unregistered renderer needs nothing here: updateSceneEntry reads the layer when
// it registers.
int rendererLayerChangedHandler(Object* component, int, MessageData*) {
    auto* renderer = static_cast<Renderer*>(component);
    RendererScene* scene = getRendererScene();
    if (renderer->isRegistered() && scene != nullptr && scene->isValidHandle(renderer->sceneHandle)) {
        scene->getEntry(renderer->sceneHandle).layer = renderer->getLayer();
    }
    return 0;
}

} // namespace

// ---- the interface part ---------------------------------------------------------------------------------

RendererInterface::RendererInterface(uint8_t kind) : rendererKind(kind) {
    worldMatrix.setIdentity();
}

void RendererInterface::updateWorldBounds() {
    transformBox(localBounds, worldMatrix, worldBounds);
}

void RendererInterface::setLightmapIndex(int32_t index) {
    if (index == -1) {
        lightmapIndex = kNoLightmap;
        return;
    }
    // The range is checked before the cast to eight bits; without it an index of 300 would
    // silently become 44 and select another lightmap.
    if (index < 0 || index > 255) {
        VIREO_REPORT_ERROR("Lightmap index out of range (-1 to 255)");
        lightmapIndex = kNoLightmap;
        return;
    }
    lightmapIndex = static_cast<uint8_t>(index);
}

// Hashes the block's 32-bit words as bytes, so three values give 12 bytes of input. Without a
// block the hash is 0. It is a snapshot: values changed later do not alter it until this runs
// again.
void RendererInterface::updatePropertyBlockHash() {
    if (propertyBlock == nullptr) {
        propertyBlockHash = 0;
        return;
    }
    propertyBlockHash = murmurHash2A(propertyBlock->values.data(),
                                     propertyBlock->values.size() * sizeof(uint32_t), kPropertyBlockHashSeed);
}

// ---- construction ---------------------------------------------------------------------------------------

Renderer::Renderer(uint8_t kind, MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), RendererInterface(kind), materials(label), subsetIndices(label) {
    // The pending list holds nodes, not renderers; the owner pointer leads from a node back to its
    // renderer.
    sceneListNode.owner = this;
}

Renderer::~Renderer() {
    // The level-of-detail group refers to this renderer, so it has to let go before the object is
    // gone.
    if (renderGroup != nullptr) {
        renderGroup->removeRendererFromLodGroup(*this);
    }
    if (isRegistered()) {
        if (RendererScene* scene = getRendererScene()) {
            // The entry is removed only if it still names this renderer; a valid handle alone does
            // not prove that, and removing blindly could drop another renderer's entry.
            if (scene->isValidHandle(sceneHandle) && scene->getEntry(sceneHandle).renderer == this) {
                scene->removeRenderer(sceneHandle);
            }
        }
        sceneHandle = -1;
    }
    if (ownedPropertyBlock != nullptr) {
        VIREO_DELETE(ownedPropertyBlock, kMemLabelPropertyBlocks);
        ownedPropertyBlock = nullptr;
    }
    propertyBlock = nullptr;
    // A node left linked would make the next flush reach into a destroyed renderer.
    sceneListNode.unlink();
}

// ---- state and registration -----------------------------------------------------------------------------

void Renderer::awake(int32_t mode) {
    Component::awake(mode);
    resolveEntityReference();
    // A renderer loaded with its active entity is not activated again afterwards: it joins the scene here
    // as a new one does.
    if ((mode & kAwakeLoadedOnMainThread) == 0 || isOwnerActive()) {
        // Passing the current value back in changes no flag but runs the registration logic, which
        // links a wanted renderer into the pending list.
        setVisible(visible != 0);
        // This links an active renderer even when it is disabled or hidden. That does no harm,
        // because updateSceneRegistration tests those flags again and the flush does not relink an
        // unwanted one.
        setInSceneList(isOwnerActive());
    }
    // Reading the stored fields sets the sorting order and layer but not the combined key, so it
    // is built here.
    rebuildSortKey();
}

void Renderer::onDeactivate(int32_t mode) {
    (void)mode;
    // Nothing is taken out while the owner still counts as active; the scene entry and any pending
    // link then stay as they are.
    if (isOwnerActive()) {
        return;
    }
    if (isRegistered()) {
        unregister();
    }
    // Also covers a renderer that was still pending and so never went through unregister.
    sceneListNode.unlink();
}

void Renderer::onEntityFlagsChanged(uint32_t combinedFlags) {
    RendererScene* scene = getRendererScene();
    if (isRegistered() && scene != nullptr && scene->isValidHandle(sceneHandle)) {
        scene->getEntry(sceneHandle).visibilityReceiver =
            (combinedFlags & kEntityFlagReceivesVisibilityMessages) != 0 ? 1 : 0;
    }
}

void Renderer::validate() {
    validateOwnerLink();
    fitSubsetIndicesToMaterials();
}

// Leaves the visible flag alone and lets setVisible combine it with the new enabled state, so a
// hidden renderer stays hidden when enabled.
void Renderer::setEnabled(bool value) {
    enabled = value ? 1 : 0;
    setVisible(visible != 0);
}

void Renderer::unregister() {
    removeFromScene();
    invokeEventCallbacks(kRendererEventBecameInvisible);
}

// Needs three conditions together: enabled, visible and an active owner. Leaving the scene happens
// at once, but joining waits for the next flush. A renderer hidden while still pending stays
// linked, and the flush then skips it.
void Renderer::setVisible(bool value) {
    visible = value ? 1 : 0;
    const bool wanted = enabled != 0 && visible != 0 && isOwnerActive();
    if (isRegistered() && !wanted) {
        unregister();
    } else if (wanted && !isRegistered()) {
        setInSceneList(true);
    }
}

// Brings the scene entry in line with the wanted state and returns the handle, or -1 when not
// registered. Calling it on a wanted, registered renderer just rewrites its entry.
int32_t Renderer::updateSceneRegistration() {
    const bool wanted = enabled != 0 && visible != 0 && isOwnerActive();
    if (wanted) {
        if (!isRegistered()) {
            // Without a scene (before the render loop starts) the renderer stays unregistered.
            RendererScene* scene = getRendererScene();
            sceneHandle = scene != nullptr ? scene->addRenderer(this, getWorldBounds(), getLayer()) : -1;
        }
        if (isRegistered()) {
            updateSceneEntry();
        }
    } else if (isRegistered()) {
        if (RendererScene* scene = getRendererScene()) {
            scene->removeRenderer(sceneHandle);
        }
        // The handle is cleared before the callbacks below, so code they run sees a renderer that
        // is already out of the scene.
        sceneHandle = -1;
        // Only a renderer that some camera saw is told that it left the view; this keeps enter and
        // leave notices paired.
        if (isVisibleToCamera != 0) {
            onLeaveView();
        }
        afterLeavingScene();
    }
    return sceneHandle;
}

// Copies everything the scene caches about the renderer: bounds, owner, message flag, layer and
// level-of-detail mask. Anything new that the scene caches has to be written here, or a refresh
// will leave it stale.
void Renderer::updateSceneEntry() {
    RendererScene* scene = getRendererScene();
    if (!isRegistered() || scene == nullptr || !scene->isValidHandle(sceneHandle)) {
        return;
    }
    scene->getBounds(sceneHandle) = getWorldBounds();
    RendererSceneEntry& entry = scene->getEntry(sceneHandle);
    entry.renderer = this;
    // The entry is up to date from here on, so it no longer counts as waiting for a refresh.
    entry.queued = 0;
    Entity* entity = getEntity();
    const uint32_t flags = entity != nullptr ? entity->getComponentFlags() : 0;
    entry.visibilityReceiver = (flags & kEntityFlagReceivesVisibilityMessages) != 0 ? 1 : 0;
    entry.layer = getLayer();
    // Without a level-of-detail group both group words are 0.
    int32_t groupIndex = 0;
    entry.groupLevelMask = renderGroup != nullptr ? renderGroup->computeLodMask(*this, groupIndex) : 0;
    entry.groupIndex = static_cast<uint32_t>(groupIndex);
}

void Renderer::removeFromScene() {
    if (isRegistered()) {
        if (RendererScene* scene = getRendererScene()) {
            scene->removeRenderer(sceneHandle);
        }
        sceneHandle = -1;
        if (isVisibleToCamera != 0) {
            onLeaveView();
        }
        afterLeavingScene();
    }
    // Unlinking runs even when the renderer was not registered, so that a pending one cannot join
    // at the next flush.
    sceneListNode.unlink();
}

void Renderer::setInSceneList(bool value) {
    if (value) {
        // A node that is already linked keeps its place, so repeated calls before a flush register
        // the renderer once.
        if (!sceneListNode.isLinked()) {
            // The node before the head is the tail of the ring, so this appends and the flush
            // handles renderers in the order they were linked.
            sceneListNode.insertAfter(*getGlobalRendererList().previous);
        }
    } else {
        sceneListNode.unlink();
    }
}

void Renderer::queueSceneRefresh() {
    RendererScene* scene = getRendererScene();
    // An unregistered renderer only keeps its dirty flags; registration computes its bounds and
    // entry afresh.
    if (isRegistered() && scene != nullptr) {
        scene->queueDirtyEntry(sceneHandle);
    }
}

void Renderer::markTransformDirty() {
    transformDirty = 1;
    // The bounds go dirty with the transform because, under non-uniform scale, updateWorldBounds
    // leaves localBounds already scaled. Reusing them with a fresh full matrix would apply the
    // scale twice.
    boundsDirty = 1;
    queueSceneRefresh();
}

void Renderer::markBoundsDirty() {
    boundsDirty = 1;
    queueSceneRefresh();
}

void Renderer::onEnterView() {
    // The flag is set before the callbacks and the message, so listeners that query the renderer
    // see the new state. onLeaveView does the same.
    isVisibleToCamera = 1;
    invokeEventCallbacks(kRendererEventBecameVisible);
    MessageData data;
    sendMessage(kRendererEnteredViewMessage, &data);
}

void Renderer::onLeaveView() {
    isVisibleToCamera = 0;
    MessageData data;
    sendMessage(kRendererLeftViewMessage, &data);
    invokeEventCallbacks(kRendererEventBecameInvisible);
}

int32_t Renderer::getLayer() const {
    Entity* entity = getEntity();
    return entity != nullptr ? static_cast<int32_t>(entity->getLayer()) : 0;
}

// ---- stored form -----------------------------------------------------------------------------------------

namespace {

// A stored array of 32-bit ints: its count, then the values.
template <typename Kind>
void rendererTransferIntArray(Kind& kind, DynamicArray<int32_t>& array, const char* fieldName,
                              uint32_t nodeFlags) {
    // One function serves every kind of transfer: the tree builder describes the layout with a
    // single sample element, the readers and the writer move the values, and the remapper does
    // nothing because plain ints hold no references.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, kVectorTypeName, &array, nodeFlags);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        int32_t element = 0;
        kind.transfer(element, kArrayElementName);
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // When the stored data has no usable field of this name, the array keeps what it held.
        if (kind.beginField(fieldName, kVectorTypeName, nullptr, false) > 0) {
            transferArrayConvertingRead(
                kind, "int", true,
                [&](uint32_t n) {
                    array.clear();
                    array.resize(n);
                },
                [&](uint32_t k) { kind.transfer(array[k], kArrayElementName); },
                [](uint32_t, TypeConverterFn) {});
            kind.endField();
        }
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)array;
    } else {
        // For a reader this starting count is overwritten by the stored one; for a writer it is
        // the value that goes out.
        uint32_t count = static_cast<uint32_t>(array.size());
        kind.transferElementCount(count, sizeof(int32_t));
        // Only a reader resizes. The loop below then runs over the new size, so three stored
        // values fill exactly three elements.
        if constexpr (Kind::kIsReading) {
            array.clear();
            array.resize(count);
        }
        for (int32_t& value : array) {
            kind.transfer(value, kArrayElementName);
        }
    }
}

} // namespace

// The order of these calls is the order of the stored fields, and the align calls pad after runs
// of small fields. Reordering, or adding a field in one place only, changes the layout of the data
// for every kind of transfer.
template <typename Kind> void Renderer::transferRendererFields(Kind& kind) {
    kind.transfer(enabled, "enabled", 1);
    kind.transfer(castShadows, "castShadows");
    kind.transfer(receiveShadows, "receiveShadows");
    kind.transfer(lightmapIndex, "lightmapIndex", 0x800001);
    transferValueField(kind, lightmapTileTransform, "lightmapTileTransform", 0x800001);
    transferObjectReferenceList(kind, materials, "materials", "ObjectReference<Material>");
    rendererTransferIntArray(kind, subsetIndices, "subsetIndices", 1);
    transferObjectReferenceField(kind, staticBatchRoot, "staticBatchRoot", "ObjectReference<Transform>", 1);
    kind.transfer(usesProbeLighting, "usesProbeLighting");
    kind.align();
    transferObjectReferenceField(kind, lightingAnchor, "lightingAnchor", "ObjectReference<Transform>");
    kind.align();
    kind.transfer(sortingLayerId, "sortingLayerId", 1);
    kind.transfer(sortingOrder, "sortingOrder", 1);
    kind.align();
    sortingLayerValue = static_cast<uint16_t>(sortingLayerId);
}

// The template body is visible only in this source, so each transfer kind used elsewhere needs its
// own instantiation line here or linking fails.
template void Renderer::transferRendererFields(TypeTreeBuilder&);
template void Renderer::transferRendererFields(StreamReader&);
template void Renderer::transferRendererFields(SwappedStreamReader&);
template void Renderer::transferRendererFields(StreamWriter&);
template void Renderer::transferRendererFields(ConvertingReader&);
template void Renderer::transferRendererFields(ReferenceRemapper&);

// ---- materials and overrides ----------------------------------------------------------------------------

ObjectReference Renderer::getMaterialReference(int32_t slot) const {
    // Negative and too large slots give an empty reference, which lets getMaterial pass on any
    // slot without checking it.
    if (slot < 0 || static_cast<size_t>(slot) >= materials.size()) {
        return ObjectReference{};
    }
    return materials[static_cast<size_t>(slot)];
}

// Unbatched, slot 2 draws sub-mesh 2. With subsetIndices {4, 5}, slot 1 draws sub-mesh 5, while
// slot 2 lies past the mapping and falls back to itself.
int32_t Renderer::getSubMeshIndex(int32_t slot) const {
    if (!subsetIndices.empty() && slot >= 0 && static_cast<size_t>(slot) < subsetIndices.size()) {
        return subsetIndices[static_cast<size_t>(slot)];
    }
    return slot;
}

// Does not grow the list: a slot out of range is ignored. setMaterial is the form that makes room
// first.
void Renderer::setMaterialAt(const ObjectReference& reference, int32_t slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= materials.size()) {
        return;
    }
    materials[static_cast<size_t>(slot)] = reference;
}

void Renderer::setMaterial(Material* material, int32_t slot) {
    if (slot < 0) {
        return;
    }
    if (static_cast<size_t>(slot) >= materials.size()) {
        // Setting slot 3 on a renderer with one material grows the list to four and leaves slots 1
        // and 2 empty.
        setMaterialCount(slot + 1);
    }
    ObjectReference reference;
    reference.instanceId = material != nullptr ? material->getInstanceId() : 0;
    setMaterialAt(reference, slot);
}

Material* Renderer::getMaterial(int32_t slot) const {
    return resolveStored<Material>(getMaterialReference(slot), this, "materials");
}

// A negative count acts as 0, and an unchanged count returns early without dirtying the bounds.
void Renderer::setMaterialCount(int32_t count) {
    if (count < 0) {
        count = 0;
    }
    const size_t n = static_cast<size_t>(count);
    if (n == materials.size()) {
        return;
    }
    materials.resize(n, ObjectReference{});
    // A batch mapping has to keep one entry per material. New slots map to their own index, so {4,
    // 5} grown to four becomes {4, 5, 2, 3}; an empty mapping stays empty, since filling it would
    // mark the renderer as batched.
    if (!subsetIndices.empty()) {
        const size_t old = subsetIndices.size();
        subsetIndices.resize(n);
        for (size_t i = old; i < n; ++i) {
            subsetIndices[i] = static_cast<int32_t>(i);
        }
    }
    markBoundsDirty();
}

// No copy is made: the slot's own material is returned, or the default one when the slot resolves
// to nothing, and the slot is left referring to whatever is returned. The quiet argument has no
// effect.
Material* Renderer::getMaterialInstance(int32_t slot, bool quiet) {
    (void)quiet;
    if (slot < 0) {
        return nullptr;
    }
    Material* material = getMaterial(slot);
    if (material == nullptr) {
        material = getDefaultMaterial();
    }
    if (static_cast<size_t>(slot) >= materials.size()) {
        materials.resize(static_cast<size_t>(slot) + 1, ObjectReference{});
    }
    ObjectReference reference;
    reference.instanceId = material != nullptr ? material->getInstanceId() : 0;
    materials[static_cast<size_t>(slot)] = reference;
    return material;
}

void Renderer::getPropertyBlock(MaterialPropertyBlock& out) const {
    if (ownedPropertyBlock != nullptr) {
        out.assign(*ownedPropertyBlock);
    } else {
        out.clear();
    }
}

void Renderer::setPropertyBlock(const MaterialPropertyBlock& block) {
    // The copy is made before the old block is deleted, so a caller may pass in the renderer's own
    // block.
    MaterialPropertyBlock* copy = VIREO_NEW(MaterialPropertyBlock, kMemLabelPropertyBlocks);
    copy->assign(block);
    clearPropertyBlock();
    ownedPropertyBlock = copy;
    propertyBlock = copy;
    updatePropertyBlockHash();
}

// Drops the block in use even when this renderer does not own it, but deletes only an owned one.
void Renderer::clearPropertyBlock() {
    if (ownedPropertyBlock != nullptr) {
        VIREO_DELETE(ownedPropertyBlock, kMemLabelPropertyBlocks);
    }
    ownedPropertyBlock = nullptr;
    propertyBlock = nullptr;
    propertyBlockHash = 0;
}

// The reference stays good only until setPropertyBlock or clearPropertyBlock deletes the block.
// The hash is not touched here; updatePropertyBlockHash brings it in line after values are
// written.
MaterialPropertyBlock& Renderer::getOrCreatePropertyBlock() {
    if (ownedPropertyBlock == nullptr) {
        ownedPropertyBlock = VIREO_NEW(MaterialPropertyBlock, kMemLabelPropertyBlocks);
        propertyBlock = ownedPropertyBlock;
    }
    return *ownedPropertyBlock;
}

void Renderer::setSubsetIndex(int32_t slot, int32_t index) {
    // The first call fills in an identity mapping so that the other slots go on drawing what they
    // drew: with three materials, setting slot 1 to 7 gives {0, 7, 2}. From then on getTransform
    // returns a batch root instead of the entity's transform.
    if (subsetIndices.empty()) {
        subsetIndices.resize(materials.size());
        for (size_t i = 0; i < subsetIndices.size(); ++i) {
            subsetIndices[i] = static_cast<int32_t>(i);
        }
    }
    if (slot >= 0 && static_cast<size_t>(slot) < subsetIndices.size()) {
        subsetIndices[static_cast<size_t>(slot)] = index;
    }
    markBoundsDirty();
}

void Renderer::clearSubsetIndices() {
    subsetIndices.freeStorage();
    markBoundsDirty();
}

// Returns the renderer to its unbatched state: slots map to themselves again and getTransform goes
// back to the entity.
void Renderer::clearStaticBatchInfo() {
    staticBatchRoot = ObjectReference{};
    clearSubsetIndices();
}

// Repairs a mapping whose length no longer matches the materials: surplus entries are cut and
// missing ones map to their own slot. An empty mapping is valid and left alone.
void Renderer::fitSubsetIndicesToMaterials() {
    if (subsetIndices.empty() || subsetIndices.size() == materials.size()) {
        return;
    }
    const size_t old = subsetIndices.size();
    const size_t n = materials.size();
    subsetIndices.resize(n);
    for (size_t i = old; i < n; ++i) {
        subsetIndices[i] = static_cast<int32_t>(i);
    }
    markBoundsDirty();
}

// ---- sorting --------------------------------------------------------------------------------------------

void Renderer::rebuildSortKey() {
    // The draw order reads this packed key, not the two fields, so a change to either field must
    // be followed by a rebuild.
    sortKey = makeRendererSortKey(sortingOrder, sortingLayerValue);
}

void Renderer::setSortingOrder(int16_t order) {
    if (order == sortingOrder) {
        return;
    }
    sortingOrder = order;
    rebuildSortKey();
}

void Renderer::setSortingLayerId(int32_t id) {
    // An unknown id turns into 0 before the comparison, so asking for a missing layer selects the
    // default one.
    id = SortingLayers::validateId(id);
    if (id == sortingLayerId) {
        return;
    }
    sortingLayerId = id;
    // The value is the layer's place in the table: if ids 17 and 42 were added in that order, id
    // 42 has value 2.
    sortingLayerValue = SortingLayers::valueOfId(id);
    rebuildSortKey();
}

void Renderer::setSortingLayerName(const char* name) {
    setSortingLayerId(SortingLayers::idOfName(name));
}

String Renderer::getSortingLayerName() const {
    return sortingLayerValue != 0 ? SortingLayers::nameOfValue(sortingLayerValue) : String();
}

// Answers from the layer value rather than the stored id, so a value beyond the current table
// reads as the default layer, 0.
int32_t Renderer::getSortingLayerId() const {
    return sortingLayerValue != 0 ? SortingLayers::idOfValue(sortingLayerValue) : 0;
}

// ---- transforms -----------------------------------------------------------------------------------------

Transform* Renderer::getTransform() const {
    // Batched renderers take their space from the batch root, not from their own entity, with the
    // shared default root standing in when no root resolves. The result can still be null, and
    // callers here check for that.
    if (!subsetIndices.empty()) {
        if (Transform* root = resolveStored<Transform>(staticBatchRoot, this, "staticBatchRoot")) {
            return root;
        }
        return getDefaultStaticBatchRoot();
    }
    Entity* entity = getEntity();
    return entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
}

Matrix4x4 Renderer::getFullWorldToLocalMatrix() const {
    Transform* transform = getTransform();
    if (transform == nullptr) {
        Matrix4x4 identity;
        return identity.setIdentity();
    }
    return transform->getFullWorldToLocalMatrix();
}

Matrix4x4 Renderer::getLocalToWorldMatrixCached() const {
    Transform* transform = getTransform();
    if (transform == nullptr) {
        Matrix4x4 identity;
        return identity.setIdentity();
    }
    return transform->getLocalToWorldMatrixCached();
}

Vector3 Renderer::getLightingAnchorPosition(const Vector3& fallback) const {
    if (Transform* anchor = resolveStored<Transform>(lightingAnchor, this, "lightingAnchor")) {
        return anchor->getWorldPosition();
    }
    return fallback;
}

// Computes the world bounds from the full matrix first and only then splits the scale out of
// worldMatrix. The order matters, since after the split the matrix alone no longer gives the right
// size. A transform kind of 0 means there is nothing to split.
void Renderer::updateWorldBounds() {
    Transform* transform = getTransform();
    // After a split the world matrix lacks the scale, so a bounds refresh of a scaled renderer starts from
    // the full matrix again; otherwise its world bounds would miss the scale.
    if (transformDirty != 0 || (boundsDirty != 0 && transformKind != 0)) {
        inverseUniformScale = 1.0f;
        if (transform != nullptr) {
            transformKind = transform->computeLocalToWorldCached(worldMatrix);
        } else {
            worldMatrix.setIdentity();
            transformKind = 0;
        }
    }
    if (boundsDirty != 0) {
        updateLocalBounds();
    }
    transformBox(localBounds, worldMatrix, worldBounds);
    if (transformKind == 0 || transform == nullptr) {
        return;
    }
    Matrix4x4 residual;
    float uniformScale = 1.0f;
    transform->splitWorldMatrix(worldMatrix, residual, uniformScale);
    // Keeps the reciprocal of the scale taken out of the matrix: a uniform scale of 2 is stored as
    // 0.5. It is reset to 1 whenever the full matrix is fetched again.
    inverseUniformScale = 1.0f / uniformScale;
    if ((transformKind & kTransformScaleNonUniform) != 0) {
        // The local bounds are fetched afresh before the residual scale is applied, so that it
        // goes onto unscaled bounds however often this runs.
        updateLocalBounds();
        CenterExtentBox scaled;
        transformBox(localBounds, residual, scaled);
        localBounds = scaled;
    }
}

// ---- the global renderer list and the scene refresh -----------------------------------------------------

ListNode& getGlobalRendererList() {
    if (g_rendererList == nullptr) {
        static ListNode head;
        head.initAsHead();
        g_rendererList = &head;
    }
    return *g_rendererList;
}

void flushPendingRenderers() {
    // No particle systems exist whose pending updates would finish first. Without a scene the renderers
    // stay pending: they register once the render loop has one.
    RendererScene* scene = getRendererScene();
    ListNode& list = getGlobalRendererList();
    if (scene == nullptr || list.isEmptyList()) {
        return;
    }
    // The list is emptied into an array before anything registers. Renderers that are refused get
    // linked again below, and looping on the live list would then never end.
    DynamicArray<Renderer*> pending(kMemLabelRendererScene);
    while (!list.isEmptyList()) {
        ListNode* node = list.next;
        node->unlink();
        pending.pushBack(Renderer::fromListNode(node));
    }
    for (Renderer* renderer : pending) {
        renderer->updateSceneRegistration();
        // One the locked scene refused waits for the next flush.
        const bool wanted = renderer->isEnabled() && renderer->isVisible() && renderer->isOwnerActive();
        if (wanted && !renderer->isRegistered()) {
            renderer->setInSceneList(true);
        }
    }
}

void refreshRendererScene() {
    // Newcomers register first, which writes their entries in full; the queue then brings older
    // entries up to date.
    flushPendingRenderers();
    RendererScene* scene = getRendererScene();
    if (scene == nullptr) {
        return;
    }
    DynamicArray<int32_t> queued(kMemLabelRendererScene);
    scene->takeRefreshQueue(queued);
    for (int32_t handle : queued) {
        // A renderer may have left the scene after its handle was queued, so stale handles are
        // passed over.
        if (scene->isValidHandle(handle)) {
            if (Renderer* renderer = scene->getEntry(handle).renderer) {
                renderer->updateSceneEntry();
            }
        }
    }
}

// ---- sorting layers -------------------------------------------------------------------------------------

namespace SortingLayers {

// Refuses id 0, an id already present and a full table; with the default layer in slot 0, 31
// further layers fit. The order of adding fixes each layer's value and with it the sorting.
bool addLayer(int32_t id, const char* name) {
    if (id == 0 || rendererSortingLayerIndexOfId(id) >= 0 || g_sortingLayerCount >= kMaxSortingLayers) {
        return false;
    }
    RendererSortingLayer& layer = g_sortingLayers[g_sortingLayerCount++];
    layer.id = id;
    // The slot may still hold a longer name from before a reset. Clearing it also supplies the
    // terminator, as at most 63 bytes are copied: a name of 70 bytes keeps its first 63.
    std::memset(layer.name, 0, sizeof(layer.name));
    if (name != nullptr) {
        const size_t length = std::strlen(name);
        std::memcpy(layer.name, name, length < sizeof(layer.name) - 1 ? length : sizeof(layer.name) - 1);
    }
    return true;
}

// Only the count changes. Renderers keep the ids and values they hold, and values past the new
// count resolve to the default layer.
void reset() {
    g_sortingLayerCount = 1;
}

int32_t validateId(int32_t id) {
    return rendererSortingLayerIndexOfId(id) >= 0 ? id : 0;
}

uint16_t valueOfId(int32_t id) {
    const int index = rendererSortingLayerIndexOfId(id);
    return static_cast<uint16_t>(index >= 0 ? index : 0);
}

int32_t idOfValue(uint16_t value) {
    return value < g_sortingLayerCount ? g_sortingLayers[value].id : 0;
}

int32_t idOfName(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    // Names are not required to be unique; the first match, meaning the layer added earliest,
    // wins. An unknown name gives 0, the default layer.
    for (int i = 0; i < g_sortingLayerCount; ++i) {
        if (std::strcmp(g_sortingLayers[i].name, name) == 0) {
            return g_sortingLayers[i].id;
        }
    }
    return 0;
}

String nameOfValue(uint16_t value) {
    return value < g_sortingLayerCount ? String(g_sortingLayers[value].name) : String();
}

} // namespace SortingLayers

// ---- class registration ---------------------------------------------------------------------------------

Transform* getDefaultStaticBatchRoot() {
    // The root is kept as an id and looked up on each call, so no pointer to it is held here.
    return resolveStoredId<Transform>(g_defaultStaticBatchRootId, nullptr, "default static batch root");
}

// Does nothing when the root already exists. It creates objects of the Entity and Transform
// classes, so both must be registered before it runs.
void createDefaultStaticBatchRoot() {
    if (getDefaultStaticBatchRoot() != nullptr) {
        return;
    }
    auto* entity =
        static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
    auto* transform =
        static_cast<Transform*>(produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
    // Both objects are created before either is set up, so a failure can discard the pair and
    // leave the id unset for a later attempt.
    if (entity == nullptr || transform == nullptr) {
        deleteObject(entity);
        deleteObject(transform);
        return;
    }
    entity->reset();
    transform->reset();
    entity->awake(kAwakeFieldsCopied);
    entity->attachComponent(transform);
    entity->setInheritedFlags(kForeignComponentInheritedFlags);
    g_defaultStaticBatchRootId = transform->getInstanceId();
}

// Only the id is dropped; the entity and its transform are not deleted here.
void forgetDefaultStaticBatchRoot() {
    g_defaultStaticBatchRootId = 0;
}

void registerRendererMessageHandlers() {
    registerMessageHandler(Renderer::kClassId, kTransformChangedMessage, rendererTransformChangedHandler,
                           kMessageParameterValueKindBase);
    registerMessageHandler(Renderer::kClassId, kLayerOrTagChangedMessage, rendererLayerChangedHandler,
                           kMessageParameterNone);
}

namespace {

// The class initialisation: the message handlers and the two animation bindings of renderers.
void initializeRendererClass() {
    registerRendererMessageHandlers();
    registerRendererAnimationBindings();
}

void releaseRendererClass() {
    forgetDefaultStaticBatchRoot();
    releaseRendererAnimationBindings();
}

} // namespace

void registerRendererClass() {
    // The base class record has to exist before this one names it as parent; the test keeps it
    // from being registered twice.
    if (findClassRecord(Component::kClassId) == nullptr) {
        registerComponentClass();
    }
    addClassRecord(Renderer::kClassId, Component::kClassId, Renderer::kClassName,
                   static_cast<int32_t>(sizeof(Renderer)), nullptr, true);
}

void registerRendererCallbacks() {
    registerClassCallbacks(Renderer::kClassId, registerRendererClass, initializeRendererClass,
                           createDefaultStaticBatchRoot, releaseRendererClass);
}

} // namespace vireo

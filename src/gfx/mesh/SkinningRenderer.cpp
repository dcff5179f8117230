/*
 * Keeps a skinned renderer's state in step with its mesh, its bones or an animator's skeleton, its
 * blend-shape weights and its visibility. The stored mesh reference is resolved into a cached
 * pointer, and change flags tell the skinning code what to redo. Bone indices into an animator's
 * skeleton are bound on first use and dropped whenever the mesh or skeleton may have changed.
 * Visibility, the enabled flag and the owner's activity together decide whether the renderer is in
 * the list that the per-frame pass walks. The rest reads and writes the stored fields and
 * registers the class with its message handlers.
 */
#include "gfx/mesh/SkinningRenderer.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GpuSkinningBuffer.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/mesh/AnimatorModuleInterface.h"
#include "gfx/mesh/BlendShapeBinding.h"
#include "math/ModuleInterfaceSlots.h"
#include "resources/settings/GraphicsQualityLevels.h"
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

#include <cstdio>
#include <type_traits>

namespace vireo {

namespace {

// Null until the first request for the list, which is how getSkinnedRendererList knows that the
// head still has to be initialised.
ListNode* g_skinnedRendererList = nullptr;
bool g_gpuSkinningEnabled = true;

const CenterExtentBox kSkinningZeroBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};

} // namespace

// The head is a function-local static, so its address stays valid and renderers can link to it at
// any time after the first call.
ListNode& getSkinnedRendererList() {
    if (g_skinnedRendererList == nullptr) {
        static ListNode head;
        head.initAsHead();
        g_skinnedRendererList = &head;
    }
    return *g_skinnedRendererList;
}

// Takes effect the next time a renderer prepares a job, as prepareSkinningJob reads the switch on
// every call.
void setGpuSkinningEnabled(bool enabled) {
    g_gpuSkinningEnabled = enabled;
}

bool isGpuSkinningEnabled() {
    return g_gpuSkinningEnabled;
}

// ---- construction ----

SkinningRenderer::SkinningRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererKindSkinnedMesh, label, mode), bones(kMemLabelSkinnedRenderer),
      skeletonBoneIndices(kMemLabelSkinnedRenderer), blendShapeWeights(label),
      skinnedVertexCopy(kMemLabelSkinnedRenderer) {
    // The nodes point back to the renderer; skinningPassPrepare gets from a list node to its
    // renderer through `owner`.
    meshUserNode.object = this;
    skinnedListNode.owner = this;
}

SkinningRenderer::~SkinningRenderer() {
    GraphicsDevice* device = getGraphicsDevice();
    // Device objects can be deleted only through a device. Without one the pointers are just
    // cleared.
    if (device != nullptr) {
        if (gpuSkinObject != nullptr) {
            device->deleteGpuSkinningBuffer(gpuSkinObject);
        }
        if (vertexBuffer != nullptr) {
            device->deleteVertexBuffer(vertexBuffer);
        }
    }
    gpuSkinObject = nullptr;
    vertexBuffer = nullptr;
    // Both nodes are members of this object, so they leave their lists before its memory goes.
    // Releasing the binding removes the animator's callback, which would otherwise be called with
    // a destroyed renderer.
    meshUserNode.unlink();
    skinnedListNode.unlink();
    releaseAnimatorBinding();
}

// Restores the stored settings only. A quality of 0 means that getBonesPerVertex follows the
// current quality level.
void SkinningRenderer::reset() {
    Renderer::reset();
    quality = 0;
    updateWhenOffscreen = 0;
    storedLocalBounds = kSkinningZeroBox;
}

// The steps depend on one another: refreshMesh resolves the mesh and sets the channel count, which
// the padding of the weights at the end needs. The GPU skin object is created only if there is
// none, so waking again keeps the existing one.
void SkinningRenderer::awake(int32_t mode) {
    GraphicsDevice* device = getGraphicsDevice();
    if (gpuSkinObject == nullptr && device != nullptr) {
        gpuSkinObject = device->createGpuSkinningBuffer();
        gpuSkinInitialised = 0;
    }
    Renderer::awake(mode);
    refreshMesh();
    const bool active = isOwnerActive();
    if (active && enabled != 0 && (updateWhenOffscreen != 0 || !rootBone.isNull())) {
        setInSceneList(true);
    }
    updateSkinnedListMembership(active);
    markTransformDirty();
    // Only pads: three stored weights for five channels gain two zeros. Surplus weights stay in
    // the array, and the readers below limit themselves to the channel count.
    if (blendShapeWeights.size() < blendShapeChannelCount) {
        blendShapeWeights.resize(blendShapeChannelCount, 0.0f);
    }
}

// The callback on the animator goes too; the binding is made again when the indices are next asked
// for.
void SkinningRenderer::onDeactivate(int32_t mode) {
    Renderer::onDeactivate(mode);
    updateSkinnedListMembership(isOwnerActive());
    releaseAnimatorBinding();
}

// ---- mesh and bones ----

Mesh* SkinningRenderer::getMesh() {
    return resolveStored<Mesh>(mesh, this, "mesh");
}

void SkinningRenderer::setMesh(Mesh* value) {
    // An instance id of 0 stands for no mesh.
    mesh.instanceId = value != nullptr ? value->getInstanceId() : 0;
    refreshMesh();
}

void SkinningRenderer::refreshMesh() {
    Mesh* resolved = getMesh();
    // A different mesh marks the uploaded data and the bounds as outdated and moves the user node
    // to the new mesh. The node is unlinked first because it can be in one mesh's list at a time.
    if (resolved != cachedMesh) {
        meshChanged = 1;
        cachedMesh = resolved;
        markBoundsDirty();
        localBoundsChanged = 1;
        meshUserNode.unlink();
        if (resolved != nullptr) {
            resolved->addUser(meshUserNode);
        }
    }
    // Done even if the pointer is the same, since the mesh's channels or bone identifiers may have
    // changed in place. The binding is therefore dropped on every refresh.
    blendShapeChannelCount =
        cachedMesh != nullptr ? static_cast<uint32_t>(cachedMesh->blendShapeData.channels.size()) : 0;
    releaseAnimatorBinding();
}

void SkinningRenderer::setBones(const DynamicArray<ObjectReference>& array) {
    bones.clear();
    bones.reserve(array.size());
    for (const ObjectReference& bone : array) {
        bones.pushBack(bone);
    }
    // With bones of its own the renderer no longer uses an animator's skeleton, so the binding is
    // released. An empty array leaves it alone.
    if (!array.empty()) {
        releaseAnimatorBinding();
    }
}

// Falls back to the renderer's own transform when no root bone is set or it does not resolve.
Transform* SkinningRenderer::getRootTransform() const {
    if (Transform* root = resolveStored<Transform>(rootBone, this, "rootBone")) {
        return root;
    }
    return getTransform();
}

// True if the mesh has bind poses but the renderer lists no bones; the matrices then have to come
// from an animator.
bool SkinningRenderer::usesAnimatorSkeleton() {
    return bones.empty() && cachedMesh != nullptr && !cachedMesh->bindPoses.empty();
}

// ---- the animator binding ----

namespace {

// An animator's event: a changed skeleton drops the renderer's binding (rebuilt on next use); so does the
// animator's destruction, which would otherwise leave the renderer holding a freed animator.
void skinningAnimatorEvent(void* userData, Object*, int32_t eventCode) {
    if (eventCode == kAnimatorEventSkeletonChanged || eventCode == kObjectEventDestroyed) {
        static_cast<SkinningRenderer*>(userData)->releaseAnimatorBinding();
    }
}

// The nearest animator on the entity or, up the transform hierarchy, on an ancestor's entity.
Object* skinningFindAnimator(Entity* entity) {
    // The walk ends at the first animator, at an entity without a transform or parent, or at the
    // depth limit, which bounds it whatever the parent links look like.
    for (int32_t depth = 0; entity != nullptr && depth < kTransformMaxHierarchyDepth; ++depth) {
        if (Component* animator = entity->findComponentByClassId(kAnimatorComponentClassId)) {
            return animator;
        }
        auto* transform = static_cast<Transform*>(entity->getTransform());
        Transform* parent = transform != nullptr ? transform->getParent() : nullptr;
        entity = parent != nullptr ? parent->getEntity() : nullptr;
    }
    return nullptr;
}

} // namespace

void SkinningRenderer::bindToAnimator() {
    // Dropping the old binding first keeps at most one callback registered for this renderer.
    releaseAnimatorBinding();
    // Until an animator module is installed there is no animator to bind to (and nothing to report).
    AnimatorModuleInterface* module = getAnimatorModuleInterface();
    if (cachedMesh == nullptr || module == nullptr) {
        return;
    }
    const size_t poseCount = cachedMesh->bindPoses.size();
    // Identifier i names the bone of bind pose i, and the resulting index i is used with the same
    // pose. Unequal counts would break that pairing.
    if (cachedMesh->boneIds.size() != poseCount) {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "Skinned renderer: the mesh has %zu bone identifiers for %zu bind poses; it cannot be "
                      "bound to an animator",
                      cachedMesh->boneIds.size(), poseCount);
        VIREO_REPORT(message, kDiagnosticError, cachedMesh->getInstanceId());
        return;
    }
    Object* animator = skinningFindAnimator(getEntity());
    if (animator == nullptr) {
        return;
    }
    // The animator stays bound even if bindSkeleton fails. The empty index list then makes the
    // matrix code refuse it, the lookup is not repeated on each request, and the callback still
    // drops the binding when the skeleton changes, which allows a new attempt.
    boundAnimator = animator;
    skeletonBoneIndices.resizeUninitialized(poseCount);
    if (!module->bindSkeleton(*animator, static_cast<uint32_t>(poseCount), cachedMesh->boneIds.data(),
                              skeletonBoneIndices.data())) {
        skeletonBoneIndices.freeStorage();
    }
    animator->addEventCallback(skinningAnimatorEvent, this);
}

const DynamicArray<uint16_t>& SkinningRenderer::getSkeletonBoneIndices() {
    // Binds on demand. If no animator was found boundAnimator remains null, so the next call
    // searches again.
    if (boundAnimator == nullptr) {
        bindToAnimator();
    }
    return skeletonBoneIndices;
}

Object* SkinningRenderer::getBoundAnimator() {
    if (boundAnimator == nullptr) {
        bindToAnimator();
    }
    return boundAnimator;
}

// May be called with nothing bound. The callback is removed while the pointer is still known, with
// the same function and user data it was added with.
void SkinningRenderer::releaseAnimatorBinding() {
    if (boundAnimator != nullptr) {
        boundAnimator->removeEventCallback(skinningAnimatorEvent, this);
    }
    skeletonBoneIndices.freeStorage();
    boundAnimator = nullptr;
}

// ---- blend shapes ----

void SkinningRenderer::setBlendShapeWeight(uint32_t index, float value) {
    // An index beyond the mesh's channels is reported and changes nothing.
    if (index >= blendShapeChannelCount) {
        char message[128];
        std::snprintf(message, sizeof(message),
                      "Blend-shape weight index %u is out of range: the mesh has %u blend-shape channels",
                      index, blendShapeChannelCount);
        VIREO_REPORT_ERROR(message);
        return;
    }
    // The array can be shorter than the channel count, for instance after a mesh change, so it is
    // padded with zeros before the write.
    if (blendShapeWeights.size() < blendShapeChannelCount) {
        blendShapeWeights.resize(blendShapeChannelCount, 0.0f);
    }
    blendShapeWeights[index] = value;
}

float SkinningRenderer::getBlendShapeWeight(uint32_t index) const {
    // Only entries that have both a stored weight and a channel count; other indices read as 0
    // without a report.
    const size_t limit = std::min(blendShapeWeights.size(), static_cast<size_t>(blendShapeChannelCount));
    return index < limit ? blendShapeWeights[index] : 0.0f;
}

int32_t SkinningRenderer::getActiveBlendShapeCount() const {
    const size_t limit = std::min(blendShapeWeights.size(), static_cast<size_t>(blendShapeChannelCount));
    // Gives the position after the last weight above the threshold, not the number of such
    // weights. If only channel 2 of five is above it the result is 3, and prepareSkinningJob
    // copies weights 0 to 2, so each keeps its channel's index.
    for (size_t i = limit; i > 0; --i) {
        if (static_cast<double>(blendShapeWeights[i - 1]) > kBlendShapeWeightThreshold) {
            return static_cast<int32_t>(i);
        }
    }
    return 0;
}

// ---- settings ----

int32_t SkinningRenderer::getBonesPerVertex() const {
    // The renderer's own setting wins, then the current quality level. With neither, one bone per
    // vertex is used.
    if (quality != 0) {
        return quality;
    }
    if (GraphicsQualityLevels* levels = getGraphicsQualityLevels()) {
        if (const QualityLevel* level = levels->currentLevel()) {
            return level->skinWeightsPerVertex;
        }
    }
    return 1;
}

void SkinningRenderer::setUpdateWhenOffscreen(bool flag) {
    updateWhenOffscreen = flag ? 1 : 0;
    setInSceneList(isOwnerActive());
    // The flag selects where getLocalBounds takes its box from, so the bounds have to be worked
    // out again.
    markBoundsDirty();
}

void SkinningRenderer::setLocalBounds(const CenterExtentBox& box) {
    storedLocalBounds = box;
    // The box was given explicitly, so it is not marked as outdated; a later message about changed
    // mesh bounds marks it again.
    localBoundsDirty = 0;
    markBoundsDirty();
}

CenterExtentBox SkinningRenderer::getLocalBounds() {
    // getWorldBounds is called for its effect on rootSpaceBounds, not for its result, so it has to
    // come before the return.
    if (updateWhenOffscreen != 0) {
        (void)getWorldBounds();
        return rootSpaceBounds;
    }
    return storedLocalBounds;
}

// ---- visibility and the per-frame list ----

void SkinningRenderer::onEnterView() {
    Renderer::onEnterView();
    // Set before the membership update, which reads it.
    isVisible = 1;
    if (updateWhenOffscreen != 0 || !rootBone.isNull()) {
        localBoundsChanged = 1;
    }
    updateSkinnedListMembership(isOwnerActive());
    // Makes the next drawSubMesh skin the renderer unless a pass prepares it first.
    needsSkinning = 1;
}

void SkinningRenderer::onLeaveView() {
    Renderer::onLeaveView();
    isVisible = 0;
    updateSkinnedListMembership(isOwnerActive());
}

void SkinningRenderer::updateSkinnedListMembership(bool active) {
    const bool wanted = isVisible != 0 && enabled != 0 && active;
    // Acts only on a difference, so repeated calls neither link the node twice nor unlink it when
    // it is not in the list.
    if (wanted == skinnedListNode.isLinked()) {
        return;
    }
    if (wanted) {
        skinnedListNode.insertAfter(getSkinnedRendererList());
    } else {
        skinnedListNode.unlink();
    }
}

// Forgets the mesh without reading it. The stored reference stays, so a later refreshMesh can
// resolve it again.
void SkinningRenderer::onMeshDestroyed() {
    cachedMesh = nullptr;
    blendShapeChannelCount = 0;
    meshUserNode.unlink();
    markBoundsDirty();
}

// ---- stored form ----

namespace {

// The blend-shape weights in every kind: a vector of floats.
template <typename Kind> void skinningTransferWeights(Kind& kind, DynamicArray<float>& weights) {
    constexpr const char* kFieldName = "blendShapeWeights";
    // Describes the layout only: a sample float stands for the element type, so the node is the
    // same for any number of weights.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kFieldName, kVectorTypeName, &weights, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 1);
        float element = 0.0f;
        kind.transfer(element, kArrayElementName);
        kind.endNodeVariableSize();
        kind.endNodeVariableSize();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // If the field cannot be begun the weights stay as they are.
        if (!kind.beginFieldOrConvert(&weights, kFieldName, kVectorTypeName)) {
            return;
        }
        transferArrayConvertingRead(
            kind, primitiveTypeNameOf<float>(), false,
            [&](uint32_t n) {
                // The array gets its full size before the elements are read, because the second
                // callback writes by index.
                weights.clear();
                weights.resize(n, 0.0f);
            },
            [&](uint32_t k) { kind.readFloatField(&weights[k]); }, [](uint32_t, TypeConverterFn) {});
        kind.endField();
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)weights;
    } else {
        // The same code reads and writes: a writer passes the current size, a reader receives the
        // stored one. On reading, the resize must come before the loop, which visits as many
        // elements as the array then has.
        uint32_t count = static_cast<uint32_t>(weights.size());
        kind.transferElementCount(count, sizeof(float));
        if constexpr (Kind::kIsReading) {
            weights.clear();
            weights.resize(count, 0.0f);
        }
        for (float& weight : weights) {
            kind.transfer(weight, kArrayElementName);
        }
    }
}

} // namespace

// The order of the calls is the stored layout, so moving a field or an align changes the data. The
// cached mesh pointer, channel count and animator binding are not stored; awake renews them
// through refreshMesh.
template <typename Kind> void SkinningRenderer::transfer(Kind& kind) {
    // The renderer's own fields (its materials among them) come first, as for every renderer.
    Component::transfer(kind);
    transferRendererFields(kind);
    kind.setVersion(kTransferVersion);
    kind.transfer(quality, "quality", 0x800);
    kind.transfer(updateWhenOffscreen, "updateWhenOffscreen", 0x800);
    kind.align();
    transferObjectReferenceField(kind, mesh, "mesh", "ObjectReference<Mesh>");
    transferObjectReferenceList(kind, bones, "bones", "ObjectReference<Transform>");
    kind.align();
    skinningTransferWeights(kind, blendShapeWeights);
    transferObjectReferenceField(kind, rootBone, "rootBone", "ObjectReference<Transform>");
    transferValueField(kind, storedLocalBounds, "localBounds");
    kind.transfer(localBoundsDirty, "localBoundsDirty", 1);
    kind.align();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SkinningRenderer, SkinningRenderer::kClassName);

Object* createSkinningRenderer(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(SkinningRenderer, label, label, mode);
}

// ---- registration ----

namespace {

// Registered for this class's id, which is what permits the cast; the same holds for the handlers
// below.
int skinningRendererMeshDataChanged(Object* component, int, MessageData*) {
    static_cast<SkinningRenderer*>(component)->onMeshDataChanged();
    return 0;
}

// Drops the cached pointer when the mesh is unloaded, so nothing here goes on using it.
int skinningRendererMeshUnloaded(Object* component, int, MessageData*) {
    static_cast<SkinningRenderer*>(component)->onMeshDestroyed();
    return 0;
}

int skinningRendererMeshBoundsChanged(Object* component, int, MessageData*) {
    auto* renderer = static_cast<SkinningRenderer*>(component);
    // Both the local box and the bounds derived from it are marked as outdated.
    renderer->localBoundsDirty = 1;
    renderer->markBoundsDirty();
    return 0;
}

int skinningRendererTransformChanged(Object* component, int, MessageData*) {
    static_cast<SkinningRenderer*>(component)->markTransformDirty();
    return 0;
}

void skinningRendererRegisterClass() {
    // The record added below names Renderer as its base, so the base is registered first if that
    // has not happened yet.
    if (findClassRecord(Renderer::kClassId) == nullptr) {
        registerRendererClass();
    }
    addClassRecord(SkinningRenderer::kClassId, Renderer::kClassId, SkinningRenderer::kClassName,
                   static_cast<int32_t>(sizeof(SkinningRenderer)), createSkinningRenderer, false);
}

} // namespace

void registerSkinningRendererMessageHandlers() {
    registerMessageHandler(SkinningRenderer::kClassId, kMeshDataChangedMessage,
                           skinningRendererMeshDataChanged, kMessageParameterNone);
    registerMessageHandler(SkinningRenderer::kClassId, kMeshUnloadedMessage, skinningRendererMeshUnloaded,
                           kMessageParameterNone);
    registerMessageHandler(SkinningRenderer::kClassId, kMeshBoundsChangedMessage,
                           skinningRendererMeshBoundsChanged, kMessageParameterNone);
    registerMessageHandler(SkinningRenderer::kClassId, kTransformChangedMessage,
                           skinningRendererTransformChanged, kMessageParameterValueKindBase);
}

namespace {

// Class initialisation: the message handlers and the blend-shape animation binding.
void skinningRendererInitializeClass() {
    registerSkinningRendererMessageHandlers();
    registerBlendShapeBinding();
}

// Undoes the blend-shape binding that the class initialisation registered.
void skinningRendererCleanupClass() {
    unregisterBlendShapeBinding();
}

} // namespace

void registerSkinningRendererClassCallbacks() {
    registerClassCallbacks(SkinningRenderer::kClassId, skinningRendererRegisterClass,
                           skinningRendererInitializeClass, nullptr, skinningRendererCleanupClass);
}

} // namespace vireo

/*
 * Turns draw requests into pooled records that wait on a camera's or the scene's draw list. The
 * queue functions share one template, which finds the list, allocates a record, fills it through
 * setMesh and setup and appends it. Rendering later calls back into the record, which draws from
 * what it stored. Deleting a record gives its block back and lowers a live count shared by both
 * pools, and that count decides when the pools themselves may be destroyed.
 */
#include "gfx/mesh/QueuedMeshDraw.h"

#include "core/memory/FixedSizeAllocator.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/mesh/ImmediateDrawing.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Material.h"
#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "math/VertexInputBindings.h"
#include "render/Camera.h"
#include "render/lighting/RendererScene.h"

#include <new>

namespace vireo {

namespace {

// The pages of the record pools.
constexpr MemoryLabel kMemLabelQueuedDraws = 58;
constexpr uint32_t kQueuedDrawPoolPageSize = 16384;

// The live count covers records of both pools together. The flag marks a release that was asked
// for while records were alive and is carried out when the count reaches 0.
struct QueuedDrawPools {
    FixedSizeAllocator* plain = nullptr;
    FixedSizeAllocator* keyed = nullptr;
    int32_t live = 0;
    bool releaseWhenEmpty = false;
};
QueuedDrawPools g_queuedDrawPools;

// Each pool hands out blocks of one size, so the larger keyed record needs its own. Asking for a
// pool also cancels a pending release: if release was requested with 3 records alive and a fourth
// is then made, the pools stay when the count falls to 0.
FixedSizeAllocator& queuedDrawPool(bool keyed) {
    FixedSizeAllocator*& pool = keyed ? g_queuedDrawPools.keyed : g_queuedDrawPools.plain;
    if (pool == nullptr) {
        const uint32_t size = keyed ? sizeof(QueuedMeshDrawWithKey) : sizeof(QueuedMeshDraw);
        pool = VIREO_NEW(FixedSizeAllocator, kMemLabelQueuedDraws, 0,
                         keyed ? "QueuedMeshDrawWithKey" : "QueuedMeshDraw", size, kQueuedDrawPoolPageSize,
                         kMemLabelQueuedDraws);
    }
    g_queuedDrawPools.releaseWhenEmpty = false;
    return *pool;
}

// The pointers are reset because queuedDrawPool takes null as the sign to build a pool again.
void queuedDrawDestroyPools() {
    VIREO_DELETE(g_queuedDrawPools.plain, kMemLabelQueuedDraws);
    VIREO_DELETE(g_queuedDrawPools.keyed, kMemLabelQueuedDraws);
    g_queuedDrawPools.plain = nullptr;
    g_queuedDrawPools.keyed = nullptr;
    g_queuedDrawPools.releaseWhenEmpty = false;
}

// The count rises only after a block was obtained, so a failed allocation leaves it unchanged.
// Returning null is not an option here, since an operator new that may throw must not return it.
void* queuedDrawTakeBlock(size_t size, bool keyed) {
    void* block = queuedDrawPool(keyed).allocate(size);
    if (block == nullptr) {
        // allocate reported why; a failed record construction is not recoverable.
        throw std::bad_alloc();
    }
    ++g_queuedDrawPools.live;
    return block;
}

// A mesh that goes away leaves the record drawing nothing.
void queuedDrawOnMeshMessage(MeshUserNode& node, const MessageIdentifier& message) {
    // Messages are told apart by address, not by content. The downcast holds because this handler
    // is installed on the nodes inside the records, whose owner is set in the constructor.
    if (&message == &kMeshUnloadedMessage) {
        static_cast<QueuedMeshDrawLink&>(node).owner->mesh = nullptr;
        node.unlink();
    }
}

RendererDrawList* queuedDrawListFor(Camera* camera) {
    if (camera != nullptr) {
        return &camera->getQueuedDraws();
    }
    RendererScene* scene = getRendererScene();
    return scene != nullptr ? &scene->getQueuedDraws() : nullptr;
}

template <typename Record>
Record* queuedDrawMake(const Matrix4x4& matrix, Mesh* mesh, const CenterExtentBox& localBounds,
                       Material* material, int32_t layer, bool castShadows, bool receiveShadows,
                       int32_t subMeshIndex, Camera* camera) {
    // The list is found before anything is allocated, so a call with neither a camera nor a scene
    // returns null and leaves no record behind.
    RendererDrawList* list = queuedDrawListFor(camera);
    if (list == nullptr) {
        return nullptr;
    }
    auto* record = new Record();
    record->setMesh(mesh, subMeshIndex);
    record->setup(matrix, localBounds, material, layer, castShadows, receiveShadows);
    // Appending comes after setup so that the list gets the corrected layer: a request for layer
    // 40 is filed under 0.
    list->append(record, record->layer);
    return record;
}

} // namespace

QueuedMeshDraw::QueuedMeshDraw() : RendererInterface(kRendererKindQueuedDraw) {
    meshLink.owner = this;
    meshLink.onMeshMessage = &queuedDrawOnMeshMessage;
}

// The link is a member of the record, so it must leave the mesh's users before the memory goes
// back to the pool; otherwise the mesh would send messages to a dead node.
QueuedMeshDraw::~QueuedMeshDraw() {
    isVisibleToCamera = 0;
    meshLink.unlink();
    if (ownedPropertyBlock != nullptr) {
        VIREO_DELETE(ownedPropertyBlock, kMemLabelPropertyBlocks);
    }
}

// A second call assigns into the block already held, so a record allocates at most one. The hash
// is refreshed last, when both the contents and the pointer are in place.
void QueuedMeshDraw::setPropertyBlock(const MaterialPropertyBlock& block) {
    if (ownedPropertyBlock == nullptr) {
        ownedPropertyBlock = VIREO_NEW(MaterialPropertyBlock, kMemLabelPropertyBlocks);
    }
    ownedPropertyBlock->assign(block);
    propertyBlock = ownedPropertyBlock;
    updatePropertyBlockHash();
}

// The pool's blocks are exactly as large as this class. A derived class with more fields needs its
// own pair of operators, as QueuedMeshDrawWithKey has.
void* QueuedMeshDraw::operator new(size_t size) {
    return queuedDrawTakeBlock(size, false);
}

void QueuedMeshDraw::operator delete(void* block) {
    releaseBlock(block, false);
}

void* QueuedMeshDrawWithKey::operator new(size_t size) {
    return queuedDrawTakeBlock(size, true);
}

// The destructor is virtual, so deleting a keyed record through a QueuedMeshDraw pointer still
// ends here and returns the block to the keyed pool.
void QueuedMeshDrawWithKey::operator delete(void* block) {
    releaseBlock(block, true);
}

// Counterpart of queuedDrawTakeBlock: keyed must match the value the block was taken with. A null
// block returns early so that it does not lower the count.
void QueuedMeshDraw::releaseBlock(void* block, bool keyed) {
    if (block == nullptr) {
        return;
    }
    FixedSizeAllocator* pool = keyed ? g_queuedDrawPools.keyed : g_queuedDrawPools.plain;
    if (pool != nullptr) {
        pool->release(block);
    }
    --g_queuedDrawPools.live;
    // The last record to go carries out a release that had to wait.
    if (g_queuedDrawPools.live == 0 && g_queuedDrawPools.releaseWhenEmpty) {
        queuedDrawDestroyPools();
    }
}

void QueuedMeshDraw::setMesh(Mesh* value, int32_t subMeshIndexValue) {
    mesh = value;
    if (value != nullptr) {
        // A node sits on one list at a time, so it leaves the former mesh's users before joining
        // the new one's.
        meshLink.unlink();
        meshLink.insertAfter(value->users);
    }
    const int32_t count = value != nullptr ? value->getSubMeshCount() : 0;
    // With 3 sub-meshes, 2 is kept while 3 and -1 become 0. Without a mesh the count is 0, so the
    // result is 0 too.
    subMeshIndex = subMeshIndexValue >= 0 && subMeshIndexValue < count ? subMeshIndexValue : 0;
}

void QueuedMeshDraw::setup(const Matrix4x4& matrix, const CenterExtentBox& localBoundsValue,
                           Material* materialValue, int32_t layerValue, bool castShadowsValue,
                           bool receiveShadowsValue) {
    material = materialValue;
    layer = layerValue >= 0 && layerValue <= 31 ? layerValue : 0;
    castShadows = castShadowsValue ? 1 : 0;
    receiveShadows = receiveShadowsValue ? 1 : 0;
    worldMatrix = matrix;
    float scale = 1.0f;
    transformKind = classifyMatrixScale(matrix, &scale, kQueuedDrawScaleEpsilon);
    // A scale of 2 gives 0.5; a scale of 0 gives 1, which avoids a division by zero.
    inverseUniformScale = scale != 0.0f ? 1.0f / scale : 1.0f;
    localBounds = localBoundsValue;
    transformBox(localBoundsValue, matrix, worldBounds);
    // The scale class and world bounds were worked out just above, so nothing is left to recompute
    // for this matrix.
    transformDirty = 0;
    boundsDirty = 0;
}

// The argument is ignored because a record stands for one sub-mesh, chosen in setMesh. The mesh is
// null here if none was given or if it was unloaded while the record waited.
void QueuedMeshDraw::drawSubMesh(int32_t) {
    if (mesh == nullptr) {
        return;
    }
    if (propertyBlock != nullptr) {
        if (GraphicsDevice* device = getGraphicsDevice()) {
            device->setMaterialPropertyBlock(propertyBlock);
        }
    }
    // The mesh's own channels, bound where the pass expects them (an empty binding would draw nothing).
    drawMeshSubMesh(makeDefaultMeshBindings(mesh->getChannelMask()), *mesh, subMeshIndex);
}

// The id is read from the material at each call, so the material has to be alive whenever this is
// asked. No material gives id 0.
ObjectReference QueuedMeshDraw::getMaterialReference(int32_t) const {
    return ObjectReference{material != nullptr ? material->getInstanceId() : 0};
}

int32_t QueuedMeshDraw::getSubMeshIndex(int32_t) const {
    return subMeshIndex;
}

QueuedMeshDraw* queueMeshDraw(const Matrix4x4& matrix, Mesh* mesh, const CenterExtentBox& localBounds,
                              Material* material, int32_t layer, bool castShadows, bool receiveShadows,
                              int32_t subMeshIndex, Camera* camera) {
    return queuedDrawMake<QueuedMeshDraw>(matrix, mesh, localBounds, material, layer, castShadows,
                                          receiveShadows, subMeshIndex, camera);
}

QueuedMeshDraw* queueMeshDrawWithKey(const Matrix4x4& matrix, Mesh* mesh, int16_t secondarySortKey,
                                     const CenterExtentBox& localBounds, Material* material, int32_t layer,
                                     bool castShadows, bool receiveShadows, int32_t subMeshIndex,
                                     Camera* camera) {
    QueuedMeshDrawWithKey* record = queuedDrawMake<QueuedMeshDrawWithKey>(
        matrix, mesh, localBounds, material, layer, castShadows, receiveShadows, subMeshIndex, camera);
    if (record != nullptr) {
        // The shared template knows nothing of the key, so it is stored after the record has
        // joined the list; during the append it is still 0.
        record->secondarySortKey = secondarySortKey;
    }
    return record;
}

QueuedMeshDraw* queueMeshDrawWithMeshBounds(const Matrix4x4& matrix, Mesh* mesh, Material* material,
                                            int32_t layer, bool castShadows, bool receiveShadows,
                                            int32_t subMeshIndex, Camera* camera) {
    // The bounds are copied at the time of the call, so a later change to the mesh's bounds does
    // not reach a record already queued.
    const CenterExtentBox bounds =
        mesh != nullptr ? mesh->localBounds : CenterExtentBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    return queueMeshDraw(matrix, mesh, bounds, material, layer, castShadows, receiveShadows, subMeshIndex,
                         camera);
}

// Destroying the pools while records live would free memory that the draw lists still point to, so
// in that case only the request is noted and releaseBlock finishes the job.
void releaseQueuedMeshDrawPools() {
    if (g_queuedDrawPools.live == 0) {
        queuedDrawDestroyPools();
    } else {
        g_queuedDrawPools.releaseWhenEmpty = true;
    }
}

int32_t getLiveQueuedMeshDrawCount() {
    return g_queuedDrawPools.live;
}

} // namespace vireo

// The bounds of SkinningRenderer (from the per-bone boxes carried by the bones' matrices, or the stored
// local bounds) and baking its current pose into a plain mesh.
#include "gfx/mesh/SkinningRenderer.h"

#include "core/memory/MemoryManager.h"
#include "gfx/device/SkinningJob.h"
#include "gfx/mesh/Skinning.h"
#include "world/Transform.h"

#include <cstring>

namespace vireo {

namespace {

inline constexpr MemoryLabel kMemLabelSkinningBoundsTemp = 79;
// Scratch matrices up to this many bytes live on the stack.
inline constexpr size_t kSkinningStackMatrixBytes = 2000;

// Scratch matrices: on the stack when few, else from the temporary label.
class SkinningMatrixScratch {
public:
    // With 64-byte matrices, 31 take 1984 bytes and pass the test (1987 < 2000), while 32 take
    // 2048 and go to the heap. The local array holds 2000 / 64 = 31, so the limit and the array
    // agree. A negative count is treated as 0.
    explicit SkinningMatrixScratch(int32_t count) {
        const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
        if (n * sizeof(Matrix4x4) + 3 < kSkinningStackMatrixBytes) {
            matrices = local;
        } else {
            heap = static_cast<Matrix4x4*>(
                VIREO_MALLOC_ALIGNED(kMemLabelSkinningBoundsTemp, n * sizeof(Matrix4x4), alignof(Matrix4x4)));
            matrices = heap;
        }
    }
    ~SkinningMatrixScratch() {
        if (heap != nullptr) {
            VIREO_FREE(kMemLabelSkinningBoundsTemp, heap);
        }
    }
    // matrices may point into this very object and heap is freed by the destructor, so a copy
    // would refer to another object's storage or free the block twice.
    SkinningMatrixScratch(const SkinningMatrixScratch&) = delete;
    SkinningMatrixScratch& operator=(const SkinningMatrixScratch&) = delete;

    Matrix4x4* matrices = nullptr;

private:
    Matrix4x4 local[kSkinningStackMatrixBytes / sizeof(Matrix4x4)];
    Matrix4x4* heap = nullptr;
};

CenterExtentBox skinningBoxOf(const MinMaxBox& box) {
    CenterExtentBox out;
    out.fromMinMax(box);
    return out;
}

} // namespace

// Replaces each world matrix by space x world in place, which multiplyBoneMatrices permits. The
// bone's own transform acts first and space second, so points end up in the space that the matrix
// leads to.
bool SkinningRenderer::computeBoneMatricesRelativeTo(const Matrix4x4& space, Matrix4x4* destination,
                                                     int32_t count) {
    if (!computeBoneWorldMatrices(destination, count)) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        multiplyBoneMatrices(space, destination[i], destination[i]);
    }
    return true;
}

// Unites the bone boxes after moving them by their matrices. It refuses when the mesh names a bone
// without a matrix, or has fewer boxes than matrices. Bones with an invalid box are skipped; if
// that leaves none, out stays empty and the result is still true, so callers test isValid() as
// well.
bool SkinningRenderer::computeBoundsFromBones(const Matrix4x4* matrices, int32_t count, MinMaxBox& out) {
    if (cachedMesh == nullptr || cachedMesh->getMaxBoneIndex() >= count) {
        return false;
    }
    const DynamicArray<MinMaxBox>& boxes = cachedMesh->getBoneBounds();
    if (boxes.size() < static_cast<size_t>(count)) {
        return false;
    }
    out.setEmpty();
    for (int32_t i = 0; i < count; ++i) {
        const MinMaxBox& bone = boxes[static_cast<size_t>(i)];
        if (!bone.isValid()) {
            continue;
        }
        CenterExtentBox moved;
        transformBox(skinningBoxOf(bone), matrices[i], moved);
        // The moved box is axis-aligned, so its two opposite corners are enough to enclose it.
        out.encapsulate(moved.center - moved.extent);
        out.encapsulate(moved.center + moved.extent);
    }
    return true;
}

// The result lies in the root's local space, which lets updateWorldBounds store it and carry it
// along with the root later. If the matrices cannot be computed, the second call is skipped and
// out is not touched.
bool SkinningRenderer::computeRootSpaceBoundsFromBones(MinMaxBox& out) {
    Transform* root = getRootTransform();
    if (cachedMesh == nullptr || root == nullptr) {
        return false;
    }
    const int32_t count = static_cast<int32_t>(cachedMesh->bindPoses.size());
    SkinningMatrixScratch scratch(count);
    return computeBoneMatricesRelativeTo(root->getFullWorldToLocalMatrix(), scratch.matrices, count) &&
           computeBoundsFromBones(scratch.matrices, count, out);
}

// Sets the renderer's matrix first, then finds the bounds either from the current pose or from the
// stored local box. The pose route starts in world space and works back; the stored route starts
// in local space and works forward.
void SkinningRenderer::updateWorldBounds() {
    Transform* root = getRootTransform();
    if (root == nullptr) {
        RendererInterface::updateWorldBounds();
        return;
    }
    Vector3 position;
    Quaternion rotation;
    int32_t kind = root->getWorldPositionRotationAndKind(position, rotation);
    // A missing mesh counts as skinned, so wherever this is false cachedMesh is known to exist,
    // which the stored-bounds branch below relies on.
    const bool skinnedSpace = cachedMesh == nullptr || !cachedMesh->boneWeights.empty();
    const Matrix4x4 rootMatrix = root->getLocalToWorldMatrixCached();
    // For a skinned mesh the matrix holds only position and rotation, and just the mirrored bit of
    // the kind is published. The local kind keeps its full value, because the choice of box
    // transform further down still has to know about the root's scale.
    if (skinnedSpace || kind == 0) {
        worldMatrix.setTranslationRotation(position, rotation);
        transformKind = kind & kTransformScaleMirrored;
        inverseUniformScale = 1.0f;
    } else {
        worldMatrix = rootMatrix;
        float uniformScale = 1.0f;
        kind = classifyMatrixScale(rootMatrix, &uniformScale, kSkinnedScaleTolerance);
        transformKind = kind;
        // A uniform scale of 2 gives 0.5; a zero scale falls back to 1 instead of dividing by
        // zero.
        inverseUniformScale = uniformScale != 0.0f ? 1.0f / uniformScale : 1.0f;
    }
    // Recomputes the box from the bones on each call. The bone matrices are world matrices, so the
    // world box comes first and is then brought back through the inverse position and rotation. If
    // any step fails, the stored bounds below are used.
    if (updateWhenOffscreen != 0 && skinnedSpace && cachedMesh != nullptr) {
        const int32_t count = static_cast<int32_t>(cachedMesh->bindPoses.size());
        SkinningMatrixScratch scratch(count);
        MinMaxBox box;
        if (computeBoneWorldMatrices(scratch.matrices, count) &&
            computeBoundsFromBones(scratch.matrices, count, box) && box.isValid()) {
            worldBounds = skinningBoxOf(box);
            inverseTransformBox(worldBounds, position, rotation, rootSpaceBounds);
            localBounds = rootSpaceBounds;
            return;
        }
    }
    if (localBoundsDirty != 0) {
        MinMaxBox box;
        if (!skinnedSpace) {
            storedLocalBounds = cachedMesh->localBounds;
            localBoundsDirty = 0;
        } else if (computeRootSpaceBoundsFromBones(box) && box.isValid()) {
            storedLocalBounds = skinningBoxOf(box);
            localBoundsDirty = 0;
        } else {
            // The zero-size box is a stopgap: the dirty flag stays set, so the next call that gets
            // here tries the bones again.
            storedLocalBounds = CenterExtentBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
        }
    }
    if (kind == 0) {
        rootSpaceBounds = storedLocalBounds;
        transformBoxByPositionRotation(storedLocalBounds, position, rotation, worldBounds);
    } else {
        transformBox(storedLocalBounds, rootMatrix, worldBounds);
        Matrix4x4 inverseRigid;
        inverseRigid.setInverseTranslationRotation(position, rotation);
        // The inverse cancels the root's position and rotation and leaves its scale. With a
        // uniform scale of 2, a stored extent of (1, 1, 1) becomes (2, 2, 2) in rootSpaceBounds.
        Matrix4x4 rootToRigid;
        multiplyMatrix4x4(inverseRigid, rootMatrix, rootToRigid);
        transformBox(storedLocalBounds, rootToRigid, rootSpaceBounds);
    }
    localBounds = rootSpaceBounds;
}

// ---- baking ----

namespace {

// The channels the skinning did not write, the indices, sub-meshes and colour order, from source.
void skinningCopyUnskinnedParts(const Mesh& source, Mesh& target, uint32_t channels) {
    // Stream 0 is the one the job writes, so its channels are masked out. With channels 1011 and a
    // stream mask of 0011 in binary, only 1000 is copied.
    const uint32_t unskinned = channels & ~source.vertexData.streams[0].channelMask;
    target.vertexData.copyChannelsFrom(source.getVertexCount(), unskinned, source.vertexData);
    target.indexBuffer.resize(source.indexBuffer.size());
    if (!source.indexBuffer.empty()) {
        std::memcpy(target.indexBuffer.data(), source.indexBuffer.data(), source.indexBuffer.size());
    }
    target.subMeshes.clear();
    for (const SubMesh& sub : source.subMeshes) {
        target.subMeshes.pushBack(sub);
    }
    target.coloursSwizzled = source.coloursSwizzled;
}

} // namespace

// Runs a skinning job straight into target, then fills in what skinning does not produce and
// recomputes the bounds. Baking into the source itself is refused, as resizing target would
// disturb the vertices being read.
void SkinningRenderer::bakeMesh(Mesh& target) {
    Mesh* source = cachedMesh;
    if (source == nullptr || source == &target) {
        return;
    }
    const ObjectReference savedRoot = rootBone;
    // The root bone is cleared while the job is prepared and the bounds are computed. Both exits
    // after this point must put it back, or the renderer would lose its root.
    rootBone = ObjectReference{};
    SkinningJob job;
    job.clear();
    if (!prepareSkinningJob(source->getChannelMask(), kSkinPrepareNoDeviceBuffer, job, nullptr)) {
        rootBone = savedRoot;
        return;
    }
    target.waitOnFence();
    // The result is already posed, so it carries no influences of its own.
    target.boneWeights.clear();
    uint32_t streamMasks[4];
    uint8_t formats[12];
    source->vertexData.streamMasks(streamMasks);
    source->vertexData.channelFormats(formats);
    target.resizeVertices(static_cast<uint32_t>(job.vertexCount), channelMask, streamMasks, formats);
    const VertexStreamDesc& stream = target.vertexData.streams[0];
    // Taken only after the resize, which settles where the vertex data lies and what stride the
    // stream has.
    job.destinationVertices = target.vertexData.data + stream.offset;
    job.destinationStride = stream.stride;
    executeSkinningJob(job);
    // The bone matrices and weights are read during execution, so the release has to follow it.
    job.releaseBuffer();
    skinningCopyUnskinnedParts(*source, target, channelMask);
    target.markModified(true, true);
    if (Transform* own = getTransform()) {
        const int32_t count = static_cast<int32_t>(source->bindPoses.size());
        SkinningMatrixScratch scratch(count);
        MinMaxBox box;
        // Bounds are expressed in the space of the renderer's own transform. Without a transform
        // or a valid box, this step leaves the target's bounds alone.
        if (computeBoneMatricesRelativeTo(own->getWorldToLocalMatrix(), scratch.matrices, count) &&
            computeBoundsFromBones(scratch.matrices, count, box) && box.isValid()) {
            target.setLocalBoundsRaw(skinningBoxOf(box));
        }
    }
    rootBone = savedRoot;
}

} // namespace vireo

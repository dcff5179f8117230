// The skinning of SkinningRenderer: job preparation, the renderer's vertex buffer, submission to the
// device, the per-frame pass over the visible renderers and drawing.
#include "gfx/mesh/SkinningRenderer.h"

#include "core/jobs/JobQueue.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GpuSkinningBuffer.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/SkinningJob.h"
#include "gfx/mesh/AnimatorModuleInterface.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/mesh/Skinning.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/PhysicsModuleInterface.h"
#include "world/Transform.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

// Label under which the pass's three per-call arrays allocate.
inline constexpr MemoryLabel kMemLabelSkinningPassTemp = 79;

// Bones looked up together before their matrices are read.
constexpr int32_t kSkinningBoneLookupBatch = 16;

// Identity with the offset in elements 12 to 14, the translation column of these column-major
// matrices.
Matrix4x4 skinningTranslation(const Vector3& offset) {
    Matrix4x4 matrix;
    matrix.setIdentity();
    matrix.m[12] = offset.x;
    matrix.m[13] = offset.y;
    matrix.m[14] = offset.z;
    return matrix;
}

} // namespace

// ---- job preparation ----

bool SkinningRenderer::skinningMeshIsUsable(Mesh& skinned, bool& skin, bool& blend) {
    // Decides which kinds of deformation apply. `skin` and `blend` are valid only when the result
    // is true; a false result means the bone weights do not fit the bind poses.
    const int32_t poseCount = static_cast<int32_t>(skinned.bindPoses.size());
    const int32_t active = getActiveBlendShapeCount();
    skin = false;
    blend = blendShapeChannelCount > 0;
    // A mesh without bind poses is still usable: `skin` stays false and `blend` depends on the
    // channel count alone, even if all the weights are zero.
    if (poseCount < 1) {
        return true;
    }
    // Bone indices count from 0 and the job holds one matrix per bind pose, so with 30 bind poses
    // the highest usable index is 29. An index of 30 would read past the matrices.
    if (skinned.getMaxBoneIndex() >= poseCount) {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "Skinned renderer: the mesh's bone weights name bone %d but it has only %d bind poses",
                      skinned.getMaxBoneIndex(), poseCount);
        VIREO_REPORT_ERROR(message);
        return false;
    }
    // For a mesh with bone weights, blending counts only while a weight is above the threshold.
    // With all shapes at rest `blend` is false, which keeps the GPU path open in
    // prepareSkinningJob.
    if (!skinned.boneWeights.empty()) {
        skin = true;
        blend = active > 0;
    }
    return true;
}

// Only describes the work: the matrices are written when the animator module's function later runs
// on the record. Each check comes before the first write to boneJob, so after a false result the
// record is as the caller passed it, and the caller computes the matrices another way.
bool SkinningRenderer::fillBoneMatrixJob(Mesh& skinned, const Matrix4x4& space, SkinningJob& job,
                                         BoneMatrixJob& boneJob) {
    AnimatorModuleInterface* module = getAnimatorModuleInterface();
    if (module == nullptr || module->getBoneMatrixJobFunction() == nullptr) {
        return false;
    }
    // This call may create the animator binding, so boundAnimator has to be tested after it and
    // not before.
    const DynamicArray<uint16_t>& indices = getSkeletonBoneIndices();
    if (boundAnimator == nullptr || indices.size() < static_cast<size_t>(job.boneCount) ||
        skinned.bindPoses.size() < static_cast<size_t>(job.boneCount)) {
        return false;
    }
    void* pose = module->getPoseHandle(*boundAnimator);
    if (pose == nullptr) {
        return false;
    }
    // A set poseHandle is what skinningPassPrepare looks for when it decides whether to keep the
    // record.
    boneJob.poseHandle = pose;
    // The record borrows its arrays: the indices belong to this renderer, the bind poses to the
    // mesh and the destination to the skinning job. None of them may be freed or resized until the
    // bone job has run; releaseAnimatorBinding, for one, frees the indices.
    boneJob.skeletonBoneIndices = indices.data();
    boneJob.space = space;
    boneJob.boneCount = static_cast<uint32_t>(job.boneCount);
    boneJob.bindPoses = skinned.bindPoses.data();
    boneJob.destination = job.boneMatrices;
    return true;
}

// Tries three sources in turn: the animator's deferred job, matrices computed here, then the bind
// pose for renderers that rely on an animator's skeleton. When the first succeeds,
// job.boneMatrices is not yet filled on return, and the job must not be submitted before the bone
// job has finished.
bool SkinningRenderer::fillSkinningMatrices(Mesh& skinned, uint32_t flags, SkinningJob& job,
                                            BoneMatrixJob* boneJob) {
    job.bonesPerVertex = getBonesPerVertex();
    job.boneInfluences = skinned.getSkinData(job.bonesPerVertex);
    Transform* root = getRootTransform();
    Matrix4x4 space;
    space.setIdentity();
    if (root != nullptr) {
        // World orientation removes only the root's position, so results keep the world's axes and
        // scale. With the root at (5, 0, 2), a point at world (5, 1, 2) comes out as (0, 1, 0)
        // however the root is turned. Otherwise the full inverse of the root is used and results
        // are in its local space.
        if ((flags & kSkinPrepareWorldOrientation) != 0) {
            const Vector3 position = root->getWorldPosition();
            space = skinningTranslation({-position.x, -position.y, -position.z});
        } else {
            space = root->getWorldToLocalMatrix();
        }
    }
    // Bones of an animator's evaluated pose are left to the animator's job, which the pass runs for all
    // renderers together before it skins.
    if (boneJob != nullptr && usesAnimatorSkeleton() && fillBoneMatrixJob(skinned, space, job, *boneJob)) {
        return true;
    }
    // Also reached with an animator's skeleton, when the caller passed no bone job, as skinNow
    // does, or when the record could not be filled.
    if (computeSkinningMatrices(space, job.boneMatrices, job.boneCount)) {
        return true;
    }
    // A renderer with its own bone list gets no bind-pose fallback: if none of its bones resolves,
    // the job is dropped by the caller.
    if (!usesAnimatorSkeleton()) {
        return false;
    }
    // Bones that would come from an animator's skeleton, with no animator bound (no animator module, or
    // none above the renderer) or none that answers: the mesh's bind pose, each bone where it was bound, so
    // the vertices stay as the mesh holds them in the root's space.
    Matrix4x4 rootWorld;
    rootWorld.setIdentity();
    if (root != nullptr) {
        rootWorld = root->getLocalToWorldMatrix();
    }
    Matrix4x4 bindPose;
    // A bone standing where it was bound has the world matrix root * inverse(bindPose).
    // Multiplying by bindPose cancels the inverse, so every bone ends up with the same space *
    // root. In the root's local space that product is the identity, up to rounding; with world
    // orientation it keeps the root's rotation and scale.
    multiplyBoneMatrices(space, rootWorld, bindPose);
    for (int32_t i = 0; i < job.boneCount; ++i) {
        job.boneMatrices[i] = bindPose;
    }
    return true;
}

// Describes stream 0, the one stream that is skinned. The source pointer refers to the mesh's own
// vertex data, which has to stay in place until the job has read it.
void SkinningRenderer::describeSkinnedSource(Mesh& skinned, bool gpu, uint32_t flags, SkinningJob& job) {
    const VertexData& vertices = skinned.vertexData;
    const VertexStreamDesc& stream = vertices.streams[0];
    job.sourceVertices = vertices.data != nullptr ? vertices.data + stream.offset : nullptr;
    job.sourceStride = stream.stride;
    job.destinationStride = stream.stride;
    if ((stream.channelMask & ~kSkinnedStreamChannels) != 0) {
        char message[128];
        std::snprintf(message, sizeof(message),
                      "Skinned renderer: the skinned vertex stream holds channels other than position, "
                      "normal and tangent (mask 0x%x)",
                      stream.channelMask);
        VIREO_REPORT_ERROR(message);
    }
    // The GPU path learns which channels to skin from setUpGpuSkin, so the offsets and the CPU
    // destination below are not needed.
    if (gpu) {
        return;
    }
    const VertexChannelDesc& normal = vertices.channels[kVertexChannelNormal];
    const VertexChannelDesc& tangent = vertices.channels[kVertexChannelTangent];
    // A normal or tangent counts only if it exists and lies in stream 0, because its offset is
    // applied to a stream 0 vertex.
    job.hasNormals = normal.dimension != 0 && normal.stream == 0 ? 1 : 0;
    job.normalOffset = normal.offset;
    job.hasTangents = tangent.dimension != 0 && tangent.stream == 0 ? 1 : 0;
    job.tangentOffset = tangent.offset;
    // The copy has the source's layout and stride: 1000 vertices of 40 bytes take 40000 bytes. It
    // belongs to the renderer, so it outlives the job and can later be read by
    // skinningPassHandOverToCloths and uploadSkinnedVertexCopies.
    if ((flags & kSkinPrepareIntoCopy) != 0) {
        skinnedVertexCopy.resize(static_cast<size_t>(job.vertexCount) * stream.stride);
        job.destinationVertices = skinnedVertexCopy.data();
    }
}

// Runs from checks that cost little to the allocation, then fills the job. A false result leaves
// the job without a buffer: the early exits come before the allocation, and the later one releases
// it. After a true result the caller must pass the job to submitSkinningJob.
bool SkinningRenderer::prepareSkinningJob(uint32_t channels, uint32_t flags, SkinningJob& job,
                                          BoneMatrixJob* boneJob) {
    // Cleared before the checks, so a failed preparation clears it as well.
    needsSkinning = 0;
    Mesh* skinned = cachedMesh;
    if (skinned == nullptr || skinned->getSubMeshCount() == 0 || skinned->vertexData.data == nullptr) {
        return false;
    }
    bool skin = false;
    bool blend = false;
    if (!skinningMeshIsUsable(*skinned, skin, blend)) {
        return false;
    }
    // The GPU path needs all of these at once: no cloth, a GPU skin object, the global switch, the
    // caller's permission and a mesh that is skinned but not blended at the moment. One active
    // blend shape is enough to move the renderer to the CPU path for this call.
    const bool gpu = attachedCloth == nullptr && gpuSkinObject != nullptr && isGpuSkinningEnabled() &&
                     (flags & kSkinPrepareGpuAllowed) != 0 && skin && !blend;
    // The mesh may gain a colour channel here, so its mask is read afterwards. The upload in
    // ensureVertexBuffer and the bindings in drawSubMesh both use that stored mask and have to
    // agree with the mesh's layout.
    skinned->ensureColourChannel(channels);
    channelMask = skinned->getChannelMask();
    if (!ensureVertexBuffer(skin, blend, gpu, flags)) {
        return false;
    }
    const int32_t activeBlendShapes = getActiveBlendShapeCount();
    // The counts are set before allocateSkinningJobBuffer, which works from them. The bone
    // matrices and blend-shape weights are written only after it.
    job.boneCount = static_cast<int32_t>(skinned->bindPoses.size());
    job.blendShapeWeightCount = blend ? activeBlendShapes : 0;
    job.vertexCount = static_cast<int32_t>(skinned->getVertexCount());
    job.useGpuSkinning = gpu ? 1 : 0;
    allocateSkinningJobBuffer(job);
    if (skin) {
        if (!fillSkinningMatrices(*skinned, flags, job, boneJob)) {
            job.releaseBuffer();
            return false;
        }
    } else {
        // The bone count came from the bind poses, which a mesh can have without bone weights. It
        // goes back to 0 so that the job does not announce bones whose matrices were never filled.
        job.boneInfluences = nullptr;
        job.boneMatrices = nullptr;
        job.boneCount = 0;
    }
    // The weights are copied, so a later setBlendShapeWeight does not alter a prepared job; the
    // shape data itself is only pointed to. The count can be 0 with `blend` set, when a mesh
    // without bone weights has all its shapes at rest.
    if (blend && job.blendShapeWeightCount > 0) {
        std::memcpy(job.blendShapeWeights, blendShapeWeights.data(),
                    sizeof(float) * static_cast<size_t>(job.blendShapeWeightCount));
        job.blendShapeData = &skinned->blendShapeData;
    }
    describeSkinnedSource(*skinned, gpu, flags, job);
    return true;
}

// ---- the renderer's vertex buffer ----

bool SkinningRenderer::ensureVertexBuffer(bool skin, bool blend, bool gpu, uint32_t flags) {
    // With neither bones nor blend shapes there is nothing to skin, and the false result ends the
    // preparation before a buffer is made.
    if (!skin && !blend) {
        return false;
    }
    const bool mayCreate = (flags & kSkinPrepareNoDeviceBuffer) == 0;
    GraphicsDevice* device = getGraphicsDevice();
    bool created = false;
    // A buffer is created either as device output or for writing by the CPU. When the unblended
    // path switches between the two, the old buffer is deleted so that the next block can create
    // the other kind.
    if (!blend && vertexBuffer != nullptr && (vertexBufferGpuWritten != 0) != gpu && mayCreate &&
        device != nullptr) {
        // The skin object is detached from its destination before that buffer is deleted, so it
        // does not keep pointing at it.
        if (gpuSkinObject != nullptr) {
            gpuSkinObject->setDestination(nullptr);
        }
        device->deleteVertexBuffer(vertexBuffer);
        vertexBuffer = nullptr;
        // Makes setUpGpuSkin describe the skin object again, with the new buffer as its
        // destination.
        gpuSkinInitialised = 0;
    }
    if (vertexBuffer == nullptr && mayCreate && device != nullptr) {
        vertexBuffer = device->createVertexBuffer();
        if (vertexBuffer == nullptr) {
            return false;
        }
        // A new buffer has no contents, so `created` forces the upload below whatever the other
        // flags say.
        created = true;
        vertexBufferFilled = 0;
        vertexBufferGpuWritten = !blend && gpu ? 1 : 0;
        if (vertexBufferGpuWritten != 0) {
            vertexBuffer->useAsDeviceOutput();
        } else {
            // Stream 0 is rewritten whenever the CPU skins, hence its volatile mode.
            vertexBuffer->setStreamMode(0, kVertexStreamVolatile);
            vertexBuffer->setIndexMode(false);
        }
    }
    // Without a buffer the call succeeds only if the caller asked for none. If creation was
    // allowed but there is no device, this returns false.
    if ((flags & kSkinPrepareNoDeviceBuffer) != 0 || vertexBuffer == nullptr) {
        return (flags & kSkinPrepareNoDeviceBuffer) != 0;
    }
    const bool lost = vertexBuffer->isVertexDataLost() || vertexBuffer->isIndexDataLost();
    // The upload is skipped only if the buffer is old, was filled before, has lost nothing and the
    // mesh is unchanged.
    if (!created && meshChanged == 0 && vertexBufferFilled != 0 && !lost) {
        return true;
    }
    if (!cachedMesh->uploadToBuffer(channelMask, vertexBuffer)) {
        return false;
    }
    vertexBufferFilled = 1;
    // On the GPU path meshChanged stays set, because setUpGpuSkin still has to see it; that method
    // clears it. Clearing it here would leave the skin object with the previous mesh's data.
    if (!gpu) {
        meshChanged = 0;
    }
    return true;
}

// ---- GPU set-up and submission ----

void SkinningRenderer::setUpGpuSkin(Mesh& skinned, SkinningJob& job) {
    // The description and source upload are made once and then reused each frame until the mesh
    // changes or the destination buffer is replaced. Between those events only the bone matrices
    // go to the device.
    if (gpuSkinInitialised == 0 || meshChanged != 0) {
        const VertexData& vertices = skinned.vertexData;
        const VertexStreamDesc& stream = vertices.streams[0];
        // Positions are always skinned; normals and tangents join them if stream 0 holds them.
        uint32_t skinnedChannels = kGpuSkinPositions;
        if ((stream.channelMask & kChannelMaskNormal) != 0) {
            skinnedChannels |= kGpuSkinNormals;
        }
        if ((stream.channelMask & kChannelMaskTangent) != 0) {
            skinnedChannels |= kGpuSkinTangents;
        }
        gpuSkinObject->describe(job.vertexCount, skinnedChannels, stream.stride, job.bonesPerVertex,
                                job.boneInfluences, vertexBuffer);
        // The size is in bytes, vertex count times stride. The last argument reports a changed
        // mesh, so meshChanged must not be cleared before this call.
        if (GraphicsDevice* device = getGraphicsDevice()) {
            device->updateGpuSkinningSource(gpuSkinObject,
                                            job.vertexCount * static_cast<int32_t>(stream.stride),
                                            job.sourceVertices, meshChanged != 0);
        }
        gpuSkinInitialised = 1;
    }
    // Set for every GPU job, not just after a new description, since each job starts out cleared.
    job.gpuSkinObject = gpuSkinObject;
    meshChanged = 0;
}

// Adds the GPU set-up to prepareSkinningJob, which has by then made sure of the vertex buffer that
// the set-up names as destination. A null boneJob means that the matrices are computed during the
// call instead of being left to the animator's job.
bool SkinningRenderer::prepareForSubmission(uint32_t channels, uint32_t flags, SkinningJob& job,
                                            BoneMatrixJob* boneJob) {
    if (!prepareSkinningJob(channels, flags, job, boneJob)) {
        return false;
    }
    if (job.useGpuSkinning != 0 && cachedMesh != nullptr) {
        setUpGpuSkin(*cachedMesh, job);
    }
    return true;
}

// Consumes a prepared job, whose bone matrices must be complete by now. Callers bracket it with
// the device's beginSkinning and endSkinning. Without a device it just releases the job's buffer.
void SkinningRenderer::submitSkinningJob(SkinningJob& job, bool isLastGpuJob, int32_t fence, uint32_t flags) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        job.releaseBuffer();
        return;
    }
    if (job.useGpuSkinning != 0) {
        // The matrices are handed over before the buffer holding them is released;
        // applyGpuSkinning gets only the skin object.
        device->setGpuSkinningBones(gpuSkinObject, job.boneCount, job.boneMatrices);
        job.releaseBuffer();
        device->applyGpuSkinning(gpuSkinObject, isLastGpuJob);
        return;
    }
    // The mesh is marked with the fence before the device receives the job, as the job reads the
    // mesh's data. A fence of 0 means that nothing is pending.
    if (cachedMesh != nullptr) {
        cachedMesh->cpuFence = fence;
        cachedMesh->fencePending = fence != 0 ? 1 : 0;
    }
    // A job that writes to the renderer's copy carries its destination in destinationVertices, so
    // no vertex buffer is passed.
    device->skinMesh(&job, (flags & kSkinPrepareIntoCopy) != 0 ? nullptr : vertexBuffer);
}

// Skins this one renderer outside the pass. With flags of 0 the GPU path is not permitted, so an
// unblended renderer whose buffer was GPU output gets a new CPU-written one. The null bone job has
// the matrices computed at once.
bool SkinningRenderer::skinNow(uint32_t channels) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return false;
    }
    const int32_t fence = device->insertCpuFence();
    device->beginSkinning(1);
    SkinningJob job;
    job.clear();
    const bool prepared = prepareForSubmission(channels, 0, job, nullptr);
    if (prepared) {
        submitSkinningJob(job, false, fence, 0);
    }
    // Ends the bracket even when the preparation failed, since beginSkinning has already been
    // called.
    device->endSkinning();
    return prepared;
}

// ---- drawing ----

void SkinningRenderer::drawSubMesh(int32_t subMeshIndex) {
    // Draws one submesh, first skinning on demand if the pass has not left a usable result.
    Mesh* skinned = cachedMesh;
    if (skinned == nullptr) {
        return;
    }
    if (skinned->boneWeights.empty() && skinned->blendShapeData.channels.empty()) {
        VIREO_REPORT_ERROR("Skinned renderer: its mesh has neither bone weights nor blend shapes");
        return;
    }
    if (skinned->getSubMeshCount() == 0) {
        return;
    }
    uint32_t channels = skinned->getChannelMask();
    if (attachedCloth != nullptr) {
        channels |= kChannelMaskNormal;
    }
    const bool lost =
        vertexBuffer != nullptr && (vertexBuffer->isVertexDataLost() || vertexBuffer->isIndexDataLost());
    // Any one of these calls for skinning now. When skinNow succeeds vertexBuffer is not null,
    // because with flags of 0 ensureVertexBuffer fails without one; the draw below relies on that.
    if (needsSkinning != 0 || meshChanged != 0 || vertexBuffer == nullptr || lost) {
        if (!skinNow(channels)) {
            return;
        }
    }
    GraphicsDevice* device = getGraphicsDevice();
    if (device != nullptr && propertyBlock != nullptr) {
        device->setMaterialPropertyBlock(propertyBlock);
    }
    // An index out of range draws the nearest submesh: of three, 7 becomes 2 and -1 becomes 0. The
    // earlier test for zero submeshes is needed here, as std::clamp requires an upper limit no
    // lower than the lower one.
    const int32_t index = std::clamp(subMeshIndex, 0, skinned->getSubMeshCount() - 1);
    const SubMesh& sub = skinned->subMeshes[static_cast<size_t>(index)];
    vertexBuffer->draw(makeDefaultMeshBindings(channelMask), sub.firstByte, sub.indexCount, sub.topology,
                       sub.firstVertex, sub.vertexCount);
}

// ---- bone matrices ----

bool SkinningRenderer::computeBoneWorldMatrices(Matrix4x4* destination, int32_t count) {
    // Writes one world matrix per bone, from the animator's skeleton or from the renderer's bone
    // list. On false the destination is not to be relied on.
    if (usesAnimatorSkeleton()) {
        // The animator module writes the skeleton's matrices of the bound indices.
        const DynamicArray<uint16_t>& indices = getSkeletonBoneIndices();
        AnimatorModuleInterface* module = getAnimatorModuleInterface();
        // A failed binding leaves the index list empty, so any positive count is refused here
        // instead of reading past its end.
        if (module == nullptr || boundAnimator == nullptr || count < 0 ||
            static_cast<size_t>(count) > indices.size()) {
            return false;
        }
        return module->computeBoneWorldMatrices(*boundAnimator, indices.data(), static_cast<uint32_t>(count),
                                                destination);
    }
    if (count < 0 || static_cast<size_t>(count) > bones.size()) {
        return false;
    }
    // The bones are looked up a batch at a time in steps (table slots fetched, objects found and fetched,
    // then checked and read): the look-ups of a batch do not wait for each other, so their cache misses
    // overlap instead of following one another.
    bool anyResolved = false;
    Object* found[kSkinningBoneLookupBatch];
    for (int32_t first = 0; first < count; first += kSkinningBoneLookupBatch) {
        // The last batch may be short: 40 bones are handled as 16, 16 and 8.
        const int32_t batch = std::min(kSkinningBoneLookupBatch, count - first);
        const ObjectReference* references = bones.data() + first;
        for (int32_t k = 0; k < batch; ++k) {
            prefetchInstanceIdEntry(references[k].instanceId);
        }
        for (int32_t k = 0; k < batch; ++k) {
            found[k] = references[k].resolve();
            // Prefetching a null pointer does not fault, so unresolved bones need no test until
            // the next loop.
            __builtin_prefetch(found[k]);
        }
        for (int32_t k = 0; k < batch; ++k) {
            // As ObjectReference::resolveChecked: a bone that is not a transform counts as unresolved.
            if (found[k] != nullptr && isDerivedFrom(found[k]->getClassIdBits(), Transform::kClassId)) {
                destination[first + k] = static_cast<Transform*>(found[k])->getLocalToWorldMatrixCached();
                anyResolved = true;
            } else {
                // A missing bone gets the identity, as if it stood unrotated at the world's
                // origin, and the others still count. The call fails only if not one bone
                // resolves, which includes a count of 0.
                destination[first + k].setIdentity();
            }
        }
    }
    return anyResolved;
}

// Each result is space * boneWorld * bindPose. Read from the right, a vertex goes from the mesh
// into the bone's own space, from there to the world, and then into the space the caller chose.
bool SkinningRenderer::computeSkinningMatrices(const Matrix4x4& space, Matrix4x4* destination,
                                               int32_t count) {
    if (cachedMesh == nullptr || static_cast<size_t>(count) > cachedMesh->bindPoses.size()) {
        return false;
    }
    if (!computeBoneWorldMatrices(destination, count)) {
        return false;
    }
    // The destination first holds the world matrices and is then overwritten in place. The
    // temporary keeps the first product apart from the element that the second one writes.
    for (int32_t i = 0; i < count; ++i) {
        Matrix4x4 spaceWorld;
        multiplyBoneMatrices(space, destination[i], spaceWorld);
        multiplyBoneMatrices(spaceWorld, cachedMesh->bindPoses[static_cast<size_t>(i)], destination[i]);
    }
    return true;
}

// ---- the per-frame pass ----

namespace {

// What one call of the pass keeps. renderers[i] and jobs[i] belong together and are appended
// together; boneJobs can be shorter and has no such pairing. The list's length is an upper limit
// for all three, so they never grow while being filled.
struct SkinningPassArrays {
    explicit SkinningPassArrays(size_t count)
        : renderers(kMemLabelSkinningPassTemp), jobs(kMemLabelSkinningPassTemp),
          boneJobs(kMemLabelSkinningPassTemp) {
        renderers.reserve(count);
        jobs.reserve(count);
        boneJobs.reserve(count);
    }
    DynamicArray<SkinningRenderer*> renderers;
    DynamicArray<SkinningJob> jobs;
    // The bone matrices of the kept jobs that the animator module computes.
    DynamicArray<BoneMatrixJob> boneJobs;
};

// The list is a ring closed by its head, so the walk ends on returning to the head, and an empty
// list gives 0.
size_t skinningPassCountList(ListNode& head) {
    size_t count = 0;
    for (ListNode* node = head.next; node != &head; node = node->next) {
        ++count;
    }
    return count;
}

uint32_t skinningPassFlags(bool clothPass) {
    // The ordinary pass may use the GPU. The cloth pass may not, since its vertices have to end up
    // in memory the CPU can read.
    if (!clothPass) {
        return kSkinPrepareGpuAllowed;
    }
    return isGameRunning() ? kSkinPrepareIntoCopy | kSkinPrepareWorldOrientation : kSkinPrepareIntoCopy;
}

// Prepares a job for every listed renderer of the pass; returns the index of the last GPU job or -1.
int32_t skinningPassPrepare(ListNode& head, bool clothPass, uint32_t flags, SkinningPassArrays& kept) {
    int32_t lastGpuJob = -1;
    const bool running = isGameRunning();
    for (ListNode* node = head.next; node != &head; node = node->next) {
        SkinningRenderer* renderer = static_cast<SkinnedListNode*>(node)->owner;
        // Each renderer belongs to exactly one of the two passes. A cloth's renderer goes to the
        // cloth pass only while the game runs; otherwise the ordinary pass takes it and the cloth
        // pass keeps nothing.
        if ((renderer->attachedCloth != nullptr && running) != clothPass) {
            continue;
        }
        SkinningJob job;
        job.clear();
        BoneMatrixJob boneJob;
        if (!renderer->prepareForSubmission(renderer->channelMask, flags, job, &boneJob)) {
            continue;
        }
        if (job.useGpuSkinning != 0) {
            // Taken before the append, so the size is this job's own index. With a CPU, a GPU and
            // another CPU job the result is 1.
            lastGpuJob = static_cast<int32_t>(kept.jobs.size());
        }
        kept.renderers.pushBack(renderer);
        kept.jobs.pushBack(job);
        // The record's destination is this job's boneMatrices, so the animator's job fills what
        // the kept skinning job will read. Renderers whose matrices are already computed add no
        // record.
        if (boneJob.poseHandle != nullptr) {
            kept.boneJobs.pushBack(boneJob);
        }
    }
    return lastGpuJob;
}

// The animator module's bone-matrix jobs, one per record, in one group that is waited for: the skinning
// jobs read their matrices. Without a job queue (or a free group) they run here.
void skinningPassRunBoneJobs(DynamicArray<BoneMatrixJob>& boneJobs) {
    AnimatorModuleInterface* module = getAnimatorModuleInterface();
    AnimatorModuleInterface::BoneMatrixJobFunction run =
        module != nullptr ? module->getBoneMatrixJobFunction() : nullptr;
    if (boneJobs.empty() || run == nullptr) {
        return;
    }
    JobQueue* queue = getJobQueue();
    // The group is created for exactly as many jobs as are scheduled into it below.
    const int32_t group = queue != nullptr ? queue->createGroup(static_cast<int32_t>(boneJobs.size())) : -1;
    if (group < 0) {
        for (BoneMatrixJob& boneJob : boneJobs) {
            run(&boneJob);
        }
        return;
    }
    for (BoneMatrixJob& boneJob : boneJobs) {
        // Each job gets a pointer to its array element, so the array must not change until
        // waitForGroup returns.
        queue->scheduleJob(group, run, &boneJob, nullptr);
    }
    queue->waitForGroup(group);
}

// The skinned copies of the cloth pass go to the cloths that drive their renderers, once every job has
// written its copy: positions, and normals and tangents when the skinned stream holds them.
void skinningPassHandOverToCloths(const DynamicArray<SkinningRenderer*>& renderers) {
    PhysicsModuleInterface* physics = getPhysicsModuleInterface();
    if (physics == nullptr) {
        return;
    }
    for (SkinningRenderer* renderer : renderers) {
        Mesh* skinned = renderer->cachedMesh;
        if (renderer->attachedCloth == nullptr || skinned == nullptr || renderer->skinnedVertexCopy.empty()) {
            continue;
        }
        const VertexData& vertices = skinned->vertexData;
        const VertexChannelDesc& position = vertices.channels[kVertexChannelPosition];
        const VertexChannelDesc& normal = vertices.channels[kVertexChannelNormal];
        const VertexChannelDesc& tangent = vertices.channels[kVertexChannelTangent];
        // Only stream 0 was copied, so positions in another stream cannot be found there and the
        // renderer is passed over.
        if (position.dimension == 0 || position.stream != 0) {
            continue;
        }
        uint8_t* copy = renderer->skinnedVertexCopy.data();
        const auto* positions = reinterpret_cast<const float*>(copy + position.offset);
        const auto* normals = normal.dimension != 0 && normal.stream == 0
                                  ? reinterpret_cast<const float*>(copy + normal.offset)
                                  : nullptr;
        void* tangents = tangent.dimension != 0 && tangent.stream == 0 ? copy + tangent.offset : nullptr;
        // The pointers lead into the renderer's copy and share the stride of stream 0. Absent
        // normals or tangents are passed as null.
        physics->setSkinnedClothVertices(renderer->attachedCloth, positions, normals, tangents,
                                         vertices.streams[0].stride);
    }
}

} // namespace

// Works in fixed stages: prepare all, complete the animator's matrices, submit all, then serve the
// cloths. Preparation comes first because the bone jobs run as one group and the last GPU job must
// be known before submission. With no device or an empty list it ends before touching
// outRenderers.
void skinVisibleRenderers(bool clothPass, DynamicArray<SkinningRenderer*>* outRenderers) {
    GraphicsDevice* device = getGraphicsDevice();
    ListNode& head = getSkinnedRendererList();
    if (device == nullptr || head.isEmptyList()) {
        return;
    }
    const uint32_t flags = skinningPassFlags(clothPass);
    SkinningPassArrays kept(skinningPassCountList(head));
    const int32_t lastGpuJob = skinningPassPrepare(head, clothPass, flags, kept);
    skinningPassRunBoneJobs(kept.boneJobs);
    if (!kept.jobs.empty()) {
        // One fence serves the whole batch, and beginSkinning is told how many jobs will follow.
        const int32_t fence = device->insertCpuFence();
        device->beginSkinning(static_cast<int32_t>(kept.jobs.size()));
        for (size_t i = 0; i < kept.jobs.size(); ++i) {
            // If there is no GPU job lastGpuJob is -1, which matches no index.
            kept.renderers[i]->submitSkinningJob(kept.jobs[i], static_cast<int32_t>(i) == lastGpuJob, fence,
                                                 flags);
        }
        device->endSkinning();
        if (clothPass) {
            skinningPassHandOverToCloths(kept.renderers);
        }
    }
    // Replaces the caller's list with the renderers whose jobs were submitted, in pass order;
    // those that failed preparation are left out.
    if (outRenderers != nullptr) {
        outRenderers->clear();
        for (SkinningRenderer* renderer : kept.renderers) {
            outRenderers->pushBack(renderer);
        }
    }
}

// Writes each renderer's CPU copy into stream 0 of its vertex buffer. Renderers without a copy or
// a buffer are skipped.
void uploadSkinnedVertexCopies(const DynamicArray<SkinningRenderer*>& renderers) {
    for (SkinningRenderer* renderer : renderers) {
        if (renderer->skinnedVertexCopy.empty() || renderer->vertexBuffer == nullptr) {
            continue;
        }
        StreamWriteWindow window{};
        // A failed lock skips the renderer, so unlockStream is called only for a stream that was
        // locked.
        if (!renderer->vertexBuffer->lockStream(window, 0)) {
            continue;
        }
        // The smaller size limits the copy: a window of 40000 bytes and a copy of 32000 transfer
        // 32000, so neither end is overrun.
        const size_t bytes = static_cast<size_t>(window.stride) * window.vertexCount;
        std::memcpy(window.data, renderer->skinnedVertexCopy.data(),
                    std::min(bytes, renderer->skinnedVertexCopy.size()));
        renderer->vertexBuffer->unlockStream(0);
    }
}

} // namespace vireo

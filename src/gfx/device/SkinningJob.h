#pragma once
// SkinningJob: the self-contained record of one processor skinning task. A skinned renderer fills one job
// per frame; the graphics device copies it, points its destination at the mapped vertex buffer and runs it
// on a job-queue worker. The mesh code owns the kernels; this header holds the record and its scratch-block
// release, which the device needs once the job has run.

#include "core/memory/MemoryManager.h"

#include <cstdint>
#include <cstring>

namespace vireo {

struct Matrix4x4;

// The label of a job's scratch block (its bone matrices and blend-shape weights).
inline constexpr MemoryLabel kMemLabelSkinningScratch = 52;

struct SkinningJob {
    int32_t bonesPerVertex;     // 1, 2 or 4: the kind of record boneInfluences points to
    const void* boneInfluences; // one record per vertex
    int32_t boneCount;          // 0 = no skinning
    const void* sourceVertices; // first source vertex
    void* destinationVertices;  // first destination vertex
    int32_t sourceStride;
    int32_t destinationStride;
    int32_t normalOffset;
    int32_t tangentOffset;
    uint8_t hasNormals;
    uint8_t hasTangents;
    int32_t vertexCount;
    void* scratchBlock;       // owned by the job; freed by releaseBuffer
    Matrix4x4* boneMatrices;  // inside the scratch block
    float* blendShapeWeights; // inside the scratch block, after the matrices
    int32_t blendShapeWeightCount;
    const void* blendShapeData;
    uint8_t useGpuSkinning;
    void* gpuSkinObject;

    // Every field to zero.
    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    // Frees the scratch block when there is one.
    void releaseBuffer() {
        if (scratchBlock != nullptr) {
            freeLabeled(scratchBlock, kMemLabelSkinningScratch);
            scratchBlock = nullptr;
            boneMatrices = nullptr;
            blendShapeWeights = nullptr;
        }
    }
};

} // namespace vireo

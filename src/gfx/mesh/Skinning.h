#pragma once
// Processor skinning: a SkinningJob first adds its active blend shapes into a temporary copy of the source
// vertices, then transforms positions, normals and tangents by the weighted sum of one, two or four bone
// matrices. Nine scalar kernels and nine SSE2 kernels cover influences 1, 2, 4 by channel set (positions;
// positions and normals; positions, normals and tangents).
//
// Vertex layout seen by the kernels: position (3 floats) at offset 0, normal (3 floats) at normalOffset,
// tangent (4 floats, w = handedness) at tangentOffset, in both kernel sets, so a stream that also holds
// colours or UVs keeps them. Every read and write stays inside the vertex arrays: the last vertex is
// processed with loads of exactly its channels' bytes, and only the skinned channels' bytes are written,
// whatever the strides.

#include "gfx/device/SkinningJob.h"
#include "math/Matrix4x4.h"

#include <cstdint>

namespace vireo {

// Allocates the 64-byte aligned scratch block of boneCount matrices and blendShapeWeightCount floats and
// points boneMatrices and blendShapeWeights into it; nothing when both counts are 0.
void allocateSkinningJobBuffer(SkinningJob& job);
// Runs the whole job: blend shapes, then the SSE2 kernels or the scalar ones.
void executeSkinningJob(SkinningJob& job);
// The job-queue entry: executes the job and returns 0.
uint32_t runSkinningJob(void* job);
// Installs runSkinningJob as the graphics device's skinning routine.
void installSkinningJobRoutine();

// False (nothing skinned) when the start-up's processor record (g_cpuFeatures) has no SSE2 or no SSE2
// kernel covers the channels (tangents without normals) or bonesPerVertex.
bool skinVerticesSse2(const SkinningJob& job);
void skinVerticesScalar(const SkinningJob& job);

// out = a x b with the SSE2 product (multiplyMatrix4x4Rows takes its factors the other way round). It adds
// the same products in the same order as multiplyMatrix4x4, so the result is the same to the bit. out may
// be either factor.
inline void multiplyBoneMatrices(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out) {
    multiplyMatrix4x4Rows(b, a, out);
}

// 1 / sqrt(x) for a non-zero x; a zero x (either sign) comes back unchanged.
float reciprocalSquareRootOrZero(float x);

// True when every influence record of the job names a bone below boneCount; a renderer checks a mesh once
// before it builds jobs for it.
bool skinningInfluencesInRange(int32_t bonesPerVertex, const void* influences, int32_t vertexCount,
                               int32_t boneCount);

} // namespace vireo

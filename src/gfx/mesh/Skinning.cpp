/*
 * Deforms mesh vertices on the processor by blend shapes and weighted bone matrices.
 * executeSkinningJob builds a temporary blended copy if shapes are active, offers the job to the
 * SSE2 kernels and falls back to the scalar ones when they decline it. The kernels are templates
 * over bone count and channel set, so the vertex loops hold no tests for either. They index the
 * bone matrices without checking, so the influences must have passed skinningInfluencesInRange
 * beforehand. The two sets approximate the normalising factor differently, so their normals and
 * tangents need not match to the bit.
 */
#include "gfx/mesh/Skinning.h"

#include "core/memory/MemoryManager.h"
#include "core/startup/CpuFeatures.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/mesh/BlendShapes.h"
#include "gfx/mesh/Mesh.h"

#include <cmath>
#include <cstring>

#include <emmintrin.h>

namespace vireo {

namespace {

// The SSE2 kernels read bone columns with aligned 16-byte loads, which fault on an unaligned
// address. The matrices sit at the start of the block, so this alignment covers them.
constexpr size_t kScratchAlignment = 64;

// ---- scalar kernels ----

struct BlendedMatrix {
    float m[12]; // columns 0, 1, 2 (x, y, z each), then the translation
};

// Leaves out elements 3, 7, 11 and 15, the bottom row, so bones are taken to be affine. Weights
// are used as given and not renormalised: identity bones weighted 0.5 and 0.25 would scale a
// position by 0.75.
inline void accumulate(BlendedMatrix& out, const Matrix4x4& bone, float weight) {
    const float* m = bone.m;
    out.m[0] += weight * m[0];
    out.m[1] += weight * m[1];
    out.m[2] += weight * m[2];
    out.m[3] += weight * m[4];
    out.m[4] += weight * m[5];
    out.m[5] += weight * m[6];
    out.m[6] += weight * m[8];
    out.m[7] += weight * m[9];
    out.m[8] += weight * m[10];
    out.m[9] += weight * m[12];
    out.m[10] += weight * m[13];
    out.m[11] += weight * m[14];
}

// With one bone the influences are a bare array of bone indices, hence the fixed weight of 1. With
// two or four they are records holding weights and indices. All three arrays are tightly packed
// and indexed by vertex number, independently of the vertex strides.
template <int Bones>
inline BlendedMatrix blendBones(const Matrix4x4* bones, const void* influences, int32_t v) {
    BlendedMatrix b{};
    if constexpr (Bones == 1) {
        accumulate(b, bones[static_cast<const int32_t*>(influences)[v]], 1.0f);
    } else if constexpr (Bones == 2) {
        const BoneWeights2& w = static_cast<const BoneWeights2*>(influences)[v];
        accumulate(b, bones[w.boneIndex[0]], w.weight[0]);
        accumulate(b, bones[w.boneIndex[1]], w.weight[1]);
    } else {
        const BoneWeights4& w = static_cast<const BoneWeights4*>(influences)[v];
        for (int k = 0; k < 4; ++k) {
            accumulate(b, bones[w.boneIndex[k]], w.weight[k]);
        }
    }
    return b;
}

// Halving and negating the exponent through the float's bits gives a rough 1 / sqrt(x), which one
// Newton step then refines. For x = 4 the guess is about 0.4831 and the result about 0.4992, where
// the exact answer is 0.5. x must be positive.
inline float fastReciprocalSquareRoot(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    bits = 0x5F3759DFu - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, 4);
    return y * (1.5f - 0.5f * x * y * y);
}

// Applies the blended 3x3 part without the translation, then rescales to roughly unit length,
// which removes any uniform scale. The matrix is used directly rather than its inverse transpose.
// A zero result is left at zero, and memcpy lets the channel start at any byte address.
inline void transformDirection(const BlendedMatrix& b, const uint8_t* in, uint8_t* out) {
    float v[3];
    std::memcpy(v, in, 12);
    float r[3] = {b.m[0] * v[0] + b.m[3] * v[1] + b.m[6] * v[2],
                  b.m[1] * v[0] + b.m[4] * v[1] + b.m[7] * v[2],
                  b.m[2] * v[0] + b.m[5] * v[1] + b.m[8] * v[2]};
    const float squared = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
    if (squared != 0.0f) {
        const float y = fastReciprocalSquareRoot(squared);
        r[0] *= y;
        r[1] *= y;
        r[2] *= y;
    }
    std::memcpy(out, r, 12);
}

// Blends the matrix once per vertex and reuses it for the channels. Only the bytes of the skinned
// channels are written, so whatever else shares the destination stride keeps its contents.
template <int Bones, bool Normals, bool Tangents> void skinScalar(const SkinningJob& job) {
    const auto* source = static_cast<const uint8_t*>(job.sourceVertices);
    auto* destination = static_cast<uint8_t*>(job.destinationVertices);
    for (int32_t v = 0; v < job.vertexCount; ++v) {
        const BlendedMatrix b = blendBones<Bones>(job.boneMatrices, job.boneInfluences, v);
        float p[3];
        std::memcpy(p, source, 12);
        const float r[3] = {b.m[0] * p[0] + b.m[3] * p[1] + b.m[6] * p[2] + b.m[9],
                            b.m[1] * p[0] + b.m[4] * p[1] + b.m[7] * p[2] + b.m[10],
                            b.m[2] * p[0] + b.m[5] * p[1] + b.m[8] * p[2] + b.m[11]};
        std::memcpy(destination, r, 12);
        if constexpr (Normals) {
            transformDirection(b, source + job.normalOffset, destination + job.normalOffset);
        }
        if constexpr (Tangents) {
            transformDirection(b, source + job.tangentOffset, destination + job.tangentOffset);
            // The transform yields three floats, so the fourth, the handedness, has to be carried
            // over separately.
            std::memcpy(destination + job.tangentOffset + 12, source + job.tangentOffset + 12, 4);
        }
        source += job.sourceStride;
        destination += job.destinationStride;
    }
}

// The one-bone position-only kernel, four vertices an iteration and then the rest one by one.
void skinPositions1Unrolled(const SkinningJob& job) {
    const auto* source = static_cast<const uint8_t*>(job.sourceVertices);
    auto* destination = static_cast<uint8_t*>(job.destinationVertices);
    const auto* bones = static_cast<const int32_t*>(job.boneInfluences);
    // Reads the bone matrix in place instead of building a BlendedMatrix, and finds both addresses
    // from v, so calls do not depend on one another. The translation is at elements 12 to 14 here,
    // not 9 to 11 as in BlendedMatrix.
    auto one = [&](int32_t v) {
        const float* m = job.boneMatrices[bones[v]].m;
        float p[3];
        std::memcpy(p, source + static_cast<size_t>(v) * job.sourceStride, 12);
        const float r[3] = {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
                            m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
                            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
        std::memcpy(destination + static_cast<size_t>(v) * job.destinationStride, r, 12);
    };
    int32_t v = 0;
    // Ten vertices take two rounds of four, and the loop below handles the last two.
    for (; v + 4 <= job.vertexCount; v += 4) {
        one(v);
        one(v + 1);
        one(v + 2);
        one(v + 3);
    }
    for (; v < job.vertexCount; ++v) {
        one(v);
    }
}

// ---- SSE2 kernels ----

struct Columns {
    // Full four-lane columns with the translation in c3. The fourth lanes are blended along with
    // the rest, but their values are not stored.
    __m128 c0, c1, c2, c3;
};

inline void addBone(Columns& b, const Matrix4x4& bone, __m128 w) {
    b.c0 = _mm_add_ps(b.c0, _mm_mul_ps(_mm_load_ps(bone.m), w));
    b.c1 = _mm_add_ps(b.c1, _mm_mul_ps(_mm_load_ps(bone.m + 4), w));
    b.c2 = _mm_add_ps(b.c2, _mm_mul_ps(_mm_load_ps(bone.m + 8), w));
    b.c3 = _mm_add_ps(b.c3, _mm_mul_ps(_mm_load_ps(bone.m + 12), w));
}

// Starts from the first bone's weighted columns, so the loop adds only bones 1 and up; a single
// bone is loaded without any multiplication. The matrices must be 16-byte aligned, as these are
// aligned loads.
template <int Bones> inline Columns blendBonesSse(const Matrix4x4* bones, const void* influences, int32_t v) {
    if constexpr (Bones == 1) {
        const Matrix4x4& bone = bones[static_cast<const int32_t*>(influences)[v]];
        return {_mm_load_ps(bone.m), _mm_load_ps(bone.m + 4), _mm_load_ps(bone.m + 8),
                _mm_load_ps(bone.m + 12)};
    } else {
        const float* weights;
        const int32_t* indices;
        if constexpr (Bones == 2) {
            const BoneWeights2& w = static_cast<const BoneWeights2*>(influences)[v];
            weights = w.weight;
            indices = w.boneIndex;
        } else {
            const BoneWeights4& w = static_cast<const BoneWeights4*>(influences)[v];
            weights = w.weight;
            indices = w.boneIndex;
        }
        const Matrix4x4& first = bones[indices[0]];
        const __m128 w0 = _mm_set1_ps(weights[0]);
        Columns b{_mm_mul_ps(_mm_load_ps(first.m), w0), _mm_mul_ps(_mm_load_ps(first.m + 4), w0),
                  _mm_mul_ps(_mm_load_ps(first.m + 8), w0), _mm_mul_ps(_mm_load_ps(first.m + 12), w0)};
        for (int k = 1; k < Bones; ++k) {
            addBone(b, bones[indices[k]], _mm_set1_ps(weights[k]));
        }
        return b;
    }
}

// Three floats; Exact loads exactly 12 bytes (the last vertex), otherwise 16 with the fourth lane ignored.
template <bool Exact> inline __m128 load3(const uint8_t* p) {
    if constexpr (Exact) {
        const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
        const __m128 z = _mm_load_ss(reinterpret_cast<const float*>(p + 8));
        // The low half comes from xy and the high half from z, whose upper lanes the scalar load
        // cleared, giving x, y, z, 0.
        return _mm_movelh_ps(xy, z);
    } else {
        return _mm_loadu_ps(reinterpret_cast<const float*>(p));
    }
}

// Writes exactly 12 bytes.
inline void store3(uint8_t* p, __m128 v) {
    // A 16-byte store would overwrite the four bytes after the channel, for instance the x of a
    // normal packed right behind the position. Moving the high half down brings z into lane 0 for
    // the last four bytes.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
    _mm_store_ss(reinterpret_cast<float*>(p + 8), _mm_movehl_ps(v, v));
}

// Leaves c3 out so that directions can use it too; skinOneSse adds the translation for positions.
// The fourth lane of v is not read, so the stray float from a 16-byte load has no effect.
inline __m128 transform3(const Columns& b, __m128 v) {
    const __m128 x = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(b.c0, x), _mm_mul_ps(b.c1, y)), _mm_mul_ps(b.c2, z));
}

// Normalises the xyz lanes with a square root and the approximate reciprocal; a zero vector stays zero.
inline __m128 normalize3(__m128 v) {
    const __m128 squares = _mm_mul_ps(v, v);
    const __m128 sum =
        _mm_add_ss(_mm_add_ss(squares, _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(1, 1, 1, 1))),
                   _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(2, 2, 2, 2)));
    const __m128 length = _mm_sqrt_ss(sum);
    const __m128 zero = _mm_setzero_ps();
    __m128 inverse = _mm_rcp_ss(length);
    // The reciprocal of a zero length is infinity, and multiplying the zero vector by it would
    // give NaN. The comparison mask turns that factor into 0 instead. Only lane 0 is meaningful
    // until the shuffle spreads it. The estimate is good to about 12 bits, so lengths come out
    // close to 1 rather than exact.
    inverse = _mm_and_ps(inverse, _mm_cmpneq_ss(length, zero));
    inverse = _mm_shuffle_ps(inverse, inverse, _MM_SHUFFLE(0, 0, 0, 0));
    return _mm_mul_ps(v, inverse);
}

// Where the SSE2 kernels find the channels: the strides of both arrays and the normal's and tangent's byte
// offsets inside a vertex (the same in source and destination).
struct Sse2VertexLayout {
    int32_t sourceStride;
    int32_t destinationStride;
    int32_t normalOffset;
    int32_t tangentOffset;
};

template <int Bones, bool Normals, bool Tangents, bool Exact>
inline void skinOneSse(const uint8_t* source, uint8_t* destination, const Sse2VertexLayout& layout,
                       const Matrix4x4* bones, const void* influences, int32_t v) {
    // One blended matrix serves the position, normal and tangent of this vertex.
    const Columns b = blendBonesSse<Bones>(bones, influences, v);
    const __m128 position = _mm_add_ps(transform3(b, load3<Exact>(source)), b.c3);
    store3(destination, position);
    if constexpr (Normals) {
        store3(destination + layout.normalOffset,
               normalize3(transform3(b, load3<Exact>(source + layout.normalOffset))));
    }
    if constexpr (Tangents) {
        // The tangent is four floats, so its 16-byte load never reaches past its own channel.
        const __m128 tangent = _mm_loadu_ps(reinterpret_cast<const float*>(source + layout.tangentOffset));
        const __m128 xyz = normalize3(transform3(b, tangent));
        // x, y, z from the transform, w from the source.
        const __m128 zw = _mm_shuffle_ps(xyz, tangent, _MM_SHUFFLE(3, 3, 2, 2));
        // zw holds z, z, w, w, so lanes 0 and 1 of xyz followed by lanes 0 and 2 of zw give x, y,
        // z, w. The full 16-byte store is right here because the tangent fills all of it.
        _mm_storeu_ps(reinterpret_cast<float*>(destination + layout.tangentOffset),
                      _mm_shuffle_ps(xyz, zw, _MM_SHUFFLE(2, 0, 1, 0)));
    }
}

// Every vertex but the last loads 16 bytes for each three-float channel (the extra 4 bytes lie inside the
// vertex or the next one); the last loads exactly its channels' bytes.
template <int Bones, bool Normals, bool Tangents>
void skinSse2(const uint8_t* source, uint8_t* destination, int32_t vertexCount, const Matrix4x4* bones,
              const void* influences, const Sse2VertexLayout& layout) {
    // Without this return, the call after the loop would process vertex -1 of an empty mesh.
    if (vertexCount <= 0) {
        return;
    }
    // The byte size of one influence record, needed to step the prefetch address through an
    // untyped array.
    constexpr int32_t kInfluenceBytes = Bones == 1 ? 4 : Bones == 2 ? 16 : 32;
    // Stops one short of the end: three vertices run 0 and 1 here and 2 below, and a single vertex
    // skips the loop.
    for (int32_t v = 0; v + 1 < vertexCount; ++v) {
        // Fetches four vertices and eight influence records ahead. Near the end these addresses
        // pass the arrays, which is harmless because a prefetch is a hint that does not fault.
        _mm_prefetch(reinterpret_cast<const char*>(source) + 4 * layout.sourceStride, _MM_HINT_NTA);
        _mm_prefetch(static_cast<const char*>(influences) + (v + 8) * kInfluenceBytes, _MM_HINT_NTA);
        skinOneSse<Bones, Normals, Tangents, false>(source, destination, layout, bones, influences, v);
        source += layout.sourceStride;
        destination += layout.destinationStride;
    }
    // Both pointers have already advanced to the last vertex; the index is passed only to find its
    // influences.
    skinOneSse<Bones, Normals, Tangents, true>(source, destination, layout, bones, influences,
                                               vertexCount - 1);
}

using Sse2Kernel = void (*)(const uint8_t*, uint8_t*, int32_t, const Matrix4x4*, const void*,
                            const Sse2VertexLayout&);

// The null for other bone counts makes skinVerticesSse2 decline the job.
template <bool Normals, bool Tangents> Sse2Kernel pickSse2Kernel(int32_t bonesPerVertex) {
    switch (bonesPerVertex) {
    case 1:
        return skinSse2<1, Normals, Tangents>;
    case 2:
        return skinSse2<2, Normals, Tangents>;
    case 4:
        return skinSse2<4, Normals, Tangents>;
    default:
        return nullptr;
    }
}

} // namespace

// The test also catches -0, which would otherwise give minus infinity. A negative x yields NaN.
float reciprocalSquareRootOrZero(float x) {
    return x == 0.0f ? x : 1.0f / std::sqrt(x);
}

// Makes one block with the matrices first, since they need the strict alignment and floats do not.
// With 64-byte matrices, 3 bones and 5 weights take 192 + 20 bytes, and the weights start at byte
// 192. Negative counts are treated as 0, and when just one count is positive the other array's
// pointer becomes null. With nothing to allocate, the job's pointers are left as they were.
void allocateSkinningJobBuffer(SkinningJob& job) {
    const size_t matrixBytes = static_cast<size_t>(std::max(job.boneCount, 0)) * sizeof(Matrix4x4);
    const size_t weightBytes = static_cast<size_t>(std::max(job.blendShapeWeightCount, 0)) * sizeof(float);
    if (matrixBytes + weightBytes == 0) {
        return;
    }
    auto* block = static_cast<uint8_t*>(
        VIREO_MALLOC_ALIGNED(kMemLabelSkinningScratch, matrixBytes + weightBytes, kScratchAlignment));
    job.scratchBlock = block;
    job.boneMatrices = job.boneCount > 0 ? reinterpret_cast<Matrix4x4*>(block) : nullptr;
    job.blendShapeWeights =
        job.blendShapeWeightCount > 0 ? reinterpret_cast<float*>(block + matrixBytes) : nullptr;
}

bool skinVerticesSse2(const SkinningJob& job) {
    // The record the start-up filled from the processor, so that clearing its bit turns these kernels off.
    if (g_cpuFeatures.hasSse2 == 0) {
        return false;
    }
    Sse2Kernel kernel = nullptr;
    if (job.hasNormals == 0 && job.hasTangents == 0) {
        kernel = pickSse2Kernel<false, false>(job.bonesPerVertex);
    } else if (job.hasNormals != 0 && job.hasTangents == 0) {
        kernel = pickSse2Kernel<true, false>(job.bonesPerVertex);
    } else if (job.hasNormals != 0) {
        kernel = pickSse2Kernel<true, true>(job.bonesPerVertex);
    }
    // Reached with null for tangents without normals, or for a bone count other than 1, 2 or 4.
    // Nothing has been written yet, so the caller can still run the scalar kernels on the same
    // job.
    if (kernel == nullptr) {
        return false;
    }
    const Sse2VertexLayout layout{job.sourceStride, job.destinationStride, job.normalOffset,
                                  job.tangentOffset};
    kernel(static_cast<const uint8_t*>(job.sourceVertices), static_cast<uint8_t*>(job.destinationVertices),
           job.vertexCount, job.boneMatrices, job.boneInfluences, layout);
    return true;
}

void skinVerticesScalar(const SkinningJob& job) {
    const bool normals = job.hasNormals != 0;
    // Tangents are skinned only together with normals. A job with tangents alone gets its
    // positions transformed, and the tangent bytes of the destination stay untouched.
    const bool tangents = normals && job.hasTangents != 0;
    switch (job.bonesPerVertex) {
    case 1:
        tangents  ? skinScalar<1, true, true>(job)
        : normals ? skinScalar<1, true, false>(job)
                  : skinPositions1Unrolled(job);
        break;
    case 2:
        tangents  ? skinScalar<2, true, true>(job)
        : normals ? skinScalar<2, true, false>(job)
                  : skinScalar<2, false, false>(job);
        break;
    case 4:
        tangents  ? skinScalar<4, true, true>(job)
        : normals ? skinScalar<4, true, false>(job)
                  : skinScalar<4, false, false>(job);
        break;
    default:
        break;
    }
}

// Takes one of three routes: a plain copy when there are neither shapes nor bones, blend shapes
// alone, or skinning from the source or the blended copy. The two copying routes move whole
// vertices as a single block measured by the source stride, so they rely on the destination using
// that same stride. In these routes unskinned data in the stream is copied too.
void executeSkinningJob(SkinningJob& job) {
    const size_t bytes =
        static_cast<size_t>(std::max(job.vertexCount, 0)) * static_cast<size_t>(job.sourceStride);
    if (job.blendShapeWeightCount == 0 && job.boneCount == 0) {
        std::memcpy(job.destinationVertices, job.sourceVertices, bytes);
        return;
    }
    void* blended = nullptr;
    if (job.blendShapeWeightCount > 0) {
        blended = VIREO_MALLOC(kMemLabelTemp, bytes + 16);
        applyBlendShapes(job, blended);
        if (job.boneCount == 0) {
            std::memcpy(job.destinationVertices, blended, bytes);
            VIREO_FREE(kMemLabelTemp, blended);
            return;
        }
    }
    // The source pointer is redirected in a copy, so the caller's job keeps pointing at the
    // original vertices and not at a temporary that is freed below.
    SkinningJob skinned = job;
    if (blended != nullptr) {
        skinned.sourceVertices = blended;
    }
    if (!skinVerticesSse2(skinned)) {
        skinVerticesScalar(skinned);
    }
    if (blended != nullptr) {
        VIREO_FREE(kMemLabelTemp, blended);
    }
}

// The queue passes an untyped pointer, and the cast is unchecked: it must point to a live
// SkinningJob.
uint32_t runSkinningJob(void* job) {
    executeSkinningJob(*static_cast<SkinningJob*>(job));
    return 0;
}

void installSkinningJobRoutine() {
    setSkinningJobRoutine(runSkinningJob);
}

// Checks indices regardless of weight, because the kernels read a bone's matrix even when its
// weight is 0. With boneCount 4 the accepted indices are 0 to 3. An unsupported bonesPerVertex is
// refused at the first vertex, so an empty mesh returns true for any value.
bool skinningInfluencesInRange(int32_t bonesPerVertex, const void* influences, int32_t vertexCount,
                               int32_t boneCount) {
    auto inRange = [&](int32_t bone) { return bone >= 0 && bone < boneCount; };
    for (int32_t v = 0; v < vertexCount; ++v) {
        if (bonesPerVertex == 1) {
            if (!inRange(static_cast<const int32_t*>(influences)[v])) {
                return false;
            }
        } else if (bonesPerVertex == 2) {
            const BoneWeights2& w = static_cast<const BoneWeights2*>(influences)[v];
            if (!inRange(w.boneIndex[0]) || !inRange(w.boneIndex[1])) {
                return false;
            }
        } else if (bonesPerVertex == 4) {
            const BoneWeights4& w = static_cast<const BoneWeights4*>(influences)[v];
            for (int32_t bone : w.boneIndex) {
                if (!inRange(bone)) {
                    return false;
                }
            }
        } else {
            return false;
        }
    }
    return true;
}

} // namespace vireo

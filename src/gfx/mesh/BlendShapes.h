#pragma once
// Blend shapes of a mesh: named channels, each a run of frames of per-vertex deltas, mixed into a copy of
// the mesh's skinned vertex stream by per-channel weights before skinning (inside a SkinningJob).

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/memory/MemoryLabel.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

struct SkinningJob;

inline constexpr MemoryLabel kMemLabelBlendShapes = 58;

// A channel or frame weight not greater than this contributes nothing.
inline constexpr double kBlendShapeWeightThreshold = 0.0;
// A frame weight above this is applied as exactly 1.
inline constexpr float kBlendShapeFrameWeightClamp = 1.0f;

struct BlendShapeVertex {
    Vector3 position;
    Vector3 normal;
    Vector3 tangent;
    uint32_t index;
};
static_assert(sizeof(BlendShapeVertex) == 40, "a blend-shape vertex is 40 bytes");

struct BlendShapeFrame {
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint8_t hasNormals = 0;
    uint8_t hasTangents = 0;
};

struct BlendShapeChannel {
    String name;
    uint32_t nameHash = 0;
    int32_t firstFrame = 0;
    int32_t frameCount = 0;
};

struct BlendShapeData {
    BlendShapeData();

    const char* getChannelName(int32_t index) const;
    int32_t findChannelByName(const char* name) const;
    int32_t findChannelByNameHash(uint32_t hash) const;
    void clear();
    // True when every channel's frames lie inside the frame list, every frame's deltas inside the delta
    // list and every delta's vertex index below vertexCount.
    bool isConsistent(uint32_t vertexCount) const;

    DynamicArray<BlendShapeVertex> vertices;
    DynamicArray<BlendShapeFrame> shapes;
    DynamicArray<BlendShapeChannel> channels;
    DynamicArray<float> fullWeights;
};

// The smallest k in 0 .. frameCount - 2 with weight <= fullWeights[k + 1], else frameCount - 1.
int32_t findBlendShapeFrame(int32_t frameCount, const float* fullWeights, float weight);
// Copies the job's source vertices into destination and adds every active channel's frames.
void applyBlendShapes(const SkinningJob& job, void* destination);
void applyBlendShapeFrame(const BlendShapeFrame& frame, const BlendShapeData& data, float weight,
                          const SkinningJob& job, void* destination);

// Accumulation kernels: for each delta record, weight x delta is added to the destination vertex at
// (record index x vertexStride): the position at offset 0, the normal at normalOffset, the tangent's x, y, z
// at tangentOffset (its w is left alone). Nothing is renormalised. Four records per iteration, then the rest.
void addBlendShapeDeltasPositions(const BlendShapeVertex* deltas, uint32_t count, float weight,
                                  uint32_t normalOffset, uint32_t tangentOffset, uint32_t vertexStride,
                                  void* destination);
void addBlendShapeDeltasPositionsNormals(const BlendShapeVertex* deltas, uint32_t count, float weight,
                                         uint32_t normalOffset, uint32_t tangentOffset, uint32_t vertexStride,
                                         void* destination);
void addBlendShapeDeltasPositionsNormalsTangents(const BlendShapeVertex* deltas, uint32_t count, float weight,
                                                 uint32_t normalOffset, uint32_t tangentOffset,
                                                 uint32_t vertexStride, void* destination);

} // namespace vireo

/*
 * Mixes blend-shape deltas into a copy of a mesh's vertex stream, and looks up and validates the
 * tables that describe them. applyBlendShapes copies the stream, walks the channels with a
 * positive weight and picks one frame or two neighbouring frames for each. applyBlendShapeFrame
 * then runs the kernel that matches the attributes present. The apply path indexes the tables
 * directly and relies on the ranges that isConsistent tests.
 */
#include "gfx/mesh/BlendShapes.h"

#include "gfx/device/SkinningJob.h"

#include <algorithm>
#include <cstring>

namespace vireo {

BlendShapeData::BlendShapeData()
    : vertices(kMemLabelBlendShapes), shapes(kMemLabelBlendShapes), channels(kMemLabelBlendShapes),
      fullWeights(kMemLabelBlendShapes) {}

// The result comes from the channel's own String, so do not keep it past a change to the channels.
// An index outside the list yields a literal, not null.
const char* BlendShapeData::getChannelName(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= channels.size()) {
        return "";
    }
    return channels[static_cast<size_t>(index)].name.c_str();
}

// Linear, case-sensitive search: among duplicate names the lowest index wins. name must not be
// null, because strcmp reads it.
int32_t BlendShapeData::findChannelByName(const char* name) const {
    for (size_t i = 0; i < channels.size(); ++i) {
        if (std::strcmp(channels[i].name.c_str(), name) == 0) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Compares the stored hashes and not the names, so channels whose hashes collide all resolve to
// the first of them.
int32_t BlendShapeData::findChannelByNameHash(uint32_t hash) const {
    for (size_t i = 0; i < channels.size(); ++i) {
        if (channels[i].nameHash == hash) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void BlendShapeData::clear() {
    vertices.clear();
    vertices.shrinkToFit();
    shapes.clear();
    shapes.shrinkToFit();
    fullWeights.clear();
    fullWeights.shrinkToFit();
    channels.clear();
}

bool BlendShapeData::isConsistent(uint32_t vertexCount) const {
    // fullWeights runs parallel to shapes: entry i is the weight at which frame i applies in full.
    if (fullWeights.size() != shapes.size() && !(shapes.empty() && fullWeights.empty())) {
        return false;
    }
    for (const BlendShapeChannel& channel : channels) {
        // A channel needs at least one frame, because applyBlendShapes starts from its first full
        // weight. The 64-bit sum cannot overflow as an int32_t sum could.
        if (channel.firstFrame < 0 || channel.frameCount < 1 ||
            static_cast<uint64_t>(channel.firstFrame) + static_cast<uint64_t>(channel.frameCount) >
                shapes.size()) {
            return false;
        }
    }
    for (const BlendShapeFrame& frame : shapes) {
        // Widening firstVertex keeps the sum from wrapping: 0xFFFFFFFF + 2 would become 1 in 32
        // bits and could pass the test.
        if (static_cast<uint64_t>(frame.firstVertex) + frame.vertexCount > vertices.size()) {
            return false;
        }
    }
    for (const BlendShapeVertex& vertex : vertices) {
        if (vertex.index >= vertexCount) {
            return false;
        }
    }
    return true;
}

// Expects fullWeights to rise from frame to frame. fullWeights[0] is not tested, as the caller
// handles weights below it. With {10, 50, 100}, a weight of 60 fails against 50, passes against
// 100 and gives 1, so frames 1 and 2 are blended; 120 gives 2, the last frame.
int32_t findBlendShapeFrame(int32_t frameCount, const float* fullWeights, float weight) {
    int32_t k = 0;
    // Four frames a step while at least four candidates remain, then one by one.
    for (; k + 4 <= frameCount - 1; k += 4) {
        if (weight <= fullWeights[k + 1]) {
            return k;
        }
        if (weight <= fullWeights[k + 2]) {
            return k + 1;
        }
        if (weight <= fullWeights[k + 3]) {
            return k + 2;
        }
        if (weight <= fullWeights[k + 4]) {
            return k + 3;
        }
    }
    for (; k < frameCount - 1; ++k) {
        if (weight <= fullWeights[k + 1]) {
            return k;
        }
    }
    return frameCount - 1;
}

namespace {

// The target is a byte address at whatever offset the vertex layout gives, so memcpy is used,
// which needs no float alignment.
inline void addScaled(uint8_t* target, const Vector3& delta, float weight) {
    float value[3];
    std::memcpy(value, target, 12);
    value[0] += weight * delta.x;
    value[1] += weight * delta.y;
    value[2] += weight * delta.z;
    std::memcpy(target, value, 12);
}

// Adds one delta record's channels to its vertex; the template flags pick the channels.
template <bool kNormals, bool kTangents>
inline void addDeltaRecord(const BlendShapeVertex& delta, float weight, uint32_t normalOffset,
                           uint32_t tangentOffset, size_t stride, uint8_t* base) {
    uint8_t* vertex = base + static_cast<size_t>(delta.index) * stride;
    addScaled(vertex, delta.position, weight);
    if constexpr (kNormals) {
        addScaled(vertex + normalOffset, delta.normal, weight);
    }
    if constexpr (kTangents) {
        addScaled(vertex + tangentOffset, delta.tangent, weight);
    }
}

template <bool kNormals, bool kTangents>
void addDeltas(const BlendShapeVertex* deltas, uint32_t count, float weight, uint32_t normalOffset,
               uint32_t tangentOffset, uint32_t vertexStride, void* destination) {
    auto* base = static_cast<uint8_t*>(destination);
    const size_t stride = vertexStride;
    uint32_t i = 0;
    // Records are applied strictly in order: two records may name the same vertex.
    for (; i + 4 <= count; i += 4) {
        addDeltaRecord<kNormals, kTangents>(deltas[i], weight, normalOffset, tangentOffset, stride, base);
        addDeltaRecord<kNormals, kTangents>(deltas[i + 1], weight, normalOffset, tangentOffset, stride, base);
        addDeltaRecord<kNormals, kTangents>(deltas[i + 2], weight, normalOffset, tangentOffset, stride, base);
        addDeltaRecord<kNormals, kTangents>(deltas[i + 3], weight, normalOffset, tangentOffset, stride, base);
    }
    for (; i < count; ++i) {
        addDeltaRecord<kNormals, kTangents>(deltas[i], weight, normalOffset, tangentOffset, stride, base);
    }
}

} // namespace

// Offsets that a variant does not use stay in its signature, so all three kernels take the same
// arguments.
void addBlendShapeDeltasPositions(const BlendShapeVertex* deltas, uint32_t count, float weight,
                                  uint32_t normalOffset, uint32_t tangentOffset, uint32_t vertexStride,
                                  void* destination) {
    addDeltas<false, false>(deltas, count, weight, normalOffset, tangentOffset, vertexStride, destination);
}

void addBlendShapeDeltasPositionsNormals(const BlendShapeVertex* deltas, uint32_t count, float weight,
                                         uint32_t normalOffset, uint32_t tangentOffset, uint32_t vertexStride,
                                         void* destination) {
    addDeltas<true, false>(deltas, count, weight, normalOffset, tangentOffset, vertexStride, destination);
}

void addBlendShapeDeltasPositionsNormalsTangents(const BlendShapeVertex* deltas, uint32_t count, float weight,
                                                 uint32_t normalOffset, uint32_t tangentOffset,
                                                 uint32_t vertexStride, void* destination) {
    addDeltas<true, true>(deltas, count, weight, normalOffset, tangentOffset, vertexStride, destination);
}

void applyBlendShapeFrame(const BlendShapeFrame& frame, const BlendShapeData& data, float weight,
                          const SkinningJob& job, void* destination) {
    // The negated comparison also rejects a NaN weight, which a plain <= test would let through.
    if (!(weight > kBlendShapeWeightThreshold)) {
        return;
    }
    // A single-frame channel can arrive above 1: weight 150 against a full weight of 100 gives
    // 1.5, applied as 1.
    if (weight > kBlendShapeFrameWeightClamp) {
        weight = 1.0f;
    }
    const BlendShapeVertex* deltas = data.vertices.data() + frame.firstVertex;
    // The stream needs room for an attribute and the frame needs deltas for it. Tangents also
    // require normals, since no kernel adds tangents without them.
    const bool normals = job.hasNormals != 0 && frame.hasNormals != 0;
    const bool tangents = normals && job.hasTangents != 0 && frame.hasTangents != 0;
    const auto normalOffset = static_cast<uint32_t>(job.normalOffset);
    const auto tangentOffset = static_cast<uint32_t>(job.tangentOffset);
    const auto stride = static_cast<uint32_t>(job.sourceStride);
    if (tangents) {
        addBlendShapeDeltasPositionsNormalsTangents(deltas, frame.vertexCount, weight, normalOffset,
                                                    tangentOffset, stride, destination);
    } else if (normals) {
        addBlendShapeDeltasPositionsNormals(deltas, frame.vertexCount, weight, normalOffset, tangentOffset,
                                            stride, destination);
    } else {
        addBlendShapeDeltasPositions(deltas, frame.vertexCount, weight, normalOffset, tangentOffset, stride,
                                     destination);
    }
}

void applyBlendShapes(const SkinningJob& job, void* destination) {
    // The copy precedes the null test, so destination is filled even when there is nothing to
    // blend. The two buffers must not overlap, as memcpy requires.
    std::memcpy(destination, job.sourceVertices,
                static_cast<size_t>(job.vertexCount) * static_cast<size_t>(job.sourceStride));
    const auto* data = static_cast<const BlendShapeData*>(job.blendShapeData);
    if (data == nullptr) {
        return;
    }
    const int32_t channelCount =
        std::min<int32_t>(job.blendShapeWeightCount, static_cast<int32_t>(data->channels.size()));
    for (int32_t i = 0; i < channelCount; ++i) {
        const float w = job.blendShapeWeights[i];
        if (!(w > kBlendShapeWeightThreshold)) {
            continue;
        }
        const BlendShapeChannel& channel = data->channels[static_cast<size_t>(i)];
        const int32_t f = channel.firstFrame;
        const int32_t n = channel.frameCount;
        const float* fw = data->fullWeights.data() + f;
        // Below its full weight the first frame fades in: w 25 against 100 applies it at 0.25. A
        // single frame takes this route at any weight, having no neighbour to blend with.
        if (fw[0] > w || n == 1) {
            // A zero full weight would divide by zero: such a frame applies in full.
            applyBlendShapeFrame(data->shapes[static_cast<size_t>(f)], *data,
                                 fw[0] != 0.0f ? w / fw[0] : 1.0f, job, destination);
            continue;
        }
        const int32_t k = findBlendShapeFrame(n, fw, w);
        if (k >= n - 1) {
            // Past the last frame's full weight: the last frame in full (only this channel's frames).
            applyBlendShapeFrame(data->shapes[static_cast<size_t>(f + n - 1)], *data, 1.0f, job, destination);
            continue;
        }
        // With full weights 50 and 100, w 75 gives t = 0.5 and half of each frame. At w = 100, t
        // is 1 and the lower frame's weight of 0 makes applyBlendShapeFrame skip it.
        const float t = (w - fw[k]) / (fw[k + 1] - fw[k]);
        applyBlendShapeFrame(data->shapes[static_cast<size_t>(f + k)], *data, 1.0f - t, job, destination);
        applyBlendShapeFrame(data->shapes[static_cast<size_t>(f + k + 1)], *data, t, job, destination);
    }
}

} // namespace vireo

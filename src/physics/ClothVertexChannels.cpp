// The cloth base's vertex sets: the simulated set welded from the mesh, the render set beside it (the
// simulated set itself, or one render vertex per mesh vertex when welding would merge different texture
// coordinates or colours), the receive buffers' head-room for tearing, and the fold of what the SDK wrote
// back into the render arrays.
#include "core/log/Log.h"
#include "gfx/mesh/Mesh.h"
#include "math/Matrix4x4.h"
#include "physics/ClothComponent.h"
#include "physics/MeshCooking.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

// The three channels whose differences split the render set, and their bytes per vertex.
struct ClothSplitChannel {
    int channel;
    uint32_t bytes;
};
constexpr ClothSplitChannel kClothSplitChannels[] = {
    {kVertexChannelTexCoord0, 2 * sizeof(float)},
    {kVertexChannelTexCoord1, 2 * sizeof(float)},
    {kVertexChannelColor, 4},
};

// Copies count elements of a mesh channel (element size bytes) into the array, sized to capacity first;
// frees the array when the mesh lacks the channel.
template <typename T>
void clothCopyChannel(const Mesh& source, int channel, DynamicArray<T>& out, uint32_t capacity,
                      uint32_t count) {
    const StridedChannel data = source.getChannelBegin(channel);
    if (data.pointer == nullptr) {
        out.freeStorage();
        return;
    }
    out.clear();
    out.resize(capacity);
    const uint32_t copied = std::min({count, capacity, source.getVertexCount()});
    for (uint32_t v = 0; v < copied; ++v) {
        std::memcpy(&out[v], data.pointer + static_cast<size_t>(v) * data.stride, sizeof(T));
    }
}

Vector3 clothNormalizedOrZero(const Vector3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return {0.0f, 0.0f, 0.0f};
    }
    return {v.x / length, v.y / length, v.z / length};
}

} // namespace

// ---- building the vertex sets ----

bool ClothComponent::rebuildVertexChannels(bool toWorld, bool keepRemap, int capacityFactor) {
    Mesh* source = resolveMesh();
    if (source == nullptr ||
        !extractMeshTriangles(*source, simulatedPositions, simulatedIndices, vertexRemap)) {
        return false;
    }
    simulatedVertexCount = static_cast<uint32_t>(simulatedPositions.size());
    simulatedIndexCount = static_cast<uint32_t>(simulatedIndices.size());
    const uint32_t factor = static_cast<uint32_t>(std::max(capacityFactor, 1));
    const uint32_t meshVertexCount = source->getVertexCount();
    // Indices are 16-bit: a capacity past what they can name would wrap once the cloth tears into it.
    const uint64_t wanted = static_cast<uint64_t>(simulatedVertexCount) * factor;
    const uint64_t wantedRender = meshVertexCount + static_cast<uint64_t>(factor - 1) * simulatedVertexCount;
    if (wanted > kClothMaxVertices || wantedRender > kClothMaxVertices) {
        VIREO_REPORT(kClothTooManyVertices, kDiagnosticError, 0);
        simulatedVertexCount = 0;
        simulatedIndexCount = 0;
        return false;
    }
    bool split = false;
    if (!keepRemap) {
        split = renderSetIsSplit(*source);
        if (!split) {
            vertexRemap.freeStorage();
        }
    }
    const uint32_t vertexCapacity =
        std::max({simulatedVertexCount, receivedVertexCount, static_cast<uint32_t>(wanted)});
    simulatedPositions.resize(vertexCapacity);
    simulatedNormals.resize(vertexCapacity);
    simulatedIndices.resize(static_cast<size_t>(simulatedIndexCount) * factor);
    if (factor < 2) {
        parentIndices.freeStorage();
    } else {
        parentIndices.clear();
        parentIndices.resize(vertexCapacity);
    }
    sizeRenderArrays(*source, split, factor, vertexCapacity);
    fillSimulatedNormals(*source);
    if (!keepRemap) {
        const uint32_t attributeCapacity = split ? static_cast<uint32_t>(wantedRender) : vertexCapacity;
        copyRenderAttributes(*source, attributeCapacity);
    }
    if (toWorld) {
        moveSimulatedSetToWorld(*source);
        receivedVertexCount = simulatedVertexCount;
    }
    return true;
}

// The weld keeps the render set only when every mesh vertex carries the texture coordinates and colour
// of the simulated vertex it became. The first simulatedVertexCount mesh vertices must be the simulated
// vertices themselves, in order, for the simulated set to serve as the render set; a mesh whose repeated
// positions come earlier is split.
bool ClothComponent::renderSetIsSplit(const Mesh& source) const {
    const uint32_t remapSize = static_cast<uint32_t>(vertexRemap.size());
    for (uint32_t i = 0; i < std::min(simulatedVertexCount, remapSize); ++i) {
        if (vertexRemap[i] != i) {
            return true;
        }
    }
    for (const ClothSplitChannel& c : kClothSplitChannels) {
        const StridedChannel data = source.getChannelBegin(c.channel);
        if (data.pointer == nullptr) {
            continue;
        }
        for (uint32_t i = simulatedVertexCount; i < remapSize; ++i) {
            const uint8_t* mine = data.pointer + static_cast<size_t>(i) * data.stride;
            const uint8_t* kept = data.pointer + static_cast<size_t>(vertexRemap[i]) * data.stride;
            if (std::memcmp(mine, kept, c.bytes) != 0) {
                return true;
            }
        }
    }
    return false;
}

void ClothComponent::sizeRenderArrays(const Mesh& source, bool split, uint32_t factor,
                                      uint32_t vertexCapacity) {
    (void)vertexCapacity;
    if (!split) {
        renderIndices.freeStorage();
        renderPositions.freeStorage();
        renderNormals.freeStorage();
        currentPositions = &simulatedPositions;
        currentNormals = &simulatedNormals;
        currentIndices = &simulatedIndices;
        renderVertexCount = simulatedVertexCount;
        renderIndexCount = simulatedIndexCount;
        return;
    }
    std::vector<uint32_t> meshIndices;
    source.getTriangles(meshIndices);
    renderIndices.clear();
    renderIndices.resize(meshIndices.size() + static_cast<size_t>(factor - 1) * simulatedIndexCount);
    for (size_t i = 0; i < meshIndices.size(); ++i) {
        renderIndices[i] = static_cast<uint16_t>(meshIndices[i]);
    }
    renderIndexCount = static_cast<uint32_t>(meshIndices.size());
    const size_t renderCapacity =
        source.getVertexCount() + static_cast<size_t>(factor - 1) * simulatedVertexCount;
    renderPositions.clear();
    renderPositions.resize(renderCapacity);
    renderNormals.clear();
    renderNormals.resize(renderCapacity);
    renderVertexCount = source.getVertexCount();
    currentPositions = &renderPositions;
    currentNormals = &renderNormals;
    currentIndices = &renderIndices;
}

void ClothComponent::fillSimulatedNormals(const Mesh& source) {
    const StridedChannel normals = source.getChannelBegin(kVertexChannelNormal);
    std::fill(simulatedNormals.begin(), simulatedNormals.end(), Vector3{0.0f, 0.0f, 0.0f});
    if (normals.pointer == nullptr) {
        VIREO_REPORT(kClothMeshNoNormals, kDiagnosticWarning, 0);
        return;
    }
    const auto normalOf = [&normals](uint32_t v) {
        Vector3 n;
        std::memcpy(&n, normals.pointer + static_cast<size_t>(v) * normals.stride, sizeof(n));
        return n;
    };
    if (!vertexRemap.empty()) {
        // The last mesh vertex of a simulated vertex gives it its normal.
        for (uint32_t i = 0; i < vertexRemap.size(); ++i) {
            simulatedNormals[vertexRemap[i]] = normalOf(i);
        }
        return;
    }
    const uint32_t count = std::min(simulatedVertexCount, source.getVertexCount());
    for (uint32_t v = 0; v < count; ++v) {
        simulatedNormals[v] = normalOf(v);
    }
}

void ClothComponent::copyRenderAttributes(const Mesh& source, uint32_t attributeCapacity) {
    clothCopyChannel(source, kVertexChannelTexCoord0, uv0, attributeCapacity, renderVertexCount);
    clothCopyChannel(source, kVertexChannelTexCoord1, uv1, attributeCapacity, renderVertexCount);
    clothCopyChannel(source, kVertexChannelColor, colors, attributeCapacity, renderVertexCount);
    clothCopyChannel(source, kVertexChannelTangent, tangents, attributeCapacity, renderVertexCount);
}

void ClothComponent::moveSimulatedSetToWorld(const Mesh& source) {
    Entity* entity = getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    if (transform == nullptr) {
        return;
    }
    const Matrix4x4 toWorld = transform->getLocalToWorldMatrix();
    transformPoints(toWorld, simulatedPositions.data(), simulatedPositions.data(), simulatedVertexCount);
    const Matrix4x4 rigid = transform->getRigidLocalToWorldMatrix();
    if (source.getChannelBegin(kVertexChannelNormal).pointer != nullptr) {
        for (uint32_t v = 0; v < simulatedVertexCount; ++v) {
            simulatedNormals[v] = rigid.multiplyVector3(simulatedNormals[v]);
        }
    }
    if (!tangents.empty()) {
        const uint32_t count = std::min(simulatedVertexCount, static_cast<uint32_t>(tangents.size()));
        for (uint32_t v = 0; v < count; ++v) {
            Vector4& t = tangents[v];
            const Vector3 turned = clothNormalizedOrZero(rigid.multiplyVector3(Vector3{t.x, t.y, t.z}));
            t.x = turned.x;
            t.y = turned.y;
            t.z = turned.z;
        }
    }
}

// ---- folding the SDK output ----

uint32_t ClothComponent::fetchSimulationResults() {
    if (receivedVertexCount > simulatedVertexCount) {
        adoptTornVertices();
    }
    if (!vertexRemap.empty()) {
        refreshSplitRenderSet();
    } else if (receivedIndexCount > simulatedIndexCount) {
        simulatedIndexCount = std::min(receivedIndexCount, static_cast<uint32_t>(simulatedIndices.size()));
        renderIndexCount = simulatedIndexCount;
    }
    return receivedIndexCount;
}

// The SDK split vertices: each new simulated vertex takes the attributes of the vertex it was split from
// and, with a split render set, a render vertex of its own after the mesh's. Counts the SDK reports past
// the buffers it was given are cut to them.
void ClothComponent::adoptTornVertices() {
    const uint32_t received = std::min(receivedVertexCount, static_cast<uint32_t>(simulatedPositions.size()));
    if (received <= simulatedVertexCount) {
        return;
    }
    const uint32_t n = received - simulatedVertexCount;
    uint32_t base = simulatedVertexCount;
    if (!vertexRemap.empty()) {
        base = static_cast<uint32_t>(vertexRemap.size());
        for (uint32_t k = 0; k < n; ++k) {
            vertexRemap.pushBack(static_cast<uint16_t>(simulatedVertexCount + k));
        }
    }
    const auto inherit = [&](auto& attribute) {
        if (attribute.empty()) {
            return;
        }
        for (uint32_t k = 0; k < n; ++k) {
            const size_t parentSlot = static_cast<size_t>(simulatedVertexCount) + k;
            const uint32_t parent = parentSlot < parentIndices.size() ? parentIndices[parentSlot] : 0u;
            if (base + k < attribute.size() && parent < attribute.size()) {
                attribute[base + k] = attribute[parent];
            }
        }
    };
    inherit(uv0);
    inherit(uv1);
    inherit(colors);
    inherit(tangents);
    renderVertexCount += n;
    simulatedVertexCount = received;
}

void ClothComponent::refreshSplitRenderSet() {
    const size_t count = std::min(vertexRemap.size(), renderPositions.size());
    for (size_t i = 0; i < count; ++i) {
        const uint16_t s = vertexRemap[i];
        if (s < simulatedPositions.size()) {
            renderPositions[i] = simulatedPositions[s];
            renderNormals[i] = simulatedNormals[s];
        }
    }
    const uint32_t received = std::min(receivedIndexCount, static_cast<uint32_t>(simulatedIndices.size()));
    if (received > simulatedIndexCount) {
        const uint32_t added = std::min(received - simulatedIndexCount,
                                        static_cast<uint32_t>(renderIndices.size()) - renderIndexCount);
        for (uint32_t k = 0; k < added; ++k) {
            renderIndices[renderIndexCount + k] = simulatedIndices[simulatedIndexCount + k];
        }
        renderIndexCount += added;
        simulatedIndexCount = received;
    }
}

} // namespace vireo

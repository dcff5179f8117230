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
    tornRenderSources.freeStorage();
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
    if (currentPositions == &renderPositions && !vertexRemap.empty()) {
        refreshSplitRenderSet();
    } else if (receivedIndexCount > simulatedIndexCount) {
        simulatedIndexCount = std::min(receivedIndexCount, static_cast<uint32_t>(simulatedIndices.size()));
        renderIndexCount = simulatedIndexCount;
    }
    return receivedIndexCount;
}

// The SDK split vertices. With the simulated set as the render set each new vertex takes the attributes of
// the vertex it was split from (a parent comes before its copies, so a parent torn in the same step has
// its attributes already). A split render set makes its render vertices when it follows the re-pointed
// triangles. Counts the SDK reports past the buffers it was given are cut to them.
void ClothComponent::adoptTornVertices() {
    const uint32_t received = std::min(receivedVertexCount, static_cast<uint32_t>(simulatedPositions.size()));
    if (received <= simulatedVertexCount) {
        return;
    }
    const uint32_t n = received - simulatedVertexCount;
    if (currentPositions != &renderPositions) {
        const auto inherit = [&](auto& attribute) {
            if (attribute.empty()) {
                return;
            }
            for (uint32_t k = 0; k < n; ++k) {
                const size_t slot = static_cast<size_t>(simulatedVertexCount) + k;
                const uint32_t parent = slot < parentIndices.size() ? parentIndices[slot] : 0u;
                if (slot < attribute.size() && parent < attribute.size()) {
                    attribute[slot] = attribute[parent];
                }
            }
        };
        inherit(uv0);
        inherit(uv1);
        inherit(colors);
        inherit(tangents);
        renderVertexCount += n;
    }
    simulatedVertexCount = received;
}

// The render triangles correspond corner by corner to the simulated ones (both lists come from the
// mesh's triangles in the same order): a corner the SDK moved to another simulated vertex moves to a
// render vertex of that vertex carrying the attributes the corner had, so every drawn triangle keeps the
// texture coordinates and colours of the mesh triangle it came from.
void ClothComponent::refreshSplitRenderSet() {
    followSimulatedTriangles();
    const uint32_t received = std::min(receivedIndexCount, static_cast<uint32_t>(simulatedIndices.size()));
    if (received > simulatedIndexCount) {
        appendSimulatedTriangles(received);
    }
    const size_t count = std::min({vertexRemap.size(), renderPositions.size(), renderNormals.size()});
    for (size_t i = 0; i < count; ++i) {
        const uint16_t s = vertexRemap[i];
        if (s < simulatedPositions.size()) {
            renderPositions[i] = simulatedPositions[s];
            renderNormals[i] = simulatedNormals[s];
        }
    }
}

void ClothComponent::followSimulatedTriangles() {
    const uint32_t corners =
        std::min({simulatedIndexCount, renderIndexCount, static_cast<uint32_t>(simulatedIndices.size()),
                  static_cast<uint32_t>(renderIndices.size())}) /
        3 * 3;
    for (uint32_t t = 0; t < corners; t += 3) {
        const uint16_t* s = &simulatedIndices[t];
        uint16_t* r = &renderIndices[t];
        for (uint32_t c = 0; c < 3; ++c) {
            if (r[c] < vertexRemap.size() && vertexRemap[r[c]] == s[c]) {
                continue;
            }
            const int32_t moved = renderVertexFor(s[c], renderSourceOf(r[c]));
            if (moved >= 0) {
                r[c] = static_cast<uint16_t>(moved);
            }
        }
        // A triangle the SDK collapsed onto one vertex is drawn collapsed too, without render vertices of
        // its own.
        if (s[0] == s[1] && s[1] == s[2]) {
            r[1] = r[0];
            r[2] = r[0];
        }
    }
}

// Triangles the SDK adds have no mesh triangle behind them: each corner takes a render vertex of its
// simulated vertex (for a torn vertex without one, that of its nearest ancestor that has one).
void ClothComponent::appendSimulatedTriangles(uint32_t received) {
    const auto firstRenderVertexOf = [this](uint16_t s) -> int32_t {
        for (size_t v = 0; v < vertexRemap.size(); ++v) {
            if (vertexRemap[v] == s) {
                return static_cast<int32_t>(v);
            }
        }
        return -1;
    };
    const uint32_t room = static_cast<uint32_t>(renderIndices.size()) - renderIndexCount;
    const uint32_t added = std::min(received - simulatedIndexCount, room) / 3 * 3;
    for (uint32_t k = 0; k < added; ++k) {
        const uint16_t s = simulatedIndices[simulatedIndexCount + k];
        int32_t drawn = firstRenderVertexOf(s);
        uint16_t ancestor = s;
        // Parents come before their copies, so the walk ends; the bound guards a damaged buffer.
        for (size_t hops = 0; drawn < 0 && ancestor < parentIndices.size() && hops < parentIndices.size();
             ++hops) {
            const uint16_t parent = parentIndices[ancestor];
            if (parent == ancestor) {
                break;
            }
            ancestor = parent;
            const int32_t source = firstRenderVertexOf(ancestor);
            if (source >= 0) {
                drawn = renderVertexFor(s, renderSourceOf(static_cast<uint16_t>(source)));
            }
        }
        renderIndices[renderIndexCount + k] = static_cast<uint16_t>(drawn >= 0 ? drawn : 0);
    }
    renderIndexCount += added;
    simulatedIndexCount = received;
}

uint16_t ClothComponent::renderSourceOf(uint16_t renderVertex) const {
    const size_t meshVertices = vertexRemap.size() - tornRenderSources.size();
    if (renderVertex < meshVertices) {
        return renderVertex;
    }
    const size_t torn = renderVertex - meshVertices;
    return torn < tornRenderSources.size() ? tornRenderSources[torn] : 0;
}

int32_t ClothComponent::renderVertexFor(uint16_t s, uint16_t source) {
    const size_t meshVertices = vertexRemap.size() - tornRenderSources.size();
    if (source < meshVertices && vertexRemap[source] == s) {
        return source;
    }
    for (size_t k = 0; k < tornRenderSources.size(); ++k) {
        if (tornRenderSources[k] == source && vertexRemap[meshVertices + k] == s) {
            return static_cast<int32_t>(meshVertices + k);
        }
    }
    const uint32_t made = static_cast<uint32_t>(vertexRemap.size());
    if (made >= renderPositions.size() && !growRenderArrays(made + 1)) {
        return -1;
    }
    vertexRemap.pushBack(s);
    tornRenderSources.pushBack(source);
    const auto inherit = [made, source](auto& attribute) {
        if (made < attribute.size() && source < attribute.size()) {
            attribute[made] = attribute[source];
        }
    };
    inherit(uv0);
    inherit(uv1);
    inherit(colors);
    inherit(tangents);
    renderVertexCount = made + 1;
    return static_cast<int32_t>(made);
}

// A seam running through torn vertices can need more render vertices than the head-room made at creation;
// the render arrays (and the attribute arrays beside them) then grow, never past what 16-bit indices name.
bool ClothComponent::growRenderArrays(uint32_t wanted) {
    if (wanted > kClothMaxVertices) {
        return false;
    }
    const size_t old = renderPositions.size();
    const size_t grown = std::min<size_t>(kClothMaxVertices, std::max<size_t>(wanted, old + old / 2));
    const auto grow = [old, grown](auto& array) {
        if (array.size() == old) {
            array.resize(grown);
        }
    };
    grow(uv0);
    grow(uv1);
    grow(colors);
    grow(tangents);
    renderPositions.resize(grown);
    renderNormals.resize(grown);
    return true;
}

} // namespace vireo

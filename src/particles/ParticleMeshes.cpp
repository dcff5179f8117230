/*
 * Turns particles into triangles on the CPU. A mesh is first reduced to a checked 16-bit triangle
 * list; at draw time a particle picks its mesh from its random seed and gets its own transformed
 * copy of the vertices. drawMeshParticles measures a run of particles, locks a buffer chunk of
 * that size, fills it and draws it, then goes on with the next run. The measuring and filling
 * passes share no list: they agree because both derive the mesh from the same seed and skip the
 * same particles. One vertex layout serves all meshes of a draw, so different meshes can share a
 * chunk.
 */
#include "particles/ParticleMeshes.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/VertexChannels.h"
#include "gfx/mesh/Mesh.h"
#include "math/Quaternion.h"
#include "particles/ParticleStore.h"
#include "particles/ParticleVertices.h"
#include "particles/modules/RangeValues.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

bool buildParticleMeshIndices(const Mesh& mesh, DynamicArray<uint16_t>& indices) {
    indices.clear();
    const uint32_t vertexCount = mesh.getVertexCount();
    if (mesh.getChannelBegin(kVertexChannelPosition).pointer == nullptr ||
        vertexCount > kParticleMeshBatchMaxVertices) {
        return false;
    }
    if (mesh.getSubMeshCount() == 0) {
        return true;
    }
    const int32_t topology = mesh.subMeshes[0].topology;
    // True with an empty list is not a failure: the mesh keeps its place among the choices, and
    // particles that pick it are skipped when drawing.
    if (topology != kMeshTopologyTriangles && topology != kMeshTopologyTriangleStrip) {
        return true;
    }
    std::vector<uint32_t> triangles;
    mesh.appendSubMeshTriangles(triangles, 0);
    // The limit is tested on the full triangle list, before triangles with damaged indices are
    // dropped, so those still count towards it.
    if (triangles.size() > kParticleMeshBatchMaxIndices) {
        return false;
    }
    indices.reserve(triangles.size());
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        // A damaged index would read past the mesh's vertices when the copies are written.
        if (triangles[t] >= vertexCount || triangles[t + 1] >= vertexCount ||
            triangles[t + 2] >= vertexCount) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            // The cast loses nothing: the index is below vertexCount, which is at most 65536, so
            // the largest value is 65535.
            indices.pushBack(static_cast<uint16_t>(triangles[t + static_cast<size_t>(k)]));
        }
    }
    return true;
}

// The result depends on the seed and the count alone, so repeated calls for one particle agree.
// With 4 meshes, r = 0.6 lies between 0.5 and 0.75 and gives 2; r = 0.25 fits both 0 and 1, and
// the lower one wins because it is tested first.
int32_t chooseParticleMesh(uint32_t seed, int32_t meshCount) {
    const float r = particleRandom(seed, kParticleMeshRandomSalt);
    const auto m = static_cast<float>(meshCount);
    for (int32_t i = 0; i < meshCount; ++i) {
        if (static_cast<float>(i) / m <= r && r <= static_cast<float>(i + 1) / m) {
            return i;
        }
    }
    return -1;
}

namespace {

// Where each channel of the batch's interleaved vertex lies (-1: absent), and the stride.
struct MeshVertexLayout {
    uint32_t mask = 0;
    int32_t offsets[kVertexChannelCount] = {-1, -1, -1, -1, -1, -1};
    uint32_t stride = 0;

    // Channels are packed in ascending channel number, each starting at the stride reached so far.
    // The same mask goes to getChunk, so the buffer has to agree with this order and these sizes.
    explicit MeshVertexLayout(uint32_t channelMask) : mask(channelMask) {
        for (int channel = 0; channel < kVertexChannelCount; ++channel) {
            if ((mask & (1u << channel)) != 0) {
                offsets[channel] = static_cast<int32_t>(stride);
                stride += static_cast<uint32_t>(vertexChannelByteSize(channel));
            }
        }
    }
};

// Position, colour and texture coordinate always; normals when a mesh has them, and tangents (with normals)
// when a mesh has them.
uint32_t meshBatchChannelMask(const ParticleMeshEntry* meshes, int32_t meshCount) {
    uint32_t mask =
        (1u << kVertexChannelPosition) | (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0);
    // The mask is the union over all meshes because one batch may mix their copies. A mesh that
    // lacks a channel another one brings in gets a fill value in meshWriteCopy.
    for (int32_t i = 0; i < meshCount; ++i) {
        const uint32_t has = meshes[i].mesh->getChannelMask();
        if ((has & (1u << kVertexChannelTangent)) != 0) {
            mask |= (1u << kVertexChannelTangent) | (1u << kVertexChannelNormal);
        } else if ((has & (1u << kVertexChannelNormal)) != 0) {
            mask |= 1u << kVertexChannelNormal;
        }
    }
    return mask;
}

// The particle's placement: the full transform into view space and the rotation into world space.
struct MeshParticlePlacement {
    Matrix4x4 toView;
    Matrix4x4 rotation;
};

MeshParticlePlacement meshPlaceParticle(const Matrix4x4& viewModel, const Matrix4x4& model,
                                        const ParticleStore& store, const ParticleRenderValues& values,
                                        size_t i) {
    Vector3 axis = store.hasRotationAxes != 0 ? store.rotationAxes[i] : kParticleDefaultRotationAxis;
    const float lengthSquared = sqrLengthVector3(axis);
    // Normalising keeps the quaternion below at unit length; the threshold keeps a zero or tiny
    // axis out of the division.
    axis = lengthSquared > kParticleMeshAxisEpsilon ? axis / std::sqrt(lengthSquared)
                                                    : kParticleDefaultRotationAxis;
    // A quaternion holds half the angle: a rotation of pi about (0, 0, 1) gives half = pi/2, s = 1
    // and q = (0, 0, 1, 0).
    const float half = 0.5f * store.rotations[i];
    const float s = std::sin(half);
    const Quaternion q{axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
    const float size = values.sizes[i];
    Matrix4x4 local;
    local.setTranslationRotationScale(store.positions[i], q, Vector3{size, size, size});
    MeshParticlePlacement placement;
    multiplyMatrix4x4(viewModel, local, placement.toView);
    Matrix4x4 turn;
    // The turn carries neither size nor position, so normals and tangents are not stretched by the
    // particle's size. It is combined with model, not viewModel, which leaves directions in world
    // space while positions go to view space.
    turn.setTranslationRotation(Vector3{0.0f, 0.0f, 0.0f}, q);
    multiplyMatrix4x4(model, turn, placement.rotation);
    return placement;
}

Vector3 meshReadVector3(const StridedChannel& channel, uint32_t v) {
    Vector3 out;
    // The channel is a byte pointer with a stride, so the value is copied out instead of being
    // read through a Vector3 pointer that might be misaligned.
    std::memcpy(&out, channel.pointer + static_cast<size_t>(v) * channel.stride, sizeof(Vector3));
    return out;
}

// (mesh channel + 1) x particle channel / 256 for each of the four bytes.
uint32_t meshTintColor(uint32_t meshColor, uint32_t particleColor) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t c = (meshColor >> shift) & 0xFFu;
        const uint32_t p = (particleColor >> shift) & 0xFFu;
        out |= (((c + 1u) * p) >> 8) << shift;
    }
    return out;
}

// One particle's copy of the mesh's vertices at destination.
void meshWriteCopy(const Mesh& mesh, const MeshVertexLayout& layout, const MeshParticlePlacement& placement,
                   uint32_t particleColor, uint8_t* destination) {
    const StridedChannel positions = mesh.getChannelBegin(kVertexChannelPosition);
    const StridedChannel normals = mesh.getChannelBegin(kVertexChannelNormal);
    const StridedChannel colors = mesh.getChannelBegin(kVertexChannelColor);
    const StridedChannel uvs = mesh.getChannelBegin(kVertexChannelTexCoord0);
    const StridedChannel tangents = mesh.getChannelBegin(kVertexChannelTangent);
    const uint32_t count = mesh.getVertexCount();
    for (uint32_t v = 0; v < count; ++v) {
        uint8_t* out = destination + static_cast<size_t>(v) * layout.stride;
        const Vector3 position = placement.toView.multiplyPoint3(meshReadVector3(positions, v));
        std::memcpy(out + layout.offsets[kVertexChannelPosition], &position, sizeof(Vector3));
        if (layout.offsets[kVertexChannelNormal] >= 0) {
            // The layout may have normals only because another mesh of the draw does; a zero
            // normal then fills the space, so that no stale buffer contents remain there.
            const Vector3 normal = normals.pointer != nullptr
                                       ? placement.rotation.multiplyVector3(meshReadVector3(normals, v))
                                       : Vector3{0.0f, 0.0f, 0.0f};
            std::memcpy(out + layout.offsets[kVertexChannelNormal], &normal, sizeof(Vector3));
        }
        // White is the neutral mesh colour, so a mesh without colours shows the particle's colour
        // unchanged.
        uint32_t meshColor = 0xFFFFFFFFu;
        if (colors.pointer != nullptr) {
            std::memcpy(&meshColor, colors.pointer + static_cast<size_t>(v) * colors.stride,
                        sizeof(uint32_t));
        }
        const uint32_t color = meshTintColor(meshColor, particleColor);
        std::memcpy(out + layout.offsets[kVertexChannelColor], &color, sizeof(uint32_t));
        float uv[2] = {0.0f, 0.0f};
        if (uvs.pointer != nullptr) {
            std::memcpy(uv, uvs.pointer + static_cast<size_t>(v) * uvs.stride, sizeof(uv));
        }
        std::memcpy(out + layout.offsets[kVertexChannelTexCoord0], uv, sizeof(uv));
        if (layout.offsets[kVertexChannelTangent] >= 0) {
            float tangent[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            if (tangents.pointer != nullptr) {
                std::memcpy(tangent, tangents.pointer + static_cast<size_t>(v) * tangents.stride,
                            sizeof(tangent));
                // Only x, y and z turn with the particle. The fourth component is copied as it is,
                // or stays 1 when the mesh has no tangents.
                const Vector3 turned =
                    placement.rotation.multiplyVector3(Vector3{tangent[0], tangent[1], tangent[2]});
                tangent[0] = turned.x;
                tangent[1] = turned.y;
                tangent[2] = turned.z;
            }
            std::memcpy(out + layout.offsets[kVertexChannelTangent], tangent, sizeof(tangent));
        }
    }
}

// The particles from first that one batch takes: each adds its mesh's vertices and indices, and a
// particle whose mesh would pass either limit starts the next batch (so no index wraps past 16 bits).
size_t meshBatchEnd(const ParticleMeshEntry* meshes, int32_t meshCount, const ParticleStore& store,
                    size_t first, uint32_t& vertexCount, uint32_t& indexCount) {
    vertexCount = 0;
    indexCount = 0;
    size_t end = first;
    for (; end < store.size(); ++end) {
        const int32_t slot = chooseParticleMesh(store.randomSeeds[end], meshCount);
        if (slot < 0 || meshes[slot].indexCount == 0) {
            // A skipped particle adds nothing but still falls inside the batch's range, so the
            // filling loop has to skip it too.
            continue;
        }
        const uint32_t v = meshes[slot].mesh->getVertexCount();
        const uint32_t n = meshes[slot].indexCount;
        // Both limits are tested before the particle is added. With a mesh of 1000 vertices and
        // 3000 indices, ten copies make 30000 indices; an eleventh would make 33000, over 32000,
        // so end stays on it and the next batch begins there.
        if (vertexCount + v > kParticleMeshBatchMaxVertices ||
            indexCount + n > kParticleMeshBatchMaxIndices) {
            break;
        }
        vertexCount += v;
        indexCount += n;
    }
    return end;
}

} // namespace

void drawMeshParticles(const ParticleDrawParameters& parameters, const ParticleMeshEntry* meshes,
                       int32_t meshCount, const Matrix4x4& model, const ParticleStore& store,
                       const ParticleRenderValues& values, const VertexInputBindings& channels) {
    GraphicsDevice* device = getGraphicsDevice();
    DynamicVertexBuffer* buffer = device != nullptr ? device->getDynamicVertexBuffer() : nullptr;
    if (meshCount <= 0 || buffer == nullptr) {
        return;
    }
    Matrix4x4 viewModel;
    multiplyMatrix4x4(parameters.view, model, viewModel);
    const MeshVertexLayout layout(meshBatchChannelMask(meshes, meshCount));
    Matrix4x4 identity;
    identity.setIdentity();
    for (size_t first = 0; first < store.size();) {
        uint32_t vertexCount = 0;
        uint32_t indexCount = 0;
        const size_t end = meshBatchEnd(meshes, meshCount, store, first, vertexCount, indexCount);
        if (vertexCount == 0) {
            // Nothing to draw up to end; a first particle whose mesh alone passes a limit is passed over.
            first = end > first ? end : first + 1;
            continue;
        }
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        if (!buffer->getChunk(layout.mask, vertexCount, indexCount, kParticleMeshTopology, &vertices,
                              &indices)) {
            return;
        }
        uint32_t base = 0;
        uint32_t written = 0;
        for (size_t i = first; i < end; ++i) {
            // This choice and skip must match meshBatchEnd exactly, because the chunk was sized
            // from its counts: one copy more would write past the locked memory.
            const int32_t slot = chooseParticleMesh(store.randomSeeds[i], meshCount);
            if (slot < 0 || meshes[slot].indexCount == 0) {
                continue;
            }
            const ParticleMeshEntry& entry = meshes[slot];
            const MeshParticlePlacement placement = meshPlaceParticle(viewModel, model, store, values, i);
            meshWriteCopy(*entry.mesh, layout, placement, values.colors[i],
                          static_cast<uint8_t*>(vertices) + static_cast<size_t>(base) * layout.stride);
            for (uint32_t k = 0; k < entry.indexCount; ++k) {
                // Indices are shifted to this copy's first vertex: after one 24-vertex copy, base
                // is 24 and index 5 becomes 29. The batch's vertex limit keeps the sum within 16
                // bits.
                indices[written + k] = static_cast<uint16_t>(entry.indices[k] + base);
            }
            base += entry.mesh->getVertexCount();
            written += entry.indexCount;
        }
        buffer->releaseChunk(vertexCount, indexCount);
        // Both matrices are kept by value, so they can be put back after the identity matrices
        // have replaced them on the device.
        const Matrix4x4 view = *device->getViewMatrix();
        const Matrix4x4 world = *device->getWorldMatrix();
        // The vertices are in view space already.
        device->setWorldMatrix(identity);
        device->setViewMatrix(identity);
        buffer->drawChunk(channels);
        device->setViewMatrix(view);
        device->setWorldMatrix(world);
        first = end;
    }
}

} // namespace vireo

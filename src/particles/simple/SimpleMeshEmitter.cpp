#include "particles/simple/SimpleMeshEmitter.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

Vector3 meshEmitterRotate(const ColumnMatrix3x3& m, const Vector3& v) {
    Vector3 out;
    m.multiplyVector3(out, v);
    return out;
}

Vector3 meshEmitterNormalizedOrZero(const Vector3& v) {
    const float length = lengthVector3(v);
    return length > 1.0e-5f ? v / length : Vector3{0.0f, 0.0f, 0.0f};
}

// A channel of three or more 32-bit floats per vertex, or none.
StridedChannel meshFloat3Channel(const Mesh& mesh, int channel) {
    const VertexChannelDesc& desc = mesh.vertexData.channels[channel];
    if (desc.dimension < 3 || desc.format != 0) {
        return StridedChannel{};
    }
    return mesh.getChannelBegin(channel);
}

Vector3 readFloat3(const StridedChannel& channel, uint32_t vertex) {
    Vector3 v;
    std::memcpy(&v, channel.pointer + static_cast<size_t>(vertex) * channel.stride, sizeof(Vector3));
    return v;
}

// The mesh link of an entity hands its mesh to the entity's mesh emitter.
void giveLinkedMeshToEmitter(Entity& entity, ObjectReference reference) {
    if (auto* emitter =
            static_cast<SimpleMeshEmitter*>(entity.findComponentDerivedFrom(SimpleMeshEmitter::kClassId))) {
        emitter->setMesh(reference);
    }
}

bool isDegenerateTriangle(uint16_t a, uint16_t b, uint16_t c) {
    return a == b || b == c || a == c;
}

} // namespace

// The emitter's frame for this emission: its rotation M, its scale S with the rotation taken out, the
// normal matrix (inverse transpose of M S), the base velocity and the frame's delta time.
struct SimpleMeshEmitter::Frame {
    const Vector3& velocity;
    const ColumnMatrix3x3& rotation;
    ColumnMatrix3x3 scale;
    ColumnMatrix3x3 normalMatrix;
    float dt;
};

// What the emission reads of the mesh: vertex count, positions, normals (may be absent) and the indices
// of sub-mesh 0 that the index buffer holds.
struct SimpleMeshEmitter::Surface {
    uint32_t vertexCount = 0;
    StridedChannel positions;
    StridedChannel normals;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    int32_t topology = kMeshTopologyTriangles;
    // The triangle mode has a whole triangle to draw from.
    bool hasTriangle = false;
};

Object* SimpleMeshEmitter::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(SimpleMeshEmitter, label, label, mode);
}

void SimpleMeshEmitter::reset() {
    SimpleParticleEmitter::reset();
    interpolateTriangles = 0;
    sequentialVertices = 0;
    minNormalSpeed = 0.0f;
    maxNormalSpeed = 0.0f;
}

Mesh* SimpleMeshEmitter::getMesh() const {
    return resolveStored<Mesh>(mesh, this, "mesh");
}

void SimpleMeshEmitter::initializeNewParticles(DynamicArray<SimpleParticle>& array, const Vector3& velocity,
                                               const ColumnMatrix3x3& rotation, size_t first) {
    Frame frame{velocity, rotation, {}, {}, 0.0f};
    frame.scale.setIdentity();
    Transform* transform =
        getEntity() != nullptr ? static_cast<Transform*>(getEntity()->getTransform()) : nullptr;
    if (transform != nullptr) {
        frame.scale = transform->getWorldScaleAndShear();
    }
    frame.normalMatrix = rotation;
    frame.normalMatrix.multiplyInPlace(frame.scale);
    frame.normalMatrix.invertTranspose();
    TimeManager* time = getTimeManager();
    frame.dt = time != nullptr ? time->getDeltaTime() : 0.0f;

    Surface surface;
    const Mesh* source = getMesh();
    bool usable = false;
    if (source != nullptr && source->getSubMeshCount() > 0) {
        surface.indices = source->getSubMeshIndexData(0);
        surface.indexCount = source->getSubMeshIndexCountInBuffer(0);
        surface.topology = source->subMeshes[0].topology;
        surface.vertexCount = source->getVertexCount();
        surface.positions = meshFloat3Channel(*source, kVertexChannelPosition);
        surface.normals = meshFloat3Channel(*source, kVertexChannelNormal);
        usable = surface.indices != nullptr && surface.indexCount > 0 && source->vertexData.data != nullptr &&
                 (surface.vertexCount == 0 || surface.positions.pointer != nullptr);
    }
    if (usable && sequentialVertices == 0 && interpolateTriangles != 0) {
        if (surface.topology == kMeshTopologyTriangles) {
            surface.hasTriangle = surface.indexCount >= 3;
        } else if (surface.topology == kMeshTopologyTriangleStrip) {
            for (uint32_t k = 2; k < surface.indexCount && !surface.hasTriangle; ++k) {
                surface.hasTriangle =
                    !isDegenerateTriangle(surface.indices[k - 2], surface.indices[k - 1], surface.indices[k]);
            }
        } else {
            // Other topologies have no triangles to draw from: the new records stay as they are.
            return;
        }
        // A list or strip without a whole triangle emits from the emitter, as a mesh that cannot be used.
        usable = surface.hasTriangle;
    }
    if (!usable) {
        for (size_t i = first; i < array.size(); ++i) {
            initializeFromOrigin(array[i], frame);
            state.grow(array[i].position);
        }
        return;
    }
    const uint32_t vertexCount = surface.vertexCount;
    for (size_t i = first; i < array.size(); ++i) {
        SimpleParticle& p = array[i];
        if (sequentialVertices != 0) {
            if (vertexCount == 0) {
                return;
            }
            if (nextVertex < 0 || static_cast<uint32_t>(nextVertex) >= vertexCount) {
                nextVertex = 0;
            }
            initializeFromVertex(p, frame, surface, static_cast<uint32_t>(nextVertex));
            nextVertex = static_cast<uint32_t>(nextVertex) + 1 >= vertexCount ? 0 : nextVertex + 1;
        } else if (interpolateTriangles != 0) {
            if (surface.topology == kMeshTopologyTriangles) {
                initializeFromTriangleList(p, frame, surface);
            } else {
                initializeFromTriangleStrip(p, frame, surface);
            }
        } else {
            if (vertexCount == 0) {
                return;
            }
            const auto vertex =
                static_cast<uint32_t>(getMeshEmitterRandom().rangeInt(0, static_cast<int32_t>(vertexCount)));
            initializeFromVertex(p, frame, surface, vertex);
        }
        state.grow(p.position);
    }
}

void SimpleMeshEmitter::initializeFromOrigin(SimpleParticle& p, const Frame& frame) {
    initializeLifetime(getMeshEmitterRandom(), p, frame.dt);
    placeOnSurface(p, frame, Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f});
}

void SimpleMeshEmitter::initializeFromVertex(SimpleParticle& p, const Frame& frame, const Surface& surface,
                                             uint32_t vertex) {
    initializeLifetime(getMeshEmitterRandom(), p, frame.dt);
    const Vector3 normal =
        surface.normals.pointer != nullptr ? readFloat3(surface.normals, vertex) : Vector3{0.0f, 0.0f, 0.0f};
    placeOnSurface(p, frame, readFloat3(surface.positions, vertex), normal);
}

void SimpleMeshEmitter::initializeFromTriangleList(SimpleParticle& p, const Frame& frame,
                                                   const Surface& surface) {
    initializeLifetime(getMeshEmitterRandom(), p, frame.dt);
    const auto triangleCount = static_cast<int32_t>(surface.indexCount / 3);
    const auto t = static_cast<uint32_t>(getMeshEmitterRandom().rangeInt(0, triangleCount));
    initializeFromTriangle(p, frame, surface, surface.indices[3 * t], surface.indices[3 * t + 1],
                           surface.indices[3 * t + 2]);
}

void SimpleMeshEmitter::initializeFromTriangleStrip(SimpleParticle& p, const Frame& frame,
                                                    const Surface& surface) {
    RandomGenerator& g = getMeshEmitterRandom();
    initializeLifetime(g, p, frame.dt);
    const uint16_t* idx = surface.indices;
    const auto count = static_cast<int32_t>(surface.indexCount);
    const auto degenerate = [idx](int32_t k) { return isDegenerateTriangle(idx[k - 2], idx[k - 1], idx[k]); };
    // A degenerate triangle draws a new place and walks forward from it to the next whole triangle; a walk
    // that reaches the strip's end draws again. The strip holds a whole triangle (checked before), so the
    // search ends.
    int32_t k = g.rangeInt(2, count);
    while (degenerate(k)) {
        do {
            k = g.rangeInt(2, count);
            while (k < count && degenerate(k)) {
                ++k;
            }
        } while (k >= count);
    }
    initializeFromTriangle(p, frame, surface, idx[k - 2], idx[k - 1], idx[k]);
}

// After the triangle is chosen: the barycentric weights, then the point and normal there. A triangle
// naming a vertex the mesh lacks places the particle at the emitter.
void SimpleMeshEmitter::initializeFromTriangle(SimpleParticle& p, const Frame& frame, const Surface& surface,
                                               uint32_t i0, uint32_t i1, uint32_t i2) {
    const Vector3 w = getMeshEmitterRandom().inTriangle();
    Vector3 point{0.0f, 0.0f, 0.0f};
    Vector3 normal{0.0f, 0.0f, 0.0f};
    if (i0 < surface.vertexCount && i1 < surface.vertexCount && i2 < surface.vertexCount) {
        point = readFloat3(surface.positions, i0) * w.x + readFloat3(surface.positions, i1) * w.y +
                readFloat3(surface.positions, i2) * w.z;
        if (surface.normals.pointer != nullptr) {
            normal = readFloat3(surface.normals, i0) * w.x + readFloat3(surface.normals, i1) * w.y +
                     readFloat3(surface.normals, i2) * w.z;
        }
    }
    placeOnSurface(p, frame, point, normal);
}

// The draws after the lifetime (and the shape's own draws): the time offset and travel along the frame,
// the mesh point scaled and turned into place, the speed along the normal (zero normal: no speed), then
// the random velocity, the spin, the colour and the size.
void SimpleMeshEmitter::placeOnSurface(SimpleParticle& p, const Frame& frame, const Vector3& point,
                                       const Vector3& normal) {
    RandomGenerator& g = getMeshEmitterRandom();
    const Vector3 offset = meshEmitterRotate(frame.scale, point);
    const Vector3 n = meshEmitterNormalizedOrZero(meshEmitterRotate(frame.normalMatrix, normal));
    placeAlongFrame(g, p, frame.velocity, frame.dt);
    p.position = p.position + meshEmitterRotate(frame.rotation, offset);
    const float speed = g.rangeFloat(maxNormalSpeed, minNormalSpeed);
    p.velocity = frame.velocity + n * speed;
    addRandomVelocity(g, p, frame.rotation);
    drawSpin(g, p);
    p.color = ColorRGBA32{255, 255, 255, 255};
    p.size = g.rangeFloat(maxSize, minSize);
}

template <typename Kind> void SimpleMeshEmitter::transfer(Kind& kind) {
    transferEmitterFields(kind);
    kind.transfer(interpolateTriangles, "interpolateTriangles", 0);
    kind.transfer(sequentialVertices, "sequentialVertices", 0);
    kind.align();
    kind.transfer(minNormalSpeed, "minNormalSpeed", 0);
    kind.transfer(maxNormalSpeed, "maxNormalSpeed", 0);
    transferObjectReferenceField(kind, mesh, "mesh", "ObjectReference<Mesh>", 0);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SimpleMeshEmitter, SimpleMeshEmitter::kClassName);

void registerSimpleMeshEmitterClass() {
    registerSimpleParticleEmitterBaseClass();
    addClassRecord(SimpleMeshEmitter::kClassId, SimpleParticleEmitter::kClassId,
                   SimpleMeshEmitter::kClassName, static_cast<int32_t>(sizeof(SimpleMeshEmitter)),
                   &SimpleMeshEmitter::create, false);
    setMeshLinkMeshListener(giveLinkedMeshToEmitter);
}

} // namespace vireo

#pragma once
// SimpleMeshEmitter (class 87): the older emitter that places new particles on a mesh, at its vertices
// (drawn at random or visited in index order) or at random points of the triangles of its first sub-mesh,
// and can push them along the interpolated surface normal. Timing and counts belong to the emitter base;
// every draw comes from the mesh emitter's own generator (seed 4).
//
// Stored layout after the emitter base: interpolateTriangles, sequentialVertices (bytes), align,
// minNormalSpeed, maxNormalSpeed (f32), mesh (reference to a Mesh).
//
// A damaged mesh never reads past its data: index counts are taken as far as the index buffer holds them,
// a triangle naming a vertex the mesh lacks, a triangle list or strip without a whole triangle, and a
// position channel that is not three floats all place particles at the emitter as a mesh that cannot be
// used does.

#include "core/objects/ObjectReference.h"
#include "particles/simple/SimpleParticleEmitter.h"

namespace vireo {

class Mesh;

class SimpleMeshEmitter : public SimpleParticleEmitter {
public:
    static constexpr int32_t kClassId = 87;
    static constexpr char kClassName[] = "SimpleMeshEmitter";

    SimpleMeshEmitter(MemoryLabel label, ObjectCreationMode mode) : SimpleParticleEmitter(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);
    void reset() override;

    void setMesh(ObjectReference reference) { mesh = reference; }
    Mesh* getMesh() const;

    void initializeNewParticles(DynamicArray<SimpleParticle>& array, const Vector3& velocity,
                                const ColumnMatrix3x3& rotation, size_t first) override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    uint8_t interpolateTriangles = 0;
    uint8_t sequentialVertices = 0;
    float minNormalSpeed = 0.0f;
    float maxNormalSpeed = 0.0f;
    // The next vertex of the sequential mode (not stored).
    int32_t nextVertex = 0;
    ObjectReference mesh;

private:
    struct Frame;
    struct Surface;
    void initializeFromOrigin(SimpleParticle& p, const Frame& frame);
    void initializeFromVertex(SimpleParticle& p, const Frame& frame, const Surface& surface, uint32_t vertex);
    void placeOnSurface(SimpleParticle& p, const Frame& frame, const Vector3& point, const Vector3& normal);
    void initializeFromTriangleList(SimpleParticle& p, const Frame& frame, const Surface& surface);
    void initializeFromTriangleStrip(SimpleParticle& p, const Frame& frame, const Surface& surface);
    void initializeFromTriangle(SimpleParticle& p, const Frame& frame, const Surface& surface, uint32_t i0,
                                uint32_t i1, uint32_t i2);
};

void registerSimpleMeshEmitterClass();

} // namespace vireo

#pragma once
// Mesh-mode particles: each particle drawn as a copy of one of up to four meshes, placed at the particle,
// turned by its rotation about its rotation axis and scaled by its size, its vertex colours tinted by the
// particle's colour. The copies are written in view space into the device's dynamic vertex buffer in
// batches whose 16-bit indices all address their own batch's vertices.

#include "core/containers/DynamicArray.h"
#include "math/Matrix4x4.h"

#include <cstdint>

namespace vireo {

class Mesh;
class ParticleStore;
struct ParticleDrawParameters;
struct ParticleRenderValues;
struct VertexInputBindings;

// The salt of a particle's random number that picks its mesh.
inline constexpr uint32_t kParticleMeshRandomSalt = 0x43ADB1A1u;
// A batch holds at most this many vertices (so its last index, one less, fits 16 bits) and indices.
inline constexpr uint32_t kParticleMeshBatchMaxVertices = 65536;
inline constexpr uint32_t kParticleMeshBatchMaxIndices = 32000;
// A rotation axis whose squared length is below this turns about the default axis instead.
inline constexpr float kParticleMeshAxisEpsilon = 1.0e-10f;
// The dynamic vertex buffer's indexed triangle lists.
inline constexpr uint32_t kParticleMeshTopology = 0;

// One mesh a particle may be drawn as, with its triangle list (indices below its vertex count).
struct ParticleMeshEntry {
    const Mesh* mesh = nullptr;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
};

// The first sub-mesh's triangles as 16-bit indices: a list as it is, a strip as a list without degenerate
// triangles, any other topology none. Triangles that name a vertex the mesh does not have are left out.
// False, with no indices, when particles cannot be drawn as this mesh: it has no positions, or more
// vertices or indices than one batch holds.
bool buildParticleMeshIndices(const Mesh& mesh, DynamicArray<uint16_t>& indices);

// The mesh of a particle among meshCount: the first i with i / m <= r <= (i + 1) / m for the particle's
// random number r (-1 when none matches or there are no meshes).
int32_t chooseParticleMesh(uint32_t seed, int32_t meshCount);

// Draws every particle of the store as its chosen mesh. model takes the particles' space to the world;
// the vertices are written through view x model into view space and drawn with identity view and world
// matrices. A batch whose lock fails ends the draw.
void drawMeshParticles(const ParticleDrawParameters& parameters, const ParticleMeshEntry* meshes,
                       int32_t meshCount, const Matrix4x4& model, const ParticleStore& store,
                       const ParticleRenderValues& values, const VertexInputBindings& channels);

} // namespace vireo

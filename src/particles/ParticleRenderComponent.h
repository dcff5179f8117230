#pragma once
// ParticleRenderComponent (class 199): the renderer of the particle system on its entity and of every
// system in the entity's transform children that has no renderer of its own. The scene culls it by the
// systems' bounds; each draw gathers the particles (local-space systems brought into world space), applies
// the draw-time modules to their colours and sizes, optionally sorts them and writes camera-facing quads
// into the device's dynamic vertex buffer (ParticleVertices.h), or in mesh mode copies of up to four cached
// meshes (ParticleMeshes.h). Renderers sharing a pass are merged into batches of at most kParticleQuadChunk
// particles under one lock of the buffer.
//
// Stored layout after the renderer's fields: renderMode (i32), maxScreenSize, cameraVelocityScale,
// velocityScale, lengthScale, reservedScale, normalDirection (f32 each), sortMode (i32), the four mesh
// references.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "gfx/mesh/Mesh.h"
#include "math/Bounds.h"
#include "math/VertexInputBindings.h"
#include "particles/ParticleVertices.h"
#include "render/RenderBatch.h"
#include "render/Renderer.h"

#include <cstdint>

namespace vireo {

class ParticleStore;
class ParticleSystemComponent;

inline constexpr float kParticleDefaultMaxScreenSize = 0.5f;
inline constexpr float kParticleDefaultLengthScale = 2.0f;
inline constexpr int32_t kParticleMeshSlots = 4;

class ParticleRenderComponent : public Renderer {
public:
    static constexpr int32_t kClassId = 199;
    static constexpr char kClassName[] = "ParticleRenderComponent";

    ParticleRenderComponent(MemoryLabel label, ObjectCreationMode mode);
    // Leaves the user lists of the cached meshes.
    ~ParticleRenderComponent() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    void reset() override;
    // The renderer's repair, then maxScreenSize at least 0 and normalDirection in [0, 1].
    void validate() override;
    // Drawable only while the entity has a particle system; the bounds are taken again and the meshes
    // cached.
    void awake(int32_t mode) override;
    // Every slot whose reference resolves to a mesh caches it with its triangle list and joins its user
    // list; other slots are left empty.
    void cacheMeshes();
    // The slots that cache the mesh let it go (it is being unloaded or destroyed).
    void onMeshDestroyed(const Mesh* mesh);
    // The slot caches its mesh's triangles again (the mesh's data changed); a mesh that particles can no
    // longer be drawn as leaves the slot.
    void recacheMeshSlot(int32_t slot);
    void onEntityChanged();

    // The renderer's visibility steps, then the entity's particle system is told (a procedural system is
    // dropped while unseen and catches up when seen again).
    void onEnterView() override;
    void onLeaveView() override;

    // localBounds from the systems' bounds (combineRenderBounds), then the world box through the transform.
    void updateWorldBounds() override;
    void drawSubMesh(int32_t subMeshIndex) override;
    // Draws this renderer's particles with the pass's channels; into vertexMemory when a batch locked the
    // buffer for them (which then holds 4 vertices per counted particle).
    void render(const VertexInputBindings& channels);
    void buildRenderData(ParticleSystemComponent& system, const VertexInputBindings& channels,
                         void* vertexMemory, uint32_t particleCount);
    // The particle system on the entity, or null.
    ParticleSystemComponent* getParticleSystem() const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    int32_t renderMode = kRenderBillboard;
    int32_t sortMode = kSortNone;
    float maxScreenSize = kParticleDefaultMaxScreenSize;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = kParticleDefaultLengthScale;
    float reservedScale = 0.0f;
    float normalDirection = 1.0f;
    ObjectReference meshes[kParticleMeshSlots];
    Mesh* cachedMeshes[kParticleMeshSlots] = {};
    MeshUserNode meshUserNodes[kParticleMeshSlots];
    DynamicArray<uint16_t> meshIndices[kParticleMeshSlots];
    // The vertex count each slot's triangles were checked against.
    uint32_t meshVertexCounts[kParticleMeshSlots] = {};
};

// Particles drawn for system: its own and, recursively, those of child systems without a renderer of their
// own (a non-root system with its own renderer counts 0).
uint32_t countRenderParticles(ParticleSystemComponent& system, bool isRoot);
// Appends the drawn particles to destination from count, in world space, with their render values.
void gatherRenderParticles(size_t& count, ParticleStore& destination, ParticleRenderValues& values,
                           ParticleSystemComponent& system, bool isRoot, bool withAxes);
// Colours and sizes of particles [begin, end) of store after the draw-time modules of system, in the
// device's colour order; the tile animation's frame positions.
void computeRenderValues(ParticleSystemComponent& system, const ParticleStore& store,
                         ParticleRenderValues& values, size_t begin, size_t end);
// Rotation axes on both stores of the system and of the child systems a renderer of it draws.
void enableRotationAxesForMeshes(ParticleSystemComponent& system, bool isRoot);
// The systems' bounds in the renderer's space.
void combineRenderBounds(ParticleSystemComponent& system, const Matrix4x4& worldToRenderer, MinMaxBox& box,
                         bool isRoot);

// The batched draw of particle renderers that share a pass (mesh-mode renderers draw alone).
void drawParticleRendererBatch(const BatchRecord* records, int32_t count, const VertexInputBindings& pass);

void registerParticleRenderComponentClass();
void registerParticleRenderComponentCallbacks();

} // namespace vireo

#pragma once
// ShapeModule: where a new particle starts and in which direction it leaves: a sphere, a hemisphere, the
// base disc, rim or volume of a cone, a box, or the vertices, edges or triangles of a mesh. The start
// values gave each new particle its position at the emitter and a velocity whose length is its start
// speed; the module adds the shape's offset to the position and turns the velocity into the shape's
// direction. It keeps flat caches of the mesh it emits from (vertices, and triangles sorted by descending
// area), contributes its shape to the estimated bounds, and owns the generator of all its samples.
//
// Stored layout (version 2): the module base, shapeType (i32), radius, angle, length (f32), the box size
// as three f32, meshEmitMode (i32), mesh (object reference), randomDirection (bool), then alignment to 4.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "gfx/mesh/Mesh.h"
#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "particles/modules/ParticleModule.h"
#include "particles/modules/RandomGenerator.h"

#include <cstdint>

namespace vireo {

struct ParticleSystemSettings;
struct ParticleSystemState;
class ParticleStore;
class ParticleSystemComponent;

enum ShapeType : int32_t {
    kShapeSphere = 0,
    kShapeSphereShell = 1,
    kShapeHemisphere = 2,
    kShapeHemisphereShell = 3,
    kShapeCone = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeShell = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeShell = 9,
};

enum MeshEmitMode : int32_t {
    kMeshEmitVertex = 0,
    kMeshEmitEdge = 1,
    kMeshEmitTriangle = 2,
};

inline constexpr int32_t kShapeTransferVersion = 2;
inline constexpr float kShapeDefaultAngle = 25.0f;
inline constexpr float kShapeDefaultLength = 5.0f;
inline constexpr float kShapeMaxConeAngle = 90.0f;
// A radius not above the threshold is replaced by the minimum radius.
inline constexpr float kShapeRadiusThreshold = 1.0e-4f;
inline constexpr float kShapeMinRadius = 0.01f;
// The box's emission direction.
inline constexpr Vector3 kShapeEmissionAxis = {0.0f, 0.0f, 1.0f};
// The factor that folds samples of the lower half sphere into the upper half.
inline constexpr float kShapeHemisphereFlip = -1.0f;
// Bytes of a colour per unit.
inline constexpr float kShapeColorByteScale = 255.0f;
// The direction a zero two-dimensional vector normalises to.
inline constexpr Vector2 kShapeFallbackDirection2D = {1.0f, 0.0f};
// The direction boxes of the bounds estimate.
inline constexpr float kShapeFullDirectionExtent = 1.0f;
inline constexpr float kShapeHemisphereDirectionLow = -1.0f;
inline constexpr float kShapeConeBoundsFloor = 0.0f;
// Lengths (and squared lengths of the axis products) not above this count as zero.
inline constexpr float kShapeDirectionEpsilon = 1.0e-6f;

struct ShapeMeshVertex {
    Vector3 position;
    Vector3 normal;
    uint32_t color;
};

struct ShapeMeshTriangle {
    float area;
    uint16_t indices[3];
};

// What ShapeModule::emit works on: the particles of store from first to its end, placed in frame.
struct ShapeEmitArgs {
    const ParticleSystemSettings* settings;
    const ParticleSystemState* state;
    ParticleStore* store;
    Matrix4x4 frame;
    size_t first;
};

class ShapeModule : public ParticleModule {
public:
    ShapeModule();
    // Leaves the mesh's user list.
    ~ShapeModule() override;

    void emit(const ShapeEmitArgs& args);
    // Applies one sample: the direction (a random one when randomise is set) turns the particle's start
    // speed into its velocity through the frame's rotation; the position gains the scaled and rotated
    // offset; with rotation axes the axis follows the direction.
    void placeParticle(const Matrix4x4& frame, const Vector3& scale, ParticleStore& store, size_t index,
                       Vector3 position, Vector3 direction, bool randomise);
    // The same, then the particle's colour multiplied by the sampled colour per channel.
    void placeParticleWithColor(const Matrix4x4& frame, const Vector3& scale, ParticleStore& store,
                                size_t index, const Vector3& position, const Vector3& direction,
                                bool randomise, uint32_t color);
    // Resolves the mesh, joins its user list (its messages reach the owner component), rebuilds the caches
    // and seeds the generator.
    void awake(ParticleSystemComponent* ownerComponent, const ParticleSystemSettings& settings);
    void seedRandom(const ParticleSystemSettings& settings);
    // Rebuilds both caches from the resolved mesh. The caller makes sure no update job emits meanwhile.
    void rebuildMeshCache();
    void forgetMesh() { resolvedMesh = nullptr; }
    // Sets box to the shape's extent at scale, widened by the travel of directions at speeds u0 and u1.
    void computeBounds(MinMaxBox& box, const Vector3& scale, float u0, float u1) const;
    // The post-read clamps.
    void validate();

    template <typename Kind> void transfer(Kind& kind);

    int32_t shapeType = kShapeCone;
    float radius = 1.0f;
    float angle = kShapeDefaultAngle;
    float length = kShapeDefaultLength;
    Vector3 boxSize{1.0f, 1.0f, 1.0f};
    int32_t meshEmitMode = kMeshEmitVertex;
    ObjectReference mesh;
    Mesh* resolvedMesh = nullptr;
    DynamicArray<ShapeMeshVertex> vertexCache;
    DynamicArray<ShapeMeshTriangle> triangleCache;
    float meshArea = 0.0f;
    MeshUserNode meshUserNode;
    ParticleSystemComponent* owner = nullptr;
    bool randomDirection = false;
    RandomGenerator random;

private:
    void emitMesh(const ShapeEmitArgs& args);
    bool readMeshTriangles();
    void readMeshVertices();
};

} // namespace vireo

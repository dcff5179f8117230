#pragma once
// The records of the cloth simulator: the particle (a fixed 128-byte layout that users read with that
// stride), the constraint record of an edge or a tetrahedron, the cloth and particle flag words, the split
// record and the user's receive-buffer records, pins and force weights.
//
// The particle's held shape is a pointer: on this 64-bit build it takes the eight bytes from offset 88,
// the word that the 32-bit layout kept spare at 92 included, so every other offset stays as designed.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

class ShapeCore;

// ---- kinds ----
inline constexpr uint32_t kClothKindCloth = 1;
inline constexpr uint32_t kClothKindSoftBody = 2;

// ---- cloth flags (CoreCloth::flags) ----
inline constexpr uint32_t kClothPressure = 0x1;
inline constexpr uint32_t kClothStatic = 0x2;
inline constexpr uint32_t kClothNoShapeCollision = 0x4;
inline constexpr uint32_t kClothSelfCollision = 0x8;
inline constexpr uint32_t kClothVisualize = 0x10;
inline constexpr uint32_t kClothGravity = 0x20;
inline constexpr uint32_t kClothBending = 0x40;
inline constexpr uint32_t kClothAngleBending = 0x80;
inline constexpr uint32_t kClothDamping = 0x100;
inline constexpr uint32_t kClothTwoWayContacts = 0x200;
inline constexpr uint32_t kClothTearable = 0x1000;
inline constexpr uint32_t kClothRefused = 0x2000;
inline constexpr uint32_t kClothCentreOfMassDamping = 0x4000;
inline constexpr uint32_t kClothValidBounds = 0x8000;
inline constexpr uint32_t kClothIgnoreShapeMotion = 0x20000;
inline constexpr uint32_t kClothDragWithAttachments = 0x40000;
inline constexpr uint32_t kClothTethers = 0x100000;
inline constexpr uint32_t kClothShapeMatching = 0x200000;

// ---- particle flags (ClothParticle::flags) ----
inline constexpr uint32_t kParticleHeld = 0x1;
inline constexpr uint32_t kParticleHeldRigidly = 0x2;
inline constexpr uint32_t kParticleInContact = 0x4;
inline constexpr uint32_t kParticleTearPreferred = 0x8;
inline constexpr uint32_t kParticleSlow = 0x20;
inline constexpr uint32_t kParticleTearable = 0x80;
inline constexpr uint32_t kParticleHoldTearable = 0x100;
inline constexpr uint32_t kParticleNoBending = 0x200;
inline constexpr uint32_t kParticleRemoved = 0x400;
inline constexpr uint32_t kParticlePinned = 0x800;
inline constexpr uint32_t kParticleSplitFailed = 0x1000;
inline constexpr uint32_t kParticleYielding = 0x2000;
// The particle bits a cooked mesh's vertex flags decide.
inline constexpr uint32_t kParticleMeshOwnedFlags = kParticleHeld | kParticleTearable | kParticleYielding;

// ---- constraint flags ----
inline constexpr uint32_t kEdgeMainInactive = 0x1;
inline constexpr uint32_t kEdgeCopyInactive = 0x2;
inline constexpr uint32_t kEdgeBendingInactive = 0x4;
inline constexpr uint32_t kEdgeAllInactive = 0x7;
inline constexpr uint32_t kTetraDead = 0x1;
inline constexpr uint32_t kTetraAllCornersRemoved = 0x2;

// ---- shape and actor flag bits the cloth reads ----
inline constexpr uint32_t kShapeFlagClothDrain = 0x8000;       // a cloth particle entering it is removed
inline constexpr uint32_t kShapeFlagSoftBodyDrain = 0x40000;   // a soft-body particle entering it is removed
inline constexpr uint32_t kShapeFlagClothTwoWay = 0x20000;     // cloth contacts push the shape's body
inline constexpr uint32_t kShapeFlagSoftBodyTwoWay = 0x100000; // soft-body contacts push the shape's body
inline constexpr uint32_t kShapeFlagNoClothCollision = 0x10000;
inline constexpr uint32_t kShapeFlagNoSoftBodyCollision = 0x80000;

struct ClothParticle {
    Vector3 position;
    uint32_t reserved12;
    Vector3 velocity;
    float contactPlaneOffset;
    Vector3 predictedPosition;
    float inverseMass;
    // The hold point in the held shape's frame, a world point without a shape, or a contact's debug colour.
    Vector3 attachPosition;
    uint32_t flags;
    Vector3 impulse;
    Vector3 contactNormal;
    ShapeCore* heldShape;
    Vector3 normal;
    uint32_t reserved108;
    Vector3 restPosition;
    uint32_t reserved124;
};
static_assert(sizeof(ClothParticle) == 128, "users read particles with a 128-byte stride");
static_assert(offsetof(ClothParticle, velocity) == 16 && offsetof(ClothParticle, predictedPosition) == 32 &&
                  offsetof(ClothParticle, attachPosition) == 48 && offsetof(ClothParticle, impulse) == 64 &&
                  offsetof(ClothParticle, heldShape) == 88 && offsetof(ClothParticle, normal) == 96 &&
                  offsetof(ClothParticle, restPosition) == 112,
              "the particle's field offsets are part of the interface");

inline constexpr uint32_t kClothParticleStride = 128;

// One edge (cloth) or one tetrahedron (soft body); sixteen words.
struct ClothConstraint {
    uint32_t vertexA; // corner 0
    uint32_t vertexB; // corner 1
    int32_t wingC;    // corner 2
    int32_t wingD;    // corner 3; -1 on a border edge
    int32_t copyA;    // the edge's second copy after a tear, -1 when none
    int32_t copyB;
    uint32_t flags;
    uint32_t reserved8;
    // Edge: rest length, wing rest distance, rest bend. Tetrahedron: the six edge rest lengths, then the
    // rest volume.
    float values[7];
    uint32_t reserved16;

    uint32_t corner(uint32_t i) const {
        return i == 0 ? vertexA : i == 1 ? vertexB : i == 2 ? uint32_t(wingC) : uint32_t(wingD);
    }
    void setCorner(uint32_t i, uint32_t v) {
        if (i == 0) {
            vertexA = v;
        } else if (i == 1) {
            vertexB = v;
        } else if (i == 2) {
            wingC = int32_t(v);
        } else {
            wingD = int32_t(v);
        }
    }
    float& restLength() { return values[0]; }
    float restLength() const { return values[0]; }
    float& wingRestDistance() { return values[1]; }
    float& restBend() { return values[2]; }
    float& restVolume() { return values[6]; }
    float restVolume() const { return values[6]; }
};
static_assert(sizeof(ClothConstraint) == 64, "a constraint record is sixteen words");

// The corner pairs of a tetrahedron's six edges, in stored order.
inline constexpr uint32_t kTetraEdgeCorners[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
// The corners of a tetrahedron's four faces.
inline constexpr uint32_t kTetraFaceCorners[4][3] = {{2, 1, 0}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};

// A cut between two primitives (12 bytes as the user reads it).
struct ClothSplitRecord {
    uint32_t primitiveA;
    uint32_t primitiveB;
    uint8_t sideA;
    uint8_t sideB;
    uint16_t reserved;
};
static_assert(sizeof(ClothSplitRecord) == 12, "split records are written 12 bytes apart");

// ClothReceiveBuffers::flags: indices and parent indices are written as 16-bit values.
inline constexpr uint32_t kReceiveSixteenBitIndices = 0x1;
// The dirty flags publication writes.
inline constexpr uint32_t kClothDirtyPositions = 0x1;
inline constexpr uint32_t kClothDirtyNormals = 0x2;
inline constexpr uint32_t kClothDirtyIndices = 0x4;
inline constexpr uint32_t kClothDirtyParents = 0x8;

struct ClothReceiveBuffers {
    float* positions = nullptr;
    float* normals = nullptr;
    uint32_t positionStride = 0;
    uint32_t normalStride = 0;
    uint32_t maxVertices = 0;
    uint32_t* vertexCountOut = nullptr;
    void* indices = nullptr;
    uint32_t indexStride = 0;
    uint32_t maxIndices = 0;
    uint32_t* indexCountOut = nullptr;
    void* parentIndices = nullptr;
    uint32_t parentIndexStride = 0;
    uint32_t maxParentIndices = 0;
    uint32_t* parentIndexCountOut = nullptr;
    uint32_t* dirtyFlagsOut = nullptr;
    uint32_t flags = 0;
    uint32_t reserved = 0;

    // The count outputs are given exactly with their buffers, and every given buffer has a stride.
    bool isValid() const;
};

struct ClothSplitRecordBuffer {
    uint32_t maxRecords = 0;
    uint32_t* recordCountOut = nullptr;
    ClothSplitRecord* records = nullptr;
    uint32_t recordStride = 0;

    bool isValid() const;
};

struct ClothPin {
    uint32_t particle;
    float releaseTime;
};

struct ClothForceWeight {
    int32_t particle;
    float weight;
};

// One bucketed particle of the self-collision pass.
struct SelfCollisionEntry {
    uint32_t particle;
    Vector3 velocity;
    Vector3 position;
    Vector3 restPosition;
    float inverseMass;
    uint16_t flags;
};

} // namespace vireo::physicssdk

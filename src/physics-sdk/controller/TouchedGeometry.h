#pragma once
// The records of a controller's touched-geometry cache: everything a controller could touch, copied into
// compact records before it sweeps. Positions are floats relative to each record's double-precision
// offset (the centre of the box the record was gathered for), so the float sweeps stay precise far from
// the origin. The records follow one another in one stream and are walked by the size of each kind.

#include "physics-sdk/controller/ControllerTypes.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

// The kind word of a touched record.
using TouchedKind = uint32_t;
inline constexpr TouchedKind kTouchedUserBox = 0;     // another box controller
inline constexpr TouchedKind kTouchedUserCapsule = 1; // another capsule controller
inline constexpr TouchedKind kTouchedMesh = 2;        // a run of world triangles
inline constexpr TouchedKind kTouchedBox = 3;
inline constexpr TouchedKind kTouchedSphere = 4;
inline constexpr TouchedKind kTouchedCapsule = 5;
inline constexpr TouchedKind kTouchedKindCount = 6;

// The head of every record: its kind, its user (the other controller's core for the user records, the
// shape for the others) and its offset.
struct TouchedRecord {
    TouchedKind kind;
    uint32_t reserved;
    void* user;
    ExtendedVector3 offset;
};

struct TouchedUserBox {
    TouchedRecord head;
    ExtendedBox box; // absolute
};

struct TouchedUserCapsule {
    TouchedRecord head;
    ExtendedVector3 start, end; // absolute
    float radius;
    uint32_t reserved;
};

struct TouchedMesh {
    TouchedRecord head;
    uint32_t triangleCount;
    uint32_t firstTriangle;     // index into the world triangles
    uint32_t firstEdgeTriangle; // 0 without the edge-triangle array
    uint32_t firstFlag;
};

struct TouchedBox {
    TouchedRecord head;
    Vector3 centre; // relative to the offset
    Vector3 extents;
    Matrix3x3 rotation;
};

struct TouchedSphere {
    TouchedRecord head;
    Vector3 centre; // relative to the offset
    float radius;
};

struct TouchedCapsule {
    TouchedRecord head;
    Vector3 start, end; // relative to the offset
    float radius;
};

// The bytes a record of the kind takes in the stream (a multiple of 8, so every record stays aligned).
size_t touchedRecordSize(TouchedKind kind);

} // namespace vireo::physicssdk

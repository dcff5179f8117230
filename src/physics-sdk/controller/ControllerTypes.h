#pragma once
// The value types of the character controllers: double-precision positions and boxes (controllers keep
// their positions in doubles; what reaches the scene is converted to floats), the descriptors controllers
// are created from, the collision flags a move answers and the report interface that receives its hits.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class Controller;
class PhysicsShape;

struct ExtendedVector3 {
    double x, y, z;

    double operator[](uint32_t i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& at(uint32_t i) { return i == 0 ? x : (i == 1 ? y : z); }
    Vector3 toFloats() const {
        return Vector3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }
    ExtendedVector3 plus(const Vector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    ExtendedVector3 plus(const ExtendedVector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    ExtendedVector3 minus(const ExtendedVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    // this - v, converted to floats (positions relative to a cache offset).
    Vector3 relativeTo(const ExtendedVector3& v) const {
        return Vector3{static_cast<float>(x - v.x), static_cast<float>(y - v.y), static_cast<float>(z - v.z)};
    }
    double length() const;
};

struct ExtendedBox {
    ExtendedVector3 minimum, maximum;

    ExtendedVector3 centre() const {
        return {(minimum.x + maximum.x) * 0.5, (minimum.y + maximum.y) * 0.5, (minimum.z + maximum.z) * 0.5};
    }
    MinMaxBox toFloats() const {
        MinMaxBox out;
        out.minimum = minimum.toFloats();
        out.maximum = maximum.toFloats();
        return out;
    }
    // On every axis the minimum is not above the other's and the other's maximum not above this one's.
    bool contains(const ExtendedBox& other) const;
    // Touching counts as overlapping.
    bool overlaps(const ExtendedBox& other) const;
};

// The corners of the empty box (of an emptied touched-geometry cache): no box lies inside it.
inline constexpr double kEmptyBoxMinimum = 1.0e30;
inline constexpr double kEmptyBoxMaximum = -1.0e30;
inline ExtendedBox emptyExtendedBox() {
    return ExtendedBox{{kEmptyBoxMinimum, kEmptyBoxMinimum, kEmptyBoxMinimum},
                       {kEmptyBoxMaximum, kEmptyBoxMaximum, kEmptyBoxMaximum}};
}

// Controller kinds (ControllerDescriptor::kind and ControllerCore::kind).
inline constexpr uint32_t kControllerKindBox = 0;
inline constexpr uint32_t kControllerKindCapsule = 1;
// The kind of a core whose box or capsule constructor has not run.
inline constexpr uint32_t kControllerKindUnset = 0x7FFFFFFF;

// How other controllers treat a controller as an obstacle.
using ControllerInteraction = uint32_t;
inline constexpr ControllerInteraction kInteractionInclude = 0;  // always an obstacle
inline constexpr ControllerInteraction kInteractionExclude = 1;  // never an obstacle
inline constexpr ControllerInteraction kInteractionUseGroup = 2; // when its shape's group is active

// The collision flags a move writes: which passes collided.
inline constexpr uint32_t kCollisionSides = 1;
inline constexpr uint32_t kCollisionUp = 2;
inline constexpr uint32_t kCollisionDown = 4;

// The climbing modes of a capsule controller (values below kClimbingModeCount are accepted).
inline constexpr uint32_t kClimbingModeCount = 2;

// What one sweep of a move hit in the scene.
struct ShapeHitReport {
    Controller* controller;
    PhysicsShape* shape;
    ExtendedVector3 worldPosition;
    Vector3 worldNormal;
    Vector3 direction; // the sweep's unit direction
    float length;      // the sweep's length
};

// Another controller one sweep of a move hit.
struct ControllerHitReport {
    Controller* controller;
    Controller* other;
};

// Receives the hits of each move; supplied by the user through the descriptor.
class ControllerReport {
public:
    virtual ~ControllerReport() = default;
    virtual void onShapeHit(const ShapeHitReport& hit) = 0;
    virtual void onControllerHit(const ControllerHitReport& hit) = 0;
};

// Filled by the caller and read once at creation. The box and capsule descriptors below add their sizes.
class ControllerDescriptor {
public:
    virtual ~ControllerDescriptor() = default;
    // Whether the descriptor may be used: a known kind, up axis 0-2, finite position, slope limit in [0, 1],
    // skin width and step offset finite and not negative, and the kind's own sizes.
    virtual bool isValid() const;

    uint32_t kind = kControllerKindBox;
    ExtendedVector3 position{0.0, 0.0, 0.0};
    uint32_t upAxis = 1;
    float slopeLimit = 0.707f; // the cosine of the steepest slope to stand on; 0 switches slope checks off
    float skinWidth = 0.1f;
    float stepOffset = 0.5f;
    ControllerReport* report = nullptr;
    ControllerInteraction interactionMode = kInteractionInclude;
    void* userData = nullptr;

protected:
    explicit ControllerDescriptor(uint32_t descriptorKind) : kind(descriptorKind) {}
};

class BoxControllerDescriptor final : public ControllerDescriptor {
public:
    BoxControllerDescriptor() : ControllerDescriptor(kControllerKindBox) {}
    // The common rules and half extents finite and above 0.
    bool isValid() const override;

    Vector3 extents{0.5f, 1.0f, 0.5f};
};

class CapsuleControllerDescriptor final : public ControllerDescriptor {
public:
    CapsuleControllerDescriptor() : ControllerDescriptor(kControllerKindCapsule) {}
    // The common rules, radius finite and above 0, height finite and not negative, a known climbing mode.
    bool isValid() const override;

    float radius = 0.5f;
    float height = 1.0f; // the length of the capsule's inner segment
    uint32_t climbingMode = 0;
};

} // namespace vireo::physicssdk

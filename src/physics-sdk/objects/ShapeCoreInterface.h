#pragma once
// The operations the shape objects forward to their simulation-side shape core: the common values (kind,
// flags in two words, group, pose, material, contact tolerance, filter mask, auxiliary word, swept mesh),
// the queries, and each primitive kind's size. Every value a setter stores is returned unchanged by the
// matching getter; the core runs no checks the object layer relies on. The actor core creates the core,
// owns it and releases it (the shape never does). An actor with two or more shapes holds them in a compound
// core: the kind kShapeOwnerOnly, a core that only owns its member cores.

#include "physics-sdk/public/PhysicsShape.h"

#include <cstdint>

namespace vireo::physicssdk {

class HeightfieldShape;
class ShapeObject;

// Receives the triangle indices a core's triangle-overlap query reports, in batches.
class TriangleIndexCollector {
public:
    virtual ~TriangleIndexCollector() = default;
    virtual void collect(uint32_t count, const uint32_t* indices) = 0;
};

class ShapeCoreInterface {
public:
    virtual ~ShapeCoreInterface() = default;
    virtual int32_t getKind() const = 0;
    virtual void getWorldBounds(MinMaxBox& out) const = 0;
    // The first flag word holds every flag but kShapeFlagSecondWord, the second that one.
    virtual uint32_t getFlags() const = 0;
    virtual void setFlags(uint32_t flags) = 0;
    virtual uint32_t getFlags2() const = 0;
    virtual void setFlags2(uint32_t flags) = 0;
    virtual void setShapeGroup(uint16_t group) = 0;
    virtual uint16_t getShapeGroup() const = 0;
    // The stored pose: relative to the actor for a dynamic actor, the world pose for a static one.
    virtual void getPosition(Vector3& out) const = 0;
    virtual void getOrientation(Quaternion& out) const = 0;
    virtual void setPosition(const Vector3& position) = 0;
    virtual void setOrientation(const Quaternion& orientation) = 0;
    virtual void setPose(const Vector3& position, const Quaternion& orientation) = 0;
    virtual void getWorldSphere(Sphere& out) const = 0;
    virtual void setMaterialIndex(uint16_t index) = 0;
    virtual uint16_t getMaterialIndex() const = 0;
    virtual void setContactTolerance(float tolerance) = 0;
    virtual float getContactTolerance() const = 0;
    virtual void setFilterMask(const uint32_t* mask) = 0;
    virtual void getFilterMask(uint32_t* out) const = 0;
    virtual void setAuxiliaryWord(uint32_t word) = 0;
    virtual uint32_t getAuxiliaryWord() const = 0;
    virtual bool raycast(const PhysicsRay& ray, float maximumDistance, uint32_t hintFlags,
                         ShapeRaycastHit& hit, bool firstHit) const = 0;
    virtual bool testSphereOverlap(const Sphere& sphere) const = 0;
    virtual bool testBoxOverlap(const OrientedBox& box) const = 0;
    virtual bool testCapsuleOverlap(const Segment& segment, float radius) const = 0;
    virtual bool testBoundsOverlap(const MinMaxBox& bounds) const = 0;
    virtual void setSweptMesh(SweptMeshInternal* mesh) = 0;
    virtual SweptMeshInternal* getSweptMesh() const = 0;
    // Whether the shape goes into the overlap registries of the force-field shape groups it meets: only a
    // candidate that is not excluded does. Cores that answer one key share one entry of a registry (the
    // scene gives the shapes of one actor one key).
    virtual bool isOverlapCandidate() const = 0;
    virtual bool isOverlapExcluded() const = 0;
    virtual uint32_t getOverlapKey() const = 0;

    // ---- the primitive kinds' sizes (each kind's core answers only its own) ----
    virtual void setRadius(float) {}
    virtual float getRadius() const { return 0.0f; }
    virtual void setHeight(float) {}
    virtual float getHeight() const { return 0.0f; }
    virtual uint32_t getCapsuleFlags() const { return 0; }
    virtual void getWorldCapsule(Capsule& out) const { out = Capsule{}; }
    virtual void setDimensions(const Vector3&) {}
    virtual void getDimensions(Vector3& out) const { out.setZero(); }
    // The plane as its normal and the negated distance.
    virtual void setPlane(const Vector3&, float) {}
    virtual void getPlane(Vector3& normal, float& negatedDistance) const {
        normal.setZero();
        negatedDistance = 0.0f;
    }
    // The heightfield kind's simulation shape, which its shape object reads and sets; null for the others.
    virtual HeightfieldShape* heightfieldCore() const { return nullptr; }
    // The mesh kinds' triangle-overlap query; false for the others.
    virtual bool overlapTriangles(const MinMaxBox&, uint32_t, TriangleIndexCollector&) { return false; }
    // ---- the mesh kinds' values (kept as given; the other kinds answer null and 0) ----
    // The application's mesh object the shape was made with, its flag word and mode word.
    virtual void* getMeshObject() const { return nullptr; }
    virtual uint32_t getMeshFlags() const { return 0; }
    virtual uint32_t getMeshMode() const { return 0; }
    virtual void setMeshParameter(uint32_t) {}
    virtual uint32_t getMeshParameter() const { return 0; }
    // A triangle mesh's stored triangle: its corners (in the world when worldSpace, turned by the shape's
    // rotation when useRotation), with edge normals and edge flags when asked; false past the triangles.
    virtual bool getMeshTriangle(uint32_t, Vector3 (&)[3], Vector3*, uint32_t*, bool, bool) const {
        return false;
    }

    // ---- what the actor core uses: the shape object, the actor's values, release ----
    // Frees the core the way its scene core made it; a member core leaves its compound.
    virtual void destroy() = 0;
    virtual ShapeObject* getObject() const = 0;
    // A single core's one-entry array of its object, or the compound's members' objects in member order.
    virtual ShapeObject* const* getObjectArray() const = 0;
    // The same shapes as the application sees them (their PhysicsShape interfaces).
    virtual PhysicsShape* const* getShapeArray() const = 0;
    virtual void setActorFlags(uint32_t flags) = 0;
    // The actor's group (the shape's own group is setShapeGroup).
    virtual void setGroup(uint16_t group) = 0;
    virtual void setBodyGroup(uint16_t group) = 0;
    virtual void setSharedWord(uint32_t word) = 0;
    virtual void refresh() = 0;
    // Marks the core as going away with its actor.
    virtual void markGoingWithActor() = 0;
    // The compound kind only: its member cores, and a member joining it.
    virtual uint32_t getCount() const { return 0; }
    virtual ShapeCoreInterface* const* getMembers() const { return nullptr; }
    virtual void addMember(ShapeCoreInterface*) {}
};

} // namespace vireo::physicssdk

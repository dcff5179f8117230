#pragma once
// The 2D polygon colliders. PlanarPolygonShapeBase (class 69, abstract) builds fixtures from closed paths:
// the paths are mapped into the carrying body's frame, tessellated together with the odd winding rule (so
// nested or overlapping paths make holes) and merged into convex pieces of at most 8 corners, and every
// piece that Box2D accepts becomes one fixture. PlanarPolygonCollider (class 60) keeps the stored paths
// and the ways to generate them (a regular polygon, a sprite's outline).
//
// Geometry Box2D cannot take is skipped without a report: a path with a non-finite or too distant point
// is dropped whole, pieces Box2D refuses are dropped one by one (shapeState partly refused), and nothing
// left leaves the collider without a fixture (shapeState refused).

#include "gfx/textures/PolygonPathList.h"
#include "math/Bounds.h"
#include "math/Vector.h"
#include "physics2d/PlanarColliderBase.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class b2PolygonShape;
class b2Shape;

namespace vireo {

class Sprite;

// Mapped points closer than this (squared) to the last kept one are dropped (Box2D welds them anyway).
inline constexpr float kPolygonMinPointDistanceSquared = 0.0025f * 0.0025f;
// A mapped point farther than this (squared) from the origin drops its path.
inline constexpr float kPolygonMaxPointDistanceSquared = 1.0e12f;
// The detail tolerance of a sprite outline fitted to the collider.
inline constexpr float kSpriteOutlineTolerance = 0.25f;
// The most corners of one convex piece (Box2D's polygon limit).
inline constexpr size_t kPolygonMaxPieceVertices = 8;
// The sides of a primitive from scripts: at least 3; the upper bound keeps the path's allocation sane.
inline constexpr int32_t kPolygonPrimitiveMinSides = 3;
inline constexpr int32_t kPolygonPrimitiveMaxSides = 4096;
// The most paths a script may ask of a polygon: each empty path is an array record, so the count sizes
// an allocation before any point is given.
inline constexpr int32_t kPolygonMaxScriptPathCount = 65536;

// The convex pieces of one build: polygon shapes from one allocation, and their pointers.
class PlanarPolygonPieces {
public:
    PlanarPolygonPieces() = default;
    ~PlanarPolygonPieces();
    PlanarPolygonPieces(const PlanarPolygonPieces&) = delete;
    PlanarPolygonPieces& operator=(const PlanarPolygonPieces&) = delete;

    // Room for count shapes; shapes constructed with add.
    void allocate(size_t count);
    b2PolygonShape* add();
    void release();
    size_t size() const { return shapes.size(); }
    const b2Shape* const* data() const { return shapes.data(); }

private:
    b2PolygonShape* block = nullptr;
    size_t capacity = 0;
    std::vector<const b2Shape*> shapes;
};

class PlanarPolygonShapeBase : public PlanarColliderBase {
public:
    static constexpr int32_t kClassId = 69;
    static constexpr char kClassName[] = "PlanarPolygonShapeBase";

    PlanarPolygonShapeBase(MemoryLabel label, ObjectCreationMode mode) : PlanarColliderBase(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    virtual const PolygonPathList& getPaths() const = 0;
    void createShapes(const PlanarRigidBody* excluded) override;
    // The pieces of the paths mapped through matrix; false when none was accepted.
    bool decomposePaths(const PolygonPathList& list, const Matrix4x4& matrix, PlanarPolygonPieces& pieces);
    // Maps the path into out (x, y pairs), dropping near-duplicates; 0 when a point is not finite or too far.
    static size_t mapPathPoints(const PolygonPathList::Path& path, const Matrix4x4& matrix, float* out);
    // Applies changed paths: the fixtures are rebuilt.
    void rebuild() { recreateShapes(true, nullptr); }
};

class PlanarPolygonCollider : public PlanarPolygonShapeBase {
public:
    static constexpr int32_t kClassId = 60;
    static constexpr char kClassName[] = "PlanarPolygonCollider";

    PlanarPolygonCollider(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    // The sprite's outline when it yields a path; otherwise a pentagon over the drawn bounds (a unit one
    // at the origin without them). The caller passes the sprite of the entity's sprite component.
    void fitToRendererBounds(Sprite* sprite, const CenterExtentBox* bounds);
    // A polygon added at run time fits itself to the sprite or the box its entity draws.
    void afterReset() override;
    const PolygonPathList& getPaths() const override { return paths; }
    PolygonPathList& editPaths() { return paths; }
    // One path of sides points: point k at (sin(k·2π/sides)·scale.x + offset.x, cos(k·2π/sides)·scale.y +
    // offset.y), clockwise from straight above the centre. No rebuild.
    void createPrimitive(int32_t sides, const Vector2& scale, const Vector2& offset);
    size_t getTotalPointCount() const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

private:
    PolygonPathList paths;
};

void registerPlanarPolygonColliderClasses();

} // namespace vireo

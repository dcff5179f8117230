/*
 * Turns closed 2D paths into Box2D polygon fixtures, and fills those paths from a regular polygon
 * or a sprite outline. Building runs one way: createShapes asks for the placement, decomposePaths
 * maps each path and has all of them tessellated together, and the accepted convex pieces go to
 * createFixtures. The pieces live in one raw block owned by a local holder that frees them when
 * the build ends. Editing the paths does not touch the fixtures until a rebuild runs.
 */
#include "physics2d/PlanarPolygonCollider.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/textures/Sprite.h"
#include "math/PolygonTessellator.h"
#include "physics2d/PlanarPhysicsConstants.h"
#include "physics2d/PlanarPointTransfers.h"

#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace vireo {

namespace {

// Part of the type tree and of converting reads, where fields are looked up by name, so renaming
// it changes the stored format.
constexpr char kPolygonPathsFieldName[] = "paths";
constexpr float kPolygonTwoPi = 6.28318530717958647692f;

Object* createPlanarPolygonColliderObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(PlanarPolygonCollider, label, label, mode);
}

float polygonDistanceSquared(const Vector2& a, const Vector2& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The piece's corners without those that lie on top of the previous one.
std::vector<Vector2> polygonGatherCorners(const std::vector<Vector2>& piece) {
    std::vector<Vector2> corners;
    // Each corner is measured against the last kept one, not against its direct neighbour. With
    // corners at x = 0, 0.002 and 0.004 and a limit of 0.0025, the second is dropped and the third
    // stays, being 0.004 from the first.
    for (const Vector2& corner : piece) {
        if (corners.empty() ||
            polygonDistanceSquared(corner, corners.back()) > kPolygonMinPointDistanceSquared) {
            corners.push_back(corner);
        }
    }
    return corners;
}

} // namespace

// ---- pieces ----

PlanarPolygonPieces::~PlanarPolygonPieces() {
    release();
}

void PlanarPolygonPieces::allocate(size_t count) {
    // Frees an earlier build first, so one holder can be reused. The new block is raw memory; add
    // constructs the shapes in it one at a time.
    release();
    block = static_cast<b2PolygonShape*>(VIREO_MALLOC_ALIGNED(
        kMemLabelPlanarPhysics, count * sizeof(b2PolygonShape), alignof(b2PolygonShape)));
    capacity = count;
}

b2PolygonShape* PlanarPolygonPieces::add() {
    // Null means the block is full. It never grows, because moving it would leave the pointers in
    // shapes dangling.
    if (shapes.size() >= capacity) {
        return nullptr;
    }
    b2PolygonShape* shape = new (block + shapes.size()) b2PolygonShape();
    shape->m_radius = b2_polygonRadius;
    shapes.push_back(shape);
    return shape;
}

void PlanarPolygonPieces::release() {
    // Placement new needs explicit destructor calls, and these must come before the block is
    // freed. Only the first shapes.size() slots were ever constructed.
    for (size_t i = 0; i < shapes.size(); ++i) {
        block[i].~b2PolygonShape();
    }
    shapes.clear();
    if (block != nullptr) {
        VIREO_FREE(kMemLabelPlanarPhysics, block);
    }
    block = nullptr;
    capacity = 0;
}

// ---- the shape base ----

size_t PlanarPolygonShapeBase::mapPathPoints(const PolygonPathList::Path& path, const Matrix4x4& m,
                                             float* out) {
    // The matrix is column-major with its translation in elements 12 to 14, and the points have z
    // = 0, so the third column drops out. The caller provides two floats in out for each path
    // point.
    size_t kept = 0;
    for (const Vector2& point : path) {
        const float x = m.m[0] * point.x + m.m[4] * point.y + m.m[12];
        const float y = m.m[1] * point.x + m.m[5] * point.y + m.m[13];
        const float z = m.m[2] * point.x + m.m[6] * point.y + m.m[14];
        // The depth z counts towards the distance although it is not written out. The negated
        // comparison also catches overflow: a finite x of 1e30 squares to infinity, which is not
        // within the limit.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) ||
            !(x * x + y * y + z * z <= kPolygonMaxPointDistanceSquared)) {
            return 0;
        }
        const Vector2 mapped{x, y};
        if (kept == 0 || polygonDistanceSquared(mapped, {out[2 * kept - 2], out[2 * kept - 1]}) >
                             kPolygonMinPointDistanceSquared) {
            out[2 * kept] = x;
            out[2 * kept + 1] = y;
            ++kept;
        }
    }
    return kept;
}

bool PlanarPolygonShapeBase::decomposePaths(const PolygonPathList& list, const Matrix4x4& matrix,
                                            PlanarPolygonPieces& pieces) {
    std::vector<std::vector<float>> mapped;
    std::vector<TessellationContour> contours;
    mapped.reserve(list.getPathCount());
    for (size_t i = 0; i < list.getPathCount(); ++i) {
        const PolygonPathList::Path& path = list.getPath(i);
        if (path.size() < 3) {
            continue;
        }
        // The contour borrows this buffer's address, so mapped has to stay alive until the
        // tessellation is done. The buffer is sized for the case that no point is dropped.
        mapped.emplace_back(path.size() * 2);
        const size_t count = mapPathPoints(path, matrix, mapped.back().data());
        contours.push_back({mapped.back().data(), count, 2 * sizeof(float)});
    }
    if (contours.empty()) {
        return false;
    }
    std::vector<std::vector<Vector2>> convex;
    if (!tessellateConvexPieces(contours, TessellationWinding::Odd, kPolygonMaxPieceVertices, convex) ||
        convex.empty()) {
        return false;
    }
    // One slot per convex piece is the upper bound. Refused pieces take no slot, so the accepted
    // ones stay packed and add cannot return null below.
    pieces.allocate(convex.size());
    for (const std::vector<Vector2>& piece : convex) {
        const std::vector<Vector2> corners = polygonGatherCorners(piece);
        const int32_t count = static_cast<int32_t>(corners.size());
        // Welding can leave fewer than three corners, as with a sliver whose ends coincide.
        // Checking before add keeps unusable shapes out of the list handed to createFixtures.
        if (count < 3 || !validatePolygon(corners.data(), count)) {
            setShapeState(kPlanarShapeStatePartlyRefused);
            continue;
        }
        b2Vec2 vertices[kPolygonMaxPieceVertices];
        for (int32_t k = 0; k < count; ++k) {
            vertices[k].Set(corners[k].x, corners[k].y);
        }
        pieces.add()->Set(vertices, count);
    }
    if (pieces.size() == 0) {
        pieces.release();
        return false;
    }
    return true;
}

void PlanarPolygonShapeBase::createShapes(const PlanarRigidBody* excluded) {
    if (!isEntityActive()) {
        return;
    }
    const PolygonPathList& paths = getPaths();
    if (paths.getPathCount() == 0 || paths.getPath(0).size() < 3) {
        return;
    }
    const PlanarShapePlacement placement = computeShapePlacement(excluded);
    // Box2D clones a shape into its fixture, so the pieces may go when this scope ends.
    PlanarPolygonPieces pieces;
    if (!decomposePaths(paths, placement.matrix, pieces)) {
        setShapeState(kPlanarShapeStateRefused);
        return;
    }
    b2FixtureDef def;
    createFixtures(def, placement.body, pieces.data(), pieces.size());
}

// ---- the collider ----

PlanarPolygonCollider::PlanarPolygonCollider(MemoryLabel label, ObjectCreationMode mode)
    : PlanarPolygonShapeBase(label, mode) {
    paths.setPathCount(0);
}

void PlanarPolygonCollider::reset() {
    PlanarPolygonShapeBase::reset();
    createPrimitive(5, {1.0f, 1.0f}, {0.0f, 0.0f});
}

void PlanarPolygonCollider::createPrimitive(int32_t sides, const Vector2& scale, const Vector2& offset) {
    // Zero or negative sides give an empty path, and the division by sides below is then never
    // reached.
    const size_t count = sides > 0 ? static_cast<size_t>(sides) : 0;
    std::vector<Vector2> points(count);
    for (size_t k = 0; k < count; ++k) {
        // With 4 sides, unit scale and no offset, the turns 0, π/2, π and 3π/2 give (0, 1), (1,
        // 0), (0, -1) and (-1, 0).
        const float turn = static_cast<float>(k) * kPolygonTwoPi / static_cast<float>(sides);
        points[k] = {std::sin(turn) * scale.x + offset.x, std::cos(turn) * scale.y + offset.y};
    }
    paths.setSinglePath(points.data(), points.size());
}

void PlanarPolygonCollider::afterReset() {
    CenterExtentBox storage;
    fitToRendererBounds(findDrawnSprite(), findDrawnBounds(storage));
}

void PlanarPolygonCollider::fitToRendererBounds(Sprite* sprite, const CenterExtentBox* bounds) {
    if (sprite != nullptr) {
        paths.setFromSpriteOutline(*sprite, {0.0f, 0.0f}, kSpriteOutlineTolerance, 200.0f, true);
        // An outline that gives no path falls through to the pentagon, so a fit does not leave the
        // collider empty.
        if (paths.getPathCount() > 0) {
            return;
        }
    }
    float size = 1.0f;
    Vector2 offset{0.0f, 0.0f};
    if (getEntity() != nullptr && bounds != nullptr) {
        // The larger half-extent serves both axes, which keeps the pentagon regular: an extent of
        // (2, 0.5) gives a radius of 2. The negated test replaces zero, negative and NaN sizes by
        // 1.
        size = std::max(bounds->extent.x, bounds->extent.y);
        if (!(size > 0.0f)) {
            size = 1.0f;
        }
        offset = {bounds->center.x, bounds->center.y};
    }
    createPrimitive(5, {size, size}, offset);
}

size_t PlanarPolygonCollider::getTotalPointCount() const {
    size_t total = 0;
    for (size_t i = 0; i < paths.getPathCount(); ++i) {
        total += paths.getPath(i).size();
    }
    return total;
}

template <typename Kind> void PlanarPolygonCollider::transfer(Kind& kind) {
    // The base fields come first in the stream; readers and writers share this order.
    PlanarColliderBase::transfer(kind);
    transferPlanarPathListField(kind, paths, kPolygonPathsFieldName);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PlanarPolygonCollider, PlanarPolygonCollider::kClassName);

void registerPlanarPolygonColliderClasses() {
    // The parent record has to exist before its children are added, and another registration may
    // already have added it.
    if (findClassRecord(PlanarColliderBase::kClassId) == nullptr) {
        registerPlanarColliderBaseClass();
    }
    addClassRecord(PlanarPolygonShapeBase::kClassId, PlanarColliderBase::kClassId,
                   PlanarPolygonShapeBase::kClassName, static_cast<int32_t>(sizeof(PlanarPolygonShapeBase)),
                   nullptr, true);
    addClassRecord(PlanarPolygonCollider::kClassId, PlanarPolygonShapeBase::kClassId,
                   PlanarPolygonCollider::kClassName, static_cast<int32_t>(sizeof(PlanarPolygonCollider)),
                   createPlanarPolygonColliderObject, false);
}

} // namespace vireo

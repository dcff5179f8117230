// The convex mesh builder: description check, hull, collision model, bounds, support map, lazy mass
// properties, scaling and the CVXM writer, in the order the loader reads the chunk back.
#include "physics-sdk/foundation/cooking/ConvexMeshBuilder.h"

#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsStream.h"
#include "physics-sdk/foundation/cooking/ConvexHullBuilder.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/foundation/cooking/MassProperties.h"
#include "physics-sdk/foundation/cooking/SupportMap.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// The collision model is first serialised into a scratch buffer whose first block has this many
// bytes. A larger model adds further blocks, so this is a starting size and not a limit.
constexpr uint32_t kConvexModelFirstBlock = 4096;
constexpr uint32_t kConvexPointBytes = 12;
constexpr uint32_t kConvexMinVertices = 3;
constexpr uint32_t kConvexMinTriangles = 2;
// The stride floors are three tightly packed indices, 3 * 2 or 3 * 4 bytes. A larger stride is
// accepted and leaves room for other data between triangles.
constexpr uint32_t kConvexMinTriangleStride16 = 6;
constexpr uint32_t kConvexMinTriangleStride32 = 12;
// At this limit the highest vertex index is 65534, which leaves the 16-bit value 65535 without a
// vertex.
constexpr uint32_t kConvexMax16BitVertices = 65535;

// Hands back the result of reportPhysicsError, so a failing step can report and return in one
// statement. The line comes from the caller's constant and not from __LINE__, so the reported
// number stays the same when code here moves.
bool convexBuildFailed(int32_t line, const char* what) {
    return reportPhysicsError(kPhysicsErrorInternal, __FILE__, line, nullptr, "convex mesh builder: %s",
                              what);
}

// Strips the caller's stride so that the hull builder gets consecutive 12-byte points. The result
// is null when the allocation fails; otherwise the caller owns it and releases it with
// physicsFree.
Vector3* convexPackPoints(const MeshDescription& description) {
    auto* points = static_cast<Vector3*>(
        physicsAllocate(sizeof(Vector3) * size_t(description.vertexCount), kPhysicsTagConvexPoints));
    if (points != nullptr) {
        copyStrided(description.points, points, description.vertexCount, kConvexPointBytes,
                    description.pointStride);
    }
    return points;
}

// Drops the stride and widens 16-bit indices, so the hull builder sees a single 32-bit layout.
// Ownership is as for convexPackPoints.
uint32_t* convexPackTriangles(const MeshDescription& description) {
    auto* triangles = static_cast<uint32_t*>(
        physicsAllocate(3 * sizeof(uint32_t) * size_t(description.triangleCount), kPhysicsTagConvexPoints));
    if (triangles == nullptr) {
        return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(description.triangles);
    const bool narrow = (description.flags & kMeshFlag16BitIndices) != 0;
    for (uint32_t t = 0; t < description.triangleCount; ++t) {
        // With a stride of 8, triangle 2 starts at byte 16 and its 16-bit corners lie at 16, 18
        // and 20. The indices are read with memcpy because the stride need not keep them aligned,
        // and the size_t product keeps large meshes from wrapping at 32 bits.
        const uint8_t* at = bytes + size_t(t) * description.triangleStride;
        for (uint32_t c = 0; c < 3; ++c) {
            if (narrow) {
                uint16_t index;
                std::memcpy(&index, at + 2 * c, 2);
                triangles[3 * t + c] = index;
            } else {
                std::memcpy(&triangles[3 * t + c], at + 4 * c, 4);
            }
        }
    }
    return triangles;
}

void convexScaleVector(Vector3& v, float factor) {
    v.scaleInPlace(factor);
}

} // namespace

// The packing helpers do not check counts, pointers or strides again, so a description has to pass
// here before it reaches them.
bool isValidConvexDescription(const MeshDescription& d) {
    if (d.vertexCount < kConvexMinVertices || d.points == nullptr || d.pointStride < kConvexPointBytes) {
        return false;
    }
    const bool narrow = (d.flags & kMeshFlag16BitIndices) != 0;
    if (narrow && d.vertexCount > kConvexMax16BitVertices) {
        return false;
    }
    // Points alone are enough only when a hull is asked for; the triangle count and stride are
    // then not looked at.
    if (d.triangles == nullptr) {
        return (d.flags & kConvexFlagComputeHull) != 0;
    }
    return d.triangleCount >= kConvexMinTriangles &&
           d.triangleStride >= (narrow ? kConvexMinTriangleStride16 : kConvexMinTriangleStride32);
}

// The bounds and the support map are taken from the hull, so the hull has to be built first. A
// failing step returns at once and does not undo the earlier ones, so after false the builder can
// hold a new hull beside older derived data.
bool ConvexMeshBuilder::loadDescriptor(const MeshDescription& description) {
    if (!isValidConvexDescription(description)) {
        return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, kConvexRefusedLine, nullptr,
                                  "convex mesh builder: the description is refused");
    }
    bool built = false;
    if (description.triangles != nullptr) {
        // When triangles and the compute flag are both given, the flag wins: the triangles are
        // ignored and the hull comes from the points.
        built = (description.flags & kConvexFlagComputeHull) != 0 ? buildHullFromDescriptorPoints(description)
                                                                  : buildHullFromDescriptorMesh(description);
    } else {
        Vector3* points = convexPackPoints(description);
        if (points == nullptr) {
            return false;
        }
        built = buildHullFromPoints(description.vertexCount, points, getCookingParams().hullInflation);
        physicsFree(points);
    }
    if (!built) {
        return false;
    }
    if (!buildCollisionTree()) {
        return false;
    }
    computeBounds();
    return buildSupportMap();
}

bool ConvexMeshBuilder::buildHullFromPoints(uint32_t count, const Vector3* points, float inflation) {
    ConvexHullBuilder builder(&hull);
    HullPointsDescription description;
    description.pointCount = count;
    description.points = points;
    // Copies the bit pattern of the float into the word; an assignment to an integer field would
    // convert the value and lose its fraction.
    std::memcpy(&description.unusedWord, &inflation, sizeof(inflation));
    description.orientTriangles = 1;
    description.buildPolygons = 1;
    if (!builder.buildFromPoints(description)) {
        return convexBuildFailed(kConvexHullFromPointsLine, "the hull of the points cannot be built");
    }
    return true;
}

bool ConvexMeshBuilder::buildHullFromDescriptorPoints(const MeshDescription& description) {
    // The flag is cleared before the first step that can fail and set again only after success, so
    // a failed build never leaves it set.
    flags &= ~kConvexMeshHullFromPoints;
    Vector3* points = convexPackPoints(description);
    if (points == nullptr) {
        return false;
    }
    const bool built = buildHullFromPoints(description.vertexCount, points, getCookingParams().hullInflation);
    physicsFree(points);
    if (!built) {
        return convexBuildFailed(kConvexHullFromDescriptionPointsLine,
                                 "the hull of the description's points cannot be built");
    }
    flags |= kConvexMeshHullFromPoints;
    return true;
}

bool ConvexMeshBuilder::buildHullFromDescriptorMesh(const MeshDescription& description) {
    flags &= ~kConvexMeshHullFromPoints;
    Vector3* points = convexPackPoints(description);
    uint32_t* triangles = convexPackTriangles(description);
    bool built = false;
    // Either allocation may have failed. Both cases fall through to the shared cleanup below,
    // which frees whichever array exists, and built stays false.
    if (points != nullptr && triangles != nullptr) {
        ConvexHullBuilder builder(&hull);
        if ((description.flags & kConvexFlagSaveOption) != 0) {
            builder.rawNormals = 1;
        }
        built = builder.buildFromMesh(description.vertexCount, points, description.triangleCount, triangles);
    }
    physicsFreeIfSet(points);
    physicsFreeIfSet(triangles);
    if (!built) {
        return convexBuildFailed(kConvexHullFromDescriptionMeshLine,
                                 "the hull of the description's mesh cannot be built");
    }
    return true;
}

// Also called by scale, so it has to cope with a model that already exists: the old one is
// released before the mesh view is bound again and a new one is built.
bool ConvexMeshBuilder::buildCollisionTree() {
    collisionModel.release();
    bindMeshView();
    collisionModel.bindMesh(&meshView);
    TreeBuildSettings settings;
    settings.mesh = &meshView;
    settings.variantLean = 1;
    // The quantised variant is chosen when the cooking flag is 0; any other value turns it off.
    settings.variantQuantised = getCookingParams().flag == 0 ? 1 : 0;
    if (!collisionModel.build(settings)) {
        return convexBuildFailed(kConvexModelBuildLine, "the collision model cannot be built");
    }
    return true;
}

void ConvexMeshBuilder::computeBounds() {
    computePointBounds(bounds.minimum, bounds.maximum, hull.vertexCount, hull.vertices);
    const Vector3& top = bounds.maximum;
    // The tolerance follows the largest coordinate of the upper corner, not the box's size: a
    // maximum of (2, 5, 3) gives 5 * kToleranceFactor. scale repeats this formula, so the two must
    // change together.
    tolerance = std::fmax(top.x, std::fmax(top.y, top.z)) * kToleranceFactor;
    computeBoundingSphere(boundingSphere, hull.vertexCount, hull.vertices);
}

bool ConvexMeshBuilder::buildSupportMap() {
    // 255 polygons pass and 256 fail; the vertex check below works the same way. Both run before
    // the old map is deleted, so a refusal leaves that map in place.
    if (hull.polygonCount >= kConvexPolygonLimit) {
        return convexBuildFailed(kConvexTooManyPolygonsLine, "256 or more polygons");
    }
    if (hull.vertexCount >= kConvexVertexLimit) {
        return convexBuildFailed(kConvexTooManyVerticesLine, "256 or more vertices");
    }
    // The pointer is cleared at once because the small-hull return below would otherwise leave it
    // dangling.
    delete supportMap;
    supportMap = nullptr;
    // A small hull gets no support map and still counts as success; writeCooked tells the two
    // cases apart by the null pointer.
    if (hull.vertexCount <= kConvexSmallHullLimit) {
        return true;
    }
    supportMap = new HullSupportMap(&hull);
    if (supportMap != nullptr) {
        SupportMapSampler sampler(supportMap);
        sampler.build(kSupportMapCookedSubdivision);
    }
    return answerTrue();
}

const ConvexMassBlock* ConvexMeshBuilder::computeMassProperties() {
    // A negative mass marks the block as not yet computed, so a finished block is returned without
    // touching the hull again.
    if (massBlock.mass >= 0.0f) {
        return &massBlock;
    }
    SimpleMeshDescriptor description;
    description.vertexCount = hull.vertexCount;
    description.triangleCount = hull.triangleCount;
    description.vertexStride = kConvexPointBytes;
    description.triangleStride = kConvexPointBytes;
    description.vertices = hull.vertices;
    description.triangles = hull.triangles;
    description.flags = 0;
    MassProperties properties;
    if (!computeMeshMassProperties(description, 1.0f, properties)) {
        return nullptr;
    }
    // Results are gathered in a local block and stored only after all checks pass. A failure
    // therefore leaves massBlock marked as not computed, and the next call tries again.
    ConvexMassBlock block;
    block.mass = static_cast<float>(properties.mass);
    for (int i = 0; i < 9; ++i) {
        block.inertia[i] = static_cast<float>(properties.inertiaAboutCentre[i]);
    }
    block.centreOfMass[0] = properties.centreOfMass.x;
    block.centreOfMass[1] = properties.centreOfMass.y;
    block.centreOfMass[2] = properties.centreOfMass.z;
    for (int i = 0; i < 9; ++i) {
        if (!std::isfinite(block.inertia[i])) {
            return nullptr;
        }
    }
    for (float c : block.centreOfMass) {
        if (!std::isfinite(c)) {
            return nullptr;
        }
    }
    // The finite checks come before the sign test because a NaN compares false with 0 and would
    // slip past it.
    if (!std::isfinite(block.mass)) {
        return nullptr;
    }
    if (block.mass < 0.0f) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, kConvexInwardHullLine, nullptr,
                           "convex mesh builder: the hull faces inward; its mass is negated");
        // Reversed winding flips the sign of the volume and of the inertia, so a mass of -8
        // becomes 8. The centre of mass is a quotient of two values that both flip, so it is
        // already right and stays as it is.
        for (float& value : block.inertia) {
            value = -value;
        }
        block.mass = -block.mass;
    }
    massBlock = block;
    return &massBlock;
}

// Works in place on the hull and what was derived from it, without building the hull again. The
// order relative to computeMassProperties matters: a unit cube measured first and then scaled by 2
// keeps mass 1, while one first measured after scaling gets mass 8.
bool ConvexMeshBuilder::scale(float factor) {
    if (hull.vertexCount == 0 || hull.vertices == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < hull.vertexCount; ++i) {
        convexScaleVector(hull.vertices[i], factor);
    }
    convexScaleVector(hull.centroid, factor);
    // Uniform scaling keeps the plane normals, so only the distances along them change: with
    // factor 2, a plane at d = 3 moves to 6.
    for (uint32_t p = 0; p < hull.polygonCount; ++p) {
        HullPolygon& polygon = hull.polygons[p];
        polygon.plane.d *= factor;
        polygon.minProjection *= factor;
        polygon.maxProjection *= factor;
    }
    convexScaleVector(bounds.minimum, factor);
    convexScaleVector(bounds.maximum, factor);
    convexScaleVector(boundingSphere.centre, factor);
    boundingSphere.radius *= factor;
    for (float& c : massBlock.centreOfMass) {
        c *= factor;
    }
    // The mass is kept, so inertia grows with the square of length: factor 2 turns 5 into 20.
    for (float& value : massBlock.inertia) {
        value *= factor * factor;
    }
    const Vector3& top = bounds.maximum;
    tolerance = std::fmax(top.x, std::fmax(top.y, top.z)) * kToleranceFactor;
    // The tree is built afresh in both cases: a refit of the moved vertices gives the same boxes.
    if (!buildCollisionTree()) {
        // The cooking flag only selects which report is made. The vertices, bounds and mass block
        // are already scaled here, and a false result does not scale them back.
        return getCookingParams().flag != 0
                   ? convexBuildFailed(kConvexModelUpdateLine,
                                       "the collision model cannot follow the scaled vertices")
                   : convexBuildFailed(kConvexModelRebuildLine,
                                       "the collision model cannot be rebuilt after scaling");
    }
    return true;
}

// The order of the writes is the chunk format, so a field moved here has to move in the loader
// too. It is not const because the mass properties may be computed on the way.
bool ConvexMeshBuilder::writeCooked(PhysicsStream& stream, bool saveOption) {
    const bool swap = isBigEndianTarget();
    if (!writeCookedHeader('C', 'V', 'X', 'M', kConvexCookedVersion, swap, stream)) {
        return false;
    }
    writeCookedU32(0, swap, stream);
    ConvexHullBuilder builder(&hull);
    builder.rawNormals = saveOption ? 1 : 0;
    if (!builder.writeHullChunks(stream)) {
        return false;
    }
    // The model's size has to precede its bytes in the stream, so the model is written to a buffer
    // first and measured there.
    CookingBuffer model(kConvexModelFirstBlock, nullptr);
    collisionModel.writeModel(swap, model);
    const uint32_t size = model.totalSize();
    writeCookedU32(size, swap, stream);
    if (size != 0) {
        // The bytes go out unchanged because writeModel has already applied the byte order. The
        // copy belongs to the buffer, so nothing is freed here.
        stream.storeBuffer(model.contiguousCopy(nullptr), size);
    }
    const float boundsValues[11] = {tolerance,
                                    boundingSphere.centre.x,
                                    boundingSphere.centre.y,
                                    boundingSphere.centre.z,
                                    boundingSphere.radius,
                                    bounds.minimum.x,
                                    bounds.minimum.y,
                                    bounds.minimum.z,
                                    bounds.maximum.x,
                                    bounds.maximum.y,
                                    bounds.maximum.z};
    for (float value : boundsValues) {
        writeCookedF32(value, swap, stream);
    }
    const ConvexMassBlock* mass = computeMassProperties();
    // A usable block takes 13 floats: mass, nine inertia values and three for the centre. Without
    // one, a single marker stands in the place of the mass and the other 12 are left out, so a
    // reader must look at the first float before reading on.
    if (mass != nullptr) {
        writeCookedF32(mass->mass, swap, stream);
        writeCookedF32Array(mass->inertia, 9, swap, stream);
        writeCookedF32Array(mass->centreOfMass, 3, swap, stream);
    } else {
        writeCookedF32(kNoMassMarker, swap, stream);
    }
    // The map comes last, and nothing is written here to mark its absence; for a small hull the
    // chunk simply ends after the mass.
    if (supportMap != nullptr) {
        SupportMapSampler sampler(supportMap);
        return sampler.save(stream);
    }
    return true;
}

} // namespace vireo::physicssdk

/*
 * Answers bounds, ray, overlap, triangle, drawing and sweep queries for a mesh placed by a shape's
 * pose, and keeps the mesh's pages present in the scene. A query hands the pose and the mesh's
 * collision model to a collider, then turns the triangle index it gets back into world points,
 * normals and user face numbers. A page has two separate states: a scene element with a world box,
 * and a low-level instance that exists while the page is mapped. The instances share one geometry,
 * created at the first mapping. Pose changes must arrive through onPoseChanged, or instances and
 * boxes stay behind.
 */
#include "physics-sdk/simulation/TriangleMeshShape.h"

#include "physics-sdk/collision/MeshColliders.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "physics-sdk/foundation/cooking/MeshRayCollider.h"
#include "physics-sdk/foundation/cooking/TriangleAdjacency.h"
#include "physics-sdk/foundation/cooking/TriangleEdgeList.h"
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"
#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/scenecore/LowLevelBodyLink.h"
#include "physics-sdk/scenecore/MeshPageElement.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/simulation/MeshSweeps.h"
#include "physics-sdk/simulation/SweepVectorMath.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

using namespace sweepmath;

// In bytes, compared in rebuildPages with twice the page count. Lowering it sends smaller rebuilds
// to the allocator; raising it changes nothing, because the fixed stack buffer sets its own limit
// of kMeshPageStackPages.
uint32_t g_meshPageRebuildStackLimit = 2 * kMeshPageStackPages;

namespace {

// Hit records kept on the stack before the list reaches for the allocator.
constexpr uint32_t kMeshRayStackRecords = 4;

// Hit records are lists of 32-bit words with the floats stored bit for bit, so the word is copied,
// not converted: 0x3F800000 gives 1.0. memcpy avoids the aliasing trouble of a pointer cast.
float meshShapeWordFloat(uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// The negated comparison also catches NaN, which "radius < 0" would let through. It only reports;
// the caller's radius stays as it was.
void meshShapeReportNegativeRadius(float radius) {
    if (!(radius >= 0.0f)) {
        reportInvalidOperation("a triangle mesh's bounding sphere has a negative radius", __FILE__, __LINE__);
    }
}

// The half extents of a box with the given half extents turned by the rotation, along the world axes.
Vector3 meshShapeTurnedExtents(const Matrix3x3& rotation, const Vector3& extents) {
    // Each row of the rotation gives one world axis, and the absolute values pick the box corner
    // that reaches farthest along it. A quarter turn about z takes extents (1, 2, 3) to (2, 1, 3).
    const float* m = rotation.m;
    return Vector3{std::fabs(m[0]) * extents.x + std::fabs(m[1]) * extents.y + std::fabs(m[2]) * extents.z,
                   std::fabs(m[3]) * extents.x + std::fabs(m[4]) * extents.y + std::fabs(m[5]) * extents.z,
                   std::fabs(m[6]) * extents.x + std::fabs(m[7]) * extents.y + std::fabs(m[8]) * extents.z};
}

// The collider's row box of a column box.
OrientedBox meshShapeRowBox(const OrientedBox& box) {
    // Centre and extents are carried over by the copy; the rotation alone is transposed, from axes
    // as columns to axes as rows.
    OrientedBox rows = box;
    box.rotation.transposeInto(rows.rotation);
    return rows;
}

// The one-query state of a volume test: the collider's result list and touch cache.
template <typename Cache> struct MeshShapeQuery {
    // The list is initialised before the cache points at it. The cache keeps the address of a
    // member of this same object, so the object has to stay where it was built for the whole
    // query.
    MeshShapeQuery() {
        results.init();
        cache.resultList = &results;
    }
    // Gives back whatever the list took while collecting, on every way out of the query method.
    ~MeshShapeQuery() { results.reset(); }
    GrowableArray results;
    Cache cache;
};

// Each query builds a new cache, so there is no earlier result for temporal coherence to reuse and
// it is turned off. firstOnly lets a yes-or-no test stop early.
template <typename Collider> void meshShapePrepare(Collider& collider, bool firstOnly) {
    collider.setFirstContact(firstOnly);
    collider.setTemporalCoherence(false);
    collider.setPrimitiveTests(true);
}

} // namespace

TriangleMeshShape::TriangleMeshShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner,
                                     uint32_t index)
    : SimulationShape(record, scene, owner, index), meshFlags(record.meshFlags) {
    // Paging mode and the deferred list are set before setMesh, which already runs the release
    // path and sizes the page array.
    pagingMode = record.meshPagingMode;
    deferredUnmaps = scene != nullptr ? &scene->deferredUnmapShapes : nullptr;
    setMesh(record.triangleMesh);
    // Smooth normals need per-vertex normals. They are stored in the mesh's data, not in the
    // shape, and the null test skips the work when the mesh already has them.
    if (mesh != nullptr && (meshFlags & kSurfaceSmoothNormals) != 0 &&
        mesh->data().vertexNormals == nullptr) {
        mesh->data().buildVertexNormals();
    }
    // The kernel geometry is made only when the mesh has both group and region ids. Without it
    // m_convexKernelReady is not set here, and ensurePageGeometry then refuses to map pages.
    if (mesh != nullptr && mesh->data().triangleGroupIds != nullptr &&
        mesh->data().triangleRegionIds != nullptr) {
        m_convexKernelReady = makeTriangleMeshGeometry(m_convexKernelGeometry, mesh->data());
    }
}

// Takes the shape off the scene's deferred-unmap list and drops its pages while the members are
// still alive. A virtual call made here reaches this class's own version.
TriangleMeshShape::~TriangleMeshShape() {
    onRelease(0);
}

// The ray, overlap and triangle methods read mesh without a null test, so a mesh must be set
// before they are called; this is the check for that.
bool TriangleMeshShape::isValid() const {
    return mesh != nullptr && mesh->data().triangleCount != 0 && mesh->data().collisionModel != nullptr;
}

const TriangleMeshData& TriangleMeshShape::meshData() const {
    return mesh->data();
}

PhysicsTriangleMesh* TriangleMeshShape::getMesh() const {
    return mesh != nullptr ? mesh->getUserMesh() : nullptr;
}

// Collision results use the mesh's internal triangle order; the remap table, when there is one,
// leads back to the user's numbering. The index is not range-checked.
uint32_t TriangleMeshShape::userTriangleIndex(uint32_t triangle) const {
    const uint32_t* remap = meshRemapTable(mesh->data());
    return remap != nullptr ? remap[triangle] : triangle;
}

// Per-triangle materials win; a mesh without them uses the shape's single material for the whole
// surface.
uint16_t TriangleMeshShape::triangleMaterial(uint32_t triangle) const {
    const uint16_t* materials = mesh->data().materialIndices;
    return materials != nullptr ? materials[triangle] : materialIndex;
}

void TriangleMeshShape::worldTriangle(uint32_t triangle, Vector3 (&out)[3]) {
    const TriangleMeshData& data = mesh->data();
    const uint32_t* corners = meshTriangleVertexIndices(data, triangle);
    const Matrix3x4& pose = *getGlobalPose();
    for (int k = 0; k < 3; ++k) {
        pose.transformPointInto(*meshVertexAt(data, corners[k]), out[k]);
    }
}

// ---- bounds ----

void TriangleMeshShape::computeLocalBounds(MinMaxBox& out) const {
    out = mesh->bounds();
}

void TriangleMeshShape::computeLocalSphere(BoundingSphere& out) const {
    out.centre = mesh->sphereCentre();
    out.radius = mesh->sphereRadius();
    meshShapeReportNegativeRadius(out.radius);
}

// Only the centre is transformed. The pose turns and moves without scaling, so the radius carries
// over.
void TriangleMeshShape::computeWorldSphere(BoundingSphere& out) {
    getGlobalPose()->transformPointInto(mesh->sphereCentre(), out.centre);
    out.radius = mesh->sphereRadius();
    meshShapeReportNegativeRadius(out.radius);
}

// ---- raycast ----

bool TriangleMeshShape::raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit,
                                bool firstHit) {
    // Room for a few records sits on the stack, and the list goes to the allocator only when it
    // outgrows that. The collider works with the world ray and the mesh's pose as a matrix.
    const TriangleMeshData& data = mesh->data();
    uint32_t stackWords[kMeshRayStackRecords * kHitRecordWords];
    GrowableArray hits;
    hits.wrap(kMeshRayStackRecords * kHitRecordWords, stackWords);
    MeshRayCollider collider;
    collider.hits = &hits;
    // The two modes exclude each other: either stop at the first contact found, which need not be
    // the nearest, or keep the closest one.
    collider.flags = firstHit ? kFirstContact : 0u;
    collider.closestHitOnly = !firstHit;
    collider.cullBackFaces = (meshFlags & kSurfaceDoubleSided) == 0;
    collider.maxDistance = maxDistance;
    collider.barycentricTolerance = mesh->tolerance();
    ColumnMatrix4x4 meshToWorld;
    meshToWorld.fromMatrix3x4(*getGlobalPose());
    const Segment line{ray.origin, ray.direction};
    const bool ran = collider.collide(line, data.collisionModel, &meshToWorld, nullptr);
    // A contact counts only if a whole record was written, since four words are read from it
    // below.
    if (!ran || collider.hasContact() == 0 || hits.count < kHitRecordWords) {
        hits.reset();
        return false;
    }
    // Record layout: triangle index, distance, u, v. The words are copied out before reset, which
    // may free the memory they lie in.
    const uint32_t triangle = hits.data[0];
    const float distance = meshShapeWordFloat(hits.data[1]);
    const float u = meshShapeWordFloat(hits.data[2]);
    const float v = meshShapeWordFloat(hits.data[3]);
    hits.reset();
    // The distance is written before the range test, so on a false return hit may already be
    // changed and must not be read as a result.
    hit.distance = distance;
    if (distance > maxDistance) {
        return false;
    }
    const uint32_t* corners = data.triangles + 3 * size_t{triangle};
    const Vector3& a = data.vertices[corners[0]];
    const Vector3& b = data.vertices[corners[1]];
    const Vector3& c = data.vertices[corners[2]];
    // The corners are weighted 1 - u - v, u and v. With u = 0.25 and v = 0.5 the point is 0.25 a +
    // 0.25 b + 0.5 c, still in the mesh's frame until the pose is applied.
    const Vector3 local = add(add(scale(a, 1.0f - u - v), scale(b, u)), scale(c, v));
    const Matrix3x4& pose = *getGlobalPose();
    pose.transformPointInto(local, hit.impactPoint);
    hit.shape = interfaceObject;
    hit.faceIndex = userTriangleIndex(triangle);
    hit.meshTriangleIndex = triangle;
    hit.u = u;
    hit.v = v;
    hit.flags = kHitShape | kHitImpact | kHitFaceIndex | kHitDistance | kHitBarycentric;
    // A face normal takes precedence when both kinds are requested. If smooth normals are
    // requested but the mesh has none, impactNormal is left unwritten and neither flag is set, so
    // callers must check hit.flags.
    if ((hintFlags & kHitFaceNormal) != 0) {
        pose.rotation.transformInto(cross(sub(b, a), sub(c, a)), hit.impactNormal);
        hit.impactNormal.normalize();
        hit.flags |= kHitFaceNormal;
    } else if ((hintFlags & kHitSmoothNormal) != 0 && data.vertexNormals != nullptr) {
        // The same weights as the hit point. Blending unit vectors that differ gives a shorter
        // one, hence the normalisation after the rotation.
        const Vector3 blended = add(add(scale(data.vertexNormals[corners[0]], 1.0f - u - v),
                                        scale(data.vertexNormals[corners[1]], u)),
                                    scale(data.vertexNormals[corners[2]], v));
        pose.rotation.transformInto(blended, hit.impactNormal);
        hit.impactNormal.normalize();
        hit.flags |= kHitSmoothNormal;
    }
    if ((hintFlags & kHitMaterial) != 0) {
        hit.materialIndex = triangleMaterial(triangle);
        hit.flags |= kHitMaterial;
    }
    return true;
}

// ---- overlaps ----

bool TriangleMeshShape::overlapSphere(const BoundingSphere& sphere) {
    // One touched triangle settles the answer, so the collider runs in first-contact mode. The
    // sphere stays in world space and the mesh is brought to it by its pose. Both results are
    // needed: collide says the query ran, hasContact that something was touched.
    SphereMeshCollider collider;
    meshShapePrepare(collider, true);
    MeshShapeQuery<SphereTouchCache> query;
    ColumnMatrix4x4 meshToWorld;
    meshToWorld.fromMatrix3x4(*getGlobalPose());
    const Sphere volume{sphere.centre, sphere.radius};
    return collider.collide(query.cache, volume, mesh->data().collisionModel, nullptr, &meshToWorld) &&
           collider.hasContact();
}

// Same scheme as the sphere test, except that the collider expects the box axes as rows, so the
// box is converted on the way in.
bool TriangleMeshShape::overlapOrientedBox(const OrientedBox& box) {
    BoxMeshCollider collider;
    meshShapePrepare(collider, true);
    MeshShapeQuery<BoxTouchCache> query;
    ColumnMatrix4x4 meshToWorld;
    meshToWorld.fromMatrix3x4(*getGlobalPose());
    return collider.collide(query.cache, meshShapeRowBox(box), mesh->data().collisionModel, nullptr,
                            &meshToWorld) &&
           collider.hasContact();
}

bool TriangleMeshShape::overlapCapsule(const simulation::CapsuleVolume& capsule) {
    CapsuleMeshCollider collider;
    meshShapePrepare(collider, true);
    MeshShapeQuery<CapsuleTouchCache> query;
    ColumnMatrix4x4 meshToWorld;
    meshToWorld.fromMatrix3x4(*getGlobalPose());
    const Capsule volume{Segment{capsule.ends[0], capsule.ends[1]}, capsule.radius};
    return collider.collide(query.cache, volume, mesh->data().collisionModel, nullptr, &meshToWorld) &&
           collider.hasContact();
}

// ---- triangles ----

uint32_t TriangleMeshShape::getTriangle(uint32_t triangle, Vector3 (&vertices)[3], Vector3* edgeNormals,
                                        uint32_t* edgeFlags, bool worldSpace, bool useRotation) {
    // Rotation and translation are switched separately: useRotation turns the corners, worldSpace
    // moves them. Full world coordinates need both; with neither the corners stay in the mesh's
    // frame.
    const TriangleMeshData& data = mesh->data();
    Matrix3x4 transform;
    transform.rotation.setIdentity();
    transform.translation.setZero();
    const Matrix3x4& pose = *getGlobalPose();
    if (useRotation) {
        transform.rotation = pose.rotation;
    }
    if (worldSpace) {
        transform.translation = pose.translation;
    }
    const auto corners = [&](uint32_t t, Vector3(&out)[3]) {
        const uint32_t* c = data.triangles + 3 * size_t{t};
        for (int k = 0; k < 3; ++k) {
            transform.transformPointInto(data.vertices[c[k]], out[k]);
        }
    };
    corners(triangle, vertices);
    // Callers that want just the corners stop here and skip the adjacency lookup. The return value
    // is 0 on both paths and carries no information.
    if (edgeNormals == nullptr && edgeFlags == nullptr) {
        return 0;
    }
    const Vector3 normal = unit(cross(sub(vertices[1], vertices[0]), sub(vertices[2], vertices[0])));
    uint32_t flags = 0;
    TriangleAdjacency* adjacency = mesh->data().adjacency();
    // Without adjacency data the edge flags come out as 0 and edgeNormals is left untouched.
    if (adjacency != nullptr && triangle < adjacency->triangleCount) {
        const TriangleLink* links = adjacency->links + 3 * size_t{triangle};
        // Adjacency entry, flag bit and edge-normal slot: edges 0-1, 1-2, 0-2.
        constexpr uint32_t kEntries[3] = {0, 2, 1};
        constexpr uint32_t kActive[3] = {kTriangleEdgeActive0, kTriangleEdgeActive1, kTriangleEdgeActive2};
        constexpr uint32_t kOpen[3] = {kTriangleEdgeOpen0, kTriangleEdgeOpen1, kTriangleEdgeOpen2};
        for (uint32_t slot = 0; slot < 3; ++slot) {
            const TriangleLink link = links[kEntries[slot]];
            // An inactive edge gets no flag, and its edgeNormals slot is not written. Callers
            // should read a slot only when its active flag is set.
            if ((link & kActiveLinkBit) == 0) {
                continue;
            }
            // kNoNeighbour serves as both the mask for the index bits and the value meaning no
            // neighbour. An index past the triangle count is treated as open too, which keeps the
            // corner lookup below in range.
            const uint32_t neighbour = link & kNoNeighbour;
            Vector3 edgeNormal = normal;
            if (neighbour == kNoNeighbour || neighbour >= data.triangleCount) {
                flags |= kActive[slot] | kOpen[slot];
            } else {
                flags |= kActive[slot];
                Vector3 other[3];
                corners(neighbour, other);
                const Vector3 otherNormal = unit(cross(sub(other[1], other[0]), sub(other[2], other[0])));
                // The mean of two unit normals, not renormalised. Faces meeting at a right angle
                // with normals (0, 0, 1) and (1, 0, 0) give (0.5, 0, 0.5), length about 0.71. An
                // open edge keeps the triangle's own unit normal.
                edgeNormal = scale(add(normal, otherNormal), 0.5f);
            }
            if (edgeNormals != nullptr) {
                edgeNormals[slot] = edgeNormal;
            }
        }
    }
    if (edgeFlags != nullptr) {
        *edgeFlags = flags;
    }
    return 0;
}

bool TriangleMeshShape::overlapBoxTriangles(const OrientedBox& box, uint32_t flags,
                                            MeshTriangleReport& report) {
    OrientedBox local = box;
    if ((flags & kBoxTrianglesWorldSpace) != 0) {
        // Into the shape frame, then the axis-aligned box around the turned box.
        const Matrix3x4& pose = *getGlobalPose();
        // For a rotation the transpose is the inverse, so axes is the box's rotation as seen from
        // the shape.
        pose.inverseTransformPointInto(box.centre, local.centre);
        Matrix3x3 turned;
        pose.rotation.transposeInto(turned);
        Matrix3x3 axes;
        turned.multiplyInto(box.rotation, axes);
        // The enclosing box is larger than the turned one: extents (1, 1, 1) turned 45 degrees
        // about z become about (1.41, 1.41, 1). Triangles near the box but outside it can
        // therefore be reported. A box given in the shape frame keeps its own rotation.
        local.extents = meshShapeTurnedExtents(axes, box.extents);
        local.rotation.setIdentity();
    }
    BoxMeshCollider collider;
    meshShapePrepare(collider, (flags & kBoxTrianglesFirstOnly) != 0);
    MeshShapeQuery<BoxTouchCache> query;
    // Box and mesh are in the same frame by now, so neither gets a matrix. With no triangles the
    // report is not called at all.
    if (!collider.collide(query.cache, meshShapeRowBox(local), mesh->data().collisionModel, nullptr,
                          nullptr) ||
        collider.resultCount() == 0) {
        return false;
    }
    // The mesh collider walks whole leaf groups even in first-contact mode: the first triangle is cut here.
    const bool firstOnly = (flags & kBoxTrianglesFirstOnly) != 0;
    // Indices are passed on as the collider gives them, without userTriangleIndex. The query's
    // list is reset on return, so the report must use or copy them before it ends.
    report.reportTriangles(firstOnly ? 1u : collider.resultCount(), collider.resultIndices());
    return true;
}

// ---- drawing ----

void TriangleMeshShape::drawKind(DebugRenderer& renderer, float drawScale) {
    const TriangleMeshData& data = mesh->data();
    const Matrix3x4& pose = *getGlobalPose();
    // The drawing parameters are read once per call; zero switches a feature off, and the normal
    // lengths scale with drawScale.
    const bool activeEdges = getSdkParameter(kSdkParameterActiveEdges) != 0.0f;
    const float faceNormalLength = getSdkParameter(kSdkParameterFaceNormals) * drawScale;
    const uint32_t outline =
        mesh->getPageFormat() == kMeshPageFormatNone ? kMeshColourOutline : kMeshColourPagedOutline;
    for (uint32_t t = 0; t < data.triangleCount; ++t) {
        Vector3 corners[3];
        worldTriangle(t, corners);
        // Each triangle draws its own three edges, so an edge shared by two triangles is drawn
        // twice.
        for (int k = 0; k < 3; ++k) {
            renderer.addLine(corners[k], corners[(k + 1) % 3], outline);
        }
        if (activeEdges && data.triangleFlags != nullptr) {
            // Bits 3, 4 and 5: edges 0-1, 0-2 and 1-2.
            constexpr int kEnds[3][2] = {{0, 1}, {0, 2}, {1, 2}};
            for (int e = 0; e < 3; ++e) {
                if ((data.triangleFlags[t] & (0x8u << e)) != 0) {
                    renderer.addLine(corners[kEnds[e][0]], corners[kEnds[e][1]], kMeshColourActiveEdge);
                }
            }
        }
        if (faceNormalLength != 0.0f) {
            const Vector3 centroid = scale(add(add(corners[0], corners[1]), corners[2]), 1.0f / 3.0f);
            const Vector3 normal = unit(cross(sub(corners[1], corners[0]), sub(corners[2], corners[0])));
            renderer.addLine(centroid, madd(centroid, normal, faceNormalLength), kMeshColourFaceNormal);
        }
    }
    const float vertexNormalLength = getSdkParameter(kSdkParameterVertexNormals) * drawScale;
    // Vertex normals are drawn only if the mesh has them; this does not build any.
    if (vertexNormalLength != 0.0f && data.vertexNormals != nullptr) {
        for (uint32_t v = 0; v < data.vertexCount; ++v) {
            Vector3 from;
            Vector3 direction;
            pose.transformPointInto(data.vertices[v], from);
            pose.rotation.transformInto(data.vertexNormals[v], direction);
            renderer.addLine(from, madd(from, direction, vertexNormalLength), kMeshColourVertexNormal);
        }
    }
}

// ---- pages ----

void TriangleMeshShape::setMesh(TriangleMesh* value) {
    // Pages of the mesh before belong to it: their instances and elements go first.
    onRelease(0);
    // From here on the page count is decided. It is taken from the mesh first and then cut to zero
    // where pages do not apply.
    mesh = value;
    uint32_t pages = mesh != nullptr ? mesh->getPageCount() : 0;
    const uint32_t simulationKind = scene != nullptr ? scene->getSimulationKind() : 0;
    // Checked before the count is zeroed below, so the warning concerns the mesh's own lack of
    // pages and not a shape that would have none anyway.
    if (pages == 0 && mesh != nullptr && mesh->getPageFormat() == kMeshPageFormatNone &&
        simulationKind == 1) {
        reportMeshWithoutPages();
    }
    // Pages are kept only for shapes without a body, in a scene whose simulation kind is not 0. A
    // shape without a scene counts as kind 0.
    if (simulationKind == 0 || body != nullptr) {
        pages = 0;
    }
    // If the array cannot be sized, the shape falls back to no pages, and the page loops elsewhere
    // simply have nothing to do.
    if (!resizeParts(pages)) {
        resizeParts(0);
    }
}

void TriangleMeshShape::reportMeshWithoutPages() const {
    reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                       "triangle mesh shape %p: its mesh was cooked without pages, so the shape has none",
                       userData);
}

void TriangleMeshShape::onRelease(uint32_t) {
    // Unlisted first, so the scene's deferred list does not keep a pointer to a shape that is
    // going away. The method can run repeatedly: setMesh and the destructor both call it.
    if (unmapScheduled != 0 && scene != nullptr) {
        scene->unlistDeferredUnmaps(this);
    }
    unmapScheduled = 0;
    releasePages();
    // A page mapped while the shape had no elements (a trigger shape's) goes as well.
    for (uint32_t i = 0; i < partCount(); ++i) {
        unmapPageNow(i);
    }
}

// In automatic mode the user's request is one reference among others, marked by a bit in useCount;
// testing the bit keeps a repeated call from adding another. In other modes the page is mapped at
// once. The answer is the actual state, so a failed mapping gives false.
bool TriangleMeshShape::mapPage(uint32_t index) {
    if (index >= partCount()) {
        return false;
    }
    if (pagingMode == kMeshPagingAutomatic) {
        if ((part(index).useCount & kMeshPageUserRequest) == 0) {
            linkedShapeAddRef(*this, index, true);
        }
    } else {
        mapPageNow(index);
    }
    return part(index).mapped != 0;
}

// The counterpart of mapPage. In automatic mode it gives up only the user's own request, and does
// nothing if none was made.
void TriangleMeshShape::unmapPage(uint32_t index) {
    if (index >= partCount()) {
        return;
    }
    if (pagingMode != kMeshPagingAutomatic) {
        unmapPageNow(index);
    } else if ((part(index).useCount & kMeshPageUserRequest) != 0) {
        linkedShapeRelease(*this, index, true);
    }
}

// Creates the geometry on first need and keeps its handle, so later pages reuse it; 0 means none.
// A failed attempt leaves 0 behind, and the next mapping tries again.
bool TriangleMeshShape::ensurePageGeometry() {
    if (lowLevelObjectA != 0) {
        return true;
    }
    if (scene == nullptr || !scene->hasLowLevelScene() || !m_convexKernelReady) {
        return false;
    }
    LowLevelShapeDescriptor geometry;
    geometry.kind = kShapeKindTriangleMesh;
    geometry.cooked = &m_convexKernelGeometry.bounds;
    geometry.meshFlagWord = meshFlags & kSurfaceSmoothNormals;
    lowLevelObjectA = lowLevelCreateGeometry(scene->getLowLevelScene(), &geometry);
    return lowLevelObjectA != 0;
}

void TriangleMeshShape::mapPageNow(uint32_t index) {
    MeshPage& page = part(index);
    // Cleared even if the page is already mapped: mapping it again cancels an unmap that was still
    // waiting.
    page.unmapPending = 0;
    if (page.mapped != 0 || !ensurePageGeometry()) {
        return;
    }
    CollisionObjectDescriptor instance;
    fillLowLevelRecord(instance);
    // Set after the general fill so that the page refers to the shared geometry whatever the fill
    // put there.
    instance.shape = lowLevelObjectA;
    page.instance = lowLevelCreateGeometry(scene->getLowLevelScene(), &instance);
    // Pairs are refreshed only after the new state is stored. A page without an element, as a
    // trigger shape has, is mapped without that step.
    page.mapped = page.instance != 0 ? 1 : 0;
    if (page.mapped != 0 && page.pageObject != nullptr) {
        refreshPagePairs(*page.pageObject);
    }
}

void TriangleMeshShape::unmapPageNow(uint32_t index) {
    MeshPage& page = part(index);
    if (page.mapped == 0) {
        return;
    }
    // The order matters: the page is marked unmapped, then its pairs are refreshed while the
    // instance still exists, and only then is the instance released. The early return makes
    // repeated calls harmless.
    page.mapped = 0;
    if (page.pageObject != nullptr) {
        refreshPagePairs(*page.pageObject);
    }
    lowLevelReleaseGeometry(page.instance);
    page.instance = 0;
}

// Carries out the unmaps that were put off. A marked page with useCount 0 is unmapped; one with
// useCount 1 loses its mark and stays mapped.
void TriangleMeshShape::processDeferredUnmaps() {
    for (uint32_t i = 0; i < partCount(); ++i) {
        MeshPage& page = part(i);
        if (page.unmapPending == 0) {
            continue;
        }
        page.unmapPending = 0;
        // A page taken into use again since it was marked stays.
        if (page.useCount == 0) {
            unmapPageNow(i);
        }
    }
    unmapScheduled = 0;
}

void TriangleMeshShape::releasePages() {
    if (pagesCreated == 0) {
        return;
    }
    // All pages are unmapped before any element goes, because unmapping refreshes pairs through
    // the page's element.
    for (uint32_t i = 0; i < partCount(); ++i) {
        unmapPageNow(i);
    }
    for (uint32_t i = 0; i < partCount(); ++i) {
        MeshPage& page = part(i);
        if (scene != nullptr) {
            scene->releasePageElement(page.pageObject);
        }
        page.pageObject = nullptr;
    }
    pagesCreated = 0;
}

// The boxes come from the current pose; later moves are followed in onPoseChanged. Without a scene
// the elements are null, which mapping and unmapping accept.
void TriangleMeshShape::makePageElements() {
    for (uint32_t i = 0; i < partCount(); ++i) {
        MinMaxBox box;
        pageWorldBox(i, box);
        part(i).pageObject = scene != nullptr ? scene->createPageElement(this, i, box) : nullptr;
    }
    pagesCreated = 1;
}

void TriangleMeshShape::rebuildPages() {
    const uint32_t pages = partCount();
    if (pages == 0) {
        return;
    }
    uint8_t stackBuffer[kMeshPageStackPages];
    uint8_t* wasMapped = stackBuffer;
    // The doubling is done in 64 bits so that a large page count cannot wrap. At the initial limit
    // both tests agree; the second matters once the limit is lowered.
    const bool onHeap = pages > kMeshPageStackPages || 2 * uint64_t{pages} > g_meshPageRebuildStackLimit;
    if (onHeap) {
        wasMapped = static_cast<uint8_t*>(physicsAllocate(pages, kPhysicsTagMeshPageRebuild));
        // Nothing has been touched yet, so a failed allocation leaves the pages as they were.
        if (wasMapped == nullptr) {
            return;
        }
    }
    for (uint32_t i = 0; i < pages; ++i) {
        // Saved now because releasePages clears the mapped flags.
        wasMapped[i] = part(i).mapped;
    }
    releasePages();
    if (triggerBits() == 0) {
        for (uint32_t i = 0; i < pages; ++i) {
            // releasePages does nothing when no elements existed, yet pages may have been mapped.
            // They must be unmapped here, or overwriting the record would lose the instance
            // handle.
            unmapPageNow(i);
            MeshPage& page = part(i);
            page = MeshPage{};
            // Pages mapped again below lose this mark in mapPageNow; the others keep it until
            // processDeferredUnmaps.
            page.unmapPending = 1;
        }
        makePageElements();
        // Mapping follows the creation of the elements so that each restored page can refresh its
        // pairs.
        for (uint32_t i = 0; i < pages; ++i) {
            if (wasMapped[i] != 0) {
                mapPageNow(i);
            }
        }
    }
    if (onHeap) {
        physicsFree(wasMapped);
    }
}

// A trigger shape keeps no page elements. When the shape stops being a trigger, its trigger bits
// must already be clear: rebuildPages releases the pages and makes no new ones while they are set.
void TriangleMeshShape::onTriggerChange(bool becameTrigger) {
    if (partCount() == 0) {
        return;
    }
    if (becameTrigger) {
        releasePages();
    } else {
        rebuildPages();
    }
}

void TriangleMeshShape::pageWorldBox(uint32_t index, MinMaxBox& out) {
    MinMaxBox local;
    mesh->partBounds(local, index);
    Vector3 centre;
    Vector3 extents;
    local.centerInto(centre);
    local.extentsInto(extents);
    const Matrix3x4& pose = *getGlobalPose();
    Vector3 worldCentre;
    pose.transformPointInto(centre, worldCentre);
    // Encloses the turned page box, not the page's triangles, so it can be looser than they need
    // but does not cut into the box.
    out.setCentreExtents(worldCentre, meshShapeTurnedExtents(pose.rotation, extents));
}

void TriangleMeshShape::updateLowLevelPose() {
    SimulationShape::updateLowLevelPose();
    RigidPose pose;
    lowLevelInstancePose(pose);
    for (uint32_t i = 0; i < partCount(); ++i) {
        // An unmapped page has no instance to move.
        if (part(i).mapped != 0) {
            setLowLevelShapeItem(part(i).instance, kLowLevelShapeItemPose, pose);
        }
    }
}

void TriangleMeshShape::onPoseChanged() {
    SimulationShape::onPoseChanged();
    updateLowLevelPose();
    for (uint32_t i = 0; i < partCount(); ++i) {
        // Elements are created only with a scene, so one that exists implies that scene can be
        // used here.
        if (MeshPageElement* element = part(i).pageObject) {
            MinMaxBox box;
            pageWorldBox(i, box);
            scene->broadPhaseClient.setElementBox(*element, box);
        }
    }
}

// ---- sweeps ----

namespace {

// The mesh as the mesh-backed sweeps fetch it: the collision model its data references, each triangle
// through the shape's own accessor, faces through the remap table.
class TriangleMeshSweepView final : public FetchedMeshShape {
public:
    // An adapter that lets the shared mesh sweeps read this shape. It holds a reference only, so
    // it is made for one sweep and must not outlive the shape.
    explicit TriangleMeshSweepView(TriangleMeshShape& shape) : m_shape(shape) {}
    const MeshCollisionModel* referencedCollisionModel() override {
        return m_shape.mesh != nullptr ? m_shape.meshData().collisionModel : nullptr;
    }
    const Matrix3x4& meshWorldPose() override { return *m_shape.getGlobalPose(); }
    Triangle worldTriangle(uint32_t triangle) override {
        Vector3 corners[3];
        m_shape.worldTriangle(triangle, corners);
        Triangle out;
        out.set(corners[0], corners[1], corners[2]);
        return out;
    }
    // Sweeps work with internal triangle indices; this is where a hit gets the user's face number.
    uint32_t faceOfTriangle(uint32_t triangle) override { return m_shape.userTriangleIndex(triangle); }

private:
    TriangleMeshShape& m_shape;
};

// A shape outside a scene has no context pool and passes null.
NarrowPhaseContextPool* triangleMeshContexts(SceneCore* scene) {
    return scene != nullptr ? &scene->narrowPhaseContexts : nullptr;
}

} // namespace

// The sweep itself is done by FetchedMeshShape, which calls back through the view for model, pose,
// triangles and faces. The view lives on the stack for this one call.
bool TriangleMeshShape::sweepBox(const BoxSweepQuery& query, const Vector3& motion, SweepHit& hit) {
    TriangleMeshSweepView view(*this);
    return view.sweepBox(triangleMeshContexts(scene), query, motion, hit);
}

bool TriangleMeshShape::sweepCapsule(const CapsuleSweepQuery& query, const Vector3& motion, SweepHit& hit) {
    TriangleMeshSweepView view(*this);
    return view.sweepCapsule(triangleMeshContexts(scene), query, motion, hit);
}

} // namespace vireo::physicssdk

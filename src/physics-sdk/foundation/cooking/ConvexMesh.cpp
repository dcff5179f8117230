// The convex mesh object and its CVXM loader. The loader takes every stored part as outside data: each
// part's own reader checks its counts and indices, and the parts must agree with one another (the
// valencies and the collision model must be those of the hull read before them) before the mesh keeps
// anything.
#include "physics-sdk/foundation/cooking/ConvexMesh.h"

#include "physics-sdk/foundation/CookedStreamFormat.h"
#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsStream.h"
#include "physics-sdk/foundation/cooking/SupportMap.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// The bounds and tolerance: eleven floats.
constexpr uint32_t kConvexBoundsFloats = 11;

// Passes on the report's result as the failure answer, so a check can report and return in one
// statement; the loaders depend on that result being false.
bool convexDamaged(const char* what, int32_t line) {
    return reportPhysicsError(kPhysicsErrorInternal, __FILE__, line, nullptr, "cooked convex mesh: %s", what);
}

bool convexAllFinite(const float* values, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

// The container's version and byte order are read only to get past its header; the hull and
// valency readers are given just the stream. The hull must come first, since the valency table is
// checked against its vertex count.
bool convexReadHull(ConvexMesh& mesh, PhysicsStream& stream) {
    uint32_t version = 0;
    bool swap = false;
    if (!readSubChunkHeader('C', 'L', 'H', 'L', version, swap, stream)) {
        return convexDamaged("no hull container", __LINE__);
    }
    if (!mesh.hull.readHullChunk(stream)) {
        return convexDamaged("a damaged hull", __LINE__);
    }
    if (mesh.hull.vertexCount == 0 || mesh.hull.triangleCount == 0) {
        return convexDamaged("a hull without vertices or triangles", __LINE__);
    }
    if (!mesh.valencies.readChunk(stream)) {
        return convexDamaged("a damaged valency table", __LINE__);
    }
    if (mesh.valencies.vertexCount != mesh.hull.vertexCount) {
        return convexDamaged("valencies of another hull", __LINE__);
    }
    return true;
}

bool convexReadModel(ConvexMesh& mesh, bool swap, PhysicsStream& stream) {
    const uint32_t size = readCookedU32(swap, stream);
    // Measured after the size word has been consumed, so it counts only the bytes from the model
    // onwards.
    const uint64_t before = stream.bytesLeft();
    if (stream.readFailed() || size > before) {
        return convexDamaged("a collision model larger than the data", __LINE__);
    }
    // The hull's arrays have just been replaced by the loaded ones, so the view has to be rebound
    // before the model is attached to it and read.
    mesh.bindMeshView();
    mesh.collisionModel.bindMesh(&mesh.meshView);
    if (!mesh.collisionModel.readModel(stream)) {
        return convexDamaged("a damaged collision model", __LINE__);
    }
    // The reader must consume exactly the announced size: with 1000 bytes before and a size of
    // 400, 600 must remain. Otherwise the bounds that follow would be read from the wrong place.
    // The triangle limit keeps a model made for a larger mesh from being accepted for this hull.
    if (before - stream.bytesLeft() != size ||
        mesh.collisionModel.triangleLimit() > mesh.hull.triangleCount) {
        return convexDamaged("a collision model of another size or mesh", __LINE__);
    }
    return true;
}

bool convexReadBoundsAndMass(ConvexMesh& mesh, bool swap, PhysicsStream& stream) {
    float values[kConvexBoundsFloats];
    // Read as 32-bit words so that any byte swap happens on the raw bits, before they are
    // interpreted as floats. The eleven are one tolerance, four for the sphere and six for the
    // box.
    readCookedU32Array(reinterpret_cast<uint32_t*>(values), kConvexBoundsFloats, swap, stream);
    if (stream.readFailed() || !convexAllFinite(values, kConvexBoundsFloats)) {
        return convexDamaged("non-finite bounds", __LINE__);
    }
    mesh.tolerance = values[0];
    mesh.boundingSphere.centre.set(values[1], values[2], values[3]);
    mesh.boundingSphere.radius = values[4];
    mesh.bounds.minimum.set(values[5], values[6], values[7]);
    mesh.bounds.maximum.set(values[8], values[9], values[10]);
    const float mass = readCookedF32(swap, stream);
    // The marker is tested first because it is itself negative and would fail the check on
    // ordinary masses below. No inertia or centre of mass follows it in the stream.
    if (mass == kNoMassMarker) {
        mesh.massBlock = ConvexMassBlock{};
        return !stream.readFailed() || convexDamaged("the data ends at the mass", __LINE__);
    }
    // Filled as a local so that the mesh takes the mass, inertia and centre together, and only
    // after all of them have passed.
    ConvexMassBlock block;
    block.mass = mass;
    readCookedU32Array(reinterpret_cast<uint32_t*>(block.inertia), 9, swap, stream);
    readCookedU32Array(reinterpret_cast<uint32_t*>(block.centreOfMass), 3, swap, stream);
    if (stream.readFailed() || !std::isfinite(mass) || mass < 0.0f || !convexAllFinite(block.inertia, 9) ||
        !convexAllFinite(block.centreOfMass, 3)) {
        return convexDamaged("a negative or non-finite mass block", __LINE__);
    }
    mesh.massBlock = block;
    return true;
}

bool convexReadSupportMap(ConvexMesh& mesh, uint32_t version, PhysicsStream& stream) {
    // Must match the rule the data was written by, or the reader would look for a map that is not
    // there. At version 3 a hull of 32 vertices has none and one of 33 has; at version 1 even a
    // hull of 8 has one. When skipped, supportMap stays null.
    if (version >= kConvexSmallHullMapVersion && mesh.hull.vertexCount <= kConvexSmallHullLimit) {
        return true;
    }
    // The map is given the address of the mesh's own hull, so it must not outlive the mesh.
    auto* map = new HullSupportMap(&mesh.hull);
    if (map == nullptr) {
        return convexDamaged("no memory for the support map", __LINE__);
    }
    if (!map->load(stream)) {
        // The mesh takes ownership only after a successful load, so until then a failure has to
        // delete the map here.
        delete map;
        return convexDamaged("a damaged support map", __LINE__);
    }
    mesh.supportMap = map;
    return true;
}

} // namespace

bool answerTrue() {
    return true;
}

// hullCooker is declared before hull and therefore constructed first; this works because the
// cooker's constructor only stores the address.
ConvexMesh::ConvexMesh() : hullCooker(&hull) {
    bounds.clearToEmpty();
}

ConvexMesh::~ConvexMesh() {
    reset();
}

// The collision model and the support map are released before the hull, because both were set up
// on the hull's data. Clearing the view afterwards drops its pointers to the freed arrays.
void ConvexMesh::reset() {
    collisionModel.release();
    delete supportMap;
    supportMap = nullptr;
    valencies.release();
    valencies.vertexCount = 0;
    valencies.adjacencyCount = 0;
    hull.release();
    meshView = MeshView{};
    flags = 0;
    bounds.clearToEmpty();
    boundingSphere = BoundingSphere{{0.0f, 0.0f, 0.0f}, kEmptySphereRadius};
    tolerance = 0.0f;
    massBlock = ConvexMassBlock{};
    hullCooker.rawNormals = 0;
}

// Copies pointers, not elements: the view owns nothing and goes stale as soon as the hull frees or
// replaces its arrays.
void ConvexMesh::bindMeshView() {
    meshView.triangleCount = hull.triangleCount;
    meshView.vertexCount = hull.vertexCount;
    meshView.triangles = hull.triangles;
    meshView.vertices = hull.vertices;
}

uint32_t ConvexMesh::elementCount(uint32_t part, uint32_t kind) const {
    return part == 0 && kind == 0 ? hull.triangleCount : 0;
}

const void* ConvexMesh::elementBase(uint32_t part, uint32_t kind) const {
    if (part != 0) {
        return nullptr;
    }
    return kind == 0 ? static_cast<const void*>(hull.triangles)
                     : (kind == 1 ? static_cast<const void*>(hull.vertices) : nullptr);
}

bool loadCookedConvexMesh(ConvexMesh& mesh, PhysicsStream& stream) {
    mesh.reset();
    uint32_t version = 0;
    bool swap = false;
    if (!readCookedHeader('C', 'V', 'X', 'M', version, swap, stream)) {
        return false;
    }
    if (version < kConvexOldestVersion || version > kConvexCookedVersion) {
        return convexDamaged("a version this loader does not read", __LINE__);
    }
    // The value is ignored; the read only moves the stream on to the hull container.
    readCookedU32(swap, stream);
    // The order is that of the stream and also of the dependencies, as the model and support map
    // need the hull already loaded. Short-circuiting stops at the first failing part, so later
    // readers never start from a wrong position.
    const bool loaded = convexReadHull(mesh, stream) && convexReadModel(mesh, swap, stream) &&
                        convexReadBoundsAndMass(mesh, swap, stream) &&
                        convexReadSupportMap(mesh, version, stream) &&
                        (!stream.readFailed() || convexDamaged("the data ends early", __LINE__));
    if (!loaded) {
        // Parts read before the failure are already stored in the mesh, so it is emptied again
        // instead of being left half loaded.
        mesh.reset();
    }
    return loaded;
}

} // namespace vireo::physicssdk

// libFuzzer entry point for the convex and mesh kernels over stored hulls and meshes: the first byte picks
// the reader (even: a CVXM chunk through loadCookedConvexMesh, odd: a MESH chunk through
// TriangleMesh::loadCookedTriangleMesh), the rest is the chunk. Property: what a reader or the geometry
// record's checks refuse (a corner or edge id past its array, a mesh without its group or polygon ids) never
// reaches a kernel; what they accept goes through one call of each kernel that takes it (hull: against a
// box hull, a box and a ground mesh; mesh: a box, a hull and a capsule on it), nothing is read or written
// out of bounds, and every reported contact is finite with a unit normal.
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/ConvexMesh.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/lowlevel/ContactWorkspace.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/narrowphase/CapsuleTriangleContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexConvexContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexMeshContacts.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

PhysicsFuzzAllocator g_kernelAllocator;
PhysicsFuzzOutput g_kernelOutput;
// Installed as the secondary allocator at start-up. Its bound is tightened just before an input's
// load and lifted straight after it, so the two assignments around a load belong together.
PhysicsFuzzBoundedScratch g_kernelScratch;

// The fixed partners: a box hull and a ground mesh, cooked at start-up.
ConvexMesh* g_partnerHull = nullptr;
TriangleMesh* g_partnerMesh = nullptr;
// Both geometries are filled once at start-up and shared by every input; the shape records below
// point at their bounds.
ConvexGeometry g_partnerHullGeometry;
TriangleMeshGeometry g_partnerMeshGeometry;
ContactWorkspace* g_workspace = nullptr;

// Handed to every kernel call in place of a real contact buffer. It keeps nothing: a contact is
// checked on arrival and then dropped, and the two trailing integers are not looked at.
class CheckingSink final : public ContactSink {
public:
    void addContact(const Vector3& point, const Vector3& normal, float separation, uint32_t,
                    uint32_t) override {
        // The normal's length may be off by 0.01 to leave room for float rounding: 1.005 passes,
        // 1.02 traps.
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z) ||
            !std::isfinite(separation) || std::fabs(normal.length() - 1.0f) > 1e-2f) {
            __builtin_trap();
        }
    }
};

// Flattens a cooked chunk into one block, sized from the buffer's total before the copy, since a
// seed or a reader needs contiguous bytes.
std::vector<uint8_t> kernelFuzzBytes(CookingBuffer& buffer) {
    std::vector<uint8_t> bytes(buffer.totalSize());
    buffer.contiguousCopy(bytes.data());
    return bytes;
}

// The low three bits of i choose the signs of x, y and z, so each corner comes out once: i = 5
// (binary 101) gives (hx, -hy, hz).
std::vector<Vector3> kernelFuzzBoxCorners(float hx, float hy, float hz) {
    std::vector<Vector3> out;
    for (int i = 0; i < 8; ++i) {
        out.push_back(Vector3{(i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz});
    }
    return out;
}

// Returns an empty vector when cooking refuses the points. The description only borrows the
// points, which must stay alive until cookConvexMesh returns.
std::vector<uint8_t> kernelFuzzCookHull(const std::vector<Vector3>& points) {
    MeshDescription description;
    description.vertexCount = static_cast<uint32_t>(points.size());
    // Three packed 4-byte floats per point; this has to follow the layout of Vector3.
    description.pointStride = 12;
    description.points = points.data();
    description.flags = kConvexFlagComputeHull;
    CookingBuffer buffer(4096, nullptr);
    return cookConvexMesh(description, buffer) ? kernelFuzzBytes(buffer) : std::vector<uint8_t>{};
}

// Cooks a bumpy square sheet centred on the origin in x and z, with (side + 1) squared vertices
// and two triangles a cell: side 6 gives 49 vertices and 72 triangles. Returns an empty vector
// when cooking fails.
std::vector<uint8_t> kernelFuzzCookGrid(uint32_t side) {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    for (uint32_t z = 0; z <= side; ++z) {
        for (uint32_t x = 0; x <= side; ++x) {
            // The remainder by 5 gives heights from 0 to 0.4 in a fixed pattern, so neighbouring
            // triangles are rarely coplanar and the chunk is the same on every run: x = 1, z = 0
            // gives 7 % 5 = 2, a height of 0.2.
            vertices.push_back(
                Vector3{float(x) - side / 2.0f, 0.1f * float((x * 7 + z * 3) % 5), float(z) - side / 2.0f});
        }
    }
    for (uint32_t z = 0; z < side; ++z) {
        for (uint32_t x = 0; x < side; ++x) {
            // Rows are side + 1 vertices long. With side 4, x = 1 and z = 2, the cell is a = 11, b
            // = 12, c = 16, d = 17, split along the edge from b to c. Both triangles are wound so
            // that their normals point towards +y, the side the bodies are placed on.
            const uint32_t a = z * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    }
    MeshDescription description;
    description.vertexCount = static_cast<uint32_t>(vertices.size());
    description.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
    description.pointStride = 12;
    description.triangleStride = 12;
    description.points = vertices.data();
    description.triangles = triangles.data();
    CookingBuffer buffer(4096, nullptr);
    return cookTriangleMesh(description, buffer) ? kernelFuzzBytes(buffer) : std::vector<uint8_t>{};
}

// Puts the selector in front of the chunk, in the layout the entry point takes apart: 0 leads to
// the hull reader, 1 to the mesh reader.
void kernelFuzzAddSeed(FuzzSeeds& seeds, const char* name, uint8_t selector,
                       const std::vector<uint8_t>& chunk) {
    std::vector<uint8_t> bytes(1, selector);
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    seeds.add(name, bytes.data(), bytes.size());
}

void kernelFuzzWriteSeeds(FuzzSeeds& seeds) {
    kernelFuzzAddSeed(seeds, "hull-box", 0, kernelFuzzCookHull(kernelFuzzBoxCorners(0.5f, 0.3f, 0.4f)));
    std::vector<Vector3> prism;
    // Six steps of 60 degrees at radius 0.6, each adding a bottom and a top point, make a 12-point
    // hexagonal prism, whose side faces are not all aligned with the axes as a box's are.
    for (int i = 0; i < 6; ++i) {
        const double a = 3.14159265358979 / 3 * i;
        prism.push_back(Vector3{float(0.6 * std::cos(a)), -0.3f, float(0.6 * std::sin(a))});
        prism.push_back(Vector3{float(0.6 * std::cos(a)), 0.3f, float(0.6 * std::sin(a))});
    }
    kernelFuzzAddSeed(seeds, "hull-prism", 0, kernelFuzzCookHull(prism));
    kernelFuzzAddSeed(seeds, "mesh-grid", 1, kernelFuzzCookGrid(6));
}

// Every pose gets the same small tilt, so two shapes posed here differ only by an offset. The
// numbers are the sine and cosine of 0.05, half of a 0.1 radian turn. The matrix and the
// quaternion must describe the same rotation, so both are set from one value.
ShapePose kernelFuzzPose(float x, float y, float z) {
    ShapePose pose;
    const Quaternion rotation{0.0499792f, 0.0f, 0.0f, 0.99875f};
    pose.rotation.fromQuaternion(rotation);
    pose.orientation = rotation;
    pose.position.set(x, y, z);
    return pose;
}

// Expects a hull its reader has accepted; makeConvexGeometry is the second gate, and a hull
// refused there is a normal outcome, not a failure.
void kernelFuzzHull(const ConvexHullData& hull) {
    ConvexGeometry geometry;
    if (!makeConvexGeometry(geometry, hull)) {
        return;
    }
    ShapeRecord shape(nullptr, 0);
    shape.kind = kShapeKindConvex;
    // A record reaches its geometry through this pointer to the bounds member, so the geometry has
    // to outlive every kernel call made with the record.
    shape.cooked = &geometry.bounds;
    ShapeRecord partner(nullptr, 0);
    partner.kind = kShapeKindConvex;
    partner.cooked = &g_partnerHullGeometry.bounds;
    ShapeRecord box(nullptr, 0);
    box.kind = kShapeKindBox;
    box.halfExtents[0] = box.halfExtents[1] = box.halfExtents[2] = 0.5f;
    ShapeRecord ground(nullptr, 0);
    ground.kind = kShapeKindTriangleMesh;
    ground.cooked = &g_partnerMeshGeometry.bounds;
    NarrowPhaseContext context;
    context.resultArea = g_workspace;
    CheckingSink sink;
    const ShapePose here = kernelFuzzPose(0.1f, 0.2f, -0.1f);
    const ShapePose there = kernelFuzzPose(0.0f, 0.0f, 0.0f);
    for (int call = 0; call < 2; ++call) { // the second call meets the pair's record
        // One reference for each shape pair, so that what a kernel leaves for its pair is not
        // handed to a different kernel in the same round.
        PairCacheRef a, b, c;
        context.pairCache = &a;
        collideConvexConvex(shape, partner, here, there, sink, context);
        context.pairCache = &b;
        // The box is the first shape here, so the poses swap places too: there belongs to the box
        // and here to the hull under test.
        collideBoxConvex(box, shape, there, here, sink, context);
        context.pairCache = &c;
        collideConvexMesh(shape, ground, here, there, sink, context);
    }
    // The records own none of these geometries, which are a local and two globals, so they are
    // detached before the records are destroyed.
    shape.cooked = nullptr;
    partner.cooked = nullptr;
    ground.cooked = nullptr;
}

// Mirrors kernelFuzzHull with the input as the ground: the mesh sits at the origin and the three
// bodies take turns at one spot near its top.
void kernelFuzzMesh(const TriangleMeshData& mesh) {
    TriangleMeshGeometry geometry;
    if (!makeTriangleMeshGeometry(geometry, mesh)) {
        return;
    }
    ShapeRecord shape(nullptr, 0);
    shape.kind = kShapeKindTriangleMesh;
    shape.cooked = &geometry.bounds;
    ShapeRecord hull(nullptr, 0);
    hull.kind = kShapeKindConvex;
    hull.cooked = &g_partnerHullGeometry.bounds;
    ShapeRecord box(nullptr, 0);
    box.kind = kShapeKindBox;
    box.halfExtents[0] = box.halfExtents[1] = box.halfExtents[2] = 0.5f;
    ShapeRecord capsule(nullptr, 0);
    capsule.kind = kShapeKindCapsule;
    capsule.radius = 0.3f;
    capsule.halfLength = 0.6f;
    // The middle of the bounds in x and z, and 0.05 below their top, so that the bodies dip into
    // the surface instead of missing it. Bounds from -2 to 2 across and 0 to 0.4 in height give
    // (0, 0.35, 0).
    const Vector3 centre{0.5f * (geometry.bounds.minimum.x + geometry.bounds.maximum.x),
                         geometry.bounds.maximum.y - 0.05f,
                         0.5f * (geometry.bounds.minimum.z + geometry.bounds.maximum.z)};
    const ShapePose here = kernelFuzzPose(centre.x, centre.y, centre.z);
    const ShapePose origin = kernelFuzzPose(0.0f, 0.0f, 0.0f);
    NarrowPhaseContext context;
    context.resultArea = g_workspace;
    CheckingSink sink;
    PairCacheRef a, b;
    context.pairCache = &a;
    collideBoxMesh(box, shape, here, origin, sink, context);
    context.pairCache = &b;
    collideConvexMesh(hull, shape, here, origin, sink, context);
    collideCapsuleMesh(capsule, shape, here, origin, sink, context);
    shape.cooked = nullptr;
    hull.cooked = nullptr;
}

void* kernelFuzzLowLevelAllocate(size_t size) {
    // malloc(0) may return null, which would look like a failed allocation, so a request for
    // nothing still gets one byte.
    return std::malloc(size == 0 ? 1 : size);
}
void kernelFuzzLowLevelFree(void* block) {
    std::free(block);
}
void kernelFuzzLowLevelLog(int32_t, const char*) {}

// The partners and the workspace go at exit, so that the leak check sees only what an input left.
void kernelFuzzRelease() {
    delete g_workspace;
    delete g_partnerHull;
    delete g_partnerMesh;
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    int32_t error = 0;
    createPhysicsServices(kPhysicsServicesVersion, &g_kernelOutput, &g_kernelAllocator, &error);
    initPhysicsCooking(&g_kernelAllocator, &g_kernelOutput);
    // The services, cooking and allocator hooks come before the seeds and partners, because both
    // of those cook meshes.
    setSecondaryAllocator(&g_kernelScratch);
    LowLevelLayerDescriptor layer;
    layer.allocate = &kernelFuzzLowLevelAllocate;
    layer.free = &kernelFuzzLowLevelFree;
    layer.log = &kernelFuzzLowLevelLog;
    initializeLowLevelLayer(layer);
    fuzzWriteSeedsWhenAsked(kernelFuzzWriteSeeds);
    const std::vector<uint8_t> hullBytes = kernelFuzzCookHull(kernelFuzzBoxCorners(0.4f, 0.4f, 0.4f));
    CookingBuffer hullReader(static_cast<uint32_t>(hullBytes.size()), hullBytes.data());
    hullReader.seek(0);
    g_partnerHull = new ConvexMesh();
    const std::vector<uint8_t> meshBytes = kernelFuzzCookGrid(4);
    CookingBuffer meshReader(static_cast<uint32_t>(meshBytes.size()), meshBytes.data());
    meshReader.seek(0);
    g_partnerMesh = new TriangleMesh();
    // The order matters: a geometry is built only once its mesh has loaded. A failure stops the
    // run at start-up, as every later input depends on these partners.
    if (!loadCookedConvexMesh(*g_partnerHull, hullReader) ||
        !g_partnerMesh->loadCookedTriangleMesh(meshReader) ||
        !makeConvexGeometry(g_partnerHullGeometry, g_partnerHull->hull) ||
        !makeTriangleMeshGeometry(g_partnerMeshGeometry, g_partnerMesh->data())) {
        __builtin_trap();
    }
    g_workspace = new ContactWorkspace();
    // Handlers run in reverse order of registration and the global allocator was constructed
    // before this call, so the partners are deleted while it still exists.
    std::atexit(&kernelFuzzRelease);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    // The selector byte is read unconditionally further down, so an empty input has to leave here.
    // An input of one byte goes on as an empty chunk.
    if (size < 1 || size > (1u << 16)) {
        return 0;
    }
    CookingBuffer buffer(static_cast<uint32_t>(size - 1), size > 1 ? data + 1 : nullptr);
    buffer.seek(0);
    // Scratch memory must stay in proportion to the input, so a damaged count cannot demand a huge
    // block: 1000 bytes allow 16192. The fixed part leaves room for tiny chunks.
    g_kernelScratch.bound = 8 * size + 8192;
    if ((data[0] & 1) == 0) {
        ConvexMesh mesh;
        const bool loaded = loadCookedConvexMesh(mesh, buffer);
        // Lifted before the result is looked at, so a refused chunk does not leave its bound
        // behind and the kernels run without one.
        g_kernelScratch.bound = ~size_t{0};
        if (loaded) {
            kernelFuzzHull(mesh.hull);
        }
    } else {
        TriangleMesh mesh;
        const bool loaded = mesh.loadCookedTriangleMesh(buffer);
        g_kernelScratch.bound = ~size_t{0};
        if (loaded) {
            // The mesh stays in scope until the kernels have returned, since the geometry is made
            // from its data.
            kernelFuzzMesh(mesh.data());
        }
    }
    return 0;
}

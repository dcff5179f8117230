/*
 * Turns a mesh's vertices and sub-meshes into cooked collision data and SDK mesh objects.
 * Extraction flattens the sub-meshes into one triangle list, checks the indices and welds equal
 * positions; cookMesh then applies any scale and passes the arrays to the SDK's cooking interface,
 * which writes to a stream. That stream is either kept by the caller or read back at once to
 * create an SDK mesh. A failure at extraction or cooking ends in false, and createSdkMeshFromMesh
 * turns it into null.
 */
#include "physics/MeshCooking.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/TriangleStrips.h"
#include "math/Matrix4x4.h"
#include "physics/sdk/MemoryStream.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "physics/sdk/PhysicsSdkRoot.h"
#include "physics/sdk/SdkCooking.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace vireo {

namespace {

constexpr char kCookingNotReadable[] =
    "The mesh cannot be cooked for collision: its vertex data is not kept in memory";
constexpr char kCookingTopology[] =
    "The mesh cannot be cooked for collision: a sub-mesh is neither a triangle list nor a triangle strip";
constexpr char kCookingIndexRange[] =
    "The mesh cannot be cooked for collision: an index lies past its vertices";

// The exact bit patterns of a position: only equal patterns meet, so -0 and +0 stay apart, and equal
// patterns weld only when their values are equal too, so a NaN never welds.
struct CookingPositionKey {
    uint32_t bits[3];
    bool operator==(const CookingPositionKey& other) const {
        if (bits[0] != other.bits[0] || bits[1] != other.bits[1] || bits[2] != other.bits[2]) {
            return false;
        }
        // A NaN compares unequal to itself, so a key holding one does not even match its own bit
        // pattern, and two vertices with the same NaN remain separate.
        float values[3];
        std::memcpy(values, bits, sizeof(values));
        return values[0] == values[0] && values[1] == values[1] && values[2] == values[2];
    }
};

// Hashing the raw bits agrees with the equality above: keys that compare equal have the same three
// words and so the same hash.
struct CookingPositionHash {
    size_t operator()(const CookingPositionKey& key) const {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t word : key.bits) {
            h = (h ^ word) * 1099511628211ull;
        }
        return static_cast<size_t>(h);
    }
};

// The floats are copied bytewise because reading them through an integer pointer would break the
// language's aliasing rules.
CookingPositionKey cookingKeyOf(const Vector3& p) {
    CookingPositionKey key{};
    const float values[3] = {p.x, p.y, p.z};
    std::memcpy(key.bits, values, sizeof(values));
    return key;
}

// A mesh that gave its vertices up after the upload (not readable) still has its sub-meshes; one that never
// had vertices has nothing to cook.
bool cookingVerticesReleased(const Mesh& mesh) {
    return mesh.isReadable == 0 && mesh.getSubMeshCount() != 0;
}

void cookingReportMesh(const Mesh& mesh, const char* text) {
    VIREO_REPORT(text, kDiagnosticError, mesh.getInstanceId());
}

// Appends one sub-mesh's triangles; false (reported) for a topology that holds none.
bool cookingAppendSubMesh(const Mesh& mesh, int32_t subMesh, DynamicArray<uint16_t>& indices) {
    const int32_t topology = mesh.subMeshes[static_cast<size_t>(subMesh)].topology;
    const uint16_t* data = mesh.getSubMeshIndexData(subMesh);
    const uint32_t count = mesh.getSubMeshIndexCountInBuffer(subMesh);
    if (topology == kMeshTopologyTriangles) {
        // A trailing incomplete triangle is cut off: 8 indices give 8 / 3 * 3 = 6. Missing index
        // data appends nothing and still counts as success.
        const uint32_t whole = data != nullptr ? count / 3 * 3 : 0;
        for (uint32_t i = 0; i < whole; ++i) {
            indices.pushBack(data[i]);
        }
        return true;
    }
    if (topology == kMeshTopologyTriangleStrip) {
        std::vector<uint32_t> list;
        if (data != nullptr) {
            appendStripTriangles(list, data, count);
        }
        // The strip helper works with 32-bit values, but they come from 16-bit indices, so
        // narrowing them loses nothing.
        for (uint32_t index : list) {
            indices.pushBack(static_cast<uint16_t>(index));
        }
        return true;
    }
    cookingReportMesh(mesh, kCookingTopology);
    return false;
}

// Equal positions become one, in the order of their first appearance.
void cookingWeld(DynamicArray<Vector3>& positions, DynamicArray<uint16_t>& indices,
                 DynamicArray<uint16_t>& remap) {
    // Positions are compacted in place, which works because keptCount never exceeds i, so no
    // unread entry is overwritten. For positions A, B, A, C the array becomes A, B, C and remap 0,
    // 1, 0, 2; a triangle 2, 1, 3 then reads 0, 1, 2.
    std::unordered_map<CookingPositionKey, uint16_t, CookingPositionHash> kept;
    kept.reserve(positions.size());
    remap.resize(positions.size(), 0);
    size_t keptCount = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
        // For a key already present, emplace leaves the map alone and returns the existing entry,
        // so the duplicate gets the first one's number.
        const auto found = kept.emplace(cookingKeyOf(positions[i]), static_cast<uint16_t>(keptCount));
        if (found.second) {
            positions[keptCount++] = positions[i];
        }
        remap[i] = found.first->second;
    }
    // With no duplicates, remap sends each vertex to itself and the indices can stay as they are.
    if (keptCount == positions.size()) {
        return;
    }
    positions.resize(keptCount);
    for (uint16_t& index : indices) {
        index = remap[index];
    }
}

} // namespace

// On success positions holds the welded vertices, indices refers to them, and remap leads from the
// mesh's own vertex numbers to the welded ones. On failure the arrays may be partly filled and
// should not be used.
bool extractMeshTriangles(const Mesh& mesh, DynamicArray<Vector3>& positions, DynamicArray<uint16_t>& indices,
                          DynamicArray<uint16_t>& remap) {
    const uint32_t vertexCount = mesh.getVertexCount();
    // A mesh that has no vertices and did not release any fails quietly; the other failures below
    // are reported.
    if (vertexCount == 0 && !cookingVerticesReleased(mesh)) {
        return false;
    }
    if (vertexCount == 0 || mesh.getChannelBegin(kVertexChannelPosition).pointer == nullptr) {
        cookingReportMesh(mesh, kCookingNotReadable);
        return false;
    }
    positions.resize(vertexCount);
    mesh.copyPositions(positions.data());
    indices.clear();
    for (int32_t s = 0; s < mesh.getSubMeshCount(); ++s) {
        if (!cookingAppendSubMesh(mesh, s, indices)) {
            return false;
        }
    }
    // This must run before welding, which uses each index to look into remap, an array with one
    // entry per original vertex.
    for (uint16_t index : indices) {
        if (index >= vertexCount) {
            cookingReportMesh(mesh, kCookingIndexRange);
            return false;
        }
    }
    cookingWeld(positions, indices, remap);
    return true;
}

namespace {

// The description points into the caller's arrays, so they have to stay unchanged until the
// cooking call returns. A convex cook gets points alone and ignores the indices; a triangle cook
// gets both, so 12 indices become 4 triangles with a stride of 6 bytes.
bool cookingRun(bool convex, uint32_t flags, const DynamicArray<Vector3>& positions,
                const DynamicArray<uint16_t>& indices, physicssdk::PhysicsStream& stream) {
    physicssdk::MeshDescription description;
    description.vertexCount = static_cast<uint32_t>(positions.size());
    description.pointStride = sizeof(Vector3);
    description.points = positions.data();
    physicssdk::CookingInterface* cooking = physicssdk::getCookingInterface();
    if (convex) {
        description.flags = kCookConvexFlags;
        return cooking->cookConvexMesh(description, stream);
    }
    description.triangleCount = static_cast<uint32_t>(indices.size() / 3);
    description.triangleStride = 3 * sizeof(uint16_t);
    description.triangles = indices.data();
    // A mirroring scale reverses the winding of the triangles, so such meshes are cooked with a
    // flag set of their own.
    description.flags = (flags & kCookFlagMirrored) != 0 ? kCookMirroredTriangleFlags : kCookTriangleFlags;
    description.materialIndexStride = 0;
    description.materialIndices = nullptr;
    description.heightAxis = physicssdk::kHeightAxisNone;
    description.heightLimit = 0.0f;
    description.extraData = nullptr;
    description.flatEdgeTolerance = kCookFlatEdgeTolerance;
    return cooking->cookTriangleMesh(description, stream);
}

} // namespace

bool cookMesh(const Mesh& mesh, bool convex, const Matrix4x4& transform, uint32_t flags,
              physicssdk::PhysicsStream& stream) {
    DynamicArray<Vector3> positions(kMemLabelCookingArrays);
    DynamicArray<uint16_t> indices(kMemLabelCookingArrays);
    DynamicArray<uint16_t> remap(kMemLabelCookingArrays);
    if (!extractMeshTriangles(mesh, positions, indices, remap)) {
        return false;
    }
    // Zero flags mean the matrix is not looked at. Otherwise it is baked into the points after
    // welding, so each distinct position is transformed once.
    if (flags != 0) {
        for (Vector3& p : positions) {
            p = transform.multiplyPoint3(p);
        }
    }
    // A lone triangle goes to the cooking library twice over, as two identical triangles.
    if (indices.size() == 3) {
        // The values are copied out first, because appending can move the array's storage and
        // leave references into it dangling.
        const uint16_t a = indices[0], b = indices[1], c = indices[2];
        indices.pushBack(a);
        indices.pushBack(b);
        indices.pushBack(c);
    }
    return cookingRun(convex, flags, positions, indices, stream);
}

// The mesh is cooked without a transform. The stream is returned whatever the outcome of the
// cooking, and the caller owns it until it goes to releaseCookedStream, which uses the same memory
// label.
MemoryStream* cookMeshToNewStream(const Mesh& mesh, bool convex) {
    auto* stream = VIREO_NEW(MemoryStream, kMemLabelCookedStream, static_cast<void*>(nullptr), 0u);
    Matrix4x4 identity;
    identity.setIdentity();
    cookMesh(mesh, convex, identity, 0, *stream);
    return stream;
}

void releaseCookedStream(MemoryStream* stream) {
    if (stream != nullptr) {
        VIREO_DELETE(stream, kMemLabelCookedStream);
    }
}

void* createSdkMeshFromStream(bool convex, MemoryStream& stream) {
    if (getEnginePhysicsSdk() == nullptr) {
        return nullptr;
    }
    // Cooking leaves the stream at the end of what it wrote, so reading has to restart at the
    // beginning. This also lets one stream serve several calls.
    stream.rewind();
    // The returned pointer has lost its type, so the caller must cast and release it according to
    // the same convex value, which must also be the one the stream was cooked with.
    if (convex) {
        return createEngineConvexMesh(stream);
    }
    return createEngineTriangleMesh(stream);
}

void* createSdkMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4& transform, uint32_t flags) {
    // Checked before cooking too, so that no work is spent on data that could not become an SDK
    // mesh.
    if (getEnginePhysicsSdk() == nullptr) {
        return nullptr;
    }
    // The stream is local: the cooked bytes are needed just until the SDK mesh has been created
    // from them.
    MemoryStream stream(nullptr, 0);
    if (!cookMesh(mesh, convex, transform, flags, stream)) {
        return nullptr;
    }
    return createSdkMeshFromStream(convex, stream);
}

} // namespace vireo

#pragma once
// The SDK object holding one cooked triangle mesh: its TriangleMeshData, and beside it the bounds,
// bounding sphere, tolerance, height settings, mass properties, the per-part caches the collision layer
// fills and an optional penetration map. The cooker fills it (TriangleMeshBuilder) or loadCookedTriangleMesh
// reads it from a MESH chunk; the collision and interface layers read it through the accessors.
//
// The penetration map operations (penetrationMapDensity, penetrationMapSize, copyPenetrationMap,
// attachPenetrationMap) are defined with the map's own code. Whoever attaches a map also sets the routine
// that destroys it, so that the mesh can release it without knowing its type.

#include "physics-sdk/foundation/PhysicsStream.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"

#include <cstdint>

namespace vireo::physicssdk {

class PenetrationMap;
class PhysicsTriangleMesh;
struct MeshDescription;

// The mass of a mesh without mass properties (any negative mass reads so).
inline constexpr float kNoMassMarker = -1.0f;
// The height mode bit of a mesh whose height limit lies at or above its box.
inline constexpr uint32_t kHeightModeAboveBit = 8;
inline constexpr uint32_t kHeightModeNone = 255;
// Allocation tag of an attached penetration map.
inline constexpr int32_t kPhysicsTagPenetrationMap = 39;
// Report lines.
inline constexpr int32_t kHeightLimitInsideLine = 110;
inline constexpr int32_t kAttachMapNoDataLine = 402;
inline constexpr int32_t kAttachMapLoadFailedLine = 415;
// The first block of the cooking buffer the penetration map is written into for its size and copy.
inline constexpr uint32_t kPenetrationMapWriteBlock = 4096;
// The page format of a mesh cooked without pages. The MESH chunk carries no pages, so every loaded mesh
// has this format and no pages.
inline constexpr uint32_t kMeshPageFormatNone = 255;

// The mesh as the interface layer describes it: the thirteen words of a triangle-mesh description.
struct TriangleMeshDescriptor {
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    uint32_t pointStride = 0;
    uint32_t triangleStride = 0;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;
    uint32_t materialIndexStride = 0;
    const uint16_t* materialIndices = nullptr;
    uint32_t heightAxis = 255;
    float heightLimit = 0.0f;
    const void* extraData = nullptr;
    float flatEdgeTolerance = 0.0f;

    // Cleared, then every field from the description's field of the same meaning.
    void fromMeshDescription(const MeshDescription& record);
};

// The array kinds of arrayCount, arrayFormat, arrayBase and arrayStride.
inline constexpr uint32_t kMeshArrayTriangles = 0;
inline constexpr uint32_t kMeshArrayVertices = 1;
inline constexpr uint32_t kMeshArrayVertexNormals = 2;
inline constexpr uint32_t kMeshArrayFaceRemap = 5;
// What arrayFormat answers: 32-bit index triples, and float triples.
inline constexpr uint32_t kMeshArrayFormatIndices = 4;
inline constexpr uint32_t kMeshArrayFormatFloats = 1;

struct MeshPartRange {
    uint32_t count;
    uint32_t offset;
};

// The mass block: mass, then the inertia tensor and the centre of mass.
struct MeshMassBlock {
    float mass = kNoMassMarker;
    Matrix3x3 inertia;
    Vector3 centreOfMass;
};

class TriangleMesh {
public:
    TriangleMesh();
    virtual ~TriangleMesh();
    TriangleMesh(const TriangleMesh&) = delete;
    TriangleMesh& operator=(const TriangleMesh&) = delete;
    // releaseCaches and destruction; ignores null; the object's memory goes back through physicsFree.
    static void destroy(TriangleMesh* mesh);

    // Reads a MESH chunk. False with the mesh reset for a wrong magic or tag (no report) and for damaged
    // data (code 4): an unsupported version, a count the bytes left cannot hold, an index naming no
    // vertex, a table that does not cover every triangle, non-finite values, a short read.
    bool loadCookedTriangleMesh(PhysicsStream& stream);

    bool describe(TriangleMeshDescriptor& out) const;
    const MeshMassBlock* massProperties() const { return m_massBlock.mass < 0.0f ? nullptr : &m_massBlock; }
    float tolerance() const { return m_tolerance; }
    uint32_t arrayCount(bool internalFlag, uint32_t kind) const;
    uint32_t arrayFormat(bool internalFlag, uint32_t kind) const;
    const void* arrayBase(bool internalFlag, uint32_t kind);
    uint32_t arrayStride(bool internalFlag, uint32_t kind) const;
    // The part caches of a paged mesh, one entry per page (part below getPageCount): the page's local box
    // and its low-level data.
    void partBounds(MinMaxBox& out, uint32_t part) const { out = m_partBounds[part]; }
    const void* partRange(uint32_t part, uint32_t& countOut) const;
    // The number of pages the mesh was cooked in, and their format (kMeshPageFormatNone without pages).
    uint32_t getPageCount() const { return m_pageCount; }
    uint32_t getPageFormat() const { return m_pageFormat; }

    bool hasPenetrationMap() const { return m_penetrationMap != nullptr; }
    uint32_t penetrationMapDensity() const;
    uint32_t penetrationMapSize() const;
    bool copyPenetrationMap(uint32_t size, void* data) const;
    bool attachPenetrationMap(uint32_t size, const void* data);

    void releaseMeshData();
    void releaseCaches();
    void updateHeightMode();

    TriangleMeshData& data() { return m_data; }
    const TriangleMeshData& data() const { return m_data; }
    const MinMaxBox& bounds() const { return m_bounds; }
    const Vector3& sphereCentre() const { return m_sphereCentre; }
    float sphereRadius() const { return m_sphereRadius; }
    uint32_t heightMode() const { return m_heightMode; }
    uint32_t heightAxis() const { return m_heightAxis; }
    float heightLimit() const { return m_heightLimit; }
    PenetrationMap* penetrationMap() const { return m_penetrationMap; }
    bool dataReleased() const { return m_dataReleased != 0; }
    // The shared object the SDK root made around this mesh (null for a mesh no root owns); shapes hand it
    // to their callers as the mesh they were given.
    void setUserMesh(PhysicsTriangleMesh* owner) { m_userMesh = owner; }
    PhysicsTriangleMesh* getUserMesh() const { return m_userMesh; }

protected:
    // The mesh data is reset and the members are as constructed.
    void resetMembers();

    TriangleMeshData m_data;
    MinMaxBox m_bounds;
    Vector3 m_sphereCentre;
    float m_sphereRadius = 0.0f;
    float m_tolerance = 0.0f;
    uint32_t m_heightMode = kHeightModeNone;
    uint32_t m_heightAxis = 255;
    float m_heightLimit = 0.0f;
    PenetrationMap* m_penetrationMap = nullptr;
    void (*m_destroyPenetrationMap)(PenetrationMap* map) = nullptr;
    MinMaxBox* m_partBounds = nullptr;
    MeshPartRange* m_partRanges = nullptr;
    const uint8_t* m_partBase = nullptr;
    void* m_partExtra = nullptr;
    uint32_t m_pageCount = 0;
    uint32_t m_pageFormat = kMeshPageFormatNone;
    MeshMassBlock m_massBlock;
    uint8_t m_dataReleased = 0;
    PhysicsTriangleMesh* m_userMesh = nullptr;

private:
    bool loadCookedBody(PhysicsStream& stream, bool swap);
    bool loadCookedIndices(PhysicsStream& stream, bool swap, uint32_t chunkFlags);
    bool loadCookedTables(PhysicsStream& stream, bool swap, uint32_t chunkFlags);
    bool loadCookedModel(PhysicsStream& stream, bool swap);
    bool loadCookedBoundsAndMass(PhysicsStream& stream, bool swap);
    bool loadCookedTriangleFlags(PhysicsStream& stream, bool swap);
};

// Holds the stream through which the collision model reads while a mesh loads and passes each call on.
class StreamForwarder final : public PhysicsStream {
public:
    explicit StreamForwarder(PhysicsStream& stream) : m_stream(stream) {}
    uint8_t readByte() override { return pass(m_stream.readByte()); }
    uint16_t readWord() override { return pass(m_stream.readWord()); }
    uint32_t readDword() override { return pass(m_stream.readDword()); }
    float readFloat() override { return pass(m_stream.readFloat()); }
    double readDouble() override { return pass(m_stream.readDouble()); }
    void readBuffer(void* destination, uint32_t byteCount) override {
        m_stream.readBuffer(destination, byteCount);
        pass(0);
    }
    PhysicsStream& storeByte(uint8_t value) override { return m_stream.storeByte(value); }
    PhysicsStream& storeWord(uint16_t value) override { return m_stream.storeWord(value); }
    PhysicsStream& storeDword(uint32_t value) override { return m_stream.storeDword(value); }
    PhysicsStream& storeFloat(float value) override { return m_stream.storeFloat(value); }
    PhysicsStream& storeDouble(double value) override { return m_stream.storeDouble(value); }
    PhysicsStream& storeBuffer(const void* source, uint32_t byteCount) override {
        return m_stream.storeBuffer(source, byteCount);
    }
    uint64_t bytesLeft() const override { return m_stream.bytesLeft(); }

private:
    // A failed read of the held stream shows in the forwarder as well.
    template <typename T> T pass(T value) {
        if (m_stream.readFailed()) {
            markReadFailed();
        }
        return value;
    }

    PhysicsStream& m_stream;
};

} // namespace vireo::physicssdk

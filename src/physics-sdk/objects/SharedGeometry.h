#pragma once
// The shared geometry objects every scene's shapes may use: triangle meshes, convex meshes and height
// fields. Each is a thin public object around a core that holds the geometry (TriangleMesh,
// ConvexMeshCore, HeightFieldData) with the reference count of the shapes that use it; the SDK root creates,
// lists and releases them (GeometryRegistries.cpp). The accessors pass straight through to the core; the
// operations that change or expose the geometry first try-lock every scene of the root and refuse with
// code 2, doing nothing, while a scene is busy. While a remote debugger is connected each object is
// announced, and a mesh uploads its triangles (a 32-bit byte count, then the three corner positions of
// every triangle, 36 bytes each) whenever its geometry is loaded or changed.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

class ConvexMeshCore;
class GrowableWriteBuffer;
class HeightFieldData;
class PhysicsStream;
class TriangleMesh;
struct HeightFieldDescriptor;
struct HullMeshDescriptor;
struct TriangleMeshDescriptor;

// Memory tags of the three public objects.
inline constexpr int32_t kPhysicsTagTriangleMeshObject = 109;
inline constexpr int32_t kPhysicsTagConvexMeshObject = 110;
inline constexpr int32_t kPhysicsTagHeightFieldObject = 111;
// The debugger's object kinds of meshes and height fields, and the group their reports belong to.
inline constexpr uint32_t kMeshDebugKind = 8;
inline constexpr uint32_t kHeightFieldDebugKind = 20;
inline constexpr uint32_t kSharedGeometryDebugGroup = 1;
// The name of the binary property the triangles are uploaded as.
inline constexpr const char* kMeshDebugTriangles = "triangles";
// Bytes an uploaded triangle takes: three corners of three floats.
inline constexpr uint32_t kMeshUploadTriangleBytes = 36;
// The mass a convex mesh without mass information answers.
inline constexpr float kConvexNoMassAnswer = -1.0f;

class PhysicsTriangleMesh {
public:
    // Announces itself to a connected debugger, then keeps the core (which it owns).
    explicit PhysicsTriangleMesh(TriangleMesh* core);
    // Releases the core and withdraws the object from the debugger.
    virtual ~PhysicsTriangleMesh();
    PhysicsTriangleMesh(const PhysicsTriangleMesh&) = delete;
    PhysicsTriangleMesh& operator=(const PhysicsTriangleMesh&) = delete;

    virtual bool saveToDescriptor(TriangleMeshDescriptor& out) const;
    // The core's arrays by kind (kMeshArrayTriangles, kMeshArrayVertices, ...). A part other than 0 warns
    // (code 206) and is passed on; the core answers 0 or null for it.
    virtual uint32_t getCount(uint32_t part, uint32_t kind) const;
    virtual uint32_t getFormat(uint32_t part, uint32_t kind) const;
    virtual const void* getBase(uint32_t part, uint32_t kind) const;
    virtual uint32_t getStride(uint32_t part, uint32_t kind) const;
    // The core's mass record: its mass (negative: none), inertia and centre of mass.
    virtual void getMassInformation(float& mass, Matrix3x3& inertia, Vector3& centreOfMass) const;
    // The core; null with code 2 while a scene is busy.
    virtual TriangleMesh* getInternalMesh();
    // Loads a cooked MESH stream into the core (a refused stream is reported by the loader) and uploads
    // the triangles when it loaded and a debugger is connected. The root's creation runs it under its own
    // scene guard; reload is the same load for a mesh in use, and false with code 2 while a scene is busy.
    virtual bool load(PhysicsStream& stream);
    virtual bool reload(PhysicsStream& stream);
    virtual uint32_t getReferenceCount() const { return referenceCount; }
    // While a debugger is connected: the object announced (announce) and its triangles uploaded (unless
    // skipUpload).
    void announceToDebugger(bool announce, bool skipUpload);
    // Destroys the object (and its core) and returns its memory to the SDK allocator; null is ignored.
    static void destroy(PhysicsTriangleMesh* mesh);

    // The shapes that use the mesh (they keep the count).
    uint32_t referenceCount = 0;
    TriangleMesh* core;
};

class PhysicsConvexMesh {
public:
    // Keeps the core (which it owns) and announces itself to a connected debugger.
    explicit PhysicsConvexMesh(ConvexMeshCore* core);
    virtual ~PhysicsConvexMesh();
    PhysicsConvexMesh(const PhysicsConvexMesh&) = delete;
    PhysicsConvexMesh& operator=(const PhysicsConvexMesh&) = delete;

    // The hull's arrays by kind: 0 triangles, 1 vertices, 2 vertex normals, 3 vertices, 4 polygon
    // records; 0 or null for any other kind and for a part other than 0, which also warns (code 206).
    virtual uint32_t getCount(uint32_t part, uint32_t kind) const;
    virtual uint32_t getFormat(uint32_t part, uint32_t kind) const;
    virtual const void* getBase(uint32_t part, uint32_t kind) const;
    virtual uint32_t getStride(uint32_t part, uint32_t kind) const;
    // The mass record when the mesh has one; else kConvexNoMassAnswer, the identity and the zero vector.
    virtual void getMassInformation(float& mass, Matrix3x3& inertia, Vector3& centreOfMass) const;
    // The hull as a hull description over the core's arrays. False with code 2 while a scene is busy.
    virtual bool copyDescriptor(HullMeshDescriptor& out);
    // Loads a cooked CVXM stream into the core as PhysicsTriangleMesh::load and reload do.
    virtual bool load(PhysicsStream& stream);
    virtual bool reload(PhysicsStream& stream);
    virtual uint32_t getReferenceCount() const { return referenceCount; }
    // As PhysicsTriangleMesh::announceToDebugger.
    void announceToDebugger(bool announce, bool skipUpload);
    ConvexMeshCore* getCore() const { return core; }
    static void destroy(PhysicsConvexMesh* mesh);

    uint32_t referenceCount = 0;
    ConvexMeshCore* core;
};

class PhysicsHeightField {
public:
    explicit PhysicsHeightField(HeightFieldData* core);
    virtual ~PhysicsHeightField();
    PhysicsHeightField(const PhysicsHeightField&) = delete;
    PhysicsHeightField& operator=(const PhysicsHeightField&) = delete;

    virtual bool saveToDescriptor(HeightFieldDescriptor& out) const;
    virtual size_t copySamples(void* buffer, size_t bufferBytes) const;
    virtual uint32_t getRowCount() const;
    virtual uint32_t getColumnCount() const;
    virtual uint32_t getFormat() const;
    virtual uint32_t getSampleStride() const;
    virtual float getValueA() const;
    virtual float getValueB() const;
    virtual float getValueC() const;
    virtual uint32_t getFlags() const;
    virtual float getHeight(float x, float z) const;
    virtual uint32_t getReferenceCount() const { return referenceCount; }
    // Reloads the core from a description whose samples hold sampleBytes bytes (refusals are reported by
    // the core). False with code 2 while a scene is busy.
    virtual bool loadFromDescriptor(const HeightFieldDescriptor& descriptor, size_t sampleBytes);
    // Rewrites a block of samples in place (HeightFieldData::modifySamples). False with code 2 while a
    // scene is busy.
    virtual bool modifySamples(uint32_t startRow, uint32_t startColumn, uint32_t rows, uint32_t columns,
                               uint32_t sourceStride, const void* source);
    // While a debugger is connected: the object announced (announce); a height field uploads nothing.
    void announceToDebugger(bool announce, bool skipUpload);
    HeightFieldData* getCore() const { return core; }
    static void destroy(PhysicsHeightField* heightField);

    uint32_t referenceCount = 0;
    HeightFieldData* core;
};

// The geometry upload of a mesh, written into a fresh owned block of out: 4 + 36 x the triangle count
// bytes, the first word that byte count, then the three corner positions of each triangle (vertex index k
// of corner j is word 3i + j of the index array). False when the size passes 32 bits, the arrays are
// missing or the block cannot be had.
bool buildMeshUpload(GrowableWriteBuffer& out, uint32_t triangleCount, const uint32_t* indices,
                     const Vector3* vertices);

} // namespace vireo::physicssdk

#pragma once
// Mesh (class 43): the engine's triangle-mesh asset. Interleaved vertex data of up to six channels, one
// shared 16-bit index buffer cut into sub-meshes that lie back to back, skin data (bind poses, one
// BoneWeights4 per vertex, bone ids), blend shapes, local bounds, and the run-time ties to the graphics
// device (one vertex buffer, a CPU fence) and to the components that use it (a users list that receives
// the mesh's messages).
//
// Every operation that takes outside data validates it: indices must be below the vertex count, channel
// arrays must hold one element per vertex, bone weights one record per vertex with bone indices below the
// bind-pose count (when there are bind poses), and a stored mesh whose sub-meshes run past its index buffer
// or whose indices reach past its vertices is refused at load (reported; the mesh is left empty).

#include "core/containers/DynamicArray.h"
#include "core/containers/ListNode.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/device/VertexBuffer.h"
#include "gfx/mesh/BlendShapes.h"
#include "gfx/mesh/CollisionMeshCache.h"
#include "gfx/mesh/VertexData.h"
#include "gfx/mesh/VertexStreams.h"
#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "math/VertexInputBindings.h"
#include "render/BoundsListeners.h"
#include "world/entities/NamedAsset.h"

#include <cstdint>
#include <vector>

namespace vireo {

class ConvertingReader;
struct MessageIdentifier;

inline constexpr MemoryLabel kMemLabelMeshIndices = 8;
inline constexpr MemoryLabel kMemLabelMeshSubMeshes = 10;
inline constexpr uint32_t kMaxMeshVertices = 65535;
// The most indices and bind poses a mesh's compressed stored form may describe: a bit width of 0 stores a
// count in no bytes, so these bound what its decoder allocates.
inline constexpr uint32_t kMaxMeshIndices = 1u << 24;
inline constexpr uint32_t kMaxMeshBindPoses = 1u << 16;
// The name suffix of a mesh copied for one owner, and the memory label of meshes made at run time.
inline constexpr char kOwnedMeshNameSuffix[] = " Instance";
inline constexpr MemoryLabel kMemLabelRuntimeMesh = 39;

enum MeshTopology : int32_t {
    kMeshTopologyTriangles = 0,
    kMeshTopologyTriangleStrip = 1,
    kMeshTopologyQuads = 2,
    kMeshTopologyLines = 3,
    kMeshTopologyLineStrip = 4,
    kMeshTopologyPoints = 5,
};

// Index flags of Mesh::setIndices and Mesh::setSubMeshIndicesRaw.
inline constexpr uint32_t kIndices16Bit = 0x01;
inline constexpr uint32_t kIndicesFromScript = 0x04;
inline constexpr uint32_t kIndicesReserveOnly = 0x08;
inline constexpr uint32_t kIndicesWholeMesh = 0x10;
inline constexpr uint32_t kIndicesSkipBounds = 0x20;

struct SubMesh {
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kMeshTopologyTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    CenterExtentBox localBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
};

struct BoneWeights4 {
    float weight[4];
    int32_t boneIndex[4];
};
static_assert(sizeof(BoneWeights4) == 32, "a bone-weight record is 32 bytes");

struct BoneWeights2 {
    float weight[2];
    int32_t boneIndex[2];
};

// The indices handed to a vertex buffer: the buffer, its count and a mask of the sub-meshes' topologies.
struct IndexBufferSource {
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    uint32_t topologyMask = 0;
};

// A user's node on the mesh's users list; the user links it while it uses the mesh.
// A user that is not a component (a queued draw record) hears the messages through onMeshMessage
// instead.
struct MeshUserNode : ListNode {
    Object* object = nullptr;
    void (*onMeshMessage)(MeshUserNode& node, const MessageIdentifier& message) = nullptr;
};

// The three mesh messages, delivered to the users with {class id 43, the mesh}.
extern MessageIdentifier kMeshDataChangedMessage;
extern MessageIdentifier kMeshBoundsChangedMessage;
extern MessageIdentifier kMeshUnloadedMessage;

class Mesh : public NamedAsset {
public:
    static constexpr int32_t kClassId = 43;
    static constexpr char kClassName[] = "Mesh";
    static constexpr int32_t kTransferVersion = 8;

    Mesh(MemoryLabel label, ObjectCreationMode mode);
    ~Mesh() override;
    int32_t getClassId() const override { return kClassId; }
    void awake(int32_t mode) override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- asset ----
    void clear(bool keepVertexLayout);
    void copyTransformed(const Mesh& source, const Matrix4x4& matrix);
    bool unload();
    void markDynamic() { isDynamic = 1; }
    // The mesh owned by owner: mesh itself when it already belongs to owner (null: no owner), else a
    // private copy of it (its whole state, named with kOwnedMeshNameSuffix) or, for a null mesh or one
    // without a vertex block, a reset mesh named after the owner. Outside the game an error is reported and
    // the mesh is still made.
    static Mesh* instantiateForOwner(Mesh* mesh, Object* owner);

    // ---- vertex data and channels ----
    uint32_t getVertexCount() const { return vertexData.vertexCount; }
    uint32_t getChannelMask() const { return vertexData.channelMask; }
    StridedChannel getChannelBegin(int channel) const { return vertexData.getChannelBegin(channel); }
    StridedChannel getChannelEnd(int channel) const;
    StridedChannel getUVBegin(int set) const { return getChannelBegin(kVertexChannelTexCoord0 + set); }
    StridedChannel getUVEnd(int set) const { return getChannelEnd(kVertexChannelTexCoord0 + set); }
    void copyPositions(Vector3* out) const;
    const uint32_t* getDefaultStreamLayout() const;
    const uint8_t* getDefaultChannelFormats() const;
    uint32_t resizeVertices(uint32_t count, uint32_t mask, const uint32_t streamLayout[4],
                            const uint8_t formats[12]);
    uint32_t resizeVerticesWithDefaults(uint32_t count, uint32_t mask);
    // resizeVertices for a caller that writes every vertex's bytes in full next (a run-time mesh filled at
    // once): the block is laid out anew without its vertex bytes carried over or zeroed first.
    uint32_t resizeVerticesForOverwrite(uint32_t count, uint32_t mask, const uint32_t streamLayout[4],
                                        const uint8_t formats[12]);
    void initializeVertices(uint32_t first, uint32_t count, uint32_t channels);
    void syncColorByteOrder();
    void getColors32(uint32_t* out) const;
    void getColors(float* outRGBA) const;

    // ---- channel setters: false after a report; the mesh is then unchanged ----
    bool setVertices(const Vector3* positions, uint32_t count);
    bool setNormals(const Vector3* normals, uint32_t count);
    bool setTangents(const Vector4* tangents, uint32_t count);
    bool setUVs(int set, const Vector2* uvs, uint32_t count);
    bool setColors32(const uint32_t* colors, uint32_t count);
    bool setColors(const float* colorsRGBA, uint32_t count);
    bool setBoneWeights(const BoneWeights4* weights, uint32_t count);
    void setBindPoses(const Matrix4x4* poses, uint32_t count);

    // ---- sub-meshes and indices ----
    bool setIndices(const void* indices, uint32_t count, int32_t subMeshIndex, int32_t topology,
                    uint32_t flags);
    bool setIndicesFromScript(const uint32_t* indices, uint32_t count, int32_t subMeshIndex,
                              int32_t topology);
    void setSubMeshIndicesRaw(int32_t subMeshIndex, uint32_t count, const void* indices, int32_t topology,
                              uint32_t flags);
    void setSubMeshCount(int32_t count, bool recalculateBoundsOnGrow);
    // Sets count sub-meshes of the topology at once, sub-mesh i reserving indexCounts[i] 16-bit indices
    // (zeros), one after another in the index buffer: what setSubMeshCount and setSubMeshIndicesRaw with
    // reserve-only flags for each in turn give, in one pass over the buffer.
    void reserveSubMeshIndices(const uint32_t* indexCounts, int32_t count, int32_t topology);
    int32_t getSubMeshCount() const { return static_cast<int32_t>(subMeshes.size()); }
    int32_t countSubMeshes() const { return getSubMeshCount(); }
    uint32_t getIndexCount() const { return static_cast<uint32_t>(indexBuffer.size() / 2); }
    // The sub-mesh's first index; null outside the sub-meshes, at or past the buffer's end, or at a start
    // inside an index (an odd first byte).
    const uint16_t* getSubMeshIndexData(int32_t subMeshIndex) const;
    // The sub-mesh's index count limited to the indices the buffer holds from its first byte.
    uint32_t getSubMeshIndexCountInBuffer(int32_t subMeshIndex) const;
    int32_t getPrimitiveCount() const;
    void appendSubMeshTriangles(std::vector<uint32_t>& out, int32_t subMeshIndex) const;
    void getTriangles(std::vector<uint32_t>& out) const;
    void getSubMeshTriangles(std::vector<uint32_t>& out, int32_t subMeshIndex) const;
    void getSubMeshIndices(std::vector<uint32_t>& out, int32_t subMeshIndex) const;
    bool getTriangle(uint32_t triangleIndex, uint32_t out[3]) const;
    void recalculateNormals();
    void makeIndexBufferSource(IndexBufferSource& out) const;
    void swapIndexBytes();

    // ---- bounds ----
    void computeBounds();
    void recalculateBounds();
    void computeSubMeshBounds(int32_t subMeshIndex);
    void recalculateSubMeshBounds(int32_t subMeshIndex);
    void setLocalBounds(const CenterExtentBox& box);
    // Stores the bounds without telling the users (a skinned pose baked into the mesh).
    void setLocalBoundsRaw(const CenterExtentBox& box) { localBounds = box; }
    void updateSubMeshVertexRange(int32_t subMeshIndex);

    // ---- changes and users ----
    void markModified(bool vertices, bool topology);
    void notifyUsers(const MessageIdentifier& message);
    void addUser(MeshUserNode& node);
    // Links a listener told after every bounds change (recalculateBounds, recalculateSubMeshBounds,
    // setLocalBounds) and when the mesh unloads; it unlinks its node when it stops following the mesh.
    void addBoundsListener(BoundsListenerNode& node);
    void releaseDerivedCaches();
    void waitOnFence();

    // ---- skin-derived data ----
    int32_t getMaxBoneIndex();
    const void* getSkinData(int32_t bonesPerVertex);
    const DynamicArray<MinMaxBox>& getBoneBounds();

    // ---- device buffer ----
    VertexBuffer* getGpuBufferForChannels(uint32_t channels);
    void updateGpuBuffer(uint32_t channels);
    void makeVertexBufferSource(VertexDataDescriptor& out, uint32_t channels);
    bool uploadToBuffer(uint32_t channels, VertexBuffer* buffer);
    void uploadMeshData(bool markNotReadable);
    // Frees the CPU vertex block and indices that the device buffer keeps no need of (unless the mesh is
    // asked to keep them).
    void releaseUploadedCopies();
    void ensureColourChannel(uint32_t channels);
    // Re-lays out the vertices of the current count and mask in the default streams and formats, and brings
    // the colours into the device's byte order.
    void applyDefaultLayout();

    // ---- collision shapes ----
    // The cached shape, created on the first request through the physics module's builder (0 without one).
    uintptr_t getTriangleCollisionShape() { return collisionShapes.getTriangleShape(*this); }
    uintptr_t getConvexCollisionShape() { return collisionShapes.getConvexShape(*this); }
    // Builds the shapes collisionShapeFlags asks for (0x04 triangles, 0x02 convex) from the stored data.
    void createCollisionShapesFromFlags() { collisionShapes.prebuild(*this, collisionShapeFlags); }

    // ---- stored form checks ----
    // True when the sub-meshes lie inside the index buffer, every index is below the vertex count, the
    // bone weights are empty or one per vertex with bone indices inside the bind poses (when any), and
    // the blend shapes refer to existing vertices; otherwise reports what is wrong and returns false.
    bool validateLoadedData() const;

    VertexData vertexData;
    uint8_t compressionLevel = 0;
    uint8_t streamLayout = 0;
    uint8_t isReadable = 1;
    uint8_t keepVertices = 0;
    uint8_t keepIndices = 0;
    uint32_t poolIndex = 0;
    int32_t collisionShapeFlags = 0;
    DynamicArray<uint8_t> indexBuffer;
    DynamicArray<SubMesh> subMeshes;
    DynamicArray<Matrix4x4> bindPoses;
    BlendShapeData blendShapeData;
    DynamicArray<uint32_t> boneIds;
    uint32_t extraBoneId = 0;
    DynamicArray<MinMaxBox> boneBoundsCache;
    DynamicArray<BoneWeights4> boneWeights;
    DynamicArray<BoneWeights2> boneWeights2Cache;
    DynamicArray<int32_t> boneIndex1Cache;
    int32_t maxBoneIndexCache = -1;
    CenterExtentBox localBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    ListNode users;
    ListNode boundsListeners;
    int32_t cpuFence = 0;
    uint8_t fencePending = 0;
    int32_t ownerInstanceId = 0;
    VertexBuffer* gpuBuffer = nullptr;
    uint32_t gpuBufferChannels = 0;
    uint8_t vertexDataDirty = 1;
    uint8_t topologyDirty = 1;
    uint8_t isDynamic = 0;
    uint8_t bufferHint = 0;
    uint8_t coloursSwizzled = 0;
    // The physics shapes built from the mesh; released when the mesh unloads.
    CollisionMeshCache collisionShapes;

private:
    // Both resizes: the block laid out for the new count and channels, its vertex bytes carried over or not.
    uint32_t resizeVertexBlock(uint32_t count, uint32_t mask, const uint32_t streamLayout[4],
                               const uint8_t formats[12], bool keepContents);
    bool setChannelArray(int channel, const void* values, uint32_t elementBytes, uint32_t count,
                         const char* refusal);
    void exchangeColorBytes();
    template <typename Kind> void transferRawFields(Kind& kind, bool raw);
    template <typename Kind> void readStoredMesh(Kind& kind);
    void transferStreamReadLegacy(StreamReader& reader);
    void readConvertedMesh(ConvertingReader& reader);
    // The upgrades of meshes stored by earlier format versions, after the converting read of the fields.
    void upgradeOlderVersions(ConvertingReader& reader);
    void readSeparateChannels(ConvertingReader& reader);
    void readLevelFaceLists(ConvertingReader& reader);
    void readTangentSpace(ConvertingReader& reader);
    void recomputeSubMeshRanges();
    void notifyBoundsChanged();
    void afterStoredRead();
    void convertStripsToLists();
};

// Each 3-float vector from in (inStride bytes apart, up to inEnd) multiplied by m and normalised (a vector
// too short to normalise becomes zero), written to out with outStride. in and out may be the same memory.
void transformNormals(const ColumnMatrix3x3& m, const float* in, int inStride, const float* inEnd, float* out,
                      int outStride);
// As transformNormals for the x, y, z of 4-float tangents; w is copied.
void transformTangents(const ColumnMatrix3x3& m, const float* in, int inStride, const float* inEnd,
                       float* out, int outStride);

Object* createMesh(MemoryLabel label, ObjectCreationMode mode);
// A new registered mesh made at run time under the label: reset, then awoken with the mode. Null when the
// mesh class is not registered.
Mesh* createRuntimeMesh(MemoryLabel label, int32_t awakeMode);
void registerMeshClass();
// The process-wide pool of small mesh indices (taken at a mesh's first awake, returned at unload).
int32_t allocateMeshPoolIndex();
void releaseMeshPoolIndex(int32_t index);

void computeIndexRange(const uint16_t* indices, uint32_t count, uint32_t& lowest, uint32_t& highest);
void writeColorsAsBytes(const float* firstRGBA, const float* lastRGBA, uint8_t* out, int strideBytes);
void writeColorsAsBytesSwapped(const float* firstRGBA, const float* lastRGBA, uint8_t* out, int strideBytes);
void computeBoneBounds(const Matrix4x4* bindPoses, const uint8_t* positions, uint32_t positionStride,
                       const BoneWeights4* weights, uint32_t vertexCount, const BlendShapeData& shapes,
                       MinMaxBox* boxes);

} // namespace vireo

/*
 * Keeps a mesh's CPU copy (vertex channels in streams, one 16-bit index buffer cut into
 * consecutive sub-meshes, bone weights, blend shapes) and brings a device buffer up to date from
 * it on demand. A typical setter waits on the CPU fence, checks its input, writes the CPU copy,
 * raises vertexDataDirty or topologyDirty and tells the linked users; getGpuBufferForChannels or
 * awake later uploads what is marked. Skinning data is derived at the first request and dropped by
 * releaseDerivedCaches. A resize can move the vertex block, so channel pointers have to be fetched
 * again after one.
 */
#include "gfx/mesh/Mesh.h"

#include "core/log/Log.h"
#include "core/memory/FixedSizeAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/mesh/TriangleStrips.h"
#include "serialize/ObjectBuffers.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

// These go out through notifyUsers: the first when contents change, the second from
// notifyBoundsChanged, the third from unload.
MessageIdentifier kMeshDataChangedMessage("meshDataChanged");
MessageIdentifier kMeshBoundsChangedMessage("meshBoundsChanged");
MessageIdentifier kMeshUnloadedMessage("meshUnloaded");

namespace {

// Plain meshes keep every channel in stream 0; skinned meshes keep the channels skinning rewrites
// (position, normal, tangent) in stream 0 and the others in stream 1.
constexpr const uint32_t* kPlainStreamLayout = kDefaultVertexStreamMasks;
constexpr uint32_t kSkinnedStreamLayout[4] = {kChannelMaskPosition | kChannelMaskNormal | kChannelMaskTangent,
                                              kChannelMaskColor | kChannelMaskUV0 | kChannelMaskUV1, 0, 0};
constexpr const uint8_t* kPlainChannelFormats = kDefaultVertexFormats;
// The format tables of streamLayout 1 and 2, taken where the device allows layout tables. They give the
// plain formats as well: a re-layout converts channels to floats only, so other formats would lose data.
constexpr const uint8_t* kLayoutChannelFormats[2] = {kDefaultVertexFormats, kDefaultVertexFormats};

// Exchanges bits 0-7 with bits 16-23 and leaves the other two bytes alone: 0x11223344 becomes
// 0x11443322. Applying it twice gives the original value, so the same function converts in both
// directions.
uint32_t swapColorBytes(uint32_t value) {
    return (value & 0xFF00FF00u) | ((value & 0xFFu) << 16) | ((value >> 16) & 0xFFu);
}

// Indexed by channel number, so the order of the strings has to follow the kVertexChannel
// constants.
const char* const kChannelRefusals[kVertexChannelCount] = {
    "Mesh.Vertices: the array does not hold one position per vertex",
    "Mesh.Normals: the array does not hold one normal per vertex",
    "Mesh.colors: the array does not hold one colour per vertex",
    "Mesh.TexCoords: the array does not hold one texture coordinate per vertex",
    "Mesh.TexCoords2: the array does not hold one texture coordinate per vertex",
    "Mesh.Tangents: the array does not hold one tangent per vertex",
};

} // namespace

// ---- asset ----

Mesh::Mesh(MemoryLabel label, ObjectCreationMode mode)
    : NamedAsset(label, mode), indexBuffer(kMemLabelMeshIndices), subMeshes(kMemLabelMeshSubMeshes),
      bindPoses(label), boneIds(label), boneBoundsCache(label), boneWeights(label), boneWeights2Cache(label),
      boneIndex1Cache(label) {
    // An empty list is a head linked to itself; the walk in notifyUsers relies on that, since it
    // ends when it is back at the head.
    users.initAsHead();
    boundsListeners.initAsHead();
    // A new mesh starts with one empty sub-mesh, as it does after clear, so that setIndices
    // accepts sub-mesh 0 without a setSubMeshCount call before it.
    subMeshes.pushBack(SubMesh());
}

// unload comes first because it still sends messages through both lists. The nodes belong to the
// users and listeners, so they are unlinked rather than deleted; left linked, they would point at
// a destroyed head. Each unlink moves the head's next pointer on, which ends the loops.
Mesh::~Mesh() {
    unload();
    while (!boundsListeners.isEmptyList()) {
        boundsListeners.next->unlink();
    }
    while (!users.isEmptyList()) {
        users.next->unlink();
    }
}

Object* createMesh(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(Mesh, label, label, mode);
}

Mesh* createRuntimeMesh(MemoryLabel label, int32_t awakeMode) {
    auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, label, kCreateRegistered));
    if (mesh == nullptr) {
        return nullptr;
    }
    mesh->reset();
    mesh->awake(awakeMode);
    return mesh;
}

namespace {

void meshRegisterClass() {
    // The parent's record is added before the child names it as its parent, and the test keeps it
    // from being added a second time.
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(Mesh::kClassId, NamedAsset::kClassId, Mesh::kClassName, static_cast<int32_t>(sizeof(Mesh)),
                   createMesh, false);
}

} // namespace

void registerMeshClass() {
    registerClassCallbacks(Mesh::kClassId, meshRegisterClass, nullptr, nullptr, nullptr);
}

void Mesh::awake(int32_t mode) {
    collisionShapes.update(*this, static_cast<uint32_t>(mode));
    // Passing the mesh's own flag means that waking it does not change its readability: an
    // unreadable mesh is marked unreadable again, a readable one stays readable.
    uploadMeshData(isReadable == 0);
    // Pool index 0 means that none is held. A mesh woken several times keeps its first index until
    // unload gives it back and sets 0 again.
    if (poolIndex == 0) {
        poolIndex = static_cast<uint32_t>(allocateMeshPoolIndex());
    }
}

namespace {

IndexFreeList& meshIndexPool() {
    // A function-local static is constructed at first use, so the pool does not depend on the
    // order in which global objects are initialised.
    static IndexFreeList pool;
    return pool;
}

} // namespace

int32_t allocateMeshPoolIndex() {
    return meshIndexPool().allocate();
}

void releaseMeshPoolIndex(int32_t index) {
    // Index 0 stands for no index, which lets unload run on a mesh that was not woken or was
    // unloaded before.
    if (index != 0) {
        meshIndexPool().release(index);
    }
}

Mesh* Mesh::instantiateForOwner(Mesh* mesh, Object* owner) {
    // A missing owner counts as id 0, so a mesh whose ownerInstanceId is 0 is returned as it is
    // when no owner is given.
    const int32_t ownerId = owner != nullptr ? owner->getInstanceId() : 0;
    if (mesh != nullptr && mesh->ownerInstanceId == ownerId) {
        return mesh;
    }
    // This is a report only; the call goes on and makes the copy.
    if (!isGameRunning()) {
        VIREO_REPORT("Mesh: a private mesh copy is made outside the game; it will not be saved",
                     kDiagnosticError, ownerId);
    }
    const bool copyWhole = mesh != nullptr && mesh->vertexData.data != nullptr;
    if (copyWhole) {
        auto* copy =
            static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelRuntimeMesh, kCreateRegistered));
        // When no copy can be created the caller gets the source mesh back, so a non-null input
        // does not turn into a null result.
        if (copy == nullptr) {
            return mesh;
        }
        copyObjectFields(*mesh, *copy);
        String name(mesh->getName());
        name += kOwnedMeshNameSuffix;
        copy->setName(name.c_str());
        // Recording the owner makes the next call with this copy and the same owner return it at
        // the first test instead of copying again.
        copy->ownerInstanceId = ownerId;
        return copy;
    }
    Mesh* target = mesh;
    if (target == nullptr) {
        target =
            static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelRuntimeMesh, kCreateRegistered));
        if (target == nullptr) {
            return nullptr;
        }
    }
    target->reset();
    target->setName(owner != nullptr ? owner->getName() : "");
    target->ownerInstanceId = ownerId;
    target->awake(kAwakeFieldsCopied);
    return target;
}

void Mesh::clear(bool keepVertexLayout) {
    waitOnFence();
    // Read before the vertex data is emptied. The test near the end uses it to mark the vertices
    // dirty only when there were channels to lose.
    const uint32_t oldMask = vertexData.channelMask;
    subMeshes.clear();
    // The fresh sub-mesh is empty, and leaving one in place keeps index 0 usable for setIndices.
    subMeshes.pushBack(SubMesh());
    blendShapeData.clear();
    indexBuffer.clear();
    if (vertexData.vertexCount != 0) {
        if (keepVertexLayout) {
            // Resizing to 0 vertices with the old mask drops the contents but remembers which
            // channels the mesh had, so a later setVertices brings them back.
            resizeVerticesWithDefaults(0, vertexData.channelMask);
        } else {
            vertexData.clear();
        }
    }
    boneWeights.clear();
    coloursSwizzled = 0;
    releaseDerivedCaches();
    // The flag is only ever raised here: a change that was pending before the call stays pending.
    // The topology is marked without a test because the sub-mesh table was replaced in any case.
    vertexDataDirty |= oldMask != 0 ? 1 : 0;
    topologyDirty = 1;
    boneBoundsCache.clear();
    notifyUsers(kMeshDataChangedMessage);
}

void Mesh::copyTransformed(const Mesh& source, const Matrix4x4& matrix) {
    waitOnFence();
    // The stream layout and formats are asked of the source, because the default layout depends on
    // bone weights and blend shapes, and this mesh receives its bone weights only further down.
    resizeVertices(source.getVertexCount(), source.getChannelMask(), source.getDefaultStreamLayout(),
                   source.getDefaultChannelFormats());
    const uint32_t count = getVertexCount();
    const StridedChannel fromPositions = source.getChannelBegin(kVertexChannelPosition);
    const StridedChannel toPositions = getChannelBegin(kVertexChannelPosition);
    if (fromPositions.pointer != nullptr && toPositions.pointer != nullptr) {
        transformPointsStrided(matrix, fromPositions.pointer, fromPositions.stride, toPositions.pointer,
                               toPositions.stride, count);
    }
    ColumnMatrix3x3 normalMatrix;
    normalMatrix.fromMatrix4x4(matrix);
    // The inverse transpose keeps normals perpendicular under uneven scale. With x scaled by 2,
    // the normal (1, 1, 0) becomes (0.5, 1, 0), which is still at right angles to the surface
    // direction (1, -1, 0) after that has become (2, -1, 0).
    normalMatrix.invertTranspose();
    for (int channel : {kVertexChannelNormal, kVertexChannelTangent}) {
        const StridedChannel from = source.getChannelBegin(channel);
        const StridedChannel to = getChannelBegin(channel);
        if (from.pointer == nullptr || to.pointer == nullptr || count == 0) {
            continue;
        }
        const auto* in = reinterpret_cast<const float*>(from.pointer);
        // The end lies count strides after the first element, so a loop that steps by the stride
        // runs exactly count times, also when other channels sit between the elements.
        const auto* inEnd =
            reinterpret_cast<const float*>(from.pointer + static_cast<size_t>(count) * from.stride);
        auto* out = reinterpret_cast<float*>(to.pointer);
        if (channel == kVertexChannelNormal) {
            transformNormals(normalMatrix, in, static_cast<int>(from.stride), inEnd, out,
                             static_cast<int>(to.stride));
        } else {
            transformTangents(normalMatrix, in, static_cast<int>(from.stride), inEnd, out,
                              static_cast<int>(to.stride));
        }
    }
    for (int channel : {kVertexChannelColor, kVertexChannelTexCoord0, kVertexChannelTexCoord1}) {
        const StridedChannel from = source.getChannelBegin(channel);
        const StridedChannel to = getChannelBegin(channel);
        if (from.pointer == nullptr || to.pointer == nullptr) {
            continue;
        }
        // A colour is four bytes and a texture coordinate two floats; both are copied untouched,
        // since the matrix does not affect them.
        const uint32_t bytes = channel == kVertexChannelColor ? 4 : 8;
        for (uint32_t v = 0; v < count; ++v) {
            std::memcpy(to.pointer + v * to.stride, from.pointer + v * from.stride, bytes);
        }
    }
    indexBuffer = source.indexBuffer;
    subMeshes = source.subMeshes;
    boneWeights = source.boneWeights;
    // The colour bytes were copied raw, so the flag that tells their byte order has to come along;
    // otherwise getColors32 would exchange red and blue wrongly.
    coloursSwizzled = source.coloursSwizzled;
    localBounds = source.localBounds;
    vertexDataDirty |= getChannelMask() != 0 ? 1 : 0;
    topologyDirty = 1;
    collisionShapes.markDirty();
    boneBoundsCache.clear();
    notifyUsers(kMeshDataChangedMessage);
    releaseDerivedCaches();
}

namespace {

// Lengths not above this count as zero when a direction is normalised.
constexpr float kDirectionLengthEpsilon = 0.00001f;

// The shared loop of transformNormals and transformTangents; copyW carries a tangent's w along.
void transformDirections(const ColumnMatrix3x3& m, const float* in, int inStride, const float* inEnd,
                         float* out, int outStride, bool copyW) {
    const auto* from = reinterpret_cast<const uint8_t*>(in);
    const auto* end = reinterpret_cast<const uint8_t*>(inEnd);
    auto* to = reinterpret_cast<uint8_t*>(out);
    // With a stride of 0 or less the loop below would not reach its end.
    if (inStride <= 0) {
        return;
    }
    const Vector3 zero{0.0f, 0.0f, 0.0f};
    for (; from < end; from += inStride, to += outStride) {
        Vector3 value;
        // An element is read completely, w included, before its result is written, so input and
        // output may be the same channel with the same stride.
        std::memcpy(&value, from, 12);
        float w = 0.0f;
        if (copyW) {
            std::memcpy(&w, from + 12, 4);
        }
        Vector3 transformed;
        m.multiplyVector3(transformed, value);
        const float length = lengthVector3(transformed);
        // A direction squashed to almost nothing becomes the zero vector, because dividing by such
        // a length would give huge or infinite components.
        const Vector3 unit = length > kDirectionLengthEpsilon ? transformed / length : zero;
        std::memcpy(to, &unit, 12);
        if (copyW) {
            std::memcpy(to + 12, &w, 4);
        }
    }
}

} // namespace

void transformNormals(const ColumnMatrix3x3& m, const float* in, int inStride, const float* inEnd, float* out,
                      int outStride) {
    transformDirections(m, in, inStride, inEnd, out, outStride, false);
}

void transformTangents(const ColumnMatrix3x3& m, const float* in, int inStride, const float* inEnd,
                       float* out, int outStride) {
    transformDirections(m, in, inStride, inEnd, out, outStride, true);
}

// Users and bounds listeners are told before the collision shapes and the device buffer go, so
// their handlers still find those in place. The method can run again, for example from the
// destructor after an explicit call: the buffer pointer is then null and the pool index 0. The CPU
// vertices and indices are not touched.
bool Mesh::unload() {
    waitOnFence();
    notifyUsers(kMeshUnloadedMessage);
    notifyBoundsListeners(boundsListeners, kBoundsListenersSourceGone);
    collisionShapes.release();
    if (gpuBuffer != nullptr) {
        // Without a device there is nothing to delete the buffer through, so the pointer is just
        // dropped.
        if (GraphicsDevice* device = getGraphicsDevice()) {
            device->deleteVertexBuffer(gpuBuffer);
        }
        gpuBuffer = nullptr;
        gpuBufferChannels = 0;
    }
    releaseMeshPoolIndex(static_cast<int32_t>(poolIndex));
    poolIndex = 0;
    return true;
}

// ---- vertex data and channels ----

StridedChannel Mesh::getChannelEnd(int channel) const {
    // The result points one stride past the start of the last vertex's element, for loops that
    // step by the stride until they meet it. An absent channel keeps its null pointer, so begin
    // and end are then equal.
    StridedChannel begin = getChannelBegin(channel);
    if (begin.pointer != nullptr) {
        begin.pointer += static_cast<size_t>(getVertexCount()) * begin.stride;
    }
    return begin;
}

// The output needs room for getVertexCount() entries and stays unwritten when the mesh has no
// position channel.
void Mesh::copyPositions(Vector3* out) const {
    const StridedChannel positions = getChannelBegin(kVertexChannelPosition);
    if (positions.pointer == nullptr) {
        return;
    }
    for (uint32_t v = 0; v < getVertexCount(); ++v) {
        std::memcpy(&out[v], positions.pointer + v * positions.stride, 12);
    }
}

const uint32_t* Mesh::getDefaultStreamLayout() const {
    // The answer changes with the bone weights and blend shapes, so code that adds or removes them
    // has to lay the vertices out again, as setBoneWeights does at its end.
    return !boneWeights.empty() || !blendShapeData.channels.empty() ? kSkinnedStreamLayout
                                                                    : kPlainStreamLayout;
}

const uint8_t* Mesh::getDefaultChannelFormats() const {
    if (getGraphicsCaps().allowsVertexFormatTables != 0 && (streamLayout == 1 || streamLayout == 2)) {
        // Layout 1 takes entry 0 and layout 2 entry 1; any other value, or a device without layout
        // tables, gets the plain formats.
        return kLayoutChannelFormats[streamLayout - 1];
    }
    return kPlainChannelFormats;
}

uint32_t Mesh::resizeVertexBlock(uint32_t count, uint32_t mask, const uint32_t layout[4],
                                 const uint8_t formats[12], bool keepContents) {
    // Nothing is moved when count, channels, streams and formats already fit. That makes repeated
    // calls cheap, skips the fence wait, and returns 0 for no added channels.
    if (count == vertexData.vertexCount && mask == vertexData.channelMask &&
        vertexData.streamsWithin(layout) && vertexData.hasChannelFormats(formats)) {
        return 0;
    }
    waitOnFence();
    const uint32_t oldMask = vertexData.channelMask;
    if (keepContents) {
        vertexData.resize(count, mask, layout, formats);
    } else {
        // This branch is for callers that write the channels themselves afterwards; the old
        // contents are not carried over.
        vertexData.layOutForOverwrite(count, mask, layout, formats);
    }
    // Bone weights must stay at one record per vertex, which setBoneWeights, validateLoadedData
    // and getBoneBounds test for. Added vertices get records with zero weights, and a mesh without
    // weights stays without.
    if (!boneWeights.empty()) {
        BoneWeights4 zero{};
        boneWeights.resize(count, zero);
    }
    // Returns the channels that exist now but did not before: going from mask 0b0001 to 0b0011
    // gives 0b0010. These are the ones a caller may want to hand to initializeVertices.
    return ~oldMask & vertexData.channelMask;
}

uint32_t Mesh::resizeVertices(uint32_t count, uint32_t mask, const uint32_t layout[4],
                              const uint8_t formats[12]) {
    return resizeVertexBlock(count, mask, layout, formats, true);
}

uint32_t Mesh::resizeVerticesForOverwrite(uint32_t count, uint32_t mask, const uint32_t layout[4],
                                          const uint8_t formats[12]) {
    return resizeVertexBlock(count, mask, layout, formats, false);
}

uint32_t Mesh::resizeVerticesWithDefaults(uint32_t count, uint32_t mask) {
    return resizeVertices(count, mask, getDefaultStreamLayout(), getDefaultChannelFormats());
}

void Mesh::initializeVertices(uint32_t first, uint32_t count, uint32_t channels) {
    // The range is cut at the vertex count, so asking for more vertices than exist fills up to the
    // last one.
    const uint32_t end = std::min(first + count, getVertexCount());
    for (int c = 0; c < kVertexChannelCount; ++c) {
        if ((channels & (1u << c)) == 0) {
            continue;
        }
        const StridedChannel channel = getChannelBegin(c);
        if (channel.pointer == nullptr) {
            continue;
        }
        const StridedChannel uv0 = getChannelBegin(kVertexChannelTexCoord0);
        for (uint32_t v = first; v < end; ++v) {
            uint8_t* element = channel.pointer + static_cast<size_t>(v) * channel.stride;
            if (c == kVertexChannelColor) {
                // White with full alpha has the same bytes in either colour order, so
                // coloursSwizzled does not matter here.
                std::memset(element, 0xFF, 4);
            } else if (c == kVertexChannelTexCoord1 && uv0.pointer != nullptr) {
                // The second texture coordinates start as a copy of the first. Channels are
                // visited in ascending order, so when both sets are being filled, set 0 already
                // has its defaults at this point.
                std::memcpy(element, uv0.pointer + static_cast<size_t>(v) * uv0.stride, 8);
            } else {
                // The size follows the channel's stored format, so neighbouring channels in the
                // same stream are not overwritten.
                std::memset(element, 0,
                            vertexData.channels[c].dimension *
                                getVertexFormatComponentSize(vertexData.channels[c].format));
            }
        }
    }
}

void Mesh::exchangeColorBytes() {
    const StridedChannel colors = getChannelBegin(kVertexChannelColor);
    if (colors.pointer == nullptr) {
        return;
    }
    for (uint32_t v = 0; v < getVertexCount(); ++v) {
        uint8_t* color = colors.pointer + static_cast<size_t>(v) * colors.stride;
        // Only the bytes change here; coloursSwizzled is left to the caller, and
        // syncColorByteOrder updates both together.
        std::swap(color[0], color[2]);
    }
}

void Mesh::syncColorByteOrder() {
    // Bytes and flag are compared with what the device wants. If the flag is 0 and the device
    // wants the swapped order, the bytes are exchanged and the flag becomes 1; a second call then
    // finds them equal and returns.
    if ((coloursSwizzled != 0) == (getGraphicsCaps().swapsVertexColorRedBlue != 0)) {
        return;
    }
    exchangeColorBytes();
    coloursSwizzled = coloursSwizzled != 0 ? 0 : 1;
}

void Mesh::getColors32(uint32_t* out) const {
    const StridedChannel colors = getChannelBegin(kVertexChannelColor);
    if (colors.pointer == nullptr) {
        return;
    }
    for (uint32_t v = 0; v < getVertexCount(); ++v) {
        uint32_t value;
        std::memcpy(&value, colors.pointer + static_cast<size_t>(v) * colors.stride, 4);
        // The exchange is undone on the value read, so callers see the same colour order whatever
        // the device prefers, and the stored bytes stay as they are. The output needs one entry
        // per vertex and is left alone without a colour channel.
        out[v] = coloursSwizzled != 0 ? swapColorBytes(value) : value;
    }
}

void Mesh::getColors(float* outRGBA) const {
    const StridedChannel colors = getChannelBegin(kVertexChannelColor);
    if (colors.pointer == nullptr) {
        return;
    }
    for (uint32_t v = 0; v < getVertexCount(); ++v) {
        uint8_t bytes[4];
        std::memcpy(bytes, colors.pointer + static_cast<size_t>(v) * colors.stride, 4);
        if (coloursSwizzled != 0) {
            std::swap(bytes[0], bytes[2]);
        }
        for (int k = 0; k < 4; ++k) {
            // Four floats are written per vertex. Byte 255 gives exactly 1.0 and byte 128 about
            // 0.502.
            outRGBA[4 * v + k] = static_cast<float>(bytes[k]) / 255.0f;
        }
    }
}

namespace {

void writeColorsAsBytesImpl(const float* first, const float* last, uint8_t* out, int stride, bool swapped) {
    // Both pointers count floats, so the loop handles (last - first) / 4 colours, while the output
    // advances by its own stride in bytes.
    for (const float* color = first; color < last; color += 4, out += stride) {
        uint8_t bytes[4];
        for (int k = 0; k < 4; ++k) {
            const float c = std::clamp(color[k], 0.0f, 1.0f);
            // Adding 0.5 before the truncating cast rounds to the nearest byte: 0.5 gives 127.5 +
            // 0.5 = 128, and 1.0 gives 255.5, which truncates to 255.
            bytes[k] = static_cast<uint8_t>(static_cast<int>(255.0f * c + 0.5f));
        }
        if (swapped) {
            std::swap(bytes[0], bytes[2]);
        }
        std::memcpy(out, bytes, 4);
    }
}

} // namespace

void writeColorsAsBytes(const float* firstRGBA, const float* lastRGBA, uint8_t* out, int strideBytes) {
    writeColorsAsBytesImpl(firstRGBA, lastRGBA, out, strideBytes, false);
}

void writeColorsAsBytesSwapped(const float* firstRGBA, const float* lastRGBA, uint8_t* out, int strideBytes) {
    writeColorsAsBytesImpl(firstRGBA, lastRGBA, out, strideBytes, true);
}

// ---- channel setters ----

bool Mesh::setVertices(const Vector3* positions, uint32_t count) {
    // A mesh with a non-zero streamLayout refuses channel writes; it does so without a report, so
    // callers have to look at the result.
    if (streamLayout != 0) {
        return false;
    }
    // Indices are stored in 16 bits, which bounds how many vertices they can refer to.
    if (count > kMaxMeshVertices) {
        VIREO_REPORT_ERROR("Mesh.Vertices: a mesh holds at most 65535 vertices");
        return false;
    }
    const uint32_t old = getVertexCount();
    // Shrinking is refused while an index still needs a dropped vertex: with count 7, an index of
    // 6 passes and an index of 7 does not. The scan comes before any write, so a refused call
    // leaves the mesh unchanged.
    if (count < old) {
        const uint32_t indexCount = getIndexCount();
        const auto* indices = reinterpret_cast<const uint16_t*>(indexBuffer.data());
        for (uint32_t i = 0; i < indexCount; ++i) {
            if (indices[i] >= count) {
                VIREO_REPORT_ERROR("Mesh.Vertices: fewer vertices than the indices refer to");
                return false;
            }
        }
    }
    waitOnFence();
    if (count != old) {
        resizeVerticesWithDefaults(count, getChannelMask() | kChannelMaskPosition);
        // Added vertices need defaults in the other channels, because this call supplies positions
        // only. A mesh that had no vertices, and so no earlier data to extend, skips this.
        const uint32_t others = getChannelMask() & ~kChannelMaskPosition;
        if (old != 0 && count > old && others != 0) {
            initializeVertices(old, count - old, others);
        }
    }
    // Fetched only after the resize, which may have moved the vertex block.
    const StridedChannel channel = getChannelBegin(kVertexChannelPosition);
    const uint32_t copied = std::min(getVertexCount(), count);
    for (uint32_t v = 0; v < copied && channel.pointer != nullptr; ++v) {
        std::memcpy(channel.pointer + static_cast<size_t>(v) * channel.stride, &positions[v], 12);
    }
    vertexDataDirty = 1;
    boneBoundsCache.clear();
    notifyUsers(kMeshDataChangedMessage);
    // The bounds are recomputed when the count changes; positions rewritten at the same count keep
    // the current box until recalculateBounds is called.
    if (count != old) {
        recalculateBounds();
    }
    return true;
}

bool Mesh::setChannelArray(int channel, const void* values, uint32_t elementBytes, uint32_t count,
                           const char* refusal) {
    if (streamLayout != 0) {
        return false;
    }
    waitOnFence();
    const uint32_t bit = 1u << channel;
    // A null or empty array is a request to remove the channel, not an error, and it succeeds also
    // when the channel is absent.
    if (values == nullptr || count == 0) {
        if ((getChannelMask() & bit) != 0) {
            resizeVerticesWithDefaults(getVertexCount(), getChannelMask() & ~bit);
        }
        vertexDataDirty = 1;
        notifyUsers(kMeshDataChangedMessage);
        return true;
    }
    // The count is compared before the channel is added, so a refused array does not leave an
    // unfilled channel behind.
    if (count != getVertexCount()) {
        VIREO_REPORT_ERROR(refusal);
        return false;
    }
    if ((getChannelMask() & bit) == 0) {
        resizeVerticesWithDefaults(getVertexCount(), getChannelMask() | bit);
    }
    // The pointer is taken after the resize above, which rearranges the block when the channel is
    // new.
    const StridedChannel destination = getChannelBegin(channel);
    const auto* source = static_cast<const uint8_t*>(values);
    for (uint32_t v = 0; v < count && destination.pointer != nullptr; ++v) {
        std::memcpy(destination.pointer + static_cast<size_t>(v) * destination.stride,
                    source + v * elementBytes, elementBytes);
    }
    markModified(true, false);
    return true;
}

bool Mesh::setNormals(const Vector3* normals, uint32_t count) {
    return setChannelArray(kVertexChannelNormal, normals, 12, count, kChannelRefusals[kVertexChannelNormal]);
}

bool Mesh::setTangents(const Vector4* tangents, uint32_t count) {
    return setChannelArray(kVertexChannelTangent, tangents, 16, count,
                           kChannelRefusals[kVertexChannelTangent]);
}

bool Mesh::setUVs(int set, const Vector2* uvs, uint32_t count) {
    if (set != 0 && set != 1) {
        VIREO_REPORT_ERROR("Mesh.setUVs: the texture-coordinate set must be 0 or 1");
        return false;
    }
    // The two sets are neighbouring channels, so set 1 lands on the channel after
    // kVertexChannelTexCoord0.
    const int channel = kVertexChannelTexCoord0 + set;
    return setChannelArray(channel, uvs, 8, count, kChannelRefusals[channel]);
}

bool Mesh::setColors32(const uint32_t* colors, uint32_t count) {
    if (streamLayout != 0) {
        return false;
    }
    if (colors != nullptr && count != 0 && count != getVertexCount()) {
        VIREO_REPORT_ERROR(kChannelRefusals[kVertexChannelColor]);
        return false;
    }
    if (!setChannelArray(kVertexChannelColor, colors, 4, count, kChannelRefusals[kVertexChannelColor])) {
        return false;
    }
    // The caller's colours arrive in the unswapped order, so the flag is set to describe the bytes
    // just written, not those they replaced. Only then can syncColorByteOrder decide correctly
    // whether to exchange them for the device.
    coloursSwizzled = 0;
    if (colors != nullptr && count != 0) {
        syncColorByteOrder();
    }
    return true;
}

bool Mesh::setColors(const float* colorsRGBA, uint32_t count) {
    if (streamLayout != 0) {
        return false;
    }
    if (colorsRGBA == nullptr || count == 0) {
        return setColors32(nullptr, 0);
    }
    if (count != getVertexCount()) {
        VIREO_REPORT_ERROR(kChannelRefusals[kVertexChannelColor]);
        return false;
    }
    DynamicArray<uint32_t> bytes(kMemLabelTemp);
    bytes.resize(count);
    // Converts in the unswapped order on purpose: setColors32 exchanges red and blue when the
    // device wants it, and doing it here as well would cancel that out.
    writeColorsAsBytes(colorsRGBA, colorsRGBA + 4 * count, reinterpret_cast<uint8_t*>(bytes.data()), 4);
    return setColors32(bytes.data(), count);
}

bool Mesh::setBoneWeights(const BoneWeights4* weights, uint32_t count) {
    waitOnFence();
    if (count != 0) {
        if (count != getVertexCount()) {
            VIREO_REPORT_ERROR("Mesh.BoneWeights: the array does not hold one record per vertex");
            return false;
        }
        // Without bind poses the limit is 0 and only negative indices are refused, so weights can
        // be set before the poses. With 20 poses, index 19 passes and index 20 is refused.
        const int32_t boneLimit = static_cast<int32_t>(bindPoses.size());
        for (uint32_t v = 0; v < count; ++v) {
            // All four slots are checked, even those with weight 0, since getMaxBoneIndex looks at
            // each slot without regard to its weight.
            for (int k = 0; k < 4; ++k) {
                const int32_t bone = weights[v].boneIndex[k];
                if (bone < 0 || (boneLimit > 0 && bone >= boneLimit)) {
                    VIREO_REPORT_ERROR("Mesh.BoneWeights: a bone index is outside the mesh's bones");
                    return false;
                }
            }
        }
        // The one-bone and two-bone caches and the largest bone index are derived from the old
        // records, so they go before the records are replaced.
        releaseDerivedCaches();
        boneWeights.resize(count);
        std::memcpy(boneWeights.data(), weights, count * sizeof(BoneWeights4));
        notifyUsers(kMeshDataChangedMessage);
    } else {
        releaseDerivedCaches();
        boneWeights.clear();
        boneWeights.shrinkToFit();
    }
    // Gaining or losing bone weights switches the default between the plain and the skinned stream
    // layout; this moves the channels to the one that now applies.
    resizeVerticesWithDefaults(getVertexCount(), getChannelMask());
    syncColorByteOrder();
    return true;
}

void Mesh::setBindPoses(const Matrix4x4* poses, uint32_t count) {
    bindPoses.resize(count);
    // Skipping the copy for a count of 0 allows a null pointer with it.
    if (count != 0) {
        std::memcpy(bindPoses.data(), poses, count * sizeof(Matrix4x4));
    }
}

// ---- sub-meshes and indices ----

bool Mesh::setIndices(const void* indices, uint32_t count, int32_t s, int32_t topology, uint32_t flags) {
    waitOnFence();
    // Null is accepted for an empty list and when the call only reserves room for indices that are
    // written later.
    if (indices == nullptr && count != 0 && (flags & kIndicesReserveOnly) == 0) {
        VIREO_REPORT_ERROR("Mesh.setIndices: no index array");
        return false;
    }
    if (s < 0 || s >= getSubMeshCount()) {
        VIREO_REPORT_ERROR("Mesh.setIndices: the sub-mesh index is out of range");
        return false;
    }
    if (topology == kMeshTopologyTriangles && count % 3 != 0) {
        VIREO_REPORT_ERROR("Mesh.setIndices: a triangle list needs a multiple of 3 indices");
        return false;
    }
    if ((flags & kIndicesReserveOnly) == 0) {
        // Every index is tested before anything is stored, so a refusal leaves the old indices in
        // place. A reserving call has no values to test yet.
        const uint32_t vertexCount = getVertexCount();
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t index = (flags & kIndices16Bit) != 0 ? static_cast<const uint16_t*>(indices)[i]
                                                                : static_cast<const uint32_t*>(indices)[i];
            if (index >= vertexCount) {
                VIREO_REPORT_ERROR("Mesh.setIndices: an index refers to a vertex past the vertex count");
                return false;
            }
        }
    }
    // The indices have to be in the buffer before the vertex range and bounds are worked out
    // below, as both read them back from there.
    setSubMeshIndicesRaw(s, count, indices, topology, flags);
    if ((flags & kIndicesWholeMesh) != 0) {
        // For whole-mesh indices, sub-mesh 0 takes the full vertex range and the mesh's own box
        // instead of having its indices scanned.
        SubMesh& first = subMeshes[0];
        first.firstVertex = 0;
        first.vertexCount = getVertexCount();
        first.localBounds = localBounds;
    } else {
        updateSubMeshVertexRange(s);
        if ((flags & kIndicesSkipBounds) == 0) {
            recalculateSubMeshBounds(s);
        }
    }
    topologyDirty = 1;
    collisionShapes.markDirty();
    boneBoundsCache.clear();
    notifyUsers(kMeshDataChangedMessage);
    return true;
}

bool Mesh::setIndicesFromScript(const uint32_t* indices, uint32_t count, int32_t subMeshIndex,
                                int32_t topology) {
    return setIndices(indices, count, subMeshIndex, topology, kIndicesFromScript);
}

void Mesh::setSubMeshIndicesRaw(int32_t s, uint32_t count, const void* indices, int32_t topology,
                                uint32_t flags) {
    if (s < 0 || s >= getSubMeshCount()) {
        return;
    }
    // Sub-meshes lie back to back in one buffer, so changing one length shifts the later ones.
    // With 6 and 3 indices (18 bytes), giving sub-mesh 0 nine indices moves the last 6 bytes from
    // offset 12 to 18, and sub-mesh 1 then starts at byte 18.
    SubMesh& sub = subMeshes[static_cast<size_t>(s)];
    const size_t bufferBytes = indexBuffer.size();
    // Both offsets are cut at the buffer's end, so a range that reaches past it cannot make the
    // moves below run outside the buffer.
    const size_t begin = std::min<size_t>(sub.firstByte, bufferBytes);
    const size_t oldEnd = std::min<size_t>(begin + 2ull * sub.indexCount, bufferBytes);
    const size_t newEnd = begin + 2ull * count;
    if (newEnd > oldEnd) {
        const size_t grow = newEnd - oldEnd;
        indexBuffer.resize(bufferBytes + grow);
        // Read after the resize, since growing may reallocate the storage.
        uint8_t* bytes = indexBuffer.data();
        // Source and destination overlap when the tail is longer than the growth, which memmove
        // allows and memcpy does not.
        std::memmove(bytes + newEnd, bytes + oldEnd, bufferBytes - oldEnd);
        std::memset(bytes + oldEnd, 0, grow);
    } else if (newEnd < oldEnd) {
        indexBuffer.erase(newEnd, oldEnd);
    }
    sub.firstByte = static_cast<uint32_t>(begin);
    sub.indexCount = count;
    sub.topology = topology;
    // Each start is recomputed from its predecessor, so the loop has to run in ascending order.
    for (size_t k = static_cast<size_t>(s) + 1; k < subMeshes.size(); ++k) {
        subMeshes[k].firstByte = subMeshes[k - 1].firstByte + 2 * subMeshes[k - 1].indexCount;
    }
    if ((flags & kIndicesReserveOnly) != 0 || indices == nullptr) {
        return;
    }
    auto* destination = reinterpret_cast<uint16_t*>(indexBuffer.data() + begin);
    if ((flags & kIndices16Bit) != 0) {
        std::memcpy(destination, indices, 2ull * count);
    } else {
        const auto* wide = static_cast<const uint32_t*>(indices);
        for (uint32_t i = 0; i < count; ++i) {
            // Narrowing loses nothing for indices that came through setIndices, which refuses
            // values at or above the vertex count. Direct callers of this method have to ensure
            // that themselves.
            destination[i] = static_cast<uint16_t>(wide[i] & 0xFFFFu);
        }
    }
}

void Mesh::reserveSubMeshIndices(const uint32_t* indexCounts, int32_t count, int32_t topology) {
    // Emptying first discards the old indices and ranges; with a count of 0 or less the mesh is
    // left without any sub-mesh.
    setSubMeshCount(0, false);
    if (count <= 0) {
        return;
    }
    size_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        total += 2ull * indexCounts[i];
    }
    // The room is zero-filled and laid out consecutively: counts 6 and 3 give 18 bytes, with the
    // sub-meshes starting at bytes 0 and 12. The caller writes the real indices afterwards.
    indexBuffer.resize(total, 0);
    subMeshes.resize(static_cast<size_t>(count));
    size_t first = 0;
    for (int32_t i = 0; i < count; ++i) {
        SubMesh& sub = subMeshes[static_cast<size_t>(i)];
        sub = SubMesh();
        sub.firstByte = static_cast<uint32_t>(first);
        sub.indexCount = indexCounts[i];
        sub.topology = topology;
        first += 2ull * indexCounts[i];
    }
}

void Mesh::setSubMeshCount(int32_t count, bool recalculateBoundsOnGrow) {
    waitOnFence();
    // Unlike clear, this leaves no sub-mesh at all, so setIndices refuses sub-mesh 0 until the
    // count is raised again.
    if (count <= 0) {
        indexBuffer.clear();
        subMeshes.clear();
        return;
    }
    const size_t n = static_cast<size_t>(count);
    if (n < subMeshes.size()) {
        // The buffer is cut where the first dropped sub-mesh starts, which works because
        // sub-meshes are stored in ascending order. The start is read before the table shrinks.
        indexBuffer.resize(std::min<size_t>(subMeshes[n].firstByte, indexBuffer.size()));
        subMeshes.resize(n);
    } else if (n > subMeshes.size()) {
        while (subMeshes.size() < n) {
            SubMesh added;
            // An added sub-mesh is empty and starts at the buffer's end, where
            // setSubMeshIndicesRaw later inserts its indices.
            added.firstByte = static_cast<uint32_t>(indexBuffer.size());
            subMeshes.pushBack(added);
        }
        if (recalculateBoundsOnGrow) {
            recalculateBounds();
        }
    }
}

// An empty sub-mesh at the very end also gives null, because its start equals the buffer size.
// Callers therefore test the pointer or take their count from getSubMeshIndexCountInBuffer, which
// is 0 in the same cases.
const uint16_t* Mesh::getSubMeshIndexData(int32_t s) const {
    // A start inside an index (an odd byte, from damaged data) has no 16-bit indices to point at.
    if (s < 0 || s >= getSubMeshCount() || indexBuffer.empty() ||
        subMeshes[static_cast<size_t>(s)].firstByte >= indexBuffer.size() ||
        subMeshes[static_cast<size_t>(s)].firstByte % 2 != 0) {
        return nullptr;
    }
    return reinterpret_cast<const uint16_t*>(indexBuffer.data() +
                                             subMeshes[static_cast<size_t>(s)].firstByte);
}

uint32_t Mesh::getSubMeshIndexCountInBuffer(int32_t s) const {
    if (getSubMeshIndexData(s) == nullptr) {
        return 0;
    }
    const SubMesh& sub = subMeshes[static_cast<size_t>(s)];
    // Limits the stored count to what the buffer can supply: with 20 bytes, a start at byte 12 and
    // a stored count of 6, only 4 indices are available.
    const size_t available = (indexBuffer.size() - sub.firstByte) / 2;
    return static_cast<uint32_t>(std::min<size_t>(sub.indexCount, available));
}

int32_t Mesh::getPrimitiveCount() const {
    int64_t total = 0;
    for (const SubMesh& sub : subMeshes) {
        // Uses the stored counts and not the buffer, so the result stays the same after the CPU
        // indices were released. The signed 64-bit type lets the strip cases subtract below 0
        // before the maximum is taken.
        const int64_t count = sub.indexCount;
        switch (sub.topology) {
        case kMeshTopologyTriangles:
            total += count / 3;
            break;
        case kMeshTopologyTriangleStrip:
            total += std::max<int64_t>(count - 2, 0);
            break;
        case kMeshTopologyQuads:
            // A quad counts as two triangles, matching what appendSubMeshTriangles produces: 8
            // indices give 4.
            total += (count / 4) * 2;
            break;
        case kMeshTopologyLines:
            total += count / 2;
            break;
        case kMeshTopologyLineStrip:
            total += std::max<int64_t>(count - 1, 0);
            break;
        case kMeshTopologyPoints:
            total += count;
            break;
        default:
            break;
        }
    }
    return static_cast<int32_t>(total);
}

// Adds to the list without clearing it, which lets getTriangles collect several sub-meshes;
// callers that want one sub-mesh clear the list first.
void Mesh::appendSubMeshTriangles(std::vector<uint32_t>& out, int32_t s) const {
    if (s < 0 || s >= getSubMeshCount()) {
        VIREO_REPORT_ERROR("Mesh: the sub-mesh index is out of range");
        return;
    }
    const SubMesh& sub = subMeshes[static_cast<size_t>(s)];
    const uint16_t* indices = getSubMeshIndexData(s);
    const uint32_t count = getSubMeshIndexCountInBuffer(s);
    switch (sub.topology) {
    case kMeshTopologyTriangles:
        if (indices != nullptr) {
            // A leftover of one or two indices is dropped: 7 indices give 6.
            out.insert(out.end(), indices, indices + (count / 3) * 3);
        }
        break;
    case kMeshTopologyTriangleStrip:
        if (indices != nullptr) {
            appendStripTriangles(out, indices, count);
        }
        break;
    case kMeshTopologyQuads:
        for (uint32_t q = 0; indices != nullptr && q + 4 <= count; q += 4) {
            const uint32_t a = indices[q], b = indices[q + 1], c = indices[q + 2], d = indices[q + 3];
            // The quad is split along its a-c diagonal, and both halves keep its winding: 0, 1, 2,
            // 3 becomes 0, 1, 2 and 0, 2, 3.
            out.insert(out.end(), {a, b, c, a, c, d});
        }
        break;
    default:
        VIREO_REPORT_ERROR("Mesh: triangles were asked of a line or point sub-mesh");
        break;
    }
}

void Mesh::getTriangles(std::vector<uint32_t>& out) const {
    out.clear();
    for (int32_t s = 0; s < getSubMeshCount(); ++s) {
        const int32_t topology = subMeshes[static_cast<size_t>(s)].topology;
        // Line and point sub-meshes are left out before the call, because appendSubMeshTriangles
        // would report them as an error.
        if (topology == kMeshTopologyTriangles || topology == kMeshTopologyTriangleStrip ||
            topology == kMeshTopologyQuads) {
            appendSubMeshTriangles(out, s);
        }
    }
}

void Mesh::getSubMeshTriangles(std::vector<uint32_t>& out, int32_t s) const {
    out.clear();
    appendSubMeshTriangles(out, s);
}

void Mesh::getSubMeshIndices(std::vector<uint32_t>& out, int32_t s) const {
    out.clear();
    if (s < 0 || s >= getSubMeshCount()) {
        VIREO_REPORT_ERROR("Mesh: the sub-mesh index is out of range");
        return;
    }
    const uint16_t* indices = getSubMeshIndexData(s);
    if (indices != nullptr) {
        // The indices are given as stored, without turning strips or quads into triangles, so this
        // works for lines and points too.
        out.assign(indices, indices + getSubMeshIndexCountInBuffer(s));
    }
}

bool Mesh::getTriangle(uint32_t t, uint32_t out[3]) const {
    // The whole triangle list is built for a single lookup, so code that visits many triangles
    // does better to call getTriangles once. The number t counts through the triangle, strip and
    // quad sub-meshes in order.
    std::vector<uint32_t> triangles;
    getTriangles(triangles);
    // In 64 bits: 3t + 3 wraps for a triangle index near 2^32 / 3 in 32-bit arithmetic.
    if (3ull * t + 3ull > triangles.size()) {
        return false;
    }
    out[0] = triangles[3ull * t];
    out[1] = triangles[3ull * t + 1];
    out[2] = triangles[3ull * t + 2];
    return true;
}

void Mesh::recalculateNormals() {
    if (streamLayout != 0) {
        return;
    }
    waitOnFence();
    if (getVertexCount() != 0) {
        // The normal channel is added before the pointers are fetched, since the re-layout can
        // move the positions as well.
        if ((getChannelMask() & kChannelMaskNormal) == 0) {
            resizeVerticesWithDefaults(getVertexCount(), getChannelMask() | kChannelMaskNormal);
        }
        std::vector<uint32_t> triangles;
        getTriangles(triangles);
        const StridedChannel positions = getChannelBegin(kVertexChannelPosition);
        const StridedChannel normals = getChannelBegin(kVertexChannelNormal);
        if (positions.pointer != nullptr && normals.pointer != nullptr) {
            computeVertexNormals(positions.pointer, positions.stride, triangles.data(),
                                 static_cast<uint32_t>(triangles.size() / 3), normals.pointer, normals.stride,
                                 getVertexCount());
        }
    }
    vertexDataDirty = 1;
    notifyUsers(kMeshDataChangedMessage);
}

void Mesh::makeIndexBufferSource(IndexBufferSource& out) const {
    // The descriptor borrows the mesh's buffer, so it holds only until the indices are next
    // changed or released.
    out.indices = indexBuffer.empty() ? nullptr : reinterpret_cast<const uint16_t*>(indexBuffer.data());
    out.indexCount = getIndexCount();
    out.topologyMask = 0;
    for (const SubMesh& sub : subMeshes) {
        if (sub.topology >= 0 && sub.topology < 32) {
            // One bit per topology in use: sub-meshes with topologies 0 and 2 give 0b101. The
            // range test avoids a shift by a negative amount or by 32 and more, which is
            // undefined.
            out.topologyMask |= 1u << sub.topology;
        }
    }
}

void Mesh::swapIndexBytes() {
    swapElementBytes(indexBuffer.data(), 2, static_cast<int>(getIndexCount()));
}

void computeIndexRange(const uint16_t* indices, uint32_t count, uint32_t& lowest, uint32_t& highest) {
    // An empty list leaves lowest at 65535 above highest at 0, so callers have to handle a count
    // of 0 themselves, as updateSubMeshVertexRange does.
    lowest = 65535;
    highest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        lowest = std::min<uint32_t>(lowest, indices[i]);
        highest = std::max<uint32_t>(highest, indices[i]);
    }
}

// ---- bounds ----

void Mesh::computeSubMeshBounds(int32_t s) {
    SubMesh& sub = subMeshes[static_cast<size_t>(s)];
    const uint16_t* indices = getSubMeshIndexData(s);
    const uint32_t count = getSubMeshIndexCountInBuffer(s);
    const StridedChannel positions = getChannelBegin(kVertexChannelPosition);
    MinMaxBox box;
    box.setEmpty();
    bool any = false;
    for (uint32_t i = 0; i < count && positions.pointer != nullptr; ++i) {
        // Indices past the vertices are skipped, as there is no position to read for them.
        if (indices[i] >= getVertexCount()) {
            continue;
        }
        Vector3 p;
        std::memcpy(&p, positions.pointer + static_cast<size_t>(indices[i]) * positions.stride, 12);
        box.encapsulate(p);
        any = true;
    }
    // A box that took in no point has no valid centre and extents, so a zero box at the origin is
    // stored instead.
    if (sub.indexCount != 0 && any) {
        sub.localBounds.fromMinMax(box);
    } else {
        sub.localBounds = CenterExtentBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    }
}

void Mesh::computeBounds() {
    MinMaxBox box;
    box.setEmpty();
    const StridedChannel positions = getChannelBegin(kVertexChannelPosition);
    for (uint32_t v = 0; v < getVertexCount() && positions.pointer != nullptr; ++v) {
        Vector3 p;
        std::memcpy(&p, positions.pointer + static_cast<size_t>(v) * positions.stride, 12);
        box.encapsulate(p);
    }
    // Each blend-shape offset is applied in full to its base vertex, so the mesh's box also covers
    // the shapes' moved positions and not only the rest pose.
    for (const BlendShapeVertex& delta : blendShapeData.vertices) {
        if (positions.pointer == nullptr || delta.index >= getVertexCount()) {
            continue;
        }
        Vector3 p;
        std::memcpy(&p, positions.pointer + static_cast<size_t>(delta.index) * positions.stride, 12);
        box.encapsulate(p + delta.position);
    }
    if (getVertexCount() != 0 && positions.pointer != nullptr) {
        localBounds.fromMinMax(box);
    } else {
        localBounds = CenterExtentBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    }
    for (int32_t s = 0; s < getSubMeshCount(); ++s) {
        computeSubMeshBounds(s);
    }
}

void Mesh::recalculateBounds() {
    computeBounds();
    // Computing and announcing are separate steps: computeBounds and computeSubMeshBounds only
    // store boxes, and the public methods send the notices once at the end.
    notifyBoundsChanged();
}

void Mesh::recalculateSubMeshBounds(int32_t s) {
    computeSubMeshBounds(s);
    notifyBoundsChanged();
}

void Mesh::setLocalBounds(const CenterExtentBox& box) {
    localBounds = box;
    notifyBoundsChanged();
}

void Mesh::updateSubMeshVertexRange(int32_t s) {
    SubMesh& sub = subMeshes[static_cast<size_t>(s)];
    const uint32_t count = getSubMeshIndexCountInBuffer(s);
    if (sub.indexCount == 0 || count == 0) {
        sub.firstVertex = 0;
        sub.vertexCount = 0;
        return;
    }
    uint32_t lowest = 0;
    uint32_t highest = 0;
    computeIndexRange(getSubMeshIndexData(s), count, lowest, highest);
    sub.firstVertex = lowest;
    // The range covers the lowest to the highest index, including vertices between them that are
    // not referenced: indices 4, 9 and 6 give first vertex 4 and a count of 6.
    sub.vertexCount = highest - lowest + 1;
}

// ---- changes and users ----

void Mesh::markModified(bool vertices, bool topology) {
    // Or-ing keeps an earlier pending change alive when this call reports a different kind;
    // updateGpuBuffer is what clears the flags after uploading.
    vertexDataDirty |= vertices ? 1 : 0;
    topologyDirty |= topology ? 1 : 0;
    if (vertices || topology) {
        boneBoundsCache.clear();
        boneBoundsCache.shrinkToFit();
        collisionShapes.markDirty();
    }
    notifyUsers(kMeshDataChangedMessage);
}

void Mesh::notifyUsers(const MessageIdentifier& message) {
    ListNode* node = users.next;
    while (node != &users) {
        // Read the next node first: the user may unlink itself while it handles the message.
        ListNode* next = node->next;
        // The cast relies on the list holding only MeshUserNode entries, which addUser's parameter
        // type ensures.
        auto* user = static_cast<MeshUserNode*>(node);
        // A user with a callback gets the message directly; one without is taken to name a
        // component object, which receives it with this mesh's address as the message value.
        if (user->onMeshMessage != nullptr) {
            user->onMeshMessage(*user, message);
        } else {
            MessageData data;
            data.type = kClassId;
            data.value = reinterpret_cast<uintptr_t>(this);
            sendMessageToComponent(user->object, message, &data);
        }
        node = next;
    }
}

void Mesh::notifyBoundsChanged() {
    notifyUsers(kMeshBoundsChangedMessage);
    notifyBoundsListeners(boundsListeners, kBoundsListenersBoundsChanged);
}

void Mesh::addBoundsListener(BoundsListenerNode& node) {
    // Unlinking first lets a node be added again or come over from another mesh without corrupting
    // the list it was in. It goes in after the last node, so listeners are served in the order
    // they were added.
    node.unlink();
    node.insertAfter(*boundsListeners.previous);
}

void Mesh::addUser(MeshUserNode& node) {
    node.unlink();
    node.insertAfter(*users.previous);
}

void Mesh::releaseDerivedCaches() {
    boneBoundsCache.clear();
    boneWeights2Cache.clear();
    boneIndex1Cache.clear();
    // -1 marks the largest index as not computed, a value the scan itself cannot produce because
    // it starts at 0.
    maxBoneIndexCache = -1;
}

// Called before the CPU data is rewritten or freed, because work guarded by the fence may still be
// using it. The flag is cleared even without a device, so later calls return at once.
void Mesh::waitOnFence() {
    if (fencePending == 0) {
        return;
    }
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->waitOnCpuFence(cpuFence);
    }
    fencePending = 0;
}

// ---- skin-derived data ----

int32_t Mesh::getMaxBoneIndex() {
    if (maxBoneIndexCache != -1) {
        return maxBoneIndexCache;
    }
    // Starting at 0 makes a mesh without bone weights answer 0, and that result is cached as well.
    int32_t largest = 0;
    for (const BoneWeights4& record : boneWeights) {
        for (int32_t bone : record.boneIndex) {
            largest = std::max(largest, bone);
        }
    }
    maxBoneIndexCache = largest;
    return largest;
}

// The returned pointer refers to storage inside the mesh and lasts until the weights change or
// releaseDerivedCaches runs. The reduced forms for 1 and 2 bones are built at the first request; a
// count other than 1, 2 or 4 gives null.
const void* Mesh::getSkinData(int32_t bonesPerVertex) {
    if (boneWeights.empty()) {
        return nullptr;
    }
    switch (bonesPerVertex) {
    case 1:
        if (boneIndex1Cache.empty()) {
            boneIndex1Cache.resize(boneWeights.size());
            for (size_t i = 0; i < boneWeights.size(); ++i) {
                // One-bone skinning takes the bone in slot 0 with full influence, whatever its
                // weight is.
                boneIndex1Cache[i] = boneWeights[i].boneIndex[0];
            }
        }
        return boneIndex1Cache.data();
    case 2:
        if (boneWeights2Cache.empty()) {
            boneWeights2Cache.resize(boneWeights.size());
            for (size_t i = 0; i < boneWeights.size(); ++i) {
                const BoneWeights4& from = boneWeights[i];
                BoneWeights2& to = boneWeights2Cache[i];
                // The two kept weights are scaled back to a sum of 1: weights 0.5, 0.3, 0.1 and
                // 0.1 have a sum of 0.8 in the first two slots, which become 0.625 and 0.375.
                const float sum = from.weight[0] + from.weight[1];
                // Both weights 0 (all influence on slots 2 and 3): the first bone takes it all instead of
                // dividing by zero.
                if (sum > 0.0f) {
                    const float c = 1.0f / sum;
                    to.weight[0] = from.weight[0] * c;
                    to.weight[1] = from.weight[1] * c;
                } else {
                    to.weight[0] = 1.0f;
                    to.weight[1] = 0.0f;
                }
                to.boneIndex[0] = from.boneIndex[0];
                to.boneIndex[1] = from.boneIndex[1];
            }
        }
        return boneWeights2Cache.data();
    case 4:
        return boneWeights.data();
    default:
        return nullptr;
    }
}

void computeBoneBounds(const Matrix4x4* bindPoses, const uint8_t* positions, uint32_t positionStride,
                       const BoneWeights4* weights, uint32_t vertexCount, const BlendShapeData& shapes,
                       MinMaxBox* boxes) {
    if (bindPoses == nullptr || positions == nullptr || weights == nullptr) {
        return;
    }
    // Gives each vertex its own small box, starting as its rest position and widened by the
    // blend-shape offsets in the next loop, so each shape entry is handled once and not again for
    // each bone.
    std::vector<Vector3> lowest(vertexCount);
    std::vector<Vector3> highest(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        std::memcpy(&lowest[v], positions + static_cast<size_t>(v) * positionStride, 12);
        highest[v] = lowest[v];
    }
    for (const BlendShapeVertex& delta : shapes.vertices) {
        if (delta.index >= vertexCount) {
            continue;
        }
        Vector3 base;
        std::memcpy(&base, positions + static_cast<size_t>(delta.index) * positionStride, 12);
        const Vector3 moved = base + delta.position;
        Vector3& low = lowest[delta.index];
        Vector3& high = highest[delta.index];
        low = {std::min(low.x, moved.x), std::min(low.y, moved.y), std::min(low.z, moved.z)};
        high = {std::max(high.x, moved.x), std::max(high.y, moved.y), std::max(high.z, moved.z)};
    }
    for (uint32_t v = 0; v < vertexCount; ++v) {
        for (int k = 0; k < 4; ++k) {
            // Written as a negated comparison so that a NaN weight is skipped along with weights
            // of 0 or less.
            if (!(weights[v].weight[k] > 0.0f)) {
                continue;
            }
            // The index is used unchecked, so the caller has to pass one box and one bind pose for
            // each bone the weights name; getBoneBounds compares the largest index first.
            const int32_t bone = weights[v].boneIndex[k];
            boxes[bone].encapsulate(bindPoses[bone].multiplyPoint3(lowest[v]));
            boxes[bone].encapsulate(bindPoses[bone].multiplyPoint3(highest[v]));
        }
    }
}

const DynamicArray<MinMaxBox>& Mesh::getBoneBounds() {
    // The cache counts as filled when it has one box per bind pose; code that changes positions or
    // indices empties it to force a rebuild.
    if (boneBoundsCache.size() == bindPoses.size()) {
        return boneBoundsCache;
    }
    boneBoundsCache.resize(bindPoses.size());
    for (MinMaxBox& box : boneBoundsCache) {
        // Boxes start empty so that encapsulate can grow them. A bone that moves no vertex keeps
        // its empty box, and callers have to expect that.
        box.setEmpty();
    }
    // Bone indices past the bind poses were refused when the weights were set or loaded; a mesh whose
    // poses shrank since is measured without the records that no longer fit.
    const int32_t maxBone = getMaxBoneIndex();
    if (!bindPoses.empty() && boneWeights.size() == getVertexCount() &&
        maxBone < static_cast<int32_t>(bindPoses.size())) {
        const StridedChannel positions = getChannelBegin(kVertexChannelPosition);
        computeBoneBounds(bindPoses.data(), positions.pointer, positions.stride, boneWeights.data(),
                          getVertexCount(), blendShapeData, boneBoundsCache.data());
    }
    return boneBoundsCache;
}

// ---- device buffer ----

void Mesh::ensureColourChannel(uint32_t channels) {
    // Does nothing when no colours are asked for, when they already exist, or when the CPU
    // vertices are gone and there is nothing to extend.
    if (vertexData.data == nullptr || (channels & kChannelMaskColor) == 0 ||
        (getChannelMask() & kChannelMaskColor) != 0) {
        return;
    }
    resizeVerticesWithDefaults(getVertexCount(), getChannelMask() | kChannelMaskColor);
    initializeVertices(0, getVertexCount(), kChannelMaskColor);
}

void Mesh::makeVertexBufferSource(VertexDataDescriptor& out, uint32_t channels) {
    ensureColourChannel(channels);
    vertexData.makeDescriptor(out);
    const VertexChannelDesc uv0 = vertexData.channels[kVertexChannelTexCoord0];
    if (uv0.dimension != 0 && vertexData.channels[kVertexChannelTexCoord1].dimension == 0) {
        // Without a second texture set, the descriptor points channel UV1 at the same data as UV0,
        // so a pass that reads both still finds its input. Only the descriptor changes; the mesh's
        // own channels stay as they were.
        out.layout.channels[kVertexChannelTexCoord1] = uv0;
        out.streams[uv0.stream].channelMask |= kChannelMaskUV1;
    }
}

void Mesh::updateGpuBuffer(uint32_t channels) {
    GraphicsDevice* device = getGraphicsDevice();
    if (indexBuffer.empty() || device == nullptr) {
        // A mesh without indices keeps no device buffer. If the device itself is gone, the pointer
        // is dropped without a delete call.
        if (gpuBuffer != nullptr && device != nullptr) {
            device->deleteVertexBuffer(gpuBuffer);
        }
        gpuBuffer = nullptr;
        gpuBufferChannels = 0;
        return;
    }
    if (gpuBuffer == nullptr) {
        gpuBuffer = device->createVertexBuffer();
        if (gpuBuffer == nullptr) {
            return;
        }
    }
    // Channels add up over calls, so a buffer first built for one pass and then asked for more by
    // another serves both, and alternating passes do not cause an upload each time.
    const uint32_t want = gpuBufferChannels | channels;
    if (vertexDataDirty != 0 || want != gpuBufferChannels) {
        if (isDynamic != 0) {
            // The stream mode is chosen before the upload below, so that the data goes into a
            // stream already set up for frequent rewriting.
            gpuBuffer->setStreamMode(0, kVertexStreamVolatile);
        }
        VertexDataDescriptor source{};
        makeVertexBufferSource(source, want);
        gpuBuffer->updateVertexData(source);
        gpuBufferChannels = want;
        // Cleared only after the upload. When creating the buffer fails, the method returns
        // earlier with the flags still raised, and the next request tries again.
        vertexDataDirty = 0;
    }
    if (topologyDirty != 0) {
        IndexBufferSource indices;
        makeIndexBufferSource(indices);
        gpuBuffer->updateIndexData(
            IndexDataDescriptor{indices.indices, indices.indexCount, indices.topologyMask});
        topologyDirty = 0;
    }
}

VertexBuffer* Mesh::getGpuBufferForChannels(uint32_t channels) {
    // A pass that names no channels still needs a buffer to draw from, so positions are requested.
    if (channels == 0) {
        channels = kChannelMaskPosition;
    }
    const bool missing = (channels & ~gpuBufferChannels) != 0;
    // Such a mesh may have given up its CPU vertices, so its buffer could not be rebuilt from
    // them; it is handed out as it is, even when a requested channel is missing.
    if (isReadable == 0 && keepVertices == 0 && gpuBuffer != nullptr) {
        return gpuBuffer;
    }
    // Vertex data lost on the device is treated as a CPU change, which makes the next lines upload
    // it again.
    if (isDynamic != 0 && gpuBuffer != nullptr && gpuBuffer->isVertexDataLost()) {
        vertexDataDirty = 1;
    }
    if (missing || vertexDataDirty != 0 || topologyDirty != 0) {
        updateGpuBuffer(channels);
    }
    return gpuBuffer;
}

// Fills a buffer the caller owns. The mesh's own buffer and the dirty flags stay untouched, so a
// pending upload to its own buffer still happens later.
bool Mesh::uploadToBuffer(uint32_t channels, VertexBuffer* buffer) {
    if (indexBuffer.empty() || buffer == nullptr) {
        return false;
    }
    VertexDataDescriptor source{};
    makeVertexBufferSource(source, channels);
    buffer->updateVertexData(source);
    IndexBufferSource indices;
    makeIndexBufferSource(indices);
    buffer->updateIndexData(IndexDataDescriptor{indices.indices, indices.indexCount, indices.topologyMask});
    return true;
}

void Mesh::applyDefaultLayout() {
    // Count and channels stay the same; only the streams and formats are brought to the current
    // defaults, which costs nothing when they already match.
    resizeVerticesWithDefaults(getVertexCount(), getChannelMask());
    syncColorByteOrder();
}

void Mesh::uploadMeshData(bool markNotReadable) {
    if (markNotReadable) {
        isReadable = 0;
    }
    releaseDerivedCaches();
    applyDefaultLayout();
    // An unreadable mesh gives its CPU copies up after the upload, so it cannot add a colour channel later:
    // it is uploaded with one.
    const bool release = isReadable == 0 && boneWeights.empty();
    // Read after the layout step and before any upload, so that it names the channels the mesh has
    // now.
    uint32_t mask = getChannelMask();
    if (release && keepVertices == 0) {
        mask |= kChannelMaskColor;
    }
    // Without a device nothing was uploaded, so returning here also keeps the CPU copies, which
    // would otherwise be the only data lost.
    if (getGraphicsDevice() == nullptr) {
        return;
    }
    // Skinned meshes get no buffer of their own here: their renderers upload them.
    if (boneWeights.empty()) {
        updateGpuBuffer(mask);
    }
    if (release) {
        releaseUploadedCopies();
    }
}

void Mesh::releaseUploadedCopies() {
    // No buffer means the upload did not take place, and the CPU copies are then the sole source
    // for a later try.
    if (gpuBuffer == nullptr) {
        return;
    }
    // Vertices and indices are judged separately: each copy goes only if the mesh is not told to
    // keep it and the device buffer does not still read from it. From here on getVertexCount
    // describes the emptied data.
    if (keepVertices == 0 && !gpuBuffer->needsCallerVertices()) {
        vertexData.clear();
        gpuBuffer->callerVerticesReleased();
    }
    if (keepIndices == 0 && !gpuBuffer->needsCallerIndices()) {
        indexBuffer.clear();
        indexBuffer.shrinkToFit();
    }
}

// ---- stored form checks ----

bool Mesh::validateLoadedData() const {
    const size_t bufferBytes = indexBuffer.size();
    const uint32_t vertexCount = getVertexCount();
    for (const SubMesh& sub : subMeshes) {
        // Added up in 64 bits: a start of 4294967280 with 16 indices would wrap to 16 in 32-bit
        // arithmetic and pass the test.
        if (static_cast<uint64_t>(sub.firstByte) + 2ull * sub.indexCount > bufferBytes) {
            VIREO_REPORT_ERROR("Mesh: a sub-mesh's index range runs past the index buffer");
            return false;
        }
        if (sub.firstByte % 2 != 0) {
            // Indices are 16-bit: a range that starts inside one would be read misaligned and shifted.
            VIREO_REPORT_ERROR("Mesh: a sub-mesh's index range starts inside an index");
            return false;
        }
    }
    if (bufferBytes % 2 != 0) {
        VIREO_REPORT_ERROR("Mesh: the index buffer holds an odd number of bytes");
        return false;
    }
    // The scan covers the whole buffer and not just the sub-mesh ranges, so bytes that belong to
    // no sub-mesh have to be valid indices too.
    const auto* indices = reinterpret_cast<const uint16_t*>(indexBuffer.data());
    for (size_t i = 0; i < bufferBytes / 2; ++i) {
        if (indices[i] >= vertexCount) {
            VIREO_REPORT_ERROR("Mesh: an index refers to a vertex past the vertex count");
            return false;
        }
    }
    if (!boneWeights.empty()) {
        // The record count is tested first, since skinning pairs record v with vertex v.
        if (boneWeights.size() != vertexCount) {
            VIREO_REPORT_ERROR("Mesh: the bone weights do not hold one record per vertex");
            return false;
        }
        // The same rule as in setBoneWeights: without bind poses only negative indices are
        // refused, so both ways of getting weights accept the same data.
        const int32_t boneLimit = static_cast<int32_t>(bindPoses.size());
        for (const BoneWeights4& record : boneWeights) {
            for (int32_t bone : record.boneIndex) {
                if (bone < 0 || (boneLimit > 0 && bone >= boneLimit)) {
                    VIREO_REPORT_ERROR("Mesh: a bone index is outside the mesh's bones");
                    return false;
                }
            }
        }
    }
    if (!blendShapeData.isConsistent(vertexCount)) {
        VIREO_REPORT_ERROR("Mesh: the blend shapes refer to frames or vertices that do not exist");
        return false;
    }
    return true;
}

} // namespace vireo

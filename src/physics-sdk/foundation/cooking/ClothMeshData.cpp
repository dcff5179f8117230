// The cloth mesh data's life cycle and its CLTH chunk: reset, groups, describe, save and the checked load.
#include "physics-sdk/foundation/cooking/ClothMeshData.h"

#include "physics-sdk/foundation/CookedStreamFormat.h"
#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsStream.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"

#include <cmath>
#include <initializer_list>
#include <new>

namespace vireo::physicssdk {

namespace {

// The bytes of one stored constraint record (a triangle record's four corners, three floats and extra
// value; its two unused slots are not stored), and the least bytes of a stored group (its three counts).
constexpr uint32_t kClothTriangleRecordBytes = 22;
// Corners 8, volume term 4, pair lengths 12 and extra value 2. It must change together with the
// record reader and writer, since loadGroups uses it to bound a record count before allocating.
constexpr uint32_t kClothTetrahedronRecordBytes = 26;
constexpr uint32_t kClothGroupLeastBytes = 12;

bool clothRefuse(const char* why) {
    return reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr, "CLTH chunk: %s", why);
}

// Reads count words; nothing for none (an empty array has no storage to read into).
void clothReadU32s(void* destination, uint32_t count, bool swap, PhysicsStream& stream) {
    if (count != 0) {
        readCookedU32Array(static_cast<uint32_t*>(destination), count, swap, stream);
    }
}

// True when count elements cannot fit in the rest of the stream. The product is taken in 64 bits:
// 0x40000001 four-byte words would wrap to 4 bytes in 32 bits and pass. A stream that has already
// failed counts as too short, since a count read from it means nothing.
bool clothCountTooLarge(uint32_t count, uint64_t elementBytes, const PhysicsStream& stream) {
    return stream.readFailed() || uint64_t(count) * elementBytes > stream.bytesLeft();
}

bool clothAllFinite(const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

bool clothAllBelow(const uint32_t* values, uint32_t count, uint32_t limit) {
    for (uint32_t i = 0; i < count; ++i) {
        if (values[i] >= limit) {
            return false;
        }
    }
    return true;
}

// A count, then that many 32-bit words, into array; false when they cannot all be there.
template <typename T> bool clothReadWords(ClothArray<T>& array, PhysicsStream& stream, bool swap) {
    static_assert(sizeof(T) == 4, "a stored word per element");
    // The count is held against the bytes left before the resize, so a corrupt count cannot ask
    // for a huge allocation.
    const uint32_t count = readCookedU32(swap, stream);
    if (clothCountTooLarge(count, 4, stream) || !array.resize(count)) {
        return false;
    }
    clothReadU32s(array.data(), count, swap, stream);
    return !stream.readFailed();
}

template <typename T> void clothWriteWords(const ClothArray<T>& array, PhysicsStream& stream, bool swap) {
    writeCookedU32(array.size(), swap, stream);
    writeCookedF32Array(array.data(), array.size(), swap, stream);
}

// Gives 0 for an unknown kind, which save and loadBody both take as a reason to fail.
uint32_t clothIndicesPerPrimitive(uint32_t kind) {
    return kind == kClothPrimitiveTriangles ? 3 : (kind == kClothPrimitiveTetrahedra ? 4 : 0);
}

// Fields come in stored order and kind picks the body layout. loadBody has turned down other kinds
// by then, so the else branch means tetrahedra. The unused slots are filled in because the stream
// does not carry them.
void clothReadRecord(ClothConstraintRecord& r, uint32_t kind, PhysicsStream& stream, bool swap) {
    for (uint16_t& corner : r.corners) {
        corner = readCookedU16(swap, stream);
    }
    if (kind == kClothPrimitiveTriangles) {
        r.body.triangle.unusedSlots[0] = kClothRecordNoSlot;
        r.body.triangle.unusedSlots[1] = kClothRecordNoSlot;
        for (float& v : r.body.triangle.values) {
            v = readCookedF32(swap, stream);
        }
    } else {
        r.body.tetrahedron.volumeTerm = readCookedF32(swap, stream);
        for (uint16_t& v : r.body.tetrahedron.pairLengths) {
            v = readCookedU16(swap, stream);
        }
    }
    r.extra = readCookedU16(swap, stream);
}

// Corners index the group's own vertex list, not the mesh: a group of three vertices allows 0, 1,
// 2 and the no-slot value. Pair lengths are integers and need no finiteness test.
bool clothRecordSound(const ClothConstraintRecord& r, uint32_t kind, uint32_t groupVertices) {
    for (uint16_t corner : r.corners) {
        if (corner != kClothRecordNoSlot && corner >= groupVertices) {
            return false;
        }
    }
    return kind == kClothPrimitiveTriangles ? clothAllFinite(r.body.triangle.values, 3)
                                            : std::isfinite(r.body.tetrahedron.volumeTerm);
}

// Mirrors clothReadRecord field by field; a change of order or width here must be made there too.
void clothWriteRecord(const ClothConstraintRecord& r, uint32_t kind, PhysicsStream& stream, bool swap) {
    for (uint16_t corner : r.corners) {
        writeCookedU16(corner, swap, stream);
    }
    if (kind == kClothPrimitiveTriangles) {
        for (float v : r.body.triangle.values) {
            writeCookedF32(v, swap, stream);
        }
    } else {
        writeCookedF32(r.body.tetrahedron.volumeTerm, swap, stream);
        for (uint16_t v : r.body.tetrahedron.pairLengths) {
            writeCookedU16(v, swap, stream);
        }
    }
    writeCookedU16(r.extra, swap, stream);
}

} // namespace

// ---- groups and reset ----

ClothConstraintGroup* clothCreateGroup() {
    // The result may be null, as loadGroups expects, and is given back through clothFreeGroup,
    // which pairs sdkDelete with this sdkNew.
    return sdkNew<ClothConstraintGroup>(kClothTagGroup);
}

void clothFreeGroup(ClothConstraintGroup* group) {
    if (group != nullptr) {
        sdkDelete(group);
    }
}

// The array holds raw pointers to groups this mesh owns, so destroying the array alone would leave
// the group objects behind.
ClothMeshData::~ClothMeshData() {
    freeGroups();
}

void ClothMeshData::freeGroups() {
    for (ClothConstraintGroup* group : groups) {
        clothFreeGroup(group);
    }
    // Dropping the freed pointers lets reset and the destructor both call this without freeing a
    // group twice.
    groups.clear();
}

// The level data, flags, weld tolerance and level count keep their values here; load clears them
// separately when it refuses a stream.
void ClothMeshData::reset() {
    positions.clear();
    masses.clear();
    vertexFlags.clear();
    indices.clear();
    levelStarts.clear();
    vertexMap.clear();
    weldedPositions.clear();
    edges.clear();
    freeGroups();
    kind = 0;
    ownerWord1 = 0;
    ownerWord2 = 0;
}

// The pointers in out refer to this mesh's own arrays, so they hold only until the mesh is changed
// or destroyed.
bool ClothMeshData::describe(ClothMeshDescription& out) const {
    out = ClothMeshDescription{};
    out.kind = 0;
    out.vertexCount = positions.size();
    out.positionStride = sizeof(Vector3);
    out.positions = positions.data();
    if (ownerWord2 != 0) {
        out.tetrahedronCount = indices.size() / 4;
        out.tetrahedronStride = 16;
        out.tetrahedra = indices.data();
    } else {
        out.triangleCount = indices.size() / 3;
        out.triangleStride = 12;
        out.triangles = indices.data();
    }
    out.levelCount = levelCount;
    out.weldTolerance = weldTolerance;
    // Import has already swapped the corners and widened the indices to 32 bits. Passing these two
    // flags on would flip the winding back and make an importer read each 32-bit index as two
    // 16-bit ones.
    out.flags = flags & ~(kClothMeshFlipWinding | kClothMesh16BitIndices);
    out.massStride = 4;
    out.vertexFlagStride = 4;
    // A null pointer is how a description says that an array is absent; cookImportVertices tests
    // for exactly that.
    out.masses = masses.empty() ? nullptr : masses.data();
    out.vertexFlags = vertexFlags.empty() ? nullptr : vertexFlags.data();
    return true;
}

// ---- save ----

bool ClothMeshData::saveGroups(PhysicsStream& stream, bool swap) const {
    writeCookedU32(groups.size(), swap, stream);
    for (const ClothConstraintGroup* group : groups) {
        writeCookedU32(group->flags, swap, stream);
        clothWriteWords(group->vertices, stream, swap);
        writeCookedU32(group->records.size(), swap, stream);
        for (const ClothConstraintRecord& r : group->records) {
            clothWriteRecord(r, kind, stream, swap);
        }
    }
    return true;
}

// The order of the writes is the chunk format and has to match what loadBody reads.
bool ClothMeshData::save(PhysicsStream& stream, bool swap) const {
    writeCookedHeader('C', 'L', 'T', 'H', kClothChunkVersion, swap, stream);
    writeCookedU32(kind, swap, stream);
    writeCookedU32(flags, swap, stream);
    writeCookedF32(weldTolerance, swap, stream);
    writeCookedU32(levelCount, swap, stream);
    writeCookedU32(positions.size(), swap, stream);
    writeCookedF32Array(positions.data(), 3 * positions.size(), swap, stream);
    const uint32_t perPrimitive = clothIndicesPerPrimitive(kind);
    if (perPrimitive == 0) {
        // The header and the positions are already written by now, so after this result the stream
        // holds only part of a chunk.
        return false;
    }
    const uint32_t primitives = indices.size() / perPrimitive;
    writeCookedU32(primitives, swap, stream);
    writeCookedF32Array(indices.data(), perPrimitive * primitives, swap, stream);
    clothWriteWords(masses, stream, swap);
    clothWriteWords(vertexFlags, stream, swap);
    clothWriteWords(vertexMap, stream, swap);
    clothWriteWords(levelStarts, stream, swap);
    saveGroups(stream, swap);
    levelData.writeSection(stream, swap);
    return true;
}

// ---- load ----

bool ClothMeshData::loadGroups(PhysicsStream& stream, bool swap) {
    const uint32_t count = readCookedU32(swap, stream);
    // With 100 bytes left, at most 8 groups of 12 bytes fit, so a count of 9 is refused before
    // storage is reserved.
    if (clothCountTooLarge(count, kClothGroupLeastBytes, stream) || !groups.reserve(count)) {
        return clothRefuse("more groups than the bytes left hold");
    }
    const uint32_t recordBytes =
        kind == kClothPrimitiveTriangles ? kClothTriangleRecordBytes : kClothTetrahedronRecordBytes;
    for (uint32_t g = 0; g < count; ++g) {
        ClothConstraintGroup* group = clothCreateGroup();
        // Once pushed, the group belongs to the mesh, and the reset in load frees it after a later
        // refusal. A group that could not be pushed has no owner yet and is freed here.
        if (group == nullptr || !groups.pushBack(group)) {
            clothFreeGroup(group);
            return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr, "CLTH group");
        }
        group->flags = readCookedU32(swap, stream);
        // The vertices must be read before the records, whose corners are checked against this
        // group's vertex count.
        if (!clothReadWords(group->vertices, stream, swap)) {
            return clothRefuse("a group's vertex count past the bytes left");
        }
        const uint32_t records = readCookedU32(swap, stream);
        if (clothCountTooLarge(records, recordBytes, stream) || !group->records.resize(records)) {
            return clothRefuse("a group's record count past the bytes left");
        }
        for (ClothConstraintRecord& r : group->records) {
            clothReadRecord(r, kind, stream, swap);
            if (!clothRecordSound(r, kind, group->vertices.size())) {
                return clothRefuse("a record corner past its group's vertices, or a length not finite");
            }
        }
        // clothReadRecord returns no status, so a stream cut among the records is caught here,
        // once per group.
        if (stream.readFailed()) {
            return clothRefuse("cut inside a group");
        }
    }
    return true;
}

// Runs after the whole chunk is in, because its tests need the final vertex, group and particle
// counts. Record corners are not repeated here, as loadGroups has checked them.
bool ClothMeshData::loadedIndicesSound() const {
    const uint32_t v = positions.size();
    if (!clothAllBelow(indices.data(), indices.size(), v) ||
        !clothAllBelow(vertexMap.data(), vertexMap.size(), v)) {
        return false;
    }
    uint32_t previous = 0;
    for (uint32_t start : levelStarts) {
        // Starts may repeat, which gives an empty level, but may not fall. With 5 groups {0, 2, 2,
        // 5} passes, while {0, 3, 2} and {0, 6} are refused.
        if (start < previous || start > groups.size()) {
            return false;
        }
        previous = start;
    }
    for (const ClothConstraintGroup* group : groups) {
        if (!clothAllBelow(group->vertices.data(), group->vertices.size(), v)) {
            return false;
        }
    }
    // Fewer particles than vertices is normal: welding merges vertices, and a mesh cooked without
    // levels has no particle records.
    return levelData.particleCount() <= v;
}

bool ClothMeshData::loadBody(PhysicsStream& stream, bool swap, uint32_t version) {
    kind = readCookedU32(swap, stream);
    flags = readCookedU32(swap, stream);
    weldTolerance = readCookedF32(swap, stream);
    levelCount = readCookedU32(swap, stream);
    const uint32_t perPrimitive = clothIndicesPerPrimitive(kind);
    if (stream.readFailed() || perPrimitive == 0) {
        return clothRefuse("a kind other than triangles or tetrahedra");
    }
    if (!std::isfinite(weldTolerance) || levelCount > uint32_t(kClothMaxLevelCount)) {
        return clothRefuse("a weld tolerance not finite or more levels than a cloth has");
    }
    const uint32_t v = readCookedU32(swap, stream);
    // A vertex is three floats, so the count is tested at 12 bytes apiece before the storage
    // grows.
    if (clothCountTooLarge(v, 12, stream) || !positions.resize(v)) {
        return clothRefuse("more vertices than the bytes left hold");
    }
    clothReadU32s(positions.data(), 3 * v, swap, stream);
    if (!clothAllFinite(reinterpret_cast<const float*>(positions.data()), 3 * size_t(v))) {
        return clothRefuse("a position that is not finite");
    }
    const uint32_t primitives = readCookedU32(swap, stream);
    if (clothCountTooLarge(primitives, 4 * uint64_t(perPrimitive), stream) ||
        !indices.resize(perPrimitive * primitives)) {
        return clothRefuse("more primitives than the bytes left hold");
    }
    clothReadU32s(indices.data(), indices.size(), swap, stream);
    if (!clothReadWords(masses, stream, swap) || !clothReadWords(vertexFlags, stream, swap) ||
        !clothReadWords(vertexMap, stream, swap) || !clothReadWords(levelStarts, stream, swap)) {
        return clothRefuse("a per-vertex array past the bytes left");
    }
    // Each per-vertex array is absent or has one entry per vertex: its readers step through all of them.
    for (uint32_t n : {masses.size(), vertexFlags.size(), vertexMap.size()}) {
        if (n != 0 && n != v) {
            return clothRefuse("a per-vertex array of another length than the vertices");
        }
    }
    if (!clothAllFinite(masses.data(), masses.size())) {
        return clothRefuse("a mass that is not finite");
    }
    // Needs kind, which sets the record layout, and reports its own reason for a refusal, so none
    // is added here.
    if (!loadGroups(stream, swap)) {
        return false;
    }
    // Chunks of an earlier version have no level section; their level data stays empty, as load
    // left it.
    if (version >= kClothLevelSectionVersion && !levelData.readSection(stream, swap)) {
        return false;
    }
    if (stream.readFailed()) {
        return clothRefuse("cut before its end");
    }
    if (!loadedIndicesSound()) {
        return clothRefuse("an index past its array");
    }
    return true;
}

bool ClothMeshData::load(PhysicsStream& stream) {
    uint32_t version = 0;
    bool swap = false;
    // A header that cannot be read returns before anything is cleared, so the mesh keeps its
    // earlier contents; past this point they are gone whatever the result.
    if (!readCookedHeader('C', 'L', 'T', 'H', version, swap, stream)) {
        return false;
    }
    reset();
    levelData.reset();
    bool sound = false;
    if (version < kClothOldestChunkVersion || version > kClothChunkVersion) {
        clothRefuse("a version this reader does not know");
    } else {
        sound = loadBody(stream, swap, version);
    }
    // A refused chunk may already have filled some arrays, so they are emptied again, along with
    // the level data and the fields that reset does not touch.
    if (!sound) {
        reset();
        levelData.reset();
        flags = 0;
        weldTolerance = 0.0f;
        levelCount = 0;
    }
    return sound;
}

} // namespace vireo::physicssdk

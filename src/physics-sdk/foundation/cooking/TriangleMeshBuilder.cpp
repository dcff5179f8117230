// The triangle mesh builder and the MESH writer.
#include "physics-sdk/foundation/cooking/TriangleMeshBuilder.h"

#include "physics-sdk/foundation/CookedStreamFormat.h"
#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsStream.h"
#include "physics-sdk/foundation/cooking/BoundingSphere.h"
#include "physics-sdk/foundation/cooking/MassProperties.h"
#include "physics-sdk/foundation/cooking/TriangleAdjacency.h"
#include "physics-sdk/foundation/cooking/TriangleEdgeFlags.h"
#include "physics-sdk/foundation/cooking/TriangleMeshPreparer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vireo::physicssdk {

namespace {

// Bits 3-5 of a flag byte: the adjacency's link k of the triangle has bit 31 set.
constexpr uint8_t kBuilderFlagsLinkBitBase = 8;
constexpr uint32_t kBuilderLinkHighBit = 0x80000000u;

// Finite and within the float range, so that the stored float is finite too.
bool builderFitsFloat(const double* values, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        // The range test matters for doubles such as 1e39, which are finite but exceed the float
        // maximum of about 3.4e38.
        if (!std::isfinite(values[i]) || std::fabs(values[i]) > std::numeric_limits<float>::max()) {
            return false;
        }
    }
    return true;
}

} // namespace

// Without an index array the vertices are taken three by three, hence the multiple of 3. The
// smallest strides are the bytes read per element: 12 for a point, 6 or 12 for a triangle, 2 for a
// material index.
bool isCookableTriangleMeshDescription(const MeshDescription& d) {
    const bool sixteenBit = (d.flags & kMeshFlag16BitIndices) != 0;
    return d.vertexCount > 2 && (d.triangles != nullptr || d.vertexCount % 3 == 0) &&
           (d.materialIndices == nullptr || d.materialIndexStride >= 2) &&
           !(sixteenBit && d.vertexCount > 0xFFFF) && d.points != nullptr && d.pointStride >= 12 &&
           (d.triangles == nullptr || d.triangleStride >= (sixteenBit ? 6u : 12u));
}

// The reset comes first so that fields the record does not supply go back to their defaults
// instead of keeping values from an earlier use.
void TriangleMeshDescriptor::fromMeshDescription(const MeshDescription& record) {
    *this = TriangleMeshDescriptor{};
    vertexCount = record.vertexCount;
    pointStride = record.pointStride;
    triangleCount = record.triangleCount;
    triangleStride = record.triangleStride;
    points = record.points;
    triangles = record.triangles;
    extraData = record.extraData;
    flatEdgeTolerance = record.flatEdgeTolerance;
    flags = record.flags;
    materialIndexStride = record.materialIndexStride;
    materialIndices = record.materialIndices;
    heightAxis = record.heightAxis;
    heightLimit = record.heightLimit;
}

// Ignores its argument; loadDescriptor calls it only for non-null extra data and does not look at
// the result.
bool TriangleMeshBuilder::acceptExtraData(const void*) {
    return true;
}

// Takes a description to a mesh ready for writeCooked: check, copy and clean the geometry, build
// the collision model, then derive bounds and edge flags. The steps work on m_data in place, so
// after a false return it may be partly filled.
bool TriangleMeshBuilder::loadDescriptor(const MeshDescription& description) {
    if (!isCookableTriangleMeshDescription(description)) {
        return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, kMeshDescriptionRefusedLine,
                                  nullptr, "the triangle mesh description is not valid");
    }
    // A local copy, because generated indices may replace its triangle fields while the caller's
    // description stays const.
    MeshDescription copy = description;
    m_data.flatEdgeTolerance = copy.flatEdgeTolerance;
    // Has to be set before copyDescriptorData, which reads the axis to decide whether patches are
    // built.
    m_heightAxis = copy.heightAxis;
    m_heightLimit = copy.heightLimit;
    // 255 means no height axis. With an axis set the mesh flag is dropped here, and writeCooked
    // then leaves kMeshChunkMeshFlag out as well.
    m_data.flags = copy.heightAxis != 255 ? copy.flags & ~kMeshDataMeshFlag : copy.flags;
    uint32_t* generated = nullptr;
    // Unindexed input gets the identity list: 6 vertices become triangles (0, 1, 2) and (3, 4, 5).
    if (copy.triangles == nullptr) {
        generated = static_cast<uint32_t*>(
            physicsAllocate(size_t{copy.vertexCount} * 4, kPhysicsTagGeneratedIndices));
        if (generated == nullptr) {
            return false;
        }
        for (uint32_t i = 0; i < copy.vertexCount; ++i) {
            generated[i] = i;
        }
        copy.triangles = generated;
        copy.triangleCount = copy.vertexCount / 3;
        copy.triangleStride = 12;
        // The generated indices are 32 bits wide; with the flag left on, copyDescriptorData would
        // read them as 16-bit values.
        copy.flags &= ~kMeshFlag16BitIndices;
    }
    const bool copied = copyDescriptorData(copy);
    // The indices have been copied into m_data by now, and freeing before the result is tested
    // covers both outcomes. copy.triangles must not be read after this when it was generated.
    physicsFreeIfSet(generated);
    if (!copied) {
        return false;
    }
    TriangleMeshPreparer preparer(&m_data);
    if (!preparer.buildCollisionModel(m_heightAxis, m_heightLimit)) {
        return false;
    }
    if (copy.extraData != nullptr) {
        acceptExtraData(copy.extraData);
    }
    computeBounds();
    // This reports no result: at kEdgeFlagsTriangleLimit triangles or more the mesh has no flags,
    // loading still succeeds, and writeTriangleFlags writes a zero count.
    computeTriangleEdgeFlags(m_data);
    return true;
}

// Replaces the mesh in m_data with tightly packed vertices and 32-bit triangles whatever the
// source strides and index width, then cleans it up.
bool TriangleMeshBuilder::copyDescriptorData(const MeshDescription& d) {
    m_data.release();
    Vector3* vertices = m_data.allocateVertices(d.vertexCount);
    uint32_t* triangles = m_data.allocateTriangles(d.triangleCount);
    // A null triangle array is a failure only when triangles were asked for; a count of zero goes
    // on.
    if (vertices == nullptr || (triangles == nullptr && d.triangleCount != 0)) {
        return false;
    }
    copyStrided(d.points, vertices, d.vertexCount, 12, d.pointStride);
    const bool sixteenBit = (d.flags & kMeshFlag16BitIndices) != 0;
    const bool flip = (d.flags & kMeshFlagFlipNormals) != 0;
    const auto* source = static_cast<const uint8_t*>(d.triangles);
    for (uint32_t t = 0; t < d.triangleCount; ++t) {
        // The offset is computed in size_t, since triangle number times stride can exceed 32 bits.
        const uint8_t* entry = source + size_t{t} * d.triangleStride;
        uint32_t i[3];
        for (int k = 0; k < 3; ++k) {
            if (sixteenBit) {
                uint16_t v;
                // memcpy is used because an arbitrary stride can leave the indices unaligned.
                std::memcpy(&v, entry + 2 * k, 2);
                i[k] = v;
            } else {
                std::memcpy(&i[k], entry + 4 * k, 4);
            }
        }
        triangles[3 * size_t{t}] = i[0];
        // Swapping corners 1 and 2 reverses the winding and so the normal: (4, 7, 9) is stored as
        // (4, 9, 7).
        triangles[3 * size_t{t} + 1] = flip ? i[2] : i[1];
        triangles[3 * size_t{t} + 2] = flip ? i[1] : i[2];
    }
    // Entry t still belongs to source triangle t here, so the materials have to be copied before
    // cleanUp works on the mesh.
    if (d.materialIndices != nullptr && m_data.allocateMaterialIndices() != nullptr) {
        copyStrided(d.materialIndices, m_data.materialIndices, d.triangleCount, 2, d.materialIndexStride);
    }
    TriangleMeshPreparer preparer(&m_data);
    if (!preparer.cleanUp()) {
        return false;
    }
    // Without a height axis this is true at once and no patches are built.
    return m_heightAxis != 255 || preparer.buildPatches();
}

// Works out tolerance, box and sphere from the vertices in m_data, so it has to run after the
// geometry is final. The builder keeps its own copies for writeCooked and passes tolerance and box
// on to m_data.
void TriangleMeshBuilder::computeBounds() {
    Vector3 minimum, maximum;
    minimum.setZero();
    maximum.setZero();
    computePointBounds(minimum, maximum, m_data.vertexCount, m_data.vertices);
    // Taken before the height limit changes the box, so the tolerance depends on vertex
    // coordinates alone.
    m_tolerance = std::max(maximum.x, std::max(maximum.y, maximum.z)) * kToleranceFactor;
    // Only axes 0 to 2 name a component; any other value, 255 included, leaves the box as the
    // vertices gave it.
    if (m_heightAxis <= 2) {
        const int axis = static_cast<int>(m_heightAxis);
        // The sign of the limit picks the side, and the limit replaces that side outright: on axis
        // 1, -10 sets minimum.y to -10 and 10 sets maximum.y to 10.
        if (m_heightLimit < 0.0f) {
            *minimum.componentAt(axis) = m_heightLimit;
        } else {
            *maximum.componentAt(axis) = m_heightLimit;
        }
    }
    m_bounds.setFromCorners(minimum, maximum);
    // The sphere encloses the vertices only and does not take in the height limit.
    BoundingSphere sphere{Vector3{0.0f, 0.0f, 0.0f}, 0.0f};
    computeBoundingSphere(sphere, m_data.vertexCount, m_data.vertices);
    m_sphereCentre = sphere.centre;
    m_sphereRadius = sphere.radius;
    m_data.geometricTolerance = m_tolerance;
    m_data.bounds = m_bounds;
}

// Computes the mass on first request and caches it. The result points into the builder, or is null
// when no usable mass exists.
const MeshMassBlock* TriangleMeshBuilder::computeMassProperties() {
    // A non-negative mass marks a finished block.
    if (m_massBlock.mass >= 0.0f) {
        return &m_massBlock;
    }
    // An attempt that failed is remembered, so later calls return null without repeating the
    // integration.
    if (m_massTried) {
        return nullptr;
    }
    m_massTried = true;
    // The strides of 12 match the packed vertices and 32-bit triangles that copyDescriptorData
    // stored.
    const SimpleMeshDescriptor mesh{m_data.vertexCount, m_data.triangleCount, 12, 12,
                                    m_data.vertices,    m_data.triangles,     0};
    MassProperties properties{};
    if (!computeMeshMassProperties(mesh, 1.0f, properties)) {
        return nullptr;
    }
    const Vector3& c = properties.centreOfMass;
    // The centre is widened to double only so that the same range check can serve it.
    const double centre[3] = {c.x, c.y, c.z};
    // The magnitude is tested because the sign depends on the winding; a mesh with next to no
    // enclosed volume is turned away here.
    if (!builderFitsFloat(properties.inertiaAboutCentre, 9) || !builderFitsFloat(&properties.mass, 1) ||
        !builderFitsFloat(centre, 3) || !(std::fabs(properties.mass) > kMinMeshMass)) {
        return nullptr;
    }
    // Triangles wound inwards give a negative mass. A mass of -8 becomes 8, and the inertia is
    // flipped with it; the centre is a ratio of two such values and needs no change.
    const double sign = properties.mass < 0.0 ? -1.0 : 1.0;
    MeshMassBlock block;
    for (int i = 0; i < 9; ++i) {
        block.inertia.m[i] = static_cast<float>(sign * properties.inertiaAboutCentre[i]);
    }
    block.centreOfMass = c;
    block.mass = static_cast<float>(sign * properties.mass);
    if (!(block.mass > kMinMeshMass)) {
        return nullptr; // a mass that rounds to zero as a float
    }
    // Stored only after the last check, so a failed attempt leaves no half-filled block in the
    // cache.
    m_massBlock = block;
    return &m_massBlock;
}

// Writes the header, flags, settings, geometry, tables, collision model, bounds, mass and triangle
// flags. The order is the format: the chunk flags and counts written early determine how the later
// arrays must be read.
bool TriangleMeshBuilder::writeCooked(PhysicsStream& stream) {
    const bool swap = isBigEndianTarget();
    // The model is tested first, so a builder that has none writes not even a header.
    if (m_data.collisionModel == nullptr ||
        !writeCookedHeader('M', 'E', 'S', 'H', kMeshCookedVersion, swap, stream)) {
        return false;
    }
    uint32_t chunkFlags = 0;
    if (m_data.materialIndices != nullptr) {
        chunkFlags |= kMeshChunkHasMaterials;
    }
    if (m_data.faceRemap != nullptr) {
        chunkFlags |= kMeshChunkHasFaceRemap;
    }
    if (m_data.flags & kMeshDataMeshFlag) {
        chunkFlags |= kMeshChunkMeshFlag;
    }
    // The highest index used, not the vertex count, picks the width: 255 fits bytes, 256 to 65535
    // take words, and 70000 sets neither flag and means 32 bits.
    const uint32_t largest = maxIndexValue(m_data.triangles, m_data.triangleCount * 3);
    if (largest <= 0xFF) {
        chunkFlags |= kMeshChunkByteIndices;
    } else if (largest <= 0xFFFF) {
        chunkFlags |= kMeshChunkWordIndices;
    }
    writeCookedU32(chunkFlags, swap, stream);
    writeCookedF32(m_data.flatEdgeTolerance, swap, stream);
    writeCookedU32(m_heightAxis, swap, stream);
    writeCookedF32(m_heightLimit, swap, stream);
    writeCookedU32(m_data.vertexCount, swap, stream);
    writeCookedU32(m_data.triangleCount, swap, stream);
    writeCookedF32Array(m_data.vertices, m_data.vertexCount * 3, swap, stream);
    writeIndices(stream, swap, chunkFlags);
    writeTables(stream, swap);
    // At this point the earlier sections are already in the stream, so a false return leaves an
    // incomplete mesh there.
    if (!writeCollisionModelBlock(*m_data.collisionModel, swap, stream)) {
        return false;
    }
    // Eleven floats in a fixed order: tolerance, sphere centre and radius, box minimum, box
    // maximum.
    const float bounds[11] = {m_tolerance,        m_sphereCentre.x,   m_sphereCentre.y,   m_sphereCentre.z,
                              m_sphereRadius,     m_bounds.minimum.x, m_bounds.minimum.y, m_bounds.minimum.z,
                              m_bounds.maximum.x, m_bounds.maximum.y, m_bounds.maximum.z};
    for (const float v : bounds) {
        writeCookedF32(v, swap, stream);
    }
    writeMass(stream, swap);
    writeTriangleFlags(stream, swap);
    return true;
}

// Must be given the same chunkFlags that were written to the stream, or the width of the indices
// would not match what the flags announce.
void TriangleMeshBuilder::writeIndices(PhysicsStream& stream, bool swap, uint32_t chunkFlags) const {
    const uint32_t count = m_data.triangleCount * 3;
    if (chunkFlags & kMeshChunkByteIndices) {
        for (uint32_t i = 0; i < count; ++i) {
            stream.storeByte(static_cast<uint8_t>(m_data.triangles[i]));
        }
    } else if (chunkFlags & kMeshChunkWordIndices) {
        for (uint32_t i = 0; i < count; ++i) {
            writeCookedU16(static_cast<uint16_t>(m_data.triangles[i]), swap, stream);
        }
    } else {
        // The float array writer serves here because a 32-bit index has the same four-byte width
        // as a float.
        writeCookedF32Array(m_data.triangles, count, swap, stream);
    }
}

// Materials and face remap are announced by the chunk flags, so they carry no presence marker of
// their own. Groups and regions have no such flag; their counts are written each time, with 0 for
// a missing table.
void TriangleMeshBuilder::writeTables(PhysicsStream& stream, bool swap) {
    const uint32_t t = m_data.triangleCount;
    if (m_data.materialIndices != nullptr) {
        writeCookedU16Array(m_data.materialIndices, t, swap, stream);
    }
    if (m_data.faceRemap != nullptr) {
        // The largest value goes out ahead of the array because it is also what the index array
        // writer is given along with the entries.
        const uint32_t largest = maxIndexValue(m_data.faceRemap, t);
        writeCookedU32(largest, swap, stream);
        writeCookedIndexArray(largest, t, m_data.faceRemap, stream, swap);
    }
    const uint32_t groups = m_data.triangleGroupIds != nullptr ? m_data.triangleGroupCount : 0;
    const uint32_t regions = m_data.triangleRegionIds != nullptr ? m_data.triangleRegionCount : 0;
    writeCookedU32(groups, swap, stream);
    writeCookedU32(regions, swap, stream);
    if (groups != 0) {
        writeCookedU16Array(m_data.triangleGroupIds, t, swap, stream);
    }
    if (regions != 0) {
        // Region ids take one byte each below kMeshByteRegionLimit and two from there on: 100
        // triangles give 100 or 200 bytes.
        stream.storeBuffer(m_data.triangleRegionIds, regions >= kMeshByteRegionLimit ? 2 * t : t);
    }
}

// A mesh without a usable mass is still cooked: the marker takes the place of the mass and nothing
// follows it. Otherwise 13 floats are written: mass, nine for inertia and three for the centre.
void TriangleMeshBuilder::writeMass(PhysicsStream& stream, bool swap) {
    const MeshMassBlock* mass = computeMassProperties();
    if (mass == nullptr) {
        writeCookedF32(kNoMassMarker, swap, stream);
        return;
    }
    writeCookedF32(mass->mass, swap, stream);
    writeCookedF32Array(mass->inertia.m, 9, swap, stream);
    writeCookedF32Array(&mass->centreOfMass.x, 3, swap, stream);
}

// Completes the flag bytes just before storing them: bits 0-2 come from computeTriangleEdgeFlags,
// bits 3-5 are added here from the adjacency.
void TriangleMeshBuilder::writeTriangleFlags(PhysicsStream& stream, bool swap) {
    const uint32_t t = m_data.triangleCount;
    if (m_data.triangleFlags == nullptr) {
        writeCookedU32(0, swap, stream);
        return;
    }
    const TriangleAdjacency* adjacency = m_data.adjacency();
    // An adjacency for a different triangle count is passed over, since its links would not line
    // up with these triangles.
    if (adjacency != nullptr && adjacency->triangleCount == t) {
        for (uint32_t i = 0; i < t; ++i) {
            for (uint32_t k = 0; k < 3; ++k) {
                if (adjacency->links[3 * size_t{i} + k] & kBuilderLinkHighBit) {
                    // A high bit on link 1 adds 8 << 1 = 16, so a byte of 2 becomes 18. The bits
                    // are merged into the stored flags, and a second write over the same links
                    // changes nothing.
                    m_data.triangleFlags[i] |= static_cast<uint8_t>(kBuilderFlagsLinkBitBase << k);
                }
            }
        }
    }
    writeCookedU32(t, swap, stream);
    stream.storeBuffer(m_data.triangleFlags, t);
}

} // namespace vireo::physicssdk

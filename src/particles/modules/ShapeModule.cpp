/*
 * Gives new particles a starting offset and a direction. An emission call walks the store from a
 * first index to its end, samples a local position and direction per particle, and passes both to
 * one placement step that scales, rotates and writes them. Mesh emission samples two flat caches
 * instead of the mesh itself, so waking must resolve the mesh and rebuild the caches before mesh
 * particles can be placed. Samples come from one generator, which makes results depend on the seed
 * and on the order of draws. Bounds estimation, clamping and serialization work on the same shape
 * fields.
 */
#include "particles/modules/ShapeModule.h"

#include "core/containers/NumericHelpers.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/VertexChannels.h"
#include "particles/ParticleStore.h"
#include "particles/ParticleSystemComponent.h"
#include "particles/ParticleSystemSettings.h"
#include "particles/ParticleSystemState.h"
#include "particles/ParticleTransfer.h"
#include "serialize/ObjectReferenceTransfers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

constexpr float kShapeDegreesToRadians = 6.28318530717958647692f / 360.0f;
constexpr MemoryLabel kShapeCacheLabel = 58;
constexpr uint32_t kShapeWhite = 0xFFFFFFFFu;

// Returns zero for a vector too short to divide by. Callers rely on this: a zero direction later
// gives a zero velocity rather than NaN components.
Vector3 shapeNormalizedOrZero(const Vector3& v) {
    const float length = lengthVector3(v);
    return length > kShapeDirectionEpsilon ? v / length : Vector3{0.0f, 0.0f, 0.0f};
}

Vector2 shapeNormalized2D(const Vector2& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // The negated test also catches a NaN length, which a plain "length <= epsilon" would let
    // through to the division.
    if (!(length > kShapeDirectionEpsilon)) {
        return kShapeFallbackDirection2D;
    }
    return {v.x / length, v.y / length};
}

// Multiplies four packed bytes without a division. Adding 1 to the sampled byte makes 255 an exact
// identity: (256 * 200) >> 8 is 200. A sampled 127 turns 200 into (128 * 200) >> 8 = 100, and a
// sampled 0 gives 0.
uint32_t shapeMultiplyColors(uint32_t sampled, uint32_t old) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t s = (sampled >> shift) & 0xFFu;
        const uint32_t o = (old >> shift) & 0xFFu;
        result |= (((s + 1u) * o) >> 8) << shift;
    }
    return result;
}

// Blends each byte separately as a unit float, so no channel can carry into its neighbour. Weights
// (0.5, 0.5, 0) on bytes 255, 0 and 90 give 0.5 before the conversion back to a byte.
uint32_t shapeBlendVertexColors(const ShapeMeshVertex* v[3], const Vector3& w) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float c0 = static_cast<float>((v[0]->color >> shift) & 0xFFu) / kShapeColorByteScale;
        const float c1 = static_cast<float>((v[1]->color >> shift) & 0xFFu) / kShapeColorByteScale;
        const float c2 = static_cast<float>((v[2]->color >> shift) & 0xFFu) / kShapeColorByteScale;
        const float blended = w.x * c0 + w.y * c1 + w.z * c2;
        result |= static_cast<uint32_t>(unitFloatToByte(blended)) << shift;
    }
    return result;
}

} // namespace

ShapeModule::ShapeModule()
    : ParticleModule(true), vertexCache(kShapeCacheLabel), triangleCache(kShapeCacheLabel) {}

ShapeModule::~ShapeModule() {
    // The node is a member of this object, so it has to leave the list before its memory goes
    // away.
    meshUserNode.unlink();
}

// Expects velocities[i] to hold a start velocity already; only its length is used, and its old
// direction is dropped. The position is added to, not replaced, so calling this twice for one
// particle applies two offsets.
void ShapeModule::placeParticle(const Matrix4x4& frame, const Vector3& scale, ParticleStore& store, size_t i,
                                Vector3 p, Vector3 d, bool randomise) {
    if (randomise) {
        d = random.onUnitSphere();
    }
    // Samplers may pass directions of any length. Without this step a sphere sample near the
    // centre would leave more slowly than one near the surface. A zero direction stays zero and
    // stops the particle.
    d = shapeNormalizedOrZero(d);
    // The emitter scale stretches the offset only; direction and speed are not scaled by it.
    p = Vector3{p.x * scale.x, p.y * scale.y, p.z * scale.z};
    const float speed = lengthVector3(store.velocities[i]);
    store.velocities[i] = frame.multiplyVector3(d * speed);
    const Vector3 offset = frame.multiplyVector3(p);
    store.positions[i] = store.positions[i] + offset;
    if (store.hasRotationAxes != 0) {
        // The axis is perpendicular to both the direction and z: direction (1, 0, 0) gives (0, 1,
        // 0). A direction along z, as the box has, gives a zero product, so the offset is tried
        // next, and the default axis is used if that fails too.
        Vector3 axis = crossVector3(-d, kShapeEmissionAxis);
        if (!(sqrLengthVector3(axis) > kShapeDirectionEpsilon)) {
            axis = crossVector3(-offset, kShapeEmissionAxis);
        }
        store.rotationAxes[i] = sqrLengthVector3(axis) > kShapeDirectionEpsilon
                                    ? axis / lengthVector3(axis)
                                    : kParticleDefaultRotationAxis;
    }
}

void ShapeModule::placeParticleWithColor(const Matrix4x4& frame, const Vector3& scale, ParticleStore& store,
                                         size_t index, const Vector3& position, const Vector3& direction,
                                         bool randomise, uint32_t color) {
    placeParticle(frame, scale, store, index, position, direction, randomise);
    store.colors[index] = shapeMultiplyColors(color, store.colors[index]);
}

// Does not create particles: those from args.first on must already be in the store with their
// start values. The number of random draws differs by shape and by randomDirection, so adding or
// reordering a draw changes the results for a fixed seed.
void ShapeModule::emit(const ShapeEmitArgs& args) {
    if (shapeType == kShapeMesh) {
        emitMesh(args);
        return;
    }
    ParticleStore& store = *args.store;
    const float r = radius;
    const float a = angle * kShapeDegreesToRadians;
    const float sinA = std::sin(a);
    const float cosA = std::cos(a);
    const float L = length;
    const Vector3 scale = args.state->emitterScale;
    for (size_t i = args.first; i < store.size(); ++i) {
        Vector3 p{0.0f, 0.0f, 0.0f};
        Vector3 d{0.0f, 0.0f, 0.0f};
        bool randomise = randomDirection;
        switch (shapeType) {
        case kShapeSphere:
            p = random.inUnitSphere() * r;
            d = p;
            break;
        case kShapeSphereShell:
            p = random.onUnitSphere() * r;
            d = p;
            break;
        case kShapeHemisphere:
        case kShapeHemisphereShell:
            p = (shapeType == kShapeHemisphere ? random.inUnitSphere() : random.onUnitSphere()) * r;
            // Mirrors the lower half upward instead of drawing again, so each particle costs one
            // sample: a z of -0.3 becomes 0.3.
            if (p.z < 0.0f) {
                p.z *= kShapeHemisphereFlip;
            }
            d = p;
            break;
        case kShapeCone:
        case kShapeConeShell: {
            const Vector2 c =
                shapeType == kShapeCone ? random.inUnitCircle() : shapeNormalized2D(random.onUnitCircle());
            p = Vector3{c.x * r, c.y * r, 0.0f};
            // Reusing c ties the direction to the start point: the centre leaves straight along z,
            // while the rim leans by the full angle. At 25 degrees, c = (1, 0) gives about (0.42,
            // 0, 0.91). A random direction takes a second disc sample and so still stays inside
            // the cone.
            const Vector2 e = randomDirection ? random.inUnitCircle() : c;
            d = Vector3{e.x * sinA, e.y * sinA, cosA};
            // The random choice was already made within the cone; leaving the flag set would make
            // placeParticle replace it with a direction from the whole sphere.
            randomise = false;
            break;
        }
        case kShapeBox:
            p = random.inBox(boxSize * 0.5f);
            d = kShapeEmissionAxis;
            break;
        default: { // the cone volumes
            const Vector2 c = shapeType == kShapeConeVolume ? random.inUnitCircle()
                                                            : shapeNormalized2D(random.onUnitCircle());
            d = Vector3{c.x * sinA, c.y * sinA, cosA};
            // Starts on the base disc and moves up to L along the particle's own direction. The
            // direction is normalised first so that L measures distance along the slant. A random
            // direction is applied later and does not change this position.
            p = Vector3{c.x * r, c.y * r, 0.0f} + shapeNormalizedOrZero(d) * (random.nextFloat() * L);
            break;
        }
        }
        placeParticle(args.frame, scale, store, i, p, d, randomise);
    }
}

void ShapeModule::emitMesh(const ShapeEmitArgs& args) {
    // Both caches are needed in each mode, vertex mode included. On return the particles keep the
    // position, velocity and color they came with.
    if (resolvedMesh == nullptr || vertexCache.empty() || triangleCache.empty()) {
        return;
    }
    ParticleStore& store = *args.store;
    const Vector3 scale = args.state->emitterScale;
    for (size_t i = args.first; i < store.size(); ++i) {
        Vector3 position;
        Vector3 normal;
        uint32_t color;
        if (meshEmitMode == kMeshEmitVertex) {
            const int32_t k = random.rangeInt(0, static_cast<int32_t>(vertexCache.size()));
            const ShapeMeshVertex& v = vertexCache[static_cast<size_t>(k)];
            position = v.position;
            normal = v.normal;
            color = v.color;
        } else {
            // Chooses a triangle in proportion to its area by walking a running sum. With areas 6,
            // 3 and 1, c = 7 passes the first sum of 6 and stops at 9, the second triangle. The
            // descending sort puts the likeliest triangles first, which keeps the walk short.
            const float c = random.rangeFloat(0.0f, meshArea);
            // The total was summed in mesh order but the walk adds in sorted order, so rounding
            // can leave c slightly above the last sum. The largest triangle is then used.
            const ShapeMeshTriangle* picked = &triangleCache[0];
            float sum = 0.0f;
            for (const ShapeMeshTriangle& triangle : triangleCache) {
                sum += triangle.area;
                if (c <= sum) {
                    picked = &triangle;
                    break;
                }
            }
            const Vector3 w =
                meshEmitMode == kMeshEmitTriangle ? random.inTriangle() : random.onTriangleEdge();
            const ShapeMeshVertex* v[3] = {&vertexCache[picked->indices[0]], &vertexCache[picked->indices[1]],
                                           &vertexCache[picked->indices[2]]};
            position = v[0]->position * w.x + v[1]->position * w.y + v[2]->position * w.z;
            normal = v[0]->normal * w.x + v[1]->normal * w.y + v[2]->normal * w.z;
            color = shapeBlendVertexColors(v, w);
        }
        placeParticleWithColor(args.frame, scale, store, i, position, normal, randomDirection, color);
    }
}

void ShapeModule::awake(ParticleSystemComponent* ownerComponent, const ParticleSystemSettings& settings) {
    // A repeated call may find the node still linked to the mesh of an earlier one; it must leave
    // that list before it joins another.
    meshUserNode.unlink();
    owner = ownerComponent;
    meshUserNode.object = ownerComponent;
    resolvedMesh = resolveStored<Mesh>(mesh, meshUserNode.object, "mesh");
    if (resolvedMesh != nullptr) {
        resolvedMesh->addUser(meshUserNode);
    }
    // Needs resolvedMesh set. It also runs for a null mesh, which empties caches left from an
    // earlier one.
    rebuildMeshCache();
    seedRandom(settings);
}

// A randomSeed of 0 means "choose one automatically"; any other value makes the sequence
// repeatable.
void ShapeModule::seedRandom(const ParticleSystemSettings& settings) {
    random.seed(settings.randomSeed != 0 ? settings.randomSeed : nextAutomaticSeed());
}

// Reads submesh 0 only. Returns false just for a topology other than triangles or strips; a mesh
// without submeshes succeeds with an empty cache. Requires a non-null resolvedMesh.
bool ShapeModule::readMeshTriangles() {
    triangleCache.clear();
    meshArea = 0.0f;
    if (resolvedMesh->getSubMeshCount() == 0) {
        return true;
    }
    const int32_t topology = resolvedMesh->subMeshes[0].topology;
    if (topology != kMeshTopologyTriangles && topology != kMeshTopologyTriangleStrip) {
        return false;
    }
    std::vector<uint32_t> indices;
    if (resolvedMesh->getSubMeshIndexData(0) != nullptr) {
        resolvedMesh->appendSubMeshTriangles(indices, 0);
    }
    const uint32_t vertexCount = resolvedMesh->getVertexCount();
    const StridedChannel positions = resolvedMesh->getChannelBegin(kVertexChannelPosition);
    triangleCache.reserve(indices.size() / 3);
    // Testing t + 2 drops an incomplete last triple: with 7 indices the loop takes 0 to 2 and 3 to
    // 5, then stops.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        // A triangle naming a vertex the mesh does not have is left out: emission reads the caches by index.
        if (indices[t] >= vertexCount || indices[t + 1] >= vertexCount || indices[t + 2] >= vertexCount ||
            positions.pointer == nullptr) {
            continue;
        }
        Vector3 corner[3];
        for (int k = 0; k < 3; ++k) {
            std::memcpy(&corner[k],
                        positions.pointer + static_cast<size_t>(indices[t + k]) * positions.stride,
                        sizeof(Vector3));
        }
        ShapeMeshTriangle triangle;
        // Half the cross product of two edges: perpendicular edges of 3 and 4 give a product of
        // length 12 and an area of 6.
        triangle.area = 0.5f * lengthVector3(crossVector3(corner[1] - corner[0], corner[2] - corner[0]));
        for (int k = 0; k < 3; ++k) {
            triangle.indices[k] = static_cast<uint16_t>(indices[t + k]);
        }
        triangleCache.pushBack(triangle);
        meshArea += triangle.area;
    }
    // Stability keeps triangles of equal area in mesh order, so the same draw picks the same
    // triangle whichever sort algorithm the library uses.
    std::stable_sort(triangleCache.begin(), triangleCache.end(),
                     [](const ShapeMeshTriangle& x, const ShapeMeshTriangle& y) { return x.area > y.area; });
    return true;
}

void ShapeModule::readMeshVertices() {
    vertexCache.clear();
    const uint32_t count = resolvedMesh->getVertexCount();
    const VertexChannelDesc* channels = resolvedMesh->vertexData.channels;
    // Hands out a channel only if its data can be copied as three floats; otherwise the null
    // pointer makes the code below use its defaults.
    auto floatChannel = [&](int channel) {
        const VertexChannelDesc& desc = channels[channel];
        return desc.format == kVertexFormatFloat && desc.dimension >= 3
                   ? resolvedMesh->getChannelBegin(channel)
                   : StridedChannel{};
    };
    const StridedChannel positions = floatChannel(kVertexChannelPosition);
    const StridedChannel normals = floatChannel(kVertexChannelNormal);
    const VertexChannelDesc& colorDesc = channels[kVertexChannelColor];
    const StridedChannel colors = colorDesc.format == kVertexFormatUnsignedByte && colorDesc.dimension == 4
                                      ? resolvedMesh->getChannelBegin(kVertexChannelColor)
                                      : StridedChannel{};
    // Without usable positions the cache stays empty, and emitMesh then places nothing.
    if (positions.pointer == nullptr) {
        return;
    }
    // The new elements hold no defined values, so the loop has to write every field, including
    // those whose channel is absent.
    vertexCache.resizeUninitialized(count);
    for (uint32_t v = 0; v < count; ++v) {
        ShapeMeshVertex& out = vertexCache[v];
        std::memcpy(&out.position, positions.pointer + static_cast<size_t>(v) * positions.stride,
                    sizeof(Vector3));
        // A vertex without a normal gets no direction, so its particle ends with zero velocity
        // unless randomDirection is set.
        out.normal = Vector3{0.0f, 0.0f, 0.0f};
        if (normals.pointer != nullptr) {
            std::memcpy(&out.normal, normals.pointer + static_cast<size_t>(v) * normals.stride,
                        sizeof(Vector3));
        }
        // White leaves the particle's own color unchanged in shapeMultiplyColors.
        out.color = kShapeWhite;
        if (colors.pointer != nullptr) {
            std::memcpy(&out.color, colors.pointer + static_cast<size_t>(v) * colors.stride, 4);
        }
    }
}

void ShapeModule::rebuildMeshCache() {
    vertexCache.clear();
    triangleCache.clear();
    meshArea = 0.0f;
    if (resolvedMesh == nullptr) {
        return;
    }
    if (!readMeshTriangles()) {
        // Dropping the pointer makes emitMesh return early and computeBounds use a point at the
        // origin.
        resolvedMesh = nullptr;
        triangleCache.clear();
        return;
    }
    readMeshVertices();
    // 16-bit indices address at most 65536 vertices; larger meshes keep the vertices they can address.
}

void ShapeModule::computeBounds(MinMaxBox& box, const Vector3& s, float u0, float u1) const {
    const float r = radius;
    const float a = angle * kShapeDegreesToRadians;
    const float sinA = std::sin(a);
    const float cosA = std::cos(a);
    switch (shapeType) {
    case kShapeSphere:
    case kShapeSphereShell:
        box = {{-r, -r, -r}, {r, r, r}};
        break;
    case kShapeHemisphere:
    case kShapeHemisphereShell:
        box = {{-r, -r, 0.0f}, {r, r, r}};
        break;
    case kShapeCone:
    case kShapeConeShell:
        box = {{-r, -r, 0.0f}, {r, r, 0.0f}};
        break;
    case kShapeBox:
        box = {boxSize * -0.5f, boxSize * 0.5f};
        break;
    case kShapeMesh:
        if (resolvedMesh != nullptr) {
            box.setFromCenterExtent(resolvedMesh->localBounds);
        } else {
            box = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
        }
        break;
    default: {
        // The half width at the far end is the base radius plus the sideways travel along the
        // wall: 30 degrees, length 5 and radius 1 give 0.5 * 5 + 1 = 3.5.
        const float k = sinA * length + r;
        box = {{-k, -k, kShapeConeBoundsFloor}, {k, k, cosA * length}};
        break;
    }
    }
    // Scaling comes before the travel is added, matching placeParticle, which scales offsets but
    // not speeds.
    box.min = Vector3{box.min.x * s.x, box.min.y * s.y, box.min.z * s.z};
    box.max = Vector3{box.max.x * s.x, box.max.y * s.y, box.max.z * s.z};
    const float E = kShapeFullDirectionExtent;
    Vector3 dmin{-E, -E, -E};
    Vector3 dmax{E, E, E};
    const bool cone = shapeType == kShapeCone || shapeType == kShapeConeShell ||
                      shapeType == kShapeConeVolume || shapeType == kShapeConeVolumeShell;
    // Base cones are left out because emit keeps even their random directions within the cone
    // angle. For the other shapes a random direction may point anywhere, so only the size of the
    // speed matters.
    if (randomDirection && shapeType != kShapeCone && shapeType != kShapeConeShell) {
        u0 = std::fabs(u0);
        u1 = std::fabs(u1);
    } else if (shapeType == kShapeHemisphere || shapeType == kShapeHemisphereShell) {
        const float h = kShapeHemisphereDirectionLow;
        dmin = Vector3{h, h, 0.0f};
    } else if (shapeType == kShapeBox) {
        dmin = Vector3{0.0f, 0.0f, 0.0f};
        dmax = kShapeEmissionAxis;
    } else if (cone) {
        dmin = Vector3{-sinA, -sinA, 0.0f};
        dmax = Vector3{sinA, sinA, 1.0f};
    }
    Vector3 grown;
    // Taking the minimum with the old side means travel can widen the box but not shrink it. A
    // hemisphere of radius 1 at u1 = 5 grows from -1 to -6 in x, while its floor stays at 0.
    componentMin3(grown, box.min, box.min + dmin * u1);
    box.min = grown;
    componentMax3(grown, box.max, box.max + dmax * u1);
    box.max = grown;
    for (const Vector3& corner : {dmin * u0, dmax * u0}) {
        componentMin3(grown, box.min, corner);
        box.min = grown;
        componentMax3(grown, box.max, corner);
        box.max = grown;
    }
}

void ShapeModule::validate() {
    shapeType = std::clamp(shapeType, static_cast<int32_t>(kShapeSphere),
                           static_cast<int32_t>(kShapeConeVolumeShell));
    meshEmitMode = std::clamp(meshEmitMode, static_cast<int32_t>(kMeshEmitVertex),
                              static_cast<int32_t>(kMeshEmitTriangle));
    // Written as a negated test so that NaN becomes 0 too; an infinite angle is caught by the
    // upper limit below.
    if (!(angle >= 0.0f)) {
        angle = 0.0f;
    }
    if (angle > kShapeMaxConeAngle) {
        angle = kShapeMaxConeAngle;
    }
    // Threshold and replacement differ: 0.001 is kept, while 0.00005 becomes 0.01. Infinity passes
    // the first test, hence the second.
    if (!(radius > kShapeRadiusThreshold) || !std::isfinite(radius)) {
        radius = kShapeMinRadius;
    }
    if (!(length >= 0.0f) || !std::isfinite(length)) {
        length = 0.0f;
    }
    for (float* component : {&boxSize.x, &boxSize.y, &boxSize.z}) {
        if (!(*component >= 0.0f) || !std::isfinite(*component)) {
            *component = 0.0f;
        }
    }
}

// One body serves reading, writing and type description, so the order of these calls is the stored
// layout. Moving a call changes the format.
template <typename Kind> void ShapeModule::transfer(Kind& kind) {
    kind.setVersion(kShapeTransferVersion);
    transferBase(kind);
    kind.transfer(shapeType, "shapeType");
    kind.transfer(radius, "radius");
    kind.transfer(angle, "angle");
    kind.transfer(length, "length");
    kind.transfer(boxSize.x, "boxSizeX");
    kind.transfer(boxSize.y, "boxSizeY");
    kind.transfer(boxSize.z, "boxSizeZ");
    kind.transfer(meshEmitMode, "meshEmitMode");
    transferObjectReferenceField(kind, mesh, "mesh", "ObjectReference<Mesh>", 0);
    kind.transfer(randomDirection, "randomDirection");
    kind.align();
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // The first stored form had no switch: its cones always spread their directions at random.
        if (kind.isVersion(1) && shapeType == kShapeCone) {
            randomDirection = true;
        }
    }
}

// The template body is visible only in this source file, so a further transfer kind needs its own
// line here.
template void ShapeModule::transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void ShapeModule::transfer<StreamReader>(StreamReader&);
template void ShapeModule::transfer<SwappedStreamReader>(SwappedStreamReader&);
template void ShapeModule::transfer<StreamWriter>(StreamWriter&);
template void ShapeModule::transfer<ConvertingReader>(ConvertingReader&);
template void ShapeModule::transfer<ReferenceRemapper>(ReferenceRemapper&);

} // namespace vireo

// What leaves a cloth: the publication into the user's receive buffers, the state stream 'CLTS' with its
// attachment shape list, and the ray and box queries over the published primitives.
#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/cloth/ParticleContacts.h"
#include "physics-sdk/foundation/CookedStreamFormat.h"
#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsStream.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// The values of one particle in the state stream.
constexpr uint32_t kStateValuesPerParticle = 31;
// The particle flags a stored particle may carry; a pin has no timer in the stream, so it is dropped.
constexpr uint32_t kStateStoredFlags = kParticleHeld | kParticleHeldRigidly | kParticleInContact |
                                       kParticleTearPreferred | kParticleSlow | kParticleTearable |
                                       kParticleHoldTearable | kParticleNoBending | kParticleRemoved |
                                       kParticleSplitFailed | kParticleYielding;
// Start value for the nearest-hit search in raycast; it is close to the top of the float range, so
// any ordinary squared distance compares below it.
constexpr float kQueryFarAway = 3.0e38f;
// Stored vectors and inverse masses beyond this size describe no cloth a scene can step (their squares
// and corrections leave the float range within a few steps), so a stream carrying them is refused.
constexpr float kStateLargestValue = 1.0e6f;
// A stored inverse mass other than 0 below this (a particle of more than a million units of mass) is
// refused too: the solver divides by sums of inverse masses.
constexpr float kStateSmallestInverseMass = 1.0e-6f;

// Writes entry i at i * stride bytes from base. The memcpy means the caller's buffer needs no
// particular alignment. With sixteenBit only the low 16 bits are kept, so 65535 is the largest
// index that arrives unchanged; 65537 would be written as 1.
void outputWriteIndex(void* base, uint32_t stride, uint32_t i, uint32_t value, bool sixteenBit) {
    uint8_t* at = static_cast<uint8_t*>(base) + size_t(i) * stride;
    if (sixteenBit) {
        const uint16_t v = uint16_t(value);
        std::memcpy(at, &v, 2);
    } else {
        std::memcpy(at, &value, 4);
    }
}

// The stride counts bytes, not floats, so a caller can interleave other data; the bytes between
// two vectors are left as they were.
void outputWriteVector(float* base, uint32_t stride, uint32_t i, const Vector3& v) {
    std::memcpy(reinterpret_cast<uint8_t*>(base) + size_t(i) * stride, &v, sizeof(Vector3));
}

// Hands the pending records over and empties the list in every case, even without a buffer.
// Records beyond maxRecords are not kept for the next publication: with 5 pending and room for 3,
// the count out is 3 and all 5 are gone. Without a buffer recordCountOut is not touched.
uint32_t outputWriteSplits(const ClothSplitRecordBuffer& buffer, ClothArray<ClothSplitRecord>& records) {
    uint32_t written = 0;
    if (buffer.records != nullptr) {
        for (; written < records.size() && written < buffer.maxRecords; ++written) {
            std::memcpy(reinterpret_cast<uint8_t*>(buffer.records) +
                            size_t(written) * sizeof(ClothSplitRecord),
                        &records[written], sizeof(ClothSplitRecord));
        }
        *buffer.recordCountOut = written;
    }
    records.clear();
    return written;
}

void stateWriteVector(const Vector3& v, PhysicsStream& stream) {
    stream.storeFloat(v.x).storeFloat(v.y).storeFloat(v.z);
}

// One stored particle read in the stream's order (held shape reference in the return value).
uint32_t stateReadParticle(ClothParticle& p, bool swap, PhysicsStream& stream) {
    // Reads x, y, z in the order stateWriteVector stores them. The sequence of calls below has to
    // mirror saveState value for value, because the stream holds no field names.
    auto vector = [&](Vector3& v) {
        v.x = readCookedF32(swap, stream);
        v.y = readCookedF32(swap, stream);
        v.z = readCookedF32(swap, stream);
    };
    vector(p.position);
    p.inverseMass = readCookedF32(swap, stream);
    vector(p.predictedPosition);
    // saveState stores a 0 in this place; the word is consumed only to stay aligned with the next
    // value. loadState fills reserved12 from the live particle instead.
    readCookedU32(swap, stream);
    vector(p.velocity);
    p.contactPlaneOffset = readCookedF32(swap, stream);
    vector(p.attachPosition);
    p.flags = readCookedU32(swap, stream);
    vector(p.contactNormal);
    vector(p.impulse);
    const uint32_t reference = readCookedU32(swap, stream);
    vector(p.normal);
    p.reserved108 = readCookedU32(swap, stream);
    vector(p.restPosition);
    p.reserved124 = readCookedU32(swap, stream);
    // A pointer cannot come from a stream. The returned reference is resolved by loadState once
    // the whole stream has been accepted.
    p.heldShape = nullptr;
    return reference;
}

bool stateValueIsSound(float value) {
    return value >= -kStateLargestValue && value <= kStateLargestValue;
}

// Every value finite and within kStateLargestValue (a NaN fails both comparisons); the inverse mass 0 or
// at least kStateSmallestInverseMass.
bool stateParticleIsSound(const ClothParticle& p) {
    const Vector3* vectors[] = {&p.position,      &p.predictedPosition, &p.velocity, &p.attachPosition,
                                &p.contactNormal, &p.impulse,           &p.normal,   &p.restPosition};
    // Infinities fail the range test as well as NaN, so one bad component in any of the eight
    // vectors rejects the particle.
    for (const Vector3* v : vectors) {
        if (!stateValueIsSound(v->x) || !stateValueIsSound(v->y) || !stateValueIsSound(v->z)) {
            return false;
        }
    }
    return stateValueIsSound(p.inverseMass) &&
           (p.inverseMass == 0.0f || p.inverseMass >= kStateSmallestInverseMass) &&
           stateValueIsSound(p.contactPlaneOffset);
}

} // namespace

// ---- publication ----

void CoreCloth::snapHeldParticles() {
    for (ClothParticle& p : particles) {
        // Both flags are masked but only kParticleHeld may remain: a particle that is also in
        // contact has heldShape set too, yet it is not moved to an attach point.
        if ((p.flags & (kParticleHeld | kParticleInContact)) == kParticleHeld && p.heldShape != nullptr) {
            p.position = clothTransform(*p.heldShape->getGlobalPose(), p.attachPosition);
        }
    }
}

// Copies the results of a step into whichever receive buffers the user supplied; a null buffer
// skips its section. The dirty flags are zeroed before the pending test, so a call with nothing
// new reports 0 rather than the flags of the previous publication.
void CoreCloth::publishResults() {
    lastPublishedCount = publishedCount;
    const ClothReceiveBuffers& r = receiveBuffers;
    uint32_t dirty = 0;
    if (r.dirtyFlagsOut != nullptr) {
        *r.dirtyFlagsOut = 0;
    }
    if (resultsPending == 0) {
        return;
    }
    publishedBounds = bounds;
    const bool sixteenBit = (r.flags & kReceiveSixteenBitIndices) != 0;
    if (r.indices != nullptr) {
        const uint32_t n = publishedIndices.size() < r.maxIndices ? publishedIndices.size() : r.maxIndices;
        for (uint32_t i = 0; i < n; ++i) {
            outputWriteIndex(r.indices, r.indexStride, i, publishedIndices[i], sixteenBit);
        }
        // The indices are copied on every publication but reported dirty only after a change. The
        // change mark is consumed only when a buffer took the data, so without an index buffer it
        // waits for a later publication.
        dirty |= indicesChanged != 0 ? kClothDirtyIndices : 0;
        indicesChanged = 0;
        *r.indexCountOut = n;
    }
    // Vertices go out in the user's numbering: externalToInternal gives the particle behind each
    // user vertex, and its size is the number of user vertices.
    const uint32_t vertices =
        externalToInternal.size() < r.maxVertices ? externalToInternal.size() : r.maxVertices;
    if (r.positions != nullptr) {
        // Has to run before the copy, so that held vertices are written where their shape's
        // current pose puts them. It changes the particles themselves, not just the output.
        snapHeldParticles();
        publishedCount = vertices;
        for (uint32_t i = 0; i < vertices; ++i) {
            outputWriteVector(r.positions, r.positionStride, i, particles[externalToInternal[i]].position);
        }
        *r.vertexCountOut = vertices;
        dirty |= kClothDirtyPositions;
    }
    if (r.normals != nullptr) {
        publishedCount = vertices;
        for (uint32_t i = 0; i < vertices; ++i) {
            outputWriteVector(r.normals, r.normalStride, i, particles[externalToInternal[i]].normal);
        }
        *r.vertexCountOut = vertices;
        dirty |= kClothDirtyNormals;
    }
    if (r.parentIndices != nullptr) {
        const uint32_t n =
            parentIndices.size() < r.maxParentIndices ? parentIndices.size() : r.maxParentIndices;
        for (uint32_t i = 0; i < n; ++i) {
            outputWriteIndex(r.parentIndices, r.parentIndexStride, i, parentIndices[i], sixteenBit);
        }
        *r.parentIndexCountOut = n;
        dirty |= parentsChanged != 0 ? kClothDirtyParents : 0;
        parentsChanged = 0;
    }
    // Only the split list belonging to this kind of cloth is written and emptied.
    if (kind == kClothKindSoftBody) {
        outputWriteSplits(softBodySplitBuffer, softBodySplitRecords);
    } else {
        outputWriteSplits(clothSplitBuffer, clothSplitRecords);
    }
    if (r.dirtyFlagsOut != nullptr) {
        *r.dirtyFlagsOut = dirty;
    }
    resultsPending = 0;
}

// ---- the broad-phase proxy ----

void CoreCloth::createBroadphaseProxy() {
    // A proxy is made once, and only for a box with some extent. clothBoxIsEmpty needs all three
    // axes to be without extent, so a perfectly flat cloth still gets its proxy.
    SceneCore* scene = getScene();
    if (scene == nullptr || broadphaseProxy != nullptr || clothBoxIsEmpty(publishedBounds)) {
        return;
    }
    broadphaseProxy = scene->createBoundsHandle(this, publishedBounds, false);
}

void CoreCloth::updateBroadphaseProxy() {
    if (broadphaseProxy == nullptr) {
        return;
    }
    // An emptied box gives up the proxy. It does not come back by itself when the box grows again,
    // since this method returns early without a proxy; createBroadphaseProxy has to be called.
    if (clothBoxIsEmpty(publishedBounds)) {
        releaseBroadphaseProxy();
        return;
    }
    getScene()->setBoundsHandleBox(broadphaseProxy, publishedBounds);
}

void CoreCloth::releaseBroadphaseProxy() {
    if (broadphaseProxy != nullptr && getScene() != nullptr) {
        getScene()->releaseBoundsHandle(broadphaseProxy);
    }
    // Cleared even when there is no scene to return the handle to, so a later create starts from
    // null and a repeated release does nothing.
    broadphaseProxy = nullptr;
}

// ---- the state stream ----

void CoreCloth::saveState(PhysicsStream& stream) const {
    // A tearable or empty cloth writes nothing at all, not even the header. loadState refuses the
    // same cloths before it reads, so the stream position stays in step on both sides.
    if ((flags & kClothTearable) != 0 || particles.empty()) {
        return;
    }
    writeCookedHeader('C', 'L', 'T', 'S', kClothStateVersion, false, stream);
    stream.storeDword(particles.size());
    for (const ClothParticle& original : particles) {
        // The flags are edited on a copy, so saving leaves the live particles as they are.
        ClothParticle p = original;
        uint32_t reference = 0;
        // For a particle in contact, heldShape is not a lasting attachment. Both flags are dropped
        // and the reference stays 0, so the particle is loaded free.
        if (p.heldShape != nullptr && (p.flags & kParticleInContact) != 0) {
            p.flags &= ~(kParticleInContact | kParticleHeld);
        } else if (p.heldShape != nullptr) {
            // The reference is the position in attachmentShapes plus 1, which leaves 0 for no
            // shape: a shape at index 2 is stored as 3. The list must be filled beforehand, for
            // instance by collectAttachmentShapes; a held particle whose shape is not listed is
            // stored as not held.
            for (uint32_t i = 0; i < attachmentShapes.size(); ++i) {
                if (attachmentShapes[i] == p.heldShape) {
                    reference = i + 1;
                    break;
                }
            }
            if (reference == 0) {
                p.flags &= ~kParticleHeld;
            }
        }
        stateWriteVector(p.position, stream);
        stream.storeFloat(p.inverseMass);
        stateWriteVector(p.predictedPosition, stream);
        stream.storeDword(0);
        stateWriteVector(p.velocity, stream);
        stream.storeFloat(p.contactPlaneOffset);
        stateWriteVector(p.attachPosition, stream);
        stream.storeDword(p.flags);
        stateWriteVector(p.contactNormal, stream);
        stateWriteVector(p.impulse, stream);
        stream.storeDword(reference);
        stateWriteVector(p.normal, stream);
        stream.storeDword(p.reserved108);
        stateWriteVector(p.restPosition, stream);
        stream.storeDword(p.reserved124);
    }
}

// Replaces the particles by those of a stream from saveState. The attachment shapes must already
// be set, in the order they had when saving, because references are positions in that list.
// Everything is parsed and checked in a separate array first, so a refused stream leaves the cloth
// unchanged.
bool CoreCloth::loadState(PhysicsStream& stream) {
    if ((flags & kClothTearable) != 0 || particles.empty()) {
        return false;
    }
    auto refuse = [](const char* why) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "cloth state stream: %s", why);
        return false;
    };
    uint32_t version = 0;
    bool swap = false;
    if (!readCookedHeader('C', 'L', 'T', 'S', version, swap, stream) || stream.readFailed()) {
        return refuse("no CLTS header");
    }
    if (version != kClothStateVersion) {
        return refuse("an unknown version");
    }
    const uint32_t count = readCookedU32(swap, stream);
    if (stream.readFailed() || count != particles.size()) {
        return refuse("a particle count of another cloth");
    }
    // Each particle takes 31 values of 4 bytes, 124 in all, so 1000 particles need 124000 bytes.
    // The product is formed in 64 bits so that a large count cannot wrap, and the test comes
    // before the arrays are allocated.
    if (stream.bytesLeft() < uint64_t(count) * kStateValuesPerParticle * 4) {
        return refuse("cut short");
    }
    ClothArray<ClothParticle> loaded;
    ClothArray<uint32_t> references;
    if (!loaded.resize(count, ClothParticle{}) || !references.resize(count, 0)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        ClothParticle& p = loaded[i];
        p.reserved12 = particles[i].reserved12;
        references[i] = stateReadParticle(p, swap, stream);
        if (stream.readFailed()) {
            return refuse("cut short");
        }
        // kParticlePinned is tolerated here although it is not a stored flag, since saveState
        // writes a pinned particle's flags as they stand; the bit is stripped below.
        if ((p.flags & ~(kStateStoredFlags | kParticlePinned)) != 0) {
            return refuse("particle flags that no particle carries");
        }
        if (!stateParticleIsSound(p)) {
            return refuse("a value that is not a finite number of a sound size");
        }
        // A pin's timer is not stored: the particle comes back unpinned.
        p.flags &= ~kParticlePinned;
        // A reference beyond the list frees the particle instead of failing the load. With 2
        // shapes set, reference 2 means index 1 and reference 3 is dropped.
        if (references[i] == 0 || references[i] > attachmentShapes.size()) {
            references[i] = 0;
            p.flags &= ~kParticleHeld;
        }
    }
    loaded.swapWith(particles);
    // The pins of the live cloth stay in force, so their particles get the flag back. This
    // precedes the attachment loop, which saves and restores whole flag words and so carries the
    // bit along.
    for (const ClothPin& pin : pins) {
        particles[pin.particle].flags |= kParticlePinned;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (references[i] == 0) {
            continue;
        }
        ClothParticle& p = particles[i];
        const uint32_t stored = p.flags;
        uint32_t holdFlags = 0;
        if ((stored & kParticleHeld) != 0) {
            // The rigid flag and the two-way option are opposites: a held particle without
            // kParticleHeldRigidly is attached again as two-way.
            holdFlags |= (stored & kParticleHeldRigidly) == 0 ? kClothHoldTwoWay : 0;
            holdFlags |= (stored & kParticleHoldTearable) != 0 ? kClothHoldBreakable : 0;
        }
        // The held flag is off only during the attach call. The stored flags are put back
        // afterwards, so the stream and not the call decides the final flag word.
        p.flags &= ~kParticleHeld;
        attachParticleToShapeAt(i, attachmentShapes[references[i] - 1], p.attachPosition, holdFlags);
        p.flags = stored;
    }
    recomputeBounds(0.0f);
    // Copied at once, so that updateBroadphaseProxy works with the loaded positions without
    // waiting for a publication.
    publishedBounds = bounds;
    return true;
}

// Rebuilds the list from the particles that are truly attached, contacts excluded. Each shape
// appears once, in the order of the first particle holding it, together with that particle's whole
// flag word; flags of later particles on the same shape are not merged in.
uint32_t CoreCloth::collectAttachmentShapes() {
    attachmentShapes.clear();
    attachmentShapeFlags.clear();
    for (const ClothParticle& p : particles) {
        if ((p.flags & (kParticleHeld | kParticleInContact)) != kParticleHeld || p.heldShape == nullptr) {
            continue;
        }
        bool listed = false;
        for (ShapeCore* s : attachmentShapes) {
            listed = listed || s == p.heldShape;
        }
        if (!listed) {
            attachmentShapes.pushBack(p.heldShape);
            attachmentShapeFlags.pushBack(p.flags);
        }
    }
    return attachmentShapes.size();
}

// A null array just empties the list, whatever the count. The flags entry is 0 for each shape, as
// no particle has been looked at, and it keeps both lists the same length.
void CoreCloth::setAttachmentShapes(ShapeCore* const* shapes, uint32_t count) {
    attachmentShapes.clear();
    attachmentShapeFlags.clear();
    for (uint32_t i = 0; shapes != nullptr && i < count; ++i) {
        attachmentShapes.pushBack(shapes[i]);
        attachmentShapeFlags.pushBack(0);
    }
}

// The output arrays are optional and must have room for as many entries as collectAttachmentShapes
// returned. An empty list gives null and writes nothing. The returned address is the list's own
// storage, so it holds only until the list changes.
const void* CoreCloth::getAttachmentShapes(ShapeCore** shapesOut, uint32_t* flagsOut) const {
    if (attachmentShapes.empty()) {
        return nullptr;
    }
    for (uint32_t i = 0; i < attachmentShapes.size(); ++i) {
        if (shapesOut != nullptr) {
            shapesOut[i] = attachmentShapes[i];
        }
        if (flagsOut != nullptr) {
            flagsOut[i] = attachmentShapeFlags[i];
        }
    }
    return attachmentShapes.data();
}

// ---- queries ----

bool CoreCloth::raycast(const Vector3& origin, const Vector3& direction, Vector3& hitPoint,
                        uint32_t& vertex) const {
    if (kind != kClothKindCloth && kind != kClothKindSoftBody) {
        return false;
    }
    Vector3 entry;
    float t;
    // Rejects rays that miss the whole cloth before any triangle is tested; entry and t are not
    // used further.
    if (!rayBoxSlabs(origin, direction, bounds, entry, t)) {
        return false;
    }
    float best = kQueryFarAway;
    bool found = false;
    // A cloth primitive is one triangle; a soft body primitive is a tetrahedron with 4 corners,
    // tested as 4 triangular faces.
    const uint32_t corners = kind == kClothKindCloth ? 3 : 4;
    const uint32_t primitives = kind == kClothKindCloth ? triangleCount : tetrahedronCount;
    const uint32_t faces = kind == kClothKindCloth ? 1 : 4;
    for (uint32_t prim = 0; prim < primitives; ++prim) {
        for (uint32_t f = 0; f < faces; ++f) {
            uint32_t user[3];
            for (uint32_t k = 0; k < 3; ++k) {
                const uint32_t corner = kind == kClothKindCloth ? k : kTetraFaceCorners[f][k];
                // For tetrahedron 5 and face corner 2 this reads entry 4 * 5 + 2 = 22. The values
                // are user vertex numbers, which is why the particles are reached through
                // externalToInternal and why the vertex handed back is in the user's numbering.
                user[k] = publishedIndices[corners * prim + corner];
            }
            const Vector3& a = particles[externalToInternal[user[0]]].position;
            const Vector3& b = particles[externalToInternal[user[1]]].position;
            const Vector3& c = particles[externalToInternal[user[2]]].position;
            Vector3 h;
            float s;
            if (!segmentTriangleCrossing(origin, direction, a, b, c, h, s)) {
                continue;
            }
            const float da = clothLengthSq(clothSub(h, a));
            const float db = clothLengthSq(clothSub(h, b));
            const float dc = clothLengthSq(clothSub(h, c));
            // Picks the corner closest to the hit. With squared distances 1, 4 and 9 it is
            // user[0]; on a tie the later of the tied corners wins.
            const uint32_t nearest = (db > da && dc > da) ? user[0] : (dc > db ? user[1] : user[2]);
            const float distance = clothLengthSq(clothSub(h, origin));
            // Squared distances order the same way as distances, so no root is needed. At equal
            // distance the earlier face is kept, and hitPoint and vertex stay untouched when
            // nothing is hit.
            if (distance < best) {
                best = distance;
                vertex = nearest;
                hitPoint = h;
                found = true;
            }
        }
    }
    return found;
}

// Lists the primitives whose own bounding box overlaps the given box, so a slanted triangle may be
// reported without touching it. The list points into boxQueryResult and is valid only until the
// next call. Kinds other than cloth and soft body give an empty result.
bool CoreCloth::primitivesInBox(const MinMaxBox& box, uint32_t& count, const uint32_t*& list) {
    boxQueryResult.clear();
    const uint32_t corners = kind == kClothKindCloth ? 3 : 4;
    const uint32_t primitives =
        kind == kClothKindCloth ? triangleCount : (kind == kClothKindSoftBody ? tetrahedronCount : 0);
    for (uint32_t prim = 0; prim < primitives; ++prim) {
        MinMaxBox b;
        b.clearToEmpty();
        for (uint32_t k = 0; k < corners; ++k) {
            // primitiveIndices address particles directly, unlike the publishedIndices used by
            // raycast, so no mapping is applied here.
            b.includePoint(particles[primitiveIndices[corners * prim + k]].position);
        }
        if (MinMaxBox::overlaps(b, box)) {
            boxQueryResult.pushBack(prim);
        }
    }
    count = boxQueryResult.size();
    list = boxQueryResult.data();
    return count != 0;
}

} // namespace vireo::physicssdk

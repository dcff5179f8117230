// A force field at the remote debugger: the field under its scene with its values, and, in an initial
// report, every shape of its groups with its geometry as one buffer.
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/cooking/ConvexMesh.h"
#include "physics-sdk/objects/ForceField.h"
#include "physics-sdk/objects/ForceFieldShapeGroup.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SceneForceFields.h"
#include "physics-sdk/objects/SdkScene.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

constexpr const char* kFieldDebugClass = "ForceField";
constexpr const char* kFieldShapeDebugClass = "ForceFieldShape";

// Declared in the initial report for the property sent as "flags"; a new field flag needs an entry
// here to be shown by name.
constexpr DebuggerFlagName kFieldFlagNames[] = {
    {kForceFieldFlagSecondAcceleration, "secondKindAcceleration"},
    {kForceFieldFlagThirdAcceleration, "thirdKindAcceleration"},
    {kForceFieldFlagBodyAcceleration, "bodyAcceleration"},
};

// The geometry block of a sphere, box or capsule: its size, kind, world rotation row by row, position and
// the kind's sizes. False for another kind (no block is sent).
struct FieldShapeBlock {
    // Sized for the largest case, a box: 2 header words, 12 floats of pose and 3 sizes make 17. A
    // kind with more sizes needs this array, sizes and floats enlarged together.
    uint32_t words[17];
    // The bytes in use, not the capacity; words[0] holds the same number.
    uint32_t size;
};

bool fieldShapeBlock(const VolumeShape& volume, FieldShapeBlock& out) {
    float sizes[3] = {0.0f, 0.0f, 0.0f};
    uint32_t sizeCount;
    switch (volume.getKind()) {
    case kVolumeKindSphere:
        sizes[0] = static_cast<const VolumeSphere&>(volume).radius;
        sizeCount = 1;
        break;
    case kVolumeKindBox: {
        const Vector3& half = static_cast<const VolumeBox&>(volume).dimensions;
        sizes[0] = half.x;
        sizes[1] = half.y;
        sizes[2] = half.z;
        sizeCount = 3;
        break;
    }
    case kVolumeKindCapsule:
        sizes[0] = static_cast<const VolumeCapsule&>(volume).radius;
        sizes[1] = static_cast<const VolumeCapsule&>(volume).height;
        sizeCount = 2;
        break;
    // False is no error: the caller tries the convex form next, and a kind that fits neither is
    // announced without geometry.
    default:
        return false;
    }
    Matrix3x4 world;
    volume.getWorldPose(world);
    float floats[15];
    // The rotation fills floats 0 to 8, so the position starts at 9 and the kind's sizes at 12.
    std::memcpy(floats, world.rotation.m, sizeof(world.rotation.m));
    floats[9] = world.translation.x;
    floats[10] = world.translation.y;
    floats[11] = world.translation.z;
    for (uint32_t i = 0; i < sizeCount; ++i) {
        floats[12 + i] = sizes[i];
    }
    const uint32_t floatCount = 12 + sizeCount;
    // The two header words take 8 bytes. A sphere has 13 floats and gives 60 bytes, a capsule 14
    // and 64, a box 15 and 68, which fills words completely.
    out.size = 8 + 4 * floatCount;
    out.words[0] = out.size;
    out.words[1] = volume.getKind();
    std::memcpy(&out.words[2], floats, 4 * floatCount);
    return true;
}

// A convex volume's block: its size, kind, then for every face of the hull and every edge of the face (from
// corner k - 1 to corner k, the last edge closing the face) the two end points in the world. Sent and
// freed here; nothing when memory fails.
void fieldSendConvexBlock(RemoteDebuggerLink& link, const VolumeConvex& volume, const void* identity) {
    if (volume.mesh == nullptr) {
        return;
    }
    const ConvexHullData& hull = volume.mesh->hull;
    uint32_t edges = 0;
    // A first pass counts the edges so that the block can be allocated once at its exact size.
    for (uint32_t f = 0; f < hull.polygonCount; ++f) {
        edges += hull.polygons[f].vertexCount;
    }
    // Each edge takes two points of three floats, 24 bytes. A cube has 6 faces of 4 corners, so 24
    // edges and 584 bytes; each of its 12 edges is written twice, once for either face that shares
    // it. A hull without faces gives the 8-byte header alone.
    const uint32_t size = 8 + 24 * edges;
    auto* words = static_cast<uint32_t*>(physicsAllocate(size, kPhysicsTagForceFieldScratch));
    if (words == nullptr) {
        return;
    }
    words[0] = size;
    words[1] = kVolumeKindConvex;
    Matrix3x4 world;
    volume.getWorldPose(world);
    auto* out = reinterpret_cast<float*>(words + 2);
    for (uint32_t f = 0; f < hull.polygonCount; ++f) {
        const HullPolygon& face = hull.polygons[f];
        for (uint32_t k = 0; k < face.vertexCount; ++k) {
            // Adding vertexCount before subtracting 1 keeps the unsigned index from wrapping at k
            // = 0. With 4 corners, k = 0 gives (0 + 4 - 1) % 4 = 3, so the closing edge from
            // corner 3 to corner 0 is written first, then 0 to 1 and so on.
            const uint32_t from = face.corners[(k + face.vertexCount - 1) % face.vertexCount];
            const uint32_t to = face.corners[k];
            Vector3 a;
            Vector3 b;
            world.transformPointInto(hull.vertices[from], a);
            world.transformPointInto(hull.vertices[to], b);
            const float pair[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
            // These loops must visit exactly the edges counted above, since nothing here checks
            // the end of the block.
            std::memcpy(out, pair, sizeof(pair));
            out += 6;
        }
    }
    // No length is passed, so the block carries its own in the first word. It is freed right
    // after, so the link must be done with the memory when the call returns.
    link.sendBuffer(words, identity, true, "geometry", kFieldDebugGroupObject);
    physicsFree(words);
}

void fieldSendInteger(RemoteDebuggerLink& link, uint32_t value, const void* identity, bool initial,
                      const char* name) {
    // The link takes a pointer to a signed word, so the value is copied into a local one first; a
    // mask word of 0xFFFFFFFF goes out as -1.
    const int32_t word = static_cast<int32_t>(value);
    link.sendInteger(&word, identity, initial, name, kFieldDebugGroupValues);
}

} // namespace

// Later reports send only the values, under the same property names as the initial one, so the
// initial report has to come first: it creates the object those values belong to.
void PhysicsForceField::reportToDebugger(bool initial) {
    RemoteDebuggerLink& link = *objectDebuggerLink();
    if (!link.isConnected()) {
        return;
    }
    const void* sceneKey = scene->getSdkScene();
    if (initial) {
        link.createObject(this, kFieldDebugTypeCode, kFieldDebugClass, kFieldDebugGroupObject);
        link.attachObject(static_cast<const char*>(sceneKey) + 2, this, kFieldDebugGroupObject);
        link.declareFlagNames("flags", this, kFieldFlagNames,
                              sizeof(kFieldFlagNames) / sizeof(kFieldFlagNames[0]), kFieldDebugGroupObject);
    }
    link.sendString(getName(), this, initial, "name", kFieldDebugGroupValues);
    Matrix3x4 world;
    // "pose" is the world pose, with the actor's already applied; the field's own pose relative to
    // the actor goes out as "localPose", and only while there is an actor.
    worldPose(world);
    link.sendPose(&world, this, initial, "pose", kFieldDebugGroupPose);
    if (actor != nullptr) {
        link.sendObjectRef(actor, this, initial, "actor", kFieldDebugGroupValues);
        link.sendPose(&pose, this, initial, "localPose", kFieldDebugGroupValues);
    }
    fieldSendInteger(link, flags, this, initial, "flags");
    // Indexed by category, so the order must follow the category constants: entry 3 is the one for
    // rigid bodies.
    static const char* const kKindNames[kForceFieldCategoryCount] = {"firstKind", "secondKind", "thirdKind",
                                                                     "bodyKind"};
    for (uint32_t category = 0; category < kForceFieldCategoryCount; ++category) {
        fieldSendInteger(link, interactionKinds[category], this, initial, kKindNames[category]);
    }
    fieldSendInteger(link, collisionGroup, this, initial, "collisionGroup");
    static const char* const kMaskNames[4] = {"groupsMask0", "groupsMask1", "groupsMask2", "groupsMask3"};
    for (int i = 0; i < 4; ++i) {
        fieldSendInteger(link, filterMask[i], this, initial, kMaskNames[i]);
    }
    fieldSendInteger(link, shapeGroups.size(), this, initial, "groupCount");
    // Shapes and their geometry go out only with an initial report; a shape that changes later is
    // not sent again by a plain value report.
    if (!initial) {
        return;
    }
    for (uint32_t g = 0; g < shapeGroups.size(); ++g) {
        ForceFieldShapeGroup& group = *getShapeGroup(g);
        for (uint32_t s = 0; s < group.getShapeCount(); ++s) {
            const VolumeShape& volume = *group.volumeAt(s);
            // The address of the shape's user interface is its key at the debugger.
            // withdrawGroupShapes removes by the same address, so the two must stay in step. The
            // cast is needed because userInterface is called on a non-const volume.
            const void* identity = &const_cast<VolumeShape&>(volume).userInterface();
            link.createObject(identity, kFieldDebugTypeCode,
                              volume.getName() != nullptr ? volume.getName() : kFieldShapeDebugClass,
                              kFieldDebugGroupObject);
            link.attachObject(this, identity, kFieldDebugGroupObject);
            link.sendString(volume.getName(), identity, true, "name", kFieldDebugGroupValues);
            fieldSendInteger(link, volume.getKind(), identity, true, "kind");
            fieldSendInteger(link, group.isOwned() ? 1u : 0u, identity, true, "ownedByForceField");
            FieldShapeBlock block;
            // Sphere, box and capsule fit the fixed block on the stack; a convex volume has no
            // fixed size and gets an allocated one.
            if (fieldShapeBlock(volume, block)) {
                link.sendBuffer(block.words, identity, true, "geometry", kFieldDebugGroupObject);
            } else if (volume.getKind() == kVolumeKindConvex) {
                fieldSendConvexBlock(link, static_cast<const VolumeConvex&>(volume), identity);
            }
        }
    }
}

// Tests the connection itself because removeShapeGroup calls it directly. The group's shapes must
// still exist here, as their keys are read from them.
void PhysicsForceField::withdrawGroupShapes(ForceFieldShapeGroup& group) {
    RemoteDebuggerLink& link = *objectDebuggerLink();
    if (!link.isConnected()) {
        return;
    }
    for (uint32_t s = 0; s < group.getShapeCount(); ++s) {
        link.removeObject(&group.volumeAt(s)->userInterface(), kFieldDebugGroupObject);
    }
}

// Must run while shapeGroups is still filled, since the list is the only source of the shapes to
// remove; the destructor therefore calls it first.
void PhysicsForceField::withdrawFromDebugger() {
    RemoteDebuggerLink& link = *objectDebuggerLink();
    if (!link.isConnected()) {
        return;
    }
    for (uint32_t g = 0; g < shapeGroups.size(); ++g) {
        withdrawGroupShapes(*getShapeGroup(g));
    }
    // The shapes were attached beneath the field, so the field is removed after them.
    link.removeObject(this, kFieldDebugGroupObject);
}

} // namespace vireo::physicssdk

// libFuzzer entry point for the stored forms of the 3D rigid body and the box, sphere, capsule and segment
// colliders. The selector's bits 1-3 pick the class; the input is read as its stream (either byte order)
// through a block list with small pages, and the body's and the box's bytes are also read through version
// 1 of their type trees (the body's freeze-rotation boolean, the box's half extents). Whatever the bytes,
// nothing is read outside them, and after the load check every value is one the components can use:
// resistances and sizes finite and not negative, switch bytes 0 or 1, the interpolation and collision
// modes known, the constraints within the six locks, the capsule's axis 0, 1 or 2. The seeds are one object
// of each class, stored in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "physics/PrimitiveColliders.h"
#include "physics/RigidBody.h"
#include "serialize/TypeTree.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace vireo {
namespace {

enum PhysicsFuzzKind : uint8_t {
    kPhysicsFuzzBody,
    kPhysicsFuzzBox,
    kPhysicsFuzzSphere,
    kPhysicsFuzzCapsule,
    kPhysicsFuzzSegment,
    kPhysicsFuzzKinds,
};

const char* const kPhysicsFuzzKindNames[kPhysicsFuzzKinds] = {"body", "box", "sphere", "capsule", "segment"};

std::unique_ptr<Object> physicsFuzzMake(uint8_t kind) {
    switch (kind) {
    case kPhysicsFuzzBody:
        return std::make_unique<RigidBody>(kMemLabelDefault, kCreateRegistered);
    case kPhysicsFuzzBox:
        return std::make_unique<BoxCollider>(kMemLabelDefault, kCreateRegistered);
    case kPhysicsFuzzSphere:
        return std::make_unique<SphereCollider>(kMemLabelDefault, kCreateRegistered);
    case kPhysicsFuzzCapsule:
        return std::make_unique<CapsuleCollider>(kMemLabelDefault, kCreateRegistered);
    default:
        return std::make_unique<SegmentCollider>(kMemLabelDefault, kCreateRegistered);
    }
}

bool physicsFuzzUsable(float value) {
    return std::isfinite(value) && value >= 0.0f;
}

bool physicsFuzzFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The load check, then what it promises.
void physicsFuzzCheck(Object& object, uint8_t kind) {
    object.validate();
    if (kind == kPhysicsFuzzBody) {
        const auto& body = static_cast<const RigidBody&>(object);
        if (!(body.mass > 0.0f) || !std::isfinite(body.mass) || !physicsFuzzUsable(body.linearResistance) ||
            !physicsFuzzUsable(body.angularResistance) || body.gravityEnabled > 1 ||
            body.isKinematicFlag > 1 || body.interpolation > kRigidBodyExtrapolate ||
            body.sweptCollisionMode < kSweptCollisionDiscrete ||
            body.sweptCollisionMode > kSweptCollisionContinuousDynamic ||
            (body.constraints & ~static_cast<int32_t>(kBodyConstraintMask)) != 0) {
            __builtin_trap(); // a body value the actor cannot take
        }
        return;
    }
    const auto& collider = static_cast<const Collider&>(object);
    if (collider.triggerMode > 1 || collider.enabled > 1) {
        __builtin_trap(); // a switch byte other than 0 and 1
    }
    bool usable = true;
    if (kind == kPhysicsFuzzBox) {
        const auto& box = static_cast<const BoxCollider&>(object);
        usable = physicsFuzzUsable(box.size.x) && physicsFuzzUsable(box.size.y) &&
                 physicsFuzzUsable(box.size.z) && physicsFuzzFinite(box.center);
    } else if (kind == kPhysicsFuzzSphere) {
        const auto& sphere = static_cast<const SphereCollider&>(object);
        usable = physicsFuzzUsable(sphere.radius) && physicsFuzzFinite(sphere.center);
    } else if (kind == kPhysicsFuzzCapsule) {
        const auto& capsule = static_cast<const CapsuleCollider&>(object);
        usable = physicsFuzzUsable(capsule.radius) && physicsFuzzUsable(capsule.height) &&
                 physicsFuzzFinite(capsule.center) && capsule.axis >= kCapsuleAxisX &&
                 capsule.axis <= kCapsuleAxisZ;
    } else {
        const auto& segment = static_cast<const SegmentCollider&>(object);
        usable = physicsFuzzUsable(segment.length) && physicsFuzzFinite(segment.center);
    }
    if (!usable) {
        __builtin_trap(); // a size, centre or axis the shape cannot take
    }
}

// The bytes read through version 1 of the class's type tree.
void physicsFuzzReadOlder(uint8_t kind, const uint8_t* data, size_t size) {
    std::unique_ptr<Object> object = physicsFuzzMake(kind);
    object->reset();
    TypeTree tree;
    generateTypeTree(*object, tree, 0);
    tree.version = 1;
    TypeTreeNode* renamed = findTypeTreeNodeByPath(tree, kind == kPhysicsFuzzBody ? "constraints" : "size");
    if (renamed != nullptr) {
        renamed->fieldName = kind == kPhysicsFuzzBody ? "freezeRotation" : "extents";
    }
    DynamicArray<uint8_t> bytes;
    for (size_t i = 0; i < size; ++i) {
        bytes.pushBack(data[i]);
    }
    std::unique_ptr<Object> read = physicsFuzzMake(kind);
    read->reset();
    readObjectConverting(*read, tree, bytes);
    physicsFuzzCheck(*read, kind);
}

void physicsFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (uint8_t kind = 0; kind < kPhysicsFuzzKinds; ++kind) {
        for (uint8_t swapped : {0, 1}) {
            std::unique_ptr<Object> object = physicsFuzzMake(kind);
            object->reset();
            const uint8_t selector = static_cast<uint8_t>(swapped | (kind << 1) | 0x20u);
            const DynamicArray<uint8_t> out =
                fuzzStoredObjectSeed(*object, selector, swapped != 0 ? kTransferSwapBytes : 0);
            char name[32];
            std::snprintf(name, sizeof(name), "%s%s", kPhysicsFuzzKindNames[kind], swapped ? "-swapped" : "");
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::physicsFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 16)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bits 1-3 the class, bits 4-7 the page size.
    const uint8_t kind = static_cast<uint8_t>(((data[0] >> 1) & 7u) % kPhysicsFuzzKinds);
    std::unique_ptr<Object> object = physicsFuzzMake(kind);
    object->reset();
    fuzzReadStoredObject(*object, data, size);
    physicsFuzzCheck(*object, kind);
    if ((kind == kPhysicsFuzzBody || kind == kPhysicsFuzzBox) && (data[0] & 1u) == 0) {
        physicsFuzzReadOlder(kind, data + 1, size - 1);
    }
    return 0;
}

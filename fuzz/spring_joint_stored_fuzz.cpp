// libFuzzer entry point for the stored form of the 3D spring joint. The input is read as its stream
// (bit 0 of the selector: the byte-swapped reader) through a block list with small pages, and the same
// bytes through its type tree (the converting read that finds each field by name). Whatever the bytes,
// nothing is read outside them, and after the load check every stored value is one the joint can hand the
// SDK's distance joint: distances, stiffness and damping finite and not negative, the anchors finite, the
// thresholds not negative and not NaN, switch bytes 0 or 1. The seeds are a spring joint after reset and
// one with a reversed band and its other anchor given, each stored in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "physics/JointKinds.h"
#include "serialize/TypeTree.h"
#include "support/ObjectStreams.h"
#include "support/PackageWriter.h"

#include <cmath>
#include <cstdio>

namespace vireo {
namespace {

void springFuzzRequire(bool condition) {
    if (!condition) {
        __builtin_trap(); // the load check left a value the SDK's distance joint cannot take
    }
}

bool springFuzzUsable(float value) {
    return std::isfinite(value) && value >= 0.0f;
}

bool springFuzzFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The load check, then what it promises.
void springFuzzCheck(SpringJoint& joint) {
    joint.validate();
    springFuzzRequire(springFuzzUsable(joint.minimumDistance) && springFuzzUsable(joint.maximumDistance));
    springFuzzRequire(springFuzzUsable(joint.stiffness) && springFuzzUsable(joint.damping));
    springFuzzRequire(springFuzzFinite(joint.anchor) && springFuzzFinite(joint.otherAnchor) &&
                      springFuzzFinite(joint.axis));
    springFuzzRequire(joint.breakingForce >= 0.0f && joint.breakingTorque >= 0.0f);
    springFuzzRequire(joint.deriveOtherAnchor <= 1 && joint.bodiesCollide <= 1);
    float lower = 0.0f;
    float upper = 0.0f;
    orderSpringBand(joint.minimumDistance, joint.maximumDistance, lower, upper);
    springFuzzRequire(lower <= upper);
}

// The bytes read through the spring joint's type tree.
void springFuzzReadConverting(const uint8_t* data, size_t size) {
    SpringJoint model(kMemLabelDefault, kCreateRegistered);
    TypeTree tree;
    generateTypeTree(model, tree, 0);
    DynamicArray<uint8_t> bytes;
    for (size_t i = 0; i < size; ++i) {
        bytes.pushBack(data[i]);
    }
    SpringJoint read(kMemLabelDefault, kCreateRegistered);
    readObjectConverting(read, tree, bytes);
    springFuzzCheck(read);
}

void springFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (uint8_t variant : {0, 1}) {
        for (uint8_t swapped : {0, 1}) {
            SpringJoint joint(kMemLabelDefault, kCreateRegistered);
            joint.reset();
            if (variant == 1) {
                joint.minimumDistance = 3.0f;
                joint.maximumDistance = 1.0f;
                joint.deriveOtherAnchor = 0;
                joint.otherAnchor = {0.0f, 2.0f, 0.0f};
                joint.breakingForce = 50.0f;
            }
            const uint8_t selector = static_cast<uint8_t>(swapped | 0x20u);
            // The swapped reader's seed is the stream in the other byte order.
            const DynamicArray<uint8_t> out = fuzzStoredSeed(selector, writeObjectData(joint, swapped != 0));
            char name[40];
            std::snprintf(name, sizeof(name), "%s%s", variant == 0 ? "reset" : "reversed-band",
                          swapped ? "-swapped" : "");
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::springFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 16)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bits 4-7 the page size.
    SpringJoint joint(kMemLabelDefault, kCreateRegistered);
    fuzzReadStoredObject(joint, data, size);
    springFuzzCheck(joint);
    if ((data[0] & 1u) == 0) {
        springFuzzReadConverting(data + 1, size - 1);
    }
    return 0;
}

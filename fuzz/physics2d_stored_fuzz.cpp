// libFuzzer entry point for the stored forms of the 2D physics classes that read counts and versions from
// their data: the edge collider's points, the polygon collider's paths, the settings' layer matrix and the
// five joint kinds. The selector's bits 1-3 pick the class; the input is read as its stream (either byte
// order) through a block list with small pages, and a joint's bytes are also read as its older version
// (version 1 of its type tree, which the slider and the wheel upgrade). Whatever the bytes, nothing is read
// or written outside them, no count sizes more than the bytes present could hold (a point takes 8 bytes,
// a path or a layer row 4; each count is bounded by the bytes left when it is read), and after the load
// check the layer matrix has its 32 rows. The seeds are one
// object of each class, stored in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "physics2d/PlanarEdgeCollider.h"
#include "physics2d/PlanarJointKinds.h"
#include "physics2d/PlanarPhysicsConstants.h"
#include "physics2d/PlanarPhysicsSettings.h"
#include "physics2d/PlanarPolygonCollider.h"
#include "serialize/TypeTree.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace vireo {
namespace {

enum Physics2DFuzzKind : uint8_t {
    kPhysics2DFuzzEdge,
    kPhysics2DFuzzPolygon,
    kPhysics2DFuzzSettings,
    kPhysics2DFuzzDistance,
    kPhysics2DFuzzSpring,
    kPhysics2DFuzzHinge,
    kPhysics2DFuzzSlider,
    kPhysics2DFuzzWheel,
    kPhysics2DFuzzKinds,
};

const char* const kPhysics2DFuzzKindNames[kPhysics2DFuzzKinds] = {"edge",   "polygon", "settings", "distance",
                                                                  "spring", "hinge",   "slider",   "wheel"};

std::unique_ptr<Object> physics2DFuzzMake(uint8_t kind) {
    switch (kind) {
    case kPhysics2DFuzzEdge:
        return std::make_unique<PlanarEdgeCollider>(kMemLabelDefault, kCreateRegistered);
    case kPhysics2DFuzzPolygon:
        return std::make_unique<PlanarPolygonCollider>(kMemLabelDefault, kCreateRegistered);
    case kPhysics2DFuzzSettings:
        return std::make_unique<PlanarPhysicsSettings>(kMemLabelDefault, kCreateRegistered);
    case kPhysics2DFuzzDistance:
        return std::make_unique<PlanarDistanceJoint>(kMemLabelDefault, kCreateRegistered);
    case kPhysics2DFuzzSpring:
        return std::make_unique<PlanarSpringJoint>(kMemLabelDefault, kCreateRegistered);
    case kPhysics2DFuzzHinge:
        return std::make_unique<PlanarHingeJoint>(kMemLabelDefault, kCreateRegistered);
    case kPhysics2DFuzzSlider:
        return std::make_unique<PlanarSliderJoint>(kMemLabelDefault, kCreateRegistered);
    default:
        return std::make_unique<PlanarWheelJoint>(kMemLabelDefault, kCreateRegistered);
    }
}

// The counts the object holds against the bytes it was read from.
void physics2DFuzzCheck(Object& object, uint8_t kind, size_t size) {
    if (kind == kPhysics2DFuzzEdge) {
        const auto& edge = static_cast<PlanarEdgeCollider&>(object);
        if (edge.getPoints().size() * 8 > size) {
            __builtin_trap(); // more points than the bytes held
        }
    } else if (kind == kPhysics2DFuzzPolygon) {
        const auto& polygon = static_cast<PlanarPolygonCollider&>(object);
        // Each count is bounded by the bytes left when it is read, so the paths and the points are each
        // within the bytes (together up to twice them: paths past the data read as empty).
        if (polygon.getPaths().getPathCount() * 4 > size || polygon.getTotalPointCount() * 8 > size) {
            __builtin_trap(); // more paths or points than the bytes held
        }
    } else if (kind == kPhysics2DFuzzSettings) {
        auto& settings = static_cast<PlanarPhysicsSettings&>(object);
        settings.checkConsistency();
        if (settings.layerCollisionBits.size() != size_t(kPlanarLayerCount)) {
            __builtin_trap(); // the matrix has its 32 rows after the load check
        }
        volatile bool ignored = settings.getIgnoreLayerCollision(0, kPlanarLayerCount - 1);
        (void)ignored;
    }
    if (kind >= kPhysics2DFuzzDistance) {
        object.validate();
    }
}

// A joint's bytes read through version 1 of its type tree: the older forms the slider and wheel upgrade.
void physics2DFuzzReadOlder(uint8_t kind, const uint8_t* data, size_t size) {
    std::unique_ptr<Object> joint = physics2DFuzzMake(kind);
    TypeTree tree;
    generateTypeTree(*joint, tree, 0);
    tree.version = 1;
    DynamicArray<uint8_t> bytes;
    for (size_t i = 0; i < size; ++i) {
        bytes.pushBack(data[i]);
    }
    std::unique_ptr<Object> read = physics2DFuzzMake(kind);
    readObjectConverting(*read, tree, bytes);
    read->validate();
}

void physics2DFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (uint8_t kind = 0; kind < kPhysics2DFuzzKinds; ++kind) {
        for (uint8_t swapped : {0, 1}) {
            std::unique_ptr<Object> object = physics2DFuzzMake(kind);
            object->reset();
            if (kind == kPhysics2DFuzzEdge) {
                const Vector2 points[3] = {{-1.0f, 0.5f}, {0.25f, 2.0f}, {3.0f, -1.0f}};
                static_cast<PlanarEdgeCollider&>(*object).setPoints(points, 3);
            } else if (kind == kPhysics2DFuzzPolygon) {
                static_cast<PlanarPolygonCollider&>(*object).createPrimitive(5, {1.0f, 1.0f}, {0.0f, 0.0f});
            } else if (kind == kPhysics2DFuzzSettings) {
                static_cast<PlanarPhysicsSettings&>(*object).checkConsistency();
            }
            const uint8_t selector = static_cast<uint8_t>(swapped | (kind << 1) | 0x20u);
            const DynamicArray<uint8_t> out =
                fuzzStoredObjectSeed(*object, selector, swapped != 0 ? kTransferSwapBytes : 0);
            char name[32];
            std::snprintf(name, sizeof(name), "%s%s", kPhysics2DFuzzKindNames[kind],
                          swapped ? "-swapped" : "");
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::physics2DFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bits 1-3 the class, bits 4-7 the page size.
    const uint8_t kind = static_cast<uint8_t>((data[0] >> 1) & 7u);
    std::unique_ptr<Object> object = physics2DFuzzMake(kind);
    fuzzReadStoredObject(*object, data, size);
    physics2DFuzzCheck(*object, kind, size - 1);
    if (kind >= kPhysics2DFuzzDistance && (data[0] & 1u) == 0) {
        physics2DFuzzReadOlder(kind, data + 1, size - 1);
    }
    return 0;
}

// libFuzzer entry point for the stored forms of the skin-attached cloth and the cloth renderer. The
// selector's bit 1 picks the class; the input is read as its stream (either byte order) through a block
// list with small pages. Whatever the bytes, nothing is read outside them, no coefficient vector is sized
// past what the bytes hold (16 bytes a record), and after the load check every value is one the
// components can use: the two world-motion factors and every coefficient finite, the renderer's
// pause-while-hidden byte 0 or 1. The seeds are one object of each class with a few records, stored in both
// byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "physics/ClothMeshRenderer.h"
#include "physics/SkinAttachedCloth.h"
#include "support/PackageWriter.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace vireo {
namespace {

enum ClothSkinFuzzKind : uint8_t {
    kClothSkinFuzzCloth,
    kClothSkinFuzzRenderer,
    kClothSkinFuzzKinds,
};

const char* const kClothSkinFuzzKindNames[kClothSkinFuzzKinds] = {"skin-attached-cloth", "cloth-renderer"};

std::unique_ptr<Object> clothSkinFuzzMake(uint8_t kind) {
    if (kind == kClothSkinFuzzCloth) {
        return std::make_unique<SkinAttachedCloth>(kMemLabelDefault, kCreateRegistered);
    }
    return std::make_unique<ClothMeshRenderer>(kMemLabelDefault, kCreateRegistered);
}

// The load check, then what it promises.
void clothSkinFuzzCheck(Object& object, uint8_t kind, size_t size) {
    object.validate();
    if (kind == kClothSkinFuzzRenderer) {
        if (static_cast<ClothMeshRenderer&>(object).pauseWhileHidden > 1) {
            __builtin_trap(); // a switch byte other than 0 and 1
        }
        return;
    }
    const auto& cloth = static_cast<const SkinAttachedCloth&>(object);
    if (cloth.vertexCoefficients.size() * kSkinVertexCoefficientsStoredBytes > size) {
        __builtin_trap(); // more records than the bytes could hold
    }
    if (!std::isfinite(cloth.worldMotionVelocityFactor) ||
        !std::isfinite(cloth.worldMotionAccelerationFactor)) {
        __builtin_trap(); // a factor the acceleration cannot take
    }
    for (const SkinVertexCoefficients& record : cloth.vertexCoefficients) {
        if (!record.isFinite()) {
            __builtin_trap(); // a coefficient the SDK would refuse
        }
    }
}

void clothSkinFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (uint8_t kind = 0; kind < kClothSkinFuzzKinds; ++kind) {
        for (uint8_t swapped : {0, 1}) {
            std::unique_ptr<Object> object = clothSkinFuzzMake(kind);
            object->reset();
            if (kind == kClothSkinFuzzCloth) {
                auto& cloth = static_cast<SkinAttachedCloth&>(*object);
                cloth.vertexCoefficients.resize(3);
                cloth.vertexCoefficients[1].first = 0.25f;
            }
            const uint8_t selector = static_cast<uint8_t>(swapped | (kind << 1) | 0x20u);
            const DynamicArray<uint8_t> out =
                fuzzStoredSeed(selector, writeObjectData(*object, swapped != 0));
            char name[48];
            std::snprintf(name, sizeof(name), "%s%s", kClothSkinFuzzKindNames[kind],
                          swapped ? "-swapped" : "");
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::clothSkinFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 16)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bit 1 the class, bits 4-7 the page size.
    const uint8_t kind = static_cast<uint8_t>((data[0] >> 1) & 1u);
    std::unique_ptr<Object> object = clothSkinFuzzMake(kind);
    object->reset();
    fuzzReadStoredObject(*object, data, size);
    clothSkinFuzzCheck(*object, kind, size);
    return 0;
}

// libFuzzer entry point for the stored form of the cloth base alone (the settings both cloth kinds store
// first), read into a cloth kind of this file's that adds nothing to it. The input is read as its stream
// (bit 0 of the selector: the byte-swapped reader) through a block list with small pages, and the same
// bytes through its type tree. Whatever the bytes, nothing is read outside them, and after the load check
// the coefficients lie in 0..1, valueD is finite and not negative, the accelerations are finite and the
// switch bytes are 0 or 1. The seeds are the base after reset and with every setting changed, each stored
// in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "physics/ClothComponent.h"
#include "serialize/TypeTree.h"
#include "support/ObjectStreams.h"
#include "support/PackageWriter.h"

#include <cmath>
#include <cstdio>

namespace vireo {
namespace {

// The base's stored form and nothing else; it never makes a cloth.
class BareClothComponent final : public ClothComponent {
public:
    BareClothComponent() : ClothComponent(kMemLabelDefault, kCreateRegistered) {}
    bool createCloth() override { return false; }
};

void clothBaseFuzzRequire(bool condition) {
    if (!condition) {
        __builtin_trap(); // the load check left a value the setters would not have stored
    }
}

bool clothBaseFuzzUnit(float v) {
    return v >= 0.0f && v <= 1.0f;
}

bool clothBaseFuzzFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void clothBaseFuzzCheck(BareClothComponent& cloth) {
    cloth.validate();
    clothBaseFuzzRequire(clothBaseFuzzUnit(cloth.coefficientA) && clothBaseFuzzUnit(cloth.coefficientB) &&
                         clothBaseFuzzUnit(cloth.coefficientC));
    clothBaseFuzzRequire(std::isfinite(cloth.valueD) && cloth.valueD >= 0.0f);
    clothBaseFuzzRequire(cloth.switchA <= 1 && cloth.switchB <= 1);
    clothBaseFuzzRequire(clothBaseFuzzFinite(cloth.constantAcceleration) &&
                         clothBaseFuzzFinite(cloth.jitterAcceleration));
}

void clothBaseFuzzReadConverting(const uint8_t* data, size_t size) {
    BareClothComponent model;
    TypeTree tree;
    generateTypeTree(model, tree, 0);
    DynamicArray<uint8_t> bytes;
    for (size_t i = 0; i < size; ++i) {
        bytes.pushBack(data[i]);
    }
    BareClothComponent read;
    readObjectConverting(read, tree, bytes);
    clothBaseFuzzCheck(read);
}

void clothBaseFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (uint8_t variant : {0, 1}) {
        for (uint8_t swapped : {0, 1}) {
            BareClothComponent cloth;
            cloth.reset();
            if (variant == 1) {
                cloth.coefficientA = 0.25f;
                cloth.coefficientB = 0.5f;
                cloth.coefficientC = 0.75f;
                cloth.valueD = 3.0f;
                cloth.switchA = 0;
                cloth.switchB = 1;
                cloth.constantAcceleration = {0.0f, -1.0f, 0.0f};
                cloth.jitterAcceleration = {2.0f, 0.0f, 1.0f};
            }
            const uint8_t selector = static_cast<uint8_t>(swapped | 0x10u);
            const DynamicArray<uint8_t> out = fuzzStoredSeed(selector, writeObjectData(cloth, swapped != 0));
            char name[40];
            std::snprintf(name, sizeof(name), "%s%s", variant == 0 ? "reset" : "changed",
                          swapped ? "-swapped" : "");
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::clothBaseFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 12)) {
        return 0;
    }
    BareClothComponent cloth;
    fuzzReadStoredObject(cloth, data, size);
    clothBaseFuzzCheck(cloth);
    if ((data[0] & 1u) == 0) {
        clothBaseFuzzReadConverting(data + 1, size - 1);
    }
    return 0;
}

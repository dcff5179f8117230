// libFuzzer entry point for the stored form of the free cloth. The input is read as its stream (bit 0 of
// the selector: the byte-swapped reader) through a block list with small pages, and the same bytes through
// its type tree (the converting read that finds each field by name). Whatever the bytes, nothing is read
// outside them, the attachment list holds no more elements than the bytes could carry, and after the load
// check every stored value is one the setters could have stored: the unit coefficients in 0..1, the other
// floats finite and not negative, the accelerations finite, switch bytes 0 or 1. The seeds are a free
// cloth after reset and one with every field set and two attachments, each stored in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "physics/FreeCloth.h"
#include "serialize/TypeTree.h"
#include "support/ObjectStreams.h"
#include "support/PackageWriter.h"

#include <cmath>
#include <cstdio>

namespace vireo {
namespace {

void freeClothFuzzRequire(bool condition) {
    if (!condition) {
        __builtin_trap(); // the load check left a value the setters would not have stored
    }
}

bool freeClothFuzzUnit(float v) {
    return v >= 0.0f && v <= 1.0f;
}

bool freeClothFuzzUsable(float v) {
    return std::isfinite(v) && v >= 0.0f;
}

bool freeClothFuzzFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void freeClothFuzzCheck(FreeCloth& cloth, size_t size) {
    freeClothFuzzRequire(cloth.attachments.size() * kClothAttachmentStoredBytes <= size);
    cloth.validate();
    freeClothFuzzRequire(freeClothFuzzUnit(cloth.coefficientA) && freeClothFuzzUnit(cloth.coefficientB) &&
                         freeClothFuzzUnit(cloth.coefficientC) && freeClothFuzzUsable(cloth.valueD));
    freeClothFuzzRequire(cloth.switchA <= 1 && cloth.switchB <= 1);
    freeClothFuzzRequire(freeClothFuzzFinite(cloth.constantAcceleration) &&
                         freeClothFuzzFinite(cloth.jitterAcceleration));
    freeClothFuzzRequire(freeClothFuzzUnit(cloth.coefficientE) && freeClothFuzzUnit(cloth.coefficientI));
    freeClothFuzzRequire(freeClothFuzzUsable(cloth.creationValue) && freeClothFuzzUsable(cloth.amountF) &&
                         freeClothFuzzUsable(cloth.amountG) && freeClothFuzzUsable(cloth.amountH) &&
                         freeClothFuzzUsable(cloth.tearAmount));
    for (const ClothAttachment& attachment : cloth.attachments) {
        freeClothFuzzRequire(attachment.firstFlag <= 1 && attachment.secondFlag <= 1);
    }
}

void freeClothFuzzReadConverting(const uint8_t* data, size_t size) {
    FreeCloth model(kMemLabelDefault, kCreateRegistered);
    TypeTree tree;
    generateTypeTree(model, tree, 0);
    DynamicArray<uint8_t> bytes;
    for (size_t i = 0; i < size; ++i) {
        bytes.pushBack(data[i]);
    }
    FreeCloth read(kMemLabelDefault, kCreateRegistered);
    readObjectConverting(read, tree, bytes);
    freeClothFuzzCheck(read, size);
}

void freeClothFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (uint8_t variant : {0, 1}) {
        for (uint8_t swapped : {0, 1}) {
            FreeCloth cloth(kMemLabelDefault, kCreateRegistered);
            cloth.reset();
            if (variant == 1) {
                cloth.coefficientA = 0.5f;
                cloth.valueD = 2.0f;
                cloth.switchB = 1;
                cloth.jitterAcceleration = {1.0f, 0.0f, 2.0f};
                cloth.tearAmount = 0.5f;
                cloth.amountF = 1.0f;
                cloth.attachments.pushBack({ObjectReference{2}, 1, 0});
                cloth.attachments.pushBack({ObjectReference{4}, 0, 1});
            }
            const uint8_t selector = static_cast<uint8_t>(swapped | 0x20u);
            const DynamicArray<uint8_t> out = fuzzStoredSeed(selector, writeObjectData(cloth, swapped != 0));
            char name[40];
            std::snprintf(name, sizeof(name), "%s%s", variant == 0 ? "reset" : "attached",
                          swapped ? "-swapped" : "");
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::freeClothFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 16)) {
        return 0;
    }
    FreeCloth cloth(kMemLabelDefault, kCreateRegistered);
    fuzzReadStoredObject(cloth, data, size);
    freeClothFuzzCheck(cloth, size);
    if ((data[0] & 1u) == 0) {
        freeClothFuzzReadConverting(data + 1, size - 1);
    }
    return 0;
}

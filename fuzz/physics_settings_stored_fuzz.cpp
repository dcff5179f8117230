// libFuzzer entry point for the stored forms of the 3D physics settings: the physics manager (gravity, the
// default material reference, the five SDK settings, the solver pass count, a flag and the layer matrix
// with its row count) and the physics material asset (its name, frictions, restitution, combine modes and
// friction direction). The selector's bit 1 picks the class; the input is read as its stream (either byte
// order) through a block list with small pages, then through the load check. Whatever the bytes, nothing
// is read or written outside them, the row count sizes nothing (it is bounded by the bytes left when it is
// read), and after the load check the manager has exactly 32 rows and a finite gravity, and the material
// has finite frictions of at least 0, a restitution within 0-1 and combine modes of the SDK's 0-3. The
// seeds are a manager and a material of non-default values, stored in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "physics/PhysicsManager.h"
#include "physics/PhysicsMaterial.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

namespace vireo {
namespace {

enum PhysicsSettingsFuzzKind : uint8_t {
    kPhysicsSettingsFuzzManager,
    kPhysicsSettingsFuzzMaterial,
    kPhysicsSettingsFuzzKinds,
};

const char* const kPhysicsSettingsFuzzKindNames[kPhysicsSettingsFuzzKinds] = {"manager", "material"};

std::unique_ptr<Object> physicsSettingsFuzzMake(uint8_t kind) {
    if (kind == kPhysicsSettingsFuzzManager) {
        return std::make_unique<PhysicsManager>(kMemLabelDefault, kCreateRegistered);
    }
    return std::make_unique<PhysicsMaterial>(kMemLabelDefault, kCreateRegistered);
}

bool physicsSettingsFuzzFriction(float value) {
    return std::isfinite(value) && value >= 0.0f;
}

void physicsSettingsFuzzCheck(Object& object, uint8_t kind) {
    object.validate();
    if (kind == kPhysicsSettingsFuzzManager) {
        auto& manager = static_cast<PhysicsManager&>(object);
        const Vector3& gravity = manager.getGravity();
        if (manager.getLayerCollisionMasks().size() != size_t(kPhysicsLayerCount) ||
            !std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z)) {
            __builtin_trap(); // 32 rows and a finite gravity after the load check
        }
        volatile bool ignored = manager.isLayerCollisionIgnored(kPhysicsLayerCount - 1, 0);
        (void)ignored;
        return;
    }
    auto& material = static_cast<PhysicsMaterial&>(object);
    if (!physicsSettingsFuzzFriction(material.getDynamicFriction()) ||
        !physicsSettingsFuzzFriction(material.getStaticFriction()) ||
        !physicsSettingsFuzzFriction(material.getDynamicFrictionAlongDirection()) ||
        !physicsSettingsFuzzFriction(material.getStaticFrictionAlongDirection()) ||
        !(material.getRestitution() >= 0.0f && material.getRestitution() <= 1.0f) ||
        material.frictionMixMode > 3 || material.restitutionMixMode > 3) {
        __builtin_trap(); // loaded values kept as the setters keep them
    }
}

void physicsSettingsFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (uint8_t kind = 0; kind < kPhysicsSettingsFuzzKinds; ++kind) {
        for (uint8_t swapped : {0, 1}) {
            std::unique_ptr<Object> object = physicsSettingsFuzzMake(kind);
            object->reset();
            if (kind == kPhysicsSettingsFuzzManager) {
                auto& manager = static_cast<PhysicsManager&>(*object);
                manager.gravity = {0.5f, -4.0f, 0.0f};
                manager.setLayerCollisionIgnored(3, 7, true);
            } else {
                auto& material = static_cast<PhysicsMaterial&>(*object);
                material.setName("Seed");
                material.setRestitution(0.5f);
                material.setFrictionMixMode(2);
                material.setFrictionDirection({0.0f, 1.0f, 0.0f});
            }
            const uint8_t selector = static_cast<uint8_t>(swapped | (kind << 1) | 0x20u);
            // Both layouts are 32-bit words throughout (the flag byte with its padding, the name's bytes by
            // fours): the other byte order swaps every word.
            DynamicArray<uint8_t> stream = writeObjectStream(*object, 0);
            if (swapped != 0) {
                for (size_t at = 0; at + 4 <= stream.size(); at += 4) {
                    std::swap(stream[at], stream[at + 3]);
                    std::swap(stream[at + 1], stream[at + 2]);
                }
            }
            const DynamicArray<uint8_t> out = fuzzStoredSeed(selector, stream);
            char name[32];
            std::snprintf(name, sizeof(name), "%s%s", kPhysicsSettingsFuzzKindNames[kind],
                          swapped ? "-swapped" : "");
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::physicsSettingsFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 16)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bit 1 the class, bits 4-7 the page size.
    const uint8_t kind = static_cast<uint8_t>((data[0] >> 1) & 1u);
    std::unique_ptr<Object> object = physicsSettingsFuzzMake(kind);
    fuzzReadStoredObject(*object, data, size);
    physicsSettingsFuzzCheck(*object, kind);
    return 0;
}

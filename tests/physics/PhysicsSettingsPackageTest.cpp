// The physics manager and physics materials stored in a package, in both byte orders, read back by the
// package reader as the loader reads them (read, load check, awake): the sound objects keep their values,
// the damaged ones (a material with a negative friction and a combine mode past the last, a manager with a
// gravity that is not a number and 31 layer rows) are loaded with one error for each damaged value and
// the values kept as the setters keep them, and every material ends with a live SDK material.

#include "physics/PhysicsTestWorld.h"

#include "resources/PackageReader.h"
#include "support/PackageWriter.h"
#include "support/ReportCapture.h"

#include <cmath>
#include <limits>
#include <vector>

namespace vireo {
namespace {

class PhysicsSettingsPackageTest : public PhysicsTestWorld, public testing::WithParamInterface<bool> {
protected:
    // Writes the objects into one package (local ids 1, 2, ...) and reads each back as a new object, through
    // the load check and awake.
    std::vector<Object*> roundTrip(const std::vector<Object*>& objects, bool bigEndian) {
        PackageWriter writer(kPackageNewestFormatVersion, bigEndian);
        for (Object* object : objects) {
            writer.addClassType(*object);
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            writer.addLiveObject(static_cast<int32_t>(i + 1), *objects[i]);
        }
        bytes = writer.write();
        std::vector<const uint8_t*> blocks;
        for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
            blocks.push_back(bytes.data() + at);
        }
        std::vector<Object*> read;
        PackageFile package;
        if (!package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0,
                                String("physics"))) {
            return read;
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            Object* object = nullptr;
            const TypeTree* stored = nullptr;
            bool converted = true;
            package.readObject(static_cast<int32_t>(i + 1), 7000 + 2 * static_cast<int32_t>(i),
                               kCreateRegistered, false, stored, converted, object);
            if (object != nullptr) {
                object->validate();
                object->awake(kAwakeDefault);
            }
            read.push_back(object);
        }
        return read;
    }

    DynamicArray<uint8_t> bytes;
};

TEST_P(PhysicsSettingsPackageTest, DamagedObjectsAreRepairedWithOneErrorEachAndTheOthersLoadAsStored) {
    PhysicsMaterial* ice = makeMaterial("Ice");
    ice->setDynamicFriction(0.05f);
    ice->setRestitutionMixMode(2);
    PhysicsMaterial* damaged = makeMaterial("Damaged");
    damaged->dynamicFriction = -1.0f;
    damaged->frictionMixMode = 4;
    PhysicsMaterial* rock = makeMaterial("Rock");
    rock->setStaticFriction(0.9f);
    PhysicsManager* settings = static_cast<PhysicsManager*>(
        produceObject(PhysicsManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
    settings->reset();
    settings->gravity = {0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f};
    settings->layerCollisionMasks.resize(31, 0);
    settings->layerCollisionMasks[30] = 0x55u;

    ReportCapture reports;
    const std::vector<Object*> read = roundTrip({ice, damaged, rock, settings}, GetParam());
    ASSERT_EQ(read.size(), 4u);
    for (Object* object : read) {
        ASSERT_NE(object, nullptr);
    }
    EXPECT_EQ(reports.count(), 4u) << "a friction, a combine mode, the gravity and the row count";
    for (const char* fragment : {"friction of the physics material 'Damaged'", "friction combine mode",
                                 "gravity is not finite", "holds 31 rows"}) {
        EXPECT_TRUE(reports.contains(fragment)) << fragment;
    }
    auto* iceRead = static_cast<PhysicsMaterial*>(read[0]);
    auto* damagedRead = static_cast<PhysicsMaterial*>(read[1]);
    auto* rockRead = static_cast<PhysicsMaterial*>(read[2]);
    EXPECT_STREQ(iceRead->getName(), "Ice");
    EXPECT_EQ(iceRead->getDynamicFriction(), 0.05f);
    EXPECT_EQ(iceRead->getRestitutionMixMode(), 2u);
    EXPECT_EQ(damagedRead->getDynamicFriction(), 0.0f);
    EXPECT_EQ(damagedRead->frictionMixMode, 0u);
    EXPECT_EQ(rockRead->getStaticFriction(), 0.9f);
    for (PhysicsMaterial* material : {iceRead, damagedRead, rockRead}) {
        ASSERT_NE(material->getSdkMaterial(), nullptr) << material->getName();
        EXPECT_EQ(material->getSdkMaterial()->getDynamicFriction(), material->getDynamicFriction());
    }
    auto* settingsRead = static_cast<PhysicsManager*>(read[3]);
    EXPECT_EQ(settingsRead->getGravity().y, kPhysicsDefaultGravityY);
    ASSERT_EQ(settingsRead->getLayerCollisionMasks().size(), 32u);
    EXPECT_EQ(settingsRead->getLayerCollisionMasks()[30], 0x55u);
    EXPECT_EQ(settingsRead->getLayerCollisionMasks()[31], kPhysicsLayerRowAll);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, PhysicsSettingsPackageTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "BigEndian" : "LittleEndian";
                         });

} // namespace
} // namespace vireo

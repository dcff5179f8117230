// The material descriptor's rules, one row per boundary (non-finite values refused where a range is
// checked), applyDescriptor refusing an invalid one with code 1 and changing nothing, setters passing
// any value unchecked to the core, the debugger and the scene's table, the table matching writeDescriptor
// after every setter, and the debugger mirror of a new material.
#include "support/PhysicsObjectDoubles.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vireo::physicssdk {
namespace {

// Drives one material object at a time and compares the places its values must reach: the core
// double, the debugger link's call list and the scene double's table, where the entry is found by
// the material's index. A table of small edits to a default descriptor feeds both isValid and
// applyDescriptor, so the rule and its enforcement are tested on the same data. The setter tests
// use values the descriptor would refuse, because setters skip those rules. Logs are cleared or
// counted just before each action, since creating the fixture's material already produces traffic.
constexpr float kMaterialNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kMaterialInfinity = std::numeric_limits<float>::infinity();

// One edit to a default descriptor and the verdict expected. The edit is a plain function pointer,
// so the lambdas in the table cannot capture anything.
struct MaterialRow {
    const char* name;
    void (*change)(MaterialDescriptor&);
    bool valid;
};

// Every row starts from a fresh default, so its verdict rests on its own edit. Limits are
// bracketed where they matter: restitution 1 passes and 1.0001 fails, friction mix 3 passes and 4
// fails. The mix mode is bounded only from above, which is why -1 passes.
const MaterialRow kMaterialRows[] = {
    {"Default", [](MaterialDescriptor&) {}, true},
    {"DynamicFriction0", [](MaterialDescriptor& d) { d.dynamicFriction = 0.0f; }, true},
    {"DynamicFrictionNegative", [](MaterialDescriptor& d) { d.dynamicFriction = -0.001f; }, false},
    {"DynamicFrictionNan", [](MaterialDescriptor& d) { d.dynamicFriction = kMaterialNan; }, false},
    {"DynamicFrictionInfinity", [](MaterialDescriptor& d) { d.dynamicFriction = kMaterialInfinity; }, false},
    {"StaticFrictionNegative", [](MaterialDescriptor& d) { d.staticFriction = -1.0f; }, false},
    {"StaticFrictionInfinity", [](MaterialDescriptor& d) { d.staticFriction = kMaterialInfinity; }, false},
    {"Restitution1", [](MaterialDescriptor& d) { d.restitution = 1.0f; }, true},
    {"RestitutionAbove1", [](MaterialDescriptor& d) { d.restitution = 1.0001f; }, false},
    {"RestitutionNegative", [](MaterialDescriptor& d) { d.restitution = -0.0001f; }, false},
    {"RestitutionNan", [](MaterialDescriptor& d) { d.restitution = kMaterialNan; }, false},
    {"ZeroDirectionWithoutDirectionalFriction", [](MaterialDescriptor& d) { d.frictionDirection.setZero(); },
     true},
    {"ZeroDirectionWithDirectionalFriction",
     [](MaterialDescriptor& d) {
         // The flag is what brings the direction under the rules; the same zero direction passes
         // in the row above, where the flag is not set.
         d.materialFlags = kMaterialFlagDirectionalFriction;
         d.frictionDirection.setZero();
     },
     false},
    {"UnitDirectionWithDirectionalFriction",
     [](MaterialDescriptor& d) {
         d.materialFlags = kMaterialFlagDirectionalFriction;
         // Has unit length: 0.36 + 0.64 = 1.
         d.frictionDirection.set(0.0f, 0.6f, 0.8f);
     },
     true},
    {"NegativeDirectionalFriction",
     [](MaterialDescriptor& d) {
         d.materialFlags = kMaterialFlagDirectionalFriction;
         // With the flag set the negative value is refused; the "WhileOff" row below makes the
         // same edit without the flag and passes.
         d.staticFrictionAlongDirection = -0.5f;
     },
     false},
    {"InfiniteDirectionalFriction",
     [](MaterialDescriptor& d) {
         d.materialFlags = kMaterialFlagDirectionalFriction;
         d.dynamicFrictionAlongDirection = kMaterialInfinity;
     },
     false},
    {"NegativeDirectionalFrictionWhileOff",
     [](MaterialDescriptor& d) { d.staticFrictionAlongDirection = -0.5f; }, true},
    {"FrictionMix3", [](MaterialDescriptor& d) { d.frictionMixMode = 3; }, true},
    {"FrictionMix4", [](MaterialDescriptor& d) { d.frictionMixMode = 4; }, false},
    {"FrictionMixMinus1", [](MaterialDescriptor& d) { d.frictionMixMode = -1; }, true},
    {"RestitutionMix4", [](MaterialDescriptor& d) { d.restitutionMixMode = 4; }, false},
};

class MaterialObjectTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_environment.ready());
        // 5 is the material's index and therefore the key under which the tests look up its table
        // entry.
        m_material = createMaterialObject(&m_core, 5, &m_scene);
        ASSERT_NE(m_material, nullptr);
    }
    // Runs before the members are destroyed, so the core, scene and debugger link still exist
    // while the material is taken down.
    void TearDown() override { destroyMaterialObject(m_material); }

    ObjectLayerTestEnvironment m_environment;
    ObjectDoubleScene m_scene;
    RecordingMaterialCore m_core;
    MaterialObjectImpl* m_material = nullptr;
};

// One material serves all rows, so each valid row must also overwrite what the last one left.
// DynamicFriction0 leaves a friction of 0, for example, and Restitution1, the next valid row,
// expects the default friction back.
TEST_F(MaterialObjectTest, EachDescriptorBoundaryIsAcceptedOrRefusedAsItsRuleSays) {
    for (const MaterialRow& row : kMaterialRows) {
        MaterialDescriptor descriptor;
        row.change(descriptor);
        EXPECT_EQ(descriptor.isValid(), row.valid) << row.name;
        MaterialDescriptor applied;
        row.change(applied);
        // The core's calls and the table stores are never reset in this loop, so a refusal is
        // judged by their counts staying at these values.
        const size_t loads = m_core.calls.size();
        const uint32_t stores = m_scene.materialStores;
        m_environment.link.calls.clear();
        m_material->applyDescriptor(applied);
        if (!row.valid) {
            // Taking the codes also empties them, so the next row starts without this row's error.
            EXPECT_EQ(m_environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter})
                << row.name;
            EXPECT_EQ(m_core.calls.size(), loads) << row.name;
            EXPECT_EQ(m_scene.materialStores, stores) << row.name;
            EXPECT_TRUE(m_environment.link.calls.empty()) << row.name;
            // After a refusal the material still holds the last valid row's values, so the
            // comparisons below would not apply.
            continue;
        }
        EXPECT_TRUE(m_environment.takeCodes().empty()) << row.name;
        MaterialDescriptor written;
        m_material->writeDescriptor(written);
        // Comparing whole descriptors bytewise covers fields the row does not name, so a value
        // lost or altered on the way through the core is noticed.
        EXPECT_EQ(std::memcmp(&written, &applied, sizeof(MaterialDescriptor)), 0) << row.name;
        EXPECT_EQ(std::memcmp(&m_scene.materialTable.at(5), &applied, sizeof(MaterialDescriptor)), 0)
            << row.name;
    }
}

TEST_F(MaterialObjectTest, SettersPassTheValueUncheckedToTheCoreTheDebuggerAndTheTable) {
    m_environment.link.calls.clear();
    // 2 lies above the descriptor's limit of 1, so a setter that validated or clamped would fail
    // here.
    m_material->setRestitution(2.0f);
    EXPECT_EQ(m_core.values.restitution, 2.0f);
    EXPECT_EQ(m_scene.materialTable.at(5).restitution, 2.0f);
    const auto sent = m_environment.link.callsOf("sendFloat");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].floats[0], 2.0f);
    EXPECT_EQ(sent[0].group, kMaterialDebugGroup);
    // The debugger knows the material by its interface address; the cast matters because a base
    // subobject may lie at another address than the implementation.
    EXPECT_EQ(sent[0].identity, static_cast<const PhysicsMaterialObject*>(m_material));
    EXPECT_TRUE(m_environment.takeCodes().empty());
}

// The setters run one after another on the same material without a reset, so their values pile up.
// Several would be refused in a descriptor, such as the friction of -1 and the mix mode of 7.
TEST_F(MaterialObjectTest, AfterEverySetterTheTableEntryEqualsWriteDescriptor) {
    const std::vector<std::function<void()>> setters = {
        [&] { m_material->setDynamicFriction(-1.0f); },
        [&] { m_material->setStaticFriction(0.75f); },
        [&] { m_material->setDynamicFrictionAlongDirection(0.125f); },
        [&] { m_material->setStaticFrictionAlongDirection(0.25f); },
        [&] {
            // Length 3, so not a unit direction.
            m_material->setFrictionDirection(Vector3{0.0f, 3.0f, 0.0f});
        },
        [&] { m_material->setFlags(kMaterialFlagDirectionalFriction); },
        [&] { m_material->setFrictionMixMode(7); },
        [&] { m_material->setRestitutionMixMode(-2); },
    };
    // Compared after each setter rather than once at the end, because a later store of the whole
    // entry could hide an earlier setter that stored nothing.
    for (size_t i = 0; i < setters.size(); ++i) {
        setters[i]();
        MaterialDescriptor written;
        m_material->writeDescriptor(written);
        EXPECT_EQ(std::memcmp(&m_scene.materialTable.at(5), &written, sizeof(MaterialDescriptor)), 0) << i;
    }
    // Equality of table and material would also hold if a setter did nothing, so two values are
    // read back to show that they arrived.
    EXPECT_EQ(m_material->getFrictionMixMode(), 7);
    EXPECT_EQ(m_material->getDynamicFriction(), -1.0f);
}

TEST_F(MaterialObjectTest, ANewMaterialIsAnnouncedWithEveryValueInItsOrder) {
    RecordingMaterialCore core;
    // Set before creation, so seeing 0.5 in the announcement shows that the new material reads its
    // values from the core.
    core.values.restitution = 0.5f;
    // Removes the announcement of the fixture's own material, which would otherwise shift every
    // index below.
    m_environment.link.calls.clear();
    MaterialObjectImpl* material = createMaterialObject(&core, 9, &m_scene);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(core.owner, material);
    EXPECT_EQ(material->getSceneWriteLock(), &m_scene.writeLock);
    EXPECT_EQ(material->getSceneIdentity(), m_scene.identity);
    const auto& calls = m_environment.link.calls;
    // One createObject, one declareFlagNames and ten values. It is a fatal check because the fixed
    // indices below depend on it.
    ASSERT_EQ(calls.size(), 12u);
    EXPECT_EQ(calls[0].operation, "createObject");
    EXPECT_EQ(calls[1].operation, "declareFlagNames");
    const std::vector<std::string> order = {"sendVector",  "sendFloat",  "sendFloat",   "sendInteger",
                                            "sendInteger", "sendFloat",  "sendInteger", "sendFloat",
                                            "sendFloat",   "sendInteger"};
    // The values start after the two opening calls, so entry i is call 2 + i: restitution, i = 5,
    // is call 7 and the index, i = 9, is call 11.
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(calls[2 + i].operation, order[i]) << i;
        EXPECT_TRUE(calls[2 + i].initial) << i;
    }
    EXPECT_EQ(calls[7].floats[0], 0.5f); // restitution, sixth
    EXPECT_EQ(calls[11].integer, 9);     // the index, last
    // Destroyed by hand while the local core it was built on is still in scope; TearDown only
    // handles the fixture's material.
    destroyMaterialObject(material);
    EXPECT_EQ(m_environment.link.calls.back().operation, "removeObject");
}

} // namespace
} // namespace vireo::physicssdk

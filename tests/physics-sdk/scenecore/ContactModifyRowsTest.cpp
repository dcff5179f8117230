// Covers the contact modification callback over a real low-level pair: the pair's contact points reached
// through their handles, the callback's changes written back, and the changed values in the solver rows the
// pair writes; a callback that refuses a point leaves that point's row without impulse.

#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/PointStoreTestScene.h"
#include "physics-sdk/scenecore/ContactReports.h"
#include "physics-sdk/scenecore/PairInteraction.h"

#include <gtest/gtest.h>

namespace vireo::physicssdk::lowleveltest {
namespace {

constexpr float kStep = 1.0f / 60;

// The point-store scene in a slot of the scene table, so that handle values find their scene.
class ContactModifyRowsTest : public PointStoreScene {
protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        scene = registerLowLevelScene(0, kBroadPhaseKindSweep, 0, 0, 0);
        ASSERT_NE(scene, nullptr);
        context = acquireThreadContext(*scene);
        ASSERT_NE(context, nullptr);
        g_pointStoreContacts.clear();
        g_pointStoreCall = PointStoreKernelCall{};
        resetStaticSolverBody(staticBody);
        rows.init();
    }
    void TearDown() override {
        pairInteraction.contactConstraint = 0;
        if (pair != nullptr) {
            pair->release();
            pair = nullptr;
        }
        rows.release();
        releaseThreadContext(*scene, context);
        unregisterLowLevelScene(scene);
        g_pointStoreContacts.clear();
        LowLevelLayerFixture::TearDown();
    }
    // Two touching contacts, the pair updated, and a contact-constraint pair over the low-level pair.
    void buildTouching() {
        build(Setting{});
        g_pointStoreContacts = {{{0.5f, 0.5f, 0.25f}, {0, 1, 0}, -0.01f, 3, 4},
                                {{-0.5f, 0.5f, 0}, {0, 1, 0}, -0.02f, 5, 6}};
        ASSERT_TRUE(update());
        pairInteraction.contactConstraint = pair->handle();
        pairInteraction.manager = &manager;
        pairInteraction.flags = kPairFlagMaterialPass | kPairFlagContactModify;
        manager.contactModifyCallback = &callback;
    }

    class Callback final : public ContactModifyCallback {
    public:
        bool onContactConstraint(uint32_t& changes, const void*, const void*, int32_t feature0, int32_t,
                                 ContactModifyRecord& record) override {
            features.push_back(feature0);
            if (feature0 == refusedFeature) {
                return false;
            }
            if (feature0 == 3) {
                record.coefficients[0] = 0.125f; // static friction along the first direction
                record.maxImpulse = 7.0f;
                changes = kModifyCoefficient0 | kModifyMaxImpulse;
            }
            return true;
        }
        int32_t refusedFeature = -1;
        std::vector<int32_t> features;
    };

    PairManager manager{nullptr};
    PairInteraction pairInteraction;
    Callback callback;
};

TEST_F(ContactModifyRowsTest, TheCallbacksChangesReachTheRowsOfTheirPointOnly) {
    buildTouching();
    pairInteraction.applyMaterials();
    ASSERT_EQ(callback.features.size(), 2u);
    writeRows(kStep);
    const auto written = writtenRows();
    ASSERT_EQ(written.size(), 2u);
    // The unchanged contact writes its plain row first, the changed one its modified row.
    EXPECT_EQ(written[0]->word(kRowStaticFriction1), 0.6f);
    EXPECT_EQ(written[1]->word(kRowStaticFriction1), 0.125f);
    EXPECT_EQ(written[1]->word(kRowMaxImpulse), 7.0f);
}

TEST_F(ContactModifyRowsTest, ARefusedPointsRowCarriesNoImpulse) {
    buildTouching();
    callback.refusedFeature = 5;
    pairInteraction.applyMaterials();
    writeRows(kStep);
    const auto written = writtenRows();
    ASSERT_EQ(written.size(), 2u);
    const GenericRow* refused = written[0]->word(kRowMaxImpulse) == 0.0f ? written[0] : written[1];
    EXPECT_EQ(refused->word(kRowMaxImpulse), 0.0f);
    EXPECT_EQ(refused->word(kRowMinImpulse), 0.0f);
}

} // namespace
} // namespace vireo::physicssdk::lowleveltest

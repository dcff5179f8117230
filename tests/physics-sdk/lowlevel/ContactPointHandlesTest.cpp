// Covers contact-point handles: reading a contact that was not modified (the contact's values, the pair's
// friction for both values of each coefficient, the defaults, the frames in the bodies' frames), promotion
// by a setter (later reads answer from the modified record, whose row replaces the contact's own), ignore
// on a plain and on a modified contact, buildHandles twice in a step, the applied impulse when only a body
// asked for force reports; and handle values resolved through the scene: the live handle, then null after
// the store's next update (also when handles were built again since), discardModifications, clearContacts,
// reset, release and a new pair in the released record, for an index past the handle count, and for a
// value of an earlier step after another pair's points registered in the next.

#include "PointStoreTestScene.h"

#include "physics-sdk/lowlevel/contact/ContactMath.h"
#include "physics-sdk/lowlevel/dynamics/ExternalEntries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vireo::physicssdk::lowleveltest::handlestest {
namespace {

constexpr float kStep = 1.0f / 60;

class ContactPointHandlesTest : public PointStoreScene {
protected:
    // A pair of two contacts with A turned a quarter about y, and their handles.
    void buildWithHandles(const Setting& setting) {
        build(setting);
        g_pointStoreContacts = {{{0.5f, 0.5f, 0.25f}, {0, 1, 0}, -0.01f, 3, 4},
                                {{-0.5f, 0.5f, 0}, {0, 1, 0}, -0.02f, 5, 6}};
        update();
        store->buildHandles(values);
    }
    ContactPointHandle& handle(uint32_t i) { return *store->pointHandleAt(i); }

    LowLevelHandle values[2] = {0, 0};
};

PointStoreScene::Setting turnedA() {
    PointStoreScene::Setting setting;
    const double half = 3.14159265358979323846 / 4;
    setting.orientationA =
        Quaternion{0, static_cast<float>(std::sin(half)), 0, static_cast<float>(std::cos(half))};
    return setting;
}

TEST_F(ContactPointHandlesTest, AnUnmodifiedContactAnswersFromItselfAndThePair) {
    buildWithHandles(turnedA());
    const ContactPointHandle& h = handle(0);
    const PersistentContact& c = store->persistent[0];
    EXPECT_EQ(h.getFriction1(), 0.6f);
    EXPECT_EQ(h.getFriction1Second(), 0.6f) << "the pair's friction1";
    EXPECT_EQ(h.getFriction2(), 0.3f);
    EXPECT_EQ(h.getFriction2Second(), 0.3f);
    EXPECT_EQ(h.getRestitution(), 0.0f);
    EXPECT_EQ(h.getMaxImpulse(), kUnlimitedValue);
    EXPECT_EQ(h.getMinImpulse(), 0.0f);
    EXPECT_EQ(h.getUserVector().x, 0.0f);
    EXPECT_EQ(h.getPerDirectionFriction(), 0);
    EXPECT_EQ(h.getParticipationA(), 1.0f);
    EXPECT_EQ(h.getSeparationAndDrift().x, -0.01f);
    EXPECT_EQ(h.getFeatureA(), 3u);
    EXPECT_EQ(h.getFeatureB(), 4u);
    EXPECT_EQ(h.getImpulsesWanted(), 0u);
    LowLevelHandle shapeA = 0, shapeB = 0;
    h.getShapes(shapeA, shapeB);
    EXPECT_EQ(shapeA, objectA->handle());
    EXPECT_EQ(shapeB, objectB->handle());
    // Pose A: the anchor as stored, the frame turned back by A's rotation: conj(b) x frame.
    const ContactLocalPose poseA = h.getLocalPoseA();
    EXPECT_EQ(poseA.position.x, c.localPointA.x);
    const Quaternion b = bodyA->orientation;
    const Quaternion f = c.frame;
    const double w = b.w * f.w + b.x * f.x + b.y * f.y + b.z * f.z;
    const double z = b.w * f.z - b.z * f.w - b.x * f.y + b.y * f.x;
    EXPECT_NEAR(poseA.rotation.w, w, 1e-6);
    EXPECT_NEAR(poseA.rotation.z, z, 1e-6);
    // B has no body: the world frame.
    EXPECT_EQ(h.getLocalPoseB().rotation.z, f.z);
    EXPECT_EQ(h.getLocalPoseB().position.z, 0.25f);
    EXPECT_EQ(h.modifiedIndex, kContactNotPromoted);
    EXPECT_EQ(store->modified.count, 0u);
}

TEST_F(ContactPointHandlesTest, ASetterPromotesAndTheModifiedRowReplacesThePlainOne) {
    buildWithHandles(Setting{});
    handle(0).setRestitution(0.25f);
    EXPECT_EQ(handle(0).modifiedIndex, 0);
    EXPECT_EQ(store->persistent[0].overridden, 1);
    pair->params[0] = 0.9f; // the pair's friction1 changes after the promotion
    EXPECT_EQ(handle(0).getFriction1(), 0.6f) << "the modified record's copy";
    EXPECT_EQ(handle(1).getFriction1(), 0.9f) << "an unmodified contact reads the pair";
    handle(0).setMaxImpulse(7.0f); // the same record, no second promotion
    EXPECT_EQ(store->modified.count, 1u);

    writeRows(kStep);
    const auto written = writtenRows();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0]->word(kRowStaticFriction1), 0.9f) << "contact 1's plain row first";
    EXPECT_EQ(written[1]->word(kRowStaticFriction1), 0.6f) << "then contact 0's modified row";
    EXPECT_EQ(written[1]->word(kRowMaxImpulse), 7.0f);
}

TEST_F(ContactPointHandlesTest, IgnoreRemovesThePlainOrTheModifiedRow) {
    struct Case {
        const char* what;
        bool promoteFirst;
    };
    for (const Case c : {Case{"not modified", false}, Case{"modified", true}}) {
        if (pair != nullptr) {
            pair->release();
            pair = nullptr;
        }
        buildWithHandles(Setting{});
        if (c.promoteFirst) {
            handle(0).setUserVector(Vector3{1, 2, 3});
        }
        handle(0).ignore();
        EXPECT_EQ(store->modified.count, c.promoteFirst ? 1u : 0u) << c.what;
        writeRows(kStep);
        ASSERT_EQ(writtenRows().size(), 1u) << c.what;
        EXPECT_EQ(writtenRows()[0]->word(kRowBiasImpulses), -0.02f * 60) << c.what << ": contact 1's row";
    }
}

TEST_F(ContactPointHandlesTest, BuildHandlesTwiceInAStepAnswersTheSameValues) {
    buildWithHandles(Setting{});
    const uint32_t registered = scene->dynamics()->externalEntries().count();
    LowLevelHandle again[2] = {0, 0};
    store->buildHandles(again);
    EXPECT_EQ(again[0], values[0]);
    EXPECT_EQ(again[1], values[1]);
    EXPECT_EQ(scene->dynamics()->externalEntries().count(), registered);
    EXPECT_EQ(lowLevelHandleType(values[1]), kLowLevelTypeExternalEntry);
    EXPECT_EQ(lowLevelHandleSlot(values[1]), scene->slot());
}

TEST_F(ContactPointHandlesTest, AppliedImpulseOfAnUnmodifiedContactFollowsThePairsRequestOnly) {
    struct Case {
        const char* what;
        bool wantsImpulses;
        float reportThreshold;
        float expected;
    };
    const Case cases[] = {{"only a body wants reports", false, 5.0f, 0.0f},
                          {"the pair asks", true, kNoReportThreshold, 1.5f}};
    for (const Case& c : cases) {
        if (pair != nullptr) {
            pair->release();
            pair = nullptr;
        }
        Setting setting;
        setting.wantsImpulses = c.wantsImpulses;
        setting.reportThresholdA = c.reportThreshold;
        buildWithHandles(setting);
        ASSERT_EQ(store->impulseHolders.count, 2u) << c.what;
        store->impulseHolders[0].values[0] = 1.5f;
        EXPECT_EQ(handle(0).getAppliedImpulse().x, c.expected) << c.what;
        handle(0).setMinImpulse(0.0f);
        store->modified[0].holder.values[0] = 2.5f;
        EXPECT_EQ(handle(0).getAppliedImpulse().x, 2.5f) << c.what << ": promoted, the record's own";
    }
}

TEST_F(ContactPointHandlesTest, AHandleValueResolvesOnlyUntilTheStoreDropsItsHandles) {
    struct Case {
        const char* what;
        std::function<void(ContactPointHandlesTest&)> between;
        bool resolves;
    };
    const Case cases[] = {
        {"nothing", [](ContactPointHandlesTest&) {}, true},
        {"the next update", [](ContactPointHandlesTest& t) { t.update(); }, false},
        {"the next update and handles built again",
         [](ContactPointHandlesTest& t) {
             t.update();
             LowLevelHandle fresh[2];
             t.store->buildHandles(fresh);
         },
         false},
        {"discardModifications", [](ContactPointHandlesTest& t) { t.store->discardModifications(); }, false},
        {"clearContacts", [](ContactPointHandlesTest& t) { t.store->clearContacts(); }, false},
        {"reset", [](ContactPointHandlesTest& t) { t.store->reset(); }, false},
        {"the pair's release",
         [](ContactPointHandlesTest& t) {
             t.pair->release();
             t.pair = nullptr;
         },
         false},
        {"a new pair in the released pair's record with handles built",
         [](ContactPointHandlesTest& t) {
             PairRecord* old = t.pair;
             t.pair->release();
             t.makePair(t.objectA, t.objectB, false);
             EXPECT_EQ(t.pair, old) << "the pool hands the record out again";
             t.update();
             LowLevelHandle fresh[2];
             t.store->buildHandles(fresh);
         },
         false},
    };
    for (const Case& c : cases) {
        if (pair != nullptr) {
            pair->release();
            pair = nullptr;
        }
        buildWithHandles(Setting{});
        ContactPointHandle* live = store->pointHandleAt(1);
        ASSERT_EQ(resolveContactPointHandle(*scene, values[1]), live) << c.what;
        c.between(*this);
        ContactPointHandle* resolved = resolveContactPointHandle(*scene, values[1]);
        if (c.resolves) {
            EXPECT_EQ(resolved, live) << c.what;
        } else {
            EXPECT_EQ(resolved, nullptr) << c.what;
        }
    }
}

TEST_F(ContactPointHandlesTest, AValueOfAnEarlierStepNamesNoPointOfAnotherPairRegisteredSince) {
    buildWithHandles(Setting{});
    const LowLevelHandle earlier[2] = {values[0], values[1]};
    PairRecord* firstPair = pair;
    PointContactStore* firstStore = store;
    // The next dynamics step's registry, where another pair's points register first.
    scene->dynamics()->externalEntries().clear();
    makePair(objectA, objectB, false);
    ASSERT_NE(pair, firstPair);
    update();
    LowLevelHandle later[2] = {0, 0};
    store->buildHandles(later);
    EXPECT_EQ(resolveContactPointHandle(*scene, later[1]), store->pointHandleAt(1));
    for (LowLevelHandle value : earlier) {
        EXPECT_EQ(resolveContactPointHandle(*scene, value), nullptr);
    }
    pair->release();
    pair = firstPair;
    store = firstStore;
}

TEST_F(ContactPointHandlesTest, AnIndexPastTheHandleCountOrAForeignValueResolvesToNull) {
    buildWithHandles(Setting{});
    EXPECT_EQ(store->pointHandleAt(2), nullptr);
    EXPECT_EQ(store->handleAt(2), nullptr);
    const LowLevelHandle past = registerExternalEntry(*scene->dynamics(), pair, 2, store->handleGeneration);
    EXPECT_EQ(resolveContactPointHandle(*scene, past), nullptr);
    const uint32_t position = lowLevelHandleIndex(values[0]);
    EXPECT_EQ(resolveContactPointHandle(
                  *scene, makeLowLevelHandle(scene->slot() + 1, kLowLevelTypeExternalEntry, position)),
              nullptr);
    EXPECT_EQ(
        resolveContactPointHandle(*scene, makeLowLevelHandle(scene->slot(), kLowLevelTypePair, position)),
        nullptr);
    EXPECT_EQ(
        resolveContactPointHandle(*scene, makeLowLevelHandle(scene->slot(), kLowLevelTypeExternalEntry, 999)),
        nullptr);
}

} // namespace
} // namespace vireo::physicssdk::lowleveltest::handlestest

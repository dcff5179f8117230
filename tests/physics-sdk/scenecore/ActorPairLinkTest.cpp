// Covers the actor pair links over the bodies of a real scene core: a link stands in the release listener
// array of each actor it names, once per end (twice for one actor at both ends), and leaves the arrays of
// the actors it stops naming and of both when it goes; releasing an actor clears only the ends that name
// it, both ends for one actor at both, and the link stays in the other actor's array; events other than
// the release are ignored; forwardActors hands the current actors to the subclass's two-actor operation;
// the scene core's link cores keep their attachment and drop a released actor the same way.

#include "physics-sdk/scenecore/ActorPairLink.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/scenecore/LinkCore.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vireo::physicssdk {
namespace {

// A pair link that records the pairs its two-actor operation receives.
class RecordingPairLink final : public ActorPairLink {
public:
    explicit RecordingPairLink(SceneElementList* list) : ActorPairLink(list) {}
    std::vector<std::pair<ActorCore*, ActorCore*>> taken;

protected:
    void takeActors(ActorCore* first, ActorCore* second) override { taken.emplace_back(first, second); }
};

class ActorPairLinkTest : public SdkSceneFixture {
protected:
    void SetUp() override {
        SdkSceneFixture::SetUp();
        SdkScene* scene = createScene(SceneDescriptor{});
        ASSERT_NE(scene, nullptr);
        m_core = scene->getLowLevelScene();
        ASSERT_NE(m_core, nullptr);
        for (uint32_t i = 0; i < 3; ++i) {
            m_bodies[i] = addSphereBody(m_core, Vector3{static_cast<float>(3 * i), 0.0f, 0.0f}, 0.5f);
            ASSERT_NE(m_bodies[i], nullptr);
        }
    }
    static uint32_t listeners(const ActorCore* actor) { return actor->releaseListeners.observerCount(); }

    SceneCore* m_core = nullptr;
    RigidBodyCore* m_bodies[3] = {};
    SceneElementList m_list;
};

TEST_F(ActorPairLinkTest, ALinkStandsInItsActorsListenerArraysOncePerEndAndLeavesThemWhenItGoes) {
    ActorCore* a = m_bodies[0];
    ActorCore* b = m_bodies[1];
    ActorCore* c = m_bodies[2];
    {
        RecordingPairLink link(&m_list);
        EXPECT_EQ(link.actor0, nullptr);
        EXPECT_EQ(link.actor1, nullptr);
        EXPECT_EQ(link.ownerList, &m_list);
        EXPECT_EQ(link.next, nullptr);
        EXPECT_EQ(link.reservedWord, 0u);

        link.setActors(a, b);
        EXPECT_EQ(listeners(a), 1u);
        EXPECT_EQ(listeners(b), 1u);
        // The second end moves to c: b's array is left, c's joined.
        link.setActors(a, c);
        EXPECT_EQ(listeners(a), 1u);
        EXPECT_EQ(listeners(b), 0u);
        EXPECT_EQ(listeners(c), 1u);
        // One actor at both ends stands in its array twice.
        link.setActors(b, b);
        EXPECT_EQ(listeners(a), 0u);
        EXPECT_EQ(listeners(b), 2u);
        EXPECT_EQ(listeners(c), 0u);

        RecordingPairLink other(&m_list);
        other.setActors(nullptr, b);
        EXPECT_EQ(listeners(b), 3u);
        // Only the release event counts.
        link.handleEvent(kObserverEventListEmpty, &b->releaseListeners);
        EXPECT_EQ(link.actor0, b);
        EXPECT_EQ(link.actor1, b);
    }
    for (ActorCore* actor : {a, b, c}) {
        EXPECT_EQ(listeners(actor), 0u);
    }
}

TEST_F(ActorPairLinkTest, ReleasingAnActorClearsOnlyTheEndsThatNameIt) {
    struct Case {
        const char* name;
        uint32_t first;
        uint32_t second;
        bool firstCleared;
        bool secondCleared;
    };
    // Body 0 is the one released.
    const Case cases[] = {
        {"the first end", 0, 1, true, false},
        {"the second end", 1, 0, false, true},
        {"both ends", 0, 0, true, true},
        {"neither end", 1, 2, false, false},
    };
    std::vector<RecordingPairLink*> links;
    for (const Case& c : cases) {
        links.push_back(new RecordingPairLink(&m_list));
        links.back()->setActors(m_bodies[c.first], m_bodies[c.second]);
    }
    const uint32_t listenersOfOne = listeners(m_bodies[1]);
    const uint32_t listenersOfTwo = listeners(m_bodies[2]);
    m_bodies[0]->release();
    for (size_t i = 0; i < links.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(links[i]->actor0, c.firstCleared ? nullptr : m_bodies[c.first]);
        EXPECT_EQ(links[i]->actor1, c.secondCleared ? nullptr : m_bodies[c.second]);
    }
    // The links stay in the arrays of the actors that were not released.
    EXPECT_EQ(listeners(m_bodies[1]), listenersOfOne);
    EXPECT_EQ(listeners(m_bodies[2]), listenersOfTwo);
    for (RecordingPairLink* link : links) {
        delete link;
    }
    EXPECT_EQ(listeners(m_bodies[1]), 0u);
    EXPECT_EQ(listeners(m_bodies[2]), 0u);
}

TEST_F(ActorPairLinkTest, ForwardActorsHandsTheCurrentActorsToTheTwoActorOperation) {
    RecordingPairLink link(&m_list);
    link.forwardActors();
    link.setActors(m_bodies[2], m_bodies[1]);
    link.forwardActors();
    m_bodies[2]->release();
    link.forwardActors();
    const std::vector<std::pair<ActorCore*, ActorCore*>> expected{
        {nullptr, nullptr}, {m_bodies[2], m_bodies[1]}, {nullptr, m_bodies[1]}};
    EXPECT_EQ(link.taken, expected);
}

TEST_F(ActorPairLinkTest, ALinkCoreKeepsItsAttachmentAndDropsAReleasedActor) {
    LinkCore* core = m_core->createLinkCore();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(m_core->firstLinkCore(), core);
    EXPECT_EQ(core->scene, m_core);
    core->setAttachment(m_bodies[0], Vector3{1, 2, 3}, m_bodies[1], Vector3{-1, -2, -3});
    EXPECT_EQ(core->actor0, m_bodies[0]);
    EXPECT_EQ(core->actor1, m_bodies[1]);
    EXPECT_EQ(core->getLocalAttachment(0).y, 2.0f);
    EXPECT_EQ(core->getLocalAttachment(1).z, -3.0f);
    // Taking the same actors again leaves it in each array once.
    core->forwardActors();
    EXPECT_EQ(listeners(m_bodies[0]), 1u);
    EXPECT_EQ(listeners(m_bodies[1]), 1u);
    m_bodies[1]->release();
    EXPECT_EQ(core->actor0, m_bodies[0]);
    EXPECT_EQ(core->actor1, nullptr);
    EXPECT_EQ(core->getLocalAttachment(1).z, -3.0f);
    core->release();
    EXPECT_EQ(m_core->firstLinkCore(), nullptr);
    EXPECT_EQ(listeners(m_bodies[0]), 0u);
}

TEST_F(ActorPairLinkTest, ALinkCoreOfAnotherSceneCoreIsRefusedWithCode2) {
    SdkScene* other = createScene(SceneDescriptor{});
    ASSERT_NE(other, nullptr);
    LinkCore* foreign = other->getLowLevelScene()->createLinkCore();
    ASSERT_NE(foreign, nullptr);
    const size_t before = reportCount();
    m_core->releaseLinkCore(foreign);
    EXPECT_EQ(reportCount(), before + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    EXPECT_EQ(other->getLowLevelScene()->firstLinkCore(), foreign);
    // Left to its scene core, which frees it with itself.
}

} // namespace
} // namespace vireo::physicssdk

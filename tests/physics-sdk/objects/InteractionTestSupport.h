/*
 * Lets a test script the interaction manager's surroundings and read back what it did. A test
 * fills the host's tables, makes actors and shapes through the fixture, steps the manager, then
 * checks the recorded wakes, activations and reports. One host object serves the manager both as
 * its host and as its id source, so both roles share state. The manager must go before the
 * elements and actors it works on, and its memory is checked while the SDK root still lives.
 */
#pragma once
// The set-up of the interaction manager's tests: an SDK (its allocator counts live blocks), a body core
// of the test's own (InteractionTestHost: the pair kind, filter and touching answers come from tables
// the test fills, every wake and owner activation is recorded), an id pool handing out 1000, 1001, ...,
// and helpers that make actors and shape elements.

#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/InteractionManager.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace vireo::physicssdk::api::interactiontest {

using ElementPair = std::pair<const InteractionElement*, const InteractionElement*>;

// Puts the lower address first, so (a, b) and (b, a) give one key. Tests have to build their table
// entries with it too, or an entry stored the other way round is not found.
inline ElementPair orderedPair(const InteractionElement* a, const InteractionElement* b) {
    return a < b ? ElementPair{a, b} : ElementPair{b, a};
}

class InteractionTestHost final : public InteractionHost, public InteractionIdSource {
public:
    uint32_t classifyShapePair(const InteractionElement& a, const InteractionElement& b) override {
        // An entry in the table wins over everything else, even for a shape with trigger bits.
        const auto found = kinds.find(orderedPair(&a, &b));
        if (found != kinds.end()) {
            return found->second;
        }
        // One shape with trigger bits is enough to make the pair a trigger pair; defaultKind
        // counts only when neither has them.
        return a.triggerBits != 0 || b.triggerBits != 0 ? kInteractionTrigger : defaultKind;
    }
    bool filterAccepts(const InteractionElement& a, const InteractionElement& b) override {
        // The table lists refusals, so an empty one accepts every pair.
        return refused.count(orderedPair(&a, &b)) == 0;
    }
    bool shouldShapesInteract(const InteractionElement& a, const InteractionElement& b) override {
        return filterAccepts(a, b);
    }
    uint32_t pairReportFlags(const InteractionActor&, const InteractionActor&) override {
        return reportFlags;
    }
    void generateContacts(ContactInteraction& interaction, NarrowPhaseContext&) override {
        // Looked up on each call, so a test can add or remove the pair between steps to start or
        // end a touch.
        const bool touches = touching.count(orderedPair(interaction.elementA(), interaction.elementB())) != 0;
        // Set in both cases; otherwise a pair taken out of the table would keep its earlier
        // touching state.
        interaction.setTouching(touches);
        // With pointsPerContact 3 a touching pair gets points at x = 0, 1 and 2, with 0, -0.01 and
        // -0.02 as last argument. With 0 it touches without any point.
        for (uint32_t i = 0; touches && i < pointsPerContact; ++i) {
            const float position[3] = {float(i), 0.0f, 0.0f};
            const float normal[3] = {0.0f, 1.0f, 0.0f};
            interaction.addContactPoint(position, normal, -0.01f * float(i));
        }
    }
    bool overlapTest(const InteractionElement& trigger, const InteractionElement& other, OverlapPairCache&,
                     PairTestScratch&) override {
        return touching.count(orderedPair(&trigger, &other)) != 0;
    }
    bool pairTouching(NoContactInteraction& interaction) override {
        return touching.count(orderedPair(interaction.elementA(), interaction.elementB())) != 0;
    }
    void wakeBody(InteractionElement& element) override { woken.push_back(&element); }
    void activateOwner(InteractionElement& element) override { activated.push_back(&element); }
    uint32_t stepStamp() const override { return stamp; }
    bool sdkParameterSet(uint32_t parameter) const override { return parameters.count(parameter) != 0; }
    void* bodyOf(const InteractionElement& element) const override {
        // The element's own address stands for its body, which gives each element on a body a
        // distinct non-null pointer and a static one null.
        return element.hasBody != 0 ? const_cast<InteractionElement*>(&element) : nullptr;
    }

    uint32_t takeId() override {
        // Returned ids go out again before new ones, the last returned first: after 1000 and 1001
        // come back in that order, the next two taken are 1001 and 1000.
        if (!givenBack.empty()) {
            const uint32_t id = givenBack.back();
            givenBack.pop_back();
            return id;
        }
        return nextId++;
    }
    void giveBackId(uint32_t id) override { givenBack.push_back(id); }

    std::map<ElementPair, uint32_t> kinds;
    uint32_t defaultKind = kInteractionContact;
    std::set<ElementPair> refused;
    std::set<ElementPair> touching;
    uint32_t reportFlags = 0;
    uint32_t pointsPerContact = 1;
    std::vector<InteractionElement*> woken;
    std::vector<InteractionElement*> activated;
    // stepReports raises this before the narrow phase, so the first step runs at stamp 2.
    uint32_t stamp = 1;
    std::set<uint32_t> parameters;
    uint32_t nextId = 1000;
    std::vector<uint32_t> givenBack;
};

class InteractionTest : public testing::Test {
protected:
    void SetUp() override {
        installSdkRootLayer();
        int32_t code = 0;
        m_root = createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code);
        ASSERT_NE(m_root, nullptr);
        // Taken after the SDK root exists and before the manager does, so TearDown compares the
        // manager's blocks alone.
        m_baseline = m_allocator.liveBlocks();
        manager = std::make_unique<InteractionManager>(&host, &host);
    }
    void TearDown() override {
        // The count below is checked before the root is released, because the baseline includes
        // the root's own blocks.
        manager.reset();
        elements.clear();
        actors.clear();
        EXPECT_EQ(m_allocator.liveBlocks(), m_baseline) << "the manager gives back everything it took";
        m_root->release();
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
    }

    InteractionActor* makeActor() {
        actors.emplace_back();
        actors.back().core = &actors.back();
        // Ids start at 1 and follow the order of creation; shapes are numbered separately, so an
        // actor and a shape can share an id.
        actors.back().id = static_cast<uint32_t>(actors.size());
        return &actors.back();
    }
    // A shape element of the actor (kind 1 unless given), on a body unless static.
    InteractionElement* makeShape(InteractionActor* actor, uint32_t shapeKind = 1, bool onBody = true) {
        elements.emplace_back();
        InteractionElement& element = elements.back();
        element.core = &element;
        element.actor = actor;
        element.id = static_cast<uint32_t>(elements.size());
        element.shapeKind = shapeKind;
        element.hasBody = onBody ? 1 : 0;
        return &element;
    }
    // Steps the manager's part of a step: narrow phase at the new stamp, then the reports.
    void stepReports(PairReportCallback* callback, GrowableArray* words = nullptr) {
        // Raised first, so the narrow phase and the reports of one step see the same new stamp.
        ++host.stamp;
        manager->runNarrowPhasePass();
        manager->deliverPairReports(callback, words, m_resolver, true);
    }

    struct IdentityResolver final : StreamShapeResolver {
        // The offset keeps the two id kinds apart in a test: element 3 is reported as 503.
        uint32_t publicIdOf(uint32_t elementId) const override { return elementId + 500; }
        bool isReleased(uint32_t elementId) const override { return releasedIds.count(elementId) != 0; }
        std::set<uint32_t> releasedIds;
    };

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    SdkRoot* m_root = nullptr;
    size_t m_baseline = 0;
    InteractionTestHost host;
    std::unique_ptr<InteractionManager> manager;
    // A deque does not move its elements when it grows at the end, so the pointers handed out, and
    // each object's core pointer to itself, stay valid.
    std::deque<InteractionElement> elements;
    std::deque<InteractionActor> actors;
    IdentityResolver m_resolver;
};

// Every report a callback received, with its events.
class RecordingPairReports final : public PairReportCallback {
public:
    void onPairReport(const PairReport& report, uint32_t events) override {
        // Both lists grow together, so entry i of eventsOf belongs to entry i of reports.
        reports.push_back(report);
        eventsOf.push_back(events);
    }
    std::vector<PairReport> reports;
    std::vector<uint32_t> eventsOf;
};

} // namespace vireo::physicssdk::api::interactiontest

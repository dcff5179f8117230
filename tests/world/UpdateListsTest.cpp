// The update lists: execution-order keys and joining order, and a pass that survives components enabling,
// disabling, destroying and moving each other (and themselves) while it runs, calling every entry at most
// once; the three list kinds; the lists' life.
#include "support/EntityTestWorld.h"
#include "world/ComponentUpdateList.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "world/EnableableComponent.h"
#include "world/Transform.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <map>
#include <string>
#include <vector>

namespace vireo {

// Class id under which SetUp registers the probe and makeProbe produces it; getClassId must return
// the same number.
constexpr int32_t kUpdateListsTestProbeClassId = 229;

class UpdateListsTestProbe;

// What the probes did, in order, and the probes by tag.
std::vector<std::string> g_updateListsTestCalls;
// Non-owning pointers. An entry stays behind when its probe is destroyed, so a tag must not be
// looked up after that until makeProbe stores a new probe under it.
std::map<std::string, UpdateListsTestProbe*> g_updateListsTestProbes;
std::vector<int32_t> g_updateListsTestEntityIds;
int g_updateListsTestErrors = 0;

// Counts messages logged at error level and ignores the rest, so a test can demand zero errors or
// an exact number.
bool updateListsTestCountErrors(int level, const char*, va_list) {
    if (level == kDiagnosticLevelError) {
        ++g_updateListsTestErrors;
    }
    return true;
}

using UpdateListsTestAction = void (*)();

// Joins the update list under its key while it is active; each call records its tag and runs the action
// once.
class UpdateListsTestProbe : public EnableableComponent {
public:
    UpdateListsTestProbe(MemoryLabel label, ObjectCreationMode mode) : EnableableComponent(label, mode) {}
    int32_t getClassId() const override { return kUpdateListsTestProbeClassId; }

    // Joining reads key at this moment, so the key has to be set before the probe becomes active.
    // Changing it later does not move the node.
    void onEnable() override { getUpdateComponentList()->add(&updateNode, key); }
    void onDisable() override { updateNode.unlink(); }
    void update() override {
        g_updateListsTestCalls.push_back(tag);
        // The action is copied to a local and cleared before it runs, because it may destroy this
        // very probe; no member may be touched after run(). Clearing it first also makes the
        // action fire in one pass and not in the next.
        if (UpdateListsTestAction run = action) {
            action = nullptr;
            run();
        }
    }
    void onFixedStep() override { g_updateListsTestCalls.push_back(tag + ":fixed"); }
    void postUpdate() override { g_updateListsTestCalls.push_back(tag + ":post"); }

    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        // The first label goes to the allocation, the second to the constructor.
        return VIREO_NEW(UpdateListsTestProbe, label, label, mode);
    }

    // The node is a member, built with a pointer back to its component, so it dies with the probe
    // and its destructor takes it out of the list it is in.
    UpdateListNode updateNode{this};
    std::string tag;
    int32_t key = 0;
    // A plain function pointer, which lambdas without captures convert to. Actions therefore reach
    // their probes by tag through the global map.
    UpdateListsTestAction action = nullptr;
};

// Uses at(), so an unknown tag throws instead of adding a null probe to the map.
UpdateListsTestProbe* updateListsTestProbe(const char* tag) {
    return g_updateListsTestProbes.at(tag);
}

class UpdateListsTestWorld : public testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(
            [] {
                // The base class is registered before the probe, whose record names it by class
                // id.
                registerEnableableComponentClass();
                addClassRecord(kUpdateListsTestProbeClassId, EnableableComponent::kClassId,
                               "UpdateListsTestProbe", sizeof(UpdateListsTestProbe),
                               &UpdateListsTestProbe::create, false);
            },
            nullptr);
        createComponentUpdateLists();
        g_updateListsTestCalls.clear();
        g_updateListsTestProbes.clear();
        g_updateListsTestEntityIds.clear();
        g_updateListsTestErrors = 0;
        // SetUp runs before each test while the listener stays registered for the whole process.
        // The static flag prevents a second registration, which could count one error twice and
        // spoil the exact counts.
        static bool listening = false;
        if (!listening) {
            addLogListener(updateListsTestCountErrors);
            listening = true;
        }
    }
    void TearDown() override {
        stopEntityTestWorld(destroyComponentUpdateLists);
        g_updateListsTestProbes.clear();
    }

    // A probe on an active entity of its own; enabled, it joins the update list at once.
    static UpdateListsTestProbe* makeProbe(const char* tag, int32_t key, bool enabled = true) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        entity->setName(tag);
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        // The entity is active before the probe is attached, so attaching an enabled probe runs
        // onEnable straight away.
        entity->activate();
        auto* probe = static_cast<UpdateListsTestProbe*>(
            produceObject(kUpdateListsTestProbeClassId, 0, kMemLabelObject, kCreateRegistered));
        // Tag, key and enabled are set before attachComponent, since attaching can call onEnable,
        // which files the node under key.
        probe->tag = tag;
        probe->key = key;
        probe->enabled = enabled;
        entity->attachComponent(probe);
        g_updateListsTestProbes[tag] = probe;
        // Ids are kept instead of pointers because some cases destroy an entity themselves, and an
        // id can still be looked up afterwards.
        g_updateListsTestEntityIds.push_back(entity->getInstanceId());
        return probe;
    }

    // One update of the list and the tags it called, in order.
    static std::vector<std::string> pass(ComponentUpdateList* list = getUpdateComponentList()) {
        // Cleared first, so the result holds this pass alone and no calls left from an earlier
        // one.
        g_updateListsTestCalls.clear();
        list->update();
        return g_updateListsTestCalls;
    }
};

using UpdateListsTestOrder = std::vector<std::string>;

TEST_F(UpdateListsTestWorld, LowerKeysRunFirstAndJoiningOrderHoldsWithinAKey) {
    makeProbe("X", 0);
    makeProbe("Y", 0);
    // Joins last but runs first: key -1 sorts before key 0, whatever the joining order.
    makeProbe("late", -1);
    EXPECT_EQ(pass(), (UpdateListsTestOrder{"late", "X", "Y"}));
    // A later joiner of key 0 comes after the earlier ones, also after a pass has run.
    makeProbe("Z", 0);
    makeProbe("high", 7);
    EXPECT_EQ(pass(), (UpdateListsTestOrder{"late", "X", "Y", "Z", "high"}));
    EXPECT_EQ(pass(), (UpdateListsTestOrder{"late", "X", "Y", "Z", "high"}));
    // Five entries share three keys: -1, 0 and 7.
    EXPECT_EQ(getUpdateComponentList()->getKeyCount(), 3u);
}

// During the first pass the actor (A, B or C; all under key 0, joined in that order) runs its action; the
// table gives what the first pass and the next one call.
struct UpdateListsTestCase {
    const char* name;
    const char* actor;
    UpdateListsTestAction action;
    UpdateListsTestOrder firstPass;
    UpdateListsTestOrder secondPass;
};

TEST_F(UpdateListsTestWorld, PassSurvivesEntriesChangingEachOtherAndCallsEachAtMostOnce) {
    // Two rules explain the expected orders. Leaving a list acts at once, so an entry not yet
    // reached is skipped. Joining, even under a later key, waits for the next pass: B moved from
    // key 0 to key 5 while A runs is missed in the first pass and comes last in the second, giving
    // A, C and then A, C, B.
    const UpdateListsTestCase cases[] = {
        {"disabling a later entry skips it",
         "A",
         [] { updateListsTestProbe("B")->setEnabled(false); },
         {"A", "C"},
         {"A", "C"}},
        {"disabling an earlier entry takes effect next pass",
         "C",
         [] { updateListsTestProbe("A")->setEnabled(false); },
         {"A", "B", "C"},
         {"B", "C"}},
        {"disabling itself",
         "B",
         [] { updateListsTestProbe("B")->setEnabled(false); },
         {"A", "B", "C"},
         {"A", "C"}},
        {"disabling and re-enabling a later entry sends it to the back next pass",
         "A",
         [] {
             updateListsTestProbe("B")->setEnabled(false);
             // Joining again makes B a newcomer: it misses the running pass and is then placed
             // behind C, although it stood before C earlier.
             updateListsTestProbe("B")->setEnabled(true);
         },
         {"A", "C"},
         {"A", "C", "B"}},
        {"destroying a later entry",
         "A",
         [] { destroyObjectImmediately(updateListsTestProbe("B"), true); },
         {"A", "C"},
         {"A", "C"}},
        {"destroying itself",
         "B",
         [] { destroyObjectImmediately(updateListsTestProbe("B"), true); },
         {"A", "B", "C"},
         {"A", "C"}},
        {"destroying the entity of a later entry",
         "A",
         [] { destroyObjectImmediately(updateListsTestProbe("C")->getEntity(), true); },
         {"A", "B"},
         {"A", "B"}},
        {"deactivating the entity of a later entry",
         "B",
         [] { updateListsTestProbe("C")->getEntity()->setActive(false); },
         {"A", "B"},
         {"A", "B"}},
        {"enabling a new entry waits for the next pass",
         "A",
         [] { updateListsTestProbe("D")->setEnabled(true); },
         {"A", "B", "C"},
         {"A", "B", "C", "D"}},
        {"an entry joining under a key walked already runs first next pass",
         "C",
         [] { updateListsTestProbe("E")->setEnabled(true); },
         {"A", "B", "C"},
         {"E", "A", "B", "C"}},
        {"moving a later entry to a later key",
         "A",
         [] { getUpdateComponentList()->add(&updateListsTestProbe("B")->updateNode, 5); },
         {"A", "C"},
         {"A", "C", "B"}},
        {"joining its own key again sends it to the back",
         "A",
         [] { getUpdateComponentList()->add(&updateListsTestProbe("A")->updateNode, 0); },
         {"A", "B", "C"},
         {"B", "C", "A"}},
    };
    for (const UpdateListsTestCase& c : cases) {
        SCOPED_TRACE(c.name);
        makeProbe("A", 0);
        makeProbe("B", 0);
        makeProbe("C", 0);
        // D and E start disabled and are in no list until an action enables them. E has key -3, so
        // once joined it runs before the entries of key 0.
        makeProbe("D", 0, false);
        makeProbe("E", -3, false);
        updateListsTestProbe(c.actor)->action = c.action;
        EXPECT_EQ(pass(), c.firstPass);
        // The actor's action was cleared when it ran, so this pass shows the settled order with no
        // further changes.
        EXPECT_EQ(pass(), c.secondPass);
        EXPECT_EQ(g_updateListsTestErrors, 0);
        // Next case: a fresh world of probes.
        for (int32_t id : g_updateListsTestEntityIds) {
            // Destroying the entities takes their probes along, including the disabled ones that
            // no list knows about.
            destroyObjectImmediately(findObjectByInstanceId(id), true);
        }
        g_updateListsTestEntityIds.clear();
        g_updateListsTestProbes.clear();
        // An empty pass proves that no node of this case is left in the list to disturb the next
        // one.
        EXPECT_EQ(pass(), UpdateListsTestOrder{});
    }
}

TEST_F(UpdateListsTestWorld, EachListCallsItsOwnOperation) {
    UpdateListsTestProbe* probe = makeProbe("p", 0);
    // The probe joined the update list when it was made. A node sits in one list at a time, so
    // this add moves it, and the update list's pass below calls nothing.
    getFixedStepComponentList()->add(&probe->updateNode, 0);
    EXPECT_EQ(pass(getFixedStepComponentList()), (UpdateListsTestOrder{"p:fixed"}));
    EXPECT_EQ(pass(getUpdateComponentList()), UpdateListsTestOrder{});
    getPostUpdateComponentList()->add(&probe->updateNode, 0);
    EXPECT_EQ(pass(getPostUpdateComponentList()), (UpdateListsTestOrder{"p:post"}));
    getAfterRenderComponentList()->add(&probe->updateNode, 0);
    // The after-render list calls update(), the same operation as the update list, so the tag is
    // recorded without a suffix.
    EXPECT_EQ(pass(getAfterRenderComponentList()), (UpdateListsTestOrder{"p"}));
    EXPECT_EQ(pass(getPostUpdateComponentList()), UpdateListsTestOrder{});
}

TEST_F(UpdateListsTestWorld, JoinersWaitInThePendingListUntilTheNextUpdate) {
    // A list of the test's own, separate from the global ones. The probes are disabled so that
    // onEnable does not put their nodes in the update list first.
    FixedStepComponentList list;
    UpdateListsTestProbe* a = makeProbe("a", 0, false);
    UpdateListsTestProbe* b = makeProbe("b", 0, false);
    EXPECT_EQ(list.add(&a->updateNode, 0), &a->updateNode);
    list.add(&b->updateNode, 0);
    // A node counts as linked while it is still pending, before any update has merged it.
    EXPECT_TRUE(a->updateNode.isLinked());
    // Merging alone calls nothing and keeps the joining order for the update.
    list.mergePending();
    EXPECT_TRUE(g_updateListsTestCalls.empty());
    EXPECT_EQ(pass(&list), (UpdateListsTestOrder{"a:fixed", "b:fixed"}));
}

TEST_F(UpdateListsTestWorld, DestroyingAListUnlinksItsEntriesWithoutTouchingThem) {
    UpdateListsTestProbe* a = makeProbe("a", 0);
    UpdateListsTestProbe* b = makeProbe("b", 2, false);
    // This list is owned by the test, and b, being disabled, is in it by hand. No pass has run, so
    // both a and b are still waiting to be merged when their lists are destroyed.
    auto* list = VIREO_NEW(UpdateComponentList, kMemLabelUpdateLists);
    list->add(&b->updateNode, 2);
    ASSERT_TRUE(a->updateNode.isLinked());
    destroyComponentUpdateLists();
    EXPECT_FALSE(a->updateNode.isLinked());
    EXPECT_EQ(a->updateNode.next, nullptr);
    // Losing its list does not disable the component: a stays active with an unlinked node.
    EXPECT_TRUE(a->isActive());
    VIREO_DELETE(list, kMemLabelUpdateLists);
    EXPECT_FALSE(b->updateNode.isLinked());
    EXPECT_EQ(getUpdateComponentList(), nullptr);
    EXPECT_TRUE(g_updateListsTestCalls.empty());
    // The lists are created again so that TearDown, which destroys them, finds the state SetUp
    // left.
    createComponentUpdateLists();
}

TEST_F(UpdateListsTestWorld, NodeLeavesItsListWhenItsComponentIsDeletedOutsideAPass) {
    makeProbe("a", 0);
    UpdateListsTestProbe* b = makeProbe("b", 0);
    makeProbe("c", 0);
    // Deleted without the entity's knowledge: only the node's own destructor can unlink it.
    Entity* entity = b->getEntity();
    entity->removeComponentAt(entity->indexOfComponent(b));
    // No pass has run yet, so b's node leaves while still pending between a and c, and both
    // neighbours must stay reachable.
    destroyObject(b);
    EXPECT_EQ(pass(), (UpdateListsTestOrder{"a", "c"}));
}

TEST_F(UpdateListsTestWorld, NullNodeIsRefusedWithAReport) {
    EXPECT_EQ(getUpdateComponentList()->add(nullptr, 0), nullptr);
    EXPECT_EQ(g_updateListsTestErrors, 1);
    // The refused add leaves no trace: not even key 0 is created for it.
    EXPECT_EQ(getUpdateComponentList()->getKeyCount(), 0u);
}

} // namespace vireo

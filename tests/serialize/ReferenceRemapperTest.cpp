// The reference remapper: meta-flag stacking, write-back or not, what the functor is given, and the
// dependency collector over a small graph of objects with a cycle.
#include "serialize/ReferenceRemapper.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/objects/ObjectReference.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StringTransfers.h"
#include "serialize/ValueTypeTransfers.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vireo {

namespace {

// Records each call and answers id + offset (0 stays 0).
class RemapperTestFunctor : public ReferenceRemapFunctor {
public:
    explicit RemapperTestFunctor(int32_t add) : offset(add) {}
    int32_t remap(int32_t instanceId, uint32_t metaFlags) override {
        // Logs what the remapper passed in before answering, so tests can check the ids and the
        // combined flags in visiting order.
        calls.emplace_back(instanceId, metaFlags);
        return instanceId == 0 ? 0 : instanceId + offset;
    }
    int32_t offset;
    std::vector<std::pair<int32_t, uint32_t>> calls;
};

// A record with references among other fields, as a class transfer would visit them.
struct RemapperTestRecord {
    // The plain fields have known values so that a test can see that the walk leaves them alone.
    int32_t count = 5;
    String name{"name"};
    Vector3 position{1, 2, 3};
    ObjectReference plain{100};
    LazyObjectReference lazy;
    LazyObjectReference none;

    // The flags given with a field combine with those pushed around it. With nothing pushed, plain
    // arrives with 0x800; under the pushed 0x10, lazy arrives with 0x10 | 0x1 = 0x11 and none with
    // 0x10 | 0x40 = 0x50. The pop must match the push, or later fields would inherit 0x10.
    template <typename Kind> void transfer(Kind& t) {
        t.transfer(count, "count");
        transferStringField(t, name, "name");
        transferValueField(t, position, "position");
        transferObjectReferenceField(t, plain, "plain", "ref", 0x800);
        t.pushMetaFlags(0x10);
        transferObjectReferenceField(t, lazy, "lazy", "ref", 0x1);
        transferObjectReferenceField(t, none, "none", "ref", 0x40);
        t.popMetaFlags();
    }
};

} // namespace

// Test objects whose references, each with its meta flags, are walked by their remap transfer.
inline constexpr int32_t kRemapperTestNodeClassId = 222;

class RemapperTestNode : public Object {
public:
    RemapperTestNode() : Object(kMemLabelObject, kCreateRegistered) {}
    int32_t getClassId() const override { return kRemapperTestNodeClassId; }
    // The creation function for the class record. The mode is ignored because the constructor
    // fixes it.
    static Object* create(MemoryLabel label, ObjectCreationMode) {
        return VIREO_NEW(RemapperTestNode, label);
    }

    // Each link carries its own meta flags, so the walk is written for the remap kind alone.
    void transferRemapReferences(ReferenceRemapper& remapper) override {
        ++walks;
        for (Link& link : links) {
            remapper.remapReference(link.target, link.metaFlags);
        }
    }

    struct Link {
        LazyObjectReference target;
        uint32_t metaFlags;
    };
    std::vector<Link> links;
    // Shows how often the object was walked. In a graph with a cycle it must stay at 1, or the
    // walk would be repeating itself.
    int walks = 0;
};

TEST(ReferenceRemapperTest, NestedPushesCombineAndPopsRestoreDownToTheBottomEntry) {
    ReferenceRemapper remapper(0, false);
    EXPECT_EQ(remapper.getCurrentMetaFlags(), 0u);
    // The stack starts with one entry that holds the flags in force when nothing is pushed.
    EXPECT_EQ(remapper.metaFlagDepth(), 1u);
    EXPECT_EQ(remapper.metaFlagStack.label(), kMemLabelTemp);
    remapper.pushMetaFlags(0x800);
    remapper.pushMetaFlags(0x1);
    EXPECT_EQ(remapper.getCurrentMetaFlags(), 0x801u);
    // Deeper than the entries kept in the remapper itself.
    remapper.pushMetaFlags(0x10);
    remapper.pushMetaFlags(0x10000);
    remapper.pushMetaFlags(0x40);
    // Each push stores the combination with the entry below: 0x801, then 0x811, 0x10811 and
    // 0x10851.
    EXPECT_EQ(remapper.getCurrentMetaFlags(), 0x10851u);
    // Four pops take off the entries for 0x40, 0x10000, 0x10 and 0x1, leaving the one for 0x800.
    // The earlier values come back from the stack, not by clearing bits.
    remapper.popMetaFlags();
    remapper.popMetaFlags();
    remapper.popMetaFlags();
    remapper.popMetaFlags();
    EXPECT_EQ(remapper.getCurrentMetaFlags(), 0x800u);
    remapper.popMetaFlags();
    EXPECT_EQ(remapper.getCurrentMetaFlags(), 0u);
    // An unbalanced pop keeps the bottom entry.
    remapper.popMetaFlags();
    EXPECT_EQ(remapper.getCurrentMetaFlags(), 0u);
    EXPECT_EQ(remapper.metaFlagDepth(), 1u);
}

TEST(ReferenceRemapperTest, VisitsOnlyReferencesWithTheirCombinedFlagsAndWritesBackOnlyWhenAsked) {
    for (bool writeBack : {false, true}) {
        RemapperTestRecord record;
        // The third reference keeps its default, so the walk also meets a null one.
        record.lazy.setInstanceId(-20);
        RemapperTestFunctor functor(1000);
        ReferenceRemapper remapper(0, writeBack);
        // The remapper holds a plain pointer, so the functor has to live until the walk is over.
        remapper.functor = &functor;
        record.transfer(remapper);

        // The number, the string and the vector cause no call, which leaves the three references.
        ASSERT_EQ(functor.calls.size(), 3u);
        EXPECT_EQ(functor.calls[0], std::make_pair(100, 0x800u));
        EXPECT_EQ(functor.calls[1], std::make_pair(-20, 0x11u));
        EXPECT_EQ(functor.calls[2], std::make_pair(0, 0x50u)) << "a null reference is passed as 0";
        EXPECT_EQ(remapper.getCurrentMetaFlags(), 0u);
        EXPECT_EQ(remapper.metaFlagDepth(), 1u);

        EXPECT_EQ(record.count, 5);
        EXPECT_EQ(record.name, "name");
        if (writeBack) {
            EXPECT_EQ(record.plain.instanceId, 1100);
            // -20 + 1000 = 980.
            EXPECT_EQ(record.lazy.getInstanceId(), 980);
            EXPECT_FALSE(record.lazy.isResolved()) << "stored in the lazy form";
            // The lazy form keeps the id in the word with the lowest bit set, here 981. This needs
            // even ids, as an odd one would lose its own lowest bit to the mark.
            EXPECT_EQ(record.lazy.getWord(), static_cast<uintptr_t>(980 | 1));
            EXPECT_TRUE(record.none.isNull());
        } else {
            // The functor was called and answered 1100 in this pass too, but without write-back
            // its answers are dropped.
            EXPECT_EQ(record.plain.instanceId, 100);
            EXPECT_EQ(record.lazy.getInstanceId(), -20);
            EXPECT_EQ(record.none.getWord(), 0u);
        }
    }
}

TEST(ReferenceRemapperTest, ResolvedReferenceIsPassedAsItsObjectsId) {
    Object* object = nullptr;
    {
        createClassRegistry();
        createObjectEventCallbackPool();
        registerObjectClass();
        runClassRegistrationCallbacks();
        // The first label is for the allocation and the second is the constructor's own argument.
        object = VIREO_NEW(Object, kMemLabelObject, kMemLabelObject, kCreateRegistered);
        registerObjectInstance(object);
    }
    LazyObjectReference reference;
    reference.setObject(object);
    // With an offset of 0 the id stays the same, so what changes below is the form of the
    // reference and not its target.
    RemapperTestFunctor functor(0);
    ReferenceRemapper remapper(0, true);
    remapper.functor = &functor;
    remapper.remapReference(reference, 0);
    ASSERT_EQ(functor.calls.size(), 1u);
    EXPECT_EQ(functor.calls[0].first, object->getInstanceId());
    // Written back unresolved, it resolves to the same object on use.
    EXPECT_FALSE(reference.isResolved());
    // Resolving by id looks the object up in the instance map, so it must happen before the object
    // and the registry are destroyed.
    EXPECT_EQ(reference.get(), object);
    destroyObject(object);
    destroyObjectEventCallbackPool();
    destroyClassRegistry();
}

class ReferenceRemapperCollectTest : public testing::Test {
protected:
    void SetUp() override {
        createClassRegistry();
        createObjectEventCallbackPool();
        registerObjectClass();
        addClassRecord(kRemapperTestNodeClassId, kObjectClassId, "RemapperTestNode", sizeof(RemapperTestNode),
                       &RemapperTestNode::create, false);
        runClassRegistrationCallbacks();
        // Node 4 is never linked to anything and serves as the object that no walk may reach.
        for (int i = 0; i < 5; ++i) {
            RemapperTestNode* node = VIREO_NEW(RemapperTestNode, kMemLabelObject);
            registerObjectInstance(node);
            nodes.push_back(node);
        }
    }
    void TearDown() override {
        for (RemapperTestNode* node : nodes) {
            // The nodes go before the callback pool and the class registry they were made under.
            destroyObject(node);
        }
        destroyObjectEventCallbackPool();
        destroyClassRegistry();
    }
    void link(int from, int to, uint32_t metaFlags) {
        RemapperTestNode::Link l;
        // Stores a pointer, not an id. A link found in the pointer form after a walk was therefore
        // not written to.
        l.target.setObject(nodes[to]);
        l.metaFlags = metaFlags;
        nodes[from]->links.push_back(l);
    }
    int32_t id(int i) const { return nodes[i]->getInstanceId(); }

    std::vector<RemapperTestNode*> nodes;
};

TEST_F(ReferenceRemapperCollectTest, CollectsReachableObjectsOnceFollowingOnlyFlaggedReferences) {
    // 0 -> 1 -> 0 (a cycle), 1 -> 2 under 0x41, 0 -> 3 without 0x40, 2 -> an id that names nothing.
    link(0, 1, 0x40);
    link(1, 0, 0x40);
    link(1, 2, 0x41);
    link(0, 3, 0x800);
    RemapperTestNode::Link dangling;
    // Set by id because there is no object to point to.
    dangling.target.setInstanceId(-999998);
    dangling.metaFlags = 0x40;
    nodes[2]->links.push_back(dangling);
    // The raw word is saved so that the check below catches a change of form as well as a change
    // of id.
    const uintptr_t danglingWord = nodes[2]->links.back().target.getWord();

    InstanceIdSet set;
    // Node 0 leads to 1 through 0x40. Node 1 leads back to 0, which is already in the set and ends
    // the cycle, and on to 2, because 0x41 contains 0x40. The id held by node 2 names no object
    // and is not collected, and 0x800 lacks the bit, so 3 stays out.
    collectDependencies(*nodes[0], set);
    EXPECT_EQ(set, (InstanceIdSet{id(0), id(1), id(2)}));
    EXPECT_EQ(nodes[0]->walks, 1);
    EXPECT_EQ(nodes[1]->walks, 1);
    EXPECT_EQ(nodes[2]->walks, 1);
    EXPECT_EQ(nodes[3]->walks, 0) << "a reference without 0x40 is not followed";
    EXPECT_EQ(nodes[4]->walks, 0);
    // The walk writes nothing back.
    EXPECT_EQ(nodes[2]->links.back().target.getWord(), danglingWord);
    EXPECT_TRUE(nodes[0]->links[0].target.isResolved());

    // A second collection into the same set walks nothing again.
    collectDependencies(*nodes[1], set);
    EXPECT_EQ(nodes[1]->walks, 1);
}

TEST_F(ReferenceRemapperCollectTest, CollectorReturnsIdsUnchangedAndIgnoresNullAndUnflagged) {
    InstanceIdSet set;
    DependencyCollector collector(&set);
    // Used directly, without a remapper. Null, an id that names nothing and an id without the 0x40
    // bit all leave the set empty, and the answer is the id passed in each time.
    EXPECT_EQ(collector.remap(0, 0x40), 0);
    EXPECT_EQ(collector.remap(-999998, 0x40), -999998);
    EXPECT_EQ(collector.remap(id(4), 0x1), id(4));
    EXPECT_TRUE(set.empty());
    // The same id as before is now collected, since 0x41 contains 0x40.
    EXPECT_EQ(collector.remap(id(4), 0x41), id(4));
    EXPECT_EQ(set, (InstanceIdSet{id(4)}));
}

} // namespace vireo

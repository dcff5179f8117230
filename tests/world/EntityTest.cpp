// Entities and components: attaching, messages, activation through the transform hierarchy, the entity
// lists, the stored form in every kind (both byte orders, older data), and load repair.
#include "world/entities/Entity.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/PersistentObjectProvider.h"
#include "serialize/ByteSwap.h"
#include "serialize/PagedSources.h"
#include "serialize/TypeTree.h"
#include "support/EntityTestWorld.h"
#include "ui/UiAnchoredRect.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {

// What the recording components saw, in order.
std::vector<std::string> g_entityTestEvents;
int g_entityTestErrors = 0;

// Counts messages of error level and ignores their text and arguments, so the tests check how many
// errors were logged but not what they said.
bool entityTestCountErrors(int level, const char*, va_list) {
    if (level == kDiagnosticLevelError) {
        ++g_entityTestErrors;
    }
    return true;
}

constexpr int32_t kEntityTestProbeId = 226;
constexpr int32_t kEntityTestOtherProbeId = 227;
constexpr int32_t kEntityTestLookupProbeId = 228;

MessageIdentifier g_entityTestPing("entityTestPing");

// A component that records its hooks under a label and answers entity flags.
class EntityTestProbe : public Component {
public:
    EntityTestProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kEntityTestProbeId; }
    void awake(int32_t mode) override { record("awake", mode); }
    void onDeactivate(int32_t mode) override { record("deactivate", mode); }
    void onEntityDestroying() override { record("destroying", 0); }
    // A test sets this value before attaching the probe, because attaching is what makes the
    // entity combine the flags of its components.
    uint32_t getEntityFlags() const override { return flagsToReport; }
    void onEntityFlagsChanged(uint32_t flags) override { record("flags", static_cast<int32_t>(flags)); }

    // Entries read "tag:hook:value". A probe tagged "b" that is woken with mode 8 logs
    // "b:awake:8".
    void record(const char* what, int32_t value) {
        g_entityTestEvents.push_back(tag + ":" + what + ":" + std::to_string(value));
    }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(EntityTestProbe, label, label, mode);
    }

    std::string tag = "?";
    uint32_t flagsToReport = 0;
};

// Inherits the recording hooks and differs only in its class id. It is registered below the plain
// probe, which lets a test see whether something bound to the base class also reaches a derived
// one.
class EntityTestOtherProbe : public EntityTestProbe {
public:
    using EntityTestProbe::EntityTestProbe;
    int32_t getClassId() const override { return kEntityTestOtherProbeId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(EntityTestOtherProbe, label, label, mode);
    }
};

// A component that, woken, looks its entity's other probe up by class id (as a mesh link looks for its
// renderer) and records the class of what it found (0: nothing).
class EntityTestLookupProbe : public Component {
public:
    EntityTestLookupProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kEntityTestLookupProbeId; }
    void awake(int32_t) override {
        // An unowned probe records 0 as well, so a check for "lookup found 0" is only meaningful
        // when the owner was set before waking.
        Component* found =
            getEntity() != nullptr ? getEntity()->findComponentByClassId(kEntityTestOtherProbeId) : nullptr;
        g_entityTestEvents.push_back("lookup found " +
                                     std::to_string(found != nullptr ? found->getClassId() : 0));
    }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(EntityTestLookupProbe, label, label, mode);
    }
};

// A store of one lookup probe that belongs to an entity: loading it makes it, under its stored id, and wakes
// it as a load does; its class is known from the store without loading.
class EntityTestLookupStore final : public PersistentObjectProvider {
public:
    Object* loadObject(int32_t instanceId) override {
        // Once the object has been made, later requests return it instead of producing a second
        // object under the same id.
        if (instanceId != storedId || loaded != nullptr) {
            return loaded;
        }
        // Stored in the member before the object is woken, so a request for the same id made
        // during awake gets this object back.
        loaded = static_cast<Component*>(
            produceObject(kEntityTestLookupProbeId, storedId, kMemLabelObject, kCreateRegistered));
        // The owner has to be in place before awake, which looks for its neighbours through the
        // entity. It is given as an id, the way loaded data would carry it.
        loaded->getOwnerReference().setInstanceId(ownerId);
        loaded->awake(0);
        return loaded;
    }
    Object* loadObjectFromAnyThread(int32_t instanceId) override { return loadObject(instanceId); }
    bool isKnownInstance(int32_t instanceId) override { return instanceId == storedId; }
    FileReference getFileReference(int32_t) override { return FileReference{0, 0}; }
    int32_t instanceIdFromFileReference(int32_t, int32_t) override { return 0; }
    void forgetInstance(int32_t, bool) override {}
    // Answers from the id alone and does not load anything, so a caller can learn the class of a
    // slot while its component is still unloaded.
    int32_t storedClassIdOf(int32_t instanceId) override {
        return instanceId == storedId ? kEntityTestLookupProbeId : 0;
    }

    int32_t storedId = 4242;
    // The test has to set this before the first load; with 0 the loaded component would have no
    // entity.
    int32_t ownerId = 0;
    Component* loaded = nullptr;
};

int entityTestPingHandler(Object* component, int, MessageData* data) {
    // The cast holds because the handler is registered for the probe class, so the receivers are
    // probes or derived from them. A message without data is logged as -1, which keeps it apart
    // from a value of 0.
    static_cast<EntityTestProbe*>(component)->record("ping", data != nullptr ? data->getInt() : -1);
    return 0;
}

class EntityTestWorld : public testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(
            [] {
                addClassRecord(kEntityTestProbeId, Component::kClassId, "EntityTestProbe",
                               sizeof(EntityTestProbe), &EntityTestProbe::create, false);
                addClassRecord(kEntityTestOtherProbeId, kEntityTestProbeId, "EntityTestOtherProbe",
                               sizeof(EntityTestOtherProbe), &EntityTestOtherProbe::create, false);
                addClassRecord(kEntityTestLookupProbeId, Component::kClassId, "EntityTestLookupProbe",
                               sizeof(EntityTestLookupProbe), &EntityTestLookupProbe::create, false);
                registerUiAnchoredRectClass();
            },
            [] { registerMessageHandler(kEntityTestProbeId, g_entityTestPing, entityTestPingHandler, 0); });
        g_entityTestEvents.clear();
        g_entityTestErrors = 0;
        static bool listening = false;
        // SetUp runs once per test, but the listener is added once per process, so that one error
        // is not counted several times.
        if (!listening) {
            addLogListener(entityTestCountErrors);
            listening = true;
        }
    }
    void TearDown() override { stopEntityTestWorld(); }

    // The entity starts inactive and without a transform, unlike a complete one from makeNode. The
    // repair tests depend on starting from such an incomplete entity.
    Entity* makeEntity(const char* name) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        entity->setName(name);
        created.push_back(entity->getInstanceId());
        return entity;
    }
    template <typename T = EntityTestProbe>
    T* makeProbe(const char* tag, int32_t classId = kEntityTestProbeId) {
        // The cast is unchecked: T has to fit the class registered under classId, so both are
        // passed together for a derived probe.
        auto* probe = static_cast<T*>(produceObject(classId, 0, kMemLabelObject, kCreateRegistered));
        probe->tag = tag;
        created.push_back(probe->getInstanceId());
        return probe;
    }
    Transform* makeTransform(Entity* entity, int32_t classId = Transform::kClassId) {
        auto* transform =
            static_cast<Transform*>(produceObject(classId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        created.push_back(transform->getInstanceId());
        // With a null entity the transform stays unowned, for tests that place it in a slot
        // themselves. Passing another class id produces a class derived from Transform instead.
        if (entity != nullptr) {
            entity->attachComponent(transform);
        }
        return transform;
    }
    // An entity with a transform and a probe, optionally under a parent entity.
    Entity* makeNode(const char* name, Entity* parentEntity) {
        Entity* entity = makeEntity(name);
        Transform* transform = makeTransform(entity);
        // The probe carries the entity's name as its tag, so the event log reads as a list of
        // entities.
        entity->attachComponent(makeProbe(name));
        if (parentEntity != nullptr) {
            // The parent must already have a transform, as entities made by this function do.
            transform->setParent(static_cast<Transform*>(parentEntity->getTransform()));
        }
        return entity;
    }

    std::vector<int32_t> created;
};

TEST_F(EntityTestWorld, AttachingAwakesWithTheEntityStateAndUpdatesTheFlags) {
    Entity* entity = makeEntity("e");
    EntityTestProbe* first = makeProbe("a");
    first->flagsToReport = 0x40;
    entity->attachComponent(first);
    EXPECT_EQ(first->getEntity(), entity);
    EXPECT_EQ(entity->getComponentFlags(), 0x40u);
    entity->activate();
    g_entityTestEvents.clear();

    EntityTestProbe* second = makeProbe("b");
    second->flagsToReport = 0x80;
    entity->attachComponent(second);
    // Awake with the active mode, then both components hear the new combined flags.
    EXPECT_EQ(g_entityTestEvents, (std::vector<std::string>{"b:awake:8", "a:flags:192", "b:flags:192"}));
    EXPECT_EQ(entity->indexOfComponent(second), 1);

    // Removing a component clears its owner and recomputes the flags from what is left, so 0x40
    // disappears and 0x80 stays.
    entity->removeComponentAt(0);
    EXPECT_EQ(first->getEntity(), nullptr);
    EXPECT_EQ(entity->getComponentCount(), 1u);
    EXPECT_EQ(entity->getComponentFlags(), 0x80u);
}

TEST_F(EntityTestWorld, MessagesReachOnlyClassesThatTakeThemIncludingDerivedOnes) {
    Entity* empty = makeEntity("empty");
    MessageData data = MessageData::fromInt(kMessageParameterValueKindBase, 5);
    // An entity without any component slots must handle both a message and a transform lookup,
    // giving 0 and null.
    EXPECT_EQ(empty->sendMessage(g_entityTestPing, &data), 0);
    EXPECT_EQ(empty->getTransform(), nullptr);

    Entity* entity = makeEntity("e");
    makeTransform(entity);
    entity->attachComponent(makeProbe("base"));
    entity->attachComponent(makeProbe<EntityTestOtherProbe>("derived", kEntityTestOtherProbeId));
    g_entityTestEvents.clear();
    EXPECT_EQ(entity->sendMessage(g_entityTestPing, &data), 3);
    // The handler was registered for the base probe's class only; the derived probe receives the
    // ping through its place in the class hierarchy. The transform has no handler and logs
    // nothing.
    EXPECT_EQ(g_entityTestEvents, (std::vector<std::string>{"base:ping:5", "derived:ping:5"}));
    EXPECT_TRUE(entity->hasMessageReceiver(g_entityTestPing));
    EXPECT_FALSE(entity->hasMessageReceiver(kLayerOrTagChangedMessage));
}

TEST_F(EntityTestWorld, ActivationAwakesAfterTheWholeHierarchyAndDeactivatesChildrenFirst) {
    Entity* root = makeNode("root", nullptr);
    Entity* child = makeNode("child", root);
    makeNode("grandchild", child);
    // Sets the switches of child and grandchild directly, without activating them. Both now want
    // to be active but wait for the root, so activating the root has to reach all three levels.
    child->active = 1;
    static_cast<Transform*>(child->getTransform())->getChild(0)->getEntity()->active = 1;
    g_entityTestEvents.clear();

    root->activate();
    EXPECT_TRUE(root->isInEntityList());
    EXPECT_TRUE(child->isActiveInHierarchy());
    // Every component is awoken with mode 8 only after the recursion (children were visited first but
    // awoken in the pending list's order).
    ASSERT_EQ(g_entityTestEvents.size(), 3u);
    for (const std::string& event : g_entityTestEvents) {
        EXPECT_NE(event.find(":awake:8"), std::string::npos) << event;
    }

    g_entityTestEvents.clear();
    root->deactivate(0);
    // Deactivation runs from the leaf up to the root, so a child's components are told while those
    // of its ancestors have not yet been. Below the root only the hierarchy state changes; the
    // child's own switch stays on.
    EXPECT_EQ(g_entityTestEvents, (std::vector<std::string>{"grandchild:deactivate:0", "child:deactivate:0",
                                                            "root:deactivate:0"}));
    EXPECT_FALSE(child->isInEntityList());
    EXPECT_FALSE(child->isActiveInHierarchy());
    EXPECT_TRUE(child->isActive());
}

TEST_F(EntityTestWorld, DeactivatingBelowAnInactiveParentOnlyClearsTheSwitch) {
    Entity* root = makeNode("root", nullptr);
    Entity* child = makeNode("child", root);
    child->active = 1;
    g_entityTestEvents.clear();
    // The child was never active in the hierarchy, so clearing its switch must not notify the
    // probe.
    child->setActive(false);
    EXPECT_FALSE(child->isActive());
    EXPECT_TRUE(g_entityTestEvents.empty());

    // Re-parenting under an active root activates the child's hierarchy.
    child->setActive(true); // still inactive: the root is off
    EXPECT_FALSE(child->isActiveInHierarchy());
    root->setActive(true);
    EXPECT_TRUE(child->isActiveInHierarchy());
    // Moving the child out from under its parent keeps it active, since its own switch is on and
    // no parent is left to hold it back.
    static_cast<Transform*>(child->getTransform())->setParent(nullptr);
    EXPECT_TRUE(child->isActiveInHierarchy());
}

TEST_F(EntityTestWorld, SetActiveRecursivelySwitchesTheWholeSubtree) {
    Entity* root = makeNode("root", nullptr);
    Entity* child = makeNode("child", root);
    // Writes the switch of every entity in the subtree, whereas setActive on the root would leave
    // the child's switch as it is. That is why the child reports inactive after the second call
    // even on its own.
    root->setActiveRecursively(true);
    EXPECT_TRUE(child->isActive());
    EXPECT_TRUE(child->isActiveInHierarchy());
    root->setActiveRecursively(false);
    EXPECT_FALSE(child->isActive());
    EXPECT_FALSE(root->isInEntityList());
}

TEST_F(EntityTestWorld, ReenteredActivationIsRefused) {
    Entity* entity = makeNode("e", nullptr);
    // Imitates a call that arrives while an activation of the same entity is still running. The
    // nested call must log one error and leave the entity out of the lists.
    entity->activating = 1;
    entity->active = 1;
    entity->activateRecursive(0, nullptr);
    EXPECT_EQ(g_entityTestErrors, 1);
    EXPECT_FALSE(entity->isInEntityList());
    // The mark was set by hand, so no activation will clear it; it is taken back before the world
    // is torn down.
    entity->activating = 0;
}

TEST_F(EntityTestWorld, LayersAboveThirtyOneAreRefusedWithoutAMessage) {
    Entity* entity = makeEntity("e");
    entity->setLayer(31);
    EXPECT_EQ(entity->getLayer(), 31u);
    // 31 is the highest layer accepted. The value 32 is dropped with one error and the previous
    // layer stays; setting 31 logs nothing.
    entity->setLayer(32);
    EXPECT_EQ(entity->getLayer(), 31u);
    EXPECT_EQ(g_entityTestErrors, 1);
}

TEST_F(EntityTestWorld, TaggedEntitiesJoinTheTaggedListAndTheEarliestIsFoundFromTheBack) {
    Entity* first = makeEntity("first");
    Entity* second = makeEntity("second");
    first->setTag(7);
    second->setTag(7);
    first->activate();
    second->activate();
    EntityLists* lists = getEntityLists();
    // Checked first because the neighbour of an empty list's head is not an entity's node and
    // could not be converted to one.
    ASSERT_FALSE(lists->tagged.isEmptyList());
    // Entities join at the front, so next is the latest and previous the earliest: after first and
    // then second have joined, walking backwards meets first before second.
    EXPECT_EQ(Entity::fromListNode(lists->tagged.previous), first);
    EXPECT_EQ(Entity::fromListNode(lists->tagged.next), second);
    EXPECT_TRUE(lists->untagged.isEmptyList());
    // Clearing the tag of an active entity moves it to the untagged list at once, without another
    // activation.
    first->setTag(0);
    EXPECT_EQ(Entity::fromListNode(lists->untagged.next), first);
}

TEST_F(EntityTestWorld, SlotsResolveLazilyAndInstanceIdZeroIsNull) {
    Entity* entity = makeEntity("e");
    EntityTestProbe* probe = makeProbe("p");
    ComponentSlot slot;
    slot.classId = kEntityTestProbeId;
    // Names the probe by id only and goes around attachComponent, so the slot is in the state
    // loaded data has before anything asks for the component.
    slot.component.setInstanceId(probe->getInstanceId());
    entity->getComponentSlots().pushBack(slot);
    ComponentSlot nullSlot;
    nullSlot.classId = kEntityTestProbeId;
    nullSlot.component.setInstanceId(0);
    entity->getComponentSlots().pushBack(nullSlot);
    EXPECT_EQ(entity->getComponentAt(0), probe);
    // The lookup also stores the resolved object in the slot, so later accesses need no search by
    // id.
    EXPECT_TRUE(entity->getComponentSlots()[0].component.isResolved());
    EXPECT_EQ(entity->getComponentAt(1), nullptr);
    // For id 0 the slot ends up holding a plain null word, not a marked id that would be looked up
    // again each time.
    EXPECT_EQ(entity->getComponentSlots()[1].component.getWord(), 0u);
}

// ---- stored form ----------------------------------------------------------------------------------------

DynamicArray<uint8_t> entityTestWrite(Object& object, uint32_t flags) {
    DynamicArray<uint8_t> bytes;
    ByteArrayPagedOutput sink(&bytes);
    StreamWriter writer(flags);
    writer.cursor.open(&sink);
    object.transferStreamWrite(writer);
    EXPECT_TRUE(writer.cursor.finish());
    return bytes;
}

template <typename Reader>
void entityTestRead(Object& object, const DynamicArray<uint8_t>& bytes, uint32_t flags) {
    ByteArrayPagedInput source(&bytes);
    Reader reader(flags);
    reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
    // The branch is chosen at compile time because each reader type fits just one of the two
    // transfer functions; an ordinary if would have to compile both.
    if constexpr (std::is_same_v<Reader, SwappedStreamReader>) {
        object.transferStreamReadSwapped(reader);
    } else {
        object.transferStreamRead(reader);
    }
    // Every byte must have been consumed. A field read with the wrong size or a missed padding
    // would show up here even if the values looked right.
    EXPECT_EQ(reader.cursor.close(), bytes.size());
}

// The stored bytes of an entity, built by hand in either byte order.
struct EntityTestBytes {
    bool big = false;
    DynamicArray<uint8_t> bytes;
    // Emits the bytes in the chosen order whatever the host's own order is. The value 9 becomes 09
    // 00 00 00, or 00 00 00 09 when big is set.
    void word(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.pushBack(static_cast<uint8_t>(big ? v >> (24 - 8 * i) : v >> (8 * i)));
        }
    }
    void half(uint16_t v) {
        bytes.pushBack(static_cast<uint8_t>(big ? v >> 8 : v));
        bytes.pushBack(static_cast<uint8_t>(big ? v : v >> 8));
    }
    // Writes the length, the characters without a terminator, and zeros up to a multiple of four.
    // "Crate" takes 4 + 5 + 3 = 12 bytes. The padding is measured from the start of the whole
    // buffer, so it matches the stored alignment only if the buffer begins at an aligned position.
    void text(const char* s) {
        word(static_cast<uint32_t>(std::strlen(s)));
        for (const char* p = s; *p != '\0'; ++p) {
            bytes.pushBack(static_cast<uint8_t>(*p));
        }
        while (bytes.size() % 4 != 0) {
            bytes.pushBack(0);
        }
    }
};

EntityTestBytes entityTestStoredEntity(bool big) {
    EntityTestBytes b;
    b.big = big;
    // The slot count, followed by three words per slot: class id, instance id and a zero word.
    // With 28 bytes for the list, 4 for the layer, 12 for the name, 2 for the tag and 1 for the
    // switch, the record is 47 bytes long and has no padding at the end.
    b.word(2);
    b.word(4);
    b.word(1000);
    b.word(0);
    b.word(kEntityTestProbeId);
    b.word(1002);
    b.word(0);
    b.word(9);           // layer
    b.text("Crate");     // name, padded
    b.half(0x1234);      // tag
    b.bytes.pushBack(1); // active
    return b;
}

TEST_F(EntityTestWorld, StoredLayoutReadsInBothByteOrdersAndWritesBackIdentically) {
    // Little-endian is taken as the native order, so the plain reader gets the first buffer and
    // the swapping reader the second.
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "opposite byte order" : "native byte order");
        EntityTestBytes stored = entityTestStoredEntity(big);
        Entity* entity = makeEntity("before");
        if (big) {
            entityTestRead<SwappedStreamReader>(*entity, stored.bytes, 0);
        } else {
            entityTestRead<StreamReader>(*entity, stored.bytes, 0);
        }
        ASSERT_EQ(entity->getComponentCount(), 2u);
        EXPECT_EQ(entity->getComponentSlots()[0].classId, 4);
        // An unresolved reference keeps its id with the lowest bit set as a mark, so 1000 is held
        // as 1001. This works for even ids, such as the ones stored here.
        EXPECT_EQ(entity->getComponentSlots()[0].component.getWord(), 1000u | 1u);
        EXPECT_EQ(entity->getComponentSlots()[1].component.getWord(), 1002u | 1u);
        EXPECT_EQ(entity->getLayer(), 9u);
        EXPECT_STREQ(entity->getName(), "Crate");
        EXPECT_EQ(entity->getTag(), 0x1234);
        EXPECT_TRUE(entity->isActive());
        // The writer produces native order only, so the byte comparison makes sense only for the
        // native buffer.
        if (!big) {
            // Unresolved ids are written as they are, without a look-up.
            DynamicArray<uint8_t> written = entityTestWrite(*entity, 0);
            ASSERT_EQ(written.size(), stored.bytes.size());
            EXPECT_EQ(std::memcmp(written.data(), stored.bytes.data(), written.size()), 0);
        }
    }
}

TEST_F(EntityTestWorld, SkippingEntityLinksLeavesTheListAndOwnersAlone) {
    Entity* source = makeEntity("source");
    source->setLayer(3);
    source->attachComponent(makeProbe("p"));
    DynamicArray<uint8_t> bytes = entityTestWrite(*source, kTransferSkipEntityLinks);
    Entity* target = makeEntity("target");
    EntityTestProbe* kept = makeProbe("kept");
    target->attachComponent(kept);
    entityTestRead<StreamReader>(*target, bytes, kTransferSkipEntityLinks);
    // The list was neither written nor read, so the target keeps its own probe while layer and
    // name come from the source.
    EXPECT_EQ(target->getComponentAt(0), kept);
    EXPECT_EQ(target->getLayer(), 3u);
    EXPECT_STREQ(target->getName(), "source");

    EntityTestProbe* probe = makeProbe("q");
    // Sets only the owner link and adds no slot to the entity, which is enough to see what a
    // component writes about its owner.
    probe->setOwner(source);
    DynamicArray<uint8_t> componentBytes = entityTestWrite(*probe, kTransferSkipEntityLinks);
    // The owner link is all that the base component stores, so leaving links out yields nothing at
    // all. With the link it takes 8 bytes, of which the first four hold the owner's id.
    EXPECT_EQ(componentBytes.size(), 0u);
    DynamicArray<uint8_t> withOwner = entityTestWrite(*probe, 0);
    ASSERT_EQ(withOwner.size(), 8u);
    int32_t ownerId;
    std::memcpy(&ownerId, withOwner.data(), 4);
    EXPECT_EQ(ownerId, source->getInstanceId());
}

// The type tree of the running entity, stored and read back, then a converting read of written data.
TEST_F(EntityTestWorld, ConvertingReadOfOlderDataActivatesPersistentEntities) {
    Entity* source = makeEntity("stored");
    source->setLayer(5);
    // The stored switch is off, so a target that ends up active can only have been switched on by
    // the handling of older data.
    source->active = 0;
    TypeTree tree;
    generateTypeTree(*source, tree, 0);
    DynamicArray<uint8_t> bytes = entityTestWrite(*source, 0);

    for (bool persistent : {false, true}) {
        for (int version : {4, 3}) {
            SCOPED_TRACE(std::to_string(version) + (persistent ? " persistent" : " run-time"));
            TypeTree stored;
            // Works on a copy so that the generated tree keeps its version for the next round. The
            // bytes and the field layout are identical in all four rounds; only the version number
            // and the persistence of the target vary.
            stored.assign(tree);
            stored.version = version;
            Entity* target = makeEntity("target");
            target->setPersistent(persistent);
            ByteArrayPagedInput input(&bytes);
            ConvertingReader reader;
            reader.initialize(&stored, 0, static_cast<uint32_t>(bytes.size()), 0)
                .open(&input, 0, static_cast<uint32_t>(bytes.size()));
            target->transferConvertingRead(reader);
            reader.cursor.close();
            EXPECT_EQ(target->getLayer(), 5u);
            EXPECT_STREQ(target->getName(), "stored");
            // One of the four combinations activates: version 3 read into a persistent entity.
            // Version 4 keeps the stored value, and so does a run-time entity with version 3.
            EXPECT_EQ(target->isActive(), persistent && version == 3);
            target->setPersistent(false);
        }
    }
}

// ---- load repair ----------------------------------------------------------------------------------------

TEST_F(EntityTestWorld, RepairAddsAMissingTransformInTheFirstSlot) {
    Entity* entity = makeEntity("bare");
    // The missing transform is created, owned by the entity and put in slot 0, and the repair is
    // logged as one error.
    entity->validateComponents();
    EXPECT_EQ(g_entityTestErrors, 1);
    ASSERT_EQ(entity->getComponentCount(), 1u);
    EXPECT_EQ(entity->getComponentSlots()[0].classId, Transform::kClassId);
    Component* transform = entity->getComponentAt(0);
    ASSERT_NE(transform, nullptr);
    created.push_back(transform->getInstanceId());
    EXPECT_EQ(transform->getEntity(), entity);
}

TEST_F(EntityTestWorld, RepairMovesTheTransformToTheFirstSlotAndDropsDanglingSlots) {
    Entity* entity = makeEntity("e");
    EntityTestProbe* first = makeProbe("first");
    EntityTestProbe* second = makeProbe("second");
    // Adds the slot and sets the owner without waking the component, which gives the entity the
    // wrong order that loaded data could have.
    entity->appendComponentSlot(first);
    entity->appendComponentSlot(second);
    Transform* transform = makeTransform(nullptr);
    entity->appendComponentSlot(transform);
    ComponentSlot dangling;
    dangling.classId = kEntityTestProbeId;
    // No object has this id, so the slot can neither be resolved nor loaded.
    dangling.component.setInstanceId(-999998);
    entity->getComponentSlots().pushBack(dangling);

    entity->validateComponents();
    EXPECT_EQ(g_entityTestErrors, 1); // the dangling slot
    ASSERT_EQ(entity->getComponentCount(), 3u);
    // The transform changes places with the first slot and the others are not shifted: first,
    // second, transform becomes transform, second, first. Moving it logs nothing.
    EXPECT_EQ(entity->getComponentAt(0), transform);
    EXPECT_EQ(entity->getComponentAt(1), second);
    EXPECT_EQ(entity->getComponentAt(2), first);
}

TEST_F(EntityTestWorld, RepairDropsComponentsOfAnotherEntityAndAdoptsOwnerlessOnes) {
    Entity* owner = makeEntity("owner");
    Entity* other = makeEntity("other");
    makeTransform(owner);
    makeTransform(other);
    EntityTestProbe* foreign = makeProbe("foreign");
    owner->appendComponentSlot(foreign);
    // Pushed as a raw slot so that the probe's owner stays the other entity. The two entities now
    // both list it, but only one of them owns it.
    other->getComponentSlots().pushBack(ComponentSlot{kEntityTestProbeId, LazyObjectReference()});
    other->getComponentSlots()[1].component.setObject(foreign);
    EntityTestProbe* ownerless = makeProbe("ownerless");
    other->getComponentSlots().pushBack(ComponentSlot{kEntityTestProbeId, LazyObjectReference()});
    other->getComponentSlots()[2].component.setObject(ownerless);

    other->validateComponents();
    // One error for the foreign component and one for the ownerless one. The foreign slot is
    // dropped, so the ownerless probe moves from index 2 to index 1.
    EXPECT_EQ(g_entityTestErrors, 2);
    ASSERT_EQ(other->getComponentCount(), 2u);
    EXPECT_EQ(other->getComponentAt(1), ownerless);
    EXPECT_EQ(ownerless->getEntity(), other);
    EXPECT_EQ(foreign->getEntity(), owner);
    // The foreign probe is not destroyed and keeps its real owner; it only receives the flags that
    // mark it as having been found in another entity.
    EXPECT_EQ(foreign->getInheritedFlags(), kForeignComponentInheritedFlags);
}

TEST_F(EntityTestWorld, AnAnchoredRectTakesOverAPlainTransformUnlessTheEntityIsStored) {
    for (bool persistent : {false, true}) {
        SCOPED_TRACE(persistent ? "stored entity" : "run-time entity");
        Entity* parentEntity = makeNode("parent", nullptr);
        Entity* entity = makeEntity("e");
        Transform* plain = makeTransform(nullptr);
        entity->appendComponentSlot(plain);
        plain->setParent(static_cast<Transform*>(parentEntity->getTransform()));
        plain->localPosition = {3.0f, 4.0f, 5.0f};
        auto* rect = static_cast<UiAnchoredRect*>(makeTransform(nullptr, kUiAnchoredRectClassId));
        entity->appendComponentSlot(rect);
        // Taken now because the plain transform may be destroyed by the call below, after which
        // only its id can be used to check on it.
        const int32_t plainId = plain->getInstanceId();
        entity->setPersistent(persistent);

        entity->ensureSingleTransformFirst(false, false);
        if (persistent) {
            // A persistent entity keeps both transforms untouched. The mark is removed before the
            // next round, which starts with new entities.
            EXPECT_EQ(entity->getComponentCount(), 2u);
            EXPECT_EQ(entity->getComponentAt(0), plain);
            entity->setPersistent(false);
            continue;
        }
        ASSERT_EQ(entity->getComponentCount(), 1u);
        EXPECT_EQ(entity->getComponentAt(0), rect);
        EXPECT_EQ(findObjectByInstanceId(plainId), nullptr);
        EXPECT_EQ(rect->getParent(), parentEntity->getTransform());
        EXPECT_EQ(rect->localPosition.x, 3.0f);
        // The rect takes over the local position (3, 4, 5) and also derives its two-dimensional
        // offset (3, 4) from it.
        EXPECT_EQ(rect->offset.x, 3.0f);
        EXPECT_EQ(rect->offset.y, 4.0f);
        auto* parentTransform = static_cast<Transform*>(parentEntity->getTransform());
        // The parent has to list the rect where it listed the plain transform, at index 0;
        // otherwise the hierarchy would be linked in one direction only.
        EXPECT_EQ(parentTransform->findChild(rect), 0u);
    }
}

// Damaged data: a transform names as its parent a transform that does not list it, and a third lists as its
// child a transform whose parent is another; when the merge of two transforms of one entity destroys the
// second, neither link may be left pointing at the destroyed object.
TEST_F(EntityTestWorld, MergingTransformsOfLoadedDataLeavesNoLinkToTheDestroyedOne) {
    Entity* entity = makeEntity("two transforms");
    Transform* kept = makeTransform(nullptr);
    Transform* merged = makeTransform(nullptr);
    entity->appendComponentSlot(kept);
    entity->appendComponentSlot(merged);
    Transform* orphan = makeTransform(makeEntity("orphan"));
    // Sets one side of the link only. Neither this transform nor the lister below can be reached
    // through the parent or children of the merged transform, so clearing just its own links would
    // miss both.
    orphan->parent.setObject(merged); // merged does not list it
    Transform* lister = makeTransform(makeEntity("lister"));
    LazyObjectReference link;
    link.setObject(merged); // merged's parent is not lister
    lister->children.pushBack(link);
    const int32_t mergedId = merged->getInstanceId();

    entity->validateComponents();
    // Asserted first, since the checks on the two links are about what remains after the
    // destruction.
    ASSERT_EQ(findObjectByInstanceId(mergedId), nullptr);
    EXPECT_EQ(entity->getComponentAt(0), kept);
    EXPECT_EQ(orphan->getParent(), nullptr);
    EXPECT_EQ(lister->getChildCount(), 0u);
}

// Damaged data lists one transform in two slots: the second slot goes, and the transform is neither merged
// with itself nor destroyed while the first slot names it.
TEST_F(EntityTestWorld, AComponentListedTwiceKeepsOneSlotAndIsNotMergedWithItself) {
    Entity* entity = makeEntity("listed twice");
    Transform* transform = makeTransform(entity);
    entity->getComponentSlots().pushBack(ComponentSlot{Transform::kClassId, LazyObjectReference()});
    // Both slots now name the same object. A repair that compared slots instead of objects would
    // see two transforms, merge them and destroy the only one.
    entity->getComponentSlots()[1].component.setObject(transform);
    const int32_t id = transform->getInstanceId();

    entity->validateComponents();
    // The duplicate costs one error, and the object is still registered under its id and owned by
    // the entity.
    EXPECT_EQ(g_entityTestErrors, 1);
    EXPECT_EQ(findObjectByInstanceId(id), transform);
    ASSERT_EQ(entity->getComponentCount(), 1u);
    EXPECT_EQ(entity->getComponentAt(0), transform);
    EXPECT_EQ(transform->getEntity(), entity);
}

// Damaged data stores another component's class id in a slot that names a transform; a component loaded
// and woken by the repair looks that class up. Every slot carries its object's class before anything loads,
// so the lookup never takes the transform for the class it asked for.
TEST_F(EntityTestWorld, AComponentWokenByTheRepairNeverFindsANeighbourByAWrongStoredClassId) {
    Entity* entity = makeEntity("mislabelled");
    Transform* transform = makeTransform(nullptr);
    // Gives the transform its proper owner, so that the wrong class id in its slot is the only
    // damage.
    transform->setOwner(entity);
    EntityTestLookupStore store;
    store.ownerId = entity->getInstanceId();
    setPersistentObjectProvider(&store);
    ComponentSlot mislabelled{kEntityTestOtherProbeId, LazyObjectReference()};
    mislabelled.component.setInstanceId(transform->getInstanceId());
    // The mislabelled slot comes before the one that has to be loaded. When the loaded probe wakes
    // and searches by class id, a label left uncorrected would make it find the transform.
    entity->getComponentSlots().pushBack(mislabelled);
    ComponentSlot stored{kEntityTestLookupProbeId, LazyObjectReference()};
    stored.component.setInstanceId(store.storedId);
    entity->getComponentSlots().pushBack(stored);

    entity->validateComponents();
    // The provider is a local object, so it is unregistered before the first ASSERT, which could
    // otherwise return and leave a pointer to a destroyed store.
    setPersistentObjectProvider(nullptr);
    ASSERT_NE(store.loaded, nullptr);
    created.push_back(store.loaded->getInstanceId());
    // 0 means that nothing was found. Had the slot still carried the wrong label, the transform's
    // class id would appear here instead.
    EXPECT_EQ(g_entityTestEvents, std::vector<std::string>({"lookup found 0"}));
    ASSERT_EQ(entity->getComponentCount(), 2u);
    EXPECT_EQ(entity->getComponentSlots()[0].classId, Transform::kClassId);
    EXPECT_EQ(entity->getComponentSlots()[1].classId, kEntityTestLookupProbeId);
}

TEST(EntityRepairTest, RelativeComparisonIsStrictAtTheTolerance) {
    EXPECT_TRUE(approximatelyEqualRelative(2.5f, 2.5f));
    // Near zero the tolerance has a fixed floor: 5e-7 lies below it, while exactly 1e-6 is already
    // rejected.
    EXPECT_TRUE(approximatelyEqualRelative(0.0f, 5e-7f));
    EXPECT_FALSE(approximatelyEqualRelative(0.0f, 1e-6f));
    // For large values the tolerance grows with them: at 1000 a difference of 0.005 passes
    // although it is far above 1e-6, and 0.1 does not.
    EXPECT_TRUE(approximatelyEqualRelative(1000.0f, 1000.005f));
    EXPECT_FALSE(approximatelyEqualRelative(1000.0f, 1000.1f));
}

// Stored links can name objects of any class: such a link counts as empty.
TEST_F(EntityTestWorld, LinksToObjectsOfTheWrongClassResolveToNothing) {
    Entity* entity = makeEntity("e");
    EntityTestProbe* probe = makeProbe("p");
    ComponentSlot slot;
    slot.classId = Transform::kClassId; // says transform, names a probe
    slot.component.setInstanceId(probe->getInstanceId());
    entity->getComponentSlots().pushBack(slot);
    // The class of the object decides, not the class id in the slot, so the probe is never handed
    // out as a transform.
    EXPECT_EQ(entity->getTransform(), nullptr);

    Transform* transform = makeTransform(nullptr);
    transform->parent.setInstanceId(entity->getInstanceId());
    EXPECT_EQ(transform->getParent(), nullptr);
    // Asking for the parent also clears the unusable link, so it does not have to be resolved
    // again.
    EXPECT_TRUE(transform->parent.isNull());
    // The owner link names a transform instead of an entity and so counts as no owner. The repair
    // below can therefore keep the probe in this entity instead of dropping it as a foreign
    // component.
    probe->getOwnerReference().setInstanceId(transform->getInstanceId());
    EXPECT_EQ(probe->getEntity(), nullptr);

    entity->validateComponents();
    // The slot now carries its object's class; a transform was added in front of it.
    ASSERT_EQ(entity->getComponentCount(), 2u);
    EXPECT_EQ(entity->getComponentSlots()[1].classId, kEntityTestProbeId);
    EXPECT_EQ(entity->getComponentSlots()[0].classId, Transform::kClassId);
}

} // namespace vireo

// The enable switch and the active state: one notification per change of the active state, whether it comes
// from the switch, the entity's activation (also through a parent), the component's destruction or a
// notification that switches the component again; the stored form; the class registration.
#include "world/EnableableComponent.h"
#include "support/EntityTestWorld.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeConverters.h"
#include "serialize/TypeTree.h"
#include "world/ComponentUpdateList.h"
#include "world/Transform.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {

constexpr int32_t kEnableableTestProbeClassId = 228;

// The log is global because the probes write to it from inside notifications. It outlives a single
// test, so the fixture empties it at the start and the tests clear it between phases.
std::vector<std::string> g_enableableTestEvents;

// Declared ahead so that the hook type can take the probe by reference before the class is
// defined.
class EnableableTestProbe;
using EnableableTestHook = void (*)(EnableableTestProbe& probe);

// Records its notifications as "<tag> enable(<active>)" and "<tag> disable(<active>)"; a hook may run
// inside onEnable.
class EnableableTestProbe : public EnableableComponent {
public:
    EnableableTestProbe(MemoryLabel label, ObjectCreationMode mode) : EnableableComponent(label, mode) {}
    int32_t getClassId() const override { return kEnableableTestProbeClassId; }
    // Records before it runs the hook. If the hook switches the component off, the nested
    // "disable" therefore lands after "enable" in the log.
    void onEnable() override {
        record("enable");
        if (enableHook != nullptr) {
            enableHook(*this);
        }
    }
    void onDisable() override { record("disable"); }
    // Reads active at the moment of the notification, so the logged digit checks ordering too: "p
    // enable(1)" means the flag was already set when onEnable ran, "p disable(0)" that it was
    // already cleared.
    void record(const char* what) const {
        g_enableableTestEvents.push_back(tag + " " + what + "(" + (active ? "1" : "0") + ")");
    }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(EnableableTestProbe, label, label, mode);
    }

    std::string tag = "?";
    EnableableTestHook enableHook = nullptr;
};

class EnableableComponentTestWorld : public testing::Test {
protected:
    void SetUp() override {
        // The first callback registers classes and the second would register message handlers;
        // these tests send no messages, so it is null. The base class goes in first because the
        // probe's record names its id as parent.
        startEntityTestWorld(
            [] {
                registerEnableableComponentClass();
                addClassRecord(kEnableableTestProbeClassId, EnableableComponent::kClassId,
                               "EnableableTestProbe", sizeof(EnableableTestProbe),
                               &EnableableTestProbe::create, false);
            },
            nullptr);
        g_enableableTestEvents.clear();
    }
    void TearDown() override { stopEntityTestWorld(); }

    static Entity* makeEntity(const char* name, bool active) {
        // The transform is attached before the entity is activated, so an entity made here already
        // holds one component. Parenting needs that transform, and component counts include it.
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        entity->setName(name);
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        if (active) {
            entity->activate();
        }
        return entity;
    }
    // Writes the enabled field directly instead of calling setEnabled, so the starting state is
    // set without passing through the code under test. The probe has no owner until it is
    // attached.
    static EnableableTestProbe* makeProbe(const char* tag, bool enabled) {
        auto* probe = static_cast<EnableableTestProbe*>(
            produceObject(kEnableableTestProbeClassId, 0, kMemLabelObject, kCreateRegistered));
        probe->tag = tag;
        probe->enabled = enabled;
        return probe;
    }
    // Attaches (which awakes the probe) and forgets what the attaching caused.
    static EnableableTestProbe* attachProbe(Entity* entity, const char* tag, bool enabled) {
        EnableableTestProbe* probe = makeProbe(tag, enabled);
        entity->attachComponent(probe);
        g_enableableTestEvents.clear();
        return probe;
    }
    static std::vector<std::string> events() { return g_enableableTestEvents; }
};

using EnableableEvents = std::vector<std::string>;

TEST_F(EnableableComponentTestWorld, SwitchChangesNotifyOnlyWhenTheActiveStateChanges) {
    // Each row gives a starting state, a run of switch values and the exact log they must leave.
    // For "off twice" the first false logs "p disable(0)" and the second finds the component
    // inactive and logs nothing. The switches must not be empty, since the last one is read with
    // back().
    struct Case {
        const char* name;
        bool entityActive;
        bool startEnabled;
        std::vector<bool> switches;
        EnableableEvents expected;
        bool activeAfter;
    };
    const Case cases[] = {
        {"enabling an enabled active component", true, true, {true}, {}, true},
        {"off then on", true, true, {false, true}, {"p disable(0)", "p enable(1)"}, true},
        {"off twice", true, true, {false, false}, {"p disable(0)"}, false},
        {"on from off", true, false, {true}, {"p enable(1)"}, true},
        {"inactive entity", false, true, {false, true, false}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity* entity = makeEntity("e", c.entityActive);
        EnableableTestProbe* probe = attachProbe(entity, "p", c.startEnabled);
        // The active state is the conjunction of the two inputs: an enabled probe on an inactive
        // entity starts inactive, and so does a disabled probe on an active one.
        EXPECT_EQ(probe->isActive(), c.entityActive && c.startEnabled);
        for (bool value : c.switches) {
            probe->setEnabled(value);
        }
        EXPECT_EQ(events(), c.expected);
        EXPECT_EQ(probe->isActive(), c.activeAfter);
        // The switch follows the last value written even when no notification came. In the
        // "inactive entity" row it ends at false with an empty log.
        EXPECT_EQ(probe->isEnabled(), c.switches.back());
        g_enableableTestEvents.clear();
    }
}

TEST_F(EnableableComponentTestWorld, ComponentWithoutOwnerStaysInactive) {
    // Starts switched off so that setEnabled(true) is a real change. Neither that change nor awake
    // may activate the component, since there is no entity to be active.
    EnableableTestProbe* probe = makeProbe("p", false);
    probe->setEnabled(true);
    probe->awake(kAwakeDefault);
    EXPECT_TRUE(probe->isEnabled());
    EXPECT_FALSE(probe->isActive());
    EXPECT_TRUE(events().empty());
}

TEST_F(EnableableComponentTestWorld, EntityActivationReachesEnabledComponentsOnly) {
    Entity* entity = makeEntity("e", false);
    EnableableTestProbe* on = attachProbe(entity, "on", true);
    EnableableTestProbe* off = attachProbe(entity, "off", false);
    entity->activate();
    // The whole log is compared, so this also proves that the disabled probe heard nothing.
    EXPECT_EQ(events(), (EnableableEvents{"on enable(1)"}));
    g_enableableTestEvents.clear();

    entity->setActive(false);
    EXPECT_EQ(events(), (EnableableEvents{"on disable(0)"}));
    EXPECT_FALSE(on->isActive());
    EXPECT_FALSE(off->isActive());
    g_enableableTestEvents.clear();

    // A switch flipped while the entity is inactive shows only when the entity comes back.
    off->setEnabled(true);
    on->setEnabled(false);
    EXPECT_TRUE(events().empty());
    // The two switches were swapped while the entity was off, so activation now notifies the probe
    // that was silent the first time and leaves the other one alone.
    entity->activate();
    EXPECT_EQ(events(), (EnableableEvents{"off enable(1)"}));
}

TEST_F(EnableableComponentTestWorld, ParentDeactivationDisablesTheChildsComponents) {
    Entity* parent = makeEntity("parent", true);
    Entity* child = makeEntity("child", true);
    // Parenting happens before the probe is attached, and a failure ends the test here, because
    // the later checks mean nothing without the link.
    ASSERT_TRUE(static_cast<Transform*>(child->getTransform())
                    ->setParent(static_cast<Transform*>(parent->getTransform())));
    EnableableTestProbe* probe = attachProbe(child, "c", true);
    ASSERT_TRUE(probe->isActive());

    // Only the parent's switch is touched. The child's own switch stays on, which is why
    // activating the parent alone brings the probe back.
    parent->setActive(false);
    EXPECT_EQ(events(), (EnableableEvents{"c disable(0)"}));
    g_enableableTestEvents.clear();
    parent->activate();
    EXPECT_EQ(events(), (EnableableEvents{"c enable(1)"}));
}

TEST_F(EnableableComponentTestWorld, DisableIfEnabledNotifiesOnceAndOnlyWhenActive) {
    Entity* entity = makeEntity("e", true);
    EnableableTestProbe* inactive = attachProbe(entity, "inactive", false);
    inactive->disableIfEnabled();
    EXPECT_TRUE(events().empty());

    EnableableTestProbe* probe = attachProbe(entity, "p", true);
    // The first call clears the active state and notifies. The second finds the component inactive
    // and does nothing, so one entry is logged for two calls.
    probe->disableIfEnabled();
    probe->disableIfEnabled();
    EXPECT_EQ(events(), (EnableableEvents{"p disable(0)"}));
    // The switch is left as it was.
    EXPECT_TRUE(probe->isEnabled());
}

TEST_F(EnableableComponentTestWorld, EnableThatDisablesAgainProducesTheMatchingDisable) {
    Entity* entity = makeEntity("e", true);
    EnableableTestProbe* probe = attachProbe(entity, "p", false);
    // The hook runs while the outer setEnabled(true) is still on the stack. The nested
    // setEnabled(false) logs the disable, and the outer call must not write its own value back
    // afterwards; both flags are checked for that at the end.
    probe->enableHook = [](EnableableTestProbe& self) { self.setEnabled(false); };
    probe->setEnabled(true);
    EXPECT_EQ(events(), (EnableableEvents{"p enable(1)", "p disable(0)"}));
    EXPECT_FALSE(probe->isActive());
    EXPECT_FALSE(probe->isEnabled());
}

TEST_F(EnableableComponentTestWorld, DestroyingAnActiveComponentDisablesItFirst) {
    Entity* entity = makeEntity("e", true);
    EnableableTestProbe* probe = attachProbe(entity, "p", true);
    // The probe must not be touched after this call. The log can still be read because it holds
    // copies of the tag text, and the one component left on the entity is its transform.
    destroyObjectImmediately(probe, true);
    EXPECT_EQ(events(), (EnableableEvents{"p disable(0)"}));
    EXPECT_EQ(entity->getComponentCount(), 1u);
}

// ---- stored form ------------------------------------------------------------------------------------------

namespace {

// Returns the bytes one object writes under the given flags. The sink fills the array through a
// pointer, so the cursor is finished before the array is returned. A function that returns a value
// cannot use ASSERT, hence the EXPECT.
DynamicArray<uint8_t> enableableTestWrite(Object& object, uint32_t flags) {
    DynamicArray<uint8_t> bytes;
    ByteArrayPagedOutput sink(&bytes);
    StreamWriter writer(flags);
    writer.cursor.open(&sink);
    object.transferStreamWrite(writer);
    EXPECT_TRUE(writer.cursor.finish());
    return bytes;
}

} // namespace

TEST_F(EnableableComponentTestWorld, StoredFormIsTheSwitchByteAlignedAfterTheComponentBase) {
    EnableableTestProbe* probe = makeProbe("p", true);
    // Set by hand without any notification, so that the value would show up in the reading object
    // if active were part of the stored form.
    probe->active = true;

    TypeTree tree;
    TypeTreeBuilder builder(&tree, 0, probe, sizeof(EnableableTestProbe));
    probe->transferTypeTree(builder);
    // The count is asserted because the nodes are dereferenced next. It also shows that the class
    // adds a single field to the owner link of its base.
    ASSERT_EQ(tree.childCount, 2u);
    EXPECT_EQ(tree.childAt(0)->fieldName, String("owner"));
    const TypeTreeNode* node = tree.childAt(1);
    EXPECT_EQ(node->fieldName, String(kEnabledFieldName));
    EXPECT_EQ(node->typeName, String(kTypeNameBool));
    EXPECT_EQ(node->byteSize, 1);
    // Only the low 16 bits of the flags are compared. The alignment flag among them is what
    // produces the three padding bytes checked below.
    EXPECT_EQ(node->metaFlags & 0xffffu, 0x101u | kMetaAlignAfter);

    // Without the owner link: one byte and three bytes of padding; active is not stored.
    const DynamicArray<uint8_t> bytes = enableableTestWrite(*probe, kTransferSkipEntityLinks);
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 1);
    // Joining the three bytes with OR gives zero only if each of them is zero.
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);

    // Starts with the opposite switch value, so the read has to change it for the check to pass.
    EnableableTestProbe* other = makeProbe("q", false);
    {
        ByteArrayPagedInput source(&bytes);
        StreamReader reader(kTransferSkipEntityLinks);
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        other->transferStreamRead(reader);
        // Four bytes are accounted for, so the read went past the padding as well as the switch
        // byte.
        EXPECT_EQ(reader.cursor.close(), 4u);
    }
    EXPECT_TRUE(other->enabled);
    EXPECT_FALSE(other->active);

    // The converting read finds the switch by name in the full form.
    registerPrimitiveConverters();
    TypeTree fullTree;
    TypeTreeBuilder fullBuilder(&fullTree, 0, probe, sizeof(EnableableTestProbe));
    probe->transferTypeTree(fullBuilder);
    const DynamicArray<uint8_t> full = enableableTestWrite(*probe, 0);
    // The owner link takes 8 bytes, the switch 1 and its padding 3, which makes 12.
    EXPECT_EQ(full.size(), 12u);
    EnableableTestProbe* third = makeProbe("r", false);
    {
        ByteArrayPagedInput source(&full);
        ConvertingReader reader;
        const uint32_t size = static_cast<uint32_t>(full.size());
        // The tree describes the layout of the bytes in the source, and the reader matches fields
        // against it. It must therefore be built from the same transfer flags, here 0, as the
        // bytes.
        reader.initialize(&fullTree, 0, size, 0).open(&source, 0, size);
        third->transferConvertingRead(reader);
        reader.cursor.close();
        EXPECT_FALSE(reader.hasFailed());
    }
    EXPECT_TRUE(third->enabled);
    // The converter table was set up by this test and is not part of the fixture, so the test
    // removes it. The checks since its registration are EXPECTs; a failing ASSERT would return
    // early and leave the table behind.
    destroyTypeConverterTable();
}

// ---- registration -----------------------------------------------------------------------------------------

TEST(EnableableComponentRegistration, RegistersAnAbstractClassOverComponentAndTheListCallbacks) {
    // Runs without the fixture because the test creates and destroys the class registry itself,
    // twice, to try both ways of registering.
    createClassRegistry();
    registerEnableableComponentClass();
    const ClassRecord* record = findClassRecord(EnableableComponent::kClassId);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, String(EnableableComponent::kClassName));
    EXPECT_TRUE(record->isAbstract);
    EXPECT_EQ(record->factory, nullptr);
    EXPECT_EQ(getBaseClassId(EnableableComponent::kClassId), Component::kClassId);
    // Nothing here registered Component explicitly, so registering the derived class has to bring
    // its base along.
    EXPECT_NE(findClassRecord(Component::kClassId), nullptr);
    destroyClassRegistry();

    // Through the class callbacks: the lists exist from the init stage until the clean-up stage.
    createClassRegistry();
    registerEnableableComponentCallbacks();
    runClassRegistrationCallbacks();
    EXPECT_NE(findClassRecord(EnableableComponent::kClassId), nullptr);
    // Registration alone must not create the lists; they appear only once the init callbacks have
    // run, so code running in between sees null.
    EXPECT_EQ(getUpdateComponentList(), nullptr);
    runClassInitCallbacks();
    EXPECT_NE(getUpdateComponentList(), nullptr);
    EXPECT_NE(getFixedStepComponentList(), nullptr);
    EXPECT_NE(getPostUpdateComponentList(), nullptr);
    EXPECT_NE(getAfterRenderComponentList(), nullptr);
    runClassCleanupCallbacks();
    EXPECT_EQ(getUpdateComponentList(), nullptr);
    EXPECT_EQ(getAfterRenderComponentList(), nullptr);
    destroyClassRegistry();
}

} // namespace vireo

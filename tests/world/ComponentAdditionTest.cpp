/*
 * Adds components by class id, by name and several at once, and checks what ends up on the entity.
 * An addition first plans the missing requirements and looks for conflicts, and only then creates
 * anything, requirements before the component that needs them. A refusal therefore returns null
 * with a message and leaves both the entity and the number of live objects as they were. Results
 * are compared as lists of class ids in slot order: 4 is Transform, 20 Camera, 54 RigidBody, 65
 * BoxCollider, 108 Light and 114 a script component.
 */
#include "world/components/ComponentAddition.h"

#include "ComponentTestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {

class ComponentAdditionTest : public ShellComponentWorld {
protected:
    // Tries an addition that must be refused: null, a message containing expected, and nothing created.
    static void expectRefused(Entity* entity, int32_t classId, ManagedClass* managedClass,
                              const char* expected) {
        // Both snapshots are needed: the class list would show a component left attached, the
        // object count one that was created for the plan and then abandoned without being
        // attached.
        const std::vector<int32_t> before = classesOf(entity);
        const int32_t objectsBefore = liveObjectCount();
        String message;
        EXPECT_EQ(addComponentWithRequirements(entity, classId, managedClass, message), nullptr);
        EXPECT_NE(std::string(message.c_str()).find(expected), std::string::npos) << message.c_str();
        EXPECT_EQ(classesOf(entity), before);
        EXPECT_EQ(liveObjectCount(), objectsBefore);
    }

    // Picks the awake entries out of the world's event log in the order they happened. The spaces
    // around the word match the log's form, as in "Light awake 8".
    static std::vector<std::string> awakeEvents() {
        std::vector<std::string> events;
        for (const std::string& event : g_shellWorldEvents) {
            if (event.find(" awake ") != std::string::npos) {
                events.push_back(event);
            }
        }
        return events;
    }
};

TEST_F(ComponentAdditionTest, RequiredTransformIsCreatedBeforeTheLight) {
    Entity* entity = makeEntity("Lamp");
    // Drops what creating the entity logged, so the list below holds only the events of the
    // addition.
    g_shellWorldEvents.clear();
    String message;
    Component* light = addComponentWithRequirements(entity, 108, nullptr, message);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->getClassIdBits(), 108);
    EXPECT_EQ(classesOf(entity), (std::vector<int32_t>{4, 108}));
    EXPECT_EQ(light->getEntity(), entity);
    EXPECT_TRUE(message.empty());
    // Attached to an active entity (awake 8), then finished with awake 4.
    EXPECT_EQ(awakeEvents(), (std::vector<std::string>{"Light awake 8", "Light awake 4"}));
}

TEST_F(ComponentAdditionTest, WorldTextChainCreatesTransformRendererThenText) {
    Entity* entity = makeEntity("Sign", false);
    g_shellWorldEvents.clear();
    // The text needs the renderer and the renderer needs a Transform, so one request yields three
    // components: 4, then 23, then 102.
    Component* text = add(entity, 102);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getClassIdBits(), 102);
    // The renderer's own Transform requirement is met by the pending Transform: one Transform only.
    EXPECT_EQ(classesOf(entity), (std::vector<int32_t>{4, 23, 102}));
    // Each component is attached and finished before the next is started: the renderer has had
    // both of its awakes when the text gets its first. Attachment gives awake 0 here, where the
    // light on an active entity got 8.
    EXPECT_EQ(awakeEvents(),
              (std::vector<std::string>{"UnskinnedRenderer awake 0", "UnskinnedRenderer awake 4",
                                        "WorldTextComponent awake 0", "WorldTextComponent awake 4"}));
}

TEST_F(ComponentAdditionTest, OnlyClassesInTheMultipleSetMayAppearTwice) {
    Entity* entity = makeEntity("Eye");
    // The first addition also brings the Transform, which is why the lists below begin with 4.
    add(entity, 20);
    expectRefused(entity, 20, nullptr, "may hold only one");
    add(entity, 65);
    Component* second = add(entity, 65);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(classesOf(entity), (std::vector<int32_t>{4, 20, 65, 65}));
    // HingeJoint is in the set too; its RigidBody requirement is created once.
    add(entity, 59);
    // The second joint finds the RigidBody already there and adds only itself, so 54 appears once,
    // ahead of both joints.
    EXPECT_NE(add(entity, 59), nullptr);
    EXPECT_EQ(classesOf(entity), (std::vector<int32_t>{4, 20, 65, 65, 54, 59, 59}));
}

TEST_F(ComponentAdditionTest, ConflictsWithExistingAndPendingComponentsAreRefused) {
    Entity* entity = makeEntity("Crate");
    add(entity, 65);
    // A conflict with a component already on the entity is reported by the name of that component,
    // so the user can see what is in the way.
    expectRefused(entity, 50, nullptr, "conflicts with the entity's 'BoxCollider'");
    // A sprite next to a mesh link.
    Entity* sprite = makeEntity("Sprite");
    add(sprite, 33);
    expectRefused(sprite, 212, nullptr, "'MeshLink'");

    // A script that needs both physics worlds: the second requirement conflicts with the pending first.
    installFakeScripting();
    ShellFakeClass* body = shellDefineClass("RigidBody", kEngineScriptNamespace);
    ShellFakeClass* planarBody = shellDefineClass("PlanarRigidBody", kEngineScriptNamespace);
    ShellFakeClass* confused = shellDefineClass("Confused");
    confused->hasRequiredList = true;
    // Neither body is on the entity, so the conflict exists only inside the plan: the first is
    // accepted as pending and the second then clashes with it.
    confused->required = {body, planarBody};
    Entity* empty = makeEntity("Empty");
    expectRefused(empty, kScriptComponentClassId, shellManaged(confused), "which is added as well");
    // Not even a Transform or the first body was made, because the clash is found before the first
    // component is created.
    EXPECT_TRUE(empty->getComponentSlots().empty());
}

TEST_F(ComponentAdditionTest, AbstractClassesAreRefusedWithTheirConcreteClasses) {
    Entity* entity = makeEntity("Crate");
    // The message has to offer the concrete classes that can be added in place of the abstract
    // one.
    expectRefused(entity, 56, nullptr, "MeshCollider or BoxCollider or SphereCollider or CapsuleCollider");
    String message;
    EXPECT_FALSE(checkNotAbstract(entity, 56, message));
    EXPECT_NE(std::string(message.c_str()).find("'Crate'"), std::string::npos);
    // The same check lets a concrete class through, here BoxCollider, one of the classes the
    // message offered.
    EXPECT_TRUE(checkNotAbstract(entity, 65, message));
    // A required abstract class is not created for the component that needs it.
    expectRefused(entity, 169, nullptr, "AudioSourceComponent");
    add(entity, 82);
    // The requirement is for an abstract class and any component of a concrete one meets it. Once
    // 82 is there, the addition that was just refused succeeds, and nothing is chosen on the
    // user's behalf.
    EXPECT_NE(add(entity, 169), nullptr);
    EXPECT_EQ(classesOf(entity), (std::vector<int32_t>{4, 82, 169}));
}

TEST_F(ComponentAdditionTest, OtherRefusalsLeaveTheEntityUnchanged) {
    Entity* entity = makeEntity("Thing");
    // Three different reasons share one message: a class above the components, a class beside them
    // and an id with no class record at all.
    expectRefused(entity, 0, nullptr, "not a component class"); // Object
    expectRefused(entity, Entity::kClassId, nullptr, "not a component class");
    expectRefused(entity, 151, nullptr, "not a component class"); // unregistered
    // A persistent entity of stored content (flag bits 18 and 19).
    Entity* stored = makeEntity("Stored", false);
    // The inherited flag 0x8 is bit 18 and the persistent mark is bit 19. It takes both for the
    // entity to count as stored content.
    stored->storeInheritedFlags(0x8);
    stored->setPersistent(true);
    expectRefused(stored, 108, nullptr, "stored content");
    // Bit 19 alone does not refuse.
    stored->storeInheritedFlags(0);
    EXPECT_NE(add(stored, 108), nullptr);
}

TEST_F(ComponentAdditionTest, NamesWithAndWithoutTheEnginePrefixAddTheSameClass) {
    Entity* entity = makeEntity("Named");
    String message;
    Component* first = addComponentByName(entity, "VireoEngine.Light", message);
    ASSERT_NE(first, nullptr) << message.c_str();
    EXPECT_EQ(first->getClassIdBits(), 108);
    Component* box = addComponentByName(entity, "BoxCollider", message);
    ASSERT_NE(box, nullptr) << message.c_str();
    EXPECT_EQ(box->getClassIdBits(), 65);
    EXPECT_EQ(addComponentByName(entity, "Light", message), nullptr); // the second Light is refused

    // A string of its own for each failure, so that the two messages can be compared: a name
    // nobody knows must read differently from a known class that is not a component.
    String unknown;
    EXPECT_EQ(addComponentByName(entity, "Nothing", unknown), nullptr);
    String notComponent;
    EXPECT_EQ(addComponentByName(entity, "Entity", notComponent), nullptr);
    EXPECT_FALSE(unknown.empty());
    EXPECT_FALSE(notComponent.empty());
    EXPECT_NE(std::string(unknown.c_str()).find("Nothing"), std::string::npos);
    EXPECT_NE(std::string(notComponent.c_str()).find("not a component"), std::string::npos);
    EXPECT_NE(unknown.view(), notComponent.view());

    // A script class by name when no engine class has it.
    installFakeScripting();
    ShellFakeClass* mover = shellDefineClass("Mover");
    shellDefineAsset(mover);
    Component* script = addComponentByName(entity, "Mover", message);
    ASSERT_NE(script, nullptr) << message.c_str();
    EXPECT_EQ(script->getClassIdBits(), kScriptComponentClassId);
    // All script components share one class id, so only the managed class shows that the right
    // script was added.
    EXPECT_EQ(static_cast<ShellWorldScript*>(script)->managedClass, shellManaged(mover));
}

TEST_F(ComponentAdditionTest, EntitiesWithComponentsReportFailuresAndKeepTheRest) {
    // The null ends the list of names. "Nothing" stands in the middle on purpose: the BoxCollider
    // after it must still be added.
    Entity* entity = createEntityWithComponents("Player", "Camera", "Nothing", "BoxCollider", nullptr);
    ASSERT_NE(entity, nullptr);
    EXPECT_STREQ(entity->getName(), "Player");
    EXPECT_TRUE(entity->isActiveInHierarchy());
    // Objects made at run time get negative instance ids, and the entity must be findable by its
    // id as soon as it is returned.
    EXPECT_LT(entity->getInstanceId(), 0);
    EXPECT_EQ(findObjectByInstanceId(entity->getInstanceId()), entity);
    EXPECT_EQ(classesOf(entity), (std::vector<int32_t>{4, 20, 65}));
    ASSERT_EQ(g_shellWorldReports.size(), 1u);
    EXPECT_NE(g_shellWorldReports[0].text.find("Nothing"), std::string::npos);
    // The report carries the entity's id, which ties the failed name to the entity it was meant
    // for.
    EXPECT_EQ(g_shellWorldReports[0].instanceId, entity->getInstanceId());

    // Inherited flags first, no activation; the components take the flags.
    Entity* hidden = createEntityWithComponentsEx("Hidden", false, 0x5, "Light", nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isActiveInHierarchy());
    EXPECT_EQ(hidden->getInheritedFlags(), 0x5u);
    EXPECT_EQ(hidden->findComponentByClassId(108)->getInheritedFlags(), 0x5u);
}

TEST_F(ComponentAdditionTest, SingleCreationRefusesASecondTransformAndNonComponents) {
    Entity* entity = makeEntity("Single");
    addUnchecked(entity, 4);
    String message;
    // This call makes exactly the one component asked for, so it has to turn down a second
    // Transform, a class that is no component and a class without a factory itself.
    EXPECT_EQ(addComponentOfClass(4, entity, nullptr, nullptr, message), nullptr);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(addComponentOfClass(49, entity, nullptr, nullptr, message), nullptr); // TextAsset
    EXPECT_EQ(addComponentOfClass(56, entity, nullptr, nullptr, message), nullptr); // no factory
    EXPECT_EQ(classesOf(entity), std::vector<int32_t>{4});
    // The transform goes to the first slot.
    Entity* late = makeEntity("Late");
    // The light goes in first and the Transform second, the reverse of the expected list, so the
    // slot order cannot simply follow the order of addition.
    addUnchecked(late, 108);
    addUnchecked(late, 4);
    EXPECT_EQ(classesOf(late), (std::vector<int32_t>{4, 108}));
}

TEST_F(ComponentAdditionTest, ScriptRequirementsArePlannedBeforeTheScript) {
    installFakeScripting();
    ShellFakeClass* body = shellDefineClass("RigidBody", "vireoengine"); // the namespace ignores case
    // Pairs the managed RigidBody with the native class 54. The second addition below needs this
    // pair to see that the RigidBody already on the entity meets the requirement.
    g_shellFakeCachedClasses.push_back({54, body});
    ShellFakeClass* helper = shellDefineClass("Helper");
    shellDefineAsset(helper);
    ShellFakeClass* unknown = shellDefineClass("Unknown"); // no asset: passed over
    ShellFakeClass* main = shellDefineClass("Main");
    main->hasRequiredList = true;
    main->required = {body, helper, unknown};
    shellDefineAsset(main);

    Entity* entity = makeEntity("Scripted");
    Component* script = add(entity, kScriptComponentClassId, shellManaged(main));
    ASSERT_NE(script, nullptr);
    // The Transform, the RigidBody, the Helper script and last the Main script that asked for
    // them. The class without an asset leaves no slot and does not make the addition fail.
    EXPECT_EQ(classesOf(entity), (std::vector<int32_t>{4, 54, 114, 114}));
    EXPECT_EQ(static_cast<ShellWorldScript*>(entity->getComponentAt(2))->managedClass, shellManaged(helper));
    EXPECT_EQ(static_cast<ShellWorldScript*>(script)->managedClass, shellManaged(main));
    EXPECT_EQ(entity->getComponentAt(3), script);

    // Requirements already met on the entity, natively (through the cached class) or by a script, add
    // nothing more.
    Component* second = add(entity, kScriptComponentClassId, shellManaged(main));
    ASSERT_NE(second, nullptr);
    // Exactly one more 114, the second Main itself; a repeated Helper or RigidBody would make the
    // list longer.
    EXPECT_EQ(classesOf(entity), (std::vector<int32_t>{4, 54, 114, 114, 114}));
}

TEST_F(ComponentAdditionTest, ScriptSingleInstanceAndUsabilityRefusals) {
    installFakeScripting();
    ShellFakeClass* base = shellDefineClass("Controller");
    ShellFakeClass* derived = shellDefineClass("PlayerController", "Game", base);
    ShellFakeClass* other = shellDefineClass("NpcController", "Game", base);
    // All three classes name the same restricting type, so an entity may hold one of the whole
    // family, not one of each class. A PlayerController therefore blocks an NpcController although
    // neither derives from the other.
    derived->singleInstanceType = base;
    other->singleInstanceType = base;
    base->singleInstanceType = base;

    Entity* entity = makeEntity("Actor");
    add(entity, kScriptComponentClassId, shellManaged(derived));
    // The blocking component is of a class derived from the restricting type: both are named.
    expectRefused(entity, kScriptComponentClassId, shellManaged(other), "'PlayerController' is one");
    Entity* plain = makeEntity("Plain");
    add(plain, kScriptComponentClassId, shellManaged(base));
    // The blocking component is of the restricting type itself.
    expectRefused(plain, kScriptComponentClassId, shellManaged(other), "has a 'Controller' already");

    ShellFakeClass* broken = shellDefineClass("Broken");
    shellDefineAsset(broken, kScriptClassAbstract);
    // This class has no single-instance type, so the PlayerController on the entity does not
    // matter and the refusal is for the abstract flag of its asset.
    expectRefused(entity, kScriptComponentClassId, shellManaged(broken), "abstract");
    String message;
    // A script component without any class is refused with a message like the other cases.
    EXPECT_FALSE(checkScriptUsable(nullptr, message));
    EXPECT_FALSE(message.empty());
}

} // namespace vireo

/*
 * Drives the entity and component calls that scripts make and checks them against native state.
 * Each test builds native entities, wraps them as managed objects, packs them with strings, types
 * or pointers to values into an argument array, and invokes a managed probe by name. The probe's
 * answer comes back as text: an instance id, "null", a typed list such as "Entity[..]", or the
 * class name of the exception raised. Expected texts are built from the native objects, so a wrong
 * binding shows as a differing id. Messages are checked through a log that scripts write, and text
 * conversions through the count of live string blocks.
 */
#include "EntityBindingsTestWorld.h"

#include "core/memory/Allocator.h"
#include "core/memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {

class EntityBindingsTest : public EntityBindingsTestWorld {
protected:
    // Null stays null instead of becoming an empty managed string, so a test can tell a missing
    // text from "". The unnamed case of entity creation relies on this.
    static ManagedObject* str(const char* value) {
        return value != nullptr ? reinterpret_cast<ManagedObject*>(newManagedString(value)) : nullptr;
    }
    // Gives the id of the entity found, or "null" when nothing matches.
    std::string find(const char* path) {
        void* arguments[1] = {str(path)};
        return text("Find", arguments, 1);
    }
    // The form picks the route: "to" for the target alone, "upwards" for it and its ancestors,
    // "broadcast" for it and its descendants. The last argument is the message's value, null here;
    // a test that sends a value fills its own array.
    std::string send(Entity* target, const char* form, const char* method) {
        void* arguments[4] = {wrap(target), str(form), str(method), nullptr};
        return text("Send", arguments, 4);
    }
};

TEST_F(EntityBindingsTest, CreatedEntitiesAreActiveCarryATransformAndGetTheDefaultNameWhenUnnamed) {
    struct Case {
        const char* name;
        const char* expected;
    };
    // A null name must give the default name, while "Hero" is kept as it stands.
    for (const Case& c : {Case{nullptr, kDefaultScriptEntityName}, Case{"Hero", "Hero"}}) {
        SCOPED_TRACE(c.expected);
        void* arguments[1] = {str(c.name)};
        ManagedObject* managed = call("Create", arguments, 1);
        // Ends the test here on failure, because the next step reads the native object through
        // this wrapper.
        ASSERT_NE(managed, nullptr);
        auto* entity =
            static_cast<Entity*>(findScriptWrapperNative(asScriptWrapper(managed), Entity::kClassId));
        ASSERT_NE(entity, nullptr);
        // The link is checked both ways: the wrapper led to the entity above, and the entity must
        // name that same wrapper, not a second one.
        EXPECT_EQ(entity->getScriptWrapper(), asScriptWrapper(managed));
        EXPECT_STREQ(entity->getName(), c.expected);
        EXPECT_TRUE(entity->isActiveInHierarchy());
        // A null transform must stop the test before its class id is read.
        ASSERT_NE(entity->getTransform(), nullptr);
        EXPECT_EQ(entity->getTransform()->getClassId(), Transform::kClassId);
    }
}

TEST_F(EntityBindingsTest, FindMatchesNamesAndPathsOfActiveEntitiesAndALeadingSlashOnlyFromRoots) {
    // The tree is Root > Arm > Hand, with Hidden beside Arm. Sleeper is a second root, inactive
    // from its creation.
    Entity* root = makeEntity("Root");
    Entity* arm = makeEntity("Arm", root);
    Entity* hand = makeEntity("Hand", arm);
    makeEntity("Sleeper", nullptr, false);
    Entity* hidden = makeEntity("Hidden", root);
    hidden->setActive(false);
    struct Case {
        const char* path;
        std::string expected;
    };
    // Without a leading slash a path may start at any depth: "Arm/Hand" matches below Root. With
    // one, the first name must be a root, so "/Arm" fails while "/Root/Arm/Hand" succeeds. No
    // level may be skipped: "Root/Hand" leaves out Arm and finds nothing. Inactive entities stay
    // unfound even by their exact path, and the empty path is no match rather than an error.
    const std::vector<Case> cases = {
        {"Root", id(root)},
        {"/Root", id(root)},
        {"Arm", id(arm)},
        {"/Arm", "null"},
        {"Root/Arm/Hand", id(hand)},
        {"/Root/Arm/Hand", id(hand)},
        {"Arm/Hand", id(hand)},
        {"Root/Hand", "null"},
        {"Sleeper", "null"},
        {"Root/Hidden", "null"},
        {"", "null"},
        {"Missing", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(find(c.path), c.expected);
    }
}

TEST_F(EntityBindingsTest, FindAllWithTagGathersTheActiveTaggedEntitiesAndUndefinedTagsRaise) {
    Entity* first = makeEntity("First");
    Entity* second = makeEntity("Second");
    Entity* asleep = makeEntity("Asleep", nullptr, false);
    Entity* other = makeEntity("Other");
    first->setTag(kEntityBindingsPlayerTag);
    second->setTag(kEntityBindingsPlayerTag);
    // Carries the same tag as the first two, so only its inactive state can keep it out of the
    // result.
    asleep->setTag(kEntityBindingsPlayerTag);
    other->setTag(kEntityBindingsEnemyTag);
    struct Case {
        const char* tag;
        std::string expected;
    };
    // The list is compared as one text, so the order counts too: First comes before Second. An
    // undefined tag raises instead of giving an empty list.
    const std::vector<Case> cases = {
        {"Player", "Entity[" + id(first) + "," + id(second) + "]"},
        {"Enemy", "Entity[" + id(other) + "]"},
        {"Nobody", "EngineException"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        void* arguments[1] = {str(c.tag)};
        EXPECT_EQ(text("FindAllWithTag", arguments, 1), c.expected);
    }
}

TEST_F(EntityBindingsTest, LayersOutsideZeroToThirtyOneAreRefusedWithAReportAndKeepTheLayer) {
    Entity* entity = makeEntity("Layered");
    struct Case {
        int32_t layer;
        std::string expected;
        bool reported;
    };
    // The cases share one entity and depend on their order. After 31 is accepted, 32 and -1 must
    // both still read 31, which shows that a refused value is neither stored nor clamped to 0; the
    // last case then proves that a valid layer is accepted again.
    const std::vector<Case> cases = {
        {7, "7", false}, {31, "31", false}, {32, "31", true}, {-1, "31", true}, {0, "0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        // A new capture for each case keeps the report of one refused layer from counting for the
        // next.
        ScriptingTestReportCapture capture;
        int32_t layer = c.layer;
        // Value arguments travel as pointers, hence the local copy of the case's constant; objects
        // such as the wrapper are passed directly.
        void* arguments[2] = {wrap(entity), &layer};
        EXPECT_EQ(text("SetLayer", arguments, 2), c.expected);
        // Compares both ways: a refused layer must report, and an accepted one must stay silent.
        EXPECT_EQ(!capture.reports().empty(), c.reported);
    }
}

TEST_F(EntityBindingsTest, TagsAreSetReadAndComparedByNameAndUndefinedOrNamelessTagsRaise) {
    Entity* entity = makeEntity("Tagged");
    // Gives "set" on success, otherwise the name of the exception class.
    auto setTag = [&](const char* tag) {
        void* arguments[2] = {wrap(entity), str(tag)};
        return text("SetTag", arguments, 2);
    };
    auto getTag = [&] {
        void* arguments[1] = {wrap(entity)};
        return text("GetTag", arguments, 1);
    };
    auto compare = [&](const char* tag) {
        void* arguments[2] = {wrap(entity), str(tag)};
        return text("HasTag", arguments, 2);
    };
    EXPECT_EQ(setTag("Enemy"), "set");
    // Read natively as well, so that a setter and getter wrong in the same way cannot hide each
    // other.
    EXPECT_EQ(entity->getTag(), kEntityBindingsEnemyTag);
    EXPECT_EQ(getTag(), "Enemy");
    EXPECT_EQ(compare("Enemy"), "True");
    EXPECT_EQ(compare("Player"), "False");
    // An undefined tag raises and changes nothing.
    EXPECT_EQ(setTag("Ghost"), "EngineException");
    EXPECT_EQ(entity->getTag(), kEntityBindingsEnemyTag);
    // Comparing with an undefined tag raises; it does not simply answer False.
    EXPECT_EQ(compare("Ghost"), "EngineException");
    // A tag index without a name cannot be read back.
    entity->setTag(12345);
    EXPECT_EQ(getTag(), "EngineException");
}

TEST_F(EntityBindingsTest, ActivationReadsAndSwitchesSelfAndHierarchyStates) {
    Entity* parent = makeEntity("Parent");
    Entity* child = makeEntity("Child", parent);
    // The answer is "own flag/state in the hierarchy". An empty operation only reads: the calls
    // below pass false with it and still find True/True.
    auto activation = [&](Entity* entity, const char* operation, bool value) {
        void* arguments[3] = {wrap(entity), str(operation), &value};
        return text("Activation", arguments, 3);
    };
    EXPECT_EQ(activation(parent, "SetActive", false), "False/False");
    // The child keeps its own switch but is off in the hierarchy.
    EXPECT_EQ(activation(child, "", false), "True/False");
    // The plain switch touches the parent's flag alone. The child kept its own flag on, so it
    // returns with its parent.
    EXPECT_EQ(activation(parent, "SetActive", true), "True/True");
    EXPECT_EQ(activation(child, "", false), "True/True");
    // The recursive form switches every descendant's own flag too.
    EXPECT_EQ(activation(parent, "SetActiveRecursively", false), "False/False");
    // Compare with the plain switch above, which left the child at True/False: here its own flag
    // is off as well.
    EXPECT_EQ(activation(child, "", false), "False/False");
    // The recursive form is needed to undo the recursive switch, since the child's own flag is now
    // off and turning on the parent alone would leave it inactive.
    EXPECT_EQ(activation(parent, "SetActiveRecursively", true), "True/True");
    EXPECT_EQ(activation(child, "", false), "True/True");
    // The static flag reads false whatever is set.
    void* arguments[1] = {wrap(parent)};
    EXPECT_EQ(text("StaticFlag", arguments, 1), "False");
}

TEST_F(EntityBindingsTest, ComponentLookUpByTypeMatchesCamerasExactlyAndOtherClassesWithDerivedOnes) {
    Entity* entity = makeEntity("Looked");
    // The order matters: the wide camera comes before the plain one, so a look-up that also
    // accepted derived classes would return it first. That separates the exact look-up by type
    // from the look-up by name below.
    Component* wideCamera = addComponent(entity, kEntityBindingsWideCameraId);
    Component* camera = addComponent(entity, kEntityBindingsCameraId);
    Component* meshRenderer = addComponent(entity, kEntityBindingsMeshRendererId);
    ScriptComponent* script = addScript(entity, "s", "OtherProbeScript");
    Entity* bare = makeEntity("Bare");
    struct Case {
        Entity* entity;
        const char* type;
        std::string expected;
    };
    // A component that is not there gives null, but a null type raises. The script was added as
    // OtherProbeScript and is found through EntityProbeScript, and the mesh renderer through the
    // renderer type.
    const std::vector<Case> cases = {
        {entity, "ProbeCamera", id(camera)},
        {entity, "ProbeWideCamera", id(wideCamera)},
        {entity, "ProbeRenderer", id(meshRenderer)},
        {entity, "EntityProbeScript", id(script)},
        {bare, "ProbeCamera", "null"},
        {bare, "EntityProbeScript", "null"},
        {entity, nullptr, "ArgumentException"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type != nullptr ? c.type : "null");
        void* arguments[2] = {wrap(c.entity), c.type != nullptr ? typeOf(c.type) : nullptr};
        EXPECT_EQ(text("GetComponent", arguments, 2), c.expected);
    }
    // By name: engine class names match derived classes, script class names their scripts.
    const std::vector<std::pair<const char*, std::string>> byName = {
        {"Renderer", id(meshRenderer)},
        {"Camera", id(wideCamera)},
        {"OtherProbeScript", id(script)},
        {"VireoEngineTests.EntityProbeScript", id(script)},
        // An unqualified name that is no loaded class matches only scripts of exactly that class name.
        {"EntityProbeScript", "null"},
        {"Nothing", "null"},
        {"", "null"},
    };
    // Here "Camera" expects the wide camera, the first component that matches with derived classes
    // included, whereas the type look-up above expects the plain one.
    for (const auto& [name, expected] : byName) {
        SCOPED_TRACE(name);
        void* arguments[2] = {wrap(entity), str(name)};
        EXPECT_EQ(text("GetComponentByName", arguments, 2), expected);
    }
    // The fixed getters: the camera exactly, the renderer with derived classes, classes not built null.
    const std::vector<std::pair<const char*, std::string>> getters = {
        {"Camera", id(camera)},
        {"Renderer", id(meshRenderer)},
        {"RigidBody", "null"},
        {"Light", "null"},
        {"Transform", id(entity->getTransform())},
    };
    // "Camera" must skip the wide camera although it comes first, so this getter agrees with the
    // look-up by type and not with the one by name.
    for (const auto& [property, expected] : getters) {
        SCOPED_TRACE(property);
        void* arguments[2] = {wrap(entity), str(property)};
        EXPECT_EQ(text("Getter", arguments, 2), expected);
    }
}

TEST_F(EntityBindingsTest, ComponentListsFollowTheWalkAndTheActivityFlags) {
    Entity* root = makeEntity("Root");
    Entity* child = makeEntity("Child", root);
    Entity* asleep = makeEntity("Asleep", root);
    // One renderer on each entity, so the ids in a list show exactly which entities the walk
    // visited and in which order.
    Component* own = addComponent(root, kEntityBindingsRendererId);
    Component* inChild = addComponent(child, kEntityBindingsMeshRendererId);
    Component* inAsleep = addComponent(asleep, kEntityBindingsRendererId);
    asleep->setActive(false);
    struct Case {
        Entity* entity;
        const char* kind;
        bool includeInactive;
        std::string expected;
    };
    // Both walks begin with the entity itself: the children's goes down from Root, the parents'
    // goes up from Child to Root. Asleep appears only when inactive entities are included. Started
    // from Asleep, the parents' walk leaves out its own renderer but still reaches the active
    // Root.
    const std::vector<Case> cases = {
        {root, "own", false, "Component[" + id(own) + "]"},
        {root, "ownTyped", false, "ProbeRenderer[" + id(own) + "]"},
        {root, "children", false, "ProbeRenderer[" + id(own) + "," + id(inChild) + "]"},
        {root, "children", true, "ProbeRenderer[" + id(own) + "," + id(inChild) + "," + id(inAsleep) + "]"},
        {child, "parents", false, "ProbeRenderer[" + id(inChild) + "," + id(own) + "]"},
        {asleep, "parents", false, "ProbeRenderer[" + id(own) + "]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entity->getName()) + " " + c.kind);
        bool includeInactive = c.includeInactive;
        void* arguments[3] = {wrap(c.entity), str(c.kind), &includeInactive};
        EXPECT_EQ(text("GetComponents", arguments, 3), c.expected);
    }
}

TEST_F(EntityBindingsTest, FillingAListSetsCountAndVersionAndNullsTheTailOfALongerItemArray) {
    Entity* root = makeEntity("Root");
    Entity* child = makeEntity("Child", root);
    Component* own = addComponent(root, kEntityBindingsRendererId);
    Component* inChild = addComponent(child, kEntityBindingsRendererId);
    struct Case {
        int32_t filler;
        bool children;
        std::string expected;
    };
    // Four fillers leave an item array of four: two found, two nulls after them. An empty list has no
    // room, so a new array of exactly the found count replaces it.
    const std::vector<Case> cases = {
        {4, true, "2 1 ProbeRenderer[" + id(own) + "," + id(inChild) + ",null,null]"},
        {4, false, "1 1 ProbeRenderer[" + id(own) + ",null,null,null]"},
        {0, true, "2 1 ProbeRenderer[" + id(own) + "," + id(inChild) + "]"},
    };
    // The text reads count, version, then the whole item array, not just the counted part. In "1 1
    // ProbeRenderer[id,null,null,null]" one component was found and the old array of four was
    // kept, with the three stale fillers cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filler);
        int32_t filler = c.filler;
        bool children = c.children;
        void* arguments[3] = {wrap(root), &filler, &children};
        EXPECT_EQ(text("FillList", arguments, 3), c.expected);
    }
    void* arguments[1] = {wrap(root)};
    // A missing list is refused with an exception, not quietly ignored.
    EXPECT_EQ(text("FillNullList", arguments, 1), "ArgumentException");
}

TEST_F(EntityBindingsTest, MessagesReachActiveScriptsInTheirFormsOrder) {
    Entity* root = makeEntity("Root");
    Entity* middle = makeEntity("Middle", root);
    Entity* leaf = makeEntity("Leaf", middle);
    Entity* asleep = makeEntity("Asleep", root);
    // Each script is given a label that starts its log entries, so the log shows who received a
    // message and in what order.
    addScript(root, "root");
    addScript(middle, "middle");
    addScript(middle, "middle2", "OtherProbeScript");
    addScript(leaf, "leaf");
    addScript(asleep, "asleep");
    // Asleep has a script but is inactive, so it must be missing from Root's broadcast and receive
    // nothing even when it is the target itself.
    asleep->setActive(false);
    struct Case {
        Entity* target;
        const char* form;
        std::string expected;
    };
    // Upwards runs from Leaf to Root and broadcast from Root to Leaf; within Middle, both scripts
    // receive in the order they were added. An inactive target still answers "sent", with an empty
    // log.
    const std::vector<Case> cases = {
        {middle, "to", "middle:Ping;middle2:Ping;"},
        {leaf, "upwards", "leaf:Ping;middle:Ping;middle2:Ping;root:Ping;"},
        {root, "broadcast", "root:Ping;middle:Ping;middle2:Ping;leaf:Ping;"},
        {asleep, "to", ""},
        {asleep, "broadcast", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target->getName()) + " " + c.form);
        // The log gathers entries across calls, so it is emptied before each send.
        call("ResetLog");
        EXPECT_EQ(send(c.target, c.form, "Ping"), "sent");
        EXPECT_EQ(log(), c.expected);
    }
    // The value reaches a method that takes one.
    call("ResetLog");
    // A value type has to be boxed to travel as an object argument; both scripts on Middle must
    // then log the same 42.
    int32_t boxedValue = 42;
    void* arguments[4] = {wrap(middle), str("to"), str("Take"),
                          getManagedRuntimeApi().boxValue(getManagedRuntimeApi().getDomain(),
                                                          scripts->commonClasses().int32Class, &boxedValue)};
    EXPECT_EQ(text("Send", arguments, 4), "sent");
    EXPECT_EQ(log(), "middle:Take:42;middle2:Take:42;");
}

TEST_F(EntityBindingsTest, AReceiverThatDestroysItsEntityStopsDeliveryToThatEntity) {
    Entity* root = makeEntity("Root");
    Entity* doomed = makeEntity("Doomed", root);
    Entity* sibling = makeEntity("Sibling", root);
    addScript(doomed, "first");
    addScript(doomed, "second");
    addScript(sibling, "sibling");
    // Taken before the send, because the entity is gone afterwards and its pointer must not be
    // read; looking up the id shows that it was destroyed.
    const int32_t doomedId = doomed->getInstanceId();
    EXPECT_EQ(send(root, "broadcast", "Leave"), "sent");
    // The first receiver destroyed its entity: the second never ran; the broadcast went on to the sibling,
    // which left too.
    EXPECT_EQ(log(), "first:Leave;sibling:Leave;");
    EXPECT_EQ(findObjectByInstanceId(doomedId), nullptr);
}

TEST_F(EntityBindingsTest, DeadOrUnboundReceiversRaiseNullReference) {
    Entity* doomed = makeEntity("Doomed");
    // Wrapped while the entity is alive. The managed object outlives the native one, which gives a
    // dead receiver; the unbound one below comes from a probe of its own.
    ManagedObject* wrapper = wrap(doomed);
    destroyObjectImmediately(doomed, true);
    ManagedObject* unbound =
        scriptingTestInvoke(scriptingTestMethod("BindingFrameworkProbe", "UnboundEntity", 0), nullptr);
    for (ManagedObject* receiver : {wrapper, unbound}) {
        // A layer in range, so the exception can only come from the receiver. The type and message
        // arguments below are valid for the same reason.
        int32_t layer = 3;
        void* layerArguments[2] = {receiver, &layer};
        EXPECT_EQ(text("SetLayer", layerArguments, 2), "NullReferenceException");
        void* tagArguments[1] = {receiver};
        EXPECT_EQ(text("GetTag", tagArguments, 1), "NullReferenceException");
        void* findArguments[2] = {receiver, typeOf("ProbeCamera")};
        EXPECT_EQ(text("GetComponent", findArguments, 2), "NullReferenceException");
        void* sendArguments[4] = {receiver, str("to"), str("Ping"), nullptr};
        EXPECT_EQ(text("Send", sendArguments, 4), "NullReferenceException");
        void* transformArguments[1] = {receiver};
        EXPECT_EQ(text("Transform", transformArguments, 1), "NullReferenceException");
    }
}

// The engine's strings live in the memory manager's heaps, where the sanitizer's leak checker cannot see
// them: the live blocks of the string label's allocator are the leak checker here.
namespace {
// Only the difference between two readings has a meaning, as other live strings are counted too.
int32_t entityBindingsTestLiveStringBlocks() {
    return getMemoryManager()->getAllocatorForLabel(kMemLabelString)->liveAllocationCount();
}
} // namespace

TEST_F(EntityBindingsTest, TextTakingCallsOnADestroyedReceiverRaiseWithoutLeakingTheConvertedText) {
    Entity* doomed = makeEntity("Doomed");
    Component* doomedComponent = addComponent(doomed, kEntityBindingsRendererId);
    // Both wrappers are made before the destruction. Destroying the entity takes its component
    // along, so one call gives a dead receiver of each kind.
    ManagedObject* deadEntity = wrap(doomed);
    ManagedObject* deadComponent = wrap(doomedComponent);
    destroyObjectImmediately(doomed, true);
    // Longer than a string holds in place, so each conversion takes a heap block.
    ManagedObject* longText = str("AMethodNameLongEnoughToNeedAHeapBuffer");
    // Guards the test's premise: the name has 38 characters, and if a string could hold that many
    // in place, no heap block would be taken and a leak would go unseen.
    ASSERT_GT(std::strlen("AMethodNameLongEnoughToNeedAHeapBuffer"), String::kInPlaceCapacity);
    struct Case {
        const char* label;
        const char* probe;
        std::vector<void*> arguments;
    };
    // Each case passes the long text to a call that takes text, through an entity or a component.
    // The raise must release the converted text on every one of these paths.
    const std::vector<Case> cases = {
        {"entity component by name", "GetComponentByName", {deadEntity, longText}},
        {"entity message", "Send", {deadEntity, str("to"), longText, nullptr}},
        {"entity message upwards", "Send", {deadEntity, str("upwards"), longText, nullptr}},
        {"entity broadcast", "Send", {deadEntity, str("broadcast"), longText, nullptr}},
        {"entity add component by name", "AddByName", {deadEntity, longText}},
        {"entity set tag", "SetTag", {deadEntity, longText}},
        {"entity compare tag", "HasTag", {deadEntity, longText}},
        {"component message", "Send", {deadComponent, str("to"), longText, nullptr}},
        {"component message upwards", "Send", {deadComponent, str("upwards"), longText, nullptr}},
        {"component broadcast", "Send", {deadComponent, str("broadcast"), longText, nullptr}},
        {"component set tag", "SetTag", {deadComponent, longText}},
        {"component compare tag", "HasTag", {deadComponent, longText}},
    };
    // Repeating makes a leak plain: one block lost per call would leave the count 8 higher.
    constexpr int kRepeats = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The probe call takes a mutable argument array, while the case itself is constant.
        std::vector<void*> arguments = c.arguments;
        const int32_t count = static_cast<int32_t>(arguments.size());
        // The first call may fill caches of its own.
        EXPECT_EQ(text(c.probe, arguments.data(), count), "NullReferenceException");
        // Read after the first call, so blocks kept by caches are already part of the starting
        // count.
        const int32_t before = entityBindingsTestLiveStringBlocks();
        int raised = 0;
        for (int i = 0; i < kRepeats; ++i) {
            raised += text(c.probe, arguments.data(), count) == "NullReferenceException" ? 1 : 0;
        }
        // Without this check, calls that stopped raising could pass as leak-free although the path
        // under test never ran.
        EXPECT_EQ(raised, kRepeats);
        EXPECT_EQ(entityBindingsTestLiveStringBlocks(), before);
    }
}

TEST_F(EntityBindingsTest, AnUndefinedLongTagRaisesWithoutLeakingItsText) {
    // The receiver is alive here, unlike in the test above, so the exception comes from the
    // undefined tag itself.
    Entity* entity = makeEntity("Tagged");
    void* arguments[2] = {wrap(entity), str("ATagNameLongEnoughToNeedAHeapBuffer")};
    EXPECT_EQ(text("SetTag", arguments, 2), "EngineException");
    // The call above has already raised once, so anything it left in caches is counted before the
    // repeats.
    const int32_t before = entityBindingsTestLiveStringBlocks();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(text("SetTag", arguments, 2), "EngineException");
    }
    EXPECT_EQ(entityBindingsTestLiveStringBlocks(), before);
}

TEST_F(EntityBindingsTest, ComponentsAreAddedByNameAndTypeAndRefusalsAreLoggedAsNull) {
    Entity* entity = makeEntity("Target");
    // The class the name or type should add (0: nothing is added, a log line names the entity).
    struct Case {
        const char* name;
        int32_t classId;
    };
    // Names may be bare or carry their namespace. A script class adds a script component, so that
    // case expects the script component's class id. An unknown name and "ScriptManager" add
    // nothing.
    const std::vector<Case> byName = {
        {"Camera", kEntityBindingsCameraId},
        {"VireoEngine.Renderer", kEntityBindingsRendererId},
        {"VireoEngineTests.EntityProbeScript", kScriptComponentClassId},
        {"NoSuchComponent", 0},
        {"ScriptManager", 0},
    };
    for (const Case& c : byName) {
        SCOPED_TRACE(c.name);
        ScriptingTestReportCapture capture;
        // The entity is shared and grows from case to case, so counts are compared relative to
        // this one. A new component goes to the end, which makes the old count its index.
        const size_t before = entity->getComponentCount();
        void* arguments[2] = {wrap(entity), str(c.name)};
        const std::string result = text("AddByName", arguments, 2);
        if (c.classId == 0) {
            EXPECT_EQ(result, "null");
            EXPECT_EQ(entity->getComponentCount(), before);
            // Must hold before the last report is read, as an empty list has none.
            ASSERT_FALSE(capture.reports().empty());
            // A refusal is a plain log entry tied to the entity, and the script gets null instead
            // of an exception.
            EXPECT_EQ(capture.reports().back().flags, kDiagnosticLog);
            EXPECT_EQ(capture.reports().back().instanceId, entity->getInstanceId());
        } else {
            ASSERT_EQ(entity->getComponentCount(), before + 1);
            Component* added = entity->getComponentAt(before);
            EXPECT_EQ(added->getClassId(), c.classId);
            EXPECT_EQ(result, id(added));
        }
    }
    // Additions by type are judged by the result and the component count alone; no report is
    // captured. ProbeRenderer and a null type both give null and leave the count as it was.
    struct TypeCase {
        const char* type;
        int32_t classId;
    };
    // A type that is no script adds the engine class of its name; a script type adds a script component.
    for (const TypeCase& c : {TypeCase{"ProbeWideCamera", kEntityBindingsWideCameraId},
                              TypeCase{"OtherProbeScript", kScriptComponentClassId},
                              TypeCase{"ProbeRenderer", 0}, TypeCase{nullptr, 0}}) {
        SCOPED_TRACE(c.type != nullptr ? c.type : "null");
        const size_t before = entity->getComponentCount();
        void* arguments[2] = {wrap(entity), c.type != nullptr ? typeOf(c.type) : nullptr};
        const std::string result = text("AddByType", arguments, 2);
        if (c.classId == 0) {
            EXPECT_EQ(result, "null");
            EXPECT_EQ(entity->getComponentCount(), before);
        } else {
            // Stops before the component at the old count is read, since that index exists only if
            // one was added.
            ASSERT_EQ(entity->getComponentCount(), before + 1);
            EXPECT_EQ(entity->getComponentAt(before)->getClassId(), c.classId);
            EXPECT_EQ(result, id(entity->getComponentAt(before)));
        }
    }
    // The generic form hands back the script instance itself.
    const size_t before = entity->getComponentCount();
    void* arguments[1] = {wrap(entity)};
    const std::string script = text("AddScript", arguments, 1);
    ASSERT_EQ(entity->getComponentCount(), before + 1);
    // The returned script must lead back to the component just appended, so its id equals that
    // component's.
    EXPECT_EQ(script, id(entity->getComponentAt(before)));
}

} // namespace vireo

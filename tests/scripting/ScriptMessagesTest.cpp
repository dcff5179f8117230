// Messages between scripts, delayed script calls and destruction from scripts, with real script
// instances bound to stand-in script components.
#include "scripting/ScriptMessages.h"

#include "core/objects/ScriptObjectHooks.h"
#include "scripting/ManagedInvocation.h"
#include "scripting/ScriptWrappers.h"
#include "support/EntityTestWorld.h"
#include "world/DelayedCallManager.h"
#include "world/EnableableComponent.h"
#include "world/TimeManager.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/ManagerTable.h"

#include "ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

// A script component as the bridge sees it: class 114, whose wrapper is its script instance.
class ScriptMessagesTestComponent : public EnableableComponent {
public:
    ScriptMessagesTestComponent(MemoryLabel label, ObjectCreationMode mode)
        : EnableableComponent(label, mode) {}
    // The bridge looks scripts up by this class id, so it accepts this component as a script.
    int32_t getClassId() const override { return kScriptComponentClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(ScriptMessagesTestComponent, label, label, mode);
    }
};

// Called from managed code while the script's message is still being delivered. The entity goes at
// once and takes the calling component with it, so nothing here may touch either afterwards.
void scriptMessagesTestDestroyOwner(ScriptWrapper* self) {
    Object* component = resolveScriptWrapperNative(self, kScriptComponentClassId);
    destroyObjectImmediately(static_cast<Component*>(component)->getEntity(), true);
}

// Registered as an untyped pointer, so the compiler cannot compare these parameters with the
// managed declaration; the two must be kept alike by hand.
void scriptMessagesTestInvokeLater(ScriptWrapper* component, ManagedString* name, float delay, float rate) {
    invokeScriptMethodLater(
        static_cast<Component*>(findScriptWrapperNative(component, kScriptComponentClassId)),
        ManagedStringRef{name}, delay, rate);
}

class ScriptMessagesTest : public testing::Test {
protected:
    void SetUp() override {
        runtime = &scriptingTestRuntime();
        // The runtime is shared by the tests of the process while SetUp runs for each, so the flag
        // keeps the internal calls from being registered again.
        static bool registered = false;
        if (!registered) {
            getManagedRuntimeApi().registerInternalCall(
                "VireoEngineTests.DestroyingScript::DestroyOwner",
                reinterpret_cast<const void*>(&scriptMessagesTestDestroyOwner));
            getManagedRuntimeApi().registerInternalCall(
                "VireoEngineTests.DelayedCallProbe::InvokeLater",
                reinterpret_cast<const void*>(&scriptMessagesTestInvokeLater));
            registered = true;
        }
        // The class records must exist before produceObject is asked for the managers and
        // components further down.
        startEntityTestWorld(
            [] {
                registerEnableableComponentClass();
                registerTimeManagerClass();
                registerDelayedCallManagerClass();
                addClassRecord(kScriptComponentClassId, EnableableComponent::kClassId, "ScriptComponent",
                               sizeof(ScriptMessagesTestComponent), &ScriptMessagesTestComponent::create,
                               false);
            },
            nullptr);
        buildClassIdMaps(*runtime->holder);
        installScriptObjectHooks();
        time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        manager = static_cast<DelayedCallManager*>(
            produceObject(DelayedCallManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotTime, time);
        setManagerInTable(kManagerSlotDelayedCalls, manager);
        // Writes through the time pointer, so it has to follow the creation of the time manager.
        // Each test starts at second 0 in frame 1.
        setFrame(0.0, 1);
        setGameRunning(true);
        // The log is static in managed code and outlives a test, so the lines of the one before
        // are dropped here.
        scriptingTestInvoke(scriptingTestMethod("MessageScript", "Reset", 0), nullptr);
    }
    void TearDown() override {
        // Waiting calls refer to components of this world, so they are dropped before it is taken
        // down.
        manager->clear();
        setGameRunning(false);
        stopEntityTestWorld([] {
            setManagerInTable(kManagerSlotTime, nullptr);
            setManagerInTable(kManagerSlotDelayedCalls, nullptr);
        });
        // The hooks and the maps of the shared class holder outlive this fixture. They are cleared
        // so that the next user of the runtime does not start with this world's entries.
        setScriptObjectHooks(nullptr);
        runtime->holder->classIdTable().clear();
        runtime->holder->managedClassMap().clear();
    }

    // Sets the clock's fields directly and runs nothing; delayed calls that have become due run
    // only when a test calls manager->update().
    void setFrame(double seconds, int32_t frame) {
        time->activeClock.time = seconds;
        time->frameCount = frame;
    }
    // The transform is attached before the parent is set, because the hierarchy runs through
    // transforms, and the entity is activated last, once it is complete.
    Entity* makeEntity(Entity* parent = nullptr) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        if (parent != nullptr) {
            transform->setParent(static_cast<Transform*>(parent->getTransform()));
        }
        entity->activate();
        return entity;
    }
    // Attaches a component, binds a new managed instance to it as its wrapper and then calls
    // SetLabel on that instance. The label is what starts the script's entries in the log, as in
    // "a:Ping;".
    ScriptMessagesTestComponent* addScript(Entity* entity, const char* className, const char* label) {
        auto* component = static_cast<ScriptMessagesTestComponent*>(
            produceObject(kScriptComponentClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(component);
        ManagedObject* instance = newManagedObject(scriptingTestClass(className));
        bindScriptWrapper(asScriptWrapper(instance), component);
        ScriptMethodHandle setLabel;
        // Searches the base classes too, so a script class may inherit SetLabel.
        findMethodInClassChain(setLabel, managedObjectClass(instance), "SetLabel", kMethodFilterInstanceOnly);
        ScriptInvocationWithArguments call(setLabel);
        call.target = instance;
        call.arguments.addString(label);
        call.invokeIfValid();
        return component;
    }
    static std::string log() {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("MessageScript", "Log", 0), nullptr));
    }
    // Goes through managed code, which answers "scheduled" or a text starting with "refused: ".
    // Objects are passed as themselves and the two floats by address, as the runtime's invoke call
    // expects.
    static std::string schedule(Component* component, const char* name, float delay, float rate) {
        void* arguments[4] = {component->getScriptWrapper(), newManagedString(name), &delay, &rate};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("DelayedCallProbe", "Schedule", 4), arguments));
    }
    static ManagedStringRef name(const char* text) { return ManagedStringRef{newManagedString(text)}; }

    ScriptingTestRuntime* runtime = nullptr;
    TimeManager* time = nullptr;
    DelayedCallManager* manager = nullptr;
};

TEST_F(ScriptMessagesTest, SendMessageStopsWhenAScriptDestroysItsEntity) {
    Entity* entity = makeEntity();
    // The id is taken now because the entity is freed during the send and its pointer must not be
    // used afterwards.
    const int32_t id = entity->getInstanceId();
    addScript(entity, "MessageScript", "a");
    addScript(entity, "DestroyingScript", "b");
    addScript(entity, "MessageScript", "c");
    // The result is still true, since a and b received the message. The script c comes after the
    // one that destroys the entity and must not be called.
    EXPECT_TRUE(sendMessage(entity, "Ping", nullptr));
    EXPECT_EQ(log(), "a:Ping;b:Ping;");
    EXPECT_EQ(findObjectByInstanceId(id), nullptr);
}

TEST_F(ScriptMessagesTest, MessagesMatchNamesExactlyAndWalkChildrenOrParents) {
    Entity* root = makeEntity();
    Entity* child = makeEntity(root);
    Entity* grandchild = makeEntity(child);
    addScript(root, "MessageScript", "root");
    addScript(grandchild, "MessageScript", "grandchild");

    // The child has no script of its own, and a plain send does not go on to the grandchild.
    EXPECT_FALSE(sendMessage(child, "Ping", nullptr));
    EXPECT_FALSE(sendMessage(root, "PING", nullptr));
    EXPECT_TRUE(sendMessageByString(root, String("tick"), nullptr));
    EXPECT_EQ(log(), "root:tick;");

    scriptingTestInvoke(scriptingTestMethod("MessageScript", "Reset", 0), nullptr);
    // The broadcast passes through the child, which has no script, and still reaches the
    // grandchild, parent first. The upward send below gives the opposite order.
    EXPECT_TRUE(broadcastMessage(root, "Take", reinterpret_cast<ManagedObject*>(newManagedString("x"))));
    EXPECT_EQ(log(), "root:Take:x;grandchild:Take:x;");

    scriptingTestInvoke(scriptingTestMethod("MessageScript", "Reset", 0), nullptr);
    EXPECT_TRUE(sendMessageUpwards(grandchild, "Ping", nullptr));
    EXPECT_EQ(log(), "grandchild:Ping;root:Ping;");

    // An inactive entity receives nothing.
    scriptingTestInvoke(scriptingTestMethod("MessageScript", "Reset", 0), nullptr);
    root->setActive(false);
    EXPECT_FALSE(broadcastMessage(root, "Ping", nullptr));
    EXPECT_EQ(log(), "");
}

TEST_F(ScriptMessagesTest, DelayedCallsRunCancelByExactNameAndRefuseBadRates) {
    Entity* entity = makeEntity();
    Component* script = addScript(entity, "MessageScript", "s");
    // rfind with position 0 matches only at the start of the text, so a result of 0 means that the
    // text begins with "refused: ".
    EXPECT_EQ(schedule(script, "Tick", 0.5f, -1.0f).rfind("refused: ", 0), 0u);
    // A positive rate can be refused too when it is too small, while the rate of exactly 0 below
    // is accepted and stands for a single call.
    EXPECT_EQ(schedule(script, "Tick", 0.5f, 0.0000001f).rfind("refused: ", 0), 0u);
    EXPECT_EQ(manager->getCallCount(), 0u);
    EXPECT_EQ(schedule(script, "Tick", 0.5f, 0.0f), "scheduled");
    EXPECT_EQ(schedule(script, "tick", 0.5f, 1.0f), "scheduled");
    EXPECT_TRUE(isInvokingScriptMethod(script, name("Tick")));
    EXPECT_FALSE(isInvokingScriptMethod(script, name("TICK")));
    EXPECT_TRUE(isInvokingAnyScriptMethod(script));

    // "Tick" and "tick" are two different methods, so cancelling one must leave the other waiting.
    cancelScriptMethodCalls(script, name("tick"));
    EXPECT_FALSE(isInvokingScriptMethod(script, name("tick")));
    EXPECT_TRUE(isInvokingScriptMethod(script, name("Tick")));

    // One second is past the delay of 0.5, so the update runs Tick. With a rate of 0 the call is
    // then gone, and the cancelled tick leaves no entry in the log.
    setFrame(1.0, 2);
    manager->update(kDelayedCallPhaseUpdate);
    EXPECT_EQ(log(), "s:Tick;");
    EXPECT_FALSE(isInvokingAnyScriptMethod(script));

    // A repeating call until everything is cancelled.
    EXPECT_EQ(schedule(script, "Tick", 0.0f, 1.0f), "scheduled");
    cancelAllScriptMethodCalls(script);
    EXPECT_FALSE(isInvokingAnyScriptMethod(script));
    EXPECT_TRUE(runtimeTextEquals("a", "a"));
    EXPECT_FALSE(runtimeTextEquals("a", "A"));
}

TEST_F(ScriptMessagesTest, DestructionFromScriptsDisablesAtOnceAndDestroysLater) {
    Entity* root = makeEntity();
    Entity* child = makeEntity(root);
    Entity* grandchild = makeEntity(child);
    auto* rootScript = addScript(root, "MessageScript", "r");
    auto* childScript = addScript(child, "MessageScript", "c");
    auto* grandchildScript = addScript(grandchild, "MessageScript", "g");
    const int32_t rootId = root->getInstanceId();

    {
        ScriptingTestReportCapture capture;
        // While the game is not running, the request gives one report and queues nothing, so the
        // root is still whole for the steps below.
        setGameRunning(false);
        destroyObjectFromScript(rootId, 0.0f);
        EXPECT_EQ(capture.reports().size(), 1u);
        EXPECT_EQ(manager->getCallCount(), 0u);
        setGameRunning(true);
    }
    // Even with a delay of 0 the object is only queued. The scripts of the root and its direct
    // child are disabled at once, but the grandchild's stays enabled, so the disabling goes one
    // level down.
    destroyObjectFromScript(rootId, 0.0f);
    EXPECT_FALSE(rootScript->isEnabled());
    EXPECT_FALSE(childScript->isEnabled());
    EXPECT_TRUE(grandchildScript->isEnabled());
    EXPECT_NE(findObjectByInstanceId(rootId), nullptr);
    EXPECT_EQ(resolveEntity(rootId), root);
    // The id belongs to an entity and not to a component that can be enabled, so this look-up
    // gives null although the object exists.
    EXPECT_EQ(resolveEnableableComponent(rootId), nullptr);
    EXPECT_EQ(resolveEnableableComponent(childScript->getInstanceId()), childScript);

    setFrame(1.0, 2);
    manager->update(kDelayedCallPhaseUpdate);
    EXPECT_EQ(findObjectByInstanceId(rootId), nullptr);
    // The id no longer names an object, and such a request must not queue a call.
    destroyObjectFromScript(rootId, 0.0f);
    EXPECT_EQ(manager->getCallCount(), 0u);
}

} // namespace vireo

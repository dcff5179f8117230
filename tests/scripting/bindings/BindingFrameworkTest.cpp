/*
 * Checks the layer between script wrappers and native objects by calling native functions through
 * managed probe methods and comparing what comes back. The fixture adds a small probe table to the
 * engine's own bindings and starts an entity world for each test. From there the tests follow
 * registration up to the null name, the resolving of wrappers to objects as receiver or argument,
 * and the filling of managed arrays with wrappers. The last test compares the registered names
 * with the engine assembly's declarations in both directions. The managed runtime and the binding
 * registry outlive a single test, while the world, the object hooks and the class maps are set up
 * and taken down around each one.
 */
#include "scripting/bindings/BindingFramework.h"

#include "core/objects/ScriptObjectHooks.h"
#include "platform/Screenshot.h"
#include "platform/ShellBindingTable.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptCoroutine.h"
#include "scripting/bindings/ApplicationBindings.h"
#include "scripting/bindings/CameraBindings.h"
#include "scripting/bindings/ComputeBindings.h"
#include "scripting/bindings/DiskCacheBindings.h"
#include "scripting/bindings/InputBindings.h"
#include "scripting/bindings/InputEventBindings.h"
#include "scripting/bindings/LightBindings.h"
#include "scripting/bindings/MaterialBindings.h"
#include "scripting/bindings/MathBindings.h"
#include "scripting/bindings/MeshBindings.h"
#include "scripting/bindings/PropertyBlockBindings.h"
#include "scripting/bindings/RandomBindings.h"
#include "scripting/bindings/RenderingBindings.h"
#include "scripting/bindings/ScreenBindings.h"
#include "scripting/bindings/SystemInfoBindings.h"
#include "scripting/bindings/TextureBindings.h"
#include "scripting/bindings/WebRequestBindings.h"
#include "support/EntityTestWorld.h"

#include "../ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vireo {

// The test thunks: the receiver resolved as an entity, and an entity argument passed on (0 for null).
// They stay with Object: a test hands them a cached pointer of another class on purpose.
int32_t bindingFrameworkTestReceiverId(ManagedObject* receiver) {
    // The result is used without a null check because a receiver that cannot be resolved raises in
    // the script instead of coming back as null.
    return resolveBindingReceiver(receiver, Entity::kClassId)->getInstanceId();
}
int32_t bindingFrameworkTestArgumentId(ManagedObject* argument) {
    // Unlike a receiver, an argument that cannot be resolved comes back as null, so the check
    // below is needed.
    Object* entity = resolveBindingArgument(argument, Entity::kClassId);
    return entity != nullptr ? entity->getInstanceId() : 0;
}
// The distinctive 7 lets the registration test tell whether a script call ever got as far as this
// function.
int32_t bindingFrameworkTestAfterTheEnd() {
    return 7;
}

// A null name ends the table: the row after it is never registered.
const char* const kBindingFrameworkTestNames[] = {
    "VireoEngineTests.BindingFrameworkProbe::ReceiverId",
    "VireoEngineTests.BindingFrameworkProbe::ArgumentId",
    nullptr,
    "VireoEngineTests.BindingFrameworkProbe::AfterTheEnd",
    nullptr,
};
// Runs parallel to the names by index, so a row must be added, moved or removed in both arrays.
// AfterTheEnd sits at index 3 in both, behind the null pair at index 2.
const void* const kBindingFrameworkTestFunctions[] = {
    reinterpret_cast<const void*>(&bindingFrameworkTestReceiverId),
    reinterpret_cast<const void*>(&bindingFrameworkTestArgumentId),
    nullptr,
    reinterpret_cast<const void*>(&bindingFrameworkTestAfterTheEnd),
    nullptr,
};
const char* const kBindingFrameworkTestEmptyNames[] = {nullptr};
// The function is real although its name is null, so only the name can be what stops the
// registration.
const void* const kBindingFrameworkTestEmptyFunctions[] = {
    reinterpret_cast<const void*>(&bindingFrameworkTestAfterTheEnd)};

class BindingFrameworkTest : public testing::Test {
protected:
    void SetUp() override {
        runtime = &scriptingTestRuntime();
        // The program shell's units join the bridge's, as the program adds them before the runtime starts.
        installShellBindingServices();
        registerAllScriptBindings();
        // The flag is static because SetUp runs on a new fixture object for each test, while the
        // probe table should go in only once per process.
        static bool registered = false;
        if (!registered) {
            registerBindingTable(kBindingFrameworkTestNames, kBindingFrameworkTestFunctions);
            registered = true;
        }
        startEntityTestWorld(nullptr, nullptr);
        // Built again for each test, since TearDown empties the tables of the same holder.
        buildClassIdMaps(*runtime->holder);
        installScriptObjectHooks();
    }
    // The world stops while the hooks and class maps are still in place, and only then are those
    // removed. The maps must be emptied by hand because their holder belongs to the shared
    // runtime, not to the fixture.
    void TearDown() override {
        stopEntityTestWorld();
        setScriptObjectHooks(nullptr);
        runtime->holder->classIdTable().clear();
        runtime->holder->managedClassMap().clear();
    }

    static Object* make(int32_t classId) {
        return produceObject(classId, 0, kMemLabelObject, kCreateRegistered);
    }
    // Returns the probe's answer as text: the receiver's id in decimal, or the exception's name
    // when the receiver raised. A null wrapper is passed on as a null script argument.
    static std::string receiverFromScript(ManagedObject* wrapper) {
        void* arguments[1] = {wrapper};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("BindingFrameworkProbe", "CallReceiver", 1), arguments));
    }
    static int32_t argumentFromScript(ManagedObject* wrapper) {
        void* arguments[1] = {wrapper};
        return scriptingTestUnboxInt(
            scriptingTestInvoke(scriptingTestMethod("BindingFrameworkProbe", "CallArgument", 1), arguments));
    }

    // Borrowed from scriptingTestRuntime() in SetUp; the fixture never frees it.
    ScriptingTestRuntime* runtime = nullptr;
};

TEST_F(BindingFrameworkTest, RegistrationStopsAtTheFirstNullName) {
    EXPECT_TRUE(isBindingNameRegistered("VireoEngineTests.BindingFrameworkProbe::ReceiverId"));
    EXPECT_TRUE(isBindingNameRegistered("VireoEngineTests.BindingFrameworkProbe::ArgumentId"));
    EXPECT_FALSE(isBindingNameRegistered("VireoEngineTests.BindingFrameworkProbe::AfterTheEnd"));
    // The runtime never got it either: the script cannot reach the function.
    EXPECT_NE(scriptingTestText(scriptingTestInvoke(
                  scriptingTestMethod("BindingFrameworkProbe", "CallAfterTheEnd", 0), nullptr)),
              "7");
    // A table whose first name is null registers nothing.
    const uint32_t before = getRegisteredBindingCount();
    // Counting before and after catches a row registered under any name, which a lookup by name
    // could not do here.
    registerBindingTable(kBindingFrameworkTestEmptyNames, kBindingFrameworkTestEmptyFunctions);
    EXPECT_EQ(getRegisteredBindingCount(), before);
}

// What a thunk's receiver and object-argument resolution make of each kind of wrapper.
TEST_F(BindingFrameworkTest, ReceiversRaiseAndArgumentsPassNullForEveryKindOfMissingObject) {
    Entity* live = static_cast<Entity*>(make(Entity::kClassId));
    ManagedObject* liveWrapper = bindingWrapperResult(live);
    ASSERT_NE(liveWrapper, nullptr);
    const std::string liveId = std::to_string(live->getInstanceId());

    // The same object without its cached pointer: resolved by id with the class test.
    Entity* byId = static_cast<Entity*>(make(Entity::kClassId));
    ManagedObject* byIdWrapper = bindingWrapperResult(byId);
    // Only the pointer is cleared; the wrapper keeps its instance id, which is what the lookup
    // then has to use.
    ScriptWrapper::setCachedObject(asScriptWrapper(byIdWrapper), nullptr);

    // An object of an unrelated class: found by id, refused by the class test.
    Object* transform = make(Transform::kClassId);
    ManagedObject* transformWrapper = bindingWrapperResult(transform);
    ASSERT_NE(transformWrapper, nullptr);
    // Without this step the cached pointer would be accepted unchecked and the class test never
    // reached, as the end of this test shows.
    ScriptWrapper::setCachedObject(asScriptWrapper(transformWrapper), nullptr);

    // A destroyed object: its wrapper keeps the id, which names nothing now.
    Object* doomed = make(Entity::kClassId);
    // The wrapper has to be fetched before the deletion, while there is still an object to ask for
    // it.
    ManagedObject* deadWrapper = bindingWrapperResult(doomed);
    deleteObject(doomed);

    ManagedObject* unbound =
        scriptingTestInvoke(scriptingTestMethod("BindingFrameworkProbe", "UnboundEntity", 0), nullptr);
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(getScriptWrapperInstanceId(asScriptWrapper(unbound)), 0);

    // One row gives a wrapper and both outcomes: the receiver's text and the argument's id. The
    // four kinds of missing object share one pair, an exception for the receiver and 0 for the
    // argument.
    struct Case {
        const char* what;
        ManagedObject* wrapper;
        std::string receiver;
        int32_t argument;
    };
    const std::vector<Case> cases = {
        {"live", liveWrapper, liveId, live->getInstanceId()},
        {"by id", byIdWrapper, std::to_string(byId->getInstanceId()), byId->getInstanceId()},
        {"null", nullptr, "NullReferenceException", 0},
        {"id 0", unbound, "NullReferenceException", 0},
        {"destroyed", deadWrapper, "NullReferenceException", 0},
        {"unrelated class", transformWrapper, "NullReferenceException", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(receiverFromScript(c.wrapper), c.receiver);
        EXPECT_EQ(argumentFromScript(c.wrapper), c.argument);
    }

    // A set cached pointer is taken as it is, without a class test.
    ScriptWrapper::setCachedObject(asScriptWrapper(transformWrapper), transform);
    EXPECT_EQ(receiverFromScript(transformWrapper), std::to_string(transform->getInstanceId()));
    // An id 0 raises whatever the cached pointer holds.
    ScriptWrapper::setCachedObject(asScriptWrapper(unbound), live);
    EXPECT_EQ(receiverFromScript(unbound), "NullReferenceException");
    EXPECT_EQ(argumentFromScript(unbound), 0);
    // Takes the borrowed pointer back out, so that this wrapper does not go on pointing at an
    // object that is not its own.
    ScriptWrapper::setCachedObject(asScriptWrapper(unbound), nullptr);
}

TEST_F(BindingFrameworkTest, ArrayFillsWriteWrappersThenNullTheTail) {
    Object* first = make(Entity::kClassId);
    Object* second = make(Entity::kClassId);
    Object* doomed = make(Entity::kClassId);
    // Read before the deletion, since the object cannot be asked for its id afterwards.
    const int32_t deadId = doomed->getInstanceId();
    deleteObject(doomed);
    ManagedClass* entityClass = getCachedScriptClass(Entity::kClassId);
    ASSERT_NE(entityClass, nullptr);

    ManagedArray* array = newManagedArray(entityClass, static_cast<int32_t>(sizeof(void*)), 6);
    // Every slot starts out filled, so a slot the fill skipped can be told from one it set to
    // null.
    for (uint32_t i = 0; i < 6; ++i) {
        setManagedArrayElementRef(array, i, bindingWrapperResult(first));
    }
    const int32_t ids[] = {second->getInstanceId(), 0, deadId, first->getInstanceId()};
    // Four ids from start 1 land in slots 1 to 4: second, null for id 0, null for the dead id,
    // first. Slot 5 is the tail and is nulled, slot 0 is untouched. The result 4 counts the ids
    // taken, including the two that gave null.
    EXPECT_EQ(fillWrapperArrayFromIds(array, ids, 4, 1), 4u);
    EXPECT_EQ(getManagedArrayElementRef(array, 0), bindingWrapperResult(first)); // before the start: kept
    EXPECT_EQ(getManagedArrayElementRef(array, 1), bindingWrapperResult(second));
    EXPECT_EQ(getManagedArrayElementRef(array, 2), nullptr);
    EXPECT_EQ(getManagedArrayElementRef(array, 3), nullptr);
    EXPECT_EQ(getManagedArrayElementRef(array, 4), bindingWrapperResult(first));
    EXPECT_EQ(getManagedArrayElementRef(array, 5), nullptr);

    DynamicArray<Object*> objects(kMemLabelDefault);
    objects.pushBack(second);
    objects.pushBack(nullptr);
    // Slot 1 becomes null from the list's null object and slots 2 to 5 as the tail; slot 4 still
    // held first's wrapper until now. The null object counts towards the 2.
    EXPECT_EQ(fillWrapperArrayFromObjects(array, objects, 0), 2u);
    EXPECT_EQ(getManagedArrayElementRef(array, 0), bindingWrapperResult(second));
    for (uint32_t i = 1; i < 6; ++i) {
        EXPECT_EQ(getManagedArrayElementRef(array, i), nullptr) << i;
    }

    // The new array is as long as the list, and a null object keeps its place as a null element
    // instead of being dropped.
    ManagedArray* made = newWrapperArray(Entity::kClassId, objects);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(managedArrayLength(made), 2u);
    EXPECT_EQ(getManagedArrayElementRef(made, 0), bindingWrapperResult(second));
    EXPECT_EQ(getManagedArrayElementRef(made, 1), nullptr);
}

// The context must point to a std::vector<std::string>, as the cast is unchecked. The name is
// copied, so its pointer need not outlive the call.
void bindingFrameworkTestCollectName(const char* name, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(name);
}

// Every internal call that the engine assembly declares has its native function registered, and every
// name the engine's tables register names such a declaration.
TEST_F(BindingFrameworkTest, EveryEngineInternalCallHasItsNativeFunction) {
    ManagedArray* declared = reinterpret_cast<ManagedArray*>(
        scriptingTestInvoke(scriptingTestMethod("BindingCatalog", "EngineInternalCalls", 0), nullptr));
    ASSERT_NE(declared, nullptr);
    std::vector<std::string> declarations;
    // Names are gathered and checked at the end, so one failing run lists all of them rather than
    // the first.
    std::vector<std::string> missing;
    for (uint32_t i = 0; i < managedArrayLength(declared); ++i) {
        declarations.push_back(scriptingTestText(getManagedArrayElementRef(declared, i)));
        if (!isBindingNameRegistered(declarations.back().c_str())) {
            missing.push_back(declarations.back());
        }
    }
    EXPECT_TRUE(missing.empty()) << "internal calls without a native function:\n"
                                 << testing::PrintToString(missing);

    std::vector<std::string> registered;
    forEachRegisteredBindingName(bindingFrameworkTestCollectName, &registered);
    std::vector<std::string> undeclared;
    for (const std::string& name : registered) {
        // Searching backwards from position 0 makes this a prefix test. The dot matters:
        // "VireoEngineTests.BindingFrameworkProbe::ReceiverId" has a T in that place, so the
        // fixture's own probe rows are passed over.
        if (name.rfind("VireoEngine.", 0) == 0 &&
            std::find(declarations.begin(), declarations.end(), name) == declarations.end()) {
            undeclared.push_back(name);
        }
    }
    EXPECT_TRUE(undeclared.empty()) << "registered names that the engine assembly does not declare:\n"
                                    << testing::PrintToString(undeclared);
}

} // namespace vireo

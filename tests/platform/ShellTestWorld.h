/*
 * Builds a small engine world around each test and takes it down again. Set-up installs the
 * hand-moved clock, registers classes and then message handlers, and creates the managers and puts
 * them in the table where engine code looks them up. Tests then build entities, and what their
 * listeners hear is appended to one shared list that can be compared as a sequence. The list, the
 * refusal count, the shell state and the manager table are process-wide, so set-up and tear-down
 * must both run for tests not to affect each other.
 */
#pragma once
// The world of the main-loop, frame, scene and engine-stage tests: the entity classes, the managers the shell
// reads (application settings, runtime options, input, time, delayed calls) in their slots, the update
// lists, a clock the test moves, and a listener component that records the application and scene messages
// and may refuse a quit. The tear-down deletes every object and puts the shell's state back.

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "gfx/device/DeviceGlobals.h"
#include "input/InputManager.h"
#include "input/KeyCodes.h"
#include "platform/EngineStages.h"
#include "platform/FrameFunction.h"
#include "platform/MainLoop.h"
#include "platform/SceneActivation.h"
#include "platform/ScreenManager.h"
#include "platform/ShellServices.h"
#include "resources/RuntimeOptions.h"
#include "resources/settings/ApplicationSettings.h"
#include "support/EntityTestWorld.h"
#include "system/ShellState.h"
#include "world/ComponentUpdateList.h"
#include "world/DelayedCallManager.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {

// A clock that moves only when the test says so.
class ShellTestClock final : public TimeSource {
public:
    double readRealtimeSeconds() override { return now; }
    // Returns at once and moves the clock by the requested time: sleep(0.5) at 100.0 leaves 100.5,
    // so code that waits sees exact time pass without a real delay.
    void sleep(double seconds) override { now += seconds; }
    double now = 100.0;
};

// The class record, getClassId() and the handler registrations must all use this same number, or
// messages would not reach the listener.
inline constexpr int32_t kShellTestListenerClassId = 222;

// What the listeners heard, in order: "pause 1", "focus 0", "quit", "scene 3".
inline std::vector<std::string> g_shellTestMessages;
// Listeners clear the quit flag (refuse) while this is above 0, counting it down.
inline int g_shellTestRefusals = 0;

class ShellTestListener : public Component {
public:
    ShellTestListener(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kShellTestListenerClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        // The label goes in twice: first for the allocation, then as the constructor's argument.
        return VIREO_NEW(ShellTestListener, label, label, mode);
    }
};

inline int shellTestOnPause(Object*, int, MessageData* data) {
    // The parameter is registered as a bool but read as an integer, which gives "pause 1" or
    // "pause 0".
    g_shellTestMessages.push_back("pause " + std::to_string(data->getInt()));
    return 1;
}
inline int shellTestOnFocus(Object*, int, MessageData* data) {
    g_shellTestMessages.push_back("focus " + std::to_string(data->getInt()));
    return 1;
}
inline int shellTestOnQuit(Object*, int, MessageData*) {
    // Recorded before the refusal is decided, so a refused quit is in the list too.
    g_shellTestMessages.push_back("quit");
    if (g_shellTestRefusals > 0) {
        // Each listener uses up one refusal per message. With the count at 1, the first quit
        // message clears the flag and the second leaves it alone; with two listeners, a single
        // quit attempt can use two. Nothing here sets the flag back to true.
        --g_shellTestRefusals;
        if (InputManager* input = getInputManager()) {
            input->quitAllowed = false;
        }
    }
    return 1;
}
inline int shellTestOnScene(Object*, int, MessageData* data) {
    g_shellTestMessages.push_back("scene " + std::to_string(data->getInt()));
    return 1;
}

class ShellTestWorld : public testing::Test {
protected:
    void SetUp() override {
        g_shellState = ShellState{};
        g_shellTestMessages.clear();
        g_shellTestRefusals = 0;
        initializeKeyNameTables();
        // Installed before the managers are made, so that resetTime() at the end of set-up starts
        // from the test's clock.
        setTimeSource(&clock);
        // Neither function captures anything, so what they call has to be static or global, as
        // registerMoreClasses is.
        startEntityTestWorld(
            [] {
                registerTimeManagerClass();
                registerInputManagerClass();
                registerDelayedCallManagerClass();
                registerRuntimeOptionsClass();
                registerApplicationSettingsClass();
                // The size and the create function let make() produce a listener from its class id
                // alone.
                addClassRecord(kShellTestListenerClassId, Component::kClassId, "ShellTestListener",
                               sizeof(ShellTestListener), ShellTestListener::create, false);
                ShellTestWorld::registerMoreClasses();
            },
            [] {
                registerMessageHandler(kShellTestListenerClassId, kApplicationPauseMessage, shellTestOnPause,
                                       kMessageParameterBool);
                registerMessageHandler(kShellTestListenerClassId, kApplicationFocusMessage, shellTestOnFocus,
                                       kMessageParameterBool);
                registerMessageHandler(kShellTestListenerClassId, kApplicationQuitMessage, shellTestOnQuit,
                                       0);
                registerMessageHandler(kShellTestListenerClassId, kSceneLoadedMessage, shellTestOnScene,
                                       kMessageParameterInt);
            });
        // The table and the update lists come before the managers that are entered below.
        initManagerTable();
        createComponentUpdateLists();
        time = static_cast<TimeManager*>(make(TimeManager::kClassId));
        input = static_cast<InputManager*>(make(InputManager::kClassId));
        delayed = static_cast<DelayedCallManager*>(make(DelayedCallManager::kClassId));
        options = static_cast<RuntimeOptions*>(make(RuntimeOptions::kClassId));
        settings = static_cast<ApplicationSettings*>(make(ApplicationSettings::kClassId));
        setManagerInTable(kManagerSlotTime, time);
        setManagerInTable(kManagerSlotInput, input);
        setManagerInTable(kManagerSlotDelayedCalls, delayed);
        setManagerInTable(kManagerSlotRuntimeOptions, options);
        setManagerInTable(kManagerSlotApplicationSettings, settings);
        time->resetTime();
    }

    void TearDown() override {
        // Services and hooks go first, so that none belonging to the test is still installed while
        // the objects are deleted.
        setShellServices(nullptr);
        clearFrameHooks();
        resetFrameState();
        resetMainLoopState();
        destroyScreenManager();
        destroyGraphicsDevice();
        getSceneInfo().reset(0);
        getGlobalHookLists() = GlobalHookLists{};
        // The update lists are destroyed from inside the world's shutdown, through this callback,
        // not before it.
        stopEntityTestWorld([] { destroyComponentUpdateLists(); });
        // The table still holds pointers to managers that were deleted with the world; clearing
        // each slot keeps the next test from finding them.
        for (int slot = 0; slot < kManagerSlotCount; ++slot) {
            setManagerInTable(slot, nullptr);
        }
        // The clock is a member of the fixture and dies with it, so the global pointer must be
        // dropped here.
        setTimeSource(nullptr);
        releaseKeyNameTables();
        g_shellState = ShellState{};
        setGameRunning(true);
    }

    // Classes of one test file, registered with the world's before the derivation matrix is built.
    static inline void (*registerMoreClasses)() = [] {};

    static Object* make(int32_t classId) {
        Object* object = produceObject(classId, 0, kMemLabelObject, kCreateRegistered);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one. A failed production is recorded and null is returned.
        EXPECT_NE(object, nullptr) << classId;
        if (object != nullptr) {
            object->reset();
        }
        return object;
    }

    // An active entity with its transform (under parent's when one is given), and optionally a listener.
    static Entity* makeEntity(const char* name, bool withListener, Entity* parent = nullptr) {
        auto* entity = static_cast<Entity*>(make(Entity::kClassId));
        entity->setName(name);
        auto* transform = static_cast<Transform*>(make(Transform::kClassId));
        // Attached before the parent link is made and before activation. A later child reaches
        // this transform through getTransform().
        entity->attachComponent(transform);
        if (parent != nullptr) {
            transform->setParent(static_cast<Transform*>(parent->getTransform()));
        }
        if (withListener) {
            entity->attachComponent(static_cast<Component*>(make(kShellTestListenerClassId)));
        }
        // Activation comes last, when the parent link and the listener are already in place.
        entity->activate();
        return entity;
    }

    // Looks up by id because a pointer to a deleted object must not be touched; take the id before
    // the step that may delete it.
    static bool alive(int32_t id) { return findObjectByInstanceId(id) != nullptr; }

    ShellTestClock clock;
    // Set in SetUp and not owned here: the objects are deleted when the world stops, so these
    // pointers must not be used after that.
    TimeManager* time = nullptr;
    InputManager* input = nullptr;
    DelayedCallManager* delayed = nullptr;
    RuntimeOptions* options = nullptr;
    ApplicationSettings* settings = nullptr;
};

} // namespace vireo

// Covers the scene's table of simulation objects: dense ids reused newest first (never beyond the number
// handed out), refused descriptors, a failed initialise leaving the table as it was with a code-1 report,
// release moving the last object into the freed position (and nothing when the last is released), the
// pending and shape-link hooks chosen by the flag word, the five step phases with disabled and idle
// objects and the solver iterations capped by the largest count, and the destructor deleting every object.

#include "physics-sdk/scenecore/ManagedObjectTable.h"
#include "GeometryTestScene.h"

#include <string>
#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

// Fills a ManagedObjectTable with objects whose hooks append "id:hook" strings to a shared log, so
// that comparing one list of strings checks both which hooks ran and in what order. Settings and
// log reach each object through the descriptor's userDescriptor pointer and the construct
// callback, to which the table passes the memory and the id it has chosen. The log belongs to the
// fixture and outlives the tables, so destructor counts can be read after a table is gone. One
// test uses a local class instead, whose iteration count changes in the middle of a step.
struct ObjectSettings {
    uint32_t iterations = 1;
    bool idle = false;
    uint32_t stateFlags = 0;
    bool initialiseResult = true;
    uint32_t flagWord = 0;
};

// Destructor runs are counted apart from the calls, so deleting an object does not add entries to
// the expected call lists.
struct CallLog {
    std::vector<std::string> calls;
    int destroyed = 0;
};

class RecordingObject final : public ManagedObject {
public:
    RecordingObject(ManagedObjectTable* table, uint32_t id, const ObjectSettings& s, CallLog* log)
        : ManagedObject(table, id), settings(s), m_log(log) {
        // Set during construction, so the word is in place before the table runs a hook on the
        // object.
        flagWord = s.flagWord;
    }
    ~RecordingObject() override { ++m_log->destroyed; }

    uint32_t getIterationCount() const override { return settings.iterations; }
    bool isIdle() const override { return settings.idle; }
    uint32_t getStateFlags() const override { return settings.stateFlags; }
    void onShapeRemoved(ShapeCore*) override { note("shape"); }
    void onShapeRemovedLate(ShapeCore*) override { note("shapeLate"); }
    bool initialise(const ManagedObjectDescriptor&) override { return settings.initialiseResult; }
    // Objects with odd ids answer true and those with even ids false, which gives a table holding
    // both kinds mixed answers to combine.
    bool visualise(void*) override { return id % 2 == 1; }
    void onRelease(uint32_t) override { note("release"); }
    void prepare() override { note("prepare"); }
    void integrate(float) override { note("integrate"); }
    void setupConstraints() override { note("setup"); }
    void solve(float) override { note("solve"); }
    void finish(float) override { note("finish"); }
    void fetchResults() override { note("fetch"); }
    void afterBroadPhase() override { note("afterBroadPhase"); }
    void runPendingHook() override { note("pending"); }
    void onLinkedShapeRemoved(ShapeCore*) override { note("linkedShape"); }

    ObjectSettings settings;

private:
    void note(const char* what) { m_log->calls.push_back(std::to_string(id) + ":" + what); }
    CallLog* m_log;
};

class ManagedObjectTableTest : public GeometryTestScene {
protected:
    struct Request {
        ObjectSettings settings;
        CallLog* log;
    };

    // Static, because the descriptor takes a plain function pointer that cannot carry the fixture;
    // the request behind userDescriptor brings the settings and the log instead. The object is
    // built in the memory handed in and allocates none of its own for itself.
    static ManagedObject* construct(void* memory, ManagedObjectTable* table, uint32_t id,
                                    const ManagedObjectDescriptor& descriptor) {
        const auto* request = static_cast<const Request*>(descriptor.userDescriptor);
        return new (memory) RecordingObject(table, id, request->settings, request->log);
    }
    RecordingObject* create(ManagedObjectTable& table, const ObjectSettings& settings = {}) {
        // The request may live on the stack: it is used while create runs, and the object copies
        // the settings and keeps the log pointer, not the request. A null result passes through
        // the cast as null, so tests can check for failure.
        Request request{settings, &log};
        ManagedObjectDescriptor descriptor;
        // The table reserves storage without knowing the concrete class, so this must be the size
        // of the type that construct really builds.
        descriptor.objectSize = sizeof(RecordingObject);
        descriptor.construct = &construct;
        descriptor.userDescriptor = &request;
        return static_cast<RecordingObject*>(table.create(descriptor));
    }
    // Every object's position agrees with the id-to-position map.
    static void expectMapConsistent(const ManagedObjectTable& table) {
        for (uint32_t i = 0; i < table.objectCount(); ++i) {
            EXPECT_EQ(table.positionOf(table.objectAt(i)->id), i);
        }
    }

    CallLog log;
};

TEST_F(ManagedObjectTableTest, IdsAreDenseAndReusedNewestFirst) {
    ManagedObjectTable table(scene.get());
    RecordingObject* objects[4];
    for (uint32_t i = 0; i < 4; ++i) {
        objects[i] = create(table);
        ASSERT_NE(objects[i], nullptr);
        EXPECT_EQ(objects[i]->id, i);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(objects[i]) % kManagedObjectAlignment, 0u);
    }
    // Releasing id 1 moves id 3 into its position, giving 0, 3, 2; id 2 is then last and leaves
    // without a move. The three creates that follow take ids 2, 1 and, with the freed ids used up,
    // 4, so the final order is 0, 3, 2, 1, 4.
    table.release(objects[1]);
    table.release(objects[2]);
    EXPECT_EQ(table.positionOf(1), kManagedObjectNoPosition);
    EXPECT_EQ(create(table)->id, 2u);
    EXPECT_EQ(create(table)->id, 1u);
    EXPECT_EQ(create(table)->id, 4u);
    EXPECT_EQ(table.objectCount(), 5u);
    expectMapConsistent(table);
}

TEST_F(ManagedObjectTableTest, ReleaseMovesTheLastObjectIntoTheFreedPositionAndNothingForTheLast) {
    ManagedObjectTable table(scene.get());
    RecordingObject* a = create(table);
    create(table);
    RecordingObject* c = create(table);
    table.release(c);
    EXPECT_EQ(table.objectCount(), 2u);
    EXPECT_EQ(table.objectAt(0), a);
    expectMapConsistent(table);
    // The new object gets position 2, the last one, so releasing the object at position 0 must
    // bring it to the front and update its entry in the map.
    RecordingObject* d = create(table);
    table.release(a);
    EXPECT_EQ(table.objectAt(0), d);
    expectMapConsistent(table);
    // The two released objects are gone, while the other two live until the table leaves scope
    // after this check.
    EXPECT_EQ(log.destroyed, 2);
}

TEST_F(ManagedObjectTableTest, RefusedDescriptorsAndAFailedInitialiseLeaveTheTableAsItWas) {
    ManagedObjectTable table(scene.get());
    create(table);
    // Taken with one object in place, as the baseline that the block count must return to at the
    // end of the test.
    const size_t blocks = allocator.liveBlocks();

    // The size and the callback are valid, so the flag alone causes the refusal.
    ManagedObjectDescriptor refused;
    refused.flags = kManagedObjectDescriptorRefused;
    refused.objectSize = sizeof(RecordingObject);
    refused.construct = &construct;
    EXPECT_EQ(table.create(refused), nullptr);

    ObjectSettings failing;
    failing.initialiseResult = false;
    EXPECT_EQ(create(table, failing), nullptr);
    // Checked after both failures: the single report comes from the failed initialise, and the
    // refused descriptor adds none with this code.
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), 1u);
    EXPECT_EQ(table.objectCount(), 1u);
    EXPECT_EQ(table.positionOf(1), kManagedObjectNoPosition);
    // The object whose initialise failed had already been constructed, so it must be destroyed
    // again; the refused descriptor never got as far as an object.
    EXPECT_EQ(log.destroyed, 1);
    // The failed object's id is the next one handed out.
    EXPECT_EQ(create(table)->id, 1u);
    // With the extra object released, an equal block count shows that neither failure kept storage
    // behind.
    table.release(table.objectAt(1));
    EXPECT_EQ(allocator.liveBlocks(), blocks);
}

TEST_F(ManagedObjectTableTest, TheFlagWordSelectsThePendingAndShapeLinkHooks) {
    ManagedObjectTable table(scene.get());
    ObjectSettings hooked;
    hooked.flagWord = kManagedObjectFlagPendingHook | kManagedObjectFlagKeepsShapeLinks;
    create(table);
    RecordingObject* second = create(table, hooked);
    // The recorder ignores the shape argument, so null is enough to see which hooks are called.
    // One object's hooks finish before the next object's begin, and the linked-shape hook comes
    // last for the object that has the flag.
    table.onShapeRemoved(nullptr);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"0:shape", "0:shapeLate", "1:shape", "1:shapeLate",
                                                   "1:linkedShape"}));
    log.calls.clear();
    // The pending hook must run before the release hook, while the object is still in use; the
    // object without the flag goes straight to release.
    table.release(second);
    table.release(table.objectAt(0));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"1:pending", "1:release", "0:release"}));
}

TEST_F(ManagedObjectTableTest, AStepRunsThePhasesWithDisabledAndIdleObjectsLeftOut) {
    ManagedObjectTable table(scene.get());
    ObjectSettings plain;
    plain.iterations = 2;
    ObjectSettings disabled;
    disabled.stateFlags = kManagedObjectStateDisabled;
    // Larger than the plain object's 2 on purpose: the disabled object must not be solved itself,
    // nor give object 0 more than its own two solves.
    disabled.iterations = 5;
    ObjectSettings idle;
    idle.idle = true;
    create(table, plain);
    create(table, disabled);
    create(table, idle);
    table.step(0.01f);
    // Each phase covers the objects before the next phase starts, so both prepares precede the
    // first integrate. The idle object 2 takes part in prepare and finish but not in the three
    // phases between, and the disabled object 1 appears nowhere.
    const std::vector<std::string> expected = {"0:prepare", "2:prepare", "0:integrate", "0:setup",
                                               "0:solve",   "0:solve",   "0:finish",    "2:finish"};
    EXPECT_EQ(log.calls, expected);
}

TEST_F(ManagedObjectTableTest, SolverIterationsAreCappedByTheLargestCountReadBeforeTheSolve) {
    // An object whose count grows during integration solves at most the largest count seen then.
    class GrowingObject final : public ManagedObject {
    public:
        GrowingObject(ManagedObjectTable* table, uint32_t id, int* solves)
            : ManagedObject(table, id), m_solves(solves) {}
        uint32_t getIterationCount() const override { return m_count; }
        bool isIdle() const override { return false; }
        uint32_t getStateFlags() const override { return 0; }
        void onShapeRemoved(ShapeCore*) override {}
        void onShapeRemovedLate(ShapeCore*) override {}
        bool initialise(const ManagedObjectDescriptor&) override { return true; }
        bool visualise(void*) override { return true; }
        void onRelease(uint32_t) override {}
        void prepare() override {}
        void integrate(float) override {}
        // Raises the count from 3 to 9 after the table has read the largest count. Without the cap
        // the solve phase would run 9 times instead of the expected 3.
        void setupConstraints() override { m_count = 9; }
        void solve(float) override { ++*m_solves; }
        void finish(float) override {}
        void fetchResults() override {}
        void afterBroadPhase() override {}
        void runPendingHook() override {}
        void onLinkedShapeRemoved(ShapeCore*) override {}

    private:
        uint32_t m_count = 3;
        int* m_solves;
    };
    // A lambda without captures can still reach a static, which lets it convert to the plain
    // function pointer the descriptor needs. The value outlives the test body, so it is reset in
    // case the test runs again in the same process.
    static int solves = 0;
    solves = 0;
    ManagedObjectTable table(scene.get());
    ManagedObjectDescriptor descriptor;
    descriptor.objectSize = sizeof(GrowingObject);
    descriptor.construct = [](void* memory, ManagedObjectTable* owner, uint32_t id,
                              const ManagedObjectDescriptor&) -> ManagedObject* {
        return new (memory) GrowingObject(owner, id, &solves);
    };
    ASSERT_NE(table.create(descriptor), nullptr);
    table.step(0.01f);
    EXPECT_EQ(solves, 3);
}

TEST_F(ManagedObjectTableTest, TheDestructorDeletesEveryObjectAndFreesItsStorage) {
    // Counted before the table exists, so the final comparison covers the table's own storage as
    // well as that of its objects.
    const size_t blocks = allocator.liveBlocks();
    {
        ManagedObjectTable table(scene.get());
        for (int i = 0; i < 5; ++i) {
            create(table);
        }
        // Leaves a table whose order is no longer that of the ids: id 4 now stands at position 2.
        // The release accounts for one of the five destructor runs and the table's destructor for
        // the other four.
        table.release(table.objectAt(2));
        // True is expected although objects 0 and 4 answer false, so a false answer from the first
        // object does not decide the result.
        EXPECT_TRUE(table.visualise(nullptr));
        table.afterBroadPhase();
        table.fetchResults();
    }
    EXPECT_EQ(log.destroyed, 5);
    EXPECT_EQ(allocator.liveBlocks(), blocks);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest

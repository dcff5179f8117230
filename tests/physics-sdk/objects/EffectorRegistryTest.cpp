// The scene's effector registry: the descriptor checks at their boundaries (group number 31 and 32, no
// kernel, an invalid include description) with code 1; the setters applied in order and the change
// records; two effectors sharing a kernel keep one instance until the second goes; shape objects and
// groups created, iterated through their cursors and released (a released group dropped by every
// effector); the write lock held by another thread refusing with code 2; the scale table (first row id 1
// with 32 row slots, cells written past the row end filled with the default, released columns and rows,
// missing rows answering 1.0, a row beyond the table refused with code 1) against a map model; and the
// effectors' kernel work run by the stepper.
#include "physics-sdk/objects/EffectorRegistry.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMutex.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace vireo::physicssdk {
namespace {

// Records each callback in call order. The subject is kept as an integer address, so a test can
// still compare it with a released object's pointer without touching the freed memory.
class RecordingHooks final : public EffectorSceneHooks {
public:
    void notifyChange(uint32_t kind, uintptr_t subject) override { changes.emplace_back(kind, subject); }
    void registerEffectorGroup(EffectorGroup* group) override { registered.push_back(group); }
    void unregisterEffectorGroup(EffectorGroup* group) override { unregistered.push_back(group); }
    void withdrawFromDebugger(Effector* effector) override { withdrawn.push_back(effector); }
    std::vector<std::pair<uint32_t, uintptr_t>> changes;
    std::vector<EffectorGroup*> registered;
    std::vector<EffectorGroup*> unregistered;
    std::vector<Effector*> withdrawn;
};

// A kernel whose instance is the address of one of its own ints, so each instance pointer the
// registry hands back can be checked. The counters only go up; a test reads them as totals since
// the fixture was built.
class CountingKernel final : public EffectorKernel {
public:
    // The sharing test expects this same 7 in lastKind, so the registry has to ask the kernel for
    // its kind and pass the answer on to createInstance.
    uint32_t getKind() const override { return 7; }
    void* createInstance(uint32_t kind) override {
        ++created;
        lastKind = kind;
        return &instanceStorage;
    }
    void destroyInstance(uint32_t, void* instance) override {
        EXPECT_EQ(instance, &instanceStorage);
        ++destroyed;
    }
    void includeShape(Effector&, const ShapeDescriptor&) override { ++included; }
    // Adds one group holding one item per call, so after a step the value of runs is the number of
    // effectors whose work was carried out.
    void buildStepWork(Effector& effector, void* instance, float, float, EffectorStepper& stepper) override {
        EXPECT_EQ(instance, &instanceStorage);
        EffectorWorkGroup* group = stepper.createGroup();
        EffectorWorkItem* item = stepper.acquireItem();
        // The lambda captures nothing, so the counter travels through the item's data pointer.
        // That pointer refers to a member of this kernel, which therefore has to outlive the step.
        item->function = [](void* data) { ++*static_cast<int*>(data); };
        item->data = &runs;
        // Taking the cost from the effector's first value lets a test choose it through the
        // descriptor, without a kernel class for each cost.
        item->cost = effector.value[0];
        group->items.pushBack(item);
    }
    int created = 0;
    int destroyed = 0;
    int included = 0;
    int runs = 0;
    uint32_t lastKind = 0;
    int instanceStorage = 0;
};

// Runs a submitted task on the caller's thread before submit returns. Nothing is ever left
// pending, so waitAll has nothing to wait for, the two pull calls report that they ran nothing,
// and the kernel's plain int counter needs no synchronisation.
class InlineScheduler final : public SceneTaskScheduler {
public:
    void submit(SceneTask* task) override { task->run(); }
    int32_t runWorkerTask(int32_t) override { return kSchedulerRanNothing; }
    void waitAll() override {}
    int32_t runBackgroundTask(int32_t) override { return kSchedulerRanNothing; }
    int32_t handleRequest(int32_t, void*, void*) override { return 0; }
};

class EffectorRegistryTest : public testing::Test {
protected:
    // The services come first and the registry last, because the registry is given the hooks, the
    // lock and both id pools, which must exist before it.
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        m_lock = new PhysicsMutex();
        m_rowIds = new IdPool();
        m_columnIds = new IdPool();
        m_registry = new EffectorRegistry(m_hooks, m_lock, nullptr, *m_rowIds, *m_columnIds);
    }
    // Runs the set-up backwards: the registry goes before the pools and lock it was given. Tests
    // may leave effectors, groups or shape objects alive, so the zero block count also requires
    // the registry's destruction to give their memory back. The hooks and the kernel are plain
    // members and still exist while that happens.
    void TearDown() override {
        delete m_registry;
        delete m_rowIds;
        delete m_columnIds;
        delete m_lock;
        m_services->release();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    // The smallest descriptor that is accepted: a kernel is the one thing the defaults lack.
    EffectorDescriptor descriptor() {
        EffectorDescriptor out;
        out.kernel = &m_kernel;
        return out;
    }
    // Gives the code of the latest report, or 0 if there has been none. A later successful call
    // does not clear it, so read it straight after the call that is expected to fail.
    int32_t lastCode() const { return m_stream.reports.empty() ? 0 : m_stream.reports.back().code; }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
    RecordingHooks m_hooks;
    CountingKernel m_kernel;
    PhysicsMutex* m_lock = nullptr;
    IdPool* m_rowIds = nullptr;
    IdPool* m_columnIds = nullptr;
    EffectorRegistry* m_registry = nullptr;
};

struct DescriptorCase {
    const char* name;
    uint32_t groupNumber;
    bool kernel;
    bool invalidShape;
    bool accepted;
};

class EffectorDescriptorRuleTest : public EffectorRegistryTest,
                                   public testing::WithParamInterface<DescriptorCase> {};

TEST_P(EffectorDescriptorRuleTest, EachRuleRefusesAtItsBoundaryWithCodeOne) {
    const DescriptorCase& c = GetParam();
    SphereShapeDescriptor valid;
    SphereShapeDescriptor invalid;
    invalid.radius = -1.0f;
    // The bad shape sits second, behind a valid one, so a check that stopped at the first entry
    // would miss it.
    const ShapeDescriptor* shapes[2] = {&valid, c.invalidShape ? &invalid : &valid};
    EffectorDescriptor d = descriptor();
    d.groupNumber = c.groupNumber;
    d.kernel = c.kernel ? &m_kernel : nullptr;
    d.includeShapes = shapes;
    d.includeShapeCount = 2;
    Effector* effector = m_registry->createEffector(d);
    EXPECT_EQ(effector != nullptr, c.accepted);
    // A refusal must come before any change is recorded. An accepted descriptor must have passed
    // both of its shapes to the kernel, hence the count of 2.
    if (!c.accepted) {
        EXPECT_EQ(lastCode(), kPhysicsErrorInvalidParameter);
        EXPECT_TRUE(m_hooks.changes.empty());
    } else {
        EXPECT_EQ(m_kernel.included, 2);
    }
}

// Each refused row breaks a single rule and keeps the others satisfied, so a failure points at
// that rule.
INSTANTIATE_TEST_SUITE_P(Rules, EffectorDescriptorRuleTest,
                         testing::Values(DescriptorCase{"GroupThirtyOne", 31, true, false, true},
                                         DescriptorCase{"GroupThirtyTwo", 32, true, false, false},
                                         DescriptorCase{"NoKernel", 0, false, false, false},
                                         DescriptorCase{"InvalidShape", 0, true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectorRegistryTest, TheDescriptorReachesTheEffectorAndItsCreationIsRecorded) {
    // Only the address of this int matters: it serves as a recognisable user pointer.
    int group = 0;
    EffectorGroup* existing = m_registry->createEffectorGroup(EffectorGroupDescriptor{});
    EffectorGroup* groups[1] = {existing};
    EffectorDescriptor d = descriptor();
    d.groupNumber = 5;
    d.flags = 0x30;
    d.value[2] = 9;
    d.settings[4] = 2.5f;
    d.finalSetting = 7.0f;
    d.groups = groups;
    d.groupCount = 1;
    d.userData = &group;
    Effector* effector = m_registry->createEffector(d);
    ASSERT_NE(effector, nullptr);
    EXPECT_EQ(effector->groupNumber, 5u);
    EXPECT_EQ(effector->flags, 0x30u);
    EXPECT_EQ(effector->value[2], 9u);
    EXPECT_EQ(effector->settings[4], 2.5f);
    EXPECT_EQ(effector->finalSetting, 7.0f);
    EXPECT_TRUE(effector->refersTo(existing));
    EXPECT_EQ(effector->userData, &group);
    EXPECT_EQ(effector->writeLock, m_lock);
    // Only the last record is compared, since a group was created earlier in the same test.
    EXPECT_EQ(m_hooks.changes.back(),
              std::make_pair(kEffectorChangeEffectorCreated, reinterpret_cast<uintptr_t>(effector)));
    m_registry->releaseEffector(effector);
    EXPECT_EQ(m_hooks.changes.back(),
              std::make_pair(kEffectorChangeEffectorReleased, reinterpret_cast<uintptr_t>(effector)));
    // From here on the effector pointer is compared by value and not followed, because the
    // effector has been released.
    EXPECT_EQ(m_hooks.withdrawn, std::vector<Effector*>{effector});
    EXPECT_EQ(m_registry->getEffectorCount(), 0u);
}

TEST_F(EffectorRegistryTest, TwoEffectorsSharingAKernelKeepOneInstanceUntilTheSecondGoes) {
    Effector* first = m_registry->createEffector(descriptor());
    Effector* second = m_registry->createEffector(descriptor());
    EXPECT_EQ(m_registry->getKernelInstance(&m_kernel), &m_kernel.instanceStorage);
    // Asking a second time must return the existing instance; the created count of 1 below covers
    // both effectors and both lookups.
    EXPECT_EQ(m_registry->getKernelInstance(&m_kernel), &m_kernel.instanceStorage);
    EXPECT_EQ(m_kernel.created, 1);
    EXPECT_EQ(m_kernel.lastKind, 7u);
    m_registry->releaseEffector(first);
    EXPECT_EQ(m_kernel.destroyed, 0);
    EXPECT_EQ(m_registry->getKernelInstanceCount(), 1u);
    m_registry->releaseEffector(second);
    EXPECT_EQ(m_kernel.destroyed, 1);
    EXPECT_EQ(m_registry->getKernelInstanceCount(), 0u);
}

TEST_F(EffectorRegistryTest, ShapeObjectsAndGroupsAreIteratedThroughTheirCursorsAndReleased) {
    EffectorShapeObjectDescriptor negative;
    negative.extent = -0.5f;
    EXPECT_EQ(m_registry->createEffectorShapeObject(negative), nullptr);
    EXPECT_EQ(lastCode(), kPhysicsErrorInvalidParameter);
    EffectorShapeObject* a = m_registry->createEffectorShapeObject(EffectorShapeObjectDescriptor{});
    EffectorShapeObject* b = m_registry->createEffectorShapeObject(EffectorShapeObjectDescriptor{});
    EXPECT_EQ(m_registry->getNextEffectorShapeObject(), a);
    EXPECT_EQ(m_registry->getNextEffectorShapeObject(), b);
    // The end of the list answers null, and the cursor has to be reset before the objects can be
    // walked again.
    EXPECT_EQ(m_registry->getNextEffectorShapeObject(), nullptr);
    m_registry->resetCursors();
    EXPECT_EQ(m_registry->getNextEffectorShapeObject(), a);
    m_registry->releaseEffectorShapeObject(a);
    EXPECT_EQ(m_hooks.changes.back(),
              std::make_pair(kEffectorChangeShapeObjectReleased, reinterpret_cast<uintptr_t>(a)));

    // A group with this flag is announced to the hooks neither when it is created nor when it is
    // released, which is why the unregistered list still has one entry at the end.
    EffectorGroupDescriptor unmirrored;
    unmirrored.flags = kEffectorGroupFlagNotMirrored;
    EffectorGroup* mirrored = m_registry->createEffectorGroup(EffectorGroupDescriptor{});
    EffectorGroup* plain = m_registry->createEffectorGroup(unmirrored);
    EXPECT_EQ(m_hooks.registered, std::vector<EffectorGroup*>{mirrored});
    EffectorGroup* groups[2] = {mirrored, plain};
    EffectorDescriptor d = descriptor();
    d.groups = groups;
    d.groupCount = 2;
    Effector* effector = m_registry->createEffector(d);
    EXPECT_EQ(m_registry->getNextEffectorGroup(), mirrored);
    m_registry->releaseEffectorGroup(mirrored);
    EXPECT_FALSE(effector->refersTo(mirrored));
    EXPECT_TRUE(effector->refersTo(plain));
    EXPECT_EQ(m_hooks.unregistered, std::vector<EffectorGroup*>{mirrored});
    m_registry->releaseEffectorGroup(plain);
    EXPECT_EQ(m_hooks.unregistered.size(), 1u);
    EXPECT_EQ(effector->groups.size(), 0u);
}

TEST_F(EffectorRegistryTest, LockedOperationsRefuseWithCodeTwoWhileAnotherThreadHoldsTheWriteLock) {
    EffectorShapeObject* object = m_registry->createEffectorShapeObject(EffectorShapeObjectDescriptor{});
    // Asked from this thread while a second thread holds the lock.
    std::atomic<int> phase{0};
    // The phase goes from 0 to 1 once the lock is held, and to 2 when the main thread has finished
    // its refused calls. The owner unlocks the mutex itself, as the thread that took it.
    std::thread owner([&] {
        m_lock->tryLockForWrite();
        phase = 1;
        while (phase.load() != 2) {
            std::this_thread::yield();
        }
        m_lock->unlock();
    });
    while (phase.load() != 1) {
        std::this_thread::yield();
    }
    const size_t changes = m_hooks.changes.size();
    EXPECT_EQ(m_registry->createEffector(descriptor()), nullptr);
    EXPECT_EQ(lastCode(), kPhysicsErrorInvalidOperation);
    EXPECT_EQ(m_registry->createEffectorGroup(EffectorGroupDescriptor{}), nullptr);
    EXPECT_EQ(m_registry->getNextEffectorShapeObject(), nullptr);
    m_registry->releaseEffectorShapeObject(object);
    EXPECT_EQ(m_hooks.changes.size(), changes);
    phase = 2;
    owner.join();
    // The refused calls must have left no trace: the object survived its refused release, and the
    // refused cursor read did not move the cursor past it.
    EXPECT_EQ(m_registry->getNextEffectorShapeObject(), object);
}

// Cells are written as raw 32-bit patterns but read as floats, so the model stores the bits and
// converts them here for comparison.
float scaleBits(uint32_t bits) {
    return std::bit_cast<float>(bits);
}

TEST_F(EffectorRegistryTest, TheScaleTableAnswersAsAMapOfWrittenCells) {
    EXPECT_EQ(m_registry->getHighestRowId(), 0u);
    const uint16_t first = m_registry->createScaleRow();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(m_registry->scaleRowSlots(), 32u);
    // Writing cell 5 of an empty row stretches it to 6 cells, and cells 0 to 4 take the default.
    ASSERT_NE(m_registry->setScaleCell(1, 5, std::bit_cast<uint32_t>(0.25f)), nullptr);
    EXPECT_EQ(m_registry->scaleRowLength(1), 6u);
    for (uint16_t cell = 0; cell < 5; ++cell) {
        EXPECT_EQ(m_registry->getScaleCell(1, cell), kScaleCellDefault);
    }
    EXPECT_EQ(m_registry->getScaleCell(1, 5), 0.25f);
    // With 32 slots the valid rows are 0 to 31, so 32 is the first one outside.
    EXPECT_EQ(m_registry->setScaleCell(32, 0, 0), nullptr);
    EXPECT_EQ(lastCode(), kPhysicsErrorInvalidParameter);

    // Random rows, columns and writes against a map; released columns go back to the default where rows
    // reach them, released rows answer 1.0.
    std::map<std::pair<uint16_t, uint16_t>, uint32_t> model;
    std::vector<uint16_t> rows{first};
    std::vector<uint16_t> columns;
    // The fixed seed makes the same writes on each run, so a failure can be repeated.
    std::mt19937 random(127);
    for (int i = 0; i < 40; ++i) {
        rows.push_back(m_registry->createScaleRow());
        columns.push_back(m_registry->createScaleColumn());
    }
    EXPECT_EQ(m_registry->getHighestRowId(), 41u);
    EXPECT_EQ(m_registry->getHighestColumnId(), 40u);
    // Row ids now reach 41, beyond the first 32 slots, so the table has grown to 64.
    EXPECT_EQ(m_registry->scaleRowSlots(), 64u);
    // The cell written before the loop must be in the model too, or the comparison would expect
    // the default there.
    model[{1, 5}] = std::bit_cast<uint32_t>(0.25f);
    for (int i = 0; i < 300; ++i) {
        const uint16_t row = rows[random() % rows.size()];
        const uint16_t column = columns[random() % columns.size()];
        // Values are multiples of one eighth, from 0 to 999 / 8 = 124.875. A float holds them
        // exactly, so they can be compared for equality.
        const uint32_t value = std::bit_cast<uint32_t>(static_cast<float>(random() % 1000) / 8.0f);
        ASSERT_NE(m_registry->setScaleCell(row, column, value), nullptr);
        model[{row, column}] = value;
    }
    const uint16_t goneColumn = columns[3];
    m_registry->releaseScaleColumn(goneColumn);
    const uint16_t goneRow = rows[7];
    m_registry->releaseScaleRow(goneRow);
    for (uint16_t row : rows) {
        for (uint16_t column : columns) {
            auto found = model.find({row, column});
            // The model keeps its entries for the released row and column; they are masked here,
            // so those cells are expected to read 1.0 like cells never written.
            const bool written = found != model.end() && column != goneColumn && row != goneRow;
            EXPECT_EQ(m_registry->getScaleCell(row, column), written ? scaleBits(found->second) : 1.0f)
                << row << ", " << column;
        }
    }
    // The released ids come back first.
    EXPECT_EQ(m_registry->createScaleRow(), goneRow);
    EXPECT_EQ(m_registry->createScaleColumn(), goneColumn);
    EXPECT_EQ(m_registry->getScaleCell(goneRow, 0), 1.0f);
}

TEST_F(EffectorRegistryTest, TheEffectorsKernelWorkRunsThroughTheStepper) {
    InlineScheduler scheduler;
    EffectorStepper stepper(&scheduler);
    EffectorDescriptor cheap = descriptor();
    cheap.value[0] = 10;
    EffectorDescriptor dear = descriptor();
    // One item costs 10 and the other twice the batch budget, so an item too large for a batch
    // must still run, and run once.
    dear.value[0] = kEffectorBatchBudget * 2;
    m_registry->createEffector(cheap);
    m_registry->createEffector(dear);
    // The stepper takes an array of base-class pointers, so each effector pointer is converted one
    // by one; the registry's own array has a different element type.
    std::vector<EffectorStepWork*> work;
    for (uint32_t i = 0; i < m_registry->getEffectorCount(); ++i) {
        work.push_back(m_registry->getEffectors()[i]);
    }
    ASSERT_TRUE(stepper.step(work.data(), static_cast<uint32_t>(work.size()), 0.0f, 0.0f));
    // The count can be read at once because the inline scheduler finishes each task during submit.
    EXPECT_EQ(m_kernel.runs, 2);
    stepper.destroy();
}

} // namespace
} // namespace vireo::physicssdk

// Message dispatch over entities: 10,000 components on 1,000 entities receive a message through the
// class-by-message matrix, with and without a receiving class, against a plain virtual call per component
// in the same run.
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/threads/ThreadId.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace vireo {
namespace {

constexpr int32_t kBenchReceiverId = 228;
constexpr int32_t kBenchSilentId = 229;
constexpr int kBenchEntities = 1000;
constexpr int kBenchComponentsPerEntity = 10;

MessageIdentifier g_benchMessage("benchMessage");
MessageIdentifier g_benchUnheardMessage("benchUnheardMessage");

// The receiver for both ways of dispatch: benchHandler and onBenchCall do the same addition to
// counter, so the rows differ by how the call arrives.
class BenchComponent : public Component {
public:
    BenchComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return classId; }
    virtual int onBenchCall(int value) {
        counter += value;
        return 0;
    }
    // Matches the id that the class is produced under, which is also the id benchHandler is
    // registered for.
    int32_t classId = kBenchReceiverId;
    int64_t counter = 0;
};

// Factory stored in the class records. The label is passed twice: first for the allocation, then
// as the constructor's argument.
Object* benchCreateComponent(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(BenchComponent, label, label, mode);
}

// The cast holds because this is registered for kBenchReceiverId alone, whose factory makes
// BenchComponent objects.
int benchHandler(Object* component, int, MessageData* data) {
    static_cast<BenchComponent*>(component)->counter += data->getInt();
    return 0;
}

// Sets up the object and message systems, then fills them with entities. The order matters: the
// registry comes before any class record, the Component class before the two classes that name it
// as base, and all of them before the first object is produced.
struct BenchWorld {
    std::vector<Entity*> entities;
    std::vector<BenchComponent*> components;

    BenchWorld() {
        setMainThreadId(currentThreadId());
        initializeThreadAllocators();
        createClassRegistry();
        createObjectEventCallbackPool();
        registerEntityClass();
        registerComponentClass();
        addClassRecord(kBenchReceiverId, Component::kClassId, "BenchReceiver", sizeof(BenchComponent),
                       benchCreateComponent, false);
        addClassRecord(kBenchSilentId, Component::kClassId, "BenchSilent", sizeof(BenchComponent),
                       benchCreateComponent, false);
        runClassRegistrationCallbacks();
        initializeMessageSystem();
        // Handlers go in between initializing the message system and finalizing the handlers.
        // g_benchUnheardMessage gets none, which is what the second row measures.
        registerMessageHandler(kBenchReceiverId, g_benchMessage, benchHandler, 0);
        finalizeMessageHandlers();
        createEntityLists();
        for (int e = 0; e < kBenchEntities; ++e) {
            auto* entity =
                static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
            for (int c = 0; c < kBenchComponentsPerEntity; ++c) {
                auto* component = static_cast<BenchComponent*>(
                    produceObject(kBenchReceiverId, 0, kMemLabelObject, kCreateRegistered));
                entity->attachComponent(component);
                components.push_back(component);
            }
            entities.push_back(entity);
        }
    }
};

// One world serves all the benchmarks and every repeated run of them, so the global setup happens
// once. It is built before the timed loops start, and the counters carry on from run to run.
BenchWorld& benchWorld() {
    static BenchWorld world;
    return world;
}

void BM_MessageToReceivers(benchmark::State& state) {
    BenchWorld& world = benchWorld();
    // The value 1 equals the argument of the plain virtual loop, so a delivered message adds as
    // much as a direct call. The same data object is reused for each send.
    MessageData data = MessageData::fromInt(kMessageParameterValueKindBase, 1);
    for (auto _ : state) {
        for (Entity* entity : world.entities) {
            entity->sendMessage(g_benchMessage, &data);
        }
    }
    // Counts components, not messages: one pass over the entities is 1,000 sends but 10,000 items,
    // which makes the rate comparable with the virtual call row.
    state.SetItemsProcessed(state.iterations() * kBenchEntities * kBenchComponentsPerEntity);
}
BENCHMARK(BM_MessageToReceivers);

void BM_MessageWithoutReceivers(benchmark::State& state) {
    BenchWorld& world = benchWorld();
    MessageData data = MessageData::fromInt(kMessageParameterValueKindBase, 1);
    for (auto _ : state) {
        for (Entity* entity : world.entities) {
            entity->sendMessage(g_benchUnheardMessage, &data);
        }
    }
    // Still counted per component although no handler runs, so the rate can be set beside the
    // other rows.
    state.SetItemsProcessed(state.iterations() * kBenchEntities * kBenchComponentsPerEntity);
}
BENCHMARK(BM_MessageWithoutReceivers);

// The baseline: one virtual call per component, walking the same entities' slots.
void BM_PlainVirtualCallLoop(benchmark::State& state) {
    BenchWorld& world = benchWorld();
    for (auto _ : state) {
        for (Entity* entity : world.entities) {
            // The count and the slot are read through the entity each time, so the baseline
            // includes the walk over the components. The cast relies on BenchWorld attaching
            // nothing but BenchComponent objects.
            for (size_t i = 0; i < entity->getComponentCount(); ++i) {
                static_cast<BenchComponent*>(entity->getComponentAt(i))->onBenchCall(1);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kBenchEntities * kBenchComponentsPerEntity);
}
BENCHMARK(BM_PlainVirtualCallLoop);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();

// The runtime's finalizer thread around the collections that the runtime library starts itself: after
// the wait for the pending finalizers (before assemblies are loaded again, and at shut-down) no pass of
// the finalizer thread ends before the collection that follows at once has stopped the world (the end of
// a pass takes the collector's lock, where a stop signal may wait forever), in rounds that queue
// finalizers and in rounds that queue none (a shut-down without garbage); and the queued finalizers run.

#include "scripting/ManagedRuntimeApi.h"

#include "ScriptingTestRuntime.h"
#include "host/managed/FinalizerThreadWatch.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>

namespace vireo {
namespace {

using FinalizerWatchRead = void (*)(FinalizerThreadWatchState*);

// Garbage with finalizers per round, and rounds: the race with the collection after the wait was lost
// about once in a hundred program runs, each of which passes the wait once.
constexpr int32_t kFinalizerTestGarbagePerRound = 64;
constexpr int kFinalizerTestRounds = 200;

FinalizerWatchRead finalizerTestWatchReader() {
    const std::string path = scriptingTestRuntime().managedFolder + "/libvireo_managed.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        return nullptr;
    }
    auto read =
        reinterpret_cast<FinalizerWatchRead>(dlsym(library, "vireo_managed_readFinalizerThreadWatch"));
    dlclose(library);
    return read;
}

int32_t finalizerTestFinalizedCount(ManagedMethod* count) {
    return scriptingTestUnboxInt(scriptingTestInvoke(count, nullptr));
}

} // namespace

TEST(FinalizerThreadTest,
     NoFinalizerPassEndsBetweenTheFinalizerWaitAndTheNextCollectionAndThePendingFinalizersRun) {
    scriptingTestRuntime();
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    const FinalizerWatchRead read = finalizerTestWatchReader();
    ASSERT_NE(read, nullptr);
    ManagedMethod* makeGarbage = scriptingTestMethod("FinalizedProbe", "MakeGarbage", 1);
    ManagedMethod* finalizedCount = scriptingTestMethod("FinalizedProbe", "FinalizedCount", 0);
    ASSERT_NE(makeGarbage, nullptr);
    ASSERT_NE(finalizedCount, nullptr);

    const int32_t finalizedBefore = finalizerTestFinalizedCount(finalizedCount);
    int exposedRounds = 0;
    for (int round = 0; round < kFinalizerTestRounds; ++round) {
        // Every other round queues finalizers, whose collection wakes the finalizer thread, before the
        // wait; the others come to the wait with nothing queued, as a shut-down without garbage does.
        if (round % 2 == 0) {
            int32_t count = kFinalizerTestGarbagePerRound;
            void* arguments[1] = {&count};
            scriptingTestInvoke(makeGarbage, arguments);
            api.collectGarbage(api.getMaxGcGeneration());
        }
        api.prepareReloadSecond(0);
        FinalizerThreadWatchState settled;
        read(&settled);
        ASSERT_TRUE(settled.finalizerThreadKnown);
        // The collection that follows at once, as loading or the runtime's clean-up starts one: no pass
        // of the finalizer thread may finish between the wait and the stop.
        api.collectGarbage(api.getMaxGcGeneration());
        FinalizerThreadWatchState collected;
        read(&collected);
        if (collected.passesFinishedAtLastStop != settled.passesFinished) {
            ++exposedRounds;
        }
    }
    EXPECT_EQ(exposedRounds, 0);
    // A reference the collector finds conservatively may keep a few objects of a round alive.
    EXPECT_GT(finalizerTestFinalizedCount(finalizedCount) - finalizedBefore,
              kFinalizerTestRounds / 2 * kFinalizerTestGarbagePerRound / 2);
}

} // namespace vireo

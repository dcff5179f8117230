/*
 * Runs plain function calls at a later time on objects named by instance id, from a set ordered by
 * due time. Calls enter through addDelayedCall or scheduleDestroyObject, wait in the set, and run
 * when update, given a phase mask, finds them due. Callbacks and cleanups may schedule, cancel or
 * clear while a pass runs: the pass keeps its place in nextCall, and the code that removes calls
 * moves or resets that iterator. The set's nodes come from a pool created on first use, with the
 * labelled heap as fallback.
 */
#include "world/DelayedCallManager.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/memory/FixedSizeAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/startup/StartupCallbacks.h"
#include "world/TimeManager.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/ManagerTable.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <new>

namespace vireo {

namespace {

// A block holds one node of the call set: the call and the tree links of the set's node, with room to
// spare. Larger or more strictly aligned requests go to the labelled heap.
constexpr uint32_t kDelayedCallNodeBlockSize = static_cast<uint32_t>(sizeof(DelayedCall) + 6 * sizeof(void*));
constexpr uint32_t kDelayedCallNodePageSize = 4096;
constexpr MemoryLabel kMemLabelDelayedCallNodes = kMemLabelPoolRegistry;
constexpr MemoryLabel kMemLabelDelayedCallFallback = kMemLabelTreeMapNodes;
// The lists of cleanups a cancel collects live for the call.
constexpr MemoryLabel kMemLabelDelayedCallCleanups = kMemLabelDefault;
// The pool goes with the other process-wide pools, late at exit.
constexpr int32_t kDelayedCallPoolShutdownOrderKey = 13;

FixedSizeAllocator* g_delayedCallNodePool = nullptr;

// Allocation and release both ask this with the same size and alignment, so a block goes back to
// where it came from; a different test in either would hand a heap block to the pool or the
// reverse.
bool delayedCallNodeFitsPool(size_t bytes, size_t alignment) {
    return bytes <= kDelayedCallNodeBlockSize && alignment <= alignof(void*);
}

// Clearing the pointer makes freeDelayedCallNode leave alone a block that is freed after the pool
// has gone.
void destroyDelayedCallNodePool() {
    VIREO_DELETE(g_delayedCallNodePool, kMemLabelAllocatorInternal);
    g_delayedCallNodePool = nullptr;
}

VIREO_REGISTER_STARTUP_CALLBACK(nullptr, destroyDelayedCallNodePool, kDelayedCallPoolShutdownOrderKey);

void delayedCallReport(const char* message, int32_t instanceId, int line) {
    reportDiagnostic(message, nullptr, __FILE__, line, kDiagnosticError, instanceId, 0);
}

// The cleanup of one removed call, run after the removal is complete.
struct DelayedCallPendingCleanup {
    DelayedCallCleanup cleanup;
    void* userData;
};

// update calls this only with an object it has just found by id, so object is not null here.
void delayedDestroyCallback(Object* object, void* userData) {
    (void)userData;
    destroyObjectImmediately(object, false);
}

} // namespace

// ---- node storage ---------------------------------------------------------------------------------------

void* allocateDelayedCallNode(size_t bytes, size_t alignment) {
    if (!delayedCallNodeFitsPool(bytes, alignment)) {
        void* block = allocateLabeled(bytes, alignment, kMemLabelDelayedCallFallback, kAllocNoFlags, __FILE__,
                                      __LINE__);
        // A standard container expects its allocator to throw rather than return null.
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return block;
    }
    if (g_delayedCallNodePool == nullptr) {
        g_delayedCallNodePool =
            VIREO_NEW(FixedSizeAllocator, kMemLabelAllocatorInternal, 0, "DelayedCalls",
                      kDelayedCallNodeBlockSize, kDelayedCallNodePageSize, kMemLabelDelayedCallNodes);
        if (g_delayedCallNodePool == nullptr) {
            throw std::bad_alloc();
        }
    }
    void* block = g_delayedCallNodePool->allocateBlock();
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void freeDelayedCallNode(void* block, size_t bytes, size_t alignment) {
    if (block == nullptr) {
        return;
    }
    if (!delayedCallNodeFitsPool(bytes, alignment)) {
        freeLabeled(block, kMemLabelDelayedCallFallback);
        return;
    }
    if (g_delayedCallNodePool != nullptr) {
        g_delayedCallNodePool->release(block);
    }
}

// ---- the manager ----------------------------------------------------------------------------------------

DelayedCallManager::DelayedCallManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalManager(label, mode), nextCall(calls.end()) {}

DelayedCallManager::~DelayedCallManager() {
    clear();
}

// Takes over userData: a non-null cleanup runs once for a non-null userData, here when the call is
// refused, otherwise when the call ends, is cancelled or is cleared. A negative delay is accepted
// and gives a call that is already due.
void DelayedCallManager::schedule(DelayedCallFunction callback, int32_t objectId, float delay, void* userData,
                                  float repeatRate, DelayedCallCleanup cleanup, uint32_t flags) {
    if (callback == nullptr || !std::isfinite(delay) || !std::isfinite(repeatRate)) {
        // A NaN or infinite time would break the due-time order of the set.
        delayedCallReport(callback == nullptr ? "A delayed call needs a function"
                                              : "A delayed call needs a finite delay and repeat rate",
                          objectId, __LINE__);
        if (cleanup != nullptr && userData != nullptr) {
            cleanup(userData);
        }
        return;
    }
    if (delay == 0.0f) {
        delay = kMinimumCallDelay;
    }
    const TimeManager* time = getTimeManager();
    const double now = time != nullptr ? time->getTime() : 0.0;
    const int32_t frame = time != nullptr ? time->getFrameCount() : 0;

    DelayedCall call;
    // The sum is made in double and rounded once to float; update rounds the current time to float
    // too before comparing. At time 10 a delay of 0.5 gives 10.5.
    call.dueTime = static_cast<float>(now + static_cast<double>(delay));
    // With the flag, a call made in frame 7 waits for frame 8; -1 lets frame 0 and later through.
    call.notBeforeFrame = (flags & kDelayedCallNotThisFrame) != 0 ? frame + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeats = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.objectId = objectId;
    call.phaseMask = flags;
    // update raises runCounter before it walks the set, so a call scheduled by a callback in pass
    // 5 carries 5 and is skipped until pass 6, even when its due time has already passed.
    call.runIndex = runCounter;
    // A multiset inserts after the calls with an equal key, so equal due times keep scheduling order.
    calls.insert(call);
}

// Cancelling from inside a callback must remove calls through here: erasing the call that nextCall
// points at would leave the running pass with a dangling iterator.
DelayedCallManager::CallSet::iterator DelayedCallManager::eraseCall(CallSet::iterator position) {
    if (position == nextCall) {
        ++nextCall;
    }
    return calls.erase(position);
}

void DelayedCallManager::update(uint32_t phaseMask) {
    // nextCall and runCounter serve one pass at a time; a nested pass would move nextCall under
    // the outer one.
    if (updating) {
        delayedCallReport("A delayed-call pass cannot start inside another one", getInstanceId(), __LINE__);
        return;
    }
    updating = true;
    const TimeManager* time = getTimeManager();
    const float now = time != nullptr ? static_cast<float>(time->getTime()) : 0.0f;
    const int32_t frame = time != nullptr ? time->getFrameCount() : 0;
    ++runCounter;

    CallSet::iterator position = calls.begin();
    // The set is sorted by due time, so the first call that is not yet due ends the pass.
    while (position != calls.end() && now >= position->dueTime) {
        // Taken before the callback runs, so that eraseCall can move it on if the callback cancels
        // the following call.
        nextCall = std::next(position);
        const DelayedCall& call = *position;
        // A due call that fails one of these tests stays in the set and is tested again in the
        // next pass.
        const bool eligible =
            (call.phaseMask & phaseMask) != 0 && call.runIndex != runCounter && frame >= call.notBeforeFrame;
        if (!eligible) {
            position = nextCall;
            continue;
        }
        // Only live objects count: a call of an object that is unloaded or destroyed is dropped.
        Object* object = findObjectByInstanceId(call.objectId);
        // Copied because the one-shot path erases the call before using them, and a repeating
        // callback can cancel its own call.
        const DelayedCallFunction callback = call.callback;
        void* const userData = call.userData;
        if (object != nullptr && call.repeats) {
            // The due time is the sort key, so the call leaves the set before it changes.
            // Extracting keeps the node, so rescheduling allocates nothing, and runIndex stays as
            // it was, which lets the call run again in this pass.
            CallSet::node_type node = calls.extract(position);
            DelayedCall& repeated = node.value();
            const float previousDue = repeated.dueTime;
            repeated.dueTime += repeated.repeatRate;
            // At 16384 neighbouring floats lie about 0.002 apart, so adding a rate of 0.0005 gives
            // 16384 again, and the due time is then set to the next float up.
            if (repeated.repeatRate > 0.0f && !(repeated.dueTime > previousDue)) {
                // A rate below the resolution of the due time must still move it forward, or the pass
                // would meet the same call for ever.
                repeated.dueTime = std::nextafter(previousDue, std::numeric_limits<float>::infinity());
            }
            // A flagged call therefore runs at most once per frame, however many intervals it is
            // behind.
            if ((repeated.phaseMask & kDelayedCallNotThisFrame) != 0) {
                repeated.notBeforeFrame = frame + 1;
            }
            // With a negative rate the new due time is earlier, so the call lands behind the pass
            // and waits for the next one.
            const bool movedForward = repeated.dueTime > previousDue;
            CallSet::iterator inserted = calls.insert(std::move(node));
            // The pass goes on with the call that now follows the old place: the rescheduled call itself
            // when it landed before the call that was next, so that a call behind by several intervals
            // catches up in this pass.
            if (movedForward && (nextCall == calls.end() || inserted->dueTime < nextCall->dueTime)) {
                // Take a call due at 1 that repeats every 0.25, another due at 1.3, and the time
                // at 1.6. The first runs for 1 and 1.25, then lands at 1.5 behind the other, which
                // runs next; it runs once more for 1.5 and stops at 1.75.
                nextCall = inserted;
            }
            // The call is already back in the set, so a callback that cancels itself finds it, and
            // the cleanup then runs before the callback returns.
            callback(object, userData);
        } else {
            const DelayedCallCleanup cleanup = call.cleanup;
            // Also reached by a repeating call whose object is gone. Removing the call before the
            // callback keeps a cancel made there from finding it and running its cleanup a second
            // time.
            calls.erase(position);
            if (object != nullptr) {
                callback(object, userData);
            }
            if (cleanup != nullptr && userData != nullptr) {
                cleanup(userData);
            }
        }
        position = nextCall;
    }
    // Outside a pass nextCall rests at the end, so eraseCall has nothing to move.
    nextCall = calls.end();
    updating = false;
}

// Removes first and runs the cleanups afterwards, because a cleanup may itself schedule or cancel
// and so change the set during the walk. The match runs during the walk, so a predicate must not
// change the set.
template <typename Match> void DelayedCallManager::removeMatching(Match match) {
    DynamicArray<DelayedCallPendingCleanup> cleanups(kMemLabelDelayedCallCleanups);
    for (CallSet::iterator position = calls.begin(); position != calls.end();) {
        if (!match(*position)) {
            ++position;
            continue;
        }
        if (position->cleanup != nullptr && position->userData != nullptr) {
            cleanups.pushBack(DelayedCallPendingCleanup{position->cleanup, position->userData});
        }
        position = eraseCall(position);
    }
    for (const DelayedCallPendingCleanup& entry : cleanups) {
        entry.cleanup(entry.userData);
    }
}

// A null predicate matches whatever userData the call carries.
void DelayedCallManager::cancel(int32_t objectId, DelayedCallFunction callback,
                                DelayedCallPredicate predicate, void* predicateData) {
    removeMatching([&](const DelayedCall& call) {
        return call.objectId == objectId && call.callback == callback &&
               (predicate == nullptr || predicate(call.userData, predicateData));
    });
}

// Both functions are handled in one walk, so their cleanups run in due-time order across the two.
void DelayedCallManager::cancelForObject(int32_t objectId, DelayedCallFunction callbackA,
                                         DelayedCallFunction callbackB) {
    removeMatching([&](const DelayedCall& call) {
        return call.objectId == objectId && (call.callback == callbackA || call.callback == callbackB);
    });
}

// Looks only at what is in the set: asked from its own callback, a repeating call still counts as
// pending, while a one-shot call has already left.
bool DelayedCallManager::hasPending(int32_t objectId, DelayedCallFunction callback,
                                    DelayedCallPredicate predicate, void* predicateData) const {
    for (const DelayedCall& call : calls) {
        if (call.objectId == objectId && call.callback == callback &&
            (predicate == nullptr || predicate(call.userData, predicateData))) {
            return true;
        }
    }
    return false;
}

void DelayedCallManager::clear() {
    // The calls leave the set before their cleanups run; calls that the cleanups schedule go the same way.
    while (!calls.empty()) {
        CallSet taken;
        taken.swap(calls);
        // The old nodes now belong to taken, so a pass that was running must not follow them; it
        // ends after its current callback.
        nextCall = calls.end();
        for (const DelayedCall& call : taken) {
            if (call.cleanup != nullptr && call.userData != nullptr) {
                call.cleanup(call.userData);
            }
        }
    }
    nextCall = calls.end();
}

// Only the base's data is transferred; pending calls stay out of it.
template <typename Kind> void DelayedCallManager::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(DelayedCallManager, DelayedCallManager::kClassName);

DelayedCallManager* getDelayedCallManager() {
    return static_cast<DelayedCallManager*>(getManagerFromTable(kManagerSlotDelayedCalls));
}

Object* createDelayedCallManager(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(DelayedCallManager, label, label, mode);
}

// Makes sure the base class has its record before the manager's record names it as parent.
void registerDelayedCallManagerClass() {
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(DelayedCallManager::kClassId, GlobalManager::kClassId, DelayedCallManager::kClassName,
                   static_cast<int32_t>(sizeof(DelayedCallManager)), createDelayedCallManager, false);
}

// ---- free functions -------------------------------------------------------------------------------------

void scheduleDestroyObject(Object* object, float delay) {
    DelayedCallManager* manager = getDelayedCallManager();
    const int32_t objectId = object != nullptr ? object->getInstanceId() : 0;
    if (manager == nullptr) {
        delayedCallReport("No delayed-call manager: the destruction cannot be scheduled", objectId, __LINE__);
        return;
    }
    manager->schedule(delayedDestroyCallback, objectId, delay, nullptr, 0.0f, nullptr, kDelayedDestroyFlags);
}

// Without a manager the cleanup still runs, so a caller hands over userData in either case and
// must not release it afterwards.
void addDelayedCall(DelayedCallFunction callback, int32_t objectId, float delay, void* userData,
                    float repeatRate, DelayedCallCleanup cleanup, uint32_t flags) {
    DelayedCallManager* manager = getDelayedCallManager();
    if (manager == nullptr) {
        delayedCallReport("No delayed-call manager: the call is dropped", objectId, __LINE__);
        if (cleanup != nullptr && userData != nullptr) {
            cleanup(userData);
        }
        return;
    }
    manager->schedule(callback, objectId, delay, userData, repeatRate, cleanup, flags);
}

// A null manager has no calls, so there is nothing to cancel.
void cancelDelayedCalls(DelayedCallManager* manager, int32_t objectId, DelayedCallFunction callback,
                        DelayedCallPredicate predicate, void* predicateData) {
    if (manager != nullptr) {
        manager->cancel(objectId, callback, predicate, predicateData);
    }
}

bool hasDelayedCall(DelayedCallManager* manager, int32_t objectId, DelayedCallFunction callback,
                    DelayedCallPredicate predicate, void* predicateData) {
    return manager != nullptr && manager->hasPending(objectId, callback, predicate, predicateData);
}

} // namespace vireo

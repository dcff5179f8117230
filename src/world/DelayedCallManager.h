#pragma once
// DelayedCallManager: runs functions later on behalf of engine objects (class 98, a global manager in slot
// 8 of the manager table). A call names the object it belongs to by instance id, so the calls of a
// destroyed object never run, and the phases of the frame in which it may run; the frame runs the manager
// at five points, each with one phase bit. Delayed destruction, the scripting bridge's delayed calls and
// coroutine waits, and the networking layer's timers go through it.
//
// Calls run strictly in due-time order (equal due times in scheduling order). A pass tolerates callbacks
// that schedule or cancel calls, the next one included: a call scheduled during a pass never runs in that
// pass.
//
// Times are the time manager's active clock (fixed-step time inside the fixed-step loop, frame time
// elsewhere), stored as 32-bit floats.

#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstddef>
#include <cstdint>
#include <set>

namespace vireo {

class Object;

// DelayedCallPhase: the phase bits a call may run in and the frame passes to update.
enum DelayedCallPhase : uint32_t {
    kDelayedCallPhaseFixedStep = 0x01,       // after each fixed-step list update
    kDelayedCallPhaseUpdate = 0x02,          // after the update list, and again after the post-update list
    kDelayedCallPhaseBeforeFixedStep = 0x04, // before the fixed-step loop
    // Not a phase: the call may not run in the frame in which it was scheduled (or rescheduled).
    kDelayedCallNotThisFrame = 0x08,
    kDelayedCallPhaseEndOfFrame = 0x20, // after rendering
};

// The phases of a delayed destruction: the first fixed-step or update pass after the delay.
inline constexpr uint32_t kDelayedDestroyFlags =
    static_cast<uint32_t>(kDelayedCallPhaseFixedStep) | kDelayedCallPhaseUpdate;

// The delay used when 0 is asked for.
inline constexpr float kMinimumCallDelay = 0.00001f;

// The call, the release of its user data, and the match test of cancel and hasPending.
using DelayedCallFunction = void (*)(Object* object, void* userData);
using DelayedCallCleanup = void (*)(void* userData);
using DelayedCallPredicate = bool (*)(void* userData, void* predicateData);

// One scheduled call.
struct DelayedCall {
    // Active-clock time at or after which the call runs.
    float dueTime;
    // The frame count the call waits for; -1 none.
    int32_t notBeforeFrame;
    float repeatRate;
    // repeatRate is not 0.
    bool repeats;
    // Passed to the callback and to the cleanup.
    void* userData;
    DelayedCallFunction callback;
    // Frees userData when the call is dropped or has run for the last time; may be null.
    DelayedCallCleanup cleanup;
    // The object the call belongs to.
    int32_t objectId;
    // The phase bits the call may run in, plus kDelayedCallNotThisFrame.
    uint32_t phaseMask;
    // The manager's run counter when the call was scheduled.
    int32_t runIndex;
};

// Earliest due time first.
struct DelayedCallOrder {
    bool operator()(const DelayedCall& a, const DelayedCall& b) const { return a.dueTime < b.dueTime; }
};

// The node storage of every manager's call set: one process-wide pool of fixed-size blocks, created on
// first use and torn down at process exit (requests the blocks cannot hold go to the labelled heap).
void* allocateDelayedCallNode(size_t bytes, size_t alignment);
void freeDelayedCallNode(void* block, size_t bytes, size_t alignment);

template <typename T> class DelayedCallNodeAllocator {
public:
    using value_type = T;
    template <typename U> struct rebind { using other = DelayedCallNodeAllocator<U>; };

    DelayedCallNodeAllocator() noexcept = default;
    template <typename U> DelayedCallNodeAllocator(const DelayedCallNodeAllocator<U>&) noexcept {}

    T* allocate(size_t n) { return static_cast<T*>(allocateDelayedCallNode(n * sizeof(T), alignof(T))); }
    void deallocate(T* p, size_t n) noexcept { freeDelayedCallNode(p, n * sizeof(T), alignof(T)); }

    template <typename U> bool operator==(const DelayedCallNodeAllocator<U>&) const noexcept { return true; }
};

class DelayedCallManager : public GlobalManager {
public:
    static constexpr int32_t kClassId = 98;
    static constexpr char kClassName[] = "DelayedCallManager";

    using CallSet = std::multiset<DelayedCall, DelayedCallOrder, DelayedCallNodeAllocator<DelayedCall>>;

    DelayedCallManager(MemoryLabel label, ObjectCreationMode mode);
    // Runs clear.
    ~DelayedCallManager() override;
    int32_t getClassId() const override { return kClassId; }

    // Schedules callback(object of objectId, userData) at active-clock time + delay (a delay of exactly 0
    // becomes kMinimumCallDelay), in the phases of flags; with kDelayedCallNotThisFrame not before the next
    // frame. A repeatRate other than 0 repeats the call at that interval until it is cancelled or its
    // object is gone. A null callback or a delay or rate that is not finite is refused with a report (the
    // user data is cleaned up).
    void schedule(DelayedCallFunction callback, int32_t objectId, float delay, void* userData,
                  float repeatRate, DelayedCallCleanup cleanup, uint32_t flags);
    // The pass of one phase: runs the due calls that may run in it (see the source).
    void update(uint32_t phaseMask);
    // Removes every call of the object with that callback for which predicate (when given) answers true for
    // (its user data, predicateData); each removed call's cleanup runs on its user data.
    void cancel(int32_t objectId, DelayedCallFunction callback, DelayedCallPredicate predicate,
                void* predicateData);
    // Removes every call of the object whose callback is either of the two, with the same cleanup.
    void cancelForObject(int32_t objectId, DelayedCallFunction callbackA, DelayedCallFunction callbackB);
    // True when cancel with the same arguments would remove a call.
    bool hasPending(int32_t objectId, DelayedCallFunction callback, DelayedCallPredicate predicate,
                    void* predicateData) const;
    // Every call's cleanup, then every call removed (also the calls those cleanups schedule).
    void clear();

    size_t getCallCount() const { return calls.size(); }
    const CallSet& getCalls() const { return calls; }
    int32_t getRunCounter() const { return runCounter; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

private:
    // Erases the call, first moving nextCall past it when it is the call the pass continues with.
    CallSet::iterator eraseCall(CallSet::iterator position);
    // Removes the calls that match, then runs their cleanups (so a cleanup may use the manager freely).
    template <typename Match> void removeMatching(Match match);

    CallSet calls;
    // During update: the call the pass continues with.
    CallSet::iterator nextCall;
    // Incremented at the start of every pass.
    int32_t runCounter = 0;
    // Set while a pass runs; a pass started from inside one is refused.
    bool updating = false;
};

// The manager table's delayed-call manager, or null.
DelayedCallManager* getDelayedCallManager();

Object* createDelayedCallManager(MemoryLabel label, ObjectCreationMode mode);
// Registers class 98, registering GlobalManager (and its bases) first when it is missing.
void registerDelayedCallManagerClass();

// Destroys object (destroyObjectImmediately) in the first fixed-step or update pass after delay; a null
// object schedules a call that is dropped when it comes due. Nothing without a manager (reported).
void scheduleDestroyObject(Object* object, float delay);

// Shorthands of the entity layer and the scripting bridge. addDelayedCall schedules with the manager table's
// manager (without one it reports and cleans the user data up); the other two do nothing (false) for a
// null manager.
void addDelayedCall(DelayedCallFunction callback, int32_t objectId, float delay, void* userData,
                    float repeatRate, DelayedCallCleanup cleanup, uint32_t flags);
void cancelDelayedCalls(DelayedCallManager* manager, int32_t objectId, DelayedCallFunction callback,
                        DelayedCallPredicate predicate, void* predicateData);
bool hasDelayedCall(DelayedCallManager* manager, int32_t objectId, DelayedCallFunction callback,
                    DelayedCallPredicate predicate, void* predicateData);

} // namespace vireo

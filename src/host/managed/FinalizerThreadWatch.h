#pragma once
// Keeps the runtime's finalizer thread out of the way of the collections that the runtime library starts
// itself (every one of them: at start-up, on request, before assemblies are loaded again, at shut-down).
//
// The runtime stops its threads for a collection by signalling each one and waiting until every one has
// answered (its preemptive suspend policy), holding the collector's lock meanwhile. Its finalizer thread
// takes that lock at the end of each pass, to mark itself as skipped by the collector before it waits for
// work again, and while it takes each queued finalizer. Where a thread blocked on a lock runs no signal
// handler until the lock is its own (a thread checker defers asynchronous signals that arrive inside such
// a call), a collection that starts while a pass of the finalizer thread is ending waits forever.
//
// So before such a collection the library waits until the finalizer thread is marked as skipped, and its
// wait for pending finalizers ends only when the queue is empty and the thread is back in its idle wait.
// It wakes the finalizer thread no more than the runtime does: each collection that queues finalizers
// wakes it once, and a wake of our own would start a pass just as the next collection comes. Every wait is
// bounded (2 s): past its bound the library goes on as it would without the watch.

#include <cstdint>

namespace vireo {

// Installs the runtime profiler callbacks that find the finalizer thread and count its passes. Called
// before the root domain starts, so that the finalizer thread is seen being named; a second call does
// nothing.
void installFinalizerThreadWatch();

// Waits until the finalizer thread, once the runtime has started it, first reaches its idle wait.
void waitForFinalizerThreadFirstIdle();

// Waits until the queue of pending finalizers is empty and the finalizer thread is back in its idle wait.
// The finalizers run on the finalizer thread only: running them on the calling thread as well would race
// that thread, which the collector does not allow. Before the finalizer thread is known, it is woken and
// only the queue is waited for.
void runPendingFinalizersOnFinalizerThread();

// Waits until the finalizer thread is marked as skipped by the collector. Does nothing on the finalizer
// thread itself (a finalizer that collects) or before the finalizer thread is known.
void settleFinalizerThreadBeforeCollection();

// What the watch has seen, for tests: whether the finalizer thread is known, whether it is marked as
// skipped by the collector now, how many passes it has finished, and how many it had finished when the
// world last stopped. A pass that finishes after a wait of the watch and before the stop that follows
// was on its way to the collector's lock near that stop.
struct FinalizerThreadWatchState {
    bool finalizerThreadKnown = false;
    bool skippedByCollector = false;
    uint64_t passesFinished = 0;
    uint64_t passesFinishedAtLastStop = 0;
};
FinalizerThreadWatchState getFinalizerThreadWatchState();

// The same, exported by name for the tests.
extern "C" void vireo_managed_readFinalizerThreadWatch(FinalizerThreadWatchState* state);

} // namespace vireo

#pragma once
// TransformChangeBatch: the change notices of one hierarchy's deferred writes, worked out on a worker
// thread and handed to the main thread in one piece. A writer that raised pendingChanges on many transforms
// of a hierarchy (the animation write jobs) collects the batch in the same job, while the transforms' lines
// are in that core's cache: the walk that flushPendingChanges would make runs there, clearing the pending
// flags and the caches, and keeps only what has to reach the main thread -- the transforms whose owners
// listen for changes (or whose change names a new parent), with the flags each would have been sent, in
// the order the walk would have sent them. The main thread then sends those messages alone.
//
// With the jobs' clearing, the walk's flags and its order kept, the messages are those of the main-thread
// walk as long as the listeners change no hierarchy and no transform; the rules below keep them close when
// they do.
//
// What a listener does while the batch is delivered is honoured as the walk would: a transform destroyed,
// moved out of the hierarchy or no longer listening before its turn gets no message. A batch that is not
// delivered is given back: the pending flags it took are raised again for a later flush.

#include "core/containers/DynamicArray.h"

namespace vireo {

class Transform;

// One message the batch owes. A listening transform keeps its own pending flags until its turn, so that
// the message merges them then, as the main-thread walk would (a listener's notifying call on it before its
// turn takes them, as it would have): changeFlags are the flags the walk brought to it, and walkStart says
// that the walk began at it (it had pending flags and no pending ancestor), when it is owed a message only
// while it still has them.
struct TransformChangeNotice {
    Transform* transform = nullptr;
    int32_t instanceId = 0;
    uint32_t changeFlags = 0;
    bool walkStart = false;
};

// One transform whose own pending flags the walk took, kept to give them back.
struct TransformTakenChange {
    Transform* transform = nullptr;
    uint8_t pendingChanges = 0;
    bool operator<(const TransformTakenChange& other) const { return transform < other.transform; }
};

// What the walk saw: its root, and the hierarchy generation and object-removal count read on the main
// thread before the jobs started. While both counts are unchanged the walk's hierarchy is the one that
// stands.
struct TransformChangeStamps {
    Transform* root = nullptr;
    int32_t rootInstanceId = 0;
    uint64_t hierarchyGeneration = 0;
    uint64_t removalCount = 0;
};

// One transform of the hierarchy in the walk's pre-order: its parent's index in the list (-1 for the root)
// and the walk's scratch word.
struct TransformWalkEntry {
    Transform* transform = nullptr;
    int32_t parent = -1;
    uint32_t childFlags = 0;
};

struct TransformChangeBatch {
    explicit TransformChangeBatch(MemoryLabel label) : notices(label), taken(label), walk(label) {}

    DynamicArray<TransformChangeNotice> notices;
    DynamicArray<TransformTakenChange> taken;
    TransformChangeStamps stamps;
    // The hierarchy in pre-order, listed when every link was found resolved, for the root and the
    // hierarchy generation named: while neither changes it is walked as listed (the walk then reads no
    // children arrays). A transform leaves a hierarchy only through its parent's children, which bumps the
    // generation, so the listed transforms live while it stands.
    DynamicArray<TransformWalkEntry> walk;
    Transform* listedRoot = nullptr;
    uint64_t listedGeneration = 0;
    // Set by a walk that ran; cleared by delivery or give-back.
    bool collected = false;
};

// The counter that every change of a hierarchy's shape or of a transform's listening bumps (parent links,
// children lists, sibling order, the listen flag). Main thread.
uint64_t getTransformHierarchyGeneration();
// Bumps that counter: for code that edits parent links or children arrays directly.
void noteTransformHierarchyChanged();

// The batch's stamps, read on the main thread before the jobs that collect into it start.
void stampTransformChangeBatch(TransformChangeBatch& batch);

// The worker-thread half of root.flushPendingChanges(): walks the hierarchy below root, clears every pending
// flag and cache on the way and records the messages owed into batch (which is emptied first). Touches
// nothing and returns false when the walk cannot run off the main thread: a child link that is not yet
// resolved to a plain transform, or a hierarchy deeper than the walks allow. The caller then flushes on
// the main thread. Only one thread may walk a given hierarchy at a time, and nothing else may change it
// meanwhile.
bool collectTransformChanges(Transform& root, TransformChangeBatch& batch);

// Main thread: sends the batch's messages in order (see above) and empties it. Nothing when it holds no
// collected walk.
void deliverTransformChangeBatch(TransformChangeBatch& batch);

// Any thread that may touch the batch: a collected batch that owes no message is emptied, as its delivery
// would empty it; false, with the batch left as it is, when it owes a message.
bool emptyQuietTransformChangeBatch(TransformChangeBatch& batch);

// Main thread: raises again the pending flags the walk took, on the transforms that still exist, so that a
// later flush sends them; the batch is emptied.
void giveBackTransformChangeBatch(TransformChangeBatch& batch);

} // namespace vireo

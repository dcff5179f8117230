/*
 * Queues renders, input changes, cancels and settings for a package and works them off in a run
 * loop, on the caller's thread or on a render thread. Entry points append commands under
 * queueLock; the loop turns these into an ordered request list and works on its head with the lock
 * released. An input change reaches the globals of contextA only when its batch becomes the head,
 * so renders queued earlier still see the old value, while contextB holds look-ahead values.
 * loopFlags tells both sides whether the loop runs, idles or is paused; one semaphore wakes the
 * loop, another answers callers that wait for their settings.
 */
#include "proctex/runtime/TexgenRunLoop.h"

#include "core/log/Log.h"
#include "core/threads/Thread.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenPackage.h"

#include <cstring>
#include <ctime>
#include <new>

namespace vireo {

// ---- package list ----

void texgenLinkPackage(TexgenInstance* instance, TexgenPackage* package) {
    package->nextPackage = instance->packages;
    package->backLink = &instance->packages;
    // A backLink holds the address of the pointer that leads to its package. The old head is now
    // reached through the new package's nextPackage, so its backLink has to move there.
    if (instance->packages != nullptr) {
        instance->packages->backLink = &package->nextPackage;
    }
    instance->packages = package;
}

// Takes the package out without walking the list, by writing through backLink. Both links are null
// afterwards, so a package must be linked again before it can be unlinked again.
void texgenUnlinkPackage(TexgenPackage* package) {
    *package->backLink = package->nextPackage;
    if (package->nextPackage != nullptr) {
        package->nextPackage->backLink = package->backLink;
    }
    package->nextPackage = nullptr;
    package->backLink = nullptr;
}

uint64_t texgenPerformanceCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Counts nanoseconds: 2 s and 5 ns give 2000000005. The monotonic clock does not jump when the
    // wall clock is set, so loopApplyDueDelay can subtract two readings.
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

// ---- command queue ----

void texgenInitCommandQueue(TexgenPackage* package) {
    TexgenCommandQueue& queue = package->queue;
    queue.instance = package->instance;
    queue.head = nullptr;
    queue.tail = nullptr;
    queue.readPosition = 0;
    queue.ringInUse = 0;
}

// Returns a zeroed command that is already linked at the tail, so the caller must hold queueLock
// until it has filled the fields in. The result is null only when the ring is full and the
// allocation fails as well.
TexgenCommand* texgenAppendCommand(TexgenPackage* package, uint32_t kind) {
    TexgenCommandQueue& queue = package->queue;
    TexgenCommand* command = nullptr;
    bool fromRing = false;
    if (queue.ringInUse < kTexgenCommandRing) {
        // The first free slot lies behind the used ones and wraps around. With a ring of 8, read
        // position 6 and 3 slots in use, it is slot (6 + 3) % 8 = 1.
        command = &queue.ring[(queue.readPosition + queue.ringInUse) % kTexgenCommandRing];
        ++queue.ringInUse;
        fromRing = true;
    } else {
        command = static_cast<TexgenCommand*>(
            texgenAllocate(package->instance, sizeof(TexgenCommand), alignof(TexgenCommand)));
        if (command == nullptr) {
            return nullptr;
        }
    }
    // A ring slot still holds its previous command. Clearing it matters because callers set only
    // the fields they need, and a stale prepared or callerList pointer would be followed later.
    std::memset(static_cast<void*>(command), 0, sizeof(*command));
    command->kind = kind;
    command->fromRing = fromRing ? 1 : 0;
    // An empty queue is entered through head, a filled one through the last command's next. The
    // links alone give the order, so ring and allocated commands can mix freely.
    command->backLink = queue.tail != nullptr ? &queue.tail->next : &queue.head;
    *command->backLink = command;
    queue.tail = command;
    return command;
}

namespace {

// Expects a non-empty queue and a command that is finished with: its ring slot can be reused, or
// its memory is freed. A prepared request still attached is not freed here.
void loopRemoveHeadCommand(TexgenPackage* package) {
    TexgenCommandQueue& queue = package->queue;
    TexgenCommand* command = queue.head;
    queue.head = command->next;
    if (queue.head != nullptr) {
        queue.head->backLink = &queue.head;
    } else {
        queue.tail = nullptr;
    }
    if (command->fromRing != 0) {
        // Ring commands are taken in order, so the head's slot is the one at the read position.
        queue.readPosition = (queue.readPosition + 1) % kTexgenCommandRing;
        --queue.ringInUse;
    } else {
        texgenFree(package->instance, command);
    }
}

} // namespace

void texgenEmptyCommandQueue(TexgenPackage* package) {
    while (package->queue.head != nullptr) {
        // A render that was never processed still owns its prepared request. loopProcessRender
        // clears the pointer when it takes the request over, so nothing is freed twice.
        if (package->queue.head->prepared != nullptr) {
            texgenFreeRequest(package, package->queue.head->prepared);
        }
        loopRemoveHeadCommand(package);
    }
}

// ---- requests ----

namespace {

// Rounds up to whole 32-bit words: 0 bits need 0 words, 32 need 1 and 40 need 2.
uint32_t loopBitWords(uint32_t bits) {
    return (bits + 31) / 32;
}

void loopInitBitSet(TexgenBitSet& set, uint32_t* words, uint32_t bits) {
    set.words = words;
    set.bitCount = bits;
    // low above high marks an empty range, so a scan from low up to high does no rounds until a
    // marked node has widened it.
    set.low = bits;
    set.high = 0;
    std::memset(words, 0, 4ull * loopBitWords(bits));
}

// Walks to the end of the list, so requests are worked on in the order in which they were added.
// The link found on the way becomes the backLink that lets loopRemoveRequest unlink without a
// walk.
void loopAppendRequest(TexgenPackage* package, TexgenRequest* request) {
    TexgenRequest** link = &package->requests;
    while (*link != nullptr) {
        link = &(*link)->next;
    }
    request->next = nullptr;
    request->backLink = link;
    *link = request;
}

// Frees the request, so whatever is still needed from it, such as its tag, has to be read first.
void loopRemoveRequest(TexgenPackage* package, TexgenRequest* request) {
    *request->backLink = request->next;
    if (request->next != nullptr) {
        request->next->backLink = request->backLink;
    }
    texgenFreeRequest(package, request);
}

TexgenRequest* loopLastRequest(TexgenPackage* package) {
    TexgenRequest* last = package->requests;
    while (last != nullptr && last->next != nullptr) {
        last = last->next;
    }
    return last;
}

// Makes one allocation hold the request, the dynamic-input records and then the needed bits, so a
// single free releases all three. Returns null when there is no memory.
TexgenRequest* loopAllocateBatch(TexgenPackage* package) {
    const uint32_t words = loopBitWords(package->nodeCount);
    const size_t bytes =
        sizeof(TexgenRequest) + 4ull * words + sizeof(TexgenDynamicInputs) * package->dynamicCount;
    auto* base = static_cast<uint8_t*>(texgenAllocate(package->instance, bytes, 16));
    if (base == nullptr) {
        return nullptr;
    }
    // The constructor covers only the request itself; the arrays behind it get their zeros from
    // here.
    std::memset(base, 0, bytes);
    auto* request = new (base) TexgenRequest();
    request->package = package;
    request->flags = kRequestInputBatch;
    auto* dynamic = reinterpret_cast<TexgenDynamicInputs*>(base + sizeof(TexgenRequest));
    request->dynamicInputs = dynamic;
    loopInitBitSet(request->needed, reinterpret_cast<uint32_t*>(dynamic + package->dynamicCount),
                   package->nodeCount);
    return request;
}

// The dynamic-input records of a new entry: copied from the last entry, or made afresh.
void loopTakeDynamicInputs(TexgenPackage* package, TexgenRequest* request) {
    if (package->dynamicCount == 0) {
        return;
    }
    // The new entry is not in the list yet, so this finds the one before it. Callers must
    // therefore call this function ahead of loopAppendRequest.
    TexgenRequest* last = loopLastRequest(package);
    if (last != nullptr && (last->flags & kRequestInputBatch) == 0) {
        std::memcpy(request->dynamicInputs, last->dynamicInputs,
                    sizeof(TexgenDynamicInputs) * package->dynamicCount);
        return;
    }
    if (last != nullptr) {
        // Input batches after the last render request: their values reach the look-ahead area first.
        TexgenRequest* lastRender = nullptr;
        for (TexgenRequest* at = package->requests; at != nullptr; at = at->next) {
            if ((at->flags & kRequestInputBatch) == 0) {
                lastRender = at;
            }
        }
        // Starts behind the last render, or at the front when there is none. Going forward lets a
        // later change of the same slot overwrite an earlier one, as it will when the batches are
        // applied.
        for (TexgenRequest* at = lastRender != nullptr ? lastRender->next : package->requests; at != nullptr;
             at = at->next) {
            for (uint32_t i = 0; i < at->changeCount; ++i) {
                const TexgenInputChange& change = at->changes[i];
                std::memcpy(&package->contextB.header.globals[change.slot], change.words,
                            4ull * change.wordCount);
            }
        }
    }
    texgenInitDynamicInputs(package, request);
}

void loopProcessRender(TexgenPackage* package, TexgenCommand* command) {
    TexgenRequest* request = command->prepared;
    // The request belongs to the request list from here on. Clearing the pointer keeps the command
    // from claiming it as well.
    command->prepared = nullptr;
    // Nothing was prepared when the caller asked for all outputs or left its index list in place.
    // The first case has no callerList and gets the indices 0, 1, 2 and so on.
    if (request == nullptr) {
        request = texgenAllocateRender(package, command->count);
        if (request == nullptr) {
            return;
        }
        if (command->callerList != nullptr) {
            for (uint32_t i = 0; i < command->count; ++i) {
                // A list left in place is checked again here: the caller could have changed it.
                request->outputs[i] =
                    command->callerList[i] < package->outputCount ? command->callerList[i] : 0;
            }
        } else {
            for (uint32_t i = 0; i < command->count; ++i) {
                request->outputs[i] = i;
            }
        }
    }
    if ((command->flags & kTexgenRenderMarker) != 0) {
        request->flags |= kRequestMarker;
    }
    request->tag = command->tag;
    loopTakeDynamicInputs(package, request);
    loopAppendRequest(package, request);
    // A marker does no rendering. It only holds a place in the order, so that its tag is reported
    // once everything ahead of it is done.
    if ((request->flags & kRequestMarker) == 0) {
        texgenPlaceRender(package, request);
    }
}

// Records the change in the batch and marks the nodes that depend on the input. The batch must
// have room for one more change, which loopProcessInput checks.
void loopAddChange(TexgenPackage* package, TexgenRequest* batch, const TexgenCommand* command) {
    const uint8_t* descriptor = package->contextA.header.inputs[command->index];
    TexgenInputChange& change = batch->changes[batch->changeCount++];
    change.index = command->index;
    uint16_t slot = 0;
    // The descriptor is raw bytes: type and node count share the first two, the slot follows, then
    // a 4-byte id, and node numbers start at byte 8. Copying the fields out avoids any demand on
    // alignment.
    std::memcpy(&slot, descriptor + 2, 2);
    change.slot = slot;
    change.wordCount = command->wordCount;
    std::memcpy(change.words, command->words, sizeof(change.words));
    change.tag = command->tag;
    change.handle = command->handle;
    uint16_t first = 0;
    std::memcpy(&first, descriptor, 2);
    // The low 12 bits count the affected nodes and the top 4 hold the type. A first word of 0x3002
    // means type 3 and two nodes, read from bytes 8 and 12. The value kTexgenAllNodes is no count
    // but stands for every node.
    const uint32_t affected = first & 0x0FFF;
    if (affected == kTexgenAllNodes) {
        for (uint32_t node = 0; node < package->nodeCount; ++node) {
            texgenMarkAffected(batch, node);
        }
        return;
    }
    for (uint32_t i = 0; i < affected; ++i) {
        uint32_t node = 0;
        std::memcpy(&node, descriptor + 8 + 4 * i, 4);
        texgenMarkAffected(batch, node);
    }
}

void loopProcessInput(TexgenPackage* package, TexgenCommand* command) {
    const uint32_t copyOnly = (command->flags & kTexgenInputNoValue) != 0 ? kRequestCopyOnly : 0;
    TexgenRequest* last = loopLastRequest(package);
    TexgenRequest* batch = nullptr;
    // Joins the newest request only if it is an input batch of the same copy-only kind with room
    // left. A render in between forces a new batch, because that render must not see the later
    // value.
    if (last != nullptr && (last->flags & kRequestInputBatch) != 0 &&
        (last->flags & kRequestCopyOnly) == copyOnly && last->changeCount < kTexgenBatchChanges) {
        batch = last;
    } else {
        batch = loopAllocateBatch(package);
        if (batch == nullptr) {
            return;
        }
        batch->flags |= copyOnly;
        loopTakeDynamicInputs(package, batch);
        loopAppendRequest(package, batch);
    }
    loopAddChange(package, batch, command);
}

// Drops every request, input batches included, without calling the done callback. Commands queued
// before the clear have already become requests and go too; those queued after it are still in the
// queue and survive.
void loopProcessClear(TexgenPackage* package) {
    bool hadBatch = false;
    while (TexgenRequest* request = package->requests) {
        hadBatch = hadBatch || (request->flags & kRequestInputBatch) != 0;
        loopRemoveRequest(package, request);
    }
    if (hadBatch) {
        // The look-ahead globals may already hold values from the dropped batches, which will now
        // never reach contextA. Copying contextA back removes them.
        std::memcpy(package->contextB.header.globals, package->contextA.header.globals,
                    (static_cast<size_t>(package->contextA.header.globalCount) + kTexgenExtraGlobals) * 4);
    }
}

void loopApplyBudget(TexgenPackage* package) {
    package->budget.applyLimits(package->applied, false);
}

void loopProcessSettings(TexgenPackage* package, const TexgenCommand* command) {
    package->applied = command->now;
    loopApplyBudget(package);
    package->settingsChanged = 1;
    // With a delay, the first settings apply at once and the later ones are parked for
    // loopApplyDueDelay, which also answers the waiting caller. That is why this path returns
    // before the release below.
    if (command->delay != 0) {
        package->pendingDelay = static_cast<float>(command->delay) * kTexgenDelayToSeconds;
        package->delayStart = command->timeStamp;
        package->delayedSettings = command->later;
        package->callerWaits = command->noWait == 0 ? 1 : 0;
        return;
    }
    // The wait mode shows that a caller is really blocked. Settings queued while no render thread
    // ran also have noWait 0, but nobody waits for them, and a release would let a later wait pass
    // too early.
    if (command->noWait == 0 && package->settingsWaitMode == kSettingsWaitNow) {
        package->settingsWaitMode = kSettingsWaitNone;
        package->settingsSemaphore.release();
    }
}

// Applies and removes every queued command; called with the queue lock held.
void loopProcessCommands(TexgenPackage* package) {
    while (TexgenCommand* command = package->queue.head) {
        switch (command->kind) {
        case kCommandRender:
            loopProcessRender(package, command);
            break;
        case kCommandInput:
            loopProcessInput(package, command);
            break;
        case kCommandClear:
            loopProcessClear(package);
            break;
        case kCommandSettings:
            loopProcessSettings(package, command);
            break;
        default:
            break;
        }
        // Removed only after its handler is done, since the handler reads the command in place.
        // Unknown kinds are simply dropped.
        loopRemoveHeadCommand(package);
    }
}

} // namespace

// Lays out one block: the request, the dynamic-input records, two bit sets and the output indices.
// With 40 nodes each set takes 2 words, so the sets use 16 bytes and the indices start 4 words
// after the first set. The indices are zero until the caller fills them in.
TexgenRequest* texgenAllocateRender(TexgenPackage* package, uint32_t count) {
    const uint32_t words = loopBitWords(package->nodeCount);
    const size_t bytes = sizeof(TexgenRequest) + 4ull * count + 8ull * words +
                         sizeof(TexgenDynamicInputs) * package->dynamicCount;
    auto* base = static_cast<uint8_t*>(texgenAllocate(package->instance, bytes, 16));
    if (base == nullptr) {
        return nullptr;
    }
    std::memset(base, 0, bytes);
    auto* request = new (base) TexgenRequest();
    request->package = package;
    auto* dynamic = reinterpret_cast<TexgenDynamicInputs*>(base + sizeof(TexgenRequest));
    request->dynamicInputs = dynamic;
    auto* bits = reinterpret_cast<uint32_t*>(dynamic + package->dynamicCount);
    loopInitBitSet(request->needed, bits, package->nodeCount);
    loopInitBitSet(request->outputNodes, bits + words, package->nodeCount);
    request->outputs = bits + 2 * words;
    request->outputCount = count;
    return request;
}

void texgenFreeRequest(TexgenPackage* package, TexgenRequest* request) {
    request->~TexgenRequest();
    texgenFree(package->instance, request);
}

// Leaves the backLinks of the remaining requests stale on the way, which is fine only because the
// whole list goes.
void texgenFreeRequests(TexgenPackage* package) {
    while (TexgenRequest* request = package->requests) {
        package->requests = request->next;
        texgenFreeRequest(package, request);
    }
}

// ---- the run loop ----

namespace {

void loopTellDone(TexgenPackage* package, uint32_t tag) {
    if (auto done =
            texgenCallback<TexgenRequestDoneCallback>(package->instance, kTexgenCallbackRequestDone)) {
        done(package, tag);
    }
}

// Carries out a batch at its place in the order. A normal batch writes its values to contextA and
// drops the results that depended on the old ones; a copy-only batch leaves contextA as it is.
// Both report each change as done.
void loopApplyBatch(TexgenPackage* package, TexgenRequest* batch) {
    if ((batch->flags & kRequestCopyOnly) == 0) {
        for (uint32_t i = 0; i < batch->changeCount; ++i) {
            const TexgenInputChange& change = batch->changes[i];
            std::memcpy(&package->contextA.header.globals[change.slot], change.words,
                        4ull * change.wordCount);
            package->inputTags[change.index] = change.tag;
            package->inputHandles[change.index] = change.handle;
        }
        // The range only bounds the scan, and nodes inside it may be unmarked, so each bit is
        // tested. Node 37 is bit 5 of word 1.
        for (uint32_t node = batch->needed.low; node < batch->needed.high; ++node) {
            if ((batch->needed.words[node / 32] >> (node % 32) & 1) != 0) {
                texgenDropResult(package, node);
            }
        }
    } else if (!package->copiedLookAheadThisRun) {
        std::memcpy(package->contextB.header.globals, package->contextA.header.globals,
                    (static_cast<size_t>(package->contextA.header.globalCount) + kTexgenExtraGlobals) * 4);
        package->copiedLookAheadThisRun = true;
    }
    for (uint32_t i = 0; i < batch->changeCount; ++i) {
        loopTellDone(package, batch->changes[i].tag);
    }
}

// Runs without the queue lock, so the callbacks reached from here can queue further commands. Only
// the loop changes the request list while it runs, which keeps head valid.
void loopWorkOnHead(TexgenPackage* package, TexgenRequest* head) {
    if ((head->flags & kRequestInputBatch) != 0) {
        loopApplyBatch(package, head);
        loopRemoveRequest(package, head);
        return;
    }
    if ((head->flags & kRequestMarker) != 0) {
        loopTellDone(package, head->tag);
        loopRemoveRequest(package, head);
        return;
    }
    if (auto progress = texgenCallback<TexgenProgressCallback>(package->instance, kTexgenCallbackProgress)) {
        // Progress is measured over the node range, not the marked nodes. A range from 10 to 30
        // with the cursor at 15 reports 5 of 20; a cursor still below the range reports 0.
        const uint32_t low = head->needed.low;
        const uint32_t done = head->nodeCursor > low ? head->nodeCursor - low : 0;
        const uint32_t total = head->needed.high > low ? head->needed.high - low : 0;
        progress(package, done, total);
    }
    bool finished = false;
    // Does one step and returns, so the loop can pick up new commands and settings between the
    // steps of a long render.
    texgenStep(head, &finished);
    if (finished) {
        loopTellDone(package, head->tag);
        loopRemoveRequest(package, head);
    }
}

// Puts the parked settings in force when their time has come. A pendingDelay of zero means that
// none are parked.
void loopApplyDueDelay(TexgenPackage* package) {
    if (package->pendingDelay == 0.0f) {
        return;
    }
    const uint64_t now = texgenPerformanceCounter();
    const bool running = (package->loopFlags.load() & kLoopRunning) != 0;
    const float elapsed =
        static_cast<float>(static_cast<double>(now - package->delayStart) / kTexgenCounterFrequency);
    // A loop that has stopped does not sit out the delay. It applies the settings at once, since
    // otherwise a caller waiting for them would stay blocked with no loop left to answer.
    if (running && elapsed < package->pendingDelay) {
        return;
    }
    package->applied = package->delayedSettings;
    loopApplyBudget(package);
    package->loopFlags.fetch_and(~kLoopPausedBySettings);
    package->settingsChanged = 1;
    package->pendingDelay = 0.0f;
    if (package->callerWaits != 0 && package->settingsWaitMode == kSettingsWaitDelayed) {
        package->settingsWaitMode = kSettingsWaitNone;
        package->settingsSemaphore.release();
    }
}

// False when the loop is to stop.
bool loopCheckSettings(TexgenPackage* package, bool onRenderThread) {
    // Settings are looked at only after a change, so an ordinary pass costs no more than two
    // tests.
    if ((package->loopFlags.load() & kLoopRunning) == 0 || package->settingsChanged == 0) {
        return true;
    }
    // Settings that exclude worker 0 pause the loop; any others let it carry on and count as seen.
    if (package->applied.workers[0] != kTexgenWorkerExcluded) {
        package->settingsChanged = 0;
        return true;
    }
    package->loopFlags.fetch_or(kLoopPausedBySettings);
    // A render thread sleeps here until texgenApplySettings releases it. settingsChanged stays
    // set, so the next pass judges the new settings. A loop on the caller's thread must not block,
    // so it clears kLoopRunning instead and the requests stay for the next texgenRun.
    if (onRenderThread) {
        package->workSemaphore.waitReleasing(package->queueLock);
        package->loopFlags.fetch_and(~kLoopPausedBySettings);
        return true;
    }
    package->loopFlags.fetch_and(~kLoopRunning);
    return false;
}

// While a marker is at the head, new commands stay in the queue, so a clear or an input change
// cannot overtake it before its tag is reported.
bool loopHeadTakesCommands(const TexgenRequest* head) {
    return head == nullptr || (head->flags & kRequestMarker) == 0;
}

} // namespace

// Each pass takes commands in, handles settings and then works on the head request. kLoopRunning
// must be set beforehand; the loop ends when that flag is cleared, for lack of requests or by a
// pause.
void texgenRunLoop(TexgenPackage* package, bool onRenderThread) {
    package->copiedLookAheadThisRun = false;
    for (;;) {
        package->queueLock.lock();
        if (loopHeadTakesCommands(package->requests)) {
            loopProcessCommands(package);
        }
        // A keep-alive thread sleeps while there is nothing to do. The waiting flag is set under
        // the lock, so a caller that queues a render afterwards sees it and releases the
        // semaphore. An input change alone does not wake the thread and stays queued until
        // something else does.
        if (package->requests == nullptr && (package->loopFlags.load() & kLoopKeepThread) != 0) {
            package->loopFlags.fetch_or(kLoopWaitingForWork);
            package->workSemaphore.waitReleasing(package->queueLock);
            package->loopFlags.fetch_and(~kLoopWaitingForWork);
            loopProcessCommands(package);
        }
        // The queue is empty whenever this is true, because the commands were taken in under this
        // same lock. Clearing the flags before unlocking means that no command can slip in unseen
        // by a loop that is about to end.
        if (package->requests == nullptr) {
            // A keep-alive thread woken by settings alone ends here too: it is the one way to stop it.
            package->loopFlags.store(0);
        }
        // Comes before the settings check, so delayed settings that exclude worker 0 pause the
        // loop in the same pass. It also follows the clearing of the flags, which it needs to see
        // that the loop has stopped.
        loopApplyDueDelay(package);
        loopCheckSettings(package, onRenderThread);
        // Read while the lock is still held. After the unlock another texgenRun may set
        // kLoopRunning for its own loop, and this one must still return.
        const bool running = (package->loopFlags.load() & kLoopRunning) != 0;
        TexgenRequest* head = package->requests;
        package->queueLock.unlock();
        if (!running) {
            return;
        }
        loopWorkOnHead(package, head);
    }
}

uint32_t texgenWorkerThread(void* data) {
    auto* package = static_cast<TexgenPackage*>(data);
    {
        // Marks the settings as changed so that the first pass checks them, even if nobody has
        // touched them since the last run.
        TexgenLockGuard guard(package->queueLock);
        package->settingsChanged = 1;
    }
    texgenRunLoop(package, true);
    return 0;
}

// ---- package entry points ----

int32_t texgenCreatePackage(TexgenPackage** out, TexgenInstance* instance, const void* data, uint32_t size,
                            const TexgenSettings* settings) {
    if (out == nullptr) {
        return kTexgenInvalidPackage;
    }
    if (instance == nullptr || !texgenIsPoolInstance(instance)) {
        return kTexgenInvalidInstance;
    }
    if (data == nullptr) {
        return kTexgenInvalidArgument;
    }
    if (reinterpret_cast<uintptr_t>(data) % 4 != 0) {
        return kTexgenDataNotAligned;
    }
    *out = texgenLoadPackage(instance, data, size, settings);
    // A failed load leaves null in *out, while the argument errors above return without writing to
    // it.
    return *out != nullptr ? kTexgenSuccess : kTexgenPackageNotLoaded;
}

int32_t texgenReleasePackage(TexgenPackage* package) {
    if (package == nullptr) {
        return kTexgenInvalidPackage;
    }
    // The loop uses the package without further checks, so a running one is refused rather than
    // unloaded beneath it.
    if ((package->loopFlags.load() & kLoopRunning) != 0) {
        return kTexgenPackageBusy;
    }
    texgenUnloadPackage(package);
    return kTexgenSuccess;
}

int32_t texgenGetInputInfo(TexgenPackage* package, uint32_t index, TexgenInputInfo* out) {
    if (package == nullptr) {
        return kTexgenInvalidPackage;
    }
    if (index >= package->contextA.header.inputCount) {
        return kTexgenIndexOutOfRange;
    }
    if (out == nullptr) {
        return kTexgenInvalidArgument;
    }
    const uint8_t* descriptor = package->contextA.header.inputs[index];
    uint16_t first = 0;
    uint16_t slot = 0;
    std::memcpy(&first, descriptor, 2);
    std::memcpy(&slot, descriptor + 2, 2);
    std::memcpy(&out->id, descriptor + 4, 4);
    out->type = first >> 12;
    // Points into the package's own globals instead of copying them, so the value changes when a
    // later batch is applied and the pointer must not outlive the package.
    out->value = &package->contextA.header.globals[slot];
    return kTexgenSuccess;
}

namespace {

// The value words a type carries, 0 for the pointer-sized handle and -1 for types not handled.
int32_t loopValueWords(uint32_t type) {
    // Types 0 to 3 carry 1 to 4 words, type 4 carries one, and types 8 to 10 carry 2 to 4: type 9
    // gives 9 - 6 = 3.
    if (type <= 3) {
        return static_cast<int32_t>(type) + 1;
    }
    if (type == 4) {
        return 1;
    }
    if (type >= 8 && type <= 10) {
        return static_cast<int32_t>(type) - 6;
    }
    if (type == kTexgenValueImage) {
        return 0;
    }
    return -1;
}

} // namespace

int32_t texgenSetInput(TexgenPackage* package, uint32_t flags, uint32_t index, uint32_t type,
                       const void* value, uint32_t tag) {
    if (package == nullptr) {
        return kTexgenInvalidPackage;
    }
    if (index >= package->contextA.header.inputCount) {
        return kTexgenIndexOutOfRange;
    }
    if (value == nullptr && (flags & kTexgenInputNoValue) == 0 && type != kTexgenValueImage) {
        return kTexgenInvalidArgument;
    }
    uint16_t first = 0;
    std::memcpy(&first, package->contextA.header.inputs[index], 2);
    const uint32_t declared = first >> 12;
    // A missing value excuses a wrong type, since nothing will be copied, but not for images,
    // where null is itself a handle that can be set. The type still has to pass the two checks
    // below.
    if (type != declared && (value != nullptr || type == kTexgenValueImage)) {
        return kTexgenTypeMismatch;
    }
    if (type > kTexgenValueTypeMax) {
        return kTexgenTypeOutOfRange;
    }
    const int32_t words = loopValueWords(type);
    if (words < 0) {
        return kTexgenTypeNotSupported;
    }
    TexgenLockGuard guard(package->queueLock);
    TexgenCommand* command = texgenAppendCommand(package, kCommandInput);
    if (command == nullptr) {
        return kTexgenSuccess; // nothing could be queued; the change is lost as an allocation failure
    }
    command->flags = flags;
    command->index = index;
    command->tag = tag;
    if (type == kTexgenValueImage) {
        // The handle lives in the package's per-input table; the value words keep its input index.
        command->wordCount = 1;
        command->words[0] = index;
        command->handle = reinterpret_cast<uintptr_t>(value);
    } else if (value != nullptr) {
        command->wordCount = static_cast<uint32_t>(words);
        std::memcpy(command->words, value, 4ull * static_cast<uint32_t>(words));
    }
    return kTexgenSuccess;
}

int32_t texgenGetOutputInfo(TexgenPackage* package, uint32_t index, TexgenOutputInfo* out) {
    if (package == nullptr) {
        return kTexgenInvalidPackage;
    }
    if (index >= package->outputCount) {
        return kTexgenIndexOutOfRange;
    }
    if (out == nullptr) {
        return kTexgenInvalidArgument;
    }
    const TexgenOutputEntry entry = texgenOutputEntry(package, index);
    out->id = entry.id;
    // The size byte packs two powers of two: 0xA9 gives a width of 1 << 10 = 1024 and a height of
    // 1 << 9 = 512. With flag 0x80 set, the output has no fixed size and both are reported as 0.
    const uint8_t sizeByte = texgenNodeCode(package, entry.node)[1];
    const bool fixed = (entry.flags & 0x80) == 0;
    out->width = fixed ? 1u << (sizeByte >> 4) : 0;
    out->height = fixed ? 1u << (sizeByte & 0x0F) : 0;
    out->format = static_cast<uint8_t>(entry.format >> 4);
    out->mips = static_cast<uint8_t>(entry.format & 0x0F);
    // The loop's side can change the state at run time, so unlike the fields above it is read
    // under outputLock.
    TexgenLockGuard guard(package->outputLock);
    out->state = package->outputs[index].state;
    return kTexgenSuccess;
}

// Checks the whole list before anything is queued, so one bad entry rejects the call. A null list
// asks for all outputs, and count is then ignored.
int32_t texgenQueueRender(TexgenPackage* package, uint32_t flags, const uint32_t* outputs, uint32_t count,
                          uint32_t tag) {
    if (package == nullptr) {
        return kTexgenInvalidPackage;
    }
    TexgenRequest* prepared = nullptr;
    const uint32_t* leftInPlace = nullptr;
    uint32_t listCount = package->outputCount;
    if (outputs != nullptr) {
        if (count == 0) {
            return kTexgenEmptyOutputList;
        }
        listCount = count;
        const bool byId = (flags & kTexgenRenderById) != 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (byId ? texgenFindOutputId(package, outputs[i]) < 0 : outputs[i] >= package->outputCount) {
                return byId ? kTexgenUnknownOutputId : kTexgenIndexOutOfRange;
            }
        }
        // An in-place list is not copied, so the caller must keep it alive until the loop has
        // taken the command. A list of ids cannot stay in place, because the loop expects indices.
        if ((flags & kTexgenRenderListInPlace) != 0 && !byId) {
            leftInPlace = outputs;
        } else {
            prepared = texgenAllocateRender(package, count);
            if (prepared == nullptr) {
                return kTexgenSuccess;
            }
            for (uint32_t i = 0; i < count; ++i) {
                prepared->outputs[i] =
                    byId ? static_cast<uint32_t>(texgenFindOutputId(package, outputs[i])) : outputs[i];
            }
        }
    }
    TexgenLockGuard guard(package->queueLock);
    TexgenCommand* command = texgenAppendCommand(package, kCommandRender);
    if (command == nullptr) {
        // The prepared request has no command to own it, so it is freed here.
        if (prepared != nullptr) {
            texgenFreeRequest(package, prepared);
        }
        return kTexgenSuccess;
    }
    command->flags = flags;
    command->callerList = leftInPlace;
    command->count = listCount;
    command->tag = tag;
    command->prepared = prepared;
    // Tested under the same lock under which the loop sets the flag, so the wake-up cannot fall
    // between its check and its sleep.
    if ((package->loopFlags.load() & kLoopWaitingForWork) != 0) {
        package->workSemaphore.release();
    }
    return kTexgenSuccess;
}

// Only queues the clear. The requests go when the loop next takes commands in, and an idle loop is
// not woken for it.
int32_t texgenCancelRenders(TexgenPackage* package) {
    if (package == nullptr) {
        return kTexgenInvalidPackage;
    }
    TexgenLockGuard guard(package->queueLock);
    texgenAppendCommand(package, kCommandClear);
    return kTexgenSuccess;
}

namespace {

void loopJoinRenderThread(TexgenPackage* package) {
    // A finished thread object stays until the next run. Its loop may have cleared the flags and
    // still be on its way out, so the exit is awaited before the object is destroyed.
    if (package->renderThread != nullptr) {
        package->renderThread->waitForExit(false);
        package->renderThread->~Thread();
        texgenFree(package->instance, package->renderThread);
        package->renderThread = nullptr;
    }
}

} // namespace

int32_t texgenRun(TexgenPackage* package, uint32_t flags) {
    if (package == nullptr) {
        return kTexgenInvalidPackage;
    }
    if (package->instance->shuttingDown.load() != 0) {
        return kTexgenShuttingDown;
    }
    {
        TexgenLockGuard guard(package->queueLock);
        // Test and store happen under one lock, so of two callers only one starts a loop and the
        // other gets the busy result.
        if ((package->loopFlags.load() & kLoopRunning) != 0) {
            return kTexgenPackageBusy;
        }
        uint32_t loop = kLoopRunning;
        if ((flags & kTexgenRunOnThread) != 0) {
            loop |= kLoopOnThread;
            if ((flags & kTexgenRunKeepThread) != 0) {
                loop |= kLoopKeepThread;
            }
        }
        package->loopFlags.store(loop);
    }
    if ((flags & kTexgenRunOnThread) == 0) {
        texgenRunLoop(package, false);
        return kTexgenSuccess;
    }
    loopJoinRenderThread(package);
    void* memory = texgenAllocate(package->instance, sizeof(Thread), 16);
    // Without a thread no loop will clear the flags, so they are reset here; otherwise every later
    // run would be refused as busy.
    if (memory == nullptr) {
        package->loopFlags.store(0);
        return kTexgenSuccess;
    }
    package->renderThread = new (memory) Thread();
    package->renderThread->setName("TexgenRender");
    package->renderThread->run(texgenWorkerThread, package, 0, -1);
    return kTexgenSuccess;
}

// Queues new settings and, when a render thread is in use and noWait is 0, blocks until they are
// in force. With a delay, that means until the later ones are. Without a render thread it returns
// at once and the next run applies them.
int32_t texgenApplySettings(TexgenPackage* package, uint32_t noWait, const TexgenSettings* now,
                            const TexgenSettings* later, uint32_t delay) {
    if (package == nullptr) {
        return kTexgenInvalidPackage;
    }
    if (package->instance->shuttingDown.load() != 0) {
        return kTexgenShuttingDown;
    }
    TexgenLockGuard guard(package->queueLock);
    const uint32_t loop = package->loopFlags.load();
    const bool threadInUse = (loop & kLoopRunning) != 0 && (loop & kLoopOnThread) != 0;
    // There is one wait mode and one semaphore per package, so a second caller that wants to wait
    // is turned away.
    if (threadInUse && noWait == 0 && package->settingsWaitMode != kSettingsWaitNone) {
        return kTexgenSettingsPending;
    }
    TexgenCommand* command = texgenAppendCommand(package, kCommandSettings);
    if (command == nullptr) {
        return kTexgenSuccess;
    }
    command->noWait = noWait;
    // Null keeps the settings that are in force now, and the same goes for the later ones.
    command->now = now != nullptr ? *now : package->applied;
    command->delay = delay;
    if (delay != 0) {
        command->later = later != nullptr ? *later : package->applied;
        command->timeStamp = texgenPerformanceCounter();
    }
    package->settings = command->now;
    // A loop that sleeps, whether paused or out of work, would never look at the queue, so it has
    // to be woken before this call waits for its answer.
    if (threadInUse && (loop & (kLoopPausedBySettings | kLoopWaitingForWork)) != 0) {
        package->workSemaphore.release();
    }
    // The mode is set before waitReleasing gives up the lock, so the loop cannot reach the command
    // without seeing that somebody waits for it.
    if (threadInUse && noWait == 0) {
        package->settingsWaitMode = delay != 0 ? kSettingsWaitDelayed : kSettingsWaitNow;
        package->settingsSemaphore.waitReleasing(package->queueLock);
    }
    return kTexgenSuccess;
}

int32_t texgenFetchOutput(TexgenPackage* package, uint32_t flags, uint32_t first, uint32_t count,
                          TexgenOutputData* out) {
    if (package == nullptr) {
        return kTexgenInvalidPackage;
    }
    if ((flags & kTexgenRenderById) != 0) {
        const int32_t index = texgenFindOutputId(package, first);
        if (index < 0) {
            return kTexgenUnknownOutputId;
        }
        first = static_cast<uint32_t>(index);
        // An id names a single output, so the caller's count is overridden.
        count = 1;
    } else {
        // first + count could wrap in 32 bits: both are checked against the output count on their own.
        if (first > package->outputCount || count > package->outputCount - first) {
            return kTexgenIndexOutOfRange;
        }
        if (count == 0) {
            return kTexgenInvalidArgument;
        }
    }
    if (out == nullptr) {
        return kTexgenInvalidArgument;
    }
    TexgenLockGuard guard(package->outputLock);
    // Outputs are handed over one at a time. If the third is not ready, the first two are already
    // in out and belong to the caller, although the call returns kTexgenOutputNotReady.
    for (uint32_t i = 0; i < count; ++i) {
        TexgenOutputState& record = package->outputs[first + i];
        if (record.state != kOutputStateReady) {
            return kTexgenOutputNotReady;
        }
        // The chain is handed over: the caller frees it, so the runtime forgets it (a later conversion of
        // the output or the package's release must not free what the caller holds).
        out[i] = record.data;
        record.data.pixels = nullptr;
        record.state = kOutputStateFetched;
    }
    return kTexgenSuccess;
}

} // namespace vireo

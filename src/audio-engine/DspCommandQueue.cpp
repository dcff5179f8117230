// The system's deferred DSP command queue: host threads queue network changes under the command lock; the
// mixer (before it takes the DSP lock) or a host call that needs the result flushes them in order.

#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/DspUnit.h"

namespace vireo {

namespace {

// Tells whether running the command could change the unit's connections. A release counts for
// every unit, so a flush asked for one unit runs whenever a release is pending. The other types
// match on target or second, and the detaches that name only their target are matched through the
// links it has now.
bool commandInvolves(const DspCommand& command, const DspUnit* unit) {
    if (command.type == kDspCommandRelease || command.target == unit || command.second == unit)
        return true;
    // The ring is circular with its head as sentinel: an empty ring's next is the head itself, so
    // the loop body never runs.
    auto ringHas = [unit](const AudioEngineListNode& ring, bool inputSide) {
        for (const AudioEngineListNode* node = ring.next; node != &ring; node = node->next) {
            const DspLink* link = static_cast<const DspLink*>(node->owner);
            if ((inputSide ? link->inputUnit : link->outputUnit) == unit)
                return true;
        }
        return false;
    };
    if ((command.type == kDspCommandDetachInputs || command.type == kDspCommandDetachAll) &&
        ringHas(command.target->inputs, true))
        return true;
    return (command.type == kDspCommandDetachOutputs || command.type == kDspCommandDetachAll) &&
           ringHas(command.target->outputs, false);
}

AudioEngineResult commandExecute(AudioEngineSystem* system, const DspCommand& command) {
    DspUnit* target = command.target;
    DspUnit* second = command.second;
    switch (command.type) {
    case kDspCommandAttach:
    case kDspCommandAttachChecked: {
        DspLink* link = static_cast<DspLink*>(command.third);
        // The link was handed over with the command. After a failed attach it goes back to the
        // pool only while it has no input unit; a link with one is still in use.
        AudioEngineResult result =
            target->attachInputNow(second, command.type == kDspCommandAttachChecked, link, nullptr, false);
        if (result != kAudioResultOk && link && !link->inputUnit)
            system->linkPool.free(link, false);
        return result;
    }
    case kDspCommandDetach: {
        // The pending flag sits on second when the command names one, otherwise on the target, and
        // is cleared whatever the detach returned.
        AudioEngineResult result =
            target->detachInputNow(second, static_cast<DspLink*>(command.third), false);
        (second ? second : target)->flags &= ~kDspFlagCommandPending;
        return result;
    }
    case kDspCommandDetachInputs:
        return target->detachAllNow(true, false, false);
    case kDspCommandDetachOutputs: {
        AudioEngineResult result = target->detachAllNow(false, true, false);
        target->flags &= ~kDspFlagCommandPending;
        return result;
    }
    case kDspCommandDetachAll: {
        AudioEngineResult result = target->detachAllNow(true, true, false);
        target->flags &= ~kDspFlagCommandPending;
        return result;
    }
    case kDspCommandInsert:
    case kDspCommandInsertReplacing: {
        AudioEngineResult result =
            target->insertNow(second, int32_t(command.fourth), command.type == kDspCommandInsertReplacing,
                              static_cast<DspLink*>(command.third), false);
        // onInserted runs with the inserted flag already set and before this step sets the running
        // flag.
        second->flags |= kDspFlagInserted;
        second->onInserted();
        second->flags |= kDspFlagRunning;
        return result;
    }
    case kDspCommandApply:
        return target->pluginRecord.apply ? target->pluginRecord.apply(&target->callbackContext)
                                          : kAudioResultOk;
    case kDspCommandSplice:
        return target->spliceNow(second, int32_t(command.fourth), false);
    case kDspCommandRelease:
        return target->releaseNow(true, false);
    default:
        return kAudioResultOk;
    }
}

} // namespace

AudioEngineResult AudioEngineSystem::queueDspCommand(uint32_t type, DspUnit* target, DspUnit* second,
                                                     void* third, intptr_t fourth) {
    if (!dspCommandLock)
        return kAudioResultNotInitialized;
    AudioLockScope scope(dspCommandLock);
    // With no free node left, the queue is flushed here to get nodes back. The flush takes the
    // command lock again on this thread, so that lock must be re-entrant, and then the DSP lock
    // inside it.
    if (freeCommands.isAlone())
        flushUnitCommands(true, nullptr);
    // Still empty when the flush returned early, as it does while a command is being executed.
    if (freeCommands.isAlone())
        return kAudioResultOutOfMemory;
    AudioEngineListNode* node = freeCommands.next;
    node->unlink();
    DspCommandNode* commandNode = reinterpret_cast<DspCommandNode*>(node);
    node->owner = commandNode;
    commandNode->command = DspCommand{type, target, second, third, fourth};
    // Inserting before the list head appends at the tail; the flush takes from the front, so
    // commands run in the order queued.
    node->insertBefore(&pendingCommands);
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSystem::flushUnitCommands(bool takeDspLock, DspUnit* unit) {
    if (!dspCommandLock)
        return kAudioResultOk;
    AudioLockScope commandScope(dspCommandLock);
    // A command that calls back into a flush returns here at once; the outer loop picks up
    // whatever it queued.
    if (flushing || pendingCommands.isAlone())
        return kAudioResultOk;
    // One involved command is enough to run the whole queue: with three pending and only the
    // second touching the unit, all three run, which keeps their order.
    if (unit) {
        bool involved = false;
        for (AudioEngineListNode* node = pendingCommands.next; node != &pendingCommands && !involved;
             node = node->next)
            involved = commandInvolves(reinterpret_cast<DspCommandNode*>(node)->command, unit);
        if (!involved)
            return kAudioResultOk;
    }
    flushing = true;
    AudioLockScope dspScope(takeDspLock ? dspLock : nullptr);
    AudioEngineResult last = kAudioResultOk;
    while (!pendingCommands.isAlone()) {
        AudioEngineListNode* node = pendingCommands.next;
        // Copied before the node is freed, since the command may itself queue another one that
        // reuses this node.
        DspCommand command = reinterpret_cast<DspCommandNode*>(node)->command;
        node->unlink();
        node->insertBefore(&freeCommands);
        last = commandExecute(this, command);
        // The commands behind this one stay pending for the next flush; this one has already left
        // the queue and is not retried. Other failures do not stop the loop, and the caller gets
        // the result of the last command run.
        if (last == kAudioResultOutOfMemory)
            break;
    }
    flushing = false;
    return last;
}

} // namespace vireo

/*
 * Builds a tree of mixing groups and carries each group's volume, pitch, pause and mute down to
 * the channels below it. A setter checks the handle, stores the group's own value and calls an
 * update method that recurses through the sub-groups, then applies the channels' own settings
 * again. Volume and pitch are multiplied down from the parent's effective value; pause and mute
 * are worked out by walking up the parents. The DSP network follows the tree: attachChild moves
 * both list node and connection, and destroy hands channels and sub-groups to the root group
 * before the memory goes.
 */
#include "audio-engine/AudioEngineChannelGroup.h"

#include "audio-engine/AudioEngineChannel.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioUsage.h"

#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

// Walks the circular list from its head node back to it, so an empty list gives no visit. The next
// node is taken before the visit, because the visit may move its channel elsewhere and relink the
// node it stands on.
template <typename Visit> void groupForEachChannel(AudioEngineChannelGroup* group, Visit visit) {
    for (AudioEngineListNode* node = group->channels.next; node != &group->channels;) {
        AudioEngineListNode* next = node->next;
        visit(static_cast<AudioEngineChannel*>(node->owner));
        node = next;
    }
}

// Here the visit may even free the node: destroy(true) deletes the child that holds it, and
// attachChild moves it into another ring. Nothing of the node is read after the visit.
template <typename Visit> void groupForEachChild(AudioEngineChannelGroup* group, Visit visit) {
    for (AudioEngineListNode* node = group->children.next; node != &group->children;) {
        AudioEngineListNode* next = node->next;
        visit(static_cast<AudioEngineChannelGroup*>(node->owner));
        node = next;
    }
}

} // namespace

// List walks get from a node back to its group through owner, so it is set before the node joins a
// list.
AudioEngineChannelGroup::AudioEngineChannelGroup() {
    systemNode.owner = this;
}

// Frees just the name. The inserted head and the list links are given up in destroy, while create
// unlinks the node by hand on its failure paths.
AudioEngineChannelGroup::~AudioEngineChannelGroup() {
    if (name)
        VIREO_AUDIO_FREE(name);
}

// The handle is the group pointer itself, so callers pass either null or a live group. The output
// is written on success alone.
AudioEngineResult AudioEngineChannelGroup::validateHandle(AudioEngineChannelGroup* group,
                                                          AudioEngineChannelGroup** out) {
    if (!group)
        return kAudioResultInvalidHandle;
    if (!out)
        return kAudioResultInvalidParameter;
    *out = group;
    return kAudioResultOk;
}

// Makes a group without a parent, linked into the system's list, and writes out only once
// everything has succeeded. A group asked for with a unit gets one when the system has a group
// target unit to connect it to; otherwise its channels go straight to that target, if there is
// one.
AudioEngineResult AudioEngineChannelGroup::create(AudioEngineSystem* system, const char* groupName,
                                                  AudioEngineChannelGroup** out, bool withUnit) {
    if (!out)
        return kAudioResultInvalidParameter;
    AudioEngineChannelGroup* group = VIREO_AUDIO_NEW(AudioEngineChannelGroup);
    if (!group)
        return kAudioResultOutOfMemory;
    group->system = system;
    group->systemNode.insertBefore(&system->groups);
    group->systemNode.owner = group;
    if (groupName) {
        size_t length = std::strlen(groupName);
        group->name = static_cast<char*>(VIREO_AUDIO_ALLOC(length + 1, 0));
        if (!group->name) {
            // The node already sits in the system's list, so each failure from here on unlinks it
            // before the group is freed. The destructor then takes care of a name that was
            // allocated.
            group->systemNode.unlink();
            audioDelete(group);
            return kAudioResultOutOfMemory;
        }
        std::memcpy(group->name, groupName, length + 1);
    }
    if (withUnit && system->groupTargetUnit) {
        DspPluginRecord record;
        // At most 18 characters of the name follow the 6 of "Group ", which makes 24 and a
        // terminator; snprintf cuts the text further if the field is smaller.
        std::snprintf(record.name, sizeof record.name, "Group %.18s", groupName ? groupName : "");
        record.category = kDspCategoryMixPoint;
        group->headUnit.system = system;
        AudioEngineResult result = group->headUnit.initialize(&record);
        if (result == kAudioResultOk) {
            group->headUnit.setPlaybackDefaults(float(system->outputRate), 1.0f, 0.0f, 0);
            group->headUnit.flags |= kDspFlagRunning;
            result = system->groupTargetUnit->queueAttachInput(&group->headUnit, false, nullptr, nullptr);
        }
        if (result != kAudioResultOk) {
            group->systemNode.unlink();
            audioDelete(group);
            return result;
        }
        // Set after the unit is initialized and attached, so that head() and destroy do not take a
        // half-made unit for a working one.
        group->hasHeadUnit = true;
    }
    group->outputUnit = group->hasHeadUnit ? &group->headUnit : system->groupTargetUnit;
    *out = group;
    return kAudioResultOk;
}

// Passes the unit down through the sub-groups first and then reconnects the group's own channels.
// The first error is kept in result and turns the remaining visits into no-ops, since the list
// walk itself cannot be stopped early.
AudioEngineResult AudioEngineChannelGroup::setOutputUnit(DspUnit* unit) {
    if (hasHeadUnit)
        return kAudioResultOk;
    outputUnit = unit;
    AudioEngineResult result = kAudioResultOk;
    groupForEachChild(this, [&](AudioEngineChannelGroup* child) {
        if (result == kAudioResultOk)
            result = child->setOutputUnit(unit);
    });
    if (result != kAudioResultOk)
        return result;
    // Each play's voices leave the old unit and join the new one (a forced move into the same group).
    groupForEachChannel(this, [&](AudioEngineChannel* channel) {
        // A channel without a voice has nothing in the network to reconnect, so it is left alone.
        if (result == kAudioResultOk && channel->hasVoice())
            result = channel->moveToGroup(this, true, true);
    });
    return result;
}

// A pause that comes from a parent does not show here; effectivelyPaused finds that one.
AudioEngineResult AudioEngineChannelGroup::getPaused(AudioEngineChannelGroup* handle, uint8_t* out) {
    AudioEngineChannelGroup* group = nullptr;
    AudioEngineResult result = validateHandle(handle, &group);
    if (result != kAudioResultOk)
        return result;
    if (!out)
        return kAudioResultInvalidParameter;
    *out = group->paused ? 1 : 0;
    return kAudioResultOk;
}

// Takes the group out of the tree and deletes it, so the caller must not touch it afterwards. For
// root > A > B, destroying A without its children puts A's channels and B under the root, and B's
// effective volume and pitch are worked out again without A's factors.
AudioEngineResult AudioEngineChannelGroup::destroy(bool releaseChildren) {
    if (releaseChildren)
        groupForEachChild(this, [](AudioEngineChannelGroup* child) { child->destroy(true); });
    AudioEngineChannelGroup* root = system->rootGroup;
    // Channels move away before the units they feed are released. The root has no other group to
    // hand them to and skips the move.
    if (root && root != this)
        groupForEachChannel(this,
                            [&](AudioEngineChannel* channel) { channel->moveToGroup(root, true, false); });
    // The inserted head is a separate allocation, unlike headUnit, which is part of the group
    // object. Clearing the pointer here and the flag below makes head() give null from then on.
    if (insertHead) {
        insertHead->release(true);
        insertHead = nullptr;
    }
    if (hasHeadUnit) {
        // Embedded in the group: released at once, out of the network before the group's memory goes.
        headUnit.release(false);
        hasHeadUnit = false;
    }
    outputUnit = nullptr;
    if (root && root != this)
        groupForEachChild(this, [&](AudioEngineChannelGroup* child) { attachChild(root, child); });
    else
        groupForEachChild(this, [](AudioEngineChannelGroup* child) {
            // With no root to take them, the children become groups without a parent. The null
            // parent makes updateVolume and updatePitch start from 1.0 instead of reading the
            // deleted group.
            child->systemNode.unlink();
            child->parent = nullptr;
        });
    systemNode.unlink();
    audioDelete(this);
    return kAudioResultOk;
}

AudioEngineResult AudioEngineChannelGroup::release(AudioEngineChannelGroup* handle) {
    AudioEngineChannelGroup* group = nullptr;
    AudioEngineResult result = validateHandle(handle, &group);
    if (result != kAudioResultOk)
        return result;
    // The root takes in the channels and sub-groups of released groups, so it cannot be released
    // through a handle.
    if (group->system && group == group->system->rootGroup)
        return kAudioResultInvalidHandle;
    return group->destroy(false);
}

AudioEngineResult AudioEngineChannelGroup::setVolume(AudioEngineChannelGroup* handle, float value) {
    AudioEngineChannelGroup* group = nullptr;
    AudioEngineResult result = validateHandle(handle, &group);
    if (result != kAudioResultOk)
        return result;
    // A NaN would slip through the clamp below, as both comparisons are false for it, and would
    // then spread by multiplication to every sub-group. Infinite values are refused too, not
    // clamped.
    if (!audioIsFinite(value))
        return kAudioResultInvalidParameter;
    group->volume = value < 0.0f ? 0.0f : (value > kMaxVolume ? kMaxVolume : value);
    group->updateVolume();
    return kAudioResultOk;
}

AudioEngineResult AudioEngineChannelGroup::setPitch(AudioEngineChannelGroup* handle, float value) {
    AudioEngineChannelGroup* group = nullptr;
    AudioEngineResult result = validateHandle(handle, &group);
    if (result != kAudioResultOk)
        return result;
    if (!audioIsFinite(value))
        return kAudioResultInvalidParameter;
    // Negative pitches become 0, but unlike the volume there is no upper limit.
    group->pitch = value < 0.0f ? 0.0f : value;
    group->updatePitch();
    return kAudioResultOk;
}

AudioEngineResult AudioEngineChannelGroup::setPaused(AudioEngineChannelGroup* handle, bool value) {
    AudioEngineChannelGroup* group = nullptr;
    AudioEngineResult result = validateHandle(handle, &group);
    if (result != kAudioResultOk)
        return result;
    group->setPausedState(value, true);
    return kAudioResultOk;
}

AudioEngineResult AudioEngineChannelGroup::setMute(AudioEngineChannelGroup* handle, bool value) {
    AudioEngineChannelGroup* group = nullptr;
    AudioEngineResult result = validateHandle(handle, &group);
    if (result != kAudioResultOk)
        return result;
    group->setMuteState(value, true);
    return kAudioResultOk;
}

// Multiplies the parent's effective volume by the group's own: 0.5 above and 0.4 here give 0.2.
// The product is stored before the children are visited because they read it through their parent
// pointer. Channels receive their own stored volume again, along with whether the group's product
// changed.
void AudioEngineChannelGroup::updateVolume() {
    float parentVolume = parent ? parent->effectiveVolume : 1.0f;
    float updated = parentVolume * volume;
    bool changed = updated != effectiveVolume;
    effectiveVolume = updated;
    groupForEachChild(this, [](AudioEngineChannelGroup* child) { child->updateVolume(); });
    groupForEachChannel(this,
                        [&](AudioEngineChannel* channel) { channel->setVolume(channel->volume, changed); });
}

// Works like updateVolume, so an effective pitch of 2.0 above and 0.5 here give 1.0, but the
// channels are not told whether the value changed.
void AudioEngineChannelGroup::updatePitch() {
    effectivePitch = (parent ? parent->effectivePitch : 1.0f) * pitch;
    groupForEachChild(this, [](AudioEngineChannelGroup* child) { child->updatePitch(); });
    groupForEachChannel(this, [](AudioEngineChannel* channel) { channel->setFrequency(channel->frequency); });
}

// Only the group that was addressed stores the flag; sub-groups are visited with setOwn false and
// keep theirs. A sub-group paused by itself therefore stays paused after its parent is paused and
// resumed. Each channel's own flag is applied again, not the value passed in.
void AudioEngineChannelGroup::setPausedState(bool value, bool setOwn) {
    if (setOwn)
        paused = value;
    groupForEachChild(this, [&](AudioEngineChannelGroup* child) { child->setPausedState(value, false); });
    groupForEachChannel(this, [](AudioEngineChannel* channel) {
        channel->setPaused((channel->flags & kChannelFlagPaused) != 0);
    });
}

// Same scheme as setPausedState: an inherited mute leaves the own flags of sub-groups and channels
// as they were.
void AudioEngineChannelGroup::setMuteState(bool value, bool setOwn) {
    if (setOwn)
        muted = value;
    groupForEachChild(this, [&](AudioEngineChannelGroup* child) { child->setMuteState(value, false); });
    groupForEachChannel(this, [](AudioEngineChannel* channel) {
        channel->setMute((channel->flags & kChannelFlagMuted) != 0);
    });
}

// Worked out on each call and stored nowhere, so a changed flag or parent counts at once. The walk
// ends at the first paused group or at a null parent.
bool AudioEngineChannelGroup::effectivelyPaused() const {
    for (const AudioEngineChannelGroup* group = this; group; group = group->parent)
        if (group->paused)
            return true;
    return false;
}

bool AudioEngineChannelGroup::effectivelyMuted() const {
    for (const AudioEngineChannelGroup* group = this; group; group = group->parent)
        if (group->muted)
            return true;
    return false;
}

// Moves a group under another one. The list node, the DSP connection and the parent pointer change
// in that order, and the inherited settings come last because they are read through the new
// parent.
AudioEngineResult AudioEngineChannelGroup::attachChild(AudioEngineChannelGroup* handle,
                                                       AudioEngineChannelGroup* child) {
    AudioEngineChannelGroup* group = nullptr;
    AudioEngineResult result = validateHandle(handle, &group);
    if (result != kAudioResultOk)
        return result;
    if (!child)
        return kAudioResultInvalidParameter;
    if (child == group)
        return kAudioResultDspConnectionRefused;
    // This one node serves both the system's group list and a parent's child ring, so it must
    // leave the first before it can enter the other.
    child->systemNode.unlink();
    child->systemNode.owner = child;
    if (child->head())
        child->head()->queueDetachAll(false, true);
    child->systemNode.insertBefore(&group->children);
    if (group->outputUnit) {
        // A child with a head becomes one more input of the group's output unit. A child without
        // one has no unit to connect, so its channels are rerouted instead.
        result = child->head() ? group->outputUnit->queueAttachInput(child->head(), true, nullptr, nullptr)
                               : child->setOutputUnit(group->outputUnit);
        if (result != kAudioResultOk)
            return result;
    }
    child->parent = group;
    // The group's effective state is passed on with setOwn false: the child's channels follow it
    // and the child's own flags survive the move.
    child->setPausedState(group->effectivelyPaused(), false);
    child->setMuteState(group->effectivelyMuted(), false);
    child->updateVolume();
    child->updatePitch();
    return kAudioResultOk;
}

AudioEngineResult AudioEngineChannelGroup::getParent(AudioEngineChannelGroup* handle,
                                                     AudioEngineChannelGroup** out) {
    AudioEngineChannelGroup* group = nullptr;
    AudioEngineResult result = validateHandle(handle, &group);
    if (result != kAudioResultOk)
        return result;
    if (!out)
        return kAudioResultInvalidParameter;
    *out = group->parent;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineChannelGroup::getHeadUnit(AudioEngineChannelGroup* handle, DspUnit** out) {
    AudioEngineChannelGroup* group = nullptr;
    AudioEngineResult result = validateHandle(handle, &group);
    if (result != kAudioResultOk)
        return result;
    if (!out)
        return kAudioResultInvalidParameter;
    *out = group->head();
    // A group without a unit gives both a null in out and the not-connected result.
    return *out ? kAudioResultOk : kAudioResultNotConnected;
}

// After the first insertion the signal runs from headUnit through the unit to insertHead and on to
// what headUnit fed before. Later units go in at the same place, next to insertHead.
AudioEngineResult AudioEngineChannelGroup::insertUnit(AudioEngineChannelGroup* handle, DspUnit* unit,
                                                      DspLink** outConnection) {
    AudioEngineChannelGroup* group = nullptr;
    AudioEngineResult result = validateHandle(handle, &group);
    if (result != kAudioResultOk)
        return result;
    if (!unit)
        return kAudioResultInvalidParameter;
    if (!group->hasHeadUnit)
        return kAudioResultNotConnected;
    if (!group->insertHead) {
        result = group->makeInsertHead();
        if (result != kAudioResultOk)
            return result;
    }
    result = group->insertHead->queueInsert(unit, 0, false, nullptr);
    if (result != kAudioResultOk || !outConnection)
        return result;
    // Input 0 of the head is where the unit was just inserted, so this finds its connection. It is
    // looked up only for callers that asked for it.
    return group->insertHead->inputAt(0, nullptr, outConnection, true);
}

// Makes a second unit from the mixing unit's own record and splices it in above. insertHead is set
// at the very end, so after a failure head() still gives headUnit and the next insertion tries
// again.
AudioEngineResult AudioEngineChannelGroup::makeInsertHead() {
    DspUnit* top = VIREO_AUDIO_NEW(DspUnit);
    if (!top)
        return kAudioResultOutOfMemory;
    top->system = system;
    AudioEngineResult result = top->initialize(&headUnit.pluginRecord);
    if (result == kAudioResultOk)
        result = top->setPlaybackDefaults(float(system->outputRate), 1.0f, 0.0f, 0);
    if (result == kAudioResultOk) {
        top->flags |= kDspFlagRunning;
        // Between the mixing unit and what it feeds (its queued connections made first).
        int32_t outputs = 0;
        headUnit.countOutputs(&outputs, true);
        result = outputs > 0 ? headUnit.queueSplice(top, 0) : kAudioResultOk;
    }
    if (result != kAudioResultOk) {
        top->releaseNow(true, true);
        return result;
    }
    insertHead = top;
    return kAudioResultOk;
}

// Adds up the group object, the name and the units, and stops at the first unit that reports an
// error. A name such as "Music" counts 6 bytes.
AudioEngineResult AudioEngineChannelGroup::reportMemory(AudioMemoryUsage* report) const {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryGroup, uint32_t(sizeof(*this)));
    if (name)
        AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryName, uint32_t(std::strlen(name) + 1));
    AudioEngineResult result = hasHeadUnit ? headUnit.reportBaseMemory(report) : kAudioResultOk;
    if (result == kAudioResultOk && insertHead)
        result = insertHead->reportBaseMemory(report);
    return result;
}

AudioEngineResult AudioEngineChannelGroup::analyseSpectrum(AudioEngineChannelGroup* handle, float* out,
                                                           int32_t count, int32_t channelOffset,
                                                           int32_t windowKind) {
    AudioEngineChannelGroup* group = nullptr;
    AudioEngineResult result = validateHandle(handle, &group);
    if (result != kAudioResultOk)
        return result;
    if (!group->hasHeadUnit)
        return kAudioResultNotConnected;
    // Measures the mixing unit, which lies before the inserted units, whereas getOutputData reads
    // from head() and so after them.
    return group->headUnit.analyseSpectrum(out, count, channelOffset, group->system->outputChannels,
                                           windowKind);
}

AudioEngineResult AudioEngineChannelGroup::getOutputData(AudioEngineChannelGroup* handle, float* out,
                                                         int32_t count, int32_t channelOffset) {
    AudioEngineChannelGroup* group = nullptr;
    AudioEngineResult result = validateHandle(handle, &group);
    if (result != kAudioResultOk)
        return result;
    if (!group->head())
        return kAudioResultNotConnected;
    return group->head()->getOutputData(out, count, channelOffset, group->system->outputChannels);
}

} // namespace vireo

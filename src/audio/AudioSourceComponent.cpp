// The audio source's settings, routing and the play / stop / pause life of its channels. The 3D hand-off
// and the distance attenuation are in AudioSource3D.cpp.

#include "audio/AudioSourceComponent.h"

#include "audio-engine/AudioEngineChannel.h"
#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/DspUnit.h"
#include "audio-engine/effects/AudioEngineReverb.h"
#include "audio/AudioClipAsset.h"
#include "audio/AudioFilterBase.h"
#include "audio/AudioManager.h"
#include "audio/AudioSourceFrameTable.h"
#include "audio/MoviePlayer.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"
#include "scripting/ScriptComponent.h"
#include "serialize/ConvertingReader.h"
#include "serialize/CurveFieldTransfers.h"
#include "serialize/CurveTransfers.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeTree.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace vireo {

namespace {

constexpr char kSourceGroupName[] = "audio source";
constexpr char kFilterGroupName[] = "audio source filters";
constexpr char kSourceClipTypeName[] = "ObjectReference<AudioClip>";
constexpr char kMissingEntityName[] = "(no entity)";

// ---- the channel-owner table ----
// A ticket: bit 0 the one-shot flag, bits 1-7 the slot's generation, bits 8-31 the slot index + 1.
constexpr uint32_t kOwnerAdditionalBit = 1;
constexpr uint32_t kOwnerGenerationShift = 1;
// The generation has seven bits and counts 0 to 127 before it starts again. A ticket kept through
// 128 new uses of its slot would match once more, so tickets are to be dropped when their channel
// goes.
constexpr uint32_t kOwnerGenerationMask = 0x7F;
constexpr uint32_t kOwnerSlotShift = 8;

// One entry of the table that turns a channel's 32-bit user data into an object. The owner is
// untyped: the ticket's lowest bit tells whether it is a source or a one-shot record. A null owner
// marks a free entry, while the generation is kept for the next use.
struct ChannelOwnerSlot {
    void* owner = nullptr;
    uint32_t generation = 0;
    // A source's own ticket: its slot in the manager's frame table, or -1.
    int32_t frameSlot = -1;
    // The frame slot's attenuation mode and near distance (read while frameSlot is not -1).
    int32_t attenuationMode = 0;
    float nearDistance = 0.0f;
};

// In line: the engine's rolloff callback looks a ticket up for every positional channel and update.
[[gnu::always_inline]] inline DynamicArray<ChannelOwnerSlot>& channelOwnerSlots() {
    static DynamicArray<ChannelOwnerSlot> slots(kMemLabelAudioComponents);
    return slots;
}

// Holds zero-based indices of released entries, unlike the tickets, which carry the index plus 1.
// The last one released is used again first, and the table grows only when this list is empty.
DynamicArray<uint32_t>& channelOwnerFreeSlots() {
    static DynamicArray<uint32_t> free(kMemLabelAudioComponents);
    return free;
}

// The live entry of a ticket, or null.
[[gnu::always_inline]] inline ChannelOwnerSlot* channelOwnerEntryOfWord(uint32_t word) {
    const uint32_t slot = word >> kOwnerSlotShift;
    DynamicArray<ChannelOwnerSlot>& slots = channelOwnerSlots();
    // Tickets carry the index plus 1, so a ticket of 0, which stands for no ticket, fails here
    // instead of naming the first entry.
    if (slot == 0 || slot > slots.size()) {
        return nullptr;
    }
    ChannelOwnerSlot& entry = slots[slot - 1];
    // An entry used again has moved on to another generation, so older tickets end here. An entry
    // that was released and not yet used again still matches its last ticket, with a null owner,
    // which is why callers test the owner too.
    if (entry.generation != ((word >> kOwnerGenerationShift) & kOwnerGenerationMask)) {
        return nullptr;
    }
    return &entry;
}

void* channelOwnerOfWord(uint32_t word) {
    const ChannelOwnerSlot* entry = channelOwnerEntryOfWord(word);
    return entry != nullptr ? entry->owner : nullptr;
}

// The 16-byte reverb send of a source: four words, the send level in the second (and, as this engine reads
// the level from the first, in the first as well) when the source skips the zones.
AudioReverbSendRecord sourceReverbSend(bool skipZones) {
    AudioReverbSendRecord record{};
    if (skipZones) {
        record.words[0] = static_cast<uint32_t>(kReverbSendSilent);
        record.words[1] = static_cast<uint32_t>(kReverbSendSilent);
    }
    return record;
}

// Makes the curve a constant, the form that audioSourceCurveAt answers without an evaluation. The
// keys are written directly, so the cache must be dropped by hand.
void sourceReplaceBySingleKey(KeyframeCurve& curve, float value) {
    curve.keys.resize(1);
    curve.keys[0] = Keyframe(0.0f, value);
    curve.invalidateCache();
}

// The keys and wrap modes of value, the caches cleared.
void sourceCopyCurve(KeyframeCurve& curve, const KeyframeCurve& value) {
    curve.keys = value.keys;
    curve.preWrapMode = value.preWrapMode;
    curve.postWrapMode = value.postWrapMode;
    curve.invalidateCache();
}

// Every key's time times factor, both slopes divided by it.
void sourceRescaleCurve(KeyframeCurve& curve, float factor) {
    for (Keyframe& key : curve.keys) {
        key.time *= factor;
        key.inSlope /= factor;
        key.outSlope /= factor;
    }
    curve.invalidateCache();
}

bool sourceEntityActive(Entity* entity) {
    return entity != nullptr && entity->isActiveInHierarchy();
}

Vector3 sourceWorldPosition(Entity* entity) {
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    return transform != nullptr ? transform->getWorldPosition() : Vector3{0.0f, 0.0f, 0.0f};
}

} // namespace

// Takes a free entry or adds one, and returns the ticket to be stored as a channel's user data.
// The caller owns the ticket and must give it back with releaseAudioChannelOwnerWord before the
// owner is deleted, or the ticket would lead to freed memory.
uint32_t audioChannelOwnerWord(void* owner, bool additional) {
    DynamicArray<ChannelOwnerSlot>& slots = channelOwnerSlots();
    DynamicArray<uint32_t>& free = channelOwnerFreeSlots();
    uint32_t slot = 0;
    if (!free.empty()) {
        slot = free.back();
        free.popBack();
    } else {
        slots.pushBack(ChannelOwnerSlot{});
        slot = static_cast<uint32_t>(slots.size() - 1);
    }
    ChannelOwnerSlot& entry = slots[slot];
    entry.owner = owner;
    // Counting up here, when the entry is handed out, makes every ticket from its previous use out
    // of date.
    entry.generation = (entry.generation + 1) & kOwnerGenerationMask;
    // The former owner's frame slot must not be seen under the new ticket. Until
    // setAudioChannelOwnerFrameSlot is called the rolloff look-up goes through the source itself.
    entry.frameSlot = -1;
    // Entry index 4 in generation 3 gives (5 << 8) | (3 << 1) = 1286 for a source and 1287 for a
    // one-shot. The index part is at least 1, so no ticket is 0.
    return ((slot + 1) << kOwnerSlotShift) | (entry.generation << kOwnerGenerationShift) |
           (additional ? kOwnerAdditionalBit : 0u);
}

// The null owner shows an entry that is free already, so releasing twice in a row does not put it
// on the free list twice. The generation is not compared: the ticket has to be given back before
// its entry can have gone to another owner.
void releaseAudioChannelOwnerWord(uint32_t word) {
    const uint32_t slot = word >> kOwnerSlotShift;
    DynamicArray<ChannelOwnerSlot>& slots = channelOwnerSlots();
    if (slot == 0 || slot > slots.size() || slots[slot - 1].owner == nullptr) {
        return;
    }
    slots[slot - 1].owner = nullptr;
    slots[slot - 1].frameSlot = -1;
    channelOwnerFreeSlots().pushBack(slot - 1);
}

// Only a source's own ticket leads to a frame slot; a one-shot's ticket is ignored. An out-of-date
// ticket changes nothing.
void setAudioChannelOwnerFrameSlot(uint32_t word, int32_t frameSlot) {
    if ((word & kOwnerAdditionalBit) != 0) {
        return;
    }
    if (ChannelOwnerSlot* entry = channelOwnerEntryOfWord(word)) {
        entry->frameSlot = frameSlot;
    }
}

// The entry holds copies, so that the rolloff callback needs neither the source nor its frame
// slot. After a change of mode or near distance they have to be written again, or the fast path
// goes on with the old values.
void setAudioChannelOwnerRolloff(uint32_t word, int32_t attenuationMode, float nearDistance) {
    if ((word & kOwnerAdditionalBit) != 0) {
        return;
    }
    if (ChannelOwnerSlot* entry = channelOwnerEntryOfWord(word)) {
        entry->attenuationMode = attenuationMode;
        entry->nearDistance = nearDistance;
    }
}

namespace {

// The rolloff of a channel the fast path of sourceAttenuationOfChannel does not answer: another play than
// the record's, a one-shot's or a stopped source's ticket, a mode other than the logarithmic one.
[[gnu::noinline]] float sourceAttenuationOfOtherChannel(const AudioEngineChannel* record,
                                                        AudioEngineChannelHandle handle, float distance) {
    // The engine's record now serves another play than the one asked about, so its user data would
    // name the wrong source. The handle is looked up instead.
    if (record == nullptr || record->handle != handle) {
        return sourceAttenuationCallback(handle, distance);
    }
    const uint32_t word = record->userData;
    const ChannelOwnerSlot* entry =
        word != 0 && (word & kOwnerAdditionalBit) == 0 ? channelOwnerEntryOfWord(word) : nullptr;
    AudioManager* manager = getAudioManager();
    // The second-fastest way: the frame slot has all that the linear and logarithmic modes need.
    // The ticket in the slot is compared because slots can pass to other sources. The curve mode
    // is left to the source.
    if (entry != nullptr && entry->owner != nullptr && entry->frameSlot >= 0 && manager != nullptr) {
        const size_t frameSlot = static_cast<size_t>(entry->frameSlot);
        if (frameSlot < manager->sourceFrames.size()) {
            const AudioSourceFrameSlot& slot = manager->sourceFrames[frameSlot];
            if (slot.ownerWord == word && slot.attenuationMode != kAttenuationCurve) {
                return audioSourceAttenuation(slot.attenuationMode, slot.nearDistance, slot.farDistance,
                                              manager->rolloffScale, slot.source->attenuationCurve, distance);
            }
        }
    }
    // What is left goes to the source: the curve mode, one-shots, and sources without a frame
    // slot. A ticket with no live owner gives 0, which is silence.
    const AudioSourceComponent* source = findSourceOfOwnerWord(word);
    return source != nullptr ? source->computeAttenuation(distance) : 0.0f;
}

} // namespace

float sourceAttenuationOfChannel(const AudioEngineChannel* record, AudioEngineChannelHandle handle,
                                 float distance) {
    // A playing source's own channel in the logarithmic mode, the common case: its ticket has what the gain
    // needs. The rest out of line, so that this path saves no registers.
    if (record != nullptr && record->handle == handle) {
        const uint32_t word = record->userData;
        const ChannelOwnerSlot* entry =
            word != 0 && (word & kOwnerAdditionalBit) == 0 ? channelOwnerEntryOfWord(word) : nullptr;
        // The logarithmic gain needs just the near distance and the manager's scale, both at hand
        // here. The owner test matters because a released entry still matches its last ticket.
        if (entry != nullptr && entry->owner != nullptr && entry->frameSlot >= 0 &&
            entry->attenuationMode == kAttenuationLogarithmic) {
            if (const AudioManager* manager = getAudioManager()) {
                return audioSourceLogarithmicAttenuation(entry->nearDistance, manager->rolloffScale,
                                                         distance);
            }
        }
    }
    return sourceAttenuationOfOtherChannel(record, handle, distance);
}

int32_t audioChannelOwnerFrameSlot(uint32_t word) {
    if (word == 0 || (word & kOwnerAdditionalBit) != 0) {
        return -1;
    }
    const ChannelOwnerSlot* entry = channelOwnerEntryOfWord(word);
    return entry != nullptr && entry->owner != nullptr ? entry->frameSlot : -1;
}

// The flag is tested before the cast, since the same table also holds sources and the untyped
// pointer does not tell them apart.
AdditionalPlayback* findAdditionalOfWord(uint32_t word) {
    if ((word & kOwnerAdditionalBit) == 0) {
        return nullptr;
    }
    return static_cast<AdditionalPlayback*>(channelOwnerOfWord(word));
}

AudioSourceComponent* findSourceOfChannel(AudioEngineChannelHandle handle) {
    uint32_t word = 0;
    if (handle == 0 || AudioEngineChannel::getUserData(handle, &word) != kAudioResultOk) {
        return nullptr;
    }
    return findSourceOfOwnerWord(word);
}

// Accepts both kinds of ticket: a one-shot's leads through its record to the source that started
// it. Null comes back for 0, for out-of-date tickets and for released ones.
AudioSourceComponent* findSourceOfOwnerWord(uint32_t word) {
    if (word == 0) {
        return nullptr;
    }
    if ((word & kOwnerAdditionalBit) != 0) {
        AdditionalPlayback* record = findAdditionalOfWord(word);
        return record != nullptr ? record->source : nullptr;
    }
    return static_cast<AudioSourceComponent*>(channelOwnerOfWord(word));
}

// ---- life cycle ----

AudioSourceComponent::AudioSourceComponent(MemoryLabel label, ObjectCreationMode mode)
    : AudioComponentBase(label, mode), positionalLevelCurve(label), speakerSpreadCurve(label),
      attenuationCurve(label), additionalPlaybacks(kMemLabelAudioComponents) {
    sourceReplaceBySingleKey(positionalLevelCurve, 1.0f);
    sourceReplaceBySingleKey(speakerSpreadCurve, 0.0f);
    if (getAudioManager() != nullptr) {
        applyAllSettings();
    }
}

// Leaves the frame table first, while the source's members are still whole. The tickets are
// released so that a rolloff call or a channel look-up coming later finds no owner instead of a
// deleted source or record.
AudioSourceComponent::~AudioSourceComponent() {
    if (frameTable != nullptr) {
        frameTable->remove(*this);
    }
    releaseChannelGroups();
    scheduleLink.unlinkFromList();
    playLink.unlinkFromList();
    for (AdditionalPlayback* record : additionalPlaybacks) {
        releaseAudioChannelOwnerWord(record->ownerWord);
        VIREO_DELETE(record, kMemLabelAudioComponents);
    }
    additionalPlaybacks.clear();
    if (ownerWord != 0) {
        releaseAudioChannelOwnerWord(ownerWord);
    }
}

// The ticket is made at first use and then kept for the source's whole life, so one source's
// successive plays carry the same one. The destructor gives it back.
uint32_t AudioSourceComponent::ownWord() {
    if (ownerWord == 0) {
        ownerWord = audioChannelOwnerWord(this, false);
    }
    return ownerWord;
}

// Routing comes first for an active entity so that the groups exist when the settings go out. The
// settings also pass through the setters' limits here, which brings loaded values into range.
void AudioSourceComponent::awake(int32_t mode) {
    constexpr int32_t kAwakeFreshPositionBits = 0x1 | 0x4 | 0x8;
    Entity* entity = getEntity();
    const bool entityActive = sourceEntityActive(entity);
    if (entityActive) {
        applyRouting();
    }
    applyAllSettings();
    // The last position is set to the present one so that the first hand-off does not take the way
    // from an old position to here as movement, which would give a false velocity.
    if (entityActive && (mode & kAwakeFreshPositionBits) != 0) {
        setHandedOffPosition(sourceWorldPosition(entity));
    }
    updateActiveState(mode);
}

void AudioSourceComponent::onEnable() {
    if (startOnEnable && isGameRunning() && !isPlaying() && sourceEntityActive(getEntity()) && enabled) {
        play(0.0);
    }
}

void AudioSourceComponent::onDeactivate(int32_t mode) {
    constexpr int32_t kRemovalKeepsGroups = 1;
    AudioComponentBase::onDeactivate(mode);
    if (mode != kRemovalKeepsGroups) {
        releaseChannelGroups();
    }
}

// Goes from the sound outwards: the channels stop, then the filters of the entity release their
// units, and the groups go last, once nothing plays through them. Script filters do not derive
// from the filter base class, so they are found by a look-up of their own.
void AudioSourceComponent::releaseEngineResources() {
    stop(true);
    if (Entity* entity = getEntity()) {
        for (size_t i = 0; i < entity->getComponentCount(); ++i) {
            Component* component = entity->getComponentAt(i);
            if (component == nullptr) {
                continue;
            }
            if (isDerivedFrom(component->getClassId(), AudioFilterBase::kClassId)) {
                static_cast<AudioFilterBase*>(component)->releaseDspUnit();
            } else if (isDerivedFrom(component->getClassId(), ScriptComponent::kClassId)) {
                if (ScriptFilterUnit* record =
                        findScriptFilterUnit(static_cast<ScriptComponent*>(component), false)) {
                    record->releaseUnit();
                }
            }
        }
    }
    releaseChannelGroups();
}

// ---- routing ----

void AudioSourceComponent::releaseChannelGroups() {
    // The array holds the addresses of the two members, so the loop can set them to null after the
    // release. A second call then finds nothing to release, and applyRouting knows that it has to
    // create them again.
    AudioEngineChannelGroup** groups[] = {&sourceGroup, &filterGroup};
    for (AudioEngineChannelGroup** group : groups) {
        if (*group != nullptr) {
            reportAudioFailure("Releasing an audio source's channel group",
                               AudioEngineChannelGroup::release(*group), getInstanceId());
            *group = nullptr;
        }
    }
}

// Can be called at any time and as often as needed: groups are created only if missing, and the
// connections are made anew from the present flags. It does nothing until the manager has its
// system and master group. The setters of the routing flags rely on it to bring their change to
// the engine.
void AudioSourceComponent::applyRouting() {
    AudioManager* manager = getAudioManager();
    if (manager == nullptr || manager->system == nullptr || manager->masterGroup == nullptr) {
        return;
    }
    const int32_t id = getInstanceId();
    if (sourceGroup == nullptr) {
        reportAudioFailure("Creating an audio source's channel group",
                           AudioEngineSystem::createMixGroup(manager->system, kSourceGroupName, &sourceGroup),
                           id);
    }
    if (filterGroup == nullptr) {
        reportAudioFailure("Creating an audio source's filter group",
                           AudioEngineSystem::createMixGroup(manager->system, kFilterGroupName, &filterGroup),
                           id);
    }
    // Two flags choose one of four manager groups. With both false the output is
    // effectsVolumeGroup; with skipListenerFilters alone it is bypassVolumeGroup; with
    // bypassManagerVolume alone it is effectsGroup.
    AudioEngineChannelGroup* output =
        skipListenerFilters ? (bypassManagerVolume ? manager->bypassGroup : manager->bypassVolumeGroup)
                            : (bypassManagerVolume ? manager->effectsGroup : manager->effectsVolumeGroup);
    // Without own filters the source group feeds the output directly and the filter group is left
    // out of the path. Otherwise the sound goes from source group to filter group to output.
    if (skipOwnFilters) {
        reportAudioFailure("Routing an audio source",
                           AudioEngineChannelGroup::attachChild(output, sourceGroup), id);
    } else {
        reportAudioFailure("Routing an audio source",
                           AudioEngineChannelGroup::attachChild(filterGroup, sourceGroup), id);
        reportAudioFailure("Routing an audio source's filters",
                           AudioEngineChannelGroup::attachChild(output, filterGroup), id);
    }
    if (Entity* entity = getEntity()) {
        for (size_t i = 0; i < entity->getComponentCount(); ++i) {
            Component* component = entity->getComponentAt(i);
            if (component != nullptr && isDerivedFrom(component->getClassId(), AudioFilterBase::kClassId)) {
                // The units stay in the filter group and are only switched on or off. A filter
                // without a unit is passed over; none is created for this.
                if (DspUnit* unit = static_cast<AudioFilterBase*>(component)->getDspUnit()) {
                    DspUnit::setRunning(unit, !skipOwnFilters);
                }
            }
        }
    }
    // The sends belong to the channels, not to the groups, so each playing channel has to be told,
    // one-shots included. A new channel gets them on the next routing call, which applyAllSettings
    // makes.
    const AudioReverbSendRecord send = sourceReverbSend(skipReverbZones);
    if (channel != 0) {
        AudioEngineChannel::setReverbSends(channel, &send);
    }
    for (AdditionalPlayback* record : additionalPlaybacks) {
        AudioEngineChannel::setReverbSends(record->channel, &send);
    }
}

bool AudioSourceComponent::collectFilterUnits(DynamicArray<DspUnit*>& out, bool create) {
    Entity* entity = getEntity();
    if (entity == nullptr) {
        return false;
    }
    return collectEntityFilterUnits(entity, out, create);
}

// A unit is first taken out of whatever chain it is in, so calling this again while the source
// plays does not put a filter in twice. Units that do not exist yet are created. The generator's
// unit is skipped because it is the source of the sound, not a filter behind it.
void AudioSourceComponent::attachFilterUnits() {
    if (filterGroup == nullptr) {
        return;
    }
    DynamicArray<DspUnit*> units(kMemLabelTemp);
    collectFilterUnits(units, true);
    for (DspUnit* unit : units) {
        if (unit == generatorDsp) {
            continue;
        }
        reportAudioFailure("Taking a filter out of its chain", DspUnit::remove(unit), getInstanceId());
        reportAudioFailure("Adding a filter to an audio source",
                           AudioEngineChannelGroup::insertUnit(filterGroup, unit, nullptr), getInstanceId());
    }
}

// Asks for the units without creating any, since a unit that does not exist cannot be in a chain.
void AudioSourceComponent::removeFilterUnitsFromChain() {
    DynamicArray<DspUnit*> units(kMemLabelTemp);
    collectFilterUnits(units, false);
    for (DspUnit* unit : units) {
        reportAudioFailure("Taking a filter out of its chain", DspUnit::remove(unit), getInstanceId());
    }
}

// ---- settings ----

void AudioSourceComponent::forEachChannel(void (*apply)(AudioSourceComponent&, AudioEngineChannelHandle,
                                                        AdditionalPlayback*)) {
    if (channel != 0) {
        apply(*this, channel, nullptr);
    }
    for (AdditionalPlayback* record : additionalPlaybacks) {
        apply(*this, record->channel, record);
    }
}

// Sends each field through its own setter, which limits it and passes it to every channel. A new
// channel starts with none of these values, so both play methods call it. The near distance goes
// before the far one, because setFarDistance limits its value by the near one.
void AudioSourceComponent::applyAllSettings() {
    setConeOutsideAngle(coneOutsideAngle);
    setConeInsideAngle(coneInsideAngle);
    setConeOutsideVolume(coneOutsideVolume);
    applyRouting();
    setDopplerAmount(dopplerAmount);
    setPitch(pitch);
    setPriority(priority);
    setNearDistance(nearDistance);
    setFarDistance(farDistance);
    setStereoPan(stereoPan);
    setVolume(volume);
    setLooping(looping);
    setMuted(muted);
    applyChannelMode3D();
}

// Changes the bits under the mask and keeps the rest, which takes a read before the write. Mode
// 1011 with mask 0011 and bits 0101 becomes 1001: the bit outside the mask is ignored. If the mode
// cannot be read, nothing is written.
AudioEngineResult setChannelModeBits(AudioEngineChannelHandle handle, uint32_t mask, uint32_t bits) {
    uint32_t mode = 0;
    const AudioEngineResult result = AudioEngineChannel::getMode(handle, &mode);
    if (result != kAudioResultOk) {
        return result;
    }
    return AudioEngineChannel::setMode(handle, (mode & ~mask) | (bits & mask));
}

AudioEngineResult setSoundModeBits(AudioEngineSound* sound, uint32_t mask, uint32_t bits) {
    uint32_t mode = 0;
    const AudioEngineResult result = AudioEngineSound::getMode(sound, &mode);
    if (result != kAudioResultOk) {
        return result;
    }
    return AudioEngineSound::setMode(sound, (mode & ~mask) | (bits & mask));
}

AudioEngineResult setChannelPositional(AudioEngineChannelHandle handle, bool threeD) {
    // A positional channel keeps the custom attenuation: the engine asks the source for its distance gain.
    return setChannelModeBits(handle, kChannelDimensionBits | kSoundModeAttenuationBits,
                              threeD ? kChannelMode3d | kSoundModeCustomAttenuation : kChannelMode2d);
}

// Sets the own channel from its clip. One-shots are left alone, as they may play other clips, and
// so is a generator's channel, which has no clip and is made positional in playGenerator.
void AudioSourceComponent::applyChannelMode3D() {
    AudioClipAsset* current = getClip();
    if (current != nullptr && channel != 0) {
        setChannelPositional(channel, current->is3D);
    }
}

void AudioSourceComponent::setVolume(float value) {
    volume = std::clamp(value, 0.0f, 1.0f);
    forEachChannel(
        [](AudioSourceComponent& self, AudioEngineChannelHandle handle, AdditionalPlayback* record) {
            // A one-shot has its own scale on top of the source's volume: scale 0.5 at volume 0.6
            // plays at 0.3. The product is made anew each time, so later volume changes keep the
            // proportion.
            AudioEngineChannel::setVolume(handle, record != nullptr ? record->volumeScale * self.volume
                                                                    : self.volume);
        });
}

// A value that is not finite is reported and the old pitch stays. For a movie clip the pitch is
// also held to 0 or more. Without a clip the value is stored but not sent, so a generator's
// channel does not change.
void AudioSourceComponent::setPitch(float value) {
    if (!std::isfinite(value)) {
        VIREO_REPORT("An audio source's pitch must be a finite number", kDiagnosticError, getInstanceId());
        return;
    }
    AudioClipAsset* current = getClip();
    if (current != nullptr && current->movie != nullptr) {
        value = std::clamp(value, 0.0f, kMaxPitch);
    }
    pitch = value;
    if (current == nullptr) {
        return;
    }
    forEachChannel([](AudioSourceComponent& self, AudioEngineChannelHandle handle, AdditionalPlayback*) {
        AudioEngineSound* playing = nullptr;
        float frequency = 0.0f;
        if (AudioEngineChannel::getCurrentSound(handle, &playing) == kAudioResultOk &&
            AudioEngineSound::getPlaybackDefaults(playing, &frequency, nullptr, nullptr, nullptr) ==
                kAudioResultOk) {
            // The frequency is worked out from the sound's own rate, not from the channel's
            // present one, so repeated calls do not pile up: 44100 at pitch 1.5 is 66150 each
            // time. Each channel is asked for its sound because one-shots may play clips with
            // other rates.
            AudioEngineChannel::setFrequency(handle, frequency * self.pitch);
        }
    });
}

void AudioSourceComponent::setStereoPan(float value) {
    stereoPan = std::clamp(value, kSourceMinPan, 1.0f);
    forEachChannel([](AudioSourceComponent& self, AudioEngineChannelHandle handle, AdditionalPlayback*) {
        AudioEngineChannel::setPan(handle, self.stereoPan);
    });
}

void AudioSourceComponent::setPriority(int32_t value) {
    priority = std::clamp(value, 0, 255);
    forEachChannel([](AudioSourceComponent& self, AudioEngineChannelHandle handle, AdditionalPlayback*) {
        AudioEngineChannel::setPriority(handle, self.priority);
    });
}

void AudioSourceComponent::setDopplerAmount(float value) {
    dopplerAmount = std::clamp(value, 0.0f, kMaxDopplerAmount);
    forEachChannel([](AudioSourceComponent& self, AudioEngineChannelHandle handle, AdditionalPlayback*) {
        AudioEngineChannel::setDopplerAmount(handle, self.dopplerAmount);
    });
}

// The comparison also turns a negative zero or small negative value into a usable 0. Both
// distances go to the engine in one call, and the far one is sent as it stands. The frame slot is
// refreshed because it has its own copy of the distances.
void AudioSourceComponent::setNearDistance(float value) {
    nearDistance = value < 0.0f ? 0.0f : value;
    refreshFrameSlot();
    forEachChannel([](AudioSourceComponent& self, AudioEngineChannelHandle handle, AdditionalPlayback*) {
        AudioEngineChannel::setDistanceRange(handle, self.nearDistance, self.farDistance);
    });
}

void AudioSourceComponent::setFarDistance(float value) {
    // The far distance is raised to the near one at least: with near 10, a value of 4 is stored as
    // 10. The range can then be zero, which audioSourceAttenuation answers with full gain.
    farDistance = value < nearDistance ? nearDistance : value;
    refreshFrameSlot();
    forEachChannel([](AudioSourceComponent& self, AudioEngineChannelHandle handle, AdditionalPlayback*) {
        AudioEngineChannel::setDistanceRange(handle, self.nearDistance, self.farDistance);
    });
}

namespace {
// The engine takes the three cone values together, so the three setters share this function and
// each sends the other two again unchanged.
void sourceApplyCone(AudioSourceComponent& self, AudioEngineChannelHandle handle, AdditionalPlayback*) {
    AudioEngineChannel::setConeShape(handle, self.coneInsideAngle, self.coneOutsideAngle,
                                     self.coneOutsideVolume);
}
} // namespace

void AudioSourceComponent::setConeInsideAngle(float value) {
    coneInsideAngle = value;
    forEachChannel(sourceApplyCone);
}

void AudioSourceComponent::setConeOutsideAngle(float value) {
    coneOutsideAngle = value;
    forEachChannel(sourceApplyCone);
}

void AudioSourceComponent::setConeOutsideVolume(float value) {
    coneOutsideVolume = std::clamp(value, 0.0f, 1.0f);
    forEachChannel(sourceApplyCone);
}

void AudioSourceComponent::setLooping(bool value) {
    looping = value;
    forEachChannel(
        [](AudioSourceComponent& self, AudioEngineChannelHandle handle, AdditionalPlayback* record) {
            // One-shots never loop.
            setChannelModeBits(handle, kChannelLoopBits,
                               record == nullptr && self.looping ? kChannelModeLoopOn : kChannelModeLoopOff);
        });
}

void AudioSourceComponent::setMuted(bool value) {
    muted = value;
    forEachChannel([](AudioSourceComponent& self, AudioEngineChannelHandle handle, AdditionalPlayback*) {
        AudioEngineChannel::setMute(handle, self.muted);
    });
}

void AudioSourceComponent::setSkipOwnFilters(bool value) {
    skipOwnFilters = value;
    applyRouting();
}

void AudioSourceComponent::setSkipListenerFilters(bool value) {
    skipListenerFilters = value;
    applyRouting();
}

void AudioSourceComponent::setSkipReverbZones(bool value) {
    skipReverbZones = value;
    applyRouting();
}

void AudioSourceComponent::setBypassManagerVolume(bool value) {
    // Routing is made anew only on a real change.
    if (value == bypassManagerVolume) {
        return;
    }
    bypassManagerVolume = value;
    applyRouting();
}

// Replaces a curve set earlier by a constant, so from then on the level no longer depends on the
// distance. The new value reaches the engine with the next hand-off, not at once.
void AudioSourceComponent::setPositionalLevel(float value) {
    sourceReplaceBySingleKey(positionalLevelCurve, std::clamp(value, 0.0f, 1.0f));
    refreshFrameSlot();
}

void AudioSourceComponent::setSpeakerSpread(float degrees) {
    const float clamped = std::clamp(degrees, 0.0f, kFullSpreadDegrees);
    // The curve stores a fraction, not degrees. readHandOffValues multiplies by the same scale, so
    // the two must stay matched for the angle to come out as it was given.
    sourceReplaceBySingleKey(speakerSpreadCurve, static_cast<float>(clamped / kSourceSpreadScale));
    refreshFrameSlot();
}

void AudioSourceComponent::setPositionalLevelCurve(const KeyframeCurve& curve) {
    sourceCopyCurve(positionalLevelCurve, curve);
    refreshFrameSlot();
}

void AudioSourceComponent::setSpeakerSpreadCurve(const KeyframeCurve& curve) {
    sourceCopyCurve(speakerSpreadCurve, curve);
    refreshFrameSlot();
}

void AudioSourceComponent::setAttenuationMode(int32_t value) {
    attenuationMode = value;
    refreshFrameSlot();
}

void AudioSourceComponent::setUpdateMode(int32_t value) {
    updateMode = value;
    refreshFrameSlot();
}

// The reference is resolved and its class checked on each call, so an object that is gone or of
// another class reads as no clip. Callers keep the result in a local for the length of one
// operation.
AudioClipAsset* AudioSourceComponent::getClip() {
    Object* object = clip.get();
    if (object == nullptr || !isDerivedFrom(object->getClassId(), AudioClipAsset::kClassId)) {
        return nullptr;
    }
    return static_cast<AudioClipAsset*>(object);
}

// Setting the clip that is already there leaves the sound playing. A real change stops the channel
// and the one-shots before the reference is replaced, so what plays belongs to the old clip until
// it ends.
void AudioSourceComponent::setClip(AudioClipAsset* value) {
    const int32_t id = value != nullptr ? value->getInstanceId() : 0;
    if (id == clip.getInstanceId()) {
        return;
    }
    stop(true);
    clip.setObject(value);
    refreshFrameSlot();
}

// ---- playback ----

bool AudioSourceComponent::isPlaying() {
    if (channel == 0) {
        return false;
    }
    uint8_t channelPaused = 0;
    // The pause query also serves as a test of the handle: if the voice has ended or was stolen,
    // the call fails and the source counts as not playing.
    if (AudioEngineChannel::getPaused(channel, &channelPaused) != kAudioResultOk) {
        return false;
    }
    // A source the game did not pause itself counts as playing even when its channel is held by
    // the manager's pause. After an own pause the answer follows the channel's real state.
    if (!ownPause) {
        return true;
    }
    uint8_t playing = 0;
    return AudioEngineChannel::isPlaying(channel, &playing) == kAudioResultOk && playing != 0 &&
           channelPaused == 0;
}

// The flag marks this as the source's own pause, which isPlaying tells apart from a pause of the
// whole manager. The channel is kept, so the next play resumes it.
void AudioSourceComponent::pause() {
    ownPause = true;
    AudioEngineChannel::setPaused(channel, true);
}

// Either resumes a paused channel or starts a new one. A new channel gets its group, filters,
// ticket, settings and placement first, then its start position and schedule, and the pause state
// last, so that nothing is heard before all of these are in place.
void AudioSourceComponent::play(double delay) {
    AudioManager* manager = getAudioManager();
    if (manager == nullptr || manager->disableAudio) {
        return;
    }
    Entity* entity = getEntity();
    if (!enabled || !sourceEntityActive(entity)) {
        VIREO_REPORT("An audio source that is disabled or whose entity is inactive cannot play",
                     kDiagnosticWarning, getInstanceId());
        return;
    }
    applyRouting();
    AudioClipAsset* current = getClip();
    // A clip that is not ready ends the call before the present sound is touched. The request is
    // not kept, so the caller has to call play again.
    if (current != nullptr && !current->pollReady()) {
        return;
    }
    const bool heldByPause = manager->paused && !playsDuringPause;
    if (channel != 0) {
        AudioEngineChannel::assignGroup(channel, sourceGroup);
        uint8_t channelPaused = 0;
        if (AudioEngineChannel::getPaused(channel, &channelPaused) == kAudioResultOk && channelPaused != 0) {
            // A resume: the same channel goes on from where it stood.
            applyAllSettings();
            ownPause = false;
            AudioEngineChannel::setPaused(channel, heldByPause);
            applyChannelMode3D();
            manager->addSource(this, heldByPause);
            return;
        }
        // The channel exists and is not paused, so this is a restart: the old sound ends and
        // one-shots go on.
        stop(false);
    }
    if (current != nullptr) {
        channel = current->createChannel(this);
    } else {
        playGenerator();
    }
    if (channel == 0) {
        return;
    }
    AudioEngineChannel::assignGroup(channel, sourceGroup);
    attachFilterUnits();
    // The ticket lets the rolloff callback and findSourceOfChannel get from the engine's channel
    // back to this source.
    AudioEngineChannel::setUserData(channel, ownWord());
    applyAllSettings();
    // The last position is still that of the previous hand-off here. This call sends the new
    // channel's placement and then stores it.
    updateChannel3D(channel, nullptr);
    if (current != nullptr && current->movie != nullptr) {
        current->movie->setChannel(channel);
    }
    // startSample holds the position set by setTime or setTimeSamples, also while nothing was
    // playing. The clip's first sample is used if neither was called.
    AudioEngineChannel::seek(channel, startSample, kPositionUnitSamples);
    manager->scheduleSource(this, delay);
    ownPause = false;
    AudioEngineChannel::setPaused(channel, heldByPause);
    manager->addSource(this, heldByPause);
}

// Plays a script filter as the source of sound when there is no clip. Only the first filter unit
// is looked at. It relies on play having checked the manager, and leaves the channel at 0 when
// nothing could be started.
void AudioSourceComponent::playGenerator() {
    AudioManager* manager = getAudioManager();
    DynamicArray<DspUnit*> units(kMemLabelTemp);
    if (!collectFilterUnits(units, true) || units.empty()) {
        return;
    }
    ScriptFilterUnit* record = scriptFilterOfUnit(units[0]);
    if (record == nullptr) {
        Entity* entity = getEntity();
        String message;
        formatString(message,
                     "The audio source on '%s' has no clip and its first filter is not a script filter",
                     entity != nullptr ? entity->getName() : kMissingEntityName);
        VIREO_REPORT(message.c_str(), kDiagnosticWarning, getInstanceId());
        return;
    }
    // The link goes both ways: the filter's record knows its source and the source keeps the unit.
    // stop and onChannelEnded undo both ends together.
    record->generatorSource = this;
    generatorDsp = units[0];
    // The unit has to leave its chain because it is now played as a channel of its own.
    // attachFilterUnits, which follows in play, passes it over by comparing with generatorDsp.
    reportAudioFailure("Taking a script filter out of its chain", DspUnit::remove(generatorDsp),
                       getInstanceId());
    AudioEngineChannelHandle handle = 0;
    const AudioEngineResult result =
        AudioEngineSystem::launchUnit(manager->system, -1, generatorDsp, true, &handle);
    reportAudioFailure("Playing a script filter", result, getInstanceId());
    channel = result == kAudioResultOk ? handle : 0;
    if (channel != 0) {
        reportAudioFailure("Making a script filter's channel positional", setChannelPositional(channel, true),
                           getInstanceId());
    }
}

// Starts a sound beside the own channel, which goes on undisturbed. Each one-shot has a record
// that lives until its channel ends or the source stops with its one-shots.
void AudioSourceComponent::playAdditional(AudioClipAsset* oneShotClip, float volumeScale) {
    AudioManager* manager = getAudioManager();
    if (manager == nullptr || manager->disableAudio || oneShotClip == nullptr) {
        return;
    }
    Entity* entity = getEntity();
    if (!enabled || !sourceEntityActive(entity)) {
        VIREO_REPORT("An audio source that is disabled or whose entity is inactive cannot play a one-shot",
                     kDiagnosticWarning, getInstanceId());
        return;
    }
    applyRouting();
    // The record is allocated by itself because the ticket stores its address, which must not
    // change when the list of one-shots grows.
    auto* record = VIREO_NEW(AdditionalPlayback, kMemLabelAudioComponents);
    record->channel = oneShotClip->createChannel(this);
    attachFilterUnits();
    record->ownerWord = audioChannelOwnerWord(record, true);
    AudioEngineChannel::setUserData(record->channel, record->ownerWord);
    record->clip = oneShotClip;
    record->volumeScale = volumeScale;
    record->source = this;
    // No channel could be had: the ticket goes back before the record is deleted, and the record
    // was not yet in the list, so nothing else refers to it.
    if (record->channel == 0) {
        releaseAudioChannelOwnerWord(record->ownerWord);
        VIREO_DELETE(record, kMemLabelAudioComponents);
        return;
    }
    if (sourceGroup != nullptr) {
        AudioEngineChannel::assignGroup(record->channel, sourceGroup);
    }
    const Vector3 position = sourceWorldPosition(entity);
    AudioEngineChannel::setPlacement(record->channel, &position.x, nullptr);
    // The record must be in the list before applyAllSettings, which reaches channels through
    // forEachChannel. Otherwise the new channel would miss volume, pitch and the reverb sends.
    additionalPlaybacks.pushBack(record);
    applyAllSettings();
    const bool heldByPause = manager->paused && !playsDuringPause;
    AudioEngineChannel::setPaused(record->channel, heldByPause);
    manager->addSource(this, heldByPause);
}

// Ends one one-shot completely. The ticket is released before the record is deleted, so that it
// cannot lead to freed memory. Later records move down by one, so a caller going through the list
// has to stop after this or work from the end.
void AudioSourceComponent::freeAdditional(size_t index) {
    AdditionalPlayback* record = additionalPlaybacks[index];
    AudioEngineChannel::stop(record->channel);
    releaseAudioChannelOwnerWord(record->ownerWord);
    VIREO_DELETE(record, kMemLabelAudioComponents);
    additionalPlaybacks.erase(index);
    refreshFrameSlot();
}

// Ends the own channel and, if asked, the one-shots. Both schedule flags are cleared because they
// belong to the channel that ends, and shiftScheduledClocks must not apply them to a later one.
void AudioSourceComponent::stop(bool includeAdditional) {
    startClockSet = false;
    endClockSet = false;
    if (channel != 0) {
        AudioEngineChannel::stop(channel);
    }
    channel = 0;
    if (includeAdditional) {
        // Working from the end means that no record has to be moved, and the index stays valid as
        // the list shrinks.
        while (!additionalPlaybacks.empty()) {
            freeAdditional(additionalPlaybacks.size() - 1);
        }
    }
    if (generatorDsp != nullptr) {
        DspUnit::remove(generatorDsp);
        if (ScriptFilterUnit* record = scriptFilterOfUnit(generatorDsp)) {
            record->generatorSource = nullptr;
        }
        generatorDsp = nullptr;
    }
    // One-shots that go on still need the filters in the chain and the source in the manager's
    // list, so both are kept. They are removed when the last one-shot ends, in onChannelEnded.
    if (!additionalPlaybacks.empty()) {
        refreshFrameSlot();
        return;
    }
    removeFilterUnitsFromChain();
    if (AudioManager* manager = getAudioManager()) {
        manager->removeSource(this);
    }
}

// Handles the end of either kind of channel. The schedule flags and the generator are cleared only
// for the own channel. For a one-shot the record is searched by its handle, and an unknown handle
// frees nothing.
void AudioSourceComponent::onChannelEnded(AudioEngineChannelHandle ended) {
    if (ended == channel) {
        startClockSet = false;
        endClockSet = false;
        AudioEngineChannel::stop(ended);
        channel = 0;
        if (generatorDsp != nullptr) {
            DspUnit::remove(generatorDsp);
            if (ScriptFilterUnit* record = scriptFilterOfUnit(generatorDsp)) {
                record->generatorSource = nullptr;
            }
            generatorDsp = nullptr;
        }
    } else {
        for (size_t i = 0; i < additionalPlaybacks.size(); ++i) {
            if (additionalPlaybacks[i]->channel == ended) {
                freeAdditional(i);
                break;
            }
        }
    }
    // Only when the last sound is gone are the filters taken out of the chain and the source out
    // of the manager's list. A one-shot that outlasts the own channel keeps both.
    if (channel == 0 && additionalPlaybacks.empty()) {
        removeFilterUnitsFromChain();
        if (AudioManager* manager = getAudioManager()) {
            manager->removeSource(this);
        }
    }
    refreshFrameSlot();
}

void AudioSourceComponent::setStartClockTime(double seconds) {
    AudioManager* manager = getAudioManager();
    if (channel == 0 || manager == nullptr) {
        return;
    }
    startClockSet = true;
    // The clock counts output samples. At 48000 per second, 2.5 seconds are 120000 samples; with a
    // paused total of 1000 the result is 121000.
    const uint64_t clock = manager->pausedSampleTotal +
                           static_cast<uint64_t>(static_cast<double>(manager->getOutputRate()) * seconds);
    // The engine takes the 64-bit clock as two halves: 0x100000005 goes over as high 1 and low 5.
    AudioEngineChannel::setSchedule(channel, kChannelDelayStart, static_cast<uint32_t>(clock >> 32),
                                    static_cast<uint32_t>(clock));
}

void AudioSourceComponent::setEndClockTime(double seconds) {
    AudioManager* manager = getAudioManager();
    if (channel == 0 || manager == nullptr) {
        return;
    }
    endClockSet = true;
    // The same sum as for the start, so that a start and an end given in seconds lie on one clock
    // and their difference is the length played.
    const uint64_t clock = manager->pausedSampleTotal +
                           static_cast<uint64_t>(static_cast<double>(manager->getOutputRate()) * seconds);
    AudioEngineChannel::setSchedule(channel, kChannelDelayEnd, static_cast<uint32_t>(clock >> 32),
                                    static_cast<uint32_t>(clock));
}

// Moves only the clocks that were set for this channel; the flags tell which. An unset one would
// otherwise get a time from the shift and take effect.
void AudioSourceComponent::shiftScheduledClocks(uint64_t delta) {
    if (channel == 0) {
        return;
    }
    const int32_t kinds[] = {kChannelDelayStart, kChannelDelayEnd};
    const bool set[] = {startClockSet, endClockSet};
    for (int i = 0; i < 2; ++i) {
        if (!set[i]) {
            continue;
        }
        uint32_t high = 0;
        uint32_t low = 0;
        AudioEngineChannel::getSchedule(channel, kinds[i], &high, &low);
        // The halves are joined before the addition so that a carry is not lost: low 0xFFFFFFFF
        // plus 1 gives high 1 more and low 0.
        const uint64_t clock = ((static_cast<uint64_t>(high) << 32) | low) + delta;
        AudioEngineChannel::setSchedule(channel, kinds[i], static_cast<uint32_t>(clock >> 32),
                                        static_cast<uint32_t>(clock));
    }
}

void AudioSourceComponent::pauseAdditional() {
    for (AdditionalPlayback* record : additionalPlaybacks) {
        AudioEngineChannel::setPaused(record->channel, true);
    }
}

// While the manager is paused the one-shots stay held, unless the source plays during a pause. The
// own channel is not touched.
void AudioSourceComponent::resumeAdditional() {
    AudioManager* manager = getAudioManager();
    const bool held = manager != nullptr && manager->paused && !playsDuringPause;
    for (AdditionalPlayback* record : additionalPlaybacks) {
        AudioEngineChannel::setPaused(record->channel, held);
    }
}

// ---- time and data ----

float AudioSourceComponent::getTime() {
    if (channel != 0) {
        uint32_t milliseconds = 0;
        AudioEngineChannel::tell(channel, &milliseconds, kPositionUnitMilliseconds);
        return static_cast<float>(milliseconds) / 1000.0f;
    }
    AudioClipAsset* current = getClip();
    if (current == nullptr || current->frequency == 0) {
        return 0.0f;
    }
    return static_cast<float>(startSample) / static_cast<float>(static_cast<uint32_t>(current->frequency));
}

// Moves the playing channel and also stores the position for the next play. The stored value is in
// samples: 2 seconds at 44100 give 88200. Without a clip there is no rate to convert with, so the
// start goes back to 0.
void AudioSourceComponent::setTime(float seconds) {
    if (channel != 0) {
        AudioEngineChannel::seek(channel, static_cast<uint32_t>(seconds * 1000.0f),
                                 kPositionUnitMilliseconds);
    }
    AudioClipAsset* current = getClip();
    startSample =
        current != nullptr ? static_cast<uint32_t>(seconds * static_cast<float>(current->frequency)) : 0u;
}

uint32_t AudioSourceComponent::getTimeSamples() {
    if (channel != 0) {
        uint32_t samples = 0;
        AudioEngineChannel::tell(channel, &samples, kPositionUnitSamples);
        return samples;
    }
    return startSample;
}

// Stores the position even while playing, so a later play of a new channel starts here again, not
// at the beginning.
void AudioSourceComponent::setTimeSamples(uint32_t samples) {
    if (channel != 0) {
        AudioEngineChannel::seek(channel, samples, kPositionUnitSamples);
    }
    startSample = samples;
}

int32_t AudioSourceComponent::readOutputSamples(float* out, int32_t count, int32_t channelOffset) {
    // Without a channel the caller's buffer is left as it was, and the returned 0 tells that
    // nothing was written.
    if (channel == 0) {
        return 0;
    }
    return AudioEngineChannel::getOutputData(channel, out, count, channelOffset);
}

int32_t AudioSourceComponent::readSpectrum(float* out, int32_t count, int32_t channelOffset, int32_t window) {
    if (channel == 0) {
        return 0;
    }
    return AudioEngineChannel::analyseSpectrum(channel, out, count, channelOffset, window);
}

// ---- consistency ----

void AudioSourceComponent::validateSettings() {
    volume = std::clamp(volume, 0.0f, 1.0f);
    priority = std::clamp(priority, 0, 255);
    pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
    dopplerAmount = std::clamp(dopplerAmount, 0.0f, kMaxDopplerAmount);
    nearDistance = nearDistance < 0.0f ? 0.0f : nearDistance;
    // Keeps the far distance a gap above the near one, where setFarDistance allows them to be
    // equal. The linear mode then has a range to divide by.
    const float farMinimum = static_cast<float>(nearDistance + kDistanceGap);
    farDistance = farDistance < farMinimum ? farMinimum : farDistance;
    if (attenuationCurve.keyCount() == 0) {
        // The default is a fall from full gain at the source to silence at the far distance, as
        // times are fractions of that distance.
        attenuationCurve.addKey(Keyframe(0.0f, 1.0f));
        attenuationCurve.addKey(Keyframe(1.0f, 0.0f));
    }
    if (positionalLevelCurve.keyCount() == 0) {
        sourceReplaceBySingleKey(positionalLevelCurve, 1.0f);
    }
    if (speakerSpreadCurve.keyCount() == 0) {
        sourceReplaceBySingleKey(speakerSpreadCurve, 0.0f);
    }
    KeyframeCurve* curves[] = {&attenuationCurve, &positionalLevelCurve, &speakerSpreadCurve};
    for (KeyframeCurve* curve : curves) {
        // Only a single key is limited, since it is the constant value of the whole curve. Curves
        // with more keys keep their values, and what is read from the attenuation curve is clamped
        // later.
        if (curve->keyCount() == 1) {
            curve->keys[0].value = std::clamp(curve->keys[0].value, 0.0f, 1.0f);
            curve->invalidateCache();
        }
    }
    refreshFrameSlot();
}

void AudioSourceComponent::reset() {
    pitch = 1.0f;
    attenuationMode = kAttenuationLogarithmic;
    volume = 1.0f;
    looping = muted = skipOwnFilters = skipListenerFilters = skipReverbZones = playsDuringPause = false;
    stereoPan = 0.0f;
    priority = 128;
    startOnEnable = true;
    dopplerAmount = 1.0f;
    nearDistance = 1.0f;
    farDistance = kDefaultFarDistance;
    coneInsideAngle = coneOutsideAngle = kFullSpreadDegrees;
    coneOutsideVolume = 1.0f;
    attenuationCurve.keys.clear();
    positionalLevelCurve.keys.clear();
    speakerSpreadCurve.keys.clear();
    // Only this cache is cleared here: validateSettings adds keys to the emptied attenuation
    // curve, while it fills the other two through sourceReplaceBySingleKey, which clears their
    // caches itself.
    attenuationCurve.invalidateCache();
    validateSettings();
}

// ---- stored form ----

template <typename Kind> void AudioSourceComponent::transfer(Kind& kind) {
    AudioComponentBase::transfer(kind);
    kind.setVersion(kTransferVersion);
    int32_t storedVersion = kTransferVersion;
    // Only the converting reader meets data of other versions, so the other kinds take the current
    // version and their old-data branches do nothing.
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        storedVersion = kind.isVersion(1) ? 1 : kind.isVersion(2) ? 2 : kTransferVersion;
    }
    transferObjectReferenceField(kind, clip, "clip", kSourceClipTypeName);
    kind.transfer(startOnEnable, "playOnEnable", kAudioEditorNodeFlag);
    kind.align();
    kind.transfer(volume, "volume");
    kind.transfer(pitch, "pitch");
    if (storedVersion == 1) {
        if constexpr (std::is_same_v<Kind, ConvertingReader>) {
            float minVolume = 0.0f;
            float maxVolume = 1.0f;
            float rolloffFactor = 1.0f;
            kind.transfer(minVolume, "minVolume");
            kind.transfer(maxVolume, "maxVolume");
            kind.transfer(rolloffFactor, "rolloffFactor");
            kind.transfer(looping, "loop");
            // The volume was read above, as the conversion works it into the keys. The far
            // distance is not part of version 1 data, so the one the source has now is used.
            convertLegacyRolloff(rolloffFactor, minVolume, maxVolume);
            attenuationMode = kAttenuationCurve;
        }
        // Version 1 data ends here. The fields below keep the values they had before the read.
        return;
    }
    kind.transfer(looping, "loop");
    kind.transfer(muted, "mute");
    kind.align();
    kind.transfer(priority, "priority");
    kind.transfer(dopplerAmount, "dopplerLevel");
    kind.transfer(nearDistance, "minDistance");
    kind.transfer(farDistance, "maxDistance");
    kind.transfer(stereoPan, "pan");
    kind.transfer(attenuationMode, "rolloffMode");
    kind.transfer(skipOwnFilters, "bypassEffects");
    kind.transfer(skipListenerFilters, "bypassListenerEffects");
    kind.transfer(skipReverbZones, "bypassReverbZones");
    kind.align();
    transferKeyframeCurveField(kind, attenuationCurve, "rolloffCurve");
    transferKeyframeCurveField(kind, positionalLevelCurve, "panLevelCurve");
    transferKeyframeCurveField(kind, speakerSpreadCurve, "spreadCurve");
    if (storedVersion == 2 && farDistance > 0.0f) {
        // Older data kept the curves' times in distance units; they are fractions of the far distance now.
        const float factor = 1.0f / farDistance;
        sourceRescaleCurve(attenuationCurve, factor);
        sourceRescaleCurve(positionalLevelCurve, factor);
        sourceRescaleCurve(speakerSpreadCurve, factor);
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(AudioSourceComponent, AudioSourceComponent::kClassName);

// ---- registration ----

namespace {

Object* createAudioSourceObject(MemoryLabel label, ObjectCreationMode mode) {
    // The label is given twice: the first is for the allocation, the second goes to the
    // constructor for the memory of its curves.
    return VIREO_NEW(AudioSourceComponent, label, label, mode);
}

// A filter added to the entity joins the chain, and a low-pass one may follow the distance from now on.
int sourceComponentAdded(Object* component, int, MessageData*) {
    auto* source = static_cast<AudioSourceComponent*>(component);
    // Units already in the chain are taken out and put in again, so the whole chain is rebuilt and
    // not just the new filter added.
    source->attachFilterUnits();
    source->refreshFrameSlot();
    return 0;
}

// The entity moved, turned or changed its parent: the frame state takes the new world values.
int sourceTransformChanged(Object* component, int, MessageData*) {
    static_cast<AudioSourceComponent*>(component)->onTransformChanged();
    return 0;
}

} // namespace

void registerAudioSourceClass() {
    // The base class must be registered before a class that names it as its parent. The check
    // avoids doing so again when another audio component was registered first.
    if (findClassRecord(AudioComponentBase::kClassId) == nullptr) {
        registerAudioComponentBaseClass();
    }
    addClassRecord(AudioSourceComponent::kClassId, AudioComponentBase::kClassId,
                   AudioSourceComponent::kClassName, static_cast<int32_t>(sizeof(AudioSourceComponent)),
                   createAudioSourceObject, false);
}

// Ties the two messages to the functions above. Without the transform message a source in the
// frame table would keep its old placement, and without the other a filter added during play would
// stay out of the chain until the next play.
void registerAudioSourceMessageHandler() {
    registerMessageHandler(AudioSourceComponent::kClassId, kComponentAddedMessage, sourceComponentAdded,
                           Component::kClassId);
    registerMessageHandler(AudioSourceComponent::kClassId, kTransformChangedMessage, sourceTransformChanged,
                           kMessageParameterValueKindBase);
}

} // namespace vireo

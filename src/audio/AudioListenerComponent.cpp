/*
 * Places the engine's listener where an entity stands and moves that entity's filter units into
 * the manager's effects group. Enabling stores a starting position, links the component into the
 * manager's list and builds the filter chain. From then on the manager's frame and fixed-step
 * passes both call in, and the update mode, decided once, lets one of them send position, velocity
 * and directions. Disabling and destruction take the component out of the list again.
 */
#include "audio/AudioListenerComponent.h"

#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/DspUnit.h"
#include "audio/AudioFilterBase.h"
#include "audio/AudioManager.h"
#include "audio/AudioSpatial.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

namespace vireo {

namespace {

constexpr int32_t kListenerIndex = 0;

Transform* listenerTransform(Component& component) {
    Entity* entity = component.getEntity();
    return entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
}

} // namespace

AudioListenerComponent::AudioListenerComponent(MemoryLabel label, ObjectCreationMode mode)
    : AudioComponentBase(label, mode) {}

// The list node is part of this object, so it must leave the manager's list before the memory
// goes. The second unlink covers the case where the manager is already gone; otherwise it meets a
// node that is in no list.
AudioListenerComponent::~AudioListenerComponent() {
    if (AudioManager* manager = getAudioManager()) {
        manager->removeListener(this);
    }
    managerLink.unlinkFromList();
}

void AudioListenerComponent::onEnable() {
    // Without this the first velocity would span the whole way from the origin, or from where the
    // listener was last disabled, within a single step.
    if (Transform* transform = listenerTransform(*this)) {
        lastPosition = transform->getWorldPosition();
    }
    if (AudioManager* manager = getAudioManager()) {
        manager->addListener(this);
    }
    applyFilterChain();
}

void AudioListenerComponent::onDisable() {
    if (AudioManager* manager = getAudioManager()) {
        manager->removeListener(this);
    }
}

void AudioListenerComponent::decideUpdateMode() {
    // The walk up the entity's parents is done once and its answer kept. Without a manager the
    // mode stays undecided and the next pass asks again.
    if (updateMode != kAudioUpdateModeUndecided) {
        return;
    }
    if (AudioManager* manager = getAudioManager()) {
        updateMode = manager->getListenerUpdateMode(getEntity());
    }
}

void AudioListenerComponent::frameUpdate() {
    decideUpdateMode();
    if (updateMode == kAudioUpdateModeFrame) {
        updateVelocity();
    }
}

void AudioListenerComponent::fixedStepUpdate() {
    decideUpdateMode();
    if (updateMode == kAudioUpdateModeFixedStep) {
        updateVelocity();
    }
}

void AudioListenerComponent::updateVelocity() {
    Transform* transform = listenerTransform(*this);
    AudioManager* manager = getAudioManager();
    if (transform == nullptr) {
        return;
    }
    Vector3 position;
    Quaternion rotation;
    transform->getWorldPositionAndRotation(position, rotation);
    const TimeManager* time = getTimeManager();
    // Without a time manager the velocity is zero, while position and directions still go out. A
    // move of 0.5 along x with an inverse delta of 50 gives a velocity of 25.
    const float inverseDelta = time != nullptr ? time->getInverseDeltaTime() : 0.0f;
    const Vector3 velocity = (position - lastPosition) * inverseDelta;
    const Vector3 forward =
        audioNormalizeSafe(audioRotate(rotation, Vector3{0.0f, 0.0f, 1.0f}), kListenerForwardFallback);
    const Vector3 up =
        audioNormalizeSafe(audioRotate(rotation, Vector3{0.0f, 1.0f, 0.0f}), kListenerUpFallback);
    if (manager != nullptr && manager->system != nullptr) {
        AudioEngineSystem::setListenerPlacement(manager->system, kListenerIndex, &position.x, &velocity.x,
                                                &forward.x, &up.x);
    }
    // Stored even when no engine took the placement, so that the first velocity after the engine
    // returns covers one step only.
    lastPosition = position;
}

// May be called repeatedly: each unit is taken out of its present chain before it is inserted, so
// a repeat moves units instead of doubling them. A failure is reported and the loop goes on with
// the next unit.
void AudioListenerComponent::applyFilterChain() {
    AudioManager* manager = getAudioManager();
    Entity* entity = getEntity();
    if (manager == nullptr || manager->effectsGroup == nullptr || entity == nullptr) {
        return;
    }
    DynamicArray<DspUnit*> units(kMemLabelTemp);
    collectEntityFilterUnits(entity, units, true);
    for (DspUnit* unit : units) {
        reportAudioFailure("Taking a listener filter out of its chain", DspUnit::remove(unit),
                           getInstanceId());
        reportAudioFailure("Adding a listener filter to the effects group",
                           AudioEngineChannelGroup::insertUnit(manager->effectsGroup, unit, nullptr),
                           getInstanceId());
    }
}

// The manager calls this while it closes the engine, before it releases the effects group the
// units sit in. The class check is what makes the downcast valid.
void AudioListenerComponent::releaseFilterUnits() {
    Entity* entity = getEntity();
    if (entity == nullptr) {
        return;
    }
    for (size_t i = 0; i < entity->getComponentCount(); ++i) {
        Component* component = entity->getComponentAt(i);
        if (component != nullptr && isDerivedFrom(component->getClassId(), AudioFilterBase::kClassId)) {
            static_cast<AudioFilterBase*>(component)->releaseDspUnit();
        }
    }
}

// The listener stores only the enabled switch of its base.
template <typename Kind> void AudioListenerComponent::transfer(Kind& kind) {
    AudioComponentBase::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(AudioListenerComponent, AudioListenerComponent::kClassName);

namespace {

Object* createAudioListenerObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(AudioListenerComponent, label, label, mode);
}

// Lets a filter that is added to an already enabled listener join the chain without waiting for
// the next enable.
int listenerComponentAdded(Object* component, int, MessageData*) {
    static_cast<AudioListenerComponent*>(component)->applyFilterChain();
    return 0;
}

} // namespace

void registerAudioComponentBaseClass() {
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(AudioComponentBase::kClassId, EnableableComponent::kClassId,
                   AudioComponentBase::kClassName, static_cast<int32_t>(sizeof(AudioComponentBase)), nullptr,
                   true);
}

void registerAudioListenerClass() {
    if (findClassRecord(AudioComponentBase::kClassId) == nullptr) {
        registerAudioComponentBaseClass();
    }
    addClassRecord(AudioListenerComponent::kClassId, AudioComponentBase::kClassId,
                   AudioListenerComponent::kClassName, static_cast<int32_t>(sizeof(AudioListenerComponent)),
                   createAudioListenerObject, false);
}

void registerAudioListenerMessageHandler() {
    registerMessageHandler(AudioListenerComponent::kClassId, kComponentAddedMessage, listenerComponentAdded,
                           Component::kClassId);
}

} // namespace vireo

// The actor pair link's listener bookkeeping: it joins and leaves the actors' release listener arrays as
// its actors change, and forgets a released actor when that actor's array tells it.

#include "physics-sdk/scenecore/ActorPairLink.h"

#include "physics-sdk/scenecore/ActorCore.h"

namespace vireo::physicssdk {

void ActorPairLink::setActors(ActorCore* first, ActorCore* second) {
    ActorCore* const held[2] = {actor0, actor1};
    for (ActorCore* actor : held) {
        if (actor != nullptr) {
            actor->releaseListeners.removeObserver(this);
        }
    }
    actor0 = first;
    actor1 = second;
    ActorCore* const taken[2] = {first, second};
    for (ActorCore* actor : taken) {
        if (actor != nullptr) {
            actor->releaseListeners.addObserver(this);
        }
    }
}

void ActorPairLink::handleEvent(int32_t event, PhysicsObserver* source) {
    if (event != kActorEventReleased) {
        return;
    }
    // Both ends on one actor: its two notifications clear actor0, then actor1.
    if (actor0 != nullptr && source == &actor0->releaseListeners) {
        actor0 = nullptr;
    } else {
        actor1 = nullptr;
    }
}

} // namespace vireo::physicssdk

#pragma once
// The base classes of the scene core's objects that join two actors: a scene element, one listed by the
// list that holds it, and the actor pair link, which stands in both actors' release listener arrays so
// that it forgets an actor the moment that actor is released (it never reads a released actor). The scene
// core's link cores (LinkCore.h) are actor pair links.

#include "physics-sdk/foundation/PhysicsArrays.h"

#include <cstdint>

namespace vireo::physicssdk {

class ActorCore;
class ListedSceneElement;

// What an actor's release listener array tells: the foundation's notifiable object.
using ReleaseListener = PhysicsObserver;

// The event an actor's listener array sends its listeners when the actor is released; the source is that
// array (ActorCore::releaseListeners).
inline constexpr int32_t kActorEventReleased = 256;

// The most basic object of the scene core's class structure: only its identity and virtual destructor.
class SceneElement {
public:
    SceneElement() = default;
    virtual ~SceneElement() = default;
    SceneElement(const SceneElement&) = delete;
    SceneElement& operator=(const SceneElement&) = delete;
};

// A list of listed scene elements, chained through their next fields.
struct SceneElementList {
    ListedSceneElement* head = nullptr;
};

// A scene element chained into the list that holds it, and a release listener (whose own array starts
// empty and is freed with the element).
class ListedSceneElement : public SceneElement, public ReleaseListener {
public:
    explicit ListedSceneElement(SceneElementList* list) : ownerList(list) {}
    ~ListedSceneElement() override { releaseObservers(); }

    // The next element of the owner list's chain.
    ListedSceneElement* next = nullptr;
    // The list that holds the element.
    SceneElementList* ownerList;
    // A word no operation of the listed elements reads; 0 at construction.
    uint32_t reservedWord = 0;
};

// A listed element between two actors (either may be null). It is in the release listener array of each
// actor it names, once per end (twice when both ends are the same actor).
class ActorPairLink : public ListedSceneElement {
public:
    explicit ActorPairLink(SceneElementList* list) : ListedSceneElement(list) {}
    // Leaves both actors' listener arrays.
    ~ActorPairLink() override { setActors(nullptr, nullptr); }

    // Leaves the listener arrays of the current actors (when set), then joins those of the new ones (when
    // set).
    void setActors(ActorCore* first, ActorCore* second);
    // kActorEventReleased from the listener array of actor0 clears actor0; from any other array, actor1.
    // Every other event is ignored.
    void handleEvent(int32_t event, PhysicsObserver* source) override;
    // The subclass's two-actor operation with the link's current actors.
    void forwardActors() { takeActors(actor0, actor1); }

    ActorCore* actor0 = nullptr;
    ActorCore* actor1 = nullptr;

protected:
    // The subclass's operation on a pair of actors (the one forwardActors calls).
    virtual void takeActors(ActorCore* first, ActorCore* second) = 0;
};

} // namespace vireo::physicssdk

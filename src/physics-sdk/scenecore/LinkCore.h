#pragma once
// The scene core's record of a two-actor link: the object the scene interface builds its link objects
// around. A link core is an actor pair link (ActorPairLink.h), so a released actor drops out of it, with
// an attachment point in each actor's frame, its owner and two parameter sets (five values of a spring and
// four of a damper); it simulates nothing: the scene core lists its link cores and frees them, and no step
// reads them. The scene core's createLinkCore, releaseLinkCore and firstLinkCore (SceneCore.h) make, free
// and walk them.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/scenecore/ActorPairLink.h"

#include <cstdint>

namespace vireo::physicssdk {

class SceneCore;

// Memory tag of a link core.
inline constexpr int32_t kPhysicsTagLinkCore = 160;
// The sizes of the two parameter sets.
inline constexpr uint32_t kLinkParameterCountA = 5;
inline constexpr uint32_t kLinkParameterCountB = 4;

class LinkCore final : public ActorPairLink {
public:
    LinkCore(SceneCore* owningScene, SceneElementList* list) : ActorPairLink(list), scene(owningScene) {}

    // The next link core of the scene core's list; null after the last.
    LinkCore* next() const { return static_cast<LinkCore*>(ListedSceneElement::next); }
    // The object in front of the core (the scene interface's link object); null until one is set.
    void* getOwner() const { return m_owner; }
    void setOwner(void* owner) { m_owner = owner; }
    void setParametersA(const float (&values)[kLinkParameterCountA]);
    void setParametersB(const float (&values)[kLinkParameterCountB]);
    const float* getParametersA() const { return m_parametersA; }
    const float* getParametersB() const { return m_parametersB; }
    // The two actors (setActors) and each one's attachment point in its frame.
    void setAttachment(ActorCore* first, const Vector3& localFirst, ActorCore* second,
                       const Vector3& localSecond);
    const Vector3& getLocalAttachment(uint32_t end) const { return m_localAttachments[end & 1]; }
    // The core leaves its scene core's list and is freed (SceneCore::releaseLinkCore).
    void release();

    SceneCore* const scene;

protected:
    // The link's two-actor operation: the actors taken again (their listener arrays left and joined anew),
    // the attachment points kept.
    void takeActors(ActorCore* first, ActorCore* second) override { setActors(first, second); }

private:
    friend class SceneCore;

    LinkCore* m_previous = nullptr;
    void* m_owner = nullptr;
    Vector3 m_localAttachments[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float m_parametersA[kLinkParameterCountA] = {};
    float m_parametersB[kLinkParameterCountB] = {};
};

} // namespace vireo::physicssdk

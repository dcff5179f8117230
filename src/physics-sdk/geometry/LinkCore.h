#pragma once
// The scene core's record of a two-body link: the object the scene interface builds its link objects
// around. A link core keeps what it is given (its owner, five parameters of a first set and four of a
// second) and simulates nothing: the scene core lists its link cores and frees them, and no step reads them.
// The scene core's createLinkCore, releaseLinkCore and firstLinkCore (SceneCore.h) make, free and walk them.

#include <cstdint>

namespace vireo::physicssdk {

class SceneCore;

// Memory tag of a link core.
inline constexpr int32_t kPhysicsTagLinkCore = 160;
// The sizes of the two parameter sets.
inline constexpr uint32_t kLinkParameterCountA = 5;
inline constexpr uint32_t kLinkParameterCountB = 4;

class LinkCore {
public:
    explicit LinkCore(SceneCore* owningScene) : scene(owningScene) {}
    LinkCore(const LinkCore&) = delete;
    LinkCore& operator=(const LinkCore&) = delete;

    // The next link core of the scene core's list; null after the last.
    LinkCore* next() const { return m_next; }
    // The object in front of the core (the scene interface's link object); null until one is set.
    void* getOwner() const { return m_owner; }
    void setOwner(void* owner) { m_owner = owner; }
    void setParametersA(const float (&values)[kLinkParameterCountA]);
    void setParametersB(const float (&values)[kLinkParameterCountB]);
    const float* getParametersA() const { return m_parametersA; }
    const float* getParametersB() const { return m_parametersB; }
    // The core leaves its scene core's list and is freed (SceneCore::releaseLinkCore).
    void release();

    SceneCore* const scene;

private:
    friend class SceneCore;

    LinkCore* m_next = nullptr;
    LinkCore* m_previous = nullptr;
    void* m_owner = nullptr;
    float m_parametersA[kLinkParameterCountA] = {};
    float m_parametersB[kLinkParameterCountB] = {};
};

} // namespace vireo::physicssdk

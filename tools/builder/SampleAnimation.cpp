// The sample scene's animation: the player's clip played by a legacy animation component.

#include "SampleBuilder.h"

#include "animation/clips/AnimationClipAsset.h"
#include "animation/legacy/SimpleAnimationComponent.h"
#include "core/objects/ObjectReference.h"
#include "world/entities/Entity.h"

namespace vireo {

// The player's clip: the cube rises from its resting height by a quarter of a unit a second for four
// seconds and sinks back, over and over (ping-pong), played from the start by an animation component on
// the player. Only its position is animated: the script turns it meanwhile.
inline constexpr float kSamplePlayerRestHeight = 0.5f;
inline constexpr float kSamplePlayerRiseSpeed = 0.25f;
inline constexpr float kSamplePlayerRiseSeconds = 4.0f;

void sampleBuilderPlayerAnimation(Entity* player, SampleBuilderPackage& package, int32_t& nextLocalId) {
    auto* clip = static_cast<AnimationClipAsset*>(sampleBuilderMake(AnimationClipAsset::kClassId));
    clip->setName("rise");
    clip->wrapMode = kWrapPingPongMode;
    Vector3CurveRecord position;
    const Vector3 slope{0.0f, kSamplePlayerRiseSpeed, 0.0f};
    Vector3Curve::Key bottom(0.0f, Vector3{0.0f, kSamplePlayerRestHeight, 0.0f});
    Vector3Curve::Key top(
        kSamplePlayerRiseSeconds,
        Vector3{0.0f, kSamplePlayerRestHeight + kSamplePlayerRiseSpeed * kSamplePlayerRiseSeconds, 0.0f});
    bottom.outSlope = slope;
    top.inSlope = slope;
    position.curve.addKey(bottom);
    position.curve.addKey(top);
    clip->positionCurves.pushBack(position);
    auto* animation =
        static_cast<SimpleAnimationComponent*>(sampleBuilderMake(SimpleAnimationComponent::kClassId));
    animation->setDefaultClip(ObjectReference{clip->getInstanceId()});
    animation->clips.pushBack(ObjectReference{clip->getInstanceId()});
    animation->autoStart = true;
    player->attachComponent(animation);
    package.add(nextLocalId++, clip);
    package.add(nextLocalId++, animation);
}

} // namespace vireo

#pragma once
// The scene's joint operations over its scene core: what the joint objects of an SdkScene build their
// cores with. Each creation turns the object layer's records into the scene core's (bodies, frames, break
// thresholds, the type's own record), has the scene core's creation slot of the type build the core joint
// class, and hands back the core behind JointCoreInterface. The core joint lives in the scene core until
// the joint object releases it. Every call runs under the scene write lock.

#include "physics-sdk/objects/JointCoreInterface.h"

namespace vireo::physicssdk {

class JointCore;
class SdkScene;

namespace api {

// Allocation tag of the cores' adapters.
inline constexpr int32_t kPhysicsTagSceneJointAdapter = 159;

class SceneJointCore final : public JointSceneCore {
public:
    explicit SceneJointCore(SdkScene* scene) : m_scene(scene) {}

    PhysicsScene* getScene() override;
    // Null (nothing left behind) when memory fails or the scene has no scene core.
    JointCoreInterface* createSixAxisJointCore(const JointCommonCoreRecord& common,
                                               const SixAxisCoreRecord& record) override;
    JointCoreInterface* createHingeJointCore(const JointCommonCoreRecord& common,
                                             const HingeCoreRecord& record) override;
    JointCoreInterface* createDistanceJointCore(const JointCommonCoreRecord& common,
                                                const DistanceCoreRecord& record) override;
    JointCoreInterface* createPulleyJointCore(const JointCommonCoreRecord& common,
                                              const PulleyCoreRecord& record) override;
    JointCoreInterface* createBallSocketJointCore(const JointCommonCoreRecord& common,
                                                  const BallSocketCoreRecord& record) override;
    // Types 0, 2, 4, 5 and 8 (common.type); null for another type.
    JointCoreInterface* createPlainJointCore(const JointCommonCoreRecord& common) override;

private:
    JointCoreInterface* create(const JointCommonCoreRecord& common, const void* kindRecord,
                               const SixAxisCoreRecord* sixAxis);

    SdkScene* m_scene;
};

// The scene core's joint behind a core that a SceneJointCore made; null for another core.
JointCore* coreJointOf(const JointCoreInterface* core);

} // namespace api
} // namespace vireo::physicssdk

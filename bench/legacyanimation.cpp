// The older animation component's sampling and blending per frame: 100 entities, each with 60 animated
// child transforms and a component playing two clips blended at once (weights 0.7 and 0.3 on one layer),
// each clip animating the position and rotation of every child. The engine's side is the component's
// sample (sampleAll: the masked blend of both states, then the change notice of each animated transform).
//
// The reference is the tight loop a good engineer would write for the same frame, in the same process: for
// every entity and child, the same two position and two rotation curves evaluated (clamped) at the two
// states' times, the same weights normalised per property, the rotations summed on one hemisphere and
// normalised, the values written into the transform, and the same change notice sent to the transform.
// The results are checked equal before timing. Figures are nanoseconds per frame; the ratio is the
// engine's over the loop's (the aim is at most 1.5).
#include "animation/clips/AnimationClipAsset.h"
#include "animation/legacy/SimpleAnimationComponent.h"
#include "core/objects/ClassRegistry.h"
#include "support/EntityTestWorld.h"
#include "world/EnableableComponent.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace vireo {

namespace {

constexpr int kLegacyBenchEntities = 100;
constexpr int kLegacyBenchChildren = 60;
constexpr float kLegacyBenchWeights[2] = {0.7f, 0.3f};
constexpr int kLegacyBenchKeys = 16;

double legacyBenchSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <typename T> T* legacyBenchProduce(int32_t classId) {
    return static_cast<T*>(produceObject(classId, 0, kMemLabelObject, kCreateRegistered));
}

// A clip moving and turning each child along its own path; phase separates the two clips.
AnimationClipAsset* legacyBenchClip(const char* name, float phase) {
    auto* clip = legacyBenchProduce<AnimationClipAsset>(AnimationClipAsset::kClassId);
    clip->setName(name);
    for (int c = 0; c < kLegacyBenchChildren; ++c) {
        const std::string path = "c" + std::to_string(c);
        Vector3CurveRecord position;
        position.path = path.c_str();
        QuaternionCurveRecord rotation;
        rotation.path = path.c_str();
        for (int k = 0; k < kLegacyBenchKeys; ++k) {
            const float t = static_cast<float>(k) / (kLegacyBenchKeys - 1);
            const float a = phase + t * 3.0f + 0.1f * c;
            position.curve.addKey(Vector3Keyframe(t, Vector3{std::sin(a), std::cos(a), t * c}));
            const float half = 0.5f * a;
            rotation.curve.addKey(
                QuaternionKeyframe(t, Quaternion{0.0f, std::sin(half), 0.0f, std::cos(half)}));
        }
        clip->positionCurves.pushBack(position);
        clip->rotationCurves.pushBack(rotation);
    }
    clip->awake(kAwakeFieldsCopied);
    return clip;
}

struct LegacyBenchEntity {
    SimpleAnimationComponent* component = nullptr;
    Transform* children[kLegacyBenchChildren] = {};
    // The reference's curves: per child, position and rotation of each clip.
    Vector3Curve* positions[kLegacyBenchChildren][2] = {};
    QuaternionCurve* rotations[kLegacyBenchChildren][2] = {};
};

struct LegacyBenchScene {
    std::vector<LegacyBenchEntity> entities;
    AnimationClipAsset* clips[2] = {};

    void build() {
        startEntityTestWorld(
            [] {
                registerEnableableComponentClass();
                registerAnimationClipAssetClass();
                registerSimpleAnimationComponentClass();
            },
            nullptr);
        initializeAnimationModule();
        clips[0] = legacyBenchClip("walk", 0.0f);
        clips[1] = legacyBenchClip("run", 1.0f);
        entities.resize(kLegacyBenchEntities);
        for (LegacyBenchEntity& e : entities) {
            auto* root = legacyBenchProduce<Entity>(Entity::kClassId);
            root->reset();
            auto* rootTransform = legacyBenchProduce<Transform>(Transform::kClassId);
            rootTransform->reset();
            root->attachComponent(rootTransform);
            for (int c = 0; c < kLegacyBenchChildren; ++c) {
                auto* child = legacyBenchProduce<Entity>(Entity::kClassId);
                child->reset();
                child->setName(("c" + std::to_string(c)).c_str());
                auto* transform = legacyBenchProduce<Transform>(Transform::kClassId);
                transform->reset();
                child->attachComponent(transform);
                transform->setParent(rootTransform, kSetParentQuiet);
                e.children[c] = transform;
                for (int k = 0; k < 2; ++k) {
                    e.positions[c][k] = &clips[k]->positionCurves[static_cast<size_t>(c)].curve;
                    e.rotations[c][k] = &clips[k]->rotationCurves[static_cast<size_t>(c)].curve;
                }
            }
            e.component = legacyBenchProduce<SimpleAnimationComponent>(SimpleAnimationComponent::kClassId);
            e.component->clips.pushBack(ObjectReference{clips[0]->getInstanceId()});
            e.component->clips.pushBack(ObjectReference{clips[1]->getInstanceId()});
            root->attachComponent(e.component);
            root->activate();
            e.component->blendByName("walk", kLegacyBenchWeights[0], 0.0f);
            e.component->blendByName("run", kLegacyBenchWeights[1], 0.0f);
            for (AnimationState* state : e.component->states) {
                state->setWeightImmediate(
                    state->clip == clips[0] ? kLegacyBenchWeights[0] : kLegacyBenchWeights[1], false);
            }
        }
    }
    void tearDown() {
        stopEntityTestWorld([] { shutdownAnimationModule(); });
    }

    void setTimes(float walkTime, float runTime) {
        for (LegacyBenchEntity& e : entities) {
            for (AnimationState* state : e.component->states) {
                state->wrappedTime = state->clip == clips[0] ? walkTime : runTime;
            }
        }
    }
};

void legacyBenchEngineFrame(LegacyBenchScene& scene) {
    for (LegacyBenchEntity& e : scene.entities) {
        e.component->sampleAll();
    }
}

// The hand-written frame: the same curves, weights, blend and notice.
void legacyBenchReferenceFrame(LegacyBenchScene& scene, float walkTime, float runTime) {
    const float times[2] = {walkTime, runTime};
    const float total = kLegacyBenchWeights[0] + kLegacyBenchWeights[1];
    const float w[2] = {kLegacyBenchWeights[0] / total, kLegacyBenchWeights[1] / total};
    for (LegacyBenchEntity& e : scene.entities) {
        for (int c = 0; c < kLegacyBenchChildren; ++c) {
            Transform& transform = *e.children[c];
            Vector3 position{0.0f, 0.0f, 0.0f};
            Quaternion rotation{0.0f, 0.0f, 0.0f, 0.0f};
            for (int k = 0; k < 2; ++k) {
                Vector3 p;
                e.positions[c][k]->evaluateClamped(times[k], p);
                position = position + p * w[k];
                Quaternion q;
                e.rotations[c][k]->evaluateClamped(times[k], q);
                const float sign = dotQuaternion(q, rotation) < 0.0f ? -w[k] : w[k];
                rotation = {rotation.x + sign * q.x, rotation.y + sign * q.y, rotation.z + sign * q.z,
                            rotation.w + sign * q.w};
            }
            const float length = std::sqrt(dotQuaternion(rotation, rotation));
            transform.localPosition = position;
            transform.localRotation = {rotation.x / length, rotation.y / length, rotation.z / length,
                                       rotation.w / length};
            transform.sendTransformChanged(kTransformChangedPosition | kTransformChangedRotation);
        }
    }
}

bool legacyBenchResultsAgree(LegacyBenchScene& scene, float walkTime, float runTime) {
    scene.setTimes(walkTime, runTime);
    legacyBenchEngineFrame(scene);
    std::vector<Vector3> positions;
    std::vector<Quaternion> rotations;
    for (LegacyBenchEntity& e : scene.entities) {
        for (Transform* t : e.children) {
            positions.push_back(t->localPosition);
            rotations.push_back(t->localRotation);
        }
    }
    legacyBenchReferenceFrame(scene, walkTime, runTime);
    size_t i = 0;
    for (LegacyBenchEntity& e : scene.entities) {
        for (Transform* t : e.children) {
            const Vector3 d = t->localPosition - positions[i];
            const Quaternion& q = rotations[i];
            if (std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) > 1e-4f ||
                std::fabs(dotQuaternion(q, t->localRotation)) < 1.0f - 1e-4f) {
                return false;
            }
            ++i;
        }
    }
    return true;
}

void BM_LegacyAnimationSampleAgainstHandWrittenBlend(benchmark::State& state) {
    LegacyBenchScene scene;
    scene.build();
    if (!legacyBenchResultsAgree(scene, 0.3f, 0.55f)) {
        state.SkipWithError("the component's blend and the reference disagree");
        scene.tearDown();
        return;
    }
    constexpr int kFrames = 60;
    double engineSeconds = 0.0;
    double referenceSeconds = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            const float walkTime = static_cast<float>(f) / kFrames;
            const float runTime = 1.0f - walkTime;
            scene.setTimes(walkTime, runTime);
            const double start = legacyBenchSeconds();
            legacyBenchEngineFrame(scene);
            const double middle = legacyBenchSeconds();
            legacyBenchReferenceFrame(scene, walkTime, runTime);
            const double end = legacyBenchSeconds();
            engineSeconds += middle - start;
            referenceSeconds += end - middle;
            ++frames;
        }
    }
    state.counters["engine_ns"] = engineSeconds * 1e9 / static_cast<double>(frames);
    state.counters["reference_ns"] = referenceSeconds * 1e9 / static_cast<double>(frames);
    state.counters["ratio"] = engineSeconds / referenceSeconds;
    state.counters["transforms"] = kLegacyBenchEntities * kLegacyBenchChildren;
    state.SetLabel("reference: hand-written two-clip blend loop");
    scene.tearDown();
}
BENCHMARK(BM_LegacyAnimationSampleAgainstHandWrittenBlend)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

} // namespace vireo

BENCHMARK_MAIN();

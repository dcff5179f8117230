// A skinned figure animated by its animator, drawn on desktop OpenGL on Mesa. The figure of 20 bones (its
// mesh with bind poses and bone weights, its avatar, its idle and walk clips and its locomotion controller)
// is written into a package by the test package writer and read back; a skinned renderer and an animator
// without the transform hierarchy carry it on one entity, turned to face +x, seen from its side by an
// orthographic camera that frames its legs and hands. Each frame runs as the program runs it: the
// animators' frame hooks, the skinning pass, the cameras. Standing in its Idle state, and once Speed has
// sent its state machine into Walk at a quarter of the walk cycle, every pixel is compared with the figure
// the test computes itself: the bones' placements from its own sampling of the state's clip and its own
// chaining of the skeleton, each bone's block carried by its bone and projected. A pixel well inside a
// projected block shows the figure's tint, one outside every block the background (pixels within a pixel
// and a half of a block's outline are left open). The swung legs and arms of the walk cover pixels that the
// standing figure leaves to the background.
#include "animation/avatar/AvatarAsset.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/component/AnimatorManager.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "core/jobs/JobQueue.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/Skinning.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "render-pixels/RenderPixelWorld.h"
#include "resources/PackageReader.h"
#include "support/AnimatorTestCharacter.h"
#include "support/AnimatorTestController.h"
#include "support/PackageReferences.h"
#include "support/PackageWriter.h"
#include "world/TimeManager.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vireo {

namespace {

constexpr const char* kFigurePixelShader = R"(shader "Test/Figure Tint" {
    properties { tint ("Tint", colour) = (0.9, 0.5, 0.1, 1) albedo ("Albedo", 2d) = "white" }
    alternative { pass { cull off stage albedo { combine texture * constant constant [tint] } } }
})";
constexpr ColorRGBA kFigurePixelTintColour{0.9f, 0.5f, 0.1f, 1.0f};
constexpr Rgba kFigurePixelTint{230, 128, 26, 255};
constexpr Rgba kFigurePixelBackground{0, 0, 102, 255};
constexpr int kFigurePixelTolerance = 2;
constexpr float kFigurePixelEdgeMargin = 1.5f;
constexpr float kFigurePixelStep = 0.125f;
// The camera sees the figure's legs and hands: from its feet to above its hips.
constexpr float kFigurePixelCameraHeight = 0.45f;
constexpr float kFigurePixelHalfHeight = 0.47f;
constexpr Vector3 kFigurePixelPlace{0.0f, 0.0f, -3.0f};
// A quarter turn about y: the figure's forward (+z) becomes world +x.
const Quaternion kFigurePixelTurn{0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
// The walk cycle's quarter: the legs and arms swung furthest apart.
constexpr float kFigurePixelWalkTime = 0.25f;

std::map<int, AnimatorFrameHook>& figurePixelHooks() {
    static std::map<int, AnimatorFrameHook> hooks;
    return hooks;
}

void figurePixelSetHook(int slot, AnimatorFrameHook hook) {
    figurePixelHooks()[slot] = hook;
}

void figurePixelRegisterClasses() {
    renderPixelRegisterClasses();
    registerMeshClass();
    registerSkinningRendererClassCallbacks();
    registerTexture2DClass();
    registerTimeManagerClass();
    registerAnimationClipAssetClass();
    registerAvatarAssetClass();
    registerAnimationControllerAssetCallbacks();
    registerAnimatorComponentCallbacks(figurePixelSetHook);
}

// The animator module's start-up installs its frame hooks and its skinning services.
void figurePixelRegisterHandlers() {
    renderPixelRegisterHandlers();
    registerSkinningRendererMessageHandlers();
    runClassInitCallbacks();
}

void figurePixelStop() {
    stopRenderLoop();
    runClassCleanupCallbacks();
}

// ---- the test's own figure ----

Quaternion figureMultiply(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector3 figureRotate(const Quaternion& q, const Vector3& v) {
    const Quaternion p =
        figureMultiply(figureMultiply(q, Quaternion{v.x, v.y, v.z, 0.0f}), Quaternion{-q.x, -q.y, -q.z, q.w});
    return {p.x, p.y, p.z};
}

// The swing bone's turn at a time of the motion's looping clip: its two frames' rotations interpolated
// lane by lane and normalised.
Quaternion figureSampledTurn(AnimatorTestMotion motion, uint32_t swing, float time) {
    const bool idle = motion == AnimatorTestMotion::kIdle;
    const int32_t frames = idle ? kAnimatorTestIdleFrames : kAnimatorTestWalkFrames;
    const float rate = idle ? kAnimatorTestIdleRate : kAnimatorTestWalkRate;
    const float length = static_cast<float>(frames - 1) / rate;
    const float u = std::fmod(time, length) * rate;
    const int32_t row = std::min(static_cast<int32_t>(std::floor(u)), frames - 2);
    const float f = u - static_cast<float>(row);
    const auto turn = [&](int32_t frame) {
        const float half = 0.5f * animatorTestSwingAngle(motion, swing, frame);
        return Quaternion{std::sin(half), 0.0f, 0.0f, std::cos(half)};
    };
    const Quaternion a = turn(row);
    const Quaternion b = turn(row + 1);
    Quaternion q{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z), a.w + f * (b.w - a.w)};
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

struct FigurePoint {
    float x, y;
};

// Each bone's block as the convex outline of its projected corners (counter-clockwise, in pixels).
std::vector<std::vector<FigurePoint>> figureOutlines(AnimatorTestMotion motion, float time) {
    std::array<Vector3, kAnimatorTestFigureNodes> positions{};
    std::array<Quaternion, kAnimatorTestFigureNodes> rotations{};
    positions[0] = kFigurePixelPlace;
    rotations[0] = kFigurePixelTurn;
    for (uint32_t bone = 0; bone < kAnimatorTestBoneCount; ++bone) {
        Quaternion local{0.0f, 0.0f, 0.0f, 1.0f};
        for (uint32_t swing = 0; swing < kAnimatorTestSwingCount; ++swing) {
            if (kAnimatorTestSwingBones[swing] == bone) {
                local = figureSampledTurn(motion, swing, time);
            }
        }
        const uint32_t parent = kAnimatorTestBones[bone].parent;
        const Vector3 offset = figureRotate(rotations[parent], kAnimatorTestBones[bone].offset);
        positions[bone + 1] = {positions[parent].x + offset.x, positions[parent].y + offset.y,
                               positions[parent].z + offset.z};
        rotations[bone + 1] = figureMultiply(rotations[parent], local);
    }
    const float aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
    std::vector<std::vector<FigurePoint>> outlines;
    for (uint32_t bone = 0; bone < kAnimatorTestBoneCount; ++bone) {
        const AnimatorTestBone& b = kAnimatorTestBones[bone];
        std::vector<FigurePoint> corners;
        for (int c = 0; c < 8; ++c) {
            const Vector3 corner{(c & 1) != 0 ? b.blockMax.x : b.blockMin.x,
                                 (c & 2) != 0 ? b.blockMax.y : b.blockMin.y,
                                 (c & 4) != 0 ? b.blockMax.z : b.blockMin.z};
            const Vector3 turned = figureRotate(rotations[bone + 1], corner);
            const Vector3 world{positions[bone + 1].x + turned.x, positions[bone + 1].y + turned.y,
                                positions[bone + 1].z + turned.z};
            // The camera is turned half a turn about y: world +x runs to the screen's left.
            corners.push_back({kWidth * 0.5f - world.x / (kFigurePixelHalfHeight * aspect) * kWidth * 0.5f,
                               kHeight * 0.5f + (world.y - kFigurePixelCameraHeight) /
                                                    kFigurePixelHalfHeight * kHeight * 0.5f});
        }
        // The convex hull, by the monotone chain.
        std::sort(corners.begin(), corners.end(), [](const FigurePoint& l, const FigurePoint& r) {
            return l.x < r.x || (l.x == r.x && l.y < r.y);
        });
        const auto cross = [](const FigurePoint& o, const FigurePoint& a, const FigurePoint& p) {
            return (a.x - o.x) * (p.y - o.y) - (a.y - o.y) * (p.x - o.x);
        };
        std::vector<FigurePoint> hull(16);
        size_t k = 0;
        for (size_t i = 0; i < corners.size(); ++i) {
            while (k >= 2 && cross(hull[k - 2], hull[k - 1], corners[i]) <= 1e-6f) {
                --k;
            }
            hull[k++] = corners[i];
        }
        for (size_t i = corners.size() - 1, lower = k + 1; i-- > 0;) {
            while (k >= lower && cross(hull[k - 2], hull[k - 1], corners[i]) <= 1e-6f) {
                --k;
            }
            hull[k++] = corners[i];
        }
        hull.resize(k - 1);
        outlines.push_back(hull);
    }
    return outlines;
}

// What a pixel shows of the figure: inside a block, outside all, or too near an outline to say.
enum class FigureCover { kOutside, kInside, kOpen };

float figureSegmentDistance(const FigurePoint& a, const FigurePoint& b, float px, float py) {
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float length = ex * ex + ey * ey;
    const float t =
        length > 0.0f ? std::clamp(((px - a.x) * ex + (py - a.y) * ey) / length, 0.0f, 1.0f) : 0.0f;
    const float dx = a.x + t * ex - px, dy = a.y + t * ey - py;
    return std::sqrt(dx * dx + dy * dy);
}

std::vector<FigureCover> figureCoverage(const std::vector<std::vector<FigurePoint>>& outlines) {
    std::vector<FigureCover> cover(static_cast<size_t>(kWidth * kHeight), FigureCover::kOutside);
    for (int py = 0; py < kHeight; ++py) {
        for (int px = 0; px < kWidth; ++px) {
            const float cx = static_cast<float>(px) + 0.5f, cy = static_cast<float>(py) + 0.5f;
            // Inside a block clear of its outline, the figure shows whatever else lies near; outside every
            // block and clear of all their outlines, the background.
            bool deepInside = false;
            bool unsure = false;
            for (const std::vector<FigurePoint>& hull : outlines) {
                bool inside = true;
                float distance = INFINITY;
                for (size_t e = 0; e < hull.size(); ++e) {
                    const FigurePoint& a = hull[e];
                    const FigurePoint& b = hull[(e + 1) % hull.size()];
                    inside = inside && (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x) > 0.0f;
                    distance = std::min(distance, figureSegmentDistance(a, b, cx, cy));
                }
                const bool clear = distance >= kFigurePixelEdgeMargin;
                deepInside = deepInside || (inside && clear);
                unsure = unsure || inside || !clear;
            }
            cover[static_cast<size_t>(py * kWidth + px)] =
                deepInside ? FigureCover::kInside : (unsure ? FigureCover::kOpen : FigureCover::kOutside);
        }
    }
    return cover;
}

bool figurePixelNear(const Rgba& got, const Rgba& want) {
    return std::abs(got.r - want.r) <= kFigurePixelTolerance &&
           std::abs(got.g - want.g) <= kFigurePixelTolerance &&
           std::abs(got.b - want.b) <= kFigurePixelTolerance;
}

} // namespace

class AnimatorSkinningPixelTest : public RenderPixelWorld {
protected:
    AnimatorSkinningPixelTest() {
        registerClasses = figurePixelRegisterClasses;
        registerHandlers = figurePixelRegisterHandlers;
        stopStep = figurePixelStop;
    }
    void SetUp() override {
        figurePixelHooks().clear();
        RenderPixelWorld::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(createJobQueue(), nullptr);
        installSkinningJobRoutine();
        time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotTime, time);
        // A shader parsed from its source as a loaded shader asset is, so that the render loop prepares its
        // pass, over a white texture.
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        shader->parseSource(kFigurePixelShader, std::strlen(kFigurePixelShader));
        ASSERT_TRUE(shader->isSupported());
        material = world.materialFor(shader);
        material->setColor(NameId("tint").id, kFigurePixelTintColour);
        auto* white = static_cast<Texture2D*>(
            produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
        white->reset();
        white->resize(2, 2, kTextureFormatR8G8B8A8, false);
        const ColorRGBA32 texels[4] = {
            {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
        white->setPixels32(0, texels, 4);
        white->uploadToDevice(true);
        material->setTexture(NameId("albedo").id, white);
        Camera* camera = makeCamera({0.0f, kFigurePixelCameraHeight, 0.0f});
        camera->setOrthographic(true);
        camera->setOrthographicHalfHeight(kFigurePixelHalfHeight);
        camera->setClearMode(kClearToColor);
        camera->setBackgroundColor({0.0f, 0.0f, 0.4f, 1.0f});
    }
    void TearDown() override {
        setManagerInTable(kManagerSlotTime, nullptr);
        RenderPixelWorld::TearDown();
        destroyJobQueue();
    }

    // The figure's mesh, avatar, clips and controller written into one package (the controller's clip
    // references stored as the package's own local ids) and read back as registered objects, the originals
    // deleted. Null entries when a read fails.
    struct FigureAssets {
        Mesh* mesh = nullptr;
        AvatarAsset* avatar = nullptr;
        AnimationControllerAsset* controller = nullptr;
    };
    static FigureAssets packagedFigure() {
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        EXPECT_TRUE(buildAnimatorTestFigureMesh(*mesh));
        auto* avatar = static_cast<AvatarAsset*>(
            produceObject(AvatarAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        buildAnimatorTestFigureAvatar(*avatar);
        AnimationClipAsset* clips[2];
        for (const AnimatorTestMotion motion : {AnimatorTestMotion::kIdle, AnimatorTestMotion::kWalk}) {
            AnimationClipAsset*& clip = clips[motion == AnimatorTestMotion::kWalk ? 1 : 0];
            clip = static_cast<AnimationClipAsset*>(
                produceObject(AnimationClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
            EXPECT_TRUE(fillAnimatorTestFigureClip(*clip, motion));
        }
        auto* controller = static_cast<AnimationControllerAsset*>(
            produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        AnimatorTestLocomotionBuilder(*controller, ObjectReference{clips[0]->getInstanceId()},
                                      ObjectReference{clips[1]->getInstanceId()})
            .build();
        Object* const objects[] = {mesh, avatar, clips[0], clips[1], controller};

        PackageReferenceMap references;
        for (int32_t local = 1; local <= 5; ++local) {
            references.pairs[objects[local - 1]->getInstanceId()] = FileReference{0, local};
            references.readIds[{0, local}] = kFigureReadIdBase + 2 * local;
        }
        PersistentObjectProvider* previous = getPersistentObjectProvider();
        setPersistentObjectProvider(&references);
        PackageWriter writer;
        for (int32_t local = 1; local <= 5; ++local) {
            writer.addClassType(*objects[local - 1]);
            writer.addLiveObject(local, *objects[local - 1], kTransferRemapReferences);
        }
        const DynamicArray<uint8_t> bytes = writer.write();
        for (Object* object : objects) {
            deleteObject(object);
        }
        std::vector<const uint8_t*> blocks;
        for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
            blocks.push_back(bytes.data() + at);
        }
        FigureAssets assets;
        PackageFile package;
        if (package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0, String("figure"))) {
            Object* read[5] = {};
            for (int32_t local = 1; local <= 5; ++local) {
                const TypeTree* stored = nullptr;
                bool converted = true;
                package.readObject(local, kFigureReadIdBase + 2 * local, kCreateRegistered, true, stored,
                                   converted, read[local - 1]);
            }
            for (Object* object : read) {
                if (object != nullptr) {
                    object->awake(kAwakeLoadedOnMainThread);
                    if (object->getClassId() == AnimationClipAsset::kClassId) {
                        static_cast<AnimationClipAsset*>(object)->validateAfterLoad();
                    }
                }
            }
            assets.mesh = static_cast<Mesh*>(read[0]);
            assets.avatar = static_cast<AvatarAsset*>(read[1]);
            assets.controller = static_cast<AnimationControllerAsset*>(read[4]);
        }
        setPersistentObjectProvider(previous);
        return assets;
    }

    // The figure on an active entity: a skinned renderer of the mesh and an animator playing the controller
    // on the avatar's skeleton.
    AnimatorComponent* placeFigure(const FigureAssets& assets) {
        Entity* entity = makeEntity("figure", kFigurePixelPlace);
        static_cast<Transform*>(entity->getTransform())->setLocalRotation(kFigurePixelTurn);
        auto* renderer = static_cast<SkinningRenderer*>(
            produceObject(SkinningRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
        renderer->reset();
        entity->attachComponent(renderer);
        renderer->setMesh(assets.mesh);
        renderer->setMaterialCount(1);
        renderer->setMaterialAt(ObjectReference{material->getInstanceId()}, 0);
        renderer->setLocalBounds(animatorTestFigureBounds());
        auto* animator = static_cast<AnimatorComponent*>(
            produceObject(AnimatorComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(animator);
        animator->setUsesTransformHierarchy(false);
        animator->setAvatar(ObjectReference{assets.avatar->getInstanceId()});
        animator->setController(ObjectReference{assets.controller->getInstanceId()});
        return animator;
    }

    // One frame as the program runs it: the animators, the skinning pass, the cameras; its pixels.
    std::vector<Rgba> frame(float delta) {
        time->activeClock.deltaTime = delta;
        figurePixelHooks()[kAnimatorHookNormalPrepareSlot]();
        figurePixelHooks()[kAnimatorHookNormalEvaluateSlot]();
        skinVisibleRenderers(false, nullptr);
        renderCamerasForFrame();
        device->finishRendering();
        return readBack();
    }

    // Every pixel that is not open shows what the coverage says (the first that does not is described);
    // the number of pixels inside.
    int expectFigure(const std::vector<Rgba>& pixels, const std::vector<FigureCover>& cover) {
        int inside = 0;
        int wrong = 0;
        std::string first;
        for (int py = 0; py < kHeight; ++py) {
            for (int px = 0; px < kWidth; ++px) {
                const FigureCover c = cover[static_cast<size_t>(py * kWidth + px)];
                if (c == FigureCover::kOpen) {
                    continue;
                }
                inside += c == FigureCover::kInside ? 1 : 0;
                const Rgba want = c == FigureCover::kInside ? kFigurePixelTint : kFigurePixelBackground;
                const Rgba got = pixelAt(pixels, px, py);
                if (!figurePixelNear(got, want) && wrong++ == 0) {
                    first = "at " + std::to_string(px) + "," + std::to_string(py) + ": got " +
                            std::to_string(got.r) + " " + std::to_string(got.g) + " " +
                            std::to_string(got.b) + ", want " + std::to_string(want.r) + " " +
                            std::to_string(want.g) + " " + std::to_string(want.b);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels unlike the figure, the first " << first;
        return inside;
    }

    static constexpr int32_t kFigureReadIdBase = 300000;
    TimeManager* time = nullptr;
    Material* material = nullptr;
};

TEST_F(AnimatorSkinningPixelTest, TheSkinnedFiguresPixelsFollowItsStateMachineFromIdleIntoTheWalk) {
    const FigureAssets assets = packagedFigure();
    ASSERT_NE(assets.mesh, nullptr);
    ASSERT_NE(assets.avatar, nullptr);
    ASSERT_NE(assets.controller, nullptr);
    ASSERT_EQ(assets.mesh->bindPoses.size(), static_cast<size_t>(kAnimatorTestBoneCount));
    AnimatorComponent* animator = placeFigure(assets);
    ASSERT_TRUE(animator->isRegistered());

    // Standing: two frames in Idle.
    frame(kFigurePixelStep);
    std::vector<Rgba> pixels = frame(kFigurePixelStep);
    LayerStateReport state;
    ASSERT_TRUE(animator->getStateInfo(0, true, state));
    EXPECT_EQ(state.firstId, animatorTestStateId(kAnimatorTestIdleState));
    const std::vector<FigureCover> standing =
        figureCoverage(figureOutlines(AnimatorTestMotion::kIdle, 2.0f * kFigurePixelStep));
    EXPECT_GT(expectFigure(pixels, standing), 150);

    // Speed sends it into Walk; once the transition is over, it walks on to the cycle's quarter.
    ASSERT_EQ(animator->setFloat(crc32OfString(kAnimatorTestSpeedParameter), 1.0f), kParameterOk);
    int frames = 0;
    do {
        frame(kFigurePixelStep);
        ASSERT_TRUE(animator->getStateInfo(0, true, state));
    } while ((animator->isInTransition(0) || state.firstId != animatorTestStateId(kAnimatorTestWalkState)) &&
             ++frames < 8);
    ASSERT_EQ(state.firstId, animatorTestStateId(kAnimatorTestWalkState));
    ASSERT_FALSE(animator->isInTransition(0));
    const float cycle = std::fmod(state.normalizedTime, 1.0f);
    pixels = frame(std::fmod(1.0f + kFigurePixelWalkTime - cycle, 1.0f));
    ASSERT_TRUE(animator->getStateInfo(0, true, state));
    EXPECT_EQ(state.firstId, animatorTestStateId(kAnimatorTestWalkState));
    EXPECT_NEAR(std::fmod(state.normalizedTime, 1.0f), kFigurePixelWalkTime, 1e-4f);
    const std::vector<FigureCover> walking =
        figureCoverage(figureOutlines(AnimatorTestMotion::kWalk, kFigurePixelWalkTime));
    EXPECT_GT(expectFigure(pixels, walking), 150);

    // The swung limbs: pixels the walk covers where the standing figure shows the background.
    int swung = 0;
    for (size_t i = 0; i < walking.size(); ++i) {
        swung += walking[i] == FigureCover::kInside && standing[i] == FigureCover::kOutside ? 1 : 0;
    }
    EXPECT_GT(swung, 40);
}

} // namespace vireo

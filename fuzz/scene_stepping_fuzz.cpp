// libFuzzer entry point for a scene driven with random settings: the input picks the scene descriptor's
// gravity, sub-step timing and thread flags (the scene's own simulation thread, no SDK-wide lock, up to
// two built-in workers), a handful of boxes on a ground box, and then a run of up to 16 operations
// (simulate and completeStep with random elapsed times and status bits, setGravity, setStepTiming,
// setGroupCollision with random groups), every float drawn from a table of NaN, infinities, huge, tiny,
// negative and plain values. The sub-step cap is at most 255, so that the work a valid input asks for
// stays bounded.
// Property: no hang, crash or undefined behaviour; a refused descriptor creates no scene; every started
// step completes; right after a fixed step the accumulator holds at most one step; the timing read back
// always satisfies the descriptor's rules.
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/SceneSubSteps.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapeCreationRecord.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

PhysicsFuzzAllocator g_sceneFuzzAllocator;
PhysicsFuzzOutput g_sceneFuzzOutput;
SdkRoot* g_sceneFuzzRoot = nullptr;

constexpr uint32_t kSceneFuzzMostBoxes = 6;
constexpr uint32_t kSceneFuzzMostOperations = 16;
constexpr uint32_t kSceneFuzzMostWorkers = 2;

class SceneFuzzReader {
public:
    SceneFuzzReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t word() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value |= static_cast<uint32_t>(byte()) << (8 * i);
        }
        return value;
    }
    float real() {
        static const float table[] = {0.0f,
                                      1.0f / 60.0f,
                                      1.0f,
                                      -9.81f,
                                      0.5f,
                                      -1.0f,
                                      1.0e-7f,
                                      1.0e30f,
                                      -1.0e30f,
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::denorm_min(),
                                      std::numeric_limits<float>::max(),
                                      0.033f,
                                      2.5f};
        return table[byte() % (sizeof(table) / sizeof(table[0]))];
    }
    Vector3 vector() {
        const float x = real();
        const float y = real();
        return Vector3{x, y, real()};
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void* sceneFuzzLowLevelAllocate(size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}
void sceneFuzzLowLevelFree(void* block) {
    std::free(block);
}

// The boxes and the ground; their shapes (and the ground's static actor) go before the scene.
struct SceneFuzzShapes {
    std::vector<ShapeCore*> shapes;
    void keep(void* shape) {
        if (shape != nullptr) {
            shapes.push_back(static_cast<ShapeCore*>(shape));
        }
    }
    void release() {
        for (ShapeCore* shape : shapes) {
            ActorCore* owner = shape->getOwner();
            shape->release();
            shape->~ShapeCore();
            physicsFree(shape);
            if (owner != nullptr && owner->isStatic()) {
                owner->~ActorCore();
                physicsFree(owner);
            }
        }
        shapes.clear();
    }
};

void sceneFuzzAddBodies(SceneFuzzReader& in, SceneCore* core, SceneFuzzShapes& shapes) {
    ShapeCreationRecord ground;
    ground.kind = kShapeBox;
    ground.localPosition.set(0.0f, -0.5f, 0.0f);
    ground.halfExtents.set(20.0f, 0.5f, 20.0f);
    shapes.keep(core->createShape(ground));
    const uint32_t boxes = in.byte() % (kSceneFuzzMostBoxes + 1);
    for (uint32_t i = 0; i < boxes; ++i) {
        BodyCoreDescriptor body;
        body.globalPosition.set(static_cast<float>(in.byte() % 8) * 0.3f,
                                0.5f + static_cast<float>(i) * 1.05f,
                                static_cast<float>(in.byte() % 8) * 0.3f);
        body.wakeCounter = 0.4f;
        body.inverseMass = 1.0f;
        body.inverseInertia.set(6.0f, 6.0f, 6.0f);
        body.maxAngularVelocitySq = 49.0f;
        body.solverIterationCount = 4;
        RigidBodyCore* made = core->createBody(body);
        if (made == nullptr) {
            continue;
        }
        ShapeCreationRecord box;
        box.kind = kShapeBox;
        box.body = made;
        box.halfExtents.set(0.5f, 0.5f, 0.5f);
        shapes.keep(core->createShape(box));
    }
}

// The step and count read back always satisfy the descriptor's rules (a descriptor may still name
// method 2, which only the setter refuses).
void sceneFuzzCheckTiming(const SdkScene& scene) {
    float step = 0.0f;
    uint32_t count = 0;
    int32_t method = 0;
    scene.getStepTiming(step, count, method, nullptr);
    if (!isValidStepTiming(step, count)) {
        __builtin_trap();
    }
}

// Right after a step of the fixed method, the accumulator keeps at most one step of backlog (a later
// timing change may leave more until the next step cuts it).
void sceneFuzzCheckAccumulator(const SdkScene& scene) {
    float step = 0.0f;
    uint32_t count = 0;
    int32_t method = 0;
    scene.getStepTiming(step, count, method, nullptr);
    if (method != kSubStepMethodVariable && scene.getTimeAccumulator() > step) {
        __builtin_trap();
    }
}

void sceneFuzzOperate(SceneFuzzReader& in, SdkScene& scene) {
    const uint32_t operations = in.byte() % (kSceneFuzzMostOperations + 1);
    for (uint32_t i = 0; i < operations; ++i) {
        switch (in.byte() % 5) {
        case 0:
        case 1: {
            const uint32_t steps = scene.getStepCount();
            scene.simulate(in.real());
            const uint32_t status = in.byte() % 4;
            const bool completed = scene.completeStep(status, true, nullptr);
            // The step's own timing was used only when this call started it and fetched all of it.
            if (scene.getStepCount() != steps && completed && (status & kStepStatusFinished) != 0) {
                sceneFuzzCheckAccumulator(scene);
            }
            break;
        }
        case 2:
            scene.setGravity(in.vector());
            break;
        case 3: {
            const float step = in.real();
            const auto count = static_cast<int32_t>(in.word() % 512) - 256;
            scene.setStepTiming(step, count, static_cast<int32_t>(in.byte() % 4));
            break;
        }
        default: {
            const auto a = static_cast<uint16_t>(in.byte() % 40);
            scene.setGroupCollision(a, static_cast<uint16_t>(in.byte() % 40), (in.byte() & 1) != 0);
            scene.getGroupCollision(a, 0);
            break;
        }
        }
        sceneFuzzCheckTiming(scene);
    }
    // Whatever was left running completes.
    if (scene.isSimulationRunning() && !scene.completeStep(kStepStatusFinished, true, nullptr)) {
        __builtin_trap();
    }
}

// Byte indexes into SceneFuzzReader::real's table, for the seeds.
constexpr uint8_t kSceneFuzzSeedZero = 0;
constexpr uint8_t kSceneFuzzSeedSixtieth = 1;
constexpr uint8_t kSceneFuzzSeedEarthGravity = 3;
constexpr uint8_t kSceneFuzzSeedThirtieth = 14;
// Operation bytes as sceneFuzzOperate reads them.
constexpr uint8_t kSceneFuzzSeedSimulate = 0;
constexpr uint8_t kSceneFuzzSeedStepTiming = 3;

// A fixed-step scene of three boxes stepped four times, once with the scene's own step thread and two
// workers and once on the caller's thread, ending with a change of the step timing.
void sceneFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (const uint8_t threads : {uint8_t{0}, uint8_t{1 | (2 << 2)}}) {
        std::vector<uint8_t> bytes = {kSceneFuzzSeedZero,
                                      kSceneFuzzSeedEarthGravity,
                                      kSceneFuzzSeedZero,
                                      kSceneFuzzSeedSixtieth,
                                      8,
                                      static_cast<uint8_t>(kSubStepMethodFixed + 1),
                                      threads,
                                      3,
                                      0,
                                      0,
                                      3,
                                      2,
                                      6,
                                      5,
                                      5};
        for (int step = 0; step < 4; ++step) {
            bytes.insert(bytes.end(), {kSceneFuzzSeedSimulate, kSceneFuzzSeedThirtieth,
                                       static_cast<uint8_t>(kStepStatusFinished)});
        }
        if (threads == 0) {
            bytes.insert(bytes.end(), {kSceneFuzzSeedStepTiming, kSceneFuzzSeedThirtieth, 4, 1, 0, 0, 0});
        }
        seeds.add(threads == 0 ? "fixed-step-boxes" : "fixed-step-boxes-own-thread", bytes.data(),
                  bytes.size());
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    installSdkRootLayer();
    LowLevelLayerDescriptor layer;
    layer.allocate = &sceneFuzzLowLevelAllocate;
    layer.free = &sceneFuzzLowLevelFree;
    initializeLowLevelLayer(layer);
    int32_t code = 0;
    g_sceneFuzzRoot = createPhysicsSdk(kPhysicsSdkVersion, &g_sceneFuzzAllocator, &g_sceneFuzzOutput,
                                       kEngineSdkDescriptor, &code);
    if (g_sceneFuzzRoot == nullptr) {
        __builtin_trap();
    }
    fuzzWriteSeedsWhenAsked(sceneFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    SceneFuzzReader in(data, size);
    SceneDescriptor descriptor;
    descriptor.gravity = in.vector();
    descriptor.fixedSubStep = in.real();
    descriptor.maxSubSteps = in.byte();
    descriptor.subStepMethod = static_cast<int32_t>(in.byte() % 5) - 1;
    const uint8_t threads = in.byte();
    descriptor.flags =
        ((threads & 1) != 0 ? kSceneFlagOwnStepThread : 0) | ((threads & 2) != 0 ? kSceneFlagNoSdkLock : 0);
    descriptor.workerThreadCount = (threads >> 2) % (kSceneFuzzMostWorkers + 1);
    const bool valid = descriptor.isValid();
    SdkScene* scene = g_sceneFuzzRoot->createScene(descriptor);
    if ((scene != nullptr) != valid) {
        __builtin_trap();
    }
    if (scene == nullptr) {
        return 0;
    }
    SceneFuzzShapes shapes;
    sceneFuzzAddBodies(in, scene->getLowLevelScene(), shapes);
    sceneFuzzOperate(in, *scene);
    shapes.release();
    g_sceneFuzzRoot->releaseScene(scene);
    return 0;
}

// libFuzzer entry point for a scene stepped while a remote debugger tool sends it commands. The scene (a
// static ground, three balls and a box on it, a static post, and an actor compartment with a ground and a
// ball of its own) is announced to the tool; then the input is a run of up to 64 operations, each a byte
// and its arguments: the tool picks one of the scene's actors, the drag anchor or an id of its own with a
// drag target, sends a target alone, takes its pick back or sends raw bytes (commands cut anywhere
// included); the scene steps (the connection reads what the tool sent when the scene asks for the pick
// after the step); the picked actor is released; the tool reconnects. Every float is drawn from a table
// of NaN, infinities, huge, tiny and plain values, or taken raw from the input. The first byte sets the
// size of the pieces in which the tool's bytes arrive.
// Property: no crash, hang or undefined behaviour; after every step each actor's position and each
// dynamic actor's velocity are finite (no NaN reaches a body from the tool), and a drag anchor exists only
// while a dynamic actor of the scene other than the anchor is picked; after the withdrawal the scene has
// taken no marker block with it.
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/debugger/RemoteDebuggerConnection.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/Compartment.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

PhysicsFuzzAllocator g_debuggerSceneAllocator;
PhysicsFuzzOutput g_debuggerSceneOutput;
SdkRoot* g_debuggerSceneRoot = nullptr;

constexpr uint32_t kDebuggerSceneMostOperations = 64;
constexpr float kDebuggerSceneStep = 1.0f / 60.0f;

// The operations of the input.
enum DebuggerSceneOperation : uint8_t {
    kDebuggerScenePick,      // actor index byte, then a target
    kDebuggerSceneTarget,    // a target
    kDebuggerSceneUnpick,    // the tool's request 0
    kDebuggerSceneRawBytes,  // a count byte (at most 15), then that many bytes sent as they are
    kDebuggerSceneStepOnce,  // simulate and the blocking fetch
    kDebuggerSceneRelease,   // the picked actor released
    kDebuggerSceneReconnect, // the tool's streams attached again
    kDebuggerSceneOperationCount
};

void* debuggerSceneLowLevelAllocate(size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}
void debuggerSceneLowLevelFree(void* block) {
    std::free(block);
}

class DebuggerSceneReader {
public:
    DebuggerSceneReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // A value of the table, or (its last entry) four raw bytes.
    float real() {
        static const float table[] = {0.0f,
                                      -0.0f,
                                      1.0f,
                                      -1.0f,
                                      2.5f,
                                      10.0f,
                                      -10.0f,
                                      1.0e3f,
                                      kDragTargetLimit,
                                      2.0f * kDragTargetLimit,
                                      1.0e30f,
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::denorm_min(),
                                      std::numeric_limits<float>::max()};
        const uint8_t pick = byte() % (std::size(table) + 1);
        if (pick < std::size(table)) {
            return table[pick];
        }
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            bits |= static_cast<uint32_t>(byte()) << (8 * i);
        }
        float raw;
        std::memcpy(&raw, &bits, 4);
        return raw;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The tool: the bytes it sent and the scene has not read yet, handed out in pieces of a fixed size.
class DebuggerSceneTool final : public DebuggerInput {
public:
    explicit DebuggerSceneTool(uint32_t piece) : m_piece(piece) {}
    bool isConnected() const override { return true; }
    void send(const void* bytes, size_t count) {
        const auto* b = static_cast<const uint8_t*>(bytes);
        m_pending.insert(m_pending.end(), b, b + count);
    }
    void sendByte(uint8_t b) { send(&b, 1); }
    void sendWord(uint32_t w) { send(&w, 4); }
    void sendTarget(const float xyz[3]) { send(xyz, 12); }

protected:
    int32_t receive(void* destination, uint32_t maximum, int32_t) override {
        const size_t n = std::min<size_t>({maximum, m_piece, m_pending.size() - m_at});
        if (n != 0) {
            std::memcpy(destination, m_pending.data() + m_at, n);
            m_at += n;
        }
        return static_cast<int32_t>(n);
    }

private:
    std::vector<uint8_t> m_pending;
    size_t m_at = 0;
    uint32_t m_piece;
};

class DebuggerSceneSink final : public DebuggerOutput {
public:
    bool isConnected() const override { return true; }
    uint32_t write(const void*, uint32_t bytes) override { return bytes; }
    bool flush() override { return true; }
};

Matrix3x4 debuggerScenePose(float x, float y, float z) {
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation.set(x, y, z);
    return pose;
}

PhysicsActor* debuggerSceneAddStatic(SdkScene& scene, const Vector3& halfExtents, const Vector3& at) {
    BoxShapeDescriptor box;
    box.dimensions = halfExtents;
    ActorDescriptor actor;
    actor.worldPose = debuggerScenePose(at.x, at.y, at.z);
    actor.shapes.pushBack(&box);
    return scene.createActor(actor);
}

PhysicsActor* debuggerSceneAddDynamic(SdkScene& scene, ShapeDescriptor& shape, const Vector3& at) {
    BodyDescriptor body;
    ActorDescriptor actor;
    actor.worldPose = debuggerScenePose(at.x, at.y, at.z);
    actor.shapes.pushBack(&shape);
    actor.body = &body;
    actor.density = 1.0f;
    return scene.createActor(actor);
}

void debuggerSceneBuild(SdkScene& scene) {
    PhysicsActor* ground =
        debuggerSceneAddStatic(scene, Vector3{10.0f, 0.5f, 10.0f}, Vector3{0.0f, -0.5f, 0.0f});
    debuggerSceneAddStatic(scene, Vector3{0.2f, 1.0f, 0.2f}, Vector3{3.0f, 1.0f, 0.0f});
    SphereShapeDescriptor sphere;
    sphere.radius = 0.5f;
    for (int i = 0; i < 3; ++i) {
        PhysicsActor* ball = debuggerSceneAddDynamic(scene, sphere, Vector3{-2.0f + 1.5f * i, 0.5f, 0.0f});
        if (ball != nullptr && ground != nullptr) {
            scene.setActorPairFlags(ball, ground, 0x100);
        }
    }
    BoxShapeDescriptor box;
    box.dimensions.set(0.4f, 0.4f, 0.4f);
    debuggerSceneAddDynamic(scene, box, Vector3{0.0f, 2.0f, 1.0f});
    // An actor compartment with a ground and a ball of its own: a pick of its ball drags it there.
    if (SceneCompartment* compartment = scene.createCompartment(CompartmentDescriptor())) {
        BoxShapeDescriptor floor;
        floor.dimensions.set(10.0f, 0.5f, 10.0f);
        ActorDescriptor floorActor;
        floorActor.worldPose = debuggerScenePose(0.0f, -0.5f, 0.0f);
        floorActor.shapes.pushBack(&floor);
        floorActor.compartment = compartment;
        scene.createActor(floorActor);
        BodyDescriptor body;
        ActorDescriptor ballActor;
        ballActor.worldPose = debuggerScenePose(5.0f, 0.5f, 5.0f);
        ballActor.shapes.pushBack(&sphere);
        ballActor.body = &body;
        ballActor.density = 1.0f;
        ballActor.compartment = compartment;
        scene.createActor(ballActor);
    }
}

bool debuggerSceneFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void debuggerSceneCheck(const SdkScene& scene) {
    for (uint32_t i = 0; i < scene.getActorCount(); ++i) {
        const PhysicsActor* actor = scene.getActor(i);
        Vector3 v;
        if (!debuggerSceneFinite(actor->getWorldPosition(v))) {
            __builtin_trap();
        }
        if (actor->isDynamic() && !debuggerSceneFinite(actor->getLinearVelocity(v))) {
            __builtin_trap();
        }
    }
    const PhysicsActor* picked = scene.getPickedActor();
    const PhysicsActor* anchor = scene.getDragAnchorActor();
    if (anchor != nullptr && (picked == nullptr || picked == anchor || !picked->isDynamic())) {
        __builtin_trap();
    }
}

uint32_t debuggerSceneKey(const PhysicsActor* actor) {
    return debuggerLinkId(static_cast<const api::ActorObject*>(actor)->identity());
}

void debuggerSceneOperate(DebuggerSceneReader& in, SdkScene& scene, DebuggerSceneTool& tool,
                          DebuggerSceneSink& sink) {
    RemoteDebuggerConnection* connection = getPhysicsServices()->getDebuggerLink();
    for (uint32_t i = 0; i < kDebuggerSceneMostOperations && !in.done(); ++i) {
        switch (in.byte() % kDebuggerSceneOperationCount) {
        case kDebuggerScenePick: {
            const uint32_t choice = in.byte() % (scene.getActorCount() + 2);
            uint32_t key = 0x5EED;
            if (choice < scene.getActorCount()) {
                key = debuggerSceneKey(scene.getActor(choice));
            } else if (choice == scene.getActorCount() && scene.getDragAnchorActor() != nullptr) {
                key = debuggerSceneKey(scene.getDragAnchorActor());
            }
            const float target[3] = {in.real(), in.real(), in.real()};
            tool.sendByte(kDebuggerCommandRequest);
            tool.sendWord(key);
            tool.sendTarget(target);
            break;
        }
        case kDebuggerSceneTarget: {
            const float target[3] = {in.real(), in.real(), in.real()};
            tool.sendByte(kDebuggerCommandPosition);
            tool.sendTarget(target);
            break;
        }
        case kDebuggerSceneUnpick:
            tool.sendByte(kDebuggerCommandRequest);
            tool.sendWord(0);
            break;
        case kDebuggerSceneRawBytes: {
            const uint8_t count = in.byte() % 16;
            for (uint8_t b = 0; b < count; ++b) {
                tool.sendByte(in.byte());
            }
            break;
        }
        case kDebuggerSceneStepOnce:
            scene.simulate(kDebuggerSceneStep);
            if (!scene.completeStep(kStepStatusFinished, true, nullptr)) {
                __builtin_trap();
            }
            debuggerSceneCheck(scene);
            break;
        case kDebuggerSceneRelease:
            if (PhysicsActor* picked = scene.getPickedActor()) {
                scene.releaseActor(picked);
            }
            break;
        default:
            // A command cut short made the connection drop the tool's input.
            connection->attachStreams(&tool, &sink);
            break;
        }
    }
}

void debuggerSceneWriteSeeds(FuzzSeeds& seeds) {
    // Table entries: 2 is 1.0, 4 is 2.5, 13 NaN, 9 twice the limit.
    const uint8_t drag[] = {16,
                            kDebuggerScenePick,
                            2,
                            2,
                            4,
                            2,
                            kDebuggerSceneStepOnce,
                            kDebuggerSceneStepOnce,
                            kDebuggerSceneStepOnce,
                            kDebuggerSceneTarget,
                            4,
                            4,
                            2,
                            kDebuggerSceneStepOnce,
                            kDebuggerSceneStepOnce,
                            kDebuggerSceneUnpick,
                            kDebuggerSceneStepOnce};
    seeds.add("drag-and-let-go", drag, sizeof(drag));
    const uint8_t refused[] = {3,
                               kDebuggerScenePick,
                               3,
                               13,
                               2,
                               2,
                               kDebuggerSceneStepOnce,
                               kDebuggerSceneTarget,
                               2,
                               9,
                               2,
                               kDebuggerSceneStepOnce,
                               kDebuggerSceneTarget,
                               2,
                               4,
                               2,
                               kDebuggerSceneStepOnce,
                               kDebuggerSceneRelease,
                               kDebuggerSceneStepOnce};
    seeds.add("unusable-targets-then-release", refused, sizeof(refused));
    const uint8_t cut[] = {1,
                           kDebuggerSceneRawBytes,
                           3,
                           '+',
                           1,
                           2,
                           kDebuggerSceneStepOnce,
                           kDebuggerSceneReconnect,
                           kDebuggerScenePick,
                           0,
                           2,
                           2,
                           2,
                           kDebuggerSceneStepOnce};
    seeds.add("cut-command-reconnect", cut, sizeof(cut));
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    fuzzWriteSeedsWhenAsked(debuggerSceneWriteSeeds);
    installSdkRootLayer();
    LowLevelLayerDescriptor layer;
    layer.allocate = &debuggerSceneLowLevelAllocate;
    layer.free = &debuggerSceneLowLevelFree;
    initializeLowLevelLayer(layer);
    int32_t code = 0;
    g_debuggerSceneRoot = createPhysicsSdk(kPhysicsSdkVersion, &g_debuggerSceneAllocator,
                                           &g_debuggerSceneOutput, kEngineSdkDescriptor, &code);
    if (g_debuggerSceneRoot == nullptr) {
        __builtin_trap();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 1) {
        return 0;
    }
    DebuggerSceneReader in(data + 1, size - 1);
    SceneDescriptor descriptor;
    descriptor.gravity.set(0.0f, -9.81f, 0.0f);
    SdkScene* scene = g_debuggerSceneRoot->createScene(descriptor);
    if (scene == nullptr) {
        __builtin_trap();
    }
    debuggerSceneBuild(*scene);
    DebuggerSceneTool tool(1 + data[0] % 64);
    DebuggerSceneSink sink;
    RemoteDebuggerConnection* connection = getPhysicsServices()->getDebuggerLink();
    connection->attachStreams(&tool, &sink);
    g_debuggerSceneRoot->announceToDebugger();
    debuggerSceneOperate(in, *scene, tool, sink);
    g_debuggerSceneRoot->withdrawFromDebugger();
    if (scene->getDebuggerBlockCount() != 0 || scene->getDebuggerObjectCount() != 0) {
        __builtin_trap();
    }
    connection->attachStreams(nullptr, nullptr);
    g_debuggerSceneRoot->releaseScene(scene);
    return 0;
}

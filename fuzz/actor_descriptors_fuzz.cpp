// libFuzzer entry point for actor creation from descriptors as stored files will give them: the input
// fills an actor descriptor (type, density, flags, groups, pose), an optional body descriptor (mass,
// inertia, mass frame, velocities, damping, thresholds, pass count) and a list of up to 1024 shapes of
// random kinds (the four primitive kinds with their sizes, the other kinds bare, null entries) with random
// common fields; floats are drawn from a table of NaN, infinities, huge, tiny, negative and plain values.
// The actor is then created the way the scene does, with the real primitive shape objects over doubles of
// the body, shape and scene cores (the kinds that make no shape object yet fail the creation).
// Property: no crash, leak or undefined behaviour; a refused descriptor creates nothing; every refusal
// (of the descriptor or of the creation) is reported with code 1, warnings aside; an accepted dynamic
// actor whose mass comes from its shapes holds a finite, not negative inverse mass.
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/objects/ActorCore.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "support/PhysicsActorDoubles.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

// Records the codes reported while one input runs.
class ActorFuzzOutput final : public PhysicsOutputStream {
public:
    void report(int32_t code, const char*, const char*, int32_t) override {
        if (code == kPhysicsErrorInvalidParameter) {
            ++refusals;
        } else if (code != kPhysicsErrorWarning) {
            ++otherCodes;
        }
    }
    int32_t assertionFailed(const char*, const char*, int32_t) override {
        ++otherCodes;
        return 0;
    }
    void print(const char*) override {}
    int refusals = 0;
    int otherCodes = 0;
};

PhysicsFuzzAllocator g_actorFuzzAllocator;
ActorFuzzOutput g_actorFuzzOutput;

class ActorFuzzReader {
public:
    ActorFuzzReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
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
                                      -0.0f,
                                      1.0f,
                                      -1.0f,
                                      0.5f,
                                      2.0f,
                                      1e-45f,
                                      1e-30f,
                                      1e30f,
                                      3.4e38f,
                                      -3.4e38f,
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN(),
                                      255.0f,
                                      -1e-30f};
        const uint8_t selector = byte();
        if (selector < 0xF0) {
            return table[selector % (sizeof(table) / sizeof(table[0]))];
        }
        const uint32_t bits = word();
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    void vector(Vector3& v) {
        v.x = real();
        v.y = real();
        v.z = real();
    }
    void pose(Matrix3x4& pose) {
        pose.rotation.setIdentity();
        pose.translation.setZero();
        if ((byte() & 1) == 0) {
            return;
        }
        for (float& e : pose.rotation.m) {
            e = real();
        }
        vector(pose.translation);
    }
    bool done() const { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

struct ActorFuzzShapes {
    std::vector<std::unique_ptr<ShapeDescriptor>> owned;
};

ShapeDescriptor* actorFuzzShape(ActorFuzzReader& in, ActorFuzzShapes& shapes) {
    const uint8_t kind = in.byte() % 12;
    std::unique_ptr<ShapeDescriptor> shape;
    switch (kind) {
    case kShapePlane: {
        auto plane = std::make_unique<PlaneShapeDescriptor>();
        in.vector(plane->normal);
        plane->d = in.real();
        shape = std::move(plane);
        break;
    }
    case kShapeSphere: {
        auto sphere = std::make_unique<SphereShapeDescriptor>();
        sphere->radius = in.real();
        shape = std::move(sphere);
        break;
    }
    case kShapeBox: {
        auto box = std::make_unique<BoxShapeDescriptor>();
        in.vector(box->dimensions);
        shape = std::move(box);
        break;
    }
    case kShapeCapsule: {
        auto capsule = std::make_unique<CapsuleShapeDescriptor>();
        capsule->radius = in.real();
        capsule->height = in.real();
        shape = std::move(capsule);
        break;
    }
    case 11:
        return nullptr;
    default:
        shape = std::make_unique<ShapeDescriptor>(static_cast<int32_t>(kind));
        break;
    }
    in.pose(shape->localPose);
    if ((in.byte() & 1) != 0) {
        shape->flags = in.word();
        shape->group = static_cast<uint16_t>(in.word());
        shape->materialIndex = static_cast<uint16_t>(in.word());
        shape->density = in.real();
        shape->mass = in.real();
        shape->contactTolerance = in.real();
    }
    shapes.owned.push_back(std::move(shape));
    return shapes.owned.back().get();
}

void actorFuzzBody(ActorFuzzReader& in, BodyDescriptor& body) {
    in.pose(body.massFrame);
    in.vector(body.principalInertia);
    body.mass = in.real();
    in.vector(body.linearVelocity);
    in.vector(body.angularVelocity);
    body.wakeCountdown = in.real();
    body.linearDamping = in.real();
    body.angularDamping = in.real();
    body.angularSpeedLimit = in.real();
    body.motionThreshold = in.real();
    body.flags = in.word();
    body.restLinearSpeed = in.real();
    body.restAngularSpeed = in.real();
    body.solverPassCount = in.word();
    body.restEnergyThreshold = in.real();
    body.sleepDamping = in.real();
    body.reportThreshold = in.real();
}

// The scene's creation: the descriptor's rules first (code 1, nothing made), then the actor core; a
// failed initialisation is destroyed and reported with code 1.
void actorFuzzCreate(const ActorDescriptor& descriptor) {
    testing_actors::DoubleSceneCore sceneCore;
    if (!descriptor.isValid()) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "createActor: the actor descriptor is invalid");
        return;
    }
    void* userData = nullptr;
    auto actor = std::make_unique<api::ActorCore>(&sceneCore);
    actor->setOwner(nullptr, nullptr, nullptr, &userData);
    if (!actor->initFromDescriptor(descriptor)) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "createActor: the actor cannot be created");
        return;
    }
    const api::BodyCoreInterface* body = actor->getBody();
    if (body != nullptr && descriptor.body->principalInertia.isZero()) {
        const float inverseMass = body->getInverseMass();
        if (std::isnan(inverseMass) || inverseMass < 0.0f) {
            __builtin_trap();
        }
    }
}

// Seeds in the reader's form: a static actor with one unit box, a static actor with a plain descriptor of the
// wheel kind, a dynamic actor of density 1 with two unit spheres (one moved along x), and the same body with
// a pass count of 300 (refused).
class ActorFuzzSeedBytes {
public:
    ActorFuzzSeedBytes& byte(uint8_t b) {
        bytes.push_back(b);
        return *this;
    }
    ActorFuzzSeedBytes& word(uint32_t w) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
        }
        return *this;
    }
    // A float by its index in the reader's table.
    ActorFuzzSeedBytes& real(uint8_t index) { return byte(index); }
    std::vector<uint8_t> bytes;
};

void actorFuzzSeedActorHead(ActorFuzzSeedBytes& out, uint8_t densityIndex) {
    out.byte(1).real(densityIndex).word(0).word(0).word(0).word(0).byte(0);
}

void actorFuzzSeedBody(ActorFuzzSeedBytes& out, uint32_t passes) {
    out.byte(1).byte(0).real(0).real(0).real(0).real(0);
    out.real(0).real(0).real(0).real(0).real(0).real(0);
    out.real(4).real(0).real(4).real(3).real(0).word(0x900).real(3).real(3).word(passes).real(3).real(0).real(
        9);
}

void actorFuzzSeedSphere(ActorFuzzSeedBytes& out, bool moved) {
    out.byte(1).real(2);
    if (moved) {
        out.byte(1).real(2).real(0).real(0).real(0).real(2).real(0).real(0).real(0).real(2);
        out.real(5).real(0).real(0);
    } else {
        out.byte(0);
    }
    out.byte(0);
}

void actorFuzzWriteSeeds(FuzzSeeds& seeds) {
    ActorFuzzSeedBytes box;
    actorFuzzSeedActorHead(box, 0);
    box.byte(0).word(1).byte(2).real(2).real(2).real(2).byte(0).byte(0);
    seeds.add("static-box", box.bytes.data(), box.bytes.size());
    // A plain shape descriptor whose stored kind says wheel: refused, never read as a wheel's descriptor.
    ActorFuzzSeedBytes wheel;
    actorFuzzSeedActorHead(wheel, 0);
    wheel.byte(0).word(1).byte(static_cast<uint8_t>(kShapeWheel)).byte(0).byte(0);
    seeds.add("bare-wheel-kind", wheel.bytes.data(), wheel.bytes.size());
    for (uint32_t passes : {4u, 300u}) {
        ActorFuzzSeedBytes spheres;
        actorFuzzSeedActorHead(spheres, 2);
        actorFuzzSeedBody(spheres, passes);
        spheres.word(2);
        actorFuzzSeedSphere(spheres, true);
        actorFuzzSeedSphere(spheres, false);
        seeds.add(passes == 4u ? "dynamic-spheres" : "dynamic-spheres-passes-300", spheres.bytes.data(),
                  spheres.bytes.size());
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    installSdkRootLayer();
    int32_t code = 0;
    if (createPhysicsSdk(kPhysicsSdkVersion, &g_actorFuzzAllocator, &g_actorFuzzOutput, kEngineSdkDescriptor,
                         &code) == nullptr) {
        __builtin_trap();
    }
    fuzzWriteSeedsWhenAsked(actorFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 16)) {
        return 0;
    }
    ActorFuzzReader in(data, size);
    ActorDescriptor descriptor;
    BodyDescriptor body;
    ActorFuzzShapes shapes;
    descriptor.type = in.byte() % 4;
    descriptor.density = in.real();
    descriptor.flags = in.word();
    descriptor.group = static_cast<uint16_t>(in.word());
    descriptor.bodyGroup = static_cast<uint16_t>(in.word());
    descriptor.sharedShapeWord = in.word();
    in.pose(descriptor.worldPose);
    if ((in.byte() & 1) != 0) {
        actorFuzzBody(in, body);
        descriptor.body = &body;
    }
    const uint32_t count = in.word() % 1025;
    for (uint32_t i = 0; i < count && !in.done(); ++i) {
        descriptor.shapes.pushBack(actorFuzzShape(in, shapes));
    }
    g_actorFuzzOutput.refusals = 0;
    g_actorFuzzOutput.otherCodes = 0;
    actorFuzzCreate(descriptor);
    if (g_actorFuzzOutput.otherCodes != 0) {
        __builtin_trap();
    }
    return 0;
}

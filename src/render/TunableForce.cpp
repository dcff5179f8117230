/*
 * Computes a pulsing force from scene components and sums it over a global intrusive list, and
 * separately provides a repeatable two-dimensional gradient noise. Components enter the list when
 * enabled and leave it when disabled or destroyed, so the sum walks just the listed ones. The
 * forces depend on the box asked about, the owner's transform and the time since the level was
 * loaded; nothing is cached between calls.
 */
#include "render/TunableForce.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeTree.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cmath>

namespace vireo {

namespace {

// The head is made on first use, so it does not depend on the order of static initialisation; a
// null next marks a head that is not initialised yet.
ListNode& tunableListHead() {
    static ListNode head;
    if (head.next == nullptr) {
        head.initAsHead();
    }
    return head;
}

float tunableLength(const Vector3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A zero vector comes back unchanged, which avoids a division by zero.
Vector3 tunableNormalized(const Vector3& v) {
    const float length = tunableLength(v);
    return length > 0.0f ? v / length : v;
}

} // namespace

TunableComponent::TunableComponent(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode) {
    // The back pointer lets sumTunableForces get from a list node to its component.
    listNode.owner = this;
}

TunableComponent::~TunableComponent() {
    removeFromList();
}

void TunableComponent::insertIntoList() {
    // Unlinking first makes a repeated insert a move to the front rather than a second link of the
    // same node.
    listNode.unlink();
    listNode.insertAfter(tunableListHead());
}

void TunableComponent::removeFromList() {
    listNode.unlink();
}

Vector4 TunableComponent::computeForce(const CenterExtentBox& box, float time) {
    // Twice the half extent times 0.5 is one half extent, so the sample lies on the box's top
    // face: centre y 3 and extent y 2 give y 5.
    const Vector3 sample{box.center.x, box.center.y + 2.0f * box.extent.y * kForceSampleHeight, box.center.z};
    const float phase =
        sample.x * kWavePositionScale + sample.z * kWavePositionScale + time * waveRate * kWaveTimeScale;
    const float wave =
        (std::cos(phase * kWaveFrequencyA) + std::cos(phase) + std::cos(phase * kWaveFrequencyB)) *
        kWaveSumScale;
    // The scaled sum of three cosines stays within -1 to 1, so the default amplitude of 0.5 keeps
    // the pulse between 0.5 and 1.5; at phase 0 it is 1.5.
    const float pulse = wave * waveAmplitude + kWaveBias;
    Entity* entity = getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    if (transform == nullptr) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    if (mode == 0) {
        const Vector3 d = tunableNormalized(transform->transformDirection(kForceLocalAxis));
        return {directionalStrength * d.x * pulse, directionalStrength * d.y * pulse,
                directionalStrength * d.z * pulse, scalarStrength * pulse};
    }
    const Vector3 position = transform->getWorldPosition();
    // The falloff drops with the squared distance to the box, not to the sample point: radius 20
    // and a squared distance of 100 give 1 - 100/400 = 0.75. A radius of 0 gives no force.
    const float falloff =
        radius != 0.0f ? 1.0f - sqrDistancePointToBox(position, box) / (radius * radius) : 0.0f;
    if (!(falloff > 0.0f)) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    // A sample point exactly at the owner has no direction: only the scalar part remains.
    const Vector3 d = tunableNormalized(sample - position);
    const float f = falloff * pulse;
    return {directionalStrength * d.x * f, directionalStrength * d.y * f, directionalStrength * d.z * f,
            scalarStrength * f};
}

ListNode& getTunableComponentList() {
    return tunableListHead();
}

Vector4 sumTunableForces(ListNode& list, const CenterExtentBox& box) {
    const TimeManager* time = getTimeManager();
    const float now = time != nullptr ? static_cast<float>(time->getTimeSinceLevelLoad()) : 0.0f;
    Vector4 sum{0.0f, 0.0f, 0.0f, 0.0f};
    // The walk ends at the sentinel passed in, so each other node must be a TunableListNode, and
    // the list must not change while it runs.
    for (ListNode* node = list.next; node != &list; node = node->next) {
        const Vector4 force = static_cast<TunableListNode*>(node)->owner->computeForce(box, now);
        sum.x += force.x;
        sum.y += force.y;
        sum.z += force.z;
        sum.w += force.w;
    }
    return sum;
}

// ---- gradient noise ----

namespace {

// A permutation of 0..255 written twice, shuffled once from a fixed seed (a linear congruential generator
// driving a Fisher-Yates shuffle), so every run of the engine has the same noise.
struct NoisePermutation {
    NoisePermutation() {
        uint8_t base[256];
        for (int i = 0; i < 256; ++i) {
            base[i] = static_cast<uint8_t>(i);
        }
        uint32_t state = 0x2545F491u;
        for (int i = 255; i > 0; --i) {
            state = state * 1664525u + 1013904223u;
            const int j = static_cast<int>((state >> 8) % static_cast<uint32_t>(i + 1));
            const uint8_t t = base[i];
            base[i] = base[j];
            base[j] = t;
        }
        // The second copy spares a wrap in gradientNoise2D: its largest index is 255 + 255 + 1 =
        // 511.
        for (int i = 0; i < 512; ++i) {
            p[i] = base[i & 255];
        }
    }
    int p[512];
};

const NoisePermutation& noisePermutation() {
    static const NoisePermutation table;
    return table;
}

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope at both ends, so neighbouring cells join
// without a visible crease.
float noiseFade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float noiseLerp(float t, float a, float b) {
    return a + t * (b - a);
}

// The low four hash bits choose the gradient, and the result is its dot product with the offset: 1
// gives -x + y, 5 gives -x.
float noiseGrad(int hash, float x, float y) {
    const int h = hash & 15;
    const float a = h < 8 ? x : y;
    const float b = h < 4 ? y : (h == 12 || h == 14 ? x : 0.0f);
    return ((h & 1) != 0 ? -a : a) + ((h & 2) != 0 ? -b : b);
}

} // namespace

float gradientNoise2D(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return 0.0f; // no cell to take the gradients from
    }
    x = std::fabs(x);
    y = std::fabs(y);
    const float floorX = std::floor(x), floorY = std::floor(y);
    // Cells wrap at 256, so the pattern repeats: cell 300 uses the gradients of cell 44.
    const int X = static_cast<int>(static_cast<int64_t>(floorX) & 255);
    const int Y = static_cast<int>(static_cast<int64_t>(floorY) & 255);
    const float fx = std::fmin(x - floorX, 1.0f), fy = std::fmin(y - floorY, 1.0f);
    const float u = noiseFade(fx), v = noiseFade(fy);
    const int* p = noisePermutation().p;
    // Hashes the cell's four corners: A and B are the left and right columns, and the second
    // letter picks the lower or upper row.
    const int A = p[X] + Y, AA = p[A], AB = p[A + 1];
    const int B = p[X + 1] + Y, BA = p[B], BB = p[B + 1];
    return noiseLerp(v, noiseLerp(u, noiseGrad(p[AA], fx, fy), noiseGrad(p[BA], fx - 1.0f, fy)),
                     noiseLerp(u, noiseGrad(p[AB], fx, fy - 1.0f), noiseGrad(p[BB], fx - 1.0f, fy - 1.0f)));
}

// ---- stored form and registration ----

template <typename Kind> void TunableComponent::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
    kind.transfer(mode, "mode");
    kind.transfer(radius, "radius");
    kind.transfer(directionalStrength, "directionalStrength");
    kind.transfer(scalarStrength, "scalarStrength");
    kind.transfer(waveAmplitude, "waveAmplitude");
    kind.transfer(waveRate, "waveRate");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(TunableComponent, TunableComponent::kClassName);

Object* createTunableComponent(MemoryLabel label, ObjectCreationMode mode) {
    auto* component = VIREO_NEW(TunableComponent, label, label, mode);
    // Sets the flag directly without calling onEnable, so a new component is not listed yet.
    component->enabled = true;
    return component;
}

namespace {

void tunableRegisterClass() {
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(TunableComponent::kClassId, EnableableComponent::kClassId, TunableComponent::kClassName,
                   static_cast<int32_t>(sizeof(TunableComponent)), createTunableComponent, false);
}

} // namespace

void registerTunableComponentClassCallbacks() {
    registerClassCallbacks(TunableComponent::kClassId, tunableRegisterClass, nullptr, nullptr, nullptr);
}

} // namespace vireo

// A cloth's debug view: with kClothVisualize the SDK parameters choose what is drawn (the mesh, contacts
// and holds, markers on particles of a kind, the sleep state, the valid bounds) and the visualization scale
// sizes markers and arrows; every kind then draws its particle graph's pairs and points.
#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/ShapeCore.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// Parameter numbers that switch the categories; a value above zero turns one on. For collisions
// the value also stretches the drawn contact normals.
constexpr uint32_t kParamVisualizeClothMesh = 63;
constexpr uint32_t kParamVisualizeClothCollisions = 64;
constexpr uint32_t kParamVisualizeClothNoBending = 65;
constexpr uint32_t kParamVisualizeClothSleep = 67;
constexpr uint32_t kParamVisualizeClothTearable = 80;
constexpr uint32_t kParamVisualizeClothTearPreferred = 81;
constexpr uint32_t kParamVisualizeClothHeld = 82;
constexpr uint32_t kParamVisualizeClothValidBounds = 92;
constexpr uint32_t kParamVisualizeClothSlow = 94;
constexpr uint32_t kParamVisualizeClothGraph = 102;

// Colours are packed as 0xRRGGBB, the layout that clothDrawPack builds.
constexpr uint32_t kClothDrawYellow = 0xFFFF00u;
constexpr uint32_t kClothDrawRed = 0xFF0000u;
constexpr uint32_t kClothDrawGreen = 0x00FF00u;
constexpr uint32_t kClothDrawOrange = 0xFF8C00u;
// Marker sizes per unit of the visualization scale.
constexpr float kClothMarkerSize = 0.01f;
// The sleep box's colour components run up to this; a cloth without a positive wake timer shows as awake.
constexpr float kClothSleepColourScale = 255.0f;
constexpr float kClothSleepFallback = 1.0f;
// Marker colours by the bit number of the particle flag they mark.
constexpr uint32_t kClothMarkerColours[16] = {
    0x00FF00u, 0x008000u, 0xFF0000u, 0xFF00FFu, 0x808080u, 0x00FFFFu, 0x0000FFu, 0xFFFF00u,
    0xFF8000u, 0x8000FFu, 0x804000u, 0xFFFFFFu, 0x404040u, 0x00FF80u, 0xFF0080u, 0x80FF00u};

// Each component rounded toward zero into 0..255 (a NaN gives 0).
uint32_t clothDrawPack(float r, float g, float b) {
    // The comparison is false for a NaN, and the cap comes before the conversion, because
    // converting a NaN or an out-of-range float to an integer is undefined in C++. So -3 gives 0,
    // 127.9 gives 127 and 300 gives 255.
    const auto byte = [](float v) { return v >= 0.0f ? uint32_t(minFloat(v, 255.0f)) : 0u; };
    return (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

} // namespace

// The colour follows the highest set bit of the flag: 0x4 stops at bit 2 and draws 0xFF0000. Flags
// above bit 15 share the last colour, and 0 takes the first.
void drawParticleMarker(DebugRenderer& renderer, uint32_t flagValue, const Vector3& position, float size) {
    uint32_t bit = 0;
    while (bit < 15 && (flagValue >> (bit + 1)) != 0) {
        ++bit;
    }
    Matrix3x3 identity;
    identity.setIdentity();
    renderer.addBox(position, Vector3{size, size, size}, identity, kClothMarkerColours[bit]);
}

// The categories are drawn for the cloth kind alone, while the graph's pairs and points are drawn
// for other kinds too, under the same flag.
void CoreCloth::visualize(DebugRenderer& renderer) {
    if (kind == kClothKindCloth && (flags & kClothVisualize) != 0) {
        drawClothCategories(renderer);
    }
    if ((flags & kClothVisualize) != 0 && getSdkParameter(kParamVisualizeClothGraph) > 0.0f) {
        for (const GraphPair& pair : particleGraph.pairList) {
            // Pairs that name a particle outside the array are skipped instead of read.
            if (pair.first < particles.size() && pair.second < particles.size()) {
                renderer.addLine(particles[pair.first].position, particles[pair.second].position,
                                 kClothDrawOrange);
            }
        }
        for (uint32_t p : particleGraph.pointList) {
            if (p < particles.size()) {
                // These points have a fixed size; the visualization scale does not affect them.
                renderer.addPoint(particles[p].position, kClothMarkerSize, kClothDrawRed);
            }
        }
    }
}

void CoreCloth::drawClothCategories(DebugRenderer& renderer) {
    const float scale = getSdkParameter(kSdkParameterVisualizationScale);
    const float marker = scale * kClothMarkerSize;
    // Marks the particles that carry a flag when the given parameter is on. The flag to test and
    // the flag that picks the colour are passed separately.
    const auto markAll = [&](uint32_t parameter, uint32_t flag, uint32_t markerFlag) {
        if (getSdkParameter(parameter) > 0.0f) {
            for (const ClothParticle& p : particles) {
                if ((p.flags & flag) != 0) {
                    drawParticleMarker(renderer, markerFlag, p.position, marker);
                }
            }
        }
    };
    if (getSdkParameter(kParamVisualizeClothMesh) > 0.0f) {
        for (uint32_t t = 0; t < triangleCount; ++t) {
            const uint32_t* c = &primitiveIndices[3 * t];
            for (uint32_t k = 0; k < 3; ++k) {
                // The remainder closes the triangle: edges 0-1, 1-2 and 2-0. An edge shared by two
                // triangles is drawn twice.
                renderer.addLine(particles[c[k]].position, particles[c[(k + 1) % 3]].position,
                                 kClothDrawYellow);
            }
        }
    }
    const float collisions = getSdkParameter(kParamVisualizeClothCollisions);
    if (collisions > 0.0f) {
        for (const ClothParticle& p : particles) {
            if ((p.flags & kParticleInContact) == 0) {
                continue;
            }
            if ((p.flags & kParticleHeld) != 0 && p.heldShape != nullptr) {
                // A particle held by its contact stores a point in the shape's frame, so it goes
                // through the current pose. The red line then shows how far the particle is from
                // where it should be.
                const Vector3 target = clothTransform(*p.heldShape->getGlobalPose(), p.attachPosition);
                renderer.addLine(p.predictedPosition, target, kClothDrawRed);
                renderer.addPoint(target, marker, kClothDrawRed);
            } else {
                // For a plane contact attachPosition is not a point but the colour left by
                // sweepAgainstShapes: blue for a swept hit, green for a resting one. Components
                // from 0 to 1 are scaled up to bytes.
                renderer.addRay(p.predictedPosition, p.contactNormal, scale * collisions,
                                clothDrawPack(p.attachPosition.x * 255.0f, p.attachPosition.y * 255.0f,
                                              p.attachPosition.z * 255.0f));
            }
        }
    }
    markAll(kParamVisualizeClothNoBending, kParticleNoBending, kParticleNoBending);
    if (getSdkParameter(kParamVisualizeClothSleep) > 0.0f) {
        // The box fades from white to red as the sleep counter runs down. A counter of 0.1 with a
        // wake timer of 0.4 gives 0.25, so green and blue become 63 beside a full red. Testing the
        // timer first avoids a division by zero.
        const float f = wakeTimer > 0.0f ? maxFloat(sleepCounter, 0.0f) / wakeTimer : kClothSleepFallback;
        // A static cloth has no countdown worth showing, so its box is plain blue.
        const uint32_t colour = (flags & kClothStatic) != 0
                                    ? clothDrawPack(0.0f, 0.0f, kClothSleepColourScale)
                                    : clothDrawPack(kClothSleepColourScale, f * kClothSleepColourScale,
                                                    f * kClothSleepColourScale);
        Vector3 centre, half;
        publishedBounds.centerInto(centre);
        publishedBounds.extentsInto(half);
        Matrix3x3 identity;
        identity.setIdentity();
        renderer.addBox(centre, half, identity, colour);
    }
    markAll(kParamVisualizeClothSlow, kParticleSlow, kParticleSlow);
    // Tearable particles and tearable holds share one parameter but get different colours from
    // their flag bits.
    markAll(kParamVisualizeClothTearable, kParticleTearable, kParticleTearable);
    markAll(kParamVisualizeClothTearable, kParticleHoldTearable, kParticleHoldTearable);
    markAll(kParamVisualizeClothTearPreferred, kParticleTearPreferred, kParticleTearPreferred);
    if (getSdkParameter(kParamVisualizeClothHeld) > 0.0f) {
        for (const ClothParticle& p : particles) {
            // Leaving out particles in contact keeps this to holds made through the interface,
            // since a hold made by the sweep sets both flags.
            if ((p.flags & (kParticleHeld | kParticleInContact)) == kParticleHeld) {
                drawParticleMarker(renderer, kParticleHeld, p.position, marker);
                const bool onBody = p.heldShape != nullptr && p.heldShape->body != nullptr;
                // Red marks a hold on a shape with a body; green marks a hold on a shape without
                // one or at a world position.
                renderer.addPoint(p.position, marker, onBody ? kClothDrawRed : kClothDrawGreen);
            }
        }
    }
    // The bounds are drawn only if the cloth uses them, whatever the parameter says.
    if ((flags & kClothValidBounds) != 0 && getSdkParameter(kParamVisualizeClothValidBounds) > 0.0f) {
        Vector3 centre, half;
        allowedBounds.centerInto(centre);
        allowedBounds.extentsInto(half);
        Matrix3x3 identity;
        identity.setIdentity();
        renderer.addBox(centre, half, identity, kClothDrawYellow);
    }
}

} // namespace vireo::physicssdk

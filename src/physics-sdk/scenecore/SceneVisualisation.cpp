// The scene core's debug view at the end of a simulate call: bodies, joints and the step's pairs draw
// themselves, then the bounds and shapes that the SDK's visualisation parameters ask for, then the managed
// simulation objects. SDK parameter 9 (the visualisation scale) at zero turns all of it off.

#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/debugger/RemoteDebuggerConnection.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/ContactReports.h"
#include "physics-sdk/scenecore/JointTrees.h"
#include "physics-sdk/scenecore/ManagedObjectTable.h"
#include "physics-sdk/scenecore/PointContactPairs.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SceneJoints.h"
#include "physics-sdk/scenecore/ScenePairManager.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/ShapeCore.h"

#include <cmath>

namespace vireo::physicssdk {
namespace {

// The colour of a shape's bounds and of an actor's united bounds.
constexpr uint32_t kVisualShapeBoundsColour = 0xFFFFFF00u;
// Differs from the shape bounds' colour, so that the two kinds of box can be told apart when both
// bounds parameters are on.
constexpr uint32_t kVisualActorBoundsColour = 0xFFFF00FFu;
// The colour of a body's line to its island parent.
constexpr uint32_t kVisualIslandLinkColour = 0xFFFFFF00u;
// The shape visualisation parameters: any of them non-zero makes every shape draw itself.
constexpr uint32_t kVisualShapeParameters[] = {39, 40, 45, 42, 43, 44, 72, 51};
// The contact drawing parameters: 33 a cross at each point, 34 the normal, 35 the normal scaled by the
// separation, 36 the normal in the force colour (each a length before the visualisation scale).
constexpr uint32_t kVisualContactCross = 33;
constexpr uint32_t kVisualContactNormal = 34;
constexpr uint32_t kVisualContactSeparation = 35;
constexpr uint32_t kVisualContactForce = 36;
constexpr uint32_t kVisualContactForceColour = 0xFF0000u;
constexpr uint32_t kVisualContactNormalColour = 0x0000FFu;
constexpr uint32_t kVisualContactSeparationColour = 0xFFFF00u;
// The cross shares the normal's colour. With both on, only the shape tells them apart: three lines
// centred on the point against one that starts there.
constexpr uint32_t kVisualContactCrossColour = 0x0000FFu;

// The test is an exact comparison with 0, so a negative value would count as on too. An unknown id
// is reported by getSdkParameter and reads as 0, which means off.
bool visualParameterOn(uint32_t id) {
    return getSdkParameter(id) != 0.0f;
}

bool visualAnyShapeParameterOn() {
    for (uint32_t id : kVisualShapeParameters) {
        if (visualParameterOn(id)) {
            return true;
        }
    }
    return false;
}

// MinMaxBox is axis-aligned in world space, so the renderer's oriented box gets identity axes.
void visualDrawWorldBox(DebugRenderer& renderable, const MinMaxBox& bounds, uint32_t colour) {
    Vector3 centre;
    Vector3 extents;
    bounds.centerInto(centre);
    bounds.extentsInto(extents);
    Matrix3x3 axes;
    axes.setIdentity();
    renderable.addBox(centre, extents, axes, colour);
}

ShapeCore* visualShapeAt(const ActorCore& actor, uint32_t index) {
    return static_cast<ShapeCore*>(actor.shapes.at(index));
}

// With compound false, each shape carrying the visualisation flag gets its own box. With compound
// true, the actor gets at most one box around everything, and a single flagged shape is enough to
// ask for it: three shapes with one flagged give one united box.
void visualDrawActorBounds(DebugRenderer& renderable, ActorCore& actor, uint32_t colour, bool compound) {
    const uint32_t count = actor.shapes.size();
    if (!compound) {
        for (uint32_t i = 0; i < count; ++i) {
            ShapeCore* shape = visualShapeAt(actor, i);
            if (shape->hasAnyFlag(kShapeFlagVisualization)) {
                MinMaxBox bounds;
                shape->getWorldBounds(bounds);
                visualDrawWorldBox(renderable, bounds, colour);
            }
        }
        return;
    }
    bool anyVisualised = false;
    for (uint32_t i = 0; i < count; ++i) {
        anyVisualised = anyVisualised || visualShapeAt(actor, i)->hasAnyFlag(kShapeFlagVisualization);
    }
    // A lone shape is left out because its united box would only repeat the box of the shape
    // itself.
    if (count > 1 && anyVisualised) {
        MinMaxBox united;
        actor.getWorldBounds(united);
        visualDrawWorldBox(renderable, united, colour);
    }
}

// The contact drawing settings of one visualisation.
struct VisualContactDrawing {
    // Not owned. The struct lives on the stack of drawPairs and reaches the point callback as its
    // untyped context, so it only has to outlast the visits.
    DebugRenderer* renderer;
    float scale;
    // These four hold the raw parameter values; 0 switches that drawing off, and the callback
    // multiplies by scale when it draws.
    float cross;
    float normal;
    float separation;
    float force;
};

// The step is length times the direction's own length, so a unit direction gives exactly length.
// From (1, 0, 0) along (0, 1, 0) by 2 the result is (1, 2, 0); a negative length goes the other
// way, which the cross relies on.
Vector3 visualAlong(const Vector3& origin, const Vector3& direction, float length) {
    return Vector3{origin.x + direction.x * length, origin.y + direction.y * length,
                   origin.z + direction.z * length};
}

// Called once per contact point with a VisualContactDrawing as context. At most one line along the
// normal is drawn, with force taking precedence over normal and normal over separation, since they
// would overlap. The cross is decided separately and can accompany any of them.
void visualDrawContactPoint(void* context, const Vector3& position, const Vector3& normal, float separation) {
    const auto& drawing = *static_cast<const VisualContactDrawing*>(context);
    DebugRenderer& renderer = *drawing.renderer;
    if (drawing.force != 0.0f) {
        renderer.addLine(position, visualAlong(position, normal, drawing.force * drawing.scale),
                         kVisualContactForceColour);
    } else if (drawing.normal != 0.0f) {
        renderer.addLine(position, visualAlong(position, normal, drawing.normal * drawing.scale),
                         kVisualContactNormalColour);
    } else if (drawing.separation != 0.0f) {
        // The absolute value keeps the line on the normal's side for overlapping contacts too. A
        // separation of -0.5 with parameter 2 and scale 1 draws a line of length 1, the same as a
        // separation of +0.5.
        const float length = std::fabs(separation * drawing.separation * drawing.scale);
        renderer.addLine(position, visualAlong(position, normal, length), kVisualContactSeparationColour);
    }
    if (drawing.cross != 0.0f) {
        // Half the length of each arm: every line runs from -half to +half, so the point sits in
        // the middle.
        const float half = drawing.cross * drawing.scale * kContactCrossScale;
        const Vector3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
        for (const Vector3& axis : axes) {
            renderer.addLine(visualAlong(position, axis, -half), visualAlong(position, axis, half),
                             kVisualContactCrossColour);
        }
    }
}

// A point-contact pair's persistent contacts as its reports give them: the point, the normal along the
// first axis of the contact frame and the separation less the two skin widths.
void visualDeliverPointContacts(const PointContactPair& pair, SceneContactPointSink& sink) {
    // A pair without an actor pair still delivers its points, with null for both actors, so a sink
    // has to accept null.
    const ActorCore* first = pair.actorPair != nullptr ? pair.actorPair->actors[0] : nullptr;
    const ActorCore* second = pair.actorPair != nullptr ? pair.actorPair->actors[1] : nullptr;
    for (uint32_t i = 0; i < pair.pointConstraints.size(); ++i) {
        const PointConstraintEntry& entry = pair.pointConstraints[i];
        const Vector3 normal = entry.frame.rotateVector(Vector3{1.0f, 0.0f, 0.0f});
        // Skin widths count as part of the shapes here: a target separation of 0.05 with skins of
        // 0.02 and 0.01 is reported as 0.02, and a target below the sum of the skins comes out
        // negative.
        const float separation = entry.targetSeparation - entry.shapeA->skinWidth - entry.shapeB->skinWidth;
        sink.contactPoint(first, second, entry.point, normal, separation);
    }
}

} // namespace

// Reads the parameters once for all pairs. When all four contact drawings are off it returns
// before any stamp is touched, so a later call with the same stepStamp can still draw.
void ScenePairManager::drawPairs(DebugRenderer& renderer, uint32_t stepStamp) {
    VisualContactDrawing drawing{&renderer,
                                 getSdkParameter(kSdkParameterVisualizationScale),
                                 getSdkParameter(kVisualContactCross),
                                 getSdkParameter(kVisualContactNormal),
                                 getSdkParameter(kVisualContactSeparation),
                                 getSdkParameter(kVisualContactForce)};
    if (drawing.cross == 0.0f && drawing.normal == 0.0f && drawing.separation == 0.0f &&
        drawing.force == 0.0f) {
        return;
    }
    // An actor pair draws once per step: every interaction of a pair not yet drawn, then all are stamped.
    for (uint32_t i = 0; i < interactionCount(); ++i) {
        const PairInteraction* pair = interactionAt(i);
        // Interactions without an actor pair have nowhere to keep a stamp, so they draw on every
        // call.
        if (pair->actorPair == nullptr || pair->actorPair->lastDrawStamp != stepStamp) {
            pair->visitContactPoints(&visualDrawContactPoint, &drawing);
        }
    }
    // Stamping waits for a second pass because several interactions may share one actor pair. With
    // stamp 6 in step 7, two such interactions both draw and the pair then becomes 7; stamping
    // inside the first loop would silence the second of them.
    for (uint32_t i = 0; i < interactionCount(); ++i) {
        if (ActorPair* owner = interactionAt(i)->actorPair) {
            owner->lastDrawStamp = stepStamp;
        }
    }
}

// Hands the step's contact points to a sink instead of drawing them. Neither the visualisation
// parameters nor the draw stamps play a part, so the result does not depend on what drawPairs did.
void SceneCore::deliverContactPoints(SceneContactPointSink& sink) const {
    if (stepPairManager == nullptr) {
        return;
    }
    struct Delivery {
        SceneContactPointSink* sink;
        const ActorPair* actors;
    };
    for (uint32_t i = 0; i < stepPairManager->interactionCount(); ++i) {
        const PairInteraction* pair = stepPairManager->interactionAt(i);
        // Point-contact pairs are read from their persistent entries, and the continue keeps them
        // from being delivered a second time through visitContactPoints.
        if (const auto* points = dynamic_cast<const PointContactPair*>(pair)) {
            visualDeliverPointContacts(*points, sink);
            continue;
        }
        Delivery delivery{&sink, pair->actorPair};
        // The callback is a plain function with a context pointer, so the lambda captures nothing
        // and finds the sink and the actors through Delivery, which lives until the visit returns.
        pair->visitContactPoints(
            [](void* context, const Vector3& position, const Vector3& normal, float separation) {
                const auto& to = *static_cast<const Delivery*>(context);
                const ActorCore* first = to.actors != nullptr ? to.actors->actors[0] : nullptr;
                const ActorCore* second = to.actors != nullptr ? to.actors->actors[1] : nullptr;
                to.sink->contactPoint(first, second, position, normal, separation);
            },
            &delivery);
    }
}

// Needs both the body's own flag and the SDK parameter. A body below its island's root draws a
// line to its parent, the root (its own parent) draws the joint trees instead, and a body with a
// null parent draws neither.
void RigidBodyCore::drawDebugLines(DebugRenderer& renderer) const {
    if ((bodyFlags & kBodyDebugLines) == 0 || !visualParameterOn(kSdkParameterBodyDebugLines)) {
        return;
    }
    if (islandParent != nullptr && islandParent != this) {
        renderer.addLine(massPose.position, islandParent->massPose.position, kVisualIslandLinkColour);
    }
    // The island root draws its island's joint trees.
    if (islandParent == this && jointGroup != nullptr) {
        drawTrees(*static_cast<const JointTreeGroup*>(jointGroup), renderer);
    }
}

// Everything goes into debugRenderable. The scale test comes first, so at zero no body, joint or
// pair is even visited.
void SceneCore::visualize() {
    if (!visualParameterOn(kSdkParameterVisualizationScale)) {
        return;
    }
    for (uint32_t i = 0; i < liveActors.size(); ++i) {
        // Actors without a body return null here and have no island lines to draw.
        if (RigidBodyCore* body = static_cast<ActorCore*>(liveActors.at(i))->getBody()) {
            body->drawDebugLines(debugRenderable);
        }
    }
    // The next pointer is read after the joint has drawn itself, so a joint's visualize must not
    // unlink or destroy it.
    for (JointCore* joint = jointListHead; joint != nullptr; joint = joint->next) {
        joint->visualize(debugRenderable);
    }
    if (stepPairManager != nullptr) {
        stepPairManager->drawPairs(debugRenderable, stepStamp);
    }
    // Shape bounds and actor bounds are independent passes; with both parameters on, an actor of
    // several flagged shapes shows each shape's box and the united one.
    if (visualParameterOn(kSdkParameterShapeBounds)) {
        drawBounds(debugRenderable, kVisualShapeBoundsColour, false);
    }
    if (visualParameterOn(kSdkParameterActorBounds)) {
        drawBounds(debugRenderable, kVisualActorBoundsColour, true);
    }
    if (visualAnyShapeParameterOn()) {
        drawShapes(debugRenderable);
    }
    if (optionalManager != nullptr) {
        optionalManager->visualise(&debugRenderable);
    }
}

void SceneCore::drawBounds(DebugRenderer& renderable, uint32_t colour, bool compound) {
    for (uint32_t i = 0; i < liveActors.size(); ++i) {
        visualDrawActorBounds(renderable, *static_cast<ActorCore*>(liveActors.at(i)), colour, compound);
    }
}

void SceneCore::drawShapes(DebugRenderer& renderable) {
    for (uint32_t i = 0; i < liveActors.size(); ++i) {
        const ActorCore& actor = *static_cast<ActorCore*>(liveActors.at(i));
        for (uint32_t s = 0; s < actor.shapes.size(); ++s) {
            visualShapeAt(actor, s)->visualize(renderable);
            visualShapeAt(actor, s)->drawSweptSkeleton(renderable);
        }
    }
}

// Returns the caller's own reference, not the renderer's entry, so it stays valid only as long as
// the item passed in.
const DebugItem& SceneCore::addDebugItem(const DebugItem& item) {
    debugRenderable.addItem(item);
    return item;
}

// Does nothing without services, a debugger link and a live connection, tested in that order
// because each is reached through the one before.
void SceneCore::debuggerDraw(DebuggerDrawable& object) {
    PhysicsServices* services = getPhysicsServices();
    RemoteDebuggerConnection* link = services != nullptr ? services->getDebuggerLink() : nullptr;
    if (link == nullptr || !link->isConnected()) {
        return;
    }
    // The two mask bits are independent: an object can be sent as data, drawn, both or neither.
    const uint32_t mask = link->getEventMask();
    if ((mask & kDebuggerMaskObjectData) != 0 && stepPairManager != nullptr) {
        stepPairManager->sendObjectToDebugger(object);
    }
    if ((mask & kDebuggerMaskObjectDrawing) != 0) {
        object.drawForDebugger(getDebuggerTarget(kDebuggerTargetRenderable));
    }
}

// Any kind other than the renderable yields null, so callers that pass another kind must check the
// result.
DebugRenderer* SceneCore::getDebuggerTarget(uint32_t kind) {
    return kind == kDebuggerTargetRenderable ? &debugRenderable : nullptr;
}

} // namespace vireo::physicssdk

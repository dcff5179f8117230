// The geometry mirror's mirrored actors: their records and shapes, the followers, removal and refresh,
// the client objects and the bounds proxies (regions and meshes are in GeometryMirror.cpp).
#include "physics-sdk/objects/GeometryMirrorInternal.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"

#include <cstring>
#include <new>

namespace vireo::physicssdk {

// ---- bounds proxies ----

MirrorProxyHolder* GeometryMirror::findProxyHolder(const MirrorSourceActor* actor, uint32_t* index) const {
    // A linear search compares source actor pointers. The slot is written through index only on a
    // hit, so a caller must test the returned holder before it uses the index. Callers that need
    // only the holder pass null.
    for (uint32_t i = 0; i < m_proxyHolders.size(); ++i) {
        auto* holder = static_cast<MirrorProxyHolder*>(m_proxyHolders.at(i));
        if (holder->sourceActor == actor) {
            if (index != nullptr) {
                *index = i;
            }
            return holder;
        }
    }
    return nullptr;
}

// Brings one client's proxy into line with the source's sleep state. A null slot means the client
// has no proxy for this actor. An awake source gets its proxy created or moved to the current
// world bounds, while a sleeping one gives its proxy back. Because the slot is cleared on release,
// the next update after waking creates a new proxy. A creation that returned null leaves the slot
// null and is tried again at the next update.
void GeometryMirror::updateProxyPair(MirrorProxyHolder& holder, uint32_t pair) {
    auto* client = static_cast<MirrorClient*>(holder.clients.at(pair));
    void* proxy = holder.proxies.at(pair);
    if (!holder.sourceActor->isAwake()) {
        if (proxy != nullptr) {
            client->releaseBoundsProxy(proxy);
            holder.proxies.begin()[pair] = nullptr;
        }
        return;
    }
    MinMaxBox bounds;
    holder.sourceActor->getWorldBounds(bounds);
    if (proxy != nullptr) {
        client->updateBoundsProxy(proxy, bounds);
    } else {
        holder.proxies.begin()[pair] = client->createBoundsProxy(bounds, holder.sourceActor);
    }
}

// Entry i of the holder's clients and entry i of its proxies belong together, and each pair is
// brought up to date as soon as it is added. An actor that already has a holder counts as success
// and its client list stays as it is; addClientProxies is the way to extend existing holders.
bool GeometryMirror::addProxyHolder(MirrorSourceActor* actor, MirrorClient* const* clients,
                                    uint32_t clientCount) {
    if (findProxyHolder(actor, nullptr) != nullptr) {
        return true;
    }
    auto* holder = sdkNew<MirrorProxyHolder>(kMirrorTagProxyHolder);
    if (holder == nullptr) {
        return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                  "no memory for a bounds-proxy holder");
    }
    holder->sourceActor = actor;
    bool kept = m_proxyHolders.pushBack(holder);
    for (uint32_t i = 0; kept && i < clientCount; ++i) {
        kept = holder->clients.pushBack(clients[i]) && holder->proxies.pushBack(nullptr);
        if (kept) {
            updateProxyPair(*holder, holder->proxies.size() - 1);
        }
    }
    // The failure may have come before or after the holder entered m_proxyHolders. If the search
    // finds it, releaseProxyHolderAt unlinks it and also returns the proxies already created;
    // otherwise it holds no proxies yet and deleting it is enough.
    if (!kept) {
        uint32_t index = 0;
        if (findProxyHolder(actor, &index) != nullptr) {
            releaseProxyHolderAt(index);
        } else {
            sdkDelete(holder);
        }
        return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                  "no memory for the bounds proxies of a source actor");
    }
    return true;
}

// The holder is unlinked from both lists while its sourceActor can still be read, then its proxies
// go back to the clients that made them, and it is deleted last. The loop runs over proxies and
// not clients, because a failed addProxyHolder can leave one client without a proxy slot. The
// removal moves the last holder into this index, so an index found earlier is stale afterwards.
void GeometryMirror::releaseProxyHolderAt(uint32_t index) {
    auto* holder = static_cast<MirrorProxyHolder*>(m_proxyHolders.at(index));
    m_proxyOwners.removeSwapLast(holder->sourceActor, nullptr);
    m_proxyHolders.removeSwapLast(holder, nullptr);
    for (uint32_t i = 0; i < holder->proxies.size(); ++i) {
        if (void* proxy = holder->proxies.at(i)) {
            static_cast<MirrorClient*>(holder->clients.at(i))->releaseBoundsProxy(proxy);
        }
    }
    sdkDelete(holder);
}

void GeometryMirror::removeProxyHolder(MirrorSourceActor* actor) {
    uint32_t index = 0;
    if (findProxyHolder(actor, &index) != nullptr) {
        releaseProxyHolderAt(index);
    }
}

// Marks an actor for the next updateBoundsProxies. Actors without a holder are ignored, and the
// containment test keeps an actor noted several times between two updates from having its proxies
// updated more than once.
void GeometryMirror::noteProxyOwner(MirrorSourceActor* actor) {
    if (findProxyHolder(actor, nullptr) != nullptr && !mirrorContains(m_proxyOwners, actor)) {
        m_proxyOwners.pushBack(actor);
    }
}

// Works through the actors noted since the last call and then empties the list, so a holder whose
// actor was not noted keeps its proxies as they are. The holder is looked up afresh for each
// actor, and an actor without one is skipped.
void GeometryMirror::updateBoundsProxies() {
    for (uint32_t i = 0; i < m_proxyOwners.size(); ++i) {
        auto* actor = static_cast<MirrorSourceActor*>(m_proxyOwners.at(i));
        if (MirrorProxyHolder* holder = findProxyHolder(actor, nullptr)) {
            for (uint32_t pair = 0; pair < holder->proxies.size(); ++pair) {
                updateProxyPair(*holder, pair);
            }
        }
    }
    m_proxyOwners.clear();
}

// Adds a new client to every holder that exists. If the client was appended but its proxy slot was
// not, the client is taken off again, since a lone client would shift every later pair by one. A
// holder that could not grow is passed over and the walk goes on with the others.
void GeometryMirror::addClientProxies(MirrorClient* client) {
    for (uint32_t i = 0; i < m_proxyHolders.size(); ++i) {
        auto* holder = static_cast<MirrorProxyHolder*>(m_proxyHolders.at(i));
        if (!holder->clients.pushBack(client)) {
            continue;
        }
        if (!holder->proxies.pushBack(nullptr)) {
            holder->clients.popBack();
            continue;
        }
        updateProxyPair(*holder, holder->proxies.size() - 1);
    }
}

// ---- shapes ----

bool GeometryMirror::shapePassesFilter(const MirrorSourceShape& shape, const MirrorClient& client) const {
    // The source's flags are read as opposing bits chosen by the client's kind, and the client's
    // lowest flag bit says which of them apply. Flags of zero pass for every client, and so does
    // any kind other than 0, 1 and 2. For kind 0, flags 0x2 fail when the client's bit is set and
    // pass when it is clear; flags 0x1 do the reverse; flags 0x3 fail both ways.
    const uint32_t flags = shape.mirrorFlags();
    if (flags == 0) {
        return true;
    }
    const bool firstMode = (client.flagByte() & 1u) != 0;
    switch (client.kind()) {
    case 0:
        if ((flags & 0x2u) != 0 && firstMode) {
            return false;
        }
        return (flags & 0x1u) == 0 || firstMode;
    case 1:
        if ((flags & 0x8u) != 0 && firstMode) {
            return false;
        }
        return (flags & 0x4u) == 0 || firstMode;
    case 2:
        // For kind 2, bits 0x20 and 0x80 refuse a client whose bit is set, and bits 0x10 and 0x40
        // refuse one whose bit is clear. Flags 0x50 therefore pass only with the bit set, while
        // flags 0x30 pass in neither state.
        if (((flags & 0x20u) != 0 && firstMode) || ((flags & 0x10u) != 0 && !firstMode) ||
            ((flags & 0x80u) != 0 && firstMode)) {
            return false;
        }
        return (flags & 0x40u) == 0 || firstMode;
    default:
        return true;
    }
}

// Releases one client shape and keeps m_mirroredShapeCount in step, stopping at zero so that the
// unsigned count can't wrap. A compound with three parts lowers the count by four: one for itself
// and one for each part. Null is accepted, so callers may pass a firstShape that was never set.
void GeometryMirror::releaseClientShape(MirrorClientShape* shape) {
    if (shape == nullptr) {
        return;
    }
    if (m_mirroredShapeCount != 0) {
        --m_mirroredShapeCount;
    }
    if (shape->type() == kMirrorShapeCompound) {
        // A part takes itself out of its compound when released: take the last one each time.
        while (shape->partCount() != 0) {
            MirrorClientShape* part = shape->partAt(shape->partCount() - 1);
            // A null part can't be released and so would never leave the compound; without this
            // exit the loop would not end.
            if (part == nullptr) {
                break;
            }
            m_mirroredShapeCount -= m_mirroredShapeCount != 0 ? 1 : 0;
            part->release();
        }
    }
    shape->release();
}

// ---- followers ----

void GeometryMirror::exchangeVelocity(MirrorBodyAccess& source, MirrorBodyAccess& mirrored, float fraction) {
    // A kinematic mirrored body takes no share, and the return comes before the source is touched,
    // so the source keeps its whole velocity.
    if (mirrored.isKinematic()) {
        return;
    }
    // The share given to the mirrored body is taken from the source, which keeps the rest. With a
    // fraction of 0.25 and a linear velocity of (4, 0, 0), the mirrored body gains (1, 0, 0) and
    // the source is left with (3, 0, 0). Linear and angular velocity are handled apart, each
    // skipped when it is zero.
    const float keep = 1.0f - fraction;
    const Vector3 linear = source.linearVelocity();
    if (!linear.isZero()) {
        mirrored.addVelocityChange(Vector3{linear.x * fraction, linear.y * fraction, linear.z * fraction},
                                   Vector3{0.0f, 0.0f, 0.0f});
        source.setLinearVelocity(Vector3{linear.x * keep, linear.y * keep, linear.z * keep});
        const float threshold = mirrored.sleepLinearVelocity();
        // The comparison uses the source's velocity from before the split, not the share handed
        // over, and squares the threshold to avoid a square root. With a threshold of 0.5, a speed
        // of 0.6 wakes the body because 0.36 exceeds 0.25, however small the fraction is.
        if (linear.dot(linear) > threshold * threshold) {
            mirrored.wake();
        }
    }
    const Vector3 angular = source.angularVelocity();
    if (!angular.isZero()) {
        mirrored.addVelocityChange(Vector3{0.0f, 0.0f, 0.0f},
                                   Vector3{angular.x * fraction, angular.y * fraction, angular.z * fraction});
        source.setAngularVelocity(Vector3{angular.x * keep, angular.y * keep, angular.z * keep});
        const float threshold = mirrored.sleepAngularVelocity();
        if (angular.dot(angular) > threshold * threshold) {
            mirrored.wake();
        }
    }
}

// Runs over the mirrored actors first and the client objects second. The source velocity is read
// again for each mirrored body, so several bodies share what the earlier ones left: at a fraction
// of 0.25 a speed of 4 gives 1 to the first body and 0.75 to the second. The order of the lists
// therefore affects who gets how much.
void GeometryMirror::exchangeAllVelocities() {
    for (uint32_t r = 0; r < m_actorRecords.size(); ++r) {
        auto* record = static_cast<MirrorActorRecord*>(m_actorRecords.at(r));
        MirrorSourceActor* source = record->sourceActor;
        MirrorBodyAccess* sourceBody =
            source != nullptr && source->hasBody() ? source->bodyAccess() : nullptr;
        if (sourceBody == nullptr) {
            continue;
        }
        for (uint32_t i = 0; i < record->mirroredActors.size(); ++i) {
            auto* mirrored = static_cast<MirroredActor*>(record->mirroredActors.at(i));
            // Clients of kind 1 have their poses set directly: their bodies take no share.
            if (mirrored->client->kind() == kMirrorClientDirect || mirrored->clientActor == nullptr) {
                continue;
            }
            if (MirrorBodyAccess* body = mirrored->clientActor->bodyAccess()) {
                exchangeVelocity(*sourceBody, *body, mirrored->client->velocityFraction());
            }
        }
    }
    for (uint32_t i = 0; i < m_clientObjects.size(); ++i) {
        auto* entry = static_cast<MirrorClientObject*>(m_clientObjects.at(i));
        MirrorSourceActor* source = entry->source->actor();
        if (entry->actor == nullptr || source == nullptr || !source->hasBody()) {
            continue;
        }
        MirrorBodyAccess* sourceBody = source->bodyAccess();
        MirrorBodyAccess* body = entry->actor->bodyAccess();
        if (sourceBody != nullptr && body != nullptr) {
            // A client object uses a fraction of 1, so its body takes the whole velocity and the
            // source is left with none. An object that comes later for the same source finds
            // nothing to take.
            exchangeVelocity(*sourceBody, *body, 1.0f);
        }
    }
}

// ---- mirrored actors ----

MirrorActorRecord* GeometryMirror::findOrCreateRecord(MirrorSourceActor* actor) {
    // An actor has at most one record, which it points to itself, so the usual case needs no
    // search. A null result means that nothing was linked: the actor receives its pointer only
    // after the list has accepted the record.
    if (MirrorActorRecord* kept = actor->mirrorRecord()) {
        return kept;
    }
    auto* record = sdkNew<MirrorActorRecord>(kMirrorTagActorRecord);
    if (record == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a mirror record");
        return nullptr;
    }
    record->sourceActor = actor;
    record->owner = actor;
    // An actor that is asleep when its record is made starts with no steps to follow.
    // updateRecords leaves its mirrored actors in place until it has seen the source awake.
    record->countdown = actor->isAwake() ? kMirrorFollowSteps : 0;
    if (!m_actorRecords.pushBack(record)) {
        sdkDelete(record);
        return nullptr;
    }
    actor->setMirrorRecord(record);
    return record;
}

// Takes the record out of both lists and clears the actor's pointer to it before deleting it. The
// pointer is cleared only if it still names this record. The record's mirrored actors are not
// released here, so callers empty it first. The last record moves into the freed place, which any
// walk over m_actorRecords has to allow for.
void GeometryMirror::deleteRecord(MirrorActorRecord* record) {
    m_actorRecords.removeSwapLast(record, nullptr);
    m_kindFourRecords.removeSwapLast(record, nullptr);
    if (record->sourceActor != nullptr && record->sourceActor->mirrorRecord() == record) {
        record->sourceActor->setMirrorRecord(nullptr);
    }
    sdkDelete(record);
}

MirroredActor* GeometryMirror::findMirroredActor(MirrorActorRecord* record, MirrorRegionCallback* callback,
                                                 uint32_t* index) const {
    // Entries are told apart by callback, not by region or client. Regions that share a callback
    // therefore share one mirrored actor per source, and their uses add up in its use count.
    for (uint32_t i = 0; i < record->mirroredActors.size(); ++i) {
        auto* mirrored = static_cast<MirroredActor*>(record->mirroredActors.at(i));
        if (mirrored->callback == callback) {
            if (index != nullptr) {
                *index = i;
            }
            return mirrored;
        }
    }
    return nullptr;
}

MirroredActor* GeometryMirror::createMirroredActor(MirrorRegion* region, MirrorActorRecord* record,
                                                   bool withBody) {
    // With a body, a client actor is created from the source's pose, wake counter and flags.
    // Without one, clientActor stays null and only static shapes can follow. The entry joins the
    // record last, and every earlier failure undoes what was made, so a null result leaves the
    // record unchanged.
    auto* mirrored = sdkNew<MirroredActor>(kMirrorTagMirroredActor);
    if (mirrored == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a mirrored actor");
        return nullptr;
    }
    mirrored->record = record;
    mirrored->client = region->client;
    mirrored->callback = region->callback;
    if (withBody) {
        MirrorSourceActor& source = *record->sourceActor;
        MirrorBodyDescriptor body;
        body.position = source.position();
        body.orientation = source.orientation();
        body.wakeCounter = source.wakeCounter();
        // The mirrored body is created kinematic whatever the source is, because its motion is
        // driven from the source by updateRecords.
        body.bodyFlags = source.bodyFlags() | kMirrorBodyFlagKinematic;
        body.sourceActor = &source;
        mirrored->clientActor = region->client->createActor(body);
        if (mirrored->clientActor == nullptr) {
            sdkDelete(mirrored);
            return nullptr;
        }
        // A countdown of zero means updateRecords won't move this actor for now. Other moves of
        // kind 4 clients only set a kinematic target, so the pose is set outright here.
        if (record->countdown == 0 && region->client->kind() == kMirrorClientStaticShapes) {
            mirrored->clientActor->setPose(body.position, body.orientation);
        }
    }
    if (!record->mirroredActors.pushBack(mirrored)) {
        if (mirrored->clientActor != nullptr) {
            mirrored->clientActor->release();
        }
        sdkDelete(mirrored);
        return nullptr;
    }
    return mirrored;
}

MirroredActor* GeometryMirror::mirrorActor(MirrorSourceActor* actor, MirrorActorRecord* record,
                                           MirrorRegion* region) {
    // Mirrors the whole actor, not just the shape that entered a region, and skips the shapes this
    // client's filter refuses. The individual shapes report their failures only by returning null,
    // so one that can't be made does not stop the rest.
    MirroredActor* mirrored = createMirroredActor(region, record, actor->hasBody());
    if (mirrored == nullptr) {
        return nullptr;
    }
    // The compound has to exist before any part is made. createShapeCommon fills firstShape only
    // while it is null, so making the compound first keeps it there, and removeRecordEntry relies
    // on that to recognise an entry whose parts go with the compound. The part count covers all
    // source shapes, including those the filter will skip.
    if (mirrored->clientActor != nullptr && actor->shapeCount() > 1) {
        mirrorMeshShape(mirrored, actor->shapeCount());
    }
    for (uint32_t i = 0; i < actor->shapeCount(); ++i) {
        MirrorSourceShape* shape = actor->shapeAt(i);
        if (shape != nullptr && shapePassesFilter(*shape, *region->client)) {
            createMirroredShapeOfKind(shape, mirrored, region);
        }
    }
    // A client actor without shapes is of no use and is released together with its empty compound.
    // The entry itself is still returned, so that the caller can count region uses on it; later
    // steps recognise it by its null firstShape and clientActor.
    if (mirrored->clientActor != nullptr && mirrored->shapes.size() == 0) {
        releaseClientShape(mirrored->firstShape);
        mirrored->firstShape = nullptr;
        mirrored->clientActor->release();
        mirrored->clientActor = nullptr;
    }
    return mirrored;
}

void GeometryMirror::mirrorMeshShape(MirroredActor* mirrored, uint32_t partCount) {
    MirrorShapeDescriptor descriptor;
    descriptor.kind = kMirrorShapeCompound;
    descriptor.shapeFlags = kMirrorShapeFlagsCompound;
    descriptor.partCount = partCount;
    MirrorClientShape* compound = mirrored->clientActor->createShape(descriptor);
    // Going on without a compound is allowed: firstShape stays null and the first shape that can
    // be made takes its place.
    if (compound == nullptr) {
        return;
    }
    ++m_mirroredShapeCount;
    if (mirrored->client->kind() != kMirrorClientStaticShapes) {
        mirrored->callback->registerShape(compound);
    }
    mirrored->firstShape = compound;
}

void GeometryMirror::describeCommon(MirrorShapeDescriptor& descriptor, const MirrorSourceShape& source) {
    descriptor.shapeFlags = source.shapeFlags() | kMirrorShapeFlagMirrored;
    descriptor.collisionGroup = source.collisionGroup();
    descriptor.materialIndex = source.materialIndex();
    descriptor.skinWidth = source.skinWidth();
    descriptor.meshSetting = source.meshSetting();
    // A source without a mask leaves the descriptor's own default in place. The copy takes the
    // size of the descriptor's array, so a source's mask must be at least that long.
    if (const uint32_t* mask = source.groupsMask()) {
        std::memcpy(descriptor.groupsMask, mask, sizeof(descriptor.groupsMask));
    }
    source.getLocalPose(descriptor.localPose);
}

MirrorClientShape* GeometryMirror::createShapeCommon(MirrorShapeDescriptor& descriptor,
                                                     MirrorSourceShape* source, MirroredActor* mirrored,
                                                     MirrorMesh* mesh) {
    // Clients of kind 4 make the static shapes of bodiless sources themselves; other shapes need an actor.
    const bool staticShape =
        mirrored->clientActor == nullptr && mirrored->client->kind() == kMirrorClientStaticShapes;
    // A source without a body yields no shape for clients other than kind 4. This is the one check
    // on which the plane, sphere, box and capsule routines depend, since they don't look at
    // clientActor themselves.
    if (mirrored->clientActor == nullptr && !staticShape) {
        return nullptr;
    }
    describeCommon(descriptor, *source);
    MirrorClientShape* shape = staticShape ? mirrored->client->createShape(descriptor)
                                           : mirrored->clientActor->createShape(descriptor);
    if (shape == nullptr) {
        return nullptr;
    }
    // The three lists stay in step: a shape is kept only when all three took their entry.
    const uint32_t at = mirrored->shapes.size();
    // The pushes run in order and stop at the first failure. Cutting the first two lists back to
    // the old length covers a failure at any of the three, and the list of meshes needs no cut
    // because its push is the last. The mesh's use, the shape count and the registration come only
    // after this point, so there is nothing else to undo.
    if (!mirrored->shapes.pushBack(shape) || !mirrored->shapeSources.pushBack(source) ||
        !mirrored->meshes.pushBack(mesh)) {
        mirrored->shapes.resizeFilled(at, nullptr);
        mirrored->shapeSources.resizeFilled(at, nullptr);
        shape->release();
        return nullptr;
    }
    if (mesh != nullptr) {
        ++mesh->useCount;
    }
    ++m_mirroredShapeCount;
    if (mirrored->client->kind() != kMirrorClientStaticShapes) {
        // Clients of kind 4 are left out here because their shapes reach the callback through
        // receiveShape, in handStaticShapeToCallback.
        mirrored->callback->registerShape(shape);
    }
    if (mirrored->firstShape == nullptr) {
        mirrored->firstShape = shape;
    }
    return shape;
}

MirrorClientShape* GeometryMirror::createMirroredShape(MirrorSourceShape* source, MirrorMesh* mesh,
                                                       MirroredActor* mirrored) {
    MirrorShapeDescriptor descriptor;
    descriptor.kind = kMirrorShapeMeshCopy;
    descriptor.clientMesh = mesh->clientMesh;
    return createShapeCommon(descriptor, source, mirrored, mesh);
}

MirrorClientShape* GeometryMirror::mirrorPlane(MirrorSourceShape* shape, MirroredActor* mirrored) {
    MirrorShapeDescriptor descriptor;
    descriptor.kind = kMirrorShapePlane;
    shape->describeKind(descriptor);
    return createShapeCommon(descriptor, shape, mirrored);
}

MirrorClientShape* GeometryMirror::mirrorSphere(MirrorSourceShape* shape, MirroredActor* mirrored) {
    MirrorShapeDescriptor descriptor;
    descriptor.kind = kMirrorShapeSphere;
    shape->describeKind(descriptor);
    return createShapeCommon(descriptor, shape, mirrored);
}

MirrorClientShape* GeometryMirror::mirrorBox(MirrorSourceShape* shape, MirroredActor* mirrored) {
    MirrorShapeDescriptor descriptor;
    descriptor.kind = kMirrorShapeBox;
    shape->describeKind(descriptor);
    return createShapeCommon(descriptor, shape, mirrored);
}

MirrorClientShape* GeometryMirror::mirrorCapsule(MirrorSourceShape* shape, MirroredActor* mirrored) {
    MirrorShapeDescriptor descriptor;
    descriptor.kind = kMirrorShapeCapsule;
    shape->describeKind(descriptor);
    // The height is set after describeKind so that nothing written there can replace it. This
    // branch serves source spheres, which most client kinds receive as capsules.
    if (shape->type() == kMirrorShapeSphere) {
        descriptor.height = 0.0f;
    }
    return createShapeCommon(descriptor, shape, mirrored);
}

MirrorClientShape* GeometryMirror::mirrorConvex(MirrorSourceShape* shape, MirroredActor* mirrored,
                                                MirrorRegion* region) {
    // Clients of kind 2 take convex shapes on client actors only.
    if (region->client->kind() == 2 && mirrored->clientActor == nullptr) {
        return nullptr;
    }
    MirrorShapeDescriptor descriptor;
    descriptor.kind = kMirrorShapeConvex;
    shape->describeKind(descriptor);
    return createShapeCommon(descriptor, shape, mirrored);
}

MirrorClientShape* GeometryMirror::mirrorTriangleMesh(MirrorSourceShape* shape, MirroredActor* mirrored,
                                                      MirrorRegion* region) {
    // The client's kind selects one of three results. A kind 1 client gets the triangle mesh
    // itself. Kind 4 clients and those of kMirrorClientHandsMeshes get no shape from here. The
    // rest get a shape over a mesh copy made for the region, provided there is a client actor to
    // carry it. Null is thus an ordinary answer and not always a failure.
    const uint32_t clientKind = region->client->kind();
    if (clientKind == kMirrorClientDirect) {
        MirrorShapeDescriptor descriptor;
        descriptor.kind = kMirrorShapeTriangleMesh;
        shape->describeKind(descriptor);
        return createShapeCommon(descriptor, shape, mirrored);
    }
    if (mirrored->clientActor != nullptr && clientKind != kMirrorClientStaticShapes &&
        clientKind != kMirrorClientHandsMeshes) {
        if (MirrorMesh* copy = meshCopyOfTriangleMesh(shape, region)) {
            return createMirroredShape(shape, copy, mirrored);
        }
    }
    return nullptr;
}

MirrorClientShape* GeometryMirror::mirrorHeightfield(MirrorSourceShape* shape, MirroredActor* mirrored,
                                                     MirrorRegion* region) {
    // This differs from triangle meshes in one case: clients of kMirrorClientHandsMeshes take the
    // heightfield as it is, as kind 1 does. Kind 4 gets nothing, and the others need a client
    // actor and a mesh copy.
    const uint32_t clientKind = region->client->kind();
    if (clientKind == kMirrorClientDirect || clientKind == kMirrorClientHandsMeshes) {
        MirrorShapeDescriptor descriptor;
        descriptor.kind = kMirrorShapeHeightfield;
        shape->describeKind(descriptor);
        return createShapeCommon(descriptor, shape, mirrored);
    }
    if (mirrored->clientActor != nullptr && clientKind != kMirrorClientStaticShapes) {
        if (MirrorMesh* copy = meshCopyOfHeightfield(shape, region)) {
            return createMirroredShape(shape, copy, mirrored);
        }
    }
    return nullptr;
}

MirrorClientShape* GeometryMirror::createMirroredShapeOfKind(MirrorSourceShape* shape,
                                                             MirroredActor* mirrored, MirrorRegion* region) {
    switch (shape->type()) {
    case kMirrorShapePlane:
        return mirrorPlane(shape, mirrored);
    case kMirrorShapeSphere:
        // Other clients than kind 4 take a sphere as a capsule of height 0.
        return region->client->kind() == kMirrorClientStaticShapes ? mirrorSphere(shape, mirrored)
                                                                   : mirrorCapsule(shape, mirrored);
    case kMirrorShapeBox:
        return mirrorBox(shape, mirrored);
    case kMirrorShapeCapsule:
        return mirrorCapsule(shape, mirrored);
    case kMirrorShapeConvex:
        return mirrorConvex(shape, mirrored, region);
    case kMirrorShapeTriangleMesh:
        return mirrorTriangleMesh(shape, mirrored, region);
    case kMirrorShapeHeightfield:
        return mirrorHeightfield(shape, mirrored, region);
    default:
        return nullptr;
    }
}

// Takes one shape out of all three lists at the same index, so that they stay parallel, and
// returns its use of a mesh. Later entries move down by one, so loops that release while walking
// go from the end.
void GeometryMirror::releaseMirroredShapeAt(MirroredActor* mirrored, uint32_t index) {
    auto* shape = static_cast<MirrorClientShape*>(mirrored->shapes.at(index));
    if (auto* mesh = static_cast<MirrorMesh*>(mirrored->meshes.at(index))) {
        mesh->useCount -= mesh->useCount != 0 ? 1 : 0;
    }
    releaseClientShape(shape);
    mirrored->shapes.eraseRange(index, index + 1);
    mirrored->shapeSources.eraseRange(index, index + 1);
    mirrored->meshes.eraseRange(index, index + 1);
    // If the released shape was firstShape, the next remaining shape takes over, or null when none
    // is left. A compound in firstShape is not in the shapes list, so it stays there even after
    // its last part has gone.
    if (mirrored->firstShape == shape) {
        mirrored->firstShape =
            mirrored->shapes.size() != 0 ? static_cast<MirrorClientShape*>(mirrored->shapes.at(0)) : nullptr;
    }
}

void GeometryMirror::releaseMeshUses(MirroredActor& mirrored) {
    for (uint32_t i = 0; i < mirrored.meshes.size(); ++i) {
        if (auto* mesh = static_cast<MirrorMesh*>(mirrored.meshes.at(i))) {
            mesh->useCount -= mesh->useCount != 0 ? 1 : 0;
            // Clearing the slot marks the use as returned. Without it, releaseMirroredShapeAt
            // would lower the same mesh's count a second time.
            mirrored.meshes.begin()[i] = nullptr;
        }
    }
}

// Tears down one mirrored actor completely: mesh uses, callback notices, shapes, client actor, and
// finally the entry itself. The last entry of the record then moves into this index, so callers
// walk from the end. The record stays even when this was its last entry; deleting it is up to the
// caller.
void GeometryMirror::removeRecordEntry(MirrorActorRecord* record, uint32_t index) {
    auto* mirrored = static_cast<MirroredActor*>(record->mirroredActors.at(index));
    // Every mesh use goes back first, however the shapes holding them are released below.
    releaseMeshUses(*mirrored);
    // These callbacks have to hear of each shape while it still exists, so the notices come before
    // any release. The box passed along is empty.
    if (mirrored->client->kind() == kMirrorClientHandsMeshes) {
        MinMaxBox empty;
        empty.clearToEmpty();
        for (uint32_t i = 0; i < mirrored->shapes.size(); ++i) {
            mirrored->callback->removeShape(static_cast<MirrorClientShape*>(mirrored->shapes.at(i)), empty);
        }
    }
    if (mirrored->firstShape != nullptr && mirrored->firstShape->type() == kMirrorShapeCompound) {
        // The compound releases its parts with it.
        mirrored->shapes.clear();
        mirrored->shapeSources.clear();
        mirrored->meshes.clear();
        releaseClientShape(mirrored->firstShape);
        mirrored->firstShape = nullptr;
    }
    while (mirrored->shapes.size() != 0) {
        releaseMirroredShapeAt(mirrored, mirrored->shapes.size() - 1);
    }
    if (mirrored->clientActor != nullptr) {
        mirrored->clientActor->release();
    }
    record->mirroredActors.removeSwapLast(mirrored, nullptr);
    sdkDelete(mirrored);
}

// Compacts the queue in place and keeps the order of the remaining entries. For entries of shapes
// A, B, A, C and a call for A, B moves to place 0 and C to place 1, and the count becomes 2.
// Without this, processPendingNotifications would go on to use a shape that has been removed.
void GeometryMirror::dropPendingOf(const MirrorSourceShape* shape) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_pendingCount; ++i) {
        if (m_pendingNotifications[i].shape != shape) {
            m_pendingNotifications[kept++] = m_pendingNotifications[i];
        }
    }
    m_pendingCount = kept;
}

void GeometryMirror::dropPendingOfPlaceholder(const MirrorPlaceholder* placeholder) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_pendingCount; ++i) {
        if (m_pendingNotifications[i].placeholder != placeholder) {
            m_pendingNotifications[kept++] = m_pendingNotifications[i];
        }
    }
    m_pendingCount = kept;
}

// Must run while the actor can still list its shapes, because the queue, the client objects and
// the callbacks are all cleared through them. Queued notifications, the proxy holder and the
// client objects go even when the actor has no mirror record.
void GeometryMirror::onSourceActorRemoved(MirrorSourceActor* actor) {
    for (uint32_t i = 0; i < actor->shapeCount(); ++i) {
        dropPendingOf(actor->shapeAt(i));
    }
    removeProxyHolder(actor);
    releaseClientObjectsOfActor(actor);
    MirrorActorRecord* record = actor->mirrorRecord();
    if (record == nullptr) {
        return;
    }
    // Nothing can reach the record through the actor any more, so every entry goes with it (a record
    // kept for its region uses would never be found again).
    actor->setMirrorRecord(nullptr);
    // With sourceActor null, deleteRecord leaves the actor's pointer alone, which has already been
    // cleared above.
    record->sourceActor = nullptr;
    MinMaxBox empty;
    empty.clearToEmpty();
    while (record->mirroredActors.size() != 0) {
        const uint32_t last = record->mirroredActors.size() - 1;
        auto* mirrored = static_cast<MirroredActor*>(record->mirroredActors.at(last));
        // An entry with no client shapes gives removeRecordEntry nothing to report, so the
        // callback is told about the source shapes instead.
        if (mirrored->firstShape == nullptr && mirrored->client->kind() == kMirrorClientHandsMeshes) {
            for (uint32_t i = 0; i < actor->shapeCount(); ++i) {
                mirrored->callback->removeSourceShape(actor->shapeAt(i), empty);
            }
        }
        removeRecordEntry(record, last);
    }
    deleteRecord(record);
}

// Removes whatever was made from one source shape and leaves the actor's other shapes mirrored.
// The shape must still know its actor, since the record is reached through it. Both loops run from
// the end because releasing a shape or an entry changes the lists being walked.
void GeometryMirror::onSourceShapeReleased(MirrorSourceShape* shape) {
    dropPendingOf(shape);
    releaseClientObjectsOfMeshes(shape);
    MirrorSourceActor* actor = shape->actor();
    MirrorActorRecord* record = actor != nullptr ? actor->mirrorRecord() : nullptr;
    if (record == nullptr) {
        return;
    }
    MinMaxBox empty;
    empty.clearToEmpty();
    for (uint32_t e = record->mirroredActors.size(); e-- != 0;) {
        auto* mirrored = static_cast<MirroredActor*>(record->mirroredActors.at(e));
        const bool hadShapes = mirrored->shapes.size() != 0;
        for (uint32_t i = mirrored->shapes.size(); i-- != 0;) {
            if (mirrored->shapeSources.at(i) != shape) {
                continue;
            }
            if (mirrored->client->kind() == kMirrorClientHandsMeshes) {
                mirrored->callback->removeShape(static_cast<MirrorClientShape*>(mirrored->shapes.at(i)),
                                                empty);
            }
            releaseMirroredShapeAt(mirrored, i);
        }
        // Only an entry that lost its last shape here is removed. One that had none to begin with
        // is kept, because it may still be counting region uses.
        if (hadShapes && mirrored->shapes.size() == 0) {
            removeRecordEntry(record, e);
        }
    }
    if (record->mirroredActors.size() == 0) {
        deleteRecord(record);
    }
}

namespace {

// The box's bounds in the frame of the pose: its eight corners taken into that frame.
MinMaxBox mirrorBoxInFrame(const MinMaxBox& box, const Matrix3x4& pose) {
    // The result is an axis-aligned box in the pose's frame that encloses all eight corners, so it
    // can be larger than the box that came in. A box reaching from -1 to 1 on each axis, seen from
    // a frame turned 45 degrees about z, reaches about -1.41 to 1.41 in x and y.
    Vector3 corners[8];
    box.corners(corners);
    MinMaxBox local;
    local.clearToEmpty();
    for (const Vector3& corner : corners) {
        Vector3 inFrame;
        pose.inverseTransformPointInto(corner, inFrame);
        local.includePoint(inFrame);
    }
    return local;
}

} // namespace

// Switches the triangles near a region's box on or off, for kind 1 clients only. The box is taken
// into each mesh's own frame once, which is cheaper than moving every triangle's bounds into the
// world. The test compares bounds, so a triangle may be switched although only its bounding box
// reaches the region.
void GeometryMirror::setTrianglesEnabled(const MinMaxBox& box, MirroredActor* mirrored, bool enable) {
    if (mirrored->client->kind() != kMirrorClientDirect) {
        return;
    }
    const auto switchPart = [&](MirrorClientShape* part) {
        // Meshes on a body are passed over, as are all shapes other than triangle meshes. Null is
        // allowed because a compound may return it for a part.
        if (part == nullptr || part->type() != kMirrorShapeTriangleMesh || part->hasBody()) {
            return;
        }
        Matrix3x4 pose;
        part->getWorldPose(pose);
        const MinMaxBox local = mirrorBoxInFrame(box, pose);
        for (uint32_t t = part->triangleCount(); t-- != 0;) {
            MinMaxBox bounds;
            part->getTriangleBounds(t, bounds);
            if (MinMaxBox::overlaps(bounds, local) && !part->setTriangleEnabled(t, enable)) {
                reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                                   "a mirrored mesh refused to switch triangle %u %s", t,
                                   enable ? "on" : "off");
            }
        }
    };
    for (uint32_t i = 0; i < mirrored->shapes.size(); ++i) {
        auto* shape = static_cast<MirrorClientShape*>(mirrored->shapes.at(i));
        // Parts can be reached twice, through the list of shapes and through a compound found in
        // it. Setting a triangle to the same state again changes nothing in the result.
        if (shape->type() != kMirrorShapeCompound) {
            switchPart(shape);
            continue;
        }
        for (uint32_t p = 0; p < shape->partCount(); ++p) {
            switchPart(shape->partAt(p));
        }
    }
}

void GeometryMirror::refreshActors(MirrorActorRecord* record) {
    if (record->sourceActor == nullptr) {
        return;
    }
    MirrorActorSettings settings;
    record->sourceActor->getSettings(settings);
    // The settings come from the source, whose flags need not include the kinematic one. Adding it
    // here keeps a refresh from turning the mirrored body into a freely simulated one.
    settings.bodyFlags |= kMirrorBodyFlagKinematic;
    const uint32_t changes = record->changeFlags & 0xFFu;
    for (uint32_t i = 0; i < record->mirroredActors.size(); ++i) {
        auto* mirrored = static_cast<MirroredActor*>(record->mirroredActors.at(i));
        if (mirrored->clientActor == nullptr) {
            continue;
        }
        const uint32_t solver =
            mirrored->client->kind() == kMirrorClientDirect ? kMirrorChangeSolverSetting : 0;
        // The double mask removes one bit at most. For a kind 1 client, solver equals the solver
        // bit, nothing is left to remove, and all changes pass. For the others solver is 0 and the
        // solver bit is dropped.
        mirrored->clientActor->refresh(changes & ~(kMirrorChangeSolverSetting & ~solver), settings);
    }
}

void GeometryMirror::refreshShapes(MirrorActorRecord* record) {
    // The prune bit only tells updateRecords to run pruneRecord first; it names no shape property,
    // so it is left out of what the client shapes receive.
    const uint32_t changes = record->changeFlags & (kMirrorShapeRefreshMask & ~kMirrorChangePrune);
    for (uint32_t e = 0; e < record->mirroredActors.size(); ++e) {
        auto* mirrored = static_cast<MirroredActor*>(record->mirroredActors.at(e));
        for (uint32_t i = 0; i < mirrored->shapes.size(); ++i) {
            auto* shape = static_cast<MirrorClientShape*>(mirrored->shapes.at(i));
            const auto* source = static_cast<const MirrorSourceShape*>(mirrored->shapeSources.at(i));
            refreshShape(shape, *source, *mirrored->client, changes);
        }
    }
}

void GeometryMirror::refreshShape(MirrorClientShape* shape, const MirrorSourceShape& source,
                                  const MirrorClient& client, uint32_t changes) {
    MirrorShapeDescriptor descriptor;
    descriptor.kind = source.type();
    describeCommon(descriptor, source);
    source.describeKind(descriptor);
    const uint32_t meshSetting = client.kind() == kMirrorClientDirect ? kMirrorChangeMeshSetting : 0;
    const uint32_t pose = shape->hasLocalPose() ? kMirrorChangeLocalPose : 0;
    // Collects the bits this shape can't use. A kind 2 client's shape that has a local pose drops
    // only the mesh setting, and a kind 1 client's shape without one drops only the local pose.
    // The descriptor is filled completely either way; the change bits say which parts of it are
    // meant.
    const uint32_t dropped = (kMirrorChangeMeshSetting & ~meshSetting) | (kMirrorChangeLocalPose & ~pose);
    shape->refresh(changes & ~dropped, descriptor);
}

// Applies the filter again after the source's flags changed. It only takes shapes away; one that
// passes now but was refused before is not created here. A result of true means the record has
// been deleted, and the caller must not touch it again.
bool GeometryMirror::pruneRecord(MirrorActorRecord* record) {
    for (uint32_t e = record->mirroredActors.size(); e-- != 0;) {
        auto* mirrored = static_cast<MirroredActor*>(record->mirroredActors.at(e));
        // Entries without any client shape have nothing to prune and are kept, since they may
        // still count region uses. They also keep the record alive.
        if (mirrored->firstShape == nullptr) {
            continue;
        }
        for (uint32_t i = mirrored->shapes.size(); i-- != 0;) {
            const auto* source = static_cast<const MirrorSourceShape*>(mirrored->shapeSources.at(i));
            if (!shapePassesFilter(*source, *mirrored->client)) {
                releaseMirroredShapeAt(mirrored, i);
            }
        }
        if (mirrored->shapes.size() == 0) {
            removeRecordEntry(record, e);
        }
    }
    if (record->mirroredActors.size() != 0) {
        return false;
    }
    deleteRecord(record);
    return true;
}

bool GeometryMirror::isSpent(const MirroredActor& mirrored) {
    // Kind 4 entries are not counted by region uses, as onShapeEnteredRegion leaves their count at
    // zero. They last as long as they have shapes, while the other kinds last until their use
    // count reaches zero.
    if (mirrored.client->kind() == kMirrorClientStaticShapes) {
        return mirrored.shapes.size() == 0;
    }
    return mirrored.useCount == 0;
}

// Takes back one use for the callback and removes what is no longer needed: first the entry, then
// the record if that was its last entry. It returns true only when the record itself was deleted;
// an unknown callback or an entry still in use gives false.
bool GeometryMirror::dropActorUse(MirrorActorRecord* record, MirrorRegionCallback* callback) {
    uint32_t index = 0;
    MirroredActor* mirrored = findMirroredActor(record, callback, &index);
    if (mirrored == nullptr) {
        return false;
    }
    mirrored->useCount -= mirrored->useCount != 0 ? 1 : 0;
    if (!isSpent(*mirrored)) {
        return false;
    }
    removeRecordEntry(record, index);
    if (record->mirroredActors.size() != 0) {
        return false;
    }
    deleteRecord(record);
    return true;
}

// A null record is an ordinary case, because the actor may have lost its record before the leaving
// shape was handled. The placeholder supplies the callback that identifies the entry.
bool GeometryMirror::releaseRecord(MirrorPlaceholder* placeholder, MirrorActorRecord* record) {
    if (record == nullptr || placeholder == nullptr || placeholder->region == nullptr) {
        return false;
    }
    return dropActorUse(record, placeholder->region->callback);
}

void GeometryMirror::decrementActorUse(MirrorRegionCallback* callback) {
    // A deleted record's place is taken by the last one, so the walk runs from the end.
    for (uint32_t r = m_actorRecords.size(); r-- != 0;) {
        dropActorUse(static_cast<MirrorActorRecord*>(m_actorRecords.at(r)), callback);
    }
}

// Removes kind 4 entries that have run out of shapes, which no use count would do for them.
// Entries of other client kinds in the same record are checked by the same rule. Deleting a record
// also takes it out of the list being walked, so the walk goes from the end.
void GeometryMirror::pruneKindFourRecords() {
    for (uint32_t r = m_kindFourRecords.size(); r-- != 0;) {
        auto* record = static_cast<MirrorActorRecord*>(m_kindFourRecords.at(r));
        for (uint32_t e = record->mirroredActors.size(); e-- != 0;) {
            if (isSpent(*static_cast<MirroredActor*>(record->mirroredActors.at(e)))) {
                removeRecordEntry(record, e);
            }
        }
        if (record->mirroredActors.size() == 0) {
            deleteRecord(record);
        }
    }
}

bool GeometryMirror::queueNotification(MirrorPlaceholder* placeholder, MirrorSourceShape* shape,
                                       MirrorActorRecord* record, uint32_t kind) {
    // The queue grows from 0 to 8, then 24, then 56 places. The old array is freed only after the
    // entries have been copied, so when memory runs out the entries already queued remain and only
    // the new one is lost.
    if (m_pendingCount == m_pendingCapacity) {
        const uint32_t capacity = m_pendingCapacity * 2 + 8;
        auto* moved = static_cast<MirrorNotification*>(
            physicsAllocate(sizeof(MirrorNotification) * size_t(capacity), kMirrorTagScratch));
        if (moved == nullptr) {
            return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                      "no memory to queue a mirror region notification");
        }
        if (m_pendingCount != 0) {
            std::memcpy(moved, m_pendingNotifications, sizeof(MirrorNotification) * size_t(m_pendingCount));
        }
        physicsFreeIfSet(m_pendingNotifications);
        m_pendingNotifications = moved;
        m_pendingCapacity = capacity;
    }
    m_pendingNotifications[m_pendingCount++] = MirrorNotification{placeholder, shape, record, kind};
    return true;
}

// While a step runs the event is only queued, and processPendingNotifications calls this again
// afterwards. Otherwise the first shape to enter mirrors its whole actor for the region's
// callback, and later ones add a use to the same entry. Two shapes of one actor entering give a
// use count of 2, so both have to leave before the entry goes.
void GeometryMirror::onShapeEnteredRegion(MirrorPlaceholder* placeholder, MirrorSourceShape* shape) {
    if (m_stepping) {
        queueNotification(placeholder, shape, nullptr, kMirrorShapeEntered);
        return;
    }
    MirrorZoneScope zone(m_profiler, kMirrorZoneEnteredShapes);
    MirrorRegion* region = placeholder->region;
    const uint32_t clientKind = region->client->kind();
    // For these two kinds a region without references takes in nothing, so no record is made.
    if (region->referenceCount == 0 &&
        (clientKind == kMirrorClientStaticShapes || clientKind == kMirrorClientHandsMeshes)) {
        return;
    }
    MirrorSourceActor* actor = shape->actor();
    if (actor == nullptr) {
        return;
    }
    // The collision groups and masks of all the actor's shapes are tested, and a single refusal
    // keeps the whole actor out, even if the entering shape itself would pass. This fits
    // mirrorActor, which mirrors all shapes at once. Clients of kind 1 skip the test.
    if (clientKind != kMirrorClientDirect && m_sourceScene != nullptr) {
        const uint32_t* callbackMask = region->callback->groupsMask();
        const bool checkGroups = clientKind != 3 && clientKind != kMirrorClientHandsMeshes;
        for (uint32_t i = 0; i < actor->shapeCount(); ++i) {
            const MirrorSourceShape* other = actor->shapeAt(i);
            if ((checkGroups && !m_sourceScene->groupsCollide(region->callback->collisionGroup(),
                                                              other->collisionGroup())) ||
                (callbackMask != nullptr &&
                 !m_sourceScene->groupsMaskPasses(callbackMask, other->groupsMask()))) {
                return;
            }
        }
    }
    if (!shapePassesFilter(*shape, *region->client)) {
        return;
    }
    MirrorActorRecord* record = findOrCreateRecord(actor);
    if (record == nullptr) {
        return;
    }
    MirroredActor* mirrored = findMirroredActor(record, region->callback, nullptr);
    if (mirrored == nullptr) {
        mirrored = mirrorActor(actor, record, region);
        if (mirrored == nullptr) {
            // The record may have been created just above. An empty one is deleted again, while
            // one that serves other callbacks stays.
            if (record->mirroredActors.size() == 0) {
                deleteRecord(record);
            }
            return;
        }
        if (clientKind == kMirrorClientStaticShapes && !mirrorContains(m_kindFourRecords, record)) {
            m_kindFourRecords.pushBack(record);
        }
    }
    if (clientKind != kMirrorClientStaticShapes) {
        ++mirrored->useCount;
    }
    // Done at every entry, also for an actor already mirrored, because a second region under the
    // same callback may cover other triangles.
    setTrianglesEnabled(region->box, mirrored, true);
    if (clientKind == kMirrorClientStaticShapes && mirrored->shapes.size() != 0 &&
        region->referenceCount != 0) {
        handStaticShapeToCallback(region, mirrored, shape);
    }
}

void GeometryMirror::handStaticShapeToCallback(MirrorRegion* region, MirroredActor* mirrored,
                                               MirrorSourceShape* shape) {
    // A shape that mirrorActor has already made is reused. If there is none, one more attempt is
    // made, except for wheels, and the callback hears nothing when that yields nothing either.
    MirrorClientShape* made = shapeMadeFrom(mirrored, shape);
    if (made == nullptr && shape->type() != kMirrorShapeWheel) {
        made = createMirroredShapeOfKind(shape, mirrored, region);
    }
    if (made != nullptr) {
        region->callback->receiveShape(made, region);
    }
}

void GeometryMirror::onShapeLeftRegion(MirrorPlaceholder* placeholder, MirrorSourceShape* shape) {
    MirrorSourceActor* actor = shape->actor();
    MirrorActorRecord* record = actor != nullptr ? actor->mirrorRecord() : nullptr;
    // A source scene with this flag has its leaving shapes handled at once, even during a step. In
    // other scenes the release waits for the end of the step, so that mirrored actors don't
    // disappear while it runs.
    const bool freesAtOnce =
        m_sourceScene != nullptr && (m_sourceScene->flags() & kMirrorSourceFreesAtOnce) != 0;
    if (freesAtOnce || !m_stepping) {
        releaseRecord(placeholder, record);
        return;
    }
    queueNotification(placeholder, shape, record, kMirrorShapeLeft);
}

// Replays the queue in the order it was filled, which matters when a shape entered and left within
// the same step: the use is added before it is taken back. The array is kept for the next step and
// only the count is reset.
void GeometryMirror::processPendingNotifications() {
    // The step is over: nothing below queues again.
    m_stepping = false;
    for (uint32_t i = 0; i < m_pendingCount; ++i) {
        const MirrorNotification entry = m_pendingNotifications[i];
        if (entry.kind == kMirrorShapeEntered) {
            onShapeEnteredRegion(entry.placeholder, entry.shape);
        } else {
            // The record may have gone since the entry was queued: look it up again.
            MirrorSourceActor* actor = entry.shape->actor();
            releaseRecord(entry.placeholder, actor != nullptr ? actor->mirrorRecord() : nullptr);
        }
    }
    m_pendingCount = 0;
}

void GeometryMirror::moveMirroredActor(MirrorSourceActor& source, MirroredActor& mirrored) {
    moveClientActor(source, *mirrored.clientActor, *mirrored.client);
}

void GeometryMirror::moveClientActor(MirrorSourceActor& source, MirrorClientActor& actor,
                                     const MirrorClient& client) {
    Vector3 position = source.position();
    Quaternion orientation = source.orientation();
    const bool freesAtOnce =
        m_sourceScene != nullptr && (m_sourceScene->flags() & kMirrorSourceFreesAtOnce) != 0;
    // The client actor is placed where the source will be one client step later at its present
    // velocity. With x at 2, a velocity of 3 and a step of 0.02, the position becomes 2.06. When
    // the scene frees at once, the source's pose is used as it stands.
    if (!freesAtOnce) {
        const float step = client.stepLength();
        const Vector3 linear = source.linearVelocity();
        position.set(position.x + linear.x * step, position.y + linear.y * step,
                     position.z + linear.z * step);
        Vector3 axis = source.angularVelocity();
        const float rate = axis.length();
        // The angular velocity is split into a unit axis and a rate, so a rate of 2 over a step of
        // 0.02 turns the body by 0.04 radians. A source that doesn't spin has no axis, and the
        // test avoids dividing by zero.
        if (rate > 0.0f) {
            axis.scaleInPlace(1.0f / rate);
            const Quaternion turn = quaternionFromAngleAxis(rate * step, axis);
            Quaternion turned;
            turn.multiplyInto(turned, orientation);
            orientation = turned;
        }
    }
    if (client.kind() == kMirrorClientStaticShapes) {
        actor.setKinematicTarget(position, orientation);
    } else {
        actor.setPose(position, orientation);
    }
}

// ---- client objects ----

bool GeometryMirror::describeClientObject(MirrorShapeDescriptor& descriptor, const MirrorSourceShape& source,
                                          const MirrorClient& client) {
    // Fills the descriptor for a shape that is created on request and not through a region. False
    // means that this client can have no object of this type. The common fields are written before
    // the type is checked, so a descriptor is meaningful only after a result of true.
    const uint32_t type = source.type();
    descriptor.kind = type;
    describeCommon(descriptor, source);
    switch (type) {
    case kMirrorShapePlane:
    case kMirrorShapeSphere:
    case kMirrorShapeBox:
    case kMirrorShapeCapsule:
    case kMirrorShapeConvex:
        source.describeKind(descriptor);
        return true;
    case kMirrorShapeTriangleMesh:
        // For the remaining client kinds a triangle mesh still counts as describable, but the
        // descriptor holds only the common fields and the kind.
        if (client.kind() == kMirrorClientStaticShapes || client.kind() == kMirrorClientDirect) {
            source.describeKind(descriptor);
        }
        return true;
    case kMirrorShapeHeightfield:
        // A client of kind 1 takes a heightfield whole, as its direct routine gives it; others have no
        // object of one.
        if (client.kind() != kMirrorClientDirect) {
            return false;
        }
        source.describeKind(descriptor);
        return true;
    default:
        return false;
    }
}

// Makes the client shape, with a client actor to carry it when the source has a body. On failure
// both entry.object and entry.actor are null, so the caller's cleanup releases nothing twice. The
// mirror filter is not consulted here.
bool GeometryMirror::createClientObject(MirrorSourceShape* source, MirrorClient* client,
                                        MirrorClientObject& entry) {
    entry.source = source;
    entry.client = client;
    MirrorShapeDescriptor descriptor;
    if (!describeClientObject(descriptor, *source, *client)) {
        return false;
    }
    MirrorSourceActor* actor = source->actor();
    if (actor != nullptr && actor->hasBody()) {
        MirrorBodyDescriptor body;
        body.position = actor->position();
        body.orientation = actor->orientation();
        body.wakeCounter = actor->wakeCounter();
        body.bodyFlags = actor->bodyFlags() | kMirrorBodyFlagKinematic;
        body.sourceActor = actor;
        entry.actor = client->createActor(body);
        if (entry.actor == nullptr) {
            return false;
        }
    }
    entry.object =
        entry.actor != nullptr ? entry.actor->createShape(descriptor) : client->createShape(descriptor);
    if (entry.object == nullptr) {
        if (entry.actor != nullptr) {
            entry.actor->release();
            entry.actor = nullptr;
        }
        return false;
    }
    ++m_mirroredShapeCount;
    return true;
}

// There is one object per pair of client and source shape. Asking again for the same pair returns
// the same object and adds a use, and each use is returned through releaseClientObject.
MirrorClientShape* GeometryMirror::acquireClientObject(MirrorClient* client, MirrorSourceShape* source) {
    for (uint32_t i = 0; i < m_clientObjects.size(); ++i) {
        auto* entry = static_cast<MirrorClientObject*>(m_clientObjects.at(i));
        if (entry->client == client && entry->source == source) {
            ++entry->useCount;
            return entry->object;
        }
    }
    auto* entry = sdkNew<MirrorClientObject>(kMirrorTagClientObject);
    if (entry == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a mirror client object");
        return nullptr;
    }
    // The two failures leave different states. If creation failed, the entry holds nothing. If
    // only the list could not grow, the shape and perhaps an actor exist and have to be released
    // here, the shape before its actor.
    if (!createClientObject(source, client, *entry) || !m_clientObjects.pushBack(entry)) {
        if (entry->object != nullptr) {
            releaseClientShape(entry->object);
        }
        if (entry->actor != nullptr) {
            entry->actor->release();
        }
        sdkDelete(entry);
        return nullptr;
    }
    entry->useCount = 1;
    return entry->object;
}

MirrorClientShape* GeometryMirror::findClientObject(MirrorClient* client, const MirrorSourceShape* source) {
    ScopedPhysicsLock hold(&m_lock);
    for (uint32_t i = 0; i < m_clientObjects.size(); ++i) {
        auto* entry = static_cast<MirrorClientObject*>(m_clientObjects.at(i));
        if (entry->client == client && entry->source == source) {
            return entry->object;
        }
    }
    return nullptr;
}

// Releases the entry whatever its use count says, the shape before the actor that carries it. It
// takes no lock itself; the callers hold m_lock around it.
void GeometryMirror::releaseClientObjectAt(uint32_t index) {
    auto* entry = static_cast<MirrorClientObject*>(m_clientObjects.at(index));
    releaseClientShape(entry->object);
    if (entry->actor != nullptr) {
        entry->actor->release();
    }
    // The last entry moves into its place.
    m_clientObjects.removeSwapLast(entry, nullptr);
    sdkDelete(entry);
}

// Returns one use, and the object goes when the last use has been returned. An object that is not
// in the list is ignored, which covers one that was already removed along with its source.
void GeometryMirror::releaseClientObject(MirrorClientShape* object) {
    ScopedPhysicsLock hold(&m_lock);
    for (uint32_t i = 0; i < m_clientObjects.size(); ++i) {
        auto* entry = static_cast<MirrorClientObject*>(m_clientObjects.at(i));
        if (entry->object == object) {
            if (--entry->useCount == 0) {
                releaseClientObjectAt(i);
            }
            return;
        }
    }
}

// Removes every entry the predicate accepts, regardless of how many uses are left, because here
// the source or the whole mirror is going away. The walk from the end means that the entry swapped
// into a freed place has already been tested.
template <typename Pick> void GeometryMirror::releaseClientObjectsWhere(Pick pick) {
    ScopedPhysicsLock hold(&m_lock);
    for (uint32_t i = m_clientObjects.size(); i-- != 0;) {
        if (pick(*static_cast<const MirrorClientObject*>(m_clientObjects.at(i)))) {
            releaseClientObjectAt(i);
        }
    }
}

void GeometryMirror::releaseAllClientObjects() {
    releaseClientObjectsWhere([](const MirrorClientObject&) { return true; });
}

void GeometryMirror::releaseClientObjectsOfActor(const MirrorSourceActor* actor) {
    releaseClientObjectsWhere(
        [actor](const MirrorClientObject& entry) { return entry.source->actor() == actor; });
}

// The argument may be a source shape or the mesh data behind one, hence the untyped pointer. Given
// mesh data, it removes the objects of every shape that uses that mesh.
void GeometryMirror::releaseClientObjectsOfMeshes(const void* sourceObject) {
    releaseClientObjectsWhere([sourceObject](const MirrorClientObject& entry) {
        return entry.source == sourceObject || entry.source->meshData() == sourceObject;
    });
}

void GeometryMirror::refreshClientObjectsOfActor(const MirrorSourceActor* actor, uint32_t changes) {
    ScopedPhysicsLock hold(&m_lock);
    const uint32_t shapeChanges = changes & kMirrorShapeRefreshMask & ~kMirrorChangePrune;
    const uint32_t actorChanges = changes & kMirrorActorRefreshMask;
    for (uint32_t i = m_clientObjects.size(); i-- != 0;) {
        auto* entry = static_cast<MirrorClientObject*>(m_clientObjects.at(i));
        if (entry->source->actor() != actor) {
            continue;
        }
        // Pruning comes first, so an object the filter now refuses is released and not refreshed.
        // This happens even when uses remain.
        if ((changes & kMirrorChangePrune) != 0 && !shapePassesFilter(*entry->source, *entry->client)) {
            releaseClientObjectAt(i);
            continue;
        }
        // As for mirrored actors: the mesh and solver settings reach clients of kind 1 only, the local pose
        // shapes that have one.
        const bool direct = entry->client->kind() == kMirrorClientDirect;
        uint32_t forShape = shapeChanges & ~(direct ? 0u : kMirrorChangeMeshSetting);
        forShape &= ~(entry->object->hasLocalPose() ? 0u : kMirrorChangeLocalPose);
        MirrorShapeDescriptor descriptor;
        // describeClientObject is evaluated only when some shape change is left after masking, and
        // a type it can't describe skips the shape refresh without affecting the actor's.
        if (forShape != 0 && describeClientObject(descriptor, *entry->source, *entry->client)) {
            entry->object->refresh(forShape, descriptor);
        }
        const uint32_t forActor = actorChanges & ~(direct ? 0u : kMirrorChangeSolverSetting);
        if (forActor != 0 && entry->actor != nullptr) {
            MirrorActorSettings settings;
            actor->getSettings(settings);
            settings.bodyFlags |= kMirrorBodyFlagKinematic;
            entry->actor->refresh(forActor, settings);
        }
    }
}

// Per record the order is prune, refresh, then follow, so that nothing is refreshed or moved for
// shapes that are about to go. Change flags collected since the last call are used up here. The
// list may shrink during the walk, so its size is read at every turn.
void GeometryMirror::updateRecords() {
    for (uint32_t r = 0; r < m_actorRecords.size(); ++r) {
        auto* record = static_cast<MirrorActorRecord*>(m_actorRecords.at(r));
        MirrorSourceActor* source = record->sourceActor;
        if (source == nullptr) {
            continue;
        }
        // A pruned record that was emptied is gone: the record moved into its place is visited next.
        if ((record->changeFlags & kMirrorChangePrune) != 0 && pruneRecord(record)) {
            // At r equal to 0 the unsigned index wraps to its largest value, and the loop's
            // increment brings it back to 0, so the record that moved into the first place is not
            // missed.
            --r;
            continue;
        }
        if ((record->changeFlags & kMirrorActorRefreshMask) != 0) {
            refreshActors(record);
        }
        if ((record->changeFlags & kMirrorShapeRefreshMask & ~kMirrorChangePrune) != 0) {
            refreshShapes(record);
        }
        record->changeFlags = 0;
        // The countdown is spent before an awake source renews it, so a source that fell asleep is
        // followed for kMirrorFollowSteps more steps.
        const bool follow = record->countdown != 0;
        // Were kMirrorFollowSteps 2, a source's last awake update would leave the countdown at 2,
        // the next two updates would follow it while lowering it to 1 and 0, and the third would
        // not. A source that wakes with a countdown of 0 is only given its steps in this update
        // and is followed from the next one.
        record->countdown -= follow ? 1 : 0;
        if (source->isAwake()) {
            record->countdown = kMirrorFollowSteps;
        }
        if (!follow || !source->hasBody()) {
            continue;
        }
        const float counter = source->wakeCounter();
        for (uint32_t i = 0; i < record->mirroredActors.size(); ++i) {
            auto* mirrored = static_cast<MirroredActor*>(record->mirroredActors.at(i));
            if (mirrored->firstShape == nullptr || mirrored->clientActor == nullptr) {
                continue;
            }
            if (mirrored->client->kind() == kMirrorClientDirect) {
                // A kind 1 client gets the source's pose exactly as it is, without the look-ahead
                // of one step that moveClientActor adds for the others.
                mirrored->clientActor->setPose(source->position(), source->orientation());
            } else {
                moveMirroredActor(*source, *mirrored);
            }
            // A positive wake counter is passed on so that both bodies stay awake equally long.
            // Once the source's counter has run out, the sleep request is sent in its place.
            mirrored->clientActor->setWakeCounter(counter > 0.0f ? counter : kMirrorSleepRequest);
        }
    }
}

} // namespace vireo::physicssdk

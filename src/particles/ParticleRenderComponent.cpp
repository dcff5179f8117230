/*
 * Finds the particles a renderer has to show, computes their colours, sizes and frames, and sends
 * them out as quads or mesh copies. A renderer covers its entity's system plus child systems
 * without a renderer of their own, and the recursive helpers for counting, gathering, axes and
 * bounds follow that same rule. Drawing first waits for the update jobs, then counts, then calls
 * buildRenderData with that count. Batched quads take the same path but write into one chunk
 * locked by the batch, which also does the final draw. Up to four meshes are cached per renderer
 * and kept current through mesh messages.
 */
#include "particles/ParticleRenderComponent.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GraphicsDevice.h"
#include "particles/ParticleMeshes.h"
#include "particles/ParticleSystemComponent.h"
#include "particles/ParticleUpdate.h"
#include "render/Camera.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "ui/ScreenTextureDrawing.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// A cached mesh's message: unloading (or destruction) empties the slot, a change of its data re-caches it.
void renderMeshMessage(MeshUserNode& node, const MessageIdentifier& message) {
    auto* renderer = static_cast<ParticleRenderComponent*>(node.object);
    // The node is an element of the renderer's own array, so its distance from the array's start
    // is the slot number.
    const auto slot = static_cast<int32_t>(&node - renderer->meshUserNodes);
    if (&message == &kMeshUnloadedMessage) {
        // The pointer is passed by value, so it still names the mesh while onMeshDestroyed clears
        // this slot and any other slot holding the same mesh.
        renderer->onMeshDestroyed(renderer->cachedMeshes[slot]);
    } else if (&message == &kMeshDataChangedMessage) {
        renderer->recacheMeshSlot(slot);
    }
}

} // namespace

ParticleRenderComponent::ParticleRenderComponent(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererKindParticles, label, mode) {
    // Not drawable until its entity is known to have a particle system.
    visible = 0;
    for (int32_t slot = 0; slot < kParticleMeshSlots; ++slot) {
        // The node leads the mesh's message back to this object; renderMeshMessage depends on it,
        // so it is set before any node can be linked to a mesh.
        meshUserNodes[slot].object = this;
        meshUserNodes[slot].onMeshMessage = renderMeshMessage;
        meshIndices[slot].setLabel(kParticleStoreArrayLabel);
    }
}

ParticleRenderComponent::~ParticleRenderComponent() {
    for (MeshUserNode& node : meshUserNodes) {
        // A node left linked would have the mesh send messages to a renderer that no longer
        // exists.
        node.unlink();
    }
}

void ParticleRenderComponent::cacheMeshes() {
    for (int32_t slot = 0; slot < kParticleMeshSlots; ++slot) {
        // The node leaves the old mesh before it joins the new one. recacheMeshSlot comes last
        // because it may reject the mesh and unlink the node again.
        meshUserNodes[slot].unlink();
        cachedMeshes[slot] = resolveStored<Mesh>(meshes[slot], this, "mesh");
        if (cachedMeshes[slot] != nullptr) {
            cachedMeshes[slot]->addUser(meshUserNodes[slot]);
        }
        recacheMeshSlot(slot);
    }
}

void ParticleRenderComponent::recacheMeshSlot(int32_t slot) {
    // The old triangles and count go first, so that every early return leaves the slot empty and
    // not with data of an earlier mesh.
    meshIndices[slot].clear();
    meshVertexCounts[slot] = 0;
    Mesh* mesh = cachedMeshes[slot];
    if (mesh == nullptr) {
        return;
    }
    if (!buildParticleMeshIndices(*mesh, meshIndices[slot])) {
        // A rejected mesh is dropped completely, and its later data changes no longer reach this
        // slot; cacheMeshes has to run before it is considered again. A mesh that is accepted with
        // an empty triangle list stays cached.
        cachedMeshes[slot] = nullptr;
        meshUserNodes[slot].unlink();
        return;
    }
    meshVertexCounts[slot] = mesh->getVertexCount();
}

void ParticleRenderComponent::onMeshDestroyed(const Mesh* mesh) {
    // The loop does not stop at the first match, since one mesh may fill several slots.
    for (int32_t slot = 0; slot < kParticleMeshSlots; ++slot) {
        if (mesh != nullptr && cachedMeshes[slot] == mesh) {
            cachedMeshes[slot] = nullptr;
            meshUserNodes[slot].unlink();
            meshIndices[slot].clear();
            meshVertexCounts[slot] = 0;
        }
    }
}

Object* ParticleRenderComponent::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ParticleRenderComponent, label, label, mode);
}

void ParticleRenderComponent::reset() {
    Renderer::reset();
    renderMode = kRenderBillboard;
    sortMode = kSortNone;
    maxScreenSize = kParticleDefaultMaxScreenSize;
    lengthScale = kParticleDefaultLengthScale;
    cameraVelocityScale = 0.0f;
    velocityScale = 0.0f;
    reservedScale = 0.0f;
    normalDirection = 1.0f;
    for (ObjectReference& mesh : meshes) {
        mesh = ObjectReference{};
    }
    // Runs after the references are cleared, so it unlinks the nodes from the old meshes and
    // empties the cached triangles as well.
    cacheMeshes();
    localBounds = CenterExtentBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
}

void ParticleRenderComponent::validate() {
    Renderer::validate();
    // Not a number fails both comparisons and takes the lower end.
    maxScreenSize = maxScreenSize > 0.0f ? maxScreenSize : 0.0f;
    // Keeps the value within 0 to 1: 1.7 becomes 1 and -0.2 becomes 0. maxScreenSize above has a
    // lower limit only.
    normalDirection = normalDirection > 0.0f ? std::fmin(normalDirection, 1.0f) : 0.0f;
}

void ParticleRenderComponent::awake(int32_t mode) {
    Renderer::awake(mode);
    // The cached pointers, triangles and vertex counts are not part of transfer, so they are
    // rebuilt here from the mesh references.
    cacheMeshes();
    onEntityChanged();
}

ParticleSystemComponent* ParticleRenderComponent::getParticleSystem() const {
    Entity* entity = getEntity();
    return entity != nullptr ? static_cast<ParticleSystemComponent*>(
                                   entity->findComponentByClassId(ParticleSystemComponent::kClassId))
                             : nullptr;
}

void ParticleRenderComponent::onEntityChanged() {
    if (getParticleSystem() != nullptr) {
        setVisible(true);
        markBoundsDirty();
    } else {
        setInSceneList(false);
    }
    updateSceneRegistration();
}

void ParticleRenderComponent::onEnterView() {
    Renderer::onEnterView();
    if (ParticleSystemComponent* system = getParticleSystem()) {
        system->onBecameVisible();
    }
}

void ParticleRenderComponent::onLeaveView() {
    Renderer::onLeaveView();
    if (ParticleSystemComponent* system = getParticleSystem()) {
        system->onBecameInvisible();
    }
}

// The renderer's shared fields come through transferRendererFields, right after the Component
// part. The names and their order make up the transferred layout, so changing either affects data
// that was stored with them.
template <typename Kind> void ParticleRenderComponent::transfer(Kind& kind) {
    Component::transfer(kind);
    transferRendererFields(kind);
    kind.transfer(renderMode, "renderMode");
    kind.transfer(maxScreenSize, "maxScreenSize");
    kind.transfer(cameraVelocityScale, "cameraVelocityScale");
    kind.transfer(velocityScale, "velocityScale");
    kind.transfer(lengthScale, "lengthScale");
    kind.transfer(reservedScale, "reservedScale");
    kind.transfer(normalDirection, "normalDirection");
    kind.transfer(sortMode, "sortMode");
    static const char* const kMeshFieldNames[kParticleMeshSlots] = {"mesh0", "mesh1", "mesh2", "mesh3"};
    for (int32_t slot = 0; slot < kParticleMeshSlots; ++slot) {
        transferObjectReferenceField(kind, meshes[slot], kMeshFieldNames[slot], "Link<Mesh>");
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ParticleRenderComponent, ParticleRenderComponent::kClassName);

// ---- the systems drawn ----

namespace {

// The system of a transform's entity, when that entity has one.
ParticleSystemComponent* renderSystemOf(Transform* transform) {
    Entity* entity = transform != nullptr ? transform->getEntity() : nullptr;
    return entity != nullptr ? static_cast<ParticleSystemComponent*>(
                                   entity->findComponentByClassId(ParticleSystemComponent::kClassId))
                             : nullptr;
}

// Marks where one renderer's share ends: a child system with its own renderer draws itself and
// what lies below it. Without this test its particles would be drawn twice.
bool renderHasOwnRenderer(ParticleSystemComponent& system) {
    Entity* entity = system.getEntity();
    return entity != nullptr && entity->findComponentByClassId(ParticleRenderComponent::kClassId) != nullptr;
}

template <typename Visit> void renderForEachChildSystem(ParticleSystemComponent& system, Visit visit) {
    Entity* entity = system.getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    if (transform == nullptr) {
        return;
    }
    for (size_t i = 0; i < transform->getChildCount(); ++i) {
        // Only direct children are visited, and the callers recurse. A child without a particle
        // system is passed over together with everything below it.
        if (ParticleSystemComponent* child = renderSystemOf(transform->getChild(i))) {
            visit(*child);
        }
    }
}

// The entity's scale is left out on purpose of the callers' maths: the result is a rigid
// transform, and it is the identity when there is no entity or transform.
Matrix4x4 renderEntityPositionRotation(ParticleSystemComponent& system) {
    Matrix4x4 m;
    m.setIdentity();
    Entity* entity = system.getEntity();
    if (auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr) {
        Vector3 position;
        Quaternion rotation;
        transform->getWorldPositionAndRotation(position, rotation);
        m.setTranslationRotation(position, rotation);
    }
    return m;
}

} // namespace

// isRoot skips the renderer test for the system the walk starts from, which has a renderer itself.
// With 100 particles in the root, 50 in a plain child and 30 in a child with its own renderer, the
// result is 150.
uint32_t countRenderParticles(ParticleSystemComponent& system, bool isRoot) {
    if (!isRoot && renderHasOwnRenderer(system)) {
        return 0;
    }
    auto n = static_cast<uint32_t>(system.particles.size());
    renderForEachChildSystem(
        system, [&](ParticleSystemComponent& child) { n += countRenderParticles(child, false); });
    return n;
}

// count is the write position on entry and the end of what was written on return, carried through
// the recursion. The walk must match countRenderParticles, since destination and values are sized
// from that count.
void gatherRenderParticles(size_t& count, ParticleStore& destination, ParticleRenderValues& values,
                           ParticleSystemComponent& system, bool isRoot, bool withAxes) {
    if (!isRoot && renderHasOwnRenderer(system)) {
        return;
    }
    const size_t n = system.particles.size();
    destination.appendRange(system.particles, count, withAxes, false);
    if (system.settings->simulateInLocalSpace) {
        const Matrix4x4 toWorld = renderEntityPositionRotation(system);
        for (size_t i = count; i < count + n; ++i) {
            // Positions take rotation and translation, while velocities and axes are directions
            // and take the rotation only. Particles of a world-space system need no change, so
            // afterwards the whole range is in world space.
            destination.positions[i] = toWorld.multiplyPoint3(destination.positions[i]);
            destination.velocities[i] = toWorld.multiplyVector3(destination.velocities[i]);
            destination.animatedVelocities[i] = toWorld.multiplyVector3(destination.animatedVelocities[i]);
            if (withAxes && destination.hasRotationAxes != 0) {
                destination.rotationAxes[i] = toWorld.multiplyVector3(destination.rotationAxes[i]);
            }
        }
    }
    // Evaluated per system, before the children are appended, so each system's own modules act on
    // its own range and on nothing else.
    computeRenderValues(system, destination, values, count, count + n);
    count += n;
    renderForEachChildSystem(system, [&](ParticleSystemComponent& child) {
        gatherRenderParticles(count, destination, values, child, false, withAxes);
    });
}

// Must run before particles are gathered or drawn as meshes, so that there are axes to copy and
// turn about. Stores that already have them are left alone, which makes repeated calls every frame
// harmless.
void enableRotationAxesForMeshes(ParticleSystemComponent& system, bool isRoot) {
    if (!isRoot && renderHasOwnRenderer(system)) {
        return;
    }
    if (system.particles.hasRotationAxes == 0) {
        system.particles.enableRotationAxes();
    }
    if (system.pendingParticles.hasRotationAxes == 0) {
        system.pendingParticles.enableRotationAxes();
    }
    renderForEachChildSystem(
        system, [](ParticleSystemComponent& child) { enableRotationAxesForMeshes(child, false); });
}

void computeRenderValues(ParticleSystemComponent& system, const ParticleStore& store,
                         ParticleRenderValues& values, size_t begin, size_t end) {
    // The stored colours and sizes are copied and the modules then change the copies, so drawing
    // never alters the particles' own values. Age comes before speed for both, and the later
    // module works on the earlier one's result.
    for (size_t i = begin; i < end; ++i) {
        values.colors[i] = store.colors[i];
        values.sizes[i] = store.sizes[i];
    }
    // The modules see the gathered particles at the same indices as the render values.
    if (system.colorByAgeModule->enabled) {
        system.colorByAgeModule->apply(store, values.colors.data(), begin, end);
    }
    if (system.colorFromSpeedModule->enabled) {
        system.colorFromSpeedModule->apply(store, values.colors.data(), begin, end);
    }
    if (system.sizeByAgeModule->enabled) {
        system.sizeByAgeModule->apply(store, values.sizes.data(), begin, end);
    }
    if (system.sizeFromSpeedModule->enabled) {
        system.sizeFromSpeedModule->apply(store, values.sizes.data(), begin, end);
    }
    // The byte order changes only after both colour modules have run, because they work on colours
    // in the store's order.
    for (size_t i = begin; i < end; ++i) {
        values.colors[i] = toDeviceColorOrder(values.colors[i]);
    }
    // The frame array is made on first use (zeroed where no module wrote); a system without the module
    // draws the sheet's first frame.
    if (system.tileAnimationModule->enabled) {
        values.resize(values.colors.size(), true);
        system.tileAnimationModule->apply(store, values.frames.data(), begin, end);
    } else if (!values.frames.empty()) {
        std::fill(values.frames.begin() + begin, values.frames.begin() + end, 0.0f);
    }
}

void combineRenderBounds(ParticleSystemComponent& system, const Matrix4x4& worldToRenderer, MinMaxBox& box,
                         bool isRoot) {
    if (!isRoot && renderHasOwnRenderer(system)) {
        return;
    }
    // The box ends up in the root renderer's space. World-space bounds take one transform to get
    // there; a local-space root needs none, since its own space is the renderer's.
    CenterExtentBox b;
    b.fromMinMax(system.state->bounds);
    if (!system.settings->simulateInLocalSpace) {
        CenterExtentBox moved;
        transformBox(b, worldToRenderer, moved);
        b = moved;
    } else if (!isRoot) {
        // A local-space child's bounds are in its own space: through the world into the renderer's.
        CenterExtentBox world;
        transformBox(b, renderEntityPositionRotation(system), world);
        transformBox(world, worldToRenderer, b);
    }
    const MinMaxBox mm{b.center - b.extent, b.center + b.extent};
    // The root assigns the box instead of growing it, so the caller's starting box at the origin
    // does not become part of the result.
    if (isRoot) {
        box = mm;
    } else {
        box.encapsulate(mm.min);
        box.encapsulate(mm.max);
    }
    renderForEachChildSystem(system, [&](ParticleSystemComponent& child) {
        combineRenderBounds(child, worldToRenderer, box, false);
    });
}

void ParticleRenderComponent::updateWorldBounds() {
    // The bounds are read from the systems, which this frame's update jobs may still be writing (a script
    // asking for the bounds, a collider or obstacle fitting itself): they finish first.
    syncParticleSystems();
    ParticleSystemComponent* system = getParticleSystem();
    worldMatrix.setIdentity();
    transformKind = 0;
    // The world matrix holds rotation and translation only, so the scale factor is always 1.
    inverseUniformScale = 1.0f;
    if (system != nullptr) {
        worldMatrix = renderEntityPositionRotation(*system);
        Matrix4x4 toRenderer;
        // The matrix is rigid, so the inverse exists. The bounds are collected in the renderer's
        // space and turned back into world space by the last call; without a system, localBounds
        // passes through the identity unchanged.
        invertAffineMatrix4x4(worldMatrix, toRenderer);
        MinMaxBox box{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
        combineRenderBounds(*system, toRenderer, box, true);
        localBounds.fromMinMax(box);
    }
    transformBox(localBounds, worldMatrix, worldBounds);
}

// ---- drawing ----

namespace {

// The pass mapping of a draw the render loop hands no pass: the quad's channels on their default slots.
VertexInputBindings renderDefaultBindings() {
    VertexInputBindings bindings;
    for (int32_t channel : {0, 1, 2, 3, 5}) {
        bindings.bind(channel, vertexInputDefaultSlot(channel));
    }
    return bindings;
}

Camera* renderCurrentCamera() {
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    return registry != nullptr ? registry->getCurrentCamera() : nullptr;
}

// The size limit line of the camera: orthographic views limit every depth alike, perspective views in
// proportion to the depth.
void renderSizeLimit(Camera& camera, float maxScreenSize, ParticleDrawParameters& parameters) {
    const float w = camera.getFarPlaneWidth();
    if (camera.orthographic) {
        parameters.limitScale = 0.0f;
        parameters.limitOffset = w * maxScreenSize;
    } else {
        const float far = camera.farClip;
        parameters.limitScale = far > 0.0f ? -w * maxScreenSize / far : 0.0f;
        parameters.limitOffset = 0.0f;
    }
}

// The cached meshes in slot order, empty slots left out; a mesh whose vertex count changed since its
// triangles were checked is cached again first.
int32_t renderMeshEntries(ParticleRenderComponent& renderer, ParticleMeshEntry entries[kParticleMeshSlots]) {
    int32_t count = 0;
    for (int32_t slot = 0; slot < kParticleMeshSlots; ++slot) {
        if (renderer.cachedMeshes[slot] != nullptr &&
            renderer.cachedMeshes[slot]->getVertexCount() != renderer.meshVertexCounts[slot]) {
            renderer.recacheMeshSlot(slot);
        }
        // Read again after the possible recache, which may have emptied the slot.
        const Mesh* mesh = renderer.cachedMeshes[slot];
        if (mesh == nullptr) {
            continue;
        }
        entries[count].mesh = mesh;
        // The entry borrows the renderer's index array, so the slot must not be cached again until
        // the draw is done. Entries are packed: with slots 0 and 2 filled the count is 2, and
        // particles choose between two meshes.
        entries[count].indices = renderer.meshIndices[slot].data();
        entries[count].indexCount = static_cast<uint32_t>(renderer.meshIndices[slot].size());
        ++count;
    }
    return count;
}

// The sheet's tile counts from the root system's tile animation (one tile without it).
void renderTextureSheet(const TileAnimationModule& module, bool hasFrames,
                        ParticleDrawParameters& parameters) {
    int32_t x = 1;
    int32_t y = 1;
    if (module.enabled) {
        module.getTiles(x, y);
    }
    parameters.hasFrames = hasFrames ? 1 : 0;
    parameters.tilesX = x;
    // A sheet of 4 by 2 tiles gives 8 frames, with tiles 0.25 wide and 0.5 high. The counts start
    // at 1, so the divisions hold without the module.
    parameters.frameCount = static_cast<float>(x) * static_cast<float>(y);
    parameters.tileWidth = 1.0f / static_cast<float>(x);
    parameters.tileHeight = 1.0f / static_cast<float>(y);
}

} // namespace

void ParticleRenderComponent::drawSubMesh(int32_t subMeshIndex) {
    (void)subMeshIndex;
    render(renderDefaultBindings());
}

void ParticleRenderComponent::render(const VertexInputBindings& channels) {
    // The jobs must finish before the count is taken: the buffers are sized from it and the stores
    // are read again afterwards.
    syncParticleSystems();
    ParticleSystemComponent* system = getParticleSystem();
    if (system == nullptr || renderCurrentCamera() == nullptr) {
        return;
    }
    const uint32_t n = countRenderParticles(*system, true);
    if (n > 0) {
        buildRenderData(*system, channels, nullptr, n);
    }
}

// particleCount must be what countRenderParticles returns for this system as root. With
// vertexMemory the quads go into the caller's chunk, which needs room for that many; null makes
// this call draw by itself. The device's view matrix must still be the camera's here.
void ParticleRenderComponent::buildRenderData(ParticleSystemComponent& system,
                                              const VertexInputBindings& channels, void* vertexMemory,
                                              uint32_t particleCount) {
    GraphicsDevice* device = getGraphicsDevice();
    Camera* camera = renderCurrentCamera();
    if (device == nullptr || camera == nullptr) {
        return;
    }
    const bool meshMode = renderMode == kRenderMesh;
    if (meshMode) {
        // Mesh copies turn about the particles' axes; a batch's vertex memory is for quads only.
        enableRotationAxesForMeshes(system, true);
        vertexMemory = nullptr;
    }
    ParticleDrawParameters parameters;
    parameters.view = *device->getViewMatrix();
    // The inverse and the camera velocity are taken from the plain view, before an in-place
    // local-space draw replaces parameters.view with view x model.
    invertAffineMatrix4x4(parameters.view, parameters.inverseView);
    parameters.renderMode = renderMode;
    renderSizeLimit(*camera, maxScreenSize, parameters);
    parameters.cameraVelocity = parameters.view.multiplyVector3(camera->velocity);
    parameters.cameraVelocityScale = cameraVelocityScale;
    parameters.velocityScale = velocityScale;
    parameters.lengthScale = lengthScale;
    // The fixed directions are world directions seen through the view, whatever space the particles are in.
    prepareParticleOrientation(parameters, normalDirection);
    ParticleRenderValues values;
    values.resize(particleCount, system.tileAnimationModule->enabled);
    ParticleStore gathered;
    DynamicArray<uint8_t> block(kParticleStoreArrayLabel);
    ParticleStore* drawn = &system.particles;
    Matrix4x4 model;
    model.setIdentity();
    // The system's own count falls short of the total exactly when children add particles: 100 of
    // its own against a total of 150 takes the gathered path.
    if (system.particles.size() < particleCount) {
        // Child systems contribute: every drawn particle is gathered into one block, in world space.
        if (meshMode) {
            // Enabled before bufferBytes is asked, so that the block has room for the axes too.
            gathered.enableRotationAxes();
        }
        block.resize(gathered.bufferBytes(particleCount));
        gathered.attachBuffer(block.data(), particleCount);
        size_t count = 0;
        gatherRenderParticles(count, gathered, values, system, true, meshMode);
        // The values already exist at this point, so they are handed over to be reordered along
        // with their particles. model stays the identity because the gathered particles are in
        // world space.
        sortParticles(parameters.view, gathered, sortMode, &values);
        drawn = &gathered;
    } else {
        // The system's own particles, in place: a local-space system's positions and velocities reach view
        // space through the emitter's matrix.
        if (system.settings->simulateInLocalSpace) {
            model = renderEntityPositionRotation(system);
        }
        Matrix4x4 viewOfLocal;
        multiplyMatrix4x4(parameters.view, model, viewOfLocal);
        // Quads get the emitter's matrix through the view. Mesh copies must not, because
        // drawMeshParticles multiplies the view by model itself and would otherwise apply it
        // twice.
        if (!meshMode) {
            parameters.view = viewOfLocal;
        }
        // Sorting comes before the values are computed, so they follow the sorted order and need
        // no reordering. This changes the order of the system's own store.
        sortParticles(viewOfLocal, system.particles, sortMode, nullptr);
        computeRenderValues(system, system.particles, values, 0, system.particles.size());
    }
    renderTextureSheet(*system.tileAnimationModule, !values.frames.empty(), parameters);
    // Inside a batch the property block is left to renderDrawBatch, which sets it for the one
    // shared draw.
    if (propertyBlock != nullptr && vertexMemory == nullptr) {
        device->setMaterialPropertyBlock(propertyBlock);
    }
    if (meshMode) {
        ParticleMeshEntry entries[kParticleMeshSlots];
        const int32_t count = renderMeshEntries(*this, entries);
        drawMeshParticles(parameters, entries, count, model, *drawn, values, channels);
        return;
    }
    drawParticleQuads(*drawn, values, parameters, vertexMemory, channels);
}

// ---- the batched draw ----

namespace {

// One lock of the buffer for the renderers [first, end) whose particles add up to particleTotal.
void renderDrawBatch(const BatchRecord* records, int32_t first, int32_t end, uint32_t particleTotal,
                     const VertexInputBindings& pass) {
    GraphicsDevice* device = getGraphicsDevice();
    DynamicVertexBuffer* buffer = device != nullptr ? device->getDynamicVertexBuffer() : nullptr;
    if (buffer == nullptr || particleTotal == 0) {
        return;
    }
    // A lone renderer gains nothing from a shared chunk, and a total above the chunk size does not
    // fit into one; both go through render, which handles its own drawing.
    if (end - first == 1 || particleTotal > kParticleQuadChunk) {
        for (int32_t i = first; i < end; ++i) {
            static_cast<ParticleRenderComponent*>(records[i].renderer)->render(pass);
        }
        return;
    }
    const uint32_t vertexCount = particleTotal * kParticleVerticesPerQuad;
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (!buffer->getChunk(kParticleQuadChannelMask, vertexCount, 0, kParticleQuadTopology, &vertices,
                          &indices)) {
        return;
    }
    auto* cursor = static_cast<uint8_t*>(vertices);
    for (int32_t i = first; i < end; ++i) {
        auto* renderer = static_cast<ParticleRenderComponent*>(records[i].renderer);
        ParticleSystemComponent* system = renderer->getParticleSystem();
        // This count must equal the one added to particleTotal earlier, since the chunk was locked
        // for that sum. The cursor then moves past n quads, so the next renderer continues where
        // this one ended.
        const uint32_t n = system != nullptr ? countRenderParticles(*system, true) : 0;
        if (n > 0) {
            renderer->buildRenderData(*system, pass, cursor, n);
            cursor += static_cast<size_t>(n) * kParticleQuadBytes;
        }
    }
    buffer->releaseChunk(vertexCount, 0);
    // The identity matrices may be set only after the loop, because buildRenderData reads the
    // camera's view matrix from the device while it writes the vertices.
    const Matrix4x4 view = *device->getViewMatrix();
    const Matrix4x4 world = *device->getWorldMatrix();
    Matrix4x4 identity;
    identity.setIdentity();
    device->setWorldMatrix(identity);
    device->setViewMatrix(identity);
    // A single draw takes a single property block, and the first renderer's is used for the whole
    // batch.
    const auto* firstRenderer = static_cast<const ParticleRenderComponent*>(records[first].renderer);
    if (firstRenderer->propertyBlock != nullptr) {
        device->setMaterialPropertyBlock(firstRenderer->propertyBlock);
    }
    buffer->drawChunk(pass);
    device->setViewMatrix(view);
    device->setWorldMatrix(world);
}

} // namespace

// Collects neighbouring records until the next one would overflow a chunk, keeping their order. If
// a chunk held 1000 particles, counts of 600, 300 and 200 would put the first two in one batch and
// start another with the third.
void drawParticleRendererBatch(const BatchRecord* records, int32_t count, const VertexInputBindings& pass) {
    syncParticleSystems();
    int32_t first = 0;
    uint32_t total = 0;
    auto flush = [&](int32_t end) {
        renderDrawBatch(records, first, end, total, pass);
        first = end;
        total = 0;
    };
    for (int32_t i = 0; i < count; ++i) {
        auto* renderer = static_cast<ParticleRenderComponent*>(records[i].renderer);
        // A mesh-mode renderer locks the buffer for its own meshes: it never joins a quad batch.
        if (renderer->renderMode == kRenderMesh) {
            // What was collected so far is drawn first, which keeps the records' order. When
            // nothing was collected the total is 0 and renderDrawBatch returns at once.
            flush(i);
            renderer->render(pass);
            first = i + 1;
            continue;
        }
        ParticleSystemComponent* system = renderer->getParticleSystem();
        const uint32_t n = system != nullptr ? countRenderParticles(*system, true) : 0;
        // The test i > first lets a renderer that exceeds the chunk alone enter an empty batch;
        // the next record then flushes it by itself.
        if (total + n > kParticleQuadChunk && i > first) {
            flush(i);
        }
        total += n;
    }
    // Draws the records left after the last split; with no records the total is 0 and nothing
    // happens.
    flush(count);
}

void registerParticleRenderComponentClass() {
    // The base class record has to exist before this class can name it as its parent, so it is
    // registered here if that has not happened yet.
    if (findClassRecord(Renderer::kClassId) == nullptr) {
        registerRendererClass();
    }
    addClassRecord(ParticleRenderComponent::kClassId, Renderer::kClassId, ParticleRenderComponent::kClassName,
                   static_cast<int32_t>(sizeof(ParticleRenderComponent)), &ParticleRenderComponent::create,
                   false);
    // Ties the batch function to the renderer kind that the constructor passes to Renderer.
    setRendererBatchDraw(kRendererKindParticles, drawParticleRendererBatch);
}

void registerParticleRenderComponentCallbacks() {
    // Hands over the registration function without calling it here.
    registerClassCallbacks(ParticleRenderComponent::kClassId, registerParticleRenderComponentClass, nullptr,
                           nullptr, nullptr);
}

} // namespace vireo

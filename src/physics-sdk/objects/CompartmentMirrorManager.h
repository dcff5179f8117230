#pragma once
// The scene's mirror manager: keeps copies of the primary scene's shapes in the paging cells that the
// objects of its actor compartments occupy, so that compartment bodies collide with primary-scene
// geometry they cannot see. The copies are the geometry mirror's client objects (GeometryMirror.h): the
// primary scene is the mirror's source through a source adapter, every actor compartment a client through
// a client adapter that makes the copies as actors on the compartment's object core.
//
// A cell holds one use of the copy of every primary shape whose world bounds meet the cell box; the copy
// goes when its last cell is freed or when its source actor or shape is released. Cloth compartments are
// clients too: each of their cloths reports the cells it occupies (from the compartment's worker, queued
// per compartment and taken in after the join or at the next step's start), and the copies its cells hold
// are the cloth's nearby shapes. The scene extension
// runs the passes of a step (preStep at its beginning, the others after the compartments are joined).
// Everything runs on the thread that holds the scene's write lock or on the scene's step thread while
// the compartment workers are idle.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/objects/CompartmentStepper.h"
#include "physics-sdk/objects/GeometryMirror.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsActor;
class PhysicsShape;
class SceneCompartment;
class SdkScene;
class CompartmentMirrorClient;
class SceneMirrorActor;
class SceneMirrorShape;
class SceneMirrorSource;
struct CompartmentMirrorCell;

// Allocation tags of the manager's adapters and cell records.
inline constexpr int32_t kPhysicsTagMirrorAdapter = 173;
inline constexpr int32_t kPhysicsTagMirrorCell = 174;

class ClothCompartmentMirror;
class CoreCloth;
class ShapeCore;

class CompartmentMirrorManager final : public CompartmentPagingTarget, public PagingListener {
public:
    CompartmentMirrorManager();
    ~CompartmentMirrorManager();
    CompartmentMirrorManager(const CompartmentMirrorManager&) = delete;
    CompartmentMirrorManager& operator=(const CompartmentMirrorManager&) = delete;

    void attachScene(SdkScene* scene);
    // Actor and cloth compartments become mirror clients; other kinds get no copies.
    void onCompartmentCreated(SceneCompartment* compartment);
    // What the cloths of a cloth compartment report their cells to; null for other compartments.
    ClothCompartmentMirror* clothMirrorOf(const SceneCompartment* compartment) const;
    // The actor's (or the shape's) copies go from every compartment, and the manager forgets it.
    void forgetActor(PhysicsActor* actor);
    void forgetShape(PhysicsShape* shape);
    // The setters of a primary actor and of its shapes mark what they changed (one bit each, shape bits
    // as the mirror's kMirrorChange* shape bits); the copies take the changed values at the next step's
    // start. Nothing for an actor that was never mirrored.
    void markChanged(const PhysicsActor* actor, uint32_t bits);
    // Effector groups have no copies of their own here.
    void registerEffectorGroup(void*) {}
    void unregisterEffectorGroup(void*) {}
    // The cells of a cloth that is being released go with their uses; its queued reports are dropped.
    void forgetCloth(CoreCloth* cloth);

    // ---- the passes of a scene step ----
    // Cells held since an earlier step take copies of primary shapes that came into them since; then the
    // mirror's step begins.
    void preStep();
    // The mirror's step ends.
    void postStepSync();
    // Spare meshes of the mirror are freed through their clients.
    void dropUnreferenced();
    // The bounds-changed list is taken into the mirror's bounds proxies and emptied.
    void applyBoundsChanges();
    // Notifications the mirror queued while the scenes stepped.
    void processQueuedCells();
    // Every copy and every record goes (the scene is being destroyed).
    void teardown();

    // ---- paging reports of the compartments ----
    uintptr_t addCellNow(PagingGrid* grid, const MinMaxBox& box, uint32_t userWord) override;
    void addCellStage2(PagingGrid*, const MinMaxBox&, uint32_t) override {}
    void addCell(PagingGrid* grid, const MinMaxBox& box, uint32_t userWord) override;
    void removeCell(PagingGrid* grid, const MinMaxBox& box) override;
    // Compartments stepped synchronously report their grids' cells here at once (their steps have ended
    // on the scene's step thread by then): an added cell is filled, a removed one emptied.
    PagingListener* synchronousListener() override { return this; }
    void cellAdded(PagingGrid* grid, const MinMaxBox& box, uint32_t userWord) override {
        addCell(grid, box, userWord);
    }
    void cellRemoved(PagingGrid* grid, const MinMaxBox& box) override { removeCell(grid, box); }

    // Appended to by objects whose bounds changed; read by applyBoundsChanges.
    void queueBoundsChanged(void* object) { m_boundsChanged.pushBack(object); }
    void clearStepFlag() { m_inStep = 0; }
    uint32_t inStepFlag() const { return m_inStep; }

    // ---- inspection ----
    // The copies that exist (one per primary shape and compartment).
    uint32_t mirroredObjectCount() const { return m_mirror.clientObjectCount(); }
    uint32_t clientCount() const { return m_clients.size(); }
    uint32_t heldCellCount() const { return m_cells.size(); }
    uint32_t boundsChangedCount() const { return m_boundsChanged.size(); }
    // The adapter of a primary shape, made on first use; null for a shape of a compartment actor.
    SceneMirrorShape* sourceShapeOf(PhysicsShape* shape);
    // The cells the cloth holds.
    uint32_t clothCellCount(const CoreCloth* cloth) const;
    // The compartment's copy of a primary shape (the actor that carries it); null when it has none.
    PhysicsActor* copyOf(PhysicsShape* shape, const SceneCompartment* compartment);

    // ---- the cloth mirrors' operations (CompartmentMirrorClient forwards to them) ----
    ShapeCore* acquireClothMirror(CompartmentMirrorClient* client, ShapeCore* shape);
    ShapeCore* findClothMirror(CompartmentMirrorClient* client, ShapeCore* shape);
    void releaseClothMirror(CompartmentMirrorClient* client, ShapeCore* shape);

private:
    CompartmentMirrorClient* clientOfGrid(const PagingGrid* grid) const;
    CompartmentMirrorCell* findCell(const CompartmentMirrorClient* client, const CoreCloth* cloth,
                                    const MinMaxBox& box, uint32_t* index) const;
    // The cell takes a copy of every primary shape whose bounds meet its box that it holds none of.
    void fillCell(CompartmentMirrorCell& cell);
    // The cell's uses are given back (its cloth, when told, stops colliding with copies no other of its
    // cells holds); the cell record goes.
    void emptyCellAt(uint32_t index, bool tellCloth);
    bool clothHoldsElsewhere(const CompartmentMirrorCell& cell, const SceneMirrorShape* source) const;
    // Every cell forgets the shape (its uses are dropped with its copies), and the adapter goes.
    void dropSourceShape(SceneMirrorShape* shape);
    // The queued cell reports of every cloth compartment are taken in, in the order they were made.
    void takeClothReports();
    void addClothCell(CompartmentMirrorClient* client, CoreCloth* cloth, const MinMaxBox& box);
    void removeClothCell(CompartmentMirrorClient* client, CoreCloth* cloth, const MinMaxBox& box);
    // The adapter of the primary shape whose scene core shape this is; null when there is none.
    SceneMirrorShape* sourceOfCore(const ShapeCore* shape);
    SceneMirrorActor* findActor(const PhysicsActor* actor, uint32_t* index) const;
    SceneMirrorActor* actorOf(PhysicsActor* actor);

    GeometryMirror m_mirror;
    SdkScene* m_scene = nullptr;
    SceneMirrorSource* m_source = nullptr;
    PointerArray m_clients;
    PointerArray m_cells;
    PointerArray m_actors;
    PointerArray m_boundsChanged;
    uint32_t m_inStep = 0;
};

} // namespace vireo::physicssdk

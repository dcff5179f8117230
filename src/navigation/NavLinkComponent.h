#pragma once
// NavLinkComponent (class 191): connects two places of the navigation mesh that the baked polygons do not
// connect. Without a baked link (or with followEnds on) it keeps a run-time off-mesh link of the mesh
// between the world positions of its two end transforms, listed in the navigation manager, which rebuilds
// it when it is marked dirty or an end moved. With a baked link (and followEnds off) it only controls the
// cost and the passable state of that stored off-mesh link, whose user value becomes its instance id.
//
// Agents cross either kind as an off-mesh connection. A missing end, a missing mesh or a refused link
// leave the run-time link id 0; nothing of that is reported.

#include "core/objects/ObjectReference.h"
#include "navigation/mesh/NavMeshFormat.h"
#include "serialize/ObjectTransfer.h"
#include "world/EnableableComponent.h"

#include <cstdint>

namespace vireo {

class NavMesh;

// The area that never gets a run-time link (the built-in area that nothing walks).
inline constexpr int32_t kNavLinkRefusedArea = 1;
// The stored layout's version.
inline constexpr int32_t kNavLinkTransferVersion = 2;

class NavLinkComponent : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 191;
    static constexpr char kClassName[] = "NavLinkComponent";

    NavLinkComponent(MemoryLabel label, ObjectCreationMode mode);
    ~NavLinkComponent() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* produce(MemoryLabel label, ObjectCreationMode mode);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- life cycle ----
    void awake(int32_t mode) override;
    // Leaves the manager's list and drops the run-time link (the mesh is asked only when it has one).
    void removeRuntimeLink(bool leaveManager);
    // Only while active: the baked link deactivated, the run-time link dropped and made again; dirty
    // cleared.
    void rebuild();
    // Joins the manager's list; makes the run-time link when there is none yet, the link is passable,
    // both ends resolve and the area is not the refused one.
    void createDynamicLink();
    // Rebuilds when dirty, or when followEnds is on and an end moved.
    void updateIfNeeded();
    // False when an end does not resolve; true when there is no run-time link or the mesh lost it;
    // otherwise whether an end left the link's tolerance around its stored point.
    bool hasMoved() const;
    // Without a baked link: rebuild; with one: the passable state applied to it.
    virtual void refresh();
    // The mesh's run-time links were rebuilt: the id is forgotten without touching the mesh.
    void forgetRuntimeLink(bool markDirty);

    // ---- settings ----
    // Areas outside 0-31 are refused with a report.
    void setArea(int32_t value);
    void setPassable(bool value);
    void setCostFactor(float value);
    // Takes effect at the next rebuild.
    void setTwoWay(bool value) { twoWay = value ? 1 : 0; }
    void setFollowEnds(bool value) { followEnds = value ? 1 : 0; }
    void setStart(int32_t transformInstanceId) { start.instanceId = transformInstanceId; }
    void setEnd(int32_t transformInstanceId) { end.instanceId = transformInstanceId; }
    // Whether an agent of the crowd is on the link (the baked link, else the run-time link).
    bool isOccupied() const;
    // The link agents cross: the baked link when named, else the run-time link (0 for none).
    NavPolygonRef currentLinkRef() const;
    bool isListed() const { return managerIndex != -1; }

    // Stored and run-time fields, in the designed order.
    ObjectReference start;
    ObjectReference end;
    int32_t area = 0;
    uint8_t followEnds = 0;
    uint8_t dirty = 0;
    int32_t bakedLink = 0;
    int32_t runtimeLinkId = 0;
    int32_t managerIndex = -1;
    float costFactor = -1.0f;
    uint8_t twoWay = 1;
    uint8_t passable = 1;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    // The listing the component's mode asks for: the run-time mode joins the manager's list and is marked
    // dirty; the baked mode leaves it and binds the baked link.
    void attach();
    void bindBakedLink();
    void applyPassableToBakedLink();
    void leaveManager();
    bool endPositions(Vector3& outStart, Vector3& outEnd) const;
};

// The component of class 191 (or derived) that the instance id names, or null.
NavLinkComponent* resolveNavLinkComponent(int32_t instanceId);
// Class 191 (its base first when missing); also installs the mesh's resolver of a live link component's
// current run-time link, used when agents on links are bound again after a rebuild.
void registerNavLinkComponentClass();

} // namespace vireo

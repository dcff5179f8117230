/*
 * Connects two transforms either through a link the component creates in the mesh at run time or
 * by steering the cost and state of a baked one; attach chooses from bakedLink and followEnds. In
 * the run-time mode the component is listed in the manager and marked dirty, and updateIfNeeded
 * turns that mark, or a moved end, into a rebuild that drops the link and makes it again. Scene,
 * mesh and manager are fetched at each use and may be null. runtimeLinkId can outlive its mesh
 * record, so removal and the movement test first check that the record still belongs to this
 * component.
 */
#include "navigation/NavLinkComponent.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "navigation/NavigationManager.h"
#include "navigation/NavigationManagers.h"
#include "navigation/crowd/NavCrowd.h"
#include "navigation/mesh/NavMesh.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

namespace vireo {

namespace {

constexpr char kNavLinkTransformReference[] = "ObjectReference<Transform>";
// Type-tree flag of the baked link's field.
constexpr uint32_t kNavLinkBakedFieldFlags = 0x01;

NavigationSceneSettings* navLinkScene() {
    return getNavigationSceneSettings();
}

NavMesh* navLinkMesh() {
    NavigationSceneSettings* scene = navLinkScene();
    return scene != nullptr ? scene->getNavMesh() : nullptr;
}

Transform* navLinkTransform(const ObjectReference& reference) {
    return static_cast<Transform*>(reference.resolveChecked(Transform::kClassId));
}

// The whole signed value is tested because createDynamicLink passes on only the low byte: 256
// would turn into area 0, and -1 into 255.
bool navLinkAreaInTable(int32_t area) {
    return area >= 0 && area < static_cast<int32_t>(kNavAreaCount);
}

// The run-time link record ref names, only while the mesh still holds it for owner: a slot that was
// freed (and maybe taken by another component's link) is not this component's link any more.
const NavDynamicLink* navLinkLiveRecord(const NavMesh& mesh, NavPolygonRef ref, int32_t owner) {
    // The tile is looked up first, so the record is asked for only when the ref's tile is still
    // there.
    if (ref == 0 || mesh.tileOfRef(ref) == nullptr) {
        return nullptr;
    }
    const NavDynamicLink* link = mesh.dynamicLinkOfRef(ref);
    // The owner is cast as in createDynamicLink, so a negative instance id matches too: -5 is
    // 4294967291 on both sides.
    if (link == nullptr || link->firstConnection < 0 || link->userValue != static_cast<uint32_t>(owner)) {
        return nullptr;
    }
    return link;
}

float navLinkDistanceSquared(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Callback for the mesh, which passes back the user value that createDynamicLink stored. A
// component without a run-time link gives 0, even when it names a baked one.
NavPolygonRef navLinkCurrentRuntimeLink(uint32_t userValue) {
    const NavLinkComponent* link = resolveNavLinkComponent(static_cast<int32_t>(userValue));
    return link != nullptr ? static_cast<NavPolygonRef>(link->runtimeLinkId) : 0;
}

} // namespace

NavLinkComponent::NavLinkComponent(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode) {}

NavLinkComponent::~NavLinkComponent() {
    // A link destroyed while listed or holding a mesh link must leave neither behind.
    if (isListed() || runtimeLinkId != 0) {
        removeRuntimeLink(true);
    }
}

Object* NavLinkComponent::produce(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(NavLinkComponent, label, label, mode);
}

// ---- life cycle ----

void NavLinkComponent::awake(int32_t mode) {
    // Becoming active attaches through onEnable; a component that stays active attaches again so that a
    // changed mode takes effect. An inactive one is never listed.
    const bool wasActive = active;
    updateActiveState(mode);
    // Both tests are needed: a component that has just become active was attached by onEnable
    // already, and one that has just become inactive must not be attached.
    if (active && wasActive) {
        attach();
    }
}

void NavLinkComponent::onEnable() {
    attach();
}

void NavLinkComponent::onDisable() {
    // With followEnds on, rebuild had switched the baked link off; this gives it back the state
    // that passable asks for before the run-time link goes.
    applyPassableToBakedLink();
    removeRuntimeLink(true);
}

void NavLinkComponent::attach() {
    // A bakedLink of 7 with followEnds 0 takes the baked path below; the same link with followEnds
    // 1 takes this one. No link is made here: dirty leaves that to the next updateIfNeeded.
    if (bakedLink == 0 || followEnds != 0) {
        dirty = 1;
        if (!isListed()) {
            if (NavigationManager* manager = getNavigationManager()) {
                manager->addLink(*this);
            }
        }
        return;
    }
    // The component may come from the run-time mode, so its old link and its place in the list go
    // before the baked link is bound.
    removeRuntimeLink(true);
    bindBakedLink();
}

void NavLinkComponent::bindBakedLink() {
    NavigationSceneSettings* scene = navLinkScene();
    // When the bind is refused, the stored link's cost and state stay untouched.
    if (scene == nullptr || !scene->bindOffMeshLink(static_cast<NavPolygonRef>(bakedLink), getInstanceId())) {
        return;
    }
    scene->setOffMeshLinkCost(static_cast<NavPolygonRef>(bakedLink), costFactor);
    scene->setOffMeshLinkActive(static_cast<NavPolygonRef>(bakedLink), passable != 0);
}

void NavLinkComponent::applyPassableToBakedLink() {
    NavigationSceneSettings* scene = navLinkScene();
    if (bakedLink != 0 && scene != nullptr) {
        scene->setOffMeshLinkActive(static_cast<NavPolygonRef>(bakedLink), passable != 0);
    }
}

void NavLinkComponent::leaveManager() {
    if (NavigationManager* manager = getNavigationManager()) {
        manager->removeLink(*this);
    }
    // Reset even when there is no manager, so isListed is false afterwards in either case.
    managerIndex = -1;
}

// rebuild passes false to keep its place in the list, which later updates depend on; the other
// callers pass true.
void NavLinkComponent::removeRuntimeLink(bool leave) {
    if (leave && isListed()) {
        leaveManager();
    }
    if (runtimeLinkId != 0) {
        NavMesh* mesh = navLinkMesh();
        if (mesh != nullptr &&
            navLinkLiveRecord(*mesh, static_cast<NavPolygonRef>(runtimeLinkId), getInstanceId()) != nullptr) {
            mesh->removeDynamicLink(static_cast<NavPolygonRef>(runtimeLinkId));
        }
    }
    // Cleared even when the mesh was not asked, because an id without a live record is of no
    // further use and would block createDynamicLink.
    runtimeLinkId = 0;
}

// Without markDirty a component with followEnds on still gets a new link, since hasMoved returns
// true for id 0 once both ends resolve.
void NavLinkComponent::forgetRuntimeLink(bool markDirty) {
    runtimeLinkId = 0;
    if (markDirty) {
        dirty = 1;
    }
}

void NavLinkComponent::rebuild() {
    // Only an active component keeps a mesh link: a disabled one is out of the list and must stay so.
    if (!active) {
        return;
    }
    NavigationSceneSettings* scene = navLinkScene();
    if (bakedLink != 0 && scene != nullptr) {
        // The baked link goes off before the run-time link is made, so that the two do not serve
        // side by side.
        scene->setOffMeshLinkActive(static_cast<NavPolygonRef>(bakedLink), false);
    }
    // Removal must come first: createDynamicLink returns early while runtimeLinkId is not 0.
    removeRuntimeLink(false);
    createDynamicLink();
    // Cleared even when no link could be made. Without followEnds the next try then waits for a
    // new dirty mark or another call that rebuilds.
    dirty = 0;
}

// The outputs are written only when both ends resolve, so callers must not read them after false.
bool NavLinkComponent::endPositions(Vector3& outStart, Vector3& outEnd) const {
    Transform* from = navLinkTransform(start);
    Transform* to = navLinkTransform(end);
    if (from == nullptr || to == nullptr) {
        return false;
    }
    outStart = from->getWorldPosition();
    outEnd = to->getWorldPosition();
    return true;
}

void NavLinkComponent::createDynamicLink() {
    // Listing comes before the tests below, so a component whose link cannot be made yet is still
    // updated later. It also brings back a component that setPassable(false) took off the list.
    if (!isListed()) {
        if (NavigationManager* manager = getNavigationManager()) {
            manager->addLink(*this);
        }
    }
    // A stored area outside the table makes no link (its low byte would name another area).
    if (runtimeLinkId != 0 || passable == 0 || area == kNavLinkRefusedArea || !navLinkAreaInTable(area)) {
        return;
    }
    Vector3 from, to;
    NavMesh* mesh = navLinkMesh();
    if (mesh == nullptr || !endPositions(from, to)) {
        return;
    }
    // The instance id becomes the record's user value, by which navLinkLiveRecord later recognises
    // the link as this component's own.
    const NavPolygonRef ref = mesh->addDynamicLink(from, to, static_cast<uint32_t>(getInstanceId()),
                                                   twoWay != 0, static_cast<uint8_t>(area & 0xFF));
    runtimeLinkId = static_cast<int32_t>(ref);
    if (ref != 0) {
        mesh->setLinkCostFactor(ref, costFactor);
    }
}

void NavLinkComponent::updateIfNeeded() {
    // The ends are compared only when followEnds is on and no rebuild is due anyway; without
    // followEnds a moved end goes unnoticed here.
    if (dirty == 0 && followEnds != 0) {
        dirty = hasMoved() ? 1 : 0;
    }
    if (dirty != 0) {
        rebuild();
    }
}

bool NavLinkComponent::hasMoved() const {
    Vector3 from, to;
    // Tested before the missing link: without both ends a rebuild could not make one, so asking
    // for it would be wasted.
    if (!endPositions(from, to)) {
        return false;
    }
    if (runtimeLinkId == 0) {
        return true;
    }
    const NavMesh* mesh = navLinkMesh();
    if (mesh == nullptr) {
        return false;
    }
    const NavDynamicLink* link =
        navLinkLiveRecord(*mesh, static_cast<NavPolygonRef>(runtimeLinkId), getInstanceId());
    if (link == nullptr) {
        return true;
    }
    // Squared to match the squared distances. With a radius of 0.5 the limit is 0.25: an end 0.3
    // away (0.09) keeps the link, one 0.6 away (0.36) has it rebuilt.
    const float tolerance = link->radius * link->radius;
    // Written as a negated "within" test, so a distance that is not a number counts as moved.
    return !(navLinkDistanceSquared(from, link->start) <= tolerance &&
             navLinkDistanceSquared(to, link->end) <= tolerance);
}

void NavLinkComponent::refresh() {
    if (bakedLink == 0) {
        rebuild();
    } else {
        applyPassableToBakedLink();
    }
}

// ---- settings ----

void NavLinkComponent::setArea(int32_t value) {
    if (!navLinkAreaInTable(value)) {
        VIREO_REPORT("A navigation link's area must be 0 to 31", kDiagnosticError, getInstanceId());
        return;
    }
    if (value == area) {
        return;
    }
    area = value;
    // The area is handed over when the link is made, so a new one needs a new link. While
    // inactive, rebuild does nothing and the stored area waits for the next creation.
    rebuild();
}

void NavLinkComponent::setPassable(bool value) {
    if ((passable != 0) == value) {
        return;
    }
    passable = value ? 1 : 0;
    // In the baked mode the stored link is switched; in the run-time mode the mesh link comes and goes.
    if (bakedLink != 0 && followEnds == 0) {
        applyPassableToBakedLink();
    } else if (value) {
        createDynamicLink();
    } else {
        // Leaving the list as well keeps updates from rebuilding a link that is closed;
        // createDynamicLink joins it again once passable returns.
        removeRuntimeLink(true);
    }
}

void NavLinkComponent::setCostFactor(float value) {
    if (value == costFactor) {
        return;
    }
    if (bakedLink != 0) {
        if (NavigationSceneSettings* scene = navLinkScene()) {
            scene->setOffMeshLinkCost(static_cast<NavPolygonRef>(bakedLink), value);
        }
    } else if (runtimeLinkId != 0) {
        if (NavMesh* mesh = navLinkMesh()) {
            mesh->setLinkCostFactor(static_cast<NavPolygonRef>(runtimeLinkId), value);
        }
    }
    // Stored whether or not a link took it, because bindBakedLink and createDynamicLink hand it on
    // later. The cost changes in place, without a rebuild.
    costFactor = value;
}

NavPolygonRef NavLinkComponent::currentLinkRef() const {
    // With bakedLink 40 and followEnds 0 this is 40; with followEnds on it is runtimeLinkId, which
    // may be 0.
    return static_cast<NavPolygonRef>(bakedLink != 0 && followEnds == 0 ? bakedLink : runtimeLinkId);
}

bool NavLinkComponent::isOccupied() const {
    const NavigationManager* manager = getNavigationManager();
    const NavCrowd* crowd = manager != nullptr ? manager->getCrowd() : nullptr;
    const NavPolygonRef ref = currentLinkRef();
    return crowd != nullptr && ref != 0 && crowd->isLinkOccupied(ref);
}

// ---- persistence ----

template <typename Kind> void NavLinkComponent::transfer(Kind& kind) {
    // The order of the calls from here on is the stored layout, so moving, adding or dropping one
    // changes the format. The dirty mark, runtimeLinkId and managerIndex are left out, as they
    // hold run-time state only.
    EnableableComponent::transfer(kind);
    kind.setVersion(kNavLinkTransferVersion);
    // Taken as stored, without setArea's range test; createDynamicLink tests it before use.
    kind.transfer(area, "area");
    transferObjectReferenceField(kind, start, "start", kNavLinkTransformReference);
    transferObjectReferenceField(kind, end, "end", kNavLinkTransformReference);
    kind.transfer(bakedLink, "bakedLink", kNavLinkBakedFieldFlags);
    kind.transfer(costFactor, "costFactor");
    kind.align();
    // The byte flags travel as bools and are written back as exactly 0 or 1, whichever way the
    // transfer runs.
    bool crossesBothWays = twoWay != 0;
    bool usable = passable != 0;
    bool follows = followEnds != 0;
    kind.transfer(crossesBothWays, "twoWay");
    kind.transfer(usable, "passable");
    kind.transfer(follows, "followEnds");
    twoWay = crossesBothWays ? 1 : 0;
    passable = usable ? 1 : 0;
    followEnds = follows ? 1 : 0;
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(NavLinkComponent, NavLinkComponent::kClassName);

// ---- class set-up ----

NavLinkComponent* resolveNavLinkComponent(int32_t instanceId) {
    if (instanceId == 0) {
        return nullptr;
    }
    return static_cast<NavLinkComponent*>(
        ObjectReference::resolveChecked(instanceId, NavLinkComponent::kClassId));
}

namespace {

void navLinkRegisterClassRecord() {
    // The base record has to exist before the record below names it as its base.
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(NavLinkComponent::kClassId, EnableableComponent::kClassId, NavLinkComponent::kClassName,
                   static_cast<int32_t>(sizeof(NavLinkComponent)), NavLinkComponent::produce, false);
    setNavLinkRefResolver(navLinkCurrentRuntimeLink);
}

} // namespace

void registerNavLinkComponentClass() {
    registerClassCallbacks(NavLinkComponent::kClassId, navLinkRegisterClassRecord, nullptr, nullptr, nullptr);
}

} // namespace vireo

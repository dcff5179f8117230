// Navigation as scripts reach it, in four tables registered in this order: the mesh queries, the area
// table and the link component; the path object; the agent component (NavAgentBindings.cpp); the
// obstacle component. The static queries run on the navigation mesh asset the scene's navigation settings
// name, with a fresh cost filter whose only change is the script's area mask; without a mesh they return
// false, empty arrays or reset hit records and report nothing. A null or dead component receiver raises
// the managed null-reference exception.
//
// A path object holds its native record in its first field; freeing the record clears the field, so a
// path used after it was destroyed raises instead of reaching freed memory.

#include "scripting/bindings/NavigationBindings.h"

#include "core/containers/String.h"
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "navigation/NavLinkComponent.h"
#include "navigation/NavObstacleComponent.h"
#include "navigation/NavigationManagers.h"
#include "navigation/mesh/NavMeshDataAsset.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptWrappedRecords.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "world/Transform.h"

#include <cstring>

namespace vireo {

// ---- shared with the agent bindings ----

NavPathResult* navigationBindingsPathRecord(ManagedObject* path) {
    // Does no check of its own. Create and destroy use this form because a missing record is an
    // ordinary state for them; code that needs a record goes through
    // navigationBindingsRequiredPath, which adds the raise.
    return getWrappedRecord<NavPathResult>(path);
}

// Turns the nullable lookup into a reference, so clear, status, corners and path calculation can
// use the record without a null test of their own.
NavPathResult& navigationBindingsRequiredPath(ManagedObject* path) {
    NavPathResult* record = navigationBindingsPathRecord(path);
    if (record == nullptr) {
        // The dereference below relies on this raise leaving the function: nothing after it
        // handles a null record.
        raiseNullReferenceErrorWithMessage("The navigation path is null or has been destroyed");
    }
    return *record;
}

// Builds the array in three steps: find the managed Vector3 class by name, allocate, then copy the
// points as one block. The copy needs the managed struct to have the same size and field order as
// the native Vector3, so a change to either side must be made on both.
ManagedArray* navigationBindingsVector3Array(const Vector3* points, size_t count) {
    ScriptManager* scripts = getScriptManager();
    // A missing script manager and a missing class both end as null here, so one test below covers
    // both.
    ManagedClass* vector3 = scripts != nullptr ? scripts->findEngineNamespaceClass("Vector3", true) : nullptr;
    if (vector3 == nullptr) {
        return nullptr;
    }
    // The count is ignored when points is null: a call with null and 5 makes an array of length 0,
    // not five unset elements.
    const size_t length = points != nullptr ? count : 0;
    ManagedArray* array = newManagedArray(vector3, static_cast<int32_t>(sizeof(Vector3)), length);
    // An empty array has no element 0 whose address could be taken, so the copy runs only for a
    // length above 0.
    if (array != nullptr && length != 0) {
        // Array elements lie side by side, so one copy starting at element 0 fills them all; 3
        // points copy 3 * sizeof(Vector3) bytes. The elements are plain numbers rather than object
        // references, which is why no write barrier is needed here.
        std::memcpy(managedArrayElementAddress(array, 0, sizeof(Vector3)), points, length * sizeof(Vector3));
    }
    return array;
}

namespace {

// ---- mesh queries ----

const NavMeshDataAsset* navigationBindingsAsset() {
    // The asset is looked up again for each query and never cached here, so a scene whose settings
    // name another mesh is answered from that mesh at the next call. Missing settings and settings
    // without a mesh both come back as null.
    const NavigationSceneSettings* scene = getNavigationSceneSettings();
    return scene != nullptr ? scene->getNavMeshData() : nullptr;
}

// The cast keeps the bit pattern of the script's signed mask: -1 becomes 0xFFFFFFFF with all 32
// bits set, and 5 sets bits 0 and 2. The other filter fields keep the values their constructor
// gives them.
NavCostFilter navigationBindingsFilter(int32_t mask) {
    NavCostFilter filter;
    filter.allowedAreaMask = static_cast<uint32_t>(mask);
    return filter;
}

// The hit record is the script's own struct passed by reference. It is reset when there is no
// mesh, so that a caller who ignores the false result does not read the values of an earlier query
// as if they were new.
uint8_t navigationBindingsRaycast(const Vector3* start, const Vector3* end, NavSurfaceHit* hit,
                                  int32_t mask) {
    const NavMeshDataAsset* asset = navigationBindingsAsset();
    if (asset == nullptr) {
        resetNavSurfaceHit(*hit);
        return bindingBoolResult(false);
    }
    return bindingBoolResult(asset->castSurfaceRay(*hit, *start, *end, navigationBindingsFilter(mask)));
}

// The path is resolved before the mesh is looked up, so a null or destroyed path raises even in a
// scene without a mesh. Swapping the two steps would hide that script error behind a plain false.
uint8_t navigationBindingsCalculatePath(const Vector3* start, const Vector3* end, int32_t mask,
                                        ManagedObject* path) {
    NavPathResult& record = navigationBindingsRequiredPath(path);
    const NavMeshDataAsset* asset = navigationBindingsAsset();
    // The record is not touched on this way out: it keeps the count and status it had before the
    // call, and the false result is what tells the script that no planning took place.
    if (asset == nullptr) {
        return bindingBoolResult(false);
    }
    // planPath fills the record and returns a number; only a result above 0 counts as success, so
    // both 0 and a negative value reach the script as false.
    return bindingBoolResult(asset->planPath(record, *start, *end, navigationBindingsFilter(mask)) > 0);
}

// Follows the same pattern as the ray query: reset the hit and return false without a mesh,
// otherwise let the asset fill the hit and report whether it found an edge.
uint8_t navigationBindingsFindClosestEdge(const Vector3* position, NavSurfaceHit* hit, int32_t mask) {
    const NavMeshDataAsset* asset = navigationBindingsAsset();
    if (asset == nullptr) {
        resetNavSurfaceHit(*hit);
        return bindingBoolResult(false);
    }
    return bindingBoolResult(asset->findNearestBoundaryEdge(*hit, *position, navigationBindingsFilter(mask)));
}

// The script passes the distance before the mask, while the asset takes the filter before the
// distance. The parameter order here must stay that of the script declaration, so the swap is made
// in the call below.
uint8_t navigationBindingsSamplePosition(const Vector3* position, NavSurfaceHit* hit, float maxDistance,
                                         int32_t mask) {
    const NavMeshDataAsset* asset = navigationBindingsAsset();
    if (asset == nullptr) {
        resetNavSurfaceHit(*hit);
        return bindingBoolResult(false);
    }
    return bindingBoolResult(
        asset->findNearestSurfacePoint(*hit, *position, navigationBindingsFilter(mask), maxDistance));
}

// The integer counterpart of navigationBindingsVector3Array, used for triangle indices and areas.
// It takes the element class from the common class handles instead of looking it up by name, and
// likewise returns null when that class is not available.
ManagedArray* navigationBindingsIntArray(const DynamicArray<int32_t>& values) {
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    ManagedClass* intClass = holder != nullptr ? holder->commonClasses().int32Class : nullptr;
    if (intClass == nullptr) {
        return nullptr;
    }
    ManagedArray* array = newManagedArray(intClass, static_cast<int32_t>(sizeof(int32_t)), values.size());
    // As with the points, an empty list gives a valid array of length 0 and skips the copy, since
    // there is no first element to address.
    if (array != nullptr && !values.empty()) {
        std::memcpy(managedArrayElementAddress(array, 0, sizeof(int32_t)), values.data(),
                    values.size() * sizeof(int32_t));
    }
    return array;
}

// An out array argument: stored with the runtime's barrier (the slot may lie in a managed object).
void navigationBindingsStoreArray(ManagedArray** out, ManagedArray* array) {
    // A null slot means the caller has no place for this array; the array is then simply not
    // stored. A null array is stored like any other, so a failed creation shows up in the script
    // as null.
    if (out != nullptr) {
        getManagedRuntimeApi().writeBarrierStore(out, reinterpret_cast<ManagedObject*>(array));
    }
}

void navigationBindingsTriangulate(ManagedArray** vertices, ManagedArray** indices, ManagedArray** areas) {
    // Stays empty when there is no mesh, so the stores below still give the script three arrays of
    // length 0. The short form below differs: it returns early and leaves the caller's variables
    // as they were.
    NavMeshTriangles triangles;
    if (const NavMeshDataAsset* asset = navigationBindingsAsset()) {
        asset->triangulate(triangles);
    }
    // Each array goes into its out slot before the next one is allocated, so a finished array does
    // not have to wait in a native local while a later allocation may start a collection.
    navigationBindingsStoreArray(
        vertices, navigationBindingsVector3Array(triangles.vertices.data(), triangles.vertices.size()));
    navigationBindingsStoreArray(indices, navigationBindingsIntArray(triangles.indices));
    navigationBindingsStoreArray(areas, navigationBindingsIntArray(triangles.areas));
}

// Only the requested arrays are made; nothing at all without a mesh.
void navigationBindingsTriangulateShort(ManagedArray** vertices, ManagedArray** indices) {
    const NavMeshDataAsset* asset = navigationBindingsAsset();
    if (asset == nullptr) {
        return;
    }
    NavMeshTriangles triangles;
    // The whole mesh is triangulated even if just one array was asked for; what the null tests
    // below save is the creation of managed arrays.
    asset->triangulate(triangles);
    // navigationBindingsStoreArray would also accept a null slot, but only after the array had
    // been built. Testing here avoids an allocation that nobody would receive.
    if (vertices != nullptr) {
        navigationBindingsStoreArray(
            vertices, navigationBindingsVector3Array(triangles.vertices.data(), triangles.vertices.size()));
    }
    if (indices != nullptr) {
        navigationBindingsStoreArray(indices, navigationBindingsIntArray(triangles.indices));
    }
}

// An id that resolves to no link gives the script null. This is a lookup, not a call on a
// component, so a miss is an ordinary answer and raises nothing.
ManagedObject* navigationBindingsLinkOfOwner(int32_t instanceId) {
    NavLinkComponent* link = resolveNavLinkComponent(instanceId);
    return link != nullptr ? bindingWrapperResult(link) : nullptr;
}

// The area table refuses indices outside 0-31 (taken unsigned) with its own report.
void navigationBindingsSetAreaCost(int32_t area, float cost) {
    // Without area settings the cost is dropped silently. The cast turns a negative index into a
    // very large one, -1 into 4294967295, so a single upper bound check in the table is enough to
    // refuse it.
    if (NavAreaSettings* areas = getNavAreaSettings()) {
        areas->setAreaCost(static_cast<uint32_t>(area), cost);
    }
}

// Returns 0 when the area settings do not exist, so a script cannot tell that case from a stored
// cost of 0 by the value alone.
float navigationBindingsAreaCost(int32_t area) {
    const NavAreaSettings* areas = getNavAreaSettings();
    return areas != nullptr ? areas->getAreaCost(static_cast<uint32_t>(area)) : 0.0f;
}

// The settings are tested before the name is converted, so without them the result is -1 whatever
// the name holds. The conversion is needed because the table searches with the engine's own
// String.
int32_t navigationBindingsAreaFromName(ManagedString* name) {
    const NavAreaSettings* areas = getNavAreaSettings();
    if (areas == nullptr) {
        return -1;
    }
    String text;
    managedStringToString(text, name);
    return areas->findAreaIndexByName(text);
}

// ---- link component ----

NavLinkComponent* navigationBindingsLink(ManagedObject* self) {
    // The link accessors below all begin here, so they can use the returned pointer at once: a
    // null or dead receiver has already raised. A new accessor should take the same route and not
    // resolve the wrapper itself.
    return resolveBindingReceiver<NavLinkComponent>(self);
}

// The link keeps its ends as instance ids, not pointers, so the transform is resolved anew on each
// read. A transform destroyed since it was assigned therefore no longer resolves, where a stored
// pointer would be left dangling.
ManagedObject* navigationBindingsLinkStart(ManagedObject* self) {
    return bindingWrapperResult(resolveInstanceAs<Transform>(navigationBindingsLink(self)->start.instanceId));
}

ManagedObject* navigationBindingsLinkEnd(ManagedObject* self) {
    return bindingWrapperResult(resolveInstanceAs<Transform>(navigationBindingsLink(self)->end.instanceId));
}

// 0 for null and for anything that is no live transform.
int32_t navigationBindingsTransformId(ManagedObject* transformWrapper) {
    // The wrapper is an argument here, not a receiver, so null is allowed and becomes id 0. That
    // is how a script detaches an end of a link.
    const Transform* transform = resolveBindingArgument<Transform>(transformWrapper);
    return transform != nullptr ? transform->getInstanceId() : 0;
}

// The link is resolved first, so a dead receiver raises before the transform argument is looked
// at.
void navigationBindingsLinkSetStart(ManagedObject* self, ManagedObject* transform) {
    NavLinkComponent* link = navigationBindingsLink(self);
    const int32_t id = navigationBindingsTransformId(transform);
    // Assigning the transform that is already set never reaches setStart, so scripts can repeat
    // the assignment each frame at little cost. Assigning null to an end whose id is already 0 is
    // skipped in the same way.
    if (id != link->start.instanceId) {
        link->setStart(id);
    }
}

// Mirrors the start setter for the other end, with the same order and the same test for an
// unchanged id; a change to one of the two most likely belongs in both.
void navigationBindingsLinkSetEnd(ManagedObject* self, ManagedObject* transform) {
    NavLinkComponent* link = navigationBindingsLink(self);
    const int32_t id = navigationBindingsTransformId(transform);
    if (id != link->end.instanceId) {
        link->setEnd(id);
    }
}

int32_t navigationBindingsLinkArea(ManagedObject* self) {
    return navigationBindingsLink(self)->area;
}

// The area is passed on as the script gave it, with no range test at this level; the setter is
// used rather than the field so that the component can react to the change.
void navigationBindingsLinkSetArea(ManagedObject* self, int32_t area) {
    navigationBindingsLink(self)->setArea(area);
}

float navigationBindingsLinkCostFactor(ManagedObject* self) {
    return navigationBindingsLink(self)->costFactor;
}

void navigationBindingsLinkSetCostFactor(ManagedObject* self, float cost) {
    navigationBindingsLink(self)->setCostFactor(cost);
}

// The flag is kept as a number in the component, so it is compared with 0 and then brought into
// the one-byte form the runtime expects for a managed bool.
uint8_t navigationBindingsLinkTwoWay(ManagedObject* self) {
    return bindingBoolResult(navigationBindingsLink(self)->twoWay != 0);
}

// The runtime hands a managed bool over as a 32-bit word. bindingBoolArgument reduces it to a real
// bool before it reaches the component; the other bool setters in this table do the same.
void navigationBindingsLinkSetTwoWay(ManagedObject* self, uint32_t value) {
    navigationBindingsLink(self)->setTwoWay(bindingBoolArgument(value));
}

uint8_t navigationBindingsLinkPassable(ManagedObject* self) {
    return bindingBoolResult(navigationBindingsLink(self)->passable != 0);
}

void navigationBindingsLinkSetPassable(ManagedObject* self, uint32_t value) {
    navigationBindingsLink(self)->setPassable(bindingBoolArgument(value));
}

// Script and engine use different names here: AutoUpdate on the script side is the followEnds flag
// of the component.
uint8_t navigationBindingsLinkAutoUpdate(ManagedObject* self) {
    return bindingBoolResult(navigationBindingsLink(self)->followEnds != 0);
}

void navigationBindingsLinkSetAutoUpdate(ManagedObject* self, uint32_t value) {
    navigationBindingsLink(self)->setFollowEnds(bindingBoolArgument(value));
}

// Unlike the flags above, this one is asked of the component through a method and has no setter:
// scripts can read it but not change it.
uint8_t navigationBindingsLinkOccupied(ManagedObject* self) {
    return bindingBoolResult(navigationBindingsLink(self)->isOccupied());
}

void navigationBindingsLinkRebuild(ManagedObject* self) {
    navigationBindingsLink(self)->rebuild();
}

// Each row ties a managed method name to a native function. The cast to a plain pointer drops the
// function's type, so the compiler cannot notice when a signature here differs from the managed
// declaration: parameters, their order and the return type must be kept equal by hand. Rows for
// component members take the receiver as first parameter, the static Navigation rows do not.
const BindingEntry kNavigationQueryBindings[] = {
    {"VireoEngine.Navigation::RaycastByRef", reinterpret_cast<const void*>(&navigationBindingsRaycast)},
    {"VireoEngine.Navigation::CalculatePathByRef",
     reinterpret_cast<const void*>(&navigationBindingsCalculatePath)},
    {"VireoEngine.Navigation::FindClosestEdgeByRef",
     reinterpret_cast<const void*>(&navigationBindingsFindClosestEdge)},
    {"VireoEngine.Navigation::SamplePositionByRef",
     reinterpret_cast<const void*>(&navigationBindingsSamplePosition)},
    {"VireoEngine.Navigation::Triangulate", reinterpret_cast<const void*>(&navigationBindingsTriangulate)},
    {"VireoEngine.Navigation::TriangulateShort",
     reinterpret_cast<const void*>(&navigationBindingsTriangulateShort)},
    {"VireoEngine.Navigation::GetLinkComponentOfOwner",
     reinterpret_cast<const void*>(&navigationBindingsLinkOfOwner)},
    {"VireoEngine.Navigation::SetAreaCost", reinterpret_cast<const void*>(&navigationBindingsSetAreaCost)},
    {"VireoEngine.Navigation::GetAreaCost", reinterpret_cast<const void*>(&navigationBindingsAreaCost)},
    {"VireoEngine.Navigation::GetAreaFromName",
     reinterpret_cast<const void*>(&navigationBindingsAreaFromName)},
    {"VireoEngine.NavLinkComponent::get_Start", reinterpret_cast<const void*>(&navigationBindingsLinkStart)},
    {"VireoEngine.NavLinkComponent::set_Start",
     reinterpret_cast<const void*>(&navigationBindingsLinkSetStart)},
    {"VireoEngine.NavLinkComponent::get_End", reinterpret_cast<const void*>(&navigationBindingsLinkEnd)},
    {"VireoEngine.NavLinkComponent::set_End", reinterpret_cast<const void*>(&navigationBindingsLinkSetEnd)},
    {"VireoEngine.NavLinkComponent::get_Area", reinterpret_cast<const void*>(&navigationBindingsLinkArea)},
    {"VireoEngine.NavLinkComponent::set_Area", reinterpret_cast<const void*>(&navigationBindingsLinkSetArea)},
    {"VireoEngine.NavLinkComponent::get_CostFactor",
     reinterpret_cast<const void*>(&navigationBindingsLinkCostFactor)},
    {"VireoEngine.NavLinkComponent::set_CostFactor",
     reinterpret_cast<const void*>(&navigationBindingsLinkSetCostFactor)},
    {"VireoEngine.NavLinkComponent::get_TwoWay",
     reinterpret_cast<const void*>(&navigationBindingsLinkTwoWay)},
    {"VireoEngine.NavLinkComponent::set_TwoWay",
     reinterpret_cast<const void*>(&navigationBindingsLinkSetTwoWay)},
    {"VireoEngine.NavLinkComponent::get_Passable",
     reinterpret_cast<const void*>(&navigationBindingsLinkPassable)},
    {"VireoEngine.NavLinkComponent::set_Passable",
     reinterpret_cast<const void*>(&navigationBindingsLinkSetPassable)},
    {"VireoEngine.NavLinkComponent::get_AutoUpdate",
     reinterpret_cast<const void*>(&navigationBindingsLinkAutoUpdate)},
    {"VireoEngine.NavLinkComponent::set_AutoUpdate",
     reinterpret_cast<const void*>(&navigationBindingsLinkSetAutoUpdate)},
    {"VireoEngine.NavLinkComponent::get_Occupied",
     reinterpret_cast<const void*>(&navigationBindingsLinkOccupied)},
    {"VireoEngine.NavLinkComponent::Rebuild", reinterpret_cast<const void*>(&navigationBindingsLinkRebuild)},
};
// An upper bound, not an exact count: the table holds 26 rows now, so three more fit before the
// build stops here.
static_assert(sizeof(kNavigationQueryBindings) / sizeof(BindingEntry) <= 29);

// ---- path object ----

// A second construction of the same object keeps its first record.
void navigationBindingsPathCreate(ManagedObject* self) {
    // The test for an existing record keeps a repeated Init from overwriting the pointer, which
    // would leak the first record and lose its contents.
    if (self == nullptr || navigationBindingsPathRecord(self) != nullptr) {
        return;
    }
    // The memory label must be the one navigationBindingsPathDestroy passes when it frees the
    // record, since allocation and release are accounted under it.
    setWrappedRecord(self, VIREO_NEW(NavPathResult, kMemLabelNavigation));
    // Clears the pointer-sized slot directly behind the record pointer; with 8-byte pointers these
    // are bytes 8 to 15 after the object header. This depends on the field layout of the managed
    // class, so adding or moving fields there has to be matched here.
    std::memset(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize + sizeof(void*), 0, sizeof(void*));
}

// The field is cleared with the free, so that a destroyed path is no dangling record.
void navigationBindingsPathDestroy(ManagedObject* self) {
    NavPathResult* record = navigationBindingsPathRecord(self);
    // A path that was never initialised, or was already cleaned up, has nothing to free. This
    // makes a second Cleanup harmless, for example an explicit one followed by one from a
    // finalizer.
    if (record == nullptr) {
        return;
    }
    // The field is cleared before the record is deleted, so at no moment does the object point to
    // freed memory. The local keeps the pointer for the delete.
    setWrappedRecord<NavPathResult>(self, nullptr);
    VIREO_DELETE(record, kMemLabelNavigation);
}

// Only the count is reset. The status keeps its last value and the record stays allocated for the
// next calculation; a count of 0 is enough for navigationBindingsPathCorners to return an empty
// array.
void navigationBindingsPathClear(ManagedObject* self) {
    navigationBindingsRequiredPath(self).count = 0;
}

int32_t navigationBindingsPathStatus(ManagedObject* self) {
    return navigationBindingsRequiredPath(self).status;
}

ManagedArray* navigationBindingsPathCorners(ManagedObject* self) {
    // Raises for a destroyed path before anything else is tested, so the empty array below always
    // means a valid path without usable corners.
    const NavPathResult& path = navigationBindingsRequiredPath(self);
    const NavMeshDataAsset* asset = navigationBindingsAsset();
    // The upper test protects the stack buffer below, which is sized from kNavPathResultCapacity:
    // a larger count would pass a limit beyond its end. A count of 0, as after ClearCorners, has
    // no corridor to walk and gives an empty array.
    if (asset == nullptr || path.count <= 0 || path.count > kNavPathResultCapacity) {
        return navigationBindingsVector3Array(nullptr, 0);
    }
    // At most two points more than the polygons: the start, one corner per portal and the end.
    Vector3 corners[kNavPathResultCapacity + 2];
    // The corners are not stored in the record but worked out on each read, from the polygons of
    // the path and the mesh the scene names now. The limit follows the real count: a path of 3
    // polygons may write up to 5 points. Scripts that need the corners several times do better to
    // keep the array.
    const int count = asset->buildCornerPathOf(path, corners, path.count + 2);
    // A result of 0 or below becomes length 0. Without the test a negative count would turn into a
    // huge size_t and the array code would try to copy that many points.
    return navigationBindingsVector3Array(corners, count > 0 ? static_cast<size_t>(count) : 0);
}

// Init has to run before the other rows are of use: ClearCorners, get_Status and get_Corners raise
// without a record, while Cleanup accepts its absence.
const BindingEntry kNavigationPathBindings[] = {
    {"VireoEngine.NavPath::Init", reinterpret_cast<const void*>(&navigationBindingsPathCreate)},
    {"VireoEngine.NavPath::Cleanup", reinterpret_cast<const void*>(&navigationBindingsPathDestroy)},
    {"VireoEngine.NavPath::ClearCorners", reinterpret_cast<const void*>(&navigationBindingsPathClear)},
    {"VireoEngine.NavPath::get_Status", reinterpret_cast<const void*>(&navigationBindingsPathStatus)},
    {"VireoEngine.NavPath::get_Corners", reinterpret_cast<const void*>(&navigationBindingsPathCorners)},
};

// ---- obstacle component ----

NavObstacleComponent* navigationBindingsObstacle(ManagedObject* self) {
    // Plays the same part for the obstacle as navigationBindingsLink does for the link: the
    // accessors below use its result without a null test.
    return resolveBindingReceiver<NavObstacleComponent>(self);
}

float navigationBindingsObstacleHeight(ManagedObject* self) {
    return navigationBindingsObstacle(self)->getHeight();
}

// Height and radius are handed over unchecked; whatever limits apply to them are the component's
// concern, as this layer only translates the call.
void navigationBindingsObstacleSetHeight(ManagedObject* self, float height) {
    navigationBindingsObstacle(self)->setHeight(height);
}

float navigationBindingsObstacleRadius(ManagedObject* self) {
    return navigationBindingsObstacle(self)->getRadius();
}

void navigationBindingsObstacleSetRadius(ManagedObject* self, float radius) {
    navigationBindingsObstacle(self)->setRadius(radius);
}

// The vector travels through an out pointer instead of a return value, matching the ByRef name in
// the table, so the call does not depend on how a struct is returned between managed and native
// code.
void navigationBindingsObstacleVelocity(ManagedObject* self, Vector3* out) {
    *out = navigationBindingsObstacle(self)->getVelocity();
}

// The obstacle refuses a velocity that is not finite with a report.
void navigationBindingsObstacleSetVelocity(ManagedObject* self, const Vector3* velocity) {
    navigationBindingsObstacle(self)->setVelocity(*velocity);
}

uint8_t navigationBindingsObstacleCarving(ManagedObject* self) {
    return bindingBoolResult(navigationBindingsObstacle(self)->isCarving());
}

void navigationBindingsObstacleSetCarving(ManagedObject* self, uint32_t carving) {
    navigationBindingsObstacle(self)->setCarving(bindingBoolArgument(carving));
}

// The script's CarveMoveThreshold is the component's recarve distance; only the name changes, the
// value is passed through in both directions.
float navigationBindingsObstacleMoveThreshold(ManagedObject* self) {
    return navigationBindingsObstacle(self)->getRecarveDistance();
}

// The obstacle refuses a NaN distance with a report.
void navigationBindingsObstacleSetMoveThreshold(ManagedObject* self, float distance) {
    navigationBindingsObstacle(self)->setRecarveDistance(distance);
}

const BindingEntry kNavigationObstacleBindings[] = {
    {"VireoEngine.NavObstacleComponent::get_Height",
     reinterpret_cast<const void*>(&navigationBindingsObstacleHeight)},
    {"VireoEngine.NavObstacleComponent::set_Height",
     reinterpret_cast<const void*>(&navigationBindingsObstacleSetHeight)},
    {"VireoEngine.NavObstacleComponent::get_Radius",
     reinterpret_cast<const void*>(&navigationBindingsObstacleRadius)},
    {"VireoEngine.NavObstacleComponent::set_Radius",
     reinterpret_cast<const void*>(&navigationBindingsObstacleSetRadius)},
    {"VireoEngine.NavObstacleComponent::GetVelocityByRef",
     reinterpret_cast<const void*>(&navigationBindingsObstacleVelocity)},
    {"VireoEngine.NavObstacleComponent::SetVelocityByRef",
     reinterpret_cast<const void*>(&navigationBindingsObstacleSetVelocity)},
    {"VireoEngine.NavObstacleComponent::get_Carving",
     reinterpret_cast<const void*>(&navigationBindingsObstacleCarving)},
    {"VireoEngine.NavObstacleComponent::set_Carving",
     reinterpret_cast<const void*>(&navigationBindingsObstacleSetCarving)},
    {"VireoEngine.NavObstacleComponent::get_CarveMoveThreshold",
     reinterpret_cast<const void*>(&navigationBindingsObstacleMoveThreshold)},
    {"VireoEngine.NavObstacleComponent::set_CarveMoveThreshold",
     reinterpret_cast<const void*>(&navigationBindingsObstacleSetMoveThreshold)},
};
// The table has exactly 10 rows, so it sits at the limit: adding a row means raising this number
// as well.
static_assert(sizeof(kNavigationObstacleBindings) / sizeof(BindingEntry) <= 10);

} // namespace

// Each table is a template argument, which is why the tables are arrays with static storage. The
// agent rows live in another source and are reached through a function, called between the path
// and obstacle tables to keep the registration order.
void registerNavigationBindings() {
    registerBindingRows<kNavigationQueryBindings>();
    registerBindingRows<kNavigationPathBindings>();
    registerNavAgentBindings();
    registerBindingRows<kNavigationObstacleBindings>();
}

} // namespace vireo

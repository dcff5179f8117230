// The 2D physics as scripts reach it: the static operations without a receiver (the 2D settings, the world
// queries, ignoring the collisions of two colliders) and the operations of the 2D components and the 2D
// physics material. Every receiver is resolved to its engine object of the operation's class (a null or
// dead one raises the managed null-reference exception); the native operation of the physics2d library
// runs and its result is converted.
//
// Hits cross as the managed PlanarRaycastHit structure (cast centre, point, normal, distance, fraction,
// collider), colliders as their script objects. Values from scripts are clamped by the native setters;
// values that would corrupt the Box2D world are refused here with a report: non-finite positions, angles,
// velocities, forces, points and anchors, a negative polygon path count and primitive side counts outside
// [3, 4096].

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "core/strings/StringUtilities.h"
#include "physics2d/PlanarColliderBase.h"
#include "physics2d/PlanarEdgeCollider.h"
#include "physics2d/PlanarJointKinds.h"
#include "physics2d/PlanarPhysicsMaterial.h"
#include "physics2d/PlanarPhysicsSettings.h"
#include "physics2d/PlanarPhysicsWorld.h"
#include "physics2d/PlanarPolygonCollider.h"
#include "physics2d/PlanarRigidBody.h"
#include "physics2d/PlanarShapeColliders.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vireo {

namespace {

// ---- reports of refused script values ----

constexpr char kPhysics2DNotFiniteError[] = "2D physics: %s must be finite; the call changes nothing";
// Reported as it stands, without formatting, when the edge collider turns down the new points.
constexpr char kPhysics2DEdgePointsError[] =
    "PlanarEdgeCollider.Points: an edge needs at least 2 points; the points are not changed";
// The limits are written out in the text, while the test in planarPolygonBindingCreatePrimitive
// uses the named constants. Whoever changes the constants has to change this sentence as well.
constexpr char kPhysics2DPrimitiveSidesError[] =
    "PlanarPolygonCollider.CreatePrimitive: %d sides; a primitive has 3 to 4096 sides";
// Also the report for an infinite or NaN scale, which the same test turns away.
constexpr char kPhysics2DPrimitiveScaleError[] =
    "PlanarPolygonCollider.CreatePrimitive: the scale must be above 0 on both axes";
// Takes the refused count first and the limit second. The limit is formatted from
// kPolygonMaxScriptPathCount, so this text follows the constant by itself.
constexpr char kPhysics2DPathCountError[] =
    "PlanarPolygonCollider.PathCount: %d paths; the count must be 0 to %d and is not changed";
// Used when a path is written. Reading a path outside the range raises an argument exception with
// its own text instead.
constexpr char kPhysics2DPathIndexError[] = "PlanarPolygonCollider: path index %d is outside the %d paths";

// True means the caller may go on. False means the value was refused and already reported, so
// callers simply skip their change and add no message. Nothing is raised: the script carries on
// after the call.
bool physics2DFinite(float value, const char* what) {
    // False for NaN and for both infinities; zero, negative and very large finite values pass.
    if (std::isfinite(value)) {
        return true;
    }
    String message;
    // The caller's words fill the placeholder, as in "2D physics: a torque must be finite; the
    // call changes nothing". The sentence makes a promise for the caller, so the test has to come
    // before the first change.
    formatString(message, kPhysics2DNotFiniteError, what);
    VIREO_REPORT_ERROR(message.c_str());
    return false;
}

// The second axis is tested only if the first one passes, so a vector with two bad axes gives one
// report and not two. The text does not say which axis was at fault.
bool physics2DFinite(const Vector2& value, const char* what) {
    return physics2DFinite(value.x, what) && physics2DFinite(value.y, what);
}

// ---- managed classes and conversions ----

ManagedClass* physics2DEngineClass(const char* name) {
    // Without a script manager the answer is null, and callers have to be ready for that. The
    // class is looked up by name on every call and not remembered here.
    ScriptManager* scripts = getScriptManager();
    return scripts != nullptr ? scripts->findEngineNamespaceClass(name, true) : nullptr;
}

// A missing object becomes a null script reference here, so callers can pass on a search result or
// an optional link without testing it.
ManagedObject* physics2DWrapper(Object* object) {
    return object != nullptr ? bindingWrapperResult(object) : nullptr;
}

// Returns a new managed array that owns a copy of the points. Later changes by the script do not
// reach the engine's list until it is written back through a setter.
ManagedArray* physics2DNewVector2Array(const Vector2* points, size_t count) {
    ManagedArray* array =
        newManagedArray(physics2DEngineClass("Vector2"), static_cast<int32_t>(sizeof(Vector2)), count);
    // Covers a failed allocation and the empty array. For no points the source may be null, as
    // planarPolygonBindingPoints passes it, and there is no element 0 to address.
    if (array != nullptr && count != 0) {
        // One block copy is enough because the managed Vector2 has the native layout. The elements
        // are plain numbers without references, so the garbage collector needs no write barrier,
        // unlike the hits below.
        std::memcpy(managedArrayElementAddress(array, 0, sizeof(Vector2)), points, count * sizeof(Vector2));
    }
    return array;
}

// The points of a managed Vector2 array (empty for null).
DynamicArray<Vector2> physics2DReadVector2Array(ManagedArray* array) {
    // The points are copied out of the managed array, so the native code that follows does not
    // depend on that array any more. Resolve the receiver before calling this: a raise afterwards
    // would skip the list's release.
    DynamicArray<Vector2> points(kMemLabelPlanarPhysics);
    const uint32_t count = managedArrayLength(array);
    // Sized before the copy, because data() must already have room for count elements.
    points.resize(count);
    if (count != 0) {
        std::memcpy(points.data(), managedArrayElementAddress(array, 0, sizeof(Vector2)),
                    count * sizeof(Vector2));
    }
    return points;
}

// Where the collider reference sits in one element of the managed hit structure, and its size.
struct Physics2DHitLayout {
    // Null means that the structure was not found, and the other two fields are then 0 and
    // unusable.
    ManagedClass* hitClass = nullptr;
    // The distance in bytes from one array element to the next, as the runtime lays out the
    // managed structure.
    size_t elementSize = 0;
    // Counted from the start of an element, not from the start of a boxed object.
    size_t colliderOffset = 0;
};

// Asks the runtime for the real layout instead of assuming the native one. The lookups are
// repeated for every call, so callers with several hits fetch the layout once, ahead of their
// loop.
Physics2DHitLayout physics2DHitLayout() {
    Physics2DHitLayout layout;
    layout.hitClass = physics2DEngineClass("PlanarRaycastHit");
    if (layout.hitClass == nullptr) {
        return layout;
    }
    // The size is taken from the class of a one-dimensional array of hits, which gives the unboxed
    // size, the one that array elements have.
    const int32_t elementSize = managedArrayClassElementSize(managedArrayClass(layout.hitClass, 1));
    // A boxed instance is the object header plus the value, so the difference is the header. If
    // the instance took 56 bytes and the element 40, the header would be 16.
    const uint32_t boxHeader = static_cast<uint32_t>(managedInstanceSize(layout.hitClass) - elementSize);
    // The field is found by its managed name, so renaming Collider in the script structure has to
    // be matched here.
    ManagedField* collider = findManagedField(layout.hitClass, "Collider");
    layout.elementSize = static_cast<size_t>(elementSize);
    // The runtime counts field offsets from the boxed object, header included. With a header of
    // 16, a field reported at 48 lies at 32 inside the element.
    layout.colliderOffset = collider != nullptr ? managedFieldOffset(collider) - boxHeader : 0;
    return layout;
}

// The managed hit's leading fields have the native hit's layout up to the collider.
constexpr size_t kPhysics2DHitValueBytes = offsetof(PlanarRaycastHit, collider);

// Fills one managed hit in place. A non-null array says that the element lies inside that array;
// null stands for a single record handed over by the caller.
void physics2DWriteHit(char* element, const PlanarRaycastHit& hit, const Physics2DHitLayout& layout,
                       ManagedArray* array) {
    // Copies the plain values in one block and stops short of the native collider pointer, which
    // must not end up where the script expects a managed reference. Adding or reordering fields
    // ahead of the collider means changing both structures together.
    std::memcpy(element, &hit, kPhysics2DHitValueBytes);
    // A hit without a collider gets a null reference, so the slot is written in either case.
    ManagedObject* collider = physics2DWrapper(hit.collider);
    char* slot = element + layout.colliderOffset;
    if (array != nullptr) {
        // The slot is part of an object on the managed heap, so the reference has to be stored
        // through the runtime's write barrier. A plain store could leave the garbage collector
        // unaware of it.
        getManagedRuntimeApi().writeBarrierSetArrayElement(array, slot, collider);
    } else {
        // Copies the bytes of the reference, as the slot is known here merely as a place inside a
        // character buffer.
        std::memcpy(slot, &collider, sizeof(collider));
    }
}

// Builds a new array with one element per hit, in the order of the native list. No hits give an
// empty array; null comes back if the hit class is missing or the array could not be created.
ManagedArray* planarToScriptHitArray(const PlanarRaycastHit* hits, size_t count) {
    const Physics2DHitLayout layout = physics2DHitLayout();
    if (layout.hitClass == nullptr) {
        return nullptr;
    }
    // The element size comes from the runtime and not from the native structure, since the two
    // agree only up to the collider.
    ManagedArray* array = newManagedArray(layout.hitClass, static_cast<int32_t>(layout.elementSize), count);
    // The array is tested in the loop condition, so a failed allocation skips the filling and
    // returns the null.
    for (size_t i = 0; array != nullptr && i < count; ++i) {
        physics2DWriteHit(managedArrayElementAddress(array, i, layout.elementSize), hits[i], layout, array);
    }
    return array;
}

// The single-hit form: the caller's record is filled only when a hit was found.
template <typename Query> void physics2DSingleHit(char* record, Query&& query) {
    // Zeroed, so fields that the query might leave alone do not carry random memory into the
    // script's record.
    PlanarRaycastHit hit{};
    // A null record ends the call before the query runs. The query gets room for one hit, and the
    // record is written only if it reports exactly one; otherwise the script keeps what it had put
    // there beforehand.
    if (record != nullptr && query(&hit, size_t{1}) == 1) {
        // The layout is worked out after a hit is known, which spares the name lookups on a miss.
        // The null array selects the plain store of the collider.
        physics2DWriteHit(record, hit, physics2DHitLayout(), nullptr);
    }
}

// The caller-array form: at most the array's length of hits, each written element converted.
template <typename Query> int32_t physics2DHitsIntoArray(ManagedArray* array, Query&& query) {
    // An empty array ends the call here, before any memory is taken or the physics world is
    // searched.
    const uint32_t capacity = managedArrayLength(array);
    if (capacity == 0) {
        return 0;
    }
    DynamicArray<PlanarRaycastHit> hits(kMemLabelPlanarPhysics);
    // The query writes native hits, whose last part differs from the managed element, so it cannot
    // write into the script's array directly. This buffer has the same number of places.
    hits.resize(capacity);
    // The count returned must not exceed the capacity passed in, as the loop below uses it to
    // index both the buffer and the script's array.
    const size_t found = query(hits.data(), static_cast<size_t>(capacity));
    const Physics2DHitLayout layout = physics2DHitLayout();
    for (size_t i = 0; i < found; ++i) {
        // Only the found elements are overwritten. With 8 places and 3 hits, elements 0 to 2 are
        // new and 3 to 7 keep old contents, so scripts must go by the returned count.
        physics2DWriteHit(managedArrayElementAddress(array, i, layout.elementSize), hits[i], layout, array);
    }
    return static_cast<int32_t>(found);
}

// The all-hits form: an empty array when nothing was hit.
template <typename Query> ManagedArray* physics2DAllHits(Query&& query) {
    DynamicArray<PlanarRaycastHit> hits(kMemLabelPlanarPhysics);
    // This form lets the query grow the list as needed, so nothing is cut off; the price is a new
    // managed array for every call.
    query(hits);
    return planarToScriptHitArray(hits.data(), hits.size());
}

ManagedArray* physics2DNewColliderArray(const DynamicArray<PlanarColliderBase*>& colliders) {
    // newWrapperArray takes a list of base object pointers, and a list of collider pointers does
    // not convert to one, so the pointers are copied over one at a time.
    DynamicArray<Object*> objects(kMemLabelTemp);
    for (PlanarColliderBase* collider : colliders) {
        objects.pushBack(collider);
    }
    // The class id makes this an array of the base collider type, so it can hold colliders of
    // different shapes.
    return newWrapperArray(PlanarColliderBase::kClassId, objects);
}

int32_t physics2DCollidersIntoArray(ManagedArray* array, const DynamicArray<PlanarColliderBase*>& colliders) {
    // Whichever is smaller: 5 colliders into 3 places write 3 and drop the last two, while 2
    // colliders into 3 places write 2 and leave the third place as it was.
    const uint32_t count =
        std::min<uint32_t>(managedArrayLength(array), static_cast<uint32_t>(colliders.size()));
    for (uint32_t i = 0; i < count; ++i) {
        // The elements are references, so they are stored one by one through the helper and not
        // copied as a block like the points.
        setManagedArrayElementRef(array, i, physics2DWrapper(colliders[i]));
    }
    return static_cast<int32_t>(count);
}

// Packs the three script arguments that the flat queries share. They are copied unchanged: the
// depths are neither ordered nor limited here.
PlanarQueryFilter physics2DFilter(uint32_t layerMask, float minDepth, float maxDepth) {
    PlanarQueryFilter filter;
    filter.layerMask = layerMask;
    filter.minDepth = minDepth;
    filter.maxDepth = maxDepth;
    return filter;
}

// The world queries answer nothing while the module is stopped.
const PlanarPhysicsWorld* physics2DWorld() {
    // Null while the module is stopped, so the result must be tested before use. The queries then
    // answer with null, zero or an empty array and raise nothing.
    return getPlanarPhysicsWorld();
}

// The script's ray is read in place through a pointer to this type. The origin must come first and
// the direction second, three floats each, as in the managed structure.
struct Physics2DRay {
    Vector3 origin;
    Vector3 direction;
};

// ---- settings ----

PlanarPhysicsSettings& physics2DSettings() {
    // Looked up again on each access, so no settings binding holds a pointer between calls.
    PlanarPhysicsSettings* settings = getPlanarPhysicsSettings();
    if (settings == nullptr) {
        // The raise does not come back, which is what allows the function to return a reference.
        // Callers can therefore use the settings without a test of their own.
        raiseNullReferenceErrorWithMessage("the 2D physics settings are not loaded");
    }
    return *settings;
}

int32_t planarSettingsBindingVelocityIterations() {
    // The settings calls have no receiver: what they read and write is the one settings object,
    // shared by every script.
    return physics2DSettings().getVelocityIterations();
}
void planarSettingsBindingSetVelocityIterations(int32_t value) {
    physics2DSettings().setVelocityIterations(value);
}
int32_t planarSettingsBindingPositionIterations() {
    return physics2DSettings().getPositionIterations();
}
void planarSettingsBindingSetPositionIterations(int32_t value) {
    physics2DSettings().setPositionIterations(value);
}
// The vector is assigned after the settings were found, so a raise leaves the caller's vector
// untouched.
void planarSettingsBindingGravity(Vector2* out) {
    *out = physics2DSettings().getGravity();
}
void planarSettingsBindingSetGravity(const Vector2* value) {
    // The value is tested before the settings are looked up, so a bad gravity is reported even
    // when no settings are loaded. The body and joint setters work the other way round and resolve
    // their receiver first.
    if (physics2DFinite(*value, "the gravity")) {
        physics2DSettings().setGravity(*value);
    }
}

// One body serves every on/off setting: the getter is a template argument, and the table names it,
// for example getQueriesReportSensors.
template <bool (PlanarPhysicsSettings::*Get)() const> uint8_t planarSettingsBindingFlag() {
    return bindingBoolResult((physics2DSettings().*Get)());
}
// The counterpart for writing flags. The script's integer becomes a bool first, so the settings
// receive a clean true or false.
template <void (PlanarPhysicsSettings::*Set)(bool)> void planarSettingsBindingSetFlag(uint32_t value) {
    (physics2DSettings().*Set)(bindingBoolArgument(value));
}
// The number settings come as getter and setter pairs, which VIREO_P2D_TUNABLE puts into the table
// together.
template <float (PlanarPhysicsSettings::*Get)() const> float planarSettingsBindingTunable() {
    return (physics2DSettings().*Get)();
}
template <void (PlanarPhysicsSettings::*Set)(float)> void planarSettingsBindingSetTunable(float value) {
    // The wording is shared by all the settings bound through this template, so the report does
    // not tell which of them was refused. Range limits are left to the setter.
    if (physics2DFinite(value, "a 2D physics setting")) {
        (physics2DSettings().*Set)(value);
    }
}

// The two layer numbers go to the settings as they came; nothing is checked at this level.
void planarSettingsBindingIgnoreLayerCollision(int32_t layerA, int32_t layerB, uint32_t ignore) {
    physics2DSettings().setIgnoreLayerCollision(layerA, layerB, bindingBoolArgument(ignore));
}
uint8_t planarSettingsBindingGetIgnoreLayerCollision(int32_t layerA, int32_t layerB) {
    return bindingBoolResult(physics2DSettings().getIgnoreLayerCollision(layerA, layerB));
}

// ---- overlap queries ----

ManagedObject* planarQueryBindingColliderAtPoint(const Vector2* point, uint32_t mask, float minDepth,
                                                 float maxDepth) {
    // The single overlap queries share this shape: get the world, ask for one collider and wrap
    // it. Null means that nothing matched or that the module is stopped, and a script cannot tell
    // the two apart.
    const PlanarPhysicsWorld* world = physics2DWorld();
    return world != nullptr ? physics2DWrapper(world->findColliderAtPoint(
                                  *point, physics2DFilter(mask, minDepth, maxDepth)))
                            : nullptr;
}
ManagedObject* planarQueryBindingColliderInCircle(const Vector2* centre, float radius, uint32_t mask,
                                                  float minDepth, float maxDepth) {
    // The radius goes on unchanged, so what a zero or negative radius finds is decided by the
    // world's query.
    const PlanarPhysicsWorld* world = physics2DWorld();
    return world != nullptr ? physics2DWrapper(world->findColliderInCircle(
                                  *centre, radius, physics2DFilter(mask, minDepth, maxDepth)))
                            : nullptr;
}
ManagedObject* planarQueryBindingColliderInRectangle(const Vector2* a, const Vector2* b, uint32_t mask,
                                                     float minDepth, float maxDepth) {
    // The rectangle is given by two corner points, passed on in the script's order without sorting
    // them into a minimum and a maximum here.
    const PlanarPhysicsWorld* world = physics2DWorld();
    return world != nullptr ? physics2DWrapper(world->findColliderInRectangle(
                                  *a, *b, physics2DFilter(mask, minDepth, maxDepth)))
                            : nullptr;
}

// Runs a search that appends to a list. Both the filling form and the new-array form go through
// it, so they find the same colliders and differ just in how the list is delivered.
template <typename Find> DynamicArray<PlanarColliderBase*> planarQueryBindingCollect(Find&& find) {
    DynamicArray<PlanarColliderBase*> found(kMemLabelPlanarPhysics);
    // While the module is stopped the search is not run and the list stays empty, so callers need
    // no case for a missing world.
    if (const PlanarPhysicsWorld* world = physics2DWorld()) {
        find(*world, found);
    }
    return found;
}

int32_t planarQueryBindingCollidersAtPointInto(const Vector2* point, ManagedArray* results, uint32_t mask,
                                               float minDepth, float maxDepth) {
    // The search gathers everything that matches, and the cut to the array's length comes
    // afterwards. A short array thus saves no searching, unlike the cast queries, which pass the
    // length down as a capacity.
    return physics2DCollidersIntoArray(
        results, planarQueryBindingCollect([&](const PlanarPhysicsWorld& w, auto& out) {
            w.findCollidersAtPoint(*point, physics2DFilter(mask, minDepth, maxDepth), out);
        }));
}
// The results array stands between the shape and the mask. The table drops the signature, so this
// order has to be kept in step with the managed declaration by hand.
int32_t planarQueryBindingCollidersInCircleInto(const Vector2* centre, float radius, ManagedArray* results,
                                                uint32_t mask, float minDepth, float maxDepth) {
    return physics2DCollidersIntoArray(
        results, planarQueryBindingCollect([&](const PlanarPhysicsWorld& w, auto& out) {
            w.findCollidersInCircle(*centre, radius, physics2DFilter(mask, minDepth, maxDepth), out);
        }));
}
int32_t planarQueryBindingCollidersInRectangleInto(const Vector2* a, const Vector2* b, ManagedArray* results,
                                                   uint32_t mask, float minDepth, float maxDepth) {
    // The lambda refers to the corners by reference, which is sound because it runs before this
    // call returns and is not kept.
    return physics2DCollidersIntoArray(
        results, planarQueryBindingCollect([&](const PlanarPhysicsWorld& w, auto& out) {
            w.findCollidersInRectangle(*a, *b, physics2DFilter(mask, minDepth, maxDepth), out);
        }));
}
ManagedArray* planarQueryBindingAllCollidersAtPoint(const Vector2* point, uint32_t mask, float minDepth,
                                                    float maxDepth) {
    // The same search as the filling form, delivered as a new array of exactly the found length;
    // with nothing found it has no elements.
    return physics2DNewColliderArray(planarQueryBindingCollect([&](const PlanarPhysicsWorld& w, auto& out) {
        w.findCollidersAtPoint(*point, physics2DFilter(mask, minDepth, maxDepth), out);
    }));
}
ManagedArray* planarQueryBindingAllCollidersInCircle(const Vector2* centre, float radius, uint32_t mask,
                                                     float minDepth, float maxDepth) {
    // The list built by the search lives until the end of this statement, long enough for its
    // pointers to be turned into script objects.
    return physics2DNewColliderArray(planarQueryBindingCollect([&](const PlanarPhysicsWorld& w, auto& out) {
        w.findCollidersInCircle(*centre, radius, physics2DFilter(mask, minDepth, maxDepth), out);
    }));
}
ManagedArray* planarQueryBindingAllCollidersInRectangle(const Vector2* a, const Vector2* b, uint32_t mask,
                                                        float minDepth, float maxDepth) {
    // A script that runs this often can use the filling form above, which reuses its own array.
    return physics2DNewColliderArray(planarQueryBindingCollect([&](const PlanarPhysicsWorld& w, auto& out) {
        w.findCollidersInRectangle(*a, *b, physics2DFilter(mask, minDepth, maxDepth), out);
    }));
}

// ---- cast queries ----

void planarQueryBindingSegment(const Vector2* start, const Vector2* end, uint32_t mask, float minDepth,
                               float maxDepth, char* hit) {
    // The single, filling and all forms of a cast ask the same world and differ in the helper
    // around the query. This one allows a single hit and leaves the record alone when there is
    // none.
    physics2DSingleHit(hit, [&](PlanarRaycastHit* out, size_t capacity) -> size_t {
        // The world is fetched inside the lambda, so a call with a null record does not even look
        // for it.
        const PlanarPhysicsWorld* w = physics2DWorld();
        return w != nullptr ? w->querySegmentHitsInto(*start, *end, physics2DFilter(mask, minDepth, maxDepth),
                                                      out, capacity)
                            : 0;
    });
}
int32_t planarQueryBindingSegmentInto(const Vector2* start, const Vector2* end, ManagedArray* hits,
                                      uint32_t mask, float minDepth, float maxDepth) {
    // Uses the same native query as the single form, with the array's length as the capacity in
    // place of 1.
    return physics2DHitsIntoArray(hits, [&](PlanarRaycastHit* out, size_t capacity) -> size_t {
        const PlanarPhysicsWorld* w = physics2DWorld();
        return w != nullptr ? w->querySegmentHitsInto(*start, *end, physics2DFilter(mask, minDepth, maxDepth),
                                                      out, capacity)
                            : 0;
    });
}
ManagedArray* planarQueryBindingSegmentAll(const Vector2* start, const Vector2* end, uint32_t mask,
                                           float minDepth, float maxDepth) {
    // Calls the variant that fills a growing list, as the number of hits is not known beforehand.
    return physics2DAllHits([&](DynamicArray<PlanarRaycastHit>& out) {
        if (const PlanarPhysicsWorld* w = physics2DWorld()) {
            w->querySegmentHits(*start, *end, physics2DFilter(mask, minDepth, maxDepth), out);
        }
    });
}

void planarQueryBindingRay(const Vector2* origin, const Vector2* direction, float distance, uint32_t mask,
                           float minDepth, float maxDepth, char* hit) {
    // The direction and the distance are handed over as the script gave them; the direction is not
    // brought to unit length here.
    physics2DSingleHit(hit, [&](PlanarRaycastHit* out, size_t capacity) -> size_t {
        const PlanarPhysicsWorld* w = physics2DWorld();
        return w != nullptr ? w->queryRayHitsInto(*origin, *direction, distance,
                                                  physics2DFilter(mask, minDepth, maxDepth), out, capacity)
                            : 0;
    });
}
// The hits array comes before the distance here, while the single form has the distance directly
// after the direction. Mixing up the two orders still compiles and then passes wrong values.
int32_t planarQueryBindingRayInto(const Vector2* origin, const Vector2* direction, ManagedArray* hits,
                                  float distance, uint32_t mask, float minDepth, float maxDepth) {
    return physics2DHitsIntoArray(hits, [&](PlanarRaycastHit* out, size_t capacity) -> size_t {
        const PlanarPhysicsWorld* w = physics2DWorld();
        return w != nullptr ? w->queryRayHitsInto(*origin, *direction, distance,
                                                  physics2DFilter(mask, minDepth, maxDepth), out, capacity)
                            : 0;
    });
}
ManagedArray* planarQueryBindingRayAll(const Vector2* origin, const Vector2* direction, float distance,
                                       uint32_t mask, float minDepth, float maxDepth) {
    // With a stopped module the lambda does nothing, the list stays empty, and the script receives
    // an empty array and no null.
    return physics2DAllHits([&](DynamicArray<PlanarRaycastHit>& out) {
        if (const PlanarPhysicsWorld* w = physics2DWorld()) {
            w->queryRayHits(*origin, *direction, distance, physics2DFilter(mask, minDepth, maxDepth), out);
        }
    });
}

void planarQueryBindingCircleSweep(const Vector2* origin, float radius, const Vector2* direction,
                                   float distance, uint32_t mask, float minDepth, float maxDepth, char* hit) {
    // Works as the ray does, with a radius added; the radius, too, is passed on unchecked.
    physics2DSingleHit(hit, [&](PlanarRaycastHit* out, size_t capacity) -> size_t {
        const PlanarPhysicsWorld* w = physics2DWorld();
        return w != nullptr
                   ? w->queryCircleSweepHitsInto(*origin, radius, *direction, distance,
                                                 physics2DFilter(mask, minDepth, maxDepth), out, capacity)
                   : 0;
    });
}
// As in the ray's filling form, the hits array precedes the distance.
int32_t planarQueryBindingCircleSweepInto(const Vector2* origin, float radius, const Vector2* direction,
                                          ManagedArray* hits, float distance, uint32_t mask, float minDepth,
                                          float maxDepth) {
    return physics2DHitsIntoArray(hits, [&](PlanarRaycastHit* out, size_t capacity) -> size_t {
        const PlanarPhysicsWorld* w = physics2DWorld();
        return w != nullptr
                   ? w->queryCircleSweepHitsInto(*origin, radius, *direction, distance,
                                                 physics2DFilter(mask, minDepth, maxDepth), out, capacity)
                   : 0;
    });
}
ManagedArray* planarQueryBindingCircleSweepAll(const Vector2* origin, float radius, const Vector2* direction,
                                               float distance, uint32_t mask, float minDepth,
                                               float maxDepth) {
    // Circle sweeps without a limit on the number of hits; the list grows inside the world's
    // query.
    return physics2DAllHits([&](DynamicArray<PlanarRaycastHit>& out) {
        if (const PlanarPhysicsWorld* w = physics2DWorld()) {
            w->queryCircleSweepHits(*origin, radius, *direction, distance,
                                    physics2DFilter(mask, minDepth, maxDepth), out);
        }
    });
}

void planarQueryBindingBoxSweep(const Vector2* origin, const Vector2* size, float angle,
                                const Vector2* direction, float distance, uint32_t mask, float minDepth,
                                float maxDepth, char* hit) {
    // The box is given by its full set of size and angle along with the path, and these values
    // reach the world without conversion.
    physics2DSingleHit(hit, [&](PlanarRaycastHit* out, size_t capacity) -> size_t {
        const PlanarPhysicsWorld* w = physics2DWorld();
        return w != nullptr
                   ? w->queryBoxSweepHitsInto(*origin, *size, angle, *direction, distance,
                                              physics2DFilter(mask, minDepth, maxDepth), out, capacity)
                   : 0;
    });
}
int32_t planarQueryBindingBoxSweepInto(const Vector2* origin, const Vector2* size, float angle,
                                       const Vector2* direction, ManagedArray* hits, float distance,
                                       uint32_t mask, float minDepth, float maxDepth) {
    // At most as many hits as the array has places; an empty array returns 0 before this lambda is
    // called.
    return physics2DHitsIntoArray(hits, [&](PlanarRaycastHit* out, size_t capacity) -> size_t {
        const PlanarPhysicsWorld* w = physics2DWorld();
        return w != nullptr
                   ? w->queryBoxSweepHitsInto(*origin, *size, angle, *direction, distance,
                                              physics2DFilter(mask, minDepth, maxDepth), out, capacity)
                   : 0;
    });
}
ManagedArray* planarQueryBindingBoxSweepAll(const Vector2* origin, const Vector2* size, float angle,
                                            const Vector2* direction, float distance, uint32_t mask,
                                            float minDepth, float maxDepth) {
    // The captured pointers belong to the script's arguments and are read while the call is still
    // running.
    return physics2DAllHits([&](DynamicArray<PlanarRaycastHit>& out) {
        if (const PlanarPhysicsWorld* w = physics2DWorld()) {
            w->queryBoxSweepHits(*origin, *size, angle, *direction, distance,
                                 physics2DFilter(mask, minDepth, maxDepth), out);
        }
    });
}

// The depth ray has a three-dimensional origin and direction and takes a layer mask alone. There
// are no depth limits to pass, so physics2DFilter is not used by these three functions.
void planarQueryBindingDepthRay(const Physics2DRay* ray, float distance, uint32_t mask, char* hit) {
    physics2DSingleHit(hit, [&](PlanarRaycastHit* out, size_t capacity) -> size_t {
        const PlanarPhysicsWorld* w = physics2DWorld();
        return w != nullptr
                   ? w->queryDepthRayHitsInto(ray->origin, ray->direction, distance, mask, out, capacity)
                   : 0;
    });
}
// The parameter order differs from the single form here as well: the hits array comes ahead of the
// distance.
int32_t planarQueryBindingDepthRayInto(const Physics2DRay* ray, ManagedArray* hits, float distance,
                                       uint32_t mask) {
    return physics2DHitsIntoArray(hits, [&](PlanarRaycastHit* out, size_t capacity) -> size_t {
        const PlanarPhysicsWorld* w = physics2DWorld();
        return w != nullptr
                   ? w->queryDepthRayHitsInto(ray->origin, ray->direction, distance, mask, out, capacity)
                   : 0;
    });
}
ManagedArray* planarQueryBindingDepthRayAll(const Physics2DRay* ray, float distance, uint32_t mask) {
    // Follows the other unlimited forms, with the bare mask in place of a filter.
    return physics2DAllHits([&](DynamicArray<PlanarRaycastHit>& out) {
        if (const PlanarPhysicsWorld* w = physics2DWorld()) {
            w->queryDepthRayHits(ray->origin, ray->direction, distance, mask, out);
        }
    });
}

// A collider argument of the pair operations: null passes a null collider.
PlanarColliderBase* physics2DColliderArgument(ManagedObject* wrapper) {
    // A destroyed collider resolves to null just as a missing one does, so the pair operations
    // cannot tell the two cases apart and raise for neither.
    return resolveBindingArgument<PlanarColliderBase>(wrapper);
}

void planarQueryBindingIgnoreCollision(ManagedObject* a, ManagedObject* b, uint32_t ignore) {
    // With the module stopped the request is dropped without a report, and the collider arguments
    // are not even resolved.
    if (PlanarPhysicsWorld* world = getPlanarPhysicsWorld()) {
        world->ignoreCollision(physics2DColliderArgument(a), physics2DColliderArgument(b),
                               bindingBoolArgument(ignore));
    }
}
uint8_t planarQueryBindingIsCollisionIgnored(ManagedObject* a, ManagedObject* b) {
    const PlanarPhysicsWorld* world = getPlanarPhysicsWorld();
    // The test of the world comes first, so a stopped module answers false before either collider
    // is resolved.
    return bindingBoolResult(world != nullptr && world->isCollisionIgnored(physics2DColliderArgument(a),
                                                                           physics2DColliderArgument(b)));
}

// ---- rigid bodies ----

PlanarRigidBody* planarBodyBindingSelf(ManagedObject* self) {
    // The body operations start with this lookup. It raises for a null or dead object and does not
    // return then, so the result is used without a test.
    return resolveBindingReceiver<PlanarRigidBody>(self);
}

void planarBodyBindingPosition(ManagedObject* self, Vector2* out) {
    *out = planarBodyBindingSelf(self)->getPosition();
}
void planarBodyBindingSetPosition(ManagedObject* self, const Vector2* value) {
    // The receiver comes before the value test, on purpose for the error a script sees: a dead
    // body raises even if the position is NaN, and the report appears only for a living one. The
    // other guarded body setters keep this order.
    PlanarRigidBody* body = planarBodyBindingSelf(self);
    if (physics2DFinite(*value, "a body's position")) {
        body->setPosition(*value);
    }
}
float planarBodyBindingRotation(ManagedObject* self) {
    return planarBodyBindingSelf(self)->getRotation();
}
void planarBodyBindingSetRotation(ManagedObject* self, float value) {
    PlanarRigidBody* body = planarBodyBindingSelf(self);
    if (physics2DFinite(value, "a body's rotation")) {
        body->setRotation(value);
    }
}
void planarBodyBindingMoveToPosition(ManagedObject* self, const Vector2* value) {
    PlanarRigidBody* body = planarBodyBindingSelf(self);
    // The guard is the same as for setting the position, but the native operation is another one,
    // so the two calls are not interchangeable.
    if (physics2DFinite(*value, "a body's target position")) {
        body->moveToPosition(*value);
    }
}
void planarBodyBindingMoveToAngle(ManagedObject* self, float value) {
    PlanarRigidBody* body = planarBodyBindingSelf(self);
    // A refused angle leaves an earlier target of the body as it was, since moveToAngle is not
    // reached.
    if (physics2DFinite(value, "a body's target angle")) {
        body->moveToAngle(value);
    }
}
void planarBodyBindingVelocity(ManagedObject* self, Vector2* out) {
    *out = planarBodyBindingSelf(self)->getVelocity();
}
void planarBodyBindingSetVelocity(ManagedObject* self, const Vector2* value) {
    PlanarRigidBody* body = planarBodyBindingSelf(self);
    // One bad axis refuses the whole vector; the good axis is not applied by itself.
    if (physics2DFinite(*value, "a body's velocity")) {
        body->setVelocity(*value);
    }
}
float planarBodyBindingAngularVelocity(ManagedObject* self) {
    return planarBodyBindingSelf(self)->getAngularVelocity();
}
void planarBodyBindingSetAngularVelocity(ManagedObject* self, float value) {
    PlanarRigidBody* body = planarBodyBindingSelf(self);
    // NaN is the important case here: once in the simulation it would spread from this body to
    // whatever is computed with it.
    if (physics2DFinite(value, "a body's angular velocity")) {
        body->setAngularVelocity(value);
    }
}
float planarBodyBindingMass(ManagedObject* self) {
    // The mass is read straight from the body's field, whereas writing goes through setMass.
    return planarBodyBindingSelf(self)->mass;
}
void planarBodyBindingSetMass(ManagedObject* self, float value) {
    // No finiteness test at this level: the value goes to the body's setter, which is where its
    // limits belong.
    planarBodyBindingSelf(self)->setMass(value);
}
// The centre in the body's own terms, which scripts can also set. The world-space counterpart
// further down has no setter, as it depends on where the body is.
void planarBodyBindingCenterOfMass(ManagedObject* self, Vector2* out) {
    *out = planarBodyBindingSelf(self)->getCenterOfMass();
}
void planarBodyBindingSetCenterOfMass(ManagedObject* self, const Vector2* value) {
    PlanarRigidBody* body = planarBodyBindingSelf(self);
    // Refused before the body is touched, so the current centre of mass stays in force.
    if (physics2DFinite(*value, "a body's centre of mass")) {
        body->setCenterOfMass(*value);
    }
}
void planarBodyBindingWorldCenterOfMass(ManagedObject* self, Vector2* out) {
    *out = planarBodyBindingSelf(self)->getWorldCenterOfMass();
}
float planarBodyBindingInertia(ManagedObject* self) {
    // Read through a function and not from a field, unlike the mass.
    return planarBodyBindingSelf(self)->getInertia();
}
void planarBodyBindingSetInertia(ManagedObject* self, float value) {
    planarBodyBindingSelf(self)->setInertia(value);
}

// For number properties that are plain fields of the body. The field is a template argument, so
// each property gets its own function for the table without a body of its own.
template <float PlanarRigidBody::*Field> float planarBodyBindingField(ManagedObject* self) {
    return planarBodyBindingSelf(self)->*Field;
}
// Writes take a member function and not the field, so the body's setter always runs. The test for
// finite values is not part of this template.
template <void (PlanarRigidBody::*Set)(float)>
void planarBodyBindingSetFloat(ManagedObject* self, float value) {
    (planarBodyBindingSelf(self)->*Set)(value);
}
// The same idea for flags: the field is read directly and turned into the one-byte result.
template <bool PlanarRigidBody::*Field> uint8_t planarBodyBindingFlag(ManagedObject* self) {
    return bindingBoolResult(planarBodyBindingSelf(self)->*Field);
}
// The pair of the flag getter; VIREO_P2D_BODY_FLAG joins a field and its setter under one property
// name.
template <void (PlanarRigidBody::*Set)(bool)>
void planarBodyBindingSetFlag(ManagedObject* self, uint32_t value) {
    (planarBodyBindingSelf(self)->*Set)(bindingBoolArgument(value));
}
// The modes are stored in one byte and widened to the 32-bit integer that scripts use for
// enumerations.
template <uint8_t PlanarRigidBody::*Field> int32_t planarBodyBindingMode(ManagedObject* self) {
    return planarBodyBindingSelf(self)->*Field;
}
// The cast keeps the low eight bits before the setter sees the value: 2 stays 2, while 256 arrives
// as 0 and -1 as 255. A check of the script's original number would have to come before the cast.
template <void (PlanarRigidBody::*Set)(uint8_t)>
void planarBodyBindingSetMode(ManagedObject* self, int32_t value) {
    (planarBodyBindingSelf(self)->*Set)(static_cast<uint8_t>(value));
}

uint8_t planarBodyBindingIsSleeping(ManagedObject* self) {
    return bindingBoolResult(planarBodyBindingSelf(self)->isSleeping());
}
uint8_t planarBodyBindingIsAwake(ManagedObject* self) {
    // Derived from the sleeping state by negation, so for one state of the body exactly one of the
    // two properties is true.
    return bindingBoolResult(!planarBodyBindingSelf(self)->isSleeping());
}
void planarBodyBindingSleep(ManagedObject* self) {
    // Sleep and WakeUp are one native setter called with true and false, so a change to that
    // setter affects both.
    planarBodyBindingSelf(self)->setSleeping(true);
}
void planarBodyBindingWakeUp(ManagedObject* self) {
    planarBodyBindingSelf(self)->setSleeping(false);
}
uint8_t planarBodyBindingSimulated(ManagedObject* self) {
    // Simulated is the script's name for the body being active; getter and setter both go by the
    // native active state.
    return bindingBoolResult(planarBodyBindingSelf(self)->isBodyActive());
}
void planarBodyBindingSetSimulated(ManagedObject* self, uint32_t value) {
    planarBodyBindingSelf(self)->setBodyActive(bindingBoolArgument(value));
}

void planarBodyBindingAddForce(ManagedObject* self, const Vector2* force, int32_t mode) {
    PlanarRigidBody* body = planarBodyBindingSelf(self);
    // The mode integer is passed on as given. Only the force is tested here, and a refused force
    // has no effect at all.
    if (physics2DFinite(*force, "a force")) {
        body->applyForce(*force, mode);
    }
}
void planarBodyBindingAddRelativeForce(ManagedObject* self, const Vector2* force, int32_t mode) {
    PlanarRigidBody* body = planarBodyBindingSelf(self);
    // Differs from planarBodyBindingAddForce solely in the native call, which takes the force in
    // the body's local terms.
    if (physics2DFinite(*force, "a force")) {
        body->applyLocalForce(*force, mode);
    }
}
void planarBodyBindingAddForceAtPosition(ManagedObject* self, const Vector2* force, const Vector2* point,
                                         int32_t mode) {
    PlanarRigidBody* body = planarBodyBindingSelf(self);
    // Both vectors must pass before anything is applied. The tests run in this order and stop at
    // the first failure, so with both bad just the force is reported.
    if (physics2DFinite(*force, "a force") && physics2DFinite(*point, "a force's point")) {
        body->applyForceAtPoint(*force, *point, mode);
    }
}
void planarBodyBindingAddTorque(ManagedObject* self, float torque, int32_t mode) {
    PlanarRigidBody* body = planarBodyBindingSelf(self);
    // The torque is a single number, so the test for one float is enough.
    if (physics2DFinite(torque, "a torque")) {
        body->applyTorque(torque, mode);
    }
}

// The conversions between local and world space and the velocities at a point have the same
// signature, one vector in and one out, so the table picks the member function. They are const
// members that do not alter the body, and the input is not tested for finite values.
template <Vector2 (PlanarRigidBody::*Convert)(const Vector2&) const>
void planarBodyBindingConvert(ManagedObject* self, const Vector2* value, Vector2* out) {
    *out = (planarBodyBindingSelf(self)->*Convert)(*value);
}

// ---- colliders ----

PlanarColliderBase* planarColliderBindingSelf(ManagedObject* self) {
    // Resolved against the base collider class, so the operations below accept a collider of any
    // derived shape. Those that belong to one shape use planarShapeBindingSelf instead.
    return resolveBindingReceiver<PlanarColliderBase>(self);
}

uint8_t planarColliderBindingIsTrigger(ManagedObject* self) {
    return bindingBoolResult(planarColliderBindingSelf(self)->isTrigger());
}
void planarColliderBindingSetTrigger(ManagedObject* self, uint32_t value) {
    planarColliderBindingSelf(self)->setTrigger(bindingBoolArgument(value));
}
ManagedObject* planarColliderBindingAttachedRigidBody(ManagedObject* self) {
    // The result may be null, and physics2DWrapper turns that into a null script reference without
    // an exception.
    return physics2DWrapper(planarColliderBindingSelf(self)->getAttachedRigidBody());
}
int32_t planarColliderBindingShapeCount(ManagedObject* self) {
    return planarColliderBindingSelf(self)->getShapeCount();
}
void planarColliderBindingBounds(ManagedObject* self, CenterExtentBox* out) {
    *out = planarColliderBindingSelf(self)->getBounds();
}
int32_t planarColliderBindingShapeState(ManagedObject* self) {
    // The state crosses as a bare integer, so its values have to agree with the enumeration that
    // scripts use.
    return planarColliderBindingSelf(self)->getShapeState();
}
uint8_t planarColliderBindingOverlapPoint(ManagedObject* self, const Vector2* point) {
    return bindingBoolResult(planarColliderBindingSelf(self)->overlapPoint(*point));
}
ManagedObject* planarColliderBindingMaterial(ManagedObject* self) {
    // The collider stores a reference by id. It is resolved on each read and checked against the
    // material class, which matters because the setter below stores ids without such a check.
    return physics2DWrapper(
        planarColliderBindingSelf(self)->getMaterial().resolveChecked(PlanarPhysicsMaterial::kClassId));
}
void planarColliderBindingSetMaterial(ManagedObject* self, ManagedObject* material) {
    PlanarColliderBase* collider = planarColliderBindingSelf(self);
    ObjectReference reference;
    // Takes the id out of the wrapper without resolving it, so neither the class nor the life of
    // the material is examined here. Null stores id 0, which removes the material.
    reference.instanceId = material != nullptr ? getScriptWrapperInstanceId(asScriptWrapper(material)) : 0;
    // The whole reference is handed to the setter, so the collider learns of the change; writing
    // the id in place would hide it.
    collider->setMaterial(reference);
}

// The collider class cannot be deduced from the argument and is named at each use. A wrapper of
// another shape does not resolve as that class.
template <typename Collider> Collider* planarShapeBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<Collider>(self);
}
// Circle and box colliders both have an offset, so the table creates this function once for each
// of them.
template <typename Collider> void planarShapeBindingOffset(ManagedObject* self, Vector2* out) {
    *out = planarShapeBindingSelf<Collider>(self)->getOffset();
}
template <typename Collider> void planarShapeBindingSetOffset(ManagedObject* self, const Vector2* value) {
    // The offset goes to the collider's own setter unchanged.
    planarShapeBindingSelf<Collider>(self)->setOffset(*value);
}
float planarCircleBindingRadius(ManagedObject* self) {
    return planarShapeBindingSelf<PlanarCircleCollider>(self)->getRadius();
}
void planarCircleBindingSetRadius(ManagedObject* self, float value) {
    // The radius is not limited here; that is left to the circle's setter.
    planarShapeBindingSelf<PlanarCircleCollider>(self)->setRadius(value);
}
void planarBoxBindingSize(ManagedObject* self, Vector2* out) {
    *out = planarShapeBindingSelf<PlanarBoxCollider>(self)->getSize();
}
void planarBoxBindingSetSize(ManagedObject* self, const Vector2* value) {
    // Both dimensions are set in one call, so the box does not pass through a state with one new
    // and one old side.
    planarShapeBindingSelf<PlanarBoxCollider>(self)->setSize(*value);
}

void planarEdgeBindingReset(ManagedObject* self) {
    PlanarEdgeCollider* edge = planarShapeBindingSelf<PlanarEdgeCollider>(self);
    // The reset has to come first: the shapes are created from the collider's data, and in the
    // opposite order they would still describe the old edge.
    edge->reset();
    edge->recreateShapes(true, nullptr);
}
int32_t planarEdgeBindingEdgeCount(ManagedObject* self) {
    return planarShapeBindingSelf<PlanarEdgeCollider>(self)->getEdgeCount();
}
int32_t planarEdgeBindingPointCount(ManagedObject* self) {
    // Counts points and not segments; the two have separate getters, so scripts need not derive
    // one from the other.
    return planarShapeBindingSelf<PlanarEdgeCollider>(self)->getPointCount();
}
ManagedArray* planarEdgeBindingPoints(ManagedObject* self) {
    // A reference to the collider's own list, copied into the managed array by the next statement.
    // The script gets a snapshot, and changing its elements does not bend the edge.
    const DynamicArray<Vector2>& points = planarShapeBindingSelf<PlanarEdgeCollider>(self)->getPoints();
    return physics2DNewVector2Array(points.data(), points.size());
}
void planarEdgeBindingSetPoints(ManagedObject* self, ManagedArray* array) {
    // Resolved ahead of the list below: a raise would leave without running destructors, and the
    // list's memory would not be released.
    PlanarEdgeCollider* edge = planarShapeBindingSelf<PlanarEdgeCollider>(self);
    const DynamicArray<Vector2> points = physics2DReadVector2Array(array);
    // The collider decides whether the points are enough and keeps its old ones if not. A null
    // array is read as zero points and therefore ends up in the report as well.
    if (!edge->setPoints(points.data(), points.size())) {
        VIREO_REPORT_ERROR(kPhysics2DEdgePointsError);
    }
}

PlanarPolygonCollider* planarPolygonBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<PlanarPolygonCollider>(self);
}
ManagedArray* planarPolygonBindingPoints(ManagedObject* self) {
    const PolygonPathList& paths = planarPolygonBindingSelf(self)->getPaths();
    // A polygon without paths has no path 0 to read, so scripts get an empty array and not null.
    if (paths.getPathCount() == 0) {
        return physics2DNewVector2Array(nullptr, 0);
    }
    // The points of a polygon are those of its first path. With three paths, the other two are
    // reached through GetPath with the indices 1 and 2.
    return physics2DNewVector2Array(paths.getPath(0).data(), paths.getPath(0).size());
}
void planarPolygonBindingSetPoints(ManagedObject* self, ManagedArray* array) {
    PlanarPolygonCollider* polygon = planarPolygonBindingSelf(self);
    const DynamicArray<Vector2> points = physics2DReadVector2Array(array);
    // Makes the given points the polygon's single path, so further paths set earlier do not
    // survive this call.
    polygon->editPaths().setSinglePath(points.data(), points.size());
    // Editing the paths changes the stored outline alone. Without the rebuild the polygon's shapes
    // would go on following the old one, so every edit in this group ends with it.
    polygon->rebuild();
}
ManagedArray* planarPolygonBindingGetPath(ManagedObject* self, int32_t index) {
    const PolygonPathList& paths = planarPolygonBindingSelf(self)->getPaths();
    const int32_t count = static_cast<int32_t>(paths.getPathCount());
    // With 2 paths the indices 0 and 1 pass and 2 raises; with none even 0 raises. A negative
    // index slips through this comparison and is caught by the next one, which has its own
    // wording.
    if (index >= count) {
        raiseArgumentError("PlanarPolygonCollider.GetPath: index %d is not below the path count %d", index,
                           count);
    }
    if (index < 0) {
        raiseArgumentError("PlanarPolygonCollider.GetPath: index %d is negative", index);
    }
    // Both bounds were tested above and a raise does not return, so the cast cannot turn a
    // negative index into a huge one.
    const PolygonPathList::Path& path = paths.getPath(static_cast<size_t>(index));
    return physics2DNewVector2Array(path.data(), path.size());
}
void planarPolygonBindingSetPath(ManagedObject* self, int32_t index, ManagedArray* array) {
    PlanarPolygonCollider* polygon = planarPolygonBindingSelf(self);
    // Raised before the lists below exist, because a raise would skip their release. Checks that
    // come later in this function report and return for the same reason.
    if (index < 0) {
        raiseArgumentError("PlanarPolygonCollider.SetPath: index %d is negative", index);
    }
    const DynamicArray<Vector2> read = physics2DReadVector2Array(array);
    // The path list works with its own container type and memory label, so the points read from
    // the script are copied across into one of those.
    PolygonPathList::Path points(kMemLabelPolygonPaths);
    for (const Vector2& p : read) {
        points.pushBack(p);
    }
    PolygonPathList& paths = polygon->editPaths();
    // An existing path may be replaced, and a polygon without paths accepts index 0 as its first
    // one. With no paths 0 is taken and 1 refused; with 2 paths 1 is taken and 2 refused. Paths
    // are not appended here, so scripts raise the count first.
    if (!(index == 0 && paths.getPathCount() == 0) && static_cast<size_t>(index) >= paths.getPathCount()) {
        String message;
        formatString(message, kPhysics2DPathIndexError, index, static_cast<int32_t>(paths.getPathCount()));
        VIREO_REPORT_ERROR(message.c_str());
        // Returns normally, so the two point lists are freed. The outline has not been changed
        // yet, and no rebuild is needed.
        return;
    }
    // The index is known to be non-negative by now, and it is either in range or the 0 of an empty
    // polygon.
    paths.setPath(static_cast<size_t>(index), points);
    polygon->rebuild();
}
int32_t planarPolygonBindingPathCount(ManagedObject* self) {
    return static_cast<int32_t>(planarPolygonBindingSelf(self)->getPaths().getPathCount());
}
void planarPolygonBindingSetPathCount(ManagedObject* self, int32_t count) {
    // Resolved before the count is looked at, so a dead polygon raises even if the count is wrong
    // too.
    PlanarPolygonCollider* polygon = planarPolygonBindingSelf(self);
    // Taken as unsigned, a negative count would ask for billions of paths; a huge one sizes an allocation
    // of as many path records.
    if (count < 0 || count > kPolygonMaxScriptPathCount) {
        String message;
        // Both numbers come from the call and the constant: with a count of -5 the text names -5
        // and the highest count allowed.
        formatString(message, kPhysics2DPathCountError, count, kPolygonMaxScriptPathCount);
        VIREO_REPORT_ERROR(message.c_str());
        return;
    }
    // The count lies between 0 and the limit at this point, so the cast keeps its value. Zero is a
    // valid request.
    polygon->editPaths().setPathCount(static_cast<size_t>(count));
    polygon->rebuild();
}
int32_t planarPolygonBindingTotalPointCount(ManagedObject* self) {
    // Asked of the polygon as a whole, so with several paths it may be larger than the length of
    // the array that get_Points returns.
    return static_cast<int32_t>(planarPolygonBindingSelf(self)->getTotalPointCount());
}
void planarPolygonBindingCreatePrimitive(ManagedObject* self, int32_t sides, const Vector2* scale,
                                         const Vector2* offset) {
    // The arguments are checked before the receiver.
    if (sides < kPolygonPrimitiveMinSides || sides > kPolygonPrimitiveMaxSides) {
        // Since this comes before the receiver is resolved, a wrong number of sides on a destroyed
        // polygon is reported and raises nothing.
        String message;
        formatString(message, kPhysics2DPrimitiveSidesError, sides);
        VIREO_REPORT_ERROR(message.c_str());
        return;
    }
    // Written as "not above 0" because that also catches NaN, for which a test for "0 or below"
    // would be false. The isfinite calls then remain for positive infinity. A scale of 0.5 by 2
    // passes; 0 or -1 on either axis does not.
    if (!(scale->x > 0.0f) || !(scale->y > 0.0f) || !std::isfinite(scale->x) || !std::isfinite(scale->y)) {
        VIREO_REPORT_ERROR(kPhysics2DPrimitiveScaleError);
        return;
    }
    // The helper has already reported the bad offset, so this just leaves.
    if (!physics2DFinite(*offset, "a primitive's offset")) {
        return;
    }
    // The arguments are valid from here on, and a dead polygon raises now, with nothing changed.
    PlanarPolygonCollider* polygon = planarPolygonBindingSelf(self);
    polygon->createPrimitive(sides, *scale, *offset);
    // createPrimitive replaces the outline; the rebuild makes the shapes follow it, as after the
    // path edits.
    polygon->rebuild();
}

// ---- material ----

void planarMaterialBindingCreate(ManagedObject* self, ManagedString* name) {
    // A run-time object: a new (negative) instance id, reset and awake as created.
    auto* material = VIREO_NEW(PlanarPhysicsMaterial, kMemLabelObject, kMemLabelObject, kCreateRegistered);
    // The new object is registered before it is reset, awakened and named, so it already has its
    // identity during those steps. The script object is not resolved as a receiver, because it has
    // no engine object until the end of this function.
    registerObjectInstance(material);
    material->reset();
    material->awake(kAwakeDefault);
    String text;
    // A null name skips the conversion, and the material is then given the empty text.
    if (name != nullptr) {
        managedStringToString(text, name);
    }
    material->setName(text.c_str());
    // Binding comes last, so the script object is tied to a material that is already set up and
    // named. From here on planarMaterialBindingSelf finds the material through it.
    bindScriptWrapper(asScriptWrapper(self), material);
}
PlanarPhysicsMaterial* planarMaterialBindingSelf(ManagedObject* self) {
    // Works for a material once planarMaterialBindingCreate has bound it; a script object without
    // a living engine object raises.
    return resolveBindingReceiver<PlanarPhysicsMaterial>(self);
}
float planarMaterialBindingFriction(ManagedObject* self) {
    return planarMaterialBindingSelf(self)->getFriction();
}
void planarMaterialBindingSetFriction(ManagedObject* self, float value) {
    // Passed on without a test for finite values; the limits are those of the material's setter.
    // The bounciness below is treated alike.
    planarMaterialBindingSelf(self)->setFriction(value);
}
float planarMaterialBindingBounciness(ManagedObject* self) {
    return planarMaterialBindingSelf(self)->getBounciness();
}
void planarMaterialBindingSetBounciness(ManagedObject* self, float value) {
    planarMaterialBindingSelf(self)->setBounciness(value);
}

// ---- joints ----

PlanarJointBase* planarJointBindingSelf(ManagedObject* self) {
    // Resolved against the base of the joints, for the properties that joints have in common.
    return resolveBindingReceiver<PlanarJointBase>(self);
}
ManagedObject* planarJointBindingConnectedBody(ManagedObject* self) {
    // Null when no body is connected, which scripts receive as a null reference and not as an
    // error.
    return physics2DWrapper(planarJointBindingSelf(self)->getConnectedRigidBody());
}
void planarJointBindingSetConnectedBody(ManagedObject* self, ManagedObject* body) {
    PlanarJointBase* joint = planarJointBindingSelf(self);
    // Stores the id found in the wrapper without resolving it, as the collider's material setter
    // does. Passing null gives id 0, which disconnects the body.
    joint->setConnectedRigidBody(body != nullptr ? getScriptWrapperInstanceId(asScriptWrapper(body)) : 0);
}
uint8_t planarJointBindingCollideConnected(ManagedObject* self) {
    return bindingBoolResult(planarJointBindingSelf(self)->getCollideConnected());
}
void planarJointBindingSetCollideConnected(ManagedObject* self, uint32_t value) {
    planarJointBindingSelf(self)->setCollideConnected(bindingBoolArgument(value));
}
PlanarAnchoredJointBase* planarAnchoredBindingSelf(ManagedObject* self) {
    // The anchors belong to this narrower class, so the receiver is resolved against it and not
    // against PlanarJointBase.
    return resolveBindingReceiver<PlanarAnchoredJointBase>(self);
}
void planarAnchoredBindingAnchor(ManagedObject* self, Vector2* out) {
    *out = planarAnchoredBindingSelf(self)->getAnchor();
}
void planarAnchoredBindingSetAnchor(ManagedObject* self, const Vector2* value) {
    PlanarAnchoredJointBase* joint = planarAnchoredBindingSelf(self);
    // The test follows the lookup, as for the bodies: a dead joint raises, and a living one with a
    // bad anchor gets a report and keeps its present anchor.
    if (physics2DFinite(*value, "a joint's anchor")) {
        joint->setAnchor(*value);
    }
}
void planarAnchoredBindingConnectedAnchor(ManagedObject* self, Vector2* out) {
    *out = planarAnchoredBindingSelf(self)->getConnectedAnchor();
}
void planarAnchoredBindingSetConnectedAnchor(ManagedObject* self, const Vector2* value) {
    PlanarAnchoredJointBase* joint = planarAnchoredBindingSelf(self);
    // Has its own wording, so the report tells which of the two anchors was refused.
    if (physics2DFinite(*value, "a joint's connected anchor")) {
        joint->setConnectedAnchor(*value);
    }
}

// The joint class is a template argument of its own next to the getter, because the type of the
// getter is written in terms of it. The receiver is resolved as exactly that class.
template <typename Joint, float (Joint::*Get)() const> float planarJointBindingFloat(ManagedObject* self) {
    return (resolveBindingReceiver<Joint>(self)->*Get)();
}
template <typename Joint, void (Joint::*Set)(float)>
void planarJointBindingSetFloat(ManagedObject* self, float value) {
    // Held in a variable so that the lookup, and with it a possible raise, comes before the value
    // is tested.
    Joint* joint = resolveBindingReceiver<Joint>(self);
    // All number settings of the joints share this wording, so the report names neither the
    // property nor the kind of joint.
    if (physics2DFinite(value, "a joint setting")) {
        (joint->*Set)(value);
    }
}
// Flags are read through a getter here, while the body flags above are read from fields; hence the
// separate templates.
template <typename Joint, bool (Joint::*Get)() const> uint8_t planarJointBindingFlag(ManagedObject* self) {
    return bindingBoolResult((resolveBindingReceiver<Joint>(self)->*Get)());
}
// A flag cannot be out of range once it is converted, so nothing is tested and the lookup and the
// setter fit into one statement.
template <typename Joint, void (Joint::*Set)(bool)>
void planarJointBindingSetFlag(ManagedObject* self, uint32_t value) {
    (resolveBindingReceiver<Joint>(self)->*Set)(bindingBoolArgument(value));
}
// For settings that travel as a whole structure, such as a motor or limits. The getter returns a
// reference and the assignment copies it out, so the script holds its own copy. The managed
// structure must match the layout of Record.
template <typename Joint, typename Record, const Record& (Joint::*Get)() const>
void planarJointBindingRecord(ManagedObject* self, Record* out) {
    *out = (resolveBindingReceiver<Joint>(self)->*Get)();
}
// Replaces the whole structure. To change one member, a script reads the record, edits it and
// writes it back.
template <typename Joint, typename Record, void (Joint::*Set)(const Record&)>
void planarJointBindingSetRecord(ManagedObject* self, const Record* value) {
    (resolveBindingReceiver<Joint>(self)->*Set)(*value);
}
// For states that cross as integers; the table uses it for the limit states of the hinge and the
// slider.
template <typename Joint, int32_t (Joint::*Get)() const> int32_t planarJointBindingInt(ManagedObject* self) {
    return (resolveBindingReceiver<Joint>(self)->*Get)();
}
// For values that depend on a time step, which the script supplies; it is passed on without a
// test. Box2D keeps impulses, and turning an impulse into a force or torque needs the step.
template <typename Joint, float (Joint::*Get)(float) const>
float planarJointBindingTimed(ManagedObject* self, float timeStep) {
    return (resolveBindingReceiver<Joint>(self)->*Get)(timeStep);
}
// The calculation is a static function of the spring joint that takes the joint by reference. The
// table uses it for the spring, the distance and the hinge joint, so a change there reaches all
// three.
template <typename Joint>
void planarJointBindingReactionForce(ManagedObject* self, float timeStep, Vector2* out) {
    *out = PlanarSpringJoint::getReactionForce(*resolveBindingReceiver<Joint>(self), timeStep);
}
// The counterpart for the torque, shared by the same three joints. It returns a plain number, so
// no out pointer is needed.
template <typename Joint> float planarJointBindingReactionTorque(ManagedObject* self, float timeStep) {
    return PlanarSpringJoint::getReactionTorque(*resolveBindingReceiver<Joint>(self), timeStep);
}
// Borrows the hinge's static function, for the hinge and for the wheel. The slider has its own
// getJointSpeed and is bound through planarJointBindingFloat.
template <typename Joint> float planarJointBindingJointSpeed(ManagedObject* self) {
    return PlanarHingeJoint::getJointSpeed(*resolveBindingReceiver<Joint>(self));
}

// ---- the table ----

#define VIREO_P2D(name, function)                                                                            \
    { "VireoEngine." name, reinterpret_cast<const void*>(&function) }
// Expands to two rows, so one line in the table adds both directions: "LinearDamping" yields
// get_LinearDamping and set_LinearDamping. It ends without a comma, because the table writes that
// after each use.
#define VIREO_P2D_BODY_FLOAT(prop, field, setter)                                                            \
    VIREO_P2D("PlanarRigidBody::get_" prop, planarBodyBindingField<&PlanarRigidBody::field>),                \
        VIREO_P2D("PlanarRigidBody::set_" prop, planarBodyBindingSetFloat<&PlanarRigidBody::setter>)
// Field and setter are given without their class, which the macro adds, so it works for members of
// PlanarRigidBody alone.
#define VIREO_P2D_BODY_FLAG(prop, field, setter)                                                             \
    VIREO_P2D("PlanarRigidBody::get_" prop, planarBodyBindingFlag<&PlanarRigidBody::field>),                 \
        VIREO_P2D("PlanarRigidBody::set_" prop, planarBodyBindingSetFlag<&PlanarRigidBody::setter>)
// Requires a field of type uint8_t and a setter taking one; another type does not match the
// templates and fails to compile.
#define VIREO_P2D_BODY_MODE(prop, field, setter)                                                             \
    VIREO_P2D("PlanarRigidBody::get_" prop, planarBodyBindingMode<&PlanarRigidBody::field>),                 \
        VIREO_P2D("PlanarRigidBody::set_" prop, planarBodyBindingSetMode<&PlanarRigidBody::setter>)
// The script class is PlanarPhysics, but the members belong to PlanarPhysicsSettings. Both names
// are filled in here, so the table lists just the property and its two functions.
#define VIREO_P2D_TUNABLE(prop, getter, setter)                                                              \
    VIREO_P2D("PlanarPhysics::get_" prop, planarSettingsBindingTunable<&PlanarPhysicsSettings::getter>),     \
        VIREO_P2D("PlanarPhysics::set_" prop,                                                                \
                  planarSettingsBindingSetTunable<&PlanarPhysicsSettings::setter>)
// The class name is used twice, as text for the script name and as a type for the template. The
// extra parentheses are needed: without them the preprocessor would split the template arguments
// at their comma and see too many macro arguments.
#define VIREO_P2D_JOINT_FLOAT(cls, prop, getter, setter)                                                     \
    VIREO_P2D(#cls "::get_" prop, (planarJointBindingFloat<cls, &cls::getter>)),                             \
        VIREO_P2D(#cls "::set_" prop, (planarJointBindingSetFloat<cls, &cls::setter>))
// Same build as the number macro. Properties that scripts can only read, such as the hinge's
// JointAngle, cannot use these pairs and have rows of their own.
#define VIREO_P2D_JOINT_FLAG(cls, prop, getter, setter)                                                      \
    VIREO_P2D(#cls "::get_" prop, (planarJointBindingFlag<cls, &cls::getter>)),                              \
        VIREO_P2D(#cls "::set_" prop, (planarJointBindingSetFlag<cls, &cls::setter>))
// Structures use the prefixes Read and Write in place of get_ and set_, because they pass through
// a pointer. The record type is given explicitly and must be the one that the getter and the
// setter use.
#define VIREO_P2D_JOINT_RECORD(cls, prop, type, getter, setter)                                              \
    VIREO_P2D(#cls "::Read" prop, (planarJointBindingRecord<cls, type, &cls::getter>)),                      \
        VIREO_P2D(#cls "::Write" prop, (planarJointBindingSetRecord<cls, type, &cls::setter>))

// The names have to agree letter by letter with the methods that scripts declare. A new operation
// needs its function above and a row here; without the row the function is not registered. The
// helper macros are undefined after the table, so they can be used nowhere else.
const BindingEntry kPhysics2DBindingRows[] = {
    // settings
    VIREO_P2D("PlanarPhysics::get_VelocityIterations", planarSettingsBindingVelocityIterations),
    VIREO_P2D("PlanarPhysics::set_VelocityIterations", planarSettingsBindingSetVelocityIterations),
    VIREO_P2D("PlanarPhysics::get_PositionIterations", planarSettingsBindingPositionIterations),
    VIREO_P2D("PlanarPhysics::set_PositionIterations", planarSettingsBindingSetPositionIterations),
    VIREO_P2D("PlanarPhysics::ReadGravity", planarSettingsBindingGravity),
    VIREO_P2D("PlanarPhysics::WriteGravity", planarSettingsBindingSetGravity),
    VIREO_P2D("PlanarPhysics::get_QueriesReportSensors",
              planarSettingsBindingFlag<&PlanarPhysicsSettings::getQueriesReportSensors>),
    VIREO_P2D("PlanarPhysics::set_QueriesReportSensors",
              planarSettingsBindingSetFlag<&PlanarPhysicsSettings::setQueriesReportSensors>),
    VIREO_P2D("PlanarPhysics::get_QueriesReportStartInside",
              planarSettingsBindingFlag<&PlanarPhysicsSettings::getQueriesReportStartInside>),
    VIREO_P2D("PlanarPhysics::set_QueriesReportStartInside",
              planarSettingsBindingSetFlag<&PlanarPhysicsSettings::setQueriesReportStartInside>),
    VIREO_P2D("PlanarPhysics::get_InvalidatedEventsStopDelivery",
              planarSettingsBindingFlag<&PlanarPhysicsSettings::getInvalidatedEventsStopDelivery>),
    VIREO_P2D("PlanarPhysics::set_InvalidatedEventsStopDelivery",
              planarSettingsBindingSetFlag<&PlanarPhysicsSettings::setInvalidatedEventsStopDelivery>),
    VIREO_P2D_TUNABLE("VelocityThreshold", getVelocityThreshold, setVelocityThreshold),
    VIREO_P2D_TUNABLE("MaxLinearCorrection", getMaxLinearCorrection, setMaxLinearCorrection),
    VIREO_P2D_TUNABLE("MaxAngularCorrection", getMaxAngularCorrection, setMaxAngularCorrection),
    VIREO_P2D_TUNABLE("MaxTranslation", getMaxTranslation, setMaxTranslation),
    VIREO_P2D_TUNABLE("MaxRotation", getMaxRotation, setMaxRotation),
    VIREO_P2D_TUNABLE("PolygonRadius", getPolygonRadius, setPolygonRadius),
    VIREO_P2D_TUNABLE("Baumgarte", getBaumgarte, setBaumgarte),
    VIREO_P2D_TUNABLE("ToiBaumgarte", getToiBaumgarte, setToiBaumgarte),
    VIREO_P2D_TUNABLE("TimeToSleep", getTimeToSleep, setTimeToSleep),
    VIREO_P2D_TUNABLE("LinearSleepTolerance", getLinearSleepTolerance, setLinearSleepTolerance),
    VIREO_P2D_TUNABLE("AngularSleepTolerance", getAngularSleepTolerance, setAngularSleepTolerance),
    VIREO_P2D("PlanarPhysics::IgnoreLayerCollision", planarSettingsBindingIgnoreLayerCollision),
    VIREO_P2D("PlanarPhysics::GetIgnoreLayerCollision", planarSettingsBindingGetIgnoreLayerCollision),
    // queries
    VIREO_P2D("PlanarPhysics::ColliderAtPoint", planarQueryBindingColliderAtPoint),
    VIREO_P2D("PlanarPhysics::ColliderInCircle", planarQueryBindingColliderInCircle),
    VIREO_P2D("PlanarPhysics::ColliderInRectangle", planarQueryBindingColliderInRectangle),
    VIREO_P2D("PlanarPhysics::CollidersAtPointInto", planarQueryBindingCollidersAtPointInto),
    VIREO_P2D("PlanarPhysics::CollidersInCircleInto", planarQueryBindingCollidersInCircleInto),
    VIREO_P2D("PlanarPhysics::CollidersInRectangleInto", planarQueryBindingCollidersInRectangleInto),
    VIREO_P2D("PlanarPhysics::AllCollidersAtPoint", planarQueryBindingAllCollidersAtPoint),
    VIREO_P2D("PlanarPhysics::AllCollidersInCircle", planarQueryBindingAllCollidersInCircle),
    VIREO_P2D("PlanarPhysics::AllCollidersInRectangle", planarQueryBindingAllCollidersInRectangle),
    VIREO_P2D("PlanarPhysics::Segment", planarQueryBindingSegment),
    VIREO_P2D("PlanarPhysics::SegmentInto", planarQueryBindingSegmentInto),
    VIREO_P2D("PlanarPhysics::SegmentAll", planarQueryBindingSegmentAll),
    VIREO_P2D("PlanarPhysics::Ray", planarQueryBindingRay),
    VIREO_P2D("PlanarPhysics::RayInto", planarQueryBindingRayInto),
    VIREO_P2D("PlanarPhysics::RayAll", planarQueryBindingRayAll),
    VIREO_P2D("PlanarPhysics::CircleSweep", planarQueryBindingCircleSweep),
    VIREO_P2D("PlanarPhysics::CircleSweepInto", planarQueryBindingCircleSweepInto),
    VIREO_P2D("PlanarPhysics::CircleSweepAll", planarQueryBindingCircleSweepAll),
    VIREO_P2D("PlanarPhysics::BoxSweep", planarQueryBindingBoxSweep),
    VIREO_P2D("PlanarPhysics::BoxSweepInto", planarQueryBindingBoxSweepInto),
    VIREO_P2D("PlanarPhysics::BoxSweepAll", planarQueryBindingBoxSweepAll),
    VIREO_P2D("PlanarPhysics::DepthRay", planarQueryBindingDepthRay),
    VIREO_P2D("PlanarPhysics::DepthRayInto", planarQueryBindingDepthRayInto),
    VIREO_P2D("PlanarPhysics::DepthRayAll", planarQueryBindingDepthRayAll),
    VIREO_P2D("PlanarPhysics::IgnoreCollision", planarQueryBindingIgnoreCollision),
    VIREO_P2D("PlanarPhysics::IsCollisionIgnored", planarQueryBindingIsCollisionIgnored),
    // rigid bodies
    VIREO_P2D("PlanarRigidBody::ReadPosition", planarBodyBindingPosition),
    VIREO_P2D("PlanarRigidBody::WritePosition", planarBodyBindingSetPosition),
    VIREO_P2D("PlanarRigidBody::get_Rotation", planarBodyBindingRotation),
    VIREO_P2D("PlanarRigidBody::set_Rotation", planarBodyBindingSetRotation),
    VIREO_P2D("PlanarRigidBody::MoveToPositionByRef", planarBodyBindingMoveToPosition),
    VIREO_P2D("PlanarRigidBody::MoveToAngle", planarBodyBindingMoveToAngle),
    VIREO_P2D("PlanarRigidBody::ReadVelocity", planarBodyBindingVelocity),
    VIREO_P2D("PlanarRigidBody::WriteVelocity", planarBodyBindingSetVelocity),
    VIREO_P2D("PlanarRigidBody::get_AngularVelocity", planarBodyBindingAngularVelocity),
    VIREO_P2D("PlanarRigidBody::set_AngularVelocity", planarBodyBindingSetAngularVelocity),
    VIREO_P2D("PlanarRigidBody::get_Mass", planarBodyBindingMass),
    VIREO_P2D("PlanarRigidBody::set_Mass", planarBodyBindingSetMass),
    VIREO_P2D("PlanarRigidBody::ReadCenterOfMass", planarBodyBindingCenterOfMass),
    VIREO_P2D("PlanarRigidBody::WriteCenterOfMass", planarBodyBindingSetCenterOfMass),
    VIREO_P2D("PlanarRigidBody::ReadWorldCenterOfMass", planarBodyBindingWorldCenterOfMass),
    VIREO_P2D("PlanarRigidBody::get_Inertia", planarBodyBindingInertia),
    VIREO_P2D("PlanarRigidBody::set_Inertia", planarBodyBindingSetInertia),
    VIREO_P2D_BODY_FLOAT("LinearDamping", linearDamping, setLinearDamping),
    VIREO_P2D_BODY_FLOAT("AngularDamping", angularDamping, setAngularDamping),
    VIREO_P2D_BODY_FLOAT("GravityScale", gravityScale, setGravityScale),
    VIREO_P2D_BODY_FLAG("IsKinematic", kinematic, setKinematic),
    VIREO_P2D_BODY_FLAG("FixedRotation", fixedRotation, setFixedRotation),
    VIREO_P2D("PlanarRigidBody::get_IsSleeping", planarBodyBindingIsSleeping),
    VIREO_P2D("PlanarRigidBody::get_IsAwake", planarBodyBindingIsAwake),
    VIREO_P2D("PlanarRigidBody::Sleep", planarBodyBindingSleep),
    VIREO_P2D("PlanarRigidBody::WakeUp", planarBodyBindingWakeUp),
    VIREO_P2D("PlanarRigidBody::get_Simulated", planarBodyBindingSimulated),
    VIREO_P2D("PlanarRigidBody::set_Simulated", planarBodyBindingSetSimulated),
    VIREO_P2D_BODY_MODE("Interpolation", interpolationMode, setInterpolationMode),
    VIREO_P2D_BODY_MODE("SleepMode", sleepMode, setSleepMode),
    VIREO_P2D_BODY_MODE("CollisionDetection", continuousCollisionMode, setContinuousCollisionMode),
    VIREO_P2D("PlanarRigidBody::AddForceByRef", planarBodyBindingAddForce),
    VIREO_P2D("PlanarRigidBody::AddRelativeForceByRef", planarBodyBindingAddRelativeForce),
    VIREO_P2D("PlanarRigidBody::AddForceAtPositionByRef", planarBodyBindingAddForceAtPosition),
    VIREO_P2D("PlanarRigidBody::AddTorque", planarBodyBindingAddTorque),
    VIREO_P2D("PlanarRigidBody::WorldToLocalPointByRef",
              planarBodyBindingConvert<&PlanarRigidBody::worldToLocalPoint>),
    VIREO_P2D("PlanarRigidBody::LocalToWorldPointByRef",
              planarBodyBindingConvert<&PlanarRigidBody::localToWorldPoint>),
    VIREO_P2D("PlanarRigidBody::WorldToLocalVectorByRef",
              planarBodyBindingConvert<&PlanarRigidBody::worldToLocalVector>),
    VIREO_P2D("PlanarRigidBody::LocalToWorldVectorByRef",
              planarBodyBindingConvert<&PlanarRigidBody::localToWorldVector>),
    VIREO_P2D("PlanarRigidBody::VelocityAtWorldPointByRef",
              planarBodyBindingConvert<&PlanarRigidBody::velocityAtWorldPoint>),
    VIREO_P2D("PlanarRigidBody::VelocityAtLocalPointByRef",
              planarBodyBindingConvert<&PlanarRigidBody::velocityAtLocalPoint>),
    // colliders
    VIREO_P2D("PlanarColliderBase::get_IsTrigger", planarColliderBindingIsTrigger),
    VIREO_P2D("PlanarColliderBase::set_IsTrigger", planarColliderBindingSetTrigger),
    VIREO_P2D("PlanarColliderBase::get_AttachedRigidBody", planarColliderBindingAttachedRigidBody),
    VIREO_P2D("PlanarColliderBase::get_ShapeCount", planarColliderBindingShapeCount),
    VIREO_P2D("PlanarColliderBase::ReadBounds", planarColliderBindingBounds),
    VIREO_P2D("PlanarColliderBase::get_ShapeState", planarColliderBindingShapeState),
    VIREO_P2D("PlanarColliderBase::OverlapPointByRef", planarColliderBindingOverlapPoint),
    VIREO_P2D("PlanarColliderBase::get_SharedMaterial", planarColliderBindingMaterial),
    VIREO_P2D("PlanarColliderBase::set_SharedMaterial", planarColliderBindingSetMaterial),
    VIREO_P2D("PlanarCircleCollider::ReadOffset", planarShapeBindingOffset<PlanarCircleCollider>),
    VIREO_P2D("PlanarCircleCollider::WriteOffset", planarShapeBindingSetOffset<PlanarCircleCollider>),
    VIREO_P2D("PlanarCircleCollider::get_Radius", planarCircleBindingRadius),
    VIREO_P2D("PlanarCircleCollider::set_Radius", planarCircleBindingSetRadius),
    VIREO_P2D("PlanarBoxCollider::ReadOffset", planarShapeBindingOffset<PlanarBoxCollider>),
    VIREO_P2D("PlanarBoxCollider::WriteOffset", planarShapeBindingSetOffset<PlanarBoxCollider>),
    VIREO_P2D("PlanarBoxCollider::ReadSize", planarBoxBindingSize),
    VIREO_P2D("PlanarBoxCollider::WriteSize", planarBoxBindingSetSize),
    VIREO_P2D("PlanarEdgeCollider::Reset", planarEdgeBindingReset),
    VIREO_P2D("PlanarEdgeCollider::get_EdgeCount", planarEdgeBindingEdgeCount),
    VIREO_P2D("PlanarEdgeCollider::get_PointCount", planarEdgeBindingPointCount),
    VIREO_P2D("PlanarEdgeCollider::get_Points", planarEdgeBindingPoints),
    VIREO_P2D("PlanarEdgeCollider::set_Points", planarEdgeBindingSetPoints),
    VIREO_P2D("PlanarPolygonCollider::get_Points", planarPolygonBindingPoints),
    VIREO_P2D("PlanarPolygonCollider::set_Points", planarPolygonBindingSetPoints),
    VIREO_P2D("PlanarPolygonCollider::GetPath", planarPolygonBindingGetPath),
    VIREO_P2D("PlanarPolygonCollider::SetPath", planarPolygonBindingSetPath),
    VIREO_P2D("PlanarPolygonCollider::get_PathCount", planarPolygonBindingPathCount),
    VIREO_P2D("PlanarPolygonCollider::set_PathCount", planarPolygonBindingSetPathCount),
    VIREO_P2D("PlanarPolygonCollider::GetTotalPointCount", planarPolygonBindingTotalPointCount),
    VIREO_P2D("PlanarPolygonCollider::CreatePrimitiveByRef", planarPolygonBindingCreatePrimitive),
    // material
    VIREO_P2D("PlanarPhysicsMaterial::CreateNative", planarMaterialBindingCreate),
    VIREO_P2D("PlanarPhysicsMaterial::get_Friction", planarMaterialBindingFriction),
    VIREO_P2D("PlanarPhysicsMaterial::set_Friction", planarMaterialBindingSetFriction),
    VIREO_P2D("PlanarPhysicsMaterial::get_Bounciness", planarMaterialBindingBounciness),
    VIREO_P2D("PlanarPhysicsMaterial::set_Bounciness", planarMaterialBindingSetBounciness),
    // joints
    VIREO_P2D("PlanarJointBase::get_ConnectedBody", planarJointBindingConnectedBody),
    VIREO_P2D("PlanarJointBase::set_ConnectedBody", planarJointBindingSetConnectedBody),
    VIREO_P2D("PlanarJointBase::get_CollideConnected", planarJointBindingCollideConnected),
    VIREO_P2D("PlanarJointBase::set_CollideConnected", planarJointBindingSetCollideConnected),
    VIREO_P2D("PlanarAnchoredJointBase::ReadAnchor", planarAnchoredBindingAnchor),
    VIREO_P2D("PlanarAnchoredJointBase::WriteAnchor", planarAnchoredBindingSetAnchor),
    VIREO_P2D("PlanarAnchoredJointBase::ReadConnectedAnchor", planarAnchoredBindingConnectedAnchor),
    VIREO_P2D("PlanarAnchoredJointBase::WriteConnectedAnchor", planarAnchoredBindingSetConnectedAnchor),
    VIREO_P2D_JOINT_FLOAT(PlanarSpringJoint, "Distance", getDistance, setDistance),
    VIREO_P2D_JOINT_FLOAT(PlanarSpringJoint, "DampingRatio", getDampingRatio, setDampingRatio),
    VIREO_P2D_JOINT_FLOAT(PlanarSpringJoint, "Frequency", getFrequency, setFrequency),
    VIREO_P2D("PlanarSpringJoint::ReadReactionForce", planarJointBindingReactionForce<PlanarSpringJoint>),
    VIREO_P2D("PlanarSpringJoint::GetReactionTorque", planarJointBindingReactionTorque<PlanarSpringJoint>),
    VIREO_P2D_JOINT_FLOAT(PlanarDistanceJoint, "Distance", getDistance, setDistance),
    VIREO_P2D_JOINT_FLAG(PlanarDistanceJoint, "MaxDistanceOnly", getMaxDistanceOnly, setMaxDistanceOnly),
    VIREO_P2D("PlanarDistanceJoint::ReadReactionForce", planarJointBindingReactionForce<PlanarDistanceJoint>),
    VIREO_P2D("PlanarDistanceJoint::GetReactionTorque",
              planarJointBindingReactionTorque<PlanarDistanceJoint>),
    VIREO_P2D_JOINT_FLAG(PlanarHingeJoint, "UseMotor", getUseMotor, setUseMotor),
    VIREO_P2D_JOINT_FLAG(PlanarHingeJoint, "UseLimits", getUseLimits, setUseLimits),
    VIREO_P2D_JOINT_RECORD(PlanarHingeJoint, "Motor", PlanarJointMotor, getMotor, setMotor),
    VIREO_P2D_JOINT_RECORD(PlanarHingeJoint, "Limits", PlanarAngleLimits, getLimits, setLimits),
    VIREO_P2D("PlanarHingeJoint::get_LimitState",
              (planarJointBindingInt<PlanarHingeJoint, &PlanarHingeJoint::getLimitState>)),
    VIREO_P2D("PlanarHingeJoint::get_ReferenceAngle",
              (planarJointBindingFloat<PlanarHingeJoint, &PlanarHingeJoint::getReferenceAngle>)),
    VIREO_P2D("PlanarHingeJoint::get_JointAngle",
              (planarJointBindingFloat<PlanarHingeJoint, &PlanarHingeJoint::getJointAngle>)),
    VIREO_P2D("PlanarHingeJoint::get_JointSpeed", planarJointBindingJointSpeed<PlanarHingeJoint>),
    VIREO_P2D("PlanarHingeJoint::ReadReactionForce", planarJointBindingReactionForce<PlanarHingeJoint>),
    VIREO_P2D("PlanarHingeJoint::GetReactionTorque", planarJointBindingReactionTorque<PlanarHingeJoint>),
    VIREO_P2D("PlanarHingeJoint::GetMotorTorque",
              (planarJointBindingTimed<PlanarHingeJoint, &PlanarHingeJoint::getMotorTorque>)),
    VIREO_P2D_JOINT_FLOAT(PlanarSliderJoint, "Angle", getAngle, setAngle),
    VIREO_P2D_JOINT_FLAG(PlanarSliderJoint, "UseMotor", getUseMotor, setUseMotor),
    VIREO_P2D_JOINT_FLAG(PlanarSliderJoint, "UseLimits", getUseLimits, setUseLimits),
    VIREO_P2D_JOINT_RECORD(PlanarSliderJoint, "Motor", PlanarJointMotor, getMotor, setMotor),
    VIREO_P2D_JOINT_RECORD(PlanarSliderJoint, "Limits", PlanarTranslationLimits, getLimits, setLimits),
    VIREO_P2D("PlanarSliderJoint::get_LimitState",
              (planarJointBindingInt<PlanarSliderJoint, &PlanarSliderJoint::getLimitState>)),
    VIREO_P2D("PlanarSliderJoint::get_ReferenceAngle",
              (planarJointBindingFloat<PlanarSliderJoint, &PlanarSliderJoint::getReferenceAngle>)),
    VIREO_P2D("PlanarSliderJoint::get_JointTranslation",
              (planarJointBindingFloat<PlanarSliderJoint, &PlanarSliderJoint::getJointTranslation>)),
    VIREO_P2D("PlanarSliderJoint::get_JointSpeed",
              (planarJointBindingFloat<PlanarSliderJoint, &PlanarSliderJoint::getJointSpeed>)),
    VIREO_P2D("PlanarSliderJoint::GetMotorForce",
              (planarJointBindingTimed<PlanarSliderJoint, &PlanarSliderJoint::getMotorForce>)),
    VIREO_P2D_JOINT_RECORD(PlanarWheelJoint, "Suspension", PlanarWheelSuspension, getSuspension,
                           setSuspension),
    VIREO_P2D_JOINT_FLAG(PlanarWheelJoint, "UseMotor", getUseMotor, setUseMotor),
    VIREO_P2D_JOINT_RECORD(PlanarWheelJoint, "Motor", PlanarJointMotor, getMotor, setMotor),
    VIREO_P2D("PlanarWheelJoint::get_JointTranslation",
              (planarJointBindingFloat<PlanarWheelJoint, &PlanarWheelJoint::getJointTranslation>)),
    VIREO_P2D("PlanarWheelJoint::get_JointSpeed", planarJointBindingJointSpeed<PlanarWheelJoint>),
    VIREO_P2D("PlanarWheelJoint::GetMotorTorque",
              (planarJointBindingTimed<PlanarWheelJoint, &PlanarWheelJoint::getMotorTorque>)),
};

#undef VIREO_P2D_JOINT_RECORD
#undef VIREO_P2D_JOINT_FLAG
#undef VIREO_P2D_JOINT_FLOAT
#undef VIREO_P2D_TUNABLE
#undef VIREO_P2D_BODY_MODE
#undef VIREO_P2D_BODY_FLAG
#undef VIREO_P2D_BODY_FLOAT
#undef VIREO_P2D

} // namespace

// Stands outside the unnamed namespace, unlike the functions it registers, so that other code can
// call it; the bindings themselves are reached through the table.
void registerPlanarPhysicsBindings() {
    // The array is a template argument, which gives the registration its length at compile time;
    // rows can be added without updating a count.
    registerBindingRows<kPhysics2DBindingRows>();
}

} // namespace vireo

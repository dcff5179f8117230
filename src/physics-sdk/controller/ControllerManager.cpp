/*
 * Creates, lists and destroys character controllers, and collects debug geometry in growing
 * arrays. Creating a manager first remembers its allocator process-wide; the manager, its list and
 * its controllers then use the manager's own pointer, while the debug buffer goes through the
 * remembered one. A new controller is appended to the list before it is linked and handed out, and
 * releasing one unlists it before destroying it. Releasing the manager purges the controllers
 * first, because the destructor frees only the list and the debug buffer. Failed allocations are
 * reported and come back as null or false, or drop the line being added.
 */
#include "physics-sdk/controller/ControllerManager.h"

#include "physics-sdk/controller/Controller.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/SdkRoot.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

// Written by createControllerManager alone, so the latest manager's allocator serves all users of
// controllerAllocate and controllerFree.
PhysicsAllocator* g_controllerAllocator = nullptr;
SweepQueryUtility* const* g_cachedSdkSlot = nullptr;

// Storage tag of the debug render arrays.
constexpr int32_t kDebugRenderTagArray = 289;

// The twelve edges of orientedBoxCorners' corners: pairs that differ in exactly one bit.
constexpr uint8_t kBoxEdgeCorners[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                            {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// The smallest power of two greater than value.
uint32_t managerNextPowerOfTwoAbove(uint32_t value) {
    // Strictly greater, so an exact power moves on to the next one: 3 gives 4, and 4 gives 8.
    uint32_t p = 1;
    while (p <= value) {
        p <<= 1;
    }
    return p;
}

// Hands back the storage without running record destructors, then nulls all three pointers so the
// array reads as empty with no capacity.
template <typename Record> void debugReleaseArray(Record*& begin, Record*& end, Record*& capacityEnd) {
    controllerFree(begin);
    begin = end = capacityEnd = nullptr;
}

// A controller manager's allocator as a heap of sdkNewFrom, under the controllers' object tag.
struct ControllerHeap {
    // Blocks must be freed through the same kind of heap that allocated them; this one serves the
    // manager, its list and its controllers.
    PhysicsAllocator* allocator;
    void* allocate(size_t size) const { return allocator->allocate(size, kControllerTagObject); }
    void free(void* block) const { allocator->free(block); }
};

// The remembered allocator (controllerAllocate and controllerFree) as a heap, under the object tag.
struct RememberedControllerHeap {
    // Used for the debug render buffer object, both when it is created and when the manager
    // destroys it.
    void* allocate(size_t size) const { return controllerAllocate(size, kControllerTagObject); }
    void free(void* block) const { controllerFree(block); }
};

} // namespace

PhysicsAllocator* rememberedControllerAllocator() {
    return g_controllerAllocator;
}

void* controllerAllocate(size_t size, int32_t tag) {
    return g_controllerAllocator != nullptr ? g_controllerAllocator->allocate(size, tag) : nullptr;
}

void controllerFree(void* pointer) {
    if (pointer != nullptr && g_controllerAllocator != nullptr) {
        g_controllerAllocator->free(pointer);
    }
}

SweepQueryUtility* getCachedSdkSlot() {
    // Only a non-null slot address is kept; after a null answer the next call asks again.
    if (g_cachedSdkSlot == nullptr) {
        g_cachedSdkSlot = getSdkRootSlotAddress();
    }
    return g_cachedSdkSlot != nullptr ? *g_cachedSdkSlot : nullptr;
}

// ---- debug render buffer ----

ControllerDebugRender::~ControllerDebugRender() {
    debugReleaseArray(m_points.begin, m_points.end, m_points.capacityEnd);
    debugReleaseArray(m_lines.begin, m_lines.end, m_lines.capacityEnd);
    debugReleaseArray(m_triangles.begin, m_triangles.end, m_triangles.capacityEnd);
}

void ControllerDebugRender::addLine(const Vector3& start, const Vector3& end, uint32_t colour) {
    // Equal pointers mean full, which also covers the untouched array where both are null.
    // Capacity runs 0, 2, 6, 14, 30, so the twelve edges of a first box take three allocations.
    if (m_lines.end == m_lines.capacityEnd) {
        const size_t count = static_cast<size_t>(m_lines.end - m_lines.begin);
        const size_t capacity = 2 * count + 2;
        auto* grown =
            static_cast<DebugLine*>(controllerAllocate(capacity * sizeof(DebugLine), kDebugRenderTagArray));
        // The old array is replaced only after the new one exists, so a failure loses this line
        // but keeps those already stored.
        if (grown == nullptr) {
            reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                               "no memory for %zu debug lines", capacity);
            return;
        }
        // On the first growth there is no source block, and memcpy must not be given a null
        // pointer.
        if (count != 0) {
            std::memcpy(grown, m_lines.begin, count * sizeof(DebugLine));
        }
        controllerFree(m_lines.begin);
        m_lines.begin = grown;
        m_lines.end = grown + count;
        m_lines.capacityEnd = grown + capacity;
    }
    *m_lines.end++ = DebugLine{start, end, colour};
}

// Each rotation column is scaled by its half extent, then added or subtracted according to the
// corner's index bits. With no rotation, centre (0, 0, 0) and extents (1, 2, 3), corner 5 (binary
// 101) is (1, -2, 3). The edge table relies on this numbering: corners 4 and 5 differ in bit 0, so
// they form an edge along axis 0.
void orientedBoxCorners(Vector3 corners[8], const OrientedBox& box) {
    Vector3 axis[3];
    for (int k = 0; k < 3; ++k) {
        box.rotation.columnInto(k, axis[k]);
        axis[k].scaleInPlace(*box.extents.componentAt(k));
    }
    for (int i = 0; i < 8; ++i) {
        Vector3 c = box.centre;
        for (int k = 0; k < 3; ++k) {
            if ((i >> k) & 1) {
                c.addInPlace(axis[k]);
            } else {
                c.subtractInPlace(axis[k]);
            }
        }
        corners[i] = c;
    }
}

MinMaxBox& minMaxFromCenterExtents(MinMaxBox& out, const Vector3& centre, const Vector3& extents) {
    centre.subtractInto(out.minimum, extents);
    centre.addInto(out.maximum, extents);
    return out;
}

void ControllerDebugRender::addOrientedBox(const OrientedBox& box, uint32_t colour, bool withAxes) {
    Vector3 corners[8];
    orientedBoxCorners(corners, box);
    for (const auto& edge : kBoxEdgeCorners) {
        addLine(corners[edge[0]], corners[edge[1]], colour);
    }
    // The axis lines have the length of the rotation's columns whatever the box's size, so they
    // can stick out of a small box.
    if (withAxes) {
        const uint32_t colours[3] = {kDebugColourRed, kDebugColourGreen, kDebugColourBlue};
        for (int k = 0; k < 3; ++k) {
            Vector3 axis;
            box.rotation.columnInto(k, axis);
            Vector3 tip;
            box.centre.addInto(tip, axis);
            addLine(box.centre, tip, colours[k]);
        }
    }
}

// Turns the bounds into a centre and half sizes with an identity rotation, so one routine draws
// both box forms. Minimum (0, 0, 0) and maximum (2, 4, 6) give centre and extents both (1, 2, 3).
void ControllerDebugRender::addMinMaxBox(const MinMaxBox& box, uint32_t colour, bool withAxes) {
    OrientedBox oriented;
    oriented.centre.set((box.minimum.x + box.maximum.x) * 0.5f, (box.minimum.y + box.maximum.y) * 0.5f,
                        (box.minimum.z + box.maximum.z) * 0.5f);
    oriented.extents.set((box.maximum.x - box.minimum.x) * 0.5f, (box.maximum.y - box.minimum.y) * 0.5f,
                         (box.maximum.z - box.minimum.z) * 0.5f);
    oriented.rotation.setIdentity();
    addOrientedBox(oriented, colour, withAxes);
}

void ControllerDebugRender::addExtendedBox(const ExtendedBox& box, uint32_t colour) {
    addMinMaxBox(box.toFloats(), colour, false);
}

// Later lines overwrite the kept storage, so pointers handed out by data() should be read before
// this call.
void ControllerDebugRender::clear() {
    m_points.end = m_points.begin;
    m_lines.end = m_lines.begin;
    m_triangles.end = m_triangles.begin;
}

// Byte length over record size gives the record count; the divisors match the sizes pinned by the
// static_assert beside the records, and both must change together. The pointers are borrowed:
// growth of an array or destruction of the buffer ends their validity.
void ControllerDebugRender::data(ControllerDebugRenderData& out) const {
    out.pointCount = static_cast<uint32_t>((m_points.end - m_points.begin) * sizeof(DebugPoint) / 16);
    out.lineCount = static_cast<uint32_t>((m_lines.end - m_lines.begin) * sizeof(DebugLine) / 28);
    out.triangleCount =
        static_cast<uint32_t>((m_triangles.end - m_triangles.begin) * sizeof(DebugTriangle) / 40);
    out.points = m_points.begin;
    out.lines = m_lines.begin;
    out.triangles = m_triangles.begin;
}

// ---- manager ----

ControllerManager* createControllerManager(PhysicsAllocator* allocator) {
    if (allocator == nullptr) {
        return nullptr;
    }
    // Set before the manager is allocated, so the allocator stays remembered even when creation
    // then fails.
    g_controllerAllocator = allocator;
    auto* manager = sdkNewFrom<ControllerManager>(ControllerHeap{allocator}, allocator);
    if (manager == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for the controller manager");
        return nullptr;
    }
    // The constructor cannot return a failure, so a missing list is its signal. release() copes
    // with such a manager because controllerCount() is 0 without a list.
    if (!manager->hasList()) {
        manager->release();
        return nullptr;
    }
    return manager;
}

void releaseControllerManager(ControllerManager* manager) {
    if (manager != nullptr) {
        manager->release();
    }
}

PhysicsControllerManager* createPhysicsControllerManager(PhysicsAllocator* allocator) {
    return createControllerManager(allocator);
}

void releasePhysicsControllerManager(PhysicsControllerManager* manager) {
    releaseControllerManager(static_cast<ControllerManager*>(manager));
}

ControllerManager::ControllerManager(PhysicsAllocator* allocator) : m_allocator(allocator) {
    // The list starts with no array and zero capacity; the first append allocates it.
    m_list = sdkNewFrom<ControllerList>(ControllerHeap{allocator}, ControllerList{allocator, nullptr, 0, 0});
    if (m_list == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for the controller list");
    }
}

// Frees the array of pointers but not the controllers they point to, so release() has to empty the
// list beforehand.
ControllerManager::~ControllerManager() {
    if (m_list != nullptr) {
        if (m_list->data != nullptr) {
            m_list->allocator->free(m_list->data);
        }
        sdkDeleteFrom(ControllerHeap{m_allocator}, m_list);
        m_list = nullptr;
    }
    if (m_debugRender != nullptr) {
        sdkDeleteFrom(RememberedControllerHeap{}, m_debugRender);
        m_debugRender = nullptr;
    }
}

// The purge needs the list and the allocator, so it comes before the destructor. The heap carries
// its own copy of the allocator pointer, so the final free does not read it from the destroyed
// manager.
void ControllerManager::release() {
    purgeControllers();
    PhysicsAllocator* allocator = m_allocator;
    sdkDeleteFrom(ControllerHeap{allocator}, this);
}

Controller* ControllerManager::createController(const ControllerDescriptor& descriptor, PhysicsScene* scene) {
    if (!descriptor.isValid() || m_allocator == nullptr || m_list == nullptr) {
        return nullptr;
    }
    // The result is held as a core pointer because the list stores cores. A controller whose actor
    // could not be created still counts as a success here; only failed memory for the object or
    // the list gives null.
    ControllerCore* core = nullptr;
    if (descriptor.kind == kControllerKindBox) {
        core = sdkNewFrom<BoxController>(ControllerHeap{m_allocator},
                                         static_cast<const BoxControllerDescriptor&>(descriptor), scene);
    } else if (descriptor.kind == kControllerKindCapsule) {
        core = sdkNewFrom<CapsuleController>(
            ControllerHeap{m_allocator}, static_cast<const CapsuleControllerDescriptor&>(descriptor), scene);
    } else {
        return nullptr;
    }
    if (core == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a controller");
        return nullptr;
    }
    // The controller never entered the list, so it is destroyed directly; its core's destructor
    // also gives back the actor.
    if (!appendController(core)) {
        destroyController(core);
        return nullptr;
    }
    core->manager = this;
    return core->controller();
}

// Grows by powers of two: capacity 0 asks for a power above 1 and gets 2, then 2 becomes 4 and 4
// becomes 8. On failure the pointer, count and capacity in the list stay unchanged. The list must
// exist, which createController checks.
bool ControllerManager::appendController(ControllerCore* core) {
    if (m_list->count == m_list->capacity) {
        const uint32_t capacity = managerNextPowerOfTwoAbove(m_list->capacity + 1);
        void* grown = m_list->allocator->reallocate(m_list->data, capacity * sizeof(ControllerCore*));
        if (grown == nullptr) {
            reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                               "no memory for %u controllers", capacity);
            return false;
        }
        m_list->data = static_cast<ControllerCore**>(grown);
        m_list->capacity = capacity;
    }
    m_list->data[m_list->count++] = core;
    return true;
}

uint32_t ControllerManager::controllerCount() const {
    return m_list != nullptr ? m_list->count : 0;
}

// The count is 0 without a list, so this one range test also guards the access to m_list.
ControllerCore* ControllerManager::coreAt(uint32_t index) const {
    return index < controllerCount() ? m_list->data[index] : nullptr;
}

Controller* ControllerManager::controllerAt(uint32_t index) const {
    ControllerCore* core = coreAt(index);
    return core != nullptr ? core->controller() : nullptr;
}

// The last entry fills the gap, so order is not kept and indices may change: releasing A from [A,
// B, C] leaves [C, B]. The comparison goes through controller() because the interface and the core
// are separate bases of one object, with different addresses.
void ControllerManager::releaseController(Controller* controller) {
    if (controller == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < controllerCount(); ++i) {
        if (m_list->data[i]->controller() == controller) {
            m_list->data[i] = m_list->data[m_list->count - 1];
            --m_list->count;
            break;
        }
    }
    destroyController(controller->core());
}

// The cast to the full type recovers the pointer the allocation returned, since the core is the
// second base and does not start the block. The kind set in the constructors must therefore be
// right.
void ControllerManager::destroyController(ControllerCore* core) {
    if (core->kind == kControllerKindBox) {
        sdkDeleteFrom(ControllerHeap{m_allocator}, static_cast<BoxController*>(core));
    } else if (core->kind == kControllerKindCapsule) {
        sdkDeleteFrom(ControllerHeap{m_allocator}, static_cast<CapsuleController*>(core));
    }
}

// Entry 0 is refilled by the last one on each release, so [A, B, C] goes in the order A, C, B. No
// index is kept across releases, since entries move.
void ControllerManager::purgeControllers() {
    while (controllerCount() != 0) {
        releaseController(m_list->data[0]->controller());
    }
}

bool ControllerManager::debugRenderData(ControllerDebugRenderData& out) {
    if (m_debugRender == nullptr) {
        m_debugRender = sdkNewFrom<ControllerDebugRender>(RememberedControllerHeap{});
        if (m_debugRender == nullptr) {
            reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                               "no memory for the controllers' debug render buffer");
            // The output is zeroed on failure too, so a caller that ignores the result sees empty
            // arrays.
            out = ControllerDebugRenderData{0, 0, 0, nullptr, nullptr, nullptr};
            return false;
        }
    }
    m_debugRender->data(out);
    return true;
}

// Does not create the buffer: with none there is nothing to empty.
void ControllerManager::clearDebugRender() {
    if (m_debugRender != nullptr) {
        m_debugRender->clear();
    }
}

} // namespace vireo::physicssdk

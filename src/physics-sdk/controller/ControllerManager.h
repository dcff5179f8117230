#pragma once
// The character controller manager: owns the controllers of the process, creates them from descriptors,
// frees them through the allocator it was created with, and keeps a debug render buffer in which the
// controllers draw their volumes. The allocator is also remembered process-wide: the controllers' caches
// and the debug render buffer allocate through it.

#include "physics-sdk/controller/ControllerTypes.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

class Controller;
class ControllerCore;
class ControllerDescriptor;
class PhysicsAllocator;
class PhysicsScene;
class SweepQueryUtility;

// Allocation tag of the manager, the controllers and the controller list.
inline constexpr int32_t kControllerTagObject = 0;

// Debug line colours of the box axes.
inline constexpr uint32_t kDebugColourRed = 0xFF0000;
inline constexpr uint32_t kDebugColourGreen = 0x00FF00;
inline constexpr uint32_t kDebugColourBlue = 0x0000FF;

struct DebugPoint {
    Vector3 position;
    uint32_t colour;
};
struct DebugLine {
    Vector3 start, end;
    uint32_t colour;
};
struct DebugTriangle {
    Vector3 a, b, c;
    uint32_t colour;
};
static_assert(sizeof(DebugPoint) == 16 && sizeof(DebugLine) == 28 && sizeof(DebugTriangle) == 40,
              "the debug records are handed out as packed arrays");

// What ControllerManager::debugRenderData writes.
struct ControllerDebugRenderData {
    uint32_t pointCount;
    uint32_t lineCount;
    uint32_t triangleCount;
    const DebugPoint* points;
    const DebugLine* lines;
    const DebugTriangle* triangles;
};

// Points, lines and triangles to draw; the arrays' storage comes from the remembered allocator (tag 289).
class ControllerDebugRender {
public:
    ControllerDebugRender() = default;
    ~ControllerDebugRender();
    ControllerDebugRender(const ControllerDebugRender&) = delete;
    ControllerDebugRender& operator=(const ControllerDebugRender&) = delete;

    // Appends a line; a full array grows to 2n + 2 records. Nothing is added when the allocation fails.
    void addLine(const Vector3& start, const Vector3& end, uint32_t colour);
    // The twelve edges of the box, and with axes its three unit rotation columns from the centre in red,
    // green and blue.
    void addOrientedBox(const OrientedBox& box, uint32_t colour, bool withAxes);
    void addMinMaxBox(const MinMaxBox& box, uint32_t colour, bool withAxes);
    // The double-precision box converted to floats, without axes.
    void addExtendedBox(const ExtendedBox& box, uint32_t colour);
    // Empties the three arrays (their storage is kept).
    void clear();
    void data(ControllerDebugRenderData& out) const;

private:
    template <typename Record> struct RecordArray {
        Record* begin = nullptr;
        Record* end = nullptr;
        Record* capacityEnd = nullptr;
    };
    RecordArray<DebugPoint> m_points;
    RecordArray<DebugLine> m_lines;
    RecordArray<DebugTriangle> m_triangles;
};

// The eight corners c +- e0 a0 +- e1 a1 +- e2 a2 (a the rotation's columns); corner i takes the plus sign
// on axis k when bit k of i is set.
void orientedBoxCorners(Vector3 corners[8], const OrientedBox& box);
// min = centre - extents, max = centre + extents.
MinMaxBox& minMaxFromCenterExtents(MinMaxBox& out, const Vector3& centre, const Vector3& extents);

class ControllerManager {
public:
    explicit ControllerManager(PhysicsAllocator* allocator);
    virtual ~ControllerManager();
    ControllerManager(const ControllerManager&) = delete;
    ControllerManager& operator=(const ControllerManager&) = delete;

    // Purges the controllers and destroys the manager, freeing it through its allocator.
    virtual void release();

    // Null when the descriptor's validity test fails, the manager has no allocator, the kind is unknown or
    // an allocation fails (reported with code 3); otherwise the new controller, listed and linked to this
    // manager.
    Controller* createController(const ControllerDescriptor& descriptor, PhysicsScene* scene);
    uint32_t controllerCount() const;
    Controller* controllerAt(uint32_t index) const;
    ControllerCore* coreAt(uint32_t index) const;
    // Unlists the controller when it is listed, then destroys and frees it when it is a box or capsule.
    void releaseController(Controller* controller);
    // Releases entry 0 until the list is empty.
    void purgeControllers();

    // Creates the debug render buffer on first use; false only when that allocation fails.
    bool debugRenderData(ControllerDebugRenderData& out);
    void clearDebugRender();
    // The debug render buffer, null until debugRenderData created it.
    ControllerDebugRender* debugRender() const { return m_debugRender; }
    PhysicsAllocator* allocator() const { return m_allocator; }
    // False when the list record could not be allocated at construction.
    bool hasList() const { return m_list != nullptr; }

private:
    struct ControllerList {
        PhysicsAllocator* allocator;
        ControllerCore** data;
        uint32_t count;
        uint32_t capacity;
    };
    bool appendController(ControllerCore* core);
    void destroyController(ControllerCore* core);

    ControllerDebugRender* m_debugRender = nullptr;
    ControllerList* m_list = nullptr;
    PhysicsAllocator* m_allocator;
};

// Null for a null allocator (the remembered allocator is left as it is) or when the manager cannot be
// allocated; otherwise remembers the allocator process-wide and returns the new manager.
ControllerManager* createControllerManager(PhysicsAllocator* allocator);
// The manager's release operation.
void releaseControllerManager(ControllerManager* manager);
// The allocator the last createControllerManager remembered; null before.
PhysicsAllocator* rememberedControllerAllocator();
// Memory from, and back to, the remembered allocator; null when there is none or it fails.
void* controllerAllocate(size_t size, int32_t tag);
void controllerFree(void* pointer);

// The root layer's process-wide object slot, asked for on the first call and cached; the query object is
// read through it, so one installed later is seen. Null while no object is installed.
SweepQueryUtility* getCachedSdkSlot();

} // namespace vireo::physicssdk

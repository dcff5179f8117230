#pragma once
// The calling contract every narrow-phase kernel shares: the kernel signature, the sink the kernel reports
// its contacts to, the per-pair reference a kernel may keep its own data in, the axis frame kernels read a
// shape pose as, and the table that picks the kernel of a pair by the two geometry kinds.
//
// A kernel is called with (geometry0, geometry1, pose0, pose1, sink, workContext); shape 0 is the shape of
// geometry0 and pose0, shape 1 that of geometry1 and pose1, in the order of the call. It reports each
// contact through ContactSink::addContact and answers true when the shapes touch and at least one contact
// was reported; a kernel that finds no contact answers false and calls the sink not at all. The pair's
// contact store is the sink and turns the contacts back into the pair's own shape order.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/PairRecordRing.h"

#include <cstdint>

namespace vireo::physicssdk {

class ContactWorkspace;
class LowLevelHeightfield;
class ShapeRecord;
struct ShapePose;

// A rigid frame as kernels read it: the world directions of the shape's local x, y and z axes, then its
// world origin. A local point p is origin + p.x xAxis + p.y yAxis + p.z zAxis.
struct AxisFrame {
    Vector3 xAxis;
    Vector3 yAxis;
    Vector3 zAxis;
    Vector3 origin;

    const Vector3& axis(int i) const { return i == 0 ? xAxis : (i == 1 ? yAxis : zAxis); }
    Vector3 pointToWorld(const Vector3& local) const {
        return Vector3{origin.x + local.x * xAxis.x + local.y * yAxis.x + local.z * zAxis.x,
                       origin.y + local.x * xAxis.y + local.y * yAxis.y + local.z * zAxis.y,
                       origin.z + local.x * xAxis.z + local.y * yAxis.z + local.z * zAxis.z};
    }
};

// The axis frame of a shape pose: the columns of its rotation and its position.
AxisFrame axisFrameOf(const ShapePose& pose);

// Where kernels report contacts. point: the world position of the contact; normal: a world unit vector
// from shape 1 towards shape 0 (the direction shape 0 must move to separate); separation: the signed
// distance along the normal, negative in penetration; featureA and featureB: the features on shape 0 and
// shape 1 (the triangle index for mesh and heightfield shapes, 0 for every other kind).
class ContactSink {
public:
    virtual void addContact(const Vector3& point, const Vector3& normal, float separation, uint32_t featureA,
                            uint32_t featureB) = 0;

protected:
    ContactSink() = default;
    ~ContactSink() = default;
    ContactSink(const ContactSink&) = default;
    ContactSink& operator=(const ContactSink&) = default;
};

// Hands a kernel's contacts on with their separations moved by a fixed amount.
class ShiftedContactSink final : public ContactSink {
public:
    ShiftedContactSink(ContactSink& target, float shift) : m_target(target), m_shift(shift) {}
    void addContact(const Vector3& point, const Vector3& normal, float separation, uint32_t featureA,
                    uint32_t featureB) override {
        m_target.addContact(point, normal, separation + m_shift, featureA, featureB);
    }

private:
    ContactSink& m_target;
    float m_shift;
};

// One per shape pair, owned by the pair record: what its kernel keeps from one update to the next. record
// is the pair's record in the updating thread's ring of cached pair data (none until a kernel places one; a
// record of another thread's ring resolves to nothing); pairWord is each kernel's own (box-box keeps its
// cached reference axis there, convex-convex whether the last call found contacts).
//
// The convex kernels keep their per-pair records in storage the pair owns (ownedRecord) rather than in the
// ring: a ring record survives or not depending on which worker updated the pair last and on the traffic
// through that worker's ring since, so contacts would depend on the schedule. The owned block lives until
// the pair is set up again or goes.
struct PairCacheRef {
    PairCacheRef() = default;
    ~PairCacheRef() { releaseOwned(); }
    PairCacheRef(const PairCacheRef&) = delete;
    PairCacheRef& operator=(const PairCacheRef&) = delete;

    // The pair's own block of at least size bytes: the one it has when large enough (its bytes kept), else
    // a new zero-filled one (fresh is then set). Null when the allocation fails.
    void* ownedRecord(uint32_t size, bool& fresh);
    uint32_t ownedSize() const { return ownedBytes; }
    // Frees the owned block.
    void releaseOwned();
    // As constructed: no ring record, pair word 0, no owned block.
    void reset() {
        releaseOwned();
        record = PairRecordRef{};
        pairWord = 0;
    }

    PairRecordRef record;
    uint32_t pairWord = 0;

private:
    void* owned = nullptr;
    uint32_t ownedBytes = 0;
};

// What a kernel is given besides the two geometries, poses and the sink: the calling thread's scratch (its
// contact workspace, kernels that need none ignore it), the pair's cache reference, the pair's contact
// distance, and the calling thread's ring of cached pair records (null outside a thread's pair update).
//
// The thread's per-thread narrow-phase record is its ContactWorkspace: the mesh colliders and their touch
// cache, the visit stamps and the scratch arrays of the convex and mesh kernels.
struct NarrowPhaseContext {
    void* resultArea = nullptr; // the thread's ContactWorkspace
    float contactDistance = 0;
    PairCacheRef* pairCache = nullptr;
    PairRecordRing* cacheRing = nullptr;

    ContactWorkspace* workspace() const { return static_cast<ContactWorkspace*>(resultArea); }
};

// The geometry records the box, capsule and heightfield kernels take, built from the shape record at the
// kernel table's entry (the cooked kinds' records are ConvexGeometry and TriangleMeshGeometry,
// ConvexShapes.h).
struct BoxGeometry {
    float halfExtents[3]; // along the box's local x, y and z axes
};
struct CapsuleGeometry {
    float radius;
    float halfHeight; // the segment runs from -halfHeight to +halfHeight along the local x axis
};
struct HeightfieldGeometry {
    const LowLevelHeightfield* heightfield; // the shape's heightfield (not owned)
};
BoxGeometry boxGeometryOf(const ShapeRecord& shape);
CapsuleGeometry capsuleGeometryOf(const ShapeRecord& shape);
// Its heightfield is null for a shape without one.
HeightfieldGeometry heightfieldGeometryOf(const ShapeRecord& shape);

// The kernel signature; true when the shapes touch and at least one contact was reported.
using NarrowPhaseFunction = bool (*)(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                                     const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                     const NarrowPhaseContext& workContext);

// The kernel table: one entry per pair of geometry kinds, indexed (lower kind, higher kind), chosen when a
// pair record is set up (a pair whose first kind is the higher one is flipped). Kinds at or past
// kShapeKindCount are ignored; a null entry makes a pair of those kinds find no contacts.
// setContactFunction replaces an entry, before scenes step.
void setContactFunction(uint32_t kindA, uint32_t kindB, NarrowPhaseFunction function);
NarrowPhaseFunction contactFunction(uint32_t kindA, uint32_t kindB);
// Puts this layer's kernels (box-box, the sphere, capsule and plane pairs of PrimitiveContacts.h, the
// heightfield pairs of HeightfieldContacts.h and the convex and mesh pairs of ConvexShapes.h) into the
// entries of the table that hold none, leaving an entry a caller installed; every scene's creation calls it.
void installNarrowPhaseKernels();

// The overlap at which a resting box contact settles. The box-box kernel reports only touching or
// overlapping points, so a contact held at exactly zero depth comes and goes with the rounding of the
// poses; a small fixed overlap keeps its points.
inline constexpr float kKernelRestingDepth = 5e-5f;

// The gap up to which the box-box entry reports points that do not touch yet. The kernel alone reports
// only touching or overlapping points, so a resting box whose corners rock by rounding loses and regains
// them from step to step, and nothing about them persists; the entry hands the kernel both boxes grown by
// half of this and takes it back off the separations, so a point a little apart is reported with its
// positive separation (its row lets the gap close, no more) and a resting box keeps all its corners. The
// sphere, capsule and plane entries (PrimitiveContacts.h) report within the same gap and settle at the same
// resting depth.
inline constexpr float kKernelContactMargin = 0.005f;

// The box-box kernel as the table holds it. The layer's contact stores take separations less the pair's
// contact distance (their rows push a contact until that value reaches minus the contact distance, and
// their reports add it back), while the kernel reports the plain separation, -depth. This entry moves the
// kernel's separations by kKernelRestingDepth - contact distance, so a resting box pair settles at
// kKernelRestingDepth deep whatever its skin widths, not one contact distance deep. It runs the kernel
// with the margin above.
bool collideBoxBoxInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                          const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext);

} // namespace vireo::physicssdk

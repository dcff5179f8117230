/*
 * Keeps a place as local position, rotation and scale under a parent link, and derives world
 * values by walking up those links. World matrices are held in two ways: a cache that is trusted
 * while cacheValid is set and is cleared by the walks down the children, and a memo that is
 * trusted while its stamp equals a process-wide count. A write to the local values therefore has
 * to end in sendTransformChanged or at least in noteTransformWrittenWithoutNotice, and a change of
 * links in noteTransformHierarchyChanged. The hierarchy is stored twice, as parent link and as
 * child list; the check after loading makes them agree and lets the parent link decide. The last
 * part moves all of this to and from the stored form.
 */
#include "world/Transform.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"
#include "math/Rotation.h"
#include "serialize/ByteSwap.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StringTransfers.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/TransformChangeBatch.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace vireo {

// Raised for writes that the memos of getLocalToWorldMatrix have to hear of; transformMemoStamp
// lowers it again and moves the epoch on. One flag serves all transforms, so a single write drops
// the memos of the whole process.
std::atomic<bool> g_transformWrittenWithoutNotice{false};

// Carries the change flags as an integer, and goes only to owners whose ownerListensForChanges is
// set.
MessageIdentifier kTransformChangedMessage("transformChanged", kMessageDefaultFlags,
                                           kMessageParameterValueKindBase);
// Sent after the owner's activation was refreshed, when the flags name a new parent or a new
// sibling order.
MessageIdentifier kTransformHierarchyChangedMessage("transformHierarchyChanged");
// Goes to the whole subtree before any link changes, so handlers still see the old parent.
MessageIdentifier kTransformParentChangingMessage("transformParentChanging");
// Goes to the transform that lost or gained a child, not to the child itself.
MessageIdentifier kTransformChildrenChangedMessage("transformChildrenChanged");

namespace {

// Tolerances. A scale within kTransformScaleKindEpsilon of uniform (or of 1) counts as such; the deferred
// setters skip values closer than kTransformDeferredEpsilon; reciprocals of scale components not above
// kTransformReciprocalEpsilon are 0; rotation axes need a squared length above kTransformAxisEpsilon; a
// quaternion shorter than kTransformQuaternionEpsilon normalises to the identity.
// The stored names of the two link fields (also named by the reference checks' reports).
constexpr char kTransformChildrenFieldName[] = "children";
constexpr char kTransformParentFieldName[] = "parent";
// A scale of (1.000001, 1, 1) is thus treated as no scale at all, and buildLocalMatrix leaves it
// out of the matrix.
constexpr float kTransformScaleKindEpsilon = 1.0e-5f;
constexpr float kTransformDeferredEpsilon = 1.0e-5f;
// Keeps a scale of 0 from turning an inverse into infinities: the axis collapses to 0 instead.
constexpr float kTransformReciprocalEpsilon = 1.0e-6f;
constexpr float kTransformAxisEpsilon = 1.0e-6f;
constexpr float kTransformQuaternionEpsilon = 1.0e-5f;

// Euler angles are degrees on the transform and radians in the conversions; rotation angles are radians.
constexpr float kTransformRadiansToDegrees = 57.295779513082321f;
constexpr float kTransformDegreesToRadians = 0.017453292519943296f;
constexpr float kTransformHalfAngleFactor = 0.5f;

// The ancestors the cached walk keeps in its fixed list; deeper invalid ancestors go to the thread's list.
constexpr int kTransformCachedWalkAncestors = 30;

// Nesting of Transform::findByPath, process-wide.
int g_transformPathSearchDepth = 0;

// Returns a rotation of length 1 for finite input of ordinary size: (0, 0, 0, 2) has the squared
// length 4 and becomes (0, 0, 0, 1), while (0, 0, 0, 0) becomes the identity. The inverse walks
// rely on this, because they use the conjugate as the inverse, which holds for unit quaternions
// only.
Quaternion transformNormalizeSafe(const Quaternion& q) {
    const float lengthSquared = dotQuaternion(q, q);
    // A rotation whose squared length is exactly one divides by one: it is already its own answer.
    if (lengthSquared == 1.0f) {
        return q;
    }
    const float length = std::sqrt(lengthSquared);
    // A NaN length counts as too short.
    if (!(length >= kTransformQuaternionEpsilon)) {
        return kQuaternionIdentity;
    }
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

// Rotates v by a unit quaternion.
Vector3 transformRotate(const Quaternion& q, const Vector3& v) {
    // Uses t = 2 (u x v) and v + w t + u x t, which needs no matrix. For a quarter turn about z, q
    // is (0, 0, 0.7071, 0.7071); with v = (1, 0, 0), t is (0, 1.4142, 0), w t is (0, 1, 0) and u x
    // t is (-1, 0, 0), so the result is (0, 1, 0).
    const Vector3 u = {q.x, q.y, q.z};
    const Vector3 t = crossVector3(u, v) * 2.0f;
    return v + t * q.w + crossVector3(u, t);
}

Vector3 transformScaleBy(const Vector3& v, const Vector3& s) {
    return {v.x * s.x, v.y * s.y, v.z * s.z};
}

float transformSafeReciprocal(float v) {
    // NaN fails the comparison too and gives 0. A scale of -2 gives -0.5, as the test is on the
    // magnitude.
    return std::fabs(v) > kTransformReciprocalEpsilon ? 1.0f / v : 0.0f;
}

Vector3 transformSafeReciprocal(const Vector3& s) {
    return {transformSafeReciprocal(s.x), transformSafeReciprocal(s.y), transformSafeReciprocal(s.z)};
}

float transformSquaredDistance(const Vector3& a, const Vector3& b) {
    return sqrLengthVector3(a - b);
}

// out = a * b on the path the processor feature byte selects.
void transformMultiply(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out) {
    if (isSimd4MathEnabled()) {
        // The row routine takes its operands in the opposite order; swapping them here would make
        // the two paths disagree.
        multiplyMatrix4x4Rows(b, a, out);
    } else {
        multiplyMatrix4x4(a, b, out);
    }
}

// 2 drops 1.
uint8_t transformFinishKind(uint8_t kind) {
    // Folding can leave both scale bits set, for example with one uniform level below a
    // non-uniform one. A chain with any non-uniform level is non-uniform as a whole, so the
    // uniform bit goes.
    if ((kind & kTransformScaleNonUniform) != 0) {
        kind = static_cast<uint8_t>(kind & ~kTransformScaleUniform);
    }
    return kind;
}

// Folds one level's kind into the kind of a chain: 1 and 2 ORed, the mirror bit XORed.
uint8_t transformFoldKind(uint8_t kind, uint8_t levelKind) {
    constexpr uint8_t kScaleBits = kTransformScaleUniform | kTransformScaleNonUniform;
    // The mirror bit is a parity: a mirrored child below a mirrored parent is not mirrored in the
    // world, so two set bits cancel. The scale bits only accumulate, since a later level cannot
    // take an earlier scale back as far as the kind is concerned.
    return static_cast<uint8_t>(((kind | levelKind) & kScaleBits) |
                                ((kind ^ levelKind) & kTransformScaleMirrored));
}

// Rotation times scale of one level.
ColumnMatrix3x3 transformRotationScale(const Quaternion& rotation, const Vector3& scale) {
    ColumnMatrix3x3 m;
    quaternionToMatrix3x3(rotation, m);
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            // Scaling column c by component c means that the scale acts first and the rotation
            // second, the same order as in the point walks.
            m.at(r, c) *= s[c];
        }
    }
    return m;
}

// The inverse of one level's local matrix: scale reciprocal (when the kind has a scale), rotation
// conjugate, negative translation.
void transformInverseLocal(const Transform& t, Matrix4x4& out) {
    // The inverse of translation * rotation * scale is inverse scale * inverse rotation * inverse
    // translation. The first call builds the right-hand two factors, and the loops below put the
    // scale on the left by multiplying rows.
    out.setInverseTranslationRotation(t.localPosition, t.localRotation);
    if (t.scaleKind != kTransformScaleUnit) {
        const Vector3 inverse = transformSafeReciprocal(t.localScale);
        const float s[3] = {inverse.x, inverse.y, inverse.z};
        // Runs over four columns because the translation column must be scaled as well: the
        // inverse scale acts after the translation was undone.
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 3; ++r) {
                out.at(r, c) *= s[r];
            }
        }
    }
}

void transformClearTranslation(Matrix4x4& m) {
    // Elements 12 to 14 are the first three rows of the last column, the matrix being stored
    // column by column.
    m.m[12] = 0.0f;
    m.m[13] = 0.0f;
    m.m[14] = 0.0f;
}

// An empty message to the owner of t, when it has one.
void transformSendEmpty(Transform* t, const MessageIdentifier& message) {
    if (Entity* entity = t->getEntity()) {
        MessageData data;
        entity->sendMessage(message, &data);
    }
}

bool transformNameEquals(const char* name, const char* text, size_t length) {
    // The text is a slice of a longer path and need not end at length, so the lengths are compared
    // first; memcmp then stays inside both strings. A null name matches nothing, not even an empty
    // slice.
    return name != nullptr && std::strlen(name) == length && std::memcmp(name, text, length) == 0;
}

// Splits a path at its first '/': the first name, and the rest after the separator (hasRest tells whether
// there was one).
struct TransformPathSplit {
    size_t nameLength;
    const char* rest;
    size_t restLength;
    bool hasRest;
};

// "a/b" gives the name length 1 and the rest "b"; "a/" gives an empty rest with hasRest true; "a"
// gives an empty rest with hasRest false. An empty rest makes findByPath return the transform it
// was asked on, so "a" and "a/" find the same one.
TransformPathSplit transformSplitPath(const char* path, size_t length) {
    size_t end = 0;
    while (end < length && path[end] != '/') {
        ++end;
    }
    if (end == length) {
        return {end, path + length, 0, false};
    }
    return {end, path + end + 1, length - end - 1, true};
}

bool transformIsNonFinite(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // All exponent bits set means infinity or NaN. The test works on the bits, so it does not
    // depend on how the compiler treats NaN comparisons.
    return (bits & 0x7f800000u) == 0x7f800000u;
}

// Zeroes a non-finite value; true when it did.
bool transformRepairValue(float& value) {
    if (transformIsNonFinite(value)) {
        value = 0.0f;
        return true;
    }
    return false;
}

void transformReport(const char* message, const char* detail, int32_t instanceId) {
    VIREO_REPORT_DETAIL(message, detail, kDiagnosticError, instanceId);
}

// Zeroes the non-finite parts of a stored field (count values) with one error that names the field and
// gives its stored values; true when it did. A body placed at NaN would otherwise move to the origin, and a
// trigger's points with it, without a word.
bool transformRepairStoredField(const char* field, float* const* values, int count, const char* name,
                                int32_t instanceId) {
    // The parts are examined first and changed only after the text was formatted, because the
    // report has to show the values as stored. The count must be 3 or 4: the other branch reads
    // three values.
    bool damaged = false;
    for (int i = 0; i < count; ++i) {
        damaged |= transformIsNonFinite(*values[i]);
    }
    if (!damaged) {
        return false;
    }
    String text;
    if (count == 4) {
        formatString(text,
                     "Transform '%s' has a stored %s that is not finite (%g, %g, %g, %g); its parts that are "
                     "not finite are set to 0",
                     name, field, double(*values[0]), double(*values[1]), double(*values[2]),
                     double(*values[3]));
    } else {
        formatString(text,
                     "Transform '%s' has a stored %s that is not finite (%g, %g, %g); its parts that are not "
                     "finite are set to 0",
                     name, field, double(*values[0]), double(*values[1]), double(*values[2]));
    }
    for (int i = 0; i < count; ++i) {
        transformRepairValue(*values[i]);
    }
    transformReport(text.c_str(), name, instanceId);
    return true;
}

// True when walking up from the transform's parent comes back to the transform. The walk also ends at a
// loop further up that does not pass through it (two walkers at different speeds meet there): that loop's
// own members are refused when they are checked.
bool transformIsOwnAncestor(Transform& transform) {
    // For a transform that is its own parent the first step already returns true. For A whose
    // parent is B, with B and C parents of each other, fast stands on C after both rounds, slow on
    // B and then on C; they meet, and A gets false because the loop does not contain it.
    Transform* slow = &transform;
    Transform* fast = &transform;
    for (;;) {
        // The fast walker tests each step for the starting transform, not just every second one,
        // so it cannot jump over it in a loop of odd or even length.
        for (int step = 0; step < 2; ++step) {
            fast = fast->getParent();
            if (fast == nullptr) {
                return false;
            }
            if (fast == &transform) {
                return true;
            }
        }
        slow = slow->getParent();
        if (slow == fast) {
            return false;
        }
    }
}

// How deep the walks down the children (notification, cache invalidation, searches) go on this thread.
thread_local int32_t g_transformChildWalkDepth = 0;
// Bumped by every change of a hierarchy's shape or of a transform's listening. Atomic only because a load
// may fill a transform's children off the main thread; the count is relaxed, as nothing orders by it.
std::atomic<uint64_t> g_transformHierarchyGeneration{0};
// Counts the times the memos of getLocalToWorldMatrix were dropped for writes without notice (main thread).
uint64_t g_transformMemoEpoch = 1;

// One level of a walk down the children. A level past kTransformMaxHierarchyDepth is refused with an error:
// the walk stops there instead of running the stack out on a hierarchy that loops.
class TransformChildWalkLevel {
public:
    // The test sees the number of levels already open, because the member is initialised before
    // the body adds this one. Walks of different kinds share the count, so a walk started by a
    // message handler inside another walk counts on from there.
    explicit TransformChildWalkLevel(const Transform& transform)
        : allowed(g_transformChildWalkDepth < kTransformMaxHierarchyDepth) {
        // Counted even when the level is refused, since the destructor takes one off in either
        // case.
        ++g_transformChildWalkDepth;
        if (!allowed) {
            VIREO_REPORT_DETAIL(
                "A transform hierarchy is deeper than the walks allow (it may loop); the walk stops "
                "there",
                transform.getName(), kDiagnosticError, transform.getInstanceId());
        }
    }
    ~TransformChildWalkLevel() { --g_transformChildWalkDepth; }
    TransformChildWalkLevel(const TransformChildWalkLevel&) = delete;
    TransformChildWalkLevel& operator=(const TransformChildWalkLevel&) = delete;

    const bool allowed;
};

// The stamp the memos of getLocalToWorldMatrix must carry to stand: it moves on with every change of a
// transform and every change of a hierarchy's shape (both counts only grow, so their sum does), never 0.
uint64_t transformMemoStamp() {
    // The flag is lowered before the sum is formed, so many writes between two queries cost one
    // step of the epoch. A write after this call raises it again and makes the next stamp differ.
    if (g_transformWrittenWithoutNotice.load(std::memory_order_relaxed)) {
        g_transformWrittenWithoutNotice.store(false, std::memory_order_relaxed);
        ++g_transformMemoEpoch;
    }
    // The epoch starts at 1, which keeps the sum above the 0 that a new memo carries; a memo that
    // was never filled cannot pass as current.
    return g_transformMemoEpoch + g_transformHierarchyGeneration.load(std::memory_order_relaxed);
}

// Wraps a transform as a link that is already resolved; null gives an empty link.
LazyObjectReference transformLinkTo(Transform* t) {
    LazyObjectReference link;
    link.setObject(t);
    return link;
}

} // namespace

// The memo of one transform's uncached product.
struct TransformMemo {
    // Valid only while stamp equals transformMemoStamp(). The memory is created on the first query
    // and reused for later fills.
    Matrix4x4 product;
    uint64_t stamp = 0;
};

// ---- life -----------------------------------------------------------------------------------------------

Transform::Transform(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), localPosition{0.0f, 0.0f, 0.0f}, localScale{0.0f, 0.0f, 0.0f},
      children(kMemLabelTransformChildren) {
    // The scale stays 0 after construction; reset gives the usable default of 1, and a read gives
    // the stored scale. A transform that went through neither collapses its points.
    localRotation = kQuaternionIdentity;
}

Transform::~Transform() {
    if (memo != nullptr) {
        // Must use the same label as the allocation in getLocalToWorldMatrix.
        VIREO_DELETE(memo, getMemoryLabel());
    }
}

void Transform::reset() {
    Component::reset();
    localRotation = kQuaternionIdentity;
    localPosition = {0.0f, 0.0f, 0.0f};
    localScale = {1.0f, 1.0f, 1.0f};
    // The kind has to follow the new scale before the message goes out, as handlers may build
    // matrices that branch on it.
    updateScaleKind();
    cacheValid = 0;
    changedSinceReset = 1;
    // Without an owner nothing is sent, so the memos would not hear of it.
    noteTransformWrittenWithoutNotice();
    if (getEntity() != nullptr) {
        sendTransformChanged(kTransformChangedLocalValues);
    }
}

void Transform::awake(int32_t mode) {
    // The owner must be resolved before anything is sent, because the messages below go through
    // it.
    resolveEntityReference();
    invalidateCachesRecursive();
    // With the flag set no change message goes out, and the scale kind stays as the read left it.
    if ((mode & kAwakeLoadedOnMainThread) == 0) {
        updateScaleKind();
        sendTransformChanged(kTransformChangedByAwake | kTransformChangedLocalValues);
    }
}

void Transform::checkConsistencyAfterLoad() {
    // The links were just read, so memos and other users of the generation must not rely on the
    // old shape.
    noteTransformHierarchyChanged();
    validateOwnerLink();

    float* rotation[] = {&localRotation.x, &localRotation.y, &localRotation.z, &localRotation.w};
    float* position[] = {&localPosition.x, &localPosition.y, &localPosition.z};
    float* scale[] = {&localScale.x, &localScale.y, &localScale.z};
    // Repair comes before normalising: (NaN, 0, 0, 1) becomes (0, 0, 0, 1) and keeps its sound
    // parts. Normalised first, the NaN would reach the length and the report would have nothing
    // left to show.
    transformRepairStoredField("rotation", rotation, 4, getName(), getInstanceId());
    transformRepairStoredField("position", position, 3, getName(), getInstanceId());
    const bool scaleRepaired = transformRepairStoredField("scale", scale, 3, getName(), getInstanceId());
    localRotation = transformNormalizeSafe(localRotation);
    if (scaleRepaired) {
        // The kind the read computed came from the non-finite scale.
        updateScaleKind();
    }
    noteTransformWrittenWithoutNotice();

    // Has to come before the parent is used below, since the walks up the parents (world queries,
    // getDepth, getRoot) do not end on a loop.
    refuseParentLoop();
    if (Transform* up = getParent()) {
        // The parent link decides: a parent that does not list this transform gets it appended, so
        // that walks down reach it. The slot equals the list size when nothing was found.
        if (up->findChildSlot(this) == up->children.size()) {
            up->children.pushBack(transformLinkTo(this));
        }
    }

    // The index moves on only past an entry that is kept; after an erase the next entry has
    // already slid into the same slot.
    size_t i = 0;
    while (i < children.size()) {
        Transform* child = getChild(i);
        if (child == nullptr) {
            transformReport("Transform lists a child that does not exist; the entry is removed", getName(),
                            getInstanceId());
            children.erase(i);
            continue;
        }
        // The list entry yields to the child's own parent link. Otherwise a child could be walked,
        // and notified, from two parents.
        if (child->getParent() != this) {
            transformReport("Transform lists a child whose parent is another transform; the entry is removed",
                            child->getName(), child->getInstanceId());
            children.erase(i);
            continue;
        }
        bool duplicated = false;
        size_t j = i + 1;
        // Keeps the first occurrence and with it the sibling order: [A, B, A] becomes [A, B]. The
        // inner index stands still after an erase for the same reason as the outer one.
        while (j < children.size()) {
            if (getChild(j) == child) {
                children.erase(j);
                duplicated = true;
            } else {
                ++j;
            }
        }
        if (duplicated) {
            transformReport("Transform lists a child more than once; the duplicates are removed",
                            child->getName(), child->getInstanceId());
        }
        ++i;
    }
}

void Transform::refuseParentLoop() {
    if (!transformIsOwnAncestor(*this)) {
        return;
    }
    transformReport("Transform is its own parent or ancestor; it is detached and becomes a root", getName(),
                    getInstanceId());
    // Clearing this one link opens the loop. An entry for this transform in the former parent's
    // list no longer matches and is dropped when that parent's own list is checked.
    parent.setObject(nullptr);
    noteTransformHierarchyChanged();
}

// Tells the entity whether this transform wants change notices: only when some receiver for the
// message exists. The answer comes back, combined, through onEntityFlagsChanged.
uint32_t Transform::getEntityFlags() const {
    Entity* entity = getEntity();
    return entity != nullptr && entity->hasMessageReceiver(kTransformChangedMessage)
               ? kEntityFlagReceivesTransformChanges
               : 0;
}

void Transform::onEntityFlagsChanged(uint32_t combinedFlags) {
    // The flag is kept in one byte, so its bit has to lie in the low eight bits; a higher one
    // would be cut off and no owner would ever listen.
    ownerListensForChanges = static_cast<uint8_t>(combinedFlags & kEntityFlagReceivesTransformChanges);
    noteTransformHierarchyChanged();
}

// ---- local state ----------------------------------------------------------------------------------------

void Transform::setLocalPosition(const Vector3& position) {
    localPosition = position;
    sendTransformChanged(kTransformChangedPosition);
}

void Transform::setLocalRotation(const Quaternion& rotation) {
    // A rotation too short to normalise is stored as the identity, so one bad argument does not
    // spoil every world query below this transform.
    localRotation = transformNormalizeSafe(rotation);
    sendTransformChanged(kTransformChangedRotation);
}

void Transform::setLocalScale(const Vector3& scale) {
    localScale = scale;
    // Goes before the notification, so that a handler asking for a matrix finds scale and kind in
    // step.
    updateScaleKind();
    sendTransformChanged(kTransformChangedLocalValues);
}

void Transform::setLocalPositionRotationScale(const Vector3& position, const Quaternion& rotation,
                                              const Vector3& scale) {
    localPosition = position;
    localRotation = transformNormalizeSafe(rotation);
    localScale = scale;
    updateScaleKind();
    // One notification covers all three values; three single setters would walk the subtree three
    // times and show handlers half-set states.
    sendTransformChanged(kTransformChangedLocalValues);
}

Vector3 Transform::getLocalAnglesDegrees() const {
    Vector3 euler;
    // Normalises a copy because the deferred and the unnormalized setters may have stored a
    // rotation that is not of length 1. The stored value is left alone.
    quaternionToEuler(euler, transformNormalizeSafe(localRotation));
    return euler * kTransformRadiansToDegrees;
}

void Transform::setLocalAnglesDegrees(const Vector3& degrees) {
    Quaternion q;
    eulerToQuaternion(q, degrees * kTransformDegreesToRadians);
    localRotation = transformNormalizeSafe(q);
    sendTransformChanged(kTransformChangedRotation);
}

// Stores the value now and leaves the notification to flushPendingChanges or to the next
// sendTransformChanged. Until then getLocalToWorldMatrix sees the new position, while the cached
// matrix still shows the old one, as cacheValid is not cleared here.
void Transform::setLocalPositionDeferred(const Vector3& position) {
    // Both sides are squared, which saves a root. The comparison is with the stored value, so a
    // NaN position fails it and is stored.
    if (transformSquaredDistance(position, localPosition) <
        kTransformDeferredEpsilon * kTransformDeferredEpsilon) {
        return;
    }
    localPosition = position;
    pendingChanges |= kTransformChangedPosition;
    noteTransformWrittenWithoutNotice();
}

void Transform::setLocalRotationDeferred(const Quaternion& rotation) {
    const float limit = kTransformDeferredEpsilon * kTransformDeferredEpsilon;
    const Quaternion& old = localRotation;
    const Quaternion difference = {rotation.x - old.x, rotation.y - old.y, rotation.z - old.z,
                                   rotation.w - old.w};
    const Quaternion sum = {rotation.x + old.x, rotation.y + old.y, rotation.z + old.z, rotation.w + old.w};
    // q and -q are the same rotation.
    if (dotQuaternion(difference, difference) < limit || dotQuaternion(sum, sum) < limit) {
        return;
    }
    // Stored without normalising, unlike in setLocalRotation; the caller has to pass a unit
    // quaternion.
    localRotation = rotation;
    pendingChanges |= kTransformChangedRotation;
    // Below a mirror a rotation is announced as a scale change too. The kind tested is the one of
    // the last cache fill and covers the whole chain, not just this level.
    if ((cachedScaleKind & kTransformScaleMirrored) != 0) {
        pendingChanges |= kTransformChangedScale;
    }
    noteTransformWrittenWithoutNotice();
}

void Transform::setLocalScaleDeferred(const Vector3& scale) {
    if (transformSquaredDistance(scale, localScale) < kTransformDeferredEpsilon * kTransformDeferredEpsilon) {
        return;
    }
    localScale = scale;
    pendingChanges |= kTransformChangedScale;
    updateScaleKind();
    noteTransformWrittenWithoutNotice();
}

// Finds the topmost transforms with pending changes and sends from there, so that a subtree is not
// notified once for each change inside it.
void Transform::flushPendingChanges() {
    const TransformChildWalkLevel level(*this);
    if (!level.allowed) {
        return;
    }
    if (pendingChanges != 0) {
        sendTransformChanged(pendingChanges);
        // No need to go further down: the call above visits the descendants and merges the pending
        // flags of each into its own notification.
        return;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        if (Transform* child = getChild(i)) {
            child->flushPendingChanges();
        }
    }
}

void Transform::updateScaleKind() {
    const float x = localScale.x;
    const float y = localScale.y;
    const float z = localScale.z;
    // Sorts the scale for the matrix builders: (1, 1, 1) is unit, (2, 2, 2) uniform, (1, 2, 1)
    // non-uniform, (-1, 1, 1) mirrored non-uniform. The sign of the product tells the mirror,
    // since two negative components amount to a rotation.
    const float e = kTransformScaleKindEpsilon;
    // Written so that NaN counts as different.
    if (!(std::fabs(x - y) < e) || !(std::fabs(y - z) <= e)) {
        scaleKind = x * y * z > 0.0f ? kTransformScaleNonUniform : kTransformScaleMirroredNonUniform;
    } else if (!(std::fabs(x - 1.0f) <= e)) {
        // A negative uniform scale such as (-1, -1, -1) also mirrors, and it is filed under the
        // mirrored non-uniform kind rather than under uniform.
        scaleKind = x < 0.0f ? kTransformScaleMirroredNonUniform : kTransformScaleUniform;
    } else {
        scaleKind = kTransformScaleUnit;
    }
}

// ---- world queries --------------------------------------------------------------------------------------

Vector3 Transform::getWorldPosition() {
    Vector3 p = localPosition;
    // The own scale plays no part, as it acts on points inside this transform and not on its
    // origin. With the local position (1, 0, 0) below a parent at (10, 0, 0) with scale 2 and no
    // rotation, the result is (12, 0, 0).
    for (Transform* a = getParent(); a != nullptr; a = a->getParent()) {
        p = a->localPosition + transformRotate(a->localRotation, transformScaleBy(p, a->localScale));
    }
    return p;
}

Quaternion Transform::getWorldRotation() {
    Quaternion r = localRotation;
    for (Transform* a = getParent(); a != nullptr; a = a->getParent()) {
        // The parent's rotation goes on the left because it acts last. The output is also an
        // operand, so quaternionMultiply has to finish reading before it writes. Scales are
        // ignored, even mirroring ones.
        quaternionMultiply(r, a->localRotation, r);
    }
    return r;
}

void Transform::getWorldPositionAndRotation(Vector3& position, Quaternion& rotation) {
    (void)getWorldPositionRotationAndKind(position, rotation);
}

// Gathers in one walk what getWorldPosition and getWorldRotation compute in two, and folds the
// scale kinds along the way.
uint8_t Transform::getWorldPositionRotationAndKind(Vector3& position, Quaternion& rotation) {
    Vector3 p = localPosition;
    Quaternion r = localRotation;
    uint8_t kind = scaleKind;
    for (Transform* a = getParent(); a != nullptr; a = a->getParent()) {
        p = a->localPosition + transformRotate(a->localRotation, transformScaleBy(p, a->localScale));
        quaternionMultiply(r, a->localRotation, r);
        kind = transformFoldKind(kind, a->scaleKind);
    }
    position = p;
    rotation = r;
    return transformFinishKind(kind);
}

uint8_t Transform::getCombinedScaleKind(uint8_t kind) {
    // The caller's kind seeds the scale bits, but its mirror bit is dropped, so the parity counts
    // this chain alone. The result is not passed through transformFinishKind: uniform and
    // non-uniform may both be set.
    uint8_t k = static_cast<uint8_t>(kind & ~kTransformScaleMirrored);
    for (Transform* t = this; t != nullptr; t = t->getParent()) {
        k = transformFoldKind(k, t->scaleKind);
    }
    return k;
}

Vector3 Transform::transformPointFrom(const Vector3& point) {
    Vector3 p = point;
    // Starts at this transform, not at its parent as getWorldPosition does, so the own scale,
    // rotation and position apply to the point.
    for (Transform* t = this; t != nullptr; t = t->getParent()) {
        p = t->localPosition + transformRotate(t->localRotation, transformScaleBy(p, t->localScale));
    }
    return p;
}

Vector3 Transform::worldToLocalPoint(const Vector3& point) {
    Transform* up = getParent();
    // Recurses to the root first, because the outermost level was applied last and has to be
    // undone first. Each level then subtracts the position, turns back and divides by the scale.
    // The world point (12, 0, 0) below a parent at (10, 0, 0) with scale 2 becomes (1, 0, 0) in
    // the parent's space.
    Vector3 p = up != nullptr ? up->worldToLocalPoint(point) : point;
    p = transformRotate(conjugateQuaternion(localRotation), p - localPosition);
    if (scaleKind != kTransformScaleUnit) {
        // An axis scaled to 0 has no inverse; the safe reciprocal gives 0 there, so the point
        // lands on the origin of that axis.
        p = transformScaleBy(p, transformSafeReciprocal(localScale));
    }
    return p;
}

Vector3 Transform::localToWorldVector(const Vector3& vector) {
    Vector3 v = vector;
    for (Transform* t = this; t != nullptr; t = t->getParent()) {
        // The same walk as for a point but without the positions: a vector is a difference, in
        // which they cancel. Its length changes with the scales.
        v = transformRotate(t->localRotation, transformScaleBy(v, t->localScale));
    }
    return v;
}

Vector3 Transform::worldToLocalVector(const Vector3& vector) {
    Transform* up = getParent();
    // Undoes the levels from the root down, in the order of worldToLocalPoint, with no position to
    // subtract.
    Vector3 v = up != nullptr ? up->worldToLocalVector(vector) : vector;
    v = transformRotate(conjugateQuaternion(localRotation), v);
    if (scaleKind != kTransformScaleUnit) {
        v = transformScaleBy(v, transformSafeReciprocal(localScale));
    }
    return v;
}

Vector3 Transform::transformDirection(const Vector3& direction) {
    // Applies the rotations alone, so with unit rotations the length survives whatever the scales
    // are. Use localToWorldVector where the scales should count.
    return transformRotate(getWorldRotation(), direction);
}

Vector3 Transform::inverseTransformDirection(const Vector3& direction) {
    return transformRotate(conjugateQuaternion(getWorldRotation()), direction);
}

ColumnMatrix3x3 Transform::getWorldRotationScaleMatrix() {
    // Built from the local values on each call, without cache or memo, so it is right in the
    // middle of a change, as setParent and setWorldRotationScale need it.
    ColumnMatrix3x3 result = transformRotationScale(localRotation, localScale);
    for (Transform* a = getParent(); a != nullptr; a = a->getParent()) {
        ColumnMatrix3x3 level = transformRotationScale(a->localRotation, a->localScale);
        // The parent's matrix stands on the left, so the child's rotation and scale act on a
        // vector first.
        level.multiplyInPlace(result);
        result = level;
    }
    return result;
}

ColumnMatrix3x3 Transform::getWorldScaleAndShear() {
    ColumnMatrix3x3 result;
    // Takes the world rotation off the left of the world matrix; what remains is the scale. It is
    // diagonal unless a level is turned below a non-uniform scale, which adds shear beside the
    // diagonal.
    quaternionToMatrix3x3(conjugateQuaternion(getWorldRotation()), result);
    result.multiplyInPlace(getWorldRotationScaleMatrix());
    return result;
}

Vector3 Transform::getApproximateWorldScale() {
    const ColumnMatrix3x3 m = getWorldScaleAndShear();
    // Keeps the diagonal and drops the shear. For a child turned by 45 degrees about z below a
    // parent with scale (2, 1, 1) the diagonal reads (1.5, 1.5, 1) and the -0.5 beside it is lost.
    return {m.at(0, 0), m.at(1, 1), m.at(2, 2)};
}

Matrix4x4 Transform::getFullWorldToLocalMatrix() {
    Matrix4x4 result;
    transformInverseLocal(*this, result);
    for (Transform* a = getParent(); a != nullptr; a = a->getParent()) {
        Matrix4x4 level;
        transformInverseLocal(*a, level);
        Matrix4x4 product;
        // Each further inverse goes on the right, since undoing a chain reverses it: the root's
        // inverse must meet the world point first. Unlike getWorldToLocalMatrix this includes the
        // scales.
        transformMultiply(result, level, product);
        result = product;
    }
    return result;
}

void Transform::buildLocalMatrix(Matrix4x4& out) const {
    // Trusts scaleKind, so whoever writes localScale has to call updateScaleKind before a matrix
    // is built.
    if (scaleKind == kTransformScaleUnit) {
        out.setTranslationRotation(localPosition, localRotation);
    } else {
        out.setTranslationRotationScale(localPosition, localRotation, localScale);
    }
}

Matrix4x4 Transform::getLocalToWorldMatrixCached() {
    Matrix4x4 m;
    (void)computeLocalToWorldCached(m);
    return m;
}

uint8_t Transform::computeLocalToWorldCached(Matrix4x4& out) {
    // A valid cache is returned without a look at the ancestors. That works only because a change
    // clears the caches of the whole subtree, not just its own.
    if (cacheValid != 0) {
        out = cachedLocalToWorld;
        return cachedScaleKind;
    }
    // This transform and every ancestor above it whose cache is invalid, nearest first: the nearest levels
    // in a fixed list, any deeper ones in the thread's list (kept between walks, so that a deep chain asked
    // leaf first is filled in one pass rather than walked again from each level).
    Transform* near[kTransformCachedWalkAncestors + 1];
    int count = 0;
    near[count++] = this;
    Transform* stop = getParent();
    // Ends at the first ancestor with a valid cache, or at null above the root. With 40 invalid
    // levels the fixed list takes this transform and 30 ancestors, and the remaining 9 go to the
    // list below.
    while (stop != nullptr && stop->cacheValid == 0 && count < kTransformCachedWalkAncestors + 1) {
        near[count++] = stop;
        stop = stop->getParent();
    }
    if (stop != nullptr && stop->cacheValid == 0) {
        thread_local std::vector<Transform*> far;
        far.clear();
        while (stop != nullptr && stop->cacheValid == 0) {
            far.push_back(stop);
            stop = stop->getParent();
        }
        // The farthest ancestor is filled first, as every fill reads the cache of the level above
        // it.
        for (auto it = far.rbegin(); it != far.rend(); ++it) {
            (*it)->fillCacheFromParent(stop);
            stop = *it;
        }
    }
    // Downwards, each level from its parent's fresh cache.
    for (int i = count - 1; i >= 0; --i) {
        near[i]->fillCacheFromParent(stop);
        stop = near[i];
    }
    out = cachedLocalToWorld;
    return cachedScaleKind;
}

// The parent's cache must be valid on entry; null stands for a root, whose local matrix is its
// world matrix.
void Transform::fillCacheFromParent(const Transform* up) {
    Matrix4x4 local;
    buildLocalMatrix(local);
    if (up != nullptr) {
        transformMultiply(up->cachedLocalToWorld, local, cachedLocalToWorld);
        // The parent's kind already holds the mirror parity of its own chain.
        cachedScaleKind = transformFinishKind(transformFoldKind(up->cachedScaleKind, scaleKind));
    } else {
        cachedLocalToWorld = local;
        cachedScaleKind = transformFinishKind(scaleKind);
    }
    // Set last, when matrix and kind are both in place.
    cacheValid = 1;
}

Matrix4x4 Transform::getLocalToWorldMatrix() {
    // The stamp is read once and compared for each level, so the whole chain is judged against the
    // same state of the world.
    uint64_t stamp = transformMemoStamp();
    if (memo != nullptr && memo->stamp == stamp) {
        return memo->product;
    }
    // The thread's list of the levels to fill, borrowed for the call (a resolution on the way that asks
    // again gets a list of its own).
    thread_local std::vector<Transform*> t_levels;
    std::vector<Transform*> levels;
    levels.swap(t_levels);
    Transform* above = nullptr;
    // Resolving a parent link may load objects and change hierarchies: the walk up is made again until
    // none did, which the second pass always reaches (every link it follows is resolved by then).
    for (bool settled = false; !settled;) {
        levels.clear();
        above = nullptr;
        // Stops at the first ancestor whose memo still stands; above is then that ancestor, or
        // null when the walk passed the root.
        for (Transform* t = this; t != nullptr && (t->memo == nullptr || t->memo->stamp != stamp);
             t = above) {
            levels.push_back(t);
            above = t->getParent();
        }
        // A different stamp means that something changed during the walk, so memos accepted with
        // the old stamp no longer count and the list is collected again.
        const uint64_t now = transformMemoStamp();
        settled = now == stamp;
        stamp = now;
    }
    // Downwards from the highest level without a standing memo, each from its parent's product.
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        Transform& t = **it;
        if (t.memo == nullptr) {
            t.memo = VIREO_NEW(TransformMemo, t.getMemoryLabel());
        }
        if (above != nullptr) {
            Matrix4x4 local;
            t.buildLocalMatrix(local);
            transformMultiply(above->memo->product, local, t.memo->product);
        } else {
            t.buildLocalMatrix(t.memo->product);
        }
        // Stamped after the product is complete, so that the level below can build on it in the
        // next round.
        t.memo->stamp = stamp;
        above = &t;
    }
    levels.clear();
    // Hands the memory back to the thread for the next call. It is emptied first, so that no
    // transform pointers stay behind in it.
    t_levels.swap(levels);
    return memo->product;
}

Matrix4x4 Transform::getWorldToLocalMatrix() {
    Vector3 position;
    Quaternion rotation;
    // Undoes position and rotation only. A transform scaled by 2 gets the same matrix as an
    // unscaled one; getFullWorldToLocalMatrix also divides by the scales.
    getWorldPositionAndRotation(position, rotation);
    Matrix4x4 m;
    m.setInverseTranslationRotation(position, rotation);
    return m;
}

Matrix4x4 Transform::getRigidLocalToWorldMatrix() {
    Vector3 position;
    Quaternion rotation;
    getWorldPositionAndRotation(position, rotation);
    Matrix4x4 m;
    m.setTranslationRotation(position, rotation);
    return m;
}

// Splits the world matrix into a main part and a residual that holds what a rigid matrix cannot.
// Without a non-uniform level the main part is the whole product, the residual the identity, and
// uniformScale the product of the level scales: 2 below 3 gives 6.
uint8_t Transform::splitWorldMatrix(Matrix4x4& main, Matrix4x4& residual, float& uniformScale) {
    Matrix4x4 product;
    buildLocalMatrix(product);
    uint8_t kind = scaleKind;
    float scale = localScale.x;
    for (Transform* a = getParent(); a != nullptr; a = a->getParent()) {
        Matrix4x4 level;
        a->buildLocalMatrix(level);
        Matrix4x4 next;
        transformMultiply(level, product, next);
        product = next;
        kind = transformFoldKind(kind, a->scaleKind);
        // The x component can stand for the whole scale, because the value is used only when no
        // level is non-uniform.
        scale *= a->localScale.x;
    }
    kind = transformFinishKind(kind);
    if ((kind & kTransformScaleNonUniform) == 0) {
        main = product;
        residual.setIdentity();
        uniformScale = scale;
        return kind;
    }
    const Matrix4x4 inverseRigid = getWorldToLocalMatrix();
    // With the rigid part divided off on the left, main times residual gives the product back.
    transformMultiply(inverseRigid, product, residual);
    // The product and the rigid matrix have the same world position, so the translation left here
    // is rounding noise.
    transformClearTranslation(residual);
    main = getRigidLocalToWorldMatrix();
    uniformScale = 1.0f;
    return kind;
}

uint8_t Transform::getWorldScaleResidual(Matrix4x4& out) {
    Matrix4x4 cached;
    const uint8_t kind = computeLocalToWorldCached(cached);
    // No level has a scale worth the name, so the residual would be the identity up to rounding
    // and the matrix work is spared.
    if ((kind & (kTransformScaleUniform | kTransformScaleNonUniform)) == 0) {
        out.setIdentity();
        return kind;
    }
    const Matrix4x4 inverseRigid = getWorldToLocalMatrix();
    transformMultiply(inverseRigid, cached, out);
    transformClearTranslation(out);
    return kind;
}

// ---- world setters --------------------------------------------------------------------------------------

void Transform::setWorldPosition(const Vector3& position) {
    // The local value must be in place before the notification, whose handlers may ask for world
    // values.
    setWorldPositionSilently(position);
    sendTransformChanged(kTransformChangedPosition);
}

void Transform::setWorldRotation(const Quaternion& rotation) {
    setWorldRotationSilently(rotation);
    // Dividing by the parent's rotation adds rounding, and the caller's rotation may not be of
    // unit length; normalising here keeps such errors from growing over repeated calls.
    localRotation = transformNormalizeSafe(localRotation);
    sendTransformChanged(kTransformChangedRotation);
}

// Stores the quotient as it is; the caller answers for the length of the rotation.
void Transform::setWorldRotationUnnormalized(const Quaternion& rotation) {
    setWorldRotationSilently(rotation);
    sendTransformChanged(kTransformChangedRotation);
}

void Transform::setWorldPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
    setWorldPositionAndRotationSilently(position, rotation);
    // Both changes go out in one walk of the subtree.
    sendTransformChanged(kTransformChangedPosition | kTransformChangedRotation);
}

void Transform::setWorldPositionAndRotationUnnormalized(const Vector3& position, const Quaternion& rotation) {
    setWorldPositionSilently(position);
    setWorldRotationSilently(rotation);
    sendTransformChanged(kTransformChangedPosition | kTransformChangedRotation);
}

void Transform::setWorldPositionAndRotationSilently(const Vector3& position, const Quaternion& rotation) {
    setWorldPositionSilently(position);
    setWorldRotationSilently(rotation);
    localRotation = transformNormalizeSafe(localRotation);
}

void Transform::setWorldPositionSilently(const Vector3& position) {
    Transform* up = getParent();
    // The target is carried into the parent's space, because localPosition is measured there. If
    // the parent has an axis scaled to 0, that component comes out as 0.
    localPosition = up != nullptr ? up->worldToLocalPoint(position) : position;
    // Drops the memos but leaves cacheValid alone: after a silent setter the caller has to notify
    // or invalidate before the cached matrix is read.
    noteTransformWrittenWithoutNotice();
}

void Transform::setWorldRotationSilently(const Quaternion& rotation) {
    Transform* up = getParent();
    if (up == nullptr) {
        localRotation = rotation;
    } else {
        Quaternion local;
        // Solves parent * local = rotation for local. The conjugate is the inverse as long as the
        // parent's world rotation has length 1.
        quaternionMultiply(local, conjugateQuaternion(up->getWorldRotation()), rotation);
        localRotation = local;
    }
    noteTransformWrittenWithoutNotice();
}

// Finds the local scale that brings the world rotation and scale nearest to m with the rotation
// already stored; setParent therefore sets the rotation first.
void Transform::setWorldRotationScale(const ColumnMatrix3x3& m) {
    // With the own scale at 1 the matrix below holds just the parents and the own rotation, so its
    // inverse times m leaves the wanted local scale. For a world scale of 6 under a parent of
    // scale 2, without rotation, that is 0.5 * 6 = 3.
    localScale = {1.0f, 1.0f, 1.0f};
    ColumnMatrix3x3 inverse = getWorldRotationScaleMatrix();
    inverse.invert();
    inverse.multiplyInPlace(m);
    // A transform has no room for shear, so whatever stands beside the diagonal is dropped.
    localScale = {inverse.at(0, 0), inverse.at(1, 1), inverse.at(2, 2)};
    updateScaleKind();
    noteTransformWrittenWithoutNotice();
}

void Transform::moveLocalPointTo(const Vector3& worldTarget, const Vector3& localPoint) {
    setWorldPosition(getPositionMovingLocalPointTo(worldTarget, localPoint));
}

Vector3 Transform::getPositionMovingLocalPointTo(const Vector3& worldTarget, const Vector3& localPoint) {
    // Shifts the position by the gap between the target and where the point is now. With the
    // transform at 0, the point at (1, 0, 0) and the target (5, 0, 0), the answer is (4, 0, 0).
    // Rotation and scale are not touched.
    return getWorldPosition() + (worldTarget - transformPointFrom(localPoint));
}

void Transform::rotateAboutParentAxis(const Vector3& axis, float angle) {
    // Too short an axis, or one with NaN, changes nothing and sends nothing. The limit applies to
    // the squared length, so the axis itself must be longer than about 0.001.
    if (!(sqrLengthVector3(axis) > kTransformAxisEpsilon)) {
        return;
    }
    rotateAboutUnitParentAxis(axis / lengthVector3(axis), angle);
}

void Transform::rotateAboutUnitParentAxis(const Vector3& axis, float angle) {
    const float h = angle * kTransformHalfAngleFactor;
    const float s = std::sin(h);
    const Quaternion q = {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
    Quaternion r;
    // The turn stands on the left and so acts after the local rotation, which makes the axis one
    // of the parent's space.
    quaternionMultiply(r, q, localRotation);
    localRotation = transformNormalizeSafe(r);
    sendTransformChanged(kTransformChangedRotation);
}

void Transform::rotateAboutWorldAxis(const Vector3& axis, float angle) {
    // Brings the world axis into the transform's own space; the turn then goes on the right of the
    // local rotation. This equals a turn about the world axis without rebuilding the local
    // rotation from a world one.
    const Vector3 local = transformRotate(conjugateQuaternion(getWorldRotation()), axis);
    if (!(sqrLengthVector3(local) > kTransformAxisEpsilon)) {
        return;
    }
    const Vector3 unit = local / lengthVector3(local);
    const float h = angle * kTransformHalfAngleFactor;
    const float s = std::sin(h);
    const Quaternion q = {unit.x * s, unit.y * s, unit.z * s, std::cos(h)};
    Quaternion r;
    quaternionMultiply(r, localRotation, q);
    localRotation = transformNormalizeSafe(r);
    sendTransformChanged(kTransformChangedRotation);
}

// ---- hierarchy ------------------------------------------------------------------------------------------

bool Transform::setParent(Transform* newParent, uint32_t options) {
    Entity* owner = getEntity();
    Entity* newOwner = newParent != nullptr ? newParent->getEntity() : nullptr;
    if ((owner != nullptr && owner->isBeingDestroyed()) ||
        (newOwner != nullptr && newOwner->isBeingDestroyed())) {
        return false;
    }
    Transform* oldParent = getParent();
    Entity* oldOwner = oldParent != nullptr ? oldParent->getEntity() : nullptr;
    if ((oldOwner != nullptr && oldOwner->isActivating()) ||
        (newOwner != nullptr && newOwner->isActivating())) {
        transformReport("Cannot change the parent of a transform while its old or new parent entity is being "
                        "activated or deactivated",
                        getName(), getInstanceId());
        return false;
    }
    // Starts at the new parent itself, so a transform can be hung neither below itself nor below
    // one of its descendants. This is what keeps the upward walks finite.
    for (Transform* t = newParent; t != nullptr; t = t->getParent()) {
        if (t == this) {
            return false;
        }
    }

    const bool quiet = (options & kSetParentQuiet) != 0;
    if (!quiet) {
        sendParentChanging();
    }

    // Taken while the old links still stand, since all three depend on the old ancestors, and
    // after the message above, whose handlers may have moved the transform.
    const Vector3 worldPosition = getWorldPosition();
    const Quaternion worldRotation = getWorldRotation();
    const ColumnMatrix3x3 worldRotationScale = getWorldRotationScaleMatrix();
    const bool uiTransform = getClassId() == kUiAnchoredRectClassId;
    if (uiTransform) {
        onBeforeReparent(worldPosition);
    }

    // The messages above may have moved the transform already: unlink from where it is now.
    oldParent = getParent();
    if (oldParent != nullptr) {
        oldParent->removeChild(this);
    }
    if (newParent != nullptr) {
        newParent->children.pushBack(transformLinkTo(this));
    }
    // List and link change together, before anything is sent, so handlers find both sides of the
    // hierarchy in agreement.
    parent.setObject(newParent);
    noteTransformHierarchyChanged();

    if (!quiet) {
        // Reached only without kSetParentQuiet; a quiet change keeps the local values, and the
        // world place follows the new parent.
        if ((options & kSetParentKeepWorldPlace) != 0) {
            setWorldPositionAndRotationSilently(worldPosition, worldRotation);
            // Needs the new local rotation from the line above, because the scale is solved for in
            // that rotation.
            setWorldRotationScale(worldRotationScale);
            if (uiTransform) {
                onAfterReparent();
            }
            sendTransformChanged(kTransformChangedParent);
        } else {
            // With the local values kept, the world place usually jumps, so listeners are told
            // that the values changed as well as the parent.
            sendTransformChanged(kTransformChangedParent | kTransformChangedLocalValues);
        }
        if (oldParent != nullptr) {
            transformSendEmpty(oldParent, kTransformChildrenChangedMessage);
        }
        if (newParent != nullptr) {
            transformSendEmpty(newParent, kTransformChildrenChangedMessage);
        }
    }
    // The quiet path has sent nothing, so the caches of the subtree would still hold matrices
    // under the old parent.
    invalidateCachesRecursive();
    return true;
}

void Transform::detachFromParent(bool notify) {
    Transform* up = getParent();
    if (up == nullptr) {
        return;
    }
    // Without an owner the change stays silent even when notify is set.
    const bool announce = notify && getEntity() != nullptr;
    if (announce) {
        sendParentChanging();
    }
    const size_t count = up->children.size();
    // Looks at the last entry before searching; taking children off from the back then costs no
    // search and moves no entries.
    if (count != 0 && up->getChild(count - 1) == this) {
        up->children.popBack();
    } else {
        up->removeChild(this);
    }
    noteTransformHierarchyChanged();
    if (announce) {
        sendTransformChanged(kTransformChangedParent);
        transformSendEmpty(up, kTransformChildrenChangedMessage);
    }
}

void Transform::moveToFirstSibling() {
    Transform* up = getParent();
    if (up == nullptr || up->children.size() < 2) {
        return;
    }
    const size_t index = up->findChildSlot(this);
    // Index 0 is already first, and an index equal to the list size means that the parent does not
    // list this transform. Neither case sends a message.
    if (index == 0 || index >= up->children.size()) {
        return;
    }
    up->children.erase(index);
    up->children.insert(0, transformLinkTo(this));
    noteTransformHierarchyChanged();
    sendTransformChanged(kTransformChangedSiblingOrder);
}

void Transform::moveToLastSibling() {
    Transform* up = getParent();
    if (up == nullptr || up->children.size() < 2) {
        return;
    }
    const size_t index = up->findChildSlot(this);
    // One test covers two cases: already last, and not listed, where the index is the list size
    // itself.
    if (index + 1 >= up->children.size()) {
        return;
    }
    up->children.erase(index);
    up->children.pushBack(transformLinkTo(this));
    noteTransformHierarchyChanged();
    sendTransformChanged(kTransformChangedSiblingOrder);
}

void Transform::setChildPosition(int32_t index) {
    Transform* up = getParent();
    // Signed, so that count - 1 is -1 for a root instead of a huge number; a root with a positive
    // index ends in moveToLastSibling, which returns at once.
    const int64_t count = up != nullptr ? static_cast<int64_t>(up->children.size()) : 0;
    if (index <= 0) {
        moveToFirstSibling();
    } else if (index < count - 1) {
        const size_t current = up->findChildSlot(this);
        if (current >= up->children.size()) {
            return;
        }
        up->children.erase(current);
        // The index is the final position, counted after the removal: A moved to 2 in [A, B, C, D]
        // gives [B, C, D] and then [B, C, A, D].
        up->children.insert(static_cast<size_t>(index), transformLinkTo(this));
        noteTransformHierarchyChanged();
        sendTransformChanged(kTransformChangedSiblingOrder);
    } else {
        moveToLastSibling();
    }
}

int32_t Transform::getChildPosition() {
    Transform* up = getParent();
    if (up == nullptr) {
        return 0;
    }
    // Gives the number of children when the parent does not list this transform; compare with the
    // count before using it as an index.
    return static_cast<int32_t>(up->findChildSlot(this));
}

Transform* Transform::getParent() {
    // A root's link is empty: every world query and setter of a root asks this, so no look-up.
    if (parent.isNull()) {
        return nullptr;
    }
    return resolveStored<Transform>(parent, this, kTransformParentFieldName);
}

Transform* Transform::getRoot() {
    Transform* t = this;
    while (Transform* up = t->getParent()) {
        t = up;
    }
    return t;
}

// A root has depth 0, its children depth 1.
int32_t Transform::getDepth() {
    int32_t depth = 0;
    for (Transform* up = getParent(); up != nullptr; up = up->getParent()) {
        ++depth;
    }
    return depth;
}

bool Transform::isDescendantOf(Transform* other) {
    if (other == nullptr) {
        return false;
    }
    // Starts at this transform, so it counts as its own descendant.
    for (Transform* t = this; t != nullptr; t = t->getParent()) {
        if (t == other) {
            return true;
        }
    }
    return false;
}

uint64_t getTransformHierarchyGeneration() {
    return g_transformHierarchyGeneration.load(std::memory_order_relaxed);
}

void noteTransformHierarchyChanged() {
    g_transformHierarchyGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Reads a child without resolving its link, so nothing is loaded or changed. A null result with
// resolved false means that getChild may still find something there, for example a derived class.
Transform* Transform::getResolvedChild(size_t index, bool& resolved) const {
    resolved = false;
    if (index >= children.size()) {
        return nullptr;
    }
    const uintptr_t word = children[index].getWord();
    // An even word above 1 is the address of an object; an odd one is an instance id not yet
    // resolved, and 0 is an empty link.
    if (word > 1 && (word & 1u) == 0) {
        const Object* object = reinterpret_cast<const Object*>(word);
        if (object->getClassIdBits() == kClassId) {
            resolved = true;
            return static_cast<Transform*>(const_cast<Object*>(object));
        }
    }
    return nullptr;
}

Transform* Transform::getChild(size_t index) {
    if (index >= children.size()) {
        return nullptr;
    }
    LazyObjectReference& link = children[index];
    // The walks read every child of a hierarchy each time it changes: a link already resolved to an object
    // whose class word says exactly this class is that transform, with no look-up and no call. Every other
    // link (unresolved, null, a derived class or a wrong one) takes the checked resolution.
    const uintptr_t word = link.getWord();
    if (word > 1 && (word & 1u) == 0) {
        const Object* object = reinterpret_cast<const Object*>(word);
        if (object->getClassIdBits() == kClassId) {
            return static_cast<Transform*>(const_cast<Object*>(object));
        }
    }
    return resolveStored<Transform>(link, this, kTransformChildrenFieldName);
}

size_t Transform::findChildSlot(const Transform* child) {
    for (size_t i = 0; i < children.size(); ++i) {
        if (resolveStored<Transform>(children[i], this, kTransformChildrenFieldName) == child) {
            return i;
        }
    }
    // The size stands for "not listed"; callers have to test for it before they erase.
    return children.size();
}

// Changes the list only. The child's own parent link is for the caller to set, as setParent does
// right after.
void Transform::removeChild(const Transform* child) {
    const size_t index = findChildSlot(child);
    if (index < children.size()) {
        children.erase(index);
        noteTransformHierarchyChanged();
    }
}

Transform* Transform::findByPath(const char* path) {
    return findByPath(path, path != nullptr ? std::strlen(path) : 0);
}

// Takes one name off the path and hands the rest to the transform it leads to, one nested call for
// each name. "../b/c" goes to the parent, then to its child b, then to c. An empty path means this
// transform.
Transform* Transform::findByPath(const char* path, size_t length) {
    if (g_transformPathSearchDepth >= kTransformPathSearchDepthLimit) {
        return nullptr;
    }
    // Every path from here on has to reach the matching decrement, hence the single exit; an early
    // return would use up the limit for good. The count is a plain int, so two threads must not
    // search at once.
    ++g_transformPathSearchDepth;
    Transform* result = nullptr;
    if (length == 0) {
        result = this;
    } else if (path[0] == '/') {
        result = findTransformByPathGlobally(path, length);
    } else {
        const TransformPathSplit split = transformSplitPath(path, length);
        if (split.nameLength == 2 && path[0] == '.' && path[1] == '.') {
            Transform* up = getParent();
            result = up != nullptr && split.hasRest ? up->findByPath(split.rest, split.restLength) : up;
        } else {
            for (size_t i = 0; i < children.size() && result == nullptr; ++i) {
                Transform* child = getChild(i);
                if (child == nullptr || !transformNameEquals(child->getName(), path, split.nameLength)) {
                    continue;
                }
                // A failed search below one match goes on with the next child of the same name.
                result = split.hasRest ? child->findByPath(split.rest, split.restLength) : child;
            }
        }
    }
    --g_transformPathSearchDepth;
    return result;
}

Transform* findTransformByPathGlobally(const char* path) {
    return findTransformByPathGlobally(path, path != nullptr ? std::strlen(path) : 0);
}

Transform* findTransformByPathGlobally(const char* path, size_t length) {
    // A leading slash demands that the first name belongs to a transform without a parent; without
    // it, any listed entity of that name can be the start.
    const bool rooted = length > 0 && path[0] == '/';
    if (rooted) {
        ++path;
        --length;
    }
    EntityLists* lists = getEntityLists();
    if (length == 0 || lists == nullptr) {
        return nullptr;
    }
    const TransformPathSplit split = transformSplitPath(path, length);
    for (ListNode* head : {&lists->tagged, &lists->untagged}) {
        // From the back: the entity that became active first is met first.
        for (ListNode* node = head->previous; node != nullptr && node != head; node = node->previous) {
            Entity* entity = Entity::fromListNode(node);
            if (entity == nullptr || !transformNameEquals(entity->getName(), path, split.nameLength)) {
                continue;
            }
            Transform* transform = static_cast<Transform*>(entity->getTransform());
            if (transform == nullptr || (rooted && transform->getParent() != nullptr)) {
                continue;
            }
            // With nothing after the first name the rest is empty and the search gives the
            // transform itself. A failed or inactive result does not end the loop: another entity
            // may have the same name.
            Transform* result = transform->findByPath(split.rest, split.restLength);
            if (result != nullptr && result->isOwnerActive()) {
                return result;
            }
        }
    }
    return nullptr;
}

Transform* Transform::findDescendantByName(const char* name) {
    // Depth first, parent before children and siblings in list order, so the first match in that
    // order wins, this transform included. A null name matches nothing.
    const TransformChildWalkLevel level(*this);
    if (!level.allowed) {
        return nullptr;
    }
    const char* own = getName();
    if (name != nullptr && own != nullptr && std::strcmp(own, name) == 0) {
        return this;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        if (Transform* child = getChild(i)) {
            if (Transform* found = child->findDescendantByName(name)) {
                return found;
            }
        }
    }
    return nullptr;
}

String Transform::getPathFrom(Transform* stop) {
    String path;
    // Builds the path from the leaf upwards by inserting at the front: "leaf", then "/leaf", then
    // "arm/leaf". The stop itself is left out; when it is null or not above this transform, the
    // path starts at the root.
    for (Transform* t = this; t != nullptr && t != stop; t = t->getParent()) {
        if (t != this) {
            path.insert(0, "/", 1);
        }
        const char* name = t->getName();
        // getName must not be null here, as its length is taken directly.
        path.insert(0, name, std::strlen(name));
    }
    return path;
}

// ---- notification ---------------------------------------------------------------------------------------

void Transform::sendTransformChanged(uint32_t changeFlags) {
    const TransformChildWalkLevel level(*this);
    if (!level.allowed) {
        return;
    }
    // Deferred changes ride along with whatever is sent next, so they reach listeners once and not
    // a second time in a later flush.
    uint32_t flags = changeFlags | pendingChanges;
    // Any change of an ancestor can move a child in the world, so children get the position flag
    // even when only a rotation or scale changed here.
    const uint32_t childFlags = flags | kTransformChangedInherited | kTransformChangedPosition;
    if (pendingChanges != 0) {
        // Own changes are not only inherited.
        flags &= ~kTransformChangedInherited;
    }
    // State is settled before any message goes out: a handler that reads a matrix gets a new one,
    // and a handler that sets a value again starts from empty pending flags.
    pendingChanges = 0;
    cacheValid = 0;
    changedSinceReset = 1;
    // The memos go with the caches.
    noteTransformWrittenWithoutNotice();

    sendOwnChangeMessages(flags);
    // Handlers may change the children: the count is read on every step.
    for (size_t i = 0; i < children.size(); ++i) {
        if (Transform* child = getChild(i)) {
            child->sendTransformChanged(childFlags);
        }
    }
}

void Transform::sendOwnChangeMessages(uint32_t flags) {
    // A changed parent gets through without a listener, because the owner's activation depends on
    // it. A changed sibling order alone does not.
    if (ownerListensForChanges == 0 && (flags & kTransformChangedParent) == 0) {
        return;
    }
    Entity* entity = getEntity();
    if (entity == nullptr) {
        return;
    }
    if (ownerListensForChanges != 0) {
        MessageData data = MessageData::fromInt(kMessageParameterValueKindBase, static_cast<int32_t>(flags));
        entity->sendMessage(kTransformChangedMessage, &data);
    }
    if ((flags & (kTransformChangedParent | kTransformChangedSiblingOrder)) != 0) {
        // Refreshed before the message, so its handlers see the activation that results from the
        // new parent.
        entity->refreshActivation();
        MessageData data;
        entity->sendMessage(kTransformHierarchyChangedMessage, &data);
    }
}

void Transform::sendParentChanging() {
    MessageData data;
    sendMessageToHierarchy(kTransformParentChangingMessage, &data);
}

// Owner first, then the children in list order. One data object serves the whole subtree, so what
// a handler writes into it is seen by the later ones.
void Transform::sendMessageToHierarchy(const MessageIdentifier& message, MessageData* data) {
    const TransformChildWalkLevel level(*this);
    if (!level.allowed) {
        return;
    }
    if (Entity* entity = getEntity()) {
        entity->sendMessage(message, data);
    }
    for (size_t i = 0; i < children.size(); ++i) {
        if (Transform* child = getChild(i)) {
            child->sendMessageToHierarchy(message, data);
        }
    }
}

void Transform::invalidateCachesRecursive() {
    const TransformChildWalkLevel level(*this);
    if (!level.allowed) {
        return;
    }
    // Goes on below levels that are already invalid instead of stopping there, and sends no
    // message.
    cacheValid = 0;
    changedSinceReset = 1;
    noteTransformWrittenWithoutNotice();
    for (size_t i = 0; i < children.size(); ++i) {
        if (Transform* child = getChild(i)) {
            child->invalidateCachesRecursive();
        }
    }
}

// ---- stored form ----------------------------------------------------------------------------------------

namespace {

constexpr char kTransformRotationFieldName[] = "localRotation";
constexpr char kTransformPositionFieldName[] = "localPosition";
constexpr char kTransformScaleFieldName[] = "localScale";
constexpr uint32_t kTransformValueMetaFlags = 0x800;
constexpr uint32_t kTransformParentMetaFlags = 0x10001;
// A stored reference is two 32-bit words.
constexpr uint32_t kTransformStoredReferenceBytes = 8;
// A resident child entry is one 32-bit lazy word (instance id with bit 0 set, or 0).
constexpr uint32_t kTransformResidentChildBytes = 4;

// Resident-array mode: (count, offset) in the stream, the entries in the reader's resident memory. The
// entries are copied into the array (the lazy references here are wider than the stored words). Without
// resident data the cursor reports and the children stay as they were.
void transformReadResidentChildren(StreamReader& reader, DynamicArray<LazyObjectReference>& children,
                                   bool swap) {
    // The data pointer is null when there is nothing to read; the list is left untouched then, so
    // clearing has to wait until after that test.
    uint32_t count = 0;
    const uint8_t* data = readResidentArray(reader, kTransformResidentChildBytes, swap, count);
    if (data == nullptr) {
        return;
    }
    children.clear();
    children.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t word;
        std::memcpy(&word, data + static_cast<size_t>(k) * kTransformResidentChildBytes, sizeof(word));
        if (swap) {
            word = byteSwap32(word);
        }
        LazyObjectReference child;
        // Bit 0 marks the word as an id and is not part of it: the word 101 stands for the
        // instance id 100. The bytes are swapped first, as the mark sits in the lowest bit only in
        // native order.
        child.setInstanceId(static_cast<int32_t>(word & ~1u));
        children.pushBack(child);
    }
}

template <typename Kind>
void transformChildrenTransfer(Kind& kind, DynamicArray<LazyObjectReference>& children) {
    const char* elementType = Transform::getReferenceTypeName();
    // Describes the layout with one sample element and touches no real child.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kTransformChildrenFieldName, kVectorTypeName, &children, kEntityLinkMetaFlags);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        LazyObjectReference element;
        transferObjectReferenceField(kind, element, kArrayElementName, elementType);
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // The stored type may differ from the present one: elements of the same type are read
        // directly, others pass through the converter that the callback receives. If the field is
        // missing, the list stays as it is.
        if (kind.beginField(kTransformChildrenFieldName, kVectorTypeName, nullptr, false) > 0) {
            transferArrayConvertingRead(
                kind, elementType, true, [&](uint32_t n) { children.resize(n); },
                [&](uint32_t k) { transferObjectReferenceConvertingRead(kind, children[k]); },
                [&](uint32_t k, TypeConverterFn converter) { converter(&children[k], kind); });
            kind.endField();
        }
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        // Rewrites the references in place; number and order of the children do not change.
        for (LazyObjectReference& child : children) {
            kind.remapReference(child, kEntityLinkMetaFlags);
        }
    } else {
        if constexpr (Kind::kIsReading) {
            // Has to be decided before the count is transferred, since the resident form has its
            // own header of count and offset.
            if (kind.residentReference) {
                transformReadResidentChildren(kind, children, Kind::kSwapsBytes);
                return;
            }
        }
        uint32_t count = static_cast<uint32_t>(children.size());
        kind.transferElementCount(count, kTransformStoredReferenceBytes);
        if constexpr (Kind::kIsReading) {
            // The list must have its final size before the loop, which then fills the elements it
            // finds. When writing, the same loop stores them.
            children.resize(count);
        }
        for (LazyObjectReference& child : children) {
            transferObjectReferenceField(kind, child, kArrayElementName, elementType);
        }
    }
}

} // namespace

const char* Transform::getReferenceTypeName() {
    // Built once and kept for the life of the process, since the callers hold on to a plain
    // character pointer.
    static String cache;
    return makeReferenceTypeName(kClassName, cache);
}

template <typename Kind> void Transform::transfer(Kind& kind) {
    // Done for every kind of transfer, writing included, which costs a refill of the memos but
    // needs no test here.
    noteTransformHierarchyChanged();
    Component::transfer(kind);
    // The order of these calls is the order in the stream; the plain readers and writers go by it,
    // so moving a field would misread existing data.
    transferValueField(kind, localRotation, kTransformRotationFieldName, kTransformValueMetaFlags);
    transferValueField(kind, localPosition, kTransformPositionFieldName, kTransformValueMetaFlags);
    transferValueField(kind, localScale, kTransformScaleFieldName, kTransformValueMetaFlags);
    if constexpr (Kind::kIsReading) {
        // The kind is not stored and has to be derived from the scale just read. It is derived
        // again after loading if that scale had to be repaired.
        updateScaleKind();
    }
    // Leaves out children and parent together, on writing and on reading alike, so one side with
    // the flag and one without would not match.
    if (kind.hasFlag(kTransferSkipEntityLinks)) {
        return;
    }
    transformChildrenTransfer(kind, children);
    transferObjectReferenceField(kind, parent, kTransformParentFieldName, getReferenceTypeName(),
                                 kTransformParentMetaFlags);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(Transform, Transform::kClassName);

Object* createTransformObject(MemoryLabel label, ObjectCreationMode mode) {
    // The label appears twice: once for the allocation and once as the constructor's argument,
    // which the object keeps for its own allocations.
    return VIREO_NEW(Transform, label, label, mode);
}

void registerTransformClass() {
    // The base class goes first, because the record below names it as its parent.
    if (findClassRecord(Component::kClassId) == nullptr) {
        registerComponentClass();
    }
    addClassRecord(Transform::kClassId, Component::kClassId, Transform::kClassName,
                   static_cast<int32_t>(sizeof(Transform)), createTransformObject, false);
}

} // namespace vireo

#pragma once
// Transform: the place of an entity in its scene -- local rotation, position and scale relative to a
// parent transform, and the parent/child links that make the scene a forest of hierarchies. Every world
// query goes through it, and it is the component that tells the rest of its entity, by messages, when
// the place changed.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "math/Matrix4x4.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "world/entities/Component.h"

#include <atomic>

namespace vireo {

struct MessageIdentifier;
struct MessageData;
struct TransformMemo;

// TransformChangeFlags: what changed, carried by kTransformChangedMessage.
inline constexpr uint32_t kTransformChangedPosition = 0x01;
inline constexpr uint32_t kTransformChangedRotation = 0x02;
inline constexpr uint32_t kTransformChangedScale = 0x08;
inline constexpr uint32_t kTransformChangedParent = 0x20;
inline constexpr uint32_t kTransformChangedByAwake = 0x40;
inline constexpr uint32_t kTransformChangedSiblingOrder = 0x80;
inline constexpr uint32_t kTransformChangedInherited = 0x100;
inline constexpr uint32_t kTransformChangedLocalValues =
    kTransformChangedPosition | kTransformChangedRotation | kTransformChangedScale;

// TransformScaleKind bits. Over a chain 1 and 2 are ORed and 4 is XORed; 2 drops 1.
inline constexpr uint8_t kTransformScaleUnit = 0;
inline constexpr uint8_t kTransformScaleUniform = 1;
inline constexpr uint8_t kTransformScaleNonUniform = 2;
inline constexpr uint8_t kTransformScaleMirrored = 4;
inline constexpr uint8_t kTransformScaleMirroredNonUniform =
    kTransformScaleNonUniform | kTransformScaleMirrored;

// Options of Transform::setParent.
inline constexpr uint32_t kSetParentKeepWorldPlace = 1; // world position, rotation and scale stay
inline constexpr uint32_t kSetParentQuiet = 8;          // no notification

// The entity-flag bit of components that receive kTransformChangedMessage.
inline constexpr uint32_t kEntityFlagReceivesTransformChanges = 8;

// Memory label of the children arrays.
inline constexpr MemoryLabel kMemLabelTransformChildren = 58;

// The limit of nested Transform::findByPath calls (one process-wide counter).
inline constexpr int kTransformPathSearchDepthLimit = 2000;
// The deepest level the walks down the children reach (notification, cache invalidation, name search);
// deeper levels are left out with an error, so that a hierarchy that loops cannot run the stack out.
inline constexpr int32_t kTransformMaxHierarchyDepth = 1024;

// The transform's messages, all sent to owner entities through Entity::sendMessage.
// Integer data (type 100000): the combined TransformChangeFlags; sent only to an owner that listens.
extern MessageIdentifier kTransformChangedMessage;
// No data: the parent or the sibling order changed.
extern MessageIdentifier kTransformHierarchyChangedMessage;
// No data: to the transform and every descendant, before a re-parenting.
extern MessageIdentifier kTransformParentChangingMessage;
// No data: to the old and the new parent.
extern MessageIdentifier kTransformChildrenChangedMessage;

// Raised by noteTransformWrittenWithoutNotice; the next uncached world-matrix query drops every memo.
extern std::atomic<bool> g_transformWrittenWithoutNotice;

// A transform's local values (or its scale kind) were written and no notifying call follows the write: the
// deferred and silent setters, the load-time repairs, and code that writes the fields directly with
// pendingChanges raised call this once they are done. The memoised products of getLocalToWorldMatrix
// stand only while no transform changed: every change walk and cache invalidation calls this too, and the
// next query drops every memo at once. Safe on worker threads (a raised flag is only read).
inline void noteTransformWrittenWithoutNotice() {
    if (!g_transformWrittenWithoutNotice.load(std::memory_order_relaxed)) {
        g_transformWrittenWithoutNotice.store(true, std::memory_order_relaxed);
    }
}

class Transform : public Component {
public:
    static constexpr int32_t kClassId = 4;
    static constexpr char kClassName[] = "Transform";

    Transform(MemoryLabel label, ObjectCreationMode mode);
    // The children storage is freed when the array owns it, and the memo; unlinking from the parent is the
    // caller's (detachFromParent) before destruction.
    ~Transform() override;
    int32_t getClassId() const override { return kClassId; }

    // Identity rotation, zero position, unit scale; notifies when there is an owner.
    void reset() override;
    // Resolves the owner, invalidates the caches below, and unless mode has bit 0 (loaded) recomputes the
    // scale kind and sends 0x4b.
    void awake(int32_t mode) override;
    // The load-time check: checkConsistencyAfterLoad.
    void validate() override { checkConsistencyAfterLoad(); }
    // Owner link, non-finite values, the parent's list and this transform's children list.
    void checkConsistencyAfterLoad();
    // The load-time refusal of a parent link that loops back: a transform that is its own parent or
    // ancestor is detached (it becomes a root), with an error.
    void refuseParentLoop();

    // The entity-flag hooks: 8 while some component of the owner handles kTransformChangedMessage; the
    // combined flags decide whether this transform sends that message at all.
    uint32_t getEntityFlags() const override;
    void onEntityFlagsChanged(uint32_t combinedFlags) override;

    // ---- local state ----
    void setLocalPosition(const Vector3& position);
    // Stored normalised.
    void setLocalRotation(const Quaternion& rotation);
    void setLocalScale(const Vector3& scale);
    void setLocalPositionRotationScale(const Vector3& position, const Quaternion& rotation,
                                       const Vector3& scale);
    // Euler angles in degrees.
    Vector3 getLocalAnglesDegrees() const;
    void setLocalAnglesDegrees(const Vector3& degrees);
    // Deferred setters: they skip values within epsilon of the current ones, record the change in
    // pendingChanges and send nothing until flushPendingChanges or the next notifying call.
    void setLocalPositionDeferred(const Vector3& position);
    void setLocalRotationDeferred(const Quaternion& rotation);
    void setLocalScaleDeferred(const Vector3& scale);
    // Sends the pending changes, or (with none) looks for them in the children.
    void flushPendingChanges();
    // Recomputes scaleKind from localScale.
    void updateScaleKind();

    // ---- world queries (each walks the parent chain, resolving lazy parents) ----
    Vector3 getWorldPosition();
    Quaternion getWorldRotation();
    void getWorldPositionAndRotation(Vector3& position, Quaternion& rotation);
    // As above; returns the combined scale kind of the chain.
    uint8_t getWorldPositionRotationAndKind(Vector3& position, Quaternion& rotation);
    // kind without its mirror bit, with the scaleKind of this transform and every ancestor folded in.
    uint8_t getCombinedScaleKind(uint8_t kind);
    // Local point to world.
    Vector3 transformPointFrom(const Vector3& point);
    // World point to local.
    Vector3 worldToLocalPoint(const Vector3& point);
    Vector3 localToWorldVector(const Vector3& vector);
    Vector3 worldToLocalVector(const Vector3& vector);
    // Rotation only.
    Vector3 transformDirection(const Vector3& direction);
    Vector3 inverseTransformDirection(const Vector3& direction);
    // World rotation times scale, without translation.
    ColumnMatrix3x3 getWorldRotationScaleMatrix();
    // The world rotation-scale matrix with the world rotation taken out.
    ColumnMatrix3x3 getWorldScaleAndShear();
    Vector3 getApproximateWorldScale();
    // Inverse of the full local-to-world matrix, scale included, uncached.
    Matrix4x4 getFullWorldToLocalMatrix();
    // The cached local-to-world matrix (filling caches along the way).
    Matrix4x4 getLocalToWorldMatrixCached();
    uint8_t computeLocalToWorldCached(Matrix4x4& out);
    // The product of the local matrices up the chain, parent's product first (the parent's full matrix
    // times this transform's local one), without the cache: it answers for local values written without
    // notice too. Each product is memoised until any transform changes (a notified change, a write without
    // notice, a new hierarchy shape), so a chain asked in any order after a change costs one multiply per
    // level, and a query never multiplies more than its own chain.
    Matrix4x4 getLocalToWorldMatrix();
    // Rigid (no scale) inverse and forward world matrices.
    Matrix4x4 getWorldToLocalMatrix();
    Matrix4x4 getRigidLocalToWorldMatrix();
    // Splits the world matrix into a main part and a scale residual; returns the combined kind.
    uint8_t splitWorldMatrix(Matrix4x4& main, Matrix4x4& residual, float& uniformScale);
    // What the cached matrix has beyond the rigid world matrix (identity without scale); returns the kind.
    uint8_t getWorldScaleResidual(Matrix4x4& out);

    // ---- world setters ----
    void setWorldPosition(const Vector3& position);
    void setWorldRotation(const Quaternion& rotation);
    void setWorldRotationUnnormalized(const Quaternion& rotation);
    void setWorldPositionAndRotation(const Vector3& position, const Quaternion& rotation);
    void setWorldPositionAndRotationUnnormalized(const Vector3& position, const Quaternion& rotation);
    // No notification and no pending bit: the caller notifies (or flushes) later.
    void setWorldPositionAndRotationSilently(const Vector3& position, const Quaternion& rotation);
    void setWorldPositionSilently(const Vector3& position);
    void setWorldRotationSilently(const Quaternion& rotation);
    // Sets localScale so that the world rotation-scale matrix matches m as far as a scale can; no
    // notification.
    void setWorldRotationScale(const ColumnMatrix3x3& m);
    // Moves the transform so that localPoint lands on worldTarget.
    void moveLocalPointTo(const Vector3& worldTarget, const Vector3& localPoint);
    Vector3 getPositionMovingLocalPointTo(const Vector3& worldTarget, const Vector3& localPoint);
    // Rotations by angle (radians) about an axis given in the parent's space or in world space.
    void rotateAboutParentAxis(const Vector3& axis, float angle);
    void rotateAboutUnitParentAxis(const Vector3& axis, float angle);
    void rotateAboutWorldAxis(const Vector3& axis, float angle);

    // ---- hierarchy ----
    // Makes newParent (or null) the parent; options kSetParentKeepWorldPlace and kSetParentQuiet. False
    // (nothing changed) when an entity concerned is being destroyed or activated, or when newParent is this
    // transform or one of its descendants.
    bool setParent(Transform* newParent, uint32_t options = 0);
    // Unlinks from the parent's children; the parent field stays (entity hierarchies being destroyed).
    void detachFromParent(bool notify);
    void moveToFirstSibling();
    void moveToLastSibling();
    // index <= 0 first, index at or past the last position last, else that position.
    void setChildPosition(int32_t index);
    // The position in the parent's children; 0 without a parent.
    int32_t getChildPosition();

    // The parent, resolving the lazy reference in place.
    Transform* getParent();
    Transform* getRoot();
    // The number of ancestors.
    int32_t getDepth();
    // True when other is this transform or one of its ancestors.
    bool isDescendantOf(Transform* other);
    // The child at index, resolved in place (null outside the array).
    Transform* getChild(size_t index);
    size_t getChildCount() const { return children.size(); }
    // The child at index when its link is already resolved to a plain transform, without a look-up (safe
    // off the main thread while nobody changes the hierarchy); null otherwise, with resolved false unless
    // the link is empty.
    Transform* getResolvedChild(size_t index, bool& resolved) const;
    // The position of child in the children array (resolving references in place), or the child count.
    size_t findChildSlot(const Transform* child);
    size_t findChild(const Transform* child) { return findChildSlot(child); }
    // Erases child from the children array when present, keeping the order of the rest.
    void removeChild(const Transform* child);

    // Names separated by '/', ".." for the parent; a leading '/' searches the scene's roots. Null when
    // nothing matches.
    Transform* findByPath(const char* path);
    // The same over length characters (the text need not end there).
    Transform* findByPath(const char* path, size_t length);
    // Depth-first, this transform first: the first whose name equals name exactly.
    Transform* findDescendantByName(const char* name);
    // Names from below stop (or from the root) down to this transform, joined with '/'.
    String getPathFrom(Transform* stop);

    // ---- notification ----
    // Sends the change (with the pending changes merged) to the owner and, as inherited, to every
    // descendant; invalidates the caches on the way.
    void sendTransformChanged(uint32_t changeFlags);
    // The messages sendTransformChanged sends to this transform's own entity for the combined flags: the
    // change message when the owner listens, the hierarchy message (after the activation refresh) when the
    // flags name a new parent or sibling order. The descendants are not visited.
    void sendOwnChangeMessages(uint32_t flags);
    // kTransformParentChangingMessage to the owner and every descendant's owner.
    void sendParentChanging();
    void sendMessageToHierarchy(const MessageIdentifier& message, MessageData* data);
    void invalidateCachesRecursive();

    static const char* getReferenceTypeName();

    VIREO_DECLARE_OBJECT_TRANSFERS();

    Quaternion localRotation;
    Vector3 localPosition;
    Vector3 localScale;
    Matrix4x4 cachedLocalToWorld;
    uint8_t cachedScaleKind = 0;
    uint8_t cacheValid = 0;
    uint8_t changedSinceReset = 0;
    uint8_t pendingChanges = kTransformChangedLocalValues;
    uint8_t scaleKind = 0;
    uint8_t ownerListensForChanges = 0;
    DynamicArray<LazyObjectReference> children;
    LazyObjectReference parent;
    // getLocalToWorldMatrix's memo (its product and the stamp it stands under), made by the first such
    // query and kept apart from the record, so that the record stays as small as the walks over every
    // transform of a scene want it.
    TransformMemo* memo = nullptr;

    // The user-interface transform class's own step when the entity repair moves another transform's local
    // position onto this one (kUiAnchoredRectClassId only): its rectangle keeps that position as its offset.
    virtual void onLocalPositionMoved(const Vector3& position) { (void)position; }

protected:
    // The user-interface transform class's own steps around a re-parenting, called for that class
    // (kUiAnchoredRectClassId) only: before, with the world position; after, when the world place was kept.
    virtual void onBeforeReparent(const Vector3& worldPosition) { (void)worldPosition; }
    virtual void onAfterReparent() {}

private:
    // The local matrix (translation-rotation only for a unit scale kind).
    void buildLocalMatrix(Matrix4x4& out) const;
    // One level of the cached walk: this transform's cache from up's fresh cache (up null: a root).
    void fillCacheFromParent(const Transform* up);
};

Object* createTransformObject(MemoryLabel label, ObjectCreationMode mode);
void registerTransformClass();

// A path whose first name is an entity of the global entity lists (tagged, then untagged; oldest first)
// that is active; with a leading '/' the entity's transform must be a root. Null when none matches.
Transform* findTransformByPathGlobally(const char* path);
Transform* findTransformByPathGlobally(const char* path, size_t length);

} // namespace vireo

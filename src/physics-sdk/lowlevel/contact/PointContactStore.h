#pragma once
// The contact store of a pair that keeps per-point data (its pair record has kPairPerPointContacts: contact
// modification, per-point impulses, per-direction friction). Each update (PointContactStore.cpp) takes the
// two shapes' poses from the thread's pose cache, runs the kernel with the store as its sink, turns the raw
// contacts into persistent ones (ContactPersistence.h) and prepares one impulse record per contact when
// impulses are wanted. The rows (PointContactRows.cpp) and the point handles (ContactPointHandles.cpp) read
// the persistent and the modified contacts.
//
// Raw contacts are always kept in the owner's shape order (A, B): with the owner's flipped bit the kernel
// is called with (B, A) and addContact negates its normal and swaps its features.

#include "physics-sdk/lowlevel/contact/ContactArray.h"
#include "physics-sdk/lowlevel/contact/ContactPersistence.h"
#include "physics-sdk/lowlevel/contact/ContactPointHandles.h"
#include "physics-sdk/lowlevel/contact/ContactStore.h"

#include <cstdint>

namespace vireo::physicssdk {

class PointContactStore final : public ContactStore {
public:
    // For the owner: its scene's bounce threshold, every array empty, not flipped.
    explicit PointContactStore(PairRecord& shapePair);
    // Frees the item blocks of the five arrays.
    ~PointContactStore() override;

    // Appends one raw contact in the owner's shape order.
    void addContact(const Vector3& point, const Vector3& normal, float separation, uint32_t feature1,
                    uint32_t feature2) override;
    void destroy(uint32_t flags) override;
    // The owner's shapes and flipped bit; every count but the impulse records' 0 (storage kept).
    void reset() override;
    // Clears the overridden flag of every handle's contact; the handle and modified counts become 0.
    void discardModifications() override;
    bool update(NarrowPhaseFunction kernel, ThreadContext& context, PairCacheRef& pairCache) override;
    uint32_t writeRows(ConstraintRowBuffer& rows, float timeStep, const ShapePose& poseA,
                       const ShapePose& poseB, LowLevelBody* spare1, LowLevelBody* spare2) override;
    uint32_t contactPointCount() const override { return persistent.count; }
    void buildHandles(LowLevelHandle* out) override;
    void* handleAt(uint32_t index) override { return pointHandleAt(index); }
    // The raw, persistent and handle counts become 0 (the modified contacts stay); 0.
    uint32_t clearContacts() override;

    ContactPointHandle* pointHandleAt(uint32_t index) {
        return index < handles.count ? &handles[index] : nullptr;
    }
    // Appends a modified contact made from the contact (which then writes no row of its own); its index.
    int32_t promoteContact(PersistentContact& contact);

    // The update's steps.
    // The contacts the previous update left: the matched ones kept (their fresh flags cleared), the others
    // removed, the last moved into a removed one's place.
    void purgeStaleContacts();
    // The impulse records are wanted when the owner asks for impulses or a body wants force reports.
    bool impulsesWanted() const;
    bool bodyWantsForceReports() const;
    // One empty impulse record per persistent contact.
    void prepareImpulseHolders();

    ContactArray<PersistentContact> persistent;
    ContactArray<RawContact> raw;
    ContactArray<ImpulseHolder> impulseHolders;
    ContactArray<ModifiedContact> modified;
    ContactArray<ContactPointHandle> handles;
    uint8_t flipped = 0;
    // The generation of the scene's point registry the handles' values were registered in.
    uint32_t handlesRegistryGeneration = 0;

private:
    void dropHandles();
};

// The byte size of one pool record of the store, rounded up to 16 bytes.
uint32_t pointContactStoreRecordBytes();

} // namespace vireo::physicssdk

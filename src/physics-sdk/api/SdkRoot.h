#pragma once
// The physics SDK's root: the one object the engine creates at start-up and releases at shutdown. It is
// the SDK core the rest of the SDK reaches through getSdkCore: its creation fills the SDK parameter table,
// and its parameter query and setter read and write that table. The root layer also holds the services
// reference it obtained at the root's creation and the process-wide sweep query object.

#include "physics-sdk/foundation/PhysicsSdk.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsServices;
class SweepQueryUtility;

class SdkRoot {
public:
    explicit SdkRoot(const SdkDescriptor& descriptor) : m_descriptor(descriptor) {}
    virtual ~SdkRoot() = default;
    SdkRoot(const SdkRoot&) = delete;
    SdkRoot& operator=(const SdkRoot&) = delete;

    // Another creation's reference.
    void addReference() { ++m_references; }
    // Drops one reference; the last destroys the root and returns its memory to the SDK allocator.
    void release();
    uint32_t referenceCount() const { return m_references; }
    const SdkDescriptor& getDescriptor() const { return m_descriptor; }
    // The current value of a numbered SDK parameter; 0 with a code-1 report for an unknown id.
    virtual float getParameter(uint32_t id) const;
    // Stores the value kept within the parameter's range and raises the table's change counter; code 1,
    // nothing changed, for an unknown id or a value that is not a number.
    virtual bool setParameter(uint32_t id, float value);

private:
    SdkDescriptor m_descriptor;
    uint32_t m_references = 1;
};

// True when the descriptor's three size words (word0 to word2) are not 0.
bool isValidSdkDescriptor(const SdkDescriptor& descriptor);

// Sets *errorOut to 0, or 2 with null for a version other than kPhysicsSdkVersion, or 3 with null for an
// invalid descriptor (or when the root cannot be allocated); creates the services when the root layer
// holds none (null when that fails), then creates the root (tag 65) or adds a reference to the existing
// one, and returns it. A new root fills the SDK parameter table.
SdkRoot* createSdkRoot(uint32_t version, PhysicsAllocator* allocator, PhysicsOutputStream* stream,
                       const SdkDescriptor& descriptor, int32_t* errorOut);
// The SDK core: the root while one exists, else null.
SdkRoot* getSdkCore();
// The services the root layer obtained at the root's creation; null before (and after their hand-over).
PhysicsServices* getRootServices();
// The process-wide sweep query object (installed by the layer that implements the queries); null before.
SweepQueryUtility* getSdkRootSlot();
void setSdkRootSlot(SweepQueryUtility* utility);
// The address of that process-wide slot: whoever caches it sees an object installed later.
SweepQueryUtility* const* getSdkRootSlotAddress();

// Installs the root layer's creation and services hand-over in the foundation (createPhysicsSdk and
// getPhysicsServicesForRelease). The engine's physics module calls it before it creates the SDK.
void installSdkRootLayer();

} // namespace vireo::physicssdk

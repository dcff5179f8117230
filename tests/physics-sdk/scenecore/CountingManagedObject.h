#pragma once
// A managed simulation object for the scene core's tests: every operation does nothing, it never idles and
// takes one iteration; its initialisation refuses a descriptor that carries a user descriptor.
// countingManagedObjectDescriptor gives the descriptor that builds one.

#include "physics-sdk/scenecore/ManagedObjectTable.h"

#include <new>

namespace vireo::physicssdk::geometrytest {

class CountingManagedObject final : public ManagedObject {
public:
    using ManagedObject::ManagedObject;
    uint32_t getIterationCount() const override { return 1; }
    bool isIdle() const override { return false; }
    uint32_t getStateFlags() const override { return 0; }
    void onShapeRemoved(ShapeCore*) override {}
    void onShapeRemovedLate(ShapeCore*) override {}
    bool initialise(const ManagedObjectDescriptor& d) override { return d.userDescriptor == nullptr; }
    bool visualise(void*) override { return false; }
    void onRelease(uint32_t) override {}
    void prepare() override {}
    void integrate(float) override {}
    void setupConstraints() override {}
    void solve(float) override {}
    void finish(float) override {}
    void fetchResults() override {}
    void afterBroadPhase() override {}
    void runPendingHook() override {}
    void onLinkedShapeRemoved(ShapeCore*) override {}
};

inline ManagedObjectDescriptor countingManagedObjectDescriptor() {
    ManagedObjectDescriptor descriptor;
    descriptor.objectSize = sizeof(CountingManagedObject);
    descriptor.construct = [](void* memory, ManagedObjectTable* table, uint32_t id,
                              const ManagedObjectDescriptor&) -> ManagedObject* {
        return new (memory) CountingManagedObject(table, id);
    };
    return descriptor;
}

} // namespace vireo::physicssdk::geometrytest

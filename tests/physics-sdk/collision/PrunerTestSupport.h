#pragma once
// A fixture for the pruner tests: a physics SDK over a counting allocator and a recording stream, objects
// whose owners hold their world bounds (installed as the bounds callback, which counts its calls), and a
// brute-force reference: which of a set of boxes a query shape touches, computed here from the boxes.
#include "physics-sdk/collision/HandleTable.h"
#include "physics-sdk/collision/Pruner.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vireo::physicssdk::prunertest {

struct TestObject {
    MinMaxBox box{};
    PrunerObject object;
    TestObject() { object.owner = this; }
};

inline int g_boundsCalls = 0;

inline void testBounds(void* owner, MinMaxBox& out) {
    ++g_boundsCalls;
    out = static_cast<TestObject*>(owner)->box;
}

inline void testSphere(void* owner, float* out) {
    const MinMaxBox& b = static_cast<TestObject*>(owner)->box;
    Vector3 c, e;
    b.centerInto(c);
    b.extentsInto(e);
    out[0] = c.x;
    out[1] = c.y;
    out[2] = c.z;
    out[3] = e.length();
}

class PrunerFixture : public testing::Test {
protected:
    void SetUp() override {
        installSdkRootLayer();
        m_root = createPhysicsSdkForTest();
        ASSERT_NE(m_root, nullptr);
        setObjectBoundsCallback(testBounds);
        setObjectSphereCallback(testSphere);
        g_boundsCalls = 0;
    }
    void TearDown() override {
        m_objects.clear();
        setObjectBoundsCallback(nullptr);
        setObjectSphereCallback(nullptr);
        releasePrunerHandleTable();
        m_root->release();
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
    }
    SdkRoot* createPhysicsSdkForTest() {
        int32_t code = 0;
        return createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code);
    }
    TestObject& makeObject(const MinMaxBox& box, uint8_t partition = 1) {
        m_objects.push_back(std::make_unique<TestObject>());
        m_objects.back()->box = box;
        m_objects.back()->object.partition = partition;
        return *m_objects.back();
    }
    size_t reportsWithCode(int32_t code) const {
        size_t n = 0;
        for (const auto& r : m_stream.reports)
            n += r.code == code ? 1 : 0;
        return n;
    }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    SdkRoot* m_root = nullptr;
    std::vector<std::unique_ptr<TestObject>> m_objects;
};

} // namespace vireo::physicssdk::prunertest

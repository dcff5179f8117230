#pragma once
// A stand-in for the low level behind the pair interactions (the table of LowLevelPairLink.h): it keeps
// the constraints created (their descriptors), released, activated and deactivated, every parameter
// written, and per constraint a list of contact points whose numbered properties live in plain records
// the test reads and writes. install() puts the table in place; the destructor puts the layer's back.

#include "physics-sdk/scenecore/LowLevelPairLink.h"

#include <map>
#include <utility>
#include <vector>

namespace vireo::physicssdk {

struct FakeContactPoint {
    float floats[18] = {};
    Vector3 vectors[5] = {};
    int32_t ints[16] = {};
    RigidPose frames[2] = {{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
                           {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
    uint32_t writes = 0;
};

class FakeLowLevelPairs {
public:
    struct Parameter {
        LowLevelHandle constraint;
        uint32_t id;
        float value;
    };

    FakeLowLevelPairs() { s_current = this; }
    ~FakeLowLevelPairs() {
        setLowLevelPairCalls(nullptr);
        s_current = nullptr;
    }
    FakeLowLevelPairs(const FakeLowLevelPairs&) = delete;
    FakeLowLevelPairs& operator=(const FakeLowLevelPairs&) = delete;

    void install() { setLowLevelPairCalls(&kTable); }

    LowLevelHandle addPoint(LowLevelHandle constraint) {
        const LowLevelHandle handle = nextPoint++;
        pointsOf[constraint].push_back(handle);
        points[handle] = FakeContactPoint{};
        return handle;
    }
    FakeContactPoint& point(LowLevelHandle handle) { return points[handle]; }
    size_t pointCalls() const { return pointReads + pointWrites; }

    std::vector<LowLevelConstraintDesc> created;
    std::vector<LowLevelHandle> released;
    std::vector<LowLevelHandle> activated;
    std::vector<LowLevelHandle> deactivated;
    std::vector<Parameter> parameters;
    std::map<LowLevelHandle, std::vector<LowLevelHandle>> pointsOf;
    std::map<LowLevelHandle, FakeContactPoint> points;
    std::vector<std::pair<LowLevelHandle, void*>> attachedRecords;
    std::vector<std::pair<LowLevelHandle, void*>> detachedRecords;
    uint32_t attachAnswer = 1;
    std::vector<LowLevelPointRecord> pointRecords;
    std::vector<LowLevelHandle> releasedPoints;
    bool refuse = false;
    LowLevelHandle nextConstraint = 0x700001;
    LowLevelHandle nextPoint = 0x3F00001;
    size_t pointReads = 0;
    size_t pointWrites = 0;

private:
    static FakeLowLevelPairs& c() { return *s_current; }
    static FakeContactPoint& p(LowLevelHandle h) { return c().points[h]; }

    static LowLevelHandle create(LowLevelHandle, const LowLevelConstraintDesc& desc) {
        c().created.push_back(desc);
        return c().refuse ? 0 : c().nextConstraint++;
    }
    static void release(LowLevelHandle h) { c().released.push_back(h); }
    static void activate(LowLevelHandle h) { c().activated.push_back(h); }
    static uint32_t deactivate(LowLevelHandle h) {
        c().deactivated.push_back(h);
        return 1;
    }
    static void setParameter(LowLevelHandle h, uint32_t id, float v) { c().parameters.push_back({h, id, v}); }
    static uint32_t count(LowLevelHandle h) {
        auto it = c().pointsOf.find(h);
        return it == c().pointsOf.end() ? 0 : static_cast<uint32_t>(it->second.size());
    }
    static void fill(LowLevelHandle h, LowLevelHandle* out) {
        for (LowLevelHandle point : c().pointsOf[h]) {
            *out++ = point;
        }
    }
    static uint32_t attach(LowLevelHandle h, void* record) {
        c().attachedRecords.push_back({h, record});
        return c().attachAnswer;
    }
    static void detach(LowLevelHandle h, void* record) { c().detachedRecords.push_back({h, record}); }
    static float getFloat(LowLevelHandle h, uint32_t i) {
        ++c().pointReads;
        return i < 18 ? p(h).floats[i] : 0.0f;
    }
    static void setFloat(LowLevelHandle h, uint32_t i, float v) {
        ++c().pointWrites;
        ++p(h).writes;
        if (i < 18) {
            p(h).floats[i] = v;
        }
    }
    static Vector3 getVector(LowLevelHandle h, uint32_t i) {
        ++c().pointReads;
        return i < 5 ? p(h).vectors[i] : Vector3{0.0f, 0.0f, 0.0f};
    }
    static void setVector(LowLevelHandle h, uint32_t i, const Vector3& v) {
        ++c().pointWrites;
        ++p(h).writes;
        if (i < 5) {
            p(h).vectors[i] = v;
        }
    }
    static int32_t getInt(LowLevelHandle h, uint32_t i) {
        ++c().pointReads;
        return i < 16 ? p(h).ints[i] : 0;
    }
    static void setInt(LowLevelHandle h, uint32_t i, int32_t v) {
        ++c().pointWrites;
        ++p(h).writes;
        if (i < 16) {
            p(h).ints[i] = v;
        }
    }
    static RigidPose getFrame(LowLevelHandle h, uint32_t side) {
        ++c().pointReads;
        return p(h).frames[side & 1];
    }
    static void setFrame(LowLevelHandle h, uint32_t side, const RigidPose& frame) {
        ++c().pointWrites;
        ++p(h).writes;
        p(h).frames[side & 1] = frame;
    }

    static LowLevelHandle createPoint(LowLevelHandle, const LowLevelPointRecord& record) {
        c().pointRecords.push_back(record);
        const LowLevelHandle handle = c().nextPoint++;
        c().points[handle] = FakeContactPoint{};
        return handle;
    }
    static void releasePoint(LowLevelHandle h) { c().releasedPoints.push_back(h); }

    static constexpr LowLevelPairCalls kTable = {
        create, release,  activate, deactivate,  setParameter, count,     fill,
        attach, detach,   getFloat, setFloat,    getVector,    setVector, getInt,
        setInt, getFrame, setFrame, createPoint, releasePoint,
    };
    static inline FakeLowLevelPairs* s_current = nullptr;
};

} // namespace vireo::physicssdk

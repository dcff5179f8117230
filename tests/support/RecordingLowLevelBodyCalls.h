#pragma once
// A recording stand-in for the low-level body and shape calls (the table of LowLevelBodyLink.h), for
// tests of the body and shape records that need no stepping. It keeps every call in order: which call,
// the handle, the property, and the payload as floats (an int payload as one float of its value). Body
// creation answers handles 0x300001, 0x300002, ... and copies the creation record, or answers 0 while
// refuseBodies is set. install() puts the table in place; the destructor puts the layer's back.

#include "physics-sdk/scenecore/LowLevelBodyLink.h"

#include <cstring>
#include <vector>

namespace vireo::physicssdk {

class RecordingLowLevelBodyCalls {
public:
    enum class Call { CreateBody, DestroyBody, SetInt, SetBytes, SetFloat, SetPose, SetShapeItem };
    struct Record {
        Call call;
        LowLevelHandle handle;
        uint32_t property;
        std::vector<float> payload;
    };

    RecordingLowLevelBodyCalls() { s_current = this; }
    ~RecordingLowLevelBodyCalls() {
        setLowLevelBodyCalls(nullptr);
        s_current = nullptr;
    }
    RecordingLowLevelBodyCalls(const RecordingLowLevelBodyCalls&) = delete;
    RecordingLowLevelBodyCalls& operator=(const RecordingLowLevelBodyCalls&) = delete;

    void install() { setLowLevelBodyCalls(&kTable); }

    // The calls of one kind (and property, when given) in order.
    std::vector<Record> callsOf(Call call, int32_t property = -1) const {
        std::vector<Record> out;
        for (const Record& record : records) {
            if (record.call == call && (property < 0 || record.property == uint32_t(property))) {
                out.push_back(record);
            }
        }
        return out;
    }

    std::vector<Record> records;
    std::vector<LowLevelBodyRecord> createdRecords;
    bool refuseBodies = false;
    LowLevelHandle nextHandle = 0x300001;

private:
    static RecordingLowLevelBodyCalls& current() { return *s_current; }
    static std::vector<float> floatsOf(const void* buffer, uint32_t size) {
        std::vector<float> out(size / sizeof(float));
        std::memcpy(out.data(), buffer, out.size() * sizeof(float));
        return out;
    }
    static std::vector<float> floatsOf(const RigidPose& pose) {
        return {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x,
                pose.rotation.y, pose.rotation.z, pose.rotation.w};
    }
    static LowLevelHandle createBody(LowLevelHandle context, const LowLevelBodyRecord& record) {
        RecordingLowLevelBodyCalls& self = current();
        self.createdRecords.push_back(record);
        const LowLevelHandle handle = self.refuseBodies ? 0 : self.nextHandle++;
        self.records.push_back({Call::CreateBody, context, 0, {float(handle)}});
        return handle;
    }
    static void destroyBody(LowLevelHandle body) {
        current().records.push_back({Call::DestroyBody, body, 0, {}});
    }
    static void setInt(LowLevelHandle body, uint32_t property, int32_t value) {
        current().records.push_back({Call::SetInt, body, property, {float(value)}});
    }
    static void setBytes(LowLevelHandle body, uint32_t property, const void* buffer, uint32_t size) {
        current().records.push_back({Call::SetBytes, body, property, floatsOf(buffer, size)});
    }
    static void getBytes(LowLevelHandle, uint32_t, void* buffer, uint32_t size) {
        std::memset(buffer, 0, size);
    }
    static void setFloat(LowLevelHandle body, uint32_t property, float value) {
        current().records.push_back({Call::SetFloat, body, property, {value}});
    }
    static void setPose(LowLevelHandle body, uint32_t property, RigidPose pose) {
        current().records.push_back({Call::SetPose, body, property, floatsOf(pose)});
    }
    static void setShapeItem(LowLevelHandle shape, uint32_t item, RigidPose pose) {
        current().records.push_back({Call::SetShapeItem, shape, item, floatsOf(pose)});
    }

    static inline RecordingLowLevelBodyCalls* s_current = nullptr;
    static inline const LowLevelBodyCalls kTable{createBody, destroyBody, setInt,  setBytes,
                                                 getBytes,   setFloat,    setPose, setShapeItem};
};

} // namespace vireo::physicssdk

#pragma once
// The scene's query records in their least form: a record made for a query target and a mode, given its
// scene, listed in the scene's release queue and destroyed with the scene unless released before. The
// queries that run over a record are the simulation layer's.

#include <cstdint>

namespace vireo::physicssdk {

class SceneCore;

// Modes a query record accepts (0 and 1).
inline constexpr uint32_t kQueryRecordModeCount = 2;
// Memory tag of a query record.
inline constexpr int32_t kPhysicsTagQueryRecord = 0;

// What a query record is made from: its target (required) and its mode.
struct QueryRecordDescriptor {
    void* target = nullptr;
    uint32_t mode = 0;
};

class QueryRecord {
public:
    QueryRecord() = default;
    virtual ~QueryRecord() = default;
    QueryRecord(const QueryRecord&) = delete;
    QueryRecord& operator=(const QueryRecord&) = delete;

    void attach(SceneCore* owner, void* queryTarget, uint32_t queryMode) {
        scene = owner;
        target = queryTarget;
        mode = queryMode;
    }
    // Destroys the record; with bit 0 of freeFlag its memory goes back to the SDK allocator.
    virtual void release(uint32_t freeFlag);

    SceneCore* scene = nullptr;
    void* target = nullptr;
    uint32_t mode = 0;
};

} // namespace vireo::physicssdk

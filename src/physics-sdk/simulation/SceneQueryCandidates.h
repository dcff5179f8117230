#pragma once
// What the scene core's overlap queries and sweeps share: the candidate filters (the shape of a pruner
// object, the groups-mask filter, the actor kept out of collision, the pruner slots of a shape-type mask)
// and the batch buffer of their all-shapes and all-hits forms. Internal to the simulation library.

#include "physics-sdk/collision/PrunerObject.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/simulation/SceneQueries.h"
#include "physics-sdk/simulation/SimpleShapes.h"

#include <cstdint>

namespace vireo::physicssdk::scenequery {

// The most entries a query keeps on its stack, whatever the budget.
inline constexpr uint32_t kStackBufferPointers = 256;

// The shape kinds of this library: every kind but the wheel, which the scene core builds itself.
inline SimulationShape* queryShapeOf(PrunerObject* object) {
    auto* shape = static_cast<ShapeCore*>(object->owner);
    if (shape == nullptr || shape->removed != 0 || shape->getKind() == static_cast<uint32_t>(kShapeWheel)) {
        return nullptr;
    }
    return static_cast<SimulationShape*>(shape);
}

inline bool queryPassesMaskFilter(const SceneCore& scene, const GroupMask* filter, const ShapeCore& shape) {
    return filter == nullptr || evaluateGroupMaskFilter(scene, *filter, shape.groupMask);
}

inline bool queryActorExcluded(const ShapeCore& shape) {
    const ActorCore* actor = shape.getOwner();
    return actor != nullptr && (actor->actorFlags & kActorFlagNoCollision) != 0;
}

// The pruner slots of a shape-type mask (bit 0 static, bit 1 dynamic).
inline uint32_t querySlots(uint32_t shapeTypes) {
    return shapeTypes & kQueryAllShapes;
}

// The batch buffer of an overlap or sweep: the caller's, a stack array, or SDK-allocator memory.
template <typename T> class QueryBatchBuffer {
public:
    QueryBatchBuffer(T* given, uint32_t count) {
        m_capacity = count != 0 ? count : kQueryDefaultBatchSize;
        if (given != nullptr) {
            m_data = given;
        } else if (2u * m_capacity * sizeof(T) <= getQueryStackBudget() &&
                   m_capacity * sizeof(T) <= sizeof(m_stack)) {
            m_data = reinterpret_cast<T*>(m_stack);
        } else {
            m_data = static_cast<T*>(physicsAllocate(sizeof(T) * m_capacity, kPhysicsTagQueryBuffer));
            m_owned = m_data != nullptr;
        }
    }
    ~QueryBatchBuffer() {
        if (m_owned) {
            physicsFree(m_data);
        }
    }
    QueryBatchBuffer(const QueryBatchBuffer&) = delete;
    QueryBatchBuffer& operator=(const QueryBatchBuffer&) = delete;

    T* data() const { return m_data; }
    uint32_t capacity() const { return m_capacity; }

private:
    alignas(16) unsigned char m_stack[kStackBufferPointers * sizeof(void*)];
    T* m_data = nullptr;
    uint32_t m_capacity = 0;
    bool m_owned = false;
};

} // namespace vireo::physicssdk::scenequery

#pragma once
// The type of the instance-id map: instance id -> live object, buckets under label 55. Only code that walks
// the map needs this header; the operations are in InstanceIds.h.

#include "core/containers/OpenHashMap.h"
#include "core/objects/InstanceIds.h"

namespace vireo {

class InstanceIdMap : public OpenHashMap<int32_t, Object*, kMemLabelHashMapBuckets> {
public:
    using OpenHashMap::OpenHashMap;
};

} // namespace vireo

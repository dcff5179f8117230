#pragma once
// The type of the instance-id map (instance id -> live object, buckets under label 55). The class is
// declared in InstanceIds.h, next to the inline look-up that needs it; code that walks the map includes
// this header by that name.

#include "core/objects/InstanceIds.h"

#pragma once
// The physics SDK's cooking library as the engine's mesh cooking and cloth reach it: the one table of
// cooking operations (getCookingInterface) and the descriptions it cooks from. The engine's physics
// includes this adapter header, never the SDK's own.

#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/foundation/cooking/CookingInterface.h"

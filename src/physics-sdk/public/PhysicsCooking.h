#pragma once
// The SDK's cooking as its users see it: the cooking interface with its start and close
// (getCookingInterface), the mesh and cloth-mesh descriptions it cooks into streams, and their flags. The
// cooking library lives on the ground floor, which every floor of the SDK stands on; this header re-exports
// its interface and its value records, so a user reaches them through the face.

#include "physics-sdk/foundation/cooking/ClothMeshDescription.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/foundation/cooking/CookingInterface.h"

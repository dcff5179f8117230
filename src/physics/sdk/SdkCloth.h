#pragma once
// The physics SDK's cloth as the engine's cloth components make it: the cloth handle (PhysicsCloth), its
// descriptor, the cloth flag words and receive buffers, and the description a cloth mesh is cooked from.
// The engine's physics includes this adapter header, never the SDK's own.

#include "physics-sdk/cloth/ClothRecords.h"
#include "physics-sdk/foundation/cooking/ClothMeshData.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "physics-sdk/public/ClothDescriptor.h"
#include "physics-sdk/public/PhysicsCloth.h"

#pragma once
// Scripts' random numbers: one process-wide generator (seeding, ranges, points in and on the unit sphere
// and circle, random rotations). The settings store's unit is SettingsStoreBindings.cpp.

#include "math/Quaternion.h"
#include "particles/modules/RandomGenerator.h"

namespace vireo {

// The generator every script shares; it starts in the seed-0 state.
RandomGenerator& getScriptRandomGenerator();
// Three draws: a rotation uniform over all rotations, its w never negative.
Quaternion randomUniformRotation(RandomGenerator& generator);
// Four draws: the normalised quaternion of four values in [-1, 1] (the identity when they are all near 0),
// its w never negative.
Quaternion randomNormalizedRotation(RandomGenerator& generator);

void registerRandomBindings();

} // namespace vireo

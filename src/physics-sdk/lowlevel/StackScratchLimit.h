#pragma once
// The process-wide stack-scratch limit: step code puts a temporary buffer of up to this many bytes on the
// stack and takes a larger one from the allocator. An explicit limit turns automatic mode off; in automatic
// mode each SDK thread that starts with a stack below twice the limit lowers it to half that stack, so the
// limit only shrinks, to half the smallest worker stack started so far.

#include <cstdint>

namespace vireo {

// At start-up: automatic mode, and a quarter of the default worker stack.
inline constexpr uint32_t kStackScratchInitialLimit = 0x40000;

// A non-zero limit is stored with automatic mode off; 0 turns automatic mode on and keeps the limit.
void setStackScratchLimit(uint32_t bytes);
uint32_t stackScratchLimit();
bool isStackScratchLimitAutomatic();
// The adjustment of a starting thread with the given stack size (see above).
void lowerStackScratchLimitForThread(uint32_t stackBytes);

} // namespace vireo

#pragma once
// The parsed package header and the evaluation context in which bytecode programs run: a copy of the
// header, the global value area and a 1024-slot float stack. The package holds two contexts (evaluation
// and look-ahead); the interpreters of the evaluation library work on them.

#include <cstdint>

namespace vireo {

struct TexgenPackageHeader {
    const uint8_t* blobStart;
    const uint8_t* blobEnd;
    const uint8_t* outputTable; // null when there are no outputs
    const uint8_t* nodeCodeOffsets;
    const uint8_t* const* inputs; // the package's table of input descriptor pointers
    uint32_t headerField;         // the 5-bit field of the header word
    uint32_t version;
    uint32_t initProgramOffset; // 0: none
    uint32_t inputCount;
    uint32_t outputCount;
    uint32_t nodeCount;
    uint32_t edgeCount;
    uint32_t globalCount; // 1 << S
    uint32_t* globals;    // the context's global value area: globalCount + 64 words
    uint32_t seed;        // the evaluation seed of the programs
};

// One entry of the input-image table that the sampling operations read.
struct TexgenSampler {
    const uint8_t* pixels;
    uint16_t reserved;
    uint16_t log2Width;
    float width;
    float height;
    const void* image;
    uint32_t log2Height;
};

inline constexpr uint32_t kTexgenStackSlots = 1024;
// A program may use this many slots: the polar operation writes two slots above its top.
inline constexpr uint32_t kTexgenStackUsable = kTexgenStackSlots - 2;
inline constexpr uint32_t kTexgenExtraGlobals = 64;

// Global value slots with a fixed role.
inline constexpr uint32_t kGlobalOutputWidth = 1;
inline constexpr uint32_t kGlobalOutputHeight = 2;
inline constexpr uint32_t kGlobalLog2Width = 3;
inline constexpr uint32_t kGlobalLog2Height = 4;

struct TexgenEvalContext {
    TexgenPackageHeader header;
    // The input-image table of the sampling operations (the value area's slot 14 holds 32 bits, too few
    // for a pointer here) and its entry count.
    const TexgenSampler* samplers;
    uint32_t samplerCount;
    // Counts the variable stores of the programs run on the context (a walk split over threads checks
    // that no program changed the variables its other parts read).
    uint32_t variableStores;
    float stack[kTexgenStackSlots];
};

} // namespace vireo

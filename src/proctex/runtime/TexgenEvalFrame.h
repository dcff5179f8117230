#pragma once
// The frame of one node evaluation inside a step: the node's code (the blob's, or synthesised code for a
// node evaluated as a copy of its one active input), its input slots and, for a frame evaluated inside its
// consumer's step, the child frames and the result it leaves to its parent.

#include <cstdint>

namespace vireo {

struct TexgenImage;

inline constexpr uint8_t kSlotEvaluate = 3;
inline constexpr uint8_t kSlotReady = 2;
inline constexpr uint8_t kSlotChild = 1;

inline constexpr uint8_t kFrameHandedOverInput = 1u << 1;

// The kinds of the code synthesised for a node evaluated as a copy of its one active input.
inline constexpr uint8_t kTexgenCopyKindGrey = 4;
inline constexpr uint8_t kTexgenCopyKindColor = 5;

struct TexgenEvalFrame;

struct TexgenFrameSlot {
    uint8_t state;
    uint32_t node;
    TexgenEvalFrame* child;
    TexgenImage* image;
};

struct TexgenEvalFrame {
    TexgenEvalFrame* parent;
    const uint8_t* code;
    uint32_t node;
    uint8_t slot;
    uint8_t flags;
    uint8_t flag7Clear; // set when bit 7 of the code's byte 0 is clear
    uint32_t slotCount;
    TexgenFrameSlot slots[3];
    TexgenImage* result;     // a child frame's result for its parent
    uint8_t synthesised[32]; // the code of a node evaluated as a copy (code then points here)
};

} // namespace vireo
